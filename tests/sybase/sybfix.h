// sybfix.h - fixtures of the Sybase driver tests: the SQL Server driver
// tests' fixture (catalog services, the procedure fixture engine, the small
// schema orders, lines and v1, the call log and traces) with a Sybase mirror
// per release and the alias SYB on it.
#pragma once

#include "cssyint.h"
#include "mssfix.h"

inline const MssRelease kSybReleases[] = {
    {15, "12.5.0", "RXvCSSS3", "KQTS125V0101_"},
    {14, "11.9.2", "RXvCSSS2", "KQTS119V0109_"},
    {13, "11.3", "RXvCSSS1", "KQTS11V0107_"},
};

class SybTest : public MssTest {
protected:
    // A Sybase mirror of the schema for this release, procedures of `owner`; its path.
    std::string SybMirror(const std::string& owner = "dbo") { return MirrorOf('S', Rel().Ver, "syb", "dbo", owner); }
    // The alias `name` on a new mirror whose procedures `owner` owns.
    void AddSyb(const std::string& owner = "dbo", const char* name = "SYB")
    {
        AddAliasOn(name, DBMS_SYBASE, Rel().Ver, SybMirror(owner), owner);
    }
    s_CSS_IntDBAlias* Dba(const char* name = "SYB") { return MssTest::Dba(name); }
    s_RDBConnCB* Conn(const char* name = "SYB") { return MssTest::Conn(name); }
    const SybTraits& Traits() const { return *SybTraitsOf(Rel().Ver); }
    bool Is11() const { return Rel().Ver == 13; }
    std::string Fn(const char* suffix) const { return std::string(Traits().Call.Fn) + suffix; }
    CSS_SYB_ColVec* Block(s_RDBConnCB* conn) { return static_cast<CSS_SYB_ColVec*>(Vec(conn)->pDBMSImpColVec); }
};

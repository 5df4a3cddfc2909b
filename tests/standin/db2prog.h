// db2prog.h - a hand-written program playing a precompiled one over the TEST
// package: its program identifier, its host variables, and each statement
// run as the DB2 precompiler writes it (sqlastrt, sqlaaloc and sqlasetd per
// list, sqlacall, sqlastop); and a fixture with a DB2 alias on a mirror.
#pragma once

#include "fixcache.h"
#include "prcfix.h"
#include "sqlrt.h"
#include "vymdb2rt.h"
#include "vymmirror.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The program identifier the precompiler recorded for the TEST package.
inline sqla_program_id TestPid(const char* token = "VYMTST01")
{
    sqla_program_id pid;
    std::memcpy(pid.prcmp, "VYMPRC01", 8);
    std::memcpy(pid.creator, "VYMTEST ", 8);
    std::memcpy(pid.pkgname, "VYMTEST ", 8);
    std::memcpy(pid.contoken, token, 8);
    std::memcpy(pid.tstamp, "20011231", 8);
    return pid;
}

inline sqla_runtime_info RtInfo()
{
    sqla_runtime_info rt;
    std::memcpy(rt.id, "SQLARTIN", 8);
    rt.wc_size = 2;
    rt.wc_type = 0;
    std::memcpy(rt.unused, "    ", 4);
    return rt;
}

// A host variable with room past its sqllen, filled with a sentinel, so a
// write past sqllen shows.
struct HostVar {
    uint16_t type;
    uint32_t len;
    std::vector<char> buf;
    int16_t ind = 0x5A5A;
    static constexpr size_t kGuard = 16;
    HostVar(uint16_t t, uint32_t l) : type(t), len(l), buf(Room(t, l) + kGuard, '\x5A') {}
    static size_t Room(uint16_t t, uint32_t l)
    {
        switch (t & ~1u) {
        case SQLRT_VARCHAR: return l + 2;
        case SQLRT_BLOB:
        case SQLRT_CLOB: return l + 4;
        default: return l;
        }
    }
    sqla_setd_list Entry() { return {type, len, buf.data(), (type & 1) ? &ind : nullptr}; }
    void Set(const std::string& s)   // a 460 input, with its terminator when it fits
    {
        std::memset(buf.data(), 0, Room(type, len));
        std::memcpy(buf.data(), s.data(), std::min<size_t>(s.size(), len));
    }
    std::string Str() const { return std::string(buf.data(), strnlen(buf.data(), len)); }
    int32_t Int() const
    {
        int32_t v;
        std::memcpy(&v, buf.data(), 4);
        return v;
    }
    int16_t Small() const
    {
        int16_t v;
        std::memcpy(&v, buf.data(), 2);
        return v;
    }
    std::string Lob() const   // 404/408
    {
        uint32_t n;
        std::memcpy(&n, buf.data(), 4);
        return std::string(buf.data() + 4, std::min(n, len));
    }
    std::string Var() const   // 448
    {
        int16_t n;
        std::memcpy(&n, buf.data(), 2);
        return std::string(buf.data() + 2, static_cast<size_t>(std::max<int16_t>(n, 0)));
    }
    bool GuardIntact() const
    {
        for (size_t i = Room(type, len); i < buf.size(); ++i)
            if (buf[i] != '\x5A')
                return false;
        return true;
    }
};

// One statement as precompiled code runs it; answers the SQLCA.
inline sqlca RunStmt(const sqla_program_id& pidIn, uint16_t callType, uint16_t section, std::vector<HostVar*> in,
                     std::vector<HostVar*> out, uint16_t stmtNo = 1)
{
    sqla_program_id pid = pidIn;
    sqla_runtime_info rt = RtInfo();
    sqlca ca;
    sqlastrt(&pid, &rt, &ca);
    std::vector<sqla_setd_list> li, lo;
    for (HostVar* h : in)
        li.push_back(h->Entry());
    for (HostVar* h : out)
        lo.push_back(h->Entry());
    if (!li.empty()) {
        sqlaaloc(SQLRT_INPUT_LIST, static_cast<uint16_t>(li.size()), stmtNo, nullptr);
        if (ca.sqlcode != SQLRT_LIST_IS_SET)
            sqlasetd(SQLRT_INPUT_LIST, 0, static_cast<uint16_t>(li.size()), li.data(), nullptr);
    }
    if (!lo.empty()) {
        sqlaaloc(SQLRT_OUTPUT_LIST, static_cast<uint16_t>(lo.size()), stmtNo + 1, nullptr);
        if (ca.sqlcode != SQLRT_LIST_IS_SET)
            sqlasetd(SQLRT_OUTPUT_LIST, 0, static_cast<uint16_t>(lo.size()), lo.data(), nullptr);
    }
    sqlacall(callType, section, li.empty() ? 0 : SQLRT_INPUT_LIST, lo.empty() ? 0 : SQLRT_OUTPUT_LIST, nullptr);
    sqlastop(nullptr);
    return ca;
}

// The package set: `collection` in pkgname (8 bytes, no terminator).
inline sqlca SetPackage(const std::string& collection, const sqla_program_id& pid = TestPid())
{
    HostVar pkg(SQLRT_CSTR, 8);
    std::memset(pkg.buf.data(), ' ', 8);
    std::memcpy(pkg.buf.data(), collection.data(), std::min<size_t>(collection.size(), 8));
    return RunStmt(pid, SQLRT_SET_PACKAGE, 0, {&pkg}, {});
}

// The schema the DB2 tests mirror.
inline const char kDb2Schema[] = R"(
CREATE TABLE Orders (Id INTEGER PRIMARY KEY, Code CHAR(8) UNIQUE, Note VARCHAR(40) DEFAULT 'none',
    Parent INTEGER REFERENCES Orders (Id) ON DELETE SET NULL);
CREATE TABLE Lines (OrderId INTEGER NOT NULL REFERENCES Orders ON DELETE CASCADE, LineNo INTEGER NOT NULL,
    Qty DECIMAL(9,2), PRIMARY KEY (OrderId, LineNo));
CREATE VIEW BigOrders AS SELECT Id, Code FROM Orders WHERE Id > 10;
CREATE TRIGGER OrdersNew AFTER INSERT ON Orders BEGIN UPDATE Orders SET Note = 'new' WHERE Id = new.Id; END;
CREATE TRIGGER IF NOT EXISTS "OrdersUpd" BEFORE UPDATE OF Note ON Orders BEGIN SELECT 1; END;
CREATE TRIGGER LinesGone AFTER DELETE ON Lines BEGIN SELECT 1; END;
CREATE TRIGGER LinesGone2 AFTER DELETE ON Lines BEGIN SELECT 1; END;
)";

class Db2Test : public RdbTest {
protected:
    void SetUp() override
    {
        RdbTest::SetUp();
        vymdb2rt::Register();
    }
    void TearDown() override
    {
        vymdb2rt::Unregister();
        vymdb2rt::Reset();
        RdbTest::TearDown();
    }
    // A mirror of kDb2Schema for `family` ('C' 7.20, '2' 6.1), creator ABC,
    // packages bound in VYMCOLL; its path.
    std::string MakeMirror(char family, const std::string& file = "")
    {
        std::string src = home_ + "/db2src.sqlite";
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, kDb2Schema, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::string out = home_ + "/" + (file.empty() ? std::string("db2_") + family + ".sqlite" : file);
        std::string why;
        const vymmirror::Release* r = vymmirror::FindRelease(family, family == 'C' ? 29 : 6);
        EXPECT_NE(r, nullptr);
        EXPECT_TRUE(r && MirrorOnce(src, *r, "ABC", "VYMCOLL", out, &why)) << why;
        return out;
    }
    // An alias of `family` on a fresh mirror; the thread's DB2 connection to it.
    s_RDBConnCB* Connect(char family, const char* alias = "DB2FX")
    {
        AddAlias(alias, family, family == 'C' ? 29 : 6, "Fixture=" + MakeMirror(family, std::string(alias) + ".sqlite"));
        s_RDBConnCB* c = nullptr;
        EXPECT_EQ(rdb->RDBGethConn(alias, &c), 0) << Edata().ErrMsg;
        EXPECT_EQ(rdb->RDBSetDB2Conn(c), 0);
        return c;
    }
    // The package sets of the call log, in order.
    static std::vector<std::string> PackageSets()
    {
        std::vector<std::string> out;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            if (e.section == 0 && e.callType == SQLRT_SET_PACKAGE) {
                const size_t q = e.inputs.find('\'');   // pkgname='...'
                out.push_back(q == std::string::npos ? e.inputs : e.inputs.substr(q + 1, 8));
            }
        return out;
    }
    // The SQL script at `path` run on the mirror of the alias DB2FX.
    void RunSqlFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream sql;
        sql << in.rdbuf();
        ASSERT_FALSE(sql.str().empty()) << path;
        RunSql(sql.str());
    }
    // Statements run on the mirror of the alias DB2FX.
    void RunSql(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/DB2FX.sqlite").c_str(), &db), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
    // The order entry schema of `script` as a SQLite database; its path.
    std::string OrderEntry(const std::string& script)
    {
        std::ifstream in(script);
        std::stringstream sql;
        sql << in.rdbuf();
        std::string path = home_ + "/oe.sqlite";
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << script;
        sqlite3_close(db);
        return path;
    }
    static int Count(const std::string& detail)
    {
        int n = 0;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            n += e.detail.find(detail) != std::string::npos;
        return n;
    }
};

// The releases of `all` whose driver library this build makes: `built` is
// the build's list of their names (VYM_UDB_RELEASES, VYM_MVS_RELEASES).
template <class R, size_t N>
std::vector<R> BuiltReleases(const R (&all)[N], const std::string& built)
{
    std::vector<R> out;
    for (const R& r : all)
        if (built.find(r.name) != std::string::npos)
            out.push_back(r);
    return out;
}

// prcdrvfix.h - the base of the tests of the catalog drivers that call
// stored catalog procedures (SQL Server, Sybase, Informix): catalog services
// started with its entry and exit traces on, the procedure fixture engine
// registered, a source schema of the family's fixture, mirrors of it, aliases
// on them, an alias's catalog connection with its driver mapped, heaps given
// back at the end, the engine's call log and the captured traces.
#pragma once

#include "cssfix.h"
#include "fixcache.h"
#include "vymmirror.h"

#include <sqlite3.h>

class PrcDrvTest : public CssTest {
protected:
    std::string ExtraRegistry() override { return "[TRACE]\nComp7 = 0x3\n"; }
    // The source schema every test of the family starts from.
    virtual std::string Schema() const = 0;
    void SetUp() override
    {
        CssTest::SetUp();
        // Each test counts only the trace records it captures itself.
        VymTrcCapture(0);
        VymTrcClear();
        vymprocs::Register();
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        src_ = home_ + "/src.sqlite";
        AddSource(Schema());
    }
    void TearDown() override
    {
        if (css)
            for (KQT_HHEAP h : heaps_)
                mem->MemHeapClose(h);
        VymFaultClearAll();
        VymTrcCapture(0);
        VymTrcClear();
        vymprocs::Unregister();
        vymprocs::Reset();
        CssTest::TearDown();
    }
    // Runs `sql` on the source schema (before a mirror is written of it).
    void AddSource(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    // A new mirror of the source for `family` release `ver`, creator
    // `creator`, procedures of `owner`, named after `stem`; `extra` runs on
    // it afterwards. Its path.
    std::string MirrorOf(char family, uint8_t ver, const char* stem, const std::string& creator,
                         const std::string& owner, const std::string& extra = "")
    {
        std::string out = home_ + "/" + stem + std::to_string(++serial_) + ".sqlite";
        std::string why;
        const vymmirror::Release* r = vymmirror::FindRelease(family, ver);
        EXPECT_TRUE(r && MirrorOnce(src_, *r, creator, owner, out, &why)) << why;
        if (!extra.empty()) {
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
            char* err = nullptr;
            EXPECT_EQ(sqlite3_exec(db, extra.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
            sqlite3_free(err);
            sqlite3_close(db);
        }
        return out;
    }
    // The alias `name` of `dbmsType` release `ver` on `fixture`, procedures of `owner`.
    void AddAliasOn(const char* name, char dbmsType, uint8_t ver, const std::string& fixture, const std::string& owner)
    {
        DSS_DBAliasRec rec = AliasRec(name, dbmsType, ver);
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Fixture=%s", fixture.c_str());
        std::snprintf(rec.StoredProcQual, sizeof rec.StoredProcQual, "%s", owner.c_str());
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
    }
    s_CSS_IntDBAlias* DbaOf(const char* name)
    {
        s_CSS_IntDBAlias* dba = nullptr;
        EXPECT_EQ(css->pCSSCacheLocDBA(name, &dba), 0);
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return dba;
    }
    // The alias's catalog connection, its driver mapped.
    s_RDBConnCB* ConnOf(const char* name)
    {
        s_RDBConnCB* conn = nullptr;
        EXPECT_EQ(rdb->RDBGetCtlgConn(DbaOf(name), &conn), 0) << td->Edata.ErrMsg;
        if (conn && !conn->pCSSDBMSFuncs) {
            EXPECT_EQ(css->pCSSMapDBMSDLL(conn), 0);
        }
        return conn;
    }
    CSS_DBMSFvec* Vec(s_RDBConnCB* conn) { return conn ? CssConnVec(conn) : nullptr; }
    // A heap closed at the end of the test.
    KQT_HHEAP Heap()
    {
        KQT_HHEAP h{};
        EXPECT_EQ(mem->MemHeapOpen(&h, 4096, 0), 0);
        heaps_.push_back(h);
        return h;
    }
    // The statement text of the last call that reached the engine (opened or refused).
    static std::string LastText()
    {
        std::string text;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (!e.text.empty())
                text = e.text;
        return text;
    }
    // The inputs of the last open.
    static std::string LastOpenDetail()
    {
        std::string d;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (e.what == "open")
                d = e.detail;
        return d;
    }
    // Entries of the call log of kind `what`; opens of `proc`.
    static int Count(const std::string& what)
    {
        int n = 0;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            n += e.what == what;
        return n;
    }
    static int Opens(const std::string& proc)
    {
        int n = 0;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            n += e.what == "open" && e.proc == proc;
        return n;
    }
    // Trace records of kind `kind` and text `text` written by the driver function `func`.
    static int Traced(const char* kind, const std::string& func, const std::string& text = "Error Exit")
    {
        int n = 0;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            n += std::string(r.Kind) == kind && func == r.Func && text == r.Text;
        }
        return n;
    }
    // A call of a member made directly, as a catalog operation starts one: no report in progress.
    void Fresh() { td->Flags &= ~static_cast<uint32_t>(KQT_TDF_ERRACTIVE); }

    RDB_PubFunc* rdb = nullptr;
    DSS_PubFunc* dss = nullptr;
    std::string src_;
    int serial_ = 0;
    std::vector<KQT_HHEAP> heaps_;
};

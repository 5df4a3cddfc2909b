// odbcfix.h - fixtures of the ODBC catalog driver tests: catalog services
// started by the environment, a fixture database built from the readable
// scripts of tests/fixtures/odbc on SQLite (always) or PostgreSQL (VYM_PG;
// skipped when unset), its DB alias ODB, and calls of the driver's members
// on the alias's catalog connection.
#pragma once

#include "cssfix.h"
#include "kqtscript.h"
#include "odbcshim.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The statements of a fixture script.
inline std::vector<std::string> ScriptStatements(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return KqtScriptStatements(text.str());
}

inline std::string FixturePath(const char* name) { return std::string(VYM_FIXTURE_DIR) + "/" + name; }

// The backend of a parameterised test.
inline const char* PgConnStr()
{
    const char* s = std::getenv("VYM_PG");
    return s && *s ? s : nullptr;
}

class OdbcTest : public CssTest, public ::testing::WithParamInterface<const char*> {
protected:
    bool Pg() const { return std::string(GetParam()) == "pg"; }
    void SetUp() override
    {
        if (Pg() && !PgConnStr())
            GTEST_SKIP() << "VYM_PG is not set: the PostgreSQL catalog tests are skipped";
        CssTest::SetUp();
        OdbcShimReset();
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        dsq = static_cast<DSQ_PubFunc*>(VymCompVector(KQT_COMP_DSQ));
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        static int serial = 0;
        if (Pg())
            schema = "vymodbc_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        DSS_DBAliasRec rec = AliasRec("ODB", DBMS_ODBC, DBMSDLLVER_ODBC);
        std::string cs = Pg() ? std::string(PgConnStr()) : "Driver=SQLite3;Database=" + home_ + "/fixture.sqlite";
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "%s", cs.c_str());
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
        BuildFixture();
    }
    void TearDown() override
    {
        if (!css) {
            return;   // skipped
        }
        OdbcShimReset();
        CloseHeaps();
        if (Pg() && !schema.empty()) {
            s_RDBConnCB* conn = nullptr;
            if (rdb->RDBGethConn("ODB", &conn) == 0) {
                rdb->RDBRollbackConn(td, conn);
                Exec(conn, "DROP SCHEMA " + schema + " CASCADE");
                rdb->RDBCommitConn(td, conn);
            }
        }
        CssTest::TearDown();
    }
    // Runs statements on the alias's connection and commits them.
    void Run(const std::vector<std::string>& sql)
    {
        s_RDBConnCB* conn = nullptr;
        ASSERT_EQ(rdb->RDBGethConn("ODB", &conn), 0) << td->Edata.ErrMsg;
        for (const std::string& s : sql)
            ASSERT_TRUE(Exec(conn, s));
        ASSERT_EQ(rdb->RDBCommitConn(td, conn), 0);
    }
    bool Exec(s_RDBConnCB* conn, const std::string& sql)
    {
        int16_t h = 0;
        int16_t rc = dsq->DSQLExecStmt(td, conn, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr,
                                       0, 0, 0, 0, 0, 0, 'C');
        EXPECT_EQ(rc, 0) << sql << ": " << td->Edata.ErrMsg;
        return rc == 0;
    }
    // The scripts of tests/fixtures/odbc the fixture database is built from.
    virtual std::vector<const char*> Scripts() const { return {"orderentry.sql", "patterns.sql"}; }
    // The fixture schema: on PostgreSQL in a schema of its own.
    void BuildFixture()
    {
        s_RDBConnCB* conn = nullptr;
        ASSERT_EQ(rdb->RDBGethConn("ODB", &conn), 0) << td->Edata.ErrMsg;
        if (Pg()) {
            ASSERT_TRUE(Exec(conn, "CREATE SCHEMA " + schema));
            ASSERT_TRUE(Exec(conn, "SET search_path TO " + schema));
        }
        for (const char* script : Scripts())
            for (const std::string& s : ScriptStatements(FixturePath(script)))
                ASSERT_TRUE(Exec(conn, s));
        ASSERT_EQ(rdb->RDBCommitConn(td, conn), 0);
    }
    // The creator of the fixture's tables: the schema, or none on SQLite.
    const char* Cid() const { return schema.c_str(); }

    // The alias's catalog connection, its driver mapped.
    s_RDBConnCB* CtlgConn()
    {
        s_CSS_IntDBAlias* dba = nullptr;
        EXPECT_EQ(css->pCSSCacheLocDBA("ODB", &dba), 0);
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        s_RDBConnCB* conn = nullptr;
        EXPECT_EQ(rdb->RDBGetCtlgConn(dba, &conn), 0) << td->Edata.ErrMsg;
        if (conn && !conn->pCSSDBMSFuncs) {
            EXPECT_EQ(css->pCSSMapDBMSDLL(conn), 0);
        }
        return conn;
    }
    CSS_DBMSFvec* Vec() { return CssConnVec(CtlgConn()); }
    // The cached table of a handle.
    s_CSS_IntTbl* CachedTbl(const char* name, int16_t* rc = nullptr)
    {
        RDB_TblDef def{};
        int16_t r = css->pCSSGetTblHandle("ODB", Cid(), name, &def);
        if (rc)
            *rc = r;
        return r == 0 ? static_cast<s_CSS_IntObj*>(def.pCacheObj)->pTbl : nullptr;
    }
    RDB_ThrdBlk* RdbTb() { return static_cast<RDB_ThrdBlk*>(td->pRdbTb); }
    // A heap for a member's elements, closed at the end of the test.
    KQT_HHEAP Heap()
    {
        KQT_HHEAP h{};
        EXPECT_EQ(mem->MemHeapOpen(&h, 4096, 0), 0);
        heaps.push_back(h);
        return h;
    }
    void CloseHeaps()
    {
        for (KQT_HHEAP h : heaps)
            mem->MemHeapClose(h);
        heaps.clear();
    }

    RDB_PubFunc* rdb = nullptr;
    DSQ_PubFunc* dsq = nullptr;
    DSS_PubFunc* dss = nullptr;
    std::string schema;
    std::vector<KQT_HHEAP> heaps;
};

inline std::string BackendName(const ::testing::TestParamInfo<const char*>& p) { return p.param; }

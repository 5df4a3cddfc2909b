// rdbfix.h - an environment with DB aliases, on SQLite and (when VYM_PG is
// set) on PostgreSQL.
#pragma once

#include "dssvec.h"
#include "envfix.h"
#include "rdbvec.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

class RdbTest : public EnvTest {
protected:
    void SetUp() override
    {
        EnvTest::SetUp();
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        dsq = static_cast<DSQ_PubFunc*>(VymCompVector(KQT_COMP_DSQ));
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        ASSERT_NE(rdb, nullptr);
        ASSERT_NE(dsq, nullptr);
        ASSERT_NE(dss, nullptr);
    }
    // Stores an alias in the directory.
    void AddAlias(const char* name, char type, uint16_t ver, const std::string& conn)
    {
        DSS_DBAliasRec rec{};
        std::snprintf(rec.Name, sizeof rec.Name, "%s", name);
        rec.DBMSType = type;
        rec.DBAliasDBMSDLLVer = ver;
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "%s", conn.c_str());
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0) << name;
    }
    std::string SqliteConn() { return "Driver=SQLite3;Database=" + home_ + "/lite.db"; }
    RDB_ThrdBlk* ThreadBlock() { return static_cast<RDB_ThrdBlk*>(env->EnvGetTLS()->pRdbTb); }
    ERR_ExtErr& Edata() { return env->EnvGetTLS()->Edata; }

    RDB_PubFunc* rdb = nullptr;
    DSQ_PubFunc* dsq = nullptr;
    DSS_PubFunc* dss = nullptr;
};

// A test on each back end: "sqlite", and "pg" when VYM_PG names a server.
class BackendTest : public RdbTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        RdbTest::SetUp();
        std::string which = GetParam();
        if (which == "pg") {
            const char* pg = std::getenv("VYM_PG");
            if (!pg || !*pg)
                GTEST_SKIP() << "VYM_PG is not set: no PostgreSQL server for this test";
            AddAlias("DB", 'M', DBMSDLLVER_ODBC, pg);
        } else {
            AddAlias("DB", 'M', DBMSDLLVER_ODBC, SqliteConn());
        }
        ASSERT_EQ(rdb->RDBGethConn("DB", &conn), 0) << Edata().ErrMsg;
        Exec("DROP TABLE IF EXISTS vym_t");
        rdb->RDBCommitConn(env->EnvGetTLS(), conn);
    }
    void TearDown() override
    {
        if (conn) {
            Exec("DROP TABLE IF EXISTS vym_t");
            rdb->RDBCommitConn(env->EnvGetTLS(), conn);
        }
        RdbTest::TearDown();
    }
    // Tests share a PostgreSQL database and may run at the same time: each
    // process has a table of its own, written "vym_t" in the tests' SQL.
    static std::string Sql(std::string sql)
    {
        static const std::string table = "vym_t" + std::to_string(getpid());
        for (size_t at = sql.find("vym_t"); at != std::string::npos; at = sql.find("vym_t", at + table.size()))
            sql.replace(at, 5, table);
        return sql;
    }
    int16_t Exec(const std::string& text, const RDB_ColList* in = nullptr, const void* rec = nullptr)
    {
        int16_t h = 0;
        std::string sql = Sql(text);
        return dsq->DSQLExecStmt(env->EnvGetTLS(), conn, &h, sql.c_str(), static_cast<int16_t>(sql.size()), in,
                                 rec, 0, 0, 0, 0, 0, 0, 'C');
    }
    s_RDBConnCB* conn = nullptr;
};

// The table, key and index builders over the order-entry tables cached
// through the ODBC catalog driver, on SQLite and on PostgreSQL (VYM_PG;
// skipped when unset). The ODBC driver has no data definition members: the
// objects are what catalog services fills.
#include "cssddlb.h"
#include "cssfix.h"
#include "kqtscript.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An empty VYM_PG counts as unset: both answer null here, and SetUp skips the pg instance on null.
const char* PgConnStr()
{
    const char* s = std::getenv("VYM_PG");
    return s && *s ? s : nullptr;
}

class CssDdlOdbcTest : public CssIntTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The parameter is a char pointer, so it is turned into a string to compare the text and not
    // the address.
    bool Pg() const { return std::string(GetParam()) == "pg"; }
    void SetUp() override
    {
        // This check comes before anything is opened, while rdb is still null; TearDown relies on
        // that to tell a skipped test.
        if (Pg() && !PgConnStr())
            GTEST_SKIP() << "VYM_PG is not set: the PostgreSQL builder tests are skipped";
        CssIntTest::SetUp();
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        dsq = static_cast<DSQ_PubFunc*>(VymCompVector(KQT_COMP_DSQ));
        auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        // The process id keeps the schemas of runs that share one server apart: process 4711 works
        // in vymddl_4711. On SQLite the schema name stays empty.
        if (Pg())
            schema = "vymddl_" + std::to_string(getpid());
        DSS_DBAliasRec rec = AliasRec("ODB", DBMS_ODBC, DBMSDLLVER_ODBC);
        std::string cs = Pg() ? std::string(PgConnStr()) : "Driver=SQLite3;Database=" + home_ + "/ddl.sqlite";
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "%s", cs.c_str());
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        ASSERT_EQ(CSSInitAllDBAlias(), 0);
        ASSERT_EQ(rdb->RDBGethConn("ODB", &conn), 0) << td->Edata.ErrMsg;
        if (Pg()) {
            // A schema left behind by an earlier process with the same id would make CREATE SCHEMA
            // fail.
            Exec("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
            ASSERT_TRUE(Exec("CREATE SCHEMA " + schema));
            // Unqualified names in the statements that follow on this connection now resolve in
            // the new schema.
            ASSERT_TRUE(Exec("SET search_path TO " + schema));
        }
        std::ifstream in(std::string(VYM_FIXTURE_DIR) + "/orderentry.sql");
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& s : KqtScriptStatements(text.str()))
            ASSERT_TRUE(Exec(s));
        // On PostgreSQL other connections see the new tables only after the commit.
        ASSERT_EQ(rdb->RDBCommitConn(td, conn), 0);
        ASSERT_EQ(memgfloc()->MemHeapOpen(&def.hDefHeap, 4, 0), 0);
        // def starts zeroed, so each list's end pointer is set to the list's own head. That is the
        // empty state, in which the first entry appended becomes the head.
        for (int k = 0; k < CSSDDL_NUM_LISTS; ++k)
            *CssDdlListEnd(&def, k) = CssDdlListHead(&def, k);
        def.Index = def.Unq = 1;
    }
    void TearDown() override
    {
        // googletest calls TearDown after a skip too. CssIntTest::SetUp did not run then, so its
        // TearDown is left out as well.
        if (!rdb)
            return;   // skipped
        memgfloc()->MemHeapClose(def.hDefHeap);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        if (Pg()) {
            // After a failed statement PostgreSQL refuses further ones until a rollback, and the
            // DROP would be refused with them.
            rdb->RDBRollbackConn(td, conn);
            Exec("DROP SCHEMA " + schema + " CASCADE");
            rdb->RDBCommitConn(td, conn);
        }
        CssIntTest::TearDown();
    }
    // Records a failure with the statement and the driver's message, and returns false so that a
    // caller can also stop on it. The length is passed as 16 bits, so a statement must stay within
    // 32767 bytes.
    bool Exec(const std::string& sql)
    {
        int16_t h = 0;
        int16_t rc = dsq->DSQLExecStmt(td, conn, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr,
                                       0, 0, 0, 0, 0, 0, 'C');
        EXPECT_EQ(rc, 0) << sql << ": " << td->Edata.ErrMsg;
        return rc == 0;
    }
    // The cached table with its columns, in a request entry.
    s_CSSDDL_TblId& Entry(const char* name)
    {
        // Each entry is allocated on its own, so the reference returned for customers stays valid
        // when the vector grows for orders.
        entries.push_back(std::make_unique<s_CSSDDL_TblId>());
        s_CSSDDL_TblId& t = *entries.back();
        t.pDBAlias = "ODB";
        // The entry points into the fixture's schema string and at the caller's name; both must
        // outlive it.
        t.pCID = schema.c_str();
        t.pName = name;
        s_CSS_IntObj* obj = nullptr;
        EXPECT_EQ(CSSLocateTbl("ODB", nullptr, schema.c_str(), name, &obj), 0) << name;
        if (obj) {
            EXPECT_EQ(CSSGetTblCols(obj->pTbl), 0);
            t.pRef = obj->pTbl;
        }
        return t;
    }
    // Follows the column chain, so comparing the result checks the order of the columns as well as
    // their names.
    static std::vector<std::string> ColNames(const s_CSSDDL_Table* t)
    {
        std::vector<std::string> out;
        for (const s_CSSDDL_Column* c = t->pCols; c; c = c->pNext)
            out.push_back(c->pName);
        return out;
    }
    // True when each byte of the area is zero, that is, when no builder wrote DBMS-specific data
    // into it.
    static bool Untouched(const u_CSSDDL_DbmsData& d)
    {
        for (uint8_t b : d.Area)
            if (b)
                return false;
        return true;
    }

    RDB_PubFunc* rdb = nullptr;
    DSQ_PubFunc* dsq = nullptr;
    s_RDBConnCB* conn = nullptr;
    std::string schema;
    s_CSSDDL_Definitions def{};
    std::vector<std::unique_ptr<s_CSSDDL_TblId>> entries;
};

TEST_P(CssDdlOdbcTest, TablesColumnsKeysAndIndexes)
{
    s_CSSDDL_TblId& cust = Entry("customers");
    s_CSSDDL_TblId& ord = Entry("orders");
    ASSERT_NE(cust.pRef, nullptr);
    ASSERT_NE(ord.pRef, nullptr);
    // Both tables go into the same def, so the table count and the index chain checked below cover
    // the two together.
    for (s_CSSDDL_TblId* t : {&cust, &ord}) {
        ASSERT_EQ(CSSBldDDLTbl(&def, t), 0) << t->pName << " " << td->Edata.Token1;
        EXPECT_EQ(t->TableRC, 0);
        ASSERT_EQ(CSSBldDDLPkd(&def, t), 0) << t->pName << " " << td->Edata.Token1;
        ASSERT_EQ(CSSBldDDLIdx(&def, t), 0) << t->pName << " " << td->Edata.Token1;
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    }
    EXPECT_EQ(def.Cnt.CntTbl, 2);
    const s_CSSDDL_Table* c = cust.pTbl;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->DBMSType, DBMS_ODBC);
    EXPECT_EQ(c->DBMSDLLVer, DBMSDLLVER_ODBC);
    EXPECT_EQ(ColNames(c), (std::vector<std::string>{"cust_id", "name", "city", "referred_by", "since"}));
    EXPECT_EQ(c->pCols->Nulls, 0);
    // The third column in the chain is city; it has Nulls 1 where the key column cust_id has 0.
    EXPECT_EQ(c->pCols->pNext->pNext->Nulls, 1);
    EXPECT_TRUE(Untouched(c->DbmsData));
    EXPECT_TRUE(Untouched(c->pCols->DbmsData));
    // The primary keys, with their columns.
    ASSERT_NE(c->pCREPkd, nullptr);
    EXPECT_EQ(c->pCREPkd->ColCount, 1);
    EXPECT_STREQ(c->pCREPkd->Col[0].pColName, "cust_id");
    ASSERT_NE(ord.pTbl->pCREPkd, nullptr);
    // The indexes that are no key: customers_name (unique), orders_cust.
    std::vector<std::string> idx;
    // Each index becomes text such as orders_cust:N. The entries are searched for, not compared as
    // a list, so chain order and further indexes do not matter.
    for (const s_CSSDDL_Index* x = def.p1stIdx; x; x = x->pNext) {
        idx.push_back(std::string(x->pName) + ":" + x->Unique);
        EXPECT_EQ(x->pTbl->DBMSType, DBMS_ODBC);
    }
    EXPECT_NE(std::find(idx.begin(), idx.end(), "customers_name:Y"), idx.end()) << ::testing::PrintToString(idx);
    EXPECT_NE(std::find(idx.begin(), idx.end(), "orders_cust:N"), idx.end()) << ::testing::PrintToString(idx);
    // ODBC tables have no triggers: the cache answers 7005, the builder 0.
    ASSERT_EQ(CSSBldDDLTri(&def, &cust), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(cust.TableRC, 0);
    EXPECT_EQ(def.Cnt.CntTri, 0);
}

// The parameter becomes part of the test's name, where googletest accepts only letters, digits and
// underscores.
std::string BackendName(const ::testing::TestParamInfo<const char*>& p) { return p.param; }
INSTANTIATE_TEST_SUITE_P(Backends, CssDdlOdbcTest, ::testing::Values("sqlite", "pg"), BackendName);

}  // namespace

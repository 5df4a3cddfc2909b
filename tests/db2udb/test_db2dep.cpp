// test_db2dep - the DB2 UDB driver's dependency service over a mirror: a
// view on its table, triggers on theirs, aliases on their targets, the
// letter pairs as a table of cases, rows to be ignored, other services.
#include "cssdep.h"
#include "db2drv.h"
#include "vymtest.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

class Db2Dep : public Db2Tbl {
protected:
    int16_t Depends(const char* owner, s_CSS_SrvRec* r)
    {
        *r = s_CSS_SrvRec{};
        r->SrvId = CSS_SRV_DEPENDENCIES;
        r->SrvReq.SrvAcqDep.pDepOwner = owner;
        r->SrvReq.SrvAcqDep.hMemHeap = heap;
        return Db2ESrv(conn, r);
    }
    // "required<-referrer reqType refType mode" per element, in chain order.
    static std::vector<std::string> Entries(const s_CSS_SrvRec& r)
    {
        std::vector<std::string> out;
        for (const s_CSS_DepEnt* e = r.SrvReq.SrvAcqDep.p1stRec; e; e = e->pNext)
            out.push_back(std::string(e->ReqCIDName) + "." + e->ReqName + "<-" + e->RefCIDName + "." + e->RefName +
                          " " + std::to_string(e->ReqType) + " " + std::to_string(e->RefType) + " " +
                          std::to_string(e->DepMode));
        return out;
    }
};

TEST_F(Db2Dep, ViewsTriggersAndAliasesOfTheMirror)
{
    RunScript("aliases.sql");
    s_CSS_SrvRec r;
    ASSERT_EQ(Depends("ABC", &r), 0) << Edata().Token1;
    std::vector<std::string> got = Entries(r);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{
                       "ABC.BigOrders<-ABC.BigAlias 2 256 11", "ABC.Lines<-ABC.LinesGone 1 4 98",
                       "ABC.Lines<-ABC.LinesGone2 1 4 98", "ABC.OrdAlias<-ABC.AliasOfAlias 256 256 13",
                       "ABC.Orders<-ABC.BigOrders 1 2 11", "ABC.Orders<-ABC.OrdAlias 1 256 98",
                       "ABC.Orders<-ABC.OrdersNew 1 4 98", "ABC.Orders<-ABC.OrdersUpd 1 4 98"}));
    // The dangling alias's target has no kind: fetched, and left out.
    EXPECT_EQ(r.SrvReq.SrvAcqDep.RecCnt, 8);
    EXPECT_EQ(Statements(61), 9 + 3);   // open, the rows, the end, close
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
}

// Scripted rows of another creator: each pair of letters as catalog
// services is to see it.
TEST_F(Db2Dep, LetterPairs)
{
    struct Case {
        const char *t1, *t2;
        int16_t req, ref, mode;
    } cases[] = {{"T", "K", 1, 4, 13},     {"T", "V", 1, 2, 11},      {"V", "V", 2, 2, 11},
                 {"P", "A", 16, 256, 14},  {"T", "P", 1, 16, 98},     {"T", "A", 1, 256, 98},
                 {"T", "R", 1, 4, 98},     {"A", "F", 256, 512, 13},  {"N", "R", 32, 4, 14},
                 {"F", "P", 512, 16, 14},  {"T", "F", 1, 512, 99},    {"Q", "V", 0, 2, 99}};
    std::string sql;
    for (size_t i = 0; i < std::size(cases); ++i)
        sql += "INSERT INTO udb_tabdep VALUES ('LET     ', 'D" + std::to_string(i) + "', '" + cases[i].t2 +
               "', 'LET     ', 'R" + std::to_string(i) + "', '" + cases[i].t1 + "');";
    RunSql(sql);
    s_CSS_SrvRec r;
    ASSERT_EQ(Depends("LET", &r), 0) << Edata().Token1;
    std::map<std::string, const s_CSS_DepEnt*> byName;
    for (const s_CSS_DepEnt* e = r.SrvReq.SrvAcqDep.p1stRec; e; e = e->pNext)
        byName[e->ReqName] = e;
    ASSERT_EQ(byName.size(), std::size(cases));
    EXPECT_EQ(r.SrvReq.SrvAcqDep.RecCnt, static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.t1) + c.t2);
        const s_CSS_DepEnt* e = byName["R" + std::to_string(i)];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->ReqType, c.req);
        EXPECT_EQ(e->RefType, c.ref);
        EXPECT_EQ(e->DepMode, c.mode);
        EXPECT_STREQ(e->ReqCIDName, "LET");   // without the catalog's padding
        EXPECT_STREQ(e->RefName, ("D" + std::to_string(i)).c_str());
    }
}

TEST_F(Db2Dep, RowsWithoutALetterOrWithZAreLeftOut)
{
    RunSql("INSERT INTO udb_tabdep VALUES ('SKIP', 'D1', 'V', 'SKIP', 'R1', NULL),"
           "('SKIP', 'D2', 'V', 'SKIP', 'R2', NULL), ('SKIP', 'D3', 'V', 'SKIP', 'R3', 'Z');");
    s_CSS_SrvRec r;
    EXPECT_EQ(Depends("SKIP", &r), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=SKIP,Tbl=");
    EXPECT_EQ(r.SrvReq.SrvAcqDep.RecCnt, 0);
    EXPECT_EQ(r.SrvReq.SrvAcqDep.p1stRec, nullptr);
    EXPECT_EQ(Depends("NOBODY", &r), DB2_NOT_FOUND);
}

TEST_F(Db2Dep, OtherServicesRunNothing)
{
    s_CSS_SrvRec r{};
    r.SrvId = 1;
    r.SrvReq.SrvAcqDep.RecCnt = 77;
    vymdb2rt::Reset();
    EXPECT_EQ(Db2ESrv(conn, &r), 0);
    EXPECT_TRUE(vymdb2rt::Log().empty());
    EXPECT_EQ(r.SrvReq.SrvAcqDep.RecCnt, 77);
    EXPECT_EQ(r.SrvReq.SrvAcqDep.p1stRec, nullptr);
}

// A FETCH failing midway: 7500, the elements already linked kept and counted.
TEST_F(Db2Dep, FailingFetchKeepsWhatWasLinked)
{
    vymdb2rt::InjectFault({"RU0R2530", 61, SQLRT_FETCH, 3, -911, "40001"});
    s_CSS_SrvRec r;
    EXPECT_EQ(Depends("ABC", &r), DB2_DBMS_ERROR);
    EXPECT_EQ(r.SrvReq.SrvAcqDep.RecCnt, 2);
    EXPECT_EQ(Entries(r).size(), 2u);
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
}

}  // namespace

// Service requests of the Informix drivers: the violations and diagnostics
// tables of a table (the query as the driver sends it, null diagnostics,
// none, names that cannot be kept), an owner's dependencies (the letter
// matrix, none, an over-long owner) and other services, on both releases.
#include "ifxfix.h"

#include <cinttypes>

namespace {

using IfxSrvTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

// Compared character for character with the text the driver sent, so the runs of blanks in the
// literal count as much as the words. The OUTER join lets a violations table without a diagnostics
// table still give a row, the case seeded as 102.
const char kVio[] =
    " select tv.owner, tv.tabname, td.owner, td.tabname    from informix.sysviolations vt,         informix.systables"
    " tv,         OUTER informix.systables td   where vt.targettid = ?     and tv.tabid = vt.viotid     and td.tabid ="
    " vt.diatid ";

// Both services go through pCssExeDbmsSrv; the helpers differ in the SrvId they set and the part
// of SrvReq they fill. SetUp seeds 101 with a full pair of names and 102 with NULL diagnostics,
// and leaves 100 without a row for the not-found case.
class SrvTest : public IfxSrvTest {
protected:
    void SetUp() override
    {
        IfxSrvTest::SetUp();
        AddIfx("vymcat", "IFX",
               "INSERT INTO ifx_violation VALUES (101, 'ann', 'customer_vio', 'ann', 'customer_dia'),"
               " (102, 'ann', 'orders_vio', NULL, NULL);");
        conn_ = Conn();
    }
    // Clears the whole record first, so results of an earlier call cannot pass for new ones. A
    // caller that needs a field preset has to build the record itself.
    int16_t Violations(int32_t tid, s_CSS_SrvRec* q)
    {
        *q = s_CSS_SrvRec{};
        q->SrvId = 1;
        q->pSrvDBA = Dba();
        q->pSrvTbl = FakeTbl(tid);
        return Vec(conn_)->pCssExeDbmsSrv(conn_, q);
    }
    // Stores the owner pointer without copying the string, which must therefore live until the
    // call returns.
    int16_t Depends(const char* owner, s_CSS_SrvRec* q)
    {
        *q = s_CSS_SrvRec{};
        q->SrvId = CSS_SRV_DEPENDENCIES;
        q->pSrvDBA = Dba();
        q->SrvReq.SrvAcqDep.pDepOwner = owner;
        q->SrvReq.SrvAcqDep.hMemHeap = Heap();
        return Vec(conn_)->pCssExeDbmsSrv(conn_, q);
    }
    s_RDBConnCB* conn_ = nullptr;
};

TEST_P(SrvTest, ViolationsAndDiagnosticsTables)
{
    // sizeof counts the closing zero byte, hence the minus one. A blank lost while editing the
    // literal stops the build here.
    static_assert(sizeof kVio - 1 == 236);
    s_CSS_SrvRec q{};
    VymTrcCapture(1);
    ASSERT_EQ(Violations(101, &q), 0) << Edata().Token1;
    EXPECT_EQ(LastText(), kVio);
    // A reference into q, so after the next Violations call on q it shows that call's result.
    const s_SrvIfxVio& v = q.SrvReq.SrvIfxVio;
    EXPECT_STREQ(v.pVioOwner, "ann");
    EXPECT_STREQ(v.pVioName, "customer_vio");
    EXPECT_STREQ(v.pDiaOwner, "ann");
    EXPECT_STREQ(v.pDiaName, "customer_dia");
    char want[32];
    std::snprintf(want, sizeof want, "SrvId=%" PRId32, int32_t{1});
    EXPECT_EQ(Traced("STDE", Fn("ESrv"), want), 1);
    // Null diagnostics: catalog services' empty text.
    ASSERT_EQ(Violations(102, &q), 0) << Edata().Token1;
    EXPECT_STREQ(v.pVioName, "orders_vio");
    // Pointers are compared, not text: the driver has to hand out the anchor's own empty string,
    // neither null nor another empty one.
    EXPECT_EQ(v.pDiaOwner, Anchor()->pNULLStr);
    EXPECT_EQ(v.pDiaName, Anchor()->pNULLStr);
    // None: 7003 with the table's name, no "EXCP".
    ASSERT_EQ(Violations(100, &q), CSSERR_TBL_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "customer");
    EXPECT_EQ(Traced("EXCP", Fn("ESrv")), 0);
    // A name that cannot be sunk: 7058, no pointer left stale.
    q.SrvReq.SrvIfxVio.pVioOwner = "stale";
    // With the second sink failing, one name has already been sunk; both pointers must still come
    // back null.
    VymFaultSet("MemSinkString", 2);
    Fresh();
    // Filled by hand, since Violations would clear the preset "stale" pointer that this case is
    // about.
    s_CSS_SrvRec r{};
    r.SrvId = 1;
    r.pSrvDBA = Dba();
    r.pSrvTbl = FakeTbl(101);
    r.SrvReq.SrvIfxVio.pVioOwner = "stale";
    EXPECT_EQ(Vec(conn_)->pCssExeDbmsSrv(conn_, &r), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_STRSINKFAIL);
    EXPECT_EQ(r.SrvReq.SrvIfxVio.pVioOwner, nullptr);
    EXPECT_EQ(r.SrvReq.SrvIfxVio.pVioName, nullptr);
}

TEST_P(SrvTest, DependencyLetters)
{
    // T has type 1 when it is the requester but 0 when it is the one referred to. V on V gives
    // types 2 and 2 and mode 11; a type of 0 on either side gives mode 99, as P on K does.
    struct Case {
        const char* req;
        const char* ref;
        int16_t reqType, refType, mode;
    } cases[] = {
        {"V", "K", 2, 4, 98}, {"V", "V", 2, 2, 11}, {"V", "S", 2, 128, 13}, {"T", "K", 1, 4, 98},
        {"V", "T", 2, 0, 99}, {"P", "K", 0, 4, 99}, {"P", "V", 0, 2, 99}, {"T", "Q", 1, 0, 99},
    };
    std::vector<Row> rows;
    for (const Case& k : cases)
        rows.push_back(Row{Pad("ann", Rel().Owner), Pad("req", Rel().Name_), std::string(k.req),
                           Pad("bob", Rel().Owner), Pad("ref", Rel().Name_), std::string(k.ref)});
    vymprocs::Script("IFX", Proc("CSSGDEP"), {"ann"}, rows);
    s_CSS_SrvRec q{};
    ASSERT_EQ(Depends("ann", &q), 0) << Edata().Token1;
    const s_SrvAcqDep& d = q.SrvReq.SrvAcqDep;
    EXPECT_EQ(d.RecCnt, static_cast<int32_t>(std::size(cases)));
    size_t i = 0;
    // Entry i is checked against case i, so the list must keep the order of the rows. The ASSERT
    // stops a list that is too long before it indexes past the array; the count after the loop
    // catches one that is too short.
    for (const s_CSS_DepEnt* e = d.p1stRec; e; e = e->pNext, ++i) {
        ASSERT_LT(i, std::size(cases));
        std::string what = std::string(cases[i].req) + cases[i].ref;
        EXPECT_EQ(e->ReqType, cases[i].reqType) << what;
        EXPECT_EQ(e->RefType, cases[i].refType) << what;
        EXPECT_EQ(e->DepMode, cases[i].mode) << what;
        EXPECT_STREQ(e->ReqCIDName, "ann");
        EXPECT_STREQ(e->ReqName, "req");
        EXPECT_STREQ(e->RefCIDName, "bob");
        EXPECT_STREQ(e->RefName, "ref");
    }
    EXPECT_EQ(i, std::size(cases));
}

TEST_P(SrvTest, DependenciesOverTheMirrorAndFailures)
{
    s_CSS_SrvRec q{};
    ASSERT_EQ(Depends("informix", &q), 0) << Edata().Token1;
    std::vector<std::string> got;
    for (const s_CSS_DepEnt* e = q.SrvReq.SrvAcqDep.p1stRec; e; e = e->pNext)
        got.push_back(std::string(e->ReqName) + ">" + e->RefName + " " + std::to_string(e->DepMode));
    // The object needed first: the view's tables, each needed by the view.
    EXPECT_EQ(got, (std::vector<std::string>{"customer>big_orders 11", "orders>big_orders 11"}));
    // None: 7071 with the owner, no "EXCP".
    VymTrcCapture(1);
    EXPECT_EQ(Depends("nobody", &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "nobody");
    EXPECT_EQ(Traced("EXCP", Fn("ESrv")), 0);
    // An owner longer than the field owns nothing: no call.
    vymprocs::Reset();
    std::string longOwner(static_cast<size_t>(Rel().Owner) + 1, 'o');
    EXPECT_EQ(Depends(longOwner.c_str(), &q), CSSERR_CACHENOTFND);
    EXPECT_EQ(Count("open"), 0);
    // An entry that cannot be had.
    VymFaultSet("MemHeapAllocEntry", 1);
    Fresh();
    EXPECT_EQ(Depends("informix", &q), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "Ifx72DepEnt");
    EXPECT_EQ(q.SrvReq.SrvAcqDep.RecCnt, 0);
}

TEST_P(SrvTest, OtherServicesDoNothing)
{
    s_CSS_SrvRec q{};
    q.SrvId = 2;
    q.pSrvDBA = Dba();
    EXPECT_EQ(Vec(conn_)->pCssExeDbmsSrv(conn_, &q), 0);
    EXPECT_EQ(Count("open"), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, SrvTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace

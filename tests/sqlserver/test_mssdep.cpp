// Dependencies of the SQL Server drivers on the three releases (ESrv,
// CSSGETDEPENDS): other services untouched, the owner's side from the first
// row, the type translation and the dependency modes as case tables, rows of
// type 99 (skipped in 2000, kept in 7.0 and 6.5), none found, and the owner's
// name pointed into the first entry only when the first row made one.
#include "mssfix.h"

namespace {

using vymprocs::Row;

class MssDepTest : public MssTest {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        AddMss();
        conn = Conn();
    }
    static Row Dep(int64_t reqType, int64_t refType, const std::string& dep = "N", int64_t reqUid = 5,
                   int64_t refUid = 6)
    {
        return Row{reqUid, std::string("own"), std::string("req"), reqType,
                   refUid, std::string("oth"), std::string("ref"), refType, dep};
    }
    int16_t Read(const std::vector<Row>& rows, s_CSS_SrvRec* q)
    {
        vymprocs::Script("MSS", Proc("CSSGETDEPENDS"), {}, rows);
        *q = s_CSS_SrvRec{};
        q->SrvId = CSS_SRV_DEPENDENCIES;
        q->pSrvDBA = Dba();
        q->SrvReq.SrvAcqDep.pDepOwner = caller_;
        q->SrvReq.SrvAcqDep.hMemHeap = Heap();
        Fresh();
        return Vec(conn)->pCssExeDbmsSrv(conn, q);
    }
    s_RDBConnCB* conn = nullptr;
    const char* caller_ = "own";
};

TEST_P(MssDepTest, TypesAndModes)
{
    struct Case {
        int64_t req, ref;
        const char* dep;
        int reqType, refType, mode;          // 2000
        int reqType70, refType70, mode70;    // 7.0 and 6.5
    };
    const Case cases[] = {
        {1, 2, "N", 2, 1, 99, 2, 1, 99},        // a view on a table
        {2, 1, "R", 1, 2, 98, 1, 2, 98},        // a table referring to a view
        {2, 1, "M", 1, 2, 18, 1, 2, 18},
        {2, 1, "X", 1, 2, 11, 1, 2, 11},
        {1, 1, "M", 2, 2, 18, 2, 2, 18},
        {1, 1, "R", 2, 2, 11, 2, 2, 11},
        {3, 1, "N", 16, 2, 14, 16, 2, 14},      // a procedure on a view
        {5, 1, "N", 32, 2, 14, 5, 2, 99},       // a function (2000 only)
        {4, 1, "N", 4, 2, 99, 4, 2, 99},        // a trigger
        {7, 3, "N", 7, 16, 99, 7, 16, 99},      // an unknown code passes
    };
    const bool is2000 = Rel().Ver == 26;
    for (const Case& k : cases) {
        vymprocs::Reset();
        s_CSS_SrvRec q;
        // The first row marks the owner's side with 256: here the requesting one.
        ASSERT_EQ(Read({Dep(k.req + 256, k.ref, k.dep)}, &q), 0) << k.req << " " << Edata().Token1;
        const s_SrvAcqDep& d = q.SrvReq.SrvAcqDep;
        ASSERT_EQ(d.RecCnt, 1);
        const s_CSS_DepEnt* e = d.p1stRec;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->ReqType, is2000 ? k.reqType : k.reqType70) << k.req << "/" << k.ref;
        EXPECT_EQ(e->RefType, is2000 ? k.refType : k.refType70) << k.req << "/" << k.ref;
        EXPECT_EQ(e->DepMode, is2000 ? k.mode : k.mode70) << k.req << "/" << k.ref << " " << k.dep;
        EXPECT_EQ(d.DBMSIntID, 5);
        EXPECT_EQ(d.pDepOwner, e->ReqCIDName);
        EXPECT_STREQ(e->ReqName, "req");
        EXPECT_STREQ(e->RefCIDName, "oth");
        EXPECT_EQ(e->RefCIDIntId, 6);
    }
}

TEST_P(MssDepTest, OwnerSidesSkippedRowsNoneAndOtherServices)
{
    s_CSS_SrvRec q;
    // The referenced side is the owner's: its id and name.
    vymprocs::Reset();
    ASSERT_EQ(Read({Dep(1, 2 + 256, "N", 5, 9), Dep(1, 2)}, &q), 0) << Edata().Token1;
    const s_SrvAcqDep& d = q.SrvReq.SrvAcqDep;
    EXPECT_EQ(d.RecCnt, 2);
    EXPECT_EQ(d.DBMSIntID, 9);
    EXPECT_EQ(d.pDepOwner, d.p1stRec->RefCIDName);
    EXPECT_EQ(d.p1stRec->RefType, 1);
    // Rows of type 99: skipped in 2000 (the owner's name stays the caller's), kept elsewhere.
    vymprocs::Reset();
    ASSERT_EQ(Read({Dep(99 + 256, 2), Dep(1, 99)}, &q), 0) << Edata().Token1;
    if (Rel().Ver == 26) {
        EXPECT_EQ(d.RecCnt, 0);
        EXPECT_EQ(d.p1stRec, nullptr);
        EXPECT_EQ(d.pDepOwner, caller_);
        EXPECT_EQ(d.DBMSIntID, 5);
    } else {
        EXPECT_EQ(d.RecCnt, 2);
        EXPECT_EQ(d.p1stRec->ReqType, 99);
    }
    // None: 7071 naming the owner, no entry.
    vymprocs::Reset();
    EXPECT_EQ(Read({}, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "own");
    EXPECT_EQ(d.RecCnt, 0);
    EXPECT_EQ(Traced("EXCP", Fn("ESrv")), 0);
    // A fault at the first fetch is passed on.
    vymprocs::Reset();
    vymprocs::InjectFault({Proc("CSSGETDEPENDS"), 1, vymprocs::At::Fetch, 1, 7500});
    EXPECT_EQ(Read({Dep(1 + 256, 2)}, &q), 7500);
    // Another service: nothing done, no call.
    vymprocs::Reset();
    s_CSS_SrvRec other{};
    other.SrvId = 0x10001;
    other.SrvReq.SrvAcqDep.RecCnt = 77;
    EXPECT_EQ(Vec(conn)->pCssExeDbmsSrv(conn, &other), 0);
    EXPECT_EQ(other.SrvReq.SrvAcqDep.RecCnt, 77);
    EXPECT_EQ(Count("open"), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssDepTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

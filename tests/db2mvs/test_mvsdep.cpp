// test_mvsdep - the DBMS services of the DB2 for MVS driver (ESrv): the
// dependency pairs of a creator with their type codes and kinds, creators
// losing their trailing blanks and names keeping theirs, a creator without
// pairs, a creator over 8 characters, and services other than 0x10000.
#include "cssdep.h"
#include "mvsdrv.h"

namespace {

using vymdb2rt::Row;


// Section 64's row: the dependent's creator, name and letter, then those of
// the object it depends on.
Row Pair(const char* dep, char depType, const char* on, char onType, const char* cid = "ABC     ")
{
    return Row{std::string(cid), std::string(dep), std::string(1, depType), std::string("ABC     "), std::string(on),
               std::string(1, onType)};
}

class MvsDep : public MvsTest {
protected:
    int16_t Deps(const char* owner, int32_t srvId = CSS_SRV_DEPENDENCIES)
    {
        srv = s_CSS_SrvRec{};
        srv.SrvId = srvId;
        srv.SrvReq.SrvAcqDep.pDepOwner = owner;
        srv.SrvReq.SrvAcqDep.hMemHeap = heap;
        return MvsESrv(conn, &srv);
    }
    std::vector<const s_CSS_DepEnt*> Entries() const
    {
        std::vector<const s_CSS_DepEnt*> out;
        for (const s_CSS_DepEnt* e = srv.SrvReq.SrvAcqDep.p1stRec; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    s_CSS_SrvRec srv{};
};

TEST_F(MvsDep, EachPairGetsItsTypeCodesAndKind)
{
    struct Case {
        char dep, on;
        int16_t depType, onType, mode;
    } cases[] = {
        {'V', 'T', 2, 1, 99},   {'V', 'V', 2, 2, 11},  {'V', 'A', 2, 256, 98}, {'A', 'T', 256, 1, 13},
        {'A', ' ', 256, 0, 13}, {'T', 'A', 1, 256, 98}, {'X', 'T', 0, 1, 99},   {'T', 'X', 1, 0, 99},
    };
    std::vector<Row> rows;
    for (const Case& k : cases)
        rows.push_back(Pair("D", k.dep, "R", k.on));
    Fresh();
    vymdb2rt::Script(kPkg, 64, {}, rows);
    ASSERT_EQ(Deps("ABC"), 0) << Edata().Token1;
    const auto e = Entries();
    ASSERT_EQ(e.size(), std::size(cases));
    EXPECT_EQ(srv.SrvReq.SrvAcqDep.RecCnt, static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(std::string(1, cases[i].dep) + " on " + cases[i].on);
        // The object depended on is the required one (Req), the dependent
        // the one referring to it (Ref), as catalog services files them.
        EXPECT_EQ(e[i]->RefType, cases[i].depType);
        EXPECT_EQ(e[i]->ReqType, cases[i].onType);
        EXPECT_STREQ(e[i]->RefName, "D");
        EXPECT_STREQ(e[i]->ReqName, "R");
        EXPECT_EQ(e[i]->DepMode, cases[i].mode);
        EXPECT_EQ(e[i]->ReqCIDIntId, 0);
        EXPECT_EQ(e[i]->RefCIDIntId, 0);
    }
    EXPECT_EQ(Inputs(64), (std::vector<std::string>{"cname='ABC', cname='ABC', cname='ABC', cname='ABC'"}));
    EXPECT_EQ(Traced("STDE", "CSSDB2V0610ESrv", "SrvId=65536"), 1);
}

TEST_F(MvsDep, CreatorsLoseTheirBlanksAndNamesKeepThem)
{
    Fresh();
    vymdb2rt::Script(kPkg, 64, {}, {Pair("V1 ", 'V', "T1  ", 'T', "ABCDEFGH")});
    ASSERT_EQ(Deps("ABC"), 0);
    const auto e = Entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_STREQ(e[0]->RefCIDName, "ABCDEFGH");
    EXPECT_STREQ(e[0]->RefName, "V1 ");
    EXPECT_STREQ(e[0]->ReqCIDName, "ABC");
    EXPECT_STREQ(e[0]->ReqName, "T1  ");
}

TEST_F(MvsDep, NoPairIs7071WithoutAnErrorRecordAndLongCreatorsRunNothing)
{
    Fresh();
    vymdb2rt::Script(kPkg, 64, {}, {});
    EXPECT_EQ(Deps("NOBODY"), 7071);
    EXPECT_EQ(srv.SrvReq.SrvAcqDep.RecCnt, 0);
    EXPECT_EQ(srv.SrvReq.SrvAcqDep.p1stRec, nullptr);
    EXPECT_STREQ(Edata().Token1, "Cid=NOBODY,Tbl=");
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610ESrv"), 0);
    Fresh();
    EXPECT_EQ(Deps("ABCDEFGHI"), 7071);
    EXPECT_EQ(Statements(), 0);
}

TEST_F(MvsDep, OtherServicesAnswerZeroAndRunNothing)
{
    for (int32_t id : {1, 0, 0x10001}) {
        Fresh();
        EXPECT_EQ(Deps("ABC", id), 0) << id;
        EXPECT_EQ(Statements(), 0) << id;
        EXPECT_EQ(srv.SrvReq.SrvAcqDep.p1stRec, nullptr);
        EXPECT_EQ(srv.SrvReq.SrvAcqDep.RecCnt, 0);
    }
}

TEST_F(MvsDep, AFaultAtAFetchIsTheDb2ErrorAndTheNextCallReadsAnew)
{
    const auto script = [] { vymdb2rt::Script(kPkg, 64, {}, {Pair("V1", 'V', "T1", 'T'), Pair("V2", 'V', "V1", 'V')}); };
    Fresh();
    script();
    vymdb2rt::InjectFault({kPkg, 64, SQLRT_FETCH, 2, -904, "57011"});
    EXPECT_EQ(Deps("ABC"), 7500);
    EXPECT_STREQ(Edata().Token1, "SQL Error=-904");
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610ESrv", "Error Exit"), 1);
    Fresh();
    script();
    EXPECT_EQ(Deps("ABC"), 0);
    EXPECT_EQ(Entries().size(), 2u);
}

}  // namespace

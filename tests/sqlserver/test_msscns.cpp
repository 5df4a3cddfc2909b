// The name space check of the SQL Server drivers on the three releases: the
// type codes of 2000 and of 7.0 and 6.5 as case tables (dependent objects
// with their conflict names, a trigger's flags, a missing second character
// as a blank), '?' 7023, no row 7021, a failing close after a row, names
// cut to the release's width and conflict names that do not fit refused.
#include "mssfix.h"

namespace {

using vymprocs::Row;

class MssCnsTest : public MssTest {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        AddMss();
        conn = Conn();
        dba = Dba();
    }
    int16_t Check(const std::vector<Row>& rows, const std::string& name = "t1")
    {
        vymprocs::Script("MSS", Proc("CSSCHECKHAMESPACE"), {}, rows);
        std::memset(creator, 'z', sizeof creator);
        std::memset(object, 'z', sizeof object);
        name_ = name;
        q = CSS_CNS_CtlRec{};
        q.pDBA = dba;
        q.pCreatorID = "dbo";
        q.pObjectName = name_.c_str();
        q.pObjectQualifier = "";
        q.pQualifierCreator = "dbo";
        q.pConflictCreator = creator;
        q.pConflictObjectName = object;
        q.ucObjectType = 1;
        Fresh();
        return Vec(conn)->pCssChkNameSpc(conn, &q);
    }
    static Row Found(const std::string& code, const std::string& name = "orders", const std::string& cid = "dbo")
    {
        return Row{code, name, cid};
    }
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntDBAlias* dba = nullptr;
    CSS_CNS_CtlRec q{};
    char creator[CSS_NAME_LEN];
    char object[CSS_NAME_LEN];
    std::string name_;
};

TEST_P(MssCnsTest, TypeCodesOfTheRelease)
{
    struct Case {
        const char* code;
        int type2000, type70;   // ucObjectTypeFound
        bool dep2000, dep70;    // ucRefEntity, conflict names written
        int flags;              // ucFlags (-1: not written)
    };
    const Case cases[] = {
        {"U ", 1, 1, false, false, -1},  {"S ", 1, 1, false, false, -1}, {"V ", 2, 2, false, false, -1},
        {"R ", 4, 4, false, false, -1},  {"RF", 127, 127, false, false, -1}, {"D ", 5, 5, false, false, -1},
        {"Y ", 6, 6, false, false, -1},  {"C ", 7, 7, true, true, -1},   {"I ", 8, 8, false, false, -1},
        {"IF", 15, 8, false, false, -1}, {"K ", 9, 9, true, true, -1},   {"F ", 10, 10, true, true, -1},
        {"FN", 15, 10, false, true, -1}, {"Q ", 11, 11, true, true, -1}, {"TF", 15, 12, false, true, 6},
        {"TR", 12, 12, true, true, 2},   {"P ", 16, 16, false, false, -1}, {"X ", 127, 127, false, false, -1},
        // A code of one character: the second counts as a blank.
        {"F", 10, 10, true, true, -1},   {"I", 8, 8, false, false, -1},  {"T", 12, 12, true, true, 0},
    };
    const bool is2000 = Rel().Ver == 26;
    for (const Case& k : cases) {
        vymprocs::Reset();
        ASSERT_EQ(Check({Found(k.code)}), 0) << k.code << " " << Edata().Token1;
        EXPECT_EQ(q.ucObjectTypeFound, is2000 ? k.type2000 : k.type70) << k.code;
        const bool dep = is2000 ? k.dep2000 : k.dep70;
        EXPECT_EQ(q.ucRefEntity, dep ? 1 : 0) << k.code;
        if (dep) {
            EXPECT_STREQ(creator, "dbo") << k.code;
            EXPECT_STREQ(object, "orders") << k.code;
        } else {
            EXPECT_EQ(creator[0], 'z') << k.code;
        }
        const bool trigger = k.flags >= 0 && (!is2000 || std::string(k.code) != "TF");
        if (trigger)
            EXPECT_EQ(q.ucFlags, k.flags) << k.code;
        else
            EXPECT_EQ(q.ucFlags, 0) << k.code;
    }
}

TEST_P(MssCnsTest, AnswersFailuresAndNames)
{
    vymprocs::Reset();
    EXPECT_EQ(Check({}), CSSERR_OBJ_NOT_FOUND);
    EXPECT_EQ(q.ucObjectTypeFound, 0);
    EXPECT_EQ(Traced("EXCP", Fn("CNSp")), 0);
    vymprocs::Reset();
    EXPECT_EQ(Check({Found("?")}), CSSERR_TYPE_CONFLICT);
    EXPECT_EQ(q.ucObjectTypeFound, 0);
    EXPECT_EQ(Count("close"), 1);
    // A close that fails after a row ends the call with its code.
    vymprocs::Reset();
    vymprocs::InjectFault({Proc("CSSCHECKHAMESPACE"), 1, vymprocs::At::Close, 1, 7500});
    EXPECT_EQ(Check({Found("U ")}), 7500);
    // A fault at the fetch is passed on.
    vymprocs::Reset();
    vymprocs::InjectFault({Proc("CSSCHECKHAMESPACE"), 1, vymprocs::At::Fetch, 1, 7500});
    EXPECT_EQ(Check({Found("U ")}), 7500);
    EXPECT_EQ(Count("close"), 1);
    // A name longer than the release's width is sent cut to it.
    vymprocs::Reset();
    EXPECT_EQ(Check({}, std::string(200, 'n')), CSSERR_OBJ_NOT_FOUND);
    const std::string sent = LastOpenDetail();
    const std::string width(Is65() ? 30 : 128, 'n');
    EXPECT_NE(sent.find(width), std::string::npos) << sent;
    EXPECT_EQ(sent.find(width + "n"), std::string::npos) << sent;
    if (Is65())
        return;
    // A conflict name the caller's field cannot hold is refused, never cut.
    vymprocs::Reset();
    EXPECT_EQ(Check({Found("C ", std::string(65, 'o'))}), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "ConflictName");
    EXPECT_EQ(object[0], 'z');
}

INSTANTIATE_TEST_SUITE_P(Releases, MssCnsTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

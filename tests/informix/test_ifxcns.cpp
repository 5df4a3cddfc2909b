// Creators and the name space check of the Informix drivers: the creator
// list (pattern cut, names trimmed, none found), and the name space check
// as a decision table over ANSI mode, requested types, returned letters and
// the first or second call, its conflict names, its plain results and its
// failures, on both releases.
#include "ifxfix.h"

namespace {

using IfxCnsTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

TEST_P(IfxCnsTest, CreatorsByPattern)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    std::string pat(40, 'p');
    vymprocs::Script("IFX", Proc("CSSLCID"), {},
                     {Row{Pad("informix", Rel().Owner)}, Row{Pad("ann", Rel().Owner)}, Row{std::string(" ")}});
    CSS_CLCtlRec q{};
    q.pDBA = Dba();
    q.hListHeap = Heap();
    std::snprintf(q.CidName, sizeof q.CidName, "%s", pat.c_str());
    ASSERT_EQ(Vec(conn)->pCssGetCidList(conn, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.NumRecs, 3);
    std::vector<std::string> names;
    for (s_CSS_CidRec* e = q.pCidRecs; e; e = e->pNext) {
        names.push_back(e->CName);
        EXPECT_EQ(e->pDBA, Dba());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"informix", "ann", ""}));
    // The pattern goes cut to the field (32; 7.23: 8).
    EXPECT_EQ(LastOpenDetail(), "Cid_Pat='" + pat.substr(0, static_cast<size_t>(Rel().Owner)) + "'");

    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSLCID"), {}, {});
    VymTrcCapture(1);
    CSS_CLCtlRec none{};
    none.pDBA = Dba();
    none.hListHeap = Heap();
    std::snprintf(none.CidName, sizeof none.CidName, "zz%%");
    EXPECT_EQ(Vec(conn)->pCssGetCidList(conn, &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=zz%");
    EXPECT_EQ(Traced("EXCP", Fn("CLst")), 0);
    // A creator element that cannot be had: -1 with 7060 naming the pattern.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSLCID"), {}, {Row{Pad("informix", Rel().Owner)}});
    VymFaultSet("MemHeapAllocEntry", 1);
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetCidList(conn, &none), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "GetCidEle Cid=zz%");
    EXPECT_EQ(Count("close"), 1);
}

class CnsTest : public IfxCnsTest {
protected:
    void SetUp() override
    {
        IfxCnsTest::SetUp();
        AddIfx();
        conn_ = Conn();
    }
    // The rows CSSCNAM answers on its first (DB_ANSI 1) or second call.
    void Answer(uint8_t type, int ansiCall, const char* letter, const std::string& owner = "other",
                const std::string& name = "tab")
    {
        vymprocs::Script("IFX", Proc("CSSCNAM"), {"ann", "obj", "tab", "ann", std::to_string(type), std::to_string(ansiCall)},
                         {Row{std::string(letter), Pad(owner, Rel().Owner), Pad(name, Rel().Name_)}});
    }
    int16_t Check(uint8_t type, bool ansi, uint8_t flags = 0x55)
    {
        conn_->pAttr->IfxANSI = ansi ? 1 : 0;
        q = CSS_CNS_CtlRec{};
        q.pDBA = Dba();
        q.pCreatorID = "ann";
        q.pObjectName = "obj";
        q.pObjectQualifier = "tab";
        q.pQualifierCreator = "ann";
        std::memset(creator, 'x', sizeof creator);
        std::memset(object, 'y', sizeof object);
        creator[64] = object[64] = '\0';
        q.pConflictCreator = creator;
        q.pConflictObjectName = object;
        q.ucObjectType = type;
        q.ucObjectTypeFound = 0xEE;
        q.ucRefEntity = 0xEE;
        q.ucFlags = flags;
        return Vec(conn_)->pCssChkNameSpc(conn_, &q);
    }
    s_RDBConnCB* conn_ = nullptr;
    CSS_CNS_CtlRec q{};
    char creator[CSS_NAME_LEN], object[CSS_NAME_LEN];
};

// What a row found on the first call gives, by requested type and letter.
TEST_P(CnsTest, FoundTypeByRequestedTypeAndLetter)
{
    const char* letters[] = {"T", "V", "S", "P", "C", "N", "R", "U", "?", "Z"};
    struct Want {
        uint8_t type;
        int found[10];     // by letter; -1: 7023
        bool names;
    } table[] = {
        {1, {1, 2, 14, 25, 0, 0, 0, 0, 0, 0}, false},
        {14, {1, 2, 14, 25, 0, 0, 0, 0, 0, 0}, false},
        {25, {1, 2, 14, 25, 0, 0, 0, 0, 0, 0}, false},
        {8, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, true},
        {12, {12, 12, 12, 12, 12, 12, 12, 12, 12, 12}, true},
        {7, {127, 127, 127, 9, 7, 26, 10, 11, 127, 127}, true},
        {26, {127, 127, 127, 9, 7, 26, 10, 11, 127, 127}, true},
        {3, {3, 3, 3, 3, 3, 3, 3, 3, -1, 3}, false},
    };
    for (bool ansi : {false, true})
        for (const Want& w : table)
            for (int l = 0; l < 10; ++l) {
                vymprocs::Reset();
                Answer(w.type, 1, letters[l], "owner  ", "tab   ");
                std::string what = std::string(ansi ? "ansi " : "") + "type " + std::to_string(w.type) + " " + letters[l];
                int16_t rc = Check(w.type, ansi);
                int want = w.found[l];
                // An ANSI database's synonyms are all private.
                if (ansi && w.type == 14 && l == 3)
                    want = 14;
                if (want < 0) {
                    EXPECT_EQ(rc, CSSERR_TYPE_CONFLICT) << what;
                    EXPECT_EQ(q.ucObjectTypeFound, 0) << what;
                    continue;
                }
                ASSERT_EQ(rc, 0) << what;
                EXPECT_EQ(q.ucObjectTypeFound, want) << what;
                EXPECT_EQ(q.ucRefEntity, w.names ? 1 : 0) << what;
                EXPECT_EQ(Opens(Proc("CSSCNAM")), 1) << what;
                if (w.names) {
                    EXPECT_STREQ(creator, "owner") << what;
                    EXPECT_STREQ(object, "tab") << what;
                } else {
                    EXPECT_EQ(creator[0], 'x') << what;
                    EXPECT_EQ(object[0], 'y') << what;
                }
                uint8_t flags = 0x55;
                if (w.type == 12)
                    flags = letters[l][0] == 'I' ? 4 : letters[l][0] == 'U' ? 2 : 0;
                EXPECT_EQ(q.ucFlags, flags) << what;
            }
    // A trigger found with 'D' (its event) gives the flag 1.
    vymprocs::Reset();
    Answer(12, 1, "D");
    ASSERT_EQ(Check(12, false), 0);
    EXPECT_EQ(q.ucFlags, 1);
}

// No row on the first call: a second call (DB_ANSI 0) when the database is
// not ANSI and the type is not 25, or when it is ANSI and the type is 8.
TEST_P(CnsTest, SecondCallAndItsResults)
{
    for (bool ansi : {false, true})
        for (uint8_t type : {1, 14, 25, 8, 12, 7, 26, 3})
            for (bool other : {false, true}) {
                vymprocs::Reset();
                vymprocs::Script("IFX", Proc("CSSCNAM"), {"ann", "obj", "tab", "ann", std::to_string(type), "1"}, {});
                if (other)
                    Answer(type, 0, "T", "bob  ", "tab");
                else
                    vymprocs::Script("IFX", Proc("CSSCNAM"), {"ann", "obj", "tab", "ann", std::to_string(type), "0"},
                                     {});
                VymTrcCapture(1);
                VymTrcClear();
                Fresh();
                std::string what = std::string(ansi ? "ansi " : "") + "type " + std::to_string(type) +
                                   (other ? " held by another" : " free");
                int16_t rc = Check(type, ansi);
                bool second = (!ansi && type != 25) || (ansi && type == 8);
                EXPECT_EQ(Opens(Proc("CSSCNAM")), second ? 2 : 1) << what;
                EXPECT_EQ(rc, second && other ? CSSERR_OBJ_NOT_CREATABLE : CSSERR_OBJ_NOT_FOUND) << what;
                if (second && other)
                    EXPECT_STREQ(creator, "bob") << what;
                else
                    EXPECT_EQ(creator[0], 'x') << what;
                // Plain results: the caller's fields and the error area untouched.
                EXPECT_EQ(q.ucObjectTypeFound, 0xEE) << what;
                EXPECT_EQ(q.ucRefEntity, 0xEE) << what;
                EXPECT_EQ(q.ucFlags, 0x55) << what;
                EXPECT_NE(Edata().ExtCode, rc) << what;
                EXPECT_NE(Edata().RetCode, rc) << what;
                EXPECT_EQ(Traced("EXCP", Fn("CNSp")), 0) << what;
                EXPECT_EQ(Traced("STDX", Fn("CNSp"), "Success"), 1) << what;
            }
}

// Names over their fields answer 7021 without a call, never cut; a conflict
// length past the field is read within it.
TEST_P(CnsTest, OverLongNamesAndLengths)
{
    std::string longOwner(static_cast<size_t>(Rel().Owner) + 1, 'o');
    std::string longName(static_cast<size_t>(Rel().Name_) + 1, 'n');
    for (int which = 0; which < 4; ++which) {
        vymprocs::Reset();
        conn_->pAttr->IfxANSI = 0;
        q = CSS_CNS_CtlRec{};
        q.pDBA = Dba();
        q.pCreatorID = which == 0 ? longOwner.c_str() : "ann";
        q.pObjectName = which == 1 ? longName.c_str() : "obj";
        q.pObjectQualifier = which == 2 ? longName.c_str() : "tab";
        q.pQualifierCreator = which == 3 ? longOwner.c_str() : "ann";
        q.pConflictCreator = creator;
        q.pConflictObjectName = object;
        q.ucObjectType = 1;
        EXPECT_EQ(Vec(conn_)->pCssChkNameSpc(conn_, &q), CSSERR_OBJ_NOT_FOUND) << which;
        EXPECT_EQ(Count("open"), 0) << which;
    }
    // Names exactly as long as their fields go whole.
    vymprocs::Reset();
    std::string owner(static_cast<size_t>(Rel().Owner), 'o'), name(static_cast<size_t>(Rel().Name_), 'n');
    vymprocs::Script("IFX", Proc("CSSCNAM"), {}, {Row{std::string("C"), owner, name}});
    ASSERT_EQ(Check(7, false), 0);
    EXPECT_EQ(std::string(creator), owner);
    EXPECT_EQ(std::string(object), name);
    // Blanks only: an empty text.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSCNAM"), {}, {Row{std::string("C"), std::string("   "), std::string("  ")}});
    ASSERT_EQ(Check(7, false), 0);
    EXPECT_STREQ(creator, "");
    EXPECT_STREQ(object, "");
}

// Faults of either call are passed on, the cursor closed; a close that
// fails after a row is a failure too.
TEST_P(CnsTest, FaultsOfEitherCall)
{
    struct Case {
        const char* what;
        int call;
        At at;
        bool firstRow;
    } cases[] = {
        {"open of the first call", 1, At::Open, false},
        {"fetch of the first call", 1, At::Fetch, false},
        {"close after a row", 1, At::Close, true},
        {"open of the second call", 2, At::Open, false},
        {"fetch of the second call", 2, At::Fetch, false},
        {"close of the second call", 2, At::Close, false},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        if (k.firstRow)
            Answer(1, 1, "T");
        vymprocs::InjectFault({Proc("CSSCNAM"), k.call, k.at, 1, 7500});
        VymTrcCapture(1);
        VymTrcClear();
        Fresh();
        EXPECT_EQ(Check(1, false), 7500) << k.what;
        EXPECT_EQ(Edata().RetCode, 7500) << k.what;
        EXPECT_EQ(Traced("EXCP", Fn("CNSp")), 1) << k.what;
        // Every cursor opened is closed (a failed open leaves none).
        EXPECT_EQ(Count("close"), Count("open") - (k.at == At::Open ? 1 : 0)) << k.what;
    }
}

// Over the mirror: the name of another owner's table is not creatable in a
// database that is not ANSI; an index asks under its owner first.
TEST_P(CnsTest, OverTheMirror)
{
    q = CSS_CNS_CtlRec{};
    q.pDBA = Dba();
    q.pCreatorID = "ann";
    q.pObjectName = "customer";
    q.pObjectQualifier = "";
    q.pQualifierCreator = "";
    q.pConflictCreator = creator;
    q.pConflictObjectName = object;
    q.ucObjectType = 1;
    EXPECT_EQ(Vec(conn_)->pCssChkNameSpc(conn_, &q), CSSERR_OBJ_NOT_CREATABLE);
    EXPECT_STREQ(creator, "informix");
    q.pCreatorID = "informix";
    ASSERT_EQ(Vec(conn_)->pCssChkNameSpc(conn_, &q), 0);
    EXPECT_EQ(q.ucObjectTypeFound, 1);
    q.pObjectName = "big_orders";
    ASSERT_EQ(Vec(conn_)->pCssChkNameSpc(conn_, &q), 0);
    EXPECT_EQ(q.ucObjectTypeFound, 2);
    q.pObjectName = "nothing";
    EXPECT_EQ(Vec(conn_)->pCssChkNameSpc(conn_, &q), CSSERR_OBJ_NOT_FOUND);
    // The primary key's generated name, a constraint of customer.
    q.ucObjectType = 9;
    q.pObjectName = "u101_1002";
    ASSERT_EQ(Vec(conn_)->pCssChkNameSpc(conn_, &q), 0);
    EXPECT_EQ(q.ucObjectTypeFound, 9);
    EXPECT_STREQ(object, "customer");
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxCnsTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);
INSTANTIATE_TEST_SUITE_P(Releases, CnsTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace

// test_mvslist - the DB2 for MVS table list, creator list and signature:
// exact creators padded to 8, patterns sent as they are, the kinds asked
// for, synonyms merged into the sorted list, row counts only when asked,
// 7071 for an empty list; names no DB2 for MVS catalog can hold refused
// before any statement, never cut; the signature's label.
#include "mvsdrv.h"

namespace {

using vymdb2rt::Row;

// Columns in the order the table cursors fetch them. The type letter comes back after the colon in
// the expected names, and the count is the one compared with TblRowCount.
Row Tbl(const char* cid, const char* name, int64_t card, const char* type)
{
    return Row{std::string(cid), std::string(name), card, std::string(type)};
}
// A synonym row has only creator and name, so the 'S' and the row count of -1 in the expected
// lists must come from the call under test.
Row Syn(const char* cid, const char* name) { return Row{std::string(cid), std::string(name)}; }

TEST_F(MvsTest, TableListCases)
{
    // The mode picks the cursor and says which names are patterns: 0 neither, 1 the creator, 2 the
    // name, 3 both. The kinds string has a fixed place for each of T, V, A and S, with '-' for one
    // not wanted. A table kind left out is still bound, as 'Z', so "-V--" sends Z, V, Z.
    struct Case {
        const char* what;
        const char* cid;
        const char* name;
        int16_t mode;
        const char* kinds;
        uint8_t setRowCnt;
        std::vector<Row> tables, synonyms;
        int16_t rc;
        std::vector<std::string> list;
        std::vector<int32_t> counts;
        const char* sent;   // the inputs of the first cursor that ran
    } cases[] = {
        {"exact creator padded", "ABC", "%", 2, "TVA-", 1, {Tbl("ABC", "T1", 3, "T")}, {}, 0, {"ABC.T1:T"}, {3},
         "cname='ABC     ', tname='%', t1='T', t2='V', t3='A'"},
        {"pattern creator as it is", "AB%", "T1", 1, "TVA-", 1, {Tbl("ABC", "T1", 3, "T")}, {}, 0, {"ABC.T1:T"}, {3},
         "cname='AB%', tname='T1', t1='T', t2='V', t3='A'"},
        {"views only", "ABC", "%", 2, "-V--", 1, {Tbl("ABC", "V1", -1, "V")}, {}, 0, {"ABC.V1:V"}, {-1},
         "cname='ABC     ', tname='%', t1='Z', t2='V', t3='Z'"},
        {"synonyms only, in fetch order", "%", "%", 3, "---S", 1, {Tbl("ABC", "T1", 3, "T")},
         {Syn("C", "S0"), Syn("A", "S1")}, 0, {"C.S0:S", "A.S1:S"}, {-1, -1}, "cname='%', tname='%'"},
        {"synonyms merged", "%", "%", 3, "TVAS", 1, {Tbl("A", "T1", 1, "T"), Tbl("B", "T1", 2, "T")},
         {Syn("A", "S1"), Syn("C", "S0")}, 0, {"A.S1:S", "A.T1:T", "B.T1:T", "C.S0:S"}, {-1, 1, 2, -1},
         "cname='%', tname='%', t1='T', t2='V', t3='A'"},
        {"a synonym named as a table follows it", "%", "%", 3, "TVAS", 1, {Tbl("A", "T1", 1, "T")},
         {Syn("A", "T1"), Syn("A", "T2")}, 0, {"A.T1:T", "A.T1:S", "A.T2:S"}, {1, -1, -1},
         "cname='%', tname='%', t1='T', t2='V', t3='A'"},
        {"no row counts unless asked", "%", "%", 3, "TVA-", 0, {Tbl("A", "T1", 9, "T")}, {}, 0, {"A.T1:T"}, {0},
         "cname='%', tname='%', t1='T', t2='V', t3='A'"},
        {"empty", "%", "%", 3, "TVAS", 1, {}, {}, 7071, {}, {}, "cname='%', tname='%', t1='T', t2='V', t3='A'"},
    };
    for (const Case& k : cases) {
        Fresh();
        // All four table cursors get the same rows, so the list does not depend on which one is
        // opened. The check of the inputs below is what proves the mode chose the right one.
        for (int s = 19; s <= 22; ++s)
            vymdb2rt::Script("RX0CD229", s, {}, k.tables);
        // Sections 23 to 26 are the synonym counterparts of 19 to 22, one for each mode.
        for (int s = 23; s <= 26; ++s)
            vymdb2rt::Script("RX0CD229", s, {}, k.synonyms);
        CSS_TLCtlRec l = TblList(k.cid, k.name, k.mode, k.kinds, k.setRowCnt);
        EXPECT_EQ(MvsTLst(conn, &l), k.rc) << k.what;
        // Tables and synonyms are merged by creator, then name, and on a tie the table goes first:
        // A.T1:T before A.T1:S. With synonyms alone nothing is sorted, so C.S0 stays ahead of
        // A.S1.
        EXPECT_EQ(Names(l.pTblList), k.list) << k.what;
        // Counts are gathered in list order, so a count attached to the wrong entry fails too.
        // Where counts were not asked for, the scripted 9 must come out as 0.
        std::vector<int32_t> counts;
        for (const s_CSSTblList* e = l.pTblList; e; e = e->pNext)
            counts.push_back(e->TblRowCount);
        EXPECT_EQ(counts, k.counts) << k.what;
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(k.list.size())) << k.what;
        const bool tables = std::string(k.kinds).substr(0, 3) != "---";
        // For example, "TVA-" with mode 2 reads section 21, and "---S" with mode 3 reads section
        // 26.
        const int first = tables ? 19 + k.mode : 23 + k.mode;
        // Has to be an ASSERT, since the next line indexes the first element.
        ASSERT_FALSE(Inputs(first).empty()) << k.what;
        EXPECT_EQ(Inputs(first)[0], k.sent) << k.what;
        // When no table kind is asked for, no table cursor may be opened at all.
        if (!tables) {
            for (int s = 19; s <= 22; ++s)
                EXPECT_TRUE(Inputs(s).empty()) << k.what;
        }
    }
}

TEST_F(MvsTest, TableListOfTheMirrorWithItsSynonymsAndAliases)
{
    RunScript("synonyms.sql");
    Fresh();
    // Creator and name are both patterns here, and the kinds are left to the helper's default,
    // which the result shows to cover all four.
    CSS_TLCtlRec l = TblList("AB%", "%", 3);
    ASSERT_EQ(MvsTLst(conn, &l), 0) << Edata().Token1;
    EXPECT_EQ(Names(l.pTblList),
              (std::vector<std::string>{"AB.Near:T", "ABC.BigOrders:V", "ABC.BigSyn:S", "ABC.FarAlias:A", "ABC.Lines:T",
                                        "ABC.OrdAlias:A", "ABC.OrdSyn:S", "ABC.Orders:T"}));
    EXPECT_EQ(l.NumRecs, 8);
    Fresh();
    // "Ord%" also matches the table Orders, so its absence from the result shows that the kinds
    // filter works.
    l = TblList("ABC", "Ord%", 2, "--AS");
    ASSERT_EQ(MvsTLst(conn, &l), 0) << Edata().Token1;
    EXPECT_EQ(Names(l.pTblList), (std::vector<std::string>{"ABC.OrdAlias:A", "ABC.OrdSyn:S"}));
}

TEST_F(MvsTest, NamesNoCatalogCanHoldAreRefusedBeforeAnyStatement)
{
    const std::string c64(64, 'C'), n64(64, 'N');
    // The limits are 8 characters for a creator and 18 for a name, and a '%' counts as one of
    // them: "ABCDEFGH%" is 9 and refused. Modes outside 0 to 3 are refused the same way. In the
    // last case "Cid=" and 59 of the C's fill the 63 characters, so ",Tbl=" never appears.
    struct Case {
        const char* what;
        std::string cid, name;
        int16_t mode;
        std::string token;
    } cases[] = {
        {"creator of 9", "ABCDEFGHI", "T1", 0, "Cid=ABCDEFGHI,Tbl=T1"},
        {"creator pattern of 9", "ABCDEFGH%", "T1", 1, "Cid=ABCDEFGH%,Tbl=T1"},
        {"name of 19", "ABC", "NINETEEN_CHARACTERS", 0, "Cid=ABC,Tbl=NINETEEN_CHARACTERS"},
        {"name pattern of 19", "ABC", "NINETEEN_CHARACTER%", 2, "Cid=ABC,Tbl=NINETEEN_CHARACTER%"},
        {"SelMode 4", "ABC", "T1", 4, "Cid=ABC,Tbl=T1"},
        {"SelMode -1", "ABC", "T1", -1, "Cid=ABC,Tbl=T1"},
        {"Token1 cut at 63", c64.substr(0, 63), n64.substr(0, 63), 0, ("Cid=" + c64).substr(0, 63)},
    };
    for (const Case& k : cases) {
        Fresh();
        CSS_TLCtlRec l = TblList(k.cid.c_str(), k.name.c_str(), k.mode);
        EXPECT_EQ(MvsTLst(conn, &l), 7071) << k.what;
        EXPECT_EQ(Statements(), 0) << k.what;
        EXPECT_EQ(Edata().ExtCode, 7071) << k.what;
        EXPECT_EQ(std::string(Edata().Token1), k.token) << k.what;
        // A refusal sets the error data but is not traced as an exception, only as a normal exit
        // with 7071.
        EXPECT_EQ(Traced("EXCP"), 0) << k.what;
        EXPECT_EQ(Traced("STDX", "CSSDB2V0610TLst", "MyRet=7071"), 1) << k.what;
    }
    // The creator list likewise; its SelMode is 0 or 1.
    for (auto [cid, mode] : {std::pair{"ABCDEFGHI", 0}, std::pair{"ABC", 2}}) {
        Fresh();
        CSS_CLCtlRec l{};
        l.hListHeap = heap;
        l.SelMode = static_cast<int16_t>(mode);
        std::snprintf(l.CidName, sizeof l.CidName, "%s", cid);
        EXPECT_EQ(MvsCLst(conn, &l), 7071) << cid;
        EXPECT_EQ(Statements(), 0) << cid;
    }
}

TEST_F(MvsTest, CreatorListCases)
{
    RunScript("synonyms.sql");   // adds creator AB (ZED has only a synonym)
    // Only its address matters: each creator record must point back to the alias the caller passed
    // in.
    static s_CSS_IntDBAlias dba{};
    // Mode 0 pads the creator to 8 and opens section 39; mode 1 sends the pattern unchanged and
    // opens section 40.
    struct Case {
        const char* cid;
        int16_t mode;
        int16_t rc;
        std::vector<std::string> list;
        const char* sent;
        const char* token;
    } cases[] = {
        {"ABC", 0, 0, {"ABC"}, "cname='ABC     '", ""},
        {"AB%", 1, 0, {"AB", "ABC"}, "cname='AB%'", ""},
        {"ZED", 0, 7071, {}, "cname='ZED     '", "Cid=ZED     ,Tbl="},
        {"AB", 1, 7071, {}, "cname='AB'", "Cid=AB,Tbl="},   // a pattern without '%' matches no padded creator
    };
    for (const Case& k : cases) {
        Fresh();
        CSS_CLCtlRec l{};
        l.pDBA = &dba;
        l.hListHeap = heap;
        l.SelMode = k.mode;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", k.cid);
        EXPECT_EQ(MvsCLst(conn, &l), k.rc) << k.cid;
        std::vector<std::string> got;
        for (const s_CSS_CidRec* e = l.pCidRecs; e; e = e->pNext) {
            got.push_back(e->CName);
            EXPECT_EQ(e->pDBA, &dba);
            EXPECT_STREQ(e->QName, "");
            EXPECT_EQ(e->DBMSIntID, 0);
            EXPECT_EQ(e->CIDDelimNeeded + e->QualDelimNeeded + e->MustQualInSQL, 0);
        }
        EXPECT_EQ(got, k.list) << k.cid;
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(k.list.size())) << k.cid;
        // Comparing the whole vector also proves that the cursor was opened exactly once.
        EXPECT_EQ(Inputs(k.mode ? 40 : 39), std::vector<std::string>{k.sent}) << k.cid;
        // The token quotes the creator as it was sent, so the exact "ZED" appears with its
        // padding.
        if (k.rc) {
            EXPECT_STREQ(Edata().Token1, k.token) << k.cid;
        }
    }
}

TEST_F(MvsTest, SignatureIsTheCollectionsLabelBlanksGiveNoneNoRowIsADb2Error)
{
    Fresh();
    s_CSS_DBSigRec sig{};
    EXPECT_EQ(MvsGSig(conn, &sig), 0);
    EXPECT_STREQ(sig.DBSignature, "VYMMVS 06.01.0000");
    EXPECT_EQ(Inputs(52).size(), 0u);   // a singleton: no OPEN
    // With no OPEN to look up, the padded collection name has to be searched for in the whole
    // statement log.
    bool sentPadded = false;
    for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
        sentPadded |= e.section == 52 && e.inputs == "cname='VYMCOLL '";
    EXPECT_TRUE(sentPadded);

    Fresh();
    vymdb2rt::Script("RX0CD229", 52, {}, {Row{std::string(30, ' ')}});
    // Filled with 'x' so that the empty string below can only come from the call itself writing
    // it.
    std::memset(sig.DBSignature, 'x', sizeof sig.DBSignature);
    EXPECT_EQ(MvsGSig(conn, &sig), 0);
    EXPECT_STREQ(sig.DBSignature, "");

    Fresh();
    // No rows at all gives SQL code 100, which is returned as 7500, unlike a blank label, which is
    // a success.
    vymdb2rt::Script("RX0CD229", 52, {}, {});
    EXPECT_EQ(MvsGSig(conn, &sig), 7500);
    EXPECT_STREQ(Edata().Token1, "SQL Error=100");
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610GSig", "Error Exit"), 1);
    // The error path too must leave the package set at NULLID, padded to 8.
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
}

}  // namespace

namespace {

// What the fixture's error script makes the catalog answer: no package row
// for the signature, a DB2 error.
TEST_F(MvsTest, FixtureScriptedFailuresAreDb2Errors)
{
    RunScript("errors.sql");
    Fresh();
    s_CSS_DBSigRec sig{};
    EXPECT_EQ(MvsGSig(conn, &sig), 7500);
    EXPECT_STREQ(Edata().Token1, "SQL Error=100");
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
}

// A refused name is traced at level 16 with the reason.
TEST_F(MvsTest, RefusedNamesAreTracedWithTheReason)
{
    // Level n is bit n-1 of the mask, so level 16 is 1 << 15.
    VymSetTraceMask(KQT_COMP_CSS, 0x3 | (1u << 15));
    Fresh();
    CSS_TLCtlRec l = TblList("ABCDEFGHI", "T1", 0);
    EXPECT_EQ(MvsTLst(conn, &l), 7071);
    EXPECT_EQ(Traced("SL16", "CSSDB2V0610TLst", "Refused ABCDEFGHI.T1: creator over 8 characters"), 1);
}

// Counts beyond a 16-bit counter: the list holds every row and says so.
TEST_F(MvsTest, ListCountsAreThirtyTwoBit)
{
    std::vector<vymdb2rt::Row> rows;
    // 33000 is past 32767, the largest signed 16-bit value; a counter of that width would wrap to
    // -32536.
    for (int i = 0; i < 33000; ++i) {
        char name[19];
        // Zero-padded numbers, T00000 to T32999, keep the rows in name order as they are
        // generated.
        std::snprintf(name, sizeof name, "T%05d", i);
        rows.push_back(vymdb2rt::Row{std::string("ABC     "), std::string(name), int64_t{i}, std::string("T")});
    }
    Fresh();
    // Section 22 is the table cursor for mode 3, 19 + 3.
    vymdb2rt::Script("RX0CD229", 22, {}, rows);
    CSS_TLCtlRec l = TblList("%", "%", 3, "TVA-");
    ASSERT_EQ(MvsTLst(conn, &l), 0);
    EXPECT_EQ(l.NumRecs, 33000);
    // Walks the chain itself, so the entries are counted independently of NumRecs.
    int32_t n = 0;
    for (const s_CSSTblList* e = l.pTblList; e; e = e->pNext)
        ++n;
    EXPECT_EQ(n, 33000);
}

}  // namespace

// Synonyms of the Informix drivers: one synonym (public or private, what it
// names by letter, a remote one's location), the list by patterns (none
// wanted, none found, an element that cannot be had) and a synonym's data
// definition part, on both releases.
#include "ifxfix.h"

namespace {

using IfxSynTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

// Columns in the order the driver reads them: the synonym's id 501, its target's id 777, mode,
// type letter, owner and name, target owner and name, and a location 37 wide. Names are padded to
// the release's widths, so the tests also see them trimmed.
Row SynRow(const IfxRelease& r, const char* mode, const char* type, const std::string& loc = "")
{
    return Row{int64_t{501}, int64_t{777}, std::string(mode), std::string(type), Pad("ann", r.Owner),
               Pad("syn", r.Name_), Pad("informix", r.Owner), Pad("customer", r.Name_), Pad(loc, 37)};
}

TEST_P(IfxSynTest, OneSynonymByLetters)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // Mode S makes the synonym public and P private. The type letter picks RefType: T gives 1, V
    // 2, both S and P 14, X 255, and the unknown letter Q 127. Of these, X alone marks a remote
    // target.
    struct Case {
        const char* mode;
        const char* type;
        uint8_t pub;
        int16_t refType;
        bool remote;
    } cases[] = {
        {"S", "T", 'Y', 1, false}, {"P", "V", 'N', 2, false}, {"S", "S", 'Y', 14, false},
        {"P", "P", 'N', 14, false}, {"P", "X", 'N', 255, true}, {"S", "Q", 'Y', 127, false},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        // The scripted row has a location for local types too, so the check on RefLName shows that
        // the type letter decides and not the presence of a location.
        vymprocs::Script("IFX", Proc("CSSGSYN"), {"ann", "syn"}, {SynRow(Rel(), k.mode, k.type, "db@srv  ")});
        s_CSS_SynRec q{};
        q.pDBA = Dba();
        std::snprintf(q.Owner, sizeof q.Owner, "ann");
        std::snprintf(q.Name, sizeof q.Name, "syn");
        std::snprintf(q.RefLName, sizeof q.RefLName, "kept");
        ASSERT_EQ(Vec(conn)->pCssGetSynData(conn, &q), 0) << k.type << " " << Edata().Token1;
        EXPECT_EQ(q.SubType, 'S');
        EXPECT_EQ(q.Public, k.pub) << k.type;
        EXPECT_EQ(q.RefType, k.refType) << k.type;
        EXPECT_EQ(q.DBMSIntId, 501);
        EXPECT_EQ(q.RefIntId, 777);
        EXPECT_STREQ(q.RefOwner, "informix");
        EXPECT_STREQ(q.RefName, "customer");
        // Only a remote object's location fills RefLName.
        EXPECT_STREQ(q.RefLName, k.remote ? "db@srv" : "kept") << k.type;
    }
    // None: 7071 with owner and name; an over-long name: no call.
    vymprocs::Reset();
    s_CSS_SynRec q{};
    q.pDBA = Dba();
    std::snprintf(q.Owner, sizeof q.Owner, "ann");
    std::snprintf(q.Name, sizeof q.Name, "none");
    EXPECT_EQ(Vec(conn)->pCssGetSynData(conn, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "ann.none");
    // The case needs room for one character more than the release allows, so it runs where the
    // release's names are narrower than CSS_NAME_LEN - 1.
    if (Rel().Name_ < CSS_NAME_LEN - 1) {
        vymprocs::Reset();
        std::snprintf(q.Name, sizeof q.Name, "%s", std::string(static_cast<size_t>(Rel().Name_) + 1, 'n').c_str());
        EXPECT_EQ(Vec(conn)->pCssGetSynData(conn, &q), CSSERR_CACHENOTFND);
        EXPECT_EQ(Count("open"), 0);
    }
}

TEST_P(IfxSynTest, OverTheMirror)
{
    AddIfx("vymcat", "IFX",
           "INSERT INTO ifx_synonym VALUES (1, 'ann', 'cust', 'S', '', 'informix', 'customer'),"
           " (2, 'ann', 'far', 'P', 'db@srv', 'x', 'y'), (3, 'bob', 'again', 'P', '', 'ann', 'cust');");
    s_RDBConnCB* conn = Conn();
    s_CSS_SynRec q{};
    q.pDBA = Dba();
    std::snprintf(q.Owner, sizeof q.Owner, "bob");
    std::snprintf(q.Name, sizeof q.Name, "again");
    ASSERT_EQ(Vec(conn)->pCssGetSynData(conn, &q), 0) << Edata().Token1;
    // bob.again names ann.cust, itself a synonym. RefType 14 and RefIntId 1, the id of ann.cust,
    // show that the chain is not followed on to customer.
    EXPECT_EQ(q.RefType, 14);
    EXPECT_EQ(q.RefIntId, 1);
    EXPECT_EQ(q.Public, 'N');
    s_CSS_YLCtlRec l{};
    l.pDBA = Dba();
    l.hListHeap = Heap();
    l.RecType = 3;
    l.SelMode = 3;
    // snprintf turns the doubled sign into a single %, the pattern that matches whatever name is
    // there.
    std::snprintf(l.CidName, sizeof l.CidName, "%%");
    std::snprintf(l.SynName, sizeof l.SynName, "%%");
    ASSERT_EQ(Vec(conn)->pCssGetSynList(conn, &l), 0) << Edata().Token1;
    ASSERT_EQ(l.NumRecs, 3);
    // The three letters after the blank are Public, Remote and SubType: ann.far reads NYS, being
    // private, remote through db@srv, and a synonym.
    std::vector<std::string> got;
    for (s_CSSSynList* e = l.pSynList; e; e = e->pNext)
        got.push_back(std::string(e->CreatorID) + "." + e->Name + ">" + e->RefCreatorID + "." + e->RefName + " " +
                      e->Public + e->Remote + e->SubType);
    EXPECT_EQ(got, (std::vector<std::string>{"ann.cust>informix.customer YNS", "ann.far>x.y NYS",
                                             "bob.again>ann.cust NNS"}));
}

TEST_P(IfxSynTest, ListNoneWantedNoneFoundAndFaults)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // Starts from a cleared record, with RecType the one thing that varies. The patterns become a%
    // and s%, which the not-found error joins as a%.s%.
    auto list = [&](int16_t recType, s_CSS_YLCtlRec* l) {
        *l = s_CSS_YLCtlRec{};
        l->pDBA = Dba();
        l->hListHeap = Heap();
        l->RecType = recType;
        l->SelMode = 3;
        std::snprintf(l->CidName, sizeof l->CidName, "a%%");
        std::snprintf(l->SynName, sizeof l->SynName, "s%%");
        return Vec(conn)->pCssGetSynList(conn, l);
    };
    s_CSS_YLCtlRec l{};
    VymTrcCapture(1);
    // Aliases only: no synonyms wanted, nothing read.
    EXPECT_EQ(list(2, &l), CSSERR_OBJ_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "a%.s%");
    EXPECT_EQ(Count("open"), 0);
    EXPECT_EQ(list(1, &l), CSSERR_OBJ_NOT_FOUND);
    // Counted from the start of the test: the call with RecType 2 added no open, the one with 1
    // did read.
    EXPECT_EQ(Count("open"), 1);
    EXPECT_EQ(Traced("EXCP", Fn("YLst")), 0);
    // An element that cannot be had names the row's synonym.
    vymprocs::Reset();
    // A list row has six columns: unlike SynRow's, it carries no ids and no location.
    vymprocs::Script("IFX", Proc("CSSLSYN"), {},
                     {Row{std::string("S"), std::string("T"), Pad("ann", Rel().Owner), Pad("syn", Rel().Name_),
                          Pad("informix", Rel().Owner), Pad("customer", Rel().Name_)}});
    VymFaultSet("MemHeapAllocEntry", 1);
    Fresh();
    EXPECT_EQ(list(1, &l), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "GetSynEle ann.syn");
    // The cursor must be closed although the failure came in the middle of handling a row.
    EXPECT_EQ(Count("close"), 1);
    // A fault at the fetch is passed on.
    vymprocs::Reset();
    vymprocs::InjectFault({Proc("CSSLSYN"), 1, At::Fetch, 1, 7500});
    Fresh();
    // The code comes back as it is, not turned into KQT_FAILED as the allocation failure was.
    EXPECT_EQ(list(1, &l), 7500);
    EXPECT_EQ(Count("close"), 1);
}

TEST_P(IfxSynTest, DdlSynonymPart)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // The part is filled from this cached synonym: pLink arrives as pDBLoc, and Public is carried
    // over unchanged.
    s_CSS_IntCID cid{};
    cid.pCIDName = "ann";
    s_CSSIntSyn syn{};
    syn.pCid = &cid;
    syn.pName = "far";
    syn.pLink = "db@srv";
    syn.Public = 'Y';
    s_CSSDDL_Synonym d{};
    EXPECT_EQ(Vec(conn)->pCssDdlSYNProc(&syn, &d, 0), 0);
    EXPECT_STREQ(IfxDdlSyn(d.DbmsData)->pDBLoc, "db@srv");
    EXPECT_EQ(IfxDdlSyn(d.DbmsData)->Public, 'Y');
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxSynTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace

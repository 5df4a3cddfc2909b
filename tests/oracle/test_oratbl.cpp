// The Oracle driver's table members: GTbl classification, TLst selection,
// VTxt rebuilt texts, ETbl's calls and what a failure leaves behind.
#include "orafix.h"

namespace {

using vymprocs::Row;

// A CSSGETOBJECT row: type, status, remote, synonym type, creator and
// object numbers, property bits, remote creator, object and link.
Row ObjRow(const char* type, const char* status, int64_t prop, const char* rtype = "N", const char* stype = "N",
           const std::string& link = "", int64_t cidNum = 7)
{
    // The order of the values is the order of the output binds in the CSSGETOBJECT call text. The
    // object number 501 and the default creator number 7 are what the classification test expects
    // back.
    return {std::string(type), std::string(status), std::string(rtype), std::string(stype), cidNum, int64_t{501},
            prop, std::string("SCOTT"), std::string("EMP"), link};
}

// Get runs one lookup and hands back the filled record, but part of the answer lands in the
// fixture's obj and cid, which the tests read next to it. With ScriptObject the driver is answered
// by one prepared row; without it the mirror database answers.
class OraTblTest : public OraTest {
protected:
    CSS_TblRec Get(const char* creator, const char* name, int16_t expect = 0)
    {
        CSS_TblRec r = TblRec(creator, name);
        // A lookup expected to fail passes its code as expect. The record is returned in that case
        // too, so a test can check what the failure left in it.
        EXPECT_EQ(vec->pCssGetTblRec(conn, &r), expect) << creator << "." << name << " " << td->Edata.Token1;
        return r;
    }
    void ScriptObject(const Row& row) { vymprocs::Script("ORA", kGetObject, {}, {row}); }
};

TEST_F(OraTblTest, AVirtualTableCostsNoCall)
{
    CSS_TblRec r = Get("SYS", "V$SESSION");
    // The name alone settles the answer: the record is complete although no cursor was opened.
    EXPECT_EQ(Count("open"), 0);
    EXPECT_EQ(r.Type, 'T');
    EXPECT_EQ(r.Status, 'V');
    EXPECT_EQ(obj.VirtTable, 1);
    EXPECT_EQ(r.Updatable, 0);
    EXPECT_EQ(r.RowCountAvail, CSS_AVAIL_NO);
    EXPECT_EQ(r.LabelAvail, CSS_AVAIL_NO);
    EXPECT_STREQ(r.TName, "V$SESSION");
}

TEST_F(OraTblTest, PropertyBitsClassifyTheTableLaterTestsWinning)
{
    // 0x20 alone gives P, but with 0x40 the type is I, and 0x40 with 0x80 gives O, so the order of
    // the driver's tests matters. 0x800 marks PLobSeg only together with 0x20; alone it changes
    // nothing.
    const struct {
        int64_t Prop;
        char Type, Lob, PLob;
    } cases[] = {
        {0, 'N', 'N', 'N'},        {0x20, 'P', 'N', 'N'},     {0x20 | 0x40, 'I', 'N', 'N'},
        {0x20 | 0x800, 'P', 'N', 'Y'}, {0x40 | 0x80, 'O', 'N', 'N'}, {0x400, 'C', 'N', 'N'},
        {0x40000, 'N', 'Y', 'N'},  {0x800, 'N', 'N', 'N'},
    };
    for (const auto& c : cases) {
        // Each case starts from a clean log and scripts its own row, so one case's answer is not
        // mixed with the next.
        vymprocs::Reset();
        ScriptObject(ObjRow("T", "V", c.Prop));
        CSS_TblRec r = Get("SHOP", "ORDERS");
        // The driver's own values lie in the auxiliary area of the generic record; OraAux gives
        // the typed view of it.
        s_AuxOra92* a = OraAux(&r.TblAux);
        EXPECT_EQ(r.Type, 'T');
        EXPECT_EQ(r.TblAux.DBMSType, 'O');
        EXPECT_EQ(r.TblAux.DBMSRel, 36);
        EXPECT_EQ(a->TblProp, c.Prop);
        EXPECT_EQ(a->TblType, c.Type) << std::hex << c.Prop;
        EXPECT_EQ(a->LobSeg, c.Lob) << std::hex << c.Prop;
        EXPECT_EQ(a->PLobSeg, c.PLob) << std::hex << c.Prop;
        EXPECT_EQ(r.PosUpdDel, c.Type != 'I' && c.Type != 'O');
        EXPECT_EQ(r.DBMSIntID, 501);
        EXPECT_EQ(cid.DBMSIntID, 7);
    }
}

TEST_F(OraTblTest, ARemotePublicSynonymIsARemoteTable)
{
    // The row says synonym, remote and public. The record then describes the target: type T with
    // the creator, name and link from the row, while obj keeps S for the name that was asked for.
    ScriptObject(ObjRow("S", "V", 0, "Y", "P", "SALES.EXAMPLE.COM"));
    CSS_TblRec r = Get("PUBLIC", "EMP");
    EXPECT_EQ(r.Type, 'T');
    EXPECT_EQ(obj.Type, 'S');
    EXPECT_EQ(obj.PublicSyn, 1);
    EXPECT_EQ(r.RemoteObj, 1);
    EXPECT_STREQ(r.LName, "SALES.EXAMPLE.COM");
    EXPECT_STREQ(r.CName, "SCOTT");
    EXPECT_STREQ(r.TName, "EMP");
    EXPECT_EQ(r.RowCountAvail, CSS_AVAIL_NO);
    // A local synonym: no link, states left to be read.
    vymprocs::Reset();
    ScriptObject(ObjRow("S", "V", 0, "N", "N"));
    r = Get("SHOP", "EMPS");
    // Without the remote mark the record itself stays a synonym, unlike the remote case above
    // where it turned into a table.
    EXPECT_EQ(r.Type, 'S');
    EXPECT_EQ(r.RemoteObj, 0);
    EXPECT_EQ(r.LabelAvail, CSS_AVAIL_NO);
    EXPECT_EQ(r.UpdatableAvail, CSS_AVAIL_UNKNOWN);
}

TEST_F(OraTblTest, ALinkLongerThanItsFieldIsRefusedNeverCut)
{
    // 65 characters is one more than LName takes beside its closing zero. The call fails and the
    // field stays empty, because a shortened link would name another database.
    ScriptObject(ObjRow("S", "V", 0, "Y", "P", std::string(65, 'L')));
    CSS_TblRec r = Get("PUBLIC", "EMP", KQT_FAILED);
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_INVALID_PARM);
    EXPECT_EQ(r.LName[0], '\0');
    vymprocs::Reset();
    // 64 characters is the longest link accepted, and it must come back whole.
    ScriptObject(ObjRow("S", "V", 0, "Y", "P", std::string(64, 'L')));
    r = Get("PUBLIC", "EMP");
    EXPECT_EQ(std::string(r.LName), std::string(64, 'L'));
}

TEST_F(OraTblTest, AnInvalidViewIsStatusIAndAnUnknownKindIsNotFound)
{
    ScriptObject(ObjRow("V", "X", 0));
    CSS_TblRec r = Get("SHOP", "BIGCUST");
    EXPECT_EQ(r.Type, 'V');
    EXPECT_EQ(r.Status, 'I');
    EXPECT_EQ(r.Updatable, 0);
    vymprocs::Reset();
    // A row does come back here, but its type letter is unknown, so the caller gets the same code
    // as for a missing table. The token spells out Cid= and Tbl=, unlike the dotted form the list
    // and view calls use.
    ScriptObject(ObjRow("Q", "V", 0));
    Get("SHOP", "ODD", CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "Cid=SHOP,Tbl=ODD");
}

TEST_F(OraTblTest, NamesOverThirtyCharactersNameNoObjectWithoutACall)
{
    // Each half of the name is tried at 31 characters with the other half valid. The temporary
    // strings live until the end of the full call expression, so passing their c_str() is enough.
    Get("SHOP", std::string(31, 'T').c_str(), CSSERR_CACHENOTFND);
    Get(std::string(31, 'C').c_str(), "ORDERS", CSSERR_CACHENOTFND);
    EXPECT_EQ(Count("open"), 0);
}

TEST_F(OraTblTest, TheMirrorAnswersTablesAndViews)
{
    // No row is scripted in this test, so both lookups run against the mirror's own catalog.
    // LastText below belongs to the second one.
    CSS_TblRec r = Get("SHOP", "ORDERS");
    EXPECT_EQ(r.Type, 'T');
    EXPECT_EQ(r.Updatable, 1);
    r = Get("SHOP", "BIGCUST");
    EXPECT_EQ(r.Type, 'V');
    EXPECT_EQ(r.Status, 'V');
    // The text is compared byte for byte, and the blank after the last END; is part of it. The
    // sequence lookup's text ends without that blank.
    EXPECT_EQ(LastText(), Block("KQTCAT", "VADU92Z0100_CSSTABLE.VUDO0100_CSSGETOBJECT(:RowsToGet,:CreatorNumIn,"
                                          ":CreatorNameIn,:ObjectNameIn,:ObjectType,:ObjectStatus,:RemoteType,"
                                          ":SynonymType,:CreatorNumId,:ObjectNumId,:TblProp,:RemoteCreator,"
                                          ":RemoteObject,:RemoteLink);  END; "));
}

// ---- table lists ---------------------------------------------------------------------
class OraListTest : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        // The heap can be opened only after the base SetUp, which provides mem. List requests
        // carry its handle.
        ASSERT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
    }
    void TearDown() override
    {
        // Closed before the base TearDown, the reverse of SetUp, while mem is still usable. List
        // entries must not be read after this.
        mem->MemHeapClose(heap);
        OraTest::TearDown();
    }
    CSS_TLCtlRec List(const char* cidPat, const char* tblPat, const char* kinds = "TVZZ")
    {
        // The default kinds ask for tables and views, with Z filling the unused places. The
        // shorter TZZZ below leaves the views out.
        return ListRec(heap, cidPat, tblPat, kinds);
    }
    static std::vector<std::string> Names(const CSS_TLCtlRec& l)
    {
        std::vector<std::string> out;
        // Each entry is flattened to creator.name:type, for example SHOP.BIGCUST:V, so one vector
        // comparison covers the content, the number and the order of the entries.
        for (const s_CSSTblList* e = l.pTblList; e; e = e->pNext)
            out.push_back(std::string(e->TblCreator) + "." + e->TblName + ":" + e->TblType);
        return out;
    }
    KQT_HHEAP heap = 0;
};

TEST_F(OraListTest, TheDigitFollowsThePatterns)
{
    // A wildcard in the creator adds 1 and one in the table name adds 2: SH% with ORDERS gives 1,
    // SHOP with % gives 2, and % with C% gives 3. Want is in the order the driver must deliver,
    // here by name.
    const struct {
        const char *Cid, *Tbl;
        char Digit;
        std::vector<std::string> Want;
    } cases[] = {
        {"SHOP", "ORDERS", '0', {"SHOP.ORDERS:T"}},
        {"SH%", "ORDERS", '1', {"SHOP.ORDERS:T"}},
        {"SHOP", "%", '2', {"SHOP.BIGCUST:V", "SHOP.CUSTOMER:T", "SHOP.ORDERS:T"}},
        {"%", "C%", '3', {"SHOP.CUSTOMER:T"}},
    };
    for (const auto& c : cases) {
        vymprocs::Reset();
        CSS_TLCtlRec l = List(c.Cid, c.Tbl);
        ASSERT_EQ(vec->pCssGetTblList(conn, &l), 0) << td->Edata.Token1;
        EXPECT_EQ(Names(l), c.Want) << c.Cid << "." << c.Tbl;
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(c.Want.size()));
        // One open per list, checked before element 0 is read. The digit is glued to the end of
        // the procedure name, so a wrong choice shows as a different name.
        ASSERT_EQ(Opens().size(), 1u);
        EXPECT_EQ(Opens()[0], std::string("VADU92Z0100_CSSTABLE.VUDO0100_CSSGETTBLLIST") + c.Digit);
    }
}

TEST_F(OraListTest, KindsBindTwoFourFiveOrNinetyNine)
{
    CSS_TLCtlRec l = List("SHOP", "%", "TZZZ");
    ASSERT_EQ(vec->pCssGetTblList(conn, &l), 0);
    EXPECT_EQ(Names(l), (std::vector<std::string>{"SHOP.CUSTOMER:T", "SHOP.ORDERS:T"}));
    ASSERT_FALSE(vymprocs::Log().empty());
    // rfind with position 0 can match only at the start, so this tests the prefix without
    // depending on the binds that follow. T is bound as 2 and each unused place as 99, which keeps
    // the number of binds at three.
    EXPECT_EQ(vymprocs::Log()[0].detail.rfind(":ObjType1=2, :ObjType2=99, :ObjType3=99, ", 0), 0u)
        << vymprocs::Log()[0].detail;
}

TEST_F(OraListTest, AnEmptyListIsNotFoundNamingThePatterns)
{
    // A creator without tables makes the procedure return no rows. The caller gets an error code
    // instead of an empty list with 0, and the token holds the two patterns joined by a dot.
    CSS_TLCtlRec l = List("NOBODY", "%");
    EXPECT_EQ(vec->pCssGetTblList(conn, &l), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "NOBODY.%");
    EXPECT_EQ(l.pTblList, nullptr);
}

TEST_F(OraListTest, AFetchFaultMidLoopClosesTheCursor)
{
    // The fault waits in the digit 2 procedure, which SHOP with % selects; another pattern pair
    // would miss it. That list has three rows, so the loop is still running when the fetch fails,
    // and the cursor must be closed on the way out.
    vymprocs::InjectFault({"VADU92Z0100_CSSTABLE.VUDO0100_CSSGETTBLLIST2", 1, vymprocs::At::Fetch, 2, 7500});
    CSS_TLCtlRec l = List("SHOP", "%");
    EXPECT_EQ(vec->pCssGetTblList(conn, &l), RDB_DBMS_ERROR);
    EXPECT_EQ(Count("close"), 1);
    EXPECT_EQ(Count("violation"), 0);
}

// ---- view texts ------------------------------------------------------------------------
class OraViewTest : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        // One block holds the array header and both columns, so its size is asked for the column
        // count. view.pCols points into this vector, which therefore must not be resized later in
        // a test.
        cols.resize(CssColBlockBytes(2, false));
        auto* a = reinterpret_cast<s_CSS_IntColArray*>(cols.data());
        a->NumCols = 2;
        a->Col[0].pColName = "A";
        a->Col[1].pColName = "B";
        cid.pCIDName = "U";
        view.pDBAlias = &dba;
        view.pCID = &cid;
        view.pTblName = "V";
        view.Type = 'V';
        // The number needs no matching catalog row where ScriptView supplies the answers; the
        // mirror test replaces it with a real one.
        view.DBMSIntID = 77;
        view.pCols = a;
    }
    std::string Text(int16_t expect = 0)
    {
        // The request is new on every call, but view is shared. What the driver caches in view,
        // such as the lengths and the constraint name, therefore carries over from one Text call
        // to the next in the same test.
        s_CSS_ViewRec r{};
        r.pTbl = &view;
        EXPECT_EQ(vec->pCssGetVueText(conn, &r), expect) << td->Edata.Token1;
        // A failed call leaves pViewText null and gives an empty string here, so a test can
        // compare the result without touching the pointer.
        if (!r.pViewText)
            return "";
        Keep(r.pViewText, r.LenViewText);
        size = r.LenViewText;
        // the block's size, its zero counted
        EXPECT_EQ(std::strlen(r.pViewText) + 1, static_cast<size_t>(r.LenViewText));
        return std::string(r.pViewText);
    }
    void ScriptView(int64_t len, const std::string& chk, const std::string& query)
    {
        // A view text takes two calls: the first answers the query's length and the check
        // constraint's name, the second the query itself. The length is given separately so that a
        // test can make it disagree with the query.
        vymprocs::Script("ORA", kExpView, {}, {{len, chk}});
        vymprocs::Script("ORA", kGetView, {}, {{query}});
    }
    std::vector<char> cols;
    s_CSS_IntTbl view{};
    int32_t size = 0;   // the last text's size as the driver gave it
};

const std::string kQuery20 = "select a, b from t x";   // 20 characters
// The lines before the query come to 17 + 6 + 6 + 5 characters and the indent to 2, together 36;
// with the 20 of the query that is 56. kQuery20 has to be defined first, as it is read while this
// constant is built.
const std::string kText56 = "create view U.V \n  (A,\n   B)\n  as\n  " + kQuery20;

TEST_F(OraViewTest, TheFiftySixCharacterExample)
{
    ASSERT_EQ(kQuery20.size(), 20u);
    // A constraint name that starts with a tilde adds no clause; the plain tilde used further down
    // behaves the same way.
    ScriptView(20, "~NONE", kQuery20);
    std::string t = Text();
    EXPECT_EQ(t.size(), 56u);
    EXPECT_EQ(t, kText56);
    EXPECT_EQ(size, 57);   // the block: the text and its zero
    // Two lengths are kept: the rebuilt text without its zero, and the bare query. They differ by
    // the 36 characters put in front.
    EXPECT_EQ(view.VueTextLen, 56);
    EXPECT_EQ(view.VueRawLen, 20);
}

TEST_F(OraViewTest, ANamedCheckConstraintIsAppended)
{
    ScriptView(20, "C1", kQuery20);
    std::string t = Text();
    EXPECT_EQ(t, kText56 + " constraint C1");
    // A blank, the word constraint, a blank and C1 are 14 characters, and 56 + 14 = 70.
    EXPECT_EQ(t.size(), 70u);
}

TEST_F(OraViewTest, ASystemNamedConstraintHasNoClauseOnAnyCall)
{
    // Three calls are made because the later ones work from what the first one cached. The clause
    // must stay out on that path too, not just when the name has just been read.
    ScriptView(20, "SYS_C0012345", kQuery20);
    EXPECT_EQ(Text(), kText56);
    EXPECT_EQ(Text(), kText56);
    EXPECT_EQ(Text(), kText56);
    // The lengths were read once; the query text on every call.
    int exp = 0, get = 0;
    for (const std::string& p : Opens()) {
        exp += p == kExpView;
        get += p == kGetView;
    }
    EXPECT_EQ(exp, 1);
    EXPECT_EQ(get, 3);
}

TEST_F(OraViewTest, NoMoreThanTheAnnouncedLengthIsCopied)
{
    // The announced 10 characters end right after the comma and its blank, so the rest of the
    // query is dropped even though the row holds all 20.
    ScriptView(10, "~", kQuery20);
    EXPECT_EQ(Text(), "create view U.V \n  (A,\n   B)\n  as\n  select a, ");
    // A text that shrank since: what came, and the length says so.
    vymprocs::Reset();
    // Clears the length kept by the call above, so that the view counts as not read yet.
    view.VueTextLen = 0;
    // 20 characters are announced but 8 arrive. The text is then 36 + 8 = 44 characters long, and
    // the cached length must say 44, not 56.
    ScriptView(20, "~", "select 1");
    std::string t = Text();
    EXPECT_EQ(t, "create view U.V \n  (A,\n   B)\n  as\n  select 1");
    EXPECT_EQ(view.VueTextLen, static_cast<int32_t>(t.size()));
}

TEST_F(OraViewTest, AFailedCallLeavesNothingCached)
{
    vymprocs::Script("ORA", kExpView, {}, {{int64_t{20}, std::string("C1")}});
    // The first call succeeds and delivers length and constraint name; the second fails when it is
    // opened. Both lengths and the name must be dropped again, or the next request would start
    // from a half-filled cache.
    vymprocs::InjectFault({kGetView, 1, vymprocs::At::Open, 1, 7500});
    EXPECT_EQ(Text(RDB_DBMS_ERROR), "");
    EXPECT_EQ(view.VueTextLen, 0);
    EXPECT_EQ(view.VueRawLen, 0);
    EXPECT_EQ(OraAux(&view.DBMSAuxData)->pVueCName, nullptr);
    // Not there: 7071 naming alias, creator and view.
    vymprocs::Reset();
    // An empty row set stands for a view that is no longer in the catalog, as opposed to a call
    // that fails.
    vymprocs::Script("ORA", kExpView, {}, {});
    EXPECT_EQ(Text(CSSERR_CACHENOTFND), "");
    EXPECT_STREQ(td->Edata.Token1, "ORA.U.V");
}

TEST_F(OraViewTest, TheMirrorsViewText)
{
    // BIGCUST of the shop schema, its query text as SQLite keeps it.
    cid.pCIDName = "SHOP";
    view.pTblName = "BIGCUST";
    CSS_TblRec r = TblRec("SHOP", "BIGCUST");
    ASSERT_EQ(vec->pCssGetTblRec(conn, &r), 0);
    // The mirror is searched by object number, so the number has to come from a lookup of the view
    // first.
    view.DBMSIntID = r.DBMSIntID;
    // The lookup works on the fixture's cid as well, so the creator's name is set again before the
    // text is built from it.
    cid.pCIDName = "SHOP";
    std::string t = Text();
    // The column list shows A and B from the fixture's column block, not ID and NAME from the
    // query: the driver takes the names from view.pCols.
    EXPECT_EQ(t, "create view SHOP.BIGCUST \n  (A,\n   B)\n  as\n  SELECT ID, NAME FROM CUSTOMER WHERE ID > 10");
}

}  // namespace

// ---- columns -----------------------------------------------------------------------------
namespace {

constexpr const char* kGetColumn = "VADU92Z0100_CSSCOLUMN.VUDO0100_CSSGETCOLUMN";

// Columns are asked for by object number, so a test either goes through Columns, which looks the
// table up in the mirror first, or scripts the column rows itself. The elements form a list
// reached from the request and must be read before TearDown closes the heap.
class OraColTest : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        ASSERT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
        cid.pCIDName = "SHOP";
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        tbl.Type = 'T';
        tbl.Insertable = tbl.Updatable = 1;
    }
    void TearDown() override
    {
        mem->MemHeapClose(heap);
        OraTest::TearDown();
    }
    std::vector<CSS_ColEle*> Columns(const char* name, CSS_ColRec* r, int16_t expect = 0)
    {
        CSS_TblRec g = TblRec("SHOP", name);
        EXPECT_EQ(vec->pCssGetTblRec(conn, &g), 0);
        // The pointer is stored, not the text, so the name has to outlive the call; the tests pass
        // literals.
        tbl.pTblName = name;
        tbl.DBMSIntID = g.DBMSIntID;
        // Leaves the table lookup out of the log, so that what follows shows the column call
        // alone.
        vymprocs::Reset();
        *r = CSS_ColRec{};
        r->pTbl = &tbl;
        r->hColHeap = heap;
        EXPECT_EQ(vec->pCssGetColRec(conn, r), expect) << td->Edata.Token1;
        std::vector<CSS_ColEle*> out;
        for (CSS_ColEle* e = r->pCols; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    KQT_HHEAP heap = 0;
    s_CSS_IntTbl tbl{};
};

TEST_F(OraColTest, TheMirrorsColumnsAreMappedOntoGenericTypes)
{
    CSS_ColRec r{};
    std::vector<CSS_ColEle*> c = Columns("ORDERS", &r);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(r.NumCols, 4);
    EXPECT_STREQ(c[0]->ColName, "ONO");
    EXPECT_EQ(c[0]->DataType, 31);
    EXPECT_EQ(c[0]->Precision, 38);
    EXPECT_EQ(c[0]->Len, 22);
    EXPECT_EQ(c[0]->Signed, 1);
    EXPECT_EQ(c[0]->Searchable, 1);
    EXPECT_EQ(c[2]->DataType, 44);   // PLACED DATE
    EXPECT_EQ(c[2]->Len, 7);
    // The BLOB is reported with a length of 32 and as not searchable. It is the table's one LOB
    // column, hence a LobColSeq of 1.
    EXPECT_EQ(c[3]->Class, 9);       // BODY BLOB
    EXPECT_EQ(c[3]->Len, 32);
    EXPECT_EQ(c[3]->Searchable, 0);
    EXPECT_EQ(r.LobColSeq, 1);
    // Column numbers count from 1 while the vector counts from 0, so the fourth column is c[3]
    // with number 4.
    EXPECT_EQ(c[3]->ColNo, 4);
    c = Columns("CUSTOMER", &r);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1]->DataType, RDB_DT_VARCHAR);   // NAME VARCHAR2(40) NOT NULL
    EXPECT_EQ(c[1]->Len, 40);
    // NOT NULL without a default turns Nullable off and MustInsert on; the nullable column after
    // it has the two the other way round.
    EXPECT_EQ(c[1]->Nullable, 0);
    EXPECT_EQ(c[1]->MustInsert, 1);
    EXPECT_EQ(c[2]->Nullable, 1);
    EXPECT_EQ(c[2]->MustInsert, 0);
}

TEST_F(OraColTest, TypeMappingRules)
{
    // Type names are padded with blanks to nine characters, as the scripted rows deliver them.
    // FLOAT counts binary digits: 10 of them are about 3.01 decimal digits and give 4, while 200
    // would give over 60 and is held at 38. TSTMP depends on the scale: 0 gives length 15, 6 gives
    // 11.
    const struct {
        const char* Type;
        int64_t Len, Prec, Scale;
        int DataType, WantLen, WantPrec;
    } cases[] = {
        {"NUMBER   ", 22, 0, 0, 30, 22, 40},     {"NUMBER   ", 22, 5, 2, 31, 6, 5},
        {"FLOAT    ", 22, 10, 0, 30, 6, 4},      {"FLOAT    ", 22, 200, 0, 30, 22, 38},
        {"TSTMP    ", 11, 0, 0, 52, 15, 0},      {"TSTMP    ", 11, 0, 6, 52, 11, 0},
        {"LONG     ", 0, 0, 0, 70, 32, 0},       // a LOB class: 32 wins over 32767    {"XMLTYPE  ", 4000, 0, 0, 199, 4000, 0},
        {"VARCHAR2 ", 32767, 0, 0, 3, 32767, 0},   // the longest the cache holds; past it a damaged column
    };
    for (const auto& k : cases) {
        vymprocs::Reset();
        // The row follows the output binds: length, column number, default length, precision,
        // scale, null mode, type and name.
        vymprocs::Script("ORA", kGetColumn, {},
                         {{k.Len, int64_t{1}, int64_t{0}, k.Prec, k.Scale, std::string("Y"), std::string(k.Type),
                           std::string("C1")}});
        CSS_ColRec r{};
        r.pTbl = &tbl;
        r.hColHeap = heap;
        ASSERT_EQ(vec->pCssGetColRec(conn, &r), 0) << k.Type;
        ASSERT_NE(r.pCols, nullptr);
        EXPECT_EQ(r.pCols->DataType, k.DataType) << k.Type << k.Prec;
        EXPECT_EQ(r.pCols->Len, k.WantLen) << k.Type << k.Prec;
        // A WantPrec of 0 means that the precision is not checked for this type.
        if (k.WantPrec) {
            EXPECT_EQ(r.pCols->Precision, k.WantPrec) << k.Type << k.Prec;
        }
        // The catalog's own length is kept beside the mapped one: the first FLOAT case has Len 6
        // but DBMSLen 22.
        EXPECT_EQ(r.pCols->DBMSLen, k.Len);
    }
}

TEST_F(OraColTest, NoColumnsIsNotFound)
{
    // A table without column rows is treated as missing. The token joins the creator name set in
    // SetUp with the table name set below, so no table lookup is needed.
    vymprocs::Script("ORA", kGetColumn, {}, {});
    CSS_ColRec r{};
    r.pTbl = &tbl;
    r.hColHeap = heap;
    tbl.pTblName = "EMPTY";
    EXPECT_EQ(vec->pCssGetColRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "SHOP.EMPTY");
}

}  // namespace

namespace {

// The call texts of the table, list, view and column members, byte for byte.
TEST_F(OraTest, TableListViewAndColumnTextsAreTheGoldenOnes)
{
    // This test runs on the plain OraTest fixture, which is why it opens and closes a heap of its
    // own for the list and the columns.
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
    CSS_TLCtlRec l = ListRec(heap, "SHOP", "ORDERS", "TZZZ");
    ASSERT_EQ(vec->pCssGetTblList(conn, &l), 0);
    EXPECT_EQ(LastText(), Block("KQTCAT", "VADU92Z0100_CSSTABLE.VUDO0100_CSSGETTBLLIST0(:RowsToGet,:ObjType1,:ObjType2,"
                                          ":ObjType3,:CidPatternIn,:TblPatternIn,:CreatorName,:TableName,:TableType,"
                                          ":RowCount);  END; "));
    CSS_TblRec g = TblRec("SHOP", "BIGCUST");
    ASSERT_EQ(vec->pCssGetTblRec(conn, &g), 0);
    s_CSS_IntTbl v{};
    v.pDBAlias = &dba;
    v.pCID = &cid;
    v.pTblName = "BIGCUST";
    v.DBMSIntID = g.DBMSIntID;
    s_CSS_ViewRec vr{};
    vr.pTbl = &v;
    // From here on the log holds just what the view text needs, so the comparison also proves that
    // there are two calls, the length before the text.
    vymprocs::Reset();
    ASSERT_EQ(vec->pCssGetVueText(conn, &vr), 0);
    Keep(vr.pViewText, vr.LenViewText);
    std::vector<std::string> texts;
    // The log mixes opens with other events such as closes; only the opens carry the call texts
    // wanted here.
    for (const vymprocs::LogEntry& e : vymprocs::Log())
        if (e.what == "open")
            texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         Block("KQTCAT", "VADU92Z0100_CSSTABLE.VUDO0100_CSSEXPVIEW(:RowsToGet,:ObjectNumIn,:ViewLen,:ChkName);  END; "),
                         Block("KQTCAT", "VADU92Z0100_CSSTABLE.VUDO0100_CSSGETVIEW(:RowsToGet,:ObjectNumIn,:ViewText);  END; ")}));
    CSS_ColRec c{};
    c.pTbl = &v;
    c.hColHeap = heap;
    ASSERT_EQ(vec->pCssGetColRec(conn, &c), 0);
    EXPECT_EQ(LastText(), Block("KQTCAT", "VADU92Z0100_CSSCOLUMN.VUDO0100_CSSGETCOLUMN(:RowsToGet,:ObjectNumIn,:ColLen,"
                                          ":ColNum,:DefValLen,:NumPrec,:NumScale,:NullMode,:DataType,:ColName);  END; "));
    mem->MemHeapClose(heap);
}

}  // namespace

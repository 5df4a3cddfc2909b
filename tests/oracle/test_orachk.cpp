// The Oracle driver's checks, table spaces, signature, name space and
// compile errors, scripted and on the mirror.
#include "orafix.h"

#include <string>

namespace {

constexpr const char* kGetCheck = "VADU92Z0100_CSSCHECK.VUDO0100_CSSGETCHECK";
constexpr const char* kExpCheck = "VADU92Z0100_CSSCHECK.VUDO0100_CSSEXPCHECK";
constexpr const char* kGetSpc = "VADU92Z0100_CSSSPCMGT.VUDO0100_CSSGETTBLSPC";
constexpr const char* kSig = "VADU92Z0100_CSSSPCMGT.VUDO0100_CSSGETSIGNATURE";
constexpr const char* kNameSpace = "VADU92Z0100_CSSCHECKNAMESPACE.VUDO0100_CSSCHECKNAMESPACE";
constexpr const char* kErrMsg = "VADU92Z0100_CSSCHECKNAMESPACE.VUDO0100_CSSGETERRMSG";

class OraChkTest : public OraHeapTest {
protected:
    void SetUp() override
    {
        OraHeapTest::SetUp();
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        tbl.pTblName = "T";
        tbl.DBMSIntID = 77;
    }
    // Name, id and column vary from row to row; the other cells stay the same, so differences
    // between the elements come from these three.
    static vymprocs::Row Check(const std::string& name, int64_t id, int64_t col)
    {
        return {name, id, col, int64_t{1}, int64_t{5}, std::string("N"), std::string("I"), std::string("Y")};
    }
    s_CSS_IntTbl tbl{};
};

TEST_F(OraChkTest, ChecksWithTheirTextsAMissingTextAndAWholeLongOne)
{
    // The id leads from a check to its text: 11 and 13 have a text script, 12 has none. SYS_C0001
    // comes back with SysName 1 and CK_T with 0; a column of 0 gives Column 0, while column 2
    // gives Column 1 and ColId 2.
    vymprocs::Script("ORA", kGetCheck, {},
                     {Check("SYS_C0001", 11, 2), Check("CK_T", 12, 0), Check("CK_LONG", 13, 0)});
    vymprocs::Script("ORA", kExpCheck, {"11"}, {{std::string("A > 0")}});
    vymprocs::Script("ORA", kExpCheck, {"13"}, {{std::string(32767, 'x')}});
    // a heap as catalog services opens it for the checks
    KQT_HHEAP chk = 0;
    ASSERT_EQ(mem->MemHeapOpen(&chk, 1, 0), 0);
    CSS_CheckRec r{};
    r.pTbl = &tbl;
    r.hChkHeap = chk;
    const int16_t rc = vec->pCssGetChkData(conn, &r);
    // Declared before the first ASSERT that follows the call, since a failed ASSERT returns from
    // the test; the destructor then closes the heap on that way out too. The elements read below
    // stay usable until the scope ends.
    struct Closer {
        MEM_PubFunc* M;
        KQT_HHEAP H;
        ~Closer() { M->MemHeapClose(H); }
    } closer{mem, chk};
    ASSERT_EQ(rc, 0) << td->Edata.Token1;
    ASSERT_EQ(r.NumChk, 3);
    const CSS_CheckSet* a = r.pChk;
    EXPECT_EQ(a->SysName, 1);
    EXPECT_EQ(a->Column, 1);
    EXPECT_EQ(a->ColId, 2);
    EXPECT_EQ(a->Enabled, 1);
    EXPECT_EQ(a->Validated, 1);
    EXPECT_EQ(std::string(a->pText, static_cast<size_t>(a->TextLen)), "A > 0");
    const CSS_CheckSet* b = a->pNext;
    EXPECT_EQ(b->SysName, 0);
    EXPECT_EQ(b->Column, 0);
    EXPECT_EQ(b->pText, nullptr);   // no text row: the element stays
    EXPECT_EQ(b->TextLen, 0);
    EXPECT_EQ(b->pNext->TextLen, 32767);
    EXPECT_EQ(b->pNext->pText[32766], 'x');
    vymprocs::Reset();
    vymprocs::Script("ORA", kGetCheck, {}, {});
    r = CSS_CheckRec{};
    r.pTbl = &tbl;
    r.hChkHeap = heap;
    // An empty answer is the not-found code with both keys in the token, not a success with NumChk
    // 0.
    EXPECT_EQ(vec->pCssGetChkData(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "Cid=SHOP,Tbl=T");
    EXPECT_FALSE(Traced("EXCP", "CSSORAV09200GChk"));
}

TEST_F(OraChkTest, TableSpacesOnTheMirrorAndALongNameWithoutACall)
{
    CSS_TspRec t{};
    t.pDBA = &dba;
    std::snprintf(t.Name, sizeof t.Name, "USERS");
    ASSERT_EQ(vec->pCssGetSpcData(conn, &t), 0) << td->Edata.Token1;
    EXPECT_GT(t.TspIntID, 0);
    EXPECT_EQ(t.Type, 'A');
    EXPECT_EQ(t.Implicit, 'N');
    std::snprintf(t.Name, sizeof t.Name, "NOPE");
    EXPECT_EQ(vec->pCssGetSpcData(conn, &t), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "ORA.NOPE");
    // Also sets the count of opens back, which the mirror calls above have raised; the zero below
    // then speaks for the long name alone.
    vymprocs::Reset();
    // 31 characters, one more than an Oracle 9.2 name can have, so the answer is not found without
    // a call.
    std::snprintf(t.Name, sizeof t.Name, "%s", (std::string(30, 'U') + "S").c_str());
    EXPECT_EQ(vec->pCssGetSpcData(conn, &t), CSSERR_CACHENOTFND);
    EXPECT_EQ(Count("open"), 0);
    CSS_SLCtlRec l{};
    l.pDBA = &dba;
    l.hListHeap = heap;
    ASSERT_EQ(vec->pCssGetSpcList(conn, &l), 0) << td->Edata.Token1;
    EXPECT_EQ(l.NumRecs, 2);   // SYSTEM and USERS
    EXPECT_STREQ(l.pSpcList->Name, "SYSTEM");
}

TEST_F(OraChkTest, TheSignatureTakesTheConnectionsOwnerInTheSafeForm)
{
    s_CSS_DBSigRec s{};
    ASSERT_EQ(vec->pCssGetDbmSign(conn, &s), 0) << td->Edata.Token1;
    EXPECT_STREQ(s.DBSignature, "VYM MIRROR SHOP");
    // A signature answer without a row comes back as the plain end of data, not as
    // CSSERR_CACHENOTFND like the checks and table spaces above.
    vymprocs::Script("ORA", kSig, {}, {});
    s = s_CSS_DBSigRec{};
    EXPECT_EQ(vec->pCssGetDbmSign(conn, &s), RDB_END_OF_DATA);
    vymprocs::Reset();
    // This member takes the owner from the connection and not from dba, so the connection is what
    // has to be changed. The pointer is put back because conn belongs to the fixture.
    const char* saved = conn->pDBAliasStoredProcQual;
    conn->pDBAliasStoredProcQual = "X.Y;--";
    EXPECT_EQ(vec->pCssGetDbmSign(conn, &s), KQT_FAILED);
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_INVALID_PARM);
    EXPECT_STREQ(td->Edata.Token1, "StoredProcQual");
    EXPECT_EQ(Count("open"), 0);
    conn->pDBAliasStoredProcQual = saved;
}

TEST_F(OraChkTest, NameSpaceFlagsConflictNamesTypeZeroAndNoRow)
{
    // The low byte of Found is the type: 0x100C gives 12 and 0x0807 gives 7. The flags follow from
    // both bytes: type 12 has 0x50, 0x28 or 0x48 with 0x10, 0x08 or 0 above it, while 0x08 above
    // type 7 gives 0x08. Type 2, the one asked for, sets none, and zero is a type conflict.
    const struct {
        int64_t Found;
        uint8_t Type, Flags, Ref;
        int16_t Rc;
    } cases[] = {{0x100C, 12, 0x50, 1, 0}, {0x080C, 12, 0x28, 1, 0}, {0x000C, 12, 0x48, 1, 0},
                 {0x0807, 7, 0x08, 1, 0},  {0x0002, 2, 0, 0, 0},      {0, 0, 0, 0, CSSERR_TYPE_CONFLICT}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Found);
        vymprocs::Reset();
        // The names are scripted in each case, also where Ref is 0, so a driver that copied them
        // regardless would be caught.
        vymprocs::Script("ORA", kNameSpace, {}, {{k.Found, std::string("OWN"), std::string("OBJ")}});
        // A mark in the buffers tells a name left alone from one copied as empty.
        char cc[CSS_NAME_LEN] = "-", cn[CSS_NAME_LEN] = "-";
        CSS_CNS_CtlRec r{};
        r.pDBA = &dba;
        r.pCreatorID = "SHOP";
        r.pObjectName = "X";
        r.pObjectQualifier = "";
        r.pQualifierCreator = "SHOP";
        r.pConflictCreator = cc;
        r.pConflictObjectName = cn;
        r.ucObjectType = 2;
        EXPECT_EQ(vec->pCssChkNameSpc(conn, &r), k.Rc);
        EXPECT_EQ(r.ucObjectTypeFound, k.Type);
        EXPECT_EQ(r.ucFlags, k.Flags);
        EXPECT_EQ(r.ucRefEntity, k.Ref);
        EXPECT_STREQ(cc, k.Ref ? "OWN" : "-");
        EXPECT_STREQ(cn, k.Ref ? "OBJ" : "-");
    }
    // on the mirror: no object holds the name, a table holds it
    vymprocs::Reset();
    CSS_CNS_CtlRec r{};
    r.pDBA = &dba;
    r.pCreatorID = "SHOP";
    r.pObjectName = "NOPE";
    r.pObjectQualifier = r.pQualifierCreator = "";
    // No object at all is CSSERR_OBJ_NOT_FOUND, unlike the scripted row with a zero type above,
    // which is CSSERR_TYPE_CONFLICT.
    EXPECT_EQ(vec->pCssChkNameSpc(conn, &r), CSSERR_OBJ_NOT_FOUND);
    EXPECT_FALSE(Traced("EXCP", "CSSORAV09200CNSp"));
    r.pObjectName = "ORDERS";
    EXPECT_EQ(vec->pCssChkNameSpc(conn, &r), 0);
    EXPECT_EQ(r.ucObjectTypeFound, 1);   // catalog services' code of a table, as the driver passes it on
}

TEST_F(OraChkTest, CompileErrorsByKindAndLongNamesWithoutACall)
{
    s_CSSErrorMsgParam a{};
    a.pCreatorID = "SHOP";
    a.pObjName = "ADD_ORDER";
    a.ObjType = 3;
    CSS_GEM_CtlRec r{};
    r.pDBA = &dba;
    r.pArg = &a;
    // For type 3 the driver asks nothing: the end of data comes back and no cursor is opened.
    EXPECT_EQ(vec->pCssGetErrMsg(conn, &r), RDB_END_OF_DATA);
    EXPECT_EQ(Count("open"), 0);
    // The script answers just these arguments, so the driver must turn type 16 into 7 for the rows
    // to appear.
    vymprocs::Script("ORA", kErrMsg, {"SHOP", "ADD_ORDER", "7"},
                     {{int64_t{3}, int64_t{5}, int64_t{1}, std::string("PLS-00103: unexpected")},
                      {int64_t{9}, int64_t{1}, int64_t{2}, std::string("PLS-00201")}});
    a.ObjType = 16;
    ASSERT_EQ(vec->pCssGetErrMsg(conn, &r), 0) << td->Edata.Token1;
    ASSERT_NE(a.pError, nullptr);
    EXPECT_EQ(a.pError->LineNo, 3);
    EXPECT_STREQ(a.pError->Msg, "PLS-00103: unexpected");
    ASSERT_NE(a.pError->pNext, nullptr);
    EXPECT_STREQ(a.pError->pNext->Msg, "PLS-00201");
    EXPECT_NE(a.hRDBMem, 0u);
    // The caller owns the list through hRDBMem. It is freed before a is cleared, since the handle
    // would be lost then.
    rdb->RDBFreeMem(a.hRDBMem);
    // Cleared by assignment, so r.pArg keeps pointing at it.
    a = s_CSSErrorMsgParam{};
    a.pCreatorID = "SHOP";
    a.pObjName = "CLEAN";
    a.ObjType = 17;
    ASSERT_EQ(vec->pCssGetErrMsg(conn, &r), 0);
    EXPECT_EQ(a.pError, nullptr);
    // No errors is a success with an empty list and no memory for the caller to free.
    EXPECT_EQ(a.hRDBMem, 0u);
    vymprocs::Reset();
    // Again 31 characters without a call, but here the answer is zero with an empty list, where
    // the table space was not found.
    const std::string longName(31, 'P');
    a.pObjName = longName.c_str();
    ASSERT_EQ(vec->pCssGetErrMsg(conn, &r), 0);
    EXPECT_EQ(a.pError, nullptr);
    EXPECT_EQ(Count("open"), 0);
}

}  // namespace

namespace {

constexpr const char* kGetTrigger = "VADU92Z0100_CSSTRIGGER.VUDO0100_CSSGETTRIGGER";
constexpr const char* kTrgText = "VADU92Z0100_CSSTRIGGER.VUDO0100_CSSGETTRGTEXT";

TEST_F(OraChkTest, TriggersOfATableAndATextWithAZeroInside)
{
    auto row = [](int64_t id, const std::string& name) -> vymprocs::Row {
        return {id, int64_t{5}, std::string("Y"), std::string("Y"), std::string("N"), std::string("N"),
                std::string("B"), std::string("R"), std::string("SHOP"), name};
    };
    vymprocs::Script("ORA", kGetTrigger, {}, {row(61, "TRG_A"), row(62, "TRG_B"), row(63, "TRG_C")});
    s_CSS_TrigRec r{};
    r.pTbl = &tbl;
    r.hTrgHeap = heap;
    // ReqType chooses the work: B chains a set for each trigger of the table, using hTrgHeap, and
    // T below fetches the text of the one trigger in pTri.
    r.ReqType = 'B';
    ASSERT_EQ(vec->pCssGetTrgData(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.NumRec, 3);
    EXPECT_EQ(r.pTrgSet->Enabled, 1);
    EXPECT_EQ(r.pTrgSet->Timing, 'B');
    EXPECT_STREQ(r.pTrgSet->pNext->Name, "TRG_B");
    // a text of 100 characters with a zero inside
    std::string text(100, 'a');
    text[10] = '\0';
    vymprocs::Script("ORA", kTrgText, {}, {{text}});
    s_CSS_IntTri tri{};
    tri.pOwner = "SHOP";
    tri.pName = "TRG_A";
    tri.DBMSIntId = 61;
    r = s_CSS_TrigRec{};
    r.pTbl = &tbl;
    r.pTri = &tri;
    r.ReqType = 'T';
    ASSERT_EQ(vec->pCssGetTrgData(conn, &r), 0) << td->Edata.Token1;
    Keep(r.pText, r.TextLen);
    // The 15 characters of "create trigger ", 100 of text and the terminator make 116.
    EXPECT_EQ(r.TextLen, 116);
    EXPECT_EQ(tri.TextLen, 116);
    // The driver turns the zero into a blank; left in, it would end the string read from pText
    // after ten characters of the body.
    text[10] = ' ';
    EXPECT_EQ(std::string(r.pText), "create trigger " + text);
    vymprocs::Reset();
    vymprocs::Script("ORA", kGetTrigger, {}, {});
    r = s_CSS_TrigRec{};
    r.pTbl = &tbl;
    r.hTrgHeap = heap;
    r.ReqType = 'B';
    EXPECT_EQ(vec->pCssGetTrgData(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "ORA.SHOP,T");
}

TEST_F(OraChkTest, ATriggersSourceThroughTheHostProgram)
{
    const std::string home = home_ + "/cli";
    const std::string src = home_ + "/trg.sqlite";
    ASSERT_EQ(RunSql(src, R"(
CREATE TABLE T (A INTEGER, B INTEGER);
CREATE TRIGGER TRG AFTER INSERT ON T FOR EACH ROW BEGIN UPDATE T SET B = 1; END;
)"),
              "");
    // The commands build on one another: the mirror file, the alias that names it, then the source
    // read through that alias. Hence an ASSERT after each of them.
    VymSession vym(home);   // the test's commands, in one vym
    const std::string out = home_ + "/trg-ora.sqlite";
    CliRun r = vym.Run("fixture mirror --dbms oracle --release 9.2.0 '" + src + "' '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym.Run("alias add TRG --dbms oracle --release 9.2.0 --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym.Run("catalog source TRG VYM.TRG --kind trigger --table VYM.T");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("create trigger TRG AFTER INSERT ON T FOR EACH ROW"), std::string::npos) << r.Output;
    // The compile errors of a table, a type the driver keeps none for (end
    // of data): an empty list, as for an object without errors.
    r = vym.Run("catalog errors TRG VYM.T --type 1");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("(no compile errors)"), std::string::npos) << r.Output;
}

}  // namespace

namespace {

constexpr const char* kGetSyn = "VADU92Z0100_CSSSYNONYM.VUDO0100_CSSGETSYNDATA";

class OraSynTest : public OraHeapTest {
protected:
    // Four synonyms with different targets: a table, a sequence, a name that does not exist, and
    // an object behind a link. The sequence is inserted as well, so that S_SEQ has something to
    // find.
    std::string FixtureSql() override
    {
        return R"(
INSERT INTO ora_sequence (obj_id, uid, name) SELECT 700, uid, 'SEQ1' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_synonym (obj_id, uid, name, ref_owner, ref_name) SELECT 801, uid, 'S_CUST', 'SHOP', 'CUSTOMER' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_synonym (obj_id, uid, name, ref_owner, ref_name) SELECT 802, uid, 'S_SEQ', 'SHOP', 'SEQ1' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_synonym (obj_id, uid, name, ref_owner, ref_name) SELECT 803, uid, 'S_GONE', 'SHOP', 'GONE' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_synonym (obj_id, uid, name, remote, ref_owner, ref_name, ref_link) SELECT 804, uid, 'S_FAR', 'Y', 'HR', 'EMP', 'HQ.WORLD' FROM cat_user WHERE name = 'SHOP';
)";
    }
    // Asks for one synonym with a record that starts zeroed but for RefOwner, whose filler leaves
    // the last byte zero. A name copied without its own terminator would read as SHOP followed by
    // Zs.
    int16_t Get(const char* name, s_CSS_SynRec* r)
    {
        *r = s_CSS_SynRec{};
        r->pDBA = &dba;
        r->SubType = 'S';
        // a longer name before: the one copied back must be terminated
        std::memset(r->RefOwner, 'Z', sizeof r->RefOwner - 1);
        std::snprintf(r->Owner, sizeof r->Owner, "SHOP");
        std::snprintf(r->Name, sizeof r->Name, "%s", name);
        return vec->pCssGetSynData(conn, r);
    }
};

TEST_F(OraSynTest, KindsOfTheObjectLinksAndTerminatedNames)
{
    // A table is 1 and a sequence 3. The missing object and the one behind a link are both 255, so
    // the link name is what tells them apart.
    const struct {
        const char* Name;
        int16_t Type;
        const char* Link;
    } cases[] = {{"S_CUST", 1, ""}, {"S_SEQ", 3, ""}, {"S_GONE", 255, ""}, {"S_FAR", 255, "HQ.WORLD"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        s_CSS_SynRec r{};
        ASSERT_EQ(Get(k.Name, &r), 0) << td->Edata.Token1;
        EXPECT_EQ(r.RefType, k.Type);
        EXPECT_STREQ(r.RefLName, k.Link);
        EXPECT_STREQ(r.RefOwner, std::string(k.Name) == "S_FAR" ? "HR" : "SHOP");
    }
    s_CSS_SynRec r{};
    EXPECT_EQ(Get("NOPE", &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "SHOP.NOPE");
    // A row whose last integer is 11 gives 127, a kind apart from the 255 of an object not found,
    // and a link of ~ comes back empty.
    vymprocs::Script("ORA", kGetSyn, {},
                     {{int64_t{9}, int64_t{1}, int64_t{2}, int64_t{11}, std::string("N"), std::string("SHOP"),
                       std::string("S"), std::string("SHOP"), std::string("T"), std::string("~")}});
    ASSERT_EQ(Get("S", &r), 0);
    EXPECT_EQ(r.RefType, 127);
    EXPECT_STREQ(r.RefLName, "");
}

TEST_F(OraSynTest, TheListByDigitAndWhenSynonymsAreNotAsked)
{
    s_CSS_YLCtlRec l{};
    l.pDBA = &dba;
    l.hListHeap = heap;
    l.RecType = 1;
    // The mode picks the procedure by its last digit: 2 opens VUDO0100_CSSGETSYNLIST2.
    l.SelMode = 2;
    std::snprintf(l.CidName, sizeof l.CidName, "SHOP");
    // Doubled for snprintf; the pattern the driver gets is S_%.
    std::snprintf(l.SynName, sizeof l.SynName, "S_%%");
    ASSERT_EQ(vec->pCssGetSynList(conn, &l), 0) << td->Edata.Token1;
    EXPECT_EQ(Opens(), std::vector<std::string>{"VADU92Z0100_CSSSYNONYM.VUDO0100_CSSGETSYNLIST2"});
    EXPECT_EQ(l.NumRecs, 4);
    EXPECT_STREQ(l.pSynList->Name, "S_CUST");
    EXPECT_EQ(l.pSynList->SubType, 'S');
    vymprocs::Reset();
    l = s_CSS_YLCtlRec{};
    l.pDBA = &dba;
    l.hListHeap = heap;
    // With RecType 2 no synonyms are wanted: the answer is not found, and no call is made.
    l.RecType = 2;
    EXPECT_EQ(vec->pCssGetSynList(conn, &l), CSSERR_OBJ_NOT_FOUND);
    EXPECT_EQ(Count("open"), 0);
}

}  // namespace

namespace {

// Through catalog services: the creators of the mirror by pattern.
TEST_F(OraTest, CreatorsByPatternThroughCatalogServices)
{
    s_CSS_CidList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSCidList("ORA", "SH%", &list, &h), 0) << td->Edata.Token1;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->NumCids, 1);
    EXPECT_STREQ(list->pCidName[0], "SHOP");
    EXPECT_EQ(Opens(), std::vector<std::string>{"VADU92Z0100_CSSCID.VUDO0100_CSSGETCIDLIST1"});
    // The list belongs to the memory behind h, so that is freed after the last look at the list.
    if (h)
        rdb->RDBFreeMem(h);
    list = nullptr;
    h = 0;
    EXPECT_NE(css->pCSSCidList("ORA", "NOBODY", &list, &h), 0);
    if (h)
        rdb->RDBFreeMem(h);
}

}  // namespace

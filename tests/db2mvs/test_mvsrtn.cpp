// test_mvsrtn - the DB2 for MVS driver's triggers, routines and routine
// lists over the 6.1 mirror with tests/fixtures/db2mvs/routines.sql: a
// table's triggers and one trigger's text (GTri), the functions and
// procedures of a name with their lists (GPrc), their data definition sets
// (DdlPRC, DdlFUN), the routine list (FLst); scripted rows for the edges and
// a fault in the middle of a routine's rows.
#include "mvsdrv.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;
using R = vymdb2rt::Row;

// The release's type table as catalog services has it (DName padded to 8).
const s_CSSInt_DBMS_DataType kTypes[] = {
    {"INTEGER ", 6, 22, 4, 1, 496}, {"SMALLINT", 6, 21, 5, 1, 500}, {"FLOAT   ", 6, 25, 6, 1, 480},
    {"DOUBLE  ", 6, 25, 8, 1, 0},   {"DECIMAL ", 6, 27, 3, 1, 484}, {"CHAR    ", 1, 1, 1, 1, 452},
    {"VARCHAR ", 3, 3, 12, 1, 448}, {"", 99, 199, 0, 0, 0},
};

// Fixture for the routine tests. SetUp registers anchor, with its cache heap and type table, as
// the catalog services' block and puts tb, with the data definition heap, in the thread's data.
// The helpers Triggers, Get and List clear one of the records trg, prc and lst, fill in a request
// and call the driver, so a later call replaces what an earlier one left there. Functions, Listed,
// CachedPrc and CachedFun read the record as it stands, so they must follow the request they are
// about.
class MvsRtn : public MvsTest {
protected:
    void SetUp() override
    {
        // The base goes first because mem, used a few lines down, is not a member of this class.
        MvsTest::SetUp();
        refs.Place("Orders");
        abc.pCIDName = "ABC";
        // The type codes the tests expect are looked up here: "INTEGER" gives DBMSType 4, "DOUBLE"
        // gives RDBType 25, and a name with no row gives the closing row's 99, 199 and 0.
        anchor.pDTablesDbms[6] = kTypes;
        ASSERT_EQ(mem->MemEHeapOpen(&anchor.hRECCache, 4096, 0), 0);
        ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
        ASSERT_EQ(mem->MemHeapOpen(&tb.hDDLHeap, 4096, 0), 0);
        // The previous pointer is kept because tb is a member of the fixture and goes away with
        // it; TearDown puts the old one back.
        savedTb = td()->pCssTb;
        td()->pCssTb = &tb;
        // The script runs before Fresh(), so the routines are in place when a test starts and the
        // checks on traces and statements begin after the setup.
        RunScript("routines.sql");
        Fresh();
    }
    // Undoes SetUp in reverse. Each block is taken out of the shared environment before its heap
    // is closed, so nothing can reach a closed heap through it, and the base comes last because
    // mem is still needed for closing.
    void TearDown() override
    {
        td()->pCssTb = savedTb;
        mem->MemHeapClose(tb.hDDLHeap);
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        mem->MemEHeapClose(anchor.hRECCache);
        MvsTest::TearDown();
    }
    // Sends the list request, 'B', for one table. The record is cleared first, so NumRec and
    // pTrgSet show what this call did and not what an earlier one left.
    int16_t Triggers(const char* table)
    {
        refs.Place(table);
        trg = s_CSS_TrigRec{};
        trg.pTbl = &refs.tbl;
        trg.hTrgHeap = heap;
        trg.ReqType = 'B';
        return MvsGTri(conn, &trg);
    }
    // Request 25 for `owner`.`name`; the text kept, its block freed whole.
    int16_t Text(const char* owner, const char* name, std::string* text, int32_t* size, char req = 'T')
    {
        // A bare trigger record is enough for the text request: table, owner and name identify the
        // trigger. It lives on the stack, so r and g are good for this one call.
        s_CSS_IntTri g{};
        g.pTbl = &refs.tbl;
        g.pOwner = owner;
        g.pName = name;
        g.TextLen = 2;   // what an earlier list said: never the block's size
        s_CSS_TrigRec r{};
        r.pTbl = &refs.tbl;
        r.pTri = &g;
        r.ReqType = req;
        const int16_t rc = MvsGTri(conn, &r);
        *size = r.TextLen;
        // The text is assigned when a block came back; otherwise *text keeps its earlier content,
        // and a caller has to go by the return code or by *size.
        if (r.pText) {
            text->assign(r.pText);
            // TextLen counts the closing zero byte, so a text of 10 characters must come with 11.
            // The same number is the size handed to MemFree, which makes it the size of the block
            // as well as of the text.
            EXPECT_EQ(text->size() + 1, static_cast<size_t>(r.TextLen));
            mem->MemFree(r.pText, static_cast<uint32_t>(r.TextLen), 0);
        }
        return rc;
    }
    // Reads the routines of a name into prc, functions for sub 'F' and procedures for 'P'. The
    // next Get clears prc, so a test that needs two results at once must first save the pointers,
    // as CachedPrc and CachedFun do.
    int16_t Get(char sub, const char* name, char req = 'B', const char* owner = "ABC")
    {
        prc = s_CSS_ProcRec{};
        prc.ReqType = req;
        prc.SubType = sub;
        std::snprintf(prc.Owner, sizeof prc.Owner, "%s", owner);
        std::snprintf(prc.Name, sizeof prc.Name, "%s", name);
        return MvsGPrc(conn, &prc);
    }
    // Collects the chain in its own order, which lets a test address overloads by index. The
    // vector holds pointers into the driver's records, not copies.
    std::vector<const s_Db2UDB_Fun*> Functions() const
    {
        std::vector<const s_Db2UDB_Fun*> out;
        for (auto* f = static_cast<const s_Db2UDB_Fun*>(prc.pDB2Fun); f; f = f->pNext)
            out.push_back(f);
        return out;
    }
    // A list as "name:type" entries.
    static std::string Names(const s_CSSINT_CallParm* l)
    {
        // A null list and a list with no entries both give an empty string, so a test that cares
        // about the difference checks the pointer or ParmCnt itself. A missing name or type shows
        // as "-": a nameless INTEGER result reads "-:INTEGER".
        std::string s;
        for (int i = 0; l && i < l->ParmCnt; ++i)
            s += std::string(s.empty() ? "" : " ") + (l->Parms[i].pPName ? l->Parms[i].pPName : "-") + ":" +
                 (l->Parms[i].pDType ? l->Parms[i].pDType : "-");
        return s;
    }
    // Runs one list request into a cleared lst. cid and name may be patterns; mode tells the
    // driver which of them are, and sub which kinds of routine are wanted.
    int16_t List(int16_t sub, const char* cid, const char* name, int16_t mode)
    {
        lst = s_CSS_FLCtlRec{};
        lst.hListHeap = heap;
        lst.SubType = sub;
        lst.SelMode = mode;
        std::snprintf(lst.CidName, sizeof lst.CidName, "%s", cid);
        std::snprintf(lst.PrcName, sizeof lst.PrcName, "%s", name);
        return MvsFLst(conn, &lst);
    }
    // Puts the chain into one string in its own order, for instance "ABC.AddTwo:F ABC.Ping:P", so
    // that one comparison covers the entries, their kinds and their order.
    std::string Listed() const
    {
        std::string s;
        for (const s_CSSProcList* e = lst.pPrcList; e; e = e->pNext)
            s += std::string(s.empty() ? "" : " ") + e->CreatorID + "." + e->ProcName + ":" + e->SubType;
        return s;
    }
    // The routine just read as catalog services caches it.
    s_CSSIntPrc CachedPrc(const char* name)
    {
        // The pointer is copied, not the chain behind it, so the cached record and prc share the
        // same procedures. A later Get replaces the pointer in prc but leaves the one saved here.
        s_CSSIntPrc p{};
        p.pCid = &abc;
        p.pName = name;
        p.pDB2Proc = prc.pDB2Proc;
        p.DB2Cnt = prc.DB2Cnt;
        return p;
    }
    s_CSSIntFun CachedFun(const char* name)
    {
        s_CSSIntFun f{};
        f.pCid = &abc;
        f.pName = name;
        f.pDB2Func = prc.pDB2Fun;
        f.DB2Cnt = prc.DB2Cnt;
        return f;
    }
    s_CSS_IntCID abc{};
    MvsTblRefs refs;
    CSS_DescBlk anchor{};
    CSS_ThrdBlk tb{};
    void* savedTb = nullptr;
    s_CSS_TrigRec trg{};
    s_CSS_ProcRec prc{};
    s_CSS_FLCtlRec lst{};
};

// ---- GTri ----------------------------------------------------------------------------------
TEST_F(MvsRtn, ATablesTriggersWithTheirLettersAndTexts)
{
    ASSERT_EQ(Triggers("Orders"), 0) << Edata().Token1;
    ASSERT_EQ(trg.NumRec, 2);
    const s_CSS_TrigSet* ins = trg.pTrgSet;
    ASSERT_NE(ins, nullptr);
    const s_CSS_TrigSet* upd = ins->pNext;
    ASSERT_NE(upd, nullptr);
    EXPECT_EQ(upd->pNext, nullptr);
    // The test accepts the two triggers in either order. The swap exchanges the local pointers,
    // leaving the driver's chain as it is, so that ins is the insert trigger in the checks below.
    if (ins->Ins != 'Y')
        std::swap(ins, upd);
    EXPECT_STREQ(ins->Owner, "ABC");   // fetched blank-padded to 8
    // The three letters are joined so that one comparison shows both the event that is set and the
    // two that are not.
    EXPECT_EQ(std::string() + ins->Ins + ins->Upd + ins->Del, "YNN");
    EXPECT_EQ(std::string() + upd->Ins + upd->Upd + upd->Del, "NYN");
    EXPECT_EQ(ins->Timing, 'A');
    EXPECT_EQ(upd->Timing, 'B');
    EXPECT_EQ(ins->Mode, 'R');
    EXPECT_EQ(int{ins->Enabled}, 1);
    // 'T' (and any letter but 'B') reads the text, whole, sized from what
    // it fetched.
    for (char req : {'T', 'X'}) {
        std::string text;
        int32_t size = 0;
        ASSERT_EQ(Text(ins->Owner, ins->Name, &text, &size, req), 0) << Edata().Token1;
        // The text request arrives at the length the list gave, although the helper passes in a
        // TextLen of 2: the size comes from the text that was read.
        EXPECT_EQ(size, ins->TextLen);
        EXPECT_NE(text.find("AFTER INSERT ON Orders"), std::string::npos) << text;
    }
}

// An empty result is an ordinary answer here: the code 7071 and a token naming the table are set,
// but no exception is traced.
TEST_F(MvsRtn, NoTriggerIs7071WithoutAnErrorRecord)
{
    EXPECT_EQ(Triggers("Nope"), 7071);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nope");
    EXPECT_EQ(trg.NumRec, 0);
    EXPECT_EQ(trg.pTrgSet, nullptr);
    EXPECT_EQ(Traced("EXCP"), 0);
    Fresh();
    // Names no catalog holds: refused before any statement.
    EXPECT_EQ(Triggers("A_table_name_of_19_c"), 7071);
    EXPECT_EQ(Statements(), 0);
}

TEST_F(MvsRtn, ATenCharacterTextIsAnElevenByteBlock)
{
    // The row is positional: owner, name, timing, event, mode and text length. The event 'D' comes
    // back as Del 'Y' with the other two letters 'N', and the length 10 as 11, since the list
    // already counts the closing zero byte.
    vymdb2rt::Script("RX0CD229", 70, {},
                     {R{V{std::string("ABC     ")}, V{std::string("TRIG8CHR")}, V{std::string("B")},
                        V{std::string("D")}, V{std::string("S")}, V{int64_t{10}}}});
    ASSERT_EQ(Triggers("Orders"), 0);
    ASSERT_EQ(trg.NumRec, 1);
    EXPECT_STREQ(trg.pTrgSet->Name, "TRIG8CHR");   // 8 characters, whole
    EXPECT_EQ(trg.pTrgSet->TextLen, 11);
    EXPECT_EQ(std::string() + trg.pTrgSet->Ins + trg.pTrgSet->Upd + trg.pTrgSet->Del, "NNY");
    EXPECT_EQ(trg.pTrgSet->Mode, 'S');
    vymdb2rt::Script("RX0CD229", 71, {}, {R{V{std::string("0123456789")}}});
    std::string text;
    int32_t size = 0;
    ASSERT_EQ(Text("ABC", "TRIG8CHR", &text, &size), 0);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(text, "0123456789");
    // A text grown since the list was read: the block holds all of it.
    vymdb2rt::Reset();
    // 3800 characters need 3801 bytes with the closing zero, far more than the 11 that the list
    // reported above.
    vymdb2rt::Script("RX0CD229", 71, {}, {R{V{std::string(3800, 'x')}}});
    ASSERT_EQ(Text("ABC", "TRIG8CHR", &text, &size), 0);
    EXPECT_EQ(size, 3801);
}

// Unlike an empty trigger list, a missing text is an error: SQL code 100, no row found, becomes
// 7500 and the error exit is traced. The size of 0 shows that the record was not left describing a
// block.
TEST_F(MvsRtn, ATriggerDroppedInBetweenIs7500WithNoBlockLeft)
{
    std::string text;
    int32_t size = 0;
    EXPECT_EQ(Text("ABC", "GONE", &text, &size), 7500);
    EXPECT_EQ(size, 0);
    EXPECT_STREQ(Edata().Token1, "SQL Error=100");
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610GTri", "Error Exit"), 1);
}

// ---- GPrc ---------------------------------------------------------------------------------
TEST_F(MvsRtn, OverloadsInOrderWithTheirAttributesAndLists)
{
    ASSERT_EQ(Get('F', "AddOne"), 0) << Edata().Token1;
    // AddOne has two overloads. They hang in one chain under pDB2Fun, while the procedure pointer
    // stays null for a function request.
    EXPECT_EQ(prc.DB2Cnt, 2);
    EXPECT_EQ(prc.pDB2Proc, nullptr);
    const auto f = Functions();
    ASSERT_EQ(f.size(), 2u);
    const s_Db2UDB_Fun& e = *f[0];
    EXPECT_STREQ(e.pSpecTxt, "ADDONE_INT");
    EXPECT_EQ(int{e.SpecTxt}, 1);
    EXPECT_EQ(e.Mode, 'E');
    EXPECT_EQ(e.Type, 'S');
    // The name is compared by its length field, and the next line checks that a zero byte stands
    // right at that length, so it can also be read as a C string.
    EXPECT_EQ(std::string(e.ExtSrcName, e.ExtSrcLen), "ADDONE");   // trailing blanks trimmed
    EXPECT_EQ(e.ExtSrcName[e.ExtSrcLen], '\0');
    const s_IntDb2MVS61_Fun& a = e.Rel.MVS61;
    EXPECT_EQ(a.Language, 'C');
    EXPECT_EQ(a.ParmStyle, 'D');
    EXPECT_EQ(a.Cardinality, INT32_MAX);   // 1e12 clamped
    EXPECT_EQ(a.ScratchPadLen, 100);
    EXPECT_EQ(a.ASUTime, 500);
    EXPECT_STREQ(a.pCollectionID, "COLL1");
    EXPECT_STREQ(a.pWLMEnvironment, "WLMENV1");
    ASSERT_NE(a.pRunOptions, nullptr);
    EXPECT_STREQ(a.pRunOptions, "RPTOPTS(ON)");
    EXPECT_EQ(a.SQLAccess, 'R');
    EXPECT_EQ(a.Security, 'U');
    EXPECT_EQ(a.ResultCols, 1);
    // Twelve flags in one string. Adding a flag to '0' shows 0 and 1 as digits and makes another
    // value stand out as a wrong character. CastFun, the last one, is the single flag expected to
    // be off.
    EXPECT_EQ(std::string() + char('0' + a.Fenced) + char('0' + a.NullCall) + char('0' + a.ScrPad) +
                  char('0' + a.FinCall) + char('0' + a.Parallel) + char('0' + a.DBInfo) + char('0' + a.Determin) +
                  char('0' + a.Resident) + char('0' + a.ProgMain) + char('0' + a.SameWLMEnv) +
                  char('0' + a.ExtAct) + char('0' + a.CastFun),
              "111111111110");
    EXPECT_EQ(Names(e.pFunParm), "N:INTEGER");
    // Type tells what a parameter list is for. These tests meet 1 for parameters, also those of a
    // source function, 2 for a scalar function's result, 3 for the cast list, 4 for a table
    // function's columns and 5 for a procedure's parameters.
    EXPECT_EQ(e.pFunParm->Type, 1);
    EXPECT_EQ(e.pFunParm->Parms[0].ParmMode, ' ');
    EXPECT_EQ(e.pFunParm->Parms[0].DBMSType, 4);
    EXPECT_STREQ(e.pFunParm->Parms[0].pDSchema, "SYSIBM");
    EXPECT_EQ(e.pFunParm->Parms[0].Encode, 'E');
    ASSERT_NE(e.pFunRets, nullptr);
    EXPECT_EQ(e.pFunRets->Type, 2);
    EXPECT_EQ(Names(e.pFunRets), "-:INTEGER");
    ASSERT_NE(e.pFunCast, nullptr);   // the 'R' row of a scalar function
    EXPECT_EQ(e.pFunCast->Type, 3);
    EXPECT_EQ(e.pFunCast->ParmCnt, 1);
    EXPECT_EQ(Names(e.pFunCast), "-:DOUBLE");
    EXPECT_EQ(e.pFunCast->Parms[0].RDBType, 25);

    const s_Db2UDB_Fun& o = *f[1];
    EXPECT_EQ(int{o.SpecTxt}, 0);   // "SQL..."
    EXPECT_EQ(o.Rel.MVS61.Language, 'B');   // COBOL
    EXPECT_EQ(o.Rel.MVS61.ParmStyle, 'E');   // 'G'
    EXPECT_EQ(o.Rel.MVS61.Cardinality, 0);   // -1
    EXPECT_STREQ(o.Rel.MVS61.pCollectionID, "");   // a function's empty text
    EXPECT_STREQ(o.Rel.MVS61.pWLMEnvironment, "");
    EXPECT_EQ(o.Rel.MVS61.pRunOptions, nullptr);
    const s_Parm_Set& d = o.pFunParm->Parms[0];
    EXPECT_EQ(d.ForBit, 'Y');   // subtype 'B'
    EXPECT_EQ(d.AsLoc, 'Y');
    EXPECT_EQ(d.Length, 9);
    EXPECT_EQ(d.Scale, 2);
    // The cast list is present with a count of 0 and not null. MvsDdlFUN treats this case
    // differently and leaves the pointer null in the data definition set, so code that reads both
    // forms must allow for both.
    EXPECT_EQ(o.pFunCast->ParmCnt, 0);   // no 'R' row
}

TEST_F(MvsRtn, SourcedFunctions)
{
    // On a SYSIBM function: no section 66, the source parameters from the
    // 'S' rows, typed by their type ids.
    ASSERT_EQ(Get('F', "Money"), 0) << Edata().Token1;
    EXPECT_TRUE(Inputs(66).empty());
    // at(0) throws if the read gave no function, which ends the test cleanly where an unchecked
    // index would read past the vector.
    const s_Db2UDB_Fun& m = *Functions().at(0);
    EXPECT_EQ(m.Mode, 'S');
    EXPECT_EQ(int{m.SrcBltIn}, 1);
    EXPECT_STREQ(m.pSrcCid, "SYSIBM");
    EXPECT_STREQ(m.pSrcSpecTxt, "INTEGER");
    EXPECT_EQ(int{m.SrcSpecTxt}, 1);
    // a sourced function's own attributes stay blank and zero
    EXPECT_EQ(m.Rel.MVS61.Language, ' ');
    EXPECT_EQ(m.Rel.MVS61.ParmStyle, ' ');
    EXPECT_EQ(m.Rel.MVS61.Cardinality, 0);
    EXPECT_EQ(m.Rel.MVS61.ASUTime, 0);
    EXPECT_EQ(m.Rel.MVS61.ResultCols, 0);
    EXPECT_EQ(int{m.Rel.MVS61.Fenced}, 0);
    EXPECT_STREQ(m.Rel.MVS61.pCollectionID, "COLL1");   // stored for every function
    // 497: the 496 row; 0: the first row of code 0; 999: "INTEGER"
    const s_CSSINT_CallParm* src = m.Rel.MVS61.pFunParm;
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->Type, 1);
    // An odd SQLTYPE is the nullable form of the even one below it, hence 497 and INTEGER. For 0
    // the order of kTypes matters: the DOUBLE row and the closing row both have the code 0, and
    // DOUBLE is met first.
    EXPECT_EQ(Names(src), "-:INTEGER -:DOUBLE -:INTEGER");
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(src->Parms[i].pDSchema, "SYSIBM") << i;
    // a type name of more than 8 characters matches on its first 8: none here
    EXPECT_EQ(m.pFunParm->Parms[2].RDBClass, 99);
    // The third parameter's type is CHARACTERS. Its first eight characters, "CHARACTE", differ
    // from "CHAR    " and from the other names in the table, so the values are those of the
    // closing row.
    EXPECT_EQ(m.pFunParm->Parms[2].RDBType, 199);
    EXPECT_EQ(m.pFunParm->Parms[2].DBMSType, 0);
    EXPECT_EQ(m.pFunParm->Parms[2].ForBit, 'S');

    // On a user function: section 66 with its schema and specific name.
    Fresh();
    ASSERT_EQ(Get('F', "AddTwo"), 0) << Edata().Token1;
    // The schema and specific name of the source function travel in statement variables called
    // tbcreator and tbname; the logged text shows the variables' names, not what they hold here.
    EXPECT_EQ(Inputs(66), std::vector<std::string>{"tbcreator='ABC', tbname='ADDONE_INT'"});
    const s_Db2UDB_Fun& t = *Functions().at(0);
    EXPECT_EQ(int{t.SrcBltIn}, 0);
    EXPECT_STREQ(t.pSrcCid, "ABC");
    // The two lists must not be mixed up: N belongs to the source function ADDONE_INT, X to AddTwo
    // itself.
    EXPECT_EQ(Names(t.Rel.MVS61.pFunParm), "N:INTEGER");
    EXPECT_EQ(Names(t.pFunParm), "X:INTEGER");
}

TEST_F(MvsRtn, ATableFunctionsResultColumns)
{
    ASSERT_EQ(Get('F', "Split"), 0) << Edata().Token1;
    const s_Db2UDB_Fun& s = *Functions().at(0);
    EXPECT_EQ(s.Type, 'T');
    ASSERT_NE(s.pFunRets, nullptr);
    EXPECT_EQ(s.pFunRets->Type, 4);
    EXPECT_EQ(Names(s.pFunRets), "POS:INTEGER WORD:VARCHAR");
    EXPECT_EQ(s.pFunCast, nullptr);
    // The two columns in the list agree with the count in the attributes. A table function has no
    // cast list at all, where a scalar one has at least an empty list.
    EXPECT_EQ(s.Rel.MVS61.ResultCols, 2);
    EXPECT_EQ(s.Rel.MVS61.Cardinality, 42);   // truncated toward zero
}

TEST_F(MvsRtn, ProceduresWithTheirModes)
{
    ASSERT_EQ(Get('P', "Transfer"), 0) << Edata().Token1;
    EXPECT_EQ(prc.DB2Cnt, 1);
    auto* p = static_cast<const s_Db2UDB_Prc*>(prc.pDB2Proc);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(prc.pDB2Fun, nullptr);
    EXPECT_STREQ(p->pSpecTxt, "TRANSFER");
    EXPECT_EQ(p->Language, 'B');
    EXPECT_EQ(p->ParmStyle, 'E');
    EXPECT_EQ(p->SQLAccess, 'M');
    EXPECT_EQ(p->ResultSet, 2);
    EXPECT_EQ(std::string(p->ExtSrcName, p->ExtSrcLen), "XFERPGM");
    const s_IntDb2MVS61_Prc& a = p->Rel.MVS61;
    EXPECT_EQ(a.ASUTime, 800);
    EXPECT_STREQ(a.pCollectionID, "PCOLL");
    EXPECT_STREQ(a.pWLMEnvironment, "WLMPROC");
    EXPECT_STREQ(a.pRunOptions, "TRAP(ON)");
    EXPECT_EQ(int{a.CommitOnRet}, 1);
    EXPECT_EQ(int{a.SameWLMEnv}, 1);
    EXPECT_EQ(a.Security, 'U');
    ASSERT_NE(p->pPrcParm, nullptr);
    EXPECT_EQ(p->pPrcParm->Type, 5);
    EXPECT_EQ(Names(p->pPrcParm), "FROMACCT:INTEGER RESULT:CHAR AMOUNT:DECIMAL");
    // The modes are read in parameter order: FROMACCT goes in, RESULT comes out and AMOUNT goes
    // both ways.
    EXPECT_EQ(std::string() + p->pPrcParm->Parms[0].ParmMode + p->pPrcParm->Parms[1].ParmMode +
                  p->pPrcParm->Parms[2].ParmMode,
              "IOB");
    EXPECT_EQ(p->pPrcParm->Parms[1].ForBit, 'Y');

    // No parameters: no list and no section 69; an empty collection null.
    Fresh();
    ASSERT_EQ(Get('P', "Ping"), 0);
    p = static_cast<const s_Db2UDB_Prc*>(prc.pDB2Proc);
    EXPECT_EQ(p->pPrcParm, nullptr);
    EXPECT_TRUE(Inputs(69).empty());
    // A procedure's empty collection and WLM names are null, whereas the second AddOne overload
    // has "" in the same two fields. Code that handles both kinds has to test for null first.
    EXPECT_EQ(p->Rel.MVS61.pCollectionID, nullptr);
    EXPECT_EQ(p->Rel.MVS61.pWLMEnvironment, nullptr);
    EXPECT_EQ(p->Rel.MVS61.pRunOptions, nullptr);
}

TEST_F(MvsRtn, RequestsThatReadNothing)
{
    struct Case {
        char sub, req;
        const char *owner, *name;
        int16_t rc;
        // Tells whether the request records 7071 in the error record. The request for 'O' returns
        // 7071 without doing so.
        bool token;
    };
    const Case cases[] = {
        {'F', 'B', "ABC", "Nope", 7071, true},              // no routine
        {'P', 'B', "ABC", "AddOne", 7071, true},            // a function is no procedure
        {'F', 'T', "ABC", "AddOne", 0, false},              // no texts in this release
        {'O', 'B', "ABC", "AddOne", 7071, false},           // no packages
        {'F', 'B', "ABCDEFGHI", "AddOne", 7071, true},      // an owner over 8
        {'P', 'B', "ABC", "A_name_of_19_chars_", 7071, true}, // a name over 18
    };
    for (const Case& k : cases) {
        Fresh();
        // A value the driver would not set by itself. If it is still there afterwards, the request
        // left the error record alone; a start value of 0 could not show that.
        Edata().ExtCode = 1234;
        EXPECT_EQ(Get(k.sub, k.name, k.req, k.owner), k.rc) << k.sub << k.req << k.name;
        EXPECT_EQ(prc.pDB2Fun, nullptr);
        EXPECT_EQ(prc.pDB2Proc, nullptr);
        EXPECT_EQ(prc.DB2Cnt, 0);
        EXPECT_EQ(Edata().ExtCode, k.token ? 7071 : 1234) << k.sub << k.req << k.name;
        EXPECT_EQ(Traced("EXCP"), 0);
        // These requests must be settled before the database is asked. The first two cases are
        // left out because it takes a statement to learn that the name has no such routine.
        if (k.sub == 'O' || k.req == 'T' || std::strlen(k.owner) > 8 || std::strlen(k.name) > 18) {
            EXPECT_EQ(Statements(), 0) << k.sub << k.req << k.name;
        }
    }
    // The error record still holds what the last case left, so this line depends on the
    // 19-character name staying at the end of the table.
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=A_name_of_19_chars_");
}

TEST_F(MvsRtn, RowsThatFitNoListAreSkipped)
{
    // Count 1, two parameter rows, an 'S' row of an external function, a
    // 'C' row past the result list; a negative result column count of a
    // table function leaves room for none. NaN cardinality is 0.
    const auto fun = [](const char* type, int64_t parms, int64_t cols, double card) {
        // The values stand in the order in which section 65 returns its columns, so a value added
        // or moved here shifts the ones behind it into the wrong fields.
        R r;
        r.push_back(V{std::string("SPEC1")});
        r.push_back(V{std::string("E")});
        r.push_back(V{std::string(type)});
        r.push_back(V{parms});
        for (int i = 0; i < 3; ++i)
            r.push_back(V{std::string("N")});
        r.push_back(V{int64_t{0}});
        for (int i = 0; i < 5; ++i)
            r.push_back(V{std::string("N")});
        r.push_back(V{card});
        r.push_back(V{std::string("C")});
        r.push_back(V{std::string("D")});
        r.push_back(V{std::string("C")});
        r.push_back(V{std::string("N")});
        r.push_back(V{std::string("N")});
        r.push_back(V{int64_t{0}});
        r.push_back(V{std::string("W")});
        r.push_back(V{std::string("S")});
        r.push_back(V{std::string("D")});
        // 254 characters without a trailing blank fill the external name, so trimming finds
        // nothing to remove and the length must come out as 254.
        r.push_back(V{std::string(254, 'e')});
        r.push_back(V{std::string("")});
        r.push_back(V{std::string("")});
        r.push_back(V{std::string("")});
        r.push_back(V{std::string("N")});
        r.push_back(V{std::string("E")});
        r.push_back(V{cols});
        r.push_back(V{int64_t{7}});
        return r;
    };
    const auto parm = [](const char* kind, const char* name) {
        return R{V{std::string(kind)}, V{int64_t{1}}, V{std::string("SYSIBM  ")}, V{std::string("INTEGER")},
                 V{int64_t{4}}, V{int64_t{0}}, V{std::string(" ")}, V{std::string(name)}, V{std::string("N")},
                 V{int64_t{496}}, V{std::string(" ")}, V{std::string(" ")}};
    };
    vymdb2rt::Script("RX0CD229", 65, {}, {fun("S", 1, 1, std::numeric_limits<double>::quiet_NaN())});
    vymdb2rt::Script("RX0CD229", 67, {},
                     {parm("P", "A"), parm("P", "B"), parm("S", "S"), parm("C", "C1"), parm("C", "C2")});
    ASSERT_EQ(Get('F', "Scripted"), 0) << Edata().Token1;
    const s_Db2UDB_Fun& f = *Functions().at(0);
    // With room for one parameter, A is taken and B is dropped. In the same way C1 fills the
    // single result column and C2 is dropped, so a row too many never writes behind its list.
    EXPECT_EQ(Names(f.pFunParm), "A:INTEGER");
    EXPECT_EQ(Names(f.pFunRets), "C1:INTEGER");
    // The scripted function has mode 'E', so there is no source list for the 'S' row to go to.
    EXPECT_EQ(f.Rel.MVS61.pFunParm, nullptr);
    EXPECT_EQ(f.Rel.MVS61.Cardinality, 0);
    EXPECT_EQ(f.ExtSrcLen, 254);   // the whole field, never past it
    EXPECT_EQ(Traced("SL16"), 0);   // level 16 is not on here

    // The first pair of scripted rows is cleared so that the second function is read from its own
    // rows.
    vymdb2rt::Reset();
    vymdb2rt::Script("RX0CD229", 65, {}, {fun("T", -3, -2, -5.0)});
    vymdb2rt::Script("RX0CD229", 67, {}, {parm("P", "A"), parm("R", "R1")});
    ASSERT_EQ(Get('F', "Scripted"), 0) << Edata().Token1;
    const s_Db2UDB_Fun& t = *Functions().at(0);
    EXPECT_EQ(t.pFunParm, nullptr);   // a negative count is 0: no list
    ASSERT_NE(t.pFunRets, nullptr);
    // The two negative counts end differently: -3 parameters give no list at all, while -2 result
    // columns give a list with no entries.
    EXPECT_EQ(t.pFunRets->ParmCnt, 0);
    EXPECT_EQ(t.Rel.MVS61.Cardinality, 0);
}

TEST_F(MvsRtn, AFaultAtTheThirdFetchOfAFunctionsRowsFailsTheRead)
{
    // Section 67 of Money: its seventh row is the third S row's successor;
    // the third FETCH fails, the next bracket reads the routine whole.
    ExpectFetchFaultPassedOn("RX0CD229", 67, 3, [&] { return Get('F', "Money"); });
    // prc now holds the repeated read, so the full lists below show that nothing of the
    // interrupted one was kept.
    const s_Db2UDB_Fun& m = *Functions().at(0);
    EXPECT_EQ(Names(m.pFunParm), "A:INTEGER B:DOUBLE C:CHARACTERS");
    EXPECT_EQ(m.Rel.MVS61.pFunParm->ParmCnt, 3);
    // The same check for a procedure's parameter rows and, below, for the routine rows. Transfer
    // has three parameters and AddOne two overloads, so in both a second FETCH fails after one row
    // has already been taken.
    ExpectFetchFaultPassedOn("RX0CD229", 69, 2, [&] { return Get('P', "Transfer"); });
    ExpectFetchFaultPassedOn("RX0CD229", 65, 2, [&] { return Get('F', "AddOne"); });
}

// ---- DdlPRC and DdlFUN ----------------------------------------------------------------------
TEST_F(MvsRtn, DataDefinitionSetsCopyTheCachedOnes)
{
    ASSERT_EQ(Get('P', "Transfer"), 0);
    s_CSSIntPrc ip = CachedPrc("Transfer");
    s_CSSDDL_Procedure dp{};
    ASSERT_EQ(MvsDdlPRC(&ip, &dp, 0), 0);
    // The set lies inside the area of dp itself, so pd is valid as long as dp lives and is not
    // cleared.
    auto* pd = reinterpret_cast<const s_Db2MVS61_Prc*>(dp.DbmsData.Area);
    EXPECT_EQ(pd->SetCnt, 1);
    ASSERT_NE(pd->pPrcSet, nullptr);
    const s_CSSDDL_DB2Proc& ps = *pd->pPrcSet;
    auto* cached = static_cast<const s_Db2UDB_Prc*>(prc.pDB2Proc);
    // Equal pointers show that the specific name is shared with the cached procedure. The run
    // options below have equal text at different addresses, so those were copied.
    EXPECT_EQ(ps.pSpecTxt, cached->pSpecTxt);   // the same shared text
    EXPECT_EQ(std::string(ps.ExtSrcName, ps.ExtSrcLen), "XFERPGM");
    EXPECT_STREQ(ps.Rel.MVS61.pRunOptions, "TRAP(ON)");
    EXPECT_NE(ps.Rel.MVS61.pRunOptions, cached->Rel.MVS61.pRunOptions);   // a copy of its own
    EXPECT_EQ(ps.Rel.MVS61.SQLAccess, 'M');
    EXPECT_EQ(int{ps.Rel.MVS61.CommitOnRet}, 1);
    ASSERT_NE(ps.pPrcParm, nullptr);
    EXPECT_EQ(ps.pPrcParm->ParmCnt, 3);
    EXPECT_EQ(ps.pPrcParm->Parms[2].Parm.ParmMode, 'B');

    // Functions: a list left null when it holds nothing; the source list
    // only for a sourced function; NoSql for 'N'.
    ASSERT_EQ(Get('F', "AddOne"), 0);
    s_CSSIntFun iff = CachedFun("AddOne");
    s_CSSDDL_Function df{};
    ASSERT_EQ(MvsDdlFUN(&iff, &df, 0), 0);
    auto* fd = reinterpret_cast<const s_Db2MVS61_Fun*>(df.DbmsData.Area);
    // Both overloads go into the set and keep their order, so f1 is the function with run options
    // and a cast list and f2 the one without.
    EXPECT_EQ(fd->SetCnt, 2);
    const s_CSSDDL_DB2Func& f1 = *fd->pFunSet;
    ASSERT_NE(f1.pFunCast, nullptr);
    EXPECT_EQ(f1.pFunCast->Parms[0].Parm.RDBType, 25);
    EXPECT_EQ(int{f1.Rel.MVS61.NoSql}, 0);
    EXPECT_EQ(int{f1.Rel.MVS61.SameWLM}, 1);
    EXPECT_EQ(f1.Rel.MVS61.Cardinality, INT32_MAX);
    const s_CSSDDL_DB2Func& f2 = *f1.pNext;
    EXPECT_EQ(f2.pFunCast, nullptr);   // its cast list is empty
    EXPECT_EQ(int{f2.Rel.MVS61.NoSql}, 1);
    EXPECT_EQ(f2.Rel.MVS61.pRunOptions, nullptr);

    ASSERT_EQ(Get('F', "Money"), 0);
    // Get has cleared prc and filled it with Money, so the cached record has to be built again;
    // the old iff still points at AddOne's functions.
    iff = CachedFun("Money");
    df = s_CSSDDL_Function{};
    ASSERT_EQ(MvsDdlFUN(&iff, &df, 0), 0);
    fd = reinterpret_cast<const s_Db2MVS61_Fun*>(df.DbmsData.Area);
    ASSERT_NE(fd->pFunSet->Rel.MVS61.pFunParm, nullptr);
    EXPECT_EQ(fd->pFunSet->Rel.MVS61.pFunParm->ParmCnt, 3);

    // A procedure's empty list is copied (the asymmetry): a scripted
    // parameter count of 1 whose rows never come.
    vymdb2rt::Script("RX0CD229", 69, {}, {});
    ASSERT_EQ(Get('P', "Transfer"), 0);
    // Replacing the pointer is enough. The name and the count of one procedure are unchanged from
    // the record built at the start of the test.
    ip.pDB2Proc = prc.pDB2Proc;
    dp = s_CSSDDL_Procedure{};
    ASSERT_EQ(MvsDdlPRC(&ip, &dp, 0), 0);
    pd = reinterpret_cast<const s_Db2MVS61_Prc*>(dp.DbmsData.Area);
    ASSERT_NE(pd->pPrcSet->pPrcParm, nullptr);
    EXPECT_EQ(pd->pPrcSet->pPrcParm->ParmCnt, 0);
}

TEST_F(MvsRtn, ADataDefinitionHeapFailureIs7080WithOneShift)
{
    // Both routines are read while the data definition heap is still in place. The second Get
    // replaces prc, but ip already has the pointer to the procedure.
    ASSERT_EQ(Get('P', "Transfer"), 0);
    s_CSSIntPrc ip = CachedPrc("Transfer");
    ASSERT_EQ(Get('F', "AddOne"), 0);
    s_CSSIntFun iff = CachedFun("AddOne");
    td()->pCssTb = nullptr;   // no data definition heap
    const std::function<int16_t()> calls[] = {
        [&] {
            s_CSSDDL_Procedure dp{};
            return MvsDdlPRC(&ip, &dp, 0);
        },
        [&] {
            s_CSSDDL_Function df{};
            return MvsDdlFUN(&iff, &df, 0);
        },
    };
    const char* names[] = {"PrcDDLObj", "FunDDLObj"};
    for (int i = 0; i < 2; ++i) {
        Fresh();
        // The code 1234 and the token "earlier" stand for an error already on record. When 7080 is
        // set they must move to AuxCode and Token2. A second shift would push them out and leave
        // 7080 and the object's name there instead.
        Edata().ExtCode = 1234;
        KqtSetToken(Edata().Token1, "earlier");
        EXPECT_EQ(calls[i](), 7080);
        EXPECT_EQ(Edata().ExtCode, 7080);
        EXPECT_STREQ(Edata().Token1, names[i]);
        EXPECT_EQ(Edata().AuxCode, 1234);
        EXPECT_STREQ(Edata().Token2, "earlier");
        EXPECT_EQ(Traced("EXCP", i ? "CSSDB2V0610DdlFUN" : "CSSDB2V0610DdlPRC", "Error Exit"), 1);
    }
    // The checks in the loop are EXPECTs, which do not end the test, so the block is put back even
    // when one of them fails.
    td()->pCssTb = &tb;
}

// ---- FLst ---------------------------------------------------------------------------------
TEST_F(MvsRtn, RoutineListsByKindAndSection)
{
    struct Case {
        int16_t sub, mode;
        const char *cid, *name;
        int section;
        const char* inputs;
        const char* listed;
    };
    // SelMode picks the section, 79 plus the mode: 0 for two plain names, 1 for a creator pattern,
    // 2 for a name pattern, 3 for both. SubType fills t1 and t2: 1 asks for 'P', 2 for 'F', 3 for
    // both, with 'Z' in the place of the kind not wanted. AddOne is listed twice because it has
    // two overloads.
    const Case cases[] = {
        {1, 0, "ABC", "Transfer", 79, "cname='ABC', tname='Transfer', t1='P', t2='Z'", "ABC.Transfer:P"},
        {2, 2, "ABC", "Add%", 81, "cname='ABC', tname='Add%', t1='Z', t2='F'", "ABC.AddOne:F ABC.AddOne:F ABC.AddTwo:F"},
        {3, 3, "AB%", "%", 82, "cname='AB%', tname='%', t1='P', t2='F'",
         "ABC.AddOne:F ABC.AddOne:F ABC.AddTwo:F ABC.Money:F ABC.Ping:P ABC.Split:F ABC.Transfer:P"},
        {1, 1, "A%", "AddOne", 80, "cname='A%', tname='AddOne', t1='P', t2='Z'", nullptr},
    };
    for (const Case& k : cases) {
        Fresh();
        const int16_t rc = List(k.sub, k.cid, k.name, k.mode);
        EXPECT_EQ(Inputs(k.section), std::vector<std::string>{k.inputs}) << k.section;
        EXPECT_EQ(lst.NumRecs, 0);   // the caller's
        // A null list marks the case that must find nothing: AddOne exists, but as a function, and
        // SubType 1 asks for procedures.
        if (!k.listed) {
            EXPECT_EQ(rc, 7071);
            EXPECT_EQ(lst.pPrcList, nullptr);
            EXPECT_EQ(Traced("EXCP"), 0);
            EXPECT_STREQ(Edata().Token1, "Cid=A%,Tbl=AddOne");
            continue;
        }
        EXPECT_EQ(rc, 0) << Edata().Token1;
        EXPECT_EQ(Listed(), k.listed) << k.section;
    }
    Fresh();
    // 3 is the highest mode with a section, so 4 is the first value past the range.
    EXPECT_EQ(List(3, "ABC", "X", 4), 7071);   // SelMode out of range: nothing run
    EXPECT_EQ(Statements(), 0);
}

}  // namespace

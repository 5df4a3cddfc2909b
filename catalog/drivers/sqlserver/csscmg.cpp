// csscmg - triggers and routines of the SQL Server drivers (module
// csscm80g): a table's trigger set (GTri 'B': CSSTRIGGER, 6.5
// CSSGETTRIGGER) and one trigger's text (GTri 'T': CSSTRIGTEXT, 6.5
// CSSGETTRIGTEXT) in a buffer that grows in 512-byte steps, handed over with
// its size; one procedure or function (GPrc 'B': CSSGETPROC, CSSGETFUNC) and
// its text ('T': CSSGETPROCTEXT, CSSGETFUNCTEXT) the same way; the routine
// list (FLst, CSSGETPROCLIST); the internalise members, which have nothing
// to move, and the data definition members (the trigger's Append letter).
#include "cssmint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int32_t kTextStep = 512;
constexpr int32_t kTextFirstMin = 8;   // the first buffer holds at least this
// and at most this: a larger cached length (a damaged catalog row may claim
// gigabytes) is reached by growing as the pieces come.
constexpr int32_t kTextFirstMax = 1 << 20;

// The buffer size to ask for a text of `len` bytes: 2000 and 7.0 the next
// multiple of 8 above it, 6.5 the length and its terminator.
int32_t TextSize(const MssCall& c, int32_t len)
{
    if (len < 0)
        len = 0;
    return c.R.Mss65 ? len + 1 : (len + 8) & ~int32_t{7};
}

// What one text read needs of its member: the traces and tokens.
struct TextKind {
    std::function<int16_t()> NoArea;             // 7060 exit
    std::function<int16_t()> None;               // 7071 exit
    std::function<void(int32_t, int32_t)> Bad;   // a skipped row's trace (its length, its stored length)
    bool Blank = false;                          // the buffer filled with blanks (Sybase)
    std::string Object = "";                     // "trigger dbo.t1", what a skipped row's notice names
};

// Sybase 12.5.0 and 11.9.2 lay a text out by each row's stored length
// ("@Datlen"); 11.3 places the rows one after the other, as SQL Server does.
bool LaidText(const MssCall& c)
{
    return c.R.Syb() && !c.R.Syb11;
}

// Whether the release has functions besides procedures: 2000 and Sybase 12.5.0.
bool HasFunctions(const MssCall& c)
{
    return c.R.Syb() ? c.R.Ver == 15 : c.R.Ver == 26;
}

// Reads the text of object `id` with the built statement into `b`, starting
// with `first` bytes. 0 (the text terminated in b), or the member's result
// with the buffer given back.
int16_t ReadText(MssCall& c, int32_t id, int32_t first, CssTextArea& b, const TextKind& k)
{
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_TRITXT));
    in.SetInt(0, id);
    b.Blank = k.Blank;
    if (!b.Reserve(std::clamp(first, kTextFirstMin, kTextFirstMax)))
        return k.NoArea();
    const bool laid = LaidText(c);
    auto fail = [&](int16_t rc) {
        b.Release();
        return rc;
    };
    int rows = 0;
    const int16_t rc = MssTextRows(c, in, out, [&](const char* text, int32_t len) -> int16_t {
        ++rows;
        // The stored length: how far the row advances the text.
        const int32_t stored = laid ? out.Int(0) : len;
        if (len < 1 || len > 255 || stored < 1 || stored > 255) {
            if (!c.R.Mss65) {
                k.Bad(len, stored);
                MssPieceSkipped(c, k.Object, len, stored);
            }
            return 0;
        }
        // A row longer than its stored length gives what fits in it.
        return b.Add(text, len < stored ? len : stored, stored) ? 0 : k.NoArea();
    });
    if (rc)
        return fail(rc);
    if (rows == 0)
        return fail(k.None());
    return 0;
}

// GTri 'B': one element per trigger of the table.
int16_t TriggerSet(MssCall& c, s_CSS_TrigRec* q)
{
    s_CSS_IntTbl* tbl = q->pTbl;
    MssNames nm = MssNamesOf(tbl);
    if (int16_t rc = MssTblStart(c, __LINE__, tbl, nm, "%s.%s.%s"))
        return rc;
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_TRIREC));
    in.SetInt(0, tbl->DBMSIntID);
    if (int16_t rc = MssStatementFor(c, c.R.Mss65 ? "CSSGETTRIGGER" : "CSSTRIGGER", 1, tbl->pDBAlias, false))
        return rc;
    // Sybase as 6.5: the events by the trigger's number, with 12.5.0's and
    // 11.9.2's second status after them.
    const bool m65 = c.R.Mss65 || c.R.Syb(), has2000 = c.R.Ver == 26, status2 = LaidText(c);
    // Columns: Id, Uid, then 2000 and 7.0 Status, Disabled, (2000) InsteadOf,
    // TextLen; 6.5 and Sybase TextLen, InsId, UpdId, DelId, (Sybase 12.5.0
    // and 11.9.2) ObjectStatus2; then Owner and Name.
    const int textLen = m65 ? 2 : has2000 ? 5 : 4, owner = status2 ? 7 : m65 ? 6 : has2000 ? 6 : 5;
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hTrgHeap, &q->pTrgSet, &count,
        [&](s_CSS_TrigSet* e) -> int16_t {
            e->DBMSIntId = out.Int(0);
            e->CidIntId = out.Int(1);
            e->TextLen = TextSize(c, out.Int(textLen));
            if (m65) {
                e->Ins = out.Int(3) == e->DBMSIntId ? 'Y' : 'N';
                e->Upd = out.Int(4) == e->DBMSIntId ? 'Y' : 'N';
                e->Del = out.Int(5) == e->DBMSIntId ? 'Y' : 'N';
                // Bits 20 to 22 of the second status disable it.
                e->Enabled = !status2 || (out.Int(6) & 0x700000) == 0;
                e->Timing = 'X';
            } else {
                const int32_t status = out.Int(2);
                e->Ins = status & 0x400 ? 'Y' : 'N';
                e->Upd = status & 0x200 ? 'Y' : 'N';
                e->Del = status & 0x100 ? 'Y' : 'N';
                e->Enabled = out.Int(3) != 1;
                e->Timing = has2000 ? (out.Int(4) == 1 ? 'I' : 'A') : 'X';
            }
            e->Mode = 'S';
            if (!MssName(out, owner, e->Owner, sizeof e->Owner))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Owner");
            if (!MssName(out, owner + 1, e->Name, sizeof e->Name))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
            if ((c.R.Ver == 25 || c.R.Syb()) && KqtTrcLevelOn(&c.Fr.f, 16))
                KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "Trigger Record %s.%s.%s->%s.%s SPLen=%ld TriLen=%ld",
                       nm.Alias, nm.Cid, nm.Name, e->Owner, e->Name, static_cast<long>(out.Int(textLen)),
                       static_cast<long>(e->TextLen));
            return 0;
        },
        [&] { return MssNoElement(c, __LINE__, "GetTriEle %s.%s", nm.Cid, nm.Name); });
    q->NumRec = static_cast<int16_t>(count);   // the elements linked, also after a failure
    if (rc)
        return rc;
    if (count == 0)
        return MssNotFound(c, __LINE__, "%s.%s,%s", nm.Alias, nm.Cid, nm.Name);
    return MssSuccess(c, __LINE__, "Success");
}

// GTri 'T': the text of the cached trigger pTri.
int16_t TriggerText(MssCall& c, s_CSS_TrigRec* q)
{
    s_CSS_IntTri* tri = q->pTri;
    const s_CSS_IntTbl* tbl = q->pTbl ? q->pTbl : tri ? tri->pTbl : nullptr;
    MssNames nm = MssNamesOf(tbl);
    const char* owner = tri && tri->pOwner ? tri->pOwner : "";
    const char* name = tri && tri->pName ? tri->pName : "";
    MssEntry(c, __LINE__, "%s.%s.%s", nm.Alias, owner, name);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    if (!tri || !tbl)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pTri");
    q->pText = nullptr;
    if (int16_t rc = MssStatementFor(c, c.R.Mss65 ? "CSSGETTRIGTEXT" : "CSSTRIGTEXT", 1, tbl->pDBAlias, false))
        return rc;
    CssTextArea b{kTextStep};
    TextKind k{[&] { return MssNoElement(c, __LINE__, "TrgText %s.%s", owner, name); },
               [&] { return MssNotFound(c, __LINE__, "%s.%s,%s", nm.Alias, owner, name); },
               [&](int32_t len, int32_t stored) {
                   if (!KqtTrcLevelOn(&c.Fr.f, 16))
                       return;
                   if (LaidText(c))
                       KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__,
                              "Bad Text Record Len %s.%s.%s->%s.%s SPLen=%hd MaxLen=%hd", nm.Alias, nm.Cid, nm.Name,
                              owner, name, static_cast<int16_t>(len), static_cast<int16_t>(stored));
                   else
                       KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "Bad Text Record Len %s.%s.%s->%s.%s SPLen=%hd",
                              nm.Alias, nm.Cid, nm.Name, owner, name, static_cast<int16_t>(len));
               },
               c.R.Syb(), std::string("trigger ") + owner + "." + name};
    if (int16_t rc = ReadText(c, tri->DBMSIntId, tri->TextLen, b, k))
        return rc;
    q->pText = b.Text;
    q->TextLen = b.Cap;
    // 6.5 leaves the cached size as it was.
    if (!c.R.Mss65)
        tri->TextLen = b.Used + 1;
    if (KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "Trigger Record %s.%s.%s->%s.%s MaxLen=%ld TriLen=%ld", nm.Alias,
               nm.Cid, nm.Name, owner, name, static_cast<long>(b.Cap), static_cast<long>(tri->TextLen));
    return MssSuccess(c, __LINE__, "Success");
}

// 7021 with "%s.%s": no routine listed (not an error record).
int16_t NoRoutines(MssCall& c, int32_t line, const char* cid, const char* name)
{
    ENV_ThrdDesc* td = c.Td();
    std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "%s.%s", cid, name);
    td->Edata.ExtCode = CSSERR_OBJ_NOT_FOUND;
    KqtSetToken(td->Edata.Token1, td->WorkBuff);
    return CssDrvFailTail(c.Fr, c.Site, c.Title, CSSERR_OBJ_NOT_FOUND, line, true, false, [&] { MssClose(c); });
}

// GPrc 'B': the routine's numbers, text size and names as the database spells them.
int16_t RoutineBasics(MssCall& c, s_CSS_ProcRec* q, bool function)
{
    MssRec in(c.List(MSS_PRCSQC)), out(c.List(MSS_PRCREC));
    // A name longer than the release's names cannot be found in it.
    if (!in.SetText(0, q->Owner) || !in.SetText(1, q->Name))
        return MssNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name);
    const bool syb = c.R.Syb();
    // Sybase asks one procedure for both kinds, 12.5.0 with the kind (4, 12).
    if (syb && in.List->NumCols > 2)
        in.SetInt(2, function ? 12 : 4);
    if (int16_t rc = MssStatementFor(c, function && !syb ? "CSSGETFUNC" : "CSSGETPROC", 2, q->pDBA, true))
        return rc;
    int16_t rc = MssOneRow(c, &in, out);
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name);
    if (rc)
        return MssFailTail(c, rc, __LINE__);
    q->DBMSIntId = out.Int(0);
    q->CidIntId = out.Int(1);
    q->TextPLen = TextSize(c, out.Int(2));
    // Sybase: the procedure mode in bits 4 and 5 of the second status
    // (11.3's 16 bits sign-extended), then the names.
    const int name = syb ? 4 : 3;
    if (syb) {
        q->DB2Cnt = static_cast<int16_t>((out.Int(3) / 16) & 3);
        if (!HasFunctions(c))
            q->SubType = 'P';
    }
    // Terminated copies; a name the element cannot hold is refused.
    if (!MssName(out, name, q->Owner, sizeof q->Owner))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Owner");
    if (!MssName(out, name + 1, q->Name, sizeof q->Name))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
    if (syb && KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "%s Record %s.%s SPLen=%ld PrcLen=%ld",
               function ? "Function" : "Procedure", q->Owner, q->Name, static_cast<long>(out.Int(2)),
               static_cast<long>(q->TextPLen));
    return MssSuccess(c, __LINE__, "Success");
}

// GPrc 'T': the routine's text, starting with TextPLen bytes.
int16_t RoutineText(MssCall& c, s_CSS_ProcRec* q, bool function)
{
    q->pTextP = nullptr;
    // 2000 hands the whole statement over, 7.0 and 6.5 from the "{call ",
    // Sybase from the owner (one procedure for both kinds).
    const bool syb = c.R.Syb();
    if (int16_t rc = MssStatementFor(c, function && !syb ? "CSSGETFUNCTEXT" : "CSSGETPROCTEXT", 1, q->pDBA,
                                     c.R.Ver == 26))
        return rc;
    CssTextArea b{kTextStep};
    TextKind k{[&] { return MssNoElement(c, __LINE__, "PrcText %s.%s", q->Owner, q->Name); },
               [&] { return MssNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name); },
               [&](int32_t len, int32_t stored) {
                   if (!KqtTrcLevelOn(&c.Fr.f, 16))
                       return;
                   if (LaidText(c))
                       KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "Bad Text Record Len %s.%s SPLen=%hd MaxLen=%hd",
                              q->Owner, q->Name, static_cast<int16_t>(len), static_cast<int16_t>(stored));
                   else
                       KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "Bad Text Record Len %s.%s SPLen=%hd", q->Owner,
                              q->Name, static_cast<int16_t>(len));
               },
               LaidText(c),   // 11.3 fills no blanks in a routine's text
               std::string(function ? "function " : "procedure ") + q->Owner + "." + q->Name};
    if (int16_t rc = ReadText(c, q->DBMSIntId, q->TextPLen, b, k))
        return rc;
    q->pTextP = b.Text;
    q->TextPLen = b.Cap;
    if (syb && KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "%s Record %s.%s MaxLen=%ld", function ? "Function" : "Procedure",
               q->Owner, q->Name, static_cast<long>(b.Cap));
    return MssSuccess(c, __LINE__, "Success");
}

// The routine list's rows from the built statement: ProcName at column
// `name`, CreatorID after it, each row's kind by `kind()`; 0 with NumRecs,
// 7021 when none came back, or the member's result.
template <class Kind>
int16_t RoutineRows(MssCall& c, s_CSS_FLCtlRec* q, MssRec& in, MssRec& out, int name, Kind kind)
{
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hListHeap, &q->pPrcList, &count,
        [&](s_CSSProcList* e) -> int16_t {
            if (!MssName(out, name, e->ProcName, sizeof e->ProcName))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ProcName");
            if (!MssName(out, name + 1, e->CreatorID, sizeof e->CreatorID))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CreatorID");
            e->SubType = kind();
            return 0;
        },
        [&] { return MssNoElement(c, __LINE__, "GetPrcEle %s.%s", q->CidName, q->PrcName); });
    if (rc)
        return rc;
    if (count == 0)
        return NoRoutines(c, __LINE__, q->CidName, q->PrcName);
    q->NumRecs = count;
    return MssSuccess(c, __LINE__, "Success");
}

// FLst of the Sybase releases (CSSGETPROCLST): 12.5.0 asks for the kinds by
// their codes (4 procedures, 12 functions, 0 a kind left out) and answers
// each row's kind; 11.9.2 and 11.3 list procedures only. A request for
// packages only finds none without a call.
int16_t SybRoutineList(MssCall& c, s_CSS_FLCtlRec* q)
{
    const bool kinds = HasFunctions(c);
    if (kinds ? q->SubType == 4 : !(q->SubType & 1))
        return NoRoutines(c, __LINE__, q->CidName, q->PrcName);
    MssRec in(c.List(kinds ? MSS_FLTSQC : MSS_PRCSQC)), out(c.List(MSS_FLTREC));
    if (!in.SetText(0, q->CidName) || !in.SetText(1, q->PrcName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    if (kinds) {
        in.SetInt(2, q->SubType & 1 ? 4 : 0);
        in.SetInt(3, q->SubType & 2 ? 12 : 0);
    }
    if (int16_t rc = MssStatementFor(c, c.R.ProcList, 0, q->pDBA, true))
        return rc;
    return RoutineRows(c, q, in, out, 0, [&] { return kinds && out.Int(2) == 12 ? 'F' : 'P'; });
}

}  // namespace

int16_t MssGTri(CSS_HCONN hCtlgConn, s_CSS_TrigRec* q)
{
    MssCall c('g', "GTri", "Get Trigger Failure", hCtlgConn);
    if (!q)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pBTri");
    if (q->ReqType == 'B')
        return TriggerSet(c, q);
    if (q->ReqType == 'T')
        return TriggerText(c, q);
    return 0;
}

int16_t MssIntTRI(s_CSS_IntTri* t, s_CSS_TrigSet*, int16_t)
{
    MssCall c('g', "IntTRI", "", nullptr);
    MssNames nm = MssNamesOf(t ? t->pTbl : nullptr);
    MssEntry(c, __LINE__, "%s.%s", nm.Cid, nm.Name);
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssDdlTRI(s_CSS_IntTri* t, s_CSSDDL_Trigger* obj, int16_t)
{
    MssCall c('g', "DdlTRI", "", nullptr);
    MssNames nm = MssNamesOf(t ? t->pTbl : nullptr);
    MssEntry(c, __LINE__, "%s.%s", nm.Cid, nm.Name);
    // 6.5 and Sybase keep no trigger part.
    if (t && obj && !c.R.Mss65 && !c.R.Syb())
        obj->DbmsData.Area[0] = static_cast<uint8_t>(t->Append ? 'Y' : 'N');
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssGPrc(CSS_HCONN hCtlgConn, s_CSS_ProcRec* q)
{
    MssCall c('g', "GPrc", "Get Procedure Failure", hCtlgConn);
    if (!q)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pBPrc");
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    MssEntry(c, __LINE__, "%s.%s.%s", alias, q->Owner, q->Name);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    if (q->ReqType != 'B' && q->ReqType != 'T')
        return MssSuccess(c, __LINE__, "Success");
    // 7.0, 6.5, Sybase 11.9.2 and 11.3 have procedures only; 2000 and
    // Sybase 12.5.0 procedures and functions.
    const bool function = q->SubType == 'F';
    if ((!HasFunctions(c) || !function) && q->SubType != 'P')
        return MssNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name);
    return q->ReqType == 'B' ? RoutineBasics(c, q, function) : RoutineText(c, q, function);
}

int16_t MssFLst(CSS_HCONN hCtlgConn, s_CSS_FLCtlRec* q)
{
    MssCall c('g', "FLst", "Get ProcList Failure", hCtlgConn);
    if (!q)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pProcLst");
    MssEntry(c, __LINE__, "%s.=%s", q->CidName, q->PrcName);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    if (c.R.Syb())
        return SybRoutineList(c, q);
    const bool has2000 = c.R.Ver == 26;
    const bool procs = q->SubType & 1, funcs = has2000 && (q->SubType & 2);
    if (!procs && !funcs)
        return NoRoutines(c, __LINE__, q->CidName, q->PrcName);
    // 2000: the two kinds asked for with 1 (32 leaves one out), then the
    // patterns; 7.0 and 6.5: the patterns alone.
    MssRec in(c.List(has2000 ? MSS_FLTSQC : MSS_PRCSQC)), out(c.List(MSS_FLTREC));
    const int pat = has2000 ? 2 : 0;
    if (has2000) {
        in.SetInt(0, procs ? 1 : 32);
        in.SetInt(1, funcs ? 1 : 32);
    }
    if (!in.SetText(pat, q->CidName) || !in.SetText(pat + 1, q->PrcName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    if (int16_t rc = MssStatementFor(c, "CSSGETPROCLIST", has2000 ? 4 : 2, q->pDBA, true))
        return rc;
    return RoutineRows(c, q, in, out, has2000 ? 1 : 0, [&] { return has2000 && out.Int(0) != 1 ? 'F' : 'P'; });
}

int16_t MssDdlPRC(s_CSSIntPrc* p, s_CSSDDL_Procedure* obj, int16_t)
{
    MssCall c('g', "DdlPRC", "", nullptr);
    MssEntry(c, __LINE__, "%s.%s", p && p->pCid && p->pCid->pCIDName ? p->pCid->pCIDName : "",
             p && p->pName ? p->pName : "");
    // Sybase: the procedure mode its 'B' request handed over in DB2Cnt;
    // another value leaves the letter as it is.
    static const char kMode[] = {'N', 'Y', 'E'};
    if (p && obj && c.R.Syb() && p->DB2Cnt >= 0 && p->DB2Cnt < 3)
        reinterpret_cast<s_Sybase125_Prc*>(obj->DbmsData.Area)->ProcMode = kMode[p->DB2Cnt];
    return MssSuccess(c, __LINE__, "Success");
}

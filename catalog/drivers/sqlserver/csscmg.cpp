// csscmg - triggers and routines of the SQL Server drivers (module
// csscm80g): a table's trigger set (GTri 'B': CSSTRIGGER, 6.5
// CSSGETTRIGGER) and one trigger's text (GTri 'T': CSSTRIGTEXT, 6.5
// CSSGETTRIGTEXT) in a buffer that grows in 512-byte steps, handed over with
// its size; one procedure or function (GPrc 'B': CSSGETPROC, CSSGETFUNC) and
// its text ('T': CSSGETPROCTEXT, CSSGETFUNCTEXT) the same way; the routine
// list (FLst, CSSGETPROCLIST); the internalise members, which have nothing
// to move, and the data definition members (the trigger's Append letter).
#include "cssmint.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int32_t kTextStep = 512;
constexpr int32_t kTextFirstMin = 8;   // the first buffer holds at least this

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
    std::function<int16_t()> NoArea;    // 7060 exit
    std::function<int16_t()> None;      // 7071 exit
    std::function<void(int32_t)> Bad;   // a skipped row's trace
};

// Reads the text of object `id` with the built statement into `b`, starting
// with `first` bytes. 0 (the text terminated in b), or the member's result
// with the buffer given back.
int16_t ReadText(MssCall& c, int32_t id, int32_t first, CssTextArea& b, const TextKind& k)
{
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_TRITXT));
    in.SetInt(0, id);
    if (!b.Reserve(first < kTextFirstMin ? kTextFirstMin : first))
        return k.NoArea();
    auto fail = [&](int16_t rc) {
        b.Release();
        return rc;
    };
    int rows = 0;
    const int16_t rc = MssTextRows(c, in, out, [&](const char* text, int32_t len) -> int16_t {
        ++rows;
        if (len < 1 || len > 255) {
            if (!c.R.Mss65)
                k.Bad(len);
            return 0;
        }
        return b.Add(text, len) ? 0 : k.NoArea();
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
    const bool m65 = c.R.Mss65, has2000 = c.R.Ver == 26;
    // Columns: Id, Uid, then 2000 and 7.0 Status, Disabled, (2000) InsteadOf,
    // TextLen; 6.5 TextLen, InsId, UpdId, DelId; then Owner and Name.
    const int textLen = m65 ? 2 : has2000 ? 5 : 4, owner = m65 ? 6 : has2000 ? 6 : 5;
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
                e->Enabled = 1;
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
            if (c.R.Ver == 25 && KqtTrcLevelOn(&c.Fr.f, 16))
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
               [&](int32_t len) {
                   if (KqtTrcLevelOn(&c.Fr.f, 16))
                       KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "Bad Text Record Len %s.%s.%s->%s.%s SPLen=%hd",
                              nm.Alias, nm.Cid, nm.Name, owner, name, static_cast<int16_t>(len));
               }};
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
    if (int16_t rc = MssStatementFor(c, function ? "CSSGETFUNC" : "CSSGETPROC", 2, q->pDBA, true))
        return rc;
    int16_t rc = MssOneRow(c, &in, out);
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name);
    if (rc)
        return MssFailTail(c, rc, __LINE__);
    q->DBMSIntId = out.Int(0);
    q->CidIntId = out.Int(1);
    q->TextPLen = TextSize(c, out.Int(2));
    // Terminated copies; a name the element cannot hold is refused.
    if (!MssName(out, 3, q->Owner, sizeof q->Owner))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Owner");
    if (!MssName(out, 4, q->Name, sizeof q->Name))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
    return MssSuccess(c, __LINE__, "Success");
}

// GPrc 'T': the routine's text, starting with TextPLen bytes.
int16_t RoutineText(MssCall& c, s_CSS_ProcRec* q, bool function)
{
    q->pTextP = nullptr;
    // 2000 hands the whole statement over, 7.0 and 6.5 from the "{call ".
    if (int16_t rc = MssStatementFor(c, function ? "CSSGETFUNCTEXT" : "CSSGETPROCTEXT", 1, q->pDBA, c.R.Ver == 26))
        return rc;
    CssTextArea b{kTextStep};
    TextKind k{[&] { return MssNoElement(c, __LINE__, "PrcText %s.%s", q->Owner, q->Name); },
               [&] { return MssNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name); },
               [&](int32_t len) {
                   if (KqtTrcLevelOn(&c.Fr.f, 16))
                       KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "Bad Text Record Len %s.%s SPLen=%hd", q->Owner,
                              q->Name, static_cast<int16_t>(len));
               }};
    if (int16_t rc = ReadText(c, q->DBMSIntId, q->TextPLen, b, k))
        return rc;
    q->pTextP = b.Text;
    q->TextPLen = b.Cap;
    return MssSuccess(c, __LINE__, "Success");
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
    // 6.5 keeps no trigger part.
    if (t && obj && !c.R.Mss65)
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
    // 7.0 and 6.5 have procedures only; 2000 procedures and functions.
    const bool function = q->SubType == 'F';
    if ((c.R.Ver != 26 || !function) && q->SubType != 'P')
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
    const int name = has2000 ? 1 : 0;
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hListHeap, &q->pPrcList, &count,
        [&](s_CSSProcList* e) -> int16_t {
            if (!MssName(out, name, e->ProcName, sizeof e->ProcName))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ProcName");
            if (!MssName(out, name + 1, e->CreatorID, sizeof e->CreatorID))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CreatorID");
            e->SubType = has2000 && out.Int(0) != 1 ? 'F' : 'P';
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

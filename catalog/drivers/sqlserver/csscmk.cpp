// csscmk - rules, defaults and checks of the SQL Server drivers (module
// csscm80k): the checks of a table with their texts (GChk: CSSGETCHECK,
// then CSSEXPCHECK for each, a commit between), one rule or default by number or by
// creator and name with its text (GRul: CSSGETRULE or CSSFINDRULE, then
// CSSEXPRULE; GDft likewise), the rule and default lists (LLst,
// CSSGETRULELIST; ELst, CSSGETDFLTLIST), the internalise members, which
// have nothing to move, and the data definition members (DdlCHK writes the
// check's NoRepl; rules and defaults have no part of their own).
#include "cssmint.h"

#include <functional>

namespace {

// What differs between the rule and the default member.
struct RuleKind {
    const char* Get;          // procedure by number
    const char* Find;         // by creator and name
    const char* Exp;          // the text
    MssList Rec, Fnd, Sqc, Txt;
    const char* NotFound;     // "System Rule"
    const char* NoArea;       // "Work Text"
    int16_t CmdType;          // of CSSParseDBMSText
    bool SkipEmpty;           // the default member skips empty pieces (6.5 does not)
};
const RuleKind kRule{"CSSGETRULE", "CSSFINDRULE", "CSSEXPRULE", MSS_RULREC, MSS_RULFND, MSS_RULSQC, MSS_RULTXT,
                     "System Rule", "Work Text", 1, false};
const RuleKind kDflt{"CSSGETDFLT", "CSSFINDDFLT", "CSSEXPDFLT", MSS_DFTREC, MSS_DFTFND, MSS_DFTSQC, MSS_DFTTXT,
                     "System Default", "WorkText", 2, true};

// A work area of the text given back; the text is the record's own again.
template <class R>
void GiveBackText(R* q)
{
    if (q->pText && q->pText != q->Text)
        memgfloc()->MemFree(q->pText, static_cast<uint32_t>(q->WStgLen), 0);
    q->pText = q->Text;
    q->WStgLen = static_cast<int32_t>(sizeof q->Text);
}

// The text of a rule or default: in the record's own Text (4095 bytes and
// its zero), else in a work area that doubles (MemAlloc, its size in
// WStgLen; the previous work area given back). 0, or the member's result
// with the work area given back.
template <class R>
int16_t ReadText(MssCall& c, const RuleKind& k, R* q)
{
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(k.Txt));
    in.SetInt(0, q->DBMSIntId);
    if (int16_t rc = MssStatementFor(c, k.Exp, 1, q->pDBA, false))
        return rc;
    q->pText = q->Text;
    q->WStgLen = static_cast<int32_t>(sizeof q->Text);
    q->TextLen = 0;
    int32_t cap = q->WStgLen - 1;
    const int16_t rc = MssTextRows(c, in, out, [&](const char* text, int32_t len) -> int16_t {
        if (len < 1 && k.SkipEmpty && !c.R.Mss65 && !c.R.Syb11)
            return 0;
        if (q->TextLen + len > cap) {
            int32_t size = (cap + 1) * 2;
            auto* area = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(size), 0));
            if (!area)
                return MssNoElement(c, __LINE__, "%s", k.NoArea);
            std::memset(area, 0, static_cast<size_t>(size));
            std::memcpy(area, q->pText, static_cast<size_t>(q->TextLen));
            if (q->WStgLen > static_cast<int32_t>(sizeof q->Text))
                memgfloc()->MemFree(q->pText, static_cast<uint32_t>(q->WStgLen), 0);
            q->pText = area;
            q->WStgLen = size;
            cap = size - 1;
        }
        std::memcpy(q->pText + q->TextLen, text, static_cast<size_t>(len));
        q->TextLen += len;
        q->pText[q->TextLen] = '\0';
        return 0;
    });
    if (rc)
        GiveBackText(q);
    return rc;
}

// The longest stored length a rule, default or check text may claim:
// 16 MiB. No such text comes near it, and its area is taken whole before
// the first piece is read, so a longer one is a damaged row that would
// otherwise claim that much memory.
constexpr int32_t kMaxStored = int32_t{16} << 20;

// The text of a rule or default laid out by its stored length `maxText`
// (Sybase 12.5.0 and 11.9.2): up to 4095 bytes in the record's Text, beyond
// in a MemAlloc area of exactly TextLen + 1 bytes (WStgLen). A piece that
// does not fit refuses the text (-1, 7060 "TextOverflow") and gives the
// area back. 0, or the member's result.
template <class R>
int16_t ReadLaidText(MssCall& c, const RuleKind& k, R* q, int32_t maxText)
{
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(k.Txt));
    in.SetInt(0, q->DBMSIntId);
    if (int16_t rc = MssStatementFor(c, k.Exp, 1, q->pDBA, false))
        return rc;
    q->TextLen = maxText + 1;
    q->pText = q->Text;
    q->WStgLen = static_cast<int32_t>(sizeof q->Text);
    if (q->TextLen + 1 > static_cast<int32_t>(sizeof q->Text)) {
        auto size = static_cast<uint32_t>(q->TextLen) + 1;
        auto* area = static_cast<char*>(memgfloc()->MemAlloc(size, 0));
        if (!area)
            return MssNoElement(c, __LINE__, "%s", k.NoArea);
        q->pText = area;
        q->WStgLen = static_cast<int32_t>(size);
    }
    SybLaidText text(q->pText, maxText);
    const int16_t rc = MssTextRows(c, in, out, [&](const char* p, int32_t len) -> int16_t {
        return text.Place(p, len, out.Int(0)) ? 0 : MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TextOverflow");
    });
    if (rc) {
        GiveBackText(q);
        return rc;
    }
    text.End();
    return 0;
}

// GRul and GDft: the object by number (an empty creator name) or by name,
// then its text, then its CREATE clause blanked by catalog services.
template <class R>
int16_t GetRuleOrDefault(MssCall& c, const RuleKind& k, CSS_HCONN conn, R* q)
{
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    // 6.5's texts and growing text, which Sybase 11.3 shares; the other
    // Sybase releases lay the text out by its stored length ("Datlen").
    const bool m65 = c.R.Mss65 || c.R.Syb11;
    const bool laid = c.R.Syb() && !c.R.Syb11;
    MssEntry(c, __LINE__,
             m65 ? (k.CmdType == 1 ? "Get Rule Entered DBAlias=%s Id=%ld" : "Get Default Entered DBAlias=%s Id=%ld")
                 : "Entered DBAlias=%s Id=%ld",
             alias, static_cast<long>(q->DBMSIntId));
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    const char* cid = q->pCid && q->pCid->pCIDName ? q->pCid->pCIDName : "";
    const bool byId = cid[0] == '\0';
    MssRec out(c.List(byId ? k.Rec : k.Fnd));
    int16_t rc;
    if (byId) {
        MssRec in(c.List(MSS_TBLEQC));
        in.SetInt(0, q->DBMSIntId);
        if ((rc = MssStatementFor(c, k.Get, 1, q->pDBA, false)) != 0)
            return rc;
        rc = MssOneRow(c, &in, out);
    } else {
        MssRec in(c.List(k.Sqc));
        // A name longer than the release's names cannot be found in it.
        if (!in.SetText(0, cid) || !in.SetText(1, q->Name))
            return MssNotFound(c, __LINE__, "%s", k.NotFound);
        if ((rc = MssStatementFor(c, k.Find, 2, q->pDBA, false)) != 0)
            return rc;
        rc = MssOneRow(c, &in, out);
    }
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, "%s", k.NotFound);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    const int base = byId ? 0 : 1;   // the number comes first in the FIND row
    const int name = base + (laid ? 2 : 1);   // after the stored length "Datlen"
    if (!byId)
        q->DBMSIntId = out.Int(0);
    q->CidIntId = out.Int(base);
    const int32_t maxText = laid ? out.Int(base + 1) : 0;
    if (maxText < 0 || maxText > kMaxStored)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Datlen");
    if (!MssName(out, name + 1, q->CidName, sizeof q->CidName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CidName");
    if (!MssName(out, name, q->Name, sizeof q->Name))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
    rdbgfloc()->RDBCommitConn(c.Td(), static_cast<s_RDBConnCB*>(conn));
    if ((rc = laid ? ReadLaidText(c, k, q, maxText) : ReadText(c, k, q)) != 0)
        return rc;
    CSS_PubFunc* css = cssgfloc();
    if (css && css->pCSSParseDBMSText) {
        rc = css->pCSSParseDBMSText(q->pText, q->CidName, q->Name, &q->ExecLen, q->TextLen, k.CmdType);
        if (rc) {
            GiveBackText(q);
            return MssFailTail(c, rc, __LINE__, false);
        }
    }
    return MssSuccess(c, __LINE__,
                      m65 ? (k.CmdType == 1 ? "Get Rule Exit" : "Get Default Exit") : laid ? "Exit" : "Exit Success");
}

}  // namespace

namespace {

// The column a check belongs to (2000 and 7.0): its position through the
// table's number map, the column marked and its first check kept. A number
// outside the map or the cached columns is refused before either is indexed.
// The cached columns are published: other threads read them while the
// creator's load mutex, which the caller holds, keeps other writers out; the
// marks are written under the record mutex their readers hold. 0, or the
// member's result.
int16_t MarkColumnCheck(MssCall& c, s_CSS_IntTbl* tbl, CSS_CheckSet* e, int colId, int32_t chkId)
{
    s_AuxMss80* a = MssAux80(tbl->DBMSAuxData);
    if (colId <= 0 || a->MaxColId == 0)
        return 0;
    s_CSS_IntColArray* cols = CssTblCols(tbl);
    if (colId > a->MaxColId)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColId");
    int pos = a->pColIdSub ? a->pColIdSub[colId - 1] + 1 : colId;
    if (pos < 1 || !cols || pos > cols->NumCols)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColId");
    e->ColId = static_cast<int16_t>(pos);
    e->Column = 1;
    s_CSSIntCol& col = cols->Col[pos - 1];
    {
        // Readers of the marks hold the record mutex, not the load mutex.
        std::lock_guard<KqtReadMostlyLock> lk(CssAnchorRecordMutex());
        cols->ColChkActv = 1;
        col.ColCheck = 1;
        // an attribute fetch stores the binding under it too
        if (col.pAuxData) {
            s_Mss80_Col* x = MssAux80CCol(col.pAuxData->DBMS);
            if (x->ChkIntId == 0)
                x->ChkIntId = chkId;
        }
    }
    return 0;
}

// One check's text laid out by its stored length (Sybase 12.5.0 and
// 11.9.2): an area of the request's heap holding TextLen (the stored
// length, one blank) and the terminator; each row placed by its "lendat".
// A piece that does not fit: -1, 7060 "TextOverflow". 0, or the member's
// result.
int16_t LaidCheckText(MssCall& c, CSS_CheckRec* q, CSS_CheckSet* e, MssRec& in, MssRec& out,
                      const std::function<int16_t()>& noArea)
{
    void* area = nullptr;
    if (memgfloc()->MemHeapAllocEntryLong(q->hChkHeap, static_cast<uint32_t>(e->TextLen) + 1, &area) || !area)
        return noArea();
    e->pText = static_cast<char*>(area);
    SybLaidText text(static_cast<char*>(area), e->TextLen - 1);
    const int16_t rc = MssTextRows(
        c, in, out,
        [&](const char* p, int32_t len) -> int16_t {
            return text.Place(p, len, out.Int(1)) ? 0 : MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TextOverflow");
        },
        2);
    if (rc)
        return rc;
    text.End();
    return 0;
}

// One check's text from CSSEXPCHECK after a commit: up to 8191 bytes in a
// local buffer, beyond that in areas of the request's heap that double; at
// the end the text in an area of the heap (Sybase 12.5.0 and 11.9.2: laid
// out by its stored length). 0, or the member's result.
int16_t CheckText(MssCall& c, CSS_CheckRec* q, CSS_CheckSet* e, const s_CSS_IntDBAlias* dba,
                  const std::function<int16_t()>& noArea)
{
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_CHKTXT));
    in.SetInt(0, e->DBMSIntId);
    if (int16_t rc = MssStatementFor(c, "CSSEXPCHECK", 1, dba, false))
        return rc;
    rdbgfloc()->RDBCommitConn(c.Td(), c.Conn);
    if (c.R.Syb() && !c.R.Syb11)
        return LaidCheckText(c, q, e, in, out, noArea);
    char local[8192];
    char* text = local;
    int32_t cap = static_cast<int32_t>(sizeof local) - 1, used = 0;
    const int16_t rc = MssTextRows(c, in, out, [&](const char* p, int32_t len) -> int16_t {
        if (used + len > cap) {
            uint32_t size = static_cast<uint32_t>(cap + 1) * 2;
            void* area = nullptr;
            if (memgfloc()->MemHeapAllocEntryLong(q->hChkHeap, size, &area) || !area)
                return noArea();
            std::memcpy(area, text, static_cast<size_t>(used));
            text = static_cast<char*>(area);
            cap = static_cast<int32_t>(size) - 1;
        }
        std::memcpy(text + used, p, static_cast<size_t>(len));
        used += len;
        return 0;
    });
    if (rc)
        return rc;
    if (text == local) {
        void* area = nullptr;
        if (memgfloc()->MemHeapAllocEntryLong(q->hChkHeap, static_cast<uint32_t>(used) + 1, &area) || !area)
            return noArea();
        std::memcpy(area, local, static_cast<size_t>(used));
        text = static_cast<char*>(area);
    }
    text[used] = '\0';
    e->TextLen = used;
    e->pText = text;
    return 0;
}

}  // namespace

int16_t MssGChk(CSS_HCONN hCtlgConn, CSS_CheckRec* q)
{
    const MssTraits& r = MssRel();
    MssCall c('k', "GChk", r.Syb() ? "Get Checks Failure" : "Get ExtChk Failure", hCtlgConn);
    s_CSS_IntTbl* tbl = q->pTbl;
    MssNames nm = MssNamesOf(tbl);
    // 6.5's record shape and texts, which the Sybase family shares; 12.5.0
    // and 11.9.2 add each check's stored length and lay its text out by it.
    const bool m65 = r.Mss65 || r.Syb();
    const bool laid = r.Syb() && !r.Syb11;
    if (int16_t rc = MssTblStart(c, __LINE__, tbl, nm,
                                 r.Pick("Entered Name=%s.%s.%s", "Get Check Entered DBAlias=%s Cid=%s Tbl=%s",
                                        "Entered DBAlias=%s Cid=%s Tbl=%s",
                                        "Get Check Entered DBAlias=%s Cid=%s Tbl=%s")))
        return rc;
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_CHKREC));
    in.SetInt(0, tbl->DBMSIntID);
    if (int16_t rc = MssStatementFor(c, "CSSGETCHECK", 1, tbl->pDBAlias, false))
        return rc;
    auto noElement = [&] {
        return MssNoElement(c, __LINE__, m65 ? "GetChkEle Cid=%s,Tbl=%s" : "ChkEle %s.%s", nm.Cid, nm.Name);
    };
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hChkHeap, &q->pChk, &count,
        [&](CSS_CheckSet* e) -> int16_t {
            e->DBMSIntId = out.Int(0);
            int colId = out.Int(1);
            if (m65) {
                e->Enabled = 1;
                // The column by its number: across a gap, never its neighbour.
                const int pos = colId > 0 ? MssColPosition(tbl, colId, r) : 0;
                if (colId > 0 && pos == 0)
                    return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColId");
                e->ColId = static_cast<int16_t>(colId > 0 ? pos : colId);
                e->Column = colId > 0;
                const int32_t maxText = laid ? out.Int(2) : 0;
                if (maxText < 0 || maxText > kMaxStored)
                    return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Datlen");
                e->TextLen = maxText + 1;
            } else {
                e->NoRepl = out.First(2) == 'Y';
                e->Enabled = out.First(3) == 'N';
                // 7.0 keeps the number it received even for a table check.
                if (c.R.Ver == 25)
                    e->ColId = static_cast<int16_t>(colId);
                if (int16_t mark = MarkColumnCheck(c, tbl, e, colId, e->DBMSIntId))
                    return mark;
            }
            if (!MssName(out, laid ? 3 : m65 ? 2 : 4, e->Name, sizeof e->Name))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
            e->SysName = r.Syb() ? SybSysName(e->Name, nm.Name) : std::strncmp(e->Name, "CK__", 4) == 0;
            return 0;
        },
        noElement);
    if (rc)
        return rc;
    if (count == 0)
        return m65 ? MssNotFound(c, __LINE__, "Cid=%s,Tbl=%s", nm.Cid, nm.Name)
                   : MssNotFound(c, __LINE__, "%s.%s", nm.Cid, nm.Name);
    q->NumChk = static_cast<int16_t>(count);
    for (CSS_CheckSet* e = q->pChk; e; e = e->pNext)
        if (int16_t rc2 = CheckText(c, q, e, tbl->pDBAlias, noElement))
            return rc2;
    return MssSuccess(c, __LINE__, r.Pick("Exit Success", "Get ExtChk Exit", "Exit", "Get Checks Exit"));
}

int16_t MssGRul(CSS_HCONN hCtlgConn, s_CSS_RuleRec* q)
{
    MssCall c('k', "GRul", "Get Rule Failure", hCtlgConn);
    return GetRuleOrDefault(c, kRule, hCtlgConn, q);
}

int16_t MssGDft(CSS_HCONN hCtlgConn, s_CSS_DfltRec* q)
{
    MssCall c('k', "GDft", "Get Default Failure", hCtlgConn);
    return GetRuleOrDefault(c, kDflt, hCtlgConn, q);
}

int16_t MssLLst(CSS_HCONN hCtlgConn, CSS_LLCtlRec* q)
{
    MssCall c('k', "LLst", "Get RuleList Failure", hCtlgConn);
    return MssNameList(c, "CSSGETRULELIST", MSS_LLTSQC, MSS_LLTREC, "Rule", q->pDBA, q->hListHeap, &q->pRuleList,
                       &q->NumRecs, q->CidName, q->RuleName, q->SelMode);
}

int16_t MssELst(CSS_HCONN hCtlgConn, CSS_ELCtlRec* q)
{
    MssCall c('k', "ELst", "Get DefaultList Failure", hCtlgConn);
    return MssNameList(c, "CSSGETDFLTLIST", MSS_ELTSQC, MSS_ELTREC, "Default", q->pDBA, q->hListHeap, &q->pDfltList,
                       &q->NumRecs, q->CidName, q->DfltName, q->SelMode);
}

namespace {

void CheckEntry(MssCall& c, const s_CSSInt_Chk* k)
{
    const s_CSS_IntTbl* t = k ? k->pTbl : nullptr;
    MssEntry(c, __LINE__, "%s.%s.%s", t && t->pTblName ? t->pTblName : "", k && k->pCidName ? k->pCidName : "",
             k && k->pName ? k->pName : "");
}

}  // namespace

int16_t MssIntCHK(s_CSSInt_Chk* k, CSS_CheckSet*, int16_t)
{
    MssCall c('k', "IntCHK", "", nullptr);
    CheckEntry(c, k);
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssDdlCHK(s_CSSInt_Chk* k, s_CSSDDL_Check* obj, int16_t)
{
    MssCall c('k', "DdlCHK", "", nullptr);
    CheckEntry(c, k);
    // 6.5 and Sybase keep no replication option.
    if (k && obj && !c.R.Mss65 && !c.R.Syb())
        obj->DbmsData.Area[0] = static_cast<uint8_t>(k->NoRepl ? 'Y' : 'N');
    return MssSuccess(c, __LINE__, "Success");
}

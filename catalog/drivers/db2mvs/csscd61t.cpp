// csscd61t - the table members of the DB2 for MVS driver: GTbl (request 0),
// one table, view, alias or synonym and its kind; ETbl (request 1), a
// table's extended attributes or a view's text; VTxt (request 31), a view's
// whole text; IntTBL, the table spaces and LOB auxiliary tables of a cached
// table; DdlTBL, the release part of its data definition; TLst (request 9),
// the tables, views and aliases matching a creator and a name, exact or
// patterns, with the synonyms merged in.
#include "cssd2int.h"
#include "csscd61v.h"
#include "cssd2mv.h"
#include "cssobj.h"
#include "envcgref.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace {

// A creator of at most 8 characters and a name of at most 18, exact or
// patterns: longer ones are no DB2 for MVS names and are never cut.
const char* TooLongFor(const char* cid, const char* name)
{
    if (strnlen(cid, CSS_NAME_LEN) > 8)
        return "creator over 8 characters";
    if (name && strnlen(name, CSS_NAME_LEN) > 18)
        return "name over 18 characters";
    return nullptr;
}

}  // namespace

// Shared with the creator list (csscd61s).
const char* MvsNamesRefused(const char* cid, const char* name, int16_t selMode, int16_t maxMode)
{
    if (selMode < 0 || selMode > maxMode)
        return "SelMode out of range";
    return TooLongFor(cid, name);
}

int16_t MvsTLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* pTblLst)
{
    MvsOp op(MVS_M_TLST);
    MvsEntry(op, __LINE__, MvsDiff().TLstEntry, pTblLst->CidName, pTblLst->TblName);
    if (const char* why = MvsNamesRefused(pTblLst->CidName, pTblLst->TblName, pTblLst->SelMode, 3))
        return MvsRefuse(op, __LINE__, pTblLst->CidName, pTblLst->TblName, why);
    const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pTblLst), MVS_RQ_TLST);
    return MvsExit(op, rc, __LINE__);
}

// ---- one table, view, alias or synonym --------------------------------------------------
namespace {

const char* Str(const char* s) { return s ? s : ""; }
const char* AliasOf(const s_CSS_IntDBAlias* a) { return a ? Str(a->pName) : ""; }
const char* CidOf(const s_CSS_IntCID* c) { return c ? Str(c->pCIDName) : ""; }

bool IsOneOf(const char* s, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (!std::strcmp(s, n))
            return true;
    return false;
}

void SetCapabilities(CSS_TblRec* t, bool upd, bool ins, bool del)
{
    t->Updatable = upd;
    t->Insertable = ins;
    t->Deletable = del;
}

void SetAvail(CSS_TblRec* t, uint8_t upd, uint8_t label, uint8_t rows)
{
    t->UpdatableAvail = t->InsertableAvail = t->DeletableAvail = upd;
    t->LabelAvail = label;
    t->RowCountAvail = rows;
}

void OwnNames(CSS_TblRec* t, const char* cid)
{
    std::snprintf(t->TName, sizeof t->TName, "%s", t->pBldObj->OName);
    std::snprintf(t->CName, sizeof t->CName, "%s", cid);
}

// A table's capabilities: the catalog's own tables are read-only but for
// those DB2 lets a user update (statistics) or change (procedures).
void TableKind(CSS_TblRec* t, const char* cid)
{
    CSS_ObjRec* o = t->pBldObj;
    o->Type = 'T';
    t->Type = 'T';
    OwnNames(t, cid);
    if (!std::strcmp(cid, "SYSIBM")) {
        const bool stats = IsOneOf(o->OName, {"SYSCOLUMNS", "SYSCOLDIST", "SYSCOLDISTSTATS", "SYSINDEXES",
                                              "SYSTABLESPACE", "SYSTABSTATS", "SYSTABLES"});
        const bool procs = !std::strcmp(o->OName, "SYSPROCEDURES");
        SetCapabilities(t, stats || procs, procs, procs);
    } else {
        SetCapabilities(t, true, true, true);
    }
    SetAvail(t, CSS_AVAIL_YES, CSS_AVAIL_UNKNOWN, CSS_AVAIL_YES);
    t->TrigCntAvail = MvsDiff().TrigCntAvail;   // before 6.1 a table has no triggers to count
    t->BaseTblAvail = CSS_AVAIL_NO;
}

void AliasKind(CSS_TblRec* t)
{
    t->pBldObj->Type = 'A';
    if (t->LName[0] && t->LName[0] != ' ') {
        // An alias of an object at another location: a remote table.
        t->Type = 'T';
        t->RemoteObj = 1;
        SetCapabilities(t, true, true, true);
        SetAvail(t, CSS_AVAIL_NO, CSS_AVAIL_NO, CSS_AVAIL_NO);
    } else {
        t->LName[0] = 0;
        SetAvail(t, CSS_AVAIL_UNKNOWN, CSS_AVAIL_UNKNOWN, CSS_AVAIL_UNKNOWN);
    }
}

void ViewKind(CSS_TblRec* t, const char* cid)
{
    t->pBldObj->Type = 'V';
    t->Type = 'V';
    OwnNames(t, cid);
    t->Status = 'V';
    SetCapabilities(t, false, false, false);
    SetAvail(t, CSS_AVAIL_UNKNOWN, CSS_AVAIL_UNKNOWN, CSS_AVAIL_NO);
}

}  // namespace

int16_t MvsEnterObject(MvsOp& op, int32_t line, const s_CSS_IntDBAlias* a, const s_CSS_IntCID* c, const char* name)
{
    return MvsEnterObjectAs(op, line, "%s.%s.%s", a, c, name);
}

int16_t MvsEnterObjectAs(MvsOp& op, int32_t line, const char* fmt, const s_CSS_IntDBAlias* a, const s_CSS_IntCID* c,
                         const char* name)
{
    const char* cid = CidOf(c);
    MvsEntry(op, line, fmt, AliasOf(a), cid, Str(name));
    if (const char* why = TooLongFor(cid, Str(name)))
        return MvsRefuse(op, line, cid, Str(name), why);
    return 0;
}

int16_t MvsGTbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl)
{
    MvsOp op(MVS_M_GTBL);
    CSS_ObjRec* o = pBTbl->pBldObj;
    if (!o) {
        MvsEntry(op, __LINE__, "%s.%s.%s", "", "", "");
        return MvsRefuse(op, __LINE__, "", "", "no object");
    }
    if (const int16_t rc = MvsEnterObject(op, __LINE__, o->pDBA, o->pCID, o->OName))
        return rc;
    const char* cid = CidOf(o->pCID);
    if (const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBTbl), MVS_RQ_GTBL))
        return MvsExit(op, rc, __LINE__);
    o->DBMSIntID = 0;
    o->PublicSyn = 0;
    pBTbl->RemoteObj = 0;
    switch (pBTbl->Type) {
    case 'A': AliasKind(pBTbl); break;
    case 'S':
        o->Type = 'S';
        SetAvail(pBTbl, CSS_AVAIL_UNKNOWN, CSS_AVAIL_UNKNOWN, CSS_AVAIL_UNKNOWN);
        break;
    case 'V': ViewKind(pBTbl, cid); break;
    case 'T': TableKind(pBTbl, cid); break;
    default: break;   // another catalog letter stays as read
    }
    if (hCtlgConn && hCtlgConn->pAttr && hCtlgConn->pAttr->PositionedUpd != 'N')
        pBTbl->PosUpdDel = 1;
    return MvsExit(op, 0, __LINE__);
}

namespace {

// Sinks `text` into *out; on failure -1 with 7058 naming the field, the
// earlier code moved down.
bool Sink(MvsOp& op, const char* text, const char** out, const char* field)
{
    if (memgfloc()->MemSinkString(text, out) == 0)
        return true;
    KqtErrPush(&op.Td()->Edata, 1, 7058, field);
    return false;
}

}  // namespace

int16_t MvsETbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl)
{
    MvsOp op(MVS_M_ETBL);
    const s_CSS_IntObj* o = pBTbl->pObj;
    if (const int16_t rc = MvsEnterObject(op, __LINE__, o ? o->pDBAlias : nullptr, o ? o->pCID : nullptr,
                                          o ? o->pObjName : nullptr))
        return rc;
    if (const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBTbl), MVS_RQ_ETBL))
        return MvsExit(op, rc, __LINE__);
    if (pBTbl->GetDBMSAux != 'Y')
        return MvsExit(op, 0, __LINE__);
    pBTbl->TblAux.DBMSType = '2';
    pBTbl->TblAux.DBMSRel = MvsBound().DllVer;
    s_AuxDB261& aux = MvsAuxTbl(&pBTbl->TblAux)->DB261;
    if (aux.ChkCount > 0 && o && o->pTbl)
        CssMarkTblChecks(o->pTbl, true);
    if (!Sink(op, pBTbl->TBSpace, &aux.pTBSpace, "TBSpace") || !Sink(op, pBTbl->DBName, &aux.pDBName, "DBName") ||
        !Sink(op, pBTbl->EdProc, &aux.pEditProc, "EditProc") || !Sink(op, pBTbl->ValProc, &aux.pValidProc, "ValProc"))
        return MvsExit(op, KQT_FAILED, __LINE__);
    return MvsExit(op, 0, __LINE__);
}

int16_t MvsVTxt(CSS_HCONN hCtlgConn, s_CSS_ViewRec* pVue)
{
    MvsOp op(MVS_M_VTXT);
    const s_CSS_IntTbl* t = pVue->pTbl;
    if (const int16_t rc = MvsEnterObject(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr,
                                          t ? t->pTblName : nullptr))
        return rc;
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pVue), MVS_RQ_VTXT), __LINE__);
}

// ---- the cached table's release part -------------------------------------------------------

std::mutex& MvsLobPartMutex()
{
    static std::mutex mu;
    return mu;
}

MvsLobLinks MvsLobPartLinks(const s_CSSINT_MVSDB2LobPart* p)
{
    std::lock_guard<std::mutex> lk(MvsLobPartMutex());
    return {p->pTablespace, p->pIndex, p->pAuxTbl};
}

namespace {

// An auxiliary table record with a creator record of its own: the cached
// creator serves the registration only, since it may be dropped from the
// cache while the table's LOB parts still hold the auxiliary table.
struct AuxTblRec {
    s_CSS_IntTbl Tbl;
    s_CSS_IntCID Cid;
};

// What phase 1 resolves for one LOB part, found apart from the part, which
// other requests may be completing at the same time.
struct PartWork {
    s_CSSINT_MVSDB2LobPart* Part;
    bool NeedSpace;
    bool NeedAux;
    s_CSSIntTsp* Space = nullptr;
    s_CSS_IntTbl* Aux = nullptr;
    s_CSSIntIdx* Index = nullptr;
};

// The parts of the table's columns still without their table space or
// auxiliary table, in column order.
std::vector<PartWork> Unresolved(const s_CSS_IntColArray* cols)
{
    std::vector<PartWork> work;
    std::lock_guard<std::mutex> lk(MvsLobPartMutex());
    for (int16_t i = 0; cols && i < cols->NumCols; ++i) {
        s_CSS_IntAuxCol* ac = cols->Col[i].pAuxData;
        for (s_CSSINT_MVSDB2LobPart* p = ac ? MvsAuxCol(ac->DBMS)->pLobParts : nullptr; p; p = p->pNext) {
            const bool space = !p->pTablespace;
            const bool aux = !p->pIndex && !p->pAuxTbl;
            if (space || aux)
                work.push_back({p, space, aux});
        }
    }
    return work;
}

// The auxiliary table of a LOB part registered, so that its index is
// known: a zero-filled table record of the cache's record heap, its creator
// located, its columns and indexes loaded through this driver. A part whose
// creator is not cached is left for a later phase, traced. The part itself
// is not written here.
int16_t RegisterAuxTable(MvsOp& op, CSS_PubFunc* css, s_CSS_IntTbl* tbl, PartWork* w)
{
    const s_CSSINT_MVSDB2LobPart* part = w->Part;
    CSS_DescBlk* anchor = CssDrvAnchor();
    s_CSS_IntCID* cid = nullptr;
    const int16_t loc = css->pCSSCacheLocCid(tbl->pDBAlias, "", Str(part->pAuxTblCreatorID), &cid);
    if (loc == KQT_FAILED)
        return KQT_FAILED;
    if (!cid) {
        if (KqtTrcLevelOn(&op.Fr.f, 16))
            KqtTrc(&op.Fr.f, op.Site, "SL16", __LINE__, "Aux table %.64s.%.64s: creator not cached",
                   Str(part->pAuxTblCreatorID), Str(part->pAuxTblName));
        return 0;
    }
    void* mem = nullptr;
    if (const int16_t rc = anchor ? memgfloc()->MemEHeapAllocEntry(anchor->hRECCache, sizeof(AuxTblRec), &mem)
                                  : KQT_FAILED;
        rc || !mem) {
        KqtErrPush(&op.Td()->Edata, 1, 7057, "DB2/MVS Aux Table");
        return rc ? rc : KQT_FAILED;
    }
    auto* rec = static_cast<AuxTblRec*>(std::memset(mem, 0, sizeof(AuxTblRec)));
    s_CSS_IntCID& own = rec->Cid;
    own.pDBAlias = cid->pDBAlias;
    own.pQualName = cid->pQualName;
    own.pCIDName = cid->pCIDName;
    own.pCIDScan = cid->pCIDScan;
    own.DBMSIntID = cid->DBMSIntID;
    own.CIDDelimNeeded = cid->CIDDelimNeeded;
    own.QualDelimNeeded = cid->QualDelimNeeded;
    s_CSS_IntTbl* aux = &rec->Tbl;
    aux->pCID = cid;   // its filter and load mutex while the indexes load
    aux->pDBAlias = tbl->pDBAlias;
    aux->pTblName = part->pAuxTblName;
    aux->pObj = tbl->pObj;
    aux->Type = 'T';
    aux->DBMSAuxData.DBMSType = tbl->DBMSAuxData.DBMSType;
    aux->DBMSAuxData.DBMSRel = tbl->DBMSAuxData.DBMSRel;
    css->pCSSCacheAddIdx(aux);   // no index leaves the part's index null
    aux->pCID = &own;
    w->Aux = aux;
    w->Index = aux->p1stIdx;
    return 0;
}

// The parts' new table spaces and auxiliary tables stored, each only where
// no other request stored one meanwhile; the number of registrations that
// came second (their records stay unused in the record heap).
int Store(const std::vector<PartWork>& work)
{
    int late = 0;
    std::lock_guard<std::mutex> lk(MvsLobPartMutex());
    for (const PartWork& w : work) {
        s_CSSINT_MVSDB2LobPart* p = w.Part;
        if (w.Space && !p->pTablespace)
            p->pTablespace = w.Space;
        if (!w.Aux)
            continue;
        if (p->pIndex || p->pAuxTbl) {
            ++late;
            continue;
        }
        p->pAuxTbl = w.Aux;
        p->pIndex = w.Index;
    }
    return late;
}

}  // namespace

int16_t MvsIntTBL(s_CSS_IntTbl* pTbl, CSS_TblRec* /*pBTbl*/, int16_t phase)
{
    MvsOp op(MVS_M_INTTBL);
    MvsEntry(op, __LINE__, "%s.%s", pTbl ? CidOf(pTbl->pCID) : "", pTbl ? Str(pTbl->pTblName) : "");
    auto* css = static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    if (phase != 1 || !pTbl || !css)
        return MvsExit(op, 0, __LINE__);
    // A later phase 1 locates only what an earlier one did not find.
    s_AuxDB261& aux = MvsAuxTbl(&pTbl->DBMSAuxData)->DB261;
    if (!aux.pTblSpc) {
        s_CSSIntTsp* tsp = nullptr;
        css->pCSSCacheLocTsp(pTbl->pDBAlias, aux.pDBName, Str(aux.pTBSpace), &tsp);
        aux.pTblSpc = tsp;
    }
    if (!MvsDiff().Extended)
        return MvsExit(op, 0, __LINE__);   // no LOB columns before 6.1
    // The parts are shared by every request on the table: they are read and
    // written under their own mutex, never held while catalog services runs.
    std::vector<PartWork> work = Unresolved(CssTblCols(pTbl));
    for (PartWork& w : work) {
        if (w.NeedSpace)
            css->pCSSCacheLocTsp(pTbl->pDBAlias, w.Part->pDBName, Str(w.Part->pTSName), &w.Space);
        if (!w.NeedAux)
            continue;
        if (const int16_t rc = RegisterAuxTable(op, css, pTbl, &w))
            return MvsExit(op, rc, __LINE__);   // nothing stored: the next phase 1 tries again
    }
    if (const int late = Store(work); late && KqtTrcLevelOn(&op.Fr.f, 16))
        KqtTrc(&op.Fr.f, op.Site, "SL16", __LINE__, "%d aux table(s) registered by another request first", late);
    return MvsExit(op, 0, __LINE__);
}

int16_t MvsDdlTBL(s_CSS_IntTbl* pTbl, s_CSSDDL_Table* pBld, int16_t value)
{
    MvsOp op(MVS_M_DDLTBL);
    MvsEntry(op, __LINE__, "%s.%s", pTbl ? CidOf(pTbl->pCID) : "", pTbl ? Str(pTbl->pTblName) : "");
    if (value != 0 || !pTbl || !pBld)
        return MvsExit(op, 0, __LINE__);
    // The sunk texts of the cache are shared, not copied.
    const s_AuxDB261& aux = MvsAuxTbl(&pTbl->DBMSAuxData)->DB261;
    s_Db2MVS61_Tbl& d = MvsDdlTbl(pBld)->MVS61;
    pBld->pTSpcName = aux.pTBSpace;
    d.pDBName = aux.pDBName;
    d.pEditProc = aux.pEditProc;
    d.pValidProc = aux.pValidProc;
    d.Restrict = aux.Restrict;
    d.Audit = aux.Audit;
    d.DataCap = aux.DataCapture;
    if (!MvsBound().TableCodes41)   // MVS41 has no Ccsid
        d.Ccsid = aux.Ccsid;
    return MvsExit(op, 0, __LINE__);
}

// csscrel2 - the DB2 for MVS relationship copy of an alias in the directory
// (kind 'D'): CSSBldMVSRels reads every relationship and every key column
// of the alias through its driver and replaces the copy with what it read;
// CSSRemMVSRels deletes the copy and drops the creators' DBMS links, which
// are read again on next use.
//
// The import reads the catalog before it touches the directory: a driver
// that fails (-1, 7500) leaves the previous copy as it was; one that knows
// no relationship (7071) leaves none. Links are freed only with the alias's
// creator chain held for write, each once.
#include "cssint.h"
#include "cssmvs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kModule = "csscrel2";
constexpr int kDumpLevel = 19;
constexpr int kCreDumpLevel = 20;

const char* Str(const char* s) { return s ? s : ""; }

// A trace of detail level `level` in the operation's frame.
void OpLevel(CssOp* op, int level, int32_t line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void OpLevel(CssOp* op, int level, int32_t line, const char* fmt, ...)
{
    if (!KqtTrcLevelOn(&op->Frame, level))
        return;
    char kind[5];
    KqtLevelKind(level, kind);
    va_list ap;
    va_start(ap, fmt);
    KqtTrcV(&op->Frame, op->Site, kind, line, fmt, ap);
    va_end(ap);
}

// A record dumped at detail level `level`: its name (with its number from
// 1, when n > 0), then its bytes.
void Dump(CssOp* op, int level, int32_t line, const void* rec, size_t len, const char* name, int n = 0)
{
    if (!rec || !KqtTrcLevelOn(&op->Frame, level))
        return;
    if (n > 0)
        OpLevel(op, level, line, "%s%hd", name, static_cast<short>(n));
    else
        OpLevel(op, level, line, "%s", name);
    char kind[5];
    KqtLevelKind(level, kind);
    trcgfloc()->TrcPutHex(KQT_COMP_CSS, 0, kind, op->Site.Module, op->Site.Func, line, static_cast<int32_t>(len), rec);
}

// The alias as the directory and the cache name it: trailing blanks
// dropped, upper case; longer than 12 characters is refused, never cut.
int16_t AliasOf(CssOp* op, const char* pDBAlias, int16_t* pRelCount, s_CSS_IntDBAlias** ppDBA)
{
    if (!pDBAlias || !pRelCount)
        return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                pDBAlias ? "pRelCount" : "pDBAlias");
    *pRelCount = 0;
    size_t n = std::strlen(pDBAlias);
    while (n && pDBAlias[n - 1] == ' ')
        --n;
    char name[DSS_ALIAS_LEN] = {};
    if (n >= sizeof name)
        return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "DBAlias");
    std::memcpy(name, pDBAlias, n);
    rdbgfloc()->RDBstrupr(name);
    if (int16_t rc = CssOpLocateAlias(op, name, "DBAlias", ppDBA))
        return rc;
    // Only DB2 for MVS keeps its relationships in the directory.
    if ((*ppDBA)->DBMSType != DBMS_DB2MVS)
        return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__, "NotDB2MVS");
    return 0;
}

// Deletes the alias's kind 'D' relationships from the directory and drops
// the DBMS links of their creators. *count: the relationships listed; *tag
// names what failed.
int16_t RemoveCopy(CssOp* op, s_CSS_IntDBAlias* dba, int16_t* count, const char** tag)
{
    *count = 0;
    DSS_PubFunc* dss = dssgfloc();
    s_DSSRelNameList* list = nullptr;
    KQT_HRTN mem = 0;
    int16_t rc = dss->IntIdxKQTRelByCID(dba->pName, "%", DSS_REL_MVS, &list, &mem);
    if (rc == DSS_NOT_FOUND)
        return 0;
    *tag = "DSSIntIdxRelByCID";
    if (rc == KQT_FAILED)
        return rc;
    std::vector<std::string> creators;
    auto add = [&](const char* name, size_t width) {
        std::string c(name, strnlen(name, width));
        if (std::find(creators.begin(), creators.end(), c) == creators.end())
            creators.push_back(c);
    };
    int16_t n = 0;
    for (s_DSSRelNameList* r = list; r; r = r->pNext) {
        r->DepCreatorID[DSS_NAME_LEN - 1] = r->DepTableName[DSS_NAME_LEN - 1] = r->RelName[DSS_NAME_LEN - 1] = '\0';
        dss->IntDelKQTRel(dba->pName, r->DepCreatorID, r->DepTableName, r->RelName, DSS_REL_MVS, nullptr, nullptr);
        add(r->DepCreatorID, sizeof r->DepCreatorID);
        add(r->ParCreatorID, sizeof r->ParCreatorID);
        if (n < INT16_MAX)
            ++n;
    }
    if (mem)
        rdbgfloc()->RDBFreeMem(mem);
    *tag = "CSSBindChain";
    if ((rc = CssHoldCreatorChains({dba})))
        return rc;
    std::vector<s_CSS_IntCID*> cids;
    for (const std::string& name : creators) {
        s_CSS_IntCID* c = nullptr;
        if (CSSCacheLocCid(dba, nullptr, name.c_str(), &c) == 0)
            cids.push_back(c);
    }
    KqtErrClear(&op->pTd->Edata);
    CssForgetDbmsLinks(cids);
    *count = n;
    return 0;
}

// What one import has open, closed on every exit, and where it stands,
// for the dumps of its exception handler.
struct Import {
    enum Step { Reading, Keys, Directory };
    KQT_HHEAP RelHeap = 0;
    KQT_HHEAP WorkHeap = 0;
    KQT_HHEAP ConHeap = 0;
    CssMvsList List;
    Step At = Reading;
    int KeyIdx = 0;                          // the key column element, from 1
    const CSS_Rel_ConMVS* CurCon = nullptr;
    const s_CSS_Rel_MVSRec* CurRec = nullptr;
    ~Import()
    {
        for (KQT_HHEAP h : {RelHeap, WorkHeap, ConHeap})
            if (h)
                memgfloc()->MemHeapClose(h);
    }
};

int16_t OpenHeap(CssOp* op, KQT_HHEAP* h)
{
    if (int16_t rc = memgfloc()->MemHeapOpen(h, 1, 0)) {
        *h = 0;
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_CTLBLKFAIL, "MemHeapOpen");
        return CssOpBubble(op, rc, "MemHeapOpen", __LINE__);
    }
    return 0;
}

// A driver member with its request inside a consistent read, its elements
// from a heap opened for it in *heap; *tag names what failed.
template <class Req>
int16_t DriverRead(CssOp* op, s_RDBConnCB* conn, KQT_HHEAP* heap, Req& req,
                   int16_t (*CSS_DBMSFvec::*member)(CSS_HCONN, Req*), const char* memberTag, const char** tag)
{
    *tag = "MemHeapOpen";
    if (int16_t rc = memgfloc()->MemHeapOpen(heap, 1, 0)) {
        *heap = 0;
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_CTLBLKFAIL, "MemHeapOpen");
        return rc;
    }
    req.hMemHeap = *heap;
    auto fn = CssConnVec(conn)->*member;
    return CssOpConsistentCall(op, conn, memberTag, tag,
                               [&] { return fn ? fn(conn, &req) : int16_t{CSSERR_INFO_UNAVAIL}; });
}

bool CatalogPair(const char* cid, const char* tbl, const char* rel)
{
    return std::strcmp(cid, "SYSIBM") == 0 &&
           ((std::strcmp(tbl, "SYSCOLAUTH") == 0 && std::strcmp(rel, "DSNAT#AF") == 0) ||
            (std::strcmp(tbl, "SYSVLTREE") == 0 && std::strcmp(rel, "DSNVT#VL") == 0));
}

// Copies a name into a field of the work record; false when it does not fit.
template <size_t N>
bool Put(char (&field)[N], const char* text)
{
    if (std::strlen(text) >= N)
        return false;
    std::strcpy(field, text);
    return true;
}

// One work record from a driver's relationship element; 0 also when the
// element is passed over.
int16_t BuildRecord(CssOp* op, s_CSS_IntDBAlias* dba, Import& im, const CSS_Cid_RelEnt* e)
{
    const char *parCid = CssMvsField(e->ParCIDName), *depCid = CssMvsField(e->DepCIDName),
               *parTbl = CssMvsField(e->ParTblName), *depTbl = CssMvsField(e->DepTblName),
               *rel = CssMvsField(e->RelName);
    if (!parCid || !depCid || !parTbl || !depTbl || !rel) {
        KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "Bad Names DBA=%s", dba->pName);
        return 0;
    }
    if (CatalogPair(depCid, depTbl, rel) || e->ColCount < 1)
        return 0;
    const int n = e->ColCount;
    if (n > DSS_MAX_KEYCOLS) {
        KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "Bad ColCount DBA=%s CID=%s Tbl=%s Rel=%s Cols=%d",
               dba->pName, depCid, depTbl, rel, n);
        return 0;
    }
    s_CSS_Rel_MVSRec probe{};
    if (!Put(probe.PCidName, parCid) || !Put(probe.PTblName, parTbl) || !Put(probe.DCidName, depCid) ||
        !Put(probe.DTblName, depTbl) || !Put(probe.RRelName, rel)) {
        KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "Name Too Long DBA=%s CID=%s Tbl=%s Rel=%s", dba->pName,
               depCid, depTbl, rel);
        return 0;
    }
    s_RDBRelIntColList *par = nullptr, *dep = nullptr;
    const char* why = "";
    int16_t rc = CssMvsParentKey(dba, im.WorkHeap, e, &par, &why);
    if (rc == CSSERR_INVALID_PK)
        KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "%s", why);
    if (rc == CSSERR_CACHENOTFND || rc == CSSERR_INVALID_PK) {
        KqtErrClear(&op->pTd->Edata);
        return 0;
    }
    if (rc != 0 || (rc = CssMvsColList(im.WorkHeap, n, 0, &dep)))
        return CssOpBubble(op, rc, "MemHeapAlloc", __LINE__);
    void* blk = nullptr;
    if ((rc = memgfloc()->MemHeapAllocEntry(im.WorkHeap, sizeof(s_CSS_Rel_MVSRec), &blk)))
        return CssOpBubble(op, rc, "MemHeapAlloc", __LINE__);
    auto* r = static_cast<s_CSS_Rel_MVSRec*>(blk);
    *r = probe;
    r->NumCol = static_cast<int16_t>(n);
    s_RDBRelIntHdr& d = r->Def;
    d.Type = DSS_REL_MVS;
    d.pDepDBAliasName = d.pParDBAliasName = dba->pName;
    d.pDepCreatorID = r->DCidName;
    d.pDepTableName = r->DTblName;
    d.pParCreatorID = r->PCidName;
    d.pParTableName = r->PTblName;
    d.pRelName = r->RRelName;
    std::memcpy(d.ModDateTime, e->TimeStamp, 19);
    d.ModDateTime[19] = '\0';
    d.DeleteRule = static_cast<char>(e->DeleteRule);
    d.pParColList = par;
    d.pDepColList = dep;
    CssMvsInsert(&im.List, r);
    return 0;
}

// The relationships of the alias: one work record each. *none: the driver
// knows none (7071).
int16_t ReadRelationships(CssOp* op, s_CSS_IntDBAlias* dba, s_RDBConnCB* conn, Import& im, bool* none)
{
    *none = false;
    CSS_Cid_RelSet req{};
    req.pDBA = dba;
    req.pCIDName = "%";
    CssOpTrcDetail(op, __LINE__, "%s", dba->pName);
    const char* tag = nullptr;
    int16_t rc = DriverRead(op, conn, &im.RelHeap, req, &CSS_DBMSFvec::pCssGetRelSet, "CSS_DBMSGET_RELDATA", &tag);
    if (rc == CSSERR_CACHENOTFND) {
        *none = true;
        return 0;
    }
    if (rc != 0)
        return CssOpBubble(op, rc, tag, __LINE__);
    if ((rc = OpenHeap(op, &im.WorkHeap)))
        return rc;
    OpLevel(op, kDumpLevel, __LINE__, "DB2/MVS RawRels=%hd", req.NumRels);
    int n = 0;
    for (const CSS_Cid_RelEnt* e = req.pRel; e; e = e->pNext) {
        Dump(op, kDumpLevel, __LINE__, e, sizeof *e, "MVS RawRel", ++n);
        if ((rc = BuildRecord(op, dba, im, e)))
            return rc;
    }
    OpLevel(op, kDumpLevel, __LINE__, "DB2/MVS BldRecs=%hd", im.List.Count);
    n = 0;
    for (const s_CSS_Rel_MVSRec* r = im.List.pFirst; r; r = r->pNext)
        Dump(op, kDumpLevel, __LINE__, r, sizeof *r, "MVS Builder", ++n);
    memgfloc()->MemHeapClose(im.RelHeap);
    im.RelHeap = 0;
    return 0;
}

// The key columns of every relationship of the alias, each on its record.
int16_t ReadKeyColumns(CssOp* op, s_CSS_IntDBAlias* dba, s_RDBConnCB* conn, Import& im)
{
    CSS_RelConSet req{};
    req.pDBA = dba;
    req.PType = 2;
    im.At = Import::Keys;
    CssOpTrcDetail(op, __LINE__, "ALL CONDATA %s", dba->pName);
    const char* tag = nullptr;
    int16_t rc = DriverRead(op, conn, &im.ConHeap, req, &CSS_DBMSFvec::pCssGetConSet, "CSS_DBMSGET_CONDATA", &tag);
    if (rc != 0)
        return CssOpBubble(op, rc, tag, __LINE__);
    OpLevel(op, kDumpLevel, __LINE__, "DB2/MVS Con Records=%hd", req.NumRecs);
    s_CSS_Rel_MVSRec* last = nullptr;
    for (CSS_Rel_ConMVS* e = req.pMCon; e; e = e->pNext) {
        im.KeyIdx++;
        im.CurCon = e;
        Dump(op, kDumpLevel, __LINE__, e, sizeof *e, "MVS ConBld", im.KeyIdx);
        const char *cid = CssMvsField(e->CIDName), *tbl = CssMvsField(e->TblName), *rel = CssMvsField(e->RelName);
        s_CSS_Rel_MVSRec* r = cid && tbl && rel ? CssMvsFind(&im.List, last, cid, tbl, rel) : nullptr;
        if (!r)
            continue;
        last = r;
        im.CurRec = r;
        rc = CssMvsDepKey(r, e->ColSeq, e->ColIdx);
        if (rc == CSSERR_INVALID_FK)
            KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "Bad Keys DBA=%s CID=%s Tbl=%s Rel=%s EC=%hd", dba->pName,
                   r->DCidName, r->DTblName, r->RRelName, r->DefInErr);
        else if (rc != 0)
            return CssOpBubble(op, rc, "MemSinkString", __LINE__);
    }
    memgfloc()->MemHeapClose(im.ConHeap);
    im.ConHeap = 0;
    im.At = Import::Reading;
    im.CurCon = nullptr;
    im.CurRec = nullptr;
    return 0;
}

// A record on its way into the directory with its two key column lists.
void DumpCreate(CssOp* op, int32_t line, const s_CSS_Rel_MVSRec* r)
{
    const s_RDBRelIntColList* par = r->Def.pParColList;
    const s_RDBRelIntColList* dep = r->Def.pDepColList;
    Dump(op, kCreDumpLevel, line, r, sizeof *r, "Curr Builder Record");
    if (par)
        Dump(op, kCreDumpLevel, line, par, RdbRelColListSize(par->NumCols), "Curr ParCol Record");
    if (dep)
        Dump(op, kCreDumpLevel, line, dep, RdbRelColListSize(dep->NumCols), "Curr DepCol Record");
}

// What the exception handler writes before the import is unwound: at the
// key columns their position, the element and record in hand and every
// record; at the directory the record in hand.
void DumpOnException(CssOp* op, const Import& im)
{
    if (im.At == Import::Keys) {
        OpLevel(op, kDumpLevel, __LINE__, "Current Index=%hd", static_cast<short>(im.KeyIdx));
        Dump(op, kDumpLevel, __LINE__, im.CurRec, sizeof *im.CurRec, "Curr Builder Record");
        Dump(op, kDumpLevel, __LINE__, im.CurCon, sizeof *im.CurCon, "Curr MCon Record");
        int n = 0;
        for (const s_CSS_Rel_MVSRec* r = im.List.pFirst; r; r = r->pNext)
            Dump(op, kDumpLevel, __LINE__, r, sizeof *r, "MVS Builder", ++n);
    } else if (im.At == Import::Directory && im.CurRec) {
        DumpCreate(op, __LINE__, im.CurRec);
    }
}

// The complete records into the directory; the number it took.
int16_t CreateCopy(CssOp* op, Import& im)
{
    int16_t created = 0;
    im.At = Import::Directory;
    for (s_CSS_Rel_MVSRec* r = im.List.pFirst; r; r = r->pNext) {
        if (!CssMvsComplete(r))
            continue;
        im.CurRec = r;
        int16_t rc = dssgfloc()->IntCreKQTRel(&r->Def);
        if (rc == 0) {
            ++created;
            continue;
        }
        KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "Bad CREs DBA=%s CID=%s Tbl=%s Rel=%s rc=%hd",
               r->Def.pDepDBAliasName, r->DCidName, r->DTblName, r->RRelName, rc);
        DumpCreate(op, __LINE__, r);
    }
    im.At = Import::Reading;
    im.CurRec = nullptr;
    return created;
}

// Reads the catalog whole, then replaces the alias's copy with it.
int16_t ReadAndCopy(CssOp* op, s_CSS_IntDBAlias* dba, s_RDBConnCB* conn, Import& im, int16_t* pRelCount)
{
    bool none = false;
    if (int16_t rc = ReadRelationships(op, dba, conn, im, &none))
        return rc;
    if (!none)
        if (int16_t rc = ReadKeyColumns(op, dba, conn, im))
            return rc;
    // Read whole: now the previous copy goes. A removal that fails is not
    // reported; the directory then refuses what it holds already.
    int16_t removed = 0;
    const char* tag = nullptr;
    RemoveCopy(op, dba, &removed, &tag);
    KqtErrClear(&op->pTd->Edata);
    *pRelCount = none ? 0 : CreateCopy(op, im);
    return CssOpSuccess(op, __LINE__);
}

int16_t Build(CssOp* op, const char* pDBAlias, int16_t* pRelCount)
{
    s_CSS_IntDBAlias* dba = nullptr;
    if (int16_t rc = AliasOf(op, pDBAlias, pRelCount, &dba))
        return rc;
    s_RDBConnCB* conn = nullptr;
    if (int16_t rc = CssCtlgConn(dba, &conn))
        return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
    Import im;
    try {
        return ReadAndCopy(op, dba, conn, im, pRelCount);
    } catch (...) {
        // The frame's handler answers -1; the work records die with `im`.
        DumpOnException(op, im);
        throw;
    }
}

}  // namespace

int16_t CSSBldMVSRels(const char* pDBAlias, int16_t* pRelCount)
{
    return CssOperation(kModule, "CSSBldMVSRels", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s", Str(pDBAlias));
        return Build(op, pDBAlias, pRelCount);
    });
}

int16_t CSSRemMVSRels(const char* pDBAlias, int16_t* pRelCount)
{
    return CssOperation(kModule, "CSSRemMVSRels", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s", Str(pDBAlias));
        s_CSS_IntDBAlias* dba = nullptr;
        if (int16_t rc = AliasOf(op, pDBAlias, pRelCount, &dba))
            return rc;
        int16_t n = 0;
        const char* tag = nullptr;
        if (int16_t rc = RemoveCopy(op, dba, &n, &tag))
            return CssOpBubble(op, rc, tag, __LINE__);
        *pRelCount = n;
        return CssOpSuccess(op, __LINE__);
    });
}

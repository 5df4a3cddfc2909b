// csscctbl - the table cache: the objects of a creator (tables, views, and
// the aliases and synonyms that stand for a table) found by name or loaded
// from the catalog through the driver, their attributes fetched once, views
// mapped onto their base tables, and the catalog read every loader runs.
//
// Loads link records while their chains are held only for read, so two
// threads may load the same table at once: each reads the catalog on its own,
// and the new object is linked under the record mutex after the chain is
// searched again, so that the second one is dropped rather than linked twice.
#include "cssint.h"

#include <strings.h>
#include "cssnobj.h"
#include "cssrel.h"

#include <cstdio>
#include <strings.h>
#include <vector>

namespace {

const KqtSite kLocSite{KQT_COMP_CSS, "csscctbl", "CSSLocateTbl"};
const KqtSite kAddSite{KQT_COMP_CSS, "csscctbl", "CSSCacheAddTbl"};
const KqtSite kAttrSite{KQT_COMP_CSS, "csscctbl", "CSSGetTblAttr"};
const KqtSite kDelSite{KQT_COMP_CSS, "csscctbl", "CSSCacheDelTbl"};
const KqtSite kAscSite{KQT_COMP_CSS, "csscctbl", "CSSCacheAscTbl"};

// Aliases and synonyms that stand for one another end here: no catalog
// nests them deeper, and a cycle must end.
constexpr int16_t kMaxLocateDepth = 16;
constexpr int kReadTraceLevel = 16;
constexpr uint32_t kDefaultPageSize = 4096;

KqtReadMostlyLock g_recMu;

CSS_ThrdBlk* CurBlock() { return CssThreadBlock(envgfloc()->EnvGetTLS()); }

bool Owns(const s_CSS_IntObj* obj) { return obj->Type == 'T' || obj->Type == 'V'; }

// 7500 with the relational services' own reason 7613: the catalog connection
// cannot reach the object's database.
bool NoCatalogConnection(int16_t rc, const ENV_ThrdDesc* td)
{
    if (rc != RDB_DBMS_ERROR || !td || !td->pRdbTb)
        return false;
    const RDB_ThrdBlk* rtb = static_cast<const RDB_ThrdBlk*>(td->pRdbTb);
    return rtb->dberr.DBMSType == DBMS_RDB && rtb->db.rdb.Reason == RDB_NO_CTLG_CONN;
}

// The cache's name and its lookup form: folded and sunk where the alias
// asks for it, else the name itself.
int16_t SinkName(const s_CSS_IntDBAlias* dba, const char* text, const char** name, const char** scan)
{
    char folded[CSS_NAME_LEN];
    if (!CssScanName(dba, text, folded))
        return CSSERR_STRSINKFAIL;
    MEM_PubFunc* mem = memgfloc();
    if (mem->MemSinkString(text, name) != 0 || mem->MemSinkString(folded, scan) != 0)
        return CSSERR_STRSINKFAIL;
    return 0;
}

int16_t SinkFailed(ENV_ThrdDesc* td, const char* diag)
{
    KqtErrPush(&td->Edata, 1, CSSERR_STRSINKFAIL, diag);
    return CSSERR_STRSINKFAIL;
}

void Terminate(char* field, size_t size) { field[size - 1] = '\0'; }

// The driver fills the texts of a request record; each stays within its field.
void TerminateRecord(CSS_TblRec* rec)
{
    Terminate(rec->LName, sizeof rec->LName);
    Terminate(rec->CName, sizeof rec->CName);
    Terminate(rec->TName, sizeof rec->TName);
    Terminate(rec->Label, sizeof rec->Label);
}

// The driver's internalise member for a cached table, through the vector of
// the release its part belongs to.
int16_t IntTbl(s_CSS_IntTbl* tbl, CSS_TblRec* rec, int16_t phase)
{
    CSS_DBMSFvec* v = CssMappedVector(CssAnchor(), tbl->DBMSAuxData.DBMSRel);
    if (v && v->pCssIntTBLProc)
        return v->pCssIntTBLProc(tbl, rec, phase);
    if (phase == 2)
        return 0;
    char why[KQT_TOKEN_LEN];
    std::snprintf(why, sizeof why, "DBMSRel=%u", static_cast<unsigned>(tbl->DBMSAuxData.DBMSRel));
    KqtErrPush(&envgfloc()->EnvGetTLS()->Edata, 1, CSSERR_DBMSDLLFAIL, why);
    return KQT_FAILED;
}

// AltDataReq is set for the duration of a DB2 UDB table read.
struct AltDataScope {
    CSS_ThrdBlk* Tb;
    bool Set;
    AltDataScope(CSS_ThrdBlk* tb, bool want) : Tb(tb), Set(want && !tb->AltDataReq)
    {
        if (Set)
            tb->AltDataReq = 1;
    }
    ~AltDataScope()
    {
        if (Set)
            Tb->AltDataReq = 0;
    }
    AltDataScope(const AltDataScope&) = delete;
    AltDataScope& operator=(const AltDataScope&) = delete;
};

// The table (or alias) record of a new object: from the driver, or the record
// that the load of a remote alias already read.
int16_t ReadTableRecord(CssFrame& fr, CSS_ThrdBlk* tb, s_CSS_IntDBAlias* dba, s_RDBConnCB* conn, CSS_TblRec* rec)
{
    if (tb->TblRemoteAlias && tb->RemoteTbl) {
        CSS_ObjRec* own = rec->pBldObj;
        *rec = *tb->RemoteTbl;
        rec->pBldObj = own;
        rec->Type = own->Type = 'T';
        own->DBMSIntID = rec->DBMSIntID;
        tb->RemoteTbl = nullptr;
        tb->TblRemoteAlias = 0;
        return 0;
    }
    CSS_DBMSFvec* v = CssConnVec(conn);
    if (!v->pCssGetTblRec) {
        KqtErrPush(&fr.Td()->Edata, 1, CSSERR_INFO_UNAVAIL, "pCssGetTblRec");
        return CSSERR_INFO_UNAVAIL;
    }
    CSS_ObjRec* o = rec->pBldObj;
    AltDataScope alt(tb, dba->DBMSType == DBMS_DB2UDB);
    int16_t rc = CssReadStart(&fr.f, kAddSite, conn, dba->pName, o->pCID->pCIDName, o->OName);
    if (rc == 0)
        rc = CssReadEnd(conn, v->pCssGetTblRec(conn, rec));
    return rc;
}

// SQLite keeps names as written but matches them in any case, though its
// ODBC driver calls its identifiers case-sensitive.
bool MatchesAnyCase(const s_RDBConnCB* conn)
{
    const auto* cb = conn->DBMSType == DBMS_ODBC ? static_cast<const s_DSQLOD_CONNCB*>(conn->pDBMSControlArea) : nullptr;
    return cb && strncasecmp(cb->DBMSName, "SQLite", 6) == 0;
}

// The folding rule follows the connection.
void FollowConnection(s_CSS_IntDBAlias* dba, const s_RDBConnCB* conn)
{
    if (!conn->pAttr)
        return;
    const char idCase = conn->pAttr->CatalogIDCase;
    const uint8_t sensitive = MatchesAnyCase(conn) ? 0 : conn->pAttr->CompareCaseSensitive & 1;
    std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
    if (dba->CatalogIDCase != idCase)
        dba->CatalogIDCase = idCase;
    if (dba->Sensitive != sensitive)
        dba->Sensitive = sensitive;
}

bool DelimNeeded(const char* name, s_RDBConnCB* conn) { return rdbgfloc()->RDBDelimNeeded(name, conn) == 1; }

// What a load builds: the request, the records and where they stand.
struct TableLoad {
    s_CSS_IntDBAlias* Dba;
    s_CSS_IntCID* Cid;
    s_CSS_CidRec* Crec;
    s_RDBConnCB* Conn = nullptr;
    CSS_ObjRec ObjRec{};
    CSS_TblRec TblRec{};
    s_CSS_IntCID TmpCid{};
    s_CSS_IntObj* Obj = nullptr;
    s_CSS_IntTbl* Tbl = nullptr;
    bool Internalised = false;
};

// Steps up to the catalog read: the connection, the creator to read under,
// the object part of the request, the read.
int16_t ReadObject(CssFrame& fr, CSS_ThrdBlk* tb, TableLoad& l, const char* name)
{
    int16_t rc = CssCtlgConn(l.Dba, &l.Conn);
    if (rc != 0)
        return NoCatalogConnection(rc, fr.Td()) ? int16_t{CSSERR_TBL_NOT_FOUND} : rc;
    FollowConnection(l.Dba, l.Conn);
    if (!l.Cid) {
        s_CSS_CidRec& c = *l.Crec;
        l.TmpCid.pDBAlias = l.Dba;
        l.TmpCid.pQualName = c.QName;
        l.TmpCid.pCIDName = c.CName;
        c.QualDelimNeeded = l.TmpCid.QualDelimNeeded = c.QName[0] && DelimNeeded(c.QName, l.Conn);
        c.CIDDelimNeeded = l.TmpCid.CIDDelimNeeded = DelimNeeded(c.CName, l.Conn);
    }
    l.ObjRec.pDBA = l.Dba;
    l.ObjRec.pCID = l.Cid ? l.Cid : &l.TmpCid;
    std::strcpy(l.ObjRec.OName, name);
    l.ObjRec.DelimNeeded = DelimNeeded(name, l.Conn);
    l.TblRec.pBldObj = &l.ObjRec;
    if ((rc = ReadTableRecord(fr, tb, l.Dba, l.Conn, &l.TblRec)) != 0)
        return rc;
    TerminateRecord(&l.TblRec);
    return 0;
}

// A creator met for the first time is added, under the catalog's spelling
// when a table or view came back.
int16_t AddCreatorFor(TableLoad& l)
{
    if (l.Cid)
        return 0;
    s_CSS_CidRec& c = *l.Crec;
    const bool tableOrView = l.ObjRec.Type == 'T' || l.ObjRec.Type == 'V';
    if (tableOrView && l.TblRec.CName[0])
        std::strcpy(c.CName, l.TblRec.CName);
    c.DBMSIntID = l.TmpCid.DBMSIntID;
    c.MustQualInSQL = l.TmpCid.MustQualInSQL;
    return CSSCacheAddCid(&c, &l.Cid);
}

int16_t AllocRecords(ENV_ThrdDesc* td, TableLoad& l)
{
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = CssAnchor()->hRECCache;
    void* obj = nullptr;
    void* tbl = nullptr;
    const bool owns = l.ObjRec.Type == 'T' || l.ObjRec.Type == 'V';
    if (mem->MemEHeapAllocEntry(heap, sizeof(s_CSS_IntObj), &obj) == 0 &&
        (!owns || mem->MemEHeapAllocEntry(heap, sizeof(s_CSS_IntTbl), &tbl) == 0)) {
        l.Obj = static_cast<s_CSS_IntObj*>(obj);
        l.Tbl = static_cast<s_CSS_IntTbl*>(tbl);
        return 0;
    }
    if (obj)
        mem->MemEHeapFreeEntry(heap, sizeof(s_CSS_IntObj), obj);
    KqtErrPush(&td->Edata, 1, CSSERR_CRETBLERR, "HeapAllocFail");
    return CSSERR_CRETBLERR;
}

// Records that are not linked after all (a failure, or another thread's
// record won) go back to the heap.
void DropRecords(TableLoad& l)
{
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = CssAnchor()->hRECCache;
    if (l.Tbl) {
        if (l.Internalised)
            IntTbl(l.Tbl, nullptr, 2);
        mem->MemEHeapFreeEntry(heap, sizeof(s_CSS_IntTbl), l.Tbl);
    }
    if (l.Obj)
        mem->MemEHeapFreeEntry(heap, sizeof(s_CSS_IntObj), l.Obj);
    l.Tbl = nullptr;
    l.Obj = nullptr;
}

int16_t FillObject(ENV_ThrdDesc* td, TableLoad& l)
{
    s_CSS_IntObj* o = l.Obj;
    o->pDBAlias = l.Dba;
    o->pCID = l.Cid;
    o->DBMSIntID = l.ObjRec.DBMSIntID;
    o->Type = l.ObjRec.Type;
    o->DelimNeeded = l.ObjRec.DelimNeeded;
    o->PublicSyn = l.ObjRec.PublicSyn;
    o->VirtTable = l.ObjRec.VirtTable;
    if (SinkName(l.Dba, l.ObjRec.OName, &o->pObjName, &o->pObjScan) != 0)
        return SinkFailed(td, "ObjName");
    return 0;
}

int16_t FillTable(ENV_ThrdDesc* td, TableLoad& l)
{
    s_CSS_IntTbl* t = l.Tbl;
    CSS_TblRec& r = l.TblRec;
    const char* name = r.TName[0] ? r.TName : l.ObjRec.OName;
    if (SinkName(l.Dba, name, &t->pTblName, &t->pTblScan) != 0)
        return SinkFailed(td, "TblName");
    if (r.LabelAvail != CSS_AVAIL_UNKNOWN && memgfloc()->MemSinkString(r.Label, &t->pLabel) != 0)
        return SinkFailed(td, "Label");
    t->pDBAlias = l.Dba;
    t->pCID = l.Cid;
    t->pObj = l.Obj;
    t->Type = r.Type;
    t->Status = r.Status;
    t->RowCount = r.RowCount;
    t->CntCols = r.CntCols;
    t->DBMSIntID = r.DBMSIntID;
    t->Updatable = r.Updatable;
    t->Insertable = r.Insertable;
    t->Deletable = r.Deletable;
    t->RemoteObj = r.RemoteObj;
    t->PosUpdDel = r.PosUpdDel;
    t->UpdatableAvail = r.UpdatableAvail;
    t->InsertableAvail = r.InsertableAvail;
    t->DeletableAvail = r.DeletableAvail;
    t->LabelAvail = r.LabelAvail;
    t->RowCountAvail = r.RowCountAvail;
    t->TrigCntAvail = r.TrigCntAvail;
    t->InsTrigCnt = r.InsTCnt;
    t->UpdTrigCnt = r.UpdTCnt;
    t->DelTrigCnt = r.DelTCnt;
    t->DelimNeeded = DelimNeeded(name, l.Conn);
    t->DBMSAuxData.DBMSType = l.Dba->DBMSType;
    t->DBMSAuxData.DBMSRel = static_cast<uint8_t>(l.Dba->DBAliasDBMSDLLVer);
    l.Obj->pTbl = t;
    if (r.TblAux.DBMSType == 0)
        return 0;
    t->DBMSAuxData = r.TblAux;
    int16_t rc = IntTbl(t, &r, 0);
    l.Internalised = rc == 0;
    return rc;
}

// The record a remote alias hands to the load of its table. Never left for
// another load, however the locate ends: the table may have been cached
// already, and the record lives on this load's stack.
struct RemoteScope {
    CSS_ThrdBlk* Tb;
    RemoteScope(CSS_ThrdBlk* tb, CSS_TblRec* rec) : Tb(tb)
    {
        if (rec->RemoteObj) {
            tb->TblRemoteAlias = 1;
            tb->RemoteTbl = rec;
        }
    }
    ~RemoteScope()
    {
        Tb->TblRemoteAlias = 0;
        Tb->RemoteTbl = nullptr;
    }
    RemoteScope(const RemoteScope&) = delete;
    RemoteScope& operator=(const RemoteScope&) = delete;
};

// An alias or synonym shares the record of the table it stands for, loading
// it if need be.
int16_t ResolveTarget(CSS_ThrdBlk* tb, TableLoad& l)
{
    CSS_TblRec& r = l.TblRec;
    s_CSS_IntObj* target = nullptr;
    int16_t rc = 0;
    {
        RemoteScope remote(tb, &r);
        rc = CSSLocateTbl(l.Dba->pName, r.LName, r.CName, r.TName, &target);
    }
    if (rc == 0)
        l.Obj->pTbl = target->pTbl;
    return rc;
}

// Links the object at the front of its creator's chain, unless another
// thread linked one of that name meanwhile: that one is the answer then.
s_CSS_IntObj* LinkObject(s_CSS_IntCID* cid, s_CSS_IntObj* obj)
{
    std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
    for (s_CSS_IntObj* o = CssFirstObj(cid); o; o = o->pNext)
        if (o->pObjScan == obj->pObjScan)
            return o;
    obj->pNext = CssFirstObj(cid);
    CssSetFirstObj(cid, obj);
    return obj;
}

s_CSS_IntObj* FindObj(const s_CSS_IntCID* cid, const char* scan)
{
    for (s_CSS_IntObj* o = CssFirstObj(cid); o; o = o->pNext)
        if (o->pObjScan == scan)
            return o;
    return nullptr;
}

int16_t LoadTable(CssFrame& fr, CSS_ThrdBlk* tb, TableLoad& l, const char* name, s_CSS_IntObj** ppObj)
{
    ENV_ThrdDesc* td = fr.Td();
    int16_t rc = ReadObject(fr, tb, l, name);
    if (rc == 0)
        rc = AddCreatorFor(l);
    if (rc == 0)
        rc = AllocRecords(td, l);
    if (rc == 0)
        rc = FillObject(td, l);
    if (rc == 0)
        rc = l.Tbl ? FillTable(td, l) : ResolveTarget(tb, l);
    if (rc != 0) {
        DropRecords(l);
        return rc;
    }
    s_CSS_IntObj* linked = LinkObject(l.Cid, l.Obj);
    if (linked != l.Obj)
        DropRecords(l);
    *ppObj = linked;
    return 0;
}

int16_t AddFailed(CssFrame& fr, CSS_ThrdBlk* tb, int16_t rc, int32_t line)
{
    if (tb)
        CssReadAbandon(tb);
    ENV_ThrdDesc* td = fr.Td();
    if (td && (rc == CSSERR_CACHENOTFND || rc == CSSERR_TBL_NOT_FOUND)) {
        // Not in the catalog: a quiet answer.
        KqtErrClear(&td->Edata);
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
        return fr.Result(rc);
    }
    return fr.Result(CssFuncFail(&fr.f, kAddSite, rc, "Add Table Failure", line));
}

int16_t ParmFailed(CssFrame& fr, const KqtSite& s, const char* parm, const char* title, int32_t line)
{
    if (ENV_ThrdDesc* td = fr.Td())
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, parm);
    return fr.Result(CssFuncFail(&fr.f, s, CSSERR_INVALID_PARM, title, line));
}

// Counts the nesting of table locates on the thread.
struct DepthScope {
    CSS_ThrdBlk* Tb;
    explicit DepthScope(CSS_ThrdBlk* tb) : Tb(tb) { ++tb->LocateDepth; }
    ~DepthScope() { --Tb->LocateDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

bool CopyName(char* out, size_t size, const char* in)
{
    size_t n = in ? std::strlen(in) : 0;
    if (n >= size)
        return false;
    std::memcpy(out, in ? in : "", n + 1);
    return true;
}

}  // namespace

KqtReadMostlyLock& CssRecordMutex() { return g_recMu; }

// ---- the catalog read ----------------------------------------------------------------

int16_t CssCtlgConn(s_CSS_IntDBAlias* dba, s_RDBConnCB** ppConn)
{
    *ppConn = nullptr;
    s_RDBConnCB* conn = nullptr;
    if (int16_t rc = rdbgfloc()->RDBGetCtlgConn(dba, &conn))
        return rc;
    if (!conn)
        return KQT_FAILED;
    // A connection made before catalog services last started may still
    // carry a vector block of that start.
    if (!conn->pCSSDBMSFuncs || conn->pCSSDBMSFuncs != CssMappedVector(CssAnchor(), conn->DBMSDLLVer)) {
        if (int16_t rc = CSSMapDBMSDLL(conn))
            return rc;
    }
    if (CSS_ThrdBlk* tb = CurBlock())
        tb->hRDBConn = conn;
    *ppConn = conn;
    return 0;
}

int16_t CssReadStart(s_Env_Frame* f, const KqtSite& s, s_RDBConnCB* conn, const char* n1, const char* n2,
                     const char* n3)
{
    if (KqtTrcLevelOn(f, kReadTraceLevel)) {
        char kind[5];
        KqtLevelKind(kReadTraceLevel, kind);
        KqtTrc(f, s, kind, __LINE__, "%s.%s.%s", n1 ? n1 : "", n2 ? n2 : "", n3 ? n3 : "");
    }
    if (int16_t rc = CSSConsistStart(conn, 2, 1))
        return rc;
    return rdbgfloc()->RDBCommitConn(envgfloc()->EnvGetTLS(), conn);
}

int16_t CssReadEnd(s_RDBConnCB* conn, int16_t driverRc)
{
    int16_t commit = rdbgfloc()->RDBCommitConn(envgfloc()->EnvGetTLS(), conn);
    CSSConsistEnd(conn);
    return commit != 0 ? commit : driverRc;
}

void CssReadAbandon(CSS_ThrdBlk* tb)
{
    if (tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW)
        CSSConsistEnd(tb->hRDBConn);
}

// The named-object loads share these steps of the table load.
bool CssNoCtlgConn(int16_t rc, const ENV_ThrdDesc* td) { return NoCatalogConnection(rc, td); }
void CssFollowConnection(s_CSS_IntDBAlias* dba, const s_RDBConnCB* conn) { FollowConnection(dba, conn); }

// ---- locating and loading tables ----------------------------------------------------

int16_t CSSLocateTbl(const char* pDBAName, const char* pQualName, const char* pCidName, const char* pTblName,
                     s_CSS_IntObj** ppObj)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (ppObj)
        *ppObj = nullptr;
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td)
        return fr.Result(KQT_FAILED);
    const char* title = "Locate Table Failure";
    if (!tb) {
        KqtErrPush(&td->Edata, 1, CSSERR_TBLKFAIL, "CssThreadBlock");
        return fr.Result(CssFuncFail(&fr.f, kLocSite, KQT_FAILED, title, __LINE__));
    }
    if (!ppObj || !pTblName || !*pTblName)
        return ParmFailed(fr, kLocSite, ppObj ? "TableName" : "ppObj", title, __LINE__);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kLocSite, "STDE", __LINE__, "%s.%s.%s.%s", pDBAName ? pDBAName : "", pQualName ? pQualName : "",
               pCidName ? pCidName : "", pTblName);
    if (tb->LocateDepth >= kMaxLocateDepth) {
        KqtTrc(&fr.f, kLocSite, "EXCP", __LINE__, "Alias Chain Too Deep %s.%s.%s", pDBAName ? pDBAName : "",
               pCidName ? pCidName : "", pTblName);
        KqtErrPush(&td->Edata, 1, CSSERR_TBL_NOT_FOUND, "AliasChainTooDeep");
        return fr.Result(CssFuncFail(&fr.f, kLocSite, CSSERR_TBL_NOT_FOUND, title, __LINE__));
    }
    DepthScope depth(tb);
    s_CSS_IntDBAlias* dba = nullptr;
    int16_t rc = CSSCacheLocDBA(pDBAName, &dba);
    if (rc != 0)
        return fr.Result(CssFuncFail(&fr.f, kLocSite, rc, title, __LINE__));
    s_CSS_IntCID* cid = nullptr;
    s_CSS_CidRec crec{};
    rc = CSSCacheLocCid(dba, pQualName, pCidName, &cid);
    if (rc == CSSERR_CACHENOTFND) {
        // Described for the load, which adds it once the catalog knows the table.
        crec.pDBA = dba;
        if (!CopyName(crec.QName, sizeof crec.QName, pQualName))
            return ParmFailed(fr, kLocSite, "QualName", title, __LINE__);
        if (!CopyName(crec.CName, sizeof crec.CName, pCidName))
            return ParmFailed(fr, kLocSite, "CreatorID", title, __LINE__);
    } else if (rc != 0) {
        return fr.Result(CssFuncFail(&fr.f, kLocSite, rc, title, __LINE__));
    }
    char scan[CSS_NAME_LEN];
    if (!CssScanName(dba, pTblName, scan))
        return ParmFailed(fr, kLocSite, "TableName", title, __LINE__);
    s_CSS_IntObj* obj = nullptr;
    if (cid) {
        if (!tb->SrvRequest && CSSBindChain(cid->AccFilter, CSS_LOCK_OBJECT, CSS_MODE_READ) != 0)
            return fr.Result(CssFuncFail(&fr.f, kLocSite, KQT_FAILED, title, __LINE__));
        const char* sunk = nullptr;
        rc = CssFirstObj(cid) ? memgfloc()->MemSinkVerify(scan, &sunk, 0) : MEMERR_NOT_SUNK;
        if (rc == 0) {
            obj = FindObj(cid, sunk);
        } else if (rc != MEMERR_NOT_SUNK) {
            KqtErrPush(&td->Edata, 1, rc, "MemSinkVerify");
            return fr.Result(CssFuncFail(&fr.f, kLocSite, KQT_FAILED, title, __LINE__));
        }
    }
    if (!obj) {
        rc = CSSCacheAddTbl(dba, cid, cid ? nullptr : &crec, pTblName, &obj);
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc != 0)
            return fr.Result(CssFuncFail(&fr.f, kLocSite, rc, title, __LINE__));
    }
    *ppObj = obj;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kLocSite, "STDX", __LINE__, "Success pObj=%p", static_cast<void*>(obj));
    return fr.Result(0);
}

int16_t CSSCacheAddTbl(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pTblName,
                       s_CSS_IntObj** ppObj)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (ppObj)
        *ppObj = nullptr;
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td || !tb)
        return AddFailed(fr, tb, KQT_FAILED, __LINE__);
    if (!pDBA || (!pCid && !pCrec) || !ppObj || !pTblName || std::strlen(pTblName) >= CSS_NAME_LEN)
        return ParmFailed(fr, kAddSite, "TableName", "Add Table Failure", __LINE__);
    if (KqtTrcEntryOn(&fr.f)) {
        const char* qual = pCid ? pCid->pQualName : pCrec->QName;
        const char* cname = pCid ? pCid->pCIDName : pCrec->CName;
        KqtTrc(&fr.f, kAddSite, "STDE", __LINE__, "%s CID %s.%s.%s.%s", pCid ? "old" : "new", pDBA->pName, qual,
               cname, pTblName);
    }
    TableLoad l{pDBA, pCid, pCrec};
    if (int16_t rc = LoadTable(fr, tb, l, pTblName, ppObj))
        return AddFailed(fr, tb, rc, __LINE__);
    return fr.Success(kAddSite, __LINE__);
}

// ---- attributes -------------------------------------------------------------------

namespace {

// Which of the asked attributes are still to be fetched (state 0); read
// under the record mutex.
struct AttrPlan {
    CSS_TblRec Rec{};
    char Type = 0;
    char Status = 0;
    bool Mapped = false;
    bool Done = false;   // fetched already
};

void PlanAttributes(s_CSS_IntTbl* t, const s_CSSTblAttrReq& q, AttrPlan* p)
{
    std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
    s_CSSTblAttrReq& u = p->Rec.UpdRqBlk;
    u.GetUpdatable = q.GetUpdatable && t->UpdatableAvail == CSS_AVAIL_UNKNOWN;
    u.GetInsertable = q.GetInsertable && t->InsertableAvail == CSS_AVAIL_UNKNOWN;
    u.GetDeletable = q.GetDeletable && t->DeletableAvail == CSS_AVAIL_UNKNOWN;
    u.GetLabel = q.GetLabel && t->LabelAvail == CSS_AVAIL_UNKNOWN;
    u.GetRowCount = q.GetRowCount && t->RowCountAvail == CSS_AVAIL_UNKNOWN;
    u.GetTrigCnt = q.GetTrigCnt && t->TrigCntAvail == CSS_AVAIL_UNKNOWN;
    u.GetViewStatus = t->Type == 'V' && !t->ViewMapDone && (q.GetViewStatus || q.GetBaseTblCnt);
    p->Rec.GetDBMSAux = 'N';
    if (q.GetCacheReqData == 'D' && !t->TblDDLAcq) {
        // The data of data definition objects forces one more fetch.
        t->TblExtAcq = 0;
        p->Rec.GetDBMSAux = 'Y';
        u.GetCacheReqData = 'D';
    }
    const bool any = u.GetUpdatable || u.GetInsertable || u.GetDeletable || u.GetLabel || u.GetRowCount ||
                     u.GetTrigCnt || u.GetViewStatus || p->Rec.GetDBMSAux == 'Y';
    p->Done = !any || t->TblExtAcq;
    p->Rec.TblAux = t->DBMSAuxData;
    p->Rec.pObj = t->pObj;
    p->Rec.DBMSIntID = t->DBMSIntID;
    p->Type = t->Type;
    p->Status = t->Status;
    p->Mapped = t->ViewMapDone;
}

// Keeps what the driver fetched, each attribute with its state.
int16_t StoreAttributes(ENV_ThrdDesc* td, s_CSS_IntTbl* t, CSS_TblRec& r)
{
    const s_CSSTblAttrReq& u = r.UpdRqBlk;
    const char* label = nullptr;
    if (u.GetLabel && r.LabelAvail == CSS_AVAIL_YES && memgfloc()->MemSinkString(r.Label, &label) != 0)
        return SinkFailed(td, "Label");
    s_CSS_IntTbl work;
    {
        std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
        if (u.GetUpdatable) {
            t->Updatable = r.Updatable;
            t->UpdatableAvail = r.UpdatableAvail;
        }
        if (u.GetInsertable) {
            t->Insertable = r.Insertable;
            t->InsertableAvail = r.InsertableAvail;
        }
        if (u.GetDeletable) {
            t->Deletable = r.Deletable;
            t->DeletableAvail = r.DeletableAvail;
        }
        if (u.GetLabel) {
            if (label)
                t->pLabel = label;
            t->LabelAvail = r.LabelAvail;
        }
        if (u.GetRowCount) {
            t->RowCount = r.RowCount;
            t->RowCountAvail = r.RowCountAvail;
        }
        if (u.GetTrigCnt) {
            t->InsTrigCnt = r.InsTCnt;
            t->UpdTrigCnt = r.UpdTCnt;
            t->DelTrigCnt = r.DelTCnt;
            t->TrigCntAvail = r.TrigCntAvail;
        }
        if (r.GetDBMSAux != 'Y')
            return 0;
        work = *t;
    }
    // The driver completes its part on a copy of the record, outside the
    // record mutex: its phase 1 may call catalog services again (a DB2 for
    // MVS table locates its creators, table spaces and the indexes of its
    // LOB auxiliary tables), which takes that mutex itself. The part is
    // stored whole under the mutex, so no reader sees it half made, and a
    // failure stores nothing: the next request reads it anew. Besides its
    // part, a driver's phase 1 sets only the index-organized mark.
    work.DBMSAuxData = r.TblAux;
    if (int16_t rc = IntTbl(&work, &r, 1))
        return rc;
    std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
    // Only the driver's area: the product and release, fixed since the
    // record was made, are read without the mutex (the driver's vector).
    t->DBMSAuxData.DBMS = work.DBMSAuxData.DBMS;
    t->Ora8IOT = work.Ora8IOT;
    t->TblDDLAcq = 1;
    return 0;
}

int16_t AttrFailed(CssFrame& fr, CSS_ThrdBlk* tb, int16_t rc, int32_t line)
{
    if (tb)
        CssReadAbandon(tb);
    return fr.Result(CssFuncFail(&fr.f, kAttrSite, rc, "Table Attr Failure", line));
}

// The four cache filters of a table for read: cache, alias chain, its alias's
// creator chain, its creator's object chain.
int16_t BindTable(CSS_ThrdBlk* tb, const s_CSS_IntTbl* t)
{
    if (tb->SrvRequest)
        return 0;
    const CSS_DescBlk* a = tb->pCSSdb;
    const struct {
        KQT_HFILTER Filter;
        int16_t Type;
    } chain[] = {{a->hCacheFilter, CSS_LOCK_CACHE},
                 {a->AccFilter, CSS_LOCK_DBALIAS},
                 {t->pDBAlias->AccFilter, CSS_LOCK_CREATOR},
                 {t->pCID->AccFilter, CSS_LOCK_OBJECT}};
    for (const auto& c : chain)
        if (int16_t rc = CSSBindChain(c.Filter, c.Type, CSS_MODE_READ))
            return rc;
    return 0;
}

}  // namespace

int16_t CssBindTable(CSS_ThrdBlk* tb, const s_CSS_IntTbl* pTbl) { return BindTable(tb, pTbl); }

int16_t CSSGetTblAttr(s_CSS_IntTbl* pTbl, const s_CSSTblAttrReq* pTblARq)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td || !tb)
        return AttrFailed(fr, tb, KQT_FAILED, __LINE__);
    if (!pTbl || !pTblARq)
        return ParmFailed(fr, kAttrSite, pTbl ? "pTblARq" : "pTbl", "Table Attr Failure", __LINE__);
    AttrPlan p;
    PlanAttributes(pTbl, *pTblARq, &p);
    if (p.Done)
        return fr.Result(0);
    if (BindTable(tb, pTbl) != 0)
        return AttrFailed(fr, tb, KQT_FAILED, __LINE__);
    // The data definition detail names the table's columns (partition keys,
    // LOB columns): they are cached before the driver reads it.
    int16_t rc = p.Type == 'T' && p.Rec.GetDBMSAux == 'Y' ? CSSGetTblCols(pTbl) : 0;
    s_RDBConnCB* conn = nullptr;
    if (rc == 0)
        rc = CssCtlgConn(pTbl->pDBAlias, &conn);
    if (rc == 0 && p.Type == 'T') {
        CSS_DBMSFvec* v = CssConnVec(conn);
        if (!v->pCssExpTblRec) {
            KqtErrPush(&td->Edata, 1, CSSERR_INFO_UNAVAIL, "pCssExpTblRec");
            rc = CSSERR_INFO_UNAVAIL;
        } else {
            rc = CssReadStart(&fr.f, kAttrSite, conn, pTbl->pDBAlias->pName, pTbl->pCID->pCIDName, pTbl->pTblName);
            if (rc == 0)
                rc = CssReadEnd(conn, v->pCssExpTblRec(conn, &p.Rec));
        }
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc == 0) {
            TerminateRecord(&p.Rec);
            rc = StoreAttributes(td, pTbl, p.Rec);
        }
    } else if (rc == 0 && p.Type == 'V' && !p.Mapped && p.Status == 'V') {
        rc = CSSCacheAscTbl(pTbl);
    }
    if (rc != 0)
        return AttrFailed(fr, tb, rc, __LINE__);
    std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
    pTbl->TblExtAcq = 1;
    return fr.Result(0);
}

// ---- deletion ------------------------------------------------------------------------

namespace {

// A table record that goes leaves no pointer to itself behind: a view is
// taken off the view lists of its base tables, a base table off the base
// table lists of its views (records are deleted one by one, in any order).
void Unrelate(s_CSS_IntTbl* t)
{
    std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
    for (int i = 0; t->pViewBaseTbl && i < t->pViewBaseTbl->NumTbls; ++i) {
        s_CSS_IntViewTbl* views = t->pViewBaseTbl->Tbl[i]->pTableViews;
        for (int j = 0; views && j < views->NumViews; ++j)
            if (views->View[j] == t) {
                views->View[j] = views->View[--views->NumViews];
                break;
            }
    }
    for (int i = 0; t->pTableViews && i < t->pTableViews->NumViews; ++i) {
        s_CSS_IntBaseTbl* bases = t->pTableViews->View[i]->pViewBaseTbl;
        for (int j = 0; bases && j < bases->NumTbls; ++j)
            if (bases->Tbl[j] == t) {
                for (int k = j + 1; k < bases->NumTbls; ++k)
                    bases->Tbl[k - 1] = bases->Tbl[k];
                --bases->NumTbls;
                break;
            }
    }
}

}  // namespace

int16_t CSSCacheDelTbl(s_CSS_IntObj* pObj)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pObj)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDelSite, "STDE", __LINE__, "%s.%s.%s.%s Type=%c", pObj->pDBAlias->pName,
               pObj->pCID->pQualName, pObj->pCID->pCIDName, pObj->pObjName, pObj->Type ? pObj->Type : ' ');
    // Links and constraints of other tables let go of it first.
    if (Owns(pObj) && pObj->pTbl && pObj->pTbl->pObj == pObj && CssDetachRelations({}, {pObj->pTbl}) != 0)
        return fr.Result(CssFuncFail(&fr.f, kDelSite, KQT_FAILED, "Delete Table Failure", __LINE__));
    return fr.Result(CssDropObject(pObj));
}

int16_t CssDropObject(s_CSS_IntObj* pObj)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    s_CSS_IntCID* cid = pObj->pCID;
    if (CssFirstObj(cid) == pObj) {
        CssSetFirstObj(cid, pObj->pNext);
    } else {
        for (s_CSS_IntObj* o = CssFirstObj(cid); o; o = o->pNext)
            if (o->pNext == pObj) {
                o->pNext = pObj->pNext;
                break;
            }
    }
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = CssAnchor()->hRECCache;
    const char* failed = nullptr;
    if (Owns(pObj) && pObj->pTbl && pObj->pTbl->pObj == pObj) {
        s_CSS_IntTbl* t = pObj->pTbl;
        if (CSSCacheDelIdx(t, nullptr) != 0 || CSSCacheDelPKr(t, nullptr) != 0 || CSSCacheDelChk(t) != 0 ||
            CSSCacheDelCol(t) != 0)
            failed = "ColRec Free";
        Unrelate(t);
        if (!failed && t->Type == 'T')
            IntTbl(t, nullptr, 2);
        CSSCacheDelTri(t, nullptr);
        if (t->pViewBaseTbl && mem->MemEHeapFreeEntry(heap, t->pViewBaseTbl->SizeBtbStruct, t->pViewBaseTbl) != 0)
            failed = "BtbRec Free";
        if (!failed && t->pTableViews &&
            mem->MemEHeapFreeEntry(heap, t->pTableViews->SizeVtbStruct, t->pTableViews) != 0)
            failed = "VtbRec Free";
        if (!failed && mem->MemEHeapFreeEntry(heap, sizeof *t, t) != 0)
            failed = "TblRec Free";
    }
    if (!failed && mem->MemEHeapFreeEntry(heap, sizeof *pObj, pObj) != 0)
        failed = "ObjRec Free";
    if (!failed)
        return fr.Result(0);
    KqtErrPush(&td->Edata, 1, CSSERR_RECHEAPFAIL, failed);
    return fr.Result(CssFuncFail(&fr.f, kDelSite, KQT_FAILED, "Delete Table Failure", __LINE__));
}

// ---- views ---------------------------------------------------------------------------

namespace {

int16_t AscFailed(CssFrame& fr, CSS_ThrdBlk* tb, int16_t rc, int32_t line)
{
    if (tb)
        CssReadAbandon(tb);
    return fr.Result(CssFuncFail(&fr.f, kAscSite, rc, "Associate Table View Failure", line));
}

// A base table's view list with one more view: the list itself when it has
// a free slot (or holds the view already), else a new one with 6 more slots
// holding the old entries. Nothing is published here.
struct GrownList {
    s_CSS_IntTbl* Base;
    s_CSS_IntViewTbl* List;   // a new block, or null: the view goes into the old one
};

int16_t GrowViewList(ENV_ThrdDesc* td, s_CSS_IntTbl* base, const s_CSS_IntTbl* view, GrownList* out)
{
    *out = GrownList{base, nullptr};
    const s_CSS_IntViewTbl* list = base->pTableViews;
    const int n = list ? list->NumViews : 0;
    for (int i = 0; i < n; ++i)
        if (list->View[i] == view)
            return 0;
    if (n % CSS_VIEW_SLOT_STEP != 0)
        return 0;
    const uint32_t size = CssViewTblBytes(n + CSS_VIEW_SLOT_STEP);
    void* blk = nullptr;
    if (size > UINT16_MAX || memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, size, &blk) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_CRETBLERR, "HeapAllocFail");
        return CSSERR_CRETBLERR;
    }
    auto* grown = static_cast<s_CSS_IntViewTbl*>(blk);
    grown->SizeVtbStruct = static_cast<uint16_t>(size);
    grown->NumViews = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i)
        grown->View[i] = list->View[i];
    out->List = grown;
    return 0;
}

// Puts the view on a base table's list (grown or not); the old list of a
// grown one is handed back in *old.
void PublishView(const GrownList& g, s_CSS_IntTbl* view, s_CSS_IntViewTbl** old)
{
    *old = nullptr;
    s_CSS_IntViewTbl* list = g.Base->pTableViews;
    for (int i = 0; list && i < list->NumViews; ++i)
        if (list->View[i] == view)
            return;
    if (g.List) {
        *old = list;
        g.Base->pTableViews = list = g.List;
    }
    list->View[list->NumViews++] = view;
    g.Base->ViewTblAvail = CSS_AVAIL_YES;
}

// Whether view column i is the first to show its base table.
bool FirstUse(const s_CSS_IntViewMap* map, int i)
{
    const s_CSS_IntTbl* bt = map->Col[i].pColTbl;
    for (int j = 0; bt && j < i; ++j)
        if (map->Col[j].pColTbl == bt)
            return false;
    return bt != nullptr;
}

// The records a mapping publishes, all allocated before any is: the view's
// base table list and the base tables' grown view lists. A failure gives
// back what was allocated and leaves every record as it was.
struct MappingBlocks {
    s_CSS_IntBaseTbl* Bases = nullptr;
    std::vector<GrownList> Lists;

    void Release()
    {
        MEM_PubFunc* mem = memgfloc();
        KQT_HHEAP heap = CssAnchor()->hRECCache;
        for (GrownList& g : Lists)
            if (g.List)
                mem->MemEHeapFreeEntry(heap, g.List->SizeVtbStruct, g.List);
        if (Bases)
            mem->MemEHeapFreeEntry(heap, Bases->SizeBtbStruct, Bases);
        Lists.clear();
        Bases = nullptr;
    }
};

// The view's distinct base tables in the order its columns show them; a
// view that shows none (only aggregates) reads the one table of its select.
std::vector<s_CSS_IntTbl*> BaseTables(const s_CSS_IntViewMap* map)
{
    std::vector<s_CSS_IntTbl*> out;
    for (int i = 0; i < map->NumCols; ++i)
        if (FirstUse(map, i))
            out.push_back(map->Col[i].pColTbl);
    if (out.empty() && map->pSoleTbl)
        out.push_back(map->pSoleTbl);
    return out;
}

int16_t AllocMapping(ENV_ThrdDesc* td, s_CSS_IntTbl* v, const std::vector<s_CSS_IntTbl*>& bases, MappingBlocks* m)
{
    const uint32_t size = CssBaseTblBytes(static_cast<int>(bases.size()));
    void* blk = nullptr;
    if (size > UINT16_MAX || memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, size, &blk) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_CRETBLERR, "HeapAllocFail");
        return CSSERR_CRETBLERR;
    }
    m->Bases = static_cast<s_CSS_IntBaseTbl*>(blk);
    m->Bases->SizeBtbStruct = static_cast<uint16_t>(size);
    for (s_CSS_IntTbl* bt : bases) {
        m->Bases->Tbl[m->Bases->NumTbls++] = bt;
        GrownList g{};
        if (int16_t rc = GrowViewList(td, bt, v, &g)) {
            m->Release();
            return rc;
        }
        m->Lists.push_back(g);
    }
    return 0;
}

// Keeps what the mapping found: states, the view's flags, its distinct base
// tables and the view on each of their view lists. Under the record mutex; a
// view that another thread mapped meanwhile is left as that one mapped it.
int16_t StoreMapping(ENV_ThrdDesc* td, s_CSS_IntTbl* v, const s_CSS_IntViewMap* map)
{
    std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
    if (v->ViewMapDone)
        return 0;
    bool snapshot = false;
    for (int i = 0; i < map->NumCols; ++i) {
        const s_CSS_IntTbl* bt = map->Col[i].pColTbl;
        if (bt && v->pDBAlias->DBMSType == DBMS_ORACLE && std::strstr(bt->pTblName, "SNAP$_"))
            snapshot = true;
    }
    const std::vector<s_CSS_IntTbl*> bases = BaseTables(map);
    MappingBlocks m;
    if (!bases.empty())
        if (int16_t rc = AllocMapping(td, v, bases, &m))
            return rc;
    // Everything is in hand: from here on nothing fails before it is published.
    v->BaseTblAvail = v->UpdatableAvail = v->InsertableAvail = v->DeletableAvail = CSS_AVAIL_YES;
    v->ColAutoUpdateAvail = v->ColUpdatableAvail = v->ColInsertableAvail = CSS_AVAIL_YES;
    v->Updatable = map->Updatable;
    v->Insertable = map->Insertable;
    v->Deletable = map->Deletable;
    for (int i = 0; i < map->NumCols; ++i) {
        const s_CSS_IntTbl* bt = map->Col[i].pColTbl;
        if (bt && v->DBMSAuxData.DBMSType == 0) {
            v->DBMSAuxData.DBMSType = bt->DBMSAuxData.DBMSType;
            v->DBMSAuxData.DBMSRel = bt->DBMSAuxData.DBMSRel;
        }
    }
    // Each view column learns the base column it shows.
    if (s_CSS_IntColArray* a = CssTblCols(v)) {
        for (int i = 0; i < map->NumCols && i < a->NumCols; ++i) {
            s_CSSIntCol& c = a->Col[i];
            c.pViewBaseTable = map->Col[i].pColTbl;
            c.pViewBaseCol = map->Col[i].pCol;
            c.AutoUpdate = !snapshot && map->Col[i].AutoUpdate;
            c.Updatable = !snapshot && map->Col[i].Updatable;
            c.Insertable = !snapshot && map->Col[i].Insertable;
        }
    }
    if (snapshot)
        v->Updatable = v->Insertable = v->Deletable = 0;
    int16_t rc = 0;
    for (const GrownList& g : m.Lists) {
        s_CSS_IntViewTbl* old = nullptr;
        PublishView(g, v, &old);
        if (old && memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, old->SizeVtbStruct, old) != 0 && rc == 0) {
            KqtErrPush(&td->Edata, 1, CSSERR_RECHEAPFAIL, "OldVtb Free");
            rc = KQT_FAILED;
        }
    }
    v->pViewBaseTbl = m.Bases;
    v->ViewMapDone = 1;
    return rc;
}

// Reads the view's text into 64 KB of variable storage and keeps only the
// pages that hold it.
int16_t ReadViewText(CssFrame& fr, s_CSS_IntTbl* v, CSS_TblRec* rec, uint32_t* kept)
{
    ENV_ThrdDesc* td = fr.Td();
    ENV_PubFunc* env = envgfloc();
    char why[KQT_TOKEN_LEN];
    std::snprintf(why, sizeof why, "ViewBlocks Cid=%s,Tbl=%s", v->pCID->pCIDName, v->pTblName);
    void* text = nullptr;
    if (env->EnvGetVStg(&text, sizeof(CSS_ViewText), 0, 0) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_CTLBLKFAIL, why);
        return KQT_FAILED;
    }
    rec->pViewText = static_cast<CSS_ViewText*>(text);
    s_RDBConnCB* conn = nullptr;
    int16_t rc = CssCtlgConn(v->pDBAlias, &conn);
    CSS_DBMSFvec* dv = rc == 0 ? CssConnVec(conn) : nullptr;
    if (rc == 0 && !dv->pCssExpTblRec) {
        KqtErrPush(&td->Edata, 1, CSSERR_INFO_UNAVAIL, "pCssExpTblRec");
        rc = CSSERR_INFO_UNAVAIL;
    }
    if (rc == 0)
        rc = CssReadStart(&fr.f, kAscSite, conn, v->pDBAlias->pName, v->pCID->pCIDName, v->pTblName);
    if (rc == 0)
        rc = CssReadEnd(conn, dv->pCssExpTblRec(conn, rec));
    const int32_t len = rec->pViewText->LenViewText;
    if (rc == CSSERR_CACHENOTFND || (rc == 0 && len < 1))
        rc = CSSERR_TBL_NOT_FOUND;
    if (rc == 0 && len > CSS_VIEWTEXT_MAX) {
        KqtErrPush(&td->Edata, 1, CSSERR_CTLBLKFAIL, "ViewTextLen");
        rc = KQT_FAILED;
    }
    const uint32_t page = td->pOsysDef && td->pOsysDef->PageSize ? td->pOsysDef->PageSize : kDefaultPageSize;
    *kept = rc == 0 ? CssViewTextKeep(len, page) : 0;
    if (*kept < sizeof(CSS_ViewText))
        env->EnvFreeVStg(static_cast<char*>(text) + *kept, sizeof(CSS_ViewText) - *kept, 0);
    if (*kept == 0)
        rec->pViewText = nullptr;
    return rc;
}

}  // namespace

uint32_t CssViewTextKeep(int32_t textLen, uint32_t pageSize)
{
    if (textLen < 1 || pageSize == 0)
        return 0;
    uint64_t bytes = static_cast<uint64_t>(textLen) + sizeof(int32_t);
    uint64_t kept = (bytes + pageSize - 1) / pageSize * pageSize;
    return static_cast<uint32_t>(std::min<uint64_t>(kept, sizeof(CSS_ViewText)));
}

int16_t CSSCacheAscTbl(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td || !tb || !pTbl)
        return AscFailed(fr, tb, KQT_FAILED, __LINE__);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kAscSite, "STDE", __LINE__, "%s.%s.%s", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName);
    int16_t cols = 0;
    {
        std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
        if (pTbl->Status != 'V') {
            KqtErrPush(&td->Edata, 1, CSSERR_INVALID_VIEW, "ViewStatusBad");
            return AscFailed(fr, tb, CSSERR_INVALID_VIEW, __LINE__);
        }
    }
    // The mapping fills in the view's cached columns.
    if (int16_t rc = CSSGetTblCols(pTbl))
        return AscFailed(fr, tb, rc, __LINE__);
    cols = CssTblCols(pTbl)->NumCols;
    CSS_TblRec rec{};
    rec.UpdRqBlk.GetViewStatus = 1;
    rec.GetDBMSAux = 'N';
    rec.pObj = pTbl->pObj;
    rec.DBMSIntID = pTbl->DBMSIntID;
    uint32_t kept = 0;
    int16_t rc = ReadViewText(fr, pTbl, &rec, &kept);
    s_CSS_IntViewMap* map = nullptr;
    const uint32_t mapSize = CssViewMapBytes(cols);
    if (rc == 0) {
        map = static_cast<s_CSS_IntViewMap*>(memgfloc()->MemAlloc(mapSize, 0));
        if (!map) {
            char why[KQT_TOKEN_LEN];
            std::snprintf(why, sizeof why, "ViewBlocks Cid=%s,Tbl=%s", pTbl->pCID->pCIDName, pTbl->pTblName);
            KqtErrPush(&td->Edata, 1, CSSERR_CTLBLKFAIL, why);
            rc = KQT_FAILED;
        }
    }
    if (rc == 0) {
        map->pViewTbl = pTbl;
        map->pViewText = rec.pViewText->ViewText;
        map->ViewTextLen = rec.pViewText->LenViewText;
        map->hCtlgConn = tb->hRDBConn;
        map->NumCols = cols;
        rc = CSSCacheMapView(map);
        if (rc == CSSERR_VIEWSYNC) {
            // The text does not fit the columns: the view is not mapped again.
            std::lock_guard<KqtReadMostlyLock> lk(g_recMu);
            pTbl->Status = 'S';
            rc = CSSERR_INVALID_VIEW;
        } else if (rc == 0) {
            rc = StoreMapping(td, pTbl, map);
        }
    }
    if (kept)
        envgfloc()->EnvFreeVStg(rec.pViewText, kept, 0);
    if (map)
        memgfloc()->MemFree(map, mapSize, 0);
    if (rc != 0)
        return AscFailed(fr, tb, rc, __LINE__);
    return fr.Result(0);
}

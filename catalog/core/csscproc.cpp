// csscproc - process and thread life cycle of catalog services: the anchor
// with its filters, heaps and sunk texts, the thread blocks, the cache reset,
// and the message table.
#include "cssint.h"


const s_KQT_CompErrMsg CSSErrMsg[] = {
    {CSSERR_PBLKFAIL, "CSSERR_PBLKFAIL", "Acquire ProcessBlk failed"},
    {CSSERR_TBLKFAIL, "CSSERR_TBLKFAIL", "Acquire ThreadBlk failed"},
    {CSSERR_NODBMS_SUPPORT, "CSSERR_NODBMS_SUPPORT", "DBMS version no longer supported"},
    {CSSERR_INVALID_HANDLE, "CSSERR_INVALID_HANDLE", "Invalid Table Handle"},
    {CSSWARN_ATTR_NOT_AVAIL, "CSSWARN_ATTR_NOT_AVAIL", "Attribute(s) not in DBMS Catalog"},
    {CSSERR_TBL_NOT_FOUND, "CSSERR_TBL_NOT_FOUND", "Table Not in DBMS Catalog"},
    {CSSERR_DBALIAS_UNKNOWN, "CSSERR_DBALIAS_UNKNOWN", "DBAlias Not in KQT Dir"},
    {CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", "DBMS does not support access to data"},
    {CSSERR_PK_NOT_FOUND, "CSSERR_PK_NOT_FOUND", "PK not defined, or incomplete for View"},
    {CSSERR_INVALID_PK, "CSSERR_INVALID_PK", "KQT PK has invalid cols"},
    {CSSERR_DLL_NOT_FOUND, "CSSERR_DLL_NOT_FOUND", "CSS DBMS DLL load error"},
    {CSSERR_INVALID_VIEW, "CSSERR_INVALID_VIEW", "View not operational or sync error"},
    {CSSERR_VIEWSYNC, "CSSERR_VIEWSYNC", "View parsing found inconsistencies"},
    {CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", "Required parameter not specified"},
    {CSSERR_FK_NOT_FOUND, "CSSERR_FK_NOT_FOUND", "FK not defined."},
    {CSSERR_REMOTE_TABLE, "CSSERR_REMOTE_TABLE", "Operation not valid for Remote Table"},
    {CSSERR_NOT_TABLE, "CSSERR_NOT_TABLE", "Operation not valid for View"},
    {CSSERR_INVALID_FK, "CSSERR_INVALID_FK", "KQT FK has invalid cols"},
    {CSSERR_INVALID_REL, "CSSERR_INVALID_REL", "Relationship datatype mismatch"},
    {CSSERR_CID_NOT_FOUND, "CSSERR_CID_NOT_FOUND", "Creator Not in DBMS"},
    {CSSERR_OBJECT_NOT_FOUND, "CSSERR_OBJECT_NOT_FOUND", "DDL Object not found"},
    {CSSERR_DDLOBJECT_ERROR, "CSSERR_DDLOBJECT_ERROR", "Table(s) had errors during processing"},
    {CSSERR_PRODUCT_ABORT, "CSSERR_PRODUCT_ABORT", "Product requested DDL acquire abort"},
    {CSSERR_OBJ_NOT_FOUND, "CSSERR_OBJ_NOT_FOUND", "CheckNameSpace found no object"},
    {CSSERR_NAME_CONFLICT, "CSSERR_NAME_CONFLICT", "CheckNameSpace name conflict"},
    {CSSERR_TYPE_CONFLICT, "CSSERR_TYPE_CONFLICT", "CheckNameSpace type conflict"},
    {CSSERR_UNNAMED_OBJECT, "CSSERR_UNNAMED_OBJECT", "DBMS object has no name"},
    {CSSERR_OBJ_NOT_CREATABLE, "CSSERR_OBJ_NOT_CREATABLE", "CheckNameSpace object not found, not creatable"},
    {CSSERR_OBJ_INCOMPLETE, "CSSERR_OBJ_INCOMPLETE", "Object definition in Catalog is incomplete"},
    {CSSERR_FILTERFAIL, "CSSERR_FILTERFAIL", "Filter Error Cache Access"},
    {CSSERR_DFILTERFAIL, "CSSERR_DFILTERFAIL", "Filter Error DBAlias Chain"},
    {CSSERR_CFILTERFAIL, "CSSERR_CFILTERFAIL", "Filter Error Creator Chain"},
    {CSSERR_OFILTERFAIL, "CSSERR_OFILTERFAIL", "Filter Error Object Chain"},
    {CSSERR_DEPCTLGATEFAIL, "CSSERR_DEPCTLGATEFAIL", "Gate Error DBAlias DepCtl"},
    {CSSERR_DEPCTLHEAPFAIL, "CSSERR_DEPCTLHEAPFAIL", "DepGraph Heap operation"},
    {CSSERR_DBAHEAPFAIL, "CSSERR_DBAHEAPFAIL", "DBAlias Heap Error"},
    {CSSERR_RECHEAPFAIL, "CSSERR_RECHEAPFAIL", "Record Heap Error"},
    {CSSERR_STRSINKFAIL, "CSSERR_STRSINKFAIL", "Could not Sink Text value"},
    {CSSERR_BINDCHAINFAIL, "CSSERR_BINDCHAINFAIL", "Bind Chain error"},
    {CSSERR_CTLBLKFAIL, "CSSERR_CTLBLKFAIL", "Control Block Mgmt Failure"},
    {CSSERR_DBMSDLLFAIL, "CSSERR_DBMSDLLFAIL", "DBMS DLL Load Failure"},
    {CSSERR_DSSCALLFAIL, "CSSERR_DSSCALLFAIL", "DirSrv Function failed"},
    {CSSERR_CREDBALIASERR, "CSSERR_CREDBALIASERR", "Create of DBAlias failed"},
    {CSSERR_CRECIDERR, "CSSERR_CRECIDERR", "Create of CID failed"},
    {CSSERR_CREOBJERR, "CSSERR_CREOBJERR", "Create of OBJECT failed"},
    {CSSERR_CRETBLERR, "CSSERR_CRETBLERR", "Create of TABLE failed"},
    {CSSERR_CREIDXERR, "CSSERR_CREIDXERR", "Create of INDEX failed"},
    {CSSERR_CRECOLERR, "CSSERR_CRECOLERR", "Create of COLUMN failed"},
    {CSSERR_CREPKRERR, "CSSERR_CREPKRERR", "Create of PK failed"},
    {CSSERR_CREBTBERR, "CSSERR_CREBTBERR", "Create of BASETBL failed"},
    {CSSERR_CACHENOTFND, "CSSERR_CACHENOTFND", "Cache Element not found"},
    {CSSERR_BADTIMESTAMP, "CSSERR_BADTIMESTAMP", "Shadow Timestamp mismatch"},
    {CSSERR_CRELNKERR, "CSSERR_CRELNKERR", "Create of RelLink failed"},
    {CSSERR_LOCLNKERR, "CSSERR_LOCLNKERR", "Locate RelLink failed"},
    {CSSERR_CRECONERR, "CSSERR_CRECONERR", "Create of Constraint failed"},
    {CSSERR_LOCCONERR, "CSSERR_LOCCONERR", "Locate Constraint failed"},
    {CSSERR_CREXRFERR, "CSSERR_CREXRFERR", "Create of View Xref failed"},
    {CSSERR_LOCXRFERR, "CSSERR_LOCXRFERR", "Locate View Xref failed"},
    {CSSERR_INCXRFERR, "CSSERR_INCXRFERR", "Incomplete View Xref"},
    {CSSERR_CREDDLERR, "CSSERR_CREDDLERR", "Create DDL Object failed"},
    {CSSERR_UDT_NOT_FOUND, "CSSERR_UDT_NOT_FOUND", "User Type Not in DBMS Catalog"},
    {CSSERR_RULE_NOT_FOUND, "CSSERR_RULE_NOT_FOUND", "Rule Not in DBMS Catalog"},
    {CSSERR_DFLT_NOT_FOUND, "CSSERR_DFLT_NOT_FOUND", "Default Not in DBMS Catalog"},
    {0, "", ""},
};

namespace {

constexpr int16_t kClassProcess = 1;
constexpr int16_t kClassThread = 2;

const KqtSite kResetSite{KQT_COMP_CSS, "csscproc", "CSS_ProcessReset"};

// A start-up step whose failure is reported as the service's code and name
// (ExtCode, Token1) with catalog services' code and the step (AuxCode, Token2).
struct StartStep {
    int16_t Code;
    const char* Step;
    const char* Service;
    int16_t (*Run)(CSS_DescBlk* a);
};

int16_t CreCacheFilter(CSS_DescBlk* a) { return envgfloc()->EnvCreFilter(&a->hCacheFilter); }
int16_t CreDBAFilter(CSS_DescBlk* a) { return envgfloc()->EnvCreFilter(&a->AccFilter); }
int16_t OpenDBAHeap(CSS_DescBlk* a) { return memgfloc()->MemEHeapOpen(&a->hDBACache, 1, CSS_HEAP_POOL); }
int16_t OpenRECHeap(CSS_DescBlk* a) { return memgfloc()->MemEHeapOpen(&a->hRECCache, 64, CSS_HEAP_POOL); }
int16_t OpenDEPHeap(CSS_DescBlk* a) { return memgfloc()->MemEHeapOpen(&a->hDEPCache, 4, CSS_HEAP_POOL); }
int16_t SinkNULLStr(CSS_DescBlk* a) { return memgfloc()->MemSinkString("", &a->pNULLStr); }
int16_t SinkRelColId(CSS_DescBlk* a) { return memgfloc()->MemSinkString("0P0", &a->pRelColId); }
int16_t SinkGenCID(CSS_DescBlk* a) { return memgfloc()->MemSinkString("*", &a->dGCid.pCIDName); }

const StartStep kFilterSteps[] = {
    {CSSERR_FILTERFAIL, "CreateCommonCacheFilter", "EnvCreFilter", CreCacheFilter},
    {CSSERR_DFILTERFAIL, "CreateDBAChainFilter", "EnvCreFilter", CreDBAFilter},
};
// Opened at start and reopened, in this order, by a reset.
const StartStep kHeapSteps[] = {
    {CSSERR_DBAHEAPFAIL, "CreateDBAliasHeap", "MemEHeapOpen", OpenDBAHeap},
    {CSSERR_RECHEAPFAIL, "CreateRecordsHeap", "MemEHeapOpen", OpenRECHeap},
    {CSSERR_DEPCTLHEAPFAIL, "CreateDependsHeap", "MemEHeapOpen", OpenDEPHeap},
};
const StartStep kSinkSteps[] = {
    {CSSERR_STRSINKFAIL, "SinkNULLStr", "MemSinkString", SinkNULLStr},
    {CSSERR_STRSINKFAIL, "SinkRelColId", "MemSinkString", SinkRelColId},
    {CSSERR_STRSINKFAIL, "SinkGenCIDName", "MemSinkString", SinkGenCID},
};

// Runs the steps in order; on a failure the error area tells which and the
// service's code is returned.
template <size_t N>
int16_t RunSteps(CSS_DescBlk* a, ERR_ExtErr* e, const StartStep (&steps)[N])
{
    for (const StartStep& s : steps) {
        int16_t rc = s.Run(a);
        if (rc == 0)
            continue;
        e->ExtCode = rc;
        KqtSetToken(e->Token1, s.Service);
        e->AuxCode = s.Code;
        KqtSetToken(e->Token2, s.Step);
        return rc;
    }
    return 0;
}

void CloseHeap(KQT_HHEAP* h)
{
    if (*h)
        memgfloc()->MemEHeapClose(*h);
    *h = 0;
}

void DeleteFilter(KQT_HFILTER* f)
{
    if (*f)
        envgfloc()->EnvDelFilter(*f);
    *f = 0;
}

void CloseCacheHeaps(CSS_DescBlk* a)
{
    CloseHeap(&a->hDBACache);
    CloseHeap(&a->hRECCache);
    CloseHeap(&a->hDEPCache);
}

// Filters and heaps of the anchor, each if it was made.
void ReleaseAnchorParts(CSS_DescBlk* a)
{
    DeleteFilter(&a->hCacheFilter);
    DeleteFilter(&a->AccFilter);
    CloseCacheHeaps(a);
}

// The aliases' locks and graphs; the records go with their heaps.
void ReleaseAllAliases(CSS_DescBlk* a)
{
    for (s_CSS_IntDBAlias* dba = a->pDBAliasList; dba; dba = dba->pNext)
        CssReleaseAliasLocks(dba);
}

s_RDBCB* RdbAnchor()
{
    void* rdb = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_RDB, &rdb);
    return static_cast<s_RDBCB*>(rdb);
}

// The failure exit of CSS_ProcessInit: whatever was acquired is given back
// and the anchor slot cleared; the clean-up leaves no trace in the error area.
int16_t StartFailed(ENV_ThrdDesc* td, CSS_DescBlk* a)
{
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = KQT_FAILED;
    ERR_ExtErr saved = td->Edata;
    if (a) {
        ReleaseAnchorParts(a);
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        envgfloc()->EnvStgRel(kClassProcess, a);
    }
    td->Edata = saved;
    return KQT_FAILED;
}

int16_t StartAnchor(ENV_ThrdDesc* td)
{
    ENV_PubFunc* env = envgfloc();
    ERR_ExtErr* e = &td->Edata;
    void* blk = nullptr;
    if (env->EnvStgAcq(kClassProcess, sizeof(CSS_DescBlk), &blk) != 0) {
        e->ExtCode = CSSERR_PBLKFAIL;
        KqtSetToken(e->Token1, "CSSProcessBlock");
        return StartFailed(td, nullptr);
    }
    auto* a = static_cast<CSS_DescBlk*>(blk);
    CssSetHeader(&a->Header, sizeof *a, "CSSProcessBlock", KQT_CBID_PROCESS);
    // Without its anchor published no operation could find the cache:
    // reported like a failing start step rather than ignored.
    if (int16_t rc = env->EnvSetCompDB(0, KQT_COMP_CSS, a)) {
        e->ExtCode = rc;
        KqtSetToken(e->Token1, "EnvSetCompDB");
        e->AuxCode = CSSERR_CTLBLKFAIL;
        KqtSetToken(e->Token2, "PublishProcessBlock");
        return StartFailed(td, a);
    }
    env->EnvSetCompEMsg(KQT_COMP_CSS, CSSErrMsg);
    a->CfOpen = 1;
    a->CfInit = 1;
    env->EnvGetCompEopt(KQT_COMP_CSS, &a->Options);
    if (RunSteps(a, e, kFilterSteps))
        return StartFailed(td, a);
    a->CacheInstance = CSS_FIRST_CACHE_INSTANCE;
    if (RunSteps(a, e, kHeapSteps) || RunSteps(a, e, kSinkSteps))
        return StartFailed(td, a);
    // The relational services start before any component and know from the
    // flag that catalog services is there.
    if (s_RDBCB* rdb = RdbAnchor())
        rdb->CSSActive = 1;
    // pDTablesDbms stays empty until the data type tables are built in.
    return 0;
}

}  // namespace

CSS_DescBlk* CssAnchor()
{
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &a);
    return static_cast<CSS_DescBlk*>(a);
}

CSS_ThrdBlk* CssThreadBlock(ENV_ThrdDesc* td)
{
    return td ? static_cast<CSS_ThrdBlk*>(td->pCssTb) : nullptr;
}

void CssReleaseAliasLocks(s_CSS_IntDBAlias* dba)
{
    ENV_PubFunc* env = envgfloc();
    for (s_CSS_IntCID* cid = dba->p1stCID; cid; cid = cid->pNext)
        DeleteFilter(&cid->AccFilter);
    s_CSS_DepListCtl& dep = dba->DepCtl;
    if (dep.ListGate) {
        if (dep.pList)
            env->EnvFreeVStg(dep.pList, dep.Size, CSS_HEAP_POOL);
        env->EnvDelGate(dep.ListGate);
        dep = s_CSS_DepListCtl{};
    }
    DeleteFilter(&dba->AccFilter);
}

bool CssCacheInstanceFull(const CSS_DescBlk* a)
{
    return a->CacheInstance >= CSS_LAST_CACHE_INSTANCE;
}

int16_t CssCacheInstanceRefused(s_Env_Frame* f, const KqtSite& s, const char* title, int32_t line)
{
    ENV_ThrdDesc* td = f->FcA_ThrdBlk;
    if (td) {
        KqtErrPush(&td->Edata, 1, CSSERR_CTLBLKFAIL, "CacheInstance Exhausted");
        KqtTrcErr(f, s, "EXCP", line, "Cache Reset Error");
    }
    return CssFuncFail(f, s, KQT_FAILED, title, line);
}

int16_t CSS_ProcessInit(void)
{
    CssFrame fr;
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    return fr.Result(td ? StartAnchor(td) : KQT_FAILED);
}

void CSS_ProcessTerm(void)
{
    CssFrame fr;
    ENV_PubFunc* env = envgfloc();
    CSS_DescBlk* a = CssAnchor();
    if (!a)
        return;
    // Only a host that unloads drivers itself at process end ('W') does it
    // here; elsewhere the environment unloads what it loaded when it stops.
    ENV_ThrdDesc* td = env->EnvGetTLS();
    if (td && td->pOsysDef && td->pOsysDef->OpSys == 'W') {
        for (int ver = 0; ver < CSS_NUM_DBMSVER; ++ver)
            if (a->pDBMSVec[ver])
                env->EnvUnloadSpgm(KQT_COMP_CSS, 0, Ctl_DllName[ver]);
    }
    ReleaseAllAliases(a);
    ReleaseAnchorParts(a);
    env->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
    env->EnvStgRel(kClassProcess, a);
    if (s_RDBCB* rdb = RdbAnchor())
        rdb->CSSActive = 0;
    env->EnvSetCompEMsg(KQT_COMP_CSS, nullptr);
}

int16_t CSS_ProcessReset(void)
{
    CssFrame fr;
    s_Env_Frame* frame = &fr.f;
    if (KqtTrcExitOn(frame))
        KqtTrc(frame, kResetSite, "STDX", __LINE__, "Enter");
    CSS_DescBlk* a = CssAnchor();
    if (a) {
        if (CssCacheInstanceFull(a))
            return fr.Result(CssCacheInstanceRefused(frame, kResetSite, "Cache Reset Failure", __LINE__));
        ReleaseAllAliases(a);
        a->pDBAliasList = nullptr;
        s_CSS_IntCID& g = a->dGCid;
        g.RelLinkBld = 0;
        g.pDepRelDBMS = g.pParRelDBMS = g.pDepRelKQT = g.pParRelKQT = g.pDepRelGEN = g.pParRelGEN = nullptr;
        CloseCacheHeaps(a);
        ++a->CacheInstance;
        ENV_ThrdDesc* td = fr.Td();
        ERR_ExtErr scratch{};
        if (int16_t rc = RunSteps(a, td ? &td->Edata : &scratch, kHeapSteps)) {
            if (td) {
                td->Edata.ErrCompId = KQT_COMP_CSS;
                td->Edata.RetCode = rc;
            }
            KqtTrcErr(frame, kResetSite, "EXCP", __LINE__, "Cache Reset Error");
            return fr.Result(rc);
        }
    }
    if (KqtTrcExitOn(frame))
        KqtTrc(frame, kResetSite, "STDX", __LINE__, "CSS Cache Reset completed");
    return fr.Result(0);
}

int16_t CSS_ThreadAct(void)
{
    CssFrame fr;
    ENV_PubFunc* env = envgfloc();
    CSS_DescBlk* a = CssAnchor();
    ENV_ThrdDesc* td = env->EnvGetTLS();
    if (!a || !td)
        return fr.Result(KQT_FAILED);
    // Activated twice: the thread keeps its block (and its lock record).
    if (CSS_ThrdBlk* tb = CssThreadBlock(td)) {
        tb->pCSSdb = a;
        return fr.Result(0);
    }
    void* blk = nullptr;
    if (env->EnvStgAcq(kClassThread, sizeof(CSS_ThrdBlk), &blk) != 0) {
        td->Edata.ExtCode = CSSERR_TBLKFAIL;
        KqtSetToken(td->Edata.Token1, "CssThreadBlock");
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = KQT_FAILED;
        return fr.Result(KQT_FAILED);
    }
    auto* tb = static_cast<CSS_ThrdBlk*>(blk);
    CssSetHeader(&tb->Header, sizeof *tb, "CSSThreadBlock", KQT_CBID_THREAD);
    tb->pCSSdb = a;
    td->pCssTb = tb;
    return fr.Result(0);
}

void CSS_ThreadTerm(void)
{
    CssFrame fr;
    ENV_PubFunc* env = envgfloc();
    ENV_ThrdDesc* td = env->EnvGetTLS();
    if (td && td->pCssTb) {
        env->EnvStgRel(kClassThread, td->pCssTb);
        td->pCssTb = nullptr;
    }
}

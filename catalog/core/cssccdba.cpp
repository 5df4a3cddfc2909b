// cssccdba - the DB alias cache: the aliases of the directory loaded into the
// cache, created, changed and removed one by one, and found by name. Names
// are sunk and compared by pointer; the catalog password and the connection
// string (which may carry a password too) are kept in buffers of their own
// that are wiped before they are freed, never in the process-wide sink.
#include "cssint.h"
#include "cssrel.h"

#include <cstdio>

namespace {

const KqtSite kLocSite{KQT_COMP_CSS, "cssccdba", "CSSCacheLocDBA"};
const KqtSite kDirSite{KQT_COMP_CSS, "cssccdba", "CSSCheckDirDB"};
const KqtSite kSybSite{KQT_COMP_CSS, "cssccdba", "CSSFindDBASyBaseDBName"};

// The alias texts in the order they are kept; the field's name is reported
// with 7058 when it cannot be kept.
struct AliasText {
    size_t RecOff;                              // the field of DSS_DBAliasRec
    uint32_t Width;                             // its bytes, terminator included
    const char* s_CSS_IntDBAlias::*Field;
    bool Secret;
    const char* Diag;
};
#define DBA_TEXT(rec, field, secret, diag) \
    {offsetof(DSS_DBAliasRec, rec), sizeof(DSS_DBAliasRec::rec), &s_CSS_IntDBAlias::field, secret, diag}
const AliasText kNameText = DBA_TEXT(Name, pName, false, "Name");
const AliasText kTexts[] = {
    DBA_TEXT(ConnectStr, pConnectString, true, "ConnectStr"),
    DBA_TEXT(DBQualifier, pDBQualifier, false, "DBQualfier"),
    DBA_TEXT(CtlgAccUserID, pCtlgAccessUserID, false, "CtlgAccUserID"),
    DBA_TEXT(CtlgAccessPswd, pCtlgAccessPswd, true, "CtlgAccessPswd"),
    DBA_TEXT(Description, pDescription, false, "Description"),
    DBA_TEXT(DBMSServerName, pDBMSServerName, false, "DBMSServerName"),
    DBA_TEXT(NetworkServerName, pNetworkServerName, false, "NetworkServerName"),
};
const AliasText kProcQualText = DBA_TEXT(StoredProcQual, pStoredProcQual, false, "StoredProcQual");
#undef DBA_TEXT
constexpr uint32_t kMaxAliasText = sizeof(DSS_DBAliasRec::ConnectStr);

bool IsSecretBuffer(const CSS_DescBlk* a, const char* p) { return p && p != a->pNULLStr; }

// Wipes and frees a secret's buffer.
void DropSecret(CSS_DescBlk* a, const char** field, uint32_t width)
{
    if (IsSecretBuffer(a, *field)) {
        char* p = const_cast<char*>(*field);
        explicit_bzero(p, width);
        memgfloc()->MemEHeapFreeEntry(a->hDBACache, width, p);
    }
    *field = nullptr;
}

void DropSecrets(CSS_DescBlk* a, s_CSS_IntDBAlias* e)
{
    for (const AliasText& t : kTexts)
        if (t.Secret)
            DropSecret(a, &(e->*t.Field), t.Width);
}

// Keeps one text of the record in the entry: sunk, or a secret in a buffer
// of its own (the empty text is the sunk ""). 7058 with the field's name.
int16_t KeepText(CSS_DescBlk* a, const AliasText& t, const DSS_DBAliasRec* rec, s_CSS_IntDBAlias* e,
                 ERR_ExtErr* err)
{
    // The record's field need not be terminated: a bounded copy is kept.
    char text[kMaxAliasText];
    const char* from = reinterpret_cast<const char*>(rec) + t.RecOff;
    size_t len = strnlen(from, t.Width - 1);
    std::memcpy(text, from, len);
    text[len] = '\0';
    const char* kept = nullptr;
    int16_t rc = 0;
    if (!t.Secret) {
        rc = memgfloc()->MemSinkString(text, &kept);
    } else if (len == 0) {
        kept = a->pNULLStr;
    } else {
        void* buf = nullptr;
        rc = memgfloc()->MemEHeapAllocEntry(a->hDBACache, t.Width, &buf);
        if (rc == 0) {
            std::memcpy(buf, text, len + 1);
            kept = static_cast<const char*>(buf);
        }
    }
    explicit_bzero(text, sizeof text);
    if (rc != 0) {
        KqtErrPush(err, 1, CSSERR_STRSINKFAIL, t.Diag);
        return CSSERR_STRSINKFAIL;
    }
    if (t.Secret)
        DropSecret(a, &(e->*t.Field), t.Width);
    e->*t.Field = kept;
    return 0;
}

bool SpQual(const DSS_DBAliasRec* rec) { return std::strncmp(rec->StoredProcQual, "sp_", sizeof rec->StoredProcQual) == 0; }

// The settings and texts that create and update both copy, in their order.
int16_t FillEntry(CSS_DescBlk* a, const DSS_DBAliasRec* rec, s_CSS_IntDBAlias* e, ERR_ExtErr* err, bool sybOrSql)
{
    e->DBMSType = rec->DBMSType;
    e->DirDb = rec->DirDb;
    e->DBMSDecPoint = rec->DBMSDecPoint;
    e->StrDelim = rec->StrDelim;
    e->CatalogIDCase = rec->CatalogIDCase;
    e->CodePage = rec->CodePage;
    e->DBAliasDBMSDLLVer = rec->DBAliasDBMSDLLVer;
    for (const AliasText& t : kTexts)
        if (int16_t rc = KeepText(a, t, rec, e, err))
            return rc;
    // Creating sets the flag for Sybase and SQL Server, updating for Sybase only.
    bool product = rec->DBMSType == DBMS_SYBASE || (sybOrSql && rec->DBMSType == DBMS_MSSQL);
    e->SybSysProc = product && SpQual(rec);
    return KeepText(a, kProcQualText, rec, e, err);
}

// The failure exit of the maintenance operations: -1 with the code in ExtCode.
int16_t MaintFailed(CssOp* op, const char* title, int32_t line)
{
    if (!op->pTb->SrvRequest)
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return op->Frame.FcA_RetData.RetCode = CssFuncFail(&op->Frame, op->Site, KQT_FAILED, title, line);
}

// An operation that runs its callees under its own locks: SrvRequest is set
// for its duration and restored however it ends (an exception included), so
// that the frame's exits release what it took.
struct SrvScope {
    CSS_ThrdBlk* Tb;
    uint16_t Outer;
    explicit SrvScope(CSS_ThrdBlk* tb) : Tb(tb), Outer(tb->SrvRequest) { tb->SrvRequest = 1; }
    ~SrvScope() { Tb->SrvRequest = Outer; }
    SrvScope(const SrvScope&) = delete;
    SrvScope& operator=(const SrvScope&) = delete;
};

// Cache filter for read, DB alias chain filter for write, unless an outer
// operation holds the locks.
int16_t BindForChange(CssOp* op)
{
    if (op->pTb->SrvRequest)
        return 0;
    if (int16_t rc = CSSBindChain(op->pDb->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ))
        return rc;
    return CSSBindChain(op->pDb->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_WRITE);
}

int16_t BindForRead(CSS_ThrdBlk* tb)
{
    if (tb->SrvRequest)
        return 0;
    if (int16_t rc = CSSBindChain(tb->pCSSdb->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ))
        return rc;
    return CSSBindChain(tb->pCSSdb->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_READ);
}

// Finds the alias to change under the locks the operation took: its 7004 is
// a failure of the operation.
int16_t LocateUnderOwnLocks(CssOp* op, const char* name, s_CSS_IntDBAlias** ppDBA)
{
    SrvScope srv(op->pTb);
    return CSSCacheLocDBA(name, ppDBA);
}

// 7004, the ordinary answer for an unknown alias: not reported.
int16_t NotFound(CssFrame& fr, const KqtSite& s, bool shift, const char* reason, int32_t line)
{
    return CssQuietAnswer(fr, s, CSSERR_DBALIAS_UNKNOWN, shift, reason, "DBAlias Not Found", line);
}

// The thread's block, or -1 with 6146 through the lighter exit.
CSS_ThrdBlk* NeedBlock(CssFrame& fr, const KqtSite& s, const char* title, int16_t* rc)
{
    CSS_ThrdBlk* tb = CssThreadBlock(fr.Td());
    if (!tb || !tb->pCSSdb) {
        if (fr.Td())
            KqtErrPush(&fr.Td()->Edata, 1, CSSERR_TBLKFAIL, "CssThreadBlock");
        *rc = fr.Result(CssFuncFail(&fr.f, s, KQT_FAILED, title, __LINE__));
    }
    return tb && tb->pCSSdb ? tb : nullptr;
}

void WipeRecords(DSS_DBAliasRec* list)
{
    for (DSS_DBAliasRec* r = list; r; r = r->pNext) {
        explicit_bzero(r->CtlgAccessPswd, sizeof r->CtlgAccessPswd);
        explicit_bzero(r->ConnectStr, sizeof r->ConnectStr);
    }
}

}  // namespace

void CssWipeAliasSecrets(s_CSS_IntDBAlias* dba)
{
    if (CSS_DescBlk* a = CssAnchor())
        DropSecrets(a, dba);
}

int16_t CSSCacheLocDBA(const char* pDBAName, s_CSS_IntDBAlias** ppDBA)
{
    CssFrame fr;
    if (ppDBA)
        *ppDBA = nullptr;
    if (!fr.Td())
        return fr.Result(KQT_FAILED);
    int16_t rc = 0;
    CSS_ThrdBlk* tb = NeedBlock(fr, kLocSite, "Locate DBAlias Failure", &rc);
    if (!tb)
        return rc;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kLocSite, "STDE", __LINE__, "DBAName=%s", pDBAName ? pDBAName : "");
    if (!ppDBA) {
        KqtErrPush(&fr.Td()->Edata, 1, CSSERR_INVALID_PARM, "ppDBA");
        return fr.Result(CssFuncFail(&fr.f, kLocSite, KQT_FAILED, "Locate DBAlias Failure", __LINE__));
    }
    if (BindForRead(tb) != 0)
        return fr.Result(CssFuncFail(&fr.f, kLocSite, KQT_FAILED, "Locate DBAlias Failure", __LINE__));
    if (!pDBAName || !*pDBAName)
        return NotFound(fr, kLocSite, false, "DBAlias Name Null", __LINE__);
    char reason[KQT_TOKEN_LEN];
    const char* sunk = nullptr;
    rc = memgfloc()->MemSinkVerify(pDBAName, &sunk, 0);
    if (rc == MEMERR_NOT_SUNK) {
        // No alias can carry a text that was never sunk.
        std::snprintf(reason, sizeof reason, "DBAName=%1.32s", pDBAName);
        return NotFound(fr, kLocSite, true, reason, __LINE__);
    }
    if (rc != 0) {
        KqtErrPush(&fr.Td()->Edata, 1, rc, "MemSinkVerify");
        return fr.Result(CssFuncFail(&fr.f, kLocSite, KQT_FAILED, "Locate DBAlias Failure", __LINE__));
    }
    s_CSS_IntDBAlias** link = &tb->pCSSdb->pDBAliasList;
    for (s_CSS_IntDBAlias* e = *link; e; link = &e->pNext, e = e->pNext) {
        if (e->pName == sunk) {
            tb->pPrevDBAEle = link;
            *ppDBA = e;
            return fr.Success(kLocSite, __LINE__);
        }
    }
    std::snprintf(reason, sizeof reason, "No List Entry DBAName=%s", pDBAName);
    return NotFound(fr, kLocSite, false, reason, __LINE__);
}

int16_t CSSCheckDirDB(s_CSS_IntDBAlias** ppDBARec)
{
    CssFrame fr;
    if (ppDBARec)
        *ppDBARec = nullptr;
    if (!fr.Td())
        return fr.Result(KQT_FAILED);
    int16_t rc = 0;
    CSS_ThrdBlk* tb = NeedBlock(fr, kDirSite, "Check DirDB Failure", &rc);
    if (!tb)
        return rc;
    if (BindForRead(tb) != 0)
        return fr.Result(CssFuncFail(&fr.f, kDirSite, KQT_FAILED, "Check DirDB Failure", __LINE__));
    s_CSS_IntDBAlias* found = nullptr;
    for (s_CSS_IntDBAlias* e = tb->pCSSdb->pDBAliasList; e && !found; e = e->pNext)
        if (e->DirDb == 'T')
            found = e;
    // Only asked whether there is one: nothing stays held.
    if ((!ppDBARec || !found) && !tb->SrvRequest)
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    if (!found)
        return NotFound(fr, kDirSite, false, "No DirDb in Cache", __LINE__);
    if (ppDBARec)
        *ppDBARec = found;
    return fr.Result(0);
}

int16_t CSSFindDBASyBaseDBName(s_CSS_IntDBAlias* pDBA, const char* pDBName, s_CSS_IntDBAlias** ppDBA)
{
    CssFrame fr;
    if (ppDBA)
        *ppDBA = nullptr;
    if (!fr.Td())
        return fr.Result(KQT_FAILED);
    constexpr size_t kSignature = 27;
    char search[65] = {};
    const char* reason = nullptr;
    auto blank = [](const char* s) { return !s || !*s || *s == ' '; };
    if (!pDBA || pDBA->DBMSType != DBMS_SYBASE)
        reason = "Input DBAlias Not SyBase DBMS";
    else if (blank(pDBA->pDBMSServerName))
        reason = "Input DBAlias has no Signature";
    else if (blank(pDBName) || !ppDBA || std::strlen(pDBName) > sizeof search - 1 - kSignature)
        reason = "Input DBName not valid";
    const char* sunk = nullptr;
    if (!reason) {
        std::strncpy(search, pDBA->pDBMSServerName, kSignature);
        std::strncat(search, pDBName, sizeof search - 1 - std::strlen(search));
        if (memgfloc()->MemSinkVerify(search, &sunk, 0) != 0)
            reason = "No String Sink Match";
    }
    if (!reason) {
        CSS_DescBlk* a = CssAnchor();
        for (s_CSS_IntDBAlias* e = a ? a->pDBAliasList : nullptr; e; e = e->pNext)
            if (e->DBMSType == DBMS_SYBASE && e->pDBMSServerName == sunk) {
                *ppDBA = e;
                return fr.Result(0);
            }
        reason = "No match on search";
    }
    ERR_ExtErr& err = fr.Td()->Edata;
    err.ExtCode = CSSERR_DBALIAS_UNKNOWN;
    KqtSetToken(err.Token1, reason);
    err.ErrCompId = KQT_COMP_CSS;
    err.RetCode = CSSERR_DBALIAS_UNKNOWN;
    KqtTrc(&fr.f, kSybSite, "EXCP", __LINE__, "Error Exit");
    return fr.Result(CSSERR_DBALIAS_UNKNOWN);
}

int16_t CSSCreateDBAlias(DSS_DBAliasRec* pDBARec)
{
    return CssOperation("cssccdba", "CSSCreateDBAlias", [&](CssOp* op) -> int16_t {
        const char* title = "Create DBAlias Failure";
        ERR_ExtErr* err = &op->pTd->Edata;
        if (!pDBARec) {
            KqtErrPush(err, 1, CSSERR_INVALID_PARM, "pDBARec");
            return MaintFailed(op, title, __LINE__);
        }
        CssOpTrcEntry(op, __LINE__, "DBAName=%.12s Type=%c Ver=%u", pDBARec->Name, pDBARec->DBMSType,
                      static_cast<unsigned>(pDBARec->DBAliasDBMSDLLVer));
        CSS_DescBlk* a = op->pDb;
        if (BindForChange(op) != 0)
            return MaintFailed(op, title, __LINE__);
        // Built aside and linked whole; no test for an entry of the same
        // name is made: the new entry hides an older one.
        s_CSS_IntDBAlias rec{};
        int16_t rc = KeepText(a, kNameText, pDBARec, &rec, err);
        if (rc == 0)
            rc = FillEntry(a, pDBARec, &rec, err, true);
        void* blk = nullptr;
        if (rc == 0 && memgfloc()->MemEHeapAllocEntry(a->hDBACache, sizeof rec, &blk) != 0) {
            KqtErrPush(err, 1, CSSERR_CREDBALIASERR, "HeapAllocFail");
            rc = CSSERR_CREDBALIASERR;
        }
        if (rc == 0 && envgfloc()->EnvCreFilter(&rec.AccFilter) != 0) {
            memgfloc()->MemEHeapFreeEntry(a->hDBACache, sizeof rec, blk);
            KqtErrPush(err, 1, CSSERR_CFILTERFAIL, "AcqFilterFail");
            rc = CSSERR_CFILTERFAIL;
        }
        if (rc != 0) {
            DropSecrets(a, &rec);
            return MaintFailed(op, title, __LINE__);
        }
        auto* e = static_cast<s_CSS_IntDBAlias*>(blk);
        *e = rec;
        e->pNext = a->pDBAliasList;
        a->pDBAliasList = e;
        return CssOpSuccess(op, __LINE__);
    });
}

int16_t CSSUpdateDBAlias(DSS_DBAliasRec* pDBARec)
{
    return CssOperation("cssccdba", "CSSUpdateDBAlias", [&](CssOp* op) -> int16_t {
        const char* title = "Update DBAlias Failure";
        ERR_ExtErr* err = &op->pTd->Edata;
        if (!pDBARec) {
            KqtErrPush(err, 1, CSSERR_INVALID_PARM, "pDBARec");
            return MaintFailed(op, title, __LINE__);
        }
        CssOpTrcEntry(op, __LINE__, "DBAName=%.12s", pDBARec->Name);
        if (BindForChange(op) != 0)
            return MaintFailed(op, title, __LINE__);
        char name[sizeof pDBARec->Name];
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1), pDBARec->Name);
        s_CSS_IntDBAlias* e = nullptr;
        if (LocateUnderOwnLocks(op, name, &e) != 0)
            return MaintFailed(op, title, __LINE__);
        // The name and the cached creators stay; a failure leaves the fields
        // before the failing one changed.
        if (FillEntry(op->pDb, pDBARec, e, err, false) != 0)
            return MaintFailed(op, title, __LINE__);
        return CssOpSuccess(op, __LINE__);
    });
}

int16_t CSSRemoveDBAlias(const char* pDBAName)
{
    {
        // Asked from a data definition request's progress exit, or under this
        // thread's own cache locks, it would free what they stand on.
        CssFrame fr;
        const KqtSite site{KQT_COMP_CSS, "cssccdba", "CSSRemoveDBAlias"};
        if (CssRefuseDropUnderLocks(fr, site, "Remove DBAlias Failure"))
            return fr.Result(KQT_FAILED);
    }
    std::unique_lock<std::shared_mutex> gate(CssDropGate());
    return CssOperation("cssccdba", "CSSRemoveDBAlias", [&](CssOp* op) -> int16_t {
        const char* title = "Remove DBAlias Failure";
        CssOpTrcEntry(op, __LINE__, "DBAName=%s", pDBAName ? pDBAName : "");
        CSS_DescBlk* a = op->pDb;
        if (BindForChange(op) != 0)
            return MaintFailed(op, title, __LINE__);
        s_CSS_IntDBAlias* e = nullptr;
        if (LocateUnderOwnLocks(op, pDBAName, &e) != 0)
            return MaintFailed(op, title, __LINE__);
        // Handles to its tables must not reach the freed records: they
        // become stale and are located again by name (and then answer 7004).
        if (CssCacheInstanceFull(a)) {
            KqtErrPush(&op->pTd->Edata, 1, CSSERR_CTLBLKFAIL, "CacheInstance Exhausted");
            return MaintFailed(op, title, __LINE__);
        }
        // Links, constraints and view lists of other aliases let go of its
        // records before any of them is freed.
        std::vector<s_CSS_IntCID*> cids;
        std::vector<s_CSS_IntTbl*> tbls;
        for (s_CSS_IntCID* cid = e->p1stCID; cid; cid = cid->pNext) {
            cids.push_back(cid);
            for (s_CSS_IntTbl* t : CssCreatorTables(cid))
                tbls.push_back(t);
        }
        if (CssDetachRelations(cids, tbls) != 0)
            return MaintFailed(op, title, __LINE__);
        *op->pTb->pPrevDBAEle = e->pNext;
        CssRaiseInstance(a);
        for (s_CSS_IntCID* cid : cids)
            CssDropCreator(cid);
#ifndef NDEBUG
        // Debug builds look, while nothing else runs, for a record left
        // pointing at one that went (traced).
        CssCacheCheck();
#endif
        if (!op->pTb->SrvRequest)
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        CssReleaseAliasLocks(e);
        DropSecrets(a, e);
        if (memgfloc()->MemEHeapFreeEntry(a->hDBACache, sizeof *e, e) != 0) {
            KqtErrPush(&op->pTd->Edata, 1, CSSERR_DBAHEAPFAIL, "DBARec Free");
            return MaintFailed(op, title, __LINE__);
        }
        return CssOpSuccess(op, __LINE__);
    });
}

int16_t CSSInitAllDBAlias(void)
{
    return CssOperation("cssccdba", "CSSInitAllDBAlias", [](CssOp* op) -> int16_t {
        const char* title = "Init All DBAlias Failure";
        CssOpTrcEntry(op, __LINE__, "Entered");
        CSS_DescBlk* a = op->pDb;
        ERR_ExtErr* err = &op->pTd->Edata;
        if (BindForChange(op) != 0)
            return MaintFailed(op, title, __LINE__);
        int16_t added = 0, failed = 0;
        int16_t rc = 0;
        {
            SrvScope srv(op->pTb);
            a->DSSOpen = 1;
            DSS_DBAliasRec* list = nullptr;
            KQT_HRTN h = 0;
            rc = dssgfloc()->GetAllDBAlias(&list, &h);
            if (rc == DSS_NOT_FOUND) {
                KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "No DBAlias Records in KQT Directory");
                rc = 0;
            } else if (rc == 0) {
                // One bad record does not stop the others.
                for (DSS_DBAliasRec* r = list; r; r = r->pNext) {
                    if (CSSCreateDBAlias(r) == 0) {
                        ++added;
                        continue;
                    }
                    ++failed;
                    KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "Create DBAlias rc=%ld diag=%s",
                           static_cast<long>(err->ExtCode), err->Token1);
                    CssErrReset(op->pTd);
                }
                // The records held the passwords: nothing is left in freed memory.
                WipeRecords(list);
                rdbgfloc()->RDBFreeMem(h);
            }
        }
        if (!op->pTb->SrvRequest)
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        if (rc != 0)
            return CssFuncFail(&op->Frame, op->Site, rc, title, __LINE__);
        KqtGuardUnlink(&op->Frame, &op->Xcpt);
        if (KqtTrcExitOn(&op->Frame))
            KqtTrc(&op->Frame, op->Site, "STDX", __LINE__, "DBAlias Records Added=%hd Failed=%hd", added, failed);
        err->RetCode = 0;
        op->Frame.FcA_RetData.RetCode = 0;
        return 0;
    });
}

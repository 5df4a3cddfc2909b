// cssccseq - the sequence cache, and the pattern every object cached under
// its creator follows (sequences, synonyms, aliases, procedures, functions,
// packages): the product gates, the locate that searches the creator's chain
// by sunk name and asks the add on a miss, the add that reads the object
// through the alias's driver and links it, and the delete.
//
// Adds link records while the creator's chain is held only for read: each
// add reads the catalog on its own and links under the record mutex after
// searching the chain again, so that an object is never linked twice.
#include "cssnobj.h"

#include <cstdio>

// ---- product gates ------------------------------------------------------------------

namespace {

// Pairs a gate with the token reported on refusal and a test of product type and driver version.
// The tests are captureless lambdas, which convert to plain function pointers, so a new row can
// hold no state of its own.
struct GateRow {
    CssGate Gate;
    const char* Text;
    bool (*Admits)(char type, uint16_t ver);
};

// Rows are found by their Gate value, so their order is free, but the first of two rows for one
// gate would win. Read a test with numbers: for sequences, DB2 UDB at version 28 is refused and at
// 29 admitted, while Oracle passes at any version.
const GateRow kGates[] = {
    {CSS_GATE_SEQUENCE, "NOT_SUPPORTED_BY_DBMS",
     [](char t, uint16_t v) { return t == DBMS_ORACLE || (t == DBMS_DB2UDB && v >= 29); }},
    {CSS_GATE_SYNONYM, "NoDBMSSupport",
     [](char t, uint16_t) {
         // This is a list of refusals: a product type not named here is admitted, unlike the alias
         // gate below, which admits only the types it names.
         return t != DBMS_ODBC && t != DBMS_DB2MVS && t != DBMS_DB2UDB && t != DBMS_SYBASE && t != DBMS_MSSQL;
     }},
    {CSS_GATE_ALIAS, "NoDBMSSupport", [](char t, uint16_t) { return t == DBMS_DB2UDB || t == DBMS_DB2MVS; }},
    {CSS_GATE_PROCEDURE, "NO_DBMS_SUPPORT",
     [](char t, uint16_t v) { return t != DBMS_ODBC && !(t == DBMS_DB2MVS && v != 6) && v != 0; }},
    {CSS_GATE_FUNCTION, "NO_DBMS_SUPPORT",
     [](char t, uint16_t v) { return t == DBMS_ORACLE || t == DBMS_DB2UDB || v == 6 || v == 15 || v == 26; }},
    {CSS_GATE_PACKAGE, "NOT_ORACLE_DBMS", [](char t, uint16_t) { return t == DBMS_ORACLE; }},
    {CSS_GATE_TRIGGER, "NO_DBMS_SUPPORT",
     [](char t, uint16_t v) { return t != DBMS_ODBC && !(t == DBMS_DB2MVS && v != 6); }},
    {CSS_GATE_IFX_SERVICE, "NotInfxDBalias", [](char t, uint16_t) { return t == DBMS_INFORMIX; }},
    {CSS_GATE_SIGNATURE, "ODBC Connection", [](char t, uint16_t) { return t != DBMS_ODBC; }},
};

// Returns null for a gate without a row. Both callers allow for that: the gate then refuses every
// product and its text is empty.
const GateRow* Row(CssGate g)
{
    for (const GateRow& r : kGates)
        if (r.Gate == g)
            return &r;
    return nullptr;
}

}  // namespace

bool CssGateAdmits(CssGate gate, char dbmsType, uint16_t dllVer)
{
    const GateRow* r = Row(gate);
    return r && r->Admits(dbmsType, dllVer);
}

const char* CssGateText(CssGate gate)
{
    const GateRow* r = Row(gate);
    return r ? r->Text : "";
}

// On refusal the code and token are written straight into err, which must therefore not be null.
// When the gate admits, err is left as it was.
int16_t CssGateCheck(CssGate gate, char dbmsType, uint16_t dllVer, ERR_ExtErr* err)
{
    if (CssGateAdmits(gate, dbmsType, dllVer))
        return 0;
    err->ExtCode = CSSERR_INFO_UNAVAIL;
    KqtSetToken(err->Token1, CssGateText(gate));
    return CSSERR_INFO_UNAVAIL;
}

// ---- the engine -----------------------------------------------------------------------

int16_t CssNobExit(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line, bool quiet)
{
    // The result is recorded in the frame first, so it is set even when there is no thread
    // descriptor and the error area cannot be filled.
    fr.Result(rc);
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return rc;
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = rc;
    if (!quiet)
        KqtTrc(&fr.f, s, "EXCP", line, "Error Exit");
    // Only a general failure is raised as a system error, and only while no error is marked active
    // on the thread. Specific codes reach the caller through the error area alone.
    if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr(title, td->Edata.Token1);
    return rc;
}

namespace {

// The error exit of the named-object functions: 7071 and 7021 are quiet.
int16_t NobFail(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line)
{
    return CssNobExit(fr, s, rc, title, line, rc == CSSERR_CACHENOTFND || rc == CSSERR_OBJ_NOT_FOUND);
}

// The add's error exit: a consistent read still open is ended; "not in the
// catalog" leaves only ErrCompId and RetCode in the error area.
int16_t AddFail(CssFrame& fr, const CssNobKind& k, int16_t rc, int32_t line)
{
    const KqtSite s{KQT_COMP_CSS, k.Module, k.AddFunc};
    ENV_ThrdDesc* td = fr.Td();
    if (CSS_ThrdBlk* tb = CssThreadBlock(td))
        CssReadAbandon(tb);
    if (td && (rc == CSSERR_CACHENOTFND || rc == CSSERR_OBJ_NOT_FOUND)) {
        // The clear drops whatever was pushed on the way here, so it has to come before the two
        // assignments that follow, or they would be lost with it.
        KqtErrClear(&td->Edata);
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
        return fr.Result(rc);
    }
    return NobFail(fr, s, rc, k.AddTitle, line);
}

// Compares addresses, not characters. That works because equal texts share one sunk copy, so the
// caller must pass the sunk pointer; an ordinary copy of the same name would never match.
void* FindByName(void** head, const char* sunk)
{
    for (auto* r = static_cast<CssNobHead*>(CssChainFirst(head)); r; r = static_cast<CssNobHead*>(r->pNext))
        if (r->pName == sunk)
            return r;
    return nullptr;
}

// Copies a name into a buffer of CSS_NAME_LEN bytes, taking null as the empty name. The longest
// name that fits has CSS_NAME_LEN - 1 characters; a longer one returns false and leaves the buffer
// untouched.
bool CopyName(char* out, const char* in)
{
    size_t n = in ? std::strlen(in) : 0;
    if (n >= static_cast<size_t>(CSS_NAME_LEN))
        return false;
    std::memcpy(out, in ? in : "", n + 1);
    return true;
}

bool DelimNeeded(const char* name, s_RDBConnCB* conn) { return rdbgfloc()->RDBDelimNeeded(name, conn) == 1; }

// Steps of the add up to the driver's answer: the connection, the creator
// to read under, the request, the catalog read.
int16_t ReadObject(CssFrame& fr, const CssNobKind& k, CssNobLoad& l, s_CSS_IntCID& tmp)
{
    const KqtSite s{KQT_COMP_CSS, k.Module, k.AddFunc};
    int16_t rc = CssCtlgConn(l.Dba, &l.Conn);
    // Where CssNoCtlgConn accepts the code, the missing connection is turned into "object not
    // found", which AddFail then reports quietly. Other codes pass through unchanged.
    if (rc != 0)
        return CssNoCtlgConn(rc, l.Td) ? int16_t{CSSERR_OBJ_NOT_FOUND} : rc;
    CssFollowConnection(l.Dba, l.Conn);
    // The creator is not cached yet, so tmp lends its name to the request below. The delimiter
    // flags need the connection just obtained, and they are also kept in the caller's creator
    // record, from which AddCreator builds the cached one. An empty qualifier never needs
    // delimiters.
    if (!l.Cid) {
        s_CSS_CidRec& c = *l.Crec;
        c.QualDelimNeeded = tmp.QualDelimNeeded = c.QName[0] && DelimNeeded(c.QName, l.Conn);
        c.CIDDelimNeeded = tmp.CIDDelimNeeded = DelimNeeded(c.CName, l.Conn);
        tmp.pDBAlias = l.Dba;
        tmp.pQualName = c.QName;
        tmp.pCIDName = c.CName;
    }
    // Prepare must run before the copies, because it points ReqName and ReqOwner at the fields of
    // the request that the copies write to.
    k.Prepare(l);
    std::strcpy(l.ReqName, l.Name);
    std::strcpy(l.ReqOwner, l.Cid ? l.Cid->pCIDName : tmp.pCIDName);
    const CSS_DBMSFvec* v = CssConnVec(l.Conn);
    // Tested before CssReadStart, so a driver that lacks the member never causes a read to be
    // opened.
    if (!k.HasMember(v)) {
        // A driver without the member cannot serve the kind.
        KqtErrPush(&l.Td->Edata, 1, CSSERR_INFO_UNAVAIL, CssGateText(k.Gate));
        return CSSERR_INFO_UNAVAIL;
    }
    if ((rc = CssReadStart(&fr.f, s, l.Conn, l.Dba->pName, l.ReqOwner, l.ReqName)) != 0)
        return rc;
    // The driver's call is an argument, so it runs before CssReadEnd is entered and thus inside
    // the open read. Its code is handed to CssReadEnd, whose return value becomes the answer.
    rc = CssReadEnd(l.Conn, k.Ask(v, l));
    // The driver fills the names; each stays within its field.
    l.ReqOwner[CSS_NAME_LEN - 1] = '\0';
    l.ReqName[CSS_NAME_LEN - 1] = '\0';
    return rc;
}

// A creator met for the first time is added under the owner the driver gave.
int16_t AddCreator(CssNobLoad& l)
{
    if (l.Cid)
        return 0;
    s_CSS_CidRec& c = *l.Crec;
    // If the driver gave no owner, the name that was asked for stays.
    if (l.ReqOwner[0])
        std::strcpy(c.CName, l.ReqOwner);
    // A kind whose request carries no creator number leaves ReqCidNum null, and the creator gets
    // 0.
    c.DBMSIntID = l.ReqCidNum ? *l.ReqCidNum : 0;
    // Fills l.Cid, which the add needs afterwards both as the record's owner and to find the
    // chain.
    return CSSCacheAddCid(&c, &l.Cid);
}

// Links the record at the head of the chain, unless another thread linked
// one of that name meanwhile: that one is the answer then.
void* Link(void** head, void* rec)
{
    // The mutex covers both the search and the link. If it were released between them, two threads
    // could each miss the name and both link it.
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    auto* r = static_cast<CssNobHead*>(rec);
    if (void* known = FindByName(head, r->pName))
        return known;
    // The record's own link is set before it becomes the head, since locates walk the chain
    // without this mutex and must not meet a record with an unset pNext.
    r->pNext = CssChainFirst(head);
    CssChainSetFirst(head, r);
    return r;
}

}  // namespace

// A null result counts as a failure even when the call returns 0, so callers may rely on a
// non-null name after true.
bool CssNobSink(ENV_ThrdDesc* td, const char* text, const char** out, const char* diag)
{
    if (memgfloc()->MemSinkString(text, out) == 0 && *out)
        return true;
    KqtErrPush(&td->Edata, 1, CSSERR_STRSINKFAIL, diag);
    return false;
}

// Only the low eight bits of the version select the vector: 285 would pick the same one as 29.
CSS_DBMSFvec* CssAliasVector(const s_CSS_IntDBAlias* dba)
{
    return CssMappedVector(CssAnchor(), static_cast<uint8_t>(dba->DBAliasDBMSDLLVer));
}

// Works down from alias to gate, creator and chain, and turns to CssNobAdd when any lookup of the
// creator or the name comes up empty. The record handed back stays the property of the cache.
int16_t CssNobLocate(const CssNobKind& k, const char* pDBAName, const char* pCidName, const char* pName, void** ppRec)
{
    CssFrame fr;
    const KqtSite s{KQT_COMP_CSS, k.Module, k.LocFunc};
    ENV_ThrdDesc* td = fr.Td();
    // Cleared before the first check, so a caller that passed a pointer finds null in it after
    // every failure.
    if (ppRec)
        *ppRec = nullptr;
    if (!td)
        return fr.Result(KQT_FAILED);
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!tb) {
        KqtErrPush(&td->Edata, 1, CSSERR_TBLKFAIL, "CssThreadBlock");
        return NobFail(fr, s, KQT_FAILED, k.LocTitle, __LINE__);
    }
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, s, "STDE", __LINE__, "%s.%s.%s", pDBAName ? pDBAName : "", pCidName ? pCidName : "",
               pName ? pName : "");
    s_CSS_IntDBAlias* dba = nullptr;
    int16_t rc = CSSCacheLocDBA(pDBAName, &dba);
    // The alias lookup's code is passed on as it is; this exit neither traces nor raises an error
    // of its own.
    if (rc != 0)
        return fr.Result(rc);
    // Checked before the parameters, so an unsupported product is reported as such even when the
    // name is bad too.
    if ((rc = CssGateCheck(k.Gate, dba->DBMSType, dba->DBAliasDBMSDLLVer, &td->Edata)) != 0)
        return NobFail(fr, s, rc, k.LocTitle, __LINE__);
    if (!ppRec || !pName || !*pName || std::strlen(pName) >= static_cast<size_t>(CSS_NAME_LEN)) {
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, ppRec ? "ObjectName" : "ppRec");
        return NobFail(fr, s, CSSERR_INVALID_PARM, k.LocTitle, __LINE__);
    }
    s_CSS_CidRec crec{};
    s_CSS_IntCID* cid = nullptr;
    // An unknown creator is not an error yet. Its name goes into crec, and the add caches it only
    // once the driver has found the object.
    rc = CSSCacheLocCid(dba, "", pCidName, &cid);
    if (rc == CSSERR_CACHENOTFND) {
        crec.pDBA = dba;
        if (!CopyName(crec.CName, pCidName)) {
            KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, "CreatorID");
            return NobFail(fr, s, CSSERR_INVALID_PARM, k.LocTitle, __LINE__);
        }
    } else if (rc != 0) {
        return NobFail(fr, s, rc, k.LocTitle, __LINE__);
    }
    void* rec = nullptr;
    if (cid) {
        // The chain is bound for read before it is walked; a thread serving a server request skips
        // the binding.
        if (!tb->SrvRequest && CSSBindChain(cid->AccFilter, CSS_LOCK_OBJECT, CSS_MODE_READ) != 0)
            return NobFail(fr, s, KQT_FAILED, k.LocTitle, __LINE__);
        char scan[CSS_NAME_LEN];
        // The cache is searched under the form CssScanName makes of the name, whereas a miss hands
        // the caller's original pName to the add.
        CssScanName(dba, pName, scan);
        const char* sunk = nullptr;
        void** head = k.Chain(cid);
        // A name that was never sunk cannot belong to a cached record, so "not sunk" is simply a
        // miss. An empty chain is given the same answer without the lookup.
        rc = CssChainFirst(head) ? memgfloc()->MemSinkVerify(scan, &sunk, 0) : MEMERR_NOT_SUNK;
        if (rc == 0) {
            rec = FindByName(head, sunk);
        } else if (rc != MEMERR_NOT_SUNK) {
            KqtErrPush(&td->Edata, 1, rc, "MemSinkVerify");
            return NobFail(fr, s, KQT_FAILED, k.LocTitle, __LINE__);
        }
    }
    if (!rec) {
        rc = CssNobAdd(k, dba, cid, cid ? nullptr : &crec, pName, &rec);
        // The add can answer with either of two "not found" codes; callers of the locate see just
        // the one.
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_OBJ_NOT_FOUND;
        if (rc != 0)
            return NobFail(fr, s, rc, k.LocTitle, __LINE__);
    }
    *ppRec = rec;
    if (KqtTrcExitOn(&fr.f)) {
        if (k.TraceRecord)
            KqtTrc(&fr.f, s, "STDX", __LINE__, "Success pSeq=%p", rec);
        else
            KqtTrc(&fr.f, s, "STDX", __LINE__, "Success");
    }
    return fr.Result(0);
}

// Needs a cached creator or a creator record; if both are given, pCid wins. A failure before the
// link leaves the object chain unchanged, but a creator added on the way stays cached. pCrec is
// updated in place.
int16_t CssNobAdd(const CssNobKind& k, s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec,
                  const char* pName, void** ppRec)
{
    CssFrame fr;
    const KqtSite s{KQT_COMP_CSS, k.Module, k.AddFunc};
    ENV_ThrdDesc* td = fr.Td();
    if (ppRec)
        *ppRec = nullptr;
    if (!td)
        return fr.Result(KQT_FAILED);
    if (!pDBA || (!pCid && !pCrec) || !ppRec || !pName || std::strlen(pName) >= static_cast<size_t>(CSS_NAME_LEN)) {
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, "ObjectName");
        return AddFail(fr, k, CSSERR_INVALID_PARM, __LINE__);
    }
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, s, "STDE", __LINE__, "%s %s.%s.%s", pCid ? k.OldCid : k.NewCid, pDBA->pName,
               pCid ? pCid->pCIDName : pCrec->CName, pName);
    CssNobLoad l;
    l.Dba = pDBA;
    l.Cid = pCid;
    l.Crec = pCrec;
    l.Name = pName;
    l.Td = td;
    s_CSS_IntCID tmp{};
    int16_t rc = ReadObject(fr, k, l, tmp);
    // Runs only after a successful read, so asking for an object that does not exist leaves no new
    // creator behind.
    if (rc == 0)
        rc = AddCreator(l);
    if (rc != 0)
        return AddFail(fr, k, rc, __LINE__);
    MEM_PubFunc* mem = memgfloc();
    const KQT_HHEAP heap = CssAnchor()->hRECCache;
    void* rec = nullptr;
    if ((rc = mem->MemEHeapAllocEntry(heap, k.RecSize, &rec)) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_CRETBLERR, "HeapAllocFail");
        return AddFail(fr, k, rc, __LINE__);
    }
    static_cast<CssNobHead*>(rec)->pCid = l.Cid;
    if ((rc = k.Fill(l, rec)) != 0) {
        // Not linked: nothing refers to it.
        mem->MemEHeapFreeEntry(heap, k.RecSize, rec);
        return AddFail(fr, k, rc, __LINE__);
    }
    void* linked = Link(k.Chain(l.Cid), rec);
    // Another thread linked the same name while this one was reading. The record built here was
    // never visible to others, so it is freed and the earlier one is returned as a success.
    if (linked != rec)
        mem->MemEHeapFreeEntry(heap, k.RecSize, rec);
    *ppRec = linked;
    return fr.Success(s, __LINE__);
}

// Finds the record by address on the given creator's chain, unlinks it under the record mutex and
// frees it after the mutex is released. A record not found there is left alone and the call still
// succeeds.
int16_t CssNobDelete(const CssNobKind& k, s_CSS_IntCID* pCid, void* pRec)
{
    CssFrame fr;
    const KqtSite s{KQT_COMP_CSS, k.Module, k.DelFunc};
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    if (!pCid || !pRec) {
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, pCid ? "pRec" : "pCid");
        return NobFail(fr, s, KQT_FAILED, k.DelTitle, __LINE__);
    }
    auto* rec = static_cast<CssNobHead*>(pRec);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, s, "STDE", __LINE__, "%s.%s.%s", pCid->pDBAlias ? pCid->pDBAlias->pName : "",
               pCid->pCIDName, rec->pName);
    bool found = false;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        void** head = k.Chain(pCid);
        // The head has no predecessor, so it is handled apart from the loop, which then does not
        // run because found is set.
        if (CssChainFirst(head) == rec) {
            CssChainSetFirst(head, rec->pNext);
            found = true;
        }
        for (auto* p = static_cast<CssNobHead*>(CssChainFirst(head)); p && !found;
             p = static_cast<CssNobHead*>(p->pNext)) {
            // Looks one ahead, since the predecessor's link has to change: on A, B, C, deleting B
            // stops at A and points it at C.
            if (p->pNext == rec) {
                p->pNext = rec->pNext;
                found = true;
            }
        }
    }
    // A record that is not on the chain is not this cache's to free.
    if (found && memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, k.RecSize, rec) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_RECHEAPFAIL, k.FreeDiag);
        return NobFail(fr, s, KQT_FAILED, k.DelTitle, __LINE__);
    }
    return fr.Success(s, __LINE__);
}

// ---- sequences ----------------------------------------------------------------------------

namespace {

// The engine reaches every record through a cast to CssNobHead. Moving one of these fields in the
// sequence record would make it read the wrong bytes, so the build stops instead.
static_assert(offsetof(s_CSSIntSeq, pNext) == offsetof(CssNobHead, pNext) &&
              offsetof(s_CSSIntSeq, pCid) == offsetof(CssNobHead, pCid) &&
              offsetof(s_CSSIntSeq, pName) == offsetof(CssNobHead, pName));

// Texts of a request field that need not be terminated.
bool SinkField(ENV_ThrdDesc* td, const char* field, size_t width, const char** out, const char* diag)
{
    // The width passed in must not exceed CSS_DTYPE_LEN, or the copy would overrun this buffer. A
    // field filled to its end is fine: four characters in a width of 4 give n = 4, and the
    // terminator goes to text[4].
    char text[CSS_DTYPE_LEN + 1];
    size_t n = strnlen(field, width);
    std::memcpy(text, field, n);
    text[n] = '\0';
    return CssNobSink(td, text, out, diag);
}

// Turns the driver's answer into the cached record. It may return an error half way, since the
// record is not linked yet and CssNobAdd frees it.
int16_t FillSeq(CssNobLoad& l, void* out)
{
    auto* q = static_cast<s_CSSIntSeq*>(out);
    CSS_SeqRec& r = l.Req.Seq;
    ENV_ThrdDesc* td = l.Td;
    // A sequence is never cached with a name missing: each text that cannot
    // be sunk fails the add with the field's name.
    if (!SinkField(td, r.Name, sizeof r.Name, &q->pName, "SeqName") ||
        !SinkField(td, r.Incr, sizeof r.Incr, &q->pIncr, "Incr"))
        return CSSERR_STRSINKFAIL;
    // The driver's pointers are the default; a limit delivered as text in the request replaces
    // them with its sunk copy.
    q->pMinValue = r.pMinValue;
    q->pMaxValue = r.pMaxValue;
    if (r.MinValue[0] && !SinkField(td, r.MinValue, sizeof r.MinValue, &q->pMinValue, "MinValue"))
        return CSSERR_STRSINKFAIL;
    if (r.MaxValue[0] && !SinkField(td, r.MaxValue, sizeof r.MaxValue, &q->pMaxValue, "MaxValue"))
        return CSSERR_STRSINKFAIL;
    if (r.DType[0] && !SinkField(td, r.DType, sizeof r.DType, &q->pDType, "DType"))
        return CSSERR_STRSINKFAIL;
    if (r.DTypeCid[0] && !SinkField(td, r.DTypeCid, sizeof r.DTypeCid, &q->pDTypeCid, "DTypeCid"))
        return CSSERR_STRSINKFAIL;
    q->DBMSIntID = r.ObjNum;
    q->Cache = r.Cache;
    q->Cycle = r.Cycle;
    q->Order = r.Order;
    q->NoMin = r.NoMin;
    q->NoMax = r.NoMax;
    q->Precision = r.Precision;
    q->Udt = r.Udt;
    // Only the pointer is taken over; the text behind it is not sunk here.
    q->pStartValue = r.pStartValue;
    // The driver completes the record; its answer does not count.
    if (CSS_DBMSFvec* v = CssAliasVector(l.Dba); v && v->pCssIntSEQProc)
        v->pCssIntSEQProc(q, &r, 0);
    return 0;
}

// Describes sequences to the shared engine: names for trace and errors, gate, record size and
// callbacks. The values are matched by position, so they must follow the member order of
// CssNobKind.
const CssNobKind kSeq = {
    "cssccseq", "CSSLocateSeq", "CSSCacheAddSeq", "CSSCacheDelSeq",
    "Locate Sequence Failure", "Add Sequence Failure", "Delete Sequence Failure",
    "old CID", "new CID", true, CSS_GATE_SEQUENCE, sizeof(s_CSSIntSeq), "SeqRec Free",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pSeq); },
    [](CssNobLoad& l) {
        // Starts from an empty request, so fields the driver leaves alone read as zero or empty in
        // FillSeq. The pointers set below refer into l itself and hold only while that object
        // stays in place.
        l.Req.Seq = CSS_SeqRec{};
        l.Req.Seq.pDBA = l.Dba;
        l.ReqOwner = l.Req.Seq.Owner;
        l.ReqName = l.Req.Seq.Name;
        l.ReqCidNum = &l.Req.Seq.CidNum;
    },
    [](const CSS_DBMSFvec* v) { return v->pCssGetSeqRec != nullptr; },
    [](const CSS_DBMSFvec* v, CssNobLoad& l) { return v->pCssGetSeqRec(l.Conn, &l.Req.Seq); },
    FillSeq,
};

}  // namespace

int16_t CSSLocateSeq(const char* pDBAName, const char* pCidName, const char* pSeqName, s_CSSIntSeq** ppSeq)
{
    return CssNobLocate(kSeq, pDBAName, pCidName, pSeqName, reinterpret_cast<void**>(ppSeq));
}

int16_t CSSCacheAddSeq(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pSeqName,
                       s_CSSIntSeq** ppSeq)
{
    return CssNobAdd(kSeq, pDBA, pCid, pCrec, pSeqName, reinterpret_cast<void**>(ppSeq));
}

// pCid must be the creator whose chain holds the sequence; with another one nothing is unlinked or
// freed, yet the result is success.
int16_t CSSCacheDelSeq(s_CSS_IntCID* pCid, s_CSSIntSeq* pSeq) { return CssNobDelete(kSeq, pCid, pSeq); }

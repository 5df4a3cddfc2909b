// csscccid - the creator cache: the creators (schemas, owners) of an alias,
// found by qualifier and name, added when a load meets a new one, and
// deleted with the objects cached under them. Names are sunk and compared
// by pointer; an alias whose catalog stores lower case names is searched in
// lower case unless it compares case-sensitively.
#include "cssint.h"
#include "cssnobj.h"

#include <cctype>
#include <cstdio>

namespace {

const KqtSite kLocSite{KQT_COMP_CSS, "csscccid", "CSSCacheLocCid"};
const KqtSite kAddSite{KQT_COMP_CSS, "csscccid", "CSSCacheAddCid"};
const KqtSite kDelSite{KQT_COMP_CSS, "csscccid", "CSSCacheDelCid"};

// 7071, the ordinary answer of a lookup: neither traced as an error nor reported.
int16_t NotCached(CssFrame& fr, bool shift, const char* reason, int32_t line)
{
    return CssQuietAnswer(fr, kLocSite, CSSERR_CACHENOTFND, shift, reason, "Element Not Found", line);
}

// The failure exit of the creator functions: -1, reported.
int16_t CidFailed(CssFrame& fr, const KqtSite& s, const char* title, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "MyRet=%hd", static_cast<short>(KQT_FAILED));
    return fr.Result(CssFuncFail(&fr.f, s, KQT_FAILED, title, line));
}

s_CSS_IntCID* FindCid(const s_CSS_IntDBAlias* dba, const char* qual, const char* scan)
{
    for (s_CSS_IntCID* cid = dba->p1stCID; cid; cid = cid->pNext)
        if (cid->pQualName == qual && cid->pCIDScan == scan)
            return cid;
    return nullptr;
}

// A bounded copy of a record field that need not be terminated.
void CopyField(char* out, const char* in, size_t width)
{
    size_t n = strnlen(in, width - 1);
    std::memcpy(out, in, n);
    out[n] = '\0';
}

// The sunk qualifier, name and lookup name of a creator description; 7058
// with the field's name.
int16_t SinkCreator(const s_CSS_CidRec* crec, s_CSS_IntCID* cid, ERR_ExtErr* err)
{
    MEM_PubFunc* mem = memgfloc();
    char qual[CSS_QUAL_LEN], name[CSS_NAME_LEN], scan[CSS_NAME_LEN];
    CopyField(qual, crec->QName, sizeof qual);
    CopyField(name, crec->CName, sizeof name);
    CssScanName(crec->pDBA, name, scan);
    const char* diag = nullptr;
    if (mem->MemSinkString(qual, &cid->pQualName) != 0)
        diag = "QualName";
    else if (mem->MemSinkString(name, &cid->pCIDName) != 0 || mem->MemSinkString(scan, &cid->pCIDScan) != 0)
        diag = "CIDName";
    if (!diag)
        return 0;
    KqtErrPush(err, 1, CSSERR_STRSINKFAIL, diag);
    return CSSERR_STRSINKFAIL;
}

// Sequences and routines go with their creator; user types, rules,
// defaults, synonyms and aliases stay in the records heap until the next
// reset or refresh.
template <class Rec>
void DelChain(s_CSS_IntCID* cid, Rec* first, int16_t (*del)(s_CSS_IntCID*, Rec*))
{
    for (Rec *r = first, *next = nullptr; r; r = next) {
        next = r->pNext;
        del(cid, r);
    }
}

void DelNamedObjects(s_CSS_IntCID* cid)
{
    DelChain(cid, cid->pSeq, CSSCacheDelSeq);
    DelChain(cid, cid->pPrc, CSSCacheDelPrc);
    DelChain(cid, cid->pFun, CSSCacheDelFun);
    DelChain(cid, cid->pPkg, CSSCacheDelPkg);
}

}  // namespace

bool CssAliasFolds(const s_CSS_IntDBAlias* dba)
{
    std::lock_guard<std::mutex> lk(CssRecordMutex());
    return dba->CatalogIDCase == 'M' && !dba->Sensitive;
}

bool CssScanName(const s_CSS_IntDBAlias* dba, const char* name, char* out)
{
    size_t n = std::strlen(name);
    if (n >= static_cast<size_t>(CSS_NAME_LEN)) {
        out[0] = '\0';
        return false;
    }
    const bool fold = CssAliasFolds(dba);
    for (size_t i = 0; i < n; ++i)
        out[i] = fold ? static_cast<char>(std::tolower(static_cast<unsigned char>(name[i]))) : name[i];
    out[n] = '\0';
    return true;
}

int16_t CSSCacheLocCid(s_CSS_IntDBAlias* pDBA, const char* pQualName, const char* pCidName, s_CSS_IntCID** ppCid)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (ppCid)
        *ppCid = nullptr;
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td)
        return fr.Result(KQT_FAILED);
    if (!tb || !pDBA || !ppCid) {
        KqtErrPush(&td->Edata, 1, tb ? CSSERR_INVALID_PARM : CSSERR_TBLKFAIL, tb ? "pDBA" : "CssThreadBlock");
        return CidFailed(fr, kLocSite, "Locate CreatorId Failure", __LINE__);
    }
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kLocSite, "STDE", __LINE__, "%s.%s.%s", pDBA->pName, pQualName ? pQualName : "",
               pCidName ? pCidName : "");
    if (!tb->SrvRequest && CSSBindChain(pDBA->AccFilter, CSS_LOCK_CREATOR, CSS_MODE_READ) != 0)
        return CidFailed(fr, kLocSite, "Locate CreatorId Failure", __LINE__);
    const char* qual = pQualName ? pQualName : "";
    // Only an ODBC catalog has creators without a name.
    if (!pCidName && pDBA->DBMSType != DBMS_ODBC)
        return NotCached(fr, false, "CIDName=", __LINE__);
    const char* name = pCidName ? pCidName : "";
    char reason[KQT_TOKEN_LEN];
    std::snprintf(reason, sizeof reason, "CIDName=%1.30s", name);
    char scan[CSS_NAME_LEN];
    // A name longer than 64 characters is on no cached creator.
    if (!pDBA->p1stCID || !CssScanName(pDBA, name, scan))
        return NotCached(fr, false, reason, __LINE__);
    struct {
        const char* Text;
        const char* Format;
        const char* Sunk;
    } keys[] = {{qual, "SinkQName=%1.30s", nullptr}, {scan, "SinkCName=%1.30s", nullptr}};
    for (auto& k : keys) {
        int16_t rc = memgfloc()->MemSinkVerify(k.Text, &k.Sunk, 0);
        if (rc == MEMERR_NOT_SUNK) {
            std::snprintf(reason, sizeof reason, k.Format, k.Text);
            return NotCached(fr, true, reason, __LINE__);
        }
        if (rc != 0) {
            KqtErrPush(&td->Edata, 1, rc, "MemSinkVerify");
            return CidFailed(fr, kLocSite, "Locate CreatorId Failure", __LINE__);
        }
    }
    s_CSS_IntCID* cid = FindCid(pDBA, keys[0].Sunk, keys[1].Sunk);
    if (!cid)
        return NotCached(fr, false, reason, __LINE__);
    *ppCid = cid;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kLocSite, "STDX", __LINE__, "Success");
    return fr.Result(0);
}

int16_t CSSCacheAddCid(s_CSS_CidRec* pCrec, s_CSS_IntCID** ppCid)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (ppCid)
        *ppCid = nullptr;
    if (!td)
        return fr.Result(KQT_FAILED);
    const char* title = "Add Creator Id Failure";
    if (!pCrec || !pCrec->pDBA || !ppCid) {
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, "pCrec");
        return CidFailed(fr, kAddSite, title, __LINE__);
    }
    s_CSS_IntDBAlias* dba = pCrec->pDBA;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kAddSite, "STDE", __LINE__, "%s.%.128s.%.64s", dba->pName, pCrec->QName, pCrec->CName);
    if (CSSBindChain(dba->AccFilter, CSS_LOCK_CREATOR, CSS_MODE_WRITE) != 0)
        return CidFailed(fr, kAddSite, title, __LINE__);
    s_CSS_IntCID rec{};
    if (SinkCreator(pCrec, &rec, &td->Edata) != 0)
        return CidFailed(fr, kAddSite, title, __LINE__);
    // The read hold may have been given up while waiting for write: another
    // thread can have added the same creator meanwhile.
    if (s_CSS_IntCID* known = FindCid(dba, rec.pQualName, rec.pCIDScan)) {
        *ppCid = known;
        return fr.Result(0);
    }
    rec.pDBAlias = dba;
    rec.DBMSIntID = pCrec->DBMSIntID;
    rec.CIDDelimNeeded = pCrec->CIDDelimNeeded;
    rec.QualDelimNeeded = pCrec->QualDelimNeeded;
    rec.MustQualInSQL = pCrec->MustQualInSQL;
    if (envgfloc()->EnvCreFilter(&rec.AccFilter) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_CRECIDERR, "AcqFilterFail");
        return CidFailed(fr, kAddSite, title, __LINE__);
    }
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, sizeof rec, &blk) != 0) {
        envgfloc()->EnvDelFilter(rec.AccFilter);
        KqtErrPush(&td->Edata, 1, CSSERR_CRECIDERR, "HeapAllocFail");
        return CidFailed(fr, kAddSite, title, __LINE__);
    }
    auto* cid = static_cast<s_CSS_IntCID*>(blk);
    *cid = rec;
    cid->pNext = dba->p1stCID;
    dba->p1stCID = cid;
    *ppCid = cid;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kAddSite, "STDX", __LINE__, "Success");
    return fr.Result(0);
}

int16_t CSSCacheDelCid(s_CSS_IntCID* pCid)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    const char* title = "Delete Creator Id Failure";
    if (!pCid || !pCid->pDBAlias) {
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, "pCid");
        return CidFailed(fr, kDelSite, title, __LINE__);
    }
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDelSite, "STDE", __LINE__, "%s.%s", pCid->pDBAlias->pName, pCid->pCIDName);
    const KQT_HFILTER filter = pCid->AccFilter;
    if (filter && CSSBindChain(filter, CSS_LOCK_OBJECT, CSS_MODE_WRITE) != 0)
        return CidFailed(fr, kDelSite, title, __LINE__);
    for (s_CSS_IntCID** link = &pCid->pDBAlias->p1stCID; *link; link = &(*link)->pNext) {
        if (*link == pCid) {
            *link = pCid->pNext;
            break;
        }
    }
    // Its objects go one by one (their results do not stop the deletion).
    for (s_CSS_IntObj *obj = CssFirstObj(pCid), *next = nullptr; obj; obj = next) {
        next = obj->pNext;
        CSSCacheDelTbl(obj);
    }
    DelNamedObjects(pCid);
    if (filter) {
        CSSUnBindChain(filter, CSS_LOCK_OBJECT, CSS_UNBIND_HANDLE);
        envgfloc()->EnvDelFilter(filter);
        pCid->AccFilter = 0;
    }
    if (memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, sizeof *pCid, pCid) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_RECHEAPFAIL, "CIDRec Free");
        return CidFailed(fr, kDelSite, title, __LINE__);
    }
    return fr.Result(0);
}

// csscccid - the creator cache: the creators (schemas, owners) of an alias,
// found by qualifier and name, added when a load meets a new one, and
// deleted with the objects cached under them. Names are sunk and compared
// by pointer; an alias whose catalog stores lower case names is searched in
// lower case unless it compares case-sensitively.
#include "cssint.h"

#include <strings.h>
#include "cssrel.h"
#include "cssnobj.h"
#include "cssmvs.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <string>
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <vector>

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
    for (s_CSS_IntCID* cid = CssFirstCid(dba); cid; cid = cid->pNext)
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
    // An ODBC source that does not compare names case-sensitively (SQLite
    // keeps them as written and matches them in any case) is looked up
    // folded too, so that every spelling finds the one cached table.
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    return (dba->CatalogIDCase == 'M' || dba->DBMSType == DBMS_ODBC) && !dba->Sensitive;
}

bool CssSameName(const s_CSS_IntDBAlias* dba, const char* a, const char* b)
{
    if (a == b)
        return true;
    return a && b && CssAliasFolds(dba) && strcasecmp(a, b) == 0;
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
    if (!CssFirstCid(pDBA) || !CssScanName(pDBA, name, scan))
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
    return fr.Success(kLocSite, __LINE__);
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
    // Creators are met inside loads that hold a creator's load mutex (a
    // driver looking up a user type): waiting there for the chain's write
    // lock would wait for readers that may wait for that load. The chain is
    // held for read and the creator linked under the record mutex after the
    // chain is searched again, as tables are.
    if (CSSBindChain(dba->AccFilter, CSS_LOCK_CREATOR, CSS_MODE_READ) != 0)
        return CidFailed(fr, kAddSite, title, __LINE__);
    s_CSS_IntCID rec{};
    if (SinkCreator(pCrec, &rec, &td->Edata) != 0)
        return CidFailed(fr, kAddSite, title, __LINE__);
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
    s_CSS_IntCID* known = nullptr;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        known = FindCid(dba, rec.pQualName, rec.pCIDScan);
        if (!known) {
            cid->pNext = CssFirstCid(dba);
            CssSetFirstCid(dba, cid);
        }
    }
    if (known) {
        // Another thread linked it meanwhile: that one is the answer.
        memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, sizeof rec, cid);
        envgfloc()->EnvDelFilter(rec.AccFilter);
        cid = known;
    }
    *ppCid = cid;
    return fr.Success(kAddSite, __LINE__);
}

std::vector<s_CSS_IntTbl*> CssCreatorTables(const s_CSS_IntCID* pCid)
{
    std::vector<s_CSS_IntTbl*> tbls;
    for (s_CSS_IntObj* o = CssFirstObj(pCid); o; o = o->pNext)
        if ((o->Type == 'T' || o->Type == 'V') && o->pTbl && o->pTbl->pObj == o)
            tbls.push_back(o->pTbl);
    return tbls;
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
    // Other creators' links and tables' constraints let go of it first.
    if (CssDetachRelations({pCid}, CssCreatorTables(pCid)) != 0)
        return CidFailed(fr, kDelSite, title, __LINE__);
    if (CssDropCreator(pCid) != 0)
        return CidFailed(fr, kDelSite, title, __LINE__);
    return fr.Result(0);
}

int16_t CssDropCreator(s_CSS_IntCID* pCid)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    const KQT_HFILTER filter = pCid->AccFilter;
    if (filter && CSSBindChain(filter, CSS_LOCK_OBJECT, CSS_MODE_WRITE) != 0)
        return KQT_FAILED;
    for (s_CSS_IntCID** link = &pCid->pDBAlias->p1stCID; *link; link = &(*link)->pNext) {
        if (*link == pCid) {
            *link = pCid->pNext;
            break;
        }
    }
    // Its objects go one by one (their results do not stop the deletion).
    for (s_CSS_IntObj *obj = CssFirstObj(pCid), *next = nullptr; obj; obj = next) {
        next = obj->pNext;
        CssDropObject(obj);
    }
    DelNamedObjects(pCid);
    if (filter) {
        CSSUnBindChain(filter, CSS_LOCK_OBJECT, CSS_UNBIND_HANDLE);
        envgfloc()->EnvDelFilter(filter);
        pCid->AccFilter = 0;
    }
    if (memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, sizeof *pCid, pCid) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_RECHEAPFAIL, "CIDRec Free");
        return KQT_FAILED;
    }
    return 0;
}

// ---- relationship links ----------------------------------------------------------------
//
// A creator's links are read once: the relationships the DBMS catalog knows
// (through the driver) and those defined for it in the directory ('P'); the
// generic relationships of the directory ('G') are read once per process
// onto the generic creator. A build reads everything first and links its
// records only when all of them could be made, so a failed build leaves no
// partial links that the next build would add a second time.
//
// The build holds its alias's creator chain for write. A relationship whose
// other table lies under another alias needs that alias's filter too: the
// build then gives its own up and takes all of them in the order of their
// handles, as any other build does, so two builds across the same two
// aliases cannot wait for each other; having let go, it looks again whether
// another thread has built the creator meanwhile.
namespace {

const KqtSite kLnkSite{KQT_COMP_CSS, "csscccid", "CSSCacheBldCidRLink"};
const KqtSite kGenSite{KQT_COMP_CSS, "csscccid", "CSSCacheBldGenRLink"};
constexpr int kLinkTraceLevel = 16;

// Serialises the first generic build; also guards the generic creator's flag.
std::mutex g_genMu;

// The failure exit of both builders.
int16_t LinkFailed(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line)
{
    ENV_ThrdDesc* td = fr.Td();
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "MyRet=%hd", static_cast<short>(rc));
    if (td) {
        if (CSS_ThrdBlk* tb = CssThreadBlock(td))
            CssReadAbandon(tb);
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = KQT_FAILED;
        if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
            errgfloc()->ErrSysErr(title, td->Edata.Token1);
    }
    return fr.Result(rc);
}

int16_t LinkSuccess(CssFrame& fr, const KqtSite& s, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "Success");
    return fr.Result(0);
}

// Sinks a name of a link; 7058 with the field's name in Token1, the sink's
// code as the result.
int16_t SinkLinkName(ENV_ThrdDesc* td, const char* text, const char** out, const char* field)
{
    int16_t rc = memgfloc()->MemSinkString(text, out);
    if (rc == 0)
        return 0;
    KqtErrPush(&td->Edata, 1, CSSERR_STRSINKFAIL, field);
    return rc != 0 ? rc : int16_t{CSSERR_STRSINKFAIL};
}

// A record of the records heap for a new link; 7073 with `what`.
int16_t AllocLink(ENV_ThrdDesc* td, const char* what, s_CSS_Rel_Link** out)
{
    void* blk = nullptr;
    int16_t rc = memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, sizeof(s_CSS_Rel_Link), &blk);
    if (rc != 0 || !blk) {
        KqtErrPush(&td->Edata, 1, CSSERR_CRELNKERR, what);
        return rc != 0 ? rc : int16_t{KQT_FAILED};
    }
    *out = static_cast<s_CSS_Rel_Link*>(blk);
    return 0;
}

void FreeLink(s_CSS_Rel_Link* l) { memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, sizeof *l, l); }

// A text of a driver element or a directory record, terminated within its field.
template <size_t N>
const char* Field(char (&f)[N])
{
    f[N - 1] = '\0';
    return f;
}

bool Blank(const char* s) { return !s[0] || (s[0] == ' ' && !s[1]); }

// One side of a link: the alias it lies in and the creator that owns its
// table, once known.
struct Side {
    s_CSS_IntDBAlias* Dba = nullptr;
    s_CSS_IntCID* Cid = nullptr;
};

// A link made by the build, linked only when the whole build succeeded.
struct PendingLink {
    s_CSS_Rel_Link* Link;
    CSS_Cid_RelEnt* Ele;   // the driver's element, null for a directory link
};

// What one creator's build works with.
struct CidBuild {
    CssFrame& Fr;
    ENV_ThrdDesc* Td;
    CSS_ThrdBlk* Tb;
    const char* AliasName;
    const char* QualName;
    const char* CidName;
    s_CSS_IntDBAlias* Dba = nullptr;
    s_RDBConnCB* Conn = nullptr;
    s_CSS_IntCID* Cid = nullptr;
    s_CSS_CidRec Crec{};
    CSS_Cid_RelSet Req{};
    int16_t DriverRc = 0;
    s_DSSRelNameList* Dir = nullptr;
    KQT_HRTN DirMem = 0;
    // per driver element and directory record: the two aliases (null: pass over)
    std::vector<std::pair<s_CSS_IntDBAlias*, s_CSS_IntDBAlias*>> EleAlias, DirAlias;
    std::vector<PendingLink> Links;

    CidBuild(CssFrame& fr, CSS_ThrdBlk* tb, const char* alias, const char* qual, const char* cid)
        : Fr(fr), Td(fr.Td()), Tb(tb), AliasName(alias), QualName(qual), CidName(cid)
    {
    }
    ~CidBuild()
    {
        for (PendingLink& p : Links)
            FreeLink(p.Link);
        if (Req.hMemHeap)
            memgfloc()->MemHeapClose(Req.hMemHeap);
        if (DirMem)
            rdbgfloc()->RDBFreeMem(DirMem);
    }
    CidBuild(const CidBuild&) = delete;
    CidBuild& operator=(const CidBuild&) = delete;
};

bool DelimNeeded(const char* name, s_RDBConnCB* conn) { return rdbgfloc()->RDBDelimNeeded(name, conn) == 1; }

// The creator of this build, if cached: 0 found or not (Cid null), or the
// lookup's failure.
int16_t FindOwnCreator(CidBuild& b)
{
    b.Cid = nullptr;
    int16_t rc = CSSCacheLocCid(b.Dba, b.QualName, b.CidName, &b.Cid);
    if (rc == CSSERR_CACHENOTFND) {
        KqtErrClear(&b.Td->Edata);
        return 0;
    }
    return rc;
}

// The record of a creator not cached yet, from the names as passed.
int16_t DescribeCreator(CidBuild& b)
{
    s_CSS_CidRec& c = b.Crec;
    c.pDBA = b.Dba;
    const char* qual = b.QualName ? b.QualName : "";
    const char* name = b.CidName ? b.CidName : "";
    if (std::strlen(qual) >= sizeof c.QName || std::strlen(name) >= sizeof c.CName) {
        KqtErrPush(&b.Td->Edata, 1, CSSERR_INVALID_PARM, std::strlen(qual) >= sizeof c.QName ? "QualName" : "CIDName");
        return CSSERR_INVALID_PARM;
    }
    std::strcpy(c.QName, qual);
    std::strcpy(c.CName, name);
    c.QualDelimNeeded = qual[0] && DelimNeeded(qual, b.Conn);
    c.CIDDelimNeeded = DelimNeeded(name, b.Conn);
    return 0;
}

// The driver's relationships of the creator: 0, 7071 and 7005 (none), or a failure.
int16_t ReadDbmsLinks(CidBuild& b)
{
    b.Req.pDBA = b.Dba;
    b.Req.pCIDName = b.CidName;
    b.Req.DBMSIntId = b.Cid ? b.Cid->DBMSIntID : 0;
    if (memgfloc()->MemHeapOpen(&b.Req.hMemHeap, 1, 0) != 0) {
        b.Req.hMemHeap = 0;
        KqtErrPush(&b.Td->Edata, 1, CSSERR_CTLBLKFAIL, "OpenRelLinkSetHeap");
        return CSSERR_CTLBLKFAIL;
    }
    if (KqtTrcLevelOn(&b.Fr.f, kLinkTraceLevel)) {
        char kind[5];
        KqtLevelKind(kLinkTraceLevel, kind);
        KqtTrc(&b.Fr.f, kLnkSite, kind, __LINE__, "%s.%s", b.AliasName, b.CidName ? b.CidName : "");
    }
    CSS_DBMSFvec* v = CssConnVec(b.Conn);
    if (int16_t rc = CSSConsistStart(b.Conn, 2, 1))
        return rc;
    int16_t commit = rdbgfloc()->RDBCommitConn(b.Td, b.Conn);
    int16_t drv = CSSERR_INFO_UNAVAIL;
    if (commit == 0 && v->pCssGetRelSet)
        drv = v->pCssGetRelSet(b.Conn, &b.Req);
    int16_t rc = CssReadEnd(b.Conn, commit != 0 ? commit : 0);
    if (rc != 0)
        return rc;
    b.DriverRc = drv;
    return 0;
}

// The directory's relationships defined for the creator ('P'), read before
// anything is linked.
int16_t ReadDirLinks(CidBuild& b, const char* sunkName)
{
    if (!CssAnchor()->DSSOpen)
        return 0;
    // Where the alias folds names, a definition may spell the creator in
    // any case: every definition of the alias is read, the creator's kept.
    const bool folds = CssAliasFolds(b.Dba);
    int16_t rc = dssgfloc()->IntIdxKQTRelByCID(b.AliasName, folds ? "%" : sunkName, DSS_REL_DEFINED, &b.Dir,
                                               &b.DirMem);
    if (rc == DSS_NOT_FOUND) {
        b.Dir = nullptr;
        return 0;
    }
    if (rc != 0 || !folds)
        return rc;
    auto side = [&](const char* alias, const char* cid) {
        return strcasecmp(alias, b.AliasName) == 0 && strcasecmp(cid, sunkName) == 0;
    };
    for (s_DSSRelNameList** at = &b.Dir; *at;) {
        s_DSSRelNameList* r = *at;
        if (side(Field(r->DepDBAliasName), Field(r->DepCreatorID)) ||
            side(Field(r->ParDBAliasName), Field(r->ParCreatorID)))
            at = &r->pNext;
        else
            *at = r->pNext;
    }
    return 0;
}

// The alias of a Sybase element's side in another database; null when no
// cached alias names that database.
s_CSS_IntDBAlias* SybaseSide(CidBuild& b, const char* dbName)
{
    if (b.Dba->DBMSType != DBMS_SYBASE || Blank(dbName))
        return b.Dba;
    s_CSS_IntDBAlias* other = nullptr;
    if (CSSFindDBASyBaseDBName(b.Dba, dbName, &other) != 0)
        other = nullptr;
    return other;
}

s_CSS_IntDBAlias* AliasNamed(const char* name)
{
    s_CSS_IntDBAlias* dba = nullptr;
    return CSSCacheLocDBA(name, &dba) == 0 ? dba : nullptr;
}

// The aliases of every element and record; the error area is left clean
// by the lookups that find nothing.
void ResolveAliases(CidBuild& b)
{
    const ERR_ExtErr saved = b.Td->Edata;
    if (b.DriverRc == 0)
        for (CSS_Cid_RelEnt* e = b.Req.pRel; e; e = e->pNext)
            b.EleAlias.emplace_back(SybaseSide(b, Field(e->ParDbName)), SybaseSide(b, Field(e->DepDbName)));
    for (s_DSSRelNameList* r = b.Dir; r; r = r->pNext)
        b.DirAlias.emplace_back(AliasNamed(Field(r->ParDBAliasName)), AliasNamed(Field(r->DepDBAliasName)));
    b.Td->Edata = saved;
}

// Holds the creator chains of every alias the links touch for write
// (CssHoldCreatorChains); *letGo: the build may have let its own go while
// it waited, so what it found is to be looked at again.
int16_t HoldAliases(CidBuild& b, bool* letGo)
{
    std::vector<s_CSS_IntDBAlias*> all{b.Dba};
    auto add = [&](s_CSS_IntDBAlias* d) {
        if (d && std::find(all.begin(), all.end(), d) == all.end())
            all.push_back(d);
    };
    for (auto& p : b.EleAlias) {
        add(p.first);
        add(p.second);
    }
    for (auto& p : b.DirAlias) {
        add(p.first);
        add(p.second);
    }
    // Taking several, or holding others, lets the creator chains go first.
    *letGo = true;
    return CssHoldCreatorChains(all);
}

int16_t AddOwnCreator(CidBuild& b)
{
    if (b.Cid)
        return 0;
    b.Crec.DBMSIntID = b.Req.DBMSIntId;
    return CSSCacheAddCid(&b.Crec, &b.Cid);
}

// Whether `name` in alias `dba` names this build's creator: sunk, the very
// sunk name of the creator, and the creator's alias.
bool IsOwnCreator(const CidBuild& b, s_CSS_IntDBAlias* dba, const char* name)
{
    const char* sunk = nullptr;
    return dba == b.Dba && memgfloc()->MemSinkVerify(name, &sunk, 0) == 0 && sunk == b.Cid->pCIDName;
}

// The other side's creator, found or added. *built: its links are built
// already (they hold this relationship too).
int16_t OtherCreator(CidBuild& b, s_CSS_IntDBAlias* dba, const char* name, int32_t intId, bool delimKnown,
                     s_CSS_IntCID** out, bool* built)
{
    *out = nullptr;
    int16_t rc = CSSCacheLocCid(dba, nullptr, name, out);
    if (rc == CSSERR_CACHENOTFND) {
        KqtErrClear(&b.Td->Edata);
        s_CSS_CidRec c{};
        c.pDBA = dba;
        if (std::strlen(name) >= sizeof c.CName) {
            KqtErrPush(&b.Td->Edata, 1, CSSERR_INVALID_PARM, "CIDName");
            return CSSERR_INVALID_PARM;
        }
        std::strcpy(c.CName, name);
        if (delimKnown) {
            c.CIDDelimNeeded = DelimNeeded(name, b.Conn);
            c.DBMSIntID = intId;
        }
        rc = CSSCacheAddCid(&c, out);
    }
    if (rc != 0)
        return rc;
    *built = (*out)->RelLinkBld;
    return 0;
}

// The two creators of a relationship: false when it is passed over (the
// other creator's build has made it already).
int16_t PlaceLink(CidBuild& b, Side& par, Side& dep, const char* parCid, const char* depCid, int32_t parId,
                  int32_t depId, bool fromDriver, bool* use)
{
    *use = false;
    bool built = false;
    if (!IsOwnCreator(b, par.Dba, parCid)) {
        if (int16_t rc = OtherCreator(b, par.Dba, parCid, parId, fromDriver, &par.Cid, &built))
            return rc;
        dep.Cid = b.Cid;
    } else if (!IsOwnCreator(b, dep.Dba, depCid)) {
        par.Cid = b.Cid;
        if (int16_t rc = OtherCreator(b, dep.Dba, depCid, depId, fromDriver, &dep.Cid, &built))
            return rc;
    } else {
        par.Cid = dep.Cid = b.Cid;
    }
    *use = !built;
    return 0;
}

bool IsMvsCatalogLink(const CidBuild& b, const char* depTbl, const char* rel)
{
    if (b.Dba->DBMSType != DBMS_DB2MVS || std::strcmp(b.Cid->pCIDName, "SYSIBM") != 0)
        return false;
    return (std::strcmp(depTbl, "SYSCOLAUTH") == 0 && std::strcmp(rel, "DSNAT#AF") == 0) ||
           (std::strcmp(depTbl, "SYSVLTREE") == 0 && std::strcmp(rel, "DSNVT#VL") == 0);
}

// The link between its creators, allocated and kept for linking with its
// driver element (`ele`, null for a directory link).
int16_t KeepLink(CidBuild& b, s_CSS_Rel_Link& l, const Side& par, const Side& dep, CSS_Cid_RelEnt* ele)
{
    l.Rptr.Lnk.pParCID = par.Cid;
    l.Rptr.Lnk.pDepCID = dep.Cid;
    s_CSS_Rel_Link* link = nullptr;
    if (int16_t rc = AllocLink(b.Td, "CIDRelLink", &link))
        return rc;
    *link = l;
    b.Links.push_back({link, ele});
    return 0;
}

// A DBMS link from a driver element, not yet linked.
int16_t MakeDbmsLink(CidBuild& b, CSS_Cid_RelEnt* e, const std::pair<s_CSS_IntDBAlias*, s_CSS_IntDBAlias*>& al)
{
    if (!al.first || !al.second)
        return 0;
    // A parent or a dependent the catalog lacks comes without its names: the
    // link is kept under the other side's creator (the build's own when both
    // are gone), and its constraint build fails naming it (7003), so the
    // walk passes it over and answers the others.
    const bool noParent = !Field(e->ParCIDName)[0];
    const bool noDependent = !Field(e->DepCIDName)[0];
    const char* parCid = noParent ? Field(e->DepCIDName) : e->ParCIDName;
    const char* depCid = noDependent ? parCid : Field(e->DepCIDName);
    if (!parCid[0])
        parCid = depCid = b.Cid->pCIDName;
    Side par{noParent ? al.second : al.first}, dep{noDependent ? par.Dba : al.second};
    bool use = false;
    if (int16_t rc = PlaceLink(b, par, dep, parCid, depCid, e->ParCIDIntId, e->DepCIDIntId, true, &use))
        return rc;
    if (!use)
        return 0;
    s_CSS_Rel_Link l{};
    l.TypeDBM = 1;
    l.Type = 'D';
    l.DeleteRule = e->DeleteRule;
    l.UpdateRule = e->UpdateRule;
    l.DeferInit = e->DeferInit;
    l.ObjState = e->ObjState;
    l.ParConType = e->ParConType;
    l.SysName = e->SysName & 1;
    l.Enabled = e->Enabled & 1;
    l.Deferred = e->Defer == 'Y';
    l.NoRepl = e->NoRepl == 'Y';
    l.Validated = e->Validated == 'Y';
    int16_t rc = 0;
    if ((rc = SinkLinkName(b.Td, Field(e->RelName), &l.pRelName, "RelName")) ||
        (Field(e->RelCIDName)[0] && (rc = SinkLinkName(b.Td, e->RelCIDName, &l.pRelOwner, "RelName"))) ||
        (rc = SinkLinkName(b.Td, Field(e->ParTblName), &l.pParTblName, "ParTName")) ||
        (rc = SinkLinkName(b.Td, Field(e->DepTblName), &l.pDepTblName, "DepTName")))
        return rc;
    s_Int_Val_Dbms& d = l.Ivals.DBMS;
    if (e->TimeStamp[0]) {
        e->TimeStamp[19] = '\0';
        if ((rc = SinkLinkName(b.Td, e->TimeStamp, &d.pTimeStamp, "TimeStamp")))
            return rc;
    }
    if ((e->ParDbName[0] && (rc = SinkLinkName(b.Td, e->ParDbName, &d.pParDBName, "ParDbName"))) ||
        (e->DepDbName[0] && (rc = SinkLinkName(b.Td, e->DepDbName, &d.pDepDBName, "DepDbName"))))
        return rc;
    d.ParConIntId = e->ParConIntId;
    d.DepConIntId = e->DepConIntId;
    d.ParTblIntId = e->ParTblIntId;
    d.DepTblIntId = e->DepTblIntId;
    if (IsMvsCatalogLink(b, l.pDepTblName, l.pRelName))
        l.BldErr = l.InvPK = l.InvFK = l.DrefInv = 1;
    return KeepLink(b, l, par, dep, e);
}

// A directory link from a 'P' record, not yet linked.
int16_t MakeDirLink(CidBuild& b, s_DSSRelNameList* r, const std::pair<s_CSS_IntDBAlias*, s_CSS_IntDBAlias*>& al)
{
    if (!al.first || !al.second)
        return 0;
    Side par{al.first}, dep{al.second};
    bool use = false;
    if (int16_t rc = PlaceLink(b, par, dep, Field(r->ParCreatorID), Field(r->DepCreatorID), 0, 0, false, &use))
        return rc;
    if (!use)
        return 0;
    s_CSS_Rel_Link l{};
    l.TypeKQT = 1;
    l.Type = 'P';
    int16_t rc = 0;
    if ((rc = SinkLinkName(b.Td, Field(r->RelName), &l.pRelName, "RelName")) ||
        (rc = SinkLinkName(b.Td, Field(r->ParTableName), &l.pParTblName, "ParTName")) ||
        (rc = SinkLinkName(b.Td, Field(r->DepTableName), &l.pDepTblName, "DepTName")))
        return rc;
    return KeepLink(b, l, par, dep, nullptr);
}

// Whether the dependent creator holds the relationship already: a DB2 for
// MVS refresh that kept some links and then failed leaves them on the chains
// of a creator that is built again.
bool HeldAlready(const s_CSS_Rel_Link* l)
{
    const s_CSS_IntCID* dep = l->Rptr.Lnk.pDepCID;
    for (const s_CSS_Rel_Link* h = l->TypeDBM ? dep->pDepRelDBMS : dep->pDepRelKQT; h; h = h->pDepNext)
        if (CssSameName(dep->pDBAlias, h->pDepTblName, l->pDepTblName) &&
            CssSameName(dep->pDBAlias, h->pRelName, l->pRelName))
            return true;
    return false;
}

// Links every record made, in the order made, each at the head of its
// chains; one its creator holds already stays as it is held.
void PublishLinks(CidBuild& b)
{
    CSS_DBMSFvec* v = CssMappedVector(CssAnchor(), static_cast<uint8_t>(b.Dba->DBAliasDBMSDLLVer));
    for (PendingLink& p : b.Links) {
        s_CSS_Rel_Link* l = p.Link;
        s_CSS_IntCID* par = l->Rptr.Lnk.pParCID;
        s_CSS_IntCID* dep = l->Rptr.Lnk.pDepCID;
        if (HeldAlready(l)) {
            FreeLink(l);
        } else if (l->TypeDBM) {
            l->pParNext = par->pParRelDBMS;
            par->pParRelDBMS = l;
            l->pDepNext = dep->pDepRelDBMS;
            dep->pDepRelDBMS = l;
            if (v && v->pCssIntRELProc)
                v->pCssIntRELProc(l, p.Ele, 0);
        } else {
            l->pParNext = par->pParRelKQT;
            par->pParRelKQT = l;
            l->pDepNext = dep->pDepRelKQT;
            dep->pDepRelKQT = l;
        }
    }
    b.Links.clear();
}

int16_t BuildLinks(CidBuild& b)
{
    if (b.DriverRc == 0) {
        size_t i = 0;
        for (CSS_Cid_RelEnt* e = b.Req.pRel; e; e = e->pNext, ++i)
            if (int16_t rc = MakeDbmsLink(b, e, b.EleAlias[i]))
                return rc;
    }
    size_t i = 0;
    for (s_DSSRelNameList* r = b.Dir; r; r = r->pNext, ++i)
        if (int16_t rc = MakeDirLink(b, r, b.DirAlias[i]))
            return rc;
    PublishLinks(b);
    return 0;
}

}  // namespace

bool CssDirSpelling(const s_CSS_IntDBAlias* dba, const char* cid, const char* tbl, const char* rel, CssDirNames* out)
{
    if (!dba || !cid || !tbl || !rel || !CssAnchor()->DSSOpen || !CssAliasFolds(dba))
        return false;
    s_DSSRelNameList* list = nullptr;
    KQT_HRTN mem = 0;
    if (dssgfloc()->IntIdxKQTRelByCID(dba->pName, "%", DSS_REL_DEFINED, &list, &mem) != 0)
        return false;
    bool found = false;
    for (s_DSSRelNameList* r = list; r && !found; r = r->pNext) {
        found = strcasecmp(Field(r->DepDBAliasName), dba->pName) == 0 &&
                strcasecmp(Field(r->DepCreatorID), cid) == 0 && strcasecmp(Field(r->DepTableName), tbl) == 0 &&
                strcasecmp(Field(r->RelName), rel) == 0;
        if (found)
            *out = {Field(r->DepCreatorID), Field(r->DepTableName), Field(r->RelName)};
    }
    rdbgfloc()->RDBFreeMem(mem);
    return found;
}

int16_t CssHoldCreatorChains(const std::vector<s_CSS_IntDBAlias*>& aliases)
{
    CSS_ThrdBlk* tb = CssThreadBlock(envgfloc()->EnvGetTLS());
    if (!tb)
        return KQT_FAILED;
    struct Hold {
        KQT_HFILTER F;
        bool Write;
    };
    std::vector<Hold> held;
    for (int i = 0; i < tb->CacheCnt; ++i)
        if (tb->CacheFltr[i] && (tb->CacheMode[i] & ~CSS_MODE_WRITE) == CSS_LOCK_CREATOR)
            held.push_back({tb->CacheFltr[i], (tb->CacheMode[i] & CSS_MODE_WRITE) != 0});
    std::vector<KQT_HFILTER> need;
    for (const s_CSS_IntDBAlias* d : aliases)
        if (d && std::find(need.begin(), need.end(), d->AccFilter) == need.end())
            need.push_back(d->AccFilter);
    auto heldAs = [&](KQT_HFILTER f, bool write) {
        return std::any_of(held.begin(), held.end(), [&](const Hold& h) { return h.F == f && (h.Write || !write); });
    };
    if (std::all_of(need.begin(), need.end(), [&](KQT_HFILTER f) { return heldAs(f, true); }))
        return 0;
    // One chain and no other: taken, or raised in place (CSSBindChain counts
    // a raise as letting go).
    if (need.size() == 1 && (held.empty() || (held.size() == 1 && held[0].F == need[0])))
        return CSSBindChain(need[0], CSS_LOCK_CREATOR, CSS_MODE_WRITE);
    // Everything given up, then taken again in handle order: the chains
    // needed for write, the others as they were held.
    std::vector<Hold> all = held;
    for (KQT_HFILTER f : need) {
        auto it = std::find_if(all.begin(), all.end(), [&](const Hold& h) { return h.F == f; });
        if (it == all.end())
            all.push_back({f, true});
        else
            it->Write = true;
    }
    std::sort(all.begin(), all.end(), [](const Hold& x, const Hold& y) { return x.F < y.F; });
    if (!held.empty())
        ++tb->LetGo;
    for (const Hold& h : held)
        CSSUnBindChain(h.F, CSS_LOCK_CREATOR, CSS_UNBIND_HANDLE);
    for (const Hold& h : all)
        if (int16_t rc = CSSBindChain(h.F, CSS_LOCK_CREATOR, h.Write ? CSS_MODE_WRITE : CSS_MODE_READ))
            return rc;
    return 0;
}

bool CssGenLinksBuilt()
{
    std::lock_guard<std::mutex> lk(g_genMu);
    return CssAnchor()->dGCid.RelLinkBld;
}

int16_t CSSCacheBldGenRLink(void)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    const char* title = "RelLink Failure";
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kGenSite, "STDE", __LINE__, "Entered");
    CSS_DescBlk* a = CssAnchor();
    std::lock_guard<std::mutex> lk(g_genMu);
    if (a->dGCid.RelLinkBld || !a->DSSOpen)
        return LinkSuccess(fr, kGenSite, __LINE__);
    s_DSSRelNameList* list = nullptr;
    KQT_HRTN mem = 0;
    int16_t rc = dssgfloc()->IntIdxKQTRelByCID("%", "*", DSS_REL_GENERIC, &list, &mem);
    if (rc == DSS_NOT_FOUND) {
        a->dGCid.RelLinkBld = 1;
        return LinkSuccess(fr, kGenSite, __LINE__);
    }
    if (rc != 0)
        return LinkFailed(fr, kGenSite, rc, title, __LINE__);
    // Made aside and linked together, so that a failure leaves none behind.
    s_CSS_Rel_Link* head = a->dGCid.pParRelGEN;
    std::vector<s_CSS_Rel_Link*> made;
    for (s_DSSRelNameList* r = list; r && rc == 0; r = r->pNext) {
        s_CSS_Rel_Link l{};
        l.TypeGEN = 1;
        l.Type = 'G';
        s_Gen_Ptrs& g = l.Rptr.Gen;
        if ((rc = SinkLinkName(td, Field(r->ParDBAliasName), &g.pParDBAName, "ParDBAName")) ||
            (rc = SinkLinkName(td, Field(r->DepDBAliasName), &g.pDepDBAName, "DepDBAName")) ||
            (rc = SinkLinkName(td, Field(r->RelName), &l.pRelName, "RelName")) ||
            (rc = SinkLinkName(td, Field(r->ParTableName), &l.pParTblName, "ParTName")) ||
            (rc = SinkLinkName(td, Field(r->DepTableName), &l.pDepTblName, "DepTName")))
            break;
        l.GenPDBA = g.pParDBAName == a->dGCid.pCIDName;
        l.GenDDBA = g.pDepDBAName == a->dGCid.pCIDName;
        s_CSS_Rel_Link* link = nullptr;
        if ((rc = AllocLink(td, "GenRelLink", &link)))
            break;
        *link = l;
        made.push_back(link);
    }
    rdbgfloc()->RDBFreeMem(mem);
    if (rc != 0) {
        for (s_CSS_Rel_Link* l : made)
            FreeLink(l);
        return LinkFailed(fr, kGenSite, rc, title, __LINE__);
    }
    for (s_CSS_Rel_Link* l : made) {
        l->pParNext = head;
        head = l;
    }
    a->dGCid.pParRelGEN = head;
    a->dGCid.RelLinkBld = 1;
    return LinkSuccess(fr, kGenSite, __LINE__);
}

int16_t CSSCacheBldCidRLink(const char* pDBAliasName, const char* pQualName, const char* pCidName,
                            s_CSS_IntCID** ppCidEle)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td || !tb || !ppCidEle)
        return fr.Result(KQT_FAILED);
    const char* title = "CID RelLinks Failure";
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kLnkSite, "STDE", __LINE__, "%s.%s", pDBAliasName ? pDBAliasName : "", pCidName ? pCidName : "");
    if (!CssGenLinksBuilt())
        if (int16_t rc = CSSCacheBldGenRLink())
            return LinkFailed(fr, kLnkSite, rc, title, __LINE__);
    *ppCidEle = nullptr;
    CidBuild b(fr, tb, pDBAliasName, pQualName, pCidName);
    if (int16_t rc = CSSCacheLocDBA(pDBAliasName, &b.Dba))
        return fr.Result(rc);
    int16_t rc = 0;
    if ((rc = CssCtlgConn(b.Dba, &b.Conn)) || (rc = CssHoldCreatorChains({b.Dba})) ||
        (rc = FindOwnCreator(b)))
        return LinkFailed(fr, kLnkSite, rc, title, __LINE__);
    if (b.Cid && b.Cid->RelLinkBld) {
        *ppCidEle = b.Cid;
        return LinkSuccess(fr, kLnkSite, __LINE__);
    }
    if (!b.Cid && (rc = DescribeCreator(b)))
        return LinkFailed(fr, kLnkSite, rc, title, __LINE__);
    if ((rc = ReadDbmsLinks(b)))
        return LinkFailed(fr, kLnkSite, rc, title, __LINE__);
    if (b.DriverRc != 0 && b.DriverRc != CSSERR_CACHENOTFND && b.DriverRc != CSSERR_INFO_UNAVAIL)
        return LinkFailed(fr, kLnkSite, b.DriverRc, title, __LINE__);
    // The directory is asked with the creator's own spelling once it is cached.
    if ((rc = ReadDirLinks(b, b.Cid ? b.Cid->pCIDName : b.Crec.CName)))
        return LinkFailed(fr, kLnkSite, rc, title, __LINE__);
    KqtErrClear(&td->Edata);
    ResolveAliases(b);
    bool letGo = false;
    if ((rc = HoldAliases(b, &letGo)))
        return LinkFailed(fr, kLnkSite, rc, title, __LINE__);
    if (letGo && (rc = FindOwnCreator(b)))
        return LinkFailed(fr, kLnkSite, rc, title, __LINE__);
    if (b.Cid && b.Cid->RelLinkBld) {
        // Built by another thread while this one waited.
        *ppCidEle = b.Cid;
        return LinkSuccess(fr, kLnkSite, __LINE__);
    }
    if ((rc = AddOwnCreator(b)) || (rc = BuildLinks(b)))
        return LinkFailed(fr, kLnkSite, rc, title, __LINE__);
    s_CSS_IntCID* cid = b.Cid;
    cid->RelLinkBld = 1;
    if (!cid->pDepRelDBMS && !cid->pParRelDBMS && !cid->pDepRelKQT && !cid->pParRelKQT)
        return CssQuietAnswer(fr, kLnkSite, CSSERR_CACHENOTFND, false, "DBMSandKQTRelDefs", "Element Not Found",
                              __LINE__);
    *ppCidEle = cid;
    return LinkSuccess(fr, kLnkSite, __LINE__);
}

// ---- the DB2 for MVS link refresh --------------------------------------------------------
//
// A DB2 for MVS driver answers a relationship's key columns from its copy in
// the directory (a shadow of kind 'D' carrying the catalog's time stamp).
// When the constraint build finds the shadow missing (7012) or of another
// time stamp (7072), the creator's DBMS links and shadows are brought back
// into step with the catalog: links whose shadows are current stay (with
// their constraints); every other DBMS link of the creator goes, and so do
// stale shadows and shadows without a link; the creator's relationships
// are read again and every one without a current shadow gets a new shadow
// and a new link. Links are taken off only under the alias's creator chain
// held for write, and marked rather than freed (a thread that gave its
// locks up may still hold one); the records heap gives them back at the next
// refresh.
namespace {

const KqtSite kRefSite{KQT_COMP_CSS, "csscccid", "CSSCacheRefCidRLink"};
constexpr int kRefTraceLevel = 25;
constexpr int kRefReadLevel = 16;
const char* const kRefTitle = "CID RelLinks Failure";

struct Refresh {
    CssFrame& Fr;
    ENV_ThrdDesc* Td;
    s_CSS_IntCID* Cid;
    s_CSS_IntDBAlias* Dba;
    s_RDBConnCB* Conn = nullptr;
    KQT_HHEAP Heap = 0;          // refresh records and their key lists
    KQT_HHEAP ElemHeap = 0;      // the driver's elements
    s_DSSRelNameList* Shadows = nullptr;
    KQT_HRTN ShadowMem = 0;
    CssMvsList List;
    std::vector<std::array<std::string, 3>> Ignore;   // dependent creator, table, relationship
    std::vector<s_CSS_Rel_Link*> Kept;

    Refresh(CssFrame& fr, s_CSS_IntCID* cid) : Fr(fr), Td(fr.Td()), Cid(cid), Dba(cid->pDBAlias)
    {
        List.DescRel = false;
    }
    ~Refresh()
    {
        if (ShadowMem)
            rdbgfloc()->RDBFreeMem(ShadowMem);
        CloseElements();
        if (Heap)
            memgfloc()->MemHeapClose(Heap);
    }
    void CloseElements()
    {
        if (ElemHeap)
            memgfloc()->MemHeapClose(ElemHeap);
        ElemHeap = 0;
    }
    Refresh(const Refresh&) = delete;
    Refresh& operator=(const Refresh&) = delete;
};

void RefTrace(Refresh& r, int level, int32_t line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void RefTrace(Refresh& r, int level, int32_t line, const char* fmt, ...)
{
    if (!KqtTrcLevelOn(&r.Fr.f, level))
        return;
    char kind[5];
    KqtLevelKind(level, kind);
    va_list ap;
    va_start(ap, fmt);
    KqtTrcV(&r.Fr.f, kRefSite, kind, line, fmt, ap);
    va_end(ap);
}

int16_t OpenHeap(Refresh& r, KQT_HHEAP* h, const char* what)
{
    if (memgfloc()->MemHeapOpen(h, 1, 0) == 0)
        return 0;
    *h = 0;
    KqtErrPush(&r.Td->Edata, 1, CSSERR_CTLBLKFAIL, what);
    return CSSERR_CTLBLKFAIL;
}

// A sunk copy of a name; 7058 naming the field when the sink refuses it.
int16_t Sunk(Refresh& r, const char* text, const char** out, const char* field)
{
    return SinkLinkName(r.Td, text, out, field);
}

bool OnChain(const s_CSS_Rel_Link* head, const s_CSS_Rel_Link* l, bool parChain)
{
    for (const s_CSS_Rel_Link* x = head; x; x = parChain ? x->pParNext : x->pDepNext)
        if (x == l)
            return true;
    return false;
}

// The creator's cached DBMS link of a shadow: through its dependent chain
// when it owns the dependent table, else through its parent chain; it must
// stand on the other creator's chain too.
s_CSS_Rel_Link* ShadowLink(Refresh& r, const char* depCid, const char* parTbl, const char* depTbl, const char* rel)
{
    const bool dep = depCid == r.Cid->pCIDName;
    for (s_CSS_Rel_Link* l = dep ? r.Cid->pDepRelDBMS : r.Cid->pParRelDBMS; l; l = dep ? l->pDepNext : l->pParNext) {
        if ((dep ? l->pDepTblName != depTbl : l->pParTblName != parTbl) || l->pRelName != rel)
            continue;
        const s_CSS_IntCID* other = dep ? l->Rptr.Lnk.pParCID : l->Rptr.Lnk.pDepCID;
        if (other && OnChain(dep ? other->pParRelDBMS : other->pDepRelDBMS, l, !dep))
            return l;
    }
    return nullptr;
}

bool StaysAsItIs(const Refresh& r, const s_CSS_Rel_Link* l, const char* stamp)
{
    const bool catalogLink = std::strcmp(r.Cid->pCIDName, "SYSIBM") == 0 && l->BldErr && l->InvPK && l->InvFK &&
                             l->DrefInv;
    return catalogLink || CssLinkCon(l) || l->Ivals.DBMS.pTimeStamp == stamp;
}

// A refresh record with the alias as both alias names; the names are sunk.
s_CSS_Rel_MVSRec* NewRecord(Refresh& r, const char* what)
{
    void* blk = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntry(r.Heap, sizeof(s_CSS_Rel_MVSRec), &blk)) {
        KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "%s failed rc=%hd", what, rc);
        return nullptr;
    }
    std::memset(blk, 0, sizeof(s_CSS_Rel_MVSRec));
    auto* rec = static_cast<s_CSS_Rel_MVSRec*>(blk);
    rec->Def.Type = DSS_REL_MVS;
    rec->Def.pDepDBAliasName = rec->Def.pParDBAliasName = r.Dba->pName;
    return rec;
}

void DeleteShadow(Refresh& r, const s_DSSRelNameList* s)
{
    RefTrace(r, kRefTraceLevel, __LINE__, "Delete Shadow for %s.%s.%s.%s", r.Dba->pName, s->DepCreatorID,
             s->DepTableName, s->RelName);
    dssgfloc()->IntDelKQTRel(r.Dba->pName, s->DepCreatorID, s->DepTableName, s->RelName, DSS_REL_MVS, nullptr,
                             nullptr);
}

// Every DBMS link of the creator that no current shadow keeps.
void DropUnkept(Refresh& r)
{
    std::vector<s_CSS_Rel_Link*> gone;
    auto collect = [&](s_CSS_Rel_Link* head, bool parChain) {
        for (s_CSS_Rel_Link* l = head; l; l = parChain ? l->pParNext : l->pDepNext)
            if (std::find(r.Kept.begin(), r.Kept.end(), l) == r.Kept.end() &&
                std::find(gone.begin(), gone.end(), l) == gone.end())
                gone.push_back(l);
    };
    collect(r.Cid->pParRelDBMS, true);
    collect(r.Cid->pDepRelDBMS, false);
    for (s_CSS_Rel_Link* l : gone)
        CssDropDbmsLink(l);
}

// Steps through the creator's shadows: kept, refreshed or deleted.
int16_t SortShadows(Refresh& r)
{
    for (s_DSSRelNameList* s = r.Shadows; s; s = s->pNext) {
        const char *parCid, *depCid, *parTbl, *depTbl, *rel, *stamp;
        int16_t rc = 0;
        if ((rc = Sunk(r, Field(s->ParCreatorID), &parCid, "ParCreatorID")) ||
            (rc = Sunk(r, Field(s->DepCreatorID), &depCid, "DepCreatorID")) ||
            (rc = Sunk(r, Field(s->ParTableName), &parTbl, "ParTableName")) ||
            (rc = Sunk(r, Field(s->DepTableName), &depTbl, "DepTableName")) ||
            (rc = Sunk(r, Field(s->RelName), &rel, "RelName")) ||
            (rc = Sunk(r, Field(s->ModDateTime), &stamp, "ModDateTime")))
            return rc;
        s_CSS_Rel_Link* l = ShadowLink(r, depCid, parTbl, depTbl, rel);
        if (l && StaysAsItIs(r, l, stamp)) {
            const char* lDep = l->Rptr.Lnk.pDepCID->pCIDName;
            RefTrace(r, kRefTraceLevel, __LINE__, "Add Ignore for %s.%s.%s.%s", r.Dba->pName, lDep, l->pDepTblName,
                     l->pRelName);
            r.Ignore.push_back({lDep, depTbl, rel});
            r.Kept.push_back(l);
            continue;
        }
        if (l) {
            if (s_CSS_Rel_MVSRec* rec = NewRecord(r, "AllocRefreshRec")) {
                RefTrace(r, kRefTraceLevel, __LINE__, "Add Refresh for %s.%s.%s.%s", r.Dba->pName,
                         l->Rptr.Lnk.pDepCID->pCIDName, depTbl, rel);
                rec->Def.pDepCreatorID = l->Rptr.Lnk.pDepCID->pCIDName;
                rec->Def.pParCreatorID = l->Rptr.Lnk.pParCID->pCIDName;
                rec->Def.pDepTableName = depTbl;
                rec->Def.pParTableName = parTbl;
                rec->Def.pRelName = rel;
                CssMvsInsert(&r.List, rec);
            } else {
                continue;   // passed over: neither the link nor the shadow changes
            }
        }
        DeleteShadow(r, s);
    }
    return 0;
}

// A driver member inside a consistent read between two commits; the first
// failing step's code, the driver's included.
template <class Call>
int16_t DriverRead(Refresh& r, Call call)
{
    if (int16_t rc = CSSConsistStart(r.Conn, 2, 1))
        return rc;
    int16_t commit = rdbgfloc()->RDBCommitConn(r.Td, r.Conn);
    int16_t drv = commit == 0 ? call(CssConnVec(r.Conn)) : int16_t{0};
    return CssReadEnd(r.Conn, commit != 0 ? commit : drv);
}

// The creator's relationships from the driver: each one without a current
// shadow gets its record with the parent key and an empty dependent key.
int16_t ReadRelationships(Refresh& r)
{
    CSS_Cid_RelSet req{};
    req.pDBA = r.Dba;
    req.pCIDName = r.Cid->pCIDName;
    if (int16_t rc = OpenHeap(r, &r.ElemHeap, "OpenRelLinkSetHeap"))
        return rc;
    req.hMemHeap = r.ElemHeap;
    RefTrace(r, kRefReadLevel, __LINE__, "%s.%s", r.Dba->pName, r.Cid->pCIDName);
    if (int16_t rc = DriverRead(r, [&](CSS_DBMSFvec* v) {
            return v->pCssGetRelSet ? v->pCssGetRelSet(r.Conn, &req) : int16_t{CSSERR_INFO_UNAVAIL};
        }))
        return rc;
    for (CSS_Cid_RelEnt* e = req.pRel; e; e = e->pNext) {
        const char *parCid = CssMvsField(e->ParCIDName), *depCid = CssMvsField(e->DepCIDName),
                   *parTbl = CssMvsField(e->ParTblName), *depTbl = CssMvsField(e->DepTblName),
                   *rel = CssMvsField(e->RelName);
        if (!parCid || !depCid || !parTbl || !depTbl || !rel) {
            KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "Bad Names DBA=%s CID=%s", r.Dba->pName, r.Cid->pCIDName);
            continue;
        }
        RefTrace(r, kRefTraceLevel, __LINE__, "MVS Rel for %s.%s.%s", depCid, depTbl, rel);
        bool ignored = false;
        for (const auto& k : r.Ignore)
            ignored = ignored || (k[0] == depCid && k[1] == depTbl && k[2] == rel);
        if (ignored) {
            RefTrace(r, kRefTraceLevel, __LINE__, "Found MVS Rel for %s.%s.%s in Ignore List", depCid, depTbl, rel);
            continue;
        }
        // Sunk aside: the header is packed, its pointers unaligned.
        const char *pc = nullptr, *dc = nullptr, *pt = nullptr, *dt = nullptr, *rn = nullptr;
        if (int16_t rc = 0; (rc = Sunk(r, parCid, &pc, "ParCIDName")) || (rc = Sunk(r, depCid, &dc, "DepCIDName")) ||
                            (rc = Sunk(r, parTbl, &pt, "ParTblName")) || (rc = Sunk(r, depTbl, &dt, "DepTblName")) ||
                            (rc = Sunk(r, rel, &rn, "RelName")))
            return rc;
        s_CSS_Rel_MVSRec* rec = CssMvsFind(&r.List, nullptr, depCid, depTbl, rel);
        if (!rec) {
            RefTrace(r, kRefTraceLevel, __LINE__, "New MVS Rel for %s.%s.%s not in Refresh list", depCid, depTbl, rel);
            if (!(rec = NewRecord(r, "AllocNewRefreshRec")))
                continue;
            s_RDBRelIntHdr& d = rec->Def;
            d.pDepCreatorID = dc;
            d.pDepTableName = dt;
            d.pRelName = rn;
            CssMvsInsert(&r.List, rec);
        }
        // The catalog's parent, also for a record made from an out-of-date
        // copy: a relationship created again with another parent keeps its
        // name, and the copy and the link take the new parent.
        rec->Def.pParCreatorID = pc;
        rec->Def.pParTableName = pt;
        const int n = e->ColCount;
        if (n < 1 || n > DSS_MAX_KEYCOLS)
            continue;   // no key the directory can hold: no shadow, no link
        s_RDBRelIntColList *par = nullptr, *dep = nullptr;
        const char* why = "";
        int16_t rc = CssMvsParentKey(r.Dba, r.Heap, e, &par, &why);
        if (rc == CSSERR_CACHENOTFND || rc == CSSERR_INVALID_PK) {
            if (rc == CSSERR_INVALID_PK)
                KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "%s", why);
            else if (why[0])
                RefTrace(r, kRefTraceLevel, __LINE__, "%s", why);
            continue;
        }
        if (rc != 0) {
            KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "AllocRdbParColList failed rc=%hd", rc);
            continue;
        }
        if ((rc = CssMvsColList(r.Heap, n, 0, &dep))) {
            KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "AllocRdbDepColList failed rc=%hd", rc);
            continue;
        }
        rec->NumCol = static_cast<int16_t>(n);
        std::memcpy(rec->Def.ModDateTime, e->TimeStamp, 19);
        rec->Def.ModDateTime[19] = '\0';
        rec->Def.DeleteRule = static_cast<char>(e->DeleteRule);
        rec->Def.pParColList = par;
        rec->Def.pDepColList = dep;
    }
    r.CloseElements();
    return 0;
}

// The key columns of every relationship of the creator, by number.
int16_t ReadKeyColumns(Refresh& r)
{
    CSS_RelConSet req{};
    req.pDBA = r.Dba;
    req.pPCID = req.pDCID = r.Cid;
    req.PType = 1;
    if (int16_t rc = OpenHeap(r, &r.ElemHeap, "OpenRefreshHeap"))
        return rc;
    req.hMemHeap = r.ElemHeap;
    RefTrace(r, kRefReadLevel, __LINE__, "Rebuild ConData for %s.%s", r.Dba->pName, r.Cid->pCIDName);
    if (int16_t rc = DriverRead(r, [&](CSS_DBMSFvec* v) {
            return v->pCssGetConSet ? v->pCssGetConSet(r.Conn, &req) : int16_t{CSSERR_INFO_UNAVAIL};
        }))
        return rc;
    s_CSS_Rel_MVSRec* last = nullptr;
    for (CSS_Rel_ConMVS* e = req.pMCon; e; e = e->pNext) {
        const char *cid = CssMvsField(e->CIDName), *tbl = CssMvsField(e->TblName), *rel = CssMvsField(e->RelName);
        if (!cid || !tbl || !rel)
            continue;
        RefTrace(r, kRefTraceLevel, __LINE__, "ConCol for %s.%s.%s  Seq=%d Idx=%d", cid, tbl, rel, e->ColSeq,
                 e->ColIdx);
        s_CSS_Rel_MVSRec* rec = CssMvsFind(&r.List, last, cid, tbl, rel);
        if (!rec || !rec->Def.pDepColList)
            continue;
        last = rec;
        int16_t rc = CssMvsDepKey(rec, e->ColSeq, e->ColIdx);
        if (rc == CSSERR_INVALID_FK) {
            const s_RDBRelIntHdr& d = rec->Def;
            KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "Bad Keys DBA=%s CID=%s Tbl=%s Rel=%s EC=%hd",
                   d.pDepDBAliasName, d.pDepCreatorID, d.pDepTableName, d.pRelName, rec->DefInErr);
        } else if (rc != 0) {
            return rc;
        }
    }
    r.CloseElements();
    return 0;
}

// A creator of the alias by its sunk name: this one, a cached one or a new one.
int16_t RefCreator(Refresh& r, const char* name, s_CSS_IntCID** out)
{
    if (name == r.Cid->pCIDName) {
        *out = r.Cid;
        return 0;
    }
    int16_t rc = CSSCacheLocCid(r.Dba, "", name, out);
    if (rc != CSSERR_CACHENOTFND)
        return rc;
    KqtErrClear(&r.Td->Edata);
    s_CSS_CidRec c{};
    c.pDBA = r.Dba;
    std::snprintf(c.CName, sizeof c.CName, "%s", name);
    c.CIDDelimNeeded = DelimNeeded(name, r.Conn);
    return CSSCacheAddCid(&c, out);
}

// The tables of a creator walk their links again for their constraint sets.
void TablesUnbuilt(s_CSS_IntCID* c)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    for (s_CSS_IntObj* o = CssFirstObj(c); o; o = o->pNext)
        if (o->pTbl && o->pTbl->pObj == o)
            o->pTbl->RelsBld = 0;
}

// New shadows and links for the complete records.
int16_t StoreShadows(Refresh& r)
{
    for (s_CSS_Rel_MVSRec* rec = r.List.pFirst; rec; rec = rec->pNext) {
        s_RDBRelIntHdr& d = rec->Def;
        if (rec->DefInErr) {
            RefTrace(r, kRefTraceLevel, __LINE__, "DefErr=%d No Add for %s.%s.%s.%s ParTbl=%s.%s", rec->DefInErr,
                     d.pDepDBAliasName, d.pDepCreatorID, d.pDepTableName, d.pRelName, d.pParCreatorID,
                     d.pParTableName);
            continue;
        }
        RefTrace(r, kRefTraceLevel, __LINE__, "Add Shadow for %s.%s.%s.%s ParTbl=%s.%s", d.pDepDBAliasName,
                 d.pDepCreatorID, d.pDepTableName, d.pRelName, d.pParCreatorID, d.pParTableName);
        if (!d.pParColList || !d.pDepColList) {
            KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "Missing ColDef Def=%s.%s.%s.%s PCol=%p, DCol=%p",
                   d.pDepDBAliasName, d.pDepCreatorID, d.pDepTableName, d.pRelName, static_cast<void*>(d.pParColList),
                   static_cast<void*>(d.pDepColList));
            continue;
        }
        if (!CssMvsComplete(rec)) {
            KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "Missing Cols Def=%s.%s.%s.%s DColCount=%p",
                   d.pDepDBAliasName, d.pDepCreatorID, d.pDepTableName, d.pRelName,
                   reinterpret_cast<void*>(static_cast<intptr_t>(d.pDepColList->NumCols)));
            continue;
        }
        if (int16_t rc = dssgfloc()->IntCreKQTRel(&d)) {
            KqtTrc(&r.Fr.f, kRefSite, "EXCP", __LINE__, "Bad CREs DBA=%s CID=%s Tbl=%s Rel=%s rc=%hd",
                   d.pDepDBAliasName, d.pDepCreatorID, d.pDepTableName, d.pRelName, rc);
            continue;
        }
        s_CSS_IntCID *par = nullptr, *dep = nullptr;
        if (RefCreator(r, d.pParCreatorID, &par) != 0 || RefCreator(r, d.pDepCreatorID, &dep) != 0) {
            KqtErrClear(&r.Td->Edata);
            continue;
        }
        const char* stamp = nullptr;
        if (int16_t rc = Sunk(r, d.ModDateTime, &stamp, "TimeStamp"))
            return rc;
        s_CSS_Rel_Link* l = nullptr;
        if (int16_t rc = AllocLink(r.Td, "CIDRelLink", &l))
            return rc;
        l->TypeDBM = 1;
        l->Type = 'D';
        l->DeleteRule = static_cast<uint8_t>(d.DeleteRule);
        l->pRelName = d.pRelName;
        l->pParTblName = d.pParTableName;
        l->pDepTblName = d.pDepTableName;
        l->Ivals.DBMS.pTimeStamp = stamp;
        l->Rptr.Lnk.pParCID = par;
        l->Rptr.Lnk.pDepCID = dep;
        l->pParNext = par->pParRelDBMS;
        par->pParRelDBMS = l;
        l->pDepNext = dep->pDepRelDBMS;
        dep->pDepRelDBMS = l;
        TablesUnbuilt(par);
        TablesUnbuilt(dep);
    }
    return 0;
}

int16_t RefreshLinks(Refresh& r)
{
    int16_t rc = 0;
    if ((rc = CssCtlgConn(r.Dba, &r.Conn)) || (rc = OpenHeap(r, &r.Heap, "OpenRefreshHeap")) ||
        (rc = CssHoldCreatorChains({r.Dba})))
        return rc;
    rc = dssgfloc()->IntIdxKQTRelByCID(r.Dba->pName, r.Cid->pCIDName, DSS_REL_MVS, &r.Shadows, &r.ShadowMem);
    if (rc == DSS_NOT_FOUND) {
        RefTrace(r, kRefTraceLevel, __LINE__, "No Shadows for %s.%s deleting Cache Entries", r.Dba->pName,
                 r.Cid->pCIDName);
        r.Shadows = nullptr;
    } else if (rc != 0) {
        return rc;
    } else if ((rc = SortShadows(r))) {
        return rc;
    }
    // Links without a current shadow go; the catalog's relationships make
    // them again with new shadows.
    DropUnkept(r);
    r.Cid->RelLinkBld = 0;
    TablesUnbuilt(r.Cid);
    if (r.ShadowMem)
        rdbgfloc()->RDBFreeMem(r.ShadowMem);
    r.ShadowMem = 0;
    r.Shadows = nullptr;
    if ((rc = ReadRelationships(r)) || (rc = ReadKeyColumns(r)) || (rc = StoreShadows(r)))
        return rc;
    r.Cid->RelLinkBld = 1;
    return 0;
}

}  // namespace

int16_t CSSCacheRefCidRLink(s_CSS_IntCID* pCid)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !CssThreadBlock(td) || !pCid)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kRefSite, "STDE", __LINE__, "%s.%s", pCid->pDBAlias->pName, pCid->pCIDName);
    int16_t rc = 0;
    {
        Refresh r(fr, pCid);
        rc = RefreshLinks(r);
    }
    if (rc != 0)
        return LinkFailed(fr, kRefSite, rc, kRefTitle, __LINE__);
    return LinkSuccess(fr, kRefSite, __LINE__);
}

// cssccudt - user-defined types, rules and defaults, cached under their
// creators. The drivers ask for them while they convert column definitions
// (often inside a consistent read of their own: LockedCall), the data
// definition builders too: by name or, without one, by internal number, and
// across every creator of the alias when no creator is named. A creator the
// caller did not name is taken from the driver's answer.
#include "cssnobj.h"

#include <cstdio>

namespace {

constexpr const char* kModule = "cssccudt";
constexpr const char* kTitle = "Failure";

// What one lookup asks for and what its read brings back.
struct UdtLoad {
    // Locate fills Dba, Cid, Crec, Name and Id and keeps what they point to alive for the whole
    // add; nothing here owns them. Cid is null when the creator is not cached, and Creator sets it
    // before the record is built.
    s_CSS_IntDBAlias* Dba = nullptr;
    s_CSS_IntCID* Cid = nullptr;
    s_CSS_CidRec* Crec = nullptr;
    const char* Name = nullptr;        // null: by number
    int32_t Id = 0;
    // Stands in for the creator in the driver's request while Cid is null. Prepare stores its
    // address in the request, so an UdtLoad must stay where it is, uncopied, until the add is
    // over.
    s_CSS_IntCID TmpCid{};
    s_RDBConnCB* Conn = nullptr;
    ENV_ThrdDesc* Td = nullptr;
    // One lookup uses one kind's request. The text kinds are the exception: their shared helpers
    // go through Rul for defaults too.
    union {
        CSS_UdtRec Udt;
        s_CSS_RuleRec Rul;
        s_CSS_DfltRec Dft;
    } Req{};
};

// One row of behaviour per object kind. Locate searches with Chain and Match; on a miss Add calls
// Prepare, HasMember, Ask, CidName and CidNum where the creator is still open, then Build, and
// Link uses Chain and NameOf. The tables below fill the members by position, so a new member needs
// a value at the same place in each table.
struct UdtKind {
    const char* LocFunc;
    const char* AddFunc;
    const char* IdLabel;               // "DBMSId" or "IntDBMSId"
    const char* AddNoCid;              // the add's entry text without a creator
    const char* NameDiag;              // 7058 text of the name
    void** (*Chain)(s_CSS_IntCID* cid);
    bool (*Match)(const void* rec, const char* sunk, int32_t id);
    const char* (*NameOf)(const void* rec);
    void (*Prepare)(UdtLoad& l);
    bool (*HasMember)(const CSS_DBMSFvec* v);
    int16_t (*Ask)(const CSS_DBMSFvec* v, UdtLoad& l);
    char* (*CidName)(UdtLoad& l);      // the request's creator name
    int32_t (*CidNum)(const UdtLoad& l);
    // Builds the record (allocated by the kind) and lets the driver complete it.
    int16_t (*Build)(UdtLoad& l, void** rec, uint32_t* size);
    // Gives back what the driver's read left in the request when the add
    // fails after it (null: the kind's request holds nothing to give back).
    void (*Discard)(UdtLoad& l);
};

// Common error exit: it stores the code in the frame and the thread's error data and hands it
// back, so callers can return the call directly. With quiet7071 a plain "not found" leaves no
// error trace, since a lookup may well miss.
int16_t Fail(CssFrame& fr, const KqtSite& s, int16_t rc, bool quiet7071, int32_t line)
{
    fr.Result(rc);
    ENV_ThrdDesc* td = fr.Td();
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = rc;
    if (!(quiet7071 && rc == CSSERR_CACHENOTFND))
        KqtTrc(&fr.f, s, "EXCP", line, "Error Exit");
    // Only the general failure code raises a system error, and only while no error is already
    // active on the thread, so one failure passing through both Add and Locate is not raised over
    // an active one.
    if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr(kTitle, td->Edata.Token1);
    return rc;
}

// Walks one creator's chain and returns the first match or null. It takes no lock itself;
// SearchCreator binds the chain's filter before calling it.
void* Search(const UdtKind& k, s_CSS_IntCID* cid, const char* sunk, int32_t id)
{
    for (auto* r = static_cast<CssNobHead*>(CssChainFirst(k.Chain(cid))); r; r = static_cast<CssNobHead*>(r->pNext))
        if (k.Match(r, sunk, id))
            return r;
    return nullptr;
}

// ---- the add ---------------------------------------------------------------------------

// The driver's read; a consistent read of its own unless the caller holds one.
int16_t Read(CssFrame& fr, const UdtKind& k, const KqtSite& s, UdtLoad& l, CSS_ThrdBlk* tb, bool* started)
{
    const CSS_DBMSFvec* v = CssConnVec(l.Conn);
    // A driver may lack the entry for this kind. That is answered before any consistent read
    // starts, so there is nothing to end on this path.
    if (!k.HasMember(v)) {
        KqtErrPush(&l.Td->Edata, 1, CSSERR_INFO_UNAVAIL, k.AddFunc);
        return CSSERR_INFO_UNAVAIL;
    }
    if (KqtTrcLevelOn(&fr.f, 16)) {
        char kind[5];
        KqtLevelKind(16, kind);
        const s_CSS_IntCID* c = l.Cid ? l.Cid : &l.TmpCid;
        KqtTrc(&fr.f, s, kind, __LINE__, "%s.%s.%s DBMSId=%hd", l.Dba->pName, c->pCIDName, l.Name ? l.Name : "",
               static_cast<short>(l.Id));
    }
    // Under LockedCall the caller already holds a consistent read, so none is started and started
    // stays false, which keeps this code from ending the caller's. If the start itself fails,
    // started is also still false.
    if (!tb->LockedCall) {
        if (int16_t rc = CSSConsistStart(l.Conn, 2, 1))
            return rc;
        *started = true;
    }
    RDB_PubFunc* rdb = rdbgfloc();
    // The connection is committed before the question and again after it, even when the driver's
    // read failed. A failing first commit skips the read altogether.
    int16_t rc = rdb->RDBCommitConn(l.Td, l.Conn);
    if (rc == 0) {
        rc = k.Ask(v, l);
        int16_t commit = rdb->RDBCommitConn(l.Td, l.Conn);
        // A failed commit outranks the driver's code. If Ask reports "not found" and the commit
        // returns 0, "not found" survives; if the commit fails too, its code is returned instead.
        rc = commit != 0 ? commit : rc;
    }
    // On success the read ends here, so creator lookup and record building run outside it. On
    // failure started stays true and Add ends the read in its error path.
    if (*started && rc == 0) {
        CSSConsistEnd(l.Conn);
        *started = false;
    }
    return rc;
}

// The creator of an object found without a cached creator.
int16_t Creator(const UdtKind& k, UdtLoad& l)
{
    if (l.Cid)
        return 0;
    char* name = k.CidName(l);
    // The name comes from the driver, so its last byte is forced to zero before the string
    // functions below read it.
    name[CSS_NAME_LEN - 1] = '\0';
    s_CSS_CidRec& c = *l.Crec;
    // Only a caller who named no creator needs this search, since Locate has already looked for a
    // named one and missed. For number 57 without a creator, the driver may answer SALES: a cached
    // SALES is used as it is, and only "not found" goes on to add it.
    if (!c.CName[0]) {
        int16_t rc = CSSCacheLocCid(l.Dba, "", name, &l.Cid);
        if (rc == 0)
            return 0;
        if (rc != CSSERR_CACHENOTFND)
            return rc;
    }
    // The driver's spelling replaces what the caller passed, so the creator is cached under the
    // name the driver reports. The delimiter flag is worked out again for that name.
    std::strcpy(c.CName, name);
    c.CIDDelimNeeded = rdbgfloc()->RDBDelimNeeded(c.CName, l.Conn) == 1;
    c.DBMSIntID = k.CidNum(l);
    return CSSCacheAddCid(&c, &l.Cid);
}

// Links the record unless another thread cached the object meanwhile.
void* Link(const UdtKind& k, UdtLoad& l, void* rec)
{
    // Held over both the duplicate check and the insertion; if it were released between them, two
    // threads could link the same object twice.
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    auto* r = static_cast<CssNobHead*>(rec);
    void** head = k.Chain(l.Cid);
    for (auto* p = static_cast<CssNobHead*>(CssChainFirst(head)); p; p = static_cast<CssNobHead*>(p->pNext))
        if (k.NameOf(p) == k.NameOf(r))
            return p;
    // The old first record is attached before the new one becomes the head, so a walk starting at
    // the new head still reaches the rest of the chain.
    r->pNext = CssChainFirst(head);
    CssChainSetFirst(head, r);
    return r;
}

// Reads an object the cache lacks, settles its creator, builds the record and links it. Each step
// runs only if the one before returned 0, and all failures meet in one cleanup block. On success
// ppRec may hold another thread's record rather than the one built here.
int16_t Add(const UdtKind& k, UdtLoad& l, void** ppRec)
{
    CssFrame fr;
    const KqtSite s{KQT_COMP_CSS, kModule, k.AddFunc};
    ENV_ThrdDesc* td = l.Td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (KqtTrcEntryOn(&fr.f)) {
        if (l.Cid)
            KqtTrc(&fr.f, s, "STDE", __LINE__, "old CID %s.%s.%s", l.Dba->pName, l.Cid->pCIDName, l.Name ? l.Name : "");
        else if (l.Crec->CName[0])
            KqtTrc(&fr.f, s, "STDE", __LINE__, "new CID %s.%s.%s", l.Dba->pName, l.Crec->CName, l.Name ? l.Name : "");
        else
            KqtTrc(&fr.f, s, "STDE", __LINE__, k.AddNoCid, l.Dba->pName, static_cast<short>(l.Id));
    }
    bool started = false;
    int16_t rc = CssCtlgConn(l.Dba, &l.Conn);
    if (rc == 0 && !l.Cid) {
        // Must come before Prepare, which points the request at TmpCid. The creator name is shared
        // with Crec, not copied, and may be empty; the delimiter test needs the connection, so it
        // cannot be done earlier.
        l.TmpCid.pDBAlias = l.Dba;
        l.TmpCid.pQualName = "";
        l.TmpCid.pCIDName = l.Crec->CName;
        if (l.Crec->CName[0] && rdbgfloc()->RDBDelimNeeded(l.Crec->CName, l.Conn) == 1)
            l.Crec->CIDDelimNeeded = l.TmpCid.CIDDelimNeeded = 1;
    }
    if (rc == 0) {
        k.Prepare(l);
        rc = Read(fr, k, s, l, tb, &started);
    }
    if (rc == 0)
        rc = Creator(k, l);
    void* rec = nullptr;
    uint32_t size = 0;
    if (rc == 0)
        rc = k.Build(l, &rec, &size);
    if (rc != 0) {
        // Build may have given the text area back already. FreeTextArea clears pText when it does
        // so, which makes this second call harmless.
        if (k.Discard)
            k.Discard(l);
        if (started)
            CSSConsistEnd(l.Conn);
        return Fail(fr, s, rc, true, __LINE__);
    }
    void* linked = Link(k, l, rec);
    // Another thread was first, so this record was never visible to anyone and can be freed at
    // once. The size must be the one it was allocated with, which for rules and defaults depends
    // on the text length.
    if (linked != rec)
        memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, size, rec);
    *ppRec = linked;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", __LINE__, "Success");
    return fr.Result(0);
}

// ---- the locate --------------------------------------------------------------------------

// Searches one creator's chain under its object chain filter. A filter this
// search took is given back at once when the creator does not have the
// object, so that a search over many creators keeps one lock at a time.
int16_t SearchCreator(const UdtKind& k, CSS_ThrdBlk* tb, s_CSS_IntCID* cid, const char* sunk, int32_t id,
                      bool releaseOnMiss, void** found)
{
    *found = nullptr;
    const bool bind = !tb->SrvRequest;
    // Noted before binding, because afterwards a filter the caller already held could not be told
    // from one taken here; only the latter may be given back on a miss.
    const bool held = CssLockHeld(tb, cid->AccFilter);
    if (bind && CSSBindChain(cid->AccFilter, CSS_LOCK_OBJECT, CSS_MODE_READ) != 0)
        return KQT_FAILED;
    *found = Search(k, cid, sunk, id);
    // On a hit the filter stays bound, as the record goes back to the caller. A search for one
    // named creator passes releaseOnMiss as false and keeps the filter into the add.
    if (!*found && bind && !held && releaseOnMiss)
        CSSUnBindChain(cid->AccFilter, CSS_LOCK_OBJECT, CSS_UNBIND_HANDLE);
    return 0;
}

// Looks in the cache first and asks the driver only on a miss. ppRec is cleared at the start and
// set only on success, so a caller that gets an error code finds null there.
int16_t Locate(const UdtKind& k, s_CSS_IntDBAlias* dba, const char* cidName, const char* name, int32_t id,
               void** ppRec)
{
    CssFrame fr;
    const KqtSite s{KQT_COMP_CSS, kModule, k.LocFunc};
    ENV_ThrdDesc* td = fr.Td();
    if (ppRec)
        *ppRec = nullptr;
    if (!td)
        return fr.Result(KQT_FAILED);
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    // An empty name counts as no name, and the lookup then goes by number.
    const bool named = name && *name;
    // The length limits matter later: the names are copied with strcpy into fixed fields, so one
    // of CSS_NAME_LEN characters or more must be stopped here, leaving room for the terminator.
    if (!tb || !dba || !ppRec || (named && std::strlen(name) >= static_cast<size_t>(CSS_NAME_LEN)) ||
        (cidName && std::strlen(cidName) >= static_cast<size_t>(CSS_NAME_LEN))) {
        KqtErrPush(&td->Edata, 1, tb ? CSSERR_INVALID_PARM : CSSERR_TBLKFAIL, tb ? "ObjectName" : "CssThreadBlock");
        return Fail(fr, s, tb ? int16_t{CSSERR_INVALID_PARM} : int16_t{KQT_FAILED}, false, __LINE__);
    }
    if (KqtTrcEntryOn(&fr.f)) {
        if (cidName)
            KqtTrc(&fr.f, s, "STDE", __LINE__, "%s.%s.%s", dba->pName, cidName, named ? name : "");
        else
            KqtTrc(&fr.f, s, "STDE", __LINE__, "%s %s=%hd", dba->pName, k.IdLabel, static_cast<short>(id));
    }
    s_CSS_CidRec crec{};
    crec.pDBA = dba;
    // The key: the sunk name, or the number when no name is given.
    const char* sunk = CssAnchor()->pNULLStr;
    bool searchable = true;
    if (named) {
        int16_t rc = memgfloc()->MemSinkVerify(name, &sunk, 0);
        // A name that was never sunk cannot belong to a cached record, because records hold sunk
        // names. All chain searches are skipped and the driver is asked directly.
        if (rc == MEMERR_NOT_SUNK)
            searchable = false;
        else if (rc != 0) {
            KqtErrPush(&td->Edata, 1, rc, "MemSinkVerify");
            return Fail(fr, s, KQT_FAILED, false, __LINE__);
        }
    }
    s_CSS_IntCID* cid = nullptr;
    void* rec = nullptr;
    if (cidName) {
        int16_t rc = CSSCacheLocCid(dba, "", cidName, &cid);
        // An uncached creator is no error yet. Its name is kept in crec so that the driver can be
        // asked about it and Creator can add it afterwards.
        if (rc == CSSERR_CACHENOTFND)
            std::strcpy(crec.CName, cidName);
        else if (rc != 0)
            return Fail(fr, s, rc, false, __LINE__);
        if (cid && searchable && SearchCreator(k, tb, cid, sunk, id, false, &rec) != 0)
            return Fail(fr, s, KQT_FAILED, false, __LINE__);
    } else if (searchable) {
        // The creator chain is bound before the walk because the loop follows pNext from creator
        // to creator. The walk stops at the first creator that has the object, so for a name used
        // by several creators the chain order decides.
        if (!tb->SrvRequest && CSSBindChain(dba->AccFilter, CSS_LOCK_CREATOR, CSS_MODE_READ) != 0)
            return Fail(fr, s, KQT_FAILED, false, __LINE__);
        for (s_CSS_IntCID* c = CssFirstCid(dba); c && !rec; c = c->pNext)
            if (SearchCreator(k, tb, c, sunk, id, true, &rec) != 0)
                return Fail(fr, s, KQT_FAILED, false, __LINE__);
    }
    if (!rec) {
        UdtLoad l;
        l.Dba = dba;
        l.Cid = cid;
        l.Crec = &crec;
        l.Name = named ? name : nullptr;
        l.Id = id;
        int16_t rc = Add(k, l, &rec);
        // "Not found" is an ordinary answer here and returns without the error exit; other codes
        // are reported through Fail.
        if (rc == CSSERR_CACHENOTFND)
            return fr.Result(rc);
        if (rc != 0)
            return Fail(fr, s, rc, false, __LINE__);
    }
    *ppRec = rec;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", __LINE__, "Success");
    return fr.Result(0);
}

// ---- user types -------------------------------------------------------------------------

void* Alloc(UdtLoad& l, uint32_t size)
{
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, size, &blk) != 0) {
        KqtErrPush(&l.Td->Edata, 1, CSSERR_CRETBLERR, "HeapAllocFail");
        return nullptr;
    }
    return blk;
}

// Assembles the record in a local image and allocates last, so a failed sink leaves no heap entry
// to free.
int16_t BuildUdt(UdtLoad& l, void** out, uint32_t* size)
{
    CSS_UdtRec& r = l.Req.Udt;
    // Both names come from the driver and are terminated before CssNobSink reads them.
    r.Name[CSS_NAME_LEN - 1] = r.BaseName[CSS_NAME_LEN - 1] = '\0';
    s_CSSIntUdt img{};
    img.pCid = l.Cid;
    img.DBMSIntID = r.DBMSTypeID;
    img.RulIntId = r.DBMSRulID;
    img.DftIntId = r.DBMSDftID;
    img.Class = r.Class;
    img.Datatype = r.Datatype;
    img.DBMSIntType = r.DBMSIntType;
    img.Precision = r.Precision;
    img.Scale = r.Scale;
    img.CodePage = r.CodePage;
    img.Length = r.Length;
    img.NullValid = r.NullValid;
    img.IdentValid = r.IdentValid;
    img.Signed = r.Signed;
    img.Compare = r.Compare;
    img.Rule = r.ReqRule;
    img.Default = r.ReqDflt;
    if (!CssNobSink(l.Td, r.Name, &img.pName, "UDTName") || !CssNobSink(l.Td, r.BaseName, &img.pBaseName, "BaseName"))
        return CSSERR_STRSINKFAIL;
    // The optional driver hook gets the image before it is copied, so whatever it changes there
    // ends up in the cached record.
    if (CSS_DBMSFvec* v = CssAliasVector(l.Dba); v && v->pCssIntUDTProc)
        v->pCssIntUDTProc(&img, &r, 0);
    auto* rec = static_cast<s_CSSIntUdt*>(Alloc(l, sizeof img));
    if (!rec)
        return CSSERR_CRETBLERR;
    *rec = img;
    *out = rec;
    *size = sizeof img;
    return 0;
}

const UdtKind kUdt = {
    "CSSLocateUdt", "CSSCacheAddUdt", "DBMSId", "DBAlias=%s DBMSId=%hd", "UDTName",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pUdt); },
    [](const void* p, const char* sunk, int32_t id) {
        auto* u = static_cast<const s_CSSIntUdt*>(p);
        // A non-empty sunk name decides alone, by address; the number counts only without a name.
        // It is narrowed to 16 bits to compare like with like, as the stored type number has that
        // width.
        return sunk && *sunk ? u->pName == sunk : u->DBMSIntID == static_cast<int16_t>(id);
    },
    [](const void* p) { return static_cast<const s_CSSIntUdt*>(p)->pName; },
    [](UdtLoad& l) {
        CSS_UdtRec& r = l.Req.Udt;
        r.pDBA = l.Dba;
        r.pCid = l.Cid ? l.Cid : &l.TmpCid;
        r.DBMSTypeID = static_cast<int16_t>(l.Id);
        if (l.Name)
            std::strcpy(r.Name, l.Name);
        // CidName carries the creator to the driver and its answer back, since Creator later reads
        // the same field. Without a named creator it goes out empty.
        std::strcpy(r.CidName, l.Cid ? l.Cid->pCIDName : l.Crec->CName);
    },
    [](const CSS_DBMSFvec* v) { return v->pCssGetUdtData != nullptr; },
    [](const CSS_DBMSFvec* v, UdtLoad& l) { return v->pCssGetUdtData(l.Conn, &l.Req.Udt); },
    [](UdtLoad& l) { return l.Req.Udt.CidName; },
    [](const UdtLoad& l) { return static_cast<int32_t>(l.Req.Udt.DBMSCidID); },
    BuildUdt,
    nullptr,
};

// ---- rules and defaults --------------------------------------------------------------------
// Both request records and both cached records have one layout.
static_assert(sizeof(s_CSS_RuleRec) == sizeof(s_CSS_DfltRec) &&
              offsetof(s_CSS_RuleRec, Text) == offsetof(s_CSS_DfltRec, Text) &&
              offsetof(s_CSS_RuleRec, pText) == offsetof(s_CSS_DfltRec, pText));

// The driver's work area of a text longer than the record's own, given back.
void FreeTextArea(UdtLoad& l)
{
    s_CSS_RuleRec& r = l.Req.Rul;
    // Only a separate area is freed: WStgLen must exceed the record's own text length and pText
    // must point outside Text. Clearing pText afterwards allows repeated calls.
    if (r.WStgLen > CSS_RULE_TEXT_LEN && r.pText && r.pText != r.Text)
        memgfloc()->MemFree(r.pText, static_cast<uint32_t>(r.WStgLen), 0);
    r.pText = nullptr;
}

// The text and its sizes; a length the area cannot hold is refused.
int16_t BuildText(UdtLoad& l, void** out, uint32_t* size, const char* diag, bool rule)
{
    s_CSS_RuleRec& r = l.Req.Rul;
    r.Name[CSS_NAME_LEN - 1] = '\0';
    // The record's own Text is the least there is, so a smaller WStgLen does not shrink the limit
    // that TextLen is checked against.
    const int32_t area = r.WStgLen > CSS_RULE_TEXT_LEN ? r.WStgLen : CSS_RULE_TEXT_LEN;
    const char* text = r.pText ? r.pText : r.Text;
    auto freeArea = [&] { FreeTextArea(l); };
    if (r.TextLen < 0 || r.TextLen > area) {
        freeArea();
        KqtErrPush(&l.Td->Edata, 1, CSSERR_INVALID_PARM, "TextLen");
        return CSSERR_INVALID_PARM;
    }
    const char* name = nullptr;
    if (!CssNobSink(l.Td, r.Name, &name, diag)) {
        freeArea();
        return CSSERR_STRSINKFAIL;
    }
    // The text lies directly behind the fixed part, with one byte more for the terminator: a
    // TextLen of 12 needs the offset of Text plus 13 bytes, and an empty text plus 1.
    const uint32_t bytes = static_cast<uint32_t>(offsetof(s_CSSIntRul, Text) + r.TextLen + 1);
    auto* rec = static_cast<s_CSSIntRul*>(Alloc(l, bytes));
    if (!rec) {
        freeArea();
        return CSSERR_CRETBLERR;
    }
    rec->pCid = l.Cid;
    rec->pName = name;
    rec->DBMSIntID = r.DBMSIntId;
    rec->LenText = r.TextLen;
    rec->LenExec = r.ExecLen;
    // The copy must come before freeArea, because text may point into the very area that is given
    // back.
    std::memcpy(rec->Text, text, static_cast<size_t>(r.TextLen));
    rec->Text[r.TextLen] = '\0';
    freeArea();
    // The hooks run on the finished record, after the text area is gone: pText in the request is
    // null by now, and the text is to be found in rec.
    if (CSS_DBMSFvec* v = CssAliasVector(l.Dba)) {
        if (rule && v->pCssIntRULProc)
            v->pCssIntRULProc(rec, &l.Req.Rul, 0);
        if (!rule && v->pCssIntDFTProc)
            v->pCssIntDFTProc(reinterpret_cast<s_CSSIntDft*>(rec), &l.Req.Dft, 0);
    }
    *out = rec;
    *size = bytes;
    return 0;
}

void PrepareText(UdtLoad& l)
{
    s_CSS_RuleRec& r = l.Req.Rul;
    r.pDBA = l.Dba;
    r.pCid = l.Cid ? l.Cid : &l.TmpCid;
    r.DBMSIntId = l.Id;
    // Tells the driver how much room the record itself has. A larger value after the read is what
    // marks a separate text area in BuildText and FreeTextArea.
    r.WStgLen = CSS_RULE_TEXT_LEN;
    if (l.Name)
        std::strcpy(r.Name, l.Name);
}

bool MatchText(const void* p, const char* sunk, int32_t id)
{
    auto* r = static_cast<const s_CSSIntRul*>(p);
    // Same rule as for user types, but the number is compared in its full 32 bits.
    return sunk && *sunk ? r->pName == sunk : r->DBMSIntID == id;
}

const UdtKind kRul = {
    "CSSLocateRule", "CSSCacheAddRule", "IntDBMSId", "=%s IntDBMSId=%hd", "RULEName",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pRul); },
    MatchText, [](const void* p) { return static_cast<const s_CSSIntRul*>(p)->pName; }, PrepareText,
    [](const CSS_DBMSFvec* v) { return v->pCssGetRulData != nullptr; },
    [](const CSS_DBMSFvec* v, UdtLoad& l) { return v->pCssGetRulData(l.Conn, &l.Req.Rul); },
    [](UdtLoad& l) { return l.Req.Rul.CidName; },
    [](const UdtLoad& l) { return l.Req.Rul.CidIntId; },
    [](UdtLoad& l, void** out, uint32_t* size) { return BuildText(l, out, size, "RULEName", true); },
    FreeTextArea,
};

// Defaults are built by BuildText as s_CSSIntRul, so name and match read them through that type as
// well. What differs from rules is the chain, the driver entries and the false passed to
// BuildText, which selects the default's hook.
const UdtKind kDft = {
    "CSSLocateSysDft", "CSSCacheAddSysDft", "IntDBMSId", "%s IntDBMSId=%hd", "SYSDFTName",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pDft); },
    MatchText, [](const void* p) { return static_cast<const s_CSSIntRul*>(p)->pName; }, PrepareText,
    [](const CSS_DBMSFvec* v) { return v->pCssGetDftData != nullptr; },
    [](const CSS_DBMSFvec* v, UdtLoad& l) { return v->pCssGetDftData(l.Conn, &l.Req.Dft); },
    [](UdtLoad& l) { return l.Req.Dft.CidName; },
    [](const UdtLoad& l) { return l.Req.Dft.CidIntId; },
    [](UdtLoad& l, void** out, uint32_t* size) { return BuildText(l, out, size, "SYSDFTName", false); },
    FreeTextArea,
};

}  // namespace

// The three entry points share Locate and differ in the table they pass. A null result pointer is
// refused there as an invalid parameter, and the 16-bit number is widened on the way in.
int16_t CSSLocateUdt(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pUdtName, int16_t IntDBMSId,
                     s_CSSIntUdt** ppUdt)
{
    return Locate(kUdt, pDBAlias, pCidName, pUdtName, IntDBMSId, reinterpret_cast<void**>(ppUdt));
}

int16_t CSSLocateRule(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pRulName, int32_t IntDBMSId,
                      s_CSSIntRul** ppRul)
{
    return Locate(kRul, pDBAlias, pCidName, pRulName, IntDBMSId, reinterpret_cast<void**>(ppRul));
}

int16_t CSSLocateSysDft(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pDftName, int32_t IntDBMSId,
                        s_CSSIntDft** ppDft)
{
    return Locate(kDft, pDBAlias, pCidName, pDftName, IntDBMSId, reinterpret_cast<void**>(ppDft));
}

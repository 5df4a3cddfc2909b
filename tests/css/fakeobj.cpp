// fakeobj - the fake driver's named objects: sequences, synonyms and
// aliases, routines with their texts, triggers, view texts, user types,
// rules and defaults, creator lists, the signature and the Informix
// violations service, served by the members that read them unless a test
// scripts them. Names compare without regard to case; the answers carry the
// catalog's spelling. Texts handed over are allocated with MemAlloc (pool
// 0), their length being the allocation's size.
#include "cssint.h"
#include "cssobj.h"
#include "fakedrv.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Each server here casts its untyped request to the record its member uses, searches a constant
// table and writes the answer back into that same record. A hit returns 0, and a miss mostly goes
// through NotThere, which files the error and supplies the return code. List servers chain their
// entries in a heap named by the request, while single texts are separate allocations handed over
// through it. FakeObjServer, at the end, picks the server for a driver slot and stores the control
// block in g_ctl, the one piece of changing state, which only the view text server reads.
constexpr int32_t kCidNum[] = {7, 8};   // KQTDEMO, SALES

// Cuts text to size - 1 characters and always terminates it; a null text leaves an empty field.
// Callers pass sizeof of the field, so the field must be a real array, not a pointer.
void Put(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text ? text : ""); }

// A null on either side never matches, not even another null, so unset request names fall through
// to a miss.
bool Same(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Every creator other than SALES gets 7, so SYSIBM and SYSCAT share KQTDEMO's number.
int32_t CidNum(const char* creator) { return Same(creator, "SALES") ? kCidNum[1] : kCidNum[0]; }

// 7071 as drivers give it: the code and the names in the error area.
int16_t NotThere(const char* owner, const char* name)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    // Without a thread descriptor there is no error area to fill; the caller still gets the code.
    if (td) {
        char why[KQT_TOKEN_LEN];
        // Each part is capped at 30 characters. An empty owner still leaves the dot, so a missing
        // trigger reads as ".NAME".
        std::snprintf(why, sizeof why, "%.30s.%.30s", owner ? owner : "", name ? name : "");
        KqtErrPush(&td->Edata, 1, CSSERR_CACHENOTFND, why);
    }
    return CSSERR_CACHENOTFND;
}

// The length reported counts the terminator: "abc" gives 4. If the allocation fails, the result is
// null and the length 0, so the pair stays consistent. Nothing here frees the block; it passes to
// whoever made the request.
char* Text(const char* text, int32_t* len)
{
    const uint32_t size = static_cast<uint32_t>(std::strlen(text) + 1);
    char* p = static_cast<char*>(memgfloc()->MemAlloc(size, 0));
    if (p)
        std::memcpy(p, text, size);
    *len = p ? static_cast<int32_t>(size) : 0;
    return p;
}

bool Like(const char* text, const char* pattern)
{
    // Patterns go through the catalog services' own matcher when it is there. The fallback is a
    // plain comparison that knows no wildcards and, unlike Same, respects case.
    CSS_PubFunc* css = cssgfloc();
    return css && css->pCSSLikeString ? css->pCSSLikeString(text, pattern) != 0 : std::strcmp(text, pattern) == 0;
}

// ---- sequences ------------------------------------------------------------------------
struct Seq {
    const char* Owner;
    const char* Name;
    int32_t Num;
    const char* Incr;
    // Bounds are kept as text; an empty Min or Max means the sequence has no such bound.
    const char* Min;
    const char* Max;
    const char* DType;
    const char* DTypeCid;
    uint8_t Udt;
};
const Seq kSeqs[] = {
    {"KQTDEMO", "ORDER_SEQ", 500, "1", "1", "999999", "", "", 0},
    {"KQTDEMO", "BIG_SEQ", 501, "10", "", "", "MONEY", "KQTDEMO", 1},
    {"SALES", "INV_SEQ", 502, "1", "100", "9999", "INTEGER", "SYSIBM", 0},
    {"kqtdemo", "lower_seq", 503, "1", "1", "99", "", "", 0},   // a catalog that keeps lower case
};

int16_t ServeSeq(void* req)
{
    auto* r = static_cast<CSS_SeqRec*>(req);
    for (const Seq& s : kSeqs) {
        if (!Same(s.Owner, r->Owner) || !Same(s.Name, r->Name))
            continue;
        // The request's key is overwritten with the catalog's spelling: asking for
        // KQTDEMO.LOWER_SEQ comes back as kqtdemo.lower_seq.
        Put(r->Owner, sizeof r->Owner, s.Owner);
        Put(r->Name, sizeof r->Name, s.Name);
        r->ObjNum = s.Num;
        r->CidNum = CidNum(s.Owner);
        r->Cache = 20;
        r->Cycle = 'N';
        r->Order = 'Y';
        // The flags are derived from the empty bounds: BIG_SEQ answers 'Y' to both, ORDER_SEQ 'N'
        // to both.
        r->NoMin = s.Min[0] ? 'N' : 'Y';
        r->NoMax = s.Max[0] ? 'N' : 'Y';
        Put(r->Incr, sizeof r->Incr, s.Incr);
        Put(r->MinValue, sizeof r->MinValue, s.Min);
        Put(r->MaxValue, sizeof r->MaxValue, s.Max);
        Put(r->DType, sizeof r->DType, s.DType);
        Put(r->DTypeCid, sizeof r->DTypeCid, s.DTypeCid);
        r->Precision = s.Udt ? 15 : 0;
        r->Udt = s.Udt;
        return 0;
    }
    return NotThere(r->Owner, r->Name);
}

int16_t ServeSeqList(void* req)
{
    auto* r = static_cast<CSS_QLCtlRec*>(req);
    s_CSSSeqList* last = nullptr;
    for (const Seq& s : kSeqs) {
        // Creator and name in the request are both patterns here, and a row must match both.
        if (!Like(s.Owner, r->CidName) || !Like(s.Name, r->SeqName))
            continue;
        void* blk = nullptr;
        // Entries live in the caller's list heap, so they are not freed one by one. A failure
        // midway leaves the entries chained so far, and their count, in the request.
        if (memgfloc()->MemHeapAllocEntry(r->hListHeap, sizeof(s_CSSSeqList), &blk) != 0)
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<s_CSSSeqList*>(blk);
        Put(e->SeqCreator, sizeof e->SeqCreator, s.Owner);
        Put(e->SeqName, sizeof e->SeqName, s.Name);
        Put(e->Increment, sizeof e->Increment, s.Incr);
        e->Cache = 20;
        (last ? last->pNext : r->pSeqList) = e;
        last = e;
        // The count adds to what the request already holds, so it must arrive as zero for the
        // result below to tell a hit from a miss.
        ++r->NumRecs;
    }
    return r->NumRecs ? 0 : NotThere(r->CidName, r->SeqName);
}

// ---- synonyms and aliases ------------------------------------------------------------------
struct Syn {
    char Kind;   // 'S' synonym, 'A' alias
    const char* Owner;
    const char* Name;
    const char* RefOwner;
    const char* RefName;
    // The link of a synonym or the location of an alias; empty when the target is local.
    const char* Where;
    uint8_t Public;
};
const Syn kSyns[] = {
    {'S', "KQTDEMO", "CUST_SYN", "KQTDEMO", "CUSTOMER", "", 0},
    {'S', "KQTDEMO", "FAR_SYN", "FARSCHEMA", "ORDERS", "FARLINK", 1},
    {'A', "KQTDEMO", "CUST_ALS", "KQTDEMO", "CUSTOMER", "", 0},
    {'A', "KQTDEMO", "FAR_ALS", "FARSCHEMA", "ORDERS", "FARLOC", 0},
};

int16_t ServeSyn(void* req)
{
    auto* r = static_cast<s_CSS_SynRec*>(req);
    int n = 0;
    for (const Syn& s : kSyns) {
        // Counted before the filter, so the number follows the row's place in the table: CUST_ALS,
        // the third row, gets 603. Inserting a row earlier shifts the numbers after it.
        ++n;
        // The kind is part of the key: asking for CUST_ALS as a synonym is a miss.
        if (s.Kind != r->SubType || !Same(s.Owner, r->Owner) || !Same(s.Name, r->Name))
            continue;
        Put(r->Owner, sizeof r->Owner, s.Owner);
        Put(r->Name, sizeof r->Name, s.Name);
        Put(r->RefOwner, sizeof r->RefOwner, s.RefOwner);
        Put(r->RefName, sizeof r->RefName, s.RefName);
        Put(r->RefLName, sizeof r->RefLName, s.Where);
        r->CidIntId = CidNum(s.Owner);
        r->DBMSIntId = 600 + n;
        r->RefIntId = 100;
        r->RefType = 1;
        r->Public = s.Public;
        return 0;
    }
    return NotThere(r->Owner, r->Name);
}

// ---- routines -----------------------------------------------------------------------------
struct Routine {
    char Kind;   // 'P', 'F', 'O'
    const char* Owner;
    const char* Name;
    const char* Spec;
    const char* Body;
};
const Routine kRoutines[] = {
    {'P', "KQTDEMO", "ADD_ORDER", "CREATE PROCEDURE ADD_ORDER(IN ID INTEGER) BEGIN END", ""},
    {'F', "KQTDEMO", "TAX", "CREATE FUNCTION TAX(A DECIMAL) RETURNS DECIMAL RETURN A * 0.2", ""},
    {'O', "KQTDEMO", "BILLING", "PACKAGE BILLING IS PROCEDURE RUN; END;",
     "PACKAGE BODY BILLING IS PROCEDURE RUN IS BEGIN NULL; END; END;"},
    {'O', "KQTDEMO", "UTIL", "PACKAGE UTIL IS END;", ""},
};

int16_t ServePrc(void* req)
{
    auto* r = static_cast<s_CSS_ProcRec*>(req);
    int n = 0;
    for (const Routine& p : kRoutines) {
        ++n;
        if (p.Kind != r->SubType || !Same(p.Owner, r->Owner) || !Same(p.Name, r->Name))
            continue;
        // Request type 'T' fetches the texts alone and leaves the descriptive fields untouched.
        // Any other type describes the routine and gives only the text lengths.
        if (r->ReqType == 'T') {
            r->pTextP = Text(p.Spec, &r->TextPLen);
            // Set to zero first because a routine without a body skips the allocation below, which
            // would otherwise set it.
            r->TextBLen = 0;
            if (p.Body[0])
                r->pTextB = Text(p.Body, &r->TextBLen);
            return 0;
        }
        Put(r->Owner, sizeof r->Owner, p.Owner);
        Put(r->Name, sizeof r->Name, p.Name);
        r->CidIntId = CidNum(p.Owner);
        r->DBMSIntId = 700 + n;
        // Counts the terminator, so it equals the length a later 'T' request reports for the same
        // text.
        r->TextPLen = static_cast<int32_t>(std::strlen(p.Spec) + 1);
        if (p.Body[0]) {
            // Only a routine with a body gets a body number: BILLING, the third row, answers 703
            // and 803, while UTIL answers 704 alone.
            r->ORAIntBdy = 800 + n;
            r->TextBLen = static_cast<int32_t>(std::strlen(p.Body) + 1);
        }
        return 0;
    }
    return NotThere(r->Owner, r->Name);
}

// ---- triggers and view texts -----------------------------------------------------------------
struct Trigger {
    const char* Table;
    const char* Name;
    char Event;
    const char* Text;
};
const Trigger kTriggers[] = {
    {"CUSTOMER", "CUST_INS", 'I', "CREATE TRIGGER CUST_INS AFTER INSERT ON CUSTOMER"},
    {"CUSTOMER", "CUST_UPD", 'U', "CREATE TRIGGER CUST_UPD AFTER UPDATE ON CUSTOMER"},
    {"CUSTOMER", "CUST_DEL", 'D', "CREATE TRIGGER CUST_DEL AFTER DELETE ON CUSTOMER"},
};

int16_t ServeTrg(void* req)
{
    auto* r = static_cast<s_CSS_TrigRec*>(req);
    // A text is looked up by trigger name alone; the table is not compared. Without 'T', the
    // request instead lists the triggers of a table.
    if (r->ReqType == 'T') {
        for (const Trigger& t : kTriggers)
            if (r->pTri && Same(t.Name, r->pTri->pName)) {
                r->pText = Text(t.Text, &r->TextLen);
                return 0;
            }
        return NotThere("", r->pTri ? r->pTri->pName : "");
    }
    s_CSS_TrigSet* last = nullptr;
    int n = 0;
    for (const Trigger& t : kTriggers) {
        if (!r->pTbl || !Same(t.Table, r->pTbl->pTblName))
            continue;
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntry(r->hTrgHeap, sizeof(s_CSS_TrigSet), &blk) != 0)
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<s_CSS_TrigSet*>(blk);
        // Here n counts matches, not rows, so a table's triggers are numbered from 900 whatever
        // their place: CUSTOMER gives 900, 901 and 902.
        e->DBMSIntId = 900 + n;
        e->CidIntId = kCidNum[0];
        e->TextLen = static_cast<int32_t>(std::strlen(t.Text) + 1);
        e->Enabled = 1;
        e->Ins = t.Event == 'I' ? 'Y' : 'N';
        e->Upd = t.Event == 'U' ? 'Y' : 'N';
        e->Del = t.Event == 'D' ? 'Y' : 'N';
        e->Timing = 'A';
        e->Mode = 'R';
        Put(e->Owner, sizeof e->Owner, "KQTDEMO");
        Put(e->Name, sizeof e->Name, t.Name);
        (last ? last->pNext : r->pTrgSet) = e;
        last = e;
        ++n;
    }
    // Assigned rather than added to, so an earlier value in the request does no harm; it stays
    // unset if an allocation fails above.
    r->NumRec = static_cast<int16_t>(n);
    return n ? 0 : NotThere("", r->pTbl ? r->pTbl->pTblName : "");
}

// Set by every lookup of a server, read by the view text member on any thread.
std::atomic<const FakeDrvCtl*> g_ctl{nullptr};

int16_t ServeVue(void* req)
{
    auto* r = static_cast<s_CSS_ViewRec*>(req);
    // Loaded once, so the whole call works on one control block even if another lookup replaces it
    // meanwhile.
    const FakeDrvCtl* ctl = g_ctl.load();
    // View texts come from the fake driver's tables rather than from a table here. The request's
    // table must have its creator set, since the lookup reads the name through it.
    const FakeDrvTable* t = r->pTbl && ctl ? ctl->Find(r->pTbl->pCID->pCIDName, r->pTbl->pTblName) : nullptr;
    if (!t || !t->ViewText)
        return NotThere("", r->pTbl ? r->pTbl->pTblName : "");
    r->pViewText = Text(t->ViewText, &r->LenViewText);
    return 0;
}

// ---- user types, rules and defaults ---------------------------------------------------------
struct Udt {
    const char* Owner;
    const char* Name;
    int16_t Id;
    const char* Base;
    // Zero means no rule is bound; otherwise it is the Id of a row in kRules, as ZIP's 201 is
    // ZIP_RULE.
    int32_t RuleId;
};
const Udt kUdts[] = {
    {"KQTDEMO", "MONEY", 101, "DECIMAL", 0},
    {"SALES", "ZIP", 102, "CHAR", 201},
};

// A lookup by name, or by number when no name is given, optionally within a creator.
template <class T>
const T* Pick(const T* rows, int n, const char* owner, const char* name, int32_t id, int32_t (*idOf)(const T&))
{
    for (int i = 0; i < n; ++i) {
        const T& r = rows[i];
        // A null or empty owner accepts every creator, and the first row that fits wins.
        if (owner && *owner && !Same(r.Owner, owner))
            continue;
        // A given name decides alone and the number is ignored, even if it belongs to another row.
        if (name && *name ? Same(r.Name, name) : idOf(r) == id)
            return &r;
    }
    return nullptr;
}

int16_t ServeUdt(void* req)
{
    auto* r = static_cast<CSS_UdtRec*>(req);
    // The unary plus turns the lambda into a function pointer, which the deduction of T in Pick
    // needs. The braces make the return type int32_t, since Id is narrower. The 2 is the row count
    // of kUdts and must grow with it.
    const Udt* u = Pick(kUdts, 2, r->CidName, r->Name, r->DBMSTypeID, +[](const Udt& x) { return int32_t{x.Id}; });
    if (!u)
        return NotThere(r->CidName, r->Name);
    Put(r->Name, sizeof r->Name, u->Name);
    Put(r->CidName, sizeof r->CidName, u->Owner);
    Put(r->BaseName, sizeof r->BaseName, u->Base);
    r->DBMSTypeID = u->Id;
    r->DBMSCidID = static_cast<int16_t>(CidNum(u->Owner));
    r->DBMSRulID = u->RuleId;
    r->ReqRule = u->RuleId != 0;
    r->Length = 10;
    r->Precision = 10;
    r->NullValid = 1;
    return 0;
}

struct TextObj {
    const char* Owner;
    const char* Name;
    int32_t Id;
    int32_t Len;   // 0: the text below
    // May be null only when Len exceeds CSS_RULE_TEXT_LEN, because the short branch of ServeText
    // measures this text.
    const char* Text;
};
const TextObj kRules[] = {
    {"SALES", "ZIP_RULE", 201, 0, "create rule SALES.ZIP_RULE as @zip like '[0-9][0-9][0-9][0-9][0-9]'"},
    {"SALES", "LONG_RULE", 202, 5000, nullptr},
};
const TextObj kDefaults[] = {
    {"KQTDEMO", "ZERO_DFT", 301, 0, "create default KQTDEMO.ZERO_DFT as 0"},
    {"SALES", "NONE_DFT", 302, 0, "create default SALES.NONE_DFT as 'NONE'"},
};

// Rules and defaults share their request layout.
int16_t ServeText(void* req, const TextObj* rows, int n)
{
    auto* r = static_cast<s_CSS_RuleRec*>(req);
    const TextObj* t = Pick(rows, n, r->CidName, r->Name, r->DBMSIntId, +[](const TextObj& x) { return x.Id; });
    if (!t)
        return NotThere(r->CidName, r->Name);
    Put(r->Name, sizeof r->Name, t->Name);
    Put(r->CidName, sizeof r->CidName, t->Owner);
    r->DBMSIntId = t->Id;
    r->CidIntId = CidNum(t->Owner);
    if (t->Len > CSS_RULE_TEXT_LEN) {
        // Too long for the request's area: one of the driver's own.
        r->WStgLen = t->Len + 1;
        // One byte more than the text for the terminator: LONG_RULE needs 5001. WStgLen is written
        // in this branch alone.
        r->pText = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(r->WStgLen), 0));
        if (!r->pText)
            return KQT_FAILED;
        // The filler repeats the alphabet, so a cut or shifted copy shows: index 26 is 'a' again,
        // and the last one, 4999, is 'h'.
        for (int32_t i = 0; i < t->Len; ++i)
            r->pText[i] = static_cast<char>('a' + i % 26);
        r->pText[t->Len] = '\0';
        r->TextLen = t->Len;
    } else {
        Put(r->Text, sizeof r->Text, t->Text);
        // Points into the request itself, so it is valid only as long as that record and must not
        // be freed. A copied record would still point at the original's text.
        r->pText = r->Text;
        // Unlike the lengths from Text, this one leaves out the terminator, in both branches.
        r->TextLen = static_cast<int32_t>(std::strlen(t->Text));
    }
    r->ExecLen = r->TextLen;
    return 0;
}

// ---- creators, signature, services ------------------------------------------------------------
const char* const kCreators[] = {"KQTDEMO", "SALES", "SYSIBM", "SYSCAT"};

int16_t ServeCidList(void* req)
{
    auto* r = static_cast<CSS_CLCtlRec*>(req);
    s_CSS_CidRec* last = nullptr;
    for (const char* c : kCreators) {
        // Only the creator pattern filters; the entries keep the table's order.
        if (!Like(c, r->CidName))
            continue;
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntry(r->hListHeap, sizeof(s_CSS_CidRec), &blk) != 0)
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<s_CSS_CidRec*>(blk);
        e->pDBA = r->pDBA;
        Put(e->CName, sizeof e->CName, c);
        e->DBMSIntID = CidNum(c);
        (last ? last->pNext : r->pCidRecs) = e;
        last = e;
        ++r->NumRecs;
    }
    return r->NumRecs ? 0 : NotThere(r->CidName, "");
}

int16_t ServeSign(void* req)
{
    // The size is the constant rather than a sizeof, so the signature area must hold
    // CSS_SIGNATURE_LEN bytes.
    Put(static_cast<s_CSS_DBSigRec*>(req)->DBSignature, CSS_SIGNATURE_LEN, "FAKE-SIGNATURE");
    return 0;
}

int16_t ServeSrv(void* req)
{
    auto* r = static_cast<s_CSS_SrvRec*>(req);
    // Dependency requests are answered by their own server; the rest of this function deals with
    // the violations service.
    if (r && r->SrvId == CSS_SRV_DEPENDENCIES)
        return FakeDepServe(r);
    // Other services, or a request without a table, are refused with the plain failure code, and
    // no error text is filed.
    if (r->SrvId != CSS_SRV_IFX_VIOLATIONS || !r->pSrvTbl)
        return KQT_FAILED;
    s_SrvIfxVio& v = r->SrvReq.SrvIfxVio;
    std::string vio = std::string(r->pSrvTbl->pTblName) + "_VIO";
    std::string dia = std::string(r->pSrvTbl->pTblName) + "_DIA";
    MEM_PubFunc* mem = memgfloc();
    // Both owners borrow the creator name of the table instead of copying it.
    v.pVioOwner = v.pDiaOwner = r->pSrvTbl->pCID->pCIDName;
    // The names are built in local strings that end with this call, so the request gets the
    // pointers MemSinkString hands back. For ORDERS they are ORDERS_VIO and ORDERS_DIA.
    if (mem->MemSinkString(vio.c_str(), &v.pVioName) != 0 || mem->MemSinkString(dia.c_str(), &v.pDiaName) != 0)
        return KQT_FAILED;
    return 0;
}

}  // namespace

// The servers of the named-object members (null for the others).
FakeDrvServer FakeObjServer(int slot, const FakeDrvCtl* ctl)
{
    // Stored before the slot is examined, so even a lookup that returns null replaces it. The
    // latest control block wins and must outlive any view text request served after it.
    g_ctl.store(ctl);
// Each lambda captures nothing, which is why ctl reaches ServeVue through g_ctl. The call in fn is
// expanded inside the lambda and uses its parameter by the name req.
#define SERVE(off, fn) \
    case static_cast<int>(CssDrvSlot(off)): return [](int, void*, void* req, void*, int16_t) { return fn; }
    switch (slot) {
        SERVE(68, ServeUdt(req));
        SERVE(84, ServeCidList(req));
        // The row counts here and in the next case are written by hand; a row added to kRules or
        // kDefaults is not found until its count is raised.
        SERVE(92, ServeText(req, kRules, 2));
        SERVE(96, ServeText(req, kDefaults, 2));
        SERVE(116, ServeSign(req));
        SERVE(124, ServeSrv(req));
        SERVE(128, ServeSeq(req));
        SERVE(132, ServeSeqList(req));
        SERVE(136, ServeTrg(req));
        SERVE(140, ServePrc(req));
        SERVE(148, ServeSyn(req));
        SERVE(156, ServeVue(req));
    default:
        return nullptr;
    }
#undef SERVE
}

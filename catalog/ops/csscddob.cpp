// csscddob - the data definition objects of named objects: views,
// sequences, rules, defaults, user types, aliases, synonyms, functions,
// procedures and packages. Each builder locates the cached record, appends
// its object to the request's list of the kind, fills the names, adds the
// text and reference list where the kind has them, and lets the driver
// complete the object.
#include "cssddlb.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

constexpr const char* kModule = "csscddob";

// Null becomes an empty string because passing a null pointer to a %s conversion is undefined in
// the printf family.
const char* Str(const char* s) { return s ? s : ""; }

void TraceEntry(CssDdlBld& b, const s_CSSDDL_ObjId* o, int32_t line)
{
    if (b.EntryOn())
        KqtTrc(&b.Fr.f, b.Site, "STDE", line, "%s.%s.%s", Str(o->pDBAlias), Str(o->pCID), Str(o->pName));
}

// A failure of a named-object builder: the code in ObjRC and the error exit.
int16_t ObjFail(CssDdlBld& b, s_CSSDDL_ObjId* pOid, int16_t rc, int32_t line)
{
    // The code goes into the entry as well as the return value, so it can still be read per object
    // after the call.
    pOid->ObjRC = rc;
    return b.Fail(rc, line);
}

// A failed locate: 7500 for 7500, else 7019.
int16_t LocateFail(CssDdlBld& b, s_CSSDDL_ObjId* pOid, int16_t rc, int32_t line)
{
    // KQT_DBMS_ERROR passes through. CSSERR_OBJ_NOT_FOUND, which the builders put in place of a
    // zero code that came without a record, takes the other branch and ends as
    // CSSERR_DDLOBJECT_ERROR.
    return ObjFail(b, pOid, rc == KQT_DBMS_ERROR ? int16_t{KQT_DBMS_ERROR} : int16_t{CSSERR_DDLOBJECT_ERROR}, line);
}

// A new object of a named kind: allocated, appended, the entry pointed at
// it, its names, product and release from the cached record's alias.
template <class Obj, class Rec>
Obj* NewObject(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid, int list, Rec* rec, const s_CSS_IntCID* cid,
               const char* name)
{
    // Storage is tested before anything is linked, so a null return leaves the request's list and
    // the entry as they were.
    auto* o = static_cast<Obj*>(CssDdlAlloc(pDef, sizeof(Obj)));
    if (!o)
        return nullptr;
    // From here on the object is in the list. The builders below do not unlink it when a later
    // step fails, so ObjRC is what tells a reader that the entry is incomplete.
    CssDdlAppend(pDef, list, o);
    pOid->OType.pObj = o;
    pOid->pRef = rec;
    // A record without an alias falls back to the alias name of the request, with product and
    // version 0.
    const s_CSS_IntDBAlias* dba = cid ? cid->pDBAlias : nullptr;
    // The names are pointers into the cached record or the request, not copies, so the object must
    // not outlive them.
    o->pDBAlias = dba ? dba->pName : pOid->pDBAlias;
    o->pCid = cid ? cid->pCIDName : nullptr;
    o->pName = name;
    o->DBMSType = dba ? dba->DBMSType : 0;
    // Narrowed to one byte, the form in which VecOf takes it.
    o->DBMSDLLVer = dba ? static_cast<uint8_t>(dba->DBAliasDBMSDLLVer) : 0;
    return o;
}

// Callers test both the table and the member they need. If either is null the driver step is
// skipped and the build still succeeds.
CSS_DBMSFvec* VecOf(uint8_t ver) { return CssDdlVector(ver); }

// ---- sequences, synonyms, aliases -------------------------------------------------------
template <class Obj, class Rec>
struct Plain {
    const char* Func;
    // Handed to NoHeap, to name the object for which storage ran out.
    const char* Tag;
    int List;
    // Takes alias, cid and name in that order and answers through the last argument. BuildPlain
    // reads a zero code with a null record as not found.
    int16_t (*Locate)(const char*, const char*, const char*, Rec**);
    // A pointer to a member of the function table, where that member is itself a function pointer.
    // The kind is settled here, and the function comes later from the table of the object's own
    // version.
    int16_t (*CSS_DBMSFvec::*Member)(Rec*, Obj*, int16_t);
};

// Builds the kinds that have neither text nor a reference list. What differs between them sits in
// k, so they share one order of steps: locate, create, then the driver, which sees an object whose
// names and version are filled.
template <class Obj, class Rec>
int16_t BuildPlain(const Plain<Obj, Rec>& k, s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    CssDdlBld b(kModule, k.Func);
    TraceEntry(b, pOid, __LINE__);
    Rec* rec = nullptr;
    // A lookup may answer 0 and still give no record. That case gets CSSERR_OBJ_NOT_FOUND, so the
    // failure exit is not handed a zero code.
    if (int16_t rc = k.Locate(pOid->pDBAlias, pOid->pCID, pOid->pName, &rec); rc != 0 || !rec)
        return LocateFail(b, pOid, rc ? rc : int16_t{CSSERR_OBJ_NOT_FOUND}, __LINE__);
    Obj* o = NewObject<Obj>(pDef, pOid, k.List, rec, rec->pCid, rec->pName);
    if (!o)
        return ObjFail(b, pOid, b.NoHeap(k.Tag), __LINE__);
    // The version is read from the new object, so this has to follow NewObject.
    CSS_DBMSFvec* v = VecOf(o->DBMSDLLVer);
    // The dot binds tighter than ->*, so k.Member is picked first. In the call below the
    // parentheses around v->*k.Member are required, because a call also binds tighter than ->*.
    if (v && v->*k.Member)
        if (int16_t rc = (v->*k.Member)(rec, o, 0))
            return ObjFail(b, pOid, rc, __LINE__);
    return b.Ok(__LINE__);
}

// ---- user types, rules, defaults --------------------------------------------------------
// The alias entry first: its failure is answered as it came, without ObjRC.
template <class Body>
int16_t WithAlias(const char* func, s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid, Body body)
{
    CssDdlBld b(kModule, func);
    TraceEntry(b, pOid, __LINE__);
    s_CSS_IntDBAlias* dba = nullptr;
    // ObjRC keeps whatever it held before, so the return value is the sign of this failure.
    if (int16_t rc = CSSCacheLocDBA(pOid->pDBAlias, &dba))
        return b.Fr.Result(rc);
    // The body works on the same b that was opened here, so its Ok or Fail closes the entry traced
    // above.
    return body(b, pDef, pOid, dba);
}

// Takes the outcome of a lookup already made, because rules and defaults are located by different
// functions but share the remaining steps.
template <class Obj, class Rec>
int16_t TextObject(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid, int list, const char* tag,
                   int16_t rc, Rec* rec, int16_t (*CSS_DBMSFvec::*member)(Rec*, Obj*, int16_t))
{
    if (rc != 0 || !rec)
        return LocateFail(b, pOid, rc ? rc : int16_t{CSSERR_OBJ_NOT_FOUND}, __LINE__);
    Obj* o = NewObject<Obj>(pDef, pOid, list, rec, rec->pCid, rec->pName);
    if (!o)
        return ObjFail(b, pOid, b.NoHeap(tag), __LINE__);
    // The table builder marks a rule or default 'C' for plain columns, 'U' for columns of a user
    // type and 'B' for both. One requested directly starts as 'B'.
    o->Usage = 'B';
    o->TextLen = rec->LenText;
    // The text stays in the cached record and is pointed at, unlike routine and view text, which
    // goes through CssDdlTakeText.
    o->pText = rec->Text;
    CSS_DBMSFvec* v = VecOf(o->DBMSDLLVer);
    if (v && v->*member)
        if (int16_t r = (v->*member)(rec, o, 0))
            return ObjFail(b, pOid, r, __LINE__);
    return b.Ok(__LINE__);
}

// ---- routines --------------------------------------------------------------------------
// Text and references of a function or procedure; `textRc` tells a failed
// acquisition's own code apart from the builder's 7080.
template <class Obj>
int16_t RoutineBody(CssDdlBld& b, s_CSSDDL_Definitions* pDef, Obj* o, void* rec, int16_t kind, int16_t depType,
                    bool withText, bool ownTextCode, const char* tag)
{
    // Without text, pText and TextLen stay as the allocation left them, but the reference list is
    // still collected.
    if (withText) {
        bool copyFailed = false;
        // With ownTextCode set, an acquisition that fails with 7500 returns 7500, while a failed
        // copy becomes the NoHeap code. With it clear, both become the NoHeap code.
        if (int16_t rc = CssDdlTakeText(pDef, rec, kind, &o->pText, &o->TextLen, &copyFailed))
            return ownTextCode && !copyFailed ? rc : b.NoHeap(tag);
    }
    if (CssDdlRefList(pDef, o->pDBAlias, o->pCid, o->pName, depType, &o->pRefName) != 0)
        return b.NoHeap(tag);
    return 0;
}

// Fills both texts of a package. Specification and body arrive from one acquisition in buffers
// that this function must free, so the copies go into the request first and the outcome is judged
// after the buffers are gone.
int16_t Package(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_Package* o, s_CSSIntPkg* rec)
{
    char* spec = nullptr;
    char* body = nullptr;
    int32_t specSize = 0;
    int32_t bodySize = 0;
    if (CSSAcquireText(rec, CSS_OTYPE_PACKAGE, &spec, &body, &specSize, &bodySize) != 0)
        return b.NoHeap("PkgDDLObj");
    // The sizes are buffer sizes, so the text length is measured: it ends at the first zero byte
    // or at the size, whichever comes first. "abc" in a buffer of 100 gives 3, four bytes without
    // a terminator in a buffer of 4 give 4, and a null text or a negative size gives 0.
    auto len = [](const char* t, int32_t size) {
        return t ? static_cast<int32_t>(strnlen(t, static_cast<size_t>(size > 0 ? size : 0))) : 0;
    };
    // Copy failures are noted here rather than returned at once, because an early return would
    // skip the two frees below.
    bool ok = true;
    o->PkgTextLen = len(spec, specSize);
    o->pPkgText = CssDdlCopyText(pDef, spec, o->PkgTextLen);
    ok = o->pPkgText != nullptr;
    // A specification without a body is a valid result: Complete is 'N' and the body fields stay
    // as allocated.
    o->Complete = body && bodySize > 0 ? 'Y' : 'N';
    if (ok && o->Complete == 'Y') {
        o->BdyTextLen = len(body, bodySize);
        o->pBdyText = CssDdlCopyText(pDef, body, o->BdyTextLen);
        ok = o->pBdyText != nullptr;
    }
    // Freed with the acquired size, not the measured text length, since MemFree is told the size
    // of the block.
    if (spec)
        memgfloc()->MemFree(spec, static_cast<uint32_t>(specSize), 0);
    if (body)
        memgfloc()->MemFree(body, static_cast<uint32_t>(bodySize), 0);
    if (!ok)
        return b.NoHeap("PkgDDLObj");
    if (CssDdlRefList(pDef, o->pDBAlias, o->pCid, o->pName, CSS_DEP_PACKAGE, &o->pRefName) != 0)
        return b.NoHeap("PkgDDLObj");
    return 0;
}

// The shared path of functions, procedures and packages: locate, create, fetch text and
// references, then the driver. The explicit Obj argument selects the middle step at compile time,
// while kind and depType tell the text and reference helpers what to look for.
template <class Obj, class Rec>
int16_t BuildRoutine(const char* func, const char* tag, int list, int16_t kind, int16_t depType,
                     int16_t (*locate)(const char*, const char*, const char*, Rec**),
                     int16_t (*CSS_DBMSFvec::*member)(Rec*, Obj*, int16_t), s_CSSDDL_Definitions* pDef,
                     s_CSSDDL_ObjId* pOid, const char* okText = "Success")
{
    CssDdlBld b(kModule, func);
    TraceEntry(b, pOid, __LINE__);
    Rec* rec = nullptr;
    int16_t rc = locate(pOid->pDBAlias, pOid->pCID, pOid->pName, &rec);
    if (rc != 0 || !rec) {
        if (kind == CSS_OTYPE_PACKAGE)   // its lookup code passes unchanged
            return ObjFail(b, pOid, rc ? rc : int16_t{CSSERR_OBJ_NOT_FOUND}, __LINE__);
        // A function or procedure that is not found therefore ends as 7019, while a package above
        // keeps the not-found code.
        return LocateFail(b, pOid, rc ? rc : int16_t{CSSERR_OBJ_NOT_FOUND}, __LINE__);
    }
    Obj* o = NewObject<Obj>(pDef, pOid, list, rec, rec->pCid, rec->pName);
    if (!o)
        return ObjFail(b, pOid, b.NoHeap(tag), __LINE__);
    // The choice must be made at compile time: Package accepts just the package types, so an
    // ordinary if would not compile for the other kinds.
    if constexpr (std::is_same_v<Obj, s_CSSDDL_Package>) {
        rc = Package(b, pDef, o, rec);
    } else if constexpr (std::is_same_v<Obj, s_CSSDDL_Function>) {
        // Function text is taken for Oracle, and for versions 26 and 15 whatever the product.
        // Other functions get their references alone.
        const bool text = o->DBMSType == DBMS_ORACLE || o->DBMSDLLVer == 26 || o->DBMSDLLVer == 15;
        rc = RoutineBody(b, pDef, o, rec, kind, depType, text, false, tag);
    } else {
        // Procedures turn the test round: text is taken unless the product is one of the two DB2
        // ones.
        const bool text = o->DBMSType != DBMS_DB2UDB && o->DBMSType != DBMS_DB2MVS;
        rc = RoutineBody(b, pDef, o, rec, kind, depType, text, true, tag);
    }
    if (rc != 0)
        return ObjFail(b, pOid, rc, __LINE__);
    // The driver runs after text and references are in place, so it can work on a filled object.
    CSS_DBMSFvec* v = VecOf(o->DBMSDLLVer);
    if (v && v->*member)
        if (int16_t r = (v->*member)(rec, o, 0))
            return ObjFail(b, pOid, r, __LINE__);
    return b.Ok(__LINE__, okText);
}

// ---- views ----------------------------------------------------------------------------
int16_t BuildView(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    s_CSS_IntObj* obj = nullptr;
    // Views are cached as tables, so the table lookup is used and the kind is checked afterwards.
    int16_t rc = CSSLocateTbl(pOid->pDBAlias, nullptr, pOid->pCID, pOid->pName, &obj);
    if (rc != 0 || !obj || !obj->pTbl)
        return LocateFail(b, pOid, rc ? rc : int16_t{CSSERR_TBL_NOT_FOUND}, __LINE__);
    s_CSS_IntTbl* tbl = obj->pTbl;
    // Both the cached object and its table record must say 'V'; one of them differing is enough to
    // refuse the request.
    if (obj->Type != 'V' || tbl->Type != 'V') {
        char text[KQT_TOKEN_LEN];
        // Long names are cut to the token size; snprintf still ends the text with a zero byte.
        std::snprintf(text, sizeof text, "%s.%s is not a view", Str(pOid->pCID), Str(pOid->pName));
        KqtErrPush(&b.Td->Edata, 0, CSSERR_OBJ_NOT_FOUND, text);
        return ObjFail(b, pOid, CSSERR_DDLOBJECT_ERROR, __LINE__);
    }
    // Fetched before the object is created, so a failed fetch adds no view to the list.
    if ((rc = CSSGetTblCols(tbl)) != 0)
        return LocateFail(b, pOid, rc, __LINE__);
    // ObjRC is an input here. It has to be read before the next line clears it for its other use
    // as the result code.
    const bool named = pOid->ObjRC == CSSDDL_EXPLICIT_VIEW;
    pOid->ObjRC = 0;
    // An unmarked view is added once per request: if the list already holds one made from the same
    // cached table, the call succeeds and adds nothing. An explicitly marked view skips this
    // search.
    if (!named)
        for (s_CSSDDL_View* v = pDef->p1stVue; v && pDef->Cnt.CntVue; v = v->pNext)
            if (v->pRef == tbl)
                return b.Ok(__LINE__);
    auto* o = NewObject<s_CSSDDL_View>(pDef, pOid, CSSDDL_L_VUE, tbl, tbl->pCID, tbl->pTblName);
    if (!o)
        return ObjFail(b, pOid, b.NoHeap("VueDDLObj"), __LINE__);
    // The search above compares this field. NewObject sets pRef in the entry, not in the object.
    o->pRef = tbl;
    o->ExpObj = named ? 'Y' : 'N';
    bool copyFailed = false;
    if (CssDdlTakeText(pDef, tbl, CSS_OTYPE_VIEW, &o->pText, &o->TextLen, &copyFailed) != 0)
        return ObjFail(b, pOid, b.NoHeap("VueDDLObj"), __LINE__);
    if (CssDdlRefList(pDef, o->pDBAlias, o->pCid, o->pName, CSS_DEP_VIEW, &o->pRefName) != 0)
        return ObjFail(b, pOid, b.NoHeap("VueDDLObj"), __LINE__);
    CSS_DBMSFvec* v = VecOf(o->DBMSDLLVer);
    // Views share the table's driver entry, told apart by 99 where the table build passes 0.
    // Because of the cast, fields the driver touches must lie at the same place in both
    // structures.
    if (v && v->pCssDdlTBLProc)
        if (int16_t r = v->pCssDdlTBLProc(tbl, reinterpret_cast<s_CSSDDL_Table*>(o), 99))
            return ObjFail(b, pOid, r, __LINE__);
    return b.Ok(__LINE__);
}

}  // namespace

// The caller selects the mode through pOid->ObjRC before the call: CSSDDL_EXPLICIT_VIEW makes an
// object marked as explicit, and other values give an implied one that is not duplicated.
int16_t CSSBldDDLVue(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    CssDdlBld b(kModule, "CSSBldDDLVue");
    TraceEntry(b, pOid, __LINE__);
    return BuildView(b, pDef, pOid);
}

int16_t CSSBldDDLSeq(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    // Holds constants and no request state, so one copy serves every call.
    static const Plain<s_CSSDDL_Sequence, s_CSSIntSeq> k{"CSSBldDDLSeq", "SeqDDLObj", CSSDDL_L_SEQ, CSSLocateSeq,
                                                         &CSS_DBMSFvec::pCssDdlSEQProc};
    return BuildPlain(k, pDef, pOid);
}

int16_t CSSBldDDLSyn(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    static const Plain<s_CSSDDL_Synonym, s_CSSIntSyn> k{"CSSBldDDLSyn", "SynDDLObj", CSSDDL_L_SYN, CSSLocateSyn,
                                                        &CSS_DBMSFvec::pCssDdlSYNProc};
    return BuildPlain(k, pDef, pOid);
}

int16_t CSSBldDDLAls(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    static const Plain<s_CSSDDL_Alias, s_CSSIntAls> k{"CSSBldDDLAls", "AlsDDLObj", CSSDDL_L_ALS, CSSLocateAls,
                                                      &CSS_DBMSFvec::pCssDdlALSProc};
    return BuildPlain(k, pDef, pOid);
}

int16_t CSSBldDDLRul(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    // The name given to the builder is CSSBldDDLRule, not this function's own name; the default
    // builder likewise passes CSSBldDDLDflt.
    return WithAlias("CSSBldDDLRule", pDef, pOid, [](CssDdlBld& b, s_CSSDDL_Definitions* d, s_CSSDDL_ObjId* o,
                                                      s_CSS_IntDBAlias* dba) {
        s_CSSIntRul* rec = nullptr;
        // Located by name, hence the 0 for the id. The table builder does the reverse, with null
        // names and an id.
        int16_t rc = CSSLocateRule(dba, o->pCID, o->pName, 0, &rec);
        return TextObject<s_CSSDDL_Rule>(b, d, o, CSSDDL_L_RUL, "RuleDDLObj", rc, rec, &CSS_DBMSFvec::pCssDdlRULProc);
    });
}

int16_t CSSBldDDLDft(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    return WithAlias("CSSBldDDLDflt", pDef, pOid, [](CssDdlBld& b, s_CSSDDL_Definitions* d, s_CSSDDL_ObjId* o,
                                                      s_CSS_IntDBAlias* dba) {
        s_CSSIntDft* rec = nullptr;
        int16_t rc = CSSLocateSysDft(dba, o->pCID, o->pName, 0, &rec);
        return TextObject<s_CSSDDL_Default>(b, d, o, CSSDDL_L_DFT, "DfltDDLObj", rc, rec,
                                            &CSS_DBMSFvec::pCssDdlDFTProc);
    });
}

// Has its own body instead of TextObject, because a type carries data attributes where rules and
// defaults carry text and usage.
int16_t CSSBldDDLUdt(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    return WithAlias("CSSBldDDLUdt", pDef, pOid, [](CssDdlBld& b, s_CSSDDL_Definitions* d, s_CSSDDL_ObjId* o,
                                                     s_CSS_IntDBAlias* dba) -> int16_t {
        s_CSSIntUdt* rec = nullptr;
        int16_t rc = CSSLocateUdt(dba, o->pCID, o->pName, 0, &rec);
        if (rc != 0 || !rec)
            return LocateFail(b, o, rc ? rc : int16_t{CSSERR_OBJ_NOT_FOUND}, __LINE__);
        auto* u = NewObject<s_CSSDDL_Datatype>(d, o, CSSDDL_L_UDT, rec, rec->pCid, rec->pName);
        if (!u)
            return ObjFail(b, o, b.NoHeap("UdtDDLObj"), __LINE__);
        // TypeObject in the table builder searches the list by this pointer, so a type already
        // built here is reused by a table in the same request.
        u->pRef = rec;
        u->RDBType = rec->Datatype;
        u->PhysType = rec->DBMSIntType;
        u->Precision = rec->Precision;
        u->Scale = rec->Scale;
        u->Length = rec->Length;
        u->Nulls = rec->NullValid;
        u->Signed = rec->Signed;
        u->Ident = rec->IdentValid;
        CSS_DBMSFvec* v = VecOf(u->DBMSDLLVer);
        if (v && v->pCssDdlUDTProc)
            if (int16_t r = v->pCssDdlUDTProc(rec, u, 0))
                return ObjFail(b, o, r, __LINE__);
        return b.Ok(__LINE__);
    });
}

// Text is not needed for success here: for products outside the test in BuildRoutine the object
// holds names and references.
int16_t CSSBldDDLFun(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    return BuildRoutine<s_CSSDDL_Function, s_CSSIntFun>("CSSBldDDLFun", "FunDDLObj", CSSDDL_L_FUN, CSS_OTYPE_FUNCTION,
                                                        CSS_DEP_FUNCTION, CSSLocateFun, &CSS_DBMSFvec::pCssDdlFUNProc,
                                                        pDef, pOid);
}

int16_t CSSBldDDLPrc(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    return BuildRoutine<s_CSSDDL_Procedure, s_CSSIntPrc>("CSSBldDDLPrc", "PrcDDLObj", CSSDDL_L_PRC,
                                                         CSS_OTYPE_PROCEDURE, CSS_DEP_PROCEDURE, CSSLocatePrc,
                                                         &CSS_DBMSFvec::pCssDdlPRCProc, pDef, pOid);
}

int16_t CSSBldDDLPkg(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid)
{
    // Packages succeed with the text "Exit Success" instead of the default "Success".
    return BuildRoutine<s_CSSDDL_Package, s_CSSIntPkg>("CSSBldDDLPkg", "PkgDDLObj", CSSDDL_L_PKG, CSS_OTYPE_PACKAGE,
                                                       CSS_DEP_PACKAGE, CSSLocatePkg, &CSS_DBMSFvec::pCssDdlPKGProc,
                                                       pDef, pOid, "Exit Success");
}

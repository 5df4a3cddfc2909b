// csscsyn0 - synonyms and aliases: one described from the cache
// (CSSGetSynonym, CSSGetAlias) and the synonyms and aliases whose creator
// and name match two patterns, listed by the driver without caching them
// (CSSSynList). The two brackets that every lookup and every list of named
// objects runs live here; the kinds differ only by their rows.
#include "cssnobj.h"

namespace {

constexpr const char* kModule = "csscsyn0";

// Keeps null arguments out of the %s formats of the entry traces, which run before the arguments
// are checked.
const char* Str(const char* s) { return s ? s : ""; }

// A pattern the request field can hold: never cut, never written past it.
bool Fits(const char* s) { return std::strlen(s) < static_cast<size_t>(CSS_NAME_LEN); }

// The null test comes first because the other two read the string. Whether an empty pattern is
// refused depends on the kind.
bool BadPattern(const CssListKind& k, const char* s)
{
    return !s || (k.EmptyRefused && !*s) || !Fits(s);
}

// The wildcard characters belong to the kind. CssList adds 1 for a wildcard in the creator and 2
// for one in the name, so with "%_" the pair "A%" and "B" gives 1 and the pair "A%" and "B_" gives
// 3.
bool HasWild(const CssListKind& k, const char* s) { return std::strpbrk(s, k.Wild) != nullptr; }

}  // namespace

// Both the record and the result travel as void pointers, so a kind's Locate and Copy must agree
// on the record type, and pOut must be the structure that Copy fills. On an error Copy does not
// run and pOut is not written.
int16_t CssLookup(const CssLookupKind& k, const char* pDBAliasName, const char* pCreatorID, const char* pName,
                  void* pOut)
{
    return CssOperation(k.Module, k.Func, [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pCreatorID), Str(pName));
        if (!pOut)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "Result");
        void* rec = nullptr;
        int16_t rc = k.Locate(pDBAliasName, pCreatorID, pName, &rec);
        // Callers get the object-level code, and the error report below already carries the
        // translated value.
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_OBJ_NOT_FOUND;
        if (rc != 0)
            return CssOpBubble(op, rc, k.Tag, __LINE__);
        // Copied while the locks keep the record in place.
        k.Copy(rec, pOut);
        return CssOpSuccess(op, __LINE__);
    });
}

// The request reference is const, but its members point into the caller's own request record. The
// alias, patterns, mode and heap are written through them, and the driver gets the whole record as
// Rec. That record must outlive this call.
int16_t CssList(const CssListKind& k, const char* pDBAliasName, const char* pCid, const char* pName, int16_t kind,
                const CssListReq& req, void** ppList, CSS_PHRTN phRDBMem)
{
    return CssOperation(k.Module, k.Func, [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pCid), Str(pName));
        if (!ppList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppList ? "phRDBMem" : "ppList");
        *ppList = nullptr;
        *phRDBMem = 0;
        ERR_ExtErr& e = op->pTd->Edata;
        // Writes the alias straight into the driver's request record, from where it is read back
        // below.
        int16_t rc = CssOpLocateAlias(op, pDBAliasName, "DBaliasName", req.pDBA);
        if (rc != 0)
            return rc;
        s_CSS_IntDBAlias* dba = *req.pDBA;
        // Runs before the range test on the kind, so an Admits function can be handed a value
        // outside 1 to KindMax.
        if (!k.Admits(dba, kind)) {
            KqtErrPush(&e, 0, CSSERR_INFO_UNAVAIL, k.GateText);
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__);
        }
        s_RDBConnCB* conn = nullptr;
        if ((rc = CssCtlgConn(dba, &conn)) != 0)
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        CSS_DBMSFvec* v = CssConnVec(conn);
        // HasMember reads the vector, so the null test has to come first. A missing vector and a
        // missing member give the same error as an alias that is not admitted.
        if (!v || !k.HasMember(v)) {
            KqtErrPush(&e, 0, CSSERR_INFO_UNAVAIL, k.GateText);
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__);
        }
        // The patterns are checked after the gate and the connection, so an unsupported database
        // is reported ahead of a bad pattern.
        if (BadPattern(k, pCid))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, k.CidParm);
        if (BadPattern(k, pName))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, k.NameParm);
        // A kind without a KindParm name skips this test. For the synonym list, with a maximum of
        // 3, the values 0 and 4 are refused.
        if (k.KindParm && (kind < 1 || kind > k.KindMax))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, k.KindParm);
        // strcpy checks no length. The BadPattern tests above keep both texts shorter than
        // CSS_NAME_LEN and must stay ahead of these copies.
        std::strcpy(req.CidName, pCid);
        std::strcpy(req.Name, pName);
        // The pointer is null for a request record that has no field for the kind.
        if (req.Kind)
            *req.Kind = kind;
        *req.SelMode = static_cast<int16_t>((HasWild(k, pCid) ? 1 : 0) + (HasWild(k, pName) ? 2 : 0));
        if ((rc = rdbgfloc()->RDBOpenRtnHeap(1, req.hListHeap, &op->hRtn)) != 0)
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        CssOpTrcDetail(op, __LINE__, "%s.%s.%s", dba->pName, req.CidName, req.Name);
        const char* tag = nullptr;
        rc = CssOpConsistentCall(op, conn, k.Tag, &tag, [&] { return k.Call(v, conn, req.Rec); });
        // The kind decides what an empty result means. The synonym list reports object not found,
        // while a kind with NotFound at 0 would go on and hand over an empty list.
        if (rc == CSSERR_CACHENOTFND)
            rc = k.NotFound;
        if (rc != 0)
            return CssOpBubble(op, rc, tag, __LINE__);
        // The list head is read through its pointer now, after the driver has had its chance to
        // fill it.
        return CssOpHandOver(op, ppList, *req.pFirst, phRDBMem, __LINE__);
    });
}

namespace {

// ---- synonyms and aliases described from the cache ------------------------------------

void CopySyn(const void* rec, void* out)
{
    // The casts are unchecked, so this function must stay paired with the locate routine that
    // returns this record type, as in kGetSyn. The text fields are copied as pointers into the
    // cached record.
    const auto* y = static_cast<const s_CSSIntSyn*>(rec);
    auto* o = static_cast<s_CSSSynonym*>(out);
    o->pOwner = y->pCid->pCIDName;
    o->pName = y->pName;
    o->pRefOwner = y->pRefOwner;
    o->pRefName = y->pRefName;
    o->pLink = y->pLink;
    o->RefType = y->RefType;
    // Derived from the presence of a link, not from a stored flag. A link that points to an empty
    // string would still give 'Y'.
    o->Remote = y->pLink ? 'Y' : 'N';
    o->Public = y->Public;
}

// Works like CopySyn for the alias record, with the location in place of the link and no Public
// flag.
void CopyAls(const void* rec, void* out)
{
    const auto* a = static_cast<const s_CSSIntAls*>(rec);
    auto* o = static_cast<s_CSSAlias*>(out);
    o->pOwner = a->pCid->pCIDName;
    o->pName = a->pName;
    o->pRefOwner = a->pRefOwner;
    o->pRefName = a->pRefName;
    o->pLocation = a->pLocation;
    o->RefType = a->RefType;
    o->Remote = a->pLocation ? 'Y' : 'N';
}

const CssLookupKind kGetSyn = {
    kModule, "CSSGetSynonym", "CSSLocateSyn",
    [](const char* d, const char* c, const char* n, void** r) {
        // The cast lets the typed locate routine store its record pointer in the void pointer of
        // CssLookup. CopySyn casts it back to the same type.
        return CSSLocateSyn(d, c, n, reinterpret_cast<s_CSSIntSyn**>(r));
    },
    CopySyn,
};

const CssLookupKind kGetAls = {
    kModule, "CSSGetAlias", "CSSLocateAls",
    [](const char* d, const char* c, const char* n, void** r) {
        return CSSLocateAls(d, c, n, reinterpret_cast<s_CSSIntAls**>(r));
    },
    CopyAls,
};

// ---- the synonym list ----------------------------------------------------------------------
const CssListKind kSynList = {
    kModule, "CSSSynList",
    [](const s_CSS_IntDBAlias* d, int16_t) {
        // The record type is ignored, so support depends on the database type alone.
        return d->DBMSType != DBMS_ODBC && d->DBMSType != DBMS_SYBASE && d->DBMSType != DBMS_MSSQL;
    },
    "NoDBMSSupport", true, "CreatorID", "NamePatern", "RecType", 3, "%_", CSSERR_OBJ_NOT_FOUND,
    "CSSDBMSGetSynList",
    [](const CSS_DBMSFvec* v) { return v->pCssGetSynList != nullptr; },
    [](const CSS_DBMSFvec* v, s_RDBConnCB* c, void* r) { return v->pCssGetSynList(c, static_cast<s_CSS_YLCtlRec*>(r)); },
};

}  // namespace

int16_t CSSGetSynonym(const char* pDBAliasName, const char* pCreatorID, const char* pSynName, s_CSSSynonym* pSynonym)
{
    return CssLookup(kGetSyn, pDBAliasName, pCreatorID, pSynName, pSynonym);
}

int16_t CSSGetAlias(const char* pDBAliasName, const char* pCreatorID, const char* pAlsName, s_CSSAlias* pAlias)
{
    return CssLookup(kGetAls, pDBAliasName, pCreatorID, pAlsName, pAlias);
}

// The request record lives on this stack frame, and the bundle built below gives CssList the
// addresses of its fields. This works because CssList finishes with them before it returns.
int16_t CSSSynList(const char* pDBAliasName, const char* pCidPattern, const char* pNamePattern, int16_t RecType,
                   s_CSSSynList** ppSynList, CSS_PHRTN phRDBMem)
{
    // Zeroed, so the list head is null if the driver leaves it alone.
    s_CSS_YLCtlRec r{};
    const CssListReq req{&r, &r.pDBA, &r.hListHeap, reinterpret_cast<void**>(&r.pSynList), &r.RecType, &r.SelMode,
                         r.CidName, r.SynName};
    return CssList(kSynList, pDBAliasName, pCidPattern, pNamePattern, RecType, req,
                   reinterpret_cast<void**>(ppSynList), phRDBMem);
}

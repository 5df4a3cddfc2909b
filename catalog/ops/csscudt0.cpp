// csscudt0 - the lists of user-defined types, rules and defaults whose
// creator and name match two patterns, as the driver lists them without
// caching them (CSSUdtList, CSSRuleList, CSSDfltList). Only '%' makes a
// pattern here: an underscore is part of the name.
#include "cssnobj.h"

namespace {

constexpr const char* kModule = "csscudt0";

// Rules and defaults are kept by SQL Server and Sybase only.
bool RulesKept(const s_CSS_IntDBAlias* d, int16_t) { return d->DBMSType == DBMS_MSSQL || d->DBMSType == DBMS_SYBASE; }

// User types also by DB2 UDB, and by DB2 for MVS from release 6.1.
bool UdtsKept(const s_CSS_IntDBAlias* d, int16_t)
{
    return d->DBMSType == DBMS_DB2UDB || d->DBMSType == DBMS_MSSQL || d->DBMSType == DBMS_SYBASE ||
           (d->DBMSType == DBMS_DB2MVS && d->DBAliasDBMSDLLVer > 5);
}

const CssListKind kUdtList = {
    kModule, "CSSUdtList", UdtsKept, "UDTs not supported by DBMS", false, "CreatorID", "UdtName", nullptr, 0, "%",
    CSSERR_UDT_NOT_FOUND, "CSSDBMSGetUdtList",
    [](const CSS_DBMSFvec* v) { return v->pCssGetUdtList != nullptr; },
    [](const CSS_DBMSFvec* v, s_RDBConnCB* c, void* r) { return v->pCssGetUdtList(c, static_cast<CSS_ULCtlRec*>(r)); },
};

const CssListKind kRuleList = {
    kModule, "CSSRuleList", RulesKept, "Rules not supported by DBMS", false, "CreatorID", "RuleName", nullptr, 0, "%",
    CSSERR_RULE_NOT_FOUND, "CSSDBMSGetRuleList",
    [](const CSS_DBMSFvec* v) { return v->pCssGetRuleList != nullptr; },
    [](const CSS_DBMSFvec* v, s_RDBConnCB* c, void* r) { return v->pCssGetRuleList(c, static_cast<CSS_LLCtlRec*>(r)); },
};

const CssListKind kDfltList = {
    kModule, "CSSDfltList", RulesKept, "Defaults not supported by DBMS", false, "CreatorID", "DefaultName", nullptr, 0,
    "%", CSSERR_DFLT_NOT_FOUND, "CSSDBMSGetDfltList",
    [](const CSS_DBMSFvec* v) { return v->pCssGetDfltList != nullptr; },
    [](const CSS_DBMSFvec* v, s_RDBConnCB* c, void* r) { return v->pCssGetDfltList(c, static_cast<CSS_ELCtlRec*>(r)); },
};

// The three records share their layout but for the first element's type.
template <class Rec, class Ele>
int16_t List(const CssListKind& k, const char* alias, const char* cid, const char* name, Ele** first, Rec& r,
             char* nameField, Ele** ppList, CSS_PHRTN phRDBMem)
{
    const CssListReq req{&r, &r.pDBA, &r.hListHeap, reinterpret_cast<void**>(first), nullptr, &r.SelMode, r.CidName,
                         nameField};
    return CssList(k, alias, cid, name, 0, req, reinterpret_cast<void**>(ppList), phRDBMem);
}

}  // namespace

int16_t CSSUdtList(const char* pDBAliasName, const char* pCreatorID, const char* pUdtName, s_CSSUdtList** ppUdtList,
                   CSS_PHRTN phRDBMem)
{
    CSS_ULCtlRec r{};
    return List(kUdtList, pDBAliasName, pCreatorID, pUdtName, &r.pUdtList, r, r.UdtName, ppUdtList, phRDBMem);
}

int16_t CSSRuleList(const char* pDBAliasName, const char* pCreatorID, const char* pRuleName,
                    s_CSSRuleList** ppRuleList, CSS_PHRTN phRDBMem)
{
    CSS_LLCtlRec r{};
    return List(kRuleList, pDBAliasName, pCreatorID, pRuleName, &r.pRuleList, r, r.RuleName, ppRuleList, phRDBMem);
}

int16_t CSSDfltList(const char* pDBAliasName, const char* pCreatorID, const char* pDfltName,
                    s_CSSDfltList** ppDfltList, CSS_PHRTN phRDBMem)
{
    CSS_ELCtlRec r{};
    return List(kDfltList, pDBAliasName, pCreatorID, pDfltName, &r.pDfltList, r, r.DfltName, ppDfltList, phRDBMem);
}

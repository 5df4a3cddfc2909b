// cssccsyn - synonyms (Oracle, Informix) and aliases (DB2 UDB, DB2 for MVS)
// cached under their creators on the pattern of the sequence cache: found by
// sunk name, read through the driver's pCssGetSynData on a miss. They stay
// until the cache is refreshed or reset.
#include "cssnobj.h"

namespace {

static_assert(offsetof(s_CSSIntSyn, pName) == offsetof(CssNobHead, pName) &&
              offsetof(s_CSSIntAls, pName) == offsetof(CssNobHead, pName) &&
              offsetof(s_CSSIntAls, pCid) == offsetof(CssNobHead, pCid));

void Prepare(CssNobLoad& l, char subType)
{
    l.Req.Syn = s_CSS_SynRec{};
    l.Req.Syn.pDBA = l.Dba;
    l.Req.Syn.SubType = subType;
    l.ReqOwner = l.Req.Syn.Owner;
    l.ReqName = l.Req.Syn.Name;
    l.ReqCidNum = &l.Req.Syn.CidIntId;
}

// The names of the answer, the link or location only when there is one.
int16_t SinkNames(CssNobLoad& l, const char** name, const char** refOwner, const char** refName, const char** where)
{
    s_CSS_SynRec& r = l.Req.Syn;
    r.RefOwner[CSS_NAME_LEN - 1] = r.RefName[CSS_NAME_LEN - 1] = r.RefLName[CSS_QUAL_LEN - 1] = '\0';
    ENV_ThrdDesc* td = l.Td;
    if (!CssNobSink(td, r.Name, name, "SynNames") || !CssNobSink(td, r.RefOwner, refOwner, "SynNames") ||
        !CssNobSink(td, r.RefName, refName, "SynNames"))
        return CSSERR_STRSINKFAIL;
    *where = nullptr;
    if (r.RefLName[0] && !CssNobSink(td, r.RefLName, where, "SynNames"))
        return CSSERR_STRSINKFAIL;
    return 0;
}

// What a synonym and an alias share: the names (`where` the link or the
// location) and the identities of the answer.
template <class Rec>
int16_t FillRef(CssNobLoad& l, Rec* x, const char** where)
{
    s_CSS_SynRec& r = l.Req.Syn;
    if (int16_t rc = SinkNames(l, &x->pName, &x->pRefOwner, &x->pRefName, where))
        return rc;
    x->DBMSIntId = r.DBMSIntId;
    x->RefIntId = r.RefIntId;
    x->RefType = r.RefType;
    return 0;
}

int16_t FillSyn(CssNobLoad& l, void* out)
{
    auto* y = static_cast<s_CSSIntSyn*>(out);
    if (int16_t rc = FillRef(l, y, &y->pLink))
        return rc;
    y->Public = l.Req.Syn.Public;
    if (CSS_DBMSFvec* v = CssAliasVector(l.Dba); v && v->pCssIntSYNProc)
        v->pCssIntSYNProc(y, &l.Req.Syn, 0);
    return 0;
}

int16_t FillAls(CssNobLoad& l, void* out)
{
    auto* a = static_cast<s_CSSIntAls*>(out);
    if (int16_t rc = FillRef(l, a, &a->pLocation))
        return rc;
    if (CSS_DBMSFvec* v = CssAliasVector(l.Dba); v && v->pCssIntALSProc)
        v->pCssIntALSProc(a, &l.Req.Syn, 0);
    return 0;
}

bool HasMember(const CSS_DBMSFvec* v) { return v->pCssGetSynData != nullptr; }
int16_t Ask(const CSS_DBMSFvec* v, CssNobLoad& l) { return v->pCssGetSynData(l.Conn, &l.Req.Syn); }

const CssNobKind kSyn = {
    "cssccsyn", "CSSLocateSyn", "CSSCacheAddSyn", "", "Locate Synonym Failure", "Add Synonym Failure", "",
    "Old CID", "New CID", false, CSS_GATE_SYNONYM, sizeof(s_CSSIntSyn), "",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pSyn); },
    [](CssNobLoad& l) { Prepare(l, 'S'); }, HasMember, Ask, FillSyn,
};

const CssNobKind kAls = {
    "cssccsyn", "CSSLocateAls", "CSSCacheAddAls", "", "Locate Alias Failure", "Add Alias Failure", "",
    "Old CID", "New CID", false, CSS_GATE_ALIAS, sizeof(s_CSSIntAls), "",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pAls); },
    [](CssNobLoad& l) { Prepare(l, 'A'); }, HasMember, Ask, FillAls,
};

}  // namespace

int16_t CSSLocateSyn(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntSyn** ppSyn)
{
    return CssNobLocate(kSyn, pDBAName, pCidName, pName, reinterpret_cast<void**>(ppSyn));
}

int16_t CSSCacheAddSyn(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntSyn** ppSyn)
{
    return CssNobAdd(kSyn, pDBA, pCid, pCrec, pName, reinterpret_cast<void**>(ppSyn));
}

int16_t CSSLocateAls(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntAls** ppAls)
{
    return CssNobLocate(kAls, pDBAName, pCidName, pName, reinterpret_cast<void**>(ppAls));
}

int16_t CSSCacheAddAls(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntAls** ppAls)
{
    return CssNobAdd(kAls, pDBA, pCid, pCrec, pName, reinterpret_cast<void**>(ppAls));
}

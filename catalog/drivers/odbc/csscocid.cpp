// csscocid - the ODBC catalog driver's escaping of names for catalog search
// patterns (CSSODBCV0210SrchPat) and its creator list (CSSODBCV0210CLst).
#include "cssoint.h"

#include <string>

namespace {

const KqtSite kPatSite{KQT_COMP_CSS, "csscocid", "CSSODBCV0210SrchPat"};

// The name with the escape character before each '%' and '_' (escape 0:
// unchanged); a name of 64 characters can so grow to 128.
std::string Escaped(const char* name, char esc)
{
    std::string out;
    for (const char* p = name ? name : ""; *p; ++p) {
        if (esc && (*p == '%' || *p == '_'))
            out += esc;
        out += *p;
    }
    return out;
}

// The first 64 characters of the working copy.
void PutCut(char* out, const std::string& work)
{
    if (!out)
        return;
    size_t n = std::min<size_t>(work.size(), CSO_NAME - 1);
    std::memcpy(out, work.data(), n);
    out[n] = '\0';
}

}  // namespace

void CSSODBCV0210SrchPat(void* hCtlgConn, const char* pInp_Cid, char* pOut_Cid, const char* pInp_Tbl,
                         char* pOut_Tbl)
{
    CssFrame fr;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kPatSite, "STDE", __LINE__, "%s.%s", pInp_Cid ? pInp_Cid : "", pInp_Tbl ? pInp_Tbl : "");
    auto* conn = static_cast<s_RDBConnCB*>(hCtlgConn);
    auto* cb = static_cast<s_DSQLOD_CONNCB*>(conn->pDBMSControlArea);
    char esc = cb ? cb->CatLikeEscapeChar : '\0';
    PutCut(pOut_Cid, Escaped(pInp_Cid, esc));
    PutCut(pOut_Tbl, Escaped(pInp_Tbl, esc));
}

int16_t CSSODBCV0210CLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* pCidLst)
{
    CsoCall c("csscocid", "CSSODBCV0210CLst", "CidList Failure", hCtlgConn);
    CSS_CLCtlRec* q = pCidLst;
    CsoEntry(c, __LINE__, "%s", q->CidName);
    if (!c.OwnerAllowed())
        return CsoUnsupported(c, "ODBC Driver Get CID List");
    if (CsoOpen(c, 0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);

    // The ODBC enumeration of owners. The catalog is the empty text rather
    // than null: some drivers (psqlODBC) list no owners for a null catalog.
    c.Step = CSO_TABLES;
    if (!CsoOk(SQLTables(c.Stmt[0], CsoArg(""), 0, CsoArg("%"), 1, CsoArg(""), 0, CsoArg(""), 0)))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_TABLES), __LINE__);
    char owner[CSO_NAME] = "";
    SQLLEN ownerLen = 0;
    if (!CsoBind(c, 0, 2, SQL_C_CHAR, owner, sizeof owner, &ownerLen))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);

    int32_t count = 0;
    s_CSS_CidRec** next = &q->pCidRecs;
    for (int f; (f = CsoFetch(c, 0)) != 0;) {
        if (f < 0)
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        char name[CSO_NAME];
        CsoName(name, owner, ownerLen);
        if (cssgfloc()->pCSSLikeString(name, q->CidName) == 1) {
            auto* e = static_cast<s_CSS_CidRec*>(CsoElement(q->hListHeap, sizeof(s_CSS_CidRec)));
            if (!e)
                return CsoNoElement(c, KQT_FAILED, __LINE__, "GetColEle Cid=%s", q->CidName);
            std::memcpy(e->CName, name, sizeof name);
            e->pDBA = q->pDBA;
            *next = e;
            next = &e->pNext;
            ++count;
        }
        owner[0] = '\0';
        ownerLen = 0;
    }
    if (count == 0)
        return CsoNotFound(c, true, __LINE__, "Cid=%s", q->CidName);
    q->NumRecs = count;
    return CsoFinish(c, __LINE__);
}

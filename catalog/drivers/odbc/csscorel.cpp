// csscorel - relationships through ODBC: the ODBC catalog driver serves no
// relationship links, constraint detail or foreign key lists (7005).
#include "cssoint.h"
#include "cssrel.h"

namespace {

const char* AliasName(const s_CSS_IntDBAlias* a) { return a && a->pName ? a->pName : ""; }
const char* CidName(const s_CSS_IntCID* c) { return c && c->pCIDName ? c->pCIDName : ""; }
const char* TblName(const s_CSS_IntTbl* t) { return t && t->pTblName ? t->pTblName : ""; }

int16_t NotServed(CsoCall& c, const char* text)
{
    CsoSetError(c, CSSERR_INFO_UNAVAIL, text);
    return c.Fr.Result(CSSERR_INFO_UNAVAIL);
}

}  // namespace

int16_t CSSODBCV0210GRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet* pBRel)
{
    CsoCall c("csscorel", "CSSODBCV0210GRel", "", hCtlgConn);
    CsoEntry(c, __LINE__, "%s.%s", AliasName(pBRel->pDBA), pBRel->pCIDName ? pBRel->pCIDName : "");
    return NotServed(c, "ODBC Driver Get CID RelLinks");
}

int16_t CSSODBCV0210GCon(CSS_HCONN hCtlgConn, CSS_RelConSet* pBCon)
{
    CsoCall c("csscorel", "CSSODBCV0210GCon", "", hCtlgConn);
    // The parent's creator and table, then the dependent's.
    CsoEntry(c, __LINE__, "%s.%s.%s.%s", CidName(pBCon->pPCID), TblName(pBCon->pPTBL), CidName(pBCon->pDCID),
             TblName(pBCon->pDTBL));
    return NotServed(c, "ODBC Driver Get Constraint");
}

// The foreign key list request carries nothing this driver reads.
int16_t CSSODBCV0210RLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec*)
{
    CsoCall c("csscorel", "CSSODBCV0210RLst", "", hCtlgConn);
    CsoEntry(c, __LINE__, "%s.%s.%s.%s", "", "", "", "");
    return NotServed(c, "ODBC Driver FKList");
}

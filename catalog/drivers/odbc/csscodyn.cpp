// csscodyn - binding of the ODBC catalog driver: QHdynamn fills the members
// of the driver vector that catalog services placed in its anchor for
// DBMSDLLVer 16, and clears the same members again when unbound. The 23 get
// and list members the driver does not serve are never written.
#include "cssoint.h"

namespace {

void Fill(CSS_DBMSFvec* v, bool b)
{
    v->pDBMSImpColVec = nullptr;   // no column-vector block
    CsoPut(v->pCssGetTblRec, CSSODBCV0210GTbl, b);
    CsoPut(v->pCssExpTblRec, CSSODBCV0210ETbl, b);
    CsoPut(v->pCssGetIdxRec, CSSODBCV0210GIdx, b);
    CsoPut(v->pCssGetPKDRec, CSSODBCV0210GPKd, b);
    CsoPut(v->pCssGetRelSet, CSSODBCV0210GRel, b);
    CsoPut(v->pCssGetConSet, CSSODBCV0210GCon, b);
    CsoPut(v->pCssGetColRec, CSSODBCV0210GCol, b);
    CsoPut(v->pCssExpColRec, CSSODBCV0210ECol, b);
    CsoPut(v->pCssGetTblList, CSSODBCV0210TLst, b);
    CsoPut(v->pCssGetPKDList, CSSODBCV0210PLst, b);
    CsoPut(v->pCssGetRelList, CSSODBCV0210RLst, b);
    CsoPut(v->pCssGetCidList, CSSODBCV0210CLst, b);
    CsoFillNoOps(v, b);
}

}  // namespace

void QHdynamn(int16_t mode)
{
    CssFrame fr;
    CSS_DescBlk* anchor = CsoAnchor();
    CSS_DBMSFvec* v = anchor ? anchor->pDBMSVec[DBMSDLLVER_ODBC] : nullptr;
    if (v && (mode == 1 || mode == 2))
        Fill(v, mode == 1);
}

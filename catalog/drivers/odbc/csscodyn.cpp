// csscodyn - binding of the ODBC catalog driver: QHdynamn fills the members
// of the driver vector that catalog services placed in its anchor for
// DBMSDLLVer 16, and clears the same members again when unbound. The 23 get
// and list members the driver does not serve are never written.
#include "cssoint.h"

namespace {

template <class F, class G>
void Put(F& slot, G fn, bool bind)
{
    slot = bind ? fn : nullptr;
}

void Fill(CSS_DBMSFvec* v, bool b)
{
    v->pDBMSImpColVec = nullptr;   // no column-vector block
    Put(v->pCssGetTblRec, CSSODBCV0210GTbl, b);
    Put(v->pCssExpTblRec, CSSODBCV0210ETbl, b);
    Put(v->pCssGetIdxRec, CSSODBCV0210GIdx, b);
    Put(v->pCssGetPKDRec, CSSODBCV0210GPKd, b);
    Put(v->pCssGetRelSet, CSSODBCV0210GRel, b);
    Put(v->pCssGetConSet, CSSODBCV0210GCon, b);
    Put(v->pCssGetColRec, CSSODBCV0210GCol, b);
    Put(v->pCssExpColRec, CSSODBCV0210ECol, b);
    Put(v->pCssGetTblList, CSSODBCV0210TLst, b);
    Put(v->pCssGetPKDList, CSSODBCV0210PLst, b);
    Put(v->pCssGetRelList, CSSODBCV0210RLst, b);
    Put(v->pCssGetCidList, CSSODBCV0210CLst, b);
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

// cssci92d - binding of an Informix driver: QHdynamn writes the 80 members
// of the driver vector that catalog services placed in its anchor for this
// release (ten stay null) and builds the column-vector block
// "InformixColVec" from the release's row tables; unbinding clears the
// members and gives the block back.
#include "cssifx.h"
#include "cssdrvx.h"

namespace {

void Fill(CSS_DBMSFvec* v, bool b)
{
    CssDrvSet(v->pCssGetTblRec, IfxGTbl, b);
    CssDrvSet(v->pCssExpTblRec, IfxETbl, b);
    CssDrvSet(v->pCssGetIdxRec, IfxGIdx, b);
    CssDrvSet(v->pCssGetPKDRec, IfxGPKd, b);
    CssDrvSet(v->pCssGetRelSet, IfxGRel, b);
    CssDrvSet(v->pCssGetConSet, IfxGCon, b);
    CssDrvSet(v->pCssGetColRec, IfxGCol, b);
    CssDrvSet(v->pCssExpColRec, IfxECol, b);
    v->pCssGetUdtData = nullptr;
    CssDrvSet(v->pCssGetTblList, IfxTLst, b);
    CssDrvSet(v->pCssGetPKDList, IfxPLst, b);
    CssDrvSet(v->pCssGetRelList, IfxRLst, b);
    CssDrvSet(v->pCssGetCidList, IfxCLst, b);
    CssDrvSet(v->pCssGetChkData, IfxGChk, b);
    v->pCssGetRulData = nullptr;
    v->pCssGetDftData = nullptr;
    CssDrvSet(v->pCssGetSpcData, IfxGSpc, b);
    CssDrvSet(v->pCssGetSpcList, IfxSLst, b);
    v->pCssGetDbnList = nullptr;
    CssDrvSet(v->pCssGetIdxList, IfxILst, b);
    CssDrvSet(v->pCssGetDbmSign, IfxGSig, b);
    CssDrvSet(v->pCssChkNameSpc, IfxCNSp, b);
    CssDrvSet(v->pCssExeDbmsSrv, IfxESrv, b);
    v->pCssGetSeqRec = nullptr;
    v->pCssGetSeqList = nullptr;
    CssDrvSet(v->pCssGetTrgData, IfxGTri, b);
    CssDrvSet(v->pCssGetPrcData, IfxGPrc, b);
    CssDrvSet(v->pCssGetPrcList, IfxFLst, b);
    CssDrvSet(v->pCssGetSynData, IfxGSyn, b);
    CssDrvSet(v->pCssGetSynList, IfxYLst, b);
    CssDrvSet(v->pCssGetVueText, IfxVTxt, b);
    v->pCssGetErrMsg = nullptr;
    v->pCssGetUdtList = nullptr;
    v->pCssGetRuleList = nullptr;
    v->pCssGetDfltList = nullptr;
    CssDrvSet(v->pCssIntTBLProc, IfxIntTBL, b);
    CssDrvSet(v->pCssIntCOLProc, IfxIntCOL, b);
    CssDrvSet(v->pCssIntIDXProc, IfxIntIDX, b);
    CssDrvSet(v->pCssIntTSPProc, IfxIntTSP, b);
    CssDrvSet(v->pCssDdlTBLProc, IfxDdlTBL, b);
    CssDrvSet(v->pCssDdlCOLProc, IfxDdlCOL, b);
    CssDrvSet(v->pCssDdlIDXProc, IfxDdlIDX, b);
    CssDrvSet(v->pCssDdlUNQProc, IfxDdlUNQ, b);
    CssDrvSet(v->pCssDdlPKDProc, IfxDdlPKD, b);
    CssDrvSet(v->pCssDdlRELProc, IfxDdlREL, b);
    CssDrvSet(v->pCssDdlCHKProc, IfxDdlCHK, b);
    CssDrvSet(v->pCssDdlSYNProc, IfxDdlSYN, b);
    CssDrvSet(v->pCssDdlTRIProc, IfxDdlTRI, b);
    IfxFillTraceOnly(v, b);
}

// The driver's block while it is bound (see CssDrvBind).
FRM_FootPrint* g_block = nullptr;

FRM_FootPrint* Build()
{
    uint8_t ver = IfxRel().Ver;
    auto* blk = CssDrvNewBlock<CSS_IFX_ColVec>("InformixColVec", IfxBlockSize(ver), IFX_VSTG_POOL,
                                               IfxRowTables(ver), IFX_LIST_COUNT);
    // The violations row's columns may be null: each has its indicator
    // before it (216 bytes; 7.23: 76), where the procedures' rows have none.
    int32_t len = 0;
    if (blk && blk->p[IFX_VIOREC])
        rdbgfloc()->RDBCalcColList(blk->p[IFX_VIOREC], &len);
    return blk ? &blk->Header : nullptr;
}

}  // namespace

void QHdynamn(int16_t mode)
{
    CssDrvBind(mode, IfxRel().Ver, Fill, Build, &g_block, IFX_VSTG_POOL);
}

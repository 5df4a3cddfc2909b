// csscmdyn - binding of a SQL Server driver: QHdynamn writes the 80 members
// of the driver vector that catalog services placed in its anchor for this
// release (six stay null) and builds the column-vector block from the
// release's row tables; unbinding clears the members and gives the block back.
#include "cssmint.h"

namespace {

void Fill(CSS_DBMSFvec* v, bool b)
{
    CssDrvSet(v->pCssGetTblRec, MssGTbl, b);
    CssDrvSet(v->pCssExpTblRec, MssETbl, b);
    CssDrvSet(v->pCssGetIdxRec, MssGIdx, b);
    CssDrvSet(v->pCssGetPKDRec, MssGPKd, b);
    CssDrvSet(v->pCssGetRelSet, MssGRel, b);
    CssDrvSet(v->pCssGetConSet, MssGCon, b);
    CssDrvSet(v->pCssGetColRec, MssGCol, b);
    CssDrvSet(v->pCssExpColRec, MssECol, b);
    CssDrvSet(v->pCssGetUdtData, MssGUdt, b);
    CssDrvSet(v->pCssGetTblList, MssTLst, b);
    CssDrvSet(v->pCssGetPKDList, MssPLst, b);
    CssDrvSet(v->pCssGetRelList, MssRLst, b);
    CssDrvSet(v->pCssGetCidList, MssCLst, b);
    CssDrvSet(v->pCssGetChkData, MssGChk, b);
    CssDrvSet(v->pCssGetRulData, MssGRul, b);
    CssDrvSet(v->pCssGetDftData, MssGDft, b);
    CssDrvSet(v->pCssGetSpcData, MssGSpc, b);
    CssDrvSet(v->pCssGetSpcList, MssSLst, b);
    v->pCssGetDbnList = nullptr;
    CssDrvSet(v->pCssGetIdxList, MssILst, b);
    CssDrvSet(v->pCssGetDbmSign, MssGSig, b);
    CssDrvSet(v->pCssChkNameSpc, MssCNSp, b);
    CssDrvSet(v->pCssExeDbmsSrv, MssESrv, b);
    v->pCssGetSeqRec = nullptr;
    v->pCssGetSeqList = nullptr;
    CssDrvSet(v->pCssGetTrgData, MssGTri, b);
    CssDrvSet(v->pCssGetPrcData, MssGPrc, b);
    CssDrvSet(v->pCssGetPrcList, MssFLst, b);
    v->pCssGetSynData = nullptr;
    v->pCssGetSynList = nullptr;
    CssDrvSet(v->pCssGetVueText, MssVTxt, b);
    v->pCssGetErrMsg = nullptr;
    CssDrvSet(v->pCssGetUdtList, MssULst, b);
    CssDrvSet(v->pCssGetRuleList, MssLLst, b);
    CssDrvSet(v->pCssGetDfltList, MssELst, b);
    CssDrvSet(v->pCssIntTBLProc, MssIntTBL, b);
    CssDrvSet(v->pCssIntCOLProc, MssIntCOL, b);
    CssDrvSet(v->pCssIntIDXProc, MssIntIDX, b);
    CssDrvSet(v->pCssIntPKDProc, MssIntPKD, b);
    CssDrvSet(v->pCssIntCHKProc, MssIntCHK, b);
    CssDrvSet(v->pCssIntTRIProc, MssIntTRI, b);
    CssDrvSet(v->pCssIntRELProc, MssIntREL, b);
    CssDrvSet(v->pCssIntPRCProc, MssNop::IntPRC, b);
    CssDrvSet(v->pCssIntFUNProc, MssNop::IntFUN, b);
    CssDrvSet(v->pCssIntPKGProc, MssNop::IntPKG, b);
    CssDrvSet(v->pCssIntUDTProc, MssNop::IntUDT, b);
    CssDrvSet(v->pCssIntRULProc, MssNop::IntRUL, b);
    CssDrvSet(v->pCssIntDFTProc, MssNop::IntDFT, b);
    CssDrvSet(v->pCssDdlTBLProc, MssDdlTBL, b);
    CssDrvSet(v->pCssDdlCOLProc, MssDdlCOL, b);
    CssDrvSet(v->pCssDdlIDXProc, MssDdlIDX, b);
    CssDrvSet(v->pCssDdlUNQProc, MssDdlUNQ, b);
    CssDrvSet(v->pCssDdlPKDProc, MssDdlPKD, b);
    CssDrvSet(v->pCssDdlCHKProc, MssDdlCHK, b);
    CssDrvSet(v->pCssDdlTRIProc, MssDdlTRI, b);
    CssDrvSet(v->pCssDdlRELProc, MssDdlREL, b);
    CssDrvSet(v->pCssDdlPRCProc, MssNop::DdlPRC, b);
    CssDrvSet(v->pCssDdlFUNProc, MssNop::DdlFUN, b);
    CssDrvSet(v->pCssDdlPKGProc, MssNop::DdlPKG, b);
    CssDrvSet(v->pCssDdlUDTProc, MssNop::DdlUDT, b);
    CssDrvSet(v->pCssDdlRULProc, MssNop::DdlRUL, b);
    CssDrvSet(v->pCssDdlDFTProc, MssNop::DdlDFT, b);
    MssFillNoOps(v, b);
}

// The driver's block while it is bound.
FRM_FootPrint* g_block = nullptr;

// The block of the release: the header, the pointers, one area per list.
FRM_FootPrint* Build()
{
    const MssTraits& r = MssRel();
    auto* blk = MssNewBlock<CSS_MSS_ColVec>("SqlServerColVec", MssBlockSize(r), r.Block, r.BlockCount);
    return blk ? &blk->Header : nullptr;
}

}  // namespace

void QHdynamn(int16_t mode)
{
    MssBind(mode, Fill, Build, &g_block);
}

// csscmdyn - binding of a SQL Server driver: QHdynamn writes the 80 members
// of the driver vector that catalog services placed in its anchor for this
// release (six stay null) and builds the column-vector block from the
// release's row tables; unbinding clears the members and gives the block back.
#include "cssmint.h"

namespace {

template <class F, class G>
void Put(F& slot, G fn, bool bind)
{
    MssSet(slot, fn, bind);
}

void Fill(CSS_DBMSFvec* v, bool b)
{
    Put(v->pCssGetTblRec, MssGTbl, b);
    Put(v->pCssExpTblRec, MssETbl, b);
    Put(v->pCssGetIdxRec, MssGIdx, b);
    Put(v->pCssGetPKDRec, MssGPKd, b);
    Put(v->pCssGetRelSet, MssGRel, b);
    Put(v->pCssGetConSet, MssGCon, b);
    Put(v->pCssGetColRec, MssGCol, b);
    Put(v->pCssExpColRec, MssECol, b);
    Put(v->pCssGetUdtData, MssGUdt, b);
    Put(v->pCssGetTblList, MssTLst, b);
    Put(v->pCssGetPKDList, MssPLst, b);
    Put(v->pCssGetRelList, MssRLst, b);
    Put(v->pCssGetCidList, MssCLst, b);
    Put(v->pCssGetChkData, MssGChk, b);
    Put(v->pCssGetRulData, MssGRul, b);
    Put(v->pCssGetDftData, MssGDft, b);
    Put(v->pCssGetSpcData, MssGSpc, b);
    Put(v->pCssGetSpcList, MssSLst, b);
    v->pCssGetDbnList = nullptr;
    Put(v->pCssGetIdxList, MssILst, b);
    Put(v->pCssGetDbmSign, MssGSig, b);
    Put(v->pCssChkNameSpc, MssCNSp, b);
    Put(v->pCssExeDbmsSrv, MssESrv, b);
    v->pCssGetSeqRec = nullptr;
    v->pCssGetSeqList = nullptr;
    Put(v->pCssGetTrgData, MssGTri, b);
    Put(v->pCssGetPrcData, MssGPrc, b);
    Put(v->pCssGetPrcList, MssFLst, b);
    v->pCssGetSynData = nullptr;
    v->pCssGetSynList = nullptr;
    Put(v->pCssGetVueText, MssVTxt, b);
    v->pCssGetErrMsg = nullptr;
    Put(v->pCssGetUdtList, MssULst, b);
    Put(v->pCssGetRuleList, MssLLst, b);
    Put(v->pCssGetDfltList, MssELst, b);
    Put(v->pCssIntTBLProc, MssIntTBL, b);
    Put(v->pCssIntCOLProc, MssIntCOL, b);
    Put(v->pCssIntIDXProc, MssIntIDX, b);
    Put(v->pCssIntPKDProc, MssIntPKD, b);
    Put(v->pCssIntCHKProc, MssIntCHK, b);
    Put(v->pCssIntTRIProc, MssIntTRI, b);
    Put(v->pCssIntRELProc, MssIntREL, b);
    Put(v->pCssIntPRCProc, MssIntPRC, b);
    Put(v->pCssIntFUNProc, MssIntFUN, b);
    Put(v->pCssIntPKGProc, MssIntPKG, b);
    Put(v->pCssIntUDTProc, MssIntUDT, b);
    Put(v->pCssIntRULProc, MssIntRUL, b);
    Put(v->pCssIntDFTProc, MssIntDFT, b);
    Put(v->pCssDdlTBLProc, MssDdlTBL, b);
    Put(v->pCssDdlCOLProc, MssDdlCOL, b);
    Put(v->pCssDdlIDXProc, MssDdlIDX, b);
    Put(v->pCssDdlUNQProc, MssDdlUNQ, b);
    Put(v->pCssDdlPKDProc, MssDdlPKD, b);
    Put(v->pCssDdlCHKProc, MssDdlCHK, b);
    Put(v->pCssDdlTRIProc, MssDdlTRI, b);
    Put(v->pCssDdlRELProc, MssDdlREL, b);
    Put(v->pCssDdlPRCProc, MssDdlPRC, b);
    Put(v->pCssDdlFUNProc, MssDdlFUN, b);
    Put(v->pCssDdlPKGProc, MssDdlPKG, b);
    Put(v->pCssDdlUDTProc, MssDdlUDT, b);
    Put(v->pCssDdlRULProc, MssDdlRUL, b);
    Put(v->pCssDdlDFTProc, MssDdlDFT, b);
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

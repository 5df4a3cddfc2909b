// cssci92d - binding of an Informix driver: QHdynamn writes the 80 members
// of the driver vector that catalog services placed in its anchor for this
// release (ten stay null) and builds the column-vector block
// "InformixColVec" from the release's row tables; unbinding clears the
// members and gives the block back. Members that later work of this driver
// brings answer 7005 naming themselves, so that catalog services keeps the
// driver for what it serves already.
#include "cssifx.h"
#include "cssdrvx.h"

namespace {

// The members of later work by their place here (some have come since).
const char* const kLater[] = {"GIdx", "GPKd", "GRel", "GCon", "PLst", "RLst", "CLst", "GChk", "GSpc", "SLst",
                              "ILst", "GSig", "CNSp", "ESrv", "GTri", "GPrc", "FLst", "GSyn", "YLst", "IntIDX",
                              "IntTSP", "DdlIDX", "DdlUNQ", "DdlPKD", "DdlREL", "DdlCHK", "DdlSYN", "DdlTRI"};

template <int N, class Slot>
void PutLater(Slot& slot, bool bind)
{
    CssDrvSetLater<IfxNotYet, kLater, N>(slot, bind);
}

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
    PutLater<6>(v->pCssGetCidList, b);
    CssDrvSet(v->pCssGetChkData, IfxGChk, b);
    v->pCssGetRulData = nullptr;
    v->pCssGetDftData = nullptr;
    PutLater<8>(v->pCssGetSpcData, b);
    PutLater<9>(v->pCssGetSpcList, b);
    v->pCssGetDbnList = nullptr;
    CssDrvSet(v->pCssGetIdxList, IfxILst, b);
    PutLater<11>(v->pCssGetDbmSign, b);
    PutLater<12>(v->pCssChkNameSpc, b);
    PutLater<13>(v->pCssExeDbmsSrv, b);
    v->pCssGetSeqRec = nullptr;
    v->pCssGetSeqList = nullptr;
    PutLater<14>(v->pCssGetTrgData, b);
    PutLater<15>(v->pCssGetPrcData, b);
    PutLater<16>(v->pCssGetPrcList, b);
    PutLater<17>(v->pCssGetSynData, b);
    PutLater<18>(v->pCssGetSynList, b);
    CssDrvSet(v->pCssGetVueText, IfxVTxt, b);
    v->pCssGetErrMsg = nullptr;
    v->pCssGetUdtList = nullptr;
    v->pCssGetRuleList = nullptr;
    v->pCssGetDfltList = nullptr;
    CssDrvSet(v->pCssIntTBLProc, IfxIntTBL, b);
    CssDrvSet(v->pCssIntCOLProc, IfxIntCOL, b);
    CssDrvSet(v->pCssIntIDXProc, IfxIntIDX, b);
    PutLater<20>(v->pCssIntTSPProc, b);
    CssDrvSet(v->pCssDdlTBLProc, IfxDdlTBL, b);
    CssDrvSet(v->pCssDdlCOLProc, IfxDdlCOL, b);
    CssDrvSet(v->pCssDdlIDXProc, IfxDdlIDX, b);
    CssDrvSet(v->pCssDdlUNQProc, IfxDdlUNQ, b);
    CssDrvSet(v->pCssDdlPKDProc, IfxDdlPKD, b);
    CssDrvSet(v->pCssDdlRELProc, IfxDdlREL, b);
    CssDrvSet(v->pCssDdlCHKProc, IfxDdlCHK, b);
    PutLater<26>(v->pCssDdlSYNProc, b);
    PutLater<27>(v->pCssDdlTRIProc, b);
    IfxFillTraceOnly(v, b);
}
static_assert(std::size(kLater) == 28);

// The driver's block while it is bound (see CssDrvBind).
FRM_FootPrint* g_block = nullptr;

FRM_FootPrint* Build()
{
    uint8_t ver = IfxRel().Ver;
    auto* blk = CssDrvNewBlock<CSS_IFX_ColVec>("InformixColVec", IfxBlockSize(ver), IFX_VSTG_POOL,
                                               IfxRowTables(ver), IFX_LIST_COUNT);
    return blk ? &blk->Header : nullptr;
}

}  // namespace

void QHdynamn(int16_t mode)
{
    CssDrvBind(mode, IfxRel().Ver, Fill, Build, &g_block, IFX_VSTG_POOL);
}

// csscsdyn - binding of a Sybase driver: QHdynamn writes the 80 members of
// the driver vector that catalog services placed in its anchor for this
// release (six stay null) and builds the column-vector block "SyBaseColVec"
// from the release's row tables; unbinding clears the members and gives the
// block back. But the creator, table, segment and user type lists, the
// signature and the user type lookup, every member is the SQL Server
// drivers' on this family's traits.
#include "cssyint.h"

namespace {

template <class F, class G>
void Set(F& slot, G fn, bool bind)
{
    MssSet(slot, fn, bind);
}

void Members(CSS_DBMSFvec* v, bool b)
{
    Set(v->pCssGetTblRec, MssGTbl, b);
    Set(v->pCssExpTblRec, MssETbl, b);
    Set(v->pCssGetIdxRec, MssGIdx, b);
    Set(v->pCssGetPKDRec, MssGPKd, b);
    Set(v->pCssGetRelSet, MssGRel, b);
    Set(v->pCssGetConSet, MssGCon, b);
    Set(v->pCssGetColRec, MssGCol, b);
    Set(v->pCssExpColRec, MssECol, b);
    Set(v->pCssGetUdtData, SybGUdt, b);
    Set(v->pCssGetTblList, SybTLst, b);
    Set(v->pCssGetPKDList, MssPLst, b);
    Set(v->pCssGetRelList, MssRLst, b);
    Set(v->pCssGetCidList, SybCLst, b);
    Set(v->pCssGetChkData, MssGChk, b);
    Set(v->pCssGetRulData, MssGRul, b);
    Set(v->pCssGetDftData, MssGDft, b);
    Set(v->pCssGetSpcData, SybGSpc, b);
    Set(v->pCssGetSpcList, SybSLst, b);
    v->pCssGetDbnList = nullptr;
    Set(v->pCssGetIdxList, MssILst, b);
    Set(v->pCssGetDbmSign, SybGSig, b);
    Set(v->pCssChkNameSpc, MssCNSp, b);
    Set(v->pCssExeDbmsSrv, MssESrv, b);
    v->pCssGetSeqRec = nullptr;
    v->pCssGetSeqList = nullptr;
    Set(v->pCssGetTrgData, MssGTri, b);
    Set(v->pCssGetPrcData, MssGPrc, b);
    Set(v->pCssGetPrcList, MssFLst, b);
    v->pCssGetSynData = nullptr;
    v->pCssGetSynList = nullptr;
    Set(v->pCssGetVueText, MssVTxt, b);
    v->pCssGetErrMsg = nullptr;
    Set(v->pCssGetUdtList, SybULst, b);
    Set(v->pCssGetRuleList, MssLLst, b);
    Set(v->pCssGetDfltList, MssELst, b);
    Set(v->pCssIntTBLProc, MssIntTBL, b);
    Set(v->pCssIntCOLProc, MssIntCOL, b);
    Set(v->pCssIntIDXProc, MssIntIDX, b);
    Set(v->pCssIntPKDProc, MssIntPKD, b);
    Set(v->pCssIntCHKProc, MssIntCHK, b);
    Set(v->pCssIntTRIProc, MssIntTRI, b);
    Set(v->pCssIntRELProc, MssIntREL, b);
    Set(v->pCssIntPRCProc, MssNop::IntPRC, b);
    Set(v->pCssIntFUNProc, MssNop::IntFUN, b);
    Set(v->pCssIntPKGProc, MssNop::IntPKG, b);
    Set(v->pCssIntUDTProc, MssNop::IntUDT, b);
    Set(v->pCssIntRULProc, MssNop::IntRUL, b);
    Set(v->pCssIntDFTProc, MssNop::IntDFT, b);
    Set(v->pCssDdlTBLProc, MssDdlTBL, b);
    Set(v->pCssDdlCOLProc, MssDdlCOL, b);
    Set(v->pCssDdlIDXProc, MssDdlIDX, b);
    Set(v->pCssDdlUNQProc, MssDdlUNQ, b);
    Set(v->pCssDdlPKDProc, MssDdlPKD, b);
    Set(v->pCssDdlCHKProc, MssDdlCHK, b);
    Set(v->pCssDdlTRIProc, MssDdlTRI, b);
    Set(v->pCssDdlRELProc, MssDdlREL, b);
    Set(v->pCssDdlPRCProc, MssDdlPRC, b);
    Set(v->pCssDdlFUNProc, MssNop::DdlFUN, b);
    Set(v->pCssDdlPKGProc, MssNop::DdlPKG, b);
    Set(v->pCssDdlUDTProc, MssNop::DdlUDT, b);
    Set(v->pCssDdlRULProc, MssNop::DdlRUL, b);
    Set(v->pCssDdlDFTProc, MssNop::DdlDFT, b);
    // Aliases, synonyms, sequences and the storage objects but segments:
    // nothing to do, as in the SQL Server drivers.
    MssFillNoOps(v, b);
}

// The block while the driver is bound.
FRM_FootPrint* g_block = nullptr;

// The header, the pointers and one area per list of the release.
FRM_FootPrint* Build()
{
    const SybTraits& r = SybRel();
    auto* blk = MssNewBlock<CSS_SYB_ColVec>("SyBaseColVec", SybBlockSize(r), r.Block, r.BlockCount);
    return blk ? &blk->Header : nullptr;
}

}  // namespace

void QHdynamn(int16_t mode)
{
    MssBind(mode, Members, Build, &g_block);
}

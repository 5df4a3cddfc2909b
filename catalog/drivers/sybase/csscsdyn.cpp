// csscsdyn - binding of a Sybase driver: QHdynamn writes the 80 members of
// the driver vector that catalog services placed in its anchor for this
// release (six stay null) and builds the column-vector block "SyBaseColVec"
// from the release's row tables; unbinding clears the members and gives the
// block back. Tables, columns, indexes, keys and relationships are the SQL
// Server drivers' members on this family's traits; members of later work
// answer 7005 naming themselves.
#include "cssyint.h"

namespace {

// The members of later work, in vector order.
const char* const kLater[] = {"GChk", "GRul", "GDft", "CNSp", "ESrv", "GTri", "GPrc", "FLst", "LLst", "ELst",
                              "IntCHK", "IntTRI", "IntPRC", "IntFUN", "IntPKG", "IntRUL", "IntDFT", "DdlCHK",
                              "DdlTRI", "DdlPRC", "DdlFUN", "DdlPKG", "DdlRUL", "DdlDFT"};

// Member `slot` of later work: 7005 naming itself when binding, else null.
template <int N, class R, class... A>
void SetLater(R (*&slot)(A...), bool bind)
{
    MssSetLater<kLater, N>(slot, bind);
}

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
    SetLater<0>(v->pCssGetChkData, b);
    SetLater<1>(v->pCssGetRulData, b);
    SetLater<2>(v->pCssGetDftData, b);
    Set(v->pCssGetSpcData, SybGSpc, b);
    Set(v->pCssGetSpcList, SybSLst, b);
    v->pCssGetDbnList = nullptr;
    Set(v->pCssGetIdxList, MssILst, b);
    Set(v->pCssGetDbmSign, SybGSig, b);
    SetLater<3>(v->pCssChkNameSpc, b);
    SetLater<4>(v->pCssExeDbmsSrv, b);
    v->pCssGetSeqRec = nullptr;
    v->pCssGetSeqList = nullptr;
    SetLater<5>(v->pCssGetTrgData, b);
    SetLater<6>(v->pCssGetPrcData, b);
    SetLater<7>(v->pCssGetPrcList, b);
    v->pCssGetSynData = nullptr;
    v->pCssGetSynList = nullptr;
    Set(v->pCssGetVueText, MssVTxt, b);
    v->pCssGetErrMsg = nullptr;
    Set(v->pCssGetUdtList, SybULst, b);
    SetLater<8>(v->pCssGetRuleList, b);
    SetLater<9>(v->pCssGetDfltList, b);
    Set(v->pCssIntTBLProc, MssIntTBL, b);
    Set(v->pCssIntCOLProc, MssIntCOL, b);
    Set(v->pCssIntIDXProc, MssIntIDX, b);
    Set(v->pCssIntPKDProc, MssIntPKD, b);
    SetLater<10>(v->pCssIntCHKProc, b);
    SetLater<11>(v->pCssIntTRIProc, b);
    Set(v->pCssIntRELProc, MssIntREL, b);
    SetLater<12>(v->pCssIntPRCProc, b);
    SetLater<13>(v->pCssIntFUNProc, b);
    SetLater<14>(v->pCssIntPKGProc, b);
    Set(v->pCssIntUDTProc, MssNop::IntUDT, b);
    SetLater<15>(v->pCssIntRULProc, b);
    SetLater<16>(v->pCssIntDFTProc, b);
    Set(v->pCssDdlTBLProc, MssDdlTBL, b);
    Set(v->pCssDdlCOLProc, MssDdlCOL, b);
    Set(v->pCssDdlIDXProc, MssDdlIDX, b);
    Set(v->pCssDdlUNQProc, MssDdlUNQ, b);
    Set(v->pCssDdlPKDProc, MssDdlPKD, b);
    SetLater<17>(v->pCssDdlCHKProc, b);
    SetLater<18>(v->pCssDdlTRIProc, b);
    Set(v->pCssDdlRELProc, MssDdlREL, b);
    SetLater<19>(v->pCssDdlPRCProc, b);
    SetLater<20>(v->pCssDdlFUNProc, b);
    SetLater<21>(v->pCssDdlPKGProc, b);
    Set(v->pCssDdlUDTProc, MssNop::DdlUDT, b);
    SetLater<22>(v->pCssDdlRULProc, b);
    SetLater<23>(v->pCssDdlDFTProc, b);
    // Aliases, synonyms, sequences and the storage objects but segments:
    // nothing to do, as in the SQL Server drivers.
    MssFillNoOps(v, b);
}
static_assert(std::size(kLater) == 24);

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

// csscsdyn - binding of a Sybase driver: QHdynamn writes the 80 members of
// the driver vector that catalog services placed in its anchor for this
// release (six stay null) and builds the column-vector block "SyBaseColVec"
// from the release's row tables; unbinding clears the members and gives the
// block back. Members of later work answer 7005 naming themselves.
#include "cssyint.h"

namespace {

// The members of later work, in vector order.
const char* const kLater[] = {"GTbl", "ETbl", "GIdx", "GPKd", "GRel", "GCon", "GCol", "ECol", "PLst", "RLst",
                              "GChk", "GRul", "GDft", "ILst", "CNSp", "ESrv", "GTri", "GPrc", "FLst", "VTxt",
                              "LLst", "ELst", "IntTBL", "IntCOL", "IntIDX", "IntPKD", "IntCHK", "IntTRI",
                              "IntREL", "IntPRC", "IntFUN", "IntPKG", "IntRUL", "IntDFT", "DdlTBL", "DdlCOL",
                              "DdlIDX", "DdlUNQ", "DdlPKD", "DdlCHK", "DdlTRI", "DdlREL", "DdlPRC", "DdlFUN",
                              "DdlPKG", "DdlRUL", "DdlDFT"};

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
    SetLater<0>(v->pCssGetTblRec, b);
    SetLater<1>(v->pCssExpTblRec, b);
    SetLater<2>(v->pCssGetIdxRec, b);
    SetLater<3>(v->pCssGetPKDRec, b);
    SetLater<4>(v->pCssGetRelSet, b);
    SetLater<5>(v->pCssGetConSet, b);
    SetLater<6>(v->pCssGetColRec, b);
    SetLater<7>(v->pCssExpColRec, b);
    Set(v->pCssGetUdtData, SybGUdt, b);
    Set(v->pCssGetTblList, SybTLst, b);
    SetLater<8>(v->pCssGetPKDList, b);
    SetLater<9>(v->pCssGetRelList, b);
    Set(v->pCssGetCidList, SybCLst, b);
    SetLater<10>(v->pCssGetChkData, b);
    SetLater<11>(v->pCssGetRulData, b);
    SetLater<12>(v->pCssGetDftData, b);
    Set(v->pCssGetSpcData, SybGSpc, b);
    Set(v->pCssGetSpcList, SybSLst, b);
    v->pCssGetDbnList = nullptr;
    SetLater<13>(v->pCssGetIdxList, b);
    Set(v->pCssGetDbmSign, SybGSig, b);
    SetLater<14>(v->pCssChkNameSpc, b);
    SetLater<15>(v->pCssExeDbmsSrv, b);
    v->pCssGetSeqRec = nullptr;
    v->pCssGetSeqList = nullptr;
    SetLater<16>(v->pCssGetTrgData, b);
    SetLater<17>(v->pCssGetPrcData, b);
    SetLater<18>(v->pCssGetPrcList, b);
    v->pCssGetSynData = nullptr;
    v->pCssGetSynList = nullptr;
    SetLater<19>(v->pCssGetVueText, b);
    v->pCssGetErrMsg = nullptr;
    Set(v->pCssGetUdtList, SybULst, b);
    SetLater<20>(v->pCssGetRuleList, b);
    SetLater<21>(v->pCssGetDfltList, b);
    SetLater<22>(v->pCssIntTBLProc, b);
    SetLater<23>(v->pCssIntCOLProc, b);
    SetLater<24>(v->pCssIntIDXProc, b);
    SetLater<25>(v->pCssIntPKDProc, b);
    SetLater<26>(v->pCssIntCHKProc, b);
    SetLater<27>(v->pCssIntTRIProc, b);
    SetLater<28>(v->pCssIntRELProc, b);
    SetLater<29>(v->pCssIntPRCProc, b);
    SetLater<30>(v->pCssIntFUNProc, b);
    SetLater<31>(v->pCssIntPKGProc, b);
    Set(v->pCssIntUDTProc, MssNop::IntUDT, b);
    SetLater<32>(v->pCssIntRULProc, b);
    SetLater<33>(v->pCssIntDFTProc, b);
    SetLater<34>(v->pCssDdlTBLProc, b);
    SetLater<35>(v->pCssDdlCOLProc, b);
    SetLater<36>(v->pCssDdlIDXProc, b);
    SetLater<37>(v->pCssDdlUNQProc, b);
    SetLater<38>(v->pCssDdlPKDProc, b);
    SetLater<39>(v->pCssDdlCHKProc, b);
    SetLater<40>(v->pCssDdlTRIProc, b);
    SetLater<41>(v->pCssDdlRELProc, b);
    SetLater<42>(v->pCssDdlPRCProc, b);
    SetLater<43>(v->pCssDdlFUNProc, b);
    SetLater<44>(v->pCssDdlPKGProc, b);
    Set(v->pCssDdlUDTProc, MssNop::DdlUDT, b);
    SetLater<45>(v->pCssDdlRULProc, b);
    SetLater<46>(v->pCssDdlDFTProc, b);
    // Aliases, synonyms, sequences and the storage objects but segments:
    // nothing to do, as in the SQL Server drivers.
    MssFillNoOps(v, b);
}
static_assert(std::size(kLater) == 47);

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

// cssci92d - binding of an Informix driver: QHdynamn writes the 80 members
// of the driver vector that catalog services placed in its anchor for this
// release (ten stay null) and builds the column-vector block
// "InformixColVec" from the release's row tables; unbinding clears the
// members and gives the block back. Members that later work of this driver
// brings answer 7005 naming themselves, so that catalog services keeps the
// driver for what it serves already.
#include "cssifx.h"

namespace {

const char* const kLater[] = {"GIdx", "GPKd", "GRel", "GCon", "PLst", "RLst", "CLst", "GChk", "GSpc", "SLst",
                              "ILst", "GSig", "CNSp", "ESrv", "GTri", "GPrc", "FLst", "GSyn", "YLst", "IntIDX",
                              "IntTSP", "DdlIDX", "DdlUNQ", "DdlPKD", "DdlREL", "DdlCHK", "DdlSYN", "DdlTRI"};

template <int N, class... A>
int16_t Later(A...)
{
    return IfxNotYet(kLater[N]);
}

template <int N, class R, class... A>
void PutLater(R (*&slot)(A...), bool bind)
{
    slot = bind ? &Later<N, A...> : nullptr;
}

template <class F, class G>
void Put(F& slot, G fn, bool bind)
{
    slot = bind ? fn : nullptr;
}

void Fill(CSS_DBMSFvec* v, bool b)
{
    Put(v->pCssGetTblRec, IfxGTbl, b);
    Put(v->pCssExpTblRec, IfxETbl, b);
    Put(v->pCssGetIdxRec, IfxGIdx, b);
    Put(v->pCssGetPKDRec, IfxGPKd, b);
    Put(v->pCssGetRelSet, IfxGRel, b);
    Put(v->pCssGetConSet, IfxGCon, b);
    Put(v->pCssGetColRec, IfxGCol, b);
    Put(v->pCssExpColRec, IfxECol, b);
    v->pCssGetUdtData = nullptr;
    Put(v->pCssGetTblList, IfxTLst, b);
    Put(v->pCssGetPKDList, IfxPLst, b);
    Put(v->pCssGetRelList, IfxRLst, b);
    PutLater<6>(v->pCssGetCidList, b);
    Put(v->pCssGetChkData, IfxGChk, b);
    v->pCssGetRulData = nullptr;
    v->pCssGetDftData = nullptr;
    PutLater<8>(v->pCssGetSpcData, b);
    PutLater<9>(v->pCssGetSpcList, b);
    v->pCssGetDbnList = nullptr;
    Put(v->pCssGetIdxList, IfxILst, b);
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
    Put(v->pCssGetVueText, IfxVTxt, b);
    v->pCssGetErrMsg = nullptr;
    v->pCssGetUdtList = nullptr;
    v->pCssGetRuleList = nullptr;
    v->pCssGetDfltList = nullptr;
    Put(v->pCssIntTBLProc, IfxIntTBL, b);
    Put(v->pCssIntCOLProc, IfxIntCOL, b);
    Put(v->pCssIntIDXProc, IfxIntIDX, b);
    PutLater<20>(v->pCssIntTSPProc, b);
    Put(v->pCssDdlTBLProc, IfxDdlTBL, b);
    Put(v->pCssDdlCOLProc, IfxDdlCOL, b);
    Put(v->pCssDdlIDXProc, IfxDdlIDX, b);
    Put(v->pCssDdlUNQProc, IfxDdlUNQ, b);
    Put(v->pCssDdlPKDProc, IfxDdlPKD, b);
    Put(v->pCssDdlRELProc, IfxDdlREL, b);
    Put(v->pCssDdlCHKProc, IfxDdlCHK, b);
    PutLater<26>(v->pCssDdlSYNProc, b);
    PutLater<27>(v->pCssDdlTRIProc, b);
    IfxFillTraceOnly(v, b);
}
static_assert(std::size(kLater) == 28);

// The driver's block while it is bound. Catalog services gives its vector
// blocks back at its process end, before the environment unbinds the
// drivers it loaded: the block is then found here, not through the vector.
CSS_IFX_ColVec* g_block = nullptr;

void FreeBlock(CSS_DBMSFvec* v)
{
    if (g_block)
        envgfloc()->EnvFreeVStg(g_block, g_block->Header.CBLength, IFX_VSTG_POOL);
    g_block = nullptr;
    if (v)
        v->pDBMSImpColVec = nullptr;
}

void BuildBlock(CSS_DBMSFvec* v, const IfxTraits& r)
{
    FreeBlock(nullptr);
    uint32_t size = IfxBlockSize(r.Ver);
    void* region = nullptr;
    if (envgfloc()->EnvGetVStg(&region, size, IFX_VSTG_POOL, 0) != 0 || !region) {
        // Every member needs the block: without it the driver serves
        // nothing, and catalog services refuses it (7061).
        Fill(v, false);
        v->pDBMSImpColVec = nullptr;
        return;
    }
    std::memset(region, 0, size);
    auto* blk = static_cast<CSS_IFX_ColVec*>(region);
    CssSetHeader(&blk->Header, size, "InformixColVec", KQT_CBID_COLVEC);
    char* area = reinterpret_cast<char*>(blk + 1);
    const IfxRows* rows = IfxRowTables(r.Ver);
    for (int i = 0; i < IFX_LIST_COUNT; ++i) {
        auto* list = reinterpret_cast<RDB_ColList*>(area);
        blk->p[i] = list;
        rdbgfloc()->RDBImportStaticColDef(rows[i].Count, rows[i].Rows, list, nullptr);
        area += (RdbColListSize(rows[i].Count) + 7) & ~size_t{7};
    }
    g_block = blk;
    v->pDBMSImpColVec = blk;
}

}  // namespace

void QHdynamn(int16_t mode)
{
    if (mode != 1 && mode != 2)
        return;
    const IfxTraits& r = IfxRel();
    CSS_DescBlk* anchor = IfxAnchor();
    CSS_DBMSFvec* v = anchor ? anchor->pDBMSVec[r.Ver] : nullptr;
    if (mode == 2) {
        if (v)
            Fill(v, false);
        FreeBlock(v);
        return;
    }
    if (!v)
        return;
    Fill(v, true);
    BuildBlock(v, r);
}

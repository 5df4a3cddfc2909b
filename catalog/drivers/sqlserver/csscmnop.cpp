// csscmnop - the members without action of the SQL Server drivers: aliases
// and synonyms (module csscm80a), sequences (csscm80q), which SQL Server does
// not keep, the storage objects other than segments (csscm80m), and the
// internalise and data definition members of routines (g), rules and
// defaults (k) and user types (u). Each traces its entry and exit and
// answers 0; the members every driver has alike come from cssdrvx.h's table.
#include "cssmint.h"

int16_t MssTrace(char family, const char* suffix, const char* cid, const char* name)
{
    MssCall c(family, suffix, "", nullptr);
    MssEntry(c, __LINE__, "%s.%s", cid ? cid : "", name ? name : "");
    return MssSuccess(c, __LINE__, "Success");
}

namespace {

// The table space member names the request's creator and name; its data
// definition member traces no entry.
int16_t IntTSP(void*, CSS_TspRec* q, int16_t) { return MssTrace('m', "IntTSP", q ? q->Cid : "", q ? q->Name : ""); }
int16_t DdlTSP(void*, void*, int16_t)
{
    MssCall c('m', "DdlTSP", "", nullptr);
    return MssSuccess(c, __LINE__, "Success");
}

}  // namespace

void MssFillNoOps(CSS_DBMSFvec* v, bool b)
{
    CssDrvSet(v->pCssIntALSProc, MssNop::IntALS, b);
    CssDrvSet(v->pCssDdlALSProc, MssNop::DdlALS, b);
    CssDrvSet(v->pCssIntSYNProc, MssNop::IntSYN, b);
    CssDrvSet(v->pCssDdlSYNProc, MssNop::DdlSYN, b);
    CssDrvSet(v->pCssIntSEQProc, MssNop::IntSEQ, b);
    CssDrvSet(v->pCssDdlSEQProc, MssNop::DdlSEQ, b);
    CssDrvSet(v->pCssIntTSPProc, IntTSP, b);
    CssDrvSet(v->pCssDdlTSPProc, DdlTSP, b);
    CssDrvSetStorage<MssNop>(v, b);
}

void MssFill(CSS_DBMSFvec* v, bool b)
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

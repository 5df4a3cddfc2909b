// csscdynm - the entries of the catalog services vector: binding writes each
// operation into its entry, unbinding clears them.
#include "cssint.h"
#include "cssrel.h"
#include "cssnobj.h"
#include "cssdepg.h"

namespace {

// One row of the binding table. The members of the vector have different function pointer types,
// so a row carries a small function that assigns its own member with the right type. A single loop
// can then bind or clear the whole vector without casts.
struct CssEntry {
    int Offset;                               // byte offset in the 32-bit layout
    const char* Name;                         // the operation
    void (*Put)(CSS_PubFunc* v, bool fill);   // writes the entry (or null)
};

// The offset, the member and the function are substituted by the preprocessor, so the lambda
// captures nothing and converts to the plain pointer in Put. The static_assert ties the 32-bit
// offset to the real position of the member: a row that pairs offset 36 with the member belonging
// to 40 does not compile. The stored name is the spelling of the function, not of the member, so
// offset 148 gives "CSSIdxList" although the member is pCSSIDXList.
#define CSS_OP(off, member, fn)                                                  \
    {off, #fn, [](CSS_PubFunc* v, bool fill) {                                   \
         static_assert(offsetof(CSS_PubFunc, member) == CssVecOffset(off));      \
         v->member = fill ? fn : nullptr;                                        \
     }}

// Offsets rise by 4 from 32 to 352, which makes (352 - 32) / 4 + 1 = 81 rows.
const CssEntry kEntries[] = {
    CSS_OP(32, pCssProcessInit, CSS_ProcessInit),
    CSS_OP(36, pCssProcessTerm, CSS_ProcessTerm),
    CSS_OP(40, pCssThreadAct, CSS_ThreadAct),
    CSS_OP(44, pCssThreadTerm, CSS_ThreadTerm),
    CSS_OP(48, pCSSGetTblHandle, CSSGetTblHandle),
    CSS_OP(52, pCSSTblAttr, CSSTblAttr),
    CSS_OP(56, pCSSTblList, CSSTblList),
    CSS_OP(60, pCSSTblCols, CSSTblCols),
    CSS_OP(64, pCSSColAttr, CSSColAttr),
    CSS_OP(68, pCSSTblIndexes, CSSTblIndexes),
    CSS_OP(72, pCSSTblPK, CSSTblPK),
    CSS_OP(76, pCSSPKList, CSSPKList),
    CSS_OP(80, pCSSBaseTbls, CSSBaseTbls),
    CSS_OP(84, pCSSTblFK, CSSTblFK),
    CSS_OP(88, pCSSGetRel, CSSGetRel),
    CSS_OP(92, pCSSRelKeys, CSSRelKeys),
    CSS_OP(96, pCSSRelTbls, CSSRelTbls),
    CSS_OP(100, pCSSMergeRels, CSSMergeRels),
    CSS_OP(104, pCSSAllTblRels, CSSAllTblRels),
    CSS_OP(108, pCSSAllRelTbls, CSSAllRelTbls),
    CSS_OP(112, pCSSFKList, CSSFKList),
    CSS_OP(116, pCSSBldMVSRels, CSSBldMVSRels),
    CSS_OP(120, pCSSRemMVSRels, CSSRemMVSRels),
    CSS_OP(124, pCSSCidList, CSSCidList),
    CSS_OP(128, pCSSGetDDLObject, CSSGetDDLObject),
    CSS_OP(132, pCSSLocateUdt, CSSLocateUdt),
    CSS_OP(136, pCSSChkTblSpc, CSSChkTblSpc),
    CSS_OP(140, pCSSTSPList, CSSTSPList),
    CSS_OP(144, pCSSDBList, CSSDBList),
    CSS_OP(148, pCSSIDXList, CSSIdxList),
    CSS_OP(152, pCSSChkNameSpc, CSSCheckNameSpace),
    CSS_OP(156, pCSSChkDDLRel, CSSChkDDLRel),
    CSS_OP(160, pCSSChkDDLIdx, CSSChkDDLIdx),
    CSS_OP(164, pCSSDbmsService, CSSDBMSService),
    CSS_OP(168, pCSSGetSequence, CSSGetSequence),
    CSS_OP(172, pCSSSeqList, CSSSeqList),
    CSS_OP(176, pCSSTblTriggers, CSSTblTriggers),
    CSS_OP(180, pCSSProcList, CSSProcList),
    CSS_OP(184, pCSSSynList, CSSSynList),
    CSS_OP(188, pCSSGetObjText, CSSGetObjSource),
    CSS_OP(192, pCSSInitAllDBAlias, CSSInitAllDBAlias),
    CSS_OP(196, pCSSMapDBMSDLL, CSSMapDBMSDLL),
    CSS_OP(200, pCSSCreateDBAlias, CSSCreateDBAlias),
    CSS_OP(204, pCSSUpdateDBAlias, CSSUpdateDBAlias),
    CSS_OP(208, pCSSRemoveDBAlias, CSSRemoveDBAlias),
    CSS_OP(212, pCSSCacheLocDBA, CSSCacheLocDBA),
    CSS_OP(216, pCSSUnBindChain, CSSUnBindChain),
    CSS_OP(220, pCSSCheckDirDB, CSSCheckDirDB),
    CSS_OP(224, pCSSPKDefNotify, CSSPKDefNotify),
    CSS_OP(228, pCSSRelDefNotify, CSSRelDefNotify),
    CSS_OP(232, pCSSConsistEnd, CSSConsistEnd),
    CSS_OP(236, pCSSCacheReFresh, CSSCacheReFresh),
    CSS_OP(240, pCSSLikeString, CSSLikeString),
    CSS_OP(244, pCSSFindTblList, CSSFindTblList),
    CSS_OP(248, pCSSGetDBSignature, CSSGetDBSignature),
    CSS_OP(252, pCssProcessReset, CSS_ProcessReset),
    CSS_OP(256, pCSSLocateRule, CSSLocateRule),
    CSS_OP(260, pCSSLocateSysDft, CSSLocateSysDft),
    CSS_OP(264, pCSSParseDBMSText, CSSParseDBMSText),
    CSS_OP(268, pCSSConsistStart, CSSConsistStart),
    CSS_OP(272, pCSSCacheLocCid, CSSCacheLocCid),
    CSS_OP(276, pCSSCacheLocTsp, CSSCacheLocTsp),
    CSS_OP(280, pCSSCacheLocSeg, CSSCacheLocSeg),
    CSS_OP(284, pCSSCacheLocDsp, CSSCacheLocDsp),
    CSS_OP(288, pCSSTableDepViews, CSSTableDepViews),
    CSS_OP(292, pCSSObjDepends, CSSObjDepends),
    CSS_OP(296, pCSSObjRefers, CSSObjRefers),
    CSS_OP(300, pCSSTblsRelTrig, CSSTblsRelTrig),
    CSS_OP(304, pCSSGetProcedure, CSSGetProcedure),
    CSS_OP(308, pCSSGetFunction, CSSGetFunction),
    CSS_OP(312, pCSSGetPackage, CSSGetPackage),
    CSS_OP(316, pCSSGetSynonym, CSSGetSynonym),
    CSS_OP(320, pCSSGetAlias, CSSGetAlias),
    CSS_OP(324, pCSSGetErrors, CSSGetErrors),
    CSS_OP(328, pCSSCacheAddIdx, CSSCacheAddIdx),
    CSS_OP(332, pCSSICreDDLIdx, CSSICreDDLIdx),
    CSS_OP(336, pCSSAcquireText, CSSAcquireText),
    CSS_OP(340, pCSSGetMVSTblSpc, CSSGetMVSTblSpc),
    CSS_OP(344, pCSSUdtList, CSSUdtList),
    CSS_OP(348, pCSSRuleList, CSSRuleList),
    CSS_OP(352, pCSSDfltList, CSSDfltList),
};
// An entry added to the vector without a row here would be neither bound nor cleared; the count
// turns that into a compile error.
static_assert(sizeof kEntries / sizeof kEntries[0] == CSS_VEC_ENTRIES);

#undef CSS_OP

// The message table lives in this library: it is taken back before the
// library can be unloaded (a failed start leaves it registered).
void RemoveOwnMessageTable()
{
    // The comparison is of addresses, not of text: only the table whose first row is the one in
    // this library is taken back. A table registered by someone else, even with the same wording,
    // stays. This relies on CSSERR_PBLKFAIL being row 0 of CSSErrMsg.
    const char* id = nullptr;
    if (errgfloc()->ErrGetMsgText(KQT_COMP_CSS, CSSERR_PBLKFAIL, &id, nullptr) == 0 && id == CSSErrMsg[0].pErrId)
        envgfloc()->EnvSetCompEMsg(KQT_COMP_CSS, nullptr);
}

}  // namespace

// Takes the 32-bit offset whatever the platform. An offset between or beyond the entries, such as
// 34 or 356, gives an empty string, so the result is never null.
const char* CssOperationName(int offset)
{
    for (const CssEntry& e : kEntries)
        if (e.Offset == offset)
            return e.Name;
    return "";
}

// Mode 1 binds; every other value unbinds.
void QHdynamn(int16_t mode)
{
    CssFrame fr;
    // Without a vector there is nothing to fill or clear, but on unbinding the message table below
    // must still be dealt with.
    if (CSS_PubFunc* v = cssgfloc()) {
        for (const CssEntry& e : kEntries)
            e.Put(v, mode == 1);
    }
    if (mode != 1)
        RemoveOwnMessageTable();
}

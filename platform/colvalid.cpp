// colvalid - column services (component 8): whether the key columns of a
// relationship defined in the directory fit the tables it joins.
#include "colint.h"
#include "envint.h"
#include "rdbvec.h"

namespace {

// Column classes of RDB_ColDef.
constexpr uint8_t kFixedChar = 1, kFixedBin = 2, kVarChar = 3, kVarBin = 4, kNumeric = 6, kDateTime = 7;

int Family(uint8_t cls)
{
    switch (cls) {
    case kFixedChar:
    case kVarChar: return 1;
    case kFixedBin:
    case kVarBin: return 2;
    default: return cls;
    }
}

// A dependent key column fits its parent column when both hold the same
// kind of value and every dependent value can be held by the parent.
bool Fits(const RDB_ColDef& parent, const RDB_ColDef& dep)
{
    if (Family(parent.Class) != Family(dep.Class))
        return false;
    switch (Family(parent.Class)) {
    case 1:
    case 2: return dep.Len <= parent.Len;
    case kNumeric: return true;
    case kDateTime: return parent.DataType == dep.DataType;
    default: return parent.DataType == dep.DataType && parent.Len == dep.Len;
    }
}

int16_t COLValidateIntRel(const void*, s_RDBConnCB*, const RDB_ColList* parentCols, s_RDBConnCB*,
                          const RDB_ColList* depCols)
{
    if (!parentCols || !depCols)
        return ENVERR_BAD_PARM;
    if (parentCols->NumCols < 1 || parentCols->NumCols != depCols->NumCols)
        return COL_KEYS_DO_NOT_FIT;
    for (int32_t i = 0; i < parentCols->NumCols; ++i)
        if (!Fits(parentCols->Col[i].ColDef, depCols->Col[i].ColDef))
            return COL_KEYS_DO_NOT_FIT;
    return 0;
}

COL_PubFunc g_colVec;

}  // namespace

void* ColVector()
{
    g_colVec = COL_PubFunc{};
    EnvSetHeader(&g_colVec.Header, sizeof g_colVec, "COLPubFunc", KQT_CBID_PROCESS);
    g_colVec.COLValidateIntRel = COLValidateIntRel;
    g_colVec.ColCopyCompile = ColCopyCompile;
    g_colVec.ColCopyExec = ColCopyExec;
    g_colVec.ColCmprCompile = ColCmprCompile;
    g_colVec.ColCmprExec = ColCmprExec;
    g_colVec.COLExitColAttr = COLExitColAttr;
    g_colVec.COLExitGetCol = COLExitGetCol;
    g_colVec.COLExitPutCol = COLExitPutCol;
    g_colVec.ColSMToStr = ColSMToStr;
    g_colVec.ColMoveCompExec = ColMoveCompExec;
    return &g_colVec;
}

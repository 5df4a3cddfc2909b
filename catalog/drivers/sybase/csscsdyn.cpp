// csscsdyn - binding of a Sybase driver: QHdynamn writes the 80 members of
// the driver vector that catalog services placed in its anchor for this
// release (six stay null) and builds the column-vector block "SyBaseColVec"
// from the release's row tables; unbinding clears the members and gives the
// block back. But the creator, table and user type lists, the signature,
// the user type lookup and a procedure's data definition, every member is
// the SQL Server drivers' on this family's traits.
#include "cssyint.h"

namespace {

// The SQL Server drivers' binding table with the six members that differ.
void Members(CSS_DBMSFvec* v, bool b)
{
    MssFill(v, b);
    MssSet(v->pCssGetUdtData, SybGUdt, b);
    MssSet(v->pCssGetTblList, SybTLst, b);
    MssSet(v->pCssGetCidList, SybCLst, b);
    MssSet(v->pCssGetDbmSign, SybGSig, b);
    MssSet(v->pCssGetUdtList, SybULst, b);
    // Sybase keeps a procedure's text for its data definition.
    MssSet(v->pCssDdlPRCProc, MssDdlPRC, b);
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

// csscmdyn - binding of a SQL Server driver: QHdynamn writes the 80 members
// of the driver vector that catalog services placed in its anchor for this
// release (six stay null) and builds the column-vector block from the
// release's row tables; unbinding clears the members and gives the block back.
#include "cssmint.h"

namespace {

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
    MssBind(mode, MssFill, Build, &g_block);
}

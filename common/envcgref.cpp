// envcgref - binding export shared by every library of the system.
#include "envcgref.h"

#include <cstring>

s_EnvBindGlobals EnvBind;

const KQT_IID IID_KQT_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const KQT_IID IID_iLL = {0x70000000, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};
const KQT_IID IID_iOSIO = {0x70000001, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};
const KQT_IID IID_iXFSIB = {0x70000002, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};
const KQT_IID IID_iXFIB = {0x70000003, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};
const KQT_IID IID_iXFIA = {0x70000004, 0x1A12, 0x11D0, {0xA5, 0xDB, 0x00, 0xA0, 0x24, 0x16, 0x3A, 0xA7}};

extern "C" __attribute__((visibility("default"))) void ENV_FWV_V00M00_GFunc(
    void*** genvfn, void*** gprdfn, void* gancbp, uint32_t gtlsss, int16_t cmode)
{
    if (cmode != 1) {
        // Clear the entries while the globals still lead to the vectors; an
        // unbound library has no vectors to reach and nothing to clear.
        if (EnvBind.pCompVec[0])
            QHdynamn(2);
        std::memset(&EnvBind, 0, sizeof EnvBind);
        return;
    }
    EnvBind.envtlsss = gtlsss;
    EnvBind.envancbp = gancbp;
    // The values are copied once; a later change of a cell is not seen.
    for (int k = 0; k < KQT_NUM_COMPS; ++k)
        EnvBind.pCompVec[k] = (genvfn && genvfn[k]) ? *genvfn[k] : nullptr;
    for (int k = 0; k < KQT_NUM_PRODS; ++k)
        EnvBind.pProdVec[k] = (gprdfn && gprdfn[k]) ? *gprdfn[k] : nullptr;
    QHdynamn(1);
}

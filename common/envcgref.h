// envcgref.h - the binding globals of a library and typed access to the
// environment's vectors. Every component library links envcgref.cpp and
// defines its own QHdynamn.
#pragma once

#include "kqtvec.h"

extern "C" {

// 16-byte interface identifiers of the file allocation objects.
struct KQT_IID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

struct s_EnvBindGlobals {
    void* pCompVec[KQT_NUM_COMPS];   // envgfloc ... c1fgfloc, copied from table A
    void* pProdVec[KQT_NUM_PRODS];   // p00gfloc ... p2fgfloc, copied from table B
    void* envancbp;
    uint32_t envtlsss;
};

extern s_EnvBindGlobals EnvBind;
extern const KQT_IID IID_KQT_IUnknown;
extern const KQT_IID IID_iLL;
extern const KQT_IID IID_iOSIO;
extern const KQT_IID IID_iXFSIB;
extern const KQT_IID IID_iXFIB;
extern const KQT_IID IID_iXFIA;

// The library's single export: binds (cmode 1) or unbinds (any other value).
void ENV_FWV_V00M00_GFunc(void*** genvfn, void*** gprdfn, void* gancbp, uint32_t gtlsss,
                          int16_t cmode);

// Written by each library: mode 1 fills its vector entries, others clear them.
void QHdynamn(int16_t mode);

}  // extern "C"

inline ENV_PubFunc* envgfloc() { return static_cast<ENV_PubFunc*>(EnvBind.pCompVec[KQT_COMP_ENV]); }
inline TRC_PubFunc* trcgfloc() { return static_cast<TRC_PubFunc*>(EnvBind.pCompVec[KQT_COMP_TRC]); }
inline ERR_PubFunc* errgfloc() { return static_cast<ERR_PubFunc*>(EnvBind.pCompVec[KQT_COMP_ERR]); }
inline MEM_PubFunc* memgfloc() { return static_cast<MEM_PubFunc*>(EnvBind.pCompVec[KQT_COMP_MEM]); }

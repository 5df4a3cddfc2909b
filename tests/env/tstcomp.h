// tstcomp.h - the vector of the test component (component 30, "RXvTST00").
#pragma once

#include "kqtvec.h"

constexpr int16_t TST_COMP = 30;

struct TST_ThrdBlk {
    FRM_FootPrint Header;
    int32_t Calls;
};

struct TST_DescBlk {
    FRM_FootPrint Header;
    KQT_HFILTER hFilter;
    KQT_HGATE hGate;
    KQT_HHEAP hHeap;
    KQT_HHEAP hEHeap;
};

struct TST_PubFunc {
    FRM_FootPrint Header;
    int16_t (*pTstProcessInit)(void);
    void (*pTstProcessTerm)(void);
    int16_t (*pTstThreadAct)(void);
    void (*pTstThreadTerm)(void);
    // Returns 0 and counts the call in the thread block (traced entry and exit).
    int16_t (*pTstEcho)(int32_t value, int32_t* out);
    // Fails with `code` as a callee failure tagged "TstCallee".
    int16_t (*pTstFail)(int16_t code);
    // Throws inside a guarded body: answers -1.
    int16_t (*pTstThrow)(void);
};

// vymtest.h - leak counters, fault injection and trace capture for tests.
#pragma once

#include <cstdint>

extern "C" {

// Live objects handed out by the environment.
struct VymLeaks {
    int64_t Blocks;      // control blocks and MemAlloc blocks
    int64_t VStgPages;   // pages of variable storage
    int64_t Heaps;       // work heaps, E-heaps and cell pools
    int64_t Filters;
    int64_t Gates;
    int64_t Libraries;   // component and external libraries loaded
    int64_t Threads;     // thread descriptors
};
void VymLeakCounts(VymLeaks* out);

// Makes the nth call (1 = the next) of the named service fail; 0 disarms it.
// The call then answers what it answers when storage cannot be obtained
// (203 or 4083, null for MemAlloc); services without storage answer 209.
void VymFaultSet(const char* service, int nth);
void VymFaultClearAll(void);

// Trace capture: records are kept in memory while capture is on.
struct VymTrcRec {
    int16_t Comp;
    char Kind[8];
    char Module[32];
    char Func[64];
    int32_t Line;
    char Text[1024];
};
void VymTrcCapture(int on);
// Number of captured records; copies record i into *out.
int VymTrcCount(void);
int VymTrcGet(int i, VymTrcRec* out);
void VymTrcClear(void);

// The directory's wait for another connection's lock, in milliseconds, for
// its open connection and later ones; a negative value restores the default.
void VymDssSetBusyWait(int ms);

// Counts of error reports made through ErrSysErr and ErrRetryMgr.
int VymSysErrCount(void);
const char* VymLastSysErrTitle(void);
int VymRetryCount(void);

}  // extern "C"

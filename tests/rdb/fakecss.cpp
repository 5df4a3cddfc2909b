// fakecss - stands in for catalog services: it only maps catalog
// connections, counting the calls and failing them on request.
#include "envcgref.h"
#include "fakecss.h"

// State shared by the functions below: FakeMap counts in g_calls and returns g_answer, FakeCount
// reads the one and FakeFail sets the other.
static int g_calls;
static int16_t g_answer;

static int16_t FakeProcessInit(void) { return 0; }
static void FakeProcessTerm(void) {}

static int16_t FakeMap(s_RDBConnCB* conn)
{
    ++g_calls;
    // A refused call is already counted, and the connection stays unmapped.
    if (g_answer)
        return g_answer;
    conn->pCSSDBMSFuncs = reinterpret_cast<void*>(kFakeDriverVector);
    return 0;
}

static int FakeCount(void) { return g_calls; }
static void FakeFail(int16_t answer) { g_answer = answer; }

void QHdynamn(int16_t mode)
{
    void** slots = FakeCssSlots(EnvBind.pCompVec[KQT_COMP_CSS]);
    // Mode 1 installs the functions, other modes clear the slots; both start the count and the
    // answer afresh.
    bool fill = mode == 1;
    slots[0] = fill ? reinterpret_cast<void*>(FakeProcessInit) : nullptr;
    slots[1] = fill ? reinterpret_cast<void*>(FakeProcessTerm) : nullptr;
    slots[kFakeMapSlot] = fill ? reinterpret_cast<void*>(FakeMap) : nullptr;
    slots[kFakeCountSlot] = fill ? reinterpret_cast<void*>(FakeCount) : nullptr;
    slots[kFakeFailSlot] = fill ? reinterpret_cast<void*>(FakeFail) : nullptr;
    g_calls = 0;
    g_answer = 0;
}

// rdbmem - return memory: results the services hand to their callers, each
// released once with RDBFreeMem. A return handle is a work heap of the
// memory services, so one release frees everything allocated under it.
#include "envint.h"

int16_t RdbOpenRtnHeap(int16_t, KQT_HHEAP* heap, uint32_t* handle)
{
    if (!heap || !handle)
        return ENVERR_BAD_PARM;
    *heap = 0;
    *handle = 0;
    int16_t rc = g_MemPubFunc.MemHeapOpen(heap, 4, 0);
    if (rc)
        return rc;
    *handle = *heap;
    return 0;
}

int16_t RdbGetRtnCalloc(uint32_t size, void** out, uint32_t* handle)
{
    if (!out || !handle || size == 0)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    KQT_HHEAP heap = 0;
    int16_t rc = RdbOpenRtnHeap(1, &heap, handle);
    if (rc)
        return rc;
    rc = g_MemPubFunc.MemHeapAllocEntryLong(heap, size, out);
    if (rc) {
        g_MemPubFunc.MemHeapClose(heap);
        *handle = 0;
    }
    return rc;
}

int16_t RdbFreeMem(uint32_t handle)
{
    return g_MemPubFunc.MemHeapClose(handle);
}

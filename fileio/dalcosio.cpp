// dalcosio - the OSIO engine's process start-up and shutdown: its gate, the
// list of open OSIO objects and the hash table in the process block.
#include "dalint.h"

int16_t OSIO_Startup(void)
{
    DalDescBlk* d = DalAnchor();
    int16_t rc = 0;
    const char* text = nullptr;
    if (!d) {
        rc = KQT_FAILED;
        text = "Unable to obtain DalDescBlk pointer in OSIO_Startup";
    } else if ((rc = envgfloc()->EnvCreGate(&d->hOsioGate)) != 0) {
        text = "Unable to create OSIO serialization gate";
    } else if (!(d->pOpenObjects = CreateInstanceOfLinkedList())) {
        rc = KQT_FAILED;
        text = "Unable to create OSIO object linked list object";
    } else {
        d->pOpenObjects->lpVtbl->SetOffset(d->pOpenObjects, OSIO_LINK_OFFSET);
        OSIO_BuildHashTable(d);
    }
    if (text)
        OSIO_StartSystemError(text, rc);
    return rc;
}

// Releases every object still listed until it is gone, then the list and
// the gate. Runs at process end, when no other thread uses the engine.
void OSIO_Shutdown(void)
{
    DalDescBlk* d = DalAnchor();
    if (!d)
        return;
    if (iLL* list = d->pOpenObjects) {
        void* element = nullptr;
        void* released = nullptr;
        // An object still first after its last release was not unlisted:
        // stop rather than touch it again.
        while (list->lpVtbl->Next(list, nullptr, &element) == 0 && element && element != released) {
            auto* obj = static_cast<OSIO_Object*>(element);
            while (obj->pVtbl->Release(obj) != 0) {
            }
            released = element;
        }
        list->lpVtbl->Release(list);
        d->pOpenObjects = nullptr;
    }
    if (d->hOsioGate) {
        envgfloc()->EnvDelGate(d->hOsioGate);
        d->hOsioGate = 0;
    }
}

// kqtblk - control block headers.
#include "kqtblk.h"

#include <algorithm>
#include <cstring>

void KqtSetHeader(FRM_FootPrint* h, uint32_t length, const char* name, uint16_t id)
{
    h->CBLength = length;
    h->FootPrintId = '>';
    std::memcpy(h->Prefix, "KQT_", 4);
    std::memset(h->CBName, ' ', sizeof h->CBName);
    std::memcpy(h->CBName, name, std::min(std::strlen(name), sizeof h->CBName));
    h->CBVer = 0;
    h->CBId = id;
}

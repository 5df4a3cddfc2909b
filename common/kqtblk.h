// kqtblk.h - control block headers.
#pragma once

#include "kqtbase.h"

// Writes a block's FRM_FootPrint: its length, '>', "KQT_", the name blank
// padded to 19 characters, version 0 and the block type.
void KqtSetHeader(FRM_FootPrint* h, uint32_t length, const char* name, uint16_t id);

// kqterr.h - the error area: clearing, tokens and moving codes down levels.
// Used by the environment and by every component.
#pragma once

#include "kqtbase.h"

// ---- error area ------------------------------------------------------------
void KqtErrClear(ERR_ExtErr* e);
// Copies at most 63 characters of `text` into a 64-byte token.
void KqtSetToken(char* token, const char* text);
// Moves the codes and texts down `depth` levels (1 to 3):
// 1: ExtCode/Token1 -> AuxCode/Token2
// 2: first AuxCode/Token2 -> AncCode/Token3, then level 1
// 3: first AncCode/Token3 -> IntCode/Token4, then level 2
void KqtErrShift(ERR_ExtErr* e, int depth);
// Shifts by `depth` and stores `code` in ExtCode and `insert` in Token1.
void KqtErrPush(ERR_ExtErr* e, int depth, int32_t code, const char* insert);

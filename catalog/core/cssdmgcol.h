// cssdmgcol.h - the text of a column that a damaged catalog row describes,
// shared by the column cache and the drivers that judge values only they
// can read, so that every family and every operation names it alike.
#pragma once

#include "cssint.h"

#include <cstdio>

// "Damaged column CREATOR.TABLE.COLUMN: <what> <value>" (7068's token):
// the value no column of its type can have.
inline void CssDamagedColumnText(char* out, size_t room, const s_CSS_IntTbl* t, const char* col, const char* what,
                                 long value)
{
    std::snprintf(out, room, "Damaged column %s.%s.%s: %s %ld", t->pCID->pCIDName, t->pTblName, col, what, value);
}

// colint.h - what the column services' modules share.
#pragma once

#include "envint.h"
#include "rdbvec.h"

// colcopy
int16_t ColCopyCompile(s_COLCopyList* list);
int16_t ColCopyExec(const s_COLCopyList* list, const void* srcRow, void* dstRow);
int16_t ColCmprCompile(const s_COLCmprList* list, void** compiled, int32_t* len);
int16_t ColCmprExec(const void* compiled, const void* row1, const void* row2);
// colexit
int16_t COLExitColAttr(ENV_ThrdDesc* td, const RDB_ColDef* col, int16_t* type, int32_t* len, int16_t* prec,
                       int16_t* scale, int16_t* nullable);
int16_t COLExitGetCol(ENV_ThrdDesc* td, char decPoint, char binPad, const RDB_ColDef* col, const void* value,
                      int16_t cType, int32_t bufLen, int16_t prec, int16_t scale, int32_t* ind, void* buf);
int16_t COLExitPutCol(ENV_ThrdDesc* td, char decPoint, char binPad, const RDB_ColDef* col, void* value,
                      int16_t cType, int32_t len, int16_t prec, int16_t scale, int32_t ind, const void* buf);
// colnum
int16_t ColSMToStr(const KQT_DSMVAL* val, char* buf, int32_t bufLen);
int16_t ColMoveCompExec(const s_COLMoveDef* def, const void* src, void* dst);

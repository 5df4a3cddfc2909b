// dmlvec.h - the DML services (component 18): statements generated for a
// table and run over its connection, and the referential process order.
#pragma once

#include "rdbvec.h"

extern "C" {

// ---- return codes ----------------------------------------------------------
constexpr int16_t DML_TBL_NOT_FOUND = 20001;   // the index names the table
constexpr int16_t DML_INVALID_VIEW = 20002;
constexpr int16_t DML_JOINED_VIEW = 20003;
constexpr int16_t DML_DUP_TABLE = 20004;

// Status of a key list entry whose parameter needs a cast to a user-defined type.
constexpr int16_t DML_STATUS_UDT_CAST = 179;

// NonFatalCode of a referential error, by statement (duplicate keys are 1,
// authorization 3 for every statement).
constexpr int16_t DML_RI_INSERT = 2;   // the new row's parent is missing
constexpr int16_t DML_RI_UPDATE = 5;   // the changed row's parent is missing, or it has children
constexpr int16_t DML_RI_DELETE = 6;   // the row has children
// NonFatalCode of a row that the table refuses on any statement: another
// integrity rule (a check, a value missing where one is required), or a
// value the column cannot hold (too long, out of range, of the wrong type).
constexpr int16_t DML_CONSTRAINT = 4;
constexpr int16_t DML_BAD_VALUE = 8;

// How an insert or update writes a text value of length zero (a variable
// text with length 0, or an empty terminated text):
//   0 as the empty string '',
//   1 as NULL (a column that is not nullable gets ''),
//   2 as one blank ' '.
struct s_DMLStmtParms {
    uint8_t ZeroLenBehavior;
    uint8_t fUseCommandInterface;
};

// A large object in a row: the row's field holds a pointer to its handle.
// Inputs are read from pData (Len bytes); a fetch points the field at a
// handle of the statement's, valid until the next fetch or close.
struct s_RDB_LOB_Handle {
    const void* pData;
    int64_t Len;
    int64_t Pos;     // read position of the caller's
    void* pPrivate;
};

struct s_DMLTable {
    const char* pDBAlias;
    const char* pCreatorID;
    const char* pTableName;
    const char* pFullTSName;
};
struct s_DMLTableList {
    int16_t NumTbls;
    int16_t Resv;
    s_DMLTable Tbl[1];
};

struct s_RDBProcOrderEntry {
    const char* pDBAlias;
    const char* pCreatorID;
    const char* pTableName;
    int16_t StepNumber;   // tables of one referential cycle share a step
    int16_t InACycle;     // 0 none, 1 a cycle of several tables, 2 the table refers to itself
};
struct s_RDBProcOrder {
    int16_t NumTbls;
    int16_t Resv;
    s_RDBProcOrderEntry Tbl[1];
};

typedef uint32_t DML_HANDLE;
typedef uint32_t DML_HSTMT;

struct DML_PubFunc {
    FRM_FootPrint Header;
    int16_t (*DMLProcessInit)(void);
    void (*DMLProcessTerm)(void);
    int16_t (*DMLThreadAct)(void);
    void (*DMLThreadTerm)(void);
    int16_t (*DMLOpen)(DML_HANDLE* out);
    int16_t (*DMLClose)(DML_HANDLE h);
    int16_t (*DMLDetProcessOrder)(const s_DMLTableList* tables, int16_t opt1, s_RDBProcOrder** out,
                                  KQT_HRTN* mem, int16_t* idx, int16_t opt2, uint8_t inclDirRels);
    int16_t (*DMLSelectCreate)(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl,
                               const RDB_ColList* selList, int32_t rowLen, void* rowBuf, const RDB_ColList* keyList,
                               int32_t keyLen, void* keyBuf, void* r1, void* r2, int16_t r3, char intent,
                               const RDB_ColList* updList, void* r4);
    int16_t (*DMLInsertCreate)(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl,
                               const RDB_ColList* colList, const s_DMLStmtParms* parms, int32_t rowLen, void* rowBuf,
                               const RDB_ColList* keyList, int32_t keyLen, void* keyBuf);
    int16_t (*DMLUpdateCreate)(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl,
                               const RDB_ColList* setList, const s_DMLStmtParms* parms, int32_t rowLen, void* rowBuf,
                               DML_HSTMT cursorStmt, const RDB_ColList* keyList, int32_t keyLen, void* keyBuf);
    int16_t (*DMLDeleteCreate)(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl,
                               DML_HSTMT cursorStmt, const RDB_ColList* keyList, int32_t keyLen, void* keyBuf);
    int16_t (*DMLSelectValidate)(DML_HSTMT st);
    int16_t (*DMLInsertValidate)(DML_HSTMT st);
    int16_t (*DMLUpdateValidate)(DML_HSTMT st);
    int16_t (*DMLDeleteValidate)(DML_HSTMT st);
    int16_t (*DMLSelectOpen)(DML_HSTMT st);
    int16_t (*DMLSelectFetch)(DML_HSTMT st);
    int16_t (*DMLSelectClose)(DML_HSTMT st);
    int16_t (*DMLInsertExecute)(DML_HSTMT st);
    int16_t (*DMLUpdateExecute)(DML_HSTMT st);
    int16_t (*DMLDeleteExecute)(DML_HSTMT st);
    int16_t (*DMLGetStmtInfo)(DML_HSTMT st, const char** text, int16_t* nullKeyFlag, int16_t* sybLongVCFlag);
};

}  // extern "C"

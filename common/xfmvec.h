// xfmvec.h - the extract file manager (component 11): its codes and the
// records its callers exchange with it.
#pragma once

#include "rdbvec.h"

extern "C" {

// ---- return codes ----------------------------------------------------------
constexpr int16_t XFM_END_OF_TABLE = 11300;
constexpr int16_t XFM_ERROR_LIMIT = 11301;
constexpr int16_t XFM_CONVERSION_ERROR = 11318;   // IntCode the row, AuxCode the column index
constexpr int16_t XFM_INVALID_XF = 11350;         // damaged or no extract file: ExtCode says why
constexpr int16_t XFM_OPENERR_XF = 11354;
constexpr int16_t XFM_INVALID_MODE = 11358;
constexpr int16_t XFM_INUSE = 11359;
constexpr int16_t XFM_UNSUPPORTED_XF = 11361;
constexpr int16_t XFM_NO_INDEX = 11366;
constexpr int16_t XFM_VALIDATION_FIRST = 11500;   // 11500..11528 table validation errors
constexpr int16_t XFM_PROCESS_TABLE_FAILED = 11700;
constexpr int16_t XFM_COMMIT_DBERR = 11701;
// A restart that would apply a table into another table, or treat its rows
// otherwise, than the run it goes on from (Token1 says how).
constexpr int16_t XFM_RUN_DIFFERS = 11702;

// Why an extract file was refused (ExtCode with 11350, or the reader's own
// result): the first check that failed.
constexpr int16_t XFR_OK = 0;
constexpr int16_t XFR_BAD_HEADER = 11380;    // block 0 or the trailer block: magic, version, block size
constexpr int16_t XFR_BAD_COUNT = 11381;     // a count out of range
constexpr int16_t XFR_BAD_OFFSET = 11382;    // an offset or block number out of range
constexpr int16_t XFR_BAD_LENGTH = 11383;    // a length out of range
constexpr int16_t XFR_CUT = 11384;           // a block missing or short: the file was cut
constexpr int16_t XFR_BAD_HASH = 11385;      // a hash does not match
constexpr int16_t XFR_UNSUPPORTED = 11386;   // a format version or byte order this reader does not know
constexpr int16_t XFR_IO = 11387;            // the block source failed
constexpr int16_t XFR_BAD_VALUE = 11388;     // a field holds a value no writer makes (action, flag, type)
constexpr int16_t XFR_TOO_LONG = 11389;      // blocks after the trailer: the file is longer than it says
constexpr int16_t XFR_CHANGED = 11390;       // a block read again differs from its first reading: the file changed

// ---- records ---------------------------------------------------------------
// DeltaFlags of a table.
constexpr uint8_t XF_DELTA_INSERTS = 0x01;
constexpr uint8_t XF_DELTA_UPDATES = 0x02;
constexpr uint8_t XF_DELTA_DELETES = 0x04;
constexpr uint8_t XF_DELTA_DELETE_ALL = 0x08;

// Action of a row.
constexpr uint8_t XF_ACTION_INSERT = 0;
constexpr uint8_t XF_ACTION_DELETE = 1;
constexpr uint8_t XF_ACTION_UPDATE = 2;

// A column of a table on the file (source) or as the caller wants it (destination).
struct sXFCol {
    sXFCol* pNext;
    const char* pName;
    uint8_t Type;               // generic data type (RDB_DT_*)
    int16_t DBMSIntType;
    int32_t Len;
    int16_t Precision;
    int16_t Scale;
    uint8_t Nullable;
    uint8_t Signed;
    uint8_t DelimReq;
    uint8_t Default;
    uint8_t Updatable;
    uint8_t NotInsertable;
    int16_t KeySeq;             // position in the primary key from 1, 0 not a key column
    int32_t Offset;             // in the row
    void* pUser;
    uint8_t CharCounted;        // Len is bytes for Len / 4 characters of UTF-8 (rdbchars.h)
};

struct sXFTable {
    sXFTable* pNext;
    void* pUser;
    const char* pSDBAliasName;  // source names
    const char* pSCreatorID;
    const char* pSTableName;
    const char* pDDBAliasName;  // destination names (null: as the source)
    const char* pDCreatorID;
    const char* pDTableName;
    sXFCol* pSCol;
    int16_t NumSCols;
    sXFCol* pDCol;
    int16_t NumDCols;
    int32_t SRowLen;
    int32_t DRowLen;
    uint8_t DstExprSemantics[16];
    char DPKType;
    uint8_t DeltaFlags;
    uint8_t State;              // 3: no row left to process
    uint8_t Resv;
    int32_t NumRows;
    int32_t NumUnprocessed;
    int32_t NumPostponed_RII;
    int32_t NumPostponed_RIU;
    int32_t NumPostponed_RID;
    int32_t NumPostponed_MMD;
    int32_t NumInserted;
    int32_t NumUpdated;
    int32_t NumDeleted;
    int32_t NumDBErr;
    int32_t NumNotFound;
    int32_t NumDupPK;
    int32_t NumConvErr;
    int32_t NumMismatched;
    int32_t NumExitErr;
    void* pPrivate;             // the manager's own state
};

// What a file is, as the open reports it (opaque to apply).
struct sXFFile {
    char Id[8];                 // "XFHD0050" in ASCII
    int32_t BlockSize;
    int32_t NumTables;
    char CreateStamp[27];
    char Hash[9];               // the file's hash, 8 hex digits (its identity in the status journal)
    char Resv[1188 - 8 - 4 - 4 - 27 - 9];
};
static_assert(sizeof(sXFFile) == 1188);

// The delta record of a row: Action, sparse flag and one presence byte per
// destination column; allocated with MaxCols + 10 bytes.
struct sXFDELTA {
    int16_t MaxCols;
    uint8_t bSparseRow;
    uint8_t Action;
    uint8_t Resv[6];
    uint8_t Col[1];
};

// Open modes and activation kinds.
constexpr uint8_t XFM_MODE_VALIDATE = 2;    // read only: no status journal
constexpr uint8_t XFM_MODE_FIRST = 3;       // first run: the file's journal starts empty
constexpr uint8_t XFM_MODE_RESTART = 4;     // restart after the last commit
constexpr uint8_t XFM_MODE_CR = 7;          // conflict resolution file: rows by key
constexpr uint8_t XFM_STEP_INS_UPD = 82;    // 'R': insert and update rows
constexpr uint8_t XFM_STEP_DELETE = 34;     // '"': delete rows

// Row statuses the counters know (any other positive one is a database error).
constexpr int16_t XFM_ST_POSTPONED = -8001;   // not final: delivered again at the next activation
constexpr int16_t XFM_ST_NOT_FOUND = -8002;
constexpr int16_t XFM_ST_DUP_INSERT = -8003;
constexpr int16_t XFM_ST_MISMATCHED = -8013;
constexpr int16_t XFM_ST_NOT_FOUND_UPD = -8014;
constexpr int16_t XFM_ST_CONV_ERR = -8016;    // set by the manager for a row it cannot convert
constexpr int16_t XFM_ST_EXIT_ERR_FIRST = -8021;
constexpr int16_t XFM_ST_EXIT_ERR_LAST = -8019;

// What the caller gives the open. ExtractDDN is the extract file's path.
struct sXFMParm {
    int16_t NumBuf;
    uint8_t AltDDN;
    uint8_t ProcessDefaults;
    char ExtractDDN[256];
    char ControlDDN[256];
    uint8_t RelConvMode;
    uint8_t PadVarCharFlag;
    uint8_t RegValueFlag;
    uint8_t ErrorOnConvError;
    uint8_t TruncHaltFlag;
    void* pPTSF;
    void* pPTSFAnchor;
    uint8_t Trial;              // a trial run: the status journal read, never written
};

struct sXFOptions {
    uint8_t LockTables;
    int32_t CommitCount;
    int32_t ErrorLimit;         // rows with an error status that stop the file; 0 no limit
};

typedef uint32_t XFM_HANDLE;

// A file's restart point in one target database, as XFMRestartPoint reads
// it: the rows with a final status, and when the last run that recorded
// any of them was opened (UTC, "YYYY-MM-DD HH:MM:SS").
struct sXFRestartPoint {
    uint8_t Found;              // 0: the database holds no restart point of this file
    int32_t NumRows;            // rows of the file
    int32_t NumDone;            // rows that a restart would not deliver again
    char RunAt[20];
    uint8_t Replaced;           // no point of this file, but the journal holds a run not ended of
                                // another file under its path: the file was replaced since
    char Elsewhere[128];        // no point of this file, but a run not ended of it is recorded in the
                                // journal of this schema of the database (PostgreSQL: another search_path)
    char ElsewhereWords[4096];  // that run's words and creator as it recorded them for its first table
    char ElsewhereCreator[256]; // (sXFRecordedTarget), "" when it recorded none
    char CopyOf[1024];          // no point of this file, but a run not ended of the same file (by its hash) is
                                // recorded under this other path: the file was moved or copied since
};

// Where a run applies a table, and how: the table as the target database
// names it, the run's way with rows in the caller's own canonical text
// (what makes a row inserted, updated, deleted or refused), and the caller's
// words for the run's options, kept to be shown. A first run records it with
// the table's first journal records; a restart must give the same table
// and rows text.
struct sXFTarget {
    const char* pCreatorID;     // null or "": none
    const char* pTableName;
    const char* pRows;
    const char* pWords;
};

// A table's target as the run a restart goes on from recorded it.
struct sXFRecordedTarget {
    uint8_t Found;              // 0: none recorded (no run to go on from, or a journal of an earlier release)
    char RunAt[20];
    char Database[512];         // what the database is, whatever alias reached it
    char Creator[256];
    char Name[256];
    char Rows[256];
    char Words[4096];
};

struct XFM_PubFunc {
    FRM_FootPrint Header;
    int16_t (*XFMProcessInit)(void);
    void (*XFMProcessTerm)(void);
    int16_t (*XFMThreadAct)(void);
    void (*XFMThreadTerm)(void);
    int16_t (*XFMOpen)(XFM_HANDLE* out, uint8_t mode, uint8_t kind, const char* r1, const char* r2,
                       const sXFMParm* parm, sXFFile* file, sXFTable** tables);
    int16_t (*XFMSetOptions)(XFM_HANDLE h, const sXFOptions* opt);
    int16_t (*XFMValidateTable)(XFM_HANDLE h, sXFTable* t);
    int16_t (*XFMActivateTable)(XFM_HANDLE h, sXFTable* t, uint8_t fileKind, uint8_t step);
    int16_t (*XFMGetByScan)(XFM_HANDLE h, void** row, void* r1, int16_t* prevStatus, void* r2, void* r3,
                            sXFDELTA* delta, void* r4);
    int16_t (*XFMGetByKey)(XFM_HANDLE h, const void* key, void** row, void* r1, void* r2, void* r3, void* r4);
    int16_t (*XFMSetRowStatus)(XFM_HANDLE h, int16_t status, uint8_t action);
    int16_t (*XFMCommit)(XFM_HANDLE h, s_RDBConnCB* conn);
    int16_t (*XFMCloseTable)(XFM_HANDLE h, sXFTable* t);
    int16_t (*XFMAbort)(XFM_HANDLE h, s_RDBConnCB* conn);
    int16_t (*XFMCloseX)(XFM_HANDLE h, int16_t how);
    int16_t (*XFMClose)(XFM_HANDLE h);
    // The restart point of an open file in the database of `conn`; reads
    // inside the connection's unit of work and writes nothing.
    int16_t (*XFMRestartPoint)(XFM_HANDLE h, s_RDBConnCB* conn, sXFRestartPoint* out);
    // The table's target for this run, on the connection it is applied
    // over, given before its first activation. A restart that goes on from
    // a run on that connection checks it against the run's (XFM_RUN_DIFFERS).
    int16_t (*XFMSetTarget)(XFM_HANDLE h, sXFTable* t, s_RDBConnCB* conn, const sXFTarget* target);
    // The target the run a restart would go on from recorded for the table
    // in the database of `conn`; reads and writes nothing else.
    int16_t (*XFMRecordedTarget)(XFM_HANDLE h, sXFTable* t, s_RDBConnCB* conn, sXFRecordedTarget* out);
    // What the database of `conn` is, whatever alias reached it (as a target
    // records it), in `out` of `size` bytes; "" where it cannot be told.
    int16_t (*XFMDatabaseOf)(s_RDBConnCB* conn, char* out, size_t size);
};

}  // extern "C"

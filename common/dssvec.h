// dssvec.h - the directory (component 6): DB alias records, primary keys and
// relationship definitions kept for the databases the components reach, and
// the vector through which catalog services, the drivers and hosts use them.
#pragma once

#include "kqtvec.h"
#include "rdbvec.h"

extern "C" {

// ---- return codes ----------------------------------------------------------
// 0 success; 6001 the directory holds nothing that matches (the error area is
// left as it was); -1 failure described in the thread's error area, with one
// of the codes below (or a memory services' code, or 209 for an injected
// failure) in ExtCode, a short reason in Token1 and the full one in ErrMsg.
// Bad input is answered with its own code, which is also put in ExtCode with
// the name of the offending argument or field in Token1.
enum : int16_t {
    DSS_NOT_FOUND = 6001,        // nothing in the directory
    DSSERR_BAD_PARM = 6002,      // argument missing, or a letter or count out of range
    DSSERR_TOO_LONG = 6003,      // text longer than its field (never cut)
    DSSERR_EXISTS = 6004,        // IntCreKQTRel: that definition is stored already
    DSSERR_UNUSABLE = 6005,      // (ExtCode of -1) directory file cannot be opened, read or written, or is damaged
    DSSERR_NEWER = 6006,         // (ExtCode of -1) directory file written by a newer program
};

// Kind letters of relationship definitions.
enum : char {
    DSS_REL_MVS = 'D',           // copy of a DB2 for MVS relationship, with its catalog time stamp
    DSS_REL_DEFINED = 'P',       // defined in the directory for named creators
    DSS_REL_GENERIC = 'G',       // generic: creator "*", alias a name or "*"
};

// Field widths in bytes, the terminating zero included.
constexpr int DSS_ALIAS_LEN = 13;     // DB alias name: 12 characters
constexpr int DSS_NAME_LEN = 65;      // creator, table, relationship, column: 64
constexpr int DSS_DESC_LEN = 41;      // description of a key or relationship: 40
constexpr int DSS_USER_LEN = 31;      // user id: 30
constexpr int DSS_TIME_LEN = 20;      // time stamp: 19
constexpr int DSS_MAX_KEYCOLS = 64;   // columns of a key, and of each side of a relationship
constexpr int DSS_MAX_PREDS = 128;    // predicates of one relationship

// ---- DB alias record -------------------------------------------------------
// One DB alias as the directory holds it; chained by pNext in a list.
struct DSS_DBAliasRec {
    DSS_DBAliasRec* pNext;
    char Name[DSS_ALIAS_LEN];
    char DirDb;                  // 'T': the alias of the directory database
    char DBMSType;               // 'C', '2', 'O', 'S', 'G', 'I', 'M'
    uint16_t DBAliasDBMSDLLVer;  // product and release (16: ODBC)
    char Description[129];
    char DBQualifier[65];
    char ConnectStr[129];        // an ODBC connection string for 'M'
    char ModUserId[DSS_USER_LEN];
    char ModDateTime[DSS_TIME_LEN];
    char CtlgAccUserID[31];
    char CtlgAccessPswd[31];     // a secret: never traced, logged or sunk
    char StoredProcQual[31];
    char DBMSServerName[65];
    char NetworkServerName[65];
    char DBMSDecPoint;
    char StrDelim;
    char CatalogIDCase;
    uint16_t CodePage;
    char PasswordRequired;
};
static_assert(sizeof(DSS_DBAliasRec::Name) == 13 && sizeof(DSS_DBAliasRec::Description) == 129);
static_assert(sizeof(DSS_DBAliasRec::ConnectStr) == 129 && sizeof(DSS_DBAliasRec::CtlgAccessPswd) == 31);
static_assert(offsetof(DSS_DBAliasRec, Name) < offsetof(DSS_DBAliasRec, DBAliasDBMSDLLVer) &&
              offsetof(DSS_DBAliasRec, DBAliasDBMSDLLVer) < offsetof(DSS_DBAliasRec, Description) &&
              offsetof(DSS_DBAliasRec, ConnectStr) < offsetof(DSS_DBAliasRec, ModUserId) &&
              offsetof(DSS_DBAliasRec, CtlgAccUserID) < offsetof(DSS_DBAliasRec, CtlgAccessPswd) &&
              offsetof(DSS_DBAliasRec, NetworkServerName) < offsetof(DSS_DBAliasRec, DBMSDecPoint) &&
              offsetof(DSS_DBAliasRec, CodePage) < offsetof(DSS_DBAliasRec, PasswordRequired));

// ---- primary keys ----------------------------------------------------------
// A key defined in the directory for a table that has none in its database;
// creator "*" defines it for the table name under every creator.
struct s_DSS_PKData {
    char DBAliasName[DSS_ALIAS_LEN];
    char TblCreator[DSS_NAME_LEN];
    char TblName[DSS_NAME_LEN];
    char Description[DSS_DESC_LEN];
    char ModUserId[DSS_USER_LEN];
    char ModDateTime[DSS_TIME_LEN];
    char BaseTblCreator[DSS_NAME_LEN];
    int16_t NumCols;
    const char* Col[DSS_MAX_KEYCOLS];   // key columns in key order (GetPK: sunk texts)
};
static_assert(offsetof(s_DSS_PKData, BaseTblCreator) < offsetof(s_DSS_PKData, NumCols) &&
              offsetof(s_DSS_PKData, NumCols) < offsetof(s_DSS_PKData, Col));

// Element of the key list of IdxPK, sorted by TblCreator, then TblName (strcmp order).
struct s_DSSPKList {
    s_DSSPKList* pNext;
    char DBAliasName[DSS_ALIAS_LEN];
    char TblCreator[DSS_NAME_LEN];
    char TblName[DSS_NAME_LEN];
    char Type;                   // 'P'
    char Description[DSS_DESC_LEN];
    char ModDateTime[DSS_TIME_LEN];
    char ModUserID[DSS_USER_LEN];
    char BaseTblCreator[DSS_NAME_LEN];
};
static_assert(offsetof(s_DSSPKList, Type) < offsetof(s_DSSPKList, Description) &&
              offsetof(s_DSSPKList, ModDateTime) < offsetof(s_DSSPKList, ModUserID));

// ---- relationship lists ----------------------------------------------------
// Element of the relationship list of IdxKQTRel (kinds 'P' and 'G'), sorted by
// DepCreatorID, then DepTableName (strcmp order), then RelName descending.
struct s_DSSRelList {
    s_DSSRelList* pNext;
    char Type;
    char DepDBAliasName[DSS_ALIAS_LEN];
    char DepCreatorID[DSS_NAME_LEN];
    char DepTableName[DSS_NAME_LEN];
    char ParDBAliasName[DSS_ALIAS_LEN];
    char ParCreatorID[DSS_NAME_LEN];
    char ParTableName[DSS_NAME_LEN];
    char RelName[DSS_NAME_LEN];
    char Description[DSS_DESC_LEN];
    char ModUserId[DSS_USER_LEN];
    char ModDateTime[DSS_TIME_LEN];
    char BaseDepCreatorID[DSS_NAME_LEN];
    char BaseParCreatorID[DSS_NAME_LEN];
};
static_assert(offsetof(s_DSSRelList, Type) < offsetof(s_DSSRelList, DepDBAliasName) &&
              offsetof(s_DSSRelList, RelName) < offsetof(s_DSSRelList, Description) &&
              offsetof(s_DSSRelList, ModDateTime) < offsetof(s_DSSRelList, BaseDepCreatorID));

// Element of the name list of IntIdxKQTRelByCID: the names and the time stamp
// of one definition, sorted by DepCreatorID, DepTableName, RelName.
struct s_DSSRelNameList {
    s_DSSRelNameList* pNext;
    char Type;
    char DepDBAliasName[DSS_ALIAS_LEN];
    char DepCreatorID[DSS_NAME_LEN];
    char DepTableName[DSS_NAME_LEN];
    char ParDBAliasName[DSS_ALIAS_LEN];
    char ParCreatorID[DSS_NAME_LEN];
    char ParTableName[DSS_NAME_LEN];
    char RelName[DSS_NAME_LEN];
    char ModDateTime[DSS_TIME_LEN];
};

// ---- relationship definitions (byte-packed, pointers native) ---------------
#pragma pack(push, 1)
// One key column: a sunk column name, the generic data type (999: not given;
// then the name may be a column number "0007" or the marker "0P0") and the
// delimiting flag.
struct s_RDBRelIntColEntry {
    const char* pColName;
    int16_t DataType;
    uint8_t DelimNeeded;
};
// NumCols entries follow the count; see RdbRelColListSize.
struct s_RDBRelIntColList {
    int16_t NumCols;
    s_RDBRelIntColEntry Col[1];
};
// A predicate expression: Len bytes follow the length.
struct s_RDBRelIntExpr {
    int16_t Len;
    char Text[1];
};
struct s_RDBRelIntPredEntry {
    s_RDBRelIntExpr* pParExpr;
    s_RDBRelIntExpr* pDepExpr;
};
struct s_RDBRelIntPredList {
    int16_t NumPreds;
    s_RDBRelIntPredEntry Pred[1];
};
// The header of one relationship definition. The dependent side, the
// relationship name and the kind (Type) identify it.
struct s_RDBRelIntHdr {
    char Type;                           // 'D', 'P' or 'G'
    const char* pDepDBAliasName;
    const char* pDepCreatorID;
    const char* pDepTableName;
    const char* pParDBAliasName;
    const char* pParCreatorID;
    const char* pParTableName;
    const char* pRelName;
    char Description[DSS_DESC_LEN];
    char ModUserId[DSS_USER_LEN];
    char ModDateTime[DSS_TIME_LEN];     // 'D': the catalog's 19-character time stamp
    char DeleteRule;
    const char* pBaseDepCreatorID;       // may be null
    const char* pBaseParCreatorID;       // may be null
    s_RDBRelIntColList* pParColList;
    s_RDBRelIntColList* pDepColList;
    s_RDBRelIntPredList* pPredList;      // may be null
};
#pragma pack(pop)
static_assert(sizeof(s_RDBRelIntColEntry) == 8 + 2 + 1);
static_assert(sizeof(s_RDBRelIntPredEntry) == 2 * sizeof(void*));
static_assert(offsetof(s_RDBRelIntColList, Col) == 2 && offsetof(s_RDBRelIntPredList, Pred) == 2 &&
              offsetof(s_RDBRelIntExpr, Text) == 2);
static_assert(sizeof(s_RDBRelIntHdr) == 1 + 7 * sizeof(void*) + 41 + 31 + 20 + 1 + 5 * sizeof(void*));
static_assert(offsetof(s_RDBRelIntHdr, pDepDBAliasName) == 1 &&
              offsetof(s_RDBRelIntHdr, Description) == 1 + 7 * sizeof(void*) &&
              offsetof(s_RDBRelIntHdr, DeleteRule) == 1 + 7 * sizeof(void*) + 92 &&
              offsetof(s_RDBRelIntHdr, pPredList) == sizeof(s_RDBRelIntHdr) - sizeof(void*));

// Bytes of a column list of n entries (2 + 11n), of a predicate list of n
// entries (2 + 16n) and of an expression of len bytes (len + 2): the sizes
// with which such blocks are allocated and freed.
inline uint32_t RdbRelColListSize(int n)
{
    return static_cast<uint32_t>(offsetof(s_RDBRelIntColList, Col) + (n < 0 ? 0 : n) * sizeof(s_RDBRelIntColEntry));
}
inline uint32_t RdbRelPredListSize(int n)
{
    return static_cast<uint32_t>(offsetof(s_RDBRelIntPredList, Pred) + (n < 0 ? 0 : n) * sizeof(s_RDBRelIntPredEntry));
}
inline uint32_t RdbRelExprSize(int len)
{
    return static_cast<uint32_t>(offsetof(s_RDBRelIntExpr, Text) + (len < 0 ? 0 : len));
}

// ---- archive file directory ------------------------------------------------
constexpr int DSS_GUID_LEN = 40;          // "{8-4-4-4-12}" and its zero
constexpr int DSS_ARCTIME_LEN = 26;       // ctime text of the archive: 24
constexpr int DSS_MACHINE_LEN = 65;
constexpr int DSS_PROFILE_LEN = 65;       // storage profile name
constexpr int DSS_PATH_LEN = 260;         // file and share names
constexpr int DSS_VOLUME_LEN = 33;
constexpr int DSS_ALTTAPE_LEN = 68;       // the tape product's own id of a segment

// One archived file as the directory holds it: the file and its last segment.
struct DSS_ArchiveFileRec {
    DSS_ArchiveFileRec* pNext;            // chain of DSSListArchives
    uint32_t ArchiveId;
    int32_t NumSegs;
    int32_t BuiltOnUnix;
    char GUID[DSS_GUID_LEN];
    char DateTimeOfArchive[DSS_ARCTIME_LEN];
    int32_t TapeBackupProductId;          // 0 none, 1, 2 or 4
    char MachineName[DSS_MACHINE_LEN];
    char StorageProfileName[DSS_PROFILE_LEN];
    int32_t DeviceSpecifierLength;
    char ArchiveMediaFormat;              // device type character of the last segment
    int32_t NumBlksInSeg;
    char ArchiveFileName[DSS_PATH_LEN];
    char ArchiveFileVolName[DSS_VOLUME_LEN];
    char ServerShareName[DSS_PATH_LEN];
    char AltTapeID[DSS_ALTTAPE_LEN];
    int64_t FileSize;                     // bytes of the last segment
};

// One segment before the last.
struct DSS_ArchiveSegRec {
    DSS_ArchiveSegRec* pNext;
    int32_t SegmentNumber;
    int32_t DeviceSpecifierLength;
    char ArchiveMediaFormat;
    int32_t NumBlksInSeg;
    char SegmentFileName[DSS_PATH_LEN];
    char VolName[DSS_VOLUME_LEN];
    char ServerShareName[DSS_PATH_LEN];
    char AltTapeID[DSS_ALTTAPE_LEN];
    int64_t SegmentSize;
};

// ---- the vector ------------------------------------------------------------
// Lists come back as chains in return memory: the caller releases each once
// with RDBFreeMem on the handle. A list operation that finds nothing answers
// 6001 with a null chain and a zero handle. Creators may be empty (ODBC
// catalogs without schemas); a null creator argument is the empty one.
struct DSS_PubFunc {
    FRM_FootPrint Header;
    int16_t (*DSSProcessInit)(void);
    void (*DSSProcessTerm)(void);
    int16_t (*DSSThreadAct)(void);      // null: no thread block
    void (*DSSThreadTerm)(void);        // null
    // Every alias, sorted by name.
    int16_t (*GetAllDBAlias)(DSS_DBAliasRec** out, KQT_HRTN* handle);
    // In: DBAliasName, TblCreator, TblName. Out: the other fields; Col holds
    // sunk column names. 6001 when no key is defined.
    int16_t (*GetPK)(s_DSS_PKData* pk);
    // Keys of an alias whose creator and table match the LIKE patterns ('%'
    // any text, '_' any character, case-sensitive; null = "").
    int16_t (*IdxPK)(const char* alias, const char* creator, const char* table, s_DSSPKList** out,
                     KQT_HRTN* handle);
    // Definitions of kinds 'P' and 'G' of an alias whose dependent creator,
    // dependent table and name match the LIKE patterns.
    int16_t (*IdxKQTRel)(const char* alias, const char* creator, const char* table, const char* rel,
                         s_DSSRelList** out, KQT_HRTN* handle);
    // Stores one definition; 6004 when one with the same kind, dependent side
    // and name is stored already.
    int16_t (*IntCreKQTRel)(const s_RDBRelIntHdr* def);
    // Deletes one definition (dependent alias, creator, table, name, kind);
    // the two last arguments are not used. 6001 when there is none.
    int16_t (*IntDelKQTRel)(const char* alias, const char* creator, const char* table, const char* rel,
                            char kind, void* unused1, void* unused2);
    // Fills *out with one definition: names sunk; column lists, predicate
    // list and expressions allocated from `heap` (an E-heap, whose entries
    // are freed with the sizes above, or a work heap).
    int16_t (*IntGetKQTRel)(const char* alias, const char* creator, const char* table, const char* rel,
                            char kind, s_RDBRelIntHdr* out, KQT_HHEAP heap);
    // Definitions of one kind in which the creator stands on either side:
    // alias "%" any alias, creator "%" any creator, "*" the generic creator
    // itself; any other text is compared as it stands (no pattern).
    int16_t (*IntIdxKQTRelByCID)(const char* alias, const char* creator, char kind, s_DSSRelNameList** out,
                                 KQT_HRTN* handle);
    // Opens the directory now (it opens on first use otherwise): 0 when it
    // can be used, else -1 with the reason.
    int16_t (*DSSOpen)(void);
    // Maintenance for hosts. One alias by name (6001 when absent); create or
    // replace one alias (6002 with "Name" when the name is empty or holds a
    // control character, a byte below 0x20 or 0x7F); delete one (6001 when
    // absent; its keys and relationship definitions stay).
    int16_t (*DSSGetDBAlias)(const char* name, DSS_DBAliasRec* out);
    int16_t (*DSSPutDBAlias)(const DSS_DBAliasRec* rec);
    int16_t (*DSSDelDBAlias)(const char* name);
    // Define (create or replace) and remove a primary key.
    int16_t (*DSSPutPK)(const s_DSS_PKData* pk);
    int16_t (*DSSDelPK)(const char* alias, const char* creator, const char* table);

    // ---- the archive file directory: files archived by file allocation (a
    // file's last segment in the file record, the segments before it in
    // segment records). 6001 when the archive id is not stored.
    int16_t (*DSSGetArchiveFile)(uint32_t archiveId, DSS_ArchiveFileRec* out);
    // The segment records of an archive (`kind` 'A': all of them), sorted by
    // segment number; 6001 when there is none.
    int16_t (*DSSGetArchiveSegments)(uint32_t archiveId, char kind, DSS_ArchiveSegRec** out, KQT_HRTN* handle);
    // Maintenance for hosts. Stores a file record (its ArchiveId is assigned
    // and returned) with `count` segment records in one transaction; every
    // archive, sorted by id; deletes one archive (6001 when absent).
    int16_t (*DSSPutArchive)(const DSS_ArchiveFileRec* file, const DSS_ArchiveSegRec* segs, int32_t count,
                             uint32_t* archiveId);
    int16_t (*DSSListArchives)(DSS_ArchiveFileRec** out, KQT_HRTN* handle);
    int16_t (*DSSDelArchive)(uint32_t archiveId);
};
static_assert(offsetof(DSS_PubFunc, DSSProcessInit) == offsetof(KQT_CompVec, pProcessInit) &&
              offsetof(DSS_PubFunc, DSSThreadTerm) == offsetof(KQT_CompVec, pThreadTerm) &&
              offsetof(DSS_PubFunc, GetAllDBAlias) == sizeof(KQT_CompVec));
static_assert((sizeof(DSS_PubFunc) - sizeof(FRM_FootPrint)) / sizeof(void*) == 4 + 14 + 5);

}  // extern "C"

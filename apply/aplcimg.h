// aplcimg.h - the compiled apply object as stored: a little-endian image of
// the control block, the table entries, their texts and column lists and the
// process order, laid out as on the original 32-bit host (pointers 4 bytes,
// stored as offsets from the start of the object, 0 for null).
#pragma once

#include "aplint.h"

#include <cstring>

namespace aplimg {

constexpr char kHeadTag[] = "COMPILED  APPLY  OBJ";
constexpr char kEndTag[] = "COMPILED  APPLY  END";
constexpr uint32_t kTagLen = 20;
constexpr uint32_t kLenAt = 20;          // the object's length L
constexpr uint32_t kCBAt = 24;           // the control block image
constexpr uint32_t kCBLen = 3284;
constexpr uint32_t kTblLen = 236;
constexpr uint32_t kColEntLen = 28;
constexpr uint32_t kOrderEntLen = 16;
constexpr uint32_t kMinLen = kCBAt + kCBLen + kTagLen;

// Offsets in the control block image.
namespace cb {
constexpr uint32_t Func = 0, OnRemote = 1, ValidateSQL = 2, CheckForConflicts = 3, PermitDeleteAll = 4,
                   UseTruncateTbl = 5, CommitEveryN = 8, ErrRowLimit = 12, MaxLobCount = 16, RestartFlag = 24,
                   InclKQTRelsInProcOrder = 25, ProcessDelsFirst = 26, DMLParms = 27, ApplyDDName = 29,
                   ControlFileDDName = 38, ConflictResDDName = 47, UserName = 56, SubscriptionName = 87,
                   SyncSetName = 100, XFMToBeAborted = 156, ProcessIsRestartable = 158, NotifyLimit = 168,
                   TotalErrors = 172, FirstNotifySent = 176, XFFileApply = 196, XFFileCR = 1392, NumAPLTables = 2584,
                   pTableList = 2588, pProcessOrder = 2592, CopiedObjLen = 2608, FetchAreaLen = 2616,
                   LogExitRC = 2636, ErrCode = 2638, ErrTok1 = 2640, ErrTok2 = 2801, ErrTok3 = 2962, ErrTok4 = 3123;
}
// Offsets in a table image.
namespace tbl {
constexpr uint32_t pNext = 0, pDBAlias = 12, pCreatorID = 16, pTableName = 20, TblDef = 28, pDBMSColList = 60,
                   pDBMSPKColList = 68, PKType = 72, DecPoint = 73, BinPadChar = 74, fHasLOBs = 75,
                   AllowUpdates = 76, AllowInserts = 77, AllowDeletes = 78, AllColsConflictable = 79,
                   CheckForConflicts = 80, ConflictsRule = 81, ChkAllConflictableCols = 82,
                   ConflictResExitDLLName = 83, DLLToken = 96, CRExitLoadedFlag = 98, CRExitCalledFlag = 99,
                   CRExitParmLength = 104, APExitCalledFlag = 116, APExitParmLength = 120, NumInputCols = 136,
                   FetchRowLen = 144, CRXFRowLen = 152, PKLen = 156, InRICycle = 212, SelfRefTable = 214,
                   SearchedUpdDel = 216, NotifyType = 218, NumProcessedRows = 220, NumErrorRows = 224,
                   NumRowsProcessedAtLastCommit = 228, NumRowsAtLastNotify = 232;
}
// Offsets in the table handle's image (inside a table image at tbl::TblDef).
namespace tdef {
constexpr uint32_t pQualName = 4, Type = 16, BaseType = 17, DBMSType = 18, Flags = 19, Resv = 20,
                   CacheInstance = 28;
}
// Offsets in a column list entry's image.
namespace col {
constexpr uint32_t pColName = 0, DataType = 4, Class = 5, DBMSIntType = 6, Len = 8, Scale = 12, Precision = 13,
                   Flags = 14, ResvArea = 15, Offset = 20, Status = 24, Spare1 = 26;
}
// Offsets in a process order entry's image (entries start 4 bytes in).
namespace ord {
constexpr uint32_t pDBAlias = 0, pCreatorID = 4, pTableName = 8, StepNumber = 12, InACycle = 14;
}

inline void Put8(uint8_t* p, uint32_t at, uint8_t v) { p[at] = v; }
inline void Put16(uint8_t* p, uint32_t at, int16_t v)
{
    auto u = static_cast<uint16_t>(v);
    p[at] = static_cast<uint8_t>(u);
    p[at + 1] = static_cast<uint8_t>(u >> 8);
}
inline void Put32(uint8_t* p, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint8_t Get8(const uint8_t* p, uint32_t at) { return p[at]; }
inline int16_t Get16(const uint8_t* p, uint32_t at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[at] | (p[at + 1] << 8)));
}
inline uint32_t Get32(const uint8_t* p, uint32_t at)
{
    return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
           static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
}
// A text field of `width` bytes: as stored, always ended inside the field.
inline void PutChars(uint8_t* p, uint32_t at, const char* s, uint32_t width)
{
    std::memset(p + at, 0, width);
    std::memcpy(p + at, s, strnlen(s, width - 1));
}
inline void GetChars(const uint8_t* p, uint32_t at, char* s, uint32_t width)
{
    std::memcpy(s, p + at, width - 1);
    s[width - 1] = 0;
}

// The delimiter and LOB bits as the 32-bit host stored them (bit 0 first).
inline uint8_t TblDefFlags(const RDB_TblDef& d)
{
    return static_cast<uint8_t>(d.QualDelimNeeded | d.CIDDelimNeeded << 1 | d.ObjDelimNeeded << 2 |
                                d.PosUpdDelValid << 3 | d.ResvFlags << 4);
}
inline void SetTblDefFlags(RDB_TblDef& d, uint8_t v)
{
    d.QualDelimNeeded = v & 1;
    d.CIDDelimNeeded = (v >> 1) & 1;
    d.ObjDelimNeeded = (v >> 2) & 1;
    d.PosUpdDelValid = (v >> 3) & 1;
    d.ResvFlags = (v >> 4) & 0xF;
}
inline uint8_t ColDefFlags(const RDB_ColDef& d)
{
    return static_cast<uint8_t>(d.Nullable | d.Signed << 1 | d.DelimNeeded << 2 | d.ColIsLOB << 3 |
                                d.LOBTruncated << 4 | d.CharCounted << 5 | d.ResvFlags << 6);
}
inline void SetColDefFlags(RDB_ColDef& d, uint8_t v)
{
    d.Nullable = v & 1;
    d.Signed = (v >> 1) & 1;
    d.DelimNeeded = (v >> 2) & 1;
    d.ColIsLOB = (v >> 3) & 1;
    d.LOBTruncated = (v >> 4) & 1;
    d.CharCounted = (v >> 5) & 1;
    d.ResvFlags = (v >> 6) & 3;
}

}  // namespace aplimg

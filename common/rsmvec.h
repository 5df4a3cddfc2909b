// rsmvec.h - what file allocation calls of removable storage management
// (component 22). The service counts as active only when its RSM_IS_ACTIVE
// entry (byte offset 56 of the 32-bit layout, slot 6) is filled and answers 0.
// The service owns its records; file allocation reads only the fields named
// here.
#pragma once

#include "kqtvec.h"

#include <cstddef>

extern "C" {

// Device record of RSM_GET_DEVICE_CLASS: the device type character at byte 8.
struct RSM_DeviceRec {
    char Reserved1[8];
    char DeviceType;
    char Reserved2[35];
};
static_assert(sizeof(RSM_DeviceRec) == 44);

// Volume record of RSM_GET_VOLUME_INFO: the file system name, a terminated
// text, from byte 52.
struct RSM_VolumeRec {
    char Reserved1[52];
    char FSName[32];
};
static_assert(sizeof(RSM_VolumeRec) == 84);

// Size of the answer buffer of RSM_MAP_NAME.
constexpr int RSM_NAME_MAX = 260;

// The last error, as RSM_GET_LAST_ERROR hands it out; the tertiary code is
// the first 16 bits of its 32-bit field, read as a signed number.
struct RSM_ErrorRec {
    int16_t Primary;
    int16_t Secondary;
    int16_t Tertiary;
    int16_t TertiaryHigh;
    const char* pText;
};

// CD record of RSM_CD_VOLUME: words 2, 3 and 4 are the free sectors, the
// sectors of the CD and the sector size.
struct RSM_CdRec {
    int32_t Word[8];
};

// What RSM_ARCHIVE_TO_TAPE archives under `pSegFileName`; `pAltTapeId`
// (68 characters) may receive the archive's own id of the segment.
constexpr int RSM_ALT_TAPE_ID_MAX = 68;
struct RSM_ArchiveReq {
    int32_t SegmentNumber;
    const char* pSegFileName;
    const char* pGUIDText;
    char* pAltTapeId;
    const char* pSourcePath;    // the file that holds the segment now (a temporary name until the last one)
    char* pCopyPath;            // may receive where the copy lies, when the archive keeps it as a file
    int32_t CopyPathSize;
};

// One segment of RSM_RETRIEVE_TAPE_ARCHIVE, RSM_DELETE_TAPE_ARCHIVE and
// RSM_STAGE_PARTIAL: its index in the manifest (the segment number for a
// deletion or a staging), the file it is restored to (its archived name, or
// the name in the restore folder), the file's GUID text and the product's
// own id of the segment.
struct RSM_TapeEntry {
    int32_t Index;
    const char* pFileName;
    const char* pGUIDText;
    const char* pAltTapeId;
};
// Receives the bytes of a staged chunk, in order, in one or more calls; a
// nonzero answer ends the delivery.
typedef uint32_t (*RSM_PartialReadFn)(void* context, const void* data, uint32_t length);

// Codes the engine relies on.
constexpr int16_t RSM_VOLUME_MISSING = 23802;
constexpr int16_t RSM_FAILED_KEPT = 24000;
constexpr int16_t RSM_CANCELLED = 23799;
constexpr int16_t RSM_CANCELLED_TERTIARY = 250;
constexpr int16_t RSM_NOTHING_TO_DELETE = 24005;

struct RSM_PubFunc {
    FRM_FootPrint Header;
    int16_t (*pRsmProcessInit)(void);
    void (*pRsmProcessTerm)(void);
    int16_t (*pRsmThreadAct)(void);
    void (*pRsmThreadTerm)(void);
    int16_t (*RSM_GET_DEVICE_CLASS)(const char* path, RSM_DeviceRec* rec, void* pArg, int32_t bSecondary);
    int16_t (*RSM_GET_LAST_ERROR)(RSM_ErrorRec** out);
    int16_t (*RSM_IS_ACTIVE)(void);
    int16_t (*RSM_CLEAR_ERROR)(void);
    int16_t (*RSM_SET_ERROR)(const RSM_ErrorRec* saved);
    int16_t (*RSM_BYPASS_MASTERING)(void);
    // The volume facts of the device whose path begins with `drive`.
    int16_t (*RSM_GET_VOLUME_INFO)(char drive, RSM_VolumeRec* rec, void* pArg, int32_t bSecondary);
    // The length of the device part of a path (0: none named); `remoteName`
    // may be null.
    int16_t (*RSM_SPLIT_PATH)(const char* path, int32_t* deviceLength, char* remoteName);
    // The local form of a device specifier or network share of a file built
    // on another system, into a buffer of RSM_NAME_MAX bytes (empty: none).
    int16_t (*RSM_MAP_NAME)(const char* name, int32_t reserved, char* out);

    // ---- mastering. Where the product takes a drive letter, these take the
    // segment's file name: a folder of the service stands for a device.
    // The free bytes and the size of the volume of `segFile` (`volume` names
    // it on a jukebox); 23802: the volume does not exist.
    int16_t (*RSM_GET_FREE_SPACE)(const char* segFile, const char* volume, int64_t* freeBytes, int64_t* size);
    // A jukebox volume for the segment into `volumeOut` (33 characters).
    int16_t (*RSM_JUKEBOX_VOLUME)(const char* segFile, const char* mediaSet, int32_t writeOption, int32_t segNum,
                                  const char* volume, const char* previous, int32_t mode, void* pArg,
                                  int32_t bSecondary, char* volumeOut);
    int16_t (*RSM_FLUSH_FILE)(const char* segFile, const char* volume, int32_t writeOption, int32_t segNum,
                              int32_t flag, int32_t limit, void* pArg, int32_t bSecondary);
    int16_t (*RSM_CD_VOLUME)(const char* segFile, uint32_t requestLow, uint32_t requestHigh, int32_t reserved,
                             int32_t bCloseFullVolume, int32_t segNum, const char* volume, char* volumeOut,
                             RSM_CdRec* rec, void* pArg, int32_t bSecondary);
    int16_t (*RSM_MASTER_OPEN)(const char* segFile, uint32_t sizeLow, uint32_t sizeHigh, int32_t bCloseFullVolume,
                               int32_t segNum, const char* volume, char* volumeOut, void* pArg, int32_t bSecondary,
                               const uint8_t* pAbortFlag, void** handle);
    int16_t (*RSM_MASTER_ADD)(void* handle, const char* source, const char* segFile);
    int16_t (*RSM_MASTER_WRITE)(void* handle, int32_t writeOption, int32_t flag, int32_t limit, int32_t closeVolume,
                                int32_t masterOption, int32_t bVerify);
    int16_t (*RSM_MASTER_CLOSE)(void* handle);
    // `tapeParms` is the target's tape parameter record.
    int16_t (*RSM_ARCHIVE_TO_TAPE)(const void* tapeParms, RSM_ArchiveReq* req, void* pArg, int32_t bSecondary);
    // Called before (phase 1) and after (phase 2) the close rules of every
    // segment; a test service may hold the mastering there.
    int16_t (*RSM_MASTERING_POINT)(int32_t segNum, int32_t phase, void* pArg);

    // ---- archives. Restores the listed segments; on failure
    // `failingIndex` names the entry that failed (24000: details kept).
    int16_t (*RSM_RETRIEVE_TAPE_ARCHIVE)(const void* tapeParms, int32_t count, const RSM_TapeEntry* list, void* pArg,
                                         int32_t* failingIndex);
    // Removes one segment's archive copy; 24005 when there is none.
    int16_t (*RSM_DELETE_TAPE_ARCHIVE)(const void* tapeParms, const RSM_TapeEntry* entry);
    // Delivers `chunkSize` bytes of the archived segment from the offset
    // (two 32-bit halves) through `fn`, fewer at the segment's end.
    int16_t (*RSM_STAGE_PARTIAL)(const void* tapeParms, const RSM_TapeEntry* entry, void* context,
                                 RSM_PartialReadFn fn, void* pArg, uint32_t startLow, uint32_t startHigh,
                                 uint32_t chunkSize);
};
static_assert(offsetof(RSM_PubFunc, RSM_IS_ACTIVE) == sizeof(FRM_FootPrint) + 6 * sizeof(void*));

}  // extern "C"

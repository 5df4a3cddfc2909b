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
};
static_assert(offsetof(RSM_PubFunc, RSM_IS_ACTIVE) == sizeof(FRM_FootPrint) + 6 * sizeof(void*));

}  // extern "C"

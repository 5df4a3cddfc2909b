// vymrsm.h - the removable storage simulator (component 22): folders that
// act as removable disks, CDs, read-only CD drives and jukeboxes, an archive
// folder for tape, free space per folder or jukebox volume, injected
// failures, counters, a call log and a pause point in mastering. Absent
// unless registry.ini configures it ([RSM], see fileio/README.md) or a host
// calls these functions. Exported by libvym.so.
#pragma once

#include <cstdint>

extern "C" {

// Forgets everything: the service is absent again.
void VymRsmReset(void);
// A folder of the service: `deviceType` as the service reports it ('3'
// removable disk, '4' read-only CD drive, '5' CD written through the
// service, 'B' jukebox, others as given), the file system name its volume
// facts give, and its free bytes (-1: the real free space of its disk).
// Makes the service present.
int16_t VymRsmAddFolder(const char* path, char deviceType, const char* fsName, int64_t freeBytes);
// The free bytes of a folder (volume null) or of a volume of a jukebox
// folder (created as a folder when missing).
int16_t VymRsmSetFree(const char* path, const char* volume, int64_t freeBytes);
// Where tape archives go (a folder, created when missing).
int16_t VymRsmSetTapeArchive(const char* path);
// The local form of a device specifier or share of another system.
int16_t VymRsmMapName(const char* foreign, const char* local);
// Call `call` ("GET_FREE_SPACE", "JUKEBOX_VOLUME", "FLUSH_FILE", "CD_VOLUME",
// "MASTER_OPEN", "MASTER_ADD", "MASTER_WRITE", "ARCHIVE_TO_TAPE",
// "RETRIEVE_TAPE_ARCHIVE", "DELETE_TAPE_ARCHIVE", "STAGE_PARTIAL") fails with
// `code` at its `nth` call (from 1; 0 every call); its last error carries
// `code` (and `tertiary`) with a text naming the call.
int16_t VymRsmFail(const char* call, int16_t code, int16_t tertiary, int32_t nth);
// A retrieval fails with `code` at entry `entry` of its list (from 0): the
// entries before it are restored, the failing index names it.
int16_t VymRsmFailEntry(int16_t code, int32_t entry);
// The `nth` staging call (from 1; 0 every call) delivers `missing` bytes
// fewer than it should and answers 0.
int16_t VymRsmStageShort(int32_t nth, int32_t missing);
// Before the close rules of segment `segment` the mastering creates
// `marker` and waits until the file is gone.
int16_t VymRsmPause(int32_t segment, const char* marker);

struct VymRsmCounters {
    int32_t ClassCalls;
    int32_t VolumeCalls;
    int32_t MapCalls;
    int32_t FreeSpaceCalls;
    int32_t JukeboxVolumeCalls;
    int32_t FlushCalls;
    int32_t CdVolumeCalls;
    int32_t Masters;            // masters written
    int32_t Archives;           // segments archived
    int32_t Retrievals;         // RSM_RETRIEVE_TAPE_ARCHIVE calls
    int32_t Retrieved;          // segments restored
    int32_t Deletions;          // RSM_DELETE_TAPE_ARCHIVE calls
    int32_t Stagings;           // RSM_STAGE_PARTIAL calls
    int32_t Portions;           // callback calls of the stagings
    int32_t Masterings;         // close rules begun
    int32_t MaxConcurrent;      // the most close rules of all objects running at once
    void* LastArg;              // the context value of the last call that carries one
};
void VymRsmGetCounters(VymRsmCounters* out);
// The log of mastering calls, one line each ("FLUSH_FILE seg=0 flag=1 ...").
int32_t VymRsmLogCount(void);
int16_t VymRsmLogLine(int32_t index, char* out, uint32_t size);

}  // extern "C"

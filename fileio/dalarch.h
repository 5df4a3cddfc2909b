// dalarch.h - the archive file directory's records of a file written with
// tape backup, made from the manifest its writer received: what a host
// stores (DSSPutArchive) so that the file opens again by its archive id.
#pragma once

#include "dalosio.h"
#include "dssvec.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

// The size of a segment: the manifest's, else the file's (a manifest handed
// to a caller does not carry sizes).
inline int64_t DalSegmentSize(const OSIO_ManifestEntry* e)
{
    struct stat st {};
    if (e->SegmentFileSize > 0 || !e->pFileName || stat(e->pFileName, &st) != 0)
        return e->SegmentFileSize;
    return st.st_size;
}

// The file record (the last segment) and the records of the segments before
// it. False when the manifest lists no segment or a name does not fit.
inline bool DalArchiveRecords(const OSIO_Manifest* m, DSS_ArchiveFileRec* file, std::vector<DSS_ArchiveSegRec>* segs)
{
    *file = DSS_ArchiveFileRec{};
    segs->clear();
    if (!m || !m->pME)
        return false;
    auto put = [](char* dst, size_t width, const char* text) {
        return std::snprintf(dst, width, "%s", text ? text : "") < static_cast<int>(width);
    };
    bool ok = put(file->GUID, sizeof file->GUID, m->GUID) &&
              put(file->DateTimeOfArchive, sizeof file->DateTimeOfArchive, m->Date) &&
              put(file->MachineName, sizeof file->MachineName, m->pMachineName) &&
              put(file->StorageProfileName, sizeof file->StorageProfileName, m->pStorageProfileName);
    file->NumSegs = static_cast<int32_t>(m->SegmentCount);
    file->BuiltOnUnix = m->bBuiltOnUNIX ? 1 : 0;
    file->TapeBackupProductId = static_cast<int32_t>(m->TapeBackupProduct);
    for (const OSIO_ManifestEntry* e = m->pME; e && ok; e = e->pNext) {
        if (e->pNext) {
            DSS_ArchiveSegRec s{};
            s.SegmentNumber = e->SegmentNumber;
            s.DeviceSpecifierLength = e->DeviceSpecifierLength;
            s.ArchiveMediaFormat = e->DeviceType;
            s.NumBlksInSeg = static_cast<int32_t>(e->NumberOfBlocks);
            s.SegmentSize = DalSegmentSize(e);
            ok = put(s.SegmentFileName, sizeof s.SegmentFileName, e->pFileName) &&
                 put(s.VolName, sizeof s.VolName, e->pVolumeName) &&
                 put(s.ServerShareName, sizeof s.ServerShareName, e->pServerShareName) &&
                 put(s.AltTapeID, sizeof s.AltTapeID, e->pAltTapeId);
            segs->push_back(s);
            continue;
        }
        file->DeviceSpecifierLength = e->DeviceSpecifierLength;
        file->ArchiveMediaFormat = e->DeviceType;
        file->NumBlksInSeg = static_cast<int32_t>(e->NumberOfBlocks);
        file->FileSize = DalSegmentSize(e);
        ok = put(file->ArchiveFileName, sizeof file->ArchiveFileName, e->pFileName) &&
             put(file->ArchiveFileVolName, sizeof file->ArchiveFileVolName, e->pVolumeName) &&
             put(file->ServerShareName, sizeof file->ServerShareName, e->pServerShareName) &&
             put(file->AltTapeID, sizeof file->AltTapeID, e->pAltTapeId);
    }
    return ok;
}

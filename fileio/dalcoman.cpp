// dalcoman - the manifest of a segmented file: its entry lists, writing it
// into the last segment in the portable string form of the memory
// services, reading and checking it at an open, setting up one file access
// block per segment from it, and the two public conversions.
#include "dalint.h"
#include "rdbvec.h"

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kModule = "dalcoman";
const char* const kSegmentId = "Galvendor Quorvix Segmented File";

// The field tables of the portable string form. The chain of entries ends
// with a null pNext, so that field cannot be required.
#define FLD(id, type, req, len, ref, s, m) \
    s_MemPortStrFldDef{id, type, req, len, ref, static_cast<uint32_t>(offsetof(s, m)), 0, 1, 0}
const s_MemPortStrFldDef kManifestFields[] = {
    FLD(1, KQT_PS_CHARS, 1, 34, 0, OSIO_Manifest, IdString),
    FLD(2, KQT_PS_CHARS, 1, 4, 0, OSIO_Manifest, VerString),
    FLD(3, KQT_PS_CHARS, 1, 40, 0, OSIO_Manifest, GUID),
    FLD(4, KQT_PS_INT32, 1, 4, 0, OSIO_Manifest, SegmentCount),
    FLD(5, KQT_PS_INT32, 1, 4, 0, OSIO_Manifest, bBuiltOnUNIX),
    FLD(6, KQT_PS_INT32, 1, 4, 0, OSIO_Manifest, TapeBackupProduct),
    FLD(7, KQT_PS_INT32, 1, 4, 0, OSIO_Manifest, ReservedI1),
    FLD(8, KQT_PS_TEXT, 0, 4, 0, OSIO_Manifest, pStorageProfileName),
    FLD(9, KQT_PS_TEXT, 0, 4, 0, OSIO_Manifest, pMachineName),
    FLD(10, KQT_PS_STRUCT, 1, 4, 2, OSIO_Manifest, pME),
};
const s_MemPortStrFldDef kEntryFields[] = {
    FLD(1, KQT_PS_STRUCT, 0, 4, 2, OSIO_ManifestEntry, pNext),
    FLD(2, KQT_PS_INT16, 1, 2, 0, OSIO_ManifestEntry, SegmentNumber),
    FLD(3, KQT_PS_INT16, 1, 2, 0, OSIO_ManifestEntry, DeviceSpecifierLength),
    FLD(4, KQT_PS_BYTES, 1, 1, 0, OSIO_ManifestEntry, DeviceType),
    FLD(5, KQT_PS_BYTES, 1, 3, 0, OSIO_ManifestEntry, ReservedC1),
    FLD(6, KQT_PS_INT32, 1, 4, 0, OSIO_ManifestEntry, NumberOfBlocks),
    FLD(7, KQT_PS_INT32, 1, 4, 0, OSIO_ManifestEntry, bDeleted),
    FLD(8, KQT_PS_INT32, 1, 4, 0, OSIO_ManifestEntry, ReservedI1),
    FLD(9, KQT_PS_TEXT, 1, 4, 0, OSIO_ManifestEntry, pFileName),
    FLD(10, KQT_PS_TEXT, 1, 4, 0, OSIO_ManifestEntry, pVolumeName),
    FLD(11, KQT_PS_TEXT, 1, 4, 0, OSIO_ManifestEntry, pServerShareName),
    FLD(12, KQT_PS_TEXT, 0, 4, 0, OSIO_ManifestEntry, pAltTapeId),
    FLD(13, KQT_PS_TEXT, 0, 4, 0, OSIO_ManifestEntry, Reserved1),
    FLD(14, KQT_PS_TEXT, 0, 4, 0, OSIO_ManifestEntry, Reserved2),
    FLD(15, KQT_PS_TEXT, 0, 4, 0, OSIO_ManifestEntry, Reserved3),
};
#undef FLD

uint32_t Record(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t code, int16_t rc, const char* fileName,
                const char* text, const char* func)
{
    OSIO_HandleError3(pObj, pThd, code, rc, fileName, text, func);
    return OSIO_RC_RECORDED;
}

const char* Or(const char* s)
{
    return s ? s : "";
}

void TraceManifest(OsioCall& c, const char* what, const OSIO_Manifest* m)
{
    if (!KqtTrcLevelOn(&c.Frame, 17))
        return;
    KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "%s", what);
    KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Id = %.34s, Version = %.4s, GUID = %.40s, Date = %.26s, SegmentCount = %d",
           m->IdString, m->VerString, m->GUID, m->Date, static_cast<int>(m->SegmentCount));
    for (const OSIO_ManifestEntry* e = m->pME; e; e = e->pNext) {
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Seg Num = %d, Device Type = %i, Number of Blocks = %d",
               e->SegmentNumber, e->DeviceType, static_cast<int>(e->NumberOfBlocks));
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "    Volume = %s, File Name = %s", Or(e->pVolumeName),
               Or(e->pFileName));
    }
}

// A heap for the conversions of one read or write, closed whatever happens.
struct TempHeap {
    KQT_HHEAP H = 0;
    ~TempHeap()
    {
        if (H)
            memgfloc()->MemHeapClose(H);
    }
};

uint32_t OpenTempHeap(OSIO_Object* pObj, ENV_ThrdDesc* pThd, TempHeap& heap, const char* func)
{
    int16_t rc = memgfloc()->MemHeapOpen(&heap.H, 4, 0);
    if (rc == 0)
        return 0;
    heap.H = 0;
    char text[64];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Mem_HeapOpen (rc = %d) ", rc);
    return Record(pObj, pThd, 9424, rc, nullptr, text, func);
}

// A manifest written on a machine of another code page is translated byte
// by byte into the local one, when the relational services know a table.
uint32_t TranslateCodePage(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* bytes, uint32_t length)
{
    auto* rdb = static_cast<RDB_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RDB]);
    if (pObj->FileCodePage == 0 || pObj->FileCodePage == pObj->CodePage || !rdb || !rdb->RDBGetCPXlateTable)
        return 0;
    uint8_t table[256];
    int16_t rc = rdb->RDBGetCPXlateTable(static_cast<uint16_t>(pObj->FileCodePage),
                                         static_cast<uint16_t>(pObj->CodePage), table);
    if (rc != 0) {
        char text[96];
        envgfloc()->EnvASPFmtBuf(text, sizeof text,
                                 "Attempt to obtain codepage translation table from %d to %d (rc = %d)",
                                 pObj->FileCodePage, pObj->CodePage, rc);
        return Record(pObj, pThd, 9460, rc, nullptr, text, "OSIO_ReadManifest");
    }
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(table[static_cast<uint8_t>(bytes[i])]);
    return 0;
}

}  // namespace

const s_MemPortStrStructDef OSIO_ManifestPortDefs[] = {
    {1, sizeof(OSIO_Manifest), -1, 10, kManifestFields, 0},
    {2, sizeof(OSIO_ManifestEntry), -1, 15, kEntryFields, 0},
    {0, 0, 0, 0, nullptr, 0},
};

uint32_t OSIO_CopyManifestEntry(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_ManifestEntry* pFrom,
                                OSIO_ManifestEntry* pTo)
{
    const char* texts[4] = {Or(pFrom->pFileName), Or(pFrom->pVolumeName), Or(pFrom->pServerShareName),
                            Or(pFrom->pAltTapeId)};
    size_t total = 0;
    for (const char* t : texts)
        total += std::strlen(t) + 1;
    void* storage = nullptr;
    uint32_t r = OSIO_HeapAlloc(pObj, pThd, static_cast<uint32_t>(total), &storage, "OSIO_CopyManifestEntry");
    if (r != 0)
        return r;
    *pTo = *pFrom;
    pTo->pNext = nullptr;
    char* p = static_cast<char*>(storage);
    char** targets[4] = {&pTo->pFileName, &pTo->pVolumeName, &pTo->pServerShareName, &pTo->pAltTapeId};
    for (int i = 0; i < 4; ++i) {
        size_t n = std::strlen(texts[i]) + 1;
        std::memcpy(p, texts[i], n);
        *targets[i] = p;
        p += n;
    }
    return 0;
}

uint32_t OSIO_AddManifestEntry(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MEList* pMEL, const OSIO_ManifestEntry* pME)
{
    void* entry = nullptr;
    uint32_t r = OSIO_HeapAlloc(pObj, pThd, sizeof(OSIO_ManifestEntry), &entry, "OSIO_AddManifestEntry");
    if (r == 0)
        r = OSIO_CopyManifestEntry(pObj, pThd, pME, static_cast<OSIO_ManifestEntry*>(entry));
    if (r != 0)
        return r;
    auto* e = static_cast<OSIO_ManifestEntry*>(entry);
    (pMEL->pLast ? pMEL->pLast->pNext : pMEL->pFirst) = e;
    pMEL->pLast = e;
    return 0;
}

uint32_t OSIO_WriteManifest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, OSIO_MEList* pMEL,
                            KQT_HHEAP hHeapIn, int32_t tapeBackupProduct, const char* pStorageProfileName,
                            OSIO_Manifest** ppManifest)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteManifest");
    const char* func = "OSIO_WriteManifest";
    OSIO_Manifest m{};
    std::memcpy(m.IdString, kSegmentId, std::strlen(kSegmentId));
    std::memcpy(m.VerString, "1.0", 3);
    std::memcpy(m.GUID, pObj->GUIDText, sizeof m.GUID - 1);
    std::memcpy(m.Date, pObj->TimeStamp, sizeof m.Date - 1);
    m.SegmentCount = static_cast<uint32_t>(pObj->CurrentSegment);
    m.bBuiltOnUNIX = pObj->bNotWindows ? 1 : 0;
    m.TapeBackupProduct = static_cast<uint32_t>(tapeBackupProduct);
    // The target's profile as it is: an empty one (no tape backup) is
    // written as an empty text.
    m.pStorageProfileName = const_cast<char*>(pStorageProfileName);
    char machine[16] = {};
    if (const char* fixed = std::getenv("VYM_MACHINE_NAME"))
        std::snprintf(machine, sizeof machine, "%s", fixed);
    else if (gethostname(machine, sizeof machine - 1) != 0)
        machine[0] = '\0';
    machine[15] = '\0';
    m.pMachineName = machine;
    m.pME = pMEL->pFirst;
    uint32_t r;
    if (pFAB && (r = OSIO_GetFilePointer(pObj, pThd, pFAB, &pObj->ManifestOffset, func)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    TempHeap heap;
    if ((r = OpenTempHeap(pObj, pThd, heap, func)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    TraceManifest(c, "Exporting manifest ...", &m);
    s_MemPortStrChunk* chain = nullptr;
    uint32_t total = 0;
    char text[64];
    int16_t rc = memgfloc()->MemStructToPortStr(OSIO_ManifestPortDefs, 1, &m, 4096, heap.H, &chain, &total);
    if (rc != 0) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Manifest to Portable String (rc = %d) ", rc);
        return OSIO_Leave(c, Record(pObj, pThd, 9425, rc, pFAB ? pFAB->ME.pFileName : nullptr, text, func), __LINE__);
    }
    if (hHeapIn && ppManifest) {
        void* out = nullptr;
        if ((rc = memgfloc()->MemPortStrToStruct(OSIO_ManifestPortDefs, chain, hHeapIn, &out)) != 0) {
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Portable String to Manifest-4 (rc = %d) ", rc);
            return OSIO_Leave(c, Record(pObj, pThd, 9426, rc, nullptr, text, func), __LINE__);
        }
        *ppManifest = static_cast<OSIO_Manifest*>(out);
    }
    if (pFAB) {
        uint32_t hash = 0;
        for (const s_MemPortStrChunk* p = chain; p; p = p->pNext) {
            hash = OSIO_Hash(pObj, pThd, KqtChunkData(p), p->Len, hash);
            if ((r = OSIO_WriteFile(pObj, pThd, pFAB, KqtChunkData(p), p->Len, func)) != 0)
                return OSIO_Leave(c, r, __LINE__);
        }
        pObj->ManifestLength = total;
        pObj->ManifestHash = hash;
    }
    return OSIO_Leave(c, 0, __LINE__);
}

namespace {

// The segment of the entry is read at `name`, a copy on the open's heap.
uint32_t SegmentAt(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* name)
{
    void* copy = nullptr;
    uint32_t r = OSIO_HeapAlloc(pObj, pThd, static_cast<uint32_t>(std::strlen(name) + 1), &copy,
                                "OSIO_ImportManifest");
    if (r != 0)
        return r;
    std::memcpy(copy, name, std::strlen(name) + 1);
    pFAB->ME.pFileName = static_cast<char*>(copy);
    return 0;
}

// A copied or moved archive is read from its own folder: a segment the
// manifest names is looked for by its file name next to the file opened
// first, and at the manifest's path only when it is not there (archives
// whose segments were written elsewhere stay readable).
uint32_t SegmentNextToOpened(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pOpened, OSIO_FAB* pFAB)
{
    char dev[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX], segDev[OSIO_PATH_MAX],
        segDir[OSIO_PATH_MAX], name[OSIO_PATH_MAX];
    if (!pOpened || !pFAB->ME.pFileName || OSIO_SplitPath(pObj, pThd, pOpened, dev, dir, file) != 0 ||
        OSIO_SplitPath(pObj, pThd, pFAB->ME.pFileName, segDev, segDir, file) != 0 || !file[0] ||
        OSIO_ComposePath(pObj, pThd, name, dev, dir, file) != 0 || std::strcmp(name, pFAB->ME.pFileName) == 0)
        return 0;
    int32_t exists = 0, isDir = 0;
    OSIO_FileExists(pObj, pThd, name, &exists, &isDir, nullptr);
    if (!exists || isDir)
        return 0;
    return SegmentAt(pObj, pThd, pFAB, name);
}

// A jukebox entry names its segment without the volume, which it keeps
// apart: the segment lies on that volume (the segments of one file may lie
// on several), so that is its name wherever no copy lies at the one the
// entry gives.
uint32_t SegmentOnItsVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    char name[OSIO_PATH_MAX];
    int32_t exists = 0, isDir = 0;
    if (pFAB->ME.DeviceType != 'B' || !pFAB->ME.pFileName || !pFAB->ME.pVolumeName || !pFAB->ME.pVolumeName[0])
        return 0;
    OSIO_FileExists(pObj, pThd, pFAB->ME.pFileName, &exists, &isDir, nullptr);
    if (exists || OSIO_EntryFinalName(pObj, pThd, &pFAB->ME, name, sizeof name) != 0)
        return 0;
    OSIO_FileExists(pObj, pThd, name, &exists, &isDir, nullptr);
    if (!exists || isDir)
        return 0;
    return SegmentAt(pObj, pThd, pFAB, name);
}

}  // namespace

uint32_t OSIO_ImportManifest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_Manifest* pManifest, OSIO_FAB* pFAB)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ImportManifest");
    const char* func = "OSIO_ImportManifest";
    const char* name = pFAB ? pFAB->ME.pFileName : nullptr;
    uint32_t count = pManifest->SegmentCount;
    uint32_t entries = 0;
    bool ordered = true;
    // Block numbers are 32-bit: the first segment whose blocks would wrap them.
    uint64_t total = 0;
    uint32_t wraps = UINT32_MAX;
    for (const OSIO_ManifestEntry* e = pManifest->pME; e && entries <= count; e = e->pNext, ++entries) {
        ordered = ordered && e->SegmentNumber == static_cast<int16_t>(entries);
        total += e->NumberOfBlocks;
        if (total > UINT32_MAX && wraps == UINT32_MAX)
            wraps = entries;
    }
    // Every segment needs its entry, in segment order.
    if (count == 0 || count > 1000 || entries != count || !ordered) {
        char text[96];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Manifest entry validation (%u segments, %u entries)", count,
                                 entries);
        return OSIO_Leave(c, Record(pObj, pThd, 9426, 9426, name, text, func), __LINE__);
    }
    TraceManifest(c, "Importing manifest ...", pManifest);
    OSIO_FAB given{};
    if (pFAB)
        given = *pFAB;
    OSIO_FreeFABs(pObj, pThd, func);
    uint32_t r = OSIO_AllocateFABs(pObj, pThd, static_cast<int32_t>(count), func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (wraps != UINT32_MAX) {
        char text[96];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Manifest NumberOfBlocks validation (segment %u)", wraps);
        return OSIO_Leave(c, Record(pObj, pThd, 9422, 9422, name, text, func), __LINE__);
    }
    uint32_t first = 0;
    const OSIO_ManifestEntry* e = pManifest->pME;
    for (uint32_t i = 0; i < count; ++i, e = e->pNext) {
        OSIO_FAB* f = &pObj->pFABs[i];
        if ((r = OSIO_CopyManifestEntry(pObj, pThd, e, &f->ME)) != 0)
            return OSIO_Leave(c, r, __LINE__);
        f->pManifestFileName = f->ME.pFileName;
        if (pFAB && i + 1 < count &&
            ((r = SegmentNextToOpened(pObj, pThd, name, f)) != 0 || (r = SegmentOnItsVolume(pObj, pThd, f)) != 0))
            return OSIO_Leave(c, r, __LINE__);
        f->FirstBlock = first;
        f->PrimaryBlocks = f->TotalBlocks = e->NumberOfBlocks;
        f->LastBlock = first + e->NumberOfBlocks - 1;
        f->SegmentNumber = i;
        int32_t exists = 0, dir = 0;
        int64_t size = 0;
        OSIO_FileExists(pObj, pThd, f->ME.pFileName, &exists, &dir, &size);
        if (f->ME.SegmentFileSize == 0)
            f->ME.SegmentFileSize = size;
        // Staged Centera reads: a segment that is not here is staged into a
        // cache of its name; one that is (whole, or a cache an earlier read
        // left) is opened, and its trailer tells which.
        if (!exists && pObj->pCentera && pObj->pCentera->Product == 4 && pObj->pCentera->bCenteraStaged)
            f->bStaged = 1;
        first += e->NumberOfBlocks;
    }
    OSIO_FAB* last = &pObj->pFABs[count - 1];
    if (pFAB) {
        OSIO_FAB own = *last;
        *last = given;
        last->FirstBlock = own.FirstBlock;
        last->SegmentNumber = own.SegmentNumber;
        last->ME.SegmentNumber = own.ME.SegmentNumber;
        last->pManifestFileName = own.pManifestFileName;
        if (!given.ME.pVolumeName || !*given.ME.pVolumeName)
            last->ME.pVolumeName = own.ME.pVolumeName;
        if (static_cast<uint64_t>(last->FirstBlock) + last->TotalBlocks > UINT32_MAX) {
            char text[96];
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Segment trailer extended block count validation (segment %u)",
                                     count - 1);
            return OSIO_Leave(c, Record(pObj, pThd, 9422, 9422, name, text, func), __LINE__);
        }
        last->LastBlock = last->FirstBlock + last->TotalBlocks - 1;
        last->ME.NumberOfBlocks = last->PrimaryBlocks;
        // The trailer was read with the block count the manifest gives.
        if (own.PrimaryBlocks != last->PrimaryBlocks) {
            char text[96];
            envgfloc()->EnvASPFmtBuf(text, sizeof text,
                                     "Comparison of block count in manifest and trailer (m=%d, t=%d)",
                                     static_cast<int>(own.PrimaryBlocks), static_cast<int>(last->PrimaryBlocks));
            return OSIO_Leave(c, Record(pObj, pThd, 9453, 9453, name, text, func), __LINE__);
        }
    }
    pObj->CurrentSegment = static_cast<int32_t>(count);
    pObj->bBuiltOnUNIX = static_cast<int32_t>(pManifest->bBuiltOnUNIX);
    pObj->CurrentFab = count - 1;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_ReadManifest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, KQT_HHEAP hHeapIn,
                           OSIO_Manifest** ppManifest)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadManifest");
    const char* func = "OSIO_ReadManifest";
    const char* name = pFAB->ME.pFileName;
    if (!pFAB->bTrailerRead)
        return OSIO_Leave(c, Record(pObj, pThd, 9432, 9432, name, "Attempt to read manifest (segment trailer not read)",
                                    func),
                          __LINE__);
    // The trailer's numbers are checked against the file before they size
    // anything.
    uint32_t length = pObj->ManifestLength;
    if (length == 0 || pObj->ManifestOffset < OSIO_SEGMENT_BLOCK ||
        pObj->ManifestOffset + static_cast<int64_t>(length) > pFAB->FileSize)
        return OSIO_Leave(c, Record(pObj, pThd, 9433, 9433, name, "Manifest position validation", func), __LINE__);
    TempHeap heap;
    uint32_t r = OpenTempHeap(pObj, pThd, heap, func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    void* piece = nullptr;
    int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap.H, sizeof(s_MemPortStrChunk) + length + 11, &piece);
    char text[96];
    if (rc != 0) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %d bytes for Manifest",
                                 static_cast<int>(length));
        return OSIO_Leave(c, Record(pObj, pThd, 9424, rc, name, text, func), __LINE__);
    }
    auto* chunk = static_cast<s_MemPortStrChunk*>(piece);
    chunk->pNext = nullptr;
    chunk->Len = length;
    chunk->Size = length + 11;
    int64_t here = 0;
    r = OSIO_GetFilePointer(pObj, pThd, pFAB, &here, func);
    if (r == 0)
        r = OSIO_SetFilePointer(pObj, pThd, pFAB, pObj->ManifestOffset, OSIO_FILE_BEGIN, func);
    if (r == 0)
        r = OSIO_ReadFile(pObj, pThd, pFAB, KqtChunkData(chunk), length, func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (OSIO_Hash(pObj, pThd, KqtChunkData(chunk), length, 0) != pObj->ManifestHash)
        return OSIO_Leave(c, Record(pObj, pThd, 9433, 9433, name, "Manifest hash value verification", func), __LINE__);
    if ((r = TranslateCodePage(pObj, pThd, KqtChunkData(chunk), length)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    void* out = nullptr;
    if ((rc = memgfloc()->MemPortStrToStruct(OSIO_ManifestPortDefs, chunk, heap.H, &out)) != 0) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Portable String to Manifest (rc = %d) ", rc);
        return OSIO_Leave(c, Record(pObj, pThd, 9426, rc, name, text, func), __LINE__);
    }
    if (hHeapIn && ppManifest) {
        void* copy = nullptr;
        if ((rc = memgfloc()->MemPortStrToStruct(OSIO_ManifestPortDefs, chunk, hHeapIn, &copy)) != 0) {
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Portable String to Manifest-2 (rc = %d) ", rc);
            return OSIO_Leave(c, Record(pObj, pThd, 9426, rc, name, text, func), __LINE__);
        }
        *ppManifest = static_cast<OSIO_Manifest*>(copy);
    }
    if ((r = OSIO_SetFilePointer(pObj, pThd, pFAB, here, OSIO_FILE_BEGIN, func)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    return OSIO_Leave(c, OSIO_ImportManifest(pObj, pThd, static_cast<OSIO_Manifest*>(out), pFAB), __LINE__);
}

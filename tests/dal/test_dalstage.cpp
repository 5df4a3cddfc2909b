// Staged files: a segment archived on Centera read chunk by chunk into a
// cache file through the removable storage simulator; chunk arithmetic,
// hits and misses, positions, failed and short deliveries, the reopen of a
// cache (also one a killed reader left, and one whose table was forged),
// and the cache's bytes pinned by a golden file.
#include "dalint.h"
#include "osiofix.h"

#include <cstdlib>
#include <functional>

namespace {

const char* const kGuid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";

// Byte i of the archived test segment.
char SegByte(int64_t i)
{
    return static_cast<char>((i * 7 + i / 4096) & 0xFF);
}

class StageTest : public OsioTest {
protected:
    void SetUp() override
    {
        OsioTest::SetUp();
        ASSERT_EQ(VymRsmSetTapeArchive(Path("tape").c_str()), 0);
        std::snprintf(obj.GUIDText, sizeof obj.GUIDText, "%s", kGuid);
        std::snprintf(obj.TimeStamp, sizeof obj.TimeStamp, "%s", "Sat Dec 12 12:00:00 2026");
        centera.Size = sizeof centera;
        centera.Product = 4;
        centera.bCenteraStaged = 1;
        obj.pCentera = &centera;
    }
    void TearDown() override
    {
        obj.pCentera = nullptr;
        VymRsmReset();
        OsioTest::TearDown();
    }
    // The archive copy of segment 0 (`size` bytes) and a FAB staged from it.
    OSIO_FAB* Segment(int64_t size, int32_t chunkSize, bool archived = true)
    {
        centera.CenteraChunkSize = chunkSize;
        if (archived) {
            std::string data(static_cast<size_t>(size), '\0');
            for (int64_t i = 0; i < size; ++i)
                data[static_cast<size_t>(i)] = SegByte(i);
            MakeFile("tape/VT000001_01234567-89AB-CDEF-0123-456789ABCDEF_0", data);
        }
        EXPECT_EQ(OSIO_AllocateFABs(&obj, td, 1, "StageTest"), 0u);
        OSIO_FAB* f = &obj.pFABs[0];
        f->ME.pFileName = const_cast<char*>(Keep(Path("seg.xf")));
        f->ME.pAltTapeId = const_cast<char*>(Keep("VT000001"));
        f->ME.SegmentFileSize = size;
        f->bStaged = 1;
        return f;
    }
    uint32_t Open(OSIO_FAB* f) { return OSIO_OpenFile(&obj, td, f, "input", 1, 0, "StageTest"); }
    uint32_t ReadAt(OSIO_FAB* f, int64_t at, uint32_t n, std::string* out)
    {
        out->assign(n, '\0');
        uint32_t r = OSIO_SetFilePointer(&obj, td, f, at, OSIO_FILE_BEGIN, "StageTest");
        return r ? r : OSIO_ReadFile(&obj, td, f, out->data(), n, "StageTest");
    }
    static std::string Expected(int64_t at, uint32_t n)
    {
        std::string s;
        for (int64_t i = at; i < at + n; ++i)
            s += SegByte(i);
        return s;
    }
    static OSIO_StagedFile* Staging(OSIO_FAB* f) { return static_cast<OSIO_StagedFile*>(f->pStaging); }
    // A field of the cache's trailer.
    std::string TrailerField(size_t off, size_t width)
    {
        std::string all = ReadAll(Path("seg.xf"));
        std::string f = all.substr(all.size() - 1024 + off, width);
        return f.substr(0, f.find('\0'));
    }
    // The cache reopened as a later open finds it: its trailer's table taken over.
    uint32_t Reopen(OSIO_FAB** out)
    {
        OSIO_FreeFABs(&obj, td, "StageTest");
        OSIO_FAB* f = Segment(static_cast<int64_t>(size_), centera.CenteraChunkSize, false);
        f->bStaged = 0;
        uint32_t r = OSIO_OpenFile(&obj, td, f, "input", 1, 0, "StageTest");
        if (r == 0)
            r = OSIO_ImportStagingData(&obj, td, f, std::atoll(TrailerField(557, 12).c_str()),
                                       static_cast<uint32_t>(std::atoll(TrailerField(569, 14).c_str())),
                                       static_cast<uint32_t>(std::atoll(TrailerField(545, 12).c_str())),
                                       static_cast<uint32_t>(std::atoll(TrailerField(537, 8).c_str())));
        *out = f;
        return r;
    }

    OSIO_TapeParms centera{};
    size_t size_ = 0;
};

TEST_F(StageTest, TenMillionBytesAtTheDefaultChunkSizeAreThreeChunks)
{
    OSIO_FAB* f = Segment(10000000, 0);
    ASSERT_EQ(Open(f), 0u) << Last().Message;
    OSIO_StagedFile* sf = Staging(f);
    ASSERT_NE(sf, nullptr);
    EXPECT_EQ(sf->ChunkSize, 4194304u);
    EXPECT_EQ(sf->NumChunks, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(sf->pChunkTable[i], -1);
    EXPECT_EQ(f->FileSize, 10000000);
    // A whole staged segment from the start: header, empty table, trailer.
    EXPECT_EQ(ReadAll(Path("seg.xf")).size(), 1024u + 24 + 1024);
    EXPECT_EQ(TrailerField(535, 2), "T");
    EXPECT_EQ(RsmSim::Counters().Stagings, 0);
}

TEST_F(StageTest, ReadAcrossAChunkBoundaryStagesBothThenHits)
{
    OSIO_FAB* f = Segment(10000000, 0);
    ASSERT_EQ(Open(f), 0u);
    OSIO_StagedFile* sf = Staging(f);
    std::string got;
    ASSERT_EQ(ReadAt(f, 4194304 - 4, 100, &got), 0u) << Last().Message;
    EXPECT_TRUE(got == Expected(4194304 - 4, 100));
    EXPECT_EQ(sf->CacheMisses, 2u);
    EXPECT_EQ(sf->CacheHits, 0u);
    EXPECT_EQ(RsmSim::Counters().Stagings, 2);
    EXPECT_GT(RsmSim::Counters().Portions, 2) << "delivered in portions";
    EXPECT_NE(sf->pChunkTable[0], -1);
    EXPECT_NE(sf->pChunkTable[1], -1);
    EXPECT_EQ(sf->pChunkTable[2], -1);
    ASSERT_EQ(ReadAt(f, 4194304 - 4, 100, &got), 0u);
    EXPECT_TRUE(got == Expected(4194304 - 4, 100));
    EXPECT_EQ(sf->CacheHits, 2u);
    EXPECT_EQ(RsmSim::Counters().Stagings, 2);
}

TEST_F(StageTest, NoArchivedSizeIs9475)
{
    OSIO_FAB* f = Segment(0, 0, false);
    EXPECT_EQ(Open(f), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9475);
    EXPECT_FALSE(Exists(Path("seg.xf")));
}

TEST_F(StageTest, PositionsUpToTheSizeOnly)
{
    OSIO_FAB* f = Segment(5000, 4096);
    ASSERT_EQ(Open(f), 0u);
    struct Case {
        int64_t offset;
        uint32_t method;
        uint32_t result;
        int64_t position;
    } cases[] = {{5000, OSIO_FILE_BEGIN, 0, 5000}, {0, OSIO_FILE_END, 0, 5000}, {-1, OSIO_FILE_END, 0, 4999},
                 {5001, OSIO_FILE_BEGIN, OSIO_RC_RECORDED, 5001}, {-1, OSIO_FILE_BEGIN, OSIO_RC_RECORDED, -1},
                 {0, 7, OSIO_RC_RECORDED, -1}};
    for (const Case& c : cases) {
        DalClearOSIOError();
        EXPECT_EQ(OSIO_SetFilePointer(&obj, td, f, c.offset, c.method, "StageTest"), c.result) << c.offset;
        int64_t at = 0;
        EXPECT_EQ(OSIO_GetFilePointer(&obj, td, f, &at, "StageTest"), 0u);
        EXPECT_EQ(at, c.position) << c.offset;
        if (c.result)
            EXPECT_EQ(Last().rcSummary, 9418) << c.offset;
    }
    std::string got;
    DalClearOSIOError();
    EXPECT_EQ(ReadAt(f, 5000, 1, &got), OSIO_RC_RECORDED) << "nothing past the end";
    EXPECT_EQ(Last().rcSummary, 9476);
}

// A staging that fails, whatever its answer, or delivers less than the
// chunk leaves the chunk unstaged and the cache whole; the next read stages it.
TEST_F(StageTest, FailedAndShortStagingsLeaveTheChunkUnstaged)
{
    struct Case {
        const char* what;
        std::function<void()> arm;
        int32_t code;
    } cases[] = {
        {"24000", [] { VymRsmFail("STAGE_PARTIAL", 24000, 0, 1); }, 24000},
        {"other code", [] { VymRsmFail("STAGE_PARTIAL", 7, 0, 2); }, 9449},
        {"short", [] { VymRsmStageShort(3, 10); }, 9449},
    };
    OSIO_FAB* f = Segment(10000, 4096);
    ASSERT_EQ(Open(f), 0u);
    OSIO_StagedFile* sf = Staging(f);
    std::string before = ReadAll(Path("seg.xf"));
    for (const Case& c : cases) {
        DalClearOSIOError();
        c.arm();
        std::string got;
        EXPECT_EQ(ReadAt(f, 4096, 10, &got), OSIO_RC_RECORDED) << c.what;
        EXPECT_EQ(Last().rcSummary, c.code) << c.what;
        EXPECT_EQ(sf->pChunkTable[1], -1) << c.what;
        EXPECT_TRUE(ReadAll(Path("seg.xf")) == before) << c.what << ": the cache is as it was";
    }
    std::string got;
    ASSERT_EQ(ReadAt(f, 4096, 10, &got), 0u) << Last().Message;
    EXPECT_TRUE(got == Expected(4096, 10));
    EXPECT_EQ(sf->NumStagedChunks, 1u);
}

// What a reader leaves after each chunk is a cache the next open goes on
// with: the staged chunks are hits, the others staged then.
TEST_F(StageTest, ACacheLeftByAKilledReaderGoesOn)
{
    size_ = 10000;
    OSIO_FAB* f = Segment(10000, 4096);
    ASSERT_EQ(Open(f), 0u);
    std::string got;
    ASSERT_EQ(ReadAt(f, 8192, 100, &got), 0u);
    std::string left = ReadAll(Path("seg.xf"));   // as a reader killed now leaves it
    OSIO_CloseFile(&obj, td, f, "StageTest");
    MakeFile("seg.xf", left);
    ASSERT_EQ(Reopen(&f), 0u) << Last().Message;
    OSIO_StagedFile* sf = Staging(f);
    ASSERT_EQ(ReadAt(f, 0, 10000, &got), 0u) << Last().Message;
    EXPECT_TRUE(got == Expected(0, 10000));
    EXPECT_EQ(sf->CacheHits, 1u);
    EXPECT_EQ(sf->CacheMisses, 2u);
    EXPECT_EQ(RsmSim::Counters().Stagings, 3);
}

// A table whose hash differs, or whose numbers do not fit the file, is
// refused before anything is read through it.
TEST_F(StageTest, ForgedCachesAreRefused)
{
    size_ = 10000;
    OSIO_FAB* f = Segment(10000, 4096);
    ASSERT_EQ(Open(f), 0u);
    std::string got;
    ASSERT_EQ(ReadAt(f, 0, 10, &got), 0u);
    OSIO_CloseFile(&obj, td, f, "StageTest");
    std::string whole = ReadAll(Path("seg.xf"));
    int64_t table = std::atoll(TrailerField(557, 12).c_str());
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
        int32_t code;
    } cases[] = {
        {"table byte", static_cast<size_t>(table) + 9, "\x55", 9477},
        {"chunk offset past the table", static_cast<size_t>(table), std::string("\xFF\xFF\x00\x00\x00\x00\x00\x00", 8),
         9477},
    };
    for (const Case& c : cases) {
        std::string forged = whole;
        forged.replace(c.at, c.bytes.size(), c.bytes);
        MakeFile("seg.xf", forged);
        DalClearOSIOError();
        EXPECT_EQ(Reopen(&f), OSIO_RC_RECORDED) << c.what;
        EXPECT_EQ(Last().rcSummary, c.code) << c.what;
        OSIO_CloseFile(&obj, td, f, "StageTest");
    }
    // Numbers that do not fit the file: nothing allocated, nothing read.
    MakeFile("seg.xf", whole);
    OSIO_FreeFABs(&obj, td, "StageTest");
    f = Segment(10000, 4096, false);
    f->bStaged = 0;
    ASSERT_EQ(OSIO_OpenFile(&obj, td, f, "input", 1, 0, "StageTest"), 0u);
    const struct {
        int64_t offset;
        uint32_t chunkSize, chunks;
    } bad[] = {{table, 4096, 4}, {table, 0, 3}, {100, 4096, 3}, {table + 8, 4096, 3}, {table, 1, 0xFFFFFFFFu}};
    for (const auto& b : bad) {
        DalClearOSIOError();
        EXPECT_EQ(OSIO_ImportStagingData(&obj, td, f, b.offset, 0, b.chunkSize, b.chunks), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9422);
        EXPECT_EQ(f->pStaging, nullptr);
    }
}

// Statistics of a cache nothing was read or staged through: every ratio
// whose divisor is 0 is 0, never a division by zero.
TEST_F(StageTest, StatisticsWithNothingStagedPrintZeros)
{
    OSIO_StagedFile sf{};
    char lines[4][160];
    OSIO_StagedStatistics(&sf, 0, lines);
    EXPECT_STREQ(lines[0], "Total file bytes = 0, staged bytes = 0, staged percent = 0.00");
    EXPECT_STREQ(lines[1], "Chunk size = 0 bytes, Total Chunks = 0, Staged Chunks = 0, Staged Chunk Percent = 0.00");
    EXPECT_STREQ(lines[2], "Total reads = 0, cache hits = 0, cache misses = 0, hit percentage = 0.00");
    EXPECT_STREQ(lines[3], "Total Staging Seconds = 0.00, Bytes / Second = 0, Seconds / Chunk = 0.00");
}

// The cache of a segment of 10000 bytes in chunks of 4096 after chunks 2
// and 0 were read, byte for byte. VYM_UPDATE_GOLDEN=1 writes it anew.
TEST_F(StageTest, CacheBytesArePinnedByAGoldenFile)
{
    OSIO_FAB* f = Segment(10000, 4096);
    ASSERT_EQ(Open(f), 0u);
    std::string got;
    ASSERT_EQ(ReadAt(f, 9000, 10, &got), 0u);
    ASSERT_EQ(ReadAt(f, 0, 10, &got), 0u);
    OSIO_CloseFile(&obj, td, f, "StageTest");
    std::string made = ReadAll(Path("seg.xf"));
    // The file's own name differs from run to run: it is left out.
    made.replace(made.size() - 1024 + 273, 256, std::string(256, '\0'));
    made.replace(273, 256, std::string(256, '\0'));
    made.replace(made.size() - 1024 + 235, 14, std::string(14, '\0'));
    const std::string golden = std::string(VYM_DAL_GOLDEN_DIR) + "/staged.cache";
    if (const char* update = std::getenv("VYM_UPDATE_GOLDEN"); update && std::string(update) == "1")
        std::ofstream(golden, std::ios::binary) << made;
    std::string want = ReadAll(golden);
    ASSERT_EQ(made.size(), want.size());
    EXPECT_TRUE(made == want);
    // The table: chunk 0 after chunk 2, chunk 1 not staged.
    size_t table = 1024 + 1808 + 4096;
    EXPECT_EQ(made.substr(table, 24), std::string("\x10\x0B\0\0\0\0\0\0" "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                                  "\x00\x04\0\0\0\0\0\0",
                                                  24));
}

}  // namespace

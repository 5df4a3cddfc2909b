// Archived files back from tape: the manifest of an archive id from the
// archive file directory, the restore of missing segments (restore folder,
// failures of the tape product at any entry, files in the way), and the
// deletion of a file's archive copies.
#include "dalarch.h"
#include "rsmsim.h"
#include "segfix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What the callbacks were asked: slot 6 fills the tape parameters as the
// test says, slot 0 collects the restored names (kind 10, phase 5).
struct TapeCalls {
    int ParmsCalls = 0;
    int16_t ParmsAnswer = 0;
    std::string RestorePath;
    int32_t Staged = 0;             // Centera: stage instead of restoring
    int32_t ChunkSize = 0;
    std::string Profile, FirstFile;
    uint32_t ArchiveId = 0;
    std::vector<std::string> Restored;

    static int16_t Parms(void* pArg, uint32_t id, const char* profile, const char* first, OSIO_TapeParms* tp)
    {
        auto* t = static_cast<TapeCalls*>(pArg);
        if (!t)
            return 1;
        ++t->ParmsCalls;
        t->ArchiveId = id;
        t->Profile = profile;
        t->FirstFile = first;
        std::snprintf(tp->RestorePath, sizeof tp->RestorePath, "%s", t->RestorePath.c_str());
        tp->bCenteraStaged = t->Staged;
        tp->CenteraChunkSize = t->ChunkSize;
        return t->ParmsAnswer;
    }
    static int16_t Status(void* pArg, int32_t, int32_t kind, int32_t phase, int32_t, int32_t, const char* text)
    {
        auto* t = static_cast<TapeCalls*>(pArg);
        if (t && kind == 10 && phase == 5)
            t->Restored.emplace_back(text);
        return 0;
    }
};

// The directory's segment list replaced for one test: a fake that counts
// its calls and may list what the test wants.
struct SegmentsFake {
    static inline int Calls = 0;
    static inline std::vector<int32_t> Numbers;
    static inline DSS_ArchiveSegRec Recs[8];
    static int16_t Get(uint32_t, char, DSS_ArchiveSegRec** out, KQT_HRTN* handle)
    {
        ++Calls;
        *handle = 0;
        *out = nullptr;
        for (size_t i = Numbers.size(); i-- > 0;) {
            Recs[i] = DSS_ArchiveSegRec{};
            Recs[i].SegmentNumber = Numbers[i];
            Recs[i].NumBlksInSeg = 3;
            std::snprintf(Recs[i].SegmentFileName, sizeof Recs[i].SegmentFileName, "/nowhere/seg_%d", Numbers[i]);
            Recs[i].pNext = *out;
            *out = &Recs[i];
        }
        return *out ? 0 : DSS_NOT_FOUND;
    }
};

class TapeTest : public SegTest {
protected:
    void SetUp() override
    {
        SegTest::SetUp();
        ASSERT_EQ(VymRsmSetTapeArchive(Path("tape").c_str()), 0);
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        ASSERT_NE(dss, nullptr);
        saved = *dss;
        DalCallbackVecEx t{};
        t.Size = sizeof t;
        t.Basic.Slot[DAL_CB_STATUS] = reinterpret_cast<DalCallbackFn>(TapeCalls::Status);
        t.More[DAL_CB_TAPE_PARMS - DAL_BASIC_CALLBACKS] = reinterpret_cast<DalCallbackFn>(TapeCalls::Parms);
        ASSERT_EQ(dal->pDalSetCallbacksEx(&t), 0);
    }
    void TearDown() override
    {
        *dss = saved;
        DalCallbackVecEx none{};
        none.Size = sizeof none;
        dal->pDalSetCallbacksEx(&none);
        VymRsmReset();
        for (KQT_HHEAP h : heaps_)
            mem->MemHeapClose(h);
        SegTest::TearDown();
    }
    // Writes `s` to a/arc.xf with tape backup by `product` and registers it.
    uint32_t Archive(const SegSpec& s, uint32_t product = 1, const char* profile = "SP1")
    {
        OSIO_TapeParms tape{};
        tape.Size = sizeof tape;
        tape.Product = product;
        OSIO_OpenExNewPB p = SegPB(Path("a/arc.xf"), s);
        p.Target[0].bTapeBackup = 1;
        p.Target[0].pTapeParms = &tape;
        p.Target[0].pStorageProfileName = profile;
        KQT_HHEAP h = 0;
        mem->MemHeapOpen(&h, 4096, 0);
        heaps_.push_back(h);
        OSIO_Object* o = Obj();
        uint32_t hr = o->pVtbl->OpenExNew(o, &p);
        for (uint32_t i = 0; hr == 0 && i < s.Blocks; ++i) {
            std::string b = SegBlock(i, static_cast<size_t>(s.BlockSize));
            DECB d{};
            hr = o->pVtbl->Write(o, &d, b.data(), s.BlockSize);
            if (hr == 0)
                hr = o->pVtbl->Check(o, &d);
        }
        OSIO_Manifest* m = nullptr;
        uint32_t closed = o->pVtbl->CloseEx(o, 1, h, &m, nullptr);
        EXPECT_EQ(hr ? hr : closed, 0u) << Last().Message;
        DSS_ArchiveFileRec file{};
        std::vector<DSS_ArchiveSegRec> segs;
        EXPECT_TRUE(DalArchiveRecords(m, &file, &segs));
        uint32_t id = 0;
        EXPECT_EQ(dss->DSSPutArchive(&file, segs.data(), static_cast<int32_t>(segs.size()), &id), 0);
        return id;
    }
    // Opens archive `id` and reads all its blocks into `out`.
    uint32_t ReadById(uint32_t id, const SegSpec& s, std::string* out, int32_t wholeOnly = 0)
    {
        OSIO_Object* o = Obj();
        OSIO_OpenExExistingPB e{};
        e.Reserved1[0] = wholeOnly;
        e.bUseArchiveId = 1;
        e.ArchiveId = id;
        e.pArg = &calls;
        uint32_t hr = o->pVtbl->OpenExExisting(o, &e, "input");
        if (hr == 0)
            hr = ReadBlocks(o, s.Blocks, static_cast<size_t>(s.BlockSize), 4, out);
        o->pVtbl->Close(o, nullptr, 1);
        return hr;
    }
    std::string Seg(int n) const { return Path(n == 3 ? "a/arc.xf" : "a/arc_" + std::to_string(n + 1) + ".xf"); }
    static bool Exists(const std::string& path)
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0;
    }

    const SegSpec four{4096, 2, 16384, false, -1, 12};
    DSS_PubFunc* dss = nullptr;
    DSS_PubFunc saved{};
    TapeCalls calls;
    std::vector<KQT_HHEAP> heaps_;
};

TEST_F(TapeTest, AllSegmentsInPlaceNeedNoCallbackAndNoRetrieval)
{
    uint32_t id = Archive(four);
    std::string data;
    ASSERT_EQ(ReadById(id, four, &data), 0u) << Last().Message;
    EXPECT_TRUE(data == SegData(four));
    EXPECT_EQ(calls.ParmsCalls, 0);
    EXPECT_EQ(RsmSim::Counters().Retrievals, 0);
}

TEST_F(TapeTest, OneMissingSegmentIsRetrievedAlone)
{
    uint32_t id = Archive(four);
    ASSERT_EQ(unlink(Seg(1).c_str()), 0);
    std::string data;
    ASSERT_EQ(ReadById(id, four, &data), 0u) << Last().Message;
    EXPECT_TRUE(data == SegData(four));
    EXPECT_EQ(calls.ParmsCalls, 1);
    EXPECT_EQ(calls.ArchiveId, id);
    EXPECT_EQ(calls.Profile, "SP1");
    EXPECT_EQ(calls.FirstFile, Seg(0));
    EXPECT_EQ(RsmSim::Counters().Retrievals, 1);
    EXPECT_EQ(RsmSim::Counters().Retrieved, 1) << "the list holds the missing segment only";
    EXPECT_EQ(calls.Restored, std::vector<std::string>{Seg(1)});
}

TEST_F(TapeTest, RestoreFolderNamesTakeOneSeparator)
{
    uint32_t id = Archive(four);
    for (const char* tail : {"", "/"}) {
        std::string folder = Path("restore") + tail;
        ASSERT_EQ(mkdir(Path("restore").c_str(), 0700), 0);
        for (int n = 0; n < 4; ++n)
            unlink(Seg(n).c_str());
        calls.RestorePath = folder;
        calls.Restored.clear();
        std::string data;
        ASSERT_EQ(ReadById(id, four, &data), 0u) << tail << Last().Message;
        EXPECT_TRUE(data == SegData(four)) << tail;
        std::vector<std::string> want;
        for (int n = 0; n < 4; ++n)
            want.push_back(Path("restore/") + (n == 3 ? "arc.xf" : "arc_" + std::to_string(n + 1) + ".xf"));
        EXPECT_EQ(calls.Restored, want) << tail;
        for (const std::string& w : want)
            EXPECT_TRUE(Exists(w)) << w;
        // Restored copies are moved back, for the next round.
        for (int n = 0; n < 4; ++n)
            ASSERT_EQ(rename(want[static_cast<size_t>(n)].c_str(), Seg(n).c_str()), 0);
        ASSERT_EQ(rmdir(Path("restore").c_str()), 0);
    }
}

// A restored segment is its owner's alone while the product writes it,
// whatever the mode of its archive copy, and takes the creator's default
// mode (the umask's) once the retrieval has it whole.
TEST_F(TapeTest, ARestoredSegmentTakesTheCreatorsDefaultModeWhenWhole)
{
    uint32_t id = Archive(four);
    struct Case {
        mode_t Umask, Copies, Restored;
    } cases[] = {{022, 0600, 0644}, {077, 0644, 0600}, {027, 0666, 0640}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Umask);
        for (const auto& copy : std::filesystem::directory_iterator(Path("tape")))
            ASSERT_EQ(chmod(copy.path().c_str(), k.Copies), 0);
        ASSERT_EQ(unlink(Seg(1).c_str()), 0);
        mode_t was = umask(k.Umask);
        std::string data;
        uint32_t hr = ReadById(id, four, &data);
        umask(was);
        ASSERT_EQ(hr, 0u) << Last().Message;
        EXPECT_EQ(calls.Restored.back(), Seg(1));
        struct stat st {};
        ASSERT_EQ(lstat(Seg(1).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, k.Restored);
    }
}

// A restore killed as it created a segment's file leaves the start of a
// header (fewer than the 117 bytes that name the segment): the file is
// taken as absent and the segment restored over it.
TEST_F(TapeTest, ARestoreKilledAsItCreatedTheFileIsTakenAsAbsent)
{
    uint32_t id = Archive(four);
    std::string head = ReadAll(Seg(1)).substr(0, 116);
    for (size_t cut : {0, 20, 34, 116}) {
        WriteFile(Seg(1), head.substr(0, cut));
        calls.Restored.clear();
        std::string data;
        ASSERT_EQ(ReadById(id, four, &data), 0u) << cut << ": " << Last().Message;
        EXPECT_TRUE(data == SegData(four)) << cut;
        EXPECT_EQ(calls.Restored, std::vector<std::string>{Seg(1)}) << cut;
    }
    // Anything else in the way stays, and the restore fails naming it.
    WriteFile(Seg(1), "somebody's notes");
    std::string data;
    EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9435);
    EXPECT_EQ(ReadAll(Seg(1)), "somebody's notes");
}

// What stands in a segment's place decides by the file layer's rules: an
// unfinished restore goes only when it is the user's own file with one
// name; another user's file (its header naming the segment, its trailer
// cut off), a second name of the user's file, a folder or a FIFO stays,
// and the restore fails naming it.
TEST_F(TapeTest, OnlyTheUsersOwnUnfinishedRestoreMakesWay)
{
    uint32_t id = Archive(four);
    const std::string head = ReadAll(Seg(1)).substr(0, 4096);
    struct Case {
        const char* what;
        std::function<void()> put;
    } cases[] = {
        {"another user's file", [&] {
             WriteFile(Seg(1), head);
             ASSERT_EQ(chown(Seg(1).c_str(), 65534, 65534), 0);
         }},
        {"a second name of the user's file", [&] {
             WriteFile(Path("kept"), head);
             ASSERT_EQ(link(Path("kept").c_str(), Seg(1).c_str()), 0);
         }},
        {"a folder", [&] { ASSERT_EQ(mkdir(Seg(1).c_str(), 0700), 0); }},
        // Never opened: the check of a FIFO would wait for a writer.
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(Seg(1).c_str(), 0666), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (geteuid() != 0 && std::string(c.what) == "another user's file")
            continue;   // giving a file to another user needs root
        std::filesystem::remove_all(Seg(1));
        c.put();
        struct stat before {}, after {};
        ASSERT_EQ(lstat(Seg(1).c_str(), &before), 0);
        std::string data;
        EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9435);
        EXPECT_EQ(std::string(Last().FileName), Seg(1));
        ASSERT_EQ(lstat(Seg(1).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    std::filesystem::remove_all(Seg(1));
    std::filesystem::remove(Path("kept"));
    std::string data;
    EXPECT_EQ(ReadById(id, four, &data), 0u) << Last().Message;   // restored again
}

// A link where a segment is restored, in place or in the restore folder,
// dangling or not, is refused and never written through.
TEST_F(TapeTest, LinksInTheWayOfARestoreAreRefused)
{
    uint32_t id = Archive(four);
    WriteFile(Path("victim"), "victim");
    ASSERT_EQ(unlink(Seg(1).c_str()), 0);
    ASSERT_EQ(symlink(Path("victim").c_str(), Seg(1).c_str()), 0);
    std::string data;
    EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9435);
    EXPECT_NE(std::string(Last().FailingFunction).find("a link is in the way"), std::string::npos);
    EXPECT_EQ(ReadAll(Path("victim")), "victim");

    ASSERT_EQ(mkdir(Path("restore").c_str(), 0700), 0);
    ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("restore/arc_2.xf").c_str()), 0);
    calls.RestorePath = Path("restore");
    EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9435);
    EXPECT_EQ(std::string(Last().FileName), Path("restore/arc_2.xf"));
    EXPECT_FALSE(Exists(Path("nowhere")));
    EXPECT_EQ(RsmSim::Counters().Retrievals, 0);
}

TEST_F(TapeTest, CallbackAndRestorePathFailures)
{
    uint32_t id = Archive(four);
    ASSERT_EQ(unlink(Seg(0).c_str()), 0);
    WriteFile(Path("plain"), "not a folder");
    struct Case {
        const char* what;
        std::string restore;
        int16_t answer;
        int32_t code;
        const char* function;
    } cases[] = {
        {"restore path a file", Path("plain"), 0, 9473, "Validation of restore path"},
        {"restore path missing", Path("none"), 0, 9473, "Validation of restore path"},
        {"callback says 9473", "", 9473, 9473, "Validation of restore path"},
        {"callback fails", "", 7, 9470, "Get Tape Parameters Callback"},
    };
    for (const Case& c : cases) {
        calls.RestorePath = c.restore;
        calls.ParmsAnswer = c.answer;
        std::string data;
        EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED) << c.what;
        EXPECT_EQ(Last().rcSummary, c.code) << c.what;
        EXPECT_STREQ(Last().FailingFunction, c.function) << c.what;
        EXPECT_EQ(RsmSim::Counters().Retrievals, 0) << c.what;
    }
    EXPECT_EQ(ReadAll(Path("plain")), "not a folder");
}

// The product fails at entry 2 of 4: the two restored before it go again,
// and the failure names entry 2.
TEST_F(TapeTest, FailureAtOneEntryDeletesWhatWasRestoredBeforeIt)
{
    uint32_t id = Archive(four);
    for (int n = 0; n < 4; ++n)
        ASSERT_EQ(unlink(Seg(n).c_str()), 0);
    ASSERT_EQ(VymRsmFailEntry(RSM_FAILED_KEPT, 2), 0);
    std::string data;
    EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, RSM_FAILED_KEPT) << Last().FailingFunction << "/" << Last().Message << "/" << RsmSim::Counters().Retrievals;
    EXPECT_STREQ(Last().FailingFunction, "RSM Archive Retrieval from Tape");
    EXPECT_EQ(std::string(Last().FileName), Seg(2));
    EXPECT_NE(std::string(Last().Message).find("entry 2"), std::string::npos) << Last().Message;
    EXPECT_TRUE(FilesIn(Path("a")).empty()) << "restored entries 0 and 1 deleted";
    EXPECT_TRUE(calls.Restored.empty());
}

TEST_F(TapeTest, DirectoryFailures)
{
    uint32_t id = Archive(four);
    std::string data;
    EXPECT_EQ(ReadById(id + 100, four, &data), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9463);
    EXPECT_NE(std::string(Last().Message).find("DSS_GetArchiveFile (rc = 6001)"), std::string::npos)
        << Last().Message;

    dss->DSSGetArchiveSegments = nullptr;
    EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9461);
    *dss = saved;
    dss->DSSGetArchiveFile = nullptr;
    EXPECT_EQ(dal->pDeleteArchivedTapeFiles(id, &calls), 10000);
    EXPECT_EQ(Last().rcSummary, 9461);
}

// The segment list must number 0 to NumSegs - 2, each once.
TEST_F(TapeTest, SegmentListsWithGapsOrDuplicatesAreRefused)
{
    uint32_t id = Archive(four);
    dss->DSSGetArchiveSegments = SegmentsFake::Get;
    const std::vector<int32_t> bad[] = {{0, 2, 1}, {0, 1, 1}, {0, 1}, {1, 2, 3}, {0, 1, 2, 3}};
    for (const auto& numbers : bad) {
        SegmentsFake::Numbers = numbers;
        std::string data;
        EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED) << numbers.size();
        EXPECT_EQ(Last().rcSummary, 9426) << numbers.size();
    }
}

TEST_F(TapeTest, OneSegmentFileAsksForNoSegmentList)
{
    SegSpec one{4096, 2, 1 << 20, false, -1, 5};
    uint32_t id = Archive(one);
    ASSERT_EQ(FilesIn(Path("a")), std::vector<std::string>{"arc.xf"});
    ASSERT_EQ(unlink(Seg(3).c_str()), 0);
    SegmentsFake::Calls = 0;
    dss->DSSGetArchiveSegments = SegmentsFake::Get;
    std::string data;
    ASSERT_EQ(ReadById(id, one, &data), 0u) << Last().Message;
    EXPECT_TRUE(data == SegData(one));
    EXPECT_EQ(SegmentsFake::Calls, 0);
}

// What stands where a segment is restored: an unfinished restore of that
// very segment is replaced; anything else is kept and the open fails.
TEST_F(TapeTest, OnlyAnUnfinishedRestoreOfTheSegmentIsReplaced)
{
    uint32_t id = Archive(four);
    std::string whole = ReadAll(Seg(1));
    ASSERT_EQ(unlink(Seg(1).c_str()), 0);
    WriteFile(Seg(1), whole.substr(0, 5000));
    std::string data;
    ASSERT_EQ(ReadById(id, four, &data), 0u) << Last().Message;
    EXPECT_TRUE(data == SegData(four));
    EXPECT_TRUE(ReadAll(Seg(1)) == whole);

    const std::string others[] = {"precious notes", whole.substr(0, 5000)};
    for (size_t k = 0; k < 2; ++k) {
        // The second: a head of this file's segment 1 where segment 2 belongs.
        WriteFile(Seg(2), others[k]);
        EXPECT_EQ(ReadById(id, four, &data), OSIO_RC_RECORDED) << k;
        EXPECT_EQ(Last().rcSummary, 9435) << k;
        EXPECT_EQ(std::string(Last().FileName), Seg(2)) << k;
        EXPECT_TRUE(ReadAll(Seg(2)) == others[k]) << "kept";
    }
}

TEST_F(TapeTest, DeletionOfArchiveCopies)
{
    uint32_t id = Archive(four);
    ASSERT_EQ(FilesIn(Path("tape")).size(), 4u);
    // One copy already gone: 24005 for it, the others still deleted.
    std::vector<std::string> copies = FilesIn(Path("tape"));
    ASSERT_EQ(unlink(Path("tape/" + copies[1]).c_str()), 0);
    EXPECT_EQ(dal->pDeleteArchivedTapeFiles(id, &calls), 0) << Last().Message;
    EXPECT_EQ(RsmSim::Counters().Deletions, 4);
    EXPECT_TRUE(FilesIn(Path("tape")).empty());
    EXPECT_EQ(calls.ParmsCalls, 1);
}

TEST_F(TapeTest, FailedDeletionNamesTheFailingEntry)
{
    uint32_t id = Archive(four);
    ASSERT_EQ(VymRsmFail("DELETE_TAPE_ARCHIVE", 23000, 0, 3), 0);
    EXPECT_EQ(dal->pDeleteArchivedTapeFiles(id, &calls), 10000);
    EXPECT_EQ(Last().rcSummary, 23000);
    EXPECT_STREQ(Last().FailingFunction, "RSM_DELETE_TAPE_ARCHIVE failed (2 of 4 copies deleted)");
    EXPECT_EQ(std::string(Last().FileName), Seg(2));
    EXPECT_EQ(RsmSim::Counters().Deletions, 3) << "stops at the failure";
}

// Centera with staging: the segments are read chunk by chunk into caches
// under their names, nothing is restored whole; a second read finds the
// caches whole and stages nothing.
TEST_F(TapeTest, StagedReadOfACenteraArchiveEqualsTheInput)
{
    uint32_t id = Archive(four, 4);
    for (int n = 0; n < 4; ++n)
        ASSERT_EQ(unlink(Seg(n).c_str()), 0);
    calls.Staged = 1;
    calls.ChunkSize = 5000;
    std::string data;
    ASSERT_EQ(ReadById(id, four, &data), 0u) << Last().Message;
    EXPECT_TRUE(data == SegData(four));
    EXPECT_EQ(RsmSim::Counters().Retrievals, 0);
    int32_t stagings = RsmSim::Counters().Stagings;
    EXPECT_GT(stagings, 4);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(FieldAt(Trailer(Seg(n)), 535, 2), "T") << n;
    data.clear();
    ASSERT_EQ(ReadById(id, four, &data), 0u) << Last().Message;
    EXPECT_TRUE(data == SegData(four));
    EXPECT_EQ(RsmSim::Counters().Stagings, stagings);
}

// An open that insists on whole segments (word 0 of Reserved1) retrieves
// them over the caches an earlier staged read left.
TEST_F(TapeTest, WholeSegmentsReplaceStagedCaches)
{
    uint32_t id = Archive(four, 4);
    std::vector<std::string> whole;
    for (int n = 0; n < 4; ++n) {
        whole.push_back(ReadAll(Seg(n)));
        ASSERT_EQ(unlink(Seg(n).c_str()), 0);
    }
    calls.Staged = 1;
    calls.ChunkSize = 3000;
    std::string data;
    ASSERT_EQ(ReadById(id, four, &data), 0u) << Last().Message;
    ASSERT_EQ(FieldAt(Trailer(Seg(0)), 535, 2), "T");
    data.clear();
    ASSERT_EQ(ReadById(id, four, &data, 1), 0u) << Last().Message;
    EXPECT_TRUE(data == SegData(four));
    EXPECT_EQ(RsmSim::Counters().Retrieved, 4);
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE(ReadAll(Seg(n)) == whole[static_cast<size_t>(n)]) << n;
}

// The test registry key switches staging on where the tape parameters
// leave it off; its chunk size is taken too.
TEST_F(TapeTest, TestKeySwitchesStagingOn)
{
    const char* key = "HKLM\\SOFTWARE\\Galvendor Quorvix\\VYMTest";
    uint32_t id = Archive(four, 4);
    for (int n = 0; n < 4; ++n)
        ASSERT_EQ(unlink(Seg(n).c_str()), 0);
    VymConfigSet(key, "TapeCenteraStaged", "yes");
    VymConfigSet(key, "TapeCenteraChunkSize", "3000");
    std::string data;
    uint32_t hr = ReadById(id, four, &data);
    VymConfigSet(key, "TapeCenteraStaged", "");
    VymConfigSet(key, "TapeCenteraChunkSize", "");
    ASSERT_EQ(hr, 0u) << Last().Message;
    EXPECT_TRUE(data == SegData(four));
    EXPECT_EQ(RsmSim::Counters().Retrievals, 0);
    EXPECT_GT(RsmSim::Counters().Stagings, 0);
    EXPECT_EQ(FieldAt(Trailer(Seg(0)), 545, 12), "3000");
}

// Networker copies cannot be deleted: the deletion deletes nothing and
// fails saying so (the caller keeps the directory record).
TEST_F(TapeTest, NetworkerDeletionDeletesNothingAndFails)
{
    uint32_t id = Archive(four, 2);
    EXPECT_NE(dal->pDeleteArchivedTapeFiles(id, &calls), 0);
    EXPECT_EQ(Last().rcSummary, 9449);
    EXPECT_NE(std::string(Last().FailingFunction).find("none of the 4 copies deleted"), std::string::npos)
        << Last().FailingFunction;
    EXPECT_EQ(RsmSim::Counters().Deletions, 0);
    EXPECT_EQ(calls.ParmsCalls, 0);
    EXPECT_EQ(FilesIn(Path("tape")).size(), 4u);
}

}  // namespace

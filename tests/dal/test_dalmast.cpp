// Mastering to more than one disk, to removable disks, CDs and jukeboxes,
// with tape archives: the rule sets run through the removable storage
// simulator, their close rules on a mastering thread.
#include "rsmsim.h"
#include "segfix.h"
#include "dalwrite.h"

#include <sys/stat.h>

#include <functional>

namespace {

bool StartsWith(const char* text, const std::string& prefix)
{
    return std::string(text).rfind(prefix, 0) == 0;
}

// The status calls of the mastering thread, and the answers of the medium
// slots (1, 3, 4) of the callback table.
struct Calls {
    std::mutex Mu;
    std::vector<std::string> Status;        // "bSecondary,kind,phase,ok,seg"
    std::function<void(int32_t kind, int32_t phase, int32_t seg)> OnStatus;
    int16_t NewMedium = 0;                  // slot 3
    int16_t MountNew = 0;                   // slot 1
    int Changes = 0;                        // slot 4

    static Calls* Of(void* p) { return static_cast<Calls*>(p); }
    static int16_t StatusCb(void* pArg, int32_t sec, int32_t kind, int32_t phase, int32_t ok, int32_t seg, const char*)
    {
        Calls* c = Of(pArg);
        if (!c)
            return 0;   // a read of the file
        {
            std::lock_guard<std::mutex> lk(c->Mu);
            c->Status.push_back(std::to_string(sec) + "," + std::to_string(kind) + "," + std::to_string(phase) + "," +
                                std::to_string(ok) + "," + std::to_string(seg));
        }
        if (c->OnStatus)
            c->OnStatus(kind, phase, seg);
        return 0;
    }
    static int16_t MountNewCb(void* pArg, int32_t, const char*, int32_t, int32_t, char*) { return Of(pArg)->MountNew; }
    static int16_t NewMediumCb(void* pArg, int32_t, const char*, int32_t, int32_t, int32_t, char*)
    {
        return Of(pArg)->NewMedium;
    }
    static int16_t ChangeCb(void* pArg, int32_t, const char*, int32_t, int32_t, char*)
    {
        ++Of(pArg)->Changes;
        return 0;
    }
    int Count(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lk(Mu);
        return static_cast<int>(std::count_if(Status.begin(), Status.end(),
                                              [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
};

class MastTest : public SegTest {
protected:
    void SetUp() override
    {
        SegTest::SetUp();
        // A present service: the mastering points count the close rules.
        ASSERT_EQ(VymRsmSetTapeArchive(Path("tape").c_str()), 0);
    }
    void TearDown() override
    {
        VymRsmReset();
        TearDownHeaps();
        SegTest::TearDown();
    }
    void SetCallbacks(bool medium)
    {
        DalCallbackVecEx t{};
        t.Size = sizeof t;
        t.Basic.Slot[DAL_CB_STATUS] = reinterpret_cast<DalCallbackFn>(Calls::StatusCb);
        if (medium) {
            t.Basic.Slot[1] = reinterpret_cast<DalCallbackFn>(Calls::MountNewCb);
            t.Basic.Slot[3] = reinterpret_cast<DalCallbackFn>(Calls::NewMediumCb);
            t.Basic.Slot[4] = reinterpret_cast<DalCallbackFn>(Calls::ChangeCb);
        }
        ASSERT_EQ(dal->pDalSetCallbacksEx(&t), 0);
    }
    OSIO_OpenExNewPB TwoTargets(const std::string& first, const std::string& second, const SegSpec& s)
    {
        OSIO_OpenExNewPB p = SegPB(first, s);
        p.pArg = &calls;
        if (!second.empty()) {
            p.bSecondTarget = 1;
            std::snprintf(p.Target[1].PathName, sizeof p.Target[1].PathName, "%s", second.c_str());
        }
        return p;
    }
    // Writes `s` through `p`; the manifests of the two targets when `heap` is given.
    uint32_t Write(OSIO_OpenExNewPB& p, const SegSpec& s, KQT_HHEAP heap = 0, OSIO_Manifest** m0 = nullptr,
                   OSIO_Manifest** m1 = nullptr)
    {
        OSIO_Object* o = Obj();
        uint32_t hr = o->pVtbl->OpenExNew(o, &p);
        std::string b;   // a check that gives up on the abort byte leaves it with the worker until the close
        for (uint32_t i = 0; hr == 0 && i < s.Blocks; ++i) {
            b = SegBlock(i, static_cast<size_t>(s.BlockSize));
            DECB d{};
            hr = o->pVtbl->Write(o, &d, b.data(), s.BlockSize);
            if (hr == 0)
                hr = o->pVtbl->Check(o, &d);
        }
        uint32_t closed = o->pVtbl->CloseEx(o, 1, heap, m0, m1);
        return hr ? hr : closed;
    }
    std::string ReadBack(const std::string& path, const SegSpec& s)
    {
        OSIO_Object* o = Obj();
        std::string out;
        if (OpenExisting(o, path) == 0)
            ReadBlocks(o, s.Blocks, static_cast<size_t>(s.BlockSize), 4, &out);
        o->pVtbl->Close(o, nullptr, 1);
        return out;
    }
    static std::vector<std::string> Entries(const OSIO_Manifest* m)
    {
        std::vector<std::string> names;
        for (const OSIO_ManifestEntry* e = m ? m->pME : nullptr; e; e = e->pNext)
            names.push_back(e->pFileName);
        return names;
    }
    static int LogCount(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& l : RsmSim::Log())
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
    static bool Logged(const std::string& text)
    {
        for (const std::string& l : RsmSim::Log())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    KQT_HHEAP Heap()
    {
        KQT_HHEAP h = 0;
        mem->MemHeapOpen(&h, 4096, 0);
        heaps_.push_back(h);
        return h;
    }
    void TearDownHeaps()
    {
        for (KQT_HHEAP h : heaps_)
            mem->MemHeapClose(h);
        heaps_.clear();
    }
    Calls calls;
    std::vector<KQT_HHEAP> heaps_;
};

// Two disk targets (rule set B): the segments are mastered on threads, one
// at a time, and each target holds a complete file whose manifest names
// its own segment files.
TEST_F(MastTest, TwoDiskTargetsGetTwoCompleteSegmentSets)
{
    SegSpec s{4096, 2, 16384, false, -1, 12};
    std::string a = Path("a/arc.xf"), b = Path("b/arc.xf");
    OSIO_OpenExNewPB p = TwoTargets(a, b, s);
    OSIO_Manifest *m0 = nullptr, *m1 = nullptr;
    ASSERT_EQ(Write(p, s, Heap(), &m0, &m1), 0u) << Last().Message;
    std::vector<std::string> names{"arc.xf", "arc_1.xf", "arc_2.xf", "arc_3.xf"};
    EXPECT_EQ(FilesIn(Path("a")), names);
    EXPECT_EQ(FilesIn(Path("b")), names);
    EXPECT_EQ(Entries(m0), (std::vector<std::string>{Path("a/arc_1.xf"), Path("a/arc_2.xf"), Path("a/arc_3.xf"), a}));
    EXPECT_EQ(Entries(m1), (std::vector<std::string>{Path("b/arc_1.xf"), Path("b/arc_2.xf"), Path("b/arc_3.xf"), b}));
    EXPECT_TRUE(ReadBack(a, s) == SegData(s));
    EXPECT_TRUE(ReadBack(b, s) == SegData(s));
    // The data of each segment before the last is the same on both targets:
    // only the names in the header and trailer differ.
    for (const std::string& n : {"arc_1.xf", "arc_2.xf", "arc_3.xf"}) {
        std::string x = ReadAll(Path("a/" + n)), y = ReadAll(Path("b/" + n));
        ASSERT_EQ(x.size(), y.size()) << n;
        size_t dataEnd = x.size() - 1024;
        EXPECT_TRUE(x.compare(1024, dataEnd - 1024, y, 1024, dataEnd - 1024) == 0) << n;
    }
    VymRsmCounters c = RsmSim::Counters();
    EXPECT_EQ(c.Masterings, 4);
    EXPECT_EQ(c.MaxConcurrent, 1);   // never two mastering threads of one object at once
}

// A failure on the mastering thread is recorded again on the caller's
// thread, and nothing of the output stays on either target.
TEST_F(MastTest, AMasteringThreadsFailureReachesTheCallerAndLeavesNothing)
{
    SegSpec s{4096, 2, 16384, false, -1, 12};
    ASSERT_EQ(VymRsmAddFolder(Path("b").c_str(), '3', "", 1000), 0);   // a removable disk with no room
    mkdir(Path("b").c_str(), 0700);
    OSIO_OpenExNewPB p = TwoTargets(Path("a/arc.xf"), Path("b/arc.xf"), s);
    EXPECT_EQ(Write(p, s), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9445);
    EXPECT_TRUE(FilesIn(Path("a")).empty());
    EXPECT_TRUE(FilesIn(Path("b")).empty());
}

// A CD alone (rule set I): every segment is written to a staging file
// "KQT..." of its own, mastered (the simulator copies it) and deleted.
TEST_F(MastTest, ACdTargetStagesEverySegmentInATemporaryFile)
{
    SegSpec s{4096, 2, 16384, false, -1, 12};
    ASSERT_EQ(dal->pDalSetTempDirName(Path("tmp").c_str()), 0);
    mkdir(Path("tmp").c_str(), 0700);
    ASSERT_EQ(VymRsmAddFolder(Path("cd").c_str(), '5', "", -1), 0);
    SetCallbacks(false);
    // The staging files, seen while their segments are mastered: made by
    // this write alone (O_EXCL) and readable by its user only.
    std::vector<unsigned> modes;
    calls.OnStatus = [&](int32_t kind, int32_t phase, int32_t) {
        if (kind != 8 || phase != 3)
            return;
        for (const std::string& n : FilesIn(Path("tmp"))) {
            struct stat st;
            if (n.rfind("KQT", 0) == 0 && stat(Path("tmp/" + n).c_str(), &st) == 0)
                modes.push_back(st.st_mode & 0777);
        }
    };
    OSIO_OpenExNewPB p = TwoTargets(Path("cd/arc.xf"), "", s);
    ASSERT_EQ(Write(p, s), 0u) << Last().Message;
    EXPECT_GE(modes.size(), 4u);   // the next segment's may be there already
    for (unsigned m : modes)
        EXPECT_EQ(m, 0600u);
    EXPECT_EQ(FilesIn(Path("cd")), (std::vector<std::string>{"arc.xf", "arc_1.xf", "arc_2.xf", "arc_3.xf"}));
    EXPECT_TRUE(FilesIn(Path("tmp")).empty());
    EXPECT_EQ(LogCount("MASTER_WRITE"), 4);
    int staged = 0;
    for (const std::string& l : RsmSim::Log())
        staged += l.rfind("MASTER_ADD source=" + Path("tmp/KQT"), 0) == 0;
    EXPECT_EQ(staged, 4);
    EXPECT_TRUE(ReadBack(Path("cd/arc.xf"), s) == SegData(s));
    EXPECT_EQ(calls.Count("0,8,1,0,0"), 1);   // beginning of mastering
    EXPECT_EQ(calls.Count("0,8,2,1,3"), 1);   // its successful end
    EXPECT_EQ(calls.Count("0,8,3,1,"), 4);    // each segment completed
}

// Failures of removable storage management become the caller's error:
// 24000 with the service's own text kept, 23799 with tertiary 250 (the
// service was cancelled) an abort; the staging file goes either way.
TEST_F(MastTest, RemovableStorageFailuresReachTheCaller)
{
    struct Case {
        int16_t Code, Tertiary;
        int32_t Summary, SubComp;
    } cases[] = {{24000, 0, 24000, OSIOERR_SUBCOMP_RSM}, {23799, 250, 9465, OSIOERR_SUBCOMP_OSIO}};
    ASSERT_EQ(dal->pDalSetTempDirName(Path("tmp").c_str()), 0);
    mkdir(Path("tmp").c_str(), 0700);
    for (const Case& k : cases) {
        VymRsmReset();
        ASSERT_EQ(VymRsmAddFolder(Path("cd").c_str(), '5', "", -1), 0);
        ASSERT_EQ(VymRsmFail("MASTER_WRITE", k.Code, k.Tertiary, 2), 0);
        SegSpec s{4096, 2, 16384, false, -1, 12};
        OSIO_OpenExNewPB p = TwoTargets(Path("cd/arc.xf"), "", s);
        EXPECT_NE(Write(p, s), 0u);
        EXPECT_EQ(Last().rcSummary, k.Summary);
        EXPECT_EQ(Last().rcSubComp, k.SubComp);
        EXPECT_STREQ(Last().Message, "Simulated failure of MASTER_WRITE (call 2)");
        EXPECT_TRUE(FilesIn(Path("tmp")).empty());
        dal->pDalClearOSIOError();
    }
}

// A jukebox volume with 32767 bytes free at the open of segment 0 is given
// up for another; with 32768 it is used.
TEST_F(MastTest, AJukeboxVolumeNeedsRoomForOneSegment)
{
    struct Case {
        int64_t Free;
        const char* Volume;
    } cases[] = {{32767, "VOL001"}, {32768, "V1"}};
    for (const Case& k : cases) {
        VymRsmReset();
        std::string jb = Path(std::string("jb") + std::to_string(k.Free));
        ASSERT_EQ(VymRsmAddFolder(jb.c_str(), 'B', "", -1), 0);
        ASSERT_EQ(VymRsmSetFree(jb.c_str(), "V1", k.Free), 0);
        SegSpec s{1024, 2, 16384, false, -1, 4};
        OSIO_OpenExNewPB p = TwoTargets(jb + "/V1/arc.xf", "", s);
        ASSERT_EQ(Write(p, s), 0u) << Last().Message;
        struct stat st;
        EXPECT_EQ(stat((jb + "/" + k.Volume + "/arc.xf").c_str(), &st), 0) << k.Free;
    }
}

// The close rules of a jukebox target find a segment larger than the room
// on its volume: the full volume is flushed (close-full-volume) and another
// one asked for with mode 6.
TEST_F(MastTest, AFullJukeboxVolumeIsFlushedAndAnotherChosen)
{
    std::string jb = Path("jb");
    ASSERT_EQ(VymRsmAddFolder(jb.c_str(), 'B', "", -1), 0);
    ASSERT_EQ(VymRsmSetFree(jb.c_str(), "V1", 10 * 1024 * 1024), 0);
    SetCallbacks(false);
    // Once segment 0 is on V1 the volume has 5000 bytes left.
    calls.OnStatus = [&](int32_t kind, int32_t phase, int32_t seg) {
        if (kind == 8 && phase == 3 && seg == 0)
            VymRsmSetFree(jb.c_str(), "V1", 5000);
    };
    SegSpec s{1024, 2, 16384, false, -1, 40};
    OSIO_OpenExNewPB p = TwoTargets(Path("d/arc.xf"), jb + "/V1/arc.xf", s);
    p.Target[1].bCloseFullVolume = 1;
    ASSERT_EQ(Write(p, s), 0u) << Last().Message;
    EXPECT_TRUE(Logged("FLUSH_FILE seg=1 flag=1 limit=1073741823 volume=V1"));
    EXPECT_TRUE(Logged("JUKEBOX_VOLUME seg=1 mode=6 volume= previous=V1"));
    struct stat st;
    EXPECT_EQ(stat((jb + "/V1/arc_1.xf").c_str(), &st), 0);
    EXPECT_EQ(stat((jb + "/VOL001/arc_2.xf").c_str(), &st), 0);
    EXPECT_TRUE(ReadBack(Path("d/arc.xf"), s) == SegData(s));
}

// Every volume the service offers has room for a segment at the open but
// not for the one closed: the volumes it hands back again are refused by
// name as out of space (9445), never asked for in turn forever.
TEST_F(MastTest, JukeboxVolumesAllTooSmallAreRefusedAsOutOfSpace)
{
    std::string jb = Path("jb");
    ASSERT_EQ(VymRsmAddFolder(jb.c_str(), 'B', "", -1), 0);
    ASSERT_EQ(VymRsmSetFree(jb.c_str(), "V1", 10 * 1024 * 1024), 0);
    ASSERT_EQ(VymRsmSetFree(jb.c_str(), "V2", 10 * 1024 * 1024), 0);
    SetCallbacks(false);
    calls.OnStatus = [&](int32_t kind, int32_t phase, int32_t seg) {
        if (kind == 8 && phase == 3 && seg == 0) {
            VymRsmSetFree(jb.c_str(), "V1", 40000);
            VymRsmSetFree(jb.c_str(), "V2", 40000);
        }
    };
    SegSpec s{1024, 2, 65536, false, -1, 200};
    OSIO_OpenExNewPB p = TwoTargets(Path("d/arc.xf"), jb + "/V1/arc.xf", s);
    std::atomic<bool> done{false};
    std::thread guard([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done)
            VymRsmFail("JUKEBOX_VOLUME", 24000, 0, 0);   // stop a loop that never ends
    });
    uint32_t hr = Write(p, s);
    done = true;
    guard.join();
    EXPECT_EQ(hr, OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9445) << Last().Message;
    EXPECT_TRUE(StartsWith(Last().Message, "Space allocation on volume V")) << Last().Message;
    EXPECT_TRUE(FilesIn(Path("d")).empty());
    EXPECT_TRUE(FilesIn(jb + "/V1").empty());
    EXPECT_TRUE(FilesIn(jb + "/V2").empty());
}

// A fixed jukebox volume that does not exist fails the open: 23802.
TEST_F(MastTest, AMissingFixedJukeboxVolumeFailsTheOpen)
{
    std::string jb = Path("jb");
    ASSERT_EQ(VymRsmAddFolder(jb.c_str(), 'B', "", -1), 0);
    SegSpec s{1024, 2, 16384, false, -1, 4};
    OSIO_OpenExNewPB p = TwoTargets(Path("d/arc.xf"), jb + "/NOPE/arc.xf", s);
    p.Target[1].bFixedVolume = 1;
    EXPECT_EQ(Write(p, s), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 23802);
    EXPECT_TRUE(StartsWith(Last().Message, "Jukebox volume does not exist failed in OSIO_RuleDetermineJukeboxVolume"));
    EXPECT_TRUE(FilesIn(Path("d")).empty());
}

// Jukebox copies are flushed and compared beside a fixed disk or a CD
// (sets D, M, P, R), neither beside a removable disk (sets H, Q).
TEST_F(MastTest, JukeboxCopiesAreFlushedAndComparedWhereTheRulesSay)
{
    struct Case {
        char Set;
        char First, Second;   // device types: '1' disk, '3' removable, '5' CD, 'B' jukebox
        bool Flushed;
    } cases[] = {{'D', '1', 'B', true}, {'M', '5', 'B', true}, {'P', 'B', '1', true},
                 {'R', 'B', '5', true}, {'H', '3', 'B', false}, {'Q', 'B', '3', false}};
    ASSERT_EQ(dal->pDalSetTempDirName(Path("tmp").c_str()), 0);
    mkdir(Path("tmp").c_str(), 0700);
    SetCallbacks(false);
    for (const Case& k : cases) {
        VymRsmReset();
        calls.Status.clear();
        std::string base = Path(std::string("set") + k.Set);
        std::string paths[2];
        char types[2] = {k.First, k.Second};
        for (int i = 0; i < 2; ++i) {
            std::string folder = base + "/t" + std::to_string(i);
            if (types[i] != '1')
                ASSERT_EQ(VymRsmAddFolder(folder.c_str(), types[i], "", -1), 0);
            paths[i] = folder + (types[i] == 'B' ? "/V1/arc.xf" : "/arc.xf");
            if (types[i] == 'B')
                VymRsmSetFree(folder.c_str(), "V1", 1 << 24);
        }
        SegSpec s{1024, 2, 16384, false, -1, 20};
        OSIO_OpenExNewPB p = TwoTargets(paths[0], paths[1], s);
        p.Target[0].bVerify = p.Target[1].bVerify = 1;
        ASSERT_EQ(Write(p, s), 0u) << k.Set << ": " << Last().Message;
        EXPECT_EQ(LogCount("FLUSH_FILE") > 0, k.Flushed) << k.Set;
        EXPECT_EQ(calls.Count(std::string(k.First == 'B' ? "0" : "1") + ",6,13,1,") > 0, k.Flushed) << k.Set;
    }
}

// A removable disk without room: 9445 with the room needed and available,
// unless the caller's medium callbacks provide another.
TEST_F(MastTest, AFullRemovableDiskAsksTheCallerForAMedium)
{
    struct Case {
        bool Callbacks;
        int16_t NewMedium, MountNew;
        int32_t Code;
    } cases[] = {{false, 0, 0, 9445}, {true, 3, 0, 9445}, {true, 0, 1, 9446}};
    for (const Case& k : cases) {
        VymRsmReset();
        std::string rd = Path("rd");
        ASSERT_EQ(VymRsmAddFolder(rd.c_str(), '3', "", 1000), 0);
        SetCallbacks(k.Callbacks);
        calls.NewMedium = k.NewMedium;
        calls.MountNew = k.MountNew;
        SegSpec s{4096, 2, 16384, false, -1, 4};
        OSIO_OpenExNewPB p = TwoTargets(rd + "/arc.xf", "", s);
        EXPECT_EQ(Write(p, s), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, k.Code);
        if (k.Code == 9445)
            EXPECT_TRUE(StartsWith(Last().Message, "Space allocation on volume  (needed 131072 - available 1000)"))
                << Last().Message;
        else
            EXPECT_TRUE(StartsWith(Last().Message, "Mount New failed in OSIO_RuleDetermineDiskVolume"));
        dal->pDalClearOSIOError();
    }
}

// The abort byte set while a segment is mastered: the rules stop, the
// segment's source is deleted, the caller's write fails with 9465 and
// nothing of the output stays.
TEST_F(MastTest, AbortDuringMasteringDeletesTheSourceAndFails)
{
    VymConfigSet("SPECIALPROCESSING", "DalMasteringPollMs", "10");
    std::string marker = Path("paused");
    ASSERT_EQ(VymRsmPause(1, marker.c_str()), 0);
    uint8_t abortByte = 0;
    SegSpec s{4096, 2, 16384, false, -1, 24};
    OSIO_OpenExNewPB p = TwoTargets(Path("a/arc.xf"), Path("b/arc.xf"), s);
    p.pAbortFlag = &abortByte;
    std::thread release([&] {
        struct stat st;
        WaitFor([&] { return stat(marker.c_str(), &st) == 0; });
        __atomic_store_n(&abortByte, 1, __ATOMIC_RELAXED);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        unlink(marker.c_str());
    });
    EXPECT_EQ(Write(p, s) != 0, true);
    release.join();
    VymConfigSet("SPECIALPROCESSING", "DalMasteringPollMs", "");
    EXPECT_EQ(Last().rcSummary, 9465);
    EXPECT_TRUE(FilesIn(Path("a")).empty());
    EXPECT_TRUE(FilesIn(Path("b")).empty());
}

// Tape backup: every segment is archived once it is complete, and the
// entries of the caller's manifest carry the archive's ids.
TEST_F(MastTest, TapeBackupArchivesEverySegment)
{
    OSIO_TapeParms tape{};
    tape.Size = sizeof tape;
    tape.Product = 1;
    SegSpec s{4096, 2, 16384, false, -1, 12};
    OSIO_OpenExNewPB p = TwoTargets(Path("a/arc.xf"), "", s);
    p.Target[0].bTapeBackup = 1;
    p.Target[0].pTapeParms = &tape;
    p.Target[0].pStorageProfileName = "PROFILE1";
    OSIO_Manifest* m = nullptr;
    ASSERT_EQ(Write(p, s, Heap(), &m), 0u) << Last().Message;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->TapeBackupProduct, 1u);
    EXPECT_STREQ(m->pStorageProfileName, "PROFILE1");
    std::vector<std::string> ids;
    for (OSIO_ManifestEntry* e = m->pME; e; e = e->pNext)
        ids.push_back(e->pAltTapeId ? e->pAltTapeId : "");
    EXPECT_EQ(ids, (std::vector<std::string>{"VT000001", "VT000002", "VT000003", "VT000004"}));
    EXPECT_EQ(FilesIn(Path("tape")).size(), 4u);
    EXPECT_EQ(RsmSim::Counters().Archives, 4);
    EXPECT_TRUE(ReadBack(Path("a/arc.xf"), s) == SegData(s));
}

// The test registry key switches an output to tape archiving: "t" TSM
// (the file space prefix "KQTQ7W" by default), "n" Networker, "c" Centera.
TEST_F(MastTest, TapeOverridesOfTheTestKey)
{
    const char* key = "HKLM\\SOFTWARE\\Galvendor Quorvix\\VYMTest";
    struct Case {
        const char* Product;
        uint32_t Expected;
    } cases[] = {{"t", 1}, {"n", 2}, {"c", 4}, {"x", 0}};
    VymConfigSet(key, "TapeNWSaveType", "f");
    VymConfigSet(key, "TapeTSMPassword", "secret-pw");
    for (const Case& k : cases) {
        VymConfigSet(key, "TapeArchiveProduct", k.Product);
        VymTrcCapture(1);
        VymTrcClear();
        OSIO_Object* o = Obj();
        SegSpec s{4096, 2, 16384, false, -1, 4};
        OSIO_OpenExNewPB p = TwoTargets(Path(std::string("o") + k.Product + "/arc.xf"), "", s);
        ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u) << Last().Message;
        const OSIO_TargetPB& t = o->ONPB.Target[0];
        if (k.Expected == 0) {
            EXPECT_EQ(t.pTapeParms, nullptr);
        } else {
            ASSERT_NE(t.pTapeParms, nullptr);
            EXPECT_EQ(t.bTapeBackup, 1);
            EXPECT_STREQ(t.pStorageProfileName, "SP1");
            EXPECT_EQ(t.pTapeParms->Product, k.Expected);
            EXPECT_EQ(CountTraces("EXCP", "Tape archive settings of product"), 1);
        }
        if (k.Expected == 1) {
            EXPECT_STREQ(t.pTapeParms->u.Tsm.TSMFilespacePrefix, "KQTQ7W");
            EXPECT_STREQ(t.pTapeParms->u.Tsm.TSMPassword, "secret-pw");
        }
        if (k.Expected == 2)
            EXPECT_EQ(t.pTapeParms->u.Nw.NWSaveType, 'F');
        if (k.Expected == 4) {
            std::string createdBy;
            for (OSIO_CenteraAttr* a = t.pTapeParms->pCenteraAttributes; a; a = a->pNext)
                if (std::string(a->pName) == "Createdby")
                    createdBy = a->pValue;
            EXPECT_FALSE(createdBy.empty());
        }
        o->pVtbl->SetBypassMasteringOnClose(o);
        o->pVtbl->Close(o, nullptr, 1);
        for (const VymTrcRec& r : CapturedTraces())
            EXPECT_EQ(std::string(r.Text).find("secret-pw"), std::string::npos);
        VymTrcCapture(0);
    }
    VymConfigSet(key, "TapeArchiveProduct", "");
}

}  // namespace

// A CD ('5') or jukebox ('B') folder `folder` of the simulator alone, made
// with `mode`; the folder its copies go to (a jukebox's volume V1).
std::string NewVolume(char device, const std::string& folder, mode_t mode)
{
    VymRsmReset();
    const std::string volume = folder + (device == 'B' ? "/V1" : "");
    EXPECT_EQ(VymRsmAddFolder(folder.c_str(), device, "", -1), 0);
    if (device == 'B')
        VymRsmSetFree(folder.c_str(), "V1", 1 << 24);
    for (const std::string& d : {folder, volume}) {
        mkdir(d.c_str(), mode);
        chmod(d.c_str(), mode);
    }
    return volume;
}

// A CD master or a jukebox copy goes to its own name on the volume, which
// anyone who may write the folder can take first: a link there is never
// written through (the file it names keeps its bytes), and another user's
// file is never written into or replaced, by root either; the write fails
// naming it, leaving both as they were.
TEST_F(MastTest, AVolumeCopyNeverWritesThroughALinkOrOverAnotherUsersFile)
{
    ASSERT_EQ(dal->pDalSetTempDirName(Path("tmp").c_str()), 0);
    mkdir(Path("tmp").c_str(), 0700);
    SetCallbacks(false);
    const std::string secret = Path("secret");
    int n = 0;
    for (char device : {'5', 'B'})
        for (bool link : {true, false}) {
            if (!link && geteuid() != 0)
                continue;   // only root makes a file another user's
            SCOPED_TRACE(std::string(device == 'B' ? "jukebox: " : "CD: ") + (link ? "a link" : "another user's file"));
            const std::string volume = NewVolume(device, Path("vol" + std::to_string(++n)), 01777);
            const std::string at = volume + "/arc_1.xf";
            std::ofstream(secret, std::ios::binary) << "secret";
            if (link) {
                ASSERT_EQ(symlink(secret.c_str(), at.c_str()), 0);
            } else {
                std::ofstream(at, std::ios::binary) << "his";
                ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
                ASSERT_EQ(chmod(at.c_str(), 0666), 0);
            }
            SegSpec s{4096, 2, 16384, false, -1, 12};
            OSIO_OpenExNewPB p = TwoTargets(volume + "/arc.xf", "", s);
            EXPECT_NE(Write(p, s), 0u);
            if (device == 'B')
                EXPECT_NE(std::string(Last().Message).find(at), std::string::npos) << Last().Message;
            EXPECT_TRUE(ReadAll(secret) == "secret");
            EXPECT_TRUE(ReadAll(at) == (link ? "secret" : "his"));
        }
}

// Copies on volumes are outputs like any other, and each segment's copy
// takes what its output's name lends, as a segmented output's segments do:
// the mode of the file of the user's own the output replaces (never the
// private mode of the file they were copied from, nor that of an old
// segment at the copy's own name), else the creator's default.
TEST_F(MastTest, VolumeCopiesTakeTheModeEveryOutputTakes)
{
    ASSERT_EQ(dal->pDalSetTempDirName(Path("tmp").c_str()), 0);
    mkdir(Path("tmp").c_str(), 0700);
    SetCallbacks(false);
    int n = 0;
    for (char device : {'5', 'B'})
        for (bool replacing : {false, true}) {
            SCOPED_TRACE(std::string(device == 'B' ? "jukebox" : "CD") + (replacing ? ", replacing" : ", new"));
            const std::string volume = NewVolume(device, Path("modes" + std::to_string(++n)), 0755);
            std::ofstream(volume + "/arc_1.xf", std::ios::binary) << "an older segment of mine";
            ASSERT_EQ(chmod((volume + "/arc_1.xf").c_str(), 0604), 0);
            if (replacing) {
                std::ofstream(volume + "/arc.xf", std::ios::binary) << "an older output of mine";
                ASSERT_EQ(chmod((volume + "/arc.xf").c_str(), 0640), 0);
            }
            SegSpec s{4096, 2, 16384, false, -1, 12};
            OSIO_OpenExNewPB p = TwoTargets(volume + "/arc.xf", "", s);
            ASSERT_EQ(Write(p, s), 0u) << Last().Message;
            for (const std::string& f : FilesIn(volume)) {
                struct stat st {};
                ASSERT_EQ(stat((volume + "/" + f).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, replacing ? 0640u : DalCreationMode()) << f;
            }
            EXPECT_TRUE(ReadBack(volume + "/arc.xf", s) == SegData(s));
        }
}

// A restore writes only the file it makes: one put at the name after the
// caller cleared it (another user's, in a folder others may write) is
// never written into, and the retrieval fails.
TEST_F(MastTest, ARestoreNeverWritesIntoAFilePutAtItsName)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root makes a file another user's";
    auto* rsm = static_cast<RSM_PubFunc*>(VymCompVector(KQT_COMP_RSM));
    ASSERT_NE(rsm, nullptr);
    std::string segment = Path("seg"), at = Path("his.xf");
    std::ofstream(segment, std::ios::binary) << "private bytes";
    char id[RSM_ALT_TAPE_ID_MAX] = {};
    RSM_ArchiveReq req{1, segment.c_str(), "GUID", id, nullptr};
    ASSERT_EQ(rsm->RSM_ARCHIVE_TO_TAPE(nullptr, &req, nullptr, 0), 0);
    std::ofstream(at, std::ios::binary) << "his";
    ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(at.c_str(), 0666), 0);
    RSM_TapeEntry e{1, at.c_str(), "GUID", id};
    int32_t failing = -1;
    EXPECT_NE(rsm->RSM_RETRIEVE_TAPE_ARCHIVE(nullptr, 1, &e, nullptr, &failing), 0);
    EXPECT_EQ(ReadAll(at), "his");
}

// File search with the mount and respecify callbacks and the find retries,
// rebuilt segment names, renaming, deleting, and copying and comparing with
// progress reports.
#include "osiofix.h"

using FindTest = OsioTest;

TEST_F(FindTest, AnExistingFileIsFoundWithoutAsking)
{
    // The three flags stand for the status, mount and respecify slots, in that order. All are
    // installed here so that an unwanted request would be recorded; with no slots, the two empty
    // lists would prove nothing.
    SetCallbacks(true, true, true);
    OSIO_FAB f = Fab(MakeFile("here.xf", "x"));
    EXPECT_EQ(OSIO_FindFile(&obj, td, &f, 0, "OpenTest"), 0u);
    EXPECT_TRUE(rec.Mounts.empty());
    EXPECT_TRUE(rec.Respecs.empty());
}

TEST_F(FindTest, AMissingFileOnAFixedDiskIsRespecifiedOrNotFound)
{
    // Capture has to be on before the calls, because the loop at the end counts EXCP records in
    // it.
    VymTrcCapture(1);
    std::string missing = Path("gone.xf");
    OSIO_FAB f = Fab(missing);
    f.SegmentNumber = 3;
    // No callbacks: not found at once, with a record.
    EXPECT_EQ(OSIO_FindFile(&obj, td, &f, 0, "OpenTest"), OSIO_RC_RECORDED);
    // With no slot to ask, rc repeats the summary code. When a respecify slot fails, as further
    // down, rc holds that slot's own answer and only rcSummary stays 9447.
    EXPECT_EQ(Last().rcSummary, 9447);
    EXPECT_EQ(Last().rc, 9447);
    EXPECT_EQ(std::string(Last().Message), "File Find failed in OpenTest for file " + missing);

    // A fixed disk is never mounted; the respecify slot gives a new path.
    SetCallbacks(true, true, true);
    std::string other = MakeFile("found.xf", "data");
    // The slot answers by overwriting the path buffer, bounded by DAL_CB_PATH_MAX, and returning
    // 0. The search then goes on with the new path, which must exist for the find to succeed.
    rec.OnRespecify = [&](char* path) {
        std::snprintf(path, DAL_CB_PATH_MAX, "%s", other.c_str());
        return int16_t{0};
    };
    DalClearOSIOError();
    // Keeps the old pointer so the check below can tell a replaced name from one overwritten in
    // place.
    const char* before = f.ME.pFileName;
    EXPECT_EQ(OSIO_FindFile(&obj, td, &f, 0, "OpenTest"), 0u);
    EXPECT_TRUE(rec.Mounts.empty());
    ASSERT_EQ(rec.Respecs.size(), 1u);
    EXPECT_EQ(rec.Respecs[0], missing + ",3");
    EXPECT_EQ(std::string(f.ME.pFileName), other);
    EXPECT_NE(f.ME.pFileName, before);   // a copy in the open heap

    // Failures of the respecify slot: -2 is not traced.
    struct Case {
        int16_t answer;
        int traced;
    } cases[] = {{-2, 0}, {5, 1}};
    for (const Case& c : cases) {
        // A fresh block is needed for each case: the successful respecify above left f naming an
        // existing file, which would be found without asking.
        OSIO_FAB g = Fab(missing);
        // The lambda holds the loop's c by reference, so it is valid only within this pass; each
        // pass installs its own before searching.
        rec.OnRespecify = [&](char*) { return c.answer; };
        DalClearOSIOError();
        VymTrcClear();
        EXPECT_EQ(OSIO_FindFile(&obj, td, &g, 0, "OpenTest"), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9447);
        EXPECT_EQ(Last().rc, c.answer);
        char text[64];
        std::snprintf(text, sizeof text, "Respecify path request (rc = %d)", c.answer);
        EXPECT_STREQ(Last().FailingFunction, text);
        EXPECT_EQ(CountTraces("EXCP", text), c.traced);
    }
}

TEST_F(FindTest, AVolumeOfRemovableMediaIsMountedOrRespecified)
{
    RsmSim rsm;
    rsm.Cd(Path("cd"));
    rsm.Tape(Path("tape"));
    rsm.Install();
    SetCallbacks(true, true, true);
    // Only the folder is made. The file stays missing until the status callback further down
    // creates it, and that would fail without the folder.
    ASSERT_EQ(mkdir(Path("cd").c_str(), 0700), 0);
    std::string missing = Path("cd/seg.xf");
    OSIO_FAB f = Fab(missing);
    f.ME.pVolumeName = const_cast<char*>(Keep("CD0001"));
    f.SegmentNumber = 2;

    // A failing mount request.
    rec.OnMount = [] { return int16_t{7}; };
    EXPECT_EQ(OSIO_FindFile(&obj, td, &f, 1, "OpenTest"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9446);
    EXPECT_EQ(Last().rc, 7);
    EXPECT_STREQ(Last().FailingFunction, "Mount request (rc = 7)");
    ASSERT_EQ(rec.Mounts.size(), 1u);
    // The request carries the file name, two codes, the volume name from the file block and the
    // segment number 2 set above.
    EXPECT_EQ(rec.Mounts[0], missing + ",51,8,CD0001,2");
    EXPECT_TRUE(rec.Respecs.empty());

    // "Not handled" passes the request on to the respecify slot.
    rec.OnMount = [] { return int16_t{2}; };
    rec.OnRespecify = [](char*) { return int16_t{9}; };
    DalClearOSIOError();
    EXPECT_EQ(OSIO_FindFile(&obj, td, &f, 1, "OpenTest"), OSIO_RC_RECORDED);
    // 9447 instead of 9446 shows that the failure now comes from the respecify slot. Its list
    // holds one entry because the failed mount before this never reached it.
    EXPECT_EQ(Last().rcSummary, 9447);
    EXPECT_EQ(rec.Respecs.size(), 1u);

    // Mounted: the file is looked for option 1 times; here it arrives
    // while the caller is told that the retries begin.
    ASSERT_EQ(SetRetries(3, 0), 0);
    rec.OnMount = [] { return int16_t{0}; };
    // Kind 9 with code 1 announces the retries and code 2 ends them. Creating the file at code 1
    // means the first test after the mount can already find it, so the search succeeds with one
    // pair of messages.
    rec.OnStatus = [&](int32_t kind, int32_t code) {
        if (kind == 9 && code == 1)
            MakeFile("cd/seg.xf", "arrived");
    };
    rec.Status.clear();
    DalClearOSIOError();
    EXPECT_EQ(OSIO_FindFile(&obj, td, &f, 1, "OpenTest"), 0u);
    EXPECT_EQ(rec.Status, (std::vector<std::string>{"9,1,1,2,Beginning Mount Retry", "9,2,0,2,Beginning Mount Retry"}));
    EXPECT_EQ(Last().rcSummary, 0);

    // A tape is removable media too.
    OSIO_FAB t = Fab(Path("tape/seg.xf"));
    // Here the answer 4 is a failure, unlike 2, which hands the request on. The search therefore
    // stops with 9446 and the respecify slot is not asked.
    rec.OnMount = [] { return int16_t{4}; };
    EXPECT_EQ(OSIO_FindFile(&obj, td, &t, 0, "OpenTest"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9446);
}

// A mount request that keeps answering "mounted" for a file that never
// shows up: every repetition tests the file option 1 more times, and the
// caller's abort byte ends the search.
TEST_F(FindTest, AnEndlessMountRequestEndsWithTheAbortByte)
{
    RsmSim rsm;
    rsm.Cd(Path("cd"));
    rsm.Install();
    SetCallbacks(true, true, false);
    ASSERT_EQ(SetRetries(3, 0), 0);
    uint8_t abort = 0;
    // The object keeps a pointer to this local, so the byte must outlive the search; the mount
    // lambda changes it while the search is running.
    obj.pAbortFlag = &abort;
    int mounts = 0;
    rec.OnMount = [&] {
        if (++mounts == 2)
            abort = 1;
        return int16_t{0};
    };
    VymSetTraceMask(DAL_COMP, 0x1);   // entries: count the tests of the file
    VymTrcCapture(1);
    OSIO_FAB f = Fab(Path("cd/never.xf"));
    EXPECT_EQ(OSIO_FindFile(&obj, td, &f, 0, "OpenTest"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9465);
    EXPECT_STREQ(Last().FailingFunction, "Abort flag set");
    EXPECT_EQ(mounts, 2);
    // Each round tests the file once before the mount request and three times after it, so two
    // rounds give 2 * (1 + 3) = 8. The byte is set during the second request, yet that round's
    // retries still run before the search ends.
    EXPECT_EQ(CountTraces("STDE", "", "OSIO_FileExists"), 2 * (1 + 3));
    // Each round sends one message when its retries begin and one when they end, so two rounds
    // give four.
    EXPECT_EQ(rec.Status.size(), 4u);
}

TEST_F(FindTest, LaterSegmentsAreLookedForWhereThePreviousOneWasOpened)
{
    SetCallbacks(false, false, true);
    ASSERT_EQ(mkdir(Path("new").c_str(), 0700), 0);
    std::string first = MakeFile("new/data.xf", "1"), second = MakeFile("new/data_2.xf", "2");
    rec.OnRespecify = [&](char* path) {
        std::snprintf(path, DAL_CB_PATH_MAX, "%s", first.c_str());
        return int16_t{0};
    };
    // The first segment is found through a new path...
    OSIO_FAB f1 = Fab("/old/place/data.xf");
    // A manifest name equal to the current name marks a name not rebuilt yet. The f3 case below
    // has two different names and is left alone.
    f1.pManifestFileName = f1.ME.pFileName;
    ASSERT_EQ(Open(f1, "input", 1), 0u);
    // The open leaves the path it really used in LastFileName. The second open takes its directory
    // from there, so the first segment has to be opened first.
    EXPECT_STREQ(obj.LastFileName, first.c_str());
    EXPECT_EQ(rec.Respecs.size(), 1u);
    // ...and the second in that path's directory, without asking.
    OSIO_FAB f2 = Fab("/old/place/data_2.xf");
    f2.pManifestFileName = f2.ME.pFileName;
    ASSERT_EQ(Open(f2, "input", 1), 0u);
    EXPECT_EQ(std::string(f2.ME.pFileName), second);
    EXPECT_EQ(f2.ME.DeviceType, '1');
    EXPECT_EQ(rec.Respecs.size(), 1u);
    OSIO_CloseFile(&obj, td, &f1, "t");
    OSIO_CloseFile(&obj, td, &f2, "t");

    // A name rebuilt already stays.
    OSIO_FAB f3 = Fab("/old/place/data_3.xf");
    f3.pManifestFileName = const_cast<char*>(Keep("/manifest/data_3.xf"));
    ASSERT_EQ(OSIO_MushFileName(&obj, td, &f3), 0u);
    EXPECT_STREQ(f3.ME.pFileName, "/old/place/data_3.xf");
}

TEST_F(FindTest, JukeboxSegmentsAreRebuiltOnTheirOwnVolume)
{
    RsmSim rsm;
    std::string jb = Path("jb");
    rsm.Jukebox(jb);
    rsm.Install();
    // Set by hand in place of opening a first segment. None of these paths exist on disk, so the
    // rebuild works on the names alone.
    std::strcpy(obj.LastFileName, (jb + "/VOL1/run/seg.xf").c_str());
    OSIO_FAB f = Fab("/elsewhere/seg_2.xf");
    f.pManifestFileName = f.ME.pFileName;
    f.ME.pVolumeName = const_cast<char*>(Keep("VOL2"));
    ASSERT_EQ(OSIO_MushFileName(&obj, td, &f), 0u);
    // The jukebox root and the folder run come from the last file name, VOL1 gives way to the
    // block's own VOL2, and seg_2.xf is kept from the segment's own name.
    EXPECT_EQ(std::string(f.ME.pFileName), jb + "/VOL2/run/seg_2.xf");
    EXPECT_EQ(f.ME.DeviceType, 'B');
}

TEST_F(FindTest, AFirstSegmentBuiltElsewhereIsLookedForOnTheMappedShare)
{
    RsmSim rsm;
    rsm.MapName("\\\\winsrv\\data\\", Path("share/"));
    rsm.Install();
    obj.bBuiltOnUNIX = 0;
    OSIO_FAB f = Fab("\\\\winsrv\\data\\sub\\seg.xf");
    ASSERT_EQ(OSIO_MushFileName(&obj, td, &f), 0u);
    // The mapped prefix is replaced by the local folder and the backslash left in sub\seg.xf
    // becomes a slash.
    EXPECT_EQ(std::string(f.ME.pFileName), Path("share/sub/seg.xf"));
    EXPECT_EQ(rsm.Counters().MapCalls, 1);
    // Built here: the name stays as the manifest gave it.
    obj.bBuiltOnUNIX = 1;
    OSIO_FAB g = Fab("\\\\winsrv\\data\\sub\\seg.xf");
    ASSERT_EQ(OSIO_MushFileName(&obj, td, &g), 0u);
    EXPECT_STREQ(g.ME.pFileName, "\\\\winsrv\\data\\sub\\seg.xf");
    // The count is still 1, so the mapping was not even consulted for a file built here.
    EXPECT_EQ(rsm.Counters().MapCalls, 1);
    // A name that does not split is refused.
    OSIO_FAB h = Fab("\\\\winsrv");
    // The name has a server but no share or file part. It is refused even though bBuiltOnUNIX is
    // still 1, so the split comes before the decision to leave a name alone.
    EXPECT_EQ(OSIO_MushFileName(&obj, td, &h), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9442);
}

TEST_F(FindTest, TheUnixLookupsFindNothing)
{
    // The 7 here and the text in out are markers: both must survive, showing that the lookups
    // leave their outputs untouched when they refuse the call.
    int32_t found = 7;
    char out[OSIO_PATH_MAX] = "keep";
    EXPECT_EQ(OSIO_FindUNIXFilename(&obj, td, "/a", &found, out), OSIO_RC_BAD_CALL);
    EXPECT_EQ(OSIO_FindUNIXPath(&obj, td, "/a", "b", 1, 1, &found, out), OSIO_RC_BAD_CALL);
    EXPECT_EQ(found, 7);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(td->Edata.RetCode, -1);
}

TEST_F(FindTest, RenameAndDelete)
{
    VymSetTraceMask(DAL_COMP, 1u << 14);   // detail level 15
    VymTrcCapture(1);
    std::string from = MakeFile("r1", "r"), to = Path("r2");
    EXPECT_EQ(OSIO_RenameFile(&obj, td, from.c_str(), to.c_str()), 0u);
    EXPECT_EQ(ReadAll(to), "r");
    EXPECT_EQ(CountTraces("SL15", "Rename of " + from + " to " + to + " succeeded"), 1);
    // The first rename moved the source away, so the same call now fails with the system's text
    // for a missing file. The record names the source, not the target.
    EXPECT_EQ(OSIO_RenameFile(&obj, td, from.c_str(), to.c_str()), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9458);
    EXPECT_EQ(Last().rc, 9459);
    EXPECT_EQ(Last().rcDetail, -1);
    EXPECT_STREQ(Last().FailingFunction, "MoveFile");
    EXPECT_STREQ(Last().Message, "No such file or directory");
    EXPECT_EQ(std::string(Last().FileName), from);

    DalClearOSIOError();
    VymTrcClear();
    // A missing file, an empty name and a null name all count as deleted and leave no trace, so
    // callers may delete without checking first. The trace was cleared just above so that the zero
    // count covers these three calls.
    EXPECT_EQ(OSIO_DeleteFile(&obj, td, Path("none").c_str()), 0u);
    EXPECT_EQ(OSIO_DeleteFile(&obj, td, ""), 0u);
    EXPECT_EQ(OSIO_DeleteFile(&obj, td, nullptr), 0u);
    EXPECT_EQ(VymTrcCount(), 0);
    EXPECT_EQ(OSIO_DeleteFile(&obj, td, to.c_str()), 0u);
    EXPECT_FALSE(Exists(to));
    EXPECT_EQ(CountTraces("SL15", "Delete of file " + to + " succeeded"), 1);
    // A directory does exist, so it is not passed over like a missing file, and the failed delete
    // is recorded.
    EXPECT_EQ(OSIO_DeleteFile(&obj, td, dir_.c_str()), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9439);
    EXPECT_STREQ(Last().FailingFunction, "DeleteFile");
}

TEST_F(FindTest, CopyReportsJukeboxProgressOnlyWhenItChanges)
{
    RsmSim rsm;
    std::string jb = Path("jb");
    rsm.Jukebox(jb);
    rsm.Cd(Path("cdrom"));
    rsm.Install();
    ASSERT_EQ(mkdir(jb.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((jb + "/VOL1").c_str(), 0700), 0);
    SetCallbacks(true, false, false);
    std::string data;
    for (int i = 0; i < 10000; ++i)
        data += static_cast<char>('a' + i % 26);
    std::string src = MakeFile("src.xf", data);

    std::string target = jb + "/VOL1/copy.xf";
    ASSERT_EQ(OSIO_CopyFile(&obj, td, src.c_str(), target.c_str(), 0, 4), 0u);
    EXPECT_EQ(ReadAll(target), data);
    // The copy moves 4096 bytes at a time and cuts percentages down: 4096 of 10000 is 40, 8192 is
    // 81, and the last 1808 bytes make 100. The final 4 in each message is the last argument of
    // the call.
    EXPECT_EQ(rec.Status, (std::vector<std::string>{"6,11,40,4,Status : Jukebox copy in progress",
                                                    "6,11,81,4,Status : Jukebox copy in progress",
                                                    "6,11,100,4,Status : Jukebox copy in progress"}));
    // An empty source gives an empty target and no progress.
    rec.Status.clear();
    std::string empty = MakeFile("empty.xf", "");
    // The target still holds the 10000 bytes of the copy before, so an empty result also proves
    // that it is cut.
    ASSERT_EQ(OSIO_CopyFile(&obj, td, empty.c_str(), target.c_str(), 0, 4), 0u);
    EXPECT_EQ(ReadAll(target), "");
    EXPECT_TRUE(rec.Status.empty());

    // Disk to disk: the system's copy, over a longer target.
    std::string plain = MakeFile("plain.xf", std::string(20000, 'z'));
    ASSERT_EQ(OSIO_CopyFile(&obj, td, src.c_str(), plain.c_str(), 0, 0), 0u);
    EXPECT_EQ(ReadAll(plain), data);
    EXPECT_TRUE(rec.Status.empty());

    // The same missing source fails under two names: CopyFile when both paths are on disk,
    // CreateFile(from) when a jukebox target calls for the block copy. The CD target is refused by
    // the device check; its folder was never made, so that check comes before any open.
    struct Case {
        std::string from, to;
        int16_t summary, rc;
        const char* failing;
    } cases[] = {
        {Path("none.xf"), Path("out.xf"), 9437, 9402, "CopyFile"},
        {Path("none.xf"), jb + "/VOL1/out.xf", 9437, 9402, "CreateFile(from)"},
        {src, jb + "/NOVOL/out.xf", 9437, 9402, "CreateFile(to)"},
        {src, Path("cdrom/out.xf"), 9411, 9411, "Device validation for operation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        DalClearOSIOError();
        EXPECT_EQ(OSIO_CopyFile(&obj, td, c.from.c_str(), c.to.c_str(), 0, 0), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, c.summary);
        EXPECT_EQ(Last().rc, c.rc);
        EXPECT_STREQ(Last().FailingFunction, c.failing);
    }
}

// A copy whose target cannot be made (its folder missing, a dangling link
// at its name) fails at once through either copy, never retrying the open.
TEST_F(FindTest, CopyToANameThatCannotBeMadeFails)
{
    RsmSim rsm;
    std::string jb = Path("jbm");
    rsm.Jukebox(jb);
    rsm.Install();
    ASSERT_EQ(mkdir(jb.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((jb + "/VOL1").c_str(), 0700), 0);
    SetCallbacks(true, false, false);
    std::string src = MakeFile("copysrc.xf", "data");
    // The links exist but lead into a folder that is never made, so creating a file through them
    // fails although the name itself is taken.
    ASSERT_EQ(symlink(Path("nowhere/x.xf").c_str(), Path("dangling.xf").c_str()), 0);
    ASSERT_EQ(symlink(Path("nowhere/x.xf").c_str(), (jb + "/VOL1/dangling.xf").c_str()), 0);
    // The first two targets go through the system's copy, the two under the jukebox through the
    // block copy. Only rc is compared, since the failing function differs between them.
    for (const std::string& to : {Path("nofolder/out.xf"), Path("dangling.xf"), jb + "/NOVOL/out.xf",
                                  jb + "/VOL1/dangling.xf"}) {
        SCOPED_TRACE(to);
        DalClearOSIOError();
        EXPECT_EQ(OSIO_CopyFile(&obj, td, src.c_str(), to.c_str(), 0, 0), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rc, 9402);
    }
}

TEST_F(FindTest, CompareFindsEqualAndDifferentFiles)
{
    SetCallbacks(true, false, false);
    std::string base(8192, 'c');
    std::string from = MakeFile("from.xf", base);
    std::string changed = base;
    // Byte 100 lies in the first 4096-byte block, yet the expected offset is 4096: the offset
    // counts the bytes read up to the end of the differing block and does not point at the byte
    // itself. No progress is reported because the compare stops before the first message.
    changed[100] = 'X';
    // The longer file matches through both blocks and fails only on its extra byte, hence offset
    // 8192 after a report of 100. Percentages are taken from the first file's size: 4096 of 8193
    // would have given 49.
    struct Case {
        std::string to;
        uint32_t result;
        const char* failing;
        std::vector<std::string> status;
    } cases[] = {
        {MakeFile("same.xf", base), 0, "",
         {"6,14,50,1,Status : Jukebox compare in progress", "6,14,100,1,Status : Jukebox compare in progress"}},
        {MakeFile("longer.xf", base + "+"), OSIO_RC_RECORDED, "Compare (at offset 8192)",
         {"6,14,50,1,Status : Jukebox compare in progress", "6,14,100,1,Status : Jukebox compare in progress"}},
        {MakeFile("changed.xf", changed), OSIO_RC_RECORDED, "Compare (at offset 4096)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        DalClearOSIOError();
        rec.Status.clear();
        // Both files lie on plain disk with no simulated devices, and progress is reported all the
        // same, unlike the disk to disk copy.
        EXPECT_EQ(OSIO_CompareFiles(&obj, td, from.c_str(), c.to.c_str(), 0, 1), c.result);
        EXPECT_EQ(Last().rcSummary, c.result ? 9467 : 0);
        EXPECT_EQ(Last().rc, c.result ? 9468 : 0);
        EXPECT_STREQ(Last().FailingFunction, c.failing);
        EXPECT_EQ(rec.Status, c.status);
    }
}

// Paths, volumes and devices: splitting and composing plain, network,
// drive and jukebox paths, device types and classes with and without
// removable storage management, existence, directory building, volume facts
// and free space.
#include "osiofix.h"

using PathTest = OsioTest;

namespace {

// Output fields for the split calls. Every field starts as "keep", so a refused call that still
// writes to one of them is noticed.
struct Parts {
    char Dev[OSIO_PATH_MAX] = "keep";
    char Dir[OSIO_PATH_MAX] = "keep";
    char File[OSIO_PATH_MAX] = "keep";
    char Vol[OSIO_VOLUME_MAX] = "keep";
};

}  // namespace

// The device and the directory keep their trailing separators, so composing can simply join the
// three parts. "/a/b/c.dat" splits into "/", "a/b/" and "c.dat" and comes back unchanged.
TEST_F(PathTest, SplitAndComposeGiveThePathBack)
{
    // Only two drive forms need a composed text of their own. The device always comes out as
    // "C:\\" there, while later separators stay as given, so "C:/dir/f.x" returns as
    // "C:\\dir/f.x".
    struct Case {
        const char* path;
        const char* dev;
        const char* dir;
        const char* file;
        const char* composed;   // null: the path itself
    } cases[] = {
        {"/a/b/c.dat", "/", "a/b/", "c.dat", nullptr},
        {"/c.dat", "/", "", "c.dat", nullptr},
        {"c.dat", "", "", "c.dat", nullptr},
        {"rel/d/c.dat", "", "rel/d/", "c.dat", nullptr},
        {"/a/b/", "/", "a/b/", "", nullptr},
        {"", "", "", "", nullptr},
        {"\\\\srv\\share\\dir\\f.x", "\\\\srv\\share\\", "dir\\", "f.x", nullptr},
        {"\\\\srv\\share\\f.x", "\\\\srv\\share\\", "", "f.x", nullptr},
        {"\\\\srv/share/d/f.x", "\\\\srv/share/", "d/", "f.x", nullptr},
        {"C:\\dir\\sub\\f.x", "C:\\", "dir\\sub\\", "f.x", nullptr},
        {"C:/dir/f.x", "C:\\", "dir/", "f.x", "C:\\dir/f.x"},
        {"C:f.x", "C:\\", "", "f.x", "C:\\f.x"},   // no drive has a current directory here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // New parts for each case, so nothing from the previous path can satisfy a comparison.
        Parts p;
        ASSERT_EQ(OSIO_SplitPath(&obj, td, c.path, p.Dev, p.Dir, p.File), 0u);
        EXPECT_STREQ(p.Dev, c.dev);
        EXPECT_STREQ(p.Dir, c.dir);
        EXPECT_STREQ(p.File, c.file);
        char full[OSIO_PATH_MAX];
        ASSERT_EQ(OSIO_ComposePath(&obj, td, full, p.Dev, p.Dir, p.File), 0u);
        EXPECT_STREQ(full, c.composed ? c.composed : c.path);
    }
}

TEST_F(PathTest, JukeboxPathsCarryTheVolumeAsTheirFirstLevel)
{
    RsmSim rsm;
    std::string jb = Path("jb");
    rsm.Jukebox(jb);
    // The same split gives different results depending on the service. With it, the registered
    // jukebox root is the device and the next level the volume; without it, the device is "/" and
    // the first directory is taken as the volume.
    struct Case {
        bool active;
        std::string path, dev, vol, dir, file;
    } cases[] = {
        {true, jb + "/VOL001/sub/seg.xf", jb + "/", "VOL001", "sub/", "seg.xf"},
        {true, jb + "/VOL001/seg.xf", jb + "/", "VOL001", "", "seg.xf"},
        {true, jb + "/seg.xf", jb + "/", "", "", "seg.xf"},
        {false, "/jb/VOL1/d/f", "/", "jb", "VOL1/d/", "f"},   // without the service: "/" is the device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.active)
            rsm.Install();
        else
            RsmSim::Remove();
        Parts p;
        ASSERT_EQ(OSIO_SplitJukeboxPath(&obj, td, c.path.c_str(), p.Dev, p.Vol, p.Dir, p.File), 0u);
        EXPECT_EQ(p.Dev, c.dev);
        EXPECT_EQ(p.Vol, c.vol);
        EXPECT_EQ(p.Dir, c.dir);
        EXPECT_EQ(p.File, c.file);
        char full[OSIO_PATH_MAX];
        ASSERT_EQ(OSIO_ComposeJukeboxPath(&obj, td, full, p.Dev, p.Vol, p.Dir, p.File), 0u);
        // A path without a volume does not come back as it was: composing puts "?" where the
        // volume belongs, so jb/seg.xf becomes jb/?/seg.xf.
        EXPECT_EQ(full, c.vol.empty() ? c.dev + "?/" + c.dir + c.file : c.path);
    }
    // The last case removed the service, and the calls below need it to recognise the jukebox
    // root.
    rsm.Install();
    char out[OSIO_PATH_MAX];
    ASSERT_EQ(OSIO_ReplaceVolumeInJukeboxPath(&obj, td, out, (jb + "/VOL001/sub/seg.xf").c_str(), "VOL002"), 0u);
    EXPECT_EQ(out, jb + "/VOL002/sub/seg.xf");
    // Inserting keeps every existing level: "sub" stays a directory and VOL9 goes in front of it,
    // whereas replacing swaps the first level.
    ASSERT_EQ(OSIO_InsertVolumeInJukeboxPath(&obj, td, out, (jb + "/sub/seg.xf").c_str(), "VOL9"), 0u);
    EXPECT_EQ(out, jb + "/VOL9/sub/seg.xf");
    ASSERT_EQ(OSIO_ComposeJukeboxPath(&obj, td, out, "/", "", "d/", "f"), 0u);
    EXPECT_STREQ(out, "/?/d/f");
}

TEST_F(PathTest, MalformedAndOverlongPathsAreRefusedWithoutOverflow)
{
    std::string longPath = "/" + std::string(300, 'p');
    std::string longVolume = "/" + std::string(40, 'v') + "/f";
    // Wrapping the calls in functions lets different entry points share one set of checks. The
    // failing text tells which validation refused the path, since the error numbers are the same
    // for all of them.
    struct Case {
        std::function<uint32_t(Parts&)> call;
        const char* failing;
    } cases[] = {
        {[&](Parts& p) { return OSIO_SplitPath(&obj, td, "\\\\server", p.Dev, p.Dir, p.File); },
         "Validation of Filename Syntax - 2"},
        {[&](Parts& p) { return OSIO_SplitPath(&obj, td, "\\\\srv\\share", p.Dev, p.Dir, p.File); },
         "Validation of Filename Syntax"},
        {[&](Parts& p) { return OSIO_SplitPath(&obj, td, longPath.c_str(), p.Dev, p.Dir, p.File); },
         "Validation of Filename Length"},
        {[&](Parts& p) { return OSIO_SplitPath(&obj, td, nullptr, p.Dev, p.Dir, p.File); },
         "Validation of Filename Length"},
        {[&](Parts& p) { return OSIO_SplitJukeboxPath(&obj, td, longVolume.c_str(), p.Dev, p.Vol, p.Dir, p.File); },
         "Validation of Jukebox Volume Name"},
        {[&](Parts&) {
             // Opening a file applies the same length check as splitting. No parts are passed
             // here, so the "keep" checks below say nothing about this case.
             OSIO_FAB f = Fab(longPath);
             return OSIO_OpenFile(&obj, td, &f, "output", 0, 0, "OpenTest");
         },
         "Validation of Filename Length"},
        {[&](Parts& p) { return OSIO_ReplaceVolumeInJukeboxPath(&obj, td, p.Dir, "\\\\server", "V"); },
         "Validation of Filename Syntax - 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // Without this a record left by the previous case could pass for the error expected now.
        DalClearOSIOError();
        Parts p;
        // The return code says only that an error was recorded; the number and the text have to be
        // read from the record.
        EXPECT_EQ(c.call(p), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9442);
        EXPECT_EQ(Last().rc, 9442);
        EXPECT_STREQ(Last().FailingFunction, c.failing);
        EXPECT_STREQ(p.Dev, "keep");
        EXPECT_STREQ(p.Dir, "keep");
        EXPECT_STREQ(p.Vol, "keep");
    }
    // The last case called OSIO_ReplaceVolumeInJukeboxPath, yet the message names OSIO_SplitPath:
    // replacing splits the path first and leaves the split's record as it is.
    EXPECT_STREQ(Last().Message, "Validation of Filename Syntax - 2 failed in OSIO_SplitPath for file \\\\server");

    // Parts that together pass the field.
    std::string half(150, 'h');
    // Each half is short enough alone, but "/" with 150 and 150 characters makes 301, so the
    // length has to be checked on the sum.
    char out[OSIO_PATH_MAX] = "keep";
    struct Compose {
        std::function<uint32_t()> call;
        const char* failing;
    } composes[] = {
        {[&] { return OSIO_ComposePath(&obj, td, out, "/", half.c_str(), half.c_str()); }, "Composition of Filename"},
        {[&] { return OSIO_ComposeJukeboxPath(&obj, td, out, "/", "V", half.c_str(), half.c_str()); },
         "Composition of Filename"},
        {[&] { return OSIO_ComposeJukeboxPath(&obj, td, out, "/", std::string(33, 'v').c_str(), "d/", "f"); },
         "Validation of Jukebox Volume Name"},
    };
    for (const Compose& c : composes) {
        DalClearOSIOError();
        EXPECT_EQ(c.call(), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9442);
        EXPECT_STREQ(Last().FailingFunction, c.failing);
        // A refused composition leaves an empty string, unlike a refused split, which leaves its
        // output fields untouched.
        EXPECT_STREQ(out, "");
    }
    // 259 characters fit; 32 characters of volume fit.
    std::string fits = "/" + std::string(258, 'f');
    Parts p;
    // The leading "/" goes to the device, which leaves 258 of the 259 characters for the file.
    EXPECT_EQ(OSIO_SplitPath(&obj, td, fits.c_str(), p.Dev, p.Dir, p.File), 0u);
    EXPECT_EQ(std::strlen(p.File), 258u);
    std::string vol32 = "/" + std::string(32, 'v') + "/f";
    EXPECT_EQ(OSIO_SplitJukeboxPath(&obj, td, vol32.c_str(), p.Dev, p.Vol, p.Dir, p.File), 0u);
    EXPECT_EQ(std::strlen(p.Vol), 32u);
}

TEST_F(PathTest, DevicesFromThePathFormWithoutRemovableStorage)
{
    // A class of 0 also marks the refused paths: the checks below expect success for any other
    // class and error 9411 for this one.
    struct Case {
        const char* path;
        char dt;
        int32_t dc;
    } cases[] = {
        {"/data/x.xf", '1', 1},
        {"rel/x.xf", '1', 1},
        {"\\\\srv\\share\\x.xf", '2', 5},
        {"C:\\x.xf", '0', 0},   // a drive letter names no drive here
        {"", '0', 0},
        {nullptr, '0', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        DalClearOSIOError();
        // Starting values that no case expects, so a refused path must really write '0' and 0.
        char dt = 'x';
        int32_t dc = -1;
        // Readable-only devices are allowed and updating is not required, and still a path with no
        // known device is refused.
        uint32_t r = OSIO_GetDeviceType(&obj, td, c.path, 1, 0, 0, &dt, &dc);
        EXPECT_EQ(dt, c.dt);
        EXPECT_EQ(dc, c.dc);
        EXPECT_EQ(r, c.dc ? 0u : OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, c.dc ? 0 : 9411);
    }
    EXPECT_STREQ(Last().FailingFunction, "Device validation for operation");
}

// Every device type character the service may answer, against the three
// kinds of operation: readable-only allowed (a search), plain, updatable
// required (output).
TEST_F(PathTest, DeviceClassesAndTheirAcceptance)
{
    RsmSim rsm;
    // Acceptance follows the class, not the single type: class 6 serves only a search, class 3 a
    // search and a plain operation, class 0 nothing, and the others all three. The unlisted letter
    // 'Z' keeps its character but gets class 0.
    struct Case {
        char dt;
        int32_t dc;
        bool search, plain, output;
    } cases[] = {
        {'0', 0, false, false, false}, {'1', 1, true, true, true},    {'2', 5, true, true, true},
        {'3', 2, true, true, true},    {'4', 6, true, false, false},  {'5', 3, true, true, false},
        {'6', 3, true, true, false},   {'7', 6, true, false, false},  {'8', 3, true, true, false},
        {'9', 3, true, true, false},   {'A', 2, true, true, true},    {'B', 4, true, true, true},
        {'Z', 0, false, false, false},
    };
    // Each type gets a directory of its own, such as dev7, so the path alone decides what the
    // service answers.
    for (const Case& c : cases)
        rsm.Add(Path(std::string("dev") + c.dt), c.dt);
    rsm.Install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        std::string file = Path(std::string("dev") + c.dt) + "/f.xf";
        // The two flags that make up the search, plain and output operations, each paired with its
        // column of the table.
        const struct {
            int32_t allowReadable, requireUpdatable;
            bool accepted;
        } ops[] = {{1, 0, c.search}, {0, 0, c.plain}, {0, 1, c.output}};
        for (const auto& op : ops) {
            DalClearOSIOError();
            char dt = 'x';
            int32_t dc = -1;
            uint32_t r = OSIO_GetDeviceType(&obj, td, file.c_str(), op.allowReadable, op.requireUpdatable, 1, &dt, &dc);
            // The type and class are filled in even when the operation is refused, so a caller can
            // still tell what kind of device it met.
            EXPECT_EQ(dt, c.dt);
            EXPECT_EQ(dc, c.dc);
            EXPECT_EQ(r, op.accepted ? 0u : OSIO_RC_RECORDED);
            EXPECT_EQ(Last().rcSummary, op.accepted ? 0 : 9411);
        }
    }
    EXPECT_EQ(rsm.Counters().LastArg, &rec);   // the opener's context goes with every question
    // A path the service does not answer for: the path form.
    char dt = 'x';
    // The class pointer may be null when the caller wants only the type.
    EXPECT_EQ(OSIO_GetDeviceType(&obj, td, "/elsewhere/f", 0, 1, 0, &dt, nullptr), 0u);
    EXPECT_EQ(dt, '1');
}

TEST_F(PathTest, ACdWithAUdfFileSystemIsARemovableDisk)
{
    RsmSim rsm;
    // Both "udf" and "CDUDF" count as UDF, so neither the letter case nor the leading "CD"
    // matters. The type then changes from '4' to '3' and the class from 6 to 2, which makes the
    // device acceptable for output.
    rsm.Cd(Path("cdudf"), "udf");
    rsm.Cd(Path("cdudf2"), "CDUDF");
    rsm.Cd(Path("cdrom"), "CDFS");
    rsm.Install();
    char dt = 'x';
    int32_t dc = -1;
    EXPECT_EQ(OSIO_GetDeviceType(&obj, td, Path("cdudf/f").c_str(), 0, 1, 0, &dt, &dc), 0u);
    EXPECT_EQ(dt, '3');
    EXPECT_EQ(dc, 2);
    EXPECT_EQ(OSIO_GetDeviceType(&obj, td, Path("cdudf2/f").c_str(), 0, 1, 0, &dt, &dc), 0u);
    EXPECT_EQ(dt, '3');
    // With CDFS the disc stays type '4', class 6: refused where updating is required, accepted by
    // the search that follows.
    EXPECT_EQ(OSIO_GetDeviceType(&obj, td, Path("cdrom/f").c_str(), 0, 1, 0, &dt, &dc), OSIO_RC_RECORDED);
    EXPECT_EQ(dt, '4');
    EXPECT_EQ(dc, 6);
    EXPECT_EQ(OSIO_GetDeviceType(&obj, td, Path("cdrom/f").c_str(), 1, 0, 0, &dt, &dc), 0u);
    // One volume question for each of the four calls above; no answer is reused for the second
    // call on the same disc.
    EXPECT_EQ(rsm.Counters().VolumeCalls, 4);
}

TEST_F(PathTest, FileExistsTellsFilesFromDirectories)
{
    std::string file = MakeFile("e.dat", "12345");
    struct Case {
        const char* path;
        int32_t exists, dir;
        int64_t size;   // -7: left alone
    } cases[] = {
        {file.c_str(), 1, 0, 5},
        {dir_.c_str(), 1, 1, -7},
        {Keep(Path("none")), 0, 0, -7},
        {nullptr, 0, 0, -7},
    };
    for (const Case& c : cases) {
        int32_t exists = -1, dir = -1;
        int64_t size = -7;
        // A missing file or a null path is an answer, not an error, so the call returns 0 and
        // reports through exists.
        EXPECT_EQ(OSIO_FileExists(&obj, td, c.path, &exists, &dir, &size), 0u);
        EXPECT_EQ(exists, c.exists);
        EXPECT_EQ(dir, c.dir);
        // The size is written only for a file; for a directory or a missing path the caller's
        // value stays, so it must not be read without looking at exists and dir.
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(PathTest, BuildDirectoryCreatesTheMissingLevels)
{
    // The last part is taken as the file name. Only l1, l2 and l3 are created, and the file itself
    // must not appear.
    std::string file = Path("l1/l2/l3/seg.xf");
    EXPECT_EQ(OSIO_BuildDirectory(&obj, td, file.c_str(), "t"), 0);
    struct stat st;
    ASSERT_EQ(stat(Path("l1/l2/l3").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(OSIO_BuildDirectory(&obj, td, file.c_str(), "t"), 0);   // all there: nothing to do
    // An empty path, a bare file name and a file in the root have no level to create, and all
    // three succeed.
    EXPECT_EQ(OSIO_BuildDirectory(&obj, td, "", "t"), 0);
    EXPECT_EQ(OSIO_BuildDirectory(&obj, td, "plain.xf", "t"), 0);
    EXPECT_EQ(OSIO_BuildDirectory(&obj, td, "/root.xf", "t"), 0);

    MakeFile("f1", "a file");
    // The file f1 stands where a directory is needed. This function returns 10000 instead of
    // OSIO_RC_RECORDED, and the record names the level that stopped it, f1, not the full path.
    EXPECT_EQ(OSIO_BuildDirectory(&obj, td, Path("f1/l2/l3/seg.xf").c_str(), "BuildTest"), 10000);
    EXPECT_EQ(Last().rcSummary, 9444);
    EXPECT_EQ(std::string(Last().FileName), Path("f1"));
    EXPECT_STREQ(Last().FailingFunction, "CreateDirectory (level not directory)");

    DalClearOSIOError();
    // A single level of 300 characters, which the file system refuses when the directory is
    // created. The system's own error text ends up in the message.
    std::string longPath = Path(std::string(300, 'd') + "/seg.xf");
    EXPECT_EQ(OSIO_BuildDirectory(&obj, td, longPath.c_str(), "BuildTest"), 10000);
    EXPECT_EQ(Last().rcSummary, 9444);
    EXPECT_STREQ(Last().FailingFunction, "CreateDirectory");
    EXPECT_NE(std::string(Last().Message).find("File name too long"), std::string::npos);
}

TEST_F(PathTest, VolumeFactsAndFreeSpace)
{
    // The volume name starts as "x", so the empty result below shows that the call wrote it.
    char vol[33] = "x", fs[33] = "";
    EXPECT_EQ(OSIO_GetVolumeInformation(&obj, td, dir_.c_str(), vol, sizeof vol, fs, sizeof fs), 0u);
    EXPECT_STREQ(vol, "");
    EXPECT_STRNE(fs, "");
    EXPECT_STRNE(fs, "Unknown");
    // A server without a share is refused with the same 9442 that splitting such a path gives.
    EXPECT_EQ(OSIO_GetVolumeInformation(&obj, td, "\\\\server", vol, sizeof vol, fs, sizeof fs), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9442);
    EXPECT_EQ(OSIO_SetVolumeLabel(&obj, td, dir_.c_str(), "LABEL"), 0u);

    int64_t avail = 0, total = 0;
    // The file need not exist, because only its directory is asked about; the trace checked below
    // likewise names "/no/such/dir/" without the file.
    EXPECT_EQ(OSIO_GetDiskFreeSpace(&obj, td, Path("seg.xf").c_str(), "t", &avail, &total), 0u);
    EXPECT_GT(avail, 0);
    EXPECT_GE(total, avail);
    // The failing query still returns 0. Only the two -1 values and this trace tell of the
    // failure, so a caller has to check for -1 before using the sizes.
    VymTrcCapture(1);
    EXPECT_EQ(OSIO_GetDiskFreeSpace(&obj, td, "/no/such/dir/seg.xf", "t", &avail, &total), 0u);
    EXPECT_EQ(avail, -1);
    EXPECT_EQ(total, -1);
    EXPECT_EQ(CountTraces("EXCP", "GetDiskFreeSpaceEx for /no/such/dir/ failed with hr = 00000002"), 1);
}

// Mapped files: which direct-access files are mapped, reads and writes
// through the view, and the bounds of the view.
#include "osiofix.h"

class MapTest : public OsioTest {
protected:
    void SetUp() override
    {
        OsioTest::SetUp();
        obj.AccessMethod = 2;
    }
    // A direct-access file of `size` bytes of 'm', opened with `option`.
    OSIO_FAB OpenMapped(const std::string& name, size_t size, const char* option)
    {
        OSIO_FAB f = Fab(MakeFile(name, std::string(size, 'm')));
        EXPECT_EQ(Open(f, option), 0u);
        return f;
    }
};

TEST_F(MapTest, InputGetsAReadOnlyViewThatRefusesWrites)
{
    OSIO_FAB f = OpenMapped("in.dat", 8192, "input");
    ASSERT_EQ(f.bMapped, 1);
    EXPECT_NE(f.pView, nullptr);
    EXPECT_EQ(f.hMapping, f.hFile);
    std::string data;
    ASSERT_EQ(Read(f, &data, 100), 0u);
    EXPECT_EQ(data, std::string(100, 'm'));
    EXPECT_EQ(f.Position, 100);
    EXPECT_EQ(obj.PhyIOs, 1);
    int64_t at = 0;
    ASSERT_EQ(OSIO_GetFilePointer(&obj, td, &f, &at, "t"), 0u);
    EXPECT_EQ(at, 100);
    EXPECT_EQ(Write(f, "xyz"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9417);
    EXPECT_STREQ(Last().FailingFunction, "WriteMappedFile (view is read-only)");
    EXPECT_EQ(f.Position, 100);
    EXPECT_EQ(f.BytesWritten, 0);
    ASSERT_EQ(OSIO_CloseFile(&obj, td, &f, "t"), 0u);
    EXPECT_EQ(f.bMapped, 0);
    EXPECT_EQ(f.pView, nullptr);
    EXPECT_EQ(f.hMapping, OSIO_INVALID_HANDLE);
    EXPECT_EQ(ReadAll(Path("in.dat")), std::string(8192, 'm'));
}

TEST_F(MapTest, UpdateWritesReachTheFileAtOnce)
{
    OSIO_FAB f = OpenMapped("up.dat", 8192, "updat");
    ASSERT_EQ(f.bMapped, 1);
    ASSERT_EQ(OSIO_SetFilePointer(&obj, td, &f, 4094, OSIO_FILE_BEGIN, "t"), 0u);
    ASSERT_EQ(Write(f, "XYZW"), 0u);   // across a page boundary
    EXPECT_EQ(f.Position, 4098);
    EXPECT_EQ(f.BytesWritten, 4);
    EXPECT_EQ(obj.PhyIOs, 1);
    // Seen by another reader of the file before the close.
    std::string seen = ReadAll(Path("up.dat"));
    EXPECT_EQ(seen.substr(4094, 4), "XYZW");
    ASSERT_EQ(OSIO_SetFilePointer(&obj, td, &f, -4, OSIO_FILE_CURRENT, "t"), 0u);
    std::string data;
    ASSERT_EQ(Read(f, &data, 4), 0u);
    EXPECT_EQ(data, "XYZW");
    ASSERT_EQ(OSIO_CloseFile(&obj, td, &f, "t"), 0u);
    EXPECT_EQ(ReadAll(Path("up.dat")).size(), 8192u);
}

TEST_F(MapTest, EmptySequentialAndJukeboxFilesAreNotMapped)
{
    OSIO_FAB empty = OpenMapped("empty.dat", 0, "updat");
    EXPECT_EQ(empty.bMapped, 0);
    EXPECT_EQ(Write(empty, "grows"), 0u);   // through the system calls
    OSIO_CloseFile(&obj, td, &empty, "t");
    EXPECT_EQ(ReadAll(Path("empty.dat")), "grows");

    obj.AccessMethod = 1;
    OSIO_FAB seq = OpenMapped("seq.dat", 4096, "input");
    EXPECT_EQ(seq.bMapped, 0);
    OSIO_CloseFile(&obj, td, &seq, "t");

    obj.AccessMethod = 2;
    OSIO_FAB jb = Fab(MakeFile("jb.dat", std::string(4096, 'j')));
    jb.ME.DeviceType = 'B';
    ASSERT_EQ(Open(jb, "input"), 0u);
    EXPECT_EQ(jb.bMapped, 0);
    OSIO_CloseFile(&obj, td, &jb, "t");
}

TEST_F(MapTest, PositionsOutsideTheViewAreRefused)
{
    OSIO_FAB f = OpenMapped("pos.dat", 8192, "updat");
    ASSERT_EQ(f.bMapped, 1);
    struct Case {
        int64_t position;
        uint32_t method;
        uint32_t result;
        int64_t stored;
        const char* text;
    } cases[] = {
        {8192, OSIO_FILE_BEGIN, 0, 8192, ""},
        {0, OSIO_FILE_END, 0, 8192, ""},
        {-1, OSIO_FILE_END, 0, 8191, ""},
        {8193, OSIO_FILE_BEGIN, OSIO_RC_RECORDED, 8193, "SetMappedFilePointer (Invalid offset (8193) for method 0"},
        {-1, OSIO_FILE_BEGIN, OSIO_RC_RECORDED, -1, "SetMappedFilePointer (Invalid offset (-1) for method 0"},
        {1, OSIO_FILE_END, OSIO_RC_RECORDED, 8193, "SetMappedFilePointer (Invalid offset (1) for method 2"},
        {0, 9, OSIO_RC_RECORDED, -1, "SetMappedFilePointer (Invalid offset (0) for method 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        DalClearOSIOError();
        EXPECT_EQ(OSIO_SetFilePointer(&obj, td, &f, c.position, c.method, "t"), c.result);
        EXPECT_EQ(f.Position, c.stored);
        EXPECT_EQ(Last().rcSummary, c.result ? 9418 : 0);
        EXPECT_STREQ(Last().FailingFunction, c.text);
    }
    // A refused position is kept, and no transfer starts from it.
    char buf[4] = {'u', 'u', 'u', 'u'};
    DalClearOSIOError();
    EXPECT_EQ(OSIO_ReadFile(&obj, td, &f, buf, 4, "t"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9403);
    EXPECT_EQ(std::string(buf, 4), "uuuu");
    OSIO_CloseFile(&obj, td, &f, "t");
}

TEST_F(MapTest, TransfersPastTheViewAreRefusedWithoutTouchingIt)
{
    OSIO_FAB f = OpenMapped("edge.dat", 8192, "updat");
    ASSERT_EQ(f.bMapped, 1);
    ASSERT_EQ(OSIO_SetFilePointer(&obj, td, &f, 8182, OSIO_FILE_BEGIN, "t"), 0u);
    char buf[20];
    std::memset(buf, 'u', sizeof buf);
    EXPECT_EQ(OSIO_ReadFile(&obj, td, &f, buf, 20, "ReadEdge"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9403);
    EXPECT_STREQ(Last().FailingFunction, "ReadMappedFile (Offset 8182 for length 20 outside view of 8192)");
    EXPECT_EQ(std::string(buf, 20), std::string(20, 'u'));
    DalClearOSIOError();
    EXPECT_EQ(Write(f, std::string(20, 'w')), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9417);
    EXPECT_STREQ(Last().FailingFunction, "WriteMappedFile (Offset 8182 for length 20 outside view of 8192)");
    EXPECT_EQ(f.Position, 8182);
    // What fits goes through; at the very end is the end of the file.
    ASSERT_EQ(Write(f, std::string(10, 'w')), 0u);
    DalClearOSIOError();
    EXPECT_EQ(OSIO_ReadFile(&obj, td, &f, buf, 20, "t"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 0);
    EXPECT_EQ(OSIO_ReadFile(&obj, td, &f, buf, 0, "t"), 0u);
    OSIO_CloseFile(&obj, td, &f, "t");
    std::string all = ReadAll(Path("edge.dat"));
    EXPECT_EQ(all.size(), 8192u);
    EXPECT_EQ(all.substr(8182), std::string(10, 'w'));
}

// Sparse files of a sixteenth of the physical memory and one byte more.
TEST_F(MapTest, TheLargestMappedFileIsASixteenthOfThePhysicalMemory)
{
    uint32_t limit = OSIO_MapLimit();
    ASSERT_GT(limit, 0u);
    for (int64_t size : {static_cast<int64_t>(limit), static_cast<int64_t>(limit) + 1}) {
        std::string path = Path("big" + std::to_string(size));
        int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
        OSIO_FAB f = Fab(path);
        ASSERT_EQ(Open(f, "input"), 0u);
        EXPECT_EQ(f.bMapped, size == limit ? 1 : 0) << size;
        OSIO_CloseFile(&obj, td, &f, "t");
        unlink(path.c_str());
    }
}

// The open heap and file access blocks, and the file layer: the four open
// options, reads at and past the end, writes to a full device, positions,
// size, truncation, block I/O and the recovering read.
#include "osiofix.h"
#include "dalcommit.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>

using FileTest = OsioTest;

TEST_F(FileTest, HeapGivesClearedMemoryAndRecordsItsFailure)
{
    void* p = nullptr;
    ASSERT_EQ(OSIO_HeapAlloc(&obj, td, 100, &p, "Caller"), 0u);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(p), 100), std::string(100, '\0'));
    EXPECT_EQ(td->Edata.RetCode, 0);

    VymFaultSet("MemHeapAllocEntryLong", 1);
    EXPECT_EQ(OSIO_HeapAlloc(&obj, td, 64, &p, "OSIO_FindFile"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9424);
    EXPECT_EQ(Last().rc, MEMERR_NO_STORAGE);
    EXPECT_STREQ(Last().Message, "Memory Allocation for 64 bytes (rc = 4083) failed in OSIO_FindFile");
    EXPECT_EQ(td->Edata.RetCode, 10000);
}

TEST_F(FileTest, FabsStartClosedWithTheirIndexAndAreFreedOnce)
{
    ASSERT_EQ(OSIO_AllocateFABs(&obj, td, 3, "OpenTest"), 0u);
    ASSERT_EQ(obj.FabCount, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(obj.pFABs[i].hFile, OSIO_INVALID_HANDLE);
        EXPECT_EQ(obj.pFABs[i].hMapping, OSIO_INVALID_HANDLE);
        EXPECT_EQ(obj.pFABs[i].SegmentNumber, i);
        EXPECT_EQ(obj.pFABs[i].bOpen, 0);
    }
    // Open files are closed with the array.
    obj.pFABs[0].ME.pFileName = const_cast<char*>(Keep(MakeFile("a", "aaa")));
    obj.pFABs[2].ME.pFileName = const_cast<char*>(Keep(MakeFile("c", "ccc")));
    ASSERT_EQ(Open(obj.pFABs[0], "updat"), 0u);
    ASSERT_EQ(Open(obj.pFABs[2], "input"), 0u);
    int fd0 = obj.pFABs[0].hFile, fd2 = obj.pFABs[2].hFile;
    EXPECT_EQ(OSIO_FreeFABs(&obj, td, "OSIO_Terminate"), 0u);
    EXPECT_FALSE(IsOpenFd(fd0));
    EXPECT_FALSE(IsOpenFd(fd2));
    EXPECT_EQ(obj.pFABs, nullptr);
    EXPECT_EQ(obj.FabCount, 0u);
    EXPECT_EQ(OSIO_FreeFABs(&obj, td, "OSIO_Terminate"), 0u);

    VymFaultSet("MemAlloc", 1);
    EXPECT_EQ(OSIO_AllocateFABs(&obj, td, 2, "OSIO_OpenDcb"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9420);
    char text[96];
    std::snprintf(text, sizeof text, "File Access Block Allocation of %d bytes failed in OSIO_OpenDcb",
                  static_cast<int>(2 * sizeof(OSIO_FAB)));
    EXPECT_STREQ(Last().Message, text);
    EXPECT_EQ(obj.FabCount, 0u);
}

TEST_F(FileTest, EachOpenOptionOnATemporaryTree)
{
    struct Case {
        const char* option;
        const char* file;          // in the tree; "hello" in every existing one
        bool exists;
        int8_t access;
        uint32_t result;
        int32_t summary;           // recorded code, 0 for none
        const char* failing;       // the failing function's text
        uint8_t mode;              // DcbOpenMode after a successful open
        const char* append;        // written after the open
        const char* content;       // the file afterwards; null: not there
    } cases[] = {
        {"output", "new.dat", false, 1, 0, 0, "", 2, "", ""},
        {"output", "old.dat", true, 1, 0, 0, "", 2, "", ""},
        {"input", "in.dat", true, 1, 0, 0, "", 1, "", "hello"},
        {"input", "none.dat", false, 1, OSIO_RC_RECORDED, 9447, "File Find", 0, "", nullptr},
        {"updat", "up.dat", true, 1, 0, 0, "", 3, "", "hello"},
        {"updat", "none.dat", false, 1, OSIO_RC_RECORDED, 9447, "File Find", 0, "", nullptr},
        {"append", "app.dat", true, 1, 0, 0, "", 2, " world", "hello world"},
        {"append", "appd.dat", true, 2, OSIO_RC_RECORDED, 9401, "Invalid Open Option 'append'", 0, "", "hello"},
        {"Append", "appc.dat", true, 1, OSIO_RC_RECORDED, 9401, "Invalid Open Option 'Append'", 0, "", "hello"},
        {"append", "none.dat", false, 1, OSIO_RC_RECORDED, 9447, "File Find", 0, "", nullptr},
        {"output", "sub", true, 1, OSIO_RC_RECORDED, 9402, "OpenFile-CreateFile", 2, "", nullptr},
    };
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.file);
        std::string path = Path(c.file);
        if (c.exists && std::string(c.file) != "sub")
            MakeFile(c.file, "hello");
        DalClearOSIOError();
        obj.AccessMethod = c.access;
        obj.DcbOpenMode = 0;
        OSIO_FAB f = Fab(path);
        EXPECT_EQ(Open(f, c.option), c.result);
        EXPECT_EQ(Last().rcSummary, c.summary);
        EXPECT_STREQ(Last().FailingFunction, c.failing);
        EXPECT_EQ(obj.DcbOpenMode, c.mode);
        struct stat st {};
        // A file the open makes is its owner's alone until it is closed
        // whole, then it takes the creator's default mode.
        const bool made = c.result == 0 && !c.exists;
        if (made) {
            ASSERT_EQ(fstat(f.hFile, &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        if (c.result == 0) {
            EXPECT_EQ(f.bOpen, 1);
            EXPECT_TRUE(IsOpenFd(f.hFile));
            EXPECT_EQ(f.FileSize, c.exists && std::string(c.option) != "output" ? 5 : 0);
            EXPECT_STREQ(obj.LastFileName, path.c_str());
            EXPECT_EQ(Write(f, c.append), 0u);
            EXPECT_EQ(OSIO_CloseFile(&obj, td, &f, "CloseTest"), 0u);
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            if (made)
                EXPECT_EQ(st.st_mode & 07777, DalCreationMode());
        } else {
            EXPECT_EQ(f.bOpen, 0);
            EXPECT_EQ(f.hFile, OSIO_INVALID_HANDLE);
        }
        EXPECT_EQ(f.hFile, OSIO_INVALID_HANDLE);
        if (std::string(c.file) != "sub") {
            EXPECT_EQ(Exists(path), c.content != nullptr);
            if (c.content) {
                EXPECT_EQ(ReadAll(path), c.content);
            }
        }
    }
}

TEST_F(FileTest, AWriterHoldsItsFileAgainstOtherOpens)
{
    std::string path = MakeFile("held.dat", "held");
    OSIO_FAB writer = Fab(path), reader = Fab(path);
    ASSERT_EQ(Open(writer, "updat"), 0u);
    EXPECT_EQ(Open(reader, "input"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9402);
    EXPECT_NE(std::string(Last().Message).find("Device or resource busy"), std::string::npos);
    // An open that would empty the file is refused before it does.
    OSIO_FAB second = Fab(path);
    EXPECT_EQ(Open(second, "output"), OSIO_RC_RECORDED);
    EXPECT_EQ(ReadAll(path), "held");
    ASSERT_EQ(OSIO_CloseFile(&obj, td, &writer, "t"), 0u);
    // Readers share the file.
    OSIO_FAB reader2 = Fab(path);
    EXPECT_EQ(Open(reader, "input"), 0u);
    EXPECT_EQ(Open(reader2, "input"), 0u);
    OSIO_CloseFile(&obj, td, &reader, "t");
    OSIO_CloseFile(&obj, td, &reader2, "t");
}

TEST_F(FileTest, ReadingAtAndPastTheEnd)
{
    OSIO_FAB f = Fab(MakeFile("ten.dat", "0123456789"));
    ASSERT_EQ(Open(f, "input"), 0u);
    std::string data;
    EXPECT_EQ(Read(f, &data, 4), 0u);
    EXPECT_EQ(data, "0123");
    EXPECT_EQ(Read(f, &data, 4), 0u);
    EXPECT_EQ(data, "4567");
    EXPECT_EQ(obj.PhyIOs, 2);
    // Fewer bytes than asked: a failed read.
    EXPECT_EQ(Read(f, &data, 4), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9403);
    EXPECT_STREQ(Last().FailingFunction, "OSIO_ReadFile");
    // Nothing left: the end of the file, without a record.
    DalClearOSIOError();
    EXPECT_EQ(Read(f, &data, 4), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 0);
    EXPECT_EQ(td->Edata.RetCode, 10000);
    EXPECT_EQ(obj.PhyIOs, 2);
    EXPECT_EQ(OSIO_CloseFile(&obj, td, &f, "t"), 0u);
    // Not open any more: the read fails with the system's error.
    EXPECT_EQ(Read(f, &data, 4), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9403);
}

TEST_F(FileTest, WriteFailuresAreFullDeviceOrWriteFailed)
{
    OSIO_FAB full = Fab("/dev/full");
    ASSERT_EQ(Open(full, "output"), 0u);
    EXPECT_EQ(Write(full, std::string(4096, 'x')), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9445);
    EXPECT_EQ(Last().rc, 9445);
    EXPECT_STREQ(Last().FailingFunction, "OSIO_WriteFile");
    EXPECT_NE(std::string(Last().Message).find("No space left on device"), std::string::npos);
    EXPECT_EQ(full.BytesWritten, 0);
    EXPECT_EQ(OSIO_CloseFile(&obj, td, &full, "t"), 0u);

    // A file open for input cannot be written: not a full device.
    DalClearOSIOError();
    OSIO_FAB in = Fab(MakeFile("ro.dat", "abc"));
    ASSERT_EQ(Open(in, "input"), 0u);
    EXPECT_EQ(Write(in, "x"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9417);
    OSIO_CloseFile(&obj, td, &in, "t");
}

// The exit code of `work` run in a child process (umask 022) whose files
// may not grow past 8192 bytes; -1 when it did not exit.
int InLimitedChild(const std::function<int()>& work)
{
    pid_t pid = fork();
    if (pid == 0) {
        umask(022);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(work());
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Two blocks are written, the third finds the volume full, and the first
// two stay. The file the open made is not whole: it stays its owner's
// alone.
TEST_F(FileTest, AWriteThatFindsNoRoomKeepsWhatWasWrittenBefore)
{
    std::string path = Path("limited.dat");
    std::string a(4096, 'a'), b(4096, 'b');
    EXPECT_EQ(InLimitedChild([&] {
                  OSIO_FAB f = Fab(path);
                  if (Open(f, "output") != 0)
                      return 1;
                  if (Write(f, a) != 0 || Write(f, b) != 0)
                      return 2;
                  if (Write(f, a) != OSIO_RC_RECORDED)
                      return 3;
                  if (Last().rcSummary != 9445 || f.BytesWritten != 8192)
                      return 4;
                  return OSIO_CloseFile(&obj, td, &f, "t") != 0 ? 5 : 0;
              }),
              0);
    EXPECT_EQ(ReadAll(path), a + b);
    EXPECT_EQ(ModeOf(path), 0600u);
}

// A copy that fails part way leaves the file it made its owner's alone,
// and nothing of that copy is remembered: a later open of the file, which
// makes nothing, leaves its mode as it is.
TEST_F(FileTest, ACopyThatFailsLeavesItsFilePrivateAndForgotten)
{
    std::string from = MakeFile("source.dat", std::string(20000, 's')), to = Path("copy.dat");
    EXPECT_EQ(InLimitedChild([&] {
                  if (OSIO_CopyFile(&obj, td, from.c_str(), to.c_str(), 0, 0) != OSIO_RC_RECORDED)
                      return 1;
                  OSIO_SetErrorHasOccurred(&obj, td, 0);
                  DalClearOSIOError();
                  OSIO_FAB f = Fab(to);
                  return Open(f, "updat") != 0 || OSIO_CloseFile(&obj, td, &f, "t") != 0 ? 2 : 0;
              }),
              0);
    EXPECT_EQ(ReadAll(to), std::string(8192, 's'));
    EXPECT_EQ(ModeOf(to), 0600u);
}

TEST_F(FileTest, PositionsSizeAndTruncation)
{
    OSIO_FAB f = Fab(MakeFile("pos.dat", std::string(100, '.')));
    ASSERT_EQ(Open(f, "updat"), 0u);
    int64_t at = -5;
    EXPECT_EQ(OSIO_SetFilePointer(&obj, td, &f, 10, OSIO_FILE_BEGIN, "t"), 0u);
    EXPECT_EQ(f.Position, 10);
    EXPECT_EQ(OSIO_SetFilePointer(&obj, td, &f, 5, OSIO_FILE_CURRENT, "t"), 0u);
    EXPECT_EQ(f.Position, 15);
    ASSERT_EQ(OSIO_GetFilePointer(&obj, td, &f, &at, "t"), 0u);
    EXPECT_EQ(at, 15);
    // Writes do not move the FAB's position; the end counts from the size
    // at the open while the file moves to its real end.
    ASSERT_EQ(OSIO_SetFilePointer(&obj, td, &f, 90, OSIO_FILE_BEGIN, "t"), 0u);
    ASSERT_EQ(Write(f, std::string(50, 'w')), 0u);
    EXPECT_EQ(f.Position, 90);
    EXPECT_EQ(f.BytesWritten, 50);
    ASSERT_EQ(OSIO_SetFilePointer(&obj, td, &f, 0, OSIO_FILE_END, "t"), 0u);
    EXPECT_EQ(f.Position, 100);
    ASSERT_EQ(OSIO_GetFilePointer(&obj, td, &f, &at, "t"), 0u);
    EXPECT_EQ(at, 140);
    int64_t size = 0;
    ASSERT_EQ(OSIO_GetFileSize(&obj, td, &f, "t", &size), 0u);
    EXPECT_EQ(size, 140);
    // Another method: the position -1 and a failure.
    EXPECT_EQ(OSIO_SetFilePointer(&obj, td, &f, 3, 7, "Seek7"), OSIO_RC_RECORDED);
    EXPECT_EQ(f.Position, -1);
    EXPECT_EQ(Last().rcSummary, 9418);
    EXPECT_STREQ(Last().FailingFunction, "OSIO_SetFilePointer");
    DalClearOSIOError();
    EXPECT_EQ(OSIO_SetFilePointer(&obj, td, &f, -1, OSIO_FILE_BEGIN, "t"), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9418);
    // Cut at the current position.
    ASSERT_EQ(OSIO_SetFilePointer(&obj, td, &f, 20, OSIO_FILE_BEGIN, "t"), 0u);
    EXPECT_EQ(OSIO_SetEndOfFile(&obj, td, &f, "t"), 0u);
    EXPECT_EQ(OSIO_FlushFileBuffers(&obj, td, &f, "t"), 0u);
    EXPECT_EQ(OSIO_CloseFile(&obj, td, &f, "t"), 0u);
    EXPECT_EQ(ReadAll(Path("pos.dat")), std::string(20, '.'));
    // A closed FAB is at 0, and its size cannot be taken.
    ASSERT_EQ(OSIO_GetFilePointer(&obj, td, &f, &at, "t"), 0u);
    EXPECT_EQ(at, 0);
    DalClearOSIOError();
    EXPECT_EQ(OSIO_GetFileSize(&obj, td, &f, "Size", &size), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9478);
}

TEST_F(FileTest, BlockIoOfUnsegmentedObjects)
{
    // Direct access: blocks by number; one that passes the size at the open
    // is neither read nor written.
    std::string path = MakeFile("blocks.dat", std::string(16, 'A') + std::string(16, 'B') + std::string(16, 'C'));
    obj.AccessMethod = 2;
    ASSERT_EQ(OSIO_AllocateFABs(&obj, td, 1, "t"), 0u);
    obj.pFABs[0].ME.pFileName = const_cast<char*>(Keep(path));
    ASSERT_EQ(Open(obj.pFABs[0], "updat"), 0u);
    char block[16];
    ASSERT_EQ(OSIO_ReadWriteFile(&obj, td, 1, 2, block, 16), 0u);
    EXPECT_EQ(std::string(block, 16), std::string(16, 'C'));
    std::memset(block, 'x', sizeof block);
    ASSERT_EQ(OSIO_ReadWriteFile(&obj, td, 0, 1, block, 16), 0u);
    EXPECT_EQ(OSIO_ReadWriteFile(&obj, td, 0, 3, block, 16), 9410u);
    EXPECT_EQ(Last().rcSummary, 9410);
    EXPECT_EQ(OSIO_ReadWriteFile(&obj, td, 1, 2, block, 17), 9410u);
    ASSERT_EQ(OSIO_FreeFABs(&obj, td, "t"), 0u);
    EXPECT_EQ(ReadAll(path), std::string(16, 'A') + std::string(16, 'x') + std::string(16, 'C'));

    // A sequential update reads the block it has just passed again.
    obj.AccessMethod = 1;
    ASSERT_EQ(OSIO_AllocateFABs(&obj, td, 1, "t"), 0u);
    obj.pFABs[0].ME.pFileName = const_cast<char*>(Keep(path));
    ASSERT_EQ(Open(obj.pFABs[0], "updat"), 0u);
    std::memset(block, 'y', sizeof block);
    ASSERT_EQ(OSIO_ReadWriteFile(&obj, td, 0, 0, block, 16), 0u);   // block 0 replaced
    std::memset(block, 0, sizeof block);
    ASSERT_EQ(OSIO_ReadWriteFile(&obj, td, 1, 0, block, 16), 0u);
    EXPECT_EQ(std::string(block, 16), std::string(16, 'y'));
    ASSERT_EQ(OSIO_FreeFABs(&obj, td, "t"), 0u);
}

TEST_F(FileTest, RecoverableReadOpensOnItsFirstPassAndFailsAfterFive)
{
    VymTrcCapture(1);
    std::string path = MakeFile("rr.dat", std::string(5000, 'r'));
    int h = OSIO_INVALID_HANDLE;
    int64_t offset = 0;
    char buf[4096];
    uint32_t got = 0;
    ASSERT_EQ(OSIO_RecoverableRead(&obj, td, "From", path.c_str(), &h, &offset, buf, sizeof buf, &got), 0u);
    EXPECT_EQ(got, 4096u);
    EXPECT_EQ(offset, 4096);
    ASSERT_EQ(OSIO_RecoverableRead(&obj, td, "From", path.c_str(), &h, &offset, buf, sizeof buf, &got), 0u);
    EXPECT_EQ(got, 904u);
    EXPECT_EQ(offset, 5000);
    close(h);
    EXPECT_EQ(Last().rcSummary, 0);

    h = OSIO_INVALID_HANDLE;
    offset = 7;
    std::string missing = Path("missing.dat");
    EXPECT_EQ(OSIO_RecoverableRead(&obj, td, "To", missing.c_str(), &h, &offset, buf, sizeof buf, &got), 10000u);
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(Last().rcSummary, 9467);
    EXPECT_EQ(Last().rc, 9402);
    EXPECT_EQ(CountTraces("EXCP", "CreateFile-To failed in OSIO_RecoverableRead"), 5);
    EXPECT_EQ(CountTraces("EXCP", "Beginning read recovery"), 0);
}

TEST_F(FileTest, StagedFilesWithoutACacheAreRefusedVisibly)
{
    OSIO_FAB f = Fab(MakeFile("st.dat", "s"));
    f.bStaged = 1;
    std::string data;
    EXPECT_EQ(Read(f, &data, 1), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9476);
    EXPECT_STREQ(Last().FailingFunction, "Staged file not open");
}

// The moves the work queues make without the list's methods leave a list
// as the methods do: the same order both ways, counts, owners and cleared
// links, an empty list answering null.
TEST_F(FileTest, ListMovesWithoutMethodsMatchTheMethods)
{
    struct Item {
        OSIO_ListLink Link;
        int Id;
    };
    iLL* byMethod = CreateInstanceOfLinkedList();
    iLL* direct = CreateInstanceOfLinkedList();
    ASSERT_TRUE(byMethod && direct);
    Item a[5], b[5];
    for (int i = 0; i < 5; ++i)
        a[i] = b[i] = Item{{}, i};
    // Append 1 2 3, put 0 in front, take 2, take the first: 1 3.
    for (int i : {1, 2, 3})
        byMethod->lpVtbl->Insert(byMethod, &a[i]), OSIO_ListAppend(direct, &b[i]);
    byMethod->lpVtbl->InsertFront(byMethod, &a[0]);
    OSIO_ListPrepend(direct, &b[0]);
    byMethod->lpVtbl->Remove(byMethod, &a[2], nullptr);
    EXPECT_EQ(OSIO_ListTake(direct, &b[2]), &b[2]);
    void* first = nullptr;
    byMethod->lpVtbl->Remove(byMethod, nullptr, &first);
    EXPECT_EQ(first, &a[0]);
    EXPECT_EQ(OSIO_ListTake(direct, nullptr), &b[0]);
    auto ids = [](iLL* list, bool methods) {
        std::vector<int> out;
        void* e = methods ? nullptr : OSIO_ListAfter(list, nullptr);
        if (methods)
            list->lpVtbl->Next(list, nullptr, &e);
        while (e) {
            out.push_back(static_cast<Item*>(e)->Id);
            void* next = nullptr;
            if (methods)
                list->lpVtbl->Next(list, e, &next);
            else
                next = OSIO_ListAfter(list, e);
            e = next;
        }
        return out;
    };
    EXPECT_EQ(ids(byMethod, true), (std::vector<int>{1, 3}));
    EXPECT_EQ(ids(direct, false), (std::vector<int>{1, 3}));
    uint32_t count = 0;
    byMethod->lpVtbl->GetCount(byMethod, &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(OSIO_ListCount(direct), 2u);
    EXPECT_EQ(b[1].Link.pOwner, static_cast<void*>(direct));
    EXPECT_EQ(b[0].Link.pOwner, nullptr);
    EXPECT_EQ(b[2].Link.pNext, nullptr);
    EXPECT_EQ(OSIO_ListTake(direct, nullptr), &b[1]);
    EXPECT_EQ(OSIO_ListTake(direct, nullptr), &b[3]);
    EXPECT_EQ(OSIO_ListTake(direct, nullptr), nullptr);
    EXPECT_EQ(OSIO_ListAfter(direct, nullptr), nullptr);
    EXPECT_EQ(OSIO_ListCount(direct), 0u);
    byMethod->lpVtbl->Release(byMethod);
    direct->lpVtbl->Release(direct);
}

// The DD table: allocation of existing and new files, generated names,
// blocking values, lookups, freeing and the names that do not fit.
#include "dalfix.h"

#include "kqterr.h"

#include <unistd.h>

#include <cerrno>

class DalAllocTest : public DalTest {};

TEST_F(DalAllocTest, GeneratedNamesCountFromSys00001)
{
    std::string a = MakeFile("a", 10), b = MakeFile("b", 10);
    DalExistParm p = Existing(DAL_EXIST_ALLOCATE, nullptr, a);
    DalAllocMsg msg{};
    ASSERT_EQ(dal->pDalAllocExisting(&p, &msg), 0);
    EXPECT_STREQ(p.AssignedDDName, "SYS00001");
    EXPECT_EQ(p.ResultFlag, 1);
    p = Existing(DAL_EXIST_ALLOCATE, nullptr, b);
    ASSERT_EQ(dal->pDalAllocExisting(&p, &msg), 0);
    EXPECT_STREQ(p.AssignedDDName, "SYS00002");
    EXPECT_EQ(FileOf("SYS00001"), a);
    EXPECT_EQ(FileOf("SYS00002"), b);
    EXPECT_EQ(Desc()->SysCount, 2);

    // The last five-digit name, then none: a longer one would be cut into
    // a name already given out.
    Desc()->SysCount = 99998;
    p = Existing(DAL_EXIST_ALLOCATE, nullptr, a);
    ASSERT_EQ(dal->pDalAllocExisting(&p, &msg), 0);
    EXPECT_STREQ(p.AssignedDDName, "SYS99999");
    p = Existing(DAL_EXIST_ALLOCATE, nullptr, a);
    EXPECT_EQ(dal->pDalAllocExisting(&p, &msg), DALERR_PARM_INVALID);
    EXPECT_STREQ(Edata().Token1, "No generated DD name left");
    EXPECT_EQ(Desc()->SysCount, 99999);
}

TEST_F(DalAllocTest, BlockingFollowsTheFileSize)
{
    struct Case {
        size_t size;
        int16_t blockSize;
        uint16_t count;
        int16_t last;
    } cases[] = {
        {0, 8192, 0, 8192}, {1, 7476, 1, 1}, {7476, 7476, 1, 7476}, {7477, 7476, 2, 1}, {3 * 7476 + 5, 7476, 4, 5},
    };
    for (const Case& c : cases) {
        std::string file = MakeFile(std::to_string(c.size) + ".bin", c.size);
        for (uint8_t flags : {uint8_t{0}, DAL_EXIST_ALLOCATE}) {
            DalExistParm p = Existing(flags, flags ? "" : nullptr, file);
            DalAllocMsg msg{};
            ASSERT_EQ(dal->pDalAllocExisting(&p, &msg), 0) << c.size;
            EXPECT_EQ(p.BlockSize, c.blockSize) << c.size;
            EXPECT_EQ(p.BlockCount, c.count) << c.size;
            EXPECT_EQ(p.LastBlockLen, c.last) << c.size;
        }
    }
}

TEST_F(DalAllocTest, LargeFilesUseTheirWholeSizeAndHoldTheCountAtItsLargest)
{
    struct Case {
        int64_t size;
        uint16_t count;
        int16_t last;
    } cases[] = {
        {7476LL * 65535, 65535, 7476},
        {7476LL * 65535 + 1, 65535, 1},          // 65536 blocks do not fit the field
        {7476LL * 718200 + 9, 65535, 9},          // past 4 GiB: not only the low 32 bits
    };
    for (const Case& c : cases) {
        std::string file = MakeFile("large", 0);
        ASSERT_EQ(truncate(file.c_str(), c.size), 0);   // sparse
        DalExistParm p = Existing(0, "", file);
        DalAllocMsg msg{};
        ASSERT_EQ(dal->pDalAllocExisting(&p, &msg), 0);
        EXPECT_EQ(p.BlockSize, 7476);
        EXPECT_EQ(p.BlockCount, c.count) << c.size;
        EXPECT_EQ(p.LastBlockLen, c.last) << c.size;
    }
}

TEST_F(DalAllocTest, InformationRequestsResolveWithoutAllocating)
{
    std::string f = MakeFile("info", 100);
    ASSERT_EQ(AllocExisting("INFODD", f), 0);
    struct Case {
        const char* ddName;
        std::string file;
        int16_t rc;
        int16_t reason;
        std::string resolved;
    } cases[] = {
        {"INFODD", "", 0, 0, f},                       // the DD entry's file
        {"", f, 0, 0, f},                              // the request's file
        {"NOSUCH", f, DALERR_DS_NOTFOUND, DAL_REASON_NOT_FOUND, ""},   // no entry: no file
        {"", dir_, DALERR_DS_NOTFOUND, DAL_REASON_NOT_FOUND, ""},      // a directory
    };
    for (const Case& c : cases) {
        DalExistParm p = Existing(0, c.ddName, c.file);
        DalAllocMsg msg{9, 9, 9, 9};
        EXPECT_EQ(dal->pDalAllocExisting(&p, &msg), c.rc) << c.ddName;
        EXPECT_EQ(msg.Reason, c.reason);
        EXPECT_EQ(msg.Reserved[0] | msg.Reserved[1] | msg.Reserved[2], 0);
        EXPECT_EQ(std::string(p.ResolvedFileName), c.resolved);
        EXPECT_EQ(p.ResultFlag, c.rc ? 0 : 1);
    }
    EXPECT_EQ(Desc()->pDDHead->pNext, nullptr);   // still the one entry
    EXPECT_EQ(Desc()->SysCount, 0);
}

TEST_F(DalAllocTest, AllocationFailures)
{
    std::string f = MakeFile("used", 1);
    ASSERT_EQ(AllocExisting("USED", f), 0);
    struct Case {
        const char* ddName;
        std::string file;
        int16_t rc;
        int16_t reason;
    } cases[] = {
        {"USED", f, DALERR_DD_INUSE, DAL_REASON_DD_INUSE},
        {"USED", dir_ + "/missing", DALERR_DS_NOTFOUND, DAL_REASON_NOT_FOUND},   // the file is looked for first
        {"DIRDD", dir_, DALERR_DS_NOTFOUND, DAL_REASON_NOT_FOUND},
    };
    for (const Case& c : cases) {
        DalAllocMsg msg{};
        EXPECT_EQ(AllocExisting(c.ddName, c.file, &msg), c.rc) << c.file;
        EXPECT_EQ(msg.Reason, c.reason) << c.file;
        EXPECT_EQ(Edata().ExtCode, c.rc);
    }
    EXPECT_EQ(dal->pDalFind("DIRDD"), DALERR_DS_NOTFOUND);
    EXPECT_EQ(FileOf("USED"), f);
}

TEST_F(DalAllocTest, NamesArePaddedToEightAndCompareWithCase)
{
    std::string f = MakeFile("n", 1);
    ASSERT_EQ(AllocExisting("abc", f), 0);
    EXPECT_STREQ(Desc()->pDDHead->DDName, "abc     ");
    EXPECT_EQ(dal->pDalFind("abc"), 0);
    EXPECT_EQ(dal->pDalFind("abc     "), 0);
    EXPECT_EQ(dal->pDalFind("ABC"), DALERR_DS_NOTFOUND);
    EXPECT_EQ(dal->pDalFind(""), DALERR_DS_NOTFOUND);
    ASSERT_EQ(AllocExisting("ABC", f), 0);   // another name
    EXPECT_EQ(dal->pDalFind("ABC"), 0);
}

TEST_F(DalAllocTest, NamesThatDoNotFitAreRefused)
{
    std::string f = MakeFile("fit", 1);
    const char* tooLong = "TOOLONGDD";
    EXPECT_EQ(dal->pDalFind(tooLong), DALERR_PARM_INVALID);
    EXPECT_STREQ(Edata().Token1, "DD name longer than 8 characters");
    DalAllocMsg msg{};
    EXPECT_EQ(dal->pDalFree(tooLong, &msg), DALERR_PARM_INVALID);
    char* name = reinterpret_cast<char*>(1);
    EXPECT_EQ(dal->pDalFilenameFromDDName(tooLong, &name), DALERR_PARM_INVALID);
    EXPECT_EQ(name, nullptr);

    // A DD name field without its terminator.
    DalExistParm p = Existing(DAL_EXIST_ALLOCATE, "", f);
    std::memcpy(p.DDName, "ABCDEFGHI", sizeof p.DDName);
    EXPECT_EQ(dal->pDalAllocExisting(&p, &msg), DALERR_PARM_INVALID);
    DalNewParm n = New(0, "", dir_ + "/new");
    std::memcpy(n.DDName, "ABCDEFGHI", sizeof n.DDName);
    EXPECT_EQ(dal->pDalAllocNew(&n, &msg), DALERR_PARM_INVALID);
    EXPECT_FALSE(Exists(dir_ + "/new"));

    // A file name longer than a DD entry holds; one that just fits.
    std::string base = dir_ + "/";
    std::string fits = MakeFile(std::string(250 - base.size(), 'f'), 1);
    std::string over = MakeFile(std::string(251 - base.size(), 'g'), 1);
    ASSERT_EQ(fits.size(), 250u);
    EXPECT_EQ(AllocExisting("FITS", fits), 0);
    EXPECT_EQ(FileOf("FITS"), fits);
    EXPECT_EQ(AllocExisting("OVER", over), DALERR_PARM_INVALID);
    EXPECT_STREQ(Edata().Token1, "File name longer than 250 characters");
    EXPECT_EQ(dal->pDalFind("OVER"), DALERR_DS_NOTFOUND);
    EXPECT_EQ(Desc()->pDDHead->pNext, nullptr);
}

TEST_F(DalAllocTest, NewFilesAreCreatedAndKeptWhenFreed)
{
    std::string f = dir_ + "/created";
    DalNewParm p = New(0, "NEWDD", f);
    DalAllocMsg msg{};
    ASSERT_EQ(dal->pDalAllocNew(&p, &msg), 0);
    EXPECT_TRUE(Exists(f));
    EXPECT_EQ(FileOf("NEWDD"), f);
    EXPECT_EQ(dal->pDalFree("NEWDD", &msg), 0);
    EXPECT_TRUE(Exists(f));
    EXPECT_EQ(dal->pDalFind("NEWDD"), DALERR_DS_NOTFOUND);

    // The file must not exist before.
    p = New(0, "AGAIN", f);
    EXPECT_EQ(dal->pDalAllocNew(&p, &msg), DALERR_CREATEFILE_FAILED);
    EXPECT_EQ(Edata().OpsCode, EEXIST);
    EXPECT_STREQ(Edata().Token1, "CreateFile failed in DAL_AllocNew");
    EXPECT_EQ(dal->pDalFind("AGAIN"), DALERR_DS_NOTFOUND);
}

TEST_F(DalAllocTest, TemporaryFilesBeginWithKqtAndGoWhenFreed)
{
    ASSERT_EQ(dal->pDalSetTempDirName(dir_.c_str()), 0);
    DalNewParm p = New(DAL_NEW_TEMPORARY, "TEMPDD", "");
    DalAllocMsg msg{};
    ASSERT_EQ(dal->pDalAllocNew(&p, &msg), 0);
    std::string f = p.FileName;
    EXPECT_EQ(f.rfind(dir_ + "/KQT", 0), 0u) << f;
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FileOf("TEMPDD"), f);
    ASSERT_EQ(dal->pDalFree("TEMPDD", &msg), 0);
    EXPECT_FALSE(Exists(f));

    // Only the exact flag value asks for a temporary file.
    std::string g = dir_ + "/named";
    p = New(DAL_NEW_TEMPORARY | 0x01, "NAMED", g);
    ASSERT_EQ(dal->pDalAllocNew(&p, &msg), 0);
    ASSERT_EQ(dal->pDalFree("NAMED", &msg), 0);
    EXPECT_TRUE(Exists(g));
}

TEST_F(DalAllocTest, NewFileOfARefusedAllocationDoesNotStayBehind)
{
    std::string used = MakeFile("used", 1);
    ASSERT_EQ(AllocExisting("INUSE", used), 0);
    ASSERT_EQ(dal->pDalSetTempDirName(dir_.c_str()), 0);
    for (uint8_t flags : {uint8_t{0}, DAL_NEW_TEMPORARY}) {
        DalNewParm p = New(flags, "INUSE", dir_ + "/second");
        DalAllocMsg msg{};
        EXPECT_EQ(dal->pDalAllocNew(&p, &msg), DALERR_DD_INUSE);
        EXPECT_EQ(msg.Reason, DAL_REASON_DD_INUSE);
        EXPECT_FALSE(Exists(p.FileName)) << p.FileName;
    }
    EXPECT_EQ(FileOf("INUSE"), used);
}

TEST_F(DalAllocTest, FreeingNamesThatAreNotAllocatedOrWhoseFileIsGone)
{
    DalAllocMsg msg{};
    EXPECT_EQ(dal->pDalFree("NOPE", &msg), DALERR_DS_NOTFOUND);
    EXPECT_EQ(msg.Reason, DAL_REASON_NOT_ALLOC);

    // A temporary file removed behind the table's back: 9308, yet the name is free.
    ASSERT_EQ(dal->pDalSetTempDirName(dir_.c_str()), 0);
    DalNewParm p = New(DAL_NEW_TEMPORARY, "GONE", "");
    ASSERT_EQ(dal->pDalAllocNew(&p, &msg), 0);
    ASSERT_EQ(unlink(p.FileName), 0);
    EXPECT_EQ(dal->pDalFree("GONE", &msg), DALERR_DELETEFILE_FAILED);
    EXPECT_EQ(Edata().OpsCode, ENOENT);
    EXPECT_EQ(dal->pDalFind("GONE"), DALERR_DS_NOTFOUND);
}

TEST_F(DalAllocTest, EmptyNameOfANewFileIsAllBlankAndFreedAsSuch)
{
    DalNewParm p = New(0, "", dir_ + "/blank");
    DalAllocMsg msg{};
    ASSERT_EQ(dal->pDalAllocNew(&p, &msg), 0);
    EXPECT_STREQ(Desc()->pDDHead->DDName, "        ");
    EXPECT_EQ(dal->pDalFind(""), DALERR_DS_NOTFOUND);   // lookups never find an empty name
    EXPECT_EQ(dal->pDalFree("", &msg), 0);
    EXPECT_EQ(Desc()->pDDHead, nullptr);
}

TEST_F(DalAllocTest, FreeUnlinksFromAnyPlaceInTheChain)
{
    std::string f = MakeFile("chain", 1);
    for (const char* dd : {"ONE", "TWO", "THREE"})
        ASSERT_EQ(AllocExisting(dd, f), 0);
    DalAllocMsg msg{};
    ASSERT_EQ(dal->pDalFree("TWO", &msg), 0);
    ASSERT_EQ(dal->pDalFree("THREE", &msg), 0);   // the head
    EXPECT_EQ(dal->pDalFind("ONE"), 0);
    ASSERT_EQ(dal->pDalFree("ONE", &msg), 0);     // the last one
    EXPECT_EQ(Desc()->pDDHead, nullptr);
    // Every cell went back to the pool: a new allocation reuses one.
    ASSERT_EQ(AllocExisting("FOUR", f), 0);
}

TEST_F(DalAllocTest, ErrorAreaIsClearedAtEntryAndFilledOnFailure)
{
    std::string f = MakeFile("e", 1);
    ASSERT_EQ(AllocExisting("EDD", f), 0);
    Edata().ExtCode = 123;
    KqtSetToken(Edata().Token1, "stale");
    EXPECT_EQ(dal->pDalFind("EDD"), 0);
    EXPECT_EQ(Edata().ExtCode, 0);
    EXPECT_STREQ(Edata().Token1, "");
    EXPECT_EQ(dal->pDalFind("NONE"), DALERR_DS_NOTFOUND);
    EXPECT_EQ(Edata().ErrCompId, DAL_COMP);
    EXPECT_EQ(Edata().RetCode, DALERR_DS_NOTFOUND);
    EXPECT_EQ(Edata().ExtCode, DALERR_DS_NOTFOUND);
    EXPECT_EQ(ThreadBlock()->GateDepth, 0);
}

TEST_F(DalAllocTest, ThreadWithoutThreadBlockCannotTakeTheGate)
{
    std::string f = MakeFile("t", 1);
    ASSERT_EQ(AllocExisting("TDD", f), 0);
    std::thread other([&] {
        ENV_ThrdDesc* td = nullptr;
        ASSERT_EQ(env->EnvInitThrd(&td, 0), 0);
        ASSERT_NE(td->pDalTb, nullptr);
        EXPECT_EQ(dal->pDalFind("TDD"), 0);
        dal->pDalThreadTerm();
        EXPECT_EQ(dal->pDalFind("TDD"), DALERR_NULL_THREAD_BLK);
        EXPECT_STREQ(td->Edata.Token1, "DalIntCloseGate");
        // The gate is free for others all the same.
        EXPECT_EQ(env->EnvTermThrd(td), 0);
    });
    other.join();
    EXPECT_EQ(dal->pDalFind("TDD"), 0);
}

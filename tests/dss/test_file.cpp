// The directory file: its vector, access mode, persistence, refusal of files
// it cannot trust (left as they were), failures, secrets and threads.
#include "dssfix.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace {

using FileTest = DssTest;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a directory file, the user's alone as the directory requires.
void WriteFile(const std::string& path, const std::string& bytes)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

// Runs SQL on a database file outside the directory (made the user's alone).
void RunSql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(FileTest, VectorHasItsHeaderAndEveryOperation)
{
    EXPECT_EQ(dss->Header.FootPrintId, '>');
    EXPECT_EQ(std::string(dss->Header.CBName, 10), "DSSPubFunc");
    EXPECT_EQ(dss->Header.CBLength, sizeof(DSS_PubFunc));
    EXPECT_NE(dss->DSSProcessInit, nullptr);
    EXPECT_NE(dss->DSSProcessTerm, nullptr);
    EXPECT_EQ(dss->DSSThreadAct, nullptr);
    void* const* ops = reinterpret_cast<void* const*>(&dss->GetAllDBAlias);
    size_t count = (sizeof(DSS_PubFunc) - offsetof(DSS_PubFunc, GetAllDBAlias)) / sizeof(void*);
    for (size_t i = 0; i < count; ++i)
        EXPECT_NE(ops[i], nullptr) << "operation " << i;
}

TEST_F(FileTest, FileIsOwnerOnlyAndOutlivesTheEnvironment)
{
    ASSERT_EQ(dss->DSSOpen(), 0);
    struct stat st {};
    ASSERT_EQ(stat(DbPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    DSS_DBAliasRec a = OdbcAlias("KEEP");
    ASSERT_EQ(dss->DSSPutDBAlias(&a), 0);
    VymEnvStop();
    ASSERT_EQ(VymEnvStart(home_.c_str()), 0) << VymLastError();
    dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_DBAliasRec got{};
    EXPECT_EQ(dss->DSSGetDBAlias("KEEP", &got), 0);
    EXPECT_STREQ(got.ConnectStr, a.ConnectStr);
}

TEST_F(FileTest, NewerSchemaIsRefusedAndLeftAlone)
{
    RunSql(DbPath(), "CREATE TABLE future (a); PRAGMA user_version = 99;");
    std::string before = ReadFile(DbPath());
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    EXPECT_EQ(dss->GetAllDBAlias(&list, &h), KQT_FAILED);
    EXPECT_EQ(Err().ExtCode, DSSERR_NEWER);
    EXPECT_NE(std::string(Err().ErrMsg).find("version 99"), std::string::npos) << Err().ErrMsg;
    DSS_DBAliasRec a = OdbcAlias("NEW");
    EXPECT_EQ(dss->DSSPutDBAlias(&a), KQT_FAILED);
    EXPECT_EQ(dss->DSSOpen(), KQT_FAILED);
    EXPECT_EQ(ReadFile(DbPath()), before);
}

// Files the directory cannot trust, each made by `make` before first use.
struct Damage {
    const char* Name;
    void (*Make)(const std::string& path);
};

void Garbage(const std::string& path)
{
    WriteFile(path, std::string(4096, 'x'));
}
void ForeignDatabase(const std::string& path)
{
    RunSql(path, "CREATE TABLE accounts (id INTEGER);");
}
void MissingTable(const std::string& path)
{
    RunSql(path, "CREATE TABLE dss_alias (name TEXT); PRAGMA user_version = 1;");
}

void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.Name;
}

class DamagedFileTest : public DssTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, GivesAClearErrorAndStaysAsItWas)
{
    GetParam().Make(DbPath());
    std::string before = ReadFile(DbPath());
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    EXPECT_EQ(dss->GetAllDBAlias(&list, &h), KQT_FAILED);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(Err().ExtCode, DSSERR_UNUSABLE);
    EXPECT_EQ(Err().ErrCompId, KQT_COMP_DSS);
    EXPECT_NE(std::string(Err().ErrMsg).find(DbPath()), std::string::npos) << Err().ErrMsg;
    DSS_DBAliasRec a = OdbcAlias("NEW");
    EXPECT_EQ(dss->DSSPutDBAlias(&a), KQT_FAILED);
    EXPECT_EQ(ReadFile(DbPath()), before);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest,
                         ::testing::Values(Damage{"garbage", Garbage}, Damage{"foreign", ForeignDatabase},
                                           Damage{"missing_table", MissingTable}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FileTest, DamagedPagesAreReportedNotRepaired)
{
    for (int i = 0; i < 200; ++i) {
        DSS_DBAliasRec a = OdbcAlias("A" + std::to_string(i), std::string(100, 'c'));
        ASSERT_EQ(dss->DSSPutDBAlias(&a), 0);
    }
    VymEnvStop();
    std::string bytes = ReadFile(DbPath());
    ASSERT_GT(bytes.size(), 3 * 4096u);
    for (size_t i = 2 * 4096; i < 3 * 4096; ++i)
        bytes[i] = static_cast<char>(0xA5);
    WriteFile(DbPath(), bytes);
    ASSERT_EQ(VymEnvStart(home_.c_str()), 0) << VymLastError();
    dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    EXPECT_EQ(dss->DSSOpen(), KQT_FAILED);
    EXPECT_EQ(Err().ExtCode, DSSERR_UNUSABLE);
    EXPECT_EQ(ReadFile(DbPath()), bytes);
}

// An existing directory.db is used only when it is the user's (or root's)
// alone; otherwise it is refused and left exactly as it was.
class FileTrustTest : public DssTest, public ::testing::WithParamInterface<TrustCase> {
protected:
    void SetUp() override
    {
        if (TrustCaseNeedsRoot(GetParam()))
            GTEST_SKIP() << kNeedsRoot;
        DssTest::SetUp();
    }
};

TEST_P(FileTrustTest, OnlyTheUsersOwnFileIsUsed)
{
    DSS_DBAliasRec a = OdbcAlias("KEEP");
    ASSERT_EQ(dss->DSSPutDBAlias(&a), 0);
    VymEnvStop();
    ApplyTrustCase(DbPath(), GetParam());
    std::string before = ReadFile(DbPath());
    ASSERT_EQ(VymEnvStart(home_.c_str()), 0) << VymLastError();
    dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_DBAliasRec got{};
    int16_t rc = dss->DSSGetDBAlias("KEEP", &got);
    if (!GetParam().Refusal) {
        EXPECT_EQ(rc, 0);
        return;
    }
    EXPECT_EQ(rc, KQT_FAILED);
    EXPECT_EQ(Err().ExtCode, DSSERR_UNUSABLE);
    ExpectTrustOutcome(Err().ErrMsg, DbPath() + ": ", GetParam());
    EXPECT_EQ(std::string(Err().Token1).rfind("directory.db ", 0), 0u) << Err().Token1;
    EXPECT_EQ(dss->DSSPutDBAlias(&a), KQT_FAILED);
    EXPECT_EQ(ReadFile(DbPath()), before);
    EXPECT_EQ(ModeOf(DbPath()), GetParam().Mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileTrustTest, ::testing::ValuesIn(kOwnerOnlyCases), TrustCaseName);

// A file held locked by another connection beyond the busy wait is
// reported as locked, to be tried again; it is neither damaged nor changed.
TEST_F(FileTest, LockedFileSaysTryAgain)
{
    VymDssSetBusyWait(50);
    for (bool openFirst : {false, true}) {
        VymEnvStop();
        ASSERT_EQ(VymEnvStart(home_.c_str()), 0) << VymLastError();
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        if (openFirst)
            ASSERT_EQ(dss->DSSOpen(), 0);
        else
            RunSql(DbPath(), "");   // the file exists, the directory has not opened it
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(DbPath().c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        DSS_DBAliasRec a = OdbcAlias("LATER");
        EXPECT_EQ(dss->DSSPutDBAlias(&a), KQT_FAILED) << "opened first: " << openFirst;
        EXPECT_EQ(Err().ExtCode, DSSERR_UNUSABLE);
        EXPECT_STREQ(Err().Token1, "directory.db locked, try again");
        EXPECT_NE(std::string(Err().ErrMsg).find(DbPath() + " is locked by another process or connection, try again"),
                  std::string::npos)
            << Err().ErrMsg;
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        EXPECT_EQ(dss->DSSPutDBAlias(&a), 0) << Err().ErrMsg;
    }
    VymDssSetBusyWait(-1);
}

TEST_F(FileTest, InjectedAndStorageFailuresReturnNothing)
{
    VymFaultSet("GetAllDBAlias", 1);
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    EXPECT_EQ(dss->GetAllDBAlias(&list, &h), KQT_FAILED);
    EXPECT_EQ(Err().ExtCode, ENVERR_FAULT);
    EXPECT_EQ(dss->GetAllDBAlias(&list, &h), DSS_NOT_FOUND);

    for (const char* name : {"A", "B"}) {
        DSS_DBAliasRec a = OdbcAlias(name);
        ASSERT_EQ(dss->DSSPutDBAlias(&a), 0);
    }
    VymFaultSet("MemHeapAllocEntryLong", 2);   // the second element
    EXPECT_EQ(dss->GetAllDBAlias(&list, &h), KQT_FAILED);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(Err().ExtCode, MEMERR_NO_STORAGE);
    // The leak check of the fixture shows the return memory was released.
}

TEST_F(FileTest, PasswordsAreNeverTraced)
{
    VymSetTraceMask(KQT_COMP_DSS, 0xFFFFFFFFu);
    VymTrcCapture(1);
    const char* secret = "Pw-s3cr3t-9";
    DSS_DBAliasRec a = OdbcAlias("SECRET", "Driver=SQLite3;Database=:memory:");
    Set(a.CtlgAccessPswd, secret);
    ASSERT_EQ(dss->DSSPutDBAlias(&a), 0);
    DSS_DBAliasRec got{};
    ASSERT_EQ(dss->DSSGetDBAlias("SECRET", &got), 0);
    EXPECT_STREQ(got.CtlgAccessPswd, secret);
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->GetAllDBAlias(&list, &h), 0);
    Free(h);
    std::memset(a.Description, 'x', sizeof a.Description);
    EXPECT_EQ(dss->DSSPutDBAlias(&a), DSSERR_TOO_LONG);
    VymTrcCapture(0);
    int directoryRecords = 0;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec r{};
        ASSERT_EQ(VymTrcGet(i, &r), 1);
        directoryRecords += r.Comp == KQT_COMP_DSS;
        EXPECT_EQ(std::string(r.Text).find(secret), std::string::npos) << r.Text;
    }
    EXPECT_GE(directoryRecords, 4);
    VymTrcClear();
}

TEST_F(FileTest, ThreadsShareTheDirectory)
{
    constexpr int kThreads = 8, kEach = 20;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ENV_ThrdDesc* td = nullptr;
            if (env->EnvInitThrd(&td, 0) != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < kEach; ++i) {
                DSS_DBAliasRec a = OdbcAlias("T" + std::to_string(t) + "_" + std::to_string(i));
                s_DSS_PKData k = Key("T" + std::to_string(t), "C", "T" + std::to_string(i));
                DSS_DBAliasRec* list = nullptr;
                KQT_HRTN h = 0;
                if (dss->DSSPutDBAlias(&a) || dss->DSSPutPK(&k) || dss->GetAllDBAlias(&list, &h) ||
                    rdb->RDBFreeMem(h))
                    ++failures;
            }
            env->EnvTermThrd(td);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->GetAllDBAlias(&list, &h), 0);
    EXPECT_EQ(Walk(list, [](const DSS_DBAliasRec* e) { return std::string(e->Name); }).size(),
              static_cast<size_t>(kThreads * kEach));
    Free(h);
}

}  // namespace

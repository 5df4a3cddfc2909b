// What another local user could change: the home, registry.ini, the library
// and exit folders and the libraries in them must be the user's (or root's)
// and not writable by others; registry.ini must be a regular file whose
// lines reach the parser whole; the trace file is the user's alone.
#include "envfix.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string TempDir()
{
    char tmpl[] = "/tmp/vymtest-XXXXXX";
    return mkdtemp(tmpl) ? tmpl : "";
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The folder libvym.so was loaded from: the build's library folder.
std::string BuildLibDir()
{
    Dl_info info{};
    EXPECT_NE(dladdr(reinterpret_cast<void*>(&VymEnvStart), &info), 0);
    return fs::path(info.dli_fname).parent_path().string();
}

// Starts and stops the environment on `home`: "" when it started, else why not.
std::string StartResult(const std::string& home)
{
    if (VymEnvStart(home.c_str()) != 0) {
        EXPECT_FALSE(VymEnvStarted());
        return VymLastError();
    }
    VymEnvStop();
    return "";
}

ENV_PubFunc* Env()
{
    return static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
}

// The reason of a refused load, or "" when the call answered `accepted`.
std::string LoadResult(int16_t rc, int16_t accepted, int16_t refused)
{
    if (rc == accepted)
        return "";
    EXPECT_EQ(rc, refused);
    const ERR_ExtErr& e = Env()->EnvGetTLS()->Edata;
    EXPECT_EQ(e.ExtCode, refused);
    return e.ErrMsg;
}

// A home in a fresh folder, for one case of mode and owner.
class TrustTest : public ::testing::TestWithParam<TrustCase> {
protected:
    void SetUp() override
    {
        if (TrustCaseNeedsRoot(GetParam()))
            GTEST_SKIP() << kNeedsRoot;
        dir_ = TempDir();
        ASSERT_FALSE(dir_.empty());
        home_ = dir_ + "/home";
        lib_ = dir_ + "/lib";
        ASSERT_EQ(mkdir(home_.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(lib_.c_str(), 0755), 0);
    }
    void TearDown() override
    {
        VymEnvStop();
        unsetenv("VYM_LIBDIR");
        if (!dir_.empty())
            fs::remove_all(dir_);
    }
    // Puts the test library without a binding export at `path`.
    void CopyNoBind(const std::string& path)
    {
        fs::copy_file(BuildLibDir() + "/rx0nox00.so", path);
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }

    std::string dir_, home_, lib_;
};

TEST_P(TrustTest, Home)
{
    ApplyTrustCase(home_, GetParam());
    ExpectTrustOutcome(StartResult(home_), "home " + home_ + ": ", GetParam());
}

TEST_P(TrustTest, RegistryFile)
{
    std::string reg = home_ + "/registry.ini";
    WriteFile(reg, "[OPTIONS]\nComp7 = 1\n");
    ApplyTrustCase(reg, GetParam());
    ExpectTrustOutcome(StartResult(home_), reg + ": ", GetParam());
}

// The library folder is checked however it is named: VYM_LIBDIR or LibraryDir.
TEST_P(TrustTest, LibraryFolder)
{
    ApplyTrustCase(lib_, GetParam());
    setenv("VYM_LIBDIR", lib_.c_str(), 1);
    ExpectTrustOutcome(StartResult(home_), "library folder " + lib_ + ": ", GetParam());
    unsetenv("VYM_LIBDIR");
    WriteFile(home_ + "/registry.ini", "[ENVIRONMENT]\nLibraryDir = " + lib_ + "\n");
    ExpectTrustOutcome(StartResult(home_), "library folder " + lib_ + ": ", GetParam());
}

TEST_P(TrustTest, ComponentLibrary)
{
    std::string file = lib_ + "/rx0nox00.so";
    CopyNoBind(file);
    ApplyTrustCase(file, GetParam());
    setenv("VYM_LIBDIR", lib_.c_str(), 1);
    ASSERT_EQ(VymEnvStart(home_.c_str()), 0) << VymLastError();
    // Loaded, it answers that it has no binding export.
    std::string why = LoadResult(Env()->EnvLoadSpgm(30, 0, "RXvNOX00"), ENVERR_NO_EXPORT, ENVERR_LIB_NOT_FOUND);
    ExpectTrustOutcome(why, "library " + file + ": ", GetParam());
    // A host that starts the component is told why too.
    if (GetParam().Refusal) {
        EXPECT_NE(VymCompStart(30, "RXvNOX00"), 0);
        EXPECT_NE(std::string(VymLastError()).find(GetParam().Refusal), std::string::npos) << VymLastError();
    }
}

TEST_P(TrustTest, ExitFolder)
{
    std::string exits = home_ + "/exits";
    ASSERT_EQ(mkdir(exits.c_str(), 0700), 0);
    CopyNoBind(exits + "/myexit.so");
    ApplyTrustCase(exits, GetParam());
    ASSERT_EQ(VymEnvStart(home_.c_str()), 0) << VymLastError();
    int16_t token = 0;
    void* fn = nullptr;
    std::string why = LoadResult(Env()->EnvLoadExtFunc("myexit", "NotABinding", &token, &fn), 0,
                                 ENVERR_EXT_NOT_LOADABLE);
    ExpectTrustOutcome(why, "library folder " + exits + ": ", GetParam());
    EXPECT_EQ(fn != nullptr, GetParam().Refusal == nullptr);
    if (token) {
        EXPECT_EQ(Env()->EnvUnloadExtDLL(token), 0);
    }
}

TEST_P(TrustTest, ExitLibrary)
{
    std::string exits = lib_ + "/exits";   // a configured exit folder
    ASSERT_EQ(mkdir(exits.c_str(), 0755), 0);
    std::string file = exits + "/myexit.so";
    CopyNoBind(file);
    ApplyTrustCase(file, GetParam());
    WriteFile(home_ + "/registry.ini", "[ENVIRONMENT]\nExitDir = " + exits + "\n");
    ASSERT_EQ(VymEnvStart(home_.c_str()), 0) << VymLastError();
    int16_t token = 0;
    void* fn = nullptr;
    std::string why = LoadResult(Env()->EnvLoadExtFunc("myexit", "NotABinding", &token, &fn), 0,
                                 ENVERR_EXT_NOT_LOADABLE);
    ExpectTrustOutcome(why, "library " + file + ": ", GetParam());
    if (token) {
        EXPECT_EQ(Env()->EnvUnloadExtDLL(token), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrustTest, ::testing::ValuesIn(kNoOtherWriteCases), TrustCaseName);

TEST(EnvHome, RelativeHomeIsMadeAbsolute)
{
    std::string dir = TempDir();
    std::string home = dir + "/home";
    std::string relative = fs::relative(home, fs::current_path()).string();
    ASSERT_TRUE(fs::path(relative).is_relative()) << relative;
    ASSERT_EQ(VymEnvStart((relative + "/").c_str()), 0) << VymLastError();
    EXPECT_EQ(std::string(VymHome()), home);
    // The default exit folder stays below the home wherever the process goes.
    ASSERT_EQ(mkdir((home + "/exits").c_str(), 0700), 0);
    fs::copy_file(BuildLibDir() + "/rx0nox00.so", home + "/exits/myexit.so");
    fs::path cwd = fs::current_path();
    fs::current_path("/");
    int16_t token = 0;
    void* fn = nullptr;
    EXPECT_EQ(Env()->EnvLoadExtFunc("myexit", "NotABinding", &token, &fn), 0);
    fs::current_path(cwd);
    if (token) {
        EXPECT_EQ(Env()->EnvUnloadExtDLL(token), 0);
    }
    VymEnvStop();
    fs::remove_all(dir);
}

// Opens a FIFO's writing end now and then until stopped, so that a reader
// blocked on it gets end-of-file instead of hanging the test.
class FifoUnblocker {
public:
    explicit FifoUnblocker(const std::string& path)
        : thread_([this, path] {
              while (!stop_) {
                  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~FifoUnblocker()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct RegistryShape {
    const char* Name;
    void (*Make)(const std::string& path);
    const char* Says;   // after "<home>/registry.ini"
};

void PrintTo(const RegistryShape& c, std::ostream* os)
{
    *os << c.Name;
}

// libinih reads a line in pieces of 199 characters: the rest of a longer
// line would be read as a line of its own ("Comp7 = 0x5" here).
void LongLine(const std::string& path)
{
    WriteFile(path, "[OPTIONS]\nNote = " + std::string(192, 'a') + "Comp7 = 0x5\n");
}
void NulByte(const std::string& path)
{
    const char text[] = "[OPTIONS]\nComp7 = 1\nComp9 = 2\0Comp8 = 3\n";
    WriteFile(path, std::string(text, sizeof text - 1));
}
void HugeFile(const std::string& path)
{
    std::string line = "; " + std::string(97, 'x') + "\n";
    std::string text;
    while (text.size() <= (1u << 20))
        text += line;
    WriteFile(path, text);
}
void Folder(const std::string& path)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
}
void Fifo(const std::string& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}
void RelativeLibraryDir(const std::string& path)
{
    WriteFile(path, "[ENVIRONMENT]\nLibraryDir = lib\n");
}
void RelativeExitDir(const std::string& path)
{
    WriteFile(path, "[ENVIRONMENT]\nExitDir = exits\n");
}

class RegistryShapeTest : public ::testing::TestWithParam<RegistryShape> {};

TEST_P(RegistryShapeTest, IsRefusedWithTheFileNamed)
{
    std::string dir = TempDir();
    std::string reg = dir + "/registry.ini";
    GetParam().Make(reg);
    std::string message;
    {
        struct stat st {};
        std::unique_ptr<FifoUnblocker> unblock;
        if (lstat(reg.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            unblock = std::make_unique<FifoUnblocker>(reg);
        message = StartResult(dir);
    }
    EXPECT_EQ(message.rfind(reg, 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().Says), std::string::npos) << message;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RegistryShapeTest,
    ::testing::Values(RegistryShape{"long_line", LongLine, ":2: line longer than 198 characters"},
                      RegistryShape{"nul_byte", NulByte, ":3: holds a NUL byte"},
                      RegistryShape{"over_1mib", HugeFile, ": larger than 1048576 bytes"},
                      RegistryShape{"directory", Folder, ": it is a folder, not a file"},
                      RegistryShape{"fifo", Fifo, ": it is a FIFO, not a file"},
                      RegistryShape{"relative_library_dir", RelativeLibraryDir,
                                    ": [ENVIRONMENT] LibraryDir = lib: not an absolute path"},
                      RegistryShape{"relative_exit_dir", RelativeExitDir,
                                    ": [ENVIRONMENT] ExitDir = exits: not an absolute path"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EnvRegistry, LineOfTheLongestLengthIsReadWhole)
{
    std::string dir = TempDir();
    std::string value(198 - 7, 'v');   // after "Long = "
    WriteFile(dir + "/registry.ini", "[SPECIALPROCESSING]\nLong = " + value + "\nAfter = 1\n");
    ASSERT_EQ(VymEnvStart(dir.c_str()), 0) << VymLastError();
    std::vector<std::string> seen;
    VymConfigWalk([](void* ctx, const char*, const char* name, const char* v) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(name) + "=" + v);
    }, &seen);
    VymEnvStop();
    EXPECT_EQ(seen, (std::vector<std::string>{"After=1", "Long=" + value}));
    fs::remove_all(dir);
}

// A new trace file is the user's alone; an existing one is used as it is.
TEST(EnvTrace, NewTraceFileIsOwnerOnly)
{
    std::string dir = TempDir();
    for (std::string name : {"new.txt", "old.txt"}) {
        std::string file = dir + "/" + name;
        if (name == "old.txt") {
            WriteFile(file, "kept\n");
            ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        }
        setenv("VYM_TRACE", file.c_str(), 1);
        ASSERT_EQ(VymEnvStart(dir.c_str()), 0) << VymLastError();
        unsetenv("VYM_TRACE");
        ENV_ThrdDesc* td = Env()->EnvGetTLS();
        std::strcpy(td->pTrcTb->Text, "hello");
        td->pTrcTb->Len = 5;
        auto* trc = static_cast<TRC_PubFunc*>(VymCompVector(KQT_COMP_TRC));
        EXPECT_EQ(trc->TrcPutTxt(7, 0, "STDE", "mod", "Func", 1), 0);
        VymEnvStop();
        EXPECT_EQ(ModeOf(file), name == "old.txt" ? 0640u : 0600u) << name;
        std::ifstream in(file);
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first == "kept", name == "old.txt") << first;
    }
    fs::remove_all(dir);
}

// A trace file that cannot be written stops the start with the reason: the
// user asked for a trace. A FIFO nobody reads does not keep it waiting; a
// link that leads nowhere is not followed to make its target.
TEST(EnvTrace, TraceFileThatCannotBeWrittenStopsTheStart)
{
    std::string dir = TempDir();
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir + "/made-by-trace").c_str(), (dir + "/dangling").c_str()), 0);
    const struct {
        std::string File, Says;
    } cases[] = {
        {dir + "/no/such/folder/trace", "there is no folder " + dir + "/no/such/folder"},
        {dir + "/dangling", "it is a link to " + dir + "/made-by-trace that is not there"},
        {dir, "it is a folder, not a file"},
        {dir + "/fifo", "it is a FIFO that no process reads"},
    };
    for (const auto& c : cases) {
        setenv("VYM_TRACE", c.File.c_str(), 1);
        EXPECT_NE(VymEnvStart(dir.c_str()), 0) << c.File;
        unsetenv("VYM_TRACE");
        const std::string why = VymLastError();
        EXPECT_NE(why.find("VYM_TRACE names " + c.File + ", which cannot be written: " + c.Says), std::string::npos)
            << why;
        VymEnvStop();
    }
    EXPECT_FALSE(fs::exists(dir + "/made-by-trace"));
    fs::remove_all(dir);
}

// A trace is never appended to another user's file, by name or through a
// link planted at the name: his file keeps its bytes.
TEST(EnvTrace, AnotherUsersFileIsNeverAppendedTo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of another user's is made by root";
    std::string dir = TempDir();
    const std::string his = dir + "/his", link = dir + "/link", fifo = dir + "/hisfifo";
    std::ofstream(his) << "his\n";
    ASSERT_EQ(chown(his.c_str(), 65534, 65534), 0);
    ASSERT_EQ(symlink(his.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chown(fifo.c_str(), 65534, 65534), 0);
    // His FIFO with a reader of his: the trace would reach him.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const std::string& file : {his, link, fifo}) {
        setenv("VYM_TRACE", file.c_str(), 1);
        EXPECT_NE(VymEnvStart(dir.c_str()), 0) << file;
        unsetenv("VYM_TRACE");
        const std::string says = file == fifo ? "it is a FIFO of uid 65534, not yours" : "it is a file of uid 65534, not yours";
        EXPECT_NE(std::string(VymLastError()).find(says), std::string::npos) << VymLastError();
        VymEnvStop();
    }
    char got[16];
    EXPECT_LE(read(reader, got, sizeof got), 0) << "nothing reached his FIFO";
    close(reader);
    std::ifstream in(his);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "his\n");
    fs::remove_all(dir);
}

}  // namespace

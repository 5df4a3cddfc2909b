// The environment kernel: start-up, registry, frames, threads, exit
// processing, external libraries and the trace file.
#include "envfix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

// Opening the stream this way cuts the file to nothing first, so a second call with the same path
// replaces the text instead of adding to it. The stream closes when f goes out of scope, which
// puts the text on disk before the caller starts the environment that reads it.
void WriteFile(const std::string& path, const char* text)
{
    std::ofstream f(path);
    f << text;
}

}  // namespace

TEST(EnvStart, MissingHomeIsCreated)
{
    char tmpl[] = "/tmp/vymtest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Neither a, b nor home exists below the fresh temporary folder, so the start has to create
    // the parents as well as the home itself.
    std::string home = std::string(tmpl) + "/a/b/home";
    ASSERT_EQ(VymEnvStart(home.c_str()), 0) << VymLastError();
    EXPECT_TRUE(std::filesystem::is_directory(home));
    // The home is the user's alone; its missing parents get the usual mode.
    struct stat st {};
    ASSERT_EQ(stat(home.c_str(), &st), 0);
    // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits along with
    // the permissions, so 0700 has to match exactly.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // A second start is refused while the first is running, even for the same home.
    EXPECT_EQ(VymEnvStart(home.c_str()), ENVERR_IN_USE);
    VymEnvStop();
    std::filesystem::remove_all(tmpl);
}

TEST(EnvStart, BadRegistryNamesFileAndLine)
{
    char tmpl[] = "/tmp/vymtest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string reg = std::string(tmpl) + "/registry.ini";
    // Each text breaks the registry in its own way. The first has its bad line third, hence ":3"
    // in the message; the second has a well-formed line whose value is no number.
    struct Case {
        const char* text;
        const char* expect;   // part of the message
    } cases[] = {
        {"[TRACE]\nComp7 = 3\nthis line has no equals sign\n", "registry.ini:3"},
        {"[TRACE]\nComp7 = lots\n", "[TRACE] Comp7 = lots: not a number"},
    };
    // No VymEnvStop is needed between the cases, because a failed start leaves the environment not
    // started and the next case can try again in the same process.
    for (const Case& c : cases) {
        WriteFile(reg, c.text);
        EXPECT_NE(VymEnvStart(tmpl), 0);
        EXPECT_NE(std::string(VymLastError()).find(c.expect), std::string::npos) << VymLastError();
        EXPECT_FALSE(VymEnvStarted());
    }
    std::filesystem::remove_all(tmpl);
}

class RegistryTest : public EnvTest {
    // The tests of this class expect exactly these values. A doubled backslash here is a single
    // one in the file, and 0x3 and 0x10 check that hexadecimal numbers are read as such.
    void WriteRegistry() override
    {
        WriteFile(home_ + "/registry.ini",
                  "[HKLM\\SOFTWARE\\Galvendor Quorvix\\VYMTest]\n"
                  "TapeProduct = TSM\n"
                  "[SPECIALPROCESSING]\n"
                  "DalFastPost = Yes\n"
                  "[TRACE]\n"
                  "Comp30 = 0x3\n"
                  "[OPTIONS]\n"
                  "Comp7 = 0x10\n");
    }
};

// The source argument decides how a section is found: KQT_REG_LOCAL_MACHINE takes the key without
// its HKLM prefix, while KQT_REG_ENV_SECTION takes the bare section name.
TEST_F(RegistryTest, ValuesBySourceAndAbsentValuesLeaveTheBuffer)
{
    char buf[260] = "untouched";
    uint32_t type = 0;
    uint32_t len = sizeof buf;
    ASSERT_EQ(env->EnvGetRegKey(KQT_REG_LOCAL_MACHINE, "SOFTWARE\\Galvendor Quorvix\\VYMTest", "TapeProduct",
                                &type, buf, &len),
              0);
    EXPECT_STREQ(buf, "TSM");
    // The length goes in as the size of the buffer and comes out as the bytes used with the
    // closing zero: three letters of "TSM" and one more make 4.
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(type, KQT_REG_SZ);

    // The last call left 4 in len, so it has to be set to the room offered before each new call.
    len = 8;
    // The name is given in lower case and still finds DalFastPost.
    ASSERT_EQ(env->EnvGetRegKey(KQT_REG_ENV_SECTION, "SPECIALPROCESSING", "dalfastpost", &type, buf, &len), 0);
    EXPECT_STREQ(buf, "Yes");

    // The buffer gets a known text again, so that a lookup that fails but writes to it would show.
    std::strcpy(buf, "untouched");
    len = sizeof buf;
    EXPECT_EQ(env->EnvGetRegKey(KQT_REG_ENV_SECTION, "SPECIALPROCESSING", "DalBoostIOThread", &type, buf, &len),
              ENVERR_NOT_FOUND);
    EXPECT_STREQ(buf, "untouched");

    len = 2;   // too small: nothing copied, the length needed answered
    EXPECT_EQ(env->EnvGetRegKey(KQT_REG_ENV_SECTION, "SPECIALPROCESSING", "DalFastPost", &type, buf, &len),
              ENVERR_TOO_LONG);
    EXPECT_STREQ(buf, "untouched");
    // "Yes" needs four bytes with its closing zero and only two were offered.
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(env->EnvGetRegKey(2, "x", "y", &type, buf, &len), ENVERR_BAD_PARM);
}

TEST_F(RegistryTest, TraceMasksAndOptionWordsComeFromTheRegistry)
{
    EXPECT_EQ(VymGetTraceMask(30), 3u);
    // Component 7 has a line in the OPTIONS section only. Its trace mask stays 0, which shows that
    // the two sections are kept apart although they use the same names.
    EXPECT_EQ(VymGetTraceMask(7), 0u);
    uint32_t word = 0;
    ASSERT_EQ(env->EnvGetCompEopt(7, &word), 0);
    EXPECT_EQ(word, 0x10u);
}

class KernelTest : public EnvTest {};

TEST_F(KernelTest, FramesNestAndCarryTheTraceMask)
{
    // The mask is set before the push, because the pushed frame is expected to carry it in
    // FcA_Trace.
    VymSetTraceMask(9, 0x8003);
    s_Env_Frame outer, inner;
    ASSERT_EQ(env->EnvKnlFrmPro(&outer, 9), 0);
    ENV_ThrdDesc* td = env->EnvGetTLS();
    EXPECT_EQ(outer.FcA_ThrdBlk, td);
    EXPECT_EQ(outer.FcA_Trace, 0x8003u);
    EXPECT_EQ(outer.FcA_RetData.RetCode, 0);
    // EnvKnlFrmPro finds the calling thread's descriptor by itself, while this call is handed it.
    // Both push onto the same chain, so inner now points back to outer and the descriptor points
    // to inner.
    ASSERT_EQ(env->EnvKnlThdFrmPro(&inner, td, 7), 0);
    EXPECT_EQ(inner.pPrev, &outer);
    EXPECT_EQ(td->pFrame, &inner);
    // Popping the outer frame takes the forgotten inner one with it.
    EXPECT_EQ(env->EnvKnlFrmEpi(&outer, 9), 0);
    // Outer was the first frame pushed, so nothing lies below it and the chain is empty after the
    // pop. Inner left the chain with it, which is why popping inner afterwards is refused.
    EXPECT_EQ(td->pFrame, nullptr);
    EXPECT_EQ(env->EnvKnlFrmEpi(&inner, 7), ENVERR_BAD_PARM);
}

TEST_F(KernelTest, NullAndForeignHandlesGiveCodes)
{
    // A descriptor that EnvInitThrd did not hand out. It is not null, so the refusals below show
    // that a handle has to be a known one and not merely present.
    ENV_ThrdDesc fake{};
    s_Env_Frame f;
    void* out;
    EXPECT_EQ(env->EnvKnlFrmPro(nullptr, 7), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvKnlFrmEpi(nullptr, 7), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvKnlThdFrmPro(&f, &fake, 7), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvKnlThdFrmPro(&f, nullptr, 7), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvTermThrd(&fake), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvTermThrd(nullptr), ENVERR_BAD_HANDLE);
    // The component numbers 99, -1 and 32 in these calls lie outside the accepted range, on both
    // sides of it.
    EXPECT_EQ(env->EnvGetCompDB(0, 99, &out), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvGetCompDB(0, 7, nullptr), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvSetCompDB(0, -1, nullptr), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvSetCompEMsg(32, nullptr), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvInitThrd(nullptr, 0), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvUnloadExtDLL(77), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvGetRegKey(1, nullptr, "x", nullptr, &f, nullptr), ENVERR_BAD_PARM);
}

TEST_F(KernelTest, UnknownThreadsHaveNoDescriptorUntilInitialised)
{
    // A thread made by the test itself starts without a descriptor, unlike the test's own thread,
    // so the calls that need one answer ENVERR_NO_THREAD until EnvInitThrd has run on it.
    std::thread t([&] {
        EXPECT_EQ(env->EnvGetTLS(), nullptr);
        s_Env_Frame f;
        EXPECT_EQ(env->EnvKnlFrmPro(&f, 7), ENVERR_NO_THREAD);
        // The refused push leaves the frame with no thread block, so it can't be mistaken for one
        // on a chain.
        EXPECT_EQ(f.FcA_ThrdBlk, nullptr);
        EXPECT_EQ(trc->TrcPutTxt(7, 0, "STDE", "m", "f", 1), ENVERR_NO_THREAD);
        ENV_ThrdDesc* td = nullptr;
        ASSERT_EQ(env->EnvInitThrd(&td, 0), 0);
        EXPECT_EQ(env->EnvGetTLS(), td);
        EXPECT_EQ(td->pOsysDef->OpSys, 'U');
        // A second initialisation makes no new descriptor. It answers ENVERR_IN_USE and still
        // hands out the existing one, so a single EnvTermThrd is enough.
        ENV_ThrdDesc* again = nullptr;
        EXPECT_EQ(env->EnvInitThrd(&again, 0), ENVERR_IN_USE);
        EXPECT_EQ(again, td);
        EXPECT_EQ(env->EnvTermThrd(td), 0);
    });
    t.join();
    // Another thread's descriptor cannot be given back from here.
    std::promise<ENV_ThrdDesc*> made;
    // The owner waits on this promise until the other thread has tried to give its descriptor
    // back. Without the wait it could have ended already, and the refusal would say nothing about
    // ownership.
    std::promise<void> tried;
    std::thread keep([&] {
        ENV_ThrdDesc* td = nullptr;
        env->EnvInitThrd(&td, 0);
        made.set_value(td);
        tried.get_future().wait();
        EXPECT_EQ(env->EnvTermThrd(td), 0);
    });
    ENV_ThrdDesc* other = made.get_future().get();
    EXPECT_EQ(env->EnvTermThrd(other), ENVERR_BAD_HANDLE);
    // This has to come before the join, since the owner waits for it and the join waits for the
    // owner. The owner's own EnvTermThrd then succeeds, so the refused one took nothing away.
    tried.set_value();
    keep.join();
}

TEST_F(KernelTest, ExitProcessingRecordsTheOutcome)
{
    // A row gives the arguments of one call and what the thread's error data and the work buffer
    // hold after it. In the KQT_ASP_PASSED_ON row the code is 9445 but ExtCode stays 555 and
    // Token1 stays "callee", because an error passed on keeps the details recorded first.
    struct Case {
        int16_t kind;
        int16_t code;
        const char* text;
        int32_t ext;          // ExtCode after the call
        const char* token1;
        const char* work;     // start of the work buffer
    } cases[] = {
        {KQT_ASP_OWN_FAILURE, 9400, "", 9400, "DalFind", "Return Error at line=12"},
        {KQT_ASP_CALLEE, 9223, "DalIntCloseGate", 9223, "DalIntCloseGate", "Bubble RC from DalIntCloseGate at Line=12"},
        {KQT_ASP_PASSED_ON, 9445, "", 555, "callee", "Bubble RC from DalFind at Line=12"},
        {KQT_ASP_STORAGE, -1, "DAL DDEntry", -1, "DAL DDEntry", "Memory Alloc Error, at Line=12"},
        {KQT_ASP_UNAVAILABLE, 9300, "DACatList called in non-MVS environment", 9300,
         "DACatList called in non-MVS environment", "Not available: DACatList"},
    };
    // This is a reference into the calling thread's descriptor, so it shows what each call records
    // there and can be reset between the calls.
    ERR_ExtErr& e = env->EnvGetTLS()->Edata;
    for (const Case& c : cases) {
        e = ERR_ExtErr{};
        // 555 and "callee" play the part of details left by an earlier failure, so a row shows
        // whether its kind replaces or keeps them.
        e.ExtCode = 555;
        std::strcpy(e.Token1, "callee");
        char work[256] = "";
        // The call answers the code it was given, for instance 9223 in the second row.
        EXPECT_EQ(env->EnvASPExitProcess(c.kind, "dalwmain", "DalFind", 9, c.code, 12, c.text, work), c.code);
        EXPECT_EQ(e.ErrCompId, 9);
        EXPECT_EQ(e.RetCode, c.code);
        EXPECT_EQ(e.ExtCode, c.ext) << c.kind;
        EXPECT_STREQ(e.Token1, c.token1);
        // A search that may match only at position 0 tests how the text begins, and leaves open
        // what follows.
        EXPECT_EQ(std::string(work).rfind(c.work, 0), 0u) << work;
    }
    char work[256];
    e = ERR_ExtErr{};
    EXPECT_EQ(env->EnvASPExitProcess(KQT_ASP_SUCCESS, "dalwmain", "DalFind", 9, 0, 12, "", work), 0);
    // Component 9 was passed, but the id is still 0: a success records nothing.
    EXPECT_EQ(e.ErrCompId, 0);
}

TEST_F(KernelTest, SafeCopyAndFormatAreBounded)
{
    char buf[8];
    // Seven characters and the closing zero fill the eight bytes exactly. The nine characters
    // tried next are cut to the same seven, and the code reports the cut.
    EXPECT_EQ(env->EnvASPSafeCopy(buf, "1234567", sizeof buf), 0);
    EXPECT_STREQ(buf, "1234567");
    EXPECT_EQ(env->EnvASPSafeCopy(buf, "123456789", sizeof buf), ENVERR_TOO_LONG);
    EXPECT_STREQ(buf, "1234567");
    EXPECT_EQ(env->EnvASPSafeCopy(buf, "x", 0), ENVERR_BAD_PARM);
    // The full text "42-abcdefgh" has 11 characters, of which 7 fit. The answer is the length
    // stored, not the length needed that snprintf would give.
    EXPECT_EQ(env->EnvASPFmtBuf(buf, sizeof buf, "%d-%s", 42, "abcdefgh"), 7);
    EXPECT_STREQ(buf, "42-abcd");
    ERR_ExtErr& e = env->EnvGetTLS()->Edata;
    e = ERR_ExtErr{};
    e.ExtCode = 1;
    std::strcpy(e.Token1, "first");
    // The push moves the current pair down before it stores the new one: 1 and "first" go to
    // AuxCode and Token2, then 2 and "second" take their place.
    EXPECT_EQ(env->EnvASPPushExtCode(2, "second"), 0);
    EXPECT_EQ(e.AuxCode, 1);
    EXPECT_STREQ(e.Token2, "first");
    EXPECT_EQ(e.ExtCode, 2);
    EXPECT_STREQ(e.Token1, "second");
}

TEST_F(KernelTest, ExternalLibrariesOnlyFromTheExitFolder)
{
    std::filesystem::create_directories(home_ + "/exits");
    // One of the program's own libraries serves as the exit under a new name. The loads below find
    // it both as "myexit" and as "myexit.so".
    std::filesystem::copy_file(std::string(VymLibDir()) + "/rx0nox00.so", home_ + "/exits/myexit.so");
    int16_t token = 0;
    void* fn = nullptr;
    ASSERT_EQ(env->EnvLoadExtFunc("myexit", "NotABinding", &token, &fn), 0);
    ASSERT_NE(fn, nullptr);
    // Calling the address and getting 1 shows that it is a working function, not just a pointer
    // that isn't null.
    EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 1);
    // The starting value 99 makes it visible that a failed load sets the token to 0, as it sets
    // the function to null.
    int16_t failed = 99;
    EXPECT_EQ(env->EnvLoadExtFunc("myexit.so", "ZelvoraCRExit", &failed, &fn), ENVERR_EXT_NO_EXPORT);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(fn, nullptr);
    // This path leads back to the very file loaded above and is still refused, so a name with
    // folders in it is not followed, wherever it ends.
    EXPECT_EQ(env->EnvLoadExtFunc("../exits/myexit.so", "NotABinding", &failed, &fn), ENVERR_EXT_NOT_LOADABLE);
    EXPECT_EQ(env->EnvLoadExtFunc("/tmp/myexit.so", "NotABinding", &failed, &fn), ENVERR_EXT_NOT_LOADABLE);
    EXPECT_EQ(env->EnvLoadExtFunc("missing", "NotABinding", &failed, &fn), ENVERR_EXT_NOT_LOADABLE);
    // Loading the same library again gives a token with a life of its own: once first is unloaded
    // it is refused, while the earlier token can still be unloaded.
    int16_t first = 0;
    ASSERT_EQ(env->EnvLoadExtFunc("myexit", "NotABinding", &first, &fn), 0);
    EXPECT_EQ(env->EnvUnloadExtDLL(first), 0);
    EXPECT_EQ(env->EnvUnloadExtDLL(first), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvUnloadExtDLL(token), 0);
}

TEST(EnvTrace, RecordsGoToTheTraceFile)
{
    char tmpl[] = "/tmp/vymtest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string file = std::string(tmpl) + "/trace.txt";
    // The variable is set before the start, so that the environment finds the trace file's name
    // when it starts.
    setenv("VYM_TRACE", file.c_str(), 1);
    ASSERT_EQ(VymEnvStart(tmpl), 0);
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(0));
    auto* trc = static_cast<TRC_PubFunc*>(VymCompVector(1));
    ENV_ThrdDesc* td = env->EnvGetTLS();
    // TrcPutTxt takes no text argument. It writes what stands in the thread's trace buffer, so
    // Text and Len have to be filled first; 11 is the length of "hello trace" without its closing
    // zero.
    std::strcpy(td->pTrcTb->Text, "hello trace");
    td->pTrcTb->Len = 11;
    EXPECT_EQ(trc->TrcPutTxt(7, 0, "STDE", "cssctbl0", "CSSTblCols", 123), 0);
    // Twenty bytes need two lines of a dump with sixteen to a line, the second starting at offset
    // 00000010 with the four left over. The bytes not named here are zero.
    unsigned char bytes[20] = {0xde, 0xad};
    EXPECT_EQ(trc->TrcPutHex(7, 0, "SL19", "cssctbl0", "CSSTblCols", 124, sizeof bytes, bytes), 0);
    VymEnvStop();
    // Unset again so that an environment started later in this process doesn't trace to a file in
    // a folder that is about to be removed.
    unsetenv("VYM_TRACE");
    std::ifstream in(file);
    std::string line1, line2, line3;
    std::getline(in, line1);
    std::getline(in, line2);
    std::getline(in, line3);
    EXPECT_NE(line1.find("\t7\tSTDE\tcssctbl0\tCSSTblCols\t123\thello trace"), std::string::npos) << line1;
    EXPECT_NE(line2.find("\tSL19\t"), std::string::npos);
    EXPECT_NE(line2.find("00000000  de ad 00"), std::string::npos) << line2;
    EXPECT_NE(line3.find("00000010  00 00 00 00"), std::string::npos) << line3;
    std::filesystem::remove_all(tmpl);
}

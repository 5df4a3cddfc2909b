// osiofix.h - the OSIO engine's file layer called directly: the component's
// modules, compiled into the test program and bound by it, an OSIO object
// with its open heap, a folder for the test's files, and a recorder of the
// callbacks the file search, copy and compare make.
#pragma once

#include "dalfix.h"
#include "dalint.h"
#include "rsmsim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// What the caller of file allocation sees of the engine's callbacks; the
// object's context value points here.
struct CallbackRecorder {
    std::vector<std::string> Status;     // "kind,code,value,segment,text"
    // Mounts and Respecs get their entry before the hook runs, so a test can count calls even when
    // it sets no hook.
    std::vector<std::string> Mounts;     // "file,n51,n8,volume,segment"
    std::vector<std::string> Respecs;    // "file,segment"
    // The hooks are optional. OnStatus runs after its record is stored, so it already finds its
    // own call as the last entry of Status.
    std::function<void(int32_t kind, int32_t code)> OnStatus;
    std::function<int16_t()> OnMount;
    std::function<int16_t(char* newPath)> OnRespecify;

    static CallbackRecorder* Of(void* pArg) { return static_cast<CallbackRecorder*>(pArg); }
    static int16_t StatusCb(void* pArg, int32_t, int32_t kind, int32_t code, int32_t value, int32_t seg,
                            const char* text)
    {
        CallbackRecorder* r = Of(pArg);
        // Kind 3, code 5, value 0, segment 1 and text "abc" are stored as "3,5,0,1,abc". The
        // unnamed second argument is not recorded, and the text must not be null because it is
        // appended as a C string.
        r->Status.push_back(std::to_string(kind) + "," + std::to_string(code) + "," + std::to_string(value) + "," +
                            std::to_string(seg) + "," + text);
        if (r->OnStatus)
            r->OnStatus(kind, code);
        return 0;
    }
    static int16_t MountCb(void* pArg, int32_t, const char* file, int32_t n51, int32_t n8, const char* volume,
                           int32_t seg)
    {
        CallbackRecorder* r = Of(pArg);
        r->Mounts.push_back(std::string(file) + "," + std::to_string(n51) + "," + std::to_string(n8) + "," + volume +
                            "," + std::to_string(seg));
        // Without OnMount the answer is 2; a test that needs another answer has to set the hook.
        return r->OnMount ? r->OnMount() : 2;
    }
    static int16_t RespecifyCb(void* pArg, int32_t, const char* file, int32_t seg, char* newPath)
    {
        CallbackRecorder* r = Of(pArg);
        r->Respecs.push_back(std::string(file) + "," + std::to_string(seg));
        // The recorder never writes newPath itself. Only OnRespecify can fill it, so without a
        // hook the buffer stays as the caller passed it.
        return r->OnRespecify ? r->OnRespecify(newPath) : 2;
    }
};

// The order of steps matters here: table A is handed over before the process part starts, the
// thread part follows, and only then are the descriptor and the heap fetched. TearDown goes back
// through these in reverse.
class OsioTest : public EnvTest {
protected:
    void SetUp() override
    {
        EnvTest::SetUp();
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
        ASSERT_EQ(DalProcessInit(), 0);
        ASSERT_EQ(DalThreadAct(), 0);
        td = env->EnvGetTLS();
        setenv("VYM_QUIET_SYSERR", "1", 1);
        // Exactly eight characters are copied, without a terminating null.
        std::memcpy(obj.DcbDDName, "QHDFEXTR", 8);
        obj.AccessMethod = 1;
        obj.BlockSize = 16;
        obj.DcbBlockSize = 16;
        std::strcpy(obj.PathSeparator, "/");
        obj.bNotWindows = 1;
        obj.bBuiltOnUNIX = 1;
        // The callbacks cast this pointer straight back to CallbackRecorder, so it must point to
        // the recorder and not to the fixture.
        obj.pArg = &rec;
        ASSERT_EQ(mem->MemHeapOpen(&obj.hHeap, 4096, OSIO_FAB_SUBPOOL), 0);
        dir_ = home_ + "/t";
        ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        // Comes first because it still needs the object, its open heap and the thread descriptor,
        // all of which the following calls give up.
        OSIO_FreeFABs(&obj, td, "TearDown");
        mem->MemHeapClose(obj.hHeap);
        FakeRsm::Remove();
        VymTrcCapture(0);
        VymTrcClear();
        VymSetTraceMask(DAL_COMP, 0);
        DalThreadTerm();
        DalProcessTerm();
        ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
        EnvTest::TearDown();
    }

    // Gives a reference to the component's own record, not a copy.
    OSIO_Error& Last()
    {
        OSIO_Error* e = nullptr;
        DalGetLastOSIOError(&e);
        return *e;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string MakeFile(const std::string& name, const std::string& content)
    {
        std::string path = Path(name);
        // The temporary stream is destroyed at the end of this statement, so the content is
        // flushed and the file closed before the path is returned. An existing file of that name
        // is truncated.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // A missing file gives an empty string, just as an empty file does; Exists tells them apart.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // Descriptor numbers are reused, so true means only that something is open under this number
    // now.
    static bool IsOpenFd(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }
    // A closed file access block naming `name` (kept alive by the fixture).
    OSIO_FAB Fab(const std::string& name)
    {
        names_.push_back(name);
        OSIO_FAB f{};
        // The handles are set explicitly because the zero left by the initialiser could pass for
        // descriptor 0.
        f.hFile = OSIO_INVALID_HANDLE;
        f.hMapping = OSIO_INVALID_HANDLE;
        f.ME.pFileName = names_.back().data();
        return f;
    }
    const char* Keep(const std::string& text)
    {
        names_.push_back(text);
        return names_.back().c_str();
    }
    // The callback slots the tests want, calling into `rec`.
    void SetCallbacks(bool status, bool mount, bool respecify)
    {
        DalCallbackVecEx t{};
        t.Size = sizeof t;
        // The callbacks differ in signature and are cast to one slot type, so each must be called
        // through its real signature. An argument of false puts null in its slot.
        t.Basic.Slot[DAL_CB_STATUS] = status ? reinterpret_cast<DalCallbackFn>(CallbackRecorder::StatusCb) : nullptr;
        t.Basic.Slot[DAL_CB_MOUNT] = mount ? reinterpret_cast<DalCallbackFn>(CallbackRecorder::MountCb) : nullptr;
        t.Basic.Slot[DAL_CB_RESPECIFY] =
            respecify ? reinterpret_cast<DalCallbackFn>(CallbackRecorder::RespecifyCb) : nullptr;
        // A failed assertion here leaves only this helper; the calling test runs on.
        ASSERT_EQ(DalSetCallbacksEx(&t), 0);
    }
    // Options 1 and 2: find retries and their wait in seconds.
    static int16_t SetRetries(int retries, int wait)
    {
        // SetRetries(3, 0) passes "3" to option 1, then "0" to option 2. If the first is refused,
        // its code is returned and the second is not sent.
        int16_t rc = DalSetOption(1, std::to_string(retries).c_str());
        return rc ? rc : DalSetOption(2, std::to_string(wait).c_str());
    }
    uint32_t Open(OSIO_FAB& f, const char* option, int32_t mush = 0)
    {
        return OSIO_OpenFile(&obj, td, &f, option, mush, 0, "OpenTest");
    }
    uint32_t Write(OSIO_FAB& f, const std::string& data)
    {
        return OSIO_WriteFile(&obj, td, &f, data.data(), static_cast<uint32_t>(data.size()), "WriteTest");
    }
    uint32_t Read(OSIO_FAB& f, std::string* out, uint32_t length)
    {
        std::string buf(length, '\0');
        uint32_t r = OSIO_ReadFile(&obj, td, &f, buf.data(), length, "ReadTest");
        // On failure the caller's string is left alone. On success it gets all `length` bytes,
        // with nulls wherever the call stored nothing.
        if (r == 0)
            *out = buf;
        return r;
    }

    ENV_ThrdDesc* td = nullptr;
    OSIO_Object obj{};
    CallbackRecorder rec;
    std::string dir_;
    // A deque, because push_back does not move its existing strings: pointers given out by Fab and
    // Keep stay valid as more names are added. In a vector, growth could move short strings and
    // leave those pointers dangling.
    std::deque<std::string> names_;
};

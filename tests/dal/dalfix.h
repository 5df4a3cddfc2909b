// dalfix.h - file allocation started in a fresh environment for each test,
// a folder for the test's files, trace capture and a stand-in for removable
// storage management.
#pragma once

#include "dalvec.h"
#include "envfix.h"
#include "rsmsim.h"
#include "rsmvec.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Removable storage management as the tests want it: active or not, a
// device class for every path, a hook run while the DAL gate is held, and
// a last error to hand out.
struct FakeRsm {
    static FakeRsm* Current;
    int16_t Active = 0;   // RSM_IS_ACTIVE's answer: 0 active
    char DeviceClass = '1';
    int ClassCalls = 0;
    int ClearCalls = 0;
    std::function<void()> OnDeviceClass;
    RSM_ErrorRec LastError{};

    static int16_t IsActive() { return Current->Active; }
    static int16_t GetDeviceClass(const char*, RSM_DeviceRec* rec, void*, int32_t)
    {
        ++Current->ClassCalls;
        rec->DeviceType = Current->DeviceClass;
        if (Current->OnDeviceClass)
            Current->OnDeviceClass();
        return 0;
    }
    static int16_t GetLastError(RSM_ErrorRec** out)
    {
        *out = &Current->LastError;
        return 0;
    }
    static int16_t ClearError()
    {
        ++Current->ClearCalls;
        return 0;
    }
    // Fills the slots of component 22 in table A.
    void Install()
    {
        Current = this;
        auto* v = static_cast<RSM_PubFunc*>(VymCompVector(KQT_COMP_RSM));
        v->RSM_IS_ACTIVE = IsActive;
        v->RSM_GET_DEVICE_CLASS = GetDeviceClass;
        v->RSM_GET_LAST_ERROR = GetLastError;
        v->RSM_CLEAR_ERROR = ClearError;
    }
    static void Remove()
    {
        RsmSim::Remove();
        Current = nullptr;
    }
};
inline FakeRsm* FakeRsm::Current = nullptr;

inline std::vector<VymTrcRec> CapturedTraces()
{
    std::vector<VymTrcRec> out(VymTrcCount());
    for (size_t i = 0; i < out.size(); ++i)
        VymTrcGet(static_cast<int>(i), &out[i]);
    return out;
}

// Captured records of this kind whose text begins with `textPrefix`
// (and, when given, written under the function name `func`).
inline int CountTraces(const char* kind, const std::string& textPrefix, const char* func = nullptr)
{
    int n = 0;
    for (const VymTrcRec& r : CapturedTraces())
        if (std::strcmp(r.Kind, kind) == 0 && std::string(r.Text).rfind(textPrefix, 0) == 0 &&
            (!func || std::strcmp(r.Func, func) == 0))
            ++n;
    return n;
}

// Waits for `done` at most 10 seconds, so that a deadlock fails the test.
inline bool WaitFor(const std::function<bool()>& done)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class DalTest : public EnvTest {
protected:
    void SetUp() override
    {
        EnvTest::SetUp();
        ASSERT_EQ(VymCompStart(DAL_COMP, "RXvDAL00"), 0) << VymLastError();
        dal = static_cast<DAL_PubFunc*>(VymCompVector(DAL_COMP));
        dir_ = home_ + "/files";
        ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        FakeRsm::Remove();
        VymTrcCapture(0);
        VymTrcClear();
        EnvTest::TearDown();
    }

    DalDescBlk* Desc()
    {
        void* a = nullptr;
        env->EnvGetCompDB(0, DAL_COMP, &a);
        return static_cast<DalDescBlk*>(a);
    }
    ERR_ExtErr& Edata() { return env->EnvGetTLS()->Edata; }
    DalThrdBlk* ThreadBlock() { return static_cast<DalThrdBlk*>(env->EnvGetTLS()->pDalTb); }

    // A file of `size` bytes in the test's folder; its full name.
    std::string MakeFile(const std::string& name, size_t size)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    // Requests filled from texts (null DD name: a generated one).
    static DalExistParm Existing(uint8_t flags, const char* ddName, const std::string& file)
    {
        DalExistParm p{};
        p.Flags = flags;
        std::snprintf(p.DDName, sizeof p.DDName, "%s", ddName ? ddName : "");
        std::snprintf(p.FileName, sizeof p.FileName, "%s", file.c_str());
        return p;
    }
    static DalNewParm New(uint8_t flags, const char* ddName, const std::string& file)
    {
        DalNewParm p{};
        p.Flags = flags;
        std::snprintf(p.DDName, sizeof p.DDName, "%s", ddName);
        std::snprintf(p.FileName, sizeof p.FileName, "%s", file.c_str());
        return p;
    }
    int16_t AllocExisting(const char* ddName, const std::string& file, DalAllocMsg* msg = nullptr)
    {
        DalExistParm p = Existing(DAL_EXIST_ALLOCATE, ddName, file);
        DalAllocMsg m{};
        return dal->pDalAllocExisting(&p, msg ? msg : &m);
    }
    std::string FileOf(const char* ddName)
    {
        char* name = nullptr;
        if (dal->pDalFilenameFromDDName(ddName, &name) != 0 || !name)
            return "(none)";
        return name;
    }

    DAL_PubFunc* dal = nullptr;
    std::string dir_;
};

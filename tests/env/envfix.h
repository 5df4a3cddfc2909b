// envfix.h - a started environment in a fresh VYM_HOME for each test.
#pragma once

#include "vymhost.h"
#include "vymtest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

class EnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vymtest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        WriteRegistry();
        ASSERT_EQ(VymEnvStart(home_.c_str()), 0) << VymLastError();
        env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
        trc = static_cast<TRC_PubFunc*>(VymCompVector(KQT_COMP_TRC));
        err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
        mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    }
    void TearDown() override
    {
        VymFaultClearAll();
        VymEnvStop();
        if (checkLeaks_) {
            VymLeaks l{};
            VymLeakCounts(&l);
            EXPECT_EQ(l.Blocks, 0);
            EXPECT_EQ(l.VStgPages, 0);
            EXPECT_EQ(l.Heaps, 0);
            EXPECT_EQ(l.Filters, 0);
            EXPECT_EQ(l.Gates, 0);
            EXPECT_EQ(l.Libraries, 0);
            EXPECT_EQ(l.Threads, 0);
        }
        std::filesystem::remove_all(home_);
    }
    // A test may write its own registry.ini before the environment starts.
    virtual void WriteRegistry() {}
    // Tests that leave objects on purpose switch the leak check off.
    void SkipLeakCheck() { checkLeaks_ = false; }

    std::string home_;
    bool checkLeaks_ = true;
    ENV_PubFunc* env = nullptr;
    TRC_PubFunc* trc = nullptr;
    ERR_PubFunc* err = nullptr;
    MEM_PubFunc* mem = nullptr;
};

// A mode and owner for a file or folder that the environment must be able to
// trust: owned by the user or root, and not open to others beyond the rule.
struct TrustCase {
    const char* Name;
    mode_t Mode;
    bool Nobody;           // given to uid and gid 65534 (needs root)
    const char* Refusal;   // part of the message, or null when accepted
};

inline void PrintTo(const TrustCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Folders and files that no one else may write to.
inline const TrustCase kNoOtherWriteCases[] = {
    {"mine_0700", 0700, false, nullptr},
    {"mine_0755", 0755, false, nullptr},
    {"group_writable", 0770, false, "writable by group or others (mode 0770)"},
    {"other_writable", 0757, false, "writable by group or others (mode 0757)"},
    {"nobody_0700", 0700, true, "owned by uid 65534"},
    {"nobody_0755", 0755, true, "owned by uid 65534"},
};

// Files that must be the user's alone.
inline const TrustCase kOwnerOnlyCases[] = {
    {"mine_0600", 0600, false, nullptr},
    {"group_readable", 0640, false, "open to group or others (mode 0640"},
    {"other_readable", 0604, false, "open to group or others (mode 0604"},
    {"group_writable", 0620, false, "open to group or others (mode 0620"},
    {"nobody_0600", 0600, true, "owned by uid 65534"},
};

inline std::string TrustCaseName(const ::testing::TestParamInfo<TrustCase>& info)
{
    return info.param.Name;
}

// Cases of another owner need root to give the file away; elsewhere they skip.
inline bool TrustCaseNeedsRoot(const TrustCase& c)
{
    return c.Nobody && geteuid() != 0;
}
inline const char kNeedsRoot[] = "giving a file to another user (uid 65534) needs root";

// Gives `path` the case's mode and owner.
inline void ApplyTrustCase(const std::string& path, const TrustCase& c)
{
    ASSERT_EQ(chmod(path.c_str(), c.Mode), 0) << path;
    if (c.Nobody) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
    }
}

// `message` is empty when the case is accepted, else names `what` and the refusal.
inline void ExpectTrustOutcome(const std::string& message, const std::string& what, const TrustCase& c)
{
    if (!c.Refusal) {
        EXPECT_EQ(message, "");
        return;
    }
    EXPECT_NE(message.find(what), std::string::npos) << message;
    EXPECT_NE(message.find(c.Refusal), std::string::npos) << message;
}

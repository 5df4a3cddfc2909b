// envfix.h - a started environment in a fresh VYM_HOME for each test.
#pragma once

#include "vymhost.h"
#include "vymtest.h"

#include <gtest/gtest.h>

#include <filesystem>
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

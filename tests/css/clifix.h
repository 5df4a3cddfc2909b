// clifix.h - the fixture of the end-to-end tests of the catalog commands: a
// home whose directory holds DB aliases served by the fake driver, and the
// host program run on it.
#pragma once

#include "clirun.h"
#include "cssfix.h"

#include <initializer_list>
#include <string>

class CssCliBase : public CssTest {
protected:
    // Puts the DB alias records into the directory.
    void PutAliases(std::initializer_list<DSS_DBAliasRec> recs)
    {
        auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        for (DSS_DBAliasRec rec : recs)
            ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
    }
    // `vym ARGS`, sent to the test's batch.
    CliRun Run(const std::string& args) { return vym_.Run(args); }
    HomeSession vym_{home_};
    // `vym ARGS` exits with `exit` and prints exactly `output`.
    void Expect(const std::string& args, int exit, const std::string& output)
    {
        CliRun r = Run(args);
        EXPECT_EQ(r.Exit, exit) << args << "\n" << r.Output;
        EXPECT_EQ(r.Output, output) << args;
    }
    // `vym ARGS` exits with `exit` and prints `part` among its output.
    void ExpectHas(const std::string& args, int exit, const std::string& part)
    {
        CliRun r = Run(args);
        EXPECT_EQ(r.Exit, exit) << args << "\n" << r.Output;
        EXPECT_NE(r.Output.find(part), std::string::npos) << args << "\n" << r.Output;
    }
};

// test_orakeys - the keys of a mirrored schema through every Oracle release
// (clikeys.h): every key, a rowid key too, with its index and enabled; key
// columns paired with the parent columns they name; a unique key
// referenced.
#include "clikeys.h"
#include "envfix.h"

#include <string>

namespace {

class OraKeys : public EnvTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OraKeys, KeysReadAsTheSchemaWroteThem)
{
    std::string src;
    HomeSession vym(home_);   // the test's commands, in one vym
    ASSERT_EQ(BuildEndToEndBy(vym.Runner(), home_, kKeySchema, std::string(" --dbms oracle --release ") + GetParam(),
                              " --creator VYM", "ORA", &src),
              "");
    ExpectKeysAsWritten([&vym](const std::string& args) { return vym(args); }, "ORA", "VYM", true);
}

INSTANTIATE_TEST_SUITE_P(Releases, OraKeys, ::testing::Values("9.2.0", "9.0.1", "8.1.5", "8.0.3", "7.3"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = std::string("V") + i.param;
                             n.erase(std::remove(n.begin(), n.end(), '.'), n.end());
                             return n;
                         });

}  // namespace

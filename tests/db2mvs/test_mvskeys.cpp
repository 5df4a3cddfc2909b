// test_mvskeys - the keys of a mirrored schema through every DB2 for MVS
// release (clikeys.h): a relationship's columns in its parent key's order,
// one that references a unique key naming that key's index (5.1 and 6.1;
// 4.1 references primary keys only), a rowid key with its index, creators
// without the catalog's padding.
#include "clikeys.h"
#include "db2prog.h"
#include "envfix.h"

#include <string>

namespace {

struct MvsKeyRel {
    const char* name;
    bool uniqueKeys;   // relationships may reference a unique key
};

void PrintTo(const MvsKeyRel& r, std::ostream* os)
{
    *os << r.name;
}

const MvsKeyRel kMvsKeyRels[] = {{"6.1", true}, {"5.1", true}, {"4.1", false}};

class MvsKeys : public EnvTest, public ::testing::WithParamInterface<MvsKeyRel> {};

TEST_P(MvsKeys, KeysReadAsTheSchemaWroteThem)
{
    std::string src;
    HomeSession vym(home_);   // the test's commands, in one vym
    const bool unique = GetParam().uniqueKeys;
    ASSERT_EQ(BuildEndToEndBy(vym.Runner(), home_, unique ? kKeySchema : kKeySchemaPrimaryOnly,
                              std::string(" --dbms db2mvs --release ") + GetParam().name, " --creator VYM", "MVS",
                              &src),
              "");
    ExpectKeysAsWritten([&vym](const std::string& args) { return vym(args); }, "MVS", "VYM", unique);
}

INSTANTIATE_TEST_SUITE_P(Releases, MvsKeys, ::testing::ValuesIn(BuiltReleases(kMvsKeyRels, VYM_MVS_RELEASES)),
                         [](const ::testing::TestParamInfo<MvsKeyRel>& i) {
                             std::string n = std::string("M") + i.param.name;
                             n.erase(n.find('.'), 1);
                             return n;
                         });

}  // namespace

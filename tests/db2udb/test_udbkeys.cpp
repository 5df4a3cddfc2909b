// test_udbkeys - the keys of a mirrored schema through every DB2 UDB
// release (clikeys.h): a foreign key pairs each of its columns with the
// parent column it names, also when it names them in another order than
// the key's or names a unique key; a rowid key has its index; creators are
// listed without the catalog's padding; a table's checks are read. And
// what no mirror can hold is refused by name: an index on an expression, a
// foreign key to columns that are no key.
#include "clikeys.h"
#include "db2prog.h"
#include "envfix.h"

#include <string>
#include <vector>

namespace {

struct UdbKeyRel {
    const char* name;
};

void PrintTo(const UdbKeyRel& r, std::ostream* os)
{
    *os << r.name;
}

const UdbKeyRel kUdbKeyRels[] = {{"7.20"}, {"7.10"}, {"6.10"}, {"5.20"}, {"5.00"}};

class UdbKeys : public EnvTest, public ::testing::WithParamInterface<UdbKeyRel> {};

TEST_P(UdbKeys, KeysReadAsTheSchemaWroteThem)
{
    std::string src;
    HomeSession vym(home_);   // the test's commands, in one vym
    ASSERT_EQ(BuildEndToEndBy(vym.Runner(), home_, kKeySchema,
                              std::string(" --dbms db2udb --release ") + GetParam().name,
                              " --creator VYM", "UDB", &src),
              "");
    ExpectKeysAsWritten([&vym](const std::string& args) { return vym(args); }, "UDB", "VYM", true);
    // The table's check count is read, so its check comes with it.
    const std::string ddl = vym("catalog ddl UDB VYM.R");
    EXPECT_NE(ddl.find("checks: 1\n  check "), std::string::npos) << ddl;
}

INSTANTIATE_TEST_SUITE_P(Releases, UdbKeys, ::testing::ValuesIn(BuiltReleases(kUdbKeyRels, VYM_UDB_RELEASES)),
                         [](const ::testing::TestParamInfo<UdbKeyRel>& i) {
                             std::string n = std::string("R") + i.param.name;
                             n.erase(n.find('.'), 1);
                             return n;
                         });

// What the product cannot hold is refused, named, and nothing is written.
TEST(MirrorKeys, WhatNoCatalogHoldsIsRefusedByName)
{
    struct Case {
        const char* release;   // " --dbms FAMILY --release R"
        const char* schema;
        std::vector<std::string> says;
    } cases[] = {
        {" --dbms db2udb --release 7.20",
         "CREATE TABLE T (A INTEGER, B TEXT); CREATE INDEX lower_b ON T (lower(B));",
         {"lower_b", "expression"}},
        {" --dbms oracle --release 9.2.0",
         "CREATE TABLE T (A INTEGER, B TEXT); CREATE INDEX lower_b ON T (A, lower(B));",
         {"lower_b", "key column 2"}},
        {" --dbms db2mvs --release 6.1",
         "CREATE TABLE P (A INTEGER, B INTEGER); CREATE TABLE C (X INTEGER REFERENCES P (B));",
         {"of C references P (B)", "neither its primary key nor a unique key"}},
        {" --dbms db2mvs --release 4.1",
         "CREATE TABLE P (A INTEGER PRIMARY KEY, B INTEGER UNIQUE); CREATE TABLE C (X INTEGER REFERENCES P (B));",
         {"references a unique key of P", "4.1 references primary keys only"}},
    };
    char tmpl[] = "/tmp/vym-mirkeys-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string home = tmpl;
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.release);
        const std::string src = home + "/s" + std::to_string(++n) + ".sqlite", out = home + "/m.sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, k.schema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        CliRun r = RunVym(home, std::string("fixture mirror") + k.release + " '" + src + "' '" + out + "'");
        EXPECT_NE(r.Exit, 0) << r.Output;
        for (const std::string& s : k.says)
            EXPECT_NE(r.Output.find(s), std::string::npos) << s << "\n" << r.Output;
        EXPECT_NE(access(out.c_str(), F_OK), 0);
    }
    std::filesystem::remove_all(home);
}

}  // namespace

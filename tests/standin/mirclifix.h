// mirclifix.h - the fixture of the `vym fixture mirror` tests: sources made
// of SQL, each mirrored for a release (built once and copied, MirrorFixture)
// with an alias on it, the commands run in one vym.
#pragma once

#include "clirun.h"
#include "prcfix.h"
#include "vymmirror.h"

#include <filesystem>
#include <string>

class FixtureCliTest : public PrcTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        PrcTest::SetUp();
        src_ = home_ + "/src.sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // A new SQLite source made of `sql`.
    std::string Source(const std::string& name, const std::string& sql)
    {
        const std::string path = home_ + "/" + name + ".sqlite";
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        return path;
    }
    // `src` mirrored for `rel` and an alias on the mirror (its name
    // returned); what the mirror said in `said`.
    std::string MirrorAlias(const vymmirror::Release& rel, const std::string& src, std::string* said = nullptr)
    {
        const std::string alias = "MA" + std::to_string(++mirrors_), out = home_ + "/" + alias + ".sqlite";
        const std::string release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
        CliRun r = MirrorFixtureBy(vym_.Runner(), release, src, out);
        EXPECT_EQ(r.Exit, 0) << What(rel) << ": " << r.Output;
        if (said)
            *said = r.Output;
        EXPECT_EQ(vym_.Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << What(rel);
        return alias;
    }
    static std::string What(const vymmirror::Release& rel) { return std::string(rel.familyName) + " " + rel.name; }
    static std::string Creator(const vymmirror::Release& rel) { return rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM"; }
    std::string src_;
    int mirrors_ = 0;
};

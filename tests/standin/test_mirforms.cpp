// test_mirforms - index forms that SQLite and PostgreSQL take, in the mirror
// of every release: an index naming one column twice (once with a
// collation) and a descending one are listed with their key as the catalog
// gives it, beside the table's other indexes, exit 0.
#include "clirun.h"
#include "prcfix.h"
#include "vymmirror.h"

#include <string>

namespace {

const char kFormsSource[] =
    "CREATE TABLE d (a INTEGER PRIMARY KEY, name VARCHAR(20), f INTEGER);"
    "CREATE INDEX d_ci ON d (name COLLATE NOCASE, name);"
    "CREATE INDEX d_ff ON d (f, f);"
    "CREATE INDEX d_fd ON d (f DESC, name);";

class MirrorForms : public PrcTest {
protected:
    HomeSession vym_{home_};
};

// The key of index `name` in a --tsv listing ("" when it is not listed).
std::string KeyOf(const std::string& out, const std::string& name)
{
    const size_t at = out.find("\n" + name + "\t");
    if (at == std::string::npos)
        return "";
    const size_t end = out.find('\n', at + 1);
    const std::string line = out.substr(at + 1, end - at - 1);
    return line.substr(line.rfind('\t') + 1);
}

TEST_F(MirrorForms, AColumnTwiceAndADescendingColumnAreListedInEveryRelease)
{
    const std::string src = home_ + "/forms.sqlite";
    ASSERT_EQ(SqliteRun(src, kFormsSource), "");
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string what = std::string(rel.familyName) + " " + rel.name;
        const std::string alias = "F" + std::to_string(++n), out = home_ + "/" + alias + ".sqlite";
        const std::string release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
        ASSERT_EQ(MirrorFixtureBy(vym_.Runner(), release, src, out).Exit, 0) << what;
        ASSERT_EQ(vym_.Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << what;
        const std::string creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
        CliRun r = vym_.Run("catalog indexes " + alias + " " + creator + ".d --tsv");
        ASSERT_EQ(r.Exit, 0) << what << ": " << r.Output;
        for (const char* name : {"d_ci", "d_ff", "d_fd"}) {
            const std::string key = KeyOf(r.Output, name);
            const std::string col = std::string(name) == "d_ci" ? "name" : "f";
            EXPECT_EQ(key.rfind(col + " ", 0), 0u) << what << " " << name << ": " << r.Output;
            if (std::string(name) != "d_fd")
                EXPECT_NE(key.find("," + col + " "), std::string::npos) << what << " " << name << ": " << r.Output;
        }
    }
}

}  // namespace

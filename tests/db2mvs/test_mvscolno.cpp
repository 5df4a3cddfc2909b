// test_mvscolno - the column numbers, key counts and check columns of a
// damaged DB2 for MVS catalog, in every release, through the host program:
// a column numbered 0 is a damaged column, never a table without it; a
// foreign key's columns are found by their numbers across a gap a dropped
// column left; a foreign key naming one column twice, a key column whose
// row is gone and a check on a column the table has not are named, never
// answered as another key or check.
#include "clirun.h"
#include "db2prog.h"

#include <string>
#include <vector>

namespace {

// A two-column key on p, a foreign key of d on it behind a column that can
// be dropped (w), a check on one column of d.
const char kSource[] =
    "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, c VARCHAR(10), PRIMARY KEY (a, b));"
    "CREATE TABLE d (x INTEGER PRIMARY KEY, w VARCHAR(8), pa INTEGER NOT NULL, pb INTEGER NOT NULL,"
    " z VARCHAR(20) CHECK (z <> ''), amt DECIMAL(9,2),"
    " CONSTRAINT fk_d_p FOREIGN KEY (pa, pb) REFERENCES p (a, b));";

struct ColNoRelease {
    const char* name;   // as `--release` takes it
};

void PrintTo(const ColNoRelease& r, std::ostream* os)
{
    *os << r.name;
}

const ColNoRelease kColNoReleases[] = {{"6.1"}, {"5.1"}, {"4.1"}};

std::vector<ColNoRelease> ColNoReleases()
{
    return BuiltReleases(kColNoReleases, VYM_MVS_RELEASES);
}

class MvsColumnNumbers : public Db2Test, public ::testing::WithParamInterface<ColNoRelease> {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
};

// Each damage with the command that meets it (on its table): the answer it
// must give (exit status, lines it holds) and a line it must not hold (the
// answer the damage gave before it was named).
TEST_P(MvsColumnNumbers, DamagedNumbersCountsAndCheckColumnsAreNamedOrReadByNumber)
{
    const std::string d = "lower(tbname) = 'd'";
    const std::string lastFk = "(SELECT rowid FROM mvs_sysforeignkeys WHERE " + d + " ORDER BY colseq DESC LIMIT 1)";
    const std::string firstFkNo = "(SELECT colno FROM mvs_sysforeignkeys WHERE " + d + " ORDER BY colseq LIMIT 1)";
    struct Case {
        std::string damage, command, table;
        int exit;
        std::vector<std::string> lines;
        std::string never;
    } cases[] = {
        {"UPDATE mvs_syscolumns SET colno = 0 WHERE " + d + " AND name = 'amt'", "columns", "VYM.d", 1,
         {"code 7068", "(Damaged column VYM.d.amt: number 0)"}, ""},
        // The gap a dropped column leaves: the key stays on its columns.
        {"DELETE FROM mvs_syscolumns WHERE " + d + " AND name = 'w'", "rels", "VYM.d", 0,
         {"dependent  ", "pa,pb -> a,b"}, "pb,z"},
        {"UPDATE mvs_sysforeignkeys SET colno = " + firstFkNo + " WHERE rowid = " + lastFk, "rels", "VYM.d", 0,
         {"vym: relationship fk_d_p of VYM.d left out: its key rows break the catalog"}, "pa,pa"},
        // The last key column's row gone: fewer key columns than KEYCOLUMNS.
        {"DELETE FROM mvs_syscolumns WHERE lower(tbname) = 'p' AND name = 'b'", "keys", "VYM.p", 1,
         {"code 7007", "(Tbl=p KeyColumns=2 KeySeq=2 Missing)"}, ""},
        {"UPDATE mvs_syscheckdep SET colname = 'zz' WHERE " + d, "ddl", "VYM.d", 1, {"code 7"}, "type=T"},
    };
    const std::string release = std::string("--dbms db2mvs --release ") + GetParam().name;
    const std::string src = home_ + "/colno.sqlite";
    ASSERT_EQ(SqliteRun(src, kSource), "");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        // An alias of its own: the directory keeps the relationships it read
        // of an alias.
        const std::string alias = "M" + std::to_string(++n);
        ASSERT_EQ(DamagedMirror(vym_, release + " --creator VYM", release, src, home_ + "/" + alias + ".sqlite",
                                c.damage, alias),
                  "");
        const CliRun r = vym_.Run("catalog " + c.command + " " + alias + " " + c.table);
        EXPECT_EQ(r.Exit, c.exit) << r.Output;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.Output.find(line), std::string::npos) << line << "\n" << r.Output;
        if (!c.never.empty())
            EXPECT_EQ(r.Output.find(c.never), std::string::npos) << r.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, MvsColumnNumbers, ::testing::ValuesIn(ColNoReleases()),
                         [](const ::testing::TestParamInfo<ColNoRelease>& i) {
                             std::string s = i.param.name;
                             s.erase(s.find('.'), 1);
                             return "Mvs" + s;
                         });

}  // namespace

// test_mirprec - a column's precision, scale or length that no column of its
// type can have, in the mirror of every release: `columns` and `ddl` fail
// alike naming the table, the column and the value; a value the family's
// catalog may hold (Oracle's negative scale, a scale past the precision, a
// NUMBER without precision) is read as it stands.
#include "clirun.h"
#include "prcfix.h"
#include "vymmirror.h"

#include <cstring>
#include <string>

namespace {

class MirrorPrecision : public PrcTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        PrcTest::SetUp();
        src_ = home_ + "/prec.sqlite";
        ASSERT_EQ(SqliteRun(src_, "CREATE TABLE d (a INTEGER PRIMARY KEY, c DECIMAL(10,2), v VARCHAR(20), f REAL)"), "");
    }
    static bool Db2(const vymmirror::Release& rel) { return rel.family == 'C' || rel.family == '2'; }
    // The column row of d.`col` in the release's catalog with `set` applied.
    static std::string Damage(const vymmirror::Release& rel, const std::string& col, const std::string& set)
    {
        if (rel.family == 'C')
            return "UPDATE udb_columns SET " + set + " WHERE lower(tabname) = 'd' AND lower(colname) = '" + col + "'";
        if (rel.family == '2')
            return "UPDATE mvs_syscolumns SET " + set + " WHERE lower(tbname) = 'd' AND lower(name) = '" + col + "'";
        return "UPDATE cat_column SET " + set + " WHERE name = '" + col +
               "' AND obj_id = (SELECT obj_id FROM cat_object WHERE name = 'd')";
    }
    std::string src_;
    int mirrors_ = 0;
};

TEST_F(MirrorPrecision, AValueNoColumnOfItsTypeCanHaveIsADamagedColumnInEveryOperation)
{
    struct Case {
        const char* what;
        const char* families;   // the DBMSType letters the case applies to
        const char* col;
        const char* set;        // DB2's precision is the length of its column row
        const char* shown;      // in the message; null: a value the catalog may hold
    } cases[] = {
        {"negative precision and scale", "O", "c", "precision = -5, scale = -3", "precision -5"},
        // Informix holds both in one encoded length, SQL Server 6.5 and
        // Sybase in tiny integers: named as the catalog gives them
        {"negative precision and scale", "GSI", "c", "precision = -5, scale = -3", ""},
        {"scale past the precision", "GSI", "c", "precision = 5, scale = 40", "scale 40"},
        {"scale past the precision", "C2", "c", "length = 5, scale = 40", "scale 40"},
        {"length past what a column holds", "O", "v", "length = 70000", "length 70000"},
        {"FLOAT of negative binary digits", "O", "f", "precision = -1", "precision -1"},
        {"scale below what a byte holds", "O", "c", "precision = 5, scale = -128", "scale -128"},
        // what an Oracle catalog holds
        {"scale past the precision", "O", "c", "precision = 5, scale = 40", nullptr},
        {"negative scale", "O", "c", "precision = 5, scale = -84", nullptr},
        {"NUMBER without precision", "O", "c", "precision = 0, scale = 0", nullptr},
    };
    for (const Case& k : cases)
        for (const vymmirror::Release& rel : vymmirror::Releases()) {
            if (!std::strchr(k.families, rel.family))
                continue;
            const std::string what = std::string(rel.familyName) + " " + rel.name + " " + k.what;
            const std::string alias = "P" + std::to_string(++mirrors_), out = home_ + "/" + alias + ".sqlite";
            const std::string release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
            ASSERT_EQ(MirrorFixtureBy(vym_.Runner(), release, src_, out).Exit, 0) << what;
            ASSERT_EQ(SqliteRun(out, Damage(rel, k.col, k.set)), "") << what;
            ASSERT_EQ(vym_.Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << what;
            const std::string creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
            const std::string message = "Damaged column " + creator + ".d." + k.col + ": " + (k.shown ? k.shown : "");
            for (const char* op : {"columns", "ddl"}) {
                CliRun r = vym_.Run(std::string("catalog ") + op + " " + alias + " " + creator + ".d");
                EXPECT_EQ(r.Exit, k.shown ? 1 : 0) << what << " " << op << ": " << r.Output;
                EXPECT_EQ(r.Output.find(message) != std::string::npos, k.shown != nullptr)
                    << what << " " << op << ": " << r.Output;
            }
        }
}

}  // namespace

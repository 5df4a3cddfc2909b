// A relationship that cannot be built, in every release's mirror: each form
// of damage to one foreign key (of d on p) asked through every catalog
// command that answers relationships. Requests that answer a table's
// relationships as a whole fail by name (exit 1, the relationship and its
// code on standard error, no answer printed as if whole), rels as the
// others; the listing fks leaves it out with the one warning form and lists
// the sound ones, exit 0. A sound pair of tables beside it (s
// and its child sc) answers as in the undamaged mirror.
#include "clirun.h"
#include "prcfix.h"
#include "vymmirror.h"

#include <filesystem>
#include <map>

namespace {

const char* const kSource =
    "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, c VARCHAR(10), PRIMARY KEY (a, b));"
    "CREATE TABLE d (x INTEGER PRIMARY KEY, pa INTEGER NOT NULL, pb INTEGER NOT NULL,"
    " CONSTRAINT fk_d_p FOREIGN KEY (pa, pb) REFERENCES p (a, b));"
    "CREATE TABLE s (k INTEGER PRIMARY KEY, v VARCHAR(5));"
    "CREATE TABLE sc (id INTEGER PRIMARY KEY, k INTEGER, CONSTRAINT fk_sc_s FOREIGN KEY (k) REFERENCES s (k));"
    "CREATE VIEW pv AS SELECT a, b FROM p;";

// One form of damage to a relationship of d (fk_d_p unless `rel` says), as
// each family's catalog holds it; or a relationship defined in the
// directory (`reldef`, the words after the alias: C the creator).
struct Damage {
    const char* what;
    const char* cat;   // the catalog every family but DB2 holds
    const char* udb;
    const char* mvs;
    const char* rel = "fk_d_p";
    const char* reldef = nullptr;
};

#define D_OBJ "(SELECT obj_id FROM cat_object WHERE name = 'd')"
#define P_OBJ "(SELECT obj_id FROM cat_object WHERE name = 'p')"
const Damage kDamages[] = {
    {"a key column row deleted",
     "DELETE FROM cat_fkey_col WHERE rowid = (SELECT max(rowid) FROM cat_fkey_col WHERE fk_id = "
     "(SELECT fk_id FROM cat_fkey WHERE obj_id = " D_OBJ "))",
     "DELETE FROM udb_keycoluse WHERE rowid = (SELECT max(rowid) FROM udb_keycoluse WHERE lower(tabname) = 'd' AND "
     "constname IN (SELECT constname FROM udb_references WHERE lower(tabname) = 'd'))",
     "DELETE FROM mvs_sysforeignkeys WHERE rowid = (SELECT max(rowid) FROM mvs_sysforeignkeys WHERE lower(tbname) = "
     "'d')"},
    {"the parent missing", "UPDATE cat_fkey SET ref_obj_id = 99999 WHERE obj_id = " D_OBJ,
     "UPDATE udb_references SET reftabname = 'zz' WHERE lower(tabname) = 'd'",
     "UPDATE mvs_sysrels SET reftbname = 'zz' WHERE lower(tbname) = 'd'"},
    {"the parent a view",
     "UPDATE cat_fkey SET ref_obj_id = (SELECT obj_id FROM cat_object WHERE name = 'pv') WHERE obj_id = " D_OBJ,
     "UPDATE udb_references SET reftabname = 'pv' WHERE lower(tabname) = 'd'",
     "UPDATE mvs_sysrels SET reftbname = 'pv' WHERE lower(tbname) = 'd'"},
    // (A number no column can have: a length would do in most releases, but
    // SQL Server 6.5's and Sybase 11's catalogs keep it in one byte.)
    {"a key column damaged", "UPDATE cat_column SET col_no = 0 WHERE name = 'pa' AND obj_id = " D_OBJ,
     "UPDATE udb_columns SET colno = -1 WHERE lower(tabname) = 'd' AND colname = 'pa'",
     "UPDATE mvs_syscolumns SET colno = 0 WHERE lower(tbname) = 'd' AND name = 'pa'"},
    // The parent key's last column out of the key (DB2 for MVS: the row of
    // its index's key).
    {"the parent key shorter",
     "UPDATE cat_column SET pk_pos = 0 WHERE pk_pos = 2 AND obj_id = " P_OBJ,
     "DELETE FROM udb_keycoluse WHERE rowid = (SELECT max(rowid) FROM udb_keycoluse WHERE lower(tabname) = 'p' AND "
     "constname IN (SELECT constname FROM udb_tabconst WHERE lower(tabname) = 'p' AND type = 'P'))",
     "DELETE FROM mvs_syskeys WHERE rowid = (SELECT max(rowid) FROM mvs_syskeys WHERE ixname IN "
     "(SELECT name FROM mvs_sysindexes WHERE lower(tbname) = 'p' AND uniquerule = 'P'))"},
    {"a directory relationship on a view", "", "", "", "DIR_V", "C.d C.pv DIR_V --dep-cols pa,pb --par-cols a,b"},
};
#undef D_OBJ
#undef P_OBJ

// The commands over the damaged table d (and p, its parent), as a whole.
std::vector<std::string> WholeCommands(const std::string& a, const std::string& c)
{
    return {"rels " + a + " " + c + ".d --tsv",
            "rels " + a + " " + c + ".d --all --tsv",
            "related " + a + " " + c + ".d --tsv",
            "related " + a + " " + c + ".d --among " + c + ".p " + c + ".s --tsv",
            "merge " + a + " " + c + ".p " + c + ".d " + c + ".s " + c + ".sc --tsv",
            "merge " + a + " " + c + ".p " + c + ".d --keys --tsv",
            "ddl " + a + " " + c + ".d --with rels"};
}

// The commands over the sound tables s and sc.
std::vector<std::string> SoundCommands(const std::string& a, const std::string& c)
{
    return {"rels " + a + " " + c + ".s --tsv",
            "rels " + a + " " + c + ".sc --all --tsv",
            "related " + a + " " + c + ".s --tsv",
            "related " + a + " " + c + ".s --among " + c + ".sc --tsv",
            "merge " + a + " " + c + ".s " + c + ".sc --keys --tsv",
            "ddl " + a + " " + c + ".sc --with rels",
            "keys " + a + " " + c + ".s --tsv"};
}

// The commands over p and its view, which read the damaged catalog but
// answer no relationship: the undamaged answer, or a failure with its code.
std::vector<std::string> NearCommands(const std::string& a, const std::string& c)
{
    return {"view " + a + " " + c + ".pv --tsv", "keys " + a + " " + c + ".p --tsv"};
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// A relationship's row of tab-separated output with its key columns empty
// (they end rels and merge --keys rows).
bool EmptyKeyRow(const std::string& out)
{
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.find("fk_") != std::string::npos && line.find('\t') != std::string::npos &&
            line.size() >= 2 && line.compare(line.size() - 2, 2, "\t\t") == 0)
            return true;
    return false;
}

// A family and a damage: each runs as a test of its own.
class RelRuleTest : public PrcTest, public ::testing::WithParamInterface<std::tuple<char, int>> {
protected:
    HomeSession vym_{home_};
    std::string src_;

    std::string Creator(const vymmirror::Release& rel) { return rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM"; }
    std::string Args(const vymmirror::Release& rel)
    {
        return std::string(" --dbms ") + rel.family + " --release " + rel.name;
    }

    // `rel`'s mirror under the alias `alias`, `damage` run on it first.
    void Mirror(const vymmirror::Release& rel, const std::string& alias, const std::string& damage)
    {
        if (src_.empty()) {
            src_ = home_ + "/src.sqlite";
            ASSERT_EQ(SqliteRun(src_, kSource), "");
        }
        ASSERT_EQ(DamagedMirror(vym_, Args(rel), Args(rel), src_, home_ + "/" + alias + ".sqlite", damage, alias), "")
            << rel.familyName << " " << rel.name;
    }

    // The rule for a request over d as a whole (rels too): the undamaged
    // answer, or exit 1 naming fk_d_p and its code, never a left-out form.
    void CheckWhole(const std::string& at, const std::string& command, const CliRun& r, const std::string& clean,
                    const std::string& rel)
    {
        if (r.Exit == 0 && r.Output == clean)
            return;
        EXPECT_FALSE(EmptyKeyRow(r.Output)) << at << command << "\n" << r.Output;
        EXPECT_EQ(r.Exit, 1) << at << command << "\n" << r.Output << "\nundamaged:\n" << clean;
        EXPECT_TRUE(Has(r.Output, "relationship " + rel + " of ")) << at << command << "\n" << r.Output;
        EXPECT_TRUE(Has(r.Output, " cannot be built: code 70")) << at << command << "\n" << r.Output;
        EXPECT_FALSE(Has(r.Output, " left out")) << at << command << "\n" << r.Output;
        // Nothing printed as if whole: no relationship row of the damaged one.
        EXPECT_FALSE(Has(r.Output, "\t" + rel + "\t")) << at << command << "\n" << r.Output;
        if (command.rfind("ddl ", 0) == 0)
            EXPECT_FALSE(Has(r.Output, "tables: ")) << at << command << "\n" << r.Output;
    }
};

TEST_P(RelRuleTest, ARelationshipThatCannotBeBuiltFailsByNameOrIsLeftOutNamed)
{
    const auto [family, which] = GetParam();
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        if (rel.family != family)
            continue;
        const std::string c = Creator(rel), clean = "CLEAN" + std::to_string(++n);
        ASSERT_NO_FATAL_FAILURE(Mirror(rel, clean, ""));
        std::map<std::string, CliRun> want;
        for (const auto& list : {WholeCommands(clean, c), SoundCommands(clean, c), NearCommands(clean, c)})
            for (const std::string& command : list) {
                want[command] = vym_.Run("catalog " + command);
                ASSERT_EQ(want[command].Exit, 0) << rel.name << " " << command << "\n" << want[command].Output;
            }
        {
            const Damage& dmg = kDamages[which];
            const std::string alias = "DAMG" + std::to_string(n) + std::to_string(which);
            const std::string at = std::string(rel.familyName) + " " + rel.name + ", " + dmg.what + ": ";
            const char* sql = rel.family == 'C' ? dmg.udb : rel.family == '2' ? dmg.mvs : dmg.cat;
            ASSERT_NO_FATAL_FAILURE(Mirror(rel, alias, sql));
            if (dmg.reldef) {
                const CliRun r = vym_.Run("catalog reldef add " + alias + " " + ReplaceEach(dmg.reldef, {"C."}, {c + "."}));
                ASSERT_EQ(r.Exit, 0) << at << r.Output;
            }
            auto cleanOf = [&](const std::string& command) {
                return ReplaceEach(want.at(ReplaceEach(command, {alias}, {clean})).Output, {clean}, {alias});
            };
            for (const std::string& command : WholeCommands(alias, c))
                CheckWhole(at, command, vym_.Run("catalog " + command), cleanOf(command), dmg.rel);
            for (const std::string& command : SoundCommands(alias, c)) {
                CliRun r = vym_.Run("catalog " + command);
                EXPECT_EQ(r.Exit, 0) << at << command << "\n" << r.Output;
                EXPECT_EQ(r.Output, cleanOf(command)) << at << command;
            }
            for (const std::string& command : NearCommands(alias, c)) {
                CliRun r = vym_.Run("catalog " + command);
                if (r.Exit != 0 || r.Output != cleanOf(command)) {
                    EXPECT_EQ(r.Exit, 1) << at << command << "\n" << r.Output;
                    EXPECT_TRUE(Has(r.Output, "code 70")) << at << command << "\n" << r.Output;
                }
            }
            // fks lists the sound one; the damaged one is left out in the
            // warning form, named with its code and record, where rels of d
            // fails, else listed; never the whole list failed.
            const std::string rel = dmg.rel;
            const bool relsFails = vym_.Run("catalog rels " + alias + " " + c + ".d --tsv").Exit != 0;
            CliRun r = vym_.Run("catalog fks " + alias + " --tsv");
            EXPECT_EQ(r.Exit, 0) << at << "fks\n" << r.Output;
            EXPECT_TRUE(Has(r.Output, "\nfk_sc_s\t")) << at << "fks\n" << r.Output;
            EXPECT_NE(Has(r.Output, "\n" + rel + "\t"), relsFails) << at << "fks\n" << r.Output;
            EXPECT_EQ(Has(r.Output, "vym: warning: foreign key " + rel + " of " + c + ".d left out: code 70"), relsFails)
                << at << "fks\n" << r.Output;
            if (relsFails)
                EXPECT_TRUE(Has(r.Output, "(Rel=" + rel)) << at << "fks\n" << r.Output;
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<char, int>>& info)
{
    const auto [family, which] = info.param;
    for (const vymmirror::Release& rel : vymmirror::Releases())
        if (rel.family == family) {
            std::string name = std::string(rel.familyName) + "_" + kDamages[which].what;
            for (char& ch : name)
                if (!std::isalnum(static_cast<unsigned char>(ch)))
                    ch = '_';
            return name;
        }
    return "unknown";
}

INSTANTIATE_TEST_SUITE_P(Families, RelRuleTest,
                         ::testing::Combine(::testing::Values('O', 'G', 'S', 'I', 'C', '2'),
                                            ::testing::Range(0, static_cast<int>(std::size(kDamages)))),
                         CaseName);

}   // namespace

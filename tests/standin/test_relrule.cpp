// A relationship that cannot be built, in every release's mirror: each form
// of damage to one foreign key (of d on p) asked through every catalog
// command that answers relationships. Each answers the others whole and
// leaves the damaged one out, named on standard error with its code (exit 0,
// never a row of it or one without key columns); fks leaves it out in the
// same warning form exactly where rels does. A sound pair of tables beside
// it (s and its child sc) answers as in the undamaged mirror. One test per
// family: each release's undamaged mirror and its answers are made once for
// every damage, and the commands run in one vym batch process.
#include "clirun.h"
#include "prcfix.h"
#include "vymmirror.h"

#include <cstring>
#include <filesystem>
#include <map>

namespace {

const char* const kSource =
    "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, c VARCHAR(10), PRIMARY KEY (a, b));"
    "CREATE TABLE d (x INTEGER PRIMARY KEY, pa INTEGER NOT NULL, pb INTEGER NOT NULL,"
    " CONSTRAINT fk_d_p FOREIGN KEY (pa, pb) REFERENCES p (a, b));"
    "CREATE TABLE s (k INTEGER PRIMARY KEY, v VARCHAR(5));"
    "CREATE TABLE sc (id INTEGER PRIMARY KEY, k INTEGER, CONSTRAINT fk_sc_s FOREIGN KEY (k) REFERENCES s (k));"
    "CREATE VIEW pv AS SELECT a, b FROM p;"
    // Views over part of a key: a composite primary key, a composite unique
    // key; and one showing a whole key.
    "CREATE TABLE pages (site_id INTEGER NOT NULL, slug VARCHAR(20) NOT NULL, title VARCHAR(20),"
    " PRIMARY KEY (site_id, slug));"
    "CREATE TABLE tags (a INTEGER NOT NULL, b INTEGER NOT NULL, n VARCHAR(5), CONSTRAINT tags_ab UNIQUE (a, b));"
    "CREATE VIEW pages_v AS SELECT site_id, title FROM pages;"
    "CREATE VIEW tags_v AS SELECT a, n FROM tags;"
    "CREATE VIEW s_v AS SELECT k, v FROM s;";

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
    const char* families = nullptr;   // the families it is tried in (null: every one)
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
    // A key row naming a column number past its table, on either side (SQL
    // Server's and Sybase's catalogs key by column number).
    {"a dependent key row naming a column past its table",
     "UPDATE cat_fkey_col SET col_no = 9 WHERE seq = 2 AND fk_id = (SELECT fk_id FROM cat_fkey WHERE obj_id = " D_OBJ ")",
     "", "", "fk_d_p", nullptr, "GS"},
    {"a parent key row naming a column past its table",
     "UPDATE cat_fkey_col SET ref_col_no = 9 WHERE seq = 2 AND fk_id = (SELECT fk_id FROM cat_fkey WHERE obj_id = " D_OBJ
     ")",
     "", "", "fk_d_p", nullptr, "GS"},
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

// A family: every damage to each of its releases' mirrors.
class RelRuleTest : public PrcTest, public ::testing::WithParamInterface<char> {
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

    // The rule for a request over d: the undamaged answer, or exit 0 with
    // the damaged relationship left out, named with its code, and no row of
    // it.
    void CheckLeftOut(const std::string& at, const std::string& command, const CliRun& r, const std::string& clean,
                      const std::string& rel)
    {
        if (r.Exit == 0 && r.Output == clean)
            return;
        EXPECT_FALSE(EmptyKeyRow(r.Output)) << at << command << "\n" << r.Output;
        EXPECT_FALSE(Has(r.Output, ".d cannot be built") || Has(r.Output, ".p cannot be built"))
            << at << command << "\n" << r.Output;
        // A table of the request that cannot be read itself (its own
        // column damaged: ddl of d) fails with its code, the relationship
        // still named as left out.
        if (r.Exit != 0 && Has(r.Output, "vym: warning: relationship " + rel + " of ")) {
            EXPECT_EQ(r.Exit, 1) << at << command << "\n" << r.Output;
            EXPECT_TRUE(Has(r.Output, "rc=70")) << at << command << "\n" << r.Output;
            return;
        }
        EXPECT_EQ(r.Exit, 0) << at << command << "\n" << r.Output << "\nundamaged:\n" << clean;
        EXPECT_TRUE(Has(r.Output, "vym: warning: relationship " + rel + " of ")) << at << command << "\n" << r.Output;
        EXPECT_TRUE(Has(r.Output, " left out: ")) << at << command << "\n" << r.Output;
        EXPECT_TRUE(Has(r.Output, "code 70")) << at << command << "\n" << r.Output;
        // No relationship row of the damaged one.
        EXPECT_FALSE(Has(r.Output, "\t" + rel + "\t") || Has(r.Output, "\n" + rel + "\t")) << at << command << "\n"
                                                                                           << r.Output;
    }
};

// A view over part of a key (of a composite primary or unique key) shows
// its index as partial, never unique, in every command that prints a view's
// indexes; a view over a whole key keeps it unique.
void CheckPartialViews(VymSession& batch, const vymmirror::Release& rel, const std::string& alias, const std::string& c)
{
    const std::string at = std::string(rel.familyName) + " " + rel.name + ": ";
    for (const char* view : {"pages_v", "tags_v"}) {
        CliRun r = batch.Run("catalog indexes " + alias + " " + c + "." + view + " --tsv");
        ASSERT_EQ(r.Exit, 0) << at << view << "\n" << r.Output;
        EXPECT_FALSE(Has(r.Output, "\tYES\t")) << at << view << "\n" << r.Output;
        EXPECT_TRUE(Has(r.Output, "\tPARTIAL\t")) << at << view << "\n" << r.Output;
        r = batch.Run("catalog view " + alias + " " + c + "." + view + " --tsv");
        ASSERT_EQ(r.Exit, 0) << at << view << "\n" << r.Output;
        EXPECT_FALSE(Has(r.Output, "UNIQUE")) << at << view << "\n" << r.Output;
        EXPECT_FALSE(Has(r.Output, "PRIMARY_KEY\t")) << at << view << "\n" << r.Output;
        EXPECT_TRUE(Has(r.Output, "\tPARTIAL ")) << at << view << "\n" << r.Output;
    }
    CliRun r = batch.Run("catalog indexes " + alias + " " + c + ".s_v --tsv");
    ASSERT_EQ(r.Exit, 0) << at << "s_v\n" << r.Output;
    EXPECT_FALSE(Has(r.Output, "PARTIAL")) << at << "s_v\n" << r.Output;
}

TEST_P(RelRuleTest, ARelationshipThatCannotBeBuiltIsLeftOutNamedAndTheOthersAnswered)
{
    const char family = GetParam();
    VymSession batch(home_);
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        if (rel.family != family)
            continue;
        const std::string c = Creator(rel), clean = "CLEAN" + std::to_string(++n);
        ASSERT_NO_FATAL_FAILURE(Mirror(rel, clean, ""));
        std::map<std::string, CliRun> want;
        for (const auto& list : {WholeCommands(clean, c), SoundCommands(clean, c), NearCommands(clean, c)})
            for (const std::string& command : list) {
                want[command] = batch.Run("catalog " + command);
                ASSERT_EQ(want[command].Exit, 0) << rel.name << " " << command << "\n" << want[command].Output;
            }
        ASSERT_NO_FATAL_FAILURE(CheckPartialViews(batch, rel, clean, c));
        for (int which = 0; which < static_cast<int>(std::size(kDamages)); ++which) {
            const Damage& dmg = kDamages[which];
            if (dmg.families && !std::strchr(dmg.families, family))
                continue;
            const std::string alias = "DAMG" + std::to_string(n) + std::to_string(which);
            const std::string at = std::string(rel.familyName) + " " + rel.name + ", " + dmg.what + ": ";
            const char* sql = rel.family == 'C' ? dmg.udb : rel.family == '2' ? dmg.mvs : dmg.cat;
            ASSERT_NO_FATAL_FAILURE(Mirror(rel, alias, sql));
            if (dmg.reldef) {
                const CliRun r = batch.Run("catalog reldef add " + alias + " " + ReplaceEach(dmg.reldef, {"C."}, {c + "."}));
                ASSERT_EQ(r.Exit, 0) << at << r.Output;
            }
            auto cleanOf = [&](const std::string& command) {
                return ReplaceEach(want.at(ReplaceEach(command, {alias}, {clean})).Output, {clean}, {alias});
            };
            for (const std::string& command : WholeCommands(alias, c))
                CheckLeftOut(at, command, batch.Run("catalog " + command), cleanOf(command), dmg.rel);
            for (const std::string& command : SoundCommands(alias, c)) {
                CliRun r = batch.Run("catalog " + command);
                EXPECT_EQ(r.Exit, 0) << at << command << "\n" << r.Output;
                EXPECT_EQ(r.Output, cleanOf(command)) << at << command;
            }
            for (const std::string& command : NearCommands(alias, c)) {
                CliRun r = batch.Run("catalog " + command);
                if (r.Exit != 0 || r.Output != cleanOf(command)) {
                    EXPECT_EQ(r.Exit, 1) << at << command << "\n" << r.Output;
                    EXPECT_TRUE(Has(r.Output, "code 70")) << at << command << "\n" << r.Output;
                }
            }
            // fks lists the sound one; the damaged one is left out in the
            // warning form, named with its code and record, where rels of d
            // leaves it out, else listed; never the whole list failed.
            const std::string rel = dmg.rel;
            const bool relsLeaves =
                Has(batch.Run("catalog rels " + alias + " " + c + ".d --tsv").Output, "relationship " + rel + " of ");
            CliRun r = batch.Run("catalog fks " + alias + " --tsv");
            EXPECT_EQ(r.Exit, 0) << at << "fks\n" << r.Output;
            EXPECT_TRUE(Has(r.Output, "\nfk_sc_s\t")) << at << "fks\n" << r.Output;
            EXPECT_NE(Has(r.Output, "\n" + rel + "\t"), relsLeaves) << at << "fks\n" << r.Output;
            EXPECT_EQ(Has(r.Output, "vym: warning: foreign key " + rel + " of " + c + ".d left out: "), relsLeaves)
                << at << "fks\n" << r.Output;
            if (relsLeaves)
                EXPECT_TRUE(Has(r.Output, "code 70") && Has(r.Output, "(Rel=" + rel)) << at << "fks\n" << r.Output;
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<char>& info)
{
    for (const vymmirror::Release& rel : vymmirror::Releases())
        if (rel.family == info.param) {
            std::string name = rel.familyName;
            for (char& ch : name)
                if (!std::isalnum(static_cast<unsigned char>(ch)))
                    ch = '_';
            return name;
        }
    return "unknown";
}

// A suite per family: each a CTest entry of its own, run beside the others.
INSTANTIATE_TEST_SUITE_P(FamilyO, RelRuleTest, ::testing::Values('O'), CaseName);
INSTANTIATE_TEST_SUITE_P(FamilyG, RelRuleTest, ::testing::Values('G'), CaseName);
INSTANTIATE_TEST_SUITE_P(FamilyS, RelRuleTest, ::testing::Values('S'), CaseName);
INSTANTIATE_TEST_SUITE_P(FamilyI, RelRuleTest, ::testing::Values('I'), CaseName);
INSTANTIATE_TEST_SUITE_P(FamilyC, RelRuleTest, ::testing::Values('C'), CaseName);
INSTANTIATE_TEST_SUITE_P(Family2, RelRuleTest, ::testing::Values('2'), CaseName);

}   // namespace

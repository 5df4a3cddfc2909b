// A key's width in the mirrors of the families that share one catalog
// (Oracle, SQL Server, Sybase), every release: a two-column foreign key
// whose last or first column row is gone, or whose first row comes again
// after the last, is a relationship whose sides disagree. Asked for from
// either table, it is left out naming the relationship and the cause,
// never listed as a shorter key; an index missing its last key row where
// the catalog counts its key fails naming it. Undamaged, a foreign key is
// paired column for column with the parent key it references, whatever
// order it names them in.
#include "clirun.h"
#include "prcfix.h"
#include "vymmirror.h"

#include <string>
#include <vector>

namespace {

// p: a two-column primary key; q: a unique key naming its columns in
// another order than the foreign key on it does; d: a foreign key on each
// and a two-column index.
const char* const kWidthSource =
    "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, c VARCHAR(10), PRIMARY KEY (a, b));"
    "CREATE TABLE q (m INTEGER NOT NULL, n INTEGER NOT NULL, CONSTRAINT uq_q UNIQUE (n, m));"
    "CREATE TABLE d (x INTEGER PRIMARY KEY, pa INTEGER NOT NULL, pb INTEGER NOT NULL, qm INTEGER, qn INTEGER,"
    " CONSTRAINT fk_d_p FOREIGN KEY (pa, pb) REFERENCES p (a, b),"
    " CONSTRAINT fk_d_q FOREIGN KEY (qm, qn) REFERENCES q (m, n));"
    "CREATE INDEX ix_d ON d (qn, pb);";

// The rows of d's foreign key on p, first or last.
const char kWidthKeyOfP[] =
    "fk_id = (SELECT fk_id FROM cat_fkey WHERE name = 'fk_d_p')";

std::vector<const vymmirror::Release*> WidthReleases()
{
    std::vector<const vymmirror::Release*> out;
    for (const vymmirror::Release& rel : vymmirror::Releases())
        if (rel.family == 'O' || rel.family == 'G' || rel.family == 'S')
            out.push_back(&rel);
    return out;
}

class FkWidthTest : public PrcTest, public ::testing::WithParamInterface<const vymmirror::Release*> {
protected:
    HomeSession vym_{home_};
    std::string src_;

    void SetUp() override
    {
        PrcTest::SetUp();
        src_ = home_ + "/src.sqlite";
        ASSERT_EQ(SqliteRun(src_, kWidthSource), "");
    }
    const vymmirror::Release& Rel() const { return *GetParam(); }
    std::string Creator() const { return Rel().family == 'O' ? "VYM" : "dbo"; }
    // The mirror of the source for the release with `damage` run on it, and
    // the alias `alias` on it.
    void Damaged(const std::string& alias, const std::string& damage)
    {
        const std::string rel = " --dbms " + std::string(1, Rel().family) + " --release " + Rel().name;
        ASSERT_EQ(DamagedMirror(vym_, rel, rel, src_, home_ + "/" + alias + ".sqlite", damage, alias), "") << damage;
    }
};

// Undamaged, each dependent column stands beside the parent column it
// references: the unique key's order decides for Oracle, which pairs the
// two keys by position, the foreign key's own for the others.
TEST_P(FkWidthTest, AKeyIsPairedWithTheKeyItReferences)
{
    ASSERT_NO_FATAL_FAILURE(Damaged("CLEAN", ""));
    CliRun r = vym_.Run("catalog rels CLEAN " + Creator() + ".d --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\tpa,pb\ta,b"), std::string::npos) << r.Output;
    const char* const q = Rel().family == 'O' ? "\tqn,qm\tn,m" : "\tqm,qn\tm,n";
    EXPECT_NE(r.Output.find(q), std::string::npos) << r.Output;
}

// Each damage to the key's rows, asked for from the dependent and from the
// parent: the relationship left out, its dependent's side named (7015)
// with the cause, the table's other relationship listed. Oracle pairs
// the foreign key's rows with the parent key's own columns, so its sides
// differ in length (the parent key's is named); the others count the key
// apart from its rows, so a slot under the count is empty, or one past it
// filled.
TEST_P(FkWidthTest, AKeyWithoutOrBeyondItsColumnsIsNamed)
{
    const std::string key = kWidthKeyOfP;
    const bool oracle = Rel().family == 'O';
    struct Case {
        std::string damage;
        const char* token;
    } cases[] = {
        {"DELETE FROM cat_fkey_col WHERE seq = 2 AND " + key, oracle ? "NumCols=2" : "KeySeq=2 Missing"},
        {"DELETE FROM cat_fkey_col WHERE seq = 1 AND " + key, oracle ? "NumCols=2" : "KeySeq=1 Missing"},
        {"INSERT INTO cat_fkey_col SELECT fk_id, 3, col_no, ref_col_no FROM cat_fkey_col WHERE seq = 1 AND " + key,
         oracle ? "NumCols=2" : "KeySeq=3 Repeated"},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.damage);
        const std::string alias = "DMG" + std::to_string(++n);
        ASSERT_NO_FATAL_FAILURE(Damaged(alias, k.damage));
        for (const char* table : {".d", ".p"}) {
            const std::string command = "catalog rels " + alias + " " + Creator() + table;
            CliRun r = vym_.Run(command);
            // The damaged relationship left out, named with its code and
            // record; the table's sound one (d's on q) still answered.
            EXPECT_EQ(r.Exit, 0) << command << ": " << r.Output;
            EXPECT_NE(r.Output.find("vym: warning: relationship fk_d_p of " + Creator() + ".d left out: "),
                      std::string::npos)
                << command << ": " << r.Output;
            EXPECT_NE(r.Output.find("code 7015"), std::string::npos) << command << ": " << r.Output;
            EXPECT_NE(r.Output.find(std::string("Rel=fk_d_p ") + k.token), std::string::npos)
                << command << ": " << r.Output;
            EXPECT_EQ(r.Output.find("\nfk_d_p "), std::string::npos) << command << ": " << r.Output;
            if (std::string(table) == ".d")
                EXPECT_NE(r.Output.find("\nfk_d_q "), std::string::npos) << command << ": " << r.Output;
        }
    }
}

// An index whose last key row is gone: SQL Server and Sybase count an
// index's key apart from its columns, so the empty slot under the count
// is named (7067), never a shorter index with exit 0.
TEST_P(FkWidthTest, AnIndexWithoutItsLastKeyColumnIsNamed)
{
    if (Rel().family == 'O')
        GTEST_SKIP() << "Oracle's index procedure gives its key rows without a count";
    ASSERT_NO_FATAL_FAILURE(Damaged(
        "IDX", "DELETE FROM cat_index_col WHERE seq = 2 AND idx_id = (SELECT idx_id FROM cat_index WHERE name = 'ix_d')"));
    CliRun r = vym_.Run("catalog indexes IDX dbo.d");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("code 7067"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("Idx=ix_d KeySeq=2 Missing"), std::string::npos) << r.Output;
}

std::string WidthReleaseName(const ::testing::TestParamInfo<const vymmirror::Release*>& info)
{
    std::string name = std::string(info.param->familyName) + "_" + info.param->name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Releases, FkWidthTest, ::testing::ValuesIn(WidthReleases()), WidthReleaseName);

}  // namespace

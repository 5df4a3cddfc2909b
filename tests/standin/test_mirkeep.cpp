// What a mirror keeps of its source in every release: a foreign key's
// constraint name, a referential action (or the line naming the one the
// release cannot hold), a view's column alias, and the types of a star
// view over a view.
#include "mirclifix.h"

#include <set>

namespace {

class MirrorKeepTest : public FixtureCliTest {
protected:
    // One source for every case: `a_star` reads `v2` through a star and
    // sorts before it; `v3` names the same columns one by one.
    std::string Src()
    {
        return Source("keep", "CREATE TABLE par (id INTEGER PRIMARY KEY, name TEXT);"
                              "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER, qty INTEGER,"
                              " CONSTRAINT fk_c_par FOREIGN KEY (pid) REFERENCES par (id) ON DELETE CASCADE);"
                              "CREATE TABLE d (id INTEGER PRIMARY KEY, pid INTEGER CONSTRAINT fk_d REFERENCES par,"
                              " cid INTEGER REFERENCES c);"
                              "CREATE VIEW v2 AS SELECT pid, count(*) AS n, sum(qty) AS q FROM c GROUP BY pid;"
                              "CREATE VIEW a_star AS SELECT * FROM v2;"
                              "CREATE VIEW v3 AS SELECT pid, n, q FROM v2;"
                              "CREATE VIEW ve AS SELECT name AS ename, id AS \"Key\" FROM par;");
    }
    // The rows of `catalog columns` of a view, without its name.
    std::string Columns(const std::string& alias, const vymmirror::Release& rel, const std::string& view)
    {
        CliRun r = vym_.Run("catalog columns " + alias + " " + Creator(rel) + "." + view + " --tsv");
        EXPECT_EQ(r.Exit, 0) << What(rel) << " " << view << ": " << r.Output;
        return r.Output;
    }
};

// A star over a view stands for the view's columns with their types: the
// star view's columns are typed as the same view's columns named one by
// one (a computed INTEGER an integer, never text).
TEST_F(MirrorKeepTest, AStarOverAViewKeepsItsColumnTypes)
{
    const std::string src = Src();
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string alias = MirrorAlias(rel, src);
        const std::string listed = Columns(alias, rel, "v3");
        EXPECT_NE(listed.find("\tn\t"), std::string::npos) << What(rel) << ": " << listed;
        EXPECT_EQ(Columns(alias, rel, "a_star"), listed) << What(rel);
    }
}

// A view's column alias is its catalog column's name in every release: the
// view's text names it so (quoted where the product folds names), so its
// view and data definitions map; its columns are the aliases.
TEST_F(MirrorKeepTest, AViewColumnAliasMapsInEveryRelease)
{
    const std::string src = Src();
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string alias = MirrorAlias(rel, src), ve = " " + Creator(rel) + ".ve";
        for (const std::string& command : {"catalog view " + alias + ve, "catalog ddl " + alias + ve}) {
            CliRun r = vym_.Run(command);
            EXPECT_EQ(r.Exit, 0) << What(rel) << " " << command << ": " << r.Output;
            EXPECT_EQ(r.Output.find("code 70"), std::string::npos) << What(rel) << " " << command << ": " << r.Output;
        }
        const std::string cols = Columns(alias, rel, "ve");
        EXPECT_NE(cols.find("\tename\t"), std::string::npos) << What(rel) << ": " << cols;
        EXPECT_NE(cols.find("\tKey\t"), std::string::npos) << What(rel) << ": " << cols;
    }
}

// A foreign key keeps its CONSTRAINT name (on the table or on its column)
// in every release; an unnamed one is named as before. ON DELETE CASCADE
// is kept where the release holds it; where it does not (SQL Server 7.0
// and 6.5, Sybase) the relationship is NO ACTION and `vym fixture mirror`
// says so.
TEST_F(MirrorKeepTest, AForeignKeyKeepsItsNameAndItsActionOrSaysWhatIsLost)
{
    const std::string src = Src();
    const std::set<std::string> noCascade = {"SQL Server 7.0", "SQL Server 6.5", "Sybase 11.3", "Sybase 11.9.2",
                                             "Sybase 12.5.0"};
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        std::string said;
        const std::string alias = MirrorAlias(rel, src, &said), what = What(rel);
        const bool lost = noCascade.count(what) > 0;
        EXPECT_EQ(said.find("relationship fk_c_par of c is NO ACTION on DELETE: " + what + " has no ON DELETE CASCADE\n") !=
                      std::string::npos,
                  lost) << what << ": " << said;
        CliRun r = vym_.Run("catalog rels " + alias + " " + Creator(rel) + ".c");
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find(std::string("\nfk_c_par ")), std::string::npos) << what << ": " << r.Output;
        const size_t row = r.Output.find("\nfk_c_par ");
        const std::string line = r.Output.substr(row + 1, r.Output.find('\n', row + 1) - row - 1);
        EXPECT_NE(line.find(lost ? " R  " : " C  "), std::string::npos) << what << ": " << line;
        r = vym_.Run("catalog rels " + alias + " " + Creator(rel) + ".d");
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("\nfk_d "), std::string::npos) << what << ": " << r.Output;
    }
}

}  // namespace

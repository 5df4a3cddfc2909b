// Sybase end to end over the three releases, as the SQL Server suite: `vym
// fixture mirror` of the order-entry schema and of the schema with more
// shapes, `vym alias add`, and `vym catalog tables|columns|keys|indexes|rels
// --tsv` compared with the source read through its ODBC alias: the same
// tables and views, columns in order with their nullability and key
// positions, their types through Sybase's mapping, key columns in order,
// indexes with their uniqueness and key columns (the order as the source's
// ODBC driver reports none), relationships with SQLite's own list.
#include "catwalk.h"
#include "clirun.h"
#include "clitsv.h"
#include "sybfix.h"

#include <map>

namespace {

using TsvRow = std::map<std::string, std::string>;

// A source column's type as a Sybase mirror gives it, from what the ODBC
// alias reports (CHAR as VARCHAR, a BLOB as BINARY, every REAL, FLOAT and
// NUMERIC as a double); the mirror's own in the same terms. Sybase has no
// bigint: BIGINT is numeric(19,0).
std::string Kind(const TsvRow& row, bool source)
{
    const std::string& cls = row.at("TYPE");
    const int native = std::stoi(row.at("NATIVE"));
    if (cls == "CHAR" || cls == "VARCHAR")
        return "TEXT " + row.at("LENGTH");
    if (cls == "BINARY")
        return "LOB";
    // The ODBC driver's INTEGER (4), the mirror's int (the environment's code 3).
    if (cls == "NUMERIC" && native == (source ? 4 : 3))
        return "NUMERIC int";
    if (source && cls == "NUMERIC" && native == -5)
        return "NUMERIC numeric(19,0)";
    if (!source && cls == "NUMERIC" && row.at("PRECISION") == "19" && row.at("SCALE") == "0")
        return "NUMERIC numeric(19,0)";
    return cls;
}

std::vector<std::string> Types(const std::vector<TsvRow>& rows, bool source)
{
    std::vector<std::string> got;
    for (const TsvRow& row : rows)
        got.push_back(row.at("NAME") + " " + Kind(row, source));
    return got;
}

class SybEndToEnd : public SybTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    std::string Run(const std::string& args)
    {
        CliRun r = vym_.Run(args);
        return r.Exit == 0 ? r.Output : "";
    }
};

TEST_P(SybEndToEnd, MirrorReadsAsTheSource)
{
    for (const SourceSchema& s : kSchemas) {
        SCOPED_TRACE(s.name);
        vym_.Run("alias remove SYB");
        vym_.Run("alias remove SRC");
        ASSERT_EQ(BuildEndToEndBy(vym_.Runner(), home_, s, std::string(" --dbms sybase --release ") + Rel().Name, "",
                                  "SYB", &src_),
                  "");
        std::vector<std::string> tables = SchemaTables(SourceRead(vym_.Runner(), src_, "catalog tables SRC --tsv"));
        ASSERT_FALSE(tables.empty());
        EXPECT_EQ(SchemaTables(Run("catalog tables SYB --tsv")), tables);
        for (const std::string& t : tables) {
            const std::string name = t.substr(0, t.find('|'));
            SCOPED_TRACE(name);
            std::string cols, srcCols;
            ExpectReadsAsSource([this](const std::string& args) { return Run(args); }, "SYB", "dbo", name,
                                t.find("|VIEW") != std::string::npos, src_, &cols, &srcCols);
            EXPECT_EQ(Types(Tsv(cols), false), Types(AsDeclared(srcCols, src_, name), true));
        }
    }
}

// Every catalog request over a mirror of the release: no call names a
// procedure the release does not hold (its prefix or name wrong), and the
// calls reach every procedure the release holds.
TEST_P(SybEndToEnd, EveryRequestCallsTheReleasesOwnProcedures)
{
    AddSource(kCatalogWalkSchema);
    const std::string fixture = MirrorOf('S', Rel().Ver, "syb", "dbo", "dbo", kCatalogWalkRoutines);
    AddAliasOn("SYB", DBMS_SYBASE, Rel().Ver, fixture, "dbo");
    const std::set<std::string> installed = InstalledProcs(fixture);
    vymprocs::Reset();
    ScriptRulesAndDefaults("SYB", installed);
    const CatWalk walk{css, rdb, mem, "SYB"};
    walk.All();
    walk.Named("dbo", "walk_proc", "walk_func");
    MembersWalk("SYB");
    EXPECT_EQ(Refusals(), "");
    EXPECT_EQ(Missing(installed, OpenedProcs()), "");
}

INSTANTIATE_TEST_SUITE_P(Releases, SybEndToEnd, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace

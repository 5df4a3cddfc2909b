// SQL Server end to end over the three releases: `vym fixture mirror` of an
// order-entry schema and of a second schema with more shapes, `vym alias
// add`, and `vym catalog tables|columns|keys|indexes --tsv` compared with the
// same commands on an ODBC alias of the source: the same tables and views,
// columns in order with their nullability and key positions, their types
// through the release's mapping (a BIGINT is 2000's bigint and the older
// releases' decimal(19,0)), key columns in
// order, indexes with their uniqueness and key columns (2000 with the
// descending order SQLite declares, which the source's ODBC driver does not
// report; 7.0 and 6.5 keep none); relationships compared with SQLite's own
// list, since the ODBC driver lists none.
#include "catwalk.h"
#include "clirun.h"
#include "clitsv.h"
#include "mssfix.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// A catalog row by column name.
using NamedRow = std::map<std::string, std::string>;

// A source column's type as the mirror of release `ver` must give it, from
// what the ODBC alias reports (SQLite's ODBC driver reports CHAR as VARCHAR,
// a BLOB as BINARY and every REAL, FLOAT and NUMERIC as a double).
std::string Mapped(uint8_t ver, const NamedRow& src)
{
    const std::string& cls = src.at("TYPE");
    const int native = std::stoi(src.at("NATIVE"));
    if (cls == "CHAR" || cls == "VARCHAR")
        return "TEXT " + src.at("LENGTH");   // char or varchar of the same length
    if (cls == "BINARY")
        return "LOB";   // image
    if (cls == "NUMERIC" && native == 4)
        return "NUMERIC int";
    if (cls == "NUMERIC" && native == -5)
        return ver == 26 ? "NUMERIC bigint" : "NUMERIC decimal(19,0)";
    return cls;   // NUMERIC (float or decimal), DATETIME, BIT, LOB
}

// The mirror's column type in the terms of Mapped.
std::string Given(const NamedRow& mss)
{
    const std::string& cls = mss.at("TYPE");
    const int native = std::stoi(mss.at("NATIVE"));
    if (cls == "CHAR" || cls == "VARCHAR")
        return "TEXT " + mss.at("LENGTH");
    if (cls == "NUMERIC" && native == 4)
        return "NUMERIC int";
    if (cls == "NUMERIC" && native == -5)
        return "NUMERIC bigint";
    if (cls == "NUMERIC" && native == 3 && mss.at("PRECISION") == "19" && mss.at("SCALE") == "0")
        return "NUMERIC decimal(19,0)";
    return cls;
}

// Each column's name and type: the source's through the release's mapping.
std::vector<std::string> Types(const std::vector<NamedRow>& rows, uint8_t sourceOf)
{
    std::vector<std::string> got;
    for (const NamedRow& row : rows)
        got.push_back(row.at("NAME") + " " + (sourceOf ? Mapped(sourceOf, row) : Given(row)));
    return got;
}

class MssEndToEnd : public MssTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    // The schema written, its mirror and both aliases added.
    void Build(const SourceSchema& s)
    {
        std::string why = BuildEndToEndBy(vym_.Runner(), home_, s,
                                          std::string(" --dbms sqlserver --release ") + Rel().Name, "", "MSS",
                                          &src_);
        ASSERT_EQ(why, "");
    }
    // The output of a command that succeeds; "" for one that fails (a table
    // without a key), so that both sides compare alike.
    std::string Run(const std::string& args)
    {
        CliRun r = vym_.Run(args);
        return r.Exit == 0 ? r.Output : "";
    }
};

TEST_P(MssEndToEnd, MirrorReadsAsTheSource)
{
    for (const SourceSchema& s : kSchemas) {
        SCOPED_TRACE(s.name);
        vym_.Run("alias remove MSS");
        vym_.Run("alias remove SRC");
        Build(s);
        // Tables and views.
        // SQLite's own tables are not the schema's.
        std::vector<std::string> tables = SchemaTables(SourceRead(vym_.Runner(), src_, "catalog tables SRC --tsv"));
        ASSERT_FALSE(tables.empty());
        EXPECT_EQ(SchemaTables(Run("catalog tables MSS --tsv")), tables);
        for (const std::string& t : tables) {
            const std::string name = t.substr(0, t.find('|'));
            SCOPED_TRACE(name);
            std::string cols, srcCols;
            ExpectReadsAsSource([this](const std::string& args) { return Run(args); }, "MSS", "dbo", name,
                                t.find("|VIEW") != std::string::npos, src_, &cols, &srcCols);
            // Their types through the release's mapping.
            EXPECT_EQ(Types(Tsv(cols), 0), Types(AsDeclared(srcCols, src_, name), Rel().Ver));
            // 2000 keeps the descending order SQLite declares; 7.0 and 6.5 keep none.
            if (name == "orders" || name == "stores") {
                const std::string mssIdx = Run("catalog indexes MSS dbo." + name + " --tsv");
                EXPECT_EQ(mssIdx.find(name == "orders" ? "placed DESC,id ASC" : "size DESC") != std::string::npos,
                          Rel().Ver == 26)
                    << mssIdx;
            }
        }
    }
}

// Every catalog request over a mirror of the release: no call names a
// procedure the release does not hold (its prefix or name wrong), and the
// calls reach every procedure the release holds.
TEST_P(MssEndToEnd, EveryRequestCallsTheReleasesOwnProcedures)
{
    AddSource(kCatalogWalkSchema);
    const std::string fixture = MirrorWith(kCatalogWalkRoutines);
    AddAliasOn("MSS", DBMS_MSSQL, Rel().Ver, fixture, "dbo");
    const std::set<std::string> installed = InstalledProcs(fixture);
    vymprocs::Reset();
    ScriptRulesAndDefaults("MSS", installed);
    const CatWalk walk{css, rdb, mem, "MSS"};
    walk.All();
    walk.Named("dbo", "walk_proc", "walk_func");
    MembersWalk("MSS");
    EXPECT_EQ(Refusals(), "");
    EXPECT_EQ(Missing(installed, OpenedProcs()), "");
}

INSTANTIATE_TEST_SUITE_P(Releases, MssEndToEnd, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

// Informix end to end over 9.21 and 7.23: `vym fixture mirror` of the
// order-entry schema and of the schema of more shapes, `vym alias add`, and
// `vym catalog tables|columns|keys|indexes|rels --tsv` compared with the same
// commands on an ODBC alias of the source: the same tables and views,
// columns in order with their nullability and key positions and types
// through the release's mapping, key columns in order, indexes with their
// uniqueness and key columns (the primary key's generated index among
// them), relationships compared with SQLite's own list.
#include "catwalk.h"
#include "clirun.h"
#include "clitsv.h"
#include "ifxfix.h"

namespace {

class IfxEndToEnd : public IfxTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    std::string Run(const std::string& args)
    {
        CliRun r = vym_.Run(args);
        return r.Exit == 0 ? r.Output : "";
    }
};

// The kinds of type a source column's declared type maps to.
std::string Kind(const std::string& type)
{
    if (type.find("CHAR") != std::string::npos || type == "TEXT" || type == "CLOB")
        return "text";
    // A source BLOB is Informix's BYTE, a large object.
    if (type == "BLOB" || type == "LOB" || type == "BINARY" || type == "VARBINARY" || type == "LONGVARBINARY")
        return "binary";
    if (type.find("DATE") != std::string::npos || type.find("TIME") != std::string::npos)
        return "time";
    return "number";
}

TEST_P(IfxEndToEnd, MirrorReadsAsTheSource)
{
    for (const SourceSchema& s : kSchemas) {
        SCOPED_TRACE(s.name);
        vym_.Run("alias remove IFX");
        vym_.Run("alias remove SRC");
        std::string src;
        ASSERT_EQ(BuildEndToEndBy(vym_.Runner(), home_, s, std::string(" --dbms informix --release ") + Rel().Name,
                                  " --creator informix", "IFX", &src),
                  "");
        // What the source answers, through the batch (taken once).
        const auto fromSource = [&](const std::string& args) { return SourceRead(vym_.Runner(), src, args); };
        std::vector<std::string> tables = SchemaTables(fromSource("catalog tables SRC --tsv"));
        ASSERT_FALSE(tables.empty());
        EXPECT_EQ(SchemaTables(Run("catalog tables IFX --tsv")), tables);
        for (const std::string& t : tables) {
            const std::string name = t.substr(0, t.find('|'));
            SCOPED_TRACE(name);
            const bool view = t.find("|VIEW") != std::string::npos;
            const std::vector<std::string> fields = ColumnFields(view);
            const std::string ifxCols = RowsOnly(Run("catalog columns IFX informix." + name + " --tsv"));
            const std::string srcCols = RowsOnly(fromSource("catalog columns SRC main." + name + " --tsv"));
            const std::vector<std::string> srcFields = Pick(srcCols, fields, false);
            EXPECT_EQ(Pick(ifxCols, fields, false), view ? srcFields : KeysNotNull(srcFields));
            // Types through the release's mapping: the same kind of type.
            std::vector<std::string> ifxTypes, srcTypes;
            for (const std::string& ty : Pick(ifxCols, {"TYPE"}, false))
                ifxTypes.push_back(Kind(ty));
            for (const std::string& ty : Pick(srcCols, {"TYPE"}, false))
                srcTypes.push_back(Kind(ty));
            EXPECT_EQ(ifxTypes, srcTypes) << ifxCols << srcCols;
            if (view)
                continue;
            EXPECT_EQ(Pick(Run("catalog keys IFX informix." + name + " --tsv"), {"KEYSEQ", "COLUMN"}, false),
                      Pick(fromSource("catalog keys SRC main." + name + " --tsv"), {"KEYSEQ", "COLUMN"}, false));
            // Indexes: uniqueness and key columns, the order left aside (the
            // source's ODBC driver reports none).
            EXPECT_EQ(Ascending(Pick(Run("catalog indexes IFX informix." + name + " --tsv"), {"UNIQUE", "COLUMNS"}, true)),
                      Ascending(Pick(fromSource("catalog indexes SRC main." + name + " --tsv"), {"UNIQUE", "COLUMNS"}, true)));
            std::vector<std::string> rels = DependentRels(Run("catalog rels IFX informix." + name + " --tsv"), name);
            EXPECT_EQ(rels, SourceRels(src, name));
        }
    }
}

// A table's check count (CSSEOBJ's Tbl_Chks) is read from the catalog, so
// the check the mirror writes comes with the table's data definition.
TEST_P(IfxEndToEnd, ChecksReachTheDataDefinition)
{
    std::string src;
    ASSERT_EQ(BuildEndToEndBy(vym_.Runner(), home_, kSchemas[0],
                              std::string(" --dbms informix --release ") + Rel().Name,
                              " --creator informix", "IFX", &src),
              "");
    const std::string ddl = Run("catalog ddl IFX informix.order_lines");
    EXPECT_NE(ddl.find("checks: 1\n  check "), std::string::npos) << ddl;
}

// Every catalog request over a mirror of the release: no call names a
// procedure the release does not hold (its prefix or name wrong), and the
// calls reach every procedure the release holds.
TEST_P(IfxEndToEnd, EveryRequestCallsTheReleasesOwnProcedures)
{
    AddSource(kCatalogWalkSchema);
    const std::string fixture = Mirror("vymcat", kCatalogWalkRoutines);
    AddAliasOn("IFX", DBMS_INFORMIX, Rel().Ver, fixture, "vymcat");
    const std::set<std::string> installed = InstalledProcs(fixture);
    vymprocs::Reset();
    const CatWalk walk{css, rdb, mem, "IFX"};
    walk.All();
    walk.Named("informix", "walk_proc", "walk_func");
    // The members no catalog request of the walk reaches: the index list, the signature.
    s_RDBConnCB* conn = Conn();
    CSS_ILCtlRec il{};
    il.pDBA = Dba();
    il.hListHeap = Heap();
    Fresh();
    Vec(conn)->pCssGetIdxList(conn, &il);
    char sig[CSS_SIGNATURE_LEN] = {};
    css->pCSSGetDBSignature(conn, sig);
    EXPECT_EQ(Refusals(), "");
    EXPECT_EQ(Missing(installed, OpenedProcs()), "");
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxEndToEnd, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace

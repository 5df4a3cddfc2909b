// test_msspragma - every SQL Server release's mirror of a shop schema and of
// a larger generated one read through the catalog commands, each table's
// columns (by number, with their types and nullability), key, indexes,
// relationships and data definition columns as SQLite's pragmas give them:
// a table's number, size or place in the schema changes nothing read.
#include "mssfix.h"
#include "pragread.h"

namespace {

class MssPragma : public PragmaReadTest, public ::testing::WithParamInterface<MssRelease> {
protected:
    std::string Dbms() const override { return "sqlserver"; }
    std::string Release() const override { return GetParam().Name; }
    bool Descending() const override { return GetParam().Ver == 26; }   // 7.0 and 6.5 hold none
};

// Addresses, of ten columns, is the mirror's object 2.
TEST_P(MssPragma, ShopReadsAsItsSource) { ExpectAsPragmas(Mirror(kShopSchema)); }

// 40 tables of 30 columns, 20 indexes on every tenth.
TEST_P(MssPragma, LargerSchemaReadsAsItsSource) { ExpectAsPragmas(Mirror(GeneratedSchema(40, 30, 20))); }

INSTANTIATE_TEST_SUITE_P(Releases, MssPragma, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

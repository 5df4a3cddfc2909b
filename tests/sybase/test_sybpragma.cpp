// test_sybpragma - every Sybase release's mirror of a shop schema and of a
// larger generated one read through the catalog commands, each table's
// columns (by number, with their types and nullability), key, indexes,
// relationships and data definition columns as SQLite's pragmas give them.
#include "pragread.h"
#include "sybfix.h"

namespace {

class SybPragma : public PragmaReadTest, public ::testing::WithParamInterface<MssRelease> {
protected:
    std::string Dbms() const override { return "sybase"; }
    std::string Release() const override { return GetParam().Name; }
    bool Descending() const override { return GetParam().Ver != 13; }   // 11.3 holds none
};

TEST_P(SybPragma, ShopReadsAsItsSource) { ExpectAsPragmas(Mirror(kShopSchema)); }

// 40 tables of 30 columns, 20 indexes on every tenth.
TEST_P(SybPragma, LargerSchemaReadsAsItsSource) { ExpectAsPragmas(Mirror(GeneratedSchema(40, 30, 20))); }

INSTANTIATE_TEST_SUITE_P(Releases, SybPragma, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace

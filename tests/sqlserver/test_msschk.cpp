// Checks of the SQL Server drivers on the three releases: column checks
// placed through a table's number map (the first check id kept, MaxColId 0
// leaving table checks), texts of 8191, 8192 and 16384 bytes with a commit
// before each, numbers outside the table refused, none found; and the
// mirror's checks (from the source's CREATE TABLE texts) through catalog
// services' data definition build, on one thread and on two at once.
#include "mssfix.h"

#include "cssddl.h"

#include <atomic>

namespace {

using vymprocs::Row;

class MssChkTest : public MssTest, protected MssTblRefs {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        AddMss();
        conn = Conn();
        Place(Dba(), "t1");
        block.assign(CssColBlockBytes(3, false) + 16, 0);
        cols = reinterpret_cast<s_CSS_IntColArray*>(block.data());
        cols->NumCols = 3;
        aux.assign(3, s_CSS_IntAuxCol{});
        for (int i = 0; i < 3; ++i)
            cols->Col[i].pAuxData = &aux[static_cast<size_t>(i)];
        tbl.pCols = cols;
        tbl.CntCols = 3;
        if (!Is65()) {
            // Column 2 was dropped: numbers 1, 3, 4 at positions 1, 2, 3.
            MssAux80(tbl.DBMSAuxData)->pColIdSub = map;
            MssAux80(tbl.DBMSAuxData)->MaxColId = 4;
        }
    }
    Row ChkRow(int64_t id, int64_t col, char repl, char enabled, const std::string& name) const
    {
        if (Is65())
            return Row{id, col, name};
        return Row{id, col, std::string(1, repl), std::string(1, enabled), name};
    }
    std::vector<Row> Text(size_t len) const
    {
        std::vector<Row> rows;
        int64_t seq = 0;
        for (size_t at = 0; at < len; at += 255) {
            std::string piece(std::min<size_t>(255, len - at), static_cast<char>('a' + (at / 255) % 26));
            rows.push_back(Is65() ? Row{piece} : Row{++seq, piece});
        }
        return rows;
    }
    int16_t Load(const std::vector<Row>& rows, CSS_CheckRec* q, std::vector<CSS_CheckSet*>* out)
    {
        return ChkRequest(conn, "MSS", rows, this, q, out);
    }
    s_RDBConnCB* conn = nullptr;
    std::vector<char> block;
    s_CSS_IntColArray* cols = nullptr;
    std::vector<s_CSS_IntAuxCol> aux;
    int16_t map[4] = {0, -1, 1, 2};
};

TEST_P(MssChkTest, ColumnChecksAndTexts)
{
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSEXPCHECK"), {"101"}, Text(8191));
    vymprocs::Script("MSS", Proc("CSSEXPCHECK"), {"102"}, Text(8192));
    vymprocs::Script("MSS", Proc("CSSEXPCHECK"), {"103"}, Text(16384));
    CSS_CheckRec q;
    std::vector<CSS_CheckSet*> got;
    ASSERT_EQ(Load({ChkRow(101, 3, 'Y', 'N', "CK__t1__a"), ChkRow(102, 3, 'N', 'Y', "CK_t1"),
                    ChkRow(103, 0, 'N', 'N', "t1_ok"), ChkRow(104, 1, 'N', 'N', "ck__b")},
                   &q, &got),
              0)
        << Edata().Token1;
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(q.NumChk, 4);
    // The texts, each after a commit.
    EXPECT_GE(Count("commit"), 4);
    const size_t lens[] = {8191, 8192, 16384, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i]->TextLen, static_cast<int32_t>(lens[i])) << i;
        ASSERT_NE(got[i]->pText, nullptr);
        EXPECT_EQ(got[i]->pText[lens[i]], '\0');
    }
    EXPECT_EQ(got[0]->pText[0], 'a');
    EXPECT_EQ(got[2]->pText[16383], static_cast<char>('a' + (16383 / 255) % 26));
    EXPECT_EQ(got[0]->SysName, 1);
    EXPECT_EQ(got[1]->SysName, 0);
    EXPECT_EQ(got[3]->SysName, 0);
    if (Is65()) {
        EXPECT_EQ(got[0]->ColId, 3);
        EXPECT_EQ(got[0]->Column, 1);
        EXPECT_EQ(got[0]->Enabled, 1);
        EXPECT_EQ(got[1]->Enabled, 1);
        EXPECT_EQ(got[0]->NoRepl, 0);
        EXPECT_EQ(cols->ColChkActv, 0);
        return;
    }
    // Number 3 is at position 2; the column keeps the first check's id.
    EXPECT_EQ(got[0]->ColId, 2);
    EXPECT_EQ(got[0]->Column, 1);
    EXPECT_EQ(got[0]->NoRepl, 1);
    EXPECT_EQ(got[0]->Enabled, 1);
    EXPECT_EQ(got[1]->Enabled, 0);
    EXPECT_EQ(got[2]->Column, 0);
    EXPECT_EQ(got[2]->ColId, 0);
    EXPECT_EQ(got[3]->ColId, 1);
    EXPECT_EQ(cols->ColChkActv, 1);
    EXPECT_EQ(cols->Col[1].ColCheck, 1);
    EXPECT_EQ(cols->Col[2].ColCheck, 0);
    EXPECT_EQ(MssAux80CCol(aux[1].DBMS)->ChkIntId, 101);
}

TEST_P(MssChkTest, TableWithoutMapNumbersAndNone)
{
    CSS_CheckRec q;
    std::vector<CSS_CheckSet*> got;
    if (!Is65()) {
        // A number outside the map, or the dropped column's, is refused before anything is indexed.
        vymprocs::Reset();
        EXPECT_EQ(Load({ChkRow(101, 5, 'N', 'N', "c")}, &q, &got), KQT_FAILED);
        EXPECT_STREQ(Edata().Token1, "ColId");
        vymprocs::Reset();
        EXPECT_EQ(Load({ChkRow(101, 2, 'N', 'N', "c")}, &q, &got), KQT_FAILED);
        EXPECT_STREQ(Edata().Token1, "ColId");
        EXPECT_EQ(Count("close"), 1);
        // A table whose part was not read (MaxColId 0): a table check (7.0 keeps the number).
        MssAux80(tbl.DBMSAuxData)->MaxColId = 0;
        vymprocs::Reset();
        ASSERT_EQ(Load({ChkRow(101, 3, 'N', 'N', "c")}, &q, &got), 0) << Edata().Token1;
        EXPECT_EQ(got[0]->Column, 0);
        EXPECT_EQ(got[0]->ColId, Rel().Ver == 25 ? 3 : 0);
        EXPECT_EQ(cols->ColChkActv, 0);
    }
    vymprocs::Reset();
    EXPECT_EQ(Load({}, &q, &got), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, Is65() ? "Cid=dbo,Tbl=t1" : "dbo.t1");
    EXPECT_EQ(q.NumChk, 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssChkTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

namespace {

// The CHECK constraints of a mirror through catalog services: the data
// definition build of a table caches them (CSSCacheAddChk over the driver's
// GChk) and hands them over, column checks under their columns.
class MssChkCssTest : public MssTest {
protected:
    static constexpr int kTables = 6;
    void SetUp() override
    {
        MssTest::SetUp();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        for (int i = 0; i < kTables; ++i) {
            std::string sql = "CREATE TABLE stock" + std::to_string(i) +
                              " (id INTEGER PRIMARY KEY, qty INT CHECK (qty >= 0), note TEXT DEFAULT 'CHECK (x)',"
                              " price DECIMAL(9,2) CONSTRAINT price_ok" + std::to_string(i) +
                              " CHECK (price > 0 AND price < 1e6), CHECK (qty < 1000 OR price < 10))";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
        sqlite3_close(db);
        AddMss();
    }
    // The checks of the data definition object of dbo.`table`, one line
    // each: "column|name|type|enabled|name option|text".
    int16_t Checks(const char* table, std::vector<std::string>* out)
    {
        auto* d = static_cast<s_CSSDDL_Definitions*>(std::calloc(1, CssDdlDefBytes(1)));
        d->TblCount = 1;
        d->hExcHeap = 1;
        d->TblSet[0].pDBAlias = "MSS";
        d->TblSet[0].pCID = "dbo";
        d->TblSet[0].pName = table;
        int16_t rc = css->pCSSGetDDLObject(d);
        out->clear();
        for (const s_CSSDDL_Check* c = rc ? nullptr : d->p1stChk; c; c = c->pNext)
            out->push_back(std::string(c->pCol ? c->pCol->pName : "") + "|" + c->pName + "|" + c->Type + "|" +
                           c->Enabled + "|" + c->NameOpt + "|" + std::string(c->pText, static_cast<size_t>(c->TextLen)));
        std::sort(out->begin(), out->end());
        if (d->hDefHeap)
            mem->MemHeapClose(d->hDefHeap);
        std::free(d);
        return rc;
    }
    std::vector<std::string> Expected(int i) const
    {
        // Unnamed checks are numbered across the schema, in hexadecimal.
        const std::string n = std::to_string(i);
        char col[8], tbl[8];
        std::snprintf(col, sizeof col, "%X", 2 * i + 1);
        std::snprintf(tbl, sizeof tbl, "%X", 2 * i + 2);
        std::vector<std::string> want{"|CK__stock" + n + "__" + tbl + "|T|Y|S|(qty < 1000 OR price < 10)",
                                      "price|price_ok" + n + "|C|Y|E|(price > 0 AND price < 1e6)",
                                      "qty|CK__stock" + n + "__qty__" + col + "|C|Y|S|(qty >= 0)"};
        std::sort(want.begin(), want.end());
        return want;
    }
};

TEST_P(MssChkCssTest, ChecksOfATableThroughTheDataDefinitionBuild)
{
    std::vector<std::string> got;
    ASSERT_EQ(Checks("stock0", &got), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_EQ(got, Expected(0));
    // Read once: a second build takes them from the cache.
    vymprocs::Reset();
    ASSERT_EQ(Checks("stock0", &got), 0) << Edata().Token1;
    EXPECT_EQ(got, Expected(0));
    EXPECT_EQ(Count("open"), 0);
    // A table without checks has none, and no failure.
    ASSERT_EQ(Checks("orders", &got), 0) << Edata().Token1;
    EXPECT_TRUE(got.empty());
}

// Two threads build the same table at once, table after table, its columns
// cached before (so neither thread waits for the other to load them): the
// checks are read and filed once, and each thread sees all of them.
TEST_P(MssChkCssTest, TwoThreadsReadTheChecksOfOneTable)
{
    std::atomic<int> wrong{0};
    std::atomic<int> arrived{0};
    for (int t = 1; t < kTables; ++t) {
        const std::string table = "stock" + std::to_string(t);
        RDB_TblDef def{};
        RDB_ColList* list = nullptr;
        KQT_HRTN h = 0;
        ASSERT_EQ(css->pCSSGetTblHandle("MSS", "dbo", table.c_str(), &def), 0) << Edata().Token1;
        ASSERT_EQ(css->pCSSTblCols(&def, &list, &h), 0) << Edata().Token1;
        rdb->RDBFreeMem(h);
        s_CSSColAttrReq req{};
        req.GetDefaultValue = req.GetDefaultData = 1;
        s_CSSColAttr* attr = nullptr;
        h = 0;
        ASSERT_EQ(css->pCSSColAttr(&def, &req, &attr, &h), 0) << Edata().Token1;
        rdb->RDBFreeMem(h);
        arrived = 0;
        RunThreads(
            env, 2,
            [&](int) {
                ++arrived;
                while (arrived.load() < 2)
                    std::this_thread::yield();
                std::vector<std::string> got;
                if (Checks(table.c_str(), &got) != 0 || got != Expected(t))
                    ++wrong;
            },
            [this] { css->pCssThreadAct(); }, [this] { css->pCssThreadTerm(); });
    }
    EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssChkCssTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

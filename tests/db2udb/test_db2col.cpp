// test_db2col - the DB2 UDB driver's columns: DB2 type codes mapped through
// the release's data type table, identity and generated columns, distinct
// types, the extended attributes and the internalise hook; over scripted
// rows and over a mirror of a schema with AUTOINCREMENT, a generated column
// and binary columns.
#include "db2drv.h"
#include "vymtest.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

// Section 7's row: colname, dattype, nulls, codepage, length, scale, colno,
// keyseq, typename, typeschema, defaultlen, identity, generated.
vymprocs::Row ColRow(const std::string& name, const std::string& type, int64_t cp, int64_t len, int64_t scale,
                     const std::string& ident = "N", const std::string& gen = " ", V defLen = V{},
                     const std::string& schema = "SYSIBM  ", const std::string& tname = "")
{
    return {V{name}, V{type}, V{std::string("Y")}, V{cp}, V{len}, V{scale}, V{int64_t{0}}, V{},
            V{tname.empty() ? type : tname}, V{schema}, defLen, V{ident}, V{gen}};
}

// Section 8 and 9's row: increment, cycle, cache, order and the three values packed.
vymprocs::Row IdentRow()
{
    auto packed = [](const char* hex) {
        std::string b;
        for (size_t i = 0; i < 32; i += 2)
            b.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
        return V{b};
    };
    return {V{int64_t{5}}, V{std::string("Y")}, V{int64_t{20}}, V{std::string("N")},
            packed("0000000000000000000000000000123C"), packed("9999999999999999999999999999999C"),
            packed("0000000000000000000000000000005D")};
}

class Db2Cols : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        types = {Db2TypeRow("INTEGER", 6, 22, 4),   Db2TypeRow("DECIMAL", 6, 27, 3),      Db2TypeRow("CHAR", 1, 1, 1),
                 Db2TypeRow("VARCHAR", 3, 3, 12),   Db2TypeRow("LONGVAR", 3, 3, -1),      Db2TypeRow("DATE", 7, 40, 9),
                 Db2TypeRow("TIME", 7, 42, 10),     Db2TypeRow("TIMESTMP", 7, 43, 11),    Db2TypeRow("BLOB", 9, 71, -98),
                 Db2TypeRow("CLOB", 9, 70, -99),    Db2TypeRow("GRAPHIC", 99, 199, -95), Db2TypeRow("DATALINK", 99, 199, -400),
                 s_CSSInt_DBMS_DataType{}};
        types.back().DClass = 99;
        types.back().DCode = 199;
        anchor = std::make_unique<CSS_DescBlk>();
        anchor->pDTablesDbms[DBMSDLLVER_DB2UDB_0720] = types.data();
        ASSERT_EQ(env->EnvSetCompDB(0, KQT_COMP_CSS, anchor.get()), 0);
    }
    void TearDown() override
    {
        env->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        Db2Tbl::TearDown();
    }
    int16_t Cols(const char* table, CSS_ColRec* r, bool ext = false, char type = 'T')
    {
        tbl = s_CSS_IntTbl{};
        tbl.pCID = &cid;
        tbl.pTblName = table;
        tbl.Type = type;
        tbl.Insertable = tbl.Updatable = 1;
        *r = CSS_ColRec{};
        r->pTbl = &tbl;
        r->hColHeap = heap;
        return ext ? Db2ECol(conn, r) : Db2GCol(conn, r);
    }
    std::vector<CSS_ColEle*> Scripted(std::vector<vymprocs::Row> rows, CSS_ColRec* r)
    {
        vymdb2rt::Script("RU0R2530", 7, {}, rows);
        std::vector<CSS_ColEle*> out;
        EXPECT_EQ(Cols("T", r), 0) << Edata().ExtCode << " " << Edata().Token1;
        for (CSS_ColEle* e = r->pCols; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    std::vector<s_CSSInt_DBMS_DataType> types;
    std::unique_ptr<CSS_DescBlk> anchor;
    s_CSS_IntTbl tbl{};
};

TEST_F(Db2Cols, TypeMappingAsTheTableGivesIt)
{
    struct Case {
        vymprocs::Row row;
        int cls, datatype, dbmsType, len, dbmsLen, prec;
        bool searchable, orderable;
    } cases[] = {
        {ColRow("D9", "DECIMAL", 1208, 9, 0), 6, 28, 3, 11, 5, 9, true, true},
        {ColRow("D10", "DECIMAL", 1208, 10, 2), 6, 27, 3, 12, 6, 10, true, true},
        {ColRow("CB", "CHAR", 0, 8, 0), 2, 7, -2, 8, 8, 0, true, true},
        {ColRow("VB", "VARCHAR", 0, 40, 0), 4, 8, -3, 40, 40, 0, true, true},
        {ColRow("LB", "LONGVAR", 0, 32700, 0), 4, 8, -4, 32700, 32700, 0, false, true},
        {ColRow("V255", "VARCHAR", 1208, 255, 0), 3, 3, 12, 255, 255, 0, true, true},
        {ColRow("V300", "VARCHAR", 1208, 300, 0), 3, 3, 12, 300, 300, 0, true, false},
        {ColRow("DT", "DATE", 0, 4, 0), 7, 40, 9, 6, 4, 0, true, true},
        {ColRow("TM", "TIME", 0, 3, 0), 7, 42, 10, 6, 3, 0, true, true},
        {ColRow("TS", "TIMESTMP", 0, 10, 0), 7, 43, 11, 16, 10, 0, true, true},
        {ColRow("CL", "CLOB", 1208, 1048576, 0), 9, 70, -99, 32, 1048576, 0, false, false},
        {ColRow("BL", "BLOB", 0, 1048576, 0), 9, 71, -98, 32, 1048576, 0, false, false},
        {ColRow("GR", "GRAPHIC", 1200, 10, 0), 99, 199, -95, 10, 10, 0, false, false},
        {ColRow("XX", "NOSUCH", 1208, 7, 0), 99, 199, 0, 7, 7, 0, false, false},
    };
    for (Case& k : cases) {
        vymdb2rt::Reset();
        CSS_ColRec r;
        std::vector<CSS_ColEle*> got = Scripted({k.row}, &r);
        ASSERT_EQ(got.size(), 1u);
        const CSS_ColEle& e = *got[0];
        EXPECT_EQ(e.Class, k.cls) << e.ColName;
        EXPECT_EQ(e.DataType, k.datatype) << e.ColName;
        EXPECT_EQ(e.DBMSIntType, k.dbmsType) << e.ColName;
        EXPECT_EQ(e.Len, k.len) << e.ColName;
        EXPECT_EQ(e.DBMSLen, k.dbmsLen) << e.ColName;
        EXPECT_EQ(e.Precision, k.prec) << e.ColName;
        EXPECT_EQ(e.Searchable != 0, k.searchable) << e.ColName;
        EXPECT_EQ(e.Orderable != 0, k.orderable) << e.ColName;
        EXPECT_EQ(r.LobColSeq, k.cls == 9) << e.ColName;
    }
}

TEST_F(Db2Cols, IdentityGeneratedAndDefaultFlags)
{
    vymdb2rt::Script("RU0R2530", 9, {}, {IdentRow()});
    CSS_ColRec r;
    std::vector<CSS_ColEle*> got = Scripted({ColRow("ID", "INTEGER", 0, 4, 0, "Y", "A"),
                                             ColRow("BYDEF", "INTEGER", 0, 4, 0, "N", "D"),
                                             ColRow("NOTE", "VARCHAR", 1208, 20, 0, "N", " ", V{int64_t{5}})},
                                            &r);
    ASSERT_EQ(got.size(), 3u);
    const s_D272_ColRec* id = Db2Col(got[0]);
    EXPECT_TRUE(got[0]->Identity && got[0]->AutoUpdate);
    EXPECT_FALSE(got[0]->Insertable || got[0]->Updatable || got[0]->MustInsert);
    EXPECT_EQ(id->Increment, 5);
    EXPECT_EQ(id->Cache, 20);
    EXPECT_EQ(id->Cycle, 'Y');
    EXPECT_STREQ(id->StartVal, "123");
    EXPECT_STREQ(id->MaxVal, std::string(31, '9').c_str());
    EXPECT_STREQ(id->MinVal, "-5");
    EXPECT_EQ(Statements(9), 1);   // no version text: not a version 8 server
    EXPECT_EQ(Statements(8), 0);
    EXPECT_TRUE(got[1]->Computed && got[1]->AutoUpdate);
    EXPECT_TRUE(got[1]->Insertable && got[1]->Updatable);
    EXPECT_EQ(Db2Col(got[1])->Generated, 'D');
    EXPECT_EQ(got[2]->DefaultType, 'V');
    EXPECT_EQ(got[0]->DefaultType, ' ');
    EXPECT_FALSE(got[2]->MustInsert);   // nullable with a default

    // No identity attributes: the column stays, without them, and the read goes on.
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 9, {"nobody", "none"}, {IdentRow()});
    got = Scripted({ColRow("ID", "INTEGER", 0, 4, 0, "Y", "A"), ColRow("B", "INTEGER", 0, 4, 0)}, &r);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(Db2Col(got[0])->StartVal, "");
}

// DB2 UDB 6.10 knows no identity or generated columns: a NOT NULL column
// the catalog calls one keeps the table's rights, AutoUpdate clear, must be
// inserted, and the identity attributes are not delivered. 7.10 reads them
// as 7.20 does.
TEST_F(Db2Cols, SixTenFormKeepsTheTablesRightsForGeneratedColumns)
{
    anchor->pDTablesDbms[DBMSDLLVER_DB2UDB_0710] = anchor->pDTablesDbms[DBMSDLLVER_DB2UDB_0610] = types.data();
    struct Case {
        uint8_t ver;
        int autoUpdate, rights, mustInsert, identityAvail;
    } cases[] = {
        {DBMSDLLVER_DB2UDB_0720, 1, 0, 0, 1},
        {DBMSDLLVER_DB2UDB_0710, 1, 0, 0, 1},
        {DBMSDLLVER_DB2UDB_0610, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.ver});
        const Db2BoundRelease bound(c.ver);
        const char* pkg = Db2ReleaseOf(c.ver)->Package;
        vymdb2rt::Reset();
        // The identity statement: 7.20's for a server of version 7, 7.10's only one.
        if (c.ver != DBMSDLLVER_DB2UDB_0610)
            vymdb2rt::Script(pkg, c.ver == DBMSDLLVER_DB2UDB_0720 ? 9 : 8, {}, {IdentRow()});
        vymprocs::Row id = ColRow("ID", "INTEGER", 0, 4, 0, "Y", "A"), gen = ColRow("G", "INTEGER", 0, 4, 0, "N", "A");
        id[2] = gen[2] = V{std::string("N")};   // NOT NULL, no default
        if (c.ver == DBMSDLLVER_DB2UDB_0610) {   // 6.10's fetch has no identity or generation letters
            id.resize(11);
            gen.resize(11);
        }
        vymdb2rt::Script(pkg, 7, {}, {id, gen});
        CSS_ColRec r;
        ASSERT_EQ(Cols("T", &r), 0) << Edata().ExtCode << " " << Edata().Token1;
        std::vector<CSS_ColEle*> got;
        for (CSS_ColEle* e = r.pCols; e; e = e->pNext)
            got.push_back(e);
        ASSERT_EQ(got.size(), 2u);
        for (const CSS_ColEle* e : got) {
            SCOPED_TRACE(e->ColName);
            EXPECT_EQ(int{e->AutoUpdate}, c.autoUpdate);
            EXPECT_EQ(int{e->Insertable}, c.rights);
            EXPECT_EQ(int{e->Updatable}, c.rights);
            EXPECT_EQ(int{e->MustInsert}, c.mustInsert);
        }
        EXPECT_EQ(int{r.IdentityAvail}, c.identityAvail);
        EXPECT_EQ(int{r.AutoUpdateAvail}, 1);
        EXPECT_EQ(int{r.InsertableAvail}, 1);
    }
}

// An identity value that is no packed decimal (a forged half byte, a
// short value) fails the read with column services' code: nothing cached.
TEST_F(Db2Cols, IdentityValueNotPackedFailsWithColumnServicesCode)
{
    vymprocs::Row bad = IdentRow();
    std::string forged(16, '\0');
    forged[15] = static_cast<char>(0xAC);   // a digit half byte of 10
    struct Case {
        V value;
        int16_t rc;
    } cases[] = {{V{forged}, COL_BAD_VALUE}, {V{std::string(8, '\0')}, COL_BAD_VALUE}};
    for (const Case& k : cases) {
        vymdb2rt::Reset();
        bad[5] = k.value;   // the maximum value
        vymdb2rt::Script("RU0R2530", 9, {}, {bad});
        vymdb2rt::Script("RU0R2530", 7, {}, {ColRow("ID", "INTEGER", 0, 4, 0, "Y", "A")});
        CSS_ColRec r;
        EXPECT_EQ(Cols("T", &r), k.rc);
        EXPECT_EQ(r.NumCols, 0);
        EXPECT_EQ(Edata().RetCode, k.rc);
        rdb->RDBCommitConn(env->EnvGetTLS(), conn);   // closes the cursor the failure left open
    }
}

TEST_F(Db2Cols, DistinctTypeNamesAndViewColumns)
{
    CSS_ColRec r;
    std::vector<CSS_ColEle*> got = Scripted({ColRow("AMT", "DECIMAL", 1208, 9, 2, "N", " ", V{}, "FIN     ", "MONEY"),
                                             ColRow("N", "INTEGER", 0, 4, 0, "N", " ", V{}, "SYSFUN  ", "X")},
                                            &r);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0]->UserType, "FIN     .MONEY");
    EXPECT_STREQ(Db2Col(got[0])->UdtCid, "FIN     ");
    EXPECT_STREQ(Db2Col(got[0])->UdtName, "MONEY");
    EXPECT_TRUE(got[0]->UdtBuild);
    EXPECT_FALSE(got[1]->UdtBuild);   // a SYS... schema is no distinct type
    EXPECT_EQ(got[1]->UserType[0], '\0');

    // A view's columns are insertable and updatable, their states unknown.
    vymdb2rt::Reset();
    CSS_ColRec v;
    ASSERT_EQ(Cols("BigOrders", &v, false, 'V'), 0) << Edata().Token1;
    ASSERT_NE(v.pCols, nullptr);
    EXPECT_TRUE(v.pCols->Insertable && v.pCols->Updatable);
    EXPECT_EQ(v.InsertableAvail, 0);
}

TEST_F(Db2Cols, CutNamesFailTheReadAndAFetchFaultCachesNothing)
{
    CSS_ColRec r;
    vymdb2rt::Script("RU0R2530", 7, {}, {ColRow(std::string(31, 'C'), "INTEGER", 0, 4, 0)});
    EXPECT_EQ(Cols("T", &r), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "ColName");

    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 7, {}, {ColRow("A", "INTEGER", 0, 4, 0, "N", " ", V{}, std::string(70, 'S'), "T")});
    EXPECT_EQ(Cols("T", &r), -1);
    EXPECT_STREQ(Edata().Token1, "UdtCid");

    vymdb2rt::Reset();
    vymdb2rt::InjectFault({"RU0R2530", 7, SQLRT_FETCH, 2, -911, "40001"});
    EXPECT_EQ(Cols("Orders", &r), DB2_DBMS_ERROR);
    EXPECT_EQ(r.NumCols, 0);
    rdb->RDBCommitConn(env->EnvGetTLS(), conn);
    ASSERT_EQ(Cols("Orders", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.NumCols, 4);
    EXPECT_EQ(Cols("Nope", &r), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nope");
}

// More column rows than the 16-bit NumCols counts (a damaged catalog) fail
// both reads naming the count: never a negative count, nor 0 with a chain of
// 65,536 elements taken for no column.
TEST_F(Db2Cols, ColumnRowsPastA16BitCountFail)
{
    CSS_ColRec r;
    vymdb2rt::Script("RU0R2530", 7, {}, std::vector<vymprocs::Row>(32767, ColRow("C", "INTEGER", 0, 4, 0)));
    ASSERT_EQ(Cols("T", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.NumCols, 32767);
    for (int rows : {32768, 65536}) {
        SCOPED_TRACE(rows);
        vymdb2rt::Reset();
        vymdb2rt::Script("RU0R2530", 7, {}, std::vector<vymprocs::Row>(rows, ColRow("C", "INTEGER", 0, 4, 0)));
        EXPECT_EQ(Cols("T", &r), -1);
        EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
        EXPECT_STREQ(Edata().Token1, "NumCols");
        EXPECT_EQ(r.NumCols, 0);
    }
    // colno, defaultlen, defaultval, logged, compact, partseq, dlfeatures
    const vymprocs::Row ext{V{int64_t{0}}, V{}, V{}, V{std::string("Y")}, V{std::string("N")}, V{}, V{}};
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 10, {}, std::vector<vymprocs::Row>(65536, ext));
    EXPECT_EQ(Cols("T", &r, true), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "NumCols");
    EXPECT_EQ(r.NumCols, 0);
}

TEST_F(Db2Cols, ExtendedReadDefaultsLobOptionsAndDatalinks)
{
    // colno, defaultlen, defaultval, logged, compact, partseq, dlfeatures
    vymdb2rt::Script("RU0R2530", 10, {},
                     {{V{int64_t{0}}, V{int64_t{5}}, V{std::string("'abc'")}, V{std::string("Y")}, V{std::string("N")},
                       V{int64_t{2}}, V{std::string("URLFAILXY")}},
                      {V{int64_t{1}}, V{int64_t{2}}, V{std::string("12345")}, V{std::string(" ")}, V{std::string(" ")},
                       V{}, V{}}});
    CSS_ColRec r;
    ASSERT_EQ(Cols("T", &r, true), 0) << Edata().Token1;
    ASSERT_EQ(r.NumCols, 2);
    CSS_ColEle* e = r.pCols;
    EXPECT_STREQ(e->DefValue, "'abc'");
    EXPECT_EQ(e->DefaultType, 'X');
    EXPECT_EQ(e->DefaultSize, 5);
    EXPECT_EQ(Db2Col(e)->Logged, 'Y');
    EXPECT_EQ(Db2Col(e)->PartKeySeq, 2);
    EXPECT_EQ(std::string(&Db2Col(e)->DL_Type, 7), "URLFAIL");
    // A default longer than the catalog says gets room for what came.
    EXPECT_STREQ(e->pNext->DefValue, "12345");
    EXPECT_EQ(std::string(&Db2Col(e->pNext)->DL_Type, 7), "       ");

    // Internalise: phase 0 the identity data, phase 1 the extended data and a
    // recount of the partitioning key; phase 2 touches nothing.
    s_CSS_IntAuxCol aux[2]{};
    auto arr = std::make_unique<uint8_t[]>(sizeof(s_CSS_IntColArray) + sizeof(s_CSSIntCol));
    auto* a = new (arr.get()) s_CSS_IntColArray{};
    a->NumCols = 2;
    a->Col[0].pAuxData = &aux[0];
    a->Col[1].pAuxData = &aux[1];
    tbl.PartKeyCnt = 0;
    EXPECT_EQ(Db2IntCOL(a, &tbl, &r, 1), 0);
    EXPECT_EQ(Db2IntCOL(a, &tbl, &r, 1), 0);
    EXPECT_EQ(tbl.PartKeyCnt, 1);   // counted anew, not twice
    EXPECT_EQ(Db2Col(&aux[0])->PartKeySeq, 2);
    EXPECT_EQ(Db2Col(&aux[0])->Logged, 'Y');
    EXPECT_EQ(Db2IntCOL(a, &tbl, nullptr, 2), 0);

    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 9, {}, {IdentRow()});
    CSS_ColRec g;
    Scripted({ColRow("ID", "INTEGER", 0, 4, 0, "Y", "A"), ColRow("T", "INTEGER", 0, 4, 0, "N", "A")}, &g);
    EXPECT_EQ(Db2IntCOL(a, &tbl, &g, 0), 0);
    EXPECT_STREQ(Db2Col(&aux[0])->pStartVal, "123");
    EXPECT_STREQ(Db2Col(&aux[1])->pStartVal, "");
    EXPECT_EQ(a->ColChkActv, 1);
    VymFaultSet("MemSinkString", 2);
    EXPECT_EQ(Db2IntCOL(a, &tbl, &g, 0), -1);
    EXPECT_EQ(Edata().ExtCode, 7058);
    EXPECT_STREQ(Edata().Token1, "MinVal");
    VymFaultClearAll();
}

}  // namespace

namespace {

// A mirror of a schema with an AUTOINCREMENT key, a generated column and
// binary columns, read through the driver on an alias of its own.
TEST_F(Db2Cols, MirrorGivesIdentityGeneratedAndBitData)
{
    ASSERT_NO_FATAL_FAILURE(ConnectToMirrorOf(
        "DB2COLS", "CREATE TABLE Seqs (Id INTEGER PRIMARY KEY AUTOINCREMENT, Qty INTEGER DEFAULT 0,"
                   " Twice INTEGER GENERATED ALWAYS AS (Qty * 2), Bits BINARY(8), Blob VARBINARY(40))"));
    CSS_ColRec r;
    ASSERT_EQ(Cols("Seqs", &r), 0) << Edata().Token1;
    std::vector<CSS_ColEle*> e;
    for (CSS_ColEle* p = r.pCols; p; p = p->pNext)
        e.push_back(p);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_TRUE(e[0]->Identity);
    EXPECT_STREQ(Db2Col(e[0])->StartVal, "1");
    EXPECT_STREQ(Db2Col(e[0])->MaxVal, "2147483647");
    EXPECT_FALSE(e[1]->Computed);
    EXPECT_TRUE(e[2]->Computed && e[2]->AutoUpdate);
    EXPECT_EQ(e[3]->DataType, 7);   // CHAR(8) FOR BIT DATA
    EXPECT_EQ(e[4]->DataType, 8);   // VARCHAR(40) FOR BIT DATA
    EXPECT_EQ(e[4]->Len, 40);
    ASSERT_EQ(Cols("Seqs", &r, true), 0) << Edata().Token1;
    EXPECT_STREQ(r.pCols->pNext->DefValue, "0");
}

}  // namespace

namespace {

// The data definition members over cached columns built by hand: the
// partitioning key list in key order, the identity record, positions
// outside the list ignored, and a failing part at each of its two places.
class Db2Ddl : public Db2Tbl, protected Db2DdlCols {
protected:
    using Db2DdlCols::obj;   // the table object, not Db2Tbl's cached one
    void SetUp() override
    {
        Db2Tbl::SetUp();
        PutCols(env, heap);
        const int16_t seqs[] = {2, 1, 5};   // 5 lies outside a list of two
        for (int i = 0; i < 3; ++i) {
            s_D272_Col* d = Db2Col(&aux[i]);
            d->PartKeySeq = seqs[i];
            d->Logged = 'N';
            d->Compact = 'Y';
            std::memcpy(&d->DL_Type, "URLFAIL", 7);
            d->Generated = i == 1 ? 'A' : ' ';
            d->pVCol = i == 2 ? "A + 1" : nullptr;
            d->LenVCol = i == 2 ? 5 : 0;
            d->Increment = 3;
            d->Cache = 20;
            d->Cycle = 'N';
            d->Order = 'Y';
            d->pStartVal = "1";
            d->pMinVal = "1";
            d->pMaxVal = "99";
        }
        cols[1].Ident = 1;
        tbl.pCID = &cid;
        tbl.pTblName = "T";
        tbl.PartKeyCnt = 2;
    }
    void TearDown() override
    {
        TakeCols();
        Db2Tbl::TearDown();
    }
    s_CSS_IntTbl tbl{};
};

TEST_F(Db2Ddl, ColumnsTakeTheirPartsAndTheKeyListItsNames)
{
    ASSERT_EQ(Db2DdlCOL(a, &tbl, cols, 0), 0) << Edata().Token1;
    ASSERT_NO_FATAL_FAILURE(ExpectKeysBA());
    for (int i = 0; i < 3; ++i) {
        const s_Db2CS72_Col* d = Db2DdlCol(&cols[i]);
        EXPECT_EQ(d->Compact, 'Y');
        EXPECT_EQ(std::string(&d->DL_Type, 7), "URLFAIL");
        EXPECT_EQ(d->pIdentity != nullptr, i == 1) << i;
    }
    EXPECT_EQ(Db2DdlCol(&cols[1])->Generated, 'A');
    EXPECT_STREQ(Db2DdlCol(&cols[2])->pVirtCol, "A + 1");
    EXPECT_EQ(Db2DdlCol(&cols[2])->LenVCol, 5);
    const s_CSSDDL_DB2IdentityCol* id = Db2DdlCol(&cols[1])->pIdentity;
    EXPECT_EQ(id->Increment, 3);
    EXPECT_EQ(id->Cache, 20);
    EXPECT_STREQ(id->pMaxVal, "99");
    EXPECT_EQ(id->Order, 'Y');

    tbl.PartKeyCnt = 0;   // no key: no list
    obj = s_CSSDDL_Table{};
    ASSERT_EQ(Db2DdlCOL(a, &tbl, cols, 0), 0);
    EXPECT_EQ(Db2DdlTbl(&obj)->pPartKeyCol, nullptr);
}

// By release: 6.10 keeps no identity data (IntCOL mode 0 changes nothing)
// and its column objects get no generation or identity part, but their
// DATALINK bytes and the key list as 7.20; 7.10 is the 7.20 form.
TEST_F(Db2Ddl, SixTenColumnsCarryNoGenerationOrIdentity)
{
    struct Case {
        uint8_t ver;
        bool generated;
    } cases[] = {{DBMSDLLVER_DB2UDB_0720, true}, {DBMSDLLVER_DB2UDB_0710, true}, {DBMSDLLVER_DB2UDB_0610, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.ver});
        const Db2BoundRelease bound(c.ver);
        for (s_CSSDDL_Column& col : cols)
            std::memset(col.DbmsData.Area, 0, sizeof col.DbmsData.Area);
        obj = s_CSSDDL_Table{};
        ASSERT_EQ(Db2DdlCOL(a, &tbl, cols, 0), 0) << Edata().Token1;
        const s_CSSDDL_Tableclscol* keys = Db2DdlTbl(&obj)->pPartKeyCol;
        ASSERT_NE(keys, nullptr);
        EXPECT_STREQ(keys->pColName[0], "B");
        EXPECT_STREQ(keys->pColName[1], "A");
        for (s_CSSDDL_Column& col : cols)
            EXPECT_EQ(std::string(&Db2DdlCol(&col)->DL_Type, 7), "URLFAIL");
        EXPECT_EQ(Db2DdlCol(&cols[1])->pIdentity != nullptr, c.generated);
        EXPECT_EQ(Db2DdlCol(&cols[1])->Generated, c.generated ? 'A' : '\0');
        EXPECT_EQ(Db2DdlCol(&cols[2])->pVirtCol != nullptr, c.generated);
        EXPECT_EQ(Db2DdlCol(&cols[2])->LenVCol, c.generated ? 5 : 0);

        // Mode 0 of the internalise member keeps identity data: none in 6.10.
        CSS_ColEle e[3]{};
        for (int i = 0; i < 3; ++i) {
            e[i].pNext = i < 2 ? &e[i + 1] : nullptr;
            Db2Col(&e[i])->Increment = 9;
            Db2Col(&e[i])->Generated = 'D';
        }
        CSS_ColRec r{};
        r.pCols = e;
        ASSERT_EQ(Db2IntCOL(a, &tbl, &r, 0), 0);
        EXPECT_EQ(Db2Col(&aux[0])->Increment, c.generated ? 9 : 3);
        EXPECT_EQ(Db2Col(&aux[0])->Generated, c.generated ? 'D' : ' ');
        for (int i = 0; i < 3; ++i) {   // back to the fixture's values
            Db2Col(&aux[i])->Increment = 3;
            Db2Col(&aux[i])->Generated = i == 1 ? 'A' : ' ';
        }
    }
}

TEST_F(Db2Ddl, AFailingPartIs7080NamingItWithTheEarlierCodeMovedDown)
{
    struct Case {
        int nth;
        const char* what;
    } cases[] = {{1, "DDLTblClsCols"}, {2, "DB2IdentityCol"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        td->Edata.ExtCode = 1234;
        KqtSetToken(td->Edata.Token1, "EARLIER");
        VymFaultSet("MemHeapAllocEntry", c.nth);
        EXPECT_EQ(Db2DdlCOL(a, &tbl, cols, 0), CSSERR_CREDDLERR);
        VymFaultClearAll();
        EXPECT_EQ(Edata().ExtCode, CSSERR_CREDDLERR);
        EXPECT_STREQ(Edata().Token1, c.what);
        EXPECT_EQ(Edata().AuxCode, 1234);
        EXPECT_STREQ(Edata().Token2, "EARLIER");
        EXPECT_EQ(Edata().RetCode, CSSERR_CREDDLERR);
    }
    // The column before the identity column kept what it got.
    EXPECT_EQ(Db2DdlCol(&cols[0])->Compact, 'Y');
}

TEST_F(Db2Ddl, TableObjectSharesTheCachedSpaceNames)
{
    s_AuxD272* aux = Db2Aux(&tbl.DBMSAuxData);
    aux->pTBSpace = "USERSPACE1";
    aux->pIDX_TBSpace = "IDXSPACE";
    aux->DataCapture = 'Y';
    aux->Append = 'N';
    aux->PctFree = 15;
    EXPECT_EQ(Db2DdlTBL(&tbl, &obj, 99), 0);   // a view's object: nothing
    EXPECT_EQ(obj.pTSpcName, nullptr);
    EXPECT_EQ(Db2DdlTBL(&tbl, &obj, 0), 0);
    EXPECT_EQ(obj.pTSpcName, aux->pTBSpace);
    EXPECT_EQ(Db2DdlTbl(&obj)->pISpcName, aux->pIDX_TBSpace);
    EXPECT_EQ(Db2DdlTbl(&obj)->DataCap, 'Y');
    EXPECT_EQ(Db2DdlTbl(&obj)->PctFree, 15);
}

}  // namespace

// test_udb5col - the columns of DB2 UDB 5.20 and 5.00: the column statements
// (request 2, section 7; request 3, section 8) over scripted rows, and the
// column forms (GCol, IntCOL, DdlCOL) of 5.20 (6.10's) and 5.00; one suite
// over both releases.
#include "db2drv.h"
#include "vymtest.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

// Section 7's row: colname, dattype, nulls, codepage, longlength, scale,
// colno, keyseq, typename, bschema, defaultlen.
vymprocs::Row ColRow(const std::string& name, const std::string& type, const std::string& nulls, int64_t cp,
                     int64_t len, int64_t scale, int64_t colno, V keyseq = V{}, V defLen = V{},
                     const std::string& schema = "SYSIBM  ", const std::string& tname = "")
{
    return {V{name}, V{type},    V{nulls},    V{cp}, V{len}, V{scale}, V{colno},
            keyseq,  V{tname.empty() ? type : tname}, V{schema}, defLen};
}

// Section 8's row: colno, defaultlen, chktext, logged, compact, partseq and,
// in 5.20, dlfeatures.
vymprocs::Row ExtRow(uint8_t release, int64_t colno, V defLen, V text, const std::string& logged,
                     const std::string& compact, V partseq, V dl)
{
    vymprocs::Row r{V{colno}, defLen, text, V{logged}, V{compact}, partseq};
    if (release == DBMSDLLVER_DB2UDB_0520)
        r.push_back(dl);
    return r;
}

namespace fake {
int16_t g_rc = 0;
std::string g_cid, g_name;
s_CSSIntUdt g_udt{};
int16_t LocateUdt(s_CSS_IntDBAlias*, const char* cid, const char* name, int16_t, s_CSSIntUdt** out)
{
    g_cid = cid ? cid : "";
    g_name = name ? name : "";
    if (g_rc)
        return g_rc;
    *out = &g_udt;
    return 0;
}
}  // namespace fake

// The release bound on a mirror of its own, its data type table and a fake
// CSSLocateUdt; scripted rows on the release's package.
class Udb5Cols : public Db2Udb5 {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Db2Udb5::SetUp());
        types = {Db2TypeRow("INTEGER", 6, 22, 4), Db2TypeRow("DECIMAL", 6, 27, 3), Db2TypeRow("CHAR", 1, 1, 1),
                 Db2TypeRow("VARCHAR", 3, 3, 12), Db2TypeRow("TIMESTMP", 7, 43, 11), Db2TypeRow("BLOB", 9, 71, -98),
                 s_CSSInt_DBMS_DataType{}};
        types.back().DClass = 99;
        types.back().DCode = 199;
        anchor = std::make_unique<CSS_DescBlk>();
        anchor->pDTablesDbms[GetParam()] = types.data();
        ASSERT_EQ(env->EnvSetCompDB(0, KQT_COMP_CSS, anchor.get()), 0);
        fake::g_rc = 0;
        fake::g_cid.clear();
        fake::g_name.clear();
        fake::g_udt = s_CSSIntUdt{};
        fake::g_udt.pBaseName = "DECIMAL";
        fake::g_udt.Length = 9;
        fake::g_udt.Precision = 9;
        fake::g_udt.Scale = 2;
        css.pCSSLocateUdt = &fake::LocateUdt;
        saved = EnvBind.pCompVec[KQT_COMP_CSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &css;
        tbl = s_CSS_IntTbl{};
        tbl.pCID = &cid;
        tbl.pTblName = "T";
        tbl.Type = 'T';
        tbl.Insertable = 1;
        tbl.Updatable = 0;
    }
    void TearDown() override
    {
        EnvBind.pCompVec[KQT_COMP_CSS] = saved;
        env->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        Db2Udb5::TearDown();
    }
    // Request 2 or 3 of the embedded SQL function on table `name`.
    int16_t Request(int16_t type, const char* name = "T", const char* creator = "ABC")
    {
        cid.pCIDName = creator;
        tbl.pTblName = name;
        rec = CSS_ColRec{};
        rec.pTbl = &tbl;
        rec.hColHeap = heap;
        return Db2ESql(conn, reinterpret_cast<uint8_t*>(&rec), type);
    }
    int16_t GetCols()
    {
        rec = CSS_ColRec{};
        rec.pTbl = &tbl;
        rec.hColHeap = heap;
        return Db2GCol(conn, &rec);
    }
    std::vector<CSS_ColEle*> Elements() const
    {
        std::vector<CSS_ColEle*> out;
        for (CSS_ColEle* e = rec.pCols; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    // The distinct type's schema and name in the release's part of the element.
    std::string UdtCid(CSS_ColEle* e) const { return Is0500() ? Db2Col500(e)->UdtCid : Db2Col(e)->UdtCid; }
    std::string UdtName(CSS_ColEle* e) const { return Is0500() ? Db2Col500(e)->UdtName : Db2Col(e)->UdtName; }
    static int Calls(int section)
    {
        int n = 0;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            n += e.section == section;
        return n;
    }
    std::vector<s_CSSInt_DBMS_DataType> types;
    std::unique_ptr<CSS_DescBlk> anchor;
    CSS_PubFunc css{};
    void* saved = nullptr;
    s_CSS_IntTbl tbl{};
    CSS_ColRec rec{};
};

TEST_P(Udb5Cols, ColumnRowsInFetchOrderWithTypeCodesKeysAndDistinctTypes)
{
    Script(7, {"ABC", "T"},
                     {ColRow("TS", "TIMESTMP", "Y", 0, 10, 0, 1),
                      ColRow("ID", "INTEGER ", "N", 0, 4, 0, 2, V{int64_t{1}}, V{int64_t{0}}),
                      ColRow("AMT", "DECIMAL ", "Y", 0, 9, 2, 3, V{}, V{int64_t{4}}, "FIN     ", "MONEY"),
                      ColRow("CNT", "INTEGER ", "Y", 0, 4, 0, 4, V{}, V{}, "SYSIBM  ", "INTEGER")});
    ASSERT_EQ(Request(DB2_RQ_GCOL), 0) << Edata().Token1;
    ExpectNoMismatch();
    const std::vector<CSS_ColEle*> e = Elements();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(rec.NumCols, 4);
    EXPECT_STREQ(e[0]->ColName, "TS");
    EXPECT_EQ(std::string(e[0]->SysType, 19), std::string("TIMESTMP") + std::string(10, ' ') + '\0');
    EXPECT_EQ(std::string(e[1]->SysType, 18), "INTEGER" + std::string(11, ' '));
    EXPECT_EQ(e[1]->KeySeq, 1);
    EXPECT_EQ(e[1]->NullMode, 'N');
    EXPECT_EQ(e[0]->KeySeq, 0);   // null: no key position
    EXPECT_EQ(e[2]->DefaultSize, 4);
    EXPECT_EQ(e[3]->DefaultSize, 0);   // null: no default
    EXPECT_EQ(e[2]->Len, 9);
    EXPECT_EQ(e[2]->Scale, 2);
    EXPECT_EQ(e[3]->ColNo, 4);
    // FIN and five blanks: a distinct type, its schema without the blanks.
    EXPECT_TRUE(e[2]->UdtBuild);
    EXPECT_EQ(UdtCid(e[2]), "FIN");
    EXPECT_EQ(UdtName(e[2]), "MONEY");
    EXPECT_STREQ(e[2]->UserType, "FIN.MONEY");
    // SYSIBM: a built-in type, none of the distinct type's fields.
    EXPECT_FALSE(e[3]->UdtBuild);
    EXPECT_EQ(e[3]->UserType[0], '\0');
    EXPECT_EQ(UdtCid(e[3]), "");
}

TEST_P(Udb5Cols, NoColumnRowsIsNotFoundAndAFetchFaultIsADatabaseError)
{
    Script(7, {"ABC", "T"}, {ColRow("A", "INTEGER ", "Y", 0, 4, 0, 1)});
    Script(8, {"ABC", "T"}, {ExtRow(GetParam(), 1, V{}, V{}, "N", "N", V{}, V{})});
    for (int16_t type : {DB2_RQ_GCOL, DB2_RQ_ECOL}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Request(type, "NOPE"), DB2_NOT_FOUND);
        EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=NOPE");
        EXPECT_EQ(rec.NumCols, 0);
        EXPECT_EQ(rec.pCols, nullptr);
        vymdb2rt::InjectFault({Package(), type == DB2_RQ_GCOL ? 7 : 8, SQLRT_FETCH, 1, -911, "40001"});
        EXPECT_EQ(Request(type), DB2_DBMS_ERROR);
        EXPECT_STREQ(Edata().Token1, "SQL Error=-911");
        rdb->RDBCommitConn(env->EnvGetTLS(), conn);   // closes the cursor the failure left open
        EXPECT_EQ(Request(type), 0) << Edata().Token1;
        EXPECT_EQ(rec.NumCols, 1);
    }
    ExpectNoMismatch();
}

TEST_P(Udb5Cols, ExtendedRowsDefaultsLobOptionsKeyAndDatalinks)
{
    Script(8, {"ABC", "T"},
                     {ExtRow(GetParam(), 1, V{int64_t{7}}, V{std::string("'hello'")}, "Y", "N", V{int64_t{2}},
                             V{std::string("UFAFBYR")}),
                      ExtRow(GetParam(), 2, V{}, V{}, "N", "Y", V{}, V{}),
                      ExtRow(GetParam(), 3, V{int64_t{0}}, V{std::string("")}, "N", "N", V{int64_t{1}},
                             V{std::string("NNNNNNN")})});
    ASSERT_EQ(Request(DB2_RQ_ECOL), 0) << Edata().Token1;
    ExpectNoMismatch();
    const std::vector<CSS_ColEle*> e = Elements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(rec.NumCols, 3);
    EXPECT_EQ(e[0]->ColNo, 1);
    EXPECT_EQ(e[0]->DefaultSize, 7);
    EXPECT_STREQ(e[0]->DefValue, "'hello'");
    EXPECT_TRUE(e[0]->DefaultData);
    EXPECT_EQ(e[0]->DefaultType, 'X');
    for (CSS_ColEle* x : {e[1], e[2]}) {   // null or empty default: untouched
        EXPECT_EQ(x->DefaultSize, 0);
        EXPECT_FALSE(x->DefaultData);
        EXPECT_EQ(x->DefaultType, 0);
    }
    EXPECT_EQ(Db2Col(e[0])->Logged, 'Y');
    EXPECT_EQ(Db2Col(e[0])->Compact, 'N');
    EXPECT_EQ(Db2Col(e[1])->Compact, 'Y');
    EXPECT_EQ(Db2Col(e[0])->PartKeySeq, 2);
    EXPECT_EQ(Db2Col(e[1])->PartKeySeq, 0);   // outside the partitioning key
    // 5.20: the seven DATALINK letters in order, blanks when null; 5.00
    // reads none and writes none.
    const std::string none(7, '\0');
    EXPECT_EQ(std::string(&Db2Col(e[0])->DL_Type, 7), Is0500() ? none : "UFAFBYR");
    EXPECT_EQ(std::string(&Db2Col(e[1])->DL_Type, 7), Is0500() ? none : std::string(7, ' '));
    EXPECT_EQ(std::string(&Db2Col(e[2])->DL_Type, 7), Is0500() ? none : "NNNNNNN");
}

// A creator over the 8 characters of cname or a name over the 18 of tname
// answers 7071 without a statement: never cut to another table's name.
TEST_P(Udb5Cols, NamesOverTheirHostVariablesAreNotFoundWithoutAStatement)
{
    struct Case {
        const char* creator;
        const char* name;
        int16_t rc;
    } cases[] = {
        {"ABCDEFGH", "T", 0},                     // 8: fits
        {"ABCDEFGHI", "T", DB2_NOT_FOUND},        // 9
        {"ABC", "N23456789012345678", 0},         // 18: fits
        {"ABC", "N234567890123456789", DB2_NOT_FOUND},   // 19
    };
    for (const Case& k : cases) {
        for (int16_t type : {DB2_RQ_GCOL, DB2_RQ_ECOL}) {
            SCOPED_TRACE(std::string(k.creator) + "." + k.name + " " + std::to_string(type));
            vymdb2rt::Reset();
            Script(7, {}, {ColRow("A", "INTEGER ", "Y", 0, 4, 0, 1)});
            Script(8, {}, {ExtRow(GetParam(), 1, V{}, V{}, "N", "N", V{}, V{})});
            EXPECT_EQ(Request(type, k.name, k.creator), k.rc) << Edata().Token1;
            EXPECT_EQ(Calls(7) + Calls(8), k.rc ? 0 : 4);   // OPEN, FETCH, FETCH past the end, CLOSE
            if (k.rc) {
                EXPECT_EQ(rec.pCols, nullptr);
            }
        }
    }
    ExpectNoMismatch();
}

// An output the runtime cut fails the read with 7060 naming the field, and
// nothing is chained for it.
TEST_P(Udb5Cols, OutputsTheRuntimeCutFailNamingTheField)
{
    struct Case {
        int16_t type;
        vymprocs::Row row;
        const char* field;
    } cases[] = {
        {DB2_RQ_GCOL, ColRow(std::string(25, 'C'), "INTEGER ", "Y", 0, 4, 0, 1), "ColName"},
        {DB2_RQ_GCOL, ColRow("A", "DECIMAL ", "Y", 0, 4, 0, 1, V{}, V{}, "FIN     ", std::string(19, 'M')), "UdtName"},
        {DB2_RQ_GCOL, ColRow("A", "DECIMAL ", "Y", 0, 4, 0, 1, V{}, V{}, "FINANCIAL", "MONEY"), "UdtCid"},
        {DB2_RQ_GCOL, ColRow("A", "TIMESTAMP", "Y", 0, 10, 0, 1), "SysType"},
        {DB2_RQ_ECOL, ExtRow(GetParam(), 1, V{int64_t{4000}}, V{std::string(4000, 'x')}, "N", "N", V{}, V{}),
         "DefValue"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        vymdb2rt::Reset();
        Script(k.type == DB2_RQ_GCOL ? 7 : 8, {}, {k.row});
        EXPECT_EQ(Request(k.type), -1);
        EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
        EXPECT_STREQ(Edata().Token1, k.field);
        EXPECT_EQ(rec.pCols, nullptr);
        EXPECT_EQ(rec.NumCols, 0);
        ExpectNoMismatch();
    }
}

// GCol's form (6.10's for 5.20, 5.00's): the type table's mapping, bit data,
// DECIMAL's precision and length, the table's rights, no identity or
// generated columns, MustInsert, and a distinct type located by the schema
// and name of the release's part.
TEST_P(Udb5Cols, GetColumnsFormMapsTypesRightsAndDistinctTypes)
{
    Script(7, {"ABC", "T"},
                     {ColRow("D7", "DECIMAL ", "N", 0, 7, 0, 1),
                      ColRow("CB", "CHAR    ", "Y", 0, 8, 0, 2),
                      ColRow("CC", "CHAR    ", "N", 1208, 8, 0, 3, V{}, V{int64_t{3}}),
                      ColRow("AMT", "DECIMAL ", "Y", 0, 9, 2, 4, V{}, V{}, "FIN     ", "MONEY"),
                      ColRow("TS", "TIMESTMP", "Y", 0, 10, 0, 5)});
    ASSERT_EQ(GetCols(), 0) << Edata().Token1;
    ExpectNoMismatch();
    const std::vector<CSS_ColEle*> e = Elements();
    ASSERT_EQ(e.size(), 5u);
    // DECIMAL(7,0) of no distinct type: 28, precision 7, length 9; its
    // DBMSLen halves what the column read left (nothing): 1.
    EXPECT_EQ(e[0]->DataType, 28);
    EXPECT_EQ(e[0]->Precision, 7);
    EXPECT_EQ(e[0]->Len, 9);
    EXPECT_EQ(e[0]->DBMSLen, 1);
    // CHAR FOR BIT DATA (code page 0): binary.
    EXPECT_EQ(e[1]->Class, 2);
    EXPECT_EQ(e[1]->DataType, 7);
    EXPECT_EQ(e[1]->DBMSIntType, -2);
    EXPECT_EQ(e[2]->Class, 1);
    EXPECT_EQ(e[2]->DataType, 1);
    EXPECT_EQ(e[4]->DataType, 43);
    EXPECT_EQ(e[4]->Len, 16);
    // The distinct type: located by its schema and name, its base type's row.
    EXPECT_EQ(fake::g_cid, "FIN");
    EXPECT_EQ(fake::g_name, "MONEY");
    EXPECT_TRUE(e[3]->UtypeText);
    EXPECT_TRUE(rec.UdtActv);
    EXPECT_EQ(e[3]->DataType, 27);
    EXPECT_EQ(e[3]->Precision, 9);
    EXPECT_EQ(e[3]->DBMSLen, 5);
    for (CSS_ColEle* x : e) {
        SCOPED_TRACE(x->ColName);
        EXPECT_TRUE(x->Insertable);   // the table's rights
        EXPECT_FALSE(x->Updatable);
        EXPECT_FALSE(x->AutoUpdate);
        EXPECT_EQ(x->Nullable, x->NullMode == 'Y');
        // Not nullable and no default in an insertable table.
        EXPECT_EQ(x->MustInsert, std::string(x->ColName) == "D7");
    }
    EXPECT_EQ(e[2]->DefaultType, 'V');
    EXPECT_EQ(e[0]->DefaultType, ' ');
    EXPECT_EQ(rec.IdentityAvail, 0);
    EXPECT_EQ(rec.AutoUpdateAvail, 1);
    EXPECT_EQ(rec.InsertableAvail, 1);
    EXPECT_EQ(rec.UpdatableAvail, 1);
    EXPECT_EQ(rec.MustInsertAvail, 1);
    EXPECT_EQ(rec.UserTypeAvail, 1);

    // A type the catalog services cannot deliver leaves the column as fetched.
    vymdb2rt::Reset();
    Script(7, {"ABC", "T"}, {ColRow("AMT", "DECIMAL ", "Y", 0, 9, 2, 1, V{}, V{}, "FIN     ", "MONEY")});
    fake::g_rc = DB2_NOT_FOUND;
    ASSERT_EQ(GetCols(), 0) << Edata().Token1;
    ASSERT_NE(rec.pCols, nullptr);
    EXPECT_FALSE(rec.pCols->UtypeText);
    EXPECT_EQ(rec.pCols->Precision, 9);
    EXPECT_EQ(rec.pCols->Len, 11);
}

// The release's mirror: a table's columns in their order with their key
// positions and a DECIMAL's precision; another's default text; no DATALINK
// bytes where no DATALINK column is, and none at all in 5.00.
TEST_P(Udb5Cols, MirrorGivesColumnsKeysAndDefaults)
{
    tbl.pTblName = "Lines";
    ASSERT_EQ(GetCols(), 0) << Edata().Token1;
    std::vector<CSS_ColEle*> e = Elements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_STREQ(e[0]->ColName, "OrderId");
    EXPECT_EQ(e[0]->KeySeq, 1);
    EXPECT_EQ(e[1]->KeySeq, 2);
    EXPECT_EQ(e[2]->KeySeq, 0);
    EXPECT_EQ(e[0]->DataType, 22);
    EXPECT_TRUE(e[0]->MustInsert);
    EXPECT_EQ(e[2]->DataType, 27);
    EXPECT_EQ(e[2]->Precision, 9);
    EXPECT_EQ(e[2]->Scale, 2);
    EXPECT_EQ(e[2]->Len, 11);
    tbl.pTblName = "Orders";
    ASSERT_EQ(Request(DB2_RQ_ECOL, "Orders"), 0) << Edata().Token1;
    e = Elements();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_TRUE(e[2]->DefaultData);
    EXPECT_NE(std::string(e[2]->DefValue).find("none"), std::string::npos) << e[2]->DefValue;
    EXPECT_FALSE(e[0]->DefaultData);
    for (CSS_ColEle* x : e)
        EXPECT_EQ(std::string(&Db2Col(x)->DL_Type, 7), Is0500() ? std::string(7, '\0') : std::string(7, ' '));
    ExpectNoMismatch();
}

// The cached columns of a table built by hand: IntCOL keeps no identity
// data (mode 0), keeps the LOB options and the key position with the count
// (mode 1), and 5.20's DATALINK bytes; DdlCOL gives the column objects the
// LOB options (5.20: and the DATALINK bytes) and the table object its key
// list in key order, a position outside it ignored.
class Udb5Ddl : public Udb5Cols, protected Db2DdlCols {
protected:
    using Db2DdlCols::obj;   // the table object, not Db2Tbl's cached one
    void SetUp() override
    {
        Udb5Cols::SetUp();
        PutCols(env, heap);
        for (int i = 0; i < 3; ++i) {
            els[i].pNext = i < 2 ? &els[i + 1] : nullptr;
            s_D272_ColRec* d = Db2Col(&els[i]);
            d->Logged = 'Y';
            d->Compact = i == 1 ? 'Y' : 'N';
            d->PartKeySeq = static_cast<int16_t>(i == 0 ? 2 : i == 1 ? 1 : 0);
            d->Increment = 9;
            d->Generated = 'A';
            if (!Is0500())
                std::memcpy(&d->DL_Type, "UFAFBYR", 7);
        }
        cols[1].Ident = 1;
        ext = CSS_ColRec{};
        ext.pCols = els;
    }
    void TearDown() override
    {
        TakeCols();
        Udb5Cols::TearDown();
    }
    CSS_ColEle els[3]{};
    CSS_ColRec ext{};
};

TEST_P(Udb5Ddl, InternaliseKeepsLobOptionsKeyPositionsAndTheReleasesDatalinks)
{
    EXPECT_EQ(Db2IntCOL(a, &tbl, &ext, 0), 0);   // no identity data in these releases
    for (s_CSS_IntAuxCol& x : aux)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.DBMS.Area), sizeof x.DBMS.Area),
                  std::string(sizeof x.DBMS.Area, '\0'));
    EXPECT_EQ(a->ColChkActv, 0);
    tbl.PartKeyCnt = 7;
    EXPECT_EQ(Db2IntCOL(a, &tbl, &ext, 1), 0);
    EXPECT_EQ(tbl.PartKeyCnt, 2);   // counted anew
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const s_D272_Col* d = Db2Col(&aux[i]);
        EXPECT_EQ(d->Logged, 'Y');
        EXPECT_EQ(d->Compact, i == 1 ? 'Y' : 'N');
        EXPECT_EQ(d->PartKeySeq, i == 0 ? 2 : i == 1 ? 1 : 0);
        EXPECT_EQ(std::string(&d->DL_Type, 7), Is0500() ? std::string(7, '\0') : "UFAFBYR");
        EXPECT_EQ(d->Increment, 0);
    }
    EXPECT_EQ(Db2IntCOL(a, &tbl, &ext, 2), 0);
}

TEST_P(Udb5Ddl, ColumnObjectsTakeTheirPartsAndTheTableItsKeyListOfTwo)
{
    tbl.PartKeyCnt = 0;
    ASSERT_EQ(Db2IntCOL(a, &tbl, &ext, 1), 0);
    Db2Col(&aux[2])->PartKeySeq = 5;   // outside the list of two: ignored
    ASSERT_EQ(tbl.PartKeyCnt, 2);
    ASSERT_EQ(Db2DdlCOL(a, &tbl, cols, 0), 0) << Edata().Token1;
    ASSERT_NO_FATAL_FAILURE(ExpectKeysBA());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const s_Db2CS72_Col* d = Db2DdlCol(&cols[i]);
        EXPECT_EQ(d->Logged, 'Y');
        EXPECT_EQ(d->Compact, i == 1 ? 'Y' : 'N');
        EXPECT_EQ(std::string(&d->DL_Type, 7), Is0500() ? std::string(7, '\0') : "UFAFBYR");
        EXPECT_EQ(d->pIdentity, nullptr);   // no identity columns in these releases
        EXPECT_EQ(d->Generated, '\0');
    }
    // The key list that cannot be allocated: 7080 naming it.
    obj = s_CSSDDL_Table{};
    VymFaultSet("MemHeapAllocEntry", 1);
    EXPECT_EQ(Db2DdlCOL(a, &tbl, cols, 0), CSSERR_CREDDLERR);
    EXPECT_STREQ(Edata().Token1, "DDLTblClsCols");
    EXPECT_EQ(Db2DdlTbl(&obj)->pPartKeyCol, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Releases, Udb5Cols, DB2_UDB5_RELEASES);
INSTANTIATE_TEST_SUITE_P(Releases, Udb5Ddl, DB2_UDB5_RELEASES);

}  // namespace

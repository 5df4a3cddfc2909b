// The Oracle driver's columns: the type mapping's edge cases, and the
// extended attributes (defaults, NOT NULL names, cluster key positions).
#include "orafix.h"

#include <string>

namespace {

constexpr const char* kGetColumn = "VADU92Z0100_CSSCOLUMN.VUDO0100_CSSGETCOLUMN";
constexpr const char* kExpColumn = "VADU92Z0100_CSSCOLUMN.VUDO0100_CSSEXPCOLUMN";
constexpr const char* kNnmColumn = "VADU92Z0100_CSSCOLUMN.VUDO0100_CSSNNMCOLUMN";
constexpr const char* kClsColumn = "VADU92Z0100_CSSCOLUMN.VUDO0100_CSSCLSCOLUMN";

// Runs the column members against one table record that points at the fixture's dba and cid. The
// elements go to the fixture's heap, which Rec passes in, so the tests do not free them one by
// one.
class OraColumnTest : public OraHeapTest {
protected:
    void SetUp() override
    {
        OraHeapTest::SetUp();
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        tbl.pTblName = "T";
        tbl.DBMSIntID = 77;
        tbl.Type = 'T';
        tbl.Insertable = tbl.Updatable = 1;
    }
    CSS_ColRec Rec()
    {
        CSS_ColRec r{};
        r.pTbl = &tbl;
        r.hColHeap = heap;
        return r;
    }
    static std::vector<CSS_ColEle*> Chain(const CSS_ColRec& r)
    {
        std::vector<CSS_ColEle*> out;
        for (CSS_ColEle* e = r.pCols; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    s_CSS_IntTbl tbl{};
};

TEST_F(OraColumnTest, TypeMappingEdgeCases)
{
    const struct {
        const char* Type;
        // What the catalog answers; the type names are blank-padded to nine characters.
        int64_t Len, Prec, Scale;
        // What the element must hold. For NUMBER and FLOAT the lengths come out as half the
        // decimal precision, rounded down, plus 4, and at most 22: precision 5 gives 2 + 4 = 6,
        // and 38 gives 23, held to 22. A FLOAT's binary precision is first made decimal, times
        // 0.30103 and rounded up: 53 is 15.95, so 16, and 16 / 2 + 4 = 12.
        int DataType, Class, Code, WantLen, WantPrec, WantScale;
        bool Searchable;
    } cases[] = {
        {"NUMBER   ", 22, 0, 0, 30, 6, 2, 22, 40, 0, true},      // no precision: the float type
        {"NUMBER   ", 22, 39, 0, 30, 6, 2, 22, 40, 0, true},
        {"NUMBER   ", 22, 1, 0, 31, 6, 2, 4, 1, 0, true},
        {"NUMBER   ", 22, 10, 0, 31, 6, 2, 9, 10, 0, true},
        {"NUMBER   ", 22, 36, 0, 31, 6, 2, 22, 36, 0, true},
        {"NUMBER   ", 22, 38, 0, 31, 6, 2, 22, 38, 0, true},
        {"NUMBER   ", 22, 5, 128, 31, 6, 2, 6, 5, 0, true},      // scale 128 or more becomes 0
        {"NUMBER   ", 22, 5, -2, 31, 6, 2, 6, 5, -2, true},      // a negative scale is kept
        {"FLOAT    ", 22, 126, 0, 30, 6, 4, 22, 38, 0, true},
        {"FLOAT    ", 22, 1, 0, 30, 6, 4, 4, 1, 0, true},
        {"FLOAT    ", 22, 53, 0, 30, 6, 4, 12, 16, 0, true},
        {"FLOAT    ", 22, 0, 0, 30, 6, 2, 22, 38, 0, true},      // binary precision 0 or 127: NUMBER
        {"FLOAT    ", 22, 127, 0, 30, 6, 2, 22, 38, 0, true},
        {"TSTMP    ", 11, 0, 0, 52, 7, 180, 15, 0, 0, true},     // scale 0: 4 longer
        {"TSTMP    ", 11, 0, 6, 52, 7, 180, 11, 0, 6, true},
        {"TSTMP_TZ ", 13, 0, 0, 53, 7, 181, 13, 0, 0, true},
        {"INTVL_YY ", 5, 2, 0, 64, 8, 182, 5, 2, 0, true},
        {"INTVL_DD ", 11, 2, 0, 65, 8, 183, 15, 2, 0, true},
        {"XMLTYPE  ", 4000, 0, 0, 199, 99, 0, 4000, 0, 0, false},  // not in the table
        {"VARCHAR2 ", 32767, 0, 0, 3, 3, 1, 32767, 0, 0, true},   // the longest the cache holds
        {"DATE     ", 7, 0, 0, 44, 7, 12, 7, 0, 0, true},
        {"LONG RAW ", 0, 0, 0, 71, 9, 24, 32, 0, 0, false},
        {"CLOB     ", 4000, 0, 0, 70, 9, 112, 32, 0, 0, false},
        {"BLOB     ", 4000, 0, 0, 71, 9, 113, 32, 0, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.Type) + std::to_string(k.Prec) + "," + std::to_string(k.Scale));
        vymprocs::Reset();
        vymprocs::Script("ORA", kGetColumn, {},
                         {{k.Len, int64_t{1}, int64_t{0}, k.Prec, k.Scale, std::string("Y"), std::string(k.Type),
                           std::string("C1")}});
        CSS_ColRec r = Rec();
        ASSERT_EQ(vec->pCssGetColRec(conn, &r), 0) << td->Edata.Token1;
        ASSERT_NE(r.pCols, nullptr);
        const CSS_ColEle& e = *r.pCols;
        EXPECT_EQ(e.DataType, k.DataType);
        EXPECT_EQ(e.Class, k.Class);
        EXPECT_EQ(e.DBMSIntType, k.Code);
        EXPECT_EQ(e.Len, k.WantLen);
        // The catalog's length is kept beside the mapped one: a TSTMP with scale 0 has DBMSLen 11
        // and Len 15.
        EXPECT_EQ(e.DBMSLen, k.Len);
        EXPECT_EQ(e.Precision, k.WantPrec);
        EXPECT_EQ(e.Scale, k.WantScale);
        EXPECT_EQ(e.Searchable == 1, k.Searchable);
        // The table has one column, so LobColSeq must be 1 just when that column is of class 9, as
        // LONG RAW, CLOB and BLOB are.
        EXPECT_EQ(r.LobColSeq == 1, k.Class == 9);
        // the catalog's own precision and scale, before the mapping
        EXPECT_EQ(OraColAux(r.pCols)->OraPrec, static_cast<int8_t>(k.Prec & 0xff));
        EXPECT_EQ(OraColAux(r.pCols)->OraScale, static_cast<int8_t>(k.Scale & 0xff));
    }
    // Values no column of the type can have: the column read fails naming
    // the column and the value, as catalog services names a damaged length.
    const struct {
        // Precision -5 is named and its scale of -3 is not. Scales of 128 and -2 pass above, while
        // -128 and 256 are refused.
        const char* Type;
        int64_t Len, Prec, Scale;
        const char* Token;
    } damaged[] = {
        {"VARCHAR2 ", 40000, 0, 0, "length 40000"},    {"NUMBER   ", 22, -5, -3, "precision -5"},
        {"FLOAT    ", 22, -1, 0, "precision -1"},      {"NUMBER   ", 22, 5, -128, "scale -128"},
        {"NUMBER   ", 22, 5, 256, "scale 256"},
    };
    for (const auto& k : damaged) {
        SCOPED_TRACE(k.Token);
        vymprocs::Reset();
        vymprocs::Script("ORA", kGetColumn, {},
                         {{k.Len, int64_t{1}, int64_t{0}, k.Prec, k.Scale, std::string("Y"), std::string(k.Type),
                           std::string("C1")}});
        CSS_ColRec r = Rec();
        EXPECT_EQ(vec->pCssGetColRec(conn, &r), -1);
        EXPECT_EQ(td->Edata.ExtCode, CSSERR_CRECOLERR);
        EXPECT_NE(std::string(td->Edata.Token1).find(std::string(": ") + k.Token), std::string::npos) << td->Edata.Token1;
        // The failure comes on a fetched row, with the cursor open; it must be closed all the
        // same.
        EXPECT_EQ(Count("close"), 1);
    }
}

TEST_F(OraColumnTest, DefaultsInOneOrTwoPieces)
{
    const std::string first(2000, 'a');
    // Trailing blanks are no part of a default: "1" with three blanks becomes "1", and four blanks
    // leave size 0. In column 3 the second piece joins a full first one, so the size is 2000 + 2 =
    // 2002.
    vymprocs::Script("ORA", kExpColumn, {},
                     {{int64_t{1}, std::string("1   "), std::string("")},
                      {int64_t{2}, std::string(""), std::string("")},
                      {int64_t{3}, first, std::string("bc  ")},
                      {int64_t{4}, std::string("    "), std::string("")}});
    // An empty answer for the NOT NULL names does not fail the member.
    vymprocs::Script("ORA", kNnmColumn, {}, {});
    CSS_ColRec r = Rec();
    ASSERT_EQ(vec->pCssExpColRec(conn, &r), 0) << td->Edata.Token1;
    std::vector<CSS_ColEle*> c = Chain(r);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(r.NumCols, 4);
    EXPECT_EQ(c[0]->ColNo, 1);
    EXPECT_EQ(std::string(c[0]->DefValue, c[0]->DefaultSize), "1");
    EXPECT_EQ(c[0]->DefaultType, 'X');
    EXPECT_EQ(c[0]->DefaultData, 1);
    EXPECT_EQ(c[1]->DefaultData, 0);
    EXPECT_EQ(c[1]->DefaultSize, 0);
    EXPECT_EQ(c[2]->DefaultSize, 2002);
    EXPECT_EQ(std::string(c[2]->DefValue, c[2]->DefaultSize), first + "bc");
    EXPECT_EQ(c[3]->DefaultSize, 0);   // all blank
    EXPECT_EQ(r.DefaultValueAvail, CSS_AVAIL_YES);
    // no cluster: its call is never made
    for (const std::string& p : Opens())
        EXPECT_EQ(p.find("CSSCLSCOLUMN"), std::string::npos);
}

TEST_F(OraColumnTest, TwoFullPiecesMakeFourThousand)
{
    // Each piece is held to its 2000 characters by its record, so two full
    // pieces are the longest default; the second's blanks are dropped.
    vymprocs::Script("ORA", kExpColumn, {},
                     {{int64_t{5}, std::string(2000, 'x'), std::string(2000, 'y')},
                      {int64_t{6}, std::string(10, 'x'), std::string("y ")}});
    CSS_ColRec r = Rec();
    ASSERT_EQ(vec->pCssExpColRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_EQ(r.NumCols, 2);
    EXPECT_EQ(r.pCols->DefaultSize, 4000);
    EXPECT_EQ(std::string(r.pCols->DefValue, 4000), std::string(2000, 'x') + std::string(2000, 'y'));
    // a short first piece still holds its 2000 places
    const CSS_ColEle* e = r.pCols->pNext;
    // The size adds the pieces' own lengths, 10 + 1, without the 1990 blanks between them. The
    // comparison below therefore gives its own length of 2001.
    EXPECT_EQ(e->DefaultSize, 11);
    EXPECT_EQ(std::string(e->DefValue, 2001), std::string(10, 'x') + std::string(1990, ' ') + "y");
}

TEST_F(OraColumnTest, NoDefaultRowsIsNotFound)
{
    // A column without a default still has a row, as column 2 above, so no row at all is answered
    // as a table not found.
    vymprocs::Script("ORA", kExpColumn, {}, {});
    CSS_ColRec r = Rec();
    EXPECT_EQ(vec->pCssExpColRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "SHOP.T");
}

TEST_F(OraColumnTest, NamesAndClusterPositionsMatchForwardOnly)
{
    // The driver walks the chain of elements along with each answer. In the names, 2 matches and 9
    // matches nothing; that miss must not use up the chain, since 3 still has to match after it.
    vymprocs::Script("ORA", kExpColumn, {},
                     {{int64_t{1}, std::string(""), std::string("")},
                      {int64_t{2}, std::string(""), std::string("")},
                      {int64_t{3}, std::string(""), std::string("")}});
    // column 1 after column 3 lies behind the last match: skipped; 9 is no column
    vymprocs::Script("ORA", kNnmColumn, {},
                     {{int64_t{2}, std::string("NN_B")}, {int64_t{9}, std::string("NN_X")},
                      {int64_t{3}, std::string("NN_C")}, {int64_t{1}, std::string("NN_A")}});
    vymprocs::Script("ORA", kClsColumn, {}, {{int64_t{3}, int64_t{1}}, {int64_t{2}, int64_t{2}}});
    s_AuxOra92* aux = OraAux(&tbl.DBMSAuxData);
    // A cluster id other than zero makes the driver ask for the cluster positions; the test of
    // defaults above leaves it zero and checks that the call is absent.
    aux->ClsObjId = 500;
    CSS_ColRec r = Rec();
    ASSERT_EQ(vec->pCssExpColRec(conn, &r), 0) << td->Edata.Token1;
    std::vector<CSS_ColEle*> c = Chain(r);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(OraColAux(c[0])->pNNConName, nullptr);
    EXPECT_STREQ(OraColAux(c[1])->pNNConName, "NN_B");
    EXPECT_STREQ(OraColAux(c[2])->pNNConName, "NN_C");
    EXPECT_EQ(OraColAux(c[2])->ClsKeySeq, 1);
    EXPECT_EQ(OraColAux(c[1])->ClsKeySeq, 0);   // behind column 3's match
    // The cluster call comes last, after defaults and names, so its text is the one left to check.
    EXPECT_EQ(LastText(), Block("KQTCAT", std::string(kClsColumn) +
                                              "(:RowsToGet,:ObjectNumIn,:ClusterNumIn,:ColNum,:SegCol);  END; "));
}

TEST_F(OraColumnTest, AFetchFaultFailsTheMemberAndClosesItsCursor)
{
    for (const char* proc : {kExpColumn, kNnmColumn}) {
        SCOPED_TRACE(proc);
        vymprocs::Reset();
        vymprocs::Script("ORA", kExpColumn, {}, {{int64_t{1}, std::string("0"), std::string("")}});
        vymprocs::Script("ORA", kNnmColumn, {}, {{int64_t{1}, std::string("NN")}});
        // Fails the fetch of one call per pass, first the defaults' and then the names'. Both stay
        // scripted, so the fault is the one cause of failure.
        vymprocs::InjectFault({proc, 1, vymprocs::At::Fetch, 1, 7500});
        CSS_ColRec r = Rec();
        EXPECT_EQ(vec->pCssExpColRec(conn, &r), 7500);
        EXPECT_EQ(Count("close"), Count("open"));
        // The failing call is the last one opened: after a fault in the defaults the names are not
        // asked for.
        EXPECT_EQ(Opens().back(), proc);
    }
}

// The mirror: SQLite's defaults and NOT NULL columns come back.
class OraColumnMirrorTest : public OraColumnTest {
protected:
    // Neither statement names a table, so a NAME column gets the default and the constraint name
    // in whichever table of the mirror it stands.
    std::string FixtureSql() override
    {
        return "UPDATE cat_column SET default_text = 'n/a' WHERE name = 'NAME';"
               "INSERT INTO ora_notnull (obj_id, col_no, con_name) "
               "SELECT obj_id, col_no, 'CUST_NAME_NN' FROM cat_column WHERE name = 'NAME';";
    }
};

TEST_F(OraColumnMirrorTest, TheMirrorAnswersDefaultsAndNames)
{
    CSS_TblRec g = TblRec("SHOP", "CUSTOMER");
    ASSERT_EQ(vec->pCssGetTblRec(conn, &g), 0);
    tbl.pTblName = "CUSTOMER";
    // The mirror answers by the object's real id, so the 77 of the set-up is replaced by the one
    // just read.
    tbl.DBMSIntID = g.DBMSIntID;
    CSS_ColRec r = Rec();
    ASSERT_EQ(vec->pCssExpColRec(conn, &r), 0) << td->Edata.Token1;
    std::vector<CSS_ColEle*> c = Chain(r);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(std::string(c[1]->DefValue, c[1]->DefaultSize), "n/a");
    EXPECT_STREQ(OraColAux(c[1])->pNNConName, "CUST_NAME_NN");
    EXPECT_EQ(OraColAux(c[2])->pNNConName, nullptr);
}

}  // namespace

namespace {

// Remote and virtual tables: their columns come from a describe of a select
// whose names are delimited unless plain, embedded quotes doubled.
class OraDescribeTest : public OraColumnTest {
protected:
    // The statement texts are the keys: the driver's select must equal them, leading blank
    // included, for the describe to find its columns. The remote one has the creator, the name
    // O"DD in quotes with its inner quote doubled, and the link; the virtual one has the bare
    // name.
    std::string FixtureSql() override
    {
        return "INSERT INTO describe (stmt, seq, name, sql_type, len, precision, scale, nullable) VALUES "
               "(' select * from SHOP.\"O\"\"DD\"@LNK', 1, 'ID', 2, 22, 10, 0, 0),"
               "(' select * from SHOP.\"O\"\"DD\"@LNK', 2, 'NOTE', 112, 4000, 0, 0, 1),"
               "(' select * from V$LOCK', 1, 'SID', 2, 22, 0, 0, 1);";
    }
};

TEST_F(OraDescribeTest, ARemoteTableWithAQuoteInItsName)
{
    cid.pQualName = "LNK";
    tbl.RemoteObj = 1;
    tbl.pTblName = "O\"DD";
    CSS_ColRec r = Rec();
    ASSERT_EQ(vec->pCssGetColRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_EQ(r.NumCols, 2);
    EXPECT_STREQ(r.pCols->ColName, "ID");
    EXPECT_EQ(r.pCols->DataType, 31);
    EXPECT_EQ(r.pCols->Nullable, 0);
    EXPECT_EQ(r.pCols->pNext->Class, 9);
    // This is 1 although the large column is the second, so it is not a column number.
    EXPECT_EQ(r.LobColSeq, 1);
    EXPECT_EQ(r.UpdatableAvail, CSS_AVAIL_NO);
    EXPECT_EQ(Count("open"), 0);   // no procedure is called
}

// 7.3 builds the describe the same way: every name that is no plain
// identifier delimited, its quotes doubled, whatever the cache's flags.
class Ora73DescribeTest : public OraDescribeTest {
protected:
    // The describe rows are inherited, so both releases have to build the same statement text to
    // find them.
    int Release() override { return 8; }
};

TEST_F(Ora73DescribeTest, ARemoteTableWithAQuoteInItsNameUnflagged)
{
    cid.pQualName = "LNK";
    // Cleared, so the quotes in the statement can only come from the driver's own look at the
    // name.
    cid.CIDDelimNeeded = cid.QualDelimNeeded = 0;
    tbl.DelimNeeded = 0;
    tbl.RemoteObj = 1;
    tbl.pTblName = "O\"DD";
    CSS_ColRec r = Rec();
    ASSERT_EQ(vec->pCssGetColRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_EQ(r.NumCols, 2);
    EXPECT_STREQ(r.pCols->ColName, "ID");
    EXPECT_EQ(r.pCols->DataType, 31);
    EXPECT_EQ(Count("open"), 0);
}

TEST_F(OraDescribeTest, AVirtualTableByItsNameAloneAndAnUnknownOne)
{
    s_CSS_IntObj o{};
    // VirtTable in the object record leads the driver to the name without its creator; o must live
    // as long as tbl points at it.
    o.VirtTable = 1;
    tbl.pObj = &o;
    tbl.pTblName = "V$LOCK";
    CSS_ColRec r = Rec();
    ASSERT_EQ(vec->pCssGetColRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_EQ(r.NumCols, 1);
    EXPECT_EQ(r.pCols->DataType, 30);   // NUMBER without precision
    tbl.pTblName = "V$NONE";
    r = Rec();
    EXPECT_EQ(vec->pCssGetColRec(conn, &r), CSSERR_CACHENOTFND);
    // The token still carries the creator, though the select for a virtual table does not.
    EXPECT_STREQ(td->Edata.Token1, "SHOP.V$NONE");
}

}  // namespace

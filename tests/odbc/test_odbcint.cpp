// test_odbcint - the ODBC catalog driver's modules carried by the test
// program and called directly: the binding and its members that do
// nothing, and the escaping of names for catalog search patterns.
#include "cssfix.h"
#include "cssoint.h"
#include "cssrel.h"

#include <string>

namespace {

// Catalog services started by the environment, the ODBC release mapped (the
// library's binding fills its vector); the test program's own copy of the
// driver is bound too, so that its functions reach the environment.
class OdbcInt : public CssTest {
protected:
    void SetUp() override
    {
        CssTest::SetUp();
        vec = MapDriver(css->pCSSMapDBMSDLL, DBMSDLLVER_ODBC);
        ASSERT_NE(vec, nullptr);
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
    }
    void TearDown() override
    {
        VymTrcCapture(0);
        VymTrcClear();
        ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
        CssTest::TearDown();
    }
    CSS_DBMSFvec* vec = nullptr;
};

// The 23 get and list members the driver never writes, as slots.
std::vector<void**> Untouched(CSS_DBMSFvec* v)
{
    return {reinterpret_cast<void**>(&v->pCssGetUdtData), reinterpret_cast<void**>(&v->pCssGetChkData),
            reinterpret_cast<void**>(&v->pCssGetRulData), reinterpret_cast<void**>(&v->pCssGetDftData),
            reinterpret_cast<void**>(&v->pCssGetSpcData), reinterpret_cast<void**>(&v->pCssGetSpcList),
            reinterpret_cast<void**>(&v->pCssGetDbnList), reinterpret_cast<void**>(&v->pCssGetIdxList),
            reinterpret_cast<void**>(&v->pCssGetDbmSign), reinterpret_cast<void**>(&v->pCssChkNameSpc),
            reinterpret_cast<void**>(&v->pCssExeDbmsSrv), reinterpret_cast<void**>(&v->pCssGetSeqRec),
            reinterpret_cast<void**>(&v->pCssGetSeqList), reinterpret_cast<void**>(&v->pCssGetTrgData),
            reinterpret_cast<void**>(&v->pCssGetPrcData), reinterpret_cast<void**>(&v->pCssGetPrcList),
            reinterpret_cast<void**>(&v->pCssGetSynData), reinterpret_cast<void**>(&v->pCssGetSynList),
            reinterpret_cast<void**>(&v->pCssGetVueText), reinterpret_cast<void**>(&v->pCssGetErrMsg),
            reinterpret_cast<void**>(&v->pCssGetUdtList), reinterpret_cast<void**>(&v->pCssGetRuleList),
            reinterpret_cast<void**>(&v->pCssGetDfltList)};
}

// Every member slot of the vector, in order.
void* const* Slots(const CSS_DBMSFvec* v) { return reinterpret_cast<void* const*>(&v->pCssGetTblRec); }

TEST_F(OdbcInt, BindingFillsAndClearsExactlyItsMembers)
{
    static int sentinel;
    for (void** slot : Untouched(vec))
        EXPECT_EQ(*slot, nullptr);
    for (void** slot : Untouched(vec))
        *slot = &sentinel;
    QHdynamn(2);
    for (int i = 0; i < CSS_DRV_MEMBERS; ++i) {
        void* p = Slots(vec)[i];
        EXPECT_TRUE(p == nullptr || p == &sentinel) << "member " << i;
    }
    EXPECT_EQ(vec->pDBMSImpColVec, nullptr);
    QHdynamn(1);
    int filled = 0;
    for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
        filled += Slots(vec)[i] && Slots(vec)[i] != &sentinel;
    EXPECT_EQ(filled, CSS_DRV_MEMBERS - 23);
    EXPECT_EQ(vec->pCssGetColRec, &CSSODBCV0210GCol);
    EXPECT_EQ(vec->pCssGetCidList, &CSSODBCV0210CLst);
    EXPECT_EQ(vec->pDBMSImpColVec, nullptr);
    // Any other mode changes nothing.
    QHdynamn(3);
    EXPECT_EQ(vec->pCssGetTblRec, &CSSODBCV0210GTbl);
    for (void** slot : Untouched(vec)) {
        EXPECT_EQ(*slot, &sentinel);
        *slot = nullptr;
    }
}

TEST_F(OdbcInt, BindingWithoutVectorBlockChangesNothing)
{
    CSS_DescBlk* a = Anchor();
    a->pDBMSVec[DBMSDLLVER_ODBC] = nullptr;
    QHdynamn(2);   // nothing to clear, and no failure
    a->pDBMSVec[DBMSDLLVER_ODBC] = vec;
    EXPECT_EQ(vec->pCssGetTblRec, &CSSODBCV0210GTbl);
}

TEST_F(OdbcInt, MembersThatDoNothingAnswerSuccess)
{
    s_CSS_IntTbl tbl{};
    EXPECT_EQ(vec->pCssIntTBLProc(&tbl, nullptr, 0), 0);
    EXPECT_EQ(vec->pCssDdlROLProc(nullptr, nullptr, 0), 0);
    EXPECT_EQ(vec->pCssDdlCOLProc(nullptr, &tbl, nullptr, 0), 0);
}

// Relationships are not served: 7005 with the reason, an entry trace naming
// the request's creators and tables, no exit trace.
TEST_F(OdbcInt, RelationshipsNotServed)
{
    s_CSS_IntDBAlias dba{};
    dba.pName = "ODB";
    s_CSS_IntCID pcid{}, dcid{};
    pcid.pCIDName = "sales";
    dcid.pCIDName = "stock";
    s_CSS_IntTbl ptbl{}, dtbl{};
    ptbl.pTblName = "orders";
    dtbl.pTblName = "order_lines";
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcCapture(1);

    CSS_Cid_RelSet rel{};
    rel.pDBA = &dba;
    rel.pCIDName = "sales";
    EXPECT_EQ(vec->pCssGetRelSet(nullptr, &rel), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "ODBC Driver Get CID RelLinks");
    EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(Edata().RetCode, CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(CountTrace("STDE", "ODB.sales", "CSSODBCV0210GRel"), 1);

    CSS_RelConSet con{};
    con.pDBA = &dba;
    con.pPCID = &pcid;
    con.pPTBL = &ptbl;
    con.pDCID = &dcid;
    con.pDTBL = &dtbl;
    EXPECT_EQ(vec->pCssGetConSet(nullptr, &con), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "ODBC Driver Get Constraint");
    EXPECT_EQ(CountTrace("STDE", "sales.orders.stock.order_lines", "CSSODBCV0210GCon"), 1);

    EXPECT_EQ(vec->pCssGetRelList(nullptr, nullptr), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "ODBC Driver FKList");
    EXPECT_EQ(CountTrace("STDX", "", "CSSODBCV0210GRel") + CountTrace("STDX", "", "CSSODBCV0210GCon") +
                  CountTrace("STDX", "", "CSSODBCV0210RLst"),
              0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
}

// A connection whose control area has the given escape character.
struct PatConn {
    s_DSQLOD_CONNCB cb{};
    s_RDBConnCB conn{};
    explicit PatConn(char esc)
    {
        cb.CatLikeEscapeChar = esc;
        conn.pDBMSControlArea = &cb;
    }
};

TEST_F(OdbcInt, SearchPatternEscaping)
{
    const std::string long64 = [] {
        std::string s;
        for (int i = 0; i < 20; ++i)
            s += "a_b";
        return s + "cdef";   // 64 characters, 20 underscores
    }();
    std::string escaped64;
    for (char ch : long64)
        escaped64 += ch == '_' ? std::string("\\_") : std::string(1, ch);
    const struct {
        char Esc;
        std::string In, Out;
    } cases[] = {
        {'\\', "a_b%c", "a\\_b\\%c"},
        {'\\', "plain", "plain"},
        {'\\', "back\\slash", "back\\slash"},
        {'\\', "", ""},
        {'\0', "a_b%c", "a_b%c"},
        {'!', "50%", "50!%"},
        {'\\', long64, escaped64.substr(0, 64)},
    };
    ASSERT_EQ(long64.size(), 64u);
    for (const auto& c : cases) {
        PatConn pc(c.Esc);
        char cid[CSS_NAME_LEN], tbl[CSS_NAME_LEN];
        CSSODBCV0210SrchPat(&pc.conn, c.In.c_str(), cid, c.In.c_str(), tbl);
        EXPECT_EQ(std::string(cid), c.Out) << c.In;
        EXPECT_EQ(std::string(tbl), c.Out) << c.In;
    }
    // An output given as null is not written.
    PatConn pc('\\');
    char tbl[CSS_NAME_LEN] = "untouched";
    CSSODBCV0210SrchPat(&pc.conn, "x_y", nullptr, "t_u", tbl);
    EXPECT_STREQ(tbl, "t\\_u");
}

// A scripted SQLColumns row of a column named "col".
CSS_ODBC_ColRec ScriptedCol(int16_t type, int32_t length, int32_t precision)
{
    CSS_ODBC_ColRec row{};
    std::snprintf(row.ColName, sizeof row.ColName, "col");
    row.ColNameLen = 3;
    row.DataType = type;
    row.Length = length;
    row.LengthLen = 4;
    row.Precision = precision;
    row.PrecisionLen = 4;
    return row;
}

// The type and length rules over scripted SQLColumns rows.
TEST_F(OdbcInt, ColumnTypeRules)
{
    struct Case {
        const char* What;
        int16_t Type;
        int32_t Length, Precision;
        int16_t Scale;
        bool ScaleNull;
        int DataType, Class, DBMSIntType, Len, DBMSLen, Prec, Scl, Signed, Searchable, Lob;
    };
    const Case cases[] = {
        {"VARCHAR 40000", 12, 40000, 40000, 0, true, 4, 3, 12, 32767, 40000, 0, 0, 0, 1, 0},
        {"CHAR in two-byte units", 1, 20, 10, 0, true, 2, 1, 1, 10, 10, 0, 0, 0, 1, 0},
        {"CHAR by its length", 1, 10, 10, 0, true, 2, 1, 1, 10, 10, 0, 0, 0, 1, 0},
        // Bytes of UTF-8 (psqlODBC Unicode): four a character, or cut at its
        // largest VARCHAR (255) below that; the declared characters stand.
        {"VARCHAR(40) in UTF-8 bytes", 12, 160, 40, 0, true, 4, 3, 12, 40, 40, 0, 0, 0, 1, 0},
        {"CHAR(8) in UTF-8 bytes", 1, 32, 8, 0, true, 2, 1, 1, 8, 8, 0, 0, 0, 1, 0},
        {"VARCHAR(80) cut at 255", 12, 255, 80, 0, true, 4, 3, 12, 80, 80, 0, 0, 0, 1, 0},
        {"VARCHAR(300) cut below its characters", 12, 255, 300, 0, true, 4, 3, 12, 300, 300, 0, 0, 0, 1, 0},
        {"VARCHAR(20000) in UTF-8 bytes", 12, 80000, 20000, 0, true, 4, 3, 12, 20000, 20000, 0, 0, 0, 1, 0},
        // A LENGTH past what its characters can take is no count of them.
        {"VARCHAR of a LENGTH past four bytes a character", 12, 1000, 30, 0, true, 4, 3, 12, 1000, 1000, 0, 0, 0,
         1, 0},
        {"VARCHAR of no PRECISION", 12, 50, 0, 0, true, 4, 3, 12, 50, 50, 0, 0, 0, 1, 0},
        {"VARCHAR(7999) cut at 8000", 12, 8000, 7999, 0, true, 4, 3, 12, 7999, 7999, 0, 0, 0, 1, 0},
        {"SQLite's DECIMAL(7,3) as VARCHAR", 12, 7, 3, 0, true, 4, 3, 12, 7, 7, 0, 0, 0, 1, 0},
        {"LONG VARCHAR", -1, 65535, 65535, 0, true, 70, 9, -1, 32, 65535, 0, 0, 0, 0, 1},
        // SQL_NO_TOTAL: a long column of no fixed maximum (psqlODBC's bytea)
        {"LONG VARBINARY of no maximum", -4, SQL_NO_TOTAL, SQL_NO_TOTAL, 0, true, 71, 9, -4, 32, INT32_MAX, 0, 0, 0,
         0, 1},
        {"LONG VARCHAR of no maximum", -1, SQL_NO_TOTAL, 8190, 0, true, 70, 9, -1, 32, INT32_MAX, 0, 0, 0, 0, 1},
        {"DECIMAL(10,2)", 3, 12, 10, 2, false, 28, 6, 3, 12, 12, 10, 2, 1, 1, 0},
        {"DECIMAL, NULL scale", 3, 12, 10, 0, true, 28, 6, 3, 12, 12, 10, 0, 1, 1, 0},
        {"TINYINT", -6, 1, 3, 0, true, 20, 6, -6, 1, 1, 0, 0, 0, 1, 0},
        {"BIGINT 19", -5, 8, 19, 0, true, 29, 6, -5, 20, 8, 0, 0, 1, 1, 0},
        {"TIMESTAMP", 11, 16, 26, 0, true, 43, 7, 11, 16, 16, 26, 0, 0, 1, 0},
        {"DATE", 9, 10, 10, 0, true, 40, 7, 9, 6, 10, 0, 0, 0, 1, 0},
        {"VARBINARY: its first row", -3, 100, 100, 0, true, 8, 4, -3, 100, 100, 0, 0, 0, 1, 0},
        {"unknown type -8", -8, 10, 10, 0, true, 199, 99, 0, 10, 10, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CSS_ODBC_ColRec row = ScriptedCol(c.Type, c.Length, c.Precision);
        row.Scale = c.Scale;
        row.ScaleLen = c.ScaleNull ? SQL_NULL_DATA : 2;
        row.Nulls = SQL_NULLABLE_UNKNOWN;
        CSS_ColEle e{};
        CSS_ColRec req{};
        char why[2 * CSO_NAME] = "";
        ASSERT_TRUE(CsoFillColumn(&e, row, &req, 7, why, sizeof why)) << why;
        EXPECT_EQ(e.DataType, c.DataType);
        EXPECT_EQ(e.Class, c.Class);
        EXPECT_EQ(e.DBMSIntType, c.DBMSIntType);
        EXPECT_EQ(e.Len, c.Len);
        EXPECT_EQ(e.DBMSLen, c.DBMSLen);
        EXPECT_EQ(e.Precision, c.Prec);
        EXPECT_EQ(e.Scale, c.Scl);
        EXPECT_EQ(e.Signed, c.Signed);
        EXPECT_EQ(e.Searchable, c.Searchable);
        EXPECT_EQ(req.LobColSeq, c.Lob);
        EXPECT_EQ(e.Nullable, 0);   // SQL_NULLABLE_UNKNOWN
        EXPECT_EQ(e.ColNo, 7);
        EXPECT_STREQ(e.ColName, "col");
        EXPECT_EQ(e.Updatable & e.Insertable & e.Orderable & e.UtypeText, 1);
    }
}

// SQLite's driver gives a column declared without a size (BLOB, CLOB, a
// VARCHAR of no length, no type at all) a size of 255, though SQLite holds
// values of any length in it: such a row is a long column of no maximum. A
// sized column, or one of another type, is left as the driver gives it.
TEST_F(OdbcInt, SqliteColumnsOfNoSizeAreLong)
{
    const struct {
        const char* What;
        int16_t Type;
        int32_t Precision;
        SQLLEN PrecisionLen;
        int16_t WantType;
        int WantClass, WantLen;
        int32_t WantDBMSLen;
    } cases[] = {
        {"BLOB", SQL_BINARY, 0, 4, SQL_LONGVARBINARY, 9, 32, INT32_MAX},
        {"CLOB", SQL_VARCHAR, 0, 4, SQL_LONGVARCHAR, 9, 32, INT32_MAX},
        {"TEXT", SQL_LONGVARCHAR, 0, 4, SQL_LONGVARCHAR, 9, 32, INT32_MAX},
        {"CHAR of no length", SQL_CHAR, 0, SQL_NULL_DATA, SQL_LONGVARCHAR, 9, 32, INT32_MAX},
        {"VARBINARY of no length", SQL_VARBINARY, 0, 4, SQL_LONGVARBINARY, 9, 32, INT32_MAX},
        {"VARCHAR(40)", SQL_VARCHAR, 40, 4, SQL_VARCHAR, 3, 40, 40},
        {"VARBINARY(300)", SQL_VARBINARY, 300, 4, SQL_VARBINARY, 4, 300, 300},
        {"INTEGER", SQL_INTEGER, 0, 4, SQL_INTEGER, 6, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        CSS_ODBC_ColRec row =
            ScriptedCol(c.Type, c.Type == SQL_INTEGER ? 4 : c.Precision ? c.Precision : 255, c.Precision);
        row.PrecisionLen = c.PrecisionLen;
        CsoSqliteSizeless(&row);
        EXPECT_EQ(row.DataType, c.WantType);
        CSS_ColEle e{};
        CSS_ColRec req{};
        char why[2 * CSO_NAME] = "";
        ASSERT_TRUE(CsoFillColumn(&e, row, &req, 1, why, sizeof why)) << why;
        EXPECT_EQ(e.Class, c.WantClass);
        EXPECT_EQ(e.Len, c.WantLen);
        EXPECT_EQ(e.DBMSLen, c.WantDBMSLen);
    }
}

// psqlODBC's type modifier: -1 is a NUMERIC declared without precision,
// given the made-up sizes 28 and 6, which keeps none (0, 0, 40 characters);
// a declared NUMERIC(28,6), or a row without the column, keeps its sizes.
TEST_F(OdbcInt, NumericWithoutDeclaredPrecision)
{
    const struct {
        const char* What;
        int16_t Type;
        int32_t TypMod;
        SQLLEN TypModLen;
        int Len, Prec, Scl;
    } cases[] = {
        {"NUMERIC, modifier -1", SQL_NUMERIC, -1, 4, 40, 0, 0},
        {"NUMERIC(28,6)", SQL_NUMERIC, (28 << 16) + 6 + 4, 4, 30, 28, 6},
        {"NUMERIC, modifier NULL", SQL_NUMERIC, -1, SQL_NULL_DATA, 30, 28, 6},
        {"NUMERIC, no such column", SQL_NUMERIC, 0, 0, 30, 28, 6},
        {"DECIMAL, modifier -1", SQL_DECIMAL, -1, 4, 40, 0, 0},
        {"INTEGER, modifier -1", SQL_INTEGER, -1, 4, 4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        CSS_ODBC_ColRec row = ScriptedCol(c.Type, c.Type == SQL_INTEGER ? 4 : 30, c.Type == SQL_INTEGER ? 10 : 28);
        row.Scale = c.Type == SQL_INTEGER ? 0 : 6;
        row.ScaleLen = 2;
        row.TypMod = c.TypMod;
        row.TypModLen = c.TypModLen;
        CSS_ColEle e{};
        CSS_ColRec req{};
        char why[2 * CSO_NAME] = "";
        ASSERT_TRUE(CsoFillColumn(&e, row, &req, 1, why, sizeof why)) << why;
        EXPECT_EQ(e.Len, c.Len);
        EXPECT_EQ(e.Precision, c.Prec);
        EXPECT_EQ(e.Scale, c.Scl);
    }
}

// Sizes past what a column can hold: lengths computed in 64 bits and kept
// at 32767, never negative; negative sizes (SQL_NO_TOTAL but for a long
// column) and precisions past 16 bits refused with the field, its value and
// the column named.
TEST_F(OdbcInt, ColumnSizesOutOfRange)
{
    struct Case {
        const char* What;
        int16_t Type;
        int32_t Length, Precision;
        int16_t Scale;
        const char* Refused;   // null: taken
        int Len, Prec, Scl;
    };
    const Case cases[] = {
        {"BIGINT of the largest precision", -5, 8, INT32_MAX, 0, nullptr, 32767, 0, 0},
        {"DECIMAL of the largest 16-bit precision", 3, 100, 32767, 2, nullptr, 32767, 32767, 2},
        {"CHAR whose doubled precision wraps", 1, 10, INT32_MIN + 5, 0, nullptr, 10, 0, 0},
        {"VARCHAR of the largest length", 12, INT32_MAX, INT32_MAX, 0, nullptr, 32767, 0, 0},
        {"negative BUFFER_LENGTH", 12, -4, 10, 0, "BUFFER_LENGTH=-4 Col=col", 0, 0, 0},
        {"negative BUFFER_LENGTH of a LOB", -4, -5, -4, 0, "BUFFER_LENGTH=-5 Col=col", 0, 0, 0},
        {"most negative BUFFER_LENGTH of a LOB", -1, INT32_MIN, 10, 0, "BUFFER_LENGTH=-2147483648 Col=col", 0, 0, 0},
        {"SQL_NO_TOTAL BUFFER_LENGTH of a VARBINARY", -3, SQL_NO_TOTAL, 10, 0, "BUFFER_LENGTH=-4 Col=col", 0, 0, 0},
        {"negative COLUMN_SIZE of a BIGINT", -5, 8, -5, 0, "COLUMN_SIZE=-5 Col=col", 0, 0, 0},
        {"negative COLUMN_SIZE of a DECIMAL", 3, 12, -1, 0, "COLUMN_SIZE=-1 Col=col", 0, 0, 0},
        {"DECIMAL precision past 16 bits", 3, 40002, 40000, 0, "COLUMN_SIZE=40000 Col=col", 0, 0, 0},
        {"TIMESTAMP precision past 16 bits", 11, 16, 70000, 0, "COLUMN_SIZE=70000 Col=col", 0, 0, 0},
        {"negative DECIMAL_DIGITS", 2, 12, 10, -2, "DECIMAL_DIGITS=-2 Col=col", 0, 0, 0},
        {"negative DECIMAL_DIGITS where unused", 4, 4, 10, -2, nullptr, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CSS_ODBC_ColRec row = ScriptedCol(c.Type, c.Length, c.Precision);
        row.Scale = c.Scale;
        row.ScaleLen = 2;
        CSS_ColEle e{};
        CSS_ColRec req{};
        char why[2 * CSO_NAME] = "";
        const bool taken = CsoFillColumn(&e, row, &req, 1, why, sizeof why);
        if (c.Refused) {
            EXPECT_FALSE(taken);
            EXPECT_STREQ(why, c.Refused);
            continue;
        }
        ASSERT_TRUE(taken) << why;
        EXPECT_EQ(e.Len, c.Len);
        EXPECT_EQ(e.Precision, c.Prec);
        EXPECT_EQ(e.Scale, c.Scl);
    }
}

// TABLE_TYPE decides the kind: exact texts only, case included.
TEST_F(OdbcInt, TableTypeRules)
{
    const struct {
        const char* Type;
        char Kind;
        int Changeable;
        int RowCountAvail;
    } cases[] = {
        {"TABLE", 'T', 1, CSS_AVAIL_UNKNOWN},
        {"SYSTEM TABLE", 'T', 0, CSS_AVAIL_UNKNOWN},
        {"VIEW", 'V', 1, CSS_AVAIL_NO},
        {"view", 0, 0, CSS_AVAIL_UNKNOWN},
        {"SYNONYM", 0, 0, CSS_AVAIL_UNKNOWN},
    };
    s_RDBConnAttr noPos{};
    noPos.PositionedUpd = 'N';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        CSS_ODBC_ObjRec row{};
        std::snprintf(row.Type, sizeof row.Type, "%s", c.Type);
        CSS_ObjRec obj{};
        CSS_TblRec req{};
        req.pBldObj = &obj;
        CsoSetTableKind(&req, row, &noPos);
        EXPECT_EQ(obj.Type, c.Kind);
        EXPECT_EQ(req.Type, c.Kind);
        EXPECT_EQ(req.Updatable, c.Changeable);
        EXPECT_EQ(req.Deletable, c.Changeable);
        EXPECT_EQ(req.RowCountAvail, c.RowCountAvail);
        EXPECT_EQ(req.PosUpdDel, 0);
    }
    s_RDBConnAttr pos{};
    pos.PositionedUpd = 'Y';
    CSS_ODBC_ObjRec row{};
    std::snprintf(row.Type, sizeof row.Type, "TABLE");
    CSS_ObjRec obj{};
    CSS_TblRec req{};
    req.pBldObj = &obj;
    CsoSetTableKind(&req, row, &pos);
    EXPECT_EQ(req.PosUpdDel, 1);
    EXPECT_EQ(req.Status, 'V');
    EXPECT_EQ(req.TrigCntAvail, CSS_AVAIL_YES);
    EXPECT_EQ(req.LabelAvail, CSS_AVAIL_NO);
}

}  // namespace

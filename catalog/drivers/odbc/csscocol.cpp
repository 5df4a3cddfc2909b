// csscocol - the ODBC catalog driver's column members: CSSODBCV0210GCol (the
// columns of one table through SQLColumns, typed through catalog services'
// ODBC data type table) and CSSODBCV0210ECol (no extended attributes).
#include "cssoint.h"

#include "kqtsqltype.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr char kModule[] = "csscocol";
constexpr int32_t kMaxLen = 32767;
// The length of a long column whose driver gives it no maximum: the largest
// a length can say.
constexpr int32_t kLongMaxLen = INT32_MAX;
// The characters a decimal value of no declared precision is given (the
// width the relational services lay such a field out with).
constexpr int32_t kFreeDecimalLen = 40;

bool BindColRec(CsoCall& c, CSS_ODBC_ColRec& r)
{
    return CsoBind(c, 0, 1, SQL_C_CHAR, r.Qual, sizeof r.Qual, &r.QualLen) &&
           CsoBind(c, 0, 2, SQL_C_CHAR, r.Cid, sizeof r.Cid, &r.CidLen) &&
           CsoBind(c, 0, 3, SQL_C_CHAR, r.Name, sizeof r.Name, &r.NameLen) &&
           CsoBind(c, 0, 4, SQL_C_CHAR, r.ColName, sizeof r.ColName, &r.ColNameLen) &&
           CsoBind(c, 0, 6, SQL_C_CHAR, r.DataName, sizeof r.DataName, &r.DataNameLen) &&
           CsoBind(c, 0, 12, SQL_C_CHAR, r.Desc, sizeof r.Desc, &r.DescLen) &&
           CsoBind(c, 0, 5, SQL_C_SSHORT, &r.DataType, sizeof r.DataType, &r.DataTypeLen) &&
           CsoBind(c, 0, 8, SQL_C_SLONG, &r.Length, sizeof r.Length, &r.LengthLen) &&
           CsoBind(c, 0, 7, SQL_C_SLONG, &r.Precision, sizeof r.Precision, &r.PrecisionLen) &&
           CsoBind(c, 0, 9, SQL_C_SSHORT, &r.Scale, sizeof r.Scale, &r.ScaleLen) &&
           CsoBind(c, 0, 10, SQL_C_SSHORT, &r.Radix, sizeof r.Radix, &r.RadixLen) &&
           CsoBind(c, 0, 11, SQL_C_SSHORT, &r.Nulls, sizeof r.Nulls, &r.NullsLen);
}

// psqlODBC gives a NUMERIC declared without precision the sizes 28 and 6 it
// makes up, which a NUMERIC(28,6) also has; only its type modifier (-1),
// in column 25 of its SQLColumns rows, tells them apart. Bound when the
// result set has that column under that name, so other drivers' extra
// columns are never read as one.
bool BindTypMod(CsoCall& c, CSS_ODBC_ColRec& r)
{
    constexpr SQLUSMALLINT kCol = 25;
    SQLSMALLINT n = 0;
    char name[CSO_NAME] = "";
    SQLSMALLINT len = 0;
    if (!CsoOk(SQLNumResultCols(c.Stmt[0], &n)) || n < kCol ||
        !CsoOk(SQLColAttribute(c.Stmt[0], kCol, SQL_DESC_NAME, name, sizeof name, &len, nullptr)) ||
        std::strcmp(name, "TYPMOD") != 0)
        return true;
    return CsoBind(c, 0, kCol, SQL_C_SLONG, &r.TypMod, sizeof r.TypMod, &r.TypModLen);
}

// The first row of the ODBC data type table with this ODBC type, or its end row.
const s_CSSInt_DBMS_DataType* TypeRow(int16_t odbcType)
{
    static const s_CSSInt_DBMS_DataType kNone{"", 99, 199, 0, 0, 0};
    CSS_DescBlk* a = CsoAnchor();
    const s_CSSInt_DBMS_DataType* t = a ? a->pDTablesDbms[DBMSDLLVER_ODBC] : nullptr;
    if (!t)
        return &kNone;
    for (; t->DName[0]; ++t)
        if (t->ICode == odbcType)
            return t;
    return t;
}

}  // namespace

namespace {

// Every length is at most 32767; computed in 64 bits, so no driver value wraps.
int32_t CapLen(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, kMaxLen)); }

// The most bytes one character takes in the encodings drivers give (UTF-8).
constexpr int64_t kMaxCharBytes = 4;
// The smallest size a driver cuts a character column's byte size at:
// psqlODBC's largest VARCHAR (255 unless its MaxVarcharSize says more).
constexpr int64_t kLeastCut = 255;

// True when a character column's LENGTH (its size in bytes, or in the
// driver's units) counts its PRECISION characters: a whole multiple of them
// (a wide driver's two-byte units, UTF-8's four bytes a character), fewer
// bytes than characters (no character takes less than one), or a size the
// driver cut below four bytes a character at its largest VARCHAR. The column
// then holds PRECISION characters. A LENGTH past four bytes a character, or
// a small one not a multiple (SQLite's driver gives a DECIMAL(7,3) as a
// VARCHAR of PRECISION 3 and LENGTH 7), is kept as the driver gives it.
bool CountedInChars(int64_t length, const CSS_ODBC_ColRec& r)
{
    const int64_t chars = r.PrecisionLen == SQL_NULL_DATA ? 0 : int64_t{r.Precision};
    if (chars <= 0 || length <= 0)
        return false;
    return length % chars == 0 || length < chars || (length >= kLeastCut && length < kMaxCharBytes * chars);
}

// Writes the refusal of a driver value into `why`: false.
bool Refuse(char* why, size_t size, const char* field, long value, const char* col)
{
    std::snprintf(why, size, "%s=%ld Col=%s", field, value, col);
    return false;
}

// The type name the driver gave for a column row.
std::string DataName(const CSS_ODBC_ColRec& r)
{
    const size_t n = r.DataNameLen > 0 ? std::min<size_t>(static_cast<size_t>(r.DataNameLen), sizeof r.DataName - 1) : 0;
    return std::string(r.DataName, strnlen(r.DataName, n));
}

// A column row made a BIGINT, which holds every value of a 64-bit signed
// or a 32-bit unsigned integer.
void MakeBigint(CSS_ODBC_ColRec* r)
{
    r->DataType = SQL_BIGINT;
    r->Precision = 19;
    r->PrecisionLen = sizeof r->Precision;
    r->Length = 8;
    r->LengthLen = sizeof r->Length;
}

// A size of a declared type that no column can have: the field, its value
// and why (in the refusal "FIELD=value Col=name: why").
struct SizeProblem {
    const char* Field = nullptr;   // null: none
    std::string Value, Why;
};

// The most digits of a decimal column: its description keeps them in a
// signed byte (PostgreSQL's numeric(300,2) would read as 44).
constexpr long kMaxDecimalDigits = INT8_MAX;

// A decimal's precision and scale as a column of the relational services
// holds them, or why not: no digits, more than a byte holds, a negative
// scale, a scale past the precision (which no field of Precision + 2
// characters holds).
SizeProblem DecimalSizes(long p, long s)
{
    if (p < 1 || p > kMaxDecimalDigits)
        return {"PRECISION", std::to_string(p), p < 1 ? "below 1" : "past " + std::to_string(kMaxDecimalDigits)};
    if (s < 0)
        return {"SCALE", std::to_string(s), "negative"};
    if (s > p)
        return {"SCALE", std::to_string(s), "past precision " + std::to_string(p)};
    return {};
}

// Number `k` of a declared type, a whole number from `min` to `max`.
SizeProblem TypeNumber(const KqtTypeName& n, size_t k, const char* field, long min, long max, long* v)
{
    std::string why;
    if (k < n.numbers.size() && !KqtTypeNumber(n, k, min, max, v, &why))
        return {field, n.numbers[k].size() <= 24 ? n.numbers[k] : n.numbers[k].substr(0, 21) + "...", why};
    return {};
}

// The refusal of a column's declared size: false.
bool RefuseSize(char* why, size_t size, const CSS_ODBC_ColRec& r, const SizeProblem& p)
{
    const std::string col(r.ColName, strnlen(r.ColName, sizeof r.ColName));
    std::snprintf(why, size, "%s=%s Col=%s: %s", p.Field, p.Value.c_str(), col.c_str(), p.Why.c_str());
    return false;
}

// A decimal's name: DECIMAL, NUMERIC or DEC, signed or not ("DECIMAL
// UNSIGNED", "SIGNED DECIMAL").
bool DecimalName(const KqtTypeName& n)
{
    size_t decimal = 0, sign = 0;
    for (const std::string& name : n.names) {
        const std::string u = KqtTypeUpper(name);
        decimal += u == "DECIMAL" || u == "NUMERIC" || u == "DEC";
        sign += u == "SIGNED" || u == "UNSIGNED";
    }
    return decimal == 1 && sign + decimal == n.names.size();
}

// The precision and scale of a declared DECIMAL(p,s): `problem` says why
// they are none a column holds.
void DeclaredDecimal(const KqtTypeName& n, long* p, long* s, SizeProblem* problem)
{
    *p = *s = 0;
    *problem = TypeNumber(n, 0, "PRECISION", LONG_MIN, kMaxDecimalDigits, p);
    if (!problem->Field)
        *problem = TypeNumber(n, 1, "SCALE", LONG_MIN, kMaxDecimalDigits, s);
    if (!problem->Field)
        *problem = DecimalSizes(*p, *s);
}

// A column whose names declare a decimal (DecimalName), whatever type the
// driver makes of it by its first word ("SIGNED NUMERIC(10,2)" a text,
// "NUMERIC SIGNED(10,2)" a double): of no precision, a free decimal (as
// psqlODBC's NUMERIC of no typmod; SQLite keeps 64-bit integers there, of
// more digits than a double holds); a DECIMAL(p,s) or DEC(p,s) that
// decimal; a NUMERIC(p,s) the double SQLite's driver makes of NUMERIC(p,s),
// of length p, its numbers checked as a decimal's, while a double holds
// every number of its precision (DBL_DIG, 15 digits): a longer one is that
// decimal too, so that the integers SQLite keeps there (9007199254740993 in
// a NUMERIC(20,0)) are carried and compared as their digits.
bool SqliteDecimal(CSS_ODBC_ColRec* r, const KqtTypeName& n, char* why, size_t size)
{
    const bool text = r->DataType == SQL_VARCHAR || r->DataType == SQL_CHAR || r->DataType == SQL_LONGVARCHAR;
    const bool floating = r->DataType == SQL_DOUBLE || r->DataType == SQL_FLOAT || r->DataType == SQL_REAL;
    if (!DecimalName(n) || !(text || floating))
        return true;
    if (n.numbers.empty()) {
        r->DataType = SQL_DECIMAL;
        r->TypMod = -1;
        r->TypModLen = sizeof r->TypMod;
        return true;
    }
    long p = 0, s = 0;
    SizeProblem problem;
    DeclaredDecimal(n, &p, &s, &problem);
    if (problem.Field)
        return RefuseSize(why, size, *r, problem);
    if (KqtTypeHasName(n, "NUMERIC") && p <= DBL_DIG) {
        r->DataType = SQL_DOUBLE;
        r->Precision = 53;
        r->Scale = 0;
    } else {
        r->DataType = SQL_DECIMAL;
        r->Precision = static_cast<int32_t>(p);
        r->Scale = static_cast<int16_t>(s);
    }
    r->PrecisionLen = sizeof r->Precision;
    r->ScaleLen = sizeof r->Scale;
    r->Length = static_cast<int32_t>(r->DataType == SQL_DOUBLE ? p : p + 2);
    r->LengthLen = sizeof r->Length;
    return true;
}

// The longest string SQLite's driver gives as a VARCHAR or VARBINARY of a
// size; a longer one it gives as a long string.
constexpr long kDriverShortMax = 255;

// A declared size the driver's type keeps: a character or binary string's
// length (the driver takes "CHAR(3,4)" as 4, and VARCHAR(0x12C) as 0), a
// double's (the driver gives "NUMERIC(10,2)" length 10 and "NUMERIC ( 10 ,
// 2 )" 54) is its first number, none no length; a string past 255 is a long
// one, as the driver makes VARCHAR(300); SQLite pads no binary string, and
// its driver's fixed BINARY is a varying one.
bool SqliteLength(CSS_ODBC_ColRec* r, const KqtTypeName& n, char* why, size_t size)
{
    if (DecimalName(n))   // sized by SqliteDecimal
        return true;
    const bool floating = r->DataType == SQL_DOUBLE || r->DataType == SQL_FLOAT || r->DataType == SQL_REAL;
    const bool text = r->DataType == SQL_CHAR || r->DataType == SQL_VARCHAR || r->DataType == SQL_LONGVARCHAR;
    const bool binary = r->DataType == SQL_BINARY || r->DataType == SQL_VARBINARY || r->DataType == SQL_LONGVARBINARY;
    if (r->DataType == SQL_BINARY)
        r->DataType = SQL_VARBINARY;
    const bool longType = r->DataType == SQL_LONGVARCHAR || r->DataType == SQL_LONGVARBINARY;
    if (!(text || binary || floating) || (n.numbers.empty() && (floating || longType)))
        return true;
    long length = 0;
    const SizeProblem problem = TypeNumber(n, 0, "LENGTH", 0, INT32_MAX, &length);
    if (problem.Field)
        return RefuseSize(why, size, *r, problem);
    if (!floating) {
        r->Precision = static_cast<int32_t>(length);
        r->PrecisionLen = sizeof r->Precision;
        if (length > kDriverShortMax)
            r->DataType = text ? SQL_LONGVARCHAR : SQL_LONGVARBINARY;
    }
    r->Length = static_cast<int32_t>(length);
    r->LengthLen = sizeof r->Length;
    return true;
}

// The sizes the driver took from declared numbers that SQLite and the
// catalog read nothing from (DATE(-1), TEXT(2147483648), which it wraps):
// a negative one is none.
void SqliteUnsized(CSS_ODBC_ColRec* r, const KqtTypeName& n)
{
    if (n.numbers.empty())
        return;
    if (r->LengthLen != SQL_NULL_DATA && r->Length < 0)
        r->Length = 0;
    if (r->PrecisionLen != SQL_NULL_DATA && r->Precision < 0)
        r->Precision = 0;
}

// A row the driver gives as SQL_INTEGER (whatever its declared name: INT,
// INTEGER, a rowid key), a text whose names hold INT or INTEGER ("UNSIGNED
// BIG INT", of integer affinity to SQLite), or an UNSIGNED SMALLINT or
// TINYINT: a BIGINT, which holds SQLite's 64-bit values.
void SqliteInteger(CSS_ODBC_ColRec* r, const KqtTypeName& n)
{
    const bool text = r->DataType == SQL_VARCHAR || r->DataType == SQL_CHAR || r->DataType == SQL_LONGVARCHAR;
    const bool small = r->DataType == SQL_SMALLINT || r->DataType == SQL_TINYINT;
    if (r->DataType == SQL_INTEGER || (text && (KqtTypeHasName(n, "INT") || KqtTypeHasName(n, "INTEGER"))) ||
        (small && KqtTypeHasName(n, "UNSIGNED")))
        MakeBigint(r);
}

}  // namespace

bool CsoSqliteDeclared(CSS_ODBC_ColRec* r, char* why, size_t size)
{
    // A type text cut to the buffer would be read as another type.
    if (r->DataNameLen == SQL_NO_TOTAL || r->DataNameLen >= static_cast<SQLLEN>(sizeof r->DataName))
        return RefuseSize(why, size, *r, {"TYPE_NAME", DataName(*r).substr(0, 12) + "...", "past 1024 bytes"});
    const KqtTypeName n = KqtParseTypeName(DataName(*r));
    if (!n.problem.empty())
        return RefuseSize(why, size, *r, {"TYPE_NAME", DataName(*r), n.problem});
    if (!SqliteDecimal(r, n, why, size))
        return false;
    SqliteInteger(r, n);
    if (!SqliteLength(r, n, why, size))
        return false;
    SqliteUnsized(r, n);
    CsoSqliteSizeless(r);
    return true;
}

bool CsoPgDeclared(CSS_ODBC_ColRec* r, char* why, size_t size)
{
    const std::string name = DataName(*r);
    for (const char* type : {"oid", "xid", "cid"})
        if (strcasecmp(name.c_str(), type) == 0)
            MakeBigint(r);
    // A bit varying travels as the long text of its bits, one character
    // each: psqlODBC gives varbit(n) a size and a type modifier of its own
    // (4 for varbit(8), 1 for varbit(5)), which its values do not fit and
    // from which n cannot be told.
    if (strcasecmp(name.c_str(), "varbit") == 0 || strcasecmp(name.c_str(), "bit varying") == 0) {
        r->DataType = SQL_LONGVARCHAR;
        r->Length = SQL_NO_TOTAL;
        r->LengthLen = sizeof r->Length;
        r->Precision = 0;
        r->PrecisionLen = SQL_NULL_DATA;
        return true;
    }
    const bool numeric = r->DataType == SQL_NUMERIC || r->DataType == SQL_DECIMAL;
    if (!numeric || r->TypModLen <= 0 || r->TypMod == -1)
        return true;
    if (r->TypMod < 0)   // only -1 says none
        return Refuse(why, size, "TYPMOD", r->TypMod, r->ColName);
    // The server's type modifier of a NUMERIC: the precision in the high
    // 16 bits, the scale in the low 11 with their sign (numeric(5,-2)).
    const long p = (r->TypMod >> 16) & 0xffff;
    const long s = ((r->TypMod & 0x7ff) ^ 0x400) - 0x400;
    const SizeProblem problem = DecimalSizes(p, s);
    if (problem.Field)
        return RefuseSize(why, size, *r, problem);
    r->Precision = static_cast<int32_t>(p);
    r->PrecisionLen = sizeof r->Precision;
    r->Scale = static_cast<int16_t>(s);
    r->ScaleLen = sizeof r->Scale;
    return true;
}

void CsoSqliteSizeless(CSS_ODBC_ColRec* r)
{
    if (r->PrecisionLen != SQL_NULL_DATA && r->Precision != 0)
        return;
    switch (r->DataType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: r->DataType = SQL_LONGVARCHAR; break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: r->DataType = SQL_LONGVARBINARY; break;
    default: return;
    }
    r->Length = SQL_NO_TOTAL;
    r->LengthLen = sizeof r->Length;
}

bool CsoFillColumn(CSS_ColEle* e, const CSS_ODBC_ColRec& r, CSS_ColRec* req, int16_t colNo, char* why, size_t size)
{
    const s_CSSInt_DBMS_DataType* t = TypeRow(r.DataType);
    CsoName(e->ColName, r.ColName, r.ColNameLen);
    e->Class = t->DClass;
    e->DataType = t->DCode;
    e->DBMSIntType = t->ICode;
    // SQL_NO_TOTAL for a long column (psqlODBC's bytea) means no fixed
    // maximum: it gets the largest length. Any other negative size is no
    // size: the column is refused rather than described with a negative
    // length (NULL leaves 0).
    const bool unbounded = e->Class == 9 && r.LengthLen != SQL_NULL_DATA && r.Length == SQL_NO_TOTAL;
    const int64_t length = unbounded ? kLongMaxLen : int64_t{r.Length};
    const bool numeric = e->DBMSIntType == SQL_NUMERIC || e->DBMSIntType == SQL_DECIMAL;
    const bool precIn16 = (numeric || e->DataType == RDB_DT_TIMESTAMP) && r.PrecisionLen > 0;
    const bool precSizes = e->DataType == RDB_DT_DECIMAL || e->DataType == RDB_DT_BIGINT;
    if (r.LengthLen != SQL_NULL_DATA && length < 0)
        return Refuse(why, size, "BUFFER_LENGTH", r.Length, e->ColName);
    if ((precIn16 || precSizes) && r.PrecisionLen != SQL_NULL_DATA && r.Precision < 0)
        return Refuse(why, size, "COLUMN_SIZE", r.Precision, e->ColName);
    if (precIn16 && r.Precision > INT16_MAX)
        return Refuse(why, size, "COLUMN_SIZE", r.Precision, e->ColName);
    if (numeric && r.ScaleLen > 0 && r.Scale < 0)
        return Refuse(why, size, "DECIMAL_DIGITS", r.Scale, e->ColName);

    e->Signed = e->Class == 6 && e->DataType != RDB_DT_TINYINT;
    // Lengths: a character column by its declared characters, a LOB, anything else.
    if ((e->Class == 1 || e->Class == 3) && CountedInChars(length, r)) {
        e->DBMSLen = r.Precision;
        e->Len = CapLen(r.Precision);
    } else if (e->Class == 9) {
        e->DBMSLen = static_cast<int32_t>(length);
        e->Len = 32;
        req->LobColSeq = 1;
    } else {
        e->DBMSLen = r.Length;
        e->Len = CapLen(r.Length);
    }
    // A NUMERIC of no declared precision keeps 0 and 0: nothing rounds its values.
    const bool noPrec = numeric && r.TypModLen > 0 && r.TypMod == -1;
    if (numeric && !noPrec) {
        if (r.PrecisionLen > 0)
            e->Precision = static_cast<int16_t>(r.Precision);
        if (r.ScaleLen > 0)
            e->Scale = r.Scale;
    }
    switch (e->DataType) {
    case RDB_DT_DECIMAL: e->Len = noPrec ? kFreeDecimalLen : CapLen(int64_t{r.Precision} + 2); break;
    case RDB_DT_BIGINT: e->Len = CapLen(int64_t{r.Precision} + 1); break;
    case RDB_DT_DATE:
    case RDB_DT_TIME: e->Len = 6; break;
    case RDB_DT_TIMESTAMP:
        e->Len = 16;
        if (r.PrecisionLen > 0)
            e->Precision = static_cast<int16_t>(r.Precision);
        break;
    default: break;
    }
    e->Nullable = r.NullsLen != SQL_NULL_DATA && r.Nulls == SQL_NULLABLE;
    // What ODBC cannot tell.
    e->UtypeText = 1;
    e->Searchable = e->Class != 9;
    e->Orderable = e->Insertable = e->Updatable = 1;
    req->UserTypeAvail = req->LabelAvail = req->AutoUpdateAvail = CSS_AVAIL_NO;
    req->SearchableAvail = req->OrderableAvail = req->MustInsertAvail = CSS_AVAIL_NO;
    req->InsertableAvail = req->UpdatableAvail = CSS_AVAIL_NO;
    e->ColNo = colNo;
    return true;
}

int16_t CSSODBCV0210GCol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol)
{
    CsoCall c(kModule, "CSSODBCV0210GCol", "BaseCols Failure", hCtlgConn);
    s_CSS_IntTbl* tbl = pBCol->pTbl;
    s_CSS_IntObj* obj = tbl->pObj;
    const char* alias = CsoAliasOf(obj);
    const char* cid = CsoCidOf(obj);
    CsoEntry(c, __LINE__, "%s.%s.%s", alias, cid, obj->pObjName);
    if (CsoAlloc(c, 0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);

    // Oracle Lite's own driver takes the names unescaped.
    char owner[CSO_NAME], table[CSO_NAME];
    if (std::strstr(c.Cb->DBMSName, "Oracle Lite") && std::strcmp(c.Cb->DriverName, "POLITE.DLL") == 0) {
        std::snprintf(owner, sizeof owner, "%s", cid);
        std::snprintf(table, sizeof table, "%s", obj->pObjName);
    } else {
        CSSODBCV0210SrchPat(hCtlgConn, cid, owner, obj->pObjName, table);
    }
    if (CsoOptions(c, 0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    bool own = c.OwnerAllowed();
    c.Step = CSO_COLUMNS;
    if (!CsoOk(SQLColumns(c.Stmt[0], nullptr, 0, own ? CsoArg(owner) : nullptr, own ? CsoLen(owner) : 0,
                          CsoArg(table), CsoLen(table), nullptr, 0)))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_COLUMNS), __LINE__);
    CSS_ODBC_ColRec row{};
    if (!BindColRec(c, row) || !BindTypMod(c, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);

    const bool sqlite = std::strncmp(c.Cb->DBMSName, "SQLite", 6) == 0;
    const bool pg = std::strncmp(c.Cb->DBMSName, "PostgreSQL", 10) == 0;
    int16_t count = 0;
    CSS_ColEle** next = &pBCol->pCols;
    for (int f; (f = CsoFetch(c, 0)) != 0;) {
        if (f < 0)
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        if (count == INT16_MAX)
            return CsoRefuse(c, CSSERR_CRECOLERR, __LINE__, "Cols>%d Tbl=%s", INT16_MAX, tbl->pTblName);
        auto* e = static_cast<CSS_ColEle*>(CsoElement(pBCol->hColHeap, static_cast<int32_t>(CssColEleBytes(0))));
        if (!e)
            return CsoNoElement(c, KQT_FAILED, __LINE__, "GetColEle Cid=%s,Tbl=%s", cid, tbl->pTblName);
        char why[256];
        if ((sqlite && !CsoSqliteDeclared(&row, why, sizeof why)) || (pg && !CsoPgDeclared(&row, why, sizeof why)) ||
            !CsoFillColumn(e, row, pBCol, static_cast<int16_t>(count + 1), why, sizeof why))
            return CsoRefuse(c, CSSERR_INVALID_HANDLE, __LINE__, "%s", why);
        *next = e;
        next = &e->pNext;
        ++count;
        row = CSS_ODBC_ColRec{};
    }
    if (count == 0)
        return CsoNotFound(c, true, __LINE__, "Cid=%s,Tbl=%s", cid, tbl->pTblName);
    pBCol->NumCols = count;
    return CsoFinish(c, __LINE__);
}

int16_t CSSODBCV0210ECol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol)
{
    CsoCall c(kModule, "CSSODBCV0210ECol", "ExtCols Failure", hCtlgConn);
    s_CSS_IntObj* obj = pBCol->pTbl->pObj;
    CsoEntry(c, __LINE__, "%s.%s.%s", CsoAliasOf(obj), CsoCidOf(obj), obj->pObjName);
    pBCol->NumCols = 0;
    CsoSetError(c, CSSERR_INFO_UNAVAIL, "ODBC Driver Extended Cols");
    if (KqtTrcExitOn(&c.Fr.f))
        KqtTrc(&c.Fr.f, c.Site, "STDX", __LINE__, "Success");
    return c.Fr.Result(CSSERR_INFO_UNAVAIL);
}

// xfmext - rows of a table from its database into an extract file.
#include "xfmext.h"
#include "xfmconv.h"

#include "../rdbfld.h"
#include "../rdbsqlenc.h"
#include "rdbchars.h"
#include "rdbvec.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace xfm {

namespace {

bool Ok(SQLRETURN r)
{
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

std::string Diag(SQLHSTMT st)
{
    SQLCHAR state[6] = {}, msg[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!Ok(SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, msg, sizeof msg, &len)))
        return "database error";
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(msg);
}

bool Delim(RDB_PubFunc* rdb, s_RDBConnCB* conn, const std::string& name, std::string* out, std::string* why)
{
    std::vector<char> area(2 * name.size() + 3);
    if (rdb->RDBBldDelimID(conn, name.c_str(), area.data(), static_cast<uint32_t>(area.size())) != 0) {
        *why = "the name " + name + " cannot be delimited";
        return false;
    }
    *out += area.data();
    return true;
}

bool IsLob(uint8_t type)
{
    return type == RDB_DT_CLOB || type == RDB_DT_BLOB;
}

bool IsText(const Column& c)
{
    return c.Type == RDB_DT_CHAR || c.Type == RDB_DT_VARCHAR || c.Type == RDB_DT_VARCHARZ || c.Type == RDB_DT_CLOB;
}

bool IsDecimal(const Column& c)
{
    return c.Type == RDB_DT_DECIMAL || c.Type == RDB_DT_NUMERIC;
}

// A LOB value read whole, in pieces.
bool ReadLob(SQLHSTMT st, SQLUSMALLINT n, bool text, std::string* v, bool* null, std::string* why)
{
    v->clear();
    *null = false;
    char buf[32768];
    for (;;) {
        SQLLEN ind = 0;
        SQLRETURN r = SQLGetData(st, n, text ? SQL_C_CHAR : SQL_C_BINARY, buf, sizeof buf, &ind);
        if (r == SQL_NO_DATA)
            return true;
        if (!Ok(r)) {
            *why = Diag(st);
            return false;
        }
        if (ind == SQL_NULL_DATA) {
            *null = true;
            return true;
        }
        size_t room = text ? sizeof buf - 1 : sizeof buf;
        size_t got = ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room ? room : static_cast<size_t>(ind);
        v->append(buf, got);
        if (r == SQL_SUCCESS)
            return true;
    }
}

SQLSMALLINT CTypeOf(RdbFieldKind k)
{
    switch (k) {
    case RFK_FIXED_BIN:
    case RFK_VAR_BIN: return SQL_C_BINARY;
    case RFK_INT8: return SQL_C_STINYINT;
    case RFK_INT16: return SQL_C_SSHORT;
    case RFK_INT32: return SQL_C_SLONG;
    case RFK_INT64: return SQL_C_SBIGINT;
    case RFK_FLOAT: return SQL_C_FLOAT;
    case RFK_DOUBLE: return SQL_C_DOUBLE;
    default: return SQL_C_CHAR;
    }
}

// How a column's value comes from ODBC: its C type and the room it may take.
struct FieldBuf {
    RdbFieldKind kind{};
    SQLSMALLINT ctype = SQL_C_CHAR;
    size_t room = 0;        // bytes of the value, a text's terminator not counted
    size_t size = 0;        // the field's size for fixed-size kinds
    std::vector<char> buf;  // room + 1
    SQLLEN ind = 0;
    bool digits = false;    // a double that comes as its text (see SelectText)
    bool decimal = false;   // a decimal that comes as its text, a REAL's whole (see StoreDecimal)
    bool guid = false;      // a GUID that comes as an SQLGUID (see StoreGuid)
    bool integer = false;   // an integer that comes as its text (see StoreInteger)
    char utf16 = 0;         // a SQLite text's bytes in UTF-16: 'l' little-endian, 'b' big (see Narrow)
};

RdbFieldKind KindOf(const Column& c)
{
    RDB_ColDef d{};
    d.DataType = c.Type;
    d.Len = c.Len;
    return RdbFieldKindOf(d);
}

// Whether the connection's database is the product `dbms` names (its
// driver's name for it: "SQLite", "PostgreSQL").
bool IsDbms(SQLHDBC dbc, const char* dbms)
{
    char name[64] = {};
    SQLSMALLINT len = 0;
    return Ok(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &len)) && strncasecmp(name, dbms, strlen(dbms)) == 0;
}

bool IsDateTime(const Column& c)
{
    return c.Type == RDB_DT_DATE || c.Type == RDB_DT_TIMESTAMP || c.Type == RDB_DT_DATETIME;
}

void ShapeBuf(const Column& c, FieldBuf* b)
{
    RDB_ColDef d{};
    d.DataType = c.Type;
    d.Len = c.Len;
    d.Precision = c.Precision;
    d.Scale = c.Scale;
    RdbFieldShape s{};
    RdbFieldShapeOf(d, &s);
    b->kind = RdbFieldKindOf(d);
    b->ctype = CTypeOf(b->kind);
    bool sized = b->kind == RFK_VAR_TEXT || b->kind == RFK_VAR_BIN || b->kind == RFK_FIXED_TEXT ||
                 b->kind == RFK_FIXED_BIN;
    b->room = sized ? static_cast<size_t>(c.Len) : b->kind == RFK_TEXTZ ? s.size - 1 : s.size;
    b->size = s.size;
    b->buf.assign(b->room + 1, 0);
}

// How a column of SQLite comes, as SqliteSelected asks for it: a double's or
// decimal's text, an integer's text (see StoreInteger), a text's bytes in
// the database's `encoding` (see RdbSqliteEncoding).
void ShapeSqliteBuf(const Column& c, char encoding, FieldBuf* b)
{
    const RdbFieldKind k = b->kind;
    const bool integer = k == RFK_INT8 || k == RFK_INT16 || k == RFK_INT32 || k == RFK_INT64;
    if (IsText(c)) {
        b->ctype = SQL_C_BINARY;
        b->utf16 = encoding;
        if (encoding)
            b->buf.assign(2 * b->room + 1, 0);
        return;
    }
    b->digits = k == RFK_DOUBLE;
    b->decimal = IsDecimal(c);
    b->integer = integer;
    if (b->digits || b->decimal || b->integer) {
        b->ctype = SQL_C_CHAR;
        b->room = 40;   // a longer text is refused as too long
        b->buf.assign(b->room + 1, 0);
    }
}

SQLLEN BufLen(const FieldBuf& b)
{
    return static_cast<SQLLEN>(b.ctype == SQL_C_CHAR ? b.room + 1 : b.utf16 ? 2 * b.room : b.room);
}

// How an integer column of PostgreSQL comes: as its text (see StoreInteger).
// psqlODBC describes the unsigned 32-bit oid and xid as 32-bit integers and
// wraps a value past 2^31 without a word (4294967295 came as -1): read as
// text, a value its field cannot hold is refused by column.
void ShapePgInteger(FieldBuf* b)
{
    const RdbFieldKind k = b->kind;
    if ((k != RFK_INT16 && k != RFK_INT32 && k != RFK_INT64) || b->guid)
        return;
    b->integer = true;
    b->ctype = SQL_C_CHAR;
    b->room = 40;   // a longer text is refused as too long
    b->buf.assign(b->room + 1, 0);
}

// UTF-16 bytes (`order` 'l' or 'b') as UTF-8, every character kept (a NUL
// too); false for a lone surrogate or an odd byte.
bool Utf16ToUtf8(std::string_view in, char order, std::string* out)
{
    out->clear();
    if (in.size() % 2)
        return false;
    auto unit = [&](size_t i) {
        const auto a = static_cast<uint8_t>(in[i]), b = static_cast<uint8_t>(in[i + 1]);
        return static_cast<uint32_t>(order == 'l' ? a | b << 8 : a << 8 | b);
    };
    for (size_t i = 0; i < in.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= in.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if (c < 0x800) {
            *out += static_cast<char>(0xC0 | c >> 6);
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += static_cast<char>(0xE0 | c >> 12);
            *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | c >> 18);
            *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// A text fetched as UTF-16 bytes turned into the UTF-8 an extract file
// carries, in its own buffer (which holds twice its room): one longer than
// the room is left to StoreField to refuse as too long. False for bytes
// that are no UTF-16.
bool Narrow(FieldBuf* b, const Column& c, std::string* why)
{
    if (!b->utf16 || b->ind == SQL_NULL_DATA)
        return true;
    if (b->ind == SQL_NO_TOTAL || b->ind < 0 || static_cast<size_t>(b->ind) > 2 * b->room) {
        b->ind = static_cast<SQLLEN>(b->room + 1);
        return true;
    }
    thread_local std::string u8;
    if (!Utf16ToUtf8(std::string_view(b->buf.data(), static_cast<size_t>(b->ind)), b->utf16, &u8)) {
        *why = "a value of column " + c.Name + " is no UTF-16 text, as the database's encoding says";
        return false;
    }
    if (u8.size() > b->room) {
        b->ind = static_cast<SQLLEN>(b->room + 1);
        return true;
    }
    std::memcpy(b->buf.data(), u8.data(), u8.size());
    b->ind = static_cast<SQLLEN>(u8.size());
    return true;
}

// A double's text (17 significant digits) read exactly. A text or blob
// SQLite keeps in a REAL column ('NaN', 'inf', which its affinity leaves a
// text) comes quoted (see SqliteSelected) and is refused, never read as a
// NaN or infinity.
bool ParseDigits(const FieldBuf& b, const Column& c, size_t got, double* v, std::string* why)
{
    const char* end = b.buf.data() + got;
    const bool quoted = std::string_view(b.buf.data(), got).find('\'') != std::string_view::npos;
    auto [at, ec] = quoted ? std::from_chars_result{b.buf.data(), std::errc::invalid_argument}
                           : std::from_chars(b.buf.data(), end, *v);
    if (ec == std::errc::result_out_of_range && at == end)
        *v = std::strtod(b.buf.data(), nullptr);   // SQLite writes an infinity as 9.0e+999
    else if (ec != std::errc() || at != end) {
        *why = "a value of column " + c.Name + " is not a number (" + std::string(b.buf.data(), got) + ")";
        return false;
    }
    return true;
}

// A double column's value. SQLite keeps an integer as one in a column of
// NUMERIC or INTEGER affinity that its driver types as a double (NUMERIC(p,s),
// FLOATING POINT): one the double does not hold (9007199254740993) is
// refused, never rounded.
bool StoreDigits(const FieldBuf& b, const Column& c, uint8_t* f, size_t got, std::string* why)
{
    double v = 0;
    if (!ParseDigits(b, c, got, &v, why))
        return false;
    int64_t whole = 0;
    const char* end = b.buf.data() + got;
    const auto [at, ec] = std::from_chars(b.buf.data(), end, whole);
    constexpr double kTwo63 = 9223372036854775808.0;
    if (ec == std::errc() && at == end && (v >= kTwo63 || static_cast<int64_t>(v) != whole)) {
        *why = "a value of column " + c.Name + " is the integer " + std::string(b.buf.data(), got) +
               ", which a double does not hold (it would be " + FewestFixed(v, false) + ")";
        return false;
    }
    std::memcpy(f, &v, sizeof v);
    return true;
}

// A decimal column's value, which SQLite may hold as a REAL (selected as the
// text of its every digit, see SelectText): the REAL as the decimal that is
// the same double (RdbDoubleDecimalIn), never rounded (SQLite's driver gives
// 15 digits, and 99999999999999.98 became 100000000000000.0); any other
// value as SQLite gives it. A value of more integer digits than the
// precision allows is refused by the writer, or here when its text cannot
// be held (0.30000000000000004 in a DECIMAL(10,5)).
bool StoreDecimal(const FieldBuf& b, const Column& c, uint8_t* f, size_t got, std::string* why)
{
    double v = 0;
    const std::string_view text(b.buf.data(), got);
    const bool real = text.find_first_of(".eE") != std::string_view::npos && ParseDigits(b, c, got, &v, why);
    why->clear();
    const size_t room = b.size - 1;   // the field's, its terminator not counted
    const std::string s = real ? RdbDoubleDecimalIn(v, room) : std::string(text);
    if (s.size() > room || (real && !std::isfinite(v))) {
        *why = "column " + c.Name + ": not a decimal of its precision (" + s.substr(0, 40) + ")";
        return false;
    }
    std::memcpy(f, s.data(), s.size());
    return true;
}

// An integer's text (SQLite's) into its field of 1, 2, 4 or 8 bytes. SQLite
// holds any value in any column and its driver wraps a number past the C
// type it is read as, or gives NULL for a text: read as text, a value the
// field cannot hold is refused instead. A boolean (BIT) also takes the
// texts true and false, as SQLite's BOOLEAN columns often hold them.
bool StoreInteger(const FieldBuf& b, const Column& c, uint8_t* f, size_t got, std::string* why)
{
    const std::string_view text(b.buf.data(), got);
    int64_t v = 0;
    auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    const bool boolean = c.DBMSIntType == SQL_BIT;
    if (boolean && (strncasecmp(text.data(), "true", 4) == 0 || strncasecmp(text.data(), "false", 5) == 0) &&
        (text.size() == 4 || text.size() == 5)) {
        v = text.size() == 4 ? 1 : 0;
        ec = std::errc();
        at = text.data() + text.size();
    }
    const int64_t lo = b.size == 1 ? INT8_MIN : b.size == 2 ? INT16_MIN : b.size == 4 ? INT32_MIN : INT64_MIN;
    const int64_t hi = b.size == 1 ? INT8_MAX : b.size == 2 ? INT16_MAX : b.size == 4 ? INT32_MAX : INT64_MAX;
    if (ec != std::errc() || at != text.data() + text.size() || v < lo || v > hi || (boolean && v != 0 && v != 1)) {
        *why = "column " + c.Name + " holds " + std::string(text) + ", which is no " +
               (boolean ? "boolean" : std::to_string(b.size * 8) + "-bit integer");
        return false;
    }
    switch (b.size) {
    case 1: *f = static_cast<uint8_t>(static_cast<int8_t>(v)); break;
    case 2: { auto x = static_cast<int16_t>(v); std::memcpy(f, &x, 2); break; }
    case 4: { auto x = static_cast<int32_t>(v); std::memcpy(f, &x, 4); break; }
    default: std::memcpy(f, &v, 8); break;
    }
    return true;
}

// The first diagnostic of a fetch or read answered with SQL_SUCCESS_WITH_INFO
// that says a value was cut (01004) or out of range (22003), as
// "column NAME: ... (STATE message)"; empty when there is none. A driver that
// wraps or cuts a value says so only there.
std::string ValueCut(SQLHSTMT st, const Table& t, SQLUSMALLINT readColumn)
{
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {}, msg[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (!Ok(SQLGetDiagRec(SQL_HANDLE_STMT, st, i, state, &native, msg, sizeof msg, &len)))
            return "";
        const std::string s(reinterpret_cast<char*>(state));
        if (s != "01004" && s != "22003")
            continue;
        SQLINTEGER col = readColumn;   // the field is 32-bit
        if (!readColumn)
            SQLGetDiagField(SQL_HANDLE_STMT, st, i, SQL_DIAG_COLUMN_NUMBER, &col, 0, nullptr);
        const std::string which =
            col >= 1 && static_cast<size_t>(col) <= t.Cols.size() ? "column " + t.Cols[col - 1].Name : "a column";
        return which + ": the driver cut or wrapped its value (" + s + " " + reinterpret_cast<char*>(msg) + ")";
    }
}

// A GUID as its 16 bytes in the order of its text (RFC 4122): the SQLGUID
// a driver gives holds its first three parts in the machine's order, and
// the same bytes bound back as a binary are read in text order (a uuid
// a0eebc99-9c0b-... came back as 99bceea0-0b9c-...).
void StoreGuid(const FieldBuf& b, uint8_t* f)
{
    SQLGUID g;
    std::memcpy(&g, b.buf.data(), sizeof g);
    const uint8_t bytes[16] = {static_cast<uint8_t>(g.Data1 >> 24), static_cast<uint8_t>(g.Data1 >> 16),
                               static_cast<uint8_t>(g.Data1 >> 8),  static_cast<uint8_t>(g.Data1),
                               static_cast<uint8_t>(g.Data2 >> 8),  static_cast<uint8_t>(g.Data2),
                               static_cast<uint8_t>(g.Data3 >> 8),  static_cast<uint8_t>(g.Data3),
                               g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                               g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]};
    std::memcpy(f, bytes, sizeof bytes);
}

// A value fetched into its buffer, moved into its field; false for a value
// that does not fit (nothing is cut).
bool StoreField(const FieldBuf& b, const Column& c, uint8_t* image, std::string* why)
{
    uint8_t* f = image + c.Offset;
    if (b.ind == SQL_NULL_DATA) {
        if (!c.Nullable) {
            *why = "column " + c.Name + " holds NULL but is not nullable";
            return false;
        }
        int16_t minus = -1;
        std::memcpy(f - 2, &minus, 2);
        return true;
    }
    bool sized = b.ctype == SQL_C_CHAR || b.ctype == SQL_C_BINARY;
    // Room in bytes for UTF-8; a column's length that counts characters
    // holds its values to them too.
    const bool tooLong = sized && (b.ind == SQL_NO_TOTAL || b.ind < 0 || static_cast<size_t>(b.ind) > b.room);
    size_t got = sized && !tooLong ? static_cast<size_t>(b.ind) : b.size;
    if (tooLong || (c.Chars > 0 && RdbCodePoints(b.buf.data(), got) > static_cast<size_t>(c.Chars))) {
        *why = "a value of column " + c.Name + " is longer than the column (" +
               (c.Chars > 0 ? std::to_string(c.Chars) + " characters" : std::to_string(b.room)) + ")";
        return false;
    }
    if (b.digits)
        return StoreDigits(b, c, f, got, why);
    if (b.decimal)
        return StoreDecimal(b, c, f, got, why);
    if (b.integer)
        return StoreInteger(b, c, f, got, why);
    if (b.guid) {
        StoreGuid(b, f);
        return true;
    }
    if (b.kind == RFK_VAR_TEXT || b.kind == RFK_VAR_BIN) {
        auto l = static_cast<int16_t>(got);
        std::memcpy(f, &l, 2);
        std::memcpy(f + 2, b.buf.data(), got);
    } else if (b.kind == RFK_FIXED_TEXT) {
        std::memset(f, ' ', b.room);
        std::memcpy(f, b.buf.data(), got);
    } else {
        std::memcpy(f, b.buf.data(), got);
    }
    return true;
}

// One column of the current row read with SQLGetData into its field.
bool ReadField(SQLHSTMT st, SQLUSMALLINT n, FieldBuf* b, const Table& t, uint8_t* image, std::string* why)
{
    b->ind = 0;
    const SQLRETURN r = SQLGetData(st, n, b->ctype, b->buf.data(), BufLen(*b), &b->ind);
    if (!Ok(r)) {
        *why = Diag(st);
        return false;
    }
    if (!Narrow(b, t.Cols[n - 1], why) || !StoreField(*b, t.Cols[n - 1], image, why))
        return false;
    if (r == SQL_SUCCESS_WITH_INFO)
        *why = ValueCut(st, t, n);
    return why->empty();
}

// Whether SQLite is asked for a column's values as their bytes (a text or
// binary column's), its REALs besides (RdbSqliteRealOf).
bool SqliteBytesColumn(const Column& c)
{
    return IsText(c) || c.Type == RDB_DT_BINARY || c.Type == RDB_DT_VARBINARY || c.Type == RDB_DT_BLOB;
}

// The REAL that the column `n` of RdbSqliteRealOf gives, as the text its
// text or binary column gets (RdbSqliteRealBytes); false in *real for any
// other storage class.
bool ReadSqliteReal(SQLHSTMT st, SQLUSMALLINT n, std::string* text, bool* real, std::string* why)
{
    char buf[64] = {};
    SQLLEN ind = 0;
    if (!Ok(SQLGetData(st, n, SQL_C_CHAR, buf, sizeof buf, &ind))) {
        *why = Diag(st);
        return false;
    }
    *real = ind != SQL_NULL_DATA;
    if (*real)
        *text = RdbSqliteRealBytes(std::string_view(buf, ind >= 0 ? std::min<size_t>(ind, sizeof buf - 1) : 0));
    return true;
}

// A REAL's text as a fetched value of the field `b` (see ReadSqliteReal): a
// text longer than the field is marked so, as Narrow marks one.
void PutSqliteReal(const std::string& text, FieldBuf* b)
{
    const size_t n = std::min(text.size(), b->room);
    std::memcpy(b->buf.data(), text.data(), n);
    b->ind = static_cast<SQLLEN>(text.size() > b->room ? b->room + 1 : text.size());
}

// What SQLite is asked for a column, whose driver gives a REAL with 15
// significant digits and a text or blob up to its first NUL byte: a REAL of
// a double or decimal column as the text that reads back as it (see
// RdbSqliteRealText); NULL, and any other value SQLite keeps in the column,
// as they are, but a double column's text or blob quoted, so that no text
// reads as a number; a text or binary column's value as its bytes, every
// one of them, a REAL among them read besides (SqliteBytesColumn).
std::string SqliteSelected(const Column& c, const std::string& name)
{
    if (SqliteBytesColumn(c))
        return RdbSqliteBytes(name);
    const std::string real = "CASE WHEN typeof(" + name + ") = 'real' THEN " + RdbSqliteRealText(name);
    if (KindOf(c) == RFK_DOUBLE)
        return real + " WHEN typeof(" + name + ") IN ('text', 'blob') THEN quote(" + name + ") ELSE " + name + " END";
    if (IsDecimal(c))
        return real + " ELSE " + name + " END";
    return name;
}

// Each infinite date or time stamp of the row (PostgreSQL's), as the checks
// SelectText adds after the columns say, written as "infinity" or
// "-infinity" into its field: psqlODBC gives 'infinity' as 9999-12-31
// 23:59:59, which an extract file would carry as that date. A date before
// Christ, which it gives as the same date after, or after the year 9999,
// which it gives as another date, fails the row; so does a money a double
// does not keep.
bool Infinities(SQLHSTMT st, const Table& t, const std::vector<FieldBuf>& bufs, uint8_t* image, std::string* why)
{
    auto n = static_cast<SQLUSMALLINT>(t.Cols.size());
    for (size_t i = 0; i < t.Cols.size(); ++i) {
        const Column& c = t.Cols[i];
        if (!IsDateTime(c) && KindOf(c) != RFK_DOUBLE)
            continue;
        SQLINTEGER sign = 0;
        SQLLEN ind = 0;
        if (!Ok(SQLGetData(st, ++n, SQL_C_SLONG, &sign, 0, &ind))) {
            *why = Diag(st);
            return false;
        }
        if (ind == SQL_NULL_DATA || sign == 0)
            continue;
        if (sign == 2) {
            // psqlODBC gives a date before Christ as the same date after.
            *why = "column " + c.Name + " holds a date before Christ (BC), which an extract file cannot hold (years 1 "
                   "to 9999)";
            return false;
        }
        if (sign == 3 || sign == 4) {
            *why = "column " + c.Name +
                   (sign == 3 ? " holds a money of more significant digits than an extract file's double keeps (15)"
                              : " holds a date after the year 9999, which an extract file cannot hold (years 1 to 9999)");
            return false;
        }
        const std::string_view text = sign > 0 ? "infinity" : "-infinity";
        std::memset(image + c.Offset, 0, bufs[i].size);
        std::memcpy(image + c.Offset, text.data(), std::min(text.size(), bufs[i].size - 1));
    }
    return true;
}

// The table as the FROM of a statement, its names delimited.
bool FromText(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, std::string* text, std::string* why)
{
    if (!t.Creator.empty() && (!Delim(rdb, conn, t.Creator, text, why) || !(*text += ".", true)))
        return false;
    return Delim(rdb, conn, t.Name, text, why);
}

}  // namespace

bool SelectText(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, std::string* text, std::string* why,
                bool sqlite, bool pg)
{
    *text = "SELECT ";
    std::string infinite;
    for (size_t i = 0; i < t.Cols.size(); ++i) {
        if (i)
            *text += ", ";
        std::string name;
        if (!Delim(rdb, conn, t.Cols[i].Name, &name, why))
            return false;
        *text += sqlite ? SqliteSelected(t.Cols[i], name) : name;
        if (pg && IsDateTime(t.Cols[i]))
            infinite += ", CASE WHEN " + name + " IS NULL THEN 0 WHEN NOT isfinite(" + name + ") THEN CASE WHEN " +
                        name + " > CURRENT_DATE THEN 1 ELSE -1 END WHEN " + name + " < '0001-01-01' THEN 2 WHEN " +
                        name + " >= '10000-01-01' THEN 4 ELSE 0 END";
        // psqlODBC gives a money as a double, which keeps 15 significant
        // digits for certain: a money of more is refused, never rounded.
        else if (pg && KindOf(t.Cols[i]) == RFK_DOUBLE)
            infinite += ", CASE WHEN pg_typeof(" + name + ") = 'money'::regtype AND " + name + "::numeric <> " + name +
                        "::numeric::float8::numeric THEN 3 ELSE 0 END";
    }
    *text += infinite;
    for (size_t i = 0; sqlite && i < t.Cols.size(); ++i) {
        std::string name;
        if (SqliteBytesColumn(t.Cols[i]) && Delim(rdb, conn, t.Cols[i].Name, &name, why))
            *text += ", " + RdbSqliteRealOf(name);
    }
    *text += " FROM ";
    return FromText(rdb, conn, t, text, why);
}

namespace {

SQLHDBC DbcOf(s_RDBConnCB* conn)
{
    auto* cb = conn ? static_cast<s_DSQLOD_CONNCB*>(conn->pDBMSControlArea) : nullptr;
    return cb ? static_cast<SQLHDBC>(cb->hdbc) : SQL_NULL_HDBC;
}

// `sql` run on a statement of its own (*st, which the caller frees; null
// with the reason when there is none).
SQLRETURN Run(s_RDBConnCB* conn, std::string* sql, SQLHSTMT* st, std::string* why)
{
    *st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, DbcOf(conn), st))) {
        *st = SQL_NULL_HSTMT;
        *why = "no statement handle";
        return SQL_ERROR;
    }
    return SQLExecDirect(*st, reinterpret_cast<SQLCHAR*>(sql->data()), static_cast<SQLINTEGER>(sql->size()));
}

// The longest value of column `c` of the table: characters of a text (as
// the text the driver gives, so that a PostgreSQL jsonb counts too), bytes
// of a binary (LENGTH counts so on SQLite and PostgreSQL); 0 for a table
// without values. SQLite counts a text's characters up to its first NUL:
// a text holding one (its bytes as a BLOB hold a 0) counts its bytes, as
// many as its characters or more.
bool Longest(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, const Column& c, bool sqlite, int64_t* longest,
             std::string* why)
{
    const bool text = c.Type == RDB_DT_CLOB;
    std::string name;
    if (!Delim(rdb, conn, c.Name, &name, why))
        return false;
    std::string sql = !text   ? "SELECT MAX(LENGTH(" + name + ")) FROM "
                      : sqlite ? "SELECT MAX(CASE WHEN instr(CAST(" + name + " AS BLOB), x'00') > 0 THEN LENGTH(CAST(" +
                                     name + " AS BLOB)) ELSE LENGTH(CAST(" + name + " AS TEXT)) END) FROM "
                               : "SELECT MAX(LENGTH(CAST(" + name + " AS TEXT))) FROM ";
    if (!FromText(rdb, conn, t, &sql, why))
        return false;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLRETURN r = Run(conn, &sql, &st, why);
    if (st == SQL_NULL_HSTMT)
        return false;
    SQLBIGINT v = 0;
    SQLLEN ind = 0;
    if (Ok(r))
        r = SQLFetch(st);
    if (Ok(r))
        r = SQLGetData(st, 1, SQL_C_SBIGINT, &v, sizeof v, &ind);
    if (!Ok(r))
        *why = "the longest value of key column " + c.Name + " cannot be read: " + Diag(st);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    *longest = ind == SQL_NULL_DATA ? 0 : v;
    return Ok(r);
}

// The storage class a copy of a SQLite column's values has, as the extract
// file carries them: a text's, a binary's, a boolean's (its texts true and
// false are taken as 1 and 0); null for a column whose values of another
// class are refused.
const char* KeptClass(const Column& c)
{
    if (IsText(c))
        return "text";
    if (c.Type == RDB_DT_BINARY || c.Type == RDB_DT_VARBINARY || c.Type == RDB_DT_BLOB)
        return "blob";
    return c.DBMSIntType == SQL_BIT ? "integer" : nullptr;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool ClassChanges(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, std::vector<std::string>* notes,
                  std::string* why)
{
    notes->clear();
    if (DbcOf(conn) == SQL_NULL_HDBC || !IsDbms(DbcOf(conn), "SQLite"))
        return true;
    for (const Column& c : t.Cols) {
        const char* const kept = KeptClass(c);
        if (!kept)
            continue;
        std::string name;
        if (!Delim(rdb, conn, c.Name, &name, why))
            return false;
        std::string sql = "SELECT typeof(" + name + "), count(*) FROM ";
        if (!FromText(rdb, conn, t, &sql, why))
            return false;
        sql += " WHERE typeof(" + name + ") NOT IN ('null', '" + kept + "') GROUP BY 1 ORDER BY 1";
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLRETURN r = Run(conn, &sql, &st, why);
        if (st == SQL_NULL_HSTMT)
            return false;
        int64_t total = 0;
        std::string each;
        while (Ok(r) && Ok(r = SQLFetch(st))) {
            char cls[16] = {};
            SQLBIGINT n = 0;
            SQLLEN ind = 0;
            if (!Ok(r = SQLGetData(st, 1, SQL_C_CHAR, cls, sizeof cls, &ind)) ||
                !Ok(r = SQLGetData(st, 2, SQL_C_SBIGINT, &n, sizeof n, &ind)))
                break;
            total += n;
            each += std::string(each.empty() ? "" : ", ") + cls + " " + std::to_string(n);
        }
        if (r != SQL_NO_DATA)
            *why = "the storage classes of column " + c.Name + " cannot be read: " + Diag(st);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (r != SQL_NO_DATA)
            return false;
        if (total > 0)
            notes->push_back("column " + c.Name + " holds " + std::to_string(total) + (total == 1 ? " value" : " values") +
                             " of another storage class than " + Upper(kept) + " (" + each + "), written as " +
                             Upper(kept));
    }
    return true;
}

bool SizeLongKeys(RDB_PubFunc* rdb, s_RDBConnCB* conn, Table* t, std::string* why)
{
    if (DbcOf(conn) == SQL_NULL_HDBC) {
        *why = "the DB alias is no ODBC connection";
        return false;
    }
    const bool sqlite = IsDbms(DbcOf(conn), "SQLite");
    for (Column& c : t->Cols) {
        if (c.KeySeq <= 0 || !IsLob(c.Type))
            continue;
        const bool text = c.Type == RDB_DT_CLOB;
        int64_t longest = 0;
        if (!Longest(rdb, conn, *t, c, sqlite, &longest, why))
            return false;
        longest = std::max<int64_t>(longest, 1);
        const int64_t most = text ? kRdbMaxCountedChars : 32767;
        if (longest > most) {
            *why = "key column " + c.Name + " holds a value of " + std::to_string(longest) +
                   (text ? " characters" : " bytes") + ", longer than an extract file's key holds (" +
                   std::to_string(most) + ")";
            return false;
        }
        c.Type = text ? RDB_DT_VARCHAR : RDB_DT_VARBINARY;
        c.DBMSIntType = text ? SQL_VARCHAR : SQL_VARBINARY;
        c.Chars = text ? static_cast<int32_t>(longest) : 0;
        c.Len = static_cast<int32_t>(text ? longest * kRdbCharBytes : longest);
        c.Precision = c.Scale = 0;
    }
    return true;
}

bool ExtractRows(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, uint8_t action, Writer* w, std::string* why)
{
    const SQLHDBC dbc = DbcOf(conn);
    if (dbc == SQL_NULL_HDBC) {
        *why = "the DB alias is no ODBC connection";
        return false;
    }
    const bool sqlite = IsDbms(dbc, "SQLite");
    const bool pg = IsDbms(dbc, "PostgreSQL");
    const char encoding = sqlite ? RdbSqliteEncoding(dbc) : 0;
    if (encoding == '?') {
        *why = "the text encoding of the SQLite database cannot be read (PRAGMA encoding): its texts are not "
               "extracted as bytes of an unknown encoding";
        return false;
    }
    std::string sql;
    if (!SelectText(rdb, conn, t, &sql, why, sqlite, pg))
        return false;
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) {
        *why = "no statement handle";
        return false;
    }
    bool ok = Ok(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql.data()), static_cast<SQLINTEGER>(sql.size())));
    if (!ok)
        *why = Diag(st);
    // The columns before the first LOB are bound once (SQLGetData may only
    // read columns after the last bound one); the rest are read per row.
    std::vector<FieldBuf> bufs(t.Cols.size());
    size_t bound = 0;
    while (bound < t.Cols.size() && !IsLob(t.Cols[bound].Type))
        ++bound;
    for (size_t i = 0; ok && i < t.Cols.size(); ++i) {
        if (IsLob(t.Cols[i].Type))
            continue;
        ShapeBuf(t.Cols[i], &bufs[i]);
        if (t.Cols[i].DBMSIntType == SQL_GUID && bufs[i].kind == RFK_FIXED_BIN && t.Cols[i].Len == 16) {
            bufs[i].guid = true;
            bufs[i].ctype = SQL_C_GUID;
            bufs[i].room = bufs[i].size = sizeof(SQLGUID);
            bufs[i].buf.assign(bufs[i].room + 1, 0);
        }
        if (sqlite)
            ShapeSqliteBuf(t.Cols[i], encoding, &bufs[i]);
        if (pg)
            ShapePgInteger(&bufs[i]);
        if (i < bound && !Ok(SQLBindCol(st, static_cast<SQLUSMALLINT>(i + 1), bufs[i].ctype, bufs[i].buf.data(),
                                        BufLen(bufs[i]), &bufs[i].ind))) {
            *why = Diag(st);
            ok = false;
        }
    }
    // On SQLite each text or binary column's REAL comes in a column of its
    // own after the table's (SelectText), which the driver reads in any order.
    std::vector<SQLUSMALLINT> reals(t.Cols.size(), 0);
    auto extra = static_cast<SQLUSMALLINT>(t.Cols.size());
    for (size_t i = 0; sqlite && i < t.Cols.size(); ++i)
        if (SqliteBytesColumn(t.Cols[i]))
            reals[i] = ++extra;
    std::vector<uint8_t> image(t.RowLen);
    std::vector<std::string> lobs;
    std::vector<std::string_view> views;
    for (uint64_t row = 1; ok; ++row) {
        SQLRETURN r = SQLFetch(st);
        if (r == SQL_NO_DATA)
            break;
        if (!Ok(r)) {
            *why = "row " + std::to_string(row) + ": " + Diag(st);
            ok = false;
            break;
        }
        // What the fetch says of its bound columns, told after any fault
        // of a column's own.
        const std::string cut = r == SQL_SUCCESS_WITH_INFO ? ValueCut(st, t, 0) : "";
        std::fill(image.begin(), image.end(), 0);
        lobs.clear();
        for (size_t i = 0; ok && i < t.Cols.size(); ++i) {
            const Column& c = t.Cols[i];
            auto n = static_cast<SQLUSMALLINT>(i + 1);
            std::string realText;
            bool real = false;
            if (reals[i] && !ReadSqliteReal(st, reals[i], &realText, &real, why)) {
                ok = false;
                break;
            }
            if (real && !IsLob(c.Type)) {
                PutSqliteReal(realText, &bufs[i]);
                ok = StoreField(bufs[i], c, image.data(), why);
                continue;
            }
            if (i < bound) {
                ok = Narrow(&bufs[i], c, why) && StoreField(bufs[i], c, image.data(), why);
                continue;
            }
            if (!IsLob(c.Type)) {
                ok = ReadField(st, n, &bufs[i], t, image.data(), why);
                continue;
            }
            std::string v;
            bool null = false;
            if (real)
                v = realText;
            else
                ok = ReadLob(st, n, c.Type == RDB_DT_CLOB && !sqlite, &v, &null, why);
            if (ok && !real && !null && encoding && c.Type == RDB_DT_CLOB) {
                std::string u8;
                ok = Utf16ToUtf8(v, encoding, &u8);
                if (!ok)
                    *why = "a value of column " + c.Name + " is no UTF-16 text, as the database's encoding says";
                v = std::move(u8);
            }
            if (ok && null && !c.Nullable) {
                *why = "column " + c.Name + " holds NULL but is not nullable";
                ok = false;
            } else if (ok && null) {
                int16_t minus = -1;
                std::memcpy(&image[c.Offset - 2], &minus, 2);
            } else if (ok) {
                lobs.push_back(std::move(v));
            }
        }
        if (ok && pg)
            ok = Infinities(st, t, bufs, image.data(), why);
        if (ok && !cut.empty()) {
            *why = cut;
            ok = false;
        }
        if (!ok) {
            *why = "row " + std::to_string(row) + ", " + *why;
            break;
        }
        views.assign(lobs.begin(), lobs.end());
        if (ok && !w->AddRow(action, nullptr, image.data(), views)) {
            *why = w->Error();
            ok = false;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ok;
}

}  // namespace xfm

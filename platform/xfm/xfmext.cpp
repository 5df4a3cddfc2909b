// xfmext - rows of a table from its database into an extract file.
#include "xfmext.h"

#include "../rdbfld.h"
#include "rdbvec.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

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

// One column of the current row into its field; false for a value that
// does not fit (nothing is cut).
bool ReadField(SQLHSTMT st, SQLUSMALLINT n, const Column& c, uint8_t* image, std::string* why)
{
    RDB_ColDef d{};
    d.DataType = c.Type;
    d.Len = c.Len;
    d.Precision = c.Precision;
    d.Scale = c.Scale;
    RdbFieldShape s{};
    RdbFieldShapeOf(d, &s);
    RdbFieldKind k = RdbFieldKindOf(d);
    SQLSMALLINT ct = CTypeOf(k);
    bool var = k == RFK_VAR_TEXT || k == RFK_VAR_BIN;
    size_t room = var || k == RFK_FIXED_TEXT || k == RFK_FIXED_BIN ? static_cast<size_t>(c.Len)
                  : k == RFK_TEXTZ                                 ? s.size - 1
                                                                   : s.size;
    std::vector<char> buf(room + 1);
    SQLLEN ind = 0;
    SQLRETURN r = SQLGetData(st, n, ct, buf.data(), static_cast<SQLLEN>(ct == SQL_C_CHAR ? room + 1 : room), &ind);
    if (!Ok(r)) {
        *why = Diag(st);
        return false;
    }
    uint8_t* f = image + c.Offset;
    if (ind == SQL_NULL_DATA) {
        if (!c.Nullable) {
            *why = "column " + c.Name + " holds NULL but is not nullable";
            return false;
        }
        int16_t minus = -1;
        std::memcpy(f - 2, &minus, 2);
        return true;
    }
    bool sized = ct == SQL_C_CHAR || ct == SQL_C_BINARY;
    if (sized && (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room)) {
        *why = "a value of column " + c.Name + " is longer than the column (" + std::to_string(room) + ")";
        return false;
    }
    size_t got = sized ? static_cast<size_t>(ind) : s.size;
    if (var) {
        auto l = static_cast<int16_t>(got);
        std::memcpy(f, &l, 2);
        std::memcpy(f + 2, buf.data(), got);
    } else if (k == RFK_FIXED_TEXT) {
        std::memset(f, ' ', room);
        std::memcpy(f, buf.data(), got);
    } else {
        std::memcpy(f, buf.data(), got);
    }
    return true;
}

}  // namespace

bool SelectText(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, std::string* text, std::string* why)
{
    *text = "SELECT ";
    for (size_t i = 0; i < t.Cols.size(); ++i) {
        if (i)
            *text += ", ";
        if (!Delim(rdb, conn, t.Cols[i].Name, text, why))
            return false;
    }
    *text += " FROM ";
    if (!t.Creator.empty() && (!Delim(rdb, conn, t.Creator, text, why) || !(*text += ".", true)))
        return false;
    return Delim(rdb, conn, t.Name, text, why);
}

bool ExtractRows(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, uint8_t action, Writer* w, std::string* why)
{
    std::string sql;
    if (!SelectText(rdb, conn, t, &sql, why))
        return false;
    auto* cb = conn ? static_cast<s_DSQLOD_CONNCB*>(conn->pDBMSControlArea) : nullptr;
    if (!cb || !cb->hdbc) {
        *why = "the DB alias is no ODBC connection";
        return false;
    }
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(cb->hdbc), &st))) {
        *why = "no statement handle";
        return false;
    }
    bool ok = Ok(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql.data()), static_cast<SQLINTEGER>(sql.size())));
    if (!ok)
        *why = Diag(st);
    std::vector<uint8_t> image(t.RowLen);
    std::vector<std::string> lobs;
    std::vector<std::string_view> views;
    while (ok) {
        SQLRETURN r = SQLFetch(st);
        if (r == SQL_NO_DATA)
            break;
        if (!Ok(r)) {
            *why = Diag(st);
            ok = false;
            break;
        }
        std::fill(image.begin(), image.end(), 0);
        lobs.clear();
        for (size_t i = 0; ok && i < t.Cols.size(); ++i) {
            const Column& c = t.Cols[i];
            auto n = static_cast<SQLUSMALLINT>(i + 1);
            if (!IsLob(c.Type)) {
                ok = ReadField(st, n, c, image.data(), why);
                continue;
            }
            std::string v;
            bool null = false;
            ok = ReadLob(st, n, c.Type == RDB_DT_CLOB, &v, &null, why);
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

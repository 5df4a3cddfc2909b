// dmlstmt - the DML services (component 18): select, insert, update and
// delete statements generated for a table, prepared over its ODBC
// connection, their parameters bound once to buffers of their own into
// which each run copies the values from the buffers given when they were
// created. Every name is delimited as the connection needs, every value is
// a parameter. Positioned changes run searched by the cursor's key.
#include "dmlint.h"

#include "../rdbfld.h"
#include "../rdbsqlenc.h"
#include "kqtsqltype.h"
#include "rdbchars.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace dml {
namespace {

bool Ok(SQLRETURN r)
{
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

enum Kind { K_SELECT, K_INSERT, K_UPDATE, K_DELETE };

// One parameter or result column: its entry and the buffer it lives in.
struct Field {
    s_RDBColListEntry e;
    char* buf;
    int32_t bufLen;
};

// A parameter's own buffer, bound to the statement once; each run copies
// the value in, and only a value that outgrows it (or a binary value of
// another length) binds it anew.
struct Slot {
    static constexpr size_t kNoLen = SIZE_MAX;
    std::string buf;
    size_t cap = 0;   // 0: not bound to the current statement handle
    int16_t scale = 0;   // the decimal digits bound with
    size_t len = kNoLen;   // the first value's length since bound, NULLs aside
    bool infinite = false;   // a date or time stamp bound as the text of an infinity
};

struct Stmt {
    DML_HANDLE owner = 0;
    Kind kind = K_SELECT;
    s_RDBConnCB* conn = nullptr;
    std::string text;
    std::vector<Field> params;
    std::vector<Field> results;
    s_DMLStmtParms parms{};
    int16_t nullKey = 0;
    bool keyed = false;          // an update or delete of the row of a key
    bool textBytes = false;      // a select reading its texts as their bytes
    bool exactReals = false;     // a select reading SQLite's REAL values whole (see SelectList)
    std::vector<SQLUSMALLINT> reals;   // per result: the column of its REALs (RdbSqliteRealOf), else 0
    std::vector<char> affinity;  // per value parameter: SQLite's affinity where it makes a text a number, else 0
    SQLHSTMT h = SQL_NULL_HSTMT;
    bool open = false;
    std::vector<SQLLEN> inds;
    std::vector<Slot> slots;                                // one per parameter
    std::string value;                                      // the value being copied in
    std::vector<std::unique_ptr<s_RDB_LOB_Handle>> lobs;    // fetched LOBs
    std::vector<std::string> lobData;
};

std::mutex g_mu;
uint32_t g_next = 0;
std::map<DML_HANDLE, bool> g_handles;
std::map<DML_HSTMT, std::shared_ptr<Stmt>> g_stmts;

std::shared_ptr<Stmt> Find(DML_HSTMT st)
{
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_stmts.find(st);
    return it == g_stmts.end() ? nullptr : it->second;
}

void FreeHandle(Stmt& s)
{
    if (s.h != SQL_NULL_HSTMT && RdbIsLiveConn(s.conn))
        SQLFreeHandle(SQL_HANDLE_STMT, s.h);
    s.h = SQL_NULL_HSTMT;
    s.open = false;
}

int16_t OwnError(s_RDBConnCB* conn, const char* func, const std::string& why)
{
    return RdbOwnError(conn, ENVERR_BAD_PARM, ENVERR_BAD_PARM, func, why);
}

// The class of a row that the table refuses, from the error's SQLSTATE
// (class 23 integrity, 22 data) or SQLite's own result code (its driver
// answers HY000 with 19 and SQLite's "... constraint failed" text, 18 too
// big, 20 mismatch; a trigger's RAISE gives 19 with a text of its own, which
// says nothing of the row); 0 otherwise.
int16_t RefusedRow(const s_ODBC_ErrInfo& e, bool sqlite)
{
    if (e.NumErrs < 1)
        return 0;
    const char* state = e.SQLState[0];
    if (std::strncmp(state, "23", 2) == 0 ||
        (sqlite && e.NativeError[0] == 19 && std::strstr(e.MsgText[0], "constraint failed")))
        return DML_CONSTRAINT;
    if (std::strncmp(state, "22", 2) == 0 || (sqlite && (e.NativeError[0] == 18 || e.NativeError[0] == 20)))
        return DML_BAD_VALUE;
    return 0;
}

// A database error of the statement; a referential error takes the class
// of the statement that met it, and a row that the table's rules refuse
// to an insert, update or delete is that row's error.
int16_t DbError(Stmt& s, const char* func)
{
    int16_t rc = RdbOdbcError(s.conn, SQL_HANDLE_STMT, s.h, func, s.text.c_str(), s.text.size());
    RDB_ThrdBlk* tb = RdbThreadBlock();
    if (rc == RDB_CLASSIFIED_ERROR && tb && tb->dberr.NonFatalCode == 2)
        tb->dberr.NonFatalCode = s.kind == K_DELETE ? DML_RI_DELETE : s.kind == K_UPDATE ? DML_RI_UPDATE : DML_RI_INSERT;
    if (rc == RDB_DBMS_ERROR && tb && s.kind != K_SELECT) {
        if (int16_t cls = RefusedRow(tb->db.odbc, RdbProductOf(s.conn) == RdbProduct::SQLite)) {
            tb->dberr.NonFatalCode = cls;
            rc = RDB_CLASSIFIED_ERROR;
            if (ENV_ThrdDesc* td = EnvCurTD())
                td->Edata.RetCode = rc;
        }
    }
    return rc;
}

// A row whose value the table would not store as it is: that row's error
// (a bad value), never the table's.
int16_t BadValue(s_RDBConnCB* conn, const char* func, const std::string& why)
{
    RdbOwnError(conn, RDB_CLASSIFIED_ERROR, ENVERR_BAD_PARM, func, why);
    if (RDB_ThrdBlk* tb = RdbThreadBlock())
        tb->dberr.NonFatalCode = DML_BAD_VALUE;
    return RDB_CLASSIFIED_ERROR;
}

// ---- statement text ----------------------------------------------------------

bool TableName(s_RDBConnCB* conn, const RDB_TblDef* t, std::string* sql)
{
    if (!t || !t->pObjName || !*t->pObjName)
        return false;
    if (t->pCIDName && *t->pCIDName && conn->pAttr->OwnerAllowed) {
        if (!AppendName(conn, t->pCIDName, sql))
            return false;
        *sql += '.';
    }
    return AppendName(conn, t->pObjName, sql);
}

// Checks every field of `list` against its buffer and adds it to `out`.
bool AddFields(const RDB_ColList* list, void* buf, int32_t len, std::vector<Field>* out, std::string* why)
{
    if (!list)
        return true;
    if (list->NumCols < 0 || list->NumCols > 4096) {
        *why = "a column list holds " + std::to_string(list->NumCols) + " columns";
        return false;
    }
    for (int32_t i = 0; i < list->NumCols; ++i) {
        const s_RDBColListEntry& e = list->Col[i];
        RdbFieldShape shape;
        if (!e.ColDef.pColName || !RdbFieldShapeOf(e.ColDef, &shape)) {
            *why = "column " + std::to_string(i + 1) + " has no name or a data type the services cannot exchange";
            return false;
        }
        int32_t lo = e.ColDef.Nullable ? e.Offset - 2 : e.Offset;
        if (!buf || lo < 0 || static_cast<int64_t>(e.Offset) + shape.size > len) {
            *why = std::string("column ") + e.ColDef.pColName + " lies outside its buffer";
            return false;
        }
        out->push_back({e, static_cast<char*>(buf), len});
    }
    return true;
}

// " WHERE k1 = ? AND ..." (null-safe for nullable keys), its parameters added.
bool KeyWhere(Stmt& s, const RDB_ColList* keys, int32_t keyLen, void* keyBuf, std::string* why)
{
    std::vector<Field> f;
    if (!keys || keys->NumCols < 1) {
        *why = "no key list";
        return false;
    }
    if (!AddFields(keys, keyBuf, keyLen, &f, why))
        return false;
    bool pg = RdbProductOf(s.conn) == RdbProduct::PostgreSQL;
    s.text += " WHERE ";
    for (size_t i = 0; i < f.size(); ++i) {
        if (i)
            s.text += " AND ";
        if (!AppendName(s.conn, f[i].e.ColDef.pColName, &s.text)) {
            *why = "a key name cannot be delimited";
            return false;
        }
        if (f[i].e.ColDef.Nullable) {
            s.nullKey = 1;
            s.text += pg ? " IS NOT DISTINCT FROM ?" : " IS ?";
        } else {
            s.text += " = ?";
        }
        s.params.push_back(f[i]);
    }
    return true;
}

bool ColumnNames(Stmt& s, const std::vector<Field>& f, const char* sep, const char* after, std::string* why)
{
    for (size_t i = 0; i < f.size(); ++i) {
        if (i)
            s.text += sep;
        if (!AppendName(s.conn, f[i].e.ColDef.pColName, &s.text)) {
            *why = std::string("the name ") + f[i].e.ColDef.pColName + " cannot be delimited";
            return false;
        }
        s.text += after;
    }
    return true;
}

// A text column: fixed or variable characters, or a character large object.
bool IsTextColumn(const RDB_ColDef& c)
{
    const RdbFieldKind k = RdbFieldKindOf(c);
    return k == RFK_VAR_TEXT || k == RFK_FIXED_TEXT || (k == RFK_LOB && c.DataType == RDB_DT_CLOB);
}

// A column of bytes: a fixed or variable binary, or a binary large object.
bool IsBinaryColumn(const RDB_ColDef& c)
{
    const RdbFieldKind k = RdbFieldKindOf(c);
    return k == RFK_VAR_BIN || k == RFK_FIXED_BIN || (k == RFK_LOB && c.DataType == RDB_DT_BLOB);
}

// A column of numbers: an integer, a floating or a decimal one.
bool IsNumberColumn(const RDB_ColDef& c)
{
    const RdbFieldKind k = RdbFieldKindOf(c);
    return (k >= RFK_INT8 && k <= RFK_DOUBLE) || c.DataType == RDB_DT_DECIMAL || c.DataType == RDB_DT_NUMERIC;
}

// SQLite's affinity of each text column among the parameters (all of them
// so far: the values of an insert or update), by its declared type, where
// it is INTEGER, REAL or NUMERIC: such a column (declared JSON, STRING, or
// of a name of no known type, which the driver describes as a text) stores
// a text that reads as a number as that number. And of each number column
// whose type text gives it TEXT affinity, though the driver describes it as
// a number (a comment's CHAR in "DOUBLE /* CHAR */ PRECISION"): it stores
// every number as a text.
void NumericTexts(Stmt& s, const RDB_TblDef* tbl)
{
    s.affinity.assign(s.params.size(), 0);
    if (RdbProductOf(s.conn) != RdbProduct::SQLite)
        return;
    std::string pragma = "PRAGMA ";
    if (tbl->pCIDName && *tbl->pCIDName && s.conn->pAttr->OwnerAllowed) {
        if (!AppendName(s.conn, tbl->pCIDName, &pragma))
            return;
        pragma += '.';
    }
    pragma += "table_info(";
    if (!AppendName(s.conn, tbl->pObjName, &pragma))
        return;
    const std::map<std::string, std::string> types = SqliteDeclaredTypes(RdbOdbcHandle(s.conn), pragma + ")");
    for (size_t i = 0; i < s.params.size(); ++i) {
        const RDB_ColDef& c = s.params[i].e.ColDef;
        const auto at = types.find(ToLower(c.pColName));
        const char a = at == types.end() ? 0 : KqtTypeAffinity(at->second);
        if ((IsTextColumn(c) && (a == 'I' || a == 'R' || a == 'N')) || (IsNumberColumn(c) && a == 'T'))
            s.affinity[i] = a;
    }
}

// A number column's value (its field's bytes, a decimal's text) as text.
std::string NumberText(const RDB_ColDef& c, const std::string& v)
{
    std::string text;
    return RdbFieldText(c, v.data(), '.', &text) ? text : v.substr(0, 40);
}

// The text SQLite stores of a floating value in a column of TEXT affinity
// (15 significant digits) where it does not read back as that value, else
// "": an integer's or a decimal's text is the value itself.
std::string StoredText(const RDB_ColDef& c, const std::string& v)
{
    const RdbFieldKind k = RdbFieldKindOf(c);
    if (k != RFK_DOUBLE && k != RFK_FLOAT)
        return "";
    double d = 0;
    float f = 0;
    if (k == RFK_DOUBLE) {
        std::memcpy(&d, v.data(), std::min(sizeof d, v.size()));
    } else {
        std::memcpy(&f, v.data(), std::min(sizeof f, v.size()));
        d = f;
    }
    const std::string text = SqliteRealText(d);
    const double back = std::strtod(text.c_str(), nullptr);
    return (k == RFK_DOUBLE ? back == d : static_cast<float>(back) == f) ? "" : text;
}

// Why SQLite would not store a text value of parameter `i` as it is (its
// column's affinity makes "1.50" the number 1.5), or empty: a number that
// SQLite writes back as the same text ("12", "1.5") is that value.
std::string NumberNotText(const Stmt& s, size_t i, const std::string& v)
{
    if (i < s.affinity.size() && s.affinity[i] == 'T') {
        const std::string text = StoredText(s.params[i].e.ColDef, v);
        if (text.empty())
            return "";
        return std::string("the value of column ") + s.params[i].e.ColDef.pColName + " is the number " +
               NumberText(s.params[i].e.ColDef, v) + ", which SQLite would store as the text " + text +
               " (the column's declared type gives it TEXT affinity)";
    }
    std::string stored;
    if (i >= s.affinity.size() || !s.affinity[i] || !SqliteStoredNumber(v, s.affinity[i], &stored) || stored == v)
        return "";
    // A REAL's every digit (the extract's text of a REAL in such a column)
    // is that REAL, which SQLite keeps, though it writes it back with 15.
    if (stored.find_first_of(".eEI") != std::string::npos && SqliteKeepsReal(v))
        return "";
    const char a = s.affinity[i];
    return std::string("the value of column ") + s.params[i].e.ColDef.pColName + " is the text " + v.substr(0, 40) +
           ", which SQLite would store as the number " + stored + " (the column's declared type gives it " +
           (a == 'I' ? "INTEGER" : a == 'R' ? "REAL" : "NUMERIC") + " affinity)";
}

// A select's column list. SQLite's driver gives a text only up to its first
// NUL byte: in a database of UTF-8 texts each text is selected as its bytes,
// every one of them (CAST keeps NULL), so that a row compares with what the
// extract file holds. The bytes of UTF-16 texts are left to the driver.
//
// SQLite's driver gives a REAL with 15 significant digits, as text and as a
// double alike, and a binary up to a text's first NUL byte: a REAL of a
// number column is selected as RdbSqliteRealText writes it (every digit
// that reads back as it, a -0 with its sign), which FetchField reads itself, and a binary column's value
// as its bytes (a text in it whole); a REAL of a text or binary column, in
// any encoding, in a column of its own after the row's (RdbSqliteRealOf),
// which FetchField reads first (the driver reads columns in any order), so
// that a row compares with what the extract file holds in every bit and
// digit.
bool SelectList(Stmt& s, std::string* why)
{
    const bool sqlite = RdbProductOf(s.conn) == RdbProduct::SQLite;
    s.textBytes = sqlite && RdbSqliteEncoding(RdbOdbcHandle(s.conn)) == 0;
    s.exactReals = sqlite;
    s.reals.assign(s.results.size(), 0);
    std::string reals;
    size_t extras = 0;
    for (size_t i = 0; i < s.results.size(); ++i) {
        const RDB_ColDef& c = s.results[i].e.ColDef;
        std::string name;
        if (!AppendName(s.conn, c.pColName, &name)) {
            *why = std::string("the name ") + c.pColName + " cannot be delimited";
            return false;
        }
        s.text += i ? ", " : "";
        if (sqlite && (IsTextColumn(c) || IsBinaryColumn(c))) {
            s.reals[i] = static_cast<SQLUSMALLINT>(s.results.size() + ++extras);
            reals += ", " + RdbSqliteRealOf(name);
        }
        if ((s.textBytes && IsTextColumn(c)) || (sqlite && IsBinaryColumn(c)))
            s.text += RdbSqliteBytes(name);
        else if (sqlite && IsNumberColumn(c) && RdbFieldKindOf(c) != RFK_INT8 && RdbFieldKindOf(c) != RFK_INT16 &&
                 RdbFieldKindOf(c) != RFK_INT32 && RdbFieldKindOf(c) != RFK_INT64)
            s.text += "CASE WHEN typeof(" + name + ") = 'real' THEN " + RdbSqliteRealText(name) + " ELSE " + name + " END";
        else
            s.text += name;
    }
    s.text += reals;
    return true;
}

DML_HSTMT Register(std::shared_ptr<Stmt> s)
{
    std::lock_guard<std::mutex> lk(g_mu);
    DML_HSTMT id = ++g_next;
    g_stmts[id] = std::move(s);
    return id;
}

bool LiveHandle(DML_HANDLE h)
{
    std::lock_guard<std::mutex> lk(g_mu);
    return g_handles.count(h) != 0;
}

// Common checks of a create call; the new statement in *s.
int16_t Begin(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl, Kind kind,
              const char* func, std::shared_ptr<Stmt>* s)
{
    if (!out)
        return ENVERR_BAD_PARM;
    *out = 0;
    if (!LiveHandle(h))
        return ENVERR_BAD_HANDLE;
    if (!RdbIsLiveConn(conn) || !tbl)
        return ENVERR_BAD_PARM;
    if (!RdbOdbcHandle(conn))
        return OwnError(conn, func, "the DML services run on ODBC connections only");
    *s = std::make_shared<Stmt>();
    (*s)->owner = h;
    (*s)->kind = kind;
    (*s)->conn = conn;
    return 0;
}

int16_t Finish(std::shared_ptr<Stmt> s, DML_HSTMT* out, bool ok, const char* func, const std::string& why)
{
    if (!ok)
        return OwnError(s->conn, func, why);
    *out = Register(std::move(s));
    return 0;
}

// ---- create calls --------------------------------------------------------------

int16_t DMLSelectCreate(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl,
                        const RDB_ColList* selList, int32_t rowLen, void* rowBuf, const RDB_ColList* keyList,
                        int32_t keyLen, void* keyBuf, void*, void*, int16_t, char intent, const RDB_ColList*, void*)
{
    std::shared_ptr<Stmt> s;
    if (int16_t rc = Begin(h, out, conn, tbl, K_SELECT, "DMLSelectCreate", &s))
        return rc;
    std::string why;
    bool ok = selList && selList->NumCols > 0 && AddFields(selList, rowBuf, rowLen, &s->results, &why);
    if (ok) {
        s->text = "SELECT ";
        ok = SelectList(*s, &why);
        s->text += " FROM ";
        ok = ok && TableName(conn, tbl, &s->text) && KeyWhere(*s, keyList, keyLen, keyBuf, &why);
        if (ok && intent == 'U' && RdbProductOf(conn) == RdbProduct::PostgreSQL)
            s->text += " FOR UPDATE";
    }
    return Finish(s, out, ok, "DMLSelectCreate", why.empty() ? "no select list or table name" : why);
}

int16_t DMLInsertCreate(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl,
                        const RDB_ColList* colList, const s_DMLStmtParms* parms, int32_t rowLen, void* rowBuf,
                        const RDB_ColList*, int32_t, void*)
{
    std::shared_ptr<Stmt> s;
    if (int16_t rc = Begin(h, out, conn, tbl, K_INSERT, "DMLInsertCreate", &s))
        return rc;
    if (parms && parms->ZeroLenBehavior > 2)
        return OwnError(conn, "DMLInsertCreate", "ZeroLenBehavior must be 0, 1 or 2");
    s->parms = parms ? *parms : s_DMLStmtParms{};
    std::string why;
    bool ok = colList && colList->NumCols > 0 && AddFields(colList, rowBuf, rowLen, &s->params, &why);
    if (ok) {
        s->text = "INSERT INTO ";
        ok = TableName(conn, tbl, &s->text);
        s->text += " (";
        ok = ok && ColumnNames(*s, s->params, ", ", "", &why);
        s->text += ") VALUES (";
        for (size_t i = 0; i < s->params.size(); ++i)
            s->text += i ? ", ?" : "?";
        s->text += ")";
        NumericTexts(*s, tbl);
    }
    return Finish(s, out, ok, "DMLInsertCreate", why.empty() ? "no column list or table name" : why);
}

// The key list, length and buffer a positioned statement uses: its cursor's.
bool CursorKey(DML_HSTMT cursor, s_RDBConnCB* conn, std::vector<char>* list, int32_t* len, void** buf)
{
    std::shared_ptr<Stmt> c = Find(cursor);
    if (!c || c->kind != K_SELECT || c->conn != conn || c->params.empty())
        return false;
    list->assign(RdbColListSize(static_cast<int32_t>(c->params.size())), 0);
    auto* l = reinterpret_cast<RDB_ColList*>(list->data());
    l->NumCols = static_cast<int32_t>(c->params.size());
    for (size_t i = 0; i < c->params.size(); ++i)
        l->Col[i] = c->params[i].e;
    *buf = c->params[0].buf;
    *len = c->params[0].bufLen;
    return true;
}

int16_t DMLUpdateCreate(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl,
                        const RDB_ColList* setList, const s_DMLStmtParms* parms, int32_t rowLen, void* rowBuf,
                        DML_HSTMT cursorStmt, const RDB_ColList* keyList, int32_t keyLen, void* keyBuf)
{
    std::shared_ptr<Stmt> s;
    if (int16_t rc = Begin(h, out, conn, tbl, K_UPDATE, "DMLUpdateCreate", &s))
        return rc;
    if (parms && parms->ZeroLenBehavior > 2)
        return OwnError(conn, "DMLUpdateCreate", "ZeroLenBehavior must be 0, 1 or 2");
    s->parms = parms ? *parms : s_DMLStmtParms{};
    s->keyed = true;
    std::vector<char> curList;
    if (cursorStmt) {
        if (!CursorKey(cursorStmt, conn, &curList, &keyLen, &keyBuf))
            return OwnError(conn, "DMLUpdateCreate", "the cursor statement is not a select by key on this connection");
        keyList = reinterpret_cast<RDB_ColList*>(curList.data());
    }
    std::string why;
    bool ok = setList && setList->NumCols > 0 && AddFields(setList, rowBuf, rowLen, &s->params, &why);
    if (ok) {
        NumericTexts(*s, tbl);
        s->text = "UPDATE ";
        ok = TableName(conn, tbl, &s->text);
        s->text += " SET ";
        ok = ok && ColumnNames(*s, s->params, ", ", " = ?", &why) && KeyWhere(*s, keyList, keyLen, keyBuf, &why);
    }
    return Finish(s, out, ok, "DMLUpdateCreate", why.empty() ? "no set list or table name" : why);
}

int16_t DMLDeleteCreate(DML_HANDLE h, DML_HSTMT* out, s_RDBConnCB* conn, const RDB_TblDef* tbl,
                        DML_HSTMT cursorStmt, const RDB_ColList* keyList, int32_t keyLen, void* keyBuf)
{
    std::shared_ptr<Stmt> s;
    if (int16_t rc = Begin(h, out, conn, tbl, K_DELETE, "DMLDeleteCreate", &s))
        return rc;
    std::vector<char> curList;
    if (cursorStmt) {
        if (!CursorKey(cursorStmt, conn, &curList, &keyLen, &keyBuf))
            return OwnError(conn, "DMLDeleteCreate", "the cursor statement is not a select by key on this connection");
        keyList = reinterpret_cast<RDB_ColList*>(curList.data());
    }
    std::string why;
    s->text = "DELETE FROM ";
    bool ok = TableName(conn, tbl, &s->text);
    bool all = !cursorStmt && !keyList && !keyLen && !keyBuf;
    s->keyed = !all;
    if (ok && !all)
        ok = KeyWhere(*s, keyList, keyLen, keyBuf, &why);
    return Finish(s, out, ok, "DMLDeleteCreate", why.empty() ? "no table name" : why);
}

// ---- binding -----------------------------------------------------------------

SQLSMALLINT SqlTypeOf(const RDB_ColDef& c, RdbFieldKind k)
{
    switch (c.DataType) {
    case RDB_DT_DECIMAL:
    case RDB_DT_NUMERIC: return SQL_DECIMAL;
    case RDB_DT_DATE: return SQL_DATE;
    case RDB_DT_TIME: return SQL_TIME;
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME: return SQL_TIMESTAMP;
    case RDB_DT_CLOB: return SQL_LONGVARCHAR;
    case RDB_DT_BLOB: return SQL_LONGVARBINARY;
    default: break;
    }
    switch (k) {
    case RFK_FIXED_BIN:
    case RFK_VAR_BIN: return SQL_VARBINARY;
    case RFK_INT8: return SQL_TINYINT;
    case RFK_INT16: return SQL_SMALLINT;
    case RFK_INT32: return SQL_INTEGER;
    case RFK_INT64: return SQL_BIGINT;
    case RFK_FLOAT: return SQL_REAL;
    case RFK_DOUBLE: return SQL_DOUBLE;
    default: return SQL_VARCHAR;
    }
}

SQLSMALLINT CTypeOf(RdbFieldKind k, uint8_t dataType)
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
    case RFK_LOB: return dataType == RDB_DT_BLOB ? SQL_C_BINARY : SQL_C_CHAR;
    default: return SQL_C_CHAR;
    }
}

// The C type a parameter is bound with: a one-byte integer goes as a 16-bit
// one (InputValue widens it), since SQLite's driver takes a SQL_C_STINYINT
// parameter as unsigned and would store -128 as 128.
SQLSMALLINT ParamCTypeOf(RdbFieldKind k, uint8_t dataType)
{
    return k == RFK_INT8 ? SQL_C_SSHORT : CTypeOf(k, dataType);
}

bool IsNull(const Field& f)
{
    if (!f.e.ColDef.Nullable)
        return false;
    int16_t ind;
    std::memcpy(&ind, f.buf + f.e.Offset - 2, 2);
    return ind < 0;
}

// A text within its column's characters (its field holds them in UTF-8
// bytes); false with a reason otherwise.
bool CharsFit(const RDB_ColDef& c, const std::string& v, std::string* why)
{
    if (RdbCharsFit(c, v.data(), v.size()))
        return true;
    *why = std::string("column ") + c.pColName + " has a value of more than " + std::to_string(RdbCharsOf(c)) +
           " characters";
    return false;
}

// The value of an input field: its bytes, or null. False with a reason for
// a length outside its column.
bool InputValue(const Field& f, std::string* v, bool* null, std::string* why)
{
    const char* p = f.buf + f.e.Offset;
    const RDB_ColDef& c = f.e.ColDef;
    RdbFieldShape shape;
    RdbFieldShapeOf(c, &shape);
    *null = IsNull(f);
    if (*null)
        return true;
    switch (RdbFieldKindOf(c)) {
    case RFK_FIXED_TEXT: v->assign(p, strnlen(p, c.Len)); return true;
    case RFK_FIXED_BIN: v->assign(p, c.Len); return true;
    case RFK_TEXTZ: {
        size_t n = strnlen(p, shape.size);
        if (n == shape.size) {
            *why = std::string("column ") + c.pColName + " has no terminator";
            return false;
        }
        v->assign(p, n);
        return CharsFit(c, *v, why);
    }
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        int16_t l;
        std::memcpy(&l, p, 2);
        if (l < 0 || l > c.Len) {
            *why = std::string("column ") + c.pColName + " has a length outside 0.." + std::to_string(c.Len);
            return false;
        }
        v->assign(p + 2, l);
        return CharsFit(c, *v, why);
    }
    case RFK_LOB: {
        const s_RDB_LOB_Handle* lob;
        std::memcpy(&lob, p, sizeof lob);
        if (!lob) {
            *null = true;
            return true;
        }
        if (lob->Len < 0 || (lob->Len > 0 && !lob->pData)) {
            *why = std::string("column ") + c.pColName + " has a LOB handle without data";
            return false;
        }
        v->assign(static_cast<const char*>(lob->pData), static_cast<size_t>(lob->Len));
        return true;
    }
    case RFK_INT8: {
        const int16_t wide = static_cast<int8_t>(*p);
        v->assign(reinterpret_cast<const char*>(&wide), sizeof wide);
        return true;
    }
    default: v->assign(p, shape.size); return true;
    }
}

bool IsText(const RDB_ColDef& c)
{
    RdbFieldKind k = RdbFieldKindOf(c);
    return (k == RFK_VAR_TEXT || k == RFK_TEXTZ) && c.DataType <= RDB_DT_VARCHARZ;
}

// The room a parameter is bound with: its whole field, a large object's
// value, and never 0 bytes, so that an empty value has an address.
size_t SlotSize(const RDB_ColDef& c, size_t need)
{
    RdbFieldShape shape;
    RdbFieldShapeOf(c, &shape);
    size_t base = shape.size;
    switch (RdbFieldKindOf(c)) {
    case RFK_LOB: base = 0; break;
    case RFK_FIXED_TEXT:
    case RFK_FIXED_BIN:
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: base = c.Len > 0 ? static_cast<size_t>(c.Len) : 0; break;
    default: break;
    }
    return std::max({base, need, size_t{1}});
}

// A decimal column of no declared precision (a NUMERIC without one): its
// values are bound with their own digits, so that no driver rounds them to
// a scale the column does not have.
bool FreeDecimal(const RDB_ColDef& c)
{
    return (c.DataType == RDB_DT_DECIMAL || c.DataType == RDB_DT_NUMERIC) && c.Precision <= 0;
}

// The digits after the point of a decimal text.
int16_t FractionDigits(const std::string& v)
{
    size_t dot = v.find('.');
    if (dot == std::string::npos)
        return 0;
    size_t end = v.find_first_not_of("0123456789", dot + 1);
    return static_cast<int16_t>(std::min<size_t>((end == std::string::npos ? v.size() : end) - dot - 1, INT16_MAX));
}

// A GUID column (SQL_GUID, 16 bytes in the order of its text): bound as an
// SQLGUID, as the driver gives it. Bound as a binary, psqlODBC refuses it
// beside a large object ("Could not convert binary other than LO type").
bool IsGuid(const RDB_ColDef& c)
{
    return c.DBMSIntType == SQL_GUID && RdbFieldKindOf(c) == RFK_FIXED_BIN && c.Len == 16;
}

// A GUID's 16 bytes in text order as the SQLGUID that holds them.
std::string AsSqlGuid(const std::string& v)
{
    const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(v[i])); };
    SQLGUID g{};
    g.Data1 = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
    g.Data2 = static_cast<uint16_t>((b(4) << 8) | b(5));
    g.Data3 = static_cast<uint16_t>((b(6) << 8) | b(7));
    for (size_t i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<uint8_t>(b(8 + i));
    return std::string(reinterpret_cast<const char*>(&g), sizeof g);
}

// PostgreSQL's infinite date or time stamp, which psqlODBC would read as a
// date or time stamp of its own (0000-00-00) if it were bound as one: bound
// as a text, which the server reads as the column's type.
bool Infinite(const RDB_ColDef& c, const std::string& v)
{
    const bool dateTime = c.DataType == RDB_DT_DATE || c.DataType == RDB_DT_TIMESTAMP || c.DataType == RDB_DT_DATETIME;
    return dateTime && (v == "infinity" || v == "-infinity");
}

int16_t BindSlot(Stmt& s, size_t i, size_t cap, int16_t valueScale, bool infinite, const char* func)
{
    const RDB_ColDef& c = s.params[i].e.ColDef;
    Slot& sl = s.slots[i];
    sl.buf.assign(cap, '\0');
    sl.cap = 0;
    RdbFieldKind k = RdbFieldKindOf(c);
    const bool guid = IsGuid(c);
    SQLSMALLINT ct = guid ? SQL_C_GUID : ParamCTypeOf(k, c.DataType);
    SQLSMALLINT st = guid ? SQL_GUID : infinite ? SQL_VARCHAR : SqlTypeOf(c, k);
    const bool noPrec = st == SQL_DECIMAL && FreeDecimal(c);
    SQLSMALLINT scale = st == SQL_TIMESTAMP ? 6 : noPrec ? valueScale : c.Scale;
    SQLULEN colSize = st == SQL_DECIMAL ? (noPrec ? std::max<SQLULEN>(38, cap) : c.Precision)
                      : st == SQL_TIMESTAMP ? 26
                                            : cap;
    if (!Ok(SQLBindParameter(s.h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, ct, st, colSize, scale,
                             sl.buf.data(), static_cast<SQLLEN>(cap), &s.inds[i])))
        return DbError(s, func);
    sl.cap = cap;
    sl.scale = scale;
    sl.len = Slot::kNoLen;
    sl.infinite = infinite;
    return 0;
}

// SQLite's driver keeps the length a binary parameter's first value after it
// was bound had (NULLs aside), whatever the indicator says later: a shorter
// value would arrive with the bytes of the one before, a longer one cut. So
// a binary value of another length than that one binds its parameter anew.
bool BinaryLengthChanged(const Field& f, const Slot& sl, bool null, size_t len)
{
    const RDB_ColDef& c = f.e.ColDef;
    return !null && sl.len != Slot::kNoLen && len != sl.len &&
           CTypeOf(RdbFieldKindOf(c), c.DataType) == SQL_C_BINARY;
}

// Each parameter's value copied into its own buffer, with its length.
int16_t BindParams(Stmt& s, const char* func)
{
    const size_t n = s.params.size();
    if (s.slots.size() != n) {
        s.slots.assign(n, Slot{});
        s.inds.assign(n, 0);
    }
    std::string why;
    for (size_t i = 0; i < n; ++i) {
        const Field& f = s.params[i];
        std::string& v = s.value;
        v.clear();
        bool null = false;
        if (!InputValue(f, &v, &null, &why))
            return OwnError(s.conn, func, why);
        if (!null)
            if (const std::string changed = NumberNotText(s, i, v); !changed.empty())
                return BadValue(s.conn, func, changed);
        if (!null && IsGuid(f.e.ColDef))
            v = AsSqlGuid(v);
        if (!null && v.empty() && IsText(f.e.ColDef) && s.kind != K_SELECT && s.kind != K_DELETE) {
            if (s.parms.ZeroLenBehavior == 1 && f.e.ColDef.Nullable)
                null = true;
            else if (s.parms.ZeroLenBehavior == 2)
                v = " ";
        }
        Slot& sl = s.slots[i];
        const int16_t scale = !null && FreeDecimal(f.e.ColDef) ? FractionDigits(v) : sl.scale;
        // A large object's room follows its value, so that one long value
        // does not keep its room for the rows after it.
        const bool lobResized = RdbFieldKindOf(f.e.ColDef) == RFK_LOB && SlotSize(f.e.ColDef, v.size()) != sl.cap;
        const bool infinite = !null && Infinite(f.e.ColDef, v);
        if (sl.cap == 0 || v.size() > sl.cap || scale != sl.scale || lobResized || infinite != sl.infinite ||
            BinaryLengthChanged(f, sl, null, v.size()))
            if (int16_t rc = BindSlot(s, i, SlotSize(f.e.ColDef, v.size()), scale, infinite, func))
                return rc;
        if (!null && sl.len == Slot::kNoLen)
            sl.len = v.size();
        if (!null && !v.empty())
            std::memcpy(sl.buf.data(), v.data(), v.size());
        s.inds[i] = null ? SQL_NULL_DATA : static_cast<SQLLEN>(v.size());
    }
    return 0;
}

int16_t Prepare(Stmt& s, const char* func)
{
    if (!RdbIsLiveConn(s.conn))
        return ENVERR_BAD_HANDLE;
    if (s.h != SQL_NULL_HSTMT)
        return 0;
    SQLHDBC dbc = RdbOdbcHandle(s.conn);
    for (Slot& sl : s.slots)
        sl.cap = 0;   // a new handle has no bindings
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s.h))) {
        s.h = SQL_NULL_HSTMT;
        return RdbOdbcError(s.conn, SQL_HANDLE_DBC, dbc, func, s.text.c_str(), s.text.size());
    }
    if (!Ok(SQLPrepare(s.h, reinterpret_cast<SQLCHAR*>(s.text.data()), static_cast<SQLINTEGER>(s.text.size())))) {
        int16_t rc = DbError(s, func);
        FreeHandle(s);
        return rc;
    }
    return 0;
}

int16_t Execute(DML_HSTMT st, Kind kind, const char* func)
{
    std::shared_ptr<Stmt> s = Find(st);
    if (!s || s->kind != kind)
        return ENVERR_BAD_HANDLE;
    if (int16_t rc = Prepare(*s, func))
        return rc;
    SQLFreeStmt(s->h, SQL_CLOSE);
    if (int16_t rc = BindParams(*s, func))
        return rc;
    RDB_ThrdBlk* tb = RdbThreadBlock();
    auto start = std::chrono::steady_clock::now();
    SQLRETURN r = SQLExecute(s->h);
    if (tb && tb->Timings.TimingsActive) {   // RDBTraceTimings reports these
        ++tb->Timings.NumStmts;
        tb->Timings.StmtMicros +=
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    }
    // A change of the row of a key that met no row says so (7501), so that
    // the caller never counts it as done; a delete of all rows of an empty
    // table succeeded.
    if (r == SQL_NO_DATA)
        return s->keyed ? RDB_END_OF_DATA : 0;
    if (!Ok(r))
        return DbError(*s, func);
    SQLLEN n = -1;
    if (s->keyed && Ok(SQLRowCount(s->h, &n)) && n == 0)
        return RDB_END_OF_DATA;
    return 0;
}

// Validation prepares the statement and has the database describe it, so
// that a missing table or column, or a missing right, shows now.
int16_t Validate(DML_HSTMT st, Kind kind, const char* func)
{
    std::shared_ptr<Stmt> s = Find(st);
    if (!s || s->kind != kind)
        return ENVERR_BAD_HANDLE;
    if (int16_t rc = Prepare(*s, func))
        return rc;
    SQLSMALLINT cols = 0;
    if (!Ok(SQLNumResultCols(s->h, &cols)))
        return DbError(*s, func);
    return 0;
}

// ---- fetch ---------------------------------------------------------------------

// A LOB's value into its field: `given` (a REAL's text, see SelectList)
// when not null, else column n read whole.
int16_t FetchLob(Stmt& s, const Field& f, SQLUSMALLINT n, char* p, bool* null, const std::string* given)
{
    size_t idx = 0;
    while (idx < s.results.size() && &s.results[idx] != &f)
        ++idx;
    if (s.lobs.size() < s.results.size()) {
        s.lobs.resize(s.results.size());
        s.lobData.resize(s.results.size());
    }
    std::string& data = s.lobData[idx];
    data.clear();
    if (given)
        data = *given;
    bool text = f.e.ColDef.DataType == RDB_DT_CLOB && !s.textBytes;
    char buf[16384];
    while (!given) {
        SQLLEN ind = 0;
        SQLRETURN r = SQLGetData(s.h, n, text ? SQL_C_CHAR : SQL_C_BINARY, buf, sizeof buf, &ind);
        if (r == SQL_NO_DATA)
            break;
        if (!Ok(r))
            return DbError(s, "DMLSelectFetch");
        if (ind == SQL_NULL_DATA) {
            *null = true;
            return 0;
        }
        size_t room = text ? sizeof buf - 1 : sizeof buf;
        size_t got = ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room ? room : static_cast<size_t>(ind);
        data.append(buf, got);
        if (r == SQL_SUCCESS)
            break;
    }
    if (!s.lobs[idx])
        s.lobs[idx] = std::make_unique<s_RDB_LOB_Handle>();
    *s.lobs[idx] = s_RDB_LOB_Handle{data.data(), static_cast<int64_t>(data.size()), 0, nullptr};
    s_RDB_LOB_Handle* h = s.lobs[idx].get();
    std::memcpy(p, &h, sizeof h);
    return 0;
}

// A number column's value of SQLite as SelectList selects it: a REAL as
// RdbSqliteRealText writes it, read here into the double it is (or, for a decimal
// column, the decimal that reads back as it); an INTEGER's digits and any
// other value as the driver gives them.
int16_t FetchSqliteNumber(Stmt& s, const Field& f, SQLUSMALLINT n, char* p, bool* null)
{
    const RDB_ColDef& c = f.e.ColDef;
    const RdbFieldKind k = RdbFieldKindOf(c);
    RdbFieldShape shape;
    RdbFieldShapeOf(c, &shape);
    char text[512] = {};
    SQLLEN ind = 0;
    const SQLRETURN r = SQLGetData(s.h, n, SQL_C_CHAR, text, sizeof text, &ind);
    if (!Ok(r))
        return DbError(s, "DMLSelectFetch");
    if (ind == SQL_NULL_DATA) {
        *null = true;
        return 0;
    }
    const size_t got = ind == SQL_NO_TOTAL || ind < 0 ? std::strlen(text) : std::min<size_t>(ind, sizeof text - 1);
    const std::string_view v(text, got);
    double d = 0;
    const auto [at, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    const bool number = (ec == std::errc() || ec == std::errc::result_out_of_range) && at == v.data() + v.size();
    if (ec == std::errc::result_out_of_range || !number)
        d = std::strtod(text, nullptr);   // SQLite writes an infinity as 9.0e+999
    if (k == RFK_DOUBLE || k == RFK_FLOAT) {
        if (k == RFK_DOUBLE) {
            std::memcpy(p, &d, sizeof d);
        } else {
            const auto x = static_cast<float>(d);
            std::memcpy(p, &x, sizeof x);
        }
        return 0;
    }
    const bool real = number && v.find_first_of(".eE") != std::string_view::npos;
    std::string digits = real ? RdbDoubleDecimalIn(d, shape.size - 1) : std::string(v);
    // A value longer than the field (a REAL of 17 digits in a DECIMAL(10,5),
    // which no extract carries) reads as '?' and its first characters: no
    // decimal, it equals no value of a file, and the row compares as changed.
    if (digits.size() > shape.size - 1)
        digits = ("?" + digits).substr(0, shape.size - 1);
    std::memcpy(p, digits.data(), digits.size());
    return 0;
}

// Column n of the current row into its field. A value longer than its field
// is refused, never cut.
int16_t FetchField(Stmt& s, const Field& f, SQLUSMALLINT n)
{
    const RDB_ColDef& c = f.e.ColDef;
    char* p = f.buf + f.e.Offset;
    RdbFieldKind k = RdbFieldKindOf(c);
    RdbFieldShape shape;
    RdbFieldShapeOf(c, &shape);
    std::memset(p, 0, shape.size);
    bool null = false;
    // A REAL of a SQLite text or binary column: its text, as the extract's.
    std::string realText;
    bool real = false;
    if (n <= s.reals.size() && s.reals[n - 1]) {
        char t[64] = {};
        SQLLEN ind = 0;
        if (!Ok(SQLGetData(s.h, s.reals[n - 1], SQL_C_CHAR, t, sizeof t, &ind)))
            return DbError(s, "DMLSelectFetch");
        real = ind != SQL_NULL_DATA;
        if (real)
            realText = RdbSqliteRealBytes(std::string_view(t, ind >= 0 ? std::min<size_t>(ind, sizeof t - 1) : 0));
    }
    if (k == RFK_LOB) {
        if (int16_t rc = FetchLob(s, f, n, p, &null, real ? &realText : nullptr))
            return rc;
    } else if (s.exactReals && IsNumberColumn(c) && k != RFK_INT8 && k != RFK_INT16 && k != RFK_INT32 &&
               k != RFK_INT64) {
        if (int16_t rc = FetchSqliteNumber(s, f, n, p, &null))
            return rc;
    } else {
        SQLSMALLINT ct = CTypeOf(k, c.DataType);
        bool text = ct == SQL_C_CHAR;
        const bool bytes = s.textBytes && IsTextColumn(c);
        if (bytes)
            ct = SQL_C_BINARY;
        bool var = k == RFK_VAR_TEXT || k == RFK_VAR_BIN;
        size_t room = k == RFK_TEXTZ ? shape.size - 1
                      : var || k == RFK_FIXED_TEXT || k == RFK_FIXED_BIN ? static_cast<size_t>(c.Len)
                                                                          : shape.size;
        std::vector<char> buf(room + 2);
        SQLLEN ind = 0;
        SQLRETURN r = SQL_SUCCESS;
        if (real) {
            ind = static_cast<SQLLEN>(realText.size());
            std::memcpy(buf.data(), realText.data(), std::min(realText.size(), buf.size()));
        } else {
            r = SQLGetData(s.h, n, ct, buf.data(), static_cast<SQLLEN>(text && !bytes ? room + 2 : room + 1), &ind);
        }
        if (!Ok(r))
            return DbError(s, "DMLSelectFetch");
        if (ind == SQL_NULL_DATA) {
            null = true;
        } else {
            bool numeric = !text && k != RFK_FIXED_BIN && k != RFK_VAR_BIN;
            size_t got = numeric ? room : static_cast<size_t>(ind);
            // A decimal longer than its field (PostgreSQL's text of a
            // numeric of no precision past 40 characters, which no extract
            // carries) reads as '?' and its first characters, as
            // FetchSqliteNumber reads one: it equals no value of a file, and
            // the row compares as changed instead of failing the check.
            const bool decimal = c.DataType == RDB_DT_DECIMAL || c.DataType == RDB_DT_NUMERIC;
            if (decimal && text && k == RFK_TEXTZ && (ind == SQL_NO_TOTAL || got > room) && room > 1) {
                const std::string marked = ("?" + std::string(buf.data(), room)).substr(0, room);
                std::memcpy(p, marked.data(), marked.size());
                got = 0;
                ind = 0;
            } else if (ind == SQL_NO_TOTAL || got > room || (text && !RdbCharsFit(c, buf.data(), got)))
                return OwnError(s.conn, "DMLSelectFetch",
                                std::string("a value of column ") + c.pColName + " is longer than the column");
            if (var) {
                int16_t l = static_cast<int16_t>(got);
                std::memcpy(p, &l, 2);
                std::memcpy(p + 2, buf.data(), got);
            } else if (k == RFK_FIXED_TEXT) {
                std::memset(p, ' ', room);
                std::memcpy(p, buf.data(), got);
            } else {
                std::memcpy(p, buf.data(), got);
            }
        }
    }
    if (c.Nullable) {
        int16_t ind = null ? -1 : 0;
        std::memcpy(p - 2, &ind, 2);
    } else if (null) {
        return OwnError(s.conn, "DMLSelectFetch", std::string("column ") + c.pColName + " is NULL but not nullable");
    }
    return 0;
}

// ---- run calls -------------------------------------------------------------------

int16_t DMLSelectValidate(DML_HSTMT st) { return Validate(st, K_SELECT, "DMLSelectValidate"); }
int16_t DMLInsertValidate(DML_HSTMT st) { return Validate(st, K_INSERT, "DMLInsertValidate"); }
int16_t DMLUpdateValidate(DML_HSTMT st) { return Validate(st, K_UPDATE, "DMLUpdateValidate"); }
int16_t DMLDeleteValidate(DML_HSTMT st) { return Validate(st, K_DELETE, "DMLDeleteValidate"); }
int16_t DMLInsertExecute(DML_HSTMT st) { return Execute(st, K_INSERT, "DMLInsertExecute"); }
int16_t DMLUpdateExecute(DML_HSTMT st) { return Execute(st, K_UPDATE, "DMLUpdateExecute"); }
int16_t DMLDeleteExecute(DML_HSTMT st) { return Execute(st, K_DELETE, "DMLDeleteExecute"); }

int16_t DMLSelectOpen(DML_HSTMT st)
{
    int16_t rc = Execute(st, K_SELECT, "DMLSelectOpen");
    if (rc == 0)
        Find(st)->open = true;
    return rc;
}

int16_t DMLSelectFetch(DML_HSTMT st)
{
    std::shared_ptr<Stmt> s = Find(st);
    if (!s || s->kind != K_SELECT)
        return ENVERR_BAD_HANDLE;
    if (!s->open || !RdbIsLiveConn(s->conn))
        return OwnError(s->conn, "DMLSelectFetch", "the select is not open");
    SQLRETURN r = SQLFetch(s->h);
    if (r == SQL_NO_DATA)
        return RDB_END_OF_DATA;
    if (!Ok(r))
        return DbError(*s, "DMLSelectFetch");
    for (size_t i = 0; i < s->results.size(); ++i)
        if (int16_t rc = FetchField(*s, s->results[i], static_cast<SQLUSMALLINT>(i + 1)))
            return rc;
    return 0;
}

int16_t DMLSelectClose(DML_HSTMT st)
{
    std::shared_ptr<Stmt> s = Find(st);
    if (!s || s->kind != K_SELECT)
        return ENVERR_BAD_HANDLE;
    if (s->h != SQL_NULL_HSTMT && RdbIsLiveConn(s->conn))
        SQLFreeStmt(s->h, SQL_CLOSE);
    s->open = false;
    return 0;
}

int16_t DMLGetStmtInfo(DML_HSTMT st, const char** text, int16_t* nullKeyFlag, int16_t* sybLongVCFlag)
{
    std::shared_ptr<Stmt> s = Find(st);
    if (!s)
        return ENVERR_BAD_HANDLE;
    if (text)
        *text = s->text.c_str();
    if (nullKeyFlag)
        *nullKeyFlag = s->nullKey;
    if (sybLongVCFlag)
        *sybLongVCFlag = 0;
    return 0;
}

// ---- handles -------------------------------------------------------------------------

int16_t DMLOpen(DML_HANDLE* out)
{
    if (!out)
        return ENVERR_BAD_PARM;
    std::lock_guard<std::mutex> lk(g_mu);
    *out = ++g_next;
    g_handles[*out] = true;
    return 0;
}

int16_t DMLClose(DML_HANDLE h)
{
    std::vector<std::shared_ptr<Stmt>> gone;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (!g_handles.erase(h))
            return ENVERR_BAD_HANDLE;
        for (auto it = g_stmts.begin(); it != g_stmts.end();) {
            if (it->second->owner == h) {
                gone.push_back(it->second);
                it = g_stmts.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& s : gone)
        FreeHandle(*s);
    return 0;
}

void DMLProcessTerm()
{
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& [id, s] : g_stmts)
        FreeHandle(*s);
    g_stmts.clear();
    g_handles.clear();
}

DML_PubFunc g_dmlVec;

}  // namespace

RdbProduct ProductOf(const s_RDBConnCB* conn)
{
    return RdbProductOf(conn);
}

bool AppendName(s_RDBConnCB* conn, const char* name, std::string* sql)
{
    auto* rdb = static_cast<RDB_PubFunc*>(RdbVector());
    if (!name || !*name)
        return false;
    if (!rdb->RDBDelimNeeded(name, conn)) {
        *sql += name;
        return true;
    }
    std::vector<char> area(2 * std::strlen(name) + 3);
    if (rdb->RDBBldDelimID(conn, name, area.data(), static_cast<uint32_t>(area.size())) != 0)
        return false;
    *sql += area.data();
    return true;
}

}  // namespace dml

void* DmlVector()
{
    using namespace dml;
    DML_PubFunc& v = g_dmlVec;
    v = DML_PubFunc{};
    EnvSetHeader(&v.Header, sizeof v, "DMLPubFunc", KQT_CBID_PROCESS);
    v.DMLProcessTerm = DMLProcessTerm;
    v.DMLOpen = DMLOpen;
    v.DMLClose = DMLClose;
    v.DMLDetProcessOrder = dml::DMLDetProcessOrder;
    v.DMLSelectCreate = DMLSelectCreate;
    v.DMLInsertCreate = DMLInsertCreate;
    v.DMLUpdateCreate = DMLUpdateCreate;
    v.DMLDeleteCreate = DMLDeleteCreate;
    v.DMLSelectValidate = DMLSelectValidate;
    v.DMLInsertValidate = DMLInsertValidate;
    v.DMLUpdateValidate = DMLUpdateValidate;
    v.DMLDeleteValidate = DMLDeleteValidate;
    v.DMLSelectOpen = DMLSelectOpen;
    v.DMLSelectFetch = DMLSelectFetch;
    v.DMLSelectClose = DMLSelectClose;
    v.DMLInsertExecute = DMLInsertExecute;
    v.DMLUpdateExecute = DMLUpdateExecute;
    v.DMLDeleteExecute = DMLDeleteExecute;
    v.DMLGetStmtInfo = DMLGetStmtInfo;
    return &v;
}

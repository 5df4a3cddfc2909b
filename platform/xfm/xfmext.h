// xfmext.h - the rows of one table read from its database into an extract
// file: every column selected by its delimited name, each value moved into
// the row image (NULLs as indicators, LOBs whole); a value longer than its
// column is refused, never cut.
#pragma once

#include "xfmfile.h"

#include <string>
#include <vector>

struct RDB_PubFunc;
struct s_RDBConnCB;

namespace xfm {

// Adds every row of creator.name (no creator: the name alone) as a row of
// `action` to the table open in `w`, whose columns are the table's. False
// with the reason in *why.
bool ExtractRows(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, uint8_t action, Writer* w, std::string* why);

// On SQLite, which keeps a value of any storage class in any column: for
// each text, binary or boolean column of the table, the values of another
// class than the one an extract file carries the column's values as (a BLOB
// in a TEXT column or one of no declared type, a text, integer or real in a
// BLOB column, a text true or false in a BOOLEAN one, taken as 1 and 0),
// each arriving in a copy as that class: one note a column,
// "column b holds 3 values of another storage class than BLOB (integer 1,
// real 1, text 1), written as BLOB". No notes on another product. False
// with the reason when the classes cannot be read.
bool ClassChanges(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, std::vector<std::string>* notes,
                  std::string* why);

// A key column the database describes as long (a sizeless SQLite TEXT or
// BLOB, PostgreSQL's text or bytea) described as the variable text or
// binary of its longest value (at least 1 character or byte): an extract
// file's key holds no LOB. A value longer than that when the rows are read
// (written meanwhile) fails the extract as any value longer than its
// column. False, with the reason, when a value is longer than a field holds
// (8191 characters, 32767 bytes) or the length cannot be read.
bool SizeLongKeys(RDB_PubFunc* rdb, s_RDBConnCB* conn, Table* t, std::string* why);

// The SELECT of every column of the table, each name delimited by the
// relational services. `sqlite` (SQLite, whose ODBC driver gives a REAL with
// 15 significant digits, as text and as a double alike, and a text up to its
// first NUL byte): a double or decimal column's REAL values are selected as
// texts that read back whole, a text or binary column's values as their
// bytes and, after the columns, its REALs' every digit (RdbSqliteRealOf). `pg`
// (PostgreSQL, whose driver gives an infinite date or time stamp as a
// finite one, and one before Christ as the same date after): after the
// columns, for each date or time stamp, 0 when it is finite (or NULL), 1 for
// infinity, -1 for -infinity, which the extract writes as such, 2 before the
// year 1 and 4 after the year 9999, which it refuses by column; for each
// double, 3 for a money of more digits than a double keeps, refused too.
bool SelectText(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, std::string* text, std::string* why,
                bool sqlite = false, bool pg = false);

}  // namespace xfm

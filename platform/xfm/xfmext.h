// xfmext.h - the rows of one table read from its database into an extract
// file: every column selected by its delimited name, each value moved into
// the row image (NULLs as indicators, LOBs whole); a value longer than its
// column is refused, never cut.
#pragma once

#include "xfmfile.h"

struct RDB_PubFunc;
struct s_RDBConnCB;

namespace xfm {

// Adds every row of creator.name (no creator: the name alone) as a row of
// `action` to the table open in `w`, whose columns are the table's. False
// with the reason in *why.
bool ExtractRows(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, uint8_t action, Writer* w, std::string* why);

// The SELECT of every column of the table, each name delimited by the
// relational services. `fullDoubles` (SQLite, whose ODBC driver gives a
// REAL with 15 significant digits, as text and as a double alike): a
// double column's REAL values are selected as texts that read back whole.
bool SelectText(RDB_PubFunc* rdb, s_RDBConnCB* conn, const Table& t, std::string* text, std::string* why,
                bool fullDoubles = false);

}  // namespace xfm

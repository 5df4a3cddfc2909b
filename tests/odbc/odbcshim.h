// odbcshim.h - failures injected into the ODBC driver manager's calls. The
// test program defines SQLAllocStmt, SQLFreeStmt, SQLSetStmtOption,
// SQLBindCol, SQLFetch and SQLError itself and exports them, so that the catalog driver
// (and everything else in the process) reaches them first; each passes the
// call on to the driver manager unless a test armed a failure. A failing
// call leaves a real diagnostic of the ODBC driver on its statement.
#pragma once

// The nth call (1 = the next) of SQLFetch or SQLSetStmtOption fails.
void OdbcShimFail(const char* call, int nth);
// The nth call (1 = the next) of SQLFetch that delivers a row answers
// SQL_SUCCESS_WITH_INFO for it.
void OdbcShimFetchInfo(int nth);
// The nth call (1 = the next) of SQLAllocStmt that allocates a statement
// answers SQL_SUCCESS_WITH_INFO for it.
void OdbcShimAllocInfo(int nth);
// The nth call (1 = the next) of SQLFreeStmt with SQL_DROP that drops a
// statement answers SQL_SUCCESS_WITH_INFO for it.
void OdbcShimDropInfo(int nth);
// The nth call (1 = the next) of SQLFetch that delivers a row answers
// SQL_SUCCESS_WITH_INFO with one diagnostic of `state` for result column
// `column` (SQLGetDiagRec, SQLGetDiagField), as a driver that cut or
// wrapped that column's value says it; until the statement's next fetch.
void OdbcShimFetchCut(int nth, int column, const char* state);
// Forged driver answers: every row fetched whose fourth column (COLUMN_NAME
// of SQLColumns and SQLPrimaryKeys) reads `name` gets `value` in its bound
// integer column `column` (16 or 32 bits, as bound). Cleared by the reset.
void OdbcShimForge(const char* name, int column, long value);
// SQLError answers `records` made-up diagnostics, then SQL_NO_DATA.
void OdbcShimScriptErrors(int records);
// Calls of SQLAllocStmt and of SQLFreeStmt with SQL_DROP since the last reset.
int OdbcShimAllocs();
int OdbcShimDrops();
void OdbcShimReset();

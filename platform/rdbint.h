// rdbint.h - what the relational connection services and dynamic SQL share.
#pragma once

#include "envint.h"
#include "rdbvec.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

// An alias as the connection services need it, read from the directory.
struct RdbAliasInfo {
    std::string name;
    char dbmsType = 0;
    uint8_t dllVer = 0;
    std::string connectStr;
    std::string qualifier;
    std::string storedProcQual;
};

// rdbalias: the alias named `name` from the directory; RDB_UNKNOWN_ALIAS
// when it has none, another code when the directory fails.
int16_t RdbLookupAlias(const char* name, RdbAliasInfo* out);

// The products whose naming rules the services know beyond SQL-92's.
enum class RdbProduct { Other, PostgreSQL, SQLite };
// rdbword: true when `name`, compared without case, is a reserved word of
// SQL-92 or of `product`.
bool RdbReservedWord(const char* name, RdbProduct product);
// rdbconn: the product behind a connection (from its ODBC driver's DBMS name).
RdbProduct RdbProductOf(const s_RDBConnCB* conn);

// rdbodbc: the ODBC environment (ODBC 2 behaviour) and connections.
int16_t RdbOdbcConnect(s_RDBConnCB* conn, const std::string& connectStr);
void RdbOdbcDisconnect(s_RDBConnCB* conn);
int16_t RdbOdbcEndTran(s_RDBConnCB* conn, bool commit);
void RdbOdbcFreeEnv();

// The calling thread's RDB_ThrdBlk (null on a thread the environment does not know).
RDB_ThrdBlk* RdbThreadBlock();
// Records a database error of an ODBC call in the thread block and the error
// area, reports it with ErrDbmsErr and answers 7500, or 7502 when the error
// is one of the classified kinds (duplicate key, referential, authorization).
int16_t RdbOdbcError(s_RDBConnCB* conn, SQLSMALLINT handleType, SQLHANDLE handle, const char* func,
                     const char* stmt, size_t stmtLen);
// Records an error of the services themselves (DBMSType 'R') with a reason
// and a text in the thread block and the error area; answers `rc`.
int16_t RdbOwnError(s_RDBConnCB* conn, int16_t rc, int32_t reason, const char* func, const std::string& text);
// The ODBC connection handle of a connection, or null.
SQLHDBC RdbOdbcHandle(const s_RDBConnCB* conn);
// True when `conn` is a live connection of these services.
bool RdbIsLiveConn(const s_RDBConnCB* conn);

// dsqodbc: closes every cursor still open on a connection that is closing.
void DsqCloseConnCursors(s_RDBConnCB* conn);

// Dynamic SQL of a product reached without an ODBC connection is served by
// an engine registered for its DBMSType (the fixture engines of the vendor
// catalogs); without one, its calls fail with a database error that says so.
struct DsqEngine {
    decltype(DSQ_PubFunc::DSQLOpenCursor) open;
    decltype(DSQ_PubFunc::DSQLFetch) fetch;
    decltype(DSQ_PubFunc::DSQLCloseCursor) close;
    decltype(DSQ_PubFunc::DSQLDescribe) describe;
    decltype(DSQ_PubFunc::DSQLExecStmt) exec;
    decltype(DSQ_PubFunc::DSQLClearStatements) clear;
};
void DsqSetEngine(char dbmsType, const DsqEngine* engine);

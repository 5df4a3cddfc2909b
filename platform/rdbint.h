// rdbint.h - what the relational connection services and dynamic SQL share.
#pragma once

#include "envint.h"
#include "dsqengine.h"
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

// rdbtok: the lexical definition of a DBMS type (pSQLLexDef; `catalogIdCase`
// 'M' on ODBC: names stored in lower case) and the keyword table (pSQLKeyWords).
const void* RdbLexDefOf(char dbmsType, char catalogIdCase);
const void* RdbKeyWordTable();
int16_t RDBGetTok(s_RDBToken* token);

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

// dsqodbc: closes every cursor still open on a connection that is closing
// (an engine's connection: tells its engine).
void DsqCloseConnCursors(s_RDBConnCB* conn);
// dsqodbc: tells the engine of a connection without ODBC handles of a commit
// or rollback.
void DsqEngineEndTran(s_RDBConnCB* conn, bool commit);
// Tells the engine of the connection's DBMSType of a new connection without ODBC handles.
void DsqEngineConnOpened(s_RDBConnCB* conn);

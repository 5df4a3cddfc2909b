// dsqengine.h - dynamic SQL of a product reached without an ODBC connection
// is served by an engine registered for its DBMSType (the procedure fixture
// engine of the vendor catalogs); without one, its calls fail with a
// database error that says so. Exported by libvym.so.
#pragma once

#include "rdbvec.h"

struct DsqEngine {
    decltype(DSQ_PubFunc::DSQLOpenCursor) open;
    decltype(DSQ_PubFunc::DSQLFetch) fetch;
    decltype(DSQ_PubFunc::DSQLCloseCursor) close;
    decltype(DSQ_PubFunc::DSQLDescribe) describe;
    decltype(DSQ_PubFunc::DSQLExecStmt) exec;
    decltype(DSQ_PubFunc::DSQLClearStatements) clear;
    // Optional: told of every commit or rollback, and of a connection that
    // closes (its state must go: the address may serve another one later).
    void (*endTran)(s_RDBConnCB* conn, bool commit);
    void (*connClosed)(s_RDBConnCB* conn);
    // Optional: told of a new connection of its DBMSType, before any call,
    // to fill what the connection's attributes say of the server.
    void (*connOpened)(s_RDBConnCB* conn);
};

// Registers (or, with null, withdraws) the engine of a DBMSType.
__attribute__((visibility("default"))) void DsqSetEngine(char dbmsType, const DsqEngine* engine);

// The calling thread's DB2 connection (RDBSetDB2Conn), or null when it has
// none or that connection has been freed since.
__attribute__((visibility("default"))) s_RDBConnCB* RdbDB2Conn();

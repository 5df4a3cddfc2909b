// cssclrd.h - the driver read of a catalog list operation (CSSCidList,
// CSSIdxList, CSSPKList): the driver's list member inside a consistent read
// between two commits, whose results count (a commit that fails after a
// good read fails the operation).
#pragma once

#include "cssint.h"

// Runs `call` (the driver member) in the bracket: its result, or the code
// of the step that failed first, with *tag naming it ("CSSConsistStart",
// "RDBCommitConn" or `memberTag`). The second commit runs whatever the
// member answered.
template <class Call>
int16_t CssOpListRead(CssOp* op, s_RDBConnCB* conn, const char* memberTag, const char** tag, Call call)
{
    *tag = "CSSConsistStart";
    if (int16_t rc = CSSConsistStart(conn, 2, 1))
        return rc;
    RDB_PubFunc* rdb = rdbgfloc();
    *tag = "RDBCommitConn";
    int16_t rc = rdb->RDBCommitConn(op->pTd, conn);
    if (rc == 0) {
        *tag = memberTag;
        rc = call();
        const int16_t commit = rdb->RDBCommitConn(op->pTd, conn);
        if (rc == 0 && commit != 0) {
            *tag = "RDBCommitConn";
            rc = commit;
        }
    }
    CSSConsistEnd(conn);
    return rc;
}

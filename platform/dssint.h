// dssint.h - what the directory's modules (dss*) share: the locked session
// on the directory database, statements with bound parameters, checks of
// caller texts and stored values, chains in return memory, error reporting.
#pragma once

#include "envint.h"
#include "../common/dssvec.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

// ---- sessions ----------------------------------------------------------------
// One operation's hold on the directory: its lock and the open database.
struct DssSession {
    std::unique_lock<std::mutex> lock;
    sqlite3* db = nullptr;
};
// Takes the lock and opens the directory when it is not open yet. 0, or -1
// with the reason in the error area (nothing held then).
int16_t DssBegin(const char* op, DssSession* s);
// Runs a fixed statement ("BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"); -1 reported.
int16_t DssExec(DssSession* s, const char* op, const char* sql);

// A write transaction: rolled back unless committed. Declare it after the
// session and before the statements, so that they end first.
struct DssTxn {
    DssSession* s = nullptr;
    DssTxn() = default;
    DssTxn(const DssTxn&) = delete;
    DssTxn& operator=(const DssTxn&) = delete;
    ~DssTxn()
    {
        if (s)
            sqlite3_exec(s->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};
int16_t DssTxnBegin(DssTxn* t, DssSession* s, const char* op);
int16_t DssTxnCommit(DssTxn* t, const char* op);

// ---- statements ----------------------------------------------------------------
// A prepared statement whose parameters are always bound, never spliced.
struct DssStmt {
    sqlite3_stmt* st = nullptr;
    bool bad = false;            // a bind failed
    DssStmt() = default;
    DssStmt(const DssStmt&) = delete;
    DssStmt& operator=(const DssStmt&) = delete;
    ~DssStmt() { sqlite3_finalize(st); }
    void Text(int i, const char* text);          // null binds ""
    void Int(int i, int64_t value);
    void Blob(int i, const void* data, int len);
    const char* ColText(int col) { return reinterpret_cast<const char*>(sqlite3_column_text(st, col)); }
};
// Prepares `sql`; -1 reported on failure.
int16_t DssPrepare(DssSession* s, const char* op, const char* sql, DssStmt* st);
// Steps once: SQLITE_ROW or SQLITE_DONE, else -1 reported (a failed bind too).
int DssStep(DssSession* s, const char* op, DssStmt* st);
// Steps a statement that returns no rows: 0, or -1 reported.
int16_t DssRun(DssSession* s, const char* op, DssStmt* st);

// ---- errors ------------------------------------------------------------------
// -1 with `ext` in ExtCode, `token` in Token1, the formatted reason in ErrMsg
// and an "EXCP" trace of the reason.
int16_t DssFail(const char* op, int32_t ext, const char* token, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// -1 for a failure of the database (6005) with SQLite's message.
int16_t DssDbFail(DssSession* s, const char* op, const char* step);
// -1 for a stored value that is out of its field or range (6005).
int16_t DssDamaged(const char* op, const char* what);
// Bad input: `code` returned and put in ExtCode with `field` in Token1.
int16_t DssBadInput(const char* op, int16_t code, const char* field);
// True (with *rc = -1 and ExtCode 209) when a test armed a failure of `op`.
bool DssFaultHit(const char* op, int16_t* rc);
// "STDE" trace of an operation's arguments when entry tracing is on.
void DssTrcEntry(const char* op, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- texts -----------------------------------------------------------------------
// True when the `width`-byte field holds a terminated text.
inline bool DssFits(const char* field, size_t width)
{
    return std::memchr(field, 0, width) != nullptr;
}
// Checks a caller's text argument: present and at most width - 1 characters.
// 0, or 6002 / 6003 reported.
int16_t DssCheckArg(const char* op, const char* text, size_t width, const char* name);
// Copies result column `col` into a `width`-byte field; 0, or -1 reported as
// damaged when it is null or does not fit.
int16_t DssGetText(DssStmt* st, int col, char* dst, size_t width, const char* op, const char* what);
// A result column's destination: a `Width`-byte field named `What` in reports.
struct DssField {
    char* Dst;
    size_t Width;
    const char* What;
};
// Copies `count` text columns, from column `first` on, into their fields.
int16_t DssGetTexts(DssStmt* st, int first, const DssField* fields, int count, const char* op);
// Reads result column `col` as an integer in [lo, hi]; 0, or -1 reported as damaged.
int16_t DssGetInt(DssStmt* st, int col, int64_t lo, int64_t hi, int64_t* out, const char* op, const char* what);
// Fills an empty user id and time stamp of a record being written with the
// process's user and the current time ("YYYY-MM-DD-HH.MM.SS", UTC).
void DssStampMod(char* user, size_t userWidth, char* stamp, size_t stampWidth);

// ---- chains in return memory ------------------------------------------------------
// Elements are zeroed and linked through their first member (pNext).
struct DssChain {
    KQT_HHEAP heap = 0;
    uint32_t handle = 0;
    void* first = nullptr;
    void* last = nullptr;
};
// Appends an element of `size` bytes, opening the return memory at the first.
int16_t DssChainAdd(DssChain* c, const char* op, size_t size, void** elem);
// Releases the chain (on failure).
void DssChainDrop(DssChain* c);
// Hands the chain to the caller: 0, or 6001 with null and 0 when it is empty.
int16_t DssChainDeliver(DssChain* c, void** out, KQT_HRTN* handle);

// Starts a list operation: clears the caller's chain and handle, then answers
// an injected failure or a missing out argument. 0 to go on.
template <class Elem>
int16_t DssListStart(const char* op, Elem** out, KQT_HRTN* handle)
{
    if (out)
        *out = nullptr;
    if (handle)
        *handle = 0;
    int16_t rc = 0;
    if (DssFaultHit(op, &rc))
        return rc;
    if (!out || !handle)
        return DssBadInput(op, DSSERR_BAD_PARM, !out ? "out" : "handle");
    return 0;
}

// Builds one element per row of `st`, filled by `fill(Elem*)`: 0 with the
// chain, 6001 when there is no row, or the failure (the chain released).
template <class Elem, class Fill>
int16_t DssListRows(DssSession* s, const char* op, DssStmt* st, Fill fill, Elem** out, KQT_HRTN* handle)
{
    DssChain chain;
    int step;
    while ((step = DssStep(s, op, st)) == SQLITE_ROW) {
        void* e = nullptr;
        int16_t rc = DssChainAdd(&chain, op, sizeof(Elem), &e);
        if (!rc)
            rc = fill(static_cast<Elem*>(e));
        if (rc) {
            DssChainDrop(&chain);
            return rc;
        }
    }
    if (step != SQLITE_DONE) {
        DssChainDrop(&chain);
        return static_cast<int16_t>(step);
    }
    return DssChainDeliver(&chain, reinterpret_cast<void**>(out), handle);
}

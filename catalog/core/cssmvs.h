// cssmvs.h - DB2 for MVS relationship copies in the directory: the work
// record of one relationship on its way into the directory (kind 'D', a
// shadow), the ordered work list both the import (csscrel2) and the link
// refresh (csscccid) keep, and the key column lists they build from what the
// driver reports: the parent key as "0P0" markers (the parent's primary key)
// or as the parent index's column names, the dependent key as column
// numbers ("%4.4hd", data type 999), resolved by the constraint build.
#pragma once

#include "cssint.h"
#include "cssrel.h"

// The widths of the DB2 for MVS catalog: creators of up to 8 characters,
// tables and relationships of up to 18.
constexpr size_t CSS_MVS_CID_LEN = 9;
constexpr size_t CSS_MVS_NAME_LEN = 19;
constexpr int16_t CSS_MVS_NUMBERED = 999;   // a key column by number, or the parent key marker

// DefInErr: more key columns arrived than NumCol, or a key position outside 1..NumCol.
constexpr int16_t CSS_MVS_KEYS_OVER = 1;
constexpr int16_t CSS_MVS_KEYS_POS = 2;

// One relationship on its way into the directory (a work heap entry, zeroed).
struct s_CSS_Rel_MVSRec {
    s_CSS_Rel_MVSRec* pNext;
    char PCidName[CSS_MVS_CID_LEN];
    char PTblName[CSS_MVS_NAME_LEN];
    char DCidName[CSS_MVS_CID_LEN];
    char DTblName[CSS_MVS_NAME_LEN];
    char RRelName[CSS_MVS_NAME_LEN];
    int16_t NumCol;
    int16_t DefInErr;
    int16_t BldId;
    s_RDBRelIntHdr Def;
};

// The order of a work list: dependent creator, dependent table ascending,
// then the relationship name descending (the import) or ascending (the
// refresh), each compared as bytes.
struct CssMvsList {
    s_CSS_Rel_MVSRec* pFirst = nullptr;
    bool DescRel = true;
    int16_t Count = 0;
};
// Links the record at its place; one equal in all three keys goes before
// the equal record already listed. Sets its BldId.
void CssMvsInsert(CssMvsList* list, s_CSS_Rel_MVSRec* rec);
// The record of (dependent creator, table, relationship): `hint` (the one
// found last) first, else a walk from the head that stops at the first
// record sorting after the key. Null when there is none.
s_CSS_Rel_MVSRec* CssMvsFind(const CssMvsList* list, s_CSS_Rel_MVSRec* hint, const char* cid, const char* tbl,
                             const char* rel);

// A zeroed key column list for `n` columns from a work heap, NumCols set to
// `numCols`.
int16_t CssMvsColList(KQT_HHEAP heap, int n, int16_t numCols, s_RDBRelIntColList** out);

// The parent key of a driver's relationship element, from a work heap:
// "0P0" markers with 999 when its ParDbName is empty, else the columns of
// the parent table's index named by DepDbName (the cached columns' types
// and delimiting flags). 0 with the list; CSSERR_CACHENOTFND when the
// element is to be passed over (table, columns, indexes or index not found;
// *why names what, possibly empty); CSSERR_INVALID_PK (passed over, *why
// to be traced) for an index whose key columns are not ColCount; another
// code when the heap fails.
int16_t CssMvsParentKey(s_CSS_IntDBAlias* dba, KQT_HHEAP heap, const CSS_Cid_RelEnt* e,
                        s_RDBRelIntColList** out, const char** why);

// A dependent key column reported for the record: DefInErr when the list is
// full or the position lies outside 1..NumCol (the element is then passed
// over: the result is CSSERR_INVALID_FK); otherwise entry ColIdx-1 named by
// the sunk "%4.4hd" of ColSeq with 999. A text the sink refuses gives 7058
// ("ColSeqText" in Token1) and the sink's code.
int16_t CssMvsDepKey(s_CSS_Rel_MVSRec* rec, int16_t colSeq, int16_t colIdx);

// Whether the record may go to the directory: no key error, and both lists
// complete.
bool CssMvsComplete(const s_CSS_Rel_MVSRec* rec);

// A text of a driver element, terminated within its field.
template <size_t N>
const char* CssMvsField(const char (&f)[N])
{
    return strnlen(f, N) < N ? f : nullptr;
}

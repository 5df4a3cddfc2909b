// csscr92p - primary keys of the Oracle catalog driver: GPKd reads one
// table's key and notes its constraint and index numbers on the table,
// PLst lists the tables with a key by the selection digit.
#include "csscr92.h"
#include "cssnotice.h"

namespace {

// Reads primary keys from the catalog and carries their attributes into the DDL objects. OraGPKd
// takes one row per key column: the first row also supplies the key's own attributes through
// KeyHead, and each row must continue the column positions without a gap. OraPLst appends one list
// entry per table matched by the two patterns. OraDdlPKD works from the cached key and its index
// and opens no cursor, choosing the Oracle part to fill by release.
enum { PkName, PkObjId, PkIdxObjId, PkColName, PkKeyPos, PkDefer, PkDeferInit, PkValidated };
enum { PlCid, PlTbl };

// The key's attributes from its first row.
void KeyHead(CSS_PKRec* rec, const OraRec& r)
{
    const std::string_view name = r.Var(PkName);
    OraCopy(rec->Name, sizeof rec->Name, name);
    // The whole four-character prefix counts: SYS_C0012 is a system name, SYSTEM is not. A name
    // shorter than four characters simply compares unequal.
    rec->SysName = name.substr(0, 4) == "SYS_";
    rec->Defer = static_cast<uint8_t>(r.Chr(PkDefer));
    rec->DeferInit = static_cast<uint8_t>(r.Chr(PkDeferInit));
    rec->Validated = r.Chr(PkValidated) == 'Y';
    rec->Enabled = r.Int(PkObjId) > 0;
    // aux holds pointers, so the two numbers land on the table behind rec->pTbl, not on rec; pTbl
    // must therefore be set.
    const OraAuxShared aux = OraAuxOf(&rec->pTbl->DBMSAuxData);
    *aux.PkdOBid = r.Int(PkObjId);
    *aux.KeyOBid = r.Int(PkIdxObjId);
}

}  // namespace

int16_t OraGPKd(CSS_HCONN conn, CSS_PKRec* rec)
{
    OraCall c('p', "GPKd", "Get PKDEF Failure", conn);
    s_CSS_IntTbl* t = rec->pTbl;
    const OraNames n = OraNamesOf(t);
    OraEntry(c, __LINE__, OraAliasTexts() ? "Get PKDEF Entered DBAlias=%s Cid=%s Obj=%s" : "%s.%s.%s", n.Alias, n.Cid,
             n.Tbl);
    if (OraAliasTexts())
        c.ExitText = "Get PKDEF Exit";
    c.Owner = t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    OraRec in(OraObjEQC), r(OraPkdRec);
    // The key is looked up by the table's catalog number, so DBMSIntID must be filled beforehand;
    // the names in n serve the messages.
    in.SetInt(0, t->DBMSIntID);
    OraCursor cur(c, PrcGetPkDef);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    int rows = 0;
    int16_t rc = 0;
    // rows + 1 is the position the current row must have. With positions 1 and 3, the second row
    // finds 3 where 2 is due and the key is refused with KeySeq=2. This check precedes the column
    // limit, so a gap beyond the limit refuses the key too. By then KeyHead has already written
    // the attributes.
    while ((rc = cur.Fetch()) == 0) {
        if (rows == 0)
            KeyHead(rec, r);
        // A key position without its column (the column's row gone, or its
        // place in the key) is damage its index names alike, never a
        // shorter key.
        if (r.Var(PkColName).empty() || r.Int(PkKeyPos) != rows + 1) {
            const std::string_view key = r.Var(PkName);
            return OraRefuse(c, CSSERR_CREIDXERR, __LINE__, "Idx=%.*s KeySeq=%d Missing", static_cast<int>(key.size()),
                             key.data(), rows + 1);
        }
        // a key holds at most its 64 columns; rows past them are left out
        if (rows < CSS_MAX_KEY_COLS)
            OraCopy(rec->ColName[rows], sizeof rec->ColName[rows], r.Var(PkColName));
        else
            CssSkipNotice(c.Td(), "Oracle", CssNoticeTable(t),
                          "primary key row " + std::to_string(rows + 1) + " (column " + std::string(r.Var(PkColName)) +
                              ")",
                          "a key holds at most " + std::to_string(CSS_MAX_KEY_COLS) + " columns");
        ++rows;
    }
    cur.Close();
    // Any nonzero code ends the loop, and only end of data means that the key was read to its end.
    if (rc != RDB_END_OF_DATA)
        return OraFail(c, rc, __LINE__);
    if (rows == 0)
        return OraNotFound(c, __LINE__, OraAliasTexts() ? "DBAlias=%s Cid=%s,Tbl=%s" : "%s.%s.%s", n.Alias, n.Cid,
                           n.Tbl);
    // Rows past the limit were counted but not stored, so the count is capped to the names
    // actually present in ColName.
    rec->NumCols = static_cast<int16_t>(std::min(rows, CSS_MAX_KEY_COLS));
    return OraSuccess(c, __LINE__);
}

int16_t OraPLst(CSS_HCONN conn, CSS_PLCtlRec* rec)
{
    OraCall c('p', "PLst", "Get PkdList Failure", conn);
    OraEntry(c, __LINE__, Ora8iTexts() ? "Get PkdList Entered Cid=%s Tbl=%s" : "%s.%s", rec->CidName, rec->TblName);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    OraRec in(OraPltSQC), r(OraPltRec);
    in.SetVar(PlCid, OraPattern(rec->CidName, sizeof rec->CidName));
    in.SetVar(PlTbl, OraPattern(rec->TblName, sizeof rec->TblName));
    OraCursor cur(c, PrcPkdList);
    // The mask keeps the selector within 0 to 3 whatever else SelMode holds: 6 selects 2.
    if (int16_t rc = cur.Open(&in, &r, rec->SelMode & 3))
        return OraFail(c, rc, __LINE__);
    int32_t count = 0;
    s_CSSPKList** tail = &rec->pPkList;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<s_CSSPKList*>(OraAllocZero(rec->hListHeap, sizeof(s_CSSPKList)));
        if (!e)
            return OraNoStorage(c, __LINE__, "GetPkdEle Cid=%s,Tbl=%s", rec->CidName, rec->TblName);
        OraCopy(e->CreatorID, sizeof e->CreatorID, r.Var(PlCid));
        OraCopy(e->TableName, sizeof e->TableName, r.Var(PlTbl));
        e->Type = 'D';
        *tail = e;
        tail = &e->pNext;
        ++count;
        return 0;
    });
    return OraListEnd(c, __LINE__, rc, refused, count, &rec->NumRecs, Ora8iTexts() ? "Cid=%s,Tbl=%s" : "%s.%s",
                      rec->CidName, rec->TblName);
}

// Changes no field: it only traces the call, with empty names when pk or its names are null.
int16_t OraIntPKD(s_CSSIntPK* pk, void*, int16_t)
{
    OraCall c('p', "IntPKD", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s", pk && pk->pCidName ? pk->pCidName : "", pk && pk->pName ? pk->pName : "");
    return OraSuccess(c, __LINE__);
}

int16_t OraDdlPKD(s_CSSIntPK* pk, s_CSSDDL_PriKey* obj, int16_t)
{
    OraCall c('p', "DdlPKD", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s", pk && pk->pCidName ? pk->pCidName : "", pk && pk->pName ? pk->pName : "");
    if (!pk || !obj)
        return OraSuccess(c, __LINE__);
    s_CSSIntIdx* req = CssKeyReqIdx(pk);
    // Without an index for the key it is marked as not enabled; with one, Enabled keeps the value
    // it came with.
    if (!req)
        obj->Enabled = 'N';
    if (OraRel().Parts7) {
        // 7.3's part is the index's storage alone.
        if (req)
            OraKeyStorage(CssDdlOraPart<s_Oracle7_Pkd>(obj), OraIdxGet(req).R);
        return OraSuccess(c, __LINE__);
    }
    auto* o = CssDdlOraPart<s_Oracle9i_Pkd>(obj);
    if (req) {
        // the storage of the index that enforces the key
        const s_Ora9i_Idx w = OraIdxGet(req);
        // x refers into the local copy w, so it must not be used outside this block.
        const s_Ora9i_IdxRec& x = w.R;
        OraKeyStorage(o, x);
        o->Logging = x.Logging;
        o->BufPool = x.BufPool;
    }
    // These three come from the key itself, so they are set with or without an index.
    o->Deferrable = static_cast<char>(pk->Defer);
    o->DeferInitial = static_cast<char>(pk->DeferInit);
    o->Validated = pk->Validated ? 'Y' : 'N';
    return OraSuccess(c, __LINE__);
}

// csscmp - primary keys of the SQL Server drivers (module csscm80p): the
// key of one cached table (GPKd, CSSGETPKDEF) in row order, the tables that
// have one (PLst, CSSGETPKLIST), and the key's data definition object,
// whose storage is that of the index supporting it (DdlPKD). The Sybase
// drivers run the same members with their own texts and system names.
#include "cssmint.h"

int16_t MssGPKd(CSS_HCONN hCtlgConn, CSS_PKRec* q)
{
    MssCall c('p', "GPKd", "Get PKDEF Failure", hCtlgConn);
    s_CSS_IntTbl* tbl = q->pTbl;
    MssNames nm = MssNamesOf(tbl);
    const bool m65 = c.R.SegShape();
    if (int16_t rc = MssTblStart(c, __LINE__, tbl, nm,
                                 m65 ? "Get PKDEF Entered DBAlias=%s Cid=%s Obj=%s" : "Entered DBAlias=%s Cid=%s Obj=%s"))
        return rc;
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_PKDREC));
    in.SetInt(0, tbl->DBMSIntID);
    if (int16_t rc = MssStatementFor(c, "CSSGETPKDEF", 1, tbl->pDBAlias, false))
        return rc;
    if (int16_t rc = MssOpen(c, &in, out))
        return MssFailTail(c, rc, __LINE__, false);
    int rows = 0;
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA; out.Zero(), ++rows) {
        if (rc)
            return MssFailTail(c, rc, __LINE__, false);
        if (rows == 0) {
            int32_t len = 0;
            out.Text(3, &len);
            if (len > 0) {
                if (!MssName(out, 3, q->Name, sizeof q->Name))
                    return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
                q->SysName = c.R.Syb() ? SybSysName(q->Name, nm.Name) : std::strncmp(q->Name, "PK__", 4) == 0;
            }
            int32_t idxId = out.Int(2);
            if (c.R.Syb())
                SybAux125(tbl->DBMSAuxData)->KeyOBid = idxId;   // 11.3's at the same place
            else if (m65)
                MssAux65(tbl->DBMSAuxData)->KeyOBid = idxId;
            else
                MssAux80(tbl->DBMSAuxData)->KeyOBid = idxId;
            q->Enabled = 1;
        }
        // The row order is the key order; more rows than the record's key positions are refused.
        if (rows >= CSS_MAX_KEY_COLS)
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "KeyCnt");
        // Every name is copied, one character long too.
        if (!MssName(out, 0, q->ColName[rows], sizeof q->ColName[rows]))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColName");
        // A key position without its column (the column's row gone, or its
        // place in the key) is damage its index names alike, never a
        // shorter key.
        if (!q->ColName[rows][0])
            return MssRefuse(c, CSSERR_CREIDXERR, __LINE__, "Idx=%.64s KeySeq=%d Missing", q->Name, rows + 1);
    }
    MssClose(c);
    if (rows == 0)
        return MssNotFound(c, __LINE__, "DBAlias=%s Cid=%s,Tbl=%s", nm.Alias, nm.Cid, nm.Name);
    q->NumCols = static_cast<int16_t>(rows);
    return MssSuccess(c, __LINE__, c.R.Pick("Exit Success", "Get PKDEF Exit", "Exit", "Get PKDEF Exit"));
}

int16_t MssPLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* q)
{
    MssCall c('p', "PLst", "Get PkdList Failure", hCtlgConn);
    const bool m65 = c.R.SegShape();
    const bool t65 = m65 || c.R.Syb();   // 6.5's texts
    MssEntry(c, __LINE__, m65 ? "Get PkdList Entered Cid=%s Tbl=%s" : "Entered Cid=%s Tbl=%s", q->CidName,
             q->TblName);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(MSS_PLTSQC)), out(c.List(MSS_PLTREC));
    if (!in.SetText(0, q->CidName) || !in.SetText(1, q->TblName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    if (int16_t rc = MssStatementFor(c, "CSSGETPKLIST", 2, q->pDBA, false))
        return rc;
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hListHeap, &q->pPkList, &count,
        [&](s_CSSPKList* e) -> int16_t {
            if (!MssName(out, 0, e->CreatorID, sizeof e->CreatorID))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CreatorID");
            if (!MssName(out, 1, e->TableName, sizeof e->TableName))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TableName");
            e->Type = 'D';
            return 0;
        },
        [&] {
            return MssNoElement(c, __LINE__, t65 ? "GetPkdEle Cid=%s,Tbl=%s" : "PkdEle %s.%s", q->CidName,
                                q->TblName);
        });
    if (rc)
        return rc;
    if (count == 0)
        return MssNotFound(c, __LINE__, t65 ? "Cid=%s,Tbl=%s" : "%s.%s", q->CidName, q->TblName);
    q->NumRecs = count;
    return MssSuccess(c, __LINE__, c.R.Pick("Exit Success", "Get PkdList Exit", "Exit", "Get PkdList Exit"));
}

namespace {

void KeyEntry(MssCall& c, const s_CSSIntPK* k)
{
    MssEntry(c, __LINE__, "%s.%s", k && k->pCidName ? k->pCidName : "", k && k->pName ? k->pName : "");
}

}  // namespace

int16_t MssIntPKD(s_CSSIntPK* k, void*, int16_t)
{
    MssCall c('p', "IntPKD", "", nullptr);
    KeyEntry(c, k);
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssDdlPKD(s_CSSIntPK* k, s_CSSDDL_PriKey* obj, int16_t)
{
    MssCall c('p', "DdlPKD", "", nullptr);
    KeyEntry(c, k);
    // Without its supporting index the key's storage is unknown: the object stays as it is.
    if (s_CSSIntIdx* x = k && obj ? CssKeyReqIdx(k) : nullptr)
        MssKeyStorage(x, obj->DbmsData, c.R.SegShape());
    return MssSuccess(c, __LINE__, "Success");
}

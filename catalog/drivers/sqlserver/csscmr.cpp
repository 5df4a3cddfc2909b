// csscmr - relationships of the SQL Server drivers (module csscm80r): the
// foreign keys in which a creator owns either table (GRel, CSSGETRELLINK),
// the key columns of one (GCon, CSSGETCONDETAIL: parent side, then the
// dependent side, as positions in the cached tables), the relationships
// matching three patterns (RLst, CSSGETRELLIST) and the options of a data
// definition relationship (DdlREL). The Sybase drivers run the same members:
// a key may reference a table of another database of the server, whose
// names the relationship carries.
#include "cssmint.h"

#include <algorithm>
#include <string>

namespace {

// A relationship whose parent or dependent table the catalog lacks (its
// names arrive empty) is given without that side's names, in the creator's
// read and in the lists alike: the relationship's constraint build, or the
// list's reader, names it (7003) and the sound ones stay.
void TablesPresent(char* depCid, char* dep, char* parCid, char* par)
{
    if (!parCid[0] || !par[0])
        parCid[0] = par[0] = '\0';
    if (!depCid[0] || !dep[0])
        depCid[0] = dep[0] = '\0';
}

}  // namespace

int16_t MssGRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet* q)
{
    MssCall c('r', "GRel", "Get RelLink Failure", hCtlgConn);
    const bool syb = c.R.Syb();
    const bool m65 = c.R.SegShape();
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    const char* cid = q->pCIDName ? q->pCIDName : "";
    MssEntry(c, __LINE__, m65 ? "Get RelLink Entered DBAlias=%s Cid=%s" : "Entered DBAlias=%s Cid=%s", alias, cid);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(MSS_RELSQC)), out(c.List(MSS_RELREC));
    in.SetInt(0, q->DBMSIntId != 0 ? q->DBMSIntId : -1);
    if (!in.SetText(1, cid))
        return MssNotFound(c, __LINE__, "DBAlias=%s Cid=%s", alias, cid);   // no such creator in the release
    if (int16_t rc = MssStatementFor(c, "CSSGETRELLINK", 2, q->pDBA, false))
        return rc;
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hMemHeap, &q->pRel, &count,
        [&](CSS_Cid_RelEnt* e) -> int16_t {
            e->ParCIDIntId = out.Int(6);
            e->DepCIDIntId = out.Int(5);
            e->ParConIntId = out.Int(7);
            if (m65 || syb) {
                e->DeleteRule = 'R';
                e->Enabled = 1;
            } else {
                e->NoRepl = out.First(8);
                e->Enabled = out.First(9) == 'N';
                if (c.R.Ver == 26) {
                    e->DeleteRule = out.First(10) == 'Y' ? 'C' : 'R';
                    e->UpdateRule = out.First(11) == 'Y' ? 'C' : 'R';
                } else {
                    e->DeleteRule = 'R';
                }
            }
            static const struct {
                int Col;
                size_t Off;
                const char* What;
            } names[] = {{0, offsetof(CSS_Cid_RelEnt, DepCIDName), "DepCIDName"},
                         {1, offsetof(CSS_Cid_RelEnt, DepTblName), "DepTblName"},
                         {2, offsetof(CSS_Cid_RelEnt, RelName), "RelName"},
                         {3, offsetof(CSS_Cid_RelEnt, ParCIDName), "ParCIDName"},
                         {4, offsetof(CSS_Cid_RelEnt, ParTblName), "ParTblName"}};
            for (const auto& n : names)
                if (!MssName(out, n.Col, reinterpret_cast<char*>(e) + n.Off, CSS_NAME_LEN))
                    return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "%s", n.What);
            TablesPresent(e->DepCIDName, e->DepTblName, e->ParCIDName, e->ParTblName);
            if (syb) {
                // The databases of the two tables (empty: the alias's own).
                if (!MssName(out, 8, e->ParDbName, sizeof e->ParDbName) ||
                    !MssName(out, 9, e->DepDbName, sizeof e->DepDbName))
                    return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DbName");
                e->SysName = SybSysName(e->RelName, e->DepTblName);
            } else {
                e->SysName = std::strncmp(e->RelName, "FK__", 4) == 0;
            }
            return 0;
        },
        [&] { return MssNoElement(c, __LINE__, "GetRelEle Cid=%s", cid); });
    if (rc)
        return rc;
    if (count == 0)
        return MssNotFound(c, __LINE__, "DBAlias=%s Cid=%s", alias, cid);
    q->NumRels = static_cast<int16_t>(count);
    return MssSuccess(c, __LINE__, c.R.Pick("Exit Success", "Get RelLink Exit", "Exit", "Get RelLink Exit"));
}

namespace {

// A relationship's key the catalog damaged: -1 with 7007 for the parent's
// key, 7015 for the dependent's, naming the relationship and the cause.
int16_t BadKey(MssCall& c, int32_t line, const CSS_RelConSet* q, int side, const char* what, int seq)
{
    return MssRefuse(c, side == 0 ? CSSERR_INVALID_PK : CSSERR_INVALID_FK, line, "Rel=%.64s KeySeq=%d %s",
                     q->pRelName ? q->pRelName : "", seq, what);
}

}  // namespace

int16_t MssGCon(CSS_HCONN hCtlgConn, CSS_RelConSet* q)
{
    MssCall c('r', "GCon", "Get Constraint Failure", hCtlgConn);
    const bool syb = c.R.Syb();
    const bool m65 = c.R.Mss65;
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    const char* pcid = q->pPCID && q->pPCID->pCIDName ? q->pPCID->pCIDName : "";
    const char* dcid = q->pDCID && q->pDCID->pCIDName ? q->pDCID->pCIDName : "";
    const char* ptbl = q->pPTBL && q->pPTBL->pTblName ? q->pPTBL->pTblName : "";
    const char* dtbl = q->pDTBL && q->pDTBL->pTblName ? q->pDTBL->pTblName : "";
    MssEntry(c, __LINE__,
             c.R.Pick("Entered DBAlias=%s Par=%s.%s Dep=%s.%s",
                      "Get Constraint Entered DBAlias=%s PCid=%s PTbl=%s DCid=%s DTbl=%s",
                      "Entered DBAlias=%s PCid=%s PTbl=%s DCid=%s DTbl=%s",
                      "Get Constraint Entered DBAlias=%s PCid=%s PTbl=%s DCid=%s DTbl=%s"),
             alias, pcid, ptbl, dcid, dtbl);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(m65 || syb ? MSS_CONSQC : MSS_TBLEQC)), out(c.List(MSS_CONREC));
    in.SetInt(0, q->ParConIntId);
    if (int16_t rc = MssStatementFor(c, c.R.ConDetail, 1, q->pDBA, false))
        return rc;
    int16_t rc = MssOneRow(c, &in, out);
    if (rc == RDB_END_OF_DATA)
        return m65 || syb ? MssNotFound(c, __LINE__, "DBA=%s PCid=%s,PTbl=%s", alias, pcid, ptbl)
                          : MssNotFound(c, __LINE__, "DBA=%s Par=%s.%s", alias, pcid, ptbl);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    int n = out.Int(0);
    if (n < 0 || n > MSS_IDX_KEYS)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColCount");
    if (n == 0)   // a key of no column: its rows are gone
        return BadKey(c, __LINE__, q, 1, "Missing", 1);
    // Every position is checked before anything is chained: dependent key
    // columns from column 1, parent ones from column 1 + 16. A key
    // column is found by its number, never by its place in the table. The
    // count is kept apart from the columns: an empty slot under it is a
    // column missing, a filled one past it a column the count left out.
    int pos[2][MSS_IDX_KEYS];
    const s_CSS_IntTbl* tables[2] = {q->pPTBL, q->pDTBL};
    for (int side : {1, 0})
        for (int k = 0; k < MSS_IDX_KEYS; ++k) {
            const int no = out.Int(side == 0 ? 1 + MSS_IDX_KEYS + k : 1 + k);
            if (no == 0) {
                if (k < n)
                    return BadKey(c, __LINE__, q, side, "Missing", k + 1);
                continue;
            }
            const int at = MssColPosition(tables[side], no, c.R);
            for (int j = 0; j < std::min(k, n); ++j)
                if (pos[side][j] == at)
                    return BadKey(c, __LINE__, q, side, "Repeated", k + 1);
            if (k >= n)
                return BadKey(c, __LINE__, q, side, "Extra", k + 1);
            // A number no column of the table has: that side's key rows
            // are damaged, the relationship's own failure (7015, 7007).
            if (at == 0)
                return BadKey(c, __LINE__, q, side, ("Col=" + std::to_string(no) + " Missing").c_str(), k + 1);
            pos[side][k] = at;
        }
    CSS_Rel_ConEnt** next = &q->pCon;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < n; ++k) {
            auto* e = static_cast<CSS_Rel_ConEnt*>(MssElement(q->hMemHeap, sizeof(CSS_Rel_ConEnt)));
            if (!e)
                return MssNoElement(c, __LINE__, "ConEle DBA=%s PCid=%s,PTbl=%s", alias, pcid, ptbl);
            e->ColSeq = static_cast<int16_t>(pos[side][k]);
            e->ColIdx = static_cast<int16_t>(k + 1);
            e->Type = static_cast<uint8_t>(side);
            e->pNext = nullptr;
            *next = e;
            next = &e->pNext;
        }
    q->NumCols = static_cast<int16_t>(n);
    q->NumRecs = static_cast<int16_t>(2 * n);
    q->CType = 0;
    return MssSuccess(c, __LINE__, c.R.Pick("Exit Success", "Get Constraint Exit", "Exit", "Get Constraint Exit"));
}

int16_t MssRLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec* q)
{
    MssCall c('r', "RLst", "Get RelList Failure", hCtlgConn);
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    MssEntry(c, __LINE__,
             c.R.Pick("Entered DBAlias=%s Cid=%s Tbl=%s Rel=%s", "Get RelList Entered DBA=%s Cid=%s Tbl=%s Rel=%s",
                      "Entered DBA=%s Cid=%s Tbl=%s Rel=%s", "Get RelList Entered DBA=%s Cid=%s Tbl=%s Rel=%s"),
             alias, q->CidName, q->TblName, q->RelName);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(MSS_RLTSQC)), out(c.List(MSS_RLTREC));
    if (!in.SetText(0, q->CidName) || !in.SetText(1, q->TblName) || !in.SetText(2, q->RelName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    if (int16_t rc = MssStatementFor(c, "CSSGETRELLIST", 3, q->pDBA, true))
        return rc;
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hListHeap, &q->pFkList, &count,
        [&](s_CSSFKList* e) -> int16_t {
            e->Type = 'D';
            std::snprintf(e->DepDBAlias, sizeof e->DepDBAlias, "%s", alias);
            std::snprintf(e->ParDBAlias, sizeof e->ParDBAlias, "%s", alias);
            if (!MssName(out, 0, e->DepCID, sizeof e->DepCID) || !MssName(out, 1, e->DepTblName, sizeof e->DepTblName) ||
                !MssName(out, 2, e->RelName, sizeof e->RelName) || !MssName(out, 3, e->ParCID, sizeof e->ParCID) ||
                !MssName(out, 4, e->ParTblName, sizeof e->ParTblName))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "RelName");
            TablesPresent(e->DepCID, e->DepTblName, e->ParCID, e->ParTblName);
            return 0;
        },
        [&] { return MssNoElement(c, __LINE__, "GetRelEle Cid=%s,Tbl=%s", q->CidName, q->TblName); });
    if (rc)
        return rc;
    if (count == 0)
        return MssNotFound(c, __LINE__, "Cid=%s,Tbl=%s", q->CidName, q->TblName);
    q->NumRecs = count;
    return MssSuccess(c, __LINE__, c.R.Pick("Exit Success", "Get RelList Exit", "Exit", "Get RelList Exit"));
}

namespace {

void LinkEntry(MssCall& c, const s_CSS_Rel_Link* l)
{
    const s_CSS_IntCID* cid = l ? l->Rptr.Lnk.pDepCID : nullptr;
    const s_CSS_IntTbl* tbl = l ? l->Rptr.Lnk.pDepTbl : nullptr;
    MssEntry(c, __LINE__, "%s.%s", cid && cid->pCIDName ? cid->pCIDName : "",
             tbl && tbl->pTblName ? tbl->pTblName : "");
}

}  // namespace

int16_t MssIntREL(s_CSS_Rel_Link* l, CSS_Cid_RelEnt*, int16_t)
{
    MssCall c('r', "IntREL", "", nullptr);
    LinkEntry(c, l);
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssDdlREL(s_CSS_Rel_Link* l, s_CSSDDL_RelKey* obj, int16_t)
{
    MssCall c('r', "DdlREL", "", nullptr);
    LinkEntry(c, l);
    // Sybase names the databases of the two tables (the link's sunk names).
    if (l && obj && c.R.Syb()) {
        auto* d = MssDdlPart<s_Sybase125_Rel>(obj->DbmsData);
        d->pPDbName = l->Ivals.DBMS.pParDBName;
        d->pDDbName = l->Ivals.DBMS.pDepDBName;
    }
    // 6.5 has no options; 7.0 knows no cascades.
    if (l && obj && !c.R.Mss65 && !c.R.Syb()) {
        auto* d = MssDdlPart<s_Sqlserver80_Rel>(obj->DbmsData);
        d->NoRepl = l->NoRepl ? 'Y' : 'N';
        if (c.R.Ver == 26) {
            d->DeleteRule = static_cast<char>(l->DeleteRule);
            d->UpdateRule = static_cast<char>(l->UpdateRule);
        }
    }
    return MssSuccess(c, __LINE__, "Success");
}

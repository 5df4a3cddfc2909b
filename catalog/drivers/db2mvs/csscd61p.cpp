// csscd61p - the primary key members of the DB2 for MVS driver: a table's
// key columns (GPKd, request 6), the tables that have a key (PLst, request
// 10) and the key's data definition object named for its primary index,
// whose own object catalog services builds under it (DdlPKD).
#include "cssd2int.h"
#include "cssd2mv.h"
#include "cssobj.h"
#include "envcgref.h"

namespace {

const char* Str(const char* s) { return s ? s : ""; }

}  // namespace

int16_t MvsGPKd(CSS_HCONN hCtlgConn, CSS_PKRec* pBPKd)
{
    MvsOp op(MVS_M_GPKD);
    const s_CSS_IntTbl* t = pBPKd ? pBPKd->pTbl : nullptr;
    if (const int16_t rc = MvsEnterObject(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr,
                                          t ? t->pTblName : nullptr))
        return rc;
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBPKd), MVS_RQ_GPKD), __LINE__);
}

int16_t MvsPLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* pPkdLst)
{
    MvsOp op(MVS_M_PLST);
    MvsEntry(op, __LINE__, "%s.%s", pPkdLst->CidName, pPkdLst->TblName);
    if (const char* why = MvsNamesRefused(pPkdLst->CidName, pPkdLst->TblName, pPkdLst->SelMode, 3))
        return MvsRefuse(op, __LINE__, pPkdLst->CidName, pPkdLst->TblName, why);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pPkdLst), MVS_RQ_PLST), __LINE__);
}

int16_t MvsDdlPKD(s_CSSIntPK* pInt, s_CSSDDL_PriKey* pBld, int16_t /*value*/)
{
    MvsOp op(MVS_M_DDLPKD);
    MvsEntry(op, __LINE__, "%s.%s", pInt ? Str(pInt->pCidName) : "", pInt ? Str(pInt->pName) : "");
    s_CSSIntIdx* x = pInt ? CssKeyReqIdx(pInt) : nullptr;
    if (!x || !pBld)
        return MvsExit(op, 0, __LINE__);
    // The key takes the name of its primary index.
    pBld->NameOpt = x->SysName ? 'S' : 'E';
    pBld->pName = x->pIndexName;
    auto* css = static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    auto* tb = static_cast<CSS_ThrdBlk*>(op.Td()->pCssTb);
    const int16_t rc = css && css->pCSSICreDDLIdx
                           ? css->pCSSICreDDLIdx(tb ? tb->pDDLDef : nullptr, &MvsDdlPkd(pBld)->pREQPkIdx,
                                                 pBld->pTbl, x->pTbl, x)
                           : KQT_FAILED;
    return MvsExit(op, rc, __LINE__, true);
}

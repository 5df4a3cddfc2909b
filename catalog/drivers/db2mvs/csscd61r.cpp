// csscd61r - the relationship members of the DB2 for MVS driver: the
// relationships of a creator or of the whole catalog (GRel, requests 7 and
// 13), their key columns from the directory's copy checked against the
// catalog's time stamp, or read from the catalog (GCon, requests 8 and 14),
// the relationship list (RLst, request 11) and the delete rule of a
// relationship's data definition object (DdlREL).
#include "cssd2int.h"
#include "cssd2mv.h"
#include "cssrel.h"
#include "dssvec.h"
#include "envcgref.h"

#include <cstdio>
#include <cstring>

namespace {

const char* Str(const char* s) { return s ? s : ""; }
const char* CidOf(const s_CSS_IntCID* c) { return c ? Str(c->pCIDName) : ""; }
const char* TblOf(const s_CSS_IntTbl* t) { return t ? Str(t->pTblName) : ""; }

// The directory's answer for GCon: 7012 and 7072 are answers catalog
// services acts on (it refreshes the copy), not errors to record.
int16_t ConExit(MvsOp& op, int16_t rc, int32_t line)
{
    if (rc == CSSERR_FK_NOT_FOUND || rc == CSSERR_BADTIMESTAMP)
        return CssDrvFailTail(op.Fr, op.Site, op.Title, rc, line, true, false, [] {});
    return MvsExit(op, rc, line);
}

int16_t Answer(MvsOp& op, int16_t code, const char* text, int32_t line)
{
    ENV_ThrdDesc* td = op.Td();
    td->Edata.ExtCode = code;
    KqtSetToken(td->Edata.Token1, text);
    return ConExit(op, code, line);
}

void FreeList(CSS_DescBlk* anchor, s_RDBRelIntColList* l)
{
    if (l && anchor)
        memgfloc()->MemEHeapFreeEntry(anchor->hRECCache, RdbRelColListSize(l->NumCols), l);
}

// PType 0: the key lists of one relationship from its copy in the
// directory, when the copy has the catalog's time stamp. The consistent
// read ends first: the directory runs outside it.
int16_t FromDirectory(MvsOp& op, CSS_HCONN hCtlgConn, CSS_RelConSet* r)
{
    auto* css = static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    auto* dss = static_cast<DSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSS]);
    CSS_DescBlk* anchor = CssDrvAnchor();
    if (css && css->pCSSConsistEnd)
        css->pCSSConsistEnd(static_cast<s_RDBConnCB*>(hCtlgConn));
    if (!dss || !dss->IntGetKQTRel || !anchor)
        return MvsExit(op, KQT_FAILED, __LINE__);
    s_RDBRelIntHdr def{};
    const int16_t rc = dss->IntGetKQTRel(r->pDBA ? Str(r->pDBA->pName) : "", CidOf(r->pDCID), TblOf(r->pDTBL),
                                         Str(r->pRelName), DSS_REL_MVS, &def, anchor->hRECCache);
    char text[2 * KQT_TOKEN_LEN];
    if (rc == DSS_NOT_FOUND) {
        std::snprintf(text, sizeof text, "RDef=%s", Str(r->pRelName));
        return Answer(op, CSSERR_FK_NOT_FOUND, text, __LINE__);
    }
    if (rc)
        return MvsExit(op, rc, __LINE__);
    r->CType = 3;
    if (std::strcmp(Str(r->pTimeStamp), def.ModDateTime) != 0) {
        FreeList(anchor, def.pParColList);   // nobody else holds them
        FreeList(anchor, def.pDepColList);
        std::snprintf(text, sizeof text, "STime=%s DTime=%s", Str(r->pTimeStamp), def.ModDateTime);
        return Answer(op, CSSERR_BADTIMESTAMP, text, __LINE__);
    }
    r->pRDepCol = def.pDepColList;
    r->pRParCol = def.pParColList;
    return MvsExit(op, 0, __LINE__);
}

}  // namespace

int16_t MvsGRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet* pRel)
{
    MvsOp op(MVS_M_GREL);
    const char* cid = Str(pRel->pCIDName);
    MvsEntry(op, __LINE__, "%s.%s", pRel->pDBA ? Str(pRel->pDBA->pName) : "", cid);
    const bool all = cid[0] == '%';
    if (!all && std::strlen(cid) > MVS_CID_MAX)
        return MvsRefuse(op, __LINE__, cid, "", "creator over 8 characters");
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pRel), all ? MVS_RQ_GRELALL : MVS_RQ_GREL),
                   __LINE__);
}

int16_t MvsGCon(CSS_HCONN hCtlgConn, CSS_RelConSet* pCon)
{
    MvsOp op(MVS_M_GCON);
    if (pCon->PType == 0) {
        MvsEntry(op, __LINE__, "%s.%s.%s %s.%s", pCon->pDBA ? Str(pCon->pDBA->pName) : "", CidOf(pCon->pPCID),
                 TblOf(pCon->pPTBL), CidOf(pCon->pDCID), TblOf(pCon->pDTBL));
        return FromDirectory(op, hCtlgConn, pCon);
    }
    pCon->CType = 2;
    if (pCon->PType == 1 && std::strlen(CidOf(pCon->pDCID)) > MVS_CID_MAX)
        return MvsRefuse(op, __LINE__, CidOf(pCon->pDCID), "", "creator over 8 characters");
    const int16_t type = pCon->PType == 1 ? MVS_RQ_GCON : MVS_RQ_GCONALL;
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pCon), type), __LINE__);
}

int16_t MvsRLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec* pRelLst)
{
    MvsOp op(MVS_M_RLST);
    CSS_RLCtlRec& l = *pRelLst;
    MvsEntry(op, __LINE__, "%s.%s.%s", l.CidName, l.TblName, l.RelName);
    if (const char* why = MvsNamesRefused(l.CidName, l.TblName, l.SelMode, 7))
        return MvsRefuse(op, __LINE__, l.CidName, l.TblName, why);
    // Refused before the request sets any name: "Cid=,Tbl=".
    if (std::strlen(l.RelName) > MVS_CID_MAX)
        return MvsRefuse(op, __LINE__, "", "", "relationship name over 8 characters");
    // A short name whose only pattern character is a '_' inside it is a name.
    const size_t n = std::strlen(l.RelName);
    if ((l.SelMode & 4) && n < 8 && std::strchr(l.RelName, '_') && n && l.RelName[n - 1] != '%' &&
        l.RelName[n - 1] != '_')
        l.SelMode = static_cast<int16_t>(l.SelMode - 4);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pRelLst), MVS_RQ_RLST), __LINE__);
}

int16_t MvsDdlREL(s_CSS_Rel_Link* pLnk, s_CSSDDL_RelKey* pBld, int16_t /*value*/)
{
    MvsOp op(MVS_M_DDLREL);
    const s_CSS_IntCID* dep = pLnk ? pLnk->Rptr.Lnk.pDepCID : nullptr;
    MvsEntry(op, __LINE__, "%s.%s", CidOf(dep), pLnk ? Str(pLnk->pDepTblName) : "");
    if (pLnk && pBld)
        MvsDdlRel(pBld)->DeleteRule = static_cast<char>(pLnk->DeleteRule);
    return MvsExit(op, 0, __LINE__);
}

// csscr92g - triggers of the Oracle catalog driver: GTri reads the triggers
// of a table ('B') or the text of one trigger ('T'), which it hands on as
// "create trigger " and the catalog's text.
#include "csscr92.h"

namespace {

enum { TrObj, TrCid, TrEnabled, TrIns, TrUpd, TrDel, TrTime, TrMode, TrOwner, TrName };

constexpr std::string_view kCreate = "create trigger ";

int16_t Triggers(OraCall& c, s_CSS_TrigRec* rec)
{
    s_CSS_IntTbl* t = rec->pTbl;
    const OraNames n = OraNamesOf(t);
    OraEntry(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Tbl);
    c.Owner = t && t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    OraRec in(OraObjEQC), r(OraTriRec);
    in.SetInt(0, t ? t->DBMSIntID : 0);
    OraCursor cur(c, PrcGetTrigger);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    s_CSS_TrigSet** tail = &rec->pTrgSet;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        ++rec->NumRec;
        auto* e = static_cast<s_CSS_TrigSet*>(OraAllocZero(rec->hTrgHeap, sizeof(s_CSS_TrigSet)));
        if (!e)
            return OraNoStorage(c, __LINE__, "GetTriEle %s.%s", n.Cid, n.Tbl);
        e->DBMSIntId = r.Int(TrObj);
        e->CidIntId = r.Int(TrCid);
        e->Enabled = r.Chr(TrEnabled) == 'Y';
        e->Ins = r.Chr(TrIns);
        e->Upd = r.Chr(TrUpd);
        e->Del = r.Chr(TrDel);
        e->Timing = r.Chr(TrTime);
        e->Mode = r.Chr(TrMode);
        OraCopy(e->Owner, sizeof e->Owner, r.Var(TrOwner));
        OraCopy(e->Name, sizeof e->Name, r.Var(TrName));
        *tail = e;
        tail = &e->pNext;
        return 0;
    });
    if (refused)
        return rc;
    if (rc)
        return OraFail(c, rc, __LINE__);
    if (rec->NumRec == 0)
        return OraNotFound(c, __LINE__, "%s.%s,%s", n.Alias, n.Cid, n.Tbl);
    return OraSuccess(c, __LINE__);
}

int16_t Text(OraCall& c, s_CSS_TrigRec* rec)
{
    s_CSS_IntTri* tri = rec->pTri;
    const char* owner = tri && tri->pOwner ? tri->pOwner : "";
    const char* name = tri && tri->pName ? tri->pName : "";
    s_CSS_IntTbl* t = rec->pTbl;
    OraEntry(c, __LINE__, "%s.%s.%s", t && t->pDBAlias && t->pDBAlias->pName ? t->pDBAlias->pName : "", owner, name);
    c.Owner = t && t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    OraRec in(OraObjEQC), r(OraTriTxt);
    in.SetInt(0, tri ? tri->DBMSIntId : 0);
    if (int16_t rc = OraOneRow(c, PrcTrgText, &in, &r))
        return OraFail(c, rc, __LINE__);
    std::string text(r.Var(0));
    // A zero inside the text (not as its last character) would end it early.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos && nul + 1 < text.size())
        text[nul] = ' ';
    const int32_t size = static_cast<int32_t>(text.size()) + 16;
    auto* blk = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(size), 0));
    if (!blk)
        return OraNoStorage(c, __LINE__, "TrgText %s.%s", owner, name);
    std::memcpy(blk, kCreate.data(), kCreate.size());
    std::memcpy(blk + kCreate.size(), text.data(), text.size());
    blk[size - 1] = '\0';
    rec->pText = blk;
    rec->TextLen = size;
    if (tri)
        tri->TextLen = size;
    return OraSuccess(c, __LINE__);
}

}  // namespace

int16_t OraGTri(CSS_HCONN conn, s_CSS_TrigRec* rec)
{
    OraCall c('g', "GTri", "Get Trigger Failure", conn);
    if (rec->ReqType == 'B')
        return Triggers(c, rec);
    if (rec->ReqType == 'T')
        return Text(c, rec);
    OraEntry(c, __LINE__, "%s", "");
    return OraSuccess(c, __LINE__);
}

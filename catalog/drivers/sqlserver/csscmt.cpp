// csscmt - the table list of the SQL Server drivers (TLst, module csscm80t):
// tables and views whose creators and names match two patterns, through the
// catalog procedure CSSGETTBLLIST. Its three object type inputs say what to
// list: 1 (6.5: 1, 2, 3) asks for the kind, 32 leaves it out.
#include "cssmint.h"

int16_t MssTLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* q)
{
    MssCall c('t', "TLst", "Get TblList Failure", hCtlgConn);
    MssEntry(c, __LINE__, c.R.TLstEntry, q->CidName, q->TblName);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(MSS_TLTSQC)), out(c.List(MSS_TLTREC));
    MssTblTypes(c, q, in);
    if (!in.SetText(3, q->CidName) || !in.SetText(4, q->TblName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    if (int16_t rc = MssStatementFor(c, "CSSGETTBLLIST", 5, q->pDBA, true))
        return rc;
    return MssTblRows(c, q, in, out);
}

void MssTblTypes(const MssCall& c, const CSS_TLCtlRec* q, MssRec& in)
{
    int16_t types[3] = {c.R.TLstTypes[0], c.R.TLstTypes[1], c.R.TLstTypes[2]};
    if (q->EleType1 != 'T')
        types[0] = types[2] = 32;
    if (q->EleType2 != 'V')
        types[1] = 32;
    for (int i = 0; i < 3; ++i)
        in.SetInt(i, types[i]);
}

int16_t MssTblRows(MssCall& c, CSS_TLCtlRec* q, MssRec& in, MssRec& out)
{
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hListHeap, &q->pTblList, &count,
        [&](s_CSSTblList* e) -> int16_t {
            if (!MssNamed(out, 0, e->TblCreator, sizeof e->TblCreator))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TblCreator");
            if (!MssNamed(out, 1, e->TblName, sizeof e->TblName))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TblName");
            e->TblType = out.First(2);
            if (q->SetRowCnt)
                e->TblRowCount = out.Int(3);
            return 0;
        },
        [&] { return MssNoElement(c, __LINE__, c.R.TLstNoElement, q->CidName, q->TblName); });
    if (rc)
        return rc;
    if (count == 0)
        return MssNotFound(c, __LINE__, c.R.TLstNotFound ? c.R.TLstNotFound : "%s.%s", q->CidName, q->TblName);
    q->NumRecs = count;
    return MssSuccess(c, __LINE__, c.R.TLstExit);
}

// csscr92q - sequences of the Oracle catalog driver: GSeq reads one
// sequence, QLst the sequences matching two patterns through the list
// procedure of the selection digit; IntSEQ and DdlSEQ carry what is cached.
#include "csscr92.h"

namespace {

// Reads sequences from the catalog and hands cached ones on to the DDL objects. OraGSeq fetches
// one sequence by exact owner and name into the caller's record, while OraQLst binds two patterns
// and appends a list entry per row. Both use the same input enum, but their result rows are laid
// out differently and have an enum each. OraDdlSEQ works on cached data alone and opens no cursor.
enum { SiCid, SiSeq };
enum { SqObjNum, SqCidNum, SqCache, SqIncr, SqMin, SqMax, SqCycle, SqOrder, SqNoMin, SqNoMax, SqOwner, SqName };
enum { QlIncr, QlMin, QlMax, QlCycle, QlOrder, QlCache, QlCid, QlSeq };

}  // namespace

int16_t OraGSeq(CSS_HCONN conn, CSS_SeqRec* rec)
{
    OraCall c('q', "GSeq", "Get Sequence Failure", conn);
    const std::string_view owner = OraField(rec->Owner, sizeof rec->Owner);
    const std::string_view name = OraField(rec->Name, sizeof rec->Name);
    OraEntry(c, __LINE__, "%s.%s.%s", rec->pDBA && rec->pDBA->pName ? rec->pDBA->pName : "", rec->Owner, rec->Name);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    // A longer name names no sequence; cut, it could name another one.
    if (owner.size() > kOraNameMax || name.size() > kOraNameMax)
        return OraNotFound(c, __LINE__, "%s.%s", rec->Owner, rec->Name);
    OraRec in(OraSeqSQC), r(OraSeqRec);
    in.SetVar(SiCid, owner);
    in.SetVar(SiSeq, name);
    const int16_t rc = OraOneRow(c, PrcGetSeqData, &in, &r);
    // End of data is nonzero as well, so it is tested before the general failure to give a missing
    // sequence its own exit.
    if (rc == RDB_END_OF_DATA)
        return OraNotFound(c, __LINE__, "%s.%s", rec->Owner, rec->Name);
    if (rc)
        return OraFail(c, rc, __LINE__);
    rec->ObjNum = r.Int(SqObjNum);
    rec->CidNum = r.Int(SqCidNum);
    rec->Cache = r.Int(SqCache);
    rec->Cycle = r.Chr(SqCycle);
    rec->Order = r.Chr(SqOrder);
    rec->NoMin = r.Chr(SqNoMin);
    rec->NoMax = r.Chr(SqNoMax);
    // Increment and limits stay text throughout, because an Oracle sequence's limits can be wider
    // than a 64-bit integer.
    OraCopy(rec->Incr, sizeof rec->Incr, r.Var(SqIncr));
    OraCopy(rec->MinValue, sizeof rec->MinValue, r.Var(SqMin));
    OraCopy(rec->MaxValue, sizeof rec->MaxValue, r.Var(SqMax));
    // The input names are overwritten with the catalog's own, which must wait until the lookup and
    // the not-found message above are done with them.
    OraCopy(rec->Owner, sizeof rec->Owner, r.Var(SqOwner));
    OraCopy(rec->Name, sizeof rec->Name, r.Var(SqName));
    return OraSuccess(c, __LINE__);
}

int16_t OraQLst(CSS_HCONN conn, CSS_QLCtlRec* rec)
{
    OraCall c('q', "QLst", "Get SeqList Failure", conn);
    c.NotFoundRc = CSSERR_OBJ_NOT_FOUND;
    OraEntry(c, __LINE__, "%s.%s", rec->CidName, rec->SeqName);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    OraRec in(OraQltSQC), r(OraQltRec);
    in.SetVar(SiCid, OraPattern(rec->CidName, sizeof rec->CidName));
    in.SetVar(SiSeq, OraPattern(rec->SeqName, sizeof rec->SeqName));
    OraCursor cur(c, PrcSeqList);
    // Only the low two bits choose the list variant, so a SelMode of 5 selects 1.
    if (int16_t rc = cur.Open(&in, &r, rec->SelMode & 3))
        return OraFail(c, rc, __LINE__);
    int32_t n = 0;
    // Holds the address of the link to fill next, so entries are appended in fetch order without
    // walking the list.
    s_CSSSeqList** tail = &rec->pSeqList;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<s_CSSSeqList*>(OraAllocZero(rec->hListHeap, sizeof(s_CSSSeqList)));
        if (!e)
            return OraNoStorage(c, __LINE__, "GetSeqEle %s.%s", rec->CidName, rec->SeqName);
        OraCopy(e->Increment, sizeof e->Increment, r.Var(QlIncr));
        OraCopy(e->MinValue, sizeof e->MinValue, r.Var(QlMin));
        OraCopy(e->MaxValue, sizeof e->MaxValue, r.Var(QlMax));
        // The list's row gives digits where the entry wants letters: '0' becomes 'N' and anything
        // else, such as '1', becomes 'Y'. OraGSeq stores its characters unconverted.
        e->Cycle = r.Chr(QlCycle) == '0' ? 'N' : 'Y';
        e->Order = r.Chr(QlOrder) == '0' ? 'N' : 'Y';
        e->Cache = r.Int(QlCache);
        OraCopy(e->SeqCreator, sizeof e->SeqCreator, r.Var(QlCid));
        OraCopy(e->SeqName, sizeof e->SeqName, r.Var(QlSeq));
        *tail = e;
        tail = &e->pNext;
        ++n;
        return 0;
    });
    return OraListEnd(c, __LINE__, rc, refused, n, &rec->NumRecs, "%s.%s", rec->CidName, rec->SeqName);
}

// Changes no field; it traces the call and succeeds, even when seq is null.
int16_t OraIntSEQ(s_CSSIntSeq* seq, CSS_SeqRec*, int16_t)
{
    OraCall c('q', "IntSEQ", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s", seq && seq->pCid && seq->pCid->pCIDName ? seq->pCid->pCIDName : "",
             seq && seq->pName ? seq->pName : "");
    return OraSuccess(c, __LINE__);
}

int16_t OraDdlSEQ(s_CSSIntSeq* seq, s_CSSDDL_Sequence* obj, int16_t)
{
    OraCall c('q', "DdlSEQ", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s", seq && seq->pCid && seq->pCid->pCIDName ? seq->pCid->pCIDName : "",
             seq && seq->pName ? seq->pName : "");
    // A null argument is no error: there is nothing to fill and the call succeeds.
    if (!seq || !obj)
        return OraSuccess(c, __LINE__);
    auto* o = CssDdlOraPart<s_Oracle8_Seq>(obj);
    // The three values are assigned, not duplicated, so the cached sequence's text must live as
    // long as the DDL object uses it.
    o->pIncrVal = seq->pIncr;
    o->pMinVal = seq->pMinValue;
    o->pMaxVal = seq->pMaxValue;
    o->Cache = seq->Cache;
    o->Cycle = seq->Cycle;
    o->Order = seq->Order;
    o->NoMin = seq->NoMin;
    o->NoMax = seq->NoMax;
    return OraSuccess(c, __LINE__);
}

// cssc272q - the sequences of the DB2 UDB driver: one sequence (GSeq,
// request 34) with its values sunk and whether it has a minimum and a
// maximum of its own, the sequences matching two patterns (QLst, request
// 35), the data definition part of a cached sequence (DdlSEQ; empty in a
// release without sequences) and the internalise hook (IntSEQ).
#include "cssdbint.h"
#include "cssobj.h"

#include <cstdio>
#include <cstring>

namespace {

// The last value the sequence's type allows in its direction, by its type
// identifier: 16 DECIMAL (`precision` nines), 20 BIGINT, 28 SMALLINT, any
// other INTEGER.
void LimitText(int32_t typeId, int16_t precision, bool descending, char* out, size_t size)
{
    switch (typeId) {
    case 16: {
        const int nines = precision < 0 ? 0 : precision;
        std::snprintf(out, size, "%s%.*s", descending ? "-" : "", nines, "9999999999999999999999999999");
        break;
    }
    case 20: std::snprintf(out, size, "%s", descending ? "-9223372036854775808" : "9223372036854775807"); break;
    case 28: std::snprintf(out, size, "%s", descending ? "-32768" : "32767"); break;
    default: std::snprintf(out, size, "%s", descending ? "-2147483648" : "2147483647"); break;
    }
}

// The sunk values, the limit and the flags; 0 or the sink's code.
int16_t SinkValues(Db2Op& op, CSS_SeqRec* r)
{
    const char* limit = nullptr;
    char text[CSS_NUMTEXT_LEN + 2];
    const bool descending = r->Incr[0] == '-';
    LimitText(r->CidNum, r->Precision, descending, text, sizeof text);
    int16_t rc = Db2Sink(op, r->StartValue, &r->pStartValue, "IntSeqData");
    if (!rc)
        rc = Db2Sink(op, r->MaxValue, &r->pMaxValue, "IntSeqData");
    if (!rc)
        rc = Db2Sink(op, r->MinValue, &r->pMinValue, "IntSeqData");
    if (rc)
        return rc;
    // Catalog services takes the sunk limits.
    r->MaxValue[0] = '\0';
    r->MinValue[0] = '\0';
    if ((rc = Db2Sink(op, text, &limit, "IntSeqData")))
        return rc;
    // Sunk texts are equal exactly when they are the same pointer.
    const char* noMinWhen = descending ? limit : r->pStartValue;
    const char* noMaxWhen = descending ? r->pStartValue : limit;
    r->NoMin = r->pMinValue == noMinWhen ? 'Y' : 'N';
    r->NoMax = r->pMaxValue == noMaxWhen ? 'Y' : 'N';
    return 0;
}

}  // namespace

int16_t Db2GSeq(CSS_HCONN hCtlgConn, CSS_SeqRec* pBSeq)
{
    Db2Op op("cssc272q", "GSeq", "Get Sequence Failure");
    Db2Entry(op, __LINE__, "%s.%s.%s", pBSeq->pDBA && pBSeq->pDBA->pName ? pBSeq->pDBA->pName : "", pBSeq->Owner,
             pBSeq->Name);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBSeq), DB2_RQ_GSEQ))
        return Db2FailKeep(op, rc, __LINE__);
    if (int16_t rc = SinkValues(op, pBSeq))
        return Db2FailKeep(op, rc, __LINE__);
    pBSeq->CidNum = 0;
    return Db2Success(op, __LINE__);
}

int16_t Db2QLst(CSS_HCONN hCtlgConn, CSS_QLCtlRec* pSeqLst)
{
    Db2Op op("cssc272q", "QLst", "Get SeqList Failure");
    Db2Entry(op, __LINE__, "%s.%s", pSeqLst->CidName, pSeqLst->SeqName);
    if (!Db2SelModeOk(op, pSeqLst->SelMode))
        return Db2Fail(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pSeqLst), DB2_RQ_QLST))
        return Db2FailKeep(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2DdlSEQ(s_CSSIntSeq* pInt, s_CSSDDL_Sequence* pBld, int16_t /*mode*/)
{
    Db2Op op("cssc272q", "DdlSEQ", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pInt && pInt->pCid && pInt->pCid->pCIDName ? pInt->pCid->pCIDName : "",
             pInt && pInt->pName ? pInt->pName : "");
    if (!pInt || !pBld)
        return Db2Success(op, __LINE__);
    static_assert(sizeof(s_Db2CS72_Seq) <= sizeof pBld->DbmsData.Area);
    auto* d = reinterpret_cast<s_Db2CS72_Seq*>(pBld->DbmsData.Area);
    d->pIncrVal = pInt->pIncr;
    d->pMinVal = pInt->pMinValue;
    d->pMaxVal = pInt->pMaxValue;
    d->pStartVal = pInt->pStartValue;
    d->pDType = pInt->pDType;
    d->pDTypeCid = pInt->pDTypeCid;
    d->Cache = pInt->Cache;
    d->Precision = pInt->Precision;
    d->Cycle = pInt->Cycle;
    d->Order = pInt->Order;
    d->NoMin = pInt->NoMin;
    d->NoMax = pInt->NoMax;
    d->Udt = static_cast<char>(pInt->Udt);
    return Db2Success(op, __LINE__);
}

// A sequence read into the cache needs nothing of the driver.
int16_t Db2IntSEQ(s_CSSIntSeq* pInt, CSS_SeqRec* /*pBld*/, int16_t /*phase*/)
{
    return Db2HookNamed("cssc272q", "IntSEQ", __LINE__, pInt);
}

// The data definition of a release without sequence attributes: left as
// catalog services built it.
int16_t Db2DdlSEQNone(s_CSSIntSeq* pInt, s_CSSDDL_Sequence* /*pBld*/, int16_t /*mode*/)
{
    return Db2HookNamed("cssc272q", "DdlSEQ", __LINE__, pInt);
}

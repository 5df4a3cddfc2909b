// cssc272u - the distinct types of the DB2 UDB driver: one type's source type
// classified through catalog services' DB2 data type table (GUdt, request
// 15), the types matching two patterns (ULst, request 36), the sub type into
// the cached type (IntUDT) and the DB2 part of its data definition (DdlUDT).
#include "cssdbint.h"
#include "cssddl.h"
#include "cssobj.h"

#include <cstring>

namespace {

// The row of the release's data type table named like `baseName` (18
// blank-padded characters), else the end row; null without a table.
const s_CSSInt_DBMS_DataType* TypeRow(const char* baseName)
{
    void* anchor = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    const s_CSSInt_DBMS_DataType* t =
        anchor ? static_cast<CSS_DescBlk*>(anchor)->pDTablesDbms[Db2Bound().DllVer] : nullptr;
    while (t && t->DName[0] && std::memcmp(t->DName, baseName, 18) != 0)
        ++t;
    return t;
}

// The classification of a source type: class, generic type and DB2 type from
// the table; bit data (code page 0) as binary; DECIMAL's precision.
void Classify(CSS_UdtRec* u)
{
    const s_CSSInt_DBMS_DataType* row = TypeRow(u->BaseName);
    if (!row)
        return;
    u->Class = row->DClass;
    u->Datatype = row->DCode;
    u->DBMSIntType = row->ICode;
    if (u->Class == 1 && u->CodePage == 0) {
        u->SubType = 'B';
        u->Class = 2;
        u->Datatype = 7;
        u->DBMSIntType = -2;
    } else if (u->Class == 3 && u->CodePage == 0) {
        u->SubType = 'B';
        u->Class = 4;
        u->Datatype = 8;
        u->DBMSIntType = u->DBMSIntType == -1 ? -4 : -3;
    }
    u->Compare = row->UCode != 0;
    u->Signed = u->Class == 6;
    if (u->DBMSIntType == 3) {
        if (u->Scale == 0)
            u->Datatype = 28;
        u->Precision = static_cast<int16_t>(u->Length);
        u->Length += 2;
    }
}

const char* CidName(const s_CSS_IntCID* c) { return c && c->pCIDName ? c->pCIDName : ""; }

}  // namespace

int16_t Db2GUdt(CSS_HCONN hCtlgConn, CSS_UdtRec* pBUdt)
{
    Db2Op op("cssc272u", "GUdt", "Datatype Failure");
    Db2Entry(op, __LINE__, "%s.%s.%s", pBUdt->pDBA && pBUdt->pDBA->pName ? pBUdt->pDBA->pName : "",
             CidName(pBUdt->pCid), pBUdt->Name);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBUdt), DB2_RQ_GUDT))
        return Db2Fail(op, rc, __LINE__);
    Classify(pBUdt);
    return Db2Success(op, __LINE__);
}

int16_t Db2ULst(CSS_HCONN hCtlgConn, CSS_ULCtlRec* pUdtLst)
{
    Db2Op op("cssc272u", "ULst", "Get DataTypeList Failure");
    Db2Entry(op, __LINE__, "Entered Cid=%s UDT=%s", pUdtLst->CidName, pUdtLst->UdtName);
    if (!Db2SelModeOk(op, pUdtLst->SelMode))
        return Db2Fail(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pUdtLst), DB2_RQ_ULST))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2IntUDT(s_CSSIntUdt* pInt, CSS_UdtRec* pBld, int16_t /*phase*/)
{
    Db2Op op("cssc272u", "IntUDT", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pInt ? CidName(pInt->pCid) : "", pInt && pInt->pName ? pInt->pName : "");
    if (pInt && pBld)
        pInt->SubType = pBld->SubType;
    return Db2Success(op, __LINE__);
}

int16_t Db2DdlUDT(s_CSSIntUdt* pInt, s_CSSDDL_Datatype* pBld, int16_t /*mode*/)
{
    Db2Op op("cssc272u", "DdlUDT", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pInt ? CidName(pInt->pCid) : "", pInt && pInt->pName ? pInt->pName : "");
    if (pInt && pBld) {
        static_assert(sizeof(s_Db2CS72_Udt) <= sizeof pBld->DbmsData.Area);
        auto* d = reinterpret_cast<s_Db2CS72_Udt*>(pBld->DbmsData.Area);
        d->Compare = pInt->Compare ? 'Y' : 'N';
        d->ForBit = static_cast<char>(pInt->SubType);
    }
    return Db2Success(op, __LINE__);
}

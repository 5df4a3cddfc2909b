// csscd61u - the distinct type members of the DB2 for MVS driver: GUdt, one
// type by schema and name (request 15), its source type mapped onto the
// generic types; ULst, the types matching a schema and a name, exact or
// patterns (request 36); IntUDT and DdlUDT, the release part of a type into
// the cache and into its data definition.
#include "cssd2int.h"
#include "cssd2mv.h"
#include "cssobj.h"

namespace {

const char* Str(const char* s) { return s ? s : ""; }

}  // namespace

int16_t MvsGUdt(CSS_HCONN hCtlgConn, CSS_UdtRec* pBUdt)
{
    MvsOp op(MVS_M_GUDT);
    if (const int16_t rc = MvsEnterObject(op, __LINE__, pBUdt->pDBA, pBUdt->pCid, pBUdt->Name))
        return rc;
    if (const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBUdt), MVS_RQ_GUDT))
        return MvsExit(op, rc, __LINE__);
    const s_CSSInt_DBMS_DataType* row = MvsTypeRow(pBUdt->BaseName);
    if (pBUdt->SubType == 'B') {
        const bool fixed = row->DClass == 1;
        pBUdt->Class = fixed ? 2 : 4;
        pBUdt->Datatype = fixed ? 7 : 8;
        pBUdt->DBMSIntType = fixed ? -2 : row->ICode == 12 ? -3 : -4;
    } else {
        pBUdt->Class = row->DClass;
        pBUdt->Datatype = row->DCode;
        pBUdt->DBMSIntType = row->ICode;
    }
    pBUdt->Compare = row->UCode != 0;
    pBUdt->Signed = pBUdt->Class == 6;
    if (pBUdt->DBMSIntType == 3) {
        if (pBUdt->Scale == 0)
            pBUdt->Datatype = 28;
        pBUdt->Precision = static_cast<int16_t>(pBUdt->Length);
        pBUdt->Length += 2;
    }
    return MvsExit(op, 0, __LINE__);
}

int16_t MvsULst(CSS_HCONN hCtlgConn, CSS_ULCtlRec* pUdtLst)
{
    MvsOp op(MVS_M_ULST);
    MvsEntry(op, __LINE__, "Entered Cid=%s UDT=%s", pUdtLst->CidName, pUdtLst->UdtName);
    if (const char* why = MvsNamesRefused(pUdtLst->CidName, pUdtLst->UdtName, pUdtLst->SelMode, 3))
        return MvsRefuse(op, __LINE__, pUdtLst->CidName, pUdtLst->UdtName, why);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pUdtLst), MVS_RQ_ULST), __LINE__);
}

int16_t MvsIntUDT(s_CSSIntUdt* pInt, CSS_UdtRec* pBld, int16_t /*mode*/)
{
    MvsOp op(MVS_M_INTUDT);
    MvsEntry(op, __LINE__, "%s.%s", pInt && pInt->pCid ? Str(pInt->pCid->pCIDName) : "", pInt ? Str(pInt->pName) : "");
    if (pInt && pBld) {
        pInt->SubType = pBld->SubType;
        pInt->Ccsid = pBld->Ccsid;
    }
    return MvsExit(op, 0, __LINE__);
}

int16_t MvsDdlUDT(s_CSSIntUdt* pInt, s_CSSDDL_Datatype* pBld, int16_t /*mode*/)
{
    MvsOp op(MVS_M_DDLUDT);
    MvsEntry(op, __LINE__, "%s.%s", pInt && pInt->pCid ? Str(pInt->pCid->pCIDName) : "", pInt ? Str(pInt->pName) : "");
    if (pInt && pBld) {
        s_Db2MVS61_Udt& d = MvsDdlUdt(pBld)->MVS61;
        d.Compare = pInt->Compare ? 'Y' : 'N';
        d.ForBit = static_cast<char>(pInt->SubType);
        d.Ccsid = static_cast<char>(pInt->Ccsid);
    }
    return MvsExit(op, 0, __LINE__);
}

// csscsu - user data types of the Sybase drivers (module csscs25u): one user
// type by its number (CSSGETDATATYPE, when the creator name is empty) or by
// creator and name (CSSFNDDATATYPE), tied to its base type through catalog
// services' Sybase data type table; the list of user types (ULst,
// CSSGETUDTLIST). Internalising and data definition have nothing to do (the
// SQL Server members, csscmu).
#include "cssyint.h"

namespace {

// The columns of the user type record (pSybUdtRec).
enum { U_NAME, U_TYPE, U_IDENT = 5, U_NULLS, U_CIDNAME = 10, U_UDTID };

// One row by number (the statement built): opened with the eleven columns
// of pSybUdtGet on the whole user type record, fetched with the twelve of
// pSybUdtRec into it.
int16_t ByNumber(MssCall& c, CSS_UdtRec* q, MssRec& out)
{
    MssRec in(SybListOf(c, SYB_UDTSQC)), get(SybListOf(c, SYB_UDTGET));
    get.Len = out.Len;
    in.SetInt(0, q->DBMSTypeID);
    int16_t rc = MssOpen(c, &in, get);
    if (rc == 0)
        rc = MssFetch(c, out);
    MssClose(c);
    std::memcpy(out.Buf, get.Buf, static_cast<size_t>(std::min(out.Len, get.Len)));
    return rc;
}

// The base type, then the variable-length integer (38, "intn") by its length.
void BaseType(CSS_UdtRec* q, int type)
{
    if (!MssBaseType(q, type))
        return;
    if (type == 38 && (q->Length == 1 || q->Length == 2)) {
        q->Datatype = q->Length == 2 ? 21 : 20;
        q->DBMSIntType = q->Length == 2 ? 2 : 1;
    }
    q->Signed = q->Class == 6 && q->Datatype != 20;
}

}  // namespace

int16_t SybGUdt(CSS_HCONN hCtlgConn, CSS_UdtRec* q)
{
    MssCall c('u', "GUdt", "Get Datatype Failure", hCtlgConn);
    const bool s11 = SybRel().Syb11;
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    MssEntry(c, __LINE__, s11 ? "Get Udt Entered DBAlias=%s UserType=%hd" : "Entered DBAlias=%s UserType=%hd", alias,
             q->DBMSTypeID);
    if (!c.Svc)
        return SybNoBlock(c, __LINE__);
    const char* cid = q->pCid && q->pCid->pCIDName ? q->pCid->pCIDName : "";
    bool byNumber = cid[0] == '\0';
    MssRec out(SybListOf(c, SYB_UDTREC));
    int16_t rc;
    if (byNumber) {
        if ((rc = SybStatement(c, "CSSGETDATATYPE", q->pDBA, false)) != 0)
            return rc;
        rc = ByNumber(c, q, out);
    } else {
        MssRec in(SybListOf(c, SYB_UDTFND));
        // A name longer than Sybase's names cannot be found.
        if (!in.SetText(0, cid) || !in.SetText(1, q->Name))
            return MssNotFound(c, __LINE__, "DBAlias=%s Type=%hd", alias, q->DBMSTypeID);
        if ((rc = SybStatement(c, SybRel().Names[SYB_FINDTYPE], q->pDBA, false)) != 0)
            return rc;
        rc = MssOneRow(c, &in, out);
    }
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, "DBAlias=%s Type=%hd", alias, q->DBMSTypeID);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    if (byNumber) {
        if (!MssName(out, U_NAME, q->Name, sizeof q->Name))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
        if (!MssName(out, U_CIDNAME, q->CidName, sizeof q->CidName))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CidName");
    } else {
        q->DBMSTypeID = static_cast<int16_t>(out.Int(U_UDTID));
    }
    MssUdtValues(q, out, U_NULLS);
    if (out.Int(U_IDENT) != 0)
        q->IdentValid = 1;
    BaseType(q, out.Int(U_TYPE));
    return MssSuccess(c, __LINE__, s11 ? "Get Datatype Exit" : "Exit");
}

int16_t SybULst(CSS_HCONN hCtlgConn, CSS_ULCtlRec* q)
{
    MssCall c('u', "ULst", "Get UdtList Failure", hCtlgConn);
    c.DiagTrace = true;
    MssEntry(c, __LINE__, "Entered Cid=%s UDT=%s", q->CidName, q->UdtName);
    if (!c.Svc)
        return SybNoBlock(c, __LINE__);
    MssRec in(SybListOf(c, SYB_ULTSQC)), out(SybListOf(c, SYB_ULTREC));
    int16_t rc = 0;
    if (!SybPattern(c, in, 0, q->CidName, &rc) || !SybPattern(c, in, 1, q->UdtName, &rc))
        return rc;
    in.SetInt(2, static_cast<uint8_t>(q->SelMode));
    if ((rc = SybStatement(c, "CSSGETUDTLIST", q->pDBA, true)) != 0)
        return rc;
    return MssUdtRows(c, q, in, out);
}

// csscmu - user data types of the SQL Server drivers (module csscm80u): one
// user type by its number (CSSGETDATATYPE, when the creator name is empty)
// or by creator and name (CSSFINDDATATYPE), tied to its base type through
// catalog services' data type table of the release; the list of user types
// (ULst, CSSGETUDTLIST); the internalise and data definition members, which
// have nothing to do.
#include "cssmint.h"

namespace {

// 6.5: the integer of base type 38 by its length.
void SetBaseType(CSS_UdtRec* q, int type, int len, bool mss65)
{
    if (!MssBaseType(q, type))
        return;
    if (mss65 && type == 38 && (len == 1 || len == 2)) {
        q->Datatype = len == 2 ? 21 : 20;
        q->DBMSIntType = len == 2 ? 5 : -6;
    }
    q->Signed = q->Class == 6 && q->Datatype != 20;
}

}  // namespace

void MssUdtValues(CSS_UdtRec* q, const MssRec& out, int nulls)
{
    q->Length = out.Int(2);
    q->Precision = static_cast<int16_t>(out.Int(3));
    q->Scale = static_cast<int16_t>(out.Int(4));
    if (out.Int(nulls) == 1)
        q->NullValid = 1;
    q->DBMSDftID = out.Int(nulls + 1);
    q->ReqDflt = q->DBMSDftID > 0;
    q->DBMSRulID = out.Int(nulls + 2);
    q->ReqRule = q->DBMSRulID > 0;
    q->DBMSCidID = static_cast<int16_t>(out.Int(nulls + 3));
}

bool MssBaseType(CSS_UdtRec* q, int type)
{
    CSS_DescBlk* a = MssAnchor();
    const s_CSSInt_DBMS_DataType* t = a ? a->pDTablesDbms[MssRel().Ver] : nullptr;
    if (!t)
        return false;
    while (t->DName[0] && t->TCode != type)
        ++t;
    q->Class = t->DClass;
    q->Datatype = t->DCode;
    q->DBMSIntType = t->ICode;
    size_t n = 0;
    while (n < sizeof t->DName && t->DName[n] && t->DName[n] != ' ' && n + 1 < sizeof q->BaseName)
        ++n;
    std::memcpy(q->BaseName, t->DName, n);
    q->BaseName[n] = '\0';
    return true;
}

int16_t MssGUdt(CSS_HCONN hCtlgConn, CSS_UdtRec* q)
{
    MssCall c('u', "GUdt", "Get Datatype Failure", hCtlgConn);
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    MssEntry(c, __LINE__, c.R.Mss65 ? "Get Udt Entered DBAlias=%s UserType=%hd" : "Entered DBAlias=%s UserType=%hd",
             alias, q->DBMSTypeID);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    const char* cid = q->pCid && q->pCid->pCIDName ? q->pCid->pCIDName : "";
    bool byNumber = cid[0] == '\0';
    MssRec out(c.List(MSS_UDTREC));
    int16_t rc;
    if (byNumber) {
        MssRec in(c.List(MSS_UDTSQC)), get(c.List(MSS_UDTGET));
        in.SetInt(0, q->DBMSTypeID);
        if ((rc = MssStatementFor(c, "CSSGETDATATYPE", 1, q->pDBA, false)) != 0)
            return rc;
        // Opened with the ten columns, fetched with the eleven into the same record.
        rc = MssOpen(c, &in, get);
        if (rc == 0)
            rc = MssFetch(c, get);
        MssClose(c);
        std::memcpy(out.Buf, get.Buf, static_cast<size_t>(std::min(out.Len, get.Len)));
    } else {
        MssRec in(c.List(MSS_UDTFND));
        // A name longer than the release's names cannot be found in it.
        if (!in.SetText(0, cid) || !in.SetText(1, q->Name))
            return MssNotFound(c, __LINE__, "DBAlias=%s Type=%hd", alias, q->DBMSTypeID);
        if ((rc = MssStatementFor(c, "CSSFINDDATATYPE", 2, q->pDBA, false)) != 0)
            return rc;
        rc = MssOneRow(c, &in, out);
    }
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, "DBAlias=%s Type=%hd", alias, q->DBMSTypeID);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    if (byNumber) {
        if (!MssName(out, 0, q->Name, sizeof q->Name))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
        if (!MssName(out, 9, q->CidName, sizeof q->CidName))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CidName");
    } else {
        q->DBMSTypeID = static_cast<int16_t>(out.Int(10));
    }
    MssUdtValues(q, out, 5);
    SetBaseType(q, out.Int(1), q->Length, c.R.Mss65);
    return MssSuccess(c, __LINE__, c.R.Mss65 ? "Get Datatype Exit" : "Exit Success");
}

int16_t MssULst(CSS_HCONN hCtlgConn, CSS_ULCtlRec* q)
{
    MssCall c('u', "ULst", "Get UdtList Failure", hCtlgConn);
    return MssNameList(c, "CSSGETUDTLIST", MSS_ULTSQC, MSS_ULTREC, "UDT", q->pDBA, q->hListHeap, &q->pUdtList, &q->NumRecs, q->CidName,
                       q->UdtName, q->SelMode);
}

int16_t MssUdtRows(MssCall& c, CSS_ULCtlRec* q, MssRec& in, MssRec& out)
{
    return MssNameRows(c, in, out, "UDT", q->hListHeap, &q->pUdtList, &q->NumRecs, q->CidName, q->UdtName);
}

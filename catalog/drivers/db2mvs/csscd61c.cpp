// csscd61c - the column members of the DB2 for MVS driver: GCol, a table's
// columns from the catalog (request 2) or, for a table at another location,
// as the database describes a query on it, each DB2 type mapped onto the
// generic types through catalog services' DB2 for MVS type table and
// distinct types resolved through CSSLocateUdt; ECol, labels, bit-data codes
// and default texts (request 3); IntCOL, the release part of the columns
// into the cache.
#include "cssd2int.h"
#include "cssdb2fr.h"
#include "cssd2mv.h"
#include "csscd61v.h"
#include "cssdrvx.h"
#include "cssobj.h"
#include "dssvec.h"
#include "envcgref.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* Str(const char* s) { return s ? s : ""; }

const s_CSSInt_DBMS_DataType* TypeTable()
{
    const CSS_DescBlk* anchor = CssDrvAnchor();
    return anchor ? anchor->pDTablesDbms[MvsBound().DllVer] : nullptr;
}

// The first row matching `match`, or the end row (empty name).
template <class Match>
const s_CSSInt_DBMS_DataType* FindType(const s_CSSInt_DBMS_DataType* table, Match match)
{
    static const s_CSSInt_DBMS_DataType kEnd{"", 99, 199, 0, 0, 0};
    if (!table)
        return &kEnd;
    const s_CSSInt_DBMS_DataType* row = table;
    while (row->DName[0] && !match(*row))
        ++row;
    return row;
}

const s_CSSInt_DBMS_DataType* ByName(const s_CSSInt_DBMS_DataType* table, const char* name)
{
    return FindType(table, [&](const s_CSSInt_DBMS_DataType& row) { return std::strncmp(row.DName, name, 8) == 0; });
}

void TakeRow(CSS_ColEle* e, const s_CSSInt_DBMS_DataType* row)
{
    e->Class = row->DClass;
    e->DataType = row->DCode;
    e->DBMSIntType = row->ICode;
    if (e->Class == 6)
        e->Signed = 1;
}

// Rules (b), (c) and (f): single precision, date and time lengths, LOBs.
void CommonLengths(CSS_ColEle* e)
{
    if (e->DataType == 25 && e->Len == 4) {
        e->DataType = 24;
        e->DBMSIntType = 7;
    }
    if (e->DataType == 40 || e->DataType == 42)
        e->Len = 6;
    else if (e->DataType == 43)
        e->Len = 16;
    if (e->Class == 9)
        e->Len = MvsDiff().LobLen;
}

// Step 8: the distinct type, the row of the type table, the lengths. A type
// CSSLocateUdt cannot find (7071) keeps the fetched name; any other failure
// fails the read with its code.
int16_t TypeAndLength(CSS_ColRec* r, CSS_ColEle* e, const s_CSSInt_DBMS_DataType* table)
{
    const MvsDiffRow& diff = MvsDiff();
    if (!diff.Extended) {
        // No distinct types before 6.1: the catalog's type is the column's.
        e->UserType[0] = 0;
        e->UtypeText = 1;
        r->UserTypeAvail = CSS_AVAIL_NO;
    } else if (e->UdtBuild) {
        auto* css = static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
        const s_Db261_ColRec* d = MvsColRec(e);
        const int16_t rc = css && css->pCSSLocateUdt
                               ? css->pCSSLocateUdt(r->pTbl->pDBAlias, d->UdtCid, d->UdtName, 0, &e->pUdt)
                               : static_cast<int16_t>(CSSERR_CACHENOTFND);
        if (rc == 0 && e->pUdt) {
            const s_CSSIntUdt* u = e->pUdt;
            e->Len = u->Length;
            e->Scale = u->Scale;
            e->CodePage = u->CodePage;
            std::memset(e->SysType, ' ', 8);
            const char* base = Str(u->pBaseName);
            std::memcpy(e->SysType, base, std::min<size_t>(std::strlen(base), 8));
            r->UdtActv = 1;
            e->UtypeText = 1;
        } else if (rc != CSSERR_CACHENOTFND) {
            return rc ? rc : static_cast<int16_t>(KQT_FAILED);
        } else {
            e->pUdt = nullptr;
        }
        r->UserTypeAvail = CSS_AVAIL_YES;
    }
    TakeRow(e, ByName(table, e->SysType));
    e->DBMSLen = e->Len;
    e->Len = std::min<int32_t>(e->Len, 32767);
    if (e->DBMSIntType == 3) {
        if (e->Scale == 0)
            e->DataType = 28;
        e->Precision = static_cast<int16_t>(e->Len);
        e->Len += 2;
        e->DBMSLen = e->DBMSLen / 2 + 1;
    }
    if (e->DBMSIntType == 12 && e->Len > diff.VarcharMax)
        e->DBMSIntType = -1;
    CommonLengths(e);
    if (MvsColRec(e)->ForBit == 'B') {
        if (e->Class == 1) {
            e->Class = 2;
            e->DataType = 7;
            e->DBMSIntType = -2;
        } else if (e->Class == 3) {
            e->Class = 4;
            e->DataType = 8;
            e->DBMSIntType = e->DBMSIntType == -1 ? -4 : -3;
        }
    }
    if (e->Class == 9)
        e->Len = diff.LobLen;
    return 0;
}

// The default type of the catalog's default code (DefaultType still holds
// it) and whether the column has default data, as the release reads them.
void DefaultType(CSS_ColEle* e, const MvsDiffRow& diff)
{
    const char code = static_cast<char>(e->DefaultType);
    if (code == 'Y') {
        e->DefaultType = e->Nullable ? 'N' : 'S';
        if (diff.DefaultYData)
            e->DefaultData = !e->Nullable;
        return;
    }
    for (const char* k = diff.DefaultCodes; k[0]; k += 3)
        if (k[0] == code) {
            e->DefaultType = static_cast<uint8_t>(k[1]);
            if (k[2] == '+')
                e->DefaultData = 1;
            else if (diff.Extended)
                e->DefaultData = 0;
            return;
        }
}

// Steps 9 to 12: insert and update, the default type, MustInsert, searching
// and ordering.
void Attributes(CSS_ColRec* r, CSS_ColEle* e)
{
    const s_CSS_IntTbl* t = r->pTbl;
    const CssTblFlags tf = CssTblFlagsOf(t);
    const MvsDiffRow& diff = MvsDiff();
    if (t->Type == 'T') {
        e->Insertable = tf.Insertable;
        e->Updatable = tf.Updatable && e->DefValue[0] == 'Y';
        if (diff.Extended && (e->Identity || e->Computed) && MvsColRec(e)->Generated == 'A')
            e->Insertable = e->Updatable = 0;
        r->InsertableAvail = r->UpdatableAvail = CSS_AVAIL_YES;
    } else {
        e->Insertable = e->Updatable = 1;
    }
    r->AutoUpdateAvail = CSS_AVAIL_YES;
    if (diff.Extended)
        r->IdentityAvail = CSS_AVAIL_YES;
    else
        e->AutoUpdate = 0;
    if (e->NullMode == 'Y')
        e->Nullable = 1;
    r->LabelAvail = CSS_AVAIL_UNKNOWN;
    if (diff.DefaultDataFromSize && e->DefaultSize > 0)
        e->DefaultData = 1;
    const char code = static_cast<char>(e->DefaultType);
    DefaultType(e, diff);
    r->DefaultTypeAvail = r->DefaultDataAvail = CSS_AVAIL_YES;
    // 4.1's request leaves DefaultSize 0, so only the catalog's code 'N'
    // tells a column without a default from one that has it.
    const bool noDefault = diff.MustInsert == MVS_MUST_NO_CODE ? code == 'N'
                                                                : !e->Computed && !e->AutoUpdate && !e->DefaultData;
    e->MustInsert = tf.Insertable && !e->Nullable && noDefault;
    r->MustInsertAvail = CSS_AVAIL_YES;
    const bool noType = e->Class == 99 || e->Class == 9;
    e->Searchable = !noType && e->DBMSIntType != -1 && e->DBMSIntType != -4;
    e->Orderable = !noType && !(e->DataType == 3 && e->Len >= 256);
    r->SearchableAvail = r->OrderableAvail = CSS_AVAIL_YES;
}

// One name of the describe text, always delimited (the catalog's names
// become SQL text here); an empty qualifier stays empty. False when the
// delimited name does not fit the 32-byte buffer.
bool AppendName(s_RDBConnCB* conn, std::string* text, const char* name)
{
    const std::string n = Str(name);
    if (n.empty())
        return true;
    if (n.size() + 2 + static_cast<size_t>(std::count(n.begin(), n.end(), '"')) > 31)
        return false;
    char buf[32] = {};
    if (rdbgfloc()->RDBBldDelimID(conn, n.c_str(), buf, sizeof buf) != 0)
        return false;
    *text += buf;
    return true;
}

// A table at another location: its columns as the database describes
// " select * from Q.C.T". The describe result is given back on every exit.
int16_t Described(MvsOp& op, CSS_HCONN conn, CSS_ColRec* r, const s_CSSInt_DBMS_DataType* table)
{
    const s_CSS_IntTbl* t = r->pTbl;
    const s_CSS_IntCID* cid = t->pCID;
    const char* cname = cid ? Str(cid->pCIDName) : "";
    std::string text = " select * from ";
    if (!AppendName(conn, &text, cid ? cid->pQualName : "") || !(text += ".", true) ||
        !AppendName(conn, &text, cname) || !(text += ".", true) || !AppendName(conn, &text, t->pTblName) ||
        text.size() + 1 > 96)
        return MvsRefuse(op, __LINE__, cname, Str(t->pTblName), "describe text over 96 bytes");
    auto* dsq = static_cast<DSQ_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSQ]);
    s_DSQLDescribe* desc = nullptr;
    KQT_HRTN mem{};
    const int16_t rc = dsq ? dsq->DSQLDescribe(op.Td(), conn, text.c_str(), static_cast<int16_t>(text.size()), &desc, &mem)
                           : static_cast<int16_t>(CSSERR_INFO_UNAVAIL);
    if (rc == RDB_NO_SUCH_OBJECT) {
        ENV_ThrdDesc* td = op.Td();
        std::snprintf(td->WorkBuff, sizeof td->WorkBuff, MvsDiff().DescNotFound, cname, Str(t->pTblName));
        td->Edata.ExtCode = CSSERR_CACHENOTFND;
        KqtSetToken(td->Edata.Token1, td->WorkBuff);
        return CSSERR_CACHENOTFND;
    }
    if (rc)
        return rc;
    struct Free {
        KQT_HRTN h;
        ~Free() { rdbgfloc()->RDBFreeMem(h); }
    } keep{mem};
    CSS_ColEle** next = &r->pCols;
    const int32_t n = desc ? desc->NumCols : 0;
    for (int32_t i = 0; i < n; ++i) {
        const s_DSQLDescCol& d = desc->Col[i];
        auto* e = Db2NewElement<CSS_ColEle>(r->hColHeap);
        if (!e) {
            ENV_ThrdDesc* td = op.Td();
            std::snprintf(td->WorkBuff, sizeof td->WorkBuff, MvsDiff().DescNoStorage, cname, Str(t->pTblName));
            KqtErrPush(&td->Edata, 1, DB2F_NO_STORAGE, td->WorkBuff);
            return KQT_FAILED;
        }
        std::snprintf(e->ColName, sizeof e->ColName, "%.64s", d.Name);
        const int16_t type = static_cast<int16_t>(d.SQLType);
        TakeRow(e, FindType(table, [&](const s_CSSInt_DBMS_DataType& row) { return row.ICode == type; }));
        e->DBMSLen = d.Precision;
        e->Len = std::min<int32_t>(d.Precision, 32767);
        if (e->DBMSIntType == 3) {
            e->Precision = d.Precision;
            e->Scale = d.Scale;
            if (e->Scale == 0)
                e->DataType = 28;
            e->Len = d.Precision + 2;
            e->DBMSLen = d.Precision / 2 + 1;
        }
        CommonLengths(e);
        e->Nullable = d.Nullable == 1;
        e->ColNo = static_cast<int16_t>(i + 1);
        *next = e;
        next = &e->pNext;
    }
    r->UserTypeAvail = r->LabelAvail = r->AutoUpdateAvail = r->SearchableAvail = r->OrderableAvail =
        r->MustInsertAvail = r->InsertableAvail = r->UpdatableAvail = CSS_AVAIL_NO;
    r->NumCols = static_cast<int16_t>(n);
    return 0;
}

// The entry of a column member: its table refused when there is none or no
// catalog holds its names.
int16_t EnterTable(MvsOp& op, int32_t line, const s_CSS_IntTbl* t)
{
    if (!t) {
        MvsEntry(op, line, "%s.%s.%s", "", "", "");
        return MvsRefuse(op, line, "", "", "no table");
    }
    return MvsEnterObject(op, line, t->pDBAlias, t->pCID, t->pTblName);
}

}  // namespace

const s_CSSInt_DBMS_DataType* MvsTypeRow(const char* name)
{
    return ByName(TypeTable(), name);
}

const s_CSSInt_DBMS_DataType* MvsTypeRowOfCode(int16_t tcode)
{
    return FindType(TypeTable(), [&](const s_CSSInt_DBMS_DataType& row) { return row.TCode == tcode; });
}

int16_t MvsGCol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol)
{
    MvsOp op(MVS_M_GCOL);
    const s_CSS_IntTbl* t = pBCol->pTbl;
    if (const int16_t rc = EnterTable(op, __LINE__, t))
        return rc;
    const s_CSSInt_DBMS_DataType* table = TypeTable();
    if (CssTblFlagsOf(t).RemoteObj)
        return MvsExit(op, Described(op, hCtlgConn, pBCol, table), __LINE__);
    if (const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBCol), MVS_RQ_GCOL))
        return MvsExit(op, rc, __LINE__);
    for (CSS_ColEle* e = pBCol->pCols; e; e = e->pNext) {
        if (const int16_t rc = TypeAndLength(pBCol, e, table)) {
            pBCol->pCols = nullptr;   // no column cached with its type unresolved
            pBCol->NumCols = 0;
            return MvsExit(op, rc, __LINE__);
        }
        Attributes(pBCol, e);
    }
    return MvsExit(op, 0, __LINE__);
}

int16_t MvsECol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol)
{
    MvsOp op(MVS_M_ECOL);
    if (const int16_t rc = EnterTable(op, __LINE__, pBCol->pTbl))
        return rc;
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBCol), MVS_RQ_ECOL), __LINE__);
}

int16_t MvsIntCOL(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, CSS_ColRec* pBld, int16_t mode)
{
    MvsOp op(MVS_M_INTCOL);
    MvsEntry(op, __LINE__, "%s.%s", pRef && pRef->pCID ? Str(pRef->pCID->pCIDName) : "",
             pRef ? Str(pRef->pTblName) : "");
    if (!pInt || !pBld || (mode != 0 && mode != 1))
        return MvsExit(op, 0, __LINE__);
    CSS_ColEle* e = pBld->pCols;
    for (int16_t i = 0; i < pInt->NumCols && e; ++i, e = e->pNext) {
        s_CSS_IntAuxCol* aux = pInt->Col[i].pAuxData;
        if (!aux)
            continue;
        s_Db261_Col& c = *MvsAuxCol(aux->DBMS);
        const s_Db261_ColRec& d = *MvsColRec(e);
        if (mode == 1) {
            // published columns: the data definition member copies it on
            // other threads, under the record mutex
            CssDriverPartWrite([&] { c.ForBit = d.ForBit; });
            continue;
        }
        if (!MvsDiff().Extended)
            continue;   // no identity attributes or LOB parts before 6.1
        // A text not kept leaves its pointer null; the column stays cached.
        memgfloc()->MemSinkString(d.StartVal, &c.pStartVal);
        memgfloc()->MemSinkString(d.MinVal, &c.pMinVal);
        memgfloc()->MemSinkString(d.MaxVal, &c.pMaxVal);
        c.Increment = d.Increment;
        c.Cache = d.Cache;
        c.Cycle = d.Cycle;
        c.Order = d.Order;
        c.Generated = d.Generated;
        c.pLobParts = d.pLobParts;
    }
    return MvsExit(op, 0, __LINE__);
}

// ---- the data definition of the columns ---------------------------------------------------
namespace {

s_CSSDDL_Definitions* DdlDefs(MvsOp& op)
{
    auto* tb = static_cast<CSS_ThrdBlk*>(op.Td()->pCssTb);
    return tb ? tb->pDDLDef : nullptr;
}

// The table space of a LOB part as a data definition object, on the
// request's table space list.
s_CSSDDL_Tablespace* DdlSpace(MvsOp& op, const s_CSSIntTsp* t)
{
    auto* d = static_cast<s_CSSDDL_Tablespace*>(Db2DdlPart(op.Td(), sizeof(s_CSSDDL_Tablespace), "DDLTablespace"));
    if (!d)
        return nullptr;
    const s_CSS_IntDBAlias* a = t->pDBAlias;
    d->pDBAlias = a ? a->pName : nullptr;
    d->pCid = t->pCid;
    d->pName = t->pName;
    d->DBMSType = a ? a->DBMSType : 0;
    d->DBMSDLLVer = a ? a->DBAliasDBMSDLLVer : 0;
    s_Db2MVS61_Tsp& m = d->DbmsData.MVS61;
    const s_CSSInt_MVSTsp& s = t->DBMS.DB261;
    m.pDbname = t->pDBName;
    m.Implicit = t->Implicit;
    m.NumParts = s.NumParts;
    m.SegSize = s.SegSize;
    m.Close = s.Close;
    m.Erase = s.Erase;
    m.LockRule = s.LockRule;
    m.LockMax = s.LockMax;
    m.pBPname = s.pBPname;
    m.PgSize = s.PgSize;
    m.DsSize = s.DsSize;
    m.NumTables = s.NumTables;
    m.MaxRows = s.MaxRows;
    m.LockPart = s.LockPart;
    m.Log = s.Log;
    m.Status = s.Status;
    m.MemCluster = s.MemCluster;
    m.Large = s.Large;
    m.Lob = s.Lob;
    m.CcsId = s.CcsId;
    s_CSSDDL_MVSTbsPart** next = &m.pPartition;
    for (const s_CSSINT_MVSTbsPart* p = s.pPartition; p; p = p->pNext) {
        auto* q = static_cast<s_CSSDDL_MVSTbsPart*>(Db2DdlPart(op.Td(), sizeof(s_CSSDDL_MVSTbsPart), "DDLTbsPart"));
        if (!q)
            return nullptr;
        q->PartId = p->PartId;
        q->PriQty = p->PriQty;
        q->SecQty = p->SecQty;
        q->FreePage = p->FreePage;
        q->PctFree = p->PctFree;
        q->Compress = p->Compress;
        q->GbpCache = p->GbpCache;
        q->TrackMod = p->TrackMod;
        q->pICid = p->pICid;
        q->pIName = p->pIName;
        q->pVcatName = p->pVcatName;
        q->pStgName = p->pStgName;
        *next = q;
        next = &q->pNext;
    }
    if (s_CSSDDL_Definitions* defs = DdlDefs(op); defs && defs->pEndSpc) {
        *defs->pEndSpc = d;
        defs->pEndSpc = &d->pNext;
        ++defs->Cnt.CntSpc;
    }
    return d;
}

// The auxiliary index of a LOB part as a data definition object, on the
// request's index list. Its storage part is the index member's.
s_CSSDDL_Index* DdlAuxIndex(MvsOp& op, const s_CSSIntIdx* x, s_CSSDDL_Table* tbl)
{
    auto* d = static_cast<s_CSSDDL_Index*>(Db2DdlPart(op.Td(), sizeof(s_CSSDDL_Index), "DDLIndex"));
    if (!d)
        return nullptr;
    d->ColCount = 0;
    d->pTbl = tbl;
    d->DBMSType = tbl ? tbl->DBMSType : 0;
    d->DBMSDLLVer = tbl ? tbl->DBMSDLLVer : 0;
    d->NameOpt = x->SysName ? 'S' : 'E';
    d->Unique = x->UniqueFlag ? 'Y' : 'N';
    d->pUserId = x->pCreatorID;
    d->pName = x->pIndexName;
    if (s_CSSDDL_Definitions* defs = DdlDefs(op); defs && defs->pEndIdx) {
        *defs->pEndIdx = d;
        defs->pEndIdx = &d->pNext;
        ++defs->Cnt.CntIdx;
    }
    return d;
}

// A column's LOB parts as data definition parts, in order.
bool DdlLobParts(MvsOp& op, const s_Db261_Col& from, s_Db2MVS61_Col& to, s_CSSDDL_Table* tbl)
{
    s_CSSDDL_MVSDB2LobPart** next = &to.pLobParts;
    for (const s_CSSINT_MVSDB2LobPart* p = from.pLobParts; p; p = p->pNext) {
        auto* q = static_cast<s_CSSDDL_MVSDB2LobPart*>(Db2DdlPart(op.Td(), sizeof(s_CSSDDL_MVSDB2LobPart), "DDLLobPart"));
        if (!q)
            return false;
        q->PartitionNumber = p->PartitionNumber;
        q->pDBName = p->pDBName;
        q->pTSName = p->pTSName;
        q->pAuxTblCreatorID = p->pAuxTblCreatorID;
        q->pAuxTblName = p->pAuxTblName;
        q->pIXCreatorID = p->pIXCreatorID;
        q->pIXName = p->pIXName;
        *next = q;
        next = &q->pNext;
        const MvsLobLinks links = MvsLobPartLinks(p);
        if (links.Space && !(q->pTablespace = DdlSpace(op, links.Space)))
            return false;
        if (links.Index && !(q->pIndex = DdlAuxIndex(op, links.Index, tbl)))
            return false;
    }
    return true;
}

}  // namespace

int16_t MvsDdlCOL(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, s_CSSDDL_Column* pBld, int16_t /*mode*/)
{
    MvsOp op(MVS_M_DDLCOL);
    MvsEntry(op, __LINE__, "%s.%s", pRef && pRef->pCID ? Str(pRef->pCID->pCIDName) : "",
             pRef ? Str(pRef->pTblName) : "");
    if (!pInt || !pRef || !pBld)
        return MvsExit(op, 0, __LINE__);
    const s_CSSDDL_Definitions* defs = DdlDefs(op);
    const bool fieldProcs = defs && defs->FieldProc;
    s_CSSDDL_Column* d = pBld;
    for (int16_t i = 0; i < pRef->CntCols && i < pInt->NumCols && d; ++i, d = d->pNext) {
        const s_CSSIntCol& col = pInt->Col[i];
        if (!col.pAuxData)
            continue;
        const s_Db261_Col& from = *MvsAuxCol(col.pAuxData->DBMS);
        s_Db2MVS61_Col& to = MvsDdlCol(d)->MVS61;
        to.ForBit = CssDriverPartRead([&] { return from.ForBit; });   // written by attribute fetches
        if (fieldProcs) {
            to.pFieldProc = from.pFieldProc;
            to.pFieldParm = from.pFieldParm;
        }
        if (!MvsDiff().Extended)
            continue;   // MVS51 and MVS41 hold only ForBit and the field procedure
        to.Generated = from.Generated;
        if (d->Ident) {
            auto* id = static_cast<s_CSSDDL_DB2IdentityCol*>(Db2DdlPart(op.Td(), sizeof(s_CSSDDL_DB2IdentityCol), "DB2IdentityCol"));
            if (!id)
                return MvsExit(op, CSSERR_CREDDLERR, __LINE__);
            Db2CopyIdentity(from, id);
            to.pIdentity = id;
        }
        if (col.Class == 9 && !DdlLobParts(op, from, to, d->pTbl))
            return MvsExit(op, CSSERR_CREDDLERR, __LINE__);
    }
    return MvsExit(op, 0, __LINE__);
}

// cssc272c - the column operations of the DB2 UDB driver: a table's columns
// (GCol, request 2) with each DB2 type code turned into the generic type,
// class and attribute flags through catalog services' DB2 data type table
// and distinct types resolved through CSSLocateUdt; the extended attributes
// (ECol, request 3); their DB2 part into the cached columns (IntCOL) and
// into the column objects (DdlCOL).
//
// Three forms by release: 7.20's (7.20, 7.10); 6.10's, without identity or
// generated columns (6.10, 5.20); 5.00's, 6.10's without DATALINK columns
// and with the distinct type in the element's 5.00 part.
#include "cssdb2fr.h"
#include "cssdbint.h"
#include "cssobj.h"
#include "kqterr.h"

#include <algorithm>
#include <cstring>

namespace {

enum class ColForm { F720, F610, F500 };

ColForm FormOf()
{
    const Db2Release& r = Db2Bound();
    if (r.DllVer == DBMSDLLVER_DB2UDB_0500)
        return ColForm::F500;
    return r.Forms610 ? ColForm::F610 : ColForm::F720;
}

// The distinct type's schema and name as the column read left them: 5.00's
// part has no DATALINK bytes before them.
void UdtNamesOf(CSS_ColEle* e, const char** cid, const char** name)
{
    if (FormOf() == ColForm::F500) {
        *cid = Db2Col500(e)->UdtCid;
        *name = Db2Col500(e)->UdtName;
    } else {
        *cid = Db2Col(e)->UdtCid;
        *name = Db2Col(e)->UdtName;
    }
}

const s_CSSInt_DBMS_DataType* TypeTable()
{
    void* anchor = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    return anchor ? static_cast<CSS_DescBlk*>(anchor)->pDTablesDbms[Db2Bound().DllVer] : nullptr;
}

// A distinct type's length, precision, scale, code page and base type; false
// with the code of a failing lookup that must fail the read (-1, 7500): a
// type not in the catalog leaves the column as fetched.
bool ResolveUdt(CSS_ColRec* r, CSS_ColEle* e, int16_t* rc)
{
    auto* css = static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    s_CSSIntUdt* udt = nullptr;
    const char* cid = nullptr;
    const char* name = nullptr;
    UdtNamesOf(e, &cid, &name);
    const int16_t got = css && css->pCSSLocateUdt && r->pTbl
                            ? css->pCSSLocateUdt(r->pTbl->pDBAlias, cid, name, 0, &udt)
                            : static_cast<int16_t>(CSSERR_INFO_UNAVAIL);
    if (got == KQT_FAILED || got == DB2_DBMS_ERROR) {
        *rc = got;
        return false;
    }
    if (got || !udt)
        return true;
    e->Len = udt->Length;
    e->Precision = udt->Precision;
    e->DBMSLen = e->Precision / 2 + 1;
    e->Scale = udt->Scale;
    e->CodePage = udt->CodePage;
    // The base type's name left-justified in 18 blanks, no terminator among
    // them: a name shorter than the catalog's padded 18 still finds its row.
    std::memset(e->SysType, ' ', 18);
    if (udt->pBaseName)
        std::memcpy(e->SysType, udt->pBaseName, strnlen(udt->pBaseName, 18));
    r->UdtActv = 1;
    e->UtypeText = 1;
    return true;
}

// Class, generic type and DB2 type of the element's 18-character type code,
// and what follows from them.
void MapType(CSS_ColRec* r, CSS_ColEle* e, const s_CSSInt_DBMS_DataType* row)
{
    e->Class = row->DClass;
    e->DataType = row->DCode;
    e->DBMSIntType = row->ICode;
    if (e->Class == 6)
        e->Signed = 1;
    if (e->DBMSIntType == 3 && !e->UtypeText) {
        if (e->Scale == 0)
            e->DataType = 28;
        e->Precision = static_cast<int16_t>(e->Len);
        // 7.20 keeps the packed length. The earlier releases halve the
        // length the column read left, which it never sets: 1, as those
        // releases give it.
        e->DBMSLen = FormOf() == ColForm::F720 ? e->Precision / 2 + 1 : e->DBMSLen / 2 + 1;
        e->Len += 2;
    } else if (e->DBMSIntType != 3) {
        e->DBMSLen = e->Len;
        e->Len = std::min<int32_t>(e->Len, 32767);
    }
    if (e->DataType == 40 || e->DataType == 42)
        e->Len = 6;
    else if (e->DataType == 43)
        e->Len = 16;
    if (e->Class == 1 && e->CodePage == 0) {
        e->Class = 2;
        e->DataType = 7;
        e->DBMSIntType = -2;
    } else if (e->Class == 3 && e->CodePage == 0) {
        e->Class = 4;
        e->DataType = 8;
        e->DBMSIntType = e->DBMSIntType == -1 ? -4 : -3;
    }
    if (e->Class == 9) {
        r->LobColSeq = 1;
        e->Len = 32;
    }
}

// The attribute flags of a column of the request's table. The 6.10 form
// knows no identity or generated columns: such a column keeps the table's
// rights, AutoUpdate clear, and the identity attributes are not delivered.
void SetFlags(CSS_ColRec* r, CSS_ColEle* e)
{
    const bool generated = FormOf() == ColForm::F720;
    const s_CSS_IntTbl* t = r->pTbl;
    const CssTblFlags tf = t ? CssTblFlagsOf(t) : CssTblFlags{};
    if (t && t->Type == 'T') {
        e->Insertable = tf.Insertable;
        e->Updatable = tf.Updatable;
        r->InsertableAvail = r->UpdatableAvail = 1;
    } else {
        e->Insertable = e->Updatable = 1;
    }
    e->Nullable = e->NullMode == 'Y';
    if (!generated) {
        e->AutoUpdate = 0;
    } else if (e->Identity || e->Computed) {
        e->AutoUpdate = 1;
        e->Insertable = e->Updatable = Db2Col(e)->Generated != 'A';
    }
    r->AutoUpdateAvail = 1;
    if (generated)
        r->IdentityAvail = 1;
    e->DefaultType = e->DefaultSize > 0 ? 'V' : ' ';
    e->DefaultData = e->DefaultSize > 0;
    r->DefaultTypeAvail = r->DefaultDataAvail = 1;
    if (t && tf.Insertable && !e->Nullable && (!generated || (!e->Computed && !e->AutoUpdate)) && e->DefaultSize == 0)
        e->MustInsert = 1;
    r->MustInsertAvail = 1;
    r->LabelAvail = 0;
    const bool lobOrNone = e->Class == 99 || e->Class == 9;
    e->Searchable = !lobOrNone && e->DBMSIntType != -1 && e->DBMSIntType != -4;
    e->Orderable = !lobOrNone && !(e->DataType == 3 && e->Len >= 256);
    r->SearchableAvail = r->OrderableAvail = 1;
}

const s_CSS_IntTbl* TblOf(const CSS_ColRec* r) { return r->pTbl; }

void EntryOf(Db2Op& op, int32_t line, const s_CSS_IntTbl* t)
{
    Db2EntryOf(op, line, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr, t ? t->pTblName : nullptr);
}

}  // namespace

const s_CSSInt_DBMS_DataType* Db2TypeRow(const char* name18)
{
    const s_CSSInt_DBMS_DataType* row = TypeTable();
    while (row && row->DName[0] && std::memcmp(row->DName, name18, 18) != 0)
        ++row;
    static const s_CSSInt_DBMS_DataType kNone{{}, 99, 199, 0, 0, 0};
    return row ? row : &kNone;
}

int16_t Db2GCol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol)
{
    Db2Op op("cssc272c", "GCol", "Get BaseCols Failure");
    EntryOf(op, __LINE__, TblOf(pBCol));
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBCol), DB2_RQ_GCOL))
        return Db2Fail(op, rc, __LINE__);
    for (CSS_ColEle* e = pBCol->pCols; e; e = e->pNext) {
        int16_t rc = 0;
        if (e->UdtBuild && !ResolveUdt(pBCol, e, &rc)) {
            pBCol->pCols = nullptr;   // nothing cached with a type left unresolved
            pBCol->NumCols = 0;
            return Db2Fail(op, rc, __LINE__);
        }
        pBCol->UserTypeAvail = 1;
        MapType(pBCol, e, Db2TypeRow(e->SysType));
        SetFlags(pBCol, e);
    }
    return Db2Success(op, __LINE__);
}

int16_t Db2ECol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol)
{
    Db2Op op("cssc272c", "ECol", "Get ExtCols Failure");
    EntryOf(op, __LINE__, TblOf(pBCol));
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBCol), DB2_RQ_ECOL))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

namespace {

// Sinks `text` into *out; false with -1 and 7058 naming the field.
bool SinkOr7058(Db2Op& op, const char* text, const char** out, const char* field)
{
    if (memgfloc()->MemSinkString(text, out) == 0)
        return true;
    KqtErrPush(&op.Td()->Edata, 1, 7058, field);
    return false;
}

// Mode 1, an attribute fetch of published columns: the data definition
// member copies these on other threads, so they are stored under the record
// mutex. The partitioning key is counted anew on every extended read, never
// added to the last count.
void KeepFetched(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, CSS_ColRec* pBld)
{
    const bool dataLinks = FormOf() != ColForm::F500;   // 5.00's parts have no DATALINK bytes
    CssDriverPartWrite([&] {
        int16_t partKeys = 0;
        CSS_ColEle* e = pBld->pCols;
        for (int16_t i = 0; i < pInt->NumCols && e; ++i, e = e->pNext) {
            s_CSS_IntAuxCol* aux = pInt->Col[i].pAuxData;
            if (!aux)
                continue;
            s_D272_Col* to = Db2Col(aux);
            const s_D272_ColRec* from = Db2Col(e);
            to->Logged = from->Logged;
            to->Compact = from->Compact;
            to->PartKeySeq = from->PartKeySeq;
            partKeys += from->PartKeySeq > 0;
            if (dataLinks)
                std::memcpy(&to->DL_Type, &from->DL_Type, 7);
        }
        if (pRef)
            pRef->PartKeyCnt = partKeys;
    });
}

}  // namespace

int16_t Db2IntCOL(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, CSS_ColRec* pBld, int16_t mode)
{
    Db2Op op("cssc272c", "IntCOL", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pRef && pRef->pCID && pRef->pCID->pCIDName ? pRef->pCID->pCIDName : "",
             pRef && pRef->pTblName ? pRef->pTblName : "");
    // 6.10 and 5.00 have no identity data to keep: their mode 0 changes nothing.
    if (!pInt || !pBld || (mode != 0 && mode != 1) || (mode == 0 && FormOf() != ColForm::F720))
        return Db2Success(op, __LINE__);
    if (mode == 1) {
        KeepFetched(pInt, pRef, pBld);
        return Db2Success(op, __LINE__);
    }
    CSS_ColEle* e = pBld->pCols;
    for (int16_t i = 0; i < pInt->NumCols && e; ++i, e = e->pNext) {
        s_CSS_IntAuxCol* aux = pInt->Col[i].pAuxData;
        if (!aux)
            continue;
        s_D272_Col* to = Db2Col(aux);
        const s_D272_ColRec* from = Db2Col(e);
        to->Increment = from->Increment;
        to->Cache = from->Cache;
        to->Cycle = from->Cycle;
        to->Order = from->Order;
        to->Generated = from->Generated;
        if (!SinkOr7058(op, from->StartVal, &to->pStartVal, "StartVal") ||
            !SinkOr7058(op, from->MinVal, &to->pMinVal, "MinVal") ||
            !SinkOr7058(op, from->MaxVal, &to->pMaxVal, "MaxVal"))
            return Db2Fail(op, KQT_FAILED, __LINE__);
        if (e->Computed)
            pInt->ColChkActv = 1;
    }
    return Db2Success(op, __LINE__);
}

namespace {

// The table object's partitioning key list with room for the table's count
// of key columns; null when it has none or on failure (`*failed`).
s_CSSDDL_Tableclscol* PartKeyList(Db2Op& op, const s_CSS_IntTbl* t, s_CSSDDL_Column* first, bool* failed)
{
    *failed = false;
    const int16_t cnt = CssDriverPartRead([t] { return t->PartKeyCnt; });   // written by attribute fetches
    if (cnt <= 0)
        return nullptr;
    const size_t size = offsetof(s_CSSDDL_Tableclscol, pColName) + static_cast<size_t>(cnt) * sizeof(char*);
    auto* list = static_cast<s_CSSDDL_Tableclscol*>(Db2DdlPart(op.Td(), size, "DDLTblClsCols"));
    if (!list) {
        *failed = true;
        return nullptr;
    }
    list->ColCnt = cnt;
    if (first->pTbl)
        Db2DdlTbl(first->pTbl)->pPartKeyCol = list;
    return list;
}

// A generated column's expression and an identity column's record (from
// the data definition heap); false when the record cannot be had.
bool KeepGenerated(Db2Op& op, const s_D272_Col* from, bool ident, s_Db2CS72_Col* to)
{
    to->Generated = from->Generated;
    to->LenVCol = from->LenVCol;
    to->pVirtCol = from->pVCol;
    if (!ident)
        return true;
    auto* id = static_cast<s_CSSDDL_DB2IdentityCol*>(Db2DdlPart(op.Td(), sizeof(s_CSSDDL_DB2IdentityCol), "DB2IdentityCol"));
    if (!id)
        return false;
    Db2CopyIdentity(*from, id);
    to->pIdentity = id;
    return true;
}

// A partitioning key column's name into its position of the list; a
// position outside the list (a count from an older read) is ignored.
void PutPartKeyName(s_CSSDDL_Tableclscol* keys, int16_t seq, const char* name)
{
    if (keys && seq >= 1 && seq <= keys->ColCnt)
        keys->pColName[seq - 1] = name;
}

}  // namespace

int16_t Db2DdlCOL(s_CSS_IntColArray* pInt, s_CSS_IntTbl* pRef, s_CSSDDL_Column* pBld, int16_t /*mode*/)
{
    Db2Op op("cssc272c", "DdlCOL", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pRef && pRef->pCID && pRef->pCID->pCIDName ? pRef->pCID->pCIDName : "",
             pRef && pRef->pTblName ? pRef->pTblName : "");
    if (!pInt || !pRef || !pBld)
        return Db2Success(op, __LINE__);
    bool failed = false;
    s_CSSDDL_Tableclscol* keys = PartKeyList(op, pRef, pBld, &failed);
    if (failed)
        return Db2Fail(op, CSSERR_CREDDLERR, __LINE__);
    const bool dataLinks = FormOf() != ColForm::F500;   // 5.00's column objects have no DATALINK bytes
    s_CSSDDL_Column* d = pBld;
    for (int16_t i = 0; i < pInt->NumCols && d; ++i, d = d->pNext) {
        const s_CSSIntCol& col = pInt->Col[i];
        if (!col.pAuxData)
            continue;
        const s_D272_Col* from = Db2Col(col.pAuxData);
        s_Db2CS72_Col* to = Db2DdlCol(d);
        // written by attribute fetches: copied under the record mutex
        const int16_t seq = CssDriverPartRead([&] {
            to->Logged = from->Logged;
            to->Compact = from->Compact;
            if (dataLinks)
                std::memcpy(&to->DL_Type, &from->DL_Type, 7);
            return from->PartKeySeq;
        });
        // 6.10 and 5.00 have no generated or identity columns.
        if (FormOf() == ColForm::F720 && !KeepGenerated(op, from, d->Ident, to))
            return Db2Fail(op, CSSERR_CREDDLERR, __LINE__);
        PutPartKeyName(keys, seq, col.pColName);
    }
    return Db2Success(op, __LINE__);
}

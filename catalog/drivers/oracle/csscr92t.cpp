// csscr92t - tables, table lists and view texts of the Oracle catalog
// driver: GTbl (one object looked up and classified: table, view or
// synonym, with the table's property bits), TLst (tables, views and
// synonyms by creator and name patterns), VTxt (a view's create text
// rebuilt from the cache and the catalog) and IntTBL (the table spaces of a
// table's storage detail linked to the cache's entries).
#include "csscr92.h"

#include <cstdio>

namespace {

// The fields a release's own table part shares with 9.2.0's: all but the
// log groups and compression; 8.1.5's also the partition base and the
// partition LOB flag, which 8.0.3's part has not (or in a form of its own).
template <class To, class From>
void AuxFields(To* t, const From* f)
{
    // The requires test is settled at compile time: the assignment is compiled in where both
    // layouts have the field with types that convert, and dropped otherwise, so the target keeps
    // what it held.
    if constexpr (requires { t->pPartBase = f->pPartBase; })
        t->pPartBase = f->pPartBase;
    if constexpr (requires { t->PLobSeg = f->PLobSeg; })
        t->PLobSeg = f->PLobSeg;
    // From here on the fields must exist in both layouts or the template does not compile. The
    // same list serves reading and writing back, so a field left out of it is lost in both
    // directions.
    t->pTBSpace = f->pTBSpace;
    t->pCluster = f->pCluster;
    t->pIOTName = f->pIOTName;
    t->pTblSpc = f->pTblSpc;
    t->pCls = f->pCls;
    t->PkdOBid = f->PkdOBid;
    t->KeyOBid = f->KeyOBid;
    t->PctFree = f->PctFree;
    t->PctUsed = f->PctUsed;
    t->InitTran = f->InitTran;
    t->MaxTran = f->MaxTran;
    t->InitExt = f->InitExt;
    t->NextExt = f->NextExt;
    t->QInitExt = f->QInitExt;
    t->QNextExt = f->QNextExt;
    t->TsBlkSize = f->TsBlkSize;
    t->MinExt = f->MinExt;
    t->MaxExt = f->MaxExt;
    t->PctIncr = f->PctIncr;
    t->FreeList = f->FreeList;
    t->FreeLGrp = f->FreeLGrp;
    t->Parallel = f->Parallel;
    t->ParaInst = f->ParaInst;
    t->ClsObjId = f->ClsObjId;
    t->SpcObjId = f->SpcObjId;
    t->TblProp = f->TblProp;
    t->TblFlag = f->TblFlag;
    t->ObjFlag = f->ObjFlag;
    t->pIOTBase = f->pIOTBase;
    t->pIOTOver = f->pIOTOver;
    t->pLOBDesc = f->pLOBDesc;
    t->pVueCName = f->pVueCName;
    t->ChkCount = f->ChkCount;
    t->Cache = f->Cache;
    t->TblType = f->TblType;
    t->Logged = f->Logged;
    t->BufPool = f->BufPool;
    t->LobSeg = f->LobSeg;
}

// Columns of the records (in list order).
enum { GoType, GoStatus, GoRemoteType, GoSynType, GoCidNum, GoObjNum, GoTblProp, GoRCreator, GoRObject, GoRLink };
enum { GiCidNum, GiCidName, GiObjName };
enum { TlCreator, TlTable, TlType, TlRowCount };
enum { TiType1, TiType2, TiType3, TiCid, TiTbl };
enum { VeLen, VeChkName };


void CopyName(char* out, std::string_view s)
{
    // Callers pass names within the field (30 of 65 characters).
    std::memcpy(out, s.data(), s.size());
    // A string_view carries no zero of its own, so it is added here; out needs room for s.size() +
    // 1 bytes.
    out[s.size()] = '\0';
}

// The table property bits as GTbl classifies them; later tests override.
void Classify(s_AuxOra92* aux, int32_t prop)
{
    // The type tests run in rising order and the last match wins, while the LOB flags are set
    // apart from them. So 0x8A0 gives 'P' first, then 'O' for 0x80, and PLobSeg stays 'Y' if the
    // release has partition LOBs.
    aux->TblProp = prop;
    // All three letters start at 'N', so nothing an earlier use left in the area survives a
    // property value without the bits.
    aux->TblType = aux->LobSeg = aux->PLobSeg = 'N';
    if (prop & 0x20) {
        aux->TblType = 'P';
        if ((prop & 0x800) && OraRel().PartLobs)
            aux->PLobSeg = 'Y';
    }
    if (prop & 0x40)
        aux->TblType = 'I';
    if (prop & 0x80)
        aux->TblType = 'O';
    if (prop & 0x400)
        aux->TblType = 'C';
    if (prop & 0x40000)
        aux->LobSeg = 'Y';
}

// Fills the answer for types 'P' and 'T', both reported as 'T'. For a virtual table no row was
// fetched: the record still holds zeros, which give property 0 and creator number 0, hence not
// updatable.
void AsTable(CSS_TblRec* rec, s_AuxOra92* aux, const OraRec& row, bool virt)
{
    CSS_ObjRec* o = rec->pBldObj;
    o->Type = rec->Type = 'T';
    rec->Status = 'V';
    Classify(aux, row.Int(GoTblProp));
    const bool owned = row.Int(GoCidNum) != 0;
    rec->Updatable = rec->Insertable = rec->Deletable = owned;
    // RowCountAvail is the lasting effect here, since LabelAvail gets the same value for every
    // table below. For other tables RowCountAvail stays as the caller passed it.
    if (!owned && virt)
        rec->LabelAvail = rec->RowCountAvail = CSS_AVAIL_NO;
    rec->UpdatableAvail = rec->InsertableAvail = rec->DeletableAvail = CSS_AVAIL_YES;
    rec->LabelAvail = CSS_AVAIL_NO;
    rec->BaseTblAvail = CSS_AVAIL_NO;
    rec->TrigCntAvail = CSS_AVAIL_UNKNOWN;
}

// Status 'X' in the row becomes 'I', anything else 'V'. The status comes by value because
// rec->Status, where the caller reads it, is overwritten here.
void AsView(CSS_TblRec* rec, char status)
{
    rec->pBldObj->Type = rec->Type = 'V';
    rec->Status = status == 'X' ? 'I' : 'V';
    rec->Updatable = rec->Insertable = rec->Deletable = 0;
    rec->UpdatableAvail = rec->InsertableAvail = rec->DeletableAvail = CSS_AVAIL_UNKNOWN;
    rec->LabelAvail = rec->RowCountAvail = CSS_AVAIL_NO;
}

}  // namespace

// A release with a layout of its own works on the copy w_, filled here from the area; otherwise p_
// points straight into the area and no copying takes place.
OraAuxWork::OraAuxWork(s_CSS_IntAuxTbl* a, bool readOnly)
    : a_(a), readOnly_(readOnly), p_(OraRel().Aux8 || OraRel().Aux8i ? &w_ : OraAux(a))
{
    if (OraRel().Aux8)
        AuxFields(&w_, OraAux8(a));
    else if (OraRel().Aux8i)
        AuxFields(&w_, OraAux8i(a));
}

// Carries changes made in w_ back to the release's own layout; until it runs, the area of such a
// release is unchanged. With neither flag set there is nothing to do, as p_ was the area itself.
void OraAuxWork::Put()
{
    if (readOnly_)
        return;
    if (OraRel().Aux8)
        AuxFields(OraAux8(a_), &w_);
    else if (OraRel().Aux8i)
        AuxFields(OraAux8i(a_), &w_);
}

// Takes one row from PrcGetObject, stores the names and numbers it yields, then lets the type
// letter choose how the rest of the record is filled. A missing row, a name too long and an
// unknown type letter all end as not found.
int16_t OraGTbl(CSS_HCONN conn, CSS_TblRec* rec)
{
    OraCall c('t', "GTbl", "Get BaseTable Failure", conn);
    CSS_ObjRec* o = rec->pBldObj;
    // Missing names become empty strings, since these pointers go to the trace format, strcmp and
    // strlen.
    const char* alias = o->pDBA && o->pDBA->pName ? o->pDBA->pName : "";
    const char* cid = o->pCID && o->pCID->pCIDName ? o->pCID->pCIDName : "";
    const char* name = o->OName;
    OraEntry(c, __LINE__, Ora8iTexts() ? "Get BaseTable Entered DBAlias=%s Cid=%s Obj=%s" : "%s.%s.%s", alias, cid, name);
    if (Ora8iTexts() || OraRel().AuxByETbl)
        c.ExitText = "Get BaseTable Exit";
    // 7.3's table part is written by ETbl alone: here a copy is classified.
    s_CSS_IntAuxTbl scratch{};
    // With AuxByETbl set, the classification lands in scratch and is dropped on return;
    // rec->TblAux is left untouched.
    s_CSS_IntAuxTbl* const part = OraRel().AuxByETbl ? &scratch : &rec->TblAux;
    part->DBMSType = DBMS_ORACLE;
    part->DBMSRel = OraRel().DllVer;
    OraAuxWork work(part);
    s_AuxOra92* aux = work.Get();
    c.Owner = o->pDBA ? o->pDBA->pStoredProcQual : nullptr;
    OraRec out(OraTblRec);
    // The creator must be exactly SYS and the name must start with V$, in capitals: SYS.V$SESSION
    // qualifies, SYS.v$session goes through the catalog call.
    const bool virt = std::strcmp(cid, "SYS") == 0 && std::strncmp(name, "V$", 2) == 0;
    // A virtual table reaches the switch with this preset type and so takes the table branch.
    char type = 'P';
    if (virt) {
        // The database's own views of its state: no catalog call.
        o->VirtTable = 1;
        CopyName(rec->CName, cid);
        CopyName(rec->TName, name);
    } else {
        // The procedure takes 30 characters a name: a longer one names no object.
        if (std::strlen(cid) > kOraNameMax || std::strlen(name) > kOraNameMax)
            return OraNotFound(c, __LINE__, "Cid=%s,Tbl=%s", cid, name);
        OraRec in(OraTblSQC);
        in.SetInt(GiCidNum, o->pCID->DBMSIntID);
        in.SetVar(GiCidName, cid);
        in.SetVar(GiObjName, name);
        int16_t rc = OraOneRow(c, PrcGetObject, &in, &out);
        if (rc == RDB_END_OF_DATA)
            return OraNotFound(c, __LINE__, "Cid=%s,Tbl=%s", cid, name);
        if (rc)
            return OraFail(c, rc, __LINE__);
        CopyName(rec->CName, cid);
        CopyName(rec->TName, name);
        // The creator's number is filled in when it was still 0, so a later call with the same
        // pCID sends the number too; a number already known is not replaced.
        if (o->pCID->DBMSIntID == 0)
            o->pCID->DBMSIntID = out.Int(GoCidNum);
        o->DBMSIntID = rec->DBMSIntID = out.Int(GoObjNum);
        type = out.Chr(GoType);
        // Provisional values: AsTable and AsView replace both, while a local synonym keeps the
        // type and status of its row.
        rec->Type = type;
        rec->Status = out.Chr(GoStatus);
    }
    switch (type) {
    case 'P':
    case 'T':
        AsTable(rec, aux, out, virt);
        break;
    // The record's names now switch to the object the synonym refers to, while o->OName still
    // holds the synonym's own name.
    case 'S': {
        o->Type = 'S';
        CopyName(rec->CName, out.Var(GoRCreator));
        CopyName(rec->TName, out.Var(GoRObject));
        o->PublicSyn = out.Chr(GoSynType) == 'P';
        // A local target is not looked up here, so what can be done with it is answered as unknown
        // rather than guessed.
        if (out.Chr(GoRemoteType) != 'Y') {
            rec->UpdatableAvail = rec->InsertableAvail = rec->DeletableAvail = CSS_AVAIL_UNKNOWN;
            rec->RowCountAvail = CSS_AVAIL_UNKNOWN;
            rec->LabelAvail = CSS_AVAIL_NO;
            break;
        }
        std::string_view link = out.Var(GoRLink);
        // A link exactly as long as the field is refused as well, because CopyName checks no
        // length and needs one more byte for the zero.
        if (link.size() >= sizeof rec->LName)
            return OraRefuse(c, CSSERR_INVALID_PARM, __LINE__, "RemoteLink len=%zu Cid=%s,Tbl=%s", link.size(), cid,
                             name);
        // A remote target is reported as a table in rec, while the build object keeps type 'S'.
        rec->Type = 'T';
        rec->RemoteObj = rec->Updatable = rec->Insertable = rec->Deletable = 1;
        rec->UpdatableAvail = rec->InsertableAvail = rec->DeletableAvail = CSS_AVAIL_NO;
        rec->LabelAvail = rec->RowCountAvail = CSS_AVAIL_NO;
        if (OraRel().AuxByETbl)
            rec->TrigCntAvail = CSS_AVAIL_NO;
        CopyName(rec->LName, link);
        break;
    }
    case 'V':
        AsView(rec, rec->Status);
        break;
    // A row did come back, but with a type letter that is none of the kinds handled above.
    default:
        return OraNotFound(c, __LINE__, "Cid=%s,Tbl=%s", cid, name);
    }
    // 7.3 has no index-organised tables: every table may be updated in place.
    const s_RDBConnAttr* attr = conn ? conn->pAttr : nullptr;
    const bool iot = !OraRel().AuxByETbl && (aux->TblType == 'I' || aux->TblType == 'O');
    // Two things switch positioned update and delete off: an index-organised type, or a connection
    // attribute of 'N'. An ordinary table with no connection given therefore answers 1.
    rec->PosUpdDel = !(iot || (attr && attr->PositionedUpd == 'N'));
    return OraSuccess(c, __LINE__);
}

// Chains one element per fetched row behind rec->pTblList, in the order the rows arrive. NumRecs
// is written on success alone, and an empty result is answered as not found, not as an empty list.
int16_t OraTLst(CSS_HCONN conn, CSS_TLCtlRec* rec)
{
    OraCall c('t', "TLst", "Get TblList Failure", conn);
    OraEntry(c, __LINE__, Ora8iTexts() ? "Get TblList Entered Cid=%s Tbl=%s" : "%s.%s", rec->CidName, rec->TblName);
    if (Ora8iTexts())
        c.ExitText = "Get TblList Exit";
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    OraRec in(OraTltSQC), out(OraTltRec);
    // Each wanted kind sends its own number (2, 4 or 5) and an unwanted one sends 99, so a request
    // for tables and synonyms without views sends 2, 99, 5.
    in.SetInt(TiType1, rec->EleType1 == 'T' ? 2 : 99);
    in.SetInt(TiType2, rec->EleType2 == 'V' ? 4 : 99);
    in.SetInt(TiType3, rec->EleType4 == 'S' ? 5 : 99);
    // strnlen keeps the read inside the field even if the pattern fills it without a zero. The cut
    // to kOraNameMax follows because SetVar stores nothing when a text is longer than its column.
    std::string_view cidPat(rec->CidName, strnlen(rec->CidName, sizeof rec->CidName));
    std::string_view tblPat(rec->TblName, strnlen(rec->TblName, sizeof rec->TblName));
    in.SetVar(TiCid, cidPat.substr(0, kOraNameMax));
    in.SetVar(TiTbl, tblPat.substr(0, kOraNameMax));
    OraCursor cur(c, PrcTblList);
    // The low two bits of SelMode, 0 to 3, replace the digit at the end of the procedure's name,
    // so each selection calls its own procedure.
    if (int16_t rc = cur.Open(&in, &out, rec->SelMode & 3))
        return OraFail(c, rc, __LINE__);
    int32_t n = 0;
    s_CSSTblList* last = nullptr;
    int16_t rc = 0;
    while ((rc = cur.Fetch()) == 0) {
        void* mem = nullptr;
        // Elements come from the caller's list heap and are not released here, so those already
        // chained stay on the list if a later row fails.
        if (memgfloc()->MemHeapAllocEntry(rec->hListHeap, sizeof(s_CSSTblList), &mem) != 0 || !mem) {
            cur.Close();
            return OraNoStorage(c, __LINE__, Ora8iTexts() ? "GetTblEle Cid=%s,Tbl=%s" : "%s.%s", rec->CidName,
                                rec->TblName);
        }
        auto* e = static_cast<s_CSSTblList*>(mem);
        CopyName(e->TblCreator, out.Var(TlCreator));
        CopyName(e->TblName, out.Var(TlTable));
        e->TblType = out.Chr(TlType);
        if (rec->SetRowCnt)
            e->TblRowCount = out.Int(TlRowCount);
        (last ? last->pNext : rec->pTblList) = e;
        last = e;
        ++n;
    }
    cur.Close();
    // The loop ends on any nonzero code; end of data is the one that means the list is complete.
    if (rc != RDB_END_OF_DATA)
        return OraFail(c, rc, __LINE__);
    if (n == 0)
        return OraNotFound(c, __LINE__, Ora8iTexts() ? "Cid=%s,Tbl=%s" : "%s.%s", rec->CidName, rec->TblName);
    rec->NumRecs = n;
    return OraSuccess(c, __LINE__);
}

// Builds "create view", the quoted names, the column list, the query and, if there is one, the
// check constraint's name, then hands the caller a block holding the text. For columns A and B the
// list reads A, then a comma and a new line, then B.
int16_t OraVTxt(CSS_HCONN conn, s_CSS_ViewRec* rec)
{
    OraCall c('t', "VTxt", "Get ViewText Failure", conn);
    s_CSS_IntTbl* v = rec->pTbl;
    const auto [alias, cid, name] = OraNamesOf(v);
    OraEntry(c, __LINE__, "%s.%s.%s", alias, cid, name);
    rec->LenViewText = 0;
    rec->pViewText = nullptr;
    c.Owner = v->pDBAlias ? v->pDBAlias->pStoredProcQual : nullptr;
    // The address of the cached pointer is kept, not its value, so that the constraint name can be
    // stored there at the end.
    const char** const vueCName = OraAuxOf(&v->DBMSAuxData).VueCName;
    OraRec in(OraObjEQC);
    in.SetInt(0, v->DBMSIntID);
    // What the cache knows of the view is read once; nothing is kept
    // before the whole text is built.
    int32_t rawLen = v->VueRawLen;
    const char* cname = *vueCName;
    // VueTextLen is set as the last step of a successful call, so a value of 1 or more means the
    // raw length and constraint name are cached and the PrcExpView call can be left out.
    const bool known = v->VueTextLen >= 1;
    if (!known) {
        OraRec e(OraVueExp);
        int16_t rc = OraOneRow(c, PrcExpView, &in, &e);
        if (rc == RDB_END_OF_DATA)
            return OraNotFound(c, __LINE__, "%s.%s.%s", alias, cid, name);
        if (rc)
            return OraFail(c, rc, __LINE__);
        // A negative length is raised to 0; cast to size_t below it would turn into a huge one and
        // cut nothing.
        rawLen = std::max<int32_t>(e.Int(VeLen), 0);
        std::string_view chk = e.Var(VeChkName);
        if (!chk.empty() && chk[0] != '~') {
            // Names starting with SYS_C are the ones Oracle generates, so an empty name is stored
            // and no constraint clause is written. The stored empty string is still a non-null
            // pointer, which keeps it apart from a failed allocation.
            cname = OraSink(chk.substr(0, 5) == "SYS_C" ? std::string_view() : chk);
            if (!cname)
                return OraNoStorage(c, __LINE__, "ViewCName");
        }
    }
    OraRec t(OraVueTxt);
    int16_t rc = OraOneRow(c, PrcGetView, &in, &t);
    if (rc == RDB_END_OF_DATA)
        return OraNotFound(c, __LINE__, "%s.%s.%s", alias, cid, name);
    if (rc)
        return OraFail(c, rc, __LINE__);
    // The query text as fetched, never more than the catalog announced.
    std::string_view query = t.Var(0);
    // With 100 announced and 120 characters fetched, 100 are kept; a shorter text is taken whole.
    query = query.substr(0, static_cast<size_t>(rawLen));
    // Names quoted where Oracle would read them otherwise (mixed case, a
    // reserved word), so that the text replayed makes the same view.
    std::string text = "create view ";
    // The comma expressions append the separator and yield true, so the chain stops at the first
    // name OraPutName rejects and named reports it.
    bool named = OraPutName(c.Conn, cid, v->pCID && v->pCID->CIDDelimNeeded, &text) && (text += ".", true) &&
                 OraPutName(c.Conn, name, CssTblFlagsOf(v).DelimNeeded, &text) && (text += " \n  (", true);
    const s_CSS_IntColArray* cols = CssTblCols(v);
    for (int i = 0; named && cols && i < cols->NumCols; ++i) {
        if (i)
            text += ",\n   ";
        const s_CSSIntCol& col = cols->Col[i];
        named = OraPutName(c.Conn, col.pColName ? col.pColName : "", col.DelimNeeded, &text);
    }
    if (!named)
        return OraRefuse(c, CSSERR_INVALID_PARM, __LINE__, "ViewName %s.%s", cid, name);
    text += ")\n  as\n  ";
    text += query;
    if (cname && *cname)
        text += std::string(" constraint ") + cname;
    // len leaves out the closing zero: a text of 120 characters takes a block of 121, LenViewText
    // says 121 and VueTextLen 120.
    const int32_t len = static_cast<int32_t>(text.size());
    void* blk = memgfloc()->MemAlloc(static_cast<uint32_t>(len + 1), 0);
    if (!blk)
        return OraNoStorage(c, __LINE__, "ViewTextArea");
    std::memcpy(blk, text.c_str(), text.size() + 1);
    // The size of the block, its zero counted: what the caller frees.
    rec->LenViewText = len + 1;
    rec->pViewText = static_cast<char*>(blk);
    // The cache is written after the last step that can fail, so an unsuccessful call leaves it as
    // it was and the next one asks the catalog again.
    if (!known) {
        v->VueRawLen = rawLen;
        *vueCName = cname;
    }
    v->VueTextLen = len;
    return OraSuccess(c, __LINE__);
}

namespace {

// Binds each LOB entry of one list to its table space; an empty list does nothing.
void LocLobs(s_CSS_IntDBAlias* dba, s_CSSInt_TblPLobOra8i* l)
{
    for (; l; l = l->pNext)
        OraLocTsp(dba, l->pTSName, &l->pTblSpc);
}

}  // namespace

// Acts in phase 1 on an Oracle table and answers success untouched otherwise. It resolves table
// space names into the pTblSpc pointers of the table and its storage records.
int16_t OraIntTBL(s_CSS_IntTbl* tbl, CSS_TblRec*, int16_t phase)
{
    OraCall c('t', "IntTBL", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s", tbl && tbl->pCID ? tbl->pCID->pCIDName : "", tbl ? tbl->pTblName : "");
    if (phase != 1 || !tbl || tbl->DBMSAuxData.DBMSType != DBMS_ORACLE)
        return OraSuccess(c, __LINE__);
    s_CSS_IntDBAlias* dba = tbl->pDBAlias;
    const OraAuxShared own = OraAuxOf(&tbl->DBMSAuxData);
    // The table's own space is bound through own, which points into the real area; a value set in
    // the working copy below would not be written back, as that copy is read-only.
    OraLocTsp(dba, *own.TBSpace, own.TblSpc);
    // 7.3's tables have no partitions, index-organised parts or LOBs.
    if (OraRel().AuxByETbl)
        return OraSuccess(c, __LINE__);
    // Read: what it binds it binds through the part's pointers.
    OraAuxWork work(&tbl->DBMSAuxData, true);
    // aux may be a copy, but the records it points to are the real ones, so pointers set inside
    // them last.
    const s_AuxOra92* aux = work.Get();
    // The partition base is taken from the area itself, because its type differs from the 9.2.0
    // one and AuxFields does not carry it over.
    if (aux->TblType == 'P' && OraRel().Aux8) {
        // 8.0.3's own partition records: the base and its partitions.
        if (s_CSSInt_TblPBaseOra* pb = OraAux8(&tbl->DBMSAuxData)->pPartBase) {
            OraLocTsp(dba, pb->pTSName, &pb->pTblSpc);
            for (s_CSSInt_TblPSlotOra* p = pb->pPartSlot; p; p = p->pNext)
                OraLocTsp(dba, p->pTSName, &p->pTblSpc);
        }
    } else if (aux->TblType == 'P' && aux->pPartBase) {
        // Three levels are walked: the base with its default LOBs, each partition with its LOBs,
        // and each subpartition with its LOBs.
        s_CSSInt_TblPBaseOra92* pb = aux->pPartBase;
        OraLocTsp(dba, pb->pTSName, &pb->pTblSpc);
        LocLobs(dba, pb->pDefPartLOB);
        for (s_CSSInt_TblPSlotOra92* p = pb->pPartSlot; p; p = p->pNext) {
            OraLocTsp(dba, p->pTSName, &p->pTblSpc);
            LocLobs(dba, p->pPartLOB);
            for (s_CSSInt_TblSubPSlotOra92* s = p->pSubPartSlot; s; s = s->pNext) {
                OraLocTsp(dba, s->pTSName, &s->pTblSpc);
                LocLobs(dba, s->pSubPartLOB);
            }
        }
    }
    if (aux->TblType == 'I' || aux->TblType == 'O') {
        tbl->Ora8IOT = 1;
        if (aux->pIOTBase)
            OraLocTsp(dba, aux->pIOTBase->pTSName, &aux->pIOTBase->pTblSpc);
        if (aux->pIOTOver)
            OraLocTsp(dba, aux->pIOTOver->pTSName, &aux->pIOTOver->pTblSpc);
    }
    // LobSeg is independent of the table type, so this runs after either branch above. Each LOB
    // names two table spaces, bound separately.
    if (aux->LobSeg == 'Y')
        for (s_CSSInt_TblLOBOra* l = aux->pLOBDesc; l; l = l->pNext) {
            OraLocTsp(dba, l->pSTSName, &l->pSTblSpc);
            OraLocTsp(dba, l->pITSName, &l->pITblSpc);
        }
    return OraSuccess(c, __LINE__);
}

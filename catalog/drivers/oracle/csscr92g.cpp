// csscr92g - triggers and routines of the Oracle catalog driver: GTri reads
// the triggers of a table ('B') or the text of one trigger ('T'), which it
// hands on as "create trigger " and the catalog's text; GPrc reads the
// definition of one procedure, function or package ('B') or its texts
// ('T', "create " and the catalog's pieces); FLst lists routines by two
// patterns.
#include "csscr92.h"

namespace {

// Positions of the fields in a trigger row. Triggers fetches a field by this number alone, so
// inserting or reordering a name shifts every field after it.
enum { TrObj, TrCid, TrEnabled, TrIns, TrUpd, TrDel, TrTime, TrMode, TrOwner, TrName };

// 15 characters with the trailing blank; Text's size sum counts on that length.
constexpr std::string_view kCreate = "create trigger ";

// Builds one list element per catalog row, in row order. The list starts afresh at pTrgSet while
// NumRec counts on from its present value, so the two agree only when NumRec comes in as zero.
int16_t Triggers(OraCall& c, s_CSS_TrigRec* rec)
{
    s_CSS_IntTbl* t = rec->pTbl;
    const OraNames n = OraNamesOf(t);
    OraEntry(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Tbl);
    // The request may come without a table or alias: the owner is then null and the object number
    // asked for is 0.
    c.Owner = t && t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    OraRec in(OraObjEQC), r(OraTriRec);
    in.SetInt(0, t ? t->DBMSIntID : 0);
    OraCursor cur(c, PrcGetTrigger);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    s_CSS_TrigSet** tail = &rec->pTrgSet;
    bool refused = false;
    // A non-zero answer ends the loop and sets `refused`, which tells a failure already reported
    // inside from one of the fetch itself.
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        ++rec->NumRec;
        auto* e = static_cast<s_CSS_TrigSet*>(OraAllocZero(rec->hTrgHeap, sizeof(s_CSS_TrigSet)));
        if (!e)
            return OraNoStorage(c, __LINE__, "GetTriEle %s.%s", n.Cid, n.Tbl);
        e->DBMSIntId = r.Int(TrObj);
        e->CidIntId = r.Int(TrCid);
        // Enabled becomes a yes/no value; the event, timing and mode fields below keep the
        // catalog's letters unchanged.
        e->Enabled = r.Chr(TrEnabled) == 'Y';
        e->Ins = r.Chr(TrIns);
        e->Upd = r.Chr(TrUpd);
        e->Del = r.Chr(TrDel);
        e->Timing = r.Chr(TrTime);
        e->Mode = r.Chr(TrMode);
        OraCopy(e->Owner, sizeof e->Owner, r.Var(TrOwner));
        OraCopy(e->Name, sizeof e->Name, r.Var(TrName));
        *tail = e;
        // The tail points at the link to fill next, so appending needs no walk and no special case
        // for the first row. The zeroed element already ends the list.
        tail = &e->pNext;
        return 0;
    });
    return OraListEnd(c, __LINE__, rc, refused, rec->NumRec, nullptr, "%s.%s,%s", n.Alias, n.Cid, n.Tbl);
}

// Fetches a single row by the trigger's object number and builds one terminated block from it.
// Owner and name serve only the messages; they do not select the trigger.
int16_t Text(OraCall& c, s_CSS_TrigRec* rec)
{
    s_CSS_IntTri* tri = rec->pTri;
    const char* owner = tri && tri->pOwner ? tri->pOwner : "";
    const char* name = tri && tri->pName ? tri->pName : "";
    s_CSS_IntTbl* t = rec->pTbl;
    OraEntry(c, __LINE__, "%s.%s.%s", t && t->pDBAlias && t->pDBAlias->pName ? t->pDBAlias->pName : "", owner, name);
    c.Owner = t && t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    OraRec in(OraObjEQC), r(OraTriTxt);
    in.SetInt(0, tri ? tri->DBMSIntId : 0);
    if (int16_t rc = OraOneRow(c, PrcTrgText, &in, &r))
        return OraFail(c, rc, __LINE__);
    std::string text(r.Var(0));
    // A zero inside the text (not as its last character) would end it early.
    const size_t nul = text.find('\0');
    // "ab\0cd" has its zero at 2, and 3 < 5, so it becomes "ab cd". In "ab\0" the test is 3 < 3,
    // and the final zero stays.
    if (nul != std::string::npos && nul + 1 < text.size())
        text[nul] = ' ';
    // 15 for the prefix and 1 for the terminator: a text of 100 characters takes 116 bytes, with
    // the terminator at index 115.
    const int32_t size = static_cast<int32_t>(text.size()) + 16;
    auto* blk = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(size), 0));
    if (!blk)
        return OraNoStorage(c, __LINE__, "TrgText %s.%s", owner, name);
    std::memcpy(blk, kCreate.data(), kCreate.size());
    std::memcpy(blk + kCreate.size(), text.data(), text.size());
    blk[size - 1] = '\0';
    // The block now belongs to the request and is not freed here. TextLen is the size of the whole
    // block, prefix and terminator included, not the length of the catalog's text.
    rec->pText = blk;
    rec->TextLen = size;
    if (tri)
        tri->TextLen = size;
    return OraSuccess(c, __LINE__);
}

}  // namespace

// Any request type other than 'B' and 'T' reads nothing, leaves the record as it came and
// succeeds.
int16_t OraGTri(CSS_HCONN conn, s_CSS_TrigRec* rec)
{
    OraCall c('g', "GTri", "Get Trigger Failure", conn);
    if (rec->ReqType == 'B')
        return Triggers(c, rec);
    if (rec->ReqType == 'T')
        return Text(c, rec);
    OraEntry(c, __LINE__, "%s", "");
    return OraSuccess(c, __LINE__);
}

// ---- routines -------------------------------------------------------------------------
namespace {

enum { PrObj, PrCid, PrSize, PrOwner, PrName };
// A package has two object numbers and two sizes, one for its header and one for its body, so its
// row cannot be read with the positions above.
enum { PkObj, PkBody, PkCid, PkSize, PkBdySize, PkOwner, PkName };
enum { PtText1, PtText2 };
// The first of these two lists numbers the query's parameters, the second the columns of the row
// it returns.
enum { FlCid, FlName, FlType1, FlType2, FlType3 };
enum { FoCid, FoName, FoSubType };

// 7 characters; with the terminator they make the 8 that is added to or taken from sizes below.
constexpr std::string_view kCreateRoutine = "create ";

const char* AliasName(const s_CSS_IntDBAlias* a) { return a && a->pName ? a->pName : ""; }

// A text size from the catalog leaves room for "create " and the
// terminator within 32 bits; any other is a damaged row.
bool TextSizeFits(int32_t n) { return n >= 0 && n <= INT32_MAX - 8; }

// Looks the routine up by owner and name, then leaves in the record the object numbers and block
// sizes that Texts needs. Owner and Name are overwritten with the catalog's own spelling.
int16_t Definition(OraCall& c, s_CSS_ProcRec* rec)
{
    OraProcId p = PrcGetPrcData;
    OraList in = OraPrcSQC, out = OraPrcRec;
    switch (rec->SubType) {
    case 'P': break;
    // Procedure call, input layout and output layout must change together; the commas keep all
    // three assignments in one case.
    case 'F': p = PrcGetFunData, in = OraFunSQC, out = OraFunRec; break;
    case 'O': p = PrcGetPkgData, in = OraPkgSQC, out = OraPkgRec; break;
    default:
        // What another kind would mean is not known: refused, never guessed.
        return OraRefuse(c, CSSERR_INVALID_PARM, __LINE__, "SubType=%d", rec->SubType);
    }
    const std::string_view owner = OraField(rec->Owner, sizeof rec->Owner);
    const std::string_view name = OraField(rec->Name, sizeof rec->Name);
    // A longer name names no routine: a cut one could find another.
    if (owner.size() > kOraNameMax || name.size() > kOraNameMax)
        return OraNotFound(c, __LINE__, "%s.%s", rec->Owner, rec->Name);
    OraRec q(in), r(out);
    q.SetVar(0, owner);
    q.SetVar(1, name);
    const int16_t rc = OraOneRow(c, p, &q, &r);
    // No row means the routine does not exist, which is reported apart from a failed call.
    if (rc == RDB_END_OF_DATA)
        return OraNotFound(c, __LINE__, "%s.%s", rec->Owner, rec->Name);
    if (rc)
        return OraFail(c, rc, __LINE__);
    if (rec->SubType == 'O') {
        rec->CidIntId = r.Int(PkCid);
        rec->DBMSIntId = r.Int(PkObj);
        rec->ORAIntBdy = r.Int(PkBody);
        rec->TextPLen = r.Int(PkSize);
        const int32_t body = r.Int(PkBdySize);
        // The size is checked only where a body exists: number -1 or size 0 means none, and
        // TextBLen then becomes 0, which makes Texts skip the body. A body of 500 characters gives
        // 508.
        if (rec->ORAIntBdy != -1 && body != 0 && !TextSizeFits(body))
            return OraFailExt(c, CSSERR_CTLBLKFAIL, KQT_FAILED, __LINE__, "%s.%s Len=%ld", rec->Owner, rec->Name,
                              static_cast<long>(body));
        rec->TextBLen = rec->ORAIntBdy != -1 && body != 0 ? body + 8 : 0;
        OraCopy(rec->Owner, sizeof rec->Owner, r.Var(PkOwner));
        OraCopy(rec->Name, sizeof rec->Name, r.Var(PkName));
    } else {
        rec->CidIntId = r.Int(PrCid);
        rec->DBMSIntId = r.Int(PrObj);
        rec->TextPLen = r.Int(PrSize);
        OraCopy(rec->Owner, sizeof rec->Owner, r.Var(PrOwner));
        OraCopy(rec->Name, sizeof rec->Name, r.Var(PrName));
    }
    // A row can come back with object number 0; it counts as not found, though the record's fields
    // have been filled by then.
    if (rec->DBMSIntId == 0)
        return OraNotFound(c, __LINE__, "%s.%s", rec->Owner, rec->Name);
    // Checked before the addition, which could otherwise overflow: the largest size let through,
    // INT32_MAX - 8, becomes exactly INT32_MAX.
    if (!TextSizeFits(rec->TextPLen))
        return OraFailExt(c, CSSERR_CTLBLKFAIL, KQT_FAILED, __LINE__, "%s.%s Len=%ld", rec->Owner, rec->Name,
                          static_cast<long>(rec->TextPLen));
    rec->TextPLen += 8;
    return OraSuccessText(c, __LINE__, "Get Procedure Exit");
}

// One text of a routine: "create " and the catalog's pieces of object
// `objNum` into a block of `size` bytes, which becomes *out. The pieces may
// fill at most size - 8 characters: a longer text fails rather than being
// cut, and the block is given back on every failure.
int16_t TextPass(OraCall& c, const s_CSS_ProcRec* rec, int32_t objNum, int32_t size, char** out)
{
    // 8 bytes go to the prefix and terminator, so 9 is the least that holds any text. A catalog
    // size of 0 arrives as 8 and fails here.
    if (size < 9)
        return OraFailExt(c, CSSERR_CTLBLKFAIL, KQT_FAILED, __LINE__, "%s.%s Len=%ld", rec->Owner, rec->Name,
                          static_cast<long>(size));
    auto* blk = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(size), 0));
    if (!blk)
        return OraNoStorage(c, __LINE__, "PrcText %s.%s", rec->Owner, rec->Name);
    // Gives the block back with the size it was allocated with and passes the code through, so a
    // failure exit can be wrapped in one return.
    auto drop = [&](int16_t rc) {
        memgfloc()->MemFree(blk, static_cast<uint32_t>(size), 0);
        return rc;
    };
    std::memcpy(blk, kCreateRoutine.data(), kCreateRoutine.size());
    int32_t at = static_cast<int32_t>(kCreateRoutine.size());
    // Room still includes the terminator's byte, and at + room stays equal to size. With size 508
    // room starts at 501: pieces of 500 characters in all leave 1 and fit, 501 leave 0 and fail.
    int32_t room = size - at;
    OraRec in(OraObjEQC), r(OraPrcTxt);
    in.SetInt(0, objNum);
    OraCursor cur(c, PrcPrcText);
    if (int16_t rc = cur.Open(&in, &r))
        return drop(OraFail(c, rc, __LINE__));
    int32_t rows = 0;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        for (int col : {PtText1, PtText2}) {
            // 7.3 sends its text in one piece a row (":PrcText").
            const std::string_view piece = r.Has(col) ? r.Var(col) : col == PtText1 ? r.VarOf(":PrcText") : "";
            // An empty second piece adds nothing; the row still counts.
            if (col == PtText2 && piece.empty())
                break;
            // Taken off before the copy, so a piece that is too long fails without a byte written
            // past the block.
            room -= static_cast<int32_t>(piece.size());
            if (room < 1)
                return OraFailExt(c, CSSERR_CTLBLKFAIL, KQT_FAILED, __LINE__, "%s.%s Over=%ld QLen=%ld", rec->Owner,
                                  rec->Name, static_cast<long>(size), static_cast<long>(piece.size()));
            std::memcpy(blk + at, piece.data(), piece.size());
            at += static_cast<int32_t>(piece.size());
        }
        ++rows;
        return 0;
    });
    // The row handler has already reported this failure; going through OraFail as well would
    // report it twice.
    if (refused)
        return drop(rc);
    if (rc)
        return drop(OraFail(c, rc, __LINE__));
    // Without this test a routine with no text rows would come back as a bare "create ".
    if (rows == 0)
        return drop(OraNotFound(c, __LINE__, "%s.%s", rec->Owner, rec->Name));
    // Room is at least 1 here, so this index lies inside the block. *out is set only now, so a
    // failed pass leaves the caller's pointer untouched.
    blk[at] = '\0';
    *out = blk;
    return 0;
}

// Works from the object numbers and sizes in the record, so these must be filled first, as a 'B'
// request does; names are not looked up again.
int16_t Texts(OraCall& c, s_CSS_ProcRec* rec)
{
    if (int16_t rc = TextPass(c, rec, rec->DBMSIntId, rec->TextPLen, &rec->pTextP))
        return rc;
    // A package's body when it has one; the package header stays with the
    // request should the body fail.
    if (rec->SubType == 'O' && rec->ORAIntBdy != -1 && rec->TextBLen != 0)
        if (int16_t rc = TextPass(c, rec, rec->ORAIntBdy, rec->TextBLen, &rec->pTextB))
            return rc;
    return OraSuccessText(c, __LINE__, "Get Procedure Exit");
}

}  // namespace

// The owner qualifier is set before either branch, since both run catalog calls through the same
// OraCall.
int16_t OraGPrc(CSS_HCONN conn, s_CSS_ProcRec* rec)
{
    OraCall c('g', "GPrc", "Get Procedure Failure", conn);
    OraEntry(c, __LINE__, "%s.%s.%s", AliasName(rec->pDBA), rec->Owner, rec->Name);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    if (rec->ReqType == 'B')
        return Definition(c, rec);
    if (rec->ReqType == 'T')
        return Texts(c, rec);
    return OraSuccessText(c, __LINE__, "Get Procedure Exit");
}

// Lists the routines whose owner and name match the two patterns, limited to the kinds chosen by
// the bits of SubType.
int16_t OraFLst(CSS_HCONN conn, s_CSS_FLCtlRec* rec)
{
    OraCall c('g', "FLst", "Get ProcList Failure", conn);
    OraEntry(c, __LINE__, "%s.%s", rec->CidName, rec->PrcName);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    c.NotFoundRc = CSSERR_OBJ_NOT_FOUND;
    OraRec in(OraFltSQC), r(OraFltRec);
    in.SetVar(FlCid, OraPattern(rec->CidName, sizeof rec->CidName));
    in.SetVar(FlName, OraPattern(rec->PrcName, sizeof rec->PrcName));
    // Oracle's type numbers of procedure, function and package; 99 matches none.
    in.SetInt(FlType1, rec->SubType & 1 ? 7 : 99);
    // Each bit switches one kind on: SubType 5 sends 7, 99 and 9, which lists procedures and
    // packages but no functions.
    in.SetInt(FlType2, rec->SubType & 2 ? 8 : 99);
    in.SetInt(FlType3, rec->SubType & 4 ? 9 : 99);
    OraCursor cur(c, PrcPrcList);
    // Only the low two bits of SelMode count, so the value passed is 0 to 3.
    if (int16_t rc = cur.Open(&in, &r, rec->SelMode & 3))
        return OraFail(c, rc, __LINE__);
    s_CSSProcList** tail = &rec->pPrcList;
    int32_t count = 0;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<s_CSSProcList*>(OraAllocZero(rec->hListHeap, sizeof(s_CSSProcList)));
        if (!e) {
            // The row's values are views without a promised terminator; "%s" needs these
            // terminated copies.
            const std::string cid(r.Var(FoCid)), name(r.Var(FoName));
            return OraNoStorage(c, __LINE__, "GetPrcEle %s.%s", cid.c_str(), name.c_str());
        }
        OraCopy(e->CreatorID, sizeof e->CreatorID, r.Var(FoCid));
        OraCopy(e->ProcName, sizeof e->ProcName, r.Var(FoName));
        e->SubType = r.Chr(FoSubType);
        *tail = e;
        tail = &e->pNext;
        ++count;
        return 0;
    });
    // The count is kept locally and handed over with the address of NumRecs, where Triggers counts
    // in its record directly and passes null.
    return OraListEnd(c, __LINE__, rc, refused, count, &rec->NumRecs, "%s.%s", rec->CidName, rec->PrcName);
}

// csscr92m - table spaces, signature, name space and compile errors of the
// Oracle catalog driver: GSpc looks one table space up by name, SLst lists
// them, GSig reads the database's signature token, CNSp asks which object
// holds a name, GErr reads the compile errors of a stored object.
#include "csscr92.h"

#include <algorithm>

namespace {

// Answers five catalog questions, and the functions share one path: an OraCall is set up for
// traces and error texts, the procedure owner is stored in it, any input is bound, rows are
// fetched and a result code goes back. Single answers come through OraOneRow or one Fetch; lists
// come through OraEachRow, whose row function appends to a linked list. The enums index the fields
// of the input and result records, so their order must match those records. OraRel and Ora8iTexts
// choose the wording and whether a failing close counts.
enum { CnsCid, CnsObj, CnsQual, CnsQualCid, CnsType };
enum { CnsFound, CnsConflictCid, CnsConflictName };
enum { GemCid, GemObj, GemType };
enum { GemLine, GemPos, GemSeq, GemMsg };

// Oracle's object type number of a compile-error request's kind; 0: none.
int32_t ErrObjType(uint8_t kind)
{
    // Any other kind gives 0, which OraGErr answers with end of data before it opens a cursor.
    switch (kind) {
    case 2: return 4;     // view
    case 12: return 12;   // trigger
    case 15: return 8;    // function
    case 16: return 7;    // procedure
    case 17: return 9;    // package
    case 27: return 11;   // package body
    default: return 0;
    }
}

std::string_view Text(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// The name-space flags of a trigger found: its timing bits and the kind
// of event bits that v >> 11 selects.
uint8_t TriggerFlags(int32_t v)
{
    static const uint8_t kEvent[] = {0x48, 0x28, 0x50, 0x30};
    // Worked through: v = 0xA0C gives timing bits (v >> 8) & 7 = 2 and sel = 1, so kEvent[1] =
    // 0x28 is added and the result is 0x2A.
    uint8_t flags = static_cast<uint8_t>((v >> 8) & 0x07);
    const int32_t sel = v >> 11;
    // A selector outside 0 to 3 would index past kEvent, so the timing bits then stand alone.
    if (sel >= 0 && sel <= 3)
        flags |= kEvent[sel];
    return flags;
}

}  // namespace

// Only TspIntID comes from the row; the other fields are constants, written once the lookup has
// succeeded, so the not-found and failure exits write nothing to rec here.
int16_t OraGSpc(CSS_HCONN conn, CSS_TspRec* rec)
{
    OraCall c('m', "GSPC", "Get TSpace Failure", conn);
    const char* alias = rec->pDBA && rec->pDBA->pName ? rec->pDBA->pName : "";
    OraEntry(c, __LINE__, Ora8iTexts() ? "Entered DBAlias=%s Spc=%s" : "%s.%s", alias, rec->Name);
    if (Ora8iTexts())
        c.ExitText = "Exit Success";
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    const std::string_view name = OraField(rec->Name, sizeof rec->Name);
    // A longer name names no table space: a cut one could find another.
    if (name.size() > kOraNameMax)
        return OraNotFound(c, __LINE__, Ora8iTexts() ? "DBAlias=%s Spc=%s" : "%s.%s", alias, rec->Name);
    OraRec in(OraSpcSQC), r(OraSpcRec);
    in.SetVar(0, name);
    const int16_t rc = OraOneRow(c, PrcGetTblSpc, &in, &r);
    if (rc == RDB_END_OF_DATA)
        return OraNotFound(c, __LINE__, Ora8iTexts() ? "DBAlias=%s Spc=%s" : "%s.%s", alias, rec->Name);
    if (rc)
        return OraFail(c, rc, __LINE__);
    rec->Type = 'A';
    rec->Implicit = 'N';
    rec->DefSeg = 'N';
    rec->TspIntID = r.Int(0);
    return OraSuccess(c, __LINE__);
}

int16_t OraSLst(CSS_HCONN conn, CSS_SLCtlRec* rec)
{
    OraCall c('m', "SLst", "Get SpcList Failure", conn);
    const char* alias = rec->pDBA && rec->pDBA->pName ? rec->pDBA->pName : "";
    OraEntry(c, __LINE__, Ora8iTexts() ? "DBA=%s" : "%s", alias);
    if (Ora8iTexts())
        c.ExitText = "Exit Success";
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    OraRec r(OraSltRec);
    OraCursor cur(c, PrcSpcList);
    if (int16_t rc = cur.Open(nullptr, &r))
        return OraFail(c, rc, __LINE__);
    // tail points at the link to fill next: first the list head, then the last entry's pNext. Rows
    // keep their fetch order with no special case for the first, and without rows the head is not
    // written.
    s_CSS_TspList** tail = &rec->pSpcList;
    int32_t count = 0;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        // pNext is not set below, so the end of the list relies on this memory being zeroed.
        // Linking comes after filling, so running out of storage leaves the earlier entries
        // chained.
        auto* e = static_cast<s_CSS_TspList*>(OraAllocZero(rec->hListHeap, sizeof(s_CSS_TspList)));
        if (!e)
            return OraNoStorage(c, __LINE__, Ora8iTexts() ? "GetSpcLst DBA=%s" : "%s", alias);
        OraCopy(e->Name, sizeof e->Name, r.Var(0));
        e->Type = 'A';
        e->Implicit = 'N';
        *tail = e;
        tail = &e->pNext;
        ++count;
        return 0;
    });
    return OraListEnd(c, __LINE__, rc, refused, count, &rec->NumRecs, "%s", "TableSpaces");
}

int16_t OraGSig(CSS_HCONN conn, s_CSS_DBSigRec* rec)
{
    OraCall c('m', "GSig", "Get Signature Failure", conn);
    // %08X takes an unsigned int, so the handle is narrowed; where pointers have 64 bits, the low
    // 32 are traced.
    OraEntry(c, __LINE__, Ora8iTexts() ? "Entered Conn=%08X" : "Conn=%08X",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(conn)));
    if (Ora8iTexts())
        c.ExitText = "Exit success";
    // The connection's procedure owner, checked as every other owner.
    c.Owner = conn ? conn->pDBAliasStoredProcQual : nullptr;
    OraRec r(OraSigRec);
    const int16_t rc = OraOneRow(c, PrcSignature, nullptr, &r);
    if (rc)
        return OraFail(c, rc, __LINE__);
    OraCopy(rec->DBSignature, sizeof rec->DBSignature, r.Var(0));
    return OraSuccess(c, __LINE__);
}

// Reads at most one row. The result is 0 with a type found, CSSERR_OBJ_NOT_FOUND without a row and
// CSSERR_TYPE_CONFLICT for type 0. The result fields are filled before the close is judged, so
// they can be set even when a close failure is returned.
int16_t OraCNSp(CSS_HCONN conn, CSS_CNS_CtlRec* rec)
{
    OraCall c('n', "CNSp", "CheckSpaceName Failure", conn);
    // 8.1.5 closes after judging the row: a failing close is the result, and
    // none found is 7021 through the normal exit; its failure exit writes no
    // "MyRet" trace.
    const bool closeChecked = OraRel().CloseChecked;
    c.MyRet = !closeChecked;
    OraEntry(c, __LINE__,
             closeChecked ? "CheckNameSpace Entered Cid=%s Obj=%s Qual=%s QualCr=%s Type=%d"
                          : "Cid=%s Obj=%s Qual=%s QualCr=%s Type=%d",
             Text(rec->pCreatorID).data(), Text(rec->pObjectName).data(), Text(rec->pObjectQualifier).data(),
             Text(rec->pQualifierCreator).data(), rec->ucObjectType);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    c.NotFoundRc = CSSERR_OBJ_NOT_FOUND;
    OraRec in(OraCnsSQC), r(OraCnsRec);
    // The order must follow CnsCid to CnsQualCid, 0 to 3, because the loop adds its index to
    // CnsCid. Longer names are cut to kOraNameMax here, not turned away as in OraGSpc.
    const char* names[] = {rec->pCreatorID, rec->pObjectName, rec->pObjectQualifier, rec->pQualifierCreator};
    for (int i = 0; i < 4; ++i)
        in.SetVar(CnsCid + i, Text(names[i]).substr(0, kOraNameMax));
    in.SetInt(CnsType, rec->ucObjectType);
    OraCursor cur(c, PrcNameSpace);
    int16_t rc = cur.Open(&in, &r);
    if (rc)
        return OraFail(c, rc, __LINE__);
    rc = cur.Fetch();
    if (rc == 0) {
        // One number carries two answers, the type in the low byte and the flags in the next: v =
        // 0x0107 is type 7 with flags 1.
        const int32_t v = r.Int(CnsFound);
        rec->ucObjectTypeFound = static_cast<uint8_t>(v & 0xFF);
        rec->ucFlags = static_cast<uint8_t>((v >> 8) & 0xFF);
        rec->ucRefEntity = 0;
        // Conflict names are given for types 7 to 12 alone; otherwise the caller's buffers stay
        // untouched. A buffer that is passed must hold CSS_NAME_LEN bytes.
        if (rec->ucObjectTypeFound >= 7 && rec->ucObjectTypeFound <= 12) {
            rec->ucRefEntity = 1;
            if (rec->pConflictCreator)
                OraCopy(rec->pConflictCreator, CSS_NAME_LEN, r.Var(CnsConflictCid));
            if (rec->pConflictObjectName)
                OraCopy(rec->pConflictObjectName, CSS_NAME_LEN, r.Var(CnsConflictName));
        }
        // A trigger packs its flags differently, so the plain byte set above is replaced: 0x0A
        // becomes 0x2A for v = 0xA0C.
        if (rec->ucObjectTypeFound == 12)
            rec->ucFlags = TriggerFlags(v);
    }
    cur.Close();
    // The close code is looked at only after a fetch that gave a row or end of data, so it cannot
    // hide an earlier error.
    if (closeChecked && (rc == 0 || rc == RDB_END_OF_DATA) && cur.CloseRc())
        return OraFail(c, cur.CloseRc(), __LINE__);
    if (rc == RDB_END_OF_DATA && closeChecked) {
        OraSuccessText(c, __LINE__, "CheckSpaceName Exit");
        return c.Fr.Result(CSSERR_OBJ_NOT_FOUND);
    }
    if (rc == RDB_END_OF_DATA)
        return OraFail(c, CSSERR_OBJ_NOT_FOUND, __LINE__);
    if (rc)
        return OraFail(c, rc, __LINE__);
    // Type 0 is an answer too: the normal exit, with 7023.
    OraSuccessText(c, __LINE__, closeChecked ? "CheckSpaceName Exit" : "Success");
    return rec->ucObjectTypeFound == 0 ? c.Fr.Result(CSSERR_TYPE_CONFLICT) : 0;
}

int16_t OraGErr(CSS_HCONN conn, CSS_GEM_CtlRec* rec)
{
    OraCall c('n', "GErr", "GetErrorMessages Failure", conn);
    s_CSSErrorMsgParam* a = rec->pArg;
    const bool closeChecked = OraRel().CloseChecked;
    OraEntry(c, __LINE__, closeChecked ? "GetErrors Entered Cid=%s Obj=%s Type=%d" : "Cid=%s Obj=%s Type=%d",
             a ? Text(a->pCreatorID).data() : "",
             a ? Text(a->pObjName).data() : "", a ? a->ObjType : 0);
    if (!a)
        return c.Fr.Result(RDB_END_OF_DATA);
    // Cleared ahead of the exits below, so an unsupported kind or an overlong name reads as an
    // empty list.
    a->pError = nullptr;
    const int32_t type = ErrObjType(a->ObjType);
    if (type == 0)
        return c.Fr.Result(RDB_END_OF_DATA);
    const std::string_view cid = Text(a->pCreatorID), obj = Text(a->pObjName);
    // A longer name names no object: no errors, without a call.
    if (cid.size() > kOraNameMax || obj.size() > kOraNameMax)
        return OraSuccess(c, __LINE__);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    OraRec in(OraGEMSQC), r(OraGEMRec);
    in.SetVar(GemCid, cid);
    in.SetVar(GemObj, obj);
    in.SetInt(GemType, type);
    OraCursor cur(c, PrcErrMsg);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    KQT_HHEAP heap = 0;
    s_CSSErrorMsg** tail = &a->pError;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        // The heap is opened with the first row, so an object without errors needs none and
        // hRDBMem is then not written.
        if (!heap)
            if (int16_t e = rdbgfloc()->RDBOpenRtnHeap(1, &heap, &a->hRDBMem))
                return OraFail(c, e, __LINE__);
        const std::string_view msg = r.Var(GemMsg);
        void* mem = nullptr;
        // Each entry is sized to its message: the part before Msg, the text and one byte for the
        // terminator, so 10 characters take the offset plus 11.
        if (int16_t e = memgfloc()->MemHeapAllocEntry(heap, static_cast<int32_t>(offsetof(s_CSSErrorMsg, Msg) + msg.size() + 1), &mem))
            return OraFail(c, e, __LINE__);
        auto* m = static_cast<s_CSSErrorMsg*>(mem);
        m->pNext = nullptr;
        m->LineNo = r.Int(GemLine);
        m->Position = r.Int(GemPos);
        m->SeqNo = r.Int(GemSeq);
        std::memcpy(m->Msg, msg.data(), msg.size());
        m->Msg[msg.size()] = '\0';
        *tail = m;
        tail = &m->pNext;
        return 0;
    });
    // The row function has already passed its failure through OraFail, so the code is returned as
    // it is; the next test is for failures of the fetching itself.
    if (refused)
        return rc;
    if (rc)
        return OraFail(c, rc, __LINE__);
    // 8.1.5: a failing close at the end is the result.
    if (closeChecked && cur.CloseRc())
        return OraFail(c, cur.CloseRc(), __LINE__);
    return OraSuccessText(c, __LINE__, closeChecked ? "GetErrorMessages Exit" : "Success");
}

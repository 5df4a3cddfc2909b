// aplcsave - building the compiled apply object: phase 1's control block,
// tables, texts, column lists and process order written piece by piece into
// regions of variable storage, pointers stored as offsets, then copied into
// one block of return memory that the caller owns.
#include "aplcimg.h"

#include <cstdio>
#include <vector>

using namespace aplimg;

namespace {

const char* const kModule = "aplcsave";
KqtSite Site() { return AplSite(kModule, "BuildCompiledObject"); }

constexpr uint32_t kChunkData = 32700;
constexpr int kBuckets = 127;

// A region of the object being built. A piece is always copied whole into
// one region; a piece larger than kChunkData gets a region of its own size.
struct s_APLSaveChunk {
    s_APLSaveChunk* pNext;
    uint32_t CurrLen;
    uint32_t Size;          // data bytes the region holds
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// A stored structure: where its image starts.
struct s_APLRecDef {
    s_APLRecDef* pNext;
    const void* pStruct;
    uint32_t Offset;
};
// A pointer field to resolve: the structure it pointed at and the field's copy.
struct s_APLRecRef {
    s_APLRecRef* pNext;
    const void* pStruct;
    uint8_t* pRef;
};

struct s_APLSaveCB {
    s_Env_Frame* f;
    s_APLSaveChunk* p1stChunk;
    s_APLSaveChunk* pLstChunk;
    uint32_t CurrLen;
    KQT_HHEAP hHeap;
    s_APLRecRef* p1stRecRef;
    s_APLRecDef* p1stHashedRecDef[kBuckets];
    s_APLRecRef* p1stExtraRecRef;
    s_APLRecDef* p1stExtraRecDef;
};

// APLAddrHASH: the sum of the address's bytes.
int AddrHash(const void* p)
{
    auto v = reinterpret_cast<uintptr_t>(p);
    unsigned sum = 0;
    for (size_t i = 0; i < sizeof v; ++i)
        sum += static_cast<unsigned>((v >> (8 * i)) & 0xFF);
    return static_cast<int>(sum % kBuckets);
}

int16_t NewChunk(s_APLSaveCB* sv, uint32_t size)
{
    void* mem = nullptr;
    if (int16_t rc = envgfloc()->EnvGetVStg(&mem, static_cast<uint32_t>(sizeof(s_APLSaveChunk)) + size, 0, 0))
        return KqtUnexpected(sv->f, Site(), rc, "ENV_VSTGGetRegion", __LINE__);
    auto* c = static_cast<s_APLSaveChunk*>(mem);
    c->Size = size;
    if (sv->pLstChunk)
        sv->pLstChunk->pNext = c;
    else
        sv->p1stChunk = c;
    sv->pLstChunk = c;
    return 0;
}

void FreeChunks(s_APLSaveCB* sv)
{
    for (s_APLSaveChunk* c = sv->p1stChunk; c;) {
        s_APLSaveChunk* next = c->pNext;
        envgfloc()->EnvFreeVStg(c, static_cast<uint32_t>(sizeof(s_APLSaveChunk)) + c->Size, 0);
        c = next;
    }
    sv->p1stChunk = sv->pLstChunk = nullptr;
}

int16_t Save_ConcatChunk(s_APLSaveCB* sv, const void* data, uint32_t len, uint32_t* offset, uint8_t** copy)
{
    if (len > UINT32_MAX - sv->CurrLen || sv->CurrLen + len > static_cast<uint32_t>(INT32_MAX))
        return AplSysFail(sv->f, Site(), "Compiled Apply Object too large", __LINE__);
    s_APLSaveChunk* c = sv->pLstChunk;
    if (!c || c->Size - c->CurrLen < len)
        if (int16_t rc = NewChunk(sv, len > kChunkData ? len : kChunkData))
            return rc;
    c = sv->pLstChunk;
    uint8_t* at = c->Data() + c->CurrLen;
    if (len)
        std::memcpy(at, data, len);
    if (offset)
        *offset = sv->CurrLen;
    if (copy)
        *copy = at;
    c->CurrLen += len;
    sv->CurrLen += len;
    return 0;
}

// Entries of both kinds come ten at a time, chained through their pNext.
template <class T>
int16_t TakeEntry(s_APLSaveCB* sv, T** freeList, T** out)
{
    if (!*freeList) {
        void* mem = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocMultEntries(sv->hHeap, sizeof(T), 10, 0, &mem))
            return KqtUnexpected(sv->f, Site(), rc, "Mem_HeapAllocEntry", __LINE__);
        *freeList = static_cast<T*>(mem);
    }
    *out = *freeList;
    *freeList = (*out)->pNext;
    (*out)->pNext = nullptr;
    return 0;
}

int16_t Save_RecordStruct(s_APLSaveCB* sv, const void* addr, uint32_t offset)
{
    s_APLRecDef* d = nullptr;
    if (int16_t rc = TakeEntry(sv, &sv->p1stExtraRecDef, &d))
        return rc;
    d->pStruct = addr;
    d->Offset = offset;
    int b = AddrHash(addr);
    d->pNext = sv->p1stHashedRecDef[b];
    sv->p1stHashedRecDef[b] = d;
    return 0;
}

int16_t Save_RecordRef(s_APLSaveCB* sv, const void* addr, uint8_t* field)
{
    if (!addr)
        return 0;
    s_APLRecRef* r = nullptr;
    if (int16_t rc = TakeEntry(sv, &sv->p1stExtraRecRef, &r))
        return rc;
    r->pStruct = addr;
    r->pRef = field;
    r->pNext = sv->p1stRecRef;
    sv->p1stRecRef = r;
    return 0;
}

int16_t Save_ResolveRefs(s_APLSaveCB* sv)
{
    for (s_APLRecRef* r = sv->p1stRecRef; r; r = r->pNext) {
        const s_APLRecDef* d = sv->p1stHashedRecDef[AddrHash(r->pStruct)];
        while (d && d->pStruct != r->pStruct)
            d = d->pNext;
        if (!d)
            return AplSysFail(sv->f, Site(), "Extract Compile Failure, Rec not found", __LINE__);
        Put32(r->pRef, 0, d->Offset);
    }
    return 0;
}

// A text and its terminator; its offset into the pointer field `field` of a copy.
int16_t SaveText(s_APLSaveCB* sv, const char* text, uint8_t* field)
{
    if (!text)
        return 0;
    uint32_t off = 0;
    if (int16_t rc = Save_ConcatChunk(sv, text, static_cast<uint32_t>(std::strlen(text)) + 1, &off, nullptr))
        return rc;
    Put32(field, 0, off);
    return 0;
}

void PutColEntry(uint8_t* p, const s_RDBColListEntry& e)
{
    const RDB_ColDef& d = e.ColDef;
    Put8(p, col::DataType, d.DataType);
    Put8(p, col::Class, d.Class);
    Put16(p, col::DBMSIntType, d.DBMSIntType);
    Put32(p, col::Len, static_cast<uint32_t>(d.Len));
    Put8(p, col::Scale, static_cast<uint8_t>(d.Scale));
    Put8(p, col::Precision, static_cast<uint8_t>(d.Precision));
    Put8(p, col::Flags, ColDefFlags(d));
    std::memcpy(p + col::ResvArea, d.ResvArea, 5);
    Put32(p, col::Offset, static_cast<uint32_t>(e.Offset));
    Put16(p, col::Status, e.Status);
    Put16(p, col::Spare1, e.Spare1);
}

int16_t Save_RDBColList(s_APLSaveCB* sv, const RDB_ColList* list, uint8_t* field)
{
    if (!list)
        return 0;
    if (list->NumCols < 0)
        return AplSysFail(sv->f, Site(), "Extract Compile Failure, bad column count", __LINE__);
    uint32_t n = static_cast<uint32_t>(list->NumCols);
    std::vector<uint8_t> img(4 + kColEntLen * static_cast<size_t>(n));
    Put32(img.data(), 0, n);
    for (uint32_t i = 0; i < n; ++i)
        PutColEntry(img.data() + 4 + kColEntLen * i, list->Col[i]);
    uint32_t off = 0;
    uint8_t* copy = nullptr;
    if (int16_t rc = Save_ConcatChunk(sv, img.data(), static_cast<uint32_t>(img.size()), &off, &copy))
        return rc;
    Put32(field, 0, off);
    for (uint32_t i = 0; i < n; ++i)
        if (int16_t rc = SaveText(sv, list->Col[i].ColDef.pColName, copy + 4 + kColEntLen * i + col::pColName))
            return rc;
    return 0;
}

void PutTableImage(uint8_t* p, const s_APLTable* t)
{
    uint8_t* d = p + tbl::TblDef;
    Put8(d, tdef::Type, static_cast<uint8_t>(t->TblDef.Type));
    Put8(d, tdef::BaseType, static_cast<uint8_t>(t->TblDef.BaseType));
    Put8(d, tdef::DBMSType, static_cast<uint8_t>(t->TblDef.DBMSType));
    Put8(d, tdef::Flags, TblDefFlags(t->TblDef));
    std::memcpy(d + tdef::Resv, t->TblDef.Resv, 4);
    Put16(d, tdef::CacheInstance, -1);
    Put8(p, tbl::PKType, static_cast<uint8_t>(t->PKType));
    Put8(p, tbl::DecPoint, static_cast<uint8_t>(t->DecPoint));
    Put8(p, tbl::BinPadChar, static_cast<uint8_t>(t->BinPadChar));
    Put8(p, tbl::fHasLOBs, t->fHasLOBs);
    Put8(p, tbl::AllowUpdates, t->AllowUpdates);
    Put8(p, tbl::AllowInserts, t->AllowInserts);
    Put8(p, tbl::AllowDeletes, t->AllowDeletes);
    Put8(p, tbl::AllColsConflictable, t->AllColsConflictable);
    Put8(p, tbl::CheckForConflicts, t->CheckForConflicts);
    Put8(p, tbl::ConflictsRule, t->ConflictsRule);
    Put8(p, tbl::ChkAllConflictableCols, t->ChkAllConflictableCols);
    PutChars(p, tbl::ConflictResExitDLLName, t->ConflictResExitDLLName, 13);
    Put16(p, tbl::DLLToken, t->DLLToken);
    Put8(p, tbl::CRExitLoadedFlag, t->CRExitLoadedFlag);
    Put8(p, tbl::CRExitCalledFlag, t->CRExitCalledFlag);
    Put32(p, tbl::CRExitParmLength, static_cast<uint32_t>(t->CRExitParmLength));
    Put8(p, tbl::APExitCalledFlag, t->APExitCalledFlag);
    Put32(p, tbl::APExitParmLength, static_cast<uint32_t>(t->APExitParmLength));
    Put16(p, tbl::NumInputCols, t->NumInputCols);
    Put32(p, tbl::FetchRowLen, static_cast<uint32_t>(t->FetchRowLen));
    Put32(p, tbl::CRXFRowLen, static_cast<uint32_t>(t->CRXFRowLen));
    Put16(p, tbl::PKLen, t->PKLen);
    Put16(p, tbl::InRICycle, t->InRICycle);
    Put16(p, tbl::SelfRefTable, t->SelfRefTable);
    Put16(p, tbl::SearchedUpdDel, t->SearchedUpdDel);
    Put16(p, tbl::NotifyType, t->NotifyType);
    Put32(p, tbl::NumProcessedRows, static_cast<uint32_t>(t->NumProcessedRows));
    Put32(p, tbl::NumErrorRows, static_cast<uint32_t>(t->NumErrorRows));
    Put32(p, tbl::NumRowsProcessedAtLastCommit, static_cast<uint32_t>(t->NumRowsProcessedAtLastCommit));
    Put32(p, tbl::NumRowsAtLastNotify, static_cast<uint32_t>(t->NumRowsAtLastNotify));
}

int16_t Save_APLTable(s_APLSaveCB* sv, const s_APLTable* t)
{
    uint8_t img[kTblLen] = {};
    PutTableImage(img, t);
    uint32_t off = 0;
    uint8_t* copy = nullptr;
    int16_t rc = Save_ConcatChunk(sv, img, kTblLen, &off, &copy);
    if (!rc)
        rc = Save_RecordStruct(sv, t, off);
    if (!rc)
        rc = Save_RecordRef(sv, t->pNext, copy + tbl::pNext);
    if (!rc)
        rc = SaveText(sv, t->TblDef.pQualName, copy + tbl::TblDef + tdef::pQualName);
    if (!rc)
        rc = SaveText(sv, t->pDBAlias, copy + tbl::pDBAlias);
    if (!rc)
        rc = SaveText(sv, t->pCreatorID, copy + tbl::pCreatorID);
    if (!rc)
        rc = SaveText(sv, t->pTableName, copy + tbl::pTableName);
    if (!rc)
        rc = Save_RDBColList(sv, t->pDBMSColList, copy + tbl::pDBMSColList);
    if (!rc)
        rc = Save_RDBColList(sv, t->pDBMSPKColList, copy + tbl::pDBMSPKColList);
    return rc;
}

int16_t Save_ProcOrder(s_APLSaveCB* sv, const s_RDBProcOrder* po)
{
    if (!po)
        return 0;
    uint32_t n = po->NumTbls > 0 ? static_cast<uint32_t>(po->NumTbls) : 0;
    std::vector<uint8_t> img(4 + kOrderEntLen * static_cast<size_t>(n));
    Put16(img.data(), 0, static_cast<int16_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* e = img.data() + 4 + kOrderEntLen * i;
        Put16(e, ord::StepNumber, po->Tbl[i].StepNumber);
        Put16(e, ord::InACycle, po->Tbl[i].InACycle);
    }
    uint32_t off = 0;
    uint8_t* copy = nullptr;
    if (int16_t rc = Save_ConcatChunk(sv, img.data(), static_cast<uint32_t>(img.size()), &off, &copy))
        return rc;
    if (int16_t rc = Save_RecordStruct(sv, po, off))
        return rc;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* e = copy + 4 + kOrderEntLen * i;
        const s_RDBProcOrderEntry& t = po->Tbl[i];
        int16_t rc = SaveText(sv, t.pDBAlias, e + ord::pDBAlias);
        if (!rc)
            rc = SaveText(sv, t.pCreatorID, e + ord::pCreatorID);
        if (!rc)
            rc = SaveText(sv, t.pTableName, e + ord::pTableName);
        if (rc)
            return rc;
    }
    return 0;
}

void PutCBImage(uint8_t* p, const s_AplCB* c)
{
    Put8(p, cb::Func, c->Func);
    Put8(p, cb::OnRemote, c->OnRemote);
    Put8(p, cb::ValidateSQL, c->ValidateSQL);
    Put8(p, cb::CheckForConflicts, c->CheckForConflicts);
    Put8(p, cb::PermitDeleteAll, c->PermitDeleteAll);
    Put8(p, cb::UseTruncateTbl, c->UseTruncateTbl);
    Put32(p, cb::CommitEveryN, static_cast<uint32_t>(c->CommitEveryN));
    Put32(p, cb::ErrRowLimit, static_cast<uint32_t>(c->ErrRowLimit));
    Put32(p, cb::MaxLobCount, static_cast<uint32_t>(c->MaxLobCount));
    Put8(p, cb::RestartFlag, c->RestartFlag);
    Put8(p, cb::InclKQTRelsInProcOrder, c->InclKQTRelsInProcOrder);
    Put8(p, cb::ProcessDelsFirst, c->ProcessDelsFirst);
    Put8(p, cb::DMLParms, c->DMLParms.ZeroLenBehavior);
    Put8(p, cb::DMLParms + 1, c->DMLParms.fUseCommandInterface);
    PutChars(p, cb::ApplyDDName, c->ApplyDDName, 9);
    PutChars(p, cb::ControlFileDDName, c->ControlFileDDName, 9);
    PutChars(p, cb::ConflictResDDName, c->ConflictResDDName, 9);
    PutChars(p, cb::UserName, c->UserName, 31);
    PutChars(p, cb::SubscriptionName, c->SubscriptionName, 13);
    PutChars(p, cb::SyncSetName, c->SyncSetName, 13);
    Put16(p, cb::XFMToBeAborted, c->XFMToBeAborted);
    Put16(p, cb::ProcessIsRestartable, c->ProcessIsRestartable);
    Put32(p, cb::NotifyLimit, static_cast<uint32_t>(c->NotifyLimit));
    Put32(p, cb::TotalErrors, static_cast<uint32_t>(c->TotalErrors));
    Put8(p, cb::FirstNotifySent, c->FirstNotifySent);
    // The extract file descriptions stay zero: phase 1 never fills them.
    Put16(p, cb::NumAPLTables, c->NumAPLTables);
    Put32(p, cb::CopiedObjLen, 0);
    Put32(p, cb::FetchAreaLen, static_cast<uint32_t>(c->FetchAreaLen));
    Put16(p, cb::LogExitRC, c->LogExitRC);
    Put16(p, cb::ErrCode, c->ErrCode);
    PutChars(p, cb::ErrTok1, c->ErrTok1, APL_TOKEN_LEN);
    PutChars(p, cb::ErrTok2, c->ErrTok2, APL_TOKEN_LEN);
    PutChars(p, cb::ErrTok3, c->ErrTok3, APL_TOKEN_LEN);
    PutChars(p, cb::ErrTok4, c->ErrTok4, APL_TOKEN_LEN);
}

// Steps 2 to 8: every piece, then the references and the length.
int16_t SaveAll(s_APLSaveCB* sv, const s_AplCB* c, uint8_t** lenField)
{
    uint8_t head[24] = {};
    std::memcpy(head, kHeadTag, kTagLen);
    uint8_t* copy = nullptr;
    if (int16_t rc = Save_ConcatChunk(sv, head, sizeof head, nullptr, &copy))
        return rc;
    *lenField = copy + kLenAt;
    std::vector<uint8_t> img(kCBLen);
    PutCBImage(img.data(), c);
    if (int16_t rc = Save_ConcatChunk(sv, img.data(), kCBLen, nullptr, &copy))
        return rc;
    int16_t rc = Save_RecordRef(sv, c->pTableList, copy + cb::pTableList);
    if (!rc)
        rc = Save_RecordRef(sv, c->pProcessOrder, copy + cb::pProcessOrder);
    for (const s_APLTable* t = c->pTableList; t && !rc; t = t->pNext)
        rc = Save_APLTable(sv, t);
    if (!rc)
        rc = Save_ProcOrder(sv, c->pProcessOrder);
    if (!rc)
        rc = Save_ConcatChunk(sv, kEndTag, kTagLen, nullptr, nullptr);
    if (!rc)
        rc = Save_ResolveRefs(sv);
    if (!rc)
        Put32(*lenField, 0, sv->CurrLen);
    return rc;
}

}  // namespace

int16_t BuildCompiledObject(ENV_ThrdDesc* td, APLParms* parms, s_AplCB* c)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    frame.FcA_ThrdBlk = td;
    s_APLSaveCB sv{};
    sv.f = &frame;
    sv.hHeap = c->hHeap;
    uint8_t* lenField = nullptr;
    int16_t rc = NewChunk(&sv, kChunkData);
    if (!rc)
        rc = SaveAll(&sv, c, &lenField);
    void* blk = nullptr;
    KQT_HRTN h = 0;
    if (!rc && (rc = AplRdb()->RDBGetRtnCalloc(sv.CurrLen, &blk, &h)))
        rc = KqtUnexpected(&frame, Site(), rc, "RDB_GetRtnCalloc", __LINE__);
    if (!rc) {
        auto* out = static_cast<uint8_t*>(blk);
        for (s_APLSaveChunk* ch = sv.p1stChunk; ch; ch = ch->pNext) {
            std::memcpy(out, ch->Data(), ch->CurrLen);
            out += ch->CurrLen;
        }
        parms->pCompileObjBlk = blk;
        parms->hRDBMemObj = h;
        parms->ObjBlkLen = static_cast<int32_t>(sv.CurrLen);
        rc = KqtSuccess(&frame, Site(), __LINE__);
    }
    // The regions go on every path; the built block is all that is kept.
    FreeChunks(&sv);
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    return rc;
}

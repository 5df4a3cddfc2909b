// aplcrest - restoring a compiled apply object: the caller's block checked
// (tags, and every offset, count and text against the object's length),
// copied into variable storage, its images read back into the records of a
// new control block, its tables taken through the run's alias (another
// alias of the database it was compiled for), and each table reconnected
// to its database.
#include "aplcimg.h"

#include <cstdio>
#include <cstring>

using namespace aplimg;

namespace {

const char* const kModule = "aplcrest";
KqtSite Site() { return AplSite(kModule, "RestoreCompiledObject"); }

// The copy of the object and its bounds: every piece lies below L - 20.
struct Image {
    s_Env_Frame* f;
    ENV_ThrdDesc* td;
    uint8_t* b;
    uint32_t lim;
    KQT_HHEAP heap;

    bool Piece(uint32_t off, uint64_t len) const { return off >= kCBAt && off < lim && len <= lim - off; }
    // A refused piece: what it was in Token1.
    int16_t Bad(const char* what, int32_t line) const
    {
        KqtErrPush(&td->Edata, 1, KQT_FAILED, what);
        return AplSysFail(f, Site(), "Invalid Compiled Extract Object Data", line);
    }
    // The text whose offset is in the field at `at`: null for 0, else ended inside.
    int16_t Text(uint32_t at, const char** out, const char* what) const
    {
        uint32_t off = Get32(b, at);
        *out = nullptr;
        if (!off)
            return 0;
        if (!Piece(off, 1) || !std::memchr(b + off, 0, lim - off))
            return Bad(what, __LINE__);
        *out = reinterpret_cast<const char*>(b + off);
        return 0;
    }
    int16_t Alloc(size_t size, void** out) const
    {
        if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(size), out))
            return KqtUnexpected(f, Site(), rc, "Mem_HeapAllocEntry", __LINE__);
        return 0;
    }
};

void GetColEntry(const uint8_t* p, s_RDBColListEntry& e)
{
    RDB_ColDef& d = e.ColDef;
    d.DataType = Get8(p, col::DataType);
    d.Class = Get8(p, col::Class);
    d.DBMSIntType = Get16(p, col::DBMSIntType);
    d.Len = static_cast<int32_t>(Get32(p, col::Len));
    d.Scale = static_cast<int8_t>(Get8(p, col::Scale));
    d.Precision = static_cast<int8_t>(Get8(p, col::Precision));
    SetColDefFlags(d, Get8(p, col::Flags));
    std::memcpy(d.ResvArea, p + col::ResvArea, 5);
    e.Offset = static_cast<int32_t>(Get32(p, col::Offset));
    e.Status = Get16(p, col::Status);
    e.Spare1 = Get16(p, col::Spare1);
}

// Restore_RDBColList: the list whose offset is in the field at `at`.
int16_t Restore_RDBColList(const Image& im, uint32_t at, RDB_ColList** out)
{
    uint32_t off = Get32(im.b, at);
    *out = nullptr;
    if (!off)
        return 0;
    if (!im.Piece(off, 4))
        return im.Bad("ColList", __LINE__);
    uint32_t n = Get32(im.b, off);
    if (n > INT32_MAX || !im.Piece(off, 4 + static_cast<uint64_t>(kColEntLen) * n))
        return im.Bad("ColList NumCols", __LINE__);
    void* mem = nullptr;
    if (int16_t rc = im.Alloc(RdbColListSize(static_cast<int32_t>(n)), &mem))
        return rc;
    auto* list = static_cast<RDB_ColList*>(mem);
    list->NumCols = static_cast<int32_t>(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t e = off + 4 + kColEntLen * i;
        GetColEntry(im.b + e, list->Col[i]);
        if (int16_t rc = im.Text(e + col::pColName, &list->Col[i].ColDef.pColName, "ColName"))
            return rc;
    }
    *out = list;
    return 0;
}

void GetTableImage(const uint8_t* p, s_APLTable* t)
{
    const uint8_t* d = p + tbl::TblDef;
    t->TblDef.Type = static_cast<char>(Get8(d, tdef::Type));
    t->TblDef.BaseType = static_cast<char>(Get8(d, tdef::BaseType));
    t->TblDef.DBMSType = static_cast<char>(Get8(d, tdef::DBMSType));
    SetTblDefFlags(t->TblDef, Get8(d, tdef::Flags));
    std::memcpy(t->TblDef.Resv, d + tdef::Resv, 4);
    t->TblDef.pCacheObj = nullptr;
    t->TblDef.CacheInstance = -1;
    t->PKType = static_cast<char>(Get8(p, tbl::PKType));
    t->DecPoint = static_cast<char>(Get8(p, tbl::DecPoint));
    t->BinPadChar = static_cast<char>(Get8(p, tbl::BinPadChar));
    t->AllowUpdates = Get8(p, tbl::AllowUpdates);
    t->AllowInserts = Get8(p, tbl::AllowInserts);
    t->AllowDeletes = Get8(p, tbl::AllowDeletes);
    t->AllColsConflictable = Get8(p, tbl::AllColsConflictable);
    t->CheckForConflicts = Get8(p, tbl::CheckForConflicts);
    t->ConflictsRule = Get8(p, tbl::ConflictsRule);
    t->ChkAllConflictableCols = Get8(p, tbl::ChkAllConflictableCols);
    GetChars(p, tbl::ConflictResExitDLLName, t->ConflictResExitDLLName, 13);
    t->NumInputCols = Get16(p, tbl::NumInputCols);
}

// The columns phase 1 marked as asked for: never more than the request
// named (NumInputCols), which is the room validation makes for them.
int32_t AskedCols(const RDB_ColList* l)
{
    int32_t n = 0;
    for (int32_t i = 0; l && i < l->NumCols; ++i)
        n += (l->Col[i].Status & APL_COL_INZELVODEF) != 0;
    return n;
}

int16_t RestoreTable(const Image& im, uint32_t off, s_APLTable* t)
{
    const uint8_t* p = im.b + off;
    GetTableImage(p, t);
    int16_t rc = im.Text(off + tbl::pDBAlias, &t->pDBAlias, "DBAlias");
    if (!rc)
        rc = im.Text(off + tbl::pCreatorID, &t->pCreatorID, "CreatorID");
    if (!rc)
        rc = im.Text(off + tbl::pTableName, &t->pTableName, "TableName");
    if (!rc)
        rc = im.Text(off + tbl::TblDef + tdef::pQualName, &t->TblDef.pQualName, "QualName");
    if (!rc && (!t->pDBAlias || !t->pTableName))
        rc = im.Bad("TableName", __LINE__);
    if (!rc)
        rc = Restore_RDBColList(im, off + tbl::pDBMSColList, &t->pDBMSColList);
    if (!rc)
        rc = Restore_RDBColList(im, off + tbl::pDBMSPKColList, &t->pDBMSPKColList);
    if (!rc && AskedCols(t->pDBMSColList) > t->NumInputCols)
        rc = im.Bad("NumInputCols", __LINE__);
    if (rc)
        return rc;
    // Phase 1 never leaves the creator null.
    static const char empty[] = "";
    if (!t->pCreatorID)
        t->pCreatorID = empty;
    t->TblDef.pDBAliasName = t->pDBAlias;
    t->TblDef.pCIDName = t->pCreatorID;
    t->TblDef.pObjName = t->pTableName;
    return 0;
}

// The table chain: exactly NumAPLTables images, the last one ending it.
int16_t RestoreTables(const Image& im, s_AplCB* c)
{
    int16_t n = Get16(im.b, kCBAt + cb::NumAPLTables);
    if (n < 1)
        return im.Bad("NumAPLTables", __LINE__);
    void* mem = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocMultEntries(im.heap, sizeof(s_APLTable), static_cast<uint32_t>(n), 0, &mem))
        return KqtUnexpected(im.f, Site(), rc, "HeapAllocEntry", __LINE__);
    c->NumAPLTables = n;
    c->pTableList = static_cast<s_APLTable*>(mem);
    uint32_t off = Get32(im.b, kCBAt + cb::pTableList);
    s_APLTable* t = c->pTableList;
    for (int16_t i = 0; i < n; ++i, t = t->pNext) {
        if (!im.Piece(off, kTblLen))
            return im.Bad("TableList", __LINE__);
        if (int16_t rc = RestoreTable(im, off, t))
            return rc;
        off = Get32(im.b, off + tbl::pNext);
    }
    if (off)
        return im.Bad("TableList", __LINE__);
    return 0;
}

int16_t RestoreOrder(const Image& im, s_AplCB* c)
{
    uint32_t off = Get32(im.b, kCBAt + cb::pProcessOrder);
    if (!off)
        return 0;
    if (!im.Piece(off, 4))
        return im.Bad("ProcessOrder", __LINE__);
    int16_t n = Get16(im.b, off);
    if (n < 0 || !im.Piece(off, 4 + static_cast<uint64_t>(kOrderEntLen) * static_cast<uint32_t>(n)))
        return im.Bad("ProcessOrder NumTbls", __LINE__);
    void* mem = nullptr;
    size_t size = offsetof(s_RDBProcOrder, Tbl) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_RDBProcOrderEntry);
    if (int16_t rc = im.Alloc(size, &mem))
        return rc;
    auto* po = static_cast<s_RDBProcOrder*>(mem);
    po->NumTbls = n;
    for (int16_t i = 0; i < n; ++i) {
        uint32_t e = off + 4 + kOrderEntLen * static_cast<uint32_t>(i);
        s_RDBProcOrderEntry& t = po->Tbl[i];
        t.StepNumber = Get16(im.b, e + ord::StepNumber);
        t.InACycle = Get16(im.b, e + ord::InACycle);
        int16_t rc = im.Text(e + ord::pDBAlias, &t.pDBAlias, "ProcessOrder DBAlias");
        if (!rc)
            rc = im.Text(e + ord::pCreatorID, &t.pCreatorID, "ProcessOrder CreatorID");
        if (!rc)
            rc = im.Text(e + ord::pTableName, &t.pTableName, "ProcessOrder TableName");
        if (rc)
            return rc;
    }
    c->pProcessOrder = po;
    return 0;
}

// What the database of `alias` is (xfm's answer), or "" where it cannot be
// had or told. The reading is rolled back: a unit of work left open on the
// object's alias would hold a lock (SQLite's) the run's connection waits on.
std::string DatabaseOf(ENV_ThrdDesc* td, const char* alias)
{
    s_RDBConnCB* conn = nullptr;
    char db[512] = {};
    if (AplRdb()->RDBGethConn(alias, &conn) != 0)
        return "";
    const int16_t rc = AplXfm()->XFMDatabaseOf(conn, db, sizeof db);
    AplRdb()->RDBRollbackConn(td, conn);
    return rc == 0 ? db : "";
}

// The options of the compile that made the object, as `vym apply` gives
// them: its kinds of row, conflict rule and exit (its first table's; one
// compile gives every table the same).
std::string CompileWords(const s_AplCB* c)
{
    const s_APLTable* t = c->pTableList;
    if (!t)
        return "";
    std::string out = std::string("--mode ") +
                      (t->AllowInserts && t->AllowUpdates ? "both" : t->AllowInserts ? "insert" : "update");
    if (t->AllowDeletes)
        out += " --deletes";
    if (t->CheckForConflicts && t->ConflictsRule)
        out += std::string(" --rule ") + static_cast<char>(t->ConflictsRule);
    if (t->CheckForConflicts && t->ConflictResExitDLLName[0])
        out += std::string(" --exit ") + t->ConflictResExitDLLName;
    return out;
}

// Step 4b: the object's tables run through the alias the run names (its
// first table's) when that alias reaches the database the object was
// compiled for: another alias of it, a second connection string, say. An
// alias of another database, or one whose database cannot be told, is
// refused before anything is opened: APL_ERROR, "Compiled Object", why, and
// the object's alias in ErrTok3, its compile's options in ErrTok4.
int16_t RunThroughAlias(const Image& im, s_AplCB* c, const APLParms* p)
{
    const char* run = p && p->pTables ? p->pTables->pDBAliasName : nullptr;
    if (!run || !*run)
        return 0;
    std::string runDb;
    for (s_APLTable* t = c->pTableList; t; t = t->pNext) {
        if (std::strcmp(t->pDBAlias, run) == 0)
            continue;
        if (runDb.empty())
            runDb = DatabaseOf(im.td, run);
        if (runDb.empty() || DatabaseOf(im.td, t->pDBAlias) != runDb) {
            c->ErrCode = APL_ERROR;
            AplSetTok(c->ErrTok1, "Compiled Object");
            AplSetTok(c->ErrTok2, "it was compiled for the database of another alias than the run's");
            AplSetTok(c->ErrTok3, t->pDBAlias);
            AplSetTok(c->ErrTok4, CompileWords(c).c_str());
            KqtTrc(im.f, Site(), "EXCP", __LINE__, "Compiled object of alias %s, run through %s", t->pDBAlias, run);
            return KqtReturnError(im.f, Site(), APL_VALIDATION_ERROR, "APL_VALIDATION_ERROR", __LINE__);
        }
    }
    void* mem = nullptr;
    if (int16_t rc = im.Alloc(std::strlen(run) + 1, &mem))
        return rc;
    const char* alias = static_cast<const char*>(std::memcpy(mem, run, std::strlen(run) + 1));
    for (s_APLTable* t = c->pTableList; t; t = t->pNext)
        t->pDBAlias = t->TblDef.pDBAliasName = alias;
    for (int16_t i = 0; c->pProcessOrder && i < c->pProcessOrder->NumTbls; ++i)
        c->pProcessOrder->Tbl[i].pDBAlias = alias;
    return 0;
}

// Step 5: each table's connection.
int16_t Reconnect(const Image& im, s_AplCB* c, const APLParms* p)
{
    for (s_APLTable* t = c->pTableList; t; t = t->pNext) {
        int16_t rc = AplRdb()->RDBGethConn(t->pDBAlias, &t->hConn);
        if (rc == KQT_DBMS_ERROR) {
            c->ErrCode = APLERR_DBERR;
            KqtTrc(im.f, Site(), "EXCP", __LINE__, "RDBERR_DBERR for Func %s", "GethConn");
        } else if (rc == RDB_UNKNOWN_ALIAS) {
            c->ErrCode = APLERR_DBALIAS_UNKNOWN;
            AplSetTok(c->ErrTok1, t->pDBAlias);
            KqtTrc(im.f, Site(), "EXCP", __LINE__, "Validation Error = DBALIAS_UNKNOWN, DBAlias=%s", t->pDBAlias);
        } else if (rc) {
            return KqtUnexpected(im.f, Site(), rc, "GethConn", __LINE__);
        } else if (AplAbortAsked(p->pAbortSemaphore)) {
            c->ErrCode = APL_CANCEL;
        }
        if (c->ErrCode)
            return KqtReturnError(im.f, Site(), APL_VALIDATION_ERROR, "APL_VALIDATION_ERROR", __LINE__);
    }
    return 0;
}

// Steps 1 and 2: the tags, and the length against the caller's when known.
int16_t CheckTags(s_Env_Frame* f, const uint8_t* blk, uint32_t given, uint32_t* len)
{
    if (!blk || (given && given < kTagLen) || std::memcmp(blk, kHeadTag, kTagLen) != 0)
        return AplSysFail(f, Site(), "Invalid Compiled Extract Object Hdr", __LINE__);
    uint32_t L = given && given < kCBAt ? 0 : Get32(blk, kLenAt);
    if (L < kMinLen || (given && L > given) || L > static_cast<uint32_t>(INT32_MAX) ||
        std::memcmp(blk + L - kTagLen, kEndTag, kTagLen) != 0)
        return AplSysFail(f, Site(), "Invalid Compiled Extract Object End", __LINE__);
    *len = L;
    return 0;
}

}  // namespace

int16_t RestoreCompiledObject(ENV_ThrdDesc* td, APLParms* parms, s_AplCB** out, KQT_HHEAP heap, uint32_t givenLen)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    frame.FcA_ThrdBlk = td;
    *out = nullptr;
    const auto* blk = static_cast<const uint8_t*>(parms->pObjBlk);
    uint32_t L = 0;
    void* copy = nullptr;
    void* mem = nullptr;
    int16_t rc = CheckTags(&frame, blk, givenLen, &L);
    if (!rc && (rc = envgfloc()->EnvGetVStg(&copy, L, 0, 0)))
        rc = KqtUnexpected(&frame, Site(), rc, "ENV_VSTGGetRegion", __LINE__);
    if (!rc) {
        std::memcpy(copy, blk, L);
        if ((rc = memgfloc()->MemHeapAllocEntry(heap, sizeof(s_AplCB), &mem))) {
            envgfloc()->EnvFreeVStg(copy, L, 0);
            rc = KqtUnexpected(&frame, Site(), rc, "Mem_HeapAllocEntry", __LINE__);
        }
    }
    if (!rc) {
        // From here the ending frees the copy with the control block.
        auto* c = static_cast<s_AplCB*>(mem);
        *out = c;
        c->hHeap = heap;
        c->pCopiedCompiledObj = copy;
        c->CopiedObjLen = static_cast<int32_t>(L);
        Image im{&frame, td, static_cast<uint8_t*>(copy), L - kTagLen, heap};
        c->CommitEveryN = static_cast<int32_t>(Get32(im.b, kCBAt + cb::CommitEveryN));
        rc = RestoreTables(im, c);
        if (!rc)
            rc = RestoreOrder(im, c);
        if (!rc)
            rc = RunThroughAlias(im, c, parms);
        if (!rc)
            rc = Reconnect(im, c, parms);
        if (!rc)
            rc = KqtSuccess(&frame, Site(), __LINE__);
    }
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    return rc;
}

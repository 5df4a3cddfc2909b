// fuzz_aplobj - arbitrary bytes as a compiled apply object, taken where a
// request with function 'X' takes it: restored (the input's size as the
// caller's length), then, when accepted, validated against the extract
// files of the target's home (its tables and columns paired with the
// files', keys compared, each table validated by the extract file manager,
// column lists and statements built over the SQLite database of alias
// "DB", exit libraries loaded) and taken through phase 2 (copies, compares,
// the step chain from the object's process order), and ended as a request
// ends. The bytes after the object's length L are the request's options
// (aplobj_defs.h). An object is refused or read back whole; validation
// answers 0, a refusal that says why (17005 with its code) or -1; what it
// pairs hangs together; every input leaves the environment holding what it
// held (storage, heaps, blocks, filters, libraries) and the apply file free.
#include "aplobj_defs.h"
#include "aplexit.h"
#include "dalvec.h"
#include "dssvec.h"
#include "fuzzenv.h"
#include "vymtest.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

std::string g_home;
ENV_ThrdDesc* g_td = nullptr;
s_RDBConnCB* g_conn = nullptr;   // the target database's connection, closed at exit
constexpr int kFiles = 5;   // aplfuzz::kFiles
std::string g_path[kFiles], g_dd[kFiles];
int g_logCalls = 0;
int g_logStopAt = 0;

void Stop()
{
    // Closed before the relational services' own data goes at exit: their
    // table of connections is destroyed with the library, which would
    // leave the connection unreachable (a leak to LeakSanitizer).
    if (g_conn)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeConn(g_conn);
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

// The log exit: every text it is handed can be read; the nth call (when
// asked) answers non-zero, which stops validation with 16530.
int16_t LogExit(void* p)
{
    const auto* l = static_cast<const s_APLLogCB*>(p);
    for (const char* s : {l->pDBAliasName, l->pCreatorID, l->pTableName, l->pColName})
        if (s && std::strlen(s) > 4096)
            abort();
    return ++g_logCalls == g_logStopAt ? 1 : 0;
}

void Exec(ENV_ThrdDesc* td, s_RDBConnCB* conn, const std::string& sql)
{
    auto* dsq = static_cast<DSQ_PubFunc*>(VymCompVector(KQT_COMP_DSQ));
    int16_t h = 0;
    if (dsq->DSQLExecStmt(td, conn, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr, 0, 0, 0, 0,
                          0, 0, 'C') != 0)
        abort();
}

// The home: alias "DB" on a SQLite database holding the target tables, and
// the extract files, each allocated by file allocation under a DD name as
// `vym apply` allocates its files.
void Start()
{
    g_home = FuzzEnvStart();
    atexit(Stop);
    if (VymCompStart(DAL_COMP, "RXvDAL00") != 0)
        abort();
    ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
    APL_ProcessInit();
    g_td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    DSS_DBAliasRec rec{};
    std::snprintf(rec.Name, sizeof rec.Name, "DB");
    rec.DBMSType = 'M';
    rec.DBAliasDBMSDLLVer = DBMSDLLVER_ODBC;
    std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Driver=SQLite3;Database=%s/lite.db", g_home.c_str());
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    s_RDBConnCB* conn = nullptr;
    if (dss->DSSPutDBAlias(&rec) != 0 || rdb->RDBGethConn("DB", &conn) != 0)
        abort();
    g_conn = conn;
    for (const aplfuzz::Tbl& tb : aplfuzz::Tables())
        Exec(g_td, conn, aplfuzz::Ddl(tb));
    if (rdb->RDBCommitConn(g_td, conn) != 0)
        abort();
    auto* dal = static_cast<DAL_PubFunc*>(VymCompVector(DAL_COMP));
    for (int i = 0; i < kFiles; ++i) {
        const std::string b = aplfuzz::FileBytes(aplfuzz::kFiles[i]);
        g_path[i] = g_home + "/" + aplfuzz::kFiles[i];
        std::ofstream(g_path[i], std::ios::binary) << b;
        DalExistParm p{};
        p.Flags = DAL_EXIST_ALLOCATE;
        std::snprintf(p.FileName, sizeof p.FileName, "%s", g_path[i].c_str());
        DalAllocMsg msg{};
        if (b.empty() || dal->pDalAllocExisting(&p, &msg) != 0)
            abort();
        g_dd[i] = p.AssignedDDName;
    }
}

// What CopyOptions of a request does with the caller's parameters.
void SetOptions(s_AplCB* cb, const aplfuzz::Options& o)
{
    cb->Func = o.ValidateOnly ? 'V' : 'X';
    cb->OnRemote = o.OnRemote;
    cb->ValidateSQL = o.ValidateSQL;
    cb->CommitEveryN = 0;
    cb->PermitDeleteAll = o.DeleteAll;
    cb->ProcessDelsFirst = o.DelsFirst;
    cb->RestartFlag = o.Restart;
    std::snprintf(cb->ApplyDDName, sizeof cb->ApplyDDName, "%s", g_dd[o.File].c_str());
    if (o.Conflict) {
        std::snprintf(cb->ConflictResDDName, sizeof cb->ConflictResDDName, "%s", g_dd[aplfuzz::kConflict].c_str());
        cb->CheckForConflicts = 1;
    }
    cb->pErrorLogExit = o.LogExit ? LogExit : nullptr;
    cb->NotifyLimit = 50;
    g_logCalls = 0;
    g_logStopAt = o.LogStopAt;
}

// Everything restored can be walked.
void CheckRestored(const s_AplCB* cb)
{
    int n = 0;
    for (const s_APLTable* t = cb->pTableList; t; t = t->pNext, ++n) {
        if (!t->pDBAlias || !t->pTableName || !t->pCreatorID || !t->hConn)
            abort();
        for (int32_t i = 0; t->pDBMSColList && i < t->pDBMSColList->NumCols; ++i)
            if (t->pDBMSColList->Col[i].ColDef.pColName)
                (void)std::strlen(t->pDBMSColList->Col[i].ColDef.pColName);
    }
    if (n != cb->NumAPLTables)
        abort();
}

// A table paired with a file table: its destination columns, the column
// array and the lists agree, and the fetch area holds its row.
void CheckPaired(const s_AplCB* cb)
{
    int paired = 0;
    for (const s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        const sXFTable* x = t->pXFTable;
        if (!x)
            continue;
        ++paired;
        if (x->pUser != t || !t->pColArray || t->pColArray->NumCols != x->NumDCols || !t->pAplXFColList ||
            t->pAplXFColList->NumCols != x->NumDCols || t->FetchRowLen != x->DRowLen ||
            t->FetchRowLen > cb->FetchAreaLen || t->hMemColList != 0)
            abort();
        int16_t n = 0;
        for (const sXFCol* c = x->pDCol; c; c = c->pNext, ++n)
            if (!c->pName || !c->pUser || c->Offset < 0 || c->Offset >= x->DRowLen)
                abort();
        if (n != x->NumDCols)
            abort();
        for (int16_t i = 0; i < t->pColArray->NumCols; ++i)
            if (!t->pColArray->Col[i].pApplyXFCol)
                abort();
        if (t->pPKColListwRowOffsets->NumCols != t->pPKColListwPKRecOffsets->NumCols || t->PKLen < 0)
            abort();
    }
    if (paired == 0)
        abort();   // no table on the file is refused with 16519
}

// Phase 2's step chain names tables found in the file, each as inserts and
// deletes; the delta area holds the widest row's presence bytes.
void CheckSteps(const s_AplCB* cb)
{
    int16_t widest = 0;
    for (const s_APLTable* t = cb->pTableList; t; t = t->pNext)
        if (t->pXFTable && t->pXFTable->NumDCols > widest)
            widest = t->pXFTable->NumDCols;
    int inserts = 0, deletes = 0;
    for (const s_APLNode* n = cb->pProcessNodeList; n; n = n->pNext) {
        if (!n->pAPLTable || !n->pAPLTable->pXFTable)
            abort();
        (n->ProcessType == 'I' ? inserts : deletes) += 1;
    }
    if (inserts != deletes || !cb->pDelta || cb->pDelta->MaxCols != widest)
        abort();
}

// The apply file is closed (its lock released) once the request ended.
void CheckFileFree(const char* name)
{
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    if (!free)
        abort();
}

bool SameHolding(const VymLeaks& a, const VymLeaks& b)
{
    return a.VStgPages == b.VStgPages && a.Heaps == b.Heaps && a.Blocks == b.Blocks && a.Filters == b.Filters &&
           a.Gates == b.Gates && a.Libraries == b.Libraries;
}

// Validation, and phase 2 for function 'X', of a restored object; the result.
int16_t Validate(ENV_ThrdDesc* td, s_AplCB* cb)
{
    int16_t rc = Validations(td, cb);
    if (rc == APL_VALIDATION_ERROR && (cb->ErrCode < APL_ERROR || cb->ErrCode > APLERR_VALIDATION_FIRST + 28))
        abort();   // a refusal says why
    if (rc != 0 && rc != APL_VALIDATION_ERROR && rc != KQT_FAILED)
        abort();
    if (rc == 0) {
        CheckPaired(cb);
        if (cb->Func == 'X') {
            rc = InitPhase2(td, cb);
            if (rc == 0)
                CheckSteps(cb);
            else if (rc != KQT_FAILED)
                abort();
        }
    }
    return rc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VYM_LIBDIR", kFuzzLibDir, 0);
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ENV_ThrdDesc* td = g_td;
    if (size == 0 || size > (1u << 24))
        return 0;
    VymLeaks before{};
    VymLeakCounts(&before);
    auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    KQT_HHEAP heap = 0;
    if (mem->MemHeapOpen(&heap, 16, 150))
        abort();
    APLParms p{};
    p.pObjBlk = data;
    s_APLCA ca{};
    s_AplCB* cb = nullptr;
    int16_t rc = RestoreCompiledObject(td, &p, &cb, heap, static_cast<uint32_t>(size));
    aplfuzz::Options o;
    if (rc == 0) {
        CheckRestored(cb);
        const size_t L = static_cast<size_t>(cb->CopiedObjLen);
        o = aplfuzz::Decode(size > L ? data[L] : 0, size > L + 1 ? data[L + 1] : 0);
        SetOptions(cb, o);
        rc = Validate(td, cb);
    }
    // The ending of every request: files, statements, exits, the object's
    // copy and the heap released.
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    frame.FcA_ThrdBlk = td;
    const int16_t end = AplEndRequest(&frame, td, &p, &ca, cb, heap, rc, "fuzz_aplobj");
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    if ((rc == 0) != (end == 0))
        abort();
    CheckFileFree(g_path[o.File].c_str());
    VymLeaks after{};
    VymLeakCounts(&after);
    if (!SameHolding(before, after))
        abort();
    return 0;
}

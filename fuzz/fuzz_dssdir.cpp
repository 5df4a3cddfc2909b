// fuzz_dssdir - directory.db as the directory reads it: a directory with
// aliases, relationship definitions (with predicates) and an archive of
// several segments, made at the start through the directory's own vector;
// each input damages a copy of it row by row (per change a table, a row and
// a column byte and a value, as prcvals.h reads it) and the environment is
// started on the copy. Every alias, every definition of every kind and
// every archive with its segments is then read: each read answers 0 or a
// code, and what it hands over is given back.
#include "fuzzsqlite.h"
#include "dssvec.h"
#include "fixshare.h"
#include "fuzzenv.h"
#include "kqtvec.h"
#include "prcvals.h"
#include "rdbvec.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Puts a known directory through one damage and read cycle per input. g_home is the environment's
// folder with the live directory.db; g_base is the intact copy, written once at the start and only
// read afterwards. Each input restores the live file from it, so damage never carries over to the
// next input. The file is copied and damaged only while the environment is stopped.
std::string g_home, g_base;

void Check(bool ok)
{
    if (!ok)
        abort();
}

// Runs at exit, when an input has normally stopped the environment already, so VymEnvStop is
// called once more here. The error_code form keeps a failed removal from throwing during exit.
void Stop()
{
    VymEnvStop();
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

// The vectors are looked up on every call, so no pointer is held across the stop and start between
// inputs.
DSS_PubFunc* Dss() { return static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS)); }
RDB_PubFunc* Rdb() { return static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB)); }
MEM_PubFunc* Mem() { return static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM)); }

// N is deduced from the array, so longer text is cut to N - 1 characters and the field is always
// terminated; a plain pointer does not compile here.
template <size_t N>
void Set(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text);
}

void PutAlias(const char* name, char type, uint16_t ver)
{
    DSS_DBAliasRec a{};
    Set(a.Name, name);
    a.DBMSType = type;
    a.DBAliasDBMSDLLVer = ver;
    Set(a.Description, "fuzz");
    Set(a.CtlgAccessPswd, "secret");
    Check(Dss()->DSSPutDBAlias(&a) == 0);
}

// Parent and dependent share alias, creator, column names and the one predicate expression. The
// lists end in variable arrays, so each buffer is sized by its count and starts zeroed; all of
// them are gone once this returns.
void PutRel(char kind, const char* alias, const char* creator, const char* name)
{
    std::vector<char> par(RdbRelColListSize(2)), dep(RdbRelColListSize(2)), preds(RdbRelPredListSize(1));
    auto* p = reinterpret_cast<s_RDBRelIntColList*>(par.data());
    auto* d = reinterpret_cast<s_RDBRelIntColList*>(dep.data());
    p->NumCols = d->NumCols = 2;
    p->Col[0].pColName = d->Col[0].pColName = "ID";
    p->Col[1].pColName = d->Col[1].pColName = "NAME";
    p->Col[0].DataType = d->Col[0].DataType = 4;
    p->Col[1].DataType = d->Col[1].DataType = 12;
    std::vector<char> expr(RdbRelExprSize(5));
    auto* e = reinterpret_cast<s_RDBRelIntExpr*>(expr.data());
    e->Len = 5;
    std::memcpy(e->Text, "A = 1", 5);
    auto* pl = reinterpret_cast<s_RDBRelIntPredList*>(preds.data());
    pl->NumPreds = 1;
    pl->Pred[0].pParExpr = pl->Pred[0].pDepExpr = e;
    s_RDBRelIntHdr h{};
    h.Type = kind;
    h.pDepDBAliasName = alias;
    h.pDepCreatorID = creator;
    h.pDepTableName = "ORDERS";
    h.pParDBAliasName = alias;
    h.pParCreatorID = creator;
    h.pParTableName = "CUSTOMER";
    h.pRelName = name;
    h.pParColList = p;
    h.pDepColList = d;
    h.pPredList = pl;
    Check(Dss()->IntCreKQTRel(&h) == 0);
}

void PutArchive()
{
    DSS_ArchiveFileRec f{};
    // The file record describes a segment of its own (7 blocks, VT000003) besides the two in segs,
    // hence 2 + 1 = 3.
    f.NumSegs = 3;
    f.BuiltOnUnix = 1;
    Set(f.GUID, "{83C4B493-326B-4A9F-A6EB-9B22F7F42179}");
    Set(f.DateTimeOfArchive, "Sun Dec 13 09:00:00 2026");
    f.TapeBackupProductId = 1;
    Set(f.MachineName, "HOSTA");
    Set(f.StorageProfileName, "SP1");
    f.ArchiveMediaFormat = '1';
    f.NumBlksInSeg = 7;
    Set(f.ArchiveFileName, "/arc/data.xf");
    Set(f.ArchiveFileVolName, "VOL1");
    Set(f.AltTapeID, "VT000003");
    f.FileSize = 123456789012LL;
    DSS_ArchiveSegRec segs[2] = {};
    for (int n = 0; n < 2; ++n) {
        segs[n].SegmentNumber = n;
        segs[n].ArchiveMediaFormat = '1';
        segs[n].NumBlksInSeg = 10 + n;
        Set(segs[n].SegmentFileName, n ? "/arc/data_2.xf" : "/arc/data_1.xf");
        Set(segs[n].AltTapeID, n ? "VT000002" : "VT000001");
        segs[n].SegmentSize = 40000 + n;
    }
    uint32_t id = 0;
    Check(Dss()->DSSPutArchive(&f, segs, 2, &id) == 0);
}

void Damage(const std::string& path, const uint8_t* data, size_t size)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK);
    const std::vector<FuzzTable> tables = FuzzTablesOf(db);
    sqlite3_stmt* s = nullptr;
    // Bytes 5, 9, 4 with three tables pick table 5 % 3 = 2, row offset 9 % 8 = 1 (the second row)
    // and column 4 modulo the column count. Fewer than four bytes left end the loop, and the test
    // for no tables keeps the modulo from dividing by zero.
    for (size_t at = 0; at + 4 <= size && !tables.empty();) {   // three picks and a value
        const std::string& table = tables[data[at] % tables.size()].Name;
        const std::vector<std::string>& cols = tables[data[at] % tables.size()].Cols;
        const std::string row = std::to_string(data[at + 1] % 8);
        const std::string& col = cols[data[at + 2] % cols.size()];
        at += 3;
        const vymprocs::Value v = FuzzPrcValue(data, size, &at);
        // Names can't be bound, so they are quoted into the text, while the value is a parameter.
        // An offset past the last row makes the subquery NULL, which matches no row.
        const std::string sql = "UPDATE \"" + table + "\" SET \"" + col + "\" = ? WHERE rowid = (SELECT rowid FROM \"" +
                                table + "\" ORDER BY rowid LIMIT 1 OFFSET " + row + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            vymfix::BindValues(s, {v});
            sqlite3_step(s);   // a change the schema refuses is not made
        }
        // A failed prepare leaves s null, and finalizing null does nothing. Each update commits by
        // itself, so earlier changes stay when a later one is refused.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

void ReadAliases()
{
    DSS_DBAliasRec* all = nullptr;
    KQT_HRTN h = 0;
    if (Dss()->GetAllDBAlias(&all, &h) != 0)
        return;
    // Each name from the list is looked up again singly, with the result ignored, since a damaged
    // row may be refused. The list is freed through h only after the walk, which still needs its
    // names and links.
    for (const DSS_DBAliasRec* a = all; a; a = a->pNext) {
        DSS_DBAliasRec one{};
        Dss()->DSSGetDBAlias(a->Name, &one);
    }
    if (h)
        Rdb()->RDBFreeMem(h);
}

void ReadRelations()
{
    for (char kind : {'P', 'G', 'D'}) {
        s_DSSRelNameList* list = nullptr;
        KQT_HRTN h = 0;
        if (Dss()->IntIdxKQTRelByCID("%", "%", kind, &list, &h) != 0)
            continue;
        for (const s_DSSRelNameList* n = list; n; n = n->pNext) {
            // Each definition gets a heap of its own, closed whether or not the read succeeds, so
            // memory doesn't build up along the list. Failing to open a heap aborts, unlike a
            // failed read, because the damaged file is no excuse for it.
            KQT_HHEAP heap = 0;
            Check(Mem()->MemHeapOpen(&heap, 1, 0) == 0);
            s_RDBRelIntHdr def{};
            Dss()->IntGetKQTRel(n->DepDBAliasName, n->DepCreatorID, n->DepTableName, n->RelName, n->Type, &def, heap);
            Mem()->MemHeapClose(heap);
        }
        if (h)
            Rdb()->RDBFreeMem(h);
    }
}

void ReadArchives()
{
    DSS_ArchiveFileRec* list = nullptr;
    KQT_HRTN h = 0;
    if (Dss()->DSSListArchives(&list, &h) != 0)
        return;
    for (const DSS_ArchiveFileRec* f = list; f; f = f->pNext) {
        DSS_ArchiveFileRec one{};
        Dss()->DSSGetArchiveFile(f->ArchiveId, &one);
        DSS_ArchiveSegRec* segs = nullptr;
        KQT_HRTN sh = 0;
        // Segments have their own handle, freed inside the loop; h must outlive it because f
        // points into the archive list.
        if (Dss()->DSSGetArchiveSegments(f->ArchiveId, 'A', &segs, &sh) == 0 && sh)
            Rdb()->RDBFreeMem(sh);
    }
    if (h)
        Rdb()->RDBFreeMem(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzEnvStart();
    atexit(Stop);
    Check(Dss()->DSSOpen() == 0);
    PutAlias("ORA", 'O', 36);
    PutAlias("MVS", '2', 6);
    PutRel('P', "ORA", "KQTDEMO", "DIR_OC");
    PutRel('G', "*", "*", "GEN_OC");
    PutRel('D', "MVS", "KQTDEMO", "FK_OC");
    PutArchive();
    // The environment is stopped before the copy, so that base.db is taken from a finished file.
    VymEnvStop();
    g_base = g_home + "/base.db";
    std::filesystem::copy_file(g_home + "/directory.db", g_base);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dir = g_home + "/directory.db";
    std::filesystem::copy_file(g_base, dir, std::filesystem::copy_options::overwrite_existing);
    Damage(dir, data, size);
    // Refusing to start on a damaged file is an accepted outcome and ends the input.
    if (VymEnvStart(g_home.c_str()) != 0)
        return 0;
    if (Dss()->DSSOpen() == 0) {
        ReadAliases();
        ReadRelations();
        ReadArchives();
    }
    // Reached even when DSSOpen fails, so the next input can replace the file.
    VymEnvStop();
    return 0;
}

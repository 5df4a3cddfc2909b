// apsfix.h - the caller's side of access plan services for tests: an
// extract file of in-memory tables with row evaluation, an index file whose
// header and descriptors are built from a declarative list and whose blocks
// are read with pread, temporary files and locks; and a fixture with the
// component started.
#pragma once

#include "apsrec.h"
#include "envfix.h"
#include "ixb.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apsfix {

// printf's formatting, to a string (of at most 1023 bytes).
inline std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string Fmt(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// ---- extract file -------------------------------------------------------------
// A table of fixed-length rows; the row with RRN n is rows[n].
struct XfTable {
    uint32_t rowLen = 0;
    std::vector<std::vector<uint8_t>> rows;
    // fault injection: the nth call (1 = the next) of a callback answers `code`
    int failScanAt = 0, failRRNAt = 0;
    int16_t failCode = 0;
    int16_t failStart = 0;        // pXfmTSStrtTblScan answers this when not 0
    int throwScanAt = 0;          // the nth pXfmTSGetByScan throws
    // what was asked
    int scansStarted = 0, scansEnded = 0, scanReads = 0, rrnReads = 0;
    std::vector<int32_t> rrnsRead;
};

// A row of 32-bit little-endian columns; column c at offset 4 * c.
std::vector<uint8_t> IntRow(std::initializer_list<int32_t> cols);
int32_t IntCol(const uint8_t* row, int col);
// A table of `n` rows whose column 0 is the RRN and column 1 is RRN % mod.
void FillTable(XfTable* t, int n, int cols = 4, int mod = 10);

// ---- row evaluation ----------------------------------------------------------
// The caller's compiled row compare: `accept` decides (null: evaluate the
// query's predicates over 32-bit columns), a failure code at the nth call.
struct RowEval {
    sel_eval_cb cb{};
    void* rowPtr = nullptr;
    s_APSQry_Hdr* query = nullptr;
    std::function<bool(const uint8_t*)> accept;
    int calls = 0;
    int failAt = 0;
    int16_t failCode = 0;
    RowEval();
};
int16_t CompFunc(sel_eval_cb* cb, int16_t* status);
// The query's answer for one row (OR of terms, AND of predicates).
bool QueryAccepts(const s_APSQry_Hdr* q, const uint8_t* row);

// ---- index file ------------------------------------------------------------------
struct KeyDef {
    int16_t colNum;
    uint16_t keyLen = 4;
    bool nullable = false;
};
struct IxDef {
    std::string name;
    int32_t tblId = 1;
    std::string dba = "DBA1", cid = "CID1", tbl = "TBL1";
    std::vector<KeyDef> keys;
    int32_t cntTblRid = 10000, cntTblBlks = 500, pctTblBlks = 100;
    int32_t dkey1 = 1000;
    int32_t cntSeqBlk = 40, cntDupBlk = 2, cntIdxLvl = 2;
    bool unique = false, seqOnly = false, okForQuery = true;
};

struct IndexFile {
    s_APS_IXFileHdr hdr{};
    std::deque<s_APS_IXDesc> descs;
    std::string path;             // the block file
    int fd = -1;
    int infoCalls = 0, blockReads = 0;
    int16_t infoFail = 0;         // pIXMIntGetInfo answers this when not 0
    bool infoThrows = false;

    IndexFile(const std::string& name, int32_t buildTime, const std::vector<IxDef>& defs,
              bool bigEndian = false);
    ~IndexFile();
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;
    // Rebuilds the descriptor chain after a test changed `descs`.
    void Relink();
    void WriteBlock(uint32_t rbn, const uint8_t* block);
};

// A hand-made sequence-set block: entries of `recLen` bytes, each a key text
// of `keyLen` bytes and the RID at `ridOffset`, little-endian.
std::vector<uint8_t> SeqBlock(const std::vector<std::pair<std::string, int32_t>>& entries, int keyLen,
                              int recLen, int ridOffset);

// ---- the caller's environment record ----------------------------------------------
s_APSEnvCB MakeEnvCB();
// Live locks and temporary files of the callbacks; lock creation failure.
int LiveLocks();
int LiveTempFiles();
void FailNextLock(int16_t code);

// ---- query records ------------------------------------------------------------------
struct PredDef {
    int16_t col;
    uint8_t op;
    std::vector<int32_t> values;
    uint8_t sargable = 1;
    uint8_t lowIncl = 1, highIncl = 1;
};

// Owns a query record and everything it points at; values are 32-bit
// integers as the rows hold them.
class Query : public ixb::Query {
public:
    Query();
    Query& Term(std::initializer_list<PredDef> preds);
    Query& Table(int32_t tblId, void* hXFTable, int32_t rowLen)
    {
        ixb::Query::Table(tblId, hXFTable, rowLen);
        return *this;
    }
    Query& Names(const char* dba, const char* cid, const char* tbl);
    Query& Stats(int32_t rows, int32_t blocks, int32_t pct);
    s_APSQry_Pred* Pred(int term, int pred) { return PredAt(term, pred); }

private:
    int terms_ = 0;
};

// ---- trace capture ---------------------------------------------------------------------
std::vector<VymTrcRec> Captured();
// Texts of captured records of component 20 with the given kind ("" all).
std::vector<std::string> Texts(const char* kind, const char* func = nullptr);
// The plan steps as the generator traced them (SL12 texts of its steps).
std::vector<int> TracedSteps();

// The operator tree as text: FETCH(...), AND(in1,in2), OR(in1,in2), index names.
std::string Tree(const s_APE_Operator* op);

// An RRN source standing in for an index scan: hands out `rids` one a call,
// or `failCode` at call `failAt`; counts its calls and terminations.
struct FakeSource {
    s_APE_Operator* op = nullptr;
    std::vector<int32_t> rids;
    size_t pos = 0;
    int16_t status = APS_RID_TEST;
    int failAt = 0;
    int16_t failCode = 0;
    int calls = 0;
    int terminations = 0;
};
// The operator `op` becomes the source's.
void UseFakeSource(s_APE_Operator* op, FakeSource* src);

}  // namespace apsfix

// A started environment with access plan services, a heap for handles and
// the caller's callbacks.
class ApsTest : public EnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Environment and connection handles; the connection opened on the file.
    void* NewEnv(s_APSEnvCB* cb = nullptr);
    void* NewConn(void* env);
    void* NewStmt(void* conn);
    s_APE_Return* Spec(void* stmt) { return &static_cast<s_APS_StmtBlk*>(stmt)->Spec; }
    // A fresh compile heap, closed at the end of the test.
    KQT_HHEAP CompileHeap();
    void TraceLevels(uint32_t mask) { VymSetTraceMask(KQT_COMP_APS, mask); }

    APS_PubFunc* aps = nullptr;
    KQT_HHEAP heap = 0;
    s_APSEnvCB cb{};
    apsfix::XfTable table;
    std::vector<KQT_HHEAP> heaps;
};

// Trace mask bits: entry, exit, and detail levels 10, 11 and 12.
constexpr uint32_t kTrcEntryExit = 0x3;
constexpr uint32_t kTrcL10 = 1u << 9;
constexpr uint32_t kTrcL11 = 1u << 10;
constexpr uint32_t kTrcL12 = 1u << 11;

// An environment, a connection and a statement of the component, freed at
// the end (the statement's RID-scan mode cleared first: tests set it on
// plans over their own compile heaps).
class ApsStmtTest : public ApsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void* e = nullptr;
    void* c = nullptr;
    void* s = nullptr;
};

// apsfix - the caller's callbacks of access plan services for tests.
#include "apsfix.h"
#include "ixb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace apsfix {

constexpr int16_t kReadFailed = 7777;   // the block reader's own failure

// ---- extract file -------------------------------------------------------------

std::vector<uint8_t> IntRow(std::initializer_list<int32_t> cols)
{
    // Packs the values back to back in the machine's own byte order, four bytes per column, which
    // is the layout IntCol reads: IntRow({1, 2}) gives 8 bytes with the second value at offset 4.
    std::vector<uint8_t> row(cols.size() * 4);
    size_t i = 0;
    for (int32_t v : cols) {
        std::memcpy(&row[i], &v, 4);
        i += 4;
    }
    return row;
}

// Columns count from 0, so col 2 reads bytes 8 to 11. The copy through memcpy lets row point at
// any address, aligned or not.
int32_t IntCol(const uint8_t* row, int col)
{
    int32_t v;
    std::memcpy(&v, row + 4 * col, 4);
    return v;
}

// Replaces the rows but leaves the table's counters and failure settings alone. Row i holds i, i %
// mod, then i * 7 + c for column c: with cols 4 and mod 3, row 5 is 5, 2, 37, 38. mod must not be
// 0 even for a one-column table, since the remainder is computed regardless, and cols must be at
// least 1.
void FillTable(XfTable* t, int n, int cols, int mod)
{
    t->rowLen = static_cast<uint32_t>(cols * 4);
    t->rows.clear();
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> row(t->rowLen);
        int32_t v[2] = {i, i % mod};
        std::memcpy(row.data(), v, cols >= 2 ? 8 : 4);
        for (int c = 2; c < cols; ++c) {
            int32_t x = i * 7 + c;
            std::memcpy(&row[4 * c], &x, 4);
        }
        t->rows.push_back(row);
    }
}

namespace {

// The scan handle given to the caller: StrtTblScan allocates it, GetByScan advances pos, and
// EndScan deletes it. It borrows the table, which must outlive the scan.
struct Scan {
    XfTable* table;
    size_t pos;
};

// Copies the shorter of the buffer length and the row length. Bytes of buf beyond the row keep
// their old content.
void CopyRow(const XfTable* t, const std::vector<uint8_t>& row, void* buf, uint32_t len)
{
    std::memcpy(buf, row.data(), len < t->rowLen ? len : t->rowLen);
}

// The RRN is a zero-based index into rows. The read is counted and logged before any check, so
// failed and out-of-range reads also appear in rrnReads and rrnsRead.
int16_t GetByRRN(void*, void* hTable, int32_t rrn, void* buf, uint32_t len)
{
    auto* t = static_cast<XfTable*>(hTable);
    ++t->rrnReads;
    t->rrnsRead.push_back(rrn);
    // failRRNAt counts reads from 1, and 0 turns it off. With 3, the third read fails and the
    // fourth works again, because the counter has moved past it.
    if (t->failRRNAt && t->rrnReads == t->failRRNAt)
        return t->failCode;
    if (rrn < 0 || static_cast<size_t>(rrn) >= t->rows.size())
        return APS_XFM_END_OF_DATA;
    CopyRow(t, t->rows[rrn], buf, len);
    return 0;
}

int16_t StrtTblScan(void*, void* hTable, void** out)
{
    auto* t = static_cast<XfTable*>(hTable);
    // A refused start leaves scansStarted and *out untouched, so the fixture's comparison of
    // started and ended scans still balances.
    if (t->failStart)
        return t->failStart;
    ++t->scansStarted;
    *out = new Scan{t, 0};
    return 0;
}

int16_t GetByScan(void* hScan, void* buf, uint32_t len)
{
    auto* s = static_cast<Scan*>(hScan);
    XfTable* t = s->table;
    // The count belongs to the table, not to the scan, so failure positions run on across several
    // scans. The call that finds the end counts too: over three rows, the fourth read returns end
    // of data.
    ++t->scanReads;
    // Tested before failScanAt, so the exception wins if both name the same read. Neither failure
    // advances pos, so a later read returns the row that was due.
    if (t->throwScanAt && t->scanReads == t->throwScanAt)
        throw std::runtime_error("scan callback failed");
    if (t->failScanAt && t->scanReads == t->failScanAt)
        return t->failCode;
    if (s->pos >= t->rows.size())
        return APS_XFM_END_OF_DATA;
    CopyRow(t, t->rows[s->pos++], buf, len);
    return 0;
}

int16_t EndScan(void* hScan)
{
    auto* s = static_cast<Scan*>(hScan);
    // Counted before the delete, because the table is reached through the scan object.
    ++s->table->scansEnded;
    delete s;
    return 0;
}

// ---- index file ----------------------------------------------------------------------

int16_t GetInfo(void* hIX, s_APS_IXFileHdr** out)
{
    auto* f = static_cast<IndexFile*>(hIX);
    ++f->infoCalls;
    if (f->infoThrows)
        throw std::runtime_error("index reader failed");
    // On failure *out is not written. On success it points at the header inside the IndexFile, so
    // it is valid just as long as that object lives.
    if (f->infoFail)
        return f->infoFail;
    *out = &f->hdr;
    return 0;
}

// Block rbn starts at byte rbn * APS_BLOCK_SIZE; rbn is widened to off_t before the multiplication
// so that the product is not computed in 32 bits. A short read, such as one past the end of the
// file, counts as a failure.
int16_t GetBlk(void* hIX, uint32_t rbn, void* buf)
{
    auto* f = static_cast<IndexFile*>(hIX);
    ++f->blockReads;
    ssize_t n = pread(f->fd, buf, APS_BLOCK_SIZE, static_cast<off_t>(rbn) * APS_BLOCK_SIZE);
    return n == APS_BLOCK_SIZE ? 0 : kReadFailed;
}

// ---- locks: the caller library's, with a creation that can be made to fail ----------------

std::mutex g_lockMu;
// Guarded by g_lockMu. A nonzero code is used up by the next CreLock, which resets it to 0.
int16_t g_lockFail = 0;

int16_t CreLock(APS_HLOCK* out)
{
    {
        // The mutex is released before the library's own creation routine is called below.
        std::lock_guard<std::mutex> lk(g_lockMu);
        if (g_lockFail) {
            int16_t rc = g_lockFail;
            g_lockFail = 0;
            return rc;
        }
    }
    return ixb::MakeEnvCB().pEnvCreLock(out);
}

// ---- temporary files: the caller library's, counted while open ------------------------------

std::mutex g_tmpMu;
int g_liveTmp = 0;

int16_t CreTmpFile(const char* name, void** out)
{
    int16_t rc = ixb::MakeEnvCB().pEnvCreTmpFile(name, out);
    // Just successful creations are counted, since a failed one leaves nothing for CloseFile to
    // close.
    std::lock_guard<std::mutex> lk(g_tmpMu);
    if (rc == 0)
        ++g_liveTmp;
    return rc;
}

int16_t CloseFile(void* file)
{
    {
        std::lock_guard<std::mutex> lk(g_tmpMu);
        // The count drops before the close and whatever it returns, so it tracks close calls
        // rather than their results.
        --g_liveTmp;
    }
    return ixb::MakeEnvCB().pEnvCloseFile(file);
}

}  // namespace

int LiveLocks() { return ixb::LiveLocks(); }

int LiveTempFiles()
{
    std::lock_guard<std::mutex> lk(g_tmpMu);
    return g_liveTmp;
}

// Arms one failure. A second call before the next lock creation replaces the code, and 0 disarms
// it.
void FailNextLock(int16_t code)
{
    std::lock_guard<std::mutex> lk(g_lockMu);
    g_lockFail = code;
}

// Starts from the library's table and replaces selected entries, so the others keep the library's
// behaviour. The lock and file wrappers fetch a fresh library table for each call instead of going
// through this one, which would call them again without end.
s_APSEnvCB MakeEnvCB()
{
    s_APSEnvCB cb = ixb::MakeEnvCB();
    cb.MaxSortHeap = 0;
    cb.pEnvCreLock = CreLock;
    cb.pEnvCreTmpFile = CreTmpFile;
    cb.pEnvCloseFile = CloseFile;
    cb.pXfmTSGetByRRN = GetByRRN;
    cb.pXfmTSStrtTblScan = StrtTblScan;
    cb.pXfmTSGetByScan = GetByScan;
    cb.pXfmTSEndScan = EndScan;
    cb.pIXMIntGetInfo = GetInfo;
    cb.pIXMGetBlk = GetBlk;
    return cb;
}

// ---- row evaluation ----------------------------------------------------------------------

RowEval::RowEval()
{
    // cb points back into this object, so a memberwise copy would still refer to the original.
    // Setting rowPtr is enough to choose the row, because CompFunc reads it through pRow[0].
    cb.pEvalArg = this;
    cb.pRow = &rowPtr;
}

// An accept function takes precedence over the query. failAt counts calls from 1, and an injected
// failure returns before *status is written.
int16_t CompFunc(sel_eval_cb* cb, int16_t* status)
{
    auto* e = static_cast<RowEval*>(cb->pEvalArg);
    ++e->calls;
    if (e->failAt && e->calls == e->failAt)
        return e->failCode;
    const auto* row = static_cast<const uint8_t*>(cb->pRow[0]);
    bool ok = e->accept ? e->accept(row) : QueryAccepts(e->query, row);
    *status = ok ? APS_EVAL_ACCEPT : 1;
    return 0;
}

static int32_t Val(const s_SargablePred& s, int i)
{
    int32_t v;
    std::memcpy(&v, s.pValue[i], 4);
    return v;
}

// An empty list matches nothing, so IN rejects and NOTIN accepts every value.
static bool InList(const s_SargablePred& s, int32_t v)
{
    for (int i = 0; i < s.NumValues; ++i)
        if (Val(s, i) == v)
            return true;
    return false;
}

// Each bound has its own inclusive flag. For 10 to 20 with the lower bound exclusive and the upper
// inclusive, 10 fails while 11 and 20 pass. Reversed bounds match nothing, which makes NOTBETWEEN
// accept everything.
static bool Between(const s_SargablePred& s, int32_t v)
{
    int32_t lo = Val(s, 0), hi = Val(s, 1);
    bool aboveLo = s.BetweenVal1Inclusive ? v >= lo : v > lo;
    bool belowHi = s.BetweenVal2Inclusive ? v <= hi : v < hi;
    return aboveLo && belowHi;
}

// A plain reference evaluation on 32-bit columns. Rows carry no null marker, so NOTNULL holds for
// any row, and an operator not listed rejects.
static bool PredAccepts(const s_APSQry_Pred* p, const uint8_t* row)
{
    const s_SargablePred& s = p->PredType.sarg;
    int32_t v = IntCol(row, s.ColNum);
    switch (p->RelOp) {
    case APS_OP_EQ:
        return v == Val(s, 0);
    case APS_OP_IN:
        return InList(s, v);
    case APS_OP_BETWEEN:
        return Between(s, v);
    case APS_OP_GE:
        return v >= Val(s, 0);
    case APS_OP_GT:
        return v > Val(s, 0);
    case APS_OP_LE:
        return v <= Val(s, 0);
    case APS_OP_LT:
        return v < Val(s, 0);
    case APS_OP_NE:
        return v != Val(s, 0);
    case APS_OP_NOTIN:
        return !InList(s, v);
    case APS_OP_NOTBETWEEN:
        return !Between(s, v);
    case APS_OP_NOTNULL:
        return true;
    default:
        return false;
    }
}

// Terms are joined by OR and the predicates inside a term by AND. A missing query or one with no
// predicates accepts every row. The Sargable flag is not consulted, so the answer covers all
// predicates.
bool QueryAccepts(const s_APSQry_Hdr* q, const uint8_t* row)
{
    if (!q || q->TotalPreds == 0)
        return true;
    for (const s_APSQry_Term* t = q->p1stTerm; t; t = t->pNext) {
        // Stays true for a term without predicates, so such a term accepts the row when TotalPreds
        // is nonzero.
        bool all = true;
        for (const s_APSQry_Pred* p = t->p1stPred; p && all; p = p->pNext)
            all = PredAccepts(p, row);
        if (all)
            return true;
    }
    return false;
}

// ---- index file -------------------------------------------------------------------------------

static void SetName(char* field, size_t width, const std::string& text)
{
    // Zero-filling first guarantees a terminator and clean padding. A 10-character text in a field
    // of width 8 keeps its first 7 characters.
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

// Lays the keys end to end: two 4-byte keys get offsets 0 and 4, text length 8, RID offset 8 and
// record length 12. def.keys must not outnumber the entries of KeyColDef.
static void FillDesc(s_APS_IXDesc* d, const IxDef& def)
{
    std::memset(d, 0, sizeof *d);
    SetName(d->IndexName, sizeof d->IndexName, def.name);
    d->IndexType = 1;
    d->OKForQuery = def.okForQuery;
    d->UnqIdx = def.unique;
    d->SeqOnly = def.seqOnly;
    uint16_t offset = 0;
    for (size_t k = 0; k < def.keys.size(); ++k) {
        s_KeyCols& kc = d->KeyColDef[k];
        kc.ColNum = def.keys[k].colNum;
        std::snprintf(kc.ColName, sizeof kc.ColName, "C%d", def.keys[k].colNum);
        kc.Nullable = def.keys[k].nullable;
        kc.KeyOffset = offset;
        kc.KeyLen = def.keys[k].keyLen;
        kc.ColAttrs.ClientServer.DataType = 4;
        kc.ColAttrs.ClientServer.Class = 2;
        kc.ColAttrs.ClientServer.DBMSIntType = 496;
        kc.ColAttrs.ClientServer.Len = def.keys[k].keyLen;
        kc.ColAttrs.ClientServer.Signed = 1;
        offset = static_cast<uint16_t>(offset + def.keys[k].keyLen);
    }
    d->NumKeyCol = static_cast<uint16_t>(def.keys.size());
    d->MaxKeyTextLen = offset;
    // The extra 4 bytes hold the RID that SeqBlock stores after the key text.
    d->MaxKeyRecLen = static_cast<uint16_t>(offset + 4);
    d->RidOffset = offset;
    SetName(d->TblDBAName, sizeof d->TblDBAName, def.dba);
    SetName(d->TblCIDName, sizeof d->TblCIDName, def.cid);
    SetName(d->TblName, sizeof d->TblName, def.tbl);
    d->TblType = 'T';
    d->TblId = def.tblId;
    d->CntTblRid = def.cntTblRid;
    d->CntTblBlks = def.cntTblBlks;
    d->PctTblBlks = def.pctTblBlks;
    d->DBMSType = 'M';
    d->CntKeyVal = def.dkey1;
    d->CntIdxLvl = def.cntIdxLvl;
    d->CntSeqBlk = def.cntSeqBlk;
    d->CntDupBlk = def.cntDupBlk;
    d->CntDistinctKey_1_1 = def.dkey1;
    d->RBN_1stIXSet = 1;
    d->RBN_1stSeqBlk = 2;
    // First and last sequence block are the same, so the descriptor describes a chain of one
    // block.
    d->RBN_LastSeqBlk = 2;
    d->RBN_DupRid = 3;
}

IndexFile::IndexFile(const std::string& name, int32_t buildTime, const std::vector<IxDef>& defs, bool bigEndian)
{
    char tmpl[] = "/tmp/apsixf-XXXXXX";
    // mkstemp writes the generated name into tmpl, so path can be taken from it just after this
    // call.
    fd = mkstemp(tmpl);
    path = tmpl;
    // Fixed-width header text, copied without a terminator; the same goes for the five digits
    // below.
    std::memcpy(hdr.ExeCatcher, "VYM INDEX FILE  ", 16);
    std::memcpy(hdr.FileHdrLen, "01563", 5);
    hdr.IX_BuildTime = buildTime;
    hdr.XF_BuildTime = buildTime - 1;
    SetName(hdr.IXFileName, sizeof hdr.IXFileName, name);
    SetName(hdr.XFFileName, sizeof hdr.XFFileName, name + ".xf");
    hdr.IX_CodePage = 1252;
    hdr.XF_CodePage = 1252;
    hdr.IsBigEndian = bigEndian;
    for (const IxDef& def : defs) {
        descs.emplace_back();
        FillDesc(&descs.back(), def);
    }
    // Comes after the loop because the links are addresses of elements in descs, which must all be
    // in place first.
    Relink();
}

IndexFile::~IndexFile()
{
    if (fd >= 0)
        close(fd);
    unlink(path.c_str());
}

// Call again after adding or removing descriptors: the header's count and the raw pointers between
// elements are not updated otherwise. Three descriptors link 0 to 1 to 2 to null, and an empty
// list gives a null first pointer.
void IndexFile::Relink()
{
    hdr.Cnt_IX_Desc = static_cast<uint16_t>(descs.size());
    hdr.pIX1st_Desc = descs.empty() ? nullptr : &descs[0];
    for (size_t i = 0; i < descs.size(); ++i)
        descs[i].pIXNext_Desc = i + 1 < descs.size() ? &descs[i + 1] : nullptr;
}

// A fatal assertion returns from this function alone, so the calling test continues unless it
// checks for failure. Blocks skipped over below the written one read back as zeros.
void IndexFile::WriteBlock(uint32_t rbn, const uint8_t* block)
{
    ASSERT_EQ(pwrite(fd, block, APS_BLOCK_SIZE, static_cast<off_t>(rbn) * APS_BLOCK_SIZE), APS_BLOCK_SIZE);
}

// Entries start at byte 4, recLen apart, in the order given; they are not sorted. With recLen 12
// and ridOffset 8, the RID of entry 1 is at bytes 24 to 27. All entries must fit within
// APS_BLOCK_SIZE.
std::vector<uint8_t> SeqBlock(const std::vector<std::pair<std::string, int32_t>>& entries, int keyLen, int recLen,
                              int ridOffset)
{
    std::vector<uint8_t> b(APS_BLOCK_SIZE, 0);
    b[0] = 2;   // block type
    uint16_t n = static_cast<uint16_t>(entries.size());
    // The count is stored low byte first: 300 becomes 0x2C, 0x01.
    b[2] = static_cast<uint8_t>(n & 0xFF);
    b[3] = static_cast<uint8_t>(n >> 8);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = &b[4 + i * recLen];
        // Longer keys are cut to keyLen; shorter ones keep the zeros of the fresh block as
        // padding.
        std::memcpy(e, entries[i].first.data(), std::min<size_t>(entries[i].first.size(), keyLen));
        uint32_t rid = static_cast<uint32_t>(entries[i].second);
        // Shifting fixes the order as low byte first on any machine.
        for (int k = 0; k < 4; ++k)
            e[ridOffset + k] = static_cast<uint8_t>(rid >> (8 * k));
    }
    return b;
}

// ---- query records ----------------------------------------------------------------------------

Query::Query()
{
    tbl.pDBAliasName = "DBA1";
    tbl.pCreatorID = "CID1";
    tbl.pTableName = "TBL1";
}

// Values are the 32-bit integers as the rows hold them (little-endian).
Query& Query::Term(std::initializer_list<PredDef> preds)
{
    ixb::Query::Term();
    // Index of the term just opened. It is needed below to find each predicate again with PredAt
    // and set its Sargable flag, so terms_ may not move on until the loop is done.
    int t = terms_;
    int i = 0;
    for (const PredDef& d : preds) {
        std::vector<std::vector<uint8_t>> values;
        for (int32_t v : d.values) {
            values.emplace_back(4);
            std::memcpy(values.back().data(), &v, 4);
        }
        ixb::Query::Pred(d.col, d.op, std::move(values), d.lowIncl, d.highIncl);
        PredAt(t, i++)->Sargable = d.sargable;
    }
    ++terms_;
    return *this;
}

Query& Query::Names(const char* dba, const char* cid, const char* name)
{
    tbl.pDBAliasName = dba;
    tbl.pCreatorID = cid;
    tbl.pTableName = name;
    return *this;
}

Query& Query::Stats(int32_t rows, int32_t blocks, int32_t pct)
{
    tbl.CntTblRid = rows;
    tbl.CntTblBlks = blocks;
    tbl.PctTblBlks = pct;
    return *this;
}

// ---- trace capture -------------------------------------------------------------------------------

std::vector<VymTrcRec> Captured()
{
    // The size is taken once, so records traced during the copy are not added.
    std::vector<VymTrcRec> out(VymTrcCount());
    for (size_t i = 0; i < out.size(); ++i)
        VymTrcGet(static_cast<int>(i), &out[i]);
    return out;
}

// An empty kind matches any kind and a null func any function, but kind itself must not be null.
std::vector<std::string> Texts(const char* kind, const char* func)
{
    std::vector<std::string> out;
    for (const VymTrcRec& r : Captured()) {
        if (r.Comp != KQT_COMP_APS || (kind[0] && std::strcmp(r.Kind, kind) != 0))
            continue;
        if (func && std::strcmp(r.Func, func) != 0)
            continue;
        out.push_back(r.Text);
    }
    return out;
}

// Turns the plan generator's trace into step numbers in the order traced. The text up to the first
// blank is the token, so a record starting "CRE-FETCH " yields 20. Tokens in neither table are
// skipped.
std::vector<int> TracedSteps()
{
    static const std::pair<const char*, int> kExact[] = {
        {"SET-IXSCAN_FETCH", 41}, {"SET-IXSCAN_IXAND1", 43}, {"SET-IXSCAN_IXAND2", 44},
        {"SET-IXSCAN_IXOR1", 45}, {"SET-IXSCAN_IXOR2", 46},  {"SET-IXOR_FETCH", 62},
        {"SET-IXOR_IXOR1", 63},   {"SET-IXOR_IXOR2", 64},    {"SET-IXAND_FETCH", 72},
        {"SET-IXAND_IXAND1", 73}, {"SET-IXAND_IXAND2", 74},  {"SET-IXAND_IXOR1", 75},
        {"SET-IXAND_IXOR2", 76},  {"SET-PLAN_BEGIN", 120},   {"SET-NEST_PLAN", 121},
        {"CRE-TBSCAN", 10},       {"CRE-FETCH", 20},         {"CRE-IXSCAN", 40},
        {"CRE-RETURN", 129},
    };
    // Matched by their beginning, so a token with a suffix, such as CRE-IXAND1, still gives 70.
    // The spellings must agree with the trace text, including the underscore in one and the hyphen
    // in the other.
    static const std::pair<const char*, int> kPrefix[] = {{"CRE_IXOR", 60}, {"CRE-IXAND", 70}};
    std::vector<int> steps;
    for (const VymTrcRec& r : Captured()) {
        if (r.Comp != KQT_COMP_APS || std::strcmp(r.Func, "APS_GenPlan") != 0)
            continue;
        std::string text(r.Text);
        std::string token = text.substr(0, text.find(' '));
        for (const auto& e : kExact)
            if (token == e.first)
                steps.push_back(e.second);
        for (const auto& e : kPrefix)
            if (token.rfind(e.first, 0) == 0)
                steps.push_back(e.second);
    }
    return steps;
}

// ---- fake RRN sources ---------------------------------------------------------------------------

namespace {

std::mutex g_fakeMu;
// Finds the source for an operator, since FakeExec receives just the operator. The sources are
// borrowed, and registering the same address again replaces the entry. Guarded by g_fakeMu.
std::map<const s_APE_Operator*, FakeSource*> g_fakes;

// op must have been registered through UseFakeSource. Termination requests count as calls too, and
// are answered before failAt is looked at, so a termination never returns the injected code.
void FakeExec(s_APE_Operator* op, s_APE_Return* spec)
{
    FakeSource* f = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_fakeMu);
        f = g_fakes[op];
    }
    ++f->calls;
    if (spec->TermReq) {
        ++f->terminations;
        op->RetCode = APSERR_NO_DATA;
        return;
    }
    if (f->failAt && f->calls == f->failAt) {
        op->RetCode = f->failCode;
        return;
    }
    // pos stays at the end, so further calls keep reporting no data. An injected failure above
    // does not consume a RID either.
    if (f->pos >= f->rids.size()) {
        op->RetCode = APSERR_NO_DATA;
        return;
    }
    std::memcpy(op->Result, &f->rids[f->pos++], 4);
    op->Status = f->status;
    op->RetCode = 0;
}

}  // namespace

// Redirects the operator to FakeExec and registers its source. src must stay alive for as long as
// op can be executed.
void UseFakeSource(s_APE_Operator* op, FakeSource* src)
{
    std::lock_guard<std::mutex> lk(g_fakeMu);
    g_fakes[op] = src;
    src->op = op;
    op->pExec = FakeExec;
}

// Renders the plan as text for comparison, for example FETCH(AND(IX1,IX2)), with index scans shown
// by index name.
std::string Tree(const s_APE_Operator* op)
{
    if (!op)
        return "null";
    switch (op->Ident) {
    case APS_OPER_TBSCAN:
        return "TBSCAN";
    case APS_OPER_FETCH:
        return "FETCH(" + Tree(reinterpret_cast<const s_APE_Fetch*>(op)->pSrcData) + ")";
    case APS_OPER_IXSCAN:
        return reinterpret_cast<const s_APE_IxScan*>(op)->pIdxObj->Name;
    default: {
        // Both two-input operators are read through the AND layout, which relies on their source
        // pointers having the same position. Any Ident not handled above is treated this way, so
        // just those two may get here.
        auto* a = reinterpret_cast<const s_APE_IxAND*>(op);
        return std::string(op->Ident == APS_OPER_IXAND ? "AND(" : "OR(") + Tree(a->pSrcData1) + "," +
               Tree(a->pSrcData2) + ")";
    }
    }
}

}  // namespace apsfix

// ---- the fixture -------------------------------------------------------------------------------------

void ApsTest::SetUp()
{
    EnvTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be checked before going on.
    if (HasFatalFailure())
        return;
    VymSetTraceMask(KQT_COMP_APS, 0);
    ASSERT_EQ(VymCompStart(KQT_COMP_APS, "RXvAPS00"), 0) << VymLastError();
    aps = static_cast<APS_PubFunc*>(VymCompVector(KQT_COMP_APS));
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4, 0), 0);
    cb = apsfix::MakeEnvCB();
    // Cleared before capture starts, so that Captured holds no records from component start or
    // earlier tests.
    VymTrcClear();
    VymTrcCapture(1);
}

void ApsTest::TearDown()
{
    VymTrcCapture(0);
    VymTrcClear();
    // Heaps from CompileHeap are closed here, before the main heap; tests do not close them
    // themselves.
    for (KQT_HHEAP h : heaps)
        mem->MemHeapClose(h);
    if (heap)
        mem->MemHeapClose(heap);
    VymSetTraceMask(KQT_COMP_APS, 0);
    // Derived fixtures must free their handles before calling this TearDown, or locks and files
    // still held would be counted as leaks.
    EXPECT_EQ(apsfix::LiveLocks(), 0);
    EXPECT_EQ(apsfix::LiveTempFiles(), 0);
    EXPECT_EQ(table.scansStarted, table.scansEnded);
    EnvTest::TearDown();
}

// Null selects the fixture's own callbacks, so a test can adjust cb before calling. A failed
// allocation is reported without stopping the test.
void* ApsTest::NewEnv(s_APSEnvCB* envCB)
{
    void* h = nullptr;
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_ENV, heap, envCB ? envCB : &cb, nullptr, &h), 0);
    return h;
}

void* ApsTest::NewConn(void* env)
{
    void* h = nullptr;
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_CONN, heap, nullptr, env, &h), 0);
    return h;
}

void* ApsTest::NewStmt(void* conn)
{
    void* h = nullptr;
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_STMT, heap, nullptr, conn, &h), 0);
    return h;
}

KQT_HHEAP ApsTest::CompileHeap()
{
    KQT_HHEAP h = 0;
    EXPECT_EQ(mem->MemHeapOpen(&h, 2, 151), 0);
    heaps.push_back(h);
    return h;
}

// Builds the handle chain from the top, since each handle is allocated with the one before it as
// parent.
void ApsStmtTest::SetUp()
{
    ApsTest::SetUp();
    if (HasFatalFailure())
        return;
    e = NewEnv();
    c = NewConn(e);
    s = NewStmt(c);
}

void ApsStmtTest::TearDown()
{
    // Handles are freed in reverse order, children before parents. The null checks cover a SetUp
    // that stopped early.
    if (s) {
        // Reset before the free, so that a value set by a test is not seen by pApsFreeHandle.
        Spec(s)->RidScan = 0;
        EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_STMT, s), 0);
    }
    if (c) {
        EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_CONN, c), 0);
    }
    if (e) {
        EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_ENV, e), 0);
    }
    ApsTest::TearDown();
}

// ixfix - index files made by the index builder, and sessions over them.
#include "ixfix.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ixfix {

namespace {

// The destructor uses the error_code overload of remove_all, so a failed removal at exit throws
// nothing.
struct TempDir {
    std::string path;
    TempDir()
    {
        char tmpl[] = "/tmp/apsixb-XXXXXX";
        if (mkdtemp(tmpl))
            path = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

std::string TempPath(const std::string& name)
{
    // The static is made on the first call and destroyed at program exit, so all tests of the
    // process share one folder and the same name gives the same path.
    static TempDir dir;
    return dir.path + "/" + name;
}

std::string BuildFile(const ixb::RowFile& rows, const std::vector<IndexDef>& defs, const std::string& name,
                      const FileOpts& opts)
{
    ixb::BuildSpec spec;
    spec.ixFileName = name;
    spec.xfFileName = name + ".rows";
    spec.buildTime = opts.buildTime;
    spec.bigEndian = opts.bigEndian;
    spec.seqFill = opts.seqFill;
    spec.idxFill = opts.idxFill;
    spec.rowCount = static_cast<int32_t>(rows.Rows());
    spec.rowLen = static_cast<int32_t>(rows.rowLen);
    for (const IndexDef& d : defs)
        spec.indexes.push_back(ixb::IndexOver(rows, d.name, d.cols, d.unique));
    std::string path = TempPath(name);
    std::string err;
    // An ASSERT can't be used in a function that returns a value, so a failed build is reported
    // here and the path still goes back to the caller.
    EXPECT_TRUE(ixb::BuildIndexFile(spec, path, &err)) << err;
    return path;
}

s_APSEnvCB EnvCB()
{
    s_APSEnvCB cb = ixb::MakeEnvCB();
    s_APSEnvCB harness = apsfix::MakeEnvCB();
    // The close callback is replaced together with the create one, so a temporary file goes back
    // to the harness that made it.
    cb.pEnvCreLock = harness.pEnvCreLock;
    cb.pEnvCreTmpFile = harness.pEnvCreTmpFile;
    cb.pEnvCloseFile = harness.pEnvCloseFile;
    return cb;
}

void Session::Open(APS_PubFunc* a, MEM_PubFunc* m, ixb::RowFile* rows, void* index, const s_APSEnvCB* envCB)
{
    aps = a;
    mem = m;
    // The record is copied into the session before its address is passed on, so a caller's local
    // record may go out of scope.
    cb = envCB ? *envCB : EnvCB();
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4, 0), 0);
    ASSERT_EQ(aps->pApsAllocHandle(APS_HTYPE_ENV, heap, &cb, nullptr, &env), 0);
    ASSERT_EQ(aps->pApsAllocHandle(APS_HTYPE_CONN, heap, nullptr, env, &conn), 0);
    ASSERT_EQ(aps->pApsAllocHandle(APS_HTYPE_STMT, heap, nullptr, conn, &stmt), 0);
    ASSERT_EQ(aps->pApsOpenConn(conn, rows, index), 0);
}

// Handles go child first, then the compile heaps, then the heap the handles were allocated from.
// Null handles are skipped, so a test may free one itself and null it, and closing a session that
// was never opened does nothing.
void Session::Close()
{
    if (stmt) {
        EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_STMT, stmt), 0);
    }
    if (conn) {
        EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_CONN, conn), 0);
    }
    if (env) {
        EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_ENV, env), 0);
    }
    stmt = conn = env = nullptr;
    for (KQT_HHEAP h : heaps)
        mem->MemHeapClose(h);
    heaps.clear();
    if (heap)
        mem->MemHeapClose(heap);
    heap = 0;
}

KQT_HHEAP Session::CompileHeap()
{
    KQT_HHEAP h = 0;
    EXPECT_EQ(mem->MemHeapOpen(&h, 2, 151), 0);
    // The heap stays open until Close, since the plan of an open cursor lives beyond this call.
    heaps.push_back(h);
    return h;
}

std::vector<int32_t> CursorRrns(Session& s, ixb::RowFile& rows, ixb::Query& q, int16_t* rc)
{
    q.ResetSargable();
    s_APSQry_Hdr* h = q.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    std::vector<int32_t> out;
    *rc = s.aps->pApsOpenCsr(s.stmt, s.CompileHeap(), h);
    if (*rc)
        return out;
    ixb::Eval eval;
    eval.rows = &rows;
    eval.query = h;
    std::vector<uint8_t> buf(rows.rowLen);
    while ((*rc = s.aps->pApsFetch(s.stmt, &eval.cb, ixb::CompFunc, buf.data(), rows.rowLen)) == 0) {
        int32_t rrn = s.Spec()->LastRRN;
        // The range test comes first, so the row file isn't asked for a row it doesn't have.
        EXPECT_TRUE(rrn >= 0 && static_cast<uint32_t>(rrn) < rows.Rows() &&
                    std::memcmp(buf.data(), rows.Row(static_cast<uint32_t>(rrn)), rows.rowLen) == 0)
            << "row " << rrn;
        out.push_back(rrn);
    }
    if (*rc == APSERR_NO_DATA)
        *rc = 0;
    // The cursor is closed after a failed fetch too, but the close code is reported only when
    // fetching succeeded.
    int16_t close = s.aps->pApsCloseCsr(s.stmt);
    if (!*rc)
        *rc = close;
    // Row order depends on the plan. Duplicates are kept, so a row returned twice shows up as a
    // difference from BruteRrns.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int32_t> RidScanRrns(Session& s, ixb::RowFile& rows, ixb::Query& q, int16_t* rc)
{
    q.ResetSargable();
    s_APSQry_Hdr* h = q.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    std::vector<int32_t> out;
    s_APS_RidScan_Results* res = nullptr;
    *rc = s.aps->pApsRidScanSet(s.stmt, h, &res);
    if (*rc)
        return out;
    *rc = s.aps->pApsRidScanKey(s.stmt, h);
    // Only RetCode 2 asks for another batch. If the key call failed, the loop is skipped but the
    // scan is still ended below.
    while (*rc == 0) {
        EXPECT_TRUE(res->RetCode >= 1 && res->RetCode <= 3);
        out.insert(out.end(), res->RRNs, res->RRNs + res->RRNCount);
        if (res->RetCode != 2)
            break;
        *rc = s.aps->pApsRidScanRRN(s.stmt);
    }
    int16_t end = s.aps->pApsRidScanEnd(s.stmt);
    if (!*rc)
        *rc = end;
    if (h->NeedFullRowCompare == 2) {
        std::vector<int32_t> kept;
        for (int32_t r : out)
            if (ixb::Accepts(rows, h, rows.Row(static_cast<uint32_t>(r))))
                kept.push_back(r);
        out.swap(kept);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int32_t> BruteRrns(const ixb::RowFile& rows, ixb::Query& q)
{
    s_APSQry_Hdr* h = q.Get();
    std::vector<int32_t> out;
    // Rows are visited in ascending order, so the result needs no sort to be compared with the
    // other two.
    for (uint32_t r = 0; r < rows.Rows(); ++r)
        if (ixb::Accepts(rows, h, rows.Row(r)))
            out.push_back(static_cast<int32_t>(r));
    return out;
}

namespace {
std::atomic<int> g_readsLeft{-1};
std::atomic<int16_t> g_readCode{0};
}  // namespace

void FailReadsAfter(int reads, int16_t code)
{
    g_readCode = code;
    g_readsLeft = reads;
}

int16_t FailingReader(void* hIX, uint32_t rbn, void* buf)
{
    // With reads = 2, two calls pass, the third returns the code and leaves the counter at -1, and
    // later calls read normally again.
    if (g_readsLeft.load() >= 0 && g_readsLeft.fetch_sub(1) <= 0)
        return g_readCode;
    return ixb::GetBlock(hIX, rbn, buf);
}

// Adds to what `out` already holds, so start from a fresh Spill. Operators other than fetch, AND
// and OR add nothing.
void SpillCounts(const s_APE_Operator* op, Spill* out)
{
    if (!op)
        return;
    if (op->Ident == APS_OPER_FETCH) {
        SpillCounts(reinterpret_cast<const s_APE_Fetch*>(op)->pSrcData, out);
    } else if (op->Ident == APS_OPER_IXAND || op->Ident == APS_OPER_IXOR) {
        auto* a = reinterpret_cast<const s_APE_IxAND*>(op);
        out->reads += a->ReadRids;
        out->writes += a->WriteRid;
        // Slots are a maximum, not a sum: maps of 4 and 6 slots give 6.
        out->maxSlots = std::max(out->maxSlots, a->CntBlk);
        ++out->maps;
        SpillCounts(a->pSrcData1, out);
        SpillCounts(a->pSrcData2, out);
    }
}

}  // namespace ixfix

void ApsIxTest::TearDown()
{
    // The session goes first because its connection was opened on `index`, and the base class last
    // because Close still calls the component. Disarming the reader keeps an unused failure from
    // reaching the next test.
    s.Close();
    index.reset();
    ixfix::FailReadsAfter(-1, 0);
    ApsTest::TearDown();
}

void ApsIxTest::OpenSession(const std::string& path, const s_APSEnvCB* envCB)
{
    // Any earlier session must be closed before this, as the assignment destroys the index it was
    // opened on.
    index = std::make_unique<ixb::IndexFile>();
    std::string err;
    ASSERT_TRUE(ixb::OpenIndex(path, false, index.get(), &err)) << err;
    s.Open(aps, mem, &rows, index.get(), envCB);
}

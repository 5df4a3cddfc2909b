// The index scan: what it reads (the root once, blocks only when not held,
// no sequence block for an empty range, one block for an IN list within
// it), empty entries, duplicate lists across blocks, IN lists, its
// statistics record, damaged blocks, a failing reader, and the shared root
// under the sort lock.
#include "ixfix.h"

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace apsfix;

namespace {

constexpr int32_t kEmptyEntry = -2147483647;   // 0x80000001: no row has the key

// Rows whose column K (1) holds the given keys and ID (2) the RRN.
ixb::RowFile KeyRows(const std::vector<int32_t>& keys)
{
    ixb::RowFile f;
    std::string err;
    EXPECT_TRUE(ixb::ParseColumns("K:I,ID:I", &f, &err)) << err;
    for (size_t i = 0; i < keys.size(); ++i) {
        uint8_t* row = f.AddRow();
        ixb::SetInt(f, row, 0, keys[i]);
        ixb::SetInt(f, row, 1, static_cast<int32_t>(i));
    }
    return f;
}

std::vector<int32_t> Range(int32_t from, int32_t to)
{
    std::vector<int32_t> v;
    for (int32_t i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

const s_APE_IxScan* ScanOf(const s_APE_Return* spec)
{
    auto* f = reinterpret_cast<const s_APE_Fetch*>(spec->p1stStep);
    return reinterpret_cast<const s_APE_IxScan*>(f->pSrcData);
}


}  // namespace

class ApsScanTest : public ApsIxTest {
protected:
    // An index IK over K, `fill` entries and pairs a block (0: full blocks).
    void Open(const std::vector<int32_t>& keys, int fill = 0, const s_APSEnvCB* envCB = nullptr)
    {
        rows = KeyRows(keys);
        ixfix::FileOpts opts;
        opts.seqFill = opts.idxFill = fill;
        OpenSession(ixfix::BuildFile(rows, {{"IK", {0}}}, "scan.idx", opts), envCB);
    }
    std::vector<int32_t> Cursor(ixb::Query& q)
    {
        int16_t rc = -1;
        std::vector<int32_t> out = ixfix::CursorRrns(s, rows, q, &rc);
        EXPECT_EQ(rc, 0);
        return out;
    }
    const s_APS_IXDesc& Desc() { return index->descs[0]; }
};

TEST_F(ApsScanTest, StartKeyAboveEveryKeyReadsOnlyTheRoot)
{
    Open(Range(0, 400), 4);   // 100 sequence blocks, 4 pairs an index-set block
    ASSERT_GE(+Desc().CntIdxLvl, 3);
    ixb::Query q;
    q.Pred(1, APS_OP_EQ, {I(1000)});
    EXPECT_TRUE(Cursor(q).empty());
    EXPECT_EQ(index->blockReads, 1u);
    EXPECT_EQ(ScanOf(s.Spec())->SeqBlkRead, 0);
    EXPECT_EQ(ScanOf(s.Spec())->IdxBlkRead, 1);
    // The root stays with the index: the next scan reads no index-set root.
    ixb::Query q2;
    q2.Pred(1, APS_OP_EQ, {I(5)});   // inside its block: the next entry ends the range
    EXPECT_EQ(Cursor(q2), std::vector<int32_t>{5});
    EXPECT_EQ(ScanOf(s.Spec())->IdxBlkRead, Desc().CntIdxLvl - 1);
    EXPECT_EQ(index->blockReads, 1u + Desc().CntIdxLvl);
}

TEST_F(ApsScanTest, SequenceSetOnlyIndexReadsOneBlock)
{
    Open({5, 1, 9, 3});
    ASSERT_TRUE(Desc().SeqOnly);
    ixb::Query q;
    q.Pred(1, APS_OP_GE, {I(3)});
    EXPECT_EQ(Cursor(q), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(index->blockReads, 1u);
    EXPECT_EQ(ScanOf(s.Spec())->IdxBlkRead, 0);
}

// A key of 1500 rows: its list runs from one duplicate block into the next;
// every RRN comes once, in ascending order, the last one made positive.
TEST_F(ApsScanTest, DuplicateListAcrossTwoBlocks)
{
    std::vector<int32_t> keys(2000, 1);
    for (int i = 0; i < 500; ++i)
        keys[i * 4] = 2;   // key 1: 1500 rows, its list fills the first duplicate block and goes on
    Open(keys);
    ASSERT_EQ(+Desc().CntDupBlk, 2);
    ixb::Query q;
    q.Pred(1, APS_OP_EQ, {I(1)});
    s_APS_RidScan_Results* res = nullptr;
    s_APSQry_Hdr* h = q.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    ASSERT_EQ(aps->pApsRidScanSet(s.stmt, h, &res), 0);
    ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0);
    std::vector<int32_t> got(res->RRNs, res->RRNs + res->RRNCount);
    ASSERT_EQ(res->RetCode, 2);
    ASSERT_EQ(aps->pApsRidScanRRN(s.stmt), 0);
    got.insert(got.end(), res->RRNs, res->RRNs + res->RRNCount);
    EXPECT_EQ(res->RetCode, 1);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 2000; ++i)
        if (i % 4)
            expected.push_back(i);
    EXPECT_EQ(got, expected);   // in list order, which ascends
    const s_APE_IxScan* scan = ScanOf(s.Spec());
    EXPECT_EQ(scan->DupBlkRead, 2);
    EXPECT_EQ(scan->DupEntProc, 1500);
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
}

TEST_F(ApsScanTest, InListWithinOneBlockNeedsNoNewDescent)
{
    Open(Range(0, 3000), 50);   // 60 sequence blocks
    ixb::Query q;
    q.Pred(1, APS_OP_IN, {I(12), I(10), I(14)});
    EXPECT_EQ(Cursor(q), (std::vector<int32_t>{10, 12, 14}));
    const s_APE_IxScan* scan = ScanOf(s.Spec());
    EXPECT_EQ(scan->SeqBlkRead, 1);
    EXPECT_EQ(scan->IdxBlkScan, +Desc().CntIdxLvl);   // one descent
    // Values in other blocks, unsorted and repeated: each row once.
    ixb::Query q2;
    q2.Pred(1, APS_OP_IN, {I(2999), I(0), I(1500), I(0), I(7777)});
    EXPECT_EQ(Cursor(q2), (std::vector<int32_t>{0, 1500, 2999}));
}

// A value whose key image starts with 0xFF is no null: only a nullable
// column has a null indicator.
TEST_F(ApsScanTest, IsNullNeedsANullableColumn)
{
    Open({1, 2147483000, INT32_MAX});
    ixb::Query isNull, notNull;
    isNull.Pred(1, APS_OP_ISNULL, {});
    notNull.Pred(1, APS_OP_NOTNULL, {});
    EXPECT_TRUE(Cursor(isNull).empty());
    EXPECT_EQ(Cursor(notNull), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ApsScanTest, StatisticsRecordAtTermination)
{
    Open({4, 4, 6});
    TraceLevels(kTrcL11);
    VymTrcClear();
    ixb::Query q;
    q.Pred(1, APS_OP_GE, {I(4)});
    EXPECT_EQ(Cursor(q), (std::vector<int32_t>{0, 1, 2}));
    std::vector<std::string> lines = Texts("SL11", "APS_ApeOper_IdxScan");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "EXEC-IXSCAN Index File Name=scan.idx");
    EXPECT_EQ(lines[1], "EXEC-IXSCAN IndexName=IK" + std::string(38, ' '));
    EXPECT_EQ(lines[2], "IBlkRead=0000000000 IBlkScan=0000000000 IEntScan=0000000000");
    EXPECT_EQ(lines[3], "SBlkRead=0000000001 SBlkScan=0000000001 SEntScan=0000000002");
    EXPECT_EQ(lines[4], "SEntProc=0000000002 SargKApp=0000000002 SargIApp=0000000000");
    EXPECT_EQ(lines[5], "DBlkRead=0000000001 DBlkProc=0000000001 DEntProc=0000000002");
    EXPECT_EQ(lines[6], "CountRid=0000000003");
}

TEST_F(ApsScanTest, FailingReaderEndsTheScanAndSticks)
{
    s_APSEnvCB cb = ixfix::EnvCB();
    cb.pIXMGetBlk = ixfix::FailingReader;
    Open(Range(0, 2000), 0, &cb);
    ixb::Query q;
    q.Pred(1, APS_OP_GE, {I(0)});
    q.ResetSargable();
    s_APSQry_Hdr* h = q.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    ASSERT_EQ(aps->pApsOpenCsr(s.stmt, s.CompileHeap(), h), 0);
    ixfix::FailReadsAfter(2, 6666);   // the root and the first sequence block
    ixb::Eval eval;
    eval.rows = &rows;
    eval.query = h;
    std::vector<uint8_t> buf(rows.rowLen);
    int fetched = 0;
    int16_t rc;
    while ((rc = aps->pApsFetch(s.stmt, &eval.cb, ixb::CompFunc, buf.data(), rows.rowLen)) == 0)
        ++fetched;
    EXPECT_EQ(rc, 6666);
    EXPECT_GT(fetched, 0);
    EXPECT_EQ(aps->pApsFetch(s.stmt, &eval.cb, ixb::CompFunc, buf.data(), rows.rowLen), 6666);
    EXPECT_EQ(ScanOf(s.Spec())->IdxBlk1, nullptr);   // its buffers went with the failure
    EXPECT_EQ(aps->pApsCloseCsr(s.stmt), 0);
}

// With MThread the root is loaded under the sort lock; two threads scanning
// one index at once both get every row.
TEST_F(ApsScanTest, SharedRootUnderTheSortLock)
{
    s_APSEnvCB cb = ixfix::EnvCB();
    cb.MThread = 1;
    Open(Range(0, 5000), 0, &cb);
    void* second = nullptr;
    ASSERT_EQ(aps->pApsAllocHandle(APS_HTYPE_STMT, s.heap, nullptr, s.conn, &second), 0);
    ixb::Query q1, q2;
    q1.Pred(1, APS_OP_BETWEEN, {I(100), I(3999)});
    q2.Pred(1, APS_OP_BETWEEN, {I(100), I(3999)});
    s_APSQry_Hdr* h1 = q1.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    s_APSQry_Hdr* h2 = q2.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    ASSERT_EQ(aps->pApsOpenCsr(s.stmt, s.CompileHeap(), h1), 0);
    ASSERT_EQ(aps->pApsOpenCsr(second, s.CompileHeap(), h2), 0);
    int counts[2] = {0, 0};
    auto run = [&](void* stmt, s_APSQry_Hdr* h, int* count) {
        ENV_ThrdDesc* td = nullptr;
        if (env->EnvInitThrd(&td, 0) != 0)
            return;
        ixb::Eval eval;
        eval.rows = &rows;
        eval.query = h;
        std::vector<uint8_t> buf(rows.rowLen);
        while (aps->pApsFetch(stmt, &eval.cb, ixb::CompFunc, buf.data(), rows.rowLen) == 0)
            ++*count;
        aps->pApsCloseCsr(stmt);
        env->EnvTermThrd(td);
    };
    std::thread t1(run, s.stmt, h1, &counts[0]);
    std::thread t2(run, second, h2, &counts[1]);
    t1.join();
    t2.join();
    EXPECT_EQ(counts[0], 3900);
    EXPECT_EQ(counts[1], 3900);
    s_APS_EnvrBlk* e = static_cast<s_APS_EnvrBlk*>(s.env);
    EXPECT_EQ(cb.pEnvTstLock(e->hSortLock), 0);   // given back
    EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_STMT, second), 0);
}

// ---- hand-made blocks ------------------------------------------------------------------------------

class ApsBlockTest : public ApsStmtTest {
protected:
    void SetUp() override
    {
        ApsStmtTest::SetUp();
        if (HasFatalFailure())
            return;
        IxDef def;
        def.name = "IX1";
        def.keys = {{0, 4}};
        def.cntIdxLvl = 1;
        def.cntDupBlk = 1;
        ix = std::make_unique<IndexFile>("blocks.idx", 5, std::vector<IxDef>{def});
        // The root (block 1) names the sequence block 2 under the highest key.
        Root({{2, "ZZZZ"}});
    }
    void Root(const std::vector<std::pair<uint32_t, std::string>>& pairs, int count = -1)
    {
        std::vector<uint8_t> b(APS_BLOCK_SIZE, 0);
        b[0] = 1;   // index set
        uint16_t n = static_cast<uint16_t>(count < 0 ? pairs.size() : count);
        std::memcpy(&b[2], &n, 2);
        for (size_t i = 0; i < pairs.size(); ++i) {
            std::memcpy(&b[4 + 8 * i], &pairs[i].first, 4);
            std::memcpy(&b[4 + 8 * i + 4], pairs[i].second.data(), 4);
        }
        ix->WriteBlock(1, b.data());
    }
    void Dup(const std::vector<int32_t>& rids, int count = -1)
    {
        std::vector<uint8_t> b(APS_BLOCK_SIZE, 0);
        b[0] = 3;   // duplicate RIDs
        uint16_t n = static_cast<uint16_t>(count < 0 ? rids.size() : count);
        std::memcpy(&b[2], &n, 2);
        std::memcpy(&b[4], rids.data(), 4 * rids.size());
        ix->WriteBlock(3, b.data());
    }
    // The RRNs of all keys from "AAAA" on, or the failure.
    int16_t ScanAll(std::vector<int32_t>* out)
    {
        EXPECT_EQ(aps->pApsOpenConn(c, nullptr, ix.get()), 0);
        Query q;
        q.Term({{0, APS_OP_GE, {0x41414141}}});   // the key "AAAA"
        s_APS_RidScan_Results* res = nullptr;
        int16_t rc = aps->pApsRidScanSet(s, q.Get(), &res);
        if (rc == 0)
            rc = aps->pApsRidScanKey(s, q.Get());
        while (rc == 0) {
            out->insert(out->end(), res->RRNs, res->RRNs + res->RRNCount);
            if (res->RetCode != 2)
                break;
            rc = aps->pApsRidScanRRN(s);
        }
        EXPECT_EQ(aps->pApsRidScanEnd(s), 0);
        return rc;
    }

    std::unique_ptr<IndexFile> ix;
};

TEST_F(ApsBlockTest, EmptyEntriesAreSkipped)
{
    ix->WriteBlock(2, SeqBlock({{"AAAA", 3}, {"BBBB", kEmptyEntry}, {"CCCC", 5}}, 4, 8, 4).data());
    std::vector<int32_t> got;
    ASSERT_EQ(ScanAll(&got), 0);
    EXPECT_EQ(got, (std::vector<int32_t>{3, 5}));
}

// Damaged blocks end the scan with the operator failure: no read outside a
// block or a list, no endless walk.
TEST_F(ApsBlockTest, DamagedBlocksGiveTheOperatorFailure)
{
    std::vector<uint8_t> seq = SeqBlock({{"AAAA", 3}, {"BBBB", -1}, {"CCCC", 5}}, 4, 8, 4);
    struct Damage {
        const char* what;
        std::function<void()> apply;
    } damages[] = {
        {"root without pairs", [this] { Root({{2, "ZZZZ"}}, 0); }},
        {"root count past the block", [this] { Root({{2, "ZZZZ"}}, 1200); }},
        {"child outside the sequence set", [this] { Root({{7, "ZZZZ"}}); }},
        {"entries past the block",
         [&] {
             std::vector<uint8_t> b = seq;
             b[2] = 0xFF;
             b[3] = 0x7F;
             ix->WriteBlock(2, b.data());
         }},
        {"RID 0x80000000",
         [this] { ix->WriteBlock(2, SeqBlock({{"AAAA", INT32_MIN}}, 4, 8, 4).data()); }},
        {"list past the duplicate area",
         [this] { ix->WriteBlock(2, SeqBlock({{"AAAA", -5000}}, 4, 8, 4).data()); }},
        {"list in unfilled slots", [this] { Dup({0}, 1); }},
        {"list without its end", [this] { Dup(std::vector<int32_t>(1023, 4)); }},
        {"duplicate count past the block", [this] { Dup({0, 7, -8}, 2000); }},
        {"RRN list in a unique index", [this] { ix->descs[0].UnqIdx = 1; }},
        {"sequence block of another type",
         [&] {
             std::vector<uint8_t> b = seq;
             b[0] = 3;
             ix->WriteBlock(2, b.data());
         }},
        {"root of another type",
         [this] {
             Root({{2, "ZZZZ"}});
             std::vector<uint8_t> b(APS_BLOCK_SIZE, 0);
             ASSERT_EQ(pread(ix->fd, b.data(), APS_BLOCK_SIZE, APS_BLOCK_SIZE), APS_BLOCK_SIZE);
             b[0] = 2;
             ix->WriteBlock(1, b.data());
         }},
        {"keys out of order", [this] { ix->WriteBlock(2, SeqBlock({{"BBBB", 3}, {"AAAA", 5}}, 4, 8, 4).data()); }},
        {"duplicate list out of order", [this] { Dup({0, 7, 6, -8}); }},
    };
    for (const Damage& d : damages) {
        Root({{2, "ZZZZ"}});
        ix->WriteBlock(2, seq.data());
        Dup({0, 7, -8});
        ix->descs[0].UnqIdx = 0;
        d.apply();
        ix->hdr.IX_BuildTime += 1;   // another file for the descriptor cache: its root is read anew
        VymTrcClear();
        std::vector<int32_t> got;
        EXPECT_EQ(ScanAll(&got), APSERR_EXEC_OPERFAIL) << d.what;
        // The failure, after the line that names the damaged block.
        std::vector<std::string> excp = Texts("EXCP", "APS_ApeOper_IdxScan");
        ASSERT_FALSE(excp.empty()) << d.what;
        EXPECT_EQ(excp.back().rfind("Failed rc=21750", 0), 0u) << d.what << ": " << excp.back();
        EXPECT_LE(excp.size(), 2u) << d.what;
    }
    // Undamaged, the same blocks give the rows.
    ix->descs[0].UnqIdx = 0;
    Root({{2, "ZZZZ"}});
    ix->WriteBlock(2, seq.data());
    Dup({0, 7, -8});
    ix->hdr.IX_BuildTime += 1;
    std::vector<int32_t> got;
    ASSERT_EQ(ScanAll(&got), 0);
    EXPECT_EQ(got, (std::vector<int32_t>{3, 7, 8, 5}));
}

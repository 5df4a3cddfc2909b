// Binding, life cycle, message table, handles, connections and the index
// descriptor cache of access plan services.
#include "apsfix.h"
#include "kqterr.h"

#include <cstring>
#include <stdexcept>
#include <string>

using namespace apsfix;

namespace {

// The whole fixed-width field is taken, trailing blanks included, so the expected names below are
// padded to 19 characters.
std::string HeaderName(const FRM_FootPrint& h) { return std::string(h.CBName, sizeof h.CBName); }

// Only the name, keys and table number are set here. Tests that need another creator, table name
// or uniqueness change those fields on the returned definition before building the IndexFile.
IxDef Ix(const char* name, std::vector<KeyDef> keys, int32_t tblId = 1)
{
    IxDef d;
    d.name = name;
    d.keys = std::move(keys);
    d.tblId = tblId;
    return d;
}

}  // namespace

// The casts check nothing, so Env and Conn may be given only handles of the matching kind. Free
// expects success; tests that want a refusal call pApsFreeHandle themselves and compare the code.
class ApsHandleTest : public ApsTest {
protected:
    s_APS_EnvrBlk* Env(void* h) { return static_cast<s_APS_EnvrBlk*>(h); }
    s_APS_ConnBlk* Conn(void* h) { return static_cast<s_APS_ConnBlk*>(h); }
    void Free(unsigned char type, void* h) { EXPECT_EQ(aps->pApsFreeHandle(type, h), 0); }
};

TEST_F(ApsHandleTest, BindingFillsTheSeventeenEntriesOnly)
{
    // The entry table is read as an array of pointers that starts at pApsProcessInit. This holds
    // only while the 17 entries stay consecutive and pointer-sized, so a field put between them
    // would shift the indexes.
    void* const* slots = reinterpret_cast<void* const*>(&aps->pApsProcessInit);
    for (int i = 0; i < 17; ++i)
        EXPECT_NE(slots[i], nullptr) << "entry " << i;
    for (void* dummy : aps->DummyFuncs1)
        EXPECT_EQ(dummy, nullptr);

    // Unbinding clears the entries and the registered message table.
    ASSERT_EQ(VymCompStop(KQT_COMP_APS), 0);
    // slots still points into the same table, which is read again after the stop. The entries must
    // therefore be set to null in place.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(slots[i], nullptr) << "entry " << i;
    const char* text = nullptr;
    EXPECT_NE(err->ErrGetMsgText(KQT_COMP_APS, APSERR_NO_DATA, nullptr, &text), 0);
}

TEST_F(ApsHandleTest, ProcessAndThreadBlocks)
{
    void* anchor = nullptr;
    // The anchor registered for the component is the process block itself, so it can be cast to
    // APS_DescBlk without a further step.
    ASSERT_EQ(env->EnvGetCompDB(0, KQT_COMP_APS, &anchor), 0);
    auto* a = static_cast<APS_DescBlk*>(anchor);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Header.CBLength, 256u);
    EXPECT_EQ(a->Header.FootPrintId, '>');
    EXPECT_EQ(std::string(a->Header.Prefix, 4), "KQT_");
    EXPECT_EQ(HeaderName(a->Header), "APSProcessBlock    ");
    EXPECT_EQ(a->Header.CBId, KQT_CBID_PROCESS);
    EXPECT_TRUE(a->MfOpen && a->MfInit);

    // The thread block hangs from the thread descriptor, not from the component anchor, so it is
    // looked up through the calling thread.
    ENV_ThrdDesc* td = env->EnvGetTLS();
    auto* tb = static_cast<APS_ThrdBlk*>(td->pApsTb);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->Header.CBLength, 128u);
    EXPECT_EQ(HeaderName(tb->Header), "APSThreadBlock     ");
    EXPECT_EQ(tb->Header.CBId, KQT_CBID_THREAD);
}

TEST_F(ApsHandleTest, BlockFailuresAreReportedInTheErrorArea)
{
    ENV_ThrdDesc* td = env->EnvGetTLS();
    // Each row pairs an entry with the code and block name it must report when its storage request
    // fails. The entries are called a second time here, since the blocks checked in the test above
    // exist already.
    struct Case {
        int16_t (*entry)(void);
        int32_t code;
        const char* token;
    } cases[] = {
        {aps->pApsProcessInit, APSERR_PBLKFAIL, "APSProcessBlock"},
        {aps->pApsThreadAct, APSERR_TBLKFAIL, "APSThreadBlock"},
    };
    for (const Case& c : cases) {
        // Both passes expect the same component and return code, so without this clearing the
        // second pass could be satisfied by what the first left behind.
        KqtErrClear(&td->Edata);
        VymFaultSet("EnvStgAcq", 1);
        EXPECT_EQ(c.entry(), -1);
        EXPECT_EQ(td->Edata.ExtCode, c.code);
        EXPECT_STREQ(td->Edata.Token1, c.token);
        EXPECT_EQ(td->Edata.ErrCompId, KQT_COMP_APS);
        EXPECT_EQ(td->Edata.RetCode, -1);
    }
}

TEST_F(ApsHandleTest, MessageTableHoldsTheSixteenCodes)
{
    // Eight of the sixteen messages are compared letter by letter. A change of wording or spelling
    // in the message table has to be repeated here.
    struct Row {
        int32_t code;
        const char* id;
        const char* text;
    } rows[] = {
        {21505, "APSERR_PBLKFAIL", "Acquire ProcessBlk failed"},
        {21507, "APSERR_EXCEPTION", "Operating System Exception occurred"},
        {21530, "APSERR_INVALID_HTYPE", "Handle type in invalid"},
        {21531, "APSERR_INVALID_HANDLE", "value is not an APS Handle"},
        {21571, "APSERR_DATA_UNKNOWN", "Unable to Determine if Row Exists"},
        {21701, "APSERR_PLAN_MAX_NEST",
         "Access Plan generation Sub-Plan Nesting Max Level Exceeded - Internal Logic Error"},
        {21706, "APSERR_PLAN_GEN_NORID", "Unable to generate Access Plan - No Index for RidScan"},
        {21750, "APSERR_EXEC_OPERFAIL", "Plan Execution Operato had internal Failure"},
    };
    for (const Row& r : rows) {
        const char* id = nullptr;
        const char* text = nullptr;
        ASSERT_EQ(err->ErrGetMsgText(KQT_COMP_APS, r.code, &id, &text), 0) << r.code;
        EXPECT_STREQ(id, r.id);
        EXPECT_STREQ(text, r.text);
    }
    // The scan asks for each number from 21500 to 21760 and adds 1 when the lookup returns 0. Both
    // output pointers are null, so the lookup must accept that. A code added inside the range
    // changes the expected 16; one outside it goes unnoticed.
    int known = 0;
    for (int32_t code = 21500; code <= 21760; ++code)
        known += err->ErrGetMsgText(KQT_COMP_APS, code, nullptr, nullptr) == 0;
    EXPECT_EQ(known, 16);
}

TEST_F(ApsHandleTest, SortStorageIsWholeBlocksOfAtLeastHalfAMegabyte)
{
    // Requests up to 524288 get that minimum, which is 128 blocks of 4096 bytes. One byte more,
    // 524289, is rounded up to 129 blocks, 528384 bytes, while 1048576 is already a whole number
    // of blocks and stays as it is.
    struct Case {
        uint32_t wanted, size;
    } cases[] = {
        {0, 524288}, {4096, 524288}, {4097, 524288}, {524288, 524288}, {524289, 528384}, {1048576, 1048576},
    };
    for (const Case& c : cases) {
        // The control block is copied so that the changed sort size does not reach the fixture's
        // own cb, which other handles use.
        s_APSEnvCB ecb = cb;
        ecb.MaxSortHeap = c.wanted;
        void* h = NewEnv(&ecb);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Env(h)->TotSortStg, c.size) << c.wanted;
        EXPECT_NE(Env(h)->pSortHeap, nullptr);
        EXPECT_EQ(Env(h)->Head.BlkId, APS_TAG_ENV);
        // An environment is its own owner: the common handle head points back to the block itself,
        // so code can go from a handle to its environment in the same way for each kind.
        EXPECT_EQ(Env(h)->Head.pEnv, Env(h));
        // With the fixture's settings no lock is made. The next test turns on MThread to get one.
        EXPECT_EQ(Env(h)->hSortLock, 0u);
        Free(APS_HTYPE_ENV, h);
    }
}

TEST_F(ApsHandleTest, SharedEnvironmentGetsASortLockThatFreeingDeletes)
{
    s_APSEnvCB ecb = cb;
    ecb.MThread = 1;
    void* h = NewEnv(&ecb);
    EXPECT_NE(Env(h)->hSortLock, 0u);
    // The count is absolute, so this also requires that nothing set up before the environment
    // still holds a lock.
    EXPECT_EQ(LiveLocks(), 1);
    Free(APS_HTYPE_ENV, h);
    EXPECT_EQ(LiveLocks(), 0);
}

TEST_F(ApsHandleTest, FailedEnvironmentLeavesNothingBehind)
{
    s_APSEnvCB ecb = cb;
    ecb.MThread = 1;
    // The output starts with a value that is not null, so the check below proves that the failing
    // call cleared it.
    void* h = reinterpret_cast<void*>(1);
    // A failure of the lock service comes back with its own code. By then the environment is
    // partly built, and what it acquired has to be released again.
    FailNextLock(4242);
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_ENV, heap, &ecb, nullptr, &h), 4242);
    EXPECT_EQ(h, nullptr);
    // Two storage requests are made to fail in turn and they answer differently: a failed MemAlloc
    // becomes the component's own code, while a failed heap entry passes on the memory service's
    // code.
    VymFaultSet("MemAlloc", 1);
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_ENV, heap, &cb, nullptr, &h), APSERR_ACQSTG_FAILED);
    VymFaultSet("MemHeapAllocEntryLong", 1);
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_ENV, heap, &cb, nullptr, &h), MEMERR_NO_STORAGE);
    EXPECT_EQ(h, nullptr);
    // The fixture's leak counters find no sort storage left behind.
}

TEST_F(ApsHandleTest, ChainsKeepTheOtherHandlesWhateverIsFreed)
{
    void* e = NewEnv();
    // A braced list is evaluated from left to right, so c[0] is the oldest connection. New handles
    // go to the front, which makes the chain c[2], c[1], c[0].
    void* c[3] = {NewConn(e), NewConn(e), NewConn(e)};
    EXPECT_EQ(Env(e)->CntCn, 3);
    EXPECT_EQ(Env(e)->pConnSet, Conn(c[2]));   // the newest at the front
    Free(APS_HTYPE_CONN, c[1]);                 // middle
    EXPECT_EQ(Env(e)->pConnSet, Conn(c[2]));
    // Taking out the middle handle must mend both directions: the forward link of c[2] and the
    // backward link of c[0] now meet.
    EXPECT_EQ(Conn(c[2])->Head.pNext, c[0]);
    EXPECT_EQ(Conn(c[0])->Head.pPrev, c[2]);
    Free(APS_HTYPE_CONN, c[2]);                 // front
    EXPECT_EQ(Env(e)->pConnSet, Conn(c[0]));
    // The new front must lose its backward link, or a later free would follow it into a block that
    // is gone.
    EXPECT_EQ(Conn(c[0])->Head.pPrev, nullptr);
    EXPECT_EQ(Env(e)->CntCn, 1);

    // Statements are chained from their connection in the same manner, so the order is s[2], s[1],
    // s[0], and they are now freed from the end, the front and finally as the sole member.
    void* s[3] = {NewStmt(c[0]), NewStmt(c[0]), NewStmt(c[0])};
    auto* conn = Conn(c[0]);
    EXPECT_EQ(conn->pStmtSet, s[2]);
    auto* st = static_cast<s_APS_StmtBlk*>(s[0]);
    EXPECT_EQ(st->pConn, conn);
    EXPECT_EQ(st->Head.pEnv, Env(e));
    // The statement was given no control block of its own but reaches the environment's, and by
    // address: a caller's control block has to live as long as the handles made under it.
    EXPECT_EQ(st->Head.pEnvCB, &cb);
    Free(APS_HTYPE_STMT, s[0]);                  // last
    EXPECT_EQ(static_cast<s_APS_StmtBlk*>(s[1])->Head.pNext, nullptr);
    Free(APS_HTYPE_STMT, s[2]);
    EXPECT_EQ(conn->pStmtSet, s[1]);
    Free(APS_HTYPE_STMT, s[1]);
    EXPECT_EQ(conn->pStmtSet, nullptr);
    Free(APS_HTYPE_CONN, c[0]);
    EXPECT_EQ(Env(e)->pConnSet, nullptr);
    EXPECT_EQ(Env(e)->CntCn, 0);
    Free(APS_HTYPE_ENV, e);
}

TEST_F(ApsHandleTest, FreedHandlesAndWrongKindsAreRefused)
{
    void* e = NewEnv();
    void* c = NewConn(e);
    void* s = NewStmt(c);
    void* out = nullptr;
    // Freeing looks at the type first and the handle second: an unknown type gives INVALID_HTYPE
    // even with a good handle, while a known type with a null or differently tagged handle gives
    // INVALID_HANDLE.
    struct Case {
        unsigned char type;
        void* h;
        int16_t rc;
    } frees[] = {
        {APS_HTYPE_STMT, c, APSERR_INVALID_HANDLE}, {APS_HTYPE_ENV, c, APSERR_INVALID_HANDLE},
        {'X', c, APSERR_INVALID_HTYPE},             {APS_HTYPE_CONN, nullptr, APSERR_INVALID_HANDLE},
        {APS_HTYPE_CONN, s, APSERR_INVALID_HANDLE},
    };
    for (const Case& k : frees)
        EXPECT_EQ(aps->pApsFreeHandle(k.type, k.h), k.rc) << k.type;
    // The parent is checked as well: a connection needs an environment above it and a statement
    // needs a connection, so each is offered the wrong one here.
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_CONN, heap, nullptr, c, &out), APSERR_INVALID_HANDLE);
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_STMT, heap, nullptr, e, &out), APSERR_INVALID_HANDLE);
    EXPECT_EQ(aps->pApsAllocHandle('X', heap, &cb, e, &out), APSERR_INVALID_HTYPE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_ENV, heap, &cb, nullptr, nullptr), APSERR_INVALID_HANDLE);
    EXPECT_EQ(aps->pApsAllocHandle(APS_HTYPE_ENV, heap, nullptr, nullptr, &out), APSERR_INVALID_HANDLE);

    // These frees succeed, which shows that the refused calls above left the three handles intact.
    Free(APS_HTYPE_STMT, s);
    EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_STMT, s), APSERR_INVALID_HANDLE);   // freed: zeroed
    Free(APS_HTYPE_CONN, c);
    EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_CONN, c), APSERR_INVALID_HANDLE);
    Free(APS_HTYPE_ENV, e);
    EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_ENV, e), APSERR_INVALID_HANDLE);

    // Failures are traced whatever the mask; the error area stays untouched.
    std::vector<std::string> excp = Texts("EXCP", "APS_FreeHandle");
    // back() on an empty vector is undefined, so the test has to stop here if nothing was traced.
    ASSERT_FALSE(excp.empty());
    // rfind with position 0 tests for a prefix. The handle's address follows it and differs from
    // run to run. The last record belongs to the second free of the environment, hence htype=E.
    EXPECT_EQ(excp.back().rfind("Failed rc=21531 htype=E hdl=", 0), 0u) << excp.back();
    EXPECT_EQ(env->EnvGetTLS()->Edata.ExtCode, 0);
}

// Every entry that takes a handle answers a null or foreign one with the
// component's code.
TEST_F(ApsHandleTest, EveryEntryRefusesNullAndForeignHandles)
{
    void* e = NewEnv();
    void* c = NewConn(e);
    void* s = NewStmt(c);
    KQT_HHEAP ch = CompileHeap();
    Query q;
    q.Table(1, &table, 16);
    s_APSQry_Hdr* qh = q.Get();
    RowEval eval;
    s_APS_IxmHdr* first = nullptr;
    s_APS_RidScan_Results* res = nullptr;
    // The buffer is as large as a statement block, so an entry that looks at the tag stays inside
    // it and finds 0x5A bytes instead of a known tag.
    std::vector<uint8_t> junk(sizeof(s_APS_StmtBlk), 0x5A);   // not a handle at all
    // A block of zeros looks like a handle that has been freed.
    void* zeroed = std::calloc(1, sizeof(s_APS_StmtBlk));

    // Each lambda fixes the other arguments and leaves the handle open, so one loop can try the
    // same bad values on all eight entries. The locals are captured by reference and must outlive
    // the vector.
    std::vector<std::function<int16_t(void*)>> stmtEntries = {
        [&](void* h) { return aps->pApsOpenCsr(h, ch, qh); },
        [&](void* h) { return aps->pApsFetch(h, &eval.cb, CompFunc, nullptr, 0); },
        [&](void* h) { return aps->pApsCloseCsr(h); },
        [&](void* h) { return aps->pApsTestRow(h, ch, qh, &eval.cb, CompFunc); },
        [&](void* h) { return aps->pApsRidScanSet(h, qh, &res); },
        [&](void* h) { return aps->pApsRidScanKey(h, qh); },
        [&](void* h) { return aps->pApsRidScanRRN(h); },
        [&](void* h) { return aps->pApsRidScanEnd(h); },
    };
    std::vector<std::function<int16_t(void*)>> connEntries = {
        [&](void* h) { return aps->pApsOpenConn(h, &table, nullptr); },
        [&](void* h) { return aps->pApsQryIdxSet(h, &first); },
    };
    // Null gives INVALID_HANDLE, and a block with the wrong tag gives INVALID_HTYPE. This differs
    // from pApsFreeHandle, which answers a wrong tag with INVALID_HANDLE.
    for (size_t i = 0; i < stmtEntries.size(); ++i) {
        EXPECT_EQ(stmtEntries[i](nullptr), APSERR_INVALID_HANDLE) << i;
        EXPECT_EQ(stmtEntries[i](c), APSERR_INVALID_HTYPE) << i;
        EXPECT_EQ(stmtEntries[i](e), APSERR_INVALID_HTYPE) << i;
        EXPECT_EQ(stmtEntries[i](junk.data()), APSERR_INVALID_HTYPE) << i;
        EXPECT_EQ(stmtEntries[i](zeroed), APSERR_INVALID_HTYPE) << i;
    }
    for (size_t i = 0; i < connEntries.size(); ++i) {
        EXPECT_EQ(connEntries[i](nullptr), APSERR_INVALID_HANDLE) << i;
        EXPECT_EQ(connEntries[i](s), APSERR_INVALID_HTYPE) << i;
        EXPECT_EQ(connEntries[i](e), APSERR_INVALID_HTYPE) << i;
        EXPECT_EQ(connEntries[i](junk.data()), APSERR_INVALID_HTYPE) << i;
    }
    // A statement whose connection was freed reaches a handle that is no
    // longer one.
    Free(APS_HTYPE_CONN, c);
    // The statement itself still carries a good tag here. The refusal comes from the connection it
    // points to, so the entries must check that block too.
    for (size_t i = 0; i < stmtEntries.size(); ++i)
        EXPECT_EQ(stmtEntries[i](s), APSERR_INVALID_HTYPE) << i;
    std::free(zeroed);
    // Freeing the statement still succeeds although its connection went first, so the free may not
    // depend on the connection's chain.
    Free(APS_HTYPE_STMT, s);
    Free(APS_HTYPE_ENV, e);
}

// ---- connections and the descriptor cache -------------------------------------------------

TEST_F(ApsHandleTest, OpenConnSetsTheModeAndSkipsTheReaderWithoutAnIndexFile)
{
    IndexFile ix("ix1.idx", 1000, {Ix("IX1", {{0}})});
    void* e = NewEnv();
    void* c = NewConn(e);
    // The mode follows from which arguments are present: table and index file give XF_IX, an index
    // file alone gives IX, and no index file gives NO_IX. The same connection may be opened again
    // to change it.
    EXPECT_EQ(aps->pApsOpenConn(c, &table, &ix), 0);
    EXPECT_EQ(Conn(c)->Mode, APS_MODE_XF_IX);
    EXPECT_EQ(Conn(c)->hXF, &table);
    EXPECT_EQ(aps->pApsOpenConn(c, nullptr, &ix), 0);
    EXPECT_EQ(Conn(c)->Mode, APS_MODE_IX);
    // The reader is asked at each open that names an index file, even when the file is already
    // known. The third open, without one, leaves the count at 2.
    EXPECT_EQ(ix.infoCalls, 2);
    EXPECT_EQ(aps->pApsOpenConn(c, &table, nullptr), 0);
    EXPECT_EQ(Conn(c)->Mode, APS_MODE_NO_IX);
    EXPECT_EQ(ix.infoCalls, 2);
    // The connection gave its index file back.
    EXPECT_EQ(Conn(c)->pIxBlk, nullptr);
    EXPECT_EQ(Env(e)->pIxSet, nullptr);
    Free(APS_HTYPE_CONN, c);
    Free(APS_HTYPE_ENV, e);
}

TEST_F(ApsHandleTest, ConnectionsShareOneHeaderPerIndexFile)
{
    IndexFile ix("same.idx", 1000, {Ix("IX1", {{0}})});
    // A header is shared only when both the file name and the build time agree, so this rebuilt
    // file must get a header of its own.
    IndexFile later("same.idx", 2000, {Ix("IX1", {{0}})});
    void* e = NewEnv();
    void* c1 = NewConn(e);
    void* c2 = NewConn(e);
    void* c3 = NewConn(e);
    ASSERT_EQ(aps->pApsOpenConn(c1, &table, &ix), 0);
    ASSERT_EQ(aps->pApsOpenConn(c2, &table, &ix), 0);
    s_APS_IxmHdr* h = Conn(c1)->pIxBlk;
    EXPECT_EQ(Conn(c2)->pIxBlk, h);
    // The count is the number of connections that hold the header, not the number of opens.
    EXPECT_EQ(h->UseCnt, 2);
    EXPECT_EQ(h->hIX, &ix);
    ASSERT_EQ(aps->pApsOpenConn(c3, &table, &later), 0);   // same name, other build time
    EXPECT_NE(Conn(c3)->pIxBlk, h);
    EXPECT_EQ(Env(e)->CntIx, 2);

    // Reopening on the same file does not count the connection twice.
    ASSERT_EQ(aps->pApsOpenConn(c2, &table, &ix), 0);
    EXPECT_EQ(h->UseCnt, 2);

    s_APS_IxmHdr* first = nullptr;
    ASSERT_EQ(aps->pApsQryIdxSet(c1, &first), 0);
    // New headers go to the front of the environment's chain, so the later file comes first and h
    // second.
    EXPECT_EQ(first, Conn(c3)->pIxBlk);
    EXPECT_EQ(first->pNext, h);

    Free(APS_HTYPE_CONN, c1);
    EXPECT_EQ(h->UseCnt, 1);
    EXPECT_EQ(Env(e)->pIxSet->pNext, h);
    Free(APS_HTYPE_CONN, c2);
    // h is read after it has left the chain, so its block must remain readable with the count at
    // 0.
    EXPECT_EQ(h->UseCnt, 0);
    EXPECT_EQ(Env(e)->pIxSet, Conn(c3)->pIxBlk);
    EXPECT_EQ(Env(e)->pIxSet->pNext, nullptr);
    EXPECT_EQ(Env(e)->CntIx, 2);   // not lowered when a header leaves
    Free(APS_HTYPE_CONN, c3);
    EXPECT_EQ(Env(e)->pIxSet, nullptr);
    Free(APS_HTYPE_ENV, e);
}

TEST_F(ApsHandleTest, CacheListsTablesAndIndexesInReverseFileOrder)
{
    // Each key gives the column, its length and whether it may be null. The file order IXA, IXB,
    // IXC mixes the tables 1, 2, 1, so the grouping by table can be seen as well as the reversal.
    IxDef a = Ix("IXA", {{0, 12}}, 1);
    IxDef b = Ix("IXB", {{1, 4}, {2, 2, true}}, 2);
    IxDef c = Ix("IXC", {{3, 8}}, 1);
    b.dba = "DBA2";
    b.tbl = "TBL2";
    b.unique = true;
    IndexFile ix("order.idx", 7, {a, b, c}, /*bigEndian=*/true);
    void* e = NewEnv();
    void* conn = NewConn(e);
    ASSERT_EQ(aps->pApsOpenConn(conn, &table, &ix), 0);
    s_APS_IxmHdr* h = Conn(conn)->pIxBlk;
    EXPECT_EQ(h->CntTbl, 2);
    EXPECT_EQ(h->CntIdx, 3);
    EXPECT_EQ(h->BuildTime, 7);
    EXPECT_STREQ(h->FileName, "order.idx");
    EXPECT_TRUE(h->IsBigEndian);
    // Tables and indexes are each put in at the front. Table 2 is met last and therefore comes
    // first, and under table 1 IXC comes before IXA.
    s_APS_IxmTbl* t2 = h->p1stTbl;
    ASSERT_EQ(t2->TblId, 2);
    EXPECT_STREQ(t2->pTblDBA, "DBA2");
    // This name fits the block's own buffer, so the pointer leads to TBLName and not to separate
    // storage.
    EXPECT_EQ(t2->pTblName, t2->TBLName);
    s_APS_IxmTbl* t1 = t2->pNext;
    ASSERT_EQ(t1->TblId, 1);
    EXPECT_EQ(t1->CntIdx, 2);
    EXPECT_EQ(t1->CntRid, 10000);
    s_APS_IxmIdx* xc = t1->p1stIdx;
    s_APS_IxmIdx* xa = xc->pNext;
    EXPECT_STREQ(xc->Name, "IXC");
    // Indexes are numbered within their table and in file order: IXC is third in the file but
    // second of table 1.
    EXPECT_EQ(xc->IdxNum, 2);
    EXPECT_STREQ(xa->Name, "IXA");
    EXPECT_EQ(xa->IdxNum, 1);
    // A 12-byte key: pairs of 16 bytes, 255 to an index-set block.
    EXPECT_EQ(xa->KeyTxtLen, 12);
    EXPECT_EQ(xa->IdxRecLen, 16);
    EXPECT_EQ(xa->EntIdxBlk, 255);
    // Entries begin 4 bytes into a block, which leaves 4092 of 4096. A 12-byte key with a 4-byte
    // RID takes 16, and 4092 / 16 gives 255 whole entries.
    EXPECT_EQ(xa->EntSeqSet, 4092 / 16);
    EXPECT_TRUE(xa->ByteXChg);   // the caller is little-endian
    s_APS_IxmIdx* xb = t2->p1stIdx;
    EXPECT_TRUE(xb->UnqIdx);
    EXPECT_EQ(xb->NumKeyCol, 2);
    EXPECT_EQ(xb->KeyColDef[1].ColNum, 2);
    // Offsets add up the lengths before them: column 1 takes 4 bytes, so column 2 starts at 4.
    EXPECT_EQ(xb->KeyColDef[1].KeyOffset, 4);
    EXPECT_TRUE(xb->KeyColDef[1].Nullable);
    EXPECT_EQ(xb->KeyColDef[1].Len, 2);                // client/server form for 'M'
    EXPECT_EQ(xb->KeyColDef[1].u_Attrs.VYM.IntType, 496);
    EXPECT_EQ(xb->DKey_1_1, 1000);
    EXPECT_EQ(xb->CntSeqBlk, 40);
    Free(APS_HTYPE_CONN, conn);
    Free(APS_HTYPE_ENV, e);
}

TEST_F(ApsHandleTest, S390CallersGetTheOtherKeyColumnForm)
{
    IndexFile ix("mvs.idx", 1, {Ix("IX1", {{0, 4}})});
    // The S390 values are made to differ from the 4-byte key of the definition, so a copy taken
    // from the wrong form would show up as a wrong length.
    ix.descs[0].KeyColDef[0].ColAttrs.S390.Len = 9;
    ix.descs[0].KeyColDef[0].ColAttrs.S390.Type = 452;
    ix.descs[0].KeyColDef[0].ColAttrs.S390.Precision = 7;
    s_APSEnvCB ecb = cb;
    ecb.OpSys = 'S';
    void* e = NewEnv(&ecb);
    void* conn = NewConn(e);
    ASSERT_EQ(aps->pApsOpenConn(conn, &table, &ix), 0);
    const s_IdxKeyCol& k = Conn(conn)->pIxBlk->p1stTbl->p1stIdx->KeyColDef[0];
    EXPECT_EQ(k.Len, 9);
    EXPECT_EQ(k.u_Attrs.MVS.Type, 452);
    EXPECT_EQ(k.u_Attrs.MVS.Prec, 7);
    EXPECT_FALSE(Conn(conn)->pIxBlk->p1stTbl->p1stIdx->ByteXChg);
    Free(APS_HTYPE_CONN, conn);
    Free(APS_HTYPE_ENV, e);
}

TEST_F(ApsHandleTest, DamagedIndexFileInformationIsRefused)
{
    // Each row spoils one field of a sound description. The key text is 4 + 4 = 8 bytes and the
    // entry 12, so a key length of 9 runs past the text, and a RID at offset 10 would end at 14,
    // past the entry. The circular chain must be refused without looping.
    std::vector<std::pair<const char*, std::function<void(IndexFile&)>>> damages = {
        {"17 key columns", [](IndexFile& f) { f.descs[0].NumKeyCol = 17; }},
        {"entry length 0", [](IndexFile& f) { f.descs[0].MaxKeyRecLen = 0; }},
        {"key past the key text", [](IndexFile& f) { f.descs[0].KeyColDef[0].KeyLen = 9; }},
        {"key text past 512", [](IndexFile& f) { f.descs[0].MaxKeyTextLen = 600; }},
        {"RID past the entry", [](IndexFile& f) { f.descs[0].RidOffset = 10; }},
        {"index name without end", [](IndexFile& f) { std::memset(f.descs[0].IndexName, 'X', 41); }},
        {"file name without end", [](IndexFile& f) { std::memset(f.hdr.IXFileName, 'X', 255); }},
        {"negative row count", [](IndexFile& f) { f.descs[0].CntTblRid = -5; }},
        {"circular chain", [](IndexFile& f) { f.descs[0].pIXNext_Desc = &f.descs[0]; }},
    };
    // One connection serves all the damaged files, so a refused open must leave it fit for the
    // next.
    void* e = NewEnv();
    void* conn = NewConn(e);
    for (auto& d : damages) {
        // The file is made anew in each pass, so that damages do not add up.
        IndexFile ix("bad.idx", 1, {Ix("IX1", {{0, 4}, {1, 4}})});
        d.second(ix);
        EXPECT_EQ(aps->pApsOpenConn(conn, &table, &ix), APSERR_EXEC_OPERFAIL) << d.first;
        EXPECT_EQ(Env(e)->pIxSet, nullptr) << d.first;
    }
    // The reader's own failure comes back unchanged.
    IndexFile ix("fail.idx", 1, {Ix("IX1", {{0}})});
    // 9400 is not one of the component's codes, so getting it back shows that it was not
    // translated.
    ix.infoFail = 9400;
    EXPECT_EQ(aps->pApsOpenConn(conn, &table, &ix), 9400);
    Free(APS_HTYPE_CONN, conn);
    Free(APS_HTYPE_ENV, e);
}

TEST_F(ApsHandleTest, ExceptionInACallbackGives21507AndLeavesTheErrorAreaAlone)
{
    IndexFile ix("throw.idx", 1, {Ix("IX1", {{0}})});
    ix.infoThrows = true;
    void* e = NewEnv();
    void* conn = NewConn(e);
    ENV_ThrdDesc* td = env->EnvGetTLS();
    KqtErrClear(&td->Edata);
    // The exception must not leave the entry: it is turned into a return code and one trace
    // record. Unlike the block failures above, it does not fill the error area.
    EXPECT_EQ(aps->pApsOpenConn(conn, &table, &ix), APSERR_EXCEPTION);
    EXPECT_EQ(td->Edata.ExtCode, 0);
    EXPECT_EQ(td->Edata.ErrCompId, 0);
    std::vector<std::string> excp = Texts("EXCP", "APS_OpenConn");
    ASSERT_EQ(excp.size(), 1u);
    EXPECT_EQ(excp[0].rfind("Failed rc=21507 hdl=", 0), 0u);
    EXPECT_EQ(VymRetryCount(), 1);
    Free(APS_HTYPE_CONN, conn);
    Free(APS_HTYPE_ENV, e);
}

TEST_F(ApsHandleTest, EntryAndExitAreTracedWithTheMask)
{
    TraceLevels(kTrcEntryExit);
    void* e = NewEnv();
    Free(APS_HTYPE_ENV, e);
    std::vector<VymTrcRec> recs = Captured();
    // Two calls with an entry and an exit record each make 4. Records 0 and 1 belong to the
    // allocation, 2 and 3 to the free, so extra traced calls in NewEnv or Free would shift them.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_STREQ(recs[0].Kind, "STDE");
    EXPECT_STREQ(recs[0].Text, "Entered");
    EXPECT_STREQ(recs[0].Module, "apsxhndl");
    EXPECT_STREQ(recs[0].Func, "APS_AllocHandle");
    EXPECT_STREQ(recs[1].Kind, "STDX");
    EXPECT_STREQ(recs[1].Text, "Success");
    EXPECT_STREQ(recs[3].Func, "APS_FreeHandle");
}

TEST_F(ApsHandleTest, HarnessReadsHandMadeIndexBlocks)
{
    IndexFile ix("blocks.idx", 1, {Ix("IX1", {{0, 4}})});
    // Each entry is a 4-byte key and a 4-byte RID, 8 bytes in all. The RIDs include a negative one
    // and the largest positive one.
    std::vector<uint8_t> seq = SeqBlock({{"AAAA", 3}, {"BBBB", -5}, {"CCCC", 0x7FFFFFFF}}, 4, 8, 4);
    ix.WriteBlock(2, seq.data());
    uint8_t buf[APS_BLOCK_SIZE];
    ASSERT_EQ(cb.pIXMGetBlk(&ix, 2, buf), 0);
    EXPECT_EQ(buf[2] | buf[3] << 8, 3);
    // Entry 1 starts after the 4-byte block header and one 8-byte entry, at offset 12, and its RID
    // follows the key at 16.
    EXPECT_EQ(std::memcmp(buf + 4 + 8, "BBBB", 4), 0);
    int32_t rid;
    std::memcpy(&rid, buf + 4 + 8 + 4, 4);
    EXPECT_EQ(rid, -5);
    EXPECT_NE(cb.pIXMGetBlk(&ix, 9, buf), 0);   // past the end of the file
}

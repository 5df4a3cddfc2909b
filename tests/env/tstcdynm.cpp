// tstcdynm - a small component used by the environment tests: it binds,
// keeps an anchor and thread blocks, and has a few operations that run in
// the common frame.
#include "kqtfrm.h"
#include "tstcomp.h"

#include <stdexcept>

// No length is passed along with this table, so the row of 0 and nulls marks its end. 30001 is the
// code TstEcho reports for a null `out`.
static const s_KQT_CompErrMsg TstErrMsg[] = {
    {30001, "TSTERR_TEST", "Test failure"},
    {0, nullptr, nullptr},
};

static TST_PubFunc* tstgfloc() { return static_cast<TST_PubFunc*>(EnvBind.pCompVec[TST_COMP]); }

static TST_DescBlk* Anchor()
{
    // The return code is not looked at: `a` starts as null, and TstProcessTerm and TstThreadAct
    // test the result for null.
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, TST_COMP, &a);
    return static_cast<TST_DescBlk*>(a);
}

// Gives back whatever a (possibly partial) start-up obtained.
static void ReleaseAnchor(TST_DescBlk* a)
{
    ENV_PubFunc* env = envgfloc();
    MEM_PubFunc* mem = memgfloc();
    // TstProcessInit stops at its first failing step, so later handles may never have been
    // obtained. If EnvCreGate fails, hFilter is given back and the other three are skipped, which
    // relies on them reading as null.
    if (a->hEHeap)
        mem->MemEHeapClose(a->hEHeap);
    if (a->hHeap)
        mem->MemHeapClose(a->hHeap);
    if (a->hGate)
        env->EnvDelGate(a->hGate);
    if (a->hFilter)
        env->EnvDelFilter(a->hFilter);
    // The block goes last because the handles are read from it. The 1 matches the EnvStgAcq call
    // in TstProcessInit.
    env->EnvStgRel(1, a);
}

static int16_t TstProcessInit(void)
{
    ENV_PubFunc* env = envgfloc();
    MEM_PubFunc* mem = memgfloc();
    void* blk = nullptr;
    if (env->EnvStgAcq(1, sizeof(TST_DescBlk), &blk))
        return -1;
    auto* a = static_cast<TST_DescBlk*>(blk);
    a->Header.CBLength = sizeof(TST_DescBlk);
    a->Header.CBId = KQT_CBID_PROCESS;
    // The chain stops at the first non-zero answer. EnvSetCompDB comes last, so the anchor is not
    // published before its filter, gate and heaps exist.
    if (env->EnvCreFilter(&a->hFilter) || env->EnvCreGate(&a->hGate) || mem->MemHeapOpen(&a->hHeap, 4, 0) ||
        mem->MemEHeapOpen(&a->hEHeap, 64, 254) || env->EnvSetCompDB(0, TST_COMP, a)) {
        ReleaseAnchor(a);
        return -1;
    }
    env->EnvSetCompEMsg(TST_COMP, TstErrMsg);
    return 0;
}

static void TstProcessTerm(void)
{
    TST_DescBlk* a = Anchor();
    if (!a)
        return;
    // The anchor is withdrawn before its storage is released, so that Anchor() cannot hand out a
    // released block.
    envgfloc()->EnvSetCompDB(0, TST_COMP, nullptr);
    envgfloc()->EnvSetCompEMsg(TST_COMP, nullptr);
    ReleaseAnchor(a);
}

static int16_t TstThreadAct(void)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    // The process start-up must have published the anchor before a thread can be activated.
    if (!td || !Anchor())
        return -1;
    void* blk = nullptr;
    if (envgfloc()->EnvStgAcq(2, sizeof(TST_ThrdBlk), &blk))
        return -1;
    static_cast<TST_ThrdBlk*>(blk)->Header.CBId = KQT_CBID_THREAD;
    *KqtThrdSlot(td, TST_COMP) = blk;
    return 0;
}

static void TstThreadTerm(void)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    // A thread that was never activated, or was already terminated, has an empty slot and nothing
    // to release.
    if (!td || !*KqtThrdSlot(td, TST_COMP))
        return;
    envgfloc()->EnvStgRel(2, *KqtThrdSlot(td, TST_COMP));
    *KqtThrdSlot(td, TST_COMP) = nullptr;
}

static const KqtSite EchoSite{TST_COMP, "tstcdynm", "TstEcho"};

static int16_t TstEcho(int32_t value, int32_t* out)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, TST_COMP);
    ENV_ThrdDesc* td = frame.FcA_ThrdBlk;
    KqtErrClear(&td->Edata);
    if (KqtTrcEntryOn(&frame))
        KqtTrc(&frame, EchoSite, "STDE", __LINE__, "value=%d", value);
    int16_t rc;
    if (!out) {
        rc = KqtReturnError(&frame, EchoSite, 30001, "TSTERR_TEST", __LINE__, "out");
    } else {
        // The slot is used without a null test, so TstThreadAct must have succeeded on this thread
        // first. A call with value 7 stores 7 in `*out` and raises Calls by one; a null `out`
        // leaves the count alone.
        static_cast<TST_ThrdBlk*>(*KqtThrdSlot(td, TST_COMP))->Calls++;
        *out = value;
        rc = KqtSuccess(&frame, EchoSite, __LINE__);
    }
    envgfloc()->EnvKnlFrmEpi(&frame, TST_COMP);
    return rc;
}

static const KqtSite FailSite{TST_COMP, "tstcdynm", "TstFail"};

static int16_t TstFail(int16_t code)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, TST_COMP);
    KqtErrClear(&frame.FcA_ThrdBlk->Edata);
    // Nothing is called here: `code` is handed over as if a callee named TstCallee had returned
    // it.
    int16_t rc = KqtBubble(&frame, FailSite, code, "TstCallee", __LINE__);
    envgfloc()->EnvKnlFrmEpi(&frame, TST_COMP);
    return rc;
}

static const KqtSite ThrowSite{TST_COMP, "tstcdynm", "TstThrow"};

static int16_t TstThrow(void)
{
    s_Env_Frame frame;
    ERR_XcptRec rec{};
    envgfloc()->EnvKnlFrmPro(&frame, TST_COMP);
    int16_t rc;
    try {
        // `rec` is declared outside the try block because the handler needs it too. The exception
        // ends in the handler, so the epilogue still runs.
        KqtGuardLink(&frame, &rec, "TstThrow");
        throw std::runtime_error("test");
    } catch (...) {
        rc = KqtGuardException(&frame, ThrowSite, &rec, __LINE__);
    }
    envgfloc()->EnvKnlFrmEpi(&frame, TST_COMP);
    return rc;
}

void QHdynamn(int16_t mode)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, TST_COMP);
    TST_PubFunc* v = tstgfloc();
    bool fill = mode == 1;
    // Mode 1 fills the vector and any other mode clears it, so one entry point serves both binding
    // and unbinding.
    v->pTstProcessInit = fill ? TstProcessInit : nullptr;
    v->pTstProcessTerm = fill ? TstProcessTerm : nullptr;
    v->pTstThreadAct = fill ? TstThreadAct : nullptr;
    v->pTstThreadTerm = fill ? TstThreadTerm : nullptr;
    v->pTstEcho = fill ? TstEcho : nullptr;
    v->pTstFail = fill ? TstFail : nullptr;
    v->pTstThrow = fill ? TstThrow : nullptr;
    envgfloc()->EnvKnlFrmEpi(&frame, TST_COMP);
}

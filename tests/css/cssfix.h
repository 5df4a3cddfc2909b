// cssfix.h - fixtures of the catalog services tests: catalog services started
// by the environment (CssTest) or carried by the test program itself and
// called directly (CssIntTest), the fake catalog driver bound to a release,
// directory aliases, and small helpers for filters and threads.
#pragma once

#include "cssint.h"
#include "envfix.h"
#include "fakedrv.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The driver name registry.ini maps to the fake driver, and its release.
constexpr const char* kFakeDrvName = "RXvCSS25";
constexpr uint8_t kFakeDrvVer = FAKEDRV_DEFAULT_VER;

// Writes the home's registry.ini: the fake driver's name map and `extra`.
inline void WriteCssRegistry(const std::string& home, const std::string& extra = "")
{
    std::ofstream ini(home + "/registry.ini");
    ini << "[LIBRARIES]\n" << kFakeDrvName << " = rx0fkd00\n" << extra;
}

// Maps the driver of release `ver` as the relational services do for each new
// catalog connection (through `map`, catalog services' CSSMapDBMSDLL); the
// vector, or null when the mapping failed.
inline CSS_DBMSFvec* MapDriver(int16_t (*map)(s_RDBConnCB*), uint8_t ver = kFakeDrvVer)
{
    s_RDBConnCB conn{};
    conn.DBMSDLLVer = ver;
    return map(&conn) == 0 ? static_cast<CSS_DBMSFvec*>(conn.pCSSDBMSFuncs) : nullptr;
}

// The numbers of a driver vector's null members.
inline std::vector<int> DrvNullSlots(const CSS_DBMSFvec* v)
{
    std::vector<int> out;
    const auto* slots = reinterpret_cast<void* const*>(&v->pCssGetTblRec);
    for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
        if (!slots[i])
            out.push_back(i);
    return out;
}

// A DB alias record of the directory.
inline DSS_DBAliasRec AliasRec(const char* name, char dbmsType = DBMS_DB2UDB, uint16_t ver = kFakeDrvVer)
{
    DSS_DBAliasRec rec{};
    std::snprintf(rec.Name, sizeof rec.Name, "%s", name);
    rec.DBMSType = dbmsType;
    rec.DBAliasDBMSDLLVer = ver;
    return rec;
}

// How the calling thread holds a filter: 'R' read, 'W' write, 0 not at all.
inline char HoldOf(ENV_PubFunc* env, KQT_HFILTER f)
{
    int16_t rc = env->EnvAReadFilter(f, 0, 0);
    if (rc == 0) {
        env->EnvRReadFilter(f);
        return 0;
    }
    return rc == ENVERR_FLT_HELD_READ ? 'R' : rc == ENVERR_FLT_HELD_WRITE ? 'W' : '?';
}

// Runs `body(i)` on `n` threads known to the environment and waits for them;
// a thread that does not finish within the bound ends the test program, so a
// deadlock fails instead of hanging. `init`/`term` activate the thread for
// catalog services when the test program carries it itself.
inline void RunThreads(ENV_PubFunc* env, int n, const std::function<void(int)>& body,
                       const std::function<void()>& init = {}, const std::function<void()>& term = {})
{
    std::mutex mu;
    std::condition_variable cv;
    int done = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            ENV_ThrdDesc* td = nullptr;
            env->EnvInitThrd(&td, 0);
            if (init)
                init();
            body(i);
            if (term)
                term();
            env->EnvTermThrd(td);
            std::lock_guard<std::mutex> lk(mu);
            ++done;
            cv.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lk(mu);
        if (!cv.wait_for(lk, std::chrono::seconds(60), [&] { return done == n; })) {
            std::fprintf(stderr, "threads did not finish: deadlock\n");
            std::abort();
        }
    }
    for (std::thread& t : threads)
        t.join();
}

// Lets `n` threads wait for each other; a missing one ends the program.
class Meeting {
public:
    explicit Meeting(int n) : left_(n) {}
    void Arrive()
    {
        std::unique_lock<std::mutex> lk(mu_);
        if (--left_ == 0)
            cv_.notify_all();
        if (!cv_.wait_for(lk, std::chrono::seconds(60), [&] { return left_ == 0; })) {
            std::fprintf(stderr, "threads did not meet: deadlock\n");
            std::abort();
        }
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int left_;
};

// A catalog connection with its own consistency filter and directory SQL
// filter, as the relational services set them up.
struct TestConn {
    s_RDBCB rdbcb{};
    s_RDBConnSet set{&rdbcb};
    s_RDBConnCB cb{};
    ENV_PubFunc* env;
    TestConn(ENV_PubFunc* e, bool useOper, bool rpcExcl, bool lockDir) : env(e)
    {
        env->EnvCreFilter(&cb.hConsistentOperFilter);
        env->EnvCreFilter(&rdbcb.hDirSQLFilter);
        cb.UseConsistOperFilter = useOper;
        cb.RPCExclConsistFilter = rpcExcl;
        cb.LockDirAccess = lockDir;
        cb.pParCSetCB = &set;
    }
    ~TestConn()
    {
        // Fails (and the leak check shows it) while a filter is still held.
        env->EnvDelFilter(cb.hConsistentOperFilter);
        env->EnvDelFilter(rdbcb.hDirSQLFilter);
    }
    KQT_HFILTER Oper() const { return cb.hConsistentOperFilter; }
    KQT_HFILTER Dir() const { return rdbcb.hDirSQLFilter; }
};

// Catalog services loaded, bound and started by the environment, with the
// fake driver's name in the configuration.
class CssTest : public EnvTest {
protected:
    void WriteRegistry() override { WriteCssRegistry(home_, ExtraRegistry()); }
    virtual std::string ExtraRegistry() { return ""; }
    void SetUp() override
    {
        EnvTest::SetUp();
        ASSERT_EQ(VymCompStart(KQT_COMP_CSS, "RXvCSS00"), 0) << VymLastError();
        css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
        td = env->EnvGetTLS();
    }
    CSS_DescBlk* Anchor()
    {
        void* a = nullptr;
        env->EnvGetCompDB(0, KQT_COMP_CSS, &a);
        return static_cast<CSS_DescBlk*>(a);
    }
    CSS_ThrdBlk* Tb() { return static_cast<CSS_ThrdBlk*>(td->pCssTb); }
    ERR_ExtErr& Edata() { return td->Edata; }

    CSS_PubFunc* css = nullptr;
    ENV_ThrdDesc* td = nullptr;
};

// Catalog services carried by the test program, bound and started by the
// fixture, so that its internal functions can be called directly.
class CssIntTest : public EnvTest {
protected:
    void WriteRegistry() override { WriteCssRegistry(home_); }
    void SetUp() override
    {
        EnvTest::SetUp();
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
        ASSERT_EQ(CSS_ProcessInit(), 0);
        ASSERT_EQ(CSS_ThreadAct(), 0);
        td = env->EnvGetTLS();
        a = CssAnchor();
        tb = CssThreadBlock(td);
    }
    void TearDown() override
    {
        VymTrcCapture(0);
        VymTrcClear();
        CSS_ThreadTerm();
        CSS_ProcessTerm();
        ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
        EnvTest::TearDown();
    }
    // Runs threads activated for catalog services.
    void Threads(int n, const std::function<void(int)>& body)
    {
        RunThreads(env, n, body, [] { CSS_ThreadAct(); }, [] { CSS_ThreadTerm(); });
    }
    ERR_ExtErr& Edata() { return td->Edata; }

    ENV_ThrdDesc* td = nullptr;
    CSS_DescBlk* a = nullptr;
    CSS_ThrdBlk* tb = nullptr;
};

// What the environment has handed out right now.
inline VymLeaks Leaks()
{
    VymLeaks l{};
    VymLeakCounts(&l);
    return l;
}

// Everything handed out at `then` and nothing more is still out.
inline void ExpectSameHoldings(const VymLeaks& then, const VymLeaks& now = Leaks())
{
    EXPECT_EQ(now.Blocks, then.Blocks);
    EXPECT_EQ(now.VStgPages, then.VStgPages);
    EXPECT_EQ(now.Heaps, then.Heaps);
    EXPECT_EQ(now.Filters, then.Filters);
    EXPECT_EQ(now.Gates, then.Gates);
    EXPECT_EQ(now.Libraries, then.Libraries);
}

// Captured trace records of component 7 of this kind whose text contains
// `text` (and, when given, written by `func`).
inline int CountTrace(const char* kind, const std::string& text, const char* func = nullptr)
{
    int n = 0;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec r{};
        VymTrcGet(i, &r);
        if (r.Comp == KQT_COMP_CSS && std::string(r.Kind) == kind && std::string(r.Text).find(text) != std::string::npos &&
            (!func || std::string(r.Func) == func))
            ++n;
    }
    return n;
}

// Catalog services carried by the test program, the fake driver's alias FAKE
// (DB2 UDB 7.20, release 29) in the directory and in the cache, the driver
// mapped and its control block at hand.
class CssTblTest : public CssIntTest {
protected:
    void SetUp() override
    {
        CssIntTest::SetUp();
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        AddAlias(AliasRec("FAKE"));
        ASSERT_EQ(CSSInitAllDBAlias(), 0);
        vec = MapDriver(CSSMapDBMSDLL);
        ASSERT_NE(vec, nullptr);
        ctl = FakeDriverCtl(vec);
    }
    void AddAlias(DSS_DBAliasRec rec) { ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0); }
    s_CSS_IntDBAlias* Alias(const char* name)
    {
        s_CSS_IntDBAlias* dba = nullptr;
        CSSCacheLocDBA(name, &dba);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return dba;
    }
    // The calling thread's catalog connection of an alias.
    s_RDBConnCB* Conn(const char* alias)
    {
        s_RDBConnCB* conn = nullptr;
        EXPECT_EQ(rdb->RDBGetCtlgConn(Alias(alias), &conn), 0);
        return conn;
    }
    int Calls(int offset) { return ctl->CallCount(static_cast<int>(CssDrvSlot(offset))); }
    // A table of the alias FAKE from the cache, and its handle.
    s_CSS_IntTbl* Table(const char* creator, const char* name)
    {
        s_CSS_IntObj* obj = nullptr;
        EXPECT_EQ(CSSLocateTbl("FAKE", nullptr, creator, name, &obj), 0) << creator << "." << name;
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return obj ? obj->pTbl : nullptr;
    }
    RDB_TblDef Handle(const char* creator, const char* name)
    {
        RDB_TblDef h{};
        EXPECT_EQ(CSSGetTblHandle("FAKE", creator, name, &h), 0) << creator << "." << name;
        return h;
    }
    // The answer of a cache call, with the bindings it left released.
    static int16_t Unbound(int16_t rc)
    {
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return rc;
    }

    DSS_PubFunc* dss = nullptr;
    RDB_PubFunc* rdb = nullptr;
    CSS_DBMSFvec* vec = nullptr;
    FakeDrvCtl* ctl = nullptr;
};

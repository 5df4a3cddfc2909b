// mssfix.h - fixtures of the SQL Server driver tests: catalog services
// started by the environment, the procedure fixture engine registered, a
// mirror catalog of a small schema per release (tables orders and lines, a
// view v1, creator dbo), a DB alias MSS on it and calls of the driver's
// members on the alias's catalog connection.
#pragma once

#include "cssfix.h"
#include "cssmint.h"
#include "vymmirror.h"

#include <sqlite3.h>

// What a test of one release needs to know of it.
struct MssRelease {
    uint8_t Ver;
    const char* Name;     // as vym names it
    const char* Lib;      // component name
    const char* Prefix;   // of its procedures
};
inline const MssRelease kMssReleases[] = {
    {26, "2000", "RXvCSSM2", "KQTM80V0100_"},
    {25, "7.0", "RXvCSSM1", "KQTM70V0105_"},
    {24, "6.5", "RXvCSSM0", "KQTM65V0103_"},
};

class MssTest : public CssTest, public ::testing::WithParamInterface<MssRelease> {
protected:
    // Entry and exit traces of catalog services (and so of its drivers) on.
    std::string ExtraRegistry() override { return "[TRACE]\nComp7 = 0x3\n"; }
    void SetUp() override
    {
        CssTest::SetUp();
        vymprocs::Register();
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        src_ = home_ + "/src.sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40));"
                               "CREATE TABLE lines (id INTEGER, oid INTEGER REFERENCES orders(id));"
                               "CREATE VIEW v1 AS SELECT id FROM orders;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    void TearDown() override
    {
        if (css)
            for (KQT_HHEAP h : heaps_)
                mem->MemHeapClose(h);
        VymFaultClearAll();
        vymprocs::Unregister();
        vymprocs::Reset();
        CssTest::TearDown();
    }
    const MssRelease& Rel() const { return GetParam(); }
    bool Is65() const { return Rel().Ver == 24; }
    std::string Proc(const char* name) const { return std::string(Rel().Prefix) + name; }

    // A mirror of the schema for this release, procedures of `owner`; its path.
    std::string Mirror(const std::string& owner = "dbo")
    {
        std::string out = home_ + "/mss" + std::to_string(++serial_) + ".sqlite";
        vymmirror::Model model;
        std::string why;
        EXPECT_TRUE(vymmirror::ReadModel(src_, &model, &why)) << why;
        const vymmirror::Release* r = vymmirror::FindRelease('G', Rel().Ver);
        EXPECT_TRUE(r && vymmirror::WriteMirror(model, *r, "dbo", owner, out, &why)) << why;
        return out;
    }
    // The alias `name` on a new mirror whose procedures `owner` owns.
    void AddMss(const std::string& owner = "dbo", const char* name = "MSS")
    {
        DSS_DBAliasRec rec = AliasRec(name, DBMS_MSSQL, Rel().Ver);
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Fixture=%s", Mirror(owner).c_str());
        std::snprintf(rec.StoredProcQual, sizeof rec.StoredProcQual, "%s", owner.c_str());
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
    }
    s_CSS_IntDBAlias* Dba(const char* name = "MSS")
    {
        s_CSS_IntDBAlias* dba = nullptr;
        EXPECT_EQ(css->pCSSCacheLocDBA(name, &dba), 0);
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return dba;
    }
    // The alias's catalog connection, its driver mapped.
    s_RDBConnCB* Conn(const char* name = "MSS")
    {
        s_RDBConnCB* conn = nullptr;
        EXPECT_EQ(rdb->RDBGetCtlgConn(Dba(name), &conn), 0) << td->Edata.ErrMsg;
        if (conn && !conn->pCSSDBMSFuncs) {
            EXPECT_EQ(css->pCSSMapDBMSDLL(conn), 0);
        }
        return conn;
    }
    CSS_DBMSFvec* Vec(s_RDBConnCB* conn) { return conn ? CssConnVec(conn) : nullptr; }
    KQT_HHEAP Heap()
    {
        KQT_HHEAP h{};
        EXPECT_EQ(mem->MemHeapOpen(&h, 4096, 0), 0);
        heaps_.push_back(h);
        return h;
    }
    // The creator list through the driver, for pattern `pattern`.
    int16_t CidList(s_RDBConnCB* conn, s_CSS_IntDBAlias* dba, const char* pattern, CSS_CLCtlRec* req)
    {
        *req = CSS_CLCtlRec{};
        req->pDBA = dba;
        req->hListHeap = Heap();
        std::snprintf(req->CidName, sizeof req->CidName, "%s", pattern);
        return Vec(conn)->pCssGetCidList(conn, req);
    }
    // The statement text of the last call that reached the engine (opened or refused).
    static std::string LastText()
    {
        std::string text;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (!e.text.empty())
                text = e.text;
        return text;
    }
    static std::string LastOpenDetail()
    {
        std::string d;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (e.what == "open")
                d = e.detail;
        return d;
    }
    static int Count(const std::string& what)
    {
        int n = 0;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            n += e.what == what;
        return n;
    }
    // Trace records of kind `kind` and text `text` written by the driver function `func`.
    static int Traced(const char* kind, const std::string& func, const std::string& text = "Error Exit")
    {
        int n = 0;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            n += std::string(r.Kind) == kind && func == r.Func && text == r.Text;
        }
        return n;
    }
    // A call of a member made directly, as a catalog operation starts one: no report in progress.
    void Fresh() { td->Flags &= ~static_cast<uint32_t>(KQT_TDF_ERRACTIVE); }
    std::string Fn(const char* suffix) const
    {
        static const char* const fn[] = {"CSSMSSV08000", "CSSMSSV07000", "CSSMSSV06500"};
        return std::string(fn[26 - Rel().Ver]) + suffix;
    }

    // Tables, creators (7017 when none matches) and the signature of
    // `alias` through catalog services.
    void ExpectThroughCatalogServices(const char* alias, const char* signature)
    {
        s_CSSTblList* list = nullptr;
        KQT_HRTN h = 0;
        ASSERT_EQ(css->pCSSTblList(alias, "%", "%", 0xF, 0, &list, &h), 0) << Edata().Token1;
        std::string got;
        for (const s_CSSTblList* e = list; e; e = e->pNext)
            got += std::string(e->TblName) + " ";
        EXPECT_EQ(got, "lines orders v1 ");
        rdb->RDBFreeMem(h);
        s_CSS_CidList* cids = nullptr;
        h = 0;
        ASSERT_EQ(css->pCSSCidList(alias, "%", &cids, &h), 0) << Edata().Token1;
        ASSERT_EQ(cids->NumCids, 1);
        EXPECT_STREQ(cids->pCidName[0], "dbo");
        rdb->RDBFreeMem(h);
        h = 0;
        EXPECT_EQ(css->pCSSCidList(alias, "nobody", &cids, &h), CSSERR_CID_NOT_FOUND);
        char sig[CSS_SIGNATURE_LEN] = {};
        ASSERT_EQ(css->pCSSGetDBSignature(Conn(alias), sig), 0) << Edata().Token1;
        EXPECT_STREQ(sig, signature);
    }
    // Unbinding the driver `lib` (bound on the connection `conn`) nulls its
    // members and gives its block back.
    void ExpectUnbindingFrees(const VymLeaks& before, s_RDBConnCB* conn)
    {
        CSS_DBMSFvec* v = Vec(conn);
        ASSERT_NE(v, nullptr);
        VymLeaks bound{}, after{};
        VymLeakCounts(&bound);
        EXPECT_GT(bound.VStgPages, before.VStgPages);
        ASSERT_EQ(env->EnvUnloadSpgm(KQT_COMP_CSS, 0, Rel().Lib), 0);
        VymLeakCounts(&after);
        EXPECT_EQ(after.VStgPages, before.VStgPages);
        EXPECT_EQ(v->pDBMSImpColVec, nullptr);
        auto* const* slots = reinterpret_cast<void* const*>(&v->pCssGetTblRec);
        for (size_t i = 0; i < CSS_DRV_MEMBERS; ++i)
            EXPECT_EQ(slots[i], nullptr) << "slot " << i;
    }
    // A refused block leaves the release's vector out; a later mapping binds it whole.
    void ExpectRefusedBlockRebinds()
    {
        s_RDBConnCB conn{};
        conn.DBMSDLLVer = Rel().Ver;
        VymFaultSet("EnvGetVStg", 1);
        EXPECT_EQ(css->pCSSMapDBMSDLL(&conn), KQT_FAILED);
        EXPECT_EQ(Edata().ExtCode, CSSERR_DBMSDLLFAIL);
        EXPECT_EQ(Anchor()->pDBMSVec[Rel().Ver], nullptr);
        VymFaultClearAll();
        EXPECT_EQ(css->pCSSMapDBMSDLL(&conn), 0);
        ASSERT_NE(Vec(&conn), nullptr);
        EXPECT_NE(Vec(&conn)->pDBMSImpColVec, nullptr);
    }

    RDB_PubFunc* rdb = nullptr;
    DSS_PubFunc* dss = nullptr;
    std::string src_;
    int serial_ = 0;
    std::vector<KQT_HHEAP> heaps_;
};

inline void PrintTo(const MssRelease& r, std::ostream* os)
{
    *os << r.Name;
}

inline std::string MssParamName(const ::testing::TestParamInfo<MssRelease>& p)
{
    return std::string("v") + std::to_string(p.param.Ver);
}

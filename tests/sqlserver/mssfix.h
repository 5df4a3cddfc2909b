// mssfix.h - fixtures of the SQL Server driver tests: catalog services
// started by the environment, the procedure fixture engine registered, a
// mirror catalog of a small schema per release (tables orders and lines, a
// view v1, creator dbo), a DB alias MSS on it and calls of the driver's
// members on the alias's catalog connection.
#pragma once

#include "cssmint.h"
#include "prcdrvfix.h"

// A table of creator dbo on an alias (driver number 42) and its trigger
// trg1 (number 100): what the driver's table and trigger requests point at.
struct MssTblRefs {
    MssTblRefs() = default;
    MssTblRefs(const MssTblRefs&) = delete;   // tbl and tri point inside
    MssTblRefs& operator=(const MssTblRefs&) = delete;
    void Place(s_CSS_IntDBAlias* dba, const char* name)
    {
        cid.pCIDName = "dbo";
        tbl.pDBAlias = dba;
        tbl.pCID = &cid;
        tbl.pTblName = name;
        tbl.DBMSIntID = 42;
        tri.pTbl = &tbl;
        tri.pOwner = "dbo";
        tri.pName = "trg1";
        tri.DBMSIntId = 100;
    }
    s_CSS_IntCID cid{};
    s_CSS_IntTbl tbl{};
    s_CSS_IntTri tri{};
};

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

class MssTest : public PrcDrvTest, public ::testing::WithParamInterface<MssRelease> {
protected:
    std::string Schema() const override
    {
        return "CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40));"
               "CREATE TABLE lines (id INTEGER, oid INTEGER REFERENCES orders(id));"
               "CREATE VIEW v1 AS SELECT id FROM orders;";
    }
    const MssRelease& Rel() const { return GetParam(); }
    bool Is65() const { return Rel().Ver == 24; }
    std::string Proc(const char* name) const { return std::string(Rel().Prefix) + name; }

    // A mirror of the schema for this release, procedures of `owner`; its path.
    std::string Mirror(const std::string& owner = "dbo") { return MirrorOf('G', Rel().Ver, "mss", "dbo", owner); }
    // A mirror to which `extra` adds rows (routines, scripted catalog rows).
    std::string MirrorWith(const std::string& extra) { return MirrorOf('G', Rel().Ver, "mss", "dbo", "dbo", extra); }
    // The alias `name` on a new mirror whose procedures `owner` owns.
    void AddMss(const std::string& owner = "dbo", const char* name = "MSS")
    {
        AddAliasOn(name, DBMS_MSSQL, Rel().Ver, Mirror(owner), owner);
    }
    s_CSS_IntDBAlias* Dba(const char* name = "MSS") { return DbaOf(name); }
    // The alias's catalog connection, its driver mapped.
    s_RDBConnCB* Conn(const char* name = "MSS") { return ConnOf(name); }
    // The creator list through the driver, for pattern `pattern`.
    int16_t CidList(s_RDBConnCB* conn, s_CSS_IntDBAlias* dba, const char* pattern, CSS_CLCtlRec* req)
    {
        *req = CSS_CLCtlRec{};
        req->pDBA = dba;
        req->hListHeap = Heap();
        std::snprintf(req->CidName, sizeof req->CidName, "%s", pattern);
        return Vec(conn)->pCssGetCidList(conn, req);
    }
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
    // The driver's trigger request on `at`: 'B' the table's trigger set,
    // 'T' the text of its trigger, after `proc` of `alias` is scripted to
    // give `rows`.
    int16_t TrgRequest(s_RDBConnCB* conn, const char* alias, const std::string& proc,
                       const std::vector<vymprocs::Row>& rows, char type, MssTblRefs* at, s_CSS_TrigRec* q)
    {
        vymprocs::Script(alias, proc, {}, rows);
        *q = s_CSS_TrigRec{};
        q->pTbl = &at->tbl;
        if (type == 'T')
            q->pTri = &at->tri;
        else
            q->hTrgHeap = Heap();
        q->ReqType = type;
        Fresh();
        return Vec(conn)->pCssGetTrgData(conn, q);
    }
    // The driver's check request on `at`'s table, after CSSGETCHECK of
    // `alias` is scripted to give `rows`; `out` the check sets in order.
    int16_t ChkRequest(s_RDBConnCB* conn, const char* alias, const std::vector<vymprocs::Row>& rows, MssTblRefs* at,
                       CSS_CheckRec* q, std::vector<CSS_CheckSet*>* out)
    {
        vymprocs::Script(alias, Proc("CSSGETCHECK"), {}, rows);
        *q = CSS_CheckRec{};
        q->pTbl = &at->tbl;
        q->hChkHeap = Heap();
        Fresh();
        int16_t rc = Vec(conn)->pCssGetChkData(conn, q);
        out->clear();
        for (CSS_CheckSet* e = q->pChk; e; e = e->pNext)
            out->push_back(e);
        return rc;
    }
    void FreeTrgText(s_CSS_TrigRec* q)
    {
        if (q->pText)
            mem->MemFree(q->pText, static_cast<uint32_t>(q->TextLen), 0);
        q->pText = nullptr;
    }
    // The driver's members that no catalog request of the walk reaches on a
    // mirror: a table by a creator without number, the index list, the
    // signature.
    void MembersWalk(const char* alias)
    {
        s_RDBConnCB* conn = Conn(alias);
        s_CSS_IntDBAlias* dba = Dba(alias);
        if (!conn || !dba)
            return;
        s_CSS_IntCID cid{};
        cid.pCIDName = "dbo";
        CSS_ObjRec o{};
        o.pDBA = dba;
        o.pCID = &cid;
        std::snprintf(o.OName, sizeof o.OName, "walk_items");
        CSS_TblRec t{};
        t.pBldObj = &o;
        Fresh();
        Vec(conn)->pCssGetTblRec(conn, &t);
        CSS_ILCtlRec il{};
        il.pDBA = dba;
        il.hListHeap = Heap();
        Fresh();
        Vec(conn)->pCssGetIdxList(conn, &il);
        char sig[CSS_SIGNATURE_LEN] = {};
        css->pCSSGetDBSignature(conn, sig);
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
};

inline void PrintTo(const MssRelease& r, std::ostream* os)
{
    *os << r.Name;
}

inline std::string MssParamName(const ::testing::TestParamInfo<MssRelease>& p)
{
    return std::string("v") + std::to_string(p.param.Ver);
}

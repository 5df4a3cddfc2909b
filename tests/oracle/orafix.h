// orafix.h - the fixture of the Oracle driver tests: a small SQLite schema
// mirrored as an Oracle 9.2.0 catalog (what a test adds to it run on the
// fixture file), an alias ORA on it, catalog services started by the
// environment and the driver mapped; records the driver's members take,
// made up here the way catalog services fills them.
#pragma once

#include "clirun.h"
#include "csscr92.h"
#include "envfix.h"
#include "fixcache.h"
#include "vymmirror.h"
#include "vymprocs.h"
#include "vymtest.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

inline const char* kShopSchema = R"(
CREATE TABLE CUSTOMER (ID INTEGER PRIMARY KEY, NAME VARCHAR(40) NOT NULL, NOTE CLOB);
CREATE TABLE ORDERS (ONO INTEGER PRIMARY KEY, CUST INTEGER REFERENCES CUSTOMER(ID), PLACED DATE, BODY BLOB);
CREATE VIEW BIGCUST AS SELECT ID, NAME FROM CUSTOMER WHERE ID > 10;
)";

// Runs SQL on a SQLite file; the error text, empty when it ran.
inline std::string RunSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* msg = nullptr;
    std::string why;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK)
        why = msg ? msg : "failed";
    sqlite3_free(msg);
    sqlite3_close(db);
    return why;
}

// The text of an Oracle call block with `owner` placed.
inline std::string Block(const std::string& owner, const std::string& call)
{
    return "BEGIN" + std::string(31 - owner.size(), ' ') + owner + "." + call;
}

constexpr const char* kGetObject = "VADU92Z0100_CSSTABLE.VUDO0100_CSSGETOBJECT";
constexpr const char* kExpView = "VADU92Z0100_CSSTABLE.VUDO0100_CSSEXPVIEW";
constexpr const char* kGetView = "VADU92Z0100_CSSTABLE.VUDO0100_CSSGETVIEW";
constexpr const char* kGetSuppl = "VADU92Z0100_CSSCHECK.VUDO0100_CSSGETSUPPL";

// Whether the bytes of `area` from `from` up to `size` all still hold 0x5A
// (a part written over a field of them writes nothing past itself).
inline bool OraUntouchedFrom(const void* area, size_t from, size_t size)
{
    const auto* b = static_cast<const unsigned char*>(area);
    for (size_t i = from; i < size; ++i)
        if (b[i] != 0x5A)
            return false;
    return true;
}

// The index the mirror writes for TABLE's key, named NAME and numbered ID
// (the foreign keys referencing the key follow it).
inline std::string OraKeyIndexSql(const char* table, const char* name, int id)
{
    const std::string of = "(SELECT i.idx_id FROM cat_index i JOIN cat_object o ON o.obj_id = i.obj_id WHERE o.name = '" +
                           std::string(table) + "' AND i.origin = 'pk')";
    return "UPDATE cat_fkey SET ref_idx_id = " + std::to_string(id) + " WHERE ref_idx_id = " + of + ";\n" +
           "UPDATE cat_index_col SET idx_id = " + std::to_string(id) + " WHERE idx_id = " + of + ";\n" +
           "UPDATE cat_index SET idx_id = " + std::to_string(id) + ", name = '" + name + "' WHERE idx_id = " + of + ";\n";
}

// CUSTOMER's indexes on a mirror: its key's, a unique constraint's and a
// plain one over NAME descending then the key column.
inline const std::string kCustomerIndexesSql = OraKeyIndexSql("CUSTOMER", "PK_CUSTOMER", 901) + R"(
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin)
  SELECT 902, obj_id, 'UQ_NAME', 1, 'u' FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO cat_index_col VALUES (902, 1, 2, 0);
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin)
  SELECT 903, obj_id, 'IX_NAME_DESC', 0, 'c' FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO cat_index_col VALUES (903, 1, 2, 1);
INSERT INTO cat_index_col VALUES (903, 2, 1, 0);
)";

class OraTest : public EnvTest {
protected:
    // SQL run on the fixture after it is written (ora_* tables).
    virtual std::string FixtureSql() { return ""; }
    virtual std::string Owner() { return "KQTCAT"; }
    // The release the fixture and the alias stand for (DBMSDLLVer).
    virtual int Release() { return 36; }

    void SetUp() override
    {
        EnvTest::SetUp();
        vymprocs::Register();
        env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
        auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        src_ = home_ + "/shop.sqlite";
        fixture_ = home_ + "/shop-ora.sqlite";
        ASSERT_EQ(RunSql(src_, kShopSchema), "");
        const vymmirror::Release* rel = vymmirror::FindRelease('O', Release());
        ASSERT_NE(rel, nullptr);
        std::string why;
        ASSERT_TRUE(MirrorOnce(src_, *rel, "SHOP", Owner(), fixture_, &why)) << why;
        ASSERT_EQ(RunSql(fixture_, FixtureSql()), "");
        DSS_DBAliasRec r{};
        std::snprintf(r.Name, sizeof r.Name, "ORA");
        std::snprintf(r.ConnectStr, sizeof r.ConnectStr, "Fixture=%s", fixture_.c_str());
        std::snprintf(r.StoredProcQual, sizeof r.StoredProcQual, "%s", Owner().c_str());
        r.DBMSType = DBMS_ORACLE;
        r.DBAliasDBMSDLLVer = static_cast<uint16_t>(Release());
        r.DBMSDecPoint = '.';
        r.StrDelim = '\'';
        r.PasswordRequired = 'N';
        ASSERT_EQ(dss->DSSPutDBAlias(&r), 0);
        ASSERT_EQ(VymCompStart(KQT_COMP_CSS, "RXvCSS00"), 0) << VymLastError();
        css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
        td = env->EnvGetTLS();
        ASSERT_EQ(css->pCSSInitAllDBAlias(), 0) << td->Edata.Token1;
        s_RDBConnCB probe{};
        probe.DBMSDLLVer = static_cast<uint8_t>(Release());
        ASSERT_EQ(css->pCSSMapDBMSDLL(&probe), 0) << td->Edata.Token1;
        vec = static_cast<CSS_DBMSFvec*>(probe.pCSSDBMSFuncs);
        ASSERT_NE(vec, nullptr);
        ASSERT_EQ(rdb->RDBGethConn("ORA", &conn), 0) << td->Edata.ErrMsg;
        // Records the members read, as catalog services fills them.
        dba.pName = "ORA";
        dba.pStoredProcQual = owner_.assign(Owner()).c_str();
        cid.pDBAlias = &dba;
        cid.pCIDName = "SHOP";
        vymprocs::Reset();
    }
    void TearDown() override
    {
        for (auto [p, n] : texts_)
            mem->MemFree(p, n, 0);
        vymprocs::Unregister();
        vymprocs::Reset();
        EnvTest::TearDown();
    }

    // A table request for `creator`.`name`, as catalog services makes it.
    CSS_TblRec TblRec(const char* creator, const char* name)
    {
        obj = CSS_ObjRec{};
        obj.pDBA = &dba;
        cid.pCIDName = creator;
        cid.DBMSIntID = 0;
        obj.pCID = &cid;
        std::snprintf(obj.OName, sizeof obj.OName, "%s", name);
        CSS_TblRec r{};
        r.pBldObj = &obj;
        return r;
    }
    // A table list request for the patterns and kinds ('T', 'V', 'A', 'S'
    // wanted, 'Z' not), as CSSTblList makes it.
    CSS_TLCtlRec ListRec(KQT_HHEAP heap, const char* cidPat, const char* tblPat, const char* kinds = "TVZZ")
    {
        CSS_TLCtlRec l{};
        l.pDBA = &dba;
        l.hListHeap = heap;
        l.EleType1 = kinds[0];
        l.EleType2 = kinds[1];
        l.EleType3 = kinds[2];
        l.EleType4 = kinds[3];
        l.SetRowCnt = 1;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", cidPat);
        std::snprintf(l.TblName, sizeof l.TblName, "%s", tblPat);
        l.SelMode = static_cast<int16_t>((std::strpbrk(cidPat, "%_") ? 1 : 0) | (std::strpbrk(tblPat, "%_") ? 2 : 0));
        return l;
    }
    // Opens of the call log, in order: the procedures called.
    static std::vector<std::string> Opens()
    {
        std::vector<std::string> out;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (e.what == "open")
                out.push_back(e.proc);
        return out;
    }
    static std::string LastText()
    {
        std::string t;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (e.what == "open")
                t = e.text;
        return t;
    }
    static int Count(const std::string& what)
    {
        int n = 0;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            n += e.what == what;
        return n;
    }
    // Whether a captured trace record of `kind` names `func`.
    static bool Traced(const char* kind, const char* func)
    {
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            if (std::string(r.Kind) == kind && std::string(r.Func) == func)
                return true;
        }
        return false;
    }
    // The road through the host program: the fixture's source mirrored under
    // `home` and an alias SHOP on it, in a vym batch that the test's later
    // commands on that home run in too (Cli); the last run (Exit 0 when both
    // ran).
    CliRun MirrorThroughHost(const std::string& home)
    {
        cli_ = std::make_unique<VymSession>(home);
        const std::string out = home_ + "/cli-ora.sqlite";
        const std::string rel = ReleaseName();
        CliRun r = MirrorFixtureBy([this](const std::string& args) { return Cli(args); },
                                   "--dbms oracle --release " + rel, src_, out);
        if (r.Exit != 0)
            return r;
        return Cli("alias add SHOP --dbms oracle --release " + rel + " --fixture '" + out + "'");
    }
    // `vym ARGS` on the home of MirrorThroughHost, in its batch.
    CliRun Cli(const std::string& args) { return cli_->Run(args); }
    std::unique_ptr<VymSession> cli_;
    // A catalog procedure as this release names it: its package prefix and
    // "PKG.VUDO0100_NAME".
    std::string Prc(const std::string& call) { return Rel().Prefix + call; }
    // The release's name ("9.2.0") for the host program's options.
    std::string ReleaseName() { return Rel().Name; }
    struct RelText {
        int DllVer;
        const char* Name;
        const char* Prefix;
        const char* Tag;
    };
    RelText Rel()
    {
        static const RelText kRels[] = {{36, "9.2.0", "VADU92Z0100_", "CSSORAV09200"},
                                        {11, "9.0.1", "KQTO9IV0103_", "CSSORAV09010"},
                                        {10, "8.1.5", "VUDA8RU0103_", "CSSORAV08150"},
                                        {9, "8.0.3", "VERA08V0110_", "CSSORAV08030"},
                                        {8, "7.3", "ZEZO07Z0109_", "CSSORAV07322"}};
        for (const RelText& r : kRels)
            if (r.DllVer == Release())
                return r;
        return kRels[0];
    }
    // The cached table of `name` (its columns as the mirror has them) and a
    // request for its detail, classified by GTbl as catalog services does.
    CSS_TblRec ExtRequest(const char* name, const std::vector<const char*>& columns, char aux = 'Y')
    {
        CSS_TblRec g = TblRec("SHOP", name);
        EXPECT_EQ(vec->pCssGetTblRec(conn, &g), 0) << td->Edata.Token1;
        cols.assign(CssColBlockBytes(static_cast<int>(columns.size()), false), 0);
        auto* a = reinterpret_cast<s_CSS_IntColArray*>(cols.data());
        a->NumCols = static_cast<int16_t>(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            a->Col[i].pColName = columns[i];
        cid.pCIDName = "SHOP";
        tbl = s_CSS_IntTbl{};
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        tbl.pTblName = name;
        tbl.Type = 'T';
        tbl.DBMSIntID = g.DBMSIntID;
        tbl.pCols = a;
        tbl.DBMSAuxData = g.TblAux;
        iobj = s_CSS_IntObj{};
        iobj.pDBAlias = &dba;
        iobj.pCID = &cid;
        iobj.pTbl = &tbl;
        iobj.Type = 'T';
        CSS_TblRec r{};
        r.pObj = &iobj;
        r.DBMSIntID = g.DBMSIntID;
        r.GetDBMSAux = aux;
        r.TblAux = g.TblAux;
        vymprocs::Reset();
        return r;
    }
    // A text block the test frees at its end, with its size as the driver gave it.
    void Keep(void* text, int32_t size) { texts_.push_back({text, static_cast<uint32_t>(size)}); }

    ENV_PubFunc* env = nullptr;
    RDB_PubFunc* rdb = nullptr;
    MEM_PubFunc* mem = nullptr;
    CSS_PubFunc* css = nullptr;
    ENV_ThrdDesc* td = nullptr;
    CSS_DBMSFvec* vec = nullptr;
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntDBAlias dba{};
    s_CSS_IntCID cid{};
    CSS_ObjRec obj{};
    std::string src_, fixture_, owner_;
    // The cached table and object of an ExtRequest, with its column block.
    std::vector<char> cols;
    s_CSS_IntTbl tbl{};
    s_CSS_IntObj iobj{};
    std::vector<std::pair<void*, uint32_t>> texts_;
};

// With a heap for the chains the members build.
class OraHeapTest : public OraTest {
protected:
    // The extended columns of SHOP.`name` as ECol reads them into the heap.
    int16_t ExtColumns(const char* name, CSS_ColRec* c)
    {
        CSS_TblRec g = TblRec("SHOP", name);
        if (int16_t rc = vec->pCssGetTblRec(conn, &g))
            return rc;
        colTbl = s_CSS_IntTbl{};
        colTbl.pDBAlias = &dba;
        colTbl.pCID = &cid;
        colTbl.pTblName = name;
        colTbl.DBMSIntID = g.DBMSIntID;
        *c = CSS_ColRec{};
        c->pTbl = &colTbl;
        c->hColHeap = heap;
        return vec->pCssExpColRec(conn, c);
    }
    s_CSS_IntTbl colTbl{};
    void SetUp() override
    {
        OraTest::SetUp();
        ASSERT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
    }
    void TearDown() override
    {
        if (heap)
            mem->MemHeapClose(heap);
        OraTest::TearDown();
    }
    KQT_HHEAP heap = 0;
};

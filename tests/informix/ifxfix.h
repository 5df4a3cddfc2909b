// ifxfix.h - fixtures of the Informix driver tests: catalog services started
// by the environment, the procedure fixture engine registered, a mirror
// catalog of a small schema per release (tables customer and orders, a view
// big_orders whose text takes three pieces, creator "informix"), a DB alias
// IFX on it and calls of the driver's members on its catalog connection.
#pragma once

#include "cssfix.h"
#include "cssifx.h"
#include "vymmirror.h"

#include <sqlite3.h>

// What a test of one release needs to know of it.
struct IfxRelease {
    uint8_t Ver;
    const char* Name;     // as vym names it
    const char* Lib;      // component name
    const char* Prefix;   // of its procedures
    const char* Fn;       // of its members
    int Owner, Name_;     // widths of owner and name columns
};
inline const IfxRelease kIfxReleases[] = {
    {21, "9.21", "RXvCSSI1", "KQTI92V101_", "CSSIFXV0921", 32, 64},
    {20, "7.23", "RXvCSSI0", "KQTI72V103_", "CSSIFXV0723", 8, 18},
};

// The view's text: 64 + 64 + 10 characters.
inline const std::string kIfxViewText =
    "SELECT id, cust, total FROM orders WHERE total > 1000 AND cust IN (SELECT id FROM customer WHERE "
    "name <> 'x') AND id > 0000 AND id < 99999";

class IfxTest : public CssTest, public ::testing::WithParamInterface<IfxRelease> {
protected:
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
        std::string sql =
            "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL DEFAULT 'nobody',"
            " code CHAR(3) DEFAULT 'ab ', rating DECIMAL(10,2) DEFAULT 12.5, note TEXT, since DATE);"
            "CREATE TABLE orders (id INTEGER NOT NULL, cust INTEGER REFERENCES customer(id), total DECIMAL(12,2));"
            "CREATE VIEW big_orders AS " + kIfxViewText + ";";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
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
    // Adds tables to the source schema before a mirror is written of it.
    void AddSource(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    const IfxRelease& Rel() const { return GetParam(); }
    std::string Proc(const char* name) const { return std::string(Rel().Prefix) + name; }
    std::string Fn(const char* suffix) const { return std::string(Rel().Fn) + suffix; }

    // A mirror of the schema for this release, procedures of `owner`;
    // `extra` runs on it afterwards (synonyms, describe rows).
    std::string Mirror(const std::string& owner = "vymcat", const std::string& extra = "")
    {
        std::string out = home_ + "/ifx" + std::to_string(++serial_) + ".sqlite";
        vymmirror::Model model;
        std::string why;
        EXPECT_TRUE(vymmirror::ReadModel(src_, &model, &why)) << why;
        const vymmirror::Release* r = vymmirror::FindRelease('I', Rel().Ver);
        EXPECT_TRUE(r && vymmirror::WriteMirror(model, *r, "informix", owner, out, &why)) << why;
        if (!extra.empty()) {
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
            char* err = nullptr;
            EXPECT_EQ(sqlite3_exec(db, extra.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
            sqlite3_free(err);
            sqlite3_close(db);
        }
        return out;
    }
    void AddIfx(const std::string& owner = "vymcat", const char* name = "IFX", const std::string& extra = "")
    {
        DSS_DBAliasRec rec = AliasRec(name, DBMS_INFORMIX, Rel().Ver);
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Fixture=%s", Mirror(owner, extra).c_str());
        std::snprintf(rec.StoredProcQual, sizeof rec.StoredProcQual, "%s", owner.c_str());
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
    }
    s_CSS_IntDBAlias* Dba(const char* name = "IFX")
    {
        s_CSS_IntDBAlias* dba = nullptr;
        EXPECT_EQ(css->pCSSCacheLocDBA(name, &dba), 0);
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return dba;
    }
    s_RDBConnCB* Conn(const char* name = "IFX")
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
    // GTbl of creator.name through the driver, in the records given.
    int16_t GetTbl(s_RDBConnCB* conn, const char* cid, const char* name, CSS_TblRec* q, CSS_ObjRec* o,
                   s_CSS_IntCID* c)
    {
        *q = CSS_TblRec{};
        *o = CSS_ObjRec{};
        *c = s_CSS_IntCID{};
        c->pCIDName = cid;
        o->pDBA = Dba();
        o->pCID = c;
        std::snprintf(o->OName, sizeof o->OName, "%s", name);
        q->pBldObj = o;
        return Vec(conn)->pCssGetTblRec(conn, q);
    }
    // A cached table of number `id` for the column and view members.
    s_CSS_IntTbl* FakeTbl(int32_t id, char type = 'T')
    {
        tbls_.push_back(std::make_unique<Cached>());
        Cached& t = *tbls_.back();
        t.cid.pCIDName = "informix";
        t.cid.pQualName = "";
        t.tbl.pDBAlias = Dba();
        t.tbl.pCID = &t.cid;
        t.tbl.pTblName = "customer";
        t.tbl.Type = type;
        t.tbl.DBMSIntID = id;
        t.tbl.Insertable = t.tbl.Updatable = 1;
        return &t.tbl;
    }
    static std::string LastText()
    {
        std::string text;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (!e.text.empty())
                text = e.text;
        return text;
    }
    static int Count(const std::string& what)
    {
        int n = 0;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            n += e.what == what;
        return n;
    }
    static int Opens(const std::string& proc)
    {
        int n = 0;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            n += e.what == "open" && e.proc == proc;
        return n;
    }
    static int Traced(const char* kind, const std::string& func, const char* text = "Error Exit")
    {
        int n = 0;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            n += std::string(r.Kind) == kind && func == r.Func && std::string(r.Text) == text;
        }
        return n;
    }
    void Fresh() { td->Flags &= ~static_cast<uint32_t>(KQT_TDF_ERRACTIVE); }

    struct Cached {
        s_CSS_IntCID cid{};
        s_CSS_IntTbl tbl{};
    };
    RDB_PubFunc* rdb = nullptr;
    DSS_PubFunc* dss = nullptr;
    std::string src_;
    int serial_ = 0;
    std::vector<KQT_HHEAP> heaps_;
    std::vector<std::unique_ptr<Cached>> tbls_;
};

// A text blank-padded to a column's width, as the catalog returns it.
inline std::string Pad(const std::string& s, int w)
{
    return s + std::string(s.size() < static_cast<size_t>(w) ? w - s.size() : 0, ' ');
}

// The cached columns of a table, for ECol, IntCOL, DdlCOL and the key members.
struct CachedCols {
    std::vector<char> area;
    std::vector<s_CSS_IntAuxCol> aux;
    s_CSS_IntColArray* Make(int n)
    {
        area.assign(sizeof(s_CSS_IntColArray) + sizeof(s_CSSIntCol) * static_cast<size_t>(n), 0);
        aux.assign(static_cast<size_t>(n), s_CSS_IntAuxCol{});
        auto* a = reinterpret_cast<s_CSS_IntColArray*>(area.data());
        a->NumCols = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i)
            a->Col[i].pAuxData = &aux[static_cast<size_t>(i)];
        return a;
    }
};

inline void PrintTo(const IfxRelease& r, std::ostream* os)
{
    *os << r.Name;
}

inline std::string IfxParamName(const ::testing::TestParamInfo<IfxRelease>& p)
{
    return std::string("v") + std::to_string(p.param.Ver);
}

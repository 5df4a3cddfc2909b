// ifxfix.h - fixtures of the Informix driver tests: catalog services started
// by the environment, the procedure fixture engine registered, a mirror
// catalog of a small schema per release (tables customer and orders, a view
// big_orders whose text takes three pieces, creator "informix"), a DB alias
// IFX on it and calls of the driver's members on its catalog connection.
#pragma once

#include "cssifx.h"
#include "prcdrvfix.h"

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

class IfxTest : public PrcDrvTest, public ::testing::WithParamInterface<IfxRelease> {
protected:
    std::string Schema() const override
    {
        return "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL DEFAULT 'nobody',"
               " code CHAR(3) DEFAULT 'ab ', rating DECIMAL(10,2) DEFAULT 12.5, note TEXT, since DATE);"
               "CREATE TABLE orders (id INTEGER NOT NULL, cust INTEGER REFERENCES customer(id), total DECIMAL(12,2));"
               "CREATE VIEW big_orders AS " + kIfxViewText + ";";
    }
    const IfxRelease& Rel() const { return GetParam(); }
    std::string Proc(const char* name) const { return std::string(Rel().Prefix) + name; }
    std::string Fn(const char* suffix) const { return std::string(Rel().Fn) + suffix; }

    // A mirror of the schema for this release, procedures of `owner`;
    // `extra` runs on it afterwards (synonyms, describe rows).
    std::string Mirror(const std::string& owner = "vymcat", const std::string& extra = "")
    {
        return MirrorOf('I', Rel().Ver, "ifx", "informix", owner, extra);
    }
    void AddIfx(const std::string& owner = "vymcat", const char* name = "IFX", const std::string& extra = "")
    {
        AddAliasOn(name, DBMS_INFORMIX, Rel().Ver, Mirror(owner, extra), owner);
    }
    s_CSS_IntDBAlias* Dba(const char* name = "IFX") { return DbaOf(name); }
    s_RDBConnCB* Conn(const char* name = "IFX") { return ConnOf(name); }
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
    struct Cached {
        s_CSS_IntCID cid{};
        s_CSS_IntTbl tbl{};
    };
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

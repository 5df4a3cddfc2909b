// dmlfix.h - the DML services on each back end, with rows laid out by the
// relational services.
#pragma once

#include "dmlvec.h"
#include "rdbfix.h"

#include <deque>
#include <vector>

inline RDB_ColDef Def(const char* name, uint8_t type, int32_t len, bool nullable, int8_t prec = 0, int8_t scale = 0)
{
    RDB_ColDef d{};
    d.pColName = name;
    d.DataType = type;
    d.Len = len;
    d.Precision = prec;
    d.Scale = scale;
    d.Nullable = nullable;
    return d;
}

// A column list laid out as a row (null indicators before nullable values) and its buffer.
struct Row {
    std::vector<char> list;
    std::vector<char> buf;
    RDB_ColList* L() { return reinterpret_cast<RDB_ColList*>(list.data()); }
    int32_t Len() const { return static_cast<int32_t>(buf.size()); }
    char* At(int c) { return buf.data() + L()->Col[c].Offset; }
    void Null(int c, bool null = true)
    {
        int16_t v = null ? -1 : 0;
        std::memcpy(At(c) - 2, &v, 2);
    }
    bool IsNull(int c)
    {
        int16_t v;
        std::memcpy(&v, At(c) - 2, 2);
        return v < 0;
    }
    void Int(int c, int32_t v)
    {
        std::memcpy(At(c), &v, 4);
        if (L()->Col[c].ColDef.Nullable)
            Null(c, false);
    }
    int32_t Int(int c)
    {
        int32_t v;
        std::memcpy(&v, At(c), 4);
        return v;
    }
    void Var(int c, const std::string& s)
    {
        int16_t n = static_cast<int16_t>(s.size());
        std::memcpy(At(c), &n, 2);
        std::memcpy(At(c) + 2, s.data(), s.size());
        if (L()->Col[c].ColDef.Nullable)
            Null(c, false);
    }
    std::string Var(int c)
    {
        int16_t n;
        std::memcpy(&n, At(c), 2);
        return std::string(At(c) + 2, n);
    }
    void Z(int c, const std::string& s)
    {
        std::memset(At(c), 0, s.size() + 1);
        std::memcpy(At(c), s.c_str(), s.size() + 1);
        if (L()->Col[c].ColDef.Nullable)
            Null(c, false);
    }
    std::string Z(int c) { return At(c); }
    void Lob(int c, s_RDB_LOB_Handle* h)
    {
        std::memcpy(At(c), &h, sizeof h);
        if (L()->Col[c].ColDef.Nullable)
            Null(c, h == nullptr);
    }
    std::string Lob(int c)
    {
        s_RDB_LOB_Handle* h;
        std::memcpy(&h, At(c), sizeof h);
        return h ? std::string(static_cast<const char*>(h->pData), h->Len) : "<null handle>";
    }
};

inline Row MakeRow(RDB_PubFunc* rdb, std::initializer_list<RDB_ColDef> defs)
{
    Row r;
    r.list.assign(RdbColListSize(static_cast<int32_t>(defs.size())), 0);
    r.L()->NumCols = static_cast<int32_t>(defs.size());
    int i = 0;
    for (const RDB_ColDef& d : defs)
        r.L()->Col[i++].ColDef = d;
    int32_t len = 0;
    EXPECT_EQ(rdb->RDBCalcColList(r.L(), &len), 0);
    r.buf.assign(len, 0);
    return r;
}

class DmlTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        dml = static_cast<DML_PubFunc*>(VymCompVector(KQT_COMP_DML));
        ASSERT_NE(dml, nullptr);
        ASSERT_EQ(dml->DMLOpen(&h), 0);
    }
    void TearDown() override
    {
        if (dml && h) {
            EXPECT_EQ(dml->DMLClose(h), 0);
        }
        if (conn) {
            rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
            for (auto it = drops_.rbegin(); it != drops_.rend(); ++it)
                Exec("DROP TABLE IF EXISTS " + *it);
            rdb->RDBCommitConn(env->EnvGetTLS(), conn);
        }
        BackendTest::TearDown();
    }
    bool Pg() const { return std::string(GetParam()) == "pg"; }
    // Creates a table (its name as the DDL writes it) to be dropped at the end.
    void Create(const std::string& quotedName, const std::string& body)
    {
        drops_.push_back(quotedName);
        Exec("DROP TABLE IF EXISTS " + quotedName);
        ASSERT_EQ(Exec("CREATE TABLE " + quotedName + " " + body), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    }
    RDB_TblDef Tbl(const std::string& name)
    {
        names_.push_back(Sql(name));
        RDB_TblDef t{};
        t.pDBAliasName = "DB";
        t.pCIDName = Pg() ? "public" : "";
        t.pObjName = names_.back().c_str();
        t.DBMSType = DBMS_ODBC;
        return t;
    }
    int16_t Class() { return ThreadBlock()->dberr.NonFatalCode; }

    DML_PubFunc* dml = nullptr;
    DML_HANDLE h = 0;
    std::vector<std::string> drops_;
    std::deque<std::string> names_;
};

// aplfix.h - apply processing carried by the test program and bound by the
// fixture, over a scripted catalog: catalog services' four entries, the
// connection lookup and the process order answer from a table of
// definitions, and fail or raise the abort byte on request.
#pragma once

#include "aplint.h"
#include "rdbfix.h"

#include <strings.h>

#include <deque>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

const s_KQT_CompErrMsg* AplMessageTable();

struct FakeTable {
    std::string Alias, Creator, Name;
    std::vector<std::string> Cols;
    std::vector<std::string> Key;       // empty: the catalog has no key (7005)
    char DBMSType = 'M';
    std::vector<std::string> UserTypes; // per column, for 'C' tables
    bool NullableKey = false;           // the first column too may hold nulls
};

struct FakeCatalog {
    std::deque<FakeTable> Tables;
    std::map<std::string, int16_t> Fail;   // call -> code it answers
    std::string AbortAfter;                // call after which the abort byte is set
    uint8_t AbortByte = 0;
    std::vector<std::string> Calls;
    bool RealOrder = false;                // the DML services' own order
    std::vector<std::string> ExtraKeyCol;  // a key column the column list lacks
};
inline FakeCatalog* g_cat = nullptr;

struct SavedVectors {
    CSS_PubFunc css;
    decltype(RDB_PubFunc::RDBGethConn) gethConn;
    decltype(DML_PubFunc::DMLDetProcessOrder) detOrder;
};
inline SavedVectors g_saved{};

// One call of the scripted catalog: its code, and the abort byte when asked.
inline int16_t FakeCall(const char* name)
{
    g_cat->Calls.push_back(name);
    if (g_cat->AbortAfter == name)
        g_cat->AbortByte = 1;
    auto it = g_cat->Fail.find(name);
    return it == g_cat->Fail.end() ? 0 : it->second;
}

inline FakeTable* FindFake(const char* name)
{
    for (FakeTable& t : g_cat->Tables)
        if (strcasecmp(t.Name.c_str(), name) == 0)
            return &t;
    return nullptr;
}

inline int16_t FakeGetTblHandle(const char* alias, const char*, const char* name, RDB_TblDef* d)
{
    if (int16_t rc = FakeCall("GetTblHandle"))
        return rc;
    FakeTable* t = FindFake(name);
    if (!t)
        return CSSERR_TBL_NOT_FOUND;
    *d = RDB_TblDef{};
    d->pDBAliasName = alias;
    d->pCIDName = t->Creator.c_str();
    d->pObjName = t->Name.c_str();
    d->pQualName = t->Creator.c_str();
    d->Type = 'T';
    d->DBMSType = t->DBMSType;
    d->PosUpdDelValid = 1;
    d->pCacheObj = t;
    d->CacheInstance = 5001;
    return 0;
}

inline int16_t FakeTblCols(RDB_TblDef* d, RDB_ColList** out, KQT_HRTN* mem)
{
    if (int16_t rc = FakeCall("TblCols"))
        return rc;
    auto* t = static_cast<FakeTable*>(d->pCacheObj);
    int32_t n = static_cast<int32_t>(t->Cols.size());
    void* blk = nullptr;
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    if (int16_t rc = rdb->RDBGetRtnCalloc(static_cast<uint32_t>(RdbColListSize(n)), &blk, mem))
        return rc;
    auto* l = static_cast<RDB_ColList*>(blk);
    l->NumCols = n;
    for (int32_t i = 0; i < n; ++i) {
        RDB_ColDef& c = l->Col[i].ColDef;
        c.pColName = t->Cols[i].c_str();
        // a column named "blob..." holds a large object
        const bool blob = t->Cols[i].rfind("blob", 0) == 0;
        c.DataType = blob ? RDB_DT_BLOB : RDB_DT_INTEGER;
        c.Class = blob ? 9 : 0;
        c.ColIsLOB = blob;
        c.Len = 4;
        c.Nullable = i > 0 || t->NullableKey;
        l->Col[i].Offset = 8 * i;
        l->Col[i].Status = 0x40;   // what the catalog says, kept for unnamed columns
    }
    *out = l;
    return 0;
}

inline int16_t FakeTblPK(RDB_TblDef* d, s_CSSPK* pk, int16_t)
{
    if (int16_t rc = FakeCall("TblPK"))
        return rc;
    auto* t = static_cast<FakeTable*>(d->pCacheObj);
    if (t->Key.empty())
        return CSSERR_INFO_UNAVAIL;
    pk->Type = 'D';
    pk->NumCols = static_cast<int16_t>(t->Key.size());
    for (size_t i = 0; i < t->Key.size(); ++i)
        pk->Col[i].pColName = t->Key[i].c_str();
    return 0;
}

inline int16_t FakeColAttr(RDB_TblDef* d, s_CSSColAttrReq*, s_CSSColAttr** out, KQT_HRTN* mem)
{
    if (int16_t rc = FakeCall("ColAttr"))
        return rc;
    auto* t = static_cast<FakeTable*>(d->pCacheObj);
    int n = static_cast<int>(t->Cols.size());
    void* blk = nullptr;
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    if (int16_t rc = rdb->RDBGetRtnCalloc(static_cast<uint32_t>(CssColAttrBytes(n)), &blk, mem))
        return rc;
    auto* a = static_cast<s_CSSColAttr*>(blk);
    a->NumCols = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i)
        a->Col[i].pUserType = i < static_cast<int>(t->UserTypes.size()) ? t->UserTypes[i].c_str() : "";
    *out = a;
    return 0;
}

inline int16_t FakeGethConn(const char* alias, s_RDBConnCB** out)
{
    if (int16_t rc = FakeCall("GethConn"))
        return rc;
    return g_saved.gethConn(alias, out);
}

// The order of the request's tables as listed, one step each, unless the
// test asks for the DML services' own.
inline int16_t FakeDetOrder(const s_DMLTableList* list, int16_t o1, s_RDBProcOrder** out, KQT_HRTN* mem,
                            int16_t* idx, int16_t o2, uint8_t incl)
{
    if (int16_t rc = FakeCall("DMLDetProcessOrder")) {
        *idx = static_cast<int16_t>(list->NumTbls - 1);
        return rc;
    }
    if (g_cat->RealOrder)
        return g_saved.detOrder(list, o1, out, mem, idx, o2, incl);
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    void* blk = nullptr;
    size_t size = offsetof(s_RDBProcOrder, Tbl) + list->NumTbls * sizeof(s_RDBProcOrderEntry);
    if (int16_t rc = rdb->RDBGetRtnCalloc(static_cast<uint32_t>(size), &blk, mem))
        return rc;
    auto* po = static_cast<s_RDBProcOrder*>(blk);
    po->NumTbls = list->NumTbls;
    for (int16_t i = 0; i < list->NumTbls; ++i)
        po->Tbl[i] = {list->Tbl[i].pDBAlias, list->Tbl[i].pCreatorID, list->Tbl[i].pTableName,
                      static_cast<int16_t>(i + 1), 0};
    *out = po;
    return 0;
}

// A request and the records it points at.
struct Req {
    std::deque<APLInputTbl> Tbls;
    std::deque<APLInputCol> Cols;
    APLParms P{};
    s_APLCA CA{};
    APLInputTbl& Add(const char* alias, const char* creator, const char* name,
                     std::initializer_list<const char*> cols = {})
    {
        APLInputTbl& t = Tbls.emplace_back();
        t.pDBAliasName = alias;
        t.pCreatorID = creator;
        t.pTableName = name;
        t.AllowUpdates = t.AllowInserts = t.AllowDeletes = 1;
        APLInputCol** at = &t.pInputCols;
        for (const char* c : cols) {
            APLInputCol& ic = Cols.emplace_back();
            ic.pColName = c;
            ic.AllowUpdate = 1;
            *at = &ic;
            at = &ic.pNext;
        }
        if (Tbls.size() > 1)
            Tbls[Tbls.size() - 2].pNext = &t;
        P.pTables = &Tbls.front();
        return t;
    }
};

class AplIntTest : public RdbTest {
protected:
    // The alias "PG" on the PostgreSQL server VYM_PG names; the test is
    // skipped without one (the caller returns when IsSkipped()).
    void AddPgAlias()
    {
        const char* s = std::getenv("VYM_PG");
        if (!s || !*s)
            GTEST_SKIP() << "VYM_PG is not set: no PostgreSQL server for this test";
        AddAlias("PG", 'M', DBMSDLLVER_ODBC, s);
    }
    void SetUp() override
    {
        RdbTest::SetUp();
        AddAlias("DB", 'M', DBMSDLLVER_ODBC, SqliteConn());
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
        ASSERT_EQ(APL_ProcessInit(), 0);
        td = env->EnvGetTLS();
        g_cat = &cat;
        css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
        dml = static_cast<DML_PubFunc*>(VymCompVector(KQT_COMP_DML));
        g_saved.css = *css;
        g_saved.gethConn = rdb->RDBGethConn;
        g_saved.detOrder = dml->DMLDetProcessOrder;
        css->pCSSGetTblHandle = FakeGetTblHandle;
        css->pCSSTblCols = FakeTblCols;
        css->pCSSTblPK = FakeTblPK;
        css->pCSSColAttr = FakeColAttr;
        rdb->RDBGethConn = FakeGethConn;
        dml->DMLDetProcessOrder = FakeDetOrder;
    }
    void TearDown() override
    {
        if (css) {
            *css = g_saved.css;
            rdb->RDBGethConn = g_saved.gethConn;
            dml->DMLDetProcessOrder = g_saved.detOrder;
        }
        g_cat = nullptr;
        VymTrcCapture(0);
        VymTrcClear();
        APL_ProcessTerm();
        ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
        RdbTest::TearDown();
    }
    FakeTable& Fake(const char* name, std::vector<std::string> cols, std::vector<std::string> key = {})
    {
        FakeTable& t = cat.Tables.emplace_back();
        t.Alias = "DB";
        t.Name = name;
        t.Cols = std::move(cols);
        t.Key = std::move(key);
        return t;
    }
    // Phase 1 alone, on a heap of its own; the heap and return memory are
    // released by End().
    int16_t Phase1(Req& r)
    {
        EXPECT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
        r.P.pAbortSemaphore = &cat.AbortByte;
        return InitPhase1(td, &r.P, &cb, heap);
    }
    void End(Req* r = nullptr)
    {
        if (cb) {
            for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
                if (t->hMemColList)
                    rdb->RDBFreeMem(t->hMemColList);
            if (cb->hRDBMemProcOrder)
                rdb->RDBFreeMem(cb->hRDBMemProcOrder);
            if (cb->pCopiedCompiledObj)
                env->EnvFreeVStg(cb->pCopiedCompiledObj, static_cast<uint32_t>(cb->CopiedObjLen), 0);
        }
        if (r && r->P.hRDBMemProcOrder)
            rdb->RDBFreeMem(r->P.hRDBMemProcOrder);
        if (heap)
            mem->MemHeapClose(heap);
        heap = 0;
        cb = nullptr;
    }
    int16_t Apply(uint8_t func, Req& r)
    {
        r.P.pAbortSemaphore = &cat.AbortByte;
        return APLApply(func, &r.P, &r.CA);
    }

    FakeCatalog cat;
    ENV_ThrdDesc* td = nullptr;
    CSS_PubFunc* css = nullptr;
    DML_PubFunc* dml = nullptr;
    KQT_HHEAP heap = 0;
    s_AplCB* cb = nullptr;
};

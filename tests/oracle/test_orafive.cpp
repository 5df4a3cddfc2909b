// The five Oracle releases through catalog services on one source schema:
// what every release can express reads the same (tables and views, columns
// by generic type, keys, indexes, relationships, a view's text); what only
// some can (large objects) is pinned per release.
#include "cssddlor.h"
#include "orafix.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class OraFiveTest : public OraTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
    std::string FixtureSql() override
    {
        // A unique index on the customer's name and a plain one on the
        // order's customer, as a source's indexes mirror.
        return R"(
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin)
  SELECT 951, obj_id, 'UQ_CUST_NAME', 1, 'c' FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO cat_index_col VALUES (951, 1, 2, 0);
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin)
  SELECT 952, obj_id, 'IX_ORD_CUST', 0, 'c' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO cat_index_col VALUES (952, 1, 2, 0);
)";
    }
    void TearDown() override
    {
        for (KQT_HRTN h : mems_)
            if (h)
                rdb->RDBFreeMem(h);
        OraTest::TearDown();
    }
    KQT_HRTN* Mem()
    {
        mems_.push_back(0);
        return &mems_.back();
    }
    RDB_TblDef Handle(const char* name)
    {
        RDB_TblDef def{};
        EXPECT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", name, &def), 0) << td->Edata.Token1;
        return def;
    }
    // "NAME:generic type" of each column of a table, in column order, and
    // each column's type as the release's catalog has it.
    std::vector<std::string> Columns(const char* name, std::vector<int>* dbmsTypes = nullptr)
    {
        RDB_TblDef def = Handle(name);
        RDB_ColList* cols = nullptr;
        EXPECT_EQ(css->pCSSTblCols(&def, &cols, Mem()), 0) << td->Edata.Token1;
        std::vector<std::string> out;
        for (int i = 0; cols && i < cols->NumCols; ++i) {
            const RDB_ColDef& c = cols->Col[i].ColDef;
            out.push_back(std::string(c.pColName) + ":" + std::to_string(c.DataType));
            if (dbmsTypes)
                dbmsTypes->push_back(c.DBMSIntType);
        }
        return out;
    }
    // "NAME(unique,key):COL,..." of a table's indexes, sorted.
    std::vector<std::string> Indexes(const char* name)
    {
        RDB_TblDef def = Handle(name);
        s_CSSIndexList* list = nullptr;
        EXPECT_EQ(css->pCSSTblIndexes(&def, ' ', &list, Mem()), 0) << td->Edata.Token1;
        std::vector<std::string> out;
        for (const s_CSSIndexList* e = list; e; e = e->pNext) {
            std::string s = std::string(e->pIndexName) + "(" + std::to_string(e->UniqueFlag) + "," +
                            std::to_string(e->PKIdx) + "):";
            for (int i = 0; i < e->NumCols; ++i)
                s += std::string(i ? "," : "") + e->Col[i].pColName + static_cast<char>(e->Col[i].Ordering);
            out.push_back(s);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<KQT_HRTN> mems_;
};

TEST_P(OraFiveTest, TablesAndViewsAgree)
{
    s_CSSTblList* list = nullptr;
    ASSERT_EQ(css->pCSSTblList("ORA", "SHOP", "%", 0x3, 0, &list, Mem()), 0) << td->Edata.Token1;
    std::vector<std::string> names;
    for (const s_CSSTblList* e = list; e; e = e->pNext)
        names.push_back(std::string(e->TblName) + ":" + e->TblType);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIGCUST:V", "CUSTOMER:T", "ORDERS:T"}));
    int32_t l1 = 0, l2 = 0;
    char* t1 = nullptr;
    char* t2 = nullptr;
    ASSERT_EQ(css->pCSSGetObjText("ORA", "SHOP", "BIGCUST", nullptr, nullptr, CSS_OTYPE_VIEW, &l1, &l2, &t1, &t2, Mem()),
              0)
        << td->Edata.Token1;
    EXPECT_EQ(std::string(t1, static_cast<size_t>(l1)),
              std::string("create view SHOP.BIGCUST \n  (ID,\n   NAME)\n  as\n  SELECT ID, NAME FROM CUSTOMER WHERE ID > 10") +
                  '\0');
}

TEST_P(OraFiveTest, ColumnsAgreeByGenericTypeAndLargeObjectsByRelease)
{
    std::vector<int> types;
    EXPECT_EQ(Columns("CUSTOMER", &types), (std::vector<std::string>{"ID:31", "NAME:3", "NOTE:70"}));
    EXPECT_EQ(Columns("ORDERS", &types), (std::vector<std::string>{"ONO:31", "CUST:31", "PLACED:44", "BODY:71"}));
    // The large objects as each release's catalog types them: CLOB and BLOB
    // from 8.0.3 on, LONG and LONG RAW in 7.3.
    const std::vector<int> lobs = GetParam() == 8 ? std::vector<int>{8, 24} : std::vector<int>{112, 113};
    ASSERT_EQ(types.size(), 7u);
    EXPECT_EQ((std::vector<int>{types[2], types[6]}), lobs);
}

TEST_P(OraFiveTest, KeysIndexesAndRelationshipsAgree)
{
    RDB_TblDef def = Handle("ORDERS");
    s_CSSPK pk{};
    ASSERT_EQ(css->pCSSTblPK(&def, &pk, 0), 0) << td->Edata.Token1;
    ASSERT_EQ(pk.NumCols, 1);
    EXPECT_STREQ(pk.Col[0].pColName, "ONO");
    // A rowid key (INTEGER PRIMARY KEY) has its index, as Oracle keeps one for every key.
    EXPECT_EQ(Indexes("ORDERS"), (std::vector<std::string>{"IX_ORD_CUST(0,0):CUSTA", "SYS_C2(1,1):ONOA"}));
    EXPECT_EQ(Indexes("CUSTOMER"), (std::vector<std::string>{"SYS_C1(1,1):IDA", "UQ_CUST_NAME(1,0):NAMEA"}));
    s_CSSFKList* fk = nullptr;
    ASSERT_EQ(css->pCSSFKList("ORA", "SHOP", "%", "%", 1, &fk, Mem()), 0) << td->Edata.Token1;
    std::vector<std::string> rels;
    for (const s_CSSFKList* e = fk; e; e = e->pNext)
        rels.push_back(std::string(e->DepTblName) + "->" + e->ParTblName);
    EXPECT_EQ(rels, (std::vector<std::string>{"ORDERS->CUSTOMER"}));
}

// The data definition objects of both tables with their keys, indexes and
// unique keys, built through catalog services: each Oracle part in its
// release's own layout. The fields the layouts share stand where the 7.3
// parts (the shortest) have them; nothing lies past a release's own part
// (the objects come from the heap zeroed).
// With ORDERS keyed by an index and a unique constraint on CUSTOMER.
class OraFiveDdlTest : public OraFiveTest {
protected:
    std::string FixtureSql() override
    {
        return OraFiveTest::FixtureSql() + OraKeyIndexSql("ORDERS", "PK_ORDERS", 953) + R"(
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin)
  SELECT 954, obj_id, 'UQ_CUST_ID', 1, 'u' FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO cat_index_col VALUES (954, 1, 1, 0);
)";
    }
};

TEST_P(OraFiveDdlTest, DataDefinitionPartsInEachReleasesOwnLayout)
{
    const int v = GetParam();
    struct Own {
        size_t Tbl, Idx, Unq, Pkd;
    };
    const Own own = v >= 11   ? Own{sizeof(s_Oracle9i_Tbl), sizeof(s_Oracle9i_Idx), sizeof(s_Oracle9i_Unq), sizeof(s_Oracle9i_Pkd)}
                    : v == 10 ? Own{sizeof(s_Oracle8i_Tbl), sizeof(s_Oracle8i_Idx), sizeof(s_Oracle8_Unq), sizeof(s_Oracle9i_Pkd)}
                    : v == 9  ? Own{sizeof(s_Oracle8_Tbl), sizeof(s_Oracle8_Idx), sizeof(s_Oracle8_Unq), sizeof(s_Oracle9i_Pkd)}
                              : Own{sizeof(s_Oracle7_Tbl), sizeof(s_Oracle7_Idx), sizeof(s_Oracle7_Unq), sizeof(s_Oracle7_Pkd)};
    auto nothingPast = [](const u_CSSDDL_DbmsData& a, size_t from) {
        return std::all_of(a.Area + from, std::end(a.Area), [](uint8_t b) { return b == 0; });
    };
    const char* names[] = {"ORDERS", "CUSTOMER"};
    std::vector<unsigned char> block(CssDdlDefBytes(2));
    auto* d = reinterpret_cast<s_CSSDDL_Definitions*>(block.data());
    d->Index = d->Unq = d->Pkd = 1;
    d->TblCount = 2;
    for (int i = 0; i < 2; ++i) {
        d->TblSet[i].pDBAlias = "ORA";
        d->TblSet[i].pCID = "SHOP";
        d->TblSet[i].pName = names[i];
    }
    KQT_HHEAP exc = 0;
    ASSERT_EQ(mem->MemHeapOpen(&exc, 4, 0), 0);
    d->hExcHeap = exc;
    ASSERT_EQ(css->pCSSGetDDLObject(d), 0) << td->Edata.Token1;
    std::vector<std::string> seen;
    for (s_CSSDDL_Table* t = d->p1stTbl; t; t = t->pNext) {
        SCOPED_TRACE(t->pName);
        seen.push_back(std::string("table ") + t->pName);
        EXPECT_EQ(t->DBMSDLLVer, v);
        EXPECT_STREQ(t->pTSpcName, "USERS");
        const auto* o = CssDdlOraPart<s_Oracle7_Tbl>(t);
        EXPECT_EQ(o->PctFree, 10);
        EXPECT_EQ(o->PctUsed, 40);
        EXPECT_EQ(o->MaxTran, 255);
        EXPECT_EQ(o->InitExt, 8 * 8192);
        EXPECT_EQ(o->NextExt, 128 * 8192);
        EXPECT_EQ(o->Cache, 'N');
        if (v != 8) {
            const auto* o8 = CssDdlOraPart<s_Oracle8_Tbl>(t);
            EXPECT_EQ(o8->TblType, 'N');
            EXPECT_EQ(o8->Logged, 'Y');
            EXPECT_EQ(o8->BufPool, 'D');
            EXPECT_EQ(o8->pTblPart, nullptr);
        }
        EXPECT_TRUE(nothingPast(t->DbmsData, own.Tbl));
    }
    for (s_CSSDDL_Index* x = d->p1stIdx; x; x = x->pNext) {
        SCOPED_TRACE(x->pName);
        seen.push_back(std::string("index ") + x->pName);
        const auto* o = CssDdlOraPart<s_Oracle7_Idx>(x);
        EXPECT_STREQ(o->pTSName, "USERS");
        EXPECT_EQ(o->InitExt, 8 * 8192);
        EXPECT_EQ(o->Type, 'N');
        if (v != 8) {
            EXPECT_EQ(CssDdlOraPart<s_Oracle8_Idx>(x)->Partition, 'N');
        }
        if (v >= 10) {
            EXPECT_EQ(CssDdlOraPart<s_Oracle8i_Idx>(x)->Functional, 'N');
        }
        EXPECT_TRUE(nothingPast(x->DbmsData, own.Idx));
    }
    for (s_CSSDDL_UnqKey* u = d->p1stUnq; u; u = u->pNext) {
        SCOPED_TRACE(u->pName);
        seen.push_back(std::string("unique ") + u->pName);
        const auto* o = CssDdlOraPart<s_Oracle7_Unq>(u);
        EXPECT_STREQ(o->pTSName, "USERS");
        EXPECT_EQ(o->InitExt, 8 * 8192);
        if (v != 8) {
            EXPECT_EQ(CssDdlOraPart<s_Oracle8_Unq>(u)->Validated, v == 9 ? 0 : 'Y');
        }
        EXPECT_TRUE(nothingPast(u->DbmsData, own.Unq));
    }
    for (s_CSSDDL_PriKey* k = d->p1stPkd; k; k = k->pNext) {
        SCOPED_TRACE(k->pName ? k->pName : "");
        const std::string table = k->pTbl ? k->pTbl->pName : "";
        seen.push_back("key of " + table + (k->Enabled == 'Y' ? "" : " (no index)"));
        // a key enforced by its index takes the index's storage
        if (k->Enabled == 'Y') {
            EXPECT_STREQ(CssDdlOraPart<s_Oracle7_Pkd>(k)->pTSName, "USERS");
            EXPECT_EQ(CssDdlOraPart<s_Oracle7_Pkd>(k)->InitExt, 8 * 8192);
        }
        EXPECT_TRUE(nothingPast(k->DbmsData, own.Pkd));
    }
    // The cached tables keep the release's own table part, nothing past it.
    const size_t aux = v >= 11   ? sizeof(s_AuxOra92)
                       : v == 10 ? sizeof(s_AuxOra8i)
                       : v == 9  ? sizeof(s_AuxOra8)
                                 : sizeof(s_AuxOra7);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        RDB_TblDef h{};
        ASSERT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", name, &h), 0) << td->Edata.Token1;
        s_CSS_IntAuxTbl* a = &static_cast<s_CSS_IntObj*>(h.pCacheObj)->pTbl->DBMSAuxData;
        EXPECT_EQ(a->DBMSRel, v);
        EXPECT_TRUE(std::all_of(a->DBMS.Area + aux, std::end(a->DBMS.Area), [](uint8_t b) { return b == 0; }));
        const char* ts = v >= 11 ? OraAux(a)->pTBSpace
                         : v == 10 ? OraAux8i(a)->pTBSpace
                         : v == 9  ? OraAux8(a)->pTBSpace
                                   : OraAux7(a)->pTBSpace;
        EXPECT_STREQ(ts, "USERS");
        if (v >= 9) {
            EXPECT_EQ(v >= 11 ? OraAux(a)->TblType : v == 10 ? OraAux8i(a)->TblType : OraAux8(a)->TblType, 'N');
        }
    }
    std::sort(seen.begin(), seen.end());
    // Both keys enabled: CUSTOMER's rowid key has its index too.
    EXPECT_EQ(seen, (std::vector<std::string>{"index IX_ORD_CUST", "index UQ_CUST_NAME", "key of CUSTOMER",
                                              "key of ORDERS", "table CUSTOMER", "table ORDERS", "unique UQ_CUST_ID"}));
    mem->MemHeapClose(d->hDefHeap);
    mem->MemHeapClose(exc);
}

INSTANTIATE_TEST_SUITE_P(Releases, OraFiveDdlTest, ::testing::Values(36, 11, 10, 9, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

INSTANTIATE_TEST_SUITE_P(Releases, OraFiveTest, ::testing::Values(36, 11, 10, 9, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

}  // namespace

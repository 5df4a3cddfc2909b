// test_db2als - the DB2 UDB driver's aliases over a mirror with the aliases
// of tests/fixtures/db2udb/aliases.sql: the target and its kind, a missing
// alias, synonyms, and the alias list by section.
#include "db2drv.h"
#include "vymtest.h"

#include <cstring>
#include <string>

namespace {

class Db2Als : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        RunScript("aliases.sql");
    }
    int16_t Alias(const char* name, s_CSS_SynRec* r, char subType = 'A')
    {
        *r = s_CSS_SynRec{};
        r->SubType = subType;
        std::snprintf(r->Owner, sizeof r->Owner, "ABC");
        std::snprintf(r->Name, sizeof r->Name, "%s", name);
        return Db2GSyn(conn, r);
    }
};

TEST_F(Db2Als, TargetAndItsKind)
{
    struct Case {
        const char* name;
        const char *targetOwner, *target;
        int16_t type;
    } cases[] = {{"AliasOfAlias", "ABC", "OrdAlias", 14}, {"OrdAlias", "ABC", "Orders", 1},
                 {"BigAlias", "ABC", "BigOrders", 2}, {"Dangling", "OTHER", "Gone", 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_CSS_SynRec r;
        ASSERT_EQ(Alias(c.name, &r), 0) << Edata().Token1;
        EXPECT_STREQ(r.RefName, c.target);
        EXPECT_EQ(r.RefType, c.type);
        EXPECT_EQ(r.Public, 'N');
        // Both creators as catalog services caches them, not as the catalog pads them.
        EXPECT_STREQ(r.Owner, "ABC");
        EXPECT_STREQ(r.RefOwner, c.targetOwner);
    }
    // The type statement failing: still the alias, of an undetermined kind.
    vymdb2rt::InjectFault({"RU0R2530", 78, SQLRT_SELECT_INTO, 1, -911, "40001"});
    s_CSS_SynRec r;
    ASSERT_EQ(Alias("OrdAlias", &r), 0);
    EXPECT_EQ(r.RefType, 127);
}

TEST_F(Db2Als, MissingAliasAndSynonymsAre7071)
{
    s_CSS_SynRec r;
    EXPECT_EQ(Alias("Orders", &r), DB2_NOT_FOUND);   // a table, no alias
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Orders");
    EXPECT_EQ(r.RefName[0], '\0');

    ENV_ThrdDesc* td = env->EnvGetTLS();
    td->Edata.ErrCompId = 3;
    td->Edata.RetCode = 42;
    td->Edata.ExtCode = 1234;
    vymdb2rt::Reset();
    EXPECT_EQ(Alias("OrdAlias", &r, 'S'), DB2_NOT_FOUND);
    EXPECT_TRUE(vymdb2rt::Log().empty());
    EXPECT_EQ(Edata().ErrCompId, 3);   // untouched
    EXPECT_EQ(Edata().RetCode, 42);
    EXPECT_EQ(Edata().ExtCode, 1234);
}

TEST_F(Db2Als, ListBySectionAndRecordType)
{
    struct Case {
        const char* cid;
        const char* name;
        int16_t mode, recType;
        int section;
        int count;
    } cases[] = {{"ABC", "OrdAlias", 0, 2, 79, 1}, {"A_C", "OrdAlias", 1, 3, 80, 1}, {"ABC", "%Alias", 2, 2, 81, 3},
                 {"%", "%", 3, 2, 82, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        vymdb2rt::Reset();
        s_CSS_YLCtlRec l{};
        l.hListHeap = heap;
        l.SelMode = c.mode;
        l.RecType = c.recType;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", c.cid);
        std::snprintf(l.SynName, sizeof l.SynName, "%s", c.name);
        ASSERT_EQ(Db2YLst(conn, &l), 0) << Edata().Token1;
        int n = 0;
        for (const s_CSSSynList* e = l.pSynList; e; e = e->pNext, ++n)
            EXPECT_EQ(e->SubType, 'A');
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(Statements(c.section), c.count + 3);
    }
    s_CSS_YLCtlRec l{};
    l.hListHeap = heap;
    l.RecType = 1;   // synonyms only
    vymdb2rt::Reset();
    EXPECT_EQ(Db2YLst(conn, &l), DB2_NOT_FOUND);
    EXPECT_TRUE(vymdb2rt::Log().size() <= 2u);   // the package sets only
}

}  // namespace

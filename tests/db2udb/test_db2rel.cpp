// test_db2rel - the DB2 UDB driver's relationships and creators over the
// mirror and scripted rows: a creator's relationships from either end, the
// key columns of one, the foreign key list by section, the creator list,
// and the rule letters of a relationship's data definition object.
#include "db2drv.h"
#include "cssddl.h"
#include "cssrel.h"
#include "vymtest.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

class Db2Rel : public Db2Tbl {
protected:
    int16_t Rels(const char* creator, CSS_Cid_RelSet* r)
    {
        *r = CSS_Cid_RelSet{};
        r->pCIDName = creator;
        r->hMemHeap = heap;
        return Db2GRel(conn, r);
    }
    // The key columns of relationship `rel` from Lines to Orders.
    int16_t Keys(const char* rel, const char* refname, CSS_RelConSet* r)
    {
        par.pCID = dep.pCID = &cid;
        par.pTblName = "Orders";
        dep.pTblName = "Lines";
        link = s_CSS_Rel_Link{};
        link.Ivals.DBMS.pParDBName = refname;
        *r = CSS_RelConSet{};
        r->pPCID = r->pDCID = &cid;
        r->pPTBL = &par;
        r->pDTBL = &dep;
        r->pRLnk = &link;
        r->pRelName = rel;
        r->hMemHeap = heap;
        return Db2GCon(conn, r);
    }
    int16_t FkList(const char* c, const char* t, const char* rel, CSS_RLCtlRec* l)
    {
        *l = CSS_RLCtlRec{};
        l->hListHeap = heap;
        const auto pat = [](const char* s) { return std::strpbrk(s, "%_") != nullptr; };
        l->SelMode = static_cast<int16_t>((pat(c) ? 1 : 0) + (pat(t) ? 2 : 0) + (pat(rel) ? 4 : 0));
        std::snprintf(l->CidName, sizeof l->CidName, "%s", c);
        std::snprintf(l->TblName, sizeof l->TblName, "%s", t);
        std::snprintf(l->RelName, sizeof l->RelName, "%s", rel);
        return Db2RLst(conn, l);
    }
    static std::string Names(const CSS_RLCtlRec& l)
    {
        std::string s;
        for (const s_CSSFKList* e = l.pFkList; e; e = e->pNext)
            s += std::string(e->DepCID) + "." + e->DepTblName + ":" + e->RelName + "->" + e->ParCID + "." +
                 e->ParTblName + " ";
        return s;
    }
    s_CSS_IntTbl par{}, dep{};
    s_CSS_Rel_Link link{};
    s_CSS_IntDBAlias dbaRec{};
};

// The mirror's foreign keys, unnamed in SQLite and so named by the system:
// Lines.OrderId to Orders (cascade) and Orders.Parent to Orders (set null);
// the creator owns both ends.
TEST_F(Db2Rel, ACreatorsRelationshipsFromEitherEnd)
{
    CSS_Cid_RelSet r;
    ASSERT_EQ(Rels("ABC", &r), 0) << Edata().Token1;
    ASSERT_EQ(r.NumRels, 2);
    std::vector<std::string> got;
    for (const CSS_Cid_RelEnt* e = r.pRel; e; e = e->pNext) {
        got.push_back(std::string(e->DepTblName) + ":" + e->RelName + "->" + e->ParTblName + " " +
                      static_cast<char>(e->DeleteRule) + static_cast<char>(e->UpdateRule));
        EXPECT_EQ(e->Enabled, 1);
        EXPECT_EQ(e->SysName, 1);
        EXPECT_STREQ(e->DepCIDName, "ABC");   // without the catalog's padding
        EXPECT_STREQ(e->ParCIDName, "ABC");
        EXPECT_NE(e->ParDbName[0], '\0');   // the parent key's name, for the key columns
    }
    EXPECT_EQ(got, (std::vector<std::string>{"Lines:SQL000000000000001->Orders CA",
                                             "Orders:SQL000000000000002->Orders NA"}));
    ASSERT_EQ(Rels("%", &r), 0);   // every creator
    EXPECT_EQ(r.NumRels, 2);
    EXPECT_EQ(Rels("AB%", &r), DB2_NOT_FOUND);   // no pattern otherwise
    EXPECT_STREQ(Edata().Token1, "Cid=AB%,Tbl=");
    EXPECT_EQ(r.pRel, nullptr);

    vymdb2rt::Script("RU0R2530", 15, {},
                     {{V{std::string("X")}, V{std::string("D")}, V{std::string("Y")}, V{std::string("P")},
                       V{std::string("SQL020614")}, V{std::string("PK")}, V{std::string("R")}, V{std::string("A")}}});
    ASSERT_EQ(Rels("X", &r), 0);
    EXPECT_EQ(r.pRel->SysName, 1);
    EXPECT_EQ(r.pRel->DeleteRule, 'R');
}

TEST_F(Db2Rel, KeyColumnsDependentFirstByKeyPosition)
{
    CSS_Cid_RelSet rs;
    ASSERT_EQ(Rels("ABC", &rs), 0);
    const std::string refname = rs.pRel->ParDbName;   // Lines -> Orders
    CSS_RelConSet r;
    ASSERT_EQ(Keys("SQL000000000000001", refname.c_str(), &r), 0) << Edata().Token1;
    EXPECT_EQ(r.CType, 1);
    EXPECT_EQ(r.NumCols, 1);
    EXPECT_EQ(r.NumRecs, 2);
    ASSERT_NE(r.pCon, nullptr);
    ASSERT_NE(r.pCon->pNext, nullptr);
    EXPECT_EQ(r.pCon->Type, 1);
    EXPECT_STREQ(r.pCon->ColName, "OrderId");
    EXPECT_EQ(r.pCon->ColIdx, 1);
    EXPECT_EQ(r.pCon->pNext->Type, 0);
    EXPECT_STREQ(r.pCon->pNext->ColName, "Id");
    EXPECT_EQ(r.pCon->pNext->pNext, nullptr);
}

TEST_F(Db2Rel, TwoColumnKeyAndItsFaults)
{
    vymdb2rt::Script("RU0R2530", 16, {}, {{V{int64_t{2}}}});
    vymdb2rt::Script("RU0R2530", 17, {}, {{V{std::string("B")}, V{int64_t{1}}}, {V{std::string("A")}, V{int64_t{2}}}});
    vymdb2rt::Script("RU0R2530", 18, {}, {{V{std::string("K1")}, V{int64_t{1}}}, {V{std::string("K2")}, V{int64_t{2}}}});
    CSS_RelConSet r;
    ASSERT_EQ(Keys("R", "PK", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.NumCols, 2);
    EXPECT_EQ(r.NumRecs, 4);
    std::string got;
    for (const CSS_Rel_ConEnt* e = r.pCon; e; e = e->pNext)
        got += std::to_string(e->Type) + e->ColName + std::to_string(e->ColIdx) + " ";
    EXPECT_EQ(got, "1B1 1A2 0K11 0K22 ");

    struct Case {
        const char* rel;
        const char* refname;
        int fault;   // the count statement's SQLCODE, 0: none
        int16_t rc;
    } cases[] = {
        {"R", "PK", 100, DB2_NOT_FOUND},              // no such relationship
        {"R", "PK", -911, DB2_DBMS_ERROR},            // a database error is no missing relationship
        {"R", "", 0, DB2_NOT_FOUND},                  // a link without its parent key's name
        {"R", nullptr, 0, DB2_NOT_FOUND},
        {"RELATIONSHIPNAME190", "PK", 0, DB2_NOT_FOUND},   // longer than its host variable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rel) + "/" + (c.refname ? c.refname : "null") + "/" + std::to_string(c.fault));
        vymdb2rt::Reset();
        if (c.fault)
            vymdb2rt::InjectFault({"RU0R2530", 16, SQLRT_SELECT_INTO, 1, c.fault, c.fault == 100 ? "02000" : "40001"});
        EXPECT_EQ(Keys(c.rel, c.refname, &r), c.rc);
        EXPECT_EQ(Statements(17), 0);   // no cursor opened
        EXPECT_EQ(r.CType, 0);
        if (c.rc == DB2_NOT_FOUND) {
            EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Lines");   // the dependent table
        }
        if (!c.fault) {
            EXPECT_EQ(Statements(16), 0);
        }
    }
}

// Key rows the count does not allow (a damaged catalog): a row past the
// count, a position outside the key or taken twice, a position no row
// fills, a count no key can have. The read fails as the invalid key of the
// row's side, naming the relationship (the constraint build would pass the
// relationship over unseen); the cursor is closed.
TEST_F(Db2Rel, KeyRowsOutsideTheCountFailAsAnInvalidKey)
{
    const auto key = [](const char* name, int64_t seq) { return vymprocs::Row{V{std::string(name)}, V{seq}}; };
    const std::vector<vymprocs::Row> pk = {key("K1", 1), key("K2", 2)};
    struct Case {
        int64_t count;
        std::vector<vymprocs::Row> dep, par;
        int32_t code;
        const char* token;
    } cases[] = {
        {2, {key("B", 1), key("A", 2), key("Z", 3)}, pk, CSSERR_INVALID_FK, "Rel=R KeySeq=3"},
        {2, {key("B", 1), key("A", 2), key("B", 1)}, pk, CSSERR_INVALID_FK, "Rel=R KeySeq=3"},
        {2, {key("B", 1), key("A", 1)}, pk, CSSERR_INVALID_FK, "Rel=R KeySeq=1"},
        {2, {key("B", 1), key("A", 2)}, {key("K1", 1), key("K2", 99)}, CSSERR_INVALID_PK, "Rel=R KeySeq=99"},
        {2, {key("B", 1), key("A", 2)}, {key("K1", 1)}, CSSERR_INVALID_PK, "Rel=R KeySeq=2 Missing"},
        {2, {key("B", 1), key("A", 2)}, {}, CSSERR_INVALID_PK, "Rel=R KeySeq=1 Missing"},
        {0, {}, {}, CSSERR_INVALID_FK, "Rel=R NumCols=0"},
        {-1, {}, {}, CSSERR_INVALID_FK, "Rel=R NumCols=-1"},
        {20000, {}, {}, CSSERR_INVALID_FK, "Rel=R NumCols=20000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        vymdb2rt::Reset();
        vymdb2rt::Script("RU0R2530", 16, {}, {{V{c.count}}});
        vymdb2rt::Script("RU0R2530", 17, {}, c.dep);
        vymdb2rt::Script("RU0R2530", 18, {}, c.par);
        CSS_RelConSet r;
        EXPECT_EQ(Keys("R", "PK", &r), -1);
        EXPECT_EQ(Edata().ExtCode, c.code);
        EXPECT_STREQ(Edata().Token1, c.token);
        int opens = 0, closes = 0;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log()) {
            opens += e.section >= 17 && e.callType == SQLRT_OPEN;
            closes += e.section >= 17 && e.callType == SQLRT_CLOSE;
        }
        EXPECT_EQ(opens, closes);
    }
    // So many rows that a 16-bit count of them would wrap: the first past
    // the key ends the read.
    std::vector<vymprocs::Row> many;
    for (int i = 0; i < 32770; ++i)
        many.push_back(key(i % 2 ? "A" : "B", i % 2 + 1));
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 16, {}, {{V{int64_t{2}}}});
    vymdb2rt::Script("RU0R2530", 17, {}, many);
    vymdb2rt::Script("RU0R2530", 18, {}, pk);
    CSS_RelConSet r;
    EXPECT_EQ(Keys("R", "PK", &r), -1);
    EXPECT_STREQ(Edata().Token1, "Rel=R KeySeq=3");
}

// More relationships than the 16-bit NumRels counts (a damaged catalog)
// fail the read naming the count, never a negative count.
TEST_F(Db2Rel, RelationshipsPastA16BitCountFail)
{
    const vymprocs::Row row{V{std::string("X")}, V{std::string("D")}, V{std::string("Y")}, V{std::string("P")},
                            V{std::string("R1")}, V{std::string("PK")}, V{std::string("R")}, V{std::string("A")}};
    vymdb2rt::Script("RU0R2530", 15, {}, std::vector<vymprocs::Row>(32767, row));
    CSS_Cid_RelSet r;
    ASSERT_EQ(Rels("X", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.NumRels, 32767);
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 15, {}, std::vector<vymprocs::Row>(32768, row));
    EXPECT_EQ(Rels("X", &r), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "NumRels");
}

TEST_F(Db2Rel, ForeignKeyListBySection)
{
    struct Case {
        const char* c;
        const char* t;
        const char* rel;
        int section;
        const char* names;
    } cases[] = {
        {"ABC", "Lines", "SQL000000000000001", 27, "ABC.Lines:SQL000000000000001->ABC.Orders "},
        {"A%", "Lines", "SQL000000000000001", 28, "ABC.Lines:SQL000000000000001->ABC.Orders "},
        {"ABC", "%", "SQL%", 33, "ABC.Lines:SQL000000000000001->ABC.Orders ABC.Orders:SQL000000000000002->ABC.Orders "},
        {"ABC", "Orders", "S_L%2", 31, "ABC.Orders:SQL000000000000002->ABC.Orders "},
        {"%", "%", "%", 34, "ABC.Lines:SQL000000000000001->ABC.Orders ABC.Orders:SQL000000000000002->ABC.Orders "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        vymdb2rt::Reset();
        CSS_RLCtlRec l;
        ASSERT_EQ(FkList(c.c, c.t, c.rel, &l), 0) << Edata().Token1;
        EXPECT_EQ(Names(l), c.names);
        EXPECT_EQ(Statements(c.section), l.NumRecs + 3);
        EXPECT_STREQ(l.pFkList->DepDBAlias, "DB2FX");
        EXPECT_STREQ(l.pFkList->ParDBAlias, "DB2FX");
        EXPECT_EQ(l.pFkList->Type, 'D');
    }
    CSS_RLCtlRec l;
    EXPECT_EQ(FkList("ABC", "Lines", "NONE", &l), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC     ,Tbl=Lines");
}

TEST_F(Db2Rel, CreatorListExactAndPattern)
{
    for (int16_t mode : {0, 1}) {
        vymdb2rt::Reset();
        CSS_CLCtlRec l{};
        dbaRec.pName = "DB2FX";
        l.pDBA = &dbaRec;
        l.hListHeap = heap;
        l.SelMode = mode;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", mode ? "A%" : "ABC");
        ASSERT_EQ(Db2CLst(conn, &l), 0) << Edata().Token1;
        ASSERT_EQ(l.NumRecs, 1);
        EXPECT_STREQ(l.pCidRecs->CName, "ABC");   // without the catalog's padding
        EXPECT_EQ(l.pCidRecs->pDBA, &dbaRec);
        EXPECT_EQ(l.pCidRecs->QName[0], '\0');
        EXPECT_EQ(Statements(35 + mode), 4);   // open, a row, the end, close
    }
    CSS_CLCtlRec l{};
    l.hListHeap = heap;
    std::snprintf(l.CidName, sizeof l.CidName, "XYZ");
    EXPECT_EQ(Db2CLst(conn, &l), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=XYZ     ,Tbl=");
}

TEST_F(Db2Rel, DataDefinitionTakesTheLinksRules)
{
    s_CSS_Rel_Link l{};
    l.DeleteRule = 'C';
    l.UpdateRule = 'R';
    s_CSSDDL_RelKey k{};
    EXPECT_EQ(Db2DdlREL(&l, &k, 0), 0);
    const auto* d = reinterpret_cast<const s_Db2CS72_Rel*>(k.DbmsData.Area);
    EXPECT_EQ(d->DeleteRule, 'C');
    EXPECT_EQ(d->UpdateRule, 'R');
}

}  // namespace

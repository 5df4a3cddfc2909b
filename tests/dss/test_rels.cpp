// Relationship definitions: storing and reading them back into a caller's
// heap, the sorted list, the creator list with its wildcard rules, names that
// look like SQL.
#include "dssfix.h"

namespace {

using RelTest = DssTest;

// The name alone is enough to tell entries apart, because the creator list test gives each
// definition its own, R1 to R7.
std::string RelOf(const s_DSSRelNameList* e)
{
    return e->RelName;
}

// Frees what IntGetKQTRel allocated from an E-heap, with the packed sizes.
void FreeDef(MEM_PubFunc* mem, KQT_HHEAP heap, const s_RDBRelIntHdr& d)
{
    // The entry sizes are computed from the counts inside the entries, so each count is read
    // before its entry is given back.
    s_RDBRelIntColList* par = d.pParColList;
    s_RDBRelIntColList* dep = d.pDepColList;
    s_RDBRelIntPredList* preds = d.pPredList;
    EXPECT_EQ(mem->MemEHeapFreeEntry(heap, RdbRelColListSize(par->NumCols), par), 0);
    EXPECT_EQ(mem->MemEHeapFreeEntry(heap, RdbRelColListSize(dep->NumCols), dep), 0);
    // A definition without predicates has a null list, and then there is nothing more to free.
    if (!preds)
        return;
    // The expressions go before the list that points to them, as Pred[i] is still read here. An
    // empty expression has an entry of its own too, with Len 0, and is freed like the others.
    for (int i = 0; i < preds->NumPreds; ++i) {
        s_RDBRelIntExpr* p = preds->Pred[i].pParExpr;
        s_RDBRelIntExpr* q = preds->Pred[i].pDepExpr;
        EXPECT_EQ(mem->MemEHeapFreeEntry(heap, RdbRelExprSize(p->Len), p), 0);
        EXPECT_EQ(mem->MemEHeapFreeEntry(heap, RdbRelExprSize(q->Len), q), 0);
    }
    EXPECT_EQ(mem->MemEHeapFreeEntry(heap, RdbRelPredListSize(preds->NumPreds), preds), 0);
}

TEST_F(RelTest, DefinitionRoundTripsIntoAnEHeap)
{
    // The dependent side comes first in the arguments, then the parent side, but the parent
    // columns come before the dependent ones. Here LINES is the dependent table and REGION a
    // parent column.
    RelDef def('P', "SALES", "ADMIN", "LINES", "SALES", "ADMIN", "ORDERS", "FK_LINES", {"REGION", "ORDER_NO"},
               {"L_REGION", "L_ORDER"});
    // The second predicate has an empty parent expression, which must come back as an entry with
    // Len 0 and not as a null pointer.
    def.preds = {{"P.A > 0", "D.B > 0"}, {"", "x"}};
    const s_RDBRelIntHdr* in = def.Hdr();
    // These fields are set after Hdr() and still reach IntCreKQTRel, because the pointer kept in
    // `in` refers to def.hdr.
    def.hdr.DeleteRule = 'C';
    Set(def.hdr.Description, "lines of orders");
    Set(def.hdr.ModUserId, "tester");
    Set(def.hdr.ModDateTime, "2024-01-02-03.04.05");
    def.hdr.pBaseDepCreatorID = "BASED";
    ASSERT_EQ(dss->IntCreKQTRel(in), 0);

    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemEHeapOpen(&heap, 64, 254), 0);
    s_RDBRelIntHdr out;
    // The filler makes a field that IntGetKQTRel forgets to set visible. The null
    // pBaseParCreatorID checked below must therefore have been written by the call.
    std::memset(&out, 0xAB, sizeof out);
    ASSERT_EQ(dss->IntGetKQTRel("SALES", "ADMIN", "LINES", "FK_LINES", 'P', &out, heap), 0);
    EXPECT_EQ(out.Type, 'P');
    EXPECT_STREQ(out.pDepDBAliasName, "SALES");
    EXPECT_STREQ(out.pDepCreatorID, "ADMIN");
    EXPECT_STREQ(out.pDepTableName, "LINES");
    EXPECT_STREQ(out.pParDBAliasName, "SALES");
    EXPECT_STREQ(out.pParCreatorID, "ADMIN");
    EXPECT_STREQ(out.pParTableName, "ORDERS");
    EXPECT_STREQ(out.pRelName, "FK_LINES");
    EXPECT_STREQ(out.Description, "lines of orders");
    EXPECT_STREQ(out.ModUserId, "tester");
    EXPECT_STREQ(out.ModDateTime, "2024-01-02-03.04.05");
    EXPECT_EQ(out.DeleteRule, 'C');
    EXPECT_STREQ(out.pBaseDepCreatorID, "BASED");
    const char* basePar = out.pBaseParCreatorID;   // packed: read by value
    EXPECT_EQ(basePar, nullptr);
    const char* sunk = nullptr;
    const char* parTable = out.pParTableName;
    ASSERT_EQ(mem->MemSinkVerify("ORDERS", &sunk, 0), 0);
    // Compares addresses: the name in the header is the shared sunk text, not an entry of the
    // caller's heap, which is why FreeDef does not free names.
    EXPECT_EQ(parTable, sunk) << "names are sunk texts";

    s_RDBRelIntColList* par = out.pParColList;
    s_RDBRelIntColList* dep = out.pDepColList;
    // The cast makes a temporary. EXPECT_EQ takes its arguments by reference, and a field of a
    // packed struct cannot be bound to one.
    ASSERT_EQ(static_cast<int>(par->NumCols), 2);
    ASSERT_EQ(static_cast<int>(dep->NumCols), 2);
    EXPECT_STREQ(par->Col[0].pColName, "REGION");
    EXPECT_STREQ(par->Col[1].pColName, "ORDER_NO");
    EXPECT_STREQ(dep->Col[1].pColName, "L_ORDER");
    EXPECT_EQ(static_cast<int>(par->Col[1].DataType), 23);
    // DelimNeeded is 1 in this column and 0 in the first dependent one, so a constant or a value
    // taken from the wrong list would fail one of the two checks.
    EXPECT_EQ(static_cast<int>(par->Col[1].DelimNeeded), 1);
    EXPECT_EQ(static_cast<int>(dep->Col[0].DelimNeeded), 0);
    s_RDBRelIntPredList* preds = out.pPredList;
    ASSERT_TRUE(preds != nullptr);
    ASSERT_EQ(static_cast<int>(preds->NumPreds), 2);
    s_RDBRelIntExpr* e0 = preds->Pred[0].pParExpr;
    s_RDBRelIntExpr* e1 = preds->Pred[1].pParExpr;
    // The text is taken by its length, so the check does not rely on a terminator after Len
    // characters.
    EXPECT_EQ(std::string(e0->Text, e0->Len), "P.A > 0");
    EXPECT_EQ(static_cast<int>(e1->Len), 0);
    // Freeing piece by piece, with each return code checked, also tests that the entries were
    // allocated with the packed sizes.
    FreeDef(mem, heap, out);
    EXPECT_EQ(mem->MemEHeapClose(heap), 0);
}

// IntGetKQTRel takes either kind of heap through the same argument. With a work heap the pieces
// are not freed one by one; closing the heap ends them together, so nothing in `out` may be used
// after MemHeapClose.
TEST_F(RelTest, WorkHeapServesAsWell)
{
    RelDef def('G', "*", "*", "LINES", "*", "*", "ORDERS", "FK_G");
    ASSERT_EQ(dss->IntCreKQTRel(def.Hdr()), 0);
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4, 0), 0);
    s_RDBRelIntHdr out{};
    ASSERT_EQ(dss->IntGetKQTRel("*", "*", "LINES", "FK_G", 'G', &out, heap), 0);
    s_RDBRelIntPredList* preds = out.pPredList;
    EXPECT_EQ(preds, nullptr);
    s_RDBRelIntColList* dep = out.pDepColList;
    // No columns were passed, so PARENT_ID is the default that RelDef supplies.
    EXPECT_STREQ(dep->Col[0].pColName, "PARENT_ID");
    EXPECT_EQ(mem->MemHeapClose(heap), 0);
}

TEST_F(RelTest, DuplicatesRefusedDeleteAndAbsent)
{
    RelDef def('P', "SALES", "ADMIN", "LINES", "SALES", "ADMIN", "ORDERS", "FK1");
    ASSERT_EQ(dss->IntCreKQTRel(def.Hdr()), 0);
    // Creating is not replacing: a second definition under the same names and kind is refused,
    // whereas DSSPutPK overwrites an existing key. To change a relationship, delete it first.
    EXPECT_EQ(dss->IntCreKQTRel(def.Hdr()), DSSERR_EXISTS);
    RelDef copy('D', "SALES", "ADMIN", "LINES", "SALES", "ADMIN", "ORDERS", "FK1");
    EXPECT_EQ(dss->IntCreKQTRel(copy.Hdr()), 0) << "another kind is another definition";

    EXPECT_EQ(dss->IntDelKQTRel("SALES", "ADMIN", "LINES", "FK1", 'P', nullptr, nullptr), 0);
    EXPECT_EQ(dss->IntDelKQTRel("SALES", "ADMIN", "LINES", "FK1", 'P', nullptr, nullptr), DSS_NOT_FOUND);
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4, 0), 0);
    s_RDBRelIntHdr out;
    std::memset(&out, 0xAB, sizeof out);
    EXPECT_EQ(dss->IntGetKQTRel("SALES", "ADMIN", "LINES", "FK1", 'P', &out, heap), DSS_NOT_FOUND);
    // A failed read must still overwrite the filler: the column list pointer is null after
    // DSS_NOT_FOUND, so a caller never follows a stale address.
    s_RDBRelIntColList* par = out.pParColList;
    EXPECT_EQ(par, nullptr);
    // The kind is part of the identity, so deleting the 'P' definition has left the 'D' one with
    // the same names in place.
    EXPECT_EQ(dss->IntGetKQTRel("SALES", "ADMIN", "LINES", "FK1", 'D', &out, heap), 0);
    EXPECT_EQ(mem->MemHeapClose(heap), 0);
}

TEST_F(RelTest, CatalogTimeStampOfACopyIsKeptAsItCame)
{
    RelDef copy('D', "MVS", "C1", "T1", "MVS", "C1", "T2", "R1", {"0P0"}, {"0007"});
    copy.Hdr();
    ASSERT_EQ(dss->IntCreKQTRel(copy.Hdr()), 0);
    // Same names as the copy, so the two lists below differ by kind alone.
    RelDef user('P', "MVS", "C1", "T1", "MVS", "C1", "T2", "R1");
    ASSERT_EQ(dss->IntCreKQTRel(user.Hdr()), 0);
    s_DSSRelNameList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->IntIdxKQTRelByCID("MVS", "C1", 'D', &list, &h), 0);
    // The copy lists an empty stamp, as no time is filled in for kind 'D'. The 'P' definition
    // below has one of 19 characters, the length of 2024-01-02-03.04.05.
    EXPECT_STREQ(list->ModDateTime, "");
    // The list lives in storage owned by the handle, so it is freed before both variables are used
    // for the next call.
    Free(h);
    ASSERT_EQ(dss->IntIdxKQTRelByCID("MVS", "C1", 'P', &list, &h), 0);
    EXPECT_EQ(std::strlen(list->ModDateTime), 19u);
    Free(h);
}

TEST_F(RelTest, RelationshipListIsSortedAndHoldsUserDefinitionsOnly)
{
    struct D {
        char Kind;
        const char* Cid;
        const char* Tbl;
        const char* Rel;
    } defs[] = {
        {'P', "B", "T1", "R1"}, {'P', "A", "T2", "R1"}, {'G', "A", "T1", "R1"}, {'P', "A", "T1", "R3"},
        {'P', "a", "T0", "R1"}, {'D', "A", "T1", "R9"}, {'P', "A", "T10", "R1"},
    };
    std::vector<RelDef> keep;
    for (const D& d : defs) {
        keep.emplace_back(d.Kind, "SALES", d.Cid, d.Tbl, "SALES", "P", "PT", d.Rel);
        // Hdr() is called on the element just added and its pointer is used at once. It must not
        // be kept, since growing the vector can move the elements.
        ASSERT_EQ(dss->IntCreKQTRel(keep.back().Hdr()), 0);
    }
    s_DSSRelList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->IdxKQTRel("SALES", "%", "%", "%", &list, &h), 0);
    auto got = Walk(list, [](const s_DSSRelList* e) {
        return std::string(1, e->Type) + ":" + e->DepCreatorID + "." + e->DepTableName + "." + e->RelName;
    });
    // Sorted by creator, then table, in byte order. Within A.T1 the 'P' entry R3 precedes the 'G'
    // entry R1, although R1 was stored first and has the lower name, so kind weighs more than the
    // relationship name. The 'D' entry R9 is left out.
    EXPECT_EQ(got, (std::vector<std::string>{"P:A.T1.R3", "G:A.T1.R1", "P:A.T10.R1", "P:A.T2.R1", "P:B.T1.R1",
                                             "P:a.T0.R1"}));
    EXPECT_STREQ(list->ParTableName, "PT");
    Free(h);

    struct Case {
        const char* Cid;
        const char* Tbl;
        const char* Rel;
        // "T_" with "R1" counts two, the 'G' entry of T1 and the 'P' entry of T2; T10 is one
        // character too long. R9 counts none because it exists only as kind 'D', and "t%" none
        // because case matters.
        size_t Count;
    } cases[] = {{"A", "T1", "%", 2}, {"A", "T_", "R1", 2}, {"%", "%", "R3", 1}, {"A", "T1", "R9", 0},
                 {"a", "%", "%", 1},  {"%", "t%", "%", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Cid) + "." + c.Tbl + "." + c.Rel);
        int16_t rc = dss->IdxKQTRel("SALES", c.Cid, c.Tbl, c.Rel, &list, &h);
        EXPECT_EQ(rc, c.Count ? 0 : DSS_NOT_FOUND);
        // After a case that found entries, `list` still holds the address of a freed list. A count
        // of 0 therefore needs IdxKQTRel to reset the pointer when nothing matches.
        EXPECT_EQ(Walk(list, [](const s_DSSRelList* e) { return std::string(e->RelName); }).size(), c.Count);
        if (h)
            Free(h);
    }
}

TEST_F(RelTest, CreatorListMatchesEitherSideWithItsWildcards)
{
    struct D {
        char Kind;
        // Alias, creator and table, in that order, for each side.
        const char* Dep[3];
        const char* Par[3];
        const char* Rel;
    } defs[] = {
        {'P', {"A1", "C1", "T1"}, {"A1", "C2", "T2"}, "R1"}, {'P', {"A1", "C2", "T3"}, {"A2", "C3", "T4"}, "R2"},
        {'P', {"A2", "C1", "T5"}, {"A2", "C1", "T6"}, "R3"}, {'P', {"A1", "CX", "T7"}, {"A1", "CX", "T7"}, "R4"},
        {'G', {"*", "*", "T8"}, {"*", "*", "T9"}, "R5"},     {'G', {"A1", "*", "T8"}, {"A1", "*", "T9"}, "R6"},
        {'D', {"A1", "C1", "T1"}, {"A1", "C1", "T2"}, "R7"},
    };
    std::vector<RelDef> keep;
    for (const D& d : defs) {
        keep.emplace_back(d.Kind, d.Dep[0], d.Dep[1], d.Dep[2], d.Par[0], d.Par[1], d.Par[2], d.Rel);
        ASSERT_EQ(dss->IntCreKQTRel(keep.back().Hdr()), 0);
    }
    struct Case {
        const char* Alias;
        const char* Creator;
        char Kind;
        // Alias and creator must match on the same side: A1 with C3 finds nothing, although R2 has
        // A1 as dependent alias and C3 as parent creator. R4 matches on both sides and is listed
        // once. A lone "%" matches anything, but "C_" and "A_" are plain texts, and "*" matches
        // only a stored "*". The dependent creator outranks the alias in the order, so R3 (A2, C1)
        // comes before R2 (A1, C2).
        std::vector<std::string> Expect;
    } cases[] = {
        {"A1", "C1", 'P', {"R1"}},
        {"A1", "C2", 'P', {"R1", "R2"}},
        {"A2", "C3", 'P', {"R2"}},
        {"A1", "C3", 'P', {}},
        {"%", "C1", 'P', {"R1", "R3"}},
        {"A2", "%", 'P', {"R3", "R2"}},
        {"%", "%", 'P', {"R1", "R3", "R2", "R4"}},
        {"%", "*", 'G', {"R5", "R6"}},
        {"A1", "*", 'G', {"R6"}},
        {"*", "*", 'G', {"R5"}},
        {"A1", "C_", 'P', {}},
        {"A_", "C1", 'P', {}},
        {"%", "C1", 'D', {"R7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Alias) + "." + c.Creator + " " + c.Kind);
        s_DSSRelNameList* list = nullptr;
        KQT_HRTN h = 0;
        int16_t rc = dss->IntIdxKQTRelByCID(c.Alias, c.Creator, c.Kind, &list, &h);
        EXPECT_EQ(rc, c.Expect.empty() ? DSS_NOT_FOUND : 0);
        EXPECT_EQ(Walk(list, RelOf), c.Expect);
        if (h)
            Free(h);
    }
}

TEST_F(RelTest, NamesThatLookLikeSqlChangeNoStatement)
{
    DSS_DBAliasRec a = OdbcAlias("A';--");
    ASSERT_EQ(dss->DSSPutDBAlias(&a), 0);
    const std::string alias = "A';--";
    // The names close a quoted text and start statements against dss_rel and dss_alias. Passed as
    // plain values they come back unchanged; the final checks read both kinds of data again.
    const std::string creator = "C\"; DROP TABLE dss_rel;--";
    const std::string table = "T'); DELETE FROM dss_alias; --";
    RelDef def('P', alias, creator, table, alias, creator, "P;T", "R' OR '1'='1");
    ASSERT_EQ(dss->IntCreKQTRel(def.Hdr()), 0);
    s_DSS_PKData pk = Key(alias, creator, table, {"C'1", "C;2"});
    ASSERT_EQ(dss->DSSPutPK(&pk), 0);

    s_DSSRelNameList* names = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->IntIdxKQTRelByCID(alias.c_str(), creator.c_str(), 'P', &names, &h), 0);
    EXPECT_EQ(names->DepTableName, table);
    EXPECT_EQ(names->pNext, nullptr);
    Free(h);
    s_DSS_PKData q = Key(alias, creator, table, {});
    ASSERT_EQ(dss->GetPK(&q), 0);
    EXPECT_STREQ(q.Col[0], "C'1");
    EXPECT_STREQ(q.Col[1], "C;2");

    // Patterns that would widen a spliced statement find nothing.
    s_DSSPKList* keys = nullptr;
    // The alias A owns no keys, so a row could be returned only if the quoted condition took
    // effect as part of the statement.
    EXPECT_EQ(dss->IdxPK("A", "%' OR '1'='1", "%", &keys, &h), DSS_NOT_FOUND);
    EXPECT_EQ(dss->IdxPK("A' OR 'x'='x", "%", "%", &keys, &h), DSS_NOT_FOUND);
    s_DSSRelList* rels = nullptr;
    EXPECT_EQ(dss->IdxKQTRel("A", "%", "%", "%') OR 1=1 --", &rels, &h), DSS_NOT_FOUND);
    EXPECT_EQ(dss->IntIdxKQTRelByCID("%' OR '1'='1", "%", 'P', &names, &h), DSS_NOT_FOUND);

    // Everything is still there.
    DSS_DBAliasRec* aliases = nullptr;
    ASSERT_EQ(dss->GetAllDBAlias(&aliases, &h), 0);
    EXPECT_STREQ(aliases->Name, "A';--");
    Free(h);
    ASSERT_EQ(dss->IdxKQTRel(alias.c_str(), "%", "%", "%", &rels, &h), 0);
    EXPECT_EQ(rels->DepCreatorID, creator);
    Free(h);
}

TEST_F(RelTest, BadDefinitionsAreRefusedAndNothingStored)
{
    std::string longName(DSS_NAME_LEN, 'r');
    // Gives a complete definition, so each case below differs from an acceptable one in a single
    // point and the reported field is clear.
    auto make = [](char kind) { return RelDef(kind, "A", "C", "T", "A", "C", "P", "R"); };
    RelDef badKind = make('X');
    RelDef noCols = make('P');
    noCols.parCols.clear();
    RelDef manyCols = make('P');
    manyCols.depCols.assign(DSS_MAX_KEYCOLS + 1, "X");
    RelDef longRel = make('P');
    // The names follow the constructor's order, counted from 0: dependent alias, creator and
    // table, then the parent's three, then the relationship. Index 5 is the parent table and 6 the
    // relationship name.
    longRel.names[6] = longName;
    RelDef emptyPar = make('P');
    emptyPar.names[5] = "";
    RelDef badStamp = make('P');
    RelDef nullCol = make('P');
    RelDef nullExpr = make('P');
    // One predicate is needed so that there is a Pred[0] whose expression can be set to null
    // later.
    nullExpr.preds = {{"a", "b"}};

    struct Case {
        const char* Name;
        RelDef* Def;
        int16_t Rc;
        const char* Field;
    } cases[] = {
        {"kind", &badKind, DSSERR_BAD_PARM, "kind"},
        {"no parent columns", &noCols, DSSERR_BAD_PARM, "pParColList"},
        {"65 columns", &manyCols, DSSERR_BAD_PARM, "pDepColList"},
        {"long name", &longRel, DSSERR_TOO_LONG, "pRelName"},
        {"empty parent table", &emptyPar, DSSERR_BAD_PARM, "pParTableName"},
        {"unterminated stamp", &badStamp, DSSERR_TOO_LONG, "ModDateTime"},
        {"null column name", &nullCol, DSSERR_BAD_PARM, "pColName"},
        {"null expression", &nullExpr, DSSERR_BAD_PARM, "pPredList"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The last three faults are written straight into the built header and buffers. That
        // happens after Hdr(), so the call cannot write over them, and hdr sees the damage because
        // it points to the same structures.
        const s_RDBRelIntHdr* hdr = c.Def->Hdr();
        if (c.Def == &badStamp)
            std::memset(c.Def->hdr.ModDateTime, '9', sizeof c.Def->hdr.ModDateTime);
        if (c.Def == &nullCol)
            reinterpret_cast<s_RDBRelIntColList*>(c.Def->depBuf.data())->Col[0].pColName = nullptr;
        if (c.Def == &nullExpr)
            reinterpret_cast<s_RDBRelIntPredList*>(c.Def->predBuf.data())->Pred[0].pDepExpr = nullptr;
        EXPECT_EQ(dss->IntCreKQTRel(hdr), c.Rc);
        EXPECT_STREQ(Err().Token1, c.Field);
    }
    EXPECT_EQ(dss->IntCreKQTRel(nullptr), DSSERR_BAD_PARM);
    s_DSSRelNameList* list = nullptr;
    KQT_HRTN h = 0;
    // Two "%" patterns list whatever is stored under kind 'P', the kind of seven of the eight
    // refused definitions.
    EXPECT_EQ(dss->IntIdxKQTRelByCID("%", "%", 'P', &list, &h), DSS_NOT_FOUND);
    EXPECT_EQ(dss->IntIdxKQTRelByCID("%", "%", 'Q', &list, &h), DSSERR_BAD_PARM);
}

TEST_F(RelTest, CreatorMayBeEmptyForCatalogsWithoutSchemas)
{
    RelDef def('P', "LITE", "", "LINES", "LITE", "", "ORDERS", "FK1");
    ASSERT_EQ(dss->IntCreKQTRel(def.Hdr()), 0);
    s_DSSRelNameList* names = nullptr;
    KQT_HRTN h = 0;
    // A null creator is read as the empty one in the list and in the read below, so both find the
    // definition stored with "".
    ASSERT_EQ(dss->IntIdxKQTRelByCID("LITE", nullptr, 'P', &names, &h), 0);
    EXPECT_STREQ(names->DepCreatorID, "");
    Free(h);
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 4, 0), 0);
    s_RDBRelIntHdr out{};
    EXPECT_EQ(dss->IntGetKQTRel("LITE", nullptr, "LINES", "FK1", 'P', &out, heap), 0);
    EXPECT_STREQ(out.pDepCreatorID, "");
    EXPECT_EQ(mem->MemHeapClose(heap), 0);
    EXPECT_EQ(dss->IntDelKQTRel("LITE", "", "LINES", "FK1", 'P', nullptr, nullptr), 0);
}

TEST_F(RelTest, HeapFailureLeavesNothingBehind)
{
    RelDef def('P', "A", "C", "T", "A", "C", "P", "R");
    ASSERT_EQ(dss->IntCreKQTRel(def.Hdr()), 0);
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemEHeapOpen(&heap, 64, 254), 0);
    // The fault is set after the definition is stored and hits the second allocation of the read.
    // The parent list has been allocated by then and has to be given back.
    VymFaultSet("MemEHeapAllocEntry", 2);   // the dependent list
    s_RDBRelIntHdr out{};
    EXPECT_EQ(dss->IntGetKQTRel("A", "C", "T", "R", 'P', &out, heap), KQT_FAILED);
    EXPECT_EQ(Err().ExtCode, MEMERR_NO_STORAGE);
    s_RDBRelIntColList* par = out.pParColList;
    // The parent list had been allocated before the failure, so a null pointer here shows that the
    // caller is not left with the address of a released entry.
    EXPECT_EQ(par, nullptr);
    EXPECT_EQ(mem->MemEHeapClose(heap), 0);
}

}  // namespace

// Primary keys of the directory: lookup, the sorted pattern list, maintenance.
#include "dssfix.h"

namespace {

using KeyTest = DssTest;

// Labels an entry as creator, dot, table for comparison with the strings collected by Walk, so one
// text shows both sort fields.
std::string KeyName(const s_DSSPKList* e)
{
    return std::string(e->TblCreator) + "." + e->TblName;
}

TEST_F(KeyTest, KeyRoundTripsWithSunkColumns)
{
    s_DSS_PKData in = Key("SALES", "ADMIN", "ORDERS", {"REGION", "ORDER_NO", "LINE"});
    Set(in.Description, "order lines");
    Set(in.ModUserId, "tester");
    Set(in.ModDateTime, "2024-05-06-07.08.09");
    Set(in.BaseTblCreator, "BASE");
    ASSERT_EQ(dss->DSSPutPK(&in), 0);

    // Zeroed except for the three lookup names, so the texts and columns checked below can only
    // have come from GetPK.
    s_DSS_PKData out{};
    Set(out.DBAliasName, "SALES");
    Set(out.TblCreator, "ADMIN");
    Set(out.TblName, "ORDERS");
    ASSERT_EQ(dss->GetPK(&out), 0);
    EXPECT_STREQ(out.Description, "order lines");
    EXPECT_STREQ(out.ModUserId, "tester");
    EXPECT_STREQ(out.ModDateTime, "2024-05-06-07.08.09");
    EXPECT_STREQ(out.BaseTblCreator, "BASE");
    ASSERT_EQ(out.NumCols, 3);
    // The names are not in alphabetical order, so a store that sorted them would fail here: the
    // position in Col is the position in the key.
    const char* expect[] = {"REGION", "ORDER_NO", "LINE"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(out.Col[i], expect[i]);
        const char* sunk = nullptr;
        ASSERT_EQ(mem->MemSinkVerify(expect[i], &sunk, 0), 0);
        // EXPECT_EQ on two char pointers compares addresses, not texts. GetPK must hand out the
        // very pointer that MemSinkVerify reports for the name.
        EXPECT_EQ(out.Col[i], sunk) << "column names are sunk texts";
    }
    for (int i = 3; i < DSS_MAX_KEYCOLS; ++i)
        EXPECT_EQ(out.Col[i], nullptr);
}

// To GetPK the creator "*" is an ordinary stored value. A lookup for ADMIN does not fall back to
// it; a caller that wants the generic key has to ask again with "*".
TEST_F(KeyTest, GenericKeyIsFoundOnlyUnderTheGenericCreator)
{
    s_DSS_PKData in = Key("SALES", "*", "ORDERS", {"ID"});
    ASSERT_EQ(dss->DSSPutPK(&in), 0);
    s_DSS_PKData q = Key("SALES", "ADMIN", "ORDERS", {});
    EXPECT_EQ(dss->GetPK(&q), DSS_NOT_FOUND);
    Set(q.TblCreator, "*");
    ASSERT_EQ(dss->GetPK(&q), 0);
    EXPECT_EQ(q.NumCols, 1);
}

TEST_F(KeyTest, CreatorMayBeEmptyForCatalogsWithoutSchemas)
{
    // Asking before anything is stored shows that an empty creator is a valid question, answered
    // with DSS_NOT_FOUND and not with a parameter error.
    s_DSS_PKData q = Key("LITE", "", "ORDERS", {});
    EXPECT_EQ(dss->GetPK(&q), DSS_NOT_FOUND);
    s_DSS_PKData in = Key("LITE", "", "ORDERS", {"ID"});
    ASSERT_EQ(dss->DSSPutPK(&in), 0);
    ASSERT_EQ(dss->GetPK(&q), 0);
    EXPECT_STREQ(q.Col[0], "ID");
    s_DSSPKList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->IdxPK("LITE", nullptr, "%", &list, &h), 0) << "a null pattern is the empty one";
    EXPECT_STREQ(list->TblName, "ORDERS");
    Free(h);
}

TEST_F(KeyTest, ListIsSortedByCreatorThenTableInStrcmpOrder)
{
    // In byte order '*' comes before capitals and capitals before small letters. Table names
    // compare character by character, so T10 falls between T1 and T2.
    const char* keys[][2] = {{"B", "T1"}, {"A", "T2"}, {"a", "T0"}, {"A", "T10"}, {"A", "T1"}, {"*", "T5"}};
    for (auto& k : keys) {
        s_DSS_PKData pk = Key("SALES", k[0], k[1]);
        ASSERT_EQ(dss->DSSPutPK(&pk), 0);
    }
    // This key would show up between A.T2 and B.T1 if the list ignored the alias.
    s_DSS_PKData other = Key("OTHER", "A", "T3");
    ASSERT_EQ(dss->DSSPutPK(&other), 0);

    s_DSSPKList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(dss->IdxPK("SALES", "%", "%", &list, &h), 0);
    EXPECT_EQ(Walk(list, KeyName), (std::vector<std::string>{"*.T5", "A.T1", "A.T10", "A.T2", "B.T1", "a.T0"}));
    for (const s_DSSPKList* e = list; e; e = e->pNext) {
        EXPECT_EQ(e->Type, 'P');
        EXPECT_STREQ(e->DBAliasName, "SALES");
    }
    Free(h);
}

TEST_F(KeyTest, PatternsSelectCaseSensitively)
{
    for (auto k : {"A.T1", "A.T2", "A.T10", "B.T1", "a.T0", "AB.TX"}) {
        std::string s = k;
        // Splits at the dot: "AB.TX" gives creator "AB" and table "TX".
        s_DSS_PKData pk = Key("SALES", s.substr(0, s.find('.')), s.substr(s.find('.') + 1));
        ASSERT_EQ(dss->DSSPutPK(&pk), 0);
    }
    // "_" stands for exactly one character and "%" for any run, even an empty one: "T_" takes T1
    // and T2 but not T10, while "T1%" takes T1 and T10. The empty creator pattern is no wildcard
    // and finds nothing here.
    struct Case {
        const char* Creator;
        const char* Table;
        std::vector<std::string> Expect;
    } cases[] = {
        {"A", "T1", {"A.T1"}},
        {"A", "T_", {"A.T1", "A.T2"}},
        {"%", "T1%", {"A.T1", "A.T10", "B.T1"}},
        {"a%", "%", {"a.T0"}},
        {"_", "%", {"A.T1", "A.T10", "A.T2", "B.T1", "a.T0"}},
        {"A%", "%X", {"AB.TX"}},
        {"", "%", {}},
        {"%", "t1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Creator) + "." + c.Table);
        s_DSSPKList* list = nullptr;
        KQT_HRTN h = 0;
        int16_t rc = dss->IdxPK("SALES", c.Creator, c.Table, &list, &h);
        EXPECT_EQ(rc, c.Expect.empty() ? DSS_NOT_FOUND : 0);
        // When nothing matches, the list must be null so that Walk yields an empty vector.
        EXPECT_EQ(Walk(list, KeyName), c.Expect);
        if (h)
            Free(h);
    }
}

TEST_F(KeyTest, RedefineAndRemove)
{
    s_DSS_PKData pk = Key("SALES", "ADMIN", "ORDERS", {"A", "B"});
    ASSERT_EQ(dss->DSSPutPK(&pk), 0);
    // A second put under the same alias, creator and table replaces the whole key. Going from two
    // columns to one would expose a leftover B in NumCols or Col[1].
    pk = Key("SALES", "ADMIN", "ORDERS", {"C"});
    ASSERT_EQ(dss->DSSPutPK(&pk), 0);
    s_DSS_PKData q = Key("SALES", "ADMIN", "ORDERS", {});
    ASSERT_EQ(dss->GetPK(&q), 0);
    ASSERT_EQ(q.NumCols, 1);
    EXPECT_STREQ(q.Col[0], "C");
    EXPECT_EQ(q.Col[1], nullptr);

    EXPECT_EQ(dss->DSSDelPK("SALES", "ADMIN", "ORDERS"), 0);
    EXPECT_EQ(dss->DSSDelPK("SALES", "ADMIN", "ORDERS"), DSS_NOT_FOUND);
    EXPECT_EQ(dss->GetPK(&q), DSS_NOT_FOUND);
}

TEST_F(KeyTest, BadKeysAreRefusedAndNothingStored)
{
    std::string longName(DSS_NAME_LEN, 'c');
    s_DSS_PKData noCols = Key("SALES", "A", "T", {});
    s_DSS_PKData tooMany = Key("SALES", "A", "T", {});
    // The count has to be checked before the columns are read. Col holds no names here, so reading
    // it first would report "Col" instead of "NumCols", and the last index would lie past the
    // array.
    tooMany.NumCols = DSS_MAX_KEYCOLS + 1;
    s_DSS_PKData nullCol = Key("SALES", "A", "T", {"X", nullptr});
    s_DSS_PKData longCol = Key("SALES", "A", "T", {longName.c_str()});
    s_DSS_PKData longTable = Key("SALES", "A", "T");
    // Fills the field to its last byte with no terminator, so the length check must stop at the
    // size of TblName.
    std::memset(longTable.TblName, 't', sizeof longTable.TblName);
    s_DSS_PKData noTable = Key("SALES", "A", "");
    struct Case {
        const char* Name;
        s_DSS_PKData* Pk;
        int16_t Rc;
        const char* Field;
    } cases[] = {
        {"no columns", &noCols, DSSERR_BAD_PARM, "NumCols"},
        {"65 columns", &tooMany, DSSERR_BAD_PARM, "NumCols"},
        {"null column", &nullCol, DSSERR_BAD_PARM, "Col"},
        {"long column", &longCol, DSSERR_TOO_LONG, "Col"},
        {"long table", &longTable, DSSERR_TOO_LONG, "TblName"},
        {"no table", &noTable, DSSERR_BAD_PARM, "TblName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(dss->DSSPutPK(c.Pk), c.Rc);
        EXPECT_STREQ(Err().Token1, c.Field);
    }
    s_DSSPKList* list = nullptr;
    KQT_HRTN h = 0;
    // All six refused keys use the alias SALES, so one that was stored after all would turn up in
    // this list.
    EXPECT_EQ(dss->IdxPK("SALES", "%", "%", &list, &h), DSS_NOT_FOUND);
    EXPECT_EQ(dss->IdxPK("THIRTEEN_CHRS", "%", "%", &list, &h), DSSERR_TOO_LONG);
    // A null alias is a parameter error, unlike a null creator pattern, which is read as the empty
    // one.
    EXPECT_EQ(dss->IdxPK(nullptr, "%", "%", &list, &h), DSSERR_BAD_PARM);
}

}  // namespace

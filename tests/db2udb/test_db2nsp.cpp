// test_db2nsp - the DB2 UDB driver's routine list and name space check over
// the mirror with tests/fixtures/db2udb/routines.sql: the list's selectors
// and creator padding; every checked type code with its query, limits and
// found type; a trigger's flags and table; routine signatures (byte orders,
// blanks, empty entries, parentheses, counts).
#include "db2drv.h"
#include "vymtest.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

// Fixture over the routines of routines.sql. List sends one list request and flattens the answer
// into a single string such as "F:AddOne F:Concat", so a test compares type, name and order in one
// step; the name space checks go through the inherited Check, which fills a CSS_CNS_CtlRec.
class Db2Nsp : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        RunScript("routines.sql");
    }
    // Unlike the key list helper, this takes the mode from the caller, so it must agree with the
    // patterns in the names: 1 for a creator pattern, 2 for a name pattern, 3 for both.
    int16_t List(const char* cidName, const char* name, int16_t subType, int16_t mode, std::string* out)
    {
        s_CSS_FLCtlRec l{};
        l.hListHeap = heap;
        l.SubType = subType;
        l.SelMode = mode;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", cidName);
        std::snprintf(l.PrcName, sizeof l.PrcName, "%s", name);
        const int16_t rc = Db2FLst(conn, &l);
        out->clear();
        for (const s_CSSProcList* e = l.pPrcList; e; e = e->pNext)
            *out += std::string(out->empty() ? "" : " ") + e->SubType + ":" + e->ProcName;
        EXPECT_EQ(l.NumRecs, 0);   // the caller's
        return rc;
    }
};

TEST_F(Db2Nsp, RoutineListBySelectorsAndSection)
{
    // The section follows the mode, 73 + mode. Subtype 1 lists procedures, 2 functions and 3 both.
    // AddOne is listed once although it has several specific functions.
    struct Case {
        const char* cid;
        const char* name;
        int16_t subType, mode;
        int section;
        int16_t rc;
        const char* want;
    } cases[] = {
        {"ABC", "AddOne", 3, 0, 73, 0, "F:AddOne"},
        {"A%", "Concat", 2, 1, 74, 0, "F:Concat"},
        {"A_C", "%", 2, 3, 76, 0, "F:AddOne F:Concat F:Pi F:Split"},
        {"ABC", "%", 1, 2, 75, 0, "P:Audit P:Restock"},
        {"%", "%", 3, 3, 76, 0, "F:AddOne F:Concat F:Pi F:Split P:Audit P:Restock"},
        {"%", "%", 4, 3, 76, DB2_NOT_FOUND, ""},   // packages: nothing wanted
        {"ABC", "Nope", 3, 0, 73, DB2_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + " " + c.name);
        vymdb2rt::Reset();
        std::string got;
        EXPECT_EQ(List(c.cid, c.name, c.subType, c.mode, &got), c.rc) << Edata().Token1;
        EXPECT_EQ(got, c.want);
        // Each listed entry holds one colon, so the count of colons is the count of rows. Four
        // functions make 7 statements: open, four fetches, the fetch that meets the end, close. A
        // list that finds nothing makes 3.
        EXPECT_EQ(Statements(c.section), c.rc ? 3 : 3 + static_cast<int>(std::count(got.begin(), got.end(), ':')));
    }
    vymdb2rt::Reset();
    std::string got;
    List("ABC", "%", 1, 2, &got);   // an exact creator padded to 8, the selectors Z, Z, E
    // Taken as a copy before the next Reset empties the log.
    const std::string in = Inputs(75);
    EXPECT_NE(in.find("'ABC     '"), std::string::npos) << in;
    EXPECT_NE(in.find("t1='Z'"), std::string::npos) << in;
    EXPECT_NE(in.find("t3='E'"), std::string::npos) << in;
    vymdb2rt::Reset();
    List("AB%", "%", 3, 3, &got);   // a pattern unpadded, the selectors Y, N, E
    EXPECT_NE(Inputs(76).find("'AB%'"), std::string::npos) << Inputs(76);
    EXPECT_NE(Inputs(76).find("t1='Y'"), std::string::npos);
    EXPECT_NE(Inputs(76).find("t2='N'"), std::string::npos);
    s_CSS_FLCtlRec l{};
    l.hListHeap = heap;
    // The first mode past the four that have a query.
    l.SelMode = 4;
    EXPECT_EQ(Db2FLst(conn, &l), CSSERR_INFO_UNAVAIL);
}

TEST_F(Db2Nsp, EveryTypeCodeByItsQuery)
{
    // Named here because the cases keep only their c_str pointers, which must stay valid through
    // the loop.
    const std::string long129(129, 'N'), long19(19, 'K');
    // In this table 7021 answers a name that is not found or is too long to look up, 7023 a type
    // code that is not checked at all. A found type can differ from the requested one: code 13 on
    // BigOrders reports 2.
    struct Case {
        uint8_t type;
        const char* cid;
        const char* name;
        const char* qual;
        int16_t rc;
        int found;
        int section;   // 0: no statement
    } cases[] = {
        {1, "ABC", "Orders", "", 0, 1, 48},         {2, "ABC", "Orders", "", 0, 1, 48},
        {13, "ABC", "BigOrders", "", 0, 2, 48},     {1, "ABC", "Nope", "", 7021, 0, 48},
        {1, "ABC", long129.c_str(), "", 7021, 0, 0}, {6, "ABC", "Nope", "", 7021, 0, 49},
        {7, "ABC", "Orders", long19.c_str(), 7021, 0, 0},
        {16, "ABC", "Audit", "", 0, 16, 55},        {16, "ABCDEFGHI", "Audit", "", 7021, 0, 0},
        {15, "ABC", "AddOne", "", 0, 15, 53},       {15, "ABC", long19.c_str(), "", 7021, 0, 0},
        {18, "", "USERSPACE1", "", 0, 18, 56},      {23, "", "BP8K", "", 0, 23, 50},
        {24, "", "NG1", "", 0, 24, 51},             {24, "", "BP8K", "", 7021, 0, 51},
        {3, "ABC", "Seq", "", 7021, 0, 60},         {4, "ABC", "Orders", "", 7023, 0, 0},
        {22, "ABC", "Orders", "", 7023, 0, 0},      {0, "ABC", "Orders", "", 7023, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.name);
        vymdb2rt::Reset();
        CSS_CNS_CtlRec r;
        EXPECT_EQ(Check(c.type, c.cid, c.name, c.qual, nullptr, &r), c.rc);
        EXPECT_EQ(r.ucObjectTypeFound, c.found);
        EXPECT_EQ(r.ucRefEntity, 0);
        // Section 0 stands for a refusal before the catalog is asked, so the whole log must be
        // empty, not just one section's count.
        if (c.section)
            EXPECT_EQ(Statements(c.section), 1);
        else
            EXPECT_TRUE(vymdb2rt::Log().empty());
    }
}

// The name limits and checked types by release: no sequence check before
// 7.20 (7023 without a statement); a routine's schema of 20 characters is
// checked in 6.10 only; a type name of 19 characters is too long in all.
TEST_F(Db2Nsp, NameLimitsAndTypesByRelease)
{
    const std::string schema20(20, 'S'), type19(19, 'T');
    struct Case {
        uint8_t ver;
        uint8_t type;
        const char* cid;
        const char* name;
        int16_t rc;
        bool ran;   // the query ran
    } cases[] = {
        {DBMSDLLVER_DB2UDB_0720, 3, "ABC", "Seq", 7021, true},
        {DBMSDLLVER_DB2UDB_0710, 3, "ABC", "Seq", 7023, false},
        {DBMSDLLVER_DB2UDB_0610, 3, "ABC", "Seq", 7023, false},
        {DBMSDLLVER_DB2UDB_0720, 16, schema20.c_str(), "Audit", 7021, false},
        {DBMSDLLVER_DB2UDB_0710, 16, schema20.c_str(), "Audit", 7021, false},
        {DBMSDLLVER_DB2UDB_0610, 16, schema20.c_str(), "Audit", 7021, true},
        {DBMSDLLVER_DB2UDB_0710, 15, schema20.c_str(), "AddOne", 7021, false},
        {DBMSDLLVER_DB2UDB_0610, 15, schema20.c_str(), "AddOne", 7021, true},
        {DBMSDLLVER_DB2UDB_0720, 6, "ABC", type19.c_str(), 7021, false},
        {DBMSDLLVER_DB2UDB_0710, 6, "ABC", type19.c_str(), 7021, false},
        {DBMSDLLVER_DB2UDB_0610, 6, "ABC", type19.c_str(), 7021, false},
        {DBMSDLLVER_DB2UDB_0610, 16, "ABC", "Audit", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ver) + " type " + std::to_string(c.type) + " " + c.cid + "." + c.name);
        // Lives for one pass of the loop, so each case runs under its own release.
        const Db2BoundRelease bound(c.ver);
        vymdb2rt::Reset();
        CSS_CNS_CtlRec r;
        EXPECT_EQ(Check(c.type, c.cid, c.name, "", nullptr, &r), c.rc);
        // Return code 7021 alone cannot tell a name refused by its length from one the query did
        // not find; the log can.
        EXPECT_EQ(!vymdb2rt::Log().empty(), c.ran);
        // The only case that succeeds asks for type 16.
        EXPECT_EQ(r.ucObjectTypeFound, c.rc == 0 ? 16 : 0);
    }
}

TEST_F(Db2Nsp, ConstraintLettersAndIndexTables)
{
    // The request is for type 9 in every case; the letter in the scripted row decides the found
    // type, and a letter without a type gives 7023.
    struct Case {
        const char* letter;
        int16_t rc;
        int found;
    } cases[] = {{"K", 0, 7}, {"P", 0, 9}, {"F", 0, 10}, {"U", 0, 11}, {"X", 7023, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        vymdb2rt::Reset();
        vymdb2rt::Script("RU0R2530", 59, {}, {{V{std::string(c.letter)}}});
        CSS_CNS_CtlRec r;
        EXPECT_EQ(Check(9, "ABC", "Orders", "PK1", nullptr, &r), c.rc);
        EXPECT_EQ(r.ucObjectTypeFound, c.found);
    }
    vymdb2rt::Reset();
    // The creator is scripted padded to 8, as the catalog keeps it, and must come back as "ABC".
    vymdb2rt::Script("RU0R2530", 58, {}, {{V{std::string("Orders")}, V{std::string("ABC     ")}}});
    CSS_CNS_CtlRec r;
    ASSERT_EQ(Check(8, "", "", "IX1", "ABC", &r), 0);
    EXPECT_EQ(r.ucObjectTypeFound, 8);
    EXPECT_EQ(r.ucRefEntity, 1);
    EXPECT_STREQ(conflictName, "Orders");
    EXPECT_STREQ(conflictCid, "ABC");
    // A table name past the 64-character buffer: refused, never written.
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 58, {}, {{V{std::string(65, 'T')}, V{std::string("ABC")}}});
    EXPECT_EQ(Check(8, "", "", "IX1", "ABC", &r), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(conflictName, "");
    // The reference is set before the limits refuse.
    EXPECT_EQ(Check(8, "", "", "IX_NAME_OF_19_CHARS", "ABC", &r), 7021);
    EXPECT_EQ(r.ucRefEntity, 1);
}

TEST_F(Db2Nsp, ATriggerWithItsTableAndFlags)
{
    CSS_CNS_CtlRec r;
    ASSERT_EQ(Check(12, "", "", "OrdersNew", "ABC", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.ucObjectTypeFound, 12);
    EXPECT_EQ(r.ucRefEntity, 1);
    // OrdersNew and OrdersUpd share only the 32; their other two bits differ, 4 and 16 against 2
    // and 8.
    EXPECT_EQ(r.ucFlags, 4 + 16 + 32);
    EXPECT_STREQ(conflictName, "Orders");
    EXPECT_STREQ(conflictCid, "ABC");   // the table's creator, not as the catalog pads it
    ASSERT_EQ(Check(12, "", "", "OrdersUpd", "ABC", &r), 0);
    EXPECT_EQ(r.ucFlags, 2 + 8 + 32);
    EXPECT_EQ(Check(12, "", "", "Nope", "ABC", &r), 7021);
    vymdb2rt::Script("RU0R2530", 57, {},
                     {{V{std::string("T")}, V{std::string("C")}, V{std::string("D")}, V{std::string("X")},
                       V{std::string("S")}}});
    ASSERT_EQ(Check(12, "", "", "TR", "C", &r), 0);
    // The letters D, X and S give two bits here, where the fixture's triggers have three each, so
    // at least one letter adds nothing and does not fail the check.
    EXPECT_EQ(r.ucFlags, 1 + 64);
}

TEST_F(Db2Nsp, FunctionsByTheirSignatures)
{
    // Three kinds of refusal: a malformed list or unknown type name gives -1 without a statement,
    // a count of 91 or -1 gives 7021 without one, and a well-formed signature that fits no
    // function gives 7021 after the query. Blanks, tabs, lower case, a plus sign and one comma at
    // the end are accepted.
    struct Case {
        const char* count;
        const char* list;
        int16_t rc;
        int section;
    } cases[] = {
        {"2", "INTEGER, varchar", 0, 52},     {" +2", "integer,VARCHAR ,", 0, 52},
        {"1", "DECIMAL", 0, 52},              {"1", "\tINTEGER\t", 0, 52},
        {"1", "VARCHAR", 7021, 52},           {"2", "VARCHAR(10),INTEGER", -1, 0},
        {"2", "INTEGER,,VARCHAR", -1, 0},     {"2", "INTEGER,VARCHAR,DATE", -1, 0},
        {"91", "INTEGER", 7021, 0},           {"-1", "INTEGER", 7021, 0},
        {"x", "", 7021, 52},                  {"2", "INTEGER, NOSUCH", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + "|" + c.list);
        vymdb2rt::Reset();
        const std::string before = c.list;
        CSS_CNS_CtlRec r;
        // Concat is the function with a VARCHAR parameter, so a list containing a V is tried on it
        // and the rest on AddOne. "INTEGER, NOSUCH" has no V and goes to AddOne.
        const char* name = std::strchr(c.list, 'V') || std::strchr(c.list, 'v') ? "Concat" : "AddOne";
        EXPECT_EQ(Check(15, "ABC", name, c.count, c.list, &r), c.rc);
        EXPECT_EQ(r.ucObjectTypeFound, c.rc ? 0 : 15);
        EXPECT_EQ(before, c.list);   // the caller's text unchanged
        // Where no statement is expected, section 53 is looked at, the function check without a
        // signature: a refused list must not fall back to a match by name alone.
        EXPECT_EQ(Statements(c.section ? c.section : 53), c.section ? 1 : 0);
    }
    // A procedure matched by its count alone.
    CSS_CNS_CtlRec r;
    // Restock's second parameter is a SMALLINT, yet INTEGER,INTEGER matches, since the types are
    // not compared for a procedure.
    EXPECT_EQ(Check(16, "ABC", "Restock", "2", "INTEGER,INTEGER", &r), 0);
    EXPECT_EQ(Check(16, "ABC", "Restock", "1", "INTEGER", &r), 7021);
}

// Calls the signature builder directly, so it needs neither the fixture nor the mirror.
TEST(Db2Signature, TypesInEitherByteOrder)
{
    const Db2SigType* types = Db2Releases[0].SigTypes;
    struct Case {
        const char* list;
        int npar;
        int rc;
        std::vector<uint8_t> big;   // the pairs, high byte first
    } cases[] = {
        {"INTEGER, varchar", 2, 0, {0, 24, 0, 56}},
        {"LONG VARCHAR,long vargraphic", 2, 0, {0, 52, 0, 84}},
        {"  DATALINK  ,", 2, 0, {0, 128}},   // a comma at the end; fewer names than allowed
        {"", 3, 0, {}},
        {"BIGINT", 1, 0, {0, 20}},
        {"INTEGER,", 0, -1, {}},
        {"CHAR", 1, -1, {}},   // not the catalog's name
        {"DECIMAL(5,2)", 1, -1, {}},
        {"INTEGER, ,DATE", 3, -1, {}},
        {",INTEGER", 2, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Both byte orders are built from the same expectation: VARCHAR, 56, is 0, 56 with the
        // high byte first and 56, 0 with the low byte first.
        for (uint8_t big : {uint8_t{1}, uint8_t{0}}) {
            // Room for 90 parameters of two bytes each, the most a signature holds.
            uint8_t sig[180];
            // Filled with a value other than zero, so the zeros behind the pairs can only come
            // from the builder.
            std::memset(sig, 0xEE, sizeof sig);
            EXPECT_EQ(BuildSignature(c.list, c.npar, sig, big, types), c.rc);
            // After a failure the contents of the buffer are not specified here, so only the
            // return code is checked.
            if (c.rc)
                continue;
            // Written as i + 1 < size so that the empty list, with size 0, skips the loop instead
            // of wrapping around; all 180 bytes are then expected to be zero.
            for (size_t i = 0; i + 1 < c.big.size(); i += 2) {
                EXPECT_EQ(sig[i], big ? c.big[i] : c.big[i + 1]);
                EXPECT_EQ(sig[i + 1], big ? c.big[i + 1] : c.big[i]);
            }
            for (size_t i = c.big.size(); i < sizeof sig; ++i)
                ASSERT_EQ(sig[i], 0) << i;   // zero-filled behind the pairs
        }
    }
    // Never more than 90 pairs, whatever the count allows.
    std::string many;
    // With 91 names and 200 allowed, the count cannot be what refuses the list; it must be the 90
    // pairs the buffer holds. The comma at the end is no cause either, as the cases above accept
    // one.
    for (int i = 0; i < 91; ++i)
        many += "INTEGER,";
    uint8_t sig[180];
    EXPECT_EQ(BuildSignature(many.c_str(), 200, sig, 0, types), -1);
}

}  // namespace

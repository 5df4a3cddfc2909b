// User data types of the Sybase drivers on the three releases: by number
// and by creator and name, the base type from the Sybase data type table,
// "intn" narrowed by its length, the identity flag, the list.
#include "sybfix.h"

namespace {

using SybUdtTest = SybTest;
using vymprocs::Row;

// A result row of the lookups (by number without the last column "@udtid").
Row UdtRow(bool byName, int64_t type, int64_t len, int64_t ident)
{
    // The fixed columns come back in the checks below: 10 as Precision, 2 as Scale, 3 as DBMSDftID
    // and 4 as DBMSRulID, so a column added or moved here shifts what those read.
    Row r{std::string("ut1"), type, len, int64_t{10}, int64_t{2}, ident, int64_t{1}, int64_t{3}, int64_t{4},
          int64_t{1}, std::string("dbo")};
    // A lookup by name has to learn the type's number from its row; 120 differs from the 110 the
    // test asks with, so the two can be told apart.
    if (byName)
        r.push_back(int64_t{120});
    return r;
}

// Each case scripts one row for the procedure its lookup should choose, runs pCssGetUdtData and
// compares the record filled from that row.
TEST_P(SybUdtTest, BaseTypeIntnByItsLengthAndTheIdentityFlag)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // The creator decides the lookup: without a name the type is sought by its number, with "dbo"
    // by creator and name.
    s_CSS_IntCID anyone{};
    s_CSS_IntCID dbo{};
    dbo.pCIDName = "dbo";
    // Type 38 is "intn", whose length picks the integer: 1 gives 20 and unsigned, 2 gives 21, 4
    // gives 22, the same as the fixed "int" of type 56. The base name stays "intn" whichever it
    // is.
    struct Case {
        bool byName;
        int64_t type, len, ident;
        uint8_t datatype;
        int16_t intType;
        const char* base;
        bool isSigned;
    } cases[] = {
        {false, 38, 2, 0, 21, 2, "intn", true},
        {true, 38, 1, 1, 20, 1, "intn", false},
        {false, 38, 4, 0, 22, 3, "intn", true},
        {true, 56, 4, 0, 22, 3, "int", true},
        {false, 39, 200, 0, 3, 12, "varchar", false},   // a length of one unsigned byte in 11.9.2 and 11.3
        {false, 250, 4, 0, 199, 0, "", false},          // not in the table: the end row
    };
    for (const Case& k : cases) {
        std::string want = Proc(k.byName ? Traits().Names[SYB_FINDTYPE] : "CSSGETDATATYPE");
        // Clears the last case's script and log, without which the count of closes at the end of
        // the loop would add up over the cases.
        vymprocs::Reset();
        vymprocs::Script("SYB", want, {}, {UdtRow(k.byName, k.type, k.len, k.ident)});
        CSS_UdtRec q{};
        q.pDBA = Dba();
        q.pCid = k.byName ? &dbo : &anyone;
        q.DBMSTypeID = 110;
        std::snprintf(q.Name, sizeof q.Name, "%s", k.byName ? "ut1" : "ignored");
        Fresh();
        // Type 250 succeeds as well: a base type outside the table is no error, and length,
        // precision and scale are still taken from the row.
        ASSERT_EQ(Vec(conn)->pCssGetUdtData(conn, &q), 0) << Edata().Token1;
        EXPECT_EQ(LastText(), "dbo." + want);
        EXPECT_STREQ(q.Name, "ut1");
        // By number the 110 asked with stays; by name the row's 120 replaces it.
        EXPECT_EQ(q.DBMSTypeID, k.byName ? 120 : 110);
        EXPECT_EQ(q.Datatype, k.datatype) << k.type << "/" << k.len;
        EXPECT_EQ(q.DBMSIntType, k.intType) << k.type << "/" << k.len;
        EXPECT_STREQ(q.BaseName, k.base);
        EXPECT_EQ(q.Signed, k.isSigned) << k.type;
        EXPECT_EQ(q.IdentValid, k.ident != 0);
        EXPECT_EQ(q.NullValid, 1);
        EXPECT_EQ(q.Length, k.len);
        EXPECT_EQ(q.Precision, 10);
        EXPECT_EQ(q.Scale, 2);
        EXPECT_EQ(q.DBMSDftID, 3);
        EXPECT_EQ(q.DBMSRulID, 4);
        EXPECT_EQ(q.DBMSCidID, 1);
        EXPECT_EQ(Count("close"), 1);
    }
}

// 12.5.0's "@Len" is 32-bit; a length beyond a byte travels whole there.
TEST_P(SybUdtTest, TheLengthsWidthByRelease)
{
    if (Rel().Ver != 15)
        GTEST_SKIP() << "11.9.2 and 11.3 carry the length in one byte";
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // 16384 is 0x4000, whose low byte is 0, so a length cut to one byte would show as 0.
    vymprocs::Script("SYB", Proc("CSSGETDATATYPE"), {}, {UdtRow(false, 39, 16384, 0)});
    s_CSS_IntCID anyone{};
    CSS_UdtRec q{};
    q.pDBA = Dba();
    q.pCid = &anyone;
    q.DBMSTypeID = 101;
    ASSERT_EQ(Vec(conn)->pCssGetUdtData(conn, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.Length, 16384);
}

// Nothing is scripted here, so the mirror itself answers the lookups.
TEST_P(SybUdtTest, NotFoundTracesAndNamesBeyondThirty)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    s_CSS_IntCID dbo{};
    dbo.pCIDName = "dbo";
    CSS_UdtRec q{};
    q.pDBA = Dba();
    q.pCid = &dbo;
    q.DBMSTypeID = 12;
    std::snprintf(q.Name, sizeof q.Name, "nothing");
    // Capture has to be on before the lookups, as the exit trace is looked for only at the end.
    VymTrcCapture(1);
    EXPECT_EQ(Vec(conn)->pCssGetUdtData(conn, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=SYB Type=12");
    // One open shows that this miss came from asking the database, unlike the overlong name below.
    EXPECT_EQ(Count("open"), 1);
    // A name of 31 characters cannot be one: no call.
    std::snprintf(q.Name, sizeof q.Name, "%s", std::string(31, 'u').c_str());
    vymprocs::Reset();
    EXPECT_EQ(Vec(conn)->pCssGetUdtData(conn, &q), CSSERR_CACHENOTFND);
    EXPECT_TRUE(vymprocs::Log().empty());
    // The mirror's built-in types by name.
    std::snprintf(q.Name, sizeof q.Name, "smallint");
    ASSERT_EQ(Vec(conn)->pCssGetUdtData(conn, &q), 0) << Edata().Token1;
    // The mirror's number 6 replaces the 12 asked with.
    EXPECT_EQ(q.DBMSTypeID, 6);
    EXPECT_EQ(q.Datatype, 21);
    EXPECT_EQ(Traced("STDX", Fn("GUdt"), Is11() ? "Get Datatype Exit" : "Exit"), 1);
}

TEST_P(SybUdtTest, ListInRowOrderNotFoundAndPatterns)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // Two creators in a set order, so that the links of the list can be checked against the rows.
    vymprocs::Script("SYB", Proc("CSSGETUDTLIST"), {},
                     {Row{std::string("dbo"), std::string("money2")}, Row{std::string("u2"), std::string("zip")}});
    CSS_ULCtlRec l{};
    l.pDBA = Dba();
    l.hListHeap = Heap();
    // The doubled sign is snprintf's escape: the pattern stored is a single "%", as the token
    // "Cid=%,UDT=%" shows.
    std::snprintf(l.CidName, sizeof l.CidName, "%%");
    std::snprintf(l.UdtName, sizeof l.UdtName, "%%");
    ASSERT_EQ(Vec(conn)->pCssGetUdtList(conn, &l), 0) << Edata().Token1;
    EXPECT_EQ(l.NumRecs, 2);
    EXPECT_STREQ(l.pUdtList->CreatorID, "dbo");
    EXPECT_STREQ(l.pUdtList->pNext->Name, "zip");
    EXPECT_EQ(LastText(), std::string(27, ' ') + "dbo." + Proc("CSSGETUDTLIST"));
    // The mirror has no user-defined type.
    vymprocs::Reset();
    CSS_ULCtlRec e{};
    e.pDBA = Dba();
    e.hListHeap = Heap();
    std::snprintf(e.CidName, sizeof e.CidName, "%%");
    std::snprintf(e.UdtName, sizeof e.UdtName, "%%");
    EXPECT_EQ(Vec(conn)->pCssGetUdtList(conn, &e), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=%,UDT=%");
    // A pattern of 31 characters fails with KQT_FAILED before any call, where a lookup by such a
    // name only reports not found.
    std::snprintf(e.UdtName, sizeof e.UdtName, "%s", std::string(31, 'n').c_str());
    vymprocs::Reset();
    EXPECT_EQ(Vec(conn)->pCssGetUdtList(conn, &e), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "PatternLen");
    EXPECT_TRUE(vymprocs::Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Releases, SybUdtTest, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace

// test_db2seq - the DB2 UDB driver's sequences over a mirror with the
// sequences of tests/fixtures/db2udb/sequences.sql: the flags of no minimum
// and no maximum by type and direction, values and precision kept to 28
// digits, a distinct type, a failing sink, the list by section and the data
// definition part.
#include "db2drv.h"
#include "vymtest.h"

#include <cstring>
#include <string>

namespace {

// Reads sequences through the driver into a record the test owns, then checks that record and, for
// lists, the runtime's log of statements. The base set-up runs before the script, so the sequences
// join the mirror it has prepared.
class Db2Seq : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        RunScript("sequences.sql");
    }
    // Clears the whole record before the names go in, so nothing left by an earlier read can
    // satisfy a check. After a failure a null pointer or '\0' flag therefore means the driver set
    // nothing.
    int16_t Sequence(const char* owner, const char* name, CSS_SeqRec* r)
    {
        *r = CSS_SeqRec{};
        std::snprintf(r->Owner, sizeof r->Owner, "%s", owner);
        std::snprintf(r->Name, sizeof r->Name, "%s", name);
        return Db2GSeq(conn, r);
    }
};

// NoMin and NoMax say that a limit equals what the direction gives by default. Rising, that is the
// start for the minimum and the type's limit for the maximum: Big starts at 10 over a minimum of
// 1, so NoMin is 'N'; BigLess ends one below the limit, so NoMax is 'N'. Falling, the roles swap:
// Countdown's maximum 100 is its start.
TEST_F(Db2Seq, NoMinimumAndNoMaximumByTypeAndDirection)
{
    struct Case {
        const char* name;
        const char *start, *min, *max;
        char noMin, noMax, udt;
        int16_t precision;
    } cases[] = {{"OrderNo", "1", "1", "2147483647", 'Y', 'Y', 'N', 10},
                 {"Countdown", "100", "-32768", "100", 'Y', 'Y', 'N', 5},
                 {"Big", "10", "1", "9223372036854775807", 'N', 'Y', 'N', 19},
                 {"BigLess", "1", "1", "9223372036854775806", 'Y', 'N', 'N', 19},
                 {"Money", "1", "1", "99999", 'Y', 'Y', 'N', 5},
                 {"MoneyDown", "5", "-99999", "5", 'Y', 'Y', 'N', 5},
                 {"Ticket", "1", "1", "32767", 'Y', 'Y', 'Y', 5}};   // limits of the distinct type's source
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSS_SeqRec r;
        ASSERT_EQ(Sequence("ABC", c.name, &r), 0) << Edata().Token1;
        EXPECT_STREQ(r.pStartValue, c.start);
        EXPECT_STREQ(r.pMinValue, c.min);
        EXPECT_STREQ(r.pMaxValue, c.max);
        EXPECT_STREQ(r.StartValue, c.start);
        EXPECT_EQ(r.MinValue[0], '\0');   // catalog services takes the sunk ones
        EXPECT_EQ(r.MaxValue[0], '\0');
        EXPECT_EQ(r.NoMin, c.noMin);
        EXPECT_EQ(r.NoMax, c.noMax);
        EXPECT_EQ(r.Udt, c.udt);
        EXPECT_EQ(r.CidNum, 0);
        EXPECT_EQ(r.Precision, c.precision);
    }
    CSS_SeqRec r;
    ASSERT_EQ(Sequence("ABC", "Countdown", &r), 0);
    EXPECT_STREQ(r.Incr, "-1");
    EXPECT_EQ(r.Cycle, 'Y');
    EXPECT_EQ(r.Order, 'Y');
    EXPECT_EQ(r.Cache, 0);
    EXPECT_EQ(r.ObjNum, 2);
    EXPECT_STREQ(r.DType, "SMALLINT");
    EXPECT_STREQ(r.DTypeCid, "SYSIBM  ");
}

// 31 digits minus 28 drops the leading three, so the start value begins with its fourth digit, 4.
TEST_F(Db2Seq, ThirtyOneDigitsKeepTheirLastTwentyEight)
{
    CSS_SeqRec r;
    ASSERT_EQ(Sequence("OTHER", "Wide", &r), 0) << Edata().Token1;
    EXPECT_STREQ(r.pStartValue, "4567890123456789012345678901");
    EXPECT_STREQ(r.pMaxValue, "9999999999999999999999999999");
    // The precision is cut with the values; 31 beside 28 nines would no longer make the maximum a
    // limit.
    EXPECT_EQ(r.Precision, 28);
    EXPECT_EQ(r.NoMax, 'Y');   // 28 nines: the limit of its precision
    EXPECT_EQ(r.NoMin, 'N');
}

TEST_F(Db2Seq, MissingSequenceIsADatabaseError)
{
    CSS_SeqRec r;
    // No row is a database error here, whereas the list answers DB2_NOT_FOUND.
    EXPECT_EQ(Sequence("ABC", "Nothing", &r), DB2_DBMS_ERROR);
    EXPECT_EQ(r.pStartValue, nullptr);
}

TEST_F(Db2Seq, FailingSinkReturnsItsCodeWith7058)
{
    CSS_SeqRec r;
    VymFaultSet("MemSinkString", 2);
    const int16_t rc = Sequence("ABC", "OrderNo", &r);
    VymFaultClearAll();
    EXPECT_NE(rc, 0);
    EXPECT_EQ(Edata().ExtCode, 7058);
    EXPECT_STREQ(Edata().Token1, "IntSeqData");
    EXPECT_EQ(r.CidNum, 24);   // the type identifier kept
    EXPECT_EQ(r.NoMin, '\0');
    EXPECT_EQ(r.NoMax, '\0');
}

// SelMode 1 makes the creator a pattern, 2 the name, 3 both and 0 neither, and the section is 91
// plus the mode.
TEST_F(Db2Seq, ListBySection)
{
    struct Case {
        const char *cid, *name;
        int16_t mode;
        int section;
        std::vector<std::string> names;
    } cases[] = {{"ABC", "OrderNo", 0, 91, {"OrderNo"}},
                 {"A%", "Ticket", 1, 92, {"Ticket"}},
                 {"ABC", "Money%", 2, 93, {"Money", "MoneyDown"}},
                 {"%", "W%", 3, 94, {"Wide"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        vymdb2rt::Reset();
        CSS_QLCtlRec l{};
        l.hListHeap = heap;
        l.SelMode = c.mode;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", c.cid);
        std::snprintf(l.SeqName, sizeof l.SeqName, "%s", c.name);
        ASSERT_EQ(Db2QLst(conn, &l), 0) << Edata().Token1;
        std::vector<std::string> got;
        for (const s_CSSSeqList* e = l.pSeqList; e; e = e->pNext)
            got.push_back(e->SeqName);
        EXPECT_EQ(got, c.names);
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(c.names.size()));
        // Two rows take five calls: two fetches, plus the cursor's open, the fetch that finds the
        // end and the close.
        EXPECT_EQ(Statements(c.section), static_cast<int>(c.names.size()) + 3);
    }
    // An exact creator is sent padded to 8; the values as GSeq gives them.
    CSS_QLCtlRec l{};
    l.hListHeap = heap;
    l.SelMode = 2;
    std::snprintf(l.CidName, sizeof l.CidName, "ABC");
    // %% is one percent sign to snprintf, so the pattern is T%.
    std::snprintf(l.SeqName, sizeof l.SeqName, "T%%");
    vymdb2rt::Reset();
    ASSERT_EQ(Db2QLst(conn, &l), 0);
    // Entry 0 is the package set, so entry 1 is the first statement of the list.
    EXPECT_NE(vymdb2rt::Log().at(1).inputs.find("'ABC     '"), std::string::npos) << vymdb2rt::Log().at(1).inputs;
    const s_CSSSeqList* e = l.pSeqList;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Udt, 'Y');
    EXPECT_STREQ(e->SeqCreator, "ABC");
    EXPECT_STREQ(e->MaxValue, "32767");
    EXPECT_STREQ(e->Increment, "1");
    EXPECT_STREQ(e->DType, "TICKETNO");
    EXPECT_EQ(e->Precision, 5);
    // Nothing matching: 7071.
    std::snprintf(l.SeqName, sizeof l.SeqName, "Nothing");
    l.SelMode = 0;
    l.pSeqList = nullptr;
    EXPECT_EQ(Db2QLst(conn, &l), DB2_NOT_FOUND);
    // Modes end at 3; this one is refused with its own code, not as an empty list.
    l.SelMode = 4;
    EXPECT_EQ(Db2QLst(conn, &l), CSSERR_INFO_UNAVAIL);
}

TEST_F(Db2Seq, DataDefinitionTakesTheCachedSequence)
{
    s_CSS_IntCID owner{};
    owner.pCIDName = "ABC";
    s_CSSIntSeq seq{};
    seq.pCid = &owner;
    seq.pName = "OrderNo";
    seq.pIncr = "1";
    seq.pMinValue = "1";
    seq.pMaxValue = "9";
    seq.pStartValue = "2";
    seq.pDType = "INTEGER";
    seq.pDTypeCid = "SYSIBM";
    seq.Cache = 20;
    seq.Precision = 10;
    seq.Cycle = 'Y';
    seq.Order = 'N';
    seq.NoMin = 'Y';
    seq.NoMax = 'N';
    seq.Udt = 'N';
    s_CSSDDL_Sequence obj{};
    // A non-zero filling, so that a field the call leaves alone cannot pass as a null pointer or a
    // zero.
    std::memset(obj.DbmsData.Area, 0x5A, sizeof obj.DbmsData.Area);
    ASSERT_EQ(Db2DdlSEQ(&seq, &obj, 0), 0);
    const auto* d = reinterpret_cast<const s_Db2CS72_Seq*>(obj.DbmsData.Area);
    // Addresses are compared, not text: the part points at the strings of the cached sequence,
    // which must outlive it.
    EXPECT_EQ(d->pIncrVal, seq.pIncr);
    EXPECT_EQ(d->pMinVal, seq.pMinValue);
    EXPECT_EQ(d->pMaxVal, seq.pMaxValue);
    EXPECT_EQ(d->pStartVal, seq.pStartValue);
    EXPECT_EQ(d->pDType, seq.pDType);
    EXPECT_EQ(d->pDTypeCid, seq.pDTypeCid);
    EXPECT_EQ(d->Cache, 20);
    EXPECT_EQ(d->Precision, 10);
    // The flags are handed on as given: start 2 over minimum 1 would read as NoMin 'N' from the
    // catalog, yet 'Y' stays.
    EXPECT_EQ(std::string({d->Cycle, d->Order, d->NoMin, d->NoMax, d->Udt}), "YNYNN");
    EXPECT_EQ(obj.pName, nullptr);   // nothing else of the object
}

}  // namespace

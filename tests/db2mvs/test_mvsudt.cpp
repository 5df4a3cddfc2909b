// test_mvsudt - the distinct types of a DB2 for MVS catalog (GUdt, ULst,
// IntUDT, DdlUDT): source types mapped (bit data, decimals, comparable or
// not, unknown names), a type not in the catalog answered 7071, list
// patterns and exact schemas padded, names no catalog holds refused before
// any statement.
#include "cssd2mv.h"
#include "mvsdrv.h"

namespace {

// Rows looked up by a source type's blank-padded name. The last row, with an empty name and
// 99/199, is what a name found in no other row falls back to: ABC.ODD over XML is expected to come
// back as class 99, type 199. The rows with 0 in the fifth place, LONGVAR and CLOB, are those
// whose distinct types are expected not to be comparable.
const s_CSSInt_DBMS_DataType kTypes[] = {
    {"INTEGER ", 6, 22, 4, 1, 496},     {"DECIMAL ", 6, 27, 3, 1, 484},   {"CHAR    ", 1, 1, 1, 1, 452},
    {"VARCHAR ", 3, 3, 12, 1, 448},     {"LONGVAR ", 3, 3, -1, 0, 456},   {"CLOB    ", 9, 70, -99, 0, 408},
    {"", 99, 199, 0, 0, 0},
};

class MvsUdt : public MvsTest {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        // The anchor holds only a pointer to the rows, so the table has to outlive every request
        // made through it.
        anchor.pDTablesDbms[6] = kTypes;
        ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
        RunScript("types.sql");
    }
    void TearDown() override
    {
        // Withdrawn before the base class tears down, because the registered anchor is a member of
        // this fixture and would dangle once the test object is gone.
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        MvsTest::TearDown();
    }
    // Both records are cleared first, so a value left by an earlier request cannot satisfy a
    // check. The request keeps pointers to the member cid and to the caller's schema string, which
    // must stay valid during the call.
    int16_t Get(const char* schema, const char* name)
    {
        rec = CSS_UdtRec{};
        cid = s_CSS_IntCID{};
        cid.pCIDName = schema;
        rec.pCid = &cid;
        std::snprintf(rec.Name, sizeof rec.Name, "%s", name);
        return MvsGUdt(conn, &rec);
    }
    CSS_DescBlk anchor{};
    s_CSS_IntCID cid{};
    CSS_UdtRec rec{};
};

TEST_F(MvsUdt, SourceTypesMapped)
{
    struct Case {
        const char* schema;
        const char* name;
        const char* base;
        // What is expected differs from the table row where the column's details matter. CHAR is
        // 1/1/1 in the table but 2/7/-2 for bit data, and DECIMAL keeps 27 with scale 2 but
        // becomes 28 with scale 0. A decimal's length is its precision plus 2, so 9 gives 11.
        int cls, type, itype, length, prec, scale;
        bool compare, isSigned;
    } cases[] = {
        {"ABC", "BITS", "CHAR    ", 2, 7, -2, 10, 0, 0, true, false},
        {"ABC", "VARBITS", "VARCHAR ", 4, 8, -3, 40, 0, 0, true, false},
        {"ABC", "LONGBITS", "LONGVAR ", 4, 8, -4, 32700, 0, 0, false, false},
        {"FIN", "WHOLE", "DECIMAL ", 6, 28, 3, 11, 9, 0, true, true},
        {"FIN", "MONEY", "DECIMAL ", 6, 27, 3, 11, 9, 2, true, true},
        {"FIN", "COUNT", "INTEGER ", 6, 22, 4, 4, 0, 0, true, true},
        {"ABC", "NOTE", "CLOB    ", 9, 70, -99, 1048576, 0, 0, false, false},
        {"ABC", "ODD", "XML     ", 99, 199, 0, 10, 0, 0, false, false},
    };
    for (const Case& k : cases) {
        Fresh();
        ASSERT_EQ(Get(k.schema, k.name), 0) << k.name << " " << Edata().Token1;
        EXPECT_STREQ(rec.BaseName, k.base) << k.name;
        EXPECT_EQ(rec.Class, k.cls) << k.name;
        EXPECT_EQ(rec.Datatype, k.type) << k.name;
        EXPECT_EQ(rec.DBMSIntType, k.itype) << k.name;
        EXPECT_EQ(rec.Length, k.length) << k.name;
        EXPECT_EQ(rec.Precision, k.prec) << k.name;
        EXPECT_EQ(rec.Scale, k.scale) << k.name;
        EXPECT_EQ(rec.Compare, k.compare) << k.name;
        EXPECT_EQ(rec.Signed, k.isSigned) << k.name;
    }
    // Still the record of the last case, ABC.ODD.
    EXPECT_EQ(rec.Ccsid, 'E');

    // Not in the catalog: 7071, no DB2 error, no error record.
    Fresh();
    EXPECT_EQ(Get("FIN", "GONE"), 7071);
    EXPECT_STREQ(Edata().Token1, "Cid=FIN,Tbl=GONE");
    EXPECT_EQ(Traced("EXCP"), 0);
    // A DB2 error stays one.
    Fresh();
    vymdb2rt::InjectFault({"RX0CD229", 72, SQLRT_SELECT_INTO, 1, -904, "57011"});
    EXPECT_EQ(Get("FIN", "MONEY"), 7500);
    // Names over the host variables: 7071 without a statement.
    Fresh();
    // FINANCIAL has nine characters, one more than the eight a schema is padded to; MONEY fits, so
    // the schema alone causes the refusal.
    EXPECT_EQ(Get("FINANCIAL", "MONEY"), 7071);
    EXPECT_EQ(Statements(), 0);
}

TEST_F(MvsUdt, ListsByExactOrPatternSchemaAndName)
{
    struct Case {
        const char* cid;
        const char* name;
        // Mode 0 takes both names exactly, 1 a schema pattern, 2 a name pattern, 3 both as
        // patterns. An exact schema is sent padded to eight, a pattern as given, since trailing
        // blanks would become part of what it matches. In mode 0 the underscore of M_NEY is an
        // ordinary character, so MONEY is not found.
        int16_t mode;
        int16_t rc;
        std::vector<std::string> list;
        const char* sent;
    } cases[] = {
        {"ABC", "BITS", 0, 0, {"ABC.BITS"}, "cname='ABC     ', tname='BITS'"},
        {"AB%", "BITS", 1, 0, {"ABC.BITS"}, "cname='AB%', tname='BITS'"},
        {"FIN", "%O%", 2, 0, {"FIN.COUNT", "FIN.MONEY", "FIN.WHOLE"}, "cname='FIN     ', tname='%O%'"},
        {"%", "%BITS", 3, 0, {"ABC.BITS", "ABC.LONGBITS", "ABC.VARBITS"}, "cname='%', tname='%BITS'"},
        {"FIN", "M_NEY", 0, 7071, {}, "cname='FIN     ', tname='M_NEY'"},
    };
    for (const Case& k : cases) {
        Fresh();
        CSS_ULCtlRec l{};
        l.hListHeap = heap;
        l.SelMode = k.mode;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", k.cid);
        std::snprintf(l.UdtName, sizeof l.UdtName, "%s", k.name);
        EXPECT_EQ(MvsULst(conn, &l), k.rc) << k.cid << "." << k.name;
        std::vector<std::string> got;
        for (const s_CSSUdtList* e = l.pUdtList; e; e = e->pNext)
            got.push_back(std::string(e->CreatorID) + "." + e->Name);
        EXPECT_EQ(got, k.list) << k.cid << "." << k.name;
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(k.list.size()));
        // Each mode has its own section, 83 to 86; mode 2 runs section 85.
        EXPECT_EQ(Inputs(83 + k.mode), std::vector<std::string>{k.sent});
    }
    // In turn: a schema of nine characters, a name of nineteen counting its wildcard, and a mode
    // beyond 3.
    for (auto [c, n, m] : {std::tuple{"ABCDEFGHI", "BITS", 1}, std::tuple{"ABC", "NINETEEN_CHARACTER%", 2},
                           std::tuple{"ABC", "BITS", 4}}) {
        Fresh();
        CSS_ULCtlRec l{};
        l.hListHeap = heap;
        l.SelMode = static_cast<int16_t>(m);
        std::snprintf(l.CidName, sizeof l.CidName, "%s", c);
        std::snprintf(l.UdtName, sizeof l.UdtName, "%s", n);
        EXPECT_EQ(MvsULst(conn, &l), 7071) << c << "." << n;
        EXPECT_EQ(Statements(), 0);
    }
}

// A fault at each FETCH of the type list: a DB2 error with no count, and
// the next request lists every type anew.
TEST_F(MvsUdt, AFaultAtEachFetchOfTheListAndTheNextReadsAnew)
{
    const auto list = [&](CSS_ULCtlRec* l) {
        *l = CSS_ULCtlRec{};
        l->hListHeap = heap;
        l->SelMode = 2;
        std::snprintf(l->CidName, sizeof l->CidName, "FIN");
        // The doubled percent signs are printf escapes; the pattern stored is %O%, which matches
        // three types in FIN.
        std::snprintf(l->UdtName, sizeof l->UdtName, "%%O%%");
        return MvsULst(conn, l);
    };
    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE("fetch " + std::to_string(call));
        Fresh();
        vymdb2rt::InjectFault({"RX0CD229", 85, SQLRT_FETCH, call, -904, "57011"});
        CSS_ULCtlRec l;
        EXPECT_EQ(list(&l), 7500);
        EXPECT_STREQ(Edata().Token1, "SQL Error=-904");
        // Holds for the later calls too, where earlier fetches had already succeeded: a list cut
        // short reports no partial count.
        EXPECT_EQ(l.NumRecs, 0);
        Fresh();
        ASSERT_EQ(list(&l), 0) << Edata().Token1;
        EXPECT_EQ(l.NumRecs, 3);
    }
}

TEST_F(MvsUdt, InternaliseAndDataDefinitionTakeTheReleasePart)
{
    Fresh();
    ASSERT_EQ(Get("ABC", "BITS"), 0);
    s_CSSIntUdt udt{};
    // Set by hand before the call, as the data definition step below reads it from udt.
    udt.Compare = rec.Compare;
    EXPECT_EQ(MvsIntUDT(&udt, &rec, 7), 0);
    EXPECT_EQ(udt.SubType, 'B');
    EXPECT_EQ(udt.Ccsid, 'E');
    s_CSSDDL_Datatype d{};
    EXPECT_EQ(MvsDdlUDT(&udt, &d, 3), 0);
    // A reference into d, so the check after the second MvsDdlUDT call sees the rewritten value
    // without fetching the part again.
    const s_Db2MVS61_Udt& m = MvsDdlUdt(&d)->MVS61;
    EXPECT_EQ(std::string({m.Compare, m.ForBit, m.Ccsid}), "YBE");
    // Only the comparable flag changes, which turns the Y of the first result into N.
    udt.Compare = 0;
    EXPECT_EQ(MvsDdlUDT(&udt, &d, 0), 0);
    EXPECT_EQ(m.Compare, 'N');
}

}  // namespace

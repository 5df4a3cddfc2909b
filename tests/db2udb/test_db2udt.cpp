// test_db2udt - the DB2 UDB driver's distinct types over the mirror with the
// types script: a type's source type classified through the release's data
// type table, the list by patterns, the internalise and data definition hooks.
#include "cssddl.h"
#include "db2drv.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the distinct type calls against a data type table made here, so the expected classes depend
// on these rows alone. The environment gets only a raw pointer to the anchor, and the anchor one
// into the vector, so both must outlive their use and the vector must not grow after SetUp.
class Db2Udt : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        // The last number of each row comes back as the type's Compare. GRAPHIC carries the end
        // row's class and code on purpose: its own -95 and Compare 1 show that a named row was
        // matched.
        types = {Db2TypeRow("INTEGER", 6, 22, 4, 1),      Db2TypeRow("DECIMAL", 6, 27, 3, 1),  Db2TypeRow("CHAR", 1, 1, 1, 1),
                 Db2TypeRow("VARCHAR", 3, 3, 12, 1),      Db2TypeRow("LONG VARCHAR", 3, 3, -1, 0), Db2TypeRow("CLOB", 9, 70, -99, 0),
                 Db2TypeRow("GRAPHIC", 99, 199, -95, 1),  s_CSSInt_DBMS_DataType{}};
        types.back() = s_CSSInt_DBMS_DataType{};
        // The end row answers for a source type the table does not name; its other fields stay
        // zero.
        types.back().DClass = 99;
        types.back().DCode = 199;
        anchor = std::make_unique<CSS_DescBlk>();
        anchor->pDTablesDbms[DBMSDLLVER_DB2UDB_0720] = types.data();
        ASSERT_EQ(env->EnvSetCompDB(0, KQT_COMP_CSS, anchor.get()), 0);
        RunScript("types.sql");
        fin.pCIDName = "FIN";
    }
    void TearDown() override
    {
        // Unhooked while the anchor still exists, since the members are destroyed only after
        // TearDown.
        env->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        Db2Tbl::TearDown();
    }
    // Reads one type by owner and name. The record is zeroed first, so no value of an earlier read
    // can pass for a result.
    int16_t Type(s_CSS_IntCID* owner, const char* name, CSS_UdtRec* u)
    {
        std::memset(u, 0, sizeof *u);
        u->pCid = owner;
        std::snprintf(u->Name, sizeof u->Name, "%s", name);
        return Db2GUdt(conn, u);
    }
    std::vector<s_CSSInt_DBMS_DataType> types;
    std::unique_ptr<CSS_DescBlk> anchor;
    s_CSS_IntCID fin{};
};

TEST_F(Db2Udt, SourceTypesClassifiedByTheDataTypeTable)
{
    // The table row is only the start. CHAR's 1, 1, 1 becomes 2, 7, -2 with subtype 'B' for BITS;
    // the one DECIMAL row gives 27 for MONEY but 28 for WHOLE, and the length is the precision
    // plus 2: 9 gives 11.
    struct Case {
        s_CSS_IntCID* owner;
        const char* name;
        const char* base;
        int cls, datatype, dbmsType, length, precision;
        char sub;
        int compare, sign;
    } cases[] = {
        {&fin, "COUNT", "INTEGER", 6, 22, 4, 4, 0, 0, 1, 1},
        {&fin, "MONEY", "DECIMAL", 6, 27, 3, 11, 9, 0, 1, 1},
        {&fin, "WHOLE", "DECIMAL", 6, 28, 3, 11, 9, 0, 1, 1},
        {&cid, "BITS", "CHAR", 2, 7, -2, 10, 0, 'B', 1, 0},
        {&cid, "VARBITS", "VARCHAR", 4, 8, -3, 40, 0, 'B', 1, 0},
        {&cid, "LONGBITS", "LONG VARCHAR", 4, 8, -4, 32700, 0, 'B', 0, 0},
        {&cid, "NOTE", "CLOB", 9, 70, -99, 1048576, 0, 0, 0, 0},
        {&cid, "WIDE", "GRAPHIC", 99, 199, -95, 10, 0, 0, 1, 0},
    };
    for (const Case& k : cases) {
        CSS_UdtRec u;
        ASSERT_EQ(Type(k.owner, k.name, &u), 0) << k.name << " " << Edata().Token1;
        std::string base(k.base);
        // The name comes back blank-padded to 18 characters, and the string comparison counts
        // those blanks.
        base.resize(18, ' ');
        EXPECT_EQ(std::string(u.BaseName), base) << k.name;
        EXPECT_EQ(u.Class, k.cls) << k.name;
        EXPECT_EQ(u.Datatype, k.datatype) << k.name;
        EXPECT_EQ(u.DBMSIntType, k.dbmsType) << k.name;
        EXPECT_EQ(u.Length, k.length) << k.name;
        EXPECT_EQ(u.Precision, k.precision) << k.name;
        EXPECT_EQ(u.SubType, k.sub) << k.name;
        EXPECT_EQ(int{u.Compare}, k.compare) << k.name;
        EXPECT_EQ(int{u.Signed}, k.sign) << k.name;
    }
}

TEST_F(Db2Udt, MissingTypeIsADbmsErrorAndAnUnknownSourceTheEndRow)
{
    CSS_UdtRec u;
    EXPECT_EQ(Type(&fin, "NOPE", &u), DB2_DBMS_ERROR);
    // SQL code 100 means no row; here it is reported as a database error, not as DB2_NOT_FOUND.
    EXPECT_STREQ(Edata().Token1, "SQL Error=100");

    using V = vymdb2rt::Value;
    // XML has no row in the table, so the read succeeds with the end row's 99 and 199.
    vymdb2rt::Script("RU0R2530", 37, {}, {{V{std::string("XML")}, V{int64_t{5}}, V{int64_t{0}}, V{int64_t{1208}}}});
    ASSERT_EQ(Type(&fin, "ODD", &u), 0) << Edata().Token1;
    EXPECT_EQ(u.Class, 99);
    EXPECT_EQ(u.Datatype, 199);
    EXPECT_EQ(u.DBMSIntType, 0);
    EXPECT_EQ(u.Compare, 0);
}

TEST_F(Db2Udt, ListByPatternsPaddedCreatorAndNoneIs7071)
{
    // The mode tells which name is a pattern: 1 the creator, 2 the type name, 3 both. Each has its
    // own statement, section 95 plus the mode.
    struct Case {
        const char* cid;
        const char* name;
        int16_t mode;
        int section;
        std::vector<std::string> names;
    } cases[] = {
        {"FIN", "MONEY", 0, 95, {"FIN.MONEY"}},
        {"F%", "MONEY", 1, 96, {"FIN.MONEY"}},
        {"FIN", "%", 2, 97, {"FIN.COUNT", "FIN.MONEY", "FIN.WHOLE"}},
        {"%", "%BITS", 3, 98, {"ABC.BITS", "ABC.LONGBITS", "ABC.VARBITS"}},
    };
    for (const Case& k : cases) {
        vymdb2rt::Reset();
        CSS_ULCtlRec l{};
        l.hListHeap = heap;
        l.SelMode = k.mode;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", k.cid);
        std::snprintf(l.UdtName, sizeof l.UdtName, "%s", k.name);
        ASSERT_EQ(Db2ULst(conn, &l), 0) << k.cid << "." << k.name << " " << Edata().Token1;
        std::vector<std::string> got;
        for (s_CSSUdtList* e = l.pUdtList; e; e = e->pNext)
            got.push_back(std::string(e->CreatorID) + "." + e->Name);
        EXPECT_EQ(got, k.names);
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(k.names.size()));
        EXPECT_GT(Statements(k.section), 0) << k.section;
    }
    CSS_ULCtlRec none{};
    none.hListHeap = heap;
    std::snprintf(none.CidName, sizeof none.CidName, "XYZ");
    // The doubled sign is printf's escape; the pattern is T%.
    std::snprintf(none.UdtName, sizeof none.UdtName, "T%%");
    none.SelMode = 2;
    EXPECT_EQ(Db2ULst(conn, &none), DB2_NOT_FOUND);
    // The creator appears padded to 8 characters, the pattern as given.
    EXPECT_STREQ(Edata().Token1, "Cid=XYZ     ,Tbl=T%");
    EXPECT_EQ(none.NumRecs, 0);
}

TEST_F(Db2Udt, InternaliseAndDataDefinitionCarryTheSubType)
{
    CSS_UdtRec u;
    ASSERT_EQ(Type(&cid, "BITS", &u), 0);
    s_CSSIntUdt cached{};
    cached.pCid = &cid;
    cached.pName = "BITS";
    EXPECT_EQ(Db2IntUDT(&cached, &u, 0), 0);
    EXPECT_EQ(cached.SubType, 'B');
    // Compare becomes the 'Y' or 'N' of the first area byte, the subtype letter the second; a
    // zeroed type gives 'N' and a zero byte.
    cached.Compare = 1;
    s_CSSDDL_Datatype ddl{};
    EXPECT_EQ(Db2DdlUDT(&cached, &ddl, 0), 0);
    EXPECT_EQ(ddl.DbmsData.Area[0], 'Y');
    EXPECT_EQ(ddl.DbmsData.Area[1], 'B');
    s_CSSIntUdt plain{};
    s_CSSDDL_Datatype ddl2{};
    EXPECT_EQ(Db2DdlUDT(&plain, &ddl2, 0), 0);
    EXPECT_EQ(ddl2.DbmsData.Area[0], 'N');
    EXPECT_EQ(ddl2.DbmsData.Area[1], 0);
}

}  // namespace

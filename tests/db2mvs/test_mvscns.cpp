// test_mvscns - the name space check of a DB2 for MVS catalog (CNSp): each
// object type's probes and the type found, names DB2 for MVS cannot hold
// free without a probe, an index or trigger found naming its table, a
// trigger's flags, a function's parameter count read safely, types without
// names or not handled, a failed probe reported under the member's title.
#include "mvsdrv.h"

namespace {

class MvsCns : public MvsTest {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        RunScript("namespace.sql");
        RunScript("types.sql");
    }
    int16_t Check(uint8_t type, const char* cid, const char* name, const char* qual = "", const char* qualCid = nullptr)
    {
        rec = CSS_CNS_CtlRec{};
        std::memset(conflictCid, 0, sizeof conflictCid);
        std::memset(conflictName, 0, sizeof conflictName);
        rec.pCreatorID = cid;
        rec.pObjectName = name;
        rec.pObjectQualifier = qual;
        rec.pQualifierCreator = qualCid ? qualCid : cid;
        rec.pConflictCreator = conflictCid;
        rec.pConflictObjectName = conflictName;
        rec.ucObjectType = type;
        rec.ucObjectTypeFound = 0xEE;   // written by every check
        rec.ucRefEntity = 0xEE;
        return MvsCNSp(conn, &rec);
    }
    CSS_CNS_CtlRec rec{};
    char conflictCid[CSS_NAME_LEN]{};
    char conflictName[CSS_NAME_LEN]{};
};

TEST_F(MvsCns, EachTypesProbesAndTheTypeFound)
{
    struct Case {
        uint8_t type;
        const char* cid;
        const char* name;
        const char* qual;
        const char* qualCid;
        int16_t rc;
        uint8_t found;
        uint8_t ref;
        const char* conflict;   // creator.name of a dependent object's table
        uint8_t flags;
        int probes;             // statements besides the package sets; -1: any
    } cases[] = {
        {1, "ABC", "BigOrders", "", nullptr, 0, 2, 0, ".", 0, 1},      // a view under type 1: 7022 from catalog services
        {1, "ABC", "Orders", "", nullptr, 0, 1, 0, ".", 0, 1},
        {2, "ABC", "TempOrd", "", nullptr, 0, 1, 0, ".", 0, 1},       // 'G' counts as a table
        {28, "ABC", "AuxOrd", "", nullptr, 0, 28, 0, ".", 0, 1},      // 'X'
        {13, "ABC", "OrdAlias", "", nullptr, 7021, 0, 0, ".", 0, 2},
        {1, "ABC", "OrdSyn", "", nullptr, 0, 14, 0, ".", 0, 2},       // free as a table, a synonym's
        {1, "ABC", "Oddity", "", nullptr, 7023, 0, 0, ".", 0, 1},     // a letter no type has
        {1, "ABC", "Free", "", nullptr, 7021, 0, 0, ".", 0, 2},
        {1, "ABC", "NINETEEN_CHARACTERS", "", nullptr, 7021, 0, 0, ".", 0, 0},
        {14, "ABCDEFGHI", "Orders", "", nullptr, 7021, 0, 0, ".", 0, 0},
        {6, "FIN", "MONEY", "", nullptr, 0, 6, 0, ".", 0, 1},
        {6, "FIN", "GONE", "", nullptr, 7021, 0, 0, ".", 0, 1},
        // an index on another table, then on its own
        {8, "ABC", "Orders", "LinesIx", "IXC", 0, 8, 1, "ABC.Lines", 0, 1},
        {8, "ABC", "Lines", "LinesIx", "IXC", 0, 8, 1, "ABC.Lines", 0, 1},
        {8, "ABC", "Lines", "NoSuchIx", "IXC", 7021, 0, 1, ".", 0, 1},
        {8, "ABC", "Lines", "INDEX_OF_NINETEEN_C", "IXC", 7021, 0, 1, ".", 0, 0},
        // triggers: after update for each row, before delete for each statement
        {12, "ABC", "Orders", "OrdUpd", "TRC", 0, 12, 1, "ABC.Orders", 0x32, 1},
        {12, "ABC", "Orders", "OrdDel", "TRC", 0, 12, 1, "ABC.Orders", 0x49, 1},
        {12, "ABC", "Orders", "OrdUpd", "TRCREATOR", 7021, 0, 1, ".", 0, 0},
        // a check, then a relationship under the check's name space
        {7, "ABC", "Orders", "IdPos", nullptr, 0, 7, 0, ".", 0, 1},
        {7, "ABC", "Orders", "OrdPar", nullptr, 0, 10, 0, ".", 0, 2},
        {7, "ABC", "Orders", "NoSuchCheck", nullptr, 7021, 0, 0, ".", 0, 1},   // over 8: no relationship probe
        {10, "ABC", "Orders", "OrdPar", nullptr, 0, 10, 0, ".", 0, 1},
        {10, "ABC", "Orders", "IdPos", nullptr, 0, 7, 0, ".", 0, 2},
        {10, "ABC", "Orders", "LongRelName", nullptr, 7021, 0, 0, ".", 0, 1},   // checks only
        // functions by their parameter count, procedures by any routine
        {15, "ABC", "Concat", "2", nullptr, 0, 15, 0, ".", 0, 1},
        {15, "ABC", "Concat", " +3", nullptr, 0, 15, 0, ".", 0, 1},
        {15, "ABC", "Concat", "4", nullptr, 7021, 0, 0, ".", 0, 1},
        {15, "ABC", "Concat", "31", nullptr, 7021, 0, 0, ".", 0, 0},
        {15, "ABC", "Concat", "-1", nullptr, 7021, 0, 0, ".", 0, 0},
        {15, "ABC", "Concat", "99999999999999999999", nullptr, 7021, 0, 0, ".", 0, 0},
        {15, "ABC", "Restock", "abc", nullptr, 7021, 0, 0, ".", 0, 1},   // no number: 0 parameters
        {16, "ABC", "Concat", "", nullptr, 0, 16, 0, ".", 0, 1},        // a procedure name held by functions
        {16, "ABC", "Restock", "", nullptr, 0, 16, 0, ".", 0, 1},
        {16, "ABC", "Nothing", "", nullptr, 7021, 0, 0, ".", 0, 1},
        // table spaces of a database, storage groups
        {18, "DSNDB04", "ORDERS", "", nullptr, 0, 18, 0, ".", 0, 1},
        {18, "DSNDB04", "LINES", "", nullptr, 0, 18, 0, ".", 0, 1},
        {18, "VYMDB", "VYMTS", "", nullptr, 7021, 0, 0, ".", 0, 1},   // no space shared by the tables
        {18, "DSNDB04", "ORDERSNIN", "", nullptr, 7021, 0, 0, ".", 0, 0},
        {22, "", "SYSDEFLT", "", nullptr, 0, 22, 0, ".", 0, 1},
        {22, "", "VYMSG", "", nullptr, 0, 22, 0, ".", 0, 1},
        {22, "", "NOGROUP", "", nullptr, 7021, 0, 0, ".", 0, 1},
        {22, "", "NINECHARS", "", nullptr, 7021, 0, 0, ".", 0, 0},
        // no names, not handled
        {9, "ABC", "Orders", "", nullptr, 7024, 0, 0, ".", 0, 0},
        {11, "ABC", "Orders", "", nullptr, 7024, 0, 0, ".", 0, 0},
    };
    for (const Case& k : cases) {
        Fresh();
        const std::string what = std::to_string(k.type) + " " + k.cid + "." + k.name + " " + k.qual;
        EXPECT_EQ(Check(k.type, k.cid, k.name, k.qual, k.qualCid), k.rc) << what;
        EXPECT_EQ(rec.ucObjectTypeFound, k.found) << what;
        EXPECT_EQ(rec.ucRefEntity, k.ref) << what;
        EXPECT_EQ(std::string(conflictCid) + "." + conflictName, k.conflict) << what;
        EXPECT_EQ(rec.ucFlags, k.flags) << what;
        const int sets = k.probes ? 2 * k.probes : 0;
        EXPECT_EQ(Statements(), k.probes + sets) << what;
        EXPECT_EQ(Traced("EXCP"), 0) << what;
        EXPECT_EQ(Traced("STDX", "CSSDB2V0610CNSp", "Success"), 1) << what;
    }
}

TEST_F(MvsCns, TypesNotHandledRunNoProbe)
{
    for (uint8_t type : {0, 3, 4, 5, 17, 19, 20, 21, 23, 27, 29, 200}) {
        Fresh();
        EXPECT_EQ(Check(type, "ABC", "Orders"), 7023) << int(type);
        EXPECT_EQ(rec.ucObjectTypeFound, 0);
        EXPECT_EQ(Statements(), 0) << int(type);
    }
}

TEST_F(MvsCns, TheParameterCountSent)
{
    struct Case {
        const char* qual;
        const char* sent;
    } cases[] = {{"abc", "0"}, {"  2x", "2"}, {"0000000000000000000000030", "30"}, {"-0", "0"}};
    for (const Case& k : cases) {
        Fresh();
        Check(15, "ABC", "Concat", k.qual);
        EXPECT_EQ(Inputs(60).size(), 0u);   // a singleton select: no OPEN
        bool seen = false;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            if (e.section == 60) {
                seen = true;
                EXPECT_NE(e.inputs.find(std::string("parcount=") + k.sent), std::string::npos) << k.qual << " " << e.inputs;
            }
        EXPECT_TRUE(seen) << k.qual;
    }
}

TEST_F(MvsCns, AFailedProbeIsReportedAsCheckNameSpaceFailure)
{
    struct Case {
        uint8_t type;
        const char* name;
        const char* qual;
        int section;
    } cases[] = {{1, "Orders", "", 53}, {1, "Free", "", 54}, {8, "Orders", "LinesIx", 57}, {16, "Concat", "", 61}};
    for (const Case& k : cases) {
        Fresh();
        const int before = VymSysErrCount();
        vymdb2rt::InjectFault({kPkg, k.section, SQLRT_SELECT_INTO, 1, -904, "57011"});
        EXPECT_EQ(Check(k.type, "ABC", k.name, k.qual, k.type == 8 ? "IXC" : nullptr), 7500) << k.section;
        EXPECT_EQ(rec.ucObjectTypeFound, 0) << k.section;
        EXPECT_STREQ(Edata().Token1, "SQL Error=-904");
        EXPECT_EQ(Edata().RetCode, 7500);
        EXPECT_EQ(VymSysErrCount(), before + 1) << k.section;
        EXPECT_STREQ(VymLastSysErrTitle(), "CheckNameSpace Failure");
        EXPECT_EQ(Traced("EXCP", "CSSDB2V0610CNSp", "Error Exit"), 1) << k.section;
        EXPECT_EQ(Traced("STDX", "CSSDB2V0610CNSp", "Success"), 0) << k.section;
        EXPECT_EQ(PackageSets().back(), "NULLID  ");
    }
}

}  // namespace

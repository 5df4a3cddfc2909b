// test_mvsals - the aliases of a DB2 for MVS catalog (GSyn, YLst, DdlALS):
// an alias's target and its kind, a remote target not asked for its kind,
// an alias not in the catalog answered 7071 with the record as it was, a
// synonym never read; the alias list by patterns, aliases only, a location
// whose first byte is not ASCII, a fault in the middle of the list.
#include "cssd2mv.h"
#include "mvsdrv.h"

namespace {

// Runs the driver's alias get, alias list and alias data definition calls against a mirror that
// SetUp fills from a script, and checks the answers along with the statements behind them. Get and
// List build a request, call the driver and leave the outcome in rec or lst, which the test then
// reads. Tests call Fresh before a get or list, so that the error area, the traces and the
// statement log that Ran, Inputs and Statements read start empty. Section 73 reads an alias, 74
// the kind of its target, and 75 to 78 the list.
class MvsAls : public MvsTest {
protected:
    void SetUp() override
    {
        // The base comes first: it makes the connection whose mirror RunScript then writes to.
        MvsTest::SetUp();
        RunScript("aliases.sql");
    }
    // The record is cleared on entry, so whatever a test finds in it beyond SubType, Owner and
    // Name came from this call. A name too long for its field would be cut by snprintf.
    int16_t Get(const char* owner, const char* name, char subType = 'A')
    {
        rec = s_CSS_SynRec{};
        rec.SubType = subType;
        std::snprintf(rec.Owner, sizeof rec.Owner, "%s", owner);
        std::snprintf(rec.Name, sizeof rec.Name, "%s", name);
        return MvsGSyn(conn, &rec);
    }
    int16_t List(const char* cid, const char* name, int16_t recType = 2)
    {
        lst = s_CSS_YLCtlRec{};
        lst.hListHeap = heap;
        lst.RecType = recType;
        // Bit 1 stands for a pattern in the creator, bit 2 for one in the name. The list section
        // is 75 plus this mode: ABC with On% gives 2 and so section 77, while % with %Al% gives 3
        // and section 78.
        lst.SelMode = static_cast<int16_t>((std::strpbrk(cid, "%_") ? 1 : 0) + (std::strpbrk(name, "%_") ? 2 : 0));
        std::snprintf(lst.CidName, sizeof lst.CidName, "%s", cid);
        std::snprintf(lst.SynName, sizeof lst.SynName, "%s", name);
        return MvsYLst(conn, &lst);
    }
    // The list as "creator.name>target.name:remote".
    std::vector<std::string> Listed() const
    {
        // Rows keep the order of the chain, so comparing the result also checks the driver's sort
        // order.
        std::vector<std::string> out;
        for (const s_CSSSynList* e = lst.pSynList; e; e = e->pNext) {
            out.push_back(std::string(e->CreatorID) + "." + e->Name + ">" + e->RefCreatorID + "." + e->RefName + ":" +
                          e->Remote);
            EXPECT_EQ(e->SubType, 'A');
            EXPECT_EQ(e->Public, 'N');
        }
        return out;
    }
    // Counts log entries of whatever call type, where Inputs takes just the opens of a cursor.
    static int Ran(int section)
    {
        int n = 0;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            n += e.section == section;
        return n;
    }
    s_CSS_SynRec rec{};
    s_CSS_YLCtlRec lst{};
};

// A target that is itself an alias answers 14 and is not followed: OnAlias gives OnTable, not
// Orders. An auxiliary table and a dropped target both answer 127.
TEST_F(MvsAls, TargetsAndTheirKinds)
{
    struct Case {
        const char* name;
        const char* refOwner;
        const char* refName;
        int16_t refType;
    } cases[] = {
        {"OnTable", "ABC", "Orders", 1},   {"OnView", "ABC", "BigOrders", 2}, {"OnAlias", "ABC", "OnTable", 14},
        {"OnAux", "ABC", "AuxOrd", 127},   {"OnGone", "ABC", "Dropped", 127},
    };
    for (const Case& k : cases) {
        Fresh();
        ASSERT_EQ(Get("ABC", k.name), 0) << k.name << " " << Edata().Token1;
        EXPECT_STREQ(rec.Owner, "ABC") << k.name;
        EXPECT_STREQ(rec.Name, k.name);
        EXPECT_STREQ(rec.RefOwner, k.refOwner) << k.name;
        EXPECT_STREQ(rec.RefName, k.refName) << k.name;
        EXPECT_STREQ(rec.RefLName, "") << k.name;
        EXPECT_EQ(rec.RefType, k.refType) << k.name;
        EXPECT_EQ(rec.Public, 'N') << k.name;
        EXPECT_EQ(rec.DBMSIntId, 0);
        EXPECT_EQ(rec.RefIntId, 0);
        // The kind is asked once even where the target is gone, so 127 here is the outcome of a
        // lookup, unlike for a remote target.
        EXPECT_EQ(Ran(74), 1) << k.name;
        EXPECT_EQ(Traced("EXCP"), 0) << k.name;
    }
}

TEST_F(MvsAls, ARemoteTargetIsNotAskedItsKind)
{
    Fresh();
    ASSERT_EQ(Get("ABC", "Far"), 0);
    EXPECT_STREQ(rec.RefOwner, "FARC");
    EXPECT_STREQ(rec.RefName, "Stock");
    EXPECT_STREQ(rec.RefLName, "FARAWAY");
    EXPECT_EQ(rec.RefType, 127);
    EXPECT_EQ(Ran(73), 1);
    EXPECT_EQ(Ran(74), 0);
}

TEST_F(MvsAls, AnAliasNotInTheCatalogIsNotFoundAndTheRecordKept)
{
    // A table is no alias; neither is a name no row has.
    for (const char* name : {"Gone", "Orders"}) {
        Fresh();
        EXPECT_EQ(Get("ABC", name), 7071) << name;
        EXPECT_EQ(Edata().ExtCode, 7071);
        EXPECT_STREQ(rec.Owner, "ABC");
        EXPECT_STREQ(rec.Name, name);
        EXPECT_STREQ(rec.RefOwner, "");
        EXPECT_STREQ(rec.RefName, "");
        EXPECT_EQ(rec.RefType, 0);
        EXPECT_EQ(Traced("EXCP"), 0) << name;
        EXPECT_EQ(Ran(74), 0);
    }
    // Names no catalog holds: refused before any statement.
    Fresh();
    // The creator has nine characters and the name below nineteen. With no Fresh between the two
    // calls, the one count of statements covers both.
    EXPECT_EQ(Get("ABCDEFGHI", "OnTable"), 7071);
    EXPECT_EQ(Get("ABC", "A_NAME_OF_NINETEEN9"), 7071);
    EXPECT_EQ(Statements(), 0);
}

TEST_F(MvsAls, ASynonymIsNeverReadAndTheErrorAreaStays)
{
    Fresh();
    // Values are planted after Fresh, which would wipe them. A missing alias writes 7071 to
    // ExtCode, but a synonym request returns 7071 and must leave these three as they are.
    Edata().ExtCode = 1234;
    Edata().RetCode = 55;
    KqtSetToken(Edata().Token1, "earlier");
    EXPECT_EQ(Get("ABC", "OnTable", 'S'), 7071);
    EXPECT_EQ(Statements(), 0);
    EXPECT_EQ(Traced("EXCP"), 0);
    EXPECT_EQ(Edata().ExtCode, 1234);
    EXPECT_EQ(Edata().RetCode, 55);
    EXPECT_STREQ(Edata().Token1, "earlier");
    EXPECT_STREQ(rec.RefName, "");
}

TEST_F(MvsAls, TheListByPatternsAliasesOnly)
{
    struct Case {
        const char* cid;
        const char* name;
        int section;
        std::vector<std::string> rows;
    } cases[] = {
        {"ABC", "Far", 75, {"ABC.Far>FARC.Stock:Y"}},
        {"%", "High", 76, {"ZED.High>ABC.Lines:N"}},   // a location past ASCII is not remote
        {"ABC", "On%", 77,
         {"ABC.OnAlias>ABC.OnTable:N", "ABC.OnAux>ABC.AuxOrd:N", "ABC.OnGone>ABC.Dropped:N", "ABC.OnTable>ABC.Orders:N",
          "ABC.OnView>ABC.BigOrders:N"}},
        {"%", "%Al%", 78, {"ABC.OnAlias>ABC.OnTable:N"}},
    };
    for (const Case& k : cases) {
        Fresh();
        ASSERT_EQ(List(k.cid, k.name), 0) << k.name << " " << Edata().Token1;
        EXPECT_EQ(Listed(), k.rows) << k.name;
        EXPECT_EQ(lst.NumRecs, 0) << k.name;   // catalog services counts the chain
        // The names go as given: an exact creator is not padded.
        EXPECT_EQ(Inputs(k.section), std::vector<std::string>{"cname='" + std::string(k.cid) + "', tname='" + k.name + "'"}) << k.name;
    }
    // Both kinds asked: the aliases.
    Fresh();
    // RecType works as bits: 2 asks for aliases, 1 for the other kind, so 3 asks for both and
    // still gives the one alias.
    ASSERT_EQ(List("ABC", "Far", 3), 0);
    EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(MvsAls, NoAliasesWantedOrNoneMatching)
{
    Fresh();
    EXPECT_EQ(List("ABC", "%", 1), 7071);
    // The token has empty names although ABC and % were passed; a search that ran and matched
    // nothing names both, as the next case shows.
    EXPECT_STREQ(Edata().Token1, "Cid=,Tbl=");
    for (int s = 75; s <= 78; ++s)
        EXPECT_EQ(Ran(s), 0);
    EXPECT_EQ(lst.pSynList, nullptr);

    Fresh();
    EXPECT_EQ(List("ABC", "Nothing%"), 7071);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nothing%");
    EXPECT_EQ(lst.pSynList, nullptr);

    Fresh();
    EXPECT_EQ(List("A_CREATOR", "%"), 7071);   // over 8: refused before any statement
    EXPECT_EQ(Statements(), 0);
}

TEST_F(MvsAls, AFaultInTheMiddleOfTheListIsNoSuccess)
{
    // Fetch 1 fails before a row has arrived, fetch 3 after two of the five, so a partly built
    // list must also end in 7500.
    for (int fetch : {1, 3}) {
        Fresh();
        vymdb2rt::InjectFault({kPkg, 77, SQLRT_FETCH, fetch, -904, "57011"});
        EXPECT_EQ(List("ABC", "On%"), 7500) << fetch;
        EXPECT_STREQ(Edata().Token1, "SQL Error=-904");
        EXPECT_EQ(PackageSets().back(), "NULLID  ");
        EXPECT_EQ(Traced("EXCP", "CSSDB2V0610YLst", "Error Exit"), 1);
    }
    Fresh();
    // The commit in Fresh closes the cursor the fault left open, and the same list then reads all
    // five rows from the start.
    EXPECT_EQ(List("ABC", "On%"), 0);
    EXPECT_EQ(Listed().size(), 5u);
    // Section 73 failing fails the get.
    Fresh();
    vymdb2rt::InjectFault({kPkg, 73, SQLRT_SELECT_INTO, 1, -904, "57011"});
    EXPECT_EQ(Get("ABC", "OnTable"), 7500);
    EXPECT_STREQ(rec.RefName, "");
}

TEST_F(MvsAls, DdlALSGivesTheLocation)
{
    s_CSS_IntCID cid{};
    cid.pCIDName = "ABC";
    s_CSSIntAls als{};
    als.pCid = &cid;
    als.pName = "Far";
    als.pLocation = "FARAWAY";
    s_CSSDDL_Alias ddl{};
    EXPECT_EQ(MvsDdlALS(&als, &ddl, 0), 0);
    // This compares addresses, not text: the definition holds the caller's own pointer, so the
    // location string must outlive it.
    EXPECT_EQ(MvsDdlAls(&ddl)->pLocation, als.pLocation);
    // The same ddl is used again, so a null location has to overwrite the earlier pointer.
    als.pLocation = nullptr;
    EXPECT_EQ(MvsDdlALS(&als, &ddl, 0), 0);
    EXPECT_EQ(MvsDdlAls(&ddl)->pLocation, nullptr);
}

}  // namespace

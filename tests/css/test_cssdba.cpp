// The DB alias and creator caches: aliases loaded from the directory,
// created, hidden, uncovered, changed and removed; lookups by sunk name; the
// catalog password kept out of the sink and the trace; creators folded by
// the alias's case rules.
#include "cssfix.h"

#include <string>

namespace {

// The tests call the cache's entry points and read the outcome back from the alias chain at a, the
// error area, the hold count in tb, and captured trace or system error counts. An alias reaches
// the cache either by Put and then CSSInitAllDBAlias, or straight from a record through
// CSSCreateDBAlias. A successful lookup leaves filters held, so a test ends it with
// CSSUnBindChain, or goes through Loc, which does so itself; the checks that CacheCnt is 0 catch a
// hold left behind. Pointers to entries are used after that release, which holds good only until
// the entry is removed.
class CssDbaTest : public CssIntTest {
protected:
    void SetUp() override
    {
        CssIntTest::SetUp();
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    }
    // A fatal gtest assertion leaves only the function it stands in, so a failed put is recorded
    // here while the calling test runs on.
    void Put(const DSS_DBAliasRec& rec) { ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0); }
    // Walks the whole chain, so an entry hidden behind a newer one of the same name counts too:
    // two creates of TWICE give 2.
    int Count()
    {
        int n = 0;
        for (s_CSS_IntDBAlias* e = a->pDBAliasList; e; e = e->pNext)
            ++n;
        return n;
    }
    // Gives back every hold before returning, so the caller can change the cache next. The check
    // is EXPECT because gtest's fatal form needs a void function; after a failed lookup the result
    // is null.
    s_CSS_IntDBAlias* Loc(const char* name, int16_t expect = 0)
    {
        s_CSS_IntDBAlias* dba = nullptr;
        EXPECT_EQ(CSSCacheLocDBA(name, &dba), expect) << name;
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return dba;
    }
    DSS_PubFunc* dss = nullptr;
};

TEST_F(CssDbaTest, AnEmptyDirectoryLoadsNothingAndSucceeds)
{
    // Capture has to start before the load: finding no records is answered with 0, and the only
    // sign of it is the EXCP record counted below.
    VymTrcCapture(1);
    EXPECT_EQ(CSSInitAllDBAlias(), 0);
    EXPECT_EQ(a->pDBAliasList, nullptr);
    // The unary plus hands gtest a plain integer value instead of the field itself.
    EXPECT_EQ(+a->DSSOpen, 1);
    EXPECT_EQ(CountTrace("EXCP", "No DBAlias Records in KQT Directory"), 1);
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(+tb->SrvRequest, 0);
}

TEST_F(CssDbaTest, OneRecordThatCannotBeKeptIsCountedAndTheOthersLoad)
{
    for (const char* name : {"ALPHA", "BETA", "GAMMA"})
        Put(AliasRec(name));
    VymSetTraceMask(KQT_COMP_CSS, 0x2);
    VymTrcCapture(1);
    // Armed after the puts and right before the load, so that count 1 falls on the load's own
    // first sink call. Of three records one then fails and two are added, as the STDX text says.
    VymFaultSet("MemSinkString", 1);   // the first record's name
    EXPECT_EQ(CSSInitAllDBAlias(), 0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(CountTrace("EXCP", "Create DBAlias rc=7058 diag=Name"), 1);
    EXPECT_EQ(CountTrace("STDX", "DBAlias Records Added=2 Failed=1"), 1);
    EXPECT_EQ(Edata().ExtCode, 0);   // each failure's area was cleared
    // GAMMA is not the record that failed, so finding it shows that the load went on past the
    // failure.
    EXPECT_NE(Loc("GAMMA"), nullptr);
    EXPECT_EQ(tb->CacheCnt, 0);
}

// Token1 is the reason text expected in the error area, compared as a whole, so the cut at 32
// characters is checked exactly.
struct LocCase {
    const char* Name;
    const char* Token1;
};

TEST_F(CssDbaTest, UnknownAliasesAnswer7004WithTheirReason)
{
    Put(AliasRec("KNOWN"));
    ASSERT_EQ(CSSInitAllDBAlias(), 0);
    const char* sunk = nullptr;
    // Sinking a name without creating an alias gets the lookup past the sink and down to the
    // chain, hence the different reason, "No List Entry".
    ASSERT_EQ(mem->MemSinkString("SUNKBUTNOALIAS", &sunk), 0);
    const LocCase cases[] = {
        {nullptr, "DBAlias Name Null"},
        {"", "DBAlias Name Null"},
        // Never sunk, so no alias can have it: the reason carries at most 32 characters.
        {"NEVER_SUNK_ANYWHERE_0123456789ABCDEFGHIJ", "DBAName=NEVER_SUNK_ANYWHERE_0123456789AB"},
        {"SUNKBUTNOALIAS", "No List Entry DBAName=SUNKBUTNOALIAS"},
    };
    int reports = VymSysErrCount();
    for (const LocCase& c : cases) {
        SCOPED_TRACE(c.Token1);
        // Starts from a non-null value, so the null check below proves that the lookup itself
        // cleared the result.
        s_CSS_IntDBAlias* dba = reinterpret_cast<s_CSS_IntDBAlias*>(this);
        EXPECT_EQ(CSSCacheLocDBA(c.Name, &dba), CSSERR_DBALIAS_UNKNOWN);
        EXPECT_EQ(dba, nullptr);
        EXPECT_EQ(Edata().ExtCode, CSSERR_DBALIAS_UNKNOWN);
        EXPECT_STREQ(Edata().Token1, c.Token1);
        EXPECT_EQ(Edata().RetCode, CSSERR_DBALIAS_UNKNOWN);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    }
    EXPECT_EQ(VymSysErrCount(), reports);   // the ordinary answer: not reported
}

TEST_F(CssDbaTest, ALookupKeepsTheCacheAndAliasChainHeldForTheOperation)
{
    Put(AliasRec("KNOWN"));
    ASSERT_EQ(CSSInitAllDBAlias(), 0);
    s_CSS_IntDBAlias* dba = nullptr;
    ASSERT_EQ(CSSCacheLocDBA("KNOWN", &dba), 0);
    // The lookup returns with both filters still held, so these checks must come before the
    // unbind.
    EXPECT_EQ(HoldOf(env, a->hCacheFilter), 'R');
    EXPECT_EQ(HoldOf(env, a->AccFilter), 'R');
    // pPrevDBAEle holds the address of the link that leads to the entry, not the entry itself;
    // that link is what has to be rewritten to take the entry off the chain.
    EXPECT_EQ(*tb->pPrevDBAEle, dba);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

TEST_F(CssDbaTest, ASecondEntryOfOneNameHidesTheFirstAndItsRemovalUncoversIt)
{
    DSS_DBAliasRec rec = AliasRec("TWICE");
    std::snprintf(rec.Description, sizeof rec.Description, "first");
    ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    std::snprintf(rec.Description, sizeof rec.Description, "second");
    ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    EXPECT_EQ(Count(), 2);
    EXPECT_STREQ(Loc("TWICE")->pDescription, "second");
    // Read after both creates, so that the step of 1 checked below belongs to the single removal.
    const int16_t instance = a->CacheInstance;
    ASSERT_EQ(CSSRemoveDBAlias("TWICE"), 0);
    EXPECT_EQ(Count(), 1);
    EXPECT_STREQ(Loc("TWICE")->pDescription, "first");
    EXPECT_EQ(a->CacheInstance, instance + 1);
    ASSERT_EQ(CSSRemoveDBAlias("TWICE"), 0);
    Loc("TWICE", CSSERR_DBALIAS_UNKNOWN);
    // Removing what is not there fails and is reported.
    int reports = VymSysErrCount();
    // Removal returns the general failure code and leaves the unknown-alias code in ExtCode,
    // whereas a plain lookup returns that code itself and reports nothing.
    EXPECT_EQ(CSSRemoveDBAlias("TWICE"), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(VymSysErrCount(), reports + 1);
    EXPECT_STREQ(VymLastSysErrTitle(), "Remove DBAlias Failure");
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(+tb->SrvRequest, 0);
}

TEST_F(CssDbaTest, SystemProcedureOwnersOfSybaseAndSqlServer)
{
    struct {
        char Type;
        const char* Qual;
        bool OnCreate;
        bool OnUpdate;   // an update sets it for Sybase only
    } cases[] = {{DBMS_SYBASE, "sp_", true, true},
                 {DBMS_MSSQL, "sp_", true, false},
                 {DBMS_MSSQL, "dbo", false, false},
                 {DBMS_ORACLE, "sp_", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.Type) + c.Qual);
        DSS_DBAliasRec rec = AliasRec("PROCS", c.Type, 15);
        std::snprintf(rec.StoredProcQual, sizeof rec.StoredProcQual, "%s", c.Qual);
        ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
        EXPECT_EQ(Loc("PROCS")->SybSysProc, c.OnCreate ? 1u : 0u);
        // Updates with the very record used for the create. For DBMS_MSSQL with "sp_" the flag
        // goes from 1 to 0 although no setting changed, while the qualifier text stays.
        ASSERT_EQ(CSSUpdateDBAlias(&rec), 0);
        EXPECT_EQ(Loc("PROCS")->SybSysProc, c.OnUpdate ? 1u : 0u);
        EXPECT_STREQ(Loc("PROCS")->pStoredProcQual, c.Qual);
        // Without this the next case would only hide this entry, and the chain would grow with
        // each round.
        ASSERT_EQ(CSSRemoveDBAlias("PROCS"), 0);
    }
}

TEST_F(CssDbaTest, AnUpdateChangesTheSettingsAndKeepsNameAndCreators)
{
    DSS_DBAliasRec rec = AliasRec("UPD");
    ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    s_CSS_IntDBAlias* dba = Loc("UPD");
    s_CSS_CidRec crec{};
    crec.pDBA = dba;
    std::snprintf(crec.CName, sizeof crec.CName, "OWNER");
    s_CSS_IntCID* cid = nullptr;
    ASSERT_EQ(CSSCacheAddCid(&crec, &cid), 0);
    // Lets go of whatever the add left held before the update changes the same entry.
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    rec.DBMSType = DBMS_ORACLE;
    rec.DBAliasDBMSDLLVer = 36;
    std::snprintf(rec.DBQualifier, sizeof rec.DBQualifier, "Q1");
    ASSERT_EQ(CSSUpdateDBAlias(&rec), 0);
    // The update works in place: the entry keeps its address, so dba and the creator hanging from
    // it can still be read through the old pointers.
    EXPECT_EQ(Loc("UPD"), dba);
    EXPECT_EQ(dba->DBMSType, DBMS_ORACLE);
    EXPECT_EQ(dba->DBAliasDBMSDLLVer, 36);
    EXPECT_STREQ(dba->pDBQualifier, "Q1");
    EXPECT_EQ(dba->p1stCID, cid);
    DSS_DBAliasRec other = AliasRec("NOSUCH");
    EXPECT_EQ(CSSUpdateDBAlias(&other), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_DBALIAS_UNKNOWN);
    EXPECT_STREQ(VymLastSysErrTitle(), "Update DBAlias Failure");
    EXPECT_EQ(tb->CacheCnt, 0);
}

// The catalog password, and a connection string that may carry one, stay
// out of the process-wide sink and out of the trace.
TEST_F(CssDbaTest, TheCatalogPasswordIsNeitherSunkNorTraced)
{
    const char* kPassword = "Pw-9f3kQ!x";
    const char* kConnect = "Driver=SQLite3;PWD=Cs-77hh;Database=/x";
    DSS_DBAliasRec rec = AliasRec("SECRET", DBMS_ODBC, DBMSDLLVER_ODBC);
    std::snprintf(rec.CtlgAccessPswd, sizeof rec.CtlgAccessPswd, "%s", kPassword);
    std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "%s", kConnect);
    std::snprintf(rec.CtlgAccUserID, sizeof rec.CtlgAccUserID, "catuser");
    Put(rec);
    // All mask bits are on from the load to the removal, so the search below covers what each of
    // those calls traces.
    VymSetTraceMask(KQT_COMP_CSS, 0xFFFFFFFFu);
    VymTrcCapture(1);
    ASSERT_EQ(CSSInitAllDBAlias(), 0);
    s_CSS_IntDBAlias* dba = Loc("SECRET");
    ASSERT_NE(dba, nullptr);
    EXPECT_STREQ(dba->pCtlgAccessPswd, kPassword);
    EXPECT_STREQ(dba->pConnectString, kConnect);
    // Only the first letter changes, and only in rec; the entry follows once the update has run,
    // which shows that it has its own copy.
    rec.CtlgAccessPswd[0] = 'Q';   // a changed password replaces the kept one
    ASSERT_EQ(CSSUpdateDBAlias(&rec), 0);
    EXPECT_EQ(dba->pCtlgAccessPswd[0], 'Q');
    ASSERT_EQ(CSSRemoveDBAlias("SECRET"), 0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    const char* sunk = nullptr;
    // The third string is the changed password, still in rec after the alias is gone. The cast
    // turns the array into a pointer so that the list has one element type.
    for (const char* secret : {kPassword, kConnect, static_cast<const char*>(rec.CtlgAccessPswd)})
        EXPECT_EQ(mem->MemSinkVerify(secret, &sunk, 0), MEMERR_NOT_SUNK) << secret;
    // The counter-check: a string of the same record that is sunk is found, so the refusals above
    // do not come from a verify that finds nothing.
    EXPECT_EQ(mem->MemSinkVerify("catuser", &sunk, 0), 0);   // not a secret
    // Searches for leading parts of the secrets, so a text that was cut short in the trace is
    // caught as well.
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec r{};
        VymTrcGet(i, &r);
        EXPECT_EQ(std::string(r.Text).find("Pw-9f3kQ"), std::string::npos) << r.Text;
        EXPECT_EQ(std::string(r.Text).find("Cs-77hh"), std::string::npos) << r.Text;
    }
}

TEST_F(CssDbaTest, TheDirectoryDatabaseAlias)
{
    s_CSS_IntDBAlias* dir = reinterpret_cast<s_CSS_IntDBAlias*>(this);
    EXPECT_EQ(CSSCheckDirDB(&dir), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(dir, nullptr);
    EXPECT_STREQ(Edata().Token1, "No DirDb in Cache");
    EXPECT_EQ(tb->CacheCnt, 0);
    DSS_DBAliasRec rec = AliasRec("DIRDB");
    rec.DirDb = 'T';
    ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    DSS_DBAliasRec other = AliasRec("OTHER");
    // A second alias without the flag makes the search choose by DirDb and not by being the only
    // entry.
    ASSERT_EQ(CSSCreateDBAlias(&other), 0);
    // With a null result pointer the call is only a question. With a real one it hands out the
    // entry, and the test unbinds at its end.
    EXPECT_EQ(CSSCheckDirDB(nullptr), 0);
    EXPECT_EQ(tb->CacheCnt, 0);   // only asked: nothing stays held
    EXPECT_EQ(CSSCheckDirDB(&dir), 0);
    EXPECT_EQ(dir, Loc("DIRDB"));
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

TEST_F(CssDbaTest, SybaseAliasesOfOtherDatabasesOnTheSameServer)
{
    const std::string sig = "SYBSERVER01-SIGNATURE-27CHR";   // 27 characters
    ASSERT_EQ(sig.size(), 27u);
    DSS_DBAliasRec main = AliasRec("SYBMAIN", DBMS_SYBASE, 15);
    // The server name is the 27-character signature followed directly by the database name, which
    // is how two aliases can share a server and differ in database.
    std::snprintf(main.DBMSServerName, sizeof main.DBMSServerName, "%smaindb", sig.c_str());
    DSS_DBAliasRec sales = AliasRec("SYBSALES", DBMS_SYBASE, 15);
    std::snprintf(sales.DBMSServerName, sizeof sales.DBMSServerName, "%ssalesdb", sig.c_str());
    DSS_DBAliasRec ora = AliasRec("ORA", DBMS_ORACLE, 36);
    for (DSS_DBAliasRec* r : {&main, &sales, &ora})
        ASSERT_EQ(CSSCreateDBAlias(r), 0);
    s_CSS_IntDBAlias* found = nullptr;
    // The signature comes from SYBMAIN's server name and the database from the argument; joined
    // they equal the server name of SYBSALES.
    EXPECT_EQ(CSSFindDBASyBaseDBName(Loc("SYBMAIN"), "salesdb", &found), 0);
    EXPECT_EQ(found, Loc("SYBSALES"));
    struct {
        const char* Alias;
        const char* DBName;
        const char* Reason;
    } cases[] = {{"ORA", "salesdb", "Input DBAlias Not SyBase DBMS"},
                 {"SYBMAIN", "", "Input DBName not valid"},
                 {"SYBMAIN", " salesdb", "Input DBName not valid"},
                 {"SYBMAIN", "this_database_name_is_far_too_long_for_the_search", "Input DBName not valid"},
                 {"SYBMAIN", "nodb_anywhere_x", "No String Sink Match"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        // On the first round found still points at SYBSALES from the search above, so the null
        // check shows that a refused search clears it.
        EXPECT_EQ(CSSFindDBASyBaseDBName(Loc(c.Alias), c.DBName, &found), CSSERR_DBALIAS_UNKNOWN);
        EXPECT_EQ(found, nullptr);
        EXPECT_STREQ(Edata().Token1, c.Reason);
    }
    // Sunk, but no Sybase alias of that server has it.
    const char* sunk = nullptr;
    // With the joined name in the sink the search gets past "No String Sink Match" and has to
    // compare the aliases, where none fits.
    ASSERT_EQ(mem->MemSinkString((sig + "otherdb").c_str(), &sunk), 0);
    EXPECT_EQ(CSSFindDBASyBaseDBName(Loc("SYBMAIN"), "otherdb", &found), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_STREQ(Edata().Token1, "No match on search");
}

// ---- creators ------------------------------------------------------------------

struct FoldCase {
    // The creator is added as OWNER in each case. Letter case is ignored only with 'M' and
    // Sensitive off; with Sensitive on, or with IdCase 0, "owner" does not find it.
    char IdCase;
    bool Sensitive;
    const char* Lookup;
    bool Found;
};

TEST_F(CssDbaTest, CreatorsAreFoundByTheAliasCaseRules)
{
    const FoldCase cases[] = {
        {'M', false, "OWNER", true},  {'M', false, "owner", true},  {'M', false, "OwNeR", true},
        {'M', true, "OWNER", true},   {'M', true, "owner", false},  {0, false, "OWNER", true},
        {0, false, "owner", false},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(std::string(c.Lookup) + (c.Sensitive ? " sensitive" : "") + (c.IdCase ? " M" : ""));
        DSS_DBAliasRec rec = AliasRec("FOLD");
        rec.CatalogIDCase = c.IdCase;
        ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
        s_CSS_IntDBAlias* dba = Loc("FOLD");
        // Set on the cached entry, after the create and before the add, so that the add and the
        // lookup work under the same rule.
        dba->Sensitive = c.Sensitive;
        s_CSS_CidRec crec{};
        crec.pDBA = dba;
        std::snprintf(crec.CName, sizeof crec.CName, "OWNER");
        s_CSS_IntCID* added = nullptr;
        ASSERT_EQ(CSSCacheAddCid(&crec, &added), 0);
        EXPECT_STREQ(added->pCIDName, "OWNER");   // the catalog's spelling is kept
        s_CSS_IntCID* cid = nullptr;
        EXPECT_EQ(CSSCacheLocCid(dba, nullptr, c.Lookup, &cid), c.Found ? 0 : CSSERR_CACHENOTFND);
        EXPECT_EQ(cid, c.Found ? added : nullptr);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        // Takes the creator away with its alias, so that the next case starts with an empty
        // creator chain.
        ASSERT_EQ(CSSRemoveDBAlias("FOLD"), 0);
    }
}

TEST_F(CssDbaTest, CreatorLookupsThatFindNothing)
{
    DSS_DBAliasRec odbcRec = AliasRec("ODBC", DBMS_ODBC, DBMSDLLVER_ODBC);
    DSS_DBAliasRec db2Rec = AliasRec("DB2");
    ASSERT_EQ(CSSCreateDBAlias(&odbcRec), 0);
    ASSERT_EQ(CSSCreateDBAlias(&db2Rec), 0);
    s_CSS_IntDBAlias* odbc = Loc("ODBC");
    s_CSS_IntDBAlias* db2 = Loc("DB2");
    s_CSS_IntCID* cid = nullptr;
    // An empty chain.
    EXPECT_EQ(CSSCacheLocCid(db2, nullptr, "OWNER", &cid), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "CIDName=OWNER");
    // Only ODBC catalogs have creators without a name.
    for (s_CSS_IntDBAlias* dba : {odbc, db2}) {
        // The zeroed record leaves the name empty, so both aliases get a creator without a name.
        s_CSS_CidRec crec{};
        crec.pDBA = dba;
        ASSERT_EQ(CSSCacheAddCid(&crec, &cid), 0);
    }
    EXPECT_EQ(CSSCacheLocCid(odbc, nullptr, nullptr, &cid), 0);
    EXPECT_STREQ(cid->pCIDName, "");
    // The DB2 alias does have a nameless creator by now, so the refusal comes from the kind of
    // alias and not from an empty chain.
    EXPECT_EQ(CSSCacheLocCid(db2, nullptr, nullptr, &cid), CSSERR_CACHENOTFND);
    // A qualifier or name never sunk is on no creator.
    EXPECT_EQ(CSSCacheLocCid(db2, "NEVER_SUNK_QUALIFIER_Q1", "", &cid), CSSERR_CACHENOTFND);
    // The reason tells which part stopped the lookup: SinkQName for the qualifier, SinkCName for
    // the creator name.
    EXPECT_STREQ(Edata().Token1, "SinkQName=NEVER_SUNK_QUALIFIER_Q1");
    EXPECT_EQ(CSSCacheLocCid(db2, nullptr, "NEVER_SUNK_CREATOR_C1", &cid), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "SinkCName=NEVER_SUNK_CREATOR_C1");
    // Adding a creator that is there already gives the one cached.
    s_CSS_CidRec again{};
    again.pDBA = db2;
    s_CSS_IntCID* first = nullptr;
    s_CSS_IntCID* second = nullptr;
    // The nameless creator was already added to this alias in the loop above, so even this first
    // add meets a cached one.
    ASSERT_EQ(CSSCacheAddCid(&again, &first), 0);
    ASSERT_EQ(CSSCacheAddCid(&again, &second), 0);
    EXPECT_EQ(first, second);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

}  // namespace

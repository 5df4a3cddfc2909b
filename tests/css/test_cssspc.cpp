// The storage cache and operations against the fake driver bound as a DB2
// for MVS release: which products have which containers, one driver read
// per container, the database name as part of the key, the quiet 7071, the
// name length shortcuts, partitions in order, the lists, and two threads
// asking for one table space at once.
#include "cssfix.h"
#include "cssspc.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace {

// The registry text in WriteRegistry repeats this number as a literal, while the alias records and
// MapDriver take it from here. Change both together, or the aliases ask for a driver version that
// the registry does not give.
constexpr uint8_t kMvsVer = 6;

// Puts one alias for each of seven products into the directory and takes ctl from the driver
// vector mapped for them. Tests can then tell a cache hit from a driver read by counting calls.
class CssSpcTest : public CssIntTest {
protected:
    void WriteRegistry() override
    {
        WriteCssRegistry(home_, "RXvCSSD2 = rx0fkd00\n[FAKEDRIVER]\nDBMSDLLVer = 6\n");
    }
    void SetUp() override
    {
        CssIntTest::SetUp();
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        const std::pair<const char*, char> aliases[] = {{"MVS", DBMS_DB2MVS}, {"UDB", DBMS_DB2UDB},
                                                        {"ORA", DBMS_ORACLE}, {"SYB", DBMS_SYBASE},
                                                        {"MSS", DBMS_MSSQL},  {"IFX", DBMS_INFORMIX},
                                                        {"ODBC", DBMS_ODBC}};
        // Each alias carries the same driver version whatever its product, so one fake driver's
        // call counter covers them all.
        for (const auto& [name, type] : aliases) {
            DSS_DBAliasRec rec = AliasRec(name, type, kMvsVer);
            ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        }
        // Runs after the loop because it takes the stored alias records into the cache. An alias
        // stored later would need its own CSSCreateDBAlias.
        ASSERT_EQ(CSSInitAllDBAlias(), 0);
        vec = MapDriver(CSSMapDBMSDLL, kMvsVer);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use vec and ctl
        // without checking them.
        ASSERT_NE(vec, nullptr);
        ctl = FakeDriverCtl(vec);
        ASSERT_NE(ctl, nullptr);
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so that a fault a test left set cannot hit the calls
        // the teardown makes.
        VymFaultClearAll();
        CssIntTest::TearDown();
    }
    // Looks up a cached alias and gives the locks back at once, since otherwise ExpectNoLocks
    // would count them. The pointer is then used without a lock, which holds only while nothing
    // removes the alias. The lookup's code is dropped, so a failed lookup shows up as a null or
    // unusable pointer in the caller.
    s_CSS_IntDBAlias* Alias(const char* name)
    {
        s_CSS_IntDBAlias* dba = nullptr;
        CSSCacheLocDBA(name, &dba);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return dba;
    }
    // Table spaces, segments and dbspaces are all read through slot 100, so this one counter
    // serves the three kinds. It runs on through a test: compare it with an earlier value, or with
    // the total so far. Calls to other slots, such as 240, are not in it.
    int SpcCalls() { return ctl->CallCount(static_cast<int>(CssDrvSlot(100))); }
    // Counts the table space records alone; segments hang on a chain of their own, pSeg.
    int ChainLength(const s_CSS_IntDBAlias* dba)
    {
        int n = 0;
        for (const s_CSSIntTsp* t = dba->pSpc; t; t = t->pNext)
            ++n;
        return n;
    }
    // Checks that the calling thread holds no cache lock and neither filter in either mode. It is
    // called after refusals and misses too, since those paths return early and have to give back
    // the same locks.
    void ExpectNoLocks()
    {
        EXPECT_EQ(tb->CacheCnt, 0);
        EXPECT_FALSE(tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW);
    }

    DSS_PubFunc* dss = nullptr;
    RDB_PubFunc* rdb = nullptr;
    CSS_DBMSFvec* vec = nullptr;
    FakeDrvCtl* ctl = nullptr;
};

enum class Kind { Tsp, Seg, Dsp };

// One untyped pointer takes whichever record the chosen lookup returns, and it is then dropped:
// callers want the code alone. The database name reaches the table space lookup only.
int16_t Lookup(Kind k, s_CSS_IntDBAlias* dba, const char* db, const char* name)
{
    void* rec = nullptr;
    switch (k) {
    case Kind::Tsp: return CSSCacheLocTsp(dba, db, name, reinterpret_cast<s_CSSIntTsp**>(&rec));
    case Kind::Seg: return CSSCacheLocSeg(dba, name, reinterpret_cast<s_CSSIntSeg**>(&rec));
    default: return CSSCacheLocDsp(dba, name, reinterpret_cast<s_CSSIntDbs**>(&rec));
    }
}

// ---- the storage cache ------------------------------------------------------------------

struct Gate {
    const char* Alias;
    Kind K;
    const char* DB;
    const char* Name;
    int16_t Rc;      // 7005: refused without a driver call
};

TEST_F(CssSpcTest, ProductGates)
{
    // The seven refused pairs come first, then seven that are served. Informix is served both
    // table spaces and dbspaces, Sybase and SQL Server segments only, and the MVS row is the one
    // that gives a database name.
    const Gate cases[] = {
        {"SYB", Kind::Tsp, nullptr, "USERSPACE1", CSSERR_INFO_UNAVAIL},
        {"MSS", Kind::Tsp, nullptr, "USERSPACE1", CSSERR_INFO_UNAVAIL},
        {"ODBC", Kind::Tsp, nullptr, "USERSPACE1", CSSERR_INFO_UNAVAIL},
        {"ORA", Kind::Seg, nullptr, "default", CSSERR_INFO_UNAVAIL},
        {"IFX", Kind::Seg, nullptr, "default", CSSERR_INFO_UNAVAIL},
        {"UDB", Kind::Dsp, nullptr, "rootdbs", CSSERR_INFO_UNAVAIL},
        {"SYB", Kind::Dsp, nullptr, "rootdbs", CSSERR_INFO_UNAVAIL},
        {"ORA", Kind::Tsp, nullptr, "USERSPACE1", 0},
        {"UDB", Kind::Tsp, nullptr, "USERSPACE1", 0},
        {"MVS", Kind::Tsp, "DSNDB04", "TSONE", 0},
        {"SYB", Kind::Seg, nullptr, "default", 0},
        {"MSS", Kind::Seg, nullptr, "default", 0},
        {"IFX", Kind::Tsp, nullptr, "USERSPACE1", 0},
        {"IFX", Kind::Dsp, nullptr, "rootdbs", 0},
    };
    for (const Gate& c : cases) {
        // The counter is never reset, so each case compares with its own start. The refused cases
        // leave it at 0, the first served one takes it from 0 to 1 and the last from 6 to 7.
        const int before = SpcCalls();
        // Without this a refusal could pass on the code and token left by the refusal before it.
        KqtErrClear(&Edata());
        EXPECT_EQ(Lookup(c.K, Alias(c.Alias), c.DB, c.Name), c.Rc) << c.Alias << " " << static_cast<int>(c.K);
        if (c.Rc == CSSERR_INFO_UNAVAIL) {
            EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
            EXPECT_STREQ(Edata().Token1, "ObjectNotValidforDBMS");
            EXPECT_EQ(SpcCalls(), before) << c.Alias;
        } else {
            EXPECT_EQ(SpcCalls(), before + 1) << c.Alias;
        }
        ExpectNoLocks();
    }
}

TEST_F(CssSpcTest, SecondLookupIsCachedAndTheDatabaseIsPartOfTheKey)
{
    s_CSS_IntDBAlias* mvs = Alias("MVS");
    s_CSSIntTsp* a = nullptr;
    s_CSSIntTsp* b = nullptr;
    s_CSSIntTsp* c = nullptr;
    ASSERT_EQ(CSSCacheLocTsp(mvs, "DSNDB04", "TSONE", &a), 0);
    ASSERT_EQ(CSSCacheLocTsp(mvs, "DSNDB04", "TSONE", &b), 0);
    // The same pointer, not just equal contents: the second lookup hands out the cached record.
    EXPECT_EQ(a, b);
    EXPECT_EQ(SpcCalls(), 1);
    // Same table space name in another database. A cache keyed on the name alone would return
    // record a, with id 12 instead of 21.
    ASSERT_EQ(CSSCacheLocTsp(mvs, "PAYROLL", "TSONE", &c), 0);
    EXPECT_NE(a, c);
    EXPECT_EQ(SpcCalls(), 2);
    EXPECT_EQ(a->TspIntId, 12);
    EXPECT_EQ(c->TspIntId, 21);
    EXPECT_STREQ(c->pDBName, "PAYROLL");
    EXPECT_STREQ(c->pCid, "PAYADM");
    EXPECT_EQ(a->Implicit, 'Y');
    EXPECT_EQ(a->pDBAlias, mvs);
    EXPECT_EQ(ChainLength(mvs), 2);
    EXPECT_EQ(mvs->pSpc, c);   // newest at the head

    // Without a database name only the record under the empty name matches.
    s_CSS_IntDBAlias* udb = Alias("UDB");
    s_CSSIntTsp* u1 = nullptr;
    s_CSSIntTsp* u2 = nullptr;
    ASSERT_EQ(CSSCacheLocTsp(udb, nullptr, "USERSPACE1", &u1), 0);
    ASSERT_EQ(CSSCacheLocTsp(udb, "", "USERSPACE1", &u2), 0);
    EXPECT_EQ(u1, u2);
    // Compares pointers, not text: a record without a database name points at the anchor's shared
    // empty string.
    EXPECT_EQ(u1->pDBName, CssAnchor()->pNULLStr);
    // Two reads for the MVS records and one for UDB. The null and the empty database name came to
    // the same key, so the fourth distinct request cost nothing.
    EXPECT_EQ(SpcCalls(), 3);
}

TEST_F(CssSpcTest, MissingContainerCachesNothingAndTracesNoErrorExit)
{
    s_CSS_IntDBAlias* mvs = Alias("MVS");
    // Capture has to start before the lookups, or the counts of "Error Exit" below would be zero
    // whatever happened.
    VymTrcCapture(1);
    // The second round shows that a miss is not remembered: the driver is asked again, which gives
    // 2 calls and still no record on the chain.
    for (int i = 0; i < 2; ++i) {
        // Starts as a non-null value, the variable's own address, so that the null afterwards
        // proves the lookup cleared it.
        s_CSSIntTsp* t = reinterpret_cast<s_CSSIntTsp*>(&t);
        EXPECT_EQ(CSSCacheLocTsp(mvs, "DSNDB04", "NOSUCH", &t), CSSERR_CACHENOTFND);
        EXPECT_EQ(t, nullptr);
    }
    EXPECT_EQ(SpcCalls(), 2);
    EXPECT_EQ(ChainLength(mvs), 0);
    EXPECT_EQ(CountTrace("EXCP", "Error Exit"), 0);
    s_CSSIntSeg* g = nullptr;
    EXPECT_EQ(CSSCacheLocSeg(Alias("SYB"), "nosuch", &g), CSSERR_CACHENOTFND);
    EXPECT_EQ(Alias("SYB")->pSeg, nullptr);
    EXPECT_EQ(CountTrace("EXCP", "Error Exit"), 0);
    ExpectNoLocks();
}

TEST_F(CssSpcTest, SegmentAndDbspaceRecords)
{
    s_CSSIntSeg* g = nullptr;
    ASSERT_EQ(CSSCacheLocSeg(Alias("MSS"), "default", &g), 0);
    EXPECT_EQ(g->SegId, 1);
    EXPECT_EQ(g->DefSeg, 'Y');
    s_CSSIntDbs* d = nullptr;
    ASSERT_EQ(CSSCacheLocDsp(Alias("IFX"), "blobdbs", &d), 0);
    EXPECT_EQ(d->DbsId, 2);
    EXPECT_EQ(d->Type, 'B');
    s_CSSIntDbs* again = nullptr;
    ASSERT_EQ(CSSCacheLocDsp(Alias("IFX"), "blobdbs", &again), 0);
    EXPECT_EQ(again, d);
    // One read for the segment and one for the dbspace. The repeated dbspace lookup returned the
    // same record without a third.
    EXPECT_EQ(SpcCalls(), 2);
}

// A name longer than the driver's request field is refused with 7058,
// never cut or copied past the field, and the driver is not asked.
TEST_F(CssSpcTest, NameLongerThanTheRequestFieldIsRefused)
{
    // Used in turn as a table space, a database and a segment name, because each is copied into a
    // request field of its own.
    const std::string longName(70, 'T');
    s_CSSIntTsp* t = nullptr;
    EXPECT_EQ(CSSCacheLocTsp(Alias("UDB"), nullptr, longName.c_str(), &t), CSSERR_STRSINKFAIL);
    EXPECT_EQ(Edata().ExtCode, CSSERR_STRSINKFAIL);
    // The null database name is written as "Null", and the whole text is cut to 63 characters: the
    // 17 of "SinkErr UDB.Null." leave room for 46 of the 70 T's.
    EXPECT_EQ(std::string(Edata().Token1), ("SinkErr UDB.Null." + longName).substr(0, 63));
    EXPECT_EQ(CSSCacheLocTsp(Alias("MVS"), longName.c_str(), "TSONE", &t), CSSERR_STRSINKFAIL);
    s_CSSIntSeg* g = nullptr;
    EXPECT_EQ(CSSCacheLocSeg(Alias("SYB"), longName.c_str(), &g), CSSERR_STRSINKFAIL);
    EXPECT_EQ(SpcCalls(), 0);
    EXPECT_EQ(t, nullptr);
    ExpectNoLocks();
}

// Two threads ask for one table space at once: the driver is asked once
// and the alias gets one record. The driver's answer waits a moment for a
// second read, which the alias's load mutex keeps from starting.
TEST_F(CssSpcTest, TwoThreadsOneTableSpaceOneRecord)
{
    // The handler below captures nothing, so what it shares with the test has to be static.
    static std::mutex mu;
    static std::condition_variable cv;
    static int inside;
    // The static outlives the test, so a repeated run in one process would otherwise start with
    // the old count.
    inside = 0;
    ctl->Serve(static_cast<int>(CssDrvSlot(100)), [](int, void*, void* req, void*, int16_t) -> int16_t {
        {
            std::unique_lock<std::mutex> lk(mu);
            ++inside;
            cv.notify_all();
            // A second read entering the driver would raise inside to 2 and release both at once.
            // With the load mutex working nobody comes, so the wait runs its full 300
            // milliseconds. The timeout is also what keeps the test from hanging in that normal
            // case.
            cv.wait_for(lk, std::chrono::milliseconds(300), [] { return inside >= 2; });
        }
        auto* r = static_cast<CSS_TspRec*>(req);
        r->TspIntID = 12;
        r->Type = 'S';
        r->Implicit = 'N';
        std::snprintf(r->Cid, sizeof r->Cid, "SYSADM");
        return 0;
    });
    s_CSS_IntDBAlias* mvs = Alias("MVS");
    s_CSSIntTsp* got[2] = {};
    // Starts at a value that is not the expected one, so a thread that never ran fails the check.
    int16_t rc[2] = {-2, -2};
    // Each thread writes only its own elements of rc and got, so the two need no lock between
    // them.
    Threads(2, [&](int i) { rc[i] = CSSCacheLocTsp(mvs, "DSNDB04", "TSONE", &got[i]); });
    EXPECT_EQ(rc[0], 0);
    EXPECT_EQ(rc[1], 0);
    EXPECT_EQ(got[0], got[1]);
    // The thread that waited has to look in the cache again once it gets the mutex; otherwise it
    // would read the driver a second time and chain a duplicate.
    EXPECT_EQ(SpcCalls(), 1);
    EXPECT_EQ(ChainLength(mvs), 1);
}

// ---- the storage operations ------------------------------------------------------------

struct Shortcut {
    const char* Alias;
    const char* DB;
    const char* Name;
};

TEST_F(CssSpcTest, NamesTooLongForTheProductExistNotWithoutADriverCall)
{
    // The MVS names that are too long have 9 characters, one over that product's 8: "DSNDB04XX" as
    // the database, "TSONEXXXX" as the table space. The UDB name has 19, one over 18.
    const Shortcut cases[] = {
        {"MVS", "DSNDB04XX", "TSONE"},
        {"MVS", "DSNDB04", "TSONEXXXX"},
        {"UDB", nullptr, "USERSPACE1XXXXXXXXX"},
    };
    for (const Shortcut& c : cases) {
        s_CSS_Tblspace d{};
        // Neither 0 nor 1, so the 0 below proves that the call wrote its answer. Such a name is no
        // error: the return code is 0 and the container simply does not exist.
        d.Exists = 9;
        EXPECT_EQ(CSSChkTblSpc(c.Alias, c.DB, c.Name, &d), 0) << c.Name;
        EXPECT_EQ(d.Exists, 0);
        ExpectNoLocks();
    }
    EXPECT_EQ(SpcCalls(), 0);
    // 18 characters are still asked for.
    s_CSS_Tblspace d{};
    EXPECT_EQ(CSSChkTblSpc("UDB", nullptr, "USERSPACE1XXXXXXXX", &d), 0);
    EXPECT_EQ(SpcCalls(), 1);
}

// A refused database name and the token that reports it. CSSChkTblSpc and CSSTSPList have to give
// the same one.
struct DbCheck {
    const char* Alias;
    const char* DB;
    const char* Token;
};

TEST_F(CssSpcTest, DatabaseNameChecks)
{
    // MVS needs a database name and counts an empty one as none. The other products listed have no
    // use for one and refuse it.
    const DbCheck cases[] = {
        {"MVS", nullptr, "DBNameRequired"},
        {"MVS", "", "DBNameRequired"},
        {"ORA", "DSNDB04", "DBNameInvalid"},
        {"SYB", "master", "DBNameInvalid"},
    };
    for (const DbCheck& c : cases) {
        s_CSS_Tblspace d{};
        EXPECT_EQ(CSSChkTblSpc(c.Alias, c.DB, "TSONE", &d), CSSERR_INVALID_PARM) << c.Alias;
        EXPECT_STREQ(Edata().Token1, c.Token);
        s_CSS_TspList* list = nullptr;
        KQT_HRTN mem = 0;
        EXPECT_EQ(CSSTSPList(c.Alias, c.DB, &list, &mem), CSSERR_INVALID_PARM) << c.Alias;
        EXPECT_STREQ(Edata().Token1, c.Token);
        EXPECT_EQ(mem, 0u);
        ExpectNoLocks();
    }
    // The name is judged before the driver is asked, in the check and in the list alike.
    EXPECT_EQ(SpcCalls(), 0);
}

TEST_F(CssSpcTest, CheckDescribesTheContainer)
{
    s_CSS_Tblspace d{};
    ASSERT_EQ(CSSChkTblSpc("MVS", "DSNDB04", "TSPART", &d), 0);
    EXPECT_EQ(d.Exists, 1);
    EXPECT_EQ(d.Type, 'P');
    EXPECT_EQ(d.Implicit, 'N');
    EXPECT_EQ(d.Default, 'N');
    EXPECT_STREQ(d.DBName, "DSNDB04");
    EXPECT_STREQ(d.Name, "TSPART");

    // The same structure is passed again, so the empty DBName below also shows that "DSNDB04" from
    // the call before does not linger. Default is 'Y' here because the segment is the default one.
    ASSERT_EQ(CSSChkTblSpc("SYB", nullptr, "default", &d), 0);
    EXPECT_EQ(d.Exists, 1);
    EXPECT_EQ(d.Implicit, 'N');
    EXPECT_EQ(d.Type, 'A');
    EXPECT_EQ(d.Default, 'Y');
    EXPECT_STREQ(d.DBName, "");

    ASSERT_EQ(CSSChkTblSpc("IFX", nullptr, "blobdbs", &d), 0);
    EXPECT_EQ(d.Exists, 1);
    EXPECT_EQ(d.Type, 'B');
    EXPECT_EQ(d.Default, 'N');

    // A missing container is answered with code 0 and Exists 0. Only a product without such
    // containers, or an unknown alias, gives an error code.
    ASSERT_EQ(CSSChkTblSpc("MVS", "DSNDB04", "NOSUCH", &d), 0);
    EXPECT_EQ(d.Exists, 0);
    EXPECT_EQ(CSSChkTblSpc("ODBC", nullptr, "USERSPACE1", &d), CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(CSSChkTblSpc("NOALIAS", nullptr, "X", &d), CSSERR_DBALIAS_UNKNOWN);
    // The two codes differ on purpose of the check: the caller gets the unknown alias code, the
    // error data holds the invalid parameter code with the parameter's name.
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "DBAliasName");
    ExpectNoLocks();
}

TEST_F(CssSpcTest, MvsTableSpaceWithThreePartitionsInOrder)
{
    // Taken before the first call, so that both returned heaps have to be closed for the count at
    // the end to match.
    const VymLeaks before = Leaks();
    s_CSSDDL_Tablespace* e = nullptr;
    KQT_HHEAP h = 0;
    // The element and what it points to live in the heap returned in h, which the caller closes.
    // Everything is therefore read before MemHeapClose.
    ASSERT_EQ(CSSGetMVSTblSpc("MVS", "DSNDB04", "TSPART", &e, &h), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_STREQ(e->pDBAlias, "MVS");
    EXPECT_STREQ(e->pCid, "SYSADM");
    EXPECT_STREQ(e->pName, "TSPART");
    EXPECT_EQ(e->DBMSType, DBMS_DB2MVS);
    EXPECT_EQ(e->DBMSDLLVer, kMvsVer);
    const s_Db2MVS61_Tsp& m = e->DbmsData.MVS61;
    EXPECT_STREQ(m.pDbname, "DSNDB04");
    EXPECT_EQ(m.NumParts, 3);
    EXPECT_EQ(m.CcsId, 37);
    EXPECT_EQ(m.LockMax, -1);
    EXPECT_STREQ(m.pBPname, "BP0");
    EXPECT_EQ(m.Implicit, 'N');
    const char* vcat[] = {"VCATA", "VCATB", "VCATC"};
    int n = 0;
    for (const s_CSSDDL_MVSTbsPart* p = m.pPartition; p; p = p->pNext, ++n) {
        // Stops the walk before vcat is read past its three entries, and also ends it if the chain
        // is too long or loops.
        ASSERT_LT(n, 3);
        EXPECT_EQ(p->PartId, n + 1);
        // The quantity follows the partition number, 720, 1440, 2160, so partitions chained in the
        // wrong order or with swapped contents fail here.
        EXPECT_EQ(p->PriQty, 720 * (n + 1));
        EXPECT_STREQ(p->pVcatName, vcat[n]);
        EXPECT_STREQ(p->pStgName, "SYSDEFLT");
        EXPECT_EQ(p->pCREStg, nullptr);
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(memgfloc()->MemHeapClose(h), 0);
    ExpectNoLocks();
    // A second call reads the cache.
    ASSERT_EQ(CSSGetMVSTblSpc("MVS", "DSNDB04", "TSPART", &e, &h), 0);
    // Still one read after two calls. The element itself is built anew each time, in a heap that
    // needs closing again.
    EXPECT_EQ(SpcCalls(), 1);
    EXPECT_EQ(memgfloc()->MemHeapClose(h), 0);
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
}

TEST_F(CssSpcTest, MvsTableSpaceAnswersWithoutAnElement)
{
    // Both outputs start with junk values, so the null and the 0 below show that the call clears
    // them even when it has no element to return.
    s_CSSDDL_Tablespace* e = reinterpret_cast<s_CSSDDL_Tablespace*>(&e);
    KQT_HHEAP h = 7;
    EXPECT_EQ(CSSGetMVSTblSpc("MVS", "DSNDB04", "NOSUCH", &e, &h), 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(CSSGetMVSTblSpc("MVS", "DSNDB04", "TOOLONGNAME", &e, &h), 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(CSSGetMVSTblSpc("UDB", "DSNDB04", "TSONE", &e, &h), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "NOT_SUPPORTED_BY_DBMS");
    EXPECT_EQ(CSSGetMVSTblSpc("MVS", nullptr, "TSONE", &e, &h), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "DBNameRequired");
    // Only the lookup of NOSUCH reached the driver. The overlong name, the wrong product and the
    // absent database name were settled before it.
    EXPECT_EQ(SpcCalls(), 1);
    ExpectNoLocks();
}

// A 4.1 or 5.1 driver writes the member of its release; the element reads
// the same values.
TEST_F(CssSpcTest, EarlierReleaseMemberReadsAsTheCurrentOne)
{
    // This handler gets the cached record itself as its second argument and fills it in place.
    // Slot 100 keeps its fixture answer, so the table space is still found as usual.
    ctl->Serve(static_cast<int>(CssDrvSlot(240)), [](int, void* rec, void*, void*, int16_t) -> int16_t {
        s_DB241_Tsp& m = static_cast<s_CSSIntTsp*>(rec)->DBMS.DB241;
        // With no partitions the element's partition chain has to be null, which is checked below.
        m.NumParts = 0;
        m.SegSize = 32;
        m.LockRule = 'P';
        m.NumTables = 5;
        m.DsSize = 4096;
        return 0;
    });
    s_CSSDDL_Tablespace* e = nullptr;
    KQT_HHEAP h = 0;
    ASSERT_EQ(CSSGetMVSTblSpc("MVS", "PAYROLL", "TSONE", &e, &h), 0);
    EXPECT_EQ(e->DbmsData.MVS61.SegSize, 32);
    EXPECT_EQ(e->DbmsData.MVS61.LockRule, 'P');
    EXPECT_EQ(e->DbmsData.MVS61.NumTables, 5);
    EXPECT_EQ(e->DbmsData.MVS61.DsSize, 4096);
    EXPECT_EQ(e->DbmsData.MVS61.pPartition, nullptr);
    EXPECT_EQ(memgfloc()->MemHeapClose(h), 0);
}

TEST_F(CssSpcTest, Lists)
{
    s_CSS_DbList* dbs = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSDBList("MVS", &dbs, &mem), 0);
    ASSERT_NE(dbs, nullptr);
    EXPECT_STREQ(dbs->Name, "DSNDB04");
    EXPECT_EQ(dbs->DefDB, 'Y');
    ASSERT_NE(dbs->pNext, nullptr);
    EXPECT_STREQ(dbs->pNext->Name, "PAYROLL");
    // The list lives in the returned memory, so it is freed only after the last read of dbs.
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);

    // Reset because mem still holds the freed handle. The 0 after the refusal then means that
    // nothing is left to free.
    mem = 0;
    EXPECT_EQ(CSSDBList("UDB", &dbs, &mem), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "NotDB2MVS");
    EXPECT_EQ(dbs, nullptr);
    EXPECT_EQ(mem, 0u);

    s_CSS_TspList* tsp = nullptr;
    ASSERT_EQ(CSSTSPList("MVS", "DSNDB04", &tsp, &mem), 0);
    int n = 0;
    for (s_CSS_TspList* t = tsp; t; t = t->pNext)
        ++n;
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(tsp->Name, "TSPART");
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);

    // Nothing found: no list, a return memory the caller still frees.
    mem = 0;
    ASSERT_EQ(CSSTSPList("MVS", "EMPTYDB", &tsp, &mem), 0);
    EXPECT_EQ(tsp, nullptr);
    EXPECT_NE(mem, 0u);
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    ExpectNoLocks();
}

}  // namespace

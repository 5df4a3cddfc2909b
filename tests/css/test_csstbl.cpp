// The table cache and the table operations against the fake driver's
// fixture catalog: loads, aliases and synonyms, remote tables, cycles,
// attributes, views and their base tables, handles across a refresh and an
// alias removal, and table lists.
#include "cssfix.h"

#include <string>
#include <vector>

namespace {

class CssTableTest : public CssTblTest {
protected:
    // A failed expectation does not stop the test and the handle comes back zeroed, so pass the
    // result to Tbl only where success is expected.
    RDB_TblDef Handle(const char* creator, const char* name, int16_t expect = 0, const char* alias = "FAKE")
    {
        RDB_TblDef h{};
        EXPECT_EQ(CSSGetTblHandle(alias, creator, name, &h), expect) << creator << "." << name;
        return h;
    }
    // A handle points at the cached name and the name at its table record. Names that stand for
    // one table share the record, which is why tests compare these pointers.
    static s_CSS_IntTbl* Tbl(const RDB_TblDef& h) { return static_cast<s_CSS_IntObj*>(h.pCacheObj)->pTbl; }
    // The request is passed by value, so changes CSSTblAttr makes to it are lost here; a test that
    // wants to see them calls CSSTblAttr itself. The output is zeroed first, so no flag survives
    // from an earlier call.
    int16_t Attr(RDB_TblDef* h, s_CSSTblAttrReq req, s_CSSTblAttr* out)
    {
        *out = s_CSSTblAttr{};
        return CSSTblAttr(h, &req, out);
    }
    // CSSBaseTbls as "ALIAS.CREATOR.TABLE" texts, its memory given back; or
    // the code it answered.
    std::vector<std::string> BaseNames(RDB_TblDef* h, int16_t expect = 0)
    {
        s_CSS_BaseTbl* base = nullptr;
        KQT_HRTN mem = 0;
        std::vector<std::string> out;
        EXPECT_EQ(CSSBaseTbls(h, &base, &mem), expect);
        if (expect != 0) {
            EXPECT_EQ(base, nullptr);
            EXPECT_EQ(mem, 0u);
            return out;
        }
        for (int i = 0; base && i < base->NumTbls; ++i)
            out.push_back(std::string(base->Tbl[i].pDBAliasName) + "." + base->Tbl[i].pCreatorName + "." +
                          base->Tbl[i].pTableName);
        // Freed only after the names have been copied into strings, because the array belongs to
        // this memory.
        EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
        return out;
    }
    // The cache's objects of that name below a creator.
    int Objects(const char* creator, const char* name)
    {
        // Matches the exact spelling, and counts instead of stopping at the first hit, so that a
        // duplicate object shows up as 2.
        int n = 0;
        for (s_CSS_IntCID* cid = Alias("FAKE")->p1stCID; cid; cid = cid->pNext)
            if (std::string(cid->pCIDName) == creator)
                for (s_CSS_IntObj* o = CssFirstObj(cid); o; o = o->pNext)
                    n += std::string(o->pObjName) == name;
        return n;
    }
};


s_CSSTblAttrReq AllAttributes()
{
    s_CSSTblAttrReq q{};
    q.GetUpdatable = q.GetInsertable = q.GetDeletable = q.GetLabel = q.GetRowCount = q.GetTrigCnt = 1;
    q.GetBaseCID = q.GetBaseName = q.GetRemote = q.GetRemoteLoc = q.GetViewStatus = q.GetBaseTblCnt = 1;
    return q;
}

TEST_F(CssTableTest, TwoLocatesReadTheCatalogOnce)
{
    RDB_TblDef h1 = Handle("KQTDEMO", "CUSTOMER");
    RDB_TblDef h2 = Handle("KQTDEMO", "CUSTOMER");
    // Slot 36 is the catalog read of a table. One call for two handles means the second came from
    // the cache.
    EXPECT_EQ(Calls(36), 1);
    EXPECT_EQ(h1.pCacheObj, h2.pCacheObj);
    EXPECT_STREQ(h1.pDBAliasName, "FAKE");
    EXPECT_STREQ(h1.pQualName, "");
    EXPECT_STREQ(h1.pCIDName, "KQTDEMO");
    EXPECT_STREQ(h1.pObjName, "CUSTOMER");
    EXPECT_EQ(h1.Type, 'T');
    EXPECT_EQ(h1.BaseType, 'T');
    EXPECT_EQ(h1.DBMSType, DBMS_DB2UDB);
    // The unary plus widens the small field to int, so a failure prints a number.
    EXPECT_EQ(+h1.PosUpdDelValid, 1);
    EXPECT_EQ(h1.CacheInstance, 5000);
    // The driver's part was internalised once, into the cached record.
    EXPECT_EQ(Calls(176), 1);
    FakeDrvCall calls[16];
    int n = ctl->Calls(calls, 16);
    ASSERT_GT(n, 0);
    // The driver's last call was handed the cached record itself, not a temporary copy of it.
    EXPECT_EQ(calls[n - 1].Arg1, Tbl(h1));
    EXPECT_EQ(Tbl(h1)->DBMSAuxData.DBMSRel, kFakeDrvVer);
    EXPECT_STREQ(reinterpret_cast<const char*>(Tbl(h1)->DBMSAuxData.DBMS.Area), "CUSTOMER");
    // Every lock the operations took is given back.
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(+tb->LockedCall, 0);
}

TEST_F(CssTableTest, WithLowerCaseCatalogNamesAnySpellingFindsTheTableOnce)
{
    // Set before the first lookup, because the alias takes its CatalogIDCase over from the
    // connection, as the last check shows.
    Conn("FAKE")->pAttr->CatalogIDCase = 'M';
    RDB_TblDef h1 = Handle("kqtdemo", "customer");
    // The creator is added under the catalog's spelling.
    EXPECT_STREQ(h1.pCIDName, "KQTDEMO");
    EXPECT_STREQ(Tbl(h1)->pTblName, "CUSTOMER");
    // A third spelling still leads to the same object without another read, so names are compared
    // without regard to case here.
    RDB_TblDef h2 = Handle("KqtDemo", "CUSTOMER");
    EXPECT_EQ(h2.pCacheObj, h1.pCacheObj);
    EXPECT_EQ(Calls(36), 1);
    EXPECT_EQ(Alias("FAKE")->CatalogIDCase, 'M');
}

TEST_F(CssTableTest, AliasesAndSynonymsShareTheRecordOfTheirTable)
{
    RDB_TblDef table = Handle("KQTDEMO", "CUSTOMER");
    RDB_TblDef alias = Handle("KQTDEMO", "CUST");
    EXPECT_EQ(alias.Type, 'A');
    EXPECT_EQ(alias.BaseType, 'T');
    EXPECT_NE(alias.pCacheObj, table.pCacheObj);
    // Two cached names, one table record: what is fetched through either name serves both.
    EXPECT_EQ(Tbl(alias), Tbl(table));
    // A synonym in another creator loads its table on the way.
    RDB_TblDef syn = Handle("SALES", "ORD_SYN");
    EXPECT_EQ(syn.Type, 'S');
    // One read each for CUSTOMER, CUST, ORD_SYN and ORDERS. CUST did not read its table again
    // because CUSTOMER was already cached.
    EXPECT_EQ(Calls(36), 4);
    RDB_TblDef orders = Handle("KQTDEMO", "ORDERS");
    EXPECT_EQ(Tbl(orders), Tbl(syn));
    EXPECT_EQ(Calls(36), 4);
    s_CSSTblAttr out;
    s_CSSTblAttrReq q{};
    q.GetBaseCID = q.GetBaseName = 1;
    ASSERT_EQ(Attr(&alias, q, &out), 0);
    EXPECT_STREQ(out.BaseCID, "KQTDEMO");
    EXPECT_STREQ(out.BaseName, "CUSTOMER");
}

TEST_F(CssTableTest, ARemoteAliasHandsItsRecordToTheRemoteTable)
{
    RDB_TblDef h = Handle("KQTDEMO", "FAR_ORD");
    EXPECT_EQ(h.Type, 'A');
    EXPECT_EQ(h.BaseType, 'T');
    EXPECT_EQ(Calls(36), 1);   // the remote table's load read nothing itself
    // The remote table is passed along through these thread fields during the load. Left set, they
    // would make the next load take its table for a remote one.
    EXPECT_EQ(+tb->TblRemoteAlias, 0);
    EXPECT_EQ(tb->RemoteTbl, nullptr);
    s_CSSTblAttrReq q{};
    q.GetRemote = q.GetRemoteLoc = q.GetBaseCID = q.GetBaseName = q.GetRowCount = 1;
    s_CSSTblAttr out;
    ASSERT_EQ(Attr(&h, q, &out), 0);
    EXPECT_EQ(+out.Remote, 1);
    EXPECT_STREQ(out.RemoteLoc, "FARDB");
    EXPECT_STREQ(out.BaseCID, "FARSCHEMA");
    EXPECT_STREQ(out.BaseName, "FAR_ORDERS");
    EXPECT_EQ(out.RowCount, 900);
    EXPECT_EQ(+out.RemoteLocAvail, 1);
}

TEST_F(CssTableTest, SynonymsThatStandForEachOtherFailCleanly)
{
    VymTrcCapture(1);
    int reports = VymSysErrCount();
    // The second round starts from whatever the first left behind, so a depth or lock that was not
    // wound back would show there.
    for (int i = 0; i < 2; ++i) {
        Handle("KQTDEMO", "LOOP_A", CSSERR_TBL_NOT_FOUND);
        EXPECT_EQ(tb->LocateDepth, 0);
        EXPECT_EQ(tb->CacheCnt, 0);
        EXPECT_EQ(+tb->TblRemoteAlias, 0);
        EXPECT_EQ(+tb->OperFltrHeldR, 0);
    }
    // The nesting is cut off once per attempt. The failure is not cached, so the second attempt
    // runs the whole chain again.
    EXPECT_EQ(CountTrace("EXCP", "Alias Chain Too Deep"), 2);
    EXPECT_EQ(Objects("KQTDEMO", "LOOP_A"), 0);
    EXPECT_EQ(VymSysErrCount(), reports);
}

TEST_F(CssTableTest, TablesTheCatalogLacksAnswer7003Quietly)
{
    VymTrcCapture(1);
    int reports = VymSysErrCount();
    Handle("KQTDEMO", "NOSUCH", CSSERR_TBL_NOT_FOUND);
    EXPECT_EQ(Edata().RetCode, CSSERR_TBL_NOT_FOUND);
    // A table that is not in the catalog is an ordinary answer, so it leaves neither an exception
    // trace nor a system error report.
    EXPECT_EQ(CountTrace("EXCP", ""), 0);
    EXPECT_EQ(VymSysErrCount(), reports);
    // Nor is a creator added for a table that is not there.
    Handle("NOBODY", "NOSUCH", CSSERR_TBL_NOT_FOUND);
    s_CSS_IntCID* cid = nullptr;
    EXPECT_EQ(CSSCacheLocCid(Alias("FAKE"), nullptr, "NOBODY", &cid), CSSERR_CACHENOTFND);
    // The direct cache lookup above may leave locks with this thread, which the table operations
    // would have given back themselves.
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

TEST_F(CssTableTest, NoCatalogConnectionIsTableNotFoundWithoutAnErrorTrace)
{
    // An ODBC alias without a connection string: the relational services
    // answer 7500 with their own reason 7613.
    DSS_DBAliasRec rec = AliasRec("NOCONN", DBMS_ODBC, DBMSDLLVER_ODBC);
    // The alias goes into the directory first and then into the cache, which was already filled by
    // the time this test began.
    AddAlias(rec);
    ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    VymTrcCapture(1);
    int reports = VymSysErrCount();
    Handle("ANY", "TABLE", CSSERR_TBL_NOT_FOUND, "NOCONN");
    EXPECT_EQ(CountTrace("EXCP", ""), 0);
    // The relational services' reason is dropped: a caller sees plain "table not found" with no
    // extended code, and pErrMsg names the step that failed.
    EXPECT_EQ(Edata().ExtCode, 0);
    EXPECT_EQ(Edata().RetCode, CSSERR_TBL_NOT_FOUND);
    EXPECT_EQ(VymSysErrCount(), reports);
    EXPECT_STREQ(td->pErrMsg, "CSSLocateTbl");
}

TEST_F(CssTableTest, HandlesOfAnEarlierCacheAreLocatedAgainAfterARefresh)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    VymTrcCapture(1);
    ASSERT_EQ(CSSCacheReFresh(), 0);
    EXPECT_EQ(a->CacheInstance, 5001);
    EXPECT_EQ(CountTrace("EXCP", "Catalog Cache Reset Old Instance=5000 New Instance=5001"), 1);
    EXPECT_NE(Alias("FAKE"), nullptr);   // the aliases stay
    // The refresh empties each alias of its creators, so the object h points to is gone although
    // the alias remains.
    EXPECT_EQ(Alias("FAKE")->p1stCID, nullptr);
    EXPECT_EQ(tb->CacheCnt, 0);
    s_CSSTblAttr out;
    s_CSSTblAttrReq q{};
    q.GetRowCount = 1;
    // The handle is stamped 5000 and the cache is now at 5001. The call therefore leaves the old
    // pointer alone, locates the table by its names and stamps the handle anew, which costs the
    // second catalog read.
    ASSERT_EQ(Attr(&h, q, &out), 0);
    EXPECT_EQ(out.RowCount, 42);
    EXPECT_EQ(h.CacheInstance, 5001);
    EXPECT_EQ(Calls(36), 2);
    EXPECT_EQ(Objects("KQTDEMO", "CUSTOMER"), 1);
    // Stamps outside 5000 .. the cache's instance are refused.
    for (int16_t stamp : {int16_t{4999}, int16_t{5002}}) {
        // Works on a copy, so that the good handle keeps its valid stamp for the next round.
        RDB_TblDef bad = h;
        bad.CacheInstance = stamp;
        EXPECT_EQ(Attr(&bad, q, &out), CSSERR_INVALID_HANDLE) << stamp;
        EXPECT_STREQ(td->pErrMsg, "CSSERR_INVALID_HANDLE");
    }
}

TEST_F(CssTableTest, RemovingAnAliasSendsItsHandlesToBeLocatedAgain)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(CSSRemoveDBAlias("FAKE"), 0);
    s_CSSTblAttr out;
    s_CSSTblAttrReq q{};
    q.GetRowCount = 1;
    // The handle's object is gone with the alias: never read, located again.
    EXPECT_EQ(Attr(&h, q, &out), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_STREQ(td->pErrMsg, "CSSLocateTbl");
    DSS_DBAliasRec rec = AliasRec("FAKE");
    ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    // The handle still carries its names, so it works again as soon as an alias of that name is
    // back.
    ASSERT_EQ(Attr(&h, q, &out), 0);
    EXPECT_EQ(out.RowCount, 42);
    EXPECT_EQ(tb->CacheCnt, 0);
}

TEST_F(CssTableTest, AttributesAreFetchedOnceAndDeliveredWithTheirAvailability)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    s_CSSTblAttrReq q = AllAttributes();
    s_CSSTblAttr out;
    // Called without the Attr helper, so that the bit CSSTblAttr clears in the request can be seen
    // in q. The assignment inside the argument zeroes out before the call.
    ASSERT_EQ(CSSTblAttr(&h, &q, &(out = s_CSSTblAttr{})), 0);
    EXPECT_EQ(+q.GetViewStatus, 0);   // cleared for a table
    EXPECT_EQ(+out.ViewStatusAvail, 0);
    EXPECT_EQ(+out.Updatable, 1);
    EXPECT_EQ(+out.UpdatableAvail, 1);
    EXPECT_EQ(+out.DeletableAvail, 1);
    EXPECT_STREQ(out.pLabel, "Customers");
    EXPECT_EQ(out.RowCount, 42);
    EXPECT_EQ(out.InsTrigCnt, 1);
    EXPECT_EQ(out.UpdTrigCnt, 2);
    EXPECT_EQ(+out.TrigCntAvail, 1);
    // A table counts as its own single base table.
    EXPECT_EQ(out.BaseTblCnt, 1);
    EXPECT_EQ(+out.BaseTblCntAvail, 1);
    EXPECT_EQ(+out.Remote, 0);
    EXPECT_EQ(out.RemoteLoc, nullptr);
    // Available means that the question was answered: a local table has no remote location, so the
    // pointer is null and the flag is 1.
    EXPECT_EQ(+out.RemoteLocAvail, 1);
    EXPECT_EQ(Calls(40), 1);
    ASSERT_EQ(CSSTblAttr(&h, &q, &(out = s_CSSTblAttr{})), 0);
    // Slot 40 fetches attributes and texts. The second request was answered from the record.
    EXPECT_EQ(Calls(40), 1);
    EXPECT_EQ(out.RowCount, 42);
}

TEST_F(CssTableTest, AnAttributeTheCatalogLacksGivesThePartialResult7002)
{
    RDB_TblDef h = Handle("KQTDEMO", "ORDERS");
    s_CSSTblAttrReq q{};
    q.GetLabel = q.GetRowCount = 1;
    s_CSSTblAttr out;
    // A warning, not a failure: what could be had is delivered, and the Avail flags say which
    // fields count. Here the row count is valid and the label is not.
    EXPECT_EQ(Attr(&h, q, &out), CSSWARN_ATTR_NOT_AVAIL);
    EXPECT_EQ(+out.LabelAvail, 0);
    EXPECT_EQ(out.pLabel, nullptr);
    EXPECT_EQ(+out.RowCountAvail, 1);
    EXPECT_EQ(out.RowCount, 7);
    EXPECT_EQ(Edata().RetCode, CSSWARN_ATTR_NOT_AVAIL);
    EXPECT_EQ(tb->CacheCnt, 0);
}

// A table's attributes are fetched once per cache, with whatever the first
// request asks. Mapping CUST_CITY fetches its base table's update bits for
// the view's own, so a later request of CUSTOMER (through its alias CUST)
// for the row count answers 7002 with the update bits alone; asked first,
// the row count comes with them. Threads see either order.
TEST_F(CssTableTest, ATablesAttributesAreFetchedOnceWithWhatTheFirstRequestAsks)
{
    struct Case {
        bool ViewFirst;
        int16_t Rc;
        int RowCountAvail;
    };
    for (const Case c : {Case{false, 0, 1}, Case{true, CSSWARN_ATTR_NOT_AVAIL, 0}}) {
        // Each case needs an empty cache, since attributes left from the case before would hide
        // the effect of the order.
        ASSERT_EQ(CSSCacheReFresh(), 0);
        // The call counter runs on across the refresh, so each case measures from its own start.
        const int fetches = Calls(40);
        RDB_TblDef view = Handle("KQTDEMO", "CUST_CITY");
        RDB_TblDef table = Handle("KQTDEMO", "CUST");
        if (c.ViewFirst)
            BaseNames(&view);
        s_CSSTblAttrReq q{};
        q.GetUpdatable = q.GetRowCount = 1;
        s_CSSTblAttr out;
        EXPECT_EQ(Attr(&table, q, &out), c.Rc) << "view first: " << c.ViewFirst;
        EXPECT_EQ(+out.UpdatableAvail, 1);
        EXPECT_EQ(+out.Updatable, 1);
        EXPECT_EQ(+out.RowCountAvail, c.RowCountAvail);
        // Maps the view here if it was not mapped above, so both cases do the same work and the
        // same two fetches can be expected.
        if (!c.ViewFirst)
            BaseNames(&view);
        // The view's text and CUSTOMER's one fetch.
        EXPECT_EQ(Calls(40) - fetches, 2);
    }
}

// Even an answer that needs no fetch is read under the common cache filter,
// so that no refresh frees the record meanwhile.
TEST_F(CssTableTest, AttributesAreReadUnderTheCommonCacheFilter)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    s_CSSTblAttrReq q{};
    q.GetRowCount = 1;
    s_CSSTblAttr out;
    ASSERT_EQ(Attr(&h, q, &out), 0);
    const int fetches = Calls(40);
    // Tracing is switched on only around the second request, so the binds of the first one, which
    // did fetch, cannot satisfy the check.
    VymSetTraceMask(KQT_COMP_CSS, 0x1);
    VymTrcCapture(1);
    char cacheFilter[64];
    // The filter's token differs from run to run, so the text to look for is built from the
    // anchor's current one.
    std::snprintf(cacheFilter, sizeof cacheFilter, "Token=%08X Type=1 Mode=0", a->hCacheFilter);
    ASSERT_EQ(Attr(&h, q, &out), 0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(Calls(40), fetches);
    EXPECT_GE(CountTrace("STDE", cacheFilter, "CSSBindChain"), 1);
}

TEST_F(CssTableTest, AViewIsMappedOntoItsBaseTablesOnce)
{
    RDB_TblDef v = Handle("KQTDEMO", "CUST_CITY");
    EXPECT_EQ(v.BaseType, 'V');
    s_CSSTblAttrReq q{};
    q.GetUpdatable = q.GetBaseTblCnt = q.GetViewStatus = 1;
    s_CSSTblAttr out;
    ASSERT_EQ(Attr(&v, q, &out), 0);
    EXPECT_EQ(+out.Updatable, 1);
    EXPECT_EQ(+out.UpdatableAvail, 1);
    EXPECT_EQ(out.BaseTblCnt, 1);
    EXPECT_EQ(out.ViewStatus, 'V');
    // The view's text, and the attributes of its one base table that its
    // own rest on.
    EXPECT_EQ(Calls(40), 2);

    EXPECT_EQ(BaseNames(&v), std::vector<std::string>{"FAKE.KQTDEMO.CUSTOMER"});
    EXPECT_EQ(Calls(40), 2);   // mapped once

    // A join: base tables in the order the columns first use them.
    RDB_TblDef j = Handle("KQTDEMO", "ORDER_CUST");
    EXPECT_EQ(BaseNames(&j), (std::vector<std::string>{"FAKE.KQTDEMO.ORDERS", "FAKE.KQTDEMO.CUSTOMER"}));
    ASSERT_EQ(Attr(&j, q, &out), 0);
    // Not updatable, but known to be so: the flag separates a definite no from an attribute nobody
    // could find out.
    EXPECT_EQ(+out.Updatable, 0);
    EXPECT_EQ(+out.UpdatableAvail, 1);
    s_CSS_IntTbl* customer = Tbl(Handle("KQTDEMO", "CUSTOMER"));
    ASSERT_NE(customer->pTableViews, nullptr);
    // CUST_CITY and ORDER_CUST were both entered in the table's view list when they were mapped.
    EXPECT_EQ(customer->pTableViews->NumViews, 2);
    EXPECT_EQ(+customer->ViewTblAvail, 1);
    EXPECT_EQ(tb->CacheCnt, 0);
}

TEST_F(CssTableTest, AViewWhoseTextDoesNotFitItsColumnsIsRejectedAndNotMappedAgain)
{
    RDB_TblDef v = Handle("KQTDEMO", "BAD_VIEW");
    s_CSSTblAttrReq q{};
    q.GetUpdatable = 1;
    s_CSSTblAttr out;
    VymTrcCapture(1);
    EXPECT_EQ(Attr(&v, q, &out), CSSERR_INVALID_VIEW);
    // The record keeps this status, and later calls answer from it instead of parsing the text
    // again.
    EXPECT_EQ(Tbl(v)->Status, 'S');
    EXPECT_EQ(CountTrace("EXCP", "View Sync Error for View=FAKE.KQTDEMO.BAD_VIEW"), 1);
    EXPECT_EQ(Edata().ExtCode, CSSERR_VIEWSYNC);   // the mapping's own code and text stay
    EXPECT_STREQ(Edata().Token1, "ViewName=BAD_VIEW");
    EXPECT_EQ(Attr(&v, q, &out), CSSERR_INVALID_VIEW);
    EXPECT_EQ(out.ViewStatus, 'S');
    EXPECT_EQ(+out.ViewStatusAvail, 1);
    BaseNames(&v, CSSERR_INVALID_VIEW);
    // Three requests, one text fetch: the second and third stopped at the status.
    EXPECT_EQ(Calls(40), 1);
    EXPECT_EQ(tb->CacheCnt, 0);
}

TEST_F(CssTableTest, AnInoperativeViewAnswers7009WithItsStatus)
{
    RDB_TblDef v = Handle("KQTDEMO", "DEAD_VIEW");
    s_CSSTblAttrReq q{};
    q.GetRowCount = 1;
    s_CSSTblAttr out;
    EXPECT_EQ(Attr(&v, q, &out), CSSERR_INVALID_VIEW);
    // Only the row count was asked for. The status comes along anyway, so that the caller can see
    // why the view was refused.
    EXPECT_EQ(out.ViewStatus, 'X');
    EXPECT_EQ(+out.ViewStatusAvail, 1);
    EXPECT_STREQ(td->pErrMsg, "CSSERR_INVALID_VIEW");
    // The status is already known from the table's load, so neither text nor attributes are
    // fetched.
    EXPECT_EQ(Calls(40), 0);
}

TEST_F(CssTableTest, TheBaseTableOfATableIsTheTableItself)
{
    RDB_TblDef h = Handle("SALES", "ORD_SYN");
    VymLeaks before = Leaks();
    // Reached through a synonym, the answer still names the real table and its creator.
    EXPECT_EQ(BaseNames(&h), std::vector<std::string>{"FAKE.KQTDEMO.ORDERS"});
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
}

TEST_F(CssTableTest, TheSeventhViewOfATableGrowsItsViewListTo12Slots)
{
    s_CSS_IntTbl* customer = Tbl(Handle("KQTDEMO", "CUSTOMER"));
    for (int i = 1; i <= 7; ++i) {
        std::string name = "CV" + std::to_string(i);
        RDB_TblDef v = Handle("KQTDEMO", name.c_str());
        ASSERT_EQ(BaseNames(&v).size(), 1u) << name;
        // The list is read through customer in each round and never kept in a variable, because
        // growing it may move it.
        EXPECT_EQ(customer->pTableViews->NumViews, i);
        // Six slots serve the first six views. The seventh finds them full, and the size becomes
        // that of 12.
        EXPECT_EQ(customer->pTableViews->SizeVtbStruct, CssViewTblBytes(i <= 6 ? 6 : 12)) << i;
        // Views are appended in the order they are mapped, so view i sits at index i - 1, also
        // right after the list has grown.
        EXPECT_EQ(customer->pTableViews->View[i - 1], Tbl(v));
    }
}

TEST_F(CssTableTest, AViewTextKeepsTheWholePagesThatHoldIt)
{
    // The results fit 4 bytes added to the length before rounding up to pages: 4092 + 4 fills one
    // page of 4096, 4093 + 4 needs two. Zero and negative lengths keep nothing. 70000 would round
    // up to 73728 but is held at 65536.
    struct {
        int32_t Len;
        uint32_t Kept;
    } cases[] = {{4092, 4096}, {4093, 8192}, {1, 4096}, {0, 0}, {-3, 0}, {65532, 65536}, {70000, 65536}};
    for (const auto& c : cases)
        EXPECT_EQ(CssViewTextKeep(c.Len, 4096), c.Kept) << c.Len;
}

// ---- table lists ------------------------------------------------------------------

std::vector<std::string> Names(const s_CSSTblList* l)
{
    std::vector<std::string> out;
    for (; l; l = l->pNext)
        out.push_back(std::string(l->TblCreator) + "." + l->TblName + ":" + l->TblType + ":" +
                      std::to_string(l->TblRowCount));
    return out;
}

TEST_F(CssTableTest, TableListsHoldTheKindsAskedForAsTheDriverListsThem)
{
    // The flag is a set of bits: 1 for tables, 2 for views, 4 for aliases, 8 for synonyms. Rows
    // asks for row counts; without it the count is 0, as for SALES.REGION.
    struct {
        const char* Creator;
        const char* Name;
        int16_t Flag;
        int16_t Rows;
        std::vector<std::string> Expected;
    } cases[] = {
        {"KQTDEMO", "%", 0x1, 1, {"KQTDEMO.CUSTOMER:T:42", "KQTDEMO.ORDERS:T:7"}},
        {"KQTDEMO", "CUST%", 0x4, 0, {"KQTDEMO.CUST:A:0"}},
        {"%", "%SYN", 0x8, 0, {"SALES.ORD_SYN:S:0"}},
        {"SALES", "%", 0xF, 0, {"SALES.REGION:T:0", "SALES.ORD_SYN:S:0"}},
        {"NOBODY", "%", 0xF, 0, {}},
    };
    VymLeaks before = Leaks();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Creator) + "." + c.Name);
        s_CSSTblList* list = nullptr;
        KQT_HRTN mem = 0;
        ASSERT_EQ(CSSTblList("FAKE", c.Creator, c.Name, c.Flag, c.Rows, &list, &mem), 0);
        EXPECT_EQ(Names(list), c.Expected);
        // Even an empty list comes with return memory, so the caller frees it in every successful
        // case.
        EXPECT_NE(mem, 0u);
        EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
        EXPECT_EQ(tb->CacheCnt, 0);
    }
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
}

CSS_TLCtlRec g_seen;   // the request the driver got

TEST_F(CssTableTest, TableListRequestsCarryTheirSelectionModeAndKinds)
{
    // The driver answers success without adding entries, since only the request matters here. The
    // handler captures nothing, which is why it saves the request in a global.
    ctl->Serve(static_cast<int>(CssDrvSlot(72)), [](int, void*, void* req, void*, int16_t) -> int16_t {
        g_seen = *static_cast<CSS_TLCtlRec*>(req);
        return 0;
    });
    // SelMode tells where wildcards stand: 1 in the creator, 2 in the table name, 3 in both, 0 in
    // neither. An underscore counts as one, as in "K_TDEMO". Kinds not asked for are sent as 'Z',
    // so flag 0x5 gives "TZAZ". In 0x18 the unknown bit 0x10 is ignored because 0x8 is valid.
    struct {
        const char* Creator;
        const char* Name;
        int16_t Flag;
        int16_t SelMode;
        const char* Kinds;
    } cases[] = {{"KQTDEMO%", "CUSTOMER", 0xF, 1, "TVAS"}, {"KQTDEMO", "CUST_", 0x5, 2, "TZAZ"},
                 {"K_TDEMO", "C%", 0x2, 3, "ZVZZ"},       {"KQTDEMO", "CUSTOMER", 0x18, 0, "ZZZS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Creator) + "." + c.Name);
        s_CSSTblList* list = nullptr;
        KQT_HRTN mem = 0;
        ASSERT_EQ(CSSTblList("FAKE", c.Creator, c.Name, c.Flag, 1, &list, &mem), 0);
        rdb->RDBFreeMem(mem);
        EXPECT_EQ(g_seen.SelMode, c.SelMode);
        const char kinds[] = {g_seen.EleType1, g_seen.EleType2, g_seen.EleType3, g_seen.EleType4, '\0'};
        EXPECT_STREQ(kinds, c.Kinds);
        EXPECT_STREQ(g_seen.CidName, c.Creator);
        EXPECT_STREQ(g_seen.TblName, c.Name);
        EXPECT_EQ(g_seen.SetRowCnt, 1);
        // The request carries the cached alias record itself, so the driver depends on it staying
        // in place during the call.
        EXPECT_EQ(g_seen.pDBA, Alias("FAKE"));
    }
}

TEST_F(CssTableTest, TableListParametersAreCheckedBeforeTheDriverIsAsked)
{
    const std::string longName(65, 'X');
    // A flag with no known bit, 0 or 0x30, is refused. Null and overlong names are reported under
    // the same token, so the token alone does not tell which it was.
    struct {
        const char* Alias;
        const char* Creator;
        const char* Name;
        int16_t Flag;
        const char* Token1;
    } cases[] = {{"FAKE", nullptr, "%", 1, "CreatorID"},  {"FAKE", "%", nullptr, 1, "TableName"},
                 {"FAKE", "%", "%", 0, "ListTypeFlag"},   {"FAKE", "%", "%", 0x30, "ListTypeFlag"},
                 {"FAKE", longName.c_str(), "%", 1, "CreatorID"}, {"NOALIAS", "%", "%", 1, "DBaliasName"}};
    VymLeaks before = Leaks();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Token1);
        // Both outputs start with junk, so the checks below prove that a refusal clears them.
        s_CSSTblList* list = reinterpret_cast<s_CSSTblList*>(this);
        KQT_HRTN mem = 99;
        EXPECT_EQ(CSSTblList(c.Alias, c.Creator, c.Name, c.Flag, 0, &list, &mem), CSSERR_INVALID_PARM);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(mem, 0u);
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token1, c.Token1);
        EXPECT_EQ(tb->CacheCnt, 0);
    }
    EXPECT_EQ(Edata().AuxCode, CSSERR_DBALIAS_UNKNOWN);   // the last: the lookup's code moved down
    EXPECT_STREQ(td->pErrMsg, "LocateDBAlias");
    EXPECT_EQ(Calls(72), 0);
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
}

TEST_F(CssTableTest, ADriverFailureOfATableListGivesItsMemoryBack)
{
    // Makes the driver's list call fail once with the cache's own "not found" code, which the
    // operation has to turn into its public "table not found".
    ctl->Script(static_cast<int>(CssDrvSlot(72)), CSSERR_CACHENOTFND, 1);
    VymLeaks before = Leaks();
    s_CSSTblList* list = nullptr;
    KQT_HRTN mem = 0;
    EXPECT_EQ(CSSTblList("FAKE", "%", "%", 1, 0, &list, &mem), CSSERR_TBL_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    // On failure the operation frees the memory itself and returns 0, so the caller has nothing to
    // give back.
    EXPECT_EQ(mem, 0u);
    EXPECT_STREQ(td->pErrMsg, "CSSDBMSGetTblList");
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(+tb->OperFltrHeldR, 0);
    EXPECT_EQ(+tb->OperFltrHeldW, 0);
}

TEST_F(CssTableTest, HandleParametersAreChecked)
{
    RDB_TblDef h{};
    EXPECT_EQ(CSSGetTblHandle("FAKE", "KQTDEMO", nullptr, &h), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "TableName");
    EXPECT_EQ(CSSGetTblHandle("FAKE", "KQTDEMO", "CUSTOMER", nullptr), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "pdTable");
    const std::string longName(65, 'T');
    EXPECT_EQ(CSSGetTblHandle("FAKE", "KQTDEMO", longName.c_str(), &h), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "TableName");
    // Here the unknown alias comes back as its own code, whereas CSSTblList answers the same
    // mistake with CSSERR_INVALID_PARM.
    EXPECT_EQ(CSSGetTblHandle("NOALIAS", "KQTDEMO", "CUSTOMER", &h), CSSERR_DBALIAS_UNKNOWN);
    s_CSSTblAttr out;
    // With both pointers null the missing request is reported. Only when a request is present, as
    // in the next call, does the null handle give CSSERR_INVALID_HANDLE.
    EXPECT_EQ(CSSTblAttr(nullptr, nullptr, &out), CSSERR_INVALID_PARM);
    EXPECT_EQ(Attr(nullptr, s_CSSTblAttrReq{}, &out), CSSERR_INVALID_HANDLE);
    EXPECT_EQ(tb->CacheCnt, 0);
}

}  // namespace

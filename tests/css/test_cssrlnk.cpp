// Relationship links of creators: built once from the driver and the
// directory, across creators and aliases, self references, generic links,
// failures that leave nothing behind, and builds across two aliases at once.
#include "relfix.h"

namespace {

class CssLinkTest : public CssRelTest {
protected:
    void SetUp() override
    {
        CssRelTest::SetUp();
        // CUSTOMER is the parent in all three rows, while the dependents lie in the same creator,
        // in SALES and in CUSTOMER itself. One build thus covers a local link, a link across
        // creators and a self reference.
        RelCatalog() = {
            {"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "FK_ORD_CUST"},
            {"KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_REG_CUST"},
            {"KQTDEMO", "CUSTOMER", "KQTDEMO", "CUSTOMER", "FK_CUST_SELF"},
        };
    }
};

TEST_F(CssLinkTest, ACreatorsLinksAreReadOnce)
{
    s_CSS_IntCID* cid = nullptr;
    ASSERT_EQ(Build("FAKE", "KQTDEMO", &cid), 0);
    ASSERT_NE(cid, nullptr);
    // The unary plus promotes the flag to int, so that a mismatch prints as a number.
    EXPECT_EQ(+cid->RelLinkBld, 1);
    // New links go in at the head of a chain, so the names come out in the reverse of the catalog
    // order.
    EXPECT_EQ(Names(cid->pParRelDBMS, true), (Strs{"FK_CUST_SELF", "FK_REG_CUST", "FK_ORD_CUST"}));
    // The self reference is in both chains of the creator. FK_REG_CUST is missing here because its
    // dependent side belongs to SALES.
    EXPECT_EQ(Names(cid->pDepRelDBMS, false), (Strs{"FK_CUST_SELF", "FK_ORD_CUST"}));
    const s_CSS_Rel_Link* l = cid->pParRelDBMS->pParNext;   // FK_REG_CUST
    EXPECT_EQ(l->Type, 'D');
    EXPECT_EQ(+l->TypeDBM, 1);
    EXPECT_EQ(l->Rptr.Lnk.pParCID, cid);
    // Building KQTDEMO also creates the entry of SALES, since the link has to point to both of its
    // creators.
    EXPECT_EQ(l->Rptr.Lnk.pDepCID, Cid("FAKE", "SALES"));
    EXPECT_STREQ(l->Ivals.DBMS.pTimeStamp, "2026-01-02-03.04.05");
    EXPECT_EQ(l->DeleteRule, 'R');
    EXPECT_EQ(+l->Validated, 1);
    EXPECT_EQ(RelSetCalls(), 1);
    // Every new DBMS link went to the driver's internalise member once.
    EXPECT_EQ(Calls(200), 3);

    s_CSS_IntCID* again = nullptr;
    ASSERT_EQ(Build("FAKE", "KQTDEMO", &again), 0);
    EXPECT_EQ(again, cid);
    // The count stays at 1: the second build is answered from the finished creator without asking
    // the driver.
    EXPECT_EQ(RelSetCalls(), 1);
}

TEST_F(CssLinkTest, ARelationshipBetweenTwoCreatorsStandsOnceInEachChain)
{
    ASSERT_EQ(Build("FAKE", "KQTDEMO"), 0);
    s_CSS_IntCID* sales = nullptr;
    ASSERT_EQ(Build("FAKE", "SALES", &sales), 0);
    // SALES's own build passes the relationship over: KQTDEMO made it.
    EXPECT_EQ(Names(sales->pDepRelDBMS, false), Strs{"FK_REG_CUST"});
    EXPECT_EQ(sales->pParRelDBMS, nullptr);
    EXPECT_EQ(Names(Cid("FAKE", "KQTDEMO")->pParRelDBMS, true).size(), 3u);
    // Each creator asks the driver once for its own set, even though SALES finds its one
    // relationship already linked.
    EXPECT_EQ(RelSetCalls(), 2);
}

TEST_F(CssLinkTest, TheOtherCreatorFirstGivesTheSameChains)
{
    // SALES makes FK_REG_CUST first, then KQTDEMO puts its other two links in front of it. That
    // moves FK_REG_CUST to the end of the parent chain, where the test above has it in the middle.
    ASSERT_EQ(Build("FAKE", "SALES"), 0);
    ASSERT_EQ(Build("FAKE", "KQTDEMO"), 0);
    EXPECT_EQ(Names(Cid("FAKE", "SALES")->pDepRelDBMS, false), Strs{"FK_REG_CUST"});
    EXPECT_EQ(Names(Cid("FAKE", "KQTDEMO")->pParRelDBMS, true),
              (Strs{"FK_CUST_SELF", "FK_ORD_CUST", "FK_REG_CUST"}));
}

TEST_F(CssLinkTest, ACreatorWithoutRelationshipsAnswers7071Once)
{
    // The non-null start value proves that the failing build clears the output.
    s_CSS_IntCID* cid = reinterpret_cast<s_CSS_IntCID*>(this);
    EXPECT_EQ(Build("FAKE", "NOBODY", &cid), CSSERR_CACHENOTFND);
    EXPECT_EQ(cid, nullptr);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBMSandKQTRelDefs");
    EXPECT_EQ(Edata().RetCode, CSSERR_CACHENOTFND);
    // The first build recorded that there is nothing to link, so this one succeeds with the empty
    // creator and the driver is not asked again.
    EXPECT_EQ(Build("FAKE", "NOBODY", &cid), 0);
    EXPECT_EQ(cid, Cid("FAKE", "NOBODY"));
    EXPECT_EQ(RelSetCalls(), 1);
}

TEST_F(CssLinkTest, ADriverWithoutRelationshipsGivesDirectoryLinksOnly)
{
    // The build takes this code as a driver with nothing to offer, not as a failure, and goes on
    // to the directory.
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_INFO_UNAVAIL, -1);
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "REG_CUST_DIR"}), 0);
    s_CSS_IntCID* cid = nullptr;
    ASSERT_EQ(Build("FAKE", "KQTDEMO", &cid), 0);
    EXPECT_EQ(cid->pParRelDBMS, nullptr);
    ASSERT_EQ(Names(cid->pParRelKQT, true), Strs{"REG_CUST_DIR"});
    const s_CSS_Rel_Link* l = cid->pParRelKQT;
    EXPECT_EQ(l->Type, 'P');
    EXPECT_EQ(+l->TypeKQT, 1);
    EXPECT_EQ(l->DeleteRule, 0);
    EXPECT_EQ(l->Rptr.Lnk.pDepCID, Cid("FAKE", "SALES"));
    EXPECT_EQ(Names(Cid("FAKE", "SALES")->pDepRelKQT, false), Strs{"REG_CUST_DIR"});
    // Directory links do not pass through the driver's internalise member.
    EXPECT_EQ(Calls(200), 0);
}

TEST_F(CssLinkTest, ADirectoryRecordOfAnUnknownAliasIsPassedOver)
{
    // The unknown alias is on the dependent side, so the record is found for KQTDEMO but has no
    // creator to link to. The build drops it and keeps its DBMS links.
    ASSERT_EQ(PutDirRel(dss, {'P', "NOSUCH", "X", "T", "FAKE", "KQTDEMO", "CUSTOMER", "TO_NOWHERE"}), 0);
    s_CSS_IntCID* cid = nullptr;
    ASSERT_EQ(Build("FAKE", "KQTDEMO", &cid), 0);
    EXPECT_EQ(cid->pParRelKQT, nullptr);
    EXPECT_EQ(Names(cid->pParRelDBMS, true).size(), 3u);
}

// The nth allocation of the records heap fails in the middle of the build.
TEST_F(CssLinkTest, AFailedBuildLeavesNoLinksAndTheNextBuildMakesEachOnce)
{
    ASSERT_EQ(Build("FAKE", "SALES"), 0);   // creators and the link to SALES exist
    ctl->Script(static_cast<int>(CssDrvSlot(52)), 0, 0);
    // The second allocation fails, so the build has already made something that it must take back.
    VymFaultSet("MemEHeapAllocEntry", 2);
    s_CSS_IntCID* cid = nullptr;
    EXPECT_NE(Build("FAKE", "KQTDEMO", &cid), 0);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CRELNKERR);
    EXPECT_STREQ(Edata().Token1, "CIDRelLink");
    // The fault is lifted before the retry, which needs the same allocations to succeed.
    VymFaultClearAll();
    s_CSS_IntCID* kqt = Cid("FAKE", "KQTDEMO");
    ASSERT_NE(kqt, nullptr);
    // The flag stays clear after a failure; if it were set, the next build would return the
    // incomplete chains as finished.
    EXPECT_EQ(+kqt->RelLinkBld, 0);
    // Only the link that SALES's build made stands.
    EXPECT_EQ(Names(kqt->pParRelDBMS, true), Strs{"FK_REG_CUST"});
    EXPECT_EQ(kqt->pDepRelDBMS, nullptr);
    ASSERT_EQ(Build("FAKE", "KQTDEMO", &cid), 0);
    EXPECT_EQ(Names(cid->pParRelDBMS, true), (Strs{"FK_CUST_SELF", "FK_ORD_CUST", "FK_REG_CUST"}));
    EXPECT_EQ(Names(cid->pDepRelDBMS, false), (Strs{"FK_CUST_SELF", "FK_ORD_CUST"}));
}

TEST_F(CssLinkTest, ADriverFailureEndsTheBuildWithItsCode)
{
    // The failure lasts for one call, so the second build below reaches the catalog.
    ctl->Script(static_cast<int>(CssDrvSlot(52)), RDB_DBMS_ERROR, 1);
    s_CSS_IntCID* cid = nullptr;
    EXPECT_EQ(Build("FAKE", "KQTDEMO", &cid), RDB_DBMS_ERROR);
    EXPECT_EQ(Edata().RetCode, KQT_FAILED);
    EXPECT_EQ(cid, nullptr);
    EXPECT_EQ(Build("FAKE", "KQTDEMO", &cid), 0);
    // Two driver calls show that the failed build was not remembered as done.
    EXPECT_EQ(RelSetCalls(), 2);
}

TEST_F(CssLinkTest, MvsCatalogRelationshipsAreMarkedUnusable)
{
    AddAlias(AliasRec("MVS", DBMS_DB2MVS));
    DSS_DBAliasRec rec = AliasRec("MVS", DBMS_DB2MVS);
    ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    RelCatalog() = {
        {"SYSIBM", "SYSTABAUTH", "SYSIBM", "SYSCOLAUTH", "DSNAT#AF"},
        {"SYSIBM", "SYSVTREE", "SYSIBM", "SYSVLTREE", "DSNVT#VL"},
        {"SYSIBM", "SYSTABLES", "SYSIBM", "SYSCOLUMNS", "DSNDC#DT"},
    };
    // Both aliases read the same catalog rows, so a difference in the marks can come only from the
    // kind of DBMS behind the alias.
    for (const char* alias : {"MVS", "FAKE"}) {
        s_CSS_IntCID* cid = nullptr;
        ASSERT_EQ(Build(alias, "SYSIBM", &cid), 0) << alias;
        // A link counts only when all four flags are set, so a partly marked link would lower the
        // sum.
        int marked = 0;
        for (s_CSS_Rel_Link* l = cid->pParRelDBMS; l; l = l->pParNext)
            marked += l->BldErr && l->InvPK && l->InvFK && l->DrefInv;
        EXPECT_EQ(marked, std::string(alias) == "MVS" ? 2 : 0) << alias;
    }
}

TEST_F(CssLinkTest, GenericLinksAreReadOnceAfterTheDirectory)
{
    ASSERT_EQ(PutDirRel(dss, {'G', "*", "*", "ORDERS", "*", "*", "CUSTOMER", "GEN_ORD_CUST"}), 0);
    ASSERT_EQ(PutDirRel(dss, {'G', "FAKE", "*", "REGION", "FAKE2", "*", "CUSTOMER", "GEN_REG_CUST"}), 0);
    // With the directory closed the call succeeds but leaves RelLinkBld clear, so the call after
    // reopening still reads the definitions.
    a->DSSOpen = 0;
    EXPECT_EQ(CSSCacheBldGenRLink(), 0);
    EXPECT_EQ(+a->dGCid.RelLinkBld, 0);
    EXPECT_EQ(a->dGCid.pParRelGEN, nullptr);
    a->DSSOpen = 1;
    ASSERT_EQ(CSSCacheBldGenRLink(), 0);
    EXPECT_EQ(+a->dGCid.RelLinkBld, 1);
    std::vector<const s_CSS_Rel_Link*> links;
    for (const s_CSS_Rel_Link* l = a->dGCid.pParRelGEN; l; l = l->pParNext)
        links.push_back(l);
    ASSERT_EQ(links.size(), 2u);
    for (const s_CSS_Rel_Link* l : links) {
        EXPECT_EQ(l->Type, 'G');
        EXPECT_EQ(+l->TypeGEN, 1);
        // Generic links hang in the parent chain of dGCid alone, so the dependent chain stays
        // unused.
        EXPECT_EQ(l->pDepNext, nullptr);
        // True for the record with stars as aliases. Its alias name must be the very pointer to
        // dGCid's own name, not just equal text, while the other record keeps the name FAKE2.
        const bool any = std::string(l->pRelName) == "GEN_ORD_CUST";
        EXPECT_EQ(+l->GenPDBA, any ? 1 : 0);
        EXPECT_EQ(+l->GenDDBA, any ? 1 : 0);
        if (any)
            EXPECT_EQ(l->Rptr.Gen.pParDBAName, a->dGCid.pCIDName);
        else
            EXPECT_STREQ(l->Rptr.Gen.pParDBAName, "FAKE2");
    }
    EXPECT_EQ(a->dGCid.pDepRelGEN, nullptr);
    // Read once: a later definition is not seen until the cache is rebuilt.
    ASSERT_EQ(PutDirRel(dss, {'G', "*", "*", "X", "*", "*", "Y", "GEN_LATE"}), 0);
    ASSERT_EQ(CSSCacheBldGenRLink(), 0);
    int n = 0;
    for (const s_CSS_Rel_Link* l = a->dGCid.pParRelGEN; l; l = l->pParNext)
        ++n;
    EXPECT_EQ(n, 2);
}

TEST_F(CssLinkTest, DirectoryLinksAcrossAliasesStandInBothAliases)
{
    // The driver reports no relationships for the whole test, which leaves the directory record as
    // the one source of links.
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE2", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "XA_REG_CUST"}), 0);
    s_CSS_IntCID* cid = nullptr;
    ASSERT_EQ(Build("FAKE", "KQTDEMO", &cid), 0);
    EXPECT_EQ(Names(cid->pParRelKQT, true), Strs{"XA_REG_CUST"});
    s_CSS_IntCID* far = Cid("FAKE2", "SALES");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(Names(far->pDepRelKQT, false), Strs{"XA_REG_CUST"});
    // Both aliases share one link object, which is chained as parent in FAKE and as dependent in
    // FAKE2.
    EXPECT_EQ(cid->pParRelKQT->Rptr.Lnk.pDepCID, far);
    // Nothing is held after the operation's release, FAKE2's filter included.
    EXPECT_EQ(HoldOf(env, Alias("FAKE2")->AccFilter), 0);
    // The build from the far side meets the same record again and must not chain a second link for
    // it.
    ASSERT_EQ(Build("FAKE2", "SALES", &cid), 0);
    EXPECT_EQ(Names(far->pDepRelKQT, false), Strs{"XA_REG_CUST"});
}

// Two threads build creators of two aliases whose relationships cross in
// both directions, round after round: neither waits for the other forever,
// and every relationship is linked once.
TEST_F(CssLinkTest, BuildsAcrossTwoAliasesInBothDirectionsDoNotDeadlock)
{
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    // AB has its parent in FAKE and BA has its parent in FAKE2, so each build needs the creator
    // that the other thread is working on.
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE2", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "AB"}), 0);
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE2", "SALES", "REGION", "BA"}), 0);
    for (int round = 0; round < 20; ++round) {
        // The refresh and the unbinding make each round start without finished links; otherwise
        // later rounds would just find the result of the first.
        ASSERT_EQ(CSSCacheReFresh(), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        // The start value -2 exposes a thread that never stored its result. Each thread writes its
        // own element, so the array needs no lock.
        int16_t rc[2] = {-2, -2};
        Threads(2, [&](int i) { rc[i] = Build(i ? "FAKE2" : "FAKE", i ? "SALES" : "KQTDEMO"); });
        ASSERT_EQ(rc[0], 0);
        ASSERT_EQ(rc[1], 0);
        s_CSS_IntCID* kqt = Cid("FAKE", "KQTDEMO");
        s_CSS_IntCID* sales = Cid("FAKE2", "SALES");
        ASSERT_TRUE(kqt && sales);
        EXPECT_EQ(Names(kqt->pParRelKQT, true), Strs{"AB"});
        EXPECT_EQ(Names(kqt->pDepRelKQT, false), Strs{"BA"});
        EXPECT_EQ(Names(sales->pParRelKQT, true), Strs{"BA"});
        EXPECT_EQ(Names(sales->pDepRelKQT, false), Strs{"AB"});
    }
}

// Sybase: a side in another database of the same server lies under the
// alias of that database; one in a database no alias names is left out.
TEST_F(CssLinkTest, SybaseRelationshipsIntoOtherDatabases)
{
    const std::string sig = "SYBSERVER01-SIGNATURE-27CHR";
    DSS_DBAliasRec main = AliasRec("SYBMAIN", DBMS_SYBASE);
    // The server name is the signature with the database name right behind it. Both aliases share
    // the signature, which puts them on one server, and they differ in maindb and salesdb.
    std::snprintf(main.DBMSServerName, sizeof main.DBMSServerName, "%smaindb", sig.c_str());
    DSS_DBAliasRec sales = AliasRec("SYBSALES", DBMS_SYBASE);
    std::snprintf(sales.DBMSServerName, sizeof sales.DBMSServerName, "%ssalesdb", sig.c_str());
    for (DSS_DBAliasRec* r : {&main, &sales}) {
        AddAlias(*r);
        ASSERT_EQ(CSSCreateDBAlias(r), 0);
    }
    // The last field names the dependent's database: salesdb belongs to SYBSALES, nodb to no
    // alias, and the empty one stays with the alias being built.
    RelCatalog() = {
        {"KQTDEMO", "CUSTOMER", "SALES", "REGION", "TO_SALESDB", 'R', "", "salesdb"},
        {"KQTDEMO", "CUSTOMER", "SALES", "REGION", "TO_NOWHERE", 'R', "", "nodb"},
        {"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "AT_HOME", 'R', " ", ""},
    };
    s_CSS_IntCID* cid = nullptr;
    ASSERT_EQ(Build("SYBMAIN", "KQTDEMO", &cid), 0);
    EXPECT_EQ(Names(cid->pParRelDBMS, true), (Strs{"AT_HOME", "TO_SALESDB"}));
    s_CSS_IntCID* far = Cid("SYBSALES", "SALES");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(Names(far->pDepRelDBMS, false), Strs{"TO_SALESDB"});
    EXPECT_STREQ(far->pDepRelDBMS->Ivals.DBMS.pDepDBName, "salesdb");
    // Neither the redirected row nor the dropped one may leave a SALES creator under SYBMAIN.
    EXPECT_EQ(Cid("SYBMAIN", "SALES"), nullptr);
}

}  // namespace

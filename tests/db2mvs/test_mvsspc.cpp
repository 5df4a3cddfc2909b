// test_mvsspc - DB2 for MVS storage: a table space and its partitions
// (GSpc), their move into the cache (IntTSP), the table spaces of a database
// (SLst) and the databases (DLst): the flags derived from TYPE, DSSIZE and
// STATUS, the defaults of blank letters, empty against blank names, large
// quantities saturated, names refused before any statement, a fault in the
// middle of the partitions and a buffer pool name not kept.
#include "cssd2mv.h"
#include "mvsdrv.h"

#include <climits>

namespace {

using vymdb2rt::Row;


// Section 44's row: dbid, obid, implicit, creator, bpool, partitions,
// lockrule, pgsize, eraserule, status, ntables, closerule, segsize, lockmax,
// type, encoding, maxrows, lockpart, log, dssize.
Row Space(const char* type, int64_t dssize, const char* status, int64_t parts = 0)
{
    // The values must keep the column order given above. Creator and buffer pool are padded to 8
    // so that the tests can see the trimming, and the negative obid shows whether the sign
    // survives.
    return Row{int64_t{260}, int64_t{-2}, std::string("Y"), std::string("SYSADM  "), std::string("BP32K   "), parts,
               std::string("P"), int64_t{32}, std::string("Y"), std::string(status), int64_t{3}, std::string("N"),
               int64_t{64}, int64_t{1000}, std::string(type), std::string("A"), int64_t{100}, std::string("Y"),
               std::string("N"), dssize};
}

// Section 45's row: partition, pqty, sqty, storname, vcatname, trackmod,
// freepage, pctfree, compress, gbpcache, ixcreator, ixname.
Row Part(int64_t no, int64_t pqty = 48, const char* icreator = "SYSADM  ", const char* iname = "PIX",
         const char* letters = "   ", const char* stg = "SG1     ")
{
    // The three characters of letters are trackmod, compress and gbpcache, in that order: "YNA"
    // sets them to 'Y', 'N' and 'A'. The string needs at least three characters, because they are
    // read by index.
    return Row{no, pqty, int64_t{12}, std::string(stg), std::string("CAT1    "), std::string(1, letters[0]),
               int64_t{2}, int64_t{10}, std::string(1, letters[1]), std::string(1, letters[2]), std::string(icreator),
               std::string(iname)};
}

// Fixture for the storage tests. Get reads one table space into rec, and Part61 and Parts look at
// that same record, so they describe the latest Get. The anchor supplies the cache heap and is
// registered for the length of a test.
class MvsSpc : public MvsTest {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        // The alias name is the first half of names such as "MVS.ORDERS" in the traces and
        // "MVS.TS1" in the error token.
        alias.pName = "MVS";
        ASSERT_EQ(mem->MemEHeapOpen(&anchor.hRECCache, 4096, 0), 0);
        ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
    }
    void TearDown() override
    {
        // The anchor is unregistered before its heap is closed, so the environment is not left
        // pointing at a closed heap or, later, at a destroyed fixture.
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        mem->MemEHeapClose(anchor.hRECCache);
        MvsTest::TearDown();
    }
    int16_t Get(const char* db, const char* name)
    {
        rec = CSS_TspRec{};
        rec.pDBA = &alias;
        std::snprintf(rec.DBName, sizeof rec.DBName, "%s", db);
        std::snprintf(rec.Name, sizeof rec.Name, "%s", name);
        return MvsGSpc(conn, &rec);
    }
    const s_DB261_TspRec& Part61() { return *MvsTspRec(&rec); }
    // Keeps the order of the chain, so index 0 is the first partition read. The entries are
    // pointers into the driver's chain.
    std::vector<const s_CSSINT_MVSTbsPart*> Parts()
    {
        std::vector<const s_CSSINT_MVSTbsPart*> out;
        for (const s_CSSINT_MVSTbsPart* p = Part61().pPartition; p; p = p->pNext)
            out.push_back(p);
        return out;
    }
    // Looks through the runtime's log for a section. It shows that a step was not run at all,
    // which an empty result alone would not prove.
    static bool Ran(int section)
    {
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            if (e.section == section)
                return true;
        return false;
    }
    CSS_DescBlk anchor{};
    s_CSS_IntDBAlias alias{};
    CSS_TspRec rec{};
};

TEST_F(MvsSpc, ATablesImplicitSpaceWithItsPartitionAndBlankLettersDefaulted)
{
    Fresh();
    ASSERT_EQ(Get("DSNDB04", "ORDERS"), 0) << Edata().Token1;
    EXPECT_STREQ(rec.Cid, "ABC");
    EXPECT_EQ(rec.DBIntID, 4);
    EXPECT_EQ(rec.Type, 'A');
    EXPECT_EQ(rec.Implicit, 'Y');
    EXPECT_EQ(rec.DefSeg, 'N');
    const s_DB261_TspRec& d = Part61();
    EXPECT_STREQ(d.BPname, "BP0");
    EXPECT_EQ(d.Status, 'A');
    EXPECT_EQ(d.Lob, 0);
    const auto parts = Parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->PartId, 0);
    // These three values are the defaults for blank letters. A letter that is not blank passes
    // through, as the test with "YNA" shows.
    EXPECT_EQ(parts[0]->Compress, 'N');
    EXPECT_EQ(parts[0]->TrackMod, 'Y');
    EXPECT_EQ(parts[0]->GbpCache, 'C');
    EXPECT_STREQ(parts[0]->pStgName, "SYSDEFLT");
    EXPECT_STREQ(parts[0]->pVcatName, "VYMCAT");
    EXPECT_EQ(parts[0]->pICid, nullptr);
    EXPECT_EQ(parts[0]->pIName, nullptr);
    EXPECT_EQ(Inputs(45), (std::vector<std::string>{"dbname='DSNDB04', tsname='ORDERS'"}));
    EXPECT_EQ(Traced("STDE", "CSSDB2V0610GSpc", "MVS.ORDERS"), 1);
}

TEST_F(MvsSpc, TypeDssizeAndStatusGiveTheDerivedFlags)
{
    // The table shows how the flags follow from the columns. Type 'O' is a LOB space, 'K' and 'I'
    // set MemCluster, and Large needs 'K' or 'L' with a DSSIZE of 0, so "K" with 4 is not large.
    // Status 'A' stays 'A', 'P' and 'S' become 'P', and the other values listed become 'I'.
    struct Case {
        const char* type;
        int64_t dssize;
        const char* status;
        char kind, lob, member, large, state;
    } cases[] = {
        {"O", 0, "A", 'L', 1, 0, 0, 'A'}, {"K", 0, "P", 'A', 0, 1, 1, 'P'}, {"K", 4, "S", 'A', 0, 1, 0, 'P'},
        {"L", 0, "C", 'A', 0, 0, 1, 'I'}, {"L", 8, "T", 'A', 0, 0, 0, 'I'}, {"I", 0, " ", 'A', 0, 1, 0, 'I'},
        {" ", 0, "A", 'A', 0, 0, 0, 'A'},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + "/" + std::to_string(k.dssize) + "/" + k.status);
        Fresh();
        vymdb2rt::Script(kPkg, 44, {}, {Space(k.type, k.dssize, k.status)});
        // An empty answer for the partitions keeps the case to the space's own row; the null chain
        // is checked at the end of the loop.
        vymdb2rt::Script(kPkg, 45, {}, {});
        ASSERT_EQ(Get("DB1", "TS1"), 0) << Edata().Token1;
        const s_DB261_TspRec& d = Part61();
        EXPECT_EQ(rec.Type, k.kind);
        EXPECT_EQ(d.Lob, k.lob);
        EXPECT_EQ(d.MemCluster, k.member);
        EXPECT_EQ(d.Large, k.large);
        EXPECT_EQ(d.Status, k.state);
        EXPECT_EQ(rec.TspIntID, -2);   // sign-extended
        EXPECT_STREQ(rec.Cid, "SYSADM");
        EXPECT_STREQ(d.BPname, "BP32K");
        EXPECT_EQ(d.PgSize, 32);
        EXPECT_EQ(d.LockMax, 1000);
        EXPECT_EQ(d.DsSize, k.dssize);
        EXPECT_EQ(d.CcsId, 'A');
        EXPECT_EQ(d.pPartition, nullptr);
    }
}

TEST_F(MvsSpc, EmptyAndBlankNamesLettersAndQuantitiesOfThePartitions)
{
    Fresh();
    // The cut quantities are reported at trace level 16, so the full mask is set to make those
    // lines appear.
    VymSetTraceMask(KQT_COMP_CSS, 0xFFFF);
    vymdb2rt::Script(kPkg, 44, {}, {Space("K", 0, "A", 3)});
    // The primary quantities lie on both sides of the 16-bit range: 70000 is too large, 32767 is
    // the largest that fits and -70000 is too small.
    vymdb2rt::Script(kPkg, 45, {},
                     {Part(1, 70000, "        ", ""), Part(2, 32767, "SYSADM  ", "   ", "YNA"),
                      Part(3, -70000, "IXC     ", "PIX   ", "   ", "        ")});
    ASSERT_EQ(Get("DB1", "TS1"), 0) << Edata().Token1;
    const auto parts = Parts();
    ASSERT_EQ(parts.size(), 3u);
    // A blank creator and an empty name: none; a name of blanks is kept.
    EXPECT_EQ(parts[0]->pICid, nullptr);
    EXPECT_EQ(parts[0]->pIName, nullptr);
    EXPECT_STREQ(parts[1]->pICid, "SYSADM");
    // Creator and name are treated differently: the creator loses its trailing blanks and becomes
    // null if nothing is left, while the name keeps its blanks and is null when it has no
    // characters.
    EXPECT_STREQ(parts[1]->pIName, "   ");
    EXPECT_STREQ(parts[2]->pIName, "PIX   ");
    EXPECT_EQ(parts[2]->pStgName, nullptr);
    // Letters other than blank pass unchanged.
    EXPECT_EQ(parts[1]->TrackMod, 'Y');
    EXPECT_EQ(parts[1]->Compress, 'N');
    EXPECT_EQ(parts[1]->GbpCache, 'A');
    // Quantities past 16 bits saturate, traced, never wrap negative.
    EXPECT_EQ(parts[0]->PriQty, 32767);
    // This value fits exactly and is stored as it is. It looks the same as the saturated one
    // above, and the trace tells the two apart.
    EXPECT_EQ(parts[1]->PriQty, 32767);
    EXPECT_EQ(parts[2]->PriQty, -32768);
    EXPECT_EQ(parts[0]->SecQty, 12);
    EXPECT_EQ(Traced("SL16", "CSSDB2V0610ESql", "PQTY 70000 of partition 1 kept as 32767"), 1);
    EXPECT_EQ(Traced("SL16", "CSSDB2V0610ESql", "PQTY -70000 of partition 3 kept as -32768"), 1);
    EXPECT_EQ(parts[0]->FreePage, 2);
    EXPECT_EQ(parts[0]->PctFree, 10);
    EXPECT_EQ(Part61().NumParts, 3);
}

TEST_F(MvsSpc, NoRowIs7071WithoutPartitionsAndNamesOverEightRunNothing)
{
    Fresh();
    EXPECT_EQ(Get("VYMDB", "NOSUCH"), 7071);
    EXPECT_STREQ(Edata().Token1, "Cid=,Tbl=");
    // The partitions are read after the space has been found, so section 45 must not appear in the
    // log.
    EXPECT_FALSE(Ran(45));
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610GSpc"), 0);
    // Each pair has one name of nine characters, so the limit of eight is checked for the space
    // and for the database separately.
    for (const auto& [db, name] : {std::pair{"VYMDB", "VYMTS6789"}, std::pair{"VYMDB6789", "VYMTS"}}) {
        Fresh();
        EXPECT_EQ(Get(db, name), 7071) << db << "." << name;
        EXPECT_EQ(Statements(), 0);
    }
}

TEST_F(MvsSpc, AFaultInTheMiddleOfThePartitionsHandsNoChainAndTheNextReadIsWhole)
{
    const auto script = [] {
        vymdb2rt::Script(kPkg, 44, {}, {Space("K", 0, "A", 3)});
        vymdb2rt::Script(kPkg, 45, {}, {Part(1), Part(2), Part(3)});
    };
    Fresh();
    script();
    // The second FETCH fails with -904, resource unavailable, when one partition has already been
    // read. The null chain below shows that this first part is not handed out.
    vymdb2rt::InjectFault({kPkg, 45, SQLRT_FETCH, 2, -904, "57011"});
    EXPECT_EQ(Get("DB1", "TS1"), 7500);
    EXPECT_EQ(Part61().pPartition, nullptr);
    // The package set must be back at its usual value after the failure too, or the statements
    // that follow on the connection would run under the driver's.
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
    Fresh();
    script();
    ASSERT_EQ(Get("DB1", "TS1"), 0);
    EXPECT_EQ(Parts().size(), 3u);
}

TEST_F(MvsSpc, IntTSPMovesThePartIntoTheCacheAndABufferPoolNotKeptCopiesNothing)
{
    Fresh();
    vymdb2rt::Script(kPkg, 44, {}, {Space("K", 0, "A", 2)});
    vymdb2rt::Script(kPkg, 45, {}, {Part(1), Part(2)});
    ASSERT_EQ(Get("DB1", "TS1"), 0);
    s_CSSIntTsp cached{};
    cached.pDBAlias = &alias;
    cached.pName = "TS1";
    ASSERT_EQ(MvsIntTSP(&cached, &rec, 0), 0);
    const s_DB261_Tsp& m = cached.DBMS.DB261;
    EXPECT_STREQ(m.pBPname, "BP32K");
    // The cache takes over the pointer, so the cached space and the record read by GSpc refer to
    // the same partitions; changing them through one shows in the other.
    EXPECT_EQ(m.pPartition, Part61().pPartition);   // one chain, shared
    EXPECT_EQ(m.NumParts, 2);
    EXPECT_EQ(m.MemCluster, 1);
    EXPECT_EQ(m.Large, 1);
    EXPECT_EQ(m.Status, 'A');
    EXPECT_EQ(m.DsSize, 0);
    EXPECT_EQ(m.LockMax, 1000);
    EXPECT_EQ(Traced("STDE", "CSSDB2V0610IntTSP", "SYSADM.TS1"), 1);

    s_CSSIntTsp failed{};
    failed.pDBAlias = &alias;
    failed.pName = "TS1";
    // An earlier error is placed in the record so that the checks can follow it into AuxCode and
    // Token2 when the new one is set.
    Edata().ExtCode = 7001;
    KqtSetToken(Edata().Token1, "Before");
    VymFaultSet("MemSinkString", 1);
    const int16_t rc = MvsIntTSP(&failed, &rec, 0);
    // The fault is switched off before the first check, and the result is kept in rc for that
    // reason; otherwise it could hit a later string copy.
    VymFaultSet("MemSinkString", 0);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(Edata().ExtCode, 7058);
    EXPECT_STREQ(Edata().Token1, "SinkErr MVS.TS1");
    EXPECT_EQ(Edata().AuxCode, 7001);
    EXPECT_STREQ(Edata().Token2, "Before");
    // The buffer pool name is the step that fails, and the chain and the count are still empty, so
    // a failed move leaves no half-filled cache record.
    EXPECT_EQ(failed.DBMS.DB261.pBPname, nullptr);
    EXPECT_EQ(failed.DBMS.DB261.pPartition, nullptr);
    EXPECT_EQ(failed.DBMS.DB261.NumParts, 0);
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610IntTSP", "Error Exit"), 1);
}

TEST_F(MvsSpc, TheSpacesOfADatabaseAndNoneIs7071)
{
    Fresh();
    CSS_SLCtlRec l{};
    l.pDBA = &alias;
    l.hListHeap = heap;
    std::snprintf(l.DBName, sizeof l.DBName, "DSNDB04");
    ASSERT_EQ(MvsSLst(conn, &l), 0) << Edata().Token1;
    std::vector<std::string> names;
    for (const s_CSS_TspList* e = l.pSpcList; e; e = e->pNext) {
        names.push_back(e->Name);
        EXPECT_EQ(e->Type, 'A');
        EXPECT_EQ(e->Implicit, 'Y');
    }
    // For this list the driver counts the entries itself, and the count must agree with the chain.
    EXPECT_EQ(l.NumRecs, static_cast<int32_t>(names.size()));
    EXPECT_EQ(names, (std::vector<std::string>{"LINES", "ORDERS"}));
    EXPECT_EQ(Traced("STDE", "CSSDB2V0610SLst", "Entered"), 1);

    Fresh();
    CSS_SLCtlRec none{};
    none.hListHeap = heap;
    std::snprintf(none.DBName, sizeof none.DBName, "VYMDB");   // no LOB column, no space
    // A database without spaces gives 7071 with an empty list and no exception trace, the same
    // answer as for a name that is too long, except that the latter runs no statement.
    EXPECT_EQ(MvsSLst(conn, &none), 7071);
    EXPECT_EQ(none.NumRecs, 0);
    EXPECT_EQ(none.pSpcList, nullptr);
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610SLst"), 0);

    Fresh();
    CSS_SLCtlRec longer{};
    longer.hListHeap = heap;
    std::snprintf(longer.DBName, sizeof longer.DBName, "VYMDB6789");
    EXPECT_EQ(MvsSLst(conn, &longer), 7071);
    EXPECT_EQ(Statements(), 0);
}

TEST_F(MvsSpc, OnlyDSNDB04ItselfIsTheDefaultDatabase)
{
    // Turns the list into "name:flag" entries, so one comparison covers the names, their order and
    // the default flag.
    const auto list = [&] {
        CSS_DLCtlRec l{};
        l.hListHeap = heap;
        EXPECT_EQ(MvsDLst(conn, &l), 0) << Edata().Token1;
        std::vector<std::string> out;
        for (const s_CSS_DbList* e = l.pDBList; e; e = e->pNext)
            out.push_back(std::string(e->Name) + ":" + e->DefDB);
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(out.size()));
        return out;
    };
    Fresh();
    EXPECT_EQ(list(), (std::vector<std::string>{"DSNDB04:Y", "VYMDB:N"}));
    Fresh();
    // The neighbours of the default name: one character more, the name with its padding, one
    // character less. The padding is trimmed and the whole name compared, so a match on the
    // beginning alone does not count.
    vymdb2rt::Script(kPkg, 47, {}, {Row{std::string("DSNDB04X")}, Row{std::string("DSNDB04 ")}, Row{std::string("DSNDB0")}});
    EXPECT_EQ(list(), (std::vector<std::string>{"DSNDB04X:N", "DSNDB04:Y", "DSNDB0:N"}));
    Fresh();
    vymdb2rt::Script(kPkg, 47, {}, {});
    CSS_DLCtlRec none{};
    none.hListHeap = heap;
    EXPECT_EQ(MvsDLst(conn, &none), 7071);
    EXPECT_EQ(none.NumRecs, 0);
}

}  // namespace

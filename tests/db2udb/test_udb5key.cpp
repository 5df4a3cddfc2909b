// test_udb5key - DB2 UDB 5.20 and 5.00 indexes, keys, relationships,
// lists, distinct types, checks, table spaces, the signature and aliases,
// over a 5.x mirror of an order-entry schema with rows scripted where the
// mirror cannot hold a case: one suite, parameterised by the release bound.
#include "db2drv.h"
#include "cssddl.h"
#include "csskeytx.h"
#include "cssnotice.h"
#include "cssrel.h"
#include "vymtest.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

// The mirror test at the end of group 4 reads this schema back, so the two change together: XEMP
// must keep its mix of ascending and descending columns, and EMP must keep its single foreign key,
// which is unnamed here and so has to be looked up by the test.
constexpr const char* kSchema =
    "CREATE TABLE DEPT (DEPTNO INTEGER NOT NULL PRIMARY KEY, DEPTNAME VARCHAR(20));"
    "CREATE TABLE EMP (EMPNO INTEGER NOT NULL PRIMARY KEY, DEPTNO INTEGER REFERENCES DEPT (DEPTNO),"
    " SALARY DECIMAL(9,2) CHECK (SALARY > 0), LASTNAME VARCHAR(18));"
    "CREATE INDEX XEMP ON EMP (DEPTNO, SALARY DESC, EMPNO);";

// A fetched index row of section 9: 5.00 reads the first seven values.
struct IdxRow {
    std::string name = "XEMP";
    // The rule letter decides two flags: 'U' gives UniqueFlag, 'P' gives IdxPK while UniqueFlag
    // stays 0, and 'D' gives neither.
    char rule = 'D';
    std::string keys = "+DEPTNO-SALARY+EMPNO";
    // These two matter together with rule 'U': userdef 0 with sysreq 1 is expected to set UnqRel,
    // and userdef 1 with the same sysreq clears it again.
    int64_t userdef = 1, sysreq = 0;
    std::string itype = "REG";
    // For 5.20, keycols has to equal the number of names in keys or the read is refused. The -1 in
    // unique leaves KeyCols equal to the full column count of 3, while a 2 there makes KeyCols 2.
    int64_t keycols = 3, unique = -1;
    // Builds the values in the order the fetch of section 9 expects them, so a new value must go
    // in at its fetch position and not just at the end.
    vymprocs::Row Row(bool udb500) const
    {
        // The creator is padded to eight characters, so a test that expects "ABC" also shows the
        // blanks being trimmed. The 7 comes back as IdxOBid.
        vymprocs::Row r{V{std::string("ABC     ")}, V{name},    V{std::string(1, rule)}, V{int64_t{7}},
                        V{keys},                     V{userdef}, V{sysreq}};
        // The 15 put first here is the free space percentage, which comes back as PctFree in the
        // data definition part. A 5.00 row ends before it, so changes to itype, keycols or unique
        // have no effect on that release.
        if (!udb500)
            for (V v : {V{int64_t{15}}, V{itype}, V{keycols}, V{unique}})
                r.push_back(v);
        return r;
    }
};

// Kept at namespace scope because FindExcluded is a plain function and has no fixture to store
// into. SetUp empties it, so entries of one test do not reach the next.
std::vector<std::string> g_asked;
// Stands in for the table list search. It ignores the list header it is given and answers 1,
// meaning excluded, for table EMP under whatever creator, and 0 for other tables.
int FindExcluded(s_CSS_Rel_TblHdr*, const char* dba, const char* cid, const char* tbl)
{
    g_asked.push_back(std::string(dba) + ":" + cid + ":" + tbl);
    return std::strcmp(tbl, "EMP") == 0 ? 1 : 0;
}

// Runs each test once per release over a mirror connection. The helpers zero a request record,
// fill it from fixture members and issue one driver call, so a record stays usable just as long as
// the fixture, and its table pointers follow the latest helper call.
class Udb5Key : public Db2Tbl, public ::testing::WithParamInterface<uint8_t> {
protected:
    // The base set-up runs first. The release is bound before the mirror is connected, and both
    // take the same test parameter, so statements and mirror agree on the release.
    void SetUp() override
    {
        Db2Tbl::SetUp();
        bound = std::make_unique<Db2BoundRelease>(GetParam());
        ConnectToMirrorOf("UDB5K", kSchema, GetParam());
        td = env->EnvGetTLS();
        // The old pointers are saved because tb and fake are members of this fixture, which is
        // destroyed after each test. Without the restore in TearDown the thread block and the
        // component vector would keep pointing at dead objects.
        wasTb = td->pCssTb;
        td->pCssTb = &tb;
        fake.pCSSFindTblList = &FindExcluded;
        wasCss = EnvBind.pCompVec[KQT_COMP_CSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &fake;
        g_asked.clear();
    }
    // The log check sees the calls made since the last vymdb2rt::Reset, because Reset empties the
    // log as well as the scripts. A test that resets midway has its earlier calls left out of this
    // check.
    void TearDown() override
    {
        // No call may have disagreed with its section.
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            EXPECT_NE(e.sqlcode, -804) << e.section << ": " << e.detail;
        EnvBind.pCompVec[KQT_COMP_CSS] = wasCss;
        td->pCssTb = wasTb;
        // The release is unbound by hand before the base tear-down. Left to the member's
        // destructor, it would stay bound until after Db2Tbl::TearDown had run.
        bound.reset();
        Db2Tbl::TearDown();
    }
    bool Udb500() const { return GetParam() == DBMSDLLVER_DB2UDB_0500; }
    // Each release has its statements in its own package. Scripts, injected faults and the log
    // filter in Calls() all take the name from here, so a section number always refers to the
    // release under test.
    std::string Pkg() const { return Udb500() ? "RX0C2129" : "RXC2229"; }
    // There is one shared table record, cleared and refilled on each call. A request that kept the
    // pointer from an earlier call sees the new table name, so call this right before the request
    // is issued.
    s_CSS_IntTbl* Table(const char* name)
    {
        tbl = s_CSS_IntTbl{};
        tbl.pCID = &cid;
        tbl.pTblName = name;
        return &tbl;
    }
    // Replaces whatever was scripted with the given rows for section 9 and reads the indexes of
    // EMP into a cleared record. An empty vector scripts a result without rows, which is not the
    // same as no script, where the mirror answers.
    int16_t Indexes(const std::vector<IdxRow>& rows, CSS_IdxRec* r)
    {
        std::vector<vymprocs::Row> script;
        for (const IdxRow& x : rows)
            script.push_back(x.Row(Udb500()));
        vymdb2rt::Reset();   // scripted rows add up: each read its own
        vymdb2rt::Script(Pkg(), 9, {}, script);
        *r = CSS_IdxRec{};
        r->pTbl = Table("EMP");
        r->hIdxHeap = heap;
        return Db2GIdx(conn, r);
    }
    // Asks for the key columns of one relationship with EMP as the dependent table. NumCols and
    // NumRecs start at preset, so a test can tell counts left alone from counts set to zero. The
    // record keeps the parent and rel pointers, so both strings must outlive its use.
    int16_t Constraint(const char* parent, const char* rel, CSS_RelConSet* r, int16_t preset = 0)
    {
        dcid.pCIDName = "ABC";
        pcid.pCIDName = "ABC";
        dtbl = s_CSS_IntTbl{};
        dtbl.pTblName = "EMP";
        ptbl = s_CSS_IntTbl{};
        ptbl.pTblName = parent;
        *r = CSS_RelConSet{};
        r->pDCID = &dcid;
        r->pPCID = &pcid;
        r->pDTBL = &dtbl;
        r->pPTBL = &ptbl;
        r->pRelName = rel;
        r->hMemHeap = heap;
        r->NumCols = r->NumRecs = preset;
        return Db2GCon(conn, r);
    }
    // ExclType carries two things: its low bit asks for the table exclusion list, and the values
    // 2, 4 and 6 choose another section. InclType is a bit mask of index kinds: 1 for 'P', 2 for
    // 'U', 4 for 'D'.
    int16_t IndexList(int16_t excl, int16_t incl, CSS_ILCtlRec* l, bool withList = true)
    {
        *l = CSS_ILCtlRec{};
        l->hListHeap = heap;
        l->ExclType = excl;
        l->InclType = incl;
        // The header is empty, which is enough because FindExcluded does not look into it. What
        // counts for the driver is whether the pointer is null.
        l->pExclList = withList ? &excluded : nullptr;
        return Db2ILst(conn, l);
    }
    // Copies the runtime log into the member log and returns pointers into that copy. The next
    // call overwrites the copy, so entries from an earlier call must not be read after it; the
    // size of an earlier result can still be used.
    std::vector<const vymdb2rt::LogEntry*> Calls(int section)
    {
        log = vymdb2rt::Log();
        std::vector<const vymdb2rt::LogEntry*> out;
        for (const vymdb2rt::LogEntry& e : log)
            if (e.section == section && e.package == Pkg())
                out.push_back(&e);
        return out;
    }
    std::unique_ptr<Db2BoundRelease> bound;
    ENV_ThrdDesc* td = nullptr;
    CSS_ThrdBlk tb{};
    void* wasTb = nullptr;
    CSS_PubFunc fake{};
    void* wasCss = nullptr;
    s_CSS_IntTbl tbl{}, dtbl{}, ptbl{};
    s_CSS_IntCID dcid{}, pcid{};
    s_CSS_Rel_TblHdr excluded{};
    std::vector<vymdb2rt::LogEntry> log;
};

// The test names need to differ for each parameter. The lambda tells just two releases apart, so a
// third value in the list would come out as a second "V0500" and needs its own branch.
INSTANTIATE_TEST_SUITE_P(Releases, Udb5Key, ::testing::Values(DBMSDLLVER_DB2UDB_0520, DBMSDLLVER_DB2UDB_0500),
                         [](const auto& i) { return i.param == DBMSDLLVER_DB2UDB_0520 ? "V0520" : "V0500"; });

// ---- group 4 ------------------------------------------------------------------------
TEST_P(Udb5Key, IndexFlagsAndKeyColumnsFromTheKeyText)
{
    // The expected flags are given by position in the table below, so the order of these fields
    // must match the order of the initialisers.
    struct Case {
        IdxRow row;
        bool unique, unqRel, pk, sys, cluster;
        int16_t keyCols520;   // KeyCols of 5.20 (5.00: 0)
    };
    IdxRow uniqueSys;   // a unique index the system requires: UnqRel
    uniqueSys.rule = 'U';
    uniqueSys.userdef = 0;
    uniqueSys.sysreq = 1;
    IdxRow uniqueUser = uniqueSys;
    // Differs from the system's index in userdef, which turns UnqRel off, and in the key count of
    // 2 set next, which lowers KeyCols to 2 while NumCols stays 3.
    uniqueUser.userdef = 1;
    uniqueUser.unique = 2;
    IdxRow primary;
    primary.rule = 'P';
    // A name that starts with SQL and digits is taken as generated by the system, so SysName is
    // expected along with IdxPK.
    primary.name = "SQL980101120000";
    IdxRow clustering;
    clustering.itype = "CLUS";
    const Case cases[] = {
        {IdxRow{}, false, false, false, false, false, 3},
        {uniqueSys, true, true, false, false, false, 3},
        {uniqueUser, true, false, false, false, false, 2},
        {primary, false, false, true, true, false, 3},
        {clustering, false, false, false, false, true, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row.name + " " + k.row.rule + " " + k.row.itype);
        CSS_IdxRec r;
        // This and the next check stop the test, since the lines after them dereference pIdx.
        ASSERT_EQ(Indexes({k.row}, &r), 0) << Edata().ExtCode << " " << Edata().Token1;
        ASSERT_NE(r.pIdx, nullptr);
        const CSS_IdxSet& e = *r.pIdx;
        EXPECT_EQ(r.NumIdx, 1);
        EXPECT_TRUE(r.DDLData);
        EXPECT_EQ(e.UniqueFlag, k.unique);
        EXPECT_EQ(e.UnqRel, k.unqRel);
        EXPECT_EQ(e.IdxPK, k.pk);
        EXPECT_EQ(e.SysName, k.sys);
        EXPECT_STREQ(e.CreatorID, "ABC");
        EXPECT_EQ(e.IdxOBid, 7);
        EXPECT_EQ(e.NumCols, 3);
        // The text "+DEPTNO-SALARY+EMPNO" is read sign by sign: a plus gives 'A' and a minus gives
        // 'D' for the name that follows, hence A, D, A.
        const char* names[] = {"DEPTNO", "SALARY", "EMPNO"};
        const char orders[] = {'A', 'D', 'A'};
        for (int j = 0; j < 3; ++j) {
            EXPECT_STREQ(e.Col[j].ColName, names[j]);
            EXPECT_EQ(e.Col[j].Ordering, orders[j]);
        }
        if (Udb500()) {   // no clustering, key counts or data definition part
            EXPECT_EQ(e.ClusterFlag, 0);
            EXPECT_EQ(e.KeyCols, 0);
            EXPECT_EQ(e.pIdxDDL, nullptr);
        } else {
            EXPECT_EQ(e.ClusterFlag, k.cluster);
            EXPECT_EQ(e.KeyCols, k.keyCols520);
            ASSERT_NE(e.pIdxDDL, nullptr);
            EXPECT_EQ(Db2Idx(e.pIdxDDL->DBMS)->PctFree, 15);
        }
    }
}

// 5.20 takes the catalog's count of key columns, which must be the names of
// the text (a count below them would lose the last columns: a damaged
// catalog); 5.00 reads no count and takes the names of the text.
TEST_P(Udb5Key, KeyColumnCountByRelease)
{
    IdxRow two;
    two.keys = "+A-B";
    two.keycols = 2;
    CSS_IdxRec r;
    ASSERT_EQ(Indexes({two}, &r), 0);
    EXPECT_EQ(r.pIdx->NumCols, 2);
    // The text still holds two names, so at 5.20 the count of 1 contradicts it and the read fails.
    // The 5.00 row ends before this value, so the same change goes unnoticed there and both names
    // are returned.
    two.keycols = 1;
    if (Udb500()) {
        ASSERT_EQ(Indexes({two}, &r), 0);
        EXPECT_EQ(r.pIdx->NumCols, 2);
        return;
    }
    EXPECT_EQ(Indexes({two}, &r), -1);
    EXPECT_EQ(Edata().ExtCode, 7067);
    EXPECT_EQ(std::string(Edata().Token1), "Idx=" + two.name + " NumCols=1");
}

// More key names than an index element holds, or one longer than a
// catalog name field, fail the read (never cut); none is 7071.
TEST_P(Udb5Key, KeyTextsThatDoNotFitFailTheRead)
{
    // The first text becomes "+C0+C1" and so on up to "+C16", which is 17 names. The second is one
    // name of 65 characters.
    std::string seventeen, longName = "+" + std::string(65, 'N');
    for (int i = 0; i < 17; ++i)
        seventeen += "+C" + std::to_string(i);
    const struct {
        std::string keys;
        const char* field;
    } cases[] = {{seventeen, "NumCols"}, {longName, "ColName"}};
    for (const auto& k : cases) {
        // keycols is left at 3 although neither text holds three names. The expected code is 7060
        // and not 7067, so the test for room has to come before the comparison of counts.
        IdxRow row;
        row.keys = k.keys;
        CSS_IdxRec r;
        // A good row goes first so that the failure falls on the second one; that is what makes
        // the check on the surviving chain below meaningful.
        EXPECT_EQ(Indexes({IdxRow{}, row}, &r), -1) << k.field;
        EXPECT_EQ(Edata().ExtCode, 7060);
        EXPECT_STREQ(Edata().Token1, k.field);
        EXPECT_NE(r.pIdx, nullptr);   // what was read before stays chained
    }
    CSS_IdxRec none;
    // A result without rows has its own return code, 7071, so a caller can tell a table without
    // indexes from a read that failed.
    EXPECT_EQ(Indexes({}, &none), 7071);
    EXPECT_EQ(none.pIdx, nullptr);
}

// The index operation sets the error area on every failure.
TEST_P(Udb5Key, GetIndexFailureSetsTheErrorArea)
{
    // The fault strikes the first open of the cursor. Indexes() is not used here because it begins
    // with a Reset, and the fault has to be in place before the call.
    vymdb2rt::InjectFault({Pkg(), 9, SQLRT_OPEN, 1, -904, "57011"});
    CSS_IdxRec r{};
    r.pTbl = Table("EMP");
    r.hIdxHeap = heap;
    // Cleared right before the call, so the values checked below must have been set by this
    // failure and not left by an earlier one.
    td->Edata = ERR_ExtErr{};
    EXPECT_EQ(Db2GIdx(conn, &r), 7500);
    EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(Edata().RetCode, 7500);
}

// 5.20: a unique index of three columns whose key is two: the key count and
// the included columns; 5.00's forms change nothing.
TEST_P(Udb5Key, IndexFormsByRelease)
{
    IdxRow row;
    row.rule = 'U';
    row.unique = 2;
    CSS_IdxRec r;
    ASSERT_EQ(Indexes({row}, &r), 0);
    CSS_IdxDDL none{};
    // 5.00 returns no data definition part, so an empty local one takes its place and the
    // conversion can run the same way for both releases.
    CSS_IdxDDL* bld = r.pIdx->pIdxDDL ? r.pIdx->pIdxDDL : &none;
    bld->pIdxBld = r.pIdx;
    // Values are planted in two fields that 5.20 does not read. The checks for 0 at the end show
    // that they are dropped on the way and not passed through to the index forms.
    Db2Idx(bld->DBMS)->MinPctUsed = 33;
    Db2Idx(bld->DBMS)->RevScan = 'Y';
    s_CSSIntIdx x{};
    x.UniqueFlag = 1;
    x.ClusterFlag = 1;
    // The forms are built in sequence: Db2IntIDX fills x from the data definition part, and
    // Db2DdlIDX then fills d from x. The second step depends on the first, so neither the order
    // nor the flags set on x beforehand can be moved.
    ASSERT_EQ(Db2IntIDX(&x, bld, 0), 0);
    s_CSSDDL_Index d{};
    ASSERT_EQ(Db2DdlIDX(&x, &d, 0), 0);
    const auto* dd = reinterpret_cast<const s_Db2CS72_Idx*>(d.DbmsData.Area);
    if (Udb500()) {
        EXPECT_EQ(x.HighKeyCnt, 0);
        EXPECT_EQ(x.UDB52Incl, 0);
        EXPECT_EQ(dd->Clustered, 0);
        EXPECT_EQ(dd->KeyCount, 0);
        EXPECT_EQ(dd->PctFree, 0);
        return;
    }
    // The index has three columns and unique is 2, so the key takes two of them and 3 - 2 = 1 is
    // an included column.
    EXPECT_EQ(x.HighKeyCnt, 2);
    EXPECT_EQ(x.UDB52Incl, 1);
    EXPECT_EQ(Db2Idx(x.DBMS)->PctFree, 15);
    EXPECT_EQ(Db2Idx(x.DBMS)->MinPctUsed, 0);   // 5.20 reads neither
    EXPECT_EQ(Db2Idx(x.DBMS)->RevScan, 0);
    EXPECT_EQ(dd->KeyCount, 2);
    EXPECT_EQ(dd->PctFree, 15);
    EXPECT_EQ(dd->Clustered, 'Y');
    EXPECT_EQ(dd->MinPctUsed, 0);
    EXPECT_EQ(dd->RevScan, 0);
}

// The mirror's own catalog: what SQLite says of the order-entry tables.
TEST_P(Udb5Key, MirrorIndexesAndRelationshipsAsTheSchemaSays)
{
    // Nothing is scripted for section 9 in this test, so the rows come from the mirror's catalog.
    // Going through Indexes() would put scripted rows in their place.
    CSS_IdxRec r{};
    r.pTbl = Table("EMP");
    r.hIdxHeap = heap;
    ASSERT_EQ(Db2GIdx(conn, &r), 0) << Edata().ExtCode << " " << Edata().Token1;
    // The index is searched for by name because EMP also has a primary key, whose index may be in
    // the chain, and the order of the chain is not relied on.
    const CSS_IdxSet* x = nullptr;
    for (const CSS_IdxSet* e = r.pIdx; e; e = e->pNext)
        if (std::strcmp(e->IndexName, "XEMP") == 0)
            x = e;
    ASSERT_NE(x, nullptr);
    std::string keys;
    for (int j = 0; j < x->NumCols; ++j)
        keys += std::string(x->Col[j].ColName) + ":" + static_cast<char>(x->Col[j].Ordering) + " ";
    EXPECT_EQ(keys, "DEPTNO:A SALARY:D EMPNO:A ");
    EXPECT_EQ(x->UniqueFlag, 0);

    CSS_Cid_RelSet rels{};
    rels.pCIDName = "ABC";
    rels.hMemHeap = heap;
    ASSERT_EQ(Db2GRel(conn, &rels), 0) << Edata().Token1;
    ASSERT_EQ(rels.NumRels, 1);
    EXPECT_STREQ(rels.pRel->DepTblName, "EMP");
    EXPECT_STREQ(rels.pRel->ParTblName, "DEPT");
    EXPECT_STREQ(rels.pRel->ParCIDName, "ABC");
    // The schema gives the foreign key no name, so the name found by the first read feeds the
    // second. It is held in a string here because the constraint record keeps a pointer to it.
    const std::string relName = rels.pRel->RelName;
    CSS_RelConSet con;
    ASSERT_EQ(Constraint("DEPT", relName.c_str(), &con), 0) << Edata().Token1;
    // A key of one column gives two records, one for each side: the foreign key column first with
    // Type 1, then the parent's column with Type 0.
    ASSERT_EQ(con.NumRecs, 2);
    EXPECT_STREQ(con.pCon->ColName, "DEPTNO");
    EXPECT_EQ(con.pCon->Type, 1);
    EXPECT_STREQ(con.pCon->pNext->ColName, "DEPTNO");
    EXPECT_EQ(con.pCon->pNext->Type, 0);
}

// ---- groups 6, 7, 8 ---------------------------------------------------------------------
TEST_P(Udb5Key, PrimaryKeyAndItsNameOnlyWithAlternateData)
{
    // Section 10 answers with the key columns and section 11 with the name of the key. The script
    // is set once and serves both passes of the loop.
    vymdb2rt::Script(Pkg(), 10, {}, {{V{std::string("EMPNO")}, V{int64_t{1}}}});
    vymdb2rt::Script(Pkg(), 11, {}, {{V{std::string("PK_EMP")}}});
    for (uint8_t alt : {0, 1}) {
        tb.AltDataReq = alt;
        CSS_PKRec k{};
        k.pTbl = Table("EMP");
        // The name is filled beforehand so that the pass without alternate data can show the field
        // was left alone, not merely that no name was found.
        std::snprintf(k.Name, sizeof k.Name, "preset");
        ASSERT_EQ(Db2GPKd(conn, &k), 0);
        EXPECT_EQ(k.NumCols, 1);
        EXPECT_STREQ(k.ColName[0], "EMPNO");
        EXPECT_STREQ(k.Name, alt ? "PK_EMP" : "preset");
        EXPECT_EQ(k.SysName, 0);
    }
    EXPECT_EQ(Calls(11).size(), 1u);   // asked for its name once, with alternate data
    // Also empties the log, which the last check of this test relies on; otherwise the call for
    // the name counted above would still be there.
    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 10, {}, {});
    for (uint8_t alt : {0, 1}) {
        tb.AltDataReq = alt;
        CSS_PKRec k{};
        k.pTbl = Table("DEPT");
        EXPECT_EQ(Db2GPKd(conn, &k), 7071) << int(alt);
        EXPECT_EQ(k.NumCols, 0);
    }
    EXPECT_TRUE(Calls(11).empty());   // no key: no name asked for
}

TEST_P(Udb5Key, RelationshipsOfACreator)
{
    // Each row holds the dependent creator and table, the parent creator and table, the
    // relationship name, the delete rule and one more letter. The first name looks generated by
    // the system and the second does not, which is what the two SysName checks tell apart.
    vymdb2rt::Script(Pkg(), 12, {}, {
        {V{std::string("ABC     ")}, V{std::string("EMP")}, V{std::string("ABC     ")}, V{std::string("DEPT")},
         V{std::string("SQL980101120000")}, V{std::string("R")}, V{std::string("A")}},
        {V{std::string("XYZ     ")}, V{std::string("ORDERS")}, V{std::string("ABC     ")}, V{std::string("EMP")},
         V{std::string("FK_ORD")}, V{std::string("C")}, V{std::string("A")}}});
    CSS_Cid_RelSet r{};
    r.pCIDName = "ABC";
    r.hMemHeap = heap;
    ASSERT_EQ(Db2GRel(conn, &r), 0);
    ASSERT_EQ(r.NumRels, 2);
    const CSS_Cid_RelEnt* a = r.pRel;
    const CSS_Cid_RelEnt* b = a->pNext;
    EXPECT_STREQ(a->DepCIDName, "ABC");
    EXPECT_STREQ(a->ParTblName, "DEPT");
    EXPECT_EQ(a->SysName, 1);
    EXPECT_EQ(a->DeleteRule, 'R');
    EXPECT_STREQ(b->DepCIDName, "XYZ");
    EXPECT_STREQ(b->RelName, "FK_ORD");
    EXPECT_EQ(b->SysName, 0);
    EXPECT_EQ(a->Enabled & b->Enabled, 1);
    const auto opens = Calls(12);
    ASSERT_FALSE(opens.empty());

    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 12, {}, {});
    CSS_Cid_RelSet none{};
    none.pCIDName = "X";
    none.hMemHeap = heap;
    EXPECT_EQ(Db2GRel(conn, &none), 7071);
    // The part after "Tbl=" is empty because the request names a creator and no table.
    EXPECT_STREQ(Edata().Token1, "Cid=X,Tbl=");
}

TEST_P(Udb5Key, ConstraintKeyColumnsFromTheSlotLists)
{
    // Each slot is 20 characters wide, WORKDEPT with 12 blanks and MGRNO with 15. The two blanks
    // in front have to be skipped before the slots are counted, or both names would start two
    // characters into their slots.
    const std::string fk = "  WORKDEPT            MGRNO               ";
    const std::string pk = "DEPTNO              MGR                 ";
    vymdb2rt::Script(Pkg(), 13, {}, {{V{std::string("ABC     ")}, V{std::string("DEPT")}, V{fk}, V{pk}, V{int64_t{2}}}});
    CSS_RelConSet r;
    ASSERT_EQ(Constraint("DEPT", "FK_DEPT", &r), 0) << Edata().ExtCode;
    EXPECT_EQ(r.NumCols, 2);
    // Two columns on two sides give four records. The walk below shows their order: the foreign
    // key columns as Type 1 come first, then the parent's as Type 0, with ColSeq starting again at
    // 1 for each side.
    EXPECT_EQ(r.NumRecs, 4);
    std::string got;
    for (const CSS_Rel_ConEnt* e = r.pCon; e; e = e->pNext)
        got += std::to_string(e->Type) + ":" + std::to_string(e->ColSeq) + ":" + e->ColName + " ";
    EXPECT_EQ(got, "1:1:WORKDEPT 1:2:MGRNO 0:1:DEPTNO 0:2:MGR ");

    CSS_RelConSet other;
    // The scripted row still names DEPT as the parent, so asking for PROJ finds a relationship
    // that does not match. That is 7071, whereas a relationship with no row at all, tested next,
    // returns 0 with nothing chained.
    EXPECT_EQ(Constraint("PROJ", "FK_DEPT", &other), 7071);   // another parent

    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 13, {}, {});
    CSS_RelConSet unknown;
    EXPECT_EQ(Constraint("DEPT", "NOSUCH", &unknown, 5), 0);
    EXPECT_EQ(unknown.pCon, nullptr);
    EXPECT_EQ(unknown.NumCols, 5);   // as the caller gave them
    EXPECT_EQ(unknown.NumRecs, 5);
}

TEST_P(Udb5Key, ConstraintFailures)
{
    // A count no key of the 16 slots of the lists can have is refused, as
    // the foreign key's, before a slot is read.
    for (int64_t count : {17, 0, -1}) {
        SCOPED_TRACE(count);
        vymdb2rt::Reset();
        vymdb2rt::Script(Pkg(), 13, {}, {{V{std::string("ABC     ")}, V{std::string("DEPT")}, V{std::string("A")},
                                          V{std::string("B")}, V{count}}});
        CSS_RelConSet r;
        EXPECT_EQ(Constraint("DEPT", "FK_DEPT", &r), -1);
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_FK);
        EXPECT_EQ(Edata().Token1, "Rel=FK_DEPT NumCols=" + std::to_string(count));
        EXPECT_EQ(r.pCon, nullptr);
    }
    // Slot lists holding fewer names than the count: the side without its
    // names is an invalid key.
    const std::string fk2 = "WORKDEPT            MGRNO               ";
    // The count is 2 in each case. Two names against one or none blames the parent key, and one
    // name against two blames the foreign key.
    const struct {
        std::string dep, par;
        int32_t code;
    } shortLists[] = {{fk2, "DEPTNO              ", CSSERR_INVALID_PK}, {fk2, "", CSSERR_INVALID_PK},
                      {"WORKDEPT            ", fk2, CSSERR_INVALID_FK}};
    for (const auto& l : shortLists) {
        SCOPED_TRACE(l.dep + "/" + l.par);
        vymdb2rt::Reset();
        vymdb2rt::Script(Pkg(), 13, {}, {{V{std::string("ABC     ")}, V{std::string("DEPT")}, V{l.dep}, V{l.par},
                                          V{int64_t{2}}}});
        CSS_RelConSet r;
        EXPECT_EQ(Constraint("DEPT", "FK_DEPT", &r), -1);
        EXPECT_EQ(Edata().ExtCode, l.code);
        EXPECT_NE(std::string(Edata().Token1).find(" Missing"), std::string::npos) << Edata().Token1;
    }
    // Slot lists naming more columns than the count: the columns past it
    // would be lost, so the side that names them is an invalid key.
    const struct {
        std::string dep, par;
        int32_t code;
    } longLists[] = {{fk2, "DEPTNO              ", CSSERR_INVALID_FK}, {"WORKDEPT            ", fk2, CSSERR_INVALID_PK},
                     {fk2, fk2, CSSERR_INVALID_FK}};
    for (const auto& l : longLists) {
        SCOPED_TRACE(l.dep + "/" + l.par);
        vymdb2rt::Reset();
        vymdb2rt::Script(Pkg(), 13, {}, {{V{std::string("ABC     ")}, V{std::string("DEPT")}, V{l.dep}, V{l.par},
                                          V{int64_t{1}}}});
        CSS_RelConSet r;
        EXPECT_EQ(Constraint("DEPT", "FK_DEPT", &r), -1);
        EXPECT_EQ(Edata().ExtCode, l.code);
        EXPECT_STREQ(Edata().Token1, "Rel=FK_DEPT NumCols=1");
    }
    vymdb2rt::Reset();
    CSS_RelConSet r;
    // A database error is one (7500), not a constraint unmatched.
    vymdb2rt::InjectFault({Pkg(), 13, SQLRT_SELECT_INTO, 1, -904, "57011"});
    // The fault is placed on a SELECT INTO, because section 13 reads a single row and opens no
    // cursor. An unmatched constraint returns 0 or 7071, so 7500 keeps a database failure apart
    // from both.
    EXPECT_EQ(Constraint("DEPT", "FK_DEPT", &r), 7500);
}

// ---- lists -----------------------------------------------------------------------------
TEST_P(Udb5Key, IndexListSectionByExclusionAndLettersByInclusion)
{
    const vymprocs::Row emp{V{std::string("ABC     ")}, V{std::string("EMP")}, V{std::string("XEMP")},
                            V{std::string("ABC     ")}, V{int64_t{2}}, V{std::string("U")}, V{std::string("+A-B")}};
    const vymprocs::Row dept{V{std::string("ABC     ")}, V{std::string("DEPT")}, V{std::string("PKD")},
                             V{std::string("ABC     ")}, V{int64_t{1}}, V{std::string("P")}, V{std::string("+DEPTNO")}};
    // The section is 36 plus half of ExclType, so 0, 2, 4 and 6 lead to 36, 37, 38 and 39.
    // InclType turns into three letters with a blank for each bit not set: 7 gives P, U and D,
    // while 2 gives U alone.
    const struct {
        int16_t excl, incl;
        int section;
        const char* letters;
    } cases[] = {{0, 1, 36, "t1='P', t2=' ', t3=' '"}, {2, 7, 37, "t1='P', t2='U', t3='D'"},
                   {4, 2, 38, "t1=' ', t2='U', t3=' '"}, {6, 4, 39, "t1=' ', t2=' ', t3='D'"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.section);
        // No Reset is needed between the cases, since each one scripts a different section and so
        // no rows add up.
        vymdb2rt::Script(Pkg(), k.section, {}, {emp, dept});
        CSS_ILCtlRec l;
        ASSERT_EQ(IndexList(k.excl, k.incl, &l), 0);
        // Both scripted rows come back whatever letters were asked for, since the script does not
        // filter. The choice by InclType is therefore checked through the statement's inputs
        // further down and not through the rows.
        EXPECT_EQ(l.NumRecs, 2);
        ASSERT_NE(l.pIdxList, nullptr);
        const s_CSSDbmsIndexList& a = *l.pIdxList;
        EXPECT_STREQ(a.CreatorID, "ABC");
        EXPECT_EQ(a.Unique, 1);
        EXPECT_EQ(a.PrimaryKey, 0);
        EXPECT_EQ(a.NumCols, 2);
        EXPECT_STREQ(a.Col[1].ColName, "B");
        EXPECT_EQ(a.Col[1].Ordering, 'D');
        EXPECT_EQ(a.pNext->PrimaryKey, 1);
        EXPECT_EQ(a.pNext->Unique, 0);
        const auto opens = Calls(k.section);
        ASSERT_FALSE(opens.empty());
        EXPECT_EQ(opens.front()->inputs, std::string(k.letters));
    }
}

// A listed index whose column count disagrees with the names of its key
// text (a count past them, below them, 0 or negative, or a key text with no
// name) is left out with a notice naming it, never listed as a shorter or
// longer key; one that agrees is listed whole.
TEST_P(Udb5Key, AListedIndexWhoseCountDisagreesWithItsKeyTextIsLeftOutByName)
{
    // The third field is the number of key names the notice must report, or -1 where the count
    // agrees and the index is listed. An empty text counts as 0 names.
    const struct {
        int64_t colcount;
        const char* text;
        int names;   // -1: listed
    } cases[] = {{2, "+A-B", -1}, {32767, "+A-B", 2}, {3, "+A+B+C+D", 4}, {0, "+A+B", 2}, {-7, "+A", 1}, {5, "", 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.colcount);
        vymdb2rt::Reset();
        vymdb2rt::Script(Pkg(), 36, {},
                         {{V{std::string("ABC     ")}, V{std::string("EMP")}, V{std::string("XEMP")},
                           V{std::string("ABC     ")}, V{k.colcount}, V{std::string("U")}, V{std::string(k.text)}}});
        // Takes away notices left on the thread from earlier work, so that what the second call
        // collects belongs to this list read.
        CssTakeNotices(td, [](const char*) {});
        CSS_ILCtlRec l;
        // A skipped index is not an error: the call returns 0 even when the one row it read was
        // left out and the list stays empty.
        ASSERT_EQ(IndexList(0, 7, &l), 0);
        std::vector<std::string> said;
        CssTakeNotices(td, [&](const char* text) { said.emplace_back(text); });
        if (k.names < 0) {
            ASSERT_NE(l.pIdxList, nullptr);
            EXPECT_EQ(l.pIdxList->NumCols, 2);
            EXPECT_STREQ(l.pIdxList->Col[1].ColName, "B");
            EXPECT_TRUE(said.empty());
            continue;
        }
        EXPECT_EQ(l.pIdxList, nullptr);
        EXPECT_EQ(said, (std::vector<std::string>{"DB2 UDB: index list: index ABC.XEMP skipped: its column count " +
                                                  std::to_string(k.colcount) + " disagrees with its " +
                                                  std::to_string(k.names) + " key names"}));
    }
}

// A bare sign in a key text stands for a key position no catalog row names
// (a damaged row): the index read and the index list fail naming the index
// and the position, never an index of the other names closed up.
TEST_P(Udb5Key, ABareSignInTheKeyTextFailsNamingThePosition)
{
    for (const char* text : {"+A+", "++B", "+A-+B"}) {
        SCOPED_TRACE(text);
        // Only "++B" has a sign directly after the first one, so its first position lacks a name.
        // In "+A+" and "+A-+B" the name A fills position 1 and position 2 is the bare one.
        const std::string at = text[1] == '+' ? "1" : "2";
        IdxRow row;
        row.keys = text;
        // The count equals the number of signs, 3 for "+A-+B" and 2 for the others. Count and text
        // therefore agree, and the missing name is the one reason left for the failure.
        row.keycols = std::string(text) == "+A-+B" ? 3 : 2;
        CSS_IdxRec r;
        EXPECT_EQ(Indexes({row}, &r), -1);
        EXPECT_EQ(Edata().ExtCode, 7067);
        EXPECT_EQ(std::string(Edata().Token1), "Idx=XEMP KeySeq=" + at + " Missing");
        vymdb2rt::Reset();
        vymdb2rt::Script(Pkg(), 36, {},
                         {{V{std::string("ABC     ")}, V{std::string("EMP")}, V{std::string("XEMP")},
                           V{std::string("ABC     ")}, V{row.keycols}, V{std::string("U")}, V{std::string(text)}}});
        CSS_ILCtlRec l;
        EXPECT_EQ(IndexList(0, 7, &l), -1);
        EXPECT_EQ(Edata().ExtCode, 7067);
        EXPECT_EQ(std::string(Edata().Token1), "Idx=XEMP KeySeq=" + at + " Missing");
    }
}

TEST_P(Udb5Key, IndexListExclusionNoneAndAFaultAfterRows)
{
    const vymprocs::Row emp{V{std::string("ABC     ")}, V{std::string("EMP")}, V{std::string("XEMP")},
                            V{std::string("ABC     ")}, V{int64_t{1}}, V{std::string("D")}, V{std::string("+A")}};
    vymdb2rt::Script(Pkg(), 36, {}, {emp, emp});
    CSS_ILCtlRec l;
    // Rows that were read and then excluded give 0 with an empty list, while a result with no
    // rows, tested below, gives 7071.
    ASSERT_EQ(IndexList(1, 7, &l), 0);   // every row excluded: an empty list
    EXPECT_EQ(l.pIdxList, nullptr);
    // The search ran once for each fetched row, even though both rows name the same table.
    EXPECT_EQ(g_asked.size(), 2u);
    // The low bit of ExclType is still set, but a null list pointer means there is nothing to
    // search, so both rows are kept.
    ASSERT_EQ(IndexList(1, 7, &l, false), 0);   // no list: nothing excluded
    EXPECT_EQ(l.NumRecs, 2);
    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 36, {}, {});
    EXPECT_EQ(IndexList(0, 7, &l), 7071);
    EXPECT_EQ(l.pIdxList, nullptr);
    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 36, {}, {emp, emp, emp});
    // The fault strikes the third fetch, so two rows have been added to the list by the time the
    // call fails.
    vymdb2rt::InjectFault({Pkg(), 36, SQLRT_FETCH, 3, -904, "57011"});
    EXPECT_EQ(IndexList(0, 7, &l), 7500);
    EXPECT_EQ(l.NumRecs, 2);   // the rows before the fault stay
}

TEST_P(Udb5Key, ListCreatorsPaddedOnlyForEquality)
{
    // Mode 0 compares for equality and sends the creator padded to eight characters. Mode 1 sends
    // a pattern as it stands: padded, "AB%" would end in five blanks and miss a creator such as
    // ABCD, which has just four after its name.
    const struct {
        const char* cid;
        int16_t mode;
        int section;
        const char* sent;
    } cases[] = {{"ABC", 0, 30, "cname='ABC     '"}, {"AB%", 1, 31, "cname='AB%'"}};
    for (const auto& k : cases) {
        vymdb2rt::Script(Pkg(), k.section, {}, {{V{std::string("ABC     ")}}});
        CSS_CLCtlRec l{};
        l.hListHeap = heap;
        l.SelMode = k.mode;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", k.cid);
        ASSERT_EQ(Db2CLst(conn, &l), 0);
        ASSERT_NE(l.pCidRecs, nullptr);
        EXPECT_STREQ(l.pCidRecs->CName, "ABC");
        const auto calls = Calls(k.section);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front()->inputs, std::string(k.sent));
    }
}

TEST_P(Udb5Key, PrimaryKeyAndRelationshipListsBySelMode)
{
    vymdb2rt::Script(Pkg(), 20, {}, {{V{std::string("ABC     ")}, V{std::string("EMP")}}});
    CSS_PLCtlRec p{};
    p.hListHeap = heap;
    p.SelMode = 2;
    std::snprintf(p.CidName, sizeof p.CidName, "ABC");
    // The doubled percent sign is for snprintf; the name stored is "E%", a pattern.
    std::snprintf(p.TblName, sizeof p.TblName, "E%%");
    ASSERT_EQ(Db2PLst(conn, &p), 0);
    EXPECT_STREQ(p.pPkList->CreatorID, "ABC");
    EXPECT_EQ(p.pPkList->Type, 'D');
    // The section of a relationship list is 22 plus SelMode, here 27, which is the number asked of
    // Calls() at the end.
    vymdb2rt::Script(Pkg(), 22 + 5, {}, {{V{std::string("ABC     ")}, V{std::string("EMP")}, V{std::string("ABC     ")},
                                          V{std::string("DEPT")}, V{std::string("FK_DEPT")}}});
    CSS_RLCtlRec r{};
    r.hListHeap = heap;
    r.SelMode = 5;
    std::snprintf(r.CidName, sizeof r.CidName, "A%%");
    std::snprintf(r.TblName, sizeof r.TblName, "EMP");
    std::snprintf(r.RelName, sizeof r.RelName, "FK%%");
    ASSERT_EQ(Db2RLst(conn, &r), 0);
    EXPECT_STREQ(r.pFkList->ParCID, "ABC");
    EXPECT_EQ(r.pFkList->Type, 'D');
    const auto calls = Calls(27);
    ASSERT_FALSE(calls.empty());
}

// ---- groups 15, 16, 17, 21 ----------------------------------------------------------------
TEST_P(Udb5Key, DistinctTypeSourceAndMissingType)
{
    vymdb2rt::Script(Pkg(), 32, {}, {{V{std::string("INTEGER")}, V{int64_t{4}}, V{int64_t{0}}, V{int64_t{0}}}});
    CSS_UdtRec u{};
    u.pCid = &cid;
    std::snprintf(u.Name, sizeof u.Name, "MONEY");
    // The request goes through the common entry, which takes the record as bytes and a request
    // code. The code must match the type of the record, as the cast removes the compiler's check.
    ASSERT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&u), DB2_RQ_GUDT), 0);
    // All 19 bytes are compared, because a plain string comparison would not show the layout:
    // seven letters, eleven blanks up to 18, then the terminator.
    EXPECT_EQ(std::string(u.BaseName, 19), std::string("INTEGER") + std::string(11, ' ') + '\0');
    EXPECT_EQ(u.Length, 4);
    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 32, {}, {});
    CSS_UdtRec missing{};
    missing.pCid = &cid;
    std::snprintf(missing.Name, sizeof missing.Name, "NOSUCH");
    EXPECT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&missing), DB2_RQ_GUDT), 7500);   // asked for by name
}

TEST_P(Udb5Key, ChecksOneAndTwoColumnsWithTheirTexts)
{
    // Three rows make two checks, because the two rows named CHK_SQL are two columns of the same
    // check. That name holds the letters SQL but does not begin with them, so it is not taken as a
    // system name.
    vymdb2rt::Script(Pkg(), 33, {}, {{V{std::string("SQL970101123456789")}, V{std::string("SALARY")}},
                                     {V{std::string("CHK_SQL")}, V{std::string("A")}},
                                     {V{std::string("CHK_SQL")}, V{std::string("B")}}});
    vymdb2rt::Script(Pkg(), 75, {}, {{V{std::string("SALARY > 0")}}});
    CSS_CheckRec r{};
    r.pTbl = Table("EMP");
    r.hChkHeap = heap;
    // GChk ties a single column to the cached table; read the group's own answer.
    ASSERT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&r), DB2_RQ_GCHK), 0);
    ASSERT_EQ(r.NumChk, 2);
    const CSS_CheckSet& a = *r.pChk;
    const CSS_CheckSet& b = *a.pNext;
    // A check on one column is tied to it with Column 1. One on two columns gets 0 there and no
    // ColId, though ColName still holds the first of its columns.
    EXPECT_EQ(a.Column, 1);
    EXPECT_STREQ(a.ColName, "SALARY");
    EXPECT_EQ(a.SysName, 1);
    // "SALARY > 0" has 10 characters. TextLen leaves out the terminator, which is stored right
    // after them at index 10.
    EXPECT_EQ(a.TextLen, 10);
    EXPECT_EQ(a.pText[10], '\0');
    EXPECT_EQ(b.Column, 0);
    EXPECT_EQ(b.ColId, 0);
    EXPECT_STREQ(b.ColName, "A");
    EXPECT_EQ(b.SysName, 0);
    EXPECT_EQ(b.Enabled, 1);

    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 33, {}, {});
    CSS_CheckRec none{};
    none.pTbl = Table("DEPT");
    none.hChkHeap = heap;
    // A table without checks is an ordinary answer here, 0 with a count of 0, unlike the index
    // read, which returns 7071 when there are no rows.
    EXPECT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&none), DB2_RQ_GCHK), 0);
    EXPECT_EQ(none.NumChk, 0);

    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 33, {}, {{V{std::string("C1")}, V{std::string("A")}}});
    vymdb2rt::Script(Pkg(), 75, {}, {});
    CSS_CheckRec noText{};
    noText.pTbl = Table("EMP");
    noText.hChkHeap = heap;
    // A check that has a row but no text is treated as a database failure, not as a check with an
    // empty text.
    EXPECT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&noText), DB2_RQ_GCHK), 7500);
}

TEST_P(Udb5Key, TableSpaceAndSignature)
{
    vymdb2rt::Script(Pkg(), 34, {}, {{V{int64_t{2}}, V{std::string("D")}}});
    CSS_TspRec s{};
    std::snprintf(s.Name, sizeof s.Name, "USERSPACE1");
    ASSERT_EQ(Db2GSpc(conn, &s), 0);
    EXPECT_EQ(s.TspIntID, 2);
    EXPECT_EQ(s.Type, 'D');
    EXPECT_EQ(s.Implicit, 'N');
    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 34, {}, {});
    CSS_TspRec unknown{};
    std::snprintf(unknown.Name, sizeof unknown.Name, "NOSUCH");
    EXPECT_EQ(Db2GSpc(conn, &unknown), 7071);

    const std::string sig64(64, 'S');
    // One text fills the field exactly and the other is a single character longer. The longer one
    // must be refused whole, so the field is still empty afterwards and not holding the first 64
    // characters.
    for (const std::string& text : {sig64, sig64 + "X"}) {
        vymdb2rt::Reset();
        vymdb2rt::Script(Pkg(), 40, {}, {{V{text}}});
        s_CSS_DBSigRec g{};
        const int16_t rc = Db2GSig(conn, &g);
        if (text.size() == 64) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(std::string(g.DBSignature), text);
        } else {
            EXPECT_EQ(rc, -1);   // never past DBSignature
            EXPECT_EQ(Edata().ExtCode, 7060);
            EXPECT_EQ(g.DBSignature[0], '\0');
        }
    }
}

// ---- groups 29, 30, 36 ----------------------------------------------------------------
TEST_P(Udb5Key, AliasTargetsAndTrimmedCreators)
{
    // The kind of the target comes from a second read in section 66. When that finds no row the
    // alias is still returned with 0, and RefType 127 marks a target that no longer exists.
    const struct {
        const char* type;   // the target's type row, none: gone
        int16_t refType;
    } cases[] = {{"A", 14}, {"T", 1}, {nullptr, 127}};
    for (const auto& k : cases) {
        vymdb2rt::Reset();
        vymdb2rt::Script(Pkg(), 65, {}, {{V{std::string("ABC     ")}, V{std::string("AL")}, V{std::string("ABC     ")},
                                          V{std::string("EMP")}}});
        std::vector<vymprocs::Row> type;
        if (k.type)
            type.push_back({V{std::string(k.type)}});
        vymdb2rt::Script(Pkg(), 66, {}, type);
        s_CSS_SynRec r{};
        r.SubType = 'A';
        std::snprintf(r.Owner, sizeof r.Owner, "ABC");
        std::snprintf(r.Name, sizeof r.Name, "AL");
        ASSERT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&r), DB2_RQ_GSYN), 0);
        EXPECT_EQ(r.RefType, k.refType);
        EXPECT_STREQ(r.Owner, "ABC");
        EXPECT_STREQ(r.RefOwner, "ABC");
    }
    vymdb2rt::Reset();
    vymdb2rt::Script(Pkg(), 65, {}, {});
    s_CSS_SynRec missing{};
    std::snprintf(missing.Owner, sizeof missing.Owner, "ABC");
    std::snprintf(missing.Name, sizeof missing.Name, "NONE");
    // Here the alias itself has no row, which gives 7071, unlike an alias whose target is gone.
    EXPECT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&missing), DB2_RQ_GSYN), 7071);
}

TEST_P(Udb5Key, AliasesUnpaddedTypesPadded)
{
    vymdb2rt::Script(Pkg(), 67, {}, {{V{std::string("ABC     ")}, V{std::string("AL")}, V{std::string("ABC     ")},
                                      V{std::string("EMP")}}});
    s_CSS_YLCtlRec y{};
    y.hListHeap = heap;
    y.RecType = 2;
    std::snprintf(y.CidName, sizeof y.CidName, "ABC");
    std::snprintf(y.SynName, sizeof y.SynName, "AL");
    ASSERT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&y), DB2_RQ_YLST), 0);
    EXPECT_STREQ(y.pSynList->CreatorID, "ABC");
    EXPECT_STREQ(y.pSynList->RefCreatorID, "ABC");
    auto calls = Calls(67);
    ASSERT_FALSE(calls.empty());
    // The creator goes out unpadded for aliases, whereas the distinct type list at the end of this
    // test pads it to eight characters. The two statements must not share their preparation of the
    // name.
    EXPECT_EQ(calls.front()->inputs, "cname='ABC', tname='AL'");

    s_CSS_YLCtlRec synonyms{};
    synonyms.hListHeap = heap;
    synonyms.RecType = 1;
    std::snprintf(synonyms.CidName, sizeof synonyms.CidName, "ABC");
    std::snprintf(synonyms.SynName, sizeof synonyms.SynName, "AL");
    // The row scripted for section 67 is still in place, so this answer cannot come from an empty
    // result: the synonym type is turned away before a statement is sent.
    EXPECT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&synonyms), DB2_RQ_YLST), 7071);
    EXPECT_EQ(Calls(67).size(), calls.size());   // no statement for synonyms

    vymdb2rt::Script(Pkg(), 71, {}, {{V{std::string("ABC     ")}, V{std::string("MONEY")}}});
    CSS_ULCtlRec u{};
    u.hListHeap = heap;
    std::snprintf(u.CidName, sizeof u.CidName, "ABC");
    std::snprintf(u.UdtName, sizeof u.UdtName, "MONEY");
    ASSERT_EQ(Db2ESql(conn, reinterpret_cast<uint8_t*>(&u), DB2_RQ_ULST), 0);
    EXPECT_EQ(u.NumRecs, 1);
    EXPECT_STREQ(u.pUdtList->CreatorID, "ABC");
    calls = Calls(71);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front()->inputs, "cname='ABC     ', tname='MONEY'");
}

// Names longer than the 5.20 host variables are not in the catalog: 7071
// without a statement, never cut.
TEST_P(Udb5Key, LongNamesAnswerNotFoundWithoutAStatement)
{
    // The calls are counted before and after, because the return code alone would also fit a
    // statement that ran and found nothing. The table name used here is 19 characters long.
    const size_t before = Calls(9).size();
    CSS_IdxRec r{};
    r.pTbl = Table("A_TABLE_NAME_OF_19C");
    r.hIdxHeap = heap;
    EXPECT_EQ(Db2GIdx(conn, &r), 7071);
    EXPECT_EQ(Calls(9).size(), before);
}

// ---- the key column texts, read in place -----------------------------------------------
TEST(Udb5KeyText, KeyTextSplitWithinItsRoom)
{
    // room is the number of elements the splitter may fill, while names is what it returns. With
    // "+A-B+C" and room for 2 it returns 3, and the caller sees from 3 > 2 that the text did not
    // fit.
    const struct {
        const char* text;
        int32_t room, names;
        const char* stored;   // name and letter of each stored column
    } cases[] = {
        {"+DEPTNO-SALARY+EMPNO", 16, 3, "DEPTNO:A SALARY:D EMPNO:A "},
        {"+A-B+C", 2, 3, "A:A B:D "},   // past the room: counted, not stored
        {"", 16, 0, ""},
        {"X+A", 16, 0, ""},             // the parse ends at the first character that is no sign
        {"+A+", 16, 2, "A:A :A "},
    };
    for (const auto& k : cases) {
        Db2KeyCol cols[16] = {};
        // The size of 321 is larger than these literals, so the parse has to stop at their
        // terminator. For "+A+" the bare sign is stored as a column with an empty name, which lets
        // a caller find the position that has none.
        EXPECT_EQ(Db2SplitKeyText(k.text, 321, cols, k.room), k.names) << k.text;
        std::string got;
        // Reads no further than the room, since columns past it are counted but not stored.
        for (int32_t j = 0; j < std::min(k.names, k.room); ++j)
            got += std::string(cols[j].Name) + ":" + cols[j].Ordering + " ";
        EXPECT_EQ(got, k.stored) << k.text;
    }
    const std::string longName = "+A-" + std::string(65, 'N');
    Db2KeyCol cols[2] = {};
    // An overlong name gives its own code in place of a count, so the result must be checked
    // before it is used as a number of columns. The names before it have already been stored.
    EXPECT_EQ(Db2SplitKeyText(longName.c_str(), 321, cols, 2), DB2_KEY_NAME_TOO_LONG);
    EXPECT_STREQ(cols[0].Name, "A");
    // A text without its terminator is read within its size.
    const char unterminated[4] = {'+', 'A', 'B', 'C'};
    EXPECT_EQ(Db2SplitKeyText(unterminated, sizeof unterminated, cols, 2), 1);
    EXPECT_STREQ(cols[0].Name, "ABC");
}

// A key text read by the table's own column names first: a name holding a
// sign is one column, with the order its leading sign gives; where the
// table has no such name, the signs divide the names as before.
TEST(Udb5KeyText, ColumnsNamedWithASignAreOneName)
{
    // COST and CENTER are columns as well as COST-CENTER, so "+COST-CENTER" could be read either
    // way. The expected result shows that the longer name wins over the split into two.
    const char* const table[] = {"COST-CENTER", "COST", "A+B", "B", "CENTER"};
    const struct {
        const char* text;
        int32_t numCols;   // of table[]
        const char* stored;
    } cases[] = {
        {"+COST-CENTER", 5, "COST-CENTER:A "},
        {"-COST-CENTER", 5, "COST-CENTER:D "},
        {"+COST-CENTER-COST", 5, "COST-CENTER:A COST:D "},
        {"-A+B+COST-CENTER", 5, "A+B:D COST-CENTER:A "},
        {"+COST-CENTERX", 5, "COST:A CENTERX:D "},   // no column stands whole: the signs divide
        {"+COST-CENTER", 0, "COST:A CENTER:D "},     // columns unknown
        {"+B-CENTER", 5, "B:A CENTER:D "},
    };
    for (const auto& k : cases) {
        Db2KeyCol cols[16] = {};
        // The last two arguments give the table's own column names and how many of them to use.
        // With 0 the list is not consulted and the text is divided at its signs.
        const int32_t n = Db2SplitKeyText(k.text, 321, cols, 16, table, k.numCols);
        std::string got;
        for (int32_t j = 0; j < n; ++j)
            got += std::string(cols[j].Name) + ":" + cols[j].Ordering + " ";
        EXPECT_EQ(got, k.stored) << k.text << " " << k.numCols;
    }
}

TEST(Udb5KeyText, SlotNamesAfterLeadingBlanks)
{
    const char* list = "  WORKDEPT            MGRNO               ";
    // Slots start every 20 characters and a name takes at most 18 of them. Slot 0 is therefore A
    // to R, S and T fall into the gap, and slot 1 starts at U.
    const char* longer = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const struct {
        const char* list;
        int32_t k;
        const char* name;
    } cases[] = {{list, 0, "WORKDEPT"}, {list, 1, "MGRNO"}, {list, 2, ""}, {list, -1, ""},
                 {longer, 0, "ABCDEFGHIJKLMNOPQR"}, {longer, 1, "UVWXYZ"}, {longer, 9, ""}};
    for (const auto& k : cases) {
        char name[DB2_SLOT_NAME + 1];
        // The buffer is filled with a letter so that a name written without its terminator, or a
        // slot outside the list that leaves the buffer untouched, shows up in the comparison.
        std::memset(name, 'x', sizeof name);
        Db2SlotName(k.list, 321, k.k, name);
        EXPECT_STREQ(name, k.name) << k.list << " " << k.k;
    }
}

}  // namespace

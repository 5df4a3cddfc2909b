// DB2 for MVS relationships against the fake driver bound as release 6:
// the import of an alias's relationships into the directory (kind 'D'),
// their removal, the link refresh after a stale or missing copy, and the
// constraint built from the copy end to end.
#include "cssfix.h"
#include "cssmvs.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kMvsVer = 6;
using Strs = std::vector<std::string>;

class CssMvsTest : public CssIntTest {
protected:
    void WriteRegistry() override
    {
        WriteCssRegistry(home_, "RXvCSSD2 = rx0fkd00\n[FAKEDRIVER]\nDBMSDLLVer = 6\n");
    }
    void SetUp() override
    {
        CssIntTest::SetUp();
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        const std::pair<const char*, char> aliases[] = {{"MVS", DBMS_DB2MVS}, {"UDB", DBMS_DB2UDB}, {"ODBC", DBMS_ODBC}};
        for (const auto& [name, type] : aliases) {
            DSS_DBAliasRec rec = AliasRec(name, type, kMvsVer);
            ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        }
        ASSERT_EQ(CSSInitAllDBAlias(), 0);
        ASSERT_EQ(dss->DSSOpen(), 0);
        vec = MapDriver(CSSMapDBMSDLL, kMvsVer);
        ASSERT_NE(vec, nullptr);
        ctl = FakeDriverCtl(vec);
        ASSERT_NE(ctl, nullptr);
        VymTrcCapture(1);
    }
    void TearDown() override
    {
        VymFaultClearAll();
        CssIntTest::TearDown();
    }
    int16_t Import(const char* alias, int16_t* count)
    {
        *count = -1;
        return CSSBldMVSRels(alias, count);
    }
    // The alias's kind 'D' relationships as DEPCID.DEPTBL.REL, in the directory's order.
    Strs Shadows(const char* alias = "MVS")
    {
        s_DSSRelNameList* list = nullptr;
        KQT_HRTN mem = 0;
        Strs out;
        if (dss->IntIdxKQTRelByCID(alias, "%", DSS_REL_MVS, &list, &mem) != 0)
            return out;
        for (s_DSSRelNameList* r = list; r; r = r->pNext)
            out.push_back(std::string(r->DepCreatorID) + "." + r->DepTableName + "." + r->RelName);
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
        return out;
    }
    // One copy's parent and dependent key columns as NAME/TYPE and its time stamp.
    struct Copy {
        Strs Par, Dep;
        std::string Stamp, Parent;
        char DeleteRule = 0;
    };
    bool Get(const char* cid, const char* tbl, const char* rel, Copy* c)
    {
        KQT_HHEAP h = 0;
        memgfloc()->MemHeapOpen(&h, 1, 0);
        s_RDBRelIntHdr d{};
        int16_t rc = dss->IntGetKQTRel("MVS", cid, tbl, rel, DSS_REL_MVS, &d, h);
        if (rc == 0) {
            auto cols = [](const s_RDBRelIntColList* l) {
                Strs out;
                for (int i = 0; l && i < l->NumCols; ++i)
                    out.push_back(std::string(l->Col[i].pColName) + "/" + std::to_string(l->Col[i].DataType));
                return out;
            };
            c->Par = cols(d.pParColList);
            c->Dep = cols(d.pDepColList);
            c->Stamp = d.ModDateTime;
            c->Parent = std::string(d.pParCreatorID) + "." + d.pParTableName;
            c->DeleteRule = d.DeleteRule;
        }
        memgfloc()->MemHeapClose(h);
        return rc == 0;
    }
    s_CSS_IntCID* Cid(const char* name, const char* alias = "MVS")
    {
        s_CSS_IntDBAlias* dba = nullptr;
        CSSCacheLocDBA(alias, &dba);
        s_CSS_IntCID* c = nullptr;
        if (dba)
            CSSCacheLocCid(dba, nullptr, name, &c);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        KqtErrClear(&Edata());
        return c;
    }
    // Builds a creator's links and gives the locks back.
    int16_t Links(const char* cid)
    {
        s_CSS_IntCID* c = nullptr;
        int16_t rc = CSSCacheBldCidRLink("MVS", nullptr, cid, &c);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return rc;
    }
    static Strs Names(s_CSS_Rel_Link* head, bool parChain)
    {
        Strs out;
        for (s_CSS_Rel_Link* l = head; l; l = parChain ? l->pParNext : l->pDepNext)
            out.push_back(l->pRelName);
        std::sort(out.begin(), out.end());
        return out;
    }
    s_CSS_Rel_Link* Link(const char* cid, const char* rel)
    {
        s_CSS_IntCID* c = Cid(cid);
        for (s_CSS_Rel_Link* l = c ? c->pDepRelDBMS : nullptr; l; l = l->pDepNext)
            if (std::strcmp(l->pRelName, rel) == 0)
                return l;
        return nullptr;
    }
    // CSSTblFK for a dependent table of MVS with its key lists.
    int16_t FK(const char* cid, const char* tbl, const char* rel, Strs* par = nullptr, Strs* dep = nullptr)
    {
        s_CSS_FKData fk{};
        fk.pDepDBAlias = "MVS";
        fk.pDepCID = cid;
        fk.pDepTblName = tbl;
        fk.pRelName = rel;
        KQT_HRTN mem = 0;
        int16_t rc = CSSTblFK(&fk, 1, &mem);
        auto names = [](const s_RDBRelIntColList* l) {
            Strs out;
            for (int i = 0; l && i < l->NumCols; ++i)
                out.push_back(l->Col[i].pColName);
            return out;
        };
        if (rc == 0 && par)
            *par = names(fk.Rel.pParCols);
        if (rc == 0 && dep)
            *dep = names(fk.Rel.pDepCols);
        if (mem)
            static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
        return rc;
    }
    int GRelCalls() { return ctl->CallCount(static_cast<int>(CssDrvSlot(52))); }
    int GConCalls() { return ctl->CallCount(static_cast<int>(CssDrvSlot(56))); }
    void ExpectNoLocks()
    {
        EXPECT_EQ(tb->CacheCnt, 0);
        EXPECT_FALSE(tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW);
    }

    DSS_PubFunc* dss = nullptr;
    CSS_DBMSFvec* vec = nullptr;
    FakeDrvCtl* ctl = nullptr;
};

const Strs kImported = {"KQTDEMO.ORDERS.FK_ORD_CUST", "LAB.DOCS.FK_DOCS_A", "LAB.DOCS.FK_DOCS_B",
                        "SALES.REGION.FK_REG_CUST"};

// ---- the import -------------------------------------------------------------------------

TEST_F(CssMvsTest, ImportCopiesTheUsableRelationships)
{
    int16_t count = 0;
    ASSERT_EQ(Import("mvs  ", &count), 0);
    // Neither SYSIBM catalog relationship, nor ColCount 0, nor bad keys.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Shadows(), kImported);
    Copy c;
    ASSERT_TRUE(Get("KQTDEMO", "ORDERS", "FK_ORD_CUST", &c));
    EXPECT_EQ(c.Par, Strs{"0P0/999"});
    EXPECT_EQ(c.Dep, Strs{"0002/999"});
    EXPECT_EQ(c.Stamp, "2026-01-02-03.04.05");
    EXPECT_EQ(c.DeleteRule, 'C');
    // The parent key from the parent's index: its column names and types.
    ASSERT_TRUE(Get("SALES", "REGION", "FK_REG_CUST", &c));
    EXPECT_EQ(c.Par.size(), 1u);
    EXPECT_EQ(c.Par[0].substr(0, 8), "CUST_ID/");
    EXPECT_NE(c.Par[0], "CUST_ID/999");
    EXPECT_EQ(c.Dep, Strs{"0001/999"});
    // One table's relationships listed by descending name still find their keys.
    ASSERT_TRUE(Get("LAB", "DOCS", "FK_DOCS_A", &c));
    EXPECT_EQ(c.Dep, Strs{"0003/999"});
    ASSERT_TRUE(Get("LAB", "DOCS", "FK_DOCS_B", &c));
    EXPECT_EQ(c.Dep, Strs{"0003/999"});
    EXPECT_EQ(CountTrace("EXCP", "Bad Keys DBA=MVS CID=KQTDEMO Tbl=ORDERS Rel=FK_BAD_MORE EC=1"), 1);
    EXPECT_EQ(CountTrace("EXCP", "Bad Keys DBA=MVS CID=KQTDEMO Tbl=ORDERS Rel=FK_BAD_POS EC=2"), 1);
    ExpectNoLocks();
}

TEST_F(CssMvsTest, KeyColumnsAtTheirPositions)
{
    const FakeDrvMvsKey keys[] = {{7, 2}, {4, 1}};
    const FakeDrvMvsKey three[] = {{1, 1}, {2, 2}, {3, 3}};
    const FakeDrvMvsRel rels[] = {
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_TWO", 2, "", "", "2026-02-02-02.02.02", 'R', keys, 2},
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_FEW", 3, "", "", "2026-02-02-02.02.02", 'R', three, 2},
    };
    ctl->MvsRelSet(rels, 2);
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    // A relationship whose key columns did not all arrive is not created.
    EXPECT_EQ(count, 1);
    Copy c;
    ASSERT_TRUE(Get("LAB", "DOCS", "FK_TWO", &c));
    EXPECT_EQ(c.Dep, (Strs{"0004/999", "0007/999"}));
    EXPECT_EQ(c.Par, (Strs{"0P0/999", "0P0/999"}));
    EXPECT_FALSE(Get("LAB", "DOCS", "FK_FEW", &c));
}

TEST_F(CssMvsTest, BadInputIsPassedOverNeverCut)
{
    const FakeDrvMvsKey one[] = {{1, 1}};
    const FakeDrvMvsKey zero[] = {{1, 0}};
    const FakeDrvMvsKey twice[] = {{1, 1}, {2, 1}};
    const FakeDrvMvsRel rels[] = {
        // ColIdx below 1; a position given twice
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_ZERO", 1, "", "", "2026-02-02-02.02.02", 'R', zero, 1},
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_TWICE", 2, "", "", "2026-02-02-02.02.02", 'R', twice, 2},
        // names longer than the catalog's widths
        {"KQTDEMO", "CUSTOMER", "LONGCREATOR", "DOCS", "FK_LONG", 1, "", "", "2026-02-02-02.02.02", 'R', one, 1},
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_A_NAME_OF_19_CHR", 1, "", "", "2026-02-02-02.02.02", 'R', one, 1},
        // a parent index of two key columns for a key of one
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_IDX", 1, "DSNDB04", "IX_CITY", "2026-02-02-02.02.02", 'R', one, 1},
        // a parent index that does not exist
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_NOIDX", 1, "DSNDB04", "IX_NONE", "2026-02-02-02.02.02", 'R', one, 1},
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_GOOD", 1, "", "", "2026-02-02-02.02.02", 'R', one, 1},
    };
    ctl->MvsRelSet(rels, 7);
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Shadows(), Strs{"LAB.DOCS.FK_GOOD"});
    EXPECT_EQ(CountTrace("EXCP", "Rel=FK_ZERO EC=2"), 1);
    EXPECT_EQ(CountTrace("EXCP", "Rel=FK_TWICE EC=2"), 1);
    EXPECT_EQ(CountTrace("EXCP", "Name Too Long DBA=MVS CID=LONGCREATOR"), 1);
    EXPECT_EQ(CountTrace("EXCP", "Rel=FK_A_NAME_OF_19_CHR"), 1);
    EXPECT_EQ(CountTrace("EXCP", "ParIdx IX_CITY keys 2 not 1"), 1);
}

TEST_F(CssMvsTest, ImportRefusesOtherProductsBeforeTheDirectory)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    const int calls = GRelCalls();
    for (const char* alias : {"UDB", "ODBC"}) {
        EXPECT_EQ(Import(alias, &count), CSSERR_INFO_UNAVAIL) << alias;
        EXPECT_EQ(count, 0);
        EXPECT_STREQ(Edata().Token1, "NotDB2MVS");
        EXPECT_EQ(CSSRemMVSRels(alias, &count), CSSERR_INFO_UNAVAIL) << alias;
    }
    EXPECT_EQ(GRelCalls(), calls);
    EXPECT_EQ(Shadows(), kImported);
    EXPECT_EQ(Import("NOSUCH", &count), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(Import("MVSALIASNAME13", &count), CSSERR_INVALID_PARM);
    EXPECT_EQ(CSSBldMVSRels("MVS", nullptr), CSSERR_INVALID_PARM);
    ExpectNoLocks();
}

TEST_F(CssMvsTest, AFailedReadKeepsThePreviousCopy)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    for (int16_t rc : {int16_t{KQT_FAILED}, int16_t{RDB_DBMS_ERROR}}) {
        for (int slot : {52, 56}) {
            ctl->Script(static_cast<int>(CssDrvSlot(slot)), rc, 1);
            EXPECT_EQ(Import("MVS", &count), rc) << slot;
            EXPECT_EQ(count, 0);
            EXPECT_EQ(Shadows(), kImported) << slot << " " << rc;
            ExpectNoLocks();
        }
    }
    // The catalog knows none: no copy is left.
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, 1);
    ASSERT_EQ(Import("MVS", &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Shadows().empty());
    // Imported again: the same copy, not refused as already stored.
    ASSERT_EQ(Import("MVS", &count), 0);
    ASSERT_EQ(Import("MVS", &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Shadows(), kImported);
}

// ---- the removal ---------------------------------------------------------------------------

TEST_F(CssMvsTest, RemovalFreesEachLinkOnceAndClearsTheBuild)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    ASSERT_EQ(Links("KQTDEMO"), 0);
    ASSERT_EQ(Links("LAB"), 0);
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST"), 0);
    s_CSS_IntCID* kqt = Cid("KQTDEMO");
    s_CSS_IntCID* lab = Cid("LAB");
    ASSERT_TRUE(kqt && lab && kqt->pParRelDBMS && lab->pDepRelDBMS);
    ASSERT_EQ(CSSRemMVSRels("MVS", &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(Shadows().empty());
    for (s_CSS_IntCID* c : {kqt, lab, Cid("SALES")}) {
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->RelLinkBld);
        EXPECT_EQ(c->pParRelDBMS, nullptr);
        EXPECT_EQ(c->pDepRelDBMS, nullptr);
    }
    EXPECT_EQ(CssCacheCheck(), 0);
    ExpectNoLocks();
    // Read again on next use, each link once.
    ASSERT_EQ(Links("KQTDEMO"), 0);
    EXPECT_EQ(Names(kqt->pDepRelDBMS, false), (Strs{"FK_BAD_MORE", "FK_BAD_POS", "FK_ORD_CUST"}));
    EXPECT_EQ(CSSRemMVSRels("MVS", &count), 0);
    EXPECT_EQ(count, 0);
}

// ---- the refresh and the constraint, end to end ---------------------------------------------

TEST_F(CssMvsTest, ForeignKeyFromTheCopyThenRefreshedOnANewTimeStamp)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    Strs par, dep;
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST", &par, &dep), 0);
    EXPECT_EQ(par, Strs{"CUST_ID"});
    EXPECT_EQ(dep, Strs{"CUST_ID"});
    EXPECT_EQ(FK("SALES", "REGION", "FK_REG_CUST", &par, &dep), 0);
    EXPECT_EQ(par, Strs{"CUST_ID"});
    // The catalog's constraint changes: its time stamp is another.
    ctl->MvsStamp("FK_ORD_CUST", "2026-07-07-07.07.07.000000");
    ASSERT_EQ(CSSCacheReFresh(), 0);
    VymTrcClear();
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST", &par, &dep), 0);
    EXPECT_EQ(dep, Strs{"CUST_ID"});
    Copy c;
    ASSERT_TRUE(Get("KQTDEMO", "ORDERS", "FK_ORD_CUST", &c));
    EXPECT_EQ(c.Stamp, "2026-07-07-07.07.07");
    // The other copies stayed as they were.
    ASSERT_TRUE(Get("SALES", "REGION", "FK_REG_CUST", &c));
    EXPECT_EQ(c.Stamp, "2026-01-02-03.04.05");
    EXPECT_EQ(Shadows(), kImported);
    s_CSS_Rel_Link* l = Link("KQTDEMO", "FK_ORD_CUST");
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->Ivals.DBMS.pTimeStamp, "2026-07-07-07.07.07");
    EXPECT_EQ(Names(Cid("KQTDEMO")->pDepRelDBMS, false), (Strs{"FK_ORD_CUST"}));
    EXPECT_EQ(CssCacheCheck(), 0);
    ExpectNoLocks();
}

// A relationship created again in the catalog under its old name with
// another parent: the refresh takes the catalog's parent and key for the
// link and rewrites the copy, which then stays current.
TEST_F(CssMvsTest, ARefreshTakesTheCatalogsNewParent)
{
    const FakeDrvMvsKey key[] = {{2, 1}};
    const FakeDrvMvsRel before[] = {
        {"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "FK_MOVE", 1, "", "", "2026-01-02-03.04.05", 'R', key, 1}};
    ctl->MvsRelSet(before, 1);
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_MOVE"), 0);
    const FakeDrvMvsRel after[] = {
        {"LAB", "DOCS", "KQTDEMO", "ORDERS", "FK_MOVE", 1, "", "", "2026-07-07-07.07.07", 'R', key, 1}};
    ctl->MvsRelSet(after, 1);
    ASSERT_EQ(CSSCacheReFresh(), 0);
    FK("KQTDEMO", "ORDERS", "FK_MOVE");
    s_CSS_Rel_Link* l = Link("KQTDEMO", "FK_MOVE");
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->pParTblName, "DOCS");
    EXPECT_STREQ(l->Rptr.Lnk.pParCID->pCIDName, "LAB");
    Copy c;
    ASSERT_TRUE(Get("KQTDEMO", "ORDERS", "FK_MOVE", &c));
    EXPECT_EQ(c.Parent, "LAB.DOCS");
    EXPECT_EQ(c.Stamp, "2026-07-07-07.07.07");
    EXPECT_EQ(c.Par, Strs{"0P0/999"});
    // Read again from a cold cache: the copy is current, no refresh.
    ASSERT_EQ(CSSCacheReFresh(), 0);
    const int reads = GRelCalls();
    FK("KQTDEMO", "ORDERS", "FK_MOVE");
    ASSERT_NE(Link("KQTDEMO", "FK_MOVE"), nullptr);
    EXPECT_STREQ(Link("KQTDEMO", "FK_MOVE")->pParTblName, "DOCS");
    EXPECT_EQ(GRelCalls(), reads + 1);   // the creator's links, and no refresh
    EXPECT_EQ(CssCacheCheck(), 0);
}

TEST_F(CssMvsTest, NoCopyAtAllIsMadeOnFirstUse)
{
    Strs par, dep;
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST", &par, &dep), 0);
    EXPECT_EQ(par, Strs{"CUST_ID"});
    EXPECT_EQ(dep, Strs{"CUST_ID"});
    // The creator's relationships with complete keys got their copies.
    EXPECT_EQ(Shadows(), kImported);
    // Bad keys: no copy and no link, so the lookup finds nothing.
    EXPECT_EQ(FK("KQTDEMO", "ORDERS", "FK_BAD_MORE"), CSSERR_FK_NOT_FOUND);
    ExpectNoLocks();
}

TEST_F(CssMvsTest, EqualTimeStampsKeepLinkConstraintAndCopy)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST"), 0);
    s_CSS_Rel_Link* before = Link("KQTDEMO", "FK_ORD_CUST");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(CssLinkCon(before), nullptr);
    const int cons = GConCalls();
    s_CSS_IntCID* kqt = Cid("KQTDEMO");
    ASSERT_EQ(CSSCacheRefCidRLink(kqt), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(Link("KQTDEMO", "FK_ORD_CUST"), before);
    EXPECT_NE(CssLinkCon(before), nullptr);
    EXPECT_EQ(Shadows(), kImported);
    EXPECT_TRUE(kqt->RelLinkBld);
    // One read of the key columns (for the creator), none for the kept link.
    EXPECT_EQ(GConCalls(), cons + 1);
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST"), 0);
    EXPECT_EQ(GConCalls(), cons + 1);
}

TEST_F(CssMvsTest, AFailedRefreshIsTriedAgainByTheNextLookup)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    // The links carry the catalog's new time stamp, the copies the old one.
    ctl->MvsStamp("FK_ORD_CUST", "2026-07-07-07.07.07.000000");
    ASSERT_EQ(Links("KQTDEMO"), 0);
    ctl->Script(static_cast<int>(CssDrvSlot(52)), RDB_DBMS_ERROR, -1);
    EXPECT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST"), CSSERR_FK_NOT_FOUND);
    EXPECT_EQ(Edata().ExtCode, CSSERR_FK_NOT_FOUND);
    ExpectNoLocks();
    ctl->Script(static_cast<int>(CssDrvSlot(52)), 0, 0);
    Strs dep;
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST", nullptr, &dep), 0);
    EXPECT_EQ(dep, Strs{"CUST_ID"});
}

// A refresh that keeps a link (its copy current) and then fails to read the
// catalog leaves the creator to be built again: that build makes each
// relationship once, the kept one too.
TEST_F(CssMvsTest, AFailedRefreshAfterAKeptLinkLeavesEachLinkOnce)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST"), 0);
    const Strs before = Names(Cid("KQTDEMO")->pDepRelDBMS, false);
    ctl->Script(static_cast<int>(CssDrvSlot(52)), RDB_DBMS_ERROR, 1);
    EXPECT_NE(CSSCacheRefCidRLink(Cid("KQTDEMO")), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    ASSERT_EQ(FK("KQTDEMO", "ORDERS", "FK_ORD_CUST"), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_EQ(Names(Cid("KQTDEMO")->pDepRelDBMS, false), before);
}

TEST_F(CssMvsTest, ConstraintSetRefreshesOnce)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    ctl->MvsStamp("FK_ORD_CUST", "2026-07-07-07.07.07.000000");
    s_CSS_IntTbl* t = nullptr;
    ASSERT_EQ(CSSCacheBldConSet("MVS", "KQTDEMO", "ORDERS", &t), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    ASSERT_NE(t, nullptr);
    // Every relationship of ORDERS as a dependent got its constraint.
    int n = 0;
    for (s_CSS_Rel_Constraint* c = t->CChain.pDep; c; c = c->pDepNext)
        ++n;
    EXPECT_EQ(n, 1);
    Copy c;
    ASSERT_TRUE(Get("KQTDEMO", "ORDERS", "FK_ORD_CUST", &c));
    EXPECT_EQ(c.Stamp, "2026-07-07-07.07.07");
    EXPECT_EQ(CssCacheCheck(), 0);
}

TEST_F(CssMvsTest, RefreshWithoutRelationshipsEndsWith7071AfterTheCopies)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    ASSERT_EQ(Links("KQTDEMO"), 0);
    ctl->MvsRelSet(nullptr, 0);
    const FakeDrvMvsRel none[] = {{"X", "Y", "X", "Z", "FK_ELSEWHERE", 1, "", "", "2026-01-01-01.01.01", 'R', nullptr, 0}};
    ctl->MvsRelSet(none, 1);
    EXPECT_EQ(CSSCacheRefCidRLink(Cid("KQTDEMO")), CSSERR_CACHENOTFND);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    // Shadows without a link were deleted; the kept ones stay.
    EXPECT_EQ(Shadows(), kImported);
    ExpectNoLocks();
}

TEST_F(CssMvsTest, TheCountIsWhatTheDirectoryTook)
{
    VymFaultSet("IntCreKQTRel", 2);
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Shadows().size(), 3u);
    EXPECT_EQ(CountTrace("EXCP", "Bad CREs DBA=MVS"), 1);
}

TEST_F(CssMvsTest, AnUnsinkableKeyTextFailsBeforeTheCopyIsReplaced)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    const FakeDrvMvsKey key[] = {{9, 1}};
    const FakeDrvMvsRel rels[] = {
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_NINE", 1, "", "", "2026-02-02-02.02.02", 'R', key, 1}};
    ctl->MvsRelSet(rels, 1);
    VymFaultSet("MemSinkString", 1);
    EXPECT_NE(Import("MVS", &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Edata().ExtCode == CSSERR_STRSINKFAIL || Edata().AuxCode == CSSERR_STRSINKFAIL);
    EXPECT_EQ(Shadows(), kImported);
    ExpectNoLocks();
}

// Threads that all find the copy stale refresh the creator once between
// them and each gets the constraint; no link is used after it was freed.
TEST_F(CssMvsTest, ThreadsRefreshingOneCreator)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    ctl->MvsStamp("FK_ORD_CUST", "2026-07-07-07.07.07.000000");
    ctl->MvsStamp("FK_DOCS_A", "2026-08-08-08.08.08.000000");
    std::atomic<int> ok{0};
    Threads(4, [&](int i) {
        s_CSS_FKData fk{};
        fk.pDepDBAlias = "MVS";
        fk.pDepCID = i % 2 ? "KQTDEMO" : "LAB";
        fk.pDepTblName = i % 2 ? "ORDERS" : "DOCS";
        fk.pRelName = i % 2 ? "FK_ORD_CUST" : "FK_DOCS_A";
        KQT_HRTN mem = 0;
        if (CSSTblFK(&fk, 1, &mem) == 0)
            ++ok;
        if (mem)
            static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    });
    EXPECT_EQ(ok.load(), 4);
    Copy c;
    ASSERT_TRUE(Get("KQTDEMO", "ORDERS", "FK_ORD_CUST", &c));
    EXPECT_EQ(c.Stamp, "2026-07-07-07.07.07");
    ASSERT_TRUE(Get("LAB", "DOCS", "FK_DOCS_A", &c));
    EXPECT_EQ(c.Stamp, "2026-08-08-08.08.08");
    EXPECT_EQ(Shadows(), kImported);
    EXPECT_EQ(CssCacheCheck(), 0);
}

TEST_F(CssMvsTest, AThrowingDriverLeavesNothingOpen)
{
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    const VymLeaks before = Leaks();
    for (int slot : {52, 56}) {
        ctl->Throw(static_cast<int>(CssDrvSlot(slot)), 1);
        EXPECT_EQ(Import("MVS", &count), KQT_FAILED) << slot;
        EXPECT_EQ(count, 0);
        ExpectNoLocks();
        ExpectSameHoldings(before);
        EXPECT_EQ(Shadows(), kImported);
    }
}

// A creator at the other end of a removed link reads its links again; a
// link of its own to a creator that has not read its links is taken off
// too, or the new build would make it a second time.
TEST_F(CssMvsTest, RemovalNeverLeavesALinkToBeMadeTwice)
{
    const FakeDrvMvsKey key[] = {{1, 1}};
    const FakeDrvMvsRel rels[] = {
        {"LAB", "DOCS", "LAB", "NOKEY", "FK_IN_LAB", 1, "", "", "2026-02-02-02.02.02", 'R', key, 1},
        {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_DOCS_ZERO", 0, "", "", "2026-02-02-02.02.02", 'R', nullptr, 0},
        {"KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_REG_ZERO", 0, "", "", "2026-02-02-02.02.02", 'R', nullptr, 0},
    };
    ctl->MvsRelSet(rels, 3);
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(Links("KQTDEMO"), 0);
    ASSERT_EQ(Links("LAB"), 0);
    s_CSS_IntCID* kqt = Cid("KQTDEMO");
    ASSERT_FALSE(Cid("SALES")->RelLinkBld);
    ASSERT_EQ(CSSRemMVSRels("MVS", &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(kqt->RelLinkBld);
    ASSERT_EQ(Links("KQTDEMO"), 0);
    EXPECT_EQ(Names(kqt->pParRelDBMS, true), (Strs{"FK_DOCS_ZERO", "FK_REG_ZERO"}));
    ASSERT_EQ(Links("SALES"), 0);
    EXPECT_EQ(Names(kqt->pParRelDBMS, true), (Strs{"FK_DOCS_ZERO", "FK_REG_ZERO"}));
    EXPECT_EQ(CssCacheCheck(), 0);
}

// With detail levels 19 and 20 traced, the import dumps what it read and
// the record the directory refused.
class CssMvsTraceTest : public CssMvsTest {
protected:
    void WriteRegistry() override
    {
        WriteCssRegistry(home_, "RXvCSSD2 = rx0fkd00\n[FAKEDRIVER]\nDBMSDLLVer = 6\n[TRACE]\nComp7 = 0xC0000\n");
    }
};

TEST_F(CssMvsTraceTest, DumpsAtLevels19And20)
{
    VymFaultSet("IntCreKQTRel", 1);
    int16_t count = 0;
    ASSERT_EQ(Import("MVS", &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(CountTrace("SL19", "DB2/MVS RawRels=9"), 1);
    EXPECT_EQ(CountTrace("SL19", "MVS RawRel9"), 1);
    EXPECT_EQ(CountTrace("SL19", "DB2/MVS BldRecs=6"), 1);
    EXPECT_EQ(CountTrace("SL19", "MVS Builder6"), 1);
    EXPECT_EQ(CountTrace("SL19", "MVS ConBld1"), 1);
    EXPECT_EQ(CountTrace("SL20", "Curr Builder Record"), 1);
    EXPECT_EQ(CountTrace("SL20", "Curr DepCol Record"), 1);
}


// The import's exception handler writes where the import stood before it
// answers -1, and leaves nothing open: a driver that throws before the
// first key column, a key column that throws while it is matched, and the
// directory throwing while it takes a record.
template <class Fn>
struct Swapped {
    Fn* At;
    Fn Saved;
    Swapped(Fn* at, Fn with) : At(at), Saved(*at) { *at = with; }
    ~Swapped() { *At = Saved; }
};

int16_t ThrowingSink(const char*, const char**) { throw std::runtime_error("sink failed"); }
int16_t ThrowingCre(const s_RDBRelIntHdr*) { throw std::runtime_error("directory failed"); }

class CssMvsThrowTest : public CssMvsTraceTest {
protected:
    // An import after a first one that worked, with `arm` making it throw:
    // -1, a count of 0, no lock held and nothing left open.
    template <class Arm>
    void ThrowingImport(Arm arm)
    {
        int16_t count = 0;
        ASSERT_EQ(Import("MVS", &count), 0);
        const VymLeaks before = Leaks();
        VymTrcClear();
        EXPECT_EQ(arm([&] { return Import("MVS", &count); }), KQT_FAILED);
        EXPECT_EQ(count, 0);
        ExpectNoLocks();
        ExpectSameHoldings(before);
    }
};

TEST_F(CssMvsThrowTest, ADriverThrowingAtTheKeyColumnsDumpsEveryWorkRecord)
{
    ThrowingImport([&](auto run) {
        ctl->Throw(static_cast<int>(CssDrvSlot(56)), 1);
        return run();
    });
    EXPECT_EQ(CountTrace("SL19", "Current Index=0"), 1);
    EXPECT_EQ(CountTrace("SL19", "MVS Builder6"), 2);   // once built, once by the handler
    EXPECT_EQ(CountTrace("SL19", "Curr Builder Record"), 0);
    EXPECT_EQ(CountTrace("SL19", "Curr MCon Record"), 0);
    EXPECT_EQ(Shadows(), kImported);
}

TEST_F(CssMvsThrowTest, AThrowWhileAKeyColumnIsMatchedDumpsItAndItsRecord)
{
    ThrowingImport([](auto run) {
        Swapped<int16_t (*)(const char*, const char**)> sink(&memgfloc()->MemSinkString, ThrowingSink);
        return run();
    });
    EXPECT_EQ(CountTrace("SL19", "Current Index=1"), 1);
    EXPECT_EQ(CountTrace("SL19", "Curr Builder Record"), 1);
    EXPECT_EQ(CountTrace("SL19", "Curr MCon Record"), 1);
    EXPECT_EQ(CountTrace("SL19", "MVS Builder6"), 2);
    EXPECT_EQ(Shadows(), kImported);
}

// The previous copy is gone by then: the import replaces it only after
// reading the catalog whole.
TEST_F(CssMvsThrowTest, AThrowingDirectoryDumpsTheRecordItWasGiven)
{
    ThrowingImport([&](auto run) {
        Swapped<int16_t (*)(const s_RDBRelIntHdr*)> cre(&dss->IntCreKQTRel, ThrowingCre);
        return run();
    });
    EXPECT_EQ(CountTrace("SL19", "Current Index"), 0);
    EXPECT_EQ(CountTrace("SL20", "Curr Builder Record"), 1);
    EXPECT_EQ(CountTrace("SL20", "Curr ParCol Record"), 1);
    EXPECT_EQ(CountTrace("SL20", "Curr DepCol Record"), 1);
    EXPECT_TRUE(Shadows().empty());
}

}  // namespace

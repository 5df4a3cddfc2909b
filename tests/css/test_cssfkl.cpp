// CSSFKList: the driver's relationships merged with the directory's, the
// names as the cache, the directory and the driver each get them, the
// selections checked, and CSSAddFKList's directory fields.
#include "relfix.h"

namespace {

// Feeds CSSFKList from two sources and compares the merged list as strings. ServeRelList,
// installed at slot 80, turns g_drvFks into elements of type 'D' and keeps the request in g_seen,
// while Define writes definitions of type 'P' into the directory. List makes the call, flattens
// the chain and frees its memory. The selection type decides the sources: 1 the driver, 2 the
// directory, 3 both. Both globals outlive a fixture, so SetUp refills them before each test.
struct DrvFk {
    const char* Cid;
    const char* Tbl;
    const char* Rel;
};
std::vector<DrvFk> g_drvFks;
CSS_RLCtlRec g_seen;   // the request as the driver got it

int16_t ServeRelList(int, void*, void* req, void*, int16_t)
{
    auto* r = static_cast<CSS_RLCtlRec*>(req);
    // Copied before the list is filled in, so g_seen shows the request just as CSSFKList built it.
    g_seen = *r;
    s_CSSFKList* last = nullptr;
    for (const DrvFk& f : g_drvFks) {
        void* blk = nullptr;
        // The elements come from the request's own heap, so this function frees none of them, not
        // even when a later allocation fails.
        if (memgfloc()->MemHeapAllocEntry(r->hListHeap, sizeof(s_CSSFKList), &blk) != 0)
            return KQT_FAILED;
        auto* e = static_cast<s_CSSFKList*>(blk);
        std::snprintf(e->DepDBAlias, sizeof e->DepDBAlias, "FAKE");
        std::snprintf(e->ParDBAlias, sizeof e->ParDBAlias, "FAKE");
        std::snprintf(e->DepCID, sizeof e->DepCID, "%s", f.Cid);
        std::snprintf(e->DepTblName, sizeof e->DepTblName, "%s", f.Tbl);
        std::snprintf(e->RelName, sizeof e->RelName, "%s", f.Rel);
        e->Type = 'D';
        (last ? last->pNext : r->pFkList) = e;
        // Linking at the tail keeps the order of g_drvFks, which the merge tests depend on.
        last = e;
        ++r->NumRecs;
    }
    // An empty list is answered as not found, which CSSFKList has to turn into a successful empty
    // result.
    return g_drvFks.empty() ? int16_t{CSSERR_CACHENOTFND} : int16_t{0};
}

class FkListTest : public CssRelTest {
protected:
    void SetUp() override
    {
        CssRelTest::SetUp();
        g_drvFks = {{"A", "T1", "R2"}, {"B", "T1", "R1"}};
        g_seen = CSS_RLCtlRec{};
        ctl->Serve(static_cast<int>(CssDrvSlot(80)), ServeRelList);
    }
    void Define(const char* cid, const char* tbl, const char* rel, const char* desc = "")
    {
        DirRel d{'P', "FAKE", cid, tbl, "FAKE", "A", "T9", rel};
        d.Description = desc;
        ASSERT_EQ(PutDirRel(dss, d), 0);
    }
    // "CID.TBL.REL:TYPE" of each element, the memory released.
    Strs List(const char* alias, const char* cid, const char* tbl, const char* rel, uint8_t type,
              int16_t* rcOut = nullptr)
    {
        // Both outputs start as junk, so the null and 0 checked after a failure can only have been
        // written by CSSFKList.
        s_CSSFKList* first = reinterpret_cast<s_CSSFKList*>(this);
        KQT_HRTN mem = 3;
        int16_t rc = CSSFKList(alias, cid, tbl, rel, type, &first, &mem);
        // A caller that passes no rcOut expects success, and any other code fails the test here.
        if (rcOut)
            *rcOut = rc;
        else
            EXPECT_EQ(rc, 0) << Edata().ExtCode << " " << Edata().Token1;
        Strs out;
        if (rc != 0) {
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(mem, 0u);
            return out;
        }
        for (s_CSSFKList* f = first; f; f = f->pNext)
            out.push_back(std::string(f->DepCID) + "." + f->DepTblName + "." + f->RelName + ":" + f->Type);
        EXPECT_NE(mem, 0u);   // set also for an empty list
        // Frees the whole chain at once, which is why the names were copied into strings first.
        rdb->RDBFreeMem(mem);
        return out;
    }
};

TEST_F(FkListTest, DirectoryRelationshipsMergeIntoTheDriversOrder)
{
    // The merge sorts creator and table upwards but the relationship name downwards. R5 therefore
    // goes before the driver's A.T1.R2 and R1 after it, T0 goes before T1, and creator C comes
    // after B.
    struct Case {
        const char* Cid;
        const char* Tbl;
        const char* Rel;
        Strs Want;
    } const cases[] = {
        {"A", "T1", "R5", {"A.T1.R5:P", "A.T1.R2:D", "B.T1.R1:D"}},
        {"A", "T1", "R1", {"A.T1.R2:D", "A.T1.R1:P", "B.T1.R1:D"}},
        {"A", "T0", "R1", {"A.T0.R1:P", "A.T1.R2:D", "B.T1.R1:D"}},
        {"C", "T1", "R1", {"A.T1.R2:D", "B.T1.R1:D", "C.T1.R1:P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Cid) + "." + c.Tbl + "." + c.Rel);
        Define(c.Cid, c.Tbl, c.Rel);
        EXPECT_EQ(List("FAKE", "%", "%", "%", 3), c.Want);
        // Removed again so that the next row merges exactly one directory element.
        ASSERT_EQ(dss->IntDelKQTRel("FAKE", c.Cid, c.Tbl, c.Rel, 'P', nullptr, nullptr), 0);
    }
    // The directory alone keeps its own order.
    Define("B", "T2", "R1");
    // Defined after B.T2.R1 yet listed before it, so the directory's order is not the order of
    // definition.
    Define("A", "T1", "R5");
    EXPECT_EQ(List("FAKE", "%", "%", "%", 2), (Strs{"A.T1.R5:P", "B.T2.R1:P"}));
    // With no driver relationships the call still succeeds, and List also checks that its memory
    // handle is not 0.
    g_drvFks.clear();
    EXPECT_TRUE(List("FAKE", "Z%", "%", "%", 1).empty());
}

TEST_F(FkListTest, NamesForTheCacheAndTheDirectoryAndSelectionsForTheDriver)
{
    Define("A", "T1", "R5");
    // The alias is found despite its case and trailing blanks, and "r_ " finds R5 in the
    // directory, while the driver receives the selection unchanged. B.T1.R1 stays although its
    // creator does not match A%: ServeRelList does not filter, and CSSFKList does not filter its
    // answer afterwards.
    EXPECT_EQ(List("fake  ", "A%", "T1", "r_ ", 3), (Strs{"A.T1.R5:P", "A.T1.R2:D", "B.T1.R1:D"}));
    EXPECT_STREQ(g_seen.CidName, "A%");
    EXPECT_STREQ(g_seen.TblName, "T1");
    EXPECT_STREQ(g_seen.RelName, "r_ ");
    // Creator and relationship carry a wildcard here and the table does not; the later call
    // without wildcards gives 0.
    EXPECT_EQ(g_seen.SelMode, 5);
    EXPECT_EQ(g_seen.pDBA, Alias("FAKE"));
    List("FAKE", "A", "T1", "R2", 1);
    EXPECT_EQ(g_seen.SelMode, 0);
}

TEST_F(FkListTest, BadSelectionsAndTheDriversRefusal)
{
    const std::string longName(65, 'X');
    struct Case {
        const char* Alias;
        const char* Cid;
        const char* Tbl;
        const char* Rel;
        uint8_t Type;
        int16_t Rc;
        const char* Token;
    } const cases[] = {
        {"FAKE", "%", "%", "%", 0, CSSERR_INVALID_PARM, "FKType"},
        {"FAKE", "%", "%", "%", 4, CSSERR_INVALID_PARM, "FKType"},
        {"FAKE", "", "%", "%", 3, CSSERR_INVALID_PARM, "SelCIDName"},
        {"FAKE", "%", nullptr, "%", 3, CSSERR_INVALID_PARM, "SelTblName"},
        {"FAKE", "%", "%", "  ", 3, CSSERR_INVALID_PARM, "SelRelName"},
        {"FAKE", longName.c_str(), "%", "%", 3, CSSERR_INVALID_PARM, "SelCIDName"},
        {"FAKE", "%", "%", longName.c_str(), 3, CSSERR_INVALID_PARM, "SelRelName"},
        {"ALIAS_OF_13_C", "%", "%", "%", 3, CSSERR_INVALID_PARM, "DBalias"},
        {"NOPE", "%", "%", "%", 0, CSSERR_DBALIAS_UNKNOWN, "DBalias"},
    };
    List("FAKE", "%", "%", "%", 1);   // the catalog connection made
    VymLeaks before = Leaks();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Alias) + " " + (c.Token ? c.Token : ""));
        int16_t rc = 0;
        List(c.Alias, c.Cid, c.Tbl, c.Rel, c.Type, &rc);
        EXPECT_EQ(rc, c.Rc);
        // The extended code is the same for an unknown alias, whose return code differs. The NOPE
        // row also has the bad type 0 and still names DBalias, so the alias is checked before the
        // type.
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token1, c.Token);
    }
    // A driver that cannot list relationships: nothing from the directory either.
    Define("A", "T1", "R5");
    // A count of -1 keeps the answer in force for later calls, and a script wins over the server
    // SetUp installed. Type 3 then fails with the driver's code, while type 2 still lists R5.
    ctl->Script(static_cast<int>(CssDrvSlot(80)), CSSERR_INFO_UNAVAIL, -1);
    int16_t rc = 0;
    List("FAKE", "%", "%", "%", 3, &rc);
    EXPECT_EQ(rc, CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(List("FAKE", "%", "%", "%", 2), Strs{"A.T1.R5:P"});
    // Covers the refused selections as well as the driver's refusal, so an exit that kept
    // something shows up here.
    ExpectSameHoldings(before);
}

// CSSAddFKList: the description of the definition named exactly as the
// link, though the directory's lookup takes '_' as any character and
// answers another definition first.
TEST_F(FkListTest, AFkElementTakesTheDescriptionOfItsOwnDefinition)
{
    // No relationships from the driver, so the two directory definitions are all that can be
    // listed.
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    for (const char* rel : {"DIR_REG", "DIRxREG"}) {
        DirRel d{'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", rel, {"NAME"}, {"NAME"}};
        d.DataType = RDB_DT_VARCHAR;
        // Each description repeats its own relationship name, so a description taken from the
        // other definition shows as a mismatch in the loop below.
        d.Description = rel;
        ASSERT_EQ(PutDirRel(dss, d), 0);
    }
    s_CSSFKList* first = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSAllTblRels("FAKE", "SALES", "REGION", "%", "%", "%", "%", 3, 0, &first, &mem), 0)
        << Edata().ExtCode << " " << Edata().Token1;
    int n = 0;
    for (s_CSSFKList* f = first; f; f = f->pNext, ++n)
        EXPECT_STREQ(f->Description, f->RelName);
    // Without this count an empty list would pass the loop unnoticed.
    EXPECT_EQ(n, 2);
    rdb->RDBFreeMem(mem);

    // A definition deleted from the directory behind the cache's back.
    ASSERT_EQ(dss->IntDelKQTRel("FAKE", "SALES", "REGION", "DIR_REG", 'P', nullptr, nullptr), 0);
    first = nullptr;
    mem = 0;
    // DIRxREG is still in the directory and would match the '_' of DIR_REG, yet it is not taken
    // instead. The call fails as a whole and returns no list and no memory.
    EXPECT_EQ(CSSAllTblRels("FAKE", "SALES", "REGION", "%", "%", "%", "DIR_REG", 3, 0, &first, &mem),
              CSSERR_FK_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "RDef=DIR_REG");
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(mem, 0u);
}

}  // namespace

// Plan generation: the shapes as step lists, the operator trees, the
// estimates (exact doubles), the traces, and the fetch operator over RRN
// sources.
#include "apsfix.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace apsfix;

namespace {

// Columns are 4 bytes wide, so a row is 20 * 4 = 80 bytes. Tests use column numbers up to 17,
// which fit.
constexpr int kCols = 20;
constexpr int32_t kRowLen = kCols * 4;

// An index over one column. An equality on that column is estimated at 1 / dkey of the rows, so
// dkey alone decides how the tests rank their indexes.
IxDef One(const char* name, int16_t col, int32_t dkey)
{
    IxDef d;
    d.name = name;
    d.keys = {{col}};
    d.dkey1 = dkey;
    return d;
}

// As One, but for a key of several columns in order. dkey1 describes only the first of them.
IxDef Multi(const char* name, std::vector<KeyDef> keys, int32_t dkey)
{
    IxDef d;
    d.name = name;
    d.keys = std::move(keys);
    d.dkey1 = dkey;
    return d;
}

bool Has(const std::vector<std::string>& texts, const std::string& t)
{
    for (const std::string& x : texts)
        if (x == t)
            return true;
    return false;
}

// Candidate filter factors as pass 1 leaves them: one predicate of factor f.
double Pass1(double f) { return 1.0 * (f + 0.005) + 0.005 + 0.005; }
// Rounds up, so a fraction of a row counts as a whole one: 10000 rows at 0.132125 give 1321.25 and
// therefore 1322.
int32_t CeilCards(int32_t n, double f) { return static_cast<int32_t>(std::ceil(n * f)); }

}  // namespace

// Opens queries against a bound index file and inspects the plan they leave in the statement. A
// test calls Bind when it wants an index, builds a Query and passes it to Open, then reads
// Spec(s), the operator tree and the traces. Without Bind the generator has no index file to work
// with.
class ApsPlanTest : public ApsStmtTest {
protected:
    void SetUp() override
    {
        ApsStmtTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be looked for here before the statement is used.
        if (HasFatalFailure())
            return;
        // Column 0 of a row holds its RRN, which the fetch tests use to tell rows apart. With 50
        // rows, an RRN of 60 lies past the end.
        FillTable(&table, 50, kCols);
        TraceLevels(kTrcL10 | kTrcL11 | kTrcL12);
    }
    // Replaces the index file of the connection. With extractFile false the connection gets no
    // table, so rows cannot be read through it. The ASSERT ends only this helper, not the calling
    // test.
    void Bind(const std::vector<IxDef>& defs, bool extractFile = true)
    {
        // Each binding is another file: same name, later build time.
        ix = std::make_unique<IndexFile>("plan.idx", buildTime++, defs);
        ASSERT_EQ(aps->pApsOpenConn(c, extractFile ? &table : nullptr, ix.get()), 0);
    }
    // Generates the plan and returns the generator's code. A table is filled in only where the
    // query has no handle yet, and its TblId is kept, so a test can ask for table 9 or table 0.
    // Clearing the trace first means that the texts read afterwards belong to this open alone.
    int16_t Open(Query& q)
    {
        if (!q.tbl.hXFTable)
            q.Table(q.tbl.TblId, &table, kRowLen);
        // CompFunc gets &eval.cb on each fetch, so the evaluator must know the query that is now
        // open.
        eval.query = q.Get();
        VymTrcClear();
        return aps->pApsOpenCsr(s, CompileHeap(), eval.query);
    }
    s_APE_Operator* Root() { return Spec(s)->p1stStep; }
    // Valid only when the root is a fetch, so tests check Tree(Root()) or know the plan's shape
    // before they use it. For a TBSCAN plan the cast would read the wrong structure.
    s_APE_Fetch* Fetch() { return reinterpret_cast<s_APE_Fetch*>(Root()); }
    std::vector<std::string> L10() { return Texts("SL10", "APS_GenPlan"); }
    std::vector<std::string> L12() { return Texts("SL12", "APS_GenPlan"); }

    // Owned here while the connection is handed the bare pointer, so the file has to live as long
    // as a plan over it is in use.
    std::unique_ptr<IndexFile> ix;
    // The first Bind of a test uses 77, which the build time in the trace is checked against; each
    // later Bind adds one.
    int32_t buildTime = 77;
    RowEval eval;
};

// ---- table scans -----------------------------------------------------------------------

TEST_F(ApsPlanTest, TableScanWithDefaultStatistics)
{
    // No Bind, so the estimates start from defaults: INT32_MAX rows and 262144 table blocks, as
    // the cost control trace shows.
    Query q;
    q.Term({{1, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q), 0);
    s_APE_Return* sp = Spec(s);
    EXPECT_EQ(TracedSteps(), (std::vector<int>{10, 120, 129}));
    EXPECT_EQ(Tree(Root()), "TBSCAN");
    EXPECT_TRUE(sp->TblScan);
    EXPECT_EQ(sp->Cards, INT32_MAX);
    EXPECT_EQ(sp->FSum, 1.0);
    // Integer division by the percentage: 262144 / 100 = 2621.
    EXPECT_EQ(sp->EstTblIO, 2621);
    EXPECT_EQ(sp->ActTblIO, 2621);
    EXPECT_EQ(sp->EstIdxIO, 0);
    // Cost is rows * 0.33 plus index I/O plus table I/O plus 0.005. The doubles are compared
    // exactly, so the terms are added in the same order as here.
    EXPECT_EQ(sp->Cost, INT32_MAX * 0.33 + 0 + 2621 + 0.005);
    // The return counts as an operator too: TBSCAN and return make 2. The index scan plan below
    // reaches 3 with its fetch.
    EXPECT_EQ(sp->TotOpers, 2);
    EXPECT_EQ(sp->DynStg, 0u);
    EXPECT_EQ(sp->TotStg, sizeof(s_APE_TbScan) + kRowLen);
    EXPECT_TRUE(sp->RowComp && sp->XFTbl && !sp->IXIdx);
    EXPECT_EQ(std::memcmp(sp->Valid, "V0RetM00", 8), 0);
    // 2 means that rows still have to be compared in full; plans whose indexes decide the whole
    // query leave 1.
    EXPECT_EQ(eval.query->NeedFullRowCompare, 2);
    auto* t = reinterpret_cast<s_APE_TbScan*>(Root());
    EXPECT_EQ(t->XFBuffLen, static_cast<uint32_t>(kRowLen));
    EXPECT_EQ(t->hXFTable, &table);
    EXPECT_TRUE(t->RowComp && t->FullRow && !t->TestRow);
    std::vector<std::string> l10 = L10();
    EXPECT_TRUE(Has(l10, "QryTbl Cost Controls NCard=2147483647 TCard=0000262144 P(T)=100 "));
    EXPECT_TRUE(Has(l10, "Define TableScan M=03 B=10,120,129"));
    EXPECT_TRUE(Has(l10, "Cost Controls NCard=2147483647 TCard=0000262144 P(T)=100 "));
    // The format %-7.7ld prints at least seven digits with leading zeros, so the number must go
    // through the same format here to match.
    EXPECT_TRUE(Has(l10, Fmt("CRE-RETURN BldStg=%-7.7ld DynStg=0000000 Steps=003 Opers=002 RowComp=T IXMIdx=F "
                             "XFMTbl=T AndOrMax=F Cards=2147483647 F=1.00 Cost=%-7.2f EstTblIO=2621 EstIdxIO=0",
                             static_cast<long>(sp->TotStg), sp->Cost)));
    EXPECT_TRUE(Has(L12(), Fmt("CRE-TBSCAN TblId=1 BuffLen=%d RowComp=T ReqXFTbl=T", kRowLen)));
}

TEST_F(ApsPlanTest, IndexFileWithoutAUsablePlanGivesATableScan)
{
    IxDef d = One("IXA", 1, 0);   // no distinct values and no percentage recorded
    d.pctTblBlks = 0;
    Bind({d});
    // All cases run over the one binding. A single predicate or term that no index serves is
    // enough to lose the index plan, as the last case shows: column 1 has an index, but rows
    // matching only column 5 would be missed.
    struct Case {
        const char* what;
        std::function<void(Query&)> build;
    } cases[] = {
        {"no predicates", [](Query&) {}},
        {"table not in the index file", [](Query& q) { q.Table(9, nullptr, kRowLen).Term({{1, APS_OP_EQ, {1}}}); }},
        {"column without an index", [](Query& q) { q.Term({{5, APS_OP_EQ, {1}}}); }},
        {"a term without an index", [](Query& q) { q.Term({{1, APS_OP_EQ, {1}}}).Term({{5, APS_OP_EQ, {2}}}); }},
    };
    for (const Case& k : cases) {
        Query q;
        k.build(q);
        ASSERT_EQ(Open(q), 0) << k.what;
        EXPECT_EQ(Tree(Root()), "TBSCAN") << k.what;
    }
    // The table is found: its statistics, with a 0 percentage taken as 100.
    EXPECT_EQ(Spec(s)->Cards, 10000);
    // These checks read the plan of the last case. The index file's 500 blocks replace the
    // default, and 500 / 100 gives 5.
    EXPECT_EQ(Spec(s)->EstTblIO, 500 / 100);
    EXPECT_TRUE(Has(L10(), "IxmTbl Cost Controls NCard=0000010000 TCard=0000000500 P(T)=100 "));
}

// ---- single index ----------------------------------------------------------------------

TEST_F(ApsPlanTest, EqualityOnTheFirstKeyColumnGivesAnIndexScan)
{
    Bind({One("IX1", 1, 1000)});
    Query q;
    q.Term({{1, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q), 0);
    s_APE_Return* sp = Spec(s);
    EXPECT_EQ(TracedSteps(), (std::vector<int>{20, 120, 40, 41, 129}));
    EXPECT_EQ(Tree(Root()), "FETCH(IX1)");
    EXPECT_TRUE(sp->IdxScan && sp->DtFetch && !sp->TblScan);
    // One predicate of factor 0.001 becomes (0.001 + 0.005) + 0.005 + 0.005 = 0.016, and 10000
    // rows * 0.016 = 160.
    double fsum = Pass1(1.0 / 1000);
    EXPECT_EQ(fsum, 0.016);
    EXPECT_EQ(sp->FSum, fsum);
    EXPECT_EQ(sp->Cards, 160);
    // The product is cut to an integer before 2 is added: 42 * 0.016 = 0.672 becomes 0, so the
    // estimate is 2.
    EXPECT_EQ(sp->EstIdxIO, static_cast<int32_t>(42 * fsum) + 2);
    EXPECT_EQ(sp->EstTblIO, 500);
    // 160 * 0.33 = 52.8, plus 2, 500 and 0.005, gives 554.805.
    EXPECT_EQ(sp->Cost, 160 * 0.33 + sp->EstIdxIO + 500 + 0.005);
    EXPECT_EQ(sp->DynStg, 12288u);
    EXPECT_EQ(sp->TotOpers, 3);
    EXPECT_FALSE(sp->RowComp || sp->XFTbl);
    EXPECT_TRUE(sp->IXIdx);
    EXPECT_EQ(eval.query->NeedFullRowCompare, 1);
    EXPECT_EQ(q.Pred(0, 0)->Sargable, 2);   // counted once per covering index

    auto* scan = reinterpret_cast<s_APE_IxScan*>(Fetch()->pSrcData);
    EXPECT_EQ(scan->ScanId, 1);
    EXPECT_TRUE(scan->TermValid);
    // An equality sets neither flag. A range with both a lower and an upper bound sets both, as
    // the next test shows.
    EXPECT_FALSE(scan->BegIdx || scan->EndIdx);
    EXPECT_EQ(scan->CntIKeys, 1);
    EXPECT_EQ(scan->CntISarg, 0);
    s_APE_CmpBlk* cmp = scan->pIKeys[0];
    ASSERT_NE(cmp, nullptr);
    EXPECT_EQ(cmp->RelOp, APS_OP_EQ);
    EXPECT_TRUE(cmp->MemCmp);
    EXPECT_EQ(cmp->KeyLen, 4);
    EXPECT_EQ(cmp->MaxVal, 1);
    EXPECT_EQ(IntCol(cmp->pVal, 0), 3);
    ASSERT_EQ(sp->CntPredLoc, 1);
    EXPECT_EQ(sp->pPredLoc[0]->PredCnt, 1);
    // The locator ties the caller's predicate to the compare block made from it, so it points into
    // the query. The query therefore has to stay alive while the plan is used.
    EXPECT_EQ(sp->pPredLoc[0]->Ele[0].pPred, q.Pred(0, 0));
    EXPECT_EQ(sp->pPredLoc[0]->Ele[0].pCmpBlk, cmp);
    // Storage is the sum of every piece of the plan: the fetch with its row buffer, the scan, a
    // locator with one entry, and a compare block with its 4-byte key value.
    EXPECT_EQ(sp->TotStg, sizeof(s_APE_Fetch) + kRowLen + sizeof(s_APE_IxScan) + sizeof(s_APE_Pred_Loc) +
                              sizeof(s_Pred_Loc_Ele) + sizeof(s_APE_CmpBlk) + 4);

    std::vector<std::string> l12 = L12();
    EXPECT_TRUE(Has(l12, "Index File Name=plan.idx BuildTime=77"));
    EXPECT_TRUE(Has(l12, "Query Inputs Terms=1 Preds=1"));
    EXPECT_TRUE(Has(l12, "TermEval1 - Term=1 UTerm=0 KTerm=0 SPred=1 UPred=1"));
    EXPECT_TRUE(Has(l12, "Query has 1 Term and 1 Index"));
    EXPECT_TRUE(Has(l12, Fmt("CRE-FETCH TblId=1 BuffLen=%d RowComp=F TestRow=F ReqXFTbl=F", kRowLen)));
    EXPECT_TRUE(Has(l12, "CRE-IXSCAN Index=IX1 TermValid=T IKeys=1 ISarg=0 ReqIXIdx=T"));
    EXPECT_TRUE(Has(l12, "SET-IXSCAN_FETCH Index=IX1"));
    // F is printed with two decimals, so the factor 0.016 shows as 0.02.
    EXPECT_TRUE(Has(Texts("SL12", "APS_GPlan_TIdx"),
                    "IdxScan1 - IdxType=0 Id=1 Name=IX1 UPred=1 DPred=1 CKey=1 SKey=0 MKey=1 Card=160 F=0.02 "
                    "TV=T SV=T FK=T SK=F IR=T IS=F BI=F EI=F Discard=F"));
    std::vector<std::string> l10 = L10();
    EXPECT_TRUE(Has(l10, "Define IndexScan M=05 B=20,120,40,41,129"));
    EXPECT_TRUE(Has(l10, Fmt("CRE-RETURN BldStg=%-7.7ld DynStg=0012288 Steps=005 Opers=003 RowComp=F IXMIdx=T "
                             "XFMTbl=F AndOrMax=F Cards=0000160 F=0.02 Cost=%-7.2f EstTblIO=500 EstIdxIO=%ld",
                             static_cast<long>(sp->TotStg), sp->Cost, static_cast<long>(sp->EstIdxIO))));
}

TEST_F(ApsPlanTest, TwoDelimitingPredicatesOnOneColumnAreBothApplied)
{
    // Both bounds fall on key column 1, but a key column has only one slot in pIKeys. The other
    // bound must land in pISarg, or the scan would return rows outside 5 to 10.
    Bind({One("IX1", 1, 1000)});
    Query q;
    q.Term({{1, APS_OP_GE, {5}}, {1, APS_OP_LE, {10}}});
    ASSERT_EQ(Open(q), 0);
    auto* scan = reinterpret_cast<s_APE_IxScan*>(Fetch()->pSrcData);
    ASSERT_NE(scan->pIKeys[0], nullptr);
    EXPECT_EQ(scan->pIKeys[0]->RelOp, APS_OP_LE);   // the later one delimits
    ASSERT_NE(scan->pISarg[0], nullptr);
    EXPECT_EQ(scan->pISarg[0]->RelOp, APS_OP_GE);   // the earlier one is still tested
    EXPECT_TRUE(scan->pISarg[0]->ISarg);
    EXPECT_EQ(scan->CntISarg, 1);
    EXPECT_TRUE(scan->BegIdx && scan->EndIdx);
    EXPECT_EQ(Spec(s)->pPredLoc[0]->PredCnt, 2);
    EXPECT_EQ(eval.query->NeedFullRowCompare, 1);
    double f = 0.3333333333333333 + 0.005;
    // Each further predicate multiplies by its own factor and adds 0.005. A range comparison
    // counts as a third, so f is 0.33833 and the result is 0.34333 * 0.33833 + 0.01, about 0.126.
    EXPECT_EQ(Spec(s)->FSum, (1.0 * f + 0.005) * f + 0.005 + 0.005);
}

// The key range runs over the leading delimited key columns and stops at the
// second one whose bound is excluded; the rest is tested during the scan.
TEST_F(ApsPlanTest, SecondExcludedBoundEndsTheKeyRange)
{
    // GT and LT exclude their bound, GE and EQ include it. With GT, GT the second excluded bound
    // leaves one key column and two tested ones. The other two cases have a single excluded bound,
    // so all three columns delimit the range.
    struct Case {
        uint8_t op1, op2;
        int16_t keys, sargs;
    } cases[] = {
        {APS_OP_GT, APS_OP_GT, 1, 2},
        {APS_OP_GT, APS_OP_EQ, 3, 0},
        {APS_OP_GE, APS_OP_LT, 3, 0},
    };
    for (const Case& k : cases) {
        Bind({Multi("IX3", {{1}, {2}, {3}}, 100)});
        Query q;
        q.Term({{1, k.op1, {1}}, {2, k.op2, {2}}, {3, APS_OP_EQ, {3}}});
        ASSERT_EQ(Open(q), 0);
        auto* scan = reinterpret_cast<s_APE_IxScan*>(Fetch()->pSrcData);
        // The message carries op2 because it alone tells the cases apart; two of them share op1.
        EXPECT_EQ(scan->CntIKeys, k.keys) << int(k.op2);
        EXPECT_EQ(scan->CntISarg, k.sargs) << int(k.op2);
        for (int i = 0; i < k.keys; ++i)
            EXPECT_NE(scan->pIKeys[i], nullptr);
    }
}

TEST_F(ApsPlanTest, TypeOneChoosesTheFullKeyAndTypeTwoTheSargValidIndex)
{
    // The cache lists IXABC first: the full key replaces it.
    Bind({Multi("IXAB", {{1}, {2}}, 100), Multi("IXABC", {{1}, {2}, {3}}, 100)});
    Query q1;
    // Both indexes can delimit columns 1 and 2. IXAB wins because the query uses its key
    // completely, while column 3 of IXABC stays open. Its Id is 2 as it is found second.
    q1.Term({{1, APS_OP_EQ, {1}}, {2, APS_OP_EQ, {2}}});
    ASSERT_EQ(Open(q1), 0);
    EXPECT_EQ(Tree(Root()), "FETCH(IXAB)");
    EXPECT_TRUE(Has(L12(), "Type1Scan - Term=1"));
    EXPECT_TRUE(Has(L12(), "IsType1 - Id=2"));
    EXPECT_EQ(eval.query->NeedFullRowCompare, 1);

    Query q2;
    // No index holds column 9, so no index can decide this term. The index scan only narrows the
    // candidates, TermValid stays false and the fetch compares each row.
    q2.Term({{1, APS_OP_EQ, {1}}, {2, APS_OP_EQ, {2}}, {9, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q2), 0);
    EXPECT_EQ(Tree(Root()), "FETCH(IXAB)");
    std::vector<std::string> l12 = L12();
    EXPECT_TRUE(Has(l12, "Type2Scan - Term=1"));
    EXPECT_TRUE(Has(l12, "IsType2 - Id=2"));
    EXPECT_EQ(eval.query->NeedFullRowCompare, 2);
    EXPECT_TRUE(Fetch()->RowComp && Fetch()->Unknown);
    EXPECT_FALSE(reinterpret_cast<s_APE_IxScan*>(Fetch()->pSrcData)->TermValid);
}

// ---- index AND -------------------------------------------------------------------------

TEST_F(ApsPlanTest, TwoIndexesWithoutCommonKeysGiveAStandardAnd)
{
    Bind({One("IXA", 1, 100), One("IXB", 2, 10)});
    Query q;
    // Column 2 is named first on purpose: the factors are combined in this order, yet the plan
    // puts IXA first.
    q.Term({{2, APS_OP_EQ, {7}}, {1, APS_OP_EQ, {5}}});
    ASSERT_EQ(Open(q), 0);
    s_APE_Return* sp = Spec(s);
    EXPECT_EQ(TracedSteps(), (std::vector<int>{20, 120, 70, 72, 40, 43, 40, 44, 129}));
    EXPECT_EQ(Tree(Root()), "FETCH(AND(IXA,IXB))");   // fewer rows feed input 1
    EXPECT_TRUE(sp->BaseAnd);
    auto* a = reinterpret_cast<s_APE_IxAND*>(Fetch()->pSrcData);
    EXPECT_TRUE(a->TermValid);
    EXPECT_FALSE(a->Cascade);
    // 10000 rows / 4 = 2500 bytes, twice what an OR over the same rows takes.
    EXPECT_EQ(a->HashSize, 2500u);
    double fa = Pass1(1.0 / 100), fb = Pass1(1.0 / 10);
    // With fa = 0.025 and fb = 0.115 this is 0.12 * 0.025 + 0.005 = 0.008. Swapping the two would
    // give a different sum, 0.03 * 0.115 + 0.005.
    double fsum = (1.0 * fb + 0.005) * fa + 0.005;   // candidates in discovery order
    EXPECT_EQ(sp->FSum, fsum);
    EXPECT_EQ(sp->Cards, CeilCards(10000, fsum));
    // Each scan is cut to an integer by itself: 42 * 0.025 gives 1 and 42 * 0.115 gives 4, so the
    // total is 3 + 6 = 9.
    int32_t io = static_cast<int32_t>(42 * fa) + 2 + static_cast<int32_t>(42 * fb) + 2;
    EXPECT_EQ(sp->EstIdxIO, io);
    EXPECT_EQ(sp->Cost, sp->Cards * 0.33 + io + 500 + 0.005);
    // The 12288 bytes are the same for one, two, three or nine index scans; only the hash maps add
    // to them.
    EXPECT_EQ(sp->DynStg, 12288u + 2500u);
    EXPECT_EQ(sp->CntPredLoc, 2);
    EXPECT_EQ(eval.query->NeedFullRowCompare, 1);
    EXPECT_TRUE(Has(L12(), "CRE-IXAND1 HashMap=2500 TermValid=T Cascade=F ReqIX=T ReqXF=F"));
    EXPECT_TRUE(Has(L10(), "Define Standard IxAND M=09 B=20,120,70,72,40,43,40,44,129"));
}

// An index whose key columns are all contained in another index's key adds nothing to an AND if
// the larger one delimits those columns too. Which of the two is dropped depends on how much of
// the larger key the query delimits, so both outcomes are tested.
TEST_F(ApsPlanTest, SubsetScanDiscardsTheIndexThatLoses)
{
    Bind({Multi("IXAB", {{1}, {2}}, 100), One("IXA", 1, 100), One("IXC", 3, 100)});
    // Both key columns of IXAB are delimited: IXA, whose key is a subset, loses.
    Query q1;
    q1.Term({{1, APS_OP_EQ, {1}}, {2, APS_OP_EQ, {2}}, {3, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q1), 0);
    EXPECT_EQ(Tree(Root()), "FETCH(AND(IXAB,IXC))");
    std::vector<std::string> l12 = L12();
    EXPECT_TRUE(Has(l12, "SubSet Scan - Term=1"));
    EXPECT_TRUE(Has(l12, "Subset Found SSIdx=2 SBIdx=1"));
    std::vector<std::string> tidx = Texts("SL12", "APS_GPlan_TIdx");
    double fa = Pass1(1.0 / 100);
    EXPECT_TRUE(Has(tidx, Fmt("SubSet - IdxType=4 Id=1 Name=IXA UPred=1 DPred=1 CKey=1 SKey=0 MKey=1 Card=%d F=%-4.2f "
                              "TV=F SV=F FK=T SK=F IR=T IS=F BI=F EI=F Discard=T",
                              CeilCards(10000, fa), fa)));
    EXPECT_TRUE(reinterpret_cast<s_APE_IxAND*>(Fetch()->pSrcData)->TermValid);   // 2 + 1 predicates decided

    // Only the first column of IXAB is delimited: the subset stays.
    Query q2;
    // IXAB would leave its second column open here, so IXA does the same work with its whole key
    // in use.
    q2.Term({{1, APS_OP_EQ, {1}}, {3, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q2), 0);
    EXPECT_EQ(Tree(Root()), "FETCH(AND(IXA,IXC))");
}

TEST_F(ApsPlanTest, ThreeIndexesGiveACascadedAnd)
{
    // The estimated factors are 0.016 for IXA, 0.115 for IXB and 0.025 for IXC, which orders the
    // inputs IXA, IXC, IXB.
    Bind({One("IXA", 1, 1000), One("IXB", 2, 10), One("IXC", 3, 100)});
    Query q;
    q.Term({{1, APS_OP_EQ, {1}}, {2, APS_OP_EQ, {2}}, {3, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q), 0);
    EXPECT_EQ(TracedSteps(), (std::vector<int>{20, 120, 121, 70, 72, 40, 44, 70, 73, 40, 44, 40, 43, 129}));
    // The fewest rows feed the innermost AND's input 1, the most the outer input 2.
    EXPECT_EQ(Tree(Root()), "FETCH(AND(AND(IXA,IXC),IXB))");
    EXPECT_TRUE(Spec(s)->CascAnd);
    auto* outer = reinterpret_cast<s_APE_IxAND*>(Fetch()->pSrcData);
    auto* inner = reinterpret_cast<s_APE_IxAND*>(outer->pSrcData1);
    EXPECT_TRUE(outer->Cascade && outer->TermValid && inner->Cascade && inner->TermValid);
    // Three inputs need two nested ANDs, and each has a map of its own.
    EXPECT_EQ(Spec(s)->DynStg, 12288u + 2 * 2500u);
    EXPECT_EQ(eval.query->NeedFullRowCompare, 1);
    EXPECT_TRUE(Has(L12(), "Query has 1 Term and 3 Indexes"));
    EXPECT_TRUE(Has(L12(), "SET-NEST_PLAN NestCnt=1"));
    EXPECT_TRUE(Has(L10(), " Define Cascade IxAND M=10 B=20,120,121<ttt=70,72,40,44 I=70,73,40,44 "
                           "F=70,73,40,44,40,43>E=129"));
}

// ---- index OR ------------------------------------------------------------------------------

TEST_F(ApsPlanTest, TwoTermsGiveAStandardOr)
{
    Bind({One("IXA", 1, 100), One("IXB", 2, 10)});
    Query q;
    q.Term({{1, APS_OP_EQ, {5}}}).Term({{2, APS_OP_EQ, {7}}});
    ASSERT_EQ(Open(q), 0);
    s_APE_Return* sp = Spec(s);
    EXPECT_EQ(TracedSteps(), (std::vector<int>{20, 120, 60, 62, 40, 45, 40, 46, 129}));
    // Terms are taken in the reverse of the query's order.
    EXPECT_EQ(Tree(Root()), "FETCH(OR(IXB,IXA))");
    EXPECT_TRUE(sp->BaseOr);
    double f1 = Pass1(1.0 / 10), f2 = Pass1(1.0 / 100);
    // The rows that both terms select are subtracted once: 0.115 + 0.025 - (0.002875 + 0.005) =
    // 0.132125, or 1322 rows.
    double fsum = f1 + f2 - (f1 * f2 + 0.005);
    EXPECT_EQ(sp->FSum, fsum);
    EXPECT_EQ(sp->Cards, CeilCards(10000, fsum));
    EXPECT_EQ(sp->EstIdxIO, static_cast<int32_t>(42 * f1) + 2 + static_cast<int32_t>(42 * f2) + 2);
    // 10000 rows / 8 = 1250 bytes, one bit for each row.
    EXPECT_EQ(reinterpret_cast<s_APE_IxOR*>(Fetch()->pSrcData)->HashSize, 1250u);
    EXPECT_EQ(sp->DynStg, 12288u + 1250u);
    EXPECT_EQ(eval.query->NeedFullRowCompare, 1);
    EXPECT_TRUE(Has(L12(), "Query has 2 Terms each with 1 Index"));
    EXPECT_TRUE(Has(L12(), "CRE_IXOR1 HashMap=1250 Cascade=F ReqIX=T ReqXF=F"));
    EXPECT_TRUE(Has(L10(), " Define Standard IxOR M=09 B=20,120,60,62,40,45,40,46,129"));
}

TEST_F(ApsPlanTest, ThreeTermsGiveAnOrOfTermSubPlans)
{
    Bind({One("IXA", 1, 100), One("IXB", 2, 10), One("IXC", 3, 1000)});
    Query q;
    q.Term({{1, APS_OP_EQ, {1}}}).Term({{2, APS_OP_EQ, {2}}}).Term({{3, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q), 0);
    EXPECT_EQ(TracedSteps(),
              (std::vector<int>{20, 120, 60, 62, 121, 40, 46, 60, 63, 121, 40, 46, 121, 40, 45, 129}));
    // The last term taking part feeds input 1 of the innermost OR.
    EXPECT_EQ(Tree(Root()), "FETCH(OR(OR(IXA,IXB),IXC))");
    EXPECT_TRUE(Spec(s)->AndOr);
    double fsum = 0;
    // The terms run from last to first. The sum starts at 0, so even the first step loses 0.005:
    // 0.016 becomes 0.011, then 0.119735, then about 0.136742, which is 1368 rows.
    for (double f : {Pass1(1.0 / 1000), Pass1(1.0 / 10), Pass1(1.0 / 100)})
        fsum = fsum + f - (fsum * f + 0.005);
    EXPECT_EQ(Spec(s)->FSum, fsum);
    EXPECT_EQ(Spec(s)->Cards, CeilCards(10000, fsum));
    auto* outer = reinterpret_cast<s_APE_IxOR*>(Fetch()->pSrcData);
    EXPECT_TRUE(outer->Cascade);
    // Two ORs are nested, but storage is counted for one map only, unlike cascaded ANDs, which add
    // 2500 bytes each.
    EXPECT_EQ(Spec(s)->DynStg, 12288u + 1250u);
    std::vector<std::string> l12 = L12();
    EXPECT_TRUE(Has(l12, "Query has 3 usable Terms"));
    EXPECT_TRUE(Has(l12, "Term 3 has 1 Indexes"));
    EXPECT_TRUE(Has(l12, "Term 3 subplan is IXSCAN"));
    std::vector<std::string> l10 = L10();
    EXPECT_TRUE(Has(l10, "Computing Cascaded Index Or Term subplans"));
    EXPECT_TRUE(Has(l10, "Define Cascaded IxOR M=10 B=20,120,60,62,121<ttt>I=60,63,121<ttt>F=121<ttt>E=129 "
                         "<IXS=40,46>||<AND=70,76,40,43,40,44>||<CAND=70,76,40,44 I=70,73,40,44 "
                         "F=70,73,40,44,40,43>"));
}

TEST_F(ApsPlanTest, CascadedOrOfCascadedAndsLinksEveryInput)
{
    std::vector<IxDef> defs;
    static const char* names[] = {"I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8"};
    // Column n has 10 + n distinct values, so within each term the highest column is the most
    // selective and goes innermost.
    for (int16_t col = 0; col < 9; ++col)
        defs.push_back(One(names[col], col, 10 + col));
    Bind(defs);
    Query q;
    q.Term({{0, APS_OP_EQ, {1}}, {1, APS_OP_EQ, {1}}, {2, APS_OP_EQ, {1}}})
        .Term({{3, APS_OP_EQ, {1}}, {4, APS_OP_EQ, {1}}, {5, APS_OP_EQ, {1}}})
        .Term({{6, APS_OP_EQ, {1}}, {7, APS_OP_EQ, {1}}, {8, APS_OP_EQ, {1}}});
    ASSERT_EQ(Open(q), 0);
    // Within a term the fewest rows (most distinct values) feed the innermost input 1.
    EXPECT_EQ(Tree(Root()), "FETCH(OR(OR(AND(AND(I2,I1),I0),AND(AND(I5,I4),I3)),AND(AND(I8,I7),I6)))");
    // The return, the fetch, two ORs, two ANDs in each of three terms, and nine scans make 19.
    EXPECT_EQ(Spec(s)->TotOpers, 1 + 1 + 2 + 6 + 9);
    EXPECT_EQ(Spec(s)->CntPredLoc, 9);
    EXPECT_TRUE(Has(L12(), "Term 1 subplan is Cascaded IXAND"));
    // Of the six ANDs only two are counted, as many as a single term needs, along with one map for
    // the ORs.
    EXPECT_EQ(Spec(s)->DynStg, 12288u + 1250u + 2 * 2500u);
}

TEST_F(ApsPlanTest, BitMapsBeyondTheCallersLimitArePaged)
{
    cb.MaxBitMapBuffers = 100000;
    IxDef a = One("IXA", 1, 100), b = One("IXB", 2, 10);
    // An OR over 1000000 rows needs 125000 bytes, more than the 100000 allowed above.
    a.cntTblRid = b.cntTblRid = 1000000;
    Bind({a, b});
    Query q;
    q.Term({{1, APS_OP_EQ, {5}}}).Term({{2, APS_OP_EQ, {7}}});
    ASSERT_EQ(Open(q), 0);
    s_APE_Return* sp = Spec(s);
    EXPECT_TRUE(sp->AndOrMax);
    EXPECT_EQ(sp->OFLoc, 4u * 8);   // ceiling(1000000 / 131072) locators
    EXPECT_EQ(sp->AFLoc, 0u);
    // 32 bytes of locators come off the limit first: 99968 / 16384 leaves 6 whole pages.
    EXPECT_EQ(sp->AO16K, (100000u - 32) / 1 / 16384);
    // When paging, the plan is charged the caller's limit instead of the full size of the map.
    EXPECT_EQ(sp->DynStg, 12288u + 100000u);

    cb.MaxBitMapBuffers = 1000;   // one AND over 10000 rows
    Bind({One("IXA", 1, 100), One("IXB", 2, 10)});
    Query q2;
    q2.Term({{1, APS_OP_EQ, {5}}, {2, APS_OP_EQ, {7}}});
    ASSERT_EQ(Open(q2), 0);
    // sp is still good after the second open, because a new plan reuses the statement's return
    // block.
    EXPECT_TRUE(sp->AndOrMax);
    EXPECT_EQ(sp->AFLoc, 4u);
    // 996 / 16384 is 0: the limit does not hold even one page.
    EXPECT_EQ(sp->AO16K, (1000u - 4) / 16384);
    EXPECT_EQ(sp->DynStg, 12288u + 1000u);
}

// ---- generation faults and limits ----------------------------------------------------------

TEST_F(ApsPlanTest, RidScanWithoutAUsableIndexFails)
{
    // Set before Open, since the generator reads it. A table scan cannot stand in for a RID scan,
    // so what is normally the fallback becomes an error.
    Spec(s)->RidScan = 1;
    Query q;
    q.Term({{1, APS_OP_EQ, {3}}});
    EXPECT_EQ(Open(q), APSERR_PLAN_GEN_NORID);
    std::vector<std::string> excp = Texts("EXCP", "APS_GenPlan");
    ASSERT_EQ(excp.size(), 1u);
    EXPECT_EQ(excp[0].rfind("Failed rc=21706 Qry=", 0), 0u);
    std::vector<uint8_t> buf(kRowLen);
    // A failed generation leaves no runnable plan, and a later fetch must say so rather than
    // return rows.
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), APSERR_PLAN_INVALID);
}

TEST_F(ApsPlanTest, RidScanPlanFetchesRidsWithoutRows)
{
    Bind({One("IX1", 1, 1000)});
    Spec(s)->RidScan = 1;
    Query q;
    q.Term({{1, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q), 0);
    EXPECT_TRUE(Fetch()->RidScan);
    // The buffer holds one 4-byte RRN instead of a row, and no extract table is attached.
    EXPECT_EQ(Fetch()->XFBuffLen, 4u);
    EXPECT_EQ(Fetch()->hXF, nullptr);
}

TEST_F(ApsPlanTest, MalformedQueriesAreRefused)
{
    Bind({One("IX1", 1, 1000)});
    // Each case spoils one thing in a query that is otherwise valid, with two predicates counted
    // in its header.
    struct Case {
        const char* what;
        std::function<void(Query&, s_APSQry_Hdr*)> damage;
    } cases[] = {
        {"unknown comparison", [](Query& q, s_APSQry_Hdr*) { q.Pred(0, 0)->RelOp = 8; }},
        {"negative value length", [](Query& q, s_APSQry_Hdr*) { q.Pred(0, 0)->PredType.sarg.ValLen = -1; }},
        {"equality without value", [](Query& q, s_APSQry_Hdr*) { q.Pred(0, 0)->PredType.sarg.NumValues = 0; }},
        {"between with one bound", [](Query& q, s_APSQry_Hdr*) { q.Pred(0, 0)->RelOp = APS_OP_BETWEEN; }},
        {"no value pointers", [](Query& q, s_APSQry_Hdr*) { q.Pred(0, 0)->PredType.sarg.pValue = nullptr; }},
        {"more predicates than counted", [](Query&, s_APSQry_Hdr* h) { h->TotalPreds = 1; }},
        {"fewer predicates than counted", [](Query&, s_APSQry_Hdr* h) { h->TotalPreds = 5; }},
        {"negative row length", [](Query& q, s_APSQry_Hdr*) { q.tbl.XFMRowLen = -4; }},
        {"no table", [](Query&, s_APSQry_Hdr* h) { h->pTableList = nullptr; }},
    };
    for (const Case& k : cases) {
        Query q;
        q.Table(1, &table, kRowLen).Term({{1, APS_OP_EQ, {3}}, {2, APS_OP_EQ, {4}}});
        s_APSQry_Hdr* h = q.Get();
        // The damage comes after Get has put the header together. The cursor is then opened
        // directly, because Open would call Get again.
        k.damage(q, h);
        EXPECT_EQ(aps->pApsOpenCsr(s, CompileHeap(), h), APSERR_PLAN_GEN_FAIL) << k.what;
    }
    EXPECT_EQ(aps->pApsOpenCsr(s, CompileHeap(), nullptr), APSERR_PLAN_GEN_FAIL);
    // A predicate the generator never reads may carry any comparison.
    Query q;
    // Comparison 8 was refused on column 1 above. Column 2 has no index, so the generator passes
    // over the predicate.
    q.Table(1, &table, kRowLen).Term({{1, APS_OP_EQ, {3}}, {2, 8, {}, 0}});
    EXPECT_EQ(Open(q), 0);
}

TEST_F(ApsPlanTest, QueriesBeyondTheRecordsRoomUseTheTableScan)
{
    std::vector<IxDef> many;
    // All 17 indexes serve the same column, so each is a candidate for the one predicate. Too many
    // candidates are no error: the open succeeds with a table scan.
    for (int i = 0; i < 17; ++i)
        many.push_back(One(Fmt("IX%d", i).c_str(), 1, 100));
    Bind(many);
    Query q;
    q.Term({{1, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q), 0);
    EXPECT_EQ(Tree(Root()), "TBSCAN");

    // Three terms of six indexes each would need 18 index scans.
    std::vector<IxDef> cols;
    for (int16_t col = 0; col < 18; ++col)
        cols.push_back(One(Fmt("C%d", col).c_str(), col, 10 + col));
    Bind(cols);
    Query q2;
    for (int t = 0; t < 3; ++t) {
        // Term t uses columns 6t to 6t + 5, so the three terms cover columns 0 to 17 without
        // overlap.
        int16_t b = static_cast<int16_t>(6 * t);
        q2.Term({{b, APS_OP_EQ, {1}}, {static_cast<int16_t>(b + 1), APS_OP_EQ, {1}},
                 {static_cast<int16_t>(b + 2), APS_OP_EQ, {1}}, {static_cast<int16_t>(b + 3), APS_OP_EQ, {1}},
                 {static_cast<int16_t>(b + 4), APS_OP_EQ, {1}}, {static_cast<int16_t>(b + 5), APS_OP_EQ, {1}}});
    }
    ASSERT_EQ(Open(q2), 0);
    EXPECT_EQ(Tree(Root()), "TBSCAN");
}

TEST_F(ApsPlanTest, ReusedQueryNeedsItsSargableBytesReset)
{
    Bind({One("IX1", 1, 1000)});
    Query q;
    q.Term({{1, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q), 0);
    EXPECT_EQ(Tree(Root()), "FETCH(IX1)");
    // The first open raised the Sargable bytes inside the query itself. With those counts left
    // over, the generator no longer takes the index; the result is still a valid plan, only a
    // slower one.
    ASSERT_EQ(Open(q), 0);
    EXPECT_EQ(Tree(Root()), "TBSCAN");
    q.ResetSargable();
    ASSERT_EQ(Open(q), 0);
    EXPECT_EQ(Tree(Root()), "FETCH(IX1)");
}

TEST_F(ApsPlanTest, ReopeningKeepsOnlyTheNewPlansLocators)
{
    Bind({One("IXA", 1, 100), One("IXB", 2, 10)});
    Query q1;
    q1.Term({{1, APS_OP_EQ, {5}}, {2, APS_OP_EQ, {7}}});
    ASSERT_EQ(Open(q1), 0);
    EXPECT_EQ(Spec(s)->CntPredLoc, 2);
    Query q2;
    q2.Term({{1, APS_OP_EQ, {5}}});
    ASSERT_EQ(Open(q2), 0);
    EXPECT_EQ(Spec(s)->CntPredLoc, 1);
    // The slot past the count is cleared too, so no pointer into the earlier query remains.
    EXPECT_EQ(Spec(s)->pPredLoc[1], nullptr);
    EXPECT_FALSE(Spec(s)->BaseAnd);
    EXPECT_TRUE(Spec(s)->IdxScan);
}

TEST_F(ApsPlanTest, TableWithoutNumberIsFoundByNameAndKeepsItsRowBuffers)
{
    Bind({One("IX1", 1, 1000)});
    Query q;
    // Table number 0 makes the generator look the table up by its names. The handle is given here,
    // so Open leaves the entry alone.
    q.Table(0, &table, kRowLen).Names("dba1", "Cid1", "tbl1").Term({{1, APS_OP_EQ, {3}}});
    ASSERT_EQ(Open(q), 0);
    EXPECT_EQ(Tree(Root()), "FETCH(IX1)");
    EXPECT_EQ(q.tbl.XFMRowLen, 0);   // written back as 0
    // The length in the query is now 0, but the fetch buffer was sized from the original 80.
    EXPECT_EQ(Fetch()->XFBuffLen, static_cast<uint32_t>(kRowLen));
}

// ---- index plans over an index file whose blocks cannot be read ---------------------------------

TEST_F(ApsPlanTest, IndexPlansReportTheBlockReadersFailure)
{
    Bind({One("IX1", 1, 1000)});   // descriptors only: no block of the file can be read
    Query q;
    q.Term({{1, APS_OP_EQ, {3}}});
    // Generation works from the descriptors alone, so the unreadable blocks show up only at the
    // first fetch.
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> buf(kRowLen);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), 7777);
    std::vector<std::string> excp = Texts("EXCP", "APS_ApeOper_IdxScan");
    ASSERT_EQ(excp.size(), 1u);
    EXPECT_EQ(excp[0].rfind("Failed rc=7777 Oper=", 0), 0u);
    // The failure sticks without reading again, and the cursor still closes.
    int reads = ix->blockReads;
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), 7777);
    EXPECT_EQ(ix->blockReads, reads);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    // A row test over the index fails the same way instead of answering.
    q.ResetSargable();
    // Without the reset the leftover counts would lead to a table scan, which reads no index block
    // and would not fail.
    EXPECT_EQ(aps->pApsTestRow(s, CompileHeap(), eval.query, &eval.cb, CompFunc), 7777);
}

TEST_F(ApsPlanTest, RowTestWithoutExtractFileAndUncoveredTermsIsUnknown)
{
    Bind({One("IX1", 1, 1000)}, /*extractFile=*/false);
    Query q;
    q.Term({{1, APS_OP_EQ, {3}}, {9, APS_OP_EQ, {4}}});
    // pApsTestRow generates its own plan, so Open is not used and the evaluator is set by hand.
    eval.query = q.Table(1, &table, kRowLen).Get();
    ASSERT_EQ(aps->pApsTestRow(s, CompileHeap(), eval.query, &eval.cb, CompFunc), 0);
    // The call itself succeeds. Column 9 has no index and there is no extract file to read the row
    // from, so the status says unknown instead of guessing either answer.
    EXPECT_EQ(eval.query->TestRowStatus, APS_ROW_UNKNOWN);
    EXPECT_EQ(Tree(Root()), "TBSCAN");
    EXPECT_EQ(table.scansStarted, 0);
}

// ---- the fetch operator over an RRN source --------------------------------------------------

namespace {

// Global because the plan keeps a pointer to it; OpenOver resets it for each plan.
FakeSource g_src;

}  // namespace

// The queries of the fetch tests over IX1 (column 1).
enum QueryKind {
    kDecided,       // col1 >= 0: the index decides
    kCompared,      // col1 >= 0 AND col9 = 1: rows are compared
    kOrUncovered,   // (col1 >= 0) OR (col9 = 1): a term no index serves
};

// Tests the fetch on its own: a real plan is generated over IX1, then its scan is made to deliver
// a given list of RRNs. Settings such as failAt, failCode and status go into g_src after OpenOver,
// which would otherwise wipe them.
class ApsFetchTest : public ApsPlanTest {
protected:
    // An index plan whose index scan is replaced by the fake source.
    void OpenOver(std::vector<int32_t> rids, bool extractFile = true, QueryKind kind = kDecided)
    {
        g_src = FakeSource{};
        g_src.rids = std::move(rids);
        Bind({One("IX1", 1, 1000)}, extractFile);
        Query& q = queries.emplace_back();
        if (kind == kCompared)
            q.Term({{1, APS_OP_GE, {0}}, {9, APS_OP_EQ, {1}}});
        else if (kind == kOrUncovered)
            q.Term({{1, APS_OP_GE, {0}}}).Term({{9, APS_OP_EQ, {1}}});
        else
            q.Term({{1, APS_OP_GE, {0}}});
        ASSERT_EQ(Open(q), 0);
        // The scan to be replaced exists only under a fetch, so the shape is checked before
        // pSrcData is touched.
        ASSERT_EQ(Tree(Root()), "FETCH(IX1)");
        UseFakeSource(Fetch()->pSrcData, &g_src);
    }
    // Plans and eval point into their query after OpenOver has returned, so the queries are kept
    // here. A deque does not move its elements when another is added at the end; a vector could.
    std::deque<Query> queries;
};

TEST_F(ApsFetchTest, ReadsTheRowsOfTheRidsAndKeepsThoseCompFuncAccepts)
{
    OpenOver({3, 7, 13, 60}, true, kCompared);
    ASSERT_TRUE(Fetch()->RowComp);
    // Column 1 is 3 in rows 3 and 13 but not in row 7, so the second fetch has to skip one row.
    eval.accept = [](const uint8_t* row) { return IntCol(row, 1) == 3; };
    std::vector<uint8_t> buf(kRowLen);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), 0);
    EXPECT_EQ(IntCol(buf.data(), 0), 3);
    EXPECT_EQ(Spec(s)->LastRRN, 3);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), 0);
    EXPECT_EQ(IntCol(buf.data(), 0), 13);
    // RRN 60 is past the table: the index is damaged, never a shorter answer.
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), APSERR_EXEC_OPERFAIL);
    EXPECT_EQ(table.rrnsRead, (std::vector<int32_t>{3, 7, 13, 60}));
    // RRN 60 was asked for but gave no row, so it counts among rrnsRead but not here: 3 rows read,
    // 2 returned.
    EXPECT_EQ(Fetch()->XfmRowRead, 3);
    EXPECT_EQ(Fetch()->RetRowProc, 2);
    std::vector<std::string> excp = Texts("EXCP", "APS_ApeOper_Fetch");
    ASSERT_FALSE(excp.empty());
    EXPECT_EQ(excp[0], "Damaged index: RRN 60 beyond the table");
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    EXPECT_EQ(g_src.terminations, 1);
}

TEST_F(ApsFetchTest, SourceFailuresPassThroughAndReadFailuresStick)
{
    OpenOver({1, 2, 3});
    g_src.failAt = 1;
    g_src.failCode = 4444;
    std::vector<uint8_t> buf(kRowLen);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), 4444);
    // A failure of the source is passed on without being remembered, so the next fetch may try
    // again. A failed row read below is remembered and ends the run.
    EXPECT_FALSE(Fetch()->Err);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), 0);   // asks the source again
    EXPECT_EQ(IntCol(buf.data(), 0), 1);
    table.failRRNAt = 2;
    table.failCode = 5555;
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), 5555);
    int calls = g_src.calls;
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), kRowLen), 5555);
    EXPECT_EQ(g_src.calls, calls);
    // Three fetches failed, but the repeated 5555 adds no message of its own.
    EXPECT_EQ(Texts("EXCP", "APS_ApeOper_Fetch").size(), 2u);
}

TEST_F(ApsFetchTest, RowTestsTrustRowsTheIndexDecides)
{
    eval.accept = [](const uint8_t*) { return true; };
    // A decided RRN is answered without reading its row, even with a table at hand. An RRN still
    // to be tested needs the row, and without an extract file the answer is unknown. An empty
    // source means no data only if the indexes cover every term; with an uncovered term the row
    // could still qualify, so that is unknown too.
    struct Case {
        bool extractFile;
        QueryKind kind;
        int16_t status;
        std::vector<int32_t> rids;
        int16_t answer;
        int reads;
    } cases[] = {
        {true, kDecided, APS_RID_DECIDED, {4}, 0, 0},
        {false, kDecided, APS_RID_DECIDED, {4}, 0, 0},
        {true, kCompared, APS_RID_TEST, {4}, 0, 1},
        {false, kDecided, APS_RID_TEST, {4}, APSERR_DATA_UNKNOWN, 0},
        {false, kOrUncovered, APS_RID_TEST, {}, APSERR_DATA_UNKNOWN, 0},
        {false, kDecided, APS_RID_TEST, {}, APSERR_NO_DATA, 0},
    };
    int i = 0;
    for (const Case& k : cases) {
        // Set before OpenOver, as plan generation depends on it; cleared again after the close so
        // that each case starts alike.
        Spec(s)->TestRow = 1;
        OpenOver(k.rids, k.extractFile, k.kind);
        g_src.status = k.status;
        // The table's counter runs on across the cases, so only the difference belongs to this
        // one.
        int before = table.rrnReads;
        EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, nullptr, 0), k.answer) << i;
        EXPECT_EQ(table.rrnReads - before, k.reads) << i;
        EXPECT_EQ(aps->pApsCloseCsr(s), 0);
        Spec(s)->TestRow = 0;
        ++i;
    }
}

TEST_F(ApsFetchTest, RidModeHandsOutRidsAndRestarts)
{
    Spec(s)->RidScan = 1;
    OpenOver({5, 9});
    int32_t rid = -1;
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, &rid, 4), 0);
    EXPECT_EQ(rid, 5);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, &rid, 4), 0);
    EXPECT_EQ(rid, 9);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, &rid, 4), APSERR_NO_DATA);
    // At the end of the data the caller's RRN is set to 0, so the last one is not left standing.
    EXPECT_EQ(rid, 0);
    EXPECT_EQ(table.rrnReads, 0);
    EXPECT_TRUE(Texts("SL11", "APS_ApeOper_Fetch").empty());
    // A restart with a new generation begins a new run.
    g_src.pos = 0;
    // The flag comes with a new RestartId. The operator stores the id, as checked below, and a run
    // that had ended starts over.
    Spec(s)->Restart = 1;
    Spec(s)->RestartId = 1;
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, &rid, 4), 0);
    EXPECT_EQ(rid, 5);
    EXPECT_EQ(Fetch()->OpId.RestartId, 1);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
}

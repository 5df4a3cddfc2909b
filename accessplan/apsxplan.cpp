// apsxplan - plan generation: estimates which indexes serve each OR-term of a
// query, chooses the plan shape, writes it as step lists and runs them to
// create and link the operators in the statement's compile heap.
#include "apsint.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// The two sites name the generator itself and the index report that TIdx writes, so both kinds of
// trace line can be told apart.
const KqtSite kGenSite{KQT_COMP_APS, "apsxplan", "APS_GenPlan"};
const KqtSite kTIdxSite{KQT_COMP_APS, "apsxplan", "APS_GPlan_TIdx"};

// Step identifiers.
enum : int16_t {
    // Steps that create an operator (10, 20, 40, 60, 70) come before the steps that link it, since
    // a link step works on the operator made last. The trace texts spell the lists out in these
    // numbers: "20,120,40,41,129" is fetch, begin, index scan, scan into fetch, return. A changed
    // value would make those texts misleading.
    ST_TBSCAN = 10,
    ST_FETCH = 20,
    ST_IXSCAN = 40,
    ST_IXSCAN_FETCH = 41,
    ST_IXSCAN_AND1 = 43,
    ST_IXSCAN_AND2 = 44,
    ST_IXSCAN_OR1 = 45,
    ST_IXSCAN_OR2 = 46,
    ST_IXOR = 60,
    ST_IXOR_FETCH = 62,
    ST_IXOR_OR1 = 63,
    ST_IXOR_OR2 = 64,
    ST_IXAND = 70,
    ST_IXAND_FETCH = 72,
    ST_IXAND_AND1 = 73,
    ST_IXAND_AND2 = 74,
    ST_IXAND_OR1 = 75,
    ST_IXAND_OR2 = 76,
    ST_BEGIN = 120,
    ST_NEST = 121,
    ST_RETURN = 129,
};

// Step options.
enum : int16_t {
    OPT_DECIDED = 1,   // AND: its inputs decide the term
    OPT_CASCADE = 2,   // OR, AND: part of a chain of like operators
};

// These three stand in when the caller's table statistics are below 1. FindTable later replaces
// all three with the index file's figures when it knows the table.
constexpr int32_t kDefaultNCard = INT32_MAX;
constexpr int32_t kDefaultTCard = 262144;
constexpr int32_t kDefaultPct = 100;
constexpr double kRowWeight = 0.33;
// Added after each multiplication of filter factors, so that a chain of very selective predicates
// cannot bring the estimate down to 0. A factor of 0.01 is stored as 0.015, and the first
// predicate then leaves FSum at 1.0 * 0.015 + 0.005 = 0.02.
constexpr double kNudge = 0.005;
constexpr uint32_t kScanStg = 12288;        // three 4096-byte blocks per index scan
constexpr uint32_t kBitMapBlock = 16384;
// Terms are numbered and traced as 16-bit values, so CheckTerms refuses a longer chain before
// anything counts it.
constexpr int kMaxTerms = SHRT_MAX;

// What the generator works with besides the working records.
struct Gen {
    s_Env_Frame* f;
    s_APS_ConnBlk* conn;
    s_APS_StmtBlk* stmt;
    s_APS_GenQuery* gq;
    s_APSQry_Hdr* q;
    s_APSQry_TblList* qt;
    s_APE_Return* spec;
    // Kept apart from the table entry because FindTable sets XFMRowLen to 0 when it searches by
    // name. The row buffers of CreTbScan and CreFetch are sized from this copy.
    int32_t rowLen;              // the table's row length as the caller gave it
    int32_t NCard, TCard, PT;    // cost controls
    // Byte sizes for the OR and AND bit maps and their locator areas. FindTable derives them from
    // NCard, CreAndOr gives the map sizes to the operators and BitMapStorage adds them up.
    int64_t OMap, OLoc, AMap, ALoc;
    s_APS_IxmTbl* tbl;
    bool testRowNoXF;
    bool overflow;               // a term has more candidates than its room
    bool tblScan;
    bool unknownTerm;            // some OR-term is not wholly served by indexes
    bool undecided;              // a discarded index left covered predicates to the row test
    // run state
    s_APE_Fetch* fetch;
    // The newest operator of each kind. Link steps read these, so creating another operator of the
    // same kind before the previous one is linked would leave that one out of the plan.
    s_APE_IxScan* curScan;
    s_APE_IxAND* curAnd;
    s_APE_IxOR* curOr;
    // The last operator linked into the current AND or OR chain, which is where the next one of
    // the chain is hung. The AND anchor is cleared for each nested list; the OR anchor lasts for
    // the whole plan.
    s_APE_IxAND* andAnchor;
    s_APE_IxOR* orAnchor;
    int16_t cntScan, cntAnd, cntOr;
};

char TF(bool b) { return b ? 'T' : 'F'; }

// ---- storage -------------------------------------------------------------------

int16_t WorkAlloc(Gen& g, uint64_t size, void** out)
{
    // The records taken from here are used with many fields never set, such as counters that are
    // incremented straight away and flags that are tested, so the work heap has to hand out zeroed
    // storage.
    if (size == 0 || size > UINT32_MAX)
        return APSERR_PLAN_GEN_FAIL;
    return memgfloc()->MemHeapAllocEntryLong(g.gq->hHeap, static_cast<uint32_t>(size), out);
}

// A plan record from the compile heap, counted in the plan's storage.
int16_t PlanAlloc(Gen& g, uint64_t size, void** out)
{
    // Compared against what is left below UINT32_MAX rather than added first, so the running total
    // cannot wrap. TotStg grows only after the allocation succeeds, which keeps it equal to what
    // the plan really holds.
    if (size == 0 || size > UINT32_MAX - g.gq->TotStg)
        return APSERR_PLAN_GEN_FAIL;
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(g.stmt->hCHeap, static_cast<uint32_t>(size), out))
        return rc;
    g.gq->TotStg += static_cast<uint32_t>(size);
    return KQT_SUCCESS;
}

// The integer part of a ceiling of rows, within the 32-bit count.
int32_t CeilRows(int32_t n, double f)
{
    // Rounds up so that a small fraction still counts as a row: 1000 rows at 0.0105 give 11. The
    // negated test that follows also catches a NaN, which would otherwise reach the integer cast.
    double v = std::ceil(static_cast<double>(n) * f);
    if (!(v > 0))
        return 0;
    return v >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// The cap is 2 below INT32_MAX because PartIO adds 2 to the result, which must still fit in 32
// bits.
int32_t TruncIO(double v)
{
    if (!(v > 0))
        return 0;
    return v >= INT32_MAX - 2 ? INT32_MAX - 2 : static_cast<int32_t>(v);
}

// Rounds up for positive counts: 1001 over 8 gives 126. A count of zero or less gives 0 instead of
// going through the division.
int64_t CeilDiv(int64_t n, int64_t d) { return n <= 0 ? 0 : (n + d - 1) / d; }

// ---- the query as the caller gave it ---------------------------------------------------

int16_t CheckQuery(Gen& g)
{
    // Runs before everything else in Generate, because StartPlan's successors read the table entry
    // through g.qt without testing it. A query with no predicates at all passes.
    if (!g.q || !g.q->pTableList || g.q->TotalPreds < 0 || g.q->pTableList->XFMRowLen < 0)
        return APSERR_PLAN_GEN_FAIL;
    g.qt = g.q->pTableList;
    g.rowLen = g.qt->XFMRowLen;
    return KQT_SUCCESS;
}

bool KnownOp(uint8_t op)
{
    // Two separate ranges: a code that lies between APS_OP_LT and APS_OP_NE is refused. The tests
    // rest on the numeric order of the operator codes, as do those in TryIndex and CmpBlock.
    return (op >= APS_OP_EQ && op <= APS_OP_LT) || (op >= APS_OP_NE && op <= APS_OP_NOTLIKE);
}

bool PredValid(const s_APSQry_Pred* p)
{
    // NewTie and Factor use the lengths, counts and value pointers without testing them again, so
    // a predicate must pass here before it reaches them.
    const s_SargablePred& s = p->PredType.sarg;
    if (!KnownOp(p->RelOp) || s.ValLen < 0 || s.NumValues < 0 || !ApsEnoughValues(p->RelOp, s.NumValues))
        return false;
    if (s.NumValues > 0 && !s.pValue)
        return false;
    // Every listed value is checked, not just the ones the operator needs, because NewTie copies
    // as many as NumValues says.
    for (int v = 0; v < s.NumValues; ++v)
        if (!s.pValue[v])
            return false;
    return true;
}

// The terms and predicates an index plan reads: as many predicates as the
// query says, each sargable one well formed, and no endless chain.
int16_t CheckTerms(Gen& g)
{
    // The running counts are what end a circular chain: a loop of predicates soon exceeds
    // TotalPreds, and a loop of empty terms exceeds kMaxTerms.
    int preds = 0, terms = 0;
    for (s_APSQry_Term* t = g.q->p1stTerm; t; t = t->pNext) {
        if (++terms > kMaxTerms)
            return APSERR_PLAN_GEN_FAIL;
        for (s_APSQry_Pred* p = t->p1stPred; p; p = p->pNext) {
            if (++preds > g.q->TotalPreds || (p->Sargable && !PredValid(p)))
                return APSERR_PLAN_GEN_FAIL;
        }
    }
    // Too few predicates is a failure as well. The shapes later compare the number of decided
    // predicates with TotalPreds to find out whether rows need a test, so a wrong total would
    // mislead them.
    return preds == g.q->TotalPreds ? KQT_SUCCESS : APSERR_PLAN_GEN_FAIL;
}

// ---- cost controls -------------------------------------------------------------------------

void TraceControls(Gen& g, const char* what, int32_t line)
{
    ApsTrcLevel(g.f, kGenSite, 10, line, "%sCost Controls NCard=%10.10ld TCard=%10.10ld P(T)=%3.3ld ", what,
                static_cast<long>(g.NCard), static_cast<long>(g.TCard), static_cast<long>(g.PT));
}

void QueryControls(Gen& g)
{
    // Values below 1 count as not recorded. PT in particular must end up at least 1, because
    // TableScanShape divides by it.
    g.NCard = g.qt->CntTblRid < 1 ? kDefaultNCard : g.qt->CntTblRid;
    g.TCard = g.qt->CntTblBlks < 1 ? kDefaultTCard : g.qt->CntTblBlks;
    g.PT = g.qt->PctTblBlks < 1 ? kDefaultPct : g.qt->PctTblBlks;
    TraceControls(g, "QryTbl ", __LINE__);
}

bool SameName(const char* cached, const char* wanted)
{
    // Ignores case. A null name from the query is compared as an empty one, so it matches a table
    // whose stored name is empty too.
    return strcasecmp(cached, wanted ? wanted : "") == 0;
}

// The query's table among the index file's tables.
bool FindTable(Gen& g)
{
    s_APS_IxmTbl* t = g.conn->pIxBlk->p1stTbl;
    if (g.qt->TblId >= 1) {
        while (t && t->TblId != g.qt->TblId)
            t = t->pNext;
    } else {
        // A search by name drops the caller's row length from the query itself. CheckQuery has
        // already saved it in g.rowLen, so the order of these two calls matters.
        g.qt->XFMRowLen = 0;
        while (t && !(SameName(t->DBAName, g.qt->pDBAliasName) && SameName(t->CIDName, g.qt->pCreatorID) &&
                      SameName(t->TBLName, g.qt->pTableName)))
            t = t->pNext;
    }
    if (!t)
        return false;
    // From here on the estimates use the index file's counts, even if the query ends up as a table
    // scan. When no table is found, the caller's figures from QueryControls stay in force.
    g.tbl = t;
    g.NCard = t->CntRid;
    g.TCard = t->CntBlk;
    // A percentage of 0 would divide the table-scan estimate by 0.
    g.PT = t->PctBlk < 1 ? kDefaultPct : t->PctBlk;
    TraceControls(g, "IxmTbl ", __LINE__);
    // The OR map takes one byte per 8 rows and the AND map one per 4. The locator areas take 4
    // bytes per 16384-byte block of map, since such a block covers 131072 rows in the OR map and
    // 65536 in the AND map. For 1000000 rows that gives OMap 125000, OLoc 32, AMap 250000 and ALoc
    // 64.
    g.OMap = CeilDiv(g.NCard, 8);
    g.OLoc = 4 * CeilDiv(g.NCard, 131072);
    g.AMap = CeilDiv(g.NCard, 4);
    g.ALoc = 4 * CeilDiv(g.NCard, 65536);
    return true;
}

// ---- term evaluation ---------------------------------------------------------------------------

int16_t TIdx(Gen& g, int16_t type, const char* text, const s_APS_GenIdx* x)
{
    ApsTrcLevel(g.f, kTIdxSite, 12, __LINE__,
                "%s - IdxType=%hd Id=%hd Name=%s UPred=%hd DPred=%hd CKey=%hd SKey=%hd MKey=%hd Card=%ld "
                "F=%-4.2f TV=%c SV=%c FK=%c SK=%c IR=%c IS=%c BI=%c EI=%c Discard=%c",
                text, type, x->Id, x->pIIdx->Name, x->CntUPred, x->CntDPred, x->CntKeyCols, x->CntSargCol,
                x->MaxKeyCols, static_cast<long>(x->Cards), x->FSum, TF(x->TermValid), TF(x->SargValid),
                TF(x->FullKey), TF(x->SargKey), TF(x->IsRange), TF(x->IsStrict), TF(x->BegIdx), TF(x->EndIdx),
                TF(x->Discard));
    return KQT_SUCCESS;
}

int KeyPosition(const s_APS_IxmIdx* idx, int16_t colNum)
{
    // Returns the zero-based place of the column in the key, or -1 when the index does not contain
    // it and so cannot help with the predicate. Place 0 matters most, because a scan range has to
    // start with the first key column.
    for (int k = 0; k < idx->NumKeyCol; ++k)
        if (idx->KeyColDef[k].ColNum == colNum)
            return k;
    return -1;
}

// The term's candidate record of an index, created on first use; null when
// the term has no room left.
int16_t Candidate(Gen& g, s_APS_GenTerm* gt, s_APS_IxmIdx* idx, s_APS_GenIdx** out)
{
    *out = nullptr;
    for (int i = 0; i < gt->CntIdx; ++i) {
        if (gt->pIdx[i]->pIIdx == idx) {
            *out = gt->pIdx[i];
            return KQT_SUCCESS;
        }
    }
    // Sets the overflow mark and still reports success: the query can be answered without indexes,
    // and Generate falls back to the table scan when it sees the mark. The caller has to cope with
    // a null record.
    if (gt->CntIdx >= APS_MAX_TERM_IDX) {
        g.overflow = true;
        return KQT_SUCCESS;
    }
    void* blk = nullptr;
    if (int16_t rc = WorkAlloc(g, sizeof(s_APS_GenIdx), &blk))
        return rc;
    auto* x = static_cast<s_APS_GenIdx*>(blk);
    x->pTerm = gt;
    x->pIIdx = idx;
    // The neutral start for a product; TryIndex multiplies in the factor of each predicate the
    // index covers.
    x->FSum = 1.0;
    x->MaxKeyCols = idx->NumKeyCol;
    for (int k = 0; k < idx->NumKeyCol; ++k)
        x->KeyColNo[k] = idx->KeyColDef[k].ColNum;
    gt->pIdx[gt->CntIdx++] = x;
    // Taken after the count was raised, so the ids seen in the trace start at 1.
    x->Id = gt->CntIdx;
    *out = x;
    return KQT_SUCCESS;
}

int16_t NewTie(Gen& g, const s_APSQry_Pred* p, bool nulls, s_APS_TiePred** out)
{
    // Copies the predicate's values into one block behind the tie record. With a nullable key
    // column each value gets a leading byte: three 4-byte values then have a stride of 5, take 15
    // bytes and start at offsets 1, 6 and 11.
    const s_SargablePred& s = p->PredType.sarg;
    bool like = p->RelOp == APS_OP_LIKE || p->RelOp == APS_OP_NOTLIKE;
    // A LIKE has one pattern to compare. Its optional second value is the escape character, which
    // goes into LikeEsc below and not into the value area.
    int16_t maxVal = like ? 1 : s.NumValues;
    int32_t stride = s.ValLen + (nulls ? 1 : 0);
    int32_t setSize = maxVal * stride;
    void* blk = nullptr;
    if (int16_t rc = WorkAlloc(g, sizeof(s_APS_TiePred) + static_cast<uint64_t>(setSize), &blk))
        return rc;
    auto* t = static_cast<s_APS_TiePred*>(blk);
    t->pOwnPred = const_cast<s_APSQry_Pred*>(p);
    t->MaxVal = maxVal;
    t->ValLen = s.ValLen;
    t->Nulls = nulls;
    t->ValSetSize = setSize;
    t->pVal = reinterpret_cast<uint8_t*>(t + 1);
    // Each value follows its null-indicator byte, which stays as allocated.
    for (int v = 0; v < maxVal && v < s.NumValues; ++v)
        std::memcpy(t->pVal + v * stride + (nulls ? 1 : 0), s.pValue[v], s.ValLen);
    // The separate Escape flag records that an escape was given, so the value of LikeEsc alone
    // need not carry that meaning.
    if (like && s.NumValues >= 2) {
        t->LikeEsc = *static_cast<const uint8_t*>(s.pValue[1]);
        t->Escape = 1;
    }
    *out = t;
    return KQT_SUCCESS;
}

// The filter factor of a predicate on an index, and the bounds it sets.
double Factor(const s_APSQry_Pred* p, const s_APS_IxmIdx* idx, int seq, s_APS_TiePred* t, s_APS_GenIdx* x)
{
    // Returns the share of rows expected to pass and, on the side, sets the exclusive-bound flags
    // of the tie and the open ends of the scan. Equality depends on the number of distinct keys,
    // while ranges and LIKE use fixed shares. TryIndex adds kNudge to whatever comes back.
    const s_SargablePred& s = p->PredType.sarg;
    // No distinct values recorded: taken as one, so no factor is infinite.
    double d = idx->DKey_1_1 < 1 ? 1.0 : idx->DKey_1_1;
    double n = s.NumValues;
    bool first = seq == 0;
    switch (p->RelOp) {
    case APS_OP_EQ:
    case APS_OP_ISNULL:
        return 1 / d;
    case APS_OP_IN:
        // Capped at one half, so a long list on a column with few distinct values is not taken to
        // select everything: 3 values of 1000 give 0.003, but 8 of 10 give 0.5.
        return n / d > 0.5 ? 0.5 : n / d;
    case APS_OP_BETWEEN:
        // BETWEEN brings both of its bounds, so neither end of the index is marked open; only
        // whether each bound is itself included has to be noted.
        t->BegExc = !s.BetweenVal1Inclusive;
        t->EndExc = !s.BetweenVal2Inclusive;
        return 0.1111111111111111;
    case APS_OP_GT:
        t->BegExc = 1;
        [[fallthrough]];
    case APS_OP_GE:
        // A lower bound alone leaves the scan running to the end of the index. This counts only on
        // the first key column, since later columns do not decide where the whole scan starts or
        // stops.
        if (first)
            x->EndIdx = 1;
        return 0.3333333333333333;
    case APS_OP_LT:
        t->EndExc = 1;
        [[fallthrough]];
    case APS_OP_LE:
        // The mirror case: with an upper bound alone the scan starts at the beginning of the
        // index.
        if (first)
            x->BegIdx = 1;
        return 0.3333333333333333;
    case APS_OP_NE:
    case APS_OP_NOTNULL:
        return 1 - 1 / d;
    case APS_OP_NOTIN: {
        // The estimated share of the listed values is capped at one half before it is taken from
        // 1, so the result never drops below 0.5. With 100 distinct keys and 3 values it is 1 -
        // 0.015 * 3 = 0.955.
        double in = (1 / d + kNudge) * n;
        return 1 - (in < 0.5 ? in : 0.5);
    }
    case APS_OP_NOTBETWEEN:
        t->BegExc = !s.BetweenVal1Inclusive;
        t->EndExc = !s.BetweenVal2Inclusive;
        return 0.5505555555555555;
    default:   // LIKE, NOT LIKE
        return 0.5;
    }
}

void PushSarg(s_APS_GenIdx* x, int seq, s_APS_TiePred* t)
{
    // Adds at the front, so the list holds the newest predicate first. CreIxScan also builds its
    // list from the front, which turns the order back again.
    t->pNext = x->pSarg[seq];
    x->pSarg[seq] = t;
    ++x->CntSargCol;
}

// One sargable predicate against one index of the table.
int16_t TryIndex(Gen& g, s_APS_GenTerm* gt, s_APSQry_Pred* p, s_APS_IxmIdx* idx)
{
    int seq = KeyPosition(idx, p->PredType.sarg.ColNum);
    if (seq < 0)
        return KQT_SUCCESS;
    // The candidate must be found before Sargable is touched below. If the term has no room for
    // the index, the predicate then stays as if this index had not been tried.
    s_APS_GenIdx* x = nullptr;
    if (int16_t rc = Candidate(g, gt, idx, &x))
        return rc;
    if (!x)
        return KQT_SUCCESS;
    // Sargable doubles as a counter of the indexes that cover the predicate, kept in the caller's
    // own query. The first index finds 1 and gets the credit of deciding it; later ones find more.
    // For A=1 with indexes (A) and (A,B), in that order, the first gets CntDPred 1, the second 0,
    // and the term ends with CntUPred 1 and CntMPred 1.
    uint8_t before = p->Sargable++;
    if (before == 1) {
        ++gt->CntUPred;
        ++g.gq->CntUPred;
        ++x->CntDPred;
    } else {
        ++gt->CntMPred;
    }
    s_APS_TiePred* t = nullptr;
    if (int16_t rc = NewTie(g, p, idx->KeyColDef[seq].Nullable, &t))
        return rc;
    t->Decided = before == 1;
    double f = Factor(p, idx, seq, t, x);
    // An exclusive bound marks both the tie and the index. KeyRange reads the tie's mark to decide
    // how far the key range may reach.
    if (t->BegExc || t->EndExc) {
        t->Strict = 1;
        x->IsStrict = 1;
    }
    t->Factor = f + kNudge;
    t->ColNo = p->PredType.sarg.ColNum;
    t->SeqNo = static_cast<int16_t>(seq);
    t->RelOp = p->RelOp;
    x->FSum = x->FSum * t->Factor + kNudge;
    // Unlike CntDPred, this counts every predicate the index covers, whether or not another index
    // was credited first. Pass1 uses it to see if one index can serve the term alone.
    ++x->CntUPred;
    // These comparisons can bound the key range, so they are kept per key column in pDelm. Other
    // operators can only be tested on the entries the scan passes, and go to the pSarg lists.
    if (p->RelOp >= APS_OP_EQ && p->RelOp <= APS_OP_LT) {
        // A second delimiting predicate on the same key column takes the
        // place of the first, which is still tested during the scan.
        if (x->pDelm[seq])
            PushSarg(x, seq, x->pDelm[seq]);
        x->pDelm[seq] = t;
    } else {
        PushSarg(x, seq, t);
    }
    return KQT_SUCCESS;
}

// Builds one working term per OR-term and tries each sargable predicate against every index of the
// table. All counting that the later choices rest on happens here, so it runs once per query.
int16_t EvalTerms(Gen& g)
{
    s_APS_GenQuery* gq = g.gq;
    for (s_APSQry_Term* term = g.q->p1stTerm; term; term = term->pNext) {
        void* blk = nullptr;
        if (int16_t rc = WorkAlloc(g, sizeof(s_APS_GenTerm), &blk))
            return rc;
        auto* gt = static_cast<s_APS_GenTerm*>(blk);
        gt->pTerm = term;
        // New terms go to the front, so the working list runs opposite to the query. The term
        // numbers in later traces follow this list: number 1 is the query's last term.
        gt->pNext = gq->pTerm;
        gq->pTerm = gt;
        ++gq->CntTerm;
        gt->FSum = 1.0;
        for (s_APSQry_Pred* p = term->p1stPred; p; p = p->pNext) {
            ++gt->CntQPred;
            // A predicate that no index can test still counts in CntQPred. That makes the totals
            // differ below, so the term is marked as not fully served.
            if (!p->Sargable) {
                ++gt->CntRPred;
                continue;
            }
            ++gq->CntSPred;
            ++gt->CntSPred;
            for (s_APS_IxmIdx* idx = g.tbl->p1stIdx; idx; idx = idx->pNext)
                if (int16_t rc = TryIndex(g, gt, p, idx))
                    return rc;
        }
        // CntUPred counts each covered predicate once, so inequality means at least one predicate
        // of the term is beyond all indexes. CntKTerm counts exactly these terms; Generate
        // compares it with CntTerm to see whether any term is fully covered.
        if (gt->CntQPred != gt->CntUPred) {
            gt->UnKnown = 1;
            ++gq->CntKTerm;
        }
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "TermEval1 - Term=%hd UTerm=%hd KTerm=%hd SPred=%hd UPred=%hd",
                    gq->CntTerm, gq->CntUTerm, gq->CntKTerm, gq->CntSPred, gq->CntUPred);
    }
    return KQT_SUCCESS;
}

// ---- pass 1 ------------------------------------------------------------------------------------------

void KeyRange(s_APS_GenIdx* x)
{
    // Without a bound on the first key column there is no range: the whole index is read from
    // start to end and the predicates are tested on its entries.
    if (!x->pDelm[0]) {
        x->CntKeyCols = 0;
        x->SargKey = x->BegIdx = x->EndIdx = 1;
    } else {
        x->IsRange = 1;
        int n = 0, strict = 0;
        // Counts leading key columns that have a bound, stopping at the first gap and before a
        // second exclusive one. On index (A,B,C) with A=1, B>2 and C>3 the range uses A and B, and
        // C moves to the scan tests. With bounds on A and C only, it uses just A.
        while (n < x->MaxKeyCols && x->pDelm[n]) {
            if (x->pDelm[n]->Strict && ++strict == 2)
                break;
            ++n;
        }
        x->CntKeyCols = static_cast<int16_t>(n);
        x->FullKey = n == x->MaxKeyCols;
    }
    // Delimiting predicates past the key range are tested during the scan.
    for (int k = x->CntKeyCols; k < APS_MAX_KEYCOLS; ++k) {
        if (x->pDelm[k]) {
            PushSarg(x, k, x->pDelm[k]);
            x->pDelm[k] = nullptr;
        }
    }
}

// Completes each candidate once all its predicates are known: row estimate, validity flags and key
// range. ChooseIndexes compares these fields, so it has to run afterwards.
void Pass1(Gen& g)
{
    int16_t termNo = 0;
    for (s_APS_GenTerm* gt = g.gq->pTerm; gt; gt = gt->pNext) {
        ++termNo;
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "TermPass1 - TermId=%hd", termNo);
        for (int i = 0; i < gt->CntIdx; ++i) {
            s_APS_GenIdx* x = gt->pIdx[i];
            // One last nudge before the estimate. A single equality on 100 distinct keys has
            // reached 0.02 by now and becomes 0.025, so 10000 rows give an estimate of about 250.
            x->FSum += kNudge;
            x->Cards = CeilRows(g.NCard, x->FSum);
            if (x->Cards < 1)
                x->Cards = 1;
            // TermValid means this index alone covers the whole term. SargValid is weaker: it
            // covers everything any index covers, and the rest is left to a test of the row.
            x->TermValid = x->CntUPred == gt->CntQPred;
            x->SargValid = x->CntUPred == gt->CntUPred;
            KeyRange(x);
            // Counts the term once, on its first candidate. CntUTerm is thus the number of terms
            // that have at least one index, which Generate needs before it may rely on indexes for
            // every branch of the OR.
            if (i == 0)
                ++g.gq->CntUTerm;
            TIdx(g, 0, "IdxScan1", x);
        }
    }
}

// ---- index choice --------------------------------------------------------------------------------------

bool Better(const s_APS_GenIdx* best, const s_APS_GenIdx* x)
{
    // Ranks a fully bounded key above a partly bounded one, and that above a full index scan.
    // Within a rank, more bounded key columns win. On a tie the answer is false, so the earlier
    // candidate stays.
    if (x->SargKey)
        return false;
    if (x->FullKey)
        return !best->FullKey || best->CntKeyCols < x->CntKeyCols;
    return !best->FullKey && (best->SargKey || best->CntKeyCols < x->CntKeyCols);
}

// Returns null when no candidate has the required validity. The first one that has it is taken
// even if it needs a full index scan, and gives way only to a better one.
s_APS_GenIdx* ChooseOne(s_APS_GenTerm* gt, bool termValid)
{
    s_APS_GenIdx* best = nullptr;
    for (int i = 0; i < gt->CntIdx; ++i) {
        s_APS_GenIdx* x = gt->pIdx[i];
        if (!(termValid ? x->TermValid : x->SargValid))
            continue;
        if (!best || Better(best, x))
            best = x;
    }
    return best;
}

int32_t IdxBlocks(const s_APS_GenIdx* x)
{
    // Added in 64 bits because the two block counts together can exceed a 32-bit value.
    int64_t n = static_cast<int64_t>(x->pIIdx->CntSeqBlk) + x->pIIdx->CntDupBlk;
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// An index of 200 blocks with a filter factor of 0.25 is charged 50 + 2 = 52 blocks.
int32_t PartIO(const s_APS_GenIdx* x) { return TruncIO(IdxBlocks(x) * x->FSum) + 2; }

void TakeSingle(Gen& g, s_APS_GenTerm* gt, s_APS_GenIdx* x, int16_t type)
{
    gt->pAnd[0] = x;
    gt->CntAIdx = 1;
    // Only credited predicates count here. If another index was tried first, the chosen one may
    // cover a predicate and yet not be credited with it; the shapes that compare these counts then
    // ask for a row test.
    gt->CntAPred = x->CntDPred;
    gt->FSum = x->FSum;
    gt->Cards = x->Cards;
    // With both ends open the scan reads the entire index; otherwise the share given by the filter
    // factor is charged.
    x->EstIdxIO = x->BegIdx && x->EndIdx ? IdxBlocks(x) : PartIO(x);
    gt->EstIdxIO = x->EstIdxIO;
    TIdx(g, type, "Type1-2", x);
}

bool Loses(const s_APS_GenIdx* x, const s_APS_GenIdx* y)
{
    // Three things must all hold before x gives way to y: y bounds more key columns, y bounds its
    // whole key while x does not or has a shorter key, and y covers more predicates. Being better
    // in just one of them is not enough.
    bool keyed = (y->FullKey && !x->FullKey) || (y->FullKey && x->FullKey && x->MaxKeyCols < y->MaxKeyCols);
    return x->CntKeyCols < y->CntKeyCols && keyed && x->CntUPred < y->CntUPred;
}

int SharedKeyCols(const s_APS_GenIdx* ss, const s_APS_GenIdx* sb)
{
    // Counts the columns of the first index that also occur in the second, whatever their position
    // in either key. Leaving the inner loop at the first hit keeps a column from being counted
    // twice.
    int n = 0;
    for (int i = 0; i < ss->MaxKeyCols; ++i)
        for (int j = 0; j < sb->MaxKeyCols; ++j)
            if (ss->KeyColNo[i] == sb->KeyColNo[j]) {
                ++n;
                break;
            }
    return n;
}

// The tie of `x` for the query predicate `p`, or null when x does not cover it.
s_APS_TiePred* TieOf(s_APS_GenIdx* x, const s_APSQry_Pred* p)
{
    // Compares predicate addresses, not contents, so two equal predicates in a term remain
    // distinct. Both places are searched because KeyRange may have moved a bound to the scan
    // tests.
    for (int k = 0; k < APS_MAX_KEYCOLS; ++k) {
        if (x->pDelm[k] && x->pDelm[k]->pOwnPred == p)
            return x->pDelm[k];
        for (s_APS_TiePred* t = x->pSarg[k]; t; t = t->pNext)
            if (t->pOwnPred == p)
                return t;
    }
    return nullptr;
}

// The kept index decides the discarded one's predicates only where it
// covers them itself; the others stay undecided, so the row test applies them.
void HandOver(s_APS_GenIdx* loser, s_APS_GenIdx* keeper)
{
    // Walks the column's bound first and then its list of scan tests; the bound is not a member of
    // that list. Only ties credited to the loser are passed on. If (A) was credited with A=1 and
    // (A,B) is kept, the tie of (A,B) for A=1 becomes decided and its CntDPred goes up by one.
    for (int k = 0; k < APS_MAX_KEYCOLS; ++k) {
        s_APS_TiePred* delm = loser->pDelm[k];
        for (s_APS_TiePred* t = delm ? delm : loser->pSarg[k]; t;
             t = t == delm ? loser->pSarg[k] : t->pNext) {
            if (!t->Decided)
                continue;
            s_APS_TiePred* kt = TieOf(keeper, t->pOwnPred);
            if (kt && !kt->Decided) {
                kt->Decided = 1;
                ++keeper->CntDPred;
            }
        }
    }
}

void ComparePair(Gen& g, s_APS_GenTerm* gt, s_APS_GenIdx* a, s_APS_GenIdx* b)
{
    // ss is the index with the longer key, or a when both are equally long. The test for a subset
    // below relies on sb being the one that can be contained.
    s_APS_GenIdx* ss = a->MaxKeyCols >= b->MaxKeyCols ? a : b;
    s_APS_GenIdx* sb = ss == a ? b : a;
    int n = SharedKeyCols(ss, sb);
    s_APS_GenIdx* loser = nullptr;
    if (n == sb->MaxKeyCols) {
        // When all key columns of one index occur in the other, one of them is dropped in any
        // case, and by default it is the longer. Take (A) and (A,B): with A=1 and B=2 the longer
        // index bounds and covers more, so (A) goes. With A=1 alone, (A,B) goes.
        loser = Loses(sb, ss) ? sb : ss;
        gt->HaveSub = 1;
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Subset Found SSIdx=%hd SBIdx=%hd", ss->Id, sb->Id);
    } else if (n != 0) {
        // With a partial overlap both indexes may still add something, so an index is dropped only
        // if it clearly loses; otherwise both remain for the AND.
        loser = Loses(sb, ss) ? sb : Loses(ss, sb) ? ss : nullptr;
        gt->HaveShare = 1;
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "%hd Shared KeyCols SSIdx=%hd SBIdx=%hd ",
                    static_cast<int16_t>(n), ss->Id, sb->Id);
    }
    if (!loser)
        return;
    loser->Discard = 1;
    // The keeper takes over the credits at once, so the sum of CntDPred over the remaining indexes
    // still reflects what they decide together.
    HandOver(loser, loser == ss ? sb : ss);
    TIdx(g, 3, "SuperSet", ss);
    TIdx(g, 4, "SubSet", sb);
}

void SubsetScan(Gen& g, s_APS_GenTerm* gt, int16_t termNo)
{
    // Reached when no single index covers all that the indexes can cover together. It removes
    // overlapping candidates first, then gathers the remaining ones as inputs of an AND.
    ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "SubSet Scan - Term=%hd", termNo);
    for (int i = 0; i < gt->CntIdx; ++i) {
        s_APS_GenIdx* a = gt->pIdx[i];
        if (a->Discard)
            continue;
        for (int j = i + 1; j < gt->CntIdx; ++j)
            if (!gt->pIdx[j]->Discard)
                ComparePair(g, gt, a, gt->pIdx[j]);
    }
    for (int i = 0; i < gt->CntIdx; ++i) {
        s_APS_GenIdx* x = gt->pIdx[i];
        if (x->Discard)
            continue;
        gt->pAnd[gt->CntAIdx++] = x;
        gt->CntAPred += x->CntDPred;
        // The term's factor starts at 1.0 and takes in each kept index. Indexes with factors 0.02
        // and 0.1 give 0.025 and then 0.025 * 0.1 + 0.005 = 0.0075.
        gt->FSum = gt->FSum * x->FSum + kNudge;
        // One open end is enough here to charge all blocks of the index, while TakeSingle wants
        // both ends open for that.
        x->EstIdxIO = !x->BegIdx && !x->EndIdx ? PartIO(x) : IdxBlocks(x);
        gt->EstIdxIO += x->EstIdxIO;
    }
    // A shortfall means a discarded index was credited with a predicate its keeper does not cover.
    // Generate then leaves the row comparison on.
    if (gt->CntAPred < gt->CntUPred)
        g.undecided = true;
    // Fewest rows first; equal counts keep their order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 0; k + 1 < gt->CntAIdx; ++k) {
            // The strict comparison is what lets the loop end: swapping equal counts would keep it
            // going for ever. CascadeList relies on the resulting order, with the fewest rows in
            // pAnd[0].
            if (gt->pAnd[k]->Cards > gt->pAnd[k + 1]->Cards) {
                s_APS_GenIdx* t = gt->pAnd[k];
                gt->pAnd[k] = gt->pAnd[k + 1];
                gt->pAnd[k + 1] = t;
                swapped = true;
            }
        }
    }
}

void ChooseIndexes(Gen& g)
{
    int16_t termNo = 0;
    for (s_APS_GenTerm* gt = g.gq->pTerm; gt; gt = gt->pNext) {
        ++termNo;
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Type1Scan - Term=%hd", termNo);
        // Tries the cheapest arrangement first: one index for the whole term, then one index for
        // everything indexes can cover, and last an AND of several. A term without candidates
        // keeps CntAIdx at 0, which IndexShape reads as not usable.
        if (s_APS_GenIdx* x = ChooseOne(gt, true)) {
            ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "IsType1 - Id=%hd", x->Id);
            TakeSingle(g, gt, x, 1);
        } else {
            ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Type2Scan - Term=%hd", termNo);
            if (s_APS_GenIdx* y = ChooseOne(gt, false)) {
                ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "IsType2 - Id=%hd", y->Id);
                TakeSingle(g, gt, y, 2);
            } else if (gt->CntIdx > 0) {
                SubsetScan(g, gt, termNo);
            }
        }
        // Estimated again for all three outcomes, since an AND has only now got its combined
        // filter factor.
        if (gt->CntAIdx > 0)
            gt->Cards = CeilRows(g.NCard, gt->FSum);
    }
}

// ---- plan shapes as step lists ------------------------------------------------------------------------------

void AddStep(s_APS_PlanDesc* p, int16_t id, int16_t opts = 0, void* data = nullptr)
{
    // Does not test for room. Fits has to approve an index shape before its steps are added. The
    // longest cascade, 16 indexes, needs 4 * 16 - 2 = 62 steps.
    s_PlanSteps& s = p->Step[p->MaxStep++];
    s.Id = id;
    s.Opts = opts;
    s.pIData = data;
}

// A chain of k ANDs over the term's chosen indexes; the index with the
// fewest rows feeds input 1 of the innermost AND.
void CascadeList(s_APS_PlanDesc* p, s_APS_GenTerm* gt, int16_t opt, int16_t link)
{
    // Needs at least three indexes and creates one AND fewer than there are indexes. With three,
    // the first AND takes pAnd[2] as input 2 and the second AND as input 1; the second takes
    // pAnd[1] as input 2 and pAnd[0] as input 1.
    int k = gt->CntAIdx;
    AddStep(p, ST_IXAND, opt);
    AddStep(p, link);
    AddStep(p, ST_IXSCAN, 0, gt->pAnd[k - 1]);
    AddStep(p, ST_IXSCAN_AND2);
    for (int i = k - 1; i >= 2; --i) {
        AddStep(p, ST_IXAND, opt);
        AddStep(p, ST_IXAND_AND1);
        AddStep(p, ST_IXSCAN, 0, gt->pAnd[i - 1]);
        AddStep(p, ST_IXSCAN_AND2);
    }
    AddStep(p, ST_IXSCAN, 0, gt->pAnd[0]);
    AddStep(p, ST_IXSCAN_AND1);
}

void TableScanShape(Gen& g)
{
    s_APS_GenQuery* gq = g.gq;
    g.tblScan = true;
    g.spec->TblScan = 1;
    gq->Cards = g.NCard;
    gq->FSum = 1.0;
    gq->EstIdxIO = 0;
    // Integer division, with PT at least 1 by now. The defaults 262144 and 100 give 2621.
    gq->EstTblIO = g.TCard / g.PT;
    // A value of 2 asks for the rows to be compared with the predicates. Without predicates every
    // row qualifies, so 1 will do.
    gq->FullScan = g.q->TotalPreds == 0 ? 1 : 2;
    // Drops any steps already in the list, since this shape is the fallback for every failed
    // attempt at an index plan.
    gq->Plan.MaxStep = 0;
    ApsTrcLevel(g.f, kGenSite, 10, __LINE__, "Define TableScan M=03 B=10,120,129");
    AddStep(&gq->Plan, ST_TBSCAN);
    AddStep(&gq->Plan, ST_BEGIN);
    AddStep(&gq->Plan, ST_RETURN);
}

void OneTermShape(Gen& g, s_APS_GenTerm* gt)
{
    s_APS_GenQuery* gq = g.gq;
    s_APS_PlanDesc* p = &gq->Plan;
    gq->Cards = gt->Cards;
    gq->FSum = gt->FSum;
    gq->EstIdxIO = gt->EstIdxIO;
    int16_t k = gt->CntAIdx;
    // The fetch comes first and the begin step right after it, because the begin step takes the
    // operator created last as the top of the plan.
    AddStep(p, ST_FETCH);
    AddStep(p, ST_BEGIN);
    if (k == 1) {
        g.spec->IdxScan = 1;
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Query has 1 Term and 1 Index");
        ApsTrcLevel(g.f, kGenSite, 10, __LINE__, "Define IndexScan M=05 B=20,120,40,41,129");
        AddStep(p, ST_IXSCAN, 0, gt->pAnd[0]);
        AddStep(p, ST_IXSCAN_FETCH);
    } else if (k == 2) {
        g.spec->BaseAnd = 1;
        // The AND may decide the result by itself only if its two indexes are credited with all
        // predicates of the query. Otherwise the fetched rows have to be compared, even if
        // Generate had settled on 1.
        int16_t opt = gt->pAnd[0]->CntDPred + gt->pAnd[1]->CntDPred == g.q->TotalPreds ? OPT_DECIDED : 0;
        if (!opt)
            gq->FullScan = 2;
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Query has 1 Term and 2 Indexes");
        ApsTrcLevel(g.f, kGenSite, 10, __LINE__, "Define Standard IxAND M=09 B=20,120,70,72,40,43,40,44,129");
        AddStep(p, ST_IXAND, opt);
        AddStep(p, ST_IXAND_FETCH);
        AddStep(p, ST_IXSCAN, 0, gt->pAnd[0]);
        AddStep(p, ST_IXSCAN_AND1);
        AddStep(p, ST_IXSCAN, 0, gt->pAnd[1]);
        AddStep(p, ST_IXSCAN_AND2);
    } else {
        g.spec->CascAnd = 1;
        // The same rule as for two indexes, using the term's sum, plus the mark that makes
        // CreAndOr treat these ANDs as a chain.
        int16_t opt = gt->CntAPred == g.q->TotalPreds ? OPT_DECIDED | OPT_CASCADE : OPT_CASCADE;
        if (opt == OPT_CASCADE)
            gq->FullScan = 2;
        gt->SubPlan.MaxStep = 0;
        CascadeList(&gt->SubPlan, gt, opt, ST_IXAND_FETCH);
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Query has 1 Term and %hd Indexes", k);
        ApsTrcLevel(g.f, kGenSite, 10, __LINE__,
                    " Define Cascade IxAND M=%hd B=20,120,121<ttt=70,72,40,44 I=70,73,40,44 "
                    "F=70,73,40,44,40,43>E=129",
                    gt->SubPlan.MaxStep);
        // The cascade is kept in the term's own list, so the main list stays at four steps however
        // many indexes are joined.
        AddStep(p, ST_NEST, 0, &gt->SubPlan);
    }
    AddStep(p, ST_RETURN);
}

void BaseOrShape(Gen& g, s_APS_GenTerm* t1, s_APS_GenTerm* t2)
{
    s_APS_GenQuery* gq = g.gq;
    s_APS_PlanDesc* p = &gq->Plan;
    // Each term is served by the first of its chosen indexes, the one with the fewest rows, even
    // if more were kept. That is why IndexShape has Fits count a single scan per term here.
    s_APS_GenIdx* a = t1->pAnd[0];
    s_APS_GenIdx* b = t2->pAnd[0];
    g.spec->BaseOr = 1;
    // The sum of both shares less their overlap, so rows in both terms count once. Shares of 0.1
    // and 0.2 give 0.3 - (0.02 + 0.005) = 0.275.
    gq->FSum = t1->FSum + t2->FSum - (t1->FSum * t2->FSum + kNudge);
    gq->Cards = CeilRows(g.NCard, gq->FSum);
    gq->EstIdxIO = t1->EstIdxIO + t2->EstIdxIO;
    // Only the credits of the two indexes actually used count, so predicates left to an index not
    // used here bring back the row comparison.
    if (a->CntDPred + b->CntDPred != g.q->TotalPreds)
        gq->FullScan = 2;
    ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Query has 2 Terms each with 1 Index");
    ApsTrcLevel(g.f, kGenSite, 10, __LINE__, " Define Standard IxOR M=09 B=20,120,60,62,40,45,40,46,129");
    AddStep(p, ST_FETCH);
    AddStep(p, ST_BEGIN);
    AddStep(p, ST_IXOR);
    AddStep(p, ST_IXOR_FETCH);
    AddStep(p, ST_IXSCAN, 0, a);
    AddStep(p, ST_IXSCAN_OR1);
    AddStep(p, ST_IXSCAN, 0, b);
    AddStep(p, ST_IXSCAN_OR2);
    AddStep(p, ST_RETURN);
}

// The step list of one term of an OR of term sub-plans: it feeds input 2 of
// its OR, or input 1 when it is the last term.
void TermSubPlan(Gen& g, s_APS_GenTerm* gt, int16_t termNo, bool last)
{
    s_APS_PlanDesc* p = &gt->SubPlan;
    p->MaxStep = 0;
    int16_t k = gt->CntAIdx;
    ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Term %hd has %hd Indexes", termNo, k);
    // The list has no return step: when it is used up, RunSteps goes back to the main list. Its
    // outermost operator links to the OR created last, so the main list must create that OR before
    // it nests this one.
    if (k == 1) {
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Term %hd subplan is IXSCAN", termNo);
        AddStep(p, ST_IXSCAN, 0, gt->pAnd[0]);
        AddStep(p, last ? ST_IXSCAN_OR1 : ST_IXSCAN_OR2);
    } else if (k == 2) {
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Term %hd subplan is Standard IXAND", termNo);
        // Compared with the term's own predicates, not the query's total, because this AND answers
        // for just one branch of the OR.
        AddStep(p, ST_IXAND, gt->CntAPred == gt->CntQPred ? OPT_DECIDED : 0);
        AddStep(p, last ? ST_IXAND_OR1 : ST_IXAND_OR2);
        AddStep(p, ST_IXSCAN, 0, gt->pAnd[0]);
        AddStep(p, ST_IXSCAN_AND1);
        AddStep(p, ST_IXSCAN, 0, gt->pAnd[1]);
        AddStep(p, ST_IXSCAN_AND2);
    } else {
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Term %hd subplan is Cascaded IXAND", termNo);
        int16_t opt = gt->CntAPred == gt->CntQPred ? OPT_DECIDED | OPT_CASCADE : OPT_CASCADE;
        CascadeList(p, gt, opt, last ? ST_IXAND_OR1 : ST_IXAND_OR2);
    }
}

void AndOrShape(Gen& g, s_APS_GenTerm** part, const int16_t* termNos, int m)
{
    s_APS_GenQuery* gq = g.gq;
    s_APS_PlanDesc* p = &gq->Plan;
    g.spec->AndOr = 1;
    gq->FSum = 0;
    gq->EstIdxIO = 0;
    for (int i = 0; i < m; ++i) {
        double f = part[i]->FSum;
        // Folds the terms in one at a time from 0, each time leaving out the overlap. Shares of
        // 0.1, 0.2 and 0.3 give 0.095, then 0.271, then about 0.485.
        gq->FSum = gq->FSum + f - (gq->FSum * f + kNudge);
        gq->EstIdxIO += part[i]->EstIdxIO;
        // Must know which term is last: the innermost OR has two term inputs, and the last term
        // takes input 1, where the other ORs hold the next OR of the chain.
        TermSubPlan(g, part[i], termNos[i], i == m - 1);
    }
    gq->Cards = CeilRows(g.NCard, gq->FSum);
    AddStep(p, ST_FETCH);
    AddStep(p, ST_BEGIN);
    AddStep(p, ST_IXOR, OPT_CASCADE);
    AddStep(p, ST_IXOR_FETCH);
    AddStep(p, ST_NEST, 0, &part[0]->SubPlan);
    // For m terms there are m - 1 ORs. With three, the first OR takes term 1 as input 2 and the
    // second OR as input 1; the second OR takes term 2 as input 2 and term 3 as input 1. The new
    // OR is linked into the chain before its term list runs.
    for (int i = 1; i < m - 1; ++i) {
        AddStep(p, ST_IXOR, OPT_CASCADE);
        AddStep(p, ST_IXOR_OR1);
        AddStep(p, ST_NEST, 0, &part[i]->SubPlan);
    }
    AddStep(p, ST_NEST, 0, &part[m - 1]->SubPlan);
    AddStep(p, ST_RETURN);
    ApsTrcLevel(g.f, kGenSite, 10, __LINE__,
                "Define Cascaded IxOR M=%hd B=20,120,60,62,121<ttt>I=60,63,121<ttt>F=121<ttt>E=129 "
                "<IXS=40,46>||<AND=70,76,40,43,40,44>||<CAND=70,76,40,44 I=70,73,40,44 F=70,73,40,44,40,43>",
                p->MaxStep);
}

// Index shapes need room: at most 16 index scans in a plan and 64 steps in
// the main list. A query beyond that is answered by the table scan.
bool Fits(s_APS_GenTerm** terms, int n, bool firstOnly)
{
    int scans = 0;
    for (int i = 0; i < n; ++i)
        scans += firstOnly ? 1 : terms[i]->CntAIdx;
    // 3 * n + 1 is the exact length of the main list AndOrShape builds: 10 steps for three terms.
    // The shapes for one or two terms have short fixed main lists.
    return scans <= APS_MAX_SCANS && 3 * n + 1 <= APS_MAX_STEPS;
}

// Chooses the plan shape over the usable terms; false leaves the table scan.
bool IndexShape(Gen& g)
{
    s_APS_GenTerm* usable[APS_MAX_STEPS];
    s_APS_GenTerm* part[APS_MAX_STEPS];
    int16_t partNo[APS_MAX_STEPS];
    int u = 0, m = 0;
    int16_t termNo = 0;
    for (s_APS_GenTerm* gt = g.gq->pTerm; gt; gt = gt->pNext) {
        ++termNo;
        if (gt->UnKnown || gt->CntAIdx == 0)
            g.unknownTerm = true;
        if (gt->CntAIdx == 0)
            continue;
        // Guards all three arrays, because part and partNo never hold more entries than usable.
        if (u == APS_MAX_STEPS)
            return false;
        usable[u++] = gt;
        // When a single row is tested and there is no file handle, a term with uncovered
        // predicates cannot be settled by reading the row, so it is kept out of the OR. It still
        // counts as usable for choosing the shape below.
        if (g.testRowNoXF && gt->UnKnown)
            continue;
        part[m] = gt;
        partNo[m++] = termNo;
    }
    // Fits is asked before a shape writes anything, so a refusal leaves the plan and the result
    // flags as StartPlan set them and the table scan can still be built.
    if (u == 1)
        return Fits(usable, 1, false) ? (OneTermShape(g, usable[0]), true) : false;
    if (u == 2)
        return Fits(usable, 2, true) ? (BaseOrShape(g, usable[0], usable[1]), true) : false;
    ApsTrcLevel(g.f, kGenSite, 10, __LINE__, "Computing Cascaded Index Or Term subplans");
    ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Query has %hd usable Terms", static_cast<int16_t>(u));
    termNo = 0;
    for (s_APS_GenTerm* gt = g.gq->pTerm; gt; gt = gt->pNext) {
        ++termNo;
        if (gt->CntAIdx > 0 && g.testRowNoXF && gt->UnKnown)
            ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Term %hd is Unknown for Test Row No XF", termNo);
    }
    // An OR needs two inputs: a single term taking part is planned alone.
    if (m == 0)
        return false;
    if (m == 1)
        return Fits(part, 1, false) ? (OneTermShape(g, part[0]), true) : false;
    if (!Fits(part, m, false))
        return false;
    AndOrShape(g, part, partNo, m);
    return true;
}

// ---- running the step lists ------------------------------------------------------------------------------

void NewOperator(Gen& g, s_APE_Operator* op, int32_t ident, APS_OperFunc exec)
{
    op->Ident = ident;
    op->pExec = exec;
    // The count goes into the plan's total, and the current operator is what a begin step picks up
    // next.
    ++g.gq->TotOpers;
    g.gq->pPlanCurOper = op;
}

int16_t CreTbScan(Gen& g)
{
    // A plan that is to deliver record numbers only is not served by a table scan, so this ends
    // the whole generation with its own error code.
    if (g.spec->RidScan)
        return APSERR_PLAN_GEN_NORID;
    void* blk = nullptr;
    // The row buffer lies directly behind the operator in the same allocation. The saved length is
    // used because the one in the table entry may have been cleared by FindTable.
    uint32_t len = static_cast<uint32_t>(g.rowLen);
    if (int16_t rc = PlanAlloc(g, sizeof(s_APE_TbScan) + static_cast<uint64_t>(len), &blk))
        return rc;
    auto* t = static_cast<s_APE_TbScan*>(blk);
    NewOperator(g, &t->OpId, APS_OPER_TBSCAN, APS_ApeOper_TblScan);
    t->pTblObj = g.qt;
    t->hXF = g.conn->hXF;
    t->hXFTable = g.qt->hXFTable;
    t->TblId = g.qt->TblId;
    t->XFBuffLen = len;
    t->FullRow = 1;
    t->RowComp = g.q->TotalPreds >= 1;
    t->TestRow = g.spec->TestRow;
    g.spec->XFTbl = 1;
    ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "CRE-TBSCAN TblId=%ld BuffLen=%ld RowComp=%c ReqXFTbl=T",
                static_cast<long>(t->TblId), static_cast<long>(t->XFBuffLen), TF(t->RowComp));
    return KQT_SUCCESS;
}

// Creates the top operator of an index plan. FullScan and unknownTerm must have their final values
// by now, which holds because the shape is complete before any step runs.
int16_t CreFetch(Gen& g, void* rowDesc)
{
    bool rid = g.spec->RidScan;
    // For record numbers only, 4 bytes of buffer are enough, and the table handle and id are left
    // unset because no row is read into it.
    uint32_t len = rid ? 4 : static_cast<uint32_t>(g.rowLen);
    void* blk = nullptr;
    if (int16_t rc = PlanAlloc(g, sizeof(s_APE_Fetch) + static_cast<uint64_t>(len), &blk))
        return rc;
    auto* f = static_cast<s_APE_Fetch*>(blk);
    NewOperator(g, &f->OpId, APS_OPER_FETCH, APS_ApeOper_Fetch);
    f->pRowDesc = rowDesc;
    f->pTblObj = g.qt;
    f->XFBuffLen = len;
    if (rid) {
        f->RidScan = 1;
    } else {
        f->hXF = g.conn->hXF;
        f->hXFTable = g.qt->hXFTable;
        f->TblId = g.qt->TblId;
    }
    bool full = g.gq->FullScan == 2;
    f->FullRow = 1;
    f->RowComp = full;
    f->TestRow = g.spec->TestRow;
    f->Unknown = g.unknownTerm;
    if (full)
        g.spec->XFTbl = 1;
    g.spec->DtFetch = 1;
    g.fetch = f;
    ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "CRE-FETCH TblId=%ld BuffLen=%ld RowComp=%c TestRow=%c ReqXFTbl=%c",
                static_cast<long>(f->TblId), static_cast<long>(f->XFBuffLen), TF(f->RowComp), TF(f->TestRow),
                TF(full));
    return KQT_SUCCESS;
}

// A comparison block of a tie predicate, its values behind it. The value
// area holds at least one key column length per value, so a scan that
// steps through the values by the key length stays inside it.
int16_t CmpBlock(Gen& g, const s_APS_TiePred* t, const s_APS_IxmIdx* idx, s_APE_CmpBlk** out)
{
    const s_IdxKeyCol& kc = idx->KeyColDef[t->SeqNo];
    // Three nullable 4-byte values take 15 bytes, but with a key length of 8 the area becomes 24.
    // The values are copied at the stride of the tie record, from the start of the area.
    int64_t room = static_cast<int64_t>(t->MaxVal) * kc.KeyLen;
    int64_t area = room > t->ValSetSize ? room : t->ValSetSize;
    void* blk = nullptr;
    if (int16_t rc = PlanAlloc(g, sizeof(s_APE_CmpBlk) + static_cast<uint64_t>(area), &blk))
        return rc;
    auto* c = static_cast<s_APE_CmpBlk*>(blk);
    c->ColNo = t->ColNo;
    c->SeqNo = t->SeqNo;
    c->KeyOffset = kc.KeyOffset;
    c->KeyLen = kc.KeyLen;
    c->ValLen = t->ValLen;
    c->MaxVal = t->MaxVal;
    c->RelOp = t->RelOp;
    c->LikeEsc = t->LikeEsc;
    c->BegExc = t->BegExc;
    c->EndExc = t->EndExc;
    c->Escape = t->Escape;
    c->Nulls = t->Nulls;
    // Left off for the list and range operators and for codes from APS_OP_NOTIN up. The test
    // depends on how the operator codes are ordered.
    c->MemCmp = t->RelOp < APS_OP_NOTIN && t->RelOp != APS_OP_IN && t->RelOp != APS_OP_BETWEEN;
    c->pVal = reinterpret_cast<uint8_t*>(c + 1);
    c->pValArea = c->pVal;
    c->ValRoom = static_cast<int32_t>(area);
    std::memcpy(c->pVal, t->pVal, static_cast<size_t>(t->ValSetSize));
    *out = c;
    return KQT_SUCCESS;
}

int CountTies(const s_APS_GenIdx* x)
{
    // Has to visit exactly the ties that CreIxScan turns into comparison blocks, as the count sets
    // the size of its element array.
    int n = 0;
    for (int k = 0; k < APS_MAX_KEYCOLS; ++k) {
        if (x->pDelm[k])
            ++n;
        for (const s_APS_TiePred* t = x->pSarg[k]; t; t = t->pNext)
            ++n;
    }
    return n;
}

int16_t CreIxScan(Gen& g, s_APS_GenIdx* x)
{
    // Checked before anything is allocated, as each scan takes one place in pPredLoc, an array of
    // fixed size.
    if (!x || g.spec->CntPredLoc >= APS_MAX_SCANS)
        return APSERR_PLAN_STEP_ID;
    s_APS_IxmIdx* idx = x->pIIdx;
    void* blk = nullptr;
    if (int16_t rc = PlanAlloc(g, sizeof(s_APE_IxScan), &blk))
        return rc;
    auto* s = static_cast<s_APE_IxScan*>(blk);
    NewOperator(g, &s->OpId, APS_OPER_IXSCAN, APS_ApeOper_IdxScan);
    s->pIdxObj = idx;
    s->pTblObj = g.qt;
    s->ScanId = ++g.cntScan;
    s->TermValid = x->TermValid;
    s->BegIdx = x->BegIdx;
    s->EndIdx = x->EndIdx;
    int n = CountTies(x);
    // The locator pairs each query predicate with the comparison block made for it, so a block can
    // be found again from its predicate. The element array follows the header and is sized by
    // CountTies.
    if (int16_t rc = PlanAlloc(g, sizeof(s_APE_Pred_Loc) + n * sizeof(s_Pred_Loc_Ele), &blk))
        return rc;
    auto* loc = static_cast<s_APE_Pred_Loc*>(blk);
    loc->ScanId = s->ScanId;
    for (int k = 0; k < APS_MAX_KEYCOLS; ++k) {
        if (!x->pDelm[k])
            continue;
        s_APE_CmpBlk* c = nullptr;
        if (int16_t rc = CmpBlock(g, x->pDelm[k], idx, &c))
            return rc;
        // KeyRange has left bounds only on the leading columns of the range, so the entries are
        // filled from 0 without gaps and CntIKeys equals the number of bounded key columns.
        s->pIKeys[k] = c;
        ++s->CntIKeys;
        loc->Ele[loc->PredCnt++] = {x->pDelm[k]->pOwnPred, c};
    }
    for (int k = 0; k < APS_MAX_KEYCOLS; ++k) {
        for (const s_APS_TiePred* t = x->pSarg[k]; t; t = t->pNext) {
            s_APE_CmpBlk* c = nullptr;
            if (int16_t rc = CmpBlock(g, t, idx, &c))
                return rc;
            c->ISarg = 1;
            // Adding at the front reverses a list that was itself built from the front, so the
            // tests end up in the order in which TryIndex and KeyRange added them.
            c->pNext = s->pISarg[k];
            s->pISarg[k] = c;
            ++s->CntISarg;
            loc->Ele[loc->PredCnt++] = {t->pOwnPred, c};
        }
    }
    g.spec->pPredLoc[g.spec->CntPredLoc++] = loc;
    g.spec->IXIdx = 1;
    g.curScan = s;
    ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "CRE-IXSCAN Index=%s TermValid=%c IKeys=%hd ISarg=%hd ReqIXIdx=T",
                idx->Name, TF(s->TermValid), s->CntIKeys, s->CntISarg);
    return KQT_SUCCESS;
}

int16_t CreAndOr(Gen& g, bool isOr, int16_t opts)
{
    // AND and OR operators share one record layout, so a single routine creates both; they differ
    // in the function called, the size of the map and the anchor.
    void* blk = nullptr;
    if (int16_t rc = PlanAlloc(g, sizeof(s_APE_IxAND), &blk))
        return rc;
    auto* a = static_cast<s_APE_IxAND*>(blk);
    bool full = g.gq->FullScan == 2;
    a->Cascade = (opts & OPT_CASCADE) != 0;
    g.spec->IXIdx = 1;
    if (full)
        g.spec->XFTbl = 1;
    if (isOr) {
        NewOperator(g, &a->OpId, APS_OPER_IXOR, APS_ApeOper_IdxOR);
        a->HashSize = static_cast<uint32_t>(g.OMap);
        g.curOr = a;
        // Only the first operator of a chain sets the anchor here. Later ones find it taken and
        // are hung below it by ChainLink, which then moves the anchor on.
        if (a->Cascade && !g.orAnchor)
            g.orAnchor = a;
        // The count is raised inside this argument list and BitMapStorage needs it, so the
        // increment has to survive any change to the trace call.
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "CRE_IXOR%hd HashMap=%ld Cascade=%c ReqIX=T ReqXF=%c", ++g.cntOr,
                    static_cast<long>(a->HashSize), TF(a->Cascade), TF(full));
    } else {
        NewOperator(g, &a->OpId, APS_OPER_IXAND, APS_ApeOper_IdxAND);
        a->HashSize = static_cast<uint32_t>(g.AMap);
        a->TermValid = (opts & OPT_DECIDED) != 0;
        g.curAnd = a;
        if (a->Cascade && !g.andAnchor)
            g.andAnchor = a;
        // As with the OR, the trace argument itself raises the count that BitMapStorage reads.
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__,
                    "CRE-IXAND%hd HashMap=%ld TermValid=%c Cascade=%c ReqIX=T ReqXF=%c", ++g.cntAnd,
                    static_cast<long>(a->HashSize), TF(a->TermValid), TF(a->Cascade), TF(full));
    }
    return KQT_SUCCESS;
}

// Sets one input pointer; a step without the operators it links is a fault
// of the step list.
int16_t Link(Gen& g, s_APE_Operator** into, void* from, const char* text, const s_APE_IxScan* scan)
{
    // The source comes as an untyped pointer and is stored as an operator, which needs OpId to be
    // the first member of each operator record. A null on either side means a link step ran before
    // the step that creates its operator.
    if (!into || !from)
        return APSERR_PLAN_STEP_ID;
    *into = static_cast<s_APE_Operator*>(from);
    if (scan)
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "%s Index=%s", text, scan->pIdxObj->Name);
    else
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "%s", text);
    return KQT_SUCCESS;
}

template <class T>
s_APE_Operator** Input(T* op, s_APE_Operator* T::*member)
{
    // Gives null for a missing operator instead of an address computed from null, so Link can
    // report it.
    return op ? &(op->*member) : nullptr;
}

// Links the current operator into the anchor of its chain, which it becomes.
int16_t ChainLink(Gen& g, s_APE_IxAND*& anchor, s_APE_IxAND* cur, s_APE_Operator* s_APE_IxAND::*input,
                  const char* text)
{
    // The anchor moves only after a successful link. For the second AND of a cascade it is still
    // the first one: the second becomes the input of the first and then waits as anchor for the
    // third.
    if (int16_t rc = Link(g, Input(anchor, input), cur, text, nullptr))
        return rc;
    anchor = cur;
    return KQT_SUCCESS;
}

int16_t RunStep(Gen& g, const s_PlanSteps& st, bool* known)
{
    *known = true;
    // The operators that a new scan feeds are simply the AND and OR created last, which is why
    // each list creates the parent before its inputs.
    s_APE_IxAND* scanAnd = g.curAnd;
    s_APE_IxOR* scanOr = g.curOr;
    switch (st.Id) {
    case ST_TBSCAN:
        return CreTbScan(g);
    case ST_FETCH:
        return CreFetch(g, st.pIData);
    case ST_IXSCAN:
        return CreIxScan(g, static_cast<s_APS_GenIdx*>(st.pIData));
    case ST_IXSCAN_FETCH:
        return Link(g, Input(g.fetch, &s_APE_Fetch::pSrcData), g.curScan, "SET-IXSCAN_FETCH", g.curScan);
    case ST_IXSCAN_AND1:
        return Link(g, Input(scanAnd, &s_APE_IxAND::pSrcData1), g.curScan, "SET-IXSCAN_IXAND1", g.curScan);
    case ST_IXSCAN_AND2:
        return Link(g, Input(scanAnd, &s_APE_IxAND::pSrcData2), g.curScan, "SET-IXSCAN_IXAND2", g.curScan);
    case ST_IXSCAN_OR1:
        return Link(g, Input(scanOr, &s_APE_IxOR::pSrcData1), g.curScan, "SET-IXSCAN_IXOR1", g.curScan);
    case ST_IXSCAN_OR2:
        return Link(g, Input(scanOr, &s_APE_IxOR::pSrcData2), g.curScan, "SET-IXSCAN_IXOR2", g.curScan);
    case ST_IXOR:
        return CreAndOr(g, true, st.Opts);
    case ST_IXOR_FETCH:
        return Link(g, Input(g.fetch, &s_APE_Fetch::pSrcData), g.curOr, "SET-IXOR_FETCH", nullptr);
    case ST_IXOR_OR1:
        return ChainLink(g, g.orAnchor, g.curOr, &s_APE_IxOR::pSrcData1, "SET-IXOR_IXOR1");
    case ST_IXOR_OR2:
        return ChainLink(g, g.orAnchor, g.curOr, &s_APE_IxOR::pSrcData2, "SET-IXOR_IXOR2");
    case ST_IXAND:
        return CreAndOr(g, false, st.Opts);
    case ST_IXAND_FETCH:
        return Link(g, Input(g.fetch, &s_APE_Fetch::pSrcData), g.curAnd, "SET-IXAND_FETCH", nullptr);
    case ST_IXAND_AND1:
        return ChainLink(g, g.andAnchor, g.curAnd, &s_APE_IxAND::pSrcData1, "SET-IXAND_IXAND1");
    case ST_IXAND_AND2:
        return ChainLink(g, g.andAnchor, g.curAnd, &s_APE_IxAND::pSrcData2, "SET-IXAND_IXAND2");
    case ST_IXAND_OR1:
        return Link(g, Input(scanOr, &s_APE_IxOR::pSrcData1), g.curAnd, "SET-IXAND_IXOR1", nullptr);
    case ST_IXAND_OR2:
        return Link(g, Input(scanOr, &s_APE_IxOR::pSrcData2), g.curAnd, "SET-IXAND_IXOR2", nullptr);
    case ST_BEGIN:
        // Needs an operator to exist already. A later begin step would replace the top of the plan
        // with whatever was created last.
        if (!g.gq->pPlanCurOper)
            return APSERR_PLAN_STEP_ID;
        g.gq->pPlan1stOper = g.gq->pPlanCurOper;
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "SET-PLAN_BEGIN");
        return KQT_SUCCESS;
    default:
        *known = false;
        return KQT_SUCCESS;
    }
}

// The bit maps the plan's RID-list operators need at run time, kept within
// the caller's limit.
void BitMapStorage(Gen& g)
{
    s_APE_Return* spec = g.spec;
    // However long a cascade is, at most two AND maps are counted.
    int64_t ands = g.cntAnd >= 2 ? 2 : g.cntAnd;
    int64_t need = (g.cntOr ? g.OMap : 0) + ands * g.AMap;
    // Example: 1000000 rows, one OR and three ANDs need 125000 + 2 * 250000 = 625000 bytes. With a
    // limit of 300000 the locators take 32 + 128, and the remaining 299840 bytes over 3 maps give
    // AO16K 6, the whole 16384-byte blocks per map.
    int64_t limit = ApsEnvCB(spec)->MaxBitMapBuffers;
    if (need > limit) {
        spec->AndOrMax = 1;
        need = limit;
        spec->OFLoc = g.cntOr ? static_cast<uint32_t>(g.OLoc) : 0;
        spec->AFLoc = g.cntAnd ? static_cast<uint32_t>(g.ALoc) : 0;
        int64_t andLocs = ands * g.ALoc;
        int64_t maps = (g.cntOr ? 1 : 0) + ands;
        int64_t room = need - spec->OFLoc - andLocs;
        // Room can be zero or negative when the limit is smaller than the locators alone; the
        // result is then 0 blocks rather than a huge unsigned number.
        spec->AO16K = room > 0 && maps > 0 ? static_cast<uint32_t>(room / maps / kBitMapBlock) : 0;
    }
    // The scan storage is added once, not per scan. In the example above the total is 12288 +
    // 300000 = 312288.
    int64_t dyn = (g.cntScan ? kScanStg : 0) + need;
    spec->DynStg = dyn > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(dyn);
}

int16_t Complete(Gen& g)
{
    s_APE_Return* spec = g.spec;
    s_APS_GenQuery* gq = g.gq;
    // Without a begin step in the list there is no operator to start the plan with, so nothing is
    // filled in.
    if (!gq->pPlan1stOper)
        return APSERR_PLAN_STEP_ID;
    spec->pStmt = g.stmt;
    spec->pQuery = g.q;
    std::memcpy(spec->Valid, APS_PLAN_VALID, sizeof spec->Valid);
    // One more than the operators created, for the return record itself.
    spec->TotOpers = gq->TotOpers + 1;
    spec->hCompRow = nullptr;
    spec->CompFunc = nullptr;
    spec->pCBuffer = nullptr;
    spec->CBuffLen = 0;
    spec->p1stStep = gq->pPlan1stOper;
    spec->RowCnt = 0;
    spec->Cards = gq->Cards;
    spec->FSum = gq->FSum;
    // An index plan is charged all blocks of the table here, while a table scan keeps the figure
    // divided by PT from its shape.
    if (!g.tblScan)
        gq->EstTblIO = g.TCard;
    spec->EstTblIO = gq->EstTblIO;
    spec->ActTblIO = gq->EstTblIO;
    spec->EstIdxIO = gq->EstIdxIO;
    // Each expected row weighs about a third of a block read. A table scan of 1000 rows and 100
    // blocks at 100 percent costs 330 + 0 + 1 + 0.005 = 331.005.
    gq->Cost = spec->Cards * kRowWeight + spec->EstIdxIO + spec->EstTblIO + kNudge;
    spec->Cost = gq->Cost;
    spec->ActIdxIO = 0;
    spec->LastRRN = 0;
    spec->RestartId = 0;
    spec->Status = 0;
    // The run-time state starts over here, together with the counters above, so a statement
    // planned again does not begin with the position or errors of an earlier run.
    spec->Open = spec->Eod = spec->Err = spec->TermReq = spec->Restart = spec->SentStat = 0;
    spec->RowComp = gq->FullScan == 2;
    BitMapStorage(g);
    spec->TotStg = gq->TotStg;
    TraceControls(g, "", __LINE__);
    ApsTrcLevel(g.f, kGenSite, 10, __LINE__,
                "CRE-RETURN BldStg=%-7.7ld DynStg=%-7.7ld Steps=%-3.3ld Opers=%-3.3ld RowComp=%c IXMIdx=%c "
                "XFMTbl=%c AndOrMax=%c Cards=%-7.7ld F=%-4.2f Cost=%-7.2f EstTblIO=%ld EstIdxIO=%ld",
                static_cast<long>(spec->TotStg), static_cast<long>(spec->DynStg), static_cast<long>(gq->TotSteps),
                static_cast<long>(spec->TotOpers), TF(spec->RowComp), TF(spec->IXIdx), TF(spec->XFTbl),
                TF(spec->AndOrMax), static_cast<long>(spec->Cards), spec->FSum, spec->Cost,
                static_cast<long>(spec->EstTblIO), static_cast<long>(spec->EstIdxIO));
    return KQT_SUCCESS;
}

// Runs the main list and, through nest steps, the lists of the terms, using an explicit stack. The
// one way to succeed is to reach the return step.
int16_t RunSteps(Gen& g)
{
    s_APS_GenQuery* gq = g.gq;
    gq->pCurrPlan = &gq->Plan;
    gq->CntNest = 0;
    for (;;) {
        s_APS_PlanDesc* p = gq->pCurrPlan;
        // NextStep moves on before the step runs. After a nested list ends, the outer list
        // therefore continues behind its nest step instead of running it again.
        p->PrevStep = p->NextStep++;
        bool known = false;
        if (p->PrevStep < p->MaxStep) {
            const s_PlanSteps& st = p->Step[p->PrevStep];
            ++gq->TotSteps;
            p->CurOid = st.Id;
            if (st.Id == ST_RETURN)
                return Complete(g);
            if (st.Id == ST_NEST) {
                if (gq->CntNest >= APS_MAX_NEST)
                    return APSERR_PLAN_MAX_NEST;
                if (!st.pIData)
                    return APSERR_PLAN_NEST_PUSH;
                gq->NestPlan[gq->CntNest++] = p;
                gq->pCurrPlan = static_cast<s_APS_PlanDesc*>(st.pIData);
                // A nested list is started from its first step here, whereas the main list goes on
                // from the position it came with, which must be 0.
                gq->pCurrPlan->PrevStep = gq->pCurrPlan->NextStep = 0;
                g.andAnchor = nullptr;   // each term's AND chain has its own anchor
                ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "SET-NEST_PLAN NestCnt=%hd",
                            static_cast<int16_t>(gq->CntNest));
                continue;
            }
            if (int16_t rc = RunStep(g, st, &known))
                return rc;
            if (known)
                continue;
        }
        // The list is used up (or holds an unknown step): back to the list
        // that ran it.
        if (gq->CntNest == 0)
            return APSERR_PLAN_STEP_ID;
        // Popping is the normal end of a term's list, which has no return step of its own. In the
        // main list the same event is an error, because nothing is left to return to.
        s_APS_PlanDesc* up = gq->NestPlan[--gq->CntNest];
        gq->NestPlan[gq->CntNest] = nullptr;
        if (!up)
            return APSERR_PLAN_NEST_POP;
        gq->pCurrPlan = up;
    }
}

// ---- the generator ------------------------------------------------------------------------------------------

void StartPlan(Gen& g)
{
    s_APE_Return* spec = g.spec;
    // Clears what an earlier plan may have left in the statement's result record. The counters and
    // the term list of the query record are not reset, and later code adds to them, so that record
    // has to arrive zeroed.
    spec->TblScan = spec->DtFetch = spec->IdxScan = spec->BaseAnd = spec->CascAnd = 0;
    spec->BaseOr = spec->CascOr = spec->AndOr = 0;
    spec->IXIdx = spec->XFTbl = spec->AndOrMax = 0;
    spec->CntPredLoc = 0;
    std::memset(spec->pPredLoc, 0, sizeof spec->pPredLoc);
    g.gq->FSum = 0;
    g.gq->Plan.MaxStep = 0;
    // Starts from the cautious setting, comparing the rows, until the index evaluation shows it is
    // not needed.
    g.gq->FullScan = 2;
}

int16_t Generate(Gen& g)
{
    // The order of the calls matters: the query is checked, then defaults are set, then the index
    // file's figures replace them, and only then are terms evaluated. Any doubt about the indexes
    // leads to the table scan, while a malformed query or failed allocation ends with an error.
    if (int16_t rc = CheckQuery(g))
        return rc;
    StartPlan(g);
    s_APS_IxmHdr* ix = g.conn->pIxBlk;
    if (ix)
        ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Index File Name=%s BuildTime=%ld", ix->FileName,
                    static_cast<long>(ix->BuildTime));
    ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "Query Inputs Terms=%hd Preds=%hd", g.q->TotalTerms, g.q->TotalPreds);
    QueryControls(g);
    s_APS_GenQuery* gq = g.gq;
    g.testRowNoXF = g.spec->TestRow && !g.conn->hXF;
    bool indexed = false;
    if (ix && g.q->TotalPreds != 0) {
        // Done before FindTable and EvalTerms, which alter the query and follow its chains without
        // limits. A plan that uses no index file does not look at the predicates, so it skips this
        // check.
        if (int16_t rc = CheckTerms(g))
            return rc;
    }
    if (ix && g.q->TotalPreds != 0 && FindTable(g)) {
        if (int16_t rc = EvalTerms(g))
            return rc;
        // True when at least one term is fully covered by indexes. Testing a single row without a
        // file handle needs that, since no other term could be settled.
        bool known = gq->CntKTerm < gq->CntTerm;
        if (!g.overflow && gq->CntUPred != 0 && (known || !g.testRowNoXF)) {
            Pass1(g);
            ApsTrcLevel(g.f, kGenSite, 12, __LINE__, "TermEval2 - Terms=%hd UTerm=%hd", gq->CntTerm, gq->CntUTerm);
            // Normally every OR-term must have an index, because rows matching only a term without
            // one would be missed. The single-row test without a file handle accepts fewer terms;
            // IndexShape records this in unknownTerm, which goes to the fetch.
            if (gq->CntUTerm != 0 && (gq->CntTerm == gq->CntUTerm || g.testRowNoXF)) {
                ChooseIndexes(g);
                // Rows need no comparison only if every predicate of the query is covered and no
                // discarded index left one open. The shapes may still raise this to 2, but do not
                // lower it.
                gq->FullScan = gq->CntUPred == g.q->TotalPreds && !g.undecided ? 1 : 2;
                indexed = IndexShape(g);
            }
        }
    }
    // Covers every way out above: no index file, no predicates, table not found, too many
    // candidates, uncovered terms or a shape that does not fit.
    if (!indexed)
        TableScanShape(g);
    return RunSteps(g);
}

}  // namespace

bool ApsEnoughValues(uint8_t op, int16_t n)
{
    // The lower limit that lets later code read the values without testing the count: ranges read
    // two, null tests none, the other operators at least one. The optional escape of a LIKE is not
    // demanded here.
    switch (op) {
    case APS_OP_BETWEEN:
    case APS_OP_NOTBETWEEN:
        return n >= 2;
    case APS_OP_ISNULL:
    case APS_OP_NOTNULL:
        return true;
    default:
        return n >= 1;
    }
}

int16_t APS_GenPlan(s_APS_EnvrBlk* /*env*/, s_APS_ConnBlk* conn, s_APS_StmtBlk* stmt, s_APSEnvCB* /*envCB*/,
                    s_APS_GenQuery* gq, s_APSQry_Hdr* query)
{
    s_Env_Frame f;
    // The frame is opened before any tracing and closed on the single way out, so everything in
    // between has to reach the end of the function; there is no early return.
    envgfloc()->EnvKnlFrmPro(&f, KQT_COMP_APS);
    if (KqtTrcEntryOn(&f))
        KqtTrc(&f, kGenSite, "STDE", __LINE__, "Entered");
    ERR_XcptRec rec{};
    KqtGuardLink(&f, &rec, kGenSite.Func);
    // Value-initialised, so all counters, anchors and flags start at zero or null. The helpers
    // depend on that, for example CreAndOr when it looks for an anchor.
    Gen g{};
    g.f = &f;
    g.conn = conn;
    g.stmt = stmt;
    g.gq = gq;
    g.q = query;
    g.spec = &stmt->Spec;
    int16_t rc;
    try {
        // Exceptions end here and become a return code, so none leaves the function with the guard
        // record, a local variable, still linked.
        rc = Generate(g);
    } catch (...) {
        rec.Line = __LINE__;
        errgfloc()->ErrRetryMgr(nullptr, &rec);
        rc = APSERR_EXCEPTION;
    }
    KqtGuardUnlink(&f, &rec);
    // The code is stored in the frame as well as returned, and this happens before the frame is
    // closed.
    f.FcA_RetData.RetCode = rc;
    if (rc != KQT_SUCCESS)
        KqtTrc(&f, kGenSite, "EXCP", __LINE__, "Failed rc=%hd Qry=%p", rc, static_cast<void*>(gq));
    else if (KqtTrcExitOn(&f))
        KqtTrc(&f, kGenSite, "STDX", __LINE__, "Success");
    envgfloc()->EnvKnlFrmEpi(&f, KQT_COMP_APS);
    return rc;
}

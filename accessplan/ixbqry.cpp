// ixbqry - query records with values as key images, and their evaluation
// over rows of a row file by the comparison rules the index scan applies to
// index entries (the brute-force answer tests compare against, and the row
// comparison of `vym query`).
#include "ixb.h"

#include <cstring>

namespace ixb {

// ---- the query record ---------------------------------------------------------------------

Query::Query()
{
    tbl.TblId = 1;
    tbl.pDBAliasName = "VYM";
    tbl.pCreatorID = "VYM";
    tbl.pTableName = "ROWS";
}

Query& Query::Term()
{
    terms_.emplace_back();
    preds_.emplace_back();
    return *this;
}

Query& Query::Pred(int16_t col, uint8_t op, std::vector<std::vector<uint8_t>> values, uint8_t lowIncl,
                   uint8_t highIncl)
{
    if (terms_.empty())
        Term();
    ptrs_.emplace_back();
    std::vector<const void*>& ptrs = ptrs_.back();
    int16_t valLen = values.empty() ? 0 : static_cast<int16_t>(values[0].size());
    for (std::vector<uint8_t>& v : values) {
        values_.push_back(std::move(v));
        values_.back().reserve(1);   // an empty value (LIKE '') still has an address
        ptrs.push_back(values_.back().data());
    }
    s_APSQry_Pred p{};
    p.Sargable = 1;
    p.RelOp = op;
    s_SargablePred& s = p.PredType.sarg;
    s.ColNum = col;
    s.BetweenVal1Inclusive = lowIncl;
    s.BetweenVal2Inclusive = highIncl;
    s.ValLen = valLen;
    s.NumValues = static_cast<int16_t>(ptrs.size());
    s.pValue = ptrs.empty() ? nullptr : ptrs.data();
    s.pTbl = &tbl;
    preds_.back().push_back(p);
    return *this;
}

Query& Query::Table(int32_t tblId, void* hXFTable, int32_t rowLen)
{
    tbl.TblId = tblId;
    tbl.hXFTable = hXFTable;
    tbl.XFMRowLen = rowLen;
    return *this;
}

s_APSQry_Hdr* Query::Get()
{
    int preds = 0;
    for (size_t t = 0; t < terms_.size(); ++t) {
        std::deque<s_APSQry_Pred>& ps = preds_[t];
        for (size_t i = 0; i < ps.size(); ++i)
            ps[i].pNext = i + 1 < ps.size() ? &ps[i + 1] : nullptr;
        preds += static_cast<int>(ps.size());
        terms_[t].p1stPred = ps.empty() ? nullptr : &ps[0];
        terms_[t].pNext = t + 1 < terms_.size() ? &terms_[t + 1] : nullptr;
    }
    hdr_.pTableList = &tbl;
    hdr_.p1stTerm = terms_.empty() ? nullptr : &terms_[0];
    hdr_.TotalPreds = static_cast<int16_t>(preds);
    hdr_.TotalTerms = static_cast<int16_t>(terms_.size());
    return &hdr_;
}

void Query::ResetSargable()
{
    for (auto& ps : preds_)
        for (auto& p : ps)
            if (p.Sargable)
                p.Sargable = 1;
}

s_APSQry_Pred* Query::PredAt(int term, int pred) { return &preds_[term][pred]; }

int16_t Query::ValueLen(int term, int pred) { return preds_[term][pred].PredType.sarg.ValLen; }

// ---- LIKE, as a table of (string position, pattern position) ----------------------------------

namespace {

struct Tok {
    int kind;   // 0 a byte, 1 '_', 2 '%'
    uint8_t byte;
};

// The tokens of `pat` into `t`.
void Tokens(const uint8_t* pat, int32_t m, uint8_t esc, std::vector<Tok>& t)
{
    t.clear();
    for (int32_t j = 0; j < m; ++j) {
        if (esc && pat[j] == esc) {
            t.push_back({0, j + 1 < m ? pat[j + 1] : uint8_t{0}});
            ++j;
        } else {
            t.push_back({pat[j] == '%' ? 2 : pat[j] == '_' ? 1 : 0, pat[j]});
        }
    }
}

}  // namespace

bool LikeMatches(const uint8_t* str, int32_t len, const uint8_t* pat, int32_t patLen, uint8_t esc)
{
    int32_t m = 0;
    while (m < patLen && pat[m])
        ++m;
    if (m == 0)
        return true;
    // Kept per thread and reused: a query filter calls this for every row
    // of a table, and three allocations a row were most of its time.
    thread_local std::vector<Tok> t;
    thread_local std::vector<char> below, here;
    Tokens(pat, m, esc, t);
    size_t T = t.size();
    int32_t n = 0;   // the value ends at its first zero byte: padding matches nothing
    while (n < len && str[n])
        ++n;
    // below[j]: the rest of the string from i + 1 matches the tokens from j.
    below.assign(T + 1, 0);
    here.assign(T + 1, 0);
    for (int32_t i = n; i >= 0; --i) {
        here[T] = i == n;
        for (size_t j = T; j-- > 0;) {
            if (t[j].kind == 2)
                here[j] = here[j + 1] || (i < n && below[j]);
            else
                here[j] = i < n && (t[j].kind == 1 || t[j].byte == str[i]) && below[j + 1];
        }
        below.swap(here);
    }
    return below[0];
}

// ---- predicates over rows ----------------------------------------------------------------------

namespace {

// Compares a key with the image a compare block holds of value i: the null
// indicator (0) of a nullable column, then the value's bytes.
int Cmp(const uint8_t* key, const Column& c, const s_SargablePred& s, int i)
{
    uint8_t img[kMaxKeyText + 1];
    std::memset(img, 0, KeyWidth(c));
    size_t at = c.nullable ? 1 : 0;
    size_t n = static_cast<size_t>(s.ValLen) < c.width ? static_cast<size_t>(s.ValLen) : c.width;
    std::memcpy(img + at, s.pValue[i], n);
    return std::memcmp(key, img, KeyWidth(c));
}

bool AnyEqual(const uint8_t* key, const Column& c, const s_SargablePred& s)
{
    for (int i = 0; i < s.NumValues; ++i)
        if (Cmp(key, c, s, i) == 0)
            return true;
    return false;
}

bool Like(const uint8_t* key, const Column& c, const s_SargablePred& s)
{
    if (c.type != kChar || s.NumValues < 1)
        return false;
    size_t skip = c.nullable ? 1 : 0;
    if (c.nullable && key[0] == 0xFF)
        return false;
    uint8_t esc = s.NumValues >= 2 ? *static_cast<const uint8_t*>(s.pValue[1]) : 0;
    return LikeMatches(key + skip, static_cast<int32_t>(c.width), static_cast<const uint8_t*>(s.pValue[0]), s.ValLen,
                       esc);
}

}  // namespace

bool PredAccepts(const RowFile& f, const s_APSQry_Pred* p, const uint8_t* row)
{
    const s_SargablePred& s = p->PredType.sarg;
    if (s.ColNum < 1 || s.ColNum > static_cast<int>(f.cols.size()))
        return false;
    const Column& c = f.cols[s.ColNum - 1];
    uint8_t key[kMaxKeyText + 1];
    KeyImage(c, row, key);
    bool null = c.nullable && key[0] == 0xFF;
    if (null)
        return p->RelOp == APS_OP_ISNULL;   // a null satisfies no comparison
    int n = s.NumValues;
    bool begExc = !s.BetweenVal1Inclusive, endExc = !s.BetweenVal2Inclusive;
    switch (p->RelOp) {
    case APS_OP_EQ:
        return n >= 1 && Cmp(key, c, s, 0) == 0;
    case APS_OP_IN:
        return AnyEqual(key, c, s);
    case APS_OP_BETWEEN:
        return n >= 2 && (begExc ? Cmp(key, c, s, 0) > 0 : Cmp(key, c, s, 0) >= 0) &&
               (endExc ? Cmp(key, c, s, 1) < 0 : Cmp(key, c, s, 1) <= 0);
    case APS_OP_GE:
        return n >= 1 && Cmp(key, c, s, 0) >= 0;
    case APS_OP_GT:
        return n >= 1 && Cmp(key, c, s, 0) > 0;
    case APS_OP_LE:
        return n >= 1 && Cmp(key, c, s, 0) <= 0;
    case APS_OP_LT:
        return n >= 1 && Cmp(key, c, s, 0) < 0;
    case APS_OP_NE:
        return n >= 1 && Cmp(key, c, s, 0) != 0;
    case APS_OP_NOTIN:
        return !AnyEqual(key, c, s);
    case APS_OP_NOTBETWEEN:
        return n >= 2 && ((begExc ? Cmp(key, c, s, 0) < 0 : Cmp(key, c, s, 0) <= 0) ||
                          (endExc ? Cmp(key, c, s, 1) > 0 : Cmp(key, c, s, 1) >= 0));
    case APS_OP_ISNULL:
        return null;
    case APS_OP_NOTNULL:
        return !null;
    case APS_OP_LIKE:
        return Like(key, c, s);
    case APS_OP_NOTLIKE:
        return !Like(key, c, s);
    default:
        return false;
    }
}

bool Accepts(const RowFile& f, const s_APSQry_Hdr* q, const uint8_t* row)
{
    if (!q || q->TotalPreds == 0)
        return true;
    for (const s_APSQry_Term* t = q->p1stTerm; t; t = t->pNext) {
        bool all = true;
        for (const s_APSQry_Pred* p = t->p1stPred; p && all; p = p->pNext)
            all = PredAccepts(f, p, row);
        if (all)
            return true;
    }
    return false;
}

}  // namespace ixb

// fuzz_apswhere - `vym query --where` terms (ixbwhere, compiled into the
// target with the row file and query modules): the input is one term over a
// row file of an integer, a nullable text and a nullable integer column,
// with a few rows. A term read names only those columns, each value is as
// long as its column's key image (a LIKE's pattern and escape excepted), and
// the query it makes is evaluated over every row; a term refused gives a
// reason.
#include "ixb.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

ixb::RowFile MakeRows()
{
    ixb::RowFile f;
    std::string err;
    Check(ixb::ParseColumns("ID:I,NAME:C8?,AGE:I?", &f, &err));
    const char* names[] = {"Ann", "Bo'b", "%_x", ""};
    for (int i = 0; i < 4; ++i) {
        uint8_t* row = f.AddRow();
        ixb::SetInt(f, row, 0, i - 1);
        if (i == 3)
            ixb::SetNull(f, row, 1);
        else
            ixb::SetChar(f, row, 1, names[i]);
        if (i % 2)
            ixb::SetNull(f, row, 2);
        else
            ixb::SetInt(f, row, 2, 30 + i);
    }
    return f;
}

const ixb::RowFile g_rows = MakeRows();

bool IsLike(uint8_t op) { return op == APS_OP_LIKE || op == APS_OP_NOTLIKE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ixb::Query q;
    std::string err;
    if (!ixb::ParseTerm(g_rows, text, &q, &err)) {
        Check(!err.empty());
        return 0;
    }
    s_APSQry_Hdr* h = q.Table(1, nullptr, static_cast<int32_t>(g_rows.rowLen)).Get();
    Check(h->TotalTerms == 1 && h->TotalPreds >= 1);
    for (int i = 0; i < h->TotalPreds; ++i) {
        const s_APSQry_Pred* p = q.PredAt(0, i);
        const s_SargablePred& s = p->PredType.sarg;
        Check(s.ColNum >= 1 && s.ColNum <= static_cast<int16_t>(g_rows.cols.size()));
        const ixb::Column& c = g_rows.cols[static_cast<size_t>(s.ColNum - 1)];
        if (!IsLike(p->RelOp))
            Check(s.NumValues == 0 || s.ValLen == static_cast<int16_t>(c.width));
    }
    for (uint32_t r = 0; r < g_rows.Rows(); ++r)
        ixb::Accepts(g_rows, h, g_rows.Row(r));
    return 0;
}

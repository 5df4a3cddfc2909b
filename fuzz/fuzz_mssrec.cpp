// fuzz_mssrec - arbitrary bytes as a result record of a SQL Server or Sybase
// catalog procedure: the first byte picks the release (SQL Server 2000, 7.0,
// 6.5; Sybase 12.5.0, 11.9.2, 11.3), the second the column list of its
// block, the rest is the record as dynamic SQL left it. Every text read
// from it stays inside its field, a name goes into a 65-byte catalog field
// whole or not at all, and a Sybase text piece placed by its stored length
// stays inside its area.
#include "cssyint.h"
#include "rdbfld.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// The release a library would name, and its binding: the records read here
// use neither.
const MssTraits& MssRel()
{
    return *MssTraitsOf(26);
}
void QHdynamn(int16_t) {}

namespace {

// A column list laid out from a row table as RDBImportStaticColDef lays it.
std::vector<char> Layout(const s_RDB_ImportColDef* rows, int16_t count)
{
    std::vector<char> mem(RdbColListSize(count));
    auto* list = reinterpret_cast<RDB_ColList*>(mem.data());
    list->NumCols = count;
    for (int i = 0; i < count; ++i) {
        s_RDBColListEntry& c = list->Col[i];
        c = s_RDBColListEntry{};
        c.ColDef.pColName = rows[i].pName;
        c.ColDef.DataType = rows[i].DataType;
        c.ColDef.Len = rows[i].Len;
    }
    int32_t len = 0, bad = 0;
    if (!RdbLayOut(list, false, &len, &bad))
        abort();
    return mem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<char> mem;
    if (data[0] % 6 < 3) {
        const MssTraits& r = *MssTraitsOf(static_cast<uint8_t>(24 + data[0] % 6));
        const MssBlockEntry& e = r.Block[data[1] % r.BlockCount];
        mem = Layout(e.Rows, e.Count);
    } else {
        const SybTraits& r = *SybTraitsOf(static_cast<uint8_t>(10 + data[0] % 6));
        const SybBlockEntry& e = r.Block[data[1] % r.BlockCount];
        mem = Layout(e.Rows, e.Count);
    }
    MssRec rec(reinterpret_cast<const RDB_ColList*>(mem.data()));
    if (rec.Len <= 0 || rec.Len > MSS_REC_MAX)
        abort();
    size_t n = std::min<size_t>(size - 2, static_cast<size_t>(rec.Len));
    std::memcpy(rec.Buf, data + 2, n);
    for (int col = 0; col < rec.List->NumCols; ++col) {
        const RDB_ColDef& d = rec.List->Col[col].ColDef;
        if (d.DataType == RDB_DT_VARCHARZ || d.DataType == RDB_DT_VARCHAR || d.DataType == RDB_DT_VARBINARY) {
            int32_t len = -1;
            const char* t = rec.Text(col, &len);
            if (len < 0 || len > d.Len || t + len > rec.Buf + rec.Len)
                abort();
            char name[CSS_NAME_LEN];
            if (MssName(rec, col, name, sizeof name) && static_cast<int32_t>(strnlen(name, sizeof name)) > len)
                abort();
        } else {
            (void)rec.Int(col);
        }
        (void)rec.First(col);
    }
    // A Sybase text row placed by its stored length (the last integer before
    // the text) into an area of a stored length the second byte gives: a
    // piece that would leave the area is refused, never written.
    int textCol = -1, storedCol = -1;
    for (int col = 0; col < rec.List->NumCols; ++col) {
        const int16_t t = rec.List->Col[col].ColDef.DataType;
        if (t == RDB_DT_VARCHAR || t == RDB_DT_VARCHARZ)
            textCol = col;
        else if (textCol < 0)
            storedCol = col;
    }
    if (textCol > 0 && storedCol >= 0) {
        const int32_t total = data[1];
        std::unique_ptr<char[]> area(new char[static_cast<size_t>(total) + 2]);
        SybLaidText laid(area.get(), total);
        int32_t len = 0;
        const char* t = rec.Text(textCol, &len);
        for (int i = 0; i < 4 && laid.Place(t, len, rec.Int(storedCol)); ++i) {
        }
        laid.End();
        if (laid.Pos > total)
            abort();
    }
    return 0;
}

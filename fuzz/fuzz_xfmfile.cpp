// fuzz_xfmfile - arbitrary bytes as an extract file for the checking reader
// and what the extract file manager does with the rows it reads: a file it
// opens reads every row of every table, and an open that indexes the rows
// agrees with the plain open and the rows read one after another; each row
// converts into a destination row of its own columns (every value comes
// back as it was) and of the neighbouring type families, the way the
// manager delivers rows; each row's key is looked up in the key index, and
// a row the index gives carries the key asked for and is the row the index
// names (an indexed open has checked every entry against its row). Nothing
// is read outside the file; a refusal says what failed.
#include "rdbfld.h"
#include "xfmconv.h"
#include "xfmfile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The destination columns of a table: its own columns (`same`), or each
// one in another family it converts into.
struct Dest {
    std::deque<std::string> names;
    std::vector<sXFCol> cols;
};

void Other(const xfm::Column& c, sXFCol* d)
{
    switch (c.Type) {
    case RDB_DT_INTEGER:
    case RDB_DT_SMALLINT:
    case RDB_DT_TINYINT:
    case RDB_DT_BIT:
    case RDB_DT_BIGINT:
    case RDB_DT_INT64:
        d->Type = RDB_DT_DECIMAL;
        d->Precision = static_cast<int16_t>(c.Len == 2 ? 5 : 19);
        break;
    case RDB_DT_REAL:
    case RDB_DT_DOUBLE:
        d->Type = RDB_DT_DECIMAL;   // rounded at the column's scale, refused past its precision
        d->Precision = c.Precision > 0 ? c.Precision : 31;
        d->Scale = c.Scale > 0 ? c.Scale : 6;
        break;
    case RDB_DT_DECIMAL:
    case RDB_DT_NUMERIC:
        d->Type = (c.Len & 1) ? RDB_DT_DOUBLE : RDB_DT_BIGINT;
        break;
    case RDB_DT_CHAR:
    case RDB_DT_CHARZ:
    case RDB_DT_VARCHARZ:
        d->Type = RDB_DT_VARCHAR;
        break;
    case RDB_DT_VARCHAR:
        d->Type = RDB_DT_CHARZ;
        break;
    case RDB_DT_BINARY:
        d->Type = RDB_DT_VARBINARY;
        break;
    case RDB_DT_VARBINARY:
        d->Type = RDB_DT_BINARY;
        break;
    default:
        break;
    }
}

void MakeDest(const xfm::Table& t, bool same, Dest* out)
{
    out->cols.assign(t.Cols.size(), sXFCol{});
    for (size_t i = 0; i < t.Cols.size(); ++i) {
        const xfm::Column& c = t.Cols[i];
        sXFCol& d = out->cols[i];
        d.pNext = i + 1 < t.Cols.size() ? &out->cols[i + 1] : nullptr;
        d.pName = out->names.emplace_back(c.Name).c_str();
        d.Type = c.Type;
        d.Len = c.Len;
        d.Precision = c.Precision;
        d.Scale = c.Scale;
        d.Nullable = c.Nullable;
        d.KeySeq = c.KeySeq;
        if (!same)
            Other(c, &d);
    }
}

// Destination columns name their source by a C string: a column pairs with
// itself when no name holds a NUL and no two names are the same.
bool UniqueNames(const xfm::Table& t)
{
    for (size_t i = 0; i < t.Cols.size(); ++i) {
        if (t.Cols[i].Name.find('\0') != std::string::npos)
            return false;
        for (size_t j = 0; j < i; ++j)
            if (t.Cols[i].Name == t.Cols[j].Name)
                return false;
    }
    return true;
}

RDB_ColDef Def(const xfm::Column& c)
{
    RDB_ColDef d{};
    d.DataType = c.Type;
    d.Len = c.Len;
    d.Precision = c.Precision;
    d.Scale = c.Scale;
    return d;
}

// A value converted into a column of its own type is the value read: the
// same field bytes that carry it, the same LOB bytes, the same null.
void CheckSame(const xfm::Table& t, const xfm::Row& row, const xfm::TableConv& tc, const std::vector<uint8_t>& dst,
               const std::vector<uint8_t>& present)
{
    size_t lob = 0;
    for (size_t i = 0; i < t.Cols.size(); ++i) {
        const xfm::Column& c = t.Cols[i];
        if (tc.cols[i].src != static_cast<int>(i) || tc.cols[i].dstOff != c.Offset || present[i] != row.Present[i])
            abort();
        if (!row.Present[i])
            continue;
        const bool null = c.Nullable && static_cast<int16_t>(row.Image[c.Offset - 2] | row.Image[c.Offset - 1] << 8) < 0;
        if (c.Nullable && std::memcmp(&dst[c.Offset - 2], &row.Image[c.Offset - 2], 2) != 0)
            abort();
        if (null)
            continue;
        const uint8_t* in = &row.Image[c.Offset];
        const uint8_t* out = &dst[c.Offset];
        const RDB_ColDef d = Def(c);
        switch (RdbFieldKindOf(d)) {
        case RFK_LOB: {
            s_RDB_LOB_Handle* h = nullptr;
            std::memcpy(&h, out, sizeof h);
            if (lob >= row.Lobs.size() || std::string_view(static_cast<const char*>(h->pData), static_cast<size_t>(h->Len)) != row.Lobs[lob++])
                abort();
            break;
        }
        case RFK_VAR_TEXT:
        case RFK_VAR_BIN: {
            const uint32_t n = static_cast<uint32_t>(in[0] | in[1] << 8);
            if (std::memcmp(in, out, 2 + n) != 0)
                abort();
            break;
        }
        case RFK_TEXTZ: {
            RdbFieldShape s{};
            RdbFieldShapeOf(d, &s);
            const size_t n = strnlen(reinterpret_cast<const char*>(in), s.size);
            if (n == s.size || std::memcmp(in, out, n + 1) != 0)
                abort();
            break;
        }
        case RFK_FIXED_TEXT: {
            // A fixed text's padding (blanks, and the zeros of a field its
            // driver filled short) is not part of its value: it is padded
            // again with blanks.
            const std::string_view a(reinterpret_cast<const char*>(in), static_cast<size_t>(c.Len));
            const std::string_view b(reinterpret_cast<const char*>(out), static_cast<size_t>(c.Len));
            const std::string_view pad(" \0", 2);
            const std::string_view va = a.substr(0, a.find_last_not_of(pad) + 1);
            if (va != b.substr(0, b.find_last_not_of(pad) + 1) || b.find_first_not_of(' ', va.size()) != std::string_view::npos)
                abort();
            break;
        }
        case RFK_FLOAT: {
            float a = 0, b = 0;
            std::memcpy(&a, in, 4);
            std::memcpy(&b, out, 4);
            if (!(a == b || (std::isnan(a) && std::isnan(b))))
                abort();
            break;
        }
        default: {
            RdbFieldShape s{};
            RdbFieldShapeOf(d, &s);
            if (std::memcmp(in, out, s.size) != 0)
                abort();
            break;
        }
        }
    }
}

// Every row of table t read in order; each converted, and its key looked up.
bool ReadTable(xfm::Reader& r, int t, const xfm::RowIndex* index)
{
    const xfm::Table& tb = r.Tables()[t];
    xfm::TableConv same, other;
    Dest sameCols, otherCols;
    MakeDest(tb, true, &sameCols);
    MakeDest(tb, false, &otherCols);
    int bad = 0;
    int16_t code = 0;
    std::string why;
    // The file's own columns, when their names tell them apart, pair with
    // themselves and lay out as the file laid them out.
    const bool sameOk =
        xfm::CompileConv(tb, sameCols.cols.data(), static_cast<int16_t>(tb.Cols.size()), &same, &bad, &code, &why);
    if (UniqueNames(tb) && (!sameOk || same.rowLen != tb.RowLen))
        abort();
    if (!sameOk && (code < 11500 || code > 11528 || why.empty()))
        abort();
    const bool otherOk =
        xfm::CompileConv(tb, otherCols.cols.data(), static_cast<int16_t>(tb.Cols.size()), &other, &bad, &code, &why);
    if (!otherOk && (code < 11500 || code > 11528 || why.empty()))
        abort();
    std::vector<uint8_t> key, dst, present;
    std::deque<std::string> lobs;
    std::vector<s_RDB_LOB_Handle> handles;
    uint64_t at = 0;
    xfm::Row row, found;
    for (uint32_t i = 0; i < tb.NumRows; ++i) {
        const uint64_t start = at;
        if (r.ReadRow(t, &at, i, &row) != XFR_OK) {
            if (r.Where().empty())
                abort();
            return false;
        }
        if (index && (index->At[t][i] != start || index->Action[t][i] != row.Action))
            abort();
        if (row.Image.size() != static_cast<size_t>(tb.RowLen) || row.Present.size() != tb.Cols.size() ||
            row.Ordinal != i || row.At != start)
            abort();
        // A value that does not fit is a conversion error, never a fault.
        if (sameOk && xfm::ConvertRow(tb, same, row, &dst, &present, &lobs, &handles, &bad)) {
            if (UniqueNames(tb))
                CheckSame(tb, row, same, dst, present);
        } else if (sameOk && (bad < 0 || static_cast<size_t>(bad) >= tb.Cols.size())) {
            abort();
        }
        if (otherOk && !xfm::ConvertRow(tb, other, row, &dst, &present, &lobs, &handles, &bad) &&
            (bad < 0 || static_cast<size_t>(bad) >= tb.Cols.size()))
            abort();
        if (tb.KeyLen == 0) {
            if (r.FindKey(t, row.Image.data(), &found) != XFM_NO_INDEX)
                abort();
            continue;
        }
        r.KeyOf(t, row.Image.data(), &key);
        const int16_t k = r.FindKey(t, key.data(), &found);
        if (k == XFM_END_OF_TABLE)
            continue;
        if (k != XFR_OK) {
            // An index the indexed open accepted gives every key's own row.
            if (r.Where().empty() || index)
                abort();
            continue;
        }
        // The row the index gives carries the key, and is the row of the
        // ordinal it names.
        std::vector<uint8_t> foundKey;
        r.KeyOf(t, found.Image.data(), &foundKey);
        if (foundKey != key || found.Ordinal >= tb.NumRows)
            abort();
        if (index && index->At[t][found.Ordinal] != found.At)
            abort();
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    xfm::MemorySource src(bytes);
    xfm::Reader r(&src);
    if (r.Open() != XFR_OK) {
        if (r.Where().empty())
            abort();   // a refusal says what failed
        return 0;
    }
    xfm::MemorySource src2(bytes);
    xfm::Reader indexed(&src2);
    xfm::RowIndex index;
    const bool allRows = indexed.Open(&index) == XFR_OK;
    if (!allRows && indexed.Where().empty())
        abort();
    bool readAll = true;
    for (size_t t = 0; t < r.Tables().size() && readAll; ++t)
        readAll = ReadTable(r, static_cast<int>(t), allRows ? &index : nullptr);
    // The indexed open refuses what reading the rows refuses, and a key
    // index entry that does not give the start of the row it numbers, nor
    // that row's key, or names a row another entry names.
    if (allRows && !readAll)
        abort();
    if (!allRows && readAll && indexed.Where().find("key index row offset") == std::string::npos &&
        indexed.Where().find("key index entry") == std::string::npos)
        abort();
    // The indexed open knows where every row of every table starts.
    if (allRows)
        for (size_t t = 0; t < indexed.Tables().size(); ++t)
            if (indexed.Tables()[t].NumRows != index.At[t].size())
                abort();
    return 0;
}

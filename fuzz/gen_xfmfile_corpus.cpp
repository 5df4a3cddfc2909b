// gen_xfmfile_corpus - writes seeds of fuzz_xfmfile into a folder: extract
// files of every column type (keys of several columns, NULLs, sparse rows,
// LOBs) and of many rows whose records and key index run over blocks (the
// golden file of tests/xfm is kept beside them as it is):
//   gen_xfmfile_corpus fuzz/corpus/xfmfile
#include "xfmfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

xfm::Column Col(const std::string& name, uint8_t type, int32_t len, int16_t keySeq = 0, int8_t prec = 0,
                int8_t scale = 0)
{
    xfm::Column c;
    c.Name = name;
    c.Type = type;
    c.Len = len;
    c.Precision = prec;
    c.Scale = scale;
    c.Nullable = keySeq == 1 ? 0 : 1;
    c.KeySeq = keySeq;
    return c;
}

// A value of row r in column c's field (a text fitting its field).
void Put(const xfm::Column& c, int r, uint8_t* p, std::vector<std::string>* lobs)
{
    const std::string text = "r" + std::to_string(r);
    const int64_t i = r % 2 ? -r * 1000003LL : r;
    auto textz = [&](const char* s) { std::memcpy(p, s, std::strlen(s) + 1); };
    switch (c.Type) {
    case RDB_DT_CHAR:
    case RDB_DT_BINARY: std::memset(p, c.Type == RDB_DT_CHAR ? ' ' : 0, c.Len); std::memcpy(p, text.data(), std::min<size_t>(text.size(), c.Len)); break;
    case RDB_DT_CHARZ: textz(text.substr(0, c.Len).c_str()); break;
    case RDB_DT_VARCHAR:
    case RDB_DT_VARCHARZ:
    case RDB_DT_VARBINARY: {
        const uint16_t n = static_cast<uint16_t>(std::min<size_t>(text.size(), c.Len));
        std::memcpy(p, &n, 2);
        std::memcpy(p + 2, text.data(), n);
        break;
    }
    case RDB_DT_BIT: *p = static_cast<uint8_t>(r & 1); break;
    case RDB_DT_TINYINT: *p = static_cast<uint8_t>(-r); break;
    case RDB_DT_SMALLINT: { const int16_t v = static_cast<int16_t>(i); std::memcpy(p, &v, 2); break; }
    case RDB_DT_INTEGER:
        if (c.Len == 2) {
            const int16_t v = static_cast<int16_t>(r);
            std::memcpy(p, &v, 2);
        } else {
            const int32_t v = static_cast<int32_t>(i);
            std::memcpy(p, &v, 4);
        }
        break;
    case RDB_DT_INT64:
    case RDB_DT_BIGINT: { const int64_t v = i * 1000000007LL; std::memcpy(p, &v, 8); break; }
    case RDB_DT_REAL: { const float v = r == 3 ? NAN : static_cast<float>(i) / 7; std::memcpy(p, &v, 4); break; }
    case RDB_DT_DOUBLE: { const double v = r == 3 ? 1e300 : static_cast<double>(i) / 3; std::memcpy(p, &v, 8); break; }
    case RDB_DT_DATE: textz("2026-01-02"); break;
    case RDB_DT_TIME: textz("03:04:05"); break;
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME: textz("2026-01-02 03:04:05.000006"); break;
    case RDB_DT_ORADATE: textz("2026-01-02 03:04:05"); break;
    case RDB_DT_TSTMP:
    case RDB_DT_TSTMP_LZ: textz("2026-01-02 03:04:05.000000007"); break;
    case RDB_DT_TSTMP_TZ: textz("2026-01-02 03:04:05.000000007 +01:00"); break;
    case RDB_DT_INTVL_YM: textz("+000000001-02"); break;
    case RDB_DT_INTVL_DS: textz("+000000001 02:03:04.000000005"); break;
    case RDB_DT_CLOB:
    case RDB_DT_BLOB: lobs->push_back(std::string(static_cast<size_t>(r) * 37 % 200, static_cast<char>('a' + r % 26))); break;
    default: textz(r % 2 ? "-1234.56" : "7"); break;   // decimals
    }
}

// Writes the table's rows: row r of action actions[r % 3], sparse every
// fourth row (its last column left out), NULLs in every fifth.
bool Rows(xfm::Writer& w, const xfm::Table& t, int n)
{
    const uint8_t actions[3] = {XF_ACTION_INSERT, XF_ACTION_UPDATE, XF_ACTION_DELETE};
    for (int r = 0; r < n; ++r) {
        std::vector<uint8_t> img(static_cast<size_t>(t.RowLen), 0);
        std::vector<uint8_t> present(t.Cols.size(), 1);
        const bool sparse = r % 4 == 3 && t.Cols.size() > 1;
        if (sparse)
            present.back() = 0;
        std::vector<std::string> lobs;
        for (size_t i = 0; i < t.Cols.size(); ++i) {
            const xfm::Column& c = t.Cols[i];
            if (!present[i])
                continue;
            if (c.Nullable && r % 5 == 4) {
                img[c.Offset - 2] = img[c.Offset - 1] = 0xFF;
                continue;
            }
            Put(c, c.KeySeq == 1 ? r % 50 : r, img.data() + c.Offset, &lobs);
        }
        std::vector<std::string_view> views(lobs.begin(), lobs.end());
        // A kind of row the table's flags do not allow is an insert.
        const uint8_t flag[3] = {XF_DELTA_INSERTS, XF_DELTA_DELETES, XF_DELTA_UPDATES};
        const uint8_t action = t.DeltaFlags & flag[actions[r % 3]] ? actions[r % 3] : XF_ACTION_INSERT;
        if (!w.AddRow(action, sparse ? present.data() : nullptr, img.data(), views))
            return false;
    }
    return true;
}

bool Write(const std::string& path, uint32_t blockSize, std::vector<std::pair<xfm::Table, int>> tables)
{
    xfm::MemorySink sink;
    xfm::Writer w(&sink, blockSize, "2026-01-02-03.04.05.000006");
    bool ok = w.Begin();
    for (auto& [t, n] : tables) {
        int bad = 0;
        ok = ok && xfm::LayOut(&t, &bad) && w.BeginTable(t) && Rows(w, t, n) && w.EndTable();
    }
    ok = ok && w.Finish();
    if (ok)
        std::ofstream(path, std::ios::binary) << sink.Bytes;
    else
        std::fprintf(stderr, "gen_xfmfile_corpus: %s not written: %s\n", path.c_str(), w.Error().c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_xfmfile_corpus <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    // Every type a row image holds, the key over an integer and a nullable text.
    xfm::Table types;
    types.Alias = "DEMO";
    types.Creator = "main";
    types.Name = "types";
    types.DeltaFlags = XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES;
    types.Cols = {Col("id", RDB_DT_INTEGER, 4, 1), Col("name", RDB_DT_VARCHAR, 12, 2)};
    const struct {
        uint8_t type;
        int32_t len;
        int8_t prec, scale;
    } kinds[] = {
        {RDB_DT_CHAR, 6, 0, 0},      {RDB_DT_CHARZ, 6, 0, 0},       {RDB_DT_VARCHARZ, 6, 0, 0},
        {RDB_DT_BINARY, 5, 0, 0},    {RDB_DT_VARBINARY, 5, 0, 0},   {RDB_DT_BIT, 1, 0, 0},
        {RDB_DT_TINYINT, 1, 0, 0},   {RDB_DT_SMALLINT, 2, 0, 0},    {RDB_DT_INTEGER, 2, 0, 0},
        {RDB_DT_INT64, 8, 0, 0},     {RDB_DT_BIGINT, 8, 0, 0},      {RDB_DT_REAL, 4, 0, 0},
        {RDB_DT_DOUBLE, 8, 0, 0},    {RDB_DT_DECIMALF, 0, 9, 2},    {RDB_DT_DECIMAL, 0, 9, 2},
        {RDB_DT_FLOATNUM, 0, 0, 0},  {RDB_DT_NUMBER, 0, 12, 4},     {RDB_DT_NUMERIC, 0, 18, 0},
        {RDB_DT_DATE, 10, 0, 0},     {RDB_DT_TIME, 8, 0, 0},        {RDB_DT_TIMESTAMP, 26, 0, 0},
        {RDB_DT_ORADATE, 19, 0, 0},  {RDB_DT_DATETIME, 26, 0, 0},   {RDB_DT_TSTMP, 29, 0, 0},
        {RDB_DT_TSTMP_TZ, 36, 0, 0}, {RDB_DT_TSTMP_LZ, 29, 0, 0},   {RDB_DT_INTVL_YM, 13, 0, 0},
        {RDB_DT_INTVL_DS, 29, 0, 0}, {RDB_DT_CLOB, 0, 0, 0},        {RDB_DT_BLOB, 0, 0, 0},
        // the Informix type table's decimals, dates and intervals
        {35, 0, 10, 2}, {36, 0, 8, 2}, {37, 0, 0, 0}, {50, 10, 0, 0}, {51, 26, 0, 0}, {60, 13, 0, 0}, {61, 29, 0, 0}};
    int k = 0;
    for (const auto& c : kinds)
        types.Cols.push_back(Col("c" + std::to_string(++k), c.type, c.len, 0, c.prec, c.scale));
    xfm::Table plain;
    plain.Alias = "DEMO";
    plain.Name = "plain";
    plain.DeltaFlags = XF_DELTA_INSERTS;
    plain.Cols = {Col("code", RDB_DT_CHAR, 4), Col("doc", RDB_DT_CLOB, 0)};
    xfm::Table empty = plain;
    empty.Name = "empty";
    // Many rows: records, LOBs and key entries over block boundaries, keys repeated.
    xfm::Table many;
    many.Alias = "DEMO";
    many.Name = "many";
    many.DeltaFlags = XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES | XF_DELTA_DELETE_ALL;
    many.Cols = {Col("id", RDB_DT_INTEGER, 4, 1), Col("amount", RDB_DT_DECIMAL, 0, 0, 9, 2),
                 Col("note", RDB_DT_VARCHAR, 30), Col("doc", RDB_DT_BLOB, 0)};
    bool ok = Write(dir + "/every-type.xf", 4096, {{types, 10}, {plain, 3}, {empty, 0}});
    ok = Write(dir + "/many-rows.xf", 2048, {{many, 160}}) && ok;
    return ok ? 0 : 1;
}

// The extract file: the bytes pinned by a golden file (VYM_WRITE_GOLDEN=path
// writes it anew), the rows and keys read back, and damaged copies refused
// with the reason of the first check that fails.
#include "xfmfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using xfm::Column;
using xfm::Table;

constexpr uint32_t kBs = 2048;

uint32_t Get32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}
void Put32(std::string* b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        (*b)[at + i] = static_cast<char>(v >> (8 * i));
}
void Put64(std::string* b, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        (*b)[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

Column Col(const char* name, uint8_t type, int32_t len, uint8_t nullable, int16_t keySeq, int8_t prec = 0,
           int8_t scale = 0)
{
    Column c;
    c.Name = name;
    c.Type = type;
    c.Len = len;
    c.Nullable = nullable;
    c.KeySeq = keySeq;
    c.Precision = prec;
    c.Scale = scale;
    return c;
}

Table Orders()
{
    Table t;
    t.Alias = "DEMO";
    t.Creator = "main";
    t.Name = "orders";
    t.DeltaFlags = XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES;
    t.Cols = {Col("id", RDB_DT_INTEGER, 4, 0, 1), Col("note", RDB_DT_VARCHAR, 10, 1, 0),
              Col("amount", RDB_DT_DECIMAL, 11, 0, 0, 9, 2), Col("doc", RDB_DT_CLOB, 0, 1, 0)};
    int bad = 0;
    EXPECT_TRUE(xfm::LayOut(&t, &bad));
    return t;
}

Table Log()
{
    Table t;
    t.Alias = "DEMO";
    t.Name = "log";
    t.DeltaFlags = XF_DELTA_INSERTS;
    t.Cols = {Col("code", RDB_DT_CHAR, 4, 0, 0)};
    int bad = 0;
    EXPECT_TRUE(xfm::LayOut(&t, &bad));
    return t;
}

struct OrderRow {
    int32_t id;
    const char* note;   // null: NULL
    const char* amount;
    const char* doc;    // null: NULL
};

std::vector<uint8_t> OrderImage(const Table& t, const OrderRow& r)
{
    std::vector<uint8_t> img(t.RowLen, 0);
    std::memcpy(&img[t.Cols[0].Offset], &r.id, 4);
    if (r.note) {
        Put16(&img[t.Cols[1].Offset], static_cast<uint16_t>(std::strlen(r.note)));
        std::memcpy(&img[t.Cols[1].Offset + 2], r.note, std::strlen(r.note));
    } else {
        Put16(&img[t.Cols[1].Offset - 2], 0xFFFF);
    }
    std::memcpy(&img[t.Cols[2].Offset], r.amount, std::strlen(r.amount));
    if (!r.doc)
        Put16(&img[t.Cols[3].Offset - 2], 0xFFFF);
    return img;
}

// Two tables: one with a key, NULLs, a decimal, LOBs and every action,
// one without a key.
std::string MakeGolden()
{
    xfm::MemorySink sink;
    xfm::Writer w(&sink, kBs, "2026-01-02-03.04.05.000006");
    EXPECT_TRUE(w.Begin());
    Table o = Orders();
    EXPECT_TRUE(w.BeginTable(o)) << w.Error();
    const OrderRow rows[] = {{3, "third", "12.50", "a long text"}, {1, nullptr, "-0.01", nullptr}, {2, "", "7", ""}};
    for (const OrderRow& r : rows) {
        std::vector<std::string_view> lobs;
        if (r.doc)
            lobs.emplace_back(r.doc);
        EXPECT_TRUE(w.AddRow(XF_ACTION_INSERT, nullptr, OrderImage(o, r).data(), lobs)) << w.Error();
    }
    const uint8_t present[] = {1, 1, 0, 0};
    EXPECT_TRUE(w.AddRow(XF_ACTION_UPDATE, present, OrderImage(o, {1, "changed", "", nullptr}).data(), {}));
    EXPECT_TRUE(w.AddRow(XF_ACTION_DELETE, nullptr, OrderImage(o, {2, "", "7", nullptr}).data(), {}));
    EXPECT_TRUE(w.EndTable());
    Table l = Log();
    EXPECT_TRUE(w.BeginTable(l));
    EXPECT_TRUE(w.AddRow(XF_ACTION_INSERT, nullptr, reinterpret_cast<const uint8_t*>("ABCD"), {}));
    EXPECT_TRUE(w.Finish()) << w.Error();
    return sink.Bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where the fields of the directory lie (the test's own walk of the format).
struct DirMap {
    size_t dir = 0;             // file offset of the directory
    size_t trailer = 0;
    struct T {
        size_t numRows, rowLen, keyLen, rows, keys;
        std::vector<size_t> colOffset, colLen, colName;
        size_t name;
    };
    std::vector<T> t;
};

DirMap Map(const std::string& b)
{
    DirMap m;
    m.trailer = b.size() - kBs;
    m.dir = static_cast<size_t>(Get32(b, m.trailer + 16)) * kBs;
    size_t at = m.dir;
    uint32_t n = Get32(b, at);
    at += 4;
    auto str = [&] { size_t len = static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8; at += 2 + len; };
    for (uint32_t i = 0; i < n; ++i) {
        DirMap::T t{};
        str();
        str();
        t.name = at;
        str();
        at += 1;
        t.numRows = at;
        t.rowLen = at + 4;
        uint16_t ncols = static_cast<uint16_t>(static_cast<uint8_t>(b[at + 8]) | static_cast<uint8_t>(b[at + 9]) << 8);
        t.keyLen = at + 10;
        t.rows = at + 14;
        t.keys = at + 30;
        at += 46;
        for (uint16_t c = 0; c < ncols; ++c) {
            t.colName.push_back(at);
            str();
            t.colLen.push_back(at + 3);
            t.colOffset.push_back(at + 12);
            at += 16;
        }
        m.t.push_back(t);
    }
    return m;
}

uint32_t Crc(const std::string& b, size_t at, size_t n)
{
    return xfm::Crc32(0, b.data() + at, n);
}

// Stores every hash anew, so that a changed field meets the check behind
// the hashes rather than the hash.
void Rehash(std::string* b, const DirMap& m)
{
    for (const auto& t : m.t)
        for (size_t s : {t.rows, t.keys}) {
            uint32_t block = Get32(*b, s);
            uint64_t len = Get32(*b, s + 4) | static_cast<uint64_t>(Get32(*b, s + 8)) << 32;
            if (static_cast<uint64_t>(block) * kBs + len <= b->size())
                Put32(b, s + 12, Crc(*b, static_cast<size_t>(block) * kBs, len));
        }
    uint32_t dirLen = Get32(*b, m.trailer + 20);
    if (m.dir + dirLen <= b->size())
        Put32(b, m.trailer + 28, Crc(*b, m.dir, dirLen));
    Put32(b, m.trailer + kBs - 4, Crc(*b, m.trailer, kBs - 4));
}

int16_t OpenBytes(const std::string& b, std::string* where = nullptr)
{
    xfm::MemorySource src(b);
    xfm::Reader r(&src);
    int16_t rc = r.Open();
    if (where)
        *where = r.Where();
    return rc;
}

int16_t OpenIndexed(const std::string& b, xfm::RowIndex* index, std::string* where = nullptr)
{
    xfm::MemorySource src(b);
    xfm::Reader r(&src);
    int16_t rc = r.Open(index);
    if (where)
        *where = r.Where();
    return rc;
}

// Every row of every table; the first failure's reason.
int16_t ScanAll(const std::string& b)
{
    xfm::MemorySource src(b);
    xfm::Reader r(&src);
    int16_t rc = r.Open();
    for (size_t t = 0; rc == XFR_OK && t < r.Tables().size(); ++t) {
        uint64_t at = 0;
        xfm::Row row;
        for (uint32_t i = 0; rc == XFR_OK && i < r.Tables()[t].NumRows; ++i)
            rc = r.ReadRow(static_cast<int>(t), &at, i, &row);
    }
    return rc;
}

}  // namespace

TEST(XfmFile, GoldenBytes)
{
    std::string made = MakeGolden();
    if (const char* out = std::getenv("VYM_WRITE_GOLDEN"))
        std::ofstream(out, std::ios::binary) << made;
    std::string golden = ReadFile(VYM_XFM_GOLDEN);
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(made.size(), golden.size());
    EXPECT_TRUE(made == golden) << "the writer no longer makes the golden bytes";
    // Block 0: "XFHD0050" in EBCDIC, the block size where the OSIO engine reads it.
    const uint8_t magic[8] = {0xE7, 0xC6, 0xC8, 0xC4, 0xF0, 0xF0, 0xF5, 0xF0};
    EXPECT_EQ(std::memcmp(golden.data(), magic, 8), 0);
    EXPECT_EQ(static_cast<uint8_t>(golden[12]) | static_cast<uint8_t>(golden[13]) << 8, static_cast<int>(kBs));
    EXPECT_EQ(golden[17], 2);
    EXPECT_EQ(golden.size() % kBs, 0u);
}

TEST(XfmFile, GoldenReadsBack)
{
    std::string golden = ReadFile(VYM_XFM_GOLDEN);
    xfm::MemorySource src(golden);
    xfm::Reader r(&src);
    ASSERT_EQ(r.Open(), XFR_OK) << r.Where();
    EXPECT_EQ(r.Stamp(), "2026-01-02-03.04.05.000006");
    ASSERT_EQ(r.Tables().size(), 2u);
    const Table& o = r.Tables()[0];
    EXPECT_EQ(o.Alias + "." + o.Creator + "." + o.Name, "DEMO.main.orders");
    EXPECT_EQ(o.DeltaFlags, 7);
    EXPECT_EQ(o.NumRows, 5u);
    ASSERT_EQ(o.Cols.size(), 4u);
    EXPECT_EQ(o.Cols[0].KeySeq, 1);
    EXPECT_EQ(o.Cols[2].Precision, 9);
    EXPECT_EQ(r.Tables()[1].KeyLen, 0u);

    uint64_t at = 0;
    xfm::Row row;
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < o.NumRows; ++i) {
        ASSERT_EQ(r.ReadRow(0, &at, i, &row), XFR_OK) << r.Where();
        int32_t id;
        std::memcpy(&id, &row.Image[o.Cols[0].Offset], 4);
        int16_t noteInd;
        std::memcpy(&noteInd, &row.Image[o.Cols[1].Offset - 2], 2);
        std::string lob = row.Lobs.empty() ? "-" : row.Lobs[0];
        seen.push_back(std::to_string(row.Action) + (row.Sparse ? "s" : "") + ":" + std::to_string(id) + ":" +
                       std::to_string(noteInd) + ":" + lob);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0:3:0:a long text", "0:1:-1:-", "0:2:0:", "2s:1:0:-", "1:2:0:-"}));

    // The key index finds rows by key; an update and the first insert share key 1.
    std::vector<uint8_t> key;
    std::vector<uint8_t> img(o.RowLen, 0);
    for (int32_t id : {1, 2, 3}) {
        std::memcpy(&img[o.Cols[0].Offset], &id, 4);
        r.KeyOf(0, img.data(), &key);
        ASSERT_EQ(r.FindKey(0, key.data(), &row), XFR_OK);
        int32_t got;
        std::memcpy(&got, &row.Image[o.Cols[0].Offset], 4);
        EXPECT_EQ(got, id);
        EXPECT_EQ(row.Action, XF_ACTION_INSERT) << "the first row of a key comes first";
    }
    int32_t none = 4;
    std::memcpy(&img[o.Cols[0].Offset], &none, 4);
    r.KeyOf(0, img.data(), &key);
    EXPECT_EQ(r.FindKey(0, key.data(), &row), XFM_END_OF_TABLE);
    EXPECT_EQ(r.FindKey(1, key.data(), &row), XFM_NO_INDEX);
}

TEST(XfmFile, DamagedCopiesAreRefusedWithTheirReason)
{
    const std::string golden = ReadFile(VYM_XFM_GOLDEN);
    const DirMap m = Map(golden);
    ASSERT_EQ(m.t.size(), 2u);
    const auto& t0 = m.t[0];
    struct Case {
        const char* what;
        std::function<void(std::string*)> damage;
        bool rehash;
        int16_t open;       // the open's answer
        int16_t scan;       // then reading every row (when the open passes)
    } cases[] = {
        {"header identifier", [](std::string* b) { (*b)[0] = 'X'; }, false, XFR_BAD_HEADER, 0},
        {"header block size", [](std::string* b) { (*b)[12] = 1; }, false, XFR_BAD_HEADER, 0},
        {"header block size changed", [](std::string* b) { (*b)[13] = 0x10; }, false, XFR_BAD_HASH, 0},
        {"header byte order", [](std::string* b) { (*b)[17] = 1; }, false, XFR_UNSUPPORTED, 0},
        {"header hash", [](std::string* b) { (*b)[60] ^= 1; }, false, XFR_BAD_HASH, 0},
        {"last block cut", [](std::string* b) { b->resize(b->size() - kBs); }, false, XFR_CUT, 0},
        {"half a block cut", [](std::string* b) { b->resize(b->size() - kBs / 2); }, false, XFR_CUT, 0},
        {"a byte appended", [](std::string* b) { b->push_back('\0'); }, false, XFR_TOO_LONG, 0},
        {"all but a byte of a block appended", [](std::string* b) { b->append(kBs - 1, 'x'); }, false, XFR_TOO_LONG,
         0},
        {"trailer hash", [&](std::string* b) { (*b)[m.trailer + 40] ^= 1; }, false, XFR_BAD_HASH, 0},
        {"block count", [&](std::string* b) { Put32(b, m.trailer + 8, 99); }, true, XFR_BAD_COUNT, 0},
        {"directory past the data", [&](std::string* b) { Put32(b, m.trailer + 16, 5000); }, true, XFR_BAD_OFFSET, 0},
        {"directory length", [&](std::string* b) { Put32(b, m.trailer + 20, 1u << 30); }, true, XFR_BAD_LENGTH, 0},
        {"directory hash", [&](std::string* b) { (*b)[t0.name + 2] ^= 1; }, false, XFR_BAD_HASH, 0},
        {"rows hash", [&](std::string* b) { (*b)[static_cast<size_t>(Get32(*b, t0.rows)) * kBs + 20] ^= 1; }, false,
         XFR_BAD_HASH, 0},
        {"key index hash", [&](std::string* b) { (*b)[static_cast<size_t>(Get32(*b, t0.keys)) * kBs] ^= 1; }, false,
         XFR_BAD_HASH, 0},
        {"row count", [&](std::string* b) { Put32(b, t0.numRows, 0x7FFFFFFF); }, true, XFR_BAD_COUNT, 0},
        {"rows offset", [&](std::string* b) { Put32(b, t0.rows, 0xFFFFFFF0); }, true, XFR_BAD_OFFSET, 0},
        {"rows into block 0", [&](std::string* b) { Put32(b, t0.rows, 0); }, true, XFR_BAD_OFFSET, 0},
        {"rows length", [&](std::string* b) { Put64(b, t0.rows + 4, 1ull << 40); }, true, XFR_BAD_LENGTH, 0},
        {"row length of the table", [&](std::string* b) { Put32(b, t0.rowLen, 4); }, true, XFR_BAD_LENGTH, 0},
        {"key length", [&](std::string* b) { Put32(b, t0.keyLen, 1u << 20); }, true, XFR_BAD_LENGTH, 0},
        {"column offset", [&](std::string* b) { Put32(b, t0.colOffset[1], 1u << 30); }, true, XFR_BAD_OFFSET, 0},
        {"column length", [&](std::string* b) { Put32(b, t0.colLen[1], 1u << 30); }, true, XFR_BAD_VALUE, 0},
        {"name length", [&](std::string* b) { (*b)[t0.colName[0] + 1] = 0x40; }, true, XFR_BAD_LENGTH, 0},
        {"key entry row offset",
         [&](std::string* b) { Put32(b, static_cast<size_t>(Get32(*b, t0.keys)) * kBs + 4 + 4, 0x00FFFFFF); }, true,
         XFR_BAD_OFFSET, 0},
        {"key entry row number",
         [&](std::string* b) { Put32(b, static_cast<size_t>(Get32(*b, t0.keys)) * kBs + 4, 77); }, true,
         XFR_BAD_COUNT, 0},
        // Checked as the row is read: the open has no reason to look inside rows.
        {"row record length",
         [&](std::string* b) { Put32(b, static_cast<size_t>(Get32(*b, t0.rows)) * kBs, 0xFFFFFF00); }, true,
         XFR_OK, XFR_BAD_LENGTH},
        {"row action", [&](std::string* b) { (*b)[static_cast<size_t>(Get32(*b, t0.rows)) * kBs + 4] = 9; }, true,
         XFR_OK, XFR_BAD_VALUE},
        {"row LOB length",
         [&](std::string* b) {
             size_t doc = static_cast<size_t>(Get32(*b, t0.rows)) * kBs + 8 + Get32(*b, t0.colOffset[3]);
             Put32(b, doc, 0x10000);
         },
         true, XFR_OK, XFR_BAD_LENGTH},
        {"row value length",
         [&](std::string* b) {
             size_t note = static_cast<size_t>(Get32(*b, t0.rows)) * kBs + 8 + Get32(*b, t0.colOffset[1]);
             (*b)[note] = 11;
         },
         true, XFR_OK, XFR_BAD_LENGTH},
    };
    for (const Case& c : cases) {
        std::string b = golden;
        c.damage(&b);
        if (c.rehash)
            Rehash(&b, m);
        std::string where;
        EXPECT_EQ(OpenBytes(b, &where), c.open) << c.what << ": " << where;
        if (c.open == XFR_OK) {
            EXPECT_EQ(ScanAll(b), c.scan) << c.what;
        }
        // An open that indexes the rows answers what the file's checks
        // answer first, then what reading the rows answers.
        xfm::RowIndex index;
        EXPECT_EQ(OpenIndexed(b, &index, &where), c.open == XFR_OK ? c.scan : c.open) << c.what << ": " << where;
    }
    // The intact file reads whole.
    EXPECT_EQ(ScanAll(golden), XFR_OK);
}

// A key index entry names its row twice, by number and by offset; both must
// name the row whose key the entry carries, and no two entries one row. The
// sorted entries of "orders" are key 1 (rows 2 and 4), key 2 (rows 3 and 5),
// key 3 (row 1). Each forged index has its checksums made anew: the open
// that reads the rows refuses it; an open that does not read them leaves it
// to the lookup, which never gives another key's row.
TEST(XfmFile, KeyIndexEntriesNameTheRowsOfTheirKeys)
{
    const std::string golden = ReadFile(VYM_XFM_GOLDEN);
    const DirMap m = Map(golden);
    const size_t keys = static_cast<size_t>(Get32(golden, m.t[0].keys)) * kBs;
    const size_t w = 4 + 12;   // the key, then row number and row offset
    struct Case {
        const char* what;
        std::function<void(std::string*)> damage;
        int16_t indexed;        // the open that indexes the rows
        const char* where;      // what it names
        int16_t lookup;         // looking up key 1 after an open that does not read the rows
    } cases[] = {
        // Entries 1 and 3 swap their rows: each names a row whole, of the other key.
        {"entry of another key's row",
         [&](std::string* b) {
             for (size_t i = 4; i < w; ++i)
                 std::swap((*b)[keys + i], (*b)[keys + 2 * w + i]);
         },
         XFR_BAD_VALUE, "table 1 key index entry 1: row 3 does not carry its key", XFR_BAD_VALUE},
        // Entry 2 (key 1, row 4) names row 2, which entry 1 names, whole.
        {"two entries of one row",
         [&](std::string* b) {
             for (size_t i = 4; i < w; ++i)
                 (*b)[keys + w + i] = (*b)[keys + i];
         },
         XFR_BAD_VALUE, "table 1 key index entry 2 names row 2 again", XFR_OK},
        // Entry 1 names row 3 by number, row 2 by offset.
        {"number and offset of different rows", [&](std::string* b) { Put32(b, keys + 4, 2); }, XFR_BAD_OFFSET,
         "table 1 key index row offset", XFR_OK},
    };
    for (const Case& c : cases) {
        std::string b = golden;
        c.damage(&b);
        Rehash(&b, m);
        xfm::RowIndex index;
        std::string where;
        EXPECT_EQ(OpenIndexed(b, &index, &where), c.indexed) << c.what << ": " << where;
        EXPECT_EQ(where, c.where) << c.what;
        xfm::MemorySource src(b);
        xfm::Reader r(&src);
        ASSERT_EQ(r.Open(), XFR_OK) << c.what;
        const Table& o = r.Tables()[0];
        std::vector<uint8_t> img(o.RowLen, 0), key;
        const int32_t id = 1;
        std::memcpy(&img[o.Cols[0].Offset], &id, 4);
        r.KeyOf(0, img.data(), &key);
        xfm::Row row;
        EXPECT_EQ(r.FindKey(0, key.data(), &row), c.lookup) << c.what << ": " << r.Where();
    }
}

TEST(XfmFile, WriterRefusesWhatTheReaderWouldRefuse)
{
    xfm::MemorySink sink;
    xfm::Writer w(&sink, 1000, "");
    EXPECT_FALSE(w.Begin());
    xfm::Writer ok(&sink, kBs, "");
    ASSERT_TRUE(ok.Begin());
    Table t = Orders();
    Table unlaid = t;
    unlaid.RowLen += 8;
    EXPECT_FALSE(ok.BeginTable(unlaid));
    Table longName = t;
    longName.Name.assign(129, 'n');
    EXPECT_FALSE(ok.BeginTable(longName));
    ASSERT_TRUE(ok.BeginTable(t));
    std::vector<uint8_t> img = OrderImage(t, {1, "x", "1", "lob"});
    EXPECT_FALSE(ok.AddRow(XF_ACTION_INSERT, nullptr, img.data(), {})) << "the LOB value is missing";
    EXPECT_FALSE(ok.AddRow(7, nullptr, img.data(), {"lob"}));
    EXPECT_TRUE(ok.AddRow(XF_ACTION_INSERT, nullptr, img.data(), {"lob"}));
    ASSERT_TRUE(ok.Finish());
    EXPECT_EQ(ScanAll(sink.Bytes), XFR_OK);
}

TEST(XfmFile, LayOutRefusesBadKeys)
{
    Table t;
    t.Cols = {Col("a", RDB_DT_INTEGER, 4, 0, 2), Col("b", RDB_DT_INTEGER, 4, 0, 0)};
    int bad = -1;
    EXPECT_FALSE(xfm::LayOut(&t, &bad)) << "key sequence 2 without 1";
    EXPECT_EQ(bad, 0);
    t.Cols = {Col("a", RDB_DT_BLOB, 0, 0, 1)};
    EXPECT_FALSE(xfm::LayOut(&t, &bad)) << "a LOB is no key";
    t.Cols = {Col("a", 99, 4, 0, 0)};
    EXPECT_FALSE(xfm::LayOut(&t, &bad)) << "unknown type";
}

// Rows hashed and indexed in one pass over a table whose rows and large
// objects cross many blocks: the index is where reading the rows one after
// another finds them; a changed byte anywhere in the rows is still a hash
// failure, whatever the rows then hold; a forged row with the hashes made
// anew is found by the open.
TEST(XfmFile, OpenIndexesRowsInTheHashPass)
{
    xfm::MemorySink sink;
    xfm::Writer w(&sink, kBs, "2026-01-02-03.04.05.000006");
    ASSERT_TRUE(w.Begin());
    Table o = Orders();
    ASSERT_TRUE(w.BeginTable(o)) << w.Error();
    std::vector<std::string> docs;
    for (int32_t i = 0; i < 300; ++i)
        docs.push_back(std::string(static_cast<size_t>(i * 37 % 5000), static_cast<char>('a' + i % 26)));
    for (int32_t i = 0; i < 300; ++i) {
        std::vector<std::string_view> lobs;
        if (i % 7)
            lobs.emplace_back(docs[i]);
        OrderRow r{i, i % 3 ? "n" : nullptr, "1.00", i % 7 ? docs[i].c_str() : nullptr};
        uint8_t action = i % 5 == 0 ? XF_ACTION_DELETE : XF_ACTION_INSERT;
        ASSERT_TRUE(w.AddRow(action, nullptr, OrderImage(o, r).data(), lobs)) << w.Error();
    }
    ASSERT_TRUE(w.EndTable());
    Table l = Log();
    ASSERT_TRUE(w.BeginTable(l));
    ASSERT_TRUE(w.AddRow(XF_ACTION_INSERT, nullptr, reinterpret_cast<const uint8_t*>("ABCD"), {}));
    ASSERT_TRUE(w.Finish()) << w.Error();
    const std::string bytes = sink.Bytes;
    ASSERT_GT(bytes.size(), 300u * kBs);

    xfm::RowIndex index;
    std::string where;
    ASSERT_EQ(OpenIndexed(bytes, &index, &where), XFR_OK) << where;
    xfm::MemorySource src(bytes);
    xfm::Reader r(&src);
    ASSERT_EQ(r.Open(), XFR_OK);
    ASSERT_EQ(index.At.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        ASSERT_EQ(index.At[t].size(), r.Tables()[t].NumRows);
        ASSERT_EQ(index.Action[t].size(), r.Tables()[t].NumRows);
        uint64_t at = 0;
        xfm::Row row;
        for (uint32_t i = 0; i < r.Tables()[t].NumRows; ++i) {
            EXPECT_EQ(index.At[t][i], at) << "table " << t << " row " << i;
            ASSERT_EQ(r.ReadRow(static_cast<int>(t), &at, i, &row), XFR_OK);
            EXPECT_EQ(index.Action[t][i], row.Action);
        }
    }

    const DirMap m = Map(bytes);
    const size_t rows = static_cast<size_t>(Get32(bytes, m.t[0].rows)) * kBs;
    const uint64_t rowsLen = Get32(bytes, m.t[0].rows + 4) | static_cast<uint64_t>(Get32(bytes, m.t[0].rows + 8)) << 32;
    for (uint64_t off : {uint64_t{0}, uint64_t{8}, rowsLen / 3, rowsLen / 2 + 1, rowsLen - 1}) {
        std::string b = bytes;
        b[rows + off] ^= 0x40;
        EXPECT_EQ(OpenIndexed(b, &index, &where), XFR_BAD_HASH) << off << ": " << where;
        EXPECT_EQ(where, "table 1 rows hash") << off;
    }
    // Row 151's action forged, the hashes made anew.
    std::string forged = bytes;
    forged[rows + index.At[0][150] + 4] = 9;
    Rehash(&forged, m);
    EXPECT_EQ(OpenBytes(forged), XFR_OK);
    EXPECT_EQ(OpenIndexed(forged, &index, &where), XFR_BAD_VALUE);
    EXPECT_EQ(where, "table main.orders row 151 action or flags");
}

namespace {

// A table of each kind of value that travels as text: a date, a time, a
// timestamp, a decimal with a precision and one without.
Table Values(uint8_t flags = XF_DELTA_INSERTS)
{
    Table t;
    t.Alias = "DEMO";
    t.Creator = "main";
    t.Name = "vals";
    t.DeltaFlags = flags;
    t.Cols = {Col("id", RDB_DT_INTEGER, 4, 0, 1), Col("d", RDB_DT_DATE, 10, 1, 0), Col("t", RDB_DT_TIME, 8, 1, 0),
              Col("ts", RDB_DT_TIMESTAMP, 26, 1, 0), Col("amt", RDB_DT_DECIMAL, 7, 1, 0, 5, 2),
              Col("n", RDB_DT_NUMERIC, 40, 1, 0)};
    int bad = 0;
    EXPECT_TRUE(xfm::LayOut(&t, &bad));
    return t;
}

// A row of Values with `text` in column `col` (raw bytes: no terminator
// when the text fills the field) and NULL in the other text columns.
std::vector<uint8_t> ValueImage(const Table& t, size_t col, const std::string& text)
{
    std::vector<uint8_t> img(t.RowLen, 0);
    const int32_t id = 1;
    std::memcpy(&img[t.Cols[0].Offset], &id, 4);
    for (size_t c = 1; c < t.Cols.size(); ++c)
        if (c != col)
            Put16(&img[t.Cols[c].Offset - 2], 0xFFFF);
    std::memcpy(&img[t.Cols[col].Offset], text.data(), text.size());
    return img;
}

// A file of one row of Values, written with `text` in column `col`.
std::string ValueFile(size_t col, const std::string& text, std::string* error = nullptr, uint8_t action = XF_ACTION_INSERT,
                      uint8_t flags = XF_DELTA_INSERTS)
{
    xfm::MemorySink sink;
    xfm::Writer w(&sink, kBs, "");
    Table t = Values(flags);
    bool ok = w.Begin() && w.BeginTable(t) && w.AddRow(action, nullptr, ValueImage(t, col, text).data(), {}) &&
              w.Finish();
    if (error)
        *error = w.Error();
    return ok ? sink.Bytes : "";
}

struct ValueCase {
    size_t col;
    const char* text;
    const char* what;   // the fault named, or null for a value the type holds
};

const ValueCase kValues[] = {
    {1, "2024-02-29", nullptr},
    {1, "0001-01-01", nullptr},
    {1, "9999-12-31", nullptr},
    {1, "2023-02-29", "not a date"},
    {1, "1900-02-29", "not a date"},
    {1, "2024-13-01", "not a date"},
    {1, "0000-00-00", "not a date"},
    {1, "2024-1-01", "not a date"},
    {1, "2024-01-01x", "a text without its end"},
    {1, "", "not a date"},
    {1, "infinity", nullptr},
    {1, "-infinity", nullptr},
    {1, "+infinity", "not a date"},
    {2, "00:00:00", nullptr},
    {2, "23:59:59", nullptr},
    {2, "24:00:00", nullptr},
    {2, "24:00:01", "not a time"},
    {2, "12:60:00", "not a time"},
    {2, "12:00", "not a time"},
    {3, "1962-02-18 00:00:00", nullptr},
    {3, "1962-02-18T23:59:59.123456", nullptr},
    {3, "1962-02-18", nullptr},
    {3, "2020-01-02 03:04:05+02:00", nullptr},
    {3, "2020-01-02 03:04:05Z", nullptr},
    {3, "2020-01-02 03:04", nullptr},
    {3, "2020-01-02T03:04Z", nullptr},
    {3, "2020-01-02T03:04-03:30", nullptr},
    {3, "2020-01-02 24:00", nullptr},
    {3, "2020-01-02 24:01", "not a timestamp"},
    {3, "2020-01-02 03:4", "not a timestamp"},
    {3, "2020-01-02 03:04:", "not a timestamp"},
    {3, "1962-02-18$00:00:00", "not a timestamp"},
    {3, "1962-02-18 00:00:00 BC", "not a timestamp"},
    {3, "1962-02-30 00:00:00", "not a timestamp"},
    {3, "1962-02-18 00:00:00.", "not a timestamp"},
    {3, "infinity", nullptr},
    {3, "-infinity", nullptr},
    {3, "Infinity", "not a timestamp"},
    {4, "-999.99", nullptr},
    {4, "0.005", nullptr},
    {4, ".5", nullptr},
    {4, "0012.34", nullptr},
    {4, "9.99e2", nullptr},
    {4, "1000.00", "not a decimal of its precision"},
    {4, "1e3", "not a decimal of its precision"},
    {4, "NaN", "not a decimal of its precision"},
    {4, "1.2.3", "not a decimal of its precision"},
    {4, "12,5", "not a decimal of its precision"},
    {4, "-", "not a decimal of its precision"},
    {5, "123456789012345678901234567890.123", nullptr},
    {5, "1e", "not a decimal of its precision"},
};

}  // namespace

// A value that travels as text must be what its column's type holds: the
// writer refuses to write it, and the reader refuses a file that holds it
// (written as a good value and changed, the checksums made anew), naming
// the table, the row and the column; values at the edges of each type pass.
TEST(XfmFile, ValuesAreCheckedAgainstTheirTypes)
{
    const Table t = Values();
    for (const ValueCase& c : kValues) {
        const std::string name = t.Cols[c.col].Name + " = " + c.text;
        std::string error;
        const std::string written = ValueFile(c.col, c.text, &error);
        if (!c.what) {
            ASSERT_FALSE(written.empty()) << name << ": " << error;
            xfm::RowIndex index;
            std::string where;
            EXPECT_EQ(OpenIndexed(written, &index, &where), XFR_OK) << name << ": " << where;
            continue;
        }
        const std::string fault = "column " + t.Cols[c.col].Name + ": " + c.what + " (" + c.text + ")";
        EXPECT_TRUE(written.empty()) << name;
        EXPECT_EQ(error, "row 1 " + fault) << name;
        // The same bytes forged into a file of a good value.
        std::string b = ValueFile(c.col, c.col == 1 ? "2000-01-01" : c.col == 2 ? "00:00:00" : c.col == 3 ? "2000-01-01" : "0");
        ASSERT_FALSE(b.empty());
        const DirMap m = Map(b);
        const size_t field = static_cast<size_t>(Get32(b, m.t[0].rows)) * kBs + 8 + t.Cols[c.col].Offset;
        std::memset(&b[field], 0, std::strlen(c.text) + 1 > 11 ? std::strlen(c.text) + 1 : 11);
        std::memcpy(&b[field], c.text, std::strlen(c.text));
        Rehash(&b, m);
        xfm::RowIndex index;
        std::string where;
        EXPECT_EQ(OpenIndexed(b, &index, &where), XFR_BAD_VALUE) << name;
        EXPECT_EQ(where, "table main.vals row 1 " + fault) << name;
    }
}

// A row whose kind its table's flags do not allow is refused by the writer
// and, forged, by the reader; the flags allow each kind they name.
TEST(XfmFile, RowsOfAKindTheFlagsDoNotAllowAreRefused)
{
    std::string error;
    EXPECT_TRUE(ValueFile(1, "2000-01-01", &error, XF_ACTION_DELETE, XF_DELTA_UPDATES).empty());
    EXPECT_EQ(error, "row 1: a delete row, which the table's flags (updates) do not allow");
    EXPECT_TRUE(ValueFile(1, "2000-01-01", &error, XF_ACTION_INSERT, XF_DELTA_DELETE_ALL).empty());
    EXPECT_EQ(error, "row 1: an insert row, which the table's flags (no rows) do not allow");
    for (uint8_t a : {XF_ACTION_INSERT, XF_ACTION_UPDATE, XF_ACTION_DELETE})
        EXPECT_FALSE(ValueFile(1, "2000-01-01", &error, a, XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES).empty())
            << error;

    std::string b = ValueFile(1, "2000-01-01", &error, XF_ACTION_UPDATE, XF_DELTA_UPDATES);
    ASSERT_FALSE(b.empty()) << error;
    const DirMap m = Map(b);
    b[static_cast<size_t>(Get32(b, m.t[0].rows)) * kBs + 4] = XF_ACTION_DELETE;
    Rehash(&b, m);
    xfm::RowIndex index;
    std::string where;
    EXPECT_EQ(OpenIndexed(b, &index, &where), XFR_BAD_VALUE);
    EXPECT_EQ(where, "table main.vals row 1: a delete row, which the table's flags (updates) do not allow");
}

// Columns pair by name: a table may not name two columns alike. The writer
// refuses such a table, and the reader a file that has one (forged, the
// checksums made anew); names alike but for case are two columns.
TEST(XfmFile, AColumnNamedTwiceIsRefused)
{
    Table t;
    t.Alias = "DEMO";
    t.Name = "pair";
    t.DeltaFlags = XF_DELTA_INSERTS;
    t.Cols = {Col("id", RDB_DT_INTEGER, 4, 0, 1), Col("a1", RDB_DT_INTEGER, 4, 1, 0), Col("a2", RDB_DT_INTEGER, 4, 1, 0)};
    int bad = 0;
    ASSERT_TRUE(xfm::LayOut(&t, &bad));
    auto write = [](const Table& tb, std::string* error) {
        xfm::MemorySink sink;
        xfm::Writer w(&sink, kBs, "");
        const bool ok = w.Begin() && w.BeginTable(tb) && w.Finish();
        *error = w.Error();
        return ok ? sink.Bytes : std::string();
    };
    std::string error;
    Table twice = t;
    twice.Cols[2].Name = "a1";
    EXPECT_TRUE(write(twice, &error).empty());
    EXPECT_EQ(error, "the column name a1 is there twice");
    Table cased = t;
    cased.Cols[2].Name = "A1";
    EXPECT_FALSE(write(cased, &error).empty()) << error;

    std::string b = write(t, &error);
    ASSERT_FALSE(b.empty()) << error;
    const DirMap m = Map(b);
    b[m.t[0].colName[2] + 3] = '1';   // "a2" becomes "a1"
    Rehash(&b, m);
    std::string where;
    EXPECT_EQ(OpenBytes(b, &where), XFR_BAD_VALUE);
    EXPECT_EQ(where, "table 1 column 3 name is there twice");
}

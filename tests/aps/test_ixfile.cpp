// The index file on disk (header, descriptors, sequence-set, index-set and
// duplicate-RID blocks, byte by byte), the builder's statistics, the reader's
// refusals of damaged files, the row file and key images.
#include "ixfix.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

// The bytes are put together one by one, so the result does not depend on the host's order. The
// top byte is cast before the shift because shifting it as an int could reach the sign bit.
uint32_t LE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t BE32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A file that cannot be opened gives an empty vector and no error, so callers that index into the
// result need to be sure of its size.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The old content is dropped, which lets the damage tests write one path again and again.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Block numbers start at 0 with the header. Nothing checks the range, and the pointer is good only
// while the vector keeps its storage.
const uint8_t* Block(const std::vector<uint8_t>& f, uint32_t rbn) { return f.data() + rbn * ixb::kBlockSize; }

// One integer column K and one nullable text column T.
ixb::RowFile Rows(const std::vector<int32_t>& keys)
{
    // The columns are numbered from 0 here, K being 0 and T being 1, while the descriptors on disk
    // number them from 1.
    ixb::RowFile f;
    std::string err;
    EXPECT_TRUE(ixb::ParseColumns("K:I,T:C4?", &f, &err)) << err;
    for (int32_t k : keys) {
        uint8_t* row = f.AddRow();
        ixb::SetInt(f, row, 0, k);
        // T depends only on the last digit of the key, so 5 gives "T5" and each multiple of 10
        // gives "T0". The statistics test uses this to get a single distinct T.
        ixb::SetChar(f, row, 1, "T" + std::to_string(k % 10));
    }
    return f;
}

ixb::BuildSpec Spec(const ixb::RowFile& rows, bool bigEndian, int seqFill = 0)
{
    // Names and build times are fixed, so the bytes on disk can be compared with constants. IK
    // becomes the first descriptor and ITK, which has the text column before the integer, the
    // second.
    ixb::BuildSpec spec;
    spec.ixFileName = "pinned.idx";
    spec.xfFileName = "pinned.rows";
    spec.buildTime = 0x01020304;
    spec.xfBuildTime = 0x05060708;
    spec.bigEndian = bigEndian;
    spec.seqFill = seqFill;
    spec.rowCount = static_cast<int32_t>(rows.Rows());
    spec.rowLen = static_cast<int32_t>(rows.rowLen);
    spec.indexes.push_back(ixb::IndexOver(rows, "IK", {0}, false));
    spec.indexes.push_back(ixb::IndexOver(rows, "ITK", {1, 0}, false));
    return spec;
}

std::string Build(const ixb::BuildSpec& spec, const std::string& name)
{
    // A failed build is recorded but the path is still returned, so the test goes on and may then
    // report further errors from the same cause.
    std::string path = ixfix::TempPath(name);
    std::string err;
    EXPECT_TRUE(ixb::BuildIndexFile(spec, path, &err)) << err;
    return path;
}

}  // namespace

TEST(ApsIndexFile, HeaderAndDescriptorBytes)
{
    ixb::RowFile rows = Rows({5, 3, 3, 9});
    std::vector<uint8_t> f = ReadAll(Build(Spec(rows, true), "pinned-be.idx"));
    // The header and both descriptors, blocks 0 to 2, are read below, so the test must stop if
    // they are not there.
    ASSERT_GE(f.size(), 3u * ixb::kBlockSize);
    const uint8_t* h = Block(f, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 16), "VYM INDEX FILE  ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 16), 5), "01563");
    EXPECT_EQ(LE32(h + 21), 0u);                       // the pointer: no value on disk
    // The file is built as big-endian, yet this number is little-endian: the flag does not change
    // the header or the descriptors.
    EXPECT_EQ(LE32(h + 25), 0x01020304u);              // IX_BuildTime, little-endian
    EXPECT_EQ(LE32(h + 29), 0x05060708u);
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 33), "pinned.idx");
    EXPECT_STREQ(reinterpret_cast<const char*>(h + 288), "pinned.rows");
    EXPECT_EQ(LE16(h + 543), 1252);
    EXPECT_EQ(LE16(h + 547), 2);                       // Cnt_IX_Desc
    EXPECT_EQ(h[549], 1);                              // IsBigEndian
    EXPECT_EQ(LE32(h + 551), f.size() / ixb::kBlockSize);
    EXPECT_EQ(LE32(h + 559), 1u);                      // RBN_IX1st_Desc
    // The rest of the header block must be zero, so nothing left over from memory reaches the
    // disk.
    for (size_t i = 567; i < ixb::kBlockSize; ++i)
        ASSERT_EQ(h[i], 0) << i;

    const uint8_t* d = Block(f, 1);
    EXPECT_EQ(LE32(d + 4), 2u);                        // the next descriptor
    EXPECT_EQ(LE32(d + 8), 0u);                        // no index set: sequence set only
    // The three distinct keys fit one sequence block, so no level is needed above it, and the
    // first and the last sequence block are both block 3.
    EXPECT_EQ(LE32(d + 12), 3u);                       // first sequence block
    EXPECT_EQ(LE32(d + 16), 3u);
    EXPECT_EQ(LE32(d + 20), 4u);                       // duplicate area
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 24), "IK");
    EXPECT_EQ(d[66], 0x1 | 0x4);                       // OKForQuery, SeqOnly
    EXPECT_EQ(LE16(d + 81), 1);
    EXPECT_EQ(LE16(d + 83), 4);                        // key text
    // An entry is the 4-byte key image followed by a 4-byte RID, which makes 8 bytes and puts the
    // RID at offset 4.
    EXPECT_EQ(LE16(d + 85), 8);                        // entry
    EXPECT_EQ(LE16(d + 87), 4);                        // RID offset
    EXPECT_EQ(LE32(d + 241), 1u);                      // TblId
    EXPECT_EQ(LE32(d + 245), 4u);                      // rows
    // The rows 5, 3, 3, 9 have 4 RIDs but 3 distinct keys. Both rows with key 3 count as duplicate
    // RIDs, not just the second one.
    EXPECT_EQ(LE32(d + 529), 3u);                      // distinct keys
    EXPECT_EQ(LE32(d + 545), 1u);                      // duplicate blocks
    EXPECT_EQ(LE32(d + 549), 2u);                      // duplicate RIDs
    EXPECT_EQ(LE32(d + 553), 3u);                      // distinct first columns
    EXPECT_EQ(LE16(d + 625), 1);                       // key column 1: column 1, "K"
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 627), "K");
    EXPECT_EQ(LE16(d + 625 + 70), 4);
    EXPECT_EQ(d[625 + 82], 4);                         // integer
    const uint8_t* d2 = Block(f, 2);
    EXPECT_EQ(LE32(d2 + 4), 0u);
    EXPECT_EQ(LE16(d2 + 81), 2);
    EXPECT_EQ(d2[625 + 67], 1);                        // T nullable
    EXPECT_EQ(LE16(d2 + 625 + 70), 5);                 // indicator and 4 bytes
    // Key column records start at 625 and are 100 bytes long, so the second is at 725. Its key
    // offset is 5 because the nullable text before it takes an indicator byte and 4 characters.
    EXPECT_EQ(LE16(d2 + 725 + 68), 5);                 // K after it
}

// Entries hold the key image and the RID; counts are the reader's order, RIDs
// the file's; a key of several rows points into the duplicate area, whose
// lists start at position 1 and end with the last RRN negated.
TEST(ApsIndexFile, SequenceAndDuplicateBlocksInBothByteOrders)
{
    ixb::RowFile rows = Rows({5, 3, 3, 9});
    for (bool big : {false, true}) {
        std::vector<uint8_t> f = ReadAll(Build(Spec(rows, big), big ? "seq-be.idx" : "seq-le.idx"));
        // Only RIDs are read in the order chosen for the file. The key images are compared as they
        // stand and are the same in both passes.
        auto rid = [&](const uint8_t* p) { return static_cast<int32_t>(big ? BE32(p) : LE32(p)); };
        const uint8_t* seq = Block(f, 3);
        uint16_t count;
        std::memcpy(&count, seq + 2, 2);
        EXPECT_EQ(count, 3);
        // An integer's image is stored high byte first with the sign bit turned over, so 3 becomes
        // 80 00 00 03 and a plain byte comparison follows the numeric order.
        const uint8_t k3[] = {0x80, 0, 0, 3}, k5[] = {0x80, 0, 0, 5}, k9[] = {0x80, 0, 0, 9};
        EXPECT_EQ(std::memcmp(seq + 4, k3, 4), 0);
        // A negative RID in an entry is a list position with its sign changed, while zero or more
        // is the row itself. Key 5 is in row 0 and key 9 in row 3, so those two hold 0 and 3.
        EXPECT_EQ(rid(seq + 8), -1);                   // rows 1 and 2: list position 1
        EXPECT_EQ(std::memcmp(seq + 12, k5, 4), 0);
        EXPECT_EQ(rid(seq + 16), 0);
        EXPECT_EQ(std::memcmp(seq + 20, k9, 4), 0);
        EXPECT_EQ(rid(seq + 24), 3);
        const uint8_t* dup = Block(f, 4);
        std::memcpy(&count, dup + 2, 2);
        // The count takes in the unused position 0 as well as the two RIDs. Position 0 could not
        // serve as a list start, since its negative is again 0 and would mean row 0.
        EXPECT_EQ(count, 3);
        EXPECT_EQ(rid(dup + 4 + 4), 1);
        // Position 2 holds row 2 as -2, and the sign ends the list. Position 1 before it is
        // positive, so the list goes on from there.
        EXPECT_EQ(rid(dup + 4 + 8), -2);
    }
}

TEST(ApsIndexFile, IndexSetLevelsAndStatistics)
{
    std::vector<int32_t> keys;
    for (int i = 0; i < 10; ++i)
        keys.push_back(i * 10);
    keys.push_back(40);   // one duplicate
    ixb::RowFile rows = Rows(keys);
    // Two entries a block force several levels out of a handful of rows.
    ixb::BuildSpec spec = Spec(rows, false, 2);
    spec.idxFill = 2;
    std::string path = Build(spec, "levels.idx");
    ixb::IndexFile ix;
    std::string err;
    ASSERT_TRUE(ixb::OpenIndex(path, false, &ix, &err)) << err;
    const s_APS_IXDesc* d = ixb::FindIndex(ix, "IK");
    ASSERT_NE(d, nullptr);
    // 10 keys, 2 per sequence block: 5 blocks; pairs 2 a block: 3 + 2 + 1.
    EXPECT_EQ(+d->CntSeqBlk, 5);
    // Five sequence blocks need 3 blocks of pairs, those need 2 and those need 1: three levels
    // with 3 + 2 + 1 = 6 blocks.
    EXPECT_EQ(+d->CntIdxLvl, 3);
    EXPECT_EQ(+d->CntIdxBlk, 6);
    EXPECT_FALSE(d->SeqOnly);
    EXPECT_EQ(+d->CntKeyVal, 10);
    // Key 40 occurs twice and both of its rows are counted, so 11 rows give 10 keys and 2
    // duplicate RIDs.
    EXPECT_EQ(+d->CntDupRids, 2);
    // The sequence blocks lie next to each other, so five of them span a difference of 4.
    EXPECT_EQ(d->RBN_LastSeqBlk - d->RBN_1stSeqBlk, 4u);
    // The root's pairs name its children and hold the highest key under each.
    std::vector<uint8_t> f = ReadAll(path);
    const uint8_t* root = Block(f, d->RBN_1stIXSet);
    EXPECT_EQ(LE16(root + 2), 2);
    const uint8_t highest[] = {0x80, 0, 0, 90};
    // A pair is a child block number and then the key, 8 bytes in all. The root's second pair
    // starts at 4 + 8 and its key 4 bytes later, and it must be 90, the highest key in the file.
    EXPECT_EQ(std::memcmp(root + 4 + 8 + 4, highest, 4), 0);
    EXPECT_LT(LE32(root + 4), +d->RBN_1stIXSet);   // a block of the level below
    const s_APS_IXDesc* d2 = ixb::FindIndex(ix, "ITK");
    ASSERT_NE(d2, nullptr);
    // The first count covers T alone and the second T with K. The repeated key 40 adds nothing to
    // either, so the second stays at 10.
    EXPECT_EQ(+d2->CntDistinctKey_1_1, 1);   // every T is "T0"
    EXPECT_EQ(+d2->CntDistinctKey_1_2, 10);
    EXPECT_EQ(+ix.hdr.Cnt_IX_Desc, 2);
    EXPECT_EQ(+ix.hdr.pIX1st_Desc->pIXNext_Desc, d2);
}

TEST(ApsIndexFile, DescriptorsSurviveTheRoundTrip)
{
    ixb::RowFile rows = Rows({1, 2, 3});
    std::string path = Build(Spec(rows, false), "trip.idx");
    std::vector<uint8_t> f = ReadAll(path);
    for (uint32_t rbn : {1u, 2u}) {
        s_APS_IXDesc d{};
        ixb::DecodeDesc(Block(f, rbn), &d);
        // The buffer is deliberately compared over its full size without being cleared first, so
        // the encoder has to write the whole block, unused parts included.
        uint8_t again[ixb::kBlockSize];
        ixb::EncodeDesc(d, again);
        EXPECT_EQ(std::memcmp(again, Block(f, rbn), ixb::kBlockSize), 0) << rbn;
    }
    s_APS_IXFileHdr h{};
    std::string err;
    ASSERT_TRUE(ixb::DecodeHeader(Block(f, 0), &h, &err)) << err;
    uint8_t again[ixb::kBlockSize];
    ixb::EncodeHeader(h, again);
    EXPECT_EQ(std::memcmp(again, Block(f, 0), ixb::kBlockSize), 0);
}

TEST(ApsIndexFile, DamagedFilesAreRefused)
{
    ixb::RowFile rows = Rows({1, 2, 3});
    std::vector<uint8_t> good = ReadAll(Build(Spec(rows, false), "good.idx"));
    // Each row changes a good file and names a piece of the message it must cause. Byte 551 is the
    // low byte of the block count and 559 that of the first descriptor's block. Setting the next
    // link of the second descriptor to 1 leads the chain back to its start, which is found because
    // more descriptors turn up than the header announces.
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
        const char* says;
    } damages[] = {
        {"cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() - 10); }, "whole number"},
        {"not an index file", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, "not an index file"},
        {"block count", [](std::vector<uint8_t>& f) { f[551] = 99; }, "blocks announced"},
        {"descriptor outside", [](std::vector<uint8_t>& f) { f[559] = 200; }, "descriptor chain"},
        {"chain too long", [](std::vector<uint8_t>& f) { f[ixb::kBlockSize * 2 + 4] = 1; }, "more descriptors"},
        {"name without end",
         [](std::vector<uint8_t>& f) { std::memset(f.data() + 33, 'N', 255); }, "without its end"},
    };
    for (const Damage& d : damages) {
        // Each damage is applied to a fresh copy, so exactly one thing is wrong at a time.
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        std::string path = ixfix::TempPath("damaged.idx");
        WriteAll(path, bytes);
        ixb::IndexFile ix;
        std::string err;
        EXPECT_FALSE(ixb::OpenIndex(path, false, &ix, &err)) << d.what;
        EXPECT_NE(err.find(d.says), std::string::npos) << d.what << ": " << err;
        // A refused open must not leave a file descriptor behind in the result.
        EXPECT_LT(ix.fd, 0) << d.what;
    }
}

TEST(ApsIndexFile, BuilderRefusesWhatCannotBeStored)
{
    // The key 2 occurs twice, which an ordinary index accepts and a unique one must refuse.
    ixb::RowFile rows = Rows({1, 2, 2});
    // One pair a block is refused because each level would then have as many blocks as the one
    // below and would never come down to a single root.
    struct Bad {
        const char* what;
        std::function<void(ixb::BuildSpec&)> apply;
        const char* says;
    } bads[] = {
        {"unique with a repeated key", [](ixb::BuildSpec& s) { s.indexes[0].unique = true; }, "unique"},
        {"key over 512 bytes", [](ixb::BuildSpec& s) { s.indexes[0].parts[0].len = 600; }, "longer than 512"},
        {"no key column", [](ixb::BuildSpec& s) { s.indexes[0].parts.clear(); }, "1 to 16"},
        {"keys missing", [](ixb::BuildSpec& s) { s.indexes[0].keys.pop_back(); }, "one key text per row"},
        {"one pair a block", [](ixb::BuildSpec& s) { s.idxFill = 1; }, "at least 2"},
        {"index name too long", [](ixb::BuildSpec& s) { s.indexes[0].name = std::string(41, 'X'); }, "longer than 40"},
    };
    for (const Bad& b : bads) {
        // The unchanged specification builds without error in the tests above, so a refusal here
        // comes from the one change applied to it.
        ixb::BuildSpec spec = Spec(rows, false);
        b.apply(spec);
        std::string err;
        EXPECT_FALSE(ixb::BuildIndexFile(spec, ixfix::TempPath("bad.idx"), &err)) << b.what;
        EXPECT_NE(err.find(b.says), std::string::npos) << b.what << ": " << err;
    }
}

// ---- key images, row files ------------------------------------------------------------------

TEST(ApsIndexFile, KeyImagesKeepTheOrderOfValues)
{
    const int32_t ordered[] = {INT32_MIN, -500, -1, 0, 1, 77, INT32_MAX};
    // Comparing neighbours is enough, as the order carries over. With the sign bit turned over, -1
    // is 7F FF FF FF and 0 is 80 00 00 00, so the step across zero also rises.
    for (size_t i = 0; i + 1 < sizeof ordered / sizeof ordered[0]; ++i)
        EXPECT_LT(std::memcmp(ixb::IntValue(ordered[i]).data(), ixb::IntValue(ordered[i + 1]).data(), 4), 0) << i;
    uint8_t enc[4];
    ixb::EncodeInt(-123456, enc);
    EXPECT_EQ(ixb::DecodeInt(enc), -123456);
    // A null sorts above every value of its column.
    ixb::RowFile f = Rows({0, 0});
    ixb::SetNull(f, f.Row(1), 1);
    // The text is the highest that 4 bytes can hold. The null still sorts above it because the
    // indicator byte comes first and is already 0xFF for a null.
    ixb::SetChar(f, f.Row(0), 1, "\xff\xff\xff\xff");
    uint8_t a[5], b[5];
    ixb::KeyImage(f.cols[1], f.Row(0), a);
    ixb::KeyImage(f.cols[1], f.Row(1), b);
    EXPECT_LT(std::memcmp(a, b, 5), 0);
    EXPECT_EQ(b[0], 0xFF);
}

TEST(ApsIndexFile, RowFilesRoundTripAndRefuseDamage)
{
    ixb::RowFile f = Rows({7, -8});
    // The null replaces a text that the row already had, so the flag must win over what was stored
    // before.
    ixb::SetNull(f, f.Row(1), 1);
    std::string path = ixfix::TempPath("t.rows");
    std::string err;
    ASSERT_TRUE(ixb::WriteRows(path, f, &err)) << err;
    ixb::RowFile back;
    ASSERT_TRUE(ixb::ReadRows(path, &back, &err)) << err;
    EXPECT_EQ(back.data, f.data);
    EXPECT_EQ(back.cols[1].name, "T");
    EXPECT_TRUE(back.cols[1].nullable);
    EXPECT_EQ(ixb::Text(back, back.Row(0), 1), "T7");
    EXPECT_EQ(ixb::Text(back, back.Row(1), 1), "NULL");
    EXPECT_EQ(ixb::Text(back, back.Row(1), 0), "-8");
    std::vector<uint8_t> good = ReadAll(path);
    // The last: a column named "7", which a query would take for column 7.
    const std::pair<size_t, uint8_t> damages[] = {{0, 'X'}, {20 + 32, 'Z'}, {20 + 44 + 36, 9}, {16, 5}, {20, '7'}};
    // Column records start at byte 20 and take 44 bytes each, so 20 + 32 falls in the first
    // column's record and 20 + 44 + 36 in the second's.
    for (const auto& d : damages) {
        std::vector<uint8_t> bytes = good;
        bytes[d.first] = d.second;
        WriteAll(path, bytes);
        EXPECT_FALSE(ixb::ReadRows(path, &back, &err)) << d.first;
    }
}

TEST(ApsIndexFile, CommaSeparatedRows)
{
    ixb::RowFile f;
    std::string err;
    // The refused specification was parsed into the same f that is used next, so a second parse
    // has to start clean.
    EXPECT_FALSE(ixb::ParseColumns("ID:I,2:C6", &f, &err));   // a name, not a column number
    ASSERT_TRUE(ixb::ParseColumns("ID:I,NAME:C6,AGE:I?", &f, &err)) << err;
    std::string csv = ixfix::TempPath("t.csv");
    // A doubled quote inside a quoted field stands for one quote, an empty field of a nullable
    // column becomes a null, and lines may end with or without a carriage return.
    WriteAll(csv, {'1', ',', '"', 'A', '"', '"', 'B', '"', ',', '\n', '2', ',', 'C', ',', '4', '2', '\r', '\n'});
    ASSERT_TRUE(ixb::ReadCsv(csv, &f, &err)) << err;
    ASSERT_EQ(f.Rows(), 2u);
    EXPECT_EQ(ixb::Text(f, f.Row(0), 1), "A\"B");
    EXPECT_EQ(ixb::Text(f, f.Row(0), 2), "NULL");
    EXPECT_EQ(ixb::Text(f, f.Row(1), 2), "42");
    const std::pair<std::string, const char*> bad[] = {
        {"x,A,1", "not a 32-bit integer"}, {"1,A", "missing field"},   {"1,A,1,9", "more fields"},
        {"1,ABCDEFG,1", "longer than 6"},  {"1,\"A,1", "badly quoted"}, {"99999999999,A,1", "32-bit"},
    };
    for (const auto& b : bad) {
        ixb::RowFile g;
        // A new row file is set up for each case, so rows or columns from a failed read cannot
        // influence the next.
        ASSERT_TRUE(ixb::ParseColumns("ID:I,NAME:C6,AGE:I?", &g, &err));
        // These lines have no line end, so the last line of a file must be read and checked
        // without one.
        WriteAll(csv, std::vector<uint8_t>(b.first.begin(), b.first.end()));
        EXPECT_FALSE(ixb::ReadCsv(csv, &g, &err)) << b.first;
        EXPECT_NE(err.find(b.second), std::string::npos) << b.first << ": " << err;
        EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    }
    // The widths 0 and 251 are both refused, and names are compared without regard to case, so "a"
    // repeats "A".
    const char* badColumns[] = {"", "X", "A:Q", "A:C0", "A:C251", "A:I,a:I", "1A-:I"};
    for (const char* spec : badColumns) {
        ixb::RowFile g;
        EXPECT_FALSE(ixb::ParseColumns(spec, &g, &err)) << spec;
    }
}

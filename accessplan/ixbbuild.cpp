// ixbbuild - builds an index file from the key texts of a table's rows:
// per index the sorted keys become the sequence set, keys of more than one
// row get a list in the duplicate-RID area, the index set is built level by
// level up to its root, and the descriptor carries the statistics the plan
// generator reads.
#include "ixb.h"
#include "ixbout.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

namespace ixb {

namespace {

// Blocks of all three types share this head: the type at byte 0, a 16-bit count at byte 2, and
// entries from byte 4. A sequence entry is the key text followed by a 4-byte RID word; an
// index-set pair is a 4-byte block number followed by the key text; a duplicate-RID slot is the
// word alone.
constexpr int kHead = 4;                              // block type, spare, count
// Fills the block exactly: 4 + 1023 * 4 = 4096.
constexpr int kDupSlots = 1023;
constexpr uint8_t kTypeIdx = 1, kTypeSeq = 2, kTypeDup = 3;   // marks of the blocks; readers do not need them

using Block = IndexBlock;
static_assert(sizeof(Block) == kBlockSize, "a run of blocks is written as it lies in memory");

// One index: its descriptor and its blocks, numbered from `base`.
struct Built {
    // A block number rbn lives at blocks[rbn - base], so blocks may only be appended. Inserting or
    // removing one would shift the numbers already stored in entries and in the descriptor.
    s_APS_IXDesc desc{};
    std::vector<Block> blocks;
    uint32_t base = 0;
    Block& At(uint32_t rbn) { return blocks[rbn - base]; }
};

// Counts are the writer's (and reader's) own order; block numbers and RIDs
// are in the order the file declares.
void PutCount(Block& blk, uint8_t type, uint16_t n)
{
    blk.b[0] = type;
    std::memcpy(blk.b + 2, &n, sizeof n);
}

// Writes byte by byte, so the result does not depend on the machine's own order: 0x01020304
// becomes 01 02 03 04 when big is set and 04 03 02 01 otherwise. Negative RIDs pass through as
// their two's complement bits.
void PutWord(uint8_t* p, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
}

// Copies text into a fixed field and keeps at least one zero byte at its end, which is why a text
// of exactly width characters is refused. The field stays untouched on failure.
bool SetName(char* field, size_t width, const std::string& text, const char* what, std::string* err)
{
    if (text.size() >= width) {
        *err = std::string(what) + " \"" + text + "\" is longer than " + std::to_string(width - 1) + " characters";
        return false;
    }
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), text.size());
    return true;
}

// The keys of one index sorted, and its distinct keys.
struct Sorted {
    std::vector<uint32_t> order;    // RRNs in key order, equal keys by ascending RRN
    std::vector<uint32_t> first;    // per distinct key: its first place in `order`
};

// Sorts row numbers instead of the key texts. Plain memcmp gives the column order because key
// images are made for unsigned byte comparison. The sort must be stable: it starts from ascending
// RRNs, and that keeps equal keys in RRN order, which WriteDupList relies on.
Sorted SortKeys(const IndexSpec& ix, uint32_t rows, uint32_t keyLen)
{
    Sorted s;
    s.order.resize(rows);
    std::iota(s.order.begin(), s.order.end(), 0u);
    const uint8_t* k = ix.keys.data();
    std::stable_sort(s.order.begin(), s.order.end(), [&](uint32_t a, uint32_t b) {
        return std::memcmp(k + static_cast<size_t>(a) * keyLen, k + static_cast<size_t>(b) * keyLen, keyLen) < 0;
    });
    // Equal keys are now neighbours, so a place starts a new distinct key when it differs from the
    // one before. Keys B, A, B in rows 0 to 2 give order 1, 0, 2 and first 0, 1.
    for (uint32_t i = 0; i < rows; ++i) {
        if (i == 0 || std::memcmp(k + static_cast<size_t>(s.order[i]) * keyLen,
                                  k + static_cast<size_t>(s.order[i - 1]) * keyLen, keyLen) != 0)
            s.first.push_back(i);
    }
    return s;
}

// Distinct values of the first `cols` key columns.
int32_t DistinctPrefixes(const IndexSpec& ix, const Sorted& s, uint32_t keyLen, size_t cols)
{
    // Compares only the leading bytes of each distinct key with those of its predecessor; this
    // suffices because sorted keys with equal prefixes lie together. Keys (1,A), (1,B), (2,A) give
    // 2 for one column and 3 for two. Asking for more columns than the index has counts whole
    // keys.
    uint32_t len = 0;
    for (size_t i = 0; i < cols && i < ix.parts.size(); ++i)
        len += ix.parts[i].len;
    const uint8_t* k = ix.keys.data();
    int32_t n = 0;
    for (size_t g = 0; g < s.first.size(); ++g) {
        const uint8_t* cur = k + static_cast<size_t>(s.order[s.first[g]]) * keyLen;
        const uint8_t* prev = g ? k + static_cast<size_t>(s.order[s.first[g - 1]]) * keyLen : nullptr;
        if (!prev || std::memcmp(cur, prev, len) != 0)
            ++n;
    }
    return n;
}

// Percentage of entries whose row follows the row of the entry before.
int16_t ClusterFactor(const Sorted& s)
{
    // With fewer than two rows there is no pair to compare and the division below would be by
    // zero. Order 0, 1, 3, 2 has two rising steps out of three and yields 66, the fraction being
    // dropped.
    if (s.order.size() < 2)
        return 100;
    uint64_t up = 0;
    for (size_t i = 1; i < s.order.size(); ++i)
        up += s.order[i] > s.order[i - 1];
    return static_cast<int16_t>(up * 100 / (s.order.size() - 1));
}

// A group ends where the next one starts; the last group has no successor and ends with the order
// itself.
uint32_t RowsOf(const Sorted& s, size_t g)
{
    size_t end = g + 1 < s.first.size() ? s.first[g + 1] : s.order.size();
    return static_cast<uint32_t>(end - s.first[g]);
}

// The duplicate-RID area: list positions count from 1 (a RID of -0 would
// read as RRN 0); each list's RRNs ascend, so its last, stored negated, is
// never RRN 0.
void WriteDupList(Built& out, const Sorted& s, size_t g, uint32_t pos, uint32_t dupBase, bool big)
{
    // Writes the group's RRNs from list position pos on, running over into the next block when one
    // is full. Rows 3, 7 and 9 at position 1 are stored as 3, 7, -9, the negative value marking
    // the end of the list. The caller must then advance its own position by the same number of
    // rows.
    uint32_t n = RowsOf(s, g);
    for (uint32_t i = 0; i < n; ++i, ++pos) {
        Block& blk = out.At(dupBase + pos / kDupSlots);
        int32_t rid = static_cast<int32_t>(s.order[s.first[g] + i]);
        if (i + 1 == n)
            rid = -rid;
        PutWord(blk.b + kHead + 4 * (pos % kDupSlots), static_cast<uint32_t>(rid), big);
        // The count is the highest slot used plus one. In the first block it therefore includes
        // slot 0, which stays zero because positions start at 1.
        uint16_t filled;
        std::memcpy(&filled, blk.b + 2, sizeof filled);
        if (pos % kDupSlots + 1 > filled)
            PutCount(blk, kTypeDup, static_cast<uint16_t>(pos % kDupSlots + 1));
    }
}

// Packs pairs (child block, highest key under it) into index-set blocks,
// level by level, until one block, the root, holds them all.
void BuildIndexSet(Built& out, std::vector<std::pair<uint32_t, const uint8_t*>> pairs, uint32_t keyLen, int fill,
                   bool big, int32_t* levels)
{
    *levels = 0;
    // Needs at least one pair and a fill of 2 or more: with a fill of 1 each level would be as
    // large as the one below and the loop would never end. Five children at a fill of 2 become 3,
    // then 2, then 1 blocks, so levels ends as 3.
    uint32_t pairLen = keyLen + 4;
    do {
        std::vector<std::pair<uint32_t, const uint8_t*>> up;
        for (size_t i = 0; i < pairs.size(); i += fill) {
            out.blocks.emplace_back();
            // This reference holds only until the next emplace_back, which may move the blocks;
            // the parent level therefore keeps block numbers, not pointers.
            Block& blk = out.blocks.back();
            std::memset(blk.b, 0, kBlockSize);
            size_t n = std::min(pairs.size() - i, static_cast<size_t>(fill));
            PutCount(blk, kTypeIdx, static_cast<uint16_t>(n));
            for (size_t j = 0; j < n; ++j) {
                uint8_t* p = blk.b + kHead + j * pairLen;
                PutWord(p, pairs[i + j].first, big);
                std::memcpy(p + 4, pairs[i + j].second, keyLen);
            }
            uint32_t rbn = out.base + static_cast<uint32_t>(out.blocks.size() - 1);
            // Pairs ascend by key, so the last one in the block carries the highest key of the
            // whole subtree.
            up.emplace_back(rbn, pairs[i + n - 1].second);
        }
        ++*levels;
        pairs = std::move(up);
    } while (pairs.size() > 1);
    // The loop leaves a single pair, naming the block added last: the root.
    out.desc.RBN_1stIXSet = pairs[0].first;
}

// Fills in what is known before any block exists: names, table figures and the key layout.
// BuildOne adds block numbers and counts later. CheckIndex must have passed, as the column loop
// indexes KeyColDef without checking the number of parts.
bool Describe(const BuildSpec& spec, const IndexSpec& ix, uint32_t keyLen, Built& out, std::string* err)
{
    s_APS_IXDesc& d = out.desc;
    if (!SetName(d.IndexName, sizeof d.IndexName, ix.name, "index name", err) ||
        !SetName(d.TblDBAName, sizeof d.TblDBAName, spec.dba, "DB alias", err) ||
        !SetName(d.TblCIDName, sizeof d.TblCIDName, spec.cid, "creator", err) ||
        !SetName(d.TblName, sizeof d.TblName, spec.tbl, "table name", err))
        return false;
    d.IndexType = 1;
    d.OKForQuery = 1;
    d.UnqIdx = ix.unique;
    d.NumKeyCol = static_cast<uint16_t>(ix.parts.size());
    d.MaxKeyTextLen = static_cast<uint16_t>(keyLen);
    d.MaxKeyRecLen = static_cast<uint16_t>(keyLen + 4);
    // In a sequence entry the RID comes directly after the key text.
    d.RidOffset = static_cast<uint16_t>(keyLen);
    d.TblType = 'T';
    d.TblId = spec.tblId;
    d.CntTblRid = spec.rowCount;
    // Bytes of all rows rounded up to whole blocks, in 64 bits so that the product cannot
    // overflow: 100 rows of 50 bytes are 5000 bytes, hence 2 blocks.
    d.CntTblBlks = static_cast<int32_t>((static_cast<int64_t>(spec.rowCount) * spec.rowLen + kBlockSize - 1) / kBlockSize);
    d.PctTblBlks = 100;
    d.DBMSType = 'M';
    // Columns lie back to back in the key text. A nullable integer takes 5 bytes with its
    // indicator, so it gets KeyOffset 0, KeyLen 5 and Len 4, and the next column starts at 5.
    uint16_t at = 0;
    for (size_t k = 0; k < ix.parts.size(); ++k) {
        const KeyPart& p = ix.parts[k];
        s_KeyCols& kc = d.KeyColDef[k];
        kc.ColNum = p.colNum;
        if (!SetName(kc.ColName, sizeof kc.ColName, p.name, "column name", err))
            return false;
        kc.Nullable = p.nullable;
        kc.KeyOffset = at;
        kc.KeyLen = p.len;
        kc.ColAttrs.ClientServer.DataType = p.dataType;
        kc.ColAttrs.ClientServer.Len = p.len - (p.nullable ? 1 : 0);
        kc.ColAttrs.ClientServer.Signed = p.dataType == 4;
        at = static_cast<uint16_t>(at + p.len);
    }
    return true;
}

// Guards what the later steps take for granted: the number of columns, a key length that leaves
// room for several entries in a block, and a key buffer of exactly rowCount * keyLen bytes, which
// SortKeys reads without further checks. keyLen is set even when the check fails.
bool CheckIndex(const BuildSpec& spec, const IndexSpec& ix, uint32_t* keyLen, std::string* err)
{
    *keyLen = 0;
    for (const KeyPart& p : ix.parts)
        *keyLen += p.len;
    std::string what = "index " + ix.name + ": ";
    if (ix.parts.empty() || ix.parts.size() > static_cast<size_t>(APS_MAX_KEYCOLS)) {
        *err = what + "1 to 16 key columns are needed";
        return false;
    }
    if (*keyLen > static_cast<uint32_t>(kMaxKeyText)) {
        *err = what + "a key of " + std::to_string(*keyLen) + " bytes is longer than 512";
        return false;
    }
    if (ix.keys.size() != static_cast<size_t>(spec.rowCount) * *keyLen) {
        *err = what + "one key text per row is needed";
        return false;
    }
    // One pair per block would never shrink a level, so BuildIndexSet could not reach a root.
    if (spec.idxFill == 1) {
        *err = "an index-set block needs room for at least 2 pairs";
        return false;
    }
    return true;
}

// Builds one index whose first block gets the number base. Blocks are laid out as sequence set,
// duplicate-RID area, then index set; the first two are sized up front, and the index set is
// appended once the highest key of each sequence block is known.
bool BuildOne(const BuildSpec& spec, const IndexSpec& ix, uint32_t base, Built* out, std::string* err)
{
    uint32_t keyLen = 0;
    if (!CheckIndex(spec, ix, &keyLen, err) || !Describe(spec, ix, keyLen, *out, err))
        return false;
    bool big = spec.bigEndian;
    uint32_t rows = static_cast<uint32_t>(spec.rowCount);
    Sorted s = SortKeys(ix, rows, keyLen);
    // A 4-byte key gives 4092 / 8 = 511 entries, the longest key of 512 bytes still 7. A requested
    // fill can lower this number but not raise it.
    uint32_t maxEntries = (kBlockSize - kHead) / (keyLen + 4);
    uint32_t perSeq = spec.seqFill > 0 ? std::min<uint32_t>(spec.seqFill, maxEntries) : maxEntries;
    uint32_t maxPairs = (kBlockSize - kHead) / (keyLen + 4);
    int perIdx = static_cast<int>(spec.idxFill > 0 ? std::min<uint32_t>(spec.idxFill, maxPairs) : maxPairs);
    size_t distinct = s.first.size();
    // An index over no rows still gets one sequence block, with a count of 0.
    uint32_t seqBlocks = distinct ? static_cast<uint32_t>((distinct + perSeq - 1) / perSeq) : 1;
    uint64_t dupRids = 0;
    for (size_t g = 0; g < distinct; ++g)
        if (RowsOf(s, g) > 1)
            dupRids += RowsOf(s, g);
    if (ix.unique && dupRids) {
        *err = "index " + ix.name + ": unique, but a key occurs in more than one row";
        return false;
    }
    // The extra 1 is the unused position 0: 1022 duplicate RIDs fit in one block, 1023 need two.
    uint32_t dupBlocks = dupRids ? static_cast<uint32_t>((dupRids + 1 + kDupSlots - 1) / kDupSlots) : 0;
    out->base = base;
    out->blocks.assign(seqBlocks + dupBlocks, Block{});
    for (uint32_t i = 0; i < seqBlocks; ++i)
        PutCount(out->blocks[i], kTypeSeq, 0);
    uint32_t dupBase = base + seqBlocks;
    uint32_t pos = 1;
    std::vector<std::pair<uint32_t, const uint8_t*>> pairs;
    for (size_t g = 0; g < distinct; ++g) {
        Block& blk = out->blocks[g / perSeq];
        uint32_t slot = static_cast<uint32_t>(g % perSeq);
        PutCount(blk, kTypeSeq, static_cast<uint16_t>(slot + 1));
        uint8_t* e = blk.b + kHead + slot * (keyLen + 4);
        const uint8_t* key = ix.keys.data() + static_cast<size_t>(s.order[s.first[g]]) * keyLen;
        std::memcpy(e, key, keyLen);
        uint32_t n = RowsOf(s, g);
        // A key of one row holds its RRN; a key of several rows holds the negated position of its
        // list. Since positions start at 1, a negative value is unmistakable even though RRN 0 is
        // valid.
        int32_t rid = n == 1 ? static_cast<int32_t>(s.order[s.first[g]]) : -static_cast<int32_t>(pos);
        PutWord(e + keyLen, static_cast<uint32_t>(rid), big);
        if (n > 1) {
            WriteDupList(*out, s, g, pos, dupBase, big);
            pos += n;
        }
        // The index set keeps its keys from the rows' key texts, which stay
        // where they are while blocks are added.
        if (slot + 1 == perSeq || g + 1 == distinct)
            pairs.emplace_back(base + static_cast<uint32_t>(g / perSeq), key);
    }
    s_APS_IXDesc& d = out->desc;
    d.RBN_1stSeqBlk = base;
    d.RBN_LastSeqBlk = base + seqBlocks - 1;
    // 0 can stand for no area because block 0 is the file header.
    d.RBN_DupRid = dupBlocks ? dupBase : 0;
    // A lone sequence block needs no index set. This also keeps BuildIndexSet from being called
    // with no pairs when there are no rows.
    d.SeqOnly = seqBlocks == 1;
    int32_t levels = 0;
    if (!d.SeqOnly)
        BuildIndexSet(*out, std::move(pairs), keyLen, perIdx, big, &levels);
    d.CntIdxLvl = levels;
    d.CntKeyVal = static_cast<int32_t>(distinct);
    // Whatever was appended beyond the two areas sized up front belongs to the index set.
    d.CntIdxBlk = static_cast<int32_t>(out->blocks.size() - seqBlocks - dupBlocks);
    d.CntSeqBlk = static_cast<int32_t>(seqBlocks);
    d.CntDupBlk = static_cast<int32_t>(dupBlocks);
    d.CntDupRids = static_cast<int32_t>(dupRids);
    d.CntDistinctKey_1_1 = DistinctPrefixes(ix, s, keyLen, 1);
    d.CntDistinctKey_1_2 = DistinctPrefixes(ix, s, keyLen, 2);
    d.CntDistinctKey_1_3 = DistinctPrefixes(ix, s, keyLen, 3);
    d.CntDistinctKey_1_4 = DistinctPrefixes(ix, s, keyLen, 4);
    d.ClusterFactor = ClusterFactor(s);
    return true;
}

bool Header(const BuildSpec& spec, uint32_t blocks, s_APS_IXFileHdr* h, std::string* err)
{
    std::memcpy(h->ExeCatcher, kEyeCatcher, sizeof h->ExeCatcher);
    // The text form of kHeaderLen; the two have to change together.
    std::memcpy(h->FileHdrLen, "01563", sizeof h->FileHdrLen);
    h->IX_BuildTime = spec.buildTime;
    h->XF_BuildTime = spec.xfBuildTime;
    if (!SetName(h->IXFileName, sizeof h->IXFileName, spec.ixFileName, "index file name", err) ||
        !SetName(h->XFFileName, sizeof h->XFFileName, spec.xfFileName, "extract file name", err))
        return false;
    h->IX_CodePage = 1252;
    h->XF_CodePage = 1252;
    h->Cnt_IX_Desc = static_cast<uint16_t>(spec.indexes.size());
    h->IsBigEndian = spec.bigEndian;
    h->Bit0IsLeftMost = 1;
    h->IXFBlocks = blocks;
    h->RBN_IX1st_Desc = spec.indexes.empty() ? 0 : 1;
    return true;
}

}  // namespace

// cols holds indexes from 0, while the key parts carry column numbers from 1. The key texts are
// laid out row after row in RRN order, each with its columns in the order of cols, as CheckIndex
// and SortKeys expect.
IndexSpec IndexOver(const RowFile& f, const std::string& name, const std::vector<int>& cols, bool unique)
{
    IndexSpec ix;
    ix.name = name;
    ix.unique = unique;
    uint32_t keyLen = 0;
    for (int c : cols) {
        const Column& col = f.cols[c];
        ix.parts.push_back({static_cast<int16_t>(c + 1), col.name, KeyWidth(col), col.nullable,
                            static_cast<uint8_t>(col.type == kInt ? 4 : 1)});
        keyLen += KeyWidth(col);
    }
    uint32_t rows = f.Rows();
    ix.keys.resize(static_cast<size_t>(rows) * keyLen);
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* out = ix.keys.data() + static_cast<size_t>(r) * keyLen;
        for (int c : cols) {
            KeyImage(f.cols[c], f.Row(r), out);
            out += KeyWidth(f.cols[c]);
        }
    }
    return ix;
}

// Indexes are built before the header because it records the total number of blocks. The image is
// replaced only after everything has succeeded, so a failure leaves it as it was.
bool BuildIndex(const BuildSpec& spec, IndexImage* image, std::string* err)
{
    // The number of indexes has to fit the header's 16-bit count.
    if (spec.rowCount < 0 || spec.indexes.size() > 65535) {
        *err = "a row count of 0 or more and at most 65535 indexes are needed";
        return false;
    }
    size_t n = spec.indexes.size();
    std::vector<Built> built(n);
    // With two indexes the header is block 0, the descriptors are blocks 1 and 2, and the first
    // index starts at block 3. Each further index starts where the previous one ended.
    uint32_t next = 1 + static_cast<uint32_t>(n);   // the header, then one block per descriptor
    for (size_t i = 0; i < n; ++i) {
        if (!BuildOne(spec, spec.indexes[i], next, &built[i], err))
            return false;
        next += static_cast<uint32_t>(built[i].blocks.size());
    }
    std::vector<Block> head(1 + n);
    s_APS_IXFileHdr h{};
    if (!Header(spec, next, &h, err))
        return false;
    EncodeHeader(h, head[0].b);
    for (size_t i = 0; i < n; ++i) {
        // Descriptor i lies in block i + 1, so its successor is in block i + 2; 0 ends the chain.
        built[i].desc.RBN_IXNext_Desc = i + 1 < n ? static_cast<uint32_t>(i + 2) : 0;
        EncodeDesc(built[i].desc, head[1 + i].b);
    }
    image->runs.clear();
    // The runs must keep this order, since WriteIndex writes them one after another and a block's
    // place in the file is its number.
    image->runs.push_back(std::move(head));
    for (Built& x : built)
        image->runs.push_back(std::move(x.blocks));
    return true;
}

bool WriteIndex(int fd, const IndexImage& image, std::string* err)
{
    for (const std::vector<Block>& run : image.runs)
        if (!WriteBytes(fd, run.data(), run.size() * sizeof(Block), err))
            return false;
    return true;
}

bool BuildIndexFile(const BuildSpec& spec, const std::string& path, std::string* err)
{
    IndexImage image;
    // The file is built completely in memory first, so a spec that cannot be built never reaches
    // the output path.
    return BuildIndex(spec, &image, err) &&
           WriteOwnOutput(path, [&image](int fd, std::string* why) { return WriteIndex(fd, image, why); }, err);
}

}  // namespace ixb

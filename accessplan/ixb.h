// ixb.h - the caller's side of access plan services' files, shared by
// `ixbuild`, `vym query`, the tests and the benchmarks: the index file on
// disk (header, descriptors and blocks; the builder and the reader), the row
// file that stands in for an extract file, key images of row values, query
// records and their evaluation over rows, and the caller's callbacks over
// both files. The layouts are described in accessplan/README.md.
#pragma once

#include "apsvec.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ixb {

constexpr uint32_t kBlockSize = 4096;
constexpr int kHeaderLen = 1563;       // the file header in block 0
constexpr int kDescLen = 2225;         // one index descriptor, a block of its own
constexpr int kKeyColLen = 100;        // one key column within a descriptor
constexpr int kMaxKeyText = 512;       // the longest key text an index may have
extern const char kEyeCatcher[];       // "VYM INDEX FILE  ", 16 characters
constexpr int16_t kReadFailed = 9801;  // the block reader's answer for a block it cannot read

// ---- the index file header and descriptors (ixbfile) ----------------------------------
// Field by field, little-endian, pointers as 4 zero bytes; `block` holds 4096 bytes.
void EncodeHeader(const s_APS_IXFileHdr& h, uint8_t* block);
bool DecodeHeader(const uint8_t* block, s_APS_IXFileHdr* h, std::string* err);
void EncodeDesc(const s_APS_IXDesc& d, uint8_t* block);
void DecodeDesc(const uint8_t* block, s_APS_IXDesc* d);

// An index file open for reading: the header and its descriptor chain as
// pIXMIntGetInfo hands them over, and the blocks (read with pread, or from
// a copy of the whole file in memory).
struct IndexFile {
    int fd = -1;
    std::string path;
    s_APS_IXFileHdr hdr{};
    std::deque<s_APS_IXDesc> descs;
    std::vector<uint8_t> image;
    std::atomic<uint64_t> blockReads{0};
    IndexFile() = default;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;
    ~IndexFile();
};
bool OpenIndex(const std::string& path, bool inMemory, IndexFile* f, std::string* err);
void CloseIndex(IndexFile* f);
// The index's descriptor by name, or null.
const s_APS_IXDesc* FindIndex(const IndexFile& f, const std::string& name);
// The callbacks over an IndexFile (the index file handle).
int16_t GetInfo(void* hIX, s_APS_IXFileHdr** out);
int16_t GetBlock(void* hIX, uint32_t rbn, void* buf);

// ---- the row file (ixbrows) -------------------------------------------------------------
enum : char {
    kInt = 'I',     // 32-bit signed integer, little-endian
    kChar = 'C',    // bytes, padded with zero bytes
};
struct Column {
    std::string name;
    char type = kInt;
    bool nullable = false;
    uint32_t offset = 0;   // in the row; a nullable column starts with its null indicator
    uint32_t width = 4;    // value bytes, without the indicator
};
constexpr int kMaxColumns = 64;
// The most a row file or a comma-separated text may hold: 32-bit row counts
// and offsets.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 32;
constexpr int kMaxName = 31;

struct RowFile {
    std::vector<Column> cols;
    uint32_t rowLen = 0;
    std::vector<uint8_t> data;   // the rows; RRN n is the nth
    uint32_t Rows() const { return rowLen ? static_cast<uint32_t>(data.size() / rowLen) : 0; }
    const uint8_t* Row(uint32_t rrn) const { return data.data() + static_cast<size_t>(rrn) * rowLen; }
    uint8_t* Row(uint32_t rrn) { return data.data() + static_cast<size_t>(rrn) * rowLen; }
    uint8_t* AddRow();
    // The column with this name (any case) or number (from 1): its index, or -1.
    int Find(const std::string& nameOrNumber) const;
};
// "ID:I,NAME:C20,AGE:I?" ('?' nullable); offsets and the row length follow.
bool ParseColumns(const std::string& spec, RowFile* f, std::string* err);
void LayOut(RowFile* f);
// The row file's bytes on `fd`, a new file the caller made; false with why
// (words that follow the output's path).
bool WriteRows(int fd, const RowFile& f, std::string* err);
// The row file at `path` through the one output writer (ixbout.h),
// replacing only a regular file of the caller's own; false with
// "PATH: why".
bool WriteRows(const std::string& path, const RowFile& f, std::string* err);
bool ReadRows(const std::string& path, RowFile* f, std::string* err);
// Rows from comma-separated text: one row a line, fields in column order; a
// field may be quoted ("" for a quote); an empty field of a nullable column is null.
bool ReadCsv(const std::string& path, RowFile* f, std::string* err);

void SetInt(const RowFile& f, uint8_t* row, int col, int32_t v);
void SetChar(const RowFile& f, uint8_t* row, int col, const std::string& text);
void SetNull(const RowFile& f, uint8_t* row, int col);
bool IsNull(const RowFile& f, const uint8_t* row, int col);
int32_t GetInt(const RowFile& f, const uint8_t* row, int col);
std::string GetChar(const RowFile& f, const uint8_t* row, int col);
// A column's value as text ("NULL" for a null).
std::string Text(const RowFile& f, const uint8_t* row, int col);

// ---- key images ------------------------------------------------------------------------
// A key column is the null indicator of a nullable column (0 value, 0xFF
// null) and the value in an order kept by unsigned byte comparison:
// integers big-endian with the sign bit flipped, characters as they are.
uint16_t KeyWidth(const Column& c);
void EncodeInt(int32_t v, uint8_t out[4]);
int32_t DecodeInt(const uint8_t in[4]);
void KeyImage(const Column& c, const uint8_t* row, uint8_t* out);
// A predicate value of a column (without the indicator): ValLen bytes.
std::vector<uint8_t> IntValue(int32_t v);
std::vector<uint8_t> CharValue(const std::string& text, uint32_t width);

// ---- building an index file (ixbbuild) ----------------------------------------------------
struct KeyPart {
    int16_t colNum;            // the column's number in the row, from 1
    std::string name;
    uint16_t len;              // key bytes, the indicator included
    bool nullable;
    uint8_t dataType;          // 1 characters, 4 integer
};
struct IndexSpec {
    std::string name;
    std::vector<KeyPart> parts;
    bool unique = false;
    std::vector<uint8_t> keys; // one key text per row, in RRN order
};
struct BuildSpec {
    std::string ixFileName;    // names kept in the header
    std::string xfFileName;
    int32_t buildTime = 0;
    int32_t xfBuildTime = 0;
    bool bigEndian = false;    // block numbers and RIDs of the blocks in big-endian order
    int seqFill = 0;           // entries per sequence block (0: as many as fit)
    int idxFill = 0;           // pairs per index-set block (0: as many as fit)
    std::string dba = "VYM", cid = "VYM", tbl = "ROWS";
    int32_t tblId = 1;
    int32_t rowCount = 0;
    int32_t rowLen = 0;
    std::vector<IndexSpec> indexes;
};
// An index over columns of a row file (indexes into f.cols).
IndexSpec IndexOver(const RowFile& f, const std::string& name, const std::vector<int>& cols, bool unique);
// One block of an index file.
struct IndexBlock {
    uint8_t b[kBlockSize];
};
// An index file built in memory: its blocks in file order, in runs (the
// header and the descriptors, then each index's blocks).
struct IndexImage {
    std::vector<std::vector<IndexBlock>> runs;
};
// The index file `spec` describes; its header names the file as
// spec.ixFileName, whatever name it is written under.
bool BuildIndex(const BuildSpec& spec, IndexImage* image, std::string* err);
// Its bytes on `fd` as WriteRows(fd) writes.
bool WriteIndex(int fd, const IndexImage& image, std::string* err);
// The index file built and written to `path` as WriteRows(path) writes.
bool BuildIndexFile(const BuildSpec& spec, const std::string& path, std::string* err);

// ---- query records and their evaluation (ixbqry) ------------------------------------------------
// Owns a query record and everything it points at; values are key images
// of the column without the indicator (IntValue, CharValue).
class Query {
public:
    Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& Term();   // starts the next OR-term
    // A predicate of the current term on column `col` (from 1).
    Query& Pred(int16_t col, uint8_t op, std::vector<std::vector<uint8_t>> values, uint8_t lowIncl = 1,
                uint8_t highIncl = 1);
    Query& Table(int32_t tblId, void* hXFTable, int32_t rowLen);
    s_APSQry_Hdr* Get();    // links the records and sets the counts
    void ResetSargable();   // before the record is used for another plan
    s_APSQry_Pred* PredAt(int term, int pred);
    int16_t ValueLen(int term, int pred);
    s_APSQry_TblList tbl{};

private:
    s_APSQry_Hdr hdr_{};
    std::deque<s_APSQry_Term> terms_;
    std::deque<std::deque<s_APSQry_Pred>> preds_;
    std::deque<std::vector<uint8_t>> values_;
    std::deque<std::vector<const void*>> ptrs_;
};

// One OR-term of `vym query --where` (ixbwhere) over the row file's
// columns, added to the query; false with the reason when it cannot be read.
bool ParseTerm(const RowFile& rows, const std::string& text, Query* q, std::string* err);

// LIKE over a string of `len` bytes (a zero byte ends it as well; the padding after it matches nothing): '%' any
// run, '_' any byte, `esc` makes the next byte plain; an empty pattern
// matches everything, a string used up matches only a rest of '%'.
bool LikeMatches(const uint8_t* str, int32_t len, const uint8_t* pat, int32_t patLen, uint8_t esc);
// Whether a row satisfies a predicate or the whole query (OR of terms, AND
// of predicates), by the comparison rules of the index scan: key images
// compared as unsigned bytes, a null satisfying IS NULL alone; the bounds of a
// (NOT) BETWEEN qualify themselves when their Inclusive byte is set.
bool PredAccepts(const RowFile& f, const s_APSQry_Pred* p, const uint8_t* row);
bool Accepts(const RowFile& f, const s_APSQry_Hdr* q, const uint8_t* row);

// ---- the caller's callbacks (ixbcall) ---------------------------------------------------------
// Extract-file rows over a RowFile (the extract file and table handle),
// index blocks over an IndexFile, temporary files that vanish when closed,
// and locks.
s_APSEnvCB MakeEnvCB();
// Locks created and not yet deleted.
int LiveLocks();
// The caller's row evaluation: Accepts() for the query over the row file.
struct Eval {
    sel_eval_cb cb{};
    void* rowPtr = nullptr;
    const RowFile* rows = nullptr;
    const s_APSQry_Hdr* query = nullptr;
    Eval();
};
int16_t CompFunc(sel_eval_cb* cb, int16_t* status);

}  // namespace ixb

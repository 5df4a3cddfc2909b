// xfmfile.h - the extract file: its blocks, the writer that makes them and
// the reader that checks every count, offset, length and hash before use.
// Pure byte work over a block source or sink; the OSIO engine (or memory)
// supplies the blocks.
#pragma once

#include "xfmvec.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xfm {

constexpr uint32_t kMinBlockSize = 2048;     // block 0 holds the header the OSIO engine reads (1676 bytes)
constexpr uint32_t kMaxBlockSize = 16384;    // the OSIO engine's block size is a signed 16-bit field
constexpr uint32_t kDefaultBlockSize = 8192;
constexpr uint32_t kMaxName = 128;           // bytes of an alias, creator, table or column name
constexpr uint32_t kMaxCols = 4096;
constexpr uint32_t kMaxTables = 65535;

// CRC-32 (reflected 0xEDB88320, initial and final inversion: zlib's crc32).
uint32_t Crc32(uint32_t crc, const void* data, size_t len);

// A run of bytes of the file: it starts at a block boundary.
struct Section {
    uint32_t Block = 0;
    uint64_t Len = 0;
    uint32_t Hash = 0;
};

struct Column {
    std::string Name;
    uint8_t Type = 0;           // RDB_DT_*
    int16_t DBMSIntType = 0;
    int32_t Len = 0;
    int8_t Precision = 0;
    int8_t Scale = 0;
    uint8_t Nullable = 0;
    int16_t KeySeq = 0;
    int32_t Offset = 0;         // of the value in the row image; its null indicator is the 2 bytes before
    int32_t Chars = 0;          // not in the file: the characters a value may have (0: its Len bytes)
};

struct Table {
    std::string Alias, Creator, Name;
    uint8_t DeltaFlags = 0;
    uint32_t NumRows = 0;
    int32_t RowLen = 0;
    std::vector<Column> Cols;
    uint32_t KeyLen = 0;        // bytes of a key in the key index
    std::vector<int> KeyCols;   // column indexes in KeySeq order
    Section Rows, Keys;
};

// One row as the reader delivers it: the image is RowLen bytes laid out by
// the columns' offsets; a LOB column's slot holds the value's length (64-bit)
// and its bytes are in Lobs, one per LOB column present and not null.
struct Row {
    uint8_t Action = 0;
    bool Sparse = false;
    std::vector<uint8_t> Present;   // one byte per column (all 1 when not sparse)
    std::vector<uint8_t> Image;
    std::vector<std::string> Lobs;
    uint32_t Ordinal = 0;           // from 0 within the table
    uint64_t At = 0;                // offset of the record in the table's rows
};

// Where each row of each table starts and its action, as an open that
// indexes the rows finds them.
struct RowIndex {
    std::vector<std::vector<uint64_t>> At;
    std::vector<std::vector<uint8_t>> Action;
};

class BlockSink {
public:
    virtual ~BlockSink() = default;
    virtual bool Put(const uint8_t* block, uint32_t size) = 0;
};

class BlockSource {
public:
    virtual ~BlockSource() = default;
    virtual uint32_t BlockSize() = 0;
    virtual uint32_t Count() = 0;
    // False when the block cannot be read (then Error() says why: XFR_IO or XFR_CUT).
    virtual bool Get(uint32_t n, uint8_t* block, uint32_t size) = 0;
    virtual int16_t Error() { return XFR_IO; }
    // Bytes after the last whole block (a file's length not a multiple of
    // its block size): an extract file has none.
    virtual uint64_t Partial() { return 0; }
};

class MemorySink : public BlockSink {
public:
    bool Put(const uint8_t* block, uint32_t size) override;
    std::string Bytes;
};

class MemorySource : public BlockSource {
public:
    // A block size of 0: the one the header gives.
    MemorySource(std::string_view bytes, uint32_t blockSize = 0);
    uint32_t BlockSize() override { return size_; }
    uint32_t Count() override;
    bool Get(uint32_t n, uint8_t* block, uint32_t size) override;
    int16_t Error() override { return XFR_CUT; }
    uint64_t Partial() override { return size_ == 0 ? 0 : bytes_.size() % size_; }

private:
    std::string_view bytes_;
    uint32_t size_;
};

// Whether `n` bytes at the start of a file begin as an extract file begins
// (its header's identifier): a file that does not is no extract file at all.
bool HasExtractMagic(const uint8_t* head, size_t n);

// The length of the zone at the end of a time stamp text of the file (Z,
// +HH, +HHMM, +HH:MM or with '-'), 0 when it names none.
size_t TimestampZoneLen(std::string_view s);

// Lays out a table's row image (16-bit indicator before each nullable value)
// and its key; false with the column's index for a type the file cannot hold.
bool LayOut(Table* t, int* badCol);

// Writes an extract file: tables one after another, each with its rows and
// key index; the directory and trailer when finished.
class Writer {
public:
    Writer(BlockSink* sink, uint32_t blockSize, std::string_view stamp);
    bool Begin();
    // The table's columns must be laid out (LayOut).
    bool BeginTable(const Table& t);
    // The image is RowLen bytes; present null for a row that is not sparse;
    // lobs one per LOB column present and not null, in column order.
    bool AddRow(uint8_t action, const uint8_t* present, const uint8_t* image, const std::vector<std::string_view>& lobs);
    bool EndTable();
    bool Finish();
    const std::string& Error() const { return err_; }
    uint64_t Rows() const { return rowsTotal_; }
    // `f` is called with the rows written so far at every `every`th row (a
    // progress display); never from anywhere else.
    void OnRows(std::function<void(uint64_t)> f, uint32_t every = 256)
    {
        progress_ = std::move(f);
        every_ = every ? every : 1;
    }

private:
    bool PutBytes(const void* p, size_t n);
    bool Pad();
    bool Fail(const std::string& why);

    BlockSink* sink_;
    uint32_t bs_;
    std::string stamp_;
    std::vector<uint8_t> block_;
    uint32_t fill_ = 0;
    uint32_t blockNo_ = 0;
    uint32_t crc_ = 0;
    std::vector<Table> tables_;
    Table* cur_ = nullptr;
    std::vector<uint8_t> keys_;
    uint64_t rowsTotal_ = 0;
    std::string err_;
    std::function<void(uint64_t)> progress_;
    uint32_t every_ = 256;
};

// Reads and checks an extract file. Open reads block 0, the trailer and the
// directory and checks every section's hash; a row record is checked again
// as it is read, and every block read again is checked against its hash at
// its first reading (XFR_CHANGED).
class Reader {
public:
    explicit Reader(BlockSource* src) : src_(src) {}
    // XFR_OK or the reason; Where() names what failed. With an index, every
    // row is also read and checked, in the same pass over each table's rows
    // as their hash, and indexed, and each key index entry must give the
    // start of the row it numbers; a faulty row is reported after every other
    // check of the file has passed.
    int16_t Open(RowIndex* index = nullptr);
    const std::vector<Table>& Tables() const { return tables_; }
    uint32_t BlockSize() const { return bs_; }
    const std::string& Stamp() const { return stamp_; }
    const std::string& Where() const { return where_; }
    // The file's hash once Open has checked it: the header's and the
    // trailer's hashes, which cover the stamp, the directory (names,
    // columns, counts) and through it every section's hash.
    uint32_t Hash() const { return hash_; }

    // Reads the record at *at of table t (its ordinal given) and moves *at past it.
    int16_t ReadRow(int t, uint64_t* at, uint32_t ordinal, Row* row);
    // Finds a key (KeyLen bytes) in the table's key index: XFR_OK with the
    // row, or XFM_END_OF_TABLE when there is no such key; an entry whose row
    // does not carry its key is refused (XFR_BAD_VALUE).
    int16_t FindKey(int t, const uint8_t* key, Row* row);
    // Builds the key bytes of a row image.
    void KeyOf(int t, const uint8_t* image, std::vector<uint8_t>* key) const;

private:
    int16_t Fail(int16_t why, const std::string& where);
    uint32_t EarlierTrailer();
    int16_t ReadBytes(uint64_t off, void* dst, uint64_t n);
    int16_t HashOf(const Section& s, uint32_t* crc);
    int16_t HashRange(uint64_t off, uint64_t left, uint32_t* crc);
    int16_t IndexRows(int t, RowIndex* index, uint32_t* crc, int16_t* rowWhy, std::string* rowWhere);
    void HashLoaded();
    int16_t ParseDirectory(const std::vector<uint8_t>& d);
    int16_t CheckSection(const Section& s, const char* what);
    int16_t CheckKeys(int t, const std::vector<uint64_t>* starts);
    int16_t CheckBlock(uint64_t block);

    BlockSource* src_;
    uint32_t bs_ = 0;
    uint32_t count_ = 0;
    uint32_t dataEnd_ = 0;      // the trailer block
    std::string stamp_;
    uint32_t hash_ = 0;
    std::vector<Table> tables_;
    std::vector<uint8_t> cache_;
    int64_t cached_ = -1;
    std::vector<uint64_t> rowKeys_;   // the hash of each row's key, while an open checks a table
    // The hash of each block as first read (the open reads every one whose
    // hash it checks): a block read again must be the same, so a file
    // changed under its reader fails rather than giving rows of two files.
    std::vector<uint32_t> blockCrc_;
    std::vector<uint8_t> blockSeen_;
    // The hash of a section taken as its blocks are loaded: bytes from next
    // up to end are still to be hashed.
    struct {
        bool on = false;
        uint64_t next = 0, end = 0;
        uint32_t crc = 0;
    } run_;
    std::string where_;
};

}  // namespace xfm

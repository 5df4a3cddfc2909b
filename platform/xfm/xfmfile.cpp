// xfmfile - the extract file: writer and checking reader (see platform/README.md).
#include "xfmfile.h"

#include "../rdbfld.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace xfm {

namespace {

// "XFHD0050" in EBCDIC: the OSIO engine reads the block size behind it.
const uint8_t kHeadMagic[8] = {0xE7, 0xC6, 0xC8, 0xC4, 0xF0, 0xF0, 0xF5, 0xF0};
const char kTailMagic[8] = {'X', 'F', 'T', 'R', '0', '0', '5', '0'};
constexpr uint16_t kMinor = 1;
constexpr uint8_t kLittleEndian = 2;
constexpr uint32_t kStampLen = 26;
constexpr uint32_t kRecHead = 8;           // u32 length, u8 action, u8 flags, u16 columns
constexpr uint32_t kKeyTail = 12;          // u32 ordinal, u64 record offset
constexpr uint8_t kFlagSparse = 0x01;

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p)
{
    return static_cast<uint64_t>(Get32(p)) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

bool IsLob(uint8_t type)
{
    return type == RDB_DT_CLOB || type == RDB_DT_BLOB;
}

// The field of a column in the row image; LOB slots hold a 64-bit length.
bool ShapeOf(const Column& c, RdbFieldShape* s)
{
    if (IsLob(c.Type)) {
        *s = {8, 8};
        return true;
    }
    RDB_ColDef d{};
    d.DataType = c.Type;
    d.Len = c.Len;
    d.Precision = c.Precision;
    d.Scale = c.Scale;
    return RdbFieldShapeOf(d, s);
}

// The fuzz build passes any hash, so that changed bytes reach the checks
// behind the hashes.
bool SameHash(uint32_t stored, uint32_t computed)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)stored;
    (void)computed;
    return true;
#else
    return stored == computed;
#endif
}

uint32_t RoundUp(uint32_t v, uint32_t a)
{
    return (v + a - 1) / a * a;
}

// The bytes of a field that carry its value: a variable field's length and
// characters, else the whole field.
uint32_t UsedBytes(const Column& c, const RdbFieldShape& s, const uint8_t* field)
{
    RDB_ColDef d{};
    d.DataType = c.Type;
    RdbFieldKind k = RdbFieldKindOf(d);
    if (k == RFK_VAR_TEXT || k == RFK_VAR_BIN) {
        uint32_t n = Get16(field);
        return std::min<uint32_t>(2 + n, s.size);
    }
    return s.size;
}

int16_t Indicator(const uint8_t* image, const Column& c)
{
    return c.Nullable ? static_cast<int16_t>(Get16(image + c.Offset - 2)) : 0;
}

// A table's key from a row image: each key column's indicator and field,
// with the bytes a value does not use (and a null's value) zeroed.
void BuildKey(const Table& t, const uint8_t* image, uint8_t* key)
{
    uint32_t at = 0;
    for (int i : t.KeyCols) {
        const Column& c = t.Cols[i];
        RdbFieldShape s{};
        ShapeOf(c, &s);
        bool null = false;
        if (c.Nullable) {
            std::memcpy(key + at, image + c.Offset - 2, 2);
            null = Indicator(image, c) < 0;
            at += 2;
        }
        std::memset(key + at, 0, s.size);
        if (!null)
            std::memcpy(key + at, image + c.Offset, UsedBytes(c, s, image + c.Offset));
        at += s.size;
    }
}

// ---- values checked against their type ---------------------------------------

// `n` digits of s from `at`: false unless all are digits.
bool Digits(std::string_view s, size_t at, size_t n, int* v)
{
    if (at + n > s.size())
        return false;
    *v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        *v = *v * 10 + (s[i] - '0');
    }
    return true;
}

// YYYY-MM-DD, a day the calendar has (years 1 to 9999).
bool IsDate(std::string_view s)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = 0, m = 0, d = 0;
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !Digits(s, 0, 4, &y) || !Digits(s, 5, 2, &m) ||
        !Digits(s, 8, 2, &d) || y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// HH:MM:SS, with a fraction of 1 to 9 digits when `fraction`; 24:00:00 is
// the end of a day, as SQL databases take it.
bool IsTime(std::string_view s, bool fraction)
{
    int h = 0, m = 0, sec = 0, f = 0;
    if (s.size() < 8 || s[2] != ':' || s[5] != ':' || !Digits(s, 0, 2, &h) || !Digits(s, 3, 2, &m) ||
        !Digits(s, 6, 2, &sec) || m > 59 || sec > 59 || h > 24)
        return false;
    std::string_view rest = s.substr(8);
    if (!rest.empty()) {
        if (!fraction || rest[0] != '.' || rest.size() < 2 || rest.size() > 10 || !Digits(rest, 1, rest.size() - 1, &f))
            return false;
    }
    return h < 24 || (m == 0 && sec == 0 && f == 0);
}

// A zone at the end of a timestamp: Z, or +HH, +HHMM, +HH:MM (or -); its
// length, 0 when there is none.
size_t ZoneLen(std::string_view s)
{
    if (!s.empty() && s.back() == 'Z')
        return 1;
    for (size_t n : {6u, 5u, 3u}) {
        if (s.size() < n + 5)   // after HH:MM at least
            continue;
        std::string_view z = s.substr(s.size() - n);
        int h = 0, m = 0;
        bool colon = n == 6 && z[3] == ':';
        if ((z[0] == '+' || z[0] == '-') && Digits(z, 1, 2, &h) && h <= 15 &&
            (n == 3 || (n == 5 && Digits(z, 3, 2, &m)) || (colon && Digits(z, 4, 2, &m))) && m <= 59)
            return n;
    }
    return 0;
}

// PostgreSQL's infinite dates and time stamps.
bool IsInfinity(std::string_view s)
{
    return s == "infinity" || s == "-infinity";
}

// A date alone (midnight), or a date, ' ' or 'T', a time with a fraction of
// up to 9 digits, and a zone; or an infinity. The time may stop at its
// minute (HH:MM), as SQLite's forms without seconds do.
bool IsTimestamp(std::string_view s)
{
    if (IsInfinity(s))
        return true;
    if (s.size() == 10)
        return IsDate(s);
    if (s.size() < 16 || !IsDate(s.substr(0, 10)) || (s[10] != ' ' && s[10] != 'T'))
        return false;
    std::string_view t = s.substr(11);
    t = t.substr(0, t.size() - ZoneLen(t));
    return t.size() == 5 ? IsTime(std::string(t) + ":00", false) : IsTime(t, true);
}

// A decimal number: sign, digits with a point, an exponent. With a
// precision, the integer digits must fit it (precision - scale); more
// fraction digits than the scale are the target's to round, as a text of a
// floating value stored in a decimal column commonly has them.
bool IsDecimal(std::string_view s, int prec, int scale)
{
    size_t i = s.size() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    std::string digits;
    size_t intDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++intDigits)
        digits += s[i];
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            digits += s[i];
    if (digits.empty())
        return false;
    int exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool neg = i < s.size() && s[i] == '-';
        i += i < s.size() && (s[i] == '-' || s[i] == '+') ? 1 : 0;
        size_t n = 0;
        while (i + n < s.size() && s[i + n] >= '0' && s[i + n] <= '9')
            ++n;
        if (n < 1 || n > 4 || !Digits(s, i, n, &exp))
            return false;
        i += n;
        exp = neg ? -exp : exp;
    }
    if (i != s.size())
        return false;
    const size_t first = digits.find_first_not_of('0');
    if (prec <= 0 || first == std::string::npos)
        return true;
    // Digits before the point, counted from the first significant one.
    const long before = static_cast<long>(intDigits) + exp - static_cast<long>(first);
    return before <= prec - std::clamp(scale, 0, prec);
}

// What a value of a column should be and is not, or null: dates, times,
// timestamps and decimals travel as text, which must be what the type holds.
const char* BadValue(const Column& c, const RdbFieldShape& s, const uint8_t* field)
{
    const char* p = reinterpret_cast<const char*>(field);
    switch (c.Type) {
    case RDB_DT_DATE:
    case RDB_DT_TIME:
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME:
    case RDB_DT_DECIMAL:
    case RDB_DT_NUMERIC: break;
    default: return nullptr;
    }
    const size_t n = strnlen(p, s.size);
    if (n == s.size)
        return "a text without its end";
    const std::string_view v(p, n);
    switch (c.Type) {
    case RDB_DT_DATE: return IsDate(v) || IsInfinity(v) ? nullptr : "not a date";
    case RDB_DT_TIME: return IsTime(v, false) ? nullptr : "not a time";
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME: return IsTimestamp(v) ? nullptr : "not a timestamp";
    default: return IsDecimal(v, c.Precision, c.Scale) ? nullptr : "not a decimal of its precision";
    }
}

// The value as a message shows it: printable bytes, 40 at most.
std::string Shown(const uint8_t* field, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size && field[i] && out.size() < 40; ++i)
        out += field[i] >= 0x20 && field[i] < 0x7F ? static_cast<char>(field[i]) : '?';
    return out;
}

// The delta flag a row of an action needs.
uint8_t FlagOf(uint8_t action)
{
    return action == XF_ACTION_INSERT ? XF_DELTA_INSERTS : action == XF_ACTION_UPDATE ? XF_DELTA_UPDATES : XF_DELTA_DELETES;
}

const char* ActionText(uint8_t action)
{
    return action == XF_ACTION_INSERT ? "an insert" : action == XF_ACTION_UPDATE ? "an update" : "a delete";
}

// The kinds of row a table's delta flags allow, in words.
std::string FlagsText(uint8_t flags)
{
    std::string out;
    for (auto [bit, word] : {std::pair{XF_DELTA_INSERTS, "inserts"}, {XF_DELTA_UPDATES, "updates"},
                             {XF_DELTA_DELETES, "deletes"}})
        if (flags & bit)
            out += (out.empty() ? "" : ", ") + std::string(word);
    return out.empty() ? "no rows" : out;
}

// A row of `action` the table's flags do not allow, in words, or "".
std::string KindFault(const Table& t, uint8_t action)
{
    if (t.DeltaFlags & FlagOf(action))
        return "";
    return std::string(ActionText(action)) + " row, which the table's flags (" + FlagsText(t.DeltaFlags) +
           ") do not allow";
}

// A value fault in words: the column, what is wrong, the value.
std::string ValueFault(const Column& c, const char* what, const uint8_t* field, uint32_t size)
{
    return "column " + c.Name + ": " + what + " (" + Shown(field, size) + ")";
}

// The first column whose name an earlier column of the table has, or -1.
int TwiceNamed(const Table& t)
{
    std::vector<std::string_view> names;
    for (const Column& c : t.Cols)
        names.emplace_back(c.Name);
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    int first = -1;
    for (size_t i = 1; i < order.size(); ++i)
        if (names[order[i]] == names[order[i - 1]] && (first < 0 || order[i] < static_cast<size_t>(first)))
            first = static_cast<int>(order[i]);
    return first;
}

// A key's bytes hashed (FNV-1a, 64 bits): what the open keeps of each row's
// key to check the key index against, 8 bytes a row whatever the key's width.
uint64_t KeyHash(const uint8_t* key, size_t len)
{
    uint64_t h = 0xcbf29ce484222325u;
    for (size_t i = 0; i < len; ++i)
        h = (h ^ key[i]) * 0x100000001b3u;
    return h;
}

class Out {
public:
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) { Add(&v, 2, Put16); }
    void U32(uint32_t v) { Add(&v, 4, Put32); }
    void U64(uint64_t v) { Add(&v, 8, Put64); }
    void Str(const std::string& s)
    {
        U16(static_cast<uint16_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    void Sect(const Section& s)
    {
        U32(s.Block);
        U64(s.Len);
        U32(s.Hash);
    }
    std::vector<uint8_t> b;

private:
    template <typename T, typename F>
    void Add(const T* v, size_t n, F put)
    {
        size_t at = b.size();
        b.resize(at + n);
        put(b.data() + at, *v);
    }
};

// Reads the directory: every read is checked against what is left.
class In {
public:
    In(const std::vector<uint8_t>& d) : p_(d.data()), n_(d.size()) {}
    bool Need(size_t k) { return ok_ = ok_ && n_ - at_ >= k; }
    uint8_t U8() { return Need(1) ? p_[at_++] : 0; }
    uint16_t U16() { return Need(2) ? (at_ += 2, Get16(p_ + at_ - 2)) : 0; }
    uint32_t U32() { return Need(4) ? (at_ += 4, Get32(p_ + at_ - 4)) : 0; }
    uint64_t U64() { return Need(8) ? (at_ += 8, Get64(p_ + at_ - 8)) : 0; }
    bool Str(std::string* s)
    {
        uint16_t len = U16();
        if (len > kMaxName) {
            tooLong_ = true;
            return ok_ = false;
        }
        if (!Need(len))
            return false;
        s->assign(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
        return true;
    }
    void Sect(Section* s)
    {
        s->Block = U32();
        s->Len = U64();
        s->Hash = U32();
    }
    bool Ok() const { return ok_; }
    bool TooLong() const { return tooLong_; }
    size_t Left() const { return n_ - at_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
    bool tooLong_ = false;
};

}  // namespace

// CRC-32 (IEEE 802.3, reflected), eight bytes a step ("slicing by 8"): the
// rows sections of a large extract are hashed whole.
uint32_t Crc32(uint32_t crc, const void* data, size_t len)
{
    static const auto t = [] {
        std::vector<std::array<uint32_t, 256>> t(8);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (size_t k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    const auto* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (; len >= 8; p += 8, len -= 8) {
        uint32_t one = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        uint32_t two = p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24;
        crc = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
              t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    for (; len; ++p, --len)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool MemorySink::Put(const uint8_t* block, uint32_t size)
{
    Bytes.append(reinterpret_cast<const char*>(block), size);
    return true;
}

MemorySource::MemorySource(std::string_view bytes, uint32_t blockSize) : bytes_(bytes), size_(blockSize)
{
    if (size_ == 0 && bytes_.size() >= 14)
        size_ = Get16(reinterpret_cast<const uint8_t*>(bytes_.data()) + 12);
}

uint32_t MemorySource::Count()
{
    return size_ == 0 ? 0 : static_cast<uint32_t>(std::min<size_t>(bytes_.size() / size_, UINT32_MAX));
}

bool MemorySource::Get(uint32_t n, uint8_t* block, uint32_t size)
{
    if (size != size_ || n >= Count())
        return false;
    std::memcpy(block, bytes_.data() + static_cast<size_t>(n) * size_, size);
    return true;
}

size_t TimestampZoneLen(std::string_view s)
{
    return ZoneLen(s);
}

bool HasExtractMagic(const uint8_t* head, size_t n)
{
    return n >= sizeof kHeadMagic && std::memcmp(head, kHeadMagic, sizeof kHeadMagic) == 0;
}

bool LayOut(Table* t, int* badCol)
{
    uint32_t end = 0, widest = 1;
    t->KeyCols.clear();
    for (size_t i = 0; i < t->Cols.size(); ++i) {
        Column& c = t->Cols[i];
        RdbFieldShape s{};
        if (!ShapeOf(c, &s)) {
            *badCol = static_cast<int>(i);
            return false;
        }
        if (c.Nullable) {
            end = RoundUp(end, 2) + 2;
            widest = std::max(widest, 2u);
        }
        end = RoundUp(end, s.align);
        c.Offset = static_cast<int32_t>(end);
        end += s.size;
        widest = std::max(widest, s.align);
    }
    t->RowLen = static_cast<int32_t>(RoundUp(end, widest));
    // Key columns in KeySeq order; a LOB is no key.
    std::vector<std::pair<int16_t, int>> keys;
    for (size_t i = 0; i < t->Cols.size(); ++i)
        if (t->Cols[i].KeySeq > 0)
            keys.emplace_back(t->Cols[i].KeySeq, static_cast<int>(i));
    std::sort(keys.begin(), keys.end());
    t->KeyLen = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        const Column& c = t->Cols[keys[k].second];
        RdbFieldShape s{};
        ShapeOf(c, &s);
        if (keys[k].first != static_cast<int16_t>(k + 1) || IsLob(c.Type)) {
            *badCol = keys[k].second;
            return false;
        }
        t->KeyCols.push_back(keys[k].second);
        t->KeyLen += s.size + (c.Nullable ? 2 : 0);
    }
    return true;
}

// ---- writer ----------------------------------------------------------------

Writer::Writer(BlockSink* sink, uint32_t blockSize, std::string_view stamp)
    : sink_(sink), bs_(blockSize), stamp_(stamp.substr(0, kStampLen)), block_(blockSize)
{
}

bool Writer::Fail(const std::string& why)
{
    if (err_.empty())
        err_ = why;
    return false;
}

bool Writer::PutBytes(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    crc_ = Crc32(crc_, b, n);
    while (n > 0) {
        uint32_t k = static_cast<uint32_t>(std::min<size_t>(n, bs_ - fill_));
        std::memcpy(block_.data() + fill_, b, k);
        fill_ += k;
        b += k;
        n -= k;
        if (fill_ == bs_) {
            if (blockNo_ == UINT32_MAX - 1)
                return Fail("too many blocks");
            if (!sink_->Put(block_.data(), bs_))
                return Fail("block write failed");
            ++blockNo_;
            fill_ = 0;
        }
    }
    return true;
}

// Ends the section being written at a block boundary.
bool Writer::Pad()
{
    if (fill_ == 0)
        return true;
    std::memset(block_.data() + fill_, 0, bs_ - fill_);
    fill_ = 0;
    if (!sink_->Put(block_.data(), bs_))
        return Fail("block write failed");
    ++blockNo_;
    return true;
}

bool Writer::Begin()
{
    if (bs_ < kMinBlockSize || bs_ > kMaxBlockSize || bs_ % 512 != 0)
        return Fail("block size must be a multiple of 512 from 2048 to 16384");
    std::vector<uint8_t> h(bs_, 0);
    std::memcpy(h.data(), kHeadMagic, 8);
    Put16(&h[8], kMinor);
    Put16(&h[12], static_cast<uint16_t>(bs_));
    h[17] = kLittleEndian;
    std::memcpy(&h[20], stamp_.data(), stamp_.size());
    std::memcpy(&h[48], "VYM extract file", 16);
    Put32(&h[bs_ - 4], Crc32(0, h.data(), bs_ - 4));
    return PutBytes(h.data(), bs_);
}

bool Writer::BeginTable(const Table& t)
{
    if (cur_)
        return Fail("a table is open");
    if (tables_.size() >= kMaxTables)
        return Fail("too many tables");
    if (t.Cols.empty() || t.Cols.size() > kMaxCols)
        return Fail("a table needs 1 to 4096 columns");
    if (t.Alias.size() > kMaxName || t.Creator.size() > kMaxName || t.Name.size() > kMaxName)
        return Fail("a name is longer than 128 bytes");
    for (const Column& c : t.Cols)
        if (c.Name.size() > kMaxName)
            return Fail("a column name is longer than 128 bytes");
    if (int dup = TwiceNamed(t); dup >= 0)
        return Fail("the column name " + t.Cols[dup].Name + " is there twice");
    Table check = t;
    int bad = 0;
    if (!LayOut(&check, &bad) || check.RowLen != t.RowLen || check.KeyLen != t.KeyLen)
        return Fail("the table's row is not laid out: column " + std::to_string(bad));
    tables_.push_back(check);
    cur_ = &tables_.back();
    cur_->NumRows = 0;
    cur_->Rows = Section{blockNo_, 0, 0};
    crc_ = 0;
    keys_.clear();
    return true;
}

bool Writer::AddRow(uint8_t action, const uint8_t* present, const uint8_t* image,
                    const std::vector<std::string_view>& lobs)
{
    if (!cur_)
        return Fail("no table is open");
    if (action > XF_ACTION_UPDATE)
        return Fail("unknown action");
    if (cur_->NumRows == UINT32_MAX)
        return Fail("too many rows");
    const Table& t = *cur_;
    uint32_t ncols = static_cast<uint32_t>(t.Cols.size());
    uint64_t len = kRecHead + (present ? ncols : 0) + static_cast<uint32_t>(t.RowLen);
    size_t lob = 0;
    std::vector<uint8_t> img(image, image + t.RowLen);
    for (uint32_t i = 0; i < ncols; ++i) {
        const Column& c = t.Cols[i];
        if (!IsLob(c.Type) || (present && !present[i]) || Indicator(img.data(), c) < 0)
            continue;
        if (lob >= lobs.size())
            return Fail("a LOB value is missing");
        Put64(&img[c.Offset], lobs[lob].size());
        len += lobs[lob++].size();
    }
    if (lob != lobs.size())
        return Fail("more LOB values than LOB columns");
    // Never a row the reader would refuse: its kind and its values (named
    // only when refused: rows are written by the million).
    auto row = [&] { return "row " + std::to_string(cur_->NumRows + 1); };
    if (std::string kind = KindFault(t, action); !kind.empty())
        return Fail(row() + ": " + kind);
    for (uint32_t i = 0; i < ncols; ++i) {
        const Column& c = t.Cols[i];
        RdbFieldShape s{};
        if ((present && !present[i]) || Indicator(img.data(), c) < 0 || !ShapeOf(c, &s))
            continue;
        if (const char* bad = BadValue(c, s, &img[c.Offset]))
            return Fail(row() + " " + ValueFault(c, bad, &img[c.Offset], s.size));
    }
    if (len > UINT32_MAX)
        return Fail("a row is longer than 4 GiB");
    uint8_t head[kRecHead];
    Put32(head, static_cast<uint32_t>(len));
    head[4] = action;
    head[5] = present ? kFlagSparse : 0;
    Put16(head + 6, static_cast<uint16_t>(ncols));
    uint64_t at = cur_->Rows.Len;
    bool ok = PutBytes(head, sizeof head);
    if (ok && present) {
        std::vector<uint8_t> p(ncols);
        for (uint32_t i = 0; i < ncols; ++i)
            p[i] = present[i] ? 1 : 0;
        ok = PutBytes(p.data(), ncols);
    }
    ok = ok && PutBytes(img.data(), img.size());
    for (std::string_view v : lobs)
        ok = ok && PutBytes(v.data(), v.size());
    if (!ok)
        return false;
    if (t.KeyLen > 0) {
        size_t k = keys_.size();
        keys_.resize(k + t.KeyLen + kKeyTail);
        BuildKey(t, img.data(), &keys_[k]);
        Put32(&keys_[k + t.KeyLen], cur_->NumRows);
        Put64(&keys_[k + t.KeyLen + 4], at);
    }
    cur_->Rows.Len += len;
    ++cur_->NumRows;
    if (++rowsTotal_ % every_ == 0 && progress_)
        progress_(rowsTotal_);
    return true;
}

bool Writer::EndTable()
{
    if (!cur_)
        return Fail("no table is open");
    Table& t = *cur_;
    t.Rows.Hash = crc_;
    if (!Pad())
        return false;
    t.Keys = Section{blockNo_, 0, 0};
    if (t.KeyLen > 0) {
        // Sorted by key bytes, then by row: equal keys keep their order.
        size_t w = t.KeyLen + kKeyTail;
        std::vector<uint32_t> order(t.NumRows);
        for (uint32_t i = 0; i < t.NumRows; ++i)
            order[i] = i;
        const uint8_t* k = keys_.data();
        uint32_t klen = t.KeyLen;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return std::memcmp(k + a * w, k + b * w, klen) < 0;
        });
        crc_ = 0;
        for (uint32_t i : order)
            if (!PutBytes(k + i * w, w))
                return false;
        t.Keys.Len = static_cast<uint64_t>(w) * t.NumRows;
        t.Keys.Hash = crc_;
        if (!Pad())
            return false;
    }
    keys_.clear();
    cur_ = nullptr;
    return true;
}

bool Writer::Finish()
{
    if (cur_ && !EndTable())
        return false;
    Out d;
    d.U32(static_cast<uint32_t>(tables_.size()));
    for (const Table& t : tables_) {
        d.Str(t.Alias);
        d.Str(t.Creator);
        d.Str(t.Name);
        d.U8(t.DeltaFlags);
        d.U32(t.NumRows);
        d.U32(static_cast<uint32_t>(t.RowLen));
        d.U16(static_cast<uint16_t>(t.Cols.size()));
        d.U32(t.KeyLen);
        d.Sect(t.Rows);
        d.Sect(t.Keys);
        for (const Column& c : t.Cols) {
            d.Str(c.Name);
            d.U8(c.Type);
            d.U16(static_cast<uint16_t>(c.DBMSIntType));
            d.U32(static_cast<uint32_t>(c.Len));
            d.U8(static_cast<uint8_t>(c.Precision));
            d.U8(static_cast<uint8_t>(c.Scale));
            d.U8(c.Nullable);
            d.U16(static_cast<uint16_t>(c.KeySeq));
            d.U32(static_cast<uint32_t>(c.Offset));
        }
    }
    Section dir{blockNo_, d.b.size(), Crc32(0, d.b.data(), d.b.size())};
    if (!PutBytes(d.b.data(), d.b.size()) || !Pad())
        return false;
    std::vector<uint8_t> tr(bs_, 0);
    std::memcpy(tr.data(), kTailMagic, 8);
    Put32(&tr[8], blockNo_ + 1);
    Put32(&tr[12], static_cast<uint32_t>(tables_.size()));
    Put32(&tr[16], dir.Block);
    Put64(&tr[20], dir.Len);
    Put32(&tr[28], dir.Hash);
    Put64(&tr[32], rowsTotal_);
    Put32(&tr[bs_ - 4], Crc32(0, tr.data(), bs_ - 4));
    return PutBytes(tr.data(), bs_);
}

// ---- reader ----------------------------------------------------------------

int16_t Reader::Fail(int16_t why, const std::string& where)
{
    where_ = where;
    return why;
}

// A whole trailer in one of the blocks before the last (the nearest 1024)
// that counts the blocks up to itself: the file goes on after its end, with
// blocks appended. Its block count, or 0 when there is none.
uint32_t Reader::EarlierTrailer()
{
    constexpr uint32_t kLookBack = 1024;
    std::vector<uint8_t> b(bs_);
    const uint32_t first = count_ > kLookBack + 2 ? count_ - 1 - kLookBack : 2;
    for (uint32_t n = count_ - 1; n-- > first;) {
        if (!src_->Get(n, b.data(), bs_))
            return 0;
        if (std::memcmp(b.data(), kTailMagic, 8) == 0 && SameHash(Get32(&b[bs_ - 4]), Crc32(0, b.data(), bs_ - 4)) &&
            Get32(&b[8]) == n + 1)
            return n + 1;
    }
    return 0;
}

int16_t Reader::ReadBytes(uint64_t off, void* dst, uint64_t n)
{
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        uint64_t block = off / bs_;
        uint32_t in = static_cast<uint32_t>(off % bs_);
        if (block >= dataEnd_)
            return Fail(XFR_BAD_OFFSET, "a read past the data blocks");
        if (cached_ != static_cast<int64_t>(block)) {
            if (!src_->Get(static_cast<uint32_t>(block), cache_.data(), bs_)) {
                cached_ = -1;
                return Fail(src_->Error(), "block " + std::to_string(block));
            }
            if (int16_t r = CheckBlock(block)) {
                cached_ = -1;
                return r;
            }
            cached_ = static_cast<int64_t>(block);
            if (run_.on)
                HashLoaded();
        }
        uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, bs_ - in));
        std::memcpy(out, cache_.data() + in, k);
        out += k;
        off += k;
        n -= k;
    }
    return XFR_OK;
}

// The block just read into the cache against its hash at its first reading.
int16_t Reader::CheckBlock(uint64_t block)
{
    if (blockSeen_.size() <= block) {
        blockSeen_.resize(dataEnd_, 0);
        blockCrc_.resize(dataEnd_, 0);
    }
    const uint32_t crc = Crc32(0, cache_.data(), bs_);
    if (!blockSeen_[block]) {
        blockSeen_[block] = 1;
        blockCrc_[block] = crc;
        return XFR_OK;
    }
    if (crc != blockCrc_[block])
        return Fail(XFR_CHANGED, "block " + std::to_string(block) + " changed since it was first read");
    return XFR_OK;
}

// A section lies wholly between block 0 and the trailer.
int16_t Reader::CheckSection(const Section& s, const char* what)
{
    if (s.Block < 1 || s.Block >= dataEnd_)
        return Fail(XFR_BAD_OFFSET, std::string(what) + " block");
    uint64_t room = static_cast<uint64_t>(dataEnd_ - s.Block) * bs_;
    if (s.Len > room)
        return Fail(XFR_BAD_LENGTH, std::string(what) + " length");
    return XFR_OK;
}

int16_t Reader::HashOf(const Section& s, uint32_t* crc)
{
    *crc = 0;
    return HashRange(static_cast<uint64_t>(s.Block) * bs_, s.Len, crc);
}

// Continues *crc over `left` bytes from `off`.
int16_t Reader::HashRange(uint64_t off, uint64_t left, uint32_t* crc)
{
    std::vector<uint8_t> buf(bs_);
    while (left > 0) {
        uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(left, bs_));
        int16_t r = ReadBytes(off, buf.data(), k);
        if (r != XFR_OK)
            return r;
        *crc = Crc32(*crc, buf.data(), k);
        off += k;
        left -= k;
    }
    return XFR_OK;
}

// The block just loaded, where the running hash has reached it.
void Reader::HashLoaded()
{
    uint64_t start = static_cast<uint64_t>(cached_) * bs_;
    if (run_.next < start || run_.next >= start + bs_ || run_.next >= run_.end)
        return;   // not the next bytes: hashed when the run ends
    uint64_t stop = std::min<uint64_t>(run_.end, start + bs_);
    run_.crc = Crc32(run_.crc, cache_.data() + (run_.next - start), stop - run_.next);
    run_.next = stop;
}

// Reads every row of table t in order, recording where each starts and its
// action, and hashes the rows section in the same pass: rows are read
// block by block in order, so each block is hashed as it is loaded. The
// first faulty row stops the reading (its reason in *rowWhy and *rowWhere);
// the rest of the section is still hashed.
int16_t Reader::IndexRows(int t, RowIndex* index, uint32_t* crc, int16_t* rowWhy, std::string* rowWhere)
{
    const Table& tb = tables_[t];
    std::vector<uint64_t>& at = index->At[t];
    std::vector<uint8_t>& action = index->Action[t];
    at.reserve(tb.NumRows);
    action.reserve(tb.NumRows);
    const uint64_t base = static_cast<uint64_t>(tb.Rows.Block) * bs_;
    cached_ = -1;   // the first block is loaded, and so hashed, again
    run_.on = true;
    run_.next = base;
    run_.end = base + tb.Rows.Len;
    run_.crc = 0;
    Row row;
    uint64_t off = 0;
    rowKeys_.clear();
    std::vector<uint8_t> key(tb.KeyLen);
    for (uint32_t r = 0; r < tb.NumRows && *rowWhy == XFR_OK; ++r) {
        at.push_back(off);
        if (int16_t why = ReadRow(t, &off, r, &row)) {
            *rowWhy = why;
            *rowWhere = where_;
            break;
        }
        action.push_back(row.Action);
        if (tb.KeyLen > 0) {
            BuildKey(tb, row.Image.data(), key.data());
            rowKeys_.push_back(KeyHash(key.data(), tb.KeyLen));
        }
    }
    run_.on = false;
    *crc = run_.crc;
    return HashRange(run_.next, run_.end - run_.next, crc);
}

int16_t Reader::Open(RowIndex* index)
{
    uint32_t bs = src_->BlockSize();
    if (bs < kMinBlockSize || bs > kMaxBlockSize || bs % 512 != 0)
        return Fail(XFR_BAD_HEADER, "header block size");
    std::vector<uint8_t> h(bs);
    if (src_->Count() < 1 || !src_->Get(0, h.data(), bs))
        return Fail(XFR_CUT, "header block");
    if (std::memcmp(h.data(), kHeadMagic, 8) != 0)
        return Fail(XFR_BAD_HEADER, "header identifier");
    if (h[17] != kLittleEndian || Get16(&h[8]) != kMinor)
        return Fail(XFR_UNSUPPORTED, "header version or byte order");
    if (Get16(&h[12]) != bs)
        return Fail(XFR_BAD_HEADER, "header block size");
    if (!SameHash(Get32(&h[bs - 4]), Crc32(0, h.data(), bs - 4)))
        return Fail(XFR_BAD_HASH, "header hash");
    bs_ = bs;
    count_ = src_->Count();
    if (count_ < 3)
        return Fail(XFR_CUT, "trailer block");
    stamp_.assign(reinterpret_cast<const char*>(&h[20]), strnlen(reinterpret_cast<const char*>(&h[20]), kStampLen));
    cache_.assign(bs_, 0);
    std::vector<uint8_t> tr(bs_);
    if (!src_->Get(count_ - 1, tr.data(), bs_))
        return Fail(src_->Error(), "trailer block");
    if (std::memcmp(tr.data(), kTailMagic, 8) != 0) {
        if (const uint32_t blocks = EarlierTrailer())
            return Fail(XFR_TOO_LONG, std::to_string(count_) + " blocks, the trailer counts " + std::to_string(blocks));
        return Fail(XFR_CUT, "trailer identifier");
    }
    if (!SameHash(Get32(&tr[bs_ - 4]), Crc32(0, tr.data(), bs_ - 4)))
        return Fail(XFR_BAD_HASH, "trailer hash");
    if (Get32(&tr[8]) != count_)
        return Fail(XFR_BAD_COUNT, "block count");
    if (const uint64_t extra = src_->Partial())
        return Fail(XFR_TOO_LONG, std::to_string(count_) + " blocks and " + std::to_string(extra) +
                                      (extra == 1 ? " byte" : " bytes") + ", the trailer counts " +
                                      std::to_string(count_));
    dataEnd_ = count_ - 1;
    uint32_t ntables = Get32(&tr[12]);
    Section dir{Get32(&tr[16]), Get64(&tr[20]), Get32(&tr[28])};
    int16_t r = CheckSection(dir, "directory");
    if (r != XFR_OK)
        return r;
    if (dir.Len < 4)
        return Fail(XFR_BAD_LENGTH, "directory length");
    std::vector<uint8_t> d(dir.Len);
    if ((r = ReadBytes(static_cast<uint64_t>(dir.Block) * bs_, d.data(), dir.Len)) != XFR_OK)
        return r;
    if (!SameHash(dir.Hash, Crc32(0, d.data(), d.size())))
        return Fail(XFR_BAD_HASH, "directory hash");
    if (Get32(d.data()) != ntables)
        return Fail(XFR_BAD_COUNT, "table count");
    if ((r = ParseDirectory(d)) != XFR_OK)
        return r;
    uint64_t rows = 0;
    int16_t rowWhy = XFR_OK;
    std::string rowWhere;
    if (index) {
        index->At.assign(tables_.size(), {});
        index->Action.assign(tables_.size(), {});
    }
    for (size_t t = 0; t < tables_.size(); ++t) {
        const Table& tb = tables_[t];
        std::string name = "table " + std::to_string(t + 1);
        uint32_t crc = 0;
        if (index && rowWhy == XFR_OK)
            r = IndexRows(static_cast<int>(t), index, &crc, &rowWhy, &rowWhere);
        else
            r = HashOf(tb.Rows, &crc);
        if (r != XFR_OK)
            return r;
        if (!SameHash(tb.Rows.Hash, crc))
            return Fail(XFR_BAD_HASH, name + " rows hash");
        if ((r = HashOf(tb.Keys, &crc)) != XFR_OK)
            return r;
        if (!SameHash(tb.Keys.Hash, crc))
            return Fail(XFR_BAD_HASH, name + " key index hash");
        // Where the rows start and the key each carries are known once every
        // row of the table is read.
        const std::vector<uint64_t>* starts = index && rowWhy == XFR_OK ? &index->At[t] : nullptr;
        r = CheckKeys(static_cast<int>(t), starts);
        rowKeys_.clear();
        if (r != XFR_OK)
            return r;
        rows += tb.NumRows;
    }
    if (rows != Get64(&tr[32]))
        return Fail(XFR_BAD_COUNT, "row count");
    const uint8_t ends[8] = {h[bs - 4], h[bs - 3], h[bs - 2], h[bs - 1], tr[bs_ - 4], tr[bs_ - 3], tr[bs_ - 2], tr[bs_ - 1]};
    hash_ = Crc32(0, ends, sizeof ends);
    return rowWhy == XFR_OK ? XFR_OK : Fail(rowWhy, rowWhere);
}

int16_t Reader::ParseDirectory(const std::vector<uint8_t>& d)
{
    In in(d);
    uint32_t n = in.U32();
    if (n > kMaxTables)
        return Fail(XFR_BAD_COUNT, "table count");
    for (uint32_t t = 0; t < n; ++t) {
        std::string name = "table " + std::to_string(t + 1);
        Table tb;
        in.Str(&tb.Alias);
        in.Str(&tb.Creator);
        in.Str(&tb.Name);
        tb.DeltaFlags = in.U8();
        tb.NumRows = in.U32();
        tb.RowLen = static_cast<int32_t>(in.U32());
        uint16_t ncols = in.U16();
        uint32_t keyLen = in.U32();
        in.Sect(&tb.Rows);
        in.Sect(&tb.Keys);
        if (in.TooLong())
            return Fail(XFR_BAD_LENGTH, name + " name length");
        if (!in.Ok())
            return Fail(XFR_BAD_LENGTH, name + ": directory cut short");
        if (tb.DeltaFlags > 0x0F)
            return Fail(XFR_BAD_VALUE, name + " delta flags");
        if (ncols < 1 || ncols > kMaxCols)
            return Fail(XFR_BAD_COUNT, name + " column count");
        for (uint16_t i = 0; i < ncols; ++i) {
            Column c;
            in.Str(&c.Name);
            c.Type = in.U8();
            c.DBMSIntType = static_cast<int16_t>(in.U16());
            c.Len = static_cast<int32_t>(in.U32());
            c.Precision = static_cast<int8_t>(in.U8());
            c.Scale = static_cast<int8_t>(in.U8());
            c.Nullable = in.U8();
            c.KeySeq = static_cast<int16_t>(in.U16());
            c.Offset = static_cast<int32_t>(in.U32());
            if (in.TooLong())
                return Fail(XFR_BAD_LENGTH, name + " column " + std::to_string(i + 1) + " name length");
            if (!in.Ok())
                return Fail(XFR_BAD_LENGTH, name + ": directory cut short");
            if (c.Nullable > 1)
                return Fail(XFR_BAD_VALUE, name + " column " + std::to_string(i + 1) + " nullable");
            if (c.KeySeq < 0 || c.KeySeq > ncols)
                return Fail(XFR_BAD_COUNT, name + " column " + std::to_string(i + 1) + " key sequence");
            tb.Cols.push_back(std::move(c));
        }
        // A column pairs by its name: two of one name could not be told apart.
        if (int dup = TwiceNamed(tb); dup >= 0)
            return Fail(XFR_BAD_VALUE, name + " column " + std::to_string(dup + 1) + " name is there twice");
        // Offsets, row and key lengths must be the ones this layout gives.
        Table laid = tb;
        int bad = 0;
        if (!LayOut(&laid, &bad))
            return Fail(XFR_BAD_VALUE, name + " column " + std::to_string(bad + 1) + " type, length or key");
        for (size_t i = 0; i < tb.Cols.size(); ++i)
            if (laid.Cols[i].Offset != tb.Cols[i].Offset)
                return Fail(XFR_BAD_OFFSET, name + " column " + std::to_string(i + 1) + " offset");
        if (laid.RowLen != tb.RowLen)
            return Fail(XFR_BAD_LENGTH, name + " row length");
        if (laid.KeyLen != keyLen)
            return Fail(XFR_BAD_LENGTH, name + " key length");
        tb.KeyLen = keyLen;
        tb.KeyCols = laid.KeyCols;
        int16_t r = CheckSection(tb.Rows, (name + " rows").c_str());
        if (r == XFR_OK)
            r = CheckSection(tb.Keys, (name + " key index").c_str());
        if (r != XFR_OK)
            return r;
        // Every row takes at least its head and image.
        uint64_t least = static_cast<uint64_t>(tb.NumRows) * (kRecHead + static_cast<uint32_t>(tb.RowLen));
        if (least > tb.Rows.Len)
            return Fail(XFR_BAD_COUNT, name + " row count");
        uint64_t keyBytes = tb.KeyLen ? static_cast<uint64_t>(tb.NumRows) * (tb.KeyLen + kKeyTail) : 0;
        if (tb.Keys.Len != keyBytes)
            return Fail(XFR_BAD_LENGTH, name + " key index length");
        tables_.push_back(std::move(tb));
    }
    if (in.Left() != 0)
        return Fail(XFR_BAD_LENGTH, "directory length");
    // Sections may not overlap one another.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const Table& tb : tables_)
        for (const Section* s : {&tb.Rows, &tb.Keys})
            if (s->Len > 0)
                spans.emplace_back(static_cast<uint64_t>(s->Block) * bs_, static_cast<uint64_t>(s->Block) * bs_ + s->Len);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return Fail(XFR_BAD_OFFSET, "sections overlap");
    return XFR_OK;
}

// Entries sorted, each naming a row of the table by number and by offset.
// With the rows' starts (`starts`) and their keys (rowKeys_, as the rows
// were read), each entry must name the start of its row, carry that row's
// key, and name a row no other entry names: a forged index whose checksums
// were made anew is refused here, before any lookup believes it. FindKey
// compares the key bytes themselves again when it reads the row.
int16_t Reader::CheckKeys(int t, const std::vector<uint64_t>* starts)
{
    const Table& tb = tables_[t];
    if (tb.KeyLen == 0)
        return XFR_OK;
    std::string name = "table " + std::to_string(t + 1) + " key index";
    const bool rowsKnown = starts && rowKeys_.size() == tb.NumRows;
    size_t w = tb.KeyLen + kKeyTail;
    std::vector<uint8_t> prev(w), cur(w);
    std::vector<bool> named(rowsKnown ? tb.NumRows : 0);
    uint64_t base = static_cast<uint64_t>(tb.Keys.Block) * bs_;
    for (uint32_t i = 0; i < tb.NumRows; ++i) {
        int16_t r = ReadBytes(base + i * w, cur.data(), w);
        if (r != XFR_OK)
            return r;
        const uint32_t row = Get32(&cur[tb.KeyLen]);
        if (row >= tb.NumRows)
            return Fail(XFR_BAD_COUNT, name + " row number");
        if (Get64(&cur[tb.KeyLen + 4]) >= tb.Rows.Len || (starts && (*starts)[row] != Get64(&cur[tb.KeyLen + 4])))
            return Fail(XFR_BAD_OFFSET, name + " row offset");
        if (i > 0 && std::memcmp(prev.data(), cur.data(), tb.KeyLen) > 0)
            return Fail(XFR_BAD_VALUE, name + " order");
        if (rowsKnown) {
            const std::string entry = name + " entry " + std::to_string(i + 1);
            if (named[row])
                return Fail(XFR_BAD_VALUE, entry + " names row " + std::to_string(row + 1) + " again");
            named[row] = true;
            if (KeyHash(cur.data(), tb.KeyLen) != rowKeys_[row])
                return Fail(XFR_BAD_VALUE, entry + ": row " + std::to_string(row + 1) + " does not carry its key");
        }
        prev.swap(cur);
    }
    return XFR_OK;
}

int16_t Reader::ReadRow(int t, uint64_t* at, uint32_t ordinal, Row* row)
{
    if (t < 0 || static_cast<size_t>(t) >= tables_.size())
        return Fail(XFR_BAD_COUNT, "no such table");
    const Table& tb = tables_[t];
    // Named only when something is wrong: rows are read by the million.
    auto name = [&] {
        return "table " + (tb.Creator.empty() ? tb.Name : tb.Creator + "." + tb.Name) + " row " +
               std::to_string(ordinal + 1);
    };
    if (*at >= tb.Rows.Len || tb.Rows.Len - *at < kRecHead)
        return Fail(XFR_BAD_OFFSET, name() + " offset");
    uint64_t base = static_cast<uint64_t>(tb.Rows.Block) * bs_ + *at;
    uint8_t head[kRecHead];
    int16_t r = ReadBytes(base, head, sizeof head);
    if (r != XFR_OK)
        return r;
    uint32_t len = Get32(head);
    uint32_t ncols = static_cast<uint32_t>(tb.Cols.size());
    row->Action = head[4];
    row->Sparse = head[5] & kFlagSparse;
    uint64_t fixed = kRecHead + (row->Sparse ? ncols : 0) + static_cast<uint32_t>(tb.RowLen);
    if (len < fixed || len > tb.Rows.Len - *at)
        return Fail(XFR_BAD_LENGTH, name() + " length");
    if (row->Action > XF_ACTION_UPDATE || (head[5] & ~kFlagSparse) != 0)
        return Fail(XFR_BAD_VALUE, name() + " action or flags");
    if (Get16(head + 6) != ncols)
        return Fail(XFR_BAD_COUNT, name() + " column count");
    if (std::string kind = KindFault(tb, row->Action); !kind.empty())
        return Fail(XFR_BAD_VALUE, name() + ": " + kind);
    row->Present.assign(ncols, 1);
    uint64_t off = base + kRecHead;
    if (row->Sparse) {
        if ((r = ReadBytes(off, row->Present.data(), ncols)) != XFR_OK)
            return r;
        off += ncols;
        for (uint8_t p : row->Present)
            if (p > 1)
                return Fail(XFR_BAD_VALUE, name() + " presence");
    }
    row->Image.resize(tb.RowLen);
    if ((r = ReadBytes(off, row->Image.data(), tb.RowLen)) != XFR_OK)
        return r;
    off += static_cast<uint32_t>(tb.RowLen);
    uint64_t lobLeft = len - fixed;
    row->Lobs.clear();
    for (uint32_t i = 0; i < ncols; ++i) {
        const Column& c = tb.Cols[i];
        if (!row->Present[i])
            continue;
        int16_t ind = Indicator(row->Image.data(), c);
        auto col = [&] { return name() + " column " + c.Name; };
        if (ind != 0 && ind != -1)
            return Fail(XFR_BAD_VALUE, col() + " null indicator");
        if (ind < 0)
            continue;
        RdbFieldShape s{};
        ShapeOf(c, &s);
        const uint8_t* f = row->Image.data() + c.Offset;
        if (IsLob(c.Type)) {
            uint64_t n = Get64(f);
            if (n > lobLeft)
                return Fail(XFR_BAD_LENGTH, col() + " LOB length");
            std::string v(n, '\0');
            if ((r = ReadBytes(off, v.data(), n)) != XFR_OK)
                return r;
            off += n;
            lobLeft -= n;
            row->Lobs.push_back(std::move(v));
        } else {
            RDB_ColDef d{};
            d.DataType = c.Type;
            RdbFieldKind k = RdbFieldKindOf(d);
            if ((k == RFK_VAR_TEXT || k == RFK_VAR_BIN) && Get16(f) > static_cast<uint32_t>(c.Len))
                return Fail(XFR_BAD_LENGTH, col() + " value length");
            if (const char* bad = BadValue(c, s, f))
                return Fail(XFR_BAD_VALUE, name() + " " + ValueFault(c, bad, f, s.size));
        }
    }
    if (lobLeft != 0)
        return Fail(XFR_BAD_LENGTH, name() + " length");
    row->Ordinal = ordinal;
    row->At = *at;
    *at += len;
    return XFR_OK;
}

void Reader::KeyOf(int t, const uint8_t* image, std::vector<uint8_t>* key) const
{
    const Table& tb = tables_[t];
    key->assign(tb.KeyLen, 0);
    BuildKey(tb, image, key->data());
}

int16_t Reader::FindKey(int t, const uint8_t* key, Row* row)
{
    if (t < 0 || static_cast<size_t>(t) >= tables_.size())
        return Fail(XFR_BAD_COUNT, "no such table");
    const Table& tb = tables_[t];
    if (tb.KeyLen == 0)
        return XFM_NO_INDEX;
    size_t w = tb.KeyLen + kKeyTail;
    uint64_t base = static_cast<uint64_t>(tb.Keys.Block) * bs_;
    std::vector<uint8_t> e(w);
    uint32_t lo = 0, hi = tb.NumRows;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        int16_t r = ReadBytes(base + mid * w, e.data(), w);
        if (r != XFR_OK)
            return r;
        if (std::memcmp(e.data(), key, tb.KeyLen) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == tb.NumRows)
        return XFM_END_OF_TABLE;
    int16_t r = ReadBytes(base + lo * w, e.data(), w);
    if (r != XFR_OK)
        return r;
    if (std::memcmp(e.data(), key, tb.KeyLen) != 0)
        return XFM_END_OF_TABLE;
    uint64_t at = Get64(&e[tb.KeyLen + 4]);
    if ((r = ReadRow(t, &at, Get32(&e[tb.KeyLen]), row)) != XFR_OK)
        return r;
    // The entry's row must carry the entry's key: never another row.
    std::vector<uint8_t> own(tb.KeyLen);
    BuildKey(tb, row->Image.data(), own.data());
    if (std::memcmp(own.data(), key, tb.KeyLen) != 0)
        return Fail(XFR_BAD_VALUE, "table " + std::to_string(t + 1) + " key index entry " + std::to_string(lo + 1));
    return XFR_OK;
}

}  // namespace xfm

// ixbrows - the row file that stands in for an extract file (a header with
// the column list, then fixed-length rows), rows from comma-separated text,
// column values, and the key images an index holds of them.
#include "ixb.h"
#include "ixbout.h"
#include "kqtinput.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <strings.h>

namespace ixb {

namespace {

const char kMagic[] = "VYMROWS1";
constexpr int kFileHead = 20;
constexpr int kColEntry = 44;
constexpr uint32_t kMaxCharWidth = 250;

void Put16(uint8_t* b, uint16_t v)
{
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
uint32_t Get32(const uint8_t* b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// 1 to 31 letters, digits or '_'.
bool NameCharsOk(const std::string& n)
{
    if (n.empty() || n.size() > static_cast<size_t>(kMaxName))
        return false;
    for (char ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
            return false;
    return true;
}

// A new name never starts with a digit: a column given by digits is a column
// number (RowFile::Find), so a name of digits could never be asked for.
bool NameOk(const std::string& n) { return NameCharsOk(n) && !std::isdigit(static_cast<unsigned char>(n[0])); }

// A name in a file: files written before new names were kept from starting
// with a digit hold such names ("2ND"), which are still asked for by name.
// A name of digits alone would be taken for a column number: damage.
bool StoredNameOk(const std::string& n)
{
    return NameCharsOk(n) && n.find_first_not_of("0123456789") != std::string::npos;
}

// A column of the text form "NAME:I", "NAME:C20", "NAME:I?".
bool ParseColumn(const std::string& text, Column* c, std::string* err)
{
    size_t colon = text.find(':');
    std::string type = colon == std::string::npos ? "" : text.substr(colon + 1);
    c->name = text.substr(0, colon);
    c->nullable = !type.empty() && type.back() == '?';
    if (c->nullable)
        type.pop_back();
    if (!NameOk(c->name)) {
        *err = "column \"" + text + "\": a name of 1 to 31 letters, digits or '_', not starting with a digit, is needed";
        return false;
    }
    if (type == "I") {
        c->type = kInt;
        c->width = 4;
        return true;
    }
    char* end = nullptr;
    long w = type.size() > 1 && type[0] == 'C' ? std::strtol(type.c_str() + 1, &end, 10) : 0;
    if (w < 1 || w > static_cast<long>(kMaxCharWidth) || *end) {
        *err = "column \"" + text + "\": the type is I (integer) or C1 to C250 (characters), '?' for nullable";
        return false;
    }
    c->type = kChar;
    c->width = static_cast<uint32_t>(w);
    return true;
}

// A column read from a file.
bool ColumnOk(const Column& c)
{
    if (!StoredNameOk(c.name))
        return false;
    return c.type == kInt ? c.width == 4 : c.type == kChar && c.width >= 1 && c.width <= kMaxCharWidth;
}

// The next field of a line of comma-separated text; false when it is badly quoted.
bool NextField(const std::string& line, size_t* pos, std::string* field, bool* quoted)
{
    field->clear();
    *quoted = *pos < line.size() && line[*pos] == '"';
    if (!*quoted) {
        size_t comma = line.find(',', *pos);
        *field = line.substr(*pos, comma == std::string::npos ? std::string::npos : comma - *pos);
        *pos = comma == std::string::npos ? line.size() + 1 : comma + 1;
        return true;
    }
    for (size_t i = *pos + 1; i < line.size(); ++i) {
        if (line[i] != '"') {
            field->push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
            field->push_back('"');
            ++i;
        } else {
            if (i + 1 < line.size() && line[i + 1] != ',')
                return false;
            *pos = i + 2;
            return true;
        }
    }
    return false;
}

bool ParseInt(const std::string& text, int32_t* v)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long x = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || x < INT32_MIN || x > INT32_MAX)
        return false;
    *v = static_cast<int32_t>(x);
    return true;
}

bool CsvLine(RowFile* f, const std::string& line, long lineNo, std::string* err)
{
    uint8_t* row = f->AddRow();
    size_t pos = 0;
    for (size_t c = 0; c < f->cols.size(); ++c) {
        std::string field;
        bool quoted = false;
        std::string where = "line " + std::to_string(lineNo) + ", column " + f->cols[c].name + ": ";
        if (pos > line.size() || !NextField(line, &pos, &field, &quoted)) {
            *err = where + (pos > line.size() ? "missing field" : "badly quoted field");
            return false;
        }
        const Column& col = f->cols[c];
        int32_t v = 0;
        if (field.empty() && !quoted && col.nullable) {
            SetNull(*f, row, static_cast<int>(c));
        } else if (col.type == kInt) {
            if (!ParseInt(field, &v)) {
                *err = where + "\"" + field + "\" is not a 32-bit integer";
                return false;
            }
            SetInt(*f, row, static_cast<int>(c), v);
        } else {
            if (field.size() > col.width) {
                *err = where + "text longer than " + std::to_string(col.width) + " bytes";
                return false;
            }
            SetChar(*f, row, static_cast<int>(c), field);
        }
    }
    if (pos <= line.size()) {
        *err = "line " + std::to_string(lineNo) + ": more fields than columns";
        return false;
    }
    return true;
}

}  // namespace

// ---- the row file ----------------------------------------------------------------------------

uint8_t* RowFile::AddRow()
{
    data.resize(data.size() + rowLen, 0);
    return data.data() + data.size() - rowLen;
}

int RowFile::Find(const std::string& key) const
{
    char* end = nullptr;
    long n = std::strtol(key.c_str(), &end, 10);
    if (!key.empty() && !*end)
        return n >= 1 && n <= static_cast<long>(cols.size()) ? static_cast<int>(n - 1) : -1;
    for (size_t i = 0; i < cols.size(); ++i)
        if (strcasecmp(cols[i].name.c_str(), key.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

void LayOut(RowFile* f)
{
    uint32_t at = 0;
    for (Column& c : f->cols) {
        c.offset = at;
        at += c.width + (c.nullable ? 1 : 0);
    }
    f->rowLen = at;
}

bool ParseColumns(const std::string& spec, RowFile* f, std::string* err)
{
    f->cols.clear();
    f->data.clear();
    size_t start = 0;
    while (start <= spec.size()) {
        size_t comma = spec.find(',', start);
        std::string one = spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        Column c;
        if (!ParseColumn(one, &c, err))
            return false;
        if (f->Find(c.name) >= 0) {
            *err = "column " + c.name + " is named twice";
            return false;
        }
        f->cols.push_back(c);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (f->cols.size() > static_cast<size_t>(kMaxColumns)) {
        *err = "at most 64 columns";
        return false;
    }
    LayOut(f);
    return true;
}

bool WriteRows(int fd, const RowFile& f, std::string* err)
{
    std::vector<uint8_t> head(kFileHead + kColEntry * f.cols.size(), 0);
    std::memcpy(head.data(), kMagic, 8);
    Put16(&head[8], static_cast<uint16_t>(f.cols.size()));
    Put32(&head[12], f.rowLen);
    Put32(&head[16], f.Rows());
    for (size_t i = 0; i < f.cols.size(); ++i) {
        uint8_t* e = &head[kFileHead + kColEntry * i];
        const Column& c = f.cols[i];
        std::memcpy(e, c.name.data(), c.name.size() < 31 ? c.name.size() : 31);
        e[32] = static_cast<uint8_t>(c.type);
        e[33] = c.nullable ? 1 : 0;
        Put32(e + 36, c.offset);
        Put32(e + 40, c.width);
    }
    return WriteBytes(fd, head.data(), head.size(), err) && WriteBytes(fd, f.data.data(), f.data.size(), err);
}

bool WriteRows(const std::string& path, const RowFile& f, std::string* err)
{
    return WriteOwnOutput(path, [&f](int fd, std::string* why) { return WriteRows(fd, f, why); }, err);
}

bool ReadRows(const std::string& path, RowFile* f, std::string* err)
{
    auto bad = [&](const std::string& why) {
        *err = path + ": " + why;
        return false;
    };
    std::vector<uint8_t> all;
    std::string why;
    if (!KqtReadInput(path, KqtInputUse::Positioned, &all, &why, kMaxFileBytes))
        return bad("cannot be read: " + why);
    if (all.empty())
        return bad("it is empty, not a row file");
    if (all.size() < static_cast<size_t>(kFileHead) || std::memcmp(all.data(), kMagic, 8) != 0)
        return bad("not a row file (no \"VYMROWS1\" header)");
    uint16_t n = Get16(&all[8]);
    uint32_t rowLen = Get32(&all[12]), rows = Get32(&all[16]);
    if (n < 1 || n > kMaxColumns || all.size() < kFileHead + static_cast<size_t>(kColEntry) * n)
        return bad("damaged column list");
    RowFile r;
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = &all[kFileHead + kColEntry * i];
        Column c;
        c.name.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 32));
        c.type = static_cast<char>(e[32]);
        c.nullable = e[33] != 0;
        c.offset = Get32(e + 36);
        c.width = Get32(e + 40);
        if (!ColumnOk(c) || e[33] > 1)
            return bad("damaged column " + std::to_string(i + 1));
        r.cols.push_back(c);
    }
    std::vector<Column> given = r.cols;
    LayOut(&r);
    for (int i = 0; i < n; ++i)
        if (given[i].offset != r.cols[i].offset)
            return bad("damaged column " + std::to_string(i + 1) + " (offset)");
    size_t start = kFileHead + static_cast<size_t>(kColEntry) * n;
    if (rowLen != r.rowLen || all.size() - start != static_cast<uint64_t>(rowLen) * rows)
        return bad("damaged file: the rows do not match the header");
    r.data.assign(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
    *f = std::move(r);
    return true;
}

// The longest line a row's text may take: a row of 64 columns is far
// shorter, and a longer line (a sparse file's run of zeros) is refused
// before it is held whole.
constexpr size_t kMaxCsvLine = size_t{1} << 20;

bool ReadCsv(const std::string& path, RowFile* f, std::string* err)
{
    // Read from start to end as a stream, one line held at a time (a pipe
    // will do: --csv <(generator)): the memory a read takes does not grow
    // with the text, only the rows it makes.
    KqtInput in = KqtOpenInput(path, KqtInputUse::Stream);
    if (in.Fd < 0) {
        *err = path + ": cannot be read: " + in.Why;
        return false;
    }
    auto fail = [&](const std::string& why) {
        close(in.Fd);
        *err = path + ": " + why;
        return false;
    };
    if (S_ISREG(in.St.st_mode))
        if (std::string why = KqtTooLarge(static_cast<uint64_t>(in.St.st_size), kMaxFileBytes); !why.empty())
            return fail("cannot be read: " + why);
    const uint32_t before = f->Rows();
    std::string line;
    long lineNo = 0;
    uint64_t total = 0;
    bool any = false;
    auto finish = [&]() {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool ok = line.empty() || CsvLine(f, line, lineNo, err);
        line.clear();
        return ok;
    };
    char buf[65536];
    for (;;) {
        const ssize_t n = read(in.Fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot be read: " + KqtSystemReason(errno));
        if (n == 0)
            break;
        any = true;
        if ((total += static_cast<uint64_t>(n)) > kMaxFileBytes)
            return fail("cannot be read: " + KqtTooLarge(total, kMaxFileBytes));
        for (ssize_t at = 0; at < n;) {
            const char* start = buf + at;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(n - at)));
            const size_t len = nl ? static_cast<size_t>(nl - start) : static_cast<size_t>(n - at);
            if (std::memchr(start, '\0', len))
                return fail("line " + std::to_string(lineNo + 1) + " holds a NUL byte: it is no text");
            if (line.size() + len > kMaxCsvLine)
                return fail("line " + std::to_string(lineNo + 1) + " is longer than " + std::to_string(kMaxCsvLine) +
                            " bytes, more than any row's text");
            line.append(start, len);
            at += static_cast<ssize_t>(len) + (nl ? 1 : 0);
            if (nl && !finish())
                return fail(*err);
        }
    }
    if (!line.empty() && !finish())
        return fail(*err);
    close(in.Fd);
    // An empty text is a mistake (a FIFO nobody wrote to, a cut download):
    // a row file without rows is made with --synthetic 0.
    if (f->Rows() == before) {
        *err = path + ": it holds no rows" + (!any ? " (it is empty)" : "");
        return false;
    }
    return true;
}

// ---- values --------------------------------------------------------------------------------

namespace {

uint8_t* ValueAt(const RowFile& f, uint8_t* row, int col)
{
    const Column& c = f.cols[col];
    return row + c.offset + (c.nullable ? 1 : 0);
}

const uint8_t* ValueAt(const RowFile& f, const uint8_t* row, int col)
{
    const Column& c = f.cols[col];
    return row + c.offset + (c.nullable ? 1 : 0);
}

void MarkValue(const RowFile& f, uint8_t* row, int col)
{
    if (f.cols[col].nullable)
        row[f.cols[col].offset] = 0;
}

}  // namespace

void SetInt(const RowFile& f, uint8_t* row, int col, int32_t v)
{
    MarkValue(f, row, col);
    uint8_t* p = ValueAt(f, row, col);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

void SetChar(const RowFile& f, uint8_t* row, int col, const std::string& text)
{
    MarkValue(f, row, col);
    uint8_t* p = ValueAt(f, row, col);
    uint32_t w = f.cols[col].width;
    std::memset(p, 0, w);
    std::memcpy(p, text.data(), text.size() < w ? text.size() : w);
}

void SetNull(const RowFile& f, uint8_t* row, int col)
{
    const Column& c = f.cols[col];
    if (!c.nullable)
        return;
    row[c.offset] = 0xFF;
    std::memset(row + c.offset + 1, 0, c.width);
}

bool IsNull(const RowFile& f, const uint8_t* row, int col)
{
    const Column& c = f.cols[col];
    return c.nullable && row[c.offset] == 0xFF;
}

int32_t GetInt(const RowFile& f, const uint8_t* row, int col)
{
    const uint8_t* p = ValueAt(f, row, col);
    return static_cast<int32_t>(Get32(p));
}

std::string GetChar(const RowFile& f, const uint8_t* row, int col)
{
    const char* p = reinterpret_cast<const char*>(ValueAt(f, row, col));
    return std::string(p, strnlen(p, f.cols[col].width));
}

std::string Text(const RowFile& f, const uint8_t* row, int col)
{
    if (IsNull(f, row, col))
        return "NULL";
    return f.cols[col].type == kInt ? std::to_string(GetInt(f, row, col)) : GetChar(f, row, col);
}

// ---- key images ------------------------------------------------------------------------------

uint16_t KeyWidth(const Column& c) { return static_cast<uint16_t>(c.width + (c.nullable ? 1 : 0)); }

void EncodeInt(int32_t v, uint8_t out[4])
{
    uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(u >> (24 - 8 * i));
}

int32_t DecodeInt(const uint8_t in[4])
{
    uint32_t u = static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
                 static_cast<uint32_t>(in[2]) << 8 | in[3];
    return static_cast<int32_t>(u ^ 0x80000000u);
}

void KeyImage(const Column& c, const uint8_t* row, uint8_t* out)
{
    const uint8_t* v = row + c.offset;
    if (c.nullable) {
        *out++ = *v;
        if (*v++ == 0xFF) {
            std::memset(out, 0, c.width);
            return;
        }
    }
    if (c.type == kInt)
        EncodeInt(static_cast<int32_t>(Get32(v)), out);
    else
        std::memcpy(out, v, c.width);
}

std::vector<uint8_t> IntValue(int32_t v)
{
    std::vector<uint8_t> out(4);
    EncodeInt(v, out.data());
    return out;
}

std::vector<uint8_t> CharValue(const std::string& text, uint32_t width)
{
    std::vector<uint8_t> out(width, 0);
    std::memcpy(out.data(), text.data(), text.size() < width ? text.size() : width);
    return out;
}

}  // namespace ixb

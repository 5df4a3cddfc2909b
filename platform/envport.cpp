// envport - portable strings: a structure and everything it points to,
// turned into a self-describing byte string that does not depend on pointer
// width or byte order, and back. The format is in platform/README.md.
#include "envint.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr char kMagic[4] = {'K', 'Q', 'P', 'S'};
constexpr uint8_t kVersion = 1;
constexpr int kMaxDepth = 10000;   // structures nested (or chained) in one string

const s_MemPortStrStructDef* FindDef(const s_MemPortStrStructDef* table, int16_t id)
{
    for (; table && table->StructID != 0; ++table)
        if (table->StructID == id)
            return table;
    return nullptr;
}

// ---- encoding ----------------------------------------------------------------

void PutU16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

int16_t EncodeStruct(const s_MemPortStrStructDef* table, const s_MemPortStrStructDef* def, const char* data,
                     int depth, std::string& out);

// Appends one field; absent pointers are left out.
int16_t EncodeField(const s_MemPortStrStructDef* table, const s_MemPortStrFldDef& f, const char* data, int depth,
                    std::string& out, bool* present)
{
    const char* at = data + f.Offset;
    std::string payload;
    *present = true;
    switch (f.Type) {
    case KQT_PS_BYTES: payload.assign(at, f.Len); break;
    case KQT_PS_CHARS: payload.assign(at, strnlen(at, f.Len)); break;
    case KQT_PS_INT16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        PutU16(payload, static_cast<uint16_t>(v));
        break;
    }
    case KQT_PS_INT32: {
        int32_t v;
        std::memcpy(&v, at, 4);
        PutU32(payload, static_cast<uint32_t>(v));
        break;
    }
    case KQT_PS_TEXT:
    case KQT_PS_STRUCT: {
        const char* p;
        std::memcpy(&p, at, sizeof p);
        if (!p) {
            *present = false;
            return f.Required && f.Type == KQT_PS_STRUCT ? MEMERR_MISSING : 0;
        }
        if (f.Type == KQT_PS_TEXT) {
            payload.assign(p);
            break;
        }
        const s_MemPortStrStructDef* ref = FindDef(table, f.RefStructID);
        if (!ref)
            return MEMERR_BAD_DEF;
        if (int16_t rc = EncodeStruct(table, ref, p, depth + 1, payload))
            return rc;
        break;
    }
    default: return MEMERR_BAD_DEF;
    }
    PutU16(out, static_cast<uint16_t>(f.FldID));
    out += static_cast<char>(f.Type);
    PutU32(out, static_cast<uint32_t>(payload.size()));
    out += payload;
    return 0;
}

int16_t EncodeStruct(const s_MemPortStrStructDef* table, const s_MemPortStrStructDef* def, const char* data,
                     int depth, std::string& out)
{
    if (depth > kMaxDepth)
        return MEMERR_BAD_DEF;
    std::string fields;
    uint16_t count = 0;
    for (int16_t i = 0; i < def->FldCnt; ++i) {
        const s_MemPortStrFldDef& f = def->pFld[i];
        if (f.NoPort)
            continue;
        bool present = false;
        if (int16_t rc = EncodeField(table, f, data, depth, fields, &present))
            return rc;
        count += present;
    }
    PutU16(out, static_cast<uint16_t>(def->StructID));
    PutU16(out, count);
    out += fields;
    return 0;
}

// ---- decoding ----------------------------------------------------------------

struct Reader {
    const unsigned char* p;
    size_t left;
    bool Take(size_t n, const unsigned char** at)
    {
        if (n > left)
            return false;
        *at = p;
        p += n;
        left -= n;
        return true;
    }
    bool U16(uint32_t* v)
    {
        const unsigned char* b;
        if (!Take(2, &b))
            return false;
        *v = b[0] | (b[1] << 8);
        return true;
    }
    bool U32(uint32_t* v)
    {
        uint32_t lo, hi;
        if (!U16(&lo) || !U16(&hi))
            return false;
        *v = lo | (hi << 16);
        return true;
    }
};

// A zeroed entry of the caller's heap: 0, or the memory services' code.
int16_t HeapAlloc(KQT_HHEAP heap, uint32_t size, void* out)
{
    return g_MemPubFunc.MemHeapAllocEntryLong(heap, size ? size : 1, static_cast<void**>(out));
}

const s_MemPortStrFldDef* FindField(const s_MemPortStrStructDef* def, int16_t id)
{
    for (int16_t i = 0; i < def->FldCnt; ++i)
        if (def->pFld[i].FldID == id && !def->pFld[i].NoPort)
            return &def->pFld[i];
    return nullptr;
}

int16_t DecodeStruct(const s_MemPortStrStructDef* table, Reader& r, KQT_HHEAP heap, int depth,
                     const s_MemPortStrStructDef* expect, void** out);

// Stores one field's payload into the structure; values that do not fit
// their field are refused, never cut.
int16_t DecodeField(const s_MemPortStrStructDef* table, const s_MemPortStrFldDef& f, Reader payload, KQT_HHEAP heap,
                    int depth, char* data)
{
    char* at = data + f.Offset;
    size_t n = payload.left;
    switch (f.Type) {
    case KQT_PS_BYTES:
        if (n > static_cast<size_t>(f.Len))
            return MEMERR_BAD_PORTSTR;
        std::memcpy(at, payload.p, n);
        return 0;
    case KQT_PS_CHARS:
        if (n + 1 > static_cast<size_t>(f.Len) || std::memchr(payload.p, 0, n))
            return MEMERR_BAD_PORTSTR;
        std::memcpy(at, payload.p, n);
        at[n] = '\0';
        return 0;
    case KQT_PS_INT16: {
        uint32_t v;
        if (n != 2 || !payload.U16(&v))
            return MEMERR_BAD_PORTSTR;
        int16_t s = static_cast<int16_t>(v);
        std::memcpy(at, &s, 2);
        return 0;
    }
    case KQT_PS_INT32: {
        uint32_t v;
        if (n != 4 || !payload.U32(&v))
            return MEMERR_BAD_PORTSTR;
        int32_t s = static_cast<int32_t>(v);
        std::memcpy(at, &s, 4);
        return 0;
    }
    case KQT_PS_TEXT: {
        if (std::memchr(payload.p, 0, n))
            return MEMERR_BAD_PORTSTR;
        char* text = nullptr;
        if (int16_t rc = HeapAlloc(heap, static_cast<uint32_t>(n + 1), &text))
            return rc;
        std::memcpy(text, payload.p, n);
        std::memcpy(at, &text, sizeof text);
        return 0;
    }
    case KQT_PS_STRUCT: {
        const s_MemPortStrStructDef* ref = FindDef(table, f.RefStructID);
        if (!ref)
            return MEMERR_BAD_DEF;
        void* child = nullptr;
        if (int16_t rc = DecodeStruct(table, payload, heap, depth + 1, ref, &child))
            return rc;
        std::memcpy(at, &child, sizeof child);
        return 0;
    }
    default: return MEMERR_BAD_DEF;
    }
}

bool Seen(const std::string& seen, int16_t id)
{
    return seen.find(std::to_string(id) + ",") != std::string::npos;
}

int16_t DecodeStruct(const s_MemPortStrStructDef* table, Reader& r, KQT_HHEAP heap, int depth,
                     const s_MemPortStrStructDef* expect, void** out)
{
    if (depth > kMaxDepth)
        return MEMERR_BAD_PORTSTR;
    uint32_t id, count;
    if (!r.U16(&id) || !r.U16(&count))
        return MEMERR_BAD_PORTSTR;
    if (static_cast<int16_t>(id) != expect->StructID)
        return MEMERR_BAD_PORTSTR;
    char* data = nullptr;
    if (int16_t rc = HeapAlloc(heap, expect->StructLen, &data))
        return rc;
    std::string seen;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t fid, len;
        const unsigned char* type;
        const unsigned char* body;
        if (!r.U16(&fid) || !r.Take(1, &type) || !r.U32(&len) || !r.Take(len, &body))
            return MEMERR_BAD_PORTSTR;
        const s_MemPortStrFldDef* f = FindField(expect, static_cast<int16_t>(fid));
        if (!f)
            continue;   // a field this program does not know: skipped
        if (*type != f->Type)
            return MEMERR_BAD_PORTSTR;
        if (int16_t rc = DecodeField(table, *f, Reader{body, len}, heap, depth, data))
            return rc;
        seen += std::to_string(f->FldID) + ",";
    }
    for (int16_t i = 0; i < expect->FldCnt; ++i) {
        const s_MemPortStrFldDef& f = expect->pFld[i];
        if (f.Required && !f.NoPort && !Seen(seen, f.FldID))
            return MEMERR_MISSING;
    }
    *out = data;
    return 0;
}

// Every field must lie inside its structure.
bool ValidDef(const s_MemPortStrStructDef* def)
{
    for (int16_t i = 0; i < def->FldCnt; ++i) {
        const s_MemPortStrFldDef& f = def->pFld[i];
        uint32_t size = f.Type == KQT_PS_BYTES || f.Type == KQT_PS_CHARS ? static_cast<uint32_t>(f.Len)
                        : f.Type == KQT_PS_INT16                         ? 2
                        : f.Type == KQT_PS_INT32                         ? 4
                                                                         : sizeof(void*);
        if (f.Len < 0 || f.Offset + size > def->StructLen)
            return false;
    }
    return def->FldCnt >= 0 && (def->FldCnt == 0 || def->pFld);
}

bool ValidTable(const s_MemPortStrStructDef* table)
{
    for (; table && table->StructID != 0; ++table)
        if (!ValidDef(table))
            return false;
    return table != nullptr;
}

// Lays the string out in chunks of `chunkSize` bytes (0: one chunk).
int16_t ToChunks(const std::string& bytes, uint32_t chunkSize, KQT_HHEAP heap, s_MemPortStrChunk** chain)
{
    size_t step = chunkSize ? chunkSize : bytes.size();
    s_MemPortStrChunk** link = chain;
    for (size_t at = 0; at < bytes.size() || at == 0; at += step) {
        size_t n = std::min(step, bytes.size() - at);
        s_MemPortStrChunk* c = nullptr;
        if (int16_t rc = HeapAlloc(heap, static_cast<uint32_t>(sizeof(s_MemPortStrChunk) + step), &c))
            return rc;
        c->Len = static_cast<uint32_t>(n);
        c->Size = static_cast<uint32_t>(step);
        std::memcpy(KqtChunkData(c), bytes.data() + at, n);
        *link = c;
        link = &c->pNext;
        if (bytes.empty())
            break;
    }
    return 0;
}

int16_t FromBytes(const s_MemPortStrStructDef* table, const unsigned char* p, size_t n, KQT_HHEAP heap, void** out)
{
    Reader r{p, n};
    const unsigned char* magic;
    const unsigned char* version;
    if (!r.Take(4, &magic) || std::memcmp(magic, kMagic, 4) != 0 || !r.Take(1, &version) || *version != kVersion)
        return MEMERR_BAD_PORTSTR;
    // The outermost structure is whichever the string holds first.
    if (r.left < 2)
        return MEMERR_BAD_PORTSTR;
    const s_MemPortStrStructDef* def = FindDef(table, static_cast<int16_t>(r.p[0] | (r.p[1] << 8)));
    if (!def)
        return MEMERR_BAD_DEF;
    void* data = nullptr;
    int16_t rc = DecodeStruct(table, r, heap, 0, def, &data);
    if (rc == 0 && r.left != 0)
        rc = MEMERR_BAD_PORTSTR;   // trailing bytes: not one whole string
    if (rc == 0)
        *out = data;
    return rc;
}

}  // namespace

int16_t MemStructToPortStr(const s_MemPortStrStructDef* table, int16_t structId, const void* data,
                           uint32_t chunkSize, KQT_HHEAP heap, s_MemPortStrChunk** chain, uint32_t* totalLen)
{
    if (!chain || !data)
        return ENVERR_BAD_PARM;
    *chain = nullptr;
    if (totalLen)
        *totalLen = 0;
    if (EnvFaultHit("MemStructToPortStr"))
        return MEMERR_NO_STORAGE;
    const s_MemPortStrStructDef* def = FindDef(table, structId);
    if (!def || !ValidTable(table))
        return MEMERR_BAD_DEF;
    std::string bytes(kMagic, 4);
    bytes += static_cast<char>(kVersion);
    if (int16_t rc = EncodeStruct(table, def, static_cast<const char*>(data), 0, bytes))
        return rc;
    if (bytes.size() > UINT32_MAX)
        return MEMERR_BAD_SIZE;
    s_MemPortStrChunk* first = nullptr;
    if (int16_t rc = ToChunks(bytes, chunkSize, heap, &first))
        return rc;
    *chain = first;
    if (totalLen)
        *totalLen = static_cast<uint32_t>(bytes.size());
    return 0;
}

int16_t MemPort1StrToStruct(const s_MemPortStrStructDef* table, const void* string, uint32_t length, KQT_HHEAP heap,
                            void** out)
{
    if (!out || !string)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    if (EnvFaultHit("MemPortStrToStruct"))
        return MEMERR_NO_STORAGE;
    if (!ValidTable(table))
        return MEMERR_BAD_DEF;
    return FromBytes(table, static_cast<const unsigned char*>(string), length, heap, out);
}

int16_t MemPortStrToStruct(const s_MemPortStrStructDef* table, const s_MemPortStrChunk* chain, KQT_HHEAP heap,
                           void** out)
{
    if (!out || !chain)
        return ENVERR_BAD_PARM;
    std::string bytes;
    for (const s_MemPortStrChunk* c = chain; c; c = c->pNext)
        bytes.append(KqtChunkData(c), c->Len);
    return MemPort1StrToStruct(table, bytes.data(), static_cast<uint32_t>(bytes.size()), heap, out);
}

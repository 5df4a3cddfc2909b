// envport - portable strings: a structure and everything it points to,
// turned into a self-describing byte string that does not depend on pointer
// width or byte order, and back. The format is in platform/README.md.
#include "envint.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kMagic[4] = {'K', 'Q', 'P', 'S'};
constexpr uint8_t kVersion = 1;
constexpr int kMaxDepth = 10000;   // levels of structures nested (or chained) below the outermost

const s_MemPortStrStructDef* FindDef(const s_MemPortStrStructDef* table, int16_t id)
{
    for (; table && table->StructID != 0; ++table)
        if (table->StructID == id)
            return table;
    return nullptr;
}

// ---- encoding ----------------------------------------------------------------
//
// Both directions walk nested structures with an explicit stack, so that a
// deep chain costs heap, not the calling thread's stack. The writer appends
// to one string and fills in counts and lengths once they are known, so each
// byte is written once however deep it lies.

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

void PatchU16(std::string& out, size_t at, uint32_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void PatchU32(std::string& out, size_t at, uint32_t v)
{
    PatchU16(out, at, v & 0xFFFF);
    PatchU16(out, at + 2, v >> 16);
}

// The field's header with a length to be filled in; answers where that is.
size_t PutFieldHead(std::string& out, const s_MemPortStrFldDef& f)
{
    PutU16(out, static_cast<uint16_t>(f.FldID));
    out += static_cast<char>(f.Type);
    PutU32(out, 0);
    return out.size() - 4;
}

// Appends a field that holds no structure; a null text is left out.
int16_t EncodeValue(const s_MemPortStrFldDef& f, const char* data, std::string& out, bool* present)
{
    const char* at = data + f.Offset;
    *present = true;
    if (f.Type == KQT_PS_TEXT) {
        const char* text;
        std::memcpy(&text, at, sizeof text);
        if (!text) {
            *present = false;
            return 0;
        }
        at = text;
    }
    size_t lenAt = PutFieldHead(out, f);
    switch (f.Type) {
    case KQT_PS_BYTES: out.append(at, f.Len); break;
    case KQT_PS_CHARS: out.append(at, strnlen(at, f.Len)); break;
    case KQT_PS_TEXT: out.append(at); break;
    case KQT_PS_INT16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        PutU16(out, static_cast<uint16_t>(v));
        break;
    }
    case KQT_PS_INT32: {
        int32_t v;
        std::memcpy(&v, at, 4);
        PutU32(out, static_cast<uint32_t>(v));
        break;
    }
    default: return MEMERR_BAD_DEF;
    }
    PatchU32(out, lenAt, static_cast<uint32_t>(out.size() - lenAt - 4));
    return 0;
}

// A structure being written: its next field, the fields written so far, and
// where its own count and its holding field's length go.
struct EncFrame {
    const s_MemPortStrStructDef* def;
    const char* data;
    int16_t next;
    uint16_t count;
    size_t countAt;
    size_t lenAt;   // npos for the outermost structure
};

void OpenStruct(std::vector<EncFrame>& stack, const s_MemPortStrStructDef* def, const char* data, size_t lenAt,
                std::string& out)
{
    PutU16(out, static_cast<uint16_t>(def->StructID));
    PutU16(out, 0);
    stack.push_back(EncFrame{def, data, 0, 0, out.size() - 2, lenAt});
}

// Ends the structure on top: its count, and the length of the field that
// holds it.
void CloseStruct(std::vector<EncFrame>& stack, std::string& out)
{
    const EncFrame& top = stack.back();
    PatchU16(out, top.countAt, top.count);
    if (top.lenAt != std::string::npos)
        PatchU32(out, top.lenAt, static_cast<uint32_t>(out.size() - top.lenAt - 4));
    stack.pop_back();
}

// A structure that points to more of them than the limit allows (a cycle
// does) cannot be written.
int16_t EncodeStruct(const s_MemPortStrStructDef* table, const s_MemPortStrStructDef* def, const char* data,
                     std::string& out)
{
    std::vector<EncFrame> stack;
    OpenStruct(stack, def, data, std::string::npos, out);
    while (!stack.empty()) {
        EncFrame& top = stack.back();
        if (top.next == top.def->FldCnt) {
            CloseStruct(stack, out);
            continue;
        }
        const s_MemPortStrFldDef& f = top.def->pFld[top.next++];
        if (f.NoPort)
            continue;
        if (f.Type != KQT_PS_STRUCT) {
            bool present = false;
            if (int16_t rc = EncodeValue(f, top.data, out, &present))
                return rc;
            top.count += present;
            continue;
        }
        const char* child;
        std::memcpy(&child, top.data + f.Offset, sizeof child);
        if (!child) {
            if (f.Required)
                return MEMERR_MISSING;
            continue;
        }
        const s_MemPortStrStructDef* ref = FindDef(table, f.RefStructID);
        if (!ref || stack.size() > static_cast<size_t>(kMaxDepth))
            return MEMERR_BAD_DEF;
        ++top.count;
        OpenStruct(stack, ref, child, PutFieldHead(out, f), out);
    }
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

// The definition's first carried field of that id, or -1.
int FindField(const s_MemPortStrStructDef* def, int16_t id)
{
    for (int16_t i = 0; i < def->FldCnt; ++i)
        if (def->pFld[i].FldID == id && !def->pFld[i].NoPort)
            return i;
    return -1;
}

// Stores one field's payload, other than a structure, into the structure;
// values that do not fit their field are refused, never cut.
int16_t DecodeValue(const s_MemPortStrFldDef& f, Reader payload, KQT_HHEAP heap, char* data)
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
    default: return MEMERR_BAD_DEF;
    }
}

// A structure being read: the bytes of its fields still to come, and where
// its address goes once it is complete (the holding field of the structure
// below it on the stack).
struct DecFrame {
    const s_MemPortStrStructDef* def;
    Reader r;
    uint32_t left;   // fields still to read
    char* data;
    char* slot;      // null for the outermost structure
    size_t seenAt;   // its marks in Decoder::seen, one a definition field
};

struct Decoder {
    const s_MemPortStrStructDef* table;
    KQT_HHEAP heap;
    std::vector<DecFrame> stack;
    std::vector<bool> seen;   // which fields each open structure carried
    void* outermost = nullptr;

    // Reads a structure's id and field count from `r` and makes room for it.
    int16_t Open(const s_MemPortStrStructDef* def, Reader r, char* slot)
    {
        uint32_t id, count;
        if (!r.U16(&id) || !r.U16(&count) || static_cast<int16_t>(id) != def->StructID)
            return MEMERR_BAD_PORTSTR;
        char* data = nullptr;
        if (int16_t rc = HeapAlloc(heap, def->StructLen, &data))
            return rc;
        stack.push_back(DecFrame{def, r, count, data, slot, seen.size()});
        seen.resize(seen.size() + def->FldCnt);
        return 0;
    }

    // Ends the structure on top: every required field is there and its
    // bytes are used up; its address goes into the structure that holds it.
    int16_t Close()
    {
        const DecFrame& top = stack.back();
        for (int16_t i = 0; i < top.def->FldCnt; ++i) {
            const s_MemPortStrFldDef& f = top.def->pFld[i];
            if (f.Required && !f.NoPort && !seen[top.seenAt + FindField(top.def, f.FldID)])
                return MEMERR_MISSING;
        }
        if (top.r.left != 0)
            return MEMERR_BAD_PORTSTR;
        std::memcpy(top.slot ? top.slot : reinterpret_cast<char*>(&outermost), &top.data, sizeof top.data);
        seen.resize(top.seenAt);
        stack.pop_back();
        return 0;
    }

    // Reads the next field of the structure on top.
    int16_t Field()
    {
        DecFrame& top = stack.back();
        --top.left;
        uint32_t fid, len;
        const unsigned char* type;
        const unsigned char* body;
        if (!top.r.U16(&fid) || !top.r.Take(1, &type) || !top.r.U32(&len) || !top.r.Take(len, &body))
            return MEMERR_BAD_PORTSTR;
        int i = FindField(top.def, static_cast<int16_t>(fid));
        if (i < 0)
            return 0;   // a field this program does not know: skipped
        const s_MemPortStrFldDef& f = top.def->pFld[i];
        if (*type != f.Type)
            return MEMERR_BAD_PORTSTR;
        seen[top.seenAt + i] = true;
        if (f.Type != KQT_PS_STRUCT)
            return DecodeValue(f, Reader{body, len}, heap, top.data);
        const s_MemPortStrStructDef* ref = FindDef(table, f.RefStructID);
        if (!ref)
            return MEMERR_BAD_DEF;
        // Deeper than any writer goes: the string is damaged.
        if (stack.size() > static_cast<size_t>(kMaxDepth))
            return MEMERR_BAD_PORTSTR;
        return Open(ref, Reader{body, len}, top.data + f.Offset);
    }
};

// Reads one structure of `def` that fills `r`.
int16_t DecodeStruct(const s_MemPortStrStructDef* table, Reader r, KQT_HHEAP heap,
                     const s_MemPortStrStructDef* def, void** out)
{
    Decoder d{table, heap, {}, {}};
    int16_t rc = d.Open(def, r, nullptr);
    while (rc == 0 && !d.stack.empty())
        rc = d.stack.back().left ? d.Field() : d.Close();
    if (rc == 0)
        *out = d.outermost;
    return rc;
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
    // Bytes after the structure (trailing bytes) make the string damaged.
    void* data = nullptr;
    int16_t rc = DecodeStruct(table, r, heap, def, &data);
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
    if (int16_t rc = EncodeStruct(table, def, static_cast<const char*>(data), bytes))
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

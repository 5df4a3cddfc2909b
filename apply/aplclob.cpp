// aplclob - the large objects of the database row while apply compares it:
// each value read segment by segment into the request's LOB regions (grown
// in steps of 256 KB and kept for the request), its field in the row pointed
// at apply's own handle, which APLGetLOBSeg and the exits' get callbacks
// read from its read position.
#include "aplint.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const char* const kModule = "aplclob";
KqtSite Site(const char* func) { return AplSite(kModule, func); }

// The segment size of a read, and the mark of apply's own handles.
constexpr int32_t kSegLen = 32767;
const char kAplLobTag[] = "APLLOB";
// The C types of ODBC a value can be read as, and its NULL length.
constexpr int16_t kCChar = 1;
constexpr int16_t kCBinary = -2;
constexpr int32_t kNullData = -1;

bool Owned(const s_RDB_LOB_Handle* h) { return h->pPrivate == static_cast<const void*>(kAplLobTag); }

// The handle in a LOB field; null for a NULL value.
s_RDB_LOB_Handle* HandleAt(const RDB_ColDef& c, const void* at)
{
    const auto* p = static_cast<const uint8_t*>(at);
    if (c.Nullable) {
        int16_t ind = 0;
        std::memcpy(&ind, p - 2, 2);
        if (ind < 0)
            return nullptr;
    }
    s_RDB_LOB_Handle* h = nullptr;
    std::memcpy(&h, p, sizeof h);
    return h;
}

// A field that holds a handle (the other LOB classes travel as values).
bool HoldsHandle(const RDB_ColDef& c) { return c.DataType == RDB_DT_CLOB || c.DataType == RDB_DT_BLOB; }

// The next bytes of a value held in memory, from its read position.
int16_t ReadSeg(s_RDB_LOB_Handle* h, void* buf, int32_t room, int32_t* got)
{
    *got = 0;
    if (!h->pData || h->Pos < 0 || h->Pos >= h->Len)
        return RDB_END_OF_DATA;
    const int64_t n = std::min<int64_t>(room, h->Len - h->Pos);
    std::memcpy(buf, static_cast<const uint8_t*>(h->pData) + h->Pos, static_cast<size_t>(n));
    h->Pos += n;
    *got = static_cast<int32_t>(n);
    return 0;
}

// `n` bytes at `fill` of the region, which grows by 256 KB when they do not fit.
int16_t Append(s_Env_Frame* f, s_APLTmpLOBBuff* b, int64_t fill, const char* seg, int32_t n)
{
    if (fill + n > b->BufferLen) {
        if (b->BufferLen > INT32_MAX - static_cast<int32_t>(APL_LOB_BUFF_LEN))
            return AplSysFail(f, Site("ApplyUpdate"), "LOB value longer than 2 GB", __LINE__);
        const uint32_t len = static_cast<uint32_t>(b->BufferLen) + APL_LOB_BUFF_LEN;
        void* m = nullptr;
        if (int16_t rc = envgfloc()->EnvGetVStg(&m, len, APL_LOB_POOL, 0))
            return KqtUnexpected(f, Site("ApplyUpdate"), rc, "EnvVstgGetRegion", __LINE__);
        std::memcpy(m, b->pBuffer, static_cast<size_t>(fill));
        envgfloc()->EnvFreeVStg(b->pBuffer, static_cast<uint32_t>(b->BufferLen), APL_LOB_POOL);
        b->pBuffer = m;
        b->BufferLen = static_cast<int32_t>(len);
    }
    std::memcpy(static_cast<char*>(b->pBuffer) + fill, seg, static_cast<size_t>(n));
    return 0;
}

// One value read from its handle into region `b`, then apply's handle put in its place.
int16_t Hold(s_Env_Frame* f, s_APLTmpLOBBuff* b, uint8_t* at)
{
    s_RDB_LOB_Handle* h = nullptr;
    std::memcpy(&h, at, sizeof h);
    h->Pos = 0;
    char seg[kSegLen];
    int64_t fill = 0;
    int32_t got = 0;
    while (ReadSeg(h, seg, kSegLen, &got) == 0) {
        if (int16_t rc = Append(f, b, fill, seg, got))
            return rc;
        fill += got;
    }
    AplOwnLob(&b->Handle, b->pBuffer, fill);
    s_RDB_LOB_Handle* own = &b->Handle;
    std::memcpy(at, &own, sizeof own);
    return 0;
}

}  // namespace

void AplOwnLob(s_RDB_LOB_Handle* h, const void* data, int64_t len)
{
    *h = s_RDB_LOB_Handle{data, len, 0, const_cast<char*>(kAplLobTag)};
}

int16_t AplHoldLobs(s_Env_Frame* f, s_AplCB* cb, const s_APLTable* t)
{
    if (!t->fHasLOBs)
        return 0;
    s_APLTmpLOBBuff* b = cb->pTmpLOBBuffers;
    const RDB_ColList* l = t->pAplXFColList;
    for (int32_t i = 0; i < l->NumCols; ++i) {
        const s_RDBColListEntry& e = l->Col[i];
        if (!AplIsLob(e.ColDef))
            continue;
        if (!b)
            return AplSysFail(f, Site("ApplyUpdate"), "Fewer LOB buffers than LOB columns", __LINE__);
        s_APLTmpLOBBuff* cur = b;
        b = b->pNext;   // a NULL value uses up its region too
        uint8_t* at = static_cast<uint8_t*>(cb->pFetchArea) + e.Offset;
        if (HoldsHandle(e.ColDef) && HandleAt(e.ColDef, at))
            if (int16_t rc = Hold(f, cur, at))
                return rc;
    }
    return 0;
}

void AplRewindLobs(const s_APLTable* t, const void* row, bool before)
{
    if (!t->fHasLOBs || !row)
        return;
    const RDB_ColList* l = t->pAplXFColList;
    for (int32_t i = 0; i < l->NumCols; ++i) {
        const RDB_ColDef& c = l->Col[i].ColDef;
        const sXFCol* cr = t->pColArray->Col[i].pCRXFCol;
        if (!HoldsHandle(c) || (before && !cr))
            continue;
        const int32_t off = before ? cr->Offset : l->Col[i].Offset;
        if (s_RDB_LOB_Handle* h = HandleAt(c, static_cast<const uint8_t*>(row) + off))
            h->Pos = 0;
    }
}

int16_t AplGetLobPiece(ENV_ThrdDesc* td, const RDB_ColDef& c, const void* at, int16_t cType, void* buf,
                       int32_t bufLen, int32_t* ind)
{
    const bool text = cType == kCChar;
    if (!text && cType != kCBinary)
        return COL_BAD_CTYPE;
    s_RDB_LOB_Handle* h = HandleAt(c, at);
    if (!h) {
        *ind = kNullData;
        return 0;
    }
    const int32_t room = text ? bufLen - 1 : bufLen;
    if (!buf || room < 1)
        return COL_VALUE_TOO_LONG;
    int32_t got = 0;
    const int16_t rc = Owned(h) ? APLGetLOBSeg(td, h, buf, &got, room) : ReadSeg(h, buf, room, &got);
    if (rc && rc != RDB_END_OF_DATA)
        return rc;
    if (text)
        static_cast<char*>(buf)[got] = '\0';
    *ind = got;
    return rc;
}

extern "C" {

// The segment reader of apply's own handles: the next bytes from the read
// position; 7501 with length 0 once the value is read.
int16_t APLGetLOBSeg(ENV_ThrdDesc*, s_RDB_LOB_Handle* lob, void* buffer, int32_t* outLen, int32_t bufferLen)
{
    if (!lob || !outLen || (!buffer && bufferLen > 0) || bufferLen < 0)
        return KQT_FAILED;
    *outLen = 0;
    if (!Owned(lob)) {
        errgfloc()->ErrSysErr("LOB Handle not an APL LOB Handle", "");
        return KQT_FAILED;
    }
    return ReadSeg(lob, buffer, bufferLen, outLen);
}

}  // extern "C"

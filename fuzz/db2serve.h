// db2serve.h - a DB2 client runtime of a fuzz target's own (sqlastrt ...
// sqlastop, instead of libvymdb2rt) that answers the driver's statements
// with the input's bytes: every OPEN, CLOSE and package set succeeds; each
// FETCH or SELECT INTO takes one control byte (by its value modulo 8: 0 end
// of data, 1 a database error, 2 a row the runtime cut, 3 the row served
// again (byte >> 3) x 256 more times, else a row) and fills the statement's
// output host variables as the runtime does, never past their lengths: a
// string of a length byte's worth of characters and its terminator, fixed
// characters, integers as they come, a CLOB of a 16-bit length, an
// indicator byte where the variable has one.
//
// A statement whose host variables were never set (a release that skips
// sqlasetd after sqlaaloc's code) answers -804, as the runtime does.
//
// Include it in one source file of the target: it defines the runtime.
#pragma once

#include "sqlrt.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace db2serve {

// What the catalog answers for the input being run.
inline const uint8_t* g_data = nullptr;
inline size_t g_size = 0, g_at = 0;
inline sqlca* g_ca = nullptr;
inline std::vector<sqla_setd_list> g_out;
inline bool g_inSet = false, g_outSet = false;
// The bytes of the last row served, and how often it is served again.
inline size_t g_lastAt = 0;
inline uint32_t g_repeat = 0;
// What sqlaaloc answers (0, a warning, or 4959: the list is set already).
inline int32_t g_allocCode = 0;

// Serves `data` from now on.
inline void Start(const uint8_t* data, size_t size, int32_t allocCode = 0)
{
    g_data = data;
    g_size = size;
    g_at = g_lastAt = 0;
    g_repeat = 0;
    g_allocCode = allocCode;
}

inline uint8_t Byte()
{
    return g_at < g_size ? g_data[g_at++] : 0;
}

inline void Bytes(void* to, size_t n)
{
    const size_t k = std::min(n, g_size - std::min(g_at, g_size));
    std::memcpy(to, g_data + g_at, k);
    std::memset(static_cast<char*>(to) + k, 'A', n - k);
    g_at += k;
}

// One output host variable from the input, as the runtime writes it.
inline void Fill(const sqla_setd_list& v)
{
    if ((v.sqltype & 1) && v.sqlind) {
        *v.sqlind = (Byte() & 1) ? -1 : 0;
        if (*v.sqlind < 0)
            return;   // a null leaves the variable as it was
    }
    auto* p = static_cast<char*>(v.sqldata);
    switch (v.sqltype & ~1) {
    case SQLRT_CSTR: {
        const size_t n = v.sqllen ? Byte() % v.sqllen : 0;
        Bytes(p, n);
        if (v.sqllen)
            p[n] = '\0';
        break;
    }
    case SQLRT_VARCHAR: {
        uint16_t n = 0;
        Bytes(&n, sizeof n);
        n = static_cast<uint16_t>(n % (v.sqllen + 1));
        std::memcpy(p, &n, sizeof n);
        Bytes(p + sizeof n, n);
        break;
    }
    case SQLRT_CLOB:
    case SQLRT_BLOB: {
        uint16_t raw = 0;
        Bytes(&raw, sizeof raw);
        const uint32_t n = raw % (v.sqllen + 1);
        std::memcpy(p, &n, sizeof n);
        Bytes(p + sizeof n, n);
        break;
    }
    default:   // characters, integers, floats: sqllen bytes as they come
        Bytes(p, v.sqllen);
        break;
    }
}

inline void SetCode(int32_t code, bool cut = false)
{
    g_ca->sqlcode = code;
    std::memset(g_ca->sqlwarn, ' ', sizeof g_ca->sqlwarn);
    if (cut)
        g_ca->sqlwarn[0] = g_ca->sqlwarn[1] = 'W';
    std::memcpy(g_ca->sqlstate, code < 0 ? "42704" : code == 100 ? "02000" : "00000", 5);
}

inline void Serve()
{
    if (g_repeat) {   // the last row again, from the same bytes
        --g_repeat;
        const size_t end = g_at;
        g_at = g_lastAt;
        for (const sqla_setd_list& v : g_out)
            Fill(v);
        g_at = end;
        SetCode(0);
        return;
    }
    if (g_at >= g_size) {
        SetCode(100);
        return;
    }
    const uint8_t ctl = Byte();
    switch (ctl % 8) {
    case 0: SetCode(100); return;
    case 1: SetCode(-204); return;
    case 3:
        g_repeat = (ctl >> 3) * 256u;
        break;
    default: break;
    }
    g_lastAt = g_at;
    for (const sqla_setd_list& v : g_out)
        Fill(v);
    SetCode(0, ctl % 8 == 2);
}

}  // namespace db2serve

// ---- the client runtime ---------------------------------------------------------------
extern "C" {

int sqlastrt(void*, void*, struct sqlca* ca)
{
    db2serve::g_ca = ca;
    db2serve::g_out.clear();
    db2serve::g_inSet = db2serve::g_outSet = false;
    db2serve::SetCode(0);
    return 0;
}

int sqlaaloc(uint16_t, uint16_t, uint16_t, void*)
{
    db2serve::SetCode(db2serve::g_allocCode);
    return 0;
}

int sqlasetd(uint16_t id, uint16_t, uint16_t n, struct sqla_setd_list* entries, void*)
{
    if (id == SQLRT_OUTPUT_LIST) {
        db2serve::g_out.assign(entries, entries + n);
        db2serve::g_outSet = true;
    } else if (id == SQLRT_INPUT_LIST) {
        db2serve::g_inSet = true;
    }
    return 0;
}

int sqlacall(uint16_t callType, uint16_t, uint16_t inId, uint16_t outId, void*)
{
    // A list announced but never set: the runtime finds no host variables.
    if ((inId == SQLRT_INPUT_LIST && !db2serve::g_inSet) || (outId == SQLRT_OUTPUT_LIST && !db2serve::g_outSet))
        db2serve::SetCode(-804);
    else if ((callType == SQLRT_FETCH || callType == SQLRT_SELECT_INTO) && outId == SQLRT_OUTPUT_LIST)
        db2serve::Serve();
    else
        db2serve::SetCode(0);
    return 0;
}

int sqlastop(void*)
{
    return 0;
}

int sqlaintp_api(char* buf, int16_t bufSize, int16_t, const char*, struct sqlca* ca)
{
    return buf && bufSize > 0 ? std::snprintf(buf, static_cast<size_t>(bufSize), "SQL%d", ca ? ca->sqlcode : 0) : -1;
}

int sqlogstt(char* buf, int16_t bufSize, int16_t, const char* sqlstate)
{
    return buf && bufSize > 0 ? std::snprintf(buf, static_cast<size_t>(bufSize), "%.5s", sqlstate ? sqlstate : "") : -1;
}

}  // extern "C"

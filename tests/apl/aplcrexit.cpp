// aplcrexit - a conflict resolution exit for the tests, built against the
// public header alone. Its answers are scripted by the environment variable
// APLCR_SCRIPT, one comma-separated entry per row call:
//   1, 2, 3 or any number   answered as it stands
//   put                     column 2 set to 777 (and the key, column 1, tried), then 1
//   thread                  a get made from another thread, then 2
//   throw                   an exception out of the exit
//   lob                     column 3, a large object, read in pieces of 100000
//                           bytes from rows 1, 2 and 3 and reported as
//                           "length:hash" (FNV-1a), then 1
// APLCR_END_THROW names the end calls (function codes 4 and 5, e.g. "45")
// that end in an exception after being reported.
// Every call is reported through the request's pSPLog ("CREXIT", text),
// when the caller gives one.
#include "aplexit.h"
#include "kqtthrd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr int16_t kSlong = -16;   // SQL_C_SLONG
constexpr int16_t kBinary = -2;   // SQL_C_BINARY
constexpr int16_t kEndOfData = 7501;

std::string Value(s_KQT_CRExitParm* p, int16_t hRow, int16_t hCol)
{
    int32_t v = 0, ind = 0;
    int16_t rc = p->pKQTGetColValue(hRow, hCol, kSlong, 0, 0, &v, 4, &ind);
    if (rc)
        return "rc" + std::to_string(rc);
    return ind < 0 ? "-" : std::to_string(v);
}

// Column 3 of row hRow read piece by piece to its end: "length:hash",
// "null", or the failing result.
std::string LobValue(s_KQT_CRExitParm* p, int16_t hRow)
{
    static char buf[100000];
    uint32_t hash = 2166136261u;
    long total = 0;
    for (;;) {
        int32_t ind = 0;
        int16_t rc = p->pKQTGetColValue(hRow, 3, kBinary, 0, 0, buf, sizeof buf, &ind);
        if (rc == kEndOfData)
            break;
        if (rc)
            return "rc" + std::to_string(rc);
        if (ind < 0)
            return "null";
        for (int32_t i = 0; i < ind; ++i)
            hash = (hash ^ static_cast<uint8_t>(buf[i])) * 16777619u;
        total += ind;
    }
    return std::to_string(total) + ":" + std::to_string(hash);
}

// The script's entry for call number n (from 0).
std::string Entry(int n)
{
    const char* s = std::getenv("APLCR_SCRIPT");
    std::string all = s ? s : "1";
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        size_t c = all.find(',', at);
        if (c == std::string::npos)
            return all.substr(at);   // the last entry repeats
        at = c + 1;
    }
    return all.substr(at, all.find(',', at) - at);
}

// Through the request's log, when the caller gave one.
void Log(const s_KQT_CRExitParm* p, const char* text)
{
    if (p->pSPLog)
        p->pSPLog("CREXIT", text);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int16_t ZelvoraCRExit(s_KQT_CRExitParm* p)
{
    char text[256];
    if (p->FuncCode == KQT_EXIT_TABLE_DONE || p->FuncCode == KQT_EXIT_REQUEST_DONE) {
        std::snprintf(text, sizeof text, "fc=%d tbl=%s cols=%d", p->FuncCode, p->pTableName ? p->pTableName : "-",
                      p->NumCols);
        Log(p, text);
        const char* t = std::getenv("APLCR_END_THROW");
        if (t && std::strchr(t, '0' + p->FuncCode))
            throw std::runtime_error("scripted end");
        return 0;
    }
    auto* calls = static_cast<int*>(p->pWorkAreaGbl);
    const std::string what = Entry((*calls)++);
    std::string flags;
    for (int i = 0; i < p->NumCols; ++i)
        flags += std::string(p->Col[i].UpdatedOnCentral ? "C" : "") + (p->Col[i].UpdatedOnRemote ? "R" : "") +
                 (p->Col[i].InConflict ? "I" : "") + (i + 1 < p->NumCols ? "/" : "");
    std::snprintf(text, sizeof text, "fc=%d tbl=%s db=%s remote=%s prev=%s flags=%s", p->FuncCode, p->pTableName,
                  Value(p, 1, 2).c_str(), Value(p, 2, 2).c_str(), Value(p, 3, 2).c_str(), flags.c_str());
    Log(p, text);
    if (what == "throw")
        throw std::runtime_error("scripted");
    if (what == "lob") {
        std::snprintf(text, sizeof text, "lob 1=%s 2=%s 3=%s", LobValue(p, 1).c_str(), LobValue(p, 2).c_str(),
                      LobValue(p, 3).c_str());
        Log(p, text);
        return KQT_CR_APPLY;
    }
    if (what == "put") {
        int32_t v = 777;
        int16_t onKey = p->pKQTPutColValue(1, kSlong, 0, 0, &v, 4, 0);
        int16_t onCol = p->pKQTPutColValue(2, kSlong, 0, 0, &v, 4, 0);
        std::snprintf(text, sizeof text, "put key=%d col=%d", onKey, onCol);
        Log(p, text);
        return KQT_CR_APPLY;
    }
    if (what == "thread") {
        int16_t rc = -1;
        KqtStartThread([&] {
            int32_t v = 0, ind = 0;
            rc = p->pKQTGetColValue(1, 2, kSlong, 0, 0, &v, 4, &ind);
        }).join();
        std::snprintf(text, sizeof text, "thread rc=%d", rc);
        Log(p, text);
        return KQT_CR_REJECT;
    }
    return static_cast<int16_t>(std::atoi(what.c_str()));
}

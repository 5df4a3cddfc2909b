// fuzz_rdbtok - the SQL token scanner over every lexical definition: the
// first byte picks the DBMS type, the rest is the text. Each token must lie
// inside the text, move the position forward and have a length that fits.
#include "dssvec.h"
#include "rdbvec.h"
#include "fuzzenv.h"
#include "vymhost.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr char kTypes[] = {'C', '2', 'O', 'S', 'G', 'I', 'X'};
RDB_PubFunc* g_rdb = nullptr;
s_RDBConnCB* g_conn[sizeof kTypes] = {};
std::string g_home;

void Stop()
{
    VymEnvStop();
    std::filesystem::remove_all(g_home);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzEnvStart();
    atexit(Stop);
    g_rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    if (!g_rdb || !dss)
        abort();
    // One alias per DBMS type, no database behind it: only its connection's
    // lexical definition is used.
    for (size_t i = 0; i < sizeof kTypes; ++i) {
        DSS_DBAliasRec rec{};
        std::snprintf(rec.Name, sizeof rec.Name, "T%c", kTypes[i]);
        rec.DBMSType = kTypes[i];
        rec.DBAliasDBMSDLLVer = 29;
        if (dss->DSSPutDBAlias(&rec) != 0 || g_rdb->RDBGethConn(rec.Name, &g_conn[i]) != 0)
            abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const s_RDBConnCB* c = g_conn[data[0] % sizeof kTypes];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* begin = text.c_str();
    const char* end = begin + std::strlen(begin);
    s_RDBToken t{};
    t.pLexDef = c->pSQLLexDef;
    t.pKeyWords = c->pSQLKeyWords;
    t.pString = begin;
    for (;;) {
        const char* before = t.pString;
        if (g_rdb->RDBGetTok(&t) != 0)
            abort();
        if (t.TokLen < 0 || t.pTok < before || t.pTok + t.TokLen > end || t.pString > end || t.pString < before)
            abort();
        if (t.Type == 'E' || !t.ValidFlag)
            break;
        if (t.pString == before)
            abort();   // a valid token other than the end moves on
    }
    return 0;
}

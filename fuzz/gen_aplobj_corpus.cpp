// gen_aplobj_corpus - writes seeds of fuzz_aplobj into a folder: compiled
// objects of aplobj_defs.h's records, each followed by the request options
// that take it where it is meant to go (the golden object of tests/apl is
// kept beside them as it is):
//   gen_aplobj_corpus fuzz/corpus/aplobj
#include "aplobj_defs.h"
#include "vymhost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace aplfuzz;

namespace {

struct Seed {
    const char* Name;
    std::function<void(Records&)> Make;
    Options Opts;
};

void ThreeTables(Records& r, bool conflicts)
{
    for (const Tbl& t : Tables())
        r.Add(t, conflicts);
    r.SetOrder({{"PARENT", 1, 0}, {"CHILD", 2, 0}, {"ITEMS", 1, 0}});
}

Options With(std::function<void(Options&)> f)
{
    Options o;
    f(o);
    return o;
}

const Seed kSeeds[] = {
    // Every table paired, statements validated, phase 2.
    {"three-tables", [](Records& r) { ThreeTables(r, false); },
     With([](Options& o) { o.LogExit = true; o.ValidateSQL = 1; })},
    // Conflicts against the conflict file (CHILD is not on it), validation only.
    {"conflicts", [](Records& r) { ThreeTables(r, true); },
     With([](Options& o) { o.Conflict = true; o.ValidateOnly = true; o.ValidateSQL = 2; o.LogExit = true; })},
    // Other names and keys, a column missing and one not asked, a table not asked.
    {"renamed", [](Records& r) { ThreeTables(r, false); },
     With([](Options& o) { o.File = 1; o.LogExit = true; o.DelsFirst = true; o.DeleteAll = true; })},
    // The log exit stops validation at its second call.
    {"log-stop", [](Records& r) { ThreeTables(r, false); },
     With([](Options& o) { o.File = 1; o.LogExit = true; o.LogStopAt = 2; })},
    // The items from the neighbouring type families.
    {"families", [](Records& r) { ThreeTables(r, false); },
     With([](Options& o) { o.File = 2; o.ValidateSQL = 1; o.OnRemote = true; })},
    // An apply file that is no extract file.
    {"bad-file", [](Records& r) { ThreeTables(r, false); }, With([](Options& o) { o.File = 3; })},
    // A referential cycle and a table referring to itself, deletes first, a restart.
    {"cycle",
     [](Records& r) {
         ThreeTables(r, false);
         r.SetOrder({{"PARENT", 1, 1}, {"CHILD", 1, 2}, {"ITEMS", 2, 0}});
     },
     With([](Options& o) { o.DelsFirst = true; o.Restart = true; o.ValidateSQL = 1; })},
    // A conflict resolution exit library the exit folder does not hold.
    {"exit-library",
     [](Records& r) {
         r.Add(Tables()[0], true, 'X', "nosuchlib");
         r.SetOrder({{"PARENT", 1, 0}});
     },
     With([](Options& o) { o.Conflict = true; })},
    // No process order: the tables are not in it.
    {"no-order", [](Records& r) { r.Add(Tables()[2], false); }, Options{}},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_aplobj_corpus <folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    char home[] = "/tmp/vymfuzzgen-XXXXXX";
    if (!mkdtemp(home) || VymEnvStart(home) != 0)
        return 1;
    ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    int failed = 0;
    for (const Seed& s : kSeeds) {
        Records r;
        s.Make(r);
        s_AplCB* cb = r.Finish();
        mem->MemHeapOpen(&cb->hHeap, 16, 150);   // the build's own bookkeeping
        APLParms p{};
        const int16_t rc = BuildCompiledObject(env->EnvGetTLS(), &p, cb);
        mem->MemHeapClose(cb->hHeap);
        if (rc != 0) {
            std::fprintf(stderr, "gen_aplobj_corpus: %s not built\n", s.Name);
            ++failed;
            continue;
        }
        uint8_t opts[2];
        Encode(s.Opts, opts);
        std::ofstream f(std::string(argv[1]) + "/" + s.Name + ".apo", std::ios::binary);
        f.write(static_cast<const char*>(p.pCompileObjBlk), p.ObjBlkLen);
        f.write(reinterpret_cast<const char*>(opts), sizeof opts);
        failed += !f.good();
        rdb->RDBFreeMem(p.hRDBMemObj);
    }
    ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
    VymEnvStop();
    std::filesystem::remove_all(home);
    return failed ? 1 : 0;
}

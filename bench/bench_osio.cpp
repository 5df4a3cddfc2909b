// bench_osio - plain (unsegmented) files through the OSIO object against
// dd with the same block size on the same file system, printed as ratios
// after the runs (time of dd / time of the engine; target >= 0.9):
//   write: OSIO_Write of every block with 64 requests outstanding, then the
//          close (which flushes the file)  vs  dd if=/dev/zero conv=fsync
//   read:  OSIO_Read of every block the same way  vs  dd of=/dev/null
// at 8, 32 and 64 KiB blocks. The file is 1 GiB; VYM_BENCH_OSIO_MB sets
// another size in MiB for quick runs. VYM_BENCH_FASTPOST=1 switches the
// engine's "DalFastPost" on.
#include "dalosio.h"
#include "vymhost.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kOutstanding = 64;
const int kBlockSizes[] = {8 << 10, 32 << 10, 64 << 10};

struct World {
    std::string dir;
    uint64_t bytes = uint64_t{1} << 30;
    DAL_PubFunc* dal = nullptr;
};
World g;

std::string FileOf(int blockSize)
{
    return g.dir + "/data." + std::to_string(blockSize);
}

uint64_t BlocksOf(int blockSize)
{
    return g.bytes / static_cast<uint64_t>(blockSize);
}

// Queues `blocks` transfers with kOutstanding in flight, checked in order.
bool Transfer(OSIO_Object* o, bool write, int blockSize, uint64_t blocks)
{
    std::vector<std::vector<char>> bufs(kOutstanding, std::vector<char>(static_cast<size_t>(blockSize), 'v'));
    std::vector<DECB> decbs(kOutstanding);
    uint64_t issued = 0, checked = 0;
    while (checked < blocks) {
        uint32_t hr;
        if (issued < blocks && issued - checked < kOutstanding) {
            size_t s = issued++ % kOutstanding;
            hr = write ? o->pVtbl->Write(o, &decbs[s], bufs[s].data(), blockSize)
                       : o->pVtbl->Read(o, &decbs[s], bufs[s].data(), blockSize);
        } else {
            hr = o->pVtbl->Check(o, &decbs[checked++ % kOutstanding]);
        }
        if (hr != 0)
            return false;
    }
    return true;
}

bool OsioWrite(int blockSize)
{
    OSIO_Object* o = g.dal->pCreateInstanceOfOSIO(1, nullptr);
    OSIO_OpenExNewPB p{};
    p.Size = sizeof p;
    p.BlockSize = blockSize;
    std::snprintf(p.Target[0].PathName, sizeof p.Target[0].PathName, "%s", FileOf(blockSize).c_str());
    bool ok = o->pVtbl->OpenExNew(o, &p) == 0 && Transfer(o, true, blockSize, BlocksOf(blockSize));
    ok = o->pVtbl->Close(o, nullptr, 1) == 0 && ok;
    return ok;
}

// Sequential reads take their length from each request: the preset block
// size only keeps the open from looking for an extract file header.
bool OsioRead(int blockSize)
{
    OSIO_Object* o = g.dal->pCreateInstanceOfOSIO(1, nullptr);
    o->DcbBlockSize = 8192;
    OSIO_OpenExExistingPB p{};
    std::snprintf(p.PathName, sizeof p.PathName, "%s", FileOf(blockSize).c_str());
    bool ok = o->pVtbl->OpenExExisting(o, &p, "input") == 0 && Transfer(o, false, blockSize, BlocksOf(blockSize));
    o->pVtbl->Close(o, nullptr, 1);
    return ok;
}

bool Dd(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "dd", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "name=value" (appended rather than prefixed: GCC 12 warns wrongly of
// overlapping copies when a literal is put before a temporary string).
std::string Operand(const char* name, const std::string& value)
{
    std::string s = name;
    s += '=';
    s += value;
    return s;
}

bool DdWrite(int blockSize)
{
    return Dd({"dd", "if=/dev/zero", Operand("of", FileOf(blockSize)), Operand("bs", std::to_string(blockSize)),
               Operand("count", std::to_string(BlocksOf(blockSize))), "conv=fsync", "status=none"});
}

bool DdRead(int blockSize)
{
    return Dd({"dd", Operand("if", FileOf(blockSize)), "of=/dev/null", Operand("bs", std::to_string(blockSize)),
               Operand("count", std::to_string(BlocksOf(blockSize))), "status=none"});
}

void Run(benchmark::State& state, bool (*fn)(int))
{
    int blockSize = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!fn(blockSize)) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BlocksOf(blockSize) * blockSize));
}

void BM_OsioWrite(benchmark::State& state) { Run(state, OsioWrite); }
void BM_DdWrite(benchmark::State& state) { Run(state, DdWrite); }
void BM_OsioRead(benchmark::State& state) { Run(state, OsioRead); }
void BM_DdRead(benchmark::State& state) { Run(state, DdRead); }

// Each write pair runs before its read pair, so that the file to read exists.
void Register()
{
    struct Bench {
        const char* Name;
        void (*Fn)(benchmark::State&);
    };
    const Bench kBenches[] = {
        {"BM_DdWrite", BM_DdWrite}, {"BM_OsioWrite", BM_OsioWrite}, {"BM_DdRead", BM_DdRead}, {"BM_OsioRead", BM_OsioRead}};
    for (int bs : kBlockSizes)
        for (const Bench& b : kBenches)
            benchmark::RegisterBenchmark(b.Name, b.Fn)->Arg(bs)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// ---- ratios ------------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        std::printf("\nRatios against dd (the same file on the same file system, time of dd / time of the engine;"
                    " target >= 0.9):\n");
        for (int bs : kBlockSizes) {
            char arg[48], kib[16];
            std::snprintf(arg, sizeof arg, "/%d/iterations:3/real_time", bs);
            std::snprintf(kib, sizeof kib, "%d KiB", bs >> 10);
            Ratio(std::string("write ") += kib, std::string("BM_DdWrite") += arg, std::string("BM_OsioWrite") += arg);
            Ratio(std::string("read ") += kib, std::string("BM_DdRead") += arg, std::string("BM_OsioRead") += arg);
        }
    }

private:
    void Ratio(const std::string& what, const std::string& base, const std::string& ours) const
    {
        auto b = times_.find(base), o = times_.find(ours);
        if (b == times_.end() || o == times_.end() || o->second <= 0)
            std::printf("  %-14s (not run)\n", what.c_str());
        else
            std::printf("  %-14s %8.3f\n", what.c_str(), b->second / o->second);
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (const char* mb = std::getenv("VYM_BENCH_OSIO_MB"); mb && std::atoll(mb) > 0)
        g.bytes = static_cast<uint64_t>(std::atoll(mb)) << 20;
    char tmpl[] = "/tmp/bench-osio-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g.dir = tmpl;
    std::string home = g.dir + "/home";
    std::filesystem::create_directories(home);
    if (const char* fp = std::getenv("VYM_BENCH_FASTPOST"); fp && *fp == '1')
        std::ofstream(home + "/registry.ini") << "[SPECIALPROCESSING]\nDalFastPost = Y\n";
    int rc = 1;
    if (VymEnvStart(home.c_str()) != 0) {
        std::fprintf(stderr, "bench_osio: %s\n", VymLastError());
    } else if (VymCompStart(KQT_COMP_DAL, "RXvDAL00") != 0) {
        std::fprintf(stderr, "bench_osio: %s\n", VymLastError());
        VymEnvStop();
    } else {
        g.dal = static_cast<DAL_PubFunc*>(VymCompVector(KQT_COMP_DAL));
        std::printf("file size %llu MiB in %s\n", static_cast<unsigned long long>(g.bytes >> 20), g.dir.c_str());
        Register();
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
        rc = 0;
        VymEnvStop();
    }
    std::error_code ec;
    std::filesystem::remove_all(g.dir, ec);
    return rc;
}

// bench_osioseg - compressed segmented files through the OSIO object: a
// file of mixed data (half text-like, half random) written compressed and
// segmented and read back with the engine's page pool of N threads, against
// the same machine's `pigz -6 -p N` and `pigz -dc` (when installed: see
// scripts/setup.sh), `gzip -6` and `gzip -dc` on the same data, and against
// a plain zlib loop over the same pages on one core (the engine's own
// overhead). The same reads again with a pool of one thread (each page
// inflated in line) against `pigz -dc`, and the writes against `pigz -i`
// (every block compressed on its own, as the engine's pages are). Then the
// same data written and read as a plain (uncompressed) segmented file
// against `dd bs=1M` (`conv=fsync` for the write: the engine flushes each
// segment it closes), the reads once every write is done, best of five
// taking turns with dd's, and dd also reading the engine's segments. Ratios are time of the baseline / time of the engine
// (>= 1.0: the engine is as fast or faster); the overhead per core is the
// CPU time the engine's process spent over the zlib loop's, minus one.
//
// Then the peak memory of a compressed write and read of a larger file
// (1 GiB, generated on the fly) as /usr/bin/time -v reports it.
//
// VYM_BENCH_SEG_MB sets the data size in MiB (default 1024),
// VYM_BENCH_SEG_MEM_MB the size of the memory run (default 1024; 0 skips it),
// VYM_BENCH_SEG_THREADS the pool size N (default: the processors);
// VYM_BENCH_SEG_PLAIN=1 runs the plain segmented file against dd alone;
// VYM_BENCH_SEG_DIR the folder the scratch files go under (default /tmp):
// /dev/shm holds every file in 4 KiB pages whoever wrote it, as ext4 does
// on kernels without large folios.
#include "dalosio.h"
#include "vymhost.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kOutstanding = 64;
constexpr int kRuns = 3;
constexpr int kReadRuns = 5;   // reads of the plain segmented file and of dd's
constexpr int32_t kBlockSize = 32768;
constexpr int32_t kPageFactor = 2;
constexpr int64_t kSegmentSize = int64_t{256} << 20;
constexpr size_t kPage = size_t{kBlockSize} << kPageFactor;

DAL_PubFunc* g_dal = nullptr;

// Block i of the data: runs of words (compressible) in even blocks, noise
// in odd ones. The same block number always gives the same bytes.
void MakeBlock(uint64_t i, char* b)
{
    static const char* const kWords[] = {"segment ", "trailer ", "manifest ", "page ", "block ", "archive ",
                                         "extract ", "row ",     "column ",   "table ", "key ",   "index "};
    uint64_t x = i * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&x] { x ^= x << 13, x ^= x >> 7, x ^= x << 17; return x; };
    if (i % 2 == 1) {
        for (int k = 0; k < kBlockSize; k += 8) {
            uint64_t v = next();
            std::memcpy(b + k, &v, 8);
        }
        return;
    }
    int k = 0;
    while (k < kBlockSize) {
        const char* w = kWords[next() % 12];
        for (; *w && k < kBlockSize; ++w)
            b[k++] = *w;
        if (next() % 9 == 0 && k < kBlockSize)
            b[k++] = '\n';
    }
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// CPU seconds of every thread of the process so far.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Up to kOutstanding requests in flight, checked in order. `fill` supplies
// block n for writes (false: no more), `take` consumes a block read.
template <class Fill, class Take>
bool Pump(OSIO_Object* o, bool write, uint64_t blocks, Fill fill, Take take)
{
    std::vector<std::vector<char>> bufs(kOutstanding, std::vector<char>(kBlockSize));
    std::vector<DECB> decbs(kOutstanding);
    uint64_t issued = 0, checked = 0;
    while (checked < blocks) {
        uint32_t hr;
        if (issued < blocks && issued - checked < kOutstanding) {
            size_t s = issued % kOutstanding;
            if (write && !fill(issued, bufs[s].data()))
                return false;
            hr = write ? o->pVtbl->Write(o, &decbs[s], bufs[s].data(), kBlockSize)
                       : o->pVtbl->Read(o, &decbs[s], bufs[s].data(), kBlockSize);
            ++issued;
        } else {
            size_t s = checked % kOutstanding;
            hr = o->pVtbl->Check(o, &decbs[s]);
            if (hr == 0 && !write)
                take(bufs[s].data());
            ++checked;
        }
        if (hr != 0)
            return false;
    }
    return true;
}

template <class Fill>
bool EngineWrite(const std::string& out, uint64_t blocks, Fill fill, bool compress = true)
{
    OSIO_Object* o = g_dal->pCreateInstanceOfOSIO(1, nullptr);
    OSIO_OpenExNewPB p{};
    p.Size = sizeof p;
    p.bSegmented = 1;
    p.Compression = compress ? 1 : 0;
    p.BlockSize = kBlockSize;
    p.PageFactor = kPageFactor;
    p.SegmentSize = p.NextSegmentSize = kSegmentSize;
    std::snprintf(p.Target[0].PathName, sizeof p.Target[0].PathName, "%s", out.c_str());
    bool ok = o->pVtbl->OpenExNew(o, &p) == 0 && Pump(o, true, blocks, fill, [](const char*) {});
    ok = o->pVtbl->Close(o, nullptr, 1) == 0 && ok;
    return ok;
}

bool EngineRead(const std::string& file, uint64_t blocks)
{
    OSIO_Object* o = g_dal->pCreateInstanceOfOSIO(1, nullptr);
    OSIO_OpenExExistingPB p{};
    std::snprintf(p.PathName, sizeof p.PathName, "%s", file.c_str());
    volatile char sink = 0;
    bool ok = o->pVtbl->OpenExExisting(o, &p, "input") == 0 &&
              Pump(o, false, blocks, [](uint64_t, char*) { return true; }, [&](const char* b) { sink = b[0]; });
    o->pVtbl->Close(o, nullptr, 1);
    return ok;
}

// The same pages compressed one stream each with zlib and written to a
// file, then read back and inflated: what the engine does without the
// engine.
bool ZlibWrite(const std::string& in, const std::string& out, std::vector<uLong>* lengths)
{
    std::FILE* f = std::fopen(in.c_str(), "rb");
    std::FILE* g = std::fopen(out.c_str(), "wb");
    std::vector<Bytef> page(kPage), packed(compressBound(kPage));
    bool ok = f && g;
    size_t got;
    while (ok && (got = std::fread(page.data(), 1, kPage, f)) > 0) {
        uLongf n = static_cast<uLongf>(packed.size());
        ok = compress2(packed.data(), &n, page.data(), got, Z_DEFAULT_COMPRESSION) == Z_OK &&
             std::fwrite(packed.data(), 1, n, g) == n;
        lengths->push_back(n);
    }
    if (f)
        std::fclose(f);
    if (g)
        ok = std::fclose(g) == 0 && ok;
    return ok;
}

bool ZlibRead(const std::string& file, const std::vector<uLong>& lengths)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::vector<Bytef> page(kPage), packed(compressBound(kPage));
    bool ok = f != nullptr;
    for (uLong n : lengths) {
        uLongf out = kPage;
        ok = ok && std::fread(packed.data(), 1, n, f) == n && uncompress(page.data(), &out, packed.data(), n) == Z_OK;
    }
    if (f)
        std::fclose(f);
    return ok;
}

int Shell(const std::string& command, std::string* output = nullptr)
{
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        if (output)
            output->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StartEngine(const std::string& home)
{
    std::filesystem::create_directories(home);
    if (VymEnvStart(home.c_str()) != 0 || VymCompStart(KQT_COMP_DAL, "RXvDAL00") != 0) {
        std::fprintf(stderr, "bench_osioseg: %s\n", VymLastError());
        return false;
    }
    g_dal = static_cast<DAL_PubFunc*>(VymCompVector(KQT_COMP_DAL));
    return true;
}

// The memory run: `write DIR MB` writes MB MiB generated on the fly, `read
// DIR MB` reads them back; run under /usr/bin/time -v by the parent.
int Child(const std::string& mode, const std::string& dir, uint64_t mb)
{
    if (!StartEngine(dir + "/home-" + mode))
        return 1;
    if (const char* v = std::getenv("VYM_BENCH_SEG_THREADS"))
        VymConfigSet("SPECIALPROCESSING", "DalPageThreads", v);
    uint64_t blocks = (mb << 20) / kBlockSize;
    std::string file = dir + "/big.xf";
    bool ok = mode == "write" ? EngineWrite(file, blocks, [](uint64_t n, char* b) { MakeBlock(n, b); return true; })
                              : EngineRead(file, blocks);
    VymEnvStop();
    return ok ? 0 : 1;
}

long PeakKiB(const std::string& self, const std::string& mode, const std::string& dir, uint64_t mb)
{
    std::string out;
    std::string cmd = "/usr/bin/time -v '" + self + "' --child " + mode + " '" + dir + "' " + std::to_string(mb) +
                      " 2>&1";
    if (Shell(cmd, &out) != 0)
        return -1;
    size_t at = out.find("Maximum resident set size (kbytes): ");
    return at == std::string::npos ? -1 : std::atol(out.c_str() + at + 36);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
    uint64_t mb = 1024, memMb = 1024;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (const char* v = std::getenv("VYM_BENCH_SEG_THREADS"); v && std::atoi(v) > 0)
        threads = static_cast<unsigned>(std::atoi(v));
    if (const char* v = std::getenv("VYM_BENCH_SEG_MB"); v && std::atoll(v) > 0)
        mb = static_cast<uint64_t>(std::atoll(v));
    if (const char* v = std::getenv("VYM_BENCH_SEG_MEM_MB"))
        memMb = static_cast<uint64_t>(std::atoll(v));
    const char* under = std::getenv("VYM_BENCH_SEG_DIR");
    std::string tmpl = std::string(under && *under ? under : "/tmp") + "/bench-osioseg-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        return 1;
    std::string dir = tmpl;
    std::string data = dir + "/data.bin";
    uint64_t blocks = (mb << 20) / kBlockSize;
    {
        std::ofstream f(data, std::ios::binary);
        std::vector<char> b(kBlockSize);
        for (uint64_t i = 0; i < blocks; ++i) {
            MakeBlock(i, b.data());
            f.write(b.data(), kBlockSize);
        }
    }
    if (!StartEngine(dir + "/home"))
        return 1;
    const std::string n = std::to_string(threads);
    VymConfigSet("SPECIALPROCESSING", "DalPageThreads", n.c_str());
    setenv("VYM_BENCH_SEG_THREADS", n.c_str(), 1);   // for the memory runs
    bool pigz = Shell("command -v pigz > /dev/null") == 0;
    std::printf("data: %llu MiB of text and binary blocks in %s; blocks of %d bytes, pages of %d blocks, segments of "
                "%lld MiB; page pool of %u threads\n",
                static_cast<unsigned long long>(mb), dir.c_str(), kBlockSize, 1 << kPageFactor,
                static_cast<long long>(kSegmentSize >> 20), threads);
    if (!pigz)
        std::printf("pigz is not installed (scripts/setup.sh installs it): its baselines are left out\n");
    Shell("sync");

    // Each measurement is the best of kRuns: other work on the machine only
    // ever adds time.
    double engineWrite = 1e9, engineRead = 1e9, gzipWrite = 1e9, gzipRead = 1e9, zlibWrite = 1e9, zlibRead = 1e9;
    double pigzWrite = 1e9, pigzRead = 1e9, pigzIndependent = 1e9, inLineRead = 1e9;
    double plainWrite = 1e9, plainRead = 1e9, ddWrite = 1e9, ddRead = 1e9, ddSegRead = 1e9;
    double cpuEngineWrite = 1e9, cpuEngineRead = 1e9, cpuZlibWrite = 1e9, cpuZlibRead = 1e9;
    bool ok = true;
    // The best time of a step, and the least CPU time it took in this process.
    auto best = [&ok](double* slot, auto step, double* cpu = nullptr) {
        double c = CpuSeconds();
        auto t = std::chrono::steady_clock::now();
        ok = step() && ok;
        *slot = std::min(*slot, Seconds(t));
        if (cpu)
            *cpu = std::min(*cpu, CpuSeconds() - c);
    };
    // The data file written through the engine to `out`.
    auto write = [&](const std::string& out, bool compress) {
        std::FILE* in = std::fopen(data.c_str(), "rb");
        bool done = in && EngineWrite(out, blocks, [in](uint64_t, char* b) {
            return std::fread(b, 1, kBlockSize, in) == kBlockSize;
        }, compress);
        if (in)
            std::fclose(in);
        return done;
    };
    const char* plainOnlyText = std::getenv("VYM_BENCH_SEG_PLAIN");
    const bool plainOnly = plainOnlyText && std::strcmp(plainOnlyText, "1") == 0;
    for (int run = 0; run < kRuns; ++run) {
        best(&plainWrite, [&] { return write(dir + "/plain.xf", false); });
        best(&ddWrite, [&] {
            return Shell("dd if='" + data + "' of='" + dir + "/dd.out' bs=1M conv=fsync status=none") == 0;
        });
        if (plainOnly)
            continue;
        best(&engineWrite, [&] { return write(dir + "/arc.xf", true); }, &cpuEngineWrite);
        best(&engineRead, [&] { return EngineRead(dir + "/arc.xf", blocks); }, &cpuEngineRead);
        VymConfigSet("SPECIALPROCESSING", "DalPageThreads", "1");
        best(&inLineRead, [&] { return EngineRead(dir + "/arc.xf", blocks); });
        VymConfigSet("SPECIALPROCESSING", "DalPageThreads", n.c_str());
        if (pigz) {
            best(&pigzWrite,
                 [&] { return Shell("pigz -6 -p " + n + " -c '" + data + "' > '" + dir + "/data.pz'") == 0; });
            best(&pigzIndependent,
                 [&] { return Shell("pigz -6 -i -p " + n + " -c '" + data + "' > '" + dir + "/data.pzi'") == 0; });
            best(&pigzRead, [&] { return Shell("pigz -dc '" + dir + "/data.pz' > /dev/null") == 0; });
        }
        best(&gzipWrite, [&] { return Shell("gzip -6 -c '" + data + "' > '" + dir + "/data.gz'") == 0; });
        best(&gzipRead, [&] { return Shell("gzip -dc '" + dir + "/data.gz' > /dev/null") == 0; });
        std::vector<uLong> lengths;
        best(&zlibWrite, [&] { return ZlibWrite(data, dir + "/pages.z", &lengths); }, &cpuZlibWrite);
        best(&zlibRead, [&] { return ZlibRead(dir + "/pages.z", lengths); }, &cpuZlibRead);
    }

    // The plain segmented reads once every write is done (a read right
    // behind a write shares the machine with its last flushes), taking
    // turns with dd's. dd also reads the engine's segment files: the same
    // bytes as the engine reads, laid out in the page cache as the engine
    // wrote them (a file written in pieces that start and end inside pages
    // is held in smaller pieces, and any reader copies it out slower).
    std::string segments;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("plain_", 0) == 0)
            segments += " '" + e.path().string() + "'";
    for (int run = 0; run < kReadRuns; ++run) {
        best(&plainRead, [&] { return EngineRead(dir + "/plain.xf", blocks); });
        best(&ddRead, [&] { return Shell("dd if='" + dir + "/dd.out' of=/dev/null bs=1M status=none") == 0; });
        best(&ddSegRead, [&] {
            return Shell("for f in" + segments + "; do dd if=\"$f\" of=/dev/null bs=1M status=none || exit 1; done") == 0;
        });
    }

    // The plain segmented file against dd, seconds and ratios.
    auto printPlain = [&] {
        std::printf("\n%-26s %10s %10s\n", "plain segmented", "engine", "dd bs=1M");
        std::printf("%-26s %10.3f %10.3f\n", "write (fsync)", plainWrite, ddWrite);
        std::printf("%-26s %10.3f %10.3f   (dd of the engine's segments: %.3f)\n", "read", plainRead, ddRead,
                    ddSegRead);
        std::printf("  write vs dd bs=1M         %8.3f   (conv=fsync on both; target >= 0.83: within 1.2 times)\n",
                    ddWrite / plainWrite);
        std::printf("  read  vs dd bs=1M         %8.3f   (target >= 0.83; the same segments: %.3f)\n", ddRead / plainRead,
                    ddSegRead / plainRead);
    };
    if (plainOnly) {
        printPlain();
        VymEnvStop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return ok ? 0 : 1;
    }
    uint64_t archived = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("arc", 0) == 0)
            archived += e.file_size();
    uint64_t gz = std::filesystem::file_size(dir + "/data.gz");
    std::printf("\n%-26s %10s %10s %10s %10s\n", "seconds (best of 3)", "engine", "pigz", "gzip -6", "zlib loop");
    std::printf("%-26s %10.3f %10.3f %10.3f %10.3f\n", "write (compress)", engineWrite, pigz ? pigzWrite : 0.0,
                gzipWrite, zlibWrite);
    std::printf("%-26s %10.3f %10.3f %10.3f %10.3f\n", "read (inflate)", engineRead, pigz ? pigzRead : 0.0, gzipRead,
                zlibRead);
    std::printf("%-26s %10.1f%% %21.1f%%\n", "compressed size", 100.0 * archived / (mb << 20),
                100.0 * gz / (mb << 20));
    std::printf("%-26s %10.3f %10.3f\n", "read, pool of 1 (in line)", inLineRead, pigz ? pigzRead : 0.0);
    std::printf("%-26s %10s %10.3f   (pigz -i)\n", "write, blocks on their own", "", pigz ? pigzIndependent : 0.0);
    std::printf("\nRatios (time of the baseline / time of the engine):\n");
    if (pigz) {
        std::printf("  write vs pigz -6 -p %-5u %8.3f   (target >= 0.8)\n", threads, pigzWrite / engineWrite);
        std::printf("  read  vs pigz -dc         %8.3f   (target >= 1.0)\n", pigzRead / engineRead);
        std::printf("  write vs pigz -6 -i -p %-3u %7.3f   (blocks compressed on their own, like for like)\n",
                    threads, pigzIndependent / engineWrite);
        std::printf("  read, pool of 1, vs pigz -dc %5.3f   (inflated in line)\n", pigzRead / inLineRead);
    }
    std::printf("  write vs gzip -6          %8.3f\n", gzipWrite / engineWrite);
    std::printf("  read  vs gzip -dc         %8.3f\n", gzipRead / engineRead);
    std::printf("Engine overhead over the plain zlib loop on the same pages, CPU time of all its threads\n"
                "(target <= 10%% per core used):\n");
    std::printf("  write                     %7.1f%%\n", 100.0 * (cpuEngineWrite / cpuZlibWrite - 1));
    std::printf("  read                      %7.1f%%\n", 100.0 * (cpuEngineRead / cpuZlibRead - 1));
    printPlain();
    VymEnvStop();
    if (memMb > 0) {
        std::printf("\nPeak memory of a %llu MiB compressed file (/usr/bin/time -v, target < 64 MiB):\n",
                    static_cast<unsigned long long>(memMb));
        long w = PeakKiB(argv[0], "write", dir, memMb);
        long r = PeakKiB(argv[0], "read", dir, memMb);
        std::printf("  write                     %7.1f MiB\n", w / 1024.0);
        std::printf("  read                      %7.1f MiB\n", r / 1024.0);
        ok = ok && w > 0 && r > 0;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!ok)
        std::fprintf(stderr, "bench_osioseg: a run failed\n");
    return ok ? 0 : 1;
}

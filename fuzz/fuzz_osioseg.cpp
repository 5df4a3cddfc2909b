// fuzz_osioseg - arbitrary segment files for the OSIO engine's readers: the
// segment header and trailer, the page length array, the manifest, the
// paged and plain blocks; and arbitrary bytes for the manifest's portable
// string conversion. Whatever opens must read without a fault.
//
// Input: a flags byte, then
//   bit 1 clear: a 32-bit little-endian length n, n bytes of the first
//     segment (`f_1.xf`, left out when n runs past the input), the rest the
//     last segment (`f.xf`). With bit 0 set, the harness stores the page
//     length array, manifest and trailer hashes anew in every segment, so
//     that changed fields reach the checks behind the hashes.
//   bit 1 set: the rest is a manifest portable string.
//   bit 2 set: the pages are inflated without a pool (in line, the reader
//     loading each next page itself).
// The segment files live in /tmp/vymfuzz-osioseg, the folder the seeds'
// manifests name: one process at a time.
#include "dalvec.h"
#include "dalosio.h"
#include "fuzzenv.h"
#include "segfuzz.h"
#include "vymhost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kDir = "/tmp/vymfuzz-osioseg";
DAL_PubFunc* g_dal = nullptr;
MEM_PubFunc* g_mem = nullptr;
std::string g_home;

void Stop()
{
    VymEnvStop();
    std::filesystem::remove_all(g_home);
    std::filesystem::remove_all(kDir);
}

// The hashes of the page length array, the manifest and the trailer made
// to agree with the bytes.
void FixHashes(std::string& seg)
{
    if (seg.size() < 2048)
        return;
    const size_t t = seg.size() - 1024;
    auto covered = [&](int64_t off, int64_t len) { return off >= 0 && len >= 0 && off + len <= int64_t(t); };
    int64_t pla = FuzzField(seg, t + 163, 12), count = FuzzField(seg, t + 175, 10);
    if (count > 0 && count < (1 << 24) && covered(pla, 4 * count))
        FuzzPutHash(seg, t + 185, 14, FuzzHash(seg.data() + pla, size_t(4 * count)));
    int64_t man = FuzzField(seg, t + 199, 12), len = FuzzField(seg, t + 211, 10);
    if (len > 0 && covered(man, len))
        FuzzPutHash(seg, t + 221, 14, FuzzHash(seg.data() + man, size_t(len)));
    std::memset(&seg[t + 235], 0, 14);
    FuzzPutHash(seg, t + 235, 14, FuzzHash(seg.data() + t, 1024));
}

void Spill(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Opens the last segment and reads every block it gives, into buffers of
// the open's block size, as `vym file verify` does.
void ReadArchive(const std::string& last)
{
    OSIO_Object* o = g_dal->pCreateInstanceOfOSIO(1, nullptr);
    if (!o)
        abort();
    OSIO_OpenExExistingPB p{};
    std::snprintf(p.PathName, sizeof p.PathName, "%s", last.c_str());
    if (o->pVtbl->OpenExExisting(o, &p, "input") == 0) {
        OSIO_GetFileInfoPB info{};
        info.Size = sizeof info;
        o->pVtbl->GetFileInformation(o, &info);
        int32_t bs = o->BlockSize;
        if (bs > 0 && bs <= (1 << 20)) {
            std::vector<char> buf(static_cast<size_t>(bs));
            uint32_t hr = 0;
            for (uint32_t i = 0; hr == 0 && i < info.NumBlocks && i < 256; ++i) {
                DECB d{};
                hr = o->pVtbl->Read(o, &d, buf.data(), bs);
                if (hr == 0)
                    hr = o->pVtbl->Check(o, &d);
            }
        }
    }
    o->pVtbl->Close(o, nullptr, 1);
}

// A manifest portable string: what is accepted converts back.
void ConvertManifest(const uint8_t* data, size_t size)
{
    KQT_HHEAP heap = 0;
    if (g_mem->MemHeapOpen(&heap, 4, 0) != 0)
        abort();
    OSIO_Manifest* m = nullptr;
    if (g_dal->pOSIO_PortStrToManifest(heap, reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), &m) ==
            0 &&
        m) {
        s_MemPortStrChunk* chain = nullptr;
        uint32_t length = 0;
        g_dal->pOSIO_ManifestToPortStr(heap, m, &chain, &length);
    }
    g_mem->MemHeapClose(heap);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VYM_LIBDIR", kFuzzLibDir, 0);
    g_home = FuzzEnvStart();
    mkdir(kDir, 0700);
    if (VymCompStart(DAL_COMP, "RXvDAL00") != 0)
        abort();
    g_dal = static_cast<DAL_PubFunc*>(VymCompVector(DAL_COMP));
    g_mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    atexit(Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    ++data, --size;
    if (flags & 2) {
        ConvertManifest(data, size);
        return 0;
    }
    const std::string first = std::string(kDir) + "/f_1.xf", last = std::string(kDir) + "/f.xf";
    std::remove(first.c_str());
    std::string segs[2];
    size_t at = 0;
    if (size >= 4) {
        uint32_t n = data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24;
        at = 4;
        if (n <= size - 4) {
            segs[0].assign(reinterpret_cast<const char*>(data + 4), n);
            at += n;
        }
    }
    segs[1].assign(reinterpret_cast<const char*>(data + at), size - at);
    for (std::string& s : segs)
        if (flags & 1)
            FixHashes(s);
    if (!segs[0].empty())
        Spill(first, segs[0]);
    Spill(last, segs[1]);
    VymConfigSet("SPECIALPROCESSING", "DalPageThreads", flags & 4 ? "1" : "");
    ReadArchive(last);
    return 0;
}

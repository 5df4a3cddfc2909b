// fuzz_osiostage - arbitrary staged cache files for the OSIO engine: a
// segment archived on Centera is read through a cache file that an earlier
// read left under the segment's name; the cache's trailer and chunk table
// are outside input. Whatever opens must read without a fault, and nothing
// but the cache itself may be touched.
//
// Input: a flags byte, then the cache file. With bit 0 set, the harness
// stores the chunk table's and the trailer's hashes anew, so that changed
// fields reach the checks behind the hashes.
//
// At the start the harness writes a one-segment file, archives it as the
// removable storage simulator's tape copy and reads it staged once, so that
// a whole cache exists: VYM_FUZZ_SEED_OUT=PATH saves that cache (with
// flags byte 0) as a seed. Files live in /tmp/vymfuzz-osiostage.
#include "dalvec.h"
#include "dalosio.h"
#include "fuzzenv.h"
#include "segfuzz.h"
#include "vymhost.h"
#include "vymrsm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kDir = "/tmp/vymfuzz-osiostage";
const char* const kAltTapeId = "VT000001";
constexpr int32_t kBlockSize = 512;
constexpr uint32_t kBlocks = 20;
constexpr int32_t kChunkSize = 1500;
DAL_PubFunc* g_dal = nullptr;
MEM_PubFunc* g_mem = nullptr;
std::string g_home, g_guid, g_cache;
int64_t g_size = 0;

void Stop()
{
    VymRsmReset();
    VymEnvStop();
    std::filesystem::remove_all(g_home);
    std::filesystem::remove_all(kDir);
}

// The chunk table's hash (at 569) and the trailer's (at 235) made to agree.
void FixHashes(std::string& f)
{
    if (f.size() < 2048)
        return;
    const size_t t = f.size() - 1024;
    int64_t table = FuzzField(f, t + 557, 12), chunks = FuzzField(f, t + 537, 8);
    if (chunks > 0 && chunks < (1 << 20) && table >= 0 && table + 8 * chunks <= int64_t(t))
        FuzzPutHash(f, t + 569, 14, FuzzHash(f.data() + table, size_t(8 * chunks)));
    std::memset(&f[t + 235], 0, 14);
    FuzzPutHash(f, t + 235, 14, FuzzHash(f.data() + t, 1024));
}

int16_t TapeParms(void*, uint32_t, const char*, const char*, OSIO_TapeParms* tp)
{
    tp->bCenteraStaged = 1;
    tp->CenteraChunkSize = kChunkSize;
    return 0;
}

// Reads the archived file through its manifest, staged: every block.
void ReadStaged()
{
    OSIO_ManifestEntry e{};
    e.SegmentNumber = 0;
    e.DeviceType = '1';
    e.NumberOfBlocks = kBlocks;
    e.pFileName = g_cache.data();
    e.pAltTapeId = const_cast<char*>(kAltTapeId);
    e.SegmentFileSize = g_size;
    OSIO_Manifest m{};
    std::snprintf(m.IdString, sizeof m.IdString, "%s", "Galvendor Quorvix Segmented File");
    std::snprintf(m.VerString, sizeof m.VerString, "%s", "1.0");
    std::snprintf(m.GUID, sizeof m.GUID, "%s", g_guid.c_str());
    m.SegmentCount = 1;
    m.bBuiltOnUNIX = 1;
    m.TapeBackupProduct = 4;
    m.pStorageProfileName = const_cast<char*>("SP");
    m.pME = &e;
    OSIO_Object* o = g_dal->pCreateInstanceOfOSIO(1, nullptr);
    if (!o)
        abort();
    OSIO_OpenExExistingPB p{};
    p.bUseManifest = 1;
    p.pManifest = &m;
    if (o->pVtbl->OpenExExisting(o, &p, "input") == 0) {
        std::vector<char> buf(kBlockSize);
        uint32_t hr = 0;
        for (uint32_t i = 0; hr == 0 && i < kBlocks; ++i) {
            DECB d{};
            hr = o->pVtbl->Read(o, &d, buf.data(), kBlockSize);
            if (hr == 0)
                hr = o->pVtbl->Check(o, &d);
        }
    }
    o->pVtbl->Close(o, nullptr, 1);   // and releases it
}

// The one-segment file the staged reads fetch, as the tape copy of the
// simulator.
void Archive()
{
    std::string src = std::string(kDir) + "/src.xf";
    OSIO_Object* o = g_dal->pCreateInstanceOfOSIO(1, nullptr);
    OSIO_OpenExNewPB p{};
    p.Size = sizeof p;
    p.bSegmented = 1;
    p.BlockSize = kBlockSize;
    std::snprintf(p.Target[0].PathName, sizeof p.Target[0].PathName, "%s", src.c_str());
    if (!o || o->pVtbl->OpenExNew(o, &p) != 0)
        abort();
    std::vector<char> block(kBlockSize);
    for (uint32_t i = 0; i < kBlocks; ++i) {
        std::memset(block.data(), static_cast<int>('a' + i), block.size());
        DECB d{};
        if (o->pVtbl->Write(o, &d, block.data(), kBlockSize) != 0 || o->pVtbl->Check(o, &d) != 0)
            abort();
    }
    g_guid = p.GUIDText;
    if (o->pVtbl->Close(o, nullptr, 1) != 0)
        abort();
    std::string id = g_guid.substr(1, g_guid.size() - 2);
    std::string copy = std::string(kDir) + "/tape/" + kAltTapeId + "_" + id + "_0";
    std::filesystem::copy_file(src, copy);
    g_size = static_cast<int64_t>(std::filesystem::file_size(src));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VYM_LIBDIR", kFuzzLibDir, 0);
    g_home = FuzzEnvStart();
    std::filesystem::remove_all(kDir);
    mkdir(kDir, 0700);
    g_cache = std::string(kDir) + "/f.xf";
    if (VymCompStart(DAL_COMP, "RXvDAL00") != 0)
        abort();
    g_dal = static_cast<DAL_PubFunc*>(VymCompVector(DAL_COMP));
    g_mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    atexit(Stop);
    if (VymRsmSetTapeArchive((std::string(kDir) + "/tape").c_str()) != 0)
        abort();
    DalCallbackVecEx callbacks{};
    callbacks.Size = sizeof callbacks;
    callbacks.More[DAL_CB_TAPE_PARMS - DAL_BASIC_CALLBACKS] = reinterpret_cast<DalCallbackFn>(TapeParms);
    g_dal->pDalSetCallbacksEx(&callbacks);
    Archive();
    ReadStaged();
    if (const char* seed = std::getenv("VYM_FUZZ_SEED_OUT")) {
        std::ifstream in(g_cache, std::ios::binary);
        std::string cache((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(seed, std::ios::binary) << std::string(1, '\0') << cache;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string cache(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
        FixHashes(cache);
    if (FILE* f = std::fopen(g_cache.c_str(), "wb")) {
        std::fwrite(cache.data(), 1, cache.size(), f);
        std::fclose(f);
    }
    ReadStaged();
    return 0;
}

// vym_file - `vym file`: copy a file into and out of an unsegmented OSIO
// file and describe one, through the OSIO object of dynamic file
// allocation. Transfers are queued to the object's worker and checked in
// order, with a ring of requests outstanding.
#include "vymcli.h"
#include "vymhost.h"

#include "../fileio/dalosio.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kOutstanding = 64;              // requests queued ahead of the checks
constexpr int32_t kAssumedBlockSize = 8192;   // a file without an extract header is read in these
constexpr int16_t kInvalidExtractFile = 9404;

struct FileArgs {
    std::string In;
    std::string Out;
    std::string File;
    int32_t BlockSize = 0;
};

FileArgs g_args;

DAL_PubFunc* StartDal(const std::string& home, int* exitCode)
{
    return static_cast<DAL_PubFunc*>(VymCliStartComponent(home, DAL_COMP, "RXvDAL00", exitCode));
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).string();
    return ec ? path : full;
}

// The failure as the thread's OSIO error record tells it, with the
// component's message for its code.
void ShowFailure(DAL_PubFunc* dal, const std::string& what, uint32_t hr)
{
    OSIO_Error* e = nullptr;
    dal->pDalGetLastOSIOError(&e);
    if (!e || e->rcSummary == 0) {
        std::fprintf(stderr, "vym: %s: failed (hr = %8.8x)\n", what.c_str(), hr);
        return;
    }
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    const char* id = nullptr;
    const char* text = nullptr;
    err->ErrGetMsgText(DAL_COMP, e->rcSummary, &id, &text);
    std::fprintf(stderr, "vym: %s: %d %s: %s\n%s\n", what.c_str(), e->rcSummary, id ? id : "", text ? text : "",
                 e->Message);
}

int16_t SummaryCode(DAL_PubFunc* dal)
{
    OSIO_Error* e = nullptr;
    dal->pDalGetLastOSIOError(&e);
    return e ? static_cast<int16_t>(e->rcSummary) : 0;
}

bool FitsPath(const std::string& path)
{
    if (path.size() < sizeof OSIO_TargetPB{}.PathName)
        return true;
    std::fprintf(stderr, "vym: %s: path longer than %zu characters\n", path.c_str(), sizeof OSIO_TargetPB{}.PathName - 1);
    return false;
}

// ---- the ring of outstanding requests ---------------------------------------------

// Up to kOutstanding requests in flight, checked in the order they were
// made: request n uses slot n % kOutstanding.
struct Ring {
    explicit Ring(size_t blockSize) : Buffers(kOutstanding, std::vector<char>(blockSize)), Decbs(kOutstanding) {}
    std::vector<std::vector<char>> Buffers;
    std::vector<DECB> Decbs;
    std::vector<int32_t> Lengths = std::vector<int32_t>(kOutstanding, 0);
    uint64_t Issued = 0;
    uint64_t Checked = 0;

    size_t Next() const { return Issued % kOutstanding; }
    size_t Oldest() const { return Checked % kOutstanding; }
    bool Full() const { return Issued - Checked == kOutstanding; }
    bool Empty() const { return Issued == Checked; }
};

// ---- opening an existing file --------------------------------------------------------

// Opens `path` for input. Without a block size the file's extract header
// gives it; a file without one is read in blocks of 8192 bytes.
OSIO_Object* OpenInput(DAL_PubFunc* dal, const std::string& path, int32_t blockSize, const char** origin)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        OSIO_Object* o = dal->pCreateInstanceOfOSIO(1, nullptr);
        if (!o) {
            std::fprintf(stderr, "vym: no OSIO object could be created\n");
            return nullptr;
        }
        int32_t preset = attempt == 0 ? blockSize : kAssumedBlockSize;
        o->DcbBlockSize = static_cast<int16_t>(preset);
        OSIO_OpenExExistingPB oepb{};
        std::snprintf(oepb.PathName, sizeof oepb.PathName, "%s", path.c_str());
        uint32_t hr = o->pVtbl->OpenExExisting(o, &oepb, "input");
        if (hr == 0) {
            *origin = preset == 0 ? "from the extract file header"
                      : attempt == 0 ? "as given" : "assumed: not an extract file";
            return o;
        }
        bool retry = attempt == 0 && blockSize == 0 && SummaryCode(dal) == kInvalidExtractFile;
        if (!retry)
            ShowFailure(dal, "open " + path, hr);
        o->pVtbl->Release(o);
        if (!retry)
            return nullptr;
    }
    return nullptr;
}

bool ValidBlockSize(int32_t blockSize, int32_t max)
{
    if (blockSize >= 0 && blockSize <= max)
        return true;
    std::fprintf(stderr, "vym: --block-size %d: expected 1 to %d (0: the default)\n", blockSize, max);
    return false;
}

// ---- commands --------------------------------------------------------------------------

int CmdWrite(const std::string& home)
{
    if (!ValidBlockSize(g_args.BlockSize, 16 * 1024 * 1024))
        return kExitFault;
    std::FILE* in = std::fopen(g_args.In.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "vym: %s: %s\n", g_args.In.c_str(), std::strerror(errno));
        return kExitFault;
    }
    std::string out = Absolute(g_args.Out);
    int exitCode = kExitOk;
    DAL_PubFunc* dal = FitsPath(out) ? StartDal(home, &exitCode) : nullptr;
    if (!dal) {
        std::fclose(in);
        return exitCode == kExitOk ? kExitFault : exitCode;
    }
    OSIO_Object* o = dal->pCreateInstanceOfOSIO(1, nullptr);
    OSIO_OpenExNewPB onpb{};
    onpb.Size = sizeof onpb;
    onpb.BlockSize = g_args.BlockSize;
    std::snprintf(onpb.Target[0].PathName, sizeof onpb.Target[0].PathName, "%s", out.c_str());
    uint32_t hr = o ? o->pVtbl->OpenExNew(o, &onpb) : OSIO_RC_BAD_CALL;
    uint64_t blocks = 0, bytes = 0;
    if (hr != 0) {
        ShowFailure(dal, "open " + out, hr);
        exitCode = kExitFault;
    } else {
        Ring ring(static_cast<size_t>(o->BlockSize));
        bool more = true;
        while (hr == 0 && (more || !ring.Empty())) {
            if (ring.Full() || (!more && !ring.Empty())) {
                hr = o->pVtbl->Check(o, &ring.Decbs[ring.Oldest()]);
                ++ring.Checked;
                continue;
            }
            std::vector<char>& buf = ring.Buffers[ring.Next()];
            size_t got = std::fread(buf.data(), 1, buf.size(), in);
            more = got == buf.size();
            if (got == 0)
                continue;
            hr = o->pVtbl->Write(o, &ring.Decbs[ring.Next()], buf.data(), static_cast<int32_t>(got));
            ++ring.Issued;
            ++blocks;
            bytes += got;
        }
        if (std::ferror(in)) {
            // A partial copy is no copy: the close deletes it.
            std::fprintf(stderr, "vym: %s: read failed\n", g_args.In.c_str());
            o->pVtbl->SetBypassMasteringOnClose(o);
            exitCode = kExitFault;
        }
        if (hr != 0) {
            ShowFailure(dal, "write " + out, hr);
            exitCode = kExitFault;
        }
        std::string guid(OSIO_GUID_TEXT_LEN, '\0');
        o->pVtbl->GetGuid(o, guid.data());
        uint32_t closeHr = o->pVtbl->Close(o, nullptr, 0);
        if (closeHr != 0 && exitCode == kExitOk) {
            ShowFailure(dal, "close " + out, closeHr);
            exitCode = kExitFault;
        }
        if (exitCode == kExitOk)
            std::printf("%s: %llu blocks of %d bytes, %llu bytes, GUID %s\n", out.c_str(),
                        static_cast<unsigned long long>(blocks), o->BlockSize, static_cast<unsigned long long>(bytes),
                        guid.c_str());
    }
    if (o)
        o->pVtbl->Release(o);
    std::fclose(in);
    VymEnvStop();
    return exitCode;
}

// The engine started and FILE open for input.
struct Input {
    DAL_PubFunc* Dal = nullptr;
    OSIO_Object* Obj = nullptr;
    std::string File;
    const char* Origin = "";
};

// False (with the exit code, and the environment stopped again) when the
// file cannot be opened.
bool OpenInputFile(const std::string& home, Input* in, int* exitCode)
{
    *exitCode = kExitFault;
    in->File = Absolute(g_args.File);
    if (!ValidBlockSize(g_args.BlockSize, INT16_MAX) || !FitsPath(in->File))
        return false;
    if (!(in->Dal = StartDal(home, exitCode)))
        return false;
    if (!(in->Obj = OpenInput(in->Dal, in->File, g_args.BlockSize, &in->Origin))) {
        *exitCode = kExitFault;
        VymEnvStop();
        return false;
    }
    *exitCode = kExitOk;
    return true;
}

int CmdRead(const std::string& home)
{
    Input in;
    int exitCode = kExitOk;
    if (!OpenInputFile(home, &in, &exitCode))
        return exitCode;
    OSIO_Object* o = in.Obj;
    struct stat st;
    std::FILE* out = nullptr;
    if (stat(in.File.c_str(), &st) != 0)
        std::fprintf(stderr, "vym: %s: %s\n", in.File.c_str(), std::strerror(errno));
    else if (!(out = std::fopen(g_args.Out.c_str(), "wb")))
        std::fprintf(stderr, "vym: %s: %s\n", g_args.Out.c_str(), std::strerror(errno));
    if (!out) {
        o->pVtbl->Release(o);
        VymEnvStop();
        return kExitFault;
    }
    // Whole blocks, then what is left as a request of its own length.
    const int64_t blockSize = o->BlockSize;
    int64_t remaining = st.st_size;
    Ring ring(static_cast<size_t>(blockSize));
    uint32_t hr = 0;
    while (hr == 0 && exitCode == kExitOk && (remaining > 0 || !ring.Empty())) {
        if (ring.Full() || (remaining == 0 && !ring.Empty())) {
            size_t slot = ring.Oldest();
            ++ring.Checked;
            if ((hr = o->pVtbl->Check(o, &ring.Decbs[slot])) != 0)
                break;
            size_t n = static_cast<size_t>(ring.Lengths[slot]);
            if (std::fwrite(ring.Buffers[slot].data(), 1, n, out) != n) {
                std::fprintf(stderr, "vym: %s: %s\n", g_args.Out.c_str(), std::strerror(errno));
                exitCode = kExitFault;
            }
            continue;
        }
        size_t slot = ring.Next();
        int32_t length = static_cast<int32_t>(remaining < blockSize ? remaining : blockSize);
        hr = o->pVtbl->Read(o, &ring.Decbs[slot], ring.Buffers[slot].data(), length);
        ring.Lengths[slot] = length;
        ++ring.Issued;
        remaining -= length;
    }
    if (hr != 0) {
        ShowFailure(in.Dal, "read " + in.File, hr);
        exitCode = kExitFault;
    }
    if (std::fclose(out) != 0 && exitCode == kExitOk) {
        std::fprintf(stderr, "vym: %s: %s\n", g_args.Out.c_str(), std::strerror(errno));
        exitCode = kExitFault;
    }
    o->pVtbl->Close(o, nullptr, 1);
    if (exitCode == kExitOk)
        std::printf("%s: %lld bytes in blocks of %lld bytes (%s)\n", g_args.Out.c_str(),
                    static_cast<long long>(st.st_size), static_cast<long long>(blockSize), in.Origin);
    VymEnvStop();
    return exitCode;
}

int CmdInfo(const std::string& home)
{
    Input in;
    int exitCode = kExitOk;
    if (!OpenInputFile(home, &in, &exitCode))
        return exitCode;
    OSIO_Object* o = in.Obj;
    OSIO_GetFileInfoPB info{};
    info.Size = sizeof info;
    o->pVtbl->GetFileInformation(o, &info);
    std::string guid(OSIO_GUID_TEXT_LEN, '\0');
    o->pVtbl->GetGuid(o, guid.data());
    std::printf("file:        %s\n", in.File.c_str());
    std::printf("segmented:   %s\n", info.bSegmented ? "yes" : "no");
    std::printf("block size:  %d (%s)\n", info.BlockSize, in.Origin);
    std::printf("blocks:      %u\n", info.NumBlocks);
    std::printf("GUID:        %s\n", guid[0] ? guid.c_str() : "(none: unsegmented)");
    o->pVtbl->Close(o, nullptr, 1);
    VymEnvStop();
    return kExitOk;
}

VymCommands g_fileCommands([](CLI::App& app, VymCliContext& ctx) {
    CLI::App* file = app.add_subcommand("file", "Files through the OSIO engine of dynamic file allocation");
    file->require_subcommand(1);
    CLI::App* write = file->add_subcommand("write", "Copy IN into a new unsegmented file OUT");
    write->add_option("IN", g_args.In, "File to copy")->required();
    write->add_option("OUT", g_args.Out, "File to create (replaced when it exists)")->required();
    write->add_option("--block-size", g_args.BlockSize, "Block size in bytes (default 8192)");
    write->callback([&ctx] { ctx.exitCode = CmdWrite(ctx.home); });
    CLI::App* read = file->add_subcommand("read", "Copy an unsegmented file FILE out into OUT");
    read->add_option("FILE", g_args.File, "File to read")->required();
    read->add_option("OUT", g_args.Out, "File to write")->required();
    read->add_option("--block-size", g_args.BlockSize,
                     "Block size in bytes (default: the extract file header's, else 8192)");
    read->callback([&ctx] { ctx.exitCode = CmdRead(ctx.home); });
    CLI::App* info = file->add_subcommand("info", "Describe a file as the OSIO engine opens it");
    info->add_option("FILE", g_args.File, "File to describe")->required();
    info->add_option("--block-size", g_args.BlockSize,
                     "Block size in bytes (default: the extract file header's, else 8192)");
    info->callback([&ctx] { ctx.exitCode = CmdInfo(ctx.home); });
});

}  // namespace

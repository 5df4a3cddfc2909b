// xfmosio - extract file blocks through the OSIO engine.
#include "xfmosio.h"
#include "kqtinput.h"

#include "../../fileio/dalosio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace xfm {

namespace {

std::string Describe(DAL_PubFunc* dal, const char* what, uint32_t hr)
{
    OSIO_Error* e = nullptr;
    dal->pDalGetLastOSIOError(&e);
    char text[64];
    std::snprintf(text, sizeof text, " failed (hr = %8.8x)", hr);
    std::string s = std::string(what) + text;
    if (e && e->Message[0])
        s += std::string(": ") + e->Message;
    return s;
}

uint32_t ReadBlock(OSIO_Object* o, uint8_t* block, uint32_t size, uint32_t n)
{
    DECB d{};
    uint32_t hr = o->pVtbl->ReadDirect(o, &d, block, static_cast<int32_t>(size), n);
    return hr ? hr : o->pVtbl->Check(o, &d);
}

}  // namespace

// Blocks queued to the worker and not yet checked: request n uses slot n %
// kOutstanding, its buffer the caller's until its check.
struct OsioSink::Ring {
    static constexpr size_t kOutstanding = 64;
    std::vector<std::vector<uint8_t>> Buffers = std::vector<std::vector<uint8_t>>(kOutstanding);
    DECB Decbs[kOutstanding] = {};
    uint64_t Issued = 0;
    uint64_t Checked = 0;
};

OsioSink::OsioSink(DAL_PubFunc* dal) : dal_(dal), ring_(std::make_unique<Ring>()) {}

// The object is closed (its worker stopped) before the ring's buffers go.
OsioSink::~OsioSink()
{
    Abandon();
}

bool OsioSink::CheckOldest()
{
    DECB* d = &ring_->Decbs[ring_->Checked++ % Ring::kOutstanding];
    uint32_t hr = o_->pVtbl->Check(o_, d);
    return hr == 0 || Fail("write", hr);
}

bool OsioSink::Fail(const char* what, uint32_t hr)
{
    if (err_.empty())
        err_ = Describe(dal_, what, hr);
    return false;
}

bool OsioSink::Open(const std::string& path, uint32_t blockSize, const OsioOut& how)
{
    o_ = dal_->pCreateInstanceOfOSIO(1, nullptr);
    if (!o_)
        return Fail("CreateInstanceOfOSIO", OSIO_RC_BAD_CALL);
    OSIO_OpenExNewPB p{};
    p.Size = sizeof p;
    p.bSegmented = how.Segmented ? 1 : 0;
    p.Compression = how.Compress ? 1 : 0;
    p.BlockSize = static_cast<int32_t>(blockSize);
    p.SegmentSize = p.NextSegmentSize = how.SegmentSize;
    if (path.size() >= sizeof p.Target[0].PathName) {
        err_ = "the path is longer than 250 bytes";
        return false;
    }
    std::snprintf(p.Target[0].PathName, sizeof p.Target[0].PathName, "%s", path.c_str());
    uint32_t hr = o_->pVtbl->OpenExNew(o_, &p);
    return hr == 0 || Fail("open", hr);
}

// The block is copied into the next slot and queued; the oldest request is
// checked first when every slot is in flight.
bool OsioSink::Put(const uint8_t* block, uint32_t size)
{
    if (!o_)
        return Fail("write", OSIO_RC_BAD_CALL);
    Ring& r = *ring_;
    if (r.Issued - r.Checked == Ring::kOutstanding && !CheckOldest())
        return false;
    size_t slot = r.Issued % Ring::kOutstanding;
    std::vector<uint8_t>& buf = r.Buffers[slot];
    buf.assign(block, block + size);
    uint32_t hr = o_->pVtbl->Write(o_, &r.Decbs[slot], buf.data(), static_cast<int32_t>(size));
    // A write refused because the worker failed an earlier block: that
    // block's check hands the worker's reason (a full disk) to this thread.
    while (hr != 0 && r.Checked < r.Issued)
        if (!CheckOldest())
            return false;
    if (hr != 0)
        return Fail("write", hr);
    ++r.Issued;
    return true;
}

// Every request in flight is checked first: a failed block makes the close
// an abandon, which deletes what was written.
bool OsioSink::Close()
{
    if (!o_)
        return false;
    bool written = true;
    while (written && ring_->Checked < ring_->Issued)
        written = CheckOldest();
    if (!written) {
        Abandon();
        return false;
    }
    uint32_t hr = o_->pVtbl->Close(o_, nullptr, 0);
    o_->pVtbl->Release(o_);
    o_ = nullptr;
    return hr == 0 || Fail("close", hr);
}

std::string OsioSink::Guid() const
{
    std::string guid(OSIO_GUID_TEXT_LEN, '\0');
    if (o_)
        o_->pVtbl->GetGuid(o_, guid.data());
    return guid.c_str();
}

void OsioSink::Abandon()
{
    if (!o_)
        return;
    o_->pVtbl->SetBypassMasteringOnClose(o_);
    o_->pVtbl->Close(o_, nullptr, 0);
    o_->pVtbl->Release(o_);
    o_ = nullptr;
}

OsioSource::~OsioSource()
{
    if (fd_ >= 0)
        close(fd_);
    if (o_) {
        o_->pVtbl->Close(o_, nullptr, 0);
        o_->pVtbl->Release(o_);
    }
}

bool OsioSource::Fail(const char* what, uint32_t hr)
{
    if (err_.empty()) {
        OSIO_Error* e = nullptr;
        dal_->pDalGetLastOSIOError(&e);
        code_ = e ? e->rc : 0;
        err_ = Describe(dal_, what, hr);
    }
    return false;
}

bool OsioSource::Open(const std::string& path)
{
    o_ = dal_->pCreateInstanceOfOSIO(2, nullptr);
    if (!o_)
        return Fail("CreateInstanceOfOSIO", OSIO_RC_BAD_CALL);
    OSIO_OpenExExistingPB p{};
    if (path.size() >= sizeof p.PathName) {
        err_ = "the path is longer than 250 bytes";
        return false;
    }
    std::snprintf(p.PathName, sizeof p.PathName, "%s", path.c_str());
    uint32_t hr = o_->pVtbl->OpenExExisting(o_, &p, "input");
    if (hr != 0)
        return Fail("open", hr);
    OSIO_GetFileInfoPB info{};
    info.Size = sizeof info;
    if ((hr = o_->pVtbl->GetFileInformation(o_, &info)) != 0)
        return Fail("file information", hr);
    bs_ = info.BlockSize > 0 ? static_cast<uint32_t>(info.BlockSize) : 0;
    count_ = info.NumBlocks;
    // A plain file's block n is its bytes at n * the block size: read them
    // in this thread rather than hand each block to the engine's worker and
    // wait for it. The engine keeps the file open (and its lock) meanwhile.
    if (!info.bSegmented && bs_ > 0)
        OpenPlain(path);
    return true;
}

void OsioSource::OpenPlain(const std::string& path)
{
    fd_ = KqtOpenInputFd(path, KqtInputUse::Positioned);
    struct stat st{};
    if (fd_ >= 0 && fstat(fd_, &st) == 0 &&
        static_cast<uint64_t>(st.st_size) / bs_ >= count_) {
        partial_ = static_cast<uint64_t>(st.st_size) - static_cast<uint64_t>(count_) * bs_;
        return;
    }
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;   // read through the engine
}

bool OsioSource::Get(uint32_t n, uint8_t* block, uint32_t size)
{
    if (!o_ || size != bs_ || n >= count_)
        return false;
    if (fd_ >= 0) {
        if (pread(fd_, block, size, static_cast<off_t>(n) * bs_) == static_cast<ssize_t>(size))
            return true;
        err_ = "read of block " + std::to_string(n) + " failed";
        return false;
    }
    uint32_t hr = ReadBlock(o_, block, size, n);
    return hr == 0 || Fail("read", hr);
}

}  // namespace xfm

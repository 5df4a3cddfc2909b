// xfmosio.h - extract file blocks through the OSIO engine (file allocation,
// component 9, which must be started): plain or segmented, compressed or not.
#pragma once

#include "xfmfile.h"

#include <memory>

struct DAL_PubFunc;
struct OSIO_Object;

namespace xfm {

struct OsioOut {
    bool Segmented = false;
    bool Compress = false;
    int64_t SegmentSize = 0;    // 0: the engine's default
};

// Writes blocks to a new file; Close() finishes it, Abandon() (or a sink
// destroyed unclosed) has the engine delete what was written. Up to
// kOutstanding blocks are copied and queued to the engine's worker before
// the oldest is checked, so that the caller goes on while the worker writes
// (and a compressed file's pages are deflated on its page pool): a block
// that fails is reported by a later Put or by Close.
class OsioSink : public BlockSink {
public:
    explicit OsioSink(DAL_PubFunc* dal);
    ~OsioSink() override;
    bool Open(const std::string& path, uint32_t blockSize, const OsioOut& how);
    bool Put(const uint8_t* block, uint32_t size) override;
    bool Close();
    void Abandon();
    const std::string& Text() const { return err_; }
    // The GUID text of the open file, "" when none is open.
    std::string Guid() const;

private:
    struct Ring;
    bool Fail(const char* what, uint32_t hr);
    bool CheckOldest();
    DAL_PubFunc* dal_;
    OSIO_Object* o_ = nullptr;
    std::unique_ptr<Ring> ring_;   // the requests in flight
    std::string err_;
};

// Reads blocks of an existing file by number (direct access); the block size
// comes from the file's header. A plain (unsegmented) file is read directly
// once the engine has opened it.
class OsioSource : public BlockSource {
public:
    explicit OsioSource(DAL_PubFunc* dal) : dal_(dal) {}
    ~OsioSource() override;
    bool Open(const std::string& path);
    uint32_t BlockSize() override { return bs_; }
    uint32_t Count() override { return count_; }
    bool Get(uint32_t n, uint8_t* block, uint32_t size) override;
    int16_t Error() override { return XFR_IO; }
    uint64_t Partial() override { return partial_; }
    const std::string& Text() const { return err_; }
    // After a failed Open: the engine refused the file as a plain file
    // whose header is no extract file's (it found no segment trailer).
    bool HeaderRefused() const { return code_ == kHeaderRefused; }

private:
    static constexpr int32_t kHeaderRefused = 9404;
    bool Fail(const char* what, uint32_t hr);
    void OpenPlain(const std::string& path);
    DAL_PubFunc* dal_;
    OSIO_Object* o_ = nullptr;
    int fd_ = -1;   // a plain file's own descriptor
    uint32_t bs_ = 0;
    uint32_t count_ = 0;
    uint64_t partial_ = 0;   // a plain file's bytes after its last whole block
    int32_t code_ = 0;   // the engine's error of the first failure
    std::string err_;
};

}  // namespace xfm

// osioobj.h - OSIO objects through the vector of the started component:
// creating, opening and closing them, blocks written and read with requests
// outstanding, a FIFO whose reader the test controls (so that the worker
// can be held inside a write), and a recorder of DCB abend exits.
#pragma once

#include "dalfix.h"
#include "dalosio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Block i of a test file: its number, then bytes that depend on it.
inline std::string TestBlock(uint32_t i, size_t size)
{
    std::string b(size, '\0');
    for (size_t k = 0; k < size; ++k)
        b[k] = static_cast<char>((i * 131u + k * 7u) & 0xFFu);
    if (size >= 4)
        std::memcpy(b.data(), &i, 4);
    return b;
}

// The DCB abend exits called so far, with the six words of their areas.
struct AbendRecorder {
    static std::vector<std::vector<uintptr_t>>& Calls()
    {
        static std::vector<std::vector<uintptr_t>> calls;
        return calls;
    }
    static int32_t Exit(OSIO_DcbAbendArea* a, int32_t)
    {
        Calls().push_back({a->CompletionCode, a->Reserved1, a->Options, reinterpret_cast<uintptr_t>(a->pDcb),
                           a->Reserved4, a->Reserved5});
        return 0;
    }
};

// A FIFO that the worker writes into; its reader drains it on request.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : path_(path) { mkfifo(path.c_str(), 0600); }
    ~FifoReader() { Stop(); }
    // Starts draining (the writer must have the FIFO open already).
    void Start()
    {
        fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        running_ = true;
        thread_ = std::thread([this] {
            char buf[65536];
            while (running_) {
                ssize_t n = read(fd_, buf, sizeof buf);
                if (n > 0) {
                    std::lock_guard<std::mutex> lk(mu_);
                    data_.append(buf, static_cast<size_t>(n));
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
    }
    void Stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lk(mu_);
        return data_.size();
    }
    std::string Data()
    {
        std::lock_guard<std::mutex> lk(mu_);
        return data_;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mu_;
    std::string data_;
};

// The worker takes nothing until `n` requests are queued (read at the
// open), so that requests queue behind one that is bound to fail however
// the threads are scheduled; cleared when the test ends.
struct HeldWorker {
    explicit HeldWorker(uint32_t n) { VymConfigSet("SPECIALPROCESSING", "DalTestHoldWorker", std::to_string(n).c_str()); }
    ~HeldWorker() { VymConfigSet("SPECIALPROCESSING", "DalTestHoldWorker", ""); }
};

// A test's full disk: the output takes `bytes` bytes, then fails; cleared
// when the test ends.
struct ShortWrites {
    explicit ShortWrites(size_t bytes)
    {
        VymConfigSet("SPECIALPROCESSING", "DalTestShortWrite", std::to_string(bytes).c_str());
    }
    ~ShortWrites() { VymConfigSet("SPECIALPROCESSING", "DalTestShortWrite", ""); }
};

class OsioObjTest : public DalTest {
protected:
    void TearDown() override
    {
        AbendRecorder::Calls().clear();
        DalTest::TearDown();
    }

    OSIO_Object* Obj(int32_t accessMethod = 1, OSIO_ExitListEntry* exits = nullptr)
    {
        return dal->pCreateInstanceOfOSIO(accessMethod, exits);
    }
    static OSIO_OpenExNewPB NewPB(const std::string& path, int32_t blockSize = 0)
    {
        OSIO_OpenExNewPB p{};
        p.Size = sizeof p;
        p.BlockSize = blockSize;
        std::snprintf(p.Target[0].PathName, sizeof p.Target[0].PathName, "%s", path.c_str());
        return p;
    }
    static uint32_t OpenNew(OSIO_Object* o, const std::string& path, int32_t blockSize = 0)
    {
        OSIO_OpenExNewPB p = NewPB(path, blockSize);
        return o->pVtbl->OpenExNew(o, &p);
    }
    static uint32_t OpenExisting(OSIO_Object* o, const std::string& path, const char* option = "input")
    {
        OSIO_OpenExExistingPB p{};
        std::snprintf(p.PathName, sizeof p.PathName, "%s", path.c_str());
        return o->pVtbl->OpenExExisting(o, &p, option);
    }
    OSIO_Error& Last()
    {
        OSIO_Error* e = nullptr;
        dal->pDalGetLastOSIOError(&e);
        return *e;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The bytes of a file, read into a string of its size (a stream grown
    // as it reads copied a large file several times over).
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (size < 0) {   // no file, or one without a size (a FIFO)
            std::ifstream again(path, std::ios::binary);
            std::ostringstream s;
            s << again.rdbuf();
            return s.str();
        }
        std::string all(static_cast<size_t>(size), '\0');
        in.seekg(0);
        in.read(all.data(), size);
        all.resize(static_cast<size_t>(in.gcount()));
        return all;
    }
    static std::string Blocks(uint32_t first, uint32_t count, size_t size)
    {
        std::string all;
        all.reserve(count * size);
        for (uint32_t i = first; i < first + count; ++i)
            all += TestBlock(i, size);
        return all;
    }

    // Writes blocks first .. first+count-1 (of `make`) sequentially with up
    // to `depth` requests outstanding, checked in order; the first failing
    // result. A check that gives up on the abort byte leaves its request,
    // and those behind it, with the worker: a caller that sets the byte
    // passes `keep`, which holds the blocks until it has closed the object.
    static uint32_t WriteBlocks(OSIO_Object* o, uint32_t first, uint32_t count, size_t size, size_t depth,
                                std::string (*make)(uint32_t, size_t) = TestBlock,
                                std::vector<std::string>* keep = nullptr)
    {
        std::vector<std::string> own;
        std::vector<std::string>& bufs = keep ? *keep : own;
        bufs.resize(std::max(bufs.size(), depth));
        std::vector<DECB> decbs(depth);
        uint32_t issued = 0, checked = 0, hr = 0;
        while (hr == 0 && checked < count) {
            if (issued < count && issued - checked < depth) {
                size_t s = issued % depth;
                bufs[s] = make(first + issued, size);
                hr = o->pVtbl->Write(o, &decbs[s], bufs[s].data(), static_cast<int32_t>(size));
                ++issued;
            } else {
                hr = o->pVtbl->Check(o, &decbs[checked % depth]);
                ++checked;
            }
        }
        return hr;
    }
    // Reads `count` blocks sequentially the same way into `out`.
    static uint32_t ReadBlocks(OSIO_Object* o, uint32_t count, size_t size, size_t depth, std::string* out)
    {
        std::vector<std::string> bufs(depth, std::string(size, '\0'));
        std::vector<DECB> decbs(depth);
        // Grown once: copying a large file's bytes at every growth was most
        // of a test's time under ThreadSanitizer.
        out->reserve(out->size() + count * size);
        uint32_t issued = 0, checked = 0, hr = 0;
        while (hr == 0 && checked < count) {
            if (issued < count && issued - checked < depth) {
                size_t s = issued % depth;
                hr = o->pVtbl->Read(o, &decbs[s], bufs[s].data(), static_cast<int32_t>(size));
                ++issued;
            } else {
                size_t s = checked % depth;
                hr = o->pVtbl->Check(o, &decbs[s]);
                out->append(bufs[s]);
                ++checked;
            }
        }
        return hr;
    }
    // A file of `count` blocks of `size` bytes written through an object.
    std::string MakeBlockFile(const std::string& name, uint32_t count, size_t size)
    {
        std::string path = Path(name);
        OSIO_Object* o = Obj();
        EXPECT_EQ(OpenNew(o, path, static_cast<int32_t>(size)), 0u);
        EXPECT_EQ(WriteBlocks(o, 0, count, size, 8), 0u);
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
        return path;
    }
    static OSIOStatistics Stats(OSIO_Object* o)
    {
        OSIOStatistics s{};
        o->pVtbl->GetIOStatistics(o, &s);
        return s;
    }
    uint32_t ListedObjects()
    {
        uint32_t n = 0;
        Desc()->pOpenObjects->lpVtbl->GetCount(Desc()->pOpenObjects, &n);
        return n;
    }
};

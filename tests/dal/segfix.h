// segfix.h - segmented files written and read through OSIO objects of the
// started component: the settings of a write, the names of the segment
// files it leaves, reads in any order, and the header and trailer fields
// of a segment file.
#pragma once

#include "osioobj.h"

#include <dirent.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>

// How a segmented file is written.
struct SegSpec {
    int32_t BlockSize = 4096;
    int32_t PageFactor = 2;
    int64_t SegmentSize = 16384;
    bool Compress = false;
    int32_t StopAt = -1;        // block before which compression stops; -1: never
    uint32_t Blocks = 10;
};

// Block i of the data of a segmented test file: text that compresses
// between blocks of noise that does not.
inline std::string SegBlock(uint32_t i, size_t size)
{
    std::string b = TestBlock(i, size);
    uint32_t x = i * 2654435761u + 1;
    for (size_t k = 4; k < size; ++k) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b[k] = i % 3 == 2 ? static_cast<char>(x) : "the quick brown fox jumps over the lazy dog "[(k + i) % 44];
    }
    return b;
}

class SegTest : public OsioObjTest {
protected:
    static OSIO_OpenExNewPB SegPB(const std::string& path, const SegSpec& s)
    {
        OSIO_OpenExNewPB p = NewPB(path, s.BlockSize);
        p.bSegmented = 1;
        p.Compression = s.Compress ? 1 : 0;
        p.PageFactor = s.PageFactor;
        p.SegmentSize = s.SegmentSize;
        p.NextSegmentSize = s.SegmentSize;
        return p;
    }
    // Writes the blocks of `s` into a new segmented file; its GUID and time
    // stamp are fixed when `fixed` is set.
    uint32_t WriteSeg(const std::string& path, const SegSpec& s, bool fixed = false)
    {
        OSIO_Object* o = Obj();
        OSIO_OpenExNewPB p = SegPB(path, s);
        uint32_t hr = o->pVtbl->OpenExNew(o, &p);
        if (hr == 0 && fixed) {
            std::snprintf(o->GUIDText, sizeof o->GUIDText, "%s", "{01234567-89AB-CDEF-0123-456789ABCDEF}");
            std::snprintf(o->TimeStamp, sizeof o->TimeStamp, "%s", "Sat Dec 12 12:00:00 2026");
        }
        for (uint32_t i = 0; hr == 0 && i < s.Blocks; ++i) {
            if (static_cast<int32_t>(i) == s.StopAt)
                hr = o->pVtbl->StopCompression(o);
            std::string b = SegBlock(i, static_cast<size_t>(s.BlockSize));
            DECB d{};
            if (hr == 0)
                hr = o->pVtbl->Write(o, &d, b.data(), s.BlockSize);
            if (hr == 0)
                hr = o->pVtbl->Check(o, &d);
        }
        uint32_t closed = o->pVtbl->Close(o, nullptr, 1);
        return hr ? hr : closed;
    }
    static std::string SegData(const SegSpec& s)
    {
        std::string all;
        for (uint32_t i = 0; i < s.Blocks; ++i)
            all += SegBlock(i, static_cast<size_t>(s.BlockSize));
        return all;
    }
    // Reads blocks `order` of an open object by number; the bytes in that order.
    static uint32_t ReadDirect(OSIO_Object* o, const std::vector<uint32_t>& order, size_t size, std::string* out)
    {
        std::string buf(size, '\0');
        for (uint32_t n : order) {
            DECB d{};
            uint32_t hr = o->pVtbl->ReadDirect(o, &d, buf.data(), static_cast<int32_t>(size), n);
            if (hr == 0)
                hr = o->pVtbl->Check(o, &d);
            if (hr != 0)
                return hr;
            out->append(buf);
        }
        return 0;
    }
    // A new segmented output of `s` whose caller's abort byte is `abort`,
    // its first `blocks` blocks written with `depth` outstanding.
    OSIO_Object* AbortableOutput(const std::string& path, const SegSpec& s, uint8_t* abort, uint32_t blocks,
                                 size_t depth)
    {
        OSIO_Object* o = Obj();
        OSIO_OpenExNewPB p = SegPB(path, s);
        p.pAbortFlag = abort;
        EXPECT_EQ(o->pVtbl->OpenExNew(o, &p), 0u);
        EXPECT_EQ(WriteBlocks(o, 0, blocks, static_cast<size_t>(s.BlockSize), depth, SegBlock), 0u);
        return o;
    }
    // An output stopped by its abort byte: whichever thread sees the byte
    // first records 9465. The worker's close rules of the next segment
    // (handed over by the check with 0xE0012710), or a check that waited a
    // whole slice for the worker, on a segment's flush to a busy disk, say
    // (10000).
    void ExpectAbortRecorded(uint32_t hr)
    {
        std::string message = Last().Message;
        EXPECT_EQ(Last().rcSummary, 9465);
        if (message == "Abort flag set failed in OSIO_Check") {
            EXPECT_EQ(hr, static_cast<uint32_t>(OSIOERR_OSIO_ERR));
        } else {
            EXPECT_EQ(message, "Abort flag set failed in OSIO_RunRules");
            EXPECT_EQ(hr, OSIO_RC_RECORDED);
        }
    }
    // Writes `s` with `depth` requests outstanding into folder `sub`, GUID
    // and time stamp fixed (its last block `lastLength` bytes long when not
    // 0); the first failing result (of a check, else of the close), and in
    // `*failedAt` the index of the first check that failed (s.Blocks when
    // none did).
    uint32_t WriteDeep(const std::string& sub, const SegSpec& s, size_t depth, OSIO_ExitListEntry* exits = nullptr,
                       uint32_t lastLength = 0, uint32_t* failedAt = nullptr)
    {
        mkdir(Path(sub).c_str(), 0700);
        OSIO_Object* o = Obj(1, exits);
        OSIO_OpenExNewPB p = SegPB(Path(sub + "/out.xf"), s);
        uint32_t hr = o->pVtbl->OpenExNew(o, &p);
        if (hr == 0) {
            std::snprintf(o->GUIDText, sizeof o->GUIDText, "%s", "{01234567-89AB-CDEF-0123-456789ABCDEF}");
            std::snprintf(o->TimeStamp, sizeof o->TimeStamp, "%s", "Sat Dec 12 12:00:00 2026");
        }
        std::vector<std::string> bufs(depth);
        std::vector<DECB> decbs(depth);
        uint32_t issued = 0, checked = 0, first = s.Blocks;
        auto check = [&] {
            uint32_t r = o->pVtbl->Check(o, &decbs[checked % depth]);
            if (r != 0 && checked < first)
                first = checked;
            ++checked;
            return r;
        };
        while (hr == 0 && checked < s.Blocks) {
            if (issued < s.Blocks && issued - checked < depth) {
                if (static_cast<int32_t>(issued) == s.StopAt) {
                    // The stop waits for the writes before it, as a caller must.
                    while (hr == 0 && checked < issued)
                        hr = check();
                    if (hr == 0)
                        hr = o->pVtbl->StopCompression(o);
                    if (hr != 0)
                        break;
                }
                size_t k = issued % depth;
                bufs[k] = SegBlock(issued, static_cast<size_t>(s.BlockSize));
                if (issued + 1 == s.Blocks && lastLength != 0)
                    bufs[k].resize(lastLength);
                hr = o->pVtbl->Write(o, &decbs[k], bufs[k].data(), static_cast<int32_t>(bufs[k].size()));
                ++issued;
            } else {
                hr = check();
            }
        }
        // Requests still outstanding after a failure are checked too.
        while (checked < issued)
            check();
        if (failedAt)
            *failedAt = first;
        uint32_t closed = o->pVtbl->Close(o, nullptr, 1);
        return hr ? hr : closed;
    }
    // The files of folder `sub` and their bytes.
    std::map<std::string, std::string> Contents(const std::string& sub)
    {
        std::map<std::string, std::string> all;
        for (const std::string& f : FilesIn(Path(sub)))
            all[f] = ReadAll(Path(sub + "/" + f));
        return all;
    }
    // The files of the test's folder, sorted.
    std::vector<std::string> Files() const { return FilesIn(dir_); }
    // The files of a folder, sorted.
    static std::vector<std::string> FilesIn(const std::string& dir)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A field of a header or trailer block as text.
    static std::string FieldAt(const std::string& block, size_t off, size_t width)
    {
        std::string f = block.substr(off, width);
        return f.substr(0, f.find('\0'));
    }
    static std::string Trailer(const std::string& file)
    {
        std::string all = ReadAll(file);
        return all.size() >= 1024 ? all.substr(all.size() - 1024) : std::string();
    }
    static void Flip(const std::string& file, int64_t offset)
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(offset);
        char c = 0;
        f.read(&c, 1);
        c = static_cast<char>(c ^ 0x5A);
        f.seekp(offset);
        f.write(&c, 1);
    }
};

// The segment hash: the CRC-32 register from 0 without the final
// inversion, which is zlib's crc32 with both inversions undone.
inline uint32_t SegHash(const std::string& bytes)
{
    return ~static_cast<uint32_t>(crc32(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(bytes.data()),
                                        static_cast<uInt>(bytes.size())));
}

// Rewrites the bytes at `offset` of a file.
inline void Patch(const std::string& file, int64_t offset, const std::string& bytes)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Stores the hash of a file's trailer anew after a change.
inline void RehashTrailer(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string all = s.str();
    std::string t = all.substr(all.size() - 1024);
    std::fill(t.begin() + 235, t.begin() + 249, '\0');
    std::string h = std::to_string(static_cast<int32_t>(SegHash(t)));
    std::copy(h.begin(), h.end(), t.begin() + 235);
    Patch(file, static_cast<int64_t>(all.size()) - 1024, t);
}

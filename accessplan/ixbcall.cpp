// ixbcall - the caller's callbacks of access plan services over a row file
// and an index file: rows by scan and by RRN, index blocks, temporary files
// that exist only while open (tmpfile), locks, and the row evaluation.
#include "ixb.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace ixb {

namespace {

// The two codes keep apart a row request that finds nothing more (this one) and a callback that
// could not do its work. GetByRRN and GetByScan return only this one or 0.
constexpr int16_t kEndOfTable = APS_XFM_END_OF_DATA;
constexpr int16_t kFileFailed = 9802;   // a temporary-file or lock callback could not do its work

// ---- extract-file rows -----------------------------------------------------------------

struct RowScan {
    // The scan borrows the row file and does not own it, so the file must outlive every scan
    // started on it.
    const RowFile* rows;
    uint32_t next;
};

void CopyRow(const RowFile& f, uint32_t rrn, void* buf, uint32_t len)
{
    // Copies the shorter of the two lengths: with 80-byte rows and a 100-byte buffer, 80 bytes are
    // copied and the last 20 keep what they held.
    std::memcpy(buf, f.Row(rrn), len < f.rowLen ? len : f.rowLen);
}

int16_t GetByRRN(void*, void* hTable, int32_t rrn, void* buf, uint32_t len)
{
    auto* f = static_cast<const RowFile*>(hTable);
    // Row numbers start at 0: with 10 rows, 9 is the last one, and 10 or -1 gives the end-of-data
    // code, as a null table does.
    if (!f || rrn < 0 || static_cast<uint32_t>(rrn) >= f->Rows())
        return kEndOfTable;
    CopyRow(*f, static_cast<uint32_t>(rrn), buf, len);
    return 0;
}

int16_t StartScan(void*, void* hTable, void** out)
{
    // Each scan gets its own cursor on the heap, so several can run over one table at once.
    // EndScan must be called once for each to free it.
    if (!hTable || !out)
        return kFileFailed;
    *out = new RowScan{static_cast<const RowFile*>(hTable), 0};
    return 0;
}

int16_t GetByScan(void* hScan, void* buf, uint32_t len)
{
    auto* s = static_cast<RowScan*>(hScan);
    // At the end the cursor stays where it is, so further calls give the end-of-data code again.
    if (s->next >= s->rows->Rows())
        return kEndOfTable;
    CopyRow(*s->rows, s->next++, buf, len);
    return 0;
}

int16_t EndScan(void* hScan)
{
    delete static_cast<RowScan*>(hScan);
    return 0;
}

// ---- temporary files: unnamed, gone when closed ----------------------------------------------

int Fd(void* file) { return fileno(static_cast<FILE*>(file)); }

int16_t CreTmpFile(const char*, void** out)
{
    FILE* f = std::tmpfile();
    if (!f)
        return kFileFailed;
    *out = f;
    return 0;
}

int16_t CloseFile(void* file)
{
    return std::fclose(static_cast<FILE*>(file)) == 0 ? 0 : kFileFailed;
}

// Reads through the descriptor, past the stream's buffer, so the position is the one SetFilePtr
// and WriteFile also move. End of file is no failure: it returns 0 with *done at 0.
int16_t ReadFile(void* file, void* buf, uint32_t len, uint32_t* done)
{
    ssize_t n = read(Fd(file), buf, len);
    *done = n < 0 ? 0 : static_cast<uint32_t>(n);
    return n < 0 ? kFileFailed : 0;
}

int16_t WriteFile(void* file, const void* buf, uint32_t len, uint32_t* done)
{
    ssize_t n = write(Fd(file), buf, len);
    *done = n < 0 ? 0 : static_cast<uint32_t>(n);
    // A short write counts as failed, though *done still tells how much was written: 1000 of 4096
    // bytes gives 1000 and kFileFailed.
    return n == static_cast<ssize_t>(len) ? 0 : kFileFailed;
}

// `method` is an index into kWhence: 0 from the start, 1 from the current position, 2 from the
// end. The offset is signed, so methods 1 and 2 can move backwards.
int16_t SetFilePtr(void* file, int32_t offset, uint32_t method, uint32_t* low, uint32_t* high)
{
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (method > 2)
        return kFileFailed;
    off_t at = lseek(Fd(file), offset, kWhence[method]);
    if (at < 0)
        return kFileFailed;
    if (low)
        *low = static_cast<uint32_t>(at);
    // The new position comes back in two halves, either of which may be left out by a null
    // pointer: 4294967301 gives low 5 and high 1.
    if (high)
        *high = static_cast<uint32_t>(static_cast<uint64_t>(at) >> 32);
    return 0;
}

int16_t FlushFile(void* file) { return std::fflush(static_cast<FILE*>(file)) == 0 ? 0 : kFileFailed; }

// ---- locks -------------------------------------------------------------------------------

std::mutex g_locksMu;
std::map<APS_HLOCK, std::unique_ptr<std::mutex>> g_locks;
APS_HLOCK g_nextLock = 1;

// g_locksMu guards only the map and is released on return, before the caller waits on the lock
// found. If it were held during that wait, RelLock could not look up the lock to free it. The
// pointer is good until DelLock erases the entry.
std::mutex* FindLock(APS_HLOCK h)
{
    std::lock_guard<std::mutex> lk(g_locksMu);
    auto it = g_locks.find(h);
    return it == g_locks.end() ? nullptr : it->second.get();
}

int16_t CreLock(APS_HLOCK* out)
{
    std::lock_guard<std::mutex> lk(g_locksMu);
    *out = g_nextLock++;
    g_locks[*out] = std::make_unique<std::mutex>();
    return 0;
}

int16_t DelLock(APS_HLOCK h)
{
    std::lock_guard<std::mutex> lk(g_locksMu);
    return g_locks.erase(h) ? 0 : kFileFailed;
}

int16_t AcqLock(APS_HLOCK h, int16_t, int16_t)
{
    std::mutex* m = FindLock(h);
    if (!m)
        return kFileFailed;
    m->lock();
    return 0;
}

int16_t RelLock(APS_HLOCK h)
{
    std::mutex* m = FindLock(h);
    if (!m)
        return kFileFailed;
    m->unlock();
    return 0;
}

// Returns 1 for a lock that is held and 0 for a free one. The lock is given back at once, so the
// answer reserves nothing.
int16_t TstLock(APS_HLOCK h)
{
    std::mutex* m = FindLock(h);
    if (!m)
        return kFileFailed;
    if (!m->try_lock())
        return 1;
    m->unlock();
    return 0;
}

}  // namespace

// Counts locks created and not yet deleted, so it is 0 once each CreLock has had its DelLock.
int LiveLocks()
{
    std::lock_guard<std::mutex> lk(g_locksMu);
    return static_cast<int>(g_locks.size());
}

s_APSEnvCB MakeEnvCB()
{
    // The braces zero the whole block first, so a callback that is not assigned below is null.
    s_APSEnvCB cb{};
    cb.OpSys = 'M';
    cb.CodePage = 1252;
    cb.MaxBitMapBuffers = 64u << 20;
    cb.pEnvCreLock = CreLock;
    cb.pEnvDelLock = DelLock;
    cb.pEnvAcqLock = AcqLock;
    cb.pEnvRelLock = RelLock;
    cb.pEnvTstLock = TstLock;
    cb.pEnvCreTmpFile = CreTmpFile;
    cb.pEnvCloseFile = CloseFile;
    cb.pEnvReadFile = ReadFile;
    cb.pEnvWriteFile = WriteFile;
    cb.pEnvSetFilePtr = SetFilePtr;
    cb.pEnvFlushFile = FlushFile;
    cb.pXfmTSGetByRRN = GetByRRN;
    cb.pXfmTSStrtTblScan = StartScan;
    cb.pXfmTSGetByScan = GetByScan;
    cb.pXfmTSEndScan = EndScan;
    cb.pIXMIntGetInfo = GetInfo;
    cb.pIXMGetBlk = GetBlock;
    return cb;
}

// ---- row evaluation -------------------------------------------------------------------------

Eval::Eval()
{
    // The block points back into this object, so an Eval must stay where it was constructed. Since
    // pRow holds the address of rowPtr, changing rowPtr is enough to move to another row.
    cb.pEvalArg = this;
    cb.pRow = &rowPtr;
}

// The verdict goes out through *status; the return value is 0 for accepted and rejected rows
// alike. Without a row file each row is rejected.
int16_t CompFunc(sel_eval_cb* cb, int16_t* status)
{
    auto* e = static_cast<Eval*>(cb->pEvalArg);
    const auto* row = static_cast<const uint8_t*>(cb->pRow[0]);
    *status = e->rows && Accepts(*e->rows, e->query, row) ? APS_EVAL_ACCEPT : 1;
    return 0;
}

}  // namespace ixb

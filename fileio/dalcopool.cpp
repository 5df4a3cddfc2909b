// dalcopool - the page pool of an OSIO object: threads of its own that
// deflate or inflate whole pages. Every page is an independent zlib stream,
// so pages can be worked on at the same time; the I/O worker hands them out
// and takes them back in its own order, and only it touches the file, the
// error record and the environment. The pool threads run zlib on the
// buffers of their job and nothing else.
#include "dalint.h"

#include <deque>
#include <vector>

struct OSIO_PagePool {
    std::mutex Mu;
    std::condition_variable Work;       // a job queued, or the stop
    std::condition_variable Finished;   // a job done
    std::deque<OSIO_PageJob*> Queue;
    bool Stop = false;
    std::vector<std::thread> Threads;
};

namespace {

// One deflate and one inflate stream per pool thread, made on first use
// and reset after every page.
struct Streams {
    z_stream Deflater{};
    z_stream Inflater{};
    bool bDeflater = false;
    bool bInflater = false;
    ~Streams()
    {
        if (bDeflater)
            deflateEnd(&Deflater);
        if (bInflater)
            inflateEnd(&Inflater);
    }
};

int Run(Streams& s, OSIO_PageJob* job)
{
    if (job->bFail)
        return Z_STREAM_ERROR;
    if (job->bDeflate) {
        if (!s.bDeflater) {
            int zrc = deflateInit(&s.Deflater, Z_DEFAULT_COMPRESSION);
            if (zrc != Z_OK)
                return zrc;
            s.bDeflater = true;
        }
        return OSIO_DeflatePage(&s.Deflater, job->pIn, job->InLength, job->pOut, job->OutSize, &job->OutLength);
    }
    if (!s.bInflater) {
        int zrc = inflateInit(&s.Inflater);
        if (zrc != Z_OK)
            return zrc;
        s.bInflater = true;
    }
    return OSIO_InflatePage(&s.Inflater, job->pIn, job->InLength, job->pOut, job->OutSize, &job->OutLength);
}

// Jobs are taken in the order given; a stop leaves the queued ones undone
// (their owner is tearing the output or input down).
void Loop(OSIO_PagePool* p)
{
    Streams s;
    std::unique_lock<std::mutex> lk(p->Mu);
    for (;;) {
        p->Work.wait(lk, [&] { return p->Stop || !p->Queue.empty(); });
        if (p->Stop)
            return;
        OSIO_PageJob* job = p->Queue.front();
        p->Queue.pop_front();
        lk.unlock();
        int zrc = Run(s, job);
        lk.lock();
        job->Zrc = zrc;
        job->bDone = 1;
        p->Finished.notify_all();
    }
}

}  // namespace

int OSIO_DeflatePage(z_stream* pStream, const uint8_t* pIn, uint32_t inLength, uint8_t* pOut, uint32_t outSize,
                     uint32_t* pOutLength)
{
    pStream->next_in = const_cast<uint8_t*>(pIn);
    pStream->avail_in = inLength;
    pStream->next_out = pOut;
    pStream->avail_out = outSize;
    int zrc = deflate(pStream, Z_FINISH);
    *pOutLength = static_cast<uint32_t>(pStream->total_out);
    deflateReset(pStream);
    return zrc;
}

int OSIO_InflatePage(z_stream* pStream, const uint8_t* pIn, uint32_t inLength, uint8_t* pOut, uint32_t outSize,
                     uint32_t* pOutLength)
{
    pStream->next_in = const_cast<uint8_t*>(pIn);
    pStream->avail_in = inLength;
    pStream->next_out = pOut;
    pStream->avail_out = outSize;
    int zrc = inflate(pStream, Z_FINISH);
    // A page's stream fills its length in the page length array exactly:
    // one that ends early is another page moved into its place.
    if (zrc == Z_STREAM_END && pStream->avail_in != 0)
        zrc = Z_DATA_ERROR;
    *pOutLength = static_cast<uint32_t>(pStream->total_out);
    inflateReset(pStream);
    return zrc;
}

OSIO_PagePool* OSIO_PagePoolStart(int32_t threads)
{
    auto* p = new (std::nothrow) OSIO_PagePool;
    if (!p)
        return nullptr;
    // A pool with fewer threads than asked for still works; one without any
    // does not exist.
    for (int32_t i = 0; i < threads; ++i) {
        try {
            p->Threads.push_back(KqtStartThread(Loop, p));
        } catch (...) {
            break;
        }
    }
    if (p->Threads.empty()) {
        delete p;
        return nullptr;
    }
    return p;
}

void OSIO_PagePoolSubmit(OSIO_PagePool* pPool, OSIO_PageJob* pJob)
{
    std::lock_guard<std::mutex> lk(pPool->Mu);
    pJob->bDone = 0;
    pJob->Zrc = Z_OK;
    pPool->Queue.push_back(pJob);
    pPool->Work.notify_one();
}

void OSIO_PagePoolWait(OSIO_PagePool* pPool, OSIO_PageJob* pJob)
{
    std::unique_lock<std::mutex> lk(pPool->Mu);
    pPool->Finished.wait(lk, [&] { return pJob->bDone != 0; });
}

void OSIO_PagePoolStop(OSIO_PagePool* pPool)
{
    if (!pPool)
        return;
    {
        std::lock_guard<std::mutex> lk(pPool->Mu);
        pPool->Stop = true;
        pPool->Queue.clear();
        pPool->Work.notify_all();
    }
    for (std::thread& t : pPool->Threads)
        t.join();
    delete pPool;
}

int32_t OSIO_PagePoolSize(const OSIO_PagePool* pPool)
{
    return pPool ? static_cast<int32_t>(pPool->Threads.size()) : 0;
}

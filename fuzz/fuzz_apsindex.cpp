// fuzz_apsindex - arbitrary bytes as an index file for the reader of the
// caller's side: header, descriptor chain and blocks, read from the file and
// from a copy in memory. A file it accepts holds the descriptors its header
// counts, and every block a descriptor names reads or is refused cleanly.
#include "ixb.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Walk(ixb::IndexFile& f)
{
    if (f.descs.size() != f.hdr.Cnt_IX_Desc)
        abort();
    uint8_t buf[ixb::kBlockSize];
    for (const s_APS_IXDesc& d : f.descs) {
        const uint32_t named[] = {d.RBN_1stIXSet, d.RBN_1stSeqBlk, d.RBN_LastSeqBlk, d.RBN_DupRid, d.RBN_IXNext_Desc};
        for (uint32_t rbn : named)
            ixb::GetBlock(&f, rbn, buf);
    }
    s_APS_IXFileHdr* h = nullptr;
    if (ixb::GetInfo(&f, &h) != 0 || h != &f.hdr)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("apsindex", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (bool inMemory : {false, true}) {
        ixb::IndexFile f;
        std::string err;
        if (ixb::OpenIndex(path, inMemory, &f, &err))
            Walk(f);
        else if (err.empty())
            abort();   // a refusal says why
    }
    close(fd);
    return 0;
}

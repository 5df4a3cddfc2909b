// fuzz_apsrows - arbitrary bytes as the row file `vym query` reads (ixbrows,
// compiled into the target). A file it accepts lays every column inside the
// row and holds whole rows; every value of every row reads as text, every
// column is found by its name, and the file written again reads back to the
// same columns and rows.
#include "fuzzenv.h"
#include "ixb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <strings.h>

namespace {

std::string g_dir;

void Check(bool ok)
{
    if (!ok)
        abort();
}

void Stop() { std::filesystem::remove_all(g_dir); }

bool SameColumns(const ixb::RowFile& a, const ixb::RowFile& b)
{
    if (a.cols.size() != b.cols.size() || a.rowLen != b.rowLen)
        return false;
    for (size_t i = 0; i < a.cols.size(); ++i) {
        const ixb::Column& x = a.cols[i];
        const ixb::Column& y = b.cols[i];
        if (x.name != y.name || x.type != y.type || x.nullable != y.nullable || x.offset != y.offset ||
            x.width != y.width)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = FuzzTempDir();
    atexit(Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = g_dir + "/in.rows", out = g_dir + "/out.rows";
    int fd = open(in.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Check(fd >= 0 && write(fd, data, size) == static_cast<ssize_t>(size));
    close(fd);
    ixb::RowFile f;
    std::string err;
    if (!ixb::ReadRows(in, &f, &err)) {
        Check(err.rfind(in + ": ", 0) == 0);
        return 0;
    }
    Check(!f.cols.empty() && f.rowLen > 0 && f.data.size() == static_cast<size_t>(f.Rows()) * f.rowLen);
    for (size_t i = 0; i < f.cols.size(); ++i) {
        const ixb::Column& c = f.cols[i];
        Check(static_cast<uint64_t>(c.offset) + c.width <= f.rowLen);
        const int found = f.Find(c.name);
        Check(found >= 0 && strcasecmp(f.cols[static_cast<size_t>(found)].name.c_str(), c.name.c_str()) == 0);
    }
    for (uint32_t r = 0; r < f.Rows() && r < 64; ++r)
        for (size_t i = 0; i < f.cols.size(); ++i)
            ixb::Text(f, f.Row(r), static_cast<int>(i));
    ixb::RowFile again;
    Check(ixb::WriteRows(out, f, &err) && ixb::ReadRows(out, &again, &err));
    Check(SameColumns(f, again) && again.data == f.data);
    return 0;
}

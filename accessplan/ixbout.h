// ixbout.h - how row and index files reach their names: through the one
// writer of outputs (fileio/dalwrite.h), whole under a temporary name
// beside the output and then renamed, never truncated in place.
#pragma once

#include "../fileio/dalwrite.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace ixb {

// Writes all `n` bytes to `fd`; false with why, in words that follow the
// output's path.
inline bool WriteBytes(int fd, const void* data, size_t n, std::string* why)
{
    if (DalWriteAll(fd, data, n))
        return true;
    *why = "cannot be written: " + std::string(std::strerror(errno));
    return false;
}

// The library's own callers (WriteRows(path), BuildIndexFile(path)) write
// `path` as every output is written (DalWriteOutput): a file at `path` is
// replaced only when it is a regular file of the caller's own; a missing
// folder is made. False with "PATH: why".
inline bool WriteOwnOutput(const std::string& path, const std::function<bool(int fd, std::string* why)>& fill,
                           std::string* err)
{
    if (DalWriteOutput(path, DalReplace::Own, fill, err, true))
        return true;
    *err = path + ": " + *err;
    return false;
}

}  // namespace ixb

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

// Writes `path`: `fill` puts the bytes on the temporary's descriptor
// (false with why); once they are whole `check` (when given) says why the
// output may not be written after all ("" when it may); then the
// temporary is renamed onto `path` as `replace` allows. False with why, in
// words that follow the path, the output left as it was.
inline bool WriteOutput(const std::string& path, DalReplace replace,
                        const std::function<bool(int fd, std::string* why)>& fill,
                        const std::function<std::string()>& check, std::string* why)
{
    DalWrite w;
    if (!DalWriteBegin(path, &w, why))
        return false;
    if (!fill(w.Fd, why) || !(*why = check ? check() : "").empty()) {
        DalWriteDiscard(&w);
        return false;
    }
    return DalWriteCommit(&w, replace, why);
}

// WriteOutput for the library's own callers (WriteRows(path),
// BuildIndexFile(path)): a file at `path` is replaced only when it is a
// regular file of the caller's own. False with "PATH: why".
inline bool WriteOwnOutput(const std::string& path, const std::function<bool(int fd, std::string* why)>& fill,
                           std::string* err)
{
    if (WriteOutput(path, DalReplace::Own, fill, nullptr, err))
        return true;
    *err = path + ": " + *err;
    return false;
}

}  // namespace ixb

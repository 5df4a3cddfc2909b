// keptfile.h - files a test program keeps in the build tree for the test
// programs run after it (a mirror, a source's answer, a fixture): read and
// written whole, named by a hash of what they depend on, the build among it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The bytes of file `path`, false when it cannot be read. Read into a
// string of the file's size: one grown as it reads touched about three
// times the memory, each page a fault (a kept mirror is most of a megabyte).
inline bool ReadBytes(const std::string& path, std::string* out)
{
    out->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (ok)
        out->resize(static_cast<size_t>(st.st_size));
    for (size_t got = 0; ok && got < out->size();) {
        const ssize_t n = read(fd, out->data() + got, out->size() - got);
        ok = n > 0 || (n < 0 && errno == EINTR);
        got += n > 0 ? static_cast<size_t>(n) : 0;
    }
    close(fd);
    if (!ok)
        out->clear();
    return ok;
}

// The mode a program gives a new file of its own: 0666 less the process's
// umask, read from /proc (setting the umask to read it races other threads).
inline mode_t NewFileMode()
{
    unsigned mask = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(f);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

// Writes `bytes` to a new file `path` with `mode` (set on the file made,
// whatever the umask); false when it exists or cannot be written.
inline bool WriteNewFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, mode) == 0;
    for (size_t at = 0; ok && at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        ok = n > 0 || (n < 0 && errno == EINTR);
        at += n > 0 ? static_cast<size_t>(n) : 0;
    }
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(path.c_str());
    return ok;
}

// What tells one build of `program` and the build's libraries from another:
// each one's inode, size and change time ("" when the program is missing).
inline std::string ReadBuildStamp(const std::string& program)
{
    std::vector<std::string> paths = {program};
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(VymBuildPath("lib"), ec))
        paths.push_back(entry.path().string());
    std::sort(paths.begin() + 1, paths.end());
    std::string id;
    for (const std::string& path : paths) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            if (id.empty())
                return "";
            continue;
        }
        id += path + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
              std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ";";
    }
    return id;
}

// The name of a cache entry made of `parts`: FNV-1a over them, in hex.
inline std::string CacheKey(const std::vector<const std::string*>& parts)
{
    uint64_t hash = 14695981039346656037ull;
    for (const std::string* part : parts) {
        for (unsigned char c : *part)
            hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
    }
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

// Puts `bytes` in the cache file `path` under a temporary name renamed into
// place, so that another test program reading the cache meanwhile sees a
// whole file or none; false when it could not.
inline bool KeepInCache(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string tmp = path + "." + std::to_string(getpid()) + ".tmp";
    unlink(tmp.c_str());
    const bool ok = WriteNewFile(tmp, bytes, 0600) && rename(tmp.c_str(), path.c_str()) == 0;
    unlink(tmp.c_str());
    return ok;
}

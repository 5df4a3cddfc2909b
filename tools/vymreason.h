// vymreason.h - why a file named on the command line could not be used, in
// the user's words: what is wrong with the file and what to do. The
// components' records say it for the engine's trace (codes, symbolic
// names, the functions that failed); a command line says it from the file
// itself and the message number.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

// The system's error number `err` as what happened and what to do.
inline std::string VymSystemReason(int err)
{
    switch (err) {
    case ENOENT:
        return "there is no such file";
    case EISDIR:
        return "it is a folder, not a file";
    case ENOTDIR:
        return "a folder of its path is a file";
    case EACCES:
    case EPERM:
        return "this user may not open it (see its permissions and those of its folders)";
    case EROFS:
        return "it is on a read-only file system";
    case ENOSPC:
    case EDQUOT:
        return "the disk is full: free some space on it, or name a file on another disk";
    default:
        return std::strerror(err);
    }
}

// A failure the user can act on (a connection or a login refused, a file
// another run holds) as said to the user: what happened, then what to do,
// then the number of the message it was recorded as, last. Words that end
// a sentence ("... accepting connections?") start the next with what to do.
inline std::string VymUserFailure(const std::string& words, std::string todo, long code)
{
    std::string out = words;
    if (!todo.empty() && !out.empty() && std::strchr(".?!", out.back())) {
        todo[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(todo[0])));
        out += " " + todo;
    } else if (!todo.empty()) {
        out += ": " + todo;
    }
    return out + " (code " + std::to_string(code) + ")";
}

// A file another run holds locked: `file` ("it", "the extract file F") in
// use, the holder where known ("an apply of it is running"), what to do,
// and `code` last.
inline std::string VymInUseReason(const std::string& file, const std::string& holder, long code)
{
    return VymUserFailure(file + " is in use by another run" + (holder.empty() ? "" : " (" + holder + ")"),
                          "wait for it to end, then run again", code);
}

// What keeps the file `path`, named on the command line, from being read:
// "" when it is a file this user may read. A relative path that is not
// there names the folder it was looked for in.
inline std::string VymInputProblem(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        std::string why = VymSystemReason(err);
        if (err == ENOENT && !path.empty() && path[0] != '/') {
            std::error_code ec;
            const std::string cwd = std::filesystem::current_path(ec).string();
            if (!ec)
                why += " in the current folder " + cwd;
        }
        return why;
    }
    if (S_ISDIR(st.st_mode))
        return VymSystemReason(EISDIR);
    if (::access(path.c_str(), R_OK) != 0)
        return VymSystemReason(errno);
    return "";
}

// What keeps `path` from being a file a command reads more than once, or
// seeks in: "" for a regular file and for one that is not there (said
// where it is opened). A FIFO or a device would keep it waiting.
inline std::string VymNotARegularFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return "";
    return std::string(S_ISFIFO(st.st_mode) ? "it is a FIFO" : S_ISSOCK(st.st_mode) ? "it is a socket" : "it is a device") +
           ", not a file: the command reads it more than once; copy what it gives to a file and name that file";
}

// dalwatch - a folder watcher as another user runs one against a writer:
// every name that appears or changes in the folders it watches (and in
// folders made there) is opened for reading at once, and every descriptor
// it gets is kept. Told to stop (SIGTERM or SIGINT), it names each file it
// holds a descriptor of although the file's mode (now, or when it was
// removed) keeps its bytes from this user: bytes the writer meant for
// himself that this user could read. Its own files are not watched.
// The other files it opened are listed too ("opened: PATH ...").
//
// Usage: dalwatch READY DIR...
// READY is made once every watch is set. Prints one line per file held
// against its mode ("readable: PATH ...") and a count; exit 1 when there
// is such a file, 2 when it cannot watch.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

std::atomic<bool> g_stop{false};

struct Held {
    std::string Path;
    int Fd = -1;
    mode_t ModeAtOpen = 0;
    off_t SizeAtOpen = 0;
};

struct Watcher {
    int Notify = -1;
    std::map<int, std::string> Folders;                // watch descriptor, folder
    std::map<std::pair<dev_t, ino_t>, Held> Files;     // every file opened, once
    int Seen = 0;

    void Watch(const std::string& folder)
    {
        int wd = inotify_add_watch(Notify, folder.c_str(),
                                   IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_ONLYDIR);
        if (wd < 0)
            return;
        Folders[wd] = folder;
        // What is there already, and what was made before the watch was set.
        if (DIR* d = opendir(folder.c_str())) {
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    Look(folder + "/" + e->d_name);
            closedir(d);
        }
    }

    // Opens the file at `path` as a reader would; a folder is watched too.
    void Look(const std::string& path)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || st.st_uid == geteuid())
            return;
        ++Seen;
        if (S_ISDIR(st.st_mode)) {
            Watch(path);
            return;
        }
        if (!S_ISREG(st.st_mode) || Files.count({st.st_dev, st.st_ino}))
            return;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || Files.count({st.st_dev, st.st_ino})) {
            close(fd);
            return;
        }
        Files[{st.st_dev, st.st_ino}] = Held{path, fd, st.st_mode & 07777, st.st_size};
    }

    void Drain()
    {
        alignas(inotify_event) char buf[64 * 1024];
        ssize_t n = read(Notify, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            auto folder = Folders.find(ev->wd);
            if (ev->len > 0 && folder != Folders.end())
                Look(folder->second + "/" + ev->name);
        }
    }

    // Whether this user may read a file of mode `st` (not his own).
    static bool MayRead(const struct stat& st)
    {
        if (st.st_gid == getegid())
            return st.st_mode & S_IRGRP;
        return st.st_mode & S_IROTH;
    }

    int Report()
    {
        int faults = 0;
        for (const auto& [id, h] : Files) {
            struct stat st;
            if (fstat(h.Fd, &st) != 0)
                continue;
            char text[256];
            std::snprintf(text, sizeof text, " (mode %04o and %lld bytes when opened, mode %04o and %lld bytes now%s)",
                          static_cast<unsigned>(h.ModeAtOpen), static_cast<long long>(h.SizeAtOpen),
                          static_cast<unsigned>(st.st_mode & 07777), static_cast<long long>(st.st_size),
                          st.st_nlink == 0 ? ", removed" : "");
            bool kept = !MayRead(st);
            std::printf("%s: %s%s\n", kept ? "readable" : "opened", h.Path.c_str(), text);
            faults += kept;
        }
        std::printf("dalwatch: %d names seen, %zu files opened, %d kept from this user by their mode\n", Seen,
                    Files.size(), faults);
        return faults;
    }
};

void Stop(int)
{
    g_stop = true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: dalwatch READY DIR...\n");
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = Stop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    Watcher w;
    w.Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.Notify < 0) {
        std::perror("dalwatch: inotify_init1");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        w.Watch(argv[i]);
        if (w.Folders.empty()) {
            std::fprintf(stderr, "dalwatch: cannot watch %s: %s\n", argv[i], std::strerror(errno));
            return 2;
        }
    }
    int ready = open(argv[1], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (ready < 0) {
        std::perror("dalwatch: READY");
        return 2;
    }
    close(ready);
    while (!g_stop) {
        pollfd p{w.Notify, POLLIN, 0};
        if (poll(&p, 1, 20) > 0)
            w.Drain();
    }
    w.Drain();
    return w.Report() == 0 ? 0 : 1;
}

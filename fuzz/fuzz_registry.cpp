// fuzz_registry - registry.ini as the environment reads it (envreg, compiled
// into the target with stand-ins for the three kernel services it calls):
// the input is the file. A file is taken whole or refused with a reason that
// names it, leaving no value behind; every entry of a file taken reads back
// through EnvGetRegKey under its section and name in any case, whole, and a
// buffer one byte short answers ENVERR_TOO_LONG with the length needed.
#include "fuzzenv.h"
#include "envint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_home;

void Check(bool ok)
{
    if (!ok)
        abort();
}

void Stop() { std::filesystem::remove_all(g_home); }

struct Seen {
    std::string Section, Name, Value;
};

void Visit(void* ctx, const char* section, const char* name, const char* value)
{
    static_cast<std::vector<Seen>*>(ctx)->push_back({section, name, value});
}

std::string Flip(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// One entry read back through the registry service.
void ReadBack(const Seen& e)
{
    std::vector<char> buf(e.Value.size() + 1, '\x7f');
    uint32_t len = static_cast<uint32_t>(buf.size());
    uint32_t type = 0;
    Check(EnvGetRegKey(KQT_REG_ENV_SECTION, Flip(e.Section).c_str(), Flip(e.Name).c_str(), &type, buf.data(),
                       &len) == 0);
    Check(len == e.Value.size() + 1 && std::memcmp(buf.data(), e.Value.c_str(), len) == 0);
    uint32_t shortLen = len - 1;
    Check(EnvGetRegKey(KQT_REG_ENV_SECTION, e.Section.c_str(), e.Name.c_str(), &type, buf.data(), &shortLen) ==
          ENVERR_TOO_LONG);
    Check(shortLen == len);
}

}  // namespace

// The kernel services envreg calls: a plain open of the home's file, no
// injected faults, the fuzzer's home.
int EnvOpenTrusted(const std::string& path, int flags, bool, std::string* why)
{
    int fd = open(path.c_str(), flags);
    if (fd < 0)
        *why = std::strerror(errno);
    return fd;
}
bool EnvFaultHit(const char*) { return false; }
const std::string& EnvHomeDir() { return g_home; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzTempDir();
    atexit(Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = g_home + "/registry.ini";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Check(fd >= 0 && write(fd, data, size) == static_cast<ssize_t>(size));
    close(fd);
    std::string error;
    std::vector<Seen> seen;
    if (!EnvConfigLoad(g_home.c_str(), &error)) {
        Check(error.rfind(file, 0) == 0);
        VymConfigWalk(Visit, &seen);
        Check(seen.empty());
        return 0;
    }
    VymConfigWalk(Visit, &seen);
    for (const Seen& e : seen)
        ReadBack(e);
    EnvConfigClear();
    return 0;
}

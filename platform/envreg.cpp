// envreg - the environment's configuration and registry, read from
// registry.ini in the home directory.
#include "envint.h"

#include <fcntl.h>
#include <ini.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

struct Entry {
    std::string name;    // as written in the file
    std::string value;
};
struct Section {
    std::string name;
    std::map<std::string, Entry> entries;   // keyed by the lower-case name
};

std::map<std::string, Section> g_config;    // keyed by the lower-case section name

// The longest line the parser takes whole (libinih's INI_MAX_LINE holds the
// line end and a terminator), and the largest registry read.
constexpr size_t kMaxLine = INI_MAX_LINE - 2;
constexpr size_t kMaxFile = 1u << 20;

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

int OnIniValue(void*, const char* section, const char* name, const char* value)
{
    Section& sec = g_config[Lower(section)];
    sec.name = section;
    sec.entries[Lower(name)] = Entry{name, value};
    return 1;
}

// Reads the registry whole: a regular file of the user or root that no one
// else can write, at most kMaxFile bytes.
bool ReadRegistry(const std::string& file, std::string* text, bool* absent, std::string* error)
{
    std::string why;
    int fd = EnvOpenTrusted(file, O_RDONLY, false, &why);
    if (fd < 0) {
        *absent = errno == ENOENT;
        *error = file + ": " + why;
        return false;
    }
    char buf[65536];
    ssize_t n = 0;
    text->clear();
    while (text->size() <= kMaxFile && (n = read(fd, buf, sizeof buf)) > 0)
        text->append(buf, static_cast<size_t>(n));
    int err = errno;
    close(fd);
    if (n < 0)
        *error = file + ": cannot be read: " + std::strerror(err);
    else if (text->size() > kMaxFile)
        *error = file + ": larger than " + std::to_string(kMaxFile) + " bytes";
    return n >= 0 && text->size() <= kMaxFile;
}

// Every line must reach the parser whole: libinih cuts a longer line and
// reads the rest as a line of its own.
bool CheckLines(const std::string& file, const std::string& text, std::string* error)
{
    size_t start = 0;
    for (size_t lineNo = 1; start < text.size(); ++lineNo) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string where = file + ":" + std::to_string(lineNo) + ": ";
        if (end - start > kMaxLine) {
            *error = where + "line longer than " + std::to_string(kMaxLine) + " characters";
            return false;
        }
        if (std::memchr(text.data() + start, '\0', end - start)) {
            *error = where + "holds a NUL byte";
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

void EnvConfigClear()
{
    g_config.clear();
}

bool EnvConfigLoad(const char* home, std::string* error)
{
    EnvConfigClear();
    std::string file = (std::filesystem::path(home) / "registry.ini").string();
    std::string text;
    bool absent = false;
    if (!ReadRegistry(file, &text, &absent, error))
        return absent;   // no registry: every value is absent
    if (!CheckLines(file, text, error))
        return false;
    int rc = ini_parse_string(text.c_str(), OnIniValue, nullptr);
    if (rc == 0)
        return true;
    EnvConfigClear();
    *error = file + ":" + std::to_string(rc) + ": not a valid registry line";
    return false;
}

bool EnvConfigAbsPath(const char* name, std::string* error)
{
    const char* value = EnvConfigGet("ENVIRONMENT", name);
    if (!value || std::filesystem::path(value).is_absolute())
        return true;
    *error = EnvHomeDir() + "/registry.ini: [ENVIRONMENT] " + name + " = " + value + ": not an absolute path";
    return false;
}

const char* EnvConfigGet(const char* section, const char* name)
{
    auto sec = g_config.find(Lower(section));
    if (sec == g_config.end())
        return nullptr;
    auto e = sec->second.entries.find(Lower(name));
    return e == sec->second.entries.end() ? nullptr : e->second.value.c_str();
}

// A host's own setting for this run, over what registry.ini says; set
// before the components that read it run.
extern "C" VYM_API void VymConfigSet(const char* section, const char* name, const char* value)
{
    if (section && name && value)
        OnIniValue(nullptr, section, name, value);
}

extern "C" VYM_API void VymConfigWalk(VymConfigVisit visit, void* ctx)
{
    for (const auto& [key, sec] : g_config)
        for (const auto& [ename, e] : sec.entries)
            visit(ctx, sec.name.c_str(), e.name.c_str(), e.value.c_str());
}

// Registry values: source 1 reads keys of the local machine (section
// "HKLM\<key>"), source 3 an environment configuration section. An absent
// value leaves the caller's buffer as it was.
int16_t EnvGetRegKey(int16_t source, const char* key, const char* value, uint32_t* type, void* buffer,
                     uint32_t* length)
{
    if (!key || !value || !buffer || !length)
        return ENVERR_BAD_PARM;
    if (EnvFaultHit("EnvGetRegKey"))
        return ENVERR_FAULT;
    std::string section;
    if (source == KQT_REG_LOCAL_MACHINE)
        section = std::string("HKLM\\") + key;
    else if (source == KQT_REG_ENV_SECTION)
        section = key;
    else
        return ENVERR_BAD_PARM;
    const char* text = EnvConfigGet(section.c_str(), value);
    if (!text)
        return ENVERR_NOT_FOUND;
    uint32_t need = static_cast<uint32_t>(std::strlen(text)) + 1;
    if (need > *length) {
        *length = need;
        return ENVERR_TOO_LONG;
    }
    std::memcpy(buffer, text, need);
    *length = need;
    if (type)
        *type = KQT_REG_SZ;
    return 0;
}

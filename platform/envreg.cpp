// envreg - the environment's configuration and registry, read from
// registry.ini in the home directory.
#include "envint.h"

#include <ini.h>

#include <algorithm>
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

}  // namespace

void EnvConfigClear()
{
    g_config.clear();
}

bool EnvConfigLoad(const char* home, std::string* error)
{
    EnvConfigClear();
    std::filesystem::path file = std::filesystem::path(home) / "registry.ini";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;   // no registry: every value is absent
    int rc = ini_parse(file.c_str(), OnIniValue, nullptr);
    if (rc == 0)
        return true;
    EnvConfigClear();
    if (rc < 0)
        *error = "cannot read " + file.string() + ": " + std::strerror(errno);
    else
        *error = file.string() + ":" + std::to_string(rc) + ": not a valid registry line";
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

// envload - loading and binding of component libraries by their 8-character
// component names, and of external (user exit) libraries.
#include "envint.h"
#include "kqterr.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

typedef void (*BindFunc)(void***, void***, void*, uint32_t, int16_t);

struct LoadedLib {
    void* handle = nullptr;
    BindFunc bind = nullptr;
    int refs = 0;
};

// One guard for every load and unload, so that two threads never load the
// same library twice. Recursive: a library's binding may load another.
std::recursive_mutex g_loadMu;
std::map<std::string, LoadedLib> g_libs;        // by upper-case component name
std::vector<std::string> g_loadOrder;
std::map<int16_t, void*> g_extLibs;             // token -> handle
int16_t g_nextExtToken = 1;
int g_bindAnchor;                               // the value handed as gancbp

bool PlainName(const char* s, size_t maxLen, bool allowDot)
{
    size_t n = s ? std::strlen(s) : 0;
    if (n == 0 || n > maxLen)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (!(std::isalnum(c) || c == '_' || c == '$' || c == '#' || (allowDot && (c == '.' || c == '-'))))
            return false;
    }
    return !(allowDot && (std::strcmp(s, ".") == 0 || std::strcmp(s, "..") == 0));
}

std::string Upper(const char* s)
{
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The file base of a component: the configured name map first, else the
// name in lower case with the version letter 'v' (third character) as '0'.
bool MapName(const char* name, std::string* base)
{
    if (!PlainName(name, 8, false))
        return false;
    if (const char* mapped = EnvConfigGet("LIBRARIES", name)) {
        if (!PlainName(mapped, 64, true))
            return false;
        *base = mapped;
        return true;
    }
    // Libraries whose file names follow no rule: the configuration may
    // still name others.
    static const struct {
        const char* Name;
        const char* Base;
    } kDefaults[] = {{"RXvCSSR4", "ru0rodi4"}, {"RXvCSSR0", "di0vaze0"}};
    for (const auto& d : kDefaults)
        if (std::strcmp(name, d.Name) == 0) {
            *base = d.Base;
            return true;
        }
    std::string b(name);
    for (char& c : b)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (b.size() > 2 && b[2] == 'v')
        b[2] = '0';
    *base = b;
    return true;
}

// A library is loaded only from a folder, and as a file, that no other local
// user can write to; "" when both may be trusted, else what is wrong.
// *missing when there is no such file (nothing to report: not found).
std::string UntrustedLibrary(const std::string& folder, const std::string& file, bool* missing)
{
    struct stat st {};
    *missing = stat(file.c_str(), &st) != 0 && errno == ENOENT;
    if (*missing)
        return "library " + file + ": not found";
    std::string why = EnvUntrustedPath(folder, EnvSafeKind::Folder);
    if (!why.empty())
        return "library folder " + folder + ": " + why;
    why = EnvUntrustedPath(file, EnvSafeKind::File);
    return why.empty() ? why : "library " + file + ": " + why;
}

// A refused load: the reason goes to the calling thread's error area
// (ExtCode `rc`, the full reason in ErrMsg) and to the trace.
int16_t Refuse(int16_t rc, const char* func, const std::string& reason)
{
    if (ENV_ThrdDesc* td = EnvCurTD()) {
        KqtErrPush(&td->Edata, 1, rc, reason.c_str());
        td->Edata.ErrCompId = KQT_COMP_ENV;
        td->Edata.RetCode = rc;
        std::snprintf(td->Edata.ErrMsg, sizeof td->Edata.ErrMsg, "%s", reason.c_str());
    }
    EnvTrcWrite(KQT_COMP_ENV, "EXCP", "envload", func, 0, reason.c_str(), reason.size());
    return rc;
}

void Unbind(LoadedLib& lib)
{
    lib.bind(EnvTableA(), EnvTableB(), &g_bindAnchor, 0, 2);
    dlclose(lib.handle);
    EnvLeakAdd(LK_LIBS, -1);
}

}  // namespace

extern "C" VYM_API int16_t VymMapLibName(const char* name, char* out, uint32_t size)
{
    std::string base;
    if (!out || size == 0 || !MapName(name, &base))
        return ENVERR_BAD_PARM;
    std::string path = std::string(VymLibDir()) + "/" + base + ".so";
    return EnvASPSafeCopy(out, path.c_str(), size);
}

int16_t EnvLoadSpgm(int16_t, int16_t, const char* name)
{
    char path[4096];
    if (int16_t rc = VymMapLibName(name, path, sizeof path))
        return rc == ENVERR_TOO_LONG ? static_cast<int16_t>(ENVERR_LIB_NOT_FOUND) : rc;
    if (EnvFaultHit("EnvLoadSpgm"))
        return ENVERR_FAULT;
    std::lock_guard<std::recursive_mutex> lk(g_loadMu);
    std::string key = Upper(name);
    auto it = g_libs.find(key);
    if (it != g_libs.end()) {
        // Loaded once; bound again, so that a caller that started anew (a new
        // vector block to fill) is served. Binding twice writes the same values.
        ++it->second.refs;
        it->second.bind(EnvTableA(), EnvTableB(), &g_bindAnchor, 0, 1);
        return 0;
    }
    bool missing = false;
    std::string why = UntrustedLibrary(VymLibDir(), path, &missing);
    if (missing)
        return ENVERR_LIB_NOT_FOUND;
    if (!why.empty())
        return Refuse(ENVERR_LIB_NOT_FOUND, "EnvLoadSpgm", why);
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return ENVERR_LIB_NOT_FOUND;
    auto bind = reinterpret_cast<BindFunc>(dlsym(h, "ENV_FWV_V00M00_GFunc"));
    if (!bind) {
        dlclose(h);
        return ENVERR_NO_EXPORT;
    }
    EnvLeakAdd(LK_LIBS, 1);
    g_libs[key] = LoadedLib{h, bind, 1};
    g_loadOrder.push_back(key);
    bind(EnvTableA(), EnvTableB(), &g_bindAnchor, 0, 1);
    return 0;
}

int16_t EnvUnloadSpgm(int16_t, int16_t, const char* name)
{
    if (!PlainName(name, 8, false))
        return ENVERR_BAD_PARM;
    std::lock_guard<std::recursive_mutex> lk(g_loadMu);
    std::string key = Upper(name);
    auto it = g_libs.find(key);
    if (it == g_libs.end())
        return ENVERR_NOT_FOUND;
    if (--it->second.refs > 0)
        return 0;
    LoadedLib lib = it->second;
    g_libs.erase(it);
    std::erase(g_loadOrder, key);
    Unbind(lib);
    return 0;
}

// User exit libraries load only from the exit folder, by a plain file name:
// the configured ExitDir (absolute, checked at start), else exits in the home.
static std::string ExitDir()
{
    const char* dir = EnvConfigGet("ENVIRONMENT", "ExitDir");
    return dir && *dir ? std::string(dir) : EnvHomeDir() + "/exits";
}

int16_t EnvLoadExtFunc(const char* libName, const char* funcName, int16_t* token, void** func)
{
    if (!token || !func || !funcName)
        return ENVERR_BAD_PARM;
    *token = 0;
    *func = nullptr;
    if (!PlainName(libName, 255, true))
        return Refuse(ENVERR_EXT_NOT_LOADABLE, "EnvLoadExtFunc",
                      std::string("the exit library ") + (libName ? libName : "") +
                          " is no plain file name: exits load by file name from the exit folder only");
    const std::string file = KqtExitLibFile(libName);
    std::lock_guard<std::recursive_mutex> lk(g_loadMu);
    if (g_nextExtToken == INT16_MAX)
        return ENVERR_EXT_NOT_LOADABLE;
    std::string dir = ExitDir();
    std::string path = dir + "/" + file;
    bool missing = false;
    std::string why = UntrustedLibrary(dir, path, &missing);
    if (missing)
        return Refuse(ENVERR_EXT_NOT_LOADABLE, "EnvLoadExtFunc",
                      "the exit folder " + dir + " holds no " + file +
                          ": put the exit library there (the folder is ExitDir in registry.ini, else exits in the "
                          "home)");
    if (!why.empty())
        return Refuse(ENVERR_EXT_NOT_LOADABLE, "EnvLoadExtFunc", why);
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* err = dlerror();
        return Refuse(ENVERR_EXT_NOT_LOADABLE, "EnvLoadExtFunc",
                      path + " does not load: " + (err ? err : "not a shared library"));
    }
    void* f = dlsym(h, funcName);
    if (!f) {
        dlclose(h);
        return Refuse(ENVERR_EXT_NO_EXPORT, "EnvLoadExtFunc",
                      path + " exports no function " + funcName + ": build the exit with that entry point");
    }
    EnvLeakAdd(LK_LIBS, 1);
    *token = g_nextExtToken++;
    g_extLibs[*token] = h;
    *func = f;
    return 0;
}

int16_t EnvUnloadExtDLL(int16_t token)
{
    std::lock_guard<std::recursive_mutex> lk(g_loadMu);
    auto it = g_extLibs.find(token);
    if (it == g_extLibs.end())
        return ENVERR_BAD_HANDLE;
    dlclose(it->second);
    g_extLibs.erase(it);
    EnvLeakAdd(LK_LIBS, -1);
    return 0;
}

void EnvUnloadAll()
{
    std::lock_guard<std::recursive_mutex> lk(g_loadMu);
    while (!g_loadOrder.empty()) {
        std::string key = g_loadOrder.back();
        g_loadOrder.pop_back();
        LoadedLib lib = g_libs[key];
        g_libs.erase(key);
        Unbind(lib);
    }
    for (auto& [token, h] : g_extLibs) {
        dlclose(h);
        EnvLeakAdd(LK_LIBS, -1);
    }
    g_extLibs.clear();
    g_nextExtToken = 1;
}

// vym - the host program: opens the environment's home, starts the
// environment, shows what it loaded and shuts it down again.
#include "odbcstr.h"
#include "vymcli.h"
#include "vymdemo.h"
#include "dssvec.h"
#include "kqtthrd.h"
#include "rdbvec.h"
#include "vymhost.h"
#include "vymout.h"
#include "vympropose.h"
#include "../fileio/dalwrite.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <strings.h>
#include <sys/prctl.h>

namespace fs = std::filesystem;

static const char* const kVersion = "0.1.0";

static std::string DefaultHome()
{
    return VymDefaultHome();
}

namespace {

struct Registered {
    std::vector<std::string> commands;   // the top-level commands it adds
    VymCommandAdder add;
};

std::vector<Registered>& Adders()
{
    static std::vector<Registered> adders;
    return adders;
}

// The command a command line names: its first word that is neither an
// option nor the value of --home. "" where another option comes first
// (--help, a mistyped one) or no word is left.
std::string NamedCommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--home")
            ++i;
        else if (word.rfind("--home=", 0) != 0)
            return word.empty() || word[0] == '-' ? std::string() : word;
    }
    return "";
}

// Adds the commands a command line can reach: none for a command `app`
// has already (version, env, demo), those of the one adder that adds its
// named command, else (no command, an unknown or mistyped one, a name two
// adders claim) every adder's, so that help and the messages about an
// unknown command list them all.
void AddCommands(CLI::App& app, VymCliContext& ctx, const std::string& command)
{
    if (!command.empty() &&
        !app.get_subcommands([&](const CLI::App* sub) { return sub->get_name() == command; }).empty())
        return;
    const Registered* only = nullptr;
    int claims = 0;
    for (const Registered& r : Adders())
        if (std::find(r.commands.begin(), r.commands.end(), command) != r.commands.end()) {
            only = &r;
            ++claims;
        }
    if (claims == 1) {
        only->add(app, ctx);
        return;
    }
    for (const Registered& r : Adders())
        r.add(app, ctx);
}

}  // namespace

VymCommands::VymCommands(std::vector<std::string> commands, VymCommandAdder adder)
{
    Adders().push_back({std::move(commands), std::move(adder)});
}

bool VymCliStartEnv(const std::string& home)
{
    std::error_code ec;
    fs::path dir = fs::absolute(home, ec);
    std::string where = ec ? home : dir.lexically_normal().string();
    if (VymEnvStart(where.c_str()) != 0) {
        const char* why = VymLastError();
        std::fprintf(stderr, "vym: %s\n", why && *why ? why : "the environment could not be started");
        return false;
    }
    // A SQLite alias's database that is not there fails to connect rather
    // than being made empty.
    VymConfigSet("ODBC", "SqliteNoCreate", "1");
    return true;
}

void* VymCliStartComponent(const std::string& home, int16_t comp, const char* name, int* exitCode)
{
    if (!VymCliStartEnv(home)) {
        *exitCode = kExitNoStart;
        return nullptr;
    }
    if (VymCompStart(comp, name) != 0) {
        std::fprintf(stderr, "vym: %s\n", VymLastError());
        VymEnvStop();
        *exitCode = kExitFault;
        return nullptr;
    }
    return VymCompVector(comp);
}

static const char* OrNone(const char* text)
{
    return text && *text ? text : "(none)";
}

// ---- version ---------------------------------------------------------------

static int CmdVersion()
{
    std::printf("vym %s\n", kVersion);
#if defined(__clang__)
    const char* compiler = "Clang " __clang_version__;
#elif defined(__GNUC__)
    const char* compiler = "GCC " __VERSION__;
#else
    const char* compiler = "unknown compiler";
#endif
    std::printf("built with %s, C++ standard %ld\n", compiler, static_cast<long>(__cplusplus));
    return kExitOk;
}

// ---- env -------------------------------------------------------------------

// The 8-character component name that maps to a library file stem by the
// loader's rule: upper case, the third character '0' shown as 'v'.
// Empty when the stem cannot come from a component name.
static std::string CompNameOf(const std::string& stem)
{
    if (stem.size() != 8)
        return "";
    std::string name;
    for (char c : stem) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_' && c != '$' && c != '#')
            return "";
        name += static_cast<char>(std::toupper(u));
    }
    if (name[2] == '0')
        name[2] = 'v';
    return name;
}

static bool IsSecretName(const char* name)
{
    std::string lower;
    for (const char* p = name; p && *p; ++p)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return lower.find("password") != std::string::npos || lower.find("pswd") != std::string::npos ||
           lower.find("secret") != std::string::npos;
}

static void PrintConfigValue(void* ctx, const char* section, const char* name, const char* value)
{
    int* count = static_cast<int*>(ctx);
    ++*count;
    const char* shown = IsSecretName(name) ? "********" : (value ? value : "");
    std::printf("  [%s] %s = %s\n", section ? section : "", name ? name : "", shown);
}

// The name map of the configuration: component name -> library file base.
struct NameMap {
    std::vector<std::pair<std::string, std::string>> Entries;
};

static void CollectNameMap(void* ctx, const char* section, const char* name, const char* value)
{
    if (section && name && value && strcasecmp(section, "LIBRARIES") == 0)
        static_cast<NameMap*>(ctx)->Entries.emplace_back(name, value);
}

static void PrintLibraries(const char* libDir)
{
    std::printf("component libraries:\n");
    std::error_code ec;
    fs::directory_iterator it(libDir ? libDir : "", ec);
    if (ec) {
        std::printf("  (library directory not readable: %s)\n", ec.message().c_str());
        return;
    }
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : it) {
        std::string file = entry.path().filename().string();
        if (entry.path().extension() == ".so" && file != "libvym.so")
            files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        std::printf("  (none)\n");
    NameMap map;
    VymConfigWalk(CollectNameMap, &map);
    for (const std::string& file : files) {
        std::string stem = fs::path(file).stem().string();
        std::string names = CompNameOf(stem);
        for (const auto& [name, base] : map.Entries) {
            if (base == stem || base == file)
                names += (names.empty() ? "" : ", ") + name + " (mapped)";
        }
        std::printf("  %-16s %s\n", file.c_str(), names.empty() ? "(no component name)" : names.c_str());
    }
}

static int CmdEnv(const std::string& home)
{
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    std::printf("home: %s\n", OrNone(VymHome()));
    std::printf("library directory: %s\n", OrNone(VymLibDir()));
    PrintLibraries(VymLibDir());
    std::printf("registry values:\n");
    int count = 0;
    VymConfigWalk(PrintConfigValue, &count);
    if (count == 0)
        std::printf("  (none)\n");
    VymEnvStop();
    return kExitOk;
}

// ---- demo ------------------------------------------------------------------

// The blank-padded block name of a vector's header.
static std::string BlockName(const FRM_FootPrint* header)
{
    std::string name(header->CBName, strnlen(header->CBName, sizeof header->CBName));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// ---- demo: the embedded database ---------------------------------------------

// Runs one statement on the demo connection; prints the database's message on failure.
static bool DemoExec(DSQ_PubFunc* dsq, s_RDBConnCB* conn, const char* sql, const RDB_ColList* in = nullptr,
                     const void* rec = nullptr)
{
    int16_t h = 0;
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    int16_t rc = dsq->DSQLExecStmt(td, conn, &h, sql, static_cast<int16_t>(std::strlen(sql)), in, rec, 0, 0, 0, 0,
                                   0, 0, 'C');
    if (rc)
        std::fprintf(stderr, "vym: %s: %d %s\n", sql, rc, td->Edata.ErrMsg);
    return rc == 0;
}

// The alias DEMO names a SQLite database in the home; it is created on first use.
static bool DemoAlias(const std::string& root)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_DBAliasRec rec{};
    if (dss->DSSGetDBAlias("DEMO", &rec) == 0)
        return true;
    rec = DSS_DBAliasRec{};
    std::snprintf(rec.Name, sizeof rec.Name, "DEMO");
    rec.DBMSType = DBMS_ODBC;
    rec.DBAliasDBMSDLLVer = DBMSDLLVER_ODBC;
    std::snprintf(rec.Description, sizeof rec.Description, "demo database of vym demo");
    std::string conn;
    if (!OdbcSqliteConnStr(root + "/demo.sqlite", sizeof rec.ConnectStr - 1, &conn)) {
        std::fprintf(stderr, "vym: the home's path is too long for a connection string\n");
        return false;
    }
    std::memcpy(rec.ConnectStr, conn.c_str(), conn.size() + 1);
    return dss->DSSPutDBAlias(&rec) == 0;
}

// Records this run in the demo database through the connection and dynamic
// SQL services, and counts the runs so far.
static int DemoDatabase(const std::string& root)
{
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    auto* dsq = static_cast<DSQ_PubFunc*>(VymCompVector(KQT_COMP_DSQ));
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    s_RDBConnCB* conn = nullptr;
    // Made here on first use: connections never create a SQLite database.
    // Never waiting: a FIFO at its name fails the connection, said below.
    DalMakeEmptyFile(root + "/demo.sqlite");
    if (!DemoAlias(root) || rdb->RDBGethConn("DEMO", &conn) != 0) {
        std::fprintf(stderr, "vym: the demo database cannot be reached: %s\n", td->Edata.ErrMsg);
        return kExitFault;
    }
    const s_RDB_ImportColDef cols[] = {{"started", RDB_DT_CHARZ, 1, 26, 0, 0, 0, 0}};
    alignas(8) char listBuf[sizeof(RDB_ColList) + sizeof(s_RDBColListEntry)];
    auto* list = reinterpret_cast<RDB_ColList*>(listBuf);
    int32_t len = 0;
    rdb->RDBImportStaticColDef(1, cols, list, &len);
    char stamp[27] = "";
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::gmtime(&now));
    if (!DemoExec(dsq, conn, "CREATE TABLE IF NOT EXISTS vym_demo_runs (started VARCHAR(26))") ||
        !DemoExec(dsq, conn, "INSERT INTO vym_demo_runs (started) VALUES (?)", list, stamp) ||
        rdb->RDBCommitConn(td, conn) != 0)
        return kExitFault;

    const s_RDB_ImportColDef countCol[] = {{"runs", RDB_DT_INTEGER, 4, 4, 0, 0, 0, 1}};
    rdb->RDBImportStaticColDef(1, countCol, list, &len);
    int32_t runs = 0;
    uint32_t cur = 0;
    const char* sql = "SELECT COUNT(*) FROM vym_demo_runs";
    if (dsq->DSQLOpenCursor(td, conn, sql, static_cast<int16_t>(std::strlen(sql)), 0, 1, nullptr, nullptr, 0, list,
                            &runs, sizeof runs, &cur, 4, 'C') != 0 ||
        dsq->DSQLFetch(td, conn, cur, list, 'C') != 0) {
        std::fprintf(stderr, "vym: %s: %s\n", sql, td->Edata.ErrMsg);
        return kExitFault;
    }
    dsq->DSQLCloseCursor(td, conn, cur);
    auto* cb = static_cast<s_DSQLOD_CONNCB*>(conn->pDBMSControlArea);
    std::printf("demo database: alias DEMO, %s through %s\n", cb->DBMSName, cb->DriverName);
    std::printf("runs recorded: %d (this one at %s UTC)\n", runs, stamp);
    return kExitOk;
}

static int CmdDemo(const std::string& home)
{
    static const struct {
        int16_t Comp;
        const char* Name;
    } kServices[] = {
        {KQT_COMP_ENV, "environment"},
        {KQT_COMP_TRC, "trace"},
        {KQT_COMP_ERR, "errors"},
        {KQT_COMP_MEM, "memory"},
        {KQT_COMP_RDB, "connections"},
        {KQT_COMP_DSQ, "dynamic SQL"},
        {KQT_COMP_DSS, "directory"},
        {KQT_COMP_COL, "columns"},
    };

    if (!VymCliStartEnv(home))
        return kExitNoStart;
    std::string root = OrNone(VymHome());
    std::error_code ec;
    bool haveRegistry = fs::is_regular_file(fs::path(root) / "registry.ini", ec);
    std::printf("environment started\n");
    std::printf("home: %s\n", root.c_str());
    std::printf("registry file: %s/registry.ini%s\n", root.c_str(), haveRegistry ? "" : " (absent, defaults used)");
    std::printf("library directory: %s\n", OrNone(VymLibDir()));
    std::printf("environment services:\n");
    int rc = kExitOk;
    for (const auto& svc : kServices) {
        const FRM_FootPrint* vec = static_cast<const FRM_FootPrint*>(VymCompVector(svc.Comp));
        if (!vec) {
            std::fprintf(stderr, "vym: component %d (%s) has no vector\n", svc.Comp, svc.Name);
            rc = kExitFault;
            continue;
        }
        std::printf("  %2d %-12s vector %p  %s\n", svc.Comp, svc.Name, static_cast<const void*>(vec),
                    BlockName(vec).c_str());
    }
    if (rc == kExitOk)
        rc = DemoDatabase(root);
    if (rc == kExitOk)
        rc = DemoOrderEntry(root);
    if (rc == kExitOk)
        rc = DemoApply(root);
    if (rc == kExitOk)
        rc = VymDemoArchive(root);
    VymEnvStop();
    std::printf("environment stopped\n");
    return rc;
}

// ---- command line ----------------------------------------------------------

// Adds the general commands and those `argv` can reach to `app`.
static void AddCommandLine(CLI::App& app, VymCliContext& ctx, int argc, char** argv)
{
    VymFolder(app.add_option("--home", ctx.home, "The environment's home directory (default: $VYM_HOME, else ./vym-home)"))
        ->capture_default_str();

    app.add_subcommand("version", "Print the version and the compiler it was built with")
        ->callback([&] { ctx.exitCode = CmdVersion(); });
    app.add_subcommand("env", "Show the home, the component libraries that can be loaded and the registry values")
        ->callback([&] { ctx.exitCode = CmdEnv(ctx.home); });
    app.add_subcommand("demo", "The main job: a sample order-entry database read, extracted, applied and archived")
        ->footer("In the home: starts the environment and shows its services; records the run in the demo\n"
                 "database demo.sqlite (alias DEMO) and counts the runs; creates the sample order-entry\n"
                 "database orderentry.sqlite (alias ORDERS; kept on later runs) and prints its catalog\n"
                 "through catalog services and the ODBC catalog driver: tables, columns, primary keys,\n"
                 "indexes, parents and children; extracts its rows to orderentry.xf, applies them to an\n"
                 "empty copy orderentry-copy.sqlite (alias COPY) and compares both; archives every row in\n"
                 "the compressed segmented file demo-archive/orderentry.xf, reads it back and verifies it;\n"
                 "stops the environment. Exits 0 when every step succeeds.")
        ->callback([&] { ctx.exitCode = CmdDemo(ctx.home); });
    AddCommands(app, ctx, NamedCommand(argc, argv));
    VymParseRules(app, "vym");
}

// Parses and runs one command line, `home` being the home unless it gives
// --home; its exit code. `shown`: the words its proposals start from, when
// not the line's own.
static int RunCommandLine(int argc, char** argv, const std::string& home,
                          const std::vector<std::string>* shown = nullptr)
{
    CLI::App app{"vym - host of the VYM environment and its components"};
    app.fallthrough();
    VymCliContext ctx;
    ctx.home = home;
    VymOutputSetHome(&ctx.home);
    // What the command proposes keeps the words it was given.
    std::vector<std::string> outer =
        VymProposeFrom(shown ? *shown : std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    int code = 0;
    try {
        AddCommandLine(app, ctx, argc, argv);
        app.parse(argc, argv);
        code = ctx.exitCode;
    } catch (const CLI::ParseError& e) {
        code = VymParseFault(app, "vym", e);
    } catch (...) {
        // A command that throws ends with its message, never the process
        // (nor, in a batch, the lines after it); an environment it left
        // started is stopped, as its own end would have.
        code = VymCommandFailed(app, "vym");
        if (VymEnvStarted())
            VymEnvStop();
    }
    VymOutputSetHome(nullptr);
    VymProposeFrom(std::move(outer));
    return code;
}

// The program's name as it was started, which help and usage messages show.
static std::string g_program = "vym";

int VymRunWords(const std::vector<std::string>& words, const std::string& home)
{
    std::vector<std::string> args{g_program};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A command a batch line proposes is run on its own: with the batch's home.
    std::vector<std::string> shown = words;
    const bool homeGiven = std::any_of(words.begin(), words.end(),
                                       [](const std::string& w) { return w == "--home" || w.rfind("--home=", 0) == 0; });
    if (!homeGiven)
        shown.insert(shown.begin(), {"--home", home});
    return RunCommandLine(static_cast<int>(args.size()), argv.data(), home, &shown);
}

int main(int argc, char** argv)
{
    // Alias passwords pass through this process: no core dump (nor another
    // user's debugger) shall show them.
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        std::fprintf(stderr, "vym: warning: core dumps cannot be turned off: %s\n", std::strerror(errno));
    VymInterruptsHandled();
    VymSetOutputRule(VymOutputAllowedAtParse);
    VymSetSwapProposal([](const std::string& a, const std::string& b) { return VymCommandWith({VymEdit::Swap(a, b)}); });
    // Threads started outside the engine's own start (a driver's) are
    // recorded for the test runner too.
    std::atexit(KqtNoteThreadsSoFar);
    if (argc > 0)
        g_program = argv[0];
    return RunCommandLine(argc, argv, DefaultHome());
}

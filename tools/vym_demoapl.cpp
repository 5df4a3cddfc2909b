// vym_demoapl - the apply step of `vym demo`: the sample database's tables
// created again without rows in orderentry-copy.sqlite (alias COPY), the
// sample extracted and applied to it by vym's own extract and apply
// commands, the counts per table printed and both databases compared.
#include "kqtinput.h"
#include "vymdemo.h"

#include "demoschema.h"
#include "kqtscript.h"
#include "../fileio/dalwritedb.h"

#include <sqlite3.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kCopyAlias = "COPY";
constexpr const char* kCopyFile = "orderentry-copy.sqlite";
const char* const kTables[] = {"customers", "items", "orders", "order_lines"};

// The copy built afresh from the schema's CREATE statements alone, in
// place of the last run's.
bool CreateCopy(const std::string& root)
{
    const std::string file = root + "/" + kCopyFile;
    std::string why;
    bool ok = DalWriteDatabase(file, DalReplace::Own, [](sqlite3* db, std::string* w) {
        for (const std::string& sql : KqtScriptStatements(kDemoSchemaSql))
            if (strncasecmp(sql.c_str(), "CREATE", 6) == 0 && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) {
                *w = std::string("cannot be created: ") + sqlite3_errmsg(db);
                return false;
            }
        return true;
    }, &why);
    if (!ok)
        std::fprintf(stderr, "vym: %s %s\n", file.c_str(), why.c_str());
    return ok;
}

// vym itself with `args` on the same home; true when it exits 0.
bool RunSelf(const std::string& root, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"vym", "--home", root};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The copy attached as "c"; its path bound as a value, whatever it holds.
bool Attach(sqlite3* db, const std::string& file)
{
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS c", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(st, 1, file.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

// Rows of each table in both databases, and rows that only one holds.
bool Compare(const std::string& root)
{
    const std::string file = root + "/orderentry.sqlite";
    if (const std::string why = KqtInputProblem(file, KqtInputUse::Database); !why.empty()) {
        std::fprintf(stderr, "vym: %s cannot be read: %s\n", file.c_str(), why.c_str());
        return false;
    }
    sqlite3* db = nullptr;
    bool same = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (same && !Attach(db, root + "/" + kCopyFile))
        same = false;
    for (const char* t : kTables) {
        if (!same)
            break;
        std::string sql = std::string("SELECT (SELECT count(*) FROM main.") + t + "), (SELECT count(*) FROM (SELECT * FROM main." +
                          t + " EXCEPT SELECT * FROM c." + t + ")) + (SELECT count(*) FROM (SELECT * FROM c." + t +
                          " EXCEPT SELECT * FROM main." + t + "))";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW) {
            same = false;
        } else {
            int rows = sqlite3_column_int(st, 0), differ = sqlite3_column_int(st, 1);
            std::printf("demo apply: %-12s %d rows, %d differ\n", t, rows, differ);
            same = differ == 0;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return same;
}

}  // namespace

int DemoApply(const std::string& root)
{
    if (!DemoDefineAlias(root, kCopyAlias, kCopyFile, "empty copy of the sample tables of vym demo") ||
        !CreateCopy(root))
        return kExitFault;
    const std::string file = root + "/orderentry.xf";
    std::vector<std::string> extract = {"extract", "ORDERS"};
    extract.insert(extract.end(), std::begin(kTables), std::end(kTables));
    extract.push_back(file);
    extract.push_back("--force");   // the file of an earlier run of the demo
    if (!RunSelf(root, extract) || !RunSelf(root, {"apply", file, kCopyAlias})) {
        std::fprintf(stderr, "vym: demo apply: the sample could not be extracted and applied\n");
        return kExitFault;
    }
    if (!Compare(root)) {
        std::fprintf(stderr, "vym: demo apply: ORDERS and COPY differ\n");
        return kExitFault;
    }
    std::printf("demo apply: ORDERS and COPY compare equal\n");
    return kExitOk;
}

// aplkillat - preloaded (LD_PRELOAD) into a run of `vym` by the restart
// tests: a real kill -9 of the run at a chosen commit of its connections,
// the same point in every run. The commits counted are those from the run's
// first use of the status journal on (which makes it when missing): the
// catalog's before are not the run's. APLKILL_BEFORE=n kills the process at the nth commit before the
// commit is made, APLKILL_AFTER=n once it is made;
// APLKILL_LOG names a file that gets a line for every commit.
// APLFAIL_AT=n rolls the nth commit back instead and answers it failed, as a
// database that refuses a commit (a deferred constraint) does.
// APLSWAP_AFTER=n writes the bytes of the file APLSWAP_FROM over the file
// APLSWAP_TO, in place, once the nth commit is made: a file changed under a
// run that reads it.
#include <sql.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool g_journal = false;   // the run has used the journal

void Saw(SQLCHAR* text, SQLINTEGER len)
{
    const std::string sql = len == SQL_NTS ? std::string(reinterpret_cast<const char*>(text))
                                           : std::string(reinterpret_cast<const char*>(text), len);
    g_journal = g_journal || sql.find("CREATE TABLE IF NOT EXISTS vym_xfm_journal") != std::string::npos;
}

int At(const char* var)
{
    const char* v = std::getenv(var);
    return v ? std::atoi(v) : 0;
}

// The bytes of APLSWAP_FROM over APLSWAP_TO, from its start; the process
// ends when they cannot be.
void Swap()
{
    const char* from = std::getenv("APLSWAP_FROM");
    const char* to = std::getenv("APLSWAP_TO");
    std::ifstream in(from ? from : "", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const int fd = to ? open(to, O_WRONLY | O_CLOEXEC) : -1;
    if (bytes.empty() || fd < 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        _exit(99);
    close(fd);
}

}  // namespace

extern "C" SQLRETURN SQL_API SQLExecDirect(SQLHSTMT st, SQLCHAR* text, SQLINTEGER len)
{
    using ExecDirect = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
    static const auto next = reinterpret_cast<ExecDirect>(dlsym(RTLD_NEXT, "SQLExecDirect"));
    Saw(text, len);
    return next(st, text, len);
}

extern "C" SQLRETURN SQL_API SQLPrepare(SQLHSTMT st, SQLCHAR* text, SQLINTEGER len)
{
    using Prepare = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
    static const auto next = reinterpret_cast<Prepare>(dlsym(RTLD_NEXT, "SQLPrepare"));
    Saw(text, len);
    return next(st, text, len);
}

extern "C" SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion)
{
    using EndTran = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT);
    static const auto next = reinterpret_cast<EndTran>(dlsym(RTLD_NEXT, "SQLEndTran"));
    static int commits = 0;
    if (completion != SQL_COMMIT || !g_journal)
        return next(type, handle, completion);
    ++commits;
    if (const char* log = std::getenv("APLKILL_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "commit %d\n", commits);
            std::fclose(f);
        }
    }
    if (At("APLKILL_BEFORE") == commits)
        raise(SIGKILL);
    if (At("APLFAIL_AT") == commits) {
        next(type, handle, SQL_ROLLBACK);
        return SQL_ERROR;
    }
    const SQLRETURN rc = next(type, handle, completion);
    if (At("APLKILL_AFTER") == commits)
        raise(SIGKILL);
    if (At("APLSWAP_AFTER") == commits)
        Swap();
    return rc;
}

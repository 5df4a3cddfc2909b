// vym_alias - the DB aliases of the directory: vym alias add | list | remove.
#include "kqtinput.h"
#include "odbcstr.h"
#include "vymcli.h"
#include "vymcss.h"
#include "vymhost.h"
#include "vymout.h"
#include "vymxfm.h"

#include "dssvec.h"
#include "vymmirror.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <strings.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct AliasOpts {
    std::string Name;
    std::string Odbc;
    std::string Description;
    std::string Qualifier;
    bool PromptPassword = false;    // --password: asked on the terminal without echo
    bool StdinPassword = false;     // --password-stdin: one line of standard input
    bool EnvGiven = false;          // --password-env NAME
    std::string EnvPassword;
    // An alias on a catalog fixture: --dbms FAMILY --release R --fixture PATH
    std::string Family, Release, Fixture, ProcQual;
    bool Force = false;             // --force: an alias of the name is replaced
};

DSS_PubFunc* Directory()
{
    return static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
}

// Why the last directory call failed, from the thread's error area.
std::string Reason(int16_t rc)
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    ENV_ThrdDesc* td = env ? env->EnvGetTLS() : nullptr;
    if (std::string dir = DirectoryFailureReason(td); !dir.empty())
        return dir;
    if (td && td->Edata.ErrMsg[0])
        return DirectoryText(td->Edata.ErrMsg);
    if (td && td->Edata.Token1[0])
        return td->Edata.Token1;
    return "code " + std::to_string(rc);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "vym: %s\n", message.c_str());
    return kExitFault;
}

// Overwrites a string's whole buffer, so that a secret does not outlive it.
void Wipe(std::string& s)
{
    explicit_bzero(s.data(), s.capacity());
    s.clear();
}

// ---- alias names -------------------------------------------------------------

constexpr size_t kNameBytes = sizeof(DSS_DBAliasRec::Name) - 1;

// Alias names are kept as the directory stores them: trailing blanks
// dropped, letters in upper case (as catalog services looks them up).
std::string AliasName(std::string name)
{
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Why a (trimmed, upper-cased) name cannot be stored; empty when it can. The
// field holds bytes, so a character of several bytes counts as several.
std::string NameProblem(const std::string& name)
{
    if (name.empty())
        return "an alias needs a name (blanks alone are none)";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return "alias name \"" + XfmShown(name) + "\" holds a control character: names are printable text";
    if (name.size() > kNameBytes)
        return "alias name " + name + " is longer than " + std::to_string(kNameBytes) + " bytes (" +
               std::to_string(name.size()) + " bytes once trailing blanks are dropped and letters upper-cased)";
    return "";
}

// ---- passwords ---------------------------------------------------------------

constexpr size_t kPasswordBytes = sizeof(DSS_DBAliasRec::ConnectStr) - 1;

// A password held in one buffer that is sized once and wiped when it goes.
struct Secret {
    std::string Text;
    Secret() { Text.reserve(kPasswordBytes + 1); }
    ~Secret() { Wipe(Text); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

// Reads one line from `fd` byte by byte (no stdio buffer keeps a copy),
// without its newline. Empty when all is well, else why not.
std::string ReadLine(int fd, Secret* out)
{
    for (;;) {
        char c = 0;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::string("the password cannot be read: ") + std::strerror(errno);
        if (n == 0 || c == '\n')
            break;
        if (c == '\0')
            return "the password holds a NUL byte";
        if (out->Text.size() == kPasswordBytes)
            return "the password is longer than " + std::to_string(kPasswordBytes) + " bytes";
        out->Text += c;
    }
    return "";
}

// The terminal's settings while echo is off, for the signal handler.
termios g_tty;

void RestoreTty(int sig)
{
    // The signal raised again is blocked until the handler returns: the
    // interrupted code may still look at errno meanwhile.
    const int savedErrno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_tty);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    errno = savedErrno;
}

// Asks for the password on the terminal of standard input, echo off.
std::string Prompt(const std::string& alias, Secret* out)
{
    if (!isatty(STDIN_FILENO))
        return "--password asks on a terminal, and standard input is not one: "
               "give the password with --password-stdin or --password-env NAME";
    if (tcgetattr(STDIN_FILENO, &g_tty) != 0)
        return std::string("the terminal cannot be set: ") + std::strerror(errno);
    const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction quit{}, old[4];
    quit.sa_handler = RestoreTty;
    for (int i = 0; i < 4; ++i)
        sigaction(sigs[i], &quit, &old[i]);
    termios quiet = g_tty;
    quiet.c_lflag &= ~ECHO;
    quiet.c_lflag |= ECHONL;   // the newline still shows
    std::string why;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
        why = std::string("the terminal cannot be set: ") + std::strerror(errno);
    } else {
        std::fprintf(stderr, "Password for alias %s: ", alias.c_str());
        std::fflush(stderr);
        why = ReadLine(STDIN_FILENO, out);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_tty);
    }
    for (int i = 0; i < 4; ++i)
        sigaction(sigs[i], &old[i], nullptr);
    return why;
}

// Takes the password from the environment variable `var`, and removes it
// there.
std::string FromEnv(const std::string& var, Secret* out)
{
    char* value = var.empty() || var.find('=') != std::string::npos ? nullptr : std::getenv(var.c_str());
    if (!value)
        return "the environment variable \"" + var + "\" is not set";
    size_t len = std::strlen(value);
    std::string why;
    if (len > kPasswordBytes)
        why = "the password is longer than " + std::to_string(kPasswordBytes) + " bytes";
    else
        out->Text.assign(value, len);
    explicit_bzero(value, len);
    unsetenv(var.c_str());
    return why;
}

// The password the options ask for, if any; empty when all is well.
std::string GetPassword(const AliasOpts& o, const std::string& alias, Secret* out, bool* given)
{
    *given = o.PromptPassword || o.StdinPassword || o.EnvGiven;
    std::string why;
    if (o.PromptPassword)
        why = Prompt(alias, out);
    else if (o.StdinPassword)
        why = ReadLine(STDIN_FILENO, out);
    else if (o.EnvGiven)
        why = FromEnv(o.EnvPassword, out);
    if (why.empty() && *given && out->Text.empty())
        why = "the password is empty";
    return why;
}

// ---- commands --------------------------------------------------------------

// Why an alias of `name` may not be stored, "" when it may: the directory
// holds one of that name and --force was not given.
std::string TakenProblem(DSS_PubFunc* dss, const std::string& name, bool force)
{
    DSS_DBAliasRec r{};
    int16_t rc = dss->DSSGetDBAlias(name.c_str(), &r);
    explicit_bzero(r.ConnectStr, sizeof r.ConnectStr);
    if (rc == 0 && !force)
        return "alias " + XfmShown(name) + " not stored: the directory holds an alias of that name (--force replaces it)";
    if (rc != 0 && rc != DSS_NOT_FOUND)
        return "alias " + XfmShown(name) + " not stored: " + Reason(rc);
    return "";
}

// SQLite's answer to reading `file` as a database, "" when it reads as one
// (or is locked by another process for the moment): a file of other text is
// "file is not a database".
std::string SqliteProblem(const std::string& file)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(db);
    std::string why = rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return why;
}

// ---- SQLite databases -------------------------------------------------------

// A path as a Database value of the SQLite driver, which reads a value up to
// the next ';' and no braces: as it stands when no byte of it could be
// misread, else as a SQLite URI.
std::string SqliteValue(const std::string& path)
{
    const bool plain = !path.empty() && path.front() != ' ' && path.back() != ' ' && path.rfind("file:", 0) != 0 &&
                       std::none_of(path.begin(), path.end(), [](unsigned char c) {
                           return c < 0x20 || c == 0x7F || c == ';' || c == '{' || c == '}';
                       });
    return plain ? path : OdbcSqliteUri(path);
}

// The --odbc text with the SQLite database it names made absolute, in
// `out`; every other attribute as written. A relative path would be read
// from the folder of each later command (another database in each, all
// of them read and written without a word). A braced value, which the
// SQLite driver reads with its braces, and a key with blanks around it,
// which it does not read at all, are written so that the driver reads the
// database vym checked. *file is the database's absolute path when the
// value was rewritten, else "".
void AbsoluteSqliteDatabase(const std::string& odbc, Secret* out, std::string* file)
{
    out->Text.assign(odbc);
    file->clear();
    const std::string path = VymAliasFile(odbc);   // "" unless the SQLite driver's Database
    std::vector<OdbcAttr> attrs;
    if (path.empty() || OdbcAttrValue(odbc, "fixture", nullptr) || !OdbcSplitAttrs(odbc, &attrs))
        return;
    // The first Database attribute, in any case, is the one the driver reads.
    const auto at = std::find_if(attrs.begin(), attrs.end(), [&](const OdbcAttr& a) {
        return strncasecmp(odbc.c_str() + a.KeyBegin, "database", 8) == 0 && a.KeyEnd - a.KeyBegin == 8;
    });
    std::string value;
    if (at == attrs.end() || !OdbcAttrValue(odbc, "database", &value))
        return;
    const size_t from = odbc.find_first_not_of(' ', at->ValBegin);
    const bool braced = from < at->ValEnd && odbc[from] == '{';
    // The driver reads no key with blanks around it.
    size_t begin = at->KeyBegin;
    while (begin > 0 && odbc[begin - 1] == ' ')
        --begin;
    const bool blanks = begin != at->KeyBegin || at->KeyEnd + 1 != at->ValBegin;
    std::error_code ec;
    const std::string abs = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec || (!braced && !blanks && std::filesystem::path(path).is_absolute()))
        return;
    // A URI keeps its query (mode=ro, ...).
    const bool uri = value.rfind("file:", 0) == 0;
    const size_t query = value.find('?');
    const std::string written = uri ? OdbcSqliteUri(abs) + (query == std::string::npos ? "" : value.substr(query))
                                    : SqliteValue(abs);
    // The blanks between a closing brace and its ';' go with the braces.
    const size_t end = braced ? std::min(odbc.find(';', at->ValEnd), odbc.size()) : at->ValEnd;
    out->Text.assign(odbc, 0, begin);
    out->Text.append(odbc, at->KeyBegin, at->KeyEnd - at->KeyBegin);
    out->Text += "=" + written;
    out->Text.append(odbc, end, std::string::npos);
    *file = abs;
}

// An --odbc value of no KEY=VALUE attribute (a database's path given
// alone) would fail every use with "Data source name not found": why it is
// refused and what to write, "" for a connection string.
std::string BarePathProblem(const std::string& odbc, const std::vector<OdbcAttr>& attrs)
{
    if (!attrs.empty())
        return "";
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(odbc, ec).lexically_normal();
    if (!ec && std::filesystem::exists(abs, ec))
        return "--odbc takes a connection string, not a path: for the SQLite database " + XfmShown(abs.string()) +
               " write --odbc \"Driver=SQLite3;Database=" + XfmShown(SqliteValue(abs.string())) + "\"";
    return "--odbc takes a connection string of KEY=VALUE attributes separated by ';', such as "
           "\"Driver=SQLite3;Database=/path/to/file.sqlite\" or \"DSN=NAME\"";
}

// A value the string's own rules cut: an unbraced value ends at its ';',
// and the text after it, holding no '=', is no attribute either. The value
// is not shown: it may be a password.
std::string CutValueProblem(const std::string& s, const std::vector<OdbcAttr>& attrs)
{
    for (const OdbcAttr& a : attrs) {
        size_t v = a.ValBegin;
        while (v < a.ValEnd && s[v] == ' ')
            ++v;
        if (a.ValEnd >= s.size() || (v < a.ValEnd && s[v] == '{'))
            continue;
        const size_t next = s.find(';', a.ValEnd + 1);
        const std::string rest = s.substr(a.ValEnd + 1, next == std::string::npos ? std::string::npos : next - a.ValEnd - 1);
        if (rest.find('=') != std::string::npos || rest.find_first_not_of(' ') == std::string::npos)
            continue;
        const std::string key = s.substr(a.KeyBegin, a.KeyEnd - a.KeyBegin);
        return "the value of " + key + " holds a ';', which ends a value unless it is in braces: write " + key +
               "={...} with the whole value between the braces (each '}' in it doubled)" +
               (OdbcHasPassword(key + "=x") ? ", or give the password with --password, --password-stdin or "
                                               "--password-env NAME"
                                             : "");
    }
    return "";
}

// A SQLite alias without its database: the driver would open none, and
// every later use of the alias fail to connect.
std::string SqliteDatabaseMissing(const std::string& s)
{
    std::string driver = OdbcDriverOf(s), database;
    for (char& c : driver)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (driver.find("sqlite") == std::string::npos)
        return "";
    // A SQLite URI ("file:PATH?QUERY") names its file by its path.
    if (OdbcAttrValue(s, "Database", &database) && database.find_first_not_of(' ') != std::string::npos &&
        OdbcSqliteFileOf(s).find_first_not_of(' ') != std::string::npos)
        return "";
    return "a SQLite alias names its database: give Database=PATH, a SQLite database that exists";
}

int AddAlias(DSS_PubFunc* dss, const AliasOpts& o)
{
    std::string name = AliasName(o.Name);
    DSS_DBAliasRec r{};
    if (std::string why = NameProblem(name); !why.empty())
        return Fail(why);
    if (std::string why = TakenProblem(dss, name, o.Force); !why.empty())
        return Fail(why);
    if (o.Odbc.empty())
        return Fail("--odbc needs a connection string");
    if (o.Odbc.size() >= sizeof r.ConnectStr)
        return Fail("the connection string is longer than " + std::to_string(sizeof r.ConnectStr - 1) + " bytes");
    std::vector<OdbcAttr> attrs;
    if (!OdbcSplitAttrs(o.Odbc, &attrs))
        return Fail("the connection string has a '{' that is not closed, or text after a '}' that closes a value "
                    "(before its ';')");
    if (std::string why = BarePathProblem(o.Odbc, attrs); !why.empty())
        return Fail("alias " + XfmShown(name) + " not stored: " + why);
    if (std::string why = CutValueProblem(o.Odbc, attrs); !why.empty())
        return Fail("alias " + XfmShown(name) + " not stored: " + why);
    if (std::string why = SqliteDatabaseMissing(o.Odbc); !why.empty())
        return Fail("alias " + XfmShown(name) + " not stored: " + why);
    if (o.Description.size() >= sizeof r.Description)
        return Fail("the description is longer than " + std::to_string(sizeof r.Description - 1) + " characters");
    if (o.Qualifier.size() >= sizeof r.DBQualifier)
        return Fail("the qualifier is longer than " + std::to_string(sizeof r.DBQualifier - 1) + " characters");
    if (OdbcHasPassword(o.Odbc))
        std::fprintf(stderr, "vym: warning: the connection string holds a password, and command lines can be read "
                             "by other users of this machine; give it with --password (asked without echo), "
                             "--password-stdin or --password-env NAME instead\n");
    Secret pwd, conn, odbc;
    bool given = false;
    if (std::string why = GetPassword(o, name, &pwd, &given); !why.empty())
        return Fail(why);
    std::string madeAbsolute;
    AbsoluteSqliteDatabase(o.Odbc, &odbc, &madeAbsolute);
    if (given)
        OdbcSetPassword(odbc.Text, pwd.Text, &conn.Text);
    else
        conn.Text.assign(odbc.Text);
    if (conn.Text.size() >= sizeof r.ConnectStr)
        return Fail(std::string("the connection string") + (given ? " with the password" : "") +
                    (madeAbsolute.empty() ? "" : " with its database's absolute path") + " is longer than " +
                    std::to_string(sizeof r.ConnectStr - 1) + " bytes");
    // SQLite's driver would answer a mistyped path with a new empty database.
    // A fixture is a database made for it; a SQLite database may be empty.
    std::string file = VymAliasFile(odbc.Text);
    const KqtInputUse use =
        OdbcAttrValue(odbc.Text, "fixture", nullptr) ? KqtInputUse::Database : KqtInputUse::DatabaseOrEmpty;
    if (std::string why = file.empty() ? "" : KqtInputProblem(file, use); !why.empty())
        return Fail("alias " + XfmShown(name) + " not stored: its database " + file + " cannot be read: " + why);
    if (std::string why = file.empty() ? "" : SqliteProblem(file); !why.empty())
        return Fail("alias " + XfmShown(name) + " not stored: " + file + ": " + why);
    std::memcpy(r.Name, name.c_str(), name.size());
    std::memcpy(r.ConnectStr, conn.Text.c_str(), conn.Text.size());
    std::memcpy(r.Description, o.Description.c_str(), o.Description.size());
    std::memcpy(r.DBQualifier, o.Qualifier.c_str(), o.Qualifier.size());
    r.DBMSType = DBMS_ODBC;
    r.DBAliasDBMSDLLVer = DBMSDLLVER_ODBC;
    r.DBMSDecPoint = '.';
    r.StrDelim = '\'';
    r.PasswordRequired = 'N';
    int16_t rc = dss->DSSPutDBAlias(&r);
    explicit_bzero(r.ConnectStr, sizeof r.ConnectStr);
    if (rc)
        return Fail("alias " + XfmShown(name) + " not stored: " + Reason(rc));
    if (madeAbsolute.empty())
        std::printf("alias %s stored\n", name.c_str());
    else
        std::printf("alias %s stored (SQLite database %s)\n", name.c_str(), XfmShown(madeAbsolute).c_str());
    return kExitOk;
}

// An alias of a family without a server here, on a catalog fixture: its
// product and release from the options, which the fixture must stand in for.
int AddFixtureAlias(DSS_PubFunc* dss, const AliasOpts& o)
{
    std::string name = AliasName(o.Name);
    DSS_DBAliasRec r{};
    if (std::string why = NameProblem(name); !why.empty())
        return Fail(why);
    if (std::string why = TakenProblem(dss, name, o.Force); !why.empty())
        return Fail(why);
    std::string why;
    const vymmirror::Release* rel = vymmirror::FindRelease(o.Family, o.Release, &why);
    if (!rel)
        return Fail(why);
    std::error_code ec;
    std::string path = std::filesystem::absolute(o.Fixture, ec).lexically_normal().string();
    std::string conn = "Fixture=" + path;
    if (ec || o.Fixture.empty())
        return Fail("--fixture needs a path");
    if (path.find(';') != std::string::npos)
        return Fail("the fixture's path " + path + " holds a ';', which ends a connection string attribute");
    if (conn.size() >= sizeof r.ConnectStr)
        return Fail("\"" + conn + "\" is longer than " + std::to_string(sizeof r.ConnectStr - 1) + " bytes");
    vymmirror::FixtureFor info;
    if (!vymmirror::ReadFixtureFor(rel->family, path, &info, &why))
        return Fail(why);
    if (info.family != rel->family || info.release != rel->dllVer) {
        const vymmirror::Release* has = vymmirror::FindRelease(info.family, info.release);
        return Fail("fixture " + path + " stands in for " +
                    (has ? std::string(has->familyName) + " " + has->name
                         : std::string(1, info.family) + " release " + std::to_string(info.release)) +
                    ", not for " + rel->familyName + " " + rel->name);
    }
    bool db2 = rel->family == 'C' || rel->family == '2';
    std::string qual = o.ProcQual.empty() ? info.owner : o.ProcQual;
    if (std::string bad = vymmirror::OwnerProblem(rel->family, qual); !bad.empty())
        return Fail("--proc-qual: " + bad);
    if (qual != info.owner)
        std::fprintf(stderr, db2 ? "vym: warning: the fixture's packages are bound in %s, not in %s: its calls will "
                                   "be refused\n"
                                 : "vym: warning: the fixture's procedures belong to %s, not to %s: its calls will be "
                                   "refused\n",
                     info.owner.c_str(), qual.c_str());
    if (o.Description.size() >= sizeof r.Description)
        return Fail("the description is longer than " + std::to_string(sizeof r.Description - 1) + " characters");
    if (o.Qualifier.size() >= sizeof r.DBQualifier)
        return Fail("the qualifier is longer than " + std::to_string(sizeof r.DBQualifier - 1) + " characters");
    std::memcpy(r.Name, name.c_str(), name.size());
    std::memcpy(r.ConnectStr, conn.c_str(), conn.size());
    std::memcpy(r.Description, o.Description.c_str(), o.Description.size());
    std::memcpy(r.DBQualifier, o.Qualifier.c_str(), o.Qualifier.size());
    std::memcpy(r.StoredProcQual, qual.c_str(), qual.size());
    r.DBMSType = rel->family;
    r.DBAliasDBMSDLLVer = static_cast<uint16_t>(rel->dllVer);
    r.DBMSDecPoint = '.';
    r.StrDelim = '\'';
    r.PasswordRequired = 'N';
    if (int16_t rc = dss->DSSPutDBAlias(&r))
        return Fail("alias " + XfmShown(name) + " not stored: " + Reason(rc));
    std::printf("alias %s stored (%s %s, fixture %s, %s %s)\n", name.c_str(), rel->familyName, rel->name,
                path.c_str(), db2 ? "packages bound in" : "procedures of", qual.c_str());
    return kExitOk;
}

int ListAliases(DSS_PubFunc* dss)
{
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN handle = 0;
    int16_t rc = dss->GetAllDBAlias(&list, &handle);
    if (rc == DSS_NOT_FOUND) {
        std::printf("no aliases in the directory\n");
        return kExitOk;
    }
    if (rc)
        return Fail("the directory cannot be read: " + Reason(rc));
    // The description column as wide as its longest text, so that the
    // connections line up whatever the descriptions hold.
    std::vector<std::vector<std::string>> rows{{"NAME", "TYPE", "VER", "DESCRIPTION", "CONNECTION"}};
    for (const DSS_DBAliasRec* a = list; a; a = a->pNext)
        rows.push_back({a->Name, std::string(1, a->DBMSType ? a->DBMSType : ' '),
                        std::to_string(a->DBAliasDBMSDLLVer), a->Description, OdbcMaskSecrets(a->ConnectStr)});
    std::vector<int> widths{12, 4, 3, 0};
    for (const auto& row : rows)
        for (size_t i = 0; i < widths.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    for (const auto& row : rows)
        Table{false, widths}.Row(row);
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    if (rdb && rdb->RDBFreeMem)
        rdb->RDBFreeMem(handle);
    return kExitOk;
}

int RemoveAlias(DSS_PubFunc* dss, const std::string& given)
{
    // Names with control characters are not refused here: one stored by an
    // earlier release can still be removed.
    std::string name = AliasName(given);
    if (name.empty() || name.size() > kNameBytes)
        return Fail("alias " + XfmShown(name) + " is not in the directory (names have 1 to " +
                    std::to_string(kNameBytes) + " bytes)");
    int16_t rc = dss->DSSDelDBAlias(name.c_str());
    if (rc == DSS_NOT_FOUND)
        return Fail("alias " + XfmShown(name) + " is not in the directory");
    if (rc)
        return Fail("alias " + XfmShown(name) + " not removed: " + Reason(rc));
    std::printf("alias %s removed\n", XfmShown(name).c_str());
    return kExitOk;
}

// Starts the environment, runs `body` with the directory and stops again.
template <class Body>
int WithDirectory(const std::string& home, Body body)
{
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    DSS_PubFunc* dss = Directory();
    int rc = dss ? body(dss) : Fail("the directory service is not available");
    VymEnvStop();
    return rc;
}

const VymCommands g_aliasCommands({"alias"}, [](CLI::App& app, VymCliContext& ctx) {
    auto opts = std::make_shared<AliasOpts>();
    CLI::App* alias = app.add_subcommand("alias", "Maintain the DB aliases of the directory");
    alias->require_subcommand(1);

    CLI::App* add = alias->add_subcommand("add", "Store an ODBC alias, or an alias on a catalog fixture");
    VymName(add->add_option("name", opts->Name, "Alias name, 1 to 12 bytes (kept in upper case)"))->required();
    CLI::Option* odbc =
        VymText(add->add_option("--odbc", opts->Odbc, "ODBC connection string (give its password with a --password flag)"));
    CLI::Option* fixture = VymInputFile(add->add_option("--fixture", opts->Fixture, "Catalog fixture (vym fixture mirror)"), VymKind::Database);
    CLI::Option* family = VymName(add->add_option("--dbms", opts->Family, "With --fixture: oracle, sqlserver, sybase, informix, db2udb, db2mvs"));
    CLI::Option* release = VymName(add->add_option("--release", opts->Release, "With --fixture: the release (9.2.0, 2000, ...)"));
    CLI::Option* qual = VymName(add->add_option("--proc-qual", opts->ProcQual,
                                                "With --fixture: owner of the catalog procedures (default the fixture's)"));
    odbc->excludes(fixture);
    fixture->needs(family)->needs(release);
    family->needs(fixture);
    release->needs(fixture);
    qual->needs(fixture);
    VymText(add->add_option("--description", opts->Description, "Description (at most 128 characters)"));
    VymName(add->add_option("--qualifier", opts->Qualifier, "Database qualifier (at most 64 characters)"));
    CLI::Option* ask = add->add_flag("-p,--password", opts->PromptPassword,
                                     "Ask for the password on the terminal, without echo");
    CLI::Option* in = add->add_flag("--password-stdin", opts->StdinPassword,
                                    "Read the password from the first line of standard input");
    CLI::Option* env = VymName(add->add_option("--password-env", opts->EnvPassword,
                                               "Take the password from the environment variable NAME"));
    add->add_flag("--force", opts->Force, "Replace an alias of the same name");
    ask->excludes(in)->excludes(env);
    in->excludes(env);
    add->callback([&ctx, opts, env, odbc, fixture] {
        opts->EnvGiven = env->count() > 0;
        if (fixture->count() > 0 && (opts->PromptPassword || opts->StdinPassword || opts->EnvGiven)) {
            ctx.exitCode = Fail("an alias on a fixture has no password");
            return;
        }
        bool onFixture = fixture->count() > 0;
        if (odbc->count() == 0 && !onFixture) {
            ctx.exitCode = Fail("--odbc or --fixture is needed");
            return;
        }
        ctx.exitCode = WithDirectory(ctx.home, [&](DSS_PubFunc* dss) {
            return onFixture ? AddFixtureAlias(dss, *opts) : AddAlias(dss, *opts);
        });
        Wipe(opts->Odbc);   // may hold a password given on the command line
    });

    alias->add_subcommand("list", "List the aliases (passwords shown as ********)")->callback([&ctx] {
        ctx.exitCode = WithDirectory(ctx.home, ListAliases);
    });

    CLI::App* remove = alias->add_subcommand("remove", "Remove an alias");
    VymName(remove->add_option("name", opts->Name, "Alias name"))->required();
    remove->callback([&ctx, opts] {
        ctx.exitCode = WithDirectory(ctx.home, [&](DSS_PubFunc* dss) { return RemoveAlias(dss, opts->Name); });
    });
});

}  // namespace

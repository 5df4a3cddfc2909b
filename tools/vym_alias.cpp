// vym_alias - the DB aliases of the directory: vym alias add | list | remove.
#include "vymcli.h"
#include "vymhost.h"

#include "dssvec.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct AliasOpts {
    std::string Name;
    std::string Odbc;
    std::string Description;
    std::string Qualifier;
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
    if (td && td->Edata.ErrMsg[0])
        return td->Edata.ErrMsg;
    if (td && td->Edata.Token1[0])
        return td->Edata.Token1;
    return "code " + std::to_string(rc);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "vym: %s\n", message.c_str());
    return kExitFault;
}

// Alias names are kept in upper case, as catalog services looks them up.
std::string AliasName(std::string name)
{
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// ---- ODBC connection strings --------------------------------------------------

// One "key=value" attribute of a connection string; a value may be enclosed
// in braces, inside which "}}" stands for '}' and ';' does not end it.
struct Attr {
    size_t KeyBegin, KeyEnd;     // the key, blanks trimmed
    size_t ValBegin, ValEnd;     // the value as written, braces included
};

// Splits `s` into attributes; false when a brace is not closed.
bool SplitAttrs(const std::string& s, std::vector<Attr>* out)
{
    size_t i = 0;
    while (i < s.size()) {
        size_t eq = s.find('=', i), semi = s.find(';', i);
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            i = semi == std::string::npos ? s.size() : semi + 1;   // no value: passed over
            continue;
        }
        Attr a{i, eq, eq + 1, eq + 1};
        while (a.KeyBegin < a.KeyEnd && s[a.KeyBegin] == ' ')
            ++a.KeyBegin;
        while (a.KeyEnd > a.KeyBegin && s[a.KeyEnd - 1] == ' ')
            --a.KeyEnd;
        size_t v = eq + 1;
        while (v < s.size() && s[v] == ' ')
            ++v;
        if (v < s.size() && s[v] == '{') {
            size_t j = v + 1;
            for (;; ++j) {
                if (j >= s.size())
                    return false;
                if (s[j] == '}' && j + 1 < s.size() && s[j + 1] == '}')
                    ++j;
                else if (s[j] == '}')
                    break;
            }
            a.ValEnd = j + 1;
            i = s.find(';', a.ValEnd);
        } else {
            i = s.find(';', v);
            a.ValEnd = i == std::string::npos ? s.size() : i;
        }
        out->push_back(a);
        i = i == std::string::npos ? s.size() : i + 1;
    }
    return true;
}

bool IsSecretKey(const std::string& key)
{
    std::string lower;
    for (char c : key)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "pwd" || lower == "password";
}

// The connection string with every password value shown as "********".
std::string MaskSecrets(const std::string& s)
{
    std::vector<Attr> attrs;
    if (!SplitAttrs(s, &attrs))
        return "********";   // cannot tell where a password would end
    std::string out;
    size_t from = 0;
    for (const Attr& a : attrs) {
        if (!IsSecretKey(s.substr(a.KeyBegin, a.KeyEnd - a.KeyBegin)))
            continue;
        out += s.substr(from, a.ValBegin - from) + "********";
        from = a.ValEnd;
    }
    return out + s.substr(from);
}

// ---- commands --------------------------------------------------------------

int AddAlias(DSS_PubFunc* dss, const AliasOpts& o)
{
    std::string name = AliasName(o.Name);
    DSS_DBAliasRec r{};
    if (name.empty())
        return Fail("an alias needs a name");
    if (name.size() >= sizeof r.Name)
        return Fail("alias name " + name + " is longer than " + std::to_string(sizeof r.Name - 1) + " characters");
    if (o.Odbc.empty())
        return Fail("--odbc needs a connection string");
    if (o.Odbc.size() >= sizeof r.ConnectStr)
        return Fail("the connection string is longer than " + std::to_string(sizeof r.ConnectStr - 1) +
                    " characters");
    std::vector<Attr> attrs;
    if (!SplitAttrs(o.Odbc, &attrs))
        return Fail("the connection string has a '{' that is not closed");
    if (o.Description.size() >= sizeof r.Description)
        return Fail("the description is longer than " + std::to_string(sizeof r.Description - 1) + " characters");
    if (o.Qualifier.size() >= sizeof r.DBQualifier)
        return Fail("the qualifier is longer than " + std::to_string(sizeof r.DBQualifier - 1) + " characters");
    std::memcpy(r.Name, name.c_str(), name.size());
    std::memcpy(r.ConnectStr, o.Odbc.c_str(), o.Odbc.size());
    std::memcpy(r.Description, o.Description.c_str(), o.Description.size());
    std::memcpy(r.DBQualifier, o.Qualifier.c_str(), o.Qualifier.size());
    r.DBMSType = DBMS_ODBC;
    r.DBAliasDBMSDLLVer = DBMSDLLVER_ODBC;
    r.DBMSDecPoint = '.';
    r.StrDelim = '\'';
    r.PasswordRequired = 'N';
    int16_t rc = dss->DSSPutDBAlias(&r);
    std::memset(r.ConnectStr, 0, sizeof r.ConnectStr);
    if (rc)
        return Fail("alias " + name + " not stored: " + Reason(rc));
    std::printf("alias %s stored\n", name.c_str());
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
    std::printf("%-12s  %-4s  %-3s  %-30s  %s\n", "NAME", "TYPE", "VER", "DESCRIPTION", "CONNECTION");
    for (const DSS_DBAliasRec* a = list; a; a = a->pNext)
        std::printf("%-12s  %-4c  %-3u  %-30s  %s\n", a->Name, a->DBMSType ? a->DBMSType : ' ',
                    static_cast<unsigned>(a->DBAliasDBMSDLLVer), a->Description,
                    MaskSecrets(a->ConnectStr).c_str());
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    if (rdb && rdb->RDBFreeMem)
        rdb->RDBFreeMem(handle);
    return kExitOk;
}

int RemoveAlias(DSS_PubFunc* dss, const std::string& given)
{
    std::string name = AliasName(given);
    if (name.empty() || name.size() >= sizeof(DSS_DBAliasRec::Name))
        return Fail("alias " + name + " is not in the directory (names have 1 to 12 characters)");
    int16_t rc = dss->DSSDelDBAlias(name.c_str());
    if (rc == DSS_NOT_FOUND)
        return Fail("alias " + name + " is not in the directory");
    if (rc)
        return Fail("alias " + name + " not removed: " + Reason(rc));
    std::printf("alias %s removed\n", name.c_str());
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

const VymCommands g_aliasCommands([](CLI::App& app, VymCliContext& ctx) {
    auto opts = std::make_shared<AliasOpts>();
    CLI::App* alias = app.add_subcommand("alias", "Maintain the DB aliases of the directory");
    alias->require_subcommand(1);

    CLI::App* add = alias->add_subcommand("add", "Store (or replace) an ODBC alias");
    add->add_option("name", opts->Name, "Alias name, 1 to 12 characters (kept in upper case)")->required();
    add->add_option("--odbc", opts->Odbc, "ODBC connection string")->required();
    add->add_option("--description", opts->Description, "Description (at most 128 characters)");
    add->add_option("--qualifier", opts->Qualifier, "Database qualifier (at most 64 characters)");
    add->callback([&ctx, opts] {
        ctx.exitCode = WithDirectory(ctx.home, [&](DSS_PubFunc* dss) { return AddAlias(dss, *opts); });
    });

    alias->add_subcommand("list", "List the aliases (passwords shown as ********)")->callback([&ctx] {
        ctx.exitCode = WithDirectory(ctx.home, ListAliases);
    });

    CLI::App* remove = alias->add_subcommand("remove", "Remove an alias");
    remove->add_option("name", opts->Name, "Alias name")->required();
    remove->callback([&ctx, opts] {
        ctx.exitCode = WithDirectory(ctx.home, [&](DSS_PubFunc* dss) { return RemoveAlias(dss, opts->Name); });
    });
});

}  // namespace

// vym_css - catalog services from the command line: `vym catalog start`
// starts the environment and catalog services (after the relational
// services, which the environment starts itself), shows the state of catalog
// services' anchor and stops again; `vym catalog tables` lists the tables,
// views, aliases and synonyms of a DB alias through its catalog driver.
#include "vymcli.h"
#include "vymhost.h"

#include "../catalog/core/cssint.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

const CSS_DescBlk* CatalogAnchor()
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    void* anchor = nullptr;
    env->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    return static_cast<const CSS_DescBlk*>(anchor);
}

const s_RDBCB* RelationalAnchor()
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    void* anchor = nullptr;
    env->EnvGetCompDB(0, KQT_COMP_RDB, &anchor);
    return static_cast<const s_RDBCB*>(anchor);
}

int CmdCatalogStart(const std::string& home)
{
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0) {
        std::fprintf(stderr, "vym: %s\n", VymLastError());
        VymEnvStop();
        return kExitFault;
    }
    const CSS_DescBlk* a = CatalogAnchor();
    const s_RDBCB* rdb = RelationalAnchor();
    int rc = kExitOk;
    if (!a) {
        std::fprintf(stderr, "vym: catalog services started without an anchor\n");
        rc = kExitFault;
    } else {
        std::printf("catalog services RXvCSS00 (component %d): running\n", KQT_COMP_CSS);
        std::printf("  cache instance: %d\n", a->CacheInstance);
        std::printf("  relational services: %s\n",
                    rdb && rdb->CSSActive ? "catalog services active" : "catalog services not active");
    }
    VymCompStop(KQT_COMP_CSS);
    VymEnvStop();
    std::printf("catalog services stopped\n");
    return rc;
}

struct TablesOpts {
    std::string Alias;
    std::string Creator = "%";
    std::string Name = "%";
    bool Tsv = false;
};

// Why a catalog operation failed: its code, the message of the code in the
// error area and the insert text.
std::string CatalogReason(int16_t rc)
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    ENV_ThrdDesc* td = env->EnvGetTLS();
    const int32_t code = td && td->Edata.ExtCode ? td->Edata.ExtCode : rc;
    const char* text = nullptr;
    std::string out = "code " + std::to_string(code);
    if (err->ErrGetMsgText(KQT_COMP_CSS, code, nullptr, &text) == 0 && text)
        out += " " + std::string(text);
    if (td && td->Edata.Token1[0])
        out += " (" + std::string(td->Edata.Token1) + ")";
    return out;
}

const char* TypeName(char type)
{
    switch (type) {
    case 'T': return "TABLE";
    case 'V': return "VIEW";
    case 'A': return "ALIAS";
    case 'S': return "SYNONYM";
    default: return "OTHER";
    }
}

int PrintTables(const TablesOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    if (int16_t rc = css->pCSSInitAllDBAlias()) {
        std::fprintf(stderr, "vym: the DB aliases cannot be loaded: %s\n", CatalogReason(rc).c_str());
        return kExitFault;
    }
    // Alias names are kept in upper case.
    std::string alias = o.Alias;
    for (char& c : alias)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s_CSSTblList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t all = 0xF;
    if (int16_t rc = css->pCSSTblList(alias.c_str(), o.Creator.c_str(), o.Name.c_str(), all, 0, &list, &mem)) {
        std::fprintf(stderr, "vym: the tables of %s cannot be listed: %s\n", alias.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    if (o.Tsv)
        std::printf("CREATOR\tNAME\tTYPE\n");
    else
        std::printf("%-30s  %-30s  %s\n", "CREATOR", "NAME", "TYPE");
    for (const s_CSSTblList* e = list; e; e = e->pNext) {
        if (o.Tsv)
            std::printf("%s\t%s\t%s\n", e->TblCreator, e->TblName, TypeName(e->TblType));
        else
            std::printf("%-30s  %-30s  %s\n", e->TblCreator, e->TblName, TypeName(e->TblType));
    }
    static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    return kExitOk;
}

int CmdCatalogTables(const std::string& home, const TablesOpts& o)
{
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    int rc = kExitFault;
    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0)
        std::fprintf(stderr, "vym: %s\n", VymLastError());
    else
        rc = PrintTables(o);
    VymEnvStop();
    return rc;
}

const VymCommands g_catalogCommands([](CLI::App& app, VymCliContext& ctx) {
    CLI::App* catalog = app.add_subcommand("catalog", "Catalog services");
    catalog->require_subcommand(1);
    catalog->add_subcommand("start", "Start catalog services, show its cache instance and stop it")
        ->callback([&ctx] { ctx.exitCode = CmdCatalogStart(ctx.home); });
    static TablesOpts tables;
    CLI::App* list = catalog->add_subcommand("tables", "List the tables, views, aliases and synonyms of a DB alias");
    list->add_option("ALIAS", tables.Alias, "the DB alias")->required();
    list->add_option("CREATOR_PATTERN", tables.Creator, "creators to list (LIKE pattern, default %)");
    list->add_option("NAME_PATTERN", tables.Name, "names to list (LIKE pattern, default %)");
    list->add_flag("--tsv", tables.Tsv, "tab-separated, with a header line");
    list->callback([&ctx] { ctx.exitCode = CmdCatalogTables(ctx.home, tables); });
});

}  // namespace

// vym_css - catalog services from the command line: `vym catalog start`
// starts the environment and catalog services (after the relational
// services, which the environment starts itself), shows the state of catalog
// services' anchor and stops again; `vym catalog tables` lists the tables,
// views, aliases and synonyms of a DB alias through its catalog driver.
#include "vymcli.h"
#include "vymhost.h"

#include "../catalog/core/cssint.h"
#include "../catalog/core/cssrel.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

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

// ---- vym catalog rels ------------------------------------------------------------
// The relationships of one table with the tables of its alias, each from the
// table's point of view (parent, dependent or both: self), with the type,
// the delete rule and the dependent and parent key columns.
struct RelsOpts {
    std::string Alias;
    std::string Table;   // CREATOR.NAME
    bool Tsv = false;
};

struct RelRow {
    std::string Name, Role, Other, Type, Rule, DepCols, ParCols;
};

std::string KeyColumns(const s_RDBRelIntColList* l)
{
    std::string out;
    for (int i = 0; l && i < l->NumCols; ++i) {
        const s_RDBRelIntColEntry& c = l->Col[i];
        out += (i ? "," : "") + std::string(c.pColName ? c.pColName : "");
    }
    return out;
}

// Every relationship between the table and `other`, appended to `rows`; 0,
// or the code of a failure other than "none".
int16_t CollectRels(CSS_PubFunc* css, const std::string& alias, const std::string& cid, const std::string& tbl,
                    const char* otherCid, const char* otherTbl, std::vector<RelRow>* rows)
{
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    int16_t rc = css->pCSSRelKeys(alias.c_str(), cid.c_str(), tbl.c_str(), alias.c_str(), otherCid, otherTbl, 0, 1,
                                  &list, &mem);
    if (rc == CSSERR_FK_NOT_FOUND)
        return 0;
    if (rc != 0)
        return rc;
    const bool self = cid == otherCid && tbl == otherTbl;
    for (const s_CSSRelListEnt* e = list->pFirst; e; e = e->pNext) {
        RelRow r;
        r.Name = e->pRelName ? e->pRelName : "";
        r.Role = self ? "self" : e->ReverseRel ? "dependent" : "parent";
        r.Other = alias + "." + otherCid + "." + otherTbl;
        r.Type = std::string(1, e->Type ? e->Type : '-');
        r.Rule = e->DeleteRule ? std::string(1, static_cast<char>(e->DeleteRule)) : "-";
        r.DepCols = KeyColumns(e->Rel.pDepCols);
        r.ParCols = KeyColumns(e->Rel.pParCols);
        rows->push_back(r);
    }
    static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    return 0;
}

int PrintRels(const RelsOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    const size_t dot = o.Table.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == o.Table.size()) {
        std::fprintf(stderr, "vym: name the table as CREATOR.NAME: %s\n", o.Table.c_str());
        return kExitFault;
    }
    const std::string cid = o.Table.substr(0, dot), tbl = o.Table.substr(dot + 1);
    if (int16_t rc = css->pCSSInitAllDBAlias()) {
        std::fprintf(stderr, "vym: the DB aliases cannot be loaded: %s\n", CatalogReason(rc).c_str());
        return kExitFault;
    }
    std::string alias = o.Alias;
    for (char& c : alias)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s_CSSTblList* tables = nullptr;
    KQT_HRTN tmem = 0;
    const int16_t tablesOnly = 0x1;
    if (int16_t rc = css->pCSSTblList(alias.c_str(), "%", "%", tablesOnly, 0, &tables, &tmem)) {
        std::fprintf(stderr, "vym: the tables of %s cannot be listed: %s\n", alias.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    std::vector<RelRow> rows;
    int16_t rc = 0;
    for (const s_CSSTblList* t = tables; t && rc == 0; t = t->pNext)
        rc = CollectRels(css, alias, cid, tbl, t->TblCreator, t->TblName, &rows);
    const std::string reason = rc ? CatalogReason(rc) : "";
    static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(tmem);
    if (rc != 0) {
        std::fprintf(stderr, "vym: the relationships of %s.%s cannot be listed: %s\n", alias.c_str(),
                     o.Table.c_str(), reason.c_str());
        return kExitFault;
    }
    if (o.Tsv)
        std::printf("RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n");
    else
        std::printf("%-24s  %-9s  %-36s  %-4s  %-6s  %s\n", "RELATIONSHIP", "ROLE", "OTHER", "TYPE", "DELETE",
                    "KEY (DEPENDENT -> PARENT)");
    for (const RelRow& r : rows) {
        if (o.Tsv)
            std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", r.Name.c_str(), r.Role.c_str(), r.Other.c_str(), r.Type.c_str(),
                        r.Rule.c_str(), r.DepCols.c_str(), r.ParCols.c_str());
        else
            std::printf("%-24s  %-9s  %-36s  %-4s  %-6s  %s -> %s\n", r.Name.c_str(), r.Role.c_str(), r.Other.c_str(),
                        r.Type.c_str(), r.Rule.c_str(), r.DepCols.c_str(), r.ParCols.c_str());
    }
    return kExitOk;
}

int CmdCatalogRels(const std::string& home, const RelsOpts& o)
{
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    int rc = kExitFault;
    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0)
        std::fprintf(stderr, "vym: %s\n", VymLastError());
    else
        rc = PrintRels(o);
    VymEnvStop();
    return rc;
}

void AddRelsCommand(CLI::App* catalog, VymCliContext& ctx)
{
    static RelsOpts rels;
    CLI::App* cmd = catalog->add_subcommand("rels", "List the relationships of a table with the tables of its alias");
    cmd->add_option("ALIAS", rels.Alias, "the DB alias")->required();
    cmd->add_option("TABLE", rels.Table, "the table, as CREATOR.NAME")->required();
    cmd->add_flag("--tsv", rels.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx] { ctx.exitCode = CmdCatalogRels(ctx.home, rels); });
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
    AddRelsCommand(catalog, ctx);
});

}  // namespace

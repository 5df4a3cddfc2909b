// vym_css - catalog services from the command line: `vym catalog start`
// starts the environment and catalog services (after the relational
// services, which the environment starts itself), shows the state of catalog
// services' anchor and stops again; `vym catalog tables` lists the tables,
// views, aliases and synonyms of a DB alias through its catalog driver;
// `vym catalog columns|keys|indexes ALIAS CREATOR.NAME` show the columns,
// the primary key and the indexes of one table or view; `vym catalog rels
// ALIAS CREATOR.NAME` the relationships of a table with their key columns.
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

// Runs `print` with the environment and catalog services started, and stops
// them again; the exit code of `print`, or why they did not start.
template <class Print>
int WithCatalog(const std::string& home, Print print)
{
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    int rc = kExitFault;
    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0)
        std::fprintf(stderr, "vym: %s\n", VymLastError());
    else
        rc = print();
    VymEnvStop();
    return rc;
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

// Alias names are kept in upper case.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The directory's DB aliases in the catalog cache, or the failure reported.
bool AliasesLoaded(CSS_PubFunc* css)
{
    if (int16_t rc = css->pCSSInitAllDBAlias()) {
        std::fprintf(stderr, "vym: the DB aliases cannot be loaded: %s\n", CatalogReason(rc).c_str());
        return false;
    }
    return true;
}

int PrintTables(const TablesOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    if (!AliasesLoaded(css))
        return kExitFault;
    const std::string alias = Upper(o.Alias);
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
    return WithCatalog(home, [&] { return PrintTables(o); });
}

// ---- columns, keys and indexes of one table --------------------------------------------

struct TableOpts {
    std::string Alias;
    std::string Table;   // CREATOR.NAME (NAME alone: no creator)
    bool Tsv = false;
};

// Prints rows as tab-separated values or in columns of the widths given.
struct Table {
    bool Tsv;
    std::vector<int> Widths;
    void Row(const std::vector<std::string>& cells) const
    {
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                line += Tsv ? "\t" : "  ";
            std::string cell = cells[i];
            if (!Tsv && i + 1 < cells.size() && static_cast<int>(cell.size()) < Widths[i])
                cell.resize(static_cast<size_t>(Widths[i]), ' ');
            line += cell;
        }
        std::printf("%s\n", line.c_str());
    }
};

// The handle of CREATOR.NAME in the alias, or the failure reported.
bool TableHandle(const TableOpts& o, RDB_TblDef* h)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    if (!AliasesLoaded(css))
        return false;
    const size_t dot = o.Table.find('.');
    const std::string creator = dot == std::string::npos ? "" : o.Table.substr(0, dot);
    const std::string name = dot == std::string::npos ? o.Table : o.Table.substr(dot + 1);
    const std::string alias = Upper(o.Alias);
    if (int16_t rc = css->pCSSGetTblHandle(alias.c_str(), creator.c_str(), name.c_str(), h)) {
        std::fprintf(stderr, "vym: %s.%s cannot be found in %s: %s\n", creator.c_str(), name.c_str(), alias.c_str(),
                     CatalogReason(rc).c_str());
        return false;
    }
    return true;
}

const char* ClassName(uint8_t cls)
{
    switch (cls) {
    case 1: return "CHAR";
    case 2: return "BINARY";
    case 3: return "VARCHAR";
    case 4: return "VARBINARY";
    case 5: return "BIT";
    case 6: return "NUMERIC";
    case 7: return "DATETIME";
    case 8: return "INTERVAL";
    case 9: return "LOB";
    default: return "OTHER";
    }
}

// The key position of each key column, by sunk name (0: not in the key).
int KeySeqOf(const s_CSSPK& pk, const char* name)
{
    for (int i = 0; i < pk.NumCols && i < CSS_MAX_KEY_COLS; ++i)
        if (pk.Col[i].pColName == name)
            return i + 1;
    return 0;
}

int PrintColumns(const TableOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    RDB_TblDef h{};
    if (!TableHandle(o, &h))
        return kExitFault;
    RDB_ColList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSTblCols(&h, &list, &mem)) {
        std::fprintf(stderr, "vym: the columns of %s cannot be listed: %s\n", o.Table.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    s_CSSPK pk{};
    const int16_t keyRc = css->pCSSTblPK(&h, &pk, 0);
    if (keyRc != 0)
        pk = s_CSSPK{};
    Table t{o.Tsv, {30, 9, 7, 10, 9, 5, 8}};
    t.Row({"NAME", "TYPE", "NATIVE", "LENGTH", "PRECISION", "SCALE", "NULLABLE", "KEYSEQ"});
    for (int i = 0; i < list->NumCols; ++i) {
        const RDB_ColDef& c = list->Col[i].ColDef;
        const int seq = KeySeqOf(pk, c.pColName);
        t.Row({c.pColName, ClassName(c.Class), std::to_string(c.DBMSIntType), std::to_string(c.Len),
               std::to_string(c.Precision), std::to_string(c.Scale), c.Nullable ? "YES" : "NO",
               seq ? std::to_string(seq) : ""});
    }
    rdb->RDBFreeMem(mem);
    return kExitOk;
}

int PrintKeys(const TableOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    RDB_TblDef h{};
    if (!TableHandle(o, &h))
        return kExitFault;
    s_CSSPK pk{};
    const int16_t rc = css->pCSSTblPK(&h, &pk, 1);
    if (rc != 0 && rc != CSSERR_PK_NOT_FOUND) {
        std::fprintf(stderr, "vym: the primary key of %s cannot be read: %s\n", o.Table.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    Table t{o.Tsv, {6, 30, 30}};
    t.Row({"KEYSEQ", "COLUMN", "KEYNAME", "SOURCE"});
    const char* source = pk.Type == 'P' ? (pk.Generic ? "DIRECTORY*" : "DIRECTORY") : "DBMS";
    for (int i = 0; rc == 0 && i < pk.NumCols && i < CSS_MAX_KEY_COLS; ++i)
        t.Row({std::to_string(i + 1), pk.Col[i].pColName, pk.pPKName ? pk.pPKName : "", source});
    if (rc != 0 && !o.Tsv)
        std::printf("(no primary key)\n");
    return kExitOk;
}

int PrintIndexes(const TableOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    RDB_TblDef h{};
    if (!TableHandle(o, &h))
        return kExitFault;
    s_CSSIndexList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSTblIndexes(&h, ' ', &list, &mem)) {
        std::fprintf(stderr, "vym: the indexes of %s cannot be listed: %s\n", o.Table.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    Table t{o.Tsv, {30, 6}};
    t.Row({"NAME", "UNIQUE", "COLUMNS"});
    for (const s_CSSIndexList* e = list; e; e = e->pNext) {
        std::string cols;
        for (int i = 0; i < e->NumCols; ++i)
            cols += std::string(i ? "," : "") + e->Col[i].pColName + (e->Col[i].Ordering == 'D' ? " DESC" : " ASC");
        t.Row({e->pIndexName, e->UniqueFlag ? "YES" : "NO", cols});
    }
    if (mem)
        rdb->RDBFreeMem(mem);
    return kExitOk;
}

int CmdCatalogTable(const std::string& home, const TableOpts& o, int (*print)(const TableOpts&))
{
    return WithCatalog(home, [&] { return print(o); });
}

void AddTableCommand(CLI::App* catalog, VymCliContext& ctx, const char* name, const char* what,
                     int (*print)(const TableOpts&))
{
    static TableOpts opts[3];
    static int used = 0;
    TableOpts& o = opts[used++];
    CLI::App* cmd = catalog->add_subcommand(name, what);
    cmd->add_option("ALIAS", o.Alias, "the DB alias")->required();
    cmd->add_option("TABLE", o.Table, "the table or view: CREATOR.NAME")->required();
    cmd->add_flag("--tsv", o.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx, &o, print] { ctx.exitCode = CmdCatalogTable(ctx.home, o, print); });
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
    if (!AliasesLoaded(css))
        return kExitFault;
    const std::string alias = Upper(o.Alias);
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
    return WithCatalog(home, [&] { return PrintRels(o); });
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
    AddTableCommand(catalog, ctx, "columns",
                    "List the columns of a table or view: name, generic and native type, length, precision, scale, "
                    "nullable, key sequence",
                    PrintColumns);
    AddTableCommand(catalog, ctx, "keys", "List the primary key columns of a table or view in key order", PrintKeys);
    AddTableCommand(catalog, ctx, "indexes", "List the indexes of a table or view with their columns", PrintIndexes);
    AddRelsCommand(catalog, ctx);
});

}  // namespace

// vym_css - catalog services from the command line: `vym catalog start`
// starts the environment and catalog services (after the relational
// services, which the environment starts itself), shows the state of catalog
// services' anchor and stops again; `vym catalog tables` lists the tables,
// views, aliases and synonyms of a DB alias through its catalog driver;
// `vym catalog columns|keys|indexes ALIAS CREATOR.NAME` show the columns,
// the primary key and the indexes of one table or view. The relationship
// commands are in vym_cssrel.
#include "vymcli.h"
#include "vymcss.h"
#include "vymhost.h"
#include "rdbchars.h"

#include "../catalog/core/cssint.h"
#include "../catalog/core/cssrel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

void AddCatalogViewCommand(CLI::App* catalog, VymCliContext& ctx);   // vym_cssview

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

// A listed name of the catalog's full width may be the cut beginning of a
// longer one: it is whole when a list with it as the pattern finds it.
bool NameWasCut(CSS_PubFunc* css, const std::string& alias, const s_CSSTblList& e)
{
    if (std::strlen(e.TblName) < kNameMax)
        return false;
    s_CSSTblList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc =
        css->pCSSTblList(alias.c_str(), e.TblCreator[0] ? e.TblCreator : "%", e.TblName, 0xF, 0, &list, &mem);
    bool found = false;
    for (const s_CSSTblList* x = rc == 0 ? list : nullptr; x; x = x->pNext)
        found = found || std::strcmp(x->TblName, e.TblName) == 0;
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    return !found;
}

// Nothing found: an empty list rather than a failure.
bool NoneFound(int16_t rc) { return rc == CSSERR_CACHENOTFND || rc == CSSERR_TBL_NOT_FOUND; }

int PrintTables(const TablesOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias))
        return kExitFault;
    s_CSSTblList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t all = 0xF;
    const int16_t rc = css->pCSSTblList(alias.c_str(), o.Creator.c_str(), o.Name.c_str(), all, 0, &list, &mem);
    if (rc != 0 && !NoneFound(rc)) {
        std::fprintf(stderr, "vym: the tables of %s cannot be listed: %s\n", alias.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    Table t{o.Tsv, {30, 30}};
    t.Row({"CREATOR", "NAME", "TYPE"});
    bool cut = false;
    for (const s_CSSTblList* e = rc == 0 ? list : nullptr; e; e = e->pNext) {
        const bool eCut = NameWasCut(css, alias, *e);
        cut = cut || eCut;
        t.Row({e->TblCreator, std::string(e->TblName) + (eCut ? "..." : ""), TypeName(e->TblType)});
    }
    if (cut && !o.Tsv)
        std::printf("(a name ending in ... is longer than the %zu bytes a catalog name holds: cut)\n", kNameMax);
    if (mem)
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

// The handle of CREATOR.NAME in the alias, or the failure reported.
bool TableHandle(const TableOpts& o, RDB_TblDef* h)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    std::string creator, name;
    SplitTable(o.Table, &creator, &name);
    const std::string alias = Upper(o.Alias);
    if (!NameFits(creator) || !NameFits(name) || !AliasKnown(css, alias))
        return false;
    if (int16_t rc = css->pCSSGetTblHandle(alias.c_str(), creator.c_str(), name.c_str(), h)) {
        std::fprintf(stderr, "vym: %s.%s cannot be found in %s: %s\n", creator.c_str(), name.c_str(), alias.c_str(),
                     CatalogReason(rc).c_str());
        return false;
    }
    return true;
}

// A view whose keys and indexes ODBC does not give (7005): said after the
// header, not failed.
template <class Header>
bool ViewUnmapped(const RDB_TblDef& h, int16_t rc, bool tsv, Header header)
{
    if (rc != CSSERR_INFO_UNAVAIL || h.Type != 'V' || h.DBMSType != DBMS_ODBC)
        return false;
    header();
    std::fprintf(tsv ? stderr : stdout, "(not available for views through ODBC)\n");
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

// The columns of a column list (as catalog services presents it: long ones
// last) in the table's order: each one's index in the list and its number in
// the table; the list's own order and numbers when catalog services cannot
// number them.
std::vector<std::pair<int, int>> ColumnsInTableOrder(CSS_PubFunc* css, RDB_TblDef* h, int numCols)
{
    std::vector<std::pair<int, int>> order;
    for (int i = 0; i < numCols; ++i)
        order.emplace_back(i, i + 1);
    s_CSSColAttrReq req{};
    req.GetColNum = 1;
    s_CSSColAttr* attr = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc = css->pCSSColAttr(h, &req, &attr, &mem);
    if ((rc == 0 || rc == CSSWARN_ATTR_NOT_AVAIL) && attr && attr->ColNumAvail && attr->NumCols == numCols) {
        for (auto& [index, number] : order)
            number = attr->Col[index].ColNum + 1;
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    return order;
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
    // A table's key that cannot be read (a damaged key row) fails the list
    // as `keys` fails: without it, the list would show no key at all.
    if (keyRc != 0 && keyRc != CSSERR_PK_NOT_FOUND && keyRc != CSSERR_INFO_UNAVAIL && h.Type == 'T') {
        std::fprintf(stderr, "vym: the primary key of %s cannot be read: %s\n", o.Table.c_str(),
                     CatalogReason(keyRc).c_str());
        rdb->RDBFreeMem(mem);
        return kExitFault;
    }
    // A view's key that cannot be read (its text damaged, empty or naming
    // itself) leaves the list standing, its KEYSEQ empty, and is named.
    if (keyRc != 0 && keyRc != CSSERR_PK_NOT_FOUND && keyRc != CSSERR_INFO_UNAVAIL)
        std::fprintf(stderr, "vym: warning: the key of view %s cannot be read, KEYSEQ left empty: %s\n",
                     o.Table.c_str(), CatalogReason(keyRc).c_str());
    if (keyRc != 0)
        pk = s_CSSPK{};
    // NO: the column's number in the table, in whose order the list comes
    // (the cache gives long columns last).
    Table t{o.Tsv, {3, 30, 9, 7, 10, 9, 5, 8}};
    t.Row({"NO", "NAME", "TYPE", "NATIVE", "LENGTH", "PRECISION", "SCALE", "NULLABLE", "KEYSEQ"});
    for (const auto& [index, number] : ColumnsInTableOrder(css, &h, list->NumCols)) {
        const RDB_ColDef& c = list->Col[index].ColDef;
        const int seq = KeySeqOf(pk, c.pColName);
        // LENGTH: a character column's characters (its field holds their bytes).
        t.Row({std::to_string(number), c.pColName, ClassName(c.Class), std::to_string(c.DBMSIntType),
               std::to_string(RdbCharsOf(c)), std::to_string(c.Precision), std::to_string(c.Scale),
               c.Nullable ? "YES" : "NO", seq ? std::to_string(seq) : ""});
    }
    rdb->RDBFreeMem(mem);
    return kExitOk;
}

// The column names of an index, each with its order; an expression, which
// has no column name, as "(expression)".
std::string IndexColumns(const s_CSSIndexList& e)
{
    std::string cols;
    for (int i = 0; i < e.NumCols; ++i) {
        const char* name = e.Col[i].pColName && *e.Col[i].pColName ? e.Col[i].pColName : "(expression)";
        cols += std::string(i ? "," : "") + name + (e.Col[i].Ordering == 'D' ? " DESC" : " ASC");
    }
    return cols;
}

// Some ODBC drivers (SQLite's) number a key's columns in column order, not
// in the key's. Detected cheaply: a unique index over exactly the key's
// columns in another order; its name and its order, or empty.
std::string KeyOrderDoubt(CSS_PubFunc* css, RDB_TblDef* h, const s_CSSPK& pk)
{
    if (h->DBMSType != DBMS_ODBC || pk.Type == 'P' || pk.NumCols < 2)
        return "";
    s_CSSIndexList* list = nullptr;
    KQT_HRTN mem = 0;
    std::string doubt;
    const int16_t rc = css->pCSSTblIndexes(h, ' ', &list, &mem);
    for (const s_CSSIndexList* e = rc == 0 ? list : nullptr; e && doubt.empty(); e = e->pNext) {
        if (!e->UniqueFlag || e->PartialFlag || e->NumCols != pk.NumCols)
            continue;
        std::vector<std::string> key, idx;
        for (int i = 0; i < pk.NumCols && i < CSS_MAX_KEY_COLS; ++i) {
            key.emplace_back(pk.Col[i].pColName ? pk.Col[i].pColName : "");
            idx.emplace_back(e->Col[i].pColName ? e->Col[i].pColName : "");
        }
        if (key == idx)
            continue;
        std::vector<std::string> keySet = key, idxSet = idx;
        std::sort(keySet.begin(), keySet.end());
        std::sort(idxSet.begin(), idxSet.end());
        if (keySet != idxSet)
            continue;
        doubt = std::string(e->pIndexName ? e->pIndexName : "") + " holds them as ";
        for (size_t i = 0; i < idx.size(); ++i)
            doubt += (i ? ", " : "") + idx[i];
    }
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    return doubt;
}

int PrintKeys(const TableOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    RDB_TblDef h{};
    if (!TableHandle(o, &h))
        return kExitFault;
    s_CSSPK pk{};
    const int16_t rc = css->pCSSTblPK(&h, &pk, 1);
    Table t{o.Tsv, {6, 30, 30}};
    if (rc != 0 && rc != CSSERR_PK_NOT_FOUND) {
        if (!ViewUnmapped(h, rc, o.Tsv, [&] { t.Row({"KEYSEQ", "COLUMN", "KEYNAME", "SOURCE"}); })) {
            std::fprintf(stderr, "vym: the primary key of %s cannot be read: %s\n", o.Table.c_str(),
                         CatalogReason(rc).c_str());
            return kExitFault;
        }
        return kExitOk;
    }
    t.Row({"KEYSEQ", "COLUMN", "KEYNAME", "SOURCE"});
    const char* source = pk.Type == 'P' ? (pk.Generic ? "DIRECTORY*" : "DIRECTORY") : "DBMS";
    for (int i = 0; rc == 0 && i < pk.NumCols && i < CSS_MAX_KEY_COLS; ++i)
        t.Row({std::to_string(i + 1), pk.Col[i].pColName, pk.pPKName ? pk.pPKName : "", source});
    if (rc != 0 && !o.Tsv)
        std::printf("(no primary key)\n");
    const std::string doubt = rc == 0 ? KeyOrderDoubt(css, &h, pk) : "";
    if (!doubt.empty())
        std::fprintf(o.Tsv ? stderr : stdout,
                     "(key order in doubt: the unique index %s; this data source's ODBC driver may give a key's "
                     "columns in column order)\n",
                     doubt.c_str());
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
    Table t{o.Tsv, {30, 6}};
    auto header = [&] { t.Row({"NAME", "UNIQUE", "COLUMNS"}); };
    if (int16_t rc = css->pCSSTblIndexes(&h, ' ', &list, &mem)) {
        if (ViewUnmapped(h, rc, o.Tsv, header))
            return kExitOk;
        std::fprintf(stderr, "vym: the indexes of %s cannot be listed: %s\n", o.Table.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    header();
    for (const s_CSSIndexList* e = list; e; e = e->pNext) {
        // A key's index is unique; a view's index over part of a key is
        // partial, never unique: the columns it shows may repeat.
        const bool unique = e->UniqueFlag || e->PKIdx;
        t.Row({e->pIndexName, unique && e->PartialFlag ? "PARTIAL" : unique ? "YES" : "NO", IndexColumns(*e)});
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
    TableOpts& o = ctx.Keep<TableOpts>();
    CLI::App* cmd = catalog->add_subcommand(name, what);
    VymDeclare(cmd->add_option("ALIAS", o.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("TABLE", o.Table, "the table or view: CREATOR.NAME"), VymKind::Table)->required();
    cmd->add_flag("--tsv", o.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx, &o, print] { ctx.exitCode = CmdCatalogTable(ctx.home, o, print); });
}

const VymCommands g_catalogCommands({"catalog"}, [](CLI::App& app, VymCliContext& ctx) {
    CLI::App* catalog = app.add_subcommand("catalog", "Catalog services");
    catalog->require_subcommand(1);
    catalog->add_subcommand("start", "Start catalog services, show its cache instance and stop it")
        ->callback([&ctx] { ctx.exitCode = CmdCatalogStart(ctx.home); });
    TablesOpts& tables = ctx.Keep<TablesOpts>();
    CLI::App* list = catalog->add_subcommand("tables", "List the tables, views, aliases and synonyms of a DB alias");
    VymDeclare(list->add_option("ALIAS", tables.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(list->add_option("CREATOR_PATTERN", tables.Creator, "creators to list (LIKE pattern, default %)"), VymKind::Pattern);
    VymDeclare(list->add_option("NAME_PATTERN", tables.Name, "names to list (LIKE pattern, default %)"), VymKind::Pattern);
    list->add_flag("--tsv", tables.Tsv, "tab-separated, with a header line");
    list->callback([&ctx, &tables] { ctx.exitCode = CmdCatalogTables(ctx.home, tables); });
    AddTableCommand(catalog, ctx, "columns",
                    "List the columns of a table or view: name, generic and native type, length, precision, scale, "
                    "nullable, key sequence",
                    PrintColumns);
    AddTableCommand(catalog, ctx, "keys", "List the primary key columns of a table or view in key order", PrintKeys);
    AddTableCommand(catalog, ctx, "indexes", "List the indexes of a table or view with their columns", PrintIndexes);
    AddCatalogObjectCommands(catalog, ctx);
    VymAddCatalogRelCommands(catalog, ctx);
    VymAddCatalogDeps(catalog, ctx);
    VymAddCatalogDdl(catalog, ctx);
    AddCatalogViewCommand(catalog, ctx);
    VymAddCatalogSpaceCommands(catalog, ctx);
    VymAddCatalogCidCommands(catalog, ctx);
});

}  // namespace

// Whether CREATOR.NAME of `alias` is in the catalog (the relationship commands
// ask before they walk from a table); the failure reported when not.
bool VymTableKnown(const std::string& alias, const std::string& table)
{
    RDB_TblDef h{};
    return TableHandle({alias, table, false}, &h);
}

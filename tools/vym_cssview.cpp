// vym_cssview - `vym catalog view ALIAS CREATOR.NAME [--tsv]`: what catalog
// services learn by mapping a view onto its base tables: whether rows can be
// updated, inserted and deleted through it, its base tables, and the primary
// key and indexes it takes over from them. `vym catalog source ALIAS
// CREATOR.NAME`: the text of a view as its catalog driver reads it.
#include "vymcli.h"
#include "vymcss.h"
#include "vymhost.h"

#include "../catalog/core/cssint.h"
#include "cssobj.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

void AddCatalogViewCommand(CLI::App* catalog, VymCliContext& ctx);

namespace {

struct ViewOpts {
    std::string Alias;
    std::string View;   // CREATOR.NAME
    bool Tsv = false;
};

// One line: tab-separated, or the kind in a column of its own.
void Line(bool tsv, const std::string& kind, const std::string& name, const std::string& detail = "")
{
    if (tsv)
        std::printf("%s\t%s\t%s\n", kind.c_str(), name.c_str(), detail.c_str());
    else
        std::printf("%-12s %s%s%s\n", kind.c_str(), name.c_str(), detail.empty() ? "" : "  ", detail.c_str());
}

bool Handle(CSS_PubFunc* css, const ViewOpts& o, std::string* alias, RDB_TblDef* h)
{
    *alias = Upper(o.Alias);
    std::string creator, name;
    SplitTable(o.View, &creator, &name);
    if (creator.size() > 64 || name.size() > 64 || name.empty()) {
        std::fprintf(stderr, "vym: name the view as CREATOR.NAME, each at most 64 characters: %s\n", o.View.c_str());
        return false;
    }
    if (int16_t rc = css->pCSSInitAllDBAlias()) {
        std::fprintf(stderr, "vym: the DB aliases cannot be loaded: %s\n", CatalogReason(rc).c_str());
        return false;
    }
    if (int16_t rc = css->pCSSGetTblHandle(alias->c_str(), creator.c_str(), name.c_str(), h)) {
        std::fprintf(stderr, "vym: %s.%s cannot be found in %s: %s\n", creator.c_str(), name.c_str(), alias->c_str(),
                     CatalogReason(rc).c_str());
        return false;
    }
    if (h->Type != 'V') {
        std::fprintf(stderr, "vym: %s.%s in %s is not a view\n", creator.c_str(), name.c_str(), alias->c_str());
        return false;
    }
    return true;
}

int PrintView(const ViewOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    std::string alias;
    RDB_TblDef h{};
    if (!Handle(css, o, &alias, &h))
        return kExitFault;
    s_CSSTblAttrReq q{};
    q.GetUpdatable = q.GetInsertable = q.GetDeletable = q.GetViewStatus = 1;
    s_CSSTblAttr attr{};
    if (int16_t rc = css->pCSSTblAttr(&h, &q, &attr)) {
        std::fprintf(stderr, "vym: the view %s cannot be mapped onto its base tables: %s\n", o.View.c_str(),
                     CatalogReason(rc).c_str());
        return kExitFault;
    }
    s_CSS_BaseTbl* bases = nullptr;
    KQT_HRTN bmem = 0;
    if (int16_t rc = css->pCSSBaseTbls(&h, &bases, &bmem)) {
        std::fprintf(stderr, "vym: the base tables of %s cannot be read: %s\n", o.View.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    if (o.Tsv)
        std::printf("KIND\tNAME\tDETAIL\n");
    Line(o.Tsv, "UPDATABLE", attr.Updatable ? "YES" : "NO");
    Line(o.Tsv, "INSERTABLE", attr.Insertable ? "YES" : "NO");
    Line(o.Tsv, "DELETABLE", attr.Deletable ? "YES" : "NO");
    for (int i = 0; bases && i < bases->NumTbls; ++i)
        Line(o.Tsv, "BASE_TABLE",
             std::string(bases->Tbl[i].pDBAliasName) + "." + bases->Tbl[i].pCreatorName + "." + bases->Tbl[i].pTableName);
    if (bmem)
        rdb->RDBFreeMem(bmem);
    s_CSSPK pk{};
    const int16_t prc = css->pCSSTblPK(&h, &pk, 1);
    if (prc == 0) {
        std::string cols;
        for (int i = 0; i < pk.NumCols && i < CSS_MAX_KEY_COLS; ++i)
            cols += std::string(i ? "," : "") + pk.Col[i].pColName;
        Line(o.Tsv, "PRIMARY_KEY", pk.pPKName ? pk.pPKName : "", cols);
    } else if (prc != CSSERR_PK_NOT_FOUND) {
        std::fprintf(stderr, "vym: the primary key of %s cannot be read: %s\n", o.View.c_str(), CatalogReason(prc).c_str());
        return kExitFault;
    }
    s_CSSIndexList* list = nullptr;
    KQT_HRTN imem = 0;
    if (int16_t rc = css->pCSSTblIndexes(&h, ' ', &list, &imem)) {
        std::fprintf(stderr, "vym: the indexes of %s cannot be listed: %s\n", o.View.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    for (const s_CSSIndexList* e = list; e; e = e->pNext) {
        // An index over part of a base table's key is no unique index of the
        // view: the columns it shows may repeat.
        std::string cols = e->UniqueFlag ? (e->PartialFlag ? "PARTIAL " : "UNIQUE ") : "";
        for (int i = 0; i < e->NumCols; ++i)
            cols += std::string(i ? "," : "") + (e->Col[i].pColName ? e->Col[i].pColName : "(expression)");
        Line(o.Tsv, "INDEX", e->pIndexName ? e->pIndexName : "", cols);
    }
    if (imem)
        rdb->RDBFreeMem(imem);
    return kExitOk;
}

// The view's text, as written in the catalog, followed by a line end.
int CmdCatalogView(const std::string& home, const ViewOpts& o, int (*print)(const ViewOpts&))
{
    return WithCatalog(home, [&] { return print(o); });
}

}  // namespace

void AddCatalogViewCommand(CLI::App* catalog, VymCliContext& ctx)
{
    ViewOpts& opts = ctx.Keep<ViewOpts>();
    CLI::App* cmd = catalog->add_subcommand(
        "view", "Show what a view maps to: whether rows can change through it, its base tables, and the primary "
                "key and indexes it takes over from them");
    VymDeclare(cmd->add_option("ALIAS", opts.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("VIEW", opts.View, "the view: CREATOR.NAME"), VymKind::Table)->required();
    cmd->add_flag("--tsv", opts.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx, &opts] { ctx.exitCode = CmdCatalogView(ctx.home, opts, PrintView); });
}

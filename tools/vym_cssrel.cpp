// vym_cssrel - relationship commands of catalog services: `vym catalog
// reldef add|remove` define and remove a relationship in the directory and
// tell catalog services (CSSRelDefNotify); `vym catalog fks` lists the
// foreign keys of an alias from its catalog and the directory (CSSFKList).
#include "vymcli.h"
#include "vymcss.h"
#include "vymhost.h"

#include "dssvec.h"
#include "rdbvec.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// CREATOR.NAME split at the first dot; false (reported) otherwise.
bool Split(const std::string& text, std::string* cid, std::string* tbl)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot + 1 == text.size()) {
        std::fprintf(stderr, "vym: name the table as CREATOR.NAME (.NAME without creators): %s\n", text.c_str());
        return false;
    }
    *cid = text.substr(0, dot);
    *tbl = text.substr(dot + 1);
    if (cid->size() >= static_cast<size_t>(DSS_NAME_LEN) || tbl->size() >= static_cast<size_t>(DSS_NAME_LEN)) {
        std::fprintf(stderr, "vym: the name %s is too long: a catalog name holds at most %d bytes\n", text.c_str(),
                     DSS_NAME_LEN - 1);
        return false;
    }
    return true;
}

std::vector<std::string> Columns(const std::string& list)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        const size_t comma = list.find(',', start);
        out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// ---- vym catalog reldef add|remove ----

struct RelDefOpts {
    std::string Alias, Dep, Par, Name, DepCols, ParCols, Description;
    bool Generic = false;
};

// A column list of the directory's form over `cols`, in `mem`.
s_RDBRelIntColList* ColList(const std::vector<std::string>& cols, std::vector<char>& mem)
{
    mem.assign(RdbRelColListSize(static_cast<int>(cols.size())), 0);
    auto* l = reinterpret_cast<s_RDBRelIntColList*>(mem.data());
    l->NumCols = static_cast<int16_t>(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        l->Col[i].pColName = cols[i].c_str();
        l->Col[i].DataType = 999;   // any: column services check the key columns when they are used
    }
    return l;
}

int RelDefAdd(const RelDefOpts& o)
{
    std::string depCid, depTbl, parCid, parTbl;
    if (!Split(o.Dep, &depCid, &depTbl) || !Split(o.Par, &parCid, &parTbl))
        return kExitFault;
    const std::vector<std::string> dcols = Columns(o.DepCols), pcols = Columns(o.ParCols);
    if (dcols.empty() || dcols.size() != pcols.size() || dcols.size() > static_cast<size_t>(DSS_MAX_KEYCOLS)) {
        std::fprintf(stderr, "vym: give as many dependent as parent key columns (1 to %d): --dep-cols and --par-cols\n",
                     DSS_MAX_KEYCOLS);
        return kExitFault;
    }
    if (o.Name.empty() || o.Name.size() >= static_cast<size_t>(DSS_NAME_LEN) ||
        o.Description.size() >= static_cast<size_t>(DSS_DESC_LEN)) {
        std::fprintf(stderr, "vym: a relationship name has 1 to %d bytes and a description at most %d\n",
                     DSS_NAME_LEN - 1, DSS_DESC_LEN - 1);
        return kExitFault;
    }
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    const std::string alias = Upper(o.Alias);
    if (!VymAliasKnown(css, alias))
        return kExitFault;
    const char kind = o.Generic ? 'G' : 'P';
    if (o.Generic)
        depCid = parCid = "*";
    std::vector<char> pm, dm;
    s_RDBRelIntHdr h{};
    h.Type = kind;
    h.pDepDBAliasName = alias.c_str();
    h.pDepCreatorID = depCid.c_str();
    h.pDepTableName = depTbl.c_str();
    h.pParDBAliasName = alias.c_str();
    h.pParCreatorID = parCid.c_str();
    h.pParTableName = parTbl.c_str();
    h.pRelName = o.Name.c_str();
    std::snprintf(h.Description, sizeof h.Description, "%s", o.Description.c_str());
    h.pParColList = ColList(pcols, pm);
    h.pDepColList = ColList(dcols, dm);
    if (int16_t rc = dss->IntCreKQTRel(&h)) {
        std::fprintf(stderr, "vym: the relationship %s cannot be defined: %s\n", o.Name.c_str(),
                     rc == DSSERR_EXISTS ? "it is defined already" : ("code " + std::to_string(rc)).c_str());
        return kExitFault;
    }
    if (int16_t rc = css->pCSSRelDefNotify('A', kind, alias.c_str(), depCid.c_str(), depTbl.c_str(), alias.c_str(),
                                           parCid.c_str(), parTbl.c_str(), o.Name.c_str())) {
        std::fprintf(stderr, "vym: defined, but catalog services did not take the notice: %s\n",
                     VymCatalogReason(rc).c_str());
        return kExitFault;
    }
    std::printf("relationship %s defined (%c): %s.%s.%s -> %s.%s.%s\n", o.Name.c_str(), kind, alias.c_str(),
                depCid.c_str(), depTbl.c_str(), alias.c_str(), parCid.c_str(), parTbl.c_str());
    return kExitOk;
}

int RelDefRemove(const RelDefOpts& o)
{
    std::string depCid, depTbl;
    if (!Split(o.Dep, &depCid, &depTbl))
        return kExitFault;
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    const std::string alias = Upper(o.Alias);
    if (!VymAliasKnown(css, alias))
        return kExitFault;
    const char kind = o.Generic ? 'G' : 'P';
    if (o.Generic)
        depCid = "*";
    if (int16_t rc = dss->IntDelKQTRel(alias.c_str(), depCid.c_str(), depTbl.c_str(), o.Name.c_str(), kind, nullptr,
                                       nullptr)) {
        std::fprintf(stderr, "vym: the relationship %s cannot be removed: %s\n", o.Name.c_str(),
                     rc == DSS_NOT_FOUND ? "it is not defined" : ("code " + std::to_string(rc)).c_str());
        return kExitFault;
    }
    if (int16_t rc = css->pCSSRelDefNotify('D', kind, alias.c_str(), depCid.c_str(), depTbl.c_str(), nullptr,
                                           nullptr, nullptr, o.Name.c_str())) {
        std::fprintf(stderr, "vym: removed, but catalog services did not take the notice: %s\n",
                     VymCatalogReason(rc).c_str());
        return kExitFault;
    }
    std::printf("relationship %s removed (%c)\n", o.Name.c_str(), kind);
    return kExitOk;
}

// ---- vym catalog fks ----

struct FksOpts {
    std::string Alias;
    std::string Creator = "%", Table = "%", Rel = "%";
    std::string Source = "both";
    bool Tsv = false;
};

// --source dbms|dir|both as the kinds' bits; 0 when unknown (reported).
uint8_t SourceBits(const std::string& s)
{
    if (s == "dbms")
        return 1;
    if (s == "dir")
        return 2;
    if (s == "both")
        return 3;
    std::fprintf(stderr, "vym: --source is dbms, dir or both: %s\n", s.c_str());
    return 0;
}

int PrintFks(const FksOpts& o)
{
    const uint8_t kinds = SourceBits(o.Source);
    if (!kinds)
        return kExitFault;
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    const std::string alias = Upper(o.Alias);
    if (!VymAliasKnown(css, alias))
        return kExitFault;
    s_CSSFKList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSFKList(alias.c_str(), o.Creator.c_str(), o.Table.c_str(), o.Rel.c_str(), kinds, &list,
                                     &mem)) {
        std::fprintf(stderr, "vym: the foreign keys of %s cannot be listed: %s\n", alias.c_str(),
                     VymCatalogReason(rc).c_str());
        return kExitFault;
    }
    const std::vector<int> widths{24, 36, 36, 4};
    VymPrintRow(o.Tsv, widths, {"RELATIONSHIP", "DEPENDENT", "PARENT", "TYPE", "DESCRIPTION"});
    for (const s_CSSFKList* f = list; f; f = f->pNext)
        VymPrintRow(o.Tsv, widths,
                    {f->RelName, std::string(f->DepDBAlias) + "." + f->DepCID + "." + f->DepTblName,
                     std::string(f->ParDBAlias) + "." + f->ParCID + "." + f->ParTblName, std::string(1, f->Type),
                     f->Description});
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    return kExitOk;
}

void AddRelDef(CLI::App* catalog, VymCliContext& ctx)
{
    CLI::App* reldef = catalog->add_subcommand("reldef", "Define or remove a relationship in the directory");
    reldef->require_subcommand(1);
    static RelDefOpts add, rem;
    CLI::App* a = reldef->add_subcommand("add", "Define a relationship (kind P, or G with --generic)");
    a->add_option("ALIAS", add.Alias, "the DB alias")->required();
    a->add_option("DEPENDENT", add.Dep, "the dependent table: CREATOR.NAME")->required();
    a->add_option("PARENT", add.Par, "the parent table: CREATOR.NAME")->required();
    a->add_option("NAME", add.Name, "the relationship's name")->required();
    a->add_flag("--generic", add.Generic, "a generic relationship: for these table names under every creator");
    a->add_option("--dep-cols", add.DepCols, "the dependent key columns, comma-separated")->required();
    a->add_option("--par-cols", add.ParCols, "the parent key columns, comma-separated")->required();
    a->add_option("--description", add.Description, "a description of up to 40 bytes");
    a->callback([&ctx] { ctx.exitCode = VymWithCatalog(ctx.home, [] { return RelDefAdd(add); }); });
    CLI::App* r = reldef->add_subcommand("remove", "Remove a relationship defined in the directory");
    r->add_option("ALIAS", rem.Alias, "the DB alias")->required();
    r->add_option("DEPENDENT", rem.Dep, "the dependent table: CREATOR.NAME")->required();
    r->add_option("NAME", rem.Name, "the relationship's name")->required();
    r->add_flag("--generic", rem.Generic, "a generic relationship");
    r->callback([&ctx] { ctx.exitCode = VymWithCatalog(ctx.home, [] { return RelDefRemove(rem); }); });
}

void AddFks(CLI::App* catalog, VymCliContext& ctx)
{
    static FksOpts fks;
    CLI::App* c = catalog->add_subcommand("fks", "List the foreign keys of a DB alias");
    c->add_option("ALIAS", fks.Alias, "the DB alias")->required();
    c->add_option("CREATOR_PATTERN", fks.Creator, "dependent creators (LIKE pattern, default %)");
    c->add_option("TABLE_PATTERN", fks.Table, "dependent tables (LIKE pattern, default %)");
    c->add_option("REL_PATTERN", fks.Rel, "relationship names (LIKE pattern, default %)");
    c->add_option("--source", fks.Source, "dbms, dir or both (default)");
    c->add_flag("--tsv", fks.Tsv, "tab-separated, with a header line");
    c->callback([&ctx] { ctx.exitCode = VymWithCatalog(ctx.home, [] { return PrintFks(fks); }); });
}

}  // namespace

void VymAddCatalogRelCommands(CLI::App* catalog, VymCliContext& ctx)
{
    AddRelDef(catalog, ctx);
    AddFks(catalog, ctx);
}

// vym_csscid - the creator and signature commands under `vym catalog`:
// creators (the creators of a DB alias matching a pattern, CSSCidList) and
// signature (the database signature its catalog driver reads,
// CSSGetDBSignature).
#include "vymcss.h"

#include "../common/cssobj.h"

#include <string>

namespace {

CSS_PubFunc* Css() { return static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS)); }
RDB_PubFunc* Rdb() { return static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB)); }

struct CidOpts {
    std::string Alias;
    std::string Pattern = "%";
    bool Tsv = false;
};

int PrintCreators(const CidOpts& o)
{
    const std::string alias = Upper(o.Alias);
    if (!NameFits(o.Pattern) || !AliasKnown(Css(), alias))
        return kExitFault;
    s_CSS_CidList* list = nullptr;
    KQT_HRTN mem = 0;
    int16_t rc = Css()->pCSSCidList(alias.c_str(), o.Pattern.c_str(), &list, &mem);
    if (rc == CSSERR_CID_NOT_FOUND) {
        std::fprintf(stderr, "vym: no creator of %s matches %s (code 7017)\n", alias.c_str(), o.Pattern.c_str());
        return kExitFault;
    }
    if (rc) {
        std::fprintf(stderr, "vym: the creators of %s cannot be listed: %s\n", alias.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    Table t{o.Tsv, {30}};
    t.Row({"CREATOR"});
    for (int32_t i = 0; list && i < list->NumCids; ++i)
        t.Row({list->pCidName[i] ? list->pCidName[i] : ""});
    if (mem)
        Rdb()->RDBFreeMem(mem);
    return kExitOk;
}

int PrintSignature(const std::string& aliasName)
{
    const std::string alias = Upper(aliasName);
    if (!AliasKnown(Css(), alias))
        return kExitFault;
    s_CSS_IntDBAlias* dba = nullptr;
    s_RDBConnCB* conn = nullptr;
    int16_t rc = Css()->pCSSCacheLocDBA(alias.c_str(), &dba);
    Css()->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    if (rc == 0)
        rc = Rdb()->RDBGetCtlgConn(dba, &conn);
    char sig[CSS_SIGNATURE_LEN] = {};
    if (rc == 0)
        rc = Css()->pCSSGetDBSignature(conn, sig);
    if (rc) {
        std::fprintf(stderr, "vym: the signature of %s cannot be read: %s\n", alias.c_str(), CatalogReason(rc).c_str());
        return kExitFault;
    }
    std::printf("%s\n", sig);
    return kExitOk;
}

}  // namespace

void VymAddCatalogCidCommands(CLI::App* catalog, VymCliContext& ctx)
{
    CidOpts& cids = ctx.Keep<CidOpts>();
    CLI::App* c = catalog->add_subcommand("creators", "List the creators of a DB alias matching a pattern");
    VymDeclare(c->add_option("ALIAS", cids.Alias, "the DB alias"), VymKind::Name)->required();
    VymDeclare(c->add_option("PATTERN", cids.Pattern, "creators to list (LIKE pattern, default %)"), VymKind::Pattern);
    c->add_flag("--tsv", cids.Tsv, "tab-separated, with a header line");
    c->callback([&ctx, &cids] { ctx.exitCode = WithCatalog(ctx.home, [&cids] { return PrintCreators(cids); }); });
    std::string& sigAlias = ctx.Keep<std::string>();
    CLI::App* s = catalog->add_subcommand("signature", "Show the database signature of a DB alias");
    VymDeclare(s->add_option("ALIAS", sigAlias, "the DB alias"), VymKind::Name)->required();
    s->callback([&ctx, &sigAlias] { ctx.exitCode = WithCatalog(ctx.home, [&sigAlias] { return PrintSignature(sigAlias); }); });
}

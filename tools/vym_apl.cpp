// vym_apl - `vym process-order ALIAS TABLE...`: the referential process
// order of tables as an apply request determines it (function 'P'), step by
// step: the tables of one referential cycle share a step.
#include "vymcss.h"

#include "aplvec.h"

#include <deque>

namespace {

struct ProcOrderOpts {
    std::string Alias;
    std::vector<std::string> Tables;
    bool DirectoryRels = false;
    bool Tsv = false;
};

// Why the request failed: an apply message with its texts, or the error area.
std::string ApplyReason(int16_t rc, const s_APLCA& ca)
{
    if (rc != APL_ERROR)
        return CatalogReason(rc);
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    const char* text = nullptr;
    std::string out = "code " + std::to_string(ca.ErrMsgNum);
    if (err->ErrGetMsgText(KQT_COMP_APL, ca.ErrMsgNum, nullptr, &text) == 0 && text)
        out += " " + std::string(text);
    for (const char* tok : {ca.ErrTok1, ca.ErrTok2})
        if (tok[0])
            out += " (" + std::string(tok) + ")";
    return out;
}

const char* CycleText(int16_t inACycle)
{
    return inACycle == 2 ? "self" : inACycle ? "cycle" : "-";
}

int PrintOrder(const ProcOrderOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* apl = static_cast<APL_PubFunc*>(VymCompVector(KQT_COMP_APL));
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias))
        return kExitFault;
    std::deque<std::string> names;
    std::deque<APLInputTbl> tables;
    for (const std::string& spec : o.Tables) {
        std::string creator, name;
        SplitTable(spec, &creator, &name);
        if (!NameFits(creator) || !NameFits(name))
            return kExitFault;
        APLInputTbl& t = tables.emplace_back();
        t.pDBAliasName = alias.c_str();
        t.pCreatorID = creator.empty() ? nullptr : names.emplace_back(creator).c_str();
        t.pTableName = names.emplace_back(name).c_str();
        if (tables.size() > 1)
            tables[tables.size() - 2].pNext = &t;
    }
    APLParms p{};
    s_APLCA ca{};
    p.pTables = &tables.front();
    p.BuildProcessOrder = 1;
    p.InclKQTRelsInProcOrder = o.DirectoryRels ? 1 : 0;
    int16_t rc = apl->pAplApply('P', &p, &ca);
    if (rc != 0) {
        std::fprintf(stderr, "vym: the process order of %s cannot be determined: %s\n", alias.c_str(),
                     ApplyReason(rc, ca).c_str());
        return kExitFault;
    }
    Table t{o.Tsv, {4, 5}};
    t.Row({"STEP", "CYCLE", "TABLE"});
    for (int16_t i = 0; p.pProcessOrder && i < p.pProcessOrder->NumTbls; ++i) {
        const s_RDBProcOrderEntry& e = p.pProcessOrder->Tbl[i];
        std::string name = e.pCreatorID && e.pCreatorID[0] ? std::string(e.pCreatorID) + "." : "";
        name += e.pTableName ? e.pTableName : "";
        t.Row({std::to_string(e.StepNumber), CycleText(e.InACycle), name});
    }
    static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(p.hRDBMemProcOrder);
    return kExitOk;
}

ProcOrderOpts g_order;

const VymCommands g_aplCommands([](CLI::App& app, VymCliContext& ctx) {
    CLI::App* cmd = app.add_subcommand("process-order", "The referential process order of tables of a DB alias");
    cmd->add_option("alias", g_order.Alias, "DB alias")->required();
    cmd->add_option("tables", g_order.Tables, "CREATOR.NAME or NAME")->required();
    cmd->add_flag("--directory-rels", g_order.DirectoryRels, "with the relationships defined in the directory");
    cmd->add_flag("--tsv", g_order.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx] {
        ctx.exitCode = WithCatalog(ctx.home, [] {
            if (VymCompStart(KQT_COMP_APL, "RXvAPL00") != 0) {
                std::fprintf(stderr, "vym: %s\n", VymLastError());
                return kExitFault;
            }
            return PrintOrder(g_order);
        });
    });
});

}  // namespace

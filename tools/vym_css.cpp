// vym_css - `vym catalog start`: starts the environment and catalog services
// (after the relational services, which the environment starts itself),
// shows the state of catalog services' anchor and stops again.
#include "vymcli.h"
#include "vymhost.h"

#include "../catalog/core/cssint.h"

#include <cstdio>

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

const VymCommands g_catalogCommands([](CLI::App& app, VymCliContext& ctx) {
    CLI::App* catalog = app.add_subcommand("catalog", "Catalog services");
    catalog->require_subcommand(1);
    catalog->add_subcommand("start", "Start catalog services, show its cache instance and stop it")
        ->callback([&ctx] { ctx.exitCode = CmdCatalogStart(ctx.home); });
});

}  // namespace

// vym_fixture - catalog fixtures for the families without a server here:
// vym fixture mirror. The host program also serves their aliases through the
// procedure fixture engine.
#include "vymcli.h"
#include "vymdb2rt.h"
#include "vymmirror.h"
#include "vymout.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

struct MirrorOpts {
    std::string Family, Release, Src, Out, Creator = "VYM", ProcQual = "VYMCAT";
    bool CreatorGiven = false, ProcQualGiven = false, Ansi = false, Force = false;
};

int Mirror(MirrorOpts o)
{
    std::string why;
    const vymmirror::Release* r = vymmirror::FindRelease(o.Family, o.Release, &why);
    if (!r) {
        std::fprintf(stderr, "vym: %s\n", why.c_str());
        return kExitFault;
    }
    if (o.Ansi && r->family != 'I') {
        std::fprintf(stderr, "vym: --ansi: only an Informix database has an ANSI mode\n");
        return kExitFault;
    }
    // SQL Server's and Sybase's tables and catalog procedures belong to dbo.
    if (r->family == 'G' || r->family == 'S') {
        o.Creator = o.CreatorGiven ? o.Creator : "dbo";
        o.ProcQual = o.ProcQualGiven ? o.ProcQual : "dbo";
    }
    if (std::string bad = vymmirror::OwnerProblem(r->family, o.ProcQual); !bad.empty()) {
        std::fprintf(stderr, "vym: --proc-qual: %s\n", bad.c_str());
        return kExitFault;
    }
    const VymOutput target{"fixture mirror", o.Out, o.Force, {o.Src}};
    if (!VymOutputAllowed(target))
        return kExitFault;
    // Built under a temporary name beside OUT and renamed over it when whole.
    vymmirror::Model model;
    std::vector<std::string> renamed;
    bool ok = vymmirror::ReadModel(o.Src, &model, &why) &&
              vymmirror::WriteMirror(model, *r, o.Creator, o.ProcQual, o.Out, &why, &renamed, o.Ansi, o.Force);
    if (!ok) {
        std::fprintf(stderr, "vym: %s\n", why.c_str());
        return kExitFault;
    }
    for (const std::string& line : renamed)
        std::printf("%s\n", line.c_str());
    bool db2 = r->family == 'C' || r->family == '2';
    std::printf("%s: %s %s catalog of %zu tables and views of %s (creator %s, %s %s)\n", o.Out.c_str(),
                r->familyName, r->name, model.tables.size(), o.Src.c_str(), o.Creator.c_str(),
                db2 ? "packages bound in" : "procedures of", o.ProcQual.c_str());
    return kExitOk;
}

// Aliases of these families reach their fixtures through dynamic SQL, and
// the DB2 families through the DB2 client runtime stand-in.
const bool g_engine = (vymprocs::Register(), vymdb2rt::Register(), true);

const VymCommands g_fixtureCommands({"fixture"}, [](CLI::App& app, VymCliContext& ctx) {
    auto opts = std::make_shared<MirrorOpts>();
    CLI::App* fixture = app.add_subcommand("fixture", "Catalog fixtures for Oracle, SQL Server, Sybase, Informix, DB2 UDB, DB2 for MVS");
    fixture->require_subcommand(1);
    CLI::App* mirror = fixture->add_subcommand("mirror", "Write a SQLite database's schema as a family's catalog");
    VymChoice(mirror->add_option("--dbms", opts->Family, "Family: oracle (O), sqlserver (G), sybase (S), informix (I), db2udb (C), db2mvs (2)"),
              {"oracle", "O", "sqlserver", "G", "sybase", "S", "informix", "I", "db2udb", "C", "db2mvs", "2"}, true)
        ->required();
    VymDeclare(mirror->add_option("--release", opts->Release, "Release (9.2.0, 2000, 12.5.0, 9.21, 7.20, 6.1, ...) or its DBMSDLLVer"), VymKind::Name)
        ->required();
    VymInputFile(mirror->add_option("src", opts->Src, "The SQLite database whose schema is mirrored (read only)"), VymKind::Database)->required();
    VymOutputFile(mirror->add_option("out", opts->Out, "The fixture to write (must not exist unless --force)"))->required();
    mirror->add_flag("--force", opts->Force, "replace an existing fixture");
    CLI::Option* creator =
        VymDeclare(mirror->add_option("--creator", opts->Creator, "Creator of the mirrored tables (default VYM; SQL Server and Sybase dbo)"), VymKind::Name);
    CLI::Option* qual = VymName(mirror->add_option(
        "--proc-qual", opts->ProcQual,
        "Owner of the catalog procedures, or the DB2 collection the packages are bound in (default VYMCAT; SQL Server and Sybase dbo)"));
    mirror->add_flag("--ansi", opts->Ansi, "Informix: the database is in ANSI mode");
    mirror->callback([&ctx, opts, creator, qual] {
        opts->CreatorGiven = creator->count() > 0;
        opts->ProcQualGiven = qual->count() > 0;
        ctx.exitCode = Mirror(*opts);
    });
});

}  // namespace

// vymcli.h - what the command modules of vym share. Each area keeps its
// subcommands in a module of its own (vym_<area>.cpp) that registers them
// with a VymCommands object at start-up.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

// Exit codes: 0 done, 1 the command failed, 2 the environment could not be started.
constexpr int kExitOk = 0;
constexpr int kExitFault = 1;
constexpr int kExitNoStart = 2;

// The options every command sees.
struct VymCliContext {
    std::string home;   // --home, $VYM_HOME or ./vym-home
    int exitCode = kExitFault;
};

// Starts the environment in `home`; prints the reason to stderr on failure.
bool VymCliStartEnv(const std::string& home);
// Starts the environment and component `comp` from its library `name`; the
// component's vector, or null with the reason printed and *exitCode set
// (the environment is stopped again then).
void* VymCliStartComponent(const std::string& home, int16_t comp, const char* name, int* exitCode);

// vym demo: the rows of every table of the demo database in the home written
// to a compressed segmented archive there and verified; an exit code.
int VymDemoArchive(const std::string& root);

// What the catalog command modules share (vym_css.cpp): `print` run with
// the environment and catalog services started (its exit code, or why they
// did not start); why a catalog operation failed; whether the directory
// holds a DB alias (said when not); whether a name fits a catalog name (said
// when not); a row as tab-separated values or in padded columns.
int VymCatalogRun(const std::string& home, const std::function<int()>& print);
std::string VymCatalogReason(int16_t rc);
bool VymCatalogAliasKnown(const std::string& alias);
bool VymCatalogNameFits(const std::string& name);
void VymCatalogRow(bool tsv, const std::vector<int>& widths, const std::vector<std::string>& cells);
// Adds `vym catalog deps` (vym_cssdep.cpp) to the catalog command.
void VymAddCatalogDeps(CLI::App* catalog, VymCliContext& ctx);

// Adds an area's subcommands to the application; the callbacks they install
// set ctx.exitCode.
typedef std::function<void(CLI::App& app, VymCliContext& ctx)> VymCommandAdder;

// Registers an adder; declare one as a static object in the area's module.
struct VymCommands {
    explicit VymCommands(VymCommandAdder adder);
};

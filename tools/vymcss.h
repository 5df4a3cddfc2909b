// vymcss.h - what the catalog command modules (vym_css, vym_cssrel) share.
#pragma once

#include "cssvec.h"
#include "vymcli.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Runs `print` with the environment and catalog services started and stops
// them again; the exit code of `print`, or why they did not start.
int VymWithCatalog(const std::string& home, const std::function<int()>& print);
// Why a catalog operation failed: the code, its message and the insert text.
std::string VymCatalogReason(int16_t rc);
// The directory's DB aliases loaded into the cache and `alias` among them,
// or the failure reported.
bool VymAliasKnown(CSS_PubFunc* css, const std::string& alias);
// CREATOR.NAME of `alias` found in the catalog, or the failure reported.
bool VymTableKnown(const std::string& alias, const std::string& table);
// One row: tab-separated, or in columns of the widths given.
void VymPrintRow(bool tsv, const std::vector<int>& widths, const std::vector<std::string>& cells);
// The relationship commands (vym_cssrel): reldef add|remove, fks, rels,
// related, merge.
void VymAddCatalogRelCommands(CLI::App* catalog, VymCliContext& ctx);

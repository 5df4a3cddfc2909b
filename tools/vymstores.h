// vymstores.h - the files vym keeps for itself under a home, which no
// output of vym or ixbuild replaces, --force or not: the directory and its
// journals, the registry, and the SQLite database (with its journals) or
// catalog fixture each alias of the directory names.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The home a program uses when none is named: $VYM_HOME, else ./vym-home.
std::string VymDefaultHome();

// The database file an alias's connection string names (SQLite's
// `Database`, a SQLite URI's path, a fixture's `Fixture`), "" when it
// names none.
std::string VymAliasFile(const std::string& connectStr);

struct VymStore {
    std::string What;   // "the home's directory", "the database of alias S"
    std::string Path;
};
// The stores of `home`: the directory (read, never written nor waited for:
// its aliases' files are taken from it when it is a regular SQLite file).
std::vector<VymStore> VymHomeStores(const std::string& home);

// Why `path` may never be an output, being a store of `home` (by device
// and inode, or by the path it resolves to): "is the home's directory
// H/directory.db, which no output replaces, --force or not"; "" when it is
// none.
std::string VymStoreRefused(const std::string& path, const std::string& home);

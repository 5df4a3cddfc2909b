// vymdemo.h - the steps of `vym demo` that live in modules of their own.
#pragma once

#include "vymcli.h"

#include <string>

// The order-entry step: the sample database orderentry.sqlite in the home
// `root`, its alias ORDERS and its catalog printed through catalog services.
int DemoOrderEntry(const std::string& root);

// An ODBC alias naming the SQLite file `file` of the home `root`.
bool DemoDefineAlias(const std::string& root, const char* alias, const char* file, const char* descr);

// The apply step: the sample database extracted and applied to a copy of its
// tables without rows (alias COPY), the counts per table, both compared.
int DemoApply(const std::string& root);

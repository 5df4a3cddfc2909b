// vymdemo.h - the steps of `vym demo` that live in modules of their own.
#pragma once

#include "vymcli.h"

#include <string>

// The order-entry step: the sample database orderentry.sqlite in the home
// `root`, its alias ORDERS and its catalog printed through catalog services.
int DemoOrderEntry(const std::string& root);

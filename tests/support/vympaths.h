// vympaths.h - where a test finds the source tree's fixtures and the build's
// programs. The two roots are compiled into support/vymroots.cpp alone, so that
// every other test source compiles to the same object in any clone of the
// tree (a compiler cache shares them); the test folders' definitions of
// fixture folders and programs (VYM_FIXTURE_DIR, VYM_CLI_PATH, ...) call
// these with a path relative to a root. Given to every test source by the
// tests' CMakeLists.txt (-include).
#pragma once

// `rel` under the source tree's root, or the root itself for "". The text
// lives as long as the program.
const char* VymSourcePath(const char* rel);
// `rel` under the build tree's root.
const char* VymBuildPath(const char* rel);

// The source that the test programs' shared precompiled header is made
// with (tests/CMakeLists.txt, vymtestpch): it has nothing of its own.

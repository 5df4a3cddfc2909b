// kqtscript.h - the statements of a readable SQL script (fixtures, the
// demo's sample database): each statement ends with a semicolon at the end
// of a line; lines starting with "--" and blank lines are left out.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> KqtScriptStatements(const std::string& script)
{
    std::istringstream in(script);
    std::vector<std::string> out;
    std::string line, stmt;
    while (std::getline(in, line)) {
        size_t end = line.find_last_not_of(" \t\r");
        if (line.rfind("--", 0) == 0 || end == std::string::npos)
            continue;
        stmt += line.substr(0, end + 1) + "\n";
        if (line[end] == ';') {
            stmt.erase(stmt.find_last_of(';'));
            out.push_back(stmt);
            stmt.clear();
        }
    }
    return out;
}

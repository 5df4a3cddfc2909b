// aplcounts.h - what `vym apply` prints of a table, for the command line
// tests.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

// The counts `vym apply` prints on the line of `table`: inserted, updated,
// deleted, not found, in error, unprocessed; -1 each when the line is missing.
struct Counts {
    int Ins = -1, Upd = -1, Del = -1, NotFound = -1, Errors = -1, Unprocessed = -1;
};

inline Counts CountsOf(const std::string& output, const std::string& table)
{
    Counts c;
    const size_t at = output.find("\n" + table + " ");
    if (at == std::string::npos)
        return c;
    std::istringstream line(output.substr(at + 1));
    std::string name;
    line >> name >> c.Ins >> c.Upd >> c.Del >> c.NotFound >> c.Errors >> c.Unprocessed;
    return c;
}

// What a restart says of its rows: those it applied and those the earlier
// runs had; -1 each when it says nothing.
struct Restarted {
    int Applied = -1, Before = -1;
};

inline Restarted RestartedOf(const std::string& output)
{
    Restarted r;
    const size_t at = output.find("apply: ");
    if (at != std::string::npos)
        std::sscanf(output.c_str() + at, "apply: %d applied, %d already applied by the run of", &r.Applied, &r.Before);
    return r;
}

// The words after `with` in the output, to the end of its line; "" when
// it says none.
inline std::string WordsAfter(const std::string& output, const std::string& with)
{
    const size_t at = output.find(with);
    if (at == std::string::npos)
        return "";
    const size_t from = at + with.size();
    return output.substr(from, output.find('\n', from) - from);
}

// The words after "vym" of the first command the output proposes ("...
// with: vym ..."); "" when it proposes none.
inline std::string ProposedArgs(const std::string& output)
{
    return WordsAfter(output, "with: vym ");
}

// The words after "vym" of the command a refused restart says goes on
// ("restart it with: vym ..."), to the end of its line; "" when it says none.
inline std::string GoOnArgs(const std::string& output)
{
    return WordsAfter(output, "restart it with: vym ");
}

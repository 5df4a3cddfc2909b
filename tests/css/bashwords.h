// bashwords.h - the words bash gives a program for a command line vym
// proposes: what the tests of proposals compare with the words meant.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The words bash gives a program for `command` (which starts with "vym").
inline std::vector<std::string> BashWords(const std::string& command)
{
    const std::string script = "f() { for w; do printf '%s\\0' \"$w\"; done; }; f" + command.substr(3);
    std::string quoted = "'";
    for (char c : script)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    FILE* p = popen(("bash -c " + quoted + "'").c_str(), "r");
    std::string out;
    char buf[256];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    if (p)
        pclose(p);
    std::vector<std::string> words;
    for (size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1)
        words.push_back(out.substr(at, end - at));
    return words;
}

// odbcstr - ODBC connection strings: splitting, masking, quoting.
#include "odbcstr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <strings.h>

namespace {

bool IsPasswordKey(std::string_view key)
{
    std::string lower;
    for (char c : key)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "pwd" || lower == "password";
}

std::string_view KeyOf(std::string_view s, const OdbcAttr& a)
{
    return s.substr(a.KeyBegin, a.KeyEnd - a.KeyBegin);
}

// The value of the first (or the last) attribute `name`, unbraced.
bool AttrValue(std::string_view s, std::string_view name, bool last, std::string* value)
{
    std::vector<OdbcAttr> attrs;
    if (!OdbcSplitAttrs(s, &attrs))
        return false;
    const OdbcAttr* found = nullptr;
    for (const OdbcAttr& a : attrs) {
        std::string_view key = KeyOf(s, a);
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
            found = &a;
            if (!last)
                break;
        }
    }
    if (!found)
        return false;
    if (!value)
        return true;
    std::string_view v = s.substr(found->ValBegin, found->ValEnd - found->ValBegin);
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    value->clear();
    if (v.empty() || v.front() != '{') {
        *value = v;
        return true;
    }
    // Between the braces "}}" stands for '}'.
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        *value += v[i];
        i += v[i] == '}';
    }
    return true;
}

}  // namespace

bool OdbcSplitAttrs(std::string_view s, std::vector<OdbcAttr>* out)
{
    size_t i = 0;
    while (i < s.size()) {
        size_t eq = s.find('=', i), semi = s.find(';', i);
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            i = semi == std::string::npos ? s.size() : semi + 1;   // no value: passed over
            continue;
        }
        OdbcAttr a{i, eq, eq + 1, eq + 1};
        while (a.KeyBegin < a.KeyEnd && s[a.KeyBegin] == ' ')
            ++a.KeyBegin;
        while (a.KeyEnd > a.KeyBegin && s[a.KeyEnd - 1] == ' ')
            --a.KeyEnd;
        size_t v = eq + 1;
        while (v < s.size() && s[v] == ' ')
            ++v;
        if (v < s.size() && s[v] == '{') {
            size_t j = v + 1;
            for (;; ++j) {
                if (j >= s.size())
                    return false;
                if (s[j] == '}' && j + 1 < s.size() && s[j + 1] == '}')
                    ++j;
                else if (s[j] == '}')
                    break;
            }
            a.ValEnd = j + 1;
            // Only blanks may follow the closing brace: other text there
            // would be read as part of the value by one reader and not by
            // another (a password shown in part when masked).
            i = a.ValEnd;
            while (i < s.size() && s[i] == ' ')
                ++i;
            if (i < s.size() && s[i] != ';')
                return false;
        } else {
            i = s.find(';', v);
            a.ValEnd = i == std::string::npos ? s.size() : i;
        }
        out->push_back(a);
        i = i >= s.size() ? s.size() : i + 1;
    }
    return true;
}

bool OdbcAttrValue(std::string_view s, std::string_view name, std::string* value)
{
    return AttrValue(s, name, false, value);
}

std::string OdbcDriverOf(std::string_view s)
{
    std::string driver;
    AttrValue(s, "DRIVER", true, &driver);
    return driver;
}

bool OdbcHasPassword(const std::string& s)
{
    std::vector<OdbcAttr> attrs;
    if (!OdbcSplitAttrs(s, &attrs))
        return false;
    for (const OdbcAttr& a : attrs)
        if (IsPasswordKey(KeyOf(s, a)))
            return true;
    return false;
}

std::string OdbcMaskSecrets(const std::string& s)
{
    std::vector<OdbcAttr> attrs;
    if (!OdbcSplitAttrs(s, &attrs))
        return "********";   // cannot tell where a password would end
    std::string out;
    size_t from = 0;
    for (const OdbcAttr& a : attrs) {
        if (!IsPasswordKey(KeyOf(s, a)))
            continue;
        out += s.substr(from, a.ValBegin - from) + "********";
        from = a.ValEnd;
        // An unbraced password with a ';' in it (stored before such a
        // string was refused) ends at its ';' as the driver reads it, but
        // the rest of it is there too: text up to the next attribute is
        // masked with it.
        while (from < s.size()) {
            const size_t next = s.find(';', from + 1);
            const std::string_view rest = std::string_view(s).substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1);
            if (rest.find('=') != std::string_view::npos || rest.find_first_not_of(' ') == std::string_view::npos)
                break;
            from = next == std::string::npos ? s.size() : next;
        }
    }
    return out + s.substr(from);
}

bool OdbcSetPassword(const std::string& s, std::string_view pwd, std::string* out)
{
    std::vector<OdbcAttr> attrs;
    if (!OdbcSplitAttrs(s, &attrs))
        return false;
    out->clear();
    out->reserve(s.size() + 2 * pwd.size() + 8);
    size_t from = 0;
    for (const OdbcAttr& a : attrs) {
        if (!IsPasswordKey(KeyOf(s, a)))
            continue;
        out->append(s, from, a.KeyBegin - from);   // the attribute and its ';' are dropped
        size_t semi = s.find(';', a.ValEnd);
        from = semi == std::string::npos ? s.size() : semi + 1;
    }
    out->append(s, from, std::string::npos);
    if (!out->empty() && out->back() != ';')
        *out += ';';
    *out += "PWD={";
    for (char c : pwd) {
        *out += c;
        if (c == '}')
            *out += '}';
    }
    *out += '}';
    return true;
}

std::string OdbcSqliteUri(const std::string& path)
{
    std::string s = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '~' || c == '-') {
            s += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            s += hex;
        }
    }
    return s;
}

namespace {

std::string UriPath(const std::string& uri)
{
    std::string p = uri.substr(5);
    p = p.substr(0, p.find_first_of("?#"));   // a query, or a fragment SQLite drops
    if (p.rfind("//", 0) == 0)
        p = p.substr(p.find('/', 2) == std::string::npos ? p.size() : p.find('/', 2));
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 2 < p.size() && std::isxdigit(static_cast<unsigned char>(p[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(p[i + 2]))) {
            out += static_cast<char>(std::strtol(p.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += p[i];
        }
    }
    return out;
}

}  // namespace

std::string OdbcSqliteFileOf(std::string_view s)
{
    std::string file;
    if (!strcasestr(OdbcDriverOf(s).c_str(), "sqlite") || !OdbcAttrValue(s, "database", &file))
        return "";
    return file.rfind("file:", 0) == 0 ? UriPath(file) : file;
}

bool OdbcSqliteConnStr(const std::string& path, size_t limit, std::string* out)
{
    std::string s = "Driver=SQLite3;Database=" + OdbcSqliteUri(path);
    if (s.size() > limit)
        return false;
    *out = s;
    return true;
}

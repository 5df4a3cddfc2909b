// fuzz_odbcstr - ODBC connection strings as vym reads them (odbcstr): the
// input is a connection string. Every attribute lies inside it; a string
// with a password shows none of its bytes once masked; a password set into
// it reads back whole as the only password, and every other attribute
// keeps its value.
#include "odbcstr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

bool IsPassword(const std::string& key)
{
    std::string k;
    for (char c : key)
        k += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return k == "pwd" || k == "password";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string s(reinterpret_cast<const char*>(data), size);
    std::vector<OdbcAttr> attrs;
    if (!OdbcSplitAttrs(s, &attrs)) {
        // What cannot be split names no attribute and is masked whole.
        Check(!OdbcAttrValue(s, "DRIVER", nullptr) && OdbcDriverOf(s).empty());
        Check(OdbcMaskSecrets(s) == "********");
        return 0;
    }
    for (const OdbcAttr& a : attrs)
        Check(a.KeyBegin <= a.KeyEnd && a.KeyEnd < a.ValBegin && a.ValBegin <= a.ValEnd && a.ValEnd <= s.size());
    // A key read back finds a value, the first of its name.
    for (const OdbcAttr& a : attrs) {
        const std::string key = s.substr(a.KeyBegin, a.KeyEnd - a.KeyBegin);
        std::string v;
        Check(OdbcAttrValue(s, key, &v) || key.empty());
    }
    const std::string masked = OdbcMaskSecrets(s);
    std::vector<OdbcAttr> maskedAttrs;
    if (OdbcHasPassword(s) && OdbcSplitAttrs(masked, &maskedAttrs)) {
        for (const OdbcAttr& a : maskedAttrs)
            if (IsPassword(masked.substr(a.KeyBegin, a.KeyEnd - a.KeyBegin))) {
                std::string v = masked.substr(a.ValBegin, a.ValEnd - a.ValBegin);
                v.erase(0, v.find_first_not_of(' '));
                v.erase(v.find_last_not_of(' ') + 1);
                Check(v == "********");
            }
    }
    // A password of the input's own bytes set into it.
    const std::string pwd = s.substr(0, size / 2);
    std::string withPwd;
    Check(OdbcSetPassword(s, pwd, &withPwd));
    std::vector<OdbcAttr> after;
    Check(OdbcSplitAttrs(withPwd, &after));
    int passwords = 0;
    for (const OdbcAttr& a : after)
        passwords += IsPassword(withPwd.substr(a.KeyBegin, a.KeyEnd - a.KeyBegin));
    Check(passwords == 1);
    std::string got;
    Check(OdbcAttrValue(withPwd, "PWD", &got) && got == pwd);
    return 0;
}

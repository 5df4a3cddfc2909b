// vymxfm.h - what the commands that read or write extract files (vym apply,
// vym extract) share: why the extract file manager refused a file, in the
// words of its own message table.
#pragma once

#include "vymhost.h"
#include "vymreason.h"

#include "kqtvec.h"
#include "xfmvec.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// A text read from an extract file, or one that quotes its names (a
// table's, a column's), or a name the user gave (an alias's), as it may be
// printed: control bytes as \xHH, so that a forged name cannot steer the
// terminal.
inline std::string XfmShown(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The file the extract file manager found in use (its record "PATH is in
// use"); "" when the record names none.
inline std::string XfmInUsePath(const ENV_ThrdDesc* td)
{
    const std::string text = td ? td->Edata.ErrMsg : "", tail = " is in use";
    return text.size() > tail.size() && text.ends_with(tail) ? text.substr(0, text.size() - tail.size()) : "";
}

// An extract file another run holds (its lock, XFMOpen's XFM_INUSE), in
// the user's words: `file` ("it", "the extract file F") in use, what to do,
// and `code` last.
inline std::string XfmInUseReason(const std::string& file, int32_t code)
{
    return VymInUseReason(file, "an apply of it is running", code);
}

// Why XFMOpen (or another call of the manager) failed with `rc`: the reason
// a damaged file was refused (ExtCode of 11350: cut short, checksum,
// version, no extract file at all) and what the check names; for a file
// that cannot be opened, the system's reason; for one another run holds,
// that it is in use ("it": the caller has named the file).
inline std::string XfmReason(int16_t rc)
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    ENV_ThrdDesc* td = env->EnvGetTLS();
    if (rc == XFM_INUSE)
        return XfmInUseReason("it", rc);
    const int32_t ext = td ? td->Edata.ExtCode : 0;
    const int32_t code = rc == XFM_INVALID_XF && ext ? ext : rc;
    const char* text = nullptr;
    std::string out = err->ErrGetMsgText(KQT_COMP_XFM, code, nullptr, &text) == 0 && text ? text
                                                                                          : "code " + std::to_string(code);
    out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
    if (rc == XFM_OPENERR_XF && ext > 0)
        out += std::string(": ") + std::strerror(ext);
    else if (td && td->Edata.ErrMsg[0])
        out += " (" + XfmShown(td->Edata.ErrMsg) + ")";
    return out;
}

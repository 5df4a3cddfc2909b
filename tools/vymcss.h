// vymcss.h - what the catalog command modules of vym share: catalog
// services started around a command, the reason of a failed operation, the
// DB alias check, name limits, CREATOR.NAME, and output as columns or
// tab-separated values.
#pragma once

#include "vymcli.h"
#include "vymconn.h"
#include "vymhost.h"
#include "vympropose.h"

#include "../catalog/core/cssint.h"
#include "../catalog/core/cssnotice.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

// Says on standard error what the catalog drivers skipped while answering
// the command: "vym: warning: " and each driver's notice.
inline void PrintCatalogNotices()
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    CssTakeNotices(env->EnvGetTLS(), [](const char* text) { std::fprintf(stderr, "vym: warning: %s\n", text); });
}

// Runs `print` with the environment and catalog services started, says what
// the drivers skipped meanwhile, and stops them again; the exit code of
// `print`, or why they did not start.
template <class Print>
inline int WithCatalog(const std::string& home, Print print)
{
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    int rc = kExitFault;
    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0) {
        std::fprintf(stderr, "vym: %s\n", VymLastError());
    } else {
        rc = print();
        std::fflush(stdout);
        PrintCatalogNotices();
    }
    VymEnvStop();
    return rc;
}

// A view the parser could not read (7010 among the error area's codes): the
// parser's own reason, which it keeps in the message, on a line of its own.
inline std::string ViewParserReason(const ENV_ThrdDesc* td)
{
    if (!td || !td->Edata.ErrMsg[0])
        return "";
    const ERR_ExtErr& e = td->Edata;
    const bool view = e.ExtCode == CSSERR_VIEWSYNC || e.AuxCode == CSSERR_VIEWSYNC || e.AncCode == CSSERR_VIEWSYNC;
    if (!view || VymErrInsert(e.Token1, e.ErrMsg) == e.ErrMsg)
        return "";
    return std::string("\nvym: the view parser: ") + e.ErrMsg;
}

// A damaged catalog row that failed the operation one level down (a column
// of a data definition request's table): its text on a line of its own.
inline std::string DamagedRowNote(const ENV_ThrdDesc* td)
{
    if (!td)
        return "";
    for (const char* t : {td->Edata.Token2, td->Edata.Token3})
        if (std::strncmp(t, "Damaged ", 8) == 0)
            return std::string("\nvym: ") + t;
    return "";
}

// What a 7005 ("not available") means for the user, from the record the
// catalog gave it, with what to do; "" for a record without words here.
inline std::string UnavailableWords(const char* token)
{
    static const struct {
        const char* Token;
        const char* Words;
    } kWords[] = {
        {"ODBC Driver FKList", "the data source lists no foreign keys: define them in the directory (vym catalog "
                               "reldef add) and ask with --source dir"},
        {"DBMS FKList", "the catalog driver lists no foreign keys: define them in the directory (vym catalog reldef "
                        "add) and ask with --source dir"},
        {"ODBC Driver View Text", "the data source gives no view texts: the view's text, base tables and keys "
                                  "cannot be read through it"},
        {"NO_DBMS_SUPPORT", "the product keeps no objects of this kind in its catalog"},
    };
    for (const auto& w : kWords)
        if (token && std::strcmp(token, w.Token) == 0)
            return w.Words;
    return "";
}

// Why a catalog operation failed: its code, the message of the code in the
// error area and the insert text; a damaged catalog row found below the
// failure on a line of its own. A connection that failed and the home's
// directory refused are said in the user's words, the code last.
inline std::string CatalogReason(int16_t rc)
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    ENV_ThrdDesc* td = env->EnvGetTLS();
    const int32_t code = td && td->Edata.ExtCode ? td->Edata.ExtCode : rc;
    if (std::string conn = ConnectFailureReason(code); !conn.empty())
        return conn;
    if (std::string dir = DirectoryFailureReason(td); !dir.empty())
        return dir;
    const char* text = nullptr;
    std::string out = "code " + std::to_string(code);
    if (err->ErrGetMsgText(KQT_COMP_CSS, code, nullptr, &text) == 0 && text)
        out += " " + std::string(text);
    if (const std::string words = code == CSSERR_INFO_UNAVAIL && td ? UnavailableWords(td->Edata.Token1) : "";
        !words.empty())
        out += ": " + words;
    out += ErrTokenShown(td);
    return out + ViewParserReason(td) + DamagedRowNote(td);
}

// Alias names are kept in upper case.
inline std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether the cached directory holds the DB alias `alias`.
inline bool AliasInCache(CSS_PubFunc* css, const std::string& alias)
{
    s_CSS_IntDBAlias* dba = nullptr;
    const bool known = css->pCSSCacheLocDBA(alias.c_str(), &dba) == 0 && dba;
    css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return known;
}

// The directory's DB aliases in the catalog cache and `alias` among them,
// or the failure reported. `file`: the command's file argument, which,
// when it is an alias itself, tells that the two were given the wrong way
// round (`usage` says the right way).
// `swapped`: the edits that put the arguments in their places, when not
// `file` and `alias` swapped.
inline bool AliasKnown(CSS_PubFunc* css, const std::string& alias, const std::string& file = "",
                       const char* usage = "", const std::vector<VymEdit>& swapped = {})
{
    VymCmdAlias() = alias;
    if (int16_t rc = css->pCSSInitAllDBAlias()) {
        std::fprintf(stderr, "vym: the DB aliases cannot be loaded: %s\n", CatalogReason(rc).c_str());
        return false;
    }
    if (AliasInCache(css, alias))
        return true;
    std::fprintf(stderr, "vym: there is no DB alias %s in the directory\n", alias.c_str());
    const std::string other = Upper(file);
    if (!file.empty() && AliasInCache(css, other))
        std::fprintf(stderr, "vym: %s is an alias and %s no alias: the arguments go the other way round (%s), as "
                             "with: %s\n",
                     other.c_str(), alias.c_str(), usage,
                     VymCommandWith(swapped.empty() ? std::vector<VymEdit>{VymEdit::Swap(file, alias)} : swapped).c_str());
    return false;
}

inline constexpr size_t kNameMax = CSS_NAME_LEN - 1;   // the bytes a catalog name holds

// A creator or table name the catalog can hold, or the refusal reported.
inline bool NameFits(const std::string& name)
{
    if (name.size() <= kNameMax)
        return true;
    std::fprintf(stderr, "vym: the name %s is too long: a catalog name holds at most %zu bytes, it has %zu\n",
                 name.c_str(), kNameMax, name.size());
    return false;
}

// The columns a text takes on a terminal: UTF-8 decoded, East Asian wide
// characters two columns, combining marks none.
inline int DisplayWidth(const std::string& s)
{
    int width = 0;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        uint32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        if ((cp >= 0x300 && cp <= 0x36F) || (cp >= 0x200B && cp <= 0x200F))
            continue;
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                          (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
                          (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

// Prints rows as tab-separated values or in columns of the widths given,
// padded by display columns, so that names beyond ASCII line up.
struct Table {
    bool Tsv;
    std::vector<int> Widths;
    void Row(const std::vector<std::string>& cells) const
    {
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                line += Tsv ? "\t" : "  ";
            line += cells[i];
            if (!Tsv && i + 1 < cells.size() && i < Widths.size())
                line.append(static_cast<size_t>(std::max(0, Widths[i] - DisplayWidth(cells[i]))), ' ');
        }
        std::printf("%s\n", line.c_str());
    }
};

// One row: tab-separated, or in columns of the widths given.
inline void PrintRow(bool tsv, const std::vector<int>& widths, const std::vector<std::string>& cells)
{
    Table{tsv, widths}.Row(cells);
}

// Splits CREATOR.NAME (NAME alone or .NAME: no creator).
inline void SplitTable(const std::string& table, std::string* creator, std::string* name)
{
    const size_t dot = table.find('.');
    *creator = dot == std::string::npos ? "" : table.substr(0, dot);
    *name = dot == std::string::npos ? table : table.substr(dot + 1);
}

// The catalog commands of other modules, added under `vym catalog`.
void AddCatalogObjectCommands(CLI::App* catalog, VymCliContext& ctx);
// CREATOR.NAME of `alias` found in the catalog, or the failure reported.
bool VymTableKnown(const std::string& alias, const std::string& table);
// ---- a relationship that cannot be built (vym_cssrel) ----
// Says, in the one form every listing uses, that it leaves out a
// relationship it cannot build: "vym: warning: WHAT R of C.T left out: WHY:
// code N (RECORD)", WHAT "relationship" or "foreign key", WHY in words
// ("its parent table C.P cannot be found") where the record tells.
void VymSayRelLeftOut(const char* what, const std::string& rel, const std::string& cid, const std::string& tbl,
                      int code, const std::string& record);
// Why a request over the relationships of the table `cid`.`tbl` of `alias`
// failed with `rc`: "relationship R of C.T cannot be built: " and the
// catalog's reason when the error area names the relationship (C.T its
// dependent), else the reason alone. Read right after the failure.
std::string VymRelsReason(const std::string& alias, int16_t rc, const std::string& cid, const std::string& tbl);
// Names each relationship among the tables of `alias` that cannot be built
// (left out of the answer; the others are whole), in VymSayRelLeftOut's form.
void VymSayRelsLeftOut(const std::string& alias, const std::vector<std::pair<std::string, std::string>>& tables);
// The relationship commands (vym_cssrel): reldef add|remove, fks, rels,
// related, merge.
void VymAddCatalogRelCommands(CLI::App* catalog, VymCliContext& ctx);
// The dependency command (vym_cssdep): deps.
void VymAddCatalogDeps(CLI::App* catalog, VymCliContext& ctx);
// The data definition command (vym_cssddl): ddl.
void VymAddCatalogDdl(CLI::App* catalog, VymCliContext& ctx);
// The storage commands (vym_cssspace): space, spaces, databases.
void VymAddCatalogSpaceCommands(CLI::App* catalog, VymCliContext& ctx);
// vym catalog creators and signature (vym_csscid).
void VymAddCatalogCidCommands(CLI::App* catalog, VymCliContext& ctx);

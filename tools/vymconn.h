// vymconn.h - a DB alias whose connection fails, and the home's directory
// refused: said for every command that connects one (catalog, extract,
// apply) in the user's words, what to do and the code last
// (VymUserFailure).
#pragma once

#include "dssvec.h"
#include "kqtvec.h"
#include "rdbvec.h"
#include "vymcli.h"
#include "vymhost.h"
#include "vymout.h"
#include "vymreason.h"
#include "vymxfm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// The DB alias a command works on (AliasKnown and extract note it), which
// the first connection that fails in the run names.
inline std::string& VymCmdAlias()
{
    static std::string alias;
    return alias;
}

// Whether a failed connection was said in full in this run.
inline bool& ConnectFailureSaid()
{
    static bool said = false;
    return said;
}

// The thread's last database error, as the database or driver said it
// (trailing blanks and line ends cut); "" when none is kept.
inline std::string LastDatabaseText(const ENV_ThrdDesc* td)
{
    const auto* tb = td ? static_cast<const RDB_ThrdBlk*>(td->pRdbTb) : nullptr;
    if (!tb || !tb->dberr.ErrPresent)
        return "";
    std::string why = tb->dberr.DBMSType == DBMS_RDB ? tb->db.rdb.Text
                      : tb->db.odbc.NumErrs > 0      ? tb->db.odbc.MsgText[0]
                                                     : "";
    why.erase(why.find_last_not_of(" \t\n") + 1);
    return why;
}

// A database's text on one line: its line breaks and the indents after them
// as one blank (PostgreSQL's hints go on an indented line), other control
// bytes as \xHH.
inline std::string DatabaseTextShown(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!std::strchr("\r\n\t", text[i]) || text[i] == '\0') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] != '\0' && std::strchr("\r\n\t ", text[i + 1]))
            ++i;
        if (!out.empty() && out.back() != ' ' && i + 1 < text.size())
            out += ' ';
    }
    return XfmShown(out);
}

// Whether the thread's last database error is the server gone in the middle
// of the command: a communication failure (SQLSTATE class 08) of a
// connection that was made, or the driver's words for one (psqlODBC's own
// savepoint failing on the closed connection).
inline bool ServerWentAway(const ENV_ThrdDesc* td)
{
    const auto* tb = td ? static_cast<const RDB_ThrdBlk*>(td->pRdbTb) : nullptr;
    if (!tb || !tb->dberr.ErrPresent || tb->dberr.DBMSType == DBMS_RDB || tb->db.odbc.NumErrs < 1 ||
        std::strcmp(tb->dberr.FuncName, "SQLDriverConnect") == 0)
        return false;
    const std::string text = tb->db.odbc.MsgText[0];
    return std::strncmp(tb->db.odbc.SQLState[0], "08", 2) == 0 || text.find("internal SAVEPOINT failed") != std::string::npos ||
           text.find("server closed the connection") != std::string::npos ||
           text.find("no connection to the server") != std::string::npos ||
           text.find("terminating connection") != std::string::npos;
}

// Whether the thread's last database error is a connection that failed.
inline bool ConnectFailed(const ENV_ThrdDesc* td)
{
    const auto* tb = td ? static_cast<const RDB_ThrdBlk*>(td->pRdbTb) : nullptr;
    return tb && tb->dberr.ErrPresent && std::strcmp(tb->dberr.FuncName, "SQLDriverConnect") == 0;
}

// The thread's error token as the insert of a reason, " (TOKEN)", or the
// database's whole text it begins; "" without one, and for a connection
// that failed, whose token only names the call ("SQLSTATE 08001 in
// SQLDriverConnect"): the connection's note says what the driver said.
inline std::string ErrTokenShown(const ENV_ThrdDesc* td)
{
    if (!td || !td->Edata.Token1[0] || (ConnectFailed(td) && std::strncmp(td->Edata.Token1, "SQLSTATE ", 9) == 0))
        return "";
    return " (" + VymErrInsert(td->Edata.Token1, td->Edata.ErrMsg) + ")";
}

// What to do about a connection the driver refused, from its words: a
// driver not installed, a login refused (a wrong user or password), a
// server that is not there, or else the alias's connection string to check.
inline std::string ConnectAdvice(const std::string& alias, const std::string& why)
{
    auto says = [&why](const char* words) { return why.find(words) != std::string::npos; };
    if (says("no ODBC driver named"))
        return "install that driver, or give " + alias + " one of those (vym alias remove " + alias +
               ", then vym alias add)";
    if (says("authentication failed") || says("password") || (says("role \"") && says("does not exist")))
        return "check the user and password of " + alias + " (vym alias remove " + alias +
               ", then vym alias add with the right ones)";
    if (says("Connection refused") || says("Is the server running") || says("could not connect") ||
        says("timeout expired") || says("could not translate host name") || says("No route to host"))
        return "start the database server, or check the connection string of " + alias + " (vym alias list)";
    return "check the connection string of " + alias + " (vym alias list; vym alias remove " + alias +
           ", then vym alias add)";
}

// When the thread's last database error is a connection that failed: the
// failure in the user's words, with `code` last. The first such failure of
// a run names the alias, the home and why: what keeps the alias's database
// file from being opened, else what the driver said, and what to do; later
// ones the alias alone. "" when the last error is no failed connection.
inline std::string ConnectFailureReason(int32_t code)
{
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    if (!ConnectFailed(td))
        return "";
    const std::string& alias = VymCmdAlias();
    const std::string name = alias.empty() ? std::string("?") : XfmShown(alias);
    const std::string words = "DB alias " + name + " (home " + VymHome() + ") cannot connect";
    bool& said = ConnectFailureSaid();
    if (said)
        return VymUserFailure(words, "", code);
    said = true;
    const std::string file = alias.empty() ? "" : VymAliasFileOf(alias);
    // An empty fixture is refused by its loader, in its own words.
    KqtInput in = file.empty() ? KqtInput{} : KqtOpenInput(file, KqtInputUse::DatabaseOrEmpty);
    if (in.Fd >= 0)
        ::close(in.Fd);
    if (!in.Why.empty()) {
        // Gone, or another kind of file in its place: the alias wants
        // another database; a file this user may not read is said with
        // what to look at.
        const bool gone = in.Err == ENOENT;
        const std::string other =
            "give " + name + " another database (vym alias remove " + name + ", then vym alias add)";
        return VymUserFailure(words + ": its database file " + XfmShown(file) + " cannot be opened: " + in.Why +
                                  (gone ? " (moved or deleted?)" : ""),
                              gone ? "put it back, or " + other : in.Err == EACCES ? "" : other, code);
    }
    const std::string why = DatabaseTextShown(LastDatabaseText(td));
    return VymUserFailure(words + (why.empty() ? "" : ": " + why), ConnectAdvice(name, why), code);
}

// The directory's text "OPERATION: STEP failed on PATH: WHY" as a user
// reads it: the home's directory file and what happened to it, without the
// operation's and the step's names; a full disk says what to do. Other
// texts (the file refused, locked, damaged) name the file themselves.
inline std::string DirectoryText(const std::string& text)
{
    const size_t on = text.find(" failed on ");
    const size_t why = on == std::string::npos ? on : text.find(": ", on + 11);
    if (text.rfind("DSS", 0) != 0 || why == std::string::npos)
        return text;
    const std::string path = text.substr(on + 11, why - on - 11), reason = text.substr(why + 2);
    if (reason.find("disk is full") != std::string::npos)
        return "the home's directory " + path +
               " cannot be written: the disk is full: free some space on it, or give vym a home on another disk "
               "(--home)";
    return "the home's directory " + path + " cannot be used: " + reason;
}

// When the thread's last error is the home's directory refused (a file
// others may read, locked by another process, damaged, of a newer
// program): its whole reason from the message area, the insert holding
// only what fits, with the code last; "" otherwise.
inline std::string DirectoryFailureReason(const ENV_ThrdDesc* td)
{
    if (!td || !td->Edata.ErrMsg[0] || (td->Edata.ExtCode != DSSERR_UNUSABLE && td->Edata.ExtCode != DSSERR_NEWER))
        return "";
    return VymUserFailure(DirectoryText(td->Edata.ErrMsg), "", td->Edata.ExtCode);
}

// vymconn.h - a DB alias whose connection fails: the first failure of a
// run names the alias and the home, for every command that connects one
// (catalog, extract, apply).
#pragma once

#include "kqtvec.h"
#include "rdbvec.h"
#include "vymhost.h"
#include "vymout.h"
#include "vymxfm.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

// The DB alias a command works on (AliasKnown and extract note it), which
// the first connection that fails in the run names.
inline std::string& VymCmdAlias()
{
    static std::string alias;
    return alias;
}

// Whether a failed connection was named in this run.
inline bool& ConnectFailureSaid()
{
    static bool said = false;
    return said;
}

// When the database file an alias names (a SQLite file, a fixture) is not
// there, the reason its connection failed, and what to do.
inline std::string MissingDatabaseNote(const std::string& alias)
{
    const std::string file = alias.empty() ? "" : VymAliasFileOf(alias);
    struct stat st;
    if (file.empty() || stat(file.c_str(), &st) == 0)
        return "";
    return "\nvym: its database file " + file + " does not exist (moved or deleted?): put it back, or give " +
           alias + " another database (vym alias remove " + alias + ", then vym alias add)";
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

// A line naming the DB alias, the home and what the driver said, when the
// thread's last database error is a connection that failed: once in a run,
// at its first such failure; empty otherwise.
inline std::string ConnectFailureNote()
{
    bool& said = ConnectFailureSaid();
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    if (said || !ConnectFailed(td))
        return "";
    said = true;
    const std::string why = LastDatabaseText(td);
    const std::string& alias = VymCmdAlias();
    return "\nvym: DB alias " + (alias.empty() ? std::string("?") : alias) + " of home " + VymHome() +
           " could not connect" + (why.empty() ? "" : ": " + why) + MissingDatabaseNote(alias);
}


// vymconn.h - a DB alias whose connection fails: the first failure of a
// run names the alias and the home, for every command that connects one
// (catalog, extract, apply).
#pragma once

#include "kqtvec.h"
#include "rdbvec.h"
#include "vymhost.h"
#include "vymout.h"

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

// A line naming the DB alias, the home and what the driver said, when the
// thread's last database error is a connection that failed: once in a run,
// at its first such failure; empty otherwise.
inline std::string ConnectFailureNote()
{
    bool& said = ConnectFailureSaid();
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    const auto* tb = td ? static_cast<const RDB_ThrdBlk*>(td->pRdbTb) : nullptr;
    if (said || !tb || !tb->dberr.ErrPresent || std::strcmp(tb->dberr.FuncName, "SQLDriverConnect") != 0)
        return "";
    said = true;
    std::string why = tb->dberr.DBMSType == DBMS_RDB ? tb->db.rdb.Text
                      : tb->db.odbc.NumErrs > 0      ? tb->db.odbc.MsgText[0]
                                                     : "";
    why.erase(why.find_last_not_of(" \n") + 1);
    const std::string& alias = VymCmdAlias();
    return "\nvym: DB alias " + (alias.empty() ? std::string("?") : alias) + " of home " + VymHome() +
           " could not connect" + (why.empty() ? "" : ": " + why) + MissingDatabaseNote(alias);
}


// envsqlite - every SQLite open of the process never waits, from the
// environment's first start (kqtsqlite.h).
#include "envint.h"
#include "kqtsqlite.h"

void EnvSqliteOpensNeverWait()
{
    KqtSqliteOpensNeverWait();
}

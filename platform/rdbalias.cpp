// rdbalias - reads a DB alias from the directory for the connection services.
#include "dssvec.h"
#include "rdbint.h"

#include <cstring>

int16_t RdbLookupAlias(const char* name, RdbAliasInfo* out)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    if (!dss || !dss->DSSGetDBAlias)
        return RdbOwnError(nullptr, RDB_DBMS_ERROR, RDB_DBMS_ERROR, "RDBGethConn", "no directory");
    DSS_DBAliasRec rec{};
    int16_t rc = dss->DSSGetDBAlias(name, &rec);
    if (rc == DSS_NOT_FOUND)
        return RDB_UNKNOWN_ALIAS;
    if (rc)
        return rc;
    out->name = rec.Name;
    out->dbmsType = rec.DBMSType;
    out->dllVer = static_cast<uint8_t>(rec.DBAliasDBMSDLLVer);
    out->connectStr = rec.ConnectStr;
    out->qualifier = rec.DBQualifier;
    out->storedProcQual = rec.StoredProcQual;
    // The record held the catalog password; it leaves no copy behind.
    explicit_bzero(rec.CtlgAccessPswd, sizeof rec.CtlgAccessPswd);
    explicit_bzero(rec.ConnectStr, sizeof rec.ConnectStr);
    return 0;
}

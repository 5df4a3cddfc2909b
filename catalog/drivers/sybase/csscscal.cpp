// csscscal - what the Sybase members add to the SQL Server drivers' call
// (csscmcal): the remote procedure call statement of a procedure with the
// release's prefix, the block's absence and the 30-byte input fields.
#include "cssyint.h"

#include <string>

int16_t SybStatement(MssCall& c, const char* name, const s_CSS_IntDBAlias* dba, bool list)
{
    std::string full = std::string(c.R.Prefix) + name;
    return MssRpcStatement(c, full.c_str(), dba ? dba->pStoredProcQual : nullptr, dba && dba->SybSysProc, list);
}

int16_t SybNoBlock(MssCall& c, int32_t line)
{
    return MssRefuse(c, CSSERR_CTLBLKFAIL, line, "SyBaseColVec");
}

bool SybPattern(MssCall& c, MssRec& in, int col, const char* pattern, int16_t* rc)
{
    // Never cut: a shorter pattern would match other names.
    if (in.SetText(col, pattern))
        return true;
    *rc = MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    return false;
}

// csscm80 - the SQL Server 2000 driver rx0cssm2 ("RXvCSSM2", DBMSDLLVer 26).
#include "cssmint.h"

const MssTraits& MssRel()
{
    return *MssTraitsOf(26);
}

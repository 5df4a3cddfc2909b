// csscm70 - the SQL Server 7.0 driver rx0cssm1 ("RXvCSSM1", DBMSDLLVer 25).
#include "cssmint.h"

const MssTraits& MssRel()
{
    return *MssTraitsOf(25);
}

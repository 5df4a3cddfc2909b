// csscm65 - the SQL Server 6.5 driver rx0cssm0 ("RXvCSSM0", DBMSDLLVer 24).
#include "cssmint.h"

const MssTraits& MssRel()
{
    return *MssTraitsOf(24);
}

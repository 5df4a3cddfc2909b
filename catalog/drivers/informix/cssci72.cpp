// cssci72 - the Informix ODS 7.23 driver rx0cssi0 ("RXvCSSI0", DBMSDLLVer 20).
#include "cssifx.h"

const IfxTraits& IfxRel()
{
    return *IfxTraitsOf(20);
}

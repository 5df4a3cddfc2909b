// cssci92 - the Informix IDS 9.21 driver rx0cssi1 ("RXvCSSI1", DBMSDLLVer 21).
#include "cssifx.h"

const IfxTraits& IfxRel()
{
    return *IfxTraitsOf(21);
}

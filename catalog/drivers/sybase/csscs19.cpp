// csscs19 - the Sybase 11.9.2 driver rx0csss2 ("RXvCSSS2", DBMSDLLVer 14).
#include "cssyint.h"

const SybTraits& SybRel()
{
    return *SybTraitsOf(14);
}

const MssTraits& MssRel()
{
    return SybRel().Call;
}

// csscs11 - the Sybase 11.3 driver rx0csss1 ("RXvCSSS1", DBMSDLLVer 13).
#include "cssyint.h"

const SybTraits& SybRel()
{
    return *SybTraitsOf(13);
}

const MssTraits& MssRel()
{
    return SybRel().Call;
}

// csscs25 - the Sybase 12.5.0 driver rx0csss3 ("RXvCSSS3", DBMSDLLVer 15).
#include "cssyint.h"

const SybTraits& SybRel()
{
    return *SybTraitsOf(15);
}

const MssTraits& MssRel()
{
    return SybRel().Call;
}

/*
 * Puts the calling thread's floating point into non-trapping, round-to-nearest mode.
 */
#include "fpu.h"

#include <cfenv>

void MaskFloatingPointExceptions()
{
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
}

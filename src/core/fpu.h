#pragma once

// Masks every floating-point exception for the calling thread (and, when
// called before any other thread starts, for the whole program): a division by
// zero or an invalid operation gives an infinity or NaN instead of a trap.
// Also makes sure the rounding mode is round-to-nearest, which RoundHalfEven
// relies on.
void MaskFloatingPointExceptions();

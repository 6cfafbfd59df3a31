#pragma once
// Rounding of a real number to a whole number: to the nearest integer, halves
// to even. This is the rounding of the current floating-point environment
// (round-to-nearest by default), never std::round, which sends halves away
// from zero.

#include <cfenv>
#include <cmath>
#include <cstdint>

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Values outside the 64-bit range or not a number give INT64_MIN, as llrint
// does on this platform; callers that may see such values check first.
inline std::int64_t RoundHalfEven(double x)
{
    return static_cast<std::int64_t>(std::llrint(x));
}

// The same, as a floating-point value (keeps NaN and infinities).
inline double RoundHalfEvenF(double x)
{
    return std::nearbyint(x);
}

#pragma once
// In-place radix-2 complex FFT (iterative decimation in time).

#include "core/types.h"

#include <vector>

// Transforms the N = Data.size() elements in place.
// Forward (Inverse false): X[k] = sum x[n] * exp(+2*pi*i*n*k/N), no scaling.
// Inverse: the negative exponent and a scaling by 1/N, so that a forward
// transform followed by an inverse one gives back the input.
// N = 0 does nothing; N must be a power of two, otherwise
// std::invalid_argument is thrown and Data is left untouched.
void ComplexFFT(std::vector<TComplex>& Data, bool Inverse);

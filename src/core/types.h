#pragma once
// Types shared by every subsystem. No Qt here: the numeric code uses them too.

#include <vector>

// A growable vector of 32-bit floats: capture vectors, working copies,
// resampled traces and spectra.
using TFloatArray = std::vector<float>;

// One element of the FFT's work vector.
struct TComplex {
    double Re = 0.0;
    double Im = 0.0;
};

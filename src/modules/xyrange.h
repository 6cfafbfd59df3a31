#pragma once
// The XY plot of one capture apart from any widget: which samples it shows,
// its points (CH1 across, CH2 up) and the symmetric range both axes take.

#include "core/types.h"

#include <cstddef>
#include <vector>

// The axes' limit for a largest value x, first matching row, comparisons
// strict, result a 32-bit float:
//   x > 1000: x + 200;  x > 100: x + 20;  x > 10: x + 2;  x > 1: x + 0.2;
//   otherwise x.
float AxisLimit(float x);

// How many samples of a capture of iCount samples per channel are plotted:
// all of them up to 1024, otherwise the first iCount div 20 (the start of
// the capture, not a thinning of the whole). 0 for a count below 1.
int XYPointCount(int iCount);

// Where the largest values start from, below any sample.
inline constexpr float XYLargestStart = -100000000.0f;

// What a limit falls back to when the capture gives neither a positive
// signed maximum nor any value other than 0 (silent inputs).
inline constexpr float XYSilentLimit = 1.0f;

struct TXYPlot {
    std::vector<double> x; // CH1 samples
    std::vector<double> y; // CH2 samples
    // The signed largest value of CH1 and of CH2 among the plotted samples
    // (XYLargestStart when there are none).
    float largest[2] = {XYLargestStart, XYLargestStart};
    // Both axes run from -limit to limit; always positive and finite.
    float limit = XYSilentLimit;
    // The limit did not come from the signed maxima: they gave 0 or less (or
    // no finite number), so it comes from the largest magnitude of the
    // plotted samples instead, and is XYSilentLimit when they are all 0.
    bool fallback = false;
};

// The plot of one capture: the first XYPointCount(iCount) samples of both
// vectors (never more than the shorter of them holds), their signed maxima
// and the limit AxisLimit gives the larger of the two (CH2's when they are
// equal).
void BuildXYPlot(const TFloatArray& ch1, const TFloatArray& ch2, int iCount, TXYPlot& plot);

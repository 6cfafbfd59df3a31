#pragma once
// What a test reads off a captured tone without the program's own analysis:
// its peak, and its frequency from the first and last rising zero crossings.

#include <algorithm>
#include <cmath>
#include <cstddef>

struct ToneFigures {
    double peak = 0.0;
    double frequency = 0.0;
};

// Peak magnitude, and the frequency from the first and last rising zero
// crossings (interpolated between samples).
inline ToneFigures Measure(const float* x, std::size_t n, double rate)
{
    ToneFigures f;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 0; i < n; ++i) {
        f.peak = std::max(f.peak, double(std::fabs(x[i])));
        if (i > 0 && x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings > 1)
        f.frequency = (crossings - 1) / (last - first) * rate;
    return f;
}

/*
 * Builds an XY plot from the two channels of one capture. BuildXYPlot copies the first
 * XYPointCount samples of each channel, tracks each channel's signed maximum and takes the
 * symmetric axis limit from AxisLimit. It falls back to the largest finite magnitude when the
 * signed maxima give no positive, finite limit.
 */
#include "xyrange.h"

#include <algorithm>
#include <cmath>

float AxisLimit(float x)
{
    // The margins are added in double and the sum rounded once to 32 bits.
    if (x > 1000.0f)
        return float(double(x) + 200.0);
    if (x > 100.0f)
        return float(double(x) + 20.0);
    if (x > 10.0f)
        return float(double(x) + 2.0);
    if (x > 1.0f)
        return float(double(x) + 0.2);
    return x;
}

int XYPointCount(int iCount)
{
    if (iCount < 1)
        return 0;
    // Example: 2048 samples give 2048 / 20 = 102 points.
    return iCount <= 1024 ? iCount : iCount / 20;
}

void BuildXYPlot(const TFloatArray& ch1, const TFloatArray& ch2, int iCount, TXYPlot& plot)
{
    const std::size_t n = std::min({std::size_t(XYPointCount(iCount)), ch1.size(), ch2.size()});
    plot.x.resize(n);
    plot.y.resize(n);
    float largest1 = XYLargestStart, largest2 = XYLargestStart;
    for (std::size_t i = 0; i < n; ++i) {
        const float a = ch1[i], b = ch2[i];
        plot.x[i] = a;
        plot.y[i] = b;
        if (a > largest1)
            largest1 = a;
        if (b > largest2)
            largest2 = b;
    }
    plot.largest[0] = largest1;
    plot.largest[1] = largest2;
    // When the two maxima are equal, CH2's is taken.
    const float m = largest1 > largest2 ? largest1 : largest2;
    const float limit = AxisLimit(m);
    // The negated test also catches a NaN limit.
    plot.fallback = !(limit > 0.0f && std::isfinite(limit));
    if (!plot.fallback) {
        plot.limit = limit;
        return;
    }
    // Nothing above 0 (silent or all-negative inputs): a range that still
    // shows the samples, from their largest magnitude; 1 when all are 0.
    float magnitude = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        for (const float v : {ch1[i], ch2[i]})
            if (std::isfinite(v))
                magnitude = std::max(magnitude, std::abs(v));
    const float fromMagnitude = AxisLimit(magnitude);
    // All-zero samples give magnitude 0, AxisLimit(0) returns 0, and XYSilentLimit is used.
    plot.limit = fromMagnitude > 0.0f && std::isfinite(fromMagnitude) ? fromMagnitude : XYSilentLimit;
}

/*
 * Converts between the percent-of-full-scale sample unit and millivolts or dBFS, and derives axis
 * range steps and a calibration's full scale.
 */
#include "units.h"

#include "core/rounding.h"

#include <cmath>
#include <limits>
#include <numbers>

float ApplyUnitScale(TmVCalData& channel, int unitIndex)
{
    // For example, mVac with siKalmVMaxY 2000 gives factor 20; any other index gives 100 and
    // factor 1.
    const float fullScale = unitIndex == 1 ? channel.siKalmVMaxY : 100.0f;
    channel.siYChartfaktor = fullScale / 100.0f;
    return fullScale;
}

QString TraceUnitText(int unitIndex, const QString& boxText)
{
    return unitIndex == UnitDbfs ? QStringLiteral("%Fs") : boxText;
}

float LevelDbfs(float percentFs, bool rms)
{
    if (!(percentFs > 0) || !std::isfinite(percentFs))
        return std::numeric_limits<float>::quiet_NaN();
    // For example, a 50 %Fs peak gives -6.02 dBFS, while 50 as RMS is scaled by √2 and gives
    // -3.01.
    const double ratio = double(percentFs) / 100.0 * (rms ? std::numbers::sqrt2 : 1.0);
    return float(20.0 * std::log10(ratio));
}

std::optional<std::array<long long, 6>> RangeSteps(float fullScale)
{
    if (fullScale > MaximumCalibratedFullScale)
        return std::nullopt;
    // For example, 2000 takes multiplier 100, giving steps 200 to 10000; exactly 1000 takes 10.
    double multiplier = 1;
    if (fullScale > 10000.0f)
        multiplier = 1000;
    else if (fullScale > 1000.0f)
        multiplier = 100;
    else if (fullScale > 100.0f)
        multiplier = 10;
    std::array<long long, 6> steps{};
    const double s[6] = {2, 5, 10, 20, 50, 100};
    for (int i = 0; i < 6; ++i)
        steps[i] = RoundHalfEven(s[i] * multiplier);
    return steps;
}

float CalibratedFullScale(float peak, double v)
{
    // A sine of RMS voltage v peaks at v times the root of two.
    return float(100.0 / double(peak) * std::numbers::sqrt2 * v);
}

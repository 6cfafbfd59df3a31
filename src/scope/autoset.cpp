#include "autoset.h"

#include "scope/timebase.h"

#include <algorithm>
#include <cmath>

namespace {

struct TSpan {
    float Min = 0, Max = 0;
    double Rms = 0, Mean = 0;
    bool Valid = false;
};

TSpan Measure(std::span<const float> s)
{
    TSpan r;
    double sum = 0, squares = 0;
    std::size_t n = 0;
    float lo = INFINITY, hi = -INFINITY;
    for (float x : s) {
        if (!std::isfinite(x))
            continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        sum += x;
        squares += double(x) * x;
        ++n;
    }
    if (n == 0)
        return r;
    r.Valid = true;
    r.Min = lo;
    r.Max = hi;
    r.Mean = sum / double(n);
    r.Rms = std::sqrt(squares / double(n));
    return r;
}

// An offset on the bar's grid (a tenth), rounded down or up or to nearest.
float Tenth(double v, int direction)
{
    const double t = v * 10.0;
    const double q = direction < 0 ? std::floor(t) : direction > 0 ? std::ceil(t) : std::nearbyint(t);
    return float(q / 10.0);
}

// The smallest row whose range holds a trace of peak-to-peak pp centred,
// from row first on; the last row when none does.
int SmallestRow(const std::vector<double>& ranges, double pp, int first = 0)
{
    for (int row = std::max(0, first); row < int(ranges.size()); ++row)
        if (ranges[std::size_t(row)] > 0 && pp / 2.0 <= ranges[std::size_t(row)])
            return row;
    return int(ranges.size()) - 1;
}

// The offset that puts the trace's middle at y (a fraction of the range:
// +1 the top, -1 the bottom), on the bar's grid, rounded towards direction.
float OffsetFor(const TSpan& m, double R, double y, int direction)
{
    return Tenth(y * R - (double(m.Max) + m.Min) / 2.0, direction);
}

bool Inside(const TSpan& m, double R, float o)
{
    return double(m.Max) + o <= R && double(m.Min) + o >= -R;
}

} // namespace

std::optional<int> AutosetTimebase(float f)
{
    if (!std::isfinite(f) || !(f > 0))
        return std::nullopt;
    std::optional<int> best;
    double bestDistance = 0;
    for (int i = 0; i < TimebaseCount; ++i) {
        const double periods = double(TimebaseFor(i).screenSeconds) * f;
        // A frequency reading a hair below a round figure still counts.
        if (periods < 2.0 * (1 - 1e-4) || periods > 5.0 * (1 + 1e-4))
            continue;
        const double distance = std::fabs(std::log(periods / 3.0));
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best)
        return best;
    // Too slow for the slowest timebase, or too fast for the fastest.
    return double(TimebaseFor(TimebaseCount - 1).screenSeconds) * f < 2.0 ? TimebaseCount - 1 : 0;
}

TAutosetResult DecideAutoset(const std::array<TAutosetChannel, 2>& channels)
{
    TAutosetResult r;
    std::array<TSpan, 2> m;
    std::array<bool, 2> signal{};
    for (int ch = 0; ch < 2; ++ch) {
        const TAutosetChannel& c = channels[ch];
        m[ch] = Measure(c.Samples);
        signal[ch] = c.On && m[ch].Valid && c.FullScale > 0 && !c.Ranges.empty()
                     && (m[ch].Max - m[ch].Min) >= AutosetSilence * c.FullScale;
    }
    if (!signal[0] && !signal[1])
        return r;
    r.Any = true;

    // The stronger channel, by Urms against its full scale.
    int strong = signal[0] ? 0 : 1;
    if (signal[0] && signal[1] && m[1].Rms / channels[1].FullScale > m[0].Rms / channels[0].FullScale)
        strong = 1;
    r.TriggerChannel = strong;
    r.TriggerLevel = Tenth(m[strong].Mean, 0);
    r.Timebase = AutosetTimebase(channels[strong].Frequency);

    // Ranges and offsets. One trace: centred in the smallest range that
    // holds it. Two: CH1 above CH2, the free height shared out evenly above,
    // between and below them; where they do not fit so, the range of the
    // taller one grows, and where no range lets them, both are centred.
    std::array<int, 2> row{-1, -1};
    std::array<float, 2> offset{};
    std::array<double, 2> pp{};
    for (int ch = 0; ch < 2; ++ch) {
        if (!signal[ch])
            continue;
        pp[ch] = double(m[ch].Max) - m[ch].Min;
        row[ch] = SmallestRow(channels[ch].Ranges, pp[ch]);
    }
    auto rangeOf = [&](int ch) { return channels[ch].Ranges[std::size_t(row[ch])]; };
    bool stacked = false;
    if (signal[0] && signal[1]) {
        for (;;) {
            // Heights in parts of the chart's half height (the chart is 2).
            const double h0 = pp[0] / rangeOf(0), h1 = pp[1] / rangeOf(1);
            const double free = 2.0 - h0 - h1;
            if (free > 0) {
                const double gap = free / 3.0;
                offset[0] = OffsetFor(m[0], rangeOf(0), 1.0 - gap - h0 / 2.0, -1);
                offset[1] = OffsetFor(m[1], rangeOf(1), -1.0 + gap + h1 / 2.0, 1);
                const double bottom0 = (double(m[0].Min) + offset[0]) / rangeOf(0);
                const double top1 = (double(m[1].Max) + offset[1]) / rangeOf(1);
                if (Inside(m[0], rangeOf(0), offset[0]) && Inside(m[1], rangeOf(1), offset[1]) && bottom0 >= top1) {
                    stacked = true;
                    break;
                }
            }
            // The taller trace's range one step up, else the other's.
            const int taller = h0 >= h1 ? 0 : 1;
            const auto grows = [&](int ch) { return row[ch] + 1 < int(channels[ch].Ranges.size()); };
            const int ch = grows(taller) ? taller : grows(1 - taller) ? 1 - taller : -1;
            if (ch < 0)
                break;
            ++row[ch];
        }
        if (!stacked)
            for (int ch = 0; ch < 2; ++ch)
                row[ch] = SmallestRow(channels[ch].Ranges, pp[ch]);
    }
    for (int ch = 0; ch < 2; ++ch) {
        if (!signal[ch])
            continue;
        if (!stacked) {
            // Centred; a quantised offset that leaves a peak off the chart
            // takes the next range.
            offset[ch] = OffsetFor(m[ch], rangeOf(ch), 0.0, 0);
            while (!Inside(m[ch], rangeOf(ch), offset[ch]) && row[ch] + 1 < int(channels[ch].Ranges.size())) {
                ++row[ch];
                offset[ch] = OffsetFor(m[ch], rangeOf(ch), 0.0, 0);
            }
        }
        r.Channels[ch].Set = true;
        r.Channels[ch].RangeRow = row[ch];
        r.Channels[ch].Offset = offset[ch];
    }
    return r;
}

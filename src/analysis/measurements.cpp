/*
 * Measures one channel's capture in MeasureCapture. It takes levels (RMS with and without the
 * mean, extremes, peak and crest) and their decibels against the channel's full scale, plus dBu
 * and dBV when the channel is in millivolts. FindEdges then marks transitions with hysteresis
 * between 10 %, 50 % and 90 % of the sample range, which give mean rise and fall times and, over
 * whole periods, the duty cycle. The frequency is taken from the scale when it is given, otherwise
 * from EstimateFrequency over the largest power-of-two prefix. The Text functions format the
 * optional results and show "---" when a value is missing.
 */
#include "measurements.h"

#include "analysis/Oversampling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// The largest transform MeasureCapture takes for its own frequency estimate.
constexpr std::size_t OwnEstimateMaximum = 16384;

// One finished transition through all three levels; its times are fractional sample positions from
// linear interpolation.
struct TEdge {
    bool rising = false;
    double middle = 0; // the 50 % crossing, in samples
    double span = 0;   // 10 % to 90 % (or 90 % to 10 %), in samples
};

// Where the straight line from (i-1, a) to (i, b) meets level.
double Crossing(std::size_t i, double a, double b, double level)
{
    // Callers pass only neighbours on opposite sides of level, so b never equals a. Example: i =
    // 5, a = 0.2, b = 1.0, level 0.6 gives 4 + 0.4 / 0.8 = 4.5.
    return double(i - 1) + (level - a) / (b - a);
}

std::vector<TEdge> FindEdges(const float* x, std::size_t n, double lo, double mid, double hi)
{
    std::vector<TEdge> edges;
    enum class TState { Unknown, Low, High } state = TState::Unknown;
    auto settle = [&](double v) {
        if (v <= lo)
            state = TState::Low;
        else if (v >= hi)
            state = TState::High;
    };
    // Reads x[0], so n must be at least 1; MeasureCapture returns before this on count 0. The
    // state stays Unknown while samples sit between lo and hi.
    settle(x[0]);
    double tLo = 0, tMid = 0, tHi = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double a = x[i - 1];
        const double b = x[i];
        if (state == TState::Unknown) {
            settle(b);
            continue;
        }
        // The latest crossings of lo and mid are kept: a rise that falls back below lo before
        // reaching hi is overwritten by the next one, so noise around mid never counts as an edge.
        if (state == TState::Low) {
            if (a <= lo && b > lo)
                tLo = Crossing(i, a, b, lo);
            if (a < mid && b >= mid)
                tMid = Crossing(i, a, b, mid);
            if (a < hi && b >= hi) {
                tHi = Crossing(i, a, b, hi);
                // Span example: tLo = 10.2 and tHi = 13.7 give 3.5 samples.
                edges.push_back({true, tMid, tHi - tLo});
                state = TState::High;
            }
        } else {
            if (a >= hi && b < hi)
                tHi = Crossing(i, a, b, hi);
            if (a > mid && b <= mid)
                tMid = Crossing(i, a, b, mid);
            if (a > lo && b <= lo) {
                tLo = Crossing(i, a, b, lo);
                edges.push_back({false, tMid, tLo - tHi});
                state = TState::Low;
            }
        }
    }
    return edges;
}

std::optional<double> Db(double value, double reference)
{
    // The negated tests also reject NaN; zero or a negative value gives no decibels instead of
    // minus infinity.
    if (!(value > 0.0) || !(reference > 0.0))
        return std::nullopt;
    return 20.0 * std::log10(value / reference);
}

} // namespace

TMeasurements MeasureCapture(const float* samples, std::size_t count, double sampleRate, const TChannelScale& scale)
{
    TMeasurements m;
    if (samples == nullptr || count == 0)
        return m;

    double sum = 0, squares = 0;
    float maxValue = samples[0], minValue = samples[0], peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        // One NaN or infinity discards every result, including those gathered before it.
        if (!std::isfinite(v))
            return TMeasurements{};
        maxValue = std::max(maxValue, v);
        minValue = std::min(minValue, v);
        peak = std::max(peak, std::fabs(v));
        sum += v;
        squares += double(v) * double(v);
    }
    const double n = double(count);
    const double mean = sum / n;
    double deviations = 0;
    // A second pass around the mean avoids the cancellation that squares / n - mean^2 suffers when
    // a large offset dominates.
    for (std::size_t i = 0; i < count; ++i) {
        const double d = double(samples[i]) - mean;
        deviations += d * d;
    }
    // Rounded to float as the status bar's figures are.
    const float rms = float(std::sqrt(squares / n));
    const float rmsAc = float(std::sqrt(deviations / n));
    m.UrmsAcDc = rms;
    m.UrmsAc = rmsAc;
    m.Mean = mean;
    m.Max = maxValue;
    m.Min = minValue;
    m.PeakToPeak = double(maxValue) - double(minValue);
    m.Peak = peak;
    if (rms > 0.0f)
        m.Crest = double(float(double(peak) / rms));

    // RMS decibels are referenced to a full-scale sine, so that sine reads 0 dBFS: FullScale 1.0
    // gives 0.7071. Peak is referenced to FullScale itself.
    const double sineRms = scale.FullScale / std::numbers::sqrt2;
    m.UrmsAcDbfs = Db(rmsAc, sineRms);
    m.UrmsAcDcDbfs = Db(rms, sineRms);
    m.PeakDbfs = Db(peak, scale.FullScale);
    if (scale.Millivolts) {
        m.UrmsAcDbu = Db(rmsAc, DbuReferenceMillivolts);
        m.UrmsAcDcDbu = Db(rms, DbuReferenceMillivolts);
        m.UrmsAcDbv = Db(rmsAc, 1000.0);
        m.UrmsAcDcDbv = Db(rms, 1000.0);
    }

    // Edges and frequency need a positive, finite rate and a signal that is not constant,
    // otherwise all three thresholds would be equal.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || !(maxValue > minValue))
        return m;

    // Example: min -1 and max 1 give lo -0.8, mid 0 and hi 0.8.
    const double range = double(maxValue) - double(minValue);
    const double lo = double(minValue) + 0.1 * range;
    const double mid = double(minValue) + 0.5 * range;
    const double hi = double(minValue) + 0.9 * range;
    const std::vector<TEdge> edges = FindEdges(samples, count, lo, mid, hi);

    double riseSum = 0, fallSum = 0;
    for (const TEdge& e : edges) {
        if (e.rising) {
            ++m.RisingEdges;
            riseSum += e.span;
        } else {
            ++m.FallingEdges;
            fallSum += e.span;
        }
    }
    // Spans become seconds: 3.5 samples at 48000 Hz is about 72.9 us.
    if (m.RisingEdges > 0)
        m.RiseTime = riseSum / m.RisingEdges / sampleRate;
    if (m.FallingEdges > 0)
        m.FallTime = fallSum / m.FallingEdges / sampleRate;

    // Whole periods: from the first to the last edge of one kind (rising
    // preferred); edges alternate, so the high time is the sum of every
    // rising edge to the falling edge after it.
    const bool byRising = m.RisingEdges >= 2;
    // A whole period needs two edges of one kind; without them neither the duty cycle nor the
    // frequency is set.
    if (!byRising && m.FallingEdges < 2)
        return m;
    // At least two edges of the chosen kind exist, so both searches stop inside the vector.
    std::size_t first = 0, last = edges.size() - 1;
    while (edges[first].rising != byRising)
        ++first;
    while (edges[last].rising != byRising)
        --last;
    double high = 0;
    // FindEdges alternates its states, so the edge after a rising one is falling. Example: rising
    // at 10, falling at 30, rising at 50 give high 20 and span 40, so 50 %.
    for (std::size_t j = first; j < last; ++j)
        if (edges[j].rising)
            high += edges[j + 1].middle - edges[j].middle;
    const double span = edges[last].middle - edges[first].middle;
    if (span > 0)
        m.DutyCycle = 100.0 * high / span;

    double frequency = std::numeric_limits<double>::quiet_NaN();
    if (scale.Frequency) {
        frequency = *scale.Frequency;
    } else {
        // Example: count 3000 gives 2048. A size below 8 would break EstimateFrequency's
        // precondition.
        const std::size_t size = std::min(std::bit_floor(count), OwnEstimateMaximum);
        if (size >= 8) {
            TFloatArray copy(samples, samples + size);
            TFloatArray spectrum;
            try {
                // A failing estimate leaves NaN, which the range check below rejects.
                frequency = EstimateFrequency(copy, int(size), spectrum, sampleRate);
            } catch (...) {
                frequency = std::numeric_limits<double>::quiet_NaN();
            }
        }
    }
    // Rejects NaN, zero, negative values and anything above half the rate (24000 Hz at 48000).
    if (frequency > 0.0 && frequency <= sampleRate / 2.0) {
        m.Frequency = frequency;
        m.Period = 1.0 / frequency;
    }
    return m;
}

// Shows digits significant figures in fixed notation, with 0 to 9 decimals; large values keep
// every integer digit. Example: 12.3456 with 4 digits has magnitude 1, so 2 decimals give "12.35".
QString MeasurementText(const std::optional<double>& value, int digits)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("---");
    const double v = *value;
    if (v == 0.0)
        return QStringLiteral("0");
    int magnitude = int(std::floor(std::log10(std::fabs(v))));
    // 999.9996 with four digits rounds up to 1000: one decimal fewer.
    const double scale = std::pow(10.0, std::clamp(digits - 1 - magnitude, 0, 9));
    // Below the last decimal shown (a mean of a symmetric signal, left at
    // rounding noise): "0", never "-0.000000000" or "0.000000000", whose
    // sign and digits would change with the noise.
    if (std::round(v * scale) == 0.0)
        return QStringLiteral("0");
    if (std::fabs(std::round(v * scale) / scale) >= std::pow(10.0, magnitude + 1))
        ++magnitude;
    return QString::number(v, 'f', std::clamp(digits - 1 - magnitude, 0, 9));
}

// The unit is chosen by magnitude, and the sign stays in the text.
QString MeasurementTimeText(const std::optional<double>& seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return QStringLiteral("---");
    const double s = *seconds;
    const double a = std::fabs(s);
    // The unit is chosen after rounding: 999.99996 us reads "1.000 ms".
    if (a < 1e-3) {
        const QString t = MeasurementText(s * 1e6);
        if (std::fabs(t.toDouble()) < 1000.0)
            return t + QStringLiteral(" us");
    }
    if (a < 1.0) {
        const QString t = MeasurementText(s * 1e3);
        if (std::fabs(t.toDouble()) < 1000.0)
            return t + QStringLiteral(" ms");
    }
    return MeasurementText(s) + QStringLiteral(" s");
}

QString MeasurementFrequencyText(const std::optional<double>& hertz)
{
    if (!hertz || !std::isfinite(*hertz))
        return QStringLiteral("---");
    // Six significant digits: 1000.123456 has magnitude 3, so 2 decimals give "1000.12 Hz".
    return MeasurementText(hertz, 6) + QStringLiteral(" Hz");
}

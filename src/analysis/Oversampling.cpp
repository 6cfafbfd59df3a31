#include "analysis/Oversampling.h"

#include "analysis/simplefft.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

double EstimateFrequency(const TFloatArray& Samples, int Count, TFloatArray& Spectrum,
                         double SampleRate)
{
    if (Count == 0)
        return 0.0;
    if (Count < 8 || (Count & (Count - 1)) != 0)
        throw std::invalid_argument("EstimateFrequency: Count must be a power of two of at least 8");
    const std::size_t n = static_cast<std::size_t>(Count);
    if (Samples.size() < n)
        throw std::invalid_argument("EstimateFrequency: fewer samples than Count");

    // Symmetric Hann window, n-1 in the denominator, applied to the first n
    // samples. The second half mirrors the first, which makes the window
    // symmetric to the last bit and halves the cosines. The samples are read
    // before Spectrum is resized, so Spectrum may be the input vector.
    // The window and the work vector are kept per thread and made again only
    // when the size changes; the window's values are the same every time.
    thread_local std::vector<double> window;
    if (window.size() != n) {
        window.assign(n, 0.0);
        const double denominator = static_cast<double>(n - 1);
        for (std::size_t i = 0; i < n / 2; ++i) {
            window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / denominator);
            window[n - 1 - i] = window[i];
        }
    }
    thread_local std::vector<TComplex> work;
    work.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        work[i] = {static_cast<double>(Samples[i]) * window[i], 0.0};

    ComplexFFT(work, false);

    const std::size_t half = n / 2;
    Spectrum.resize(half);
    const double scale = static_cast<double>(n) * 1.41;
    for (std::size_t k = 0; k < half; ++k) {
        const double magnitude = std::sqrt(work[k].Re * work[k].Re + work[k].Im * work[k].Im);
        Spectrum[k] = static_cast<float>(magnitude * 4.2 / scale);
    }

    return RefinedPeakBin(Spectrum) * SampleRate / static_cast<double>(n);
}

double RefinedPeakBin(const TFloatArray& Spectrum)
{
    const std::size_t size = Spectrum.size();
    if (size < 3)
        throw std::invalid_argument("RefinedPeakBin: fewer than 3 bins");

    // DC and the last bin are no candidates; strict comparison, so the lowest
    // of equal maxima wins and a NaN never does.
    float best = -1.0f;
    std::size_t index = 0;
    for (std::size_t k = 1; k + 1 < size; ++k) {
        if (Spectrum[k] > best) {
            best = Spectrum[k];
            index = k;
        }
    }
    // Only an all-NaN search range leaves no winner; there is no bin to
    // refine and no neighbour below bin 0.
    if (index == 0)
        return std::numeric_limits<double>::quiet_NaN();

    const double y0 = Spectrum[index - 1];
    const double y1 = Spectrum[index];
    const double y2 = Spectrum[index + 1];
    const double delta = 0.5 * (y0 - y2) / (y0 - 2.0 * y1 + y2);
    return static_cast<double>(index) + delta;
}

void MeasureLevels(const TFloatArray& Samples, int H, float& Rms, float& Peak, float& Crest)
{
    if (H < -1 || static_cast<std::int64_t>(H) >= static_cast<std::int64_t>(Samples.size()))
        throw std::invalid_argument("MeasureLevels: H is not an index of the vector");
    if (H == -1) {
        Rms = 0.0f;
        Peak = 0.0f;
        Crest = 0.0f;
        return;
    }

    // The filled part of a capture ends at the first pair of exact zeros after
    // the signal starts; the element H itself is only looked at as the second
    // of such a pair.
    int start = -1;
    int end = -1;
    for (int i = 0; i < H; ++i) {
        if (start >= 0 && Samples[i] == 0.0f && Samples[i + 1] == 0.0f) {
            end = i;
            break;
        }
        if (start >= 0 && i == H - 1) {
            end = i;
            break;
        }
        if (start < 0 && Samples[i] != 0.0f)
            start = i;
    }
    end -= 1;

    if (start < 0 || end < 0) {
        Rms = NoSignalRms;
        Peak = 0.0f;
        Crest = 0.0f;
        return;
    }

    float peak = 0.0f;
    double sum = 0.0;
    for (int i = start; i <= end; ++i) {
        const float magnitude = std::fabs(Samples[i]);
        if (magnitude > peak)
            peak = magnitude;
        const double v = Samples[i];
        sum += v * v;
    }
    const float rms = static_cast<float>(std::sqrt(sum / static_cast<double>(end - start + 1)));
    Rms = rms;
    Peak = peak;
    Crest = rms > 0.0f ? static_cast<float>(static_cast<double>(peak) / rms) : 0.0f;
}

double CubicInterpolate(const TFloatArray& Samples, double SampleRate, double Time)
{
    const double x = SampleRate * Time;
    const double k = std::floor(x);
    const double t = x - k;

    // Neighbour positions stay doubles until they are known to be inside the
    // vector, so a huge or non-finite position never becomes an index.
    const double size = static_cast<double>(Samples.size());
    auto at = [&](double position) -> double {
        if (position >= 0.0 && position < size)
            return Samples[static_cast<std::size_t>(position)];
        return 0.0;
    };
    const double vm1 = at(k - 1.0);
    const double v0 = at(k);
    const double v1 = at(k + 1.0);
    const double v2 = at(k + 2.0);

    return vm1 * t * (t - 1.0) * (t - 2.0) / -6.0
         + v0 * (t + 1.0) * (t - 1.0) * (t - 2.0) / 2.0
         + v1 * (t + 1.0) * t * (t - 2.0) / -2.0
         + v2 * (t + 1.0) * t * (t - 1.0) / 6.0;
}

void Oversample(const TFloatArray& Samples, int Periods, int PointsPerPeriod, double Frequency,
                double SampleRate, TFloatArray& Dest)
{
    if (Periods < 0 || PointsPerPeriod < 0)
        throw std::invalid_argument("Oversample: negative number of periods or points");
    const std::size_t count =
        static_cast<std::size_t>(Periods) * static_cast<std::size_t>(PointsPerPeriod);
    const double step = 1.0 / (static_cast<double>(PointsPerPeriod) * Frequency);

    auto fill = [&](TFloatArray& out) {
        out.clear();
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(
                CubicInterpolate(Samples, SampleRate, static_cast<double>(i) * step));
    };
    if (&Dest == &Samples) {
        TFloatArray result;
        fill(result);
        Dest = std::move(result);
    } else {
        fill(Dest);
    }
}

#include "acquisition/generatortone.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {
constexpr double TwoPi = 2.0 * std::numbers::pi;
}

TASIOGeneratorTone::TASIOGeneratorTone()
{
    SetFrequency(1000.0f);
}

void TASIOGeneratorTone::SetFrequency(float hz)
{
    frequency_.store(hz, std::memory_order_relaxed);
    const double rate = SampleRate();
    double step = (rate > 0.0 && std::isfinite(hz)) ? TwoPi * static_cast<double>(hz) / rate : 0.0;
    // Keep the step within one turn so that the phase stays small.
    step = std::fmod(step, TwoPi);
    step_.store(step, std::memory_order_relaxed);
}

void TASIOGeneratorTone::Generate(float* out, int count) noexcept
{
    if (count <= 0)
        return;
    const double step = step_.load(std::memory_order_relaxed);
    // Rotations by one step per sample, started from the exact phase of
    // every call: a few sines and cosines per call instead of one per
    // sample, and no error that builds up from call to call. Lanes rotations
    // run side by side, each Lanes steps per sample it writes: one rotation
    // alone waits for its last result at every sample (the handler's
    // longest part); side by side the processor works on them together.
    constexpr int Lanes = 8;
    const double cs = std::cos(step), sn = std::sin(step);
    double c[Lanes], s[Lanes];
    c[0] = std::cos(phase_);
    s[0] = std::sin(phase_);
    for (int k = 1; k < Lanes; ++k) {
        c[k] = c[k - 1] * cs - s[k - 1] * sn;
        s[k] = s[k - 1] * cs + c[k - 1] * sn;
    }
    const double csN = std::cos(Lanes * step), snN = std::sin(Lanes * step);
    int i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        for (int k = 0; k < Lanes; ++k) {
            out[i + k] = static_cast<float>(s[k]);
            const double next = c[k] * csN - s[k] * snN;
            s[k] = s[k] * csN + c[k] * snN;
            c[k] = next;
        }
    }
    for (int k = 0; i < count; ++i, ++k)
        out[i] = static_cast<float>(s[k]);
    double phase = std::fmod(phase_ + step * count, TwoPi);
    if (phase < 0.0)
        phase += TwoPi;
    phase_ = phase;
}

void TASIOGeneratorTone::ProcessBlock(TSingleBlock& block, bool) noexcept
{
    if (block.empty())
        return;
    TFloatArray& v = block.front();
    const int n = std::min<long long>(BlockSize(), static_cast<long long>(v.size()));
    Generate(v.data(), n);
}

float GeneratorGainFor(int levelDb)
{
    if (levelDb <= -144)
        return 0.0f;
    return static_cast<float>(std::exp(0.115129254 * levelDb));
}

std::optional<int> HighestToneFrequencyAt(long long sampleRate)
{
    if (sampleRate <= 0)
        return std::nullopt;
    // The largest multiple q * step with q * step < rate / 2, that is
    // q = (rate - 1) div (2 step), on the coarsest step that has one.
    for (const long long step : {1000LL, 100LL, 10LL}) {
        const long long q = (sampleRate - 1) / (2 * step);
        if (q >= 1)
            return static_cast<int>(std::min(q * step, static_cast<long long>(INT_MAX)));
    }
    return std::nullopt;
}

#include "acquisition/generatortone.h"

#include <algorithm>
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
    // A rotation by one step per sample, started from the exact phase of
    // every call: four sines and cosines per call instead of one per sample,
    // and no error that builds up from call to call.
    const double cs = std::cos(step), sn = std::sin(step);
    double c = std::cos(phase_), s = std::sin(phase_);
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<float>(s);
        const double next = c * cs - s * sn;
        s = s * cs + c * sn;
        c = next;
    }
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

#pragma once
// The tone generator: a sine of amplitude 1.0, phase-continuous from block to
// block. SampleRate and Frequency may be written on the user-interface thread
// while the driver's thread runs ProcessBlock; each block reads them once.

#include "core/types.h"

#include <atomic>
#include <optional>
#include <vector>

enum TToneFlavor { tfSine };

// One block of channels; the generator writes into the first.
using TSingleBlock = std::vector<TFloatArray>;

class TASIOGeneratorTone {
public:
    TASIOGeneratorTone();

    double SampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    // Write the rate first and the frequency after it: the phase step is
    // computed when the frequency is written.
    void SetSampleRate(double rate) { sampleRate_.store(rate, std::memory_order_relaxed); }

    int BlockSize() const { return blockSize_.load(std::memory_order_relaxed); }
    void SetBlockSize(int samples) { blockSize_.store(samples < 0 ? 0 : samples, std::memory_order_relaxed); }

    float Frequency() const { return frequency_.load(std::memory_order_relaxed); }
    void SetFrequency(float hz);

    TToneFlavor ToneFlavor = tfSine;

    // Writes the next BlockSize samples into the first vector of the block
    // (no more than that vector holds). isOutput is kept for the caller's
    // reading; the generator only produces output.
    void ProcessBlock(TSingleBlock& block, bool isOutput = true) noexcept;

    // Writes the next count samples. Driver thread.
    void Generate(float* out, int count) noexcept;

    // Starts the tone again at phase 0 (not while a block is produced).
    void ResetPhase() { phase_ = 0.0; }

private:
    std::atomic<double> sampleRate_{44100.0};
    std::atomic<int> blockSize_{0};
    std::atomic<float> frequency_{1000.0f};
    std::atomic<double> step_{0.0}; // radians per sample
    double phase_ = 0.0;            // driver thread only
};

// The highest frequency the generator plays at a sample rate: the highest
// frequency below half the rate that the generator's spin steps reach (10 to
// 90 Hz in tens, 100 to 900 Hz in hundreds, then whole kilohertz): 23000 Hz
// at 48000 Hz, 22000 at 44100. None when no step value lies below half the
// rate (a rate below 21 Hz or none).
std::optional<int> HighestToneFrequencyAt(long long sampleRate);

// The generator's linear gain for a level in dB: e^(0.115129254 L), that is
// 10^(L/20) to nine digits; 0 at -144 dB and below.
float GeneratorGainFor(int levelDb);

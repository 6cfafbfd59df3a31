// Times the numeric routines the scope runs for every capture.
// Usage: bench_analysis [repetitions]   (default 21)
// Each repetition times a batch of calls and divides by the batch size; the
// median, minimum and maximum over the repetitions are printed per case.

#include "analysis/Oversampling.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

volatile double sink = 0.0;

TFloatArray testSignal(int count, double sampleRate)
{
    // A 1 kHz tone with a little of its third harmonic, at -3 dBFS.
    TFloatArray s(count);
    for (int i = 0; i < count; ++i) {
        const double t = i / sampleRate;
        s[i] = float(0.7 * std::sin(2.0 * std::numbers::pi * 1000.0 * t)
                     + 0.05 * std::sin(2.0 * std::numbers::pi * 3000.0 * t));
    }
    return s;
}

void run(const std::string& name, int batch, int repetitions, const std::function<void()>& call)
{
    call(); // warm-up: page in the vectors, settle the allocator
    std::vector<double> perCall;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i)
            call();
        const auto stop = std::chrono::steady_clock::now();
        perCall.push_back(std::chrono::duration<double, std::micro>(stop - start).count() / batch);
    }
    std::sort(perCall.begin(), perCall.end());
    std::printf("%-40s median %10.2f us   min %10.2f us   max %10.2f us   (%d x %d calls)\n", name.c_str(),
                perCall[perCall.size() / 2], perCall.front(), perCall.back(), repetitions, batch);
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

    const TFloatArray capture = testSignal(230400, 192000.0); // 1.2 s at 192 kHz
    TFloatArray spectrum;

    for (int n : {4096, 16384}) {
        run("EstimateFrequency N=" + std::to_string(n), 20, repetitions,
            [&] { sink = sink + EstimateFrequency(capture, n, spectrum, 192000.0); });
    }

    // A whole capture vector: the signal stretch is the full length but the
    // last two samples.
    run("MeasureLevels 230400 samples", 5, repetitions, [&] {
        float rms, peak, crest;
        MeasureLevels(capture, int(capture.size()) - 1, rms, peak, crest);
        sink = sink + rms + peak + crest;
    });

    // The Hi-Res view: 7 periods of 128 points of a 2 kHz tone at 48 kHz.
    const TFloatArray hiRes = testSignal(16384, 48000.0);
    TFloatArray dest;
    run("Oversample 7 x 128 = 896 points", 200, repetitions, [&] {
        Oversample(hiRes, 7, 128, 2000.0, 48000.0, dest);
        sink = sink + dest[895];
    });
    return 0;
}

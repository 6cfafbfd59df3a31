// The buffer-switch handler's cost per driver buffer at 192000 Hz and 1024
// frames with the generator on, as a share of the buffer period (5.33 ms):
// median, 99th and 99.9th percentile and the largest of many buffers. The
// captures are as long as they get (10ms/div: 75 buffers), each finished
// capture wakes the user interface and is re-armed at once. The handler runs
// on a thread of its own, like a driver's, with real-time priority when the
// system grants it (as audio servers give their callback threads).
//
// With --paced the buffers come at the real period (the thread sleeps until
// the next period on an absolute clock) instead of 200 us apart: each call
// then starts with whatever the rest of the system left in the caches, as a
// driver's does (bench_callback_path measures the same through RtAudio).
// Paced, each period also times a reference: a loop of arithmetic that
// touches no memory, about as long as the handler. What stops it stops any
// code on the thread (interrupts, a virtual machine's host).
//
// With --inputs N the driver hands over N inputs (a rack interface: 18) and
// CH1 and CH2 are read from the last two; the tone then goes to the last two
// outputs, and every other output is silenced.
//
// usage: bench_capture_handler [buffers] [outputs] [--paced] [--inputs N]
//        (default 100000, 2, 2 inputs; paced: 20000 buffers, 107 s)

#include "acquisition/capturecycle.h"
#include "acquisition/wakeup.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <pthread.h>
#include <sched.h>
#include <string_view>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool paced = false;
    int inputs = 2;
    std::vector<const char*> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--paced")
            paced = true;
        else if (std::string_view(argv[i]) == "--inputs" && i + 1 < argc)
            inputs = std::clamp(std::atoi(argv[++i]), 2, 64);
        else
            numbers.push_back(argv[i]);
    }
    const long buffers = numbers.size() > 0 ? std::max(1000L, std::atol(numbers[0])) : paced ? 20000L : 100000L;
    const int outputs = numbers.size() > 1 ? std::clamp(std::atoi(numbers[1]), 1, 64) : 2;
    constexpr double Rate = 192000.0;
    constexpr int Frames = 1024;
    const double period = Frames / Rate;

    TCaptureCycle cycle;
    TCrossThreadWakeUp wake([] {});
    cycle.SetWakeUp(&wake);
    cycle.SizeCaptureVectors(Rate);
    cycle.BuffersPerCapture = ComputeBuffersPerCapture(0.1f, Rate, Frames, false);
    cycle.FSine.SetSampleRate(Rate);
    cycle.FSine.SetFrequency(1000.0f);
    cycle.GeneratorBlock.assign(1, TFloatArray(Frames, 0.0f));
    cycle.FSine.SetBlockSize(Frames);
    cycle.GeneratorOn = true;
    cycle.GeneratorGain = 0.5f;
    cycle.CaptureState = CaptureRearm;

    // Inputs: sines, the chosen ones the last two; outputs as many as asked,
    // the tone on the last two.
    std::vector<std::vector<float>> in(static_cast<size_t>(inputs), std::vector<float>(Frames));
    for (int k = 0; k < inputs; ++k)
        for (int i = 0; i < Frames; ++i)
            in[size_t(k)][size_t(i)] =
                float((k % 2 ? 0.25 : 0.5) * std::sin(2.0 * std::numbers::pi * 997.0 * i / Rate + k));
    std::vector<std::vector<float>> out(static_cast<size_t>(outputs), std::vector<float>(Frames));
    std::vector<const float*> inPtr;
    for (auto& i : in)
        inPtr.push_back(i.data());
    std::vector<float*> outPtr;
    for (auto& o : out)
        outPtr.push_back(o.data());
    TRoutedChannels routed;
    routed.Inputs = {inputs - 2, inputs - 1};
    routed.Outputs = {std::max(0, outputs - 2), outputs >= 2 ? outputs - 1 : -1};
    cycle.SetRoutedChannels(routed);
    TASIOBufferSwitch b;
    b.Inputs = inPtr.data();
    b.InputCount = inputs;
    b.Outputs = outPtr.data();
    b.OutputCount = outputs;
    b.Frames = Frames;

    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds, cpuSeconds, reference;
    seconds.reserve(size_t(buffers));
    cpuSeconds.reserve(size_t(buffers));
    reference.reserve(size_t(buffers));
    volatile double sink = 0.0;
    auto threadCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    long captures = 0;
    bool realtime = false;
    std::thread driver([&] {
        sched_param p{};
        p.sched_priority = 70;
        realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        const long periodNs = std::lround(period * 1e9);
        for (long n = paced ? -200 : -2000; n < buffers; ++n) { // the first ones warm up
            const double c0 = threadCpu();
            const auto t0 = Clock::now();
            cycle.BufferSwitch(b);
            const auto t1 = Clock::now();
            const double c1 = threadCpu();
            if (n >= 0) {
                seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
                cpuSeconds.push_back(c1 - c0);
            }
            if (paced) {
                const auto r0 = Clock::now();
                double x = 1.0;
                for (int i = 0; i < 2048; ++i)
                    x = x * 0.9999999 + 1e-9;
                sink = x;
                if (n >= 0)
                    reference.push_back(std::chrono::duration<double>(Clock::now() - r0).count());
            }
            if (cycle.CaptureState.load(std::memory_order_acquire) == CaptureReady) {
                ++captures;
                cycle.CaptureState.store(CaptureRearm, std::memory_order_release);
            }
            // A driver's thread mostly waits for the next buffer; without the
            // pause a real-time thread would run into the kernel's limit
            // for real-time tasks and be stalled.
            if (paced) {
                next.tv_nsec += periodNs;
                while (next.tv_nsec >= 1000000000L) {
                    next.tv_nsec -= 1000000000L;
                    ++next.tv_sec;
                }
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    });
    driver.join();
    std::printf("Buffer-switch handler: %.0f Hz, %d frames, generator on, %d inputs (CH1 and CH2 on %d and %d), "
                "%d outputs (the tone on %d and %d), %d buffers per capture\n",
                Rate, Frames, inputs, routed.Inputs[0] + 1, routed.Inputs[1] + 1, outputs, routed.Outputs[0] + 1,
                routed.Outputs[1] + 1, int(cycle.BuffersPerCapture));
    std::printf("%ld buffers (%ld captures) on a thread of %s priority, %s; buffer period %.3f ms\n", buffers, captures,
                realtime ? "real-time (SCHED_FIFO 70)" : "normal", paced ? "one buffer per period" : "200 us apart",
                period * 1e3);
    // Wall-clock time includes every moment the thread did not run (another
    // process, or a virtual machine's host taking the processor); the
    // thread's processor time is the handler's own cost.
    for (auto* series : {&seconds, &cpuSeconds, &reference}) {
        if (series->empty())
            continue;
        std::sort(series->begin(), series->end());
        auto at = [&](double q) { return (*series)[std::min(series->size() - 1, size_t(q * double(series->size())))]; };
        std::printf("%s:\n", series == &seconds      ? "wall-clock time per buffer"
                             : series == &cpuSeconds ? "processor time of the thread per buffer"
                                                     : "reference loop without memory, wall-clock time");
        const struct {
            const char* name;
            double value;
        } rows[] = {{"median", at(0.5)},
                    {"99th percentile", at(0.99)},
                    {"99.9th percentile", at(0.999)},
                    {"largest", series->back()}};
        for (const auto& r : rows)
            std::printf("  %-18s %9.2f us  %7.3f %% of the period\n", r.name, r.value * 1e6, 100.0 * r.value / period);
    }
    return 0;
}

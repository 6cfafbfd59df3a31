// One capture at the heaviest setting (192000 Hz, "10ms/div", both channels
// and a math trace, FFT size 16384), measured twice: the pure frame
// processor alone, without a window (scaling, frequencies and spectra,
// levels, trace points), and end to end: the engine's ProcessCapture with
// the main window showing the frame, then the scope chart painted into a
// 1200 x 700 image by a painter that stays (its frame image cached, as on
// screen).
//
// Usage: bench_scope [captures]   (default 100; prints median, 90th
// percentile and fastest, in milliseconds)

#include "scopebenchrig.h"

#include "chart/chartpainter.h"
#include "chart/tchart.h"
#include "scope/frameprocessor.h"
#include "scope/timebase.h"

#include <QAction>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

using namespace benchrig;

int main(int argc, char** argv)
{
    PrepareProcess();
    TApplication app(argc, argv);
    const int captures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    TSignalSimulator* sim = nullptr;
    TFMAnalyzer w(Simulator(sim));
    w.CH1MCH2->trigger();
    StartScope(w);
    TScopeEngine& e = w.Engine;
    PumpUntilReady(*sim, e);
    std::printf("rate %.0f Hz, buffer %d, %d buffers per capture (%zu samples)\n", e.asiohost->SampleRate(),
                e.asiohost->BufferSize(), e.Capture.BuffersPerCapture.load(),
                e.Capture.CaptureLength(e.asiohost->BufferSize()));

    const TRawCapture raw(e);
    QImage image(1200, 700, QImage::Format_RGB32);
    TChartPainter painter;
    std::vector<double> ms, processing, pure, pureCpu, processingCpu, painting, paintingCpu, msCpu;
    std::vector<double> triggeredCpu;

    // The pure part on the same capture, without the window: free-running,
    // then with a rising trigger at 10 % pre-trigger, automatic hysteresis
    // (the noise estimate on the capture's start) and "Auto". A first pass
    // free-running warms up and is not counted (the first pass measured
    // two to three times slower, whichever setting it ran).
    for (int pass = 0; pass < 3; ++pass) {
        const bool triggered = pass == 2;
        const bool counted = pass > 0;
        TFrameProcessor frames;
        std::array<TmVCalData, 2> readout{};
        TFrameInput in;
        in.length = e.Capture.CaptureLength(e.asiohost->BufferSize());
        in.sampleRate = e.asiohost->SampleRate();
        in.screenSeconds = TimebaseFor(Timebase10ms).screenSeconds;
        in.math = MathTrace::Ch1MinusCh2;
        if (triggered) {
            in.slope = TriggerSlope::Rising;
            in.mode = TriggerMode::Auto;
            in.preTriggerPercent = 10;
            in.hysteresisFs = -1;
        }
        TFloatArray a, b;
        for (int i = -5; i < captures; ++i) {
            a = raw.Channel[0];
            b = raw.Channel[1];
            QElapsedTimer t;
            const double cpu = ThreadCpuMs();
            t.start();
            const TFrameResult r = frames.Process(in, {&a, &b}, readout);
            if (i >= 0 && counted && triggered) {
                triggeredCpu.push_back(ThreadCpuMs() - cpu);
            } else if (i >= 0 && counted) {
                pure.push_back(double(t.nsecsElapsed()) / 1e6);
                pureCpu.push_back(ThreadCpuMs() - cpu);
            }
            if (!r.tracesBuilt)
                std::printf("no traces built\n");
        }
    }

    for (int i = -5; i < captures; ++i) {
        raw.Restore(e);
        QElapsedTimer t;
        const double cpu0 = ThreadCpuMs();
        t.start();
        e.ProcessCapture();
        const double processed = double(t.nsecsElapsed()) / 1e6;
        const double cpu1 = ThreadCpuMs();
        {
            QPainter p(&image);
            painter.Paint(p, w.AnalyserChart->Model(), image.rect());
        }
        const double cpu2 = ThreadCpuMs();
        if (i >= 0) {
            const double total = double(t.nsecsElapsed()) / 1e6;
            ms.push_back(total);
            msCpu.push_back(cpu2 - cpu0);
            processing.push_back(processed);
            processingCpu.push_back(cpu1 - cpu0);
            painting.push_back(total - processed);
            paintingCpu.push_back(cpu2 - cpu1);
        }
    }
    const TChartModel& m = w.AnalyserChart->Model();
    std::printf("points per series: CH1 %d, CH2 %d, math %d\n", m.Series(0).Count(), m.Series(2).Count(),
                m.Series(3).Count());
    auto median = [](const std::vector<double>& v) { return Figures(v).Median; };
    std::printf("medians over %d captures, wall / thread CPU:\n", captures);
    std::printf("  pure frame processing (no window, level lights included): %.2f / %.2f ms\n", median(pure),
                median(pureCpu));
    std::printf("  the same, rising trigger, automatic hysteresis (CPU):    %.2f ms\n", median(triggeredCpu));
    std::printf("  ProcessCapture (processing, chart model filled):         %.2f / %.2f ms\n", median(processing),
                median(processingCpu));
    std::printf("  painting the chart into the image:                       %.2f / %.2f ms\n", median(painting),
                median(paintingCpu));
    std::printf("  capture to image:                                        %.2f / %.2f ms  (target 10 ms: %s)\n",
                median(ms), median(msCpu), median(ms) <= 10 ? "met" : "MISSED");
    return 0;
}

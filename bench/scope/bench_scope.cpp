// One capture at the heaviest setting (192000 Hz, "10ms/div", both channels
// and a math trace, FFT size 16384), measured three ways: the pure frame
// processor alone, without a window (scaling, frequencies and spectra,
// levels, trace points); the engine's ProcessCapture with the main window
// taking the frame, then the scope chart painted into a 1200 x 700 image by
// a painter that stays (its frame image cached, as on screen); and what the
// live program's main thread does per capture: the window shown at
// 1200 x 700, ProcessCapture, then the events the frame posted (a layout
// pass, if one was asked for) and the repaint of every widget the frame
// touched (the chart, the status bar's readouts, the level lights, the
// heartbeat), as the window's next update paints them.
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
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

using namespace benchrig;

namespace {

// Counts the paint events of the widgets a frame touches (the rest, such as
// what shows through a label that is not opaque, as "other") and the
// layout passes.
class TRepaintCounter : public QObject {
public:
    explicit TRepaintCounter(const TFMAnalyzer& w)
        : w_(w)
    {
    }
    int Chart = 0, Readouts = 0, LevelLights = 0, Heartbeat = 0, Other = 0, Layouts = 0;
    void Reset() { Chart = Readouts = LevelLights = Heartbeat = Other = Layouts = 0; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // A layout pass: a request to a widget that has a layout (a widget
        // without one, such as a status bar cell, does nothing with it).
        if (e->type() == QEvent::LayoutRequest && o->isWidgetType() && static_cast<QWidget*>(o)->layout())
            ++Layouts;
        if (e->type() != QEvent::Paint)
            return false;
        if (o == w_.AnalyserChart)
            ++Chart;
        else if (o == w_.Device->paLevelCH1 || o == w_.Device->paLevelCH2)
            ++LevelLights;
        else if (o == w_.Device->ProgressBar1)
            ++Heartbeat;
        else if (std::find(std::begin(w_.Status->StatusPanel), std::end(w_.Status->StatusPanel), o)
                 != std::end(w_.Status->StatusPanel))
            ++Readouts;
        else
            ++Other;
        return false;
    }

private:
    const TFMAnalyzer& w_;
};

} // namespace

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
    std::vector<double> inPlaceCpu;
    for (int pass = 0; pass < 4; ++pass) {
        const bool triggered = pass == 2;
        const bool inPlace = pass == 3;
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
        in.captureStays = inPlace;
        TFloatArray a, b;
        for (int i = -5; i < captures; ++i) {
            a = raw.Channel[0];
            b = raw.Channel[1];
            QElapsedTimer t;
            const double cpu = ThreadCpuMs();
            t.start();
            const TFrameResult r = frames.Process(in, {&a, &b}, readout);
            if (i >= 0 && inPlace) {
                inPlaceCpu.push_back(ThreadCpuMs() - cpu);
            } else if (i >= 0 && counted && triggered) {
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
    // The live program's main thread per capture: the window on screen
    // (offscreen), the frame shown, what it posted handled and the window's
    // update painted at once (the update request the platform would send
    // a few milliseconds later).
    w.resize(1200, 700);
    w.show();
    {
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 200 || !(w.windowHandle() && w.windowHandle()->isExposed())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (shown.elapsed() > 5000) {
                std::printf("the window was not exposed\n");
                break;
            }
        }
    }
    // Every other capture 3 % quieter: new readings each time, as the noise
    // of a real input gives them.
    TRawCapture quieter = raw;
    for (TFloatArray& v : quieter.Channel)
        for (float& x : v)
            x *= 0.97f;
    TRepaintCounter counter(w);
    app.installEventFilter(&counter);
    const std::size_t length = e.Capture.CaptureLength(e.asiohost->BufferSize());
    // live: as "Live" processes its screen (the engine's own screen
    // buffers, worked on in place), else as the capture cycle's tick.
    auto wholeCapture = [&](bool live, std::vector<double>& wall, std::vector<double>& cpu) {
        for (int i = -5; i < captures; ++i) {
            const TRawCapture& source = i % 2 == 0 ? raw : quieter;
            if (live)
                for (int ch = 0; ch < 2; ++ch)
                    std::copy_n(source.Channel[ch].data(), length, e.LiveCapture[std::size_t(ch)].data());
            else
                source.Restore(e);
            if (i == 0)
                counter.Reset();
            QElapsedTimer t;
            const double cpu0 = ThreadCpuMs();
            t.start();
            if (live)
                e.ProcessLiveScreen(length);
            else
                e.ProcessCapture();
            QCoreApplication::sendPostedEvents();
            QEvent update(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(&w, &update);
            if (i >= 0) {
                wall.push_back(double(t.nsecsElapsed()) / 1e6);
                cpu.push_back(ThreadCpuMs() - cpu0);
            }
        }
    };
    std::vector<double> whole, wholeCpu, wholeLive, wholeLiveCpu;
    wholeCapture(false, whole, wholeCpu);
    w.acRefreshLive->trigger();
    const bool live = e.LiveMode() && e.LiveCapture[0].size() >= length;
    if (live)
        wholeCapture(true, wholeLive, wholeLiveCpu);
    app.removeEventFilter(&counter);

    const TChartModel& m = w.AnalyserChart->Model();
    std::printf("points per series: CH1 %d, CH2 %d, math %d\n", m.Series(0).Count(), m.Series(2).Count(),
                m.Series(3).Count());
    auto median = [](const std::vector<double>& v) { return Figures(v).Median; };
    std::printf("medians over %d captures, wall / thread CPU:\n", captures);
    std::printf("  pure frame processing (no window, level lights included): %.2f / %.2f ms\n", median(pure),
                median(pureCpu));
    std::printf("  the same, rising trigger, automatic hysteresis (CPU):    %.2f ms\n", median(triggeredCpu));
    std::printf("  the same in place, as \"Live\" processes its screen (CPU): %.2f ms\n", median(inPlaceCpu));
    std::printf("  ProcessCapture (processing, chart model filled):         %.2f / %.2f ms\n", median(processing),
                median(processingCpu));
    std::printf("  painting the chart into the image:                       %.2f / %.2f ms\n", median(painting),
                median(paintingCpu));
    std::printf("  capture to image:                                        %.2f / %.2f ms  (target 10 ms: %s)\n",
                median(ms), median(msCpu), median(ms) <= 10 ? "met" : "MISSED");
    const double n = captures;
    std::printf("per capture on the main thread, the window shown 1200 x 700, new readings every capture (wall / "
                "thread CPU):\n");
    std::printf("  the frame processor alone:                               %.2f / %.2f ms\n", median(pure),
                median(pureCpu));
    std::printf("  the whole, capture cycle: ProcessCapture, posted events, repaint: %.2f / %.2f ms\n", median(whole),
                median(wholeCpu));
    if (live)
        std::printf("  the whole, \"Live\": ProcessLiveScreen, posted events, repaint:   %.2f / %.2f ms\n",
                    median(wholeLive), median(wholeLiveCpu));
    else
        std::printf("  \"Live\" did not start\n");
    std::printf(
        "  repaints per capture (\"Live\"): chart %.2f, readouts %.2f, level lights %.2f, heartbeat %.2f, other %.2f;"
        " layout passes %.2f\n",
        counter.Chart / n, counter.Readouts / n, counter.LevelLights / n, counter.Heartbeat / n, counter.Other / n,
        counter.Layouts / n);
    return 0;
}

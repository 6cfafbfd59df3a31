// One capture at the heaviest setting (192000 Hz, "10ms/div", both channels
// and a math trace, FFT size 16384), measured twice: the pure frame
// processor alone, without a window (scaling, frequencies and spectra,
// levels, trace points), and end to end: ProcessCapture of the main window,
// then the scope chart painted into a 1200 x 700 image by a painter that
// stays (its frame image cached, as on screen).
//
// Usage: bench_scope [captures]   (default 100; prints median, 90th
// percentile and fastest, in milliseconds)

#include "acquisition/signalsimulator.h"
#include "chart/chartpainter.h"
#include "chart/tchart.h"
#include "ui/application.h"
#include "core/fpu.h"
#include "scope/frameprocessor.h"
#include "scope/main_f.h"
#include "scope/timebase.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// This thread's CPU time in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    MaskFloatingPointExceptions();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const int captures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    TSimulatorShape shape;
    shape.Threaded = false;
    auto owned = std::make_unique<TSignalSimulator>(shape);
    TSignalSimulator* sim = owned.get();
    TDriverList drivers;
    drivers.push_back(std::move(owned));
    TFMAnalyzer w(std::move(drivers));
    w.DriverCombo->setCurrentIndex(0);
    w.tbTimeBase->setValue(10);   // 10ms/div
    w.cbSampletate->setCurrentIndex(3); // 192000 Hz
    w.CH1MCH2->trigger();
    w.rzBtStartScope->click();
    w.TimerParameterTimer();
    while (w.CaptureState.load() != CaptureReady)
        sim->Pump(1);
    std::printf("rate %.0f Hz, buffer %d, %d buffers per capture (%zu samples)\n", w.asiohost->SampleRate(),
                w.asiohost->BufferSize(), w.BuffersPerCapture.load(), w.Capture.CaptureLength(w.asiohost->BufferSize()));

    // The processing scales the capture in place: every round starts from the raw copy.
    const TFloatArray raw[2] = {w.InputCapture[0].ArrInputSingleChannel, w.InputCapture[1].ArrInputSingleChannel};
    QImage image(1200, 700, QImage::Format_RGB32);
    TChartPainter painter;
    std::vector<double> ms, processing, pure, pureCpu, processingCpu, painting, paintingCpu, msCpu;

    // The pure part on the same capture, without the window.
    {
        TFrameProcessor frames;
        std::array<TmVCalData, 2> readout{};
        TFrameInput in;
        in.length = w.Capture.CaptureLength(w.asiohost->BufferSize());
        in.sampleRate = w.asiohost->SampleRate();
        in.screenSeconds = TimebaseFor(10).screenSeconds;
        in.math = MathTrace::Ch1MinusCh2;
        TFloatArray a, b;
        for (int i = -5; i < captures; ++i) {
            a = raw[0];
            b = raw[1];
            QElapsedTimer t;
            const double cpu = ThreadCpuMs();
            t.start();
            const TFrameResult r = frames.Process(in, {&a, &b}, readout);
            if (i >= 0) {
                pure.push_back(double(t.nsecsElapsed()) / 1e6);
                pureCpu.push_back(ThreadCpuMs() - cpu);
            }
            if (!r.tracesBuilt)
                std::printf("no traces built\n");
        }
    }

    for (int i = -5; i < captures; ++i) {
        w.InputCapture[0].ArrInputSingleChannel = raw[0];
        w.InputCapture[1].ArrInputSingleChannel = raw[1];
        QElapsedTimer t;
        const double cpu0 = ThreadCpuMs();
        t.start();
        w.ProcessCapture();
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
    std::printf("medians over %d captures, wall / thread CPU:\n", captures);
    std::printf("  pure frame processing (no window, level lights included): %.2f / %.2f ms\n", Median(pure), Median(pureCpu));
    std::printf("  ProcessCapture (processing, chart model filled):         %.2f / %.2f ms\n", Median(processing), Median(processingCpu));
    std::printf("  painting the chart into the image:                       %.2f / %.2f ms\n", Median(painting), Median(paintingCpu));
    std::printf("  capture to image:                                        %.2f / %.2f ms  (target 10 ms: %s)\n",
                Median(ms), Median(msCpu), Median(ms) <= 10 ? "met" : "MISSED");
    return 0;
}

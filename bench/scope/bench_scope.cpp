// One capture at the heaviest setting (192000 Hz, "10ms/div", both channels
// and a math trace, FFT size 16384): ProcessCapture, then the scope chart
// painted into a 1200 x 700 image by a painter that stays (its frame image
// cached, as on screen).
//
// Usage: bench_scope [captures]   (default 100; prints median, 90th
// percentile and fastest, in milliseconds)

#include "acquisition/signalsimulator.h"
#include "chart/chartpainter.h"
#include "chart/tchart.h"
#include "core/application.h"
#include "core/fpu.h"
#include "scope/main_f.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
    std::vector<double> ms, processing;
    for (int i = -5; i < captures; ++i) {
        w.InputCapture[0].ArrInputSingleChannel = raw[0];
        w.InputCapture[1].ArrInputSingleChannel = raw[1];
        QElapsedTimer t;
        t.start();
        w.ProcessCapture();
        const double processed = double(t.nsecsElapsed()) / 1e6;
        {
            QPainter p(&image);
            painter.Paint(p, w.AnalyserChart->Model(), image.rect());
        }
        if (i >= 0) {
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            processing.push_back(processed);
        }
    }
    const TChartModel& m = w.AnalyserChart->Model();
    std::printf("points per series: CH1 %d, CH2 %d, math %d\n", m.Series(0).Count(), m.Series(2).Count(),
                m.Series(3).Count());
    std::sort(ms.begin(), ms.end());
    std::sort(processing.begin(), processing.end());
    std::printf("processing alone (ProcessCapture, chart model filled): median %.2f ms\n",
                processing[processing.size() / 2]);
    std::printf("capture to image: median %.2f ms  p90 %.2f ms  fastest %.2f ms  (target 10 ms: %s)\n",
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.front(), ms[ms.size() / 2] <= 10 ? "met" : "MISSED");
    return 0;
}

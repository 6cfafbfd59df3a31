// The FFT window's cost per capture.
//
// 1. ZeigeFFT with both channels at 8192 points each (192 kHz, FFT 16384) in
//    two charts on the logarithmic axis, readout included, then the repaint
//    of both charts as on screen, the window at 1200 x 700; in mV and dBV.
// 2. One capture end to end at 192 kHz, "10ms/div", with the FFT window open
//    (1200 x 700, two charts): ProcessCapture (which hands the spectra to the
//    window), the scope chart painted into a 1200 x 700 image, and the
//    repaint of both FFT charts.
//
// Usage: bench_fft [rounds [picture.png]]   (default 100; prints median,
// 90th percentile and fastest, in milliseconds; saves the last repaint of
// the FFT charts of part 2 when a picture file is given)

#include "scopebenchrig.h"

#include "analysis/Oversampling.h"
#include "chart/chartpainter.h"
#include "chart/tchart.h"
#include "modules/fft_f.h"
#include "shell/startup.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

using namespace benchrig;

namespace {

// Both charts repainted the way the screen does it: each into its place in
// one 1200 x 700 image, through its own painter (frame image cached).
void repaint(Tfftt& f, QImage& image)
{
    for (TChart* c : {f.ChartFFT, f.ChartFFT2})
        if (!c->isHidden())
            c->render(&image, c->mapTo(&f, QPoint(0, 0)), QRegion(), QWidget::RenderFlags());
}

} // namespace

int main(int argc, char** argv)
{
    PrepareProcess();
    TApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    TSignalSimulator* sim = nullptr;
    TProgramWindows windows = CreateProgramWindows(Simulator(sim));
    TFMAnalyzer& w = *windows;
    Tfftt* fft = windows.Find<Tfftt>();
    if (!fft) {
        std::fprintf(stderr, "no FFT window\n");
        return 1;
    }
    Tfftt& f = *fft;

    // ---- 1. ZeigeFFT and the repaint, spectra as the processing makes them.
    {
        const int n = 16384;
        const double rate = 192000.0;
        TFloatArray samples(n), spectra[2];
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < n; ++i) {
                const double t = 2 * std::numbers::pi * 1000.0 * i / rate;
                samples[std::size_t(i)] = float((ch == 0 ? 50.0 : 25.0) * (std::sin(t) + 0.01 * std::sin(2 * t))
                                                + 0.01 * std::sin(double(i) * 1.234567));
            }
            EstimateFrequency(samples, n, spectra[ch], rate);
        }
        f.sbFFTCh2Active->setChecked(true);
        f.SetFFTCHarts();
        f.resize(1200, 700);
        f.show();
        app.processEvents();
        QImage image(1200, 700, QImage::Format_RGB32);
        std::printf("FFT window 1200 x 700, ChartFFT %d x %d, ChartFFT2 %d x %d\n", f.ChartFFT->width(),
                    f.ChartFFT->height(), f.ChartFFT2->width(), f.ChartFFT2->height());
        for (QAction* unit : {f.mV1, f.dBV}) {
            if (!unit->isChecked())
                unit->trigger();
            std::vector<double> total, draw;
            for (int i = -5; i < rounds; ++i) {
                double zeige = 0;
                const double ms = TimedMs([&] {
                    zeige = TimedMs([&] { f.ZeigeFFT(spectra[0], spectra[1], float(rate), n / 2); });
                    repaint(f, image);
                });
                if (i >= 0) {
                    total.push_back(ms);
                    draw.push_back(zeige);
                }
            }
            const TFigures t = Figures(total), z = Figures(draw);
            std::printf("ZeigeFFT + repaint, 2 x 8192 points, %s: median %.2f ms  p90 %.2f ms  fastest %.2f ms"
                        "  (ZeigeFFT alone %.2f ms; target 5 ms: %s)\n",
                        qPrintable(unit->text()), t.Median, t.P90, t.Fastest, z.Median,
                        t.Median <= 5 ? "met" : "MISSED");
        }
        f.mV1->trigger();
        f.close();
    }

    // ---- 2. One capture end to end with the window open.
    TScopeEngine& e = w.Engine;
    StartScope(w, Rate192k, Timebase10ms);
    w.acFFT->trigger(); // sets 10ms/div (set already), opens the window
    f.resize(1200, 700);
    if (!f.sbFFTCh2Active->isChecked())
        f.sbFFTCh2Active->click();
    app.processEvents();
    w.TimerParameterTimer();
    PumpUntilReady(*sim, e);
    std::printf("rate %.0f Hz, %s, %zu samples per capture, FFT window shown: %d, two charts: %d\n",
                e.asiohost->SampleRate(), qPrintable(w.Timebase->cbTimeBase->currentText()),
                e.Capture.CaptureLength(e.asiohost->BufferSize()), int(f.isVisible()), int(!f.ChartFFT2->isHidden()));

    const TRawCapture raw(e);
    QImage scopeImage(1200, 700, QImage::Format_RGB32);
    QImage fftImage(1200, 700, QImage::Format_RGB32);
    TChartPainter scopePainter;
    std::vector<double> total, processing;
    for (int i = -5; i < rounds; ++i) {
        raw.Restore(e);
        double processed = 0;
        const double ms = TimedMs([&] {
            processed = TimedMs([&] { e.ProcessCapture(); });
            {
                QPainter p(&scopeImage);
                scopePainter.Paint(p, w.AnalyserChart->Model(), scopeImage.rect());
            }
            repaint(f, fftImage);
        });
        if (i >= 0) {
            total.push_back(ms);
            processing.push_back(processed);
        }
    }
    // The same processing with the window hidden, for comparison.
    f.hide();
    std::vector<double> hidden;
    for (int i = -5; i < rounds; ++i) {
        raw.Restore(e);
        const double ms = TimedMs([&] { e.ProcessCapture(); });
        if (i >= 0)
            hidden.push_back(ms);
    }
    f.show();
    std::printf("ProcessCapture with the FFT window hidden: median %.2f ms\n", Figures(hidden).Median);
    std::printf("points: CH1 %d, CH2 %d in the FFT charts\n", f.Series1->Count(), f.LineSeries1->Count());
    const TFigures t = Figures(total), p = Figures(processing);
    std::printf("capture to images, FFT window open: median %.2f ms  p90 %.2f ms  fastest %.2f ms"
                "  (ProcessCapture with ZeigeFFT %.2f ms; target 12 ms: %s)\n",
                t.Median, t.P90, t.Fastest, p.Median, t.Median <= 12 ? "met" : "MISSED");
    if (argc > 2)
        fftImage.save(QString::fromLocal8Bit(argv[2]));
    std::printf("%s\n", qPrintable(f.lbReadout[0]->text()));
    std::printf("%s\n", qPrintable(f.lbReadout[1]->text()));
    return 0;
}

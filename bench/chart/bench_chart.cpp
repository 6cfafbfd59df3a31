// Rendering speed of the windows' charts into a 1200 x 700 image, as the
// screen sees it: the painter is reused (its frame image stays cached) and
// the series are refilled before every frame, as a new capture does.
//
// Usage: bench_chart [frames]   (default 300, a thirtieth of them for the
// hostile file; prints median, 90th percentile and fastest frame per chart,
// in milliseconds)

#include "chart/chartfactory.h"
#include "chart/chartpainter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {

const QSize kSize(1200, 700);

struct Figures {
    double median, p90, fastest; // wall time
    double cpuMedian;            // time on the CPU: what other processes do not inflate
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Figures measure(TChartModel& chart, int frames, const std::function<void(int)>& refill)
{
    QImage image(kSize, QImage::Format_RGB32);
    TChartPainter painter;
    std::vector<double> ms, cpu;
    ms.reserve(std::size_t(frames));
    cpu.reserve(std::size_t(frames));
    for (int f = -std::min(10, frames); f < frames; ++f) { // up to ten frames to warm up
        refill(f);
        QElapsedTimer t;
        const double cpu0 = threadCpuMs();
        t.start();
        {
            QPainter p(&image);
            painter.Paint(p, chart, image.rect());
        }
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (f >= 0) {
            ms.push_back(elapsed);
            cpu.push_back(threadCpuMs() - cpu0);
        }
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.front(), median(cpu)};
}

void report(const char* name, const char* load, const Figures& f, double target)
{
    std::printf("%-6s %-46s median %6.2f ms  p90 %6.2f  fastest %6.2f  cpu median %6.2f  "
                "(target %.0f ms: %s)\n",
                name, load, f.median, f.p90, f.fastest, f.cpuMedian, target, f.median <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 1.0);

    // Scope at 10 ms/div and 192 kHz: 19201 points in each of the four series.
    // "signals": CH1 a 1 kHz sine, the trigger level line (dashed, level as the
    // trace drawing makes it), CH2 a 250 Hz sine and CH1-CH2, with noise.
    // "dense": the level line and three sines of 1, 3 and 4 kHz with noise,
    // every pixel column spanning the trace's full height (the most pixels to
    // fill).
    for (const bool dense : {false, true}) {
        TChartModel chart;
        SetupChart(chart, TChartKind::AnalyserChart);
        chart.BottomAxis().SetMinMax(0, 100);
        chart.BottomAxis().SetIncrement(10);
        const int n = 19201;
        const Figures f = measure(chart, frames, [&](int frame) {
            for (int k = 0; k < 4; ++k) {
                chart.Series(k).Clear();
                chart.Series(k).Reserve(n);
            }
            const double phase = frame * 0.01;
            for (int i = 0; i < n; ++i) {
                const double ms = i / 192.0;
                if (dense) {
                    for (int k : {0, 2, 3})
                        chart.Series(k).AddXY(ms, 70 * std::sin(2 * M_PI * (ms * (1 + k) + phase)) + 3 * noise(rng)
                                                      - 20 * k + 30);
                    chart.Series(1).AddXY(ms, 20);
                    continue;
                }
                const double ch1 = 70 * std::sin(2 * M_PI * (ms + phase)) + noise(rng);
                const double ch2 = 50 * std::sin(2 * M_PI * ms * 0.25) + noise(rng);
                chart.Series(0).AddXY(ms, ch1);
                chart.Series(1).AddXY(ms, 20);
                chart.Series(2).AddXY(ms, ch2);
                chart.Series(3).AddXY(ms, ch1 - ch2);
            }
        });
        report("scope", dense ? "4 x 19201 points, width 2, dense" : "4 x 19201 points, width 2, signals", f, 5);
    }

    // FFT: two 8192-point spectra (48 kHz, N = 16384) on a logarithmic axis.
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartFFT);
        const int n = 8192;
        const double df = 48000.0 / 16384;
        const Figures f = measure(chart, frames, [&](int frame) {
            for (int k = 0; k < 2; ++k) {
                TChartSeries& s = chart.Series(k);
                s.Clear();
                s.Reserve(n);
                for (int i = 0; i < n; ++i) {
                    const double peak = (i % (341 + 100 * k)) == 0 ? 50.0 : 0.0;
                    s.AddXY(i * df, peak + 0.5 * std::abs(noise(rng)) + 0.001 * frame);
                }
            }
        });
        report("FFT", "2 x 8192 points, logarithmic frequency axis", f, 5);
    }

    // XY: 960 points of a 19200-sample capture and the two cross lines.
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartPhase);
        chart.BottomAxis().SetMinMax(-52, 52);
        chart.LeftAxis().SetMinMax(-52, 52);
        const int n = 960;
        const Figures f = measure(chart, frames, [&](int frame) {
            chart.Series(0).Clear();
            chart.Series(0).AddXY(-52, 0);
            chart.Series(0).AddXY(52, 0);
            chart.Series(1).Clear();
            chart.Series(1).AddXY(0, -52);
            chart.Series(1).AddXY(0, 52);
            TChartSeries& s = chart.Series(2);
            s.Clear();
            for (int i = 0; i < n; ++i) {
                const double t = 2 * M_PI * i / 48.0 + frame * 0.01;
                s.AddXY(50 * std::sin(t), 5 * std::sin(t + 0.7));
            }
        });
        report("XY", "960 points + 2 cross lines", f, 2);
    }
    // A hostile chart file: a million points in random order on one line
    // series of width 100 (and of width 2), as the viewer shows it. Points
    // out of order go through the coverage mask.
    for (const int width : {100, 2}) {
        TChartModel chart;
        SetupChart(chart, TChartKind::Chart1);
        TChartSeries& s = chart.AddSeries(TSeriesKind::Line, QStringLiteral("Series1"));
        s.SetLineWidth(width);
        std::uniform_real_distribution<double> value(-1000, 1000);
        const int n = 1000000;
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[std::size_t(i)] = value(rng);
            y[std::size_t(i)] = value(rng);
        }
        s.AssignPoints(std::move(x), std::move(y));
        const Figures f = measure(chart, std::max(3, frames / 30), [](int) {});
        report("viewer", width == 100 ? "1000000 unsorted points, width 100" : "1000000 unsorted points, width 2", f,
               1000);
    }
    // The same million points as 100 x 100 circles of a point series:
    // stamped into a coverage mask.
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::Chart1);
        TChartSeries& s = chart.AddSeries(TSeriesKind::Point, QStringLiteral("Series1"));
        s.SetPointShape(TPointShape::Circle);
        s.SetPointSize(100, 100);
        std::uniform_real_distribution<double> value(-1000, 1000);
        const int n = 1000000;
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[std::size_t(i)] = value(rng);
            y[std::size_t(i)] = value(rng);
        }
        s.AssignPoints(std::move(x), std::move(y));
        const Figures f = measure(chart, std::max(3, frames / 30), [](int) {});
        report("viewer", "1000000 unsorted marks, circles 100 x 100", f, 1000);
    }
    return 0;
}

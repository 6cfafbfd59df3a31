// The XY window and the yt logger, as the screen sees them (offscreen):
//  - XY: ZeigeDiagramm with a capture of 19200 samples per channel (960
//    points, the two channels 90 degrees apart, moving from frame to frame),
//    then the chart widget repainted at its size in the window;
//  - yt: a log of 24 hours at a 1 s clock (86400 points in each of the two
//    series, Urms with noise), one logging tick, then the chart repainted at
//    the window's starting size;
//  - the yt journal: one tick's line written and synced to the disk, in a
//    temporary folder (QTemporaryDir's, on the disk that holds it).
//
// Usage: bench_xyyt [frames]   (default 200; prints median, 90th percentile,
// fastest and the median on the CPU, in milliseconds)

#include "chart/tchart.h"
#include "core/fpu.h"
#include "modules/phase_f.h"
#include "modules/yt_f.h"
#include "ui/application.h"

#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {

struct Figures {
    double median, p90, fastest, cpuMedian;
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// prepare(f) runs before each timed frame(f), outside the time measured.
Figures measure(int frames, const std::function<void(int)>& prepare, const std::function<void(int)>& frame)
{
    std::vector<double> ms, cpu;
    for (int f = -10; f < frames; ++f) { // ten to warm up
        prepare(f);
        QElapsedTimer t;
        const double cpu0 = threadCpuMs();
        t.start();
        frame(f);
        if (f >= 0) {
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            cpu.push_back(threadCpuMs() - cpu0);
        }
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.front(), cpu[cpu.size() / 2]};
}

void report(const char* name, const QSize& size, const Figures& f, double target)
{
    const QString where = size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) : QString();
    std::printf("%-44s %-9s median %6.2f ms  p90 %6.2f  fastest %6.2f  cpu median %6.2f", name, qPrintable(where),
                f.median, f.p90, f.fastest, f.cpuMedian);
    if (target > 0)
        std::printf("  (target %.0f ms: %s)", target, f.median <= target ? "met" : "MISSED");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    MaskFloatingPointExceptions();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 1.0);

    {
        TProgramState state;
        Tphase xy(state);
        xy.show();
        QCoreApplication::processEvents();
        const int count = 19200;
        TFloatArray ch1(57600), ch2(57600);
        const Figures f = measure(
            frames,
            [&](int frame) {
                const double phase = frame * 0.37;
                for (int i = 0; i < count; ++i) {
                    const double w = 2 * M_PI * 1000 * i / 192000.0 + phase;
                    ch1[std::size_t(i)] = float(50.1 * std::sin(w) + 0.01 * noise(rng));
                    ch2[std::size_t(i)] = float(25.1 * std::sin(w - M_PI / 2) + 0.01 * noise(rng));
                }
            },
            [&](int) {
                xy.ZeigeDiagramm(ch1, ch2, count);
                xy.ChartPhase->repaint();
            });
        std::printf("XY points per capture: %d\n", xy.ChartPhase->Series(Tphase::PointSeries).Count());
        report("XY: ZeigeDiagramm (960 points) + repaint", xy.ChartPhase->size(), f, 2);
    }

    {
        TProgramState state;
        Tyt yt(state);
        yt.sbytCh2Active->click();
        yt.show();
        QCoreApplication::processEvents();
        const int points = 86400;
        for (int ch = 0; ch < 2; ++ch) {
            TChartSeries& s = yt.ChartYT->Series(ch);
            std::vector<double> x(points), y(points);
            for (int i = 0; i < points; ++i) {
                x[std::size_t(i)] = i + 1;
                // A level drifting over the day, with noise.
                y[std::size_t(i)] = (ch == 0 ? 35.4 : 17.7) * (1 + 0.05 * std::sin(i / 5000.0)) + 0.2 * noise(rng);
            }
            s.AssignPoints(std::move(x), std::move(y));
        }
        state.YtElapsedSeconds = points;
        yt.sbYTStart->click();
        yt.ChartYT->repaint();
        const Figures f = measure(
            frames,
            [&](int) {
                state.ChannelReadout[0].siRMS = float(35.4 + 0.2 * noise(rng));
                state.ChannelReadout[1].siRMS = float(17.7 + 0.2 * noise(rng));
            },
            [&](int) {
                yt.tiZeitbasisTimer();
                yt.ChartYT->repaint();
            });
        yt.sbYTStart->click();
        std::printf("yt points per series: %d\n", yt.ChartYT->Series(0).Count());
        report("yt: one tick + repaint, 24 h at 1 s", yt.ChartYT->size(), f, 10);
    }

    {
        QTemporaryDir dir;
        TYtJournal journal;
        journal.SetPath(dir.filePath("yt-journal.csv"));
        journal.Resume();
        int x = 0;
        const Figures f = measure(
            frames, [](int) {},
            [&](int) {
                x += 1;
                if (!journal.Append(YtJournalLine(x, TYtMode::Urms, {35.4f, 17.8f}, QDateTime::currentDateTime())))
                    std::printf("journal: %s\n", qPrintable(journal.ErrorString()));
            });
        report("yt journal: one line written and synced", QSize(), f, 0);
    }
    return 0;
}

// How often the scope redraws in each refresh mode: the main window on the
// Signal Simulator's own clocked thread at 192000 Hz, shown on the offscreen
// platform, counting the chart's paint events over a few seconds at
// "1ms/div" and "100us/div".
//
// Usage: bench_refresh [seconds per case]   (default 3)

#include "scopebenchrig.h"

#include "chart/tchart.h"

#include <QAction>

#include <cstdio>
#include <cstdlib>

using namespace benchrig;

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

} // namespace

int main(int argc, char** argv)
{
    PrepareProcess();
    TApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    TSignalSimulator* sim = nullptr;
    TFMAnalyzer w(Simulator(sim, true));
    w.show();
    PaintCounter counter;
    w.AnalyserChart->installEventFilter(&counter);
    int processed = 0;
    QObject::connect(&w.Engine, &TScopeEngine::FrameReady, &w, [&processed](TScopeFrame&) { ++processed; });

    struct Case {
        const char* name;
        int timebase;
        TRefreshMode mode;
    };
    const Case cases[] = {{"10ms/div, Live", 10, TRefreshMode::Live},
                          {"1ms/div, Standard", 7, TRefreshMode::Standard},
                          {"1ms/div, Fast", 7, TRefreshMode::Fast},
                          {"1ms/div, Live", 7, TRefreshMode::Live},
                          {"100us/div, Standard", 4, TRefreshMode::Standard},
                          {"100us/div, Fast", 4, TRefreshMode::Fast},
                          {"100us/div, Live", 4, TRefreshMode::Live}};
    for (const Case& c : cases) {
        w.SetRefresh(c.mode);
        StartScope(w, Rate192k, c.timebase);
        // Let the capture sizing run, then count.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 600)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        counter.paints = 0;
        processed = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < seconds * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double s = double(t.elapsed()) / 1000.0;
        const int captures = processed;
        std::printf("%-22s %5.1f repaints/s  (%d captures processed in %.1f s, %d buffers per capture)\n", c.name,
                    counter.paints / s, captures, s, w.Engine.Capture.BuffersPerCapture.load());
        w.Device->rzBtStartScope->click();
    }
    return 0;
}

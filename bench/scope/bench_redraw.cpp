// The redraw rate on a real stream: a private JACK server (jackd, dummy back
// end, no real-time) at 192000 Hz, the program's windows as the start-up
// makes them on the system's drivers, "JACK: system" started, and for each
// refresh mode and timebase the chart's repaints counted over a few seconds
// beside the process's CPU time (every thread, the JACK client's included)
// per second of wall time. With --fft the server runs at 48000 Hz and the
// FFT window is open at 16384 points: the spectra drawn per second.
//
// The platform is the one QT_QPA_PLATFORM names (offscreen by default):
// offscreen paints into memory, so the figures hold the processing and
// painting but no transfer to a display.
//
// Usage: bench_redraw [--fft] [seconds per case]   (default 3)

#include "chart/tchart.h"
#include "modules/fft_f.h"
#include "scopebenchrig.h"
#include "shell/mainsettings.h"
#include "shell/programwindows.h"
#include "shell/startup.h"

#include "acquisition/systemdrivers.h"

#include <QAction>
#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>

#include <jack/jack.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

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

// The process's CPU time (all threads) in milliseconds.
double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs the event loop for ms (blocking between events: the process's CPU
// time is the program's own).
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether a client can reach the server (it never starts one).
bool ServerUp()
{
    jack_status_t status{};
    jack_client_t* c = jack_client_open("bench_redraw_probe", JackNoStartServer, &status);
    if (!c)
        return false;
    jack_client_close(c);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareProcess();
    bool fft = false;
    int seconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fft") == 0)
            fft = true;
        else
            seconds = std::max(1, std::atoi(argv[i]));
    }
    const int rate = fft ? 48000 : 192000;
    const QByteArray server = "duradir_bench_redraw_" + QByteArray::number(getpid());
    qputenv("JACK_DEFAULT_SERVER", server);
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    TApplication app(argc, argv);

    QProcess jackd;
    jackd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    jackd.setStandardOutputFile(QProcess::nullDevice());
    jackd.start(QStringLiteral("jackd"), {QStringLiteral("--no-realtime"), QStringLiteral("-n"), QString::fromLatin1(server),
                                          QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
                                          QString::number(rate), QStringLiteral("-p"), QStringLiteral("1024")});
    if (!jackd.waitForStarted(5000)) {
        std::fprintf(stderr, "jackd did not start (is it installed?)\n");
        return 1;
    }
    QElapsedTimer up;
    up.start();
    while (!ServerUp() && up.elapsed() < 10000)
        QThread::msleep(50);
    if (!ServerUp()) {
        std::fprintf(stderr, "the JACK server \"%s\" did not come up\n", server.constData());
        jackd.kill();
        return 1;
    }
    int result = 0;
    {
        QTemporaryDir config;
        SetSettingsFileName(config.filePath(QStringLiteral("Duradir.INI")));
        TProgramWindows windows = CreateProgramWindows(CreateSystemDrivers(config.filePath(QStringLiteral("drivers.ini"))));
        TFMAnalyzer& w = *windows;
        w.resize(1200, 700);
        w.show();
        const int jack = w.Device->DriverCombo->findText(QStringLiteral("JACK: system"));
        if (jack < 0) {
            std::fprintf(stderr, "no \"JACK: system\" in the driver list\n");
            result = 1;
        } else {
            w.Device->DriverCombo->setCurrentIndex(jack);
            w.DriverComboChange();
            PaintCounter counter;
            w.AnalyserChart->installEventFilter(&counter);
            int processed = 0;
            QObject::connect(&w.Engine, &TScopeEngine::FrameReady, &w, [&processed](TScopeFrame&) { ++processed; });
            struct Case {
                const char* name;
                int timebase;
                TRefreshMode mode;
            };
            const Case scopeCases[] = {{"10ms/div, Live", 10, TRefreshMode::Live},
                                       {"1ms/div, Live", 7, TRefreshMode::Live},
                                       {"100us/div, Live", 4, TRefreshMode::Live},
                                       {"1ms/div, Standard", 7, TRefreshMode::Standard},
                                       {"1ms/div, Fast", 7, TRefreshMode::Fast},
                                       {"100us/div, Fast", 4, TRefreshMode::Fast}};
            const Case fftCases[] = {{"FFT 16384, Live", 10, TRefreshMode::Live},
                                     {"FFT 16384, Standard", 10, TRefreshMode::Standard}};
            Tfftt* window = windows.Find<Tfftt>();
            if (fft && window) {
                w.acFFT->trigger();
                window->cbFFTSize->setCurrentIndex(window->cbFFTSize->findData(16384));
                counter.paints = 0;
                window->ChartFFT->installEventFilter(&counter);
                w.AnalyserChart->removeEventFilter(&counter);
            }
            std::printf("JACK server at %d Hz, buffer 1024, %d s per case\n", rate, seconds);
            for (const Case& c : fft ? std::span<const Case>(fftCases) : std::span<const Case>(scopeCases)) {
                w.SetRefresh(c.mode);
                w.Timebase->tbTimeBase->setValue(c.timebase);
                if (!w.Engine.Running())
                    w.Device->rzBtStartScope->click();
                if (!w.Engine.Running()) {
                    std::fprintf(stderr, "the scope did not start on JACK\n");
                    result = 1;
                    break;
                }
                w.TimerParameterTimer();
                Wait(700);
                counter.paints = 0;
                processed = 0;
                const double cpu0 = ProcessCpuMs();
                QElapsedTimer t;
                t.start();
                Wait(seconds * 1000);
                const double s = double(t.elapsed()) / 1000.0;
                const double cpu = (ProcessCpuMs() - cpu0) / 10.0 / s;
                std::printf("%-22s %6.1f %s/s  %6.1f frames/s  CPU %5.1f %% of one core\n", c.name,
                            counter.paints / s, fft ? "FFT chart repaints" : "chart repaints", processed / s, cpu);
                std::fflush(stdout);
            }
            if (w.Engine.Running())
                w.Device->rzBtStartScope->click();
        }
        EndProgram(windows);
    }
    jackd.terminate();
    if (!jackd.waitForFinished(5000))
        jackd.kill();
    return result;
}

// Start-up time: launches the program (headless, on the platform given by
// QT_QPA_PLATFORM, offscreen by default) and times the launch up to the
// splash window's and the main window's first drawing and up to the stored
// driver's selection (after the device list has come), as the program
// reports them. Prints the median, fastest and slowest of the runs. (A
// program that selects the driver before it shows its window does not
// report the selection.)
//
// Each run starts from a settings file of the benchmark's own (in a
// temporary configuration folder, never the user's) that names the stored
// driver: "JACK: system" unless given, the costliest to open when a JACK
// server runs; without a server it is absent and the program falls back to
// the first driver listed. A Duradir.INI beside the program would be read
// instead: there must be none.
//
// Beside the program it times a bare window of the same size
// (bench_bare_window, built with this benchmark), one launch of each per
// round, and prints that median and the ratio of the two medians.
//
// Usage: bench_startup [program] [runs] [stored driver]   (default: duradir
// beside this benchmark's build tree, 10 runs, "JACK: system")
//
// With --listing [runs] it times the device listing alone, in this process
// (default 20 runs; run it with a JACK server up): the program's listing
// (CreateSystemDrivers: JACK looked at with one client, then PulseAudio and
// ALSA through RtAudio), its JACK part alone, and for comparison the JACK
// listing as RtAudio's JACK back end made it before (a client of the server
// opened for the device count and again for every device's description),
// each with the number of JACK clients it opened.

#include "acquisition/jackdriver.h"
#include "acquisition/systemdrivers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <RtAudio.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

// Counts the JACK clients opened (this definition comes first in the symbol
// lookup: RtAudio's calls reach it, and the program's table of libjack's
// functions takes the process's own definition of a name before the loaded
// library's, see acquisition/jackapi.h).
namespace {
std::atomic<int> g_clientOpens{0};
}
extern "C" jack_client_t* jack_client_open(const char* name, jack_options_t options, jack_status_t* status, ...)
{
    using Real = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "jack_client_open"));
    g_clientOpens.fetch_add(1);
    if (options & JackServerName) {
        va_list args;
        va_start(args, status);
        const char* server = va_arg(args, const char*);
        va_end(args);
        return real(name, options, status, server);
    }
    return real(name, options, status);
}

namespace {

struct Figures {
    std::vector<double> ms;
    double Median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    void Print(const char* what) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("launch to %s over %zu runs: median %.0f ms (fastest %.0f, slowest %.0f)\n", what, sorted.size(),
                    sorted[sorted.size() / 2], sorted.front(), sorted.back());
    }
};

template <typename F> void TimeListing(const char* what, int runs, F list)
{
    Figures f;
    int clients = 0;
    size_t drivers = 0;
    for (int i = 0; i < runs; ++i) {
        g_clientOpens = 0;
        QElapsedTimer t;
        t.start();
        drivers = list();
        f.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        clients = g_clientOpens.load();
    }
    std::sort(f.ms.begin(), f.ms.end());
    std::printf("%-52s median %7.1f ms (fastest %.1f, slowest %.1f), %zu drivers, %d JACK clients opened\n", what,
                f.ms[f.ms.size() / 2], f.ms.front(), f.ms.back(), drivers, clients);
}

int Listing(int runs)
{
    std::printf("device listing in this process, %d runs each\n", runs);
    TimeListing("program's listing (CreateSystemDrivers)", runs, [] { return CreateSystemDrivers(QString()).size(); });
    TimeListing("its JACK part (one client, kept by the driver)", runs, [] { return ListJackDrivers().size(); });
    TimeListing("before: RtAudio's JACK back end", runs, [] {
        // As the program listed JACK before: every device's description.
        RtAudio rt(RtAudio::UNIX_JACK);
        rt.showWarnings(false);
        size_t n = 0;
        const unsigned int count = rt.getDeviceCount();
        for (unsigned int i = 0; i < count; ++i)
            if (rt.getDeviceInfo(i).probed)
                ++n;
        return n;
    });
    return 0;
}

// Launches program and times the launch up to each line it says (splash
// paint, first paint, driver selected; -1 for a line not said), waiting for
// its end. False when it could not be started.
bool Launch(const QString& program, const QProcessEnvironment& env, double ms[3])
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return false;
    }
    QByteArray out;
    // Each line timed as it comes; the program ends once it has said
    // all it will.
    const char* lines[3] = {"splash paint", "first paint", "driver selected"};
    for (int k = 0; k < 3; ++k)
        ms[k] = -1.0;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        for (int k = 0; k < 3; ++k)
            if (ms[k] < 0.0 && out.contains(lines[k]))
                ms[k] = double(t.nsecsElapsed()) / 1e6;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--listing") == 0) {
        PrepareJackLibrary();
        return Listing(argc > 2 ? std::max(1, std::atoi(argv[2])) : 20);
    }
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QCoreApplication::applicationDirPath() + QStringLiteral("/../../duradir");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const QString storedDriver = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("JACK: system");
    if (QFileInfo::exists(QFileInfo(program).absoluteDir().filePath(QStringLiteral("Duradir.INI")))) {
        std::fprintf(stderr, "a Duradir.INI lies beside %s: the program would read it\n", qPrintable(program));
        return 1;
    }

    QTemporaryDir config;
    if (!config.isValid() || !QDir(config.path()).mkpath(QStringLiteral("Duradir"))) {
        std::fprintf(stderr, "cannot make a configuration folder\n");
        return 1;
    }
    const QString settings = config.filePath(QStringLiteral("Duradir/Duradir.INI"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DURADIR_FIRST_PAINT_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // The bare window beside this benchmark: launched before each run of
    // the program, so that both see the same load of the machine.
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window");
    const bool withBare = QFileInfo(bare).isExecutable();
    if (!withBare)
        std::fprintf(stderr, "no %s: the program is timed alone\n", qPrintable(bare));

    Figures splash, window, selected, bareWindow;
    for (int i = 0; i < runs; ++i) {
        if (withBare) {
            double ms[3];
            if (!Launch(bare, env, ms))
                return 1;
            if (ms[1] < 0.0) {
                std::fprintf(stderr, "run %d: the bare window ended without drawing\n", i + 1);
                return 1;
            }
            bareWindow.ms.push_back(ms[1]);
        }
        QFile::remove(settings);
        QFile f(settings);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(settings));
            return 1;
        }
        f.write("[Audio]\nASIO Driver=" + storedDriver.toUtf8() + "\n");
        f.close();

        double ms[3];
        if (!Launch(program, env, ms))
            return 1;
        if (ms[1] < 0.0) {
            std::fprintf(stderr, "run %d: the program ended without drawing its window\n", i + 1);
            return 1;
        }
        for (int k = 0; k < 3; ++k)
            if (ms[k] >= 0.0)
                (k == 0 ? splash : k == 1 ? window : selected).ms.push_back(ms[k]);
    }
    std::printf("stored driver \"%s\"\n", qPrintable(storedDriver));
    if (!splash.ms.empty())
        splash.Print("drawn splash window");
    window.Print("first drawn main window");
    if (!selected.ms.empty())
        selected.Print("stored driver selected");
    if (withBare) {
        bareWindow.Print("first drawn bare window (770x500)");
        std::printf("main window / bare window (medians): %.2f\n", window.Median() / bareWindow.Median());
    }
    return 0;
}

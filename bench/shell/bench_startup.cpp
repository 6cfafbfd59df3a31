// Start-up time: launches the program (headless, on the platform given by
// QT_QPA_PLATFORM, offscreen by default) and times the launch up to the
// main window's first drawing, as the program reports it. Prints the median,
// fastest and slowest of the runs.
//
// Usage: bench_startup [program] [runs]   (default: duradir beside this
// benchmark's build tree, 10 runs)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QCoreApplication::applicationDirPath() + QStringLiteral("/../../duradir");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DURADIR_FIRST_PAINT_PROBE"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        p.start(program, {});
        if (!p.waitForStarted(10000)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
            return 1;
        }
        QByteArray out;
        while (!out.contains("first paint") && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(50);
            out += p.readAllStandardOutput();
        }
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        p.waitForFinished(10000);
        if (!out.contains("first paint")) {
            std::fprintf(stderr, "run %d: the program ended without drawing its window\n", i + 1);
            return 1;
        }
        ms.push_back(elapsed);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("launch to first drawn main window over %d runs: median %.0f ms (fastest %.0f, slowest %.0f)\n", runs,
                ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}

// The program's end, run for real: this test program starts itself again as
// the program (RunDuradir, offscreen, on the Signal Simulator), opens the
// windows a scene names and then ends it by closing the main window or by a
// signal. Each end must come at once, with status 0 and the settings
// written; a settings file that cannot be written is said on stderr and at
// the next start, never in a box that waits.

#include "acquisition/signalsimulator.h"
#include "files/viewer_f.h"
#include "modules/fft_f.h"
#include "modules/sine_f.h"
#include "modules/yt_f.h"
#include "scope/main_f.h"
#include "shell/profilefile.h"
#include "shell/programend.h"
#include "shell/startup.h"
#include "testmain.h"
#include "ui/modulewindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The program, driven by the scene in DURADIR_END_SCENE (comma-separated):
// fft, xy, yt, generator, viewer open those windows; log starts the yt
// logger, tone the generator's tone; close closes the main window; modal
// says when a modal box is up. Once the windows are open it says "ready".
int RunChild(int argc, char** argv)
{
    const QStringList scene = qEnvironmentVariable("DURADIR_END_SCENE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return RunDuradir(argc, argv, [scene](TProgramWindows& windows) {
        TFMAnalyzer& w = *windows;
        if (!w.statusBar()->currentMessage().isEmpty())
            say(QStringLiteral("note: ") + w.statusBar()->currentMessage());
        if (scene.contains(QStringLiteral("modal"))) {
            auto* poll = new QTimer(&w);
            QObject::connect(poll, &QTimer::timeout, poll, [poll] {
                if (QApplication::activeModalWidget()) {
                    say(QStringLiteral("modal box"));
                    poll->stop();
                }
            });
            poll->start(20);
            return;
        }
        auto* windowsPtr = &windows;
        // After the driver's selection and the start (steps queued behind
        // this one), and the first activation's settings write.
        w.WhenDriversListed([windowsPtr, scene] {
            QTimer::singleShot(400, windowsPtr->Main.get(), [windowsPtr, scene] {
                TProgramWindows& all = *windowsPtr;
                TFMAnalyzer& main = *all;
                if (scene.contains(QStringLiteral("fft"))) {
                    main.acFFT->trigger();
                    // A place the end must keep.
                    all.Find<Tfftt>()->move(123, 77);
                }
                if (scene.contains(QStringLiteral("xy")))
                    main.acXY->trigger();
                if (scene.contains(QStringLiteral("yt")))
                    main.acYT->trigger();
                if (scene.contains(QStringLiteral("log")) && !all.Find<Tyt>()->Logging())
                    all.Find<Tyt>()->sbYTStart->click();
                if (scene.contains(QStringLiteral("generator")))
                    main.acGenerator->trigger();
                if (scene.contains(QStringLiteral("tone")) && !all.Find<TSine1>()->buSine->isChecked())
                    all.Find<TSine1>()->buSine->click();
                if (scene.contains(QStringLiteral("viewer")))
                    all.Find<TViewer1>()->OpenWindow();
                // A value only the end's write puts into the file.
                main.State.ChannelReadout[1].stKalmVWert = QStringLiteral("354");
                QStringList open;
                for (const auto& module : all.Modules)
                    if (module->isVisible())
                        open << module->objectName();
                const Tyt* yt = all.Find<Tyt>();
                // The simulator's buffer size tells which drivers.ini it read.
                int buffer = 0;
                for (int i = 0; main.Engine.asiohost->Driver(i); ++i)
                    if (auto* sim = dynamic_cast<TSignalSimulator*>(main.Engine.asiohost->Driver(i)))
                        buffer = sim->Settings().BufferSize;
                say(QStringLiteral("ready: %1%2 buffer=%3")
                        .arg(open.join(QLatin1Char(' ')), yt->Logging() ? QStringLiteral(" logging") : QString())
                        .arg(buffer));
                if (scene.contains(QStringLiteral("close")))
                    QTimer::singleShot(100, &main, [&main] {
                        say(QStringLiteral("closing"));
                        main.close();
                    });
            });
        });
    });
}

// One run of the program in folders of its own.
class TProgramRun {
public:
    QTemporaryDir home;

    QString ConfigFolder() const { return home.filePath(QStringLiteral("config/Duradir")); }
    QString SettingsFile() const { return home.filePath(QStringLiteral("config/Duradir/Duradir.INI")); }
    QString StateFolder() const { return home.filePath(QStringLiteral("state")); }
    // The program file (by default this test program itself).
    QString Program = QCoreApplication::applicationFilePath();

    void Start(const QString& scene, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), StateFolder());
        environment.insert(QStringLiteral("DURADIR_END_SCENE"), scene);
        program_.setProcessEnvironment(environment);
        program_.start(Program, QStringList{QStringLiteral("--child"), QStringLiteral("--driver"),
                                            QStringLiteral("Signal Simulator"), QStringLiteral("--start")}
                                    + arguments);
    }

    // Waits for a line of the program's output that starts with prefix; the
    // line, or an empty text when the program ended or the time ran out.
    QString WaitForLine(const QString& prefix, int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (program_.canReadLine()) {
                const QString line = QString::fromUtf8(program_.readLine()).trimmed();
                output_ << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (program_.state() == QProcess::NotRunning || clock.elapsed() > ms)
                return {};
            program_.waitForReadyRead(100);
        }
    }

    bool Signal(int signal) { return ::kill(pid_t(program_.processId()), signal) == 0; }

    // Waits for the end; false when it does not come within ms (the
    // program is then killed).
    bool WaitForEnd(int ms)
    {
        if (program_.waitForFinished(ms))
            return true;
        program_.kill();
        program_.waitForFinished(5000);
        return false;
    }

    bool EndedCleanly() const { return program_.exitStatus() == QProcess::NormalExit && program_.exitCode() == 0; }

    // All the program wrote to stderr so far (kept: reading takes it).
    QString Errors()
    {
        errors_ += QString::fromLocal8Bit(program_.readAllStandardError());
        return errors_;
    }
    QString Output()
    {
        output_ << QString::fromUtf8(program_.readAllStandardOutput());
        return output_.join(QLatin1Char('\n'));
    }

    // The value the scene set before the end, read back from the file.
    QString WrittenCalibration() const
    {
        return TProfileFile(SettingsFile()).ReadString(QStringLiteral("Cal"), QStringLiteral("CH2mV"), {});
    }

private:
    QProcess program_;
    QStringList output_;
    QString errors_;
};

bool writeAll(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestEnding : public QObject {
    Q_OBJECT
private slots:
    // Closing the main window ends the program whatever else is open: the
    // other windows close with it, the host stops, the settings are written.
    void closingTheMainWindowEnds_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("open");
        QTest::newRow("FFT") << "fft"
                             << "fftt";
        QTest::newRow("XY") << "xy"
                            << "phase";
        QTest::newRow("yt") << "yt"
                            << "yt";
        QTest::newRow("yt logging") << "yt,log"
                                    << "yt logging";
        QTest::newRow("generator playing") << "generator,tone"
                                           << "Sine1";
        QTest::newRow("viewer") << "viewer"
                                << "Viewer1";
        QTest::newRow("every window, logging and playing") << "fft,xy,yt,log,generator,tone,viewer"
                                                           << "fftt phase yt Sine1 Viewer1 logging";
    }
    void closingTheMainWindowEnds()
    {
        QFETCH(QString, scene);
        QFETCH(QString, open);
        TProgramRun run;
        // A temporary file that an earlier write left behind when it was
        // killed goes at the start.
        QVERIFY(QDir().mkpath(run.ConfigFolder()));
        const QString stale = QDir(run.ConfigFolder()).filePath(QStringLiteral("Duradir.INI.Kil1ed"));
        QVERIFY(writeAll(stale, "[Audio]\n"));
        run.Start(scene + QStringLiteral(",close"));
        const QString ready = run.WaitForLine(QStringLiteral("ready"));
        QVERIFY2(!ready.isEmpty(), qPrintable(run.Output() + run.Errors()));
        for (const QString& name : open.split(QLatin1Char(' ')))
            QVERIFY2(ready.contains(name), qPrintable(ready));
        QVERIFY(!run.WaitForLine(QStringLiteral("closing")).isEmpty());
        QVERIFY2(run.WaitForEnd(10000), qPrintable(QStringLiteral("still running after the main window closed\n")
                                                   + run.Output() + run.Errors()));
        QVERIFY2(run.EndedCleanly(), qPrintable(run.Errors()));
        QCOMPARE(run.WrittenCalibration(), QStringLiteral("354"));
        if (scene.contains(QStringLiteral("fft")))
            QCOMPARE(TProfileFile(run.SettingsFile()).ReadInteger(QStringLiteral("FFT"), QStringLiteral("left"), 0),
                     123);
        QVERIFY(!QFile::exists(stale));
    }

    // One SIGTERM, SIGINT or SIGHUP ends the program in every state.
    void oneSignalEnds_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<bool>("damagedChart");
        QTest::newRow("SIGTERM, two module windows") << int(SIGTERM) << "fft,xy" << false;
        QTest::newRow("SIGINT, every module window") << int(SIGINT) << "fft,xy,yt,generator,viewer" << false;
        QTest::newRow("SIGTERM, yt logger logging") << int(SIGTERM) << "yt,log" << false;
        QTest::newRow("SIGHUP, yt logger logging, tone on") << int(SIGHUP) << "yt,log,generator,tone" << false;
        QTest::newRow("SIGTERM, start-up error box") << int(SIGTERM) << "modal" << true;
        QTest::newRow("SIGHUP, start-up error box") << int(SIGHUP) << "modal" << true;
    }
    void oneSignalEnds()
    {
        QFETCH(int, signal);
        QFETCH(QString, scene);
        QFETCH(bool, damagedChart);
        TProgramRun run;
        QStringList arguments;
        if (damagedChart) {
            const QString chart = run.home.filePath(QStringLiteral("damaged.qvs"));
            QVERIFY(writeAll(chart, QByteArray("DurChrt\x1A", 8) + QByteArray(40, '\xFF')));
            arguments << chart;
        }
        run.Start(scene, arguments);
        const QString up = run.WaitForLine(damagedChart ? QStringLiteral("modal box") : QStringLiteral("ready"));
        QVERIFY2(!up.isEmpty(), qPrintable(run.Output() + run.Errors()));
        if (scene.contains(QStringLiteral("log")))
            QVERIFY2(up.contains(QStringLiteral("logging")), qPrintable(up));
        QVERIFY(run.Signal(signal));
        QVERIFY2(run.WaitForEnd(10000),
                 qPrintable(QStringLiteral("still running after one signal\n") + run.Output() + run.Errors()));
        QVERIFY2(run.EndedCleanly(), qPrintable(run.Errors()));
        // The start-up box came before the window's settings were set:
        // the file is written all the same.
        if (damagedChart)
            QVERIFY(QFile::exists(run.SettingsFile()));
        else
            QCOMPARE(run.WrittenCalibration(), QStringLiteral("354"));
    }

    // Settings that cannot be written at the end: no box, the reason on
    // stderr and, at the next start, in the status bar.
    void unwritableSettingsDoNotHoldTheEnd_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("SIGTERM") << true;
        QTest::newRow("main window closed") << false;
    }
    void unwritableSettingsDoNotHoldTheEnd()
    {
        QFETCH(bool, bySignal);
        TProgramRun run;
        // The settings folder is a file: no write there can succeed, not
        // even for root.
        QVERIFY(QDir().mkpath(run.home.filePath(QStringLiteral("config"))));
        QVERIFY(writeAll(run.ConfigFolder(), "not a folder"));
        run.Start(bySignal ? QStringLiteral("fft") : QStringLiteral("fft,close"));
        QVERIFY2(!run.WaitForLine(QStringLiteral("ready")).isEmpty(), qPrintable(run.Output() + run.Errors()));
        if (bySignal)
            QVERIFY(run.Signal(SIGTERM));
        QVERIFY2(run.WaitForEnd(10000), qPrintable(QStringLiteral("the end waits\n") + run.Output() + run.Errors()));
        QVERIFY(run.EndedCleanly());
        const QString errors = run.Errors();
        QVERIFY2(errors.contains(QStringLiteral("settings were not saved: Unable to write to ") + run.SettingsFile()),
                 qPrintable(errors));

        // The next start, with the folder back, says so in its status bar
        // and forgets the note.
        QVERIFY(QFile::remove(run.ConfigFolder()));
        TProgramRun next;
        QVERIFY(QDir().mkpath(next.home.path()));
        QVERIFY(QDir().rename(run.StateFolder(), next.StateFolder()));
        next.Start(QStringLiteral("close"));
        const QString note = next.WaitForLine(QStringLiteral("note: "));
        QVERIFY2(note.contains(QStringLiteral("Settings not saved at the last end: Unable to write to ")
                               + run.SettingsFile()),
                 qPrintable(note + next.Output() + next.Errors()));
        QVERIFY(next.WaitForEnd(10000));
        QVERIFY(!QFile::exists(QDir(next.StateFolder()).filePath(QStringLiteral("Duradir/last-end.txt"))));
    }

    // A portable copy (a Duradir.INI beside the program) keeps the drivers'
    // settings beside it too.
    void portableCopyKeepsDriversBesideIt()
    {
        TProgramRun run;
        const QString folder = run.home.filePath(QStringLiteral("portable"));
        QVERIFY(QDir().mkpath(folder));
        run.Program = QDir(folder).filePath(QStringLiteral("duradir"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), run.Program));
        QVERIFY(QFile::setPermissions(run.Program, QFile::permissions(QCoreApplication::applicationFilePath())));
        QVERIFY(writeAll(QDir(folder).filePath(QStringLiteral("Duradir.INI")), ""));
        QVERIFY(writeAll(QDir(folder).filePath(QStringLiteral("drivers.ini")), "[SignalSimulator]\nBufferSize=2048\n"));
        // The user's folder holds another size, which must not be read.
        QVERIFY(QDir().mkpath(run.ConfigFolder()));
        QVERIFY(writeAll(QDir(run.ConfigFolder()).filePath(QStringLiteral("drivers.ini")),
                         "[SignalSimulator]\nBufferSize=512\n"));
        run.Start(QStringLiteral("close"));
        const QString ready = run.WaitForLine(QStringLiteral("ready"));
        QVERIFY2(ready.endsWith(QStringLiteral("buffer=2048")), qPrintable(ready + run.Output() + run.Errors()));
        QVERIFY(run.WaitForEnd(10000));
        QVERIFY(run.EndedCleanly());
        QCOMPARE(TProfileFile(QDir(folder).filePath(QStringLiteral("Duradir.INI")))
                     .ReadString(QStringLiteral("Cal"), QStringLiteral("CH2mV"), {}),
                 QStringLiteral("354"));
        QVERIFY(!QFile::exists(run.SettingsFile()));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        std::vector<char*> arguments{argv[0]};
        for (int i = 2; i < argc; ++i)
            arguments.push_back(argv[i]);
        int count = int(arguments.size());
        arguments.push_back(nullptr);
        return RunChild(count, arguments.data());
    }
    MaskFloatingPointExceptions();
    TApplication app(argc, argv);
    TestEnding test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ending.moc"

/*
 * Tests the start-up options in two ways: ParseStartupOptions is called directly on argument
 * lists, and the built program DURADIR_PROGRAM is run as a child process to check its exit code,
 * standard output and standard error. Each child gets XDG_CONFIG_HOME, XDG_RUNTIME_DIR and its
 * working directory pointed at a fresh QTemporaryDir. It therefore reads no user settings, and
 * anything it writes can be checked there and is deleted afterwards. printMenus also sets LANG to
 * pick the captions' language, and mainWindowCaption builds the main window in-process.
 */
#include "dialogrecorder.h"
#include "scope/main_f.h"
#include "shell/startup.h"
#include "testmain.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Every list starts with the program name as argv[0]. A delay of 2000 is what rows expect when
    // no valid --screenshot-delay is given.
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("help");
        QTest::newRow("none") << QStringList{"duradir"} << true << "" << 2000 << false;
        QTest::newRow("screenshot") << QStringList{"duradir", "--screenshot", "a.png"} << true << "a.png" << 2000
                                    << false;
        QTest::newRow("delay") << QStringList{"duradir", "--screenshot", "a.png", "--screenshot-delay", "500"} << true
                               << "a.png" << 500 << false;
        QTest::newRow("bad delay") << QStringList{"duradir", "--screenshot-delay", "soon"} << false << "" << 2000
                                   << false;
        // A negative delay is refused like a non-numeric one.
        QTest::newRow("negative delay") << QStringList{"duradir", "--screenshot-delay", "-1"} << false << "" << 2000
                                        << false;
        QTest::newRow("missing file") << QStringList{"duradir", "--screenshot"} << false << "" << 2000 << false;
        QTest::newRow("unknown") << QStringList{"duradir", "--frobnicate"} << false << "" << 2000 << false;
        // One chart file to open may follow; a second is refused.
        QTest::newRow("stray") << QStringList{"duradir", "file.qvs", "more.qvs"} << false << "" << 2000 << false;
        QTest::newRow("help") << QStringList{"duradir", "--help"} << true << "" << 2000 << true;
        QTest::newRow("-h") << QStringList{"duradir", "-h"} << true << "" << 2000 << true;
        // -style fusion is a Qt option; it must not keep --help from being recognised.
        QTest::newRow("help beside a Qt option")
            << QStringList{"duradir", "-style", "fusion", "--help"} << true << "" << 2000 << true;
        QTest::newRow("print menus") << QStringList{"duradir", "--print-menus"} << true << "" << 2000 << false;
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(QString, file);
        QFETCH(int, delay);
        QFETCH(bool, help);
        StartupOptions o;
        QString error;
        QCOMPARE(ParseStartupOptions(args, o, error), ok);
        // A parse returns true exactly when it leaves error empty, on every row.
        QCOMPARE(error.isEmpty(), ok);
        QCOMPARE(o.help, help);
        // printMenus follows the presence of --print-menus on every row, failing ones included.
        QCOMPARE(o.printMenus, args.contains(QStringLiteral("--print-menus")));
        if (help)
            QVERIFY(o.helpText.startsWith(QStringLiteral("Usage: duradir [options] [file]\n")));
        // File and delay are compared only for successful, non-help parses; help and refused rows
        // are not checked for them.
        if (ok && !help) {
            QCOMPARE(o.screenshotFile, file);
            QCOMPARE(o.screenshotDelayMs, delay);
        }
    }

    // The program itself: --help prints the options and ends with 0, without
    // a display; a bad option ends with 2; a run leaves no sound-library
    // probe messages on the error output (this machine has no sound card).
    void program_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // This row runs with QT_QPA_PLATFORM removed as well, so --help must finish before any GUI
        // platform is needed.
        QTest::newRow("--help, no display") << QStringList{"--help"} << false << 0 << "--screenshot <file>"
                                            << "";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << true << 2 << ""
                                        << "Unknown option 'frobnicate'.";
        // Starts acquisition on the simulator driver and saves shot.png after 300 ms into the
        // working directory, which is the temporary directory.
        QTest::newRow("a run on the simulator")
            << QStringList{"--driver", "Signal Simulator",   "--start", "--screenshot",
                           "shot.png", "--screenshot-delay", "300"}
            << true << 0 << "Screenshot saved:"
            << "";
    }
    void program()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, display);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both display variables are always removed, so rows with display rely on the inherited
        // QT_QPA_PLATFORM alone to provide one.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!display)
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Never the user's driver settings.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        // The runtime directory goes into the temporary directory as well.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(DURADIR_PROGRAM), args);
        // A 60 s limit, so a hang fails the test instead of blocking it.
        QVERIFY(p.waitForFinished(60000));
        const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // On failure the message shows the exit code followed by the standard error text.
        QVERIFY2(p.exitCode() == status, qPrintable(QStringLiteral("%1\n%2").arg(p.exitCode()).arg(stdErr)));
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        // Checked on every row, whatever its expected err text.
        QVERIFY2(!stdErr.contains(QStringLiteral("ALSA lib")), qPrintable(stdErr));
        // Compared after trimming, so an empty expectation means standard error held at most
        // whitespace.
        QVERIFY2(stdErr.trimmed() == err, qPrintable(stdErr));
    }

    // --print-menus: the main menu's captions in the interface language (the
    // build puts the language file beside the program), and nothing saved.
    void printMenus_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("absent");
        QTest::newRow("English") << "C.UTF-8" << QStringList{"File", "Modules", "Help"} << "Datei";
        QTest::newRow("German") << "de_DE.UTF-8" << QStringList{"Datei", "Module", "Hilfe"} << "File";
    }
    void printMenus()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, expected);
        QFETCH(QString, absent);
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These variables would override LANG for messages; without them LANG alone picks the
        // interface language.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), lang);
        // The offscreen platform lets the program build its menus without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(DURADIR_PROGRAM), {QStringLiteral("--print-menus")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // Blank lines are dropped, and each caption must match a whole line.
        const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& caption : expected)
            QVERIFY2(lines.contains(caption), qPrintable(lines.join(u'|')));
        // The other language's first caption must be absent, so a mixed menu fails.
        QVERIFY2(!lines.contains(absent), qPrintable(lines.join(u'|')));
        // The settings file would be Duradir/Duradir.INI under XDG_CONFIG_HOME; it must not exist
        // after the run.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Duradir/Duradir.INI"))));
    }

    void mainWindowCaption()
    {
        TFMAnalyzer w;
        // The title is checked straight after construction.
        QCOMPARE(w.windowTitle(), QStringLiteral("Duradir"));
    }
};

DURADIR_TEST_MAIN(TestStartup)
#include "tst_startup.moc"

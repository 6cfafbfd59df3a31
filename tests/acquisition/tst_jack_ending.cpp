// The end of the real program right after its JACK server died: the
// program runs as a child ("--driver "JACK: system" --start", a settings
// folder of its own) on a private JACK server (jackd, dummy back end); once
// it streams, the server is killed (SIGKILL: it tells no client) and the
// program is ended 0, 20, 50, 100 or 150 ms later, ten times each, by
// SIGTERM and by a click on the main window's close box (the window
// manager's close request, sent on a private X server). Every time it must
// end by itself with exit status 0 and write its settings file.

#include "jackserver.h"
#include "testmain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/prctl.h>

namespace {

// How the program is asked to end.
enum class Ending { Signal, CloseBox };

// The settings file of a run and the driver it names.
bool SettingsName(const QString& file, QString& driver)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.toLower().startsWith("asio driver="))
            driver = QString::fromUtf8(t.mid(int(std::strlen("asio driver="))));
    }
    return true;
}

// Whether the program's first input is wired (it streams): asked of the
// server with jack_lsp.
bool Streaming(const QString& server)
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), {QStringLiteral("-s"), server, QStringLiteral("-c")});
    if (!lsp.waitForFinished(5000)) {
        lsp.kill();
        lsp.waitForFinished(1000);
        return false;
    }
    const QString out = QString::fromLocal8Bit(lsp.readAllStandardOutput());
    return out.contains(QStringLiteral("Duradir:inport 0\n   system:capture_1"));
}

// The close box: the window manager's request (WM_DELETE_WINDOW) sent to
// the largest mapped top-level window of process pid.
bool PressCloseBox(const QByteArray& display, qint64 pid, QString& error)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.constData(), &screenNumber);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner(c, &xcb_disconnect);
    if (xcb_connection_has_error(c)) {
        error = QStringLiteral("no X connection");
        return false;
    }
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return a;
    };
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screens.data->root), nullptr);
    if (!tree) {
        error = QStringLiteral("no window tree");
        return false;
    }
    xcb_window_t best = XCB_WINDOW_NONE;
    int bestArea = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t w = children[i];
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours = p && xcb_get_property_value_length(p) == 4
            && *static_cast<const uint32_t*>(xcb_get_property_value(p)) == uint32_t(pid);
        std::free(p);
        if (!ours)
            continue;
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        const int area = g ? int(g->width) * int(g->height) : 0;
        std::free(g);
        if (mapped && area > bestArea) {
            best = w;
            bestArea = area;
        }
    }
    std::free(tree);
    if (best == XCB_WINDOW_NONE) {
        error = QStringLiteral("no window of the program");
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = best;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_void_cookie_t ck = xcb_send_event_checked(c, 0, best, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_generic_error_t* e = xcb_request_check(c, ck);
    qInfo("sent to 0x%x (area %d), error %d", best, bestArea, e ? e->error_code : 0);
    std::free(e);
    xcb_flush(c);
    return true;
}

} // namespace

class TestJackEnding : public QObject {
    Q_OBJECT
    std::unique_ptr<JackServer> server_;
    QProcess xserver_;
    QByteArray display_;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            QSKIP("jackd is not installed (scripts/install-deps installs jackd2)");
        const QString name = QStringLiteral("duradir-end-%1").arg(::getpid());
        qputenv("JACK_DEFAULT_SERVER", name.toLocal8Bit());
        qputenv("JACK_NO_START_SERVER", "1");
        qputenv("JACK_NO_AUDIO_RESERVATION", "1");
        server_ = std::make_unique<JackServer>(name);

        // A private X server on a free display, for the close box.
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed (scripts/install-deps installs xvfb)");
        xserver_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        xserver_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        QVERIFY(xserver_.waitForStarted(5000));
        const QDeadlineTimer deadline(15000);
        while (!xserver_.canReadLine() && !deadline.hasExpired())
            xserver_.waitForReadyRead(200);
        const QByteArray number = xserver_.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb told no display number");
        display_ = ":" + number;
    }

    void cleanupTestCase()
    {
        server_.reset();
        if (xserver_.state() != QProcess::NotRunning) {
            xserver_.terminate();
            xserver_.waitForFinished(5000);
        }
    }

    void endsRightAfterTheServerDied_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("delayMs");
        for (Ending e : {Ending::Signal, Ending::CloseBox})
            for (int delay : {0, 20, 50, 100, 150})
                QTest::addRow("%s, %d ms", e == Ending::Signal ? "SIGTERM" : "close box", delay) << int(e) << delay;
    }
    void endsRightAfterTheServerDied()
    {
        QFETCH(int, ending);
        QFETCH(int, delayMs);
        const bool bySignal = Ending(ending) == Ending::Signal;
        QElapsedTimer total;
        total.start();
        qint64 slowestEnd = 0;
        for (int run = 0; run < 10; ++run) {
            QString error;
            QVERIFY2(server_->Start(error), qPrintable(error));
            QTemporaryDir config;
            const QString settings = config.filePath(QStringLiteral("Duradir/Duradir.INI"));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
            if (bySignal) {
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            } else {
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
                env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
                env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.events=true"));
            }
            QProcess program;
            program.setProcessEnvironment(env);
            // Into a file: the pipe is not read while the test waits.
            const QString log = config.filePath(QStringLiteral("output.txt"));
            program.setProcessChannelMode(QProcess::MergedChannels);
            program.setStandardOutputFile(log);
            program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            program.start(QStringLiteral(DURADIR_PROGRAM_FILE),
                          {QStringLiteral("--driver"), QStringLiteral("JACK: system"), QStringLiteral("--start")});
            QVERIFY(program.waitForStarted(5000));
            const QString what = QStringLiteral("run %1: ").arg(run);

            // Streaming, with its settings written once (at the first
            // show): the file is removed, so that only the end writes it.
            const QDeadlineTimer ready(20000);
            while (!(QFile::exists(settings) && Streaming(server_->Name())) && !ready.hasExpired()
                   && program.state() == QProcess::Running)
                QThread::msleep(50);
            QVERIFY2(!ready.hasExpired() && program.state() == QProcess::Running,
                     qPrintable(what + QStringLiteral("never streamed")));
            QThread::msleep(300);
            QVERIFY(QFile::remove(settings));

            server_->Kill();
            if (delayMs > 0)
                QThread::msleep(static_cast<unsigned long>(delayMs));
            QElapsedTimer end;
            end.start();
            if (bySignal)
                QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
            else
                QVERIFY2(PressCloseBox(display_, program.processId(), error), qPrintable(what + error));
            const bool ended = program.waitForFinished(15000);
            slowestEnd = std::max(slowestEnd, end.elapsed());
            if (!ended) {
                QProcess gdb;
                gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(program.processId()), QStringLiteral("-batch"), QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
                gdb.waitForFinished(60000);
                qWarning("%s", gdb.readAllStandardOutput().constData());
                QProcess xw;
                xw.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("DISPLAY=%1 xwininfo -root -children -tree").arg(QString::fromLatin1(display_))});
                xw.waitForFinished(10000);
                qWarning("%s", xw.readAllStandardOutput().constData());
                program.kill();
                program.waitForFinished(2000);
                QFile::copy(log, QStringLiteral("/tmp/jx/hang-%1.txt").arg(run));
            }
            QFile logFile(log);
            const QString output = logFile.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(logFile.readAll().right(4000)) : QString();
            QVERIFY2(ended, qPrintable(what + QStringLiteral("still running 15 s after the end was asked for: ") + output));
            QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                     qPrintable(what + QStringLiteral("exit status %1, code %2: %3")
                                           .arg(int(program.exitStatus()))
                                           .arg(program.exitCode())
                                           .arg(output)));
            QString driver;
            QVERIFY2(SettingsName(settings, driver), qPrintable(what + QStringLiteral("no settings written")));
            QCOMPARE(driver, QStringLiteral("JACK: system"));
        }
        qInfo("10 runs in %lld ms; the slowest end took %lld ms", total.elapsed(), slowestEnd);
    }
};

DURADIR_TEST_MAIN(TestJackEnding)
#include "tst_jack_ending.moc"

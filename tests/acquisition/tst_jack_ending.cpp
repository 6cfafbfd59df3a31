// The end of the real program right after its JACK server died: the
// program runs as a child ("--driver "JACK: system" --start", a settings
// folder of its own) on a private JACK server (jackd, dummy back end); once
// it streams, the server is killed (SIGKILL: it tells no client) and the
// program is ended 0, 20, 50, 100 or 150 ms later, ten times each, by
// SIGTERM and by a click on the main window's close box (the window
// manager's close request, sent on a private X server). Every time it must
// end by itself with exit status 0 and write its settings file.
//
// Ten copies of the program share a server (each is a client of its own):
// one for each way to end and each delay, all ended after one kill. Ten
// such rounds.

#include "coretestmain.h"
#include "jackserver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>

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

// How many copies of the program stream (their first input is wired):
// asked of the server with jack_lsp.
int Streaming(const QString& server)
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), {QStringLiteral("-s"), server, QStringLiteral("-c")});
    if (!lsp.waitForFinished(5000)) {
        lsp.kill();
        lsp.waitForFinished(1000);
        return 0;
    }
    const QString out = QString::fromLocal8Bit(lsp.readAllStandardOutput());
    return int(out.count(QStringLiteral(":inport 0\n   system:capture_1")));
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
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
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
    // Checked: the round trip makes sure that the server has taken the
    // request before the connection ends (a request still on its way then
    // may be lost).
    xcb_generic_error_t* e = xcb_request_check(
        c, xcb_send_event_checked(c, 0, best, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event)));
    if (e) {
        error = QStringLiteral("the close request failed (X error %1)").arg(int(e->error_code));
        std::free(e);
        return false;
    }
    return true;
}

struct Copy {
    Ending ending;
    int delayMs;
    QTemporaryDir config;
    std::unique_ptr<QProcess> program;
    QString Settings() const { return config.filePath(QStringLiteral("Duradir/Duradir.INI")); }
    QString Log() const { return config.filePath(QStringLiteral("output.txt")); }
    QString Name() const
    {
        return QStringLiteral("%1 %2 ms after the kill")
            .arg(ending == Ending::Signal ? QStringLiteral("SIGTERM") : QStringLiteral("close box"))
            .arg(delayMs);
    }
};

} // namespace

class TestJackEnding : public QObject {
    Q_OBJECT
    std::unique_ptr<JackServer> server_;
    QProcess xserver_;
    QByteArray display_;

    // Starts a copy of the program that ends by ending.
    void Launch(Copy& c)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), c.config.path());
        if (c.ending == Ending::Signal) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
        }
        c.program = std::make_unique<QProcess>();
        c.program->setProcessEnvironment(env);
        // Into a file: the pipe is not read while the test waits.
        c.program->setProcessChannelMode(QProcess::MergedChannels);
        c.program->setStandardOutputFile(c.Log());
        c.program->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        c.program->start(QStringLiteral(DURADIR_PROGRAM_FILE),
                         {QStringLiteral("--driver"), QStringLiteral("JACK: system"), QStringLiteral("--start")});
    }

    // Asks the copy to end; an empty text when asked.
    QString End(Copy& c)
    {
        if (c.ending == Ending::Signal)
            return ::kill(pid_t(c.program->processId()), SIGTERM) == 0 ? QString() : QStringLiteral("kill failed");
        QString error;
        return PressCloseBox(display_, c.program->processId(), error) ? QString() : error;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            QSKIP("jackd is not installed (scripts/install-deps installs jackd2)");
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed (scripts/install-deps installs xvfb)");
        server_ = JackServer::ForThisTest("end");

        // A private X server on a free display, for the close box.
        xserver_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        xserver_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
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

    void endsRightAfterTheServerDied()
    {
        const int delays[] = {0, 20, 50, 100, 150};
        QStringList failures;
        QElapsedTimer total;
        total.start();
        qint64 slowestEnd = 0;
        for (int round = 0; round < 10; ++round) {
            QString error;
            QVERIFY2(server_->Start(error), qPrintable(error));
            std::vector<std::unique_ptr<Copy>> copies;
            for (Ending e : {Ending::Signal, Ending::CloseBox})
                for (int d : delays) {
                    copies.push_back(std::make_unique<Copy>());
                    copies.back()->ending = e;
                    copies.back()->delayMs = d;
                    Launch(*copies.back());
                }
            // All stream, each with its settings written once (at the first
            // show): the files are removed, so that only the end writes them.
            const QDeadlineTimer ready(60000);
            const auto allWritten = [&copies] {
                return std::all_of(copies.begin(), copies.end(),
                                   [](const auto& c) { return QFile::exists(c->Settings()); });
            };
            while (!(allWritten() && Streaming(server_->Name()) == int(copies.size())) && !ready.hasExpired())
                QThread::msleep(100);
            QVERIFY2(!ready.hasExpired(), qPrintable(QStringLiteral("round %1: not every copy streams").arg(round)));
            QThread::msleep(300);
            for (const auto& c : copies)
                QVERIFY(QFile::remove(c->Settings()));

            server_->Kill();
            QElapsedTimer sinceKill;
            sinceKill.start();
            for (size_t i = 0; i < copies.size(); ++i) {
                // The copies in the order of their delays.
                Copy& c = *copies[(i % 2) * 5 + i / 2];
                const qint64 wait = c.delayMs - sinceKill.elapsed();
                if (wait > 0)
                    QThread::msleep(static_cast<unsigned long>(wait));
                const QString asked = End(c);
                if (!asked.isEmpty())
                    failures << QStringLiteral("round %1, %2: %3").arg(round).arg(c.Name(), asked);
            }
            // Each copy's end, timed from the request.
            std::vector<qint64> endedAt(copies.size(), -1);
            while (sinceKill.elapsed() < 15000 && std::find(endedAt.begin(), endedAt.end(), -1) != endedAt.end()) {
                for (size_t i = 0; i < copies.size(); ++i)
                    if (endedAt[i] < 0 && copies[i]->program->waitForFinished(5))
                        endedAt[i] = sinceKill.elapsed();
            }
            for (size_t i = 0; i < copies.size(); ++i) {
                const auto& c = copies[i];
                const bool ended = endedAt[i] >= 0;
                if (ended)
                    slowestEnd = std::max(slowestEnd, endedAt[i] - c->delayMs);
                else {
                    c->program->kill();
                    c->program->waitForFinished(2000);
                }
                QFile logFile(c->Log());
                const QString output = logFile.open(QIODevice::ReadOnly)
                                           ? QString::fromLocal8Bit(logFile.readAll().right(2000))
                                           : QString();
                QString driver;
                const QString what = QStringLiteral("round %1, %2: ").arg(round).arg(c->Name());
                if (!ended)
                    failures << what + QStringLiteral("still running 15 s after the kill. ") + output;
                else if (c->program->exitStatus() != QProcess::NormalExit || c->program->exitCode() != 0)
                    failures << what
                                    + QStringLiteral("exit status %1, code %2. ")
                                          .arg(int(c->program->exitStatus()))
                                          .arg(c->program->exitCode())
                                    + output;
                else if (!SettingsName(c->Settings(), driver))
                    failures << what + QStringLiteral("no settings written");
                else if (driver != QStringLiteral("JACK: system"))
                    failures << what + QStringLiteral("settings name the driver \"%1\"").arg(driver);
            }
        }
        qInfo("100 ends in %lld ms; the slowest end took %lld ms after it was asked for", total.elapsed(), slowestEnd);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

DURADIR_CORE_TEST_MAIN(TestJackEnding)
#include "tst_jack_ending.moc"

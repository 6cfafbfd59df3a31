#pragma once
// A private JACK server for the tests: jackd with its dummy back end (no
// real-time) under a server name of the test's own, started, stopped and
// killed (SIGKILL) by the test.
//
// A killed server leaves its entry in JACK's registry of servers, which
// holds eight for the whole machine; an entry is taken back only by a server
// of the same name. So one name serves every start of a test, and a test
// that killed its server ends by starting it once more and stopping it
// cleanly. The server ends with the test whatever the outcome: stopped by
// it, and told by the kernel should the test itself die.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

class JackServer {
public:
    explicit JackServer(QString name)
        : name_(std::move(name))
    {
    }
    ~JackServer()
    {
        Stop();
        if (killed_) {
            // Take the registry entry back and leave nothing behind.
            QString error;
            if (Start(error))
                Stop();
        }
        QDir shm(QStringLiteral("/dev/shm"));
        for (const QString& f : shm.entryList({QStringLiteral("jack_sem.*_%1_*").arg(name_)}, QDir::Files))
            shm.remove(f);
    }
    // The server of this test program, named for its purpose and the
    // process ("duradir-PURPOSE-PID"), and the default of every JACK client
    // the program opens: our own server, never the user's, and no client
    // starts one by itself. Not started yet.
    static std::unique_ptr<JackServer> ForThisTest(const char* purpose)
    {
        const QString name = QStringLiteral("duradir-%1-%2").arg(QLatin1String(purpose)).arg(::getpid());
        qputenv("JACK_DEFAULT_SERVER", name.toLocal8Bit());
        qputenv("JACK_NO_START_SERVER", "1");
        qputenv("JACK_NO_AUDIO_RESERVATION", "1");
        return std::make_unique<JackServer>(name);
    }

    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    const QString& Name() const { return name_; }
    qint64 Pid() const { return process_.processId(); }
    bool Running() const { return process_.state() != QProcess::NotRunning; }

    // ports: capture and playback ports of the dummy back end.
    bool Start(QString& error, int rate = 48000, int frames = 1024, int ports = 2)
    {
        Stop();
        process_.setProgram(QStringLiteral("jackd"));
        process_.setArguments({QStringLiteral("-n"), name_, QStringLiteral("--no-realtime"), QStringLiteral("-d"),
                               QStringLiteral("dummy"), QStringLiteral("-r"), QString::number(rate),
                               QStringLiteral("-p"), QString::number(frames), QStringLiteral("-C"),
                               QString::number(ports), QStringLiteral("-P"), QString::number(ports)});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start();
        if (!process_.waitForStarted(5000)) {
            error = QStringLiteral("jackd did not start: ") + process_.errorString();
            return false;
        }
        QProcess wait;
        wait.start(QStringLiteral("jack_wait"),
                   {QStringLiteral("-s"), name_, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("10")});
        if (!wait.waitForFinished(15000) || wait.exitCode() != 0) {
            wait.kill();
            wait.waitForFinished(1000);
            error = QStringLiteral("jackd is not serving: ") + QString::fromLocal8Bit(process_.readAll());
            return false;
        }
        // The entry of a killed server of this name is taken back.
        killed_ = false;
        return true;
    }

    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
            killed_ = true;
        }
    }

    // Gone at once, telling no client.
    void Kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        killed_ = true;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(5000);
    }

private:
    QString name_;
    QProcess process_;
    bool killed_ = false;
};

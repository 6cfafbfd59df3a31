// The choice of inputs and outputs by port name through a private JACK
// server (jackd, dummy back end, 48000 Hz, 1024 frames, eight capture and
// eight playback ports) and a tone client of the test with eight outputs at
// eight frequencies: CH1 on the client's fifth output, CH2 on its eighth,
// the generator on "system:playback_3". The readings give the two tones'
// frequencies; a source renamed is followed; a source that goes away leaves its channel "not connected"
// and is wired again when it comes back; the choice survives a server
// restart.

#include "acquisition/jackdriver.h"
#include "coretestmain.h"
#include "jackserver.h"
#include "scope/scopeengine.h"

#include <QStandardPaths>
#include <QTest>

#include <jack/jack.h>

#include <array>
#include <cmath>
#include <numbers>
#include <unistd.h>

namespace {

// Output k (1 .. 8) plays a sine of k x 300 Hz at -6 dBFS.
constexpr int ToneCount = 8;
double ToneFrequency(int k)
{
    return 300.0 * k;
}

// A client of the server with eight outputs "tone:out_1" ... "tone:out_8".
class TToneClient {
public:
    bool Open(QString& error)
    {
        jack_status_t status{};
        client_ = jack_client_open("tone", jack_options_t(JackNoStartServer | JackUseExactName), &status);
        if (!client_) {
            error = QStringLiteral("the tone client did not open (status 0x%1)").arg(unsigned(status), 0, 16);
            return false;
        }
        rate_ = double(jack_get_sample_rate(client_));
        for (int k = 0; k < ToneCount; ++k) {
            const QByteArray name = QByteArray("out_") + QByteArray::number(k + 1);
            ports_[std::size_t(k)] =
                jack_port_register(client_, name.constData(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            if (!ports_[std::size_t(k)]) {
                error = QStringLiteral("the tone client's port %1 was refused").arg(k + 1);
                return false;
            }
        }
        if (jack_set_process_callback(client_, &TToneClient::Process, this) != 0 || jack_activate(client_) != 0) {
            error = QStringLiteral("the tone client did not activate");
            return false;
        }
        return true;
    }
    void Close()
    {
        if (client_)
            jack_client_close(client_);
        client_ = nullptr;
    }
    ~TToneClient() { Close(); }
    jack_client_t* Client() const { return client_; }
    bool Rename(int k, const char* shortName)
    {
        return jack_port_rename(client_, ports_[std::size_t(k - 1)], shortName) == 0;
    }

private:
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* t = static_cast<TToneClient*>(arg);
        for (int k = 0; k < ToneCount; ++k) {
            auto* out = static_cast<float*>(jack_port_get_buffer(t->ports_[std::size_t(k)], frames));
            const double step = 2.0 * std::numbers::pi * ToneFrequency(k + 1) / t->rate_;
            double& ph = t->phase_[std::size_t(k)];
            for (jack_nframes_t i = 0; i < frames; ++i) {
                out[i] = float(0.5 * std::sin(ph));
                ph = std::fmod(ph + step, 2.0 * std::numbers::pi);
            }
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::array<jack_port_t*, ToneCount> ports_{};
    std::array<double, ToneCount> phase_{};
    double rate_ = 48000.0;
};

// The ports connected to a port of the graph, looked at by a client.
QStringList ConnectionsOf(jack_client_t* client, const char* port)
{
    QStringList names;
    jack_port_t* p = jack_port_by_name(client, port);
    if (!p)
        return names;
    if (const char** c = jack_port_get_all_connections(client, p)) {
        for (const char** n = c; *n; ++n)
            names << QString::fromUtf8(*n);
        jack_free(c);
    }
    return names;
}

} // namespace

class TestJackRouting : public QObject {
    Q_OBJECT
    std::unique_ptr<JackServer> server_;

    bool Serve()
    {
        QString error;
        const bool ok = server_->Start(error, 48000, 1024, 8);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            QSKIP("jackd is not installed (scripts/install-deps installs jackd2)");
        server_ = JackServer::ForThisTest("routing");
        QVERIFY(Serve());
    }

    void cleanupTestCase() { server_.reset(); }

    void tonesByNameAndServerRestart()
    {
        auto tone = std::make_unique<TToneClient>();
        QString error;
        QVERIFY2(tone->Open(error), qPrintable(error));

        TProgramState state;
        for (TmVCalData& r : state.ChannelReadout) {
            r.siYChartfaktor = 1.0f;
            r.siKalmVMaxY = 100.0f;
        }
        TDriverList drivers;
        drivers.push_back(std::make_unique<TJackDriver>());
        TScopeEngine engine(std::move(drivers), state);
        engine.DeviceRetryFirstMs = 100;
        engine.DeviceRetryMaximumMs = 400;
        std::vector<TScopeFrame> frames;
        QObject::connect(&engine, &TScopeEngine::FrameReady, &engine,
                         [&frames](TScopeFrame& f) { frames.push_back(f); });
        int fellBack = 0;
        QObject::connect(&engine, &TScopeEngine::RoutingFellBack, &engine, [&fellBack] { ++fellBack; });

        TScopeSettings s = engine.Settings();
        s.SampleRate = 48000.0;
        s.Timebase.Position = 7; // 1ms/div
        s.Routing.Inputs = {QStringLiteral("tone:out_5"), QStringLiteral("tone:out_8")};
        s.Routing.Outputs = {QStringLiteral("system:playback_3")};
        engine.SetSettings(s);

        // Every output port of the graph is offered, the tone client's too.
        const TScopeEngine::TDriverInputs listed = engine.SelectDriver(0);
        for (const char* port : {"system:capture_8", "tone:out_1", "tone:out_8"})
            QVERIFY2(listed.Sources.contains(QLatin1String(port)), qPrintable(listed.Sources.join(QLatin1Char(' '))));
        QVERIFY(listed.Sinks.contains(QStringLiteral("system:playback_8")));
        QVERIFY(!listed.InputsFellBack && !listed.OutputsFellBack);

        auto tonesRead = [&](const char* when) {
            frames.clear();
            // A few captures: the first may hold the moment of wiring.
            QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 10000);
            const TScopeFrame& f = frames.back();
            QVERIFY2(f.Connected[0] && f.Connected[1], when);
            QVERIFY2(std::fabs(f.Readout[0].sifr - ToneFrequency(5)) < 0.5,
                     qPrintable(QStringLiteral("%1: CH1 %2 Hz").arg(QLatin1String(when)).arg(f.Readout[0].sifr)));
            QVERIFY2(std::fabs(f.Readout[1].sifr - ToneFrequency(8)) < 0.5,
                     qPrintable(QStringLiteral("%1: CH2 %2 Hz").arg(QLatin1String(when)).arg(f.Readout[1].sifr)));
            QVERIFY2(std::fabs(f.Readout[0].siRMS - 35.36f) < 0.5f, when);
            const QStringList playback = ConnectionsOf(tone->Client(), "system:playback_3");
            QVERIFY2(playback.contains(QStringLiteral("Duradir:outport 0")), qPrintable(playback.join(' ')));
            QVERIFY(ConnectionsOf(tone->Client(), "system:playback_1").isEmpty());
            QVERIFY(ConnectionsOf(tone->Client(), "Duradir:outport 1").isEmpty());
        };

        QVERIFY(engine.Start());
        tonesRead("first start");

        // A source renamed while wired: the choice follows its new name.
        int followed = 0;
        QObject::connect(&engine, &TScopeEngine::RoutingFollowed, &engine, [&followed] { ++followed; });
        QVERIFY(tone->Rename(5, "fifth"));
        QTRY_COMPARE_WITH_TIMEOUT(engine.Settings().Routing.Inputs[0], QStringLiteral("tone:fifth"), 10000);
        QVERIFY(followed >= 1);
        tonesRead("renamed");
        QVERIFY(tone->Rename(5, "out_5"));
        QTRY_COMPARE_WITH_TIMEOUT(engine.Settings().Routing.Inputs[0], QStringLiteral("tone:out_5"), 10000);

        // The tone client goes away: its channels say "not connected"; back
        // under the same names, it is wired again.
        tone->Close();
        frames.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.empty() && !frames.back().Connected[0] && !frames.back().Connected[1], 10000);
        QVERIFY2(tone->Open(error), qPrintable(error));
        tonesRead("tone client back");

        // The server stops and comes back: the choice is kept, and wired by
        // name again once the scope has started by itself.
        tone->Close();
        server_->Stop();
        QTRY_VERIFY_WITH_TIMEOUT(engine.WaitingForDevice(), 10000);
        QVERIFY(Serve());
        QVERIFY2(tone->Open(error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(engine.Running(), 15000);
        tonesRead("after the server's restart");
        QCOMPARE(engine.Settings().Routing.Inputs[0], QStringLiteral("tone:out_5"));
        QCOMPARE(engine.Settings().Routing.Inputs[1], QStringLiteral("tone:out_8"));
        QCOMPARE(engine.Settings().Routing.Outputs, QStringList{QStringLiteral("system:playback_3")});
        QCOMPARE(fellBack, 0);

        engine.Stop();
        tone.reset();
    }
};

DURADIR_CORE_TEST_MAIN(TestJackRouting)
#include "tst_jack_routing.moc"

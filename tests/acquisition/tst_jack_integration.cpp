// Through a real JACK server: the test starts jackd with its dummy backend
// (no real-time; 48000 Hz, 1024 frames, two capture and two playback ports)
// under a server name of its own. Duradir's host opens "JACK: system" (the
// rate box follows the server's rate), the test wires our outputs to our
// inputs, plays the generator at 1 kHz and -6 dB and checks a finished
// capture of both channels. Then it stops the server while streaming (the
// scope says so and waits) and starts it again (the scope starts again).
// Another case kills the server (twice, the second time within 2 s of its
// return, which comes back at another rate) and reads the tone after each
// return. Default starts at other server rates, and a server started after
// the window. Another case sets the tone in the generator window and reads
// what the program writes to its output ports back through the same wiring.

#include "acquisition/jackdriver.h"
#include "acquisition/systemdrivers.h"
#include "dialogrecorder.h"
#include "jackserver.h"
#include "modules/generatorcontrols.h"
#include "modules/sine_f.h"
#include "modules/tonesettings.h"
#include "scope/main_f.h"
#include "shell/programwindows.h"
#include "testmain.h"
#include "tonefigures.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace {

bool Connect(const QString& from, const QString& to)
{
    QProcess p;
    p.start(QStringLiteral("jack_connect"), {from, to});
    if (!p.waitForFinished(10000)) {
        p.kill();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Waits, without running the event loop (so that the tick cannot take the
// capture), until a capture is ready.
bool WaitForReadyCapture(TFMAnalyzer& w, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (w.Engine.Capture.CaptureState.load(std::memory_order_acquire) != CaptureReady) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class TestJackIntegration : public QObject {
    Q_OBJECT
    std::unique_ptr<JackServer> server_;
    QTemporaryDir settings_;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            QSKIP("jackd is not installed (scripts/install-deps installs jackd2)");
        server_ = JackServer::ForThisTest("test");
        QString error;
        QVERIFY2(server_->Start(error), qPrintable(error));
    }

    void cleanupTestCase() { server_.reset(); }

    void toneThroughJackAndServerLoss()
    {
        DialogRecorder dialogs;
        TFMAnalyzer w(CreateSystemDrivers(settings_.filePath(QStringLiteral("drivers.ini"))));
        // Tries on a lost device after 0.1 s, 0.2 s, 0.4 s, ... up to every
        // 0.4 s (the program's waits are ten times as long).
        w.Engine.DeviceRetryFirstMs = 100;
        w.Engine.DeviceRetryMaximumMs = 400;
        QStringList names;
        for (int i = 0; i < w.Device->DriverCombo->count(); ++i)
            names << w.Device->DriverCombo->itemText(i);
        QVERIFY2(names.contains(QStringLiteral("JACK: system")), qPrintable(names.join(QStringLiteral(", "))));
        QCOMPARE(names.last(), QStringLiteral("Signal Simulator"));

        w.Device->DriverCombo->setEditText(QStringLiteral("JACK: system"));
        QCOMPARE(w.Device->DriverCombo->currentText(), QStringLiteral("JACK: system"));
        QCOMPARE(w.Channels->CHannelbox->count(), 2);
        // The server runs at 48000 Hz: the box shows it, the start needs no
        // choice.
        QCOMPARE(w.Device->cbSampletate->currentText(), QStringLiteral("48000"));
        QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));

        w.Engine.Generator.ButtonDown = [] { return true; };
        w.Engine.Capture.GeneratorGain = GeneratorGainFor(-6);
        w.Device->rzBtStartScope->click();
        QVERIFY2(w.Engine.asiohost->Active(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
        QCOMPARE(w.Device->lbASIOBufferSize->text(), QStringLiteral("Buffer: 1024/1024-1024"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Min sample rate 96kHz or higher recommended"));

        QVERIFY(Connect(QStringLiteral("Duradir:outport 0"), QStringLiteral("Duradir:inport 0")));
        QVERIFY(Connect(QStringLiteral("Duradir:outport 1"), QStringLiteral("Duradir:inport 1")));
        QTest::qWait(300); // captures come and go; the sizing runs

        // A capture made wholly after the wiring.
        QVERIFY(WaitForReadyCapture(w, 5000));
        w.Engine.Capture.CaptureState.store(CaptureRearm, std::memory_order_release);
        QVERIFY(WaitForReadyCapture(w, 5000));
        const size_t n = w.Engine.Capture.CaptureLength(w.Engine.asiohost->BufferSize());
        QVERIFY(n >= 1024);
        for (int ch = 0; ch < 2; ++ch) {
            const ToneFigures f =
                Measure(w.Engine.Capture.InputCapture[size_t(ch)].ArrInputSingleChannel.data(), n, 48000.0);
            qInfo("CH%d over %zu samples: peak %.4f, frequency %.2f Hz", ch + 1, n, f.peak, f.frequency);
            QVERIFY2(std::fabs(f.peak - 0.501) < 0.01,
                     qPrintable(QStringLiteral("CH%1 peak %2").arg(ch + 1).arg(f.peak)));
            QVERIFY2(std::fabs(f.frequency - 1000.0) < 5.0,
                     qPrintable(QStringLiteral("CH%1 frequency %2").arg(ch + 1).arg(f.frequency)));
        }
        QTRY_COMPARE(w.Engine.Capture.CaptureState.load(), std::uint8_t(CaptureRearm));

        // The server stops while streaming: the scope says so and waits.
        server_->Stop();
        QTRY_VERIFY_WITH_TIMEOUT(w.WaitingForDevice(), 10000);
        QVERIFY(!w.Engine.asiohost->Active() && w.Device->rzBtStartScope->isChecked());
        QCOMPARE(w.Device->rzBtStartScope->text(), QStringLiteral("Stop"));
        QCOMPARE(w.StatusText(0), QStringLiteral("Device lost"));
        QCOMPARE(w.StatusText(5), QStringLiteral("The scope starts again when it returns."));
        QVERIFY(w.Trigger->paTriggerOk->styleSheet().contains(QStringLiteral("#c0c0c0")));
        qInfo("Lost: %s", qPrintable(w.Status->StatusPanel[4]->toolTip()));
        QTest::qWait(800); // tries at 0.1 s, 0.3 s and 0.7 s find no server

        // Back: the scope starts again by itself (a try every 0.4 s).
        QString error;
        QVERIFY2(server_->Start(error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(w.Engine.asiohost->Active(), 15000);
        QCOMPARE(w.Device->rzBtStartScope->text(), QStringLiteral("Stop"));
        QCOMPARE(w.StatusText(0), QStringLiteral("Ok"));
        w.Device->rzBtStartScope->click();
        QVERIFY(!w.Engine.asiohost->Active());
        QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
    }

    // The server killed while the scope runs (it tells no client), back a
    // moment later; killed again within 2 s of that return, and back at
    // another rate, with the FFT, XY and yt windows open. Each time the scope
    // starts again by itself and reads the generator's tone, wired by name
    // from our outputs into our inputs.
    void killedServerTwiceAndRateChange()
    {
        DialogRecorder dialogs;
        TProgramWindows windows;
        windows.Main =
            std::make_unique<TFMAnalyzer>(CreateSystemDrivers(settings_.filePath(QStringLiteral("drivers.ini"))));
        WireModuleWindows(windows);
        TFMAnalyzer& w = *windows;
        for (QAction* open : {w.acFFT, w.acXY, w.acYT})
            open->trigger();
        int shown = 0;
        for (const auto& module : windows.Modules)
            shown += module->isVisible() ? 1 : 0;
        QCOMPARE(shown, 3);
        w.Device->DriverCombo->setEditText(QStringLiteral("JACK: system"));
        QCOMPARE(w.Device->DriverCombo->currentText(), QStringLiteral("JACK: system"));
        auto* jack = dynamic_cast<TJackDriver*>(w.Engine.asiohost->Driver(w.Engine.asiohost->DriverIndex()));
        QVERIFY(jack);
        // Each channel's input chosen in its box: our own output port.
        QVERIFY(jack->Open());
        for (int i = 0; i < 2; ++i) {
            QComboBox* box = w.Channels->Columns[i]->InputName;
            const int at = box->findText(jack->OutputPortName(i));
            QVERIFY2(at >= 0, qPrintable(jack->OutputPortName(i)));
            box->setCurrentIndex(at);
            emit box->activated(at);
        }
        jack->Close();
        // The tone at -6 dB, set where the start reads it: in the generator
        // window's level bar.
        windows.Find<TSine1>()->tbNoiseVol->setValue(-6);
        w.Engine.Generator.ButtonDown = [] { return true; };
        w.Engine.Capture.GeneratorGain = GeneratorGainFor(-6);

        // A capture made wholly after the (re)start, read at the rate in use.
        auto readTone = [&w](const char* when) {
            for (int i = 0; i < 2; ++i) {
                if (!WaitForReadyCapture(w, 8000))
                    return QStringLiteral("%1: no capture").arg(QLatin1String(when));
                w.Engine.Capture.CaptureState.store(CaptureRearm, std::memory_order_release);
            }
            if (!WaitForReadyCapture(w, 8000))
                return QStringLiteral("%1: no capture").arg(QLatin1String(when));
            const double rate = w.Engine.asiohost->SampleRate();
            const size_t n = w.Engine.Capture.CaptureLength(w.Engine.asiohost->BufferSize());
            QString problems;
            for (int ch = 0; ch < 2; ++ch) {
                const ToneFigures f =
                    Measure(w.Engine.Capture.InputCapture[size_t(ch)].ArrInputSingleChannel.data(), n, rate);
                qInfo("%s, CH%d at %.0f Hz over %zu samples: peak %.4f, frequency %.2f Hz", when, ch + 1, rate, n,
                      f.peak, f.frequency);
                if (std::fabs(f.peak - 0.501) > 0.01 || std::fabs(f.frequency - 1000.0) > 5.0)
                    problems += QStringLiteral("%1: CH%2 peak %3, frequency %4; ")
                                    .arg(QLatin1String(when))
                                    .arg(ch + 1)
                                    .arg(f.peak)
                                    .arg(f.frequency);
            }
            w.Engine.Capture.CaptureState.store(CaptureRearm, std::memory_order_release);
            return problems;
        };

        w.Device->rzBtStartScope->click();
        QVERIFY2(w.Engine.asiohost->Active(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
        QString problems = readTone("first start");
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        // Killed, back; killed, back and killed again at once; back at
        // another rate.
        struct Return {
            int rate;
            bool read;
        };
        QString error;
        QElapsedTimer sinceReturn;
        for (const Return r : {Return{48000, true}, Return{48000, false}, Return{96000, true}}) {
            server_->Kill();
            if (sinceReturn.isValid())
                qInfo("killed %lld ms after the return", sinceReturn.elapsed());
            if (!r.read)
                QVERIFY(sinceReturn.elapsed() < 2000);
            QTRY_VERIFY_WITH_TIMEOUT(w.WaitingForDevice(), 10000);
            QCOMPARE(w.StatusText(0), QStringLiteral("Device lost"));
            QVERIFY2(w.Status->StatusPanel[4]->toolTip().contains(QStringLiteral("JACK server")),
                     qPrintable(w.Status->StatusPanel[4]->toolTip()));
            QVERIFY2(server_->Start(error, r.rate), qPrintable(error));
            QTRY_VERIFY_WITH_TIMEOUT(w.Engine.asiohost->Active(), 25000);
            sinceReturn.start();
            QCOMPARE(w.Device->rzBtStartScope->text(), QStringLiteral("Stop"));
            QCOMPARE(w.Engine.asiohost->SampleRate(), double(r.rate));
            QCOMPARE(w.Device->cbSampletate->currentText(), QString::number(r.rate));
            if (r.read) {
                problems = readTone(r.rate == 48000 ? "back" : "back at 96000 Hz");
                QVERIFY2(problems.isEmpty(), qPrintable(problems));
            }
        }
        w.Device->rzBtStartScope->click();
        QVERIFY(!w.Engine.asiohost->Active());
        QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
        QVERIFY2(server_->Start(error), qPrintable(error));
    }

    // The generator window as the start-up wires it: a tone typed in at
    // 3000 Hz and set to -20 dB is what the program writes to its output
    // ports; closing the window silences them.
    void generatorWindowThroughJack()
    {
        DialogRecorder dialogs;
        TProgramWindows windows;
        windows.Main =
            std::make_unique<TFMAnalyzer>(CreateSystemDrivers(settings_.filePath(QStringLiteral("drivers.ini"))));
        WireModuleWindows(windows);
        TFMAnalyzer& w = *windows;
        TSine1* sine = windows.Find<TSine1>();
        QVERIFY(sine);
        w.Device->DriverCombo->setEditText(QStringLiteral("JACK: system"));
        QCOMPARE(w.Device->DriverCombo->currentText(), QStringLiteral("JACK: system"));
        w.Device->cbSampletate->setEditText(QStringLiteral("48000"));

        w.acGenerator->trigger();
        QVERIFY(sine->isVisible());
        sine->rzLEDFrequenzClick();
        for (int key : {VkDigit0 + 3, VkDigit0, VkDigit0, VkDigit0, VkReturn})
            sine->FormKeyUp(key);
        QCOMPARE(sine->rzLEDFrequenz->Text(), QStringLiteral("3000"));
        sine->tbNoiseVol->setValue(-20);
        sine->buSine->click();
        QVERIFY(sine->buSine->isChecked());

        w.Device->rzBtStartScope->click();
        QVERIFY2(w.Engine.asiohost->Active(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
        QVERIFY(Connect(QStringLiteral("Duradir:outport 0"), QStringLiteral("Duradir:inport 0")));
        QVERIFY(Connect(QStringLiteral("Duradir:outport 1"), QStringLiteral("Duradir:inport 1")));
        QTest::qWait(300);

        // Captures made wholly after a change: the loopback runs one period late.
        auto freshCapture = [&w] {
            for (int i = 0; i < 2; ++i) {
                if (!WaitForReadyCapture(w, 5000))
                    return false;
                w.Engine.Capture.CaptureState.store(CaptureRearm, std::memory_order_release);
            }
            return WaitForReadyCapture(w, 5000);
        };
        QVERIFY(freshCapture());
        const size_t n = w.Engine.Capture.CaptureLength(w.Engine.asiohost->BufferSize());
        for (int ch = 0; ch < 2; ++ch) {
            const ToneFigures f =
                Measure(w.Engine.Capture.InputCapture[size_t(ch)].ArrInputSingleChannel.data(), n, 48000.0);
            qInfo("Generator window, CH%d over %zu samples: peak %.5f, frequency %.2f Hz", ch + 1, n, f.peak,
                  f.frequency);
            QVERIFY2(std::fabs(f.peak - 0.1) < 0.001,
                     qPrintable(QStringLiteral("CH%1 peak %2").arg(ch + 1).arg(f.peak)));
            QVERIFY2(std::fabs(f.frequency - 3000.0) < 3.0,
                     qPrintable(QStringLiteral("CH%1 frequency %2").arg(ch + 1).arg(f.frequency)));
        }

        sine->close();
        QVERIFY(!sine->buSine->isChecked());
        w.Engine.Capture.CaptureState.store(CaptureRearm, std::memory_order_release);
        QVERIFY(freshCapture());
        for (int ch = 0; ch < 2; ++ch) {
            const ToneFigures f =
                Measure(w.Engine.Capture.InputCapture[size_t(ch)].ArrInputSingleChannel.data(), n, 48000.0);
            QVERIFY2(f.peak == 0.0, qPrintable(QStringLiteral("CH%1 peak %2 after closing").arg(ch + 1).arg(f.peak)));
        }
        w.Engine.Capture.CaptureState.store(CaptureRearm, std::memory_order_release);
        w.Device->rzBtStartScope->click();
        QVERIFY(!w.Engine.asiohost->Active());
        QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
    }

    // A default start at the server's rate, whatever it is: one rate only,
    // shown in the box when the driver is selected.
    void defaultStartAtServerRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("caption");
        QTest::newRow("44100") << 44100 << "Min sample rate 96kHz or higher recommended";
        QTest::newRow("96000") << 96000 << "Duradir";
    }
    void defaultStartAtServerRate()
    {
        QFETCH(int, rate);
        QFETCH(QString, caption);
        QString error;
        QVERIFY2(server_->Start(error, rate), qPrintable(error));
        DialogRecorder dialogs;
        TFMAnalyzer w(CreateSystemDrivers(settings_.filePath(QStringLiteral("drivers.ini"))));
        w.Device->DriverCombo->setEditText(QStringLiteral("JACK: system"));
        QCOMPARE(w.Device->cbSampletate->currentText(), QString::number(rate));
        w.Device->rzBtStartScope->click();
        QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
        QVERIFY(w.Engine.asiohost->Active());
        QCOMPARE(w.Engine.asiohost->SampleRate(), double(rate));
        QCOMPARE(w.windowTitle(), caption);
        w.Device->rzBtStartScope->click();
        QVERIFY(!w.Engine.asiohost->Active());
    }

    // A server started after the window: the driver box lists it once it
    // is opened again; the selection stays.
    void serverStartedLater()
    {
        server_->Stop();
        DialogRecorder dialogs;
        const QString path = settings_.filePath(QStringLiteral("drivers.ini"));
        TFMAnalyzer w(CreateSystemDrivers(path));
        w.Engine.asiohost->DriverSource = [path] { return CreateSystemDrivers(path); };
        QVERIFY(!Items(w.Device->DriverCombo).contains(QStringLiteral("JACK: system")));
        w.Device->DriverCombo->setEditText(QStringLiteral("Signal Simulator"));
        QString error;
        QVERIFY2(server_->Start(error), qPrintable(error));
        w.show();
        w.Device->DriverCombo->showPopup();
        w.Device->DriverCombo->hidePopup();
        const QStringList names = Items(w.Device->DriverCombo);
        QVERIFY2(names.contains(QStringLiteral("JACK: system")), qPrintable(names.join(QStringLiteral(", "))));
        QCOMPARE(names.last(), QStringLiteral("Signal Simulator"));
        QCOMPARE(w.Device->DriverCombo->currentText(), QStringLiteral("Signal Simulator"));
        QCOMPARE(w.Engine.asiohost->Driver(w.Engine.asiohost->DriverIndex())->Name(),
                 QStringLiteral("Signal Simulator"));
        w.Device->DriverCombo->setCurrentIndex(int(names.indexOf(QStringLiteral("JACK: system"))));
        w.Device->rzBtStartScope->click();
        QVERIFY(w.Engine.asiohost->Active());
        QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join(QStringLiteral("; "))));
        w.Device->rzBtStartScope->click();
    }
};

DURADIR_TEST_MAIN(TestJackIntegration)
#include "tst_jack_integration.moc"

// A sweep through a private JACK server (dummy back end, 48 kHz, 1024
// frames): the scope engine's outputs wired into its own inputs, CH2 against
// CH1 reads 0.00 dB and 0 degrees from 20 Hz to 20 kHz.

#include "acquisition/jackdriver.h"
#include "coretestmain.h"
#include "jackserver.h"
#include "modules/sweeprun.h"
#include "scope/scopeengine.h"

#include <QStandardPaths>

#include <cmath>
#include <memory>

// The scope engine's JACK driver looped through a private server, checked by a full sweep.
class TestJackSweep : public QObject {
    Q_OBJECT
private slots:
    // Skips the whole test when no jackd can be found. Otherwise it starts a server of its own
    // under the name "sweep", and a failed start fails here with the server's error text.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            QSKIP("jackd is not installed (scripts/install-deps installs jackd2)");
        server_ = JackServer::ForThisTest("sweep");
        QString error;
        QVERIFY2(server_->Start(error), qPrintable(error));
    }
    void cleanupTestCase() { server_.reset(); }

    void loopThroughTheServer()
    {
        TProgramState state;
        for (TmVCalData& r : state.ChannelReadout) {
            r.siYChartfaktor = 1.0f;
            r.siKalmVMaxY = 100.0f;
        }
        TDriverList drivers;
        drivers.push_back(std::make_unique<TJackDriver>());
        // The pointer is taken before the list is moved into the engine. Moving the unique_ptr
        // does not move the driver itself, so the pointer stays valid as long as the engine lives.
        auto* jack = static_cast<TJackDriver*>(drivers.front().get());
        TScopeEngine engine(std::move(drivers), state);
        engine.SelectDriver(0);
        TScopeSettings s;
        s.SampleRate = 48000.0;
        s.Refresh = TRefreshMode::Fast;
        engine.SetSettings(s);
        QVERIFY(engine.Start());
        engine.TimerParameterTimer();
        // The generator's outputs into the inputs of the same number.
        for (int k = 0; k < 2; ++k)
            QVERIFY(jack->ConnectInput(k, jack->OutputPortName(k)));
        // Waits until input 1 lists exactly output 1 as its only connection.
        QTRY_COMPARE(jack->InputConnections(1), QStringList{jack->OutputPortName(1)});

        TSweepRunner runner(engine.Capture, state);
        // These lambdas hold the engine by reference. Because runner is declared after engine, it
        // is destroyed first.
        runner.ScopeRunning = [&engine] { return engine.Running(); };
        runner.SampleRate = [&engine] { return engine.asiohost->SampleRate(); };
        runner.BufferSize = [&engine] { return engine.asiohost->BufferSize(); };
        engine.AddFrameSink(&runner);
        TSweepPlan plan; // 20 Hz - 20 kHz, 12 per decade
        plan.LevelDb = -6;
        QString error;
        QVERIFY2(runner.Start(plan, error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(!runner.Running(), 60000);
        // From 20 Hz to 20 kHz is three decades. At 12 points per decade that is 36 steps, plus
        // the starting point: 37.
        QCOMPARE(runner.Points().size(), std::size_t(37));
        double worstGain = 0, worstPhase = 0;
        for (const TSweepPoint& p : runner.Points()) {
            worstGain = std::max(worstGain, std::fabs(p.GainDb));
            worstPhase = std::max(worstPhase, std::fabs(p.PhaseDeg));
            const QString what = QStringLiteral("%1 Hz: %2 dB %3 deg").arg(p.Frequency).arg(p.GainDb).arg(p.PhaseDeg);
            QVERIFY2(std::fabs(p.GainDb) <= 0.02, qPrintable(what));
            QVERIFY2(std::fabs(p.PhaseDeg) <= 0.5, qPrintable(what));
            // The tone came through at its level (-6 dB, full scale 1.0).
            QVERIFY2(std::fabs(p.MeasuredLevel - 0.5012) < 0.001, qPrintable(what));
        }
        qInfo("largest deviation: %.5f dB, %.4f degrees", worstGain, worstPhase);
        // Stops the stream before runner and engine go out of scope, because the engine still
        // holds runner as a frame sink.
        engine.Stop();
    }

private:
    // Owns the private server from initTestCase until cleanupTestCase.
    std::unique_ptr<JackServer> server_;
};

DURADIR_CORE_TEST_MAIN(TestJackSweep)
#include "tst_jack_sweep.moc"

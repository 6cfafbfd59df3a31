// The sweep through the scope engine and the simulator's device under test,
// pumped buffer by buffer: the filters' gain and phase, the band-pass's
// -3 dB points, the harmonic's THD, the tone back as it was, and a cancel.

#include "coretestmain.h"
#include "enginerig.h"

#include "modules/sweeprun.h"

#include <QSignalSpy>

#include <cmath>

namespace {

// A simulator whose inputs carry nothing but the loop-back; CH2's passes
// through the device.
std::function<void(TSimulatorSettings&)> Device(TSimulatedDeviceSettings device)
{
    return [device](TSimulatorSettings& s) {
        for (TSimulatorInput& in : s.Inputs)
            in.Wave = TSimWave::Off;
        s.Device = device;
    };
}

struct SweepRig {
    EngineRig rig;
    TSweepRunner runner;

    explicit SweepRig(TSimulatedDeviceSettings device, double rate = 48000.0)
        : rig(Device(device))
        , runner(rig.engine->Capture, rig.state)
    {
        TScopeEngine* e = rig.engine.get();
        runner.ScopeRunning = [e] { return e->Running(); };
        runner.SampleRate = [e] { return e->asiohost->SampleRate(); };
        runner.BufferSize = [e] { return e->asiohost->BufferSize(); };
        runner.HoldCaptureCycle = [e](bool hold) { e->HoldCaptureCycle(hold); };
        e->AddFrameSink(&runner);
        rig.start(rate);
    }

    // Runs a sweep to its end; the points.
    std::vector<TSweepPoint> Run(const TSweepPlan& plan)
    {
        QString error;
        if (!runner.Start(plan, error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        for (int i = 0; i < 5000 && runner.Running(); ++i)
            if (!rig.capture())
                return {};
        return runner.Running() ? std::vector<TSweepPoint>{} : runner.Points();
    }
};

TSweepPlan Plan(double from, double to, int perDecade)
{
    TSweepPlan p;
    p.From = from;
    p.To = to;
    p.PointsPerDecade = perDecade;
    return p;
}

QString Describe(const TSweepPoint& p)
{
    return QStringLiteral("%1 Hz: %2 dB %3 deg THD %4 %")
        .arg(p.Frequency)
        .arg(p.GainDb, 0, 'f', 4)
        .arg(p.PhaseDeg, 0, 'f', 3)
        .arg(p.ThdPercent, 0, 'f', 4);
}

} // namespace

class TestSweep : public QObject {
    Q_OBJECT
private slots:
    // A first-order low-pass at 1 kHz: -3.01 dB and -45 degrees at the
    // corner, -20 dB a decade above, 0 dB a decade below; the high-pass
    // mirrors it. At 48 and 192 kHz.
    void firstOrder_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QList<double>>("gain"); // at 100 Hz, 1 kHz, 10 kHz
        QTest::addColumn<QList<double>>("gainTolerance");
        QTest::addColumn<double>("phaseAtCorner");
        const QList<double> lowPass{0.0, -3.0103, -20.0};
        const QList<double> highPass{-20.0, -3.0103, 0.0};
        const QList<double> tolerance{0.05, 0.05, 0.1};
        const QList<double> mirrored{0.1, 0.05, 0.05};
        QTest::newRow("low-pass, 48 kHz") << int(TDeviceFilter::LowPass) << 48000.0 << lowPass << tolerance << -45.0;
        QTest::newRow("low-pass, 192 kHz") << int(TDeviceFilter::LowPass) << 192000.0 << lowPass << tolerance << -45.0;
        QTest::newRow("high-pass, 44.1 kHz") << int(TDeviceFilter::HighPass) << 44100.0 << highPass << mirrored << 45.0;
    }
    void firstOrder()
    {
        QFETCH(int, filter);
        QFETCH(double, rate);
        QFETCH(QList<double>, gain);
        QFETCH(QList<double>, gainTolerance);
        QFETCH(double, phaseAtCorner);
        TSimulatedDeviceSettings d;
        d.Filter = TDeviceFilter(filter);
        d.CornerHz = 1000.0;
        SweepRig s(d, rate);
        const std::vector<TSweepPoint> points = s.Run(Plan(100.0, 10000.0, 1));
        QCOMPARE(points.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(std::fabs(points[i].GainDb - gain[i]) <= gainTolerance[i], qPrintable(Describe(points[i])));
        QVERIFY2(std::fabs(points[1].PhaseDeg - phaseAtCorner) <= 0.5, qPrintable(Describe(points[1])));
        QCOMPARE(points[1].Frequency, 1000.0);
    }

    // With the scope in "Live" a sweep takes the capture cycle's captures
    // (never a streamed screen that reaches back before the tone changed)
    // and reads as in the other modes; "Live" comes back afterwards.
    void liveRefreshHeldForTheSweep()
    {
        TSimulatedDeviceSettings d;
        d.Filter = TDeviceFilter::LowPass;
        d.CornerHz = 1000.0;
        SweepRig s(d);
        s.rig.set([](TScopeSettings& v) { v.Refresh = TRefreshMode::Live; });
        QVERIFY(s.rig.engine->LiveMode());
        const std::vector<TSweepPoint> points = s.Run(Plan(100.0, 10000.0, 1));
        QCOMPARE(points.size(), std::size_t(3));
        const double expected[] = {0.0, -3.0103, -20.0};
        const double tolerance[] = {0.05, 0.05, 0.1};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(std::fabs(points[std::size_t(i)].GainDb - expected[i]) <= tolerance[i],
                     qPrintable(Describe(points[std::size_t(i)])));
        QVERIFY(s.rig.engine->LiveMode());
    }

    // A band-pass at 1 kHz, Q = 2: its -3 dB points lie at
    // 1 kHz * (sqrt(1 + 1/(4 Q^2)) -+ 1/(2 Q)) = 780.776 Hz and 1280.776 Hz.
    void bandPassEdges()
    {
        TSimulatedDeviceSettings d;
        d.Filter = TDeviceFilter::BandPass;
        d.CornerHz = 1000.0;
        d.Q = 2.0;
        SweepRig s(d);
        const std::vector<TSweepPoint> points = s.Run(Plan(400.0, 2500.0, 24));
        QVERIFY(!points.empty());
        const std::vector<double> edges = GainCrossings(points, -10.0 * std::log10(2.0));
        QCOMPARE(edges.size(), std::size_t(2));
        const double q = 2.0;
        const double root = std::sqrt(1.0 + 1.0 / (4.0 * q * q));
        QVERIFY2(std::fabs(edges[0] / (1000.0 * (root - 1.0 / (2.0 * q))) - 1.0) < 0.01,
                 qPrintable(QString::number(edges[0])));
        QVERIFY2(std::fabs(edges[1] / (1000.0 * (root + 1.0 / (2.0 * q))) - 1.0) < 0.01,
                 qPrintable(QString::number(edges[1])));
    }

    // A 1 % third harmonic reads THD 1.00 % wherever it lies below half
    // the rate (and 0 % above, where only the 2nd harmonic counts).
    void thirdHarmonic()
    {
        TSimulatedDeviceSettings d;
        d.Harmonic3Percent = 1.0;
        SweepRig s(d);
        const std::vector<TSweepPoint> points = s.Run(Plan(20.0, 20000.0, 12));
        QCOMPARE(points.size(), std::size_t(37));
        int below = 0;
        for (const TSweepPoint& p : points) {
            QVERIFY2(std::fabs(p.GainDb) < 0.01, qPrintable(Describe(p)));
            if (3.0 * p.Frequency < 24000.0) {
                ++below;
                QVERIFY2(std::fabs(p.ThdPercent - 1.0) <= 0.02, qPrintable(Describe(p)));
                QVERIFY2(p.ThdNPercent >= p.ThdPercent - 0.02 && p.ThdNPercent < 1.05,
                         qPrintable(Describe(p) + QString::number(p.ThdNPercent)));
            } else {
                QVERIFY2(p.ThdPercent < 0.02, qPrintable(Describe(p)));
            }
        }
        QVERIFY(below > 30);
    }

    // Against the generator's own signal: the gain from its known level;
    // the phase is not known there.
    void outputReference()
    {
        TSimulatedDeviceSettings d;
        d.Filter = TDeviceFilter::LowPass;
        SweepRig s(d);
        TSweepPlan p = Plan(1000.0, 1000.5, 1);
        p.Reference = TSweepReference::Output;
        p.LevelDb = -20;
        const std::vector<TSweepPoint> points = s.Run(p);
        QCOMPARE(points.size(), std::size_t(2));
        QVERIFY2(std::fabs(points[0].GainDb + 3.0103) < 0.05, qPrintable(Describe(points[0])));
        QVERIFY(std::fabs(points[0].MeasuredLevel - 0.1 / std::sqrt(2.0)) < 1e-3);
        QVERIFY(std::isnan(points[0].PhaseDeg));
    }

    // Each point comes as soon as it is measured; a cancel ends the sweep
    // with the points so far, and the tone is back as it was.
    void progressAndCancel()
    {
        SweepRig s({});
        TCaptureCycle& c = s.rig.engine->Capture;
        c.FSine.SetFrequency(440.0f);
        c.GeneratorGain.store(0.25f);
        const std::int32_t buffers = c.BuffersPerCapture.load();
        QSignalSpy progress(&s.runner, &TSweepRunner::Progress);
        QSignalSpy measured(&s.runner, &TSweepRunner::PointMeasured);
        QSignalSpy finished(&s.runner, &TSweepRunner::Finished);
        QString error;
        QVERIFY(s.runner.Start(Plan(100.0, 10000.0, 12), error));
        QVERIFY(c.GeneratorOn.load());
        QCOMPARE(progress.count(), 1);
        QVERIFY(s.runner.Start(Plan(100.0, 10000.0, 12), error) == false);
        for (int i = 0; i < 100 && measured.count() < 3; ++i)
            QVERIFY(s.rig.capture());
        QCOMPARE(measured.count(), 3);
        QCOMPARE(progress.count(), 4);
        QCOMPARE(progress.last().at(0).toInt(), 3);
        QCOMPARE(progress.last().at(1).toInt(), 25);
        s.runner.Cancel();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(s.runner.Points().size(), std::size_t(3));
        QVERIFY(!c.GeneratorOn.load());
        QCOMPARE(c.FSine.Frequency(), 440.0f);
        QCOMPARE(c.GeneratorGain.load(), 0.25f);
        QCOMPARE(c.BuffersPerCapture.load(), buffers);
    }

    // The scope sizing its captures for its timebase during a sweep (the
    // user turned the timebase) leaves a capture too short for 20 Hz: the
    // sweep sizes them again and goes on.
    void capturesSizedAnew()
    {
        SweepRig s({});
        QString error;
        QVERIFY(s.runner.Start(Plan(20.0, 25.0, 1), error));
        QVERIFY(s.rig.capture());                         // thrown away: the first after a change
        s.rig.engine->Capture.BuffersPerCapture.store(1); // 1024 samples: 0.43 periods
        for (int i = 0; i < 100 && s.runner.Running(); ++i)
            QVERIFY(s.rig.capture());
        QVERIFY(!s.runner.Running());
        QCOMPARE(s.runner.Points().size(), std::size_t(2));
        QVERIFY(std::fabs(s.runner.Points()[0].GainDb) < 0.01);
    }

    // The scope stopped during a sweep: the sweep ends, not completed.
    void scopeStopped()
    {
        SweepRig s({});
        QSignalSpy finished(&s.runner, &TSweepRunner::Finished);
        QString error;
        QVERIFY(s.runner.Start(Plan(100.0, 1000.0, 12), error));
        QVERIFY(s.rig.capture());
        s.rig.engine->Stop();
        QTRY_VERIFY(!s.runner.Running());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
    }

    // A stopped scope, or a plan out of range, starts nothing.
    void refusals()
    {
        SweepRig s({});
        QString error;
        QVERIFY(!s.runner.Start(Plan(20.0, 30000.0, 12), error));
        QVERIFY(error.contains(QStringLiteral("stop frequency")));
        s.rig.engine->Stop();
        QVERIFY(!s.runner.Start(Plan(20.0, 2000.0, 12), error));
        QVERIFY(error.contains(QStringLiteral("Start the scope")));
        QVERIFY(!s.rig.engine->Capture.GeneratorOn.load());
    }
};

DURADIR_CORE_TEST_MAIN(TestSweep)
#include "tst_sweep.moc"

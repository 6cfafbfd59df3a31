// The sweep's numbers without a device: the tone fit at an exact frequency,
// THD and THD+N, gain and phase of two channels, the stepped frequencies,
// the settle logic, the phase unwrapping and the -3 dB crossings.

#include "analysis/sweepmath.h"
#include "coretestmain.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

// amplitude * sin(2 pi f n / fs + phase) + harmonics (share of the
// fundamental, 2nd first) + offset.
std::vector<float> Tone(double f, double fs, std::size_t n, double amplitude, double phase = 0,
                        std::vector<double> harmonics = {}, double offset = 0)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * Pi * f * double(i) / fs;
        double v = amplitude * std::sin(t + phase) + offset;
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            v += amplitude * harmonics[h] * std::sin(double(h + 2) * (t + phase));
        x[i] = float(v);
    }
    return x;
}

} // namespace

class TestSweepMath : public QObject {
    Q_OBJECT
private slots:
    // The fit reads amplitude and phase at frequencies whose periods hold no
    // whole number of samples, over whole and over broken periods.
    void toneFit_data()
    {
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("fs");
        QTest::addColumn<int>("n");
        QTest::newRow("1 kHz, 48 kHz, whole periods") << 1000.0 << 48000.0 << 4800;
        QTest::newRow("997 Hz, 44.1 kHz, broken periods") << 997.0 << 44100.0 << 5000;
        QTest::newRow("19 kHz, 48 kHz") << 19000.0 << 48000.0 << 4096;
        QTest::newRow("21.5 Hz, 192 kHz, 1.3 periods") << 21.5 << 192000.0 << 11600;
    }
    void toneFit()
    {
        QFETCH(double, f);
        QFETCH(double, fs);
        QFETCH(int, n);
        const std::vector<float> x = Tone(f, fs, std::size_t(n), 0.5, 1.0, {}, 0.1);
        const TToneFit fit = FitTone(x.data(), x.size(), 2 * Pi * f / fs);
        QVERIFY2(std::fabs(fit.Amplitude - 0.5) < 1e-6, qPrintable(QString::number(fit.Amplitude, 'g', 10)));
        QVERIFY(std::fabs(fit.Phase - 1.0) < 1e-5);
        QVERIFY(std::fabs(fit.Offset - 0.1) < 1e-6);
    }

    // The span is whole periods, close to whole samples, and within the
    // capture; nothing when not one period fits.
    void wholePeriodSpan()
    {
        for (double f : {20.0, 997.0, 1234.5, 17000.0}) {
            const std::size_t span = WholePeriodSpan(20000, 48000.0, f);
            QVERIFY(span > 0 && span <= 20000);
            const double periods = double(span) * f / 48000.0;
            QVERIFY2(std::fabs(periods - std::round(periods)) * 48000.0 / f < 0.51, qPrintable(QString::number(f)));
            QVERIFY(periods >= std::floor(20000 * f / 48000.0) / 2.0 - 1);
        }
        QCOMPARE(WholePeriodSpan(1000, 48000.0, 20.0), std::size_t(0));
        QCOMPARE(WholePeriodSpan(1000, 48000.0, 0.0), std::size_t(0));
    }

    // THD of given harmonics, THD+N with noise, at several frequencies;
    // harmonics at or above half the rate are not counted.
    void distortion()
    {
        const double fs = 48000.0;
        for (double f : {50.0, 1000.0, 7000.0}) {
            const std::vector<float> x = Tone(f, fs, 9600, 0.5, 0.3, {0.003, 0.004});
            const std::size_t span = WholePeriodSpan(x.size(), fs, f);
            const TDistortion d = MeasureDistortion(x.data(), span, fs, f);
            QVERIFY2(std::fabs(d.Thd - 0.005) < 2e-5, qPrintable(QStringLiteral("%1 Hz: %2").arg(f).arg(d.Thd)));
            QVERIFY(std::fabs(d.ThdN - 0.005) < 5e-5);
        }
        // 10 kHz: the 3rd harmonic (30 kHz) lies above 24 kHz.
        const std::vector<float> x = Tone(10000.0, fs, 9600, 0.5, 0, {0.0, 0.0});
        const TDistortion d = MeasureDistortion(x.data(), x.size(), fs, 10000.0);
        QCOMPARE(d.Harmonics, 1);
        QVERIFY(d.Thd < 1e-5);
        // Silence has no distortion to tell.
        const std::vector<float> silence(4800, 0.0f);
        QVERIFY(std::isnan(MeasureDistortion(silence.data(), silence.size(), fs, 1000.0).Thd));
    }

    // Gain and phase of the measured channel against the reference, and
    // against the generator's amplitude.
    void analyseCapture()
    {
        const double fs = 48000.0, f = 1500.0;
        const std::vector<float> ref = Tone(f, fs, 8000, 0.5, 2.0);
        const std::vector<float> meas = Tone(f, fs, 8000, 0.05, 2.0 - 100.0 * Pi / 180.0, {0, 0.01});
        const auto p = AnalyseSweepCapture(ref.data(), meas.data(), 8000, fs, f);
        QVERIFY(p);
        QVERIFY(std::fabs(p->GainDb + 20.0) < 1e-4);
        QVERIFY(std::fabs(p->PhaseDeg + 100.0) < 1e-3);
        QVERIFY(std::fabs(p->ThdPercent - 1.0) < 1e-3);
        QVERIFY(std::fabs(p->ThdDb + 40.0) < 1e-2);
        const auto o = AnalyseSweepCapture(nullptr, meas.data(), 8000, fs, f, 0.5);
        QVERIFY(o);
        QVERIFY(std::fabs(o->GainDb + 20.0) < 1e-4);
        QVERIFY(std::isnan(o->PhaseDeg));
        // A silent reference or too short a capture: no point.
        const std::vector<float> silence(8000, 0.0f);
        QVERIFY(!AnalyseSweepCapture(silence.data(), meas.data(), 8000, fs, f));
        QVERIFY(!AnalyseSweepCapture(ref.data(), meas.data(), 20, fs, f));
    }

    void wrapAndUnwrap()
    {
        QCOMPARE(WrapDegrees(190.0), -170.0);
        QCOMPARE(WrapDegrees(-180.0), 180.0);
        QCOMPARE(WrapDegrees(540.0), 180.0);
        std::vector<TSweepPoint> points(5);
        const double wrapped[] = {-150.0, -175.0, 170.0, std::nan(""), 120.0};
        for (int i = 0; i < 5; ++i)
            points[i].PhaseDeg = wrapped[i];
        SweepPhasesUnwrapped(points);
        QCOMPARE(points[1].PhaseUnwrapped, -175.0);
        QCOMPARE(points[2].PhaseUnwrapped, -190.0);
        QVERIFY(std::isnan(points[3].PhaseUnwrapped));
        QCOMPARE(points[4].PhaseUnwrapped, -240.0);
    }

    void frequencies()
    {
        const std::vector<double> f = SweepFrequencies(20.0, 20000.0, 12);
        QCOMPARE(f.size(), std::size_t(37));
        QCOMPARE(f.front(), 20.0);
        QCOMPARE(f.back(), 20000.0);
        QVERIFY(std::fabs(f[12] - 200.0) < 1e-9);
        // A stop that the steps miss is the last point.
        const std::vector<double> g = SweepFrequencies(100.0, 450.0, 1);
        QCOMPARE(g, (std::vector<double>{100.0, 450.0}));
        QVERIFY(SweepFrequencies(100.0, 50.0, 12).empty());
    }

    void planErrors()
    {
        TSweepPlan plan;
        QVERIFY(SweepPlanError(plan, 48000.0).isEmpty());
        // 20 kHz lies above 0.45 * 44.1 kHz? No: 19845 Hz is the top there.
        QVERIFY(SweepPlanError(plan, 44100.0).contains(QStringLiteral("stop frequency")));
        plan.To = 10000;
        plan.From = 0.5;
        QVERIFY(SweepPlanError(plan, 44100.0).contains(QStringLiteral("start frequency")));
        plan.From = 20;
        plan.PointsPerDecade = 0;
        QVERIFY(SweepPlanError(plan, 44100.0).contains(QStringLiteral("points per decade")));
        plan.PointsPerDecade = 12;
        plan.Measured = 0;
        QVERIFY(SweepPlanError(plan, 44100.0).contains(QStringLiteral("differ")));
        plan.Reference = TSweepReference::Output;
        QVERIFY(SweepPlanError(plan, 44100.0).isEmpty());
    }

    // The first capture after a change is always thrown away; then captures
    // until the settle time is covered.
    void stepper()
    {
        TSweepStepper auto_({1000.0, 20.0}, 0.0, 48000.0);
        QVERIFY(!auto_.TakeCapture(4800)); // 100 ms, more than 50 ms
        QVERIFY(auto_.TakeCapture(4800));
        auto_.Advance();
        QCOMPARE(auto_.Frequency(), 20.0);
        QVERIFY(!auto_.TakeCapture(4800)); // 4 periods of 20 Hz are 200 ms
        QVERIFY(!auto_.TakeCapture(4799));
        QVERIFY(!auto_.TakeCapture(4800));
        QVERIFY(auto_.TakeCapture(4800));
        auto_.Advance();
        QVERIFY(auto_.Done());
        QVERIFY(!auto_.TakeCapture(4800));

        TSweepStepper set({1000.0}, 0.5, 48000.0);
        QVERIFY(!set.TakeCapture(12000));
        QVERIFY(!set.TakeCapture(12000));
        QVERIFY(set.TakeCapture(12000));
    }

    void crossings()
    {
        std::vector<TSweepPoint> points;
        for (double f : {100.0, 200.0, 400.0, 800.0}) {
            TSweepPoint p;
            p.Frequency = f;
            p.GainDb = -std::log2(f / 100.0) * 2.0; // -2 dB per octave
            points.push_back(p);
        }
        const std::vector<double> c = GainCrossings(points, -3.0);
        QCOMPARE(c.size(), std::size_t(1));
        QVERIFY(std::fabs(c[0] - 100.0 * std::pow(2.0, 1.5)) < 1e-9);
    }
};

DURADIR_CORE_TEST_MAIN(TestSweepMath)
#include "tst_sweepmath.moc"

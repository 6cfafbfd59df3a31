// The per-capture work without a window: the pure frame processor on
// captures built in the test, and a capture cycle fed by a fake source that
// hands its frames to a test sink.

#include "acquisition/capturecycle.h"
#include "core/framesink.h"
#include "scope/frameprocessor.h"
#include "scope/timebase.h"
#include "testmain.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Rate = 48000;

void FillSine(TFloatArray& v, std::size_t count, double f, double amplitude)
{
    for (std::size_t i = 0; i < count && i < v.size(); ++i)
        v[i] = float(amplitude * std::sin(2 * std::numbers::pi * f / Rate * double(i)));
}

TFrameInput Input(std::size_t length, int timebase)
{
    TFrameInput in;
    in.length = length;
    in.sampleRate = Rate;
    in.screenSeconds = TimebaseFor(timebase).screenSeconds;
    return in;
}

} // namespace

class TestFrameProcessor : public QObject {
    Q_OBJECT
private slots:
    // Whatever an earlier capture left behind the current one, the readings
    // are those of the current capture alone.
    void readingsIgnoreStaleSamples_data()
    {
        QTest::addColumn<float>("stale");
        QTest::newRow("zeros behind") << 0.0f;
        QTest::newRow("full scale behind") << 1.0f;
        QTest::newRow("not a number behind") << std::numeric_limits<float>::quiet_NaN();
    }
    void readingsIgnoreStaleSamples()
    {
        QFETCH(float, stale);
        const std::size_t L = 4096;
        TFloatArray a(57600, stale), b(57600, stale);
        FillSine(a, L, 1000, 0.5);
        FillSine(b, L, 1000, 0.25);
        TFrameProcessor p;
        std::array<TmVCalData, 2> readout{};
        const TFrameResult r = p.Process(Input(L, 7), {&a, &b}, readout);
        QCOMPARE(r.fftSize, 4096);
        QVERIFY(std::abs(readout[0].siRMS - 35.355f) < 0.05f);
        QVERIFY(std::abs(readout[0].siPeak - 50.0f) < 0.01f);
        QVERIFY(std::abs(readout[1].siRMS - 17.678f) < 0.05f);
        QVERIFY(std::abs(readout[0].sifr - 1000.0f) < 2.0f);
        QVERIFY(std::abs(r.levelPeak[0] - 0.5f) < 1e-4f); // raw, this capture only
        // Only the capture was scaled; the tail is left as it was.
        QVERIFY(std::abs(a[12] - 50.0f) < 0.01f); // a crest of the 1 kHz sine
        QCOMPARE(a[L] == stale || (std::isnan(a[L]) && std::isnan(stale)), true);
        QCOMPARE(p.ScopeSignal[0][L], 0.0f);
    }

    // A frequency is a reading only inside 0 < f <= half the rate.
    void frequencyReading_data()
    {
        QTest::addColumn<double>("estimate");
        QTest::addColumn<bool>("valid");
        QTest::newRow("1 kHz") << 1000.0 << true;
        QTest::newRow("half the rate") << 24000.0 << true;
        QTest::newRow("negative (DC input)") << -20560.0 << false;
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("above half the rate") << 24000.5 << false;
        QTest::newRow("not a number") << std::nan("") << false;
        QTest::newRow("infinite") << HUGE_VAL << false;
    }
    void frequencyReading()
    {
        QFETCH(double, estimate);
        QFETCH(bool, valid);
        const float f = FrequencyReading(estimate, Rate);
        QCOMPARE(std::isfinite(f), valid);
        if (valid)
            QCOMPARE(f, float(estimate));
    }

    void constantInputHasNoFrequency()
    {
        TFloatArray a(8192, 0.3f), b(8192, 0.0f);
        TFrameProcessor p;
        std::array<TmVCalData, 2> readout{};
        TFrameInput in = Input(8192, 7);
        in.hiResEnabled = true;
        const TFrameResult r = p.Process(in, {&a, &b}, readout);
        QVERIFY(std::isnan(readout[0].sifr));
        QVERIFY(std::isnan(readout[1].sifr));
        QVERIFY(!r.hiResEnabled); // no frequency counts as below 1800 Hz
    }

    // Before the first sizing a capture is one buffer: scaling, measuring and
    // drawing agree on that length, so the first screen is drawn.
    void shortFirstCaptureIsDrawn()
    {
        TFloatArray a(57600, 0.0f), b(57600, 0.0f);
        FillSine(a, 1024, 1000, 0.5);
        FillSine(b, 1024, 1000, 0.25);
        TFrameProcessor p;
        std::array<TmVCalData, 2> readout{};
        TFrameResult r = p.Process(Input(1024, 0), {&a, &b}, readout);
        QVERIFY(r.tracesBuilt);
        QVERIFY(r.traces.found);
        QVERIFY(!r.traces.ch1.empty());
    }

    void channelOffKeepsUrms()
    {
        TFloatArray a(8192), b(8192);
        FillSine(a, 4096, 1000, 0.5);
        FillSine(b, 4096, 1000, 0.25);
        TFrameProcessor p;
        std::array<TmVCalData, 2> readout{};
        readout[0].siRMS = 12.5f;
        readout[0].siCrest = 3;
        TFrameInput in = Input(4096, 7);
        in.channelOn[0] = false;
        const TFrameResult r = p.Process(in, {&a, &b}, readout);
        QCOMPARE(readout[0].siRMS, 12.5f);
        QCOMPARE(readout[0].siCrest, 3.0f);
        QCOMPARE(readout[0].siPeak, 0.0f);
        QVERIFY(r.traces.ch1.empty());
        QVERIFY(!r.traces.ch2.empty());
    }

    void leaseRearmsOnce()
    {
        TCaptureCycle cycle;
        QVERIFY(!cycle.TakeReadyCapture()); // still filling: nothing to take
        cycle.CaptureState = CaptureReady;
        {
            TCaptureLease lease = cycle.TakeReadyCapture();
            QVERIFY(bool(lease));
            TCaptureLease moved = std::move(lease);
            QVERIFY(!lease);
            QCOMPARE(cycle.CaptureState.load(), std::uint8_t(CaptureReady));
            try {
                throw std::runtime_error("a failing step");
            } catch (const std::exception&) {
            }
        }
        QCOMPARE(cycle.CaptureState.load(), std::uint8_t(CaptureRearm));
    }
};

DURADIR_TEST_MAIN(TestFrameProcessor)
#include "tst_frameprocessor.moc"

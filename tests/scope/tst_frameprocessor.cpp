// The per-capture work without a window: the pure frame processor on
// captures built in the test, and a capture cycle fed by a fake source that
// hands its frames to a test sink.

#include "acquisition/capturecycle.h"
#include "core/framesink.h"
#include "scope/frameprocessor.h"
#include "scope/timebase.h"
#include "testmain.h"

#include <QTest>

#include <algorithm>
#include <bit>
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

TFrameInput Input(std::size_t length, int timebase, double rate = Rate)
{
    TFrameInput in;
    in.length = length;
    in.sampleRate = rate;
    in.screenSeconds = TimebaseFor(timebase).screenSeconds;
    return in;
}

// A sine of amplitude `amplitude` (full scale 1), with `offset` added, over
// the first count samples.
void FillTone(TFloatArray& v, std::size_t count, double f, double rate, double amplitude, double offset = 0)
{
    for (std::size_t i = 0; i < count && i < v.size(); ++i)
        v[i] = float(offset + amplitude * std::sin(2 * std::numbers::pi * f / rate * double(i) + 0.4));
}

// A tone's level in a spectrum as the FFT window reads it: the power of the
// main lobe (five bins) around the strongest bin past DC's lobe, over the
// Hann window's noise bandwidth of 1.5 bins.
double LobeLevel(const TFloatArray& s)
{
    std::size_t k = 2;
    for (std::size_t i = 2; i + 2 < s.size(); ++i)
        if (s[i] > s[k])
            k = i;
    double p = 0;
    for (std::size_t j = k - 2; j <= k + 2 && j < s.size(); ++j)
        p += double(s[j]) * double(s[j]);
    const double n = 2.0 * double(s.size());
    return std::sqrt(p / (1.5 * n / (n - 1)));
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

    // A capture that stays until the next one ("Live") is worked on in place:
    // the readings, the table, the spectra and the traces are those of the
    // copy, to the bit, whatever lies behind the capture; the samples shown
    // are the capture itself.
    void inPlaceReadsAsTheCopy_data()
    {
        QTest::addColumn<float>("stale");
        QTest::addColumn<int>("slope");
        QTest::addColumn<bool>("zeroPair"); // a pair of exact zeros inside
        QTest::newRow("zeros behind, free") << 0.0f << int(TriggerSlope::Free) << false;
        QTest::newRow("full scale behind, rising") << 1.0f << int(TriggerSlope::Rising) << false;
        QTest::newRow("not a number behind, falling, zero pair")
            << std::numeric_limits<float>::quiet_NaN() << int(TriggerSlope::Falling) << true;
        QTest::newRow("full scale behind, zero pair") << 1.0f << int(TriggerSlope::Free) << true;
    }
    void inPlaceReadsAsTheCopy()
    {
        QFETCH(float, stale);
        QFETCH(int, slope);
        QFETCH(bool, zeroPair);
        const std::size_t L = 19200;
        TFloatArray rawA(57600, stale), rawB(57600, stale);
        FillTone(rawA, L, 1000, Rate, 0.5, 0.01);
        FillTone(rawB, L, 3100, Rate, 0.25);
        if (zeroPair)
            rawA[9000] = rawA[9001] = 0.0f;
        TFrameInput in = Input(L, 10);
        in.slope = TriggerSlope(slope);
        in.level = 10;
        in.mode = TriggerMode::Auto;
        in.preTriggerPercent = 10;
        in.hysteresisFs = -1;
        in.math = MathTrace::Ch1MinusCh2;
        in.unitFactor[1] = 0.5f;

        TFloatArray a = rawA, b = rawB;
        TFrameProcessor copying;
        std::array<TmVCalData, 2> readCopy{};
        const TFrameResult rc = copying.Process(in, {&a, &b}, readCopy);

        TFloatArray a2 = rawA, b2 = rawB;
        in.captureStays = true;
        TFrameProcessor inPlace;
        std::array<TmVCalData, 2> readInPlace{};
        const TFrameResult ri = inPlace.Process(in, {&a2, &b2}, readInPlace);

        QVERIFY(rc.tracesBuilt && ri.tracesBuilt);
        QVERIFY(rc.traces.drawn());
        for (int ch = 0; ch < 2; ++ch) {
            const TmVCalData &c = readCopy[ch], &i = readInPlace[ch];
            QCOMPARE(i.siRMS, c.siRMS);
            QCOMPARE(i.siPeak, c.siPeak);
            QCOMPARE(i.siCrest, c.siCrest);
            QCOMPARE(i.sifr, c.sifr);
            QCOMPARE(ri.levelPeak[ch], rc.levelPeak[ch]);
            QCOMPARE(ri.measurements[ch].UrmsAcDc, rc.measurements[ch].UrmsAcDc);
            QCOMPARE(ri.measurements[ch].PeakToPeak, rc.measurements[ch].PeakToPeak);
            QCOMPARE(ri.measurements[ch].RiseTime, rc.measurements[ch].RiseTime);
            QCOMPARE(inPlace.Spectrum[ch], copying.Spectrum[ch]);
            QCOMPARE(inPlace.ScopeSignal[ch].data(), (ch == 0 ? a2 : b2).data()); // no copy
            QCOMPARE(inPlace.ScopeSignal[ch].size(), L);
            QVERIFY(std::equal(inPlace.ScopeSignal[ch].begin(), inPlace.ScopeSignal[ch].end(),
                               copying.ScopeSignal[ch].begin()));
        }
        QCOMPARE(ri.traces.found, rc.traces.found);
        QCOMPARE(ri.traces.triggerIndex, rc.traces.triggerIndex);
        for (auto [i, c] : {std::pair{&ri.traces.ch1, &rc.traces.ch1}, std::pair{&ri.traces.ch2, &rc.traces.ch2},
                            std::pair{&ri.traces.math, &rc.traces.math}}) {
            QVERIFY(!c->empty());
            QCOMPARE(i->x, c->x);
            QCOMPARE(i->y, c->y);
        }
    }

    // The frame carries the table of measurements of this capture alone, in
    // the channel's unit, agreeing with the status bar where both show a
    // figure; a channel that is off has none, and a calibrated one has dBV.
    void frameCarriesMeasurements()
    {
        const std::size_t L = 4096;
        // (A tone that starts off zero: the status bar's levels begin at the
        // first sample that is not exactly 0, the table's at the first.)
        TFloatArray a(57600, 1.0f), b(57600, 1.0f);
        FillTone(a, L, 1000, Rate, 0.5);
        FillTone(b, L, 1000, Rate, 0.25);
        TFrameProcessor p;
        std::array<TmVCalData, 2> readout{};
        TFrameInput in = Input(L, 7);
        in.unitFactor[0] = 20.0f; // 2000 mV full scale
        in.millivolts[0] = true;
        in.channelOn[1] = false;
        const TFrameResult r = p.Process(in, {&a, &b}, readout);
        const TMeasurements& m = r.measurements[0];
        QVERIFY(m.UrmsAcDc && m.Max && m.Frequency && m.UrmsAcDcDbv);
        QCOMPARE(float(*m.UrmsAcDc), readout[0].siRMS);
        QCOMPARE(float(*m.Peak), readout[0].siPeak);
        QCOMPARE(float(*m.Crest), readout[0].siCrest);
        QCOMPARE(*m.Frequency, double(readout[0].sifr));
        QVERIFY(std::abs(*m.Max - 1000.0) < 0.1);           // the tail of 1.0 (2000 mV) is not read
        QVERIFY(std::abs(*m.UrmsAcDcDbv - -3.0103) < 0.01); // 707 mV
        QVERIFY(!r.measurements[1].UrmsAcDc);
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

    // The transform never reads past the capture: at every timebase, rate
    // and buffer size the FFT takes the largest power of two that the
    // capture holds (up to the timebase's size), so a -6 dBFS sine reads its
    // RMS value, 35.44 %Fs, in the spectrum as in Urms, and its frequency
    // true to 0.01 %.
    void transformFitsTheCapture_data()
    {
        QTest::addColumn<int>("timebase");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<bool>("hiRes");
        for (int tb = 0; tb < TimebaseCount; ++tb)
            for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
                for (int buffer : {1024, 3000})
                    QTest::addRow("%s, %g Hz, %d", TimebaseItems[tb], rate, buffer) << tb << rate << buffer << false;
        QTest::newRow("2ms/div, 48000 Hz, Hi-Res") << 8 << 48000.0 << 1024 << true;
    }
    void transformFitsTheCapture()
    {
        QFETCH(int, timebase);
        QFETCH(double, rate);
        QFETCH(int, bufferSize);
        QFETCH(bool, hiRes);
        const float screen = TimebaseFor(timebase).screenSeconds;
        const std::size_t L =
            std::size_t(bufferSize) * std::size_t(ComputeBuffersPerCapture(screen, rate, bufferSize, hiRes));
        TFloatArray a(CaptureVectorLength(rate), 0.7f), b(CaptureVectorLength(rate), -0.7f);
        const double amplitude = std::pow(10.0, -6.0 / 20.0);
        FillTone(a, L, 1000.0, rate, amplitude);
        FillTone(b, L, 1000.0, rate, amplitude, 0.2);
        TFrameProcessor p;
        std::array<TmVCalData, 2> readout{};
        const TFrameResult r = p.Process(Input(L, timebase, rate), {&a, &b}, readout);

        const std::size_t expected = std::min<std::size_t>(FftSizeFor(screen), std::bit_floor(L));
        QCOMPARE(std::size_t(r.fftSize), expected);
        QVERIFY(std::size_t(r.fftSize) <= L);
        for (int ch = 0; ch < 2; ++ch) {
            QCOMPARE(p.Spectrum[ch].size(), expected / 2);
            const double level = LobeLevel(p.Spectrum[ch]);
            QVERIFY2(std::abs(level / (100 * amplitude / std::sqrt(2.0)) - 1) < 1e-3,
                     qPrintable(QString::number(level)));
            QVERIFY2(std::abs(readout[ch].sifr / 1000.0 - 1) < 1e-4, qPrintable(QString::number(readout[ch].sifr)));
        }
    }

    // FftSizeForCapture itself, at the edges.
    void fftSizeForCapture_data()
    {
        QTest::addColumn<int>("timebase");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("size");
        QTest::newRow("10ms/div, 19200") << 10 << 19200 << 16384;
        QTest::newRow("10ms/div, 16384") << 10 << 16384 << 16384;
        QTest::newRow("5ms/div, 9216") << 9 << 9216 << 8192;
        QTest::newRow("2ms/div, 4096") << 8 << 4096 << 4096;
        QTest::newRow("2ms/div, 16384 (Hi-Res)") << 8 << 16384 << 16384;
        QTest::newRow("1ms/div, 16384 (Hi-Res)") << 7 << 16384 << 4096;
        QTest::newRow("1ms/div, 3000") << 7 << 3000 << 2048;
        QTest::newRow("5us/div, 1024 (first capture)") << 0 << 1024 << 1024;
        QTest::newRow("8 samples") << 7 << 8 << 8;
        QTest::newRow("7 samples") << 7 << 7 << 0;
        QTest::newRow("none") << 7 << 0 << 0;
    }
    void fftSizeForCapture()
    {
        QFETCH(int, timebase);
        QFETCH(int, length);
        QFETCH(int, size);
        QCOMPARE(FftSizeForCapture(TimebaseFor(timebase).screenSeconds, std::size_t(length)), size);
    }

    // A capture too short for a transform leaves no spectrum and no
    // frequency of an earlier one behind.
    void tooShortForATransform()
    {
        TFloatArray a(57600, 0.0f), b(57600, 0.0f);
        FillTone(a, 4096, 1000.0, Rate, 0.5);
        FillTone(b, 4096, 1000.0, Rate, 0.5);
        TFrameProcessor p;
        std::array<TmVCalData, 2> readout{};
        p.Process(Input(4096, 7), {&a, &b}, readout);
        QCOMPARE(p.Spectrum[0].size(), std::size_t(2048));
        const TFrameResult r = p.Process(Input(5, 7), {&a, &b}, readout);
        QCOMPARE(r.fftSize, 0);
        for (int ch = 0; ch < 2; ++ch) {
            QVERIFY(p.Spectrum[ch].empty());
            QVERIFY(std::isnan(readout[ch].sifr));
        }
    }

    // After any sequence of timebases, rates, units and signals on the same
    // capture vectors, a capture reads exactly as it does in a processor
    // that starts fresh on fresh vectors: nothing of an earlier capture (a
    // longer one, another rate, another transform size) stays in the
    // readouts, the spectra or the traces.
    void readingsAsAfterAFreshStart()
    {
        struct Step {
            int timebase;
            double rate;
            float unit;
            double frequency;
            double amplitude;
            double offset;
        };
        const Step steps[] = {
            {10, 48000, 1.0f, 1000, 0.5, 0.0}, {9, 48000, 1.0f, 440, 0.25, 0.1},   {8, 48000, 14.1f, 1000, 0.5, 0.0},
            {10, 192000, 14.1f, 50, 0.3, 0.0}, {0, 192000, 1.0f, 20000, 0.5, 0.0}, {9, 44100, 1.0f, 997, 0.5, 0.3},
            {7, 96000, 2.5f, 1234, 0.1, 0.0},  {10, 44100, 1.0f, 20, 0.5, 0.0},    {8, 48000, 1.0f, 5000, 0.5, -0.2},
        };
        TFloatArray a(CaptureVectorLength(192000), 0.0f), b(CaptureVectorLength(192000), 0.0f);
        TFrameProcessor p;
        std::array<TmVCalData, 2> readout{};
        for (const Step& st : steps) {
            const float screen = TimebaseFor(st.timebase).screenSeconds;
            const std::size_t L = 1024 * std::size_t(ComputeBuffersPerCapture(screen, st.rate, 1024, false));
            TFrameInput in = Input(L, st.timebase, st.rate);
            in.unitFactor[0] = in.unitFactor[1] = st.unit;
            in.slope = TriggerSlope::Rising;
            FillTone(a, L, st.frequency, st.rate, st.amplitude, st.offset);
            FillTone(b, L, st.frequency * 2, st.rate, st.amplitude / 2);
            TFloatArray freshA(L), freshB(L);
            std::copy_n(a.begin(), L, freshA.begin());
            std::copy_n(b.begin(), L, freshB.begin());

            const TFrameResult r = p.Process(in, {&a, &b}, readout);
            TFrameProcessor fresh;
            std::array<TmVCalData, 2> freshReadout{};
            const TFrameResult f = fresh.Process(in, {&freshA, &freshB}, freshReadout);

            const QString step = QStringLiteral("%1 at %2 Hz").arg(TimebaseItems[st.timebase]).arg(st.rate);
            QVERIFY2(r.fftSize == f.fftSize, qPrintable(step));
            for (int ch = 0; ch < 2; ++ch) {
                QVERIFY2(p.Spectrum[ch] == fresh.Spectrum[ch], qPrintable(step));
                QVERIFY2(readout[ch].siRMS == freshReadout[ch].siRMS, qPrintable(step));
                QVERIFY2(readout[ch].siPeak == freshReadout[ch].siPeak, qPrintable(step));
                QVERIFY2(readout[ch].siCrest == freshReadout[ch].siCrest, qPrintable(step));
                QVERIFY2(readout[ch].sifr == freshReadout[ch].sifr, qPrintable(step));
            }
            QVERIFY2(r.traces.found == f.traces.found, qPrintable(step));
            QVERIFY2(r.traces.ch1.x == f.traces.ch1.x && r.traces.ch1.y == f.traces.ch1.y, qPrintable(step));
            QVERIFY2(r.traces.ch2.x == f.traces.ch2.x && r.traces.ch2.y == f.traces.ch2.y, qPrintable(step));
            // And the reading is the tone's.
            QVERIFY2(std::abs(readout[0].sifr / st.frequency - 1) < 1e-4,
                     qPrintable(step + QStringLiteral(": %1").arg(readout[0].sifr)));
        }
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

// The scope's pure helpers: timebase table, range steps and calibration,
// trigger search and trace points.

#include "scope/timebase.h"
#include "scope/tracebuilder.h"
#include "scope/units.h"
#include "testmain.h"

#include <cmath>
#include <limits>

namespace {
TFloatArray sine(int n, double cyclesPerSample, double amplitude, double phase = 0)
{
    TFloatArray v(n);
    for (int i = 0; i < n; ++i)
        v[i] = float(amplitude * std::sin(2 * M_PI * cyclesPerSample * i + phase));
    return v;
}
} // namespace

class TestScopeHelpers : public QObject {
    Q_OBJECT
private slots:
    void stepsPerScreen_data()
    {
        QTest::addColumn<int>("timebase");
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("c");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("axisMax");
        QTest::newRow("5us 48k") << 0 << 48000.0 << qint64(2) << "µs" << 50.0;
        QTest::newRow("5us 44.1k") << 0 << 44100.0 << qint64(2) << "µs" << 50.0;
        QTest::newRow("5us 192k") << 0 << 192000.0 << qint64(10) << "µs" << 50.0;
        QTest::newRow("50us 48k") << 3 << 48000.0 << qint64(24) << "µs" << 500.0;
        QTest::newRow("100us 48k") << 4 << 48000.0 << qint64(48) << "ms" << 1.0;
        QTest::newRow("1ms 44.1k") << 7 << 44100.0 << qint64(441) << "ms" << 10.0;
        QTest::newRow("10ms 192k") << 10 << 192000.0 << qint64(19200) << "ms" << 100.0;
        QTest::newRow("no selection") << -1 << 48000.0 << qint64(2) << "µs" << 50.0;
    }
    void stepsPerScreen()
    {
        QFETCH(int, timebase);
        QFETCH(double, rate);
        QFETCH(qint64, c);
        QFETCH(QString, unit);
        QFETCH(double, axisMax);
        TFloatArray s(4 * 19201, 0.0f);
        TraceInput in;
        in.traces[0] = in.traces[1] = &s;
        in.screenSeconds = TimebaseFor(timebase).screenSeconds;
        in.sampleRate = rate;
        in.captureLength = qint64(s.size());
        const TraceResult r = BuildScopeTraces(in);
        QCOMPARE(r.c, c);
        QCOMPARE(r.axisTitle, unit);
        QVERIFY(std::abs(r.axisMaximum - axisMax) < 1e-4 * axisMax);
        // Free run: one screen of c + 1 points from index 1.
        QVERIFY(r.found);
        QCOMPARE(r.triggerIndex, qint64(1));
        QCOMPARE(qint64(r.ch1.size()), c + 1);
        QCOMPARE(r.ch1.x.front(), 0.0);
        const double factor = unit == "ms" ? 1000 : 1e6;
        QCOMPARE(r.ch1.x.back(), double(c) / rate * factor);
    }

    void timebaseTable()
    {
        // The increments of the bottom axis, in its unit.
        const double inc[] = {5, 1, 2, 5, 0.1, 0.2, 0.5, 1, 2, 5, 10};
        for (int i = 0; i < TimebaseCount; ++i)
            QCOMPARE(TimebaseFor(i).axisIncrement, inc[i]);
        QCOMPARE(QString(TimebaseItems[7]), QStringLiteral("1ms/div"));
        // The 32-bit values decide the borders: 1 ms/div lies just below 0.01.
        QCOMPARE(FftSizeFor(TimebaseFor(7).screenSeconds), 4096);
        QCOMPARE(FftSizeFor(TimebaseFor(8).screenSeconds), 16384);
        QCOMPARE(FftSizeFor(TimebaseFor(10).screenSeconds), 16384);
        QVERIFY(TimebaseInMilliseconds(TimebaseFor(4).screenSeconds));
        QVERIFY(!TimebaseInMilliseconds(TimebaseFor(3).screenSeconds));
    }

    void autoTimebase_data()
    {
        QTest::addColumn<float>("f");
        QTest::addColumn<int>("step"); // -1: nothing changes
        QTest::newRow("15 Hz") << 15.0f << -1;
        QTest::newRow("20 Hz") << 20.0f << -1;
        QTest::newRow("20.5 Hz") << 20.5f << 9;
        QTest::newRow("40 Hz") << 40.0f << 9;
        QTest::newRow("41 Hz") << 41.0f << 8;
        QTest::newRow("199 Hz") << 199.0f << 8;
        QTest::newRow("200 Hz") << 200.0f << 7;
        QTest::newRow("1000 Hz") << 1000.0f << 7;
        QTest::newRow("1001 Hz") << 1001.0f << 6;
        QTest::newRow("2000 Hz") << 2000.0f << 6;
        QTest::newRow("2001 Hz") << 2001.0f << 5;
        QTest::newRow("4000 Hz") << 4000.0f << 5;
        QTest::newRow("19999 Hz") << 19999.0f << 4;
        QTest::newRow("20000 Hz") << 20000.0f << 3;
        QTest::newRow("29999 Hz") << 29999.0f << 3;
        QTest::newRow("30000 Hz") << 30000.0f << -1;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << -1;
    }
    void autoTimebase()
    {
        QFETCH(float, f);
        QFETCH(int, step);
        const auto s = AutoTimebaseStep(f);
        QCOMPARE(s.value_or(-1), step);
    }

    void rangeSteps_data()
    {
        QTest::addColumn<float>("fullScale");
        QTest::addColumn<QList<qint64>>("steps"); // empty: refused
        QTest::newRow("%Fs") << 100.0f << QList<qint64>{2, 5, 10, 20, 50, 100};
        QTest::newRow("146 mV") << 146.0f << QList<qint64>{20, 50, 100, 200, 500, 1000};
        QTest::newRow("1000 mV") << 1000.0f << QList<qint64>{20, 50, 100, 200, 500, 1000};
        QTest::newRow("1001 mV") << 1001.0f << QList<qint64>{200, 500, 1000, 2000, 5000, 10000};
        QTest::newRow("100000 mV") << 100000.0f << QList<qint64>{2000, 5000, 10000, 20000, 50000, 100000};
        QTest::newRow("100001 mV") << 100001.0f << QList<qint64>{};
        QTest::newRow("zero") << 0.0f << QList<qint64>{2, 5, 10, 20, 50, 100};
        QTest::newRow("negative") << -5.0f << QList<qint64>{2, 5, 10, 20, 50, 100};
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << QList<qint64>{2, 5, 10, 20, 50, 100};
    }
    void rangeSteps()
    {
        QFETCH(float, fullScale);
        QFETCH(QList<qint64>, steps);
        const auto r = RangeSteps(fullScale);
        QCOMPARE(r.has_value(), !steps.isEmpty());
        if (r)
            QCOMPARE(QList<qint64>(r->begin(), r->end()), steps);
    }

    void calibration()
    {
        // A 100 mV RMS sine whose peak reads 50 %Fs.
        TmVCalData ch;
        ch.siKalmVMaxY = CalibratedFullScale(50.0f, 100.0);
        // Its full scale is 100 mV times root 2 over a peak of 0.5.
        QCOMPARE(ch.siKalmVMaxY, 282.842712f);
        QCOMPARE(ApplyUnitScale(ch, 0), 100.0f);
        QCOMPARE(ch.siYChartfaktor, 1.0f);
        QCOMPARE(ApplyUnitScale(ch, 1), 282.842712f);
        // The sine's Urms then reads back the reference: 100 mV.
        QVERIFY(std::abs(0.5 / std::sqrt(2.0) * 100 * ch.siYChartfaktor - 100.0) < 1e-4);
        QCOMPARE(ApplyUnitScale(ch, 7), 100.0f); // unknown unit index: %Fs
    }

    void triggerStart_data()
    {
        QTest::addColumn<int>("slope");
        QTest::addColumn<float>("level");
        QTest::addColumn<bool>("found");
        QTest::newRow("rising at 0") << int(TriggerSlope::Rising) << 0.0f << true;
        QTest::newRow("falling at 0") << int(TriggerSlope::Falling) << 0.0f << true;
        QTest::newRow("rising at 30") << int(TriggerSlope::Rising) << 30.0f << true;
        QTest::newRow("free run") << int(TriggerSlope::Free) << 0.0f << true;
        QTest::newRow("level above peak") << int(TriggerSlope::Rising) << 60.0f << false;
    }
    void triggerStart()
    {
        QFETCH(int, slope);
        QFETCH(float, level);
        QFETCH(bool, found);
        // 1 kHz at 48 kHz, 50 %Fs, starting just after a rising zero crossing.
        const TFloatArray s = sine(4096, 1000.0 / 48000.0, 50.0, 0.3);
        TraceInput in;
        in.traces[0] = in.traces[1] = &s;
        in.screenSeconds = TimebaseFor(7).screenSeconds;
        in.sampleRate = 48000;
        in.captureLength = 4096;
        in.level = level;
        in.offset[0] = 3.0f;
        in.slope = TriggerSlope(slope);
        const TraceResult r = BuildScopeTraces(in);
        QCOMPARE(r.found, found);
        QCOMPARE(r.markerY, level + 3.0f);
        QCOMPARE(r.markerVisible, in.slope != TriggerSlope::Free);
        if (!found) {
            QVERIFY(r.ch1.empty());
            return;
        }
        const qint64 i = r.triggerIndex;
        switch (in.slope) {
        case TriggerSlope::Rising: // the last sample below the level
            QVERIFY(s[i] < level && s[i + 1] >= level);
            for (qint64 k = 1; k < i; ++k)
                QVERIFY(!(s[k] < level && s[k + 1] >= level));
            break;
        case TriggerSlope::Falling: // the first sample below it
            QVERIFY(s[i - 1] >= level && s[i] < level);
            break;
        case TriggerSlope::Free: QCOMPARE(i, qint64(1)); break;
        }
        // The points as measured; the offset goes to the chart beside them.
        QCOMPARE(r.ch1.y.front(), double(s[i]));
        QCOMPARE(r.offset[0], 3.0f);
        QCOMPARE(qint64(r.ch1.size()), r.c + 1);
    }

    // Samples exactly on the level. A rising event is a sample below the
    // level followed by one at or above it, and the screen starts at the one
    // below; a falling event is a sample at or above the level followed by
    // one below it, and the screen starts at the one below. A sample on the
    // level is never "below" it. The indices are written out by hand.
    void triggerOnTheLevel_data()
    {
        QTest::addColumn<int>("slope");
        QTest::addColumn<QList<float>>("samples");
        QTest::addColumn<qint64>("start"); // -1: no event
        const float L = 0.5f;              // the level in every row
        const float lo = -1.0f, hi = 1.0f;
        QTest::newRow("rising onto the level")
            << int(TriggerSlope::Rising) << QList<float>{lo, lo, lo, L, hi, hi, hi, hi, hi, hi} << qint64(2);
        QTest::newRow("rising onto the level, staying there")
            << int(TriggerSlope::Rising) << QList<float>{lo, lo, L, L, L, L, L, L, L, L} << qint64(1);
        QTest::newRow("rising from the level: nothing below it")
            << int(TriggerSlope::Rising) << QList<float>{L, L, L, hi, hi, L, L, hi, hi, hi} << qint64(-1);
        QTest::newRow("falling from the level")
            << int(TriggerSlope::Falling) << QList<float>{hi, hi, L, lo, lo, lo, lo, lo, lo, lo} << qint64(3);
        QTest::newRow("falling from a run on the level")
            << int(TriggerSlope::Falling) << QList<float>{L, L, L, lo, lo, lo, lo, lo, lo, lo} << qint64(3);
        QTest::newRow("falling onto the level: not below it")
            << int(TriggerSlope::Falling) << QList<float>{hi, hi, L, L, hi, L, L, L, L, L} << qint64(-1);
    }
    void triggerOnTheLevel()
    {
        QFETCH(int, slope);
        QFETCH(QList<float>, samples);
        QFETCH(qint64, start);
        const TFloatArray s(samples.begin(), samples.end());
        TraceInput in;
        in.traces[0] = in.traces[1] = &s;
        in.screenSeconds = TimebaseFor(0).screenSeconds; // 5us/div: 3 points at 48 kHz
        in.sampleRate = 48000;
        in.captureLength = qint64(s.size());
        in.level = 0.5f;
        in.slope = TriggerSlope(slope);
        const TraceResult r = BuildScopeTraces(in);
        QCOMPARE(r.found, start >= 0);
        if (start < 0) {
            QVERIFY(r.ch1.empty());
            return;
        }
        QCOMPARE(r.triggerIndex, start);
        QCOMPARE(r.ch1.y.front(), double(s[std::size_t(start)]));
    }

    void searchCoversFirstHalfOnly()
    {
        // Silence, then a step in the second half: no event.
        TFloatArray s(2000, -10.0f);
        for (int i = 1100; i < 2000; ++i)
            s[i] = 10.0f;
        TraceInput in;
        in.traces[0] = in.traces[1] = &s;
        in.screenSeconds = TimebaseFor(0).screenSeconds;
        in.sampleRate = 48000;
        in.captureLength = 2000;
        in.slope = TriggerSlope::Rising;
        QVERIFY(!BuildScopeTraces(in).found);
        in.captureLength = 2400; // the step now lies in the first half
        TFloatArray longer = s;
        longer.resize(2400, 10.0f);
        in.traces[0] = in.traces[1] = &longer;
        const TraceResult r = BuildScopeTraces(in);
        QVERIFY(r.found);
        QCOMPARE(r.triggerIndex, qint64(1099));
    }

    void channelsOffAndMath_data()
    {
        QTest::addColumn<int>("math");
        QTest::addColumn<float>("expected"); // first math value for CH1 = 4, CH2 = 1
        QTest::newRow("CH1-CH2") << int(MathTrace::Ch1MinusCh2) << 3.0f;
        QTest::newRow("CH2-CH1") << int(MathTrace::Ch2MinusCh1) << -3.0f;
        QTest::newRow("CH1+CH2") << int(MathTrace::Ch1PlusCh2) << 5.0f;
    }
    void channelsOffAndMath()
    {
        QFETCH(int, math);
        QFETCH(float, expected);
        TFloatArray a(1000, 4.0f), b(1000, 1.0f);
        TraceInput in;
        in.traces[0] = &a;
        in.traces[1] = &b;
        in.screenSeconds = TimebaseFor(1).screenSeconds;
        in.sampleRate = 48000;
        in.captureLength = 1000;
        in.offset[0] = 10; // math ignores offsets
        in.channelOn[1] = false;
        in.math = MathTrace(math);
        const TraceResult r = BuildScopeTraces(in);
        QVERIFY(r.ch2.empty());
        QCOMPARE(r.ch1.size(), r.math.size());
        QCOMPARE(r.math.y.front(), double(expected));
        QCOMPARE(r.ch1.y.front(), 4.0);
        QCOMPARE(r.offset[0], 10.0f);
    }

    void hiResScreen()
    {
        // 896 resampled points of a 2000 Hz trigger channel; the capture is longer.
        const TFloatArray res = sine(896, 1.0 / 128.0, 40.0);
        const TFloatArray other(48000, 1.0f);
        TraceInput in;
        in.traces[0] = &other;
        in.traces[1] = &res;
        in.triggerChannel = 1;
        in.hiRes = true;
        in.frequency = 2000;
        in.sampleRate = 192000;
        in.captureLength = 16384;
        in.math = MathTrace::Ch1PlusCh2;
        TraceResult r = BuildScopeTraces(in);
        QCOMPARE(r.c, qint64(448));
        QCOMPARE(r.axisMaximum, 1750.0);
        QCOMPARE(r.axisTitle, QStringLiteral("µs"));
        QCOMPARE(r.ch2.size(), std::size_t(449));
        QCOMPARE(r.ch1.size(), std::size_t(449)); // the other channel, same indices and x
        QCOMPARE(r.ch1.x.back(), r.ch2.x.back());
        QVERIFY(std::abs(r.ch2.x.back() - 1750.0) < 1e-9);
        QCOMPARE(r.math.x.back(), r.ch2.x.back());
        // A level no sample reaches: the scan ends at the resampled trace's end.
        in.slope = TriggerSlope::Rising;
        in.level = 90;
        r = BuildScopeTraces(in);
        QVERIFY(!r.found);
    }

    void neverReadsPastShortVectors()
    {
        // Vectors shorter than the capture length the sizing asked for.
        TFloatArray a(10, 0.0f), b(3, 0.0f);
        TraceInput in;
        in.traces[0] = &a;
        in.traces[1] = &b;
        in.screenSeconds = TimebaseFor(10).screenSeconds;
        in.sampleRate = 192000;
        in.captureLength = 1000000;
        in.math = MathTrace::Ch1MinusCh2;
        const TraceResult r = BuildScopeTraces(in);
        QVERIFY(r.found);
        QCOMPARE(r.ch1.size(), std::size_t(1)); // i = 1 only: b has 3 elements
        TFloatArray empty;
        in.traces[1] = &empty;
        QVERIFY(!BuildScopeTraces(in).found);
    }
};

DURADIR_TEST_MAIN(TestScopeHelpers)
#include "tst_scope_helpers.moc"

// The trigger modes, the pre-trigger position, hysteresis and holdoff, and
// Autoset: the pure search and decision on their own, and the engine on a
// simulator pumped buffer by buffer.

#include "coretestmain.h"
#include "enginerig.h"

#include "scope/autoset.h"
#include "scope/timebase.h"
#include "scope/tracebuilder.h"
#include "scope/triggersearch.h"
#include "scope/units.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <random>

namespace {

// A square of step S between -S/2 and +S/2 whose edges take rampSamples
// (a slow edge), period samples long, with uniform noise of peak-to-peak
// S * noise.
TFloatArray NoisySquare(int n, int period, int rampSamples, float S, float noise, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    TFloatArray v(std::size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        const int k = i % period;
        const int half = period / 2;
        float x;
        if (k < rampSamples)
            x = -S / 2 + S * float(k) / float(rampSamples);
        else if (k < half)
            x = S / 2;
        else if (k < half + rampSamples)
            x = S / 2 - S * float(k - half) / float(rampSamples);
        else
            x = -S / 2;
        v[std::size_t(i)] = x + S * noise * u(gen);
    }
    return v;
}

TFloatArray Sine(int n, double cyclesPerSample, double amplitude, double phase = 0)
{
    TFloatArray v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = float(amplitude * std::sin(2 * M_PI * cyclesPerSample * i + phase));
    return v;
}

std::vector<double> PercentRanges()
{
    std::vector<double> r;
    const auto steps = RangeSteps(100.0f);
    for (long long s : *steps)
        r.push_back(double(s));
    return r;
}

void Silence(TFloatArray& ch1, TFloatArray& ch2)
{
    std::fill(ch1.begin(), ch1.end(), 0.0f);
    std::fill(ch2.begin(), ch2.end(), 0.0f);
}

} // namespace

class TestTrigger : public QObject {
    Q_OBJECT
private slots:
    // A slow, noisy edge: without hysteresis the noise crosses the level
    // several times on each edge; with a band wider than the noise (set, or
    // taken from the noise) each edge fires once. Holdoff over more than an
    // edge's period leaves every other one.
    void noisySquare_data()
    {
        QTest::addColumn<int>("slope");
        QTest::addColumn<float>("hysteresis"); // -1: automatic
        QTest::addColumn<qint64>("holdoff");
        QTest::addColumn<int>("expected"); // -1: more than one per edge
        // 20 periods of 400 samples: 20 rising and 20 falling edges.
        QTest::newRow("rising, no hysteresis") << int(TriggerSlope::Rising) << 0.0f << qint64(0) << -1;
        QTest::newRow("falling, no hysteresis") << int(TriggerSlope::Falling) << 0.0f << qint64(0) << -1;
        QTest::newRow("rising, hysteresis 0.15") << int(TriggerSlope::Rising) << 0.15f << qint64(0) << 20;
        QTest::newRow("falling, hysteresis 0.15") << int(TriggerSlope::Falling) << 0.15f << qint64(0) << 20;
        QTest::newRow("rising, automatic") << int(TriggerSlope::Rising) << -1.0f << qint64(0) << 20;
        QTest::newRow("falling, automatic") << int(TriggerSlope::Falling) << -1.0f << qint64(0) << 20;
        QTest::newRow("rising, automatic, holdoff 1.5 periods")
            << int(TriggerSlope::Rising) << -1.0f << qint64(600) << 10;
    }
    void noisySquare()
    {
        QFETCH(int, slope);
        QFETCH(float, hysteresis);
        QFETCH(qint64, holdoff);
        QFETCH(int, expected);
        const TFloatArray s = NoisySquare(8000 + 1, 400, 60, 1.0f, 0.1f, 7);
        TTriggerSearch search;
        search.Slope = TriggerSlope(slope);
        search.Level = 0;
        search.Hysteresis = hysteresis < 0 ? AutoHysteresis(s) : hysteresis;
        search.Holdoff = holdoff;
        const int events = CountTriggerEvents(s, search);
        if (expected < 0)
            QVERIFY2(events > 20, qPrintable(QString::number(events)));
        else
            QCOMPARE(events, expected);
        if (hysteresis < 0) // the band lies between the noise and a quarter of the step
            QVERIFY(search.Hysteresis > 0.1f && search.Hysteresis <= 0.25f);
    }

    // The pre-trigger position: the crossing at 0, 10, 50 or 90 % of the
    // screen, to the sample, and a whole screen drawn.
    void preTriggerPosition_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("slope");
        for (int p : {0, 10, 50, 90})
            for (int slope : {int(TriggerSlope::Rising), int(TriggerSlope::Falling)})
                QTest::newRow(qPrintable(QStringLiteral("%1 %, %2").arg(p).arg(slope == 1 ? "rising" : "falling")))
                    << p << slope;
    }
    void preTriggerPosition()
    {
        QFETCH(int, percent);
        QFETCH(int, slope);
        // 1 kHz at 48 kHz, "1ms/div": 480 samples a screen, 4 screens.
        const TFloatArray s = Sine(4 * 480 + 2, 1000.0 / 48000.0, 50.0, 0.3);
        TraceInput in;
        in.traces[0] = in.traces[1] = &s;
        in.screenSeconds = TimebaseFor(7).screenSeconds;
        in.sampleRate = 48000;
        in.captureLength = 4 * 480;
        in.level = 10.0f;
        in.slope = TriggerSlope(slope);
        in.preTriggerPercent = percent;
        const TraceResult r = BuildScopeTraces(in);
        QVERIFY(r.found);
        QCOMPARE(r.c, qint64(480));
        const qint64 pre = qint64(percent) * 480 / 100;
        QCOMPARE(r.preTrigger, pre);
        QCOMPARE(qint64(r.ch1.size()), r.c + 1);
        // The event's sample is the pre-th point, at pre samples' time.
        const auto p = std::size_t(pre);
        QCOMPARE(r.ch1.y[p], double(s[std::size_t(r.triggerIndex)]));
        QCOMPARE(r.ch1.x[p], double(pre) / 48000.0 * 1000.0);
        if (slope == int(TriggerSlope::Rising))
            QVERIFY(r.ch1.y[p] < 10.0 && r.ch1.y[p + 1] >= 10.0);
        else
            QVERIFY(s[std::size_t(r.triggerIndex) - 1] >= 10.0f && r.ch1.y[p] < 10.0);
        // The first event that has its pre-trigger span before it.
        for (qint64 i = std::max<qint64>(1, pre); i < r.triggerIndex; ++i)
            QVERIFY(!(s[std::size_t(i)] < 10.0f && s[std::size_t(i) + 1] >= 10.0f)
                    || slope != int(TriggerSlope::Rising));
    }

    // The same on the engine: the simulator's 1 kHz sine, the crossing at
    // the screen's 0, 10, 50 or 90 % to the sample.
    void preTriggerOnSimulator_data()
    {
        QTest::addColumn<int>("percent");
        for (int p : {0, 10, 50, 90})
            QTest::newRow(qPrintable(QStringLiteral("%1 %").arg(p))) << p;
    }
    void preTriggerOnSimulator()
    {
        QFETCH(int, percent);
        EngineRig rig;
        rig.set([percent](TScopeSettings& s) {
            s.Timebase.Position = 7;
            s.Trigger.Slope = TriggerSlope::Rising;
            s.Trigger.Level = 20.0f;
            s.Trigger.PreTriggerPercent = percent;
        });
        QVERIFY(rig.start());
        QVERIFY(rig.capture());
        const TraceResult& r = rig.last().Result.traces;
        QVERIFY(r.found);
        QCOMPARE(r.c, qint64(480));
        const auto pre = std::size_t(percent * 480 / 100);
        QCOMPARE(r.preTrigger, qint64(pre));
        QVERIFY(r.ch1.y[pre] < 20.0 && r.ch1.y[pre + 1] >= 20.0);
        QCOMPARE(r.ch1.x[pre], double(pre) / 48000.0 * 1000.0);
        QCOMPARE(qint64(r.ch1.size()), r.c + 1);
    }

    // The noisy square through the engine: the hysteresis it takes from the
    // noise makes the search fire once per rising edge over the capture;
    // without it the slow edges fire several times.
    void noisySquareOnEngine_data()
    {
        QTest::addColumn<float>("hysteresisFs");
        QTest::newRow("automatic") << -1.0f;
        QTest::newRow("off") << 0.0f;
    }
    void noisySquareOnEngine()
    {
        QFETCH(float, hysteresisFs);
        EngineRig rig;
        rig.set([hysteresisFs](TScopeSettings& s) {
            s.Timebase.Position = 7;
            s.Trigger.Slope = TriggerSlope::Rising;
            s.Trigger.HysteresisFs = hysteresisFs;
        });
        QVERIFY(rig.start());
        const auto fill = [](TFloatArray& ch1, TFloatArray&) {
            // Full scale 1.0: a step of 0.5, noise 0.05 peak to peak.
            const TFloatArray square = NoisySquare(int(ch1.size()), 400, 60, 0.5f, 0.1f, 3);
            std::copy(square.begin(), square.end(), ch1.begin());
        };
        QVERIFY(rig.capture(fill));
        const TScopeFrame& f = rig.last();
        QVERIFY(f.Result.traces.found);
        const std::span<const float> capture(rig.engine->Frames.ScopeSignal[0].data(), f.Result.length);
        // Rising edges cross the middle 30 samples into each period of 400.
        int edges = 0;
        for (std::size_t i = 30; i + 1 < capture.size(); i += 400)
            ++edges;
        QVERIFY(edges >= 5);
        TTriggerSearch search;
        search.Slope = TriggerSlope::Rising;
        search.Hysteresis = f.Result.traces.hysteresis;
        const int events = CountTriggerEvents(capture, search);
        if (hysteresisFs < 0) {
            QVERIFY(f.Result.traces.hysteresis > 5.0f); // 5 %Fs of noise peak to peak
            QCOMPARE(events, edges);
        } else {
            QVERIFY2(events > edges, qPrintable(QStringLiteral("%1 %2").arg(events).arg(edges)));
        }
    }

    // "Auto" draws a silent input within its timeout (the capture after the
    // input fell silent) and triggers again when the signal returns; "Normal"
    // keeps the last triggered screen.
    void autoAndNormalOverSilence_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("Auto") << int(TriggerMode::Auto);
        QTest::newRow("Normal") << int(TriggerMode::Normal);
    }
    void autoAndNormalOverSilence()
    {
        QFETCH(int, mode);
        EngineRig rig;
        rig.set([mode](TScopeSettings& s) {
            s.Timebase.Position = 7;
            s.Trigger.Slope = TriggerSlope::Rising;
            s.Trigger.Mode = TriggerMode(mode);
        });
        QVERIFY(rig.start());
        QVERIFY(rig.capture());
        QVERIFY(rig.last().Result.traces.found);
        QVERIFY(rig.capture(Silence));
        const TraceResult& quiet = rig.last().Result.traces;
        QVERIFY(!quiet.found);
        if (TriggerMode(mode) == TriggerMode::Auto) {
            QVERIFY(quiet.freeRun && quiet.drawn());
            QCOMPARE(qint64(quiet.ch1.size()), quiet.c + 1);
            for (double y : quiet.ch1.y)
                QCOMPARE(y, 0.0);
        } else {
            QVERIFY(!quiet.drawn() && quiet.ch1.empty());
        }
        QVERIFY(rig.capture());
        QVERIFY(rig.last().Result.traces.found);
        QVERIFY(!rig.last().Result.traces.freeRun);
    }

    // "Single" waits over silence, takes the first triggered screen and then
    // keeps it: later captures pass unprocessed (no frame, readings as they
    // were) until it is armed again.
    void single()
    {
        EngineRig rig;
        QSignalSpy taken(rig.engine.get(), &TScopeEngine::SingleCaptured);
        rig.set([](TScopeSettings& s) {
            s.Timebase.Position = 7;
            s.Trigger.Slope = TriggerSlope::Rising;
            s.Trigger.Mode = TriggerMode::Single;
        });
        QVERIFY(rig.start());
        QVERIFY(rig.capture(Silence));
        QCOMPARE(rig.frames.size(), std::size_t(1));
        QVERIFY(!rig.last().Result.traces.drawn());
        QVERIFY(!rig.engine->SingleHeld());
        QVERIFY(rig.capture());
        QCOMPARE(rig.frames.size(), std::size_t(2));
        QVERIFY(rig.last().Result.traces.found);
        QCOMPARE(taken.count(), 1);
        QVERIFY(rig.engine->SingleHeld());
        const float rms = rig.state.ChannelReadout[0].siRMS;
        // Later captures: the cycle goes on, nothing is processed.
        QVERIFY(rig.capture(Silence));
        QVERIFY(rig.capture(Silence));
        QCOMPARE(rig.frames.size(), std::size_t(2));
        QCOMPARE(rig.state.ChannelReadout[0].siRMS, rms);
        // Armed again: the next triggered screen, and held once more.
        rig.engine->ArmSingle();
        QVERIFY(rig.capture());
        QCOMPARE(rig.frames.size(), std::size_t(3));
        QVERIFY(rig.last().Result.traces.found);
        QCOMPARE(taken.count(), 2);
        QVERIFY(rig.engine->SingleHeld());
        // Another mode lets the captures run.
        rig.set([](TScopeSettings& s) { s.Trigger.Mode = TriggerMode::Normal; });
        QVERIFY(rig.capture());
        QCOMPARE(rig.frames.size(), std::size_t(4));
    }

    // Autoset on the simulator's signals, applied, and the next screen
    // checked: two to five periods, every sample of both traces on the chart,
    // both visible and apart; a silent channel left as it was.
    void autosetOnSimulator_data()
    {
        QTest::addColumn<double>("f1");
        QTest::addColumn<double>("f2");
        QTest::addColumn<bool>("ch2Off");
        QTest::newRow("1 kHz, -6 and -12 dBFS") << 1000.0 << 1000.0 << false;
        QTest::newRow("50 Hz") << 50.0 << 50.0 << false;
        QTest::newRow("15 kHz") << 15000.0 << 15000.0 << false;
        QTest::newRow("CH1 50 Hz, CH2 15 kHz") << 50.0 << 15000.0 << false;
        QTest::newRow("CH2 silent") << 1000.0 << 1000.0 << true;
    }
    void autosetOnSimulator()
    {
        QFETCH(double, f1);
        QFETCH(double, f2);
        QFETCH(bool, ch2Off);
        EngineRig rig([&](TSimulatorSettings& s) {
            s.NoiseDb = -80.0; // as the program's simulator
            s.Inputs[0].Frequency = f1;
            s.Inputs[1].Frequency = f2;
            if (ch2Off)
                s.Inputs[1].Wave = TSimWave::Off;
        });
        // A fresh start's timebase ("50us/div"), free-running.
        rig.set([](TScopeSettings& s) { s.Timebase.Position = 3; });
        QVERIFY(rig.start());
        QVERIFY(rig.capture());
        std::array<TAutosetChannel, 2> in;
        for (int ch = 0; ch < 2; ++ch) {
            in[ch].Samples =
                std::span<const float>(rig.engine->Frames.ScopeSignal[ch].data(), rig.last().Result.length);
            in[ch].Frequency = rig.state.ChannelReadout[ch].sifr;
            in[ch].Ranges = PercentRanges();
        }
        const TAutosetResult a = DecideAutoset(in);
        QVERIFY(a.Any);
        QVERIFY(a.Timebase);
        QCOMPARE(a.TriggerChannel, 0); // CH1 is 6 dB stronger
        QCOMPARE(a.Channels[1].Set, !ch2Off);
        rig.set([&](TScopeSettings& s) {
            s.Timebase.Position = *a.Timebase;
            s.Trigger.Channel = a.TriggerChannel;
            s.Trigger.Slope = TriggerSlope::Rising;
            s.Trigger.Level = a.TriggerLevel;
            for (int ch = 0; ch < 2; ++ch)
                s.Channels[ch].Offset = a.Channels[ch].Set ? a.Channels[ch].Offset : 0.0f;
        });
        rig.engine->TimerParameterTimer();
        QVERIFY(rig.capture());
        QVERIFY(rig.capture());
        const TraceResult& r = rig.last().Result.traces;
        QVERIFY(r.found);
        const double periods = double(TimebaseFor(*a.Timebase).screenSeconds) * f1;
        QVERIFY2(periods >= 2.0 && periods <= 5.0, qPrintable(QString::number(periods)));
        const TracePoints* traces[2] = {&r.ch1, &r.ch2};
        double bottom[2] = {}, top[2] = {};
        for (int ch = 0; ch < (ch2Off ? 1 : 2); ++ch) {
            const double R = PercentRanges()[std::size_t(a.Channels[ch].RangeRow)];
            const double o = a.Channels[ch].Offset;
            QVERIFY(!traces[ch]->empty());
            const auto [lo, hi] = std::minmax_element(traces[ch]->y.begin(), traces[ch]->y.end());
            QVERIFY2(
                *hi + o <= R && *lo + o >= -R,
                qPrintable(QStringLiteral("CH%1 %2..%3 + %4 in +-%5").arg(ch + 1).arg(*lo).arg(*hi).arg(o).arg(R)));
            // Visible: at least a fifth of the chart high.
            QVERIFY(*hi - *lo >= 2 * R / 5);
            bottom[ch] = (*lo + o) / R;
            top[ch] = (*hi + o) / R;
            if (ch2Off) // alone: centred
                QVERIFY(std::fabs((*hi + *lo) / 2 + o) < 0.2);
        }
        if (!ch2Off) // apart: CH1 above CH2
            QVERIFY2(bottom[0] > top[1], qPrintable(QStringLiteral("%1 %2").arg(bottom[0]).arg(top[1])));
    }

    // The timebase rule on its own: two to five periods wherever the table
    // reaches, its ends beyond it, nothing without a frequency.
    void autosetTimebase()
    {
        for (float f = 20.0f; f <= 100000.0f; f *= 1.07f) {
            const auto t = AutosetTimebase(f);
            QVERIFY(t);
            const double periods = double(TimebaseFor(*t).screenSeconds) * f;
            QVERIFY2(periods >= 2.0 * (1 - 1e-4) && periods <= 5.0 * (1 + 1e-4), qPrintable(QString::number(f)));
        }
        QCOMPARE(AutosetTimebase(5.0f), std::optional<int>(TimebaseCount - 1));
        QCOMPARE(AutosetTimebase(400000.0f), std::optional<int>(0));
        QVERIFY(!AutosetTimebase(std::nanf("")));
        QVERIFY(!AutosetTimebase(0.0f));
    }

    // Levels in dBFS: a peak against full scale, an RMS value against a
    // full-scale sine's; no level is no number.
    void levelDbfs_data()
    {
        QTest::addColumn<float>("percentFs");
        QTest::addColumn<bool>("rms");
        QTest::addColumn<float>("dB"); // NaN: none
        QTest::newRow("full-scale peak") << 100.0f << false << 0.0f;
        QTest::newRow("full-scale sine RMS") << 70.710678f << true << 0.0f;
        QTest::newRow("-6 dBFS peak") << 50.118723f << false << -6.0f;
        QTest::newRow("-6 dBFS sine RMS") << 35.438743f << true << -6.0f;
        QTest::newRow("1 %Fs peak") << 1.0f << false << -40.0f;
        QTest::newRow("zero") << 0.0f << false << std::nanf("");
        QTest::newRow("no-signal mark") << -11.0f << true << std::nanf("");
        QTest::newRow("NaN") << std::nanf("") << true << std::nanf("");
    }
    void levelDbfs()
    {
        QFETCH(float, percentFs);
        QFETCH(bool, rms);
        QFETCH(float, dB);
        const float v = LevelDbfs(percentFs, rms);
        if (std::isnan(dB))
            QVERIFY(std::isnan(v));
        else
            QVERIFY2(std::fabs(v - dB) < 1e-3f, qPrintable(QString::number(v)));
    }

    // Silence on both: nothing changes. A full-scale signal cannot share the
    // chart: both centred in the largest range.
    void autosetEdges()
    {
        const TFloatArray quiet(4096, 0.01f);
        const TFloatArray loud = Sine(4096, 1.0 / 48.0, 100.0);
        const TFloatArray soft = Sine(4096, 1.0 / 48.0, 20.0);
        std::array<TAutosetChannel, 2> in;
        for (auto& c : in)
            c.Ranges = PercentRanges();
        in[0].Samples = quiet;
        in[1].Samples = quiet;
        QVERIFY(!DecideAutoset(in).Any);
        in[0].Samples = loud;
        in[0].Frequency = 1000;
        in[1].Samples = soft;
        const TAutosetResult a = DecideAutoset(in);
        QVERIFY(a.Any && a.Channels[0].Set && a.Channels[1].Set);
        QCOMPARE(a.Channels[0].RangeRow, 5);
        QCOMPARE(a.Channels[0].Offset, 0.0f);
        QCOMPARE(a.Channels[1].RangeRow, 3); // +-20 holds a 20 peak centred
        QCOMPARE(a.Channels[1].Offset, 0.0f);
    }
};

DURADIR_CORE_TEST_MAIN(TestTrigger)
#include "tst_trigger.moc"

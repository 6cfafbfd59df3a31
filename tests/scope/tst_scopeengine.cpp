// The scope engine without a window, on a simulator pumped buffer by buffer:
// a start and its refusals, the captures and their readings, the frame
// sinks, the settings record, and a device that goes away and comes back.

#include "coretestmain.h"
#include "enginerig.h"

#include "core/localenum.h"
#include "scope/timebase.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The readout as the status bar prints it.
QString Reading(const TmVCalData& d)
{
    auto number = [](float v, int decimals) {
        return std::isfinite(v) ? FormatLocaleNumber(double(v), decimals) : QStringLiteral("---");
    };
    return QStringLiteral("Urms=%1 Up=%2 f=%3Hz").arg(number(d.siRMS, 1), number(d.siPeak, 1), number(d.sifr, 0));
}

// A sink that counts what it took.
struct CountingSink : TFrameSink {
    bool visible = true;
    bool spectra = false;
    int frames = 0;
    TFrame last;
    float captureMaximum = 0;
    bool WantsFrames() const override { return visible; }
    bool WantsSpectra() const override { return spectra; }
    bool WantsCapture() const override { return true; }
    void TakeFrame(const TFrame& f) override
    {
        ++frames;
        last = f;
        captureMaximum =
            *std::max_element(f.Capture[0]->begin(), f.Capture[0]->begin() + std::ptrdiff_t(f.CaptureLength));
    }
};

TSimulatorShape WithRates(std::vector<double> rates)
{
    TSimulatorShape shape;
    shape.Rates = std::move(rates);
    return shape;
}

} // namespace

class TestScopeEngine : public QObject {
    Q_OBJECT
private slots:
    // The readings of the simulator's sines at "1ms/div", 48 kHz, as the
    // window prints them (tst_scope_window's expectations).
    void startAndCapture()
    {
        EngineRig rig;
        rig.set([](TScopeSettings& s) { s.Timebase.Position = 7; }); // 1ms/div
        int bufferSize = 0;
        QObject::connect(rig.engine.get(), &TScopeEngine::BufferSizeRead, rig.engine.get(),
                         [&bufferSize](int size, int, int) { bufferSize = size; });
        QVERIFY(rig.start(48000.0));
        QCOMPARE(rig.started, 1);
        QCOMPARE(bufferSize, 1024);
        QCOMPARE(rig.engine->asiohost->SampleRate(), 48000.0);
        QCOMPARE(rig.engine->Capture.BuffersPerCapture.load(), 4);
        QVERIFY(rig.notices.empty());

        QVERIFY(rig.capture());
        QCOMPARE(rig.frames.size(), std::size_t(1));
        const TScopeFrame& f = rig.last();
        QVERIFY2(QRegularExpression(R"(^Urms=35\.[45] Up=50\.1 f=1000Hz$)").match(Reading(f.Readout[0])).hasMatch(),
                 qPrintable(Reading(f.Readout[0])));
        QVERIFY2(QRegularExpression(R"(^Urms=17\.[78] Up=25\.1 f=1000Hz$)").match(Reading(f.Readout[1])).hasMatch(),
                 qPrintable(Reading(f.Readout[1])));
        QCOMPARE(Reading(f.Readout[0]), Reading(rig.state.ChannelReadout[0])); // the program-wide record too
        QCOMPARE(f.Heartbeat, 1);
        QCOMPARE(f.Input.length, std::size_t(4096));
        // One screen of c + 1 = 481 points in free run, no math trace.
        QVERIFY(f.Result.tracesBuilt && f.Result.traces.found);
        QCOMPARE(f.Result.traces.ch1.size(), std::size_t(481));
        QCOMPARE(f.Result.traces.ch2.size(), std::size_t(481));
        QVERIFY(f.Result.traces.math.empty());
        QVERIFY(std::abs(f.Result.levelPeak[0] - 0.501f) < 0.001f); // raw full scale 1.0

        QVERIFY(rig.capture());
        QCOMPARE(rig.last().Heartbeat, 2);
        rig.engine->Stop();
        QVERIFY(!rig.engine->Running());
        QVERIFY(!rig.engine->asiohost->DriverOpen());
    }

    // What the processing reads comes from the settings record.
    void settingsReachTheCapture()
    {
        EngineRig rig;
        rig.set([](TScopeSettings& s) {
            s.Timebase.Position = 7;
            s.Channels[0].On = false;
            s.Channels[1].Offset = -3;
            s.Trigger = {TriggerSlope::Rising, 10.0f, 1};
            s.Math = MathTrace::Ch1MinusCh2;
        });
        QVERIFY(rig.start());
        QVERIFY(rig.capture());
        const TScopeFrame& f = rig.last();
        QVERIFY(!f.Input.channelOn[0]);
        QCOMPARE(f.Input.offset[1], -3.0f);
        QCOMPARE(f.Input.triggerChannel, 1);
        QCOMPARE(f.Input.level, 10.0f);
        QCOMPARE(f.Input.slope, TriggerSlope::Rising);
        QCOMPARE(f.Input.math, MathTrace::Ch1MinusCh2);
        QCOMPARE(f.Input.screenSeconds, TimebaseFor(7).screenSeconds);
        // CH1 off: no trace, peak 0; CH2 triggered rising through 10 %Fs.
        QCOMPARE(f.Readout[0].siPeak, 0.0f);
        QVERIFY(f.Result.traces.found);
        QVERIFY(f.Result.traces.ch1.empty());
        QCOMPARE(f.Result.traces.markerY, 10.0f - 3.0f);
        // The points as measured (the chart draws them shifted by the offset).
        QVERIFY(f.Result.traces.ch2.y[0] <= 10.0 && f.Result.traces.ch2.y[1] >= 10.0);
        QCOMPARE(f.Result.traces.offset[1], -3.0f);

        // "Refresh" is the pause before the next capture.
        QCOMPARE(rig.engine->Timer1->interval(), TScopeEngine::RefreshStandardMs);
        rig.set([](TScopeSettings& s) { s.Refresh = TRefreshMode::Fast; });
        QCOMPARE(rig.engine->Timer1->interval(), TScopeEngine::RefreshFastMs);
        // The Hi-Res capture sizing: 16384 samples at least.
        rig.set([](TScopeSettings& s) { s.Timebase.HiRes = true; });
        rig.engine->TimerParameterTimer();
        QCOMPARE(rig.engine->Capture.BuffersPerCapture.load(), 16);
    }

    // A start that finds no rate, or too short buffers, says why and
    // streams nothing; a rate the device refuses falls back.
    void refusedStarts_data()
    {
        QTest::addColumn<std::vector<double>>("rates");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("running"); // 0: refused
        QTest::addColumn<QString>("notice");
        const std::vector<double> all{44100.0, 48000.0, 96000.0, 192000.0};
        QTest::newRow("accepted") << all << 1024 << 96000.0 << 96000.0 << QString();
        QTest::newRow("none asked: 44100") << all << 1024 << 0.0 << 44100.0 << QString();
        QTest::newRow("48 kHz only") << std::vector<double>{48000.0} << 1024 << 192000.0 << 48000.0 << QString();
        QTest::newRow("48 and 96 kHz") << std::vector<double>{48000.0, 96000.0} << 1024 << 192000.0 << 0.0
                                       << "Audio interface not connected or  not suitable: Sample rate 44100Hz or "
                                          "higher not supported\nSample rates the audio interface offers: 48000, "
                                          "96000 Hz";
        QTest::newRow("buffers too short")
            << all << 512 << 48000.0 << 0.0 << "Buffer size too small! Set at least 1024 under \"Audio settings...\", Buffer=512";
    }
    void refusedStarts()
    {
        QFETCH(std::vector<double>, rates);
        QFETCH(int, bufferSize);
        QFETCH(double, asked);
        QFETCH(double, running);
        QFETCH(QString, notice);
        EngineRig rig([bufferSize](TSimulatorSettings& s) { s.BufferSize = bufferSize; }, WithRates(rates));
        rig.set([asked](TScopeSettings& s) { s.SampleRate = asked; });
        QCOMPARE(rig.engine->Start(), running > 0);
        QCOMPARE(rig.engine->Running(), running > 0);
        QCOMPARE(rig.refused, running > 0 ? 0 : 1);
        QCOMPARE(rig.started, running > 0 ? 1 : 0);
        if (running > 0)
            QCOMPARE(rig.engine->asiohost->SampleRate(), running);
        if (notice.isEmpty()) {
            QVERIFY(rig.notices.empty());
        } else {
            QCOMPARE(rig.notices.size(), std::size_t(1));
            QCOMPARE(rig.notices[0].text, notice);
        }
        // A fall-back shows in the record.
        if (running > 0 && running != asked) {
            QCOMPARE(rig.ratesChosen, std::vector<double>{running});
            QCOMPARE(rig.engine->Settings().SampleRate, running);
        }
    }

    // Each sink that wants frames takes each capture: the capture in display
    // units, the spectra only when it asks for them; a hidden sink takes
    // nothing, and the cycle is re-armed all the same. The loop is the one
    // the program runs.
    void sinksFedOnlyWhileVisible()
    {
        EngineRig rig([](TSimulatorSettings& s) { s.Inputs[1].LevelDb = -6.0; }); // both at -6 dBFS
        CountingSink plain, withSpectra;
        withSpectra.spectra = true;
        rig.engine->AddFrameSink(&plain);
        rig.engine->AddFrameSink(&withSpectra);
        rig.engine->AddFrameSink(nullptr); // ignored
        rig.set([](TScopeSettings& s) { s.Timebase.Position = 7; });
        QVERIFY(rig.start());
        QVERIFY(rig.engine->FFTVisible());
        for (int capture = 0; capture < 3; ++capture) {
            plain.visible = capture != 1;
            QVERIFY(rig.capture());
        }
        QCOMPARE(plain.frames, 2);
        QCOMPARE(withSpectra.frames, 3);
        QCOMPARE(plain.last.Spectrum[0], nullptr);
        QCOMPARE(plain.last.SpectrumSize, 0);
        QCOMPARE(withSpectra.last.Spectrum[0], &rig.engine->Frames.Spectrum[0]);
        QCOMPARE(withSpectra.last.SpectrumSize, 2048); // FFT 4096 at 1ms/div
        QCOMPARE(plain.last.SampleRate, 48000.0f);
        QCOMPARE(plain.last.CaptureLength, std::size_t(4096));
        QVERIFY(std::abs(plain.captureMaximum - 50.1f) < 0.05f); // display units
        QVERIFY(std::abs(rig.state.ChannelReadout[1].siPeak - 50.1f) < 0.05f);

        withSpectra.visible = false;
        QVERIFY(!rig.engine->FFTVisible());
        QVERIFY(rig.capture());
        QCOMPARE(withSpectra.frames, 3);
        QCOMPARE(rig.engine->Capture.CaptureState.load(), std::uint8_t(CaptureRearm));
    }

    // The device goes away while streaming: the engine waits and tries again
    // after the first delay, then twice as long up to the maximum, and
    // starts again by itself once the device is back; lost again soon after
    // such a start, the waits go on growing. A stop ends the waiting. The
    // delays are shortened (the program's are 1 s and 10 s).
    void deviceLossAndRetry()
    {
        EngineRig rig;
        TScopeEngine& e = *rig.engine;
        e.DeviceRetryFirstMs = 100;
        e.DeviceRetryMaximumMs = 1600;
        QVERIFY(rig.start());
        QVERIFY(rig.capture());

        rig.sim->SimulateDeviceLoss();
        QTRY_VERIFY(e.WaitingForDevice());
        QVERIFY(!e.Running());
        QCOMPARE(rig.deviceLost, std::vector<bool>{true});
        QCOMPARE(e.TimerDeviceRetry->interval(), 100);
        for (int next : {200, 400, 800}) {
            e.TimerDeviceRetryTimer();
            QVERIFY(e.WaitingForDevice());
            QCOMPARE(e.TimerDeviceRetry->interval(), next);
        }
        QCOMPARE(rig.deviceLost, std::vector<bool>(4, true));

        // Back: the retry timer itself starts the stream again.
        rig.sim->SimulateDeviceReturn();
        QTRY_VERIFY_WITH_TIMEOUT(e.Running(), 3000);
        QVERIFY(!e.WaitingForDevice());
        QCOMPARE(rig.started, 2);
        QVERIFY(rig.capture());

        // Lost again right after: the waits go on growing (the try that
        // succeeded had doubled the wait to 1600 ms).
        rig.sim->SimulateDeviceLoss();
        QTRY_VERIFY(e.WaitingForDevice());
        QCOMPARE(e.TimerDeviceRetry->interval(), 1600);
        e.TimerDeviceRetryTimer();
        QCOMPARE(e.TimerDeviceRetry->interval(), 1600); // the maximum

        // Stopped while waiting: no more tries.
        e.EndDeviceWait();
        e.Stop();
        QVERIFY(!e.TimerDeviceRetry->isActive());
        rig.sim->SimulateDeviceReturn();
        e.TimerDeviceRetryTimer();
        QVERIFY(!e.Running());
        QVERIFY(rig.notices.empty());
    }

    // Back, but it refuses to start (its buffers shrank meanwhile): the
    // engine says so once and stops waiting.
    void deviceBackButRefused()
    {
        EngineRig rig;
        TScopeEngine& e = *rig.engine;
        e.DeviceRetryFirstMs = 10;
        QVERIFY(rig.start());
        rig.sim->SimulateDeviceLoss();
        QTRY_VERIFY(e.WaitingForDevice());
        TSimulatorSettings s = rig.sim->Settings();
        s.BufferSize = 512;
        rig.sim->SetSettings(s);
        rig.sim->SimulateDeviceReturn();
        QTRY_VERIFY(!e.WaitingForDevice());
        QVERIFY(!e.Running());
        // Waiting (and trying) until then, stopped after.
        QVERIFY(rig.deviceLost.size() >= 2);
        QVERIFY(rig.deviceLost.front());
        QVERIFY(!rig.deviceLost.back());
        QCOMPARE(std::count(rig.deviceLost.begin(), rig.deviceLost.end(), false), 1);
        QCOMPARE(rig.refused, 1);
        QCOMPARE(rig.notices.size(), std::size_t(1));
        QVERIFY(!e.TimerDeviceRetry->isActive());
    }
};

DURADIR_CORE_TEST_MAIN(TestScopeEngine)
#include "tst_scopeengine.moc"

// The "Live" refresh of the scope engine on a simulator pumped buffer by
// buffer: the screen each tick chooses (the latest trigger event with a whole
// screen after it, the newest screen when "Auto" finds none), the readings
// against "Standard", and the changes between the refresh modes while
// streaming.

#include "coretestmain.h"
#include "enginerig.h"

#include "core/localenum.h"
#include "scope/livescreen.h"
#include "scope/timebase.h"

#include <QSet>
#include <QTest>
#include <QTimer>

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

int TimebasePosition(const char* name)
{
    for (int i = 0; i < TimebaseCount; ++i)
        if (QByteArray(TimebaseItems[i]) == name)
            return i;
    return -1;
}

// Pumps buffers, then runs one Live tick; the frames it made.
int PumpAndTick(EngineRig& rig, int buffers)
{
    const std::size_t before = rig.frames.size();
    rig.sim->Pump(buffers);
    rig.engine->TimerLiveTimer();
    return int(rig.frames.size() - before);
}

} // namespace

class TestLiveScreen : public QObject {
    Q_OBJECT
private slots:
    // The latest of several events, found however they fall against the
    // windows looked at; none when none has room; a free slope gives the
    // last index allowed.
    void latestEvent_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("screen");
        QTest::newRow("short period") << 37 << 200;
        QTest::newRow("period longer than the first window") << 9000 << 500;
        QTest::newRow("one event far back") << 70000 << 4096;
    }
    void latestEvent()
    {
        QFETCH(int, period);
        QFETCH(int, screen);
        std::vector<float> s(80000);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = float(std::sin(2 * M_PI * (double(i) + 0.5) / period));
        TTriggerSearch search;
        search.Slope = TriggerSlope::Rising;
        search.From = 1;
        search.To = std::int64_t(s.size()) - screen;
        // The reference: every event in turn over the whole span.
        std::int64_t expected = -1;
        TTriggerSearch walk = search;
        for (std::int64_t e; (e = FindTriggerEvent(s, walk)) >= 0; walk.From = e + 1)
            expected = e;
        QVERIFY(expected > 0);
        QCOMPARE(FindLatestTriggerEvent(s, search, screen), expected);
        // Nothing at or after the latest event's place.
        search.To = expected;
        QVERIFY(FindLatestTriggerEvent(s, search, screen) < expected);
        search.Level = 2.0f;
        search.To = std::int64_t(s.size());
        QCOMPARE(FindLatestTriggerEvent(s, search, screen), std::int64_t(-1));
        search.Slope = TriggerSlope::Free;
        search.To = 1234;
        QCOMPARE(FindLatestTriggerEvent(s, search, screen), std::int64_t(1233));
    }

    // Each tick with new samples draws the latest triggered screen in the
    // newest capture-length of samples; a tick without new samples draws
    // nothing; before a capture-length has come nothing is drawn.
    void screenChoice_data()
    {
        QTest::addColumn<QString>("timebase");
        QTest::addColumn<int>("preTrigger");
        QTest::newRow("100us/div") << "100us/div" << 0;
        QTest::newRow("1ms/div, trigger in the middle") << "1ms/div" << 50;
        QTest::newRow("10ms/div") << "10ms/div" << 10;
    }
    void screenChoice()
    {
        QFETCH(QString, timebase);
        QFETCH(int, preTrigger);
        EngineRig rig;
        rig.set([&](TScopeSettings& s) {
            s.Refresh = TRefreshMode::Live;
            s.Timebase.Position = TimebasePosition(timebase.toLatin1().constData());
            s.Trigger.Slope = TriggerSlope::Rising;
            s.Trigger.Level = 10.0f;
            s.Trigger.PreTriggerPercent = preTrigger;
        });
        QVERIFY(rig.start(48000.0));
        QVERIFY(rig.engine->TimerLive->isActive());
        QVERIFY(!rig.engine->Timer1->isActive());
        const std::size_t length = rig.engine->Capture.CaptureLength(1024);
        QVERIFY(length >= 4096);
        // Not a capture-length yet: nothing.
        QCOMPARE(PumpAndTick(rig, int(length / 1024) - 1), 0);
        for (int round = 0; round < 6; ++round) {
            QCOMPARE(PumpAndTick(rig, 1 + round % 3), 1);
            const TScopeFrame& f = rig.last();
            QVERIFY(f.Input.latestScreen);
            QCOMPARE(f.Result.length, length);
            const TraceResult& t = f.Result.traces;
            QVERIFY(t.found);
            // A whole screen after the event, the pre-trigger span before it.
            const auto last = std::int64_t(length) - 2;
            QVERIFY(t.triggerIndex - t.preTrigger >= 1);
            QVERIFY(t.triggerIndex - t.preTrigger + t.c <= last);
            QCOMPARE(std::int64_t(t.ch1.size()), t.c + 1);
            const std::span<const float> s = rig.engine->Frames.ScopeSignal[0];
            QCOMPARE(t.ch1.y.front(), double(s[std::size_t(t.triggerIndex - t.preTrigger)]));
            QVERIFY(s[std::size_t(t.triggerIndex)] < 10.0f && s[std::size_t(t.triggerIndex) + 1] >= 10.0f);
            // No later rising crossing has a whole screen after it: the
            // next crossing lies less than a period (20.8 samples at 1 kHz,
            // 48 ckHz) before that limit.
            const std::int64_t limit = last - t.c + t.preTrigger;
            QVERIFY(limit - t.triggerIndex < 49);
            for (std::int64_t i = t.triggerIndex + 1; i <= limit; ++i)
                QVERIFY(!(s[std::size_t(i)] < 10.0f && s[std::size_t(i) + 1] >= 10.0f));
        }
        // No new samples: the tick draws nothing.
        rig.engine->TimerLiveTimer();
        QCOMPARE(PumpAndTick(rig, 0), 0);
        // Stopped: the tick does nothing and the timer ends.
        rig.engine->Stop();
        QVERIFY(!rig.engine->TimerLive->isActive());
    }

    // Without an event: "Auto" draws the newest screen free-running,
    // "Normal" draws nothing (the readings still come), "Single" keeps the
    // first triggered screen until armed.
    void withoutEventAndSingle()
    {
        EngineRig rig;
        rig.set([](TScopeSettings& s) {
            s.Refresh = TRefreshMode::Live;
            s.Timebase.Position = TimebasePosition("1ms/div");
            s.Trigger.Slope = TriggerSlope::Rising;
            s.Trigger.Level = 90.0f; // above the sine's peak of 50 %Fs
            s.Trigger.Mode = TriggerMode::Auto;
        });
        QVERIFY(rig.start(48000.0));
        QCOMPARE(PumpAndTick(rig, 8), 1);
        {
            const TraceResult& t = rig.last().Result.traces;
            QVERIFY(!t.found);
            QVERIFY(t.freeRun);
            const std::size_t last = rig.last().Result.length - 2;
            QCOMPARE(t.ch1.y.back(), double(rig.engine->Frames.ScopeSignal[0][last]));
        }
        rig.set([](TScopeSettings& s) { s.Trigger.Mode = TriggerMode::Normal; });
        QCOMPARE(PumpAndTick(rig, 1), 1);
        QVERIFY(!rig.last().Result.traces.drawn());
        QVERIFY(rig.last().Readout[0].siRMS > 30.0f);

        rig.set([](TScopeSettings& s) {
            s.Trigger.Mode = TriggerMode::Single;
            s.Trigger.Level = 0.0f;
        });
        QCOMPARE(PumpAndTick(rig, 1), 1);
        QVERIFY(rig.last().Result.traces.found);
        QVERIFY(rig.engine->SingleHeld());
        QCOMPARE(PumpAndTick(rig, 3), 0);
        rig.engine->ArmSingle();
        QCOMPARE(PumpAndTick(rig, 1), 1);
    }

    // A steady signal reads in "Live" what it reads in "Standard": each
    // screen measures a stretch of the same length that starts on a driver
    // buffer, as a capture does, so each reading, to the last digit and
    // as a number, is one that "Standard" gives (Standard's own captures
    // differ in the last digit where the stretch holds no whole number of
    // periods).
    void readingsAsStandard_data()
    {
        QTest::addColumn<QString>("timebase");
        QTest::addColumn<double>("rate");
        QTest::newRow("100us/div, 48 kHz") << "100us/div" << 48000.0;
        QTest::newRow("1ms/div, 192 kHz") << "1ms/div" << 192000.0;
        QTest::newRow("10ms/div, 48 kHz") << "10ms/div" << 48000.0;
        QTest::newRow("2ms/div, 44.1 kHz") << "2ms/div" << 44100.0;
    }
    void readingsAsStandard()
    {
        QFETCH(QString, timebase);
        QFETCH(double, rate);
        EngineRig rig;
        rig.set([&](TScopeSettings& s) {
            s.Timebase.Position = TimebasePosition(timebase.toLatin1().constData());
            s.Trigger.Slope = TriggerSlope::Rising;
        });
        QVERIFY(rig.start(rate));
        // Every reading Standard gives (CH1 and CH2 together), over enough
        // captures for every phase of the buffers against the signal.
        QSet<QString> standard;
        QSet<float> standardRms;
        std::size_t length = 0;
        int fftSize = 0;
        for (int i = 0; i < 24; ++i) {
            QVERIFY(rig.capture());
            const TScopeFrame& f = rig.last();
            standard.insert(Reading(f.Readout[0]) + QLatin1Char('|') + Reading(f.Readout[1]));
            standardRms.insert(f.Readout[0].siRMS);
            length = f.Result.length;
            fftSize = f.Result.fftSize;
        }
        rig.set([](TScopeSettings& s) { s.Refresh = TRefreshMode::Live; });
        QVERIFY(rig.engine->TimerLive->isActive());
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(PumpAndTick(rig, int(length / 1024) + 1 + i % 3), 1);
            const TScopeFrame& live = rig.last();
            QVERIFY(live.Input.latestScreen);
            QCOMPARE(live.Result.length, length);
            QCOMPARE(live.Result.fftSize, fftSize);
            const QString reading = Reading(live.Readout[0]) + QLatin1Char('|') + Reading(live.Readout[1]);
            QVERIFY2(standard.contains(reading), qPrintable(reading));
            // At 48 and 192 kHz a buffer meets the 1 kHz period in three
            // phases only, all of which Standard has shown: the very number.
            if (std::fmod(rate, 1000.0) == 0.0)
                QVERIFY(standardRms.contains(live.Readout[0].siRMS));
        }
    }

    // Changing the refresh while streaming: into "Live" the capture cycle
    // idles and the ring is written; back to "Standard" the captures run
    // again; "Fast" keeps its pause.
    void modeChangesWhileStreaming()
    {
        EngineRig rig;
        QVERIFY(rig.start(48000.0));
        QVERIFY(rig.capture());
        QCOMPARE(rig.engine->Ring.Written(), std::uint64_t(0)); // Standard: no ring
        rig.set([](TScopeSettings& s) { s.Refresh = TRefreshMode::Live; });
        QVERIFY(rig.engine->TimerLive->isActive());
        QCOMPARE(PumpAndTick(rig, 12), 1);
        QVERIFY(rig.engine->Ring.Written() >= 12 * 1024);
        // The cycle finished a capture meanwhile and idles; a stray Timer1
        // tick draws nothing.
        const std::size_t frames = rig.frames.size();
        rig.engine->Timer1Timer();
        QCOMPARE(rig.frames.size(), frames);
        rig.set([](TScopeSettings& s) { s.Refresh = TRefreshMode::Fast; });
        QVERIFY(!rig.engine->TimerLive->isActive());
        QCOMPARE(rig.engine->Timer1->interval(), TScopeEngine::RefreshFastMs);
        const std::uint64_t written = rig.engine->Ring.Written();
        QVERIFY(rig.capture());
        QVERIFY(!rig.last().Input.latestScreen);
        QCOMPARE(rig.engine->Ring.Written(), written);
        rig.set([](TScopeSettings& s) { s.Refresh = TRefreshMode::Standard; });
        QVERIFY(rig.capture());
        QCOMPARE(rig.engine->Timer1->interval(), TScopeEngine::RefreshStandardMs);
    }
};

DURADIR_CORE_TEST_MAIN(TestLiveScreen)
#include "tst_livescreen.moc"

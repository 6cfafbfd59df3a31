// The capture cycle with the signal simulator's own thread: captures handed
// over through the real wake-up, re-armed from the user-interface thread
// while it changes the values the handler reads; stops, new preparations and
// starts; a device that goes away. Runs under ThreadSanitizer as well.

#include "acquisition/wakeup.h"
#include "capturerig.h"
#include "coretestmain.h"

#include <QTimer>

#include <cmath>

namespace {

TSimulatorShape Threaded()
{
    TSimulatorShape s;
    s.Threaded = true;
    return s;
}

} // namespace

class TestCaptureThreaded : public QObject {
    Q_OBJECT
private slots:
    void capturesFromTheDriverThread()
    {
        QTimer tick;
        tick.setSingleShot(true);
        tick.setInterval(5);
        TCrossThreadWakeUp wake([&tick] { tick.start(); });
        // 256 samples at 48 kHz: a buffer every 5.3 ms.
        CaptureRig r(Threaded(), 256, 48000.0);
        TSimulatorSettings s = r.sim->Settings();
        for (TSimulatorInput& in : s.Inputs)
            in.Loopback = false;
        r.sim->SetSettings(s);
        r.cycle.SetWakeUp(&wake);

        int ticks = 0;
        int wrong = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (r.cycle.CaptureState.load(std::memory_order_acquire) != CaptureReady)
                return;
            const size_t n = r.cycle.CaptureLength(r.host->BufferSize());
            float peak1 = 0.0f, peak2 = 0.0f;
            for (size_t i = 0; i < n; ++i) {
                peak1 = std::max(peak1, std::fabs(r.cycle.InputCapture[0].ArrInputSingleChannel[i]));
                peak2 = std::max(peak2, std::fabs(r.cycle.InputCapture[1].ArrInputSingleChannel[i]));
            }
            // -6 and -12 dBFS sines
            if (std::fabs(peak1 - 0.5012f) > 0.005f || std::fabs(peak2 - 0.2512f) > 0.005f)
                ++wrong;
            ++ticks;
            r.cycle.GeneratorOn.store(ticks % 2 == 0);
            r.cycle.GeneratorGain.store(0.1f * float(ticks % 10));
            r.cycle.FSine.SetFrequency(float(500 + 100 * (ticks % 7)));
            r.cycle.BuffersPerCapture.store(1 + ticks % 8);
            r.cycle.CaptureState.store(CaptureRearm, std::memory_order_release);
        });

        r.Prepare();
        r.Start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 30, 30000);

        // Stop, prepare anew at another rate, start again.
        for (double rate : {96000.0, 44100.0, 192000.0}) {
            r.host->SetActive(false);
            r.host->SetSampleRate(rate);
            r.Prepare();
            const int before = ticks;
            r.Start();
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= before + 10, 30000);
        }
        r.host->CloseDriver();
        QCOMPARE(wrong, 0);
    }

    void deviceLostWhileStreaming()
    {
        CaptureRig r(Threaded(), 256, 48000.0);
        int lost = 0;
        r.host->OnStreamLost = [&lost] { ++lost; };
        r.Prepare();
        r.Start();
        QTRY_VERIFY_WITH_TIMEOUT(r.wakes.count.load() >= 1, 30000);
        r.sim->SimulateDeviceLoss();
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 10000);
        QVERIFY(!r.host->Active());
        QVERIFY(!r.sim->Running());
        r.sim->SimulateDeviceReturn();
        r.host->OpenDriver();
        r.Prepare();
        const int before = r.wakes.count.load();
        r.Start();
        QTRY_VERIFY_WITH_TIMEOUT(r.wakes.count.load() > before, 30000);
    }
};

DURADIR_CORE_TEST_MAIN(TestCaptureThreaded)
#include "tst_capture_threaded.moc"

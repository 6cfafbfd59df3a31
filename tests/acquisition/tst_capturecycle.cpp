// The capture cycle driven by the signal simulator buffer by buffer: the
// state table, the sizing, the outputs, the guards and the real-time rules.

#include "acquisition/samplering.h"
#include "acquisition/wakeup.h"
#include "capturerig.h"
#include "coretestmain.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>
#include <thread>
#include <vector>

// Every allocation of the program counts while g_counting is set.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t n)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

std::vector<float> Copy(const float* p, int n)
{
    return std::vector<float>(p, p + n);
}

bool SameSamples(const TFloatArray& v, size_t offset, const std::vector<float>& expected)
{
    return offset + expected.size() <= v.size()
           && std::memcmp(v.data() + offset, expected.data(), expected.size() * sizeof(float)) == 0;
}

// The tone sample n counted from the start of the tone.
double Tone(double gain, double hz, double rate, long n)
{
    return gain * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
}

} // namespace

class TestCaptureCycle : public QObject {
    Q_OBJECT
private slots:
    void stateTable()
    {
        CaptureRig r;
        r.Prepare();
        QCOMPARE(r.State(), std::uint8_t(CaptureFilling));
        r.cycle.BuffersPerCapture = 3;
        r.Start();

        std::vector<float> ch1, ch2;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(r.sim->Pump());
            const auto a = Copy(r.sim->LastInput(0), 1024), b = Copy(r.sim->LastInput(1), 1024);
            ch1.insert(ch1.end(), a.begin(), a.end());
            ch2.insert(ch2.end(), b.begin(), b.end());
            if (i < 2) {
                QCOMPARE(r.State(), std::uint8_t(CaptureFilling));
                QCOMPARE(int(r.cycle.CaptureBufferIndex), i + 1);
                QCOMPARE(r.wakes.count.load(), 0);
            }
        }
        QCOMPARE(r.State(), std::uint8_t(CaptureReady));
        QCOMPARE(r.wakes.count.load(), 1);
        QVERIFY(SameSamples(r.cycle.InputCapture[0].ArrInputSingleChannel, 0, ch1));
        QVERIFY(SameSamples(r.cycle.InputCapture[1].ArrInputSingleChannel, 0, ch2));
        QCOMPARE(r.cycle.CaptureLength(r.host->BufferSize()), size_t(3072));

        // While the capture is ready the buffers are not stored.
        const TFloatArray held = r.cycle.InputCapture[0].ArrInputSingleChannel;
        QVERIFY(r.sim->Pump(5));
        QCOMPARE(r.State(), std::uint8_t(CaptureReady));
        QVERIFY(r.cycle.InputCapture[0].ArrInputSingleChannel == held);
        QCOMPARE(r.wakes.count.load(), 1);

        // Re-armed, the next buffer starts a new capture; a shorter capture
        // leaves the samples behind it as they were.
        r.cycle.BuffersPerCapture = 1;
        r.cycle.CaptureState.store(CaptureRearm);
        QVERIFY(r.sim->Pump());
        QCOMPARE(r.State(), std::uint8_t(CaptureReady));
        QCOMPARE(int(r.cycle.CaptureBufferIndex), 0);
        QVERIFY(SameSamples(r.cycle.InputCapture[0].ArrInputSingleChannel, 0, Copy(r.sim->LastInput(0), 1024)));
        QVERIFY(SameSamples(r.cycle.InputCapture[0].ArrInputSingleChannel, 1024,
                            std::vector<float>(ch1.begin() + 1024, ch1.end())));
        QCOMPARE(r.wakes.count.load(), 2);
    }

    void singleBufferCaptures_data()
    {
        QTest::addColumn<int>("perCapture");
        QTest::newRow("not yet sized") << 0;
        QTest::newRow("one") << 1;
    }
    void singleBufferCaptures()
    {
        QFETCH(int, perCapture);
        CaptureRig r;
        r.Prepare();
        r.cycle.BuffersPerCapture = perCapture;
        r.Start();
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(r.sim->Pump());
            QCOMPARE(r.State(), std::uint8_t(CaptureReady));
            QCOMPARE(r.wakes.count.load(), i);
            QCOMPARE(r.cycle.CaptureLength(1024), size_t(1024));
            r.cycle.CaptureState.store(CaptureRearm);
        }
    }

    void sizing_data()
    {
        QTest::addColumn<float>("screen");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<bool>("hiRes");
        QTest::addColumn<int>("expected");
        QTest::newRow("1ms/div raised to 4096") << 0.01f << 44100.0 << 1024 << false << 4;
        QTest::newRow("10ms/div") << 0.1f << 44100.0 << 1024 << false << 17;
        QTest::newRow("Hi-Res 2ms/div raised to 16384") << 0.02f << 44100.0 << 1024 << true << 16;
        QTest::newRow("3000 samples, 5us/div") << 0.00005f << 48000.0 << 3000 << false << 1;
        QTest::newRow("3000 samples, Hi-Res") << 0.00005f << 48000.0 << 3000 << true << 5;
        QTest::newRow("192 kHz 10ms/div") << 0.1f << 192000.0 << 1024 << false << 75;
        QTest::newRow("192 kHz Hi-Res above minimum") << 0.1f << 192000.0 << 1024 << true << 75;
        QTest::newRow("exactly the minimum is raised") << 0.00005f << 44100.0 << 4096 << false << 1;
        QTest::newRow("8192 Hi-Res") << 0.00005f << 44100.0 << 8192 << true << 2;
        QTest::newRow("2.5 rounds to 2") << 0.5f << 5120.0 << 4096 << false << 2;
        QTest::newRow("3.5 rounds to 4") << 0.5f << 7168.0 << 4096 << false << 4;
        QTest::newRow("no buffer size") << 0.00005f << 44100.0 << 0 << false << 4096;
        QTest::newRow("rate not a number") << 0.1f << std::nan("") << 1024 << false << 4;
        QTest::newRow("huge rate") << 0.1f << 1e300 << 1024 << false << 2147483647;
    }
    void sizing()
    {
        QFETCH(float, screen);
        QFETCH(double, rate);
        QFETCH(int, bufferSize);
        QFETCH(bool, hiRes);
        QFETCH(int, expected);
        QCOMPARE(ComputeBuffersPerCapture(screen, rate, bufferSize, hiRes), expected);
    }

    void captureVectors()
    {
        QCOMPARE(CaptureVectorLength(44100.0), size_t(52920));
        QCOMPARE(CaptureVectorLength(192000.0), size_t(230400));
        QCOMPARE(CaptureVectorLength(0.0), size_t(0));
        QCOMPARE(CaptureVectorLength(std::nan("")), size_t(0));
        TCaptureCycle c;
        c.SizeCaptureVectors(48000.0);
        c.InputCapture[0].ArrInputSingleChannel[100] = 0.25f;
        c.SizeCaptureVectors(96000.0);
        QCOMPARE(c.InputCapture[0].ArrInputSingleChannel.size(), size_t(115200));
        QCOMPARE(c.InputCapture[0].ArrInputSingleChannel[100], 0.25f); // resizing keeps samples
        QCOMPARE(c.InputCapture[1].ArrInputSingleChannel[115199], 0.0f);
    }

    void captureMaximum()
    {
        QCOMPARE(CaptureMaximum({-0.5f, -0.25f, -0.75f}), -0.25f); // signed, not magnitude
        QCOMPARE(CaptureMaximum({std::nanf(""), 0.1f, std::nanf(""), 0.3f, 0.2f}), 0.3f);
        QVERIFY(std::isnan(CaptureMaximum({})));
        QVERIFY(std::isnan(CaptureMaximum({std::nanf("")})));
    }

    // Four outputs: the chosen ones (by default the first two) carry the
    // same tone, continuous from buffer to buffer, the others silence; with
    // the generator off all are silent. A choice beyond the outputs there
    // are plays on what remains.
    void outputs_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QList<int>>("toned");
        QTest::newRow("generator on") << true << 0 << 1 << QList<int>{0, 1};
        QTest::newRow("generator off") << false << 0 << 1 << QList<int>{};
        QTest::newRow("outputs 3 and 4") << true << 2 << 3 << QList<int>{2, 3};
        QTest::newRow("output 4 alone") << true << 3 << -1 << QList<int>{3};
        QTest::newRow("second only") << true << -1 << 2 << QList<int>{2};
        QTest::newRow("one beyond") << true << 9 << 1 << QList<int>{1};
        QTest::newRow("same twice") << true << 2 << 2 << QList<int>{2};
    }
    void outputs()
    {
        QFETCH(bool, on);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QList<int>, toned);
        TSimulatorShape shape = PumpedShape();
        shape.OutputCount = 4;
        CaptureRig r(shape, 1024, 48000.0);
        r.Prepare();
        r.cycle.GeneratorOn = on;
        r.cycle.GeneratorGain = 0.5f;
        r.cycle.OutputChannel[0] = first;
        r.cycle.OutputChannel[1] = second;
        r.Start();
        for (int buffer = 0; buffer < 3; ++buffer) {
            QVERIFY(r.sim->Pump());
            for (int k = 0; k < 4; ++k) {
                const float* out = r.sim->LastOutput(k);
                for (int i = 0; i < 1024; ++i) {
                    const double expected =
                        toned.contains(k) ? Tone(0.5, 1000.0, 48000.0, buffer * 1024 + i) : 0.0;
                    if (std::fabs(out[i] - expected) > 1e-6)
                        QFAIL(qPrintable(QStringLiteral("output %1, sample %2: %3, expected %4")
                                             .arg(k)
                                             .arg(buffer * 1024 + i)
                                             .arg(out[i])
                                             .arg(expected)));
                }
            }
        }
    }

    // The chosen inputs fill CH1 and CH2, in any order, one input for both
    // too; an input the buffers do not carry gives silence.
    void chosenInputs_data()
    {
        QTest::addColumn<int>("ch1");
        QTest::addColumn<int>("ch2");
        QTest::newRow("3 and 4") << 2 << 3;
        QTest::newRow("4 and 1") << 3 << 0;
        QTest::newRow("2 for both") << 1 << 1;
        QTest::newRow("beyond") << 7 << -1;
    }
    void chosenInputs()
    {
        QFETCH(int, ch1);
        QFETCH(int, ch2);
        TSimulatorShape shape = PumpedShape();
        shape.InputNames = QStringList{"A", "B", "C", "D"};
        CaptureRig r(shape, 1024, 48000.0);
        r.Prepare();
        r.cycle.InputChannel[0] = ch1;
        r.cycle.InputChannel[1] = ch2;
        r.Start();
        QVERIFY(r.sim->Pump());
        const int chosen[2] = {ch1, ch2};
        for (int ch = 0; ch < 2; ++ch) {
            const float* want = chosen[ch] >= 0 && chosen[ch] < 4 ? r.sim->LastInput(chosen[ch]) : nullptr;
            const TFloatArray& got = r.cycle.InputCapture[std::size_t(ch)].ArrInputSingleChannel;
            for (int i = 0; i < 1024; ++i)
                QCOMPARE(got[std::size_t(i)], want ? want[i] : 0.0f);
        }
    }

    // A buffer size changed while streaming: the host opens the driver anew,
    // GeneratorBlock keeps its size; the tone stays continuous and every
    // copy stays in its vector.
    void bufferSizeChangedWhileStreaming_data()
    {
        QTest::addColumn<int>("newSize");
        QTest::newRow("longer") << 2048;
        QTest::newRow("shorter") << 512;
        QTest::newRow("not a multiple") << 1500;
    }
    void bufferSizeChangedWhileStreaming()
    {
        QFETCH(int, newSize);
        CaptureRig r(PumpedShape(), 1024, 48000.0);
        r.Prepare();
        r.cycle.GeneratorOn = true;
        r.cycle.GeneratorGain = 1.0f;
        r.cycle.BuffersPerCapture = 1;
        r.Start();
        QVERIFY(r.sim->Pump(2));
        TSimulatorSettings s = r.sim->Settings();
        s.BufferSize = newSize;
        r.sim->SetSettings(s);
        QVERIFY(r.host->Active());
        QCOMPARE(r.host->BufferSize(), newSize);
        QCOMPARE(r.cycle.GeneratorBlock.front().size(), size_t(1024));
        long n = 2048;
        for (int buffer = 0; buffer < 3; ++buffer) {
            r.cycle.CaptureState.store(CaptureRearm);
            QVERIFY(r.sim->Pump());
            QCOMPARE(r.State(), std::uint8_t(CaptureReady));
            QVERIFY(SameSamples(r.cycle.InputCapture[0].ArrInputSingleChannel, 0, Copy(r.sim->LastInput(0), newSize)));
            const float* out = r.sim->LastOutput(1);
            for (int i = 0; i < newSize; ++i, ++n)
                QVERIFY2(std::fabs(out[i] - Tone(1.0, 1000.0, 48000.0, n)) < 1e-6, qPrintable(QString::number(n)));
        }
    }

    // A driver with fewer inputs than two, or without outputs: the missing
    // channel is silent and nothing is written outside the vectors.
    void singleInput()
    {
        TSimulatorShape shape = PumpedShape();
        shape.InputNames = QStringList{QStringLiteral("Mono")};
        CaptureRig r(shape);
        r.Prepare();
        std::fill(r.cycle.InputCapture[1].ArrInputSingleChannel.begin(),
                  r.cycle.InputCapture[1].ArrInputSingleChannel.end(), 7.0f);
        r.cycle.BuffersPerCapture = 2;
        r.Start();
        QVERIFY(r.sim->Pump(2));
        QCOMPARE(r.State(), std::uint8_t(CaptureReady));
        const TFloatArray& ch2 = r.cycle.InputCapture[1].ArrInputSingleChannel;
        QVERIFY(std::all_of(ch2.begin(), ch2.begin() + 2048, [](float x) { return x == 0.0f; }));
        QCOMPARE(ch2[2048], 7.0f);
    }

    void noInputsNoOutputs()
    {
        TSimulatorShape shape = PumpedShape();
        shape.InputNames.clear();
        shape.OutputCount = 0;
        CaptureRig r(shape);
        r.Prepare();
        r.cycle.GeneratorOn = true;
        r.Start();
        QVERIFY(r.sim->Pump(3));
        QCOMPARE(r.State(), std::uint8_t(CaptureReady));
        QCOMPARE(r.cycle.InputCapture[0].ArrInputSingleChannel[0], 0.0f);
    }

    // The driver runs faster than the negotiated rate the vectors were made
    // for (or delivers buffers longer than the vectors): the capture ends at
    // the end of its vectors with the part of the last buffer that fits.
    void captureLongerThanVectors_data()
    {
        QTest::addColumn<double>("vectorRate");
        QTest::addColumn<int>("buffersToFill");
        QTest::newRow("192 kHz into 44.1 kHz vectors") << 44100.0 << 52; // 52920 samples
        QTest::newRow("buffer longer than the vectors") << 500.0 << 1;   // 600 samples
    }
    void captureLongerThanVectors()
    {
        QFETCH(double, vectorRate);
        QFETCH(int, buffersToFill);
        CaptureRig r(PumpedShape(), 1024, 192000.0);
        r.Prepare(vectorRate);
        const size_t length = CaptureVectorLength(vectorRate);
        r.cycle.BuffersPerCapture = ComputeBuffersPerCapture(0.1f, 192000.0, 1024, false);
        QCOMPARE(int(r.cycle.BuffersPerCapture), 75);
        r.Start();
        for (int i = 0; i < buffersToFill; ++i) {
            QCOMPARE(r.State(), i == 0 ? std::uint8_t(CaptureRearm) : std::uint8_t(CaptureFilling));
            QVERIFY(r.sim->Pump());
        }
        QCOMPARE(r.State(), std::uint8_t(CaptureReady));
        const size_t lastOffset = size_t(buffersToFill - 1) * 1024;
        QVERIFY(SameSamples(r.cycle.InputCapture[0].ArrInputSingleChannel, lastOffset,
                            Copy(r.sim->LastInput(0), int(length - lastOffset))));
        QCOMPARE(r.cycle.InputCapture[0].ArrInputSingleChannel.size(), length);
        QCOMPARE(r.cycle.CaptureLength(1024), length);
    }

    // The handler allocates nothing, with the generator on and off, through
    // many captures and re-arms, wake-ups included; nor does the "Live"
    // ring's writer behind it (as the engine calls it), through several
    // turns of the ring.
    void noAllocationInHandler()
    {
        TSimulatorShape shape = PumpedShape();
        shape.OutputCount = 4;
        CaptureRig r(shape, 1024, 48000.0);
        TCrossThreadWakeUp wake([] {});
        r.cycle.SetWakeUp(&wake);
        TSampleRing ring;
        ring.Allocate(TSampleRing::MinimumCapacity / 4);
        r.host->OnBufferSwitch32 = [&r, &ring](TASIOHost&, const TASIOBufferSwitch& b) {
            r.cycle.BufferSwitch(b);
            ring.Write(b.InputCount > 0 ? b.Inputs[0] : nullptr, b.InputCount > 1 ? b.Inputs[1] : nullptr, b.Frames);
        };
        r.Prepare();
        r.cycle.BuffersPerCapture = 4;
        r.Start();
        long handled = 0;
        for (bool on : {true, false, true}) {
            r.cycle.GeneratorOn = on;
            g_allocations = 0;
            g_counting = true;
            for (int i = 0; i < 400; ++i) {
                r.sim->Pump();
                if (r.cycle.CaptureState.load() == CaptureReady) {
                    ++handled;
                    r.cycle.CaptureState.store(CaptureRearm);
                }
            }
            g_counting = false;
            QCOMPARE(g_allocations.load(), 0L);
        }
        QCOMPARE(handled, 300L);
        QVERIFY(ring.Written() > 2 * ring.Capacity());
    }

    // The wake-up of the user-interface thread: raised on another thread,
    // delivered once for any number of raises, when listening or once it is
    // due; not delivered while nobody looks, nor after an expected one was
    // called off; kept until someone looks.
    void wakeUpDelivery()
    {
        int woken = 0;
        TCrossThreadWakeUp wake([&woken] { ++woken; });
        QVERIFY(wake.Listening());
        std::thread([&wake] {
            wake.WakeUp();
            wake.WakeUp();
        }).join();
        QTRY_COMPARE(woken, 1);
        QTest::qWait(3 * TCrossThreadWakeUp::PollMs);
        QCOMPARE(woken, 1);

        // Expected: looked for once due, and again until it has come.
        wake.SetListening(false);
        wake.Expect(0);
        QTest::qWait(3 * TCrossThreadWakeUp::PollMs);
        QCOMPARE(woken, 1);
        QVERIFY(wake.Expecting());
        std::thread([&wake] { wake.WakeUp(); }).join();
        QTRY_COMPARE(woken, 2);
        QVERIFY(!wake.Expecting());

        // Not due yet, or called off: it waits for the next look.
        wake.Expect(60000);
        wake.WakeUp();
        QTest::qWait(3 * TCrossThreadWakeUp::PollMs);
        QCOMPARE(woken, 2);
        wake.CancelExpect();
        QVERIFY(!wake.Expecting());
        wake.SetListening(true);
        QCOMPARE(woken, 3);
    }

    // --- the tone generator -------------------------------------------------

    void gain_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("gain");
        QTest::newRow("0 dB") << 0 << 1.0;
        QTest::newRow("-6 dB") << -6 << 0.501187;
        QTest::newRow("-54 dB") << -54 << 0.00199526;
        QTest::newRow("-60 dB") << -60 << 0.001;
        QTest::newRow("-143 dB") << -143 << 7.07946e-8;
        QTest::newRow("-144 dB") << -144 << 0.0;
    }
    void gain()
    {
        QFETCH(int, level);
        QFETCH(double, gain);
        QVERIFY2(std::fabs(GeneratorGainFor(level) - gain) <= 1e-5 * gain,
                 qPrintable(QString::number(GeneratorGainFor(level))));
    }

    void toneStepFromRateAtWrite()
    {
        TASIOGeneratorTone tone;
        tone.SetSampleRate(48000.0);
        tone.SetFrequency(1000.0f);
        tone.SetSampleRate(96000.0); // no effect until the frequency is written
        std::vector<float> a(48);
        tone.Generate(a.data(), 48);
        for (int i = 0; i < 48; ++i)
            QVERIFY(std::fabs(a[size_t(i)] - Tone(1.0, 1000.0, 48000.0, i)) < 1e-6);
        tone.SetFrequency(1000.0f); // now 1000 Hz at 96 kHz, phase continuing
        tone.Generate(a.data(), 48);
        for (int i = 0; i < 48; ++i)
            QVERIFY(std::fabs(a[size_t(i)] - Tone(1.0, 1000.0, 96000.0, 96 + i)) < 1e-6);
    }

    // Blocks of any length, one after the other, give the sine sample for
    // sample: short and odd lengths, driver buffers, and a long block of a
    // high tone (where an error of the rotation would grow most).
    void toneAcrossBlocks_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<QList<int>>("blocks");
        QTest::newRow("short and odd") << 1000.0 << QList<int>{1, 7, 8, 9, 15, 17, 3};
        QTest::newRow("driver buffers") << 997.0 << QList<int>{1024, 1024, 1024, 256};
        QTest::newRow("long block, high tone") << 23456.0 << QList<int>{65536, 5};
    }
    void toneAcrossBlocks()
    {
        QFETCH(double, hz);
        QFETCH(QList<int>, blocks);
        TASIOGeneratorTone tone;
        tone.SetSampleRate(192000.0);
        tone.SetFrequency(float(hz));
        long n = 0;
        double worst = 0.0;
        for (int length : blocks) {
            std::vector<float> out(size_t(length) + 1, 9.0f);
            tone.Generate(out.data(), length);
            QCOMPARE(out.back(), 9.0f); // nothing past the block
            for (int i = 0; i < length; ++i, ++n)
                worst = std::max(worst, std::fabs(out[size_t(i)] - Tone(1.0, double(float(hz)), 192000.0, n)));
        }
        QVERIFY2(worst < 1e-6, qPrintable(QString::number(worst)));
    }

    void processBlock()
    {
        TASIOGeneratorTone tone;
        tone.SetSampleRate(44100.0);
        tone.SetFrequency(441.0f);
        tone.SetBlockSize(64);
        TSingleBlock block(1, TFloatArray(100, 9.0f));
        tone.ProcessBlock(block, true);
        for (int i = 0; i < 64; ++i)
            QVERIFY(std::fabs(block[0][size_t(i)] - Tone(1.0, 441.0, 44100.0, i)) < 1e-6);
        QCOMPARE(block[0][64], 9.0f); // only BlockSize samples
        // A block shorter than BlockSize is filled, not overrun; the phase
        // runs on from the last block.
        TSingleBlock shortBlock(1, TFloatArray(10, 9.0f));
        tone.ProcessBlock(shortBlock, true);
        for (int i = 0; i < 10; ++i)
            QVERIFY(std::fabs(shortBlock[0][size_t(i)] - Tone(1.0, 441.0, 44100.0, 64 + i)) < 1e-6);
        TSingleBlock empty;
        tone.ProcessBlock(empty, true);
    }
};

DURADIR_CORE_TEST_MAIN(TestCaptureCycle)
#include "tst_capturecycle.moc"

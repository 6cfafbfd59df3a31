// The "Live" ring: the newest samples read back across the ring's end, a
// reader that falls behind refused rather than given mixed samples, and a
// writer that runs on whatever the readers do.

#include "acquisition/samplering.h"
#include "coretestmain.h"

#include <QTest>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Sample n of a channel: exact in a float, different for every n below 2^24.
float Ramp(std::uint64_t n, int ch)
{
    return float((n + std::uint64_t(ch) * 7777) % (std::uint64_t(1) << 24));
}

// Writes count samples of both ramps in buffers of frames.
void WriteRamp(TSampleRing& ring, std::uint64_t& next, std::uint64_t count, int frames)
{
    std::vector<float> a(static_cast<std::size_t>(frames)), b(static_cast<std::size_t>(frames));
    for (std::uint64_t done = 0; done < count;) {
        const int n = int(std::min<std::uint64_t>(std::uint64_t(frames), count - done));
        for (int i = 0; i < n; ++i) {
            a[std::size_t(i)] = Ramp(next + std::uint64_t(i), 0);
            b[std::size_t(i)] = Ramp(next + std::uint64_t(i), 1);
        }
        ring.Write(a.data(), b.data(), n);
        next += std::uint64_t(n);
        done += std::uint64_t(n);
    }
}

// The first sample where a copy of [end - count, end) is not the ramp, or -1.
long long FirstWrong(const std::vector<float>& v, std::uint64_t end, int ch)
{
    const std::uint64_t begin = end - v.size();
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != Ramp(begin + i, ch))
            return (long long)i;
    return -1;
}

} // namespace

class TestSampleRing : public QObject {
    Q_OBJECT
private slots:
    void capacity()
    {
        TSampleRing ring;
        QCOMPARE(ring.Capacity(), std::size_t(0));
        ring.Write(nullptr, nullptr, 100); // nothing to write into: ignored
        QCOMPARE(ring.Written(), std::uint64_t(0));
        // Two and a half seconds at 192 kHz, rounded up to a power of two.
        ring.Allocate(480000);
        QCOMPARE(ring.Capacity(), std::size_t(1) << 19);
        ring.Allocate(600000);
        QCOMPARE(ring.Capacity(), std::size_t(1) << 20);
        ring.Allocate(10);
        QCOMPARE(ring.Capacity(), TSampleRing::MinimumCapacity);
    }

    // The newest samples come back whole wherever the ring's end falls in
    // them, for buffers that do not divide the ring, a whole ring included.
    void wrapAround_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("count");
        QTest::newRow("1024 frames, 8192 read") << 1024 << 8192;
        QTest::newRow("odd buffers, odd read") << 997 << 30011;
        QTest::newRow("the whole ring") << 4096 << int(TSampleRing::MinimumCapacity);
    }
    void wrapAround()
    {
        QFETCH(int, frames);
        QFETCH(int, count);
        TSampleRing ring;
        ring.Allocate(0);
        std::uint64_t next = 0;
        std::vector<float> a(std::size_t(count), -1.0f), b(std::size_t(count), -1.0f);
        int checked = 0;
        // Three and a half turns, read after every few buffers.
        while (next < ring.Capacity() * 9 / 2) {
            WriteRamp(ring, next, std::uint64_t(frames) * 37, frames);
            QCOMPARE(ring.Written(), next);
            if (next < std::uint64_t(count))
                continue;
            QVERIFY(ring.Read(next, a.size(), a.data(), b.data()));
            QCOMPARE(FirstWrong(a, next, 0), -1LL);
            QCOMPARE(FirstWrong(b, next, 1), -1LL);
            // An older stretch that is still there.
            const std::uint64_t older = next - std::uint64_t(frames) * 5;
            if (older >= std::uint64_t(count) && next - older + std::uint64_t(count) <= ring.Capacity()) {
                QVERIFY(ring.Read(older, a.size(), a.data(), b.data()));
                QCOMPARE(FirstWrong(a, older, 0), -1LL);
            }
            ++checked;
        }
        QVERIFY(checked >= 8);
    }

    // What was never written, was overwritten, or does not fit the ring is
    // refused; a missing input writes silence; a buffer longer than the
    // ring keeps its end.
    void refusedReads()
    {
        TSampleRing ring;
        ring.Allocate(0);
        const std::size_t cap = ring.Capacity();
        std::vector<float> a(cap + 1), b(cap + 1);
        std::uint64_t next = 0;
        WriteRamp(ring, next, 5000, 1000);
        QVERIFY(!ring.Read(5001, 10, a.data(), b.data())); // beyond what was written
        QVERIFY(!ring.Read(5000, 5001, a.data(), b.data())); // before the first sample
        QVERIFY(ring.Read(5000, 5000, a.data(), b.data()));
        QVERIFY(!ring.Read(cap + 1, cap + 1, a.data(), b.data())); // more than the ring holds

        // The reader falls behind: a stretch the writer came round to is
        // refused, the newest is there, the oldest still held is there.
        WriteRamp(ring, next, cap, 1024);
        const std::uint64_t end = next;
        QVERIFY(!ring.Read(5000, 100, a.data(), b.data()));
        QVERIFY(ring.Read(end - cap + 100, 100, a.data(), b.data()));
        a.resize(100);
        QCOMPARE(FirstWrong(a, end - cap + 100, 0), -1LL);
        QVERIFY(!ring.Read(end - cap + 99, 100, a.data(), b.data()));

        // Silence for a missing input, the other kept.
        std::vector<float> one(300, 0.5f);
        ring.Write(nullptr, one.data(), 300);
        QVERIFY(ring.Read(ring.Written(), 300, a.data(), b.data()));
        QCOMPARE(a[0], 0.0f);
        QCOMPARE(a[299], 0.0f);
        QCOMPARE(b[299], 0.5f);

        // Reset empties it.
        ring.Reset();
        QCOMPARE(ring.Written(), std::uint64_t(0));
        QVERIFY(!ring.Read(1, 1, a.data(), b.data()));

        // One buffer longer than the ring: its last samples.
        std::vector<float> huge(cap + 10);
        for (std::size_t i = 0; i < huge.size(); ++i)
            huge[i] = float(i);
        ring.Write(huge.data(), huge.data(), int(huge.size()));
        QCOMPARE(ring.Written(), std::uint64_t(cap + 10));
        QVERIFY(ring.Read(cap + 10, 4, a.data(), b.data()));
        QCOMPARE(a[3], float(cap + 9));
        QCOMPARE(a[0], float(cap + 6));
    }

    // A writer on its own thread at full speed while a reader copies the
    // newest samples over and over: the writer finishes every buffer, and
    // each copy the ring accepts is one unbroken stretch of the ramp (a copy
    // the writer overran is refused, never handed out mixed).
    void writerRunsWhileReading()
    {
        TSampleRing ring;
        ring.Allocate(0);
        const std::uint64_t total = 24 * std::uint64_t(ring.Capacity());
        std::atomic<bool> done{false};
        std::uint64_t written = 0;
        std::thread writer([&] {
            WriteRamp(ring, written, total, 1024);
            done = true;
        });
        // Copies almost the whole ring, so that the writer often overtakes.
        std::vector<float> a(ring.Capacity() - 2048), b(a.size());
        int accepted = 0, refused = 0, wrong = 0;
        while (!done.load() || accepted == 0) {
            const std::uint64_t end = ring.Written();
            if (end < a.size())
                continue;
            if (!ring.Read(end, a.size(), a.data(), b.data())) {
                ++refused;
                continue;
            }
            ++accepted;
            if (FirstWrong(a, end, 0) >= 0 || FirstWrong(b, end, 1) >= 0)
                ++wrong;
        }
        writer.join();
        QCOMPARE(written, total);
        QCOMPARE(ring.Written(), total);
        QCOMPARE(wrong, 0);
        QVERIFY(accepted > 0);
        qInfo("copies accepted %d, refused %d", accepted, refused);
    }
};

DURADIR_CORE_TEST_MAIN(TestSampleRing)
#include "tst_samplering.moc"

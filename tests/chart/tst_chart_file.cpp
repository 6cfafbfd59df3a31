// Chart files: round trips of every window's chart, damaged files, failed
// writes, and the fuzzer's seed corpus.

#include "chart/chartfactory.h"
#include "chart/chartfile.h"
#include "chart/tchart.h"
#include "chartsamples.h"
#include "testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray sampleBytes(TChartKind kind, int points)
{
    TChartModel chart;
    FillSampleChart(chart, kind, points);
    return WriteChartData(chart);
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Offsets where the sections of a chart file begin, and its end.
QList<int> sectionBoundaries(const QByteArray& bytes)
{
    QList<int> out;
    int at = kChartFileHeaderSize;
    while (at + 8 <= bytes.size()) {
        out << at;
        at += 8 + int(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
    }
    out << bytes.size();
    return out;
}

void putU32(QByteArray& bytes, int at, quint32 v)
{
    qToLittleEndian(v, bytes.data() + at);
}

// Bytes this process has read through system calls so far (Linux), or -1.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A small tmpfs mounted on a folder for as long as it lives: a disk that
// fills up. Needs the right to mount (root in a container or CI).
class SmallDisk {
public:
    SmallDisk(const QString& folder, const char* size)
        : folder_(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = QByteArray("size=") + size;
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// Restores a resource limit when it goes out of scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN); // a write fails instead
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

class TestChartFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void roundTripEveryWindowChart_data()
    {
        QTest::addColumn<int>("kind");
        for (TChartKind k : AllChartKinds())
            QTest::newRow(qPrintable(ChartKindName(k))) << int(k);
    }
    void roundTripEveryWindowChart()
    {
        QFETCH(int, kind);
        TChartModel saved(QStringLiteral("Source"));
        FillSampleChart(saved, TChartKind(kind), 1000);
        // Values that must come back bit for bit, and settings off the defaults.
        TChartSeries& s = saved.Series(0);
        s.AddXY(-0.0, std::numeric_limits<double>::quiet_NaN());
        s.AddXY(std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity());
        s.AddXY(std::numeric_limits<double>::denorm_min(), 1.0 / 3.0);
        s.SetActive(false);
        s.SetTitle(QString::fromUtf8("Kanal 1 – µV ä"));
        saved.LeftAxis().SetTitle(QString::fromUtf8("CH1 (µV)"));
        saved.RightAxis().SetIncrement(0.25);
        saved.RightAxis().SetVisible(false);
        saved.LeftAxis().SetDivisions(8);

        const QString name = dir_.filePath(QStringLiteral("round.%1").arg(kind));
        QCOMPARE(SaveChartFile(saved, name), name);

        TChartModel loaded(QStringLiteral("AnalyserChart"));
        SetupChart(loaded, TChartKind::ChartPhase);
        loaded.SetName(QStringLiteral("Target"));
        LoadChartFile(loaded, name);
        QVERIFY(loaded.ContentEquals(saved));
        QCOMPARE(loaded.Name(), QStringLiteral("Target"));
        QCOMPARE(loaded.Series(0).Count(), 1003);
        QVERIFY(!loaded.Series(0).Active());
        // What was loaded saves to the same bytes.
        QCOMPARE(WriteChartData(loaded), WriteChartData(saved));
    }

    void loadingIntoWidgetEndsZoom()
    {
        const QString name = dir_.filePath(QStringLiteral("widget.qvs"));
        TChartModel source;
        FillSampleChart(source, TChartKind::AnalyserChart, 50);
        SaveChartFile(source, name);
        TChart chart;
        chart.Model().ZoomTo({TAxisSpan{0, 1}, TAxisSpan{0, 1}, TAxisSpan{0, 1}});
        LoadChartFile(chart, name);
        QVERIFY(!chart.Model().IsZoomed());
        QVERIFY(chart.Model().ContentEquals(source));
    }

    void extensionAddedOnlyWhenMissing_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << "plain"
                              << "plain.tee";
        QTest::newRow("qvs") << "scope.qvs"
                             << "scope.qvs";
        QTest::newRow("dot in folder only") << "v1.2/plain"
                                            << "v1.2/plain.tee";
    }
    void extensionAddedOnlyWhenMissing()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QDir(dir_.path()).mkpath(QStringLiteral("v1.2"));
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartYT);
        QCOMPARE(SaveChartFile(chart, dir_.filePath(given)), dir_.filePath(written));
        QVERIFY(QFile::exists(dir_.filePath(written)));
    }

    void badFilesRaiseErrorAndLeaveChartUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = sampleBytes(TChartKind::AnalyserChart, 20);
        const QList<int> cuts = sectionBoundaries(good);

        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("three bytes") << QByteArray("\x01\x02\x03", 3) << "not a chart file";
        QTest::newRow("three bytes of the magic") << good.left(3) << "ends early";
        QTest::newRow("wrong magic") << QByteArray("PK\x03\x04 not a chart at all", 24) << "not a chart file";
        QTest::newRow("text file") << QByteArray("[Settings]\nStyle=1\n") << "not a chart file";
        QByteArray newer = good;
        putU32(newer, 8, kChartFormatVersion + 1);
        QTest::newRow("newer version") << newer << "newer";
        QByteArray zero = good;
        putU32(zero, 8, 0);
        QTest::newRow("version 0") << zero << "damaged";

        // Cut at every section boundary and inside every section.
        for (int i = 0; i + 1 < cuts.size(); ++i) {
            QTest::addRow("cut at section %d (byte %d)", i, cuts[i]) << good.left(cuts[i]) << "";
            QTest::addRow("cut inside section %d", i) << good.left(cuts[i] + 6) << "";
        }
        QTest::newRow("cut before the last byte") << good.chopped(1) << "";

        // Count fields far beyond what the file holds.
        const int chartAt = kChartFileHeaderSize;
        QByteArray sectionLen = good;
        putU32(sectionLen, chartAt + 4, 0xFFFFFFF0u);
        QTest::newRow("huge section length") << sectionLen << "ends early";
        QByteArray titleLen = good;
        putU32(titleLen, chartAt + 8, 0x7FFFFFFFu);
        QTest::newRow("huge title length") << titleLen << "damaged";
        QByteArray seriesCount = good;
        const quint32 chartLen = qFromLittleEndian<quint32>(good.constData() + chartAt + 4);
        putU32(seriesCount, chartAt + 8 + int(chartLen) - 4, 0xFFFFFFFFu);
        QTest::newRow("huge series count") << seriesCount << "damaged";
        // First series section: after the chart and the three axes.
        const int seriesAt = cuts[4];
        const int nameLen = int(qFromLittleEndian<quint32>(good.constData() + seriesAt + 9));
        const int titleAt = seriesAt + 13 + nameLen;
        const int titleLenS = int(qFromLittleEndian<quint32>(good.constData() + titleAt));
        // Colour, flags, widths, mark, then the display offset (8 bytes).
        const int countAt = titleAt + 4 + titleLenS + 4 + 1 + 1 + 2 + 1 + 1 + 1 + 2 + 2 + 8;
        QCOMPARE(qFromLittleEndian<quint32>(good.constData() + countAt), 20u);
        for (quint32 count : {0xFFFFFFFFu, 0x10000000u, 21u}) {
            QByteArray points = good;
            putU32(points, countAt, count);
            QTest::addRow("point count %u", count) << points << "damaged";
        }

        QByteArray flipped = good;
        flipped[good.size() - 40] = char(flipped[good.size() - 40] ^ 0x10);
        QTest::newRow("one bit changed in the points") << flipped << "checksum";
        QByteArray kind = good;
        kind[seriesAt + 8] = 9;
        QTest::newRow("unknown series kind") << kind << "series kind";
        QTest::newRow("trailing bytes") << good + QByteArray(4, '\0') << "damaged";
    }
    void badFilesRaiseErrorAndLeaveChartUntouched()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString name = dir_.filePath(QStringLiteral("bad.qvs"));
        writeFile(name, bytes);

        TChartModel chart(QStringLiteral("ChartYT"));
        FillSampleChart(chart, TChartKind::ChartYT, 30);
        TChartModel snapshot;
        FillSampleChart(snapshot, TChartKind::ChartYT, 30);
        const QString text = ChartErrorOf([&] { LoadChartFile(chart, name); });
        QVERIFY2(text.contains(QDir::toNativeSeparators(name)), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(chart.ContentEquals(snapshot));
        QCOMPARE(chart.Name(), QStringLiteral("ChartYT"));
    }

    void missingFileNamesTheFile()
    {
        TChartModel chart;
        const QString name = dir_.filePath(QStringLiteral("nowhere.qvs"));
        QVERIFY(ChartErrorOf([&] { LoadChartFile(chart, name); }).contains(name));
    }

    void failedSaveKeepsOlderFile()
    {
        const QString name = dir_.filePath(QStringLiteral("keep.qvs"));
        TChartModel small;
        FillSampleChart(small, TChartKind::AnalyserChart, 10);
        SaveChartFile(small, name);
        const QByteArray older = readFile(name);

        TChartModel large;
        FillSampleChart(large, TChartKind::AnalyserChart, 19201);
        {
            // The disk fills up halfway through the new file.
            FileSizeLimit limit(64 * 1024);
            QVERIFY(ChartErrorOf([&] { SaveChartFile(large, name); }).contains(name));
        }
        QCOMPARE(readFile(name), older);
        // No temporary file left behind.
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("keep*")}, QDir::Files),
                 QStringList{QStringLiteral("keep.qvs")});

        const QString noFolder = dir_.filePath(QStringLiteral("no/such/folder/x.qvs"));
        QVERIFY(ChartErrorOf([&] { SaveChartFile(small, noFolder); }).contains(noFolder));
    }

    // A full disk: the system's text, never "Unknown error", never success;
    // the older file stays and no temporary file is left. Also when the disk
    // is full before the first byte and the whole file fits in the write
    // buffer (which QSaveFile::commit alone would report as saved).
    void fullDiskReportedWithSystemText_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("fillFirst");
        QTest::addColumn<bool>("bitmap");
        QTest::newRow("chart larger than the disk") << 19201 << false << false;
        QTest::newRow("small chart on a full disk") << 10 << true << false;
        QTest::newRow("bitmap on a full disk") << 10 << true << true;
    }
    void fullDiskReportedWithSystemText()
    {
        QFETCH(int, points);
        QFETCH(bool, fillFirst);
        QFETCH(bool, bitmap);
        const QString folder = dir_.filePath(QStringLiteral("small-disk"));
        SmallDisk disk(folder, "64k");
        if (!disk.mounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        const QString name = folder + (bitmap ? QStringLiteral("/chart.bmp") : QStringLiteral("/chart.qvs"));
        writeFile(name, "older");
        if (fillFirst) {
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {}
        }
        QString text;
        if (bitmap) {
            TChart chart;
            SetupChart(chart.Model(), TChartKind::AnalyserChart);
            chart.resize(770, 500); // about 1.1 MB of bitmap
            text = ChartErrorOf([&] { chart.SaveToBitmapFile(name); });
        } else {
            TChartModel chart;
            FillSampleChart(chart, TChartKind::AnalyserChart, points);
            text = ChartErrorOf([&] { SaveChartFile(chart, name); });
        }
        QVERIFY2(text.contains(QStringLiteral("No space left on device")), qPrintable(text));
        QVERIFY2(text.contains(name), qPrintable(text));
        QCOMPARE(readFile(name), QByteArray("older"));
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll(QStringLiteral("filler"));
        QCOMPARE(left, QStringList{QFileInfo(name).fileName()});
    }

    // Large files that are no chart are refused from their sizes and first
    // bytes, without being read (sparse files of 3 GB: no disk space used).
    void largeFilesRefusedWithoutReadingThem_data()
    {
        QTest::addColumn<int>("kind"); // 0 header then nothing, 1 a chart then nothing, 2 a section claiming it all
        QTest::addColumn<QString>("reason");
        QTest::newRow("valid header, then 3 GB of zeros") << 0 << "a chart section was expected at byte 12";
        QTest::newRow("a whole chart, then 3 GB of zeros") << 1 << "bytes left over";
        QTest::newRow("a series section as long as the file") << 2 << "series section";
    }
    void largeFilesRefusedWithoutReadingThem()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        constexpr qint64 kSize = 3LL << 30;
        const QByteArray good = sampleBytes(TChartKind::AnalyserChart, 20);
        QByteArray start = kind == 0 ? good.left(kChartFileHeaderSize) : good;
        if (kind == 2) {
            // The first series section's length says it runs to the end of
            // the file; the checksum is made right for it.
            const QList<int> cuts = sectionBoundaries(good);
            start = good.left(cuts[5]);
            putU32(start, cuts[4] + 4, quint32(kSize - cuts[4] - 8));
        }
        const QString name = dir_.filePath(QStringLiteral("large.qvs"));
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(start), start.size());
            if (!f.resize(kSize))
                QSKIP("this file system has no room for a sparse 3 GB file");
        }
        TChartModel chart(QStringLiteral("ChartYT"));
        FillSampleChart(chart, TChartKind::ChartYT, 30);
        TChartModel snapshot;
        FillSampleChart(snapshot, TChartKind::ChartYT, 30);
        const qint64 before = bytesRead();
        const QString text = ChartErrorOf([&] { LoadChartFile(chart, name); });
        const qint64 after = bytesRead();
        QFile::remove(name);
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(chart.ContentEquals(snapshot));
        if (before >= 0 && after >= 0)
            QVERIFY2(after - before < (1 << 20), qPrintable(QString::number(after - before)));
    }

    // Counts and lengths are checked against what the file holds also
    // behind a checksum that matches.
    void damageBehindRightChecksum_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = sampleBytes(TChartKind::AnalyserChart, 20);
        const QList<int> cuts = sectionBoundaries(good);
        const int chartAt = kChartFileHeaderSize;
        auto withChecksum = [&](QByteArray b) {
            putU32(b, b.size() - 4, ChartFileChecksum(b.constData(), std::size_t(b.size() - 12)));
            return b;
        };
        QByteArray seriesCount = good;
        const quint32 chartLen = qFromLittleEndian<quint32>(good.constData() + chartAt + 4);
        putU32(seriesCount, chartAt + 8 + int(chartLen) - 4, 1000000u);
        QTest::newRow("a million series in a small file") << withChecksum(seriesCount) << "claims 1000000 series";
        QByteArray titleLen = good;
        putU32(titleLen, chartAt + 8, 1000u);
        QTest::newRow("title longer than its section")
            << withChecksum(titleLen) << "content is longer than the section";
        QByteArray divisions = good;
        // The bottom axis' divisions: after minimum, maximum, two flags and the increment.
        divisions[cuts[3] + 8 + 8 + 8 + 1 + 1 + 8] = char(200);
        QTest::newRow("200 divisions") << withChecksum(divisions) << "200 divisions";
        QByteArray width = good;
        const int seriesAt = cuts[4];
        const int nameLen = int(qFromLittleEndian<quint32>(good.constData() + seriesAt + 9));
        const int titleAt = seriesAt + 13 + nameLen;
        const int titleLenS = int(qFromLittleEndian<quint32>(good.constData() + titleAt));
        const int widthAt = titleAt + 4 + titleLenS + 4 + 1 + 1;
        qToLittleEndian<quint16>(0, width.data() + widthAt);
        QTest::newRow("line width 0") << withChecksum(width) << "line width 0";
    }
    void damageBehindRightChecksum()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        TChartModel chart;
        const QString text = ChartErrorOf([&] { ReadChartData(chart, bytes, QStringLiteral("x.qvs")); });
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("checksum")), qPrintable(text));
    }

    // An axis whose minimum lies above its maximum is refused by the reader
    // itself, naming the file and what is wrong, whatever else would refuse
    // it later; the chart stays as it was.
    void reversedAxisRefused_data()
    {
        QTest::addColumn<int>("axis"); // 0 left, 1 right, 2 bottom
        QTest::newRow("left") << 0;
        QTest::newRow("right") << 1;
        QTest::newRow("bottom") << 2;
    }
    void reversedAxisRefused()
    {
        QFETCH(int, axis);
        QByteArray bytes = sampleBytes(TChartKind::AnalyserChart, 20);
        const int at = sectionBoundaries(bytes)[1 + axis] + 8; // minimum, then maximum
        const QByteArray minimum = bytes.mid(at, 8);
        bytes.replace(at, 8, bytes.mid(at + 8, 8));
        bytes.replace(at + 8, 8, minimum);
        putU32(bytes, bytes.size() - 4, ChartFileChecksum(bytes.constData(), std::size_t(bytes.size() - 12)));
        const QString name = dir_.filePath(QStringLiteral("reversed.qvs"));
        writeFile(name, bytes);
        TChartModel chart;
        FillSampleChart(chart, TChartKind::ChartYT, 5);
        TChartModel before;
        FillSampleChart(before, TChartKind::ChartYT, 5);
        const QString text = ChartErrorOf([&] { LoadChartFile(chart, name); });
        QCOMPARE(text, QStringLiteral("Cannot load the chart file \"%1\": the file is damaged (axis section: "
                                      "the minimum is above the maximum).")
                           .arg(QDir::toNativeSeparators(name)));
        QVERIFY(chart.ContentEquals(before));
    }

    // Only a regular file is read, and a named pipe in its place is refused
    // at once: nothing waits for a writer that never comes.
    void namedPipeRefusedWithoutWaiting()
    {
        const QString name = dir_.filePath(QStringLiteral("pipe.qvs"));
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        auto text = std::make_shared<QString>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread reader([name, text, done] {
            TChartModel chart;
            *text = ChartErrorOf([&] { LoadChartFile(chart, name); });
            done->store(true);
        });
        QElapsedTimer clock;
        clock.start();
        while (!done->load() && clock.elapsed() < 5000)
            QThread::msleep(10);
        const bool waited = !done->load();
        if (waited) {
            // Lets the stuck reader go: a writer comes and goes.
            const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        reader.join();
        QVERIFY2(!waited, "the load waited on the pipe");
        QVERIFY2(text->contains(QStringLiteral("named pipe")) && text->contains(name), qPrintable(*text));
        const QString folder = dir_.filePath(QStringLiteral("a-folder.qvs"));
        QDir().mkpath(folder);
        TChartModel chart;
        QVERIFY(ChartErrorOf([&] { LoadChartFile(chart, folder); }).contains(QStringLiteral("folder")));
    }

    // The points are stored as measured, each series' display offset beside
    // them (format 3), and come back bit for bit; a non-finite offset is
    // damage.
    void displayOffsetKept()
    {
        TChartModel chart;
        FillSampleChart(chart, TChartKind::AnalyserChart, 30);
        chart.Series(0).SetDisplayOffset(33.3);
        chart.Series(2).SetDisplayOffset(-1.0 / 3.0);
        const QByteArray bytes = WriteChartData(chart);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 8), 3u);
        TChartModel back;
        ReadChartData(back, bytes, QStringLiteral("back.qvs"));
        QVERIFY(back.ContentEquals(chart));
        QCOMPARE(back.Series(0).DisplayOffset(), 33.3);
        QCOMPARE(back.Series(2).DisplayOffset(), -1.0 / 3.0);
        QCOMPARE(back.Series(0).YValues(), chart.Series(0).YValues());
        back.Series(0).SetDisplayOffset(0);
        QVERIFY(!back.ContentEquals(chart)); // the offset is part of the content

        QByteArray damaged = bytes;
        const QList<int> cuts = sectionBoundaries(bytes);
        // The first series' offset lies just before its point count, 8 + 16 * n bytes from its end.
        const int offsetAt = cuts[5] - 4 - 16 * 30 - 8;
        QCOMPARE(damaged.mid(offsetAt, 8), [] {
            QByteArray b(8, '\0');
            const double v = 33.3;
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            qToLittleEndian(bits, b.data());
            return b;
        }());
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::uint64_t bits;
        std::memcpy(&bits, &nan, 8);
        qToLittleEndian(bits, damaged.data() + offsetAt);
        putU32(damaged, damaged.size() - 4, ChartFileChecksum(damaged.constData(), std::size_t(damaged.size() - 12)));
        QVERIFY(ChartErrorOf([&] {
                    ReadChartData(back, damaged, QStringLiteral("x.qvs"));
                }).contains(QStringLiteral("display offset is not a finite number")));
    }

    // Files saved before: their points hold the offset as drawn, and they
    // load as they were, without an offset of their own.
    void olderFormatsLoadWithoutOffset_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("divisions");
        QTest::newRow("format 1") << "analyserchart-format1.qvs" << 0;
        QTest::newRow("format 2") << "analyserchart-format2.qvs" << 10;
    }
    void olderFormatsLoadWithoutOffset()
    {
        QFETCH(QString, file);
        QFETCH(int, divisions);
        const QString name = QDir(QStringLiteral(DURADIR_CHART_CORPUS)).filePath(file);
        TChartModel chart;
        LoadChartFile(chart, name);
        QCOMPARE(chart.SeriesCount(), 4);
        QCOMPARE(chart.BottomAxis().Divisions(), divisions);
        for (int i = 0; i < chart.SeriesCount(); ++i)
            QCOMPARE(chart.Series(i).DisplayOffset(), 0.0);
        // The same points as a chart of this format holds them.
        TChartModel current;
        FillSampleChart(current, TChartKind::AnalyserChart, 12);
        for (int i = 0; i < chart.SeriesCount(); ++i)
            QCOMPARE(chart.Series(i).YValues(), current.Series(i).YValues());
    }

    void formatOneFileLoadsWithoutDivisions()
    {
        // Written before the axes had divisions.
        TChartModel chart;
        LoadChartFile(chart,
                      QDir(QStringLiteral(DURADIR_CHART_CORPUS)).filePath(QStringLiteral("analyserchart-format1.qvs")));
        QCOMPARE(chart.SeriesCount(), 4);
        for (TAxisId id : {TAxisId::Left, TAxisId::Right, TAxisId::Bottom})
            QCOMPARE(chart.Axis(id).Divisions(), 0);
        QCOMPARE(chart.BottomAxis().Increment(), 10.0);
        // Saved again it is of this format and keeps the divisions set since.
        chart.BottomAxis().SetDivisions(10);
        TChartModel back;
        ReadChartData(back, WriteChartData(chart), QStringLiteral("back.qvs"));
        QCOMPARE(qFromLittleEndian<quint32>(WriteChartData(chart).constData() + 8), kChartFormatVersion);
        QCOMPARE(back.BottomAxis().Divisions(), 10);
    }

    void seedCorpusIsCurrent()
    {
        // The fuzzer's seeds are real chart files of this format (rewrite them
        // with chart_seed_writer when the format changes) and one each of
        // formats 1 and 2, kept to show older files still load.
        const QDir corpus(QStringLiteral(DURADIR_CHART_CORPUS));
        const QStringList files = corpus.entryList(QDir::Files);
        QVERIFY(files.size() >= AllChartKinds().size());
        for (const QString& f : files) {
            TChartModel chart;
            LoadChartFile(chart, corpus.filePath(f));
        }
    }
};

DURADIR_TEST_MAIN(TestChartFile)
#include "tst_chart_file.moc"

// libFuzzer target: the chart file loader on arbitrary bytes, twice: as
// given, and with the checksum in the last four bytes made right for the
// bytes before the end section, so that mutations get past it to the checks
// behind it. Each time the bytes are loaded from a real file and from memory;
// both must come to the same result. A file either loads or raises
// EChartError leaving the chart as it was; a loaded chart saves and loads
// back equal, and its axes and series go through the drawing arithmetic
// without trouble.

#include "chart/chartfactory.h"
#include "chart/chartfile.h"
#include "chart/chartgeometry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void exerciseGeometry(const TChartModel& chart)
{
    TAxisScale scales[kAxisCount];
    for (int i = 0; i < kAxisCount; ++i) {
        const TAxisId id = TAxisId(i);
        const TAxisSpan r = chart.DisplayRange(id);
        if (!(r.Minimum < r.Maximum))
            std::abort();
        const TChartAxis& a = chart.Axis(id);
        if (AxisTicks(a.Settings(), r, 500, 20).size() > 2000)
            std::abort();
        scales[i] =
            id == TAxisId::Bottom ? TAxisScale(r, a.Logarithmic(), 40, 540) : TAxisScale(r, a.Logarithmic(), 400, 20);
    }
    TPixelPolylines lines;
    std::vector<QLineF> segments;
    TCoverageMask mask;
    std::vector<int> scratch;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TChartSeries& s = chart.Series(i);
        const TAxisScale& sy = scales[s.VertAxis() == TVertAxis::Left ? 0 : 1];
        DecimateToPixels(s.XValues().data(), s.YValues().data(), s.XValues().size(), scales[int(TAxisId::Bottom)], sy,
                         40, 540, lines);
        if (lines.points.size() > 4 * s.XValues().size())
            std::abort();
        ClipSegments(lines, QRectF(38, 18, 504, 384), segments);
        // The coverage mask of a wide line, at a small size to stay quick.
        mask.reset(130, 100);
        RasterizePolylines(lines, 0.25, QPointF(5, 0), {4.0 * s.LineWidth(), 2.0 * s.LineWidth()}, mask);
        DilateMask(mask, s.LineWidth(), (s.LineWidth() - 1) / 2, scratch);
    }
}

const QString& scratchFile()
{
    // In memory-backed /dev/shm where it can, which runs many times faster
    // than a disk.
    static const std::unique_ptr<QTemporaryDir> scratch = [] {
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/fuzz_chart_file-XXXXXX"));
        if (!dir->isValid())
            dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            std::abort();
        return dir;
    }();
    static const QString path = scratch->filePath(QStringLiteral("input.qvs"));
    return path;
}

// Loads the bytes into a scope chart; returns the error text, empty when
// the chart loaded.
QString load(TChartModel& chart, const QByteArray& bytes, bool fromFile)
{
    const QString& path = scratchFile();
    SetupChart(chart, TChartKind::AnalyserChart);
    try {
        if (fromFile) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
                std::abort();
            f.close();
            LoadChartFile(chart, path);
        } else {
            ReadChartData(chart, bytes, path);
        }
    } catch (const EChartError& e) {
        const QString text = QString::fromUtf8(e.what());
        TChartModel untouched;
        SetupChart(untouched, TChartKind::AnalyserChart);
        if (text.isEmpty() || !chart.ContentEquals(untouched) || chart.Name() != QStringLiteral("AnalyserChart"))
            std::abort();
        return text;
    }
    return QString();
}

void check(const QByteArray& bytes)
{
    TChartModel fromFile, fromMemory;
    const QString fileError = load(fromFile, bytes, true);
    const QString memoryError = load(fromMemory, bytes, false);
    if (fileError != memoryError)
        std::abort();
    if (!fileError.isEmpty())
        return;
    if (!fromFile.ContentEquals(fromMemory))
        std::abort();
    TChartModel back;
    ReadChartData(back, WriteChartData(fromFile), scratchFile());
    if (!back.ContentEquals(fromFile))
        std::abort();
    exerciseGeometry(fromFile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(bytes);
    // The end section is twelve bytes: tag, length and the checksum of
    // everything before it.
    constexpr qsizetype kEndSection = 12;
    if (bytes.size() >= kChartFileHeaderSize + kEndSection) {
        QByteArray fixed = bytes;
        const qsizetype endAt = fixed.size() - kEndSection;
        const std::uint32_t crc = ChartFileChecksum(fixed.constData(), std::size_t(endAt));
        qToLittleEndian(crc, fixed.data() + fixed.size() - 4);
        if (fixed != bytes)
            check(fixed);
    }
    return 0;
}

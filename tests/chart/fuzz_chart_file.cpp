// libFuzzer target: LoadChartFile on arbitrary bytes. A file either loads or
// raises EChartError leaving the chart as it was; a loaded chart saves and
// loads back equal, and its axes and series go through the drawing
// arithmetic without trouble.

#include "chart/chartfactory.h"
#include "chart/chartfile.h"
#include "chart/chartgeometry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
        scales[i] = id == TAxisId::Bottom ? TAxisScale(r, a.Logarithmic(), 40, 540)
                                          : TAxisScale(r, a.Logarithmic(), 400, 20);
    }
    TPixelPolylines lines;
    std::vector<QLineF> segments;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TChartSeries& s = chart.Series(i);
        const TAxisScale& sy = scales[s.VertAxis() == TVertAxis::Left ? 0 : 1];
        DecimateToPixels(s.XValues().data(), s.YValues().data(), s.XValues().size(),
                         scales[int(TAxisId::Bottom)], sy, 40, 540, lines);
        if (lines.points.size() > 4 * s.XValues().size())
            std::abort();
        ClipSegments(lines, QRectF(38, 18, 504, 384), segments);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input goes through a real file: in memory-backed /dev/shm where it
    // can, which runs many times faster than a disk.
    static const std::unique_ptr<QTemporaryDir> scratch = [] {
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/fuzz_chart_file-XXXXXX"));
        if (!dir->isValid())
            dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            std::abort();
        return dir;
    }();
    static const QString path = scratch->filePath(QStringLiteral("input.qvs"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    TChartModel chart(QStringLiteral("AnalyserChart"));
    SetupChart(chart, TChartKind::AnalyserChart);
    try {
        LoadChartFile(chart, path);
    } catch (const EChartError&) {
        TChartModel untouched;
        SetupChart(untouched, TChartKind::AnalyserChart);
        if (!chart.ContentEquals(untouched) || chart.Name() != QStringLiteral("AnalyserChart"))
            std::abort();
        return 0;
    }
    TChartModel back;
    ReadChartData(back, WriteChartData(chart), path);
    if (!back.ContentEquals(chart))
        std::abort();
    exerciseGeometry(chart);
    return 0;
}

#include "viewerlogic.h"

#include "core/localenum.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <limits>
#include <vector>

TViewerChannels ViewerChannelSeries(int seriesCount, bool scopeView)
{
    TViewerChannels c;
    if (seriesCount >= 1)
        c.ch1 = 0;
    const int ch2 = scopeView ? 2 : 1;
    if (seriesCount > ch2)
        c.ch2 = ch2;
    return c;
}

double SeriesAmplitude(const TChartSeries& series)
{
    const double hi = std::abs(series.MaxYValue());
    const double lo = std::abs(series.MinYValue());
    return hi > lo ? hi : lo;
}

QString ViewerReadoutNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("---");
    // Four significant digits, but never more than one decimal: whole
    // numbers from 1000 on.
    double rounded = std::abs(value) < 1000.0 ? std::nearbyint(value * 10.0) / 10.0 : std::nearbyint(value);
    if (std::abs(rounded) >= 10000.0) {
        QLocale loc;
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        return loc.toString(value, 'E', 3);
    }
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.0"
    return FormatLocaleNumber(rounded, 1);
}

namespace {

// The values as measured (without the display offset); "---" for a series
// without a single number (every bin of a silent spectrum).
QString levelText(const char* channel, const TChartSeries& s)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool has = s.HasYValue();
    return QStringLiteral("%1 Ymin=%2 Ymax=%3")
        .arg(QLatin1String(channel), ViewerReadoutNumber(has ? s.MinYValue() : nan),
             ViewerReadoutNumber(has ? s.MaxYValue() : nan));
}

} // namespace

TViewerReadout ComputeViewerReadout(const TChartModel& chart, bool scopeView, bool xlogView, const QString& fileName)
{
    TViewerReadout r;
    r.hasSeries = chart.SeriesCount() > 0;
    r.logarithmic = xlogView;
    r.panel3 = QFileInfo(fileName).fileName();
    r.channels = ViewerChannelSeries(chart.SeriesCount(), scopeView);
    if (!r.hasSeries)
        return r;
    const TChartSeries& ch1 = chart.Series(r.channels.ch1);
    r.showCH1 = ch1.Count() > 0;
    const double a1 = ch1.Count() > 0 ? SeriesAmplitude(ch1) : 0.0;
    double a2 = 0.0;
    r.panel1 = levelText("CH1", ch1);
    if (r.channels.ch2 >= 0) {
        const TChartSeries& ch2 = chart.Series(r.channels.ch2);
        a2 = SeriesAmplitude(ch2);
        r.showCH2 = ch2.Count() > 0;
        r.panel2 = levelText("CH2", ch2);
    }
    const float step = static_cast<float>((a1 > a2 ? a1 : a2) / 50.0);
    // A file with infinite values would make every shifted point infinite.
    r.shiftStep = std::isfinite(step) ? step : 0.0f;
    return r;
}

void ShiftViewerSeries(TChartModel& chart, int seriesIndex, double delta)
{
    if (seriesIndex < 0 || seriesIndex >= chart.SeriesCount())
        return;
    TChartSeries& s = chart.Series(seriesIndex);
    const double offset = s.DisplayOffset() + delta;
    // A step of a file with huge values could overflow: the trace stays.
    if (std::isfinite(offset))
        s.SetDisplayOffset(offset);
}

/*
 * Builds each window's starting chart in a fresh TChartModel and hands it over with AssignContent,
 * so whatever the target model held before does not carry into the result. Shared helpers apply
 * the dark look, manual axes and coloured series, and the order of the addSeries calls fixes each
 * series' index. CreateChart wraps SetupChart in a new widget, names it, and sets per-kind
 * behaviour: wheel zoom for the scope and a hidden start for ChartFFT2.
 */
#include "chartfactory.h"

#include "tchart.h"

#include "core/uitext.h"

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

// Flat, black, white labels, no legend: the look of every window's chart
// but the viewer's.
void darkLook(TChartModel& c, const QString& title)
{
    c.SetTitle(title);
    c.SetFlat(true);
    c.SetBackColor(Qt::black);
    c.SetLabelColor(Qt::white);
    c.SetLegendVisible(false);
}

void manualAxis(TChartAxis& a, double minimum, double maximum, double increment, const QString& title)
{
    a.SetAutomatic(false);
    a.SetMinMax(minimum, maximum);
    a.SetIncrement(increment);
    a.SetTitle(title);
}

TChartSeries& addSeries(TChartModel& c, TSeriesKind kind, const QString& name, QColor color, int width)
{
    // Returns the new series so callers can chain further settings, as with SetLineStyle,
    // SetVertAxis and SetTitle below.
    TChartSeries& s = c.AddSeries(kind, name);
    s.SetSeriesColor(color);
    s.SetLineWidth(width);
    return s;
}

// Frequency axis logarithmic from 10 Hz up to the data; value axis from a
// fixed 0 up to the data.
void spectrumAxes(TChartModel& c)
{
    TChartAxis& f = c.BottomAxis();
    f.SetLogarithmic(true);
    // Only the minimum is held at 10 Hz; 100000 is a starting maximum that the automatic maximum
    // replaces.
    f.SetMinMax(10, 100000);
    f.SetAutomaticMinimum(false);
    f.SetAutomaticMaximum(true);
    f.SetWholeNumberLabels(true);
    f.SetTitle(QStringLiteral("Hz"));
    TChartAxis& v = c.LeftAxis();
    // The value axis works the same way: fixed at 0 below, automatic above from a start of 100.
    v.SetMinMax(0, 100);
    v.SetAutomaticMinimum(false);
    v.SetAutomaticMaximum(true);
}

} // namespace

QString ChartKindName(TChartKind kind)
{
    // Chart1 is handled after the switch.
    switch (kind) {
    case TChartKind::AnalyserChart: return QStringLiteral("AnalyserChart");
    case TChartKind::ChartFFT: return QStringLiteral("ChartFFT");
    case TChartKind::ChartFFT2: return QStringLiteral("ChartFFT2");
    case TChartKind::ChartPhase: return QStringLiteral("ChartPhase");
    case TChartKind::ChartYT: return QStringLiteral("ChartYT");
    case TChartKind::Chart1: break;
    }
    return QStringLiteral("Chart1");
}

QString ChartKindTitle(TChartKind kind)
{
    switch (kind) {
    case TChartKind::AnalyserChart: return QStringLiteral("Duradir");
    case TChartKind::ChartFFT:
    case TChartKind::ChartFFT2: return QStringLiteral("Duradir - FFT");
    case TChartKind::ChartPhase: return QStringLiteral("Duradir - XY Mode");
    case TChartKind::ChartYT: return QStringLiteral("Duradir - yt");
    case TChartKind::Chart1: break;
    }
    return QStringLiteral("Active Viewer");
}

void SetupChart(TChartModel& chart, TChartKind kind)
{
    // Building into a local model means every kind starts from the model's defaults, not from what
    // the chart held.
    TChartModel c;
    switch (kind) {
    case TChartKind::AnalyserChart: {
        darkLook(c, ChartKindTitle(kind));
        manualAxis(c.LeftAxis(), -100, 100, 10, QStringLiteral("%Fs"));
        // The right axis repeats the left one's ±100 range with no fixed increment, so Series3 on
        // the right axis shares the left scale.
        manualAxis(c.RightAxis(), -100, 100, 0, QStringLiteral("%Fs"));
        manualAxis(c.BottomAxis(), 0, 24, 10, QStringLiteral("µs"));
        c.BottomAxis().SetDivisions(10); // a scope's screen: ten divisions at any size
        addSeries(c, TSeriesKind::FastLine, QStringLiteral("Series1"), QColor(0x80, 0xFF, 0xFF), 2);
        addSeries(c, TSeriesKind::FastLine, QStringLiteral("Series2"), Qt::yellow, 2).SetLineStyle(TLineStyle::Dash);
        addSeries(c, TSeriesKind::FastLine, QStringLiteral("Series3"), QColor(0x00, 0xFF, 0x80), 2)
            .SetVertAxis(TVertAxis::Right);
        addSeries(c, TSeriesKind::FastLine, QStringLiteral("Series4"), QColor(0xFF, 0x80, 0xFF), 2);
        break;
    }
    case TChartKind::ChartFFT:
    case TChartKind::ChartFFT2:
        darkLook(c, ChartKindTitle(kind));
        spectrumAxes(c);
        // ChartFFT gets two series; ChartFFT2 gets only the one named "LineSeries1".
        if (kind == TChartKind::ChartFFT)
            addSeries(c, TSeriesKind::Line, QStringLiteral("Series1"), QColor(0x80, 0xFF, 0xFF), 2);
        addSeries(c, TSeriesKind::Line,
                  kind == TChartKind::ChartFFT ? QStringLiteral("Series2") : QStringLiteral("LineSeries1"),
                  QColor(0x80, 0xFF, 0x80), 2);
        break;
    case TChartKind::ChartPhase: {
        darkLook(c, ChartKindTitle(kind));
        manualAxis(c.BottomAxis(), -100, 100, 0, QStringLiteral("CH1"));
        manualAxis(c.LeftAxis(), -100, 100, 0, QStringLiteral("CH2"));
        addSeries(c, TSeriesKind::FastLine, QStringLiteral("Series2"), kSilver, 4).SetTitle(QStringLiteral("Series_x"));
        addSeries(c, TSeriesKind::FastLine, QStringLiteral("Series3"), kSilver, 4).SetTitle(QStringLiteral("Series_y"));
        // The points series is added last, after the two cross-line series, so it is at index 2.
        TChartSeries& points = addSeries(c, TSeriesKind::Point, QStringLiteral("Series1"), QColor(0xFF, 0xFF, 0x80), 1);
        points.SetPointShape(TPointShape::Rectangle);
        points.SetPointSize(2, 2);
        break;
    }
    case TChartKind::ChartYT:
        darkLook(c, ChartKindTitle(kind));
        // The bottom title is a UI text looked up at run time; SecondsPerAxisUnit treats it as
        // seconds only if it is "s" or "Sec".
        c.BottomAxis().SetTitle(GetUIText(QStringLiteral("Sec"), 409));
        c.BottomAxis().SetWholeNumberLabels(true);
        c.LeftAxis().SetTitle(QStringLiteral("yt"));
        for (TChartSeries* s :
             {&addSeries(c, TSeriesKind::Line, QStringLiteral("Series1"), QColor(0x80, 0xFF, 0xFF), 2),
              &addSeries(c, TSeriesKind::Line, QStringLiteral("Series2"), QColor(0x00, 0xFF, 0x00), 2)}) {
            s->SetPointerVisible(true);
            s->SetPointShape(TPointShape::Rectangle);
            s->SetPointSize(5, 5);
        }
        break;
    // The viewer gets only its title and keeps the model's default look and axes.
    case TChartKind::Chart1: c.SetTitle(ChartKindTitle(kind)); break;
    }
    chart.AssignContent(std::move(c));
    chart.SetName(ChartKindName(kind));
}

TChart* CreateChart(TChartKind kind, QWidget* parent)
{
    // A non-null parent takes ownership of the widget under Qt's parent-child rules.
    auto* chart = new TChart(parent);
    SetupChart(chart->Model(), kind);
    chart->SetName(ChartKindName(kind));
    // Wheel zoom is on only for AnalyserChart.
    chart->SetWheelZoom(kind == TChartKind::AnalyserChart);
    if (kind == TChartKind::ChartFFT2)
        chart->setVisible(false);
    return chart;
}

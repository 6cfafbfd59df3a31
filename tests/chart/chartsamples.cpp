/*
 * Builds the sample charts shared by the chart tests, the fuzzer seeds and the benchmark. It lists
 * each chart kind and fills a chart, set up as its window does, with deterministic sine points.
 */
#include "chartsamples.h"

#include <cmath>

QList<TChartKind> AllChartKinds()
{
    return {TChartKind::AnalyserChart, TChartKind::ChartFFT, TChartKind::ChartFFT2,
            TChartKind::ChartPhase,    TChartKind::ChartYT,  TChartKind::Chart1};
}

void FillSampleChart(TChartModel& chart, TChartKind kind, int pointsPerSeries)
{
    SetupChart(chart, kind);
    if (kind == TChartKind::Chart1) {
        // The viewer starts empty; give it something a file could hold.
        TChartSeries& s = chart.AddSeries(TSeriesKind::Line, QStringLiteral("Series1"));
        s.SetSeriesColor(QColor(0x12, 0x34, 0x56, 0x78));
        s.SetLineStyle(TLineStyle::DashDot);
        s.SetPointShape(TPointShape::Triangle);
    }
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        TChartSeries& s = chart.Series(k);
        for (int i = 0; i < pointsPerSeries; ++i) {
            // FFT kinds space x by 5.859375 and the others by 0.125.
            const double x = kind == TChartKind::ChartFFT || kind == TChartKind::ChartFFT2 ? i * 5.859375 : i * 0.125;
            // Series k gets amplitude 80/(k+1) and phase k; for example, k=1 and i=2 give y =
            // 40·sin(1.1).
            s.AddXY(x, 80.0 * std::sin(0.05 * i + k) / (k + 1));
        }
    }
}

#pragma once
// Sample charts for the chart tests, the seed corpus of the chart file fuzzer
// and the benchmark: each window's chart with points in every series.

#include "chart/chartfactory.h"
#include "chart/chartmodel.h"

#include <QList>
#include <QString>

// Every kind of chart the windows create.
QList<TChartKind> AllChartKinds();

// Sets the chart up as its window does and gives every series
// pointsPerSeries points of a sine-like curve (deterministic).
void FillSampleChart(TChartModel& chart, TChartKind kind, int pointsPerSeries);

// The text of the EChartError that fn raises; empty when it raises none.
template <typename Fn> QString ChartErrorOf(Fn&& fn)
{
    try {
        fn();
    } catch (const EChartError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

#pragma once
// The charts of the program's windows as they start out: title, look, axes
// and series (kinds, names, colours, widths and order, which chart files
// keep).
//
//   AnalyserChart  scope        Series1 CH1, Series2 trigger level (dashed),
//                               Series3 CH2 (right axis), Series4 math;
//                               manual axes, the bottom one in ten
//                               divisions; wheel zoom
//   ChartFFT       FFT          Series1 CH1, Series2 CH2; logarithmic "Hz"
//   ChartFFT2      FFT, hidden  LineSeries1 CH2
//   ChartPhase     XY           Series2 "Series_x", Series3 "Series_y" (the
//                               cross lines), Series1 the points
//   ChartYT        yt logger    Series1 CH1, Series2 CH2; automatic axes
//   Chart1         viewer       no series until a file is loaded

#include "chartmodel.h"

#include <QString>

class QWidget;
class TChart;

enum class TChartKind { AnalyserChart, ChartFFT, ChartFFT2, ChartPhase, ChartYT, Chart1 };

// The chart's own name ("AnalyserChart", ...).
QString ChartKindName(TChartKind kind);

// The chart's own title ("Duradir", "Duradir - FFT", "Duradir - XY Mode",
// "Duradir - yt"; "Active Viewer"), which chart files keep.
QString ChartKindTitle(TChartKind kind);

// Replaces the model's content with the chart's starting content and gives
// it the chart's name.
void SetupChart(TChartModel& chart, TChartKind kind);

// A chart widget set up as SetupChart says, named after the chart (object
// name too); AnalyserChart zooms with the wheel, ChartFFT2 starts hidden.
TChart* CreateChart(TChartKind kind, QWidget* parent = nullptr);

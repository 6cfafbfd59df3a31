#pragma once
// What the viewer reads off a loaded chart, without a window: which series
// stand for CH1 and CH2, the level readouts, the shift step and which
// controls show; and the shift of a channel's trace.

#include "chart/chartmodel.h"

#include <QString>

// Series indices of the two channels in the viewer's chart; -1 where the
// chart has no such series. CH1 is the first series; CH2 is the third in a
// scope view (the second is the trigger line), else the second.
struct TViewerChannels {
    int ch1 = -1;
    int ch2 = -1;
};
TViewerChannels ViewerChannelSeries(int seriesCount, bool scopeView);

// The larger magnitude of a series' smallest and largest value (0 when it
// has no points).
double SeriesAmplitude(const TChartSeries& series);

// A readout number: one decimal and at most four significant digits in the
// user's locale (123.456 "123.5", 1234.56 "1235.0", 12.3456 "12.3"); a value
// that rounds to 10000 or more in magnitude in exponent form with four
// significant digits (12345.6 "1.235E+04"); "---" for a value that is no
// finite number.
QString ViewerReadoutNumber(double value);

// Everything the viewer shows after a chart was loaded.
struct TViewerReadout {
    bool hasSeries = false; // the chart holds at least one series
    bool logarithmic = false;
    TViewerChannels channels;
    bool showCH1 = false; // hide and spin buttons of CH1
    bool showCH2 = false;
    float shiftStep = 0.0f; // the larger channel amplitude / 50
    QString panel1;         // "CH1 Ymin=... Ymax=...": the values measured ("---" without any)
    QString panel2;         // "CH2 Ymin=... Ymax=..."; empty without a CH2 series
    QString panel3;         // the file's name without its folder
};
TViewerReadout ComputeViewerReadout(const TChartModel& chart, bool scopeView, bool xlogView, const QString& fileName);

// Moves a series' trace on screen by delta: adds it to the series' display
// offset, so that the values, the readouts and an export stay those
// measured (nothing for an index that names no series).
void ShiftViewerSeries(TChartModel& chart, int seriesIndex, double delta);

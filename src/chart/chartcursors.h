#pragma once
// Measuring cursors on a chart: two vertical cursors (X1, X2 on the bottom
// axis) and two horizontal ones (Y1, Y2 on the left axis, or the right one
// when the left is hidden), kept in axis values so that they stay on the
// signal through zooms. The chart widget owns one set (TChart::Cursors), lets
// the mouse drag them and keys place them, and draws them on screen and into
// its pictures; the readout arithmetic and text are pure functions here, for
// any window that shows them (the scope, the viewer, the FFT window).

#include "chartmodel.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QPainter;
struct TChartLayout;

enum class TCursorLine : int { X1 = 0, X2 = 1, Y1 = 2, Y2 = 3 };

struct TChartCursors {
    bool Visible = false;
    // Placed at least once (a first show puts them at a quarter and three
    // quarters of the plot).
    bool Placed = false;
    std::array<double, 2> X{0, 0}; // bottom-axis values
    std::array<double, 2> Y{0, 0}; // values of the vertical axis in use
    TCursorLine Active = TCursorLine::X1;
    // The vertical cursors' name on the chart: "t" (t1, t2), "f", "x".
    QString XName = QStringLiteral("t");
};

// The vertical axis the horizontal cursors read: the left one unless only
// the right one is shown.
TAxisId CursorVerticalAxis(const TChartModel& chart);

// Puts the cursors at a quarter and three quarters of the ranges the layout
// shows (on a logarithmic axis, of its decades).
void PlaceCursorsDefault(TChartCursors& c, const TChartLayout& layout, const TChartModel& chart);

// Moves one cursor by a number of pixels (right and up are positive) on the
// layout's scale.
void MoveCursorByPixels(TChartCursors& c, const TChartLayout& layout, const TChartModel& chart, TCursorLine line,
                        double pixels);
// The cursor line within `reach` pixels of a point of the plot, the nearest;
// none when no line is that near.
std::optional<TCursorLine> CursorLineNear(const TChartCursors& c, const TChartLayout& layout, const TChartModel& chart,
                                          QPointF point, double reach);
// Puts a cursor at the value under a pixel position.
void SetCursorToPixel(TChartCursors& c, const TChartLayout& layout, const TChartModel& chart, TCursorLine line,
                      QPointF point);

// Draws the cursor lines into the layout's plot area (clipped to it) with
// their names at the ends; the active line is drawn wider.
void PaintChartCursors(QPainter& p, const TChartLayout& layout, const TChartModel& chart, const TChartCursors& c);

// The colour of the cursor lines.
QColor ChartCursorColor();

// A series' value at x, by a straight line between the points around it
// (points in x order); none outside the points or where a neighbour is no
// finite number. A point exactly at x gives its own value.
std::optional<double> SeriesValueAt(const TChartSeries& s, double x);

// What the readout shows for one channel.
struct TCursorChannel {
    int Series = 0; // index in the chart
    QString Name;   // "CH1"
    QString Unit;   // "%Fs", "mVac", "dBV"
};

// The readout's figures.
struct TCursorReadout {
    double X1 = 0, X2 = 0, DeltaX = 0;   // in the bottom axis' unit
    std::optional<double> InverseDeltaX; // 1/dX in Hz when X is a time (none for dX = 0)
    double Y1 = 0, Y2 = 0, DeltaY = 0;   // in the vertical axis' unit
    struct TChannel {
        std::optional<double> V1, V2, Delta; // at X1, X2; V2 - V1 (dB: level ratio)
    };
    std::vector<TChannel> Channels;
};

// How the X axis and the values are read.
enum class TCursorXKind {
    Time,      // t1, t2, dt and 1/dt; values and their difference dV
    Frequency, // f1, f2, df in Hz; levels and their difference in dB
    Plain,     // x1, x2, dx in the axis' unit (an XY chart); values and dV
};

struct TCursorReadoutOptions {
    TCursorXKind XKind = TCursorXKind::Time;
    // Time: seconds per unit of the bottom axis (1e-6 for "µs").
    double SecondsPerXUnit = 1e-6;
    // Frequency: the values are levels in dB already, the difference is
    // V2 - V1; else it is 20 log10(V2 / V1).
    bool ValuesInDb = false;
    std::vector<TCursorChannel> Channels;
};

// Seconds per unit of a time axis titled "µs", "us", "ms", "s" or "Sec" (the
// yt logger's); 1e-6 for any other title.
double SecondsPerAxisUnit(const QString& axisTitle);
// Whether an axis title names one of those time units.
bool IsTimeAxisTitle(const QString& axisTitle);

// The unit an axis title names: the text in its last parentheses ("CH1
// (%Fs)" gives "%Fs"), else the whole title.
QString AxisTitleUnit(const QString& title);

TCursorReadout ComputeCursorReadout(const TChartModel& chart, const TChartCursors& c,
                                    const TCursorReadoutOptions& options);

// The readout as lines of text: the X cursors ("t1", "t2", "Δt", "1/Δt";
// "f1", "f2", "Δf"; or "x1", "x2", "Δx"), the Y cursors, then one line per
// channel that shows.
QString CursorReadoutText(const TChartModel& chart, const TCursorReadout& r, const TCursorReadoutOptions& options);

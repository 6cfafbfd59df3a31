#pragma once
// The traces a chart shows, as text a spreadsheet opens: one header line
// naming the columns with their units, then one row per point.
//
//   time_ms;CH1_%Fs;CH2_%Fs;CH1-CH2_%Fs
//   0;12,5;-3,25;15,75
//
// Numbers use the locale's decimal separator, written with as many digits
// as it takes to read the same value back. Columns are separated by ";"
// where the decimal separator is a comma, else by ",". A series that is
// shorter than the others leaves empty cells; a value that is no finite
// number (a silent FFT bin's level) is an empty cell too. The values are
// those measured: a series' display offset is not added. Series that share
// their x values share one x column; otherwise every series has an x column
// of its own in front of its values.

#include "chart/chartmodel.h"

#include <QChar>
#include <QList>
#include <QLocale>
#include <QString>

// Which series a chart's columns are, by the kind of chart.
enum class TChartCsvLayout {
    Plain, // the first two series are CH1 and CH2 (logger, FFT charts)
    Scope, // CH1, the trigger line (never exported), CH2, the math trace
    XY,    // two cross lines (the axes, not exported), then the points:
           // x is the bottom axis' channel, y the left axis' channel
};

// How the series of a chart are named.
struct TChartCsvRoles {
    TChartCsvLayout layout = TChartCsvLayout::Plain;
    QString mathLabel = QStringLiteral("Math");
};

// One exported series and its column names.
struct TChartCsvColumn {
    int series = -1;
    QString label;  // "CH1_%Fs": the channel and the unit of its axis
    QString xLabel; // the series' own x column, where x values are not shared
};

// The unit an axis title gives a channel: "CH1 (%Fs)", "CH1 (%Fs) RMS",
// "CH1 dBV / CH2 dBV", "Freq(Hz) CH1 / CH2" or a unit alone ("%Fs", "mVac");
// the unit of the title's first part that has one where no part names the
// channel; empty when the title names no unit ("yt", "CH1").
QString ChartCsvUnit(const QString& axisTitle, const QString& channel);

// The series a chart shows (active, with points; not the trigger line or
// the XY cross lines) in their order, with their column names.
QList<TChartCsvColumn> ChartCsvColumns(const TChartModel& chart, const TChartCsvRoles& roles);
// The x column's name: "time_ms", "frequency_Hz", the axis title, or "x".
QString ChartCsvXLabel(const TChartModel& chart);

// The column separator for a locale.
QChar ChartCsvSeparator(const QLocale& locale);

// The whole text; only the header line when the chart shows no series.
QString ChartCsvText(const TChartModel& chart, const TChartCsvRoles& roles, const QLocale& locale);

// Writes ChartCsvText in the user's locale (QLocale()) as UTF-8 to fileName,
// in full or not at all. Raises EChartError on failure.
void SaveChartCsvFile(const TChartModel& chart, const TChartCsvRoles& roles, const QString& fileName);

#pragma once
// The kinds of chart file the program writes and opens, their dialog filters
// (description and pattern pairs separated by vertical bars) and how the
// viewer shows each kind.

#include "chart/chartmodel.h"

#include <QString>

#include <optional>

enum class TChartFileKind { Scope = 0, Logger = 1, FFT = 2, XY = 3 };
inline constexpr int kChartFileKindCount = 4;

// Save (Scope).
inline constexpr const char* kScopeSaveFilter = "Duradir|*.qvs";
// Open: one entry per kind, in the order of TChartFileKind.
inline constexpr const char* kOpenFilter = "Scope (qvs)|*.qvs|Logger (qvy)|*.qvy|FFT (qvf)|*.qvf|XY (qvx)|*.qvx";
// Export of the scope chart as a picture: BMP first (the default), PNG.
inline constexpr const char* kPictureExportFilter = "BMP|*.bmp|PNG|*.png";
// Export of the traces shown as text for a spreadsheet.
inline constexpr const char* kCsvExportFilter = "CSV|*.csv";

// How the viewer shows a file opened as a kind.
struct TViewerMode {
    bool boScopeView = false; // CH2 is the third series (the second is the trigger line)
    bool boXlogView = false;  // logarithmic bottom axis
};
TViewerMode ViewerModeForKind(TChartFileKind kind);

// The kind of the Open filter's entry at a position (0-based); Scope for a
// position out of range.
TChartFileKind ChartFileKindAt(int filterIndex);

// The kind a file name's extension stands for: ".qvs" Scope, ".qvf" FFT
// (also "_2.qvf"), ".qvy" Logger, ".qvx" XY (in any letter case); none for
// any other extension or none.
std::optional<TChartFileKind> ChartFileKindOfExtension(const QString& fileName);
// The same, with XY (the plain view) for any other name.
TChartFileKind ChartFileKindOfName(const QString& fileName);
// The kind a chart shows by its content: the title each window gives its
// chart ("Duradir" Scope, "Duradir - FFT", "Duradir - yt", "Duradir - XY
// Mode"); XY, the plain view, for any other chart.
TChartFileKind ChartFileKindOfContent(const TChartModel& chart);
// The kind of a file named on the command line or handed over: its
// extension's, else that of its content, so that a chart file without one
// of the program's extensions opens as what it holds.
TChartFileKind ChartFileKindOfFile(const QString& fileName, const TChartModel& content);

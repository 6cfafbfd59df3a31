#pragma once
// The main window's file commands, Save (Scope), Open, Export as BMP,
// Clipboard and Export as CSV, and the steps they share with the viewer:
// a file dialog that remembers what was chosen in it, the picture export
// and the opening of a chart file in the viewer.
//
// Every command raises the chart component's error (EChartError) when a file
// cannot be read or written; the caller shows it in the default error box.
// Cancel in a dialog does nothing.

#include "chartfilekinds.h"
#include "core/notices.h"
#include "core/programstate.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TChart;
class TViewer1;

// One file dialog of a window: it starts in the program's dialog folder,
// proposes the name last chosen in it (a save dialog with the extension of
// the entry it starts on) and starts on the filter entry last chosen for
// the same filter; a save dialog asks before it replaces a file.
class TFileDialogMemory {
public:
    // filterPairs: description and pattern pairs ("BMP|*.bmp|PNG|*.png").
    FileDialogChoice Execute(QWidget* parent, FileDialogRequest::Kind kind, const QString& title,
                             const QString& filterPairs, const QString& defaultExtension, const QString& folder);
    // The position of the chosen entry in filterPairs (0-based), -1 when the
    // answer named none of them.
    static int FilterIndex(const QString& filterPairs, const QString& chosenEntry);

    QString LastName;

private:
    QHash<QString, QString> lastEntry_; // filter pairs -> entry last chosen
};

enum class TPictureFormat { Bmp, Png };

// The format a picture export writes: the one the file's extension names
// (".png", ".bmp"), else the one of the filter entry chosen (0 BMP, 1 PNG).
TPictureFormat PictureFormatFor(const QString& fileName, int filterIndex);

// The chart's picture at its size on screen as a BMP or PNG file, written in
// full or not at all. Raises EChartError.
void SaveChartPicture(const TChart& chart, const QString& fileName, TPictureFormat format);

// Opens a chart file in the viewer: translates the viewer, loads the file
// into its chart, sets its mode from the kind and its file name, and shows
// it (where it was last closed; an open viewer stays where it is). Without
// a kind the file's extension gives it, else the file's content
// (ChartFileKindOfFile). A file that cannot be read raises EChartError
// before anything of the viewer changed, so an open viewer stays as it was
// and a hidden one hidden.
void OpenChartInViewer(TViewer1& viewer, const QString& fileName, std::optional<TChartFileKind> kind);

class TMainFileCommands : public QObject {
    Q_OBJECT
public:
    // window: the main window (parent of the dialogs and of this object);
    // scopeChart: its AnalyserChart.
    TMainFileCommands(TProgramState& state, QWidget* window, TChart* scopeChart, TViewer1* viewer);

    // Save (Scope): the scope chart as shown, with its trigger line stored
    // hidden. Returns the file written; empty on Cancel.
    QString acSaveExecute();
    // Open: the file chosen, in the viewer, shown as the kind chosen in the
    // dialog's filter. Returns the file opened; empty on Cancel.
    QString acOpenExecute();
    // Export as BMP: the scope chart's picture as BMP, or PNG when that
    // filter entry is chosen or the name ends in ".png". Returns the file
    // written; empty on Cancel.
    QString acExportExecute();
    // Clipboard: the scope chart's picture, then "Copied to clipboard".
    void acClipboardExecute();
    // Export as CSV: the traces shown. Returns the file written; empty on
    // Cancel or when no trace is shown (a notice says so).
    QString acExportCsvExecute();

    // The kind chosen in the Open dialog the last time (Scope at first).
    TChartFileKind LastOpenKind() const { return lastOpenKind_; }

    // The math trace's column name in the CSV export ("CH1-CH2").
    std::function<QString()> MathTraceLabel;

    // The save dialog shared by Save and Export; the open dialog; the CSV
    // export's dialog.
    TFileDialogMemory SaveDialog;
    TFileDialogMemory OpenDialog;
    TFileDialogMemory CsvDialog;

private:
    TProgramState& state_;
    QWidget* window_;
    TChart* chart_;
    TViewer1* viewer_;
    TChartFileKind lastOpenKind_ = TChartFileKind::Scope;
};

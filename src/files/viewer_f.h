#pragma once
// The viewer window: shows a chart file opened from the main window, reads
// the two channels' levels off it, hides either channel's trace and shifts
// it up or down in steps. One viewer exists for the whole run; every Open
// loads into it.
//
// The channels are the chart's series by position (viewerlogic.h): CH1 the
// first, CH2 the third of a file opened as a scope file, else the second.
// Each time the window becomes active it reads the readouts, the shift step
// and which controls show afresh from the chart, so a shifted trace gives a
// new step the next time.

#include "chart/chartcursors.h"
#include "chartcsv.h"
#include "filecommands.h"
#include "ui/modulewindow.h"

#include <QString>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
class TChart;
class TCursorReadoutLabel;
class TSpinButtons;

class TViewer1 : public TModuleWindow {
    Q_OBJECT
public:
    explicit TViewer1(TProgramState& state, QWidget* parent = nullptr);

    TChart* Chart1 = nullptr;
    // "CH1" / "CH2" toggle buttons, pressed at start: each click toggles the
    // channel's trace.
    QToolButton* cbCH1Hide = nullptr;
    QToolButton* cbCH2Hide = nullptr;
    // Up/down arrows per channel; CH2's carries tag 1.
    TSpinButtons* RzSBCH1UpDown = nullptr;
    TSpinButtons* RzSBCH2UpDown = nullptr;
    // Three panels, 200, 200 and 100 pixels: CH1 levels, CH2 levels, file.
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel[3] = {};
    QMenu* File1 = nullptr;
    QAction* ExportClipboard1 = nullptr;
    QAction* ExportCsv1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    // "Cursors" (Ctrl+K): the chart's cursors and their readout under it.
    QAction* Cursors1 = nullptr;
    TCursorReadoutLabel* CursorReadout = nullptr;

    // Set by Open before the window is shown.
    bool boScopeView = false; // opened as a scope file
    bool boXlogView = false;  // opened as an FFT file: logarithmic bottom axis
    QString stFileName;       // full name of the file
    // The kind the file was opened as: names the columns of a CSV export.
    TChartFileKind FileKind = TChartFileKind::Scope;

    // The step of one arrow click, for both channels: the larger channel
    // amplitude / 50, found each time the window becomes active.
    float ViewerShiftStep = 0.0f;

    QString StatusText(int panel) const;
    // How the cursors' readout reads the chart loaded.
    TCursorReadoutOptions CursorOptions() const;

    // Reads mode, readouts, step and control visibility off the chart.
    void FormActivate();

    // Handlers of both spin buttons; the sender's tag selects the channel.
    void RzSBCH1UpDownUpLeftClick(QObject* sender);
    void RzSBCH1UpDownDownRightClick(QObject* sender);
    void cbCH1HideClick();
    void cbCH2HideClick();
    void ExportClipboard1Click();
    // Writes the traces shown as text for a spreadsheet; returns the file
    // written, empty on Cancel. Raises EChartError when the write fails.
    QString ExportCsv1Click();
    void Close1Click();
    void ZoomOut1Click();

    // The dialog of the CSV export (remembers the name last chosen).
    TFileDialogMemory CsvDialog;

protected:
    bool event(QEvent* e) override;
    void FormShow() override;

private:
    // The series of a channel (0 = CH1), -1 when the chart has none.
    int channelSeries(int channel) const;
    void shiftChannel(QObject* sender, double direction);
    void toggleChannel(int channel);
};

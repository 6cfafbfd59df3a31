#pragma once
// What every window beside the main window shares: it is made hidden at
// start-up and lives until the program ends; closing hides it and keeps its
// placement in the settings record; opening translates it, restores its
// placement and shows it; and the chart commands Save, Clipboard and ZoomOut
// over one chart, through the dialog and notice seams.

#include "core/programstate.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <functional>

class TChart;

// The settings-record fields a window keeps its placement in; a null field
// is not kept (the XY window keeps only its position).
struct TPlacementFields {
    std::int32_t* left = nullptr;
    std::int32_t* top = nullptr;
    std::int32_t* width = nullptr;
    std::int32_t* height = nullptr;
};

// One Save command: the dialog's title, filter (description and pattern
// pairs separated by vertical bars, "FFT|*.qvf") and default extension.
struct TChartSaveCommand {
    QString title;
    QString filter;
    QString defaultExtension;
};

class TModuleWindow : public QMainWindow {
    Q_OBJECT
public:
    TModuleWindow(TProgramState& state, const QString& objectName, QWidget* parent = nullptr);

    // How a window takes the program's look when it opens (installed by the
    // start-up; none by default: the application-wide style holds).
    static std::function<void(QWidget*)> ApplyWindowStyle;

    TProgramState& State;

    void SetPlacementFields(const TPlacementFields& fields) { placement_ = fields; }
    // The window never becomes smaller than this.
    void SetMinimumSizeRule(int width, int height);

    // Opens the window: translation, style, the stored placement (a stored
    // size of 0 keeps the window's own), then shows and raises it and runs
    // FormShow.
    void OpenWindow();
    // Writes the window's placement into the settings record (on close and
    // at the program's end): the frame's left and top (title bar and border
    // included), the inside's width and height.
    void StorePlacement();
    // Applies the stored placement: the frame's top left at the stored
    // left and top, moved onto the nearest screen when it lies off every
    // screen.
    void RestorePlacement();

    // The chart commands. SaveChart shows this window's own save dialog
    // (starting in the program's dialog folder, proposing the name last
    // chosen in it, never asking before replacing a file) and writes the
    // chart; it returns the file written, or an empty text on Cancel. A
    // failed write raises the chart component's error.
    QString SaveChart(TChart* chart, const TChartSaveCommand& command);
    // Copies the chart as a picture; a non-empty notice is then shown for
    // CopiedNoticeMs in the status bar of the chart's window (one made for
    // the message where the window has none; a box outside a main window).
    static void CopyChart(TChart* chart, const QString& notice);
    static constexpr int CopiedNoticeMs = 3000;
    static void ZoomOutChart(TChart* chart);

    // The name last chosen in this window's save dialog.
    QString LastSaveName() const { return lastSaveName_; }

protected:
    // Whether the window may close now (the yt logger refuses while it
    // logs). Called before it hides.
    virtual bool CanClose() { return true; }
    // Runs each time OpenWindow shows the window.
    virtual void FormShow() {}

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TPlacementFields placement_;
    int minimumWidth_ = 0;
    int minimumHeight_ = 0;
    QString lastSaveName_;
};

// "Duradir|*.qvs|Logger|*.qvy" as a Qt file-dialog filter
// ("Duradir (*.qvs);;Logger (*.qvy)").
QString QtFileFilter(const QString& pairs);

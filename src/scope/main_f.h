#pragma once
// The main window: the scope. It owns the scope engine (scopeengine.h) and
// shows what it emits; the menu bar, the chart and the panels are its own:
// the timebase strip under the chart, the trigger column right of it, the
// channel panel at the right edge, the device strip along the bottom and the
// status readouts. The panels write the engine's settings record; the
// window's handlers wire the panels to each other and to the chart.
//
// Files: main_f.cpp (construction and wiring), main_f_lifecycle.cpp (menu,
// creation, activation, the driver list, the end), main_f_device.cpp (driver
// and rate boxes, start and stop, a lost device), main_f_controls.cpp
// (timebase, trigger and channel handlers, units and calibration),
// main_f_display.cpp (a processed capture on the chart and in the readouts).

#include "core/programstate.h"
#include "scope/channelpanel.h"
#include "scope/devicestrip.h"
#include "scope/scopeengine.h"
#include "scope/statusreadouts.h"
#include "scope/timebasestrip.h"
#include "scope/triggercolumn.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QListWidget;
class QMenu;
class TChart;
class TMeasurementTable;
class TCursorReadoutLabel;
struct TraceResult;

class TFMAnalyzer : public QMainWindow {
    Q_OBJECT
public:
    // Lists every driver of the system and the signal simulator.
    explicit TFMAnalyzer(QWidget* parent = nullptr);
    // Lists the drivers given (tests, other start-ups). The settings reader,
    // when given, runs where the window's creation reads the settings file.
    using TSettingsReader = std::function<void(TFMAnalyzer&)>;
    explicit TFMAnalyzer(TDriverList drivers, QWidget* parent = nullptr);
    TFMAnalyzer(TDriverList drivers, TSettingsReader loadSettings, QWidget* parent = nullptr);
    // Lists the drivers a listing under way brings. The window is made at
    // once; the driver list, and the driver selection of the settings
    // reader, follow when the listing has ended.
    TFMAnalyzer(std::unique_ptr<TDriverListing> listing, TSettingsReader loadSettings, QWidget* parent = nullptr);
    ~TFMAnalyzer() override;

    static constexpr int MinimumWidth = 700;
    static constexpr int MinimumHeight = 400;

    // The program-wide values (readouts and calibration, the settings
    // record, the generator's last tone, the dialogs' folder).
    TProgramState State;
    // The audio host, the capture cycle and the per-capture processing.
    TScopeEngine Engine;

    // ===================================================================
    // The chart and the panels
    // ===================================================================
    TChart* AnalyserChart = nullptr;
    TTimebaseStrip* Timebase = nullptr;
    TTriggerColumn* Trigger = nullptr;
    TChannelPanel* Channels = nullptr;
    TDeviceStrip* Device = nullptr;
    TStatusReadouts* Status = nullptr;
    // The table of measurements under the chart ("Modules" > "Measurements"),
    // made when first shown (null before).
    TMeasurementTable* Measurements = nullptr;
    // The cursors' readout under the chart ("Modules" > "Cursors").
    TCursorReadoutLabel* CursorReadout = nullptr;

    // ===================================================================
    // Main menu; items whose windows do not exist yet are disabled.
    // ===================================================================
    QMenu* mnFile = nullptr;
    QAction* acSave = nullptr;
    QAction* acOpen = nullptr;
    QAction* acExport = nullptr;
    QAction* acClipboard = nullptr;
    QAction* acClose = nullptr; // "Close"
    QAction* acGenerator = nullptr;
    QMenu* mnModules = nullptr;
    QAction* acYT = nullptr;
    QAction* acXY = nullptr;
    QAction* acFFT = nullptr;
    QAction* acMeasurements = nullptr; // checked: the table shows
    QAction* acCursors = nullptr;      // checked: the chart's cursors show
    QMenu* mnMath = nullptr;
    QAction* CH1MCH2 = nullptr;
    QAction* CH2MCH1 = nullptr;
    QAction* CH1PCH2 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* ZoomOut = nullptr;
    QAction* acAutoset = nullptr; // "Autoset", Ctrl+A
    QMenu* mnRefresh = nullptr;
    QAction* acRefreshStandard = nullptr;
    QAction* acRefreshFast = nullptr;
    // "Style": the next style of the cycle (Style1), then each style by
    // name (the start-up adds those, the current one checked).
    QMenu* mnStyle = nullptr;
    QAction* acRefreshLive = nullptr;
    QAction* Style1 = nullptr;
    QMenu* mnHelp = nullptr;
    QAction* acHelp = nullptr;
    QAction* acInfo = nullptr;

    // The style and settings step of the first activation (the start-up
    // installs it).
    std::function<void()> OnFirstActivation;
    // The first activation of the window has run.
    bool MainWindowActivated = false;
    // Started without a settings file: Autoset runs once the settings have
    // settled (AutosetOnFirstSignal), on the first capture with a signal.
    bool NoSettingsFile = false;
    bool AutosetOnFirstSignal = false;
    // No driver could be listed: the program ends once its loop runs.
    bool EndRequested = false;
    // How the window asks the program to end (tests replace it).
    static std::function<void()> ProgramEnd;
    // How long the status bar says that a choice fell back.
    static constexpr int RoutingNoteMs = 15000;
    // The chart's axis titles from the channels' inputs and units; the
    // choice kept for the driver.
    void ShowChannelTitles();
    // A choice of inputs or outputs that is not on the device fell back:
    // the boxes show the defaults and the status bar says so.
    void ShowRoutingFellBack(bool inputs, bool outputs);

    // ===================================================================
    // Life of the window (main_f_lifecycle.cpp)
    // ===================================================================
    void FormCreate(const TSettingsReader& loadSettings = {});
    void FormActivate();
    void FormResize();
    void FormDestroy();
    // The folder the program lies in (its language file is there).
    static QString ProgramFolder();
    static QString DefaultDialogFolder();

    // "Refresh": the pause between a capture and the next.
    void SetRefresh(TRefreshMode mode);
    TRefreshMode Refresh() const;

    // The driver list is still being made (the window was made with a
    // listing under way), or it has come and what waits for it waits for
    // the window's first drawing: no driver is selected yet.
    bool DriverListPending() const;
    // Runs step at once when the driver list is there, otherwise once it
    // has come (after the window's first drawing when it is on screen then),
    // in the order asked. A step given a key replaces the step waiting under
    // that key (in its place).
    void WhenDriversListed(std::function<void()> step, const QString& key = {});
    // Waits for the driver list (the box about to open, a caller that needs
    // it now); the waiting steps have run when it returns.
    void WaitForDriverList();

    // The panels' settings as one record, handed to the engine. Runs on
    // every change of a panel; a caller that changed controls with their
    // signals blocked runs it itself.
    void SettingsChanged();

    // The text of a status bar panel (0 .. 5), whole even where the panel
    // shows it shortened.
    QString StatusText(int panel) const;
    // A passing message in the status bar, over the readouts for ms
    // milliseconds (a confirmation that needs no box).
    void ShowStatusMessage(const QString& text, int ms);
    static constexpr int StatusMessageMs = 5000;

    // Whom each processed capture is handed to (the module windows, through
    // the start-up's wiring). Not owned.
    void AddFrameSink(TFrameSink* sink) { Engine.AddFrameSink(sink); }

    // ===================================================================
    // The device strip and the trigger channel (main_f_device.cpp)
    // ===================================================================
    void DriverComboChange();
    // The driver box is about to open its list.
    void DriverComboDropDown();
    void cbSampletateChange();
    void CHannelboxChange();
    void StartStopScope(bool start);
    void rzBtStartScopeClick();
    void acStartScopeExecute();
    void Bt_CPClick();
    void asiozeigecontrol();
    void acCloseExecute();
    // One-line forwards to the engine's capture cycle.
    void Timer1Timer() { Engine.Timer1Timer(); }
    void TimerParameterTimer() { Engine.TimerParameterTimer(); }
    void TimerDeviceRetryTimer() { Engine.TimerDeviceRetryTimer(); }
    // The device went away while the scope ran and the scope waits for it
    // (button down, "Stop"; a click ends the wait).
    bool WaitingForDevice() const { return Engine.WaitingForDevice(); }

    // ===================================================================
    // Timebase, trigger, channels, units (main_f_controls.cpp)
    // ===================================================================
    // The timebase's screen time; sets the time axis' step.
    float ScreenSeconds();
    void tbTimeBaseChange();
    void cbTimeBaseChange();
    void sbAutoXAchseClick();
    void sbTriggerPlusClick(QObject* sender);
    void BBTriggerCH1Click();
    void BBTriggerCH2Click();
    void sbTriggerAutoSetLevelClick();
    void buX1OnClick();
    void buX2OnClick();
    void trX1OffsetChange();
    void trX2OffsetChange();
    // Handlers of both channel columns, by channel index (0 = CH1).
    void sbX1NullOffsetClick(int channel);
    void cbX1UnitChange(int channel);
    void lvX1Click(int channel);
    void sbCalculatemVCH1Click(int channel);
    void CH1PCH2Click(QObject* sender);
    void Clear1Click();
    void cbOversamplingModeClick();
    void ZoomOutExecute();
    // Autoset (main_f_autoset.cpp): from the capture shown, the timebase,
    // each channel's range and offset and the trigger. False when neither
    // channel has a signal (nothing changes); a silent channel stays as it
    // is, and the status bar says so.
    // quiet: no status-bar note when no channel has a signal (the first
    // start's Autoset waits for one without saying so each capture).
    bool AutosetClick(bool quiet = false);
    float ApplyUnitScale(int UnitIndex, std::uint8_t Channel);
    void FillRangeList(QListWidget* list, float FullScale);

    // ===================================================================
    // What the engine emits, shown (main_f_display.cpp)
    // ===================================================================
    // A processed capture: level lights, heartbeat, Hi-Res box, traces,
    // trigger panel and status bar.
    void ShowFrame(TScopeFrame& frame);
    void DrawScopeTraces(TraceResult& r, int triggerChannel);

signals:
    // The channels' inputs or the generator's outputs changed (a driver
    // selected, a choice made, fallen back or followed); the axis titles
    // show them already.
    void ChannelTitlesChanged();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void InitWindow(std::unique_ptr<TDriverListing> listing, const TSettingsReader& loadSettings);
    void BuildPanels();
    void BuildMainMenu();
    void WirePanels();
    void WireEngine();
    void BBTriggerClick(int channel);
    MathTrace SelectedMath() const;
    void DriverListArrived();
    void RunListedSteps();
    void ApplySampleRateBox();
    void DeselectBoxes();
    void ShowScopeStopped();
    void ShowDeviceLost(bool waiting);
    // The trace grey, the level lights and trigger panel without figures.
    void ShowNoDeviceData();

    // What waits for the driver list: steps in order with their keys, whether
    // they have been let go, and whether the window has been drawn once.
    struct TDriverListWait {
        std::vector<std::pair<QString, std::function<void()>>> Steps;
        bool Listed = false;
        bool Drawn = false;
    };
    TDriverListWait driverList_;
    // The samples of the capture shown (Autoset reads them).
    std::size_t shownCaptureLength_ = 0;
};

#pragma once
// The main window: the scope.

#include "acquisition/asiohost.h"
#include "acquisition/capturecycle.h"
#include "acquisition/wakeup.h"
#include "core/framesink.h"
#include "core/programstate.h"
#include "scope/frameprocessor.h"
#include "scope/tracebuilder.h"
#include "scope/units.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class TChannelColumn;
class QFrame;
class QLineEdit;
class QListWidget;
class QMenu;
class QSlider;
class QToolButton;
class TChart;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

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
    ~TFMAnalyzer() override;

    // ===================================================================
    // Layout (main_f_setup.cpp builds the frame). The central widget holds
    // paScopeArea above the bottom strip paBottomStrip. paScopeArea's row
    // layScopeArea ends with paRightColumn (186 pixels), whose column
    // layRightColumn ends with the Hi-Res box and CHannelbox; the chart,
    // the trigger column and the channel columns go in front of them.
    // ===================================================================
    QWidget* paScopeArea = nullptr;
    QHBoxLayout* layScopeArea = nullptr;
    QWidget* paRightColumn = nullptr;
    QVBoxLayout* layRightColumn = nullptr;
    QWidget* paBottomStrip = nullptr;

    // ===================================================================
    // Life of the window (main_f_lifecycle.cpp)
    // ===================================================================
    static constexpr int MinimumWidth = 700;
    static constexpr int MinimumHeight = 400;
    // Main menu; items whose windows do not exist yet are disabled.
    QMenu* mnFile = nullptr;
    QMenu* mnModules = nullptr;
    QAction* Style1 = nullptr;
    QMenu* mnHelp = nullptr;
    QAction* acSave = nullptr;
    QAction* acOpen = nullptr;
    QAction* acExport = nullptr;
    QAction* acClipboard = nullptr;
    QAction* acGenerator = nullptr;
    QAction* acYT = nullptr;
    QAction* acXY = nullptr;
    QAction* acFFT = nullptr;
    QAction* acHelp = nullptr;
    QMenu* mnRefresh = nullptr;
    QAction* acRefreshStandard = nullptr;
    QAction* acRefreshFast = nullptr;
    // The pause between a capture and the next: Timer1's interval.
    static constexpr int RefreshStandardMs = 100;
    static constexpr int RefreshFastMs = 15;
    void SetRefreshFast(bool fast);
    bool RefreshFast() const;
    QAction* acInfo = nullptr;
    // The program-wide values; the names below are its parts under the
    // names the program uses.
    TProgramState State;
    std::array<TmVCalData, 2>& ChannelReadout = State.ChannelReadout;
    TIniData& tinidata = State.tinidata;
    // Starting folder of the file dialogs, set at the first activation.
    QString& DialogFolder = State.DialogFolder;
    // The style and settings step of the first activation (the start-up
    // installs it).
    std::function<void()> OnFirstActivation;
    // A driver the settings file named that is not there today: written back
    // at the end unless the user chooses another driver meanwhile.
    QString StoredDriverName;
    // No driver could be listed: the program ends once its loop runs.
    bool EndRequested = false;
    // How the window asks the program to end (tests replace it).
    static std::function<void()> ProgramEnd;

    void FormCreate();
    void FormActivate();
    void FormResize();
    void FormDestroy();
    // The folder the program lies in (its language file is there).
    static QString ProgramFolder();
    static QString DefaultDialogFolder();

    // ===================================================================
    // Scope: chart, timebase, trigger, channel columns, units and the
    // per-capture processing (main_f_scope.cpp)
    // ===================================================================
    TChart* AnalyserChart = nullptr;
    QLabel* lbTime = nullptr;
    QComboBox* cbTimeBase = nullptr;
    QToolButton* sbAutoXAchse = nullptr;
    QSlider* tbTimeBase = nullptr;
    QLabel* lbTrigger = nullptr;
    QSlider* tbTriggerLEvel = nullptr;
    QToolButton* sbTriggerPlus = nullptr;
    QToolButton* sbTriggerMinus = nullptr;
    QToolButton* sbTriggerAutoSetLevel = nullptr;
    QLabel* paTriggerOk = nullptr;
    // The two channel columns, CH1 first; the names below are their controls.
    std::array<TChannelColumn*, 2> Columns = {nullptr, nullptr};
    QFrame* paCH1 = nullptr;
    QFrame* paCH2 = nullptr;
    QToolButton* buX1On = nullptr;
    QToolButton* buX2On = nullptr;
    QSlider* trX1Offset = nullptr;
    QSlider* trX2Offset = nullptr;
    QComboBox* cbX1Unit = nullptr;
    QComboBox* cbX2Unit = nullptr;
    QListWidget* lvX1 = nullptr;
    QListWidget* lvX2 = nullptr;
    QLineEdit* edKalYmVCH1 = nullptr;
    QLineEdit* edKalYmVCH2 = nullptr;
    QToolButton* sbX1NullOffset = nullptr;
    QToolButton* sbX2NullOffset = nullptr;
    QToolButton* sbCalculatemVCH1 = nullptr;
    QToolButton* sbCalculatemVCH2 = nullptr;
    QToolButton* BBTriggerCH1 = nullptr;
    QToolButton* BBTriggerCH2 = nullptr;
    QMenu* mnMath = nullptr;
    QAction* CH1MCH2 = nullptr;
    QAction* CH2MCH1 = nullptr;
    QAction* CH1PCH2 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* ZoomOut = nullptr;
    QLabel* StatusPanel[6] = {};

    // The first activation of the window has run.
    bool MainWindowActivated = false;

    // The text of a status bar panel (0 .. 5), whole even where the panel
    // shows it shortened.
    QString StatusText(int panel) const;

    // The per-capture work: the pure part and its working copies.
    TFrameProcessor Frames;
    std::array<TFloatArray, 2>& ScopeSignal = Frames.ScopeSignal;
    // Whom each processed capture is handed to (the module windows, through
    // the start-up's wiring). Not owned.
    void AddFrameSink(TFrameSink* sink);

    float ScreenSeconds();
    // One ready capture: snapshot the controls, process, show, hand on.
    void ProcessCapture();
    // The controls the processing reads, as a plain record.
    TFrameInput FrameInputFromControls();
    // Shows a processed capture: level lights, heartbeat, Hi-Res box,
    // traces, trigger panel and status bar.
    void ShowFrame(TFrameResult& frame);
    void DrawScopeTraces(TraceResult& r);
    float ApplyUnitScale(int UnitIndex, std::uint8_t Channel);
    void FillRangeList(QListWidget* list, float FullScale);
    // Whether a frame sink wants spectra (the FFT window is open).
    bool FFTVisible() const;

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

    // ===================================================================
    // Audio host and capture cycle (main_f_setup.cpp)
    // ===================================================================
    std::unique_ptr<TASIOHost> asiohost;
    // The capture cycle and the tone generator; the names below are its
    // parts under their program-wide names.
    TCaptureCycle Capture;
    std::array<TArrInput, 2>& InputCapture = Capture.InputCapture;
    std::atomic<std::uint8_t>& CaptureState = Capture.CaptureState;
    std::uint16_t& CaptureBufferIndex = Capture.CaptureBufferIndex;
    std::atomic<std::int32_t>& BuffersPerCapture = Capture.BuffersPerCapture;
    TSingleBlock& GeneratorBlock = Capture.GeneratorBlock;
    std::atomic<bool>& GeneratorOn = Capture.GeneratorOn;
    std::atomic<float>& GeneratorGain = Capture.GeneratorGain;
    TASIOGeneratorTone& FSine = Capture.FSine;

    // The trigger channel and the channel of the Hi-Res view: 0 = CH1,
    // 1 = CH2, never anything else.
    std::int32_t fChannelNr = 0;
    // The driver or the sample rate changed; PrepareCapture applies the rate.
    bool SampleRatePending = false;
    // The heartbeat ProgressBar1 shows: ProcessCapture counts it, each start
    // sets it to 0.
    int HeartbeatCounter = 0;

    // The generator window as the capture preparation reads it; the start-up
    // installs the window's own. Without it the tone is off, the display
    // shows "1000" and no level handler runs.
    struct TGeneratorHooks {
        std::function<bool()> ButtonDown = [] { return false; };                    // buSine is down
        std::function<QString()> DisplayText = [] { return QStringLiteral("1000"); }; // rzLEDFrequenz's text
        std::function<void()> LevelChange;                                           // tbNoiseVolChange
    };
    TGeneratorHooks Generator;

    // Bottom strip
    QLabel* lbLevel = nullptr;
    QLabel* paLevelCH1 = nullptr;
    QLabel* paLevelCH2 = nullptr;
    QLabel* Label2 = nullptr;
    // Chosen from its list, never typed into; the list is read again from
    // the system each time it opens while the scope is stopped.
    QComboBox* DriverCombo = nullptr;
    QLabel* lb_channel = nullptr;
    // A rate chosen from the list or set by the program applies at once; a
    // typed one on Enter or when the box loses focus.
    QComboBox* cbSampletate = nullptr;
    QLabel* lbASIOBufferSize = nullptr;
    QPushButton* Bt_CP = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* rzBtStartScope = nullptr;
    // Under the CH1 and CH2 buttons of the channel columns.
    QLabel* lbCH1AudioInterfaceEingang = nullptr;
    QLabel* lbCH2AudioInterfaceEingang = nullptr;
    // Right column, below the channel columns.
    QCheckBox* cbOversamplingMode = nullptr;
    QComboBox* CHannelbox = nullptr; // chosen from its list, never typed into

    QAction* acStartScope = nullptr; // Ctrl+M
    QAction* acClose = nullptr;      // File, "Close"

    QTimer* Timer1 = nullptr;         // 100 ms, one-shot, armed by the capture cycle
    QTimer* TimerParameter = nullptr; // 250 ms, capture sizing
    // One-shot: the next try to start again on a lost device. The waits grow
    // 1 s, 2 s, 4 s, ... up to 10 s; they go on growing when the device is
    // lost again within 5 s of starting again by itself.
    QTimer* TimerDeviceRetry = nullptr;
    static constexpr int DeviceRetryFirstMs = 1000;
    static constexpr int DeviceRetryMaximumMs = 10000;

    // Handlers of the interface setup
    void DriverComboChange();
    // The driver box is about to open its list.
    void DriverComboDropDown();
    double SetSampleRate(bool& success);
    void cbSampletateChange();
    void CHannelboxChange();
    void StartStopScope(bool start);
    void rzBtStartScopeClick();
    void acStartScopeExecute();
    void Bt_CPClick();
    void asiozeigecontrol();
    void acCloseExecute();

    // The capture cycle
    void AsioHostBufferSwitch32(TASIOHost& sender, const TASIOBufferSwitch& buffers) noexcept;
    void Timer1Timer();
    void TimerParameterTimer();
    bool PrepareCapture();
    void TimerDeviceRetryTimer();

    // The device went away while the scope ran and the scope waits for it
    // (button down, "Stop"; a click ends the wait).
    bool WaitingForDevice() const { return waitingForDevice_; }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildMainMenu();
    void CreateScopeControls();
    void BBTriggerClick(int channel);
    MathTrace SelectedMath() const;
    void SetupAcquisition(TDriverList drivers);
    QWidget* BuildBottomStrip();
    void BuildRightColumn();
    void SetDriverControlsEnabled(bool enabled);
    bool StartCapture();
    void ApplySampleRateBox();
    void ShowRatePosition(int position);
    QString OfferedRatesText() const;
    void ShowScopeStopped();
    void AudioDeviceLost();
    void EndDeviceWait();
    void ShowDeviceLost(bool waiting);
    void ClearDeviceLost();
    int TriggerChannelFromBox() const;

    std::unique_ptr<TCrossThreadWakeUp> wakeTimer1_;
    TSettingsReader loadSettings_;
    std::vector<TFrameSink*> frameSinks_;
    // The rate text the sample-rate box last applied.
    QString appliedRateText_;
    // Set while the scope waits for its lost device; ended by any start or
    // stop of the user, and by a driver, rate or panel change.
    bool waitingForDevice_ = false;
    // The status bar and the trigger panel tell of a lost device.
    bool deviceLostShown_ = false;
    int retryDelayMs_ = DeviceRetryFirstMs;
    // Runs from the last start the scope made by itself.
    QElapsedTimer sinceAutoRestart_;
};

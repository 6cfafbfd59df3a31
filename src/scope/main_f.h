#pragma once
// The main window: the scope.

#include "acquisition/asiohost.h"
#include "acquisition/capturecycle.h"
#include "acquisition/wakeup.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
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
    // Lists the drivers given (tests, other start-ups).
    explicit TFMAnalyzer(TDriverList drivers, QWidget* parent = nullptr);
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
    // Timebase (main_f.cpp)
    // ===================================================================
    // Time across the whole screen for the selected timebase.
    float ScreenSeconds();

    // ===================================================================
    // Audio host and capture cycle (main_f_setup.cpp)
    // ===================================================================
    std::unique_ptr<TASIOHost> asiohost;
    // The capture cycle and the tone generator; the names below are its
    // parts under their program-wide names.
    TCaptureCycle Capture;
    std::array<TArrInput, 2>& InputCapture = Capture.InputCapture;
    std::array<TFloatArray, 2>& ScopeSignal = Capture.ScopeSignal;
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

    // The generator window's state as the capture preparation reads it. The
    // generator window keeps these up to date; until it exists the tone is
    // off, the display shows "1000" and no level handler runs.
    bool GeneratorButtonDown = false;                             // buSine is down
    QString GeneratorDisplayText = QStringLiteral("1000");        // rzLEDFrequenz's text
    std::function<void()> GeneratorLevelChange;                   // tbNoiseVolChange

    // Bottom strip
    QLabel* lbLevel = nullptr;
    QLabel* paLevelCH1 = nullptr;
    QLabel* paLevelCH2 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* DriverCombo = nullptr;
    QLabel* lb_channel = nullptr;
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
    QComboBox* CHannelbox = nullptr;

    QAction* acStartScope = nullptr; // Ctrl+M
    QAction* acClose = nullptr;      // File, "Close"

    QTimer* Timer1 = nullptr;         // 100 ms, one-shot, armed by the capture cycle
    QTimer* TimerParameter = nullptr; // 250 ms, capture sizing
    QTimer* TimerDeviceRetry = nullptr; // 1 s, starts again once a lost device is back

    // Handlers of the interface setup
    void DriverComboChange();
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

private:
    void SetupAcquisition(TDriverList drivers);
    QWidget* BuildBottomStrip();
    void BuildRightColumn();
    void SetDriverControlsEnabled(bool enabled);
    void ShowScopeStopped();
    void AudioDeviceLost();
    void TimerDeviceRetryTimer();
    int TriggerChannelFromBox() const;

    std::unique_ptr<TCrossThreadWakeUp> wakeTimer1_;
    // Set when the scope stopped because its device went away and has not
    // been started or stopped by the user since.
    bool restartWhenBack_ = false;
    QElapsedTimer sinceAutoRestart_;
};

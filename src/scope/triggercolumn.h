#pragma once
// The trigger column right of the chart: the level bar, the slope buttons
// "+" and "-", "Auto", the mode ("Auto", "Normal", "Single") with the button
// that arms "Single" again, the pre-trigger position, the hysteresis, the
// holdoff, and the panel that shows whether the trigger found its event.

#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
struct TScopeSettings;

class TTriggerColumn : public QWidget {
    Q_OBJECT
public:
    explicit TTriggerColumn(QWidget* parent = nullptr);

    QLabel* lbTrigger = nullptr;
    QSlider* tbTriggerLEvel = nullptr;     // position p is the level -p/10
    QToolButton* sbTriggerPlus = nullptr;  // rising
    QToolButton* sbTriggerMinus = nullptr; // falling
    QToolButton* sbTriggerAutoSetLevel = nullptr;
    QLabel* paTriggerOk = nullptr;            // lime: found, red: not, yellow: free-running, silver: no device
    QComboBox* cbTriggerMode = nullptr;       // "Auto", "Normal", "Single" (TriggerMode's order)
    QToolButton* sbTriggerArm = nullptr;      // arms "Single" (choosing it when another mode is on)
    QComboBox* cbTriggerPosition = nullptr;   // the trigger point: 0, 10, 50 or 90 % of the screen
    QComboBox* cbTriggerHysteresis = nullptr; // "Off", "Auto" or a band in %Fs
    QComboBox* cbTriggerHoldoff = nullptr;    // milliseconds

    // The entries of the boxes, as stored in the settings file.
    static constexpr int PreTriggerPercents[4] = {0, 10, 50, 90};
    static constexpr float HysteresisValues[7] = {0.0f, -1.0f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f}; // -1: "Auto"
    static constexpr float HoldoffValues[8] = {0.0f, 0.1f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f};
    // Stored values onto the boxes (the nearest entry; a mode outside the
    // three is "Normal"), without SettingsChanged.
    void SetMode(int mode);
    void SetPreTrigger(int percent);
    void SetHysteresis(float percentFs);
    void SetHoldoff(float milliseconds);
    int Mode() const;
    int PreTrigger() const;
    float Hysteresis() const;
    float Holdoff() const;

    // The slope and the level.
    void WriteSettings(TScopeSettings& settings) const;
    // The panel's colour for a capture: whether the trigger found its event,
    // or drew free-running ("Auto").
    void ShowFound(bool found, bool freeRun = false);
    // The boxes' entries in the language in effect.
    void TranslateItems();
    // The panel without a device.
    void ShowNoDevice();

signals:
    // The slope or the level changed (also when the program changed it).
    void SettingsChanged();
    // "Arm" was pressed.
    void ArmSingle();
};

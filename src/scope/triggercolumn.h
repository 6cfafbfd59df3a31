#pragma once
// The trigger column right of the chart: the level bar, the slope buttons
// "+" and "-", "Auto" and the panel that shows whether the trigger found its
// event.

#include <QWidget>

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
    QLabel* paTriggerOk = nullptr; // lime: found, red: not, silver: no device

    // The slope and the level.
    void WriteSettings(TScopeSettings& settings) const;
    // The panel's colour for a capture: whether the trigger found its event.
    void ShowFound(bool found);
    // The panel without a device.
    void ShowNoDevice();

signals:
    // The slope or the level changed (also when the program changed it).
    void SettingsChanged();
};

#pragma once
// The timebase strip under the chart: "Time", the timebase box, "Auto",
// "Autoset" and the bar that follows the box.

#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
struct TScopeSettings;

class TTimebaseStrip : public QWidget {
    Q_OBJECT
public:
    explicit TTimebaseStrip(QWidget* parent = nullptr);

    QLabel* lbTime = nullptr;
    QComboBox* cbTimeBase = nullptr; // "5us/div" .. "10ms/div"
    QToolButton* sbAutoXAchse = nullptr;
    QToolButton* sbAutoset = nullptr; // the timebase, ranges, offsets and trigger from the capture
    QSlider* tbTimeBase = nullptr;    // the box's position

    // The timebase chosen.
    void WriteSettings(TScopeSettings& settings) const;
    // The box and the bar, shown (or hidden while Hi-Res replaces them).
    void ShowTimebase(bool visible);

signals:
    // The timebase changed (also when the program changed it).
    void SettingsChanged();
};

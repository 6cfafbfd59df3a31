#pragma once
// The timebase strip under the chart: "Time", the timebase box, "Auto",
// "Autoset" and the bar that follows the box.

#include <QWidget>

#include <functional>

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

    // Shows a notice about a step of the timebase once the click or drag on
    // the bar that made it has ended (at once, through the event loop, when
    // the mouse is not on the bar). A box shown while the button is still
    // down would take the release from the bar, which then steps on and on.
    // While one notice waits or shows, further ones are dropped.
    void NoticeAfterStep(std::function<void()> show);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWaitingNotice();
    bool barPressed_ = false;
    bool noticeShowing_ = false;
    std::function<void()> waitingNotice_;

signals:
    // The timebase changed (also when the program changed it).
    void SettingsChanged();
};

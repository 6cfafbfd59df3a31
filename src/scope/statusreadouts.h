#pragma once
// The status readouts: the panels of the main window's status bar. Panel 0
// says whether the trigger found its event ("Ok", "Signal/Trigger!"), 4 and
// 5 hold the readings of CH1 and CH2; 1 and 2 stay empty, 3 is hidden. While
// the device is lost they say so instead.

#include <QFont>
#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

// A panel's text as it fits into `width` pixels: in the panel's font, or in
// a smaller one down to four fifths of it; where even that is too narrow,
// the words that fit followed by an ellipsis. A number is shown whole or
// not at all ("f=1000Hz" never becomes "f=100…").
struct TFittedText {
    QFont font;
    QString text;
};
TFittedText FitStatusText(const QString& text, const QFont& font, int width);

class TStatusReadouts : public QObject {
    Q_OBJECT
public:
    // Puts its panels into the bar.
    explicit TStatusReadouts(QStatusBar* bar);

    QLabel* StatusPanel[6] = {};

    // A panel's text (0 .. 5), whole even where the panel shows it
    // shortened.
    QString Text(int panel) const;
    // Panel 0 for a capture: "Ok", "Auto" (free-running) or
    // "Signal/Trigger!". A panel keeps a text it already shows unpainted.
    void ShowFound(bool found, bool freeRun = false);
    // Panel 4 + channel.
    void ShowReadout(int channel, const QString& text);
    // No stale figures: the readouts say what happened until the scope runs
    // again; cause as the tooltip.
    void ShowDeviceLost(bool waiting, const QString& cause);
    // The same for a start that failed: the scope is stopped.
    void ShowDeviceFailed(const QString& cause);
    // The panels' texts are grey while no device delivers (lost or failed).
    bool Dimmed() const { return dimmed_; }
    // As at a fresh start, until the first capture writes its readouts (when
    // the device-lost texts show).
    void ClearDeviceLost();

private:
    void showNoDevice(const QString& state, const QString& what, const QString& cause, const QString& next);
    void setDimmed(bool dimmed);
    bool deviceLostShown_ = false;
    bool dimmed_ = false;
};

#pragma once
// One channel's column at the right edge of the scope: on button, input
// box (the device's inputs by name), offset bar, unit box, range list, calibration field, "0" and "=",
// and its trigger button. The channel panel holds two; the main window
// handles them by index. The controls carry the program's names as their
// object names (buX1On, trX1Offset, cbX1Unit, lvX1, edKalYmVCH1,
// sbX1NullOffset, sbCalculatemVCH1, BBTriggerCH1; the column paCH1).

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QToolButton;

class TChannelColumn : public QFrame {
    Q_OBJECT
public:
    // index 0 is CH1, 1 is CH2; inputName is the box of the channel's input,
    // which the column takes into its layout.
    TChannelColumn(int index, QComboBox* inputName, QWidget* parent = nullptr);

    const int Index;
    QToolButton* On = nullptr; // "CH1" / "CH2": shows the trace
    QComboBox* InputName = nullptr; // the input the channel shows
    QSlider* Offset = nullptr;        // position p is the offset -p/10
    QComboBox* Unit = nullptr;        // "%Fs", "mVac"
    QListWidget* Ranges = nullptr;    // the six ranges; Tag = remembered row
    QLineEdit* Calibration = nullptr; // calibration voltage (mV RMS)
    QLabel* CalibrationUnit = nullptr; // "mV", inside the field's right end
    QToolButton* Zero = nullptr;      // "0": offset to the centre
    QToolButton* Calculate = nullptr; // "=": calibrate
    QToolButton* Trigger = nullptr;   // trigger on this channel
};

// A tool button of the scope's kind (text, optionally a toggle).
QToolButton* ScopeSpeedButton(const QString& text, QWidget* parent, bool checkable = false);

// A vertical track bar whose minimum is at the top.
QSlider* ScopeVerticalBar(QWidget* parent, int minimum, int maximum, int position);

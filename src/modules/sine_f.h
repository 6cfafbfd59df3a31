#pragma once
// The generator window: a sine tone of a chosen frequency and level on one
// output of the interface or a pair (by default the first two) while the
// scope runs. The window makes no samples:
// it sets the capture cycle's tone generator, on/off switch and gain, which
// the buffer-switch handler reads on the driver's thread.

#include "ui/modulewindow.h"

#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;
class QEvent;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class TCaptureCycle;
class TLEDDisplay;
class TSpinButtons;

class TSine1 : public TModuleWindow {
    Q_OBJECT
public:
    TSine1(TProgramState& state, TCaptureCycle& capture, QWidget* parent = nullptr);
    ~TSine1() override;

    // The window's size; its border is fixed.
    static constexpr int FormWidth = 230;
    static constexpr int FormHeight = 272;
    // The gap between the main window's frame and this one's.
    static constexpr int BesideGap = 8;

    // Top to bottom in one column.
    TLEDDisplay* rzLEDFrequenz = nullptr; // frequency display and entry
    QLabel* lbHz = nullptr;               // the display's unit, on its right
    TSpinButtons* RzSpinButtons1 = nullptr;
    QSlider* tbNoiseVol = nullptr; // level, -60 .. 0 dB
    // On/off; down is on. Its face says which: grey "OFF", green "PLAYING"
    // while the scope runs, amber "ON" (the tone waits for the scope) while
    // it is stopped; the level below.
    QPushButton* buSine = nullptr;
    // The outputs the tone plays on: cbOutput1 one of the device's, and
    // cbOutput2 a second one or "-" (none).
    QComboBox* cbOutput1 = nullptr;
    QComboBox* cbOutput2 = nullptr;

    // The device's outputs by name and the chosen ones (none: the first
    // two), without running the boxes' handler.
    void ListOutputs(const QStringList& outputs, const QStringList& chosen);
    // The outputs the boxes name (one or two).
    QStringList ChosenOutputs() const;
    // The user chose other outputs (installed by the start-up).
    std::function<void(const QStringList&)> OutputsChosen;

    // What the on/off button shows.
    enum class TToneState { Off, Playing, Waiting };
    TToneState ToneState() const;

    // The main window's sample-rate box, as text (installed by the start-up;
    // none: the rate reads as no number).
    std::function<QString()> SampleRateText;
    // Whether the scope runs, so that the tone really sounds (installed by
    // the start-up; none: taken as running).
    std::function<bool()> ScopeRunning;

    // Frequency entry mode: entered and left by clicks on the display, left
    // by Enter (accepting) and Esc.
    bool EntryMode() const { return entryMode_; }

    // The frequency and level of the settings, once the main window has read
    // them: the display shows the frequency and the track bar takes the
    // level (its change handler runs), so that the gain in use is the stored
    // one from the start.
    void TakeStoredSettings();
    // Opening from the main window: placed beside it (not stored), the
    // display and the track bar from the settings, then shown.
    void OpenBeside(const QWidget& mainWindow);
    // Where the window's frame goes beside the main window's frame on a
    // screen's free area: right of it at its top, else left of it, else
    // below, else above; where none of these fits, at the screen's right
    // edge (over the main window's controls, never its chart's middle).
    static QPoint BesidePosition(const QRect& mainFrame, const QSize& frameSize, const QRect& screen);
    // Brings the on/off button's face and caption up to date.
    void UpdateSineButton();

    // Handlers
    void rzLEDFrequenzClick();
    void RzSpinButtons1DownLeftClick();
    void RzSpinButtons1UpRightClick();
    void tbNoiseVolChange();
    void buSineClick();
    void FormActivate();
    void FormClose();
    // A key released anywhere in the window, by its virtual-key code.
    void FormKeyUp(int key);
    // One spin step.
    void StepFrequency(bool up);
    // One key of the frequency entry (only in entry mode).
    void EditFrequencyKey(int key);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetEntryMode(bool on);
    void AcceptEntry();
    // Shows f, keeps it as the frequency text and plays it.
    void SetFrequency(int f);

    TCaptureCycle& capture_;
    QTimer* stateWatch_ = nullptr; // the scope's start and stop reach the button
    bool entryMode_ = false;
    QPointer<QObject> keyPreview_;
};

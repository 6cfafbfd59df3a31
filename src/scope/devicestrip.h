#pragma once
// The device strip along the bottom: the level lights, the audio interface
// (driver) box, the sample-rate box, the driver's settings button with the
// buffer size above it, and "Start" with the heartbeat bar above it.

#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
struct TScopeSettings;

// "Start" and "Stop" in the interface's language (the start buttons).
QString StartText();
QString StopText();

class TDeviceStrip : public QWidget {
    Q_OBJECT
public:
    explicit TDeviceStrip(QWidget* parent = nullptr);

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
    QProgressBar* ProgressBar1 = nullptr; // the heartbeat
    QPushButton* rzBtStartScope = nullptr;
    QAction* acStartScope = nullptr; // Ctrl+M

    // The rate text the sample-rate box last applied.
    QString AppliedRateText;
    // The one rate the selected driver runs at (JACK: the server's), 0 when
    // it offers several.
    double DriverOnlyRate = 0;
    // A driver the settings file named that is not there today: written back
    // at the end unless the user chooses another driver meanwhile.
    QString StoredDriverName;
    // The driver the settings file named when it was last read: written
    // back by an end that comes before the driver list.
    QString LoadedDriverName;

    // The rate asked for: the box's entry (0 for text that names none).
    void WriteSettings(TScopeSettings& settings) const;
    // Shows an entry of the sample-rate box, without running its handler.
    void ShowRatePosition(int position);
    // Shows DriverOnlyRate when the driver has one rate only (whatever a
    // stored setting put into the box).
    void ShowOnlyRate();
    // The entry whose text the box shows (-1: typed text that is none).
    int SelectedRatePosition() const;
    // The driver box, the rate box and the driver's settings button.
    void SetDriverControlsEnabled(bool enabled);
    void ShowBufferSize(int size, int minimum, int maximum);
    // The level lights for the peaks of a capture (full scale 1.0).
    void ShowLevels(float ch1, float ch2);
    // The heartbeat bar at value (0 .. 100), drawn with the window's next
    // picture rather than at once.
    void ShowHeartbeat(int value);
    // The level lights without a device.
    void ShowNoDevice();

signals:
    // The sample-rate box's text changed (also when the program changed it).
    void SettingsChanged();
    // The driver box is about to open its list.
    void DriverListOpening();
};

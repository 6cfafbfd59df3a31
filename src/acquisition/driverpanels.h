#pragma once
// The drivers' settings panels are dialogs, which this layer does not build:
// a driver's ControlPanel hands what its panel shows to the panels installed
// here and keeps what comes back. The user interface installs them
// (ui/driverpanels.h; the application object does so at start). While none
// are installed a driver's panel shows nothing and changes nothing.

#include "acquisition/signalsimulator.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// What a device's buffer-size panel shows.
struct TBufferSizePanel {
    QString DriverName;
    // The size asked for at the next opening (DriverBufferMinimum ..
    // DriverBufferMaximum).
    int Requested = DriverBufferDefault;
    // The JACK server decides the size: shown, not changeable.
    bool ServerSets = false;
    // The size in use, 0 while the device is closed.
    int Current = 0;
};

class TDriverPanels {
public:
    virtual ~TDriverPanels() = default;
    // The signal simulator's panel, modal over parent: the settings the user
    // accepted, nothing on Cancel.
    virtual std::optional<TSimulatorSettings> SimulatorPanel(const QString& driverName, const QStringList& inputNames,
                                                             const TSimulatorSettings& settings, QWidget* parent) = 0;
    // A device's buffer-size panel, modal over parent: the size the user
    // accepted, nothing on Cancel (and always nothing where the server sets
    // the size).
    virtual std::optional<int> BufferSizePanel(const TBufferSizePanel& panel, QWidget* parent) = 0;
};

// Installs the panels (null: none).
void SetDriverPanels(TDriverPanels* panels);
TDriverPanels* DriverPanels();

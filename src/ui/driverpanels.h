#pragma once
// The drivers' settings panels as dialogs (the seam is
// acquisition/driverpanels.h): the signal simulator's panel
// (ui/simulatorpanel.h) and a device's buffer-size panel.

#include "acquisition/driverpanels.h"

#include <QDialog>

class QSpinBox;

// A device's buffer size, in samples; under JACK shown but not changeable.
class TBufferSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TBufferSizeDialog(const TBufferSizePanel& panel, QWidget* parent = nullptr);

    QSpinBox* edBufferSize = nullptr;
};

class TWidgetDriverPanels : public TDriverPanels {
public:
    std::optional<TSimulatorSettings> SimulatorPanel(const QString& driverName, const QStringList& inputNames,
                                                     const TSimulatorSettings& settings, QWidget* parent) override;
    std::optional<int> BufferSizePanel(const TBufferSizePanel& panel, QWidget* parent) override;
};

// Makes these dialogs the drivers' panels.
void InstallWidgetDriverPanels();

#pragma once
// The signal simulator's control panel: the buffer size, the noise, and per
// input the test signal (sine, square, triangle or off; frequency; level in
// dBFS; phase) and whether the output of the same number is looped back.

#include "acquisition/signalsimulator.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

class TSimulatorPanel : public QDialog {
    Q_OBJECT
public:
    TSimulatorPanel(const QString& driverName, const QStringList& inputNames, const TSimulatorSettings& settings,
                    QWidget* parent = nullptr);

    // The settings as the dialog shows them.
    TSimulatorSettings Result() const;

    QSpinBox* edBufferSize = nullptr;
    QDoubleSpinBox* edNoise = nullptr;
    struct InputRow {
        QComboBox* cbWave = nullptr;
        QDoubleSpinBox* edFrequency = nullptr;
        QDoubleSpinBox* edLevel = nullptr;
        QDoubleSpinBox* edPhase = nullptr;
        QCheckBox* cbLoopback = nullptr;
    };
    std::vector<InputRow> Inputs;
    // The device under test in one input's loop-back.
    struct DeviceRow {
        QComboBox* cbInput = nullptr;
        QComboBox* cbFilter = nullptr; // Off, Low-pass, High-pass, Band-pass
        QDoubleSpinBox* edCorner = nullptr;
        QDoubleSpinBox* edQ = nullptr;
        QDoubleSpinBox* edHarmonic2 = nullptr;
        QDoubleSpinBox* edHarmonic3 = nullptr;
    };
    DeviceRow Device;
};

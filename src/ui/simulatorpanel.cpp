#include "ui/simulatorpanel.h"

#include "ui/buffersizebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Positions in the signal box.
constexpr TSimWave Waves[] = {TSimWave::Sine, TSimWave::Square, TSimWave::Triangle, TSimWave::Off, TSimWave::Noise};

QDoubleSpinBox* NumberBox(double lo, double hi, int decimals, const QString& suffix, double value)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(lo, hi);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

} // namespace

TSimulatorPanel::TSimulatorPanel(const QString& driverName, const QStringList& inputNames,
                                 const TSimulatorSettings& settings, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(driverName);
    setObjectName(QStringLiteral("SimulatorPanel"));
    auto* layout = new QVBoxLayout(this);

    auto* general = new QFormLayout;
    edBufferSize = NewBufferSizeBox(settings.BufferSize);
    general->addRow(QStringLiteral("Buffer size:"), edBufferSize);
    edNoise = NumberBox(SimNoiseOff, 0.0, 1, QStringLiteral(" dBFS"), settings.NoiseDb);
    edNoise->setObjectName(QStringLiteral("edNoise"));
    edNoise->setSpecialValueText(QStringLiteral("Off"));
    general->addRow(QStringLiteral("Noise:"), edNoise);
    layout->addLayout(general);

    // The inputs two side by side, so that four fit a small screen.
    auto* inputsGrid = new QGridLayout;
    layout->addLayout(inputsGrid);
    for (int k = 0; k < inputNames.size(); ++k) {
        const TSimulatorInput in =
            k < static_cast<int>(settings.Inputs.size()) ? settings.Inputs[static_cast<size_t>(k)] : TSimulatorInput{};
        auto* group = new QGroupBox(inputNames[k]);
        auto* form = new QFormLayout(group);
        InputRow row;
        row.cbWave = new QComboBox;
        row.cbWave->addItems(
            {QStringLiteral("Sine"), QStringLiteral("Square"), QStringLiteral("Triangle"), QStringLiteral("Off"),
             QStringLiteral("Noise")});
        for (int i = 0; i < 5; ++i)
            if (Waves[i] == in.Wave)
                row.cbWave->setCurrentIndex(i);
        row.edFrequency = NumberBox(SimFrequencyMinimum, SimFrequencyMaximum, 1, QStringLiteral(" Hz"), in.Frequency);
        row.edLevel = NumberBox(SimLevelMinimum, 0.0, 1, QStringLiteral(" dBFS"), in.LevelDb);
        row.edPhase = NumberBox(-360.0, 360.0, 1, QStringLiteral(" °"), in.PhaseDeg);
        row.cbLoopback = new QCheckBox(QStringLiteral("Add output %1 (loopback)").arg(k + 1));
        row.cbLoopback->setChecked(in.Loopback);
        form->addRow(QStringLiteral("Signal:"), row.cbWave);
        form->addRow(QStringLiteral("Frequency:"), row.edFrequency);
        form->addRow(QStringLiteral("Level:"), row.edLevel);
        form->addRow(QStringLiteral("Phase:"), row.edPhase);
        form->addRow(row.cbLoopback);
        inputsGrid->addWidget(group, k / 2, k % 2);
        Inputs.push_back(row);
    }

    auto* note = new QLabel(QStringLiteral("A new buffer size takes effect at the next start."));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (CheckBufferSizeBox(edBufferSize))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TSimulatorSettings TSimulatorPanel::Result() const
{
    TSimulatorSettings s;
    s.BufferSize = edBufferSize->value();
    s.NoiseDb = edNoise->value();
    for (const InputRow& row : Inputs) {
        TSimulatorInput in;
        in.Wave = Waves[std::clamp(row.cbWave->currentIndex(), 0, 4)];
        in.Frequency = row.edFrequency->value();
        in.LevelDb = row.edLevel->value();
        in.PhaseDeg = row.edPhase->value();
        in.Loopback = row.cbLoopback->isChecked();
        s.Inputs.push_back(in);
    }
    return s;
}

/*
 * Builds the simulator's settings dialog from a TSimulatorSettings and reads it back with Result.
 * The constructor makes one group per input name, fills it from settings.Inputs at the same index,
 * and keeps its editors in Inputs; the device group's editors go into Device. Result reads those
 * same editors, so it holds one input per name given, not per input in the settings passed in. OK
 * closes the dialog only when CheckBufferSizeBox passes.
 */
#include "ui/simulatorpanel.h"

#include "ui/buffersizebox.h"

#include "core/uitext.h"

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

// The range and the decimals are set before the value, so the value is clamped to the new range
// and rounded to the new decimals rather than to QDoubleSpinBox's default 0 to 99.99; a level of
// -120 set first would be raised to 0.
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
    general->addRow(GetUIText(QStringLiteral("Buffer size:"), 501), edBufferSize);
    edNoise = NumberBox(SimNoiseOff, 0.0, 1, QStringLiteral(" dBFS"), settings.NoiseDb);
    edNoise->setObjectName(QStringLiteral("edNoise"));
    // The special text shows whenever the box stands at its minimum, SimNoiseOff, so the lowest
    // noise value reads as this word.
    edNoise->setSpecialValueText(GetUIText(QStringLiteral("Off"), 503));
    general->addRow(GetUIText(QStringLiteral("Noise:"), 502), edNoise);
    layout->addLayout(general);

    // The inputs two side by side, so that four fit a small screen.
    auto* inputsGrid = new QGridLayout;
    layout->addLayout(inputsGrid);
    for (int k = 0; k < inputNames.size(); ++k) {
        // An input with no entry in the settings takes TSimulatorInput's defaults; settings
        // entries beyond the names get no group and are dropped by Result.
        const TSimulatorInput in =
            k < static_cast<int>(settings.Inputs.size()) ? settings.Inputs[static_cast<size_t>(k)] : TSimulatorInput{};
        auto* group = new QGroupBox(inputNames[k]);
        auto* form = new QFormLayout(group);
        InputRow row;
        row.cbWave = new QComboBox;
        // The labels follow the order of Waves, entry i naming Waves[i]; adding or reordering a
        // signal means changing both, the 5 in the loop below and the 4 in Result's clamp.
        row.cbWave->addItems(
            {GetUIText(QStringLiteral("Sine"), 504), GetUIText(QStringLiteral("Square"), 505),
             GetUIText(QStringLiteral("Triangle"), 506), GetUIText(QStringLiteral("Off"), 503),
             GetUIText(QStringLiteral("Noise"), 708)});
        // A wave not found in Waves leaves the combo on its first entry, Sine.
        for (int i = 0; i < 5; ++i)
            if (Waves[i] == in.Wave)
                row.cbWave->setCurrentIndex(i);
        row.edFrequency = NumberBox(SimFrequencyMinimum, SimFrequencyMaximum, 1, QStringLiteral(" Hz"), in.Frequency);
        row.edLevel = NumberBox(SimLevelMinimum, 0.0, 1, QStringLiteral(" dBFS"), in.LevelDb);
        row.edPhase = NumberBox(-360.0, 360.0, 1, QStringLiteral(" °"), in.PhaseDeg);
        // %1 is the 1-based input number and is filled in after the lookup, so a translated text
        // has to keep its %1.
        row.cbLoopback = new QCheckBox(GetUIText(QStringLiteral("Add output %1 (loopback)"), 511).arg(k + 1));
        row.cbLoopback->setChecked(in.Loopback);
        form->addRow(GetUIText(QStringLiteral("Signal:"), 507), row.cbWave);
        form->addRow(GetUIText(QStringLiteral("Frequency:"), 508), row.edFrequency);
        form->addRow(GetUIText(QStringLiteral("Level:"), 509), row.edLevel);
        form->addRow(GetUIText(QStringLiteral("Phase:"), 510), row.edPhase);
        form->addRow(row.cbLoopback);
        // Two groups per row: inputs 0 and 1 fill row 0, and input 2 starts row 1 in column 0.
        inputsGrid->addWidget(group, k / 2, k % 2);
        Inputs.push_back(row);
    }

    {
        const TSimulatedDeviceSettings& d = settings.Device;
        auto* group = new QGroupBox(GetUIText(QStringLiteral("Device under test (in a loop-back)"), 831));
        group->setObjectName(QStringLiteral("gbDevice"));
        auto* form = new QFormLayout(group);
        Device.cbInput = new QComboBox;
        Device.cbInput->addItems(inputNames);
        // An out-of-range input is pulled into the list, for example 5 with four names becomes 3;
        // with no names the bound is 0 and the combo stays empty.
        Device.cbInput->setCurrentIndex(std::clamp(d.Input, 0, std::max<int>(0, int(inputNames.size()) - 1)));
        Device.cbFilter = new QComboBox;
        Device.cbFilter->addItems({GetUIText(QStringLiteral("Off"), 503),
                                   GetUIText(QStringLiteral("Low-pass (1st order)"), 832),
                                   GetUIText(QStringLiteral("High-pass (1st order)"), 833),
                                   GetUIText(QStringLiteral("Band-pass (2nd order)"), 834)});
        // Result turns the index back into TDeviceFilter with the same cast, so the order of these
        // entries has to match the enum's values 0 to 3.
        Device.cbFilter->setCurrentIndex(std::clamp(int(d.Filter), 0, 3));
        Device.edCorner = NumberBox(DeviceCornerMinimum, DeviceCornerMaximum, 1, QStringLiteral(" Hz"), d.CornerHz);
        Device.edQ = NumberBox(DeviceQMinimum, DeviceQMaximum, 2, QString(), d.Q);
        Device.edHarmonic2 = NumberBox(0.0, DeviceHarmonicMaximum, 3, QStringLiteral(" %"), d.Harmonic2Percent);
        Device.edHarmonic3 = NumberBox(0.0, DeviceHarmonicMaximum, 3, QStringLiteral(" %"), d.Harmonic3Percent);
        form->addRow(GetUIText(QStringLiteral("Between output and input:"), 835), Device.cbInput);
        form->addRow(GetUIText(QStringLiteral("Filter:"), 836), Device.cbFilter);
        form->addRow(GetUIText(QStringLiteral("Corner / centre:"), 837), Device.edCorner);
        form->addRow(GetUIText(QStringLiteral("Q (band-pass):"), 838), Device.edQ);
        form->addRow(GetUIText(QStringLiteral("2nd harmonic:"), 839), Device.edHarmonic2);
        form->addRow(GetUIText(QStringLiteral("3rd harmonic:"), 840), Device.edHarmonic3);
        layout->addWidget(group);
    }

    auto* note = new QLabel(GetUIText(QStringLiteral("A new buffer size takes effect at the next start."), 512));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // When the buffer size check fails, the dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (CheckBufferSizeBox(edBufferSize))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Reads the editors as they stand, so it can be called at any time, even after Cancel.
TSimulatorSettings TSimulatorPanel::Result() const
{
    TSimulatorSettings s;
    s.BufferSize = edBufferSize->value();
    s.NoiseDb = edNoise->value();
    for (const InputRow& row : Inputs) {
        TSimulatorInput in;
        // The clamp maps an index of -1, which means no selection, to Sine.
        in.Wave = Waves[std::clamp(row.cbWave->currentIndex(), 0, 4)];
        in.Frequency = row.edFrequency->value();
        in.LevelDb = row.edLevel->value();
        in.PhaseDeg = row.edPhase->value();
        in.Loopback = row.cbLoopback->isChecked();
        s.Inputs.push_back(in);
    }
    // An empty input combo, which happens when no names were given, yields -1 here.
    s.Device.Input = Device.cbInput->currentIndex();
    s.Device.Filter = TDeviceFilter(std::clamp(Device.cbFilter->currentIndex(), 0, 3));
    s.Device.CornerHz = Device.edCorner->value();
    s.Device.Q = Device.edQ->value();
    s.Device.Harmonic2Percent = Device.edHarmonic2->value();
    s.Device.Harmonic3Percent = Device.edHarmonic3->value();
    return s;
}

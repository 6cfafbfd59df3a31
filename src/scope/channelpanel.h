#pragma once
// The channel panel at the right edge: the two channel columns (CH1, CH2),
// each with the box of its input, the Hi-Res box and the trigger channel's
// box below them.

#include "acquisition/routing.h"
#include "scope/channelcolumn.h"

#include <QMap>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QToolButton;
struct TScopeSettings;

class TChannelPanel : public QWidget {
    Q_OBJECT
public:
    explicit TChannelPanel(QWidget* parent = nullptr);

    // CH1 first.
    std::array<TChannelColumn*, 2> Columns = {nullptr, nullptr};
    // "Hi-Res CH<n>": enabled once the trigger channel reaches 2 kHz.
    QCheckBox* cbOversamplingMode = nullptr;
    // The trigger channel's input, chosen from its list, never typed into.
    QComboBox* CHannelbox = nullptr;

    // The columns' controls under the program's names.
    QFrame* paCH1() const { return Columns[0]; }
    QFrame* paCH2() const { return Columns[1]; }
    QToolButton* buX1On() const { return Columns[0]->On; }
    QToolButton* buX2On() const { return Columns[1]->On; }
    QComboBox* lbCH1AudioInterfaceEingang() const { return Columns[0]->InputName; }
    QComboBox* lbCH2AudioInterfaceEingang() const { return Columns[1]->InputName; }
    QSlider* trX1Offset() const { return Columns[0]->Offset; }
    QSlider* trX2Offset() const { return Columns[1]->Offset; }
    QComboBox* cbX1Unit() const { return Columns[0]->Unit; }
    QComboBox* cbX2Unit() const { return Columns[1]->Unit; }
    QListWidget* lvX1() const { return Columns[0]->Ranges; }
    QListWidget* lvX2() const { return Columns[1]->Ranges; }
    QLineEdit* edKalYmVCH1() const { return Columns[0]->Calibration; }
    QLineEdit* edKalYmVCH2() const { return Columns[1]->Calibration; }
    QToolButton* sbX1NullOffset() const { return Columns[0]->Zero; }
    QToolButton* sbX2NullOffset() const { return Columns[1]->Zero; }
    QToolButton* sbCalculatemVCH1() const { return Columns[0]->Calculate; }
    QToolButton* sbCalculatemVCH2() const { return Columns[1]->Calculate; }
    QToolButton* BBTriggerCH1() const { return Columns[0]->Trigger; }
    QToolButton* BBTriggerCH2() const { return Columns[1]->Trigger; }

    // Which channels show, their offsets, Hi-Res, the trigger channel the
    // box names (text that names no entry keeps the one the record holds)
    // and the inputs chosen (by name; none while no driver has listed its
    // inputs).
    void WriteSettings(TScopeSettings& settings) const;
    // The trigger channel for the box's entry; current when it names none.
    int TriggerChannelFromBox(int current) const;
    // The driver's inputs (names) as both channels' input boxes' lists, the
    // routing's inputs chosen in them (a name the list lacks is added: a
    // JACK port that is not there now; empty: the channel's own input), and
    // the trigger channel box's entries, without running their handlers.
    void ListInputs(const QStringList& inputs, const TRouting& routing = {});
    // Chooses the inputs anew (a source followed under a new name).
    void ShowRouting(const TRouting& routing);
    // The inputs the boxes show, by name.
    std::array<QString, 2> ChosenInputs() const;
    // "CH1" on the channel's own input (the first for CH1, the second for
    // CH2), else "CH1 (In 5)".
    QString ChannelLabel(int channel) const;
    // The chart axis' title of a channel: "CH1 (%Fs)", "CH1 (In 5) (%Fs)".
    QString AxisTitle(int channel) const;
    // The input's name alone ("" without a driver).
    QString InputText(int channel) const;

    // The choice as the settings file keeps it: the boxes' names, but none
    // for a channel on its own input and for the tone on the first two
    // outputs (a driver on its defaults leaves no keys).
    TRouting RoutingToKeep() const;
    // The choice per driver name, as the settings file keeps it; the
    // selected driver's is kept up to date with the boxes.
    QMap<QString, TRouting> StoredRoutings;
    // The driver whose inputs the boxes list.
    QString DriverName;
    // The selected driver's outputs, and the generator's choice of them
    // (kept in StoredRoutings too; none: the first two).
    QStringList Outputs;
    QStringList ChosenOutputs;

signals:
    // A channel shows or hides, an offset, Hi-Res or the trigger channel's
    // box changed (also when the program changed them).
    void SettingsChanged();
    // The user chose another input for a channel.
    void InputChosen();

private:
    void ListTriggerChannels();
};

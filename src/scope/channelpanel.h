#pragma once
// The channel panel at the right edge: the two channel columns (CH1, CH2),
// the Hi-Res box and the trigger channel's box below them.

#include "scope/channelcolumn.h"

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
    QLabel* lbCH1AudioInterfaceEingang() const { return Columns[0]->InputName; }
    QLabel* lbCH2AudioInterfaceEingang() const { return Columns[1]->InputName; }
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

    // Which channels show, their offsets, Hi-Res, and the trigger channel
    // the box names (text that names no entry keeps the one the record
    // holds; a later input than the second triggers on the second).
    void WriteSettings(TScopeSettings& settings) const;
    // The trigger channel for the box's entry; current when it names none.
    int TriggerChannelFromBox(int current) const;
    // The driver's inputs (names) as the trigger channel box's list,
    // without running its handler.
    void ListInputs(const QStringList& inputs);

signals:
    // A channel shows or hides, an offset, Hi-Res or the trigger channel's
    // box changed (also when the program changed them).
    void SettingsChanged();
};

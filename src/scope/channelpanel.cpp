/*
 * Builds the panel holding both channel columns, the Hi-Res box and the trigger channel box, and
 * carries values between these controls and the settings record. The constructor makes each
 * channel's input box and hands it to its column, then connects the shown controls' changes to
 * SettingsChanged. The main window fills the input boxes through ListInputs or ShowRouting, and
 * both rebuild the trigger channel box from the inputs now chosen. WriteSettings and RoutingToKeep
 * read the controls back. The input and trigger boxes are refilled under signal blockers, so
 * refilling them emits nothing.
 */
#include "channelpanel.h"

#include "core/uitext.h"
#include "scope/dropdownbox.h"
#include "scope/scopesettings.h"
#include "scope/units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QAbstractItemView>

#include <algorithm>

TChannelPanel::TChannelPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paRightColumn"));
    setFixedWidth(186);

    TElidedNameBox* inputs[2] = {};
    for (int ch = 0; ch < 2; ++ch) {
        inputs[ch] = new TElidedNameBox;
        inputs[ch]->setToolTip(ch == 0 ? GetUIText(QStringLiteral("Input of CH1"), 703)
                                       : GetUIText(QStringLiteral("Input of CH2"), 704));
        inputs[ch]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        inputs[ch]->setMinimumContentsLength(2);
        QFont small = inputs[ch]->font();
        // The input boxes use a font at 80 % of their default size.
        small.setPointSizeF(small.pointSizeF() * 0.8);
        inputs[ch]->setFont(small);
        inputs[ch]->setObjectName(ch == 0 ? QStringLiteral("lbCH1AudioInterfaceEingang")
                                          : QStringLiteral("lbCH2AudioInterfaceEingang"));
    }
    cbOversamplingMode = new QCheckBox(QStringLiteral("Hi-Res"));
    cbOversamplingMode->setObjectName(QStringLiteral("cbOversamplingMode"));
    CHannelbox = new TDropDownBox;
    CHannelbox->setObjectName(QStringLiteral("CHannelbox"));
    for (int ch = 0; ch < 2; ++ch)
        Columns[ch] = new TChannelColumn(ch, inputs[ch], this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* channels = new QHBoxLayout;
    channels->setSpacing(0);
    channels->addWidget(Columns[0]);
    channels->addWidget(Columns[1]);
    column->addLayout(channels, 1);
    column->addWidget(cbOversamplingMode);
    column->addWidget(CHannelbox);

    // Only these controls are connected to SettingsChanged here; the range list and the
    // calibration field are not.
    for (const TChannelColumn* c : Columns) {
        connect(c->On, &QToolButton::toggled, this, &TChannelPanel::SettingsChanged);
        connect(c->Offset, &QSlider::valueChanged, this, &TChannelPanel::SettingsChanged);
        connect(c->Unit, &QComboBox::currentIndexChanged, this, &TChannelPanel::SettingsChanged);
    }
    connect(cbOversamplingMode, &QCheckBox::toggled, this, &TChannelPanel::SettingsChanged);
    connect(CHannelbox, &QComboBox::currentTextChanged, this, &TChannelPanel::SettingsChanged);
    for (const TChannelColumn* c : Columns)
        connect(c->InputName, &QComboBox::activated, this, [this] {
            ListTriggerChannels();
            emit InputChosen();
            emit SettingsChanged();
        });
}

int TChannelPanel::TriggerChannelFromBox(int current) const
{
    // One entry per channel; text that names no entry leaves the channel as
    // it was.
    const int position = CHannelbox->findText(CHannelbox->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (position < 0)
        return current;
    return position >= 1 ? 1 : 0;
}

void TChannelPanel::WriteSettings(TScopeSettings& settings) const
{
    for (int ch = 0; ch < 2; ++ch) {
        settings.Channels[ch].On = Columns[ch]->On->isChecked();
        // A slider position p becomes the offset -p/10: position 30 gives -3.0, and position -100
        // gives 10.0.
        settings.Channels[ch].Offset = -float(Columns[ch]->Offset->value()) / 10.0f;
        // Index 1 is "mVac"; "%Fs" and "dBFS" both leave Millivolts false.
        settings.Channels[ch].Millivolts = Columns[ch]->Unit->currentIndex() == 1;
    }
    settings.Timebase.HiRes = cbOversamplingMode->isChecked();
    settings.Trigger.Channel = TriggerChannelFromBox(settings.Trigger.Channel);
    settings.Routing.Inputs = ChosenInputs();
    settings.Routing.Outputs = ChosenOutputs;
}

void TChannelPanel::ListInputs(const QStringList& inputs, const TRouting& routing)
{
    for (TChannelColumn* c : Columns) {
        // Blocking keeps clear() and addItems() from emitting index changes while the list is
        // rebuilt.
        const QSignalBlocker block(c->InputName);
        c->InputName->clear();
        c->InputName->addItems(inputs);
        // The list as wide as its longest name (a JACK port's), whatever
        // the column's width.
        int widest = 0;
        for (const QString& name : inputs)
            widest = std::max(widest, c->InputName->fontMetrics().horizontalAdvance(name));
        // The popup is as wide as the widest name's text advance plus 30 pixels; the closed box
        // keeps its own width.
        c->InputName->view()->setMinimumWidth(widest + 30);
    }
    ShowRouting(routing);
}

void TChannelPanel::ShowRouting(const TRouting& routing)
{
    for (int ch = 0; ch < 2; ++ch) {
        QComboBox* box = Columns[ch]->InputName;
        const QSignalBlocker block(box);
        const QString& name = routing.Inputs[std::size_t(ch)];
        // An empty name selects the channel's own entry (position 0 for CH1, 1 for CH2) when the
        // list has that many entries, else nothing. A given name is looked up exactly. Example:
        // with one input listed, an empty name leaves CH2 without a selection.
        int position = name.isEmpty() ? (ch < box->count() ? ch : -1) : box->findText(name, Qt::MatchExactly);
        // A name the list lacks is appended and chosen, so a list of two names gains a third at
        // position 2.
        if (position < 0 && !name.isEmpty()) {
            box->addItem(name);
            position = box->count() - 1;
        }
        box->setCurrentIndex(position); // none: "??"
    }
    // The trigger box is rebuilt to follow the new choices.
    ListTriggerChannels();
}

std::array<QString, 2> TChannelPanel::ChosenInputs() const
{
    std::array<QString, 2> chosen;
    for (int ch = 0; ch < 2; ++ch)
        chosen[std::size_t(ch)] = InputText(ch);
    return chosen;
}

TRouting TChannelPanel::RoutingToKeep() const
{
    TRouting r;
    for (int ch = 0; ch < 2; ++ch)
        if (Columns[ch]->InputName->currentIndex() != ch)
            r.Inputs[std::size_t(ch)] = InputText(ch);
    // The outputs are kept only when they differ from the first two listed; choosing exactly those
    // stores nothing.
    if (ChosenOutputs != Outputs.mid(0, 2))
        r.Outputs = ChosenOutputs;
    return r;
}

QString TChannelPanel::InputText(int channel) const
{
    // Any channel number other than 1 reads CH1's box.
    const QComboBox* box = Columns[channel == 1 ? 1 : 0]->InputName;
    // With no selection this gives an empty string, not whatever text the box holds.
    return box->currentIndex() >= 0 ? box->currentText() : QString();
}

QString TChannelPanel::ChannelLabel(int channel) const
{
    const int ch = channel == 1 ? 1 : 0;
    const QComboBox* box = Columns[ch]->InputName;
    const QString name = QStringLiteral("CH%1").arg(ch + 1);
    // On its own input, or with no selection, the label is the bare name. CH2 on position 0 with
    // the name "In 1" gives "CH2 (In 1)".
    if (box->currentIndex() < 0 || box->currentIndex() == ch)
        return name;
    return name + QStringLiteral(" (") + box->currentText() + QLatin1Char(')');
}

QString TChannelPanel::AxisTitle(int channel) const
{
    const int ch = channel == 1 ? 1 : 0;
    // The trace stays linear in "dBFS": its axis is in %Fs.
    const QComboBox* unit = Columns[ch]->Unit;
    return ChannelLabel(ch) + QStringLiteral(" (") + TraceUnitText(unit->currentIndex(), unit->currentText()) +
           QLatin1Char(')');
}

void TChannelPanel::ListTriggerChannels()
{
    // "CH1 (Sim In 1)", "CH2 (Sim In 2)": the channels with their inputs; a
    // channel without an input is not offered.
    const QSignalBlocker block(CHannelbox);
    // The position is saved before clearing so the same entry stays chosen where it still exists.
    // From position 1 with only one entry left, the clamp falls back to 0.
    const int current = CHannelbox->currentIndex();
    CHannelbox->clear();
    for (int ch = 0; ch < 2; ++ch) {
        const QString input = InputText(ch);
        if (!input.isEmpty())
            CHannelbox->addItem(QStringLiteral("CH%1 (%2)").arg(ch + 1).arg(input));
    }
    // With no entries left, the box stays empty with no selection.
    if (CHannelbox->count() > 0)
        CHannelbox->setCurrentIndex(std::clamp(current, 0, int(CHannelbox->count()) - 1));
}

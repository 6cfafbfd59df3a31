#include "channelpanel.h"

#include "scope/dropdownbox.h"
#include "scope/scopesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

TChannelPanel::TChannelPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paRightColumn"));
    setFixedWidth(186);

    QLabel* inputs[2] = {};
    for (int ch = 0; ch < 2; ++ch) {
        inputs[ch] = new QLabel(QStringLiteral("??"));
        QFont small = inputs[ch]->font();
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

    for (const TChannelColumn* c : Columns) {
        connect(c->On, &QToolButton::toggled, this, &TChannelPanel::SettingsChanged);
        connect(c->Offset, &QSlider::valueChanged, this, &TChannelPanel::SettingsChanged);
        connect(c->Unit, &QComboBox::currentIndexChanged, this, &TChannelPanel::SettingsChanged);
    }
    connect(cbOversamplingMode, &QCheckBox::toggled, this, &TChannelPanel::SettingsChanged);
    connect(CHannelbox, &QComboBox::currentTextChanged, this, &TChannelPanel::SettingsChanged);
}

int TChannelPanel::TriggerChannelFromBox(int current) const
{
    // Only the first two inputs are captured: a later entry triggers on the
    // second; text that names no entry leaves the channel as it was.
    const int position = CHannelbox->findText(CHannelbox->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (position < 0)
        return current;
    return position >= 1 ? 1 : 0;
}

void TChannelPanel::WriteSettings(TScopeSettings& settings) const
{
    for (int ch = 0; ch < 2; ++ch) {
        settings.Channels[ch].On = Columns[ch]->On->isChecked();
        settings.Channels[ch].Offset = -float(Columns[ch]->Offset->value()) / 10.0f;
        settings.Channels[ch].Millivolts = Columns[ch]->Unit->currentIndex() == 1;
    }
    settings.Timebase.HiRes = cbOversamplingMode->isChecked();
    settings.Trigger.Channel = TriggerChannelFromBox(settings.Trigger.Channel);
}

void TChannelPanel::ListInputs(const QStringList& inputs)
{
    const QSignalBlocker block(CHannelbox);
    CHannelbox->clear();
    CHannelbox->addItems(inputs);
}

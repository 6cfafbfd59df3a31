#include "triggercolumn.h"

#include "scope/channelcolumn.h"
#include "scope/scopesettings.h"
#include "ui/levellight.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

TTriggerColumn::TTriggerColumn(QWidget* parent)
    : QWidget(parent)
{
    lbTrigger = new QLabel(QStringLiteral("Trigger"), this);
    tbTriggerLEvel = ScopeVerticalBar(this, -100, 100, -10);
    tbTriggerLEvel->setObjectName(QStringLiteral("tbTriggerLEvel"));
    sbTriggerPlus = ScopeSpeedButton(QStringLiteral("+"), this, true);
    sbTriggerMinus = ScopeSpeedButton(QStringLiteral("-"), this, true);
    sbTriggerAutoSetLevel = ScopeSpeedButton(QStringLiteral("Auto"), this);
    paTriggerOk = new QLabel(this);
    paTriggerOk->setFrameShape(QFrame::Panel);
    paTriggerOk->setFrameShadow(QFrame::Sunken);
    paTriggerOk->setMinimumHeight(20);
    SetPanelColour(paTriggerOk, LevelRed);

    setFixedWidth(48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(lbTrigger, 0, Qt::AlignHCenter);
    column->addWidget(tbTriggerLEvel, 1, Qt::AlignHCenter);
    auto* slopes = new QHBoxLayout;
    slopes->setSpacing(0);
    slopes->addWidget(sbTriggerPlus);
    slopes->addWidget(sbTriggerMinus);
    column->addLayout(slopes);
    column->addWidget(sbTriggerAutoSetLevel);
    column->addWidget(paTriggerOk);
    for (QToolButton* b : {sbTriggerPlus, sbTriggerMinus})
        b->setFixedWidth(24);
    sbTriggerAutoSetLevel->setFixedWidth(48);

    connect(tbTriggerLEvel, &QSlider::valueChanged, this, &TTriggerColumn::SettingsChanged);
    for (QToolButton* b : {sbTriggerPlus, sbTriggerMinus})
        connect(b, &QToolButton::toggled, this, &TTriggerColumn::SettingsChanged);
}

void TTriggerColumn::WriteSettings(TScopeSettings& settings) const
{
    settings.Trigger.Level = -float(tbTriggerLEvel->value()) / 10.0f;
    settings.Trigger.Slope = sbTriggerPlus->isChecked()    ? TriggerSlope::Rising
                             : sbTriggerMinus->isChecked() ? TriggerSlope::Falling
                                                           : TriggerSlope::Free;
}

void TTriggerColumn::ShowFound(bool found)
{
    SetPanelColour(paTriggerOk, found ? LevelLime : LevelRed);
}

void TTriggerColumn::ShowNoDevice()
{
    SetPanelColour(paTriggerOk, LevelSilver);
}

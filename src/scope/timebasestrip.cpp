#include "timebasestrip.h"

#include "core/uitext.h"
#include "scope/channelcolumn.h"
#include "scope/scopesettings.h"
#include "scope/timebase.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

TTimebaseStrip::TTimebaseStrip(QWidget* parent)
    : QWidget(parent)
{
    lbTime = new QLabel(QStringLiteral("Time"), this);
    SetTag(lbTime, 120);
    cbTimeBase = new QComboBox(this);
    cbTimeBase->setObjectName(QStringLiteral("cbTimeBase"));
    for (const char* item : TimebaseItems)
        cbTimeBase->addItem(QString::fromLatin1(item));
    cbTimeBase->setCurrentIndex(0);
    sbAutoXAchse = ScopeSpeedButton(QStringLiteral("Auto"), this);
    sbAutoset = ScopeSpeedButton(QStringLiteral("Autoset"), this);
    sbAutoset->setObjectName(QStringLiteral("sbAutoset"));
    sbAutoset->setToolTip(QStringLiteral("Ctrl+A"));
    tbTimeBase = new QSlider(Qt::Horizontal, this);
    tbTimeBase->setObjectName(QStringLiteral("tbTimeBase"));
    tbTimeBase->setRange(0, TimebaseCount - 1);
    tbTimeBase->setPageStep(1);
    tbTimeBase->setTickPosition(QSlider::TicksBelow);
    tbTimeBase->setValue(0);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(lbTime);
    row->addWidget(cbTimeBase);
    row->addWidget(sbAutoXAchse);
    row->addWidget(sbAutoset);
    row->addWidget(tbTimeBase, 1);

    connect(cbTimeBase, &QComboBox::currentIndexChanged, this, &TTimebaseStrip::SettingsChanged);
}

void TTimebaseStrip::WriteSettings(TScopeSettings& settings) const
{
    settings.Timebase.Position = cbTimeBase->currentIndex();
}

void TTimebaseStrip::ShowTimebase(bool visible)
{
    cbTimeBase->setVisible(visible);
    tbTimeBase->setVisible(visible);
}

#include "channelcolumn.h"

#include "core/uitext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>

QToolButton* ScopeSpeedButton(const QString& text, QWidget* parent, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(checkable);
    b->setAutoRaise(false);
    return b;
}

QSlider* ScopeVerticalBar(QWidget* parent, int minimum, int maximum, int position)
{
    auto* s = new QSlider(Qt::Vertical, parent);
    s->setInvertedAppearance(true);
    s->setInvertedControls(true);
    s->setRange(minimum, maximum);
    s->setValue(position);
    s->setPageStep(10);
    return s;
}

TChannelColumn::TChannelColumn(int index, QLabel* inputName, QWidget* parent)
    : QFrame(parent)
    , Index(index)
    , InputName(inputName)
{
    setFrameShape(QFrame::StyledPanel);
    On = ScopeSpeedButton(QStringLiteral("CH%1").arg(index + 1), this, true);
    On->setChecked(true);
    Offset = ScopeVerticalBar(this, -100, 100, index == 0 ? -30 : 30);
    Unit = new QComboBox(this);
    Unit->addItems({QStringLiteral("%Fs"), QStringLiteral("mVac")});
    Unit->setCurrentIndex(0);
    Ranges = new QListWidget(this);
    Ranges->setViewMode(QListView::ListMode);
    Ranges->setSelectionMode(QAbstractItemView::SingleSelection);
    Ranges->setFlow(QListView::TopToBottom);
    Ranges->setWrapping(true);
    Ranges->setFixedHeight(3 * Ranges->fontMetrics().height() + 10);
    Ranges->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Ranges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetTag(Ranges, 1);
    Calibration = new QLineEdit(this);
    Calibration->setToolTip(QStringLiteral("Calibration voltage (mV RMS)"));
    Zero = ScopeSpeedButton(QStringLiteral("0"), this);
    Calculate = ScopeSpeedButton(QStringLiteral("="), this);
    Trigger = ScopeSpeedButton(QStringLiteral("Trigger"), this, true);
    for (QToolButton* b : {On, Trigger, Zero, Calculate})
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The program's names of the controls.
    const QString n = QString::number(index + 1);
    setObjectName(QStringLiteral("paCH") + n);
    On->setObjectName(QStringLiteral("buX%1On").arg(n));
    Offset->setObjectName(QStringLiteral("trX%1Offset").arg(n));
    Unit->setObjectName(QStringLiteral("cbX%1Unit").arg(n));
    Ranges->setObjectName(QStringLiteral("lvX") + n);
    Calibration->setObjectName(QStringLiteral("edKalYmVCH") + n);
    Zero->setObjectName(QStringLiteral("sbX%1NullOffset").arg(n));
    Calculate->setObjectName(QStringLiteral("sbCalculatemVCH") + n);
    Trigger->setObjectName(QStringLiteral("BBTriggerCH") + n);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    grid->addWidget(Offset, 0, 0, 8, 1, Qt::AlignHCenter);
    grid->addWidget(On, 0, 1);
    grid->addWidget(InputName, 1, 1);
    grid->addWidget(Unit, 2, 1);
    grid->addWidget(Ranges, 3, 1);
    grid->addWidget(Calibration, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(Zero);
    buttons->addWidget(Calculate);
    grid->addLayout(buttons, 5, 1);
    grid->addWidget(Trigger, 6, 1);
    grid->setRowStretch(7, 1);
}

/*
 * Builds the two arrow buttons in a tight vertical layout and passes each button's clicked signal
 * on as UpLeftClick or DownRightClick.
 */
#include "spinbuttons.h"

#include <QToolButton>
#include <QVBoxLayout>

TSpinButtons::TSpinButtons(QWidget* parent)
    : QWidget(parent)
    , up_(new QToolButton(this))
    , down_(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (QToolButton* b : {up_, down_}) {
        b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
        // With auto-repeat, a held button emits clicked again and again. No focus keeps the
        // keyboard focus on the control that had it.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFixedHeight(18);
        layout->addWidget(b);
    }
    up_->setToolTip(tr("Shift the trace up"));
    down_->setToolTip(tr("Shift the trace down"));
    connect(up_, &QToolButton::clicked, this, &TSpinButtons::UpLeftClick);
    connect(down_, &QToolButton::clicked, this, &TSpinButtons::DownRightClick);
}

/*
 * Builds two arrow buttons in one box layout whose direction follows the orientation, and forwards
 * their clicks as UpClick and DownClick. The orientation decides the buttons' names, arrows,
 * order, sizing and auto-repeat.
 */
#include "spinbuttons.h"

#include <QBoxLayout>
#include <QToolButton>

#include <array>

TSpinButtons::TSpinButtons(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , up_(new QToolButton(this))
    , down_(new QToolButton(this))
{
    const bool horizontal = orientation == Qt::Horizontal;
    auto* layout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    up_->setObjectName(horizontal ? QStringLiteral("UpRight") : QStringLiteral("Up"));
    down_->setObjectName(horizontal ? QStringLiteral("DownLeft") : QStringLiteral("Down"));
    up_->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    down_->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    // Left to right: down, up; top to bottom: up, down.
    const std::array<QToolButton*, 2> order =
        horizontal ? std::array<QToolButton*, 2>{down_, up_} : std::array<QToolButton*, 2>{up_, down_};
    for (QToolButton* b : order) {
        // Only the stacked buttons auto-repeat: holding one down repeats its signal, while a
        // side-by-side button gives one signal per click.
        b->setAutoRepeat(!horizontal);
        // A click leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        if (horizontal) {
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        } else {
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Stacked, the pair takes a fixed 18 + 1 + 18 = 37 pixels of height; side by side, the
            // buttons stretch to fill the widget.
            b->setFixedHeight(18);
        }
        layout->addWidget(b);
    }
    // Signal-to-signal connections: each click re-emits directly as the widget's own signal.
    connect(up_, &QToolButton::clicked, this, &TSpinButtons::UpClick);
    connect(down_, &QToolButton::clicked, this, &TSpinButtons::DownClick);
}

/*
 * TLEDDisplay is a QLCDNumber on a black background. It shows its text centred, colours its
 * segments through the palette, and emits Click only for a left press and release that both land
 * on it.
 */
#include "generatorcontrols.h"

#include "tonesettings.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QToolButton>

#include <algorithm>

TLEDDisplay::TLEDDisplay(QWidget* parent)
    : QLCDNumber(parent)
{
    setSegmentStyle(QLCDNumber::Flat);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    SetSegmentColor(Qt::white);
    SetText(DefaultFrequencyText);
}

void TLEDDisplay::SetText(const QString& text)
{
    text_ = text;
    // QLCDNumber shows its characters from the right; blanks on both sides
    // centre them.
    const int digits = std::max<int>(FrequencyEntryMaxDigits, static_cast<int>(text.size()));
    // The digit count never drops below FrequencyEntryMaxDigits and grows for longer text. It is
    // changed only when it differs from the needed count.
    if (digitCount() != digits)
        setDigitCount(digits);
    const int free = digits - static_cast<int>(text.size());
    // With 7 digits and "1000", free is 3: one blank goes left and two go right.
    const int left = free / 2;
    display(QString(left, u' ') + text + QString(free - left, u' '));
}

void TLEDDisplay::SetSegmentColor(const QColor& color)
{
    segmentColor_ = color;
    QPalette p = palette();
    // Setting all three roles gives the segments one colour, whichever role the segment style
    // paints with.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Light, color);
    p.setColor(QPalette::Dark, color);
    setPalette(p);
}

void TLEDDisplay::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLCDNumber::mousePressEvent(event);
}

void TLEDDisplay::mouseReleaseEvent(QMouseEvent* event)
{
    // A release only counts if the press was a left press here, and the pointer is still inside.
    // The base handler runs before the signal.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLCDNumber::mouseReleaseEvent(event);
    if (click)
        emit Click();
}

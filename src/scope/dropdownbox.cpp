/*
 * Three combo boxes. TDropDownBox and TEditableDropDownBox install an event filter on their line
 * edit that turns a mouse press into showPopup, so a click on the text opens the list.
 * TDropDownBox also runs BeforePopup ahead of each opening. TEditableDropDownBox additionally
 * filters its list view, so that printable keys typed there are moved into the text.
 * TElidedNameBox repaints only its label, using the front-elided text from ShownText.
 */
#include "dropdownbox.h"

#include "ui/application.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

TDropDownBox::TDropDownBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // The box is editable only so that its line edit can show the choice and receive the clicks
    // the filter turns into openings; being read-only, it takes no typing.
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
}

void TDropDownBox::showPopup()
{
    // This runs before the base call, so whatever it does to the entries is already in the list
    // that opens.
    if (BeforePopup)
        RunGuarded(BeforePopup);
    QComboBox::showPopup();
}

bool TDropDownBox::eventFilter(QObject* watched, QEvent* e)
{
    // Only presses on an enabled box open the list; returning true consumes the press, so the line
    // edit does not handle it as well.
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonPress && isEnabled()) {
        showPopup();
        return true;
    }
    return QComboBox::eventFilter(watched, e);
}

TElidedNameBox::TElidedNameBox(QWidget* parent)
    : QComboBox(parent)
{
    setPlaceholderText(QStringLiteral("??"));
}

QString TElidedNameBox::ShownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QString text = currentIndex() < 0 ? placeholderText() : currentText();
    // The text is elided to the edit field's width less 2 pixels, never below 0; with no current
    // index the placeholder is elided instead.
    return fontMetrics().elidedText(text, Qt::ElideLeft, std::max(0, field.width() - 2));
}

void TElidedNameBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow come from the unmodified option; only the label is drawn again, with the
    // elided text and no icon.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    option.currentIcon = QIcon();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

TEditableDropDownBox::TEditableDropDownBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // No completion: it would replace the text while it is being typed.
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    view()->installEventFilter(this);
}

bool TEditableDropDownBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonPress && isEnabled()) {
        showPopup();
        return true;
    }
    if (watched == view() && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const QString text = key->text();
        // Only keys whose text starts with a printable character leave the list; keys with no text
        // or a control character keep their usual handling in the list.
        if (!text.isEmpty() && text[0].isPrint()) {
            hidePopup();
            lineEdit()->setFocus(Qt::OtherFocusReason);
            // Selecting first makes the resent key replace the whole text rather than add to it.
            lineEdit()->selectAll();
            // A new event carrying the same key is sent to the line edit, because the original one
            // is addressed to the view and is consumed here.
            QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text);
            QCoreApplication::sendEvent(lineEdit(), &typed);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, e);
}

QComboBox* EditableBox(QWidget* parent)
{
    return new TEditableDropDownBox(parent);
}

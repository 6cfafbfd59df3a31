#include "dropdownbox.h"

#include "ui/application.h"

#include <QEvent>
#include <QLineEdit>

TDropDownBox::TDropDownBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
}

void TDropDownBox::showPopup()
{
    if (BeforePopup)
        RunGuarded(BeforePopup);
    QComboBox::showPopup();
}

bool TDropDownBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonPress && isEnabled()) {
        showPopup();
        return true;
    }
    return QComboBox::eventFilter(watched, e);
}

QComboBox* EditableBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // No completion: it would replace the text while it is being typed.
    box->setCompleter(nullptr);
    return box;
}

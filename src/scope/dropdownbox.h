#pragma once
// A box whose entry is chosen from its list and never typed: its text field
// only shows the choice (a click on it opens the list). BeforePopup runs each
// time the list is about to open.

#include <QComboBox>

#include <functional>

class TDropDownBox final : public QComboBox {
public:
    explicit TDropDownBox(QWidget* parent = nullptr);

    std::function<void()> BeforePopup;

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// A box that takes typed text and still opens its list on a click anywhere
// on it: a click into the text opens the list; a key typed while the list is
// open closes it and goes into the text, in place of the text there. No
// entry is added and nothing completes the text while it is being typed.
class TEditableDropDownBox final : public QComboBox {
public:
    explicit TEditableDropDownBox(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// A TEditableDropDownBox.
QComboBox* EditableBox(QWidget* parent = nullptr);

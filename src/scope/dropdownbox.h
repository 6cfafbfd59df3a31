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

// A box that takes typed text: no entry is added and nothing completes the
// text while it is being typed.
QComboBox* EditableBox(QWidget* parent = nullptr);

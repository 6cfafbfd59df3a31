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

// A box of names that may be wider than the box (a channel's input, such as
// a JACK port "system:capture_5"): it shows the end of the name, elided at
// the front ("…capture_5"), never a cut letter; its list shows the whole
// names. Without a current entry it shows "??". A click anywhere opens it.
class TElidedNameBox final : public QComboBox {
public:
    explicit TElidedNameBox(QWidget* parent = nullptr);
    // The text shown in the box (what paintEvent draws).
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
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

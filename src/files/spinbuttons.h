#pragma once
// Up/down spin buttons: two small arrow buttons, one above the other. A
// click on the up arrow emits UpLeftClick, on the down arrow DownRightClick;
// holding an arrow repeats. The tag (core/uitext.h) tells the handlers
// which control called them.

#include <QWidget>

class QToolButton;

class TSpinButtons : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButtons(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void UpLeftClick();
    void DownRightClick();

private:
    QToolButton* up_;
    QToolButton* down_;
};

#pragma once
// A pair of spin buttons: two small arrow buttons, side by side (left steps
// down, right up: the generator) or one above the other (the viewer). A
// click on the up button emits UpClick, on the down button DownClick.

#include <QWidget>

class QToolButton;

class TSpinButtons : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButtons(Qt::Orientation orientation, QWidget* parent = nullptr);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void UpClick();
    void DownClick();

private:
    QToolButton* up_;
    QToolButton* down_;
};

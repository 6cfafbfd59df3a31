#pragma once
// The generator window's two controls of their own kind: a seven-segment
// display that keeps the text it shows and reports clicks, and a pair of spin
// buttons side by side.

#include <QLCDNumber>
#include <QWidget>

class QToolButton;

class TLEDDisplay : public QLCDNumber {
    Q_OBJECT
public:
    explicit TLEDDisplay(QWidget* parent = nullptr);

    // The text shown, centred; characters that are no digit show blank.
    QString Text() const { return text_; }
    void SetText(const QString& text);

    // The colour of the lit segments (the background stays black).
    QColor SegmentColor() const { return segmentColor_; }
    void SetSegmentColor(const QColor& color);

signals:
    // A click of the left mouse button (released over the display).
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString text_;
    QColor segmentColor_;
    bool pressed_ = false;
};

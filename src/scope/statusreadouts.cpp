#include "statusreadouts.h"

#include "core/uitext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStaticText>
#include <QStatusBar>

namespace {

// A status bar panel that shares the bar's width with its neighbours and
// fits a long text into it (FitStatusText), never drawing over the next
// panel. text() stays the whole text.
class TStatusPanel : public QLabel {
public:
    TStatusPanel(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        // Dimmed: halfway between the text's colour and the background's,
        // grey in every style.
        QColor colour = palette().color(foregroundRole());
        if (property("dimmed").toBool()) {
            const QColor back = palette().color(backgroundRole());
            colour = QColor((colour.red() + back.red()) / 2, (colour.green() + back.green()) / 2,
                            (colour.blue() + back.blue()) / 2);
        }
        p.setPen(colour);
        // The text laid out once, measured and drawn from that (a new
        // reading at nearly every screen in "Live"); one that does not fit
        // in full takes the way of FitStatusText.
        if (shown_.text() != text() || shownFont_ != font()) {
            shown_.setText(text());
            shown_.setTextFormat(Qt::PlainText);
            shown_.prepare(QTransform(), font());
            shownFont_ = font();
        }
        if (shown_.size().width() <= r.width()) {
            p.setFont(shownFont_);
            const QSizeF size = shown_.size();
            p.drawStaticText(QPointF(r.left(), r.top() + (r.height() - size.height()) / 2), shown_);
            return;
        }
        const TFittedText fitted = FitStatusText(text(), font(), r.width());
        p.setFont(fitted.font);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fitted.text);
    }

private:
    QStaticText shown_;
    QFont shownFont_;
};

// The place of one panel in the bar: the bar's layout sizes the cell, the
// cell its panel. A new text then repaints the panel without a layout pass
// of the bar and the window (the panel's geometry request ends here).
class TStatusCell : public QWidget {
public:
    explicit TStatusCell(QWidget* parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The cell keeps the panel's least width.
    void SetPanel(QLabel* panel)
    {
        panel_ = panel;
        setMinimumWidth(panel->minimumWidth());
        panel->setMinimumWidth(0);
    }
    QSize sizeHint() const override { return panel_ ? QSize(minimumWidth(), panel_->sizeHint().height()) : QSize(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (panel_)
            panel_->setGeometry(rect());
    }

private:
    QLabel* panel_ = nullptr;
};

} // namespace

TFittedText FitStatusText(const QString& text, const QFont& font, int width)
{
    TFittedText r{font, text};
    if (QFontMetrics(font).horizontalAdvance(text) <= width)
        return r;
    // A smaller font, in steps of half a point (or a pixel), down to four
    // fifths of the panel's.
    const bool points = font.pointSizeF() > 0;
    const double size = points ? font.pointSizeF() : double(font.pixelSize());
    const double step = points ? 0.5 : 1.0;
    for (double s = size - step; s >= size * 0.8 - 1e-9; s -= step) {
        if (points)
            r.font.setPointSizeF(s);
        else
            r.font.setPixelSize(int(s));
        if (QFontMetrics(r.font).horizontalAdvance(text) <= width) {
            r.text = text;
            return r;
        }
    }
    // Whole words, then the ellipsis.
    const QFontMetrics m(r.font);
    const QString ellipsis(QChar(0x2026));
    QString shown = text;
    for (;;) {
        const int cut = shown.lastIndexOf(QLatin1Char(' '));
        if (cut <= 0) {
            shown.clear();
            break;
        }
        shown.truncate(cut);
        if (m.horizontalAdvance(shown + QLatin1Char(' ') + ellipsis) <= width)
            break;
    }
    r.text = shown.isEmpty() ? m.elidedText(text, Qt::ElideRight, width) : shown + QLatin1Char(' ') + ellipsis;
    return r;
}

TStatusReadouts::TStatusReadouts(QStatusBar* bar)
    : QObject(bar)
{
    setObjectName(QStringLiteral("StatusReadouts"));
    // "Ok", two empty panels, the hidden "Frequenz", CH1, CH2. The panels
    // share the bar's width in the proportions 90:300:300; the two empty ones
    // (nothing writes them) keep a sliver, so that the readouts have the
    // room.
    const int widths[6] = {90, 60, 60, 0, 300, 300};
    const int shares[6] = {90, 0, 0, 0, 300, 300};
    const char* texts[6] = {"Ok", "", "", "Frequenz", "CH1", "CH2"};
    for (int i = 0; i < 6; ++i) {
        auto* cell = new TStatusCell(bar);
        StatusPanel[i] = new TStatusPanel(QString::fromLatin1(texts[i]), cell);
        cell->SetPanel(StatusPanel[i]);
        cell->setVisible(widths[i] > 0);
        if (shares[i] == 0)
            cell->setFixedWidth(6);
        bar->addWidget(cell, shares[i]);
    }
    SetTag(bar, 124);
}

QString TStatusReadouts::Text(int panel) const
{
    return StatusPanel[panel]->text();
}

void TStatusReadouts::ShowFound(bool found, bool freeRun)
{
    // One text per capture: setting another first would repaint the panel
    // every capture even though its text stays.
    StatusPanel[0]->setText(found     ? QStringLiteral("Ok")
                            : freeRun ? QStringLiteral("Auto")
                                      : QStringLiteral("Signal/Trigger!"));
}

void TStatusReadouts::ShowReadout(int channel, const QString& text)
{
    StatusPanel[channel == 1 ? 5 : 4]->setText(text);
}

void TStatusReadouts::ShowDeviceLost(bool waiting, const QString& cause)
{
    showNoDevice(GetUIText(QStringLiteral("Device lost"), 146),
                 GetUIText(QStringLiteral("The audio device was lost."), 147), cause,
                 waiting ? GetUIText(QStringLiteral("The scope starts again when it returns."), 148)
                         : GetUIText(QStringLiteral("The scope is stopped."), 149));
}

void TStatusReadouts::ShowDeviceFailed(const QString& cause)
{
    showNoDevice(GetUIText(QStringLiteral("Device failed"), 150),
                 GetUIText(QStringLiteral("The audio device failed."), 151), cause,
                 GetUIText(QStringLiteral("The scope is stopped."), 149));
}

void TStatusReadouts::showNoDevice(const QString& state, const QString& what, const QString& cause, const QString& next)
{
    deviceLostShown_ = true;
    StatusPanel[0]->setText(state);
    StatusPanel[4]->setText(what);
    StatusPanel[4]->setToolTip(cause);
    StatusPanel[5]->setText(next);
    setDimmed(true);
}

void TStatusReadouts::setDimmed(bool dimmed)
{
    dimmed_ = dimmed;
    for (QLabel* panel : StatusPanel) {
        panel->setProperty("dimmed", dimmed);
        panel->update();
    }
}

void TStatusReadouts::ClearDeviceLost()
{
    if (!deviceLostShown_)
        return;
    setDimmed(false);
    deviceLostShown_ = false;
    StatusPanel[0]->setText(QStringLiteral("Ok"));
    StatusPanel[4]->setText(QStringLiteral("CH1"));
    StatusPanel[4]->setToolTip(QString());
    StatusPanel[5]->setText(QStringLiteral("CH2"));
}

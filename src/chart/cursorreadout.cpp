/*
 * Keeps a plain-text label in step with a chart's measuring cursors. It refreshes on every cursor
 * change and every repaint of the chart. It shows itself only while the cursors are shown, and
 * rebuilds its text from the chart's model and cursors with options fetched afresh each time.
 */
#include "cursorreadout.h"

#include "tchart.h"

TCursorReadoutLabel::TCursorReadoutLabel(TChart* chart, TOptionsSource options, QWidget* parent)
    : QLabel(parent)
    , chart_(chart)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("lbCursorReadout"));
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setVisible(false);
    connect(chart, &TChart::CursorsChanged, this, &TCursorReadoutLabel::Refresh);
    connect(chart, &TChart::Painted, this, &TCursorReadoutLabel::Refresh);
}

void TCursorReadoutLabel::Refresh()
{
    const bool shown = chart_->CursorsVisible();
    // isHidden() equals shown only when the label's visibility is out of step, so setVisible runs
    // only on a real change.
    if (isHidden() == shown)
        setVisible(shown);
    if (!shown)
        return;
    const TCursorReadoutOptions o = options_();
    const QString text = CursorReadoutText(chart_->Model(), ComputeCursorReadout(chart_->Model(), chart_->Cursors(), o), o);
    if (text != this->text())
        setText(text);
}

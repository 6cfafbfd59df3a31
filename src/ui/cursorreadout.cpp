#include "cursorreadout.h"

#include "chart/tchart.h"

#include <QEvent>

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
    chart->installEventFilter(this);
}

bool TCursorReadoutLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chart_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        Refresh();
    return QLabel::eventFilter(watched, event);
}

void TCursorReadoutLabel::Refresh()
{
    const bool shown = chart_->CursorsVisible() && !chart_->isHidden();
    if (isHidden() == shown)
        setVisible(shown);
    if (!shown)
        return;
    const TCursorReadoutOptions o = options_();
    const QString text =
        CursorReadoutText(chart_->Model(), ComputeCursorReadout(chart_->Model(), chart_->Cursors(), o), o);
    if (text != this->text())
        setText(text);
}

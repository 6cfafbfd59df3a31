/*
 * Implements the chart widget, which turns model changes into repaints and input into zooms or
 * cursor moves. The model's change handler asks for a repaint, and the painter builds the layout
 * and draws. The layout depends on the widget's size and device pixel ratio, so it is refreshed
 * through CurrentLayout before each use. A change repaints only the plot while the frame stays,
 * and paintEvent widens a partial paint to the whole widget when the frame turned stale meanwhile.
 * Press, move and release share dragging_ with its two corners for a zoom rectangle, or
 * draggedCursor_ for a grabbed cursor line; a press sets one of them.
 */
#include "tchart.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int kMinZoomPixels = 4;         // a smaller drag is taken for a click
constexpr double kWheelStep = 0.8;        // span factor per wheel notch
constexpr quint64 kWheelGestureMs = 1000; // notches closer than this are one zoom step
constexpr double kCursorReach = 4;        // pixels either side of a cursor line that grab it

// Marked noreturn so that a failure branch can end with it; the message shows the file name with
// native separators.
[[noreturn]] void bitmapError(const QString& fileName, const QString& what)
{
    throw EChartError(
        QStringLiteral("Cannot save the bitmap file \"%1\": %2").arg(QDir::toNativeSeparators(fileName), what));
}

// The span scaled by factor around the value at pixel, in the axis' own
// units (decades on a logarithmic axis).
TAxisSpan scaledAround(const TAxisLayout& a, double pixel, double factor)
{
    const bool log = a.scale.Logarithmic();
    auto to = [log](double v) { return log ? std::log10(v) : v; };
    auto from = [log](double v) { return log ? std::pow(10.0, v) : v; };
    // The span shrinks or grows around the value under the pixel, keeping that value at the same
    // relative place. Example: linear range 0 to 100, value 40 at the pixel, factor 0.8 gives 40 -
    // 40 * 0.8 = 8 and 40 + 60 * 0.8 = 88.
    const double c = to(a.scale.Unmap(pixel));
    const double lo = to(a.range.Minimum), hi = to(a.range.Maximum);
    return {from(c - (c - lo) * factor), from(c + (hi - c) * factor)};
}

} // namespace

TChart::TChart(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Every change of the model comes back here as a repaint request.
    model_.SetChangeHandler([this] { invalidateChange(); });
}

void TChart::invalidateChange()
{
    // New points on axes that stay: only the plot is drawn and handed to
    // the window system, not the whole chart, at every screen.
    if (isVisible() && !cursors_.Visible && !dragging_) {
        // After UpdateLayout has brought the layout up to date, FrameStale tells whether the frame
        // must be redrawn as well as the plot.
        const TChartLayout& L = painter_.UpdateLayout(model_, rect(), devicePixelRatioF());
        if (!painter_.FrameStale() && L.valid()) {
            // The area is widened by a pixel or two around the plot so that its edges are
            // repainted too.
            update(L.plot.adjusted(-1, -1, 2, 2).toAlignedRect());
            return;
        }
    }
    // A hidden widget, shown cursors, a zoom drag in progress, a stale frame or an invalid layout
    // all repaint the whole widget.
    update();
}

TChart::~TChart() = default;

void TChart::SetName(const QString& name)
{
    model_.SetName(name);
    setObjectName(name);
}

void TChart::Invalidate()
{
    invalidateChange();
}

void TChart::SetDimmed(bool dimmed)
{
    if (dimmed == painter_.Dimmed())
        return;
    painter_.SetDimmed(dimmed);
    update();
}

void TChart::UndoZoom()
{
    // Ending the wheel gesture makes the next notch start its own undo step instead of joining a
    // zoom that was just undone.
    wheelGesture_ = false;
    model_.UndoZoom();
}

const TChartLayout& TChart::CurrentLayout()
{
    return painter_.UpdateLayout(model_, rect(), devicePixelRatioF());
}

QImage TChart::RenderImage() const
{
    QImage image = RenderChartImage(model_, size());
    // A null image means the widget has no area to draw.
    if (image.isNull())
        throw EChartError(QStringLiteral("The chart has no size on screen to take a picture of."));
    if (cursors_.Visible) {
        // A separate painter computes the layout for the image's rectangle, so the cursors are
        // placed for the picture rather than for the screen layout held by painter_.
        TChartPainter layoutOnly;
        const TChartLayout& layout = layoutOnly.UpdateLayout(model_, image.rect());
        QPainter p(&image);
        PaintChartCursors(p, layout, model_, cursors_);
    }
    return image;
}

void TChart::SetCursorsVisible(bool on)
{
    if (on == cursors_.Visible)
        return;
    cursors_.Visible = on;
    // Default positions are given only on the first show; later shows keep the cursors where they
    // were left.
    if (on && !cursors_.Placed)
        PlaceCursorsDefault(cursors_, CurrentLayout(), model_);
    // Click focus only while the cursors are shown, so digit and arrow keys reach keyPressEvent
    // then.
    setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
    // A drag of a cursor line ends whenever the cursors are shown or hidden.
    draggedCursor_.reset();
    update();
    emit CursorsChanged();
}

void TChart::SetCursors(const TChartCursors& cursors)
{
    cursors_ = cursors;
    update();
    emit CursorsChanged();
}

void TChart::SetCursorXName(const QString& name)
{
    if (cursors_.XName == name)
        return;
    // Only the label drawn on the chart changes, so a repaint is enough and no CursorsChanged is
    // emitted.
    cursors_.XName = name;
    update();
}

void TChart::keyPressEvent(QKeyEvent* event)
{
    if (!cursors_.Visible) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift moves by ten pixels instead of one.
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    // X1 and X2 are vertical lines moved with Left and Right; Y1 and Y2 are moved with Up and
    // Down.
    const bool vertical = cursors_.Active == TCursorLine::X1 || cursors_.Active == TCursorLine::X2;
    switch (event->key()) {
    case Qt::Key_1: cursors_.Active = TCursorLine::X1; break;
    case Qt::Key_2: cursors_.Active = TCursorLine::X2; break;
    case Qt::Key_3: cursors_.Active = TCursorLine::Y1; break;
    case Qt::Key_4: cursors_.Active = TCursorLine::Y2; break;
    case Qt::Key_Home: PlaceCursorsDefault(cursors_, CurrentLayout(), model_); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Right and Up move by positive pixels, Left and Down by negative ones.
        const bool forward = event->key() == Qt::Key_Right || event->key() == Qt::Key_Up;
        const bool horizontalKey = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
        // An arrow along the wrong axis is passed on. Example: with Y1 active, vertical is false
        // and Left gives horizontalKey true; they differ, so QWidget gets the event.
        if (horizontalKey != vertical) {
            QWidget::keyPressEvent(event);
            return;
        }
        MoveCursorByPixels(cursors_, CurrentLayout(), model_, cursors_.Active, forward ? step : -step);
        break;
    }
    default: QWidget::keyPressEvent(event); return;
    }
    // Every handled key ends here: accepted, repainted, and announced so that a readout can
    // follow.
    event->accept();
    update();
    emit CursorsChanged();
}

void TChart::CopyToClipboardBitmap() const
{
    QGuiApplication::clipboard()->setImage(RenderImage());
}

void TChart::SaveToBitmapFile(const QString& fileName) const
{
    if (fileName.isEmpty())
        throw EChartError(QStringLiteral("Cannot save the bitmap: no file name was given."));
    const QImage image = RenderImage();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "bmp");
        if (!writer.write(image))
            bitmapError(fileName, writer.errorString());
    }
    // An empty text means success, anything else is the reason for the failure.
    const QString why = WriteWholeFile(fileName, bytes);
    if (!why.isEmpty())
        bitmapError(fileName, why);
}

void TChart::paintEvent(QPaintEvent* event)
{
    // A change after the plot alone was asked for may have changed the
    // frame too (several changes ask once): then the whole chart, at the
    // next paint, rather than a plot beside an old frame.
    if (event->region() != QRegion(rect())) {
        // For a partial paint the layout is refreshed; a stale frame drops this paint and asks for
        // the whole widget instead.
        painter_.UpdateLayout(model_, rect(), devicePixelRatioF());
        if (painter_.FrameStale()) {
            update();
            return;
        }
    }
    QPainter p(this);
    painter_.Paint(p, model_, rect());
    model_.AcknowledgeChange();
    // Cursors and then the zoom rectangle are drawn over the finished chart.
    PaintChartCursors(p, painter_.Layout(), model_, cursors_);
    if (dragging_) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // A pen width of 0 gives a cosmetic one-pixel line whatever the transform.
        p.setPen(QPen(model_.LabelColor(), 0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(dragStart_, dragEnd_).normalized());
    }
    // Signalled only while cursors are shown, so no readout is recomputed while they are hidden.
    if (cursors_.Visible)
        emit Painted();
}

void TChart::mousePressEvent(QMouseEvent* event)
{
    // Only a left press inside the plot area starts a grab or a zoom; any other press goes to
    // QWidget.
    if (event->button() != Qt::LeftButton || !CurrentLayout().plot.contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press within kCursorReach pixels of a cursor line grabs that line and makes it active
    // instead of starting a zoom rectangle.
    if (const auto line = CursorLineNear(cursors_, CurrentLayout(), model_, event->position(), kCursorReach)) {
        draggedCursor_ = line;
        cursors_.Active = *line;
        event->accept();
        update();
        emit CursorsChanged();
        return;
    }
    dragging_ = true;
    // Both corners start at the press point, so a press without movement is a rectangle of size
    // zero.
    dragStart_ = dragEnd_ = event->position().toPoint();
    event->accept();
}

void TChart::mouseMoveEvent(QMouseEvent* event)
{
    // A grabbed line follows every move; only the grab is checked, not the buttons held.
    if (draggedCursor_) {
        SetCursorToPixel(cursors_, CurrentLayout(), model_, *draggedCursor_, event->position());
        update();
        emit CursorsChanged();
        return;
    }
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragEnd_ = event->position().toPoint();
    update();
}

void TChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (draggedCursor_ && event->button() == Qt::LeftButton) {
        // The release position is applied once more before the grab is dropped.
        SetCursorToPixel(cursors_, CurrentLayout(), model_, *draggedCursor_, event->position());
        draggedCursor_.reset();
        update();
        emit CursorsChanged();
        return;
    }
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    dragEnd_ = event->position().toPoint();
    update();
    // Only a drag towards the bottom right zooms.
    if (dragEnd_.x() - dragStart_.x() < kMinZoomPixels || dragEnd_.y() - dragStart_.y() < kMinZoomPixels)
        return;
    // Getting here needs at least kMinZoomPixels in both directions. A drag from (10,10) to
    // (12,50) is 2 pixels wide and ends as a click. A drag up or left gives negative differences
    // and never zooms.
    const TChartLayout& L = CurrentLayout();
    // The rectangle is clipped to the plot, since the drag may have ended outside it.
    const QRectF r = QRectF(QPointF(dragStart_), QPointF(dragEnd_)).intersected(L.plot);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    TZoomRanges z;
    const TAxisLayout& bottom = L.axes[std::size_t(TAxisId::Bottom)];
    z[std::size_t(TAxisId::Bottom)] = {bottom.scale.Unmap(r.left()), bottom.scale.Unmap(r.right())};
    for (TAxisId id : {TAxisId::Left, TAxisId::Right}) {
        const TAxisLayout& a = L.axes[std::size_t(id)];
        // Pixel y grows downwards, so the rectangle's bottom maps to the minimum of the Left and
        // Right axes and its top to their maximum; both vertical axes zoom together.
        z[std::size_t(id)] = {a.scale.Unmap(r.bottom()), a.scale.Unmap(r.top())};
    }
    try {
        model_.ZoomTo(z);
        // A rectangle zoom ends any wheel gesture, so the next notch starts a new undo step.
        wheelGesture_ = false;
    } catch (const EChartError&) {
        // A range too narrow to tell its ends apart: nothing to zoom into.
    }
}

void TChart::wheelEvent(QWheelEvent* event)
{
    const TChartLayout& L = CurrentLayout();
    // angleDelta is in eighths of a degree, and 120 is one standard notch; finer wheels give
    // fractional notches.
    const double notches = event->angleDelta().y() / 120.0;
    if (!wheelZoom_ || notches == 0 || !L.plot.contains(event->position())) {
        QWidget::wheelEvent(event);
        return;
    }
    // Each notch multiplies the span by kWheelStep. One positive notch gives 0.8 and zooms in, one
    // negative notch gives 1 / 0.8 = 1.25 and zooms out, and two positive notches give 0.64.
    const double factor = std::pow(kWheelStep, notches);
    const QPointF pos = event->position();
    TZoomRanges z;
    z[std::size_t(TAxisId::Bottom)] = scaledAround(L.axes[std::size_t(TAxisId::Bottom)], pos.x(), factor);
    for (TAxisId id : {TAxisId::Left, TAxisId::Right})
        z[std::size_t(id)] = scaledAround(L.axes[std::size_t(id)], pos.y(), factor);
    // A notch less than kWheelGestureMs after the previous one, with no other zoom between, joins
    // the current gesture, so quick notches share one undo step.
    const bool sameGesture = wheelGesture_ && event->timestamp() - lastWheel_ < kWheelGestureMs;
    // The time stamp is kept even when the zoom below fails.
    lastWheel_ = event->timestamp();
    try {
        model_.ZoomTo(z, !sameGesture);
        wheelGesture_ = true;
    } catch (const EChartError&) {
        // Zoomed in or out as far as numbers reach.
    }
    // Accepted even when the zoom failed, so the wheel does not also reach a parent widget.
    event->accept();
}

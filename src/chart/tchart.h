#pragma once
// The chart widget: shows a chart model, zooms with the mouse and exports the
// chart as a picture.
//
// Mouse: dragging a rectangle with the left button from its top-left to its
// bottom-right corner zooms into it; with wheel zoom on, the wheel zooms in
// and out around the cursor (notches in quick succession make one undo
// step). UndoZoom steps back through the zooms down to the unzoomed view.
//
// Cursors (chartcursors.h), while shown: a left press within a few pixels
// of a cursor line drags that line instead of zooming; keys 1 to 4 choose
// X1, X2, Y1, Y2, the arrow keys move the chosen one by a pixel (with Shift
// by ten), Home puts all four back at a quarter and three quarters of the
// plot. They are drawn on screen and into RenderImage's pictures.
//
// Any change of the model schedules one repaint; Invalidate asks for one
// explicitly after a batch of changes.

#include "chartcursors.h"
#include "chartfile.h"
#include "chartmodel.h"
#include "chartpainter.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

class TChart : public QWidget {
    Q_OBJECT
public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    TChartModel& Model() { return model_; }
    const TChartModel& Model() const { return model_; }

    // Shortcuts into the model.
    int SeriesCount() const { return model_.SeriesCount(); }
    TChartSeries& Series(int index) { return model_.Series(index); }
    TChartAxis& LeftAxis() { return model_.LeftAxis(); }
    TChartAxis& RightAxis() { return model_.RightAxis(); }
    TChartAxis& BottomAxis() { return model_.BottomAxis(); }

    // Sets the chart's own name (the model's and the widget's object name).
    void SetName(const QString& name);

    void Invalidate();
    void UndoZoom();

    // Draws every series in grey on screen (stale data: no device); pictures
    // and files keep the series' colours.
    void SetDimmed(bool dimmed);
    bool Dimmed() const { return painter_.Dimmed(); }

    bool WheelZoom() const { return wheelZoom_; }
    void SetWheelZoom(bool on) { wheelZoom_ = on; }

    // The chart drawn at its size on screen, independent of the screen.
    QImage RenderImage() const;
    // Puts RenderImage() on the clipboard.
    void CopyToClipboardBitmap() const;
    // Writes RenderImage() as a BMP file (through a temporary file, so a
    // failure leaves an older file as it was). Raises EChartError with the
    // system's text for a failure ("No space left on device").
    void SaveToBitmapFile(const QString& fileName) const;

    // The layout for the widget's current size (plot area, axis scales).
    const TChartLayout& CurrentLayout();

    // The measuring cursors.
    const TChartCursors& Cursors() const { return cursors_; }
    bool CursorsVisible() const { return cursors_.Visible; }
    // Shows or hides them; the first show places them (PlaceCursorsDefault).
    void SetCursorsVisible(bool on);
    // Replaces the cursor positions (tests, a window restoring them).
    void SetCursors(const TChartCursors& cursors);
    // The vertical cursors' name on the chart ("t", "f", "x").
    void SetCursorXName(const QString& name);

signals:
    // A cursor moved, or the cursors were shown or hidden.
    void CursorsChanged();
    // The chart was drawn on screen (the values at the cursors may differ).
    void Painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Asks for a repaint of what a change touched: the plot alone where the
    // frame (axes, labels, titles, legend) stays as it is, else the whole
    // chart.
    void invalidateChange();

    TChartModel model_;
    TChartPainter painter_;
    bool wheelZoom_ = false;
    bool dragging_ = false;
    bool wheelGesture_ = false; // the last zoom came from the wheel
    quint64 lastWheel_ = 0;     // time stamp of the last wheel notch
    QPoint dragStart_;
    QPoint dragEnd_;
    TChartCursors cursors_;
    std::optional<TCursorLine> draggedCursor_;
};

// Chart files of a widget's chart (see chartfile.h).
inline QString SaveChartFile(const TChart& chart, const QString& fileName)
{
    return SaveChartFile(chart.Model(), fileName);
}
inline void LoadChartFile(TChart& chart, const QString& fileName)
{
    LoadChartFile(chart.Model(), fileName);
}

#pragma once
// Draws a chart model into any QPainter target: the widget on screen, a
// QImage for bitmap files and the clipboard.
//
// The frame (background, grid, axes, labels, titles, legend) is kept as an
// image and redrawn only when something it shows changes; each paint copies
// it into a canvas image, draws the series on the canvas and hands that to
// the target. Line series are decimated per pixel
// column (first, lowest, highest, last); a solid line then fills one run of
// pixels per column, and the segments left over (and dashed lines) are
// stroked as separate 1-pixel lines, widened by repeating them one pixel
// apart, so no joins are computed. A series whose points are not in x order
// (more than four points per column remain) is drawn one pixel wide into a
// coverage mask, which is then widened to the line width and filled: its
// cost does not grow with the width. Marks that would cover the plot many
// times over are stamped into such a mask the same way. Line widths are
// logical pixels: on a target with a device-pixel ratio a line is that many
// times as many device pixels across.

#include "chartgeometry.h"
#include "chartmodel.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QStaticText>

#include <array>
#include <vector>

class QPainter;

struct TAxisLayout {
    bool shown = false; // labels, ticks and title drawn
    TAxisSpan range;    // the range shown
    TAxisScale scale;   // values to pixels
    std::vector<TAxisTick> ticks;
};

struct TChartLayout {
    QRect area;                               // the whole chart
    QRectF plot;                              // the area the series are drawn in
    std::array<TAxisLayout, kAxisCount> axes; // indexed by TAxisId
    QRectF legend;                            // empty without a legend
    std::vector<int> legendSeries;
    bool valid() const { return plot.width() >= 1 && plot.height() >= 1; }
};

// Axis labels laid out once and drawn from then on (labels repeat from frame
// to frame while an automatic axis follows the data).
class TLabelCache {
public:
    // Forgets the labels when the font differs from the one they were laid
    // out in.
    void UseFont(const QFont& font);
    double Width(const QString& text) { return get(text).size().width(); }
    // Draws the label with its left end at x, centred on y; the painter's
    // font must be LabelFont().
    void Draw(QPainter& p, double x, double y, const QString& text);

private:
    const QStaticText& get(const QString& text);
    QHash<QString, QStaticText> texts_;
    QFont font_;
};

class TChartPainter {
public:
    // Draws the whole chart into area.
    void Paint(QPainter& p, const TChartModel& chart, const QRect& area);

    // Brings the layout up to date for the chart in area without drawing
    // (the widget needs it to turn mouse positions into values).
    const TChartLayout& UpdateLayout(const TChartModel& chart, const QRect& area, qreal devicePixelRatio = 1.0);
    const TChartLayout& Layout() const { return layout_; }
    // Whether the next Paint draws the frame anew (the layout or the look
    // changed since the last one).
    bool FrameStale() const { return frameStale_; }

    // How often the frame image has been drawn.
    int FrameRedraws() const { return frameRedraws_; }

    // Every series drawn in grey (the data are stale: the device failed or
    // went away); the legend keeps the series' own colours.
    void SetDimmed(bool dimmed) { dimmed_ = dimmed; }
    bool Dimmed() const { return dimmed_; }
    // The grey of a dimmed series.
    static QColor DimmedColor() { return QColor(128, 128, 128); }

private:
    void drawFrame(const TChartModel& chart, qreal dpr);
    void drawFrameContent(QPainter& q, const TChartModel& chart);
    void drawLineSeries(QPainter& p, const TChartSeries& s, const TAxisScale& sx, const TAxisScale& sy, qreal dpr);
    void fillSpans(QPainter& p, const TChartSeries& s, qreal dpr);
    void strokeSegments(QPainter& p, const TChartSeries& s, const TPixelPolylines& lines, qreal dpr);
    QRect canvasPlot(qreal dpr) const;
    void fillMask(const TCoverageMask& mask, const QRect& clip, int margin, const QColor& color);
    void drawThroughMask(QPainter& p, const TChartSeries& s, qreal dpr);
    void drawMarks(QPainter& p, const TChartSeries& s, const TAxisScale& sx, const TAxisScale& sy, qreal dpr);
    QColor colorOf(const TChartSeries& s) const { return dimmed_ ? DimmedColor() : s.SeriesColor(); }

    TChartLayout layout_;
    QByteArray layoutKey_;
    // The application font the labels were last measured in, and a count
    // of its changes (cheaper in the key than the font's description).
    QFont keyFont_;
    quint32 keyFontChanges_ = 0;
    TLabelCache labels_;
    QImage frame_;
    QImage canvas_; // the frame with the series drawn on it
    // The canvas holds the current frame outside the plot.
    bool canvasHoldsFrame_ = false;
    bool frameStale_ = true;
    // The frame image holds the current frame (an empty chart's frame is
    // drawn straight, without it).
    bool frameImageCurrent_ = false;
    bool dimmed_ = false;
    int frameRedraws_ = 0;
    // Scratch space reused from frame to frame.
    TPixelPolylines polylines_;
    TPixelPolylines links_;
    std::vector<TColumnSpan> spans_;
    std::vector<TColumnEdges> edges_;
    std::vector<QLineF> segments_;
    std::vector<QLineF> shifted_;
    TCoverageMask mask_;
    TCoverageMask stamped_;
    std::vector<int> dilateScratch_;
    std::vector<QPoint> markCentres_;
    std::vector<TStampRun> stampRuns_;
};

// The font of axis labels.
QFont ChartLabelFont();

// The chart drawn into a new image of the given size.
QImage RenderChartImage(const TChartModel& chart, const QSize& size);

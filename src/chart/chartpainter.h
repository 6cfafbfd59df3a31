#pragma once
// Draws a chart model into any QPainter target: the widget on screen, a
// QImage for bitmap files and the clipboard.
//
// The frame (background, grid, axes, labels, titles, legend) is kept as an
// image and redrawn only when something it shows changes; each paint then
// copies it and draws the series on top. Line series are decimated per pixel
// column (first, lowest, highest, last) and stroked as separate 1-pixel
// segments, widened by repeating them one pixel apart, so no joins are
// computed.

#include "chartgeometry.h"
#include "chartmodel.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>

#include <array>
#include <vector>

class QPainter;

struct TAxisLayout {
    bool shown = false;        // labels, ticks and title drawn
    TAxisSpan range;           // the range shown
    TAxisScale scale;          // values to pixels
    std::vector<TAxisTick> ticks;
};

struct TChartLayout {
    QRect area;                // the whole chart
    QRectF plot;               // the area the series are drawn in
    std::array<TAxisLayout, kAxisCount> axes; // indexed by TAxisId
    QRectF legend;             // empty without a legend
    std::vector<int> legendSeries;
    bool valid() const { return plot.width() >= 1 && plot.height() >= 1; }
};

class TChartPainter {
public:
    // Draws the whole chart into area.
    void Paint(QPainter& p, const TChartModel& chart, const QRect& area);

    // Brings the layout up to date for the chart in area without drawing
    // (the widget needs it to turn mouse positions into values).
    const TChartLayout& UpdateLayout(const TChartModel& chart, const QRect& area,
                                     qreal devicePixelRatio = 1.0);
    const TChartLayout& Layout() const { return layout_; }

    // How often the frame image has been drawn.
    int FrameRedraws() const { return frameRedraws_; }

private:
    void drawFrame(const TChartModel& chart, qreal dpr);
    void drawLineSeries(QPainter& p, const TChartSeries& s, const TAxisScale& sx,
                        const TAxisScale& sy, qreal dpr);
    void drawMarks(QPainter& p, const TChartSeries& s, const TAxisScale& sx,
                   const TAxisScale& sy);

    TChartLayout layout_;
    QByteArray layoutKey_;
    QImage frame_;
    bool frameStale_ = true;
    int frameRedraws_ = 0;
    // Scratch space reused from frame to frame.
    TPixelPolylines polylines_;
    std::vector<QLineF> segments_;
    std::vector<QLineF> shifted_;
};

// The chart drawn into a new image of the given size.
QImage RenderChartImage(const TChartModel& chart, const QSize& size);

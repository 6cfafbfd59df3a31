#pragma once
// The arithmetic behind drawing a chart, apart from any painting: mapping
// axis values to pixels, choosing label steps, and turning a series' points
// into a few clipped line segments per pixel column.

#include "chartmodel.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cmath>
#include <limits>
#include <vector>

// Maps axis values to pixels along one direction. p0 is the pixel of the
// range's minimum, p1 that of its maximum (p1 < p0 on a vertical axis).
class TAxisScale {
public:
    TAxisScale() = default;
    TAxisScale(TAxisSpan range, bool logarithmic, double p0, double p1);

    // NaN when the value cannot be placed (not finite, or not positive on a
    // logarithmic axis).
    double Map(double v) const
    {
        if (log_) {
            if (!(v > 0))
                return std::numeric_limits<double>::quiet_NaN();
            v = std::log10(v);
        }
        return p0_ + (v - lo_) * k_;
    }
    double Unmap(double pixel) const;

    bool Logarithmic() const { return log_; }

private:
    bool log_ = false;
    double lo_ = 0;    // range minimum (its log10 on a logarithmic axis)
    double p0_ = 0;
    double k_ = 1;     // pixels per unit (per decade)
};

struct TAxisTick {
    double value = 0;
    QString label;     // empty for a minor tick
    bool major = true;
};

// Labels and grid lines of a linear axis: at multiples of the increment when
// one is set (a multiple of it when labels would crowd closer than
// minSpacing pixels; a finer step of its own when zoomed in so far that
// fewer than two would show), else at a 1-2-5 step chosen from the space.
std::vector<TAxisTick> LinearAxisTicks(TAxisSpan range, double increment, bool wholeNumbers,
                                       double pixelLength, double minSpacing);

// Labels of a logarithmic axis: every decade (every n-th when they crowd),
// written as plain numbers ("10", "1000", "0.1"), with minor ticks at 2..9
// times a decade where there is room. A range within one decade falls back
// to linear steps.
std::vector<TAxisTick> LogAxisTicks(TAxisSpan range, double pixelLength, double minSpacing);

// Polylines in pixels; polyline k runs from points[starts[k]] up to the start
// of the next one.
struct TPixelPolylines {
    std::vector<QPointF> points;
    std::vector<int> starts;
    void clear()
    {
        points.clear();
        starts.clear();
    }
};

// Maps a series' points to pixels and keeps, of each run of consecutive
// points within one pixel column, the first, the lowest, the highest and the
// last (in their order), so that a single-sample spike stays visible while
// thousands of points per column collapse to at most four. Points left of
// `left` or right of `right` are gathered per side keeping only the first
// and last, whose segments may still cross the plot. A point that cannot be
// placed ends the polyline.
void DecimateToPixels(const double* x, const double* y, std::size_t n, const TAxisScale& sx,
                      const TAxisScale& sy, double left, double right, TPixelPolylines& out);

// The segments of the polylines cut to the rectangle (those outside dropped).
void ClipSegments(const TPixelPolylines& lines, const QRectF& clip, std::vector<QLineF>& out);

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
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// floor() of a value well within the range of long long, without a library
// call (pixel positions in the inner loops).
inline long long PixelFloor(double v)
{
    const long long t = static_cast<long long>(v);
    return t - (static_cast<double>(t) > v);
}

// log10 of a positive finite value to within about 1e-12 relative, in plain
// arithmetic. The mapping of every point of a logarithmic axis goes through
// it: the library's log10 there can cost ten times as much when the CPU
// switches between vector instruction sets around each call.
inline double Log10ForPixels(double v)
{
    constexpr double kLn2 = 0.69314718055994530942;
    constexpr double kInvLn10 = 0.43429448190325182765;
    constexpr double kSqrt2 = 1.41421356237309504880;
    int exponentBias = 1023;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if ((bits >> 52) == 0) { // subnormal: scale into the normal range first
        v *= 18014398509481984.0; // 2^54
        std::memcpy(&bits, &v, sizeof bits);
        exponentBias += 54;
    }
    int e = int(bits >> 52) - exponentBias;
    bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull; // mantissa in [1, 2)
    double m;
    std::memcpy(&m, &bits, sizeof m);
    if (m > kSqrt2) {
        m *= 0.5;
        ++e;
    }
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.172
    const double s = (m - 1) / (m + 1);
    const double s2 = s * s;
    const double series =
        1 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 * (1.0 / 11
        + s2 * (1.0 / 13 + s2 * (1.0 / 15 + s2 * (1.0 / 17))))))));
    return (e * kLn2 + 2 * s * series) * kInvLn10;
}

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
            if (!(v > 0 && v <= std::numeric_limits<double>::max()))
                return std::numeric_limits<double>::quiet_NaN();
            v = Log10ForPixels(v);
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
// to linear steps (whole numbers when asked).
std::vector<TAxisTick> LogAxisTicks(TAxisSpan range, bool wholeNumbers, double pixelLength,
                                    double minSpacing);

// The ticks of an axis with these settings showing range.
std::vector<TAxisTick> AxisTicks(const TAxisSettings& axis, TAxisSpan range, double pixelLength,
                                 double minSpacing);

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

// One pixel column of a solid line: a vertical run from top to bottom (pixel
// rows, top <= bottom).
struct TColumnSpan {
    int x;
    double top, bottom;
};

// What a solid line needs of decimated polylines: for each pixel column
// within left .. right, one vertical span over its points, taking in the step
// from the previous column when that is the neighbouring one; and segments
// for the rest (steps across more than one column, points off the plot).
// Filling the spans and stroking the segments covers the pixels that
// stroking every polyline segment would, with one primitive per column.
void PolylinesToSpans(const TPixelPolylines& lines, double left, double right,
                      std::vector<TColumnSpan>& spans, TPixelPolylines& rest);

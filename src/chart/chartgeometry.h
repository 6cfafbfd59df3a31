#pragma once
// The arithmetic behind drawing a chart, apart from any painting: mapping
// axis values to pixels, choosing label steps, and turning a series' points
// into a few clipped line segments per pixel column.

#include "chartmodel.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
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
    if ((bits >> 52) == 0) {      // subnormal: scale into the normal range first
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
        1
        + s2
              * (1.0 / 3
                 + s2
                       * (1.0 / 5
                          + s2
                                * (1.0 / 7
                                   + s2
                                         * (1.0 / 9
                                            + s2 * (1.0 / 11 + s2 * (1.0 / 13 + s2 * (1.0 / 15 + s2 * (1.0 / 17))))))));
    return (e * kLn2 + 2 * s * series) * kInvLn10;
}

// Maps axis values to pixels along one direction. p0 is the pixel of the
// range's minimum, p1 that of its maximum (p1 < p0 on a vertical axis).
class TAxisScale {
public:
    TAxisScale() = default;
    TAxisScale(TAxisSpan range, bool logarithmic, double p0, double p1);

    // The pixel of a value plus the scale's offset. NaN when the value
    // cannot be placed (NaN, or not positive on a logarithmic axis). On a
    // linear axis minus infinity lies far beyond the range's minimum and
    // plus infinity far beyond its maximum (kInfinityBeyond lengths of the
    // axis), so that a line to such a point runs to the edge.
    double Map(double v) const
    {
        v += offset_;
        if (log_) {
            if (!(v > 0 && v <= std::numeric_limits<double>::max()))
                return std::numeric_limits<double>::quiet_NaN();
            v = Log10ForPixels(v);
        }
        const double p = p0_ + (v - lo_) * k_;
        if (std::isinf(v))
            return v < 0 ? p0_ - kInfinityBeyond * length_ : p0_ + (1.0 + kInfinityBeyond) * length_;
        return p;
    }
    // out[i] = Map(v[i]) for n values. On a linear axis the finite values
    // go through a loop without branches, which the compiler vectorises,
    // and only what it leaves not finite (infinities, NaN) through Map.
    void MapAll(const double* v, double* out, std::size_t n) const
    {
        if (log_) {
            for (std::size_t i = 0; i < n; ++i)
                out[i] = Map(v[i]);
            return;
        }
        const double offset = offset_, lo = lo_, p0 = p0_, k = k_; // out may not alias them
        for (std::size_t i = 0; i < n; ++i)
            out[i] = p0 + ((v[i] + offset) - lo) * k;
        for (std::size_t i = 0; i < n; ++i)
            if (!(std::abs(out[i]) <= std::numeric_limits<double>::max()))
                out[i] = Map(v[i]);
    }
    // The value at a pixel (the offset left out).
    double Unmap(double pixel) const;

    // The same scale for a series drawn with a display offset.
    TAxisScale WithOffset(double offset) const
    {
        TAxisScale s = *this;
        s.offset_ = offset;
        return s;
    }

    bool Logarithmic() const { return log_; }

    static constexpr double kInfinityBeyond = 100.0;

private:
    bool log_ = false;
    double lo_ = 0; // range minimum (its log10 on a logarithmic axis)
    double p0_ = 0;
    double k_ = 1;      // pixels per unit (per decade)
    double length_ = 0; // pixels from the minimum to the maximum (signed)
    double offset_ = 0; // added to every value before it is placed
};

// A tick of an axis. A major tick has a grid line; its label may be empty
// where a neighbour's label takes the room. A minor tick (logarithmic axes)
// has neither.
struct TAxisTick {
    double value = 0;
    QString label;
    bool major = true;
};

// Labels and grid lines of a linear axis at multiples of a step of 1, 2 or 5
// times a power of ten: the smallest such step that is at least the
// increment (when one is set) and keeps labels minSpacing pixels apart. An
// increment that would leave fewer than two labels (zoomed in far) gives way
// to a finer step. A multiple within a millionth of a step of an end counts
// as inside. A symmetric range has both ends labelled; a multiple closer
// than minSpacing to an end keeps its grid line and loses its label. Labels
// carry the decimals the step needs (the ends up to three more where they
// need them), none with wholeNumbers (steps of at least 1).
std::vector<TAxisTick> LinearAxisTicks(TAxisSpan range, double increment, bool wholeNumbers, double pixelLength,
                                       double minSpacing);

// A range cut into exactly `divisions` equal divisions: divisions + 1 major
// ticks from the minimum to the maximum (both exactly), labelled at every
// division or, where labels would come closer than minSpacing, at every
// m-th, m the smallest divisor of the count that keeps them apart. Label
// values are rounded to five significant digits of a division (so that a
// maximum of 9.99999977 reads "10") and show at most three significant
// digits of a division.
std::vector<TAxisTick> DivisionTicks(TAxisSpan range, int divisions, bool wholeNumbers, double pixelLength,
                                     double minSpacing);

// Labels of a logarithmic axis: every decade (every n-th when they crowd),
// written as plain numbers ("10", "1000", "0.1"), with minor ticks at 2..9
// times a decade where there is room. A range within one decade falls back
// to linear steps (whole numbers when asked).
std::vector<TAxisTick> LogAxisTicks(TAxisSpan range, bool wholeNumbers, double pixelLength, double minSpacing);

// The ticks of an axis with these settings showing range: logarithmic,
// divisions or linear steps.
std::vector<TAxisTick> AxisTicks(const TAxisSettings& axis, TAxisSpan range, double pixelLength, double minSpacing);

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
void DecimateToPixels(const double* x, const double* y, std::size_t n, const TAxisScale& sx, const TAxisScale& sy,
                      double left, double right, TPixelPolylines& out);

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
void PolylinesToSpans(const TPixelPolylines& lines, double left, double right, std::vector<TColumnSpan>& spans,
                      TPixelPolylines& rest);

// One byte per pixel, 0 or 1, row by row: where a wide line or many marks
// cover a picture, worked out before any of it is painted.
struct TCoverageMask {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bits;
    void reset(int w, int h)
    {
        width = std::max(w, 0);
        height = std::max(h, 0);
        bits.assign(std::size_t(width) * std::size_t(height), 0);
    }
    std::uint8_t* row(int y) { return bits.data() + std::size_t(y) * std::size_t(width); }
    const std::uint8_t* row(int y) const { return bits.data() + std::size_t(y) * std::size_t(width); }
};

// Sets the mask pixels along the segments of the polylines, one pixel wide:
// a point p lands at p * scale - origin in mask pixels (column floor(x), row
// floor(y + 0.5)). With a dash pattern (lengths in pixels, on and off in
// turn) only the "on" parts are set; the pattern runs on along a polyline.
// Parts outside the mask cost nothing, so the cost is that of the pixels
// set, however long or far out the segments are.
void RasterizePolylines(const TPixelPolylines& lines, double scale, QPointF origin, const std::vector<double>& dashes,
                        TCoverageMask& mask);

// Widens every set pixel into a width x width square reaching `lead` pixels
// to the left and up from it (as a line of that width drawn centred on the
// pixels): two passes over the mask, whatever the width.
void DilateMask(TCoverageMask& mask, int width, int lead, std::vector<int>& scratch);

// A run of pixels of a mark, relative to the mark's centre pixel: row dy,
// columns left .. right.
struct TStampRun {
    int dy, left, right;
};

// Sets in out every pixel that a mark made of the runs covers when placed
// on a set pixel of centres (out the same size; what falls outside is
// dropped). A pass over a row per run and row of centres, however many
// marks there are.
void StampMask(const TCoverageMask& centres, const std::vector<TStampRun>& runs, TCoverageMask& out,
               std::vector<int>& scratch);

// One pixel column of a decimated polyline, as BandFastSwings reads it.
struct TColumnEdges {
    long long column;
    std::size_t topAt, bottomAt; // the column's own highest and lowest point
    double top, bottom;          // drawn rows, the step in from the column before included
    double newTop, newBottom;
};

// A trace that swings faster than the pixel grid (a period of a few
// columns) has no column holding both of its peaks: each column's top and
// bottom depend on where the peaks fall in it, and the outline beats with
// the grid in triangular bulges that read as amplitude modulation. Between
// two neighbouring peaks of the outline of a run of columns, a few columns
// apart and of about the same height against the swing between them, the
// columns are drawn up to the line joining the peaks (and down to the line
// joining the troughs) by moving their own highest (lowest) point: a fast
// sine becomes a clean band as high as its peaks. Peaks up to five columns
// apart are joined fully, six apart half way, further apart not at all, so
// that a slower signal keeps its shape; a lone spike beside low noise is not
// of the same height and stays as it is. Polylines that turn back in x (an
// XY figure) are left alone.
void BandFastSwings(TPixelPolylines& lines, std::vector<TColumnEdges>& scratch);

#include "chartgeometry.h"

#include "core/localenum.h"

#include <algorithm>
#include <climits>

TAxisScale::TAxisScale(TAxisSpan range, bool logarithmic, double p0, double p1)
    : log_(logarithmic)
    , p0_(p0)
{
    double lo = range.Minimum, hi = range.Maximum;
    if (log_) {
        lo = Log10ForPixels(lo);
        hi = Log10ForPixels(hi);
    }
    lo_ = lo;
    k_ = (p1 - p0) / (hi - lo);
}

double TAxisScale::Unmap(double pixel) const
{
    const double v = lo_ + (pixel - p0_) / k_;
    return log_ ? std::pow(10.0, v) : v;
}

namespace {

// Never more ticks than this, whatever a range or increment asks for.
constexpr double kMaxTicks = 2000;

double niceStep(double raw)
{
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double base = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / base;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * base;
}

int decimalsFor(double step)
{
    for (int d = 0; d < 9; ++d) {
        const double s = step * std::pow(10.0, d);
        if (std::abs(s - std::nearbyint(s)) <= 1e-6 * s)
            return d;
    }
    return 9;
}

// Indexes k of the multiples k * step within the range.
bool multiplesIn(TAxisSpan r, double step, double& k0, double& k1)
{
    k0 = std::ceil(r.Minimum / step - 1e-9);
    k1 = std::floor(r.Maximum / step + 1e-9);
    return std::isfinite(k0) && std::isfinite(k1) && k1 - k0 < kMaxTicks;
}

} // namespace

std::vector<TAxisTick> LinearAxisTicks(TAxisSpan range, double increment, bool wholeNumbers,
                                       double pixelLength, double minSpacing)
{
    std::vector<TAxisTick> ticks;
    const double span = range.Maximum - range.Minimum;
    if (!(span > 0) || !std::isfinite(span) || !(pixelLength > 0))
        return ticks;
    const double fit = std::max(1.0, std::floor(pixelLength / std::max(minSpacing, 1.0)));
    const double raw = span / fit; // the smallest step that keeps labels apart

    double step = 0, k0 = 0, k1 = 0;
    if (increment > 0 && multiplesIn(range, increment, k0, k1) && k1 - k0 >= 1)
        step = increment < raw ? increment * std::ceil(raw / increment) : increment;
    else
        step = niceStep(raw);
    if (wholeNumbers)
        step = std::max(1.0, std::ceil(step * (1 - 1e-12)));
    if (!(step > 0) || !multiplesIn(range, step, k0, k1))
        return ticks;

    const int decimals = wholeNumbers ? 0 : decimalsFor(step);
    // Counted in whole steps: near the limits of double precision k0 + 1
    // may equal k0.
    const int count = int(k1 - k0) + 1;
    for (int i = 0; i < count; ++i) {
        double v = (k0 + i) * step;
        if (std::abs(v) < step * 1e-9)
            v = 0; // no "-0"
        ticks.push_back({v, FormatLocaleNumber(v, decimals), true});
    }
    return ticks;
}

std::vector<TAxisTick> LogAxisTicks(TAxisSpan range, bool wholeNumbers, double pixelLength,
                                    double minSpacing)
{
    std::vector<TAxisTick> ticks;
    const double llo = std::log10(range.Minimum), lhi = std::log10(range.Maximum);
    if (!(lhi > llo) || !std::isfinite(llo) || !std::isfinite(lhi) || !(pixelLength > 0))
        return ticks;
    const int e0 = int(std::ceil(llo - 1e-9));
    const int e1 = int(std::floor(lhi + 1e-9));
    if (e1 - e0 < 1)
        return LinearAxisTicks(range, 0, wholeNumbers, pixelLength, minSpacing);

    const double perDecade = pixelLength / (lhi - llo);
    const int every = std::max(1, int(std::ceil(std::max(minSpacing, 1.0) / perDecade)));
    for (int e = e0; e <= e1; ++e) {
        if (((e % every) + every) % every != 0)
            continue;
        const double v = std::pow(10.0, e);
        ticks.push_back({v, FormatLocaleNumber(v, std::max(0, -e)), true});
    }
    if (every == 1 && perDecade >= 40) {
        for (int e = e0 - 1; e <= e1; ++e)
            for (int m = 2; m <= 9; ++m) {
                const double v = m * std::pow(10.0, e);
                if (v >= range.Minimum && v <= range.Maximum)
                    ticks.push_back({v, QString(), false});
            }
    }
    return ticks;
}

std::vector<TAxisTick> AxisTicks(const TAxisSettings& axis, TAxisSpan range, double pixelLength,
                                 double minSpacing)
{
    return axis.Logarithmic
        ? LogAxisTicks(range, axis.WholeNumberLabels, pixelLength, minSpacing)
        : LinearAxisTicks(range, axis.Increment, axis.WholeNumberLabels, pixelLength, minSpacing);
}

void DecimateToPixels(const double* x, const double* y, std::size_t n, const TAxisScale& sx,
                      const TAxisScale& sy, double left, double right, TPixelPolylines& out)
{
    out.clear();
    constexpr long long kLeftOfPlot = LLONG_MIN;
    constexpr long long kRightOfPlot = LLONG_MAX;

    bool open = false; // a polyline has been started and not ended
    bool have = false; // a column is being gathered
    long long col = 0;
    // The column's first, last, lowest and highest point, by index.
    std::size_t first = 0, last = 0, lo = 0, hi = 0;
    double loY = 0, hiY = 0;

    auto put = [&](std::size_t i) {
        const double px = sx.Map(x[i]), py = sy.Map(y[i]);
        // A level run becomes one segment, however many columns it crosses.
        const std::size_t size = out.points.size();
        if (size - std::size_t(out.starts.back()) >= 2) {
            QPointF& b = out.points[size - 1];
            const QPointF& a = out.points[size - 2];
            if (a.y() == py && b.y() == py && a.x() <= b.x() && b.x() <= px) {
                b.setX(px);
                return;
            }
        }
        out.points.emplace_back(px, py);
    };
    auto flush = [&] {
        if (!have)
            return;
        if (!open) {
            out.starts.push_back(int(out.points.size()));
            open = true;
        }
        put(first);
        if (col != kLeftOfPlot && col != kRightOfPlot) {
            const std::size_t a = std::min(lo, hi), b = std::max(lo, hi);
            if (a != first && a != last)
                put(a);
            if (b != a && b != first && b != last)
                put(b);
        }
        if (last != first)
            put(last);
        have = false;
    };

    for (std::size_t i = 0; i < n; ++i) {
        const double px = sx.Map(x[i]);
        const double py = sy.Map(y[i]);
        if (!std::isfinite(px) || !std::isfinite(py)) {
            flush();
            open = false;
            continue;
        }
        const long long c = px < left         ? kLeftOfPlot
                          : px >= right + 1.0 ? kRightOfPlot
                                              : PixelFloor(px);
        if (have && c == col) {
            last = i;
            if (py < loY) {
                loY = py;
                lo = i;
            } else if (py > hiY) {
                hiY = py;
                hi = i;
            }
        } else {
            flush();
            have = true;
            col = c;
            first = last = lo = hi = i;
            loY = hiY = py;
        }
    }
    flush();
}

namespace {

// Liang-Barsky: cuts the segment to the rectangle; false when it misses it.
bool clipSegment(QPointF a, QPointF b, const QRectF& r, QLineF& out)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return false;
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, a.x() - r.left()) || !edge(dx, r.right() - a.x())
        || !edge(-dy, a.y() - r.top()) || !edge(dy, r.bottom() - a.y()))
        return false;
    out = QLineF(a.x() + t0 * dx, a.y() + t0 * dy, a.x() + t1 * dx, a.y() + t1 * dy);
    return true;
}

} // namespace

void ClipSegments(const TPixelPolylines& lines, const QRectF& clip, std::vector<QLineF>& out)
{
    out.clear();
    const std::size_t count = lines.starts.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t begin = std::size_t(lines.starts[k]);
        const std::size_t end = k + 1 < count ? std::size_t(lines.starts[k + 1]) : lines.points.size();
        for (std::size_t i = begin + 1; i < end; ++i) {
            QLineF seg;
            if (clipSegment(lines.points[i - 1], lines.points[i], clip, seg))
                out.push_back(seg);
        }
    }
}

void PolylinesToSpans(const TPixelPolylines& lines, double left, double right,
                      std::vector<TColumnSpan>& spans, TPixelPolylines& rest)
{
    spans.clear();
    rest.clear();
    const std::size_t count = lines.starts.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t begin = std::size_t(lines.starts[k]);
        const std::size_t end = k + 1 < count ? std::size_t(lines.starts[k + 1]) : lines.points.size();
        bool prevInPlot = false;
        long long prevCol = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const QPointF& p = lines.points[i];
            const bool inPlot = p.x() >= left && p.x() < right + 1.0;
            const long long col = inPlot ? PixelFloor(p.x()) : 0;
            if (i > begin && inPlot && prevInPlot && col == prevCol) {
                TColumnSpan& s = spans.back();
                s.top = std::min(s.top, p.y());
                s.bottom = std::max(s.bottom, p.y());
            } else if (i > begin && inPlot && prevInPlot && col == prevCol + 1) {
                const double prevY = lines.points[i - 1].y();
                spans.push_back({int(col), std::min(prevY, p.y()), std::max(prevY, p.y())});
            } else {
                if (i > begin) {
                    rest.starts.push_back(int(rest.points.size()));
                    rest.points.push_back(lines.points[i - 1]);
                    rest.points.push_back(p);
                }
                if (inPlot)
                    spans.push_back({int(col), p.y(), p.y()});
            }
            prevInPlot = inPlot;
            prevCol = col;
        }
    }
}

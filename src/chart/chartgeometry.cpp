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
        lo = std::log10(lo);
        hi = std::log10(hi);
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

std::vector<TAxisTick> LogAxisTicks(TAxisSpan range, double pixelLength, double minSpacing)
{
    std::vector<TAxisTick> ticks;
    const double llo = std::log10(range.Minimum), lhi = std::log10(range.Maximum);
    if (!(lhi > llo) || !std::isfinite(llo) || !std::isfinite(lhi) || !(pixelLength > 0))
        return ticks;
    const int e0 = int(std::ceil(llo - 1e-9));
    const int e1 = int(std::floor(lhi + 1e-9));
    if (e1 - e0 < 1)
        return LinearAxisTicks(range, 0, false, pixelLength, minSpacing);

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

void DecimateToPixels(const double* x, const double* y, std::size_t n, const TAxisScale& sx,
                      const TAxisScale& sy, double left, double right, TPixelPolylines& out)
{
    out.clear();
    struct Pt {
        double x, y;
        std::size_t i;
    };
    constexpr long long kLeftOfPlot = LLONG_MIN;
    constexpr long long kRightOfPlot = LLONG_MAX;

    bool open = false; // a polyline has been started and not ended
    bool have = false; // a column is being gathered
    long long col = 0;
    Pt first{}, last{}, lo{}, hi{};

    auto put = [&](const Pt& p) { out.points.emplace_back(p.x, p.y); };
    auto flush = [&] {
        if (!have)
            return;
        if (!open) {
            out.starts.push_back(int(out.points.size()));
            open = true;
        }
        put(first);
        if (col != kLeftOfPlot && col != kRightOfPlot) {
            const Pt& a = lo.i < hi.i ? lo : hi;
            const Pt& b = lo.i < hi.i ? hi : lo;
            if (a.i != first.i && a.i != last.i)
                put(a);
            if (b.i != a.i && b.i != first.i && b.i != last.i)
                put(b);
        }
        if (last.i != first.i)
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
                                              : static_cast<long long>(std::floor(px));
        const Pt p{px, py, i};
        if (have && c == col) {
            last = p;
            if (py < lo.y)
                lo = p;
            if (py > hi.y)
                hi = p;
        } else {
            flush();
            have = true;
            col = c;
            first = last = lo = hi = p;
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

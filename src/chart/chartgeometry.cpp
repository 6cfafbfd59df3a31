#include "chartgeometry.h"

#include "core/localenum.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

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
    length_ = p1 - p0;
}

double TAxisScale::Unmap(double pixel) const
{
    const double v = lo_ + (pixel - p0_) / k_;
    return log_ ? std::pow(10.0, v) : v;
}

namespace {

// Never more ticks than this, whatever a range or increment asks for.
constexpr double kMaxTicks = 2000;
// A multiple of the step this close to an end of the range (in steps) is
// taken as lying on it: a range computed in 32-bit floats ends a hair short
// of its round value (9.99999977 for 10).
constexpr double kOnEnd = 1e-6;

// The smallest of 1, 2 and 5 times a power of ten that is at least raw.
double niceStepUp(double raw)
{
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    double base = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / base;
    if (f < 1) { // log10 rounded up to the next decade
        base /= 10;
        f *= 10;
    }
    constexpr double kSlack = 1 + 1e-9; // 10.000000001 is still a step of 10
    const double m = f <= kSlack ? 1 : f <= 2 * kSlack ? 2 : f <= 5 * kSlack ? 5 : 10;
    return m * base;
}

// The most decimals a label is written with; finer steps are written in
// exponent form.
constexpr int kMaxDecimals = 9;

// Decimals that show the step exactly (up to kMaxDecimals; one more when it
// needs more than that).
int decimalsFor(double step)
{
    step = std::abs(step);
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    for (int d = 0; d <= kMaxDecimals; ++d) {
        const double s = step * std::pow(10.0, d);
        if (std::abs(s - std::nearbyint(s)) <= 1e-6 * s)
            return d;
    }
    return kMaxDecimals + 1;
}

// How labels are written: fixed with `decimals` decimals, or, where steps
// are too fine for kMaxDecimals decimals (a range of 1e-9), in exponent
// form with `exponentDigits` digits after the point, as many as keep
// labels a step apart distinct.
struct TLabelForm {
    int decimals = 0;
    int exponentDigits = -1; // -1: fixed
};

// The form for labels `step` apart on a range whose largest magnitude is
// `largest`; `decimals` as the step needs them, `extraDigits` significant
// digits of a step beyond its first.
TLabelForm labelForm(int decimals, double step, double largest, int extraDigits)
{
    if (decimals <= kMaxDecimals)
        return {decimals, -1};
    const double top = std::max(std::abs(largest), std::abs(step));
    const int digits = int(std::floor(std::log10(top))) - int(std::floor(std::log10(std::abs(step)))) + extraDigits;
    return {0, std::clamp(digits, 0, 16)};
}

QString formatLabel(double v, const TLabelForm& form)
{
    if (form.exponentDigits < 0)
        return FormatLocaleNumber(v, form.decimals);
    if (v == 0)
        return QStringLiteral("0");
    return QLocale().toString(v, 'e', form.exponentDigits);
}

// Indexes k of the multiples k * step within the range.
bool multiplesIn(TAxisSpan r, double step, double& k0, double& k1)
{
    k0 = std::ceil(r.Minimum / step - kOnEnd);
    k1 = std::floor(r.Maximum / step + kOnEnd);
    return std::isfinite(k0) && std::isfinite(k1) && k1 - k0 < kMaxTicks;
}

double noNegativeZero(double v, double step)
{
    return std::abs(v) < step * 1e-9 ? 0.0 : v;
}

// The step of a linear axis: 1, 2 or 5 times a power of ten, at least the
// increment and at least raw. An increment that would leave fewer than two
// labels in the range (zoomed in far) is not taken.
double linearStep(TAxisSpan range, double increment, double raw)
{
    double k0 = 0, k1 = 0;
    if (increment > 0) {
        const double step = niceStepUp(std::max(increment, raw));
        if (multiplesIn(range, step, k0, k1) && k1 - k0 >= 1)
            return step;
    }
    return niceStepUp(raw);
}

} // namespace

std::vector<TAxisTick> LinearAxisTicks(TAxisSpan range, double increment, bool wholeNumbers, double pixelLength,
                                       double minSpacing)
{
    std::vector<TAxisTick> ticks;
    const double span = range.Maximum - range.Minimum;
    if (!(span > 0) || !std::isfinite(span) || !(pixelLength > 0))
        return ticks;
    const double spacing = std::max(minSpacing, 1.0);
    const double fit = std::max(1.0, std::floor(pixelLength / spacing));
    const double raw = span / fit; // the smallest step that keeps labels apart

    double step = linearStep(range, increment, raw);
    if (wholeNumbers)
        step = std::max(1.0, step);
    double k0 = 0, k1 = 0;
    if (!(step > 0) || !multiplesIn(range, step, k0, k1))
        return ticks;

    const int decimals = wholeNumbers ? 0 : decimalsFor(step);
    const TLabelForm form = labelForm(decimals, step, std::max(std::abs(range.Minimum), std::abs(range.Maximum)), 0);
    // Counted in whole steps: near the limits of double precision k0 + 1
    // may equal k0.
    const int count = int(k1 - k0) + 1;
    for (int i = 0; i < count; ++i) {
        const double v = noNegativeZero((k0 + i) * step, step);
        ticks.push_back({v, formatLabel(v, form), true});
    }

    // A symmetric range (a scope channel at +-v) shows both ends, also where
    // they are no multiple of the step; a neighbour too close to an end
    // keeps its grid line but gives up its label.
    const bool symmetric = range.Minimum < 0 && std::abs(range.Minimum + range.Maximum) <= 1e-9 * span;
    if (!symmetric || ticks.empty())
        return ticks;
    const double pixelsPerUnit = pixelLength / span;
    auto endLabel = [&](double v) {
        if (form.exponentDigits >= 0)
            return formatLabel(v, {0, std::min(form.exponentDigits + 3, 16)});
        return FormatLocaleNumber(
            v, wholeNumbers ? 0 : std::max(decimals, std::min({decimalsFor(v), decimals + 3, kMaxDecimals})));
    };
    if (wholeNumbers && range.Maximum != std::nearbyint(range.Maximum))
        return ticks; // an end a whole-number label cannot show
    if (std::abs(ticks.front().value - range.Minimum) > kOnEnd * step) {
        if ((ticks.front().value - range.Minimum) * pixelsPerUnit < spacing)
            ticks.front().label.clear();
        ticks.insert(ticks.begin(), {range.Minimum, endLabel(range.Minimum), true});
    }
    if (std::abs(range.Maximum - ticks.back().value) > kOnEnd * step) {
        if ((range.Maximum - ticks.back().value) * pixelsPerUnit < spacing)
            ticks.back().label.clear();
        ticks.push_back({range.Maximum, endLabel(range.Maximum), true});
    }
    return ticks;
}

std::vector<TAxisTick> DivisionTicks(TAxisSpan range, int divisions, bool wholeNumbers, double pixelLength,
                                     double minSpacing)
{
    std::vector<TAxisTick> ticks;
    const double span = range.Maximum - range.Minimum;
    if (divisions < 1 || !(span > 0) || !std::isfinite(span) || !(pixelLength > 0))
        return ticks;
    const double division = span / divisions;
    // A span so small that a division is no normal number has no ticks to
    // give (its logarithm below would not be a number).
    if (!std::isnormal(division))
        return ticks;
    // Labels every `every` divisions: the fewest divisions (a divisor of
    // their number, so that both ends are labelled) that keep labels apart.
    int every = divisions;
    for (int m = 1; m <= divisions; ++m)
        if (divisions % m == 0 && pixelLength / divisions * m >= minSpacing) {
            every = m;
            break;
        }
    // Label values with the float noise of the range taken off (five
    // significant digits of a division), written with no more decimals than
    // the division needs, and at most three significant digits of it.
    const double quantum = std::pow(10.0, std::floor(std::log10(division)) - 4);
    const double roundDivision = std::nearbyint(division / quantum) * quantum;
    const int decimals =
        wholeNumbers ? 0 : std::max(std::min(decimalsFor(roundDivision), 2 - int(std::floor(std::log10(division)))), 0);
    const TLabelForm form =
        labelForm(decimals, division, std::max(std::abs(range.Minimum), std::abs(range.Maximum)), 2);
    for (int k = 0; k <= divisions; ++k) {
        const double v = k == divisions ? range.Maximum : range.Minimum + k * division;
        QString label;
        if (k % every == 0) {
            const double shown = noNegativeZero(std::nearbyint(v / quantum) * quantum, division);
            label = formatLabel(shown, form);
        }
        ticks.push_back({v, label, true});
    }
    return ticks;
}

std::vector<TAxisTick> LogAxisTicks(TAxisSpan range, bool wholeNumbers, double pixelLength, double minSpacing)
{
    std::vector<TAxisTick> ticks;
    const double llo = std::log10(range.Minimum), lhi = std::log10(range.Maximum);
    if (!(lhi > llo) || !std::isfinite(llo) || !std::isfinite(lhi) || !(pixelLength > 0))
        return ticks;
    const int e0 = int(std::ceil(llo - 1e-9));
    const int e1 = int(std::floor(lhi + 1e-9));
    if (e1 - e0 < 1) {
        // Zoomed in within a decade: linear steps, which crowd towards the
        // top of a logarithmic axis. A label closer than the spacing to the
        // one kept before it keeps its grid line and gives up its label.
        ticks = LinearAxisTicks(range, 0, wholeNumbers, pixelLength, minSpacing);
        const double perDecade = pixelLength / (lhi - llo);
        double kept = -std::numeric_limits<double>::infinity();
        for (TAxisTick& t : ticks) {
            if (t.label.isEmpty())
                continue;
            const double at = t.value > 0 ? (std::log10(t.value) - llo) * perDecade : kept;
            if (at - kept < minSpacing)
                t.label.clear();
            else
                kept = at;
        }
        return ticks;
    }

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

std::vector<TAxisTick> AxisTicks(const TAxisSettings& axis, TAxisSpan range, double pixelLength, double minSpacing)
{
    if (axis.Logarithmic)
        return LogAxisTicks(range, axis.WholeNumberLabels, pixelLength, minSpacing);
    if (axis.Divisions > 0)
        return DivisionTicks(range, axis.Divisions, axis.WholeNumberLabels, pixelLength, minSpacing);
    return LinearAxisTicks(range, axis.Increment, axis.WholeNumberLabels, pixelLength, minSpacing);
}

void DecimateToPixels(const double* x, const double* y, std::size_t n, const TAxisScale& sx, const TAxisScale& sy,
                      double left, double right, TPixelPolylines& out)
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

    // The points go in blocks: mapped to pixels in a loop of its own, which
    // the compiler vectorises, then taken a column's run at a time: a plain
    // scan for where the run ends and a two-lane min/max reduction over it
    // (the compiler does not vectorise a floating-point reduction on its
    // own; these lanes keep the exact values). The lowest and highest point
    // of a run are its first points of the least and greatest value, as a
    // point-by-point pass keeps them.
    constexpr std::size_t kBlock = 512;
    alignas(16) double pxs[kBlock];
    alignas(16) double pys[kBlock];
    // The current column's run: the pixels x with runFrom <= x < runTo.
    double runFrom = 0, runTo = 0;
    constexpr double kLargest = std::numeric_limits<double>::max();
    for (std::size_t base = 0; base < n; base += kBlock) {
        const std::size_t m = std::min(kBlock, n - base);
        sx.MapAll(x + base, pxs, m);
        sy.MapAll(y + base, pys, m);

        std::size_t j = 0;
        while (j < m) {
            const double px = pxs[j], py = pys[j];
            if (!(std::abs(px) <= kLargest) || !(std::abs(py) <= kLargest)) {
                flush();
                open = false;
                ++j;
                continue;
            }
            std::size_t from = j; // the points of this block that join the run
            if (!have || !(px >= runFrom && px < runTo)) {
                flush();
                have = true;
                const std::size_t i = base + j;
                first = last = lo = hi = i;
                loY = hiY = py;
                if (px < left) {
                    col = kLeftOfPlot;
                    runFrom = -kLargest;
                    runTo = left;
                } else if (px >= right + 1.0) {
                    col = kRightOfPlot;
                    runFrom = right + 1.0;
                    runTo = std::numeric_limits<double>::infinity();
                } else {
                    col = PixelFloor(px);
                    runFrom = std::max(double(col), left);
                    runTo = std::min(double(col) + 1.0, right + 1.0);
                }
                from = j + 1;
            }
            std::size_t end = j + 1;
            while (end < m && pxs[end] >= runFrom && pxs[end] < runTo && std::abs(pys[end]) <= kLargest)
                ++end;
            if (from < end) {
                using TLanes = double __attribute__((vector_size(16)));
                TLanes low = {loY, loY}, high = {hiY, hiY};
                std::size_t k = from;
                for (; k + 2 <= end; k += 2) {
                    TLanes v;
                    std::memcpy(&v, pys + k, sizeof v);
                    low = v < low ? v : low;
                    high = v > high ? v : high;
                }
                double runLow = low[1] < low[0] ? low[1] : low[0];
                double runHigh = high[1] > high[0] ? high[1] : high[0];
                for (; k < end; ++k) {
                    runLow = pys[k] < runLow ? pys[k] : runLow;
                    runHigh = pys[k] > runHigh ? pys[k] : runHigh;
                }
                if (runLow < loY) {
                    loY = runLow;
                    lo = base + std::size_t(std::find(pys + from, pys + end, runLow) - pys);
                }
                if (runHigh > hiY) {
                    hiY = runHigh;
                    hi = base + std::size_t(std::find(pys + from, pys + end, runHigh) - pys);
                }
            }
            last = base + end - 1;
            j = end;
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
    if (!edge(-dx, a.x() - r.left()) || !edge(dx, r.right() - a.x()) || !edge(-dy, a.y() - r.top())
        || !edge(dy, r.bottom() - a.y()))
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

void PolylinesToSpans(const TPixelPolylines& lines, double left, double right, std::vector<TColumnSpan>& spans,
                      TPixelPolylines& rest)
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

namespace {
constexpr int kTileShift = 6; // tiles of 64 x 64 pixels
constexpr int kTileSize = 1 << kTileShift;
} // namespace

void RasterizePolylines(const TPixelPolylines& lines, double scale, QPointF origin, const std::vector<double>& dashes,
                        TCoverageMask& mask)
{
    if (mask.width <= 0 || mask.height <= 0)
        return;
    // Half a pixel beyond the mask's pixel centres, so that rounding stays inside.
    const QRectF box(-0.5, -0.5, mask.width, mask.height);
    double period = 0;
    for (double d : dashes)
        period += d;
    const bool dashed = period > 0;
    auto on = [&](double at) { // whether position `at` along the polyline is in a dash
        double p = std::fmod(at, period);
        for (std::size_t k = 0; k < dashes.size(); ++k) {
            if (p < dashes[k])
                return k % 2 == 0;
            p -= dashes[k];
        }
        return false;
    };
    // Pixels not yet set per tile of the mask: a run through a full tile
    // jumps to its edge, so that thousands of segments crossing a covered
    // area cost a step per tile rather than per pixel.
    const std::size_t tilesAcross = std::size_t((mask.width + kTileSize - 1) >> kTileShift);
    const std::size_t tilesDown = std::size_t((mask.height + kTileSize - 1) >> kTileShift);
    std::vector<int> tileLeft(tilesAcross * tilesDown, 0);
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* r = mask.row(y);
        int* left = tileLeft.data() + std::size_t(y >> kTileShift) * tilesAcross;
        for (int x = 0; x < mask.width; ++x)
            left[x >> kTileShift] += 1 - r[x];
    }
    const std::size_t count = lines.starts.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t begin = std::size_t(lines.starts[k]);
        const std::size_t end = k + 1 < count ? std::size_t(lines.starts[k + 1]) : lines.points.size();
        double along = 0; // pixels run along the polyline so far (modulo the dash period)
        for (std::size_t i = begin; i < end; ++i) {
            const QPointF a = lines.points[i == begin ? i : i - 1] * scale - origin;
            const QPointF b = lines.points[i] * scale - origin;
            const double fullSteps = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
            QLineF seg;
            if (!clipSegment(a, b, box, seg)) {
                if (dashed && std::isfinite(fullSteps))
                    along = std::fmod(along + fullSteps, period);
                continue;
            }
            const double dx = seg.dx(), dy = seg.dy();
            const double steps = std::max(std::abs(dx), std::abs(dy));
            const int n = int(std::ceil(steps));
            // Where the visible part starts along the whole segment.
            const double skipped = std::max(std::abs(seg.x1() - a.x()), std::abs(seg.y1() - a.y()));
            // Fixed point with 32 fraction bits, stepping at most one pixel
            // along either axis per step; the row rounds to nearest.
            constexpr double kOne = 4294967296.0;
            std::int64_t fx = std::llround(seg.x1() * kOne);
            std::int64_t fy = std::llround((seg.y1() + 0.5) * kOne);
            const std::int64_t sx = n == 0 ? 0 : std::llround(dx / n * kOne);
            const std::int64_t sy = n == 0 ? 0 : std::llround(dy / n * kOne);
            const unsigned w = unsigned(mask.width), h = unsigned(mask.height);
            std::uint8_t* const bits = mask.bits.data();
            const double stepLength = n == 0 ? 0.0 : steps / n;
            auto plot = [&](int j) {
                const unsigned x = unsigned((fx + j * sx) >> 32), y = unsigned((fy + j * sy) >> 32);
                if (x >= w || y >= h)
                    return;
                int& left = tileLeft[std::size_t(y >> kTileShift) * tilesAcross + (x >> kTileShift)];
                if (left != 0 && (!dashed || on(along + skipped + j * stepLength))) {
                    const std::size_t i = std::size_t(y) * w + x;
                    left -= 1 - bits[i];
                    bits[i] = 1;
                }
            };
            if (n == 0) {
                plot(0);
            } else {
                // The tiles the run passes through, in order (Amanatides and
                // Woo): jx, jy are the steps at which it reaches the next
                // tile edge across and down. Within a full tile only the
                // first and last step are plotted, which settles where
                // rounding puts the steps at its edges.
                const double ux = dx / n, uy = dy / n;
                const double x0 = seg.x1(), y0 = seg.y1() + 0.5;
                long long tx = PixelFloor(x0) >> kTileShift, ty = PixelFloor(y0) >> kTileShift;
                const double inf = std::numeric_limits<double>::infinity();
                double jx = ux > 0   ? (double((tx + 1) << kTileShift) - x0) / ux
                            : ux < 0 ? (double(tx << kTileShift) - x0) / ux
                                     : inf;
                double jy = uy > 0   ? (double((ty + 1) << kTileShift) - y0) / uy
                            : uy < 0 ? (double(ty << kTileShift) - y0) / uy
                                     : inf;
                const double djx = ux != 0 ? kTileSize / std::abs(ux) : inf;
                const double djy = uy != 0 ? kTileSize / std::abs(uy) : inf;
                for (int j = 0; j <= n;) {
                    const double exit = std::min(jx, jy);
                    const int last = exit > n ? n : std::max(j - 1, int(std::ceil(exit)) - 1);
                    const bool inside =
                        tx >= 0 && ty >= 0 && std::size_t(tx) < tilesAcross && std::size_t(ty) < tilesDown;
                    if (inside && tileLeft[std::size_t(ty) * tilesAcross + std::size_t(tx)] == 0) {
                        if (last >= j)
                            plot(j);
                        if (last > j)
                            plot(last);
                    } else {
                        for (int k = j; k <= last; ++k)
                            plot(k);
                    }
                    j = last + 1;
                    if (jx < jy) {
                        tx += ux > 0 ? 1 : -1;
                        jx += djx;
                    } else {
                        ty += uy > 0 ? 1 : -1;
                        jy += djy;
                    }
                }
            }
            if (dashed)
                along = std::fmod(along + fullSteps, period);
        }
    }
}

void DilateMask(TCoverageMask& mask, int width, int lead, std::vector<int>& scratch)
{
    const int w = mask.width, h = mask.height;
    if (width <= 1 || w <= 0 || h <= 0)
        return;
    lead = std::clamp(lead, 0, width - 1);
    const int back = width - 1 - lead; // a set pixel covers [p - lead, p + back]
    // Rows: x is covered when a set pixel lies within [x - back, x + lead].
    for (int y = 0; y < h; ++y) {
        std::uint8_t* r = mask.row(y);
        int last = INT_MIN / 2; // the last set pixel seen
        int next = 0;           // the next pixel to look at
        scratch.assign(std::size_t(w), 0);
        for (int x = 0; x < w; ++x) {
            const int reach = std::min(x + lead, w - 1);
            for (; next <= reach; ++next)
                if (r[next])
                    last = next;
            scratch[std::size_t(x)] = last >= x - back;
        }
        for (int x = 0; x < w; ++x)
            r[x] = std::uint8_t(scratch[std::size_t(x)]);
    }
    // Columns, a whole row at a time: the last set row per column. Row y is
    // written after every read of it, so the pass works in place.
    scratch.assign(std::size_t(w), INT_MIN / 2);
    int next = 0;
    for (int y = 0; y < h; ++y) {
        const int reach = std::min(y + lead, h - 1);
        for (; next <= reach; ++next) {
            const std::uint8_t* r = mask.row(next);
            for (int x = 0; x < w; ++x)
                if (r[x])
                    scratch[std::size_t(x)] = next;
        }
        std::uint8_t* o = mask.row(y);
        for (int x = 0; x < w; ++x)
            o[x] = scratch[std::size_t(x)] >= y - back;
    }
}

void StampMask(const TCoverageMask& centres, const std::vector<TStampRun>& runs, TCoverageMask& out,
               std::vector<int>& scratch)
{
    const int w = centres.width, h = centres.height;
    out.reset(w, h);
    if (w <= 0 || h <= 0)
        return;
    scratch.resize(std::size_t(w));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* c = centres.row(y);
        // The last centre at or left of each column.
        int last = INT_MIN / 2;
        bool any = false;
        for (int x = 0; x < w; ++x) {
            if (c[x]) {
                last = x;
                any = true;
            }
            scratch[std::size_t(x)] = last;
        }
        if (!any)
            continue;
        for (const TStampRun& run : runs) {
            const int ty = y + run.dy;
            if (ty < 0 || ty >= h || run.left > run.right)
                continue;
            std::uint8_t* o = out.row(ty);
            // Column x is covered when a centre lies within [x - right, x - left].
            for (int x = std::max(0, run.left); x < w; ++x) {
                const int q = std::min(x - run.left, w - 1);
                o[x] |= std::uint8_t(scratch[std::size_t(q)] >= x - run.right);
            }
        }
    }
}

namespace {

// The columns of one run of neighbouring columns, edge by edge: `up` picks
// the top edge (rows growing downwards, so its peaks are the lowest rows).
void bandEdge(TColumnEdges* c, std::size_t n, bool up)
{
    auto height = [up](double row) { return up ? -row : row; };
    auto edge = [&](std::size_t i) { return height(up ? c[i].top : c[i].bottom); };
    auto other = [&](std::size_t i) { return height(up ? c[i].bottom : c[i].top); };
    std::size_t last = SIZE_MAX; // the previous peak
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (!(edge(i) > edge(i - 1) && edge(i) >= edge(i + 1)))
            continue;
        if (last != SIZE_MAX) {
            const std::size_t d = i - last;
            const double weight = d <= 5 ? 1.0 : d == 6 ? 0.5 : 0.0;
            const double a = edge(last), b = edge(i);
            double deepest = std::min(a, b);
            for (std::size_t k = last; k <= i; ++k)
                deepest = std::min(deepest, other(k));
            const double swing = std::max(a, b) - deepest;
            if (weight > 0 && swing >= 2 && std::abs(a - b) <= 0.25 * swing) {
                for (std::size_t k = last + 1; k < i; ++k) {
                    const double line = a + (b - a) * double(k - last) / double(d);
                    const double e = edge(k);
                    if (line > e) {
                        const double row = height(e + weight * (line - e));
                        (up ? c[k].newTop : c[k].newBottom) = row;
                    }
                }
            }
        }
        last = i;
    }
}

} // namespace

void BandFastSwings(TPixelPolylines& lines, std::vector<TColumnEdges>& scratch)
{
    auto bandRun = [&lines](TColumnEdges* c, std::size_t n) {
        if (n < 3)
            return;
        bandEdge(c, n, true);
        bandEdge(c, n, false);
        for (std::size_t i = 0; i < n; ++i) {
            const double raise = c[i].top - c[i].newTop, lower = c[i].newBottom - c[i].bottom;
            if (raise <= 0 && lower <= 0)
                continue;
            // A column of one point cannot move both ways: it takes the larger move.
            if (c[i].topAt == c[i].bottomAt) {
                lines.points[c[i].topAt].setY(raise >= lower ? c[i].newTop : c[i].newBottom);
                continue;
            }
            if (raise > 0)
                lines.points[c[i].topAt].setY(c[i].newTop);
            if (lower > 0)
                lines.points[c[i].bottomAt].setY(c[i].newBottom);
        }
    };
    const std::size_t count = lines.starts.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t begin = std::size_t(lines.starts[k]);
        const std::size_t end = k + 1 < count ? std::size_t(lines.starts[k + 1]) : lines.points.size();
        // Only a trace in time order: a figure that turns back (an XY plot)
        // is drawn as it runs.
        bool ordered = true;
        for (std::size_t i = begin + 1; i < end && ordered; ++i)
            ordered = lines.points[i - 1].x() <= lines.points[i].x();
        if (!ordered)
            continue;
        scratch.clear();
        double stepIn = 0; // the last row of the column before
        for (std::size_t i = begin; i < end; ++i) {
            const QPointF& p = lines.points[i];
            const long long col = PixelFloor(p.x());
            if (!scratch.empty() && scratch.back().column == col) {
                TColumnEdges& c = scratch.back();
                if (p.y() < lines.points[c.topAt].y())
                    c.topAt = i;
                if (p.y() > lines.points[c.bottomAt].y())
                    c.bottomAt = i;
                c.top = c.newTop = std::min(c.top, p.y());
                c.bottom = c.newBottom = std::max(c.bottom, p.y());
            } else {
                if (!scratch.empty() && scratch.back().column + 1 != col) {
                    bandRun(scratch.data(), scratch.size());
                    scratch.clear();
                }
                double top = p.y(), bottom = p.y();
                if (!scratch.empty()) {
                    top = std::min(top, stepIn);
                    bottom = std::max(bottom, stepIn);
                }
                scratch.push_back({col, i, i, top, bottom, top, bottom});
            }
            stepIn = p.y();
        }
        bandRun(scratch.data(), scratch.size());
    }
}

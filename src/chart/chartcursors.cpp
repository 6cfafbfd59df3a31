/*
 * Keeps measuring cursors in axis values and converts them to and from pixels through the layout's
 * axis scales. pixelOf maps a value with the bottom scale for X1/X2 and with the scale of
 * CursorVerticalAxis for Y1/Y2. SetCursorToPixel unmaps a clamped pixel back, and
 * MoveCursorByPixels, CursorLineNear and PaintChartCursors all start from pixelOf. The readout
 * side needs no layout: ComputeCursorReadout samples each channel's series at X1 and X2 through
 * SeriesValueAt, and CursorReadoutText formats those figures with the model's axis titles. The
 * only state is the caller's TChartCursors.
 */
#include "chartcursors.h"

#include "chartpainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Indexes the layout's axes by the enum's underlying value, so the order of TAxisId must match the
// layout's array.
const TAxisLayout& axisOf(const TChartLayout& layout, TAxisId id)
{
    return layout.axes[std::size_t(id)];
}

bool isVertical(TCursorLine line)
{
    return line == TCursorLine::X1 || line == TCursorLine::X2;
}

double& valueOf(TChartCursors& c, TCursorLine line)
{
    // Returns a reference so callers can write a cursor value in place; Y2 leaves the switch and
    // is served by the final return.
    switch (line) {
    case TCursorLine::X1: return c.X[0];
    case TCursorLine::X2: return c.X[1];
    case TCursorLine::Y1: return c.Y[0];
    case TCursorLine::Y2: break;
    }
    return c.Y[1];
}

double valueOf(const TChartCursors& c, TCursorLine line)
{
    // The const_cast only shares the switch above; the result is returned by value, so nothing is
    // written through it.
    return valueOf(const_cast<TChartCursors&>(c), line);
}

// The pixel of a cursor line (x for X1/X2, y for Y1/Y2).
double pixelOf(const TChartCursors& c, const TChartLayout& layout, const TChartModel& chart, TCursorLine line)
{
    // Y cursors follow CursorVerticalAxis, so when only the right axis is shown the stored Y
    // values are mapped on the right axis' scale.
    const TAxisId id = isVertical(line) ? TAxisId::Bottom : CursorVerticalAxis(chart);
    // Callers test the result with isfinite before using it.
    return axisOf(layout, id).scale.Map(valueOf(c, line));
}

// Number text of a readout: four significant digits, "---" for none.
QString number(const std::optional<double>& v, int digits = 4)
{
    // An empty optional, a NaN and an infinity all print as "---".
    if (!v || !std::isfinite(*v))
        return QStringLiteral("---");
    const double a = std::fabs(*v);
    int decimals = 0;
    if (a > 0)
        decimals = std::clamp(digits - 1 - int(std::floor(std::log10(a))), 0, 9);
    return QString::number(*v, 'f', decimals);
}

} // namespace

QColor ChartCursorColor()
{
    return QColor(255, 150, 0);
}

TAxisId CursorVerticalAxis(const TChartModel& chart)
{
    // Right is chosen only when the left axis is hidden and the right one is shown; with both
    // hidden it stays Left.
    return !chart.LeftAxis().Visible() && chart.RightAxis().Visible() ? TAxisId::Right : TAxisId::Left;
}

void PlaceCursorsDefault(TChartCursors& c, const TChartLayout& layout, const TChartModel& chart)
{
    // Returns the value a fraction of the way across the axis range. On a logarithmic axis with
    // positive bounds the fraction runs over decades: 10 to 100000 at 0.25 gives 10^(1 + 4 × 0.25)
    // = 100. A logarithmic axis with a bound of zero or below is treated as linear.
    auto at = [](const TAxisLayout& a, double fraction) {
        const TAxisSpan& r = a.range;
        if (a.scale.Logarithmic() && r.Minimum > 0 && r.Maximum > 0) {
            const double lo = std::log10(r.Minimum), hi = std::log10(r.Maximum);
            return std::pow(10.0, lo + (hi - lo) * fraction);
        }
        return r.Minimum + (r.Maximum - r.Minimum) * fraction;
    };
    const TAxisLayout& bottom = axisOf(layout, TAxisId::Bottom);
    const TAxisLayout& vertical = axisOf(layout, CursorVerticalAxis(chart));
    c.X = {at(bottom, 0.25), at(bottom, 0.75)};
    // Y1 takes three quarters and Y2 one quarter of the vertical range.
    c.Y = {at(vertical, 0.75), at(vertical, 0.25)};
    c.Placed = true;
}

void MoveCursorByPixels(TChartCursors& c, const TChartLayout& layout, const TChartModel& chart, TCursorLine line,
                        double pixels)
{
    // The step is taken in pixels and converted back, so on a logarithmic axis equal pixel steps
    // change the value by equal ratios.
    const double p = pixelOf(c, layout, chart, line);
    if (!std::isfinite(p))
        return;
    // Screen y grows downwards: up is a smaller pixel.
    const double target = isVertical(line) ? p + pixels : p - pixels;
    // The unused coordinate is 0, because SetCursorToPixel reads only x for vertical lines and
    // only y for horizontal ones. Its clamping stops a move at the plot's edge.
    SetCursorToPixel(c, layout, chart, line, isVertical(line) ? QPointF(target, 0) : QPointF(0, target));
}

void SetCursorToPixel(TChartCursors& c, const TChartLayout& layout, const TChartModel& chart, TCursorLine line,
                      QPointF point)
{
    const QRectF& plot = layout.plot;
    if (isVertical(line)) {
        // Clamping keeps the cursor inside the plotted range; a value that does not unmap to a
        // finite number leaves the cursor where it was.
        const double x = std::clamp(point.x(), plot.left(), plot.right());
        const double v = axisOf(layout, TAxisId::Bottom).scale.Unmap(x);
        if (std::isfinite(v))
            valueOf(c, line) = v;
    } else {
        const double y = std::clamp(point.y(), plot.top(), plot.bottom());
        const double v = axisOf(layout, CursorVerticalAxis(chart)).scale.Unmap(y);
        if (std::isfinite(v))
            valueOf(c, line) = v;
    }
}

std::optional<TCursorLine> CursorLineNear(const TChartCursors& c, const TChartLayout& layout, const TChartModel& chart,
                                          QPointF point, double reach)
{
    // Hidden cursors never match, and points farther than reach outside the plot rectangle are
    // refused before any line is measured.
    if (!c.Visible || !layout.plot.adjusted(-reach, -reach, reach, reach).contains(point))
        return std::nullopt;
    std::optional<TCursorLine> best;
    // Starting at reach accepts only lines within reach pixels. Because the test is <=, on equal
    // distances the later line in X1, X2, Y1, Y2 order wins.
    double bestDistance = reach;
    for (TCursorLine line : {TCursorLine::X1, TCursorLine::X2, TCursorLine::Y1, TCursorLine::Y2}) {
        const double p = pixelOf(c, layout, chart, line);
        if (!std::isfinite(p))
            continue;
        // The distance is measured across the line only: along x for a vertical line, along y for
        // a horizontal one.
        const double d = std::fabs((isVertical(line) ? point.x() : point.y()) - p);
        if (d <= bestDistance) {
            bestDistance = d;
            best = line;
        }
    }
    return best;
}

void PaintChartCursors(QPainter& p, const TChartLayout& layout, const TChartModel& chart, const TChartCursors& c)
{
    if (!c.Visible || !layout.valid())
        return;
    // save and restore give the caller back its pen, font, clip and render hints.
    p.save();
    const QRectF plot = layout.plot;
    // The one-pixel growth keeps lines on the plot's right and bottom edges from being clipped
    // away.
    p.setClipRect(plot.adjusted(0, 0, 1, 1));
    // With antialiasing off and the pixel rounded below, each line falls on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = ChartLabelFont();
    p.setFont(font);
    const QColor colour = ChartCursorColor();
    const QString& xName = c.XName;
    for (TCursorLine line : {TCursorLine::X1, TCursorLine::X2, TCursorLine::Y1, TCursorLine::Y2}) {
        const double px = pixelOf(c, layout, chart, line);
        if (!std::isfinite(px))
            continue;
        const bool active = line == c.Active;
        // The active line is two pixels wide. Vertical lines are dashed and horizontal ones
        // dash-dotted.
        QPen pen(colour, active ? 2 : 1, isVertical(line) ? Qt::DashLine : Qt::DashDotLine);
        p.setPen(pen);
        // Gives 1 for X1 and Y1 and 2 for X2 and Y2, from the enum values 0 to 3.
        const int n = (int(line) % 2) + 1;
        if (isVertical(line)) {
            const double x = std::round(px);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(colour);
            // The label is drawn with a solid pen, 3 pixels right of the line and one ascent below
            // the plot's top, so the text stays inside the clip.
            p.drawText(QPointF(x + 3, plot.top() + QFontMetricsF(font).ascent() + 1), xName + QString::number(n));
        } else {
            const double y = std::round(px);
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            p.setPen(colour);
            // Horizontal labels are always "y1" and "y2" and sit 3 pixels above their line at the
            // left edge; only the vertical ones use XName.
            p.drawText(QPointF(plot.left() + 3, y - 3), QStringLiteral("y") + QString::number(n));
        }
    }
    p.restore();
}

std::optional<double> SeriesValueAt(const TChartSeries& s, double x)
{
    const std::vector<double>& xs = s.XValues();
    const std::vector<double>& ys = s.YValues();
    // x values must be in ascending order for the range test and the lower_bound below; an x
    // before the first point or after the last gives none.
    if (xs.empty() || !std::isfinite(x) || x < xs.front() || x > xs.back())
        return std::nullopt;
    const auto it = std::lower_bound(xs.begin(), xs.end(), x);
    const std::size_t i = std::size_t(it - xs.begin());
    // An exact hit returns that point's own value; with repeated x values the first of them is
    // used.
    if (i < xs.size() && xs[i] == x)
        return std::isfinite(ys[i]) ? std::optional<double>(ys[i]) : std::nullopt;
    if (i == 0 || i >= xs.size())
        return std::nullopt;
    const double x0 = xs[i - 1], x1 = xs[i], y0 = ys[i - 1], y1 = ys[i];
    // Requiring x1 > x0 refuses a pair with equal x. Between (0, 0) and (2, 10), x = 0.5 gives 0 +
    // 10 × 0.5 / 2 = 2.5.
    if (!std::isfinite(y0) || !std::isfinite(y1) || !(x1 > x0))
        return std::nullopt;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

double SecondsPerAxisUnit(const QString& axisTitle)
{
    const QString t = axisTitle.trimmed();
    // Titles are compared exactly after trimming, so "MS" or "sec" fall through to 1e-6, as do
    // "µs" and "us".
    if (t == QStringLiteral("ms"))
        return 1e-3;
    if (t == QStringLiteral("s") || t == QStringLiteral("Sec"))
        return 1.0;
    return 1e-6;
}

bool IsTimeAxisTitle(const QString& axisTitle)
{
    const QString t = axisTitle.trimmed();
    return t == QStringLiteral("µs") || t == QStringLiteral("us") || t == QStringLiteral("ms")
           || t == QStringLiteral("s") || t == QStringLiteral("Sec");
}

QString AxisTitleUnit(const QString& title)
{
    const qsizetype open = title.lastIndexOf(u'(');
    const qsizetype close = title.lastIndexOf(u')');
    // Uses the last "(" and the last ")": "CH1 (%Fs)" gives "%Fs". Empty parentheses, or a ")"
    // before the "(", fall back to the whole trimmed title.
    if (open >= 0 && close > open + 1)
        return title.mid(open + 1, close - open - 1).trimmed();
    return title.trimmed();
}

TCursorReadout ComputeCursorReadout(const TChartModel& chart, const TChartCursors& c,
                                    const TCursorReadoutOptions& options)
{
    TCursorReadout r;
    r.X1 = c.X[0];
    r.X2 = c.X[1];
    // DeltaX is signed, X2 - X1.
    r.DeltaX = c.X[1] - c.X[0];
    // Uses |DeltaX| in seconds: DeltaX = -20 on a µs axis (1e-6) gives 1 / 20e-6 = 50000 Hz. It
    // stays empty for a zero delta, for any kind but Time, and when SecondsPerXUnit is not
    // positive.
    if (options.XKind == TCursorXKind::Time && options.SecondsPerXUnit > 0 && r.DeltaX != 0)
        r.InverseDeltaX = 1.0 / (std::fabs(r.DeltaX) * options.SecondsPerXUnit);
    r.Y1 = c.Y[0];
    r.Y2 = c.Y[1];
    r.DeltaY = c.Y[1] - c.Y[0];
    for (const TCursorChannel& ch : options.Channels) {
        TCursorReadout::TChannel v;
        // Every option channel adds one entry, an empty one when its series is out of range or
        // inactive, so Channels stays index-aligned with options.Channels for CursorReadoutText.
        if (ch.Series >= 0 && ch.Series < chart.SeriesCount() && chart.Series(ch.Series).Active()) {
            const TChartSeries& s = chart.Series(ch.Series);
            v.V1 = SeriesValueAt(s, c.X[0]);
            v.V2 = SeriesValueAt(s, c.X[1]);
            if (v.V1 && v.V2) {
                // For frequency levels not in dB the delta is a level ratio: V1 = 1, V2 = 10 gives
                // 20 dB. A level of zero or below leaves it empty.
                if (options.XKind != TCursorXKind::Frequency || options.ValuesInDb)
                    v.Delta = *v.V2 - *v.V1;
                else if (*v.V1 > 0 && *v.V2 > 0)
                    v.Delta = 20.0 * std::log10(*v.V2 / *v.V1);
            }
        }
        r.Channels.push_back(v);
    }
    return r;
}

QString CursorReadoutText(const TChartModel& chart, const TCursorReadout& r, const TCursorReadoutOptions& options)
{
    const bool time = options.XKind == TCursorXKind::Time;
    const bool frequency = options.XKind == TCursorXKind::Frequency;
    // A frequency axis is always labelled "Hz", whatever its title says.
    const QString xTitle = frequency ? QStringLiteral("Hz") : chart.BottomAxis().Title();
    const QString xUnit = xTitle.isEmpty() ? QString() : QStringLiteral(" ") + xTitle;
    const QString x = time ? QStringLiteral("t") : frequency ? QStringLiteral("f") : QStringLiteral("x");
    QString first = x + QStringLiteral("1=") + number(r.X1) + xUnit + QStringLiteral("   ") + x + QStringLiteral("2=")
                    + number(r.X2) + xUnit + QStringLiteral("   Δ") + x + QStringLiteral("=") + number(r.DeltaX)
                    + xUnit;
    if (time)
        first += QStringLiteral("   1/Δt=") + number(r.InverseDeltaX) + QStringLiteral(" Hz");
    // The Y unit is the title of the axis the Y cursors read, shown as "on <title>".
    const QString yUnit = chart.Axis(CursorVerticalAxis(chart)).Title();
    QString second = QStringLiteral("y1=") + number(r.Y1) + QStringLiteral("   y2=") + number(r.Y2)
                     + QStringLiteral("   Δy=") + number(r.DeltaY);
    if (!yUnit.isEmpty())
        second += QStringLiteral("   on ") + yUnit;
    QStringList lines{first, second};
    // Walks both lists only as far as the shorter one.
    for (std::size_t i = 0; i < r.Channels.size() && i < options.Channels.size(); ++i) {
        const TCursorChannel& ch = options.Channels[i];
        const TCursorReadout::TChannel& v = r.Channels[i];
        // A channel without a trace (off, an empty math trace) is left out.
        if (ch.Series < 0 || ch.Series >= chart.SeriesCount() || !chart.Series(ch.Series).Active()
            || chart.Series(ch.Series).Count() == 0)
            continue;
        const QString unit = ch.Unit.isEmpty() ? QString() : QStringLiteral(" ") + ch.Unit;
        QString text = ch.Name + QStringLiteral(":  ") + x + QStringLiteral("1 ") + number(v.V1) + unit
                       + QStringLiteral("   ") + x + QStringLiteral("2 ") + number(v.V2) + unit;
        // A frequency line shows ΔdB with two fixed decimals and no channel unit; other kinds show
        // ΔV with four significant digits.
        if (!frequency)
            text += QStringLiteral("   ΔV ") + number(v.Delta) + unit;
        else
            text += QStringLiteral("   ΔdB ") + (v.Delta ? QString::number(*v.Delta, 'f', 2) : QStringLiteral("---"));
        lines << text;
    }
    return lines.join(u'\n');
}

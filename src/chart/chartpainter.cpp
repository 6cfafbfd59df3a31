#include "chartpainter.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPad = 6;  // space around the chart's parts
constexpr double kTick = 4; // length of a major tick (minor: half)
constexpr double kLabelGap = 3;
constexpr double kLabelEdge = 3; // room kept between a label and the chart's edge (its bevel)

// A line width in logical pixels as device pixels: a width-2 trace is four
// device pixels across on a display at twice the density.
int deviceWidth(int width, qreal dpr)
{
    return std::max(1, int(std::lround(width * dpr)));
}

// Qt's dash patterns, in units of the pen width.
std::vector<double> dashPattern(TLineStyle s, double unit)
{
    std::vector<double> d;
    switch (s) {
    case TLineStyle::Dash: d = {4, 2}; break;
    case TLineStyle::Dot: d = {1, 2}; break;
    case TLineStyle::DashDot: d = {4, 2, 1, 2}; break;
    case TLineStyle::Solid: break;
    }
    for (double& v : d)
        v *= unit;
    return d;
}

QFont labelFont()
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(11);
    return f;
}

QFont titleFont()
{
    QFont f = labelFont();
    f.setPixelSize(13);
    f.setBold(true);
    return f;
}

QColor mix(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}

Qt::PenStyle penStyle(TLineStyle s)
{
    switch (s) {
    case TLineStyle::Dash: return Qt::DashLine;
    case TLineStyle::Dot: return Qt::DotLine;
    case TLineStyle::DashDot: return Qt::DashDotLine;
    case TLineStyle::Solid: break;
    }
    return Qt::SolidLine;
}

// Whether an axis' labels, ticks and title are drawn: a visible bottom axis
// always; a visible vertical axis when a series uses it, and the left one
// also when no series uses the right one.
bool axisShown(const TChartModel& chart, TAxisId id)
{
    if (!chart.Axis(id).Visible())
        return false;
    switch (id) {
    case TAxisId::Bottom: return true;
    case TAxisId::Right: return chart.AxisHasSeries(TVertAxis::Right);
    case TAxisId::Left: break;
    }
    return chart.AxisHasSeries(TVertAxis::Left) || !chart.AxisHasSeries(TVertAxis::Right);
}

class KeyWriter {
public:
    template <typename T> void add(const T& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void add(const QString& s)
    {
        add(s.size());
        key.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    }
    void add(const QColor& c) { add(c.rgba()); }
    QByteArray key;
};

double widestLabel(const std::vector<TAxisTick>& ticks, TLabelCache& labels)
{
    double w = 0;
    for (const TAxisTick& t : ticks)
        if (t.major)
            w = std::max(w, labels.Width(t.label));
    return w;
}

QString legendText(const TChartSeries& s)
{
    return s.Title().isEmpty() ? s.Name() : s.Title();
}

TChartLayout computeLayout(const TChartModel& chart, const QRect& area, const std::array<TAxisSpan, kAxisCount>& ranges,
                           const std::array<bool, kAxisCount>& shown, TLabelCache& labels)
{
    TChartLayout L;
    L.area = area;
    labels.UseFont(labelFont());
    const QFontMetricsF fm(labelFont());
    const double lh = fm.height();
    auto at = [&](TAxisId id) -> TAxisLayout& { return L.axes[std::size_t(id)]; };
    for (int i = 0; i < kAxisCount; ++i) {
        L.axes[std::size_t(i)].shown = shown[std::size_t(i)];
        L.axes[std::size_t(i)].range = ranges[std::size_t(i)];
    }

    // The title's font is looked up only for a chart that has a title.
    const double titleHeight = chart.Title().isEmpty() ? 0 : QFontMetricsF(titleFont()).height() + 4;
    const double top = area.top() + kPad + titleHeight + lh / 2;
    const bool bottomShown = at(TAxisId::Bottom).shown;
    const double bottomMargin =
        kPad + (bottomShown ? kTick + kLabelGap + lh + (chart.BottomAxis().Title().isEmpty() ? 0 : lh + 2) : lh / 2);
    const double plotTop = top;
    const double plotBottom = area.top() + area.height() - bottomMargin;
    const double height = plotBottom - plotTop;

    double margins[2] = {kPad, kPad}; // left, right
    for (TAxisId id : {TAxisId::Left, TAxisId::Right}) {
        TAxisLayout& a = at(id);
        if (!a.shown)
            continue;
        a.ticks = AxisTicks(chart.Axis(id).Settings(), a.range, height, lh * 1.5);
        margins[id == TAxisId::Left ? 0 : 1] +=
            kTick + kLabelGap + widestLabel(a.ticks, labels) + (chart.Axis(id).Title().isEmpty() ? 0 : lh + 4);
    }

    double legendWidth = 0;
    if (chart.LegendVisible()) {
        for (int i = 0; i < chart.SeriesCount(); ++i)
            if (chart.Series(i).Active()) {
                L.legendSeries.push_back(i);
                legendWidth = std::max(legendWidth, fm.horizontalAdvance(legendText(chart.Series(i))));
            }
        if (!L.legendSeries.empty()) {
            legendWidth += 14 + 6 + 8;
            margins[1] += legendWidth + kPad;
        }
    }

    // The bottom axis' labels stand centred under their ticks; the first and
    // the last may reach beyond the plot's ends. Where one would stand out
    // of the chart, the plot gives way by as much and the ticks are laid out
    // again for its new width.
    const double edge = kLabelEdge;
    double give[2] = {0, 0}; // left, right
    for (int round = 0; round < 3; ++round) {
        const double plotLeft = std::round(area.left() + margins[0] + give[0]);
        const double plotRight = std::round(area.left() + area.width() - margins[1] - give[1]);
        L.plot = QRectF(QPointF(plotLeft, std::round(plotTop)), QPointF(plotRight, std::round(plotBottom)));
        if (!bottomShown)
            break;
        // Labels at least their own width and 12 pixels apart: the spacing
        // is taken from the widest label of the ticks it gives, shrunk while
        // the narrower labels still fit and grown while they do not.
        TAxisLayout& a = at(TAxisId::Bottom);
        const TAxisSettings& settings = chart.BottomAxis().Settings();
        double spacing = labels.Width(QStringLiteral("-0000.0")) + 12;
        a.ticks = AxisTicks(settings, a.range, L.plot.width(), spacing);
        for (int pass = 0; pass < 4; ++pass) {
            const double needed = widestLabel(a.ticks, labels) + 12;
            if (needed == spacing)
                break;
            std::vector<TAxisTick> other = AxisTicks(settings, a.range, L.plot.width(), needed);
            const bool fits = widestLabel(other, labels) + 12 <= needed;
            if (needed < spacing && !fits)
                break; // the narrower spacing would crowd its own labels
            a.ticks = std::move(other);
            spacing = needed;
        }
        const TAxisScale sx(a.range, settings.Logarithmic, L.plot.left(), L.plot.right());
        double over[2] = {0, 0};
        for (const TAxisTick& t : a.ticks) {
            if (!t.major || t.label.isEmpty())
                continue;
            const double x = sx.Map(t.value);
            if (!(x >= L.plot.left() - 0.5 && x <= L.plot.right() + 0.5))
                continue;
            const double half = labels.Width(t.label) / 2;
            over[0] = std::max(over[0], area.left() + edge - (x - half));
            over[1] = std::max(over[1], x + half - (area.left() + area.width() - edge));
        }
        if (over[0] <= 0 && over[1] <= 0)
            break;
        give[0] += std::ceil(std::max(over[0], 0.0));
        give[1] += std::ceil(std::max(over[1], 0.0));
        if (L.plot.width() - give[0] - give[1] < 8)
            break; // too narrow to give way: the drawing keeps them inside
    }

    at(TAxisId::Bottom).scale =
        TAxisScale(at(TAxisId::Bottom).range, chart.BottomAxis().Logarithmic(), L.plot.left(), L.plot.right());
    for (TAxisId id : {TAxisId::Left, TAxisId::Right})
        at(id).scale = TAxisScale(at(id).range, chart.Axis(id).Logarithmic(), L.plot.bottom(), L.plot.top());

    if (!L.legendSeries.empty())
        L.legend = QRectF(area.left() + area.width() - kPad - legendWidth, L.plot.top(), legendWidth,
                          double(L.legendSeries.size()) * (lh + 4) + 8);
    return L;
}

// A title longer than its room loses its end to an ellipsis ("CH1 (%Fs)
// R…"), never both ends to the edges.
QString fitted(const QPainter& q, const QString& text, double length)
{
    return q.fontMetrics().elidedText(text, Qt::ElideRight, int(std::max(0.0, std::floor(length))));
}

void drawRotatedText(QPainter& q, QPointF centre, double angle, double length, double lh, const QString& text)
{
    q.save();
    q.translate(centre);
    q.rotate(angle);
    q.drawText(QRectF(-length / 2, -lh / 2, length, lh), Qt::AlignCenter, fitted(q, text, length));
    q.restore();
}

void drawBevel(QPainter& q, const QRectF& r, const QColor& light, const QColor& dark)
{
    q.setPen(QPen(light, 0));
    q.drawLine(r.topLeft(), r.topRight());
    q.drawLine(r.topLeft(), r.bottomLeft());
    q.setPen(QPen(dark, 0));
    q.drawLine(r.bottomLeft(), r.bottomRight());
    q.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

void TLabelCache::UseFont(const QFont& font)
{
    if (font != font_) {
        texts_.clear();
        font_ = font;
    }
}

const QStaticText& TLabelCache::get(const QString& text)
{
    auto it = texts_.find(text);
    if (it != texts_.end())
        return *it;
    if (texts_.size() > 2000)
        texts_.clear();
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), font_);
    return *texts_.insert(text, st);
}

void TLabelCache::Draw(QPainter& p, double x, double y, const QString& text)
{
    const QStaticText& st = get(text);
    p.drawStaticText(QPointF(x, y - st.size().height() / 2), st);
}

const TChartLayout& TChartPainter::UpdateLayout(const TChartModel& chart, const QRect& area, qreal devicePixelRatio)
{
    std::array<TAxisSpan, kAxisCount> ranges;
    std::array<bool, kAxisCount> shown;
    KeyWriter k;
    k.add(area);
    k.add(devicePixelRatio);
    const QFont appFont = QGuiApplication::font();
    if (keyFontChanges_ == 0 || !(appFont == keyFont_)) {
        keyFont_ = appFont;
        ++keyFontChanges_;
    }
    k.add(keyFontChanges_);
    const TChartLook& look = chart.Look();
    k.add(look.Title);
    k.add(look.Flat);
    k.add(look.BackColor);
    k.add(look.LabelColor);
    for (int i = 0; i < kAxisCount; ++i) {
        const TAxisId id = TAxisId(i);
        ranges[std::size_t(i)] = chart.DisplayRange(id);
        shown[std::size_t(i)] = axisShown(chart, id);
        const TAxisSettings& a = chart.Axis(id).Settings();
        k.add(ranges[std::size_t(i)].Minimum);
        k.add(ranges[std::size_t(i)].Maximum);
        k.add(shown[std::size_t(i)]);
        k.add(a.Increment);
        k.add(a.Divisions);
        k.add(a.Logarithmic);
        k.add(a.WholeNumberLabels);
        k.add(a.Title);
    }
    if (look.LegendVisible)
        for (int i = 0; i < chart.SeriesCount(); ++i) {
            const TChartSeries& s = chart.Series(i);
            if (s.Active()) {
                k.add(i);
                k.add(legendText(s));
                k.add(s.SeriesColor());
            }
        }
    if (k.key != layoutKey_) {
        layoutKey_ = k.key;
        layout_ = computeLayout(chart, area, ranges, shown, labels_);
        frameStale_ = true;
        frameImageCurrent_ = false;
    }
    return layout_;
}

void TChartPainter::drawFrame(const TChartModel& chart, qreal dpr)
{
    const TChartLayout& L = layout_;
    const TChartLook& look = chart.Look();
    const QImage::Format format =
        look.BackColor.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    const QSize size = (QSizeF(L.area.size()) * dpr).toSize();
    if (frame_.size() != size || frame_.format() != format)
        frame_ = QImage(size, format);
    frame_.setDevicePixelRatio(dpr);
    frame_.fill(look.BackColor);
    ++frameRedraws_;
    if (frame_.isNull())
        return;

    QPainter q(&frame_);
    q.translate(-L.area.topLeft());
    drawFrameContent(q, chart);
}

void TChartPainter::drawFrameContent(QPainter& q, const TChartModel& chart)
{
    const TChartLayout& L = layout_;
    const TChartLook& look = chart.Look();
    const QFont lf = labelFont();
    const QFontMetricsF fm(lf);
    const double lh = fm.height();
    const QColor label = look.LabelColor;
    const QColor grid = mix(label, look.BackColor, 0.3);
    const QRectF& plot = L.plot;

    if (!look.Flat) {
        drawBevel(q, QRectF(L.area).adjusted(0, 0, -1, -1), look.BackColor.lighter(160), look.BackColor.darker(160));
        drawBevel(q, QRectF(L.area).adjusted(1, 1, -2, -2), look.BackColor.lighter(130), look.BackColor.darker(130));
    }

    if (!look.Title.isEmpty()) {
        q.setFont(titleFont());
        q.setPen(label);
        q.drawText(QRectF(L.area.left(), L.area.top() + kPad, L.area.width(), QFontMetricsF(titleFont()).height()),
                   Qt::AlignHCenter | Qt::AlignTop, fitted(q, look.Title, L.area.width() - 2 * kPad));
    }
    if (!L.valid())
        return;
    if (!look.Flat)
        drawBevel(q, plot.adjusted(-1, -1, 1, 1), look.BackColor.darker(160), look.BackColor.lighter(160));

    const TAxisLayout& left = L.axes[std::size_t(TAxisId::Left)];
    const TAxisLayout& right = L.axes[std::size_t(TAxisId::Right)];
    const TAxisLayout& bottom = L.axes[std::size_t(TAxisId::Bottom)];
    auto inside = [](double v, double a, double b) { return v >= std::min(a, b) - 0.5 && v <= std::max(a, b) + 0.5; };

    // Grid: the bottom axis' labels, and those of the left axis (of the right
    // one when the left is not shown, so two scales never overlay their grids).
    q.setPen(QPen(mix(label, look.BackColor, 0.2), 0));
    const TAxisLayout* vgrid = left.shown ? &left : right.shown ? &right : nullptr;
    if (vgrid)
        for (const TAxisTick& t : vgrid->ticks) {
            const double y = vgrid->scale.Map(t.value);
            if (t.major && inside(y, plot.top(), plot.bottom()))
                q.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    if (bottom.shown)
        for (const TAxisTick& t : bottom.ticks) {
            const double x = bottom.scale.Map(t.value);
            if (t.major && inside(x, plot.left(), plot.right()))
                q.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    q.setPen(QPen(grid, 0));
    q.setBrush(Qt::NoBrush);
    q.drawRect(plot);

    q.setFont(lf);
    for (TAxisId id : {TAxisId::Left, TAxisId::Right}) {
        const TAxisLayout& a = L.axes[std::size_t(id)];
        if (!a.shown)
            continue;
        const bool isLeft = id == TAxisId::Left;
        const double x = isLeft ? plot.left() : plot.right();
        const double dir = isLeft ? -1 : 1;
        q.setPen(QPen(label, 0));
        q.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        double widest = 0;
        for (const TAxisTick& t : a.ticks) {
            const double y = a.scale.Map(t.value);
            if (!inside(y, plot.top(), plot.bottom()))
                continue;
            q.drawLine(QPointF(x, y), QPointF(x + dir * (t.major ? kTick : kTick / 2), y));
            if (!t.major || t.label.isEmpty())
                continue;
            const double w = labels_.Width(t.label);
            widest = std::max(widest, w);
            labels_.Draw(q, isLeft ? x - kTick - kLabelGap - w : x + kTick + kLabelGap, y, t.label);
        }
        const QString& title = chart.Axis(id).Title();
        if (!title.isEmpty()) {
            const double cx = x + dir * (kTick + kLabelGap + widest + 4 + lh / 2);
            drawRotatedText(q, QPointF(cx, plot.center().y()), isLeft ? -90 : 90, plot.height(), lh, title);
        }
    }
    if (bottom.shown) {
        q.setPen(QPen(label, 0));
        q.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
        for (const TAxisTick& t : bottom.ticks) {
            const double x = bottom.scale.Map(t.value);
            if (!inside(x, plot.left(), plot.right()))
                continue;
            q.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + (t.major ? kTick : kTick / 2)));
            if (!t.major || t.label.isEmpty())
                continue;
            // Whole, also where the chart is too narrow for the plot to give
            // way: an end label moves inside rather than being cut.
            const double w = labels_.Width(t.label);
            const double left = std::clamp(
                x - w / 2, double(L.area.left()) + kLabelEdge,
                std::max(double(L.area.left()) + kLabelEdge, L.area.left() + L.area.width() - kLabelEdge - w));
            labels_.Draw(q, left, plot.bottom() + kTick + kLabelGap + lh / 2, t.label);
        }
        const QString& title = chart.BottomAxis().Title();
        if (!title.isEmpty())
            q.drawText(QRectF(plot.left(), plot.bottom() + kTick + kLabelGap + lh + 2, plot.width(), lh),
                       Qt::AlignCenter, fitted(q, title, plot.width()));
    }

    if (!L.legendSeries.empty()) {
        q.setPen(QPen(grid, 0));
        q.setBrush(look.BackColor);
        q.drawRect(L.legend);
        double y = L.legend.top() + 4;
        for (int i : L.legendSeries) {
            const TChartSeries& s = chart.Series(i);
            q.fillRect(QRectF(L.legend.left() + 4, y + lh / 2 - 2, 14, 4), s.SeriesColor());
            q.setPen(label);
            q.drawText(QRectF(L.legend.left() + 4 + 14 + 6, y, L.legend.width() - 28, lh),
                       Qt::AlignLeft | Qt::AlignVCenter, legendText(s));
            y += lh + 4;
        }
    }
}

void TChartPainter::drawLineSeries(QPainter& p, const TChartSeries& s, const TAxisScale& sx, const TAxisScale& sy,
                                   qreal dpr)
{
    const QRectF& plot = layout_.plot;
    DecimateToPixels(s.XValues().data(), s.YValues().data(), s.XValues().size(), sx, sy, plot.left(), plot.right(),
                     polylines_);
    // A sampled trace (the scope's) is drawn as a band where it swings
    // faster than the pixel grid.
    if (s.Kind() == TSeriesKind::FastLine)
        BandFastSwings(polylines_, edges_);
    // Points in x order leave at most four per pixel column. More segments
    // than that (points out of order: a hostile file, an XY scribble) are
    // drawn through a coverage mask, at a cost that does not grow with the
    // line width.
    const std::size_t segments = polylines_.points.size() - polylines_.starts.size();
    if (double(segments) > 4 * (plot.width() + 5)) {
        drawThroughMask(p, s, dpr);
        return;
    }
    if (s.LineStyle() != TLineStyle::Solid || deviceWidth(s.LineWidth(), dpr) > 4) {
        strokeSegments(p, s, polylines_, dpr);
        return;
    }
    PolylinesToSpans(polylines_, plot.left(), plot.right(), spans_, links_);
    strokeSegments(p, s, links_, dpr);
    fillSpans(p, s, dpr);
}

// A span is as many device pixels wide as the line (its width in logical
// pixels times the device-pixel ratio) and reaches as many less one below
// its lowest point: as thick as the strokes, whichever way the line runs. On
// the canvas at one device pixel per pixel an opaque colour is written
// straight into the image; otherwise QPainter fills.
void TChartPainter::fillSpans(QPainter& p, const TChartSeries& s, qreal dpr)
{
    const QRectF& plot = layout_.plot;
    const int w = deviceWidth(s.LineWidth(), dpr);
    const int lead = (w - 1) / 2;
    const QColor color = colorOf(s);
    const double top = plot.top() - w - 2, bottom = plot.bottom() + w + 2;
    auto row = [&](double y) { return int(PixelFloor(std::clamp(y, top, bottom) + 0.5)); };

    const bool direct =
        dpr == 1.0 && color.alpha() == 255 && p.device() == &canvas_
        && (canvas_.format() == QImage::Format_RGB32 || canvas_.format() == QImage::Format_ARGB32_Premultiplied);
    if (!direct) {
        const double unit = 1.0 / dpr;
        for (const TColumnSpan& c : spans_) {
            const double y0 = std::clamp(c.top, top, bottom), y1 = std::clamp(c.bottom, top, bottom);
            p.fillRect(QRectF(c.x - lead * unit, y0 - lead * unit, w * unit, y1 - y0 + w * unit), color);
        }
        return;
    }
    const QPoint origin = layout_.area.topLeft();
    const QRect clip = QRect(int(plot.left()), int(plot.top()), int(plot.width()) + 1, int(plot.height()) + 1)
                           .translated(-origin)
                           .intersected(canvas_.rect());
    const quint32 pixel = 0xFF000000u | color.rgb();
    quint32* const bits = reinterpret_cast<quint32*>(canvas_.bits());
    const qsizetype stride = canvas_.bytesPerLine() / 4;
    auto fill = [&](int x, int y0, int y1) {
        y0 = std::max(y0, clip.top());
        y1 = std::min(y1, clip.bottom());
        if (x < clip.left() || x > clip.right())
            return;
        quint32* at = bits + y0 * stride + x;
        for (int y = y0; y <= y1; ++y, at += stride)
            *at = pixel;
    };
    const std::size_t count = spans_.size();
    for (std::size_t k = 0; k < count; ++k) {
        const TColumnSpan& c = spans_[k];
        const int x = c.x - lead - origin.x();
        const int y0 = row(c.top) - lead - origin.y();
        const int y1 = row(c.bottom) - lead + w - 1 - origin.y();
        fill(x, y0, y1);
        // The columns after the first are those of the next span too when it
        // stands in the next column: only the rows it leaves are filled here.
        int skip0 = 1, skip1 = 0;
        if (k + 1 < count && spans_[k + 1].x == c.x + 1) {
            skip0 = row(spans_[k + 1].top) - lead - origin.y();
            skip1 = row(spans_[k + 1].bottom) - lead + w - 1 - origin.y();
        }
        for (int j = 1; j < w; ++j) {
            if (skip0 > skip1) {
                fill(x + j, y0, y1);
            } else {
                fill(x + j, y0, std::min(y1, skip0 - 1));
                fill(x + j, std::max(y0, skip1 + 1), y1);
            }
        }
    }
}

void TChartPainter::strokeSegments(QPainter& p, const TChartSeries& s, const TPixelPolylines& lines, qreal dpr)
{
    int w = s.LineWidth();
    ClipSegments(lines, layout_.plot.adjusted(-w - 1, -w - 1, w + 1, w + 1), segments_);
    if (segments_.empty())
        return;
    const Qt::PenStyle style = penStyle(s.LineStyle());
    if (deviceWidth(w, dpr) > 4) {
        // In logical pixels: the painter scales the pen with the target.
        p.setPen(QPen(colorOf(s), w, style, Qt::FlatCap, Qt::BevelJoin));
        p.drawLines(segments_.data(), int(segments_.size()));
        return;
    }
    w = deviceWidth(w, dpr);
    // Up to four 1-pixel strokes, each one device pixel across the segment
    // from the last: a wide line for the cost of thin ones.
    QPen pen(colorOf(s), 0, style, Qt::FlatCap);
    pen.setCosmetic(true);
    // A cosmetic pen's dashes are device pixels: as long in logical pixels
    // as at one device pixel per pixel.
    if (s.LineStyle() != TLineStyle::Solid && dpr != 1.0) {
        const std::vector<double> d = dashPattern(s.LineStyle(), dpr);
        pen.setDashPattern(QList<qreal>(d.begin(), d.end()));
    }
    p.setPen(pen);
    const double unit = 1.0 / dpr;
    for (int k = 0; k < w; ++k) {
        const double off = (k - (w - 1) / 2) * unit;
        if (off == 0) {
            p.drawLines(segments_.data(), int(segments_.size()));
            continue;
        }
        shifted_.resize(segments_.size());
        for (std::size_t i = 0; i < segments_.size(); ++i) {
            const QLineF& l = segments_[i];
            const bool flat = std::abs(l.dx()) >= std::abs(l.dy());
            shifted_[i] = l.translated(flat ? 0 : off, flat ? off : 0);
        }
        p.drawLines(shifted_.data(), int(shifted_.size()));
    }
}

QRect TChartPainter::canvasPlot(qreal dpr) const
{
    // The plot in canvas pixels, as the painter's clip has it.
    const QPointF origin = layout_.area.topLeft();
    const QRectF plot = layout_.plot.adjusted(0, 0, 1, 1);
    return QRect(QPoint(int(std::floor((plot.left() - origin.x()) * dpr)),
                        int(std::floor((plot.top() - origin.y()) * dpr))),
                 QPoint(int(std::ceil((plot.right() - origin.x()) * dpr)) - 1,
                        int(std::ceil((plot.bottom() - origin.y()) * dpr)) - 1))
        .intersected(canvas_.rect());
}

void TChartPainter::fillMask(const TCoverageMask& mask, const QRect& clip, int margin, const QColor& color)
{
    const quint32 src = qPremultiply(color.rgba());
    const quint32 alpha = qAlpha(src);
    const bool opaqueTarget = canvas_.format() == QImage::Format_RGB32;
    quint32* const bits = reinterpret_cast<quint32*>(canvas_.bits());
    const qsizetype stride = canvas_.bytesPerLine() / 4;
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        const std::uint8_t* m = mask.row(y - clip.top() + margin) + margin;
        quint32* at = bits + y * stride + clip.left();
        for (int x = 0; x < clip.width(); ++x) {
            if (!m[x])
                continue;
            if (alpha == 255) {
                at[x] = src;
                continue;
            }
            // Source over, premultiplied.
            const quint32 d = at[x];
            const quint32 keep = 255 - alpha;
            auto mixChannel = [&](int shift) {
                return ((src >> shift) & 0xFF) + (((d >> shift) & 0xFF) * keep + 127) / 255;
            };
            const quint32 a = opaqueTarget ? 255 : mixChannel(24);
            at[x] = a << 24 | mixChannel(16) << 16 | mixChannel(8) << 8 | mixChannel(0);
        }
    }
}

void TChartPainter::drawThroughMask(QPainter& p, const TChartSeries& s, qreal dpr)
{
    const int w = deviceWidth(s.LineWidth(), dpr);
    const int lead = (w - 1) / 2;
    // The mask over the plot with room for the line's width on every side.
    const QRect clip = canvasPlot(dpr);
    if (clip.isEmpty() || p.device() != &canvas_)
        return;
    const int margin = w + 1;
    mask_.reset(clip.width() + 2 * margin, clip.height() + 2 * margin);
    const QPointF maskOrigin =
        QPointF(layout_.area.topLeft()) * dpr + QPointF(clip.left() - margin, clip.top() - margin);
    // Dashes as the strokes would draw them: in units of a wide pen's width,
    // else of a logical pixel.
    const double dashUnit = w > 4 ? s.LineWidth() * dpr : dpr;
    RasterizePolylines(polylines_, dpr, maskOrigin, dashPattern(s.LineStyle(), dashUnit), mask_);
    DilateMask(mask_, w, lead, dilateScratch_);
    fillMask(mask_, clip, margin, colorOf(s));
}

void TChartPainter::drawMarks(QPainter& p, const TChartSeries& s, const TAxisScale& sx, const TAxisScale& sy, qreal dpr)
{
    const QRectF area = layout_.plot.adjusted(-kMaxPointSize, -kMaxPointSize, kMaxPointSize, kMaxPointSize);
    const int w = s.PointWidth(), h = s.PointHeight();
    const QColor color = colorOf(s);
    const TPointShape shape = s.PointShape();
    const std::vector<double>& xs = s.XValues();
    const std::vector<double>& ys = s.YValues();
    // The marks' centres in logical pixels, a mark at the same place as the
    // one before it drawn once.
    markCentres_.clear();
    long lastX = LONG_MIN, lastY = LONG_MIN;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double px = sx.Map(xs[i]);
        const double py = sy.Map(ys[i]);
        if (!(px >= area.left() && px <= area.right() && py >= area.top() && py <= area.bottom()))
            continue;
        const long ix = std::lround(px), iy = std::lround(py);
        if (ix == lastX && iy == lastY)
            continue;
        lastX = ix;
        lastY = iy;
        markCentres_.emplace_back(int(ix), int(iy));
    }
    auto markRect = [&](QPoint c) { return QRect(c.x() - w / 2, c.y() - h / 2, w, h); };
    auto drawMark = [&](QPainter& q, QPoint c) {
        const QRect r = markRect(c);
        switch (shape) {
        case TPointShape::Rectangle: q.fillRect(r, color); break;
        case TPointShape::Circle: q.drawEllipse(r); break;
        case TPointShape::Triangle:
            q.drawPolygon(
                QPolygon({QPoint(r.left(), r.bottom()), QPoint(r.right(), r.bottom()), QPoint(c.x(), r.top())}));
            break;
        case TPointShape::Cross:
            q.drawLine(r.topLeft(), r.bottomRight());
            q.drawLine(r.bottomLeft(), r.topRight());
            break;
        }
    };
    auto setUp = [&](QPainter& q) {
        q.setPen(shape == TPointShape::Cross ? QPen(color, 0) : QPen(Qt::NoPen));
        q.setBrush(color);
    };

    // Marks covering the plot many times over (a hostile file: a million
    // large marks) are stamped into a coverage mask and filled once, at a
    // cost that does not grow with their number.
    const QRect clip = canvasPlot(dpr);
    const double cover = double(markCentres_.size()) * w * h * dpr * dpr;
    if (cover <= 4.0 * clip.width() * clip.height() || clip.isEmpty() || p.device() != &canvas_) {
        setUp(p);
        for (QPoint c : markCentres_)
            drawMark(p, c);
        return;
    }
    // The mark drawn once, at device resolution, as runs of pixels around
    // its centre.
    const int c0 = kMaxPointSize + 2;
    QImage stamp(QSize(2 * c0, 2 * c0) * dpr, QImage::Format_ARGB32_Premultiplied);
    stamp.setDevicePixelRatio(dpr);
    stamp.fill(Qt::transparent);
    {
        QPainter q(&stamp);
        q.setRenderHint(QPainter::Antialiasing, false);
        setUp(q);
        drawMark(q, QPoint(c0, c0));
    }
    const int centre = int(std::lround(c0 * dpr));
    stampRuns_.clear();
    for (int y = 0; y < stamp.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(stamp.constScanLine(y));
        for (int x = 0; x < stamp.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            int end = x;
            while (end + 1 < stamp.width() && qAlpha(line[end + 1]) != 0)
                ++end;
            stampRuns_.push_back({y - centre, x - centre, end - centre});
            x = end;
        }
    }
    const int margin = int(std::ceil((kMaxPointSize + 2) * dpr));
    mask_.reset(clip.width() + 2 * margin, clip.height() + 2 * margin);
    const QPoint origin = layout_.area.topLeft();
    for (QPoint c : markCentres_) {
        const int x = int(std::lround((c.x() - origin.x()) * dpr)) - clip.left() + margin;
        const int y = int(std::lround((c.y() - origin.y()) * dpr)) - clip.top() + margin;
        if (x >= 0 && x < mask_.width && y >= 0 && y < mask_.height)
            mask_.row(y)[x] = 1;
    }
    StampMask(mask_, stampRuns_, stamped_, dilateScratch_);
    fillMask(stamped_, clip, margin, color);
}

void TChartPainter::Paint(QPainter& p, const TChartModel& chart, const QRect& area)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    UpdateLayout(chart, area, dpr);
    const auto drawn = [&chart](int i) {
        const TChartSeries& s = chart.Series(i);
        return s.Active() && s.Count() > 0;
    };
    bool anyDrawn = false;
    for (int i = 0; i < chart.SeriesCount() && !anyDrawn; ++i)
        anyDrawn = drawn(i);
    // Nothing to draw over a frame that is not kept yet (a chart before its
    // first points, as every chart is at its first picture): the frame is
    // drawn straight, without an image of the chart's size to fill first. It
    // is kept once there is something to draw over it.
    const QColor back = chart.Look().BackColor;
    if (!frameImageCurrent_ && !anyDrawn && back.alpha() == 255) {
        p.save();
        p.fillRect(area, back);
        drawFrameContent(p, chart);
        p.restore();
        frameStale_ = false;
        return;
    }
    if (!frameImageCurrent_) {
        drawFrame(chart, dpr);
        frameStale_ = false;
        frameImageCurrent_ = true;
        canvasHoldsFrame_ = false;
    }
    // Nothing to draw over the frame: the frame as it is, without a canvas
    // to fill first.
    if (!layout_.valid() || frame_.isNull() || !anyDrawn) {
        p.drawImage(area.topLeft(), frame_);
        return;
    }
    if (canvas_.size() != frame_.size() || canvas_.format() != frame_.format()) {
        canvas_ = QImage(frame_.size(), frame_.format());
        canvasHoldsFrame_ = false;
    }
    canvas_.setDevicePixelRatio(dpr);
    // The series are drawn into the plot alone: around it the canvas keeps
    // the frame it was given last, and only the plot (with a pixel's
    // margin) is taken from the frame again.
    if (!canvasHoldsFrame_ || canvas_.bytesPerLine() != frame_.bytesPerLine()) {
        std::memcpy(canvas_.bits(), frame_.constBits(), std::size_t(frame_.sizeInBytes()));
        canvasHoldsFrame_ = true;
    } else {
        const QRect plot = canvasPlot(dpr).adjusted(-1, -1, 1, 1).intersected(canvas_.rect());
        const int depth = canvas_.depth() / 8;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            std::memcpy(canvas_.scanLine(y) + qsizetype(plot.left()) * depth,
                        frame_.constScanLine(y) + qsizetype(plot.left()) * depth,
                        std::size_t(plot.width()) * std::size_t(depth));
    }
    {
        QPainter q(&canvas_);
        q.translate(-area.topLeft());
        q.setClipRect(layout_.plot.adjusted(0, 0, 1, 1));
        q.setRenderHint(QPainter::Antialiasing, false);
        const TAxisScale& sx = layout_.axes[std::size_t(TAxisId::Bottom)].scale;
        for (int i = 0; i < chart.SeriesCount(); ++i) {
            if (!drawn(i))
                continue;
            const TChartSeries& s = chart.Series(i);
            const TAxisId vert = s.VertAxis() == TVertAxis::Left ? TAxisId::Left : TAxisId::Right;
            const TAxisScale sy = layout_.axes[std::size_t(vert)].scale.WithOffset(s.DisplayOffset());
            if (s.Kind() != TSeriesKind::Point)
                drawLineSeries(q, s, sx, sy, dpr);
            if (s.Kind() == TSeriesKind::Point || (s.Kind() == TSeriesKind::Line && s.PointerVisible()))
                drawMarks(q, s, sx, sy, dpr);
        }
    }
    p.drawImage(area.topLeft(), canvas_);
}

QFont ChartLabelFont()
{
    return labelFont();
}

QImage RenderChartImage(const TChartModel& chart, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter p(&image);
    TChartPainter painter;
    painter.Paint(p, chart, image.rect());
    return image;
}

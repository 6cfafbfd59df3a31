/*
 * Keeps the state a chart is drawn from: the settings of its three axes, each series' points and
 * look, and the chart's own look. Every setter checks its input first and throws EChartError
 * before changing anything, then reports the change through TChartModel::NotifyChanged. A series
 * caches the bounds of its points and drops that cache on any change. DisplayRange combines an
 * axis' settings with those cached bounds to give the range to draw. Zooming writes fixed ranges
 * into the axes and keeps earlier states on a stack for UndoZoom.
 */
#include "chartmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

// The message is converted to std::string so that what() of the runtime_error carries it.
EChartError::EChartError(const QString& text)
    : std::runtime_error(text.toStdString())
{
}

namespace {

// Axis values beyond this are treated as the end of the scale; it keeps the
// width of a range finite.
constexpr double kLargest = 1e300;
// The lowest end a logarithmic range is clamped to, so that its log10 stays finite.
constexpr double kSmallestPositive = 1e-300;

QString number(double v)
{
    // Numbers in error messages use 'g' format with ten significant digits.
    return QString::number(v, 'g', 10);
}

// Compares bit patterns: a NaN equals the same NaN, while 0.0 and -0.0 differ.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    // The empty case skips memcmp, because data() of an empty vector may be null; otherwise the
    // values are compared bitwise, like sameBits.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool sameAxis(const TAxisSettings& a, const TAxisSettings& b)
{
    // The doubles are compared by their bits, so a setting holding NaN still equals its copy.
    return sameBits(a.Minimum, b.Minimum) && sameBits(a.Maximum, b.Maximum) && a.AutomaticMinimum == b.AutomaticMinimum
           && a.AutomaticMaximum == b.AutomaticMaximum && sameBits(a.Increment, b.Increment)
           && a.Divisions == b.Divisions && a.Logarithmic == b.Logarithmic && a.Visible == b.Visible
           && a.WholeNumberLabels == b.WholeNumberLabels && a.Title == b.Title;
}

bool sameSeriesLook(const TSeriesLook& a, const TSeriesLook& b)
{
    // Colours are compared by their 32-bit rgba value alone; the setters store them through
    // fromRgba in the same form.
    return a.Name == b.Name && a.Title == b.Title && a.Color.rgba() == b.Color.rgba() && a.Active == b.Active
           && a.VertAxis == b.VertAxis && a.LineWidth == b.LineWidth && a.LineStyle == b.LineStyle
           && a.PointerVisible == b.PointerVisible && a.PointShape == b.PointShape && a.PointWidth == b.PointWidth
           && a.PointHeight == b.PointHeight && a.DisplayOffset == b.DisplayOffset;
}

bool sameChartLook(const TChartLook& a, const TChartLook& b)
{
    return a.Title == b.Title && a.Flat == b.Flat && a.BackColor.rgba() == b.BackColor.rgba()
           && a.LabelColor.rgba() == b.LabelColor.rgba() && a.LegendVisible == b.LegendVisible;
}

// The first value sets both ends and later values widen them. For example, values 3, 1 and 7 give
// lo 1 and hi 7.
void extend(bool& has, double& lo, double& hi, double v)
{
    if (!has) {
        lo = hi = v;
        has = true;
    } else {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Tracks only the lower end, as DisplayRange needs for the smallest positive value.
void extendMin(bool& has, double& lo, double v)
{
    if (!has || v < lo)
        lo = v;
    has = true;
}

// Widens an empty or reversed range so that it can be drawn.
TAxisSpan drawable(double lo, double hi, bool logarithmic)
{
    // Reversed ends are swapped rather than rejected.
    if (lo > hi)
        std::swap(lo, hi);
    if (logarithmic) {
        // With no positive top the range falls back to 10, and a bottom that is not positive
        // becomes three decades below the top: a top of 10 gives a bottom of 0.01.
        if (hi <= 0)
            hi = 10;
        if (lo <= 0)
            lo = hi / 1000;
        // Clamping keeps both ends positive and finite, so their logarithms are too.
        lo = std::clamp(lo, kSmallestPositive, kLargest);
        hi = std::clamp(hi, kSmallestPositive, kLargest);
        // A range with no relative width is widened by half a decade on each side: 5 .. 5 becomes
        // about 1.58 .. 15.8.
        if (!(hi > lo * (1 + 1e-12))) {
            lo /= std::sqrt(10.0);
            hi *= std::sqrt(10.0);
        }
    } else {
        // Clamping to ±1e300 keeps hi - lo at most 2e300, which is still finite.
        lo = std::clamp(lo, -kLargest, kLargest);
        hi = std::clamp(hi, -kLargest, kLargest);
        const double scale = std::max(std::abs(lo), std::abs(hi));
        if (!(hi - lo > scale * 1e-12)) {
            // A degenerate range is padded by 1% of its larger magnitude, or by 1 when both ends
            // are zero: 5 .. 5 becomes 4.95 .. 5.05, and 0 .. 0 becomes -1 .. 1.
            const double pad = scale == 0 ? 1.0 : scale * 0.01;
            lo -= pad;
            hi += pad;
        }
    }
    return {lo, hi};
}

} // namespace

// ---------------------------------------------------------------- TChartAxis

void TChartAxis::changed()
{
    owner_->NotifyChanged();
}

void TChartAxis::SetMinimum(double value)
{
    // Keeps the current maximum, so a minimum set above it throws. SetMinMax moves both ends
    // together.
    SetMinMax(value, s_.Maximum);
}

void TChartAxis::SetMaximum(double value)
{
    SetMinMax(s_.Minimum, value);
}

void TChartAxis::checkRange(double minimum, double maximum) const
{
    // Infinities and NaN are rejected. Equal ends are accepted; drawable widens them when the axis
    // is drawn.
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        throw EChartError(QStringLiteral("The %1 axis cannot take the range %2 .. %3: "
                                         "the values must be finite numbers.")
                              .arg(QLatin1String(what_), number(minimum), number(maximum)));
    if (minimum > maximum)
        throw EChartError(QStringLiteral("The %1 axis minimum %2 would be above its maximum %3.")
                              .arg(QLatin1String(what_), number(minimum), number(maximum)));
}

void TChartAxis::checkIncrement(double value) const
{
    // Zero is allowed. NaN fails isfinite and throws.
    if (!std::isfinite(value) || value < 0)
        throw EChartError(QStringLiteral("The %1 axis increment %2 is not valid: it must be "
                                         "0 or a positive number.")
                              .arg(QLatin1String(what_), number(value)));
}

void TChartAxis::checkDivisions(int count) const
{
    // Both 0 and kMaxDivisions itself are accepted.
    if (count < 0 || count > kMaxDivisions)
        throw EChartError(QStringLiteral("The %1 axis cannot have %2 divisions (0 to %3).")
                              .arg(QLatin1String(what_))
                              .arg(count)
                              .arg(kMaxDivisions));
}

void TChartAxis::SetMinMax(double minimum, double maximum)
{
    // The check comes before any assignment, so a failed call leaves the range as it was.
    checkRange(minimum, maximum);
    s_.Minimum = minimum;
    s_.Maximum = maximum;
    changed();
}

void TChartAxis::SetSettings(const TAxisSettings& settings)
{
    // All three checks run before the assignment, so a throw leaves the old settings whole. The
    // flags and the title are taken without checks.
    checkRange(settings.Minimum, settings.Maximum);
    checkIncrement(settings.Increment);
    checkDivisions(settings.Divisions);
    s_ = settings;
    changed();
}

void TChartAxis::SetAutomatic(bool on)
{
    // Sets both automatic ends with a single notification.
    s_.AutomaticMinimum = s_.AutomaticMaximum = on;
    changed();
}

void TChartAxis::SetAutomaticMinimum(bool on)
{
    s_.AutomaticMinimum = on;
    changed();
}

void TChartAxis::SetAutomaticMaximum(bool on)
{
    s_.AutomaticMaximum = on;
    changed();
}

void TChartAxis::SetIncrement(double value)
{
    checkIncrement(value);
    s_.Increment = value;
    changed();
}

void TChartAxis::SetDivisions(int count)
{
    checkDivisions(count);
    s_.Divisions = count;
    changed();
}

void TChartAxis::SetLogarithmic(bool on)
{
    s_.Logarithmic = on;
    changed();
}

void TChartAxis::SetVisible(bool on)
{
    s_.Visible = on;
    changed();
}

void TChartAxis::SetWholeNumberLabels(bool on)
{
    s_.WholeNumberLabels = on;
    changed();
}

void TChartAxis::SetTitle(const QString& title)
{
    s_.Title = title;
    changed();
}

// -------------------------------------------------------------- TChartSeries

TChartSeries::TChartSeries(TChartModel* owner, TSeriesKind kind, const QString& name)
    : owner_(owner)
    , kind_(kind)
{
    look_.Name = name;
}

void TChartSeries::changed()
{
    // Any change drops the cached bounds, a change of look included. The owner may be null here,
    // unlike for an axis.
    boundsValid_ = false;
    if (owner_)
        owner_->NotifyChanged();
}

void TChartSeries::SetName(const QString& name)
{
    look_.Name = name;
    changed();
}

void TChartSeries::SetTitle(const QString& title)
{
    look_.Title = title;
    changed();
}

void TChartSeries::SetSeriesColor(const QColor& color)
{
    // The colour is stored as a plain RGBA value, the form sameSeriesLook compares.
    look_.Color = QColor::fromRgba(color.rgba());
    changed();
}

void TChartSeries::SetActive(bool on)
{
    look_.Active = on;
    changed();
}

void TChartSeries::SetVertAxis(TVertAxis axis)
{
    look_.VertAxis = axis;
    changed();
}

void TChartSeries::SetLineWidth(int width)
{
    // Widths outside 1 .. kMaxLineWidth throw before the look changes.
    if (width < 1 || width > kMaxLineWidth)
        throw EChartError(QStringLiteral("Line width %1 of series %2 is out of range (1 to %3).")
                              .arg(width)
                              .arg(look_.Name)
                              .arg(kMaxLineWidth));
    look_.LineWidth = width;
    changed();
}

void TChartSeries::SetLineStyle(TLineStyle style)
{
    look_.LineStyle = style;
    changed();
}

void TChartSeries::SetPointerVisible(bool on)
{
    look_.PointerVisible = on;
    changed();
}

void TChartSeries::SetPointShape(TPointShape shape)
{
    look_.PointShape = shape;
    changed();
}

void TChartSeries::SetDisplayOffset(double offset)
{
    // Rejects infinities and NaN. DisplayRange adds this offset to the vertical ends.
    if (!std::isfinite(offset))
        throw EChartError(QStringLiteral("The display offset of series %1 must be a finite number.").arg(look_.Name));
    look_.DisplayOffset = offset;
    changed();
}

void TChartSeries::SetPointSize(int width, int height)
{
    // Both dimensions must lie in 1 .. kMaxPointSize, or nothing changes.
    if (width < 1 || width > kMaxPointSize || height < 1 || height > kMaxPointSize)
        throw EChartError(QStringLiteral("Point size %1 x %2 of series %3 is out of range "
                                         "(1 to %4).")
                              .arg(width)
                              .arg(height)
                              .arg(look_.Name)
                              .arg(kMaxPointSize));
    look_.PointWidth = width;
    look_.PointHeight = height;
    changed();
}

void TChartSeries::Clear()
{
    x_.clear();
    y_.clear();
    changed();
}

int TChartSeries::AddXY(double x, double y)
{
    x_.push_back(x);
    y_.push_back(y);
    changed();
    // Returns the new point's index, one below the count after the push.
    return Count() - 1;
}

void TChartSeries::Reserve(int count)
{
    // Counts that are zero or negative are ignored. No change is reported, because no point
    // changes.
    if (count > 0) {
        x_.reserve(static_cast<std::size_t>(count));
        y_.reserve(static_cast<std::size_t>(count));
    }
}

void TChartSeries::AssignPoints(std::vector<double> x, std::vector<double> y)
{
    // Mismatched sizes throw before either vector is moved in, so the series keeps its points.
    // Taking the vectors by value lets callers move them in.
    if (x.size() != y.size())
        throw EChartError(QStringLiteral("Series %1 was given %2 x values but %3 y values.")
                              .arg(look_.Name)
                              .arg(x.size())
                              .arg(y.size()));
    x_ = std::move(x);
    y_ = std::move(y);
    changed();
}

void TChartSeries::checkIndex(int index) const
{
    // Throws for negative indices and for those at or past the point count.
    if (index < 0 || index >= Count())
        throw EChartError(QStringLiteral("Point index %1 of series %2 is out of range "
                                         "(the series has %3 points).")
                              .arg(index)
                              .arg(look_.Name)
                              .arg(Count()));
}

double TChartSeries::XValue(int index) const
{
    checkIndex(index);
    return x_[static_cast<std::size_t>(index)];
}

double TChartSeries::YValue(int index) const
{
    checkIndex(index);
    return y_[static_cast<std::size_t>(index)];
}

void TChartSeries::SetYValue(int index, double y)
{
    checkIndex(index);
    y_[static_cast<std::size_t>(index)] = y;
    changed();
}

const TSeriesBounds& TChartSeries::Bounds() const
{
    // Recomputed only after a change has cleared boundsValid_.
    if (boundsValid_)
        return bounds_;
    TSeriesBounds b;
    bool hasX = false, hasY = false;
    const std::size_t n = x_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = x_[i], y = y_[i];
        // A point whose y is not finite is skipped entirely. A finite y with a non-finite x still
        // counts for the y-only range read by MinYValue and MaxYValue.
        if (!std::isfinite(y))
            continue;
        extend(b.hasFiniteY, b.minFiniteY, b.maxFiniteY, y);
        // A point takes part in scaling only when it can be drawn.
        if (!std::isfinite(x))
            continue;
        // Only points with both coordinates finite set the scaling ranges.
        extend(hasX, b.minX, b.maxX, x);
        extend(hasY, b.minY, b.maxY, y);
        // The smallest positive values are kept for logarithmic axes. No separate positive maximum
        // is needed, because maxX is positive whenever one exists.
        if (x > 0)
            extendMin(b.hasPositiveX, b.minPositiveX, x);
        if (y > 0)
            extendMin(b.hasPositiveY, b.minPositiveY, y);
    }
    // True exactly when at least one point had both coordinates finite.
    b.hasFinite = hasX;
    bounds_ = b;
    boundsValid_ = true;
    return bounds_;
}

double TChartSeries::MinYValue() const
{
    const TSeriesBounds& b = Bounds();
    // Gives 0 when the series has no finite y.
    return b.hasFiniteY ? b.minFiniteY : 0.0;
}

double TChartSeries::MaxYValue() const
{
    const TSeriesBounds& b = Bounds();
    return b.hasFiniteY ? b.maxFiniteY : 0.0;
}

bool TChartSeries::HasYValue() const
{
    return Bounds().hasFiniteY;
}

double TChartSeries::MinXValue() const
{
    const TSeriesBounds& b = Bounds();
    return b.hasFinite ? b.minX : 0.0;
}

double TChartSeries::MaxXValue() const
{
    const TSeriesBounds& b = Bounds();
    return b.hasFinite ? b.maxX : 0.0;
}

// --------------------------------------------------------------- TChartModel

TChartModel::TChartModel(const QString& name)
    : name_(name)
{
    // ZoomTo, restoreZoomState and AssignContent reach the axes by index, so ranges[i] must follow
    // this order: left, right, bottom.
    axes_[0].reset(new TChartAxis(this, "left"));
    axes_[1].reset(new TChartAxis(this, "right"));
    axes_[2].reset(new TChartAxis(this, "bottom"));
}

TChartModel::~TChartModel() = default;

void TChartModel::SetTitle(const QString& title)
{
    look_.Title = title;
    NotifyChanged();
}

void TChartModel::SetFlat(bool on)
{
    look_.Flat = on;
    NotifyChanged();
}

void TChartModel::SetBackColor(const QColor& color)
{
    look_.BackColor = QColor::fromRgba(color.rgba());
    NotifyChanged();
}

void TChartModel::SetLabelColor(const QColor& color)
{
    look_.LabelColor = QColor::fromRgba(color.rgba());
    NotifyChanged();
}

void TChartModel::SetLegendVisible(bool on)
{
    look_.LegendVisible = on;
    NotifyChanged();
}

TChartSeries& TChartModel::Series(int index)
{
    // Goes through the const overload, so both share its index check.
    return const_cast<TChartSeries&>(std::as_const(*this).Series(index));
}

const TChartSeries& TChartModel::Series(int index) const
{
    if (index < 0 || index >= SeriesCount())
        throw EChartError(QStringLiteral("Series index %1 is out of range (the chart has %2 "
                                         "series).")
                              .arg(index)
                              .arg(SeriesCount()));
    return *series_[static_cast<std::size_t>(index)];
}

TChartSeries* TChartModel::FindSeries(const QString& name)
{
    // Returns the first series with that name, since names need not be unique, or nullptr when
    // none matches.
    for (auto& s : series_)
        if (s->Name() == name)
            return s.get();
    return nullptr;
}

TChartSeries& TChartModel::AddSeries(TSeriesKind kind, const QString& name)
{
    // The model owns the series and is set as its owner.
    series_.push_back(std::unique_ptr<TChartSeries>(new TChartSeries(this, kind, name)));
    NotifyChanged();
    return *series_.back();
}

bool TChartModel::AxisHasSeries(TVertAxis axis) const
{
    // Inactive series count too.
    return std::any_of(series_.begin(), series_.end(), [axis](const auto& s) { return s->VertAxis() == axis; });
}

TAxisSpan TChartModel::DisplayRange(TAxisId id) const
{
    const TAxisSettings& a = Axis(id).Settings();
    double lo = a.Minimum, hi = a.Maximum;
    if (a.AutomaticMinimum || a.AutomaticMaximum) {
        // The bottom axis takes every active series. Any other axis takes only active series
        // assigned to it, and every id other than Right maps to the left side.
        const bool horizontal = id == TAxisId::Bottom;
        const TVertAxis vert = id == TAxisId::Right ? TVertAxis::Right : TVertAxis::Left;
        bool has = false;
        double dlo = 0, dhi = 0;
        for (const auto& s : series_) {
            if (!s->Active() || (!horizontal && s->VertAxis() != vert))
                continue;
            const TSeriesBounds& b = s->Bounds();
            // The trace as drawn: values plus the series' display offset.
            const double shift = horizontal ? 0.0 : s->DisplayOffset();
            // Logarithmic: the lowest positive value and the overall maximum, each shifted, are
            // used only while still positive. With minPositiveY 0.5, maxY 3 and offset -1, low is
            // -0.5 and is dropped, while high is 2 and is kept.
            if (a.Logarithmic) {
                if (horizontal ? b.hasPositiveX : b.hasPositiveY) {
                    const double low = (horizontal ? b.minPositiveX : b.minPositiveY) + shift;
                    const double high = (horizontal ? b.maxX : b.maxY) + shift;
                    if (low > 0)
                        extend(has, dlo, dhi, low);
                    if (high > 0)
                        extend(has, dlo, dhi, high);
                }
            } else if (b.hasFinite) {
                // Linear: both ends of the range of fully finite points, shifted.
                extend(has, dlo, dhi, (horizontal ? b.minX : b.minY) + shift);
                extend(has, dlo, dhi, (horizontal ? b.maxX : b.maxY) + shift);
            }
        }
        // Without data, the manual ends stay. Only the automatic ends are replaced, and a reversed
        // result is swapped by drawable.
        if (has) {
            if (a.AutomaticMinimum)
                lo = dlo;
            if (a.AutomaticMaximum)
                hi = dhi;
        }
    }
    return drawable(lo, hi, a.Logarithmic);
}

void TChartModel::ZoomTo(const TZoomRanges& ranges, bool pushUndo)
{
    for (int i = 0; i < kAxisCount; ++i) {
        const TAxisSpan& r = ranges[static_cast<std::size_t>(i)];
        // Every axis is checked before any changes, so a bad range leaves all three untouched. A
        // logarithmic axis also needs a positive minimum.
        if (!std::isfinite(r.Minimum) || !std::isfinite(r.Maximum) || !(r.Minimum < r.Maximum)
            || (axes_[static_cast<std::size_t>(i)]->Logarithmic() && r.Minimum <= 0))
            throw EChartError(QStringLiteral("Cannot zoom the %1 axis to %2 .. %3.")
                                  .arg(QLatin1String(axes_[static_cast<std::size_t>(i)]->what_), number(r.Minimum),
                                       number(r.Maximum)));
    }
    // The first zoom always saves the state, so UndoZoom can return to the unzoomed view. Later
    // zooms without pushUndo replace the range and leave the stack as it is.
    if (pushUndo || zoomStack_.empty()) {
        std::array<TAxisZoomState, kAxisCount> state;
        for (int i = 0; i < kAxisCount; ++i) {
            const TAxisSettings& s = axes_[static_cast<std::size_t>(i)]->s_;
            state[static_cast<std::size_t>(i)] = {s.Minimum, s.Maximum, s.AutomaticMinimum, s.AutomaticMaximum};
        }
        zoomStack_.push_back(state);
    }
    for (int i = 0; i < kAxisCount; ++i) {
        TAxisSettings& s = axes_[static_cast<std::size_t>(i)]->s_;
        s.Minimum = ranges[static_cast<std::size_t>(i)].Minimum;
        s.Maximum = ranges[static_cast<std::size_t>(i)].Maximum;
        // Turning off the automatic ends stops the data from overriding the zoomed range. Writing
        // s_ directly bypasses the setters and gives a single notification.
        s.AutomaticMinimum = s.AutomaticMaximum = false;
    }
    NotifyChanged();
}

void TChartModel::UndoZoom()
{
    // Undo with an empty stack does nothing and reports no change.
    if (zoomStack_.empty())
        return;
    // The saved state is restored first and only then popped, since restoreZoomState reads it from
    // the stack.
    restoreZoomState(zoomStack_.back());
    zoomStack_.pop_back();
    NotifyChanged();
}

void TChartModel::restoreZoomState(const std::array<TAxisZoomState, kAxisCount>& state)
{
    for (int i = 0; i < kAxisCount; ++i) {
        TAxisSettings& s = axes_[static_cast<std::size_t>(i)]->s_;
        const TAxisZoomState& z = state[static_cast<std::size_t>(i)];
        s.Minimum = z.Minimum;
        s.Maximum = z.Maximum;
        s.AutomaticMinimum = z.AutomaticMinimum;
        s.AutomaticMaximum = z.AutomaticMaximum;
    }
}

void TChartModel::AssignContent(TChartModel&& other)
{
    // The look and series are taken over, while the axis settings are copied into this model's own
    // axis objects, which keep their owner.
    look_ = std::move(other.look_);
    for (int i = 0; i < kAxisCount; ++i)
        axes_[static_cast<std::size_t>(i)]->s_ = other.axes_[static_cast<std::size_t>(i)]->s_;
    series_ = std::move(other.series_);
    // Leaves other with no series at all.
    other.series_.clear();
    for (auto& s : series_)
        s->owner_ = this;
    // The zoom history belonged to the old content and is dropped.
    zoomStack_.clear();
    NotifyChanged();
}

bool TChartModel::ContentEquals(const TChartModel& other) const
{
    // Cheap checks come first; the point values are compared last.
    if (!sameChartLook(look_, other.look_) || SeriesCount() != other.SeriesCount())
        return false;
    for (int i = 0; i < kAxisCount; ++i)
        if (!sameAxis(axes_[static_cast<std::size_t>(i)]->s_, other.axes_[static_cast<std::size_t>(i)]->s_))
            return false;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const TChartSeries& a = *series_[i];
        const TChartSeries& b = *other.series_[i];
        // Points are compared bitwise, so NaN values match and 0.0 differs from -0.0.
        if (a.kind_ != b.kind_ || !sameSeriesLook(a.look_, b.look_) || !sameValues(a.x_, b.x_)
            || !sameValues(a.y_, b.y_))
            return false;
    }
    return true;
}

void TChartModel::SetChangeHandler(std::function<void()> handler)
{
    onChange_ = std::move(handler);
    // Installing a handler clears the pending flag, so the next change calls it.
    changePending_ = false;
}

void TChartModel::NotifyChanged()
{
    // While a change is pending, further changes do not call the handler again. Of the code here,
    // only SetChangeHandler clears the flag.
    if (changePending_)
        return;
    // The flag is set before the handler runs, so changes the handler itself makes do not call it
    // again.
    changePending_ = true;
    if (onChange_)
        onChange_();
}

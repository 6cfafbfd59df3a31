#pragma once
// The chart model: a chart with its look, three axes and an ordered list of
// series with their points. It knows nothing of painting; TChartPainter draws
// it and TChart shows it on screen.
//
// Every change of the model calls the change handler (at most once until the
// handler's owner acknowledges it), so that a widget showing the chart
// repaints once after a batch of changes.

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

// The chart component's error: a refused setting, an index out of range, a
// chart file that cannot be read or written. Its text is meant for the user.
class EChartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit EChartError(const QString& text);
};

enum class TSeriesKind : std::uint8_t { Line = 0, FastLine = 1, Point = 2 };
enum class TVertAxis : std::uint8_t { Left = 0, Right = 1 };
enum class TAxisId : std::uint8_t { Left = 0, Right = 1, Bottom = 2 };
enum class TLineStyle : std::uint8_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3 };
enum class TPointShape : std::uint8_t { Rectangle = 0, Circle = 1, Triangle = 2, Cross = 3 };

inline constexpr int kAxisCount = 3;
inline constexpr int kMaxLineWidth = 100;
inline constexpr int kMaxPointSize = 100;
inline constexpr int kMaxDivisions = 100;
// The y value of a point that has no number to show, such as the dB level of
// a zero magnitude: minus infinity. A chart draws it beyond the bottom of its
// axis (the line runs down to the edge); readouts and exports leave it out.
inline constexpr double kChartNoLevel = -std::numeric_limits<double>::infinity();

class TChartModel;

// A range of axis values.
struct TAxisSpan {
    double Minimum = 0.0;
    double Maximum = 0.0;
};

// What the zoom stack keeps of an axis.
struct TAxisZoomState {
    double Minimum = 0.0;
    double Maximum = 0.0;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
};

// New ranges for a zoom, indexed by TAxisId.
using TZoomRanges = std::array<TAxisSpan, kAxisCount>;

// Everything an axis stores (saved in chart files as it stands).
struct TAxisSettings {
    double Minimum = 0.0;
    double Maximum = 0.0;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
    double Increment = 0.0; // 0: chosen from the space available
    int Divisions = 0;      // 0: steps as the increment says; n: n equal divisions
    bool Logarithmic = false;
    bool Visible = true;
    bool WholeNumberLabels = false;
    QString Title;
};

class TChartAxis {
public:
    TChartAxis(const TChartAxis&) = delete;
    TChartAxis& operator=(const TChartAxis&) = delete;

    double Minimum() const { return s_.Minimum; }
    double Maximum() const { return s_.Maximum; }
    // Refused with EChartError when the value is not finite or the minimum
    // would end up above the maximum. An automatic axis keeps these values
    // for when it is made manual; until then it follows the data.
    void SetMinimum(double value);
    void SetMaximum(double value);
    void SetMinMax(double minimum, double maximum);

    // Automatic: both ends follow the data of the active series on the axis.
    bool Automatic() const { return s_.AutomaticMinimum && s_.AutomaticMaximum; }
    void SetAutomatic(bool on);
    bool AutomaticMinimum() const { return s_.AutomaticMinimum; }
    void SetAutomaticMinimum(bool on);
    bool AutomaticMaximum() const { return s_.AutomaticMaximum; }
    void SetAutomaticMaximum(bool on);

    // Step of labels and grid lines on a linear axis: the smallest step of 1,
    // 2 or 5 times a power of ten that is at least the increment and keeps
    // the labels apart; 0 chooses one from the space available alone.
    // Refused when negative or not finite.
    double Increment() const { return s_.Increment; }
    void SetIncrement(double value);

    // A linear axis with divisions set (a scope's time axis) is cut into
    // exactly that many equal divisions from its minimum to its maximum,
    // whatever the increment: a grid line at both ends and between every
    // two divisions, labelled at every division, or at every second (fifth,
    // tenth) one where the labels would collide. 0 (the default) turns it
    // off. Refused outside 0 .. kMaxDivisions.
    int Divisions() const { return s_.Divisions; }
    void SetDivisions(int count);

    // A logarithmic axis labels its decades.
    bool Logarithmic() const { return s_.Logarithmic; }
    void SetLogarithmic(bool on);

    bool Visible() const { return s_.Visible; }
    void SetVisible(bool on);

    // Labels without decimals, steps of at least 1.
    bool WholeNumberLabels() const { return s_.WholeNumberLabels; }
    void SetWholeNumberLabels(bool on);

    const QString& Title() const { return s_.Title; }
    void SetTitle(const QString& title);

    const TAxisSettings& Settings() const { return s_; }
    // All settings at once, refused as the single setters refuse them.
    void SetSettings(const TAxisSettings& settings);

private:
    friend class TChartModel;
    explicit TChartAxis(TChartModel* owner, const char* what)
        : owner_(owner)
        , what_(what)
    {
    }
    void changed();
    void checkRange(double minimum, double maximum) const;
    void checkIncrement(double value) const;
    void checkDivisions(int count) const;

    TAxisSettings s_;
    TChartModel* owner_;
    const char* what_; // "left", "right", "bottom": for error texts
};

// Minimum and maximum of a series' values: over the points that can be
// drawn, x and y finite (for axis scaling), and over the finite y values
// whatever the x (what MinYValue and MaxYValue report).
struct TSeriesBounds {
    bool hasFinite = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool hasPositiveX = false, hasPositiveY = false;
    double minPositiveX = 0, minPositiveY = 0;
    bool hasFiniteY = false;
    double minFiniteY = 0, maxFiniteY = 0;
};

// The look of a series (saved in chart files as it stands).
struct TSeriesLook {
    QString Name;  // the series' own name ("Series1")
    QString Title; // shown in the legend; the name when empty
    QColor Color = Qt::red;
    bool Active = true;
    TVertAxis VertAxis = TVertAxis::Left;
    int LineWidth = 1;
    TLineStyle LineStyle = TLineStyle::Solid;
    bool PointerVisible = false; // line series only: a mark at every point
    TPointShape PointShape = TPointShape::Rectangle;
    int PointWidth = 4; // whole mark, in pixels
    int PointHeight = 4;
    double DisplayOffset = 0.0; // added to every y value where it is drawn
};

class TChartSeries {
public:
    TChartSeries(const TChartSeries&) = delete;
    TChartSeries& operator=(const TChartSeries&) = delete;

    TSeriesKind Kind() const { return kind_; }

    const QString& Name() const { return look_.Name; }
    void SetName(const QString& name);
    const QString& Title() const { return look_.Title; }
    void SetTitle(const QString& title);

    QColor SeriesColor() const { return look_.Color; }
    void SetSeriesColor(const QColor& color);

    // An inactive series is not drawn and does not scale the axes; it keeps
    // its points and is saved.
    bool Active() const { return look_.Active; }
    void SetActive(bool on);

    TVertAxis VertAxis() const { return look_.VertAxis; }
    void SetVertAxis(TVertAxis axis);

    // 1 .. kMaxLineWidth pixels; anything else is refused.
    int LineWidth() const { return look_.LineWidth; }
    void SetLineWidth(int width);
    TLineStyle LineStyle() const { return look_.LineStyle; }
    void SetLineStyle(TLineStyle style);

    // Marks: always drawn by a point series, on request by a line series,
    // never by a fast line. Sizes 1 .. kMaxPointSize pixels.
    bool PointerVisible() const { return look_.PointerVisible; }
    void SetPointerVisible(bool on);
    TPointShape PointShape() const { return look_.PointShape; }
    void SetPointShape(TPointShape shape);
    int PointWidth() const { return look_.PointWidth; }
    int PointHeight() const { return look_.PointHeight; }
    void SetPointSize(int width, int height);

    // A shift of the trace on screen (a scope channel's offset): added to
    // every y value where the series is drawn and where an automatic axis
    // is scaled to it. The values stay what was measured: MinYValue,
    // MaxYValue, exports and readouts leave the offset out. Refused when not
    // finite.
    double DisplayOffset() const { return look_.DisplayOffset; }
    void SetDisplayOffset(double offset);

    const TSeriesLook& Look() const { return look_; }

    // Points, in the order added (x values are not sorted). A y value of
    // minus infinity (the dB level of a zero magnitude: no number) is drawn
    // beyond the bottom of the axis, so the line runs down to its edge, and
    // plus infinity beyond its top; NaN breaks the line. None of them is a
    // value for MinYValue, MaxYValue or an export.
    void Clear();
    int AddXY(double x, double y); // returns the new point's index
    void Reserve(int count);
    // Replaces all points at once; both vectors must be of the same length.
    void AssignPoints(std::vector<double> x, std::vector<double> y);
    int Count() const { return static_cast<int>(x_.size()); }
    double XValue(int index) const;
    double YValue(int index) const;
    void SetYValue(int index, double y);
    const std::vector<double>& XValues() const { return x_; }
    const std::vector<double>& YValues() const { return y_; }

    // Over the finite y values (a dB spectrum's -infinity of a zero bin, a
    // NaN, are left out); 0 when there are none (HasYValue() tells).
    double MinYValue() const;
    double MaxYValue() const;
    bool HasYValue() const;
    // Over the points that can be drawn; 0 when there are none.
    double MinXValue() const;
    double MaxXValue() const;

    const TSeriesBounds& Bounds() const;

private:
    friend class TChartModel;
    TChartSeries(TChartModel* owner, TSeriesKind kind, const QString& name);
    void changed();
    void checkIndex(int index) const;

    TChartModel* owner_;
    TSeriesKind kind_;
    TSeriesLook look_;
    std::vector<double> x_;
    std::vector<double> y_;
    mutable TSeriesBounds bounds_;
    mutable bool boundsValid_ = false;
};

// The chart's own look (saved in chart files as it stands).
struct TChartLook {
    QString Title;
    bool Flat = false;
    QColor BackColor = Qt::white;
    QColor LabelColor = Qt::black;
    bool LegendVisible = true;
};

class TChartModel {
public:
    explicit TChartModel(const QString& name = QString());
    ~TChartModel();
    TChartModel(const TChartModel&) = delete;
    TChartModel& operator=(const TChartModel&) = delete;

    // The chart's own name ("AnalyserChart"); loading a file keeps it.
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    const QString& Title() const { return look_.Title; }
    void SetTitle(const QString& title);
    bool Flat() const { return look_.Flat; }
    void SetFlat(bool on);
    QColor BackColor() const { return look_.BackColor; }
    void SetBackColor(const QColor& color);
    QColor LabelColor() const { return look_.LabelColor; }
    void SetLabelColor(const QColor& color);
    bool LegendVisible() const { return look_.LegendVisible; }
    void SetLegendVisible(bool on);
    const TChartLook& Look() const { return look_; }

    TChartAxis& Axis(TAxisId id) { return *axes_[static_cast<int>(id)]; }
    const TChartAxis& Axis(TAxisId id) const { return *axes_[static_cast<int>(id)]; }
    TChartAxis& LeftAxis() { return Axis(TAxisId::Left); }
    TChartAxis& RightAxis() { return Axis(TAxisId::Right); }
    TChartAxis& BottomAxis() { return Axis(TAxisId::Bottom); }
    const TChartAxis& LeftAxis() const { return Axis(TAxisId::Left); }
    const TChartAxis& RightAxis() const { return Axis(TAxisId::Right); }
    const TChartAxis& BottomAxis() const { return Axis(TAxisId::Bottom); }

    // Series in their order. References stay valid until the series are
    // replaced by loading a file.
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    TChartSeries& Series(int index);
    const TChartSeries& Series(int index) const;
    TChartSeries* FindSeries(const QString& name);
    TChartSeries& AddSeries(TSeriesKind kind, const QString& name);

    // The range an axis shows: its own values where manual, the data of the
    // active series on it where automatic (the stored values when there is
    // no data). Always finite with minimum < maximum (a single value is
    // widened), and positive on a logarithmic axis.
    TAxisSpan DisplayRange(TAxisId id) const;
    // Whether any series is drawn against the vertical axis.
    bool AxisHasSeries(TVertAxis axis) const;

    // Zoom stack: ZoomTo keeps the axes as they were and sets them to the
    // given ranges (manual); UndoZoom restores the axes from before the last
    // zoom, down to the unzoomed view. With pushUndo false the ranges change
    // without a new undo step (a wheel gesture continuing a zoom).
    void ZoomTo(const TZoomRanges& ranges, bool pushUndo = true);
    void UndoZoom();
    bool IsZoomed() const { return !zoomStack_.empty(); }
    int ZoomDepth() const { return static_cast<int>(zoomStack_.size()); }

    // Replaces the whole content (look, axes, series) with other's, keeping
    // this chart's name and change handler; the zoom stack is emptied.
    void AssignContent(TChartModel&& other);
    // Look, axes and series with their points compare equal (values bit for
    // bit, colours as RGBA).
    bool ContentEquals(const TChartModel& other) const;

    // Called after a change, once until AcknowledgeChange().
    void SetChangeHandler(std::function<void()> handler);
    void AcknowledgeChange() { changePending_ = false; }
    void NotifyChanged();

private:
    friend class TChartAxis;
    void restoreZoomState(const std::array<TAxisZoomState, kAxisCount>& state);

    QString name_;
    TChartLook look_;
    std::array<std::unique_ptr<TChartAxis>, kAxisCount> axes_;
    std::vector<std::unique_ptr<TChartSeries>> series_;
    std::vector<std::array<TAxisZoomState, kAxisCount>> zoomStack_;
    std::function<void()> onChange_;
    bool changePending_ = false;
};

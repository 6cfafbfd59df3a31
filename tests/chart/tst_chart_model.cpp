// The chart model without painting: series, axes, automatic ranges, zoom
// stack, change notification, the windows' charts, label steps and the
// per-column decimation.

#include "chart/chartfactory.h"
#include "chart/chartgeometry.h"
#include "chart/chartmodel.h"
#include "chartsamples.h"
#include "testmain.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <random>

namespace {
// Exercises the chart model and its geometry helpers without painting. The areas covered are
// series storage and extremes, axis checks, automatic display ranges, the zoom stack, change
// notification, the preset charts built by SetupChart, tick and label generation, the logarithm
// used for pixels, the coverage mask, dilation, stamping, and per-column decimation. Most tests
// compare against literal results. Several instead rebuild the result a slower way, one segment,
// one pixel or one mark at a time, and require exact equality. Rows that set a locale rely on
// cleanup to restore C afterwards.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Collects the labels of the major ticks only, in tick order; minor ticks are dropped.
QStringList labels(const std::vector<TAxisTick>& ticks)
{
    QStringList out;
    for (const TAxisTick& t : ticks)
        if (t.major)
            out << t.label;
    return out;
}
} // namespace

class TestChartModel : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function, so a German row cannot carry decimal commas
    // into later tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void seriesPoints()
    {
        TChartModel chart;
        TChartSeries& s = chart.AddSeries(TSeriesKind::FastLine, QStringLiteral("Series1"));
        // An empty series reports 0 as both extremes.
        QCOMPARE(s.MinYValue(), 0.0);
        QCOMPARE(s.MaxYValue(), 0.0);
        // AddXY returns the index of the point it appended.
        QCOMPARE(s.AddXY(0, 3), 0);
        QCOMPARE(s.AddXY(1, -2), 1);
        // A NaN y is stored and counted in Count, but the extremes ignore it: they come out as -2
        // and 7.5.
        QCOMPARE(s.AddXY(2, kNaN), 2);
        QCOMPARE(s.AddXY(3, 7.5), 3);
        QCOMPARE(s.Count(), 4);
        QCOMPARE(s.MinYValue(), -2.0);
        QCOMPARE(s.MaxYValue(), 7.5);
        // Lowering a stored value updates the minimum at once.
        s.SetYValue(1, -9);
        QCOMPARE(s.YValue(1), -9.0);
        QCOMPARE(s.MinYValue(), -9.0);
        QCOMPARE(s.XValue(3), 3.0);
        // Index 4 is one past the end, -1 is negative, and series 1 does not exist in a one-series
        // chart; all three throw EChartError.
        QVERIFY_THROWS_EXCEPTION(EChartError, s.YValue(4));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.SetYValue(-1, 0));
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.Series(1));

        // An inactive series keeps its points.
        s.SetActive(false);
        QCOMPARE(s.Count(), 4);
        // Clearing removes the points and returns both extremes to 0.
        s.Clear();
        QCOMPARE(s.Count(), 0);
        QCOMPARE(s.MaxYValue(), 0.0);
        QCOMPARE(chart.FindSeries(QStringLiteral("Series1")), &s);
        QCOMPARE(chart.FindSeries(QStringLiteral("Series9")), nullptr);
    }

    void extremesSkipNonFiniteValues_data()
    {
        QTest::addColumn<QList<double>>("y");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        // -inf, such as the dB value of a zero bin, is skipped like NaN, so only the finite values
        // set the range.
        QTest::newRow("dB spectrum with a zero bin") << QList<double>{-kInf, -60.0, -3.5, -90.0} << -90.0 << -3.5;
        QTest::newRow("overflow upwards") << QList<double>{1.0, kInf, 2.0} << 1.0 << 2.0;
        QTest::newRow("NaN and infinities around one value") << QList<double>{kNaN, -kInf, 7.0, kInf} << 7.0 << 7.0;
        // With no finite value at all, the extremes are 0 and 0, the same as for an empty series.
        QTest::newRow("nothing finite") << QList<double>{kNaN, kInf, -kInf} << 0.0 << 0.0;
    }
    void extremesSkipNonFiniteValues()
    {
        QFETCH(QList<double>, y);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        TChartModel chart;
        TChartSeries& s = chart.AddSeries(TSeriesKind::Line, QStringLiteral("Series1"));
        for (int i = 0; i < y.size(); ++i)
            s.AddXY(i, y[i]);
        QCOMPARE(s.MinYValue(), minimum);
        QCOMPARE(s.MaxYValue(), maximum);
        // A finite y counts whatever its x.
        s.AddXY(kNaN, -1000);
        QCOMPARE(s.MinYValue(), -1000.0);
    }

    void seriesLookRefusesBadSizes()
    {
        TChartModel chart;
        TChartSeries& s = chart.AddSeries(TSeriesKind::Point, QStringLiteral("P"));
        // Line widths must be between 1 and kMaxLineWidth, mark sizes must not be zero, and the x
        // and y lists must have the same length. A refused call leaves the settings as they were,
        // so the line width is still 1.
        QVERIFY_THROWS_EXCEPTION(EChartError, s.SetLineWidth(0));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.SetLineWidth(kMaxLineWidth + 1));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.SetPointSize(2, 0));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.AssignPoints({1, 2}, {1}));
        QCOMPARE(s.LineWidth(), 1);
    }

    void axisRefusesMinimumAboveMaximum_data()
    {
        // The op column selects the setter under test.
        QTest::addColumn<int>("op"); // 0 SetMinimum, 1 SetMaximum, 2 SetMinMax
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("minimum above maximum") << 0 << 11.0 << 0.0;
        QTest::newRow("maximum below minimum") << 1 << -11.0 << 0.0;
        QTest::newRow("reversed pair") << 2 << 5.0 << 4.0;
        // NaN and infinite ends are refused just like reversed ones.
        QTest::newRow("NaN minimum") << 0 << kNaN << 0.0;
        QTest::newRow("infinite maximum") << 1 << kInf << 0.0;
    }
    void axisRefusesMinimumAboveMaximum()
    {
        QFETCH(int, op);
        QFETCH(double, a);
        QFETCH(double, b);
        TChartModel chart;
        TChartAxis& axis = chart.LeftAxis();
        axis.SetMinMax(-10, 10);
        // The message of the refused call must name the axis, and the axis must keep its range of
        // -10..10.
        const QString error = ChartErrorOf([&] {
            if (op == 0)
                axis.SetMinimum(a);
            else if (op == 1)
                axis.SetMaximum(a);
            else
                axis.SetMinMax(a, b);
        });
        QVERIFY2(error.contains(QStringLiteral("left axis")), qPrintable(error));
        QCOMPARE(axis.Minimum(), -10.0);
        QCOMPARE(axis.Maximum(), 10.0);
        QVERIFY_THROWS_EXCEPTION(EChartError, axis.SetIncrement(-1));
        QVERIFY_THROWS_EXCEPTION(EChartError, axis.SetDivisions(-1));
        QVERIFY_THROWS_EXCEPTION(EChartError, axis.SetDivisions(kMaxDivisions + 1));
        // SetSettings applies the same checks as the single setters: a whole settings block with
        // negative divisions is refused, and divisions stay at 0.
        TAxisSettings bad = axis.Settings();
        bad.Divisions = -10;
        QVERIFY_THROWS_EXCEPTION(EChartError, axis.SetSettings(bad));
        QCOMPARE(axis.Divisions(), 0);
    }

    void axisRangeSetInXyOrder()
    {
        // Maximum first, then minimum, growing and shrinking: always allowed
        // for a symmetric range; an equal minimum and maximum is allowed.
        TChartModel chart;
        TChartAxis& axis = chart.BottomAxis();
        // Each maximum is checked against the previous minimum. From -1020..1020, a maximum of 0.5
        // is still above -1020, and the 0.0 step leaves minimum and maximum equal.
        for (double limit : {52.0, 1020.0, 0.5, 0.0, 10.2}) {
            axis.SetMaximum(limit);
            axis.SetMinimum(-limit);
            QCOMPARE(axis.Minimum(), -limit);
            QCOMPARE(axis.Maximum(), limit);
        }
    }

    void automaticAxesFollowActiveSeries()
    {
        TChartModel chart;
        TChartSeries& a = chart.AddSeries(TSeriesKind::Line, QStringLiteral("A"));
        TChartSeries& b = chart.AddSeries(TSeriesKind::Line, QStringLiteral("B"));
        TChartSeries& r = chart.AddSeries(TSeriesKind::Line, QStringLiteral("R"));
        r.SetVertAxis(TVertAxis::Right);
        a.AddXY(1, -5);
        a.AddXY(4, 20);
        a.AddXY(5, kInf); // cannot be drawn, does not scale
        b.AddXY(-3, 100);
        r.AddXY(10, 0.5);
        r.AddXY(11, 0.25);

        // DisplayRange gives the range each axis would show now: for automatic ends this is the
        // extremes of the active series on that axis. The right axis sees only R.
        auto range = [&](TAxisId id) {
            const TAxisSpan s = chart.DisplayRange(id);
            return qMakePair(s.Minimum, s.Maximum);
        };
        // Left takes A's and B's y values, -5..100. Bottom takes the x values of all three series,
        // -3..11. The infinite y plays no part.
        QCOMPARE(range(TAxisId::Left), qMakePair(-5.0, 100.0));
        QCOMPARE(range(TAxisId::Right), qMakePair(0.25, 0.5));
        QCOMPARE(range(TAxisId::Bottom), qMakePair(-3.0, 11.0));

        b.SetActive(false);
        // With B inactive, its 100 and its -3 no longer count.
        QCOMPARE(range(TAxisId::Left), qMakePair(-5.0, 20.0));
        QCOMPARE(range(TAxisId::Bottom), qMakePair(1.0, 11.0));

        // Manual ends stay put; an automatic maximum with a fixed minimum.
        chart.LeftAxis().SetMinMax(0, 1);
        chart.LeftAxis().SetAutomaticMinimum(false);
        // With a manual minimum of 0 and an automatic maximum, the range is 0 to the data's 20.
        // Turning everything manual gives the stored 0..1.
        QCOMPARE(range(TAxisId::Left), qMakePair(0.0, 20.0));
        chart.LeftAxis().SetAutomatic(false);
        QCOMPARE(range(TAxisId::Left), qMakePair(0.0, 1.0));

        // A logarithmic automatic axis takes the positive values only.
        chart.BottomAxis().SetLogarithmic(true);
        // The x value 0 is not positive, so the logarithmic bottom axis ignores it and stays at
        // 1..11.
        a.AddXY(0, 1);
        QCOMPARE(range(TAxisId::Bottom), qMakePair(1.0, 11.0));

        // A single value is widened so it can be drawn.
        TChartModel single;
        single.AddSeries(TSeriesKind::Point, QStringLiteral("S")).AddXY(2, 0);
        const TAxisSpan s = single.DisplayRange(TAxisId::Left);
        // A single y of 0 gives no span, so the range is widened to both sides of it.
        QVERIFY(s.Minimum < 0 && s.Maximum > 0);
    }

    void zoomAndUndoRestoreExactAxes()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartYT); // automatic axes
        chart.Series(0).AddXY(1, 2);
        chart.Series(0).AddXY(3, 4);
        // Undo on an empty stack changes nothing.
        chart.UndoZoom(); // nothing to undo: no change
        QVERIFY(!chart.IsZoomed());

        // An identical chart that is never zoomed; after both undos the zoomed chart must match it
        // in full, automatic flags included.
        TChartModel before;
        SetupChart(before, TChartKind::ChartYT);
        before.Series(0).AddXY(1, 2);
        before.Series(0).AddXY(3, 4);

        // The spans are for the left, right and bottom axes, in that order. Zooming makes the axes
        // manual, here bottom at 1.5..2.5.
        chart.ZoomTo({TAxisSpan{-1, 1}, TAxisSpan{0.1, 0.2}, TAxisSpan{1.5, 2.5}});
        QVERIFY(!chart.BottomAxis().Automatic());
        QCOMPARE(chart.BottomAxis().Minimum(), 1.5);
        chart.ZoomTo({TAxisSpan{-0.5, 0.5}, TAxisSpan{0.1, 0.15}, TAxisSpan{2, 2.25}});
        QCOMPARE(chart.ZoomDepth(), 2);
        // Undoing the second zoom brings back the first zoom's ranges, left 1 and bottom 1.5, and
        // one zoom is still on the stack.
        chart.UndoZoom();
        QCOMPARE(chart.BottomAxis().Minimum(), 1.5);
        QCOMPARE(chart.LeftAxis().Maximum(), 1.0);
        QVERIFY(chart.IsZoomed());
        chart.UndoZoom();
        QVERIFY(!chart.IsZoomed());
        QVERIFY(chart.ContentEquals(before));

        // A zoom that cannot be shown is refused and pushes nothing.
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.ZoomTo({TAxisSpan{1, 1}, TAxisSpan{0, 1}, TAxisSpan{0, 1}}));
        QVERIFY(!chart.IsZoomed());
    }

    void oneNotificationPerBatch()
    {
        TChartModel chart;
        int calls = 0;
        // The handler runs once for the first change and not again until AcknowledgeChange. Adding
        // the series, 1000 points and a title together cause one call; the next change after
        // acknowledging causes the second.
        chart.SetChangeHandler([&] { ++calls; });
        TChartSeries& s = chart.AddSeries(TSeriesKind::FastLine, QStringLiteral("S"));
        for (int i = 0; i < 1000; ++i)
            s.AddXY(i, i);
        chart.LeftAxis().SetTitle(QStringLiteral("x"));
        QCOMPARE(calls, 1);
        chart.AcknowledgeChange();
        s.SetActive(false);
        QCOMPARE(calls, 2);
    }

    void windowCharts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        // Each series is written as name, kind as an integer, colour name, line width and L or R
        // for its vertical axis.
        QTest::addColumn<QStringList>("series"); // name:kind:#rrggbb:width:axis
        // Each axis is written as mode, minimum, maximum, increment, lin or log, and title.
        QTest::addColumn<QStringList>("axes");   // left, right, bottom: auto/min/max/inc/log/title
        QTest::newRow("AnalyserChart") << int(TChartKind::AnalyserChart) << "Duradir"
                                       << QStringList{"Series1:1:#80ffff:2:L", "Series2:1:#ffff00:2:L",
                                                      "Series3:1:#00ff80:2:R", "Series4:1:#ff80ff:2:L"}
                                       << QStringList{"manual -100 100 10 lin %Fs", "manual -100 100 0 lin %Fs",
                                                      QString::fromUtf8("manual 0 24 10 lin µs")};
        QTest::newRow("ChartFFT") << int(TChartKind::ChartFFT) << "Duradir - FFT"
                                  << QStringList{"Series1:0:#80ffff:2:L", "Series2:0:#80ff80:2:L"}
                                  << QStringList{"max-auto 0 100 0 lin ", "auto 0 0 0 lin ",
                                                 "max-auto 10 100000 0 log Hz"};
        QTest::newRow("ChartFFT2") << int(TChartKind::ChartFFT2) << "Duradir - FFT"
                                   << QStringList{"LineSeries1:0:#80ff80:2:L"}
                                   << QStringList{"max-auto 0 100 0 lin ", "auto 0 0 0 lin ",
                                                  "max-auto 10 100000 0 log Hz"};
        QTest::newRow("ChartPhase") << int(TChartKind::ChartPhase) << "Duradir - XY Mode"
                                    << QStringList{"Series2:1:#c0c0c0:4:L", "Series3:1:#c0c0c0:4:L",
                                                   "Series1:2:#ffff80:1:L"}
                                    << QStringList{"manual -100 100 0 lin CH2", "auto 0 0 0 lin ",
                                                   "manual -100 100 0 lin CH1"};
        QTest::newRow("ChartYT") << int(TChartKind::ChartYT) << "Duradir - yt"
                                 << QStringList{"Series1:0:#80ffff:2:L", "Series2:0:#00ff00:2:L"}
                                 << QStringList{"auto 0 0 0 lin yt", "auto 0 0 0 lin ", "auto 0 0 0 lin Sec"};
        QTest::newRow("Chart1") << int(TChartKind::Chart1) << "Active Viewer" << QStringList{}
                                << QStringList{"auto 0 0 0 lin ", "auto 0 0 0 lin ", "auto 0 0 0 lin "};
    }
    void windowCharts()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, series);
        QFETCH(QStringList, axes);
        // Starting with another name and a left-over series shows that SetupChart replaces both:
        // the expected series lists never contain "left over".
        TChartModel chart(QStringLiteral("old name"));
        chart.AddSeries(TSeriesKind::Point, QStringLiteral("left over"));
        SetupChart(chart, TChartKind(kind));
        QCOMPARE(chart.Name(), ChartKindName(TChartKind(kind)));
        QCOMPARE(chart.Title(), title);
        const bool viewer = TChartKind(kind) == TChartKind::Chart1;
        // Only the Chart1 viewer has a legend, a raised look and white background with black
        // labels; every other preset is flat, black and white-labelled.
        QCOMPARE(chart.Flat(), !viewer);
        QCOMPARE(chart.LegendVisible(), viewer);
        QCOMPARE(chart.BackColor(), viewer ? QColor(Qt::white) : QColor(Qt::black));
        QCOMPARE(chart.LabelColor(), viewer ? QColor(Qt::black) : QColor(Qt::white));

        QStringList gotSeries;
        for (int i = 0; i < chart.SeriesCount(); ++i) {
            const TChartSeries& s = chart.Series(i);
            gotSeries << QStringLiteral("%1:%2:%3:%4:%5")
                             .arg(s.Name())
                             .arg(int(s.Kind()))
                             .arg(s.SeriesColor().name())
                             .arg(s.LineWidth())
                             .arg(s.VertAxis() == TVertAxis::Left ? "L" : "R");
        }
        QCOMPARE(gotSeries, series);

        QStringList gotAxes;
        for (TAxisId id : {TAxisId::Left, TAxisId::Right, TAxisId::Bottom}) {
            const TChartAxis& a = chart.Axis(id);
            // Full automatic wins first. Otherwise an automatic maximum gives max-auto, no
            // automatic end gives manual, and an automatic minimum alone gives min-auto.
            const QString mode = a.Automatic()           ? "auto"
                                 : a.AutomaticMaximum()  ? "max-auto"
                                 : !a.AutomaticMinimum() ? "manual"
                                                         : "min-auto";
            // QString::arg prints doubles in their short form, so -100.0 reads -100 and 0.0 reads
            // 0, as in the literal rows.
            gotAxes << QStringLiteral("%1 %2 %3 %4 %5 %6")
                           .arg(mode)
                           .arg(a.Minimum())
                           .arg(a.Maximum())
                           .arg(a.Increment())
                           .arg(a.Logarithmic() ? "log" : "lin")
                           .arg(a.Title());
        }
        QCOMPARE(gotAxes, axes);
    }

    void windowChartDetails()
    {
        TChartModel scope;
        SetupChart(scope, TChartKind::AnalyserChart);
        QCOMPARE(scope.Series(1).LineStyle(), TLineStyle::Dash);
        // The scope's time axis is ten divisions; no other axis has divisions.
        QCOMPARE(scope.BottomAxis().Divisions(), 10);
        QCOMPARE(scope.LeftAxis().Divisions(), 0);
        for (TChartKind kind : AllChartKinds())
            if (kind != TChartKind::AnalyserChart) {
                TChartModel c;
                SetupChart(c, kind);
                for (TAxisId id : {TAxisId::Left, TAxisId::Right, TAxisId::Bottom})
                    QCOMPARE(c.Axis(id).Divisions(), 0);
            }
        TChartModel xy;
        SetupChart(xy, TChartKind::ChartPhase);
        // In the XY preset the series titles differ from their names.
        QCOMPARE(xy.Series(0).Title(), QStringLiteral("Series_x"));
        QCOMPARE(xy.Series(1).Title(), QStringLiteral("Series_y"));
        QCOMPARE(xy.Series(2).PointShape(), TPointShape::Rectangle);
        QCOMPARE(xy.Series(2).PointWidth(), 2);
        QCOMPARE(xy.Series(2).PointHeight(), 2);
        TChartModel yt;
        SetupChart(yt, TChartKind::ChartYT);
        QVERIFY(yt.Series(0).PointerVisible() && yt.Series(1).PointerVisible());
        QVERIFY(yt.BottomAxis().WholeNumberLabels());
    }

    void linearLabels_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("increment");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("increment 10") << -30.0 << 30.0 << 10.0 << false << 600.0 << "C"
                                      << QStringList{"-30", "-20", "-10", "0", "10", "20", "30"};
        // One label per 20 pixels over 100 pixels needs at least 100 / 100 × 20 = 20 units per
        // step. The increment of 1 is too small, so the step becomes 20, which is itself a 1-2-5
        // value.
        QTest::newRow("crowded increment takes a larger 1-2-5 step")
            << 0.0 << 100.0 << 1.0 << false << 100.0 << "C" << QStringList{"0", "20", "40", "60", "80", "100"};
        // 3 is not of the form 1, 2 or 5 times a power of ten, so it rises to 5. At 600 pixels, 5
        // units are 30 pixels, enough room.
        QTest::newRow("odd increment rounded up to 1-2-5")
            << 0.0 << 100.0 << 3.0 << false << 600.0 << "C"
            << QStringList{"0",  "5",  "10", "15", "20", "25", "30", "35", "40", "45", "50",
                           "55", "60", "65", "70", "75", "80", "85", "90", "95", "100"};
        // The upper end is a float 0.0001 widened to double and scaled, so it falls a hair off 10,
        // yet 10 is still labelled.
        QTest::newRow("end a hair below a multiple is labelled")
            << 0.0 << double(0.0001f) * 1e5 << 1.0 << false << 600.0 << "C"
            << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        // The increment of 10 exceeds the whole range of 4. 100 pixels need 0.8 units per label,
        // so the step is 1.
        QTest::newRow("zoomed inside one increment")
            << 0.0 << 4.0 << 10.0 << false << 100.0 << "C" << QStringList{"0", "1", "2", "3", "4"};
        // An increment of 0 asks for an automatic step. 1 unit over 100 pixels needs 0.2 per
        // label, which prints with one decimal and a comma in German.
        QTest::newRow("automatic 1-2-5 step, comma locale")
            << 0.0 << 1.0 << 0.0 << false << 100.0 << "de_DE" << QStringList{"0,0", "0,2", "0,4", "0,6", "0,8", "1,0"};
        QTest::newRow("whole numbers") << 0.0 << 3.0 << 0.0 << true << 600.0 << "C" << QStringList{"0", "1", "2", "3"};
    }
    void linearLabels()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, increment);
        QFETCH(bool, whole);
        QFETCH(double, pixels);
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        QLocale::setDefault(QLocale(locale));
        // The last argument is the smallest distance in pixels between labels.
        QCOMPARE(labels(LinearAxisTicks({lo, hi}, increment, whole, pixels, 20)), expected);
    }

    // Value axes: steps of 1, 2 or 5 times a power of ten whatever increment
    // is asked, both ends of a symmetric range labelled. 300 pixels with
    // labels 20 apart is a scope channel at 770 x 500.
    void valueAxisSteps_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("increment");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected"); // "" for a grid line without label
        // 200 units over 300 pixels need 13.3 units per label, so the step is 20 instead of the
        // increment of 5.
        QTest::newRow("scope +-100, increment 100/20")
            << -100.0 << 100.0 << 5.0 << false << 300.0 << "C"
            << QStringList{"-100", "-80", "-60", "-40", "-20", "0", "20", "40", "60", "80", "100"};
        QTest::newRow("scope +-50, increment 50/20")
            << -50.0 << 50.0 << 2.5 << false << 300.0 << "C"
            << QStringList{"-50", "-40", "-30", "-20", "-10", "0", "10", "20", "30", "40", "50"};
        // 566 units need 37.7 per label, so the step is 50. -250 and 250 lie 33 units, 17.5
        // pixels, from the labelled ends. They keep their grid lines but lose their labels, shown
        // as "".
        QTest::newRow("calibrated +-283: ends labelled, crowding neighbours not")
            << -283.0 << 283.0 << 14.15 << false << 300.0 << "C"
            << QStringList{"-283", "", "-200", "-150", "-100", "-50", "0", "50", "100", "150", "200", "", "283"};
        // At 400 pixels the same 33 units are 23.3 pixels, so 250 and -250 keep their labels.
        QTest::newRow("calibrated +-283 with room: ends beside their neighbours")
            << -283.0 << 283.0 << 14.15 << false << 400.0 << "C"
            << QStringList{"-283", "-250", "-200", "-150", "-100", "-50", "0", "50", "100", "150", "200", "250", "283"};
        QTest::newRow("end with decimals of its own")
            << -283.5 << 283.5 << 14.175 << false << 300.0 << "C"
            << QStringList{"-283.5", "", "-200", "-150", "-100", "-50", "0", "50", "100", "150", "200", "", "283.5"};
        // 10 units over 300 pixels need 0.67 per label, giving a step of 1 with whole-number
        // labels.
        QTest::newRow("scope +-5") << -5.0 << 5.0 << 0.25 << false << 300.0 << "C"
                                   << QStringList{"-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4", "5"};
        QTest::newRow("scope +-1, comma locale")
            << -1.0 << 1.0 << 0.05 << false << 300.0 << "de_DE"
            << QStringList{"-1,0", "-0,8", "-0,6", "-0,4", "-0,2", "0,0", "0,2", "0,4", "0,6", "0,8", "1,0"};
        // At 900 pixels 0.089 units would do, so the increment of 0.2, already a 1-2-5 value, is
        // the step; labels keep one decimal.
        QTest::newRow("scope +-2 with room: step at the increment")
            << -2.0 << 2.0 << 0.2 << false << 900.0 << "C"
            << QStringList{"-2.0", "-1.8", "-1.6", "-1.4", "-1.2", "-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0",
                           "0.2",  "0.4",  "0.6",  "0.8",  "1.0",  "1.2",  "1.4",  "1.6",  "1.8",  "2.0"};
        // 120 units need 8 per label, so the automatic step is 10.
        QTest::newRow("FFT in dB, automatic")
            << -120.0 << 0.0 << 0.0 << false << 300.0 << "C"
            << QStringList{"-120", "-110", "-100", "-90", "-80", "-70", "-60", "-50", "-40", "-30", "-20", "-10", "0"};
        // 87.3 units need 5.8 per label, so the step is 10. The range is not symmetric, so the end
        // 87.3 gets no tick, and the ticks stop at 80.
        QTest::newRow("FFT in mV up to the data, not symmetric: no end label")
            << 0.0 << 87.3 << 0.0 << false << 300.0 << "C"
            << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80"};
        // 104 units over 400 pixels need 5.2, so the step is 10. 50 lies 2 units, 7.7 pixels, from
        // 52 and loses its label.
        QTest::newRow("XY +-52") << -52.0 << 52.0 << 0.0 << false << 400.0 << "C"
                                 << QStringList{"-52", "",   "-40", "-30", "-20", "-10", "0",
                                                "10",  "20", "30",  "40",  "",    "52"};
        // 37 units over 200 pixels need 3.7, so the whole-number step is 5. The last tick, 35, is
        // the last multiple below 37.
        QTest::newRow("yt seconds, whole numbers")
            << 0.0 << 37.0 << 0.0 << true << 200.0 << "C" << QStringList{"0", "5", "10", "15", "20", "25", "30", "35"};
        // 0.14 units need 0.0093, so the step is 0.01, printed with two decimals.
        QTest::newRow("yt levels, automatic")
            << 0.93 << 1.07 << 0.0 << false << 300.0 << "C"
            << QStringList{"0.93", "0.94", "0.95", "0.96", "0.97", "0.98", "0.99", "1.00",
                           "1.01", "1.02", "1.03", "1.04", "1.05", "1.06", "1.07"};
    }
    void valueAxisSteps()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, increment);
        QFETCH(bool, whole);
        QFETCH(double, pixels);
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        QLocale::setDefault(QLocale(locale));
        const std::vector<TAxisTick> ticks = LinearAxisTicks({lo, hi}, increment, whole, pixels, 20);
        QStringList got;
        for (const TAxisTick& t : ticks) {
            QVERIFY(t.major);
            got << t.label;
        }
        QCOMPARE(got, expected);
        // Every tick but a symmetric range's ends is a multiple of one step
        // of 1, 2 or 5 times a power of ten, at least the increment.
        const bool symmetric = lo < 0 && lo == -hi;
        const std::size_t first = symmetric && ticks.front().value == lo && ticks.size() > 2 ? 1 : 0;
        const std::size_t last = ticks.size() - 1 - (symmetric && ticks.back().value == hi ? 1 : 0);
        const double step = ticks[first + 1].value - ticks[first].value;
        // The mantissa is the step divided by its power of ten. The 1e-9 keeps a step of exactly
        // 100 at power 2 despite rounding in log10. For example, a step of 20 gives 2.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        QVERIFY2(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9,
                 qPrintable(QString::number(step)));
        // The step may be larger than the increment asked for, but never smaller beyond rounding.
        QVERIFY(step >= increment * (1 - 1e-9));
        for (std::size_t i = first; i <= last; ++i) {
            // Each inner tick must be a whole multiple of the step, and the gap to the one before
            // must equal the step.
            QVERIFY(std::abs(ticks[i].value / step - std::nearbyint(ticks[i].value / step)) < 1e-9);
            if (i > first)
                QVERIFY(std::abs(ticks[i].value - ticks[i - 1].value - step) < 1e-9 * step);
        }
        // Labelled ticks never closer than the spacing asked for.
        double previous = -1e300;
        for (const TAxisTick& t : ticks)
            if (!t.label.isEmpty()) {
                // Converted to pixels, the gap between two labelled ticks must be at least the 20
                // pixels asked for.
                QVERIFY((t.value - previous) / (hi - lo) * pixels >= 20 - 1e-9);
                previous = t.value;
            }
    }

    // Divisions: exactly n + 1 grid lines from end to end, labels read
    // without the float noise of the range.
    void divisionTicks_data()
    {
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<QStringList>("expected");
        // The float 0.0001 scaled to microseconds is not exactly 100, yet the labels read as whole
        // tens.
        QTest::newRow("10 us/div, wide") << double(0.0001f) * 1e6 << 600.0
                                         << QStringList{"0",  "10", "20", "30", "40", "50",
                                                        "60", "70", "80", "90", "100"};
        QTest::newRow("1 ms/div, 9.99999977")
            << double(0.01f) * 1e3 << 600.0 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        QTest::newRow("100 us/div in ms")
            << double(0.001f) * 1e3 << 600.0
            << QStringList{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"};
        // 10 divisions over 300 pixels are 30 pixels apart, less than the 40 needed, so every
        // second label is kept, 60 pixels apart.
        QTest::newRow("crowded: every second label")
            << double(0.0005f) * 1e6 << 300.0
            << QStringList{"0", "", "100", "", "200", "", "300", "", "400", "", "500"};
        // Divisions 10 pixels apart keep every fifth label, 50 pixels apart.
        QTest::newRow("very crowded: every fifth")
            << 100.0 << 100.0 << QStringList{"0", "", "", "", "", "50", "", "", "", "", "100"};
        // 1750 / 10 = 175 per division, 60 pixels each, so every division is labelled.
        QTest::newRow("Hi-Res, 3.5 periods of 2 kHz")
            << 1750.0 << 600.0
            << QStringList{"0", "175", "350", "525", "700", "875", "1050", "1225", "1400", "1575", "1750"};
        // 33.3333 / 10 = 3.33333 per division, printed with two decimals for three significant
        // digits.
        QTest::newRow("zoomed: three significant digits")
            << 33.3333 << 600.0 << QStringList{"0.00",  "3.33",  "6.67",  "10.00", "13.33", "16.67",
                                               "20.00", "23.33", "26.67", "30.00", "33.33"};
    }
    void divisionTicks()
    {
        QFETCH(double, hi);
        QFETCH(double, pixels);
        QFETCH(QStringList, expected);
        // Ten divisions with labels at least 40 pixels apart.
        const std::vector<TAxisTick> ticks = DivisionTicks({0, hi}, 10, false, pixels, 40);
        QStringList got;
        for (const TAxisTick& t : ticks) {
            QVERIFY(t.major);
            got << t.label;
        }
        QCOMPARE(got, expected);
        // The end ticks are the range's ends exactly, and the divisions in between are evenly
        // spaced within a relative 1e-12.
        QCOMPARE(ticks.front().value, 0.0);
        QCOMPARE(ticks.back().value, hi);
        for (std::size_t k = 1; k < ticks.size(); ++k)
            QVERIFY(std::abs(ticks[k].value - ticks[k - 1].value - hi / 10) < 1e-12 * hi);
        // Through the axis settings the same; a logarithmic axis ignores them.
        TAxisSettings axis;
        axis.Divisions = 10;
        // With divisions set, the increment is ignored and the axis has 11 ticks.
        axis.Increment = 1; // what the scope's table says for 10 us/div
        QCOMPARE(AxisTicks(axis, {0, hi}, pixels, 40).size(), std::size_t(11));
        axis.Logarithmic = true;
        // A logarithmic axis ignores the divisions, so it does not produce their 11 ticks.
        QVERIFY(AxisTicks(axis, {1, 1000}, pixels, 40).size() != 11);
    }

    void labelsStayBounded()
    {
        // A tiny increment on a wide range, or a range at the limits of
        // double precision, gives a bounded number of labels.
        QVERIFY(LinearAxisTicks({-1e300, 1e300}, 1e-300, false, 500, 20).size() <= 26);
        QVERIFY(LinearAxisTicks({1e15, 1e15 + 0.5}, 0, false, 500, 20).size() <= 2000);
        QVERIFY(LogAxisTicks({1e-300, 1e300}, false, 500, 20).size() <= 26);
        // Divisions always give exactly their count plus one ticks, even at kMaxDivisions over the
        // widest range.
        QCOMPARE(DivisionTicks({-1e300, 1e300}, kMaxDivisions, false, 500, 20).size(), std::size_t(kMaxDivisions + 1));
        QVERIFY(DivisionTicks({1e15, 1e15 + 0.5}, 10, false, 500, 20).size() == 11);
        // A span whose divisions are no normal numbers (a damaged file's
        // axis): no ticks, and no conversion of an infinite logarithm.
        QVERIFY(DivisionTicks({0, 4.9e-324}, 10, false, 500, 20).empty());
        QVERIFY(DivisionTicks({0, 1e-310}, 10, false, 500, 20).empty());
    }

    void logarithmicLabels()
    {
        QCOMPARE(labels(LogAxisTicks({10, 100000}, true, 800, 40)),
                 (QStringList{"10", "100", "1000", "10000", "100000"}));
        QCOMPARE(labels(LogAxisTicks({0.01, 10}, false, 600, 40)), (QStringList{"0.01", "0.1", "1", "10"}));
        // Crowded decades: every other one.
        QCOMPARE(labels(LogAxisTicks({1, 1e6}, false, 100, 30)), (QStringList{"1", "100", "10000", "1000000"}));
        // Zoomed in within a decade: linear steps, whole numbers where asked.
        QCOMPARE(labels(LogAxisTicks({1000, 1003}, true, 300, 40)), (QStringList{"1000", "1001", "1002", "1003"}));
    }

    // Ranges too small for nine decimals (a range of 1e-9): every label its
    // own, and each reads back to its tick's value within half a step.
    void tinyRangesHaveDistinctLabels_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("divisions"); // 0: linear steps
        QTest::newRow("0 .. 1e-9") << 0.0 << 1e-9 << 0;
        QTest::newRow("1 .. 1 + 1e-9") << 1.0 << 1.0 + 1e-9 << 0;
        QTest::newRow("symmetric 5e-10") << -5e-10 << 5e-10 << 0;
        QTest::newRow("0 .. 3e-12") << 0.0 << 3e-12 << 0;
        QTest::newRow("10 divisions of 1e-9") << 0.0 << 1e-9 << 10;
        QTest::newRow("10 divisions of 1e-9 at 2e-9") << 2e-9 << 3e-9 << 10;
        QTest::newRow("10 divisions, 3.3e-10") << 0.0 << 3.3333e-10 << 10;
    }
    void tinyRangesHaveDistinctLabels()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, divisions);
        QLocale::setDefault(QLocale::c());
        const std::vector<TAxisTick> ticks = divisions > 0 ? DivisionTicks({lo, hi}, divisions, false, 600, 40)
                                                           : LinearAxisTicks({lo, hi}, 0, false, 600, 40);
        QVERIFY(ticks.size() >= 3);
        // The average gap between ticks; each label must read back to within half of it of its
        // tick's value.
        const double step = (hi - lo) / double(ticks.size() - 1);
        QStringList shown;
        for (const TAxisTick& t : ticks) {
            if (t.label.isEmpty())
                continue;
            QVERIFY2(!shown.contains(t.label), qPrintable(t.label));
            shown << t.label;
            bool ok = false;
            const double read = t.label.toDouble(&ok);
            QVERIFY2(ok, qPrintable(t.label));
            QVERIFY2(std::abs(read - t.value) <= 0.5 * step, qPrintable(t.label));
        }
        QVERIFY(shown.size() >= 3);
        // The ranges of everyday use keep their fixed-point labels.
        QCOMPARE(labels(LinearAxisTicks({0, 1e-6}, 0, false, 300, 40)).first(), QStringLiteral("0.0000000"));
    }

    // Zoomed in on a logarithmic axis within a decade: linear steps, but no
    // two labels closer than the spacing where the decade's top crowds them.
    void zoomedLogAxisLabelsApart_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("pixels");
        QTest::newRow("150 .. 1200 Hz") << 150.0 << 1200.0 << 500.0;
        QTest::newRow("20 .. 95 Hz") << 20.0 << 95.0 << 300.0;
        QTest::newRow("1100 .. 9000 Hz") << 1100.0 << 9000.0 << 700.0;
        QTest::newRow("2 .. 19, narrow") << 2.0 << 19.0 << 160.0;
    }
    void zoomedLogAxisLabelsApart()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, pixels);
        const double spacing = 40;
        const std::vector<TAxisTick> ticks = LogAxisTicks({lo, hi}, true, pixels, spacing);
        // The scale maps the log range onto pixels 0..pixels, so the label gaps are measured where
        // the top of a decade squeezes the steps together.
        const TAxisScale scale({lo, hi}, true, 0, pixels);
        double previous = -1e300;
        int labelled = 0;
        for (const TAxisTick& t : ticks) {
            if (t.label.isEmpty())
                continue;
            const double at = scale.Map(t.value);
            // Measured in pixels on the logarithmic scale, each labelled tick must be at least 40
            // pixels after the one before.
            QVERIFY2(at - previous >= spacing - 1e-9, qPrintable(t.label));
            previous = at;
            ++labelled;
        }
        QVERIFY(labelled >= 2);
    }

    void pixelLogarithm()
    {
        // The values include subnormals, 1e-300 and the largest double. Log10ForPixels must match
        // std::log10 within a relative 1e-12 for all of them.
        for (double v : {4.9e-324, 1e-310, 1e-300, 0.001, 0.7, 1.0, 1.4142135623730951, 2.0, 10.0, 12345.678,
                         8191 * 5.859375, 1e300, 1.7976931348623157e308}) {
            const double want = std::log10(v);
            QVERIFY2(std::abs(Log10ForPixels(v) - want) <= 1e-12 * std::max(1.0, std::abs(want)),
                     qPrintable(QString::number(v)));
        }
        // 10..100000 spans four decades over 400 pixels, 100 pixels each. 1000 is two decades up,
        // at 200.
        const TAxisScale log({10, 100000}, true, 0, 400);
        QCOMPARE(log.Map(1000), 200.0);
        // Zero, negative and infinite values have no place on a log scale and map to NaN.
        QVERIFY(std::isnan(log.Map(0)));
        QVERIFY(std::isnan(log.Map(-1)));
        QVERIFY(std::isnan(log.Map(kInf)));
        QVERIFY(std::abs(log.Unmap(300) - 10000) < 1e-6);
    }

    // The coverage mask of many segments at once equals the union of each
    // segment's alone: tiles that fill up are skipped without losing a
    // pixel, and segments far outside cost nothing and set nothing.
    void coverageMaskIsUnionOfSegments_data()
    {
        QTest::addColumn<bool>("dashed");
        QTest::newRow("solid") << false;
        QTest::newRow("dashed") << true;
    }
    void coverageMaskIsUnionOfSegments()
    {
        QFETCH(bool, dashed);
        const std::vector<double> dashes = dashed ? std::vector<double>{4, 2} : std::vector<double>{};
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> coord(-20, 150);
        TPixelPolylines all;
        // starts holds the index of the first point of each polyline; here all 3002 points form
        // one polyline.
        all.starts.push_back(0);
        for (int i = 0; i < 3000; ++i)
            all.points.emplace_back(coord(rng), coord(rng));
        // Two points 2e12 apart make a segment crossing the mask near row 60 from far outside on
        // both sides.
        all.points.emplace_back(-1e12, 60); // far out, across the mask
        all.points.emplace_back(1e12, 61);
        const double scale = 1.0;
        const QPointF origin(-0.25, 0.3);
        TCoverageMask together;
        together.reset(128, 128);
        RasterizePolylines(all, scale, origin, dashes, together);

        TCoverageMask alone, unionOfAlone;
        unionOfAlone.reset(128, 128);
        // The dash position moves on by max(|dx|, |dy|) of each segment. That is the length the
        // union below must use to match the rasterized polyline.
        double along = 0; // where the dash pattern stands at each segment
        for (std::size_t i = 1; i < all.points.size(); ++i) {
            TPixelPolylines one;
            one.starts.push_back(0);
            one.points = {all.points[i - 1], all.points[i]};
            alone.reset(128, 128);
            std::vector<double> shifted = dashes;
            if (dashed) {
                // The pattern runs on along the polyline: start this piece
                // where the previous ones left it.
                const double phase = std::fmod(along, 6.0);
                // The pattern is 4 on and 2 off, with a period of 6. A phase of 1 gives 3 on, 2
                // off, then 1 on, so the 6-unit period starts 1 unit into a dash. A phase of 5
                // starts with 1 off, then 4 on and 1 off.
                shifted = phase < 4 ? std::vector<double>{0, 0, 4 - phase, 2, phase, 0}
                                    : std::vector<double>{0, 6 - phase, 4, phase - 4};
                const QPointF d = all.points[i] - all.points[i - 1];
                along += std::max(std::abs(d.x()), std::abs(d.y())) * scale;
            }
            RasterizePolylines(one, scale, origin, shifted, alone);
            for (std::size_t k = 0; k < alone.bits.size(); ++k)
                unionOfAlone.bits[k] |= alone.bits[k];
        }
        int set = 0;
        for (std::uint8_t b : together.bits)
            set += b;
        // More than 90 % of the 128 × 128 pixels are set for solid lines, and more than half for
        // dashed ones.
        QVERIFY(set > 128 * 128 * (dashed ? 0.5 : 0.9)); // tiles did fill up
        // Rasterizing everything at once must set exactly the pixels that the separate segments
        // set together.
        QVERIFY(together.bits == unionOfAlone.bits);
    }

    void dilationCoversSquares_data()
    {
        QTest::addColumn<int>("width");
        for (int w : {2, 3, 4, 7, 100})
            QTest::addRow("width %d", w) << w;
    }
    void dilationCoversSquares()
    {
        QFETCH(int, width);
        // The lead is how far the square reaches left and up from each pixel. Width 4 gives lead 1
        // and covers x - 1 to x + 2; width 7 gives lead 3 and is centred.
        const int lead = (width - 1) / 2;
        std::mt19937 rng(width);
        TCoverageMask mask;
        mask.reset(61, 47);
        for (int i = 0; i < 12; ++i)
            mask.row(int(rng() % 47))[rng() % 61] = 1;
        const TCoverageMask before = mask;
        std::vector<int> scratch;
        DilateMask(mask, width, lead, scratch);
        // Brute force: each pixel must be set exactly when some original pixel's square covers it.
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                // Set where some original pixel's square reaches.
                bool covered = false;
                for (int py = 0; py < before.height && !covered; ++py)
                    for (int px = 0; px < before.width && !covered; ++px)
                        covered = before.row(py)[px] && x >= px - lead && x <= px - lead + width - 1 && y >= py - lead
                                  && y <= py - lead + width - 1;
                QCOMPARE(bool(mask.row(y)[x]), covered);
            }
    }

    void stampedMaskCoversEveryMark()
    {
        std::mt19937 rng(9);
        TCoverageMask centres;
        centres.reset(53, 41);
        for (int i = 0; i < 15; ++i)
            centres.row(int(rng() % 41))[rng() % 53] = 1;
        // A ring-like mark with two runs on a row and rows left out.
        const std::vector<TStampRun> runs = {{-3, -1, 1}, {-1, -3, -2}, {-1, 2, 3}, {0, -3, 3}, {2, 0, 0}};
        TCoverageMask out;
        std::vector<int> scratch;
        StampMask(centres, runs, out, scratch);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 53; ++x) {
                bool covered = false;
                for (const TStampRun& r : runs)
                    for (int dx = r.left; dx <= r.right; ++dx) {
                        const int cx = x - dx, cy = y - r.dy;
                        covered |= cx >= 0 && cx < 53 && cy >= 0 && cy < 41 && centres.row(cy)[cx];
                    }
                // A pixel must be set exactly when some centre, moved by one of the runs' offsets,
                // lands on it.
                QCOMPARE(bool(out.row(y)[x]), covered);
            }
    }

    void decimationKeepsExtremesPerColumn()
    {
        // 19201 points over 100 columns, one spike: at most four points per
        // column survive, and the spike is among them.
        const std::size_t n = 19201;
        std::vector<double> x(n), y(n, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = double(i);
        y[12345] = 100;
        y[777] = -100;
        const TAxisScale sx({0, double(n - 1)}, false, 0, 100);
        // The y scale is reversed: 100 maps to pixel 0 and -100 to pixel 200, so the flat zero
        // line is at 100.
        const TAxisScale sy({-100, 100}, false, 200, 0);
        TPixelPolylines out;
        // About 192 points fall in each of the 101 pixel columns from 0 to 100.
        DecimateToPixels(x.data(), y.data(), n, sx, sy, 0, 100, out);
        QCOMPARE(out.starts.size(), std::size_t(1));
        QVERIFY(out.points.size() <= 4 * 101);
        bool spike = false, dip = false;
        for (const QPointF& p : out.points) {
            spike = spike || p.y() == 0;
            dip = dip || p.y() == 200;
        }
        QVERIFY(spike);
        QVERIFY(dip);
        // The first and last points of the line are kept, at the left and right column ends.
        QCOMPARE(out.points.front(), QPointF(0, 100));
        QCOMPARE(out.points.back(), QPointF(100, 100));
    }

    void decimationBreaksAtUndrawablePoints()
    {
        const std::vector<double> x{1, 2, 3, 4, 5};
        const std::vector<double> y{1, 2, kNaN, 4, 5};
        const TAxisScale s({0, 10}, false, 0, 100);
        TPixelPolylines out;
        DecimateToPixels(x.data(), y.data(), x.size(), s, s, 0, 100, out);
        // The NaN point ends the first polyline after points 0 and 1, and a second one starts at
        // index 2 with the last two points.
        QCOMPARE(out.starts, (std::vector<int>{0, 2}));
        std::vector<QLineF> segments;
        ClipSegments(out, QRectF(0, 0, 100, 100), segments);
        // Each polyline of two points gives one segment; nothing connects across the gap.
        QCOMPARE(segments.size(), std::size_t(2));
    }

    void offscreenPointsStillConnect()
    {
        // A line from far left to far right of the plot crosses it.
        const std::vector<double> x{-1e6, -5e5, 5e5, 1e6};
        const std::vector<double> y{0, 0, 0, 0};
        const TAxisScale sx({0, 10}, false, 0, 100);
        const TAxisScale sy({-1, 1}, false, 100, 0);
        TPixelPolylines out;
        DecimateToPixels(x.data(), y.data(), x.size(), sx, sy, 0, 100, out);
        std::vector<QLineF> segments;
        ClipSegments(out, QRectF(0, 0, 100, 100), segments);
        QCOMPARE(segments.size(), std::size_t(1));
        QCOMPARE(segments[0], QLineF(0, 50, 100, 50));
    }
};

DURADIR_TEST_MAIN(TestChartModel)
#include "tst_chart_model.moc"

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

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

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
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void seriesPoints()
    {
        TChartModel chart;
        TChartSeries& s = chart.AddSeries(TSeriesKind::FastLine, QStringLiteral("Series1"));
        QCOMPARE(s.MinYValue(), 0.0);
        QCOMPARE(s.MaxYValue(), 0.0);
        QCOMPARE(s.AddXY(0, 3), 0);
        QCOMPARE(s.AddXY(1, -2), 1);
        QCOMPARE(s.AddXY(2, kNaN), 2);
        QCOMPARE(s.AddXY(3, 7.5), 3);
        QCOMPARE(s.Count(), 4);
        QCOMPARE(s.MinYValue(), -2.0);
        QCOMPARE(s.MaxYValue(), 7.5);
        s.SetYValue(1, -9);
        QCOMPARE(s.YValue(1), -9.0);
        QCOMPARE(s.MinYValue(), -9.0);
        QCOMPARE(s.XValue(3), 3.0);
        QVERIFY_THROWS_EXCEPTION(EChartError, s.YValue(4));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.SetYValue(-1, 0));
        QVERIFY_THROWS_EXCEPTION(EChartError, chart.Series(1));

        // An inactive series keeps its points.
        s.SetActive(false);
        QCOMPARE(s.Count(), 4);
        s.Clear();
        QCOMPARE(s.Count(), 0);
        QCOMPARE(s.MaxYValue(), 0.0);
        QCOMPARE(chart.FindSeries(QStringLiteral("Series1")), &s);
        QCOMPARE(chart.FindSeries(QStringLiteral("Series9")), nullptr);
    }

    void seriesLookRefusesBadSizes()
    {
        TChartModel chart;
        TChartSeries& s = chart.AddSeries(TSeriesKind::Point, QStringLiteral("P"));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.SetLineWidth(0));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.SetLineWidth(kMaxLineWidth + 1));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.SetPointSize(2, 0));
        QVERIFY_THROWS_EXCEPTION(EChartError, s.AssignPoints({1, 2}, {1}));
        QCOMPARE(s.LineWidth(), 1);
    }

    void axisRefusesMinimumAboveMaximum_data()
    {
        QTest::addColumn<int>("op"); // 0 SetMinimum, 1 SetMaximum, 2 SetMinMax
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("minimum above maximum") << 0 << 11.0 << 0.0;
        QTest::newRow("maximum below minimum") << 1 << -11.0 << 0.0;
        QTest::newRow("reversed pair") << 2 << 5.0 << 4.0;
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
    }

    void axisRangeSetInXyOrder()
    {
        // Maximum first, then minimum, growing and shrinking: always allowed
        // for a symmetric range; an equal minimum and maximum is allowed.
        TChartModel chart;
        TChartAxis& axis = chart.BottomAxis();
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

        auto range = [&](TAxisId id) {
            const TAxisSpan s = chart.DisplayRange(id);
            return qMakePair(s.Minimum, s.Maximum);
        };
        QCOMPARE(range(TAxisId::Left), qMakePair(-5.0, 100.0));
        QCOMPARE(range(TAxisId::Right), qMakePair(0.25, 0.5));
        QCOMPARE(range(TAxisId::Bottom), qMakePair(-3.0, 11.0));

        b.SetActive(false);
        QCOMPARE(range(TAxisId::Left), qMakePair(-5.0, 20.0));
        QCOMPARE(range(TAxisId::Bottom), qMakePair(1.0, 11.0));

        // Manual ends stay put; an automatic maximum with a fixed minimum.
        chart.LeftAxis().SetMinMax(0, 1);
        chart.LeftAxis().SetAutomaticMinimum(false);
        QCOMPARE(range(TAxisId::Left), qMakePair(0.0, 20.0));
        chart.LeftAxis().SetAutomatic(false);
        QCOMPARE(range(TAxisId::Left), qMakePair(0.0, 1.0));

        // A logarithmic automatic axis takes the positive values only.
        chart.BottomAxis().SetLogarithmic(true);
        a.AddXY(0, 1);
        QCOMPARE(range(TAxisId::Bottom), qMakePair(1.0, 11.0));

        // A single value is widened so it can be drawn.
        TChartModel single;
        single.AddSeries(TSeriesKind::Point, QStringLiteral("S")).AddXY(2, 0);
        const TAxisSpan s = single.DisplayRange(TAxisId::Left);
        QVERIFY(s.Minimum < 0 && s.Maximum > 0);
    }

    void zoomAndUndoRestoreExactAxes()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartYT); // automatic axes
        chart.Series(0).AddXY(1, 2);
        chart.Series(0).AddXY(3, 4);
        chart.UndoZoom(); // nothing to undo: no change
        QVERIFY(!chart.IsZoomed());

        TChartModel before;
        SetupChart(before, TChartKind::ChartYT);
        before.Series(0).AddXY(1, 2);
        before.Series(0).AddXY(3, 4);

        chart.ZoomTo({TAxisSpan{-1, 1}, TAxisSpan{0.1, 0.2}, TAxisSpan{1.5, 2.5}});
        QVERIFY(!chart.BottomAxis().Automatic());
        QCOMPARE(chart.BottomAxis().Minimum(), 1.5);
        chart.ZoomTo({TAxisSpan{-0.5, 0.5}, TAxisSpan{0.1, 0.15}, TAxisSpan{2, 2.25}});
        QCOMPARE(chart.ZoomDepth(), 2);
        chart.UndoZoom();
        QCOMPARE(chart.BottomAxis().Minimum(), 1.5);
        QCOMPARE(chart.LeftAxis().Maximum(), 1.0);
        QVERIFY(chart.IsZoomed());
        chart.UndoZoom();
        QVERIFY(!chart.IsZoomed());
        QVERIFY(chart.ContentEquals(before));

        // A zoom that cannot be shown is refused and pushes nothing.
        QVERIFY_THROWS_EXCEPTION(EChartError,
                                 chart.ZoomTo({TAxisSpan{1, 1}, TAxisSpan{0, 1}, TAxisSpan{0, 1}}));
        QVERIFY(!chart.IsZoomed());
    }

    void oneNotificationPerBatch()
    {
        TChartModel chart;
        int calls = 0;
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
        QTest::addColumn<QStringList>("series"); // name:kind:#rrggbb:width:axis
        QTest::addColumn<QStringList>("axes");   // left, right, bottom: auto/min/max/inc/log/title
        QTest::newRow("AnalyserChart")
            << int(TChartKind::AnalyserChart) << "Duradir"
            << QStringList{"Series1:1:#80ffff:2:L", "Series2:1:#ffff00:2:L", "Series3:1:#00ff80:2:R",
                           "Series4:1:#ff80ff:2:L"}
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
        QTest::newRow("ChartPhase")
            << int(TChartKind::ChartPhase) << "Duradir - XY Mode"
            << QStringList{"Series2:1:#c0c0c0:4:L", "Series3:1:#c0c0c0:4:L", "Series1:2:#ffff80:1:L"}
            << QStringList{"manual -100 100 0 lin CH2", "auto 0 0 0 lin ",
                           "manual -100 100 0 lin CH1"};
        QTest::newRow("ChartYT") << int(TChartKind::ChartYT) << "Duradir - yt"
                                 << QStringList{"Series1:0:#80ffff:2:L", "Series2:0:#00ff00:2:L"}
                                 << QStringList{"auto 0 0 0 lin yt", "auto 0 0 0 lin ",
                                                "auto 0 0 0 lin Sec"};
        QTest::newRow("Chart1") << int(TChartKind::Chart1) << "Active Viewer" << QStringList{}
                                << QStringList{"auto 0 0 0 lin ", "auto 0 0 0 lin ",
                                               "auto 0 0 0 lin "};
    }
    void windowCharts()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, series);
        QFETCH(QStringList, axes);
        TChartModel chart(QStringLiteral("old name"));
        chart.AddSeries(TSeriesKind::Point, QStringLiteral("left over"));
        SetupChart(chart, TChartKind(kind));
        QCOMPARE(chart.Name(), ChartKindName(TChartKind(kind)));
        QCOMPARE(chart.Title(), title);
        const bool viewer = TChartKind(kind) == TChartKind::Chart1;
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
            const QString mode = a.Automatic()             ? "auto"
                               : a.AutomaticMaximum()      ? "max-auto"
                               : !a.AutomaticMinimum()     ? "manual"
                                                           : "min-auto";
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
        TChartModel xy;
        SetupChart(xy, TChartKind::ChartPhase);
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
        QTest::newRow("increment 10")
            << -30.0 << 30.0 << 10.0 << false << 600.0 << "C"
            << QStringList{"-30", "-20", "-10", "0", "10", "20", "30"};
        QTest::newRow("crowded increment takes a multiple")
            << 0.0 << 100.0 << 1.0 << false << 100.0 << "C"
            << QStringList{"0", "20", "40", "60", "80", "100"};
        QTest::newRow("zoomed inside one increment")
            << 0.0 << 4.0 << 10.0 << false << 100.0 << "C"
            << QStringList{"0", "1", "2", "3", "4"};
        QTest::newRow("automatic 1-2-5 step, comma locale")
            << 0.0 << 1.0 << 0.0 << false << 100.0 << "de_DE"
            << QStringList{"0,0", "0,2", "0,4", "0,6", "0,8", "1,0"};
        QTest::newRow("whole numbers")
            << 0.0 << 3.0 << 0.0 << true << 600.0 << "C"
            << QStringList{"0", "1", "2", "3"};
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
        QCOMPARE(labels(LinearAxisTicks({lo, hi}, increment, whole, pixels, 20)), expected);
    }

    void labelsStayBounded()
    {
        // A tiny increment on a wide range, or a range at the limits of
        // double precision, gives a bounded number of labels.
        QVERIFY(LinearAxisTicks({-1e300, 1e300}, 1e-300, false, 500, 20).size() <= 26);
        QVERIFY(LinearAxisTicks({1e15, 1e15 + 0.5}, 0, false, 500, 20).size() <= 2000);
        QVERIFY(LogAxisTicks({1e-300, 1e300}, false, 500, 20).size() <= 26);
    }

    void logarithmicLabels()
    {
        QCOMPARE(labels(LogAxisTicks({10, 100000}, true, 800, 40)),
                 (QStringList{"10", "100", "1000", "10000", "100000"}));
        QCOMPARE(labels(LogAxisTicks({0.01, 10}, false, 600, 40)),
                 (QStringList{"0.01", "0.1", "1", "10"}));
        // Crowded decades: every other one.
        QCOMPARE(labels(LogAxisTicks({1, 1e6}, false, 100, 30)),
                 (QStringList{"1", "100", "10000", "1000000"}));
        // Zoomed in within a decade: linear steps, whole numbers where asked.
        QCOMPARE(labels(LogAxisTicks({1000, 1003}, true, 300, 40)), (QStringList{"1000", "1001", "1002", "1003"}));
    }

    void pixelLogarithm()
    {
        for (double v : {4.9e-324, 1e-310, 1e-300, 0.001, 0.7, 1.0, 1.4142135623730951, 2.0, 10.0,
                         12345.678, 8191 * 5.859375, 1e300, 1.7976931348623157e308}) {
            const double want = std::log10(v);
            QVERIFY2(std::abs(Log10ForPixels(v) - want) <= 1e-12 * std::max(1.0, std::abs(want)),
                     qPrintable(QString::number(v)));
        }
        const TAxisScale log({10, 100000}, true, 0, 400);
        QCOMPARE(log.Map(1000), 200.0);
        QVERIFY(std::isnan(log.Map(0)));
        QVERIFY(std::isnan(log.Map(-1)));
        QVERIFY(std::isnan(log.Map(kInf)));
        QVERIFY(std::abs(log.Unmap(300) - 10000) < 1e-6);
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
        const TAxisScale sy({-100, 100}, false, 200, 0);
        TPixelPolylines out;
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
        QCOMPARE(out.starts, (std::vector<int>{0, 2}));
        std::vector<QLineF> segments;
        ClipSegments(out, QRectF(0, 0, 100, 100), segments);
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

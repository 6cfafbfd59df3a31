// The chart's measuring cursors: the readout's arithmetic (time and
// frequency charts), the mouse and the keys, and the lines in saved pictures.

#include "chart/chartcursors.h"
#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "testmain.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Pixels of the cursor colour in one pixel column (x) of the plot.
int cursorPixelsInColumn(const QImage& image, int x, const QRectF& plot)
{
    const QRgb want = ChartCursorColor().rgb() & 0xFFFFFF;
    int n = 0;
    for (int y = int(plot.top()); y <= int(plot.bottom()); ++y)
        n += (image.pixel(x, y) & 0xFFFFFF) == want;
    return n;
}

// A chart with one line from (0, 0) to (10, 100) on the left axis.
void fillRamp(TChartModel& m)
{
    TChartSeries& s = m.SeriesCount() > 0 ? m.Series(0) : m.AddSeries(TSeriesKind::Line, QStringLiteral("CH1"));
    s.Clear();
    for (int i = 0; i <= 10; ++i)
        s.AddXY(i, 10.0 * i);
}

} // namespace

class TestChartCursors : public QObject {
    Q_OBJECT
private slots:
    void valueBetweenPoints()
    {
        TChartModel m;
        fillRamp(m);
        TChartSeries& s = m.Series(0);
        QCOMPARE(*SeriesValueAt(s, 2.5), 25.0);
        QCOMPARE(*SeriesValueAt(s, 10.0), 100.0); // the last point itself
        QVERIFY(!SeriesValueAt(s, -0.1));         // outside the points
        QVERIFY(!SeriesValueAt(s, 10.5));
        s.SetYValue(3, std::numeric_limits<double>::quiet_NaN());
        QVERIFY(!SeriesValueAt(s, 2.5)); // a neighbour without a number
        QVERIFY(SeriesValueAt(s, 4.5));
    }

    // Time chart in ms: dt, 1/dt, the values at both cursors and their
    // difference; the Y cursors' difference.
    void timeReadout()
    {
        TChartModel m;
        fillRamp(m);
        m.BottomAxis().SetTitle(QStringLiteral("ms"));
        TChartCursors c;
        c.X = {2.5, 7.5};
        c.Y = {10, -30};
        TCursorReadoutOptions o;
        o.SecondsPerXUnit = SecondsPerAxisUnit(m.BottomAxis().Title());
        m.AddSeries(TSeriesKind::Line, QStringLiteral("Math")); // no trace: not in the readout
        o.Channels = {{0, QStringLiteral("CH1"), QStringLiteral("mVac")}, {1, QStringLiteral("Math"), QString()}};
        const TCursorReadout r = ComputeCursorReadout(m, c, o);
        QCOMPARE(r.DeltaX, 5.0);
        QVERIFY(std::abs(*r.InverseDeltaX - 200.0) < 1e-9); // 5 ms
        QCOMPARE(r.DeltaY, -40.0);
        QCOMPARE(*r.Channels[0].V1, 25.0);
        QCOMPARE(*r.Channels[0].V2, 75.0);
        QCOMPARE(*r.Channels[0].Delta, 50.0);
        const QString text = CursorReadoutText(m, r, o);
        QVERIFY2(text.contains(QStringLiteral("t1=2.500 ms")) && text.contains(QStringLiteral("Δt=5.000 ms"))
                     && text.contains(QStringLiteral("1/Δt=200.0 Hz"))
                     && text.contains(QStringLiteral("CH1:  t1 25.00 mVac   t2 75.00 mVac   ΔV 50.00 mVac"))
                     && !text.contains(QStringLiteral("Math")),
                 qPrintable(text));
        // Cursors on top of each other: no 1/dt; in µs the scale follows.
        c.X = {4, 4};
        QVERIFY(!ComputeCursorReadout(m, c, o).InverseDeltaX);
        QCOMPARE(SecondsPerAxisUnit(QStringLiteral("µs")), 1e-6);
        QCOMPARE(SecondsPerAxisUnit(QStringLiteral("s")), 1.0);
        QCOMPARE(SecondsPerAxisUnit(QStringLiteral("Sec")), 1.0); // the yt logger's axis
        QVERIFY(IsTimeAxisTitle(QStringLiteral("ms")) && !IsTimeAxisTitle(QStringLiteral("Hz")));
        QCOMPARE(AxisTitleUnit(QStringLiteral("CH1 (%Fs)")), QStringLiteral("%Fs"));
        QCOMPARE(AxisTitleUnit(QStringLiteral("dBV")), QStringLiteral("dBV"));
        // A plain x axis (XY): no 1/dx, the values' difference.
        c.X = {2, 6};
        o.XKind = TCursorXKind::Plain;
        const TCursorReadout plain = ComputeCursorReadout(m, c, o);
        QVERIFY(!plain.InverseDeltaX);
        QCOMPARE(*plain.Channels[0].Delta, 40.0);
    }

    // Frequency chart: f, level, df and the level difference in dB, from
    // linear levels (20 log10 of the ratio) or levels in dB (the difference).
    void frequencyReadout()
    {
        TChartModel m;
        TChartSeries& s = m.AddSeries(TSeriesKind::Line, QStringLiteral("CH1"));
        s.AddXY(100, 10);
        s.AddXY(1000, 1);
        TChartCursors c;
        c.X = {100, 1000};
        TCursorReadoutOptions o;
        o.XKind = TCursorXKind::Frequency;
        o.Channels = {{0, QStringLiteral("CH1"), QStringLiteral("mV")}};
        TCursorReadout r = ComputeCursorReadout(m, c, o);
        QCOMPARE(r.DeltaX, 900.0);
        QVERIFY(!r.InverseDeltaX);
        QVERIFY(std::abs(*r.Channels[0].Delta - -20.0) < 1e-12);
        QVERIFY(CursorReadoutText(m, r, o).contains(QStringLiteral("ΔdB -20.00")));
        s.SetYValue(0, -20);
        s.SetYValue(1, -26);
        o.ValuesInDb = true;
        r = ComputeCursorReadout(m, c, o);
        QCOMPARE(*r.Channels[0].Delta, -6.0);
        // A level of zero has no ratio in dB.
        s.SetYValue(0, 0);
        o.ValuesInDb = false;
        QVERIFY(!ComputeCursorReadout(m, c, o).Channels[0].Delta);
    }

    // The cursors are in the picture a bitmap file holds while they show,
    // and not once hidden; mouse and keys move them.
    void picturesAndHandling()
    {
        std::unique_ptr<TChart> chart(CreateChart(TChartKind::ChartYT));
        chart->resize(600, 400);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        chart->Series(0).AddXY(0, -10);
        chart->Series(0).AddXY(100, 10);
        QSignalSpy changed(chart.get(), &TChart::CursorsChanged);
        chart->SetCursorsVisible(true);
        QCOMPARE(changed.count(), 1);
        const TChartLayout& layout = chart->CurrentLayout();
        const QRectF plot = layout.plot;
        const TAxisScale& sx = layout.axes[std::size_t(TAxisId::Bottom)].scale;
        const int x1 = int(std::round(sx.Map(chart->Cursors().X[0])));
        QVERIFY(std::abs(x1 - (plot.left() + plot.width() / 4)) <= 1.5);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("c.bmp"));
        chart->SaveToBitmapFile(file);
        const QImage saved(file);
        QVERIFY(!saved.isNull());
        // A dashed line down the plot: a good part of its height.
        QVERIFY2(cursorPixelsInColumn(saved, x1, plot) > plot.height() / 3,
                 qPrintable(QString::number(cursorPixelsInColumn(saved, x1, plot))));
        chart->SetCursorsVisible(false);
        QCOMPARE(cursorPixelsInColumn(chart->RenderImage(), x1, plot), 0);
        chart->SetCursorsVisible(true);

        // Dragged from its line to another place, X1 reads the value there.
        const int y = int(plot.center().y());
        const int target = int(plot.left() + plot.width() / 2);
        QTest::mousePress(chart.get(), Qt::LeftButton, {}, QPoint(x1, y));
        QTest::mouseMove(chart.get(), QPoint(target, y));
        QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, QPoint(target, y));
        QVERIFY(std::abs(chart->Cursors().X[0] - sx.Unmap(target)) < 1e-9);
        QCOMPARE(chart->Cursors().Active, TCursorLine::X1);
        QCOMPARE(chart->BottomAxis().Minimum(), 0.0); // no zoom

        // Keys: 2 chooses X2, Shift+Left moves it ten pixels to the left.
        chart->setFocus();
        const double x2 = sx.Map(chart->Cursors().X[1]);
        QTest::keyClick(chart.get(), Qt::Key_2);
        QTest::keyClick(chart.get(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(chart->Cursors().Active, TCursorLine::X2);
        QVERIFY(std::abs(sx.Map(chart->Cursors().X[1]) - (x2 - 10)) < 1e-6);
        // 3 chooses Y1, Up moves it one pixel up.
        const TAxisScale& sy = layout.axes[std::size_t(TAxisId::Left)].scale;
        const double y1 = sy.Map(chart->Cursors().Y[0]);
        QTest::keyClick(chart.get(), Qt::Key_3);
        QTest::keyClick(chart.get(), Qt::Key_Up);
        QVERIFY(std::abs(sy.Map(chart->Cursors().Y[0]) - (y1 - 1)) < 1e-6);
    }
};

DURADIR_TEST_MAIN(TestChartCursors)
#include "tst_chart_cursors.moc"

// Drawing charts into images and the chart widget: series colours where the
// points are, decimation keeping spikes, the logarithmic axis, the cached
// frame, mouse and wheel zoom with UndoZoom, repaint batching, bitmap and
// clipboard export.

#include "chart/chartfactory.h"
#include "chart/chartpainter.h"
#include "chart/tchart.h"
#include "chartsamples.h"
#include "testmain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <memory>

namespace {

// Pixels of exactly this colour inside the rectangle.
int countColor(const QImage& image, const QRectF& area, QColor color)
{
    const QRgb want = color.rgb();
    const QRect r = area.toAlignedRect().intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    return n;
}

bool colorNear(const QImage& image, QPointF at, QColor color, int radius = 1)
{
    return countColor(image, QRectF(at.x() - radius, at.y() - radius, 2 * radius + 1, 2 * radius + 1),
                      color) > 0;
}

QImage paint(TChartPainter& painter, const TChartModel& chart, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter p(&image);
    painter.Paint(p, chart, image.rect());
    return image;
}

// Where a value lands between two pixel positions, worked out from the plot
// rectangle alone.
double between(double p0, double p1, double fraction)
{
    return p0 + (p1 - p0) * fraction;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestChartRender : public QObject {
    Q_OBJECT
private slots:
    void seriesDrawnWhereItsPointsAre()
    {
        TChartModel chart;
        chart.SetFlat(true);
        chart.SetBackColor(Qt::black);
        chart.SetLabelColor(Qt::white);
        chart.SetLegendVisible(false);
        chart.BottomAxis().SetAutomatic(false);
        chart.BottomAxis().SetMinMax(0, 100);
        chart.LeftAxis().SetAutomatic(false);
        chart.LeftAxis().SetMinMax(0, 100);
        chart.RightAxis().SetAutomatic(false);
        chart.RightAxis().SetMinMax(0, 1000);
        const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
        TChartSeries& a = chart.AddSeries(TSeriesKind::FastLine, QStringLiteral("A"));
        a.SetSeriesColor(red);
        a.SetLineWidth(2);
        a.AddXY(10, 25);
        a.AddXY(90, 25);
        TChartSeries& hidden = chart.AddSeries(TSeriesKind::FastLine, QStringLiteral("B"));
        hidden.SetSeriesColor(green);
        hidden.AddXY(10, 75);
        hidden.AddXY(90, 75);
        hidden.SetActive(false);
        TChartSeries& right = chart.AddSeries(TSeriesKind::Point, QStringLiteral("R"));
        right.SetSeriesColor(blue);
        right.SetVertAxis(TVertAxis::Right);
        right.SetPointSize(3, 3);
        right.AddXY(50, 500);

        TChartPainter painter;
        const QImage image = paint(painter, chart, QSize(400, 300));
        const QRectF plot = painter.Layout().plot;
        const double yRed = between(plot.bottom(), plot.top(), 0.25);
        QVERIFY(colorNear(image, QPointF(between(plot.left(), plot.right(), 0.5), yRed), red));
        QVERIFY(colorNear(image, QPointF(between(plot.left(), plot.right(), 0.15), yRed), red));
        QVERIFY(!colorNear(image, QPointF(between(plot.left(), plot.right(), 0.5), plot.center().y()), red, 5));
        // Nothing of the inactive series anywhere.
        QCOMPARE(countColor(image, image.rect(), green), 0);
        // The point sits on the right axis' scale: 500 of 0..1000 is the middle.
        QVERIFY(colorNear(image, plot.center(), blue));
        QCOMPARE(countColor(image, image.rect(), blue), 9);

        // Made active, it shows where its points are.
        hidden.SetActive(true);
        const QImage again = paint(painter, chart, QSize(400, 300));
        QVERIFY(colorNear(again, QPointF(plot.center().x(), between(plot.bottom(), plot.top(), 0.75)), green));
    }

    void everyWindowChartShowsItsActiveSeries()
    {
        for (TChartKind kind : AllChartKinds()) {
            TChartModel chart;
            FillSampleChart(chart, kind, 400);
            chart.Series(0).SetActive(false);
            TChartPainter painter;
            const QImage image = paint(painter, chart, QSize(640, 400));
            const QRectF plot = painter.Layout().plot;
            for (int i = 0; i < chart.SeriesCount(); ++i) {
                const TChartSeries& s = chart.Series(i);
                // Series sharing a colour (the cross lines) are checked by the active one.
                bool sharedWithActive = false;
                for (int j = 0; j < chart.SeriesCount(); ++j)
                    sharedWithActive |= j != i && chart.Series(j).Active()
                        && chart.Series(j).SeriesColor() == s.SeriesColor();
                const int n = countColor(image, plot.adjusted(-1, -1, 2, 2), s.SeriesColor());
                if (s.Active())
                    QVERIFY2(n > 0, qPrintable(ChartKindName(kind) + " " + s.Name()));
                else if (!sharedWithActive)
                    QVERIFY2(n == 0, qPrintable(ChartKindName(kind) + " " + s.Name()));
            }
        }
    }

    void spikeSurvivesDecimation()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::AnalyserChart);
        const int n = 19201;
        const int spikeAt = 9601;
        TChartSeries& s = chart.Series(0);
        for (int i = 0; i < n; ++i)
            s.AddXY(i * 24.0 / (n - 1), i == spikeAt ? 90.0 : 0.0);
        TChartPainter painter;
        const QImage image = paint(painter, chart, QSize(1200, 700));
        const QRectF plot = painter.Layout().plot;
        const double x = between(plot.left(), plot.right(), double(spikeAt) / (n - 1));
        const double yTop = between(plot.bottom(), plot.top(), 190.0 / 200.0);
        const double yHalf = between(plot.bottom(), plot.top(), 145.0 / 200.0);
        QVERIFY(colorNear(image, QPointF(x, yTop), s.SeriesColor(), 2));
        QVERIFY(colorNear(image, QPointF(x, yHalf), s.SeriesColor(), 2));
        // Drawn two pixels wide along the flat part.
        const double yZero = between(plot.bottom(), plot.top(), 0.5);
        const QRectF column(std::floor(between(plot.left(), plot.right(), 0.25)), std::floor(yZero) - 3, 1, 7);
        QCOMPARE(countColor(image, column, s.SeriesColor()), 2);
    }

    void logarithmicAxisPlacesDecades()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartFFT);
        chart.BottomAxis().SetMinMax(10, 100000);
        chart.BottomAxis().SetAutomatic(false);
        chart.LeftAxis().SetMinMax(0, 100);
        chart.LeftAxis().SetAutomatic(false);
        TChartSeries& s = chart.Series(0);
        // Vertical strokes at 10 Hz and 10 kHz.
        for (double f : {10.0, 10000.0}) {
            s.AddXY(f, 0);
            s.AddXY(f, 90);
            s.AddXY(f, 0);
        }
        TChartPainter painter;
        const QImage image = paint(painter, chart, QSize(1200, 700));
        const QRectF plot = painter.Layout().plot;
        const int row = int(between(plot.bottom(), plot.top(), 0.6));
        QList<int> columns;
        for (int x = int(plot.left()); x <= int(plot.right()); ++x)
            if ((image.pixel(x, row) & 0xFFFFFF) == (s.SeriesColor().rgb() & 0xFFFFFF))
                columns << x;
        // 10 Hz at the left edge, 10 kHz three of four decades across.
        const double at10k = between(plot.left(), plot.right(), 3.0 / 4.0);
        QVERIFY2(!columns.isEmpty(), "series not drawn");
        QVERIFY(std::abs(columns.first() - plot.left()) <= 1);
        QVERIFY(std::abs(columns.last() - at10k) <= 2);
        QVERIFY(columns.size() <= 4); // two 2-pixel strokes, nothing between
    }

    void frameRedrawnOnlyWhenItChanges()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::AnalyserChart);
        TChartPainter painter;
        paint(painter, chart, QSize(600, 400));
        QCOMPARE(painter.FrameRedraws(), 1);
        for (int frame = 0; frame < 3; ++frame) {
            chart.Series(0).Clear();
            for (int i = 0; i < 100; ++i)
                chart.Series(0).AddXY(i * 0.24, frame * 10 + i % 7);
            paint(painter, chart, QSize(600, 400));
        }
        QCOMPARE(painter.FrameRedraws(), 1);
        chart.BottomAxis().SetMaximum(50);
        paint(painter, chart, QSize(600, 400));
        QCOMPARE(painter.FrameRedraws(), 2);
        paint(painter, chart, QSize(601, 400));
        QCOMPARE(painter.FrameRedraws(), 3);
        // On an automatic axis new data that moves the range redraws it.
        chart.LeftAxis().SetAutomatic(true);
        paint(painter, chart, QSize(601, 400));
        chart.Series(0).AddXY(1, 1000);
        paint(painter, chart, QSize(601, 400));
        QCOMPARE(painter.FrameRedraws(), 5);
    }

    void dragZoomThenUndoRestoresAxes()
    {
        std::unique_ptr<TChart> chart(CreateChart(TChartKind::ChartYT));
        chart->resize(600, 400);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        chart->Series(0).AddXY(0, -10);
        chart->Series(0).AddXY(100, 10);
        TChartModel before;
        FillSampleChart(before, TChartKind::ChartYT, 0);
        before.Series(0).AddXY(0, -10);
        before.Series(0).AddXY(100, 10);

        const QRectF plot = chart->CurrentLayout().plot;
        const QPoint from(int(between(plot.left(), plot.right(), 0.25)),
                          int(between(plot.top(), plot.bottom(), 0.25)));
        const QPoint to(int(between(plot.left(), plot.right(), 0.75)),
                        int(between(plot.top(), plot.bottom(), 0.75)));
        // Dragged the other way round: no zoom.
        QTest::mousePress(chart.get(), Qt::LeftButton, {}, to);
        QTest::mouseMove(chart.get(), from);
        QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, from);
        QVERIFY(!chart->Model().IsZoomed());

        QTest::mousePress(chart.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(chart.get(), to);
        QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, to);
        QVERIFY(chart->Model().IsZoomed());
        QVERIFY(!chart->BottomAxis().Automatic());
        // The middle half of 0..100 and of -10..10, give or take a pixel.
        QVERIFY(std::abs(chart->BottomAxis().Minimum() - 25) < 0.5);
        QVERIFY(std::abs(chart->BottomAxis().Maximum() - 75) < 0.5);
        QVERIFY(std::abs(chart->LeftAxis().Minimum() + 5) < 0.1);
        QVERIFY(std::abs(chart->LeftAxis().Maximum() - 5) < 0.1);

        // A second zoom inside the first, then back step by step.
        const double zoomedMin = chart->BottomAxis().Minimum();
        QTest::mousePress(chart.get(), Qt::LeftButton, {}, from);
        QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, to);
        QCOMPARE(chart->Model().ZoomDepth(), 2);
        chart->UndoZoom();
        QCOMPARE(chart->BottomAxis().Minimum(), zoomedMin);
        chart->UndoZoom();
        QVERIFY(!chart->Model().IsZoomed());
        QVERIFY(chart->Model().ContentEquals(before));
    }

    void wheelZoomWhereEnabled()
    {
        std::unique_ptr<TChart> scope(CreateChart(TChartKind::AnalyserChart));
        std::unique_ptr<TChart> yt(CreateChart(TChartKind::ChartYT));
        QVERIFY(scope->WheelZoom());
        QVERIFY(!yt->WheelZoom());
        for (TChart* c : {scope.get(), yt.get()}) {
            c->resize(600, 400);
            c->show();
            QVERIFY(QTest::qWaitForWindowExposed(c));
        }
        auto wheel = [](TChart* c, int delta, quint64 time) {
            const QPointF at = c->CurrentLayout().plot.center();
            QWheelEvent e(at, c->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            e.setTimestamp(time);
            QCoreApplication::sendEvent(c, &e);
        };
        wheel(yt.get(), 120, 1000);
        QVERIFY(!yt->Model().IsZoomed());

        const double span = scope->BottomAxis().Maximum() - scope->BottomAxis().Minimum();
        wheel(scope.get(), 120, 1000);
        wheel(scope.get(), 120, 1100); // the same gesture
        QCOMPARE(scope->Model().ZoomDepth(), 1);
        const double zoomed = scope->BottomAxis().Maximum() - scope->BottomAxis().Minimum();
        QVERIFY(std::abs(zoomed - span * 0.64) < 1e-9 * span);
        wheel(scope.get(), -120, 5000); // a new gesture, zooming out
        QCOMPARE(scope->Model().ZoomDepth(), 2);
        scope->UndoZoom();
        scope->UndoZoom();
        QCOMPARE(scope->BottomAxis().Minimum(), 0.0);
        QCOMPARE(scope->BottomAxis().Maximum(), 24.0);
        QCOMPARE(scope->LeftAxis().Minimum(), -100.0);
        QCOMPARE(scope->LeftAxis().Maximum(), 100.0);
    }

    void oneRepaintPerBatch()
    {
        std::unique_ptr<TChart> chart(CreateChart(TChartKind::AnalyserChart));
        chart->resize(600, 400);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QCoreApplication::processEvents();
        PaintCounter counter;
        chart->installEventFilter(&counter);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 5000; ++i)
                chart->Series(k).AddXY(i * 0.005, k * 10);
        chart->BottomAxis().SetMaximum(25);
        chart->Invalidate();
        QTRY_COMPARE(counter.paints, 1);
        QTest::qWait(50);
        QCOMPARE(counter.paints, 1);
        // After that paint, the next change asks for a paint again.
        chart->Series(0).Clear();
        QTRY_COMPARE(counter.paints, 2);
    }

    void bitmapAndClipboardAtOnScreenSize()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::unique_ptr<TChart> chart(CreateChart(TChartKind::ChartFFT2));
        FillSampleChart(chart->Model(), TChartKind::ChartFFT2, 200);
        chart->resize(500, 320);
        QVERIFY(!chart->isVisible()); // a hidden chart exports all the same

        const QImage expected = chart->RenderImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(expected.size(), QSize(500, 320));
        const QString file = dir.filePath(QStringLiteral("chart.bmp"));
        chart->SaveToBitmapFile(file);
        QImage saved(file, "BMP");
        QCOMPARE(saved.size(), QSize(500, 320));
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), expected);

        chart->CopyToClipboardBitmap();
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), expected);

        const QString bad = dir.filePath(QStringLiteral("missing/chart.bmp"));
        QVERIFY(ChartErrorOf([&] { chart->SaveToBitmapFile(bad); }).contains(bad));
    }
};

DURADIR_TEST_MAIN(TestChartRender)
#include "tst_chart_render.moc"

// Drawing charts into images and the chart widget: series colours where the
// points are, decimation keeping spikes, the logarithmic axis, the cached
// frame, mouse and wheel zoom with UndoZoom, repaint batching, bitmap and
// clipboard export.

#include "chart/chartfactory.h"
#include "chart/chartgeometry.h"
#include "chart/chartpainter.h"
#include "chart/tchart.h"
#include "chartsamples.h"
#include "core/localenum.h"
#include "testmain.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLocale>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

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
    return countColor(image, QRectF(at.x() - radius, at.y() - radius, 2 * radius + 1, 2 * radius + 1), color) > 0;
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

// Runs of pixels other than the background along a row, from x0 to x1.
int runsAlongRow(const QImage& image, int y, int x0, int x1, QRgb background)
{
    int runs = 0;
    bool in = false;
    for (int x = x0; x <= x1; ++x) {
        const bool other = (image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
        runs += other && !in;
        in = other;
    }
    return runs;
}

// Thickness of the run of `color` in device pixels along a column of the
// image around row y (0 when there is none).
int thicknessAt(const QImage& image, int x, int y, QColor color, int reach = 40)
{
    int n = 0;
    for (int yy = std::max(0, y - reach); yy <= std::min(image.height() - 1, y + reach); ++yy)
        n += (image.pixel(x, yy) & 0xFFFFFF) == (color.rgb() & 0xFFFFFF);
    return n;
}

// The timebases of the scope: what the screen spans as a 32-bit float in
// seconds, the table's increment, and the division as the box names it.
struct Timebase {
    const char* name;
    float screenSeconds;
    double increment;
    double division; // in the axis unit
    int decimals;
};
const Timebase kTimebases[] = {
    {"5us/div", 0.00005f, 5, 5, 0},     {"10us/div", 0.0001f, 1, 10, 0},    {"20us/div", 0.0002f, 2, 20, 0},
    {"50us/div", 0.0005f, 5, 50, 0},    {"100us/div", 0.001f, 0.1, 0.1, 1}, {"200us/div", 0.002f, 0.2, 0.2, 1},
    {"500us/div", 0.005f, 0.5, 0.5, 1}, {"1ms/div", 0.01f, 1, 1, 0},        {"2ms/div", 0.02f, 2, 2, 0},
    {"5ms/div", 0.05f, 5, 5, 0},        {"10ms/div", 0.1f, 10, 10, 0}};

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
    // A sine sampled 48 times a period, decimated to pixel columns and
    // banded: faster than about six columns a period every column between
    // the first and the last period reaches both peaks' rows (the band);
    // slower, or traced there and back (a figure, not a trace in time), the
    // decimated points stay as they were.
    void fastSwingsDrawnAsABand_data()
    {
        QTest::addColumn<double>("period"); // in pixel columns
        QTest::addColumn<bool>("thereAndBack");
        QTest::addColumn<bool>("band");
        QTest::newRow("2.5 columns") << 2.5 << false << true;
        QTest::newRow("3.8 columns") << 3.8 << false << true;
        QTest::newRow("5 columns") << 5.0 << false << true;
        QTest::newRow("7.5 columns") << 7.5 << false << false;
        QTest::newRow("12 columns") << 12.0 << false << false;
        QTest::newRow("3.8 columns there and back") << 3.8 << true << false;
    }
    void fastSwingsDrawnAsABand()
    {
        QFETCH(double, period);
        QFETCH(bool, thereAndBack);
        QFETCH(bool, band);
        const int width = 400;
        const TAxisScale sx(TAxisSpan{0, double(width)}, false, 0, width);
        const TAxisScale sy(TAxisSpan{-1, 1}, false, 300, 100); // peaks at rows 120 and 280
        std::vector<double> x, y;
        for (double t = 0; t < width; t += period / 48) {
            x.push_back(t);
            y.push_back(0.8 * std::sin(2 * M_PI * t / period));
        }
        if (thereAndBack)
            for (std::size_t i = x.size(); i-- > 0;) {
                x.push_back(x[i]);
                y.push_back(-y[i]);
            }
        TPixelPolylines lines;
        DecimateToPixels(x.data(), y.data(), x.size(), sx, sy, 0, width - 1, lines);
        const std::vector<QPointF> before = lines.points;
        std::vector<TColumnEdges> scratch;
        BandFastSwings(lines, scratch);
        if (!band) {
            QVERIFY(lines.points == before);
            return;
        }
        // Each column's rows, the step in from the column before included.
        std::vector<double> top(width, 1e9), bottom(width, -1e9);
        for (std::size_t i = 0; i < lines.points.size(); ++i) {
            const QPointF& p = lines.points[i];
            const int c = int(std::floor(p.x()));
            top[c] = std::min(top[c], p.y());
            bottom[c] = std::max(bottom[c], p.y());
            if (i > 0 && int(std::floor(lines.points[i - 1].x())) == c - 1) {
                top[c] = std::min(top[c], lines.points[i - 1].y());
                bottom[c] = std::max(bottom[c], lines.points[i - 1].y());
            }
        }
        for (int c = int(std::ceil(period)) + 1; c < width - int(std::ceil(period)) - 1; ++c)
            QVERIFY2(top[c] < 120.5 && bottom[c] > 279.5,
                     qPrintable(QStringLiteral("column %1: %2..%3").arg(c).arg(top[c]).arg(bottom[c])));
    }

    // A lone spike over low noise is not taken for a fast swing: the columns
    // beside it keep the noise's height.
    void spikeOverNoiseNotBanded()
    {
        const int width = 300;
        const TAxisScale sx(TAxisSpan{0, double(width)}, false, 0, width);
        const TAxisScale sy(TAxisSpan{-1, 1}, false, 300, 100);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> noise(-0.02, 0.02);
        std::vector<double> x, y;
        for (int i = 0; i < width * 10; ++i) {
            x.push_back(i / 10.0);
            y.push_back(i == 1505 ? 0.9 : noise(random));
        }
        TPixelPolylines lines;
        DecimateToPixels(x.data(), y.data(), x.size(), sx, sy, 0, width - 1, lines);
        std::vector<TColumnEdges> scratch;
        BandFastSwings(lines, scratch);
        double spike = 1e9, beside = 1e9;
        for (const QPointF& p : lines.points) {
            const int c = int(std::floor(p.x()));
            if (c == 150)
                spike = std::min(spike, p.y());
            else if (c >= 147 && c <= 153)
                beside = std::min(beside, p.y());
        }
        QCOMPARE(spike, sy.Map(0.9));
        QVERIFY2(beside >= sy.Map(0.03), qPrintable(QString::number(beside)));
    }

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
                    sharedWithActive |=
                        j != i && chart.Series(j).Active() && chart.Series(j).SeriesColor() == s.SeriesColor();
                const int n = countColor(image, plot.adjusted(-1, -1, 2, 2), s.SeriesColor());
                if (s.Active())
                    QVERIFY2(n > 0, qPrintable(ChartKindName(kind) + " " + s.Name()));
                else if (!sharedWithActive)
                    QVERIFY2(n == 0, qPrintable(ChartKindName(kind) + " " + s.Name()));
            }
        }
    }

    // A series' display offset moves its trace on screen exactly as values
    // shifted by it would lie, and an automatic axis follows the trace.
    void displayOffsetMovesTheTrace()
    {
        TChartModel shifted, offset;
        for (TChartModel* c : {&shifted, &offset}) {
            SetupChart(*c, TChartKind::AnalyserChart);
            for (int i = 0; i <= 200; ++i) {
                const double y = 40.0 * std::sin(0.1 * i);
                c->Series(0).AddXY(0.12 * i, c == &shifted ? y + 30.0 : y);
                c->Series(2).AddXY(0.12 * i, c == &shifted ? y - 45.5 : y);
            }
        }
        offset.Series(0).SetDisplayOffset(30.0);
        offset.Series(2).SetDisplayOffset(-45.5);
        TChartPainter a, b;
        const QImage want = paint(a, shifted, QSize(600, 400));
        QCOMPARE(paint(b, offset, QSize(600, 400)), want);
        QCOMPARE(offset.Series(0).MaxYValue(), shifted.Series(0).MaxYValue() - 30.0);

        shifted.LeftAxis().SetAutomatic(true);
        offset.LeftAxis().SetAutomatic(true);
        QCOMPARE(offset.DisplayRange(TAxisId::Left).Maximum, shifted.DisplayRange(TAxisId::Left).Maximum);
        QCOMPARE(offset.DisplayRange(TAxisId::Left).Minimum, shifted.DisplayRange(TAxisId::Left).Minimum);
    }

    // A level of minus infinity (a silent FFT bin in dB) is no number to
    // scale or read, but its line runs down to the bottom edge, unbroken, as
    // a spectrum's does; NaN breaks the line.
    void minusInfinityDrawnAtTheBottomEdge()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartFFT);
        chart.BottomAxis().SetLogarithmic(false);
        chart.BottomAxis().SetAutomatic(false);
        chart.BottomAxis().SetMinMax(0, 100);
        chart.LeftAxis().SetAutomatic(false);
        chart.LeftAxis().SetMinMax(-140, 0);
        chart.Series(1).SetActive(false);
        TChartSeries& s = chart.Series(0);
        s.SetLineWidth(1);
        const double silent = kChartNoLevel;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::vector<double> ys{-70, -70, silent, -70, -70, -70, nan, -70, -70};
        for (std::size_t i = 0; i < ys.size(); ++i)
            s.AddXY(10.0 + 10.0 * double(i), ys[i]);
        QCOMPARE(s.MinYValue(), -70.0);
        TChartPainter painter;
        const QImage image = paint(painter, chart, QSize(600, 400));
        const QRectF plot = painter.Layout().plot;
        // Down to the bottom edge at the silent bin (and up again).
        const double x20 = between(plot.left(), plot.right(), 0.2), x40 = between(plot.left(), plot.right(), 0.4);
        const QRectF nearBottom(x20 - 3, plot.bottom() - 3, x40 - x20 + 6, 3);
        QVERIFY(countColor(image, nearBottom, s.SeriesColor()) >= 2);
        QCOMPARE(countColor(image, QRectF(plot.left(), plot.bottom() - 3, x20 - plot.left() - 3, 3), s.SeriesColor()),
                 0);
        // At -70 dB halfway between the NaN's neighbours there is no line.
        const double xGap = between(plot.left(), plot.right(), 0.7);
        const double y70 = between(plot.bottom(), plot.top(), 0.5);
        QVERIFY(!colorNear(image, QPointF(xGap, y70), s.SeriesColor(), 1));
        QVERIFY(colorNear(image, QPointF(between(plot.left(), plot.right(), 0.5), y70), s.SeriesColor(), 1));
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

    // The bottom axis' labels stand whole inside the chart, the last one too
    // ("52.117" at the right end of the XY window's axis, "1000" at the end
    // of a logarithmic one), at the sizes the windows open at and narrower.
    void bottomLabelsStayWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("last");
        QTest::newRow("XY +-52.117") << int(TChartKind::ChartPhase) << -52.117 << 52.117 << QSize(300, 300) << "52.117";
        QTest::newRow("XY +-52.117, wide")
            << int(TChartKind::ChartPhase) << -52.117 << 52.117 << QSize(600, 500) << "52.117";
        QTest::newRow("FFT 10 .. 1000 Hz") << int(TChartKind::ChartFFT) << 10.0 << 1000.0 << QSize(400, 200) << "1000";
        QTest::newRow("FFT 20 .. 100000 Hz")
            << int(TChartKind::ChartFFT) << 20.0 << 100000.0 << QSize(600, 300) << "100000";
        QTest::newRow("yt 0 .. 10000 s") << int(TChartKind::ChartYT) << 0.0 << 10000.0 << QSize(500, 300) << "10000";
        QTest::newRow("yt, very narrow") << int(TChartKind::ChartYT) << 0.0 << 10000.0 << QSize(90, 200) << "10000";
    }
    void bottomLabelsStayWhole()
    {
        QFETCH(int, kind);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QSize, size);
        QFETCH(QString, last);
        QLocale::setDefault(QLocale::c());
        TChartModel chart;
        SetupChart(chart, TChartKind(kind));
        chart.BottomAxis().SetAutomatic(false);
        chart.BottomAxis().SetMinMax(lo, hi);
        chart.LeftAxis().SetAutomatic(false);
        chart.LeftAxis().SetMinMax(-100, 100);
        TChartPainter painter;
        const QImage image = paint(painter, chart, size);
        const TChartLayout& L = painter.Layout();
        const TAxisLayout& bottom = L.axes[std::size_t(TAxisId::Bottom)];
        const QFontMetricsF fm(ChartLabelFont());
        QString lastShown;
        double lastAt = -1e300;
        for (const TAxisTick& t : bottom.ticks) {
            const double x = bottom.scale.Map(t.value);
            if (!t.major || t.label.isEmpty() || x < L.plot.left() - 0.5 || x > L.plot.right() + 0.5)
                continue;
            const double w = fm.horizontalAdvance(t.label);
            if (size.width() >= 200) { // room enough: centred under its tick, inside the chart
                QVERIFY2(x - w / 2 >= L.area.left() && x + w / 2 <= L.area.right(), qPrintable(t.label));
            }
            if (x > lastAt) {
                lastAt = x;
                lastShown = t.label;
            }
        }
        QCOMPARE(lastShown, last);
        // Drawn: no ink of it in the chart's last columns.
        const QRgb back = image.pixel(L.area.right() - 2, L.area.bottom() - 3);
        for (int y = int(L.plot.bottom()) + 5; y < int(L.plot.bottom()) + 5 + int(fm.height()); ++y)
            QCOMPARE(image.pixel(L.area.right() - 2, y) & 0xFFFFFF, back & 0xFFFFFF);
    }

    // Axis titles longer than their room are shortened with an ellipsis at
    // the end, never cut at both ends ("1 (%Fs) R" for "CH1 (%Fs) RMS").
    void longTitlesElided_data()
    {
        QTest::addColumn<bool>("bottom");
        QTest::addColumn<QSize>("size");
        QTest::newRow("value axis, low chart") << false << QSize(600, 110);
        QTest::newRow("value axis, very low chart") << false << QSize(600, 95);
        QTest::newRow("bottom axis, narrow chart") << true << QSize(150, 300);
    }
    void longTitlesElided()
    {
        QFETCH(bool, bottom);
        QFETCH(QSize, size);
        const QString title =
            bottom ? QStringLiteral("Frequency of the tone under test (Hz)") : QStringLiteral("CH1 (%Fs) RMS");
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartFFT);
        chart.LeftAxis().SetAutomatic(false);
        chart.LeftAxis().SetMinMax(0, 100);
        chart.Axis(bottom ? TAxisId::Bottom : TAxisId::Left).SetTitle(title);
        TChartPainter painter;
        const QImage drawn = paint(painter, chart, size);
        const QRectF plot = painter.Layout().plot;
        const QString elided = QFontMetrics(ChartLabelFont())
                                   .elidedText(title, Qt::ElideRight, int(bottom ? plot.width() : plot.height()));
        QVERIFY(elided != title && elided.endsWith(QChar(0x2026)));
        // The same picture as that of the shortened title, which fits.
        chart.Axis(bottom ? TAxisId::Bottom : TAxisId::Left).SetTitle(elided);
        TChartPainter other;
        QVERIFY(paint(other, chart, size) == drawn);
        QCOMPARE(other.Layout().plot, plot);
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

    // The scope's time axis as the scope sets it for every timebase (the
    // table's increment, a maximum of ten divisions computed from a 32-bit
    // float): exactly eleven grid lines from end to end at every chart size,
    // labels at every division or every second one, never overlapping.
    // 520 x 390 is the chart of the window at 770 x 500, 450 x 290 at 700 x 400.
    void scopeTimeAxisHasTenDivisions_data()
    {
        QTest::addColumn<int>("timebase");
        QTest::addColumn<QSize>("size");
        for (int i = 0; i < int(std::size(kTimebases)); ++i)
            for (QSize size : {QSize(520, 390), QSize(450, 290), QSize(300, 220), QSize(1200, 700)})
                QTest::addRow("%s at %dx%d", kTimebases[i].name, size.width(), size.height()) << i << size;
    }
    void scopeTimeAxisHasTenDivisions()
    {
        QFETCH(int, timebase);
        QFETCH(QSize, size);
        const Timebase& tb = kTimebases[timebase];
        TChartModel chart;
        SetupChart(chart, TChartKind::AnalyserChart);
        const double factor = double(tb.screenSeconds) >= 0.001 ? 1e3 : 1e6;
        chart.BottomAxis().SetIncrement(tb.increment);
        chart.BottomAxis().SetMaximum(double(tb.screenSeconds) * factor);
        TChartPainter painter;
        const QImage image = paint(painter, chart, size);
        const TChartLayout& L = painter.Layout();
        const TAxisLayout& bottom = L.axes[std::size_t(TAxisId::Bottom)];

        QCOMPARE(bottom.ticks.size(), std::size_t(11));
        QCOMPARE(bottom.ticks.front().value, 0.0);
        QCOMPARE(bottom.ticks.back().value, chart.BottomAxis().Maximum());
        const int every = bottom.ticks[1].label.isEmpty() ? 2 : 1;
        if (size.width() >= 1200)
            QCOMPARE(every, 1);
        const QFontMetricsF fm(ChartLabelFont());
        double lastRight = -1e9;
        for (int k = 0; k <= 10; ++k) {
            const TAxisTick& t = bottom.ticks[std::size_t(k)];
            QVERIFY(t.major);
            if (k % every != 0) {
                QVERIFY(t.label.isEmpty());
                continue;
            }
            QCOMPARE(t.label, FormatLocaleNumber(k * tb.division, tb.decimals));
            const double x = bottom.scale.Map(t.value);
            const double w = fm.horizontalAdvance(t.label);
            QVERIFY2(x - w / 2 >= lastRight + 4, qPrintable(t.label)); // labels apart
            lastRight = x + w / 2;
        }
        // In the picture: eleven vertical lines across the plot, the first
        // and last on its edges, at a height where no horizontal grid line
        // runs (5 of -100 .. 100).
        const int row = int(between(L.plot.bottom(), L.plot.top(), 105.0 / 200.0));
        QCOMPARE(runsAlongRow(image, row, int(L.plot.left()) - 2, int(L.plot.right()) + 2, qRgb(0, 0, 0)), 11);
        QVERIFY((image.pixel(int(L.plot.left()), row) & 0xFFFFFF) != 0);
        QVERIFY((image.pixel(int(L.plot.right()), row) & 0xFFFFFF) != 0);
    }

    // Line widths are logical pixels: twice as many device pixels across on
    // a target at twice the density, whichever way the line is drawn (filled
    // spans, strokes, wide pens, the coverage mask of unsorted points).
    void lineWidthScalesWithDevicePixelRatio_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("unsorted");
        for (int w : {1, 2, 3, 5}) {
            QTest::addRow("solid %d", w) << w << int(TLineStyle::Solid) << false;
            QTest::addRow("dashed %d", w) << w << int(TLineStyle::Dash) << false;
            QTest::addRow("unsorted %d", w) << w << int(TLineStyle::Solid) << true;
        }
    }
    void lineWidthScalesWithDevicePixelRatio()
    {
        QFETCH(int, width);
        QFETCH(int, style);
        QFETCH(bool, unsorted);
        TChartModel chart;
        SetupChart(chart, TChartKind::AnalyserChart);
        chart.BottomAxis().SetMinMax(0, 100);
        TChartSeries& s = chart.Series(0);
        s.SetLineWidth(width);
        s.SetLineStyle(TLineStyle(style));
        // A level line at 30 of -100 .. 100; unsorted, its points run back
        // and forth along it.
        const int n = unsorted ? 20000 : 2;
        for (int i = 0; i < n; ++i)
            s.AddXY(unsorted ? (i * 7919) % n * 100.0 / (n - 1) : i * 100.0, 30);
        for (qreal dpr : {1.0, 2.0}) {
            QImage image(QSize(600, 400) * dpr, QImage::Format_RGB32);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::gray);
            TChartPainter painter;
            {
                QPainter p(&image);
                painter.Paint(p, chart, QRect(0, 0, 600, 400));
            }
            const QRectF plot = painter.Layout().plot;
            const double y = between(plot.bottom(), plot.top(), 130.0 / 200.0) * dpr;
            // The thickest run over a few columns (a dash may leave a gap).
            int thickest = 0;
            for (double f : {0.3, 0.31, 0.32, 0.5, 0.51, 0.52})
                thickest = std::max(thickest, thicknessAt(image, int(between(plot.left(), plot.right(), f) * dpr),
                                                          int(y), s.SeriesColor()));
            QVERIFY2(thickest == int(width * dpr),
                     qPrintable(QStringLiteral("dpr %1: %2 device pixels").arg(dpr).arg(thickest)));
        }
    }

    // Points out of x order go through the coverage mask: every pixel
    // within half the width of a segment is drawn, none much farther.
    void unsortedSeriesDrawnAsWideLines()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartPhase);
        chart.Series(0).SetActive(false);
        chart.Series(1).SetActive(false);
        TChartSeries& s = chart.Series(2);
        s.SetLineWidth(9);
        TChartModel lines; // the same points as a line series
        TChartSeries& line = chart.AddSeries(TSeriesKind::Line, QStringLiteral("Lines"));
        line.SetSeriesColor(QColor(255, 0, 0));
        line.SetLineWidth(9);
        s.SetActive(false);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> value(-90, 90);
        const int n = 1500;
        for (int i = 0; i < n; ++i)
            line.AddXY(value(rng), value(rng));
        TChartPainter painter;
        const QImage image = paint(painter, chart, QSize(300, 240));
        const TChartLayout& L = painter.Layout();
        const TAxisScale& sx = L.axes[std::size_t(TAxisId::Bottom)].scale;
        const TAxisScale& sy = L.axes[std::size_t(TAxisId::Left)].scale;
        QVERIFY2(double(n) > 4 * (L.plot.width() + 5), "too few points to be taken for unsorted");

        // Pixels near the segments, sampled every quarter pixel.
        const QRect r = image.rect();
        std::vector<std::uint8_t> inner(std::size_t(r.width() * r.height())), outer(inner.size());
        auto stamp = [&](std::vector<std::uint8_t>& m, double cx, double cy, double radius) {
            for (int y = int(std::ceil(cy - radius)); y <= int(std::floor(cy + radius)); ++y)
                for (int x = int(std::ceil(cx - radius)); x <= int(std::floor(cx + radius)); ++x)
                    if (r.contains(x, y))
                        m[std::size_t(y * r.width() + x)] = 1;
        };
        for (int i = 1; i < n; ++i) {
            const QPointF a(sx.Map(line.XValue(i - 1)), sy.Map(line.YValue(i - 1)));
            const QPointF b(sx.Map(line.XValue(i)), sy.Map(line.YValue(i)));
            const int steps = int(std::ceil(QLineF(a, b).length() * 4));
            for (int k = 0; k <= steps; ++k) {
                const QPointF p = a + (b - a) * (double(k) / std::max(steps, 1));
                stamp(inner, p.x(), p.y(), 3); // half of 9, less a pixel for rounding
                stamp(outer, p.x(), p.y(), 4 * std::sqrt(2.0) + 1.5);
            }
        }
        const QRect plot = L.plot.toRect().adjusted(1, 1, -1, -1);
        int drawn = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x) {
                const bool red = (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
                const std::size_t at = std::size_t(y * r.width() + x);
                drawn += red;
                if (inner[at])
                    QVERIFY2(red, qPrintable(QStringLiteral("missing at %1,%2").arg(x).arg(y)));
                if (red)
                    QVERIFY2(outer[at], qPrintable(QStringLiteral("stray at %1,%2").arg(x).arg(y)));
            }
        QVERIFY(drawn > 0);
    }

    // Marks that would cover the plot many times over go through a mask
    // stamped with the mark: the picture is the one drawing every mark gives.
    void manyMarksAsIfEachWereDrawn_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<qreal>("dpr");
        for (qreal dpr : {1.0, 2.0})
            for (TPointShape shape :
                 {TPointShape::Rectangle, TPointShape::Circle, TPointShape::Triangle, TPointShape::Cross})
                QTest::addRow("shape %d at %g", int(shape), dpr) << int(shape) << dpr;
    }
    void manyMarksAsIfEachWereDrawn()
    {
        QFETCH(int, shape);
        QFETCH(qreal, dpr);
        TChartModel chart;
        SetupChart(chart, TChartKind::ChartPhase);
        TChartSeries& s = chart.Series(2);
        s.SetPointShape(TPointShape(shape));
        s.SetPointSize(15, 11);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> value(-130, 130); // some beyond the plot
        for (int i = 0; i < 2500; ++i)
            s.AddXY(value(rng), value(rng));
        auto render = [&](bool marks) {
            s.SetActive(marks);
            QImage image(QSize(300, 240) * dpr, QImage::Format_RGB32);
            image.setDevicePixelRatio(dpr);
            TChartPainter painter;
            QPainter p(&image);
            painter.Paint(p, chart, QRect(0, 0, 300, 240));
            return std::make_pair(image, painter.Layout());
        };
        const auto [stamped, layout] = render(true);
        QVERIFY(2500.0 * 15 * 11 > 4 * layout.plot.width() * layout.plot.height());
        // The reference: every mark drawn on the picture without them.
        QImage expected = render(false).first;
        {
            QPainter q(&expected);
            q.setClipRect(layout.plot.adjusted(0, 0, 1, 1));
            q.setRenderHint(QPainter::Antialiasing, false);
            const QColor color = s.SeriesColor();
            q.setPen(s.PointShape() == TPointShape::Cross ? QPen(color, 0) : QPen(Qt::NoPen));
            q.setBrush(color);
            const TAxisScale& sx = layout.axes[std::size_t(TAxisId::Bottom)].scale;
            const TAxisScale& sy = layout.axes[std::size_t(TAxisId::Left)].scale;
            for (int i = 0; i < s.Count(); ++i) {
                const int ix = int(std::lround(sx.Map(s.XValue(i))));
                const int iy = int(std::lround(sy.Map(s.YValue(i))));
                const QRect r(ix - 15 / 2, iy - 11 / 2, 15, 11);
                switch (s.PointShape()) {
                case TPointShape::Rectangle: q.fillRect(r, color); break;
                case TPointShape::Circle: q.drawEllipse(r); break;
                case TPointShape::Triangle:
                    q.drawPolygon(
                        QPolygon({QPoint(r.left(), r.bottom()), QPoint(r.right(), r.bottom()), QPoint(ix, r.top())}));
                    break;
                case TPointShape::Cross:
                    q.drawLine(r.topLeft(), r.bottomRight());
                    q.drawLine(r.bottomLeft(), r.topRight());
                    break;
                }
            }
        }
        // Compared a mark's size away from the plot's edges, where the
        // painter's clipping moves the pixels of a clipped cosmetic line;
        // nothing of the marks beyond the edges.
        const QRect inner = QRectF(layout.plot.topLeft() * dpr, layout.plot.size() * dpr)
                                .toAlignedRect()
                                .adjusted(int(15 * dpr), int(15 * dpr), -int(15 * dpr), -int(15 * dpr));
        const QRect outer =
            QRectF(layout.plot.topLeft() * dpr, (layout.plot.size() + QSizeF(1, 1)) * dpr).toAlignedRect();
        int differ = 0, outside = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb got = stamped.pixel(x, y) & 0xFFFFFF;
                if (inner.contains(x, y))
                    differ += (expected.pixel(x, y) & 0xFFFFFF) != got;
                if (!outer.contains(x, y))
                    outside += got == (s.SeriesColor().rgb() & 0xFFFFFF);
            }
        QCOMPARE(differ, 0);
        QCOMPARE(outside, 0);
    }

    void frameRedrawnOnlyWhenItChanges()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::AnalyserChart);
        TChartPainter painter;
        // Without points the frame is drawn straight and not kept.
        paint(painter, chart, QSize(600, 400));
        QCOMPARE(painter.FrameRedraws(), 0);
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

    // A chart without points (drawn straight, no frame image kept) looks the
    // same as the frame that is kept beneath the series later; so does a
    // painter that drew it straight and then gets points. The series are
    // see-through so that only the frames count.
    void emptyChartDrawnAsItsKeptFrame()
    {
        for (const TChartKind kind : {TChartKind::AnalyserChart, TChartKind::ChartFFT}) {
            TChartModel chart;
            SetupChart(chart, kind);
            for (int i = 0; i < chart.SeriesCount(); ++i)
                chart.Series(i).SetSeriesColor(Qt::transparent);
            // Axes that stay where the points would move them.
            chart.LeftAxis().SetAutomatic(false);
            chart.BottomAxis().SetAutomatic(false);
            TChartPainter straight;
            const QImage empty = paint(straight, chart, QSize(600, 400));
            QCOMPARE(straight.FrameRedraws(), 0);
            for (int i = 0; i < 50; ++i)
                chart.Series(0).AddXY(100 + i, i % 5);
            TChartPainter fresh;
            QCOMPARE(paint(fresh, chart, QSize(600, 400)), empty);
            QCOMPARE(fresh.FrameRedraws(), 1);
            QCOMPARE(paint(straight, chart, QSize(600, 400)), empty);
            QCOMPARE(straight.FrameRedraws(), 1);
        }
    }

    // A painter that stays (its canvas reused, the plot alone renewed) draws
    // every picture exactly as a new painter would: traces that reach past
    // the plot's edges, wide lines, marks, a frame that changes between.
    void stayingPainterDrawsAsANewOne()
    {
        TChartModel chart;
        SetupChart(chart, TChartKind::AnalyserChart);
        TChartPainter staying;
        const QSize size(600, 400);
        // Steps 2 and 4 have no points: the frame alone, then points again
        // over a frame that changed (3) or stayed (5).
        for (int step = 0; step < 7; ++step) {
            chart.Series(0).Clear();
            chart.Series(2).Clear();
            for (int i = 0; i <= 200 && step != 2 && step != 4; ++i) {
                const double x = i * (chart.BottomAxis().Maximum() / 200.0);
                chart.Series(0).AddXY(x, (step % 2 ? 150.0 : -150.0) * std::sin(i * 0.3 + step));
                chart.Series(2).AddXY(x, 40.0 * std::cos(i * 0.11 * (step + 1)));
            }
            chart.Series(2).SetLineWidth(1 + step % 3);
            if (step == 3)
                chart.BottomAxis().SetMaximum(chart.BottomAxis().Maximum() / 2);
            TChartPainter fresh;
            QCOMPARE(paint(staying, chart, size), paint(fresh, chart, size));
        }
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
        const QPoint from(int(between(plot.left(), plot.right(), 0.25)), int(between(plot.top(), plot.bottom(), 0.25)));
        const QPoint to(int(between(plot.left(), plot.right(), 0.75)), int(between(plot.top(), plot.bottom(), 0.75)));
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
            QWheelEvent e(at, c->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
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

    // New points on axes that stay repaint the plot alone; a change of the
    // frame after that (one request for several changes) repaints the whole
    // chart, never a new plot beside old axes.
    void plotAloneRepaintedForNewPoints()
    {
        struct RegionRecorder : QObject {
            std::vector<QRegion> regions;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    regions.push_back(static_cast<QPaintEvent*>(e)->region());
                return false;
            }
        };
        std::unique_ptr<TChart> chart(CreateChart(TChartKind::AnalyserChart));
        chart->resize(600, 400);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QCoreApplication::processEvents();
        RegionRecorder recorder;
        chart->installEventFilter(&recorder);
        const QRect plot = chart->CurrentLayout().plot.toAlignedRect();
        for (int i = 0; i < 100; ++i)
            chart->Series(0).AddXY(i * 0.2, i % 7);
        QTRY_COMPARE(recorder.regions.size(), std::size_t(1));
        const QRect painted = recorder.regions[0].boundingRect();
        QVERIFY2(painted.contains(plot) && painted.width() < chart->width() - 20,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(painted.x())
                                .arg(painted.y())
                                .arg(painted.width())
                                .arg(painted.height())));

        recorder.regions.clear();
        chart->Series(0).AddXY(21, 3);      // asks for the plot
        chart->BottomAxis().SetMaximum(50); // the frame too, without asking
        QTRY_VERIFY(!recorder.regions.empty() && recorder.regions.back() == QRegion(chart->rect()));
        QCOMPARE(chart->CurrentLayout().axes[std::size_t(TAxisId::Bottom)].range.Maximum, 50.0);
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

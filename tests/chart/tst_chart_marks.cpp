// Marks drawn once per pixel position and, for rectangles, one run per pixel
// column: the picture must be the one that drawing every point's own mark
// gives, pixel for pixel.

#include "chart/chartgeometry.h"
#include "chart/chartpainter.h"
#include "testmain.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Checks that the painter's merged drawing of point marks gives exactly the image that drawing
// each point's own mark would give. Each row builds a chart with fixed axes and renders it through
// TChartPainter. The expected image starts from a copy of the chart without marks: only the frame
// for a point series, or the same line for a line series. drawEveryMark then paints every point's
// mark onto it, using the layout the painter computes for the full chart. Both images start from
// the same gray fill, so any pixel the painter misses or adds makes them differ.
const QSize kSize(420, 300);

// A chart with fixed axes, so that its layout does not depend on the points.
void setup(TChartModel& chart)
{
    chart.SetBackColor(Qt::black);
    chart.SetLegendVisible(false);
    // With automatic ranges off and fixed ranges of 0..100 and -10..10, the chart with points and
    // the copies without marks map values to the same pixels.
    chart.BottomAxis().SetAutomatic(false);
    chart.BottomAxis().SetMinMax(0, 100);
    chart.LeftAxis().SetAutomatic(false);
    chart.LeftAxis().SetMinMax(-10, 10);
}

// Paints into a fresh RGB32 image filled with gray, so the expected and actual pictures start from
// identical pixels; each call uses its own painter, so nothing carries over between calls.
QImage render(const TChartModel& chart)
{
    QImage image(kSize, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter p(&image);
    TChartPainter painter;
    painter.Paint(p, chart, image.rect());
    return image;
}

// Every point's mark on its own, as a painter without the run merging would
// draw it.
void drawEveryMark(QImage& image, const TChartSeries& s, const TChartLayout& layout)
{
    QPainter p(&image);
    // The clip is the plot rectangle grown by one pixel to the right and downwards, so marks can
    // reach one column and one row past its inclusive right and bottom edges.
    p.setClipRect(layout.plot.adjusted(0, 0, 1, 1));
    // Antialiasing is off, so each mark covers whole pixels and can be compared exactly.
    p.setRenderHint(QPainter::Antialiasing, false);
    const TAxisScale& sx = layout.axes[std::size_t(TAxisId::Bottom)].scale;
    const TAxisScale& sy = layout.axes[std::size_t(TAxisId::Left)].scale;
    // A point whose centre is up to kMaxPointSize outside the plot still gets its mark drawn,
    // because part of that mark can reach into the clip.
    const QRectF area = layout.plot.adjusted(-kMaxPointSize, -kMaxPointSize, kMaxPointSize, kMaxPointSize);
    const int w = s.PointWidth(), h = s.PointHeight();
    const QColor color = s.SeriesColor();
    // Crosses are drawn as lines with a cosmetic pen of width 0; the filled shapes use only the
    // brush, so no outline makes them larger.
    p.setPen(s.PointShape() == TPointShape::Cross ? QPen(color, 0) : QPen(Qt::NoPen));
    p.setBrush(color);
    for (int i = 0; i < s.Count(); ++i) {
        const double px = sx.Map(s.XValue(i)), py = sy.Map(s.YValue(i));
        // Written as a negated test so that a NaN coordinate, for which every comparison is false,
        // is skipped as well.
        if (!(px >= area.left() && px <= area.right() && py >= area.top() && py <= area.bottom()))
            continue;
        // The centre is rounded to the nearest pixel and the box is placed by half the size,
        // rounded down: with w = 5 it covers ix - 2 to ix + 2, and with w = 4 it covers ix - 2 to
        // ix + 1.
        const long ix = std::lround(px), iy = std::lround(py);
        const QRect r(int(ix) - w / 2, int(iy) - h / 2, w, h);
        switch (s.PointShape()) {
        case TPointShape::Rectangle: p.fillRect(r, color); break;
        case TPointShape::Circle: p.drawEllipse(r); break;
        case TPointShape::Triangle:
            // The triangle's base lies along the box's bottom row, and its apex is at the centre
            // column on the top row.
            p.drawPolygon(
                QPolygon({QPoint(r.left(), r.bottom()), QPoint(r.right(), r.bottom()), QPoint(int(ix), r.top())}));
            break;
        case TPointShape::Cross:
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.topRight());
            break;
        }
    }
}

} // namespace

class TestChartMarks : public QObject {
    Q_OBJECT
private slots:
    void sameAsEveryMark_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("spread"); // noise, in axis units
        // The rectangle rows range from a dense day of samples with little noise to sparse ones.
        // One row has noise of 30 units against a ±10 axis, so many marks fall across the plot's
        // edges. Each of the other three shapes gets one row.
        QTest::newRow("yt: 5 x 5, a day of points") << int(TPointShape::Rectangle) << 5 << 5 << 86400 << 0.3;
        QTest::newRow("XY: 2 x 2") << int(TPointShape::Rectangle) << 2 << 2 << 960 << 4.0;
        QTest::newRow("4 x 3, sparse") << int(TPointShape::Rectangle) << 4 << 3 << 300 << 8.0;
        QTest::newRow("1 x 7, dense") << int(TPointShape::Rectangle) << 1 << 7 << 20000 << 1.0;
        QTest::newRow("over the edges") << int(TPointShape::Rectangle) << 6 << 6 << 5000 << 30.0;
        QTest::newRow("circle") << int(TPointShape::Circle) << 5 << 5 << 3000 << 2.0;
        QTest::newRow("cross") << int(TPointShape::Cross) << 7 << 7 << 3000 << 2.0;
        QTest::newRow("triangle") << int(TPointShape::Triangle) << 6 << 6 << 3000 << 2.0;
    }
    void sameAsEveryMark()
    {
        QFETCH(int, shape);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, points);
        QFETCH(double, spread);
        // The fixed seed makes a failure repeatable. The generator is not reseeded between the two
        // kinds, so the point series and the line series get different random values.
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0, spread);
        std::uniform_real_distribution<double> anywhere(-20, 120);
        // Each row is checked once as a point series and once as a line series.
        for (TSeriesKind kind : {TSeriesKind::Point, TSeriesKind::Line}) {
            TChartModel chart, frameOnly;
            setup(chart);
            setup(frameOnly);
            TChartSeries& s = chart.AddSeries(kind, "marks");
            s.SetSeriesColor(QColor(0x80, 0xFF, 0xFF));
            s.SetPointerVisible(true);
            s.SetPointShape(TPointShape(shape));
            s.SetPointSize(width, height);
            for (int i = 0; i < points; ++i) {
                // In time order mostly, some points anywhere, some no number.
                const double x = i % 97 == 0 ? anywhere(rng) : 100.0 * i / points;
                const double y =
                    i % 501 == 0 ? std::numeric_limits<double>::quiet_NaN() : 3 * std::sin(i * 0.001) + noise(rng);
                s.AddXY(x, y);
            }
            if (kind == TSeriesKind::Line)
                s.SetLineWidth(1);
            // The picture without the marks, then every mark on it.
            TChartModel lineOnly;
            setup(lineOnly);
            TChartSeries& l =
                lineOnly.AddSeries(kind == TSeriesKind::Line ? TSeriesKind::Line : TSeriesKind::Point, "marks");
            l.SetSeriesColor(s.SeriesColor());
            l.SetLineWidth(1);
            if (kind == TSeriesKind::Line)
                l.AssignPoints(s.XValues(), s.YValues());
            QImage expected = render(kind == TSeriesKind::Line ? lineOnly : frameOnly);
            // This painter only computes the full chart's layout, so the hand-drawn marks land
            // where the painter under test places them.
            TChartPainter layoutOnly;
            drawEveryMark(expected, s, layoutOnly.UpdateLayout(chart, QRect(QPoint(0, 0), kSize)));
            const QImage got = render(chart);
            // The images must be equal pixel for pixel; the message says which kind failed.
            QVERIFY2(got == expected, kind == TSeriesKind::Line ? "line series" : "point series");
        }
    }
};

DURADIR_TEST_MAIN(TestChartMarks)
#include "tst_chart_marks.moc"

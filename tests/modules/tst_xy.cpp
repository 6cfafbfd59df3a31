// The XY window: the range rule, the samples plotted, the axes and cross
// lines, Pause, zoom, Save and Clipboard, closing.

#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "dialogrecorder.h"
#include "modules/phase_f.h"
#include "testmain.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace {

// A capture vector as long as the scope's (1.2 s at 48 kHz) with the given
// start; what lies past it must never be plotted.
TFloatArray captureVector(const TFloatArray& start, float rest = 7777.0f)
{
    // Every slot is filled with rest first and only the front is overwritten, so a start of 1024
    // samples leaves 56576 samples of 7777; plotting any of them would add points and widen the
    // range to 7977.
    TFloatArray v(57600, rest);
    std::copy(start.begin(), start.end(), v.begin());
    return v;
}

TFloatArray sine(int count, float peak, double phase = 0)
{
    // One period spans 16 samples, so with phase 0 sample 4 is exactly sin(pi/2) times peak, and
    // the channel's maximum is the peak itself (sine(1024, 50) has 50, which the range rule turns
    // into 52).
    TFloatArray v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        v[std::size_t(i)] = float(peak * std::sin(2 * M_PI * i / 16 + phase));
    return v;
}

void checkRange(Tphase& w, double L)
{
    // The exact comparisons need L to carry the float rounding of the window's limit, which is why
    // callers pass float literals such as 2.2f rather than 2.2.
    TChartModel& c = w.ChartPhase->Model();
    QCOMPARE(c.BottomAxis().Minimum(), -L);
    QCOMPARE(c.BottomAxis().Maximum(), L);
    QCOMPARE(c.LeftAxis().Minimum(), -L);
    QCOMPARE(c.LeftAxis().Maximum(), L);
    QVERIFY(!c.BottomAxis().Automatic() && !c.LeftAxis().Automatic());
    // The cross lines must span the whole range: the X line runs along y = 0 from -L to L, and the
    // Y line along x = 0 likewise.
    const TChartSeries& x = c.Series(Tphase::CrossXSeries);
    const TChartSeries& y = c.Series(Tphase::CrossYSeries);
    QCOMPARE(x.XValues(), (std::vector<double>{-L, L}));
    QCOMPARE(x.YValues(), (std::vector<double>{0, 0}));
    QCOMPARE(y.XValues(), (std::vector<double>{0, 0}));
    QCOMPARE(y.YValues(), (std::vector<double>{-L, L}));
}

} // namespace

// Each test function builds its own Tphase on the shared state_, so no plot carries over from one
// function to the next.
class TestXY : public QObject {
    Q_OBJECT
private slots:
    void axisLimit_data()
    {
        // The rows give the bands: above 1000 adds 200, above 100 adds 20, above 10 adds 2, above
        // 1 adds 0.2, and 1 or less is kept as it is, zero and negative values included.
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("limit");
        // Each row's edge belongs to the row below it: comparisons are strict.
        QTest::newRow("1001") << 1001.0f << 1201.0f;
        QTest::newRow("1000") << 1000.0f << 1020.0f;
        QTest::newRow("101") << 101.0f << 121.0f;
        QTest::newRow("100") << 100.0f << 102.0f;
        QTest::newRow("50") << 50.0f << 52.0f;
        QTest::newRow("10.5") << 10.5f << 12.5f;
        QTest::newRow("10") << 10.0f << 10.2f;
        QTest::newRow("1.5") << 1.5f << 1.7f;
        QTest::newRow("1") << 1.0f << 1.0f;
        QTest::newRow("0.5") << 0.5f << 0.5f;
        QTest::newRow("0") << 0.0f << 0.0f;
        QTest::newRow("-3") << -3.0f << -3.0f;
        // Just above an edge, in 32 bits.
        QTest::newRow("above 1000") << std::nextafter(1000.0f, 2000.0f)
                                    << float(double(std::nextafter(1000.0f, 2000.0f)) + 200);
        // The expected value adds in double and rounds once to float, so even the smallest float
        // above an edge must take the wider band.
        QTest::newRow("above 1") << std::nextafter(1.0f, 2.0f) << float(double(std::nextafter(1.0f, 2.0f)) + 0.2);
    }
    void axisLimit()
    {
        QFETCH(float, x);
        QFETCH(float, limit);
        QCOMPARE(AxisLimit(x), limit);
    }

    // Only the first n samples of the capture: all up to 1024, then
    // iCount div 20; never what lies past iCount in the vectors.
    void pointCount_data()
    {
        QTest::addColumn<int>("iCount");
        QTest::addColumn<int>("points");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("1024") << 1024 << 1024;
        // Past 1024 the count is an integer division: 1025 / 20 = 51, 4096 / 20 = 204 and 19200 /
        // 20 = 960.
        QTest::newRow("1025") << 1025 << 51;
        QTest::newRow("4096") << 4096 << 204;
        QTest::newRow("19200") << 19200 << 960;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("-5") << -5 << 0;
    }
    void pointCount()
    {
        QFETCH(int, iCount);
        QFETCH(int, points);
        QCOMPARE(XYPointCount(iCount), points);
        Tphase w(state_);
        // Each index gets its own value on both channels (CH2 is -2 times CH1), so point i must be
        // sample i itself: for iCount 1025, points 0 to 50 are samples 0 to 50, not every
        // twentieth.
        TFloatArray ramp1(20000), ramp2(20000);
        for (std::size_t i = 0; i < ramp1.size(); ++i) {
            ramp1[i] = float(i) * 0.001f;
            ramp2[i] = -float(i) * 0.002f;
        }
        w.ZeigeDiagramm(captureVector(ramp1), captureVector(ramp2), iCount);
        const TChartSeries& s = w.ChartPhase->Series(Tphase::PointSeries);
        QCOMPARE(s.Count(), points);
        for (int i = 0; i < points; ++i) {
            QCOMPARE(s.XValue(i), double(ramp1[std::size_t(i)]));
            QCOMPARE(s.YValue(i), double(ramp2[std::size_t(i)]));
        }
    }

    // A count beyond the vectors plots what they hold, no more.
    void countBeyondVectors()
    {
        Tphase w(state_);
        // CH1 holds 10 samples, so only 10 points can be plotted; CH2's largest value, 2.0, lies
        // in the band above 1 and gives the range 2.2.
        w.ZeigeDiagramm(TFloatArray(10, 1.0f), TFloatArray(30, 2.0f), 25);
        QCOMPARE(w.ChartPhase->Series(Tphase::PointSeries).Count(), 10);
        checkRange(w, 2.2f);
    }

    void range_data()
    {
        QTest::addColumn<TFloatArray>("ch1");
        QTest::addColumn<TFloatArray>("ch2");
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("peaks 50 and 5") << sine(1024, 50) << sine(1024, 5, 0.3) << 52.0 << false;
        QTest::newRow("CH2 larger") << sine(1024, 5, 0.3) << sine(1024, 50) << 52.0 << false;
        // CH2's -1000 does not count, only the largest signed value, 1000, which lies in the band
        // up to 1000 and so gets 1020.
        QTest::newRow("maxima 1000 and 999")
            << TFloatArray{1000, -5, 0} << TFloatArray{999, 3, -1000} << 1020.0 << false;
        // The signed maxima count, not the magnitudes: most points lie
        // outside the range.
        QTest::newRow("positive 0.5, negative -80")
            << TFloatArray{0.5f, -80, 0.25f, -79} << TFloatArray{0.4f, -80, -60, 0.1f} << double(0.5f) << false;
        // Silent inputs: 1 unit either way.
        QTest::newRow("silent") << TFloatArray(1024, 0.0f) << TFloatArray(1024, 0.0f) << 1.0 << true;
        // All below 0: the largest magnitude, through the same rule.
        QTest::newRow("all negative") << TFloatArray{-3, -80, -5} << TFloatArray{-1, -2, 0} << 82.0 << true;
        // Both samples lie below 1 in magnitude, so the largest of them, 0.5, is kept as it is.
        QTest::newRow("negative below 1") << TFloatArray{-0.25f} << TFloatArray{-0.5f} << double(0.5f) << true;
        // Samples that are no number do not widen the range.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // The NaN samples are skipped: 20 is the only value left, which gives 22.
        QTest::newRow("NaN") << TFloatArray{nan, 20} << TFloatArray{nan, nan} << 22.0 << false;
        // Neither infinity counts: the finite magnitude 30 gives 32.
        QTest::newRow("infinite") << TFloatArray{inf, -30} << TFloatArray{5, -inf} << 32.0 << true;
        // Adding 200 to the largest float rounds back to that same float, so the limit stays
        // finite instead of overflowing.
        QTest::newRow("largest float") << TFloatArray{std::numeric_limits<float>::max()} << TFloatArray{0}
                                       << double(std::numeric_limits<float>::max()) << false;
    }
    void range()
    {
        QFETCH(TFloatArray, ch1);
        QFETCH(TFloatArray, ch2);
        QFETCH(double, limit);
        QFETCH(bool, fallback);
        Tphase w(state_);
        // Vectors longer than the capture: the rest never counts.
        w.ZeigeDiagramm(captureVector(ch1), captureVector(ch2), int(ch1.size()));
        // The capture length is each row's own vector size, so the 7777 padding from captureVector
        // lies past iCount and must change neither the fallback flag nor the limit.
        QCOMPARE(w.LastPlot().fallback, fallback);
        checkRange(w, limit);
        QCOMPARE(w.ChartPhase->Series(Tphase::PointSeries).Count(), int(ch1.size()));
    }

    // The signed maxima start far below any sample.
    void largestValues()
    {
        Tphase w(state_);
        w.ZeigeDiagramm(TFloatArray{-90, -100}, TFloatArray{-7, -8}, 2);
        QCOMPARE(w.LastPlot().largest[0], -90.0f);
        QCOMPARE(w.LastPlot().largest[1], -7.0f);
        // An empty capture finds no sample, so the maximum keeps its start value, no point is
        // drawn, and the range falls back to the silent limit.
        w.ZeigeDiagramm({}, {}, 0);
        QCOMPARE(w.LastPlot().largest[0], XYLargestStart);
        QCOMPARE(w.ChartPhase->Series(Tphase::PointSeries).Count(), 0);
        checkRange(w, XYSilentLimit);
    }

    void pause()
    {
        Tphase w(state_);
        QCOMPARE(w.sbStop->text(), QStringLiteral("Pause"));
        QVERIFY(w.sbStop->isCheckable() && !w.sbStop->isChecked());
        w.ZeigeDiagramm(sine(1024, 50), sine(1024, 5), 1024);
        TChartModel before;
        // Writing the model out and reading it into a separate model gives a snapshot that later
        // plots cannot change.
        ReadChartData(before, WriteChartData(w.ChartPhase->Model()), {});
        w.sbStop->click();
        // Peaks of 10, 500 and 0 would each give a different range, so equal content proves that
        // no capture was taken while paused.
        for (float peak : {10.0f, 500.0f, 0.0f})
            w.ZeigeDiagramm(sine(1024, peak), sine(1024, peak), 1024);
        QVERIFY(w.ChartPhase->Model().ContentEquals(before));
        w.sbStop->click();
        // Once resumed, the next capture counts again: 500 lies in the band up to 1000 and gives
        // 520.
        w.ZeigeDiagramm(sine(1024, 500), sine(1024, 5), 1024);
        checkRange(w, 520);
    }

    // The next capture sets the range again, also after a zoom into a part
    // of the plot that lies wholly above the new limit.
    void zoom()
    {
        Tphase w(state_);
        w.ZeigeDiagramm(sine(1024, 50), sine(1024, 50), 1024);
        TZoomRanges zoomed;
        // ZoomTo takes a range for each axis, the right one included; 30 to 45 lies wholly above
        // the coming limit of 5.2.
        zoomed[std::size_t(TAxisId::Bottom)] = {30, 45};
        zoomed[std::size_t(TAxisId::Left)] = {30, 45};
        zoomed[std::size_t(TAxisId::Right)] = {0, 1};
        w.ChartPhase->Model().ZoomTo(zoomed);
        w.ZeigeDiagramm(sine(1024, 5), sine(1024, 5), 1024);
        checkRange(w, 5.2f);
        // Zoom1 is the ZoomOut action; after it the chart is no longer zoomed, and the next
        // capture still keeps the fixed range of 5.2.
        w.Zoom1->trigger();
        QVERIFY(!w.ChartPhase->Model().IsZoomed());
        w.ZeigeDiagramm(sine(1024, 5), sine(1024, 5), 1024);
        checkRange(w, 5.2f);
    }

    void chartAndMenus()
    {
        Tphase w(state_);
        QCOMPARE(w.windowTitle(), QStringLiteral("Module XY"));
        QCOMPARE(w.size(), QSize(Tphase::FixedWidth, Tphase::FixedHeight));
        // Equal minimum and maximum sizes keep the window at its fixed size.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        const TChartModel& c = w.ChartPhase->Model();
        QCOMPARE(c.Name(), QStringLiteral("ChartPhase"));
        QCOMPARE(c.Title(), QStringLiteral("Duradir - XY Mode"));
        QCOMPARE(c.BottomAxis().Title(), QStringLiteral("CH1"));
        QCOMPARE(c.LeftAxis().Title(), QStringLiteral("CH2"));
        QCOMPARE(c.SeriesCount(), 3);
        QCOMPARE(c.Series(0).Title(), QStringLiteral("Series_x"));
        QCOMPARE(c.Series(1).Title(), QStringLiteral("Series_y"));
        // Series 0 and 1 are the gray cross lines, 4 pixels wide; series 2 holds the 2 by 2 sample
        // points.
        for (int i : {0, 1}) {
            QCOMPARE(c.Series(i).SeriesColor(), QColor(0xC0, 0xC0, 0xC0));
            QCOMPARE(c.Series(i).LineWidth(), 4);
        }
        QCOMPARE(c.Series(2).Kind(), TSeriesKind::Point);
        QCOMPARE(c.Series(2).PointWidth(), 2);
        QCOMPARE(c.Series(2).PointHeight(), 2);
        QStringList bar, file;
        for (QAction* a : w.menuBar()->actions())
            bar << a->text();
        for (QAction* a : w.File1->actions())
            file << a->text();
        QCOMPARE(bar, (QStringList{"File", "ZoomOut"}));
        QCOMPARE(file, (QStringList{"Save (XY)", "Clipboard", "Close"}));
    }

    // Save writes the chart as shown: cross lines first, then the points.
    void save()
    {
        DialogRecorder dialogs;
        QTemporaryDir dir;
        state_.DialogFolder = dir.path();
        Tphase w(state_);
        w.ZeigeDiagramm(sine(1024, 50), sine(1024, 5), 1024);
        // The recorder answers the next file dialog with this path; the second trigger below finds
        // no answer queued.
        dialogs.fileAnswers << dir.filePath("cross.qvx");
        w.SaveXY1->trigger();
        QCOMPARE(dialogs.fileRequests.size(), 1);
        const FileDialogRequest& r = dialogs.fileRequests[0];
        QCOMPARE(r.kind, FileDialogRequest::Save);
        QCOMPARE(r.caption, QStringLiteral("Save"));
        QCOMPARE(r.filter, QStringLiteral("XY (*.qvx)"));
        QCOMPARE(r.defaultSuffix, QStringLiteral("qvx"));
        QCOMPARE(r.directory, dir.path());
        TChartModel loaded;
        LoadChartFile(loaded, dir.filePath("cross.qvx"));
        QVERIFY(loaded.ContentEquals(w.ChartPhase->Model()));
        // Each cross line is stored as its two end points, next to the 1024 sample points.
        QCOMPARE(loaded.Series(0).Count(), 2);
        QCOMPARE(loaded.Series(2).Count(), 1024);
        // Cancel writes nothing; the next dialog proposes the name chosen.
        w.SaveXY1->trigger();
        QCOMPARE(dialogs.fileRequests[1].fileName, dir.filePath("cross.qvx"));
        QVERIFY(dialogs.notices.isEmpty());
        // state_ outlives this function, so the folder is cleared to keep the temporary directory
        // out of later tests.
        state_.DialogFolder.clear();
    }

    void clipboard()
    {
        DialogRecorder dialogs;
        Tphase w(state_);
        w.ZeigeDiagramm(sine(1024, 50), sine(1024, 5), 1024);
        // Clearing first makes sure the image read below comes from this export.
        QGuiApplication::clipboard()->clear();
        w.ExportClipboard1->trigger();
        const QImage copied = QGuiApplication::clipboard()->image();
        // The copied image has the chart widget's size, not the window's.
        QCOMPARE(copied.size(), w.ChartPhase->size());
        QVERIFY(dialogs.notices.isEmpty());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Copied to clipboard"));
    }

    // Closing hides the window, keeps its position, and stops the frames.
    void closeAndFrames()
    {
        Tphase w(state_);
        // A window that was never opened asks for no frames.
        QVERIFY(!w.WantsFrames());
        w.OpenWindow();
        QVERIFY(w.isVisible());
        QVERIFY(w.WantsFrames() && w.WantsCapture() && !w.WantsSpectra());
        const TFloatArray a = captureVector(sine(4096, 50)), b = captureVector(sine(4096, 5));
        TFrame frame;
        frame.Capture[0] = &a;
        frame.Capture[1] = &b;
        // The vectors hold 57600 samples, but only the 4096 given here count: 4096 / 20 = 204
        // points, and the peak of 50 gives 52.
        frame.CaptureLength = 4096;
        w.TakeFrame(frame);
        QCOMPARE(w.ChartPhase->Series(Tphase::PointSeries).Count(), 204);
        checkRange(w, 52);
        w.move(123, 77);
        w.Close1->trigger();
        QVERIFY(!w.isVisible());
        QVERIFY(!w.WantsFrames());
        QCOMPARE(state_.tinidata.ixyleft, w.frameGeometry().left()); // the frame's, title bar included
        QCOMPARE(state_.tinidata.ixytop, w.frameGeometry().top());
        // Opened again: at that place, with the last plot.
        w.move(0, 0);
        w.OpenWindow();
        QCOMPARE(w.frameGeometry().topLeft(), QPoint(state_.tinidata.ixyleft, state_.tinidata.ixytop));
        QCOMPARE(w.ChartPhase->Series(Tphase::PointSeries).Count(), 204);
        QCOMPARE(w.size(), QSize(Tphase::FixedWidth, Tphase::FixedHeight));
        w.close();
    }

private:
    // The one TestXY object holds this state for all its test functions, so anything a test
    // changes here stays for the ones after it.
    TProgramState state_;
};

DURADIR_TEST_MAIN(TestXY)
#include "tst_xy.moc"

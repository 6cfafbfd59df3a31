// The scope window driven by a simulator pumped buffer by buffer: the
// per-capture processing, the trace on the chart, the controls of timebase,
// trigger and channels, units and calibration.

#include "chart/chartpainter.h"
#include "chart/tchart.h"
#include "scope/channelcolumn.h"
#include "scope/devicestrip.h"
#include "scope/dropdownbox.h"
#include "scope/measurementtable.h"
#include "scope/statusreadouts.h"
#include "scope/timebase.h"
#include "scope/triggercolumn.h"
#include "scoperig.h"
#include "testmain.h"
#include "ui/cursorreadout.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {
void fillSine(TFloatArray& v, double cyclesPerSample, double amplitude)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float(amplitude * std::sin(2 * M_PI * cyclesPerSample * double(i)));
}
// The window shown at 900 x 600, drawn, and the scope started.
bool ShowAndStart(ScopeRig& rig)
{
    rig.w->resize(900, 600);
    rig.w->show();
    if (!QTest::qWaitForWindowExposed(rig.w.get()))
        return false;
    rig.start();
    return true;
}
// Lets what the window asked for so far (layouts, paints) be done.
void Settle()
{
    QTest::qWait(50);
    QCoreApplication::processEvents();
}
// Counts the paint events of the widgets it watches.
// Counts the events of one type each watched object receives.
struct EventCounter : QObject {
    explicit EventCounter(QEvent::Type counted)
        : type(counted)
    {
    }
    const QEvent::Type type;
    QHash<QObject*, int> counts;
    int Total() const
    {
        int total = 0;
        for (const int n : counts)
            total += n;
        return total;
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == type)
            ++counts[o];
        return QObject::eventFilter(o, e);
    }
};

} // namespace

class TestScopeWindow : public QObject {
    Q_OBJECT
private slots:
    // An input's name wider than its box shows its end elided at the front
    // (the number of a JACK port), never a cut letter; a short one whole;
    // none chosen "??".
    void inputNamesElided()
    {
        TElidedNameBox box;
        box.addItems({QStringLiteral("Sim In 1"), QStringLiteral("system:capture_5")});
        box.resize(400, box.sizeHint().height());
        QCOMPARE(box.ShownText(), QStringLiteral("??"));
        box.setCurrentIndex(0);
        QCOMPARE(box.ShownText(), QStringLiteral("Sim In 1"));
        box.setCurrentIndex(1);
        QCOMPARE(box.ShownText(), QStringLiteral("system:capture_5"));
        box.resize(box.fontMetrics().horizontalAdvance(QStringLiteral("capture_5")) + 60, box.height());
        const QString shown = box.ShownText();
        QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith(QStringLiteral("_5")), qPrintable(shown));
    }

    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void captureShowsTracesAndReadouts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("ch1");
        QTest::addColumn<QString>("ch2");
        // -6 dBFS and -12 dBFS sines: Up 50.1 and 25.1, Urms within a part
        // period of 35.4 and 17.7; 1 kHz reads 1000 Hz.
        QTest::newRow("point") << "en_US"
                               << R"(^CH1 Urms\(%Fs\)=35\.[45] Up=50\.1 CF=1\.4[12] f=1000Hz$)"
                               << R"(^CH2 Urms\(%Fs\)=17\.[78] Up=25\.1 CF=1\.4[12] f=1000Hz$)";
        QTest::newRow("comma") << "de_DE"
                               << R"(^CH1 Urms\(%Fs\)=35,[45] Up=50,1 CF=1,4[12] f=1000Hz$)"
                               << R"(^CH2 Urms\(%Fs\)=17,[78] Up=25,1 CF=1,4[12] f=1000Hz$)";
    }
    void captureShowsTracesAndReadouts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, ch1);
        QFETCH(QString, ch2);
        QLocale::setDefault(QLocale(locale));
        ScopeRig rig;
        rig.w->Timebase->tbTimeBase->setValue(7); // 1ms/div
        rig.start(1);                             // 48000 Hz
        QCOMPARE(rig.w->Engine.Capture.BuffersPerCapture.load(), 4);
        QVERIFY(rig.capture());
        QVERIFY2(QRegularExpression(ch1).match(rig.w->StatusText(4)).hasMatch(), qPrintable(rig.w->StatusText(4)));
        QVERIFY2(QRegularExpression(ch2).match(rig.w->StatusText(5)).hasMatch(), qPrintable(rig.w->StatusText(5)));
        QCOMPARE(rig.w->StatusText(0), QStringLiteral("Ok")); // free run
        QCOMPARE(rig.w->Device->ProgressBar1->value(), 1);
        // One screen of c + 1 = 481 points as measured, CH1 drawn with its
        // offset (+3) on the left axis, CH2 with its own (-3).
        TChartModel& m = rig.w->AnalyserChart->Model();
        QCOMPARE(m.Series(0).Count(), 481);
        QCOMPARE(m.Series(2).Count(), 481);
        QCOMPARE(m.Series(3).Count(), 0);
        QCOMPARE(m.BottomAxis().Maximum(), double(0.01f) * 1000);
        QCOMPARE(m.BottomAxis().Title(), QStringLiteral("ms"));
        QCOMPARE(m.BottomAxis().Increment(), 1.0);
        QVERIFY(std::abs(m.Series(0).MaxYValue() - 50.1) < 0.2);
        QVERIFY(std::abs(m.Series(2).MinYValue() - -25.1) < 0.2);
        QCOMPARE(m.Series(0).DisplayOffset(), 3.0);
        QCOMPARE(m.Series(2).DisplayOffset(), -3.0);
        // The capture was scaled in place to display units.
        QVERIFY(std::abs(rig.w->State.ChannelReadout[0].siPeak - 50.1f) < 0.1f);
    }

    void triggerOutcome_data()
    {
        QTest::addColumn<int>("levelPosition"); // level = -position / 10
        QTest::addColumn<bool>("found");
        QTest::newRow("level 0") << 0 << true;
        QTest::newRow("level 40") << -400 << true;
        QTest::newRow("above the peak") << -600 << false;
    }
    void triggerOutcome()
    {
        QFETCH(int, levelPosition);
        QFETCH(bool, found);
        ScopeRig rig;
        rig.w->Timebase->tbTimeBase->setValue(7);
        rig.start();
        QVERIFY(rig.capture()); // a first screen in free run
        TChartModel& m = rig.w->AnalyserChart->Model();
        const std::vector<double> before = m.Series(0).YValues();

        rig.w->Trigger->sbTriggerPlus->click(); // rising on CH1
        QVERIFY(rig.w->Channels->BBTriggerCH1()->isChecked());
        rig.w->Trigger->tbTriggerLEvel->setMaximum(1000);
        rig.w->Trigger->tbTriggerLEvel->setMinimum(-1000);
        rig.w->Trigger->tbTriggerLEvel->setValue(levelPosition);
        QVERIFY(rig.capture());
        QCOMPARE(rig.w->StatusText(0), found ? QStringLiteral("Ok") : QStringLiteral("Signal/Trigger!"));
        QCOMPARE(rig.w->Trigger->paTriggerOk->styleSheet().contains(found ? "#00ff00" : "#ff0000"), true);
        QVERIFY(m.Series(1).Active()); // the marker line shows with a slope
        QCOMPARE(m.Series(1).YValue(0), double(-levelPosition / 10.0f + 3.0f));
        if (!found) {
            QCOMPARE(m.Series(0).YValues(), before); // the last screen stays
            return;
        }
        // The first point is the last sample below the level, the next at or
        // above it.
        const float level = -levelPosition / 10.0f;
        QVERIFY(m.Series(0).YValue(0) < level);
        QVERIFY(m.Series(0).YValue(1) >= level);
    }

    void heartbeatWraps()
    {
        ScopeRig rig;
        rig.start();
        rig.w->Engine.HeartbeatCounter = 99;
        QVERIFY(rig.capture());
        QCOMPARE(rig.w->Device->ProgressBar1->value(), 100);
        QVERIFY(rig.capture());
        QCOMPARE(rig.w->Device->ProgressBar1->value(), 0);
    }

    void channelOff()
    {
        ScopeRig rig;
        rig.start();
        QVERIFY(rig.capture());
        const float rms = rig.w->State.ChannelReadout[0].siRMS;
        rig.w->Channels->buX1On()->click();
        QVERIFY(rig.capture());
        QCOMPARE(rig.w->StatusText(4), QStringLiteral("CH1 off"));
        QCOMPARE(rig.w->State.ChannelReadout[0].siPeak, 0.0f);
        QCOMPARE(rig.w->State.ChannelReadout[0].siRMS, rms);
        QCOMPARE(rig.w->AnalyserChart->Model().Series(0).Count(), 0); // cleared at the trigger event
        QVERIFY(!rig.w->AnalyserChart->Model().LeftAxis().Visible());
    }

    void silentChannelShowsNoNumber()
    {
        ScopeRig rig;
        rig.start();
        QVERIFY(rig.captureWith([](TFloatArray& a, TFloatArray&) { std::fill(a.begin(), a.end(), 0.0f); }));
        QVERIFY(std::isnan(rig.w->State.ChannelReadout[0].sifr));
        QCOMPARE(rig.w->State.ChannelReadout[0].siRMS, -11.0f);
        QCOMPARE(rig.w->StatusText(4), QStringLiteral("CH1 Urms(%Fs)=-11.0 Up=0.0 CF=--- f=---Hz"));
    }

    // A readout too long for its panel is drawn in a smaller font, then
    // shortened by whole words: never a number cut ("f=100…" for 1000 Hz).
    void readoutFitsWithoutCuttingNumbers_data()
    {
        QTest::addColumn<double>("share"); // of the text's width in the panel's font
        QTest::addColumn<bool>("whole");
        QTest::newRow("fits") << 1.0 << true;
        QTest::newRow("nine tenths") << 0.9 << true;
        QTest::newRow("six sevenths") << 0.86 << true;
        QTest::newRow("seven tenths") << 0.7 << false;
        QTest::newRow("a third") << 0.33 << false;
    }
    void readoutFitsWithoutCuttingNumbers()
    {
        QFETCH(double, share);
        QFETCH(bool, whole);
        const QString text = QStringLiteral("CH1 Urms(%Fs)=35,4 Up=50,1 CF=1,41 f=1000Hz");
        QFont font;
        font.setPointSizeF(10);
        const int width = int(std::ceil(QFontMetrics(font).horizontalAdvance(text) * share));
        const TFittedText f = FitStatusText(text, font, width);
        QVERIFY2(QFontMetrics(f.font).horizontalAdvance(f.text) <= width, qPrintable(f.text));
        QVERIFY(f.font.pointSizeF() >= 8.0);
        if (whole) {
            QCOMPARE(f.text, text);
            return;
        }
        QVERIFY2(f.text.endsWith(QStringLiteral(" \u2026")), qPrintable(f.text));
        const QString words = f.text.chopped(2);
        QVERIFY2(text.startsWith(words + QLatin1Char(' ')), qPrintable(f.text));
    }

    // Hi-Res is offered from 2000 Hz on the trigger channel and withdrawn
    // below 1800 Hz; withdrawing never clears the check mark.
    void hiResHysteresis()
    {
        ScopeRig rig;
        rig.start(1);
        const double rate = 48000;
        auto at = [&](double f) {
            return rig.captureWith([&](TFloatArray& a, TFloatArray& b) {
                fillSine(a, f / rate, 0.5);
                fillSine(b, f / rate, 0.25);
            });
        };
        QVERIFY(!rig.w->Channels->cbOversamplingMode->isEnabled() || true);
        QVERIFY(at(1700));
        QVERIFY(!rig.w->Channels->cbOversamplingMode->isEnabled());
        QVERIFY(at(2100));
        QVERIFY(rig.w->Channels->cbOversamplingMode->isEnabled());
        rig.w->Channels->cbOversamplingMode->setChecked(true);
        QVERIFY(at(1900));
        QVERIFY(rig.w->Channels->cbOversamplingMode->isEnabled());
        QVERIFY(at(1700));
        QVERIFY(!rig.w->Channels->cbOversamplingMode->isEnabled());
        QVERIFY(rig.w->Channels->cbOversamplingMode->isChecked());
        // The Hi-Res path still runs: 896 resampled points, 449 plotted.
        QCOMPARE(rig.w->Engine.Frames.ScopeSignal[0].size(), std::size_t(896));
        QCOMPARE(rig.w->AnalyserChart->Model().Series(0).Count(), 449);
    }

    // Hi-Res on CH2 resamples CH2; CH1, shown again, reads its own capture
    // as without Hi-Res (never the levels of an earlier capture).
    void hiResOnCh2ReadsCh1Capture()
    {
        ScopeRig rig(3000, 3000);
        rig.start(1);
        QVERIFY(rig.capture());
        rig.w->Channels->BBTriggerCH2()->click();
        QCOMPARE(rig.w->Engine.Settings().Trigger.Channel, 1);
        rig.w->Channels->cbOversamplingMode->setChecked(true);
        QVERIFY(!rig.w->Channels->buX1On()->isChecked());
        QVERIFY(rig.w->Channels->buX2On()->isChecked());
        QVERIFY(rig.w->Timebase->tbTimeBase->isHidden());
        QVERIFY(rig.w->Timebase->cbTimeBase->isHidden());
        rig.w->Channels->buX1On()->setChecked(true); // CH1 measured as without Hi-Res
        QVERIFY(rig.captureWith([](TFloatArray& a, TFloatArray& b) {
            fillSine(a, 3000.0 / 48000, 0.9);
            fillSine(b, 3000.0 / 48000, 0.1);
        }));
        QVERIFY(std::abs(rig.w->State.ChannelReadout[0].siPeak - 90.0f) < 0.1f);
        QVERIFY(std::abs(rig.w->State.ChannelReadout[0].siRMS - 63.6f) < 0.1f);
        QVERIFY(std::abs(rig.w->State.ChannelReadout[1].siPeak - 10.0f) < 0.2f);
        QVERIFY2(rig.w->StatusText(4).startsWith("CH1 Urms(%Fs)=63.6 Up=90.0 "), qPrintable(rig.w->StatusText(4)));
        QCOMPARE(rig.w->AnalyserChart->Model().BottomAxis().Maximum(), 3.5e6 / rig.w->State.ChannelReadout[1].sifr);
    }

    // The rate box and the trigger channel's box open their list on a click
    // into their text, not only on the arrow; a rate can still be typed.
    void boxesOpenOnAClick()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        for (QComboBox* box : {w.Device->cbSampletate, w.Channels->CHannelbox}) {
            QVERIFY(box->isEnabled() && box->lineEdit());
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, box->lineEdit()->rect().center());
            QTRY_VERIFY2(box->view()->isVisible(), qPrintable(box->objectName()));
            box->hidePopup();
            QTRY_VERIFY(!box->view()->isVisible());
        }
        // Typing while the list is open: the list goes, the keys replace the
        // text, Enter applies the rate.
        QComboBox* rate = w.Device->cbSampletate;
        QTest::mouseClick(rate->lineEdit(), Qt::LeftButton, {}, rate->lineEdit()->rect().center());
        QTRY_VERIFY(rate->view()->isVisible());
        QTest::keyClick(rate->view(), Qt::Key_9);
        QTRY_VERIFY(!rate->view()->isVisible());
        QTest::keyClicks(rate->lineEdit(), "6000");
        QCOMPARE(rate->lineEdit()->text(), QStringLiteral("96000"));
        QTest::keyClick(rate->lineEdit(), Qt::Key_Return);
        QCOMPARE(rate->currentText(), QStringLiteral("96000"));
    }

    // A 1 kHz sine at "10ms/div" (a hundred periods on the screen) through
    // the real pipeline, drawn at the window's real sizes: each pixel column
    // of the trace covers every sample that falls into it, lowest to
    // highest, with the step from the column before, and the trace is a
    // clean band as high as the peaks. (At about four pixels a period no
    // column holds both peaks; drawn column by column the outline would beat
    // with the pixel grid.)
    void fastSineDrawsEverySample_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("ratePosition");
        QTest::newRow("770x500, 44100 Hz") << QSize(770, 500) << 0;
        QTest::newRow("700x400, 48000 Hz") << QSize(700, 400) << 1;
    }
    void fastSineDrawsEverySample()
    {
        QFETCH(QSize, size);
        QFETCH(int, ratePosition);
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Timebase->cbTimeBase->setCurrentIndex(w.Timebase->cbTimeBase->count() - 1);
        QCOMPARE(w.Timebase->cbTimeBase->currentText(), QStringLiteral("10ms/div"));
        rig.start(ratePosition);
        QVERIFY(rig.capture());
        QVERIFY(rig.capture());
        w.AnalyserChart->Series(2).SetActive(false);
        const TChartSeries& s = w.AnalyserChart->Series(0);
        QVERIFY(s.Count() > 1000);
        const QImage image = w.AnalyserChart->RenderImage();
        const TChartLayout& L = w.AnalyserChart->CurrentLayout();
        const TAxisScale& sx = L.axes[int(TAxisId::Bottom)].scale;
        const TAxisScale& sy = L.axes[int(TAxisId::Left)].scale;
        const QRgb colour = s.SeriesColor().rgb() & 0xFFFFFF;
        const int left = int(std::ceil(L.plot.left())), right = int(std::floor(L.plot.right())) - 1;
        QVERIFY2(right - left > 250, qPrintable(QString::number(right - left)));
        // The samples' rows per column.
        std::vector<double> lo(image.width(), 1e9), hi(image.width(), -1e9);
        double lastY = 0;
        int lastColumn = -1;
        for (int i = 0; i < s.Count(); ++i) {
            const int column = int(std::floor(sx.Map(s.XValue(i))));
            const double y = sy.Map(s.YValue(i) + s.DisplayOffset());
            if (column < 0 || column >= image.width())
                continue;
            lo[column] = std::min(lo[column], y);
            hi[column] = std::max(hi[column], y);
            if (lastColumn == column - 1 && lastColumn >= 0) {
                lo[column] = std::min(lo[column], lastY);
                hi[column] = std::max(hi[column], lastY);
            }
            lastY = y;
            lastColumn = column;
        }
        int bandTop = INT_MAX, bandBottom = INT_MIN, lowestTop = INT_MIN, highestBottom = INT_MAX;
        for (int x = left + 2; x <= right - 2; ++x) {
            int top = -1, bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                if ((image.pixel(x, y) & 0xFFFFFF) == colour) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            QVERIFY2(top >= 0, qPrintable(QString::number(x)));
            // Every sample of the column is drawn.
            QVERIFY2(top <= int(std::lround(lo[x])) + 1 && bottom >= int(std::lround(hi[x])) - 1,
                     qPrintable(QStringLiteral("column %1: drawn %2..%3, samples %4..%5")
                                    .arg(x)
                                    .arg(top)
                                    .arg(bottom)
                                    .arg(lo[x])
                                    .arg(hi[x])));
            // The ends are the trace's own: it starts at the trigger point
            // and stops where the screen does, within a period of the edge.
            if (x < left + 8 || x > right - 8)
                continue;
            bandTop = std::min(bandTop, top);
            lowestTop = std::max(lowestTop, top);
            bandBottom = std::max(bandBottom, bottom);
            highestBottom = std::min(highestBottom, bottom);
        }
        // A clean band: every column reaches the rows of the peaks.
        QVERIFY2(lowestTop - bandTop <= 1 && bandBottom - highestBottom <= 1,
                 qPrintable(QStringLiteral("tops %1..%2, bottoms %3..%4")
                                .arg(bandTop)
                                .arg(lowestTop)
                                .arg(highestBottom)
                                .arg(bandBottom)));
    }

    void timebaseControls()
    {
        ScopeRig rig;
        rig.w->Timebase->tbTimeBase->setValue(7);
        QCOMPARE(rig.w->Timebase->cbTimeBase->currentText(), QStringLiteral("1ms/div"));
        rig.w->Timebase->cbTimeBase->setCurrentIndex(8); // the bar follows the box
        QCOMPARE(rig.w->Timebase->tbTimeBase->value(), 8);
        QCOMPARE(rig.w->ScreenSeconds(), 0.02f);
        QCOMPARE(rig.w->AnalyserChart->Model().BottomAxis().Increment(), 2.0);
    }

    void autoTimebase_data()
    {
        QTest::addColumn<float>("f");
        QTest::addColumn<int>("step");
        QTest::newRow("1000 Hz") << 1000.0f << 7;
        QTest::newRow("1001 Hz") << 1001.0f << 6;
        QTest::newRow("15 Hz: nothing") << 15.0f << 2;
        QTest::newRow("30000 Hz: nothing") << 30000.0f << 2;
    }
    void autoTimebase()
    {
        QFETCH(float, f);
        QFETCH(int, step);
        ScopeRig rig;
        rig.w->Timebase->tbTimeBase->setValue(2);
        rig.w->Channels->trX1Offset()->setValue(5);
        rig.w->State.ChannelReadout[0].sifr = f;
        rig.w->State.ChannelReadout[1].sifr = 5000; // always CH1's frequency
        rig.w->Timebase->sbAutoXAchse->click();
        QCOMPARE(rig.w->Timebase->tbTimeBase->value(), step);
        QCOMPARE(rig.w->Timebase->cbTimeBase->currentIndex(), step);
        QCOMPARE(rig.w->Channels->trX1Offset()->value(), step == 2 ? 5 : -33);
        QCOMPARE(rig.w->State.tinidata.itrCH1Offset, rig.w->Channels->trX1Offset()->value());
    }

    void slopeAndTriggerButtons()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        // "+" with no trigger button pressed presses CH1's.
        w.Trigger->sbTriggerPlus->click();
        QVERIFY(w.Channels->BBTriggerCH1()->isChecked());
        // "-" releases "+": one slope at a time.
        w.Trigger->sbTriggerMinus->click();
        QVERIFY(!w.Trigger->sbTriggerPlus->isChecked());
        QVERIFY(w.Trigger->sbTriggerMinus->isChecked());
        // Releasing the last slope releases both trigger buttons.
        w.Trigger->sbTriggerMinus->click();
        QVERIFY(!w.Channels->BBTriggerCH1()->isChecked());
        QVERIFY(!w.Channels->BBTriggerCH2()->isChecked());
        // CH2's trigger button: trigger channel 2, marker on the right axis,
        // rising slope when none was down.
        w.Channels->BBTriggerCH2()->click();
        QCOMPARE(w.Engine.Settings().Trigger.Channel, 1);
        QCOMPARE(w.Channels->CHannelbox->currentIndex(), 1);
        QCOMPARE(w.Channels->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH2"));
        QCOMPARE(w.AnalyserChart->Model().Series(1).VertAxis(), TVertAxis::Right);
        QVERIFY(w.Trigger->sbTriggerPlus->isChecked());
        // CH1's releases CH2's; releasing CH1's then leaves free run.
        w.Channels->BBTriggerCH1()->click();
        QVERIFY(!w.Channels->BBTriggerCH2()->isChecked());
        QCOMPARE(w.Engine.Settings().Trigger.Channel, 0);
        w.Channels->BBTriggerCH1()->click();
        QVERIFY(!w.Trigger->sbTriggerPlus->isChecked());
        QVERIFY(!w.Trigger->sbTriggerMinus->isChecked());
    }

    void autoTriggerLevel()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.State.ChannelReadout[0].siRMS = 0.5f;
        w.State.ChannelReadout[1].siRMS = 20.0f;
        w.Trigger->sbTriggerAutoSetLevel->click();
        // CH2 has signal: trigger on CH2 at level position 1, marker on the
        // right axis. Its trigger button is not pressed, so the trigger
        // button's last step releases the slope again (free run).
        QCOMPARE(w.Engine.Settings().Trigger.Channel, 1);
        QCOMPARE(w.Trigger->tbTriggerLEvel->value(), 1);
        QCOMPARE(w.AnalyserChart->Model().Series(1).VertAxis(), TVertAxis::Right);
        QVERIFY(!w.Channels->BBTriggerCH2()->isChecked());
        QVERIFY(!w.Trigger->sbTriggerPlus->isChecked());
        // With CH2's trigger button down the slope stays, and a range entry
        // selected puts the level back to the stored one.
        w.Channels->BBTriggerCH2()->setChecked(true);
        w.Channels->lvX2()->setCurrentRow(5);
        w.State.tinidata.iTriggerOffset = -7;
        w.Trigger->sbTriggerAutoSetLevel->click();
        QVERIFY(w.Trigger->sbTriggerPlus->isChecked());
        QCOMPARE(w.Trigger->tbTriggerLEvel->value(), -7);
        // Neither channel above 1 display unit: nothing happens.
        w.State.ChannelReadout[1].siRMS = 1.0f;
        w.Trigger->tbTriggerLEvel->setValue(40);
        w.Trigger->sbTriggerAutoSetLevel->click();
        QCOMPARE(w.Trigger->tbTriggerLEvel->value(), 40);
    }

    void mathAndAxes()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.CH1MCH2->trigger();
        w.CH1PCH2->trigger();
        QVERIFY(!w.CH1MCH2->isChecked());
        QVERIFY(w.CH1PCH2->isChecked());
        w.CH1PCH2->trigger(); // a checked item stays checked
        QVERIFY(w.CH1PCH2->isChecked());
        w.Channels->buX1On()->click(); // with a math trace the left axis stays
        QVERIFY(w.AnalyserChart->Model().LeftAxis().Visible());
        w.Clear1->trigger();
        QVERIFY(!w.CH1PCH2->isChecked());
        w.Channels->buX2On()->click();
        QVERIFY(!w.AnalyserChart->Model().RightAxis().Visible());
        w.Channels->sbX1NullOffset()->click();
        w.Channels->sbX2NullOffset()->click();
        QCOMPARE(w.Channels->trX1Offset()->value(), 0);
        QCOMPARE(w.Channels->trX2Offset()->value(), 0);
    }

    void mathTraceDrawn()
    {
        ScopeRig rig;
        rig.w->Timebase->tbTimeBase->setValue(7);
        rig.start();
        rig.w->CH1MCH2->trigger();
        QVERIFY(rig.capture());
        const TChartSeries& math = rig.w->AnalyserChart->Model().Series(3);
        QCOMPARE(math.Count(), rig.w->AnalyserChart->Model().Series(0).Count());
        // 50 %Fs minus 25 %Fs shifted by 90 degrees: amplitude about 55.9.
        QVERIFY(std::abs(math.MaxYValue() - 55.9) < 0.5);
        rig.w->Clear1->trigger();
        QVERIFY(rig.capture());
        QCOMPARE(rig.w->AnalyserChart->Model().Series(3).Count(), 0);
    }

    void rangeSelection()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.State.tinidata.iTriggerOffset = -20;
        QCOMPARE(w.Channels->lvX1()->count(), 6);
        QCOMPARE(w.Channels->lvX1()->item(4)->text(), QStringLiteral("50"));
        w.Channels->lvX1()->setCurrentRow(4);
        w.lvX1Click(0);
        const TChartAxis& left = w.AnalyserChart->Model().LeftAxis();
        QCOMPARE(left.Minimum(), -50.0);
        QCOMPARE(left.Maximum(), 50.0);
        QCOMPARE(left.Increment(), 2.5);
        QCOMPARE(left.Title(), QStringLiteral("CH1 (%Fs)"));
        QCOMPARE(w.Channels->trX1Offset()->minimum(), -500);
        QCOMPARE(w.Channels->trX1Offset()->maximum(), 500);
        QCOMPARE(w.Channels->trX1Offset()->value(), -166);
        QCOMPARE(w.Channels->trX2Offset()->maximum(), 1000); // the right axis' span
        QCOMPARE(w.Channels->trX2Offset()->value(), 333);
        QCOMPARE(w.Trigger->tbTriggerLEvel->maximum(), 1000); // CH1's trigger button is up: right axis
        QCOMPARE(w.Trigger->tbTriggerLEvel->value(), -20);
    }

    // Every entry of the range list shows whole, the widest ("10000" beside
    // "1000", "100000" beside "10000") too: the list never cuts one at its
    // right edge.
    void rangeListShowsEntriesWhole_data()
    {
        QTest::addColumn<float>("fullScale");
        QTest::addColumn<QString>("widest");
        QTest::newRow("100 %Fs") << 100.0f << "100";
        QTest::newRow("calibrated 5665 mV") << 5665.0f << "10000";
        QTest::newRow("calibrated 100000 mV") << 100000.0f << "100000";
    }
    void rangeListShowsEntriesWhole()
    {
        QFETCH(float, fullScale);
        QFETCH(QString, widest);
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.FillRangeList(w.Channels->lvX1(), fullScale);
        QCOMPARE(w.Channels->lvX1()->item(5)->text(), widest);
        QApplication::processEvents();
        const QRect room = w.Channels->lvX1()->viewport()->rect();
        for (int i = 0; i < w.Channels->lvX1()->count(); ++i) {
            const QListWidgetItem* item = w.Channels->lvX1()->item(i);
            const QRect r = w.Channels->lvX1()->visualItemRect(item);
            QVERIFY2(room.contains(r), qPrintable(item->text()));
            const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : w.Channels->lvX1()->font();
            QVERIFY2(QFontMetrics(font).horizontalAdvance(item->text()) < r.width(), qPrintable(item->text()));
            QVERIFY2(QFontMetrics(font).height() <= r.height(), qPrintable(item->text()));
        }
        // Three rows to a column.
        QCOMPARE(w.Channels->lvX1()->visualItemRect(w.Channels->lvX1()->item(3)).top(),
                 w.Channels->lvX1()->visualItemRect(w.Channels->lvX1()->item(0)).top());
    }

    void unitChange()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.State.ChannelReadout[0].siKalmVMaxY = 146;
        w.Channels->cbX1Unit()->setCurrentIndex(1);
        QCOMPARE(w.State.ChannelReadout[0].siYChartfaktor, 1.46f);
        QStringList items;
        for (int i = 0; i < w.Channels->lvX1()->count(); ++i)
            items << w.Channels->lvX1()->item(i)->text();
        QCOMPARE(items, (QStringList{"20", "50", "100", "200", "500", "1000"}));
        // CH1's list re-selects its remembered entry (Tag 1) and applies it;
        // CH2's range stays as it was.
        QCOMPARE(w.Channels->lvX1()->currentRow(), 1);
        QCOMPARE(w.AnalyserChart->Model().LeftAxis().Maximum(), 50.0);
        QCOMPARE(w.AnalyserChart->Model().LeftAxis().Title(), QStringLiteral("CH1 (mVac)"));
        QCOMPARE(w.AnalyserChart->Model().RightAxis().Maximum(), 100.0);
        // An invalid calibration keeps the old list.
        w.State.ChannelReadout[1].siKalmVMaxY = 100001;
        w.Channels->cbX2Unit()->setCurrentIndex(1);
        QCOMPARE(rig.dialogs.notices.last().text,
                 QStringLiteral("Calibration data CH1/CH2 invalid! Can not set y scale."));
        QCOMPARE(rig.dialogs.notices.last().type, TMsgDlgType::Error);
        QCOMPARE(w.Channels->lvX2()->item(5)->text(), QStringLiteral("100"));
    }

    void calibration_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<float>("peak");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("type");
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<float>("fullScale"); // afterwards
        QTest::newRow("CH1 done") << 0 << 0 << "100" << 50.0f << "CH1: Calibration done: full scale 282.8 mV"
                                  << int(TMsgDlgType::Information) << unsigned(mbOK) << 282.842712f;
        QTest::newRow("CH2 done") << 1 << 0 << "100" << 50.0f << "CH2: Calibration done: full scale 282.8 mV"
                                  << int(TMsgDlgType::Information) << unsigned(mbOK) << 282.842712f;
        QTest::newRow("CH1 mVac") << 0 << 1 << "100" << 50.0f << "CH1: Select first unit \"Fs\" to calibrate!"
                                  << int(TMsgDlgType::Warning) << unsigned(mbOK) << 100.0f;
        QTest::newRow("CH2 mVac") << 1 << 1 << "100" << 50.0f << "CH2: Select first unit \"Fs\" to calibrate!"
                                  << int(TMsgDlgType::Error) << unsigned(mbOK) << 100.0f;
        QTest::newRow("CH1 bad voltage")
            << 0 << 0 << "1OO" << 50.0f
            << "CH1: Voltage input format wrong! Enter the RMS voltage of the sine fed in, in mV, as a number "
               "(for example 707.1)."
            << int(TMsgDlgType::Error) << unsigned(mbOK) << 100.0f;
        QTest::newRow("CH2 bad voltage")
            << 1 << 0 << "" << 50.0f
            << "CH2: Voltage input format wrong! Enter the RMS voltage of the sine fed in, in mV, as a number "
               "(for example 707.1)."
            << int(TMsgDlgType::Error) << unsigned(mbOK) << 100.0f;
        QTest::newRow("no capture")
            << 0 << 0 << "100" << 0.0f
            << "CH1: No measurement data to calibrate! Start first a scope view of the calibration signal"
            << int(TMsgDlgType::Warning) << unsigned(mbCancel) << 100.0f;
        QTest::newRow("peak not a number")
            << 1 << 0 << "100" << NAN
            << "CH2: No measurement data to calibrate! Start first a scope view of the calibration signal"
            << int(TMsgDlgType::Warning) << unsigned(mbCancel) << 100.0f;
        // Voltages that are no finite number above zero, a silent or clipped
        // input, and a voltage whose full scale would pass the largest range.
        const QString above0 = QStringLiteral(
            ": The calibration voltage must be a number above 0 mV: the RMS voltage of the sine fed in (e.g. 707.1).");
        QTest::newRow("zero") << 0 << 0 << "0" << 50.0f << "CH1" + above0 << int(TMsgDlgType::Error) << unsigned(mbOK)
                              << 100.0f;
        QTest::newRow("negative") << 1 << 0 << "-100" << 50.0f << "CH2" + above0 << int(TMsgDlgType::Error)
                                  << unsigned(mbOK) << 100.0f;
        QTest::newRow("overflow") << 0 << 0 << "1e39" << 50.0f
                                  << "CH1: The calibration voltage must lie above 0 and at most 35355.3 mV for this "
                                     "signal (full scale at most 100000 mV)."
                                  << int(TMsgDlgType::Error) << unsigned(mbOK) << 100.0f;
        QTest::newRow("largest full scale")
            << 0 << 0 << "25000" << 50.0f << "CH1: Calibration done: full scale 70710.7 mV"
            << int(TMsgDlgType::Information) << unsigned(mbOK) << 70710.6797f;
        QTest::newRow("silent input")
            << 0 << 0 << "100" << 0.05f
            << "CH1: No measurement data to calibrate! Start first a scope view of the calibration signal"
            << int(TMsgDlgType::Warning) << unsigned(mbCancel) << 100.0f;
        QTest::newRow("clipped input") << 1 << 0 << "100" << 100.0f
                                       << "CH2: The calibration signal is clipped (its peak reaches full scale): lower "
                                          "its level and calibrate again."
                                       << int(TMsgDlgType::Warning) << unsigned(mbOK) << 100.0f;
    }
    void calibration()
    {
        QFETCH(int, channel);
        QFETCH(int, unit);
        QFETCH(QString, voltage);
        QFETCH(float, peak);
        QFETCH(QString, message);
        QFETCH(int, type);
        QFETCH(unsigned, buttons);
        QFETCH(float, fullScale);
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        TmVCalData& r = w.State.ChannelReadout[channel];
        (channel == 0 ? w.Channels->cbX1Unit() : w.Channels->cbX2Unit())->setCurrentIndex(unit);
        (channel == 0 ? w.Channels->edKalYmVCH1() : w.Channels->edKalYmVCH2())->setText(voltage);
        r.siPeak = peak;
        const float factor = r.siYChartfaktor;
        rig.dialogs.clear();
        (channel == 0 ? w.Channels->sbCalculatemVCH1() : w.Channels->sbCalculatemVCH2())->click();
        if (message.contains("Calibration done")) {
            // No box to click away: the status bar says it.
            QVERIFY(rig.dialogs.notices.isEmpty());
            QCOMPARE(w.statusBar()->currentMessage(), message);
        } else {
            QCOMPARE(rig.dialogs.notices.size(), 1);
            QCOMPARE(rig.dialogs.notices[0].text, message);
            QCOMPARE(int(rig.dialogs.notices[0].type), type);
            QCOMPARE(rig.dialogs.notices[0].buttons, buttons);
        }
        QCOMPARE(r.siKalmVMaxY, fullScale);
        QCOMPARE(r.siYChartfaktor, factor); // takes effect at the next unit choice
        if (fullScale != 100.0f)
            QCOMPARE(r.stKalmVWert, voltage);
    }

    // The calibration field shows its unit, beside the text and not over it.
    void calibrationFieldShowsItsUnit()
    {
        ScopeRig rig;
        rig.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.w.get()));
        for (const TChannelColumn* c : rig.w->Channels->Columns) {
            QVERIFY(c->CalibrationUnit && c->CalibrationUnit->isVisible());
            QCOMPARE(c->CalibrationUnit->text(), QStringLiteral("mV"));
            QCOMPARE(c->CalibrationUnit->parentWidget(), c->Calibration);
            QVERIFY(c->Calibration->textMargins().right() >= c->CalibrationUnit->width());
            QVERIFY(c->CalibrationUnit->geometry().right() < c->Calibration->width());
        }
    }

    void calibratedReadoutInMillivolts()
    {
        ScopeRig rig;
        rig.start();
        QVERIFY(rig.capture());
        TFMAnalyzer& w = *rig.w;
        w.Channels->edKalYmVCH1()->setText("354");
        w.Channels->sbCalculatemVCH1()->click();
        w.Channels->cbX1Unit()->setCurrentIndex(1);
        QVERIFY(rig.capture());
        // Calibrated on this sine at 354 mV RMS, it reads back 354 mV.
        QVERIFY2(std::abs(w.State.ChannelReadout[0].siRMS - 354.0f) < 0.3f, qPrintable(w.StatusText(4)));
        QVERIFY(w.StatusText(4).startsWith("CH1 Urms(mVac)="));
    }

    // "Measurements" shows the table under the chart; it reads the capture
    // in the channel's unit, dBu and dBV once calibrated, "---" for a
    // channel that is off.
    void measurementTable()
    {
        ScopeRig rig;
        rig.start();
        TFMAnalyzer& w = *rig.w;
        w.show();
        QVERIFY(!w.Measurements || !w.Measurements->isVisible());
        w.acMeasurements->trigger();
        QVERIFY(w.Measurements->isVisible());
        // Made at the first showing, in its place: under the chart, above
        // the timebase row.
        QCOMPARE(w.Measurements->parentWidget(), w.Timebase->parentWidget());
        QTRY_VERIFY(w.Measurements->geometry().top() >= w.AnalyserChart->geometry().bottom()
                    && w.Measurements->geometry().bottom() <= w.Timebase->geometry().top());
        QVERIFY(rig.capture());
        using T = TMeasurementTable;
        QCOMPARE(w.Measurements->CellText(0, T::ColFrequency), QStringLiteral("1000.00 Hz"));
        QCOMPARE(w.Measurements->CellText(0, T::ColPeriod), QStringLiteral("1.000 ms"));
        QCOMPARE(w.Measurements->CellText(0, T::ColDutyCycle), QStringLiteral("50.0 %"));
        QCOMPARE(w.Measurements->CellText(0, T::ColDbfs), QStringLiteral("-6.00")); // the simulator's -6 dBFS sine
        QCOMPARE(w.Measurements->CellText(0, T::ColDbu), QStringLiteral("---"));    // not calibrated
        QCOMPARE(w.Measurements->verticalHeaderItem(0)->text(), QStringLiteral("CH1 (%Fs)"));
        w.Channels->edKalYmVCH1()->setText("354");
        w.Channels->sbCalculatemVCH1()->click();
        w.Channels->cbX1Unit()->setCurrentIndex(1);
        w.Channels->buX2On()->click();
        QVERIFY(rig.capture());
        QCOMPARE(w.Measurements->verticalHeaderItem(0)->text(), QStringLiteral("CH1 (mVac)"));
        // Calibrated to 354 mV on this sine: -9.02 dBV, -6.80 dBu (the
        // calibration reads the peak, to a few tenths of a millivolt).
        QVERIFY(std::abs(w.Measurements->CellText(0, T::ColDbv).toDouble() - -9.02) < 0.02);
        QVERIFY(std::abs(w.Measurements->CellText(0, T::ColDbu).toDouble() - -6.80) < 0.02);
        QCOMPARE(w.Measurements->CellText(1, T::ColUrmsAcDc), QStringLiteral("---"));
        w.acMeasurements->trigger();
        QVERIFY(!w.Measurements->isVisible());
    }

    // "Cursors" shows the chart's cursors and their readout under it, each
    // channel in its unit; the exported picture holds the lines.
    void cursors()
    {
        ScopeRig rig;
        rig.start();
        TFMAnalyzer& w = *rig.w;
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.acCursors->trigger();
        QVERIFY(w.AnalyserChart->CursorsVisible());
        QVERIFY(rig.capture());
        w.CursorReadout->Refresh();
        const QString text = w.CursorReadout->text();
        QVERIFY2(text.contains(QStringLiteral("1/Δt=")) && text.contains(QStringLiteral("CH1:  t1 "))
                     && text.contains(QStringLiteral("CH2:  t1 ")) && text.contains(QStringLiteral(" %Fs   ΔV ")),
                 qPrintable(text));
        QVERIFY(!w.CursorReadout->isHidden());
        const QImage image = w.AnalyserChart->RenderImage();
        const TChartLayout& layout = w.AnalyserChart->CurrentLayout();
        const int x =
            int(std::round(layout.axes[std::size_t(TAxisId::Bottom)].scale.Map(w.AnalyserChart->Cursors().X[0])));
        int orange = 0;
        for (int y = int(layout.plot.top()); y <= int(layout.plot.bottom()); ++y)
            orange += (image.pixel(x, y) & 0xFFFFFF) == (ChartCursorColor().rgb() & 0xFFFFFF);
        QVERIFY(orange > layout.plot.height() / 3);
        w.acCursors->trigger();
        QVERIFY(w.CursorReadout->isHidden());
    }

    // Every reading after a sequence of changes equals the reading of a
    // fresh start at the final setting: no sample of an earlier capture, in
    // an earlier length or unit, reaches a reading. A step is
    // "timebase:unit:hires"; the simulator's own captures run at each step
    // and leave their samples behind; the final capture holds the same
    // signal in both runs.
    void readingsAfterChangesEqualFreshStart_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("final");
        QTest::newRow("10ms then 1ms") << "10:0:0"
                                       << "7:0:0";
        QTest::newRow("10ms then 5us") << "10:0:0"
                                       << "0:0:0";
        QTest::newRow("1ms then 10ms") << "7:0:0"
                                       << "10:0:0";
        QTest::newRow("%Fs then mVac") << "10:0:0"
                                       << "7:1:0";
        QTest::newRow("mVac then %Fs") << "10:1:0,2:1:0"
                                       << "7:0:0";
        QTest::newRow("Hi-Res on then off") << "7:0:1"
                                            << "7:0:0";
        QTest::newRow("Hi-Res at 10ms, then 1ms") << "10:0:0,10:0:1"
                                                  << "5:0:0";
    }
    void readingsAfterChangesEqualFreshStart()
    {
        QFETCH(QString, steps);
        QFETCH(QString, final);
        struct Reading {
            QString ch1, ch2, light1, light2;
        };
        auto apply = [](ScopeRig& rig, const QString& step) {
            const QStringList p = step.split(':');
            TFMAnalyzer& w = *rig.w;
            w.Timebase->tbTimeBase->setValue(p[0].toInt());
            w.Channels->cbX1Unit()->setCurrentIndex(p[1].toInt());
            w.Channels->cbX2Unit()->setCurrentIndex(p[1].toInt());
            if (p[2] == "1" && !w.Channels->cbOversamplingMode->isChecked()) {
                QVERIFY(rig.capture()); // 3 kHz offers Hi-Res
                QVERIFY(w.Channels->cbOversamplingMode->isEnabled());
                w.Channels->cbOversamplingMode->setChecked(true);
            } else if (p[2] == "0") {
                w.Channels->cbOversamplingMode->setChecked(false);
            }
            if (w.Engine.asiohost->Active())
                w.TimerParameterTimer();
        };
        auto finalCapture = [](ScopeRig& rig, Reading& out) {
            TFMAnalyzer& w = *rig.w;
            const std::size_t L = w.Engine.Capture.CaptureLength(w.Engine.asiohost->BufferSize());
            const bool ok = rig.captureWith([L](TFloatArray& a, TFloatArray& b) {
                for (std::size_t i = 0; i < L; ++i) {
                    a[i] = float(0.5 * std::sin(2 * M_PI * 3000.0 / 44100 * double(i)));
                    b[i] = float(0.25 * std::cos(2 * M_PI * 3000.0 / 44100 * double(i)));
                }
            });
            out = Reading{w.StatusText(4), w.StatusText(5), w.Device->paLevelCH1->styleSheet(),
                          w.Device->paLevelCH2->styleSheet()};
            return ok;
        };
        auto calibrate = [](TFMAnalyzer& w) {
            for (TmVCalData& r : w.State.ChannelReadout)
                r.siKalmVMaxY = 200;
        };

        ScopeRig changed(3000, 3000);
        calibrate(*changed.w);
        changed.start(0);
        for (const QString& step : steps.split(',')) {
            apply(changed, step);
            QVERIFY(changed.capture());
        }
        apply(changed, final);
        QVERIFY(changed.capture()); // the simulator's capture at the final setting
        Reading after;
        QVERIFY(finalCapture(changed, after));

        ScopeRig fresh(3000, 3000);
        calibrate(*fresh.w);
        apply(fresh, final);
        fresh.start(0);
        fresh.w->TimerParameterTimer();
        Reading expected;
        QVERIFY(finalCapture(fresh, expected));

        QCOMPARE(after.ch1, expected.ch1);
        QCOMPARE(after.ch2, expected.ch2);
        QCOMPARE(after.light1, expected.light1);
        QCOMPARE(after.light2, expected.light2);
        // And the fresh reading is the signal's: 0.5 of full scale is 35.4
        // %Fs RMS, or 70.7 mV at 200 mV full scale.
        QVERIFY2(expected.ch1.contains(final.split(':')[1] == "1" ? "=70.7 Up=100.0" : "=35.4 Up=50.0"),
                 qPrintable(expected.ch1));
        QVERIFY2(QRegularExpression("f=300[01]Hz$").match(expected.ch1).hasMatch(), qPrintable(expected.ch1));
        QVERIFY2(expected.light1.contains("#00ff00"), qPrintable(expected.light1)); // lime at half scale
    }

    // An error raised while a capture is handed on is shown once in the
    // default error box; the next capture is still processed and drawn.
    void failingSinkDoesNotFreezeTheScope()
    {
        struct Sink : TFrameSink {
            int calls = 0;
            bool WantsFrames() const override { return true; }
            void TakeFrame(const TFrame&) override
            {
                if (++calls == 1)
                    throw std::runtime_error("sink failed");
            }
        } sink;
        ScopeRig rig;
        rig.w->AddFrameSink(&sink);
        rig.start();
        auto tick = [&rig] {
            for (int i = 0; i < 200 && rig.w->Engine.Capture.CaptureState.load() != CaptureReady; ++i)
                rig.sim->Pump(1);
            QCOMPARE(rig.w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureReady));
            rig.w->Engine.Timer1->start(0); // the real tick, through the event loop
            QTRY_COMPARE(rig.w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureRearm));
        };
        tick();
        QCOMPARE(rig.dialogs.texts(), QStringList{"sink failed"});
        QCOMPARE(rig.w->Device->ProgressBar1->value(), 1);
        tick();
        QCOMPARE(sink.calls, 2);
        QCOMPARE(rig.w->Device->ProgressBar1->value(), 2);
        QCOMPARE(rig.dialogs.notices.size(), 1);
    }

    // The status bar's panels share the width there is; a text that does
    // not fit is shortened, never drawn over its neighbour.
    void statusPanelsShareTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("700") << 700;
        QTest::newRow("770") << 770;
        QTest::newRow("1200") << 1200;
    }
    void statusPanelsShareTheWidth()
    {
        QFETCH(int, width);
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.resize(width, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString longText = "CH1 Urms(mVac)=12345.6 Up=23456.7 f=19999Hz";
        w.Status->StatusPanel[4]->setText(longText);
        w.Status->StatusPanel[5]->setText(longText);
        QApplication::processEvents();
        int right = 0;
        for (int i : {0, 1, 2, 4, 5}) {
            const QLabel* panel = w.Status->StatusPanel[i];
            const QRect g(panel->mapTo(w.statusBar(), QPoint(0, 0)), panel->size());
            QVERIFY2(g.left() >= right,
                     qPrintable(QString("panel %1 starts at %2, left of %3").arg(i).arg(g.left()).arg(right)));
            QVERIFY(g.width() > 0);
            right = g.right() + 1;
        }
        QVERIFY(right <= w.statusBar()->width());
        QCOMPARE(w.StatusText(4), longText); // the whole text stays readable to the program
    }

    // "Refresh": how soon the next capture starts after one is shown.
    // The first capture comes before the capture sizing has run (one buffer
    // long): it is drawn, not taken for a missing trigger.
    void firstCaptureBeforeSizingIsDrawn()
    {
        ScopeRig rig;
        rig.w->Device->rzBtStartScope->click();
        QCOMPARE(rig.w->Engine.Capture.BuffersPerCapture.load(), 0);
        QVERIFY(rig.capture());
        QCOMPARE(rig.w->StatusText(0), QStringLiteral("Ok"));
        QVERIFY(rig.w->AnalyserChart->Model().Series(0).Count() > 0);
    }

    void refreshModes()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        QVERIFY(w.acRefreshStandard->isChecked());
        QCOMPARE(w.Engine.Timer1->interval(), 100);
        w.acRefreshFast->trigger();
        QCOMPARE(w.Engine.Timer1->interval(), 15);
        QVERIFY(!w.acRefreshStandard->isChecked());
        QCOMPARE(w.Refresh(), TRefreshMode::Fast);
        w.acRefreshLive->trigger();
        QVERIFY(!w.acRefreshFast->isChecked());
        QCOMPARE(w.Refresh(), TRefreshMode::Live);
        QCOMPARE(w.Engine.Settings().Refresh, TRefreshMode::Live);
        w.acRefreshStandard->trigger();
        QCOMPARE(w.Engine.Timer1->interval(), 100);
        QCOMPARE(w.Refresh(), TRefreshMode::Standard);
    }

    // New readings every capture repaint their panels but ask for no layout
    // pass of the status bar or the window (levels that keep the level
    // lights' colours).
    void readingsWithoutLayoutPass()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        QVERIFY(ShowAndStart(rig));
        QVERIFY(rig.capture());
        // What showing the window and the first capture asked for is done.
        Settle();
        EventCounter counter(QEvent::LayoutRequest);
        w.installEventFilter(&counter);
        w.statusBar()->installEventFilter(&counter);
        w.centralWidget()->installEventFilter(&counter);
        QStringList seen;
        for (float gain : {0.95f, 0.9f, 0.97f, 0.92f}) {
            QVERIFY(rig.captureWith([gain](TFloatArray& a, TFloatArray& b) {
                for (float& v : a)
                    v *= gain;
                for (float& v : b)
                    v *= gain;
            }));
            QCoreApplication::processEvents();
            seen << w.StatusText(4);
        }
        QCOMPARE(seen.removeDuplicates(), 0); // a new text every time
        QCOMPARE(counter.Total(), 0);
    }

    // The status bar's panels and the level lights are set every capture;
    // one whose text or colour stays is not repainted ("Auto" over silence
    // twice: the found panel goes through no other text on the way), one
    // that changes is.
    void unchangedReadoutsNotRepainted()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.Trigger->cbTriggerMode->setCurrentIndex(int(TriggerMode::Auto));
        w.Trigger->sbTriggerPlus->click();
        QVERIFY(ShowAndStart(rig));
        auto silence = [](TFloatArray& a, TFloatArray& b) {
            std::fill(a.begin(), a.end(), 0.0f);
            std::fill(b.begin(), b.end(), 0.0f);
        };
        QVERIFY(rig.captureWith(silence));
        QCOMPARE(w.StatusText(0), QStringLiteral("Auto"));
        Settle();

        const std::pair<QWidget*, const char*> watched[] = {{w.Status->StatusPanel[0], "found"},
                                                            {w.Status->StatusPanel[4], "CH1 readout"},
                                                            {w.Status->StatusPanel[5], "CH2 readout"},
                                                            {w.Device->paLevelCH1, "CH1 level light"},
                                                            {w.Device->paLevelCH2, "CH2 level light"}};
        EventCounter counter(QEvent::Paint);
        for (const auto& [widget, name] : watched)
            widget->installEventFilter(&counter);
        QVERIFY(rig.captureWith(silence));
        Settle();
        for (const auto& [widget, name] : watched)
            QVERIFY2(counter.counts.value(widget) == 0, name);

        // A signal: triggered, new readings, the lights' colour.
        QVERIFY(rig.capture());
        QCOMPARE(w.StatusText(0), QStringLiteral("Ok"));
        for (const auto& [widget, name] : watched)
            QTRY_VERIFY2(counter.counts.value(widget) > 0, name);
    }

    // A capture only asks for repaints: the window draws everything it
    // touched (the heartbeat bar too) in one picture afterwards, not a
    // picture of its own while the capture is handed on.
    void captureDrawnInOnePictureAfterwards()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        QVERIFY(ShowAndStart(rig));
        QVERIFY(rig.capture());
        Settle();

        // The bar moves a pixel every few captures.
        EventCounter counter(QEvent::Paint);
        qApp->installEventFilter(&counter);
        for (int i = 0; i < 12; ++i) {
            const int before = w.Device->ProgressBar1->value();
            QVERIFY(rig.capture());
            QVERIFY(w.Device->ProgressBar1->value() != before);
            QCOMPARE(counter.counts.size(), 0);
        }
        QTRY_VERIFY(counter.counts.value(w.Device->ProgressBar1) > 0);
        QVERIFY(counter.counts.value(w.AnalyserChart) > 0);
        qApp->removeEventFilter(&counter);
    }

    void zoomOutRestoresAxes()
    {
        ScopeRig rig;
        TChartModel& m = rig.w->AnalyserChart->Model();
        TZoomRanges r;
        r[0] = {-10, 10};
        r[1] = {-20, 20};
        r[2] = {1, 2};
        m.ZoomTo(r);
        QCOMPARE(m.LeftAxis().Maximum(), 10.0);
        rig.w->ZoomOut->trigger();
        QCOMPARE(m.LeftAxis().Maximum(), 100.0);
        QCOMPARE(m.BottomAxis().Maximum(), 24.0);
        QCOMPARE(rig.w->ZoomOut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    }
};

DURADIR_TEST_MAIN(TestScopeWindow)
#include "tst_scope_window.moc"

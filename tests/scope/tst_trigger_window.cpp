// The trigger column's modes and Autoset on the scope window, driven by a
// simulator pumped buffer by buffer: what the chart, the status bar and the
// controls show.

#include "chart/tchart.h"
#include "scoperig.h"
#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

void Silence(TFloatArray& ch1, TFloatArray& ch2)
{
    std::fill(ch1.begin(), ch1.end(), 0.0f);
    std::fill(ch2.begin(), ch2.end(), 0.0f);
}

void SilenceCh2(TFloatArray&, TFloatArray& ch2)
{
    std::fill(ch2.begin(), ch2.end(), 0.0f);
}

// Every point of a series, drawn at its offset, lies within the axis.
bool OnChart(const TChartSeries& s, const TChartAxis& axis)
{
    const std::vector<double> y = s.YValues();
    if (y.empty())
        return false;
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    return *lo + s.DisplayOffset() >= axis.Minimum() && *hi + s.DisplayOffset() <= axis.Maximum();
}

} // namespace

class TestTriggerWindow : public QObject {
    Q_OBJECT
private slots:
    // "Autoset" from the button, the menu entry and its key: the timebase,
    // the trigger and both traces whole on the chart.
    void autoset_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("button") << 0;
        QTest::newRow("menu") << 1;
        QTest::newRow("Ctrl+A") << 2;
    }
    void autoset()
    {
        QFETCH(int, way);
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.Timebase->tbTimeBase->setValue(3);
        rig.start();
        QVERIFY(rig.capture());
        QCOMPARE(w.acAutoset->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        if (way == 0) {
            w.Timebase->sbAutoset->click();
        } else if (way == 1) {
            w.acAutoset->trigger();
        } else {
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
        }
        QCOMPARE(w.Timebase->cbTimeBase->currentText(), QStringLiteral("200us/div"));
        QVERIFY(w.Trigger->sbTriggerPlus->isChecked());
        QVERIFY(w.Channels->BBTriggerCH1()->isChecked());
        w.TimerParameterTimer();
        QVERIFY(rig.capture());
        QCOMPARE(w.StatusText(0), QStringLiteral("Ok"));
        TChartModel& m = w.AnalyserChart->Model();
        QVERIFY(OnChart(m.Series(0), m.LeftAxis()));
        QVERIFY(OnChart(m.Series(2), m.RightAxis()));
        // CH1 above CH2.
        QVERIFY(m.Series(0).DisplayOffset() > 0 && m.Series(2).DisplayOffset() < 0);
    }

    // A silent channel keeps its range and offset, and the status bar says
    // so; with both silent nothing changes.
    void autosetSilent()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.Timebase->tbTimeBase->setValue(3);
        rig.start();
        QVERIFY(rig.captureWith(Silence));
        QVERIFY(!w.AutosetClick());
        QVERIFY(w.statusBar()->currentMessage().contains(QStringLiteral("no signal")));
        QCOMPARE(w.Timebase->cbTimeBase->currentIndex(), 3);

        QVERIFY(rig.captureWith(SilenceCh2));
        const int offset2 = w.Channels->trX2Offset()->value();
        const int row2 = w.Channels->lvX2()->currentRow();
        QVERIFY(w.AutosetClick());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Autoset: CH2 has no signal and stays as it was."));
        QCOMPARE(w.Channels->trX2Offset()->value(), offset2);
        QCOMPARE(w.Channels->lvX2()->currentRow(), row2);
        QCOMPARE(w.Timebase->cbTimeBase->currentText(), QStringLiteral("200us/div"));
        // CH1 alone: centred.
        QCOMPARE(w.Channels->trX1Offset()->value(), 0);
    }

    // "Auto" over silence draws the silent input and says "Auto"; "Normal"
    // keeps the last triggered screen.
    void autoMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("Auto") << int(TriggerMode::Auto);
        QTest::newRow("Normal") << int(TriggerMode::Normal);
    }
    void autoMode()
    {
        QFETCH(int, mode);
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.Timebase->tbTimeBase->setValue(7);
        w.Trigger->cbTriggerMode->setCurrentIndex(mode);
        w.Trigger->sbTriggerPlus->click();
        rig.start();
        QVERIFY(rig.capture());
        QCOMPARE(w.StatusText(0), QStringLiteral("Ok"));
        TChartModel& m = w.AnalyserChart->Model();
        const std::vector<double> triggered = m.Series(0).YValues();
        QVERIFY(rig.captureWith(Silence));
        const std::vector<double> now = m.Series(0).YValues();
        if (TriggerMode(mode) == TriggerMode::Auto) {
            QCOMPARE(w.StatusText(0), QStringLiteral("Auto"));
            QVERIFY(w.Trigger->paTriggerOk->styleSheet().contains("#ffff00"));
            QVERIFY(!now.empty());
            QVERIFY(std::all_of(now.begin(), now.end(), [](double y) { return y == 0.0; }));
        } else {
            QCOMPARE(w.StatusText(0), QStringLiteral("Signal/Trigger!"));
            QCOMPARE(now, triggered);
        }
        QVERIFY(rig.capture());
        QCOMPARE(w.StatusText(0), QStringLiteral("Ok"));
    }

    // "Single" keeps its screen and readings; "Arm" takes the next one.
    void single()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.Timebase->tbTimeBase->setValue(7);
        w.Trigger->sbTriggerPlus->click();
        w.Trigger->cbTriggerMode->setCurrentIndex(int(TriggerMode::Single));
        rig.start();
        QVERIFY(rig.capture());
        QCOMPARE(w.StatusText(0), QStringLiteral("Stop (Single)"));
        TChartModel& m = w.AnalyserChart->Model();
        const std::vector<double> kept = m.Series(0).YValues();
        const QString readout = w.StatusText(4);
        QVERIFY(rig.captureWith(Silence));
        QCOMPARE(m.Series(0).YValues(), kept);
        QCOMPARE(w.StatusText(4), readout);
        w.Trigger->sbTriggerArm->click();
        QCOMPARE(w.StatusText(0), QStringLiteral("Armed"));
        QVERIFY(rig.captureWith(Silence)); // waits over silence
        QCOMPARE(w.StatusText(0), QStringLiteral("Signal/Trigger!"));
        QVERIFY(rig.capture());
        QCOMPARE(w.StatusText(0), QStringLiteral("Stop (Single)"));
        // "Arm" in another mode chooses "Single".
        w.Trigger->cbTriggerMode->setCurrentIndex(int(TriggerMode::Normal));
        w.Trigger->sbTriggerArm->click();
        QCOMPARE(w.Trigger->cbTriggerMode->currentIndex(), int(TriggerMode::Single));
        QCOMPARE(w.Engine.Settings().Trigger.Mode, TriggerMode::Single);
    }

    // "dBFS" gives the readouts in dB against full scale; the trace and its
    // axis stay linear in %Fs. Silence reads "---".
    void dbfsReadouts()
    {
        ScopeRig rig;
        TFMAnalyzer& w = *rig.w;
        w.Timebase->tbTimeBase->setValue(7);
        w.Channels->cbX1Unit()->setCurrentIndex(2);
        QCOMPARE(w.Channels->cbX1Unit()->currentText(), QStringLiteral("dBFS"));
        rig.start();
        QVERIFY(rig.capture());
        // -6 dBFS: Up 50.1 %Fs, Urms 35.4 %Fs.
        QVERIFY2(QRegularExpression(R"(^CH1 Urms\(dBFS\)=-6\.0 Up=-6\.0 CF=1\.41 f=1000Hz$)").match(w.StatusText(4)).hasMatch(),
                 qPrintable(w.StatusText(4)));
        QVERIFY(w.StatusText(5).startsWith(QStringLiteral("CH2 Urms(%Fs)=17.")));
        TChartModel& m = w.AnalyserChart->Model();
        QCOMPARE(m.LeftAxis().Title(), QStringLiteral("CH1 (%Fs)"));
        const std::vector<double> y = m.Series(0).YValues();
        QVERIFY(std::fabs(*std::max_element(y.begin(), y.end()) - 50.1) < 0.1);
        QVERIFY(rig.captureWith(Silence));
        QVERIFY2(w.StatusText(4).startsWith(QStringLiteral("CH1 Urms(dBFS)=--- Up=---")), qPrintable(w.StatusText(4)));
    }

    // The column's boxes reach the engine's settings, and stored values
    // take the nearest entry.
    void columnSettings()
    {
        ScopeRig rig;
        TTriggerColumn& t = *rig.w->Trigger;
        t.cbTriggerPosition->setCurrentIndex(2);
        t.cbTriggerHysteresis->setCurrentIndex(1);
        t.cbTriggerHoldoff->setCurrentIndex(3);
        const TTriggerSettings& s = rig.w->Engine.Settings().Trigger;
        QCOMPARE(s.PreTriggerPercent, 50);
        QVERIFY(s.HysteresisFs < 0);
        QCOMPARE(s.HoldoffMs, 1.0f);
        t.SetPreTrigger(85);
        QCOMPARE(t.PreTrigger(), 90);
        t.SetHysteresis(1.8f);
        QCOMPARE(t.Hysteresis(), 2.0f);
        t.SetHysteresis(-7.0f);
        QVERIFY(t.Hysteresis() < 0);
        t.SetHoldoff(1e9f);
        QCOMPARE(t.Holdoff(), 20.0f);
        t.SetMode(7);
        QCOMPARE(t.Mode(), int(TriggerMode::Normal));
    }
};

DURADIR_TEST_MAIN(TestTriggerWindow)
#include "tst_trigger_window.moc"

// The XY window and the yt logger in the program: opened by their shortcuts
// (also while an editable box has the focus), fed by the scope on the signal
// simulator (CH1 -6 dBFS, CH2 -12 dBFS 90 degrees behind, 1 kHz).

#include "acquisition/signalsimulator.h"
#include "chart/chartpainter.h"
#include "chart/tchart.h"
#include "core/language.h"
#include "dialogrecorder.h"
#include "modules/fft_f.h"
#include "modules/phase_f.h"
#include "modules/yt_f.h"
#include "programrig.h"
#include "shell/startup.h"
#include "core/uitext.h"
#include "testmain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QStatusBar>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

struct WiredRig : ProgramRig<> {
    Tphase* xy = windows.Find<Tphase>();
    Tyt* yt = windows.Find<Tyt>();

    // The simulator's own signals (noise included).
    WiredRig()
        : ProgramRig([](TSimulatorSettings& s) { s.NoiseDb = DefaultSimulatorSettings(2).NoiseDb; })
    {
    }

    void start() { QVERIFY(ProgramRig::start(windows->Device->cbSampletate->currentIndex())); }

    // The main window shown and active, the focus in the trigger channel's
    // editable box (where it is after the start).
    void focusEditableBox()
    {
        windows->show();
        windows->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(windows.Main.get()));
        windows->Channels->CHannelbox->setFocus();
        QTRY_VERIFY(windows->Channels->CHannelbox->hasFocus());
    }
};

const double PeakCH1 = 100 * std::pow(10.0, -6.0 / 20); // %Fs
const double PeakCH2 = 100 * std::pow(10.0, -12.0 / 20);

} // namespace

class TestXYYTWiring : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit()); }

    void windowsMade()
    {
        WiredRig rig;
        QVERIFY(rig.xy && rig.yt);
        QVERIFY(!rig.xy->isVisible() && !rig.yt->isVisible());
        QVERIFY(rig.windows->acXY->isEnabled() && rig.windows->acYT->isEnabled());
        QCOMPARE(rig.yt->Journal().Path(), config_.filePath("Duradir/yt-journal.csv"));
    }

    // The FFT, XY and yt windows at the size they first open at (the
    // settings' defaults), fed by the scope: every chart shows its title and
    // its axis titles whole (no ellipsis needed) and its bottom axis' labels,
    // the last one too, inside the chart.
    void modulesOpenWhole()
    {
        WiredRig rig;
        Tfftt* fft = rig.windows.Find<Tfftt>();
        QVERIFY(fft);
        rig.windows->show();
        rig.windows->acFFT->trigger();
        rig.windows->acXY->trigger();
        rig.windows->acYT->trigger();
        rig.start();
        QVERIFY(rig.capture());
        QVERIFY(rig.capture());
        rig.yt->sbytCh2Active->click();
        rig.yt->sbYTStart->click();
        for (int i = 0; i < 20; ++i)
            rig.yt->tiZeitbasisTimer();
        rig.yt->sbYTStart->click();
        QVERIFY(QTest::qWaitForWindowExposed(fft) && QTest::qWaitForWindowExposed(rig.xy)
                && QTest::qWaitForWindowExposed(rig.yt));
        QApplication::processEvents();
        const QFontMetricsF fm(ChartLabelFont());
        int checked = 0;
        for (TChart* chart : {fft->ChartFFT, rig.xy->ChartPhase, rig.yt->ChartYT}) {
            const QString name = chart->objectName();
            const TChartLayout& L = chart->CurrentLayout();
            QVERIFY2(L.valid(), qPrintable(name));
            const TChartModel& m = chart->Model();
            for (TAxisId id : {TAxisId::Left, TAxisId::Right, TAxisId::Bottom}) {
                const TAxisLayout& a = L.axes[std::size_t(id)];
                const QString& title = m.Axis(id).Title();
                if (!a.shown || title.isEmpty())
                    continue;
                const double room = id == TAxisId::Bottom ? L.plot.width() : L.plot.height();
                QVERIFY2(fm.horizontalAdvance(title) <= room, qPrintable(name + ": " + title));
                ++checked;
            }
            const TAxisLayout& bottom = L.axes[std::size_t(TAxisId::Bottom)];
            for (const TAxisTick& t : bottom.ticks) {
                const double x = bottom.scale.Map(t.value);
                if (t.label.isEmpty() || x < L.plot.left() - 0.5 || x > L.plot.right() + 0.5)
                    continue;
                const double w = fm.horizontalAdvance(t.label);
                QVERIFY2(x - w / 2 >= L.area.left() && x + w / 2 <= L.area.right(), qPrintable(name + ": " + t.label));
            }
        }
        QVERIFY(checked >= 5);
        QVERIFY(!rig.yt->ChartYT->Model().LeftAxis().Title().isEmpty());
    }

    // Ctrl+X with the focus in an editable box opens the XY window, which
    // shows the two channels as an upright ellipse: 90 degrees apart.
    void lissajous()
    {
        WiredRig rig;
        rig.focusEditableBox();
        QTest::keyClick(rig.windows->Channels->CHannelbox, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(rig.xy->isVisible());
        // The box did not take the key for itself.
        QCOMPARE(rig.windows->Channels->CHannelbox->currentText(), QStringLiteral("CH1 (Sim In 1)"));
        rig.start();
        QVERIFY(rig.capture());
        QVERIFY(rig.capture());
        const TChartSeries& points = rig.xy->ChartPhase->Series(Tphase::PointSeries);
        const std::size_t length =
            rig.windows->Engine.Capture.CaptureLength(rig.windows->Engine.asiohost->BufferSize());
        QCOMPARE(points.Count(), XYPointCount(int(length)));
        QVERIFY(points.Count() > 100);
        double top = 0, right = 0;
        for (int i = 0; i < points.Count(); ++i) {
            const double x = points.XValue(i), y = points.YValue(i);
            const double r = (x / PeakCH1) * (x / PeakCH1) + (y / PeakCH2) * (y / PeakCH2);
            QVERIFY2(std::abs(r - 1) < 0.01, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            top = std::max(top, y);
            right = std::max(right, x);
        }
        QVERIFY(right > PeakCH1 * 0.99 && top > PeakCH2 * 0.99);
        QCOMPARE(rig.xy->ChartPhase->BottomAxis().Maximum(), double(AxisLimit(float(right))));
        QCOMPARE(rig.xy->ChartPhase->LeftAxis().Minimum(), -double(AxisLimit(float(right))));
    }

    // Silent inputs: the plot and the capture cycle go on; closed, the
    // window takes no more frames.
    void silenceAndClose()
    {
        WiredRig rig;
        rig.windows->acXY->trigger();
        rig.start();
        auto silence = [](TFloatArray& a, TFloatArray& b) {
            std::fill(a.begin(), a.end(), 0.0f);
            std::fill(b.begin(), b.end(), 0.0f);
        };
        QVERIFY(rig.captureWith(silence));
        QVERIFY(rig.captureWith(silence));
        QCOMPARE(rig.xy->ChartPhase->BottomAxis().Maximum(), double(XYSilentLimit));
        QVERIFY(rig.dialogs.notices.isEmpty());
        QVERIFY(rig.capture());
        QVERIFY(rig.xy->ChartPhase->BottomAxis().Maximum() > 50);
        rig.xy->close();
        QVERIFY(rig.captureWith(silence));
        QVERIFY(rig.xy->ChartPhase->BottomAxis().Maximum() > 50);
    }

    // Ctrl+Y opens the logger with the scope's axis titles; it logs the Urms
    // readouts of both channels and journals them.
    void ytLogsUrms()
    {
        WiredRig rig;
        rig.focusEditableBox();
        QTest::keyClick(rig.windows->Channels->CHannelbox, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(rig.yt->isVisible());
        QCOMPARE(rig.yt->styCH1Text, rig.windows->AnalyserChart->LeftAxis().Title());
        QCOMPARE(rig.yt->styCH2Text, rig.windows->AnalyserChart->RightAxis().Title());
        QVERIFY(!rig.yt->styCH1Text.isEmpty());
        rig.start();
        rig.yt->sbytCh2Active->click();
        rig.yt->sbYTStart->click();
        QCOMPARE(rig.yt->ChartYT->LeftAxis().Title(), rig.yt->styCH1Text + " / " + rig.yt->styCH2Text);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(rig.capture());
            rig.yt->tiZeitbasisTimer();
        }
        for (int ch = 0; ch < 2; ++ch) {
            const TChartSeries& s = rig.yt->ChartYT->Series(ch);
            QCOMPARE(s.XValues(), (std::vector<double>{1, 2, 3}));
            const double rms = (ch == 0 ? PeakCH1 : PeakCH2) / std::sqrt(2.0);
            for (double y : s.YValues())
                QVERIFY2(std::abs(y - rms) < 0.05, qPrintable(QString::number(y)));
        }
        QFile journal(rig.yt->Journal().Path());
        QVERIFY(journal.open(QIODevice::ReadOnly));
        QCOMPARE(journal.readAll().count('\n'), 4);
        rig.yt->sbYTStart->click();
    }

    // In German: the tagged captions and the logger's messages; the fixed
    // ones stay.
    void german()
    {
        QVERIFY(LoadLanguageFile(QStringLiteral(DURADIR_PROGRAM_DIR "/qvS_DE.txt")));
        {
            WiredRig rig;
            rig.windows->acXY->trigger();
            QCOMPARE(WithoutMnemonics(rig.xy->File1->title()), QStringLiteral("Datei"));
            QCOMPARE(rig.xy->SaveXY1->text(), QStringLiteral("Speichern (XY)"));
            QCOMPARE(WithoutMnemonics(rig.xy->ExportClipboard1->text()), QStringLiteral("Zwischenablage"));
            QCOMPARE(WithoutMnemonics(rig.xy->Close1->text()), QStringLiteral("Schließen"));
            QCOMPARE(rig.xy->sbStop->text(), QStringLiteral("Pause"));
            rig.xy->ExportClipboard1->trigger();
            // A confirmation that needs no answer: the status bar, no box.
            QCOMPARE(rig.xy->statusBar()->currentMessage(), QStringLiteral("In die Zwischenablage kopiert"));
            QVERIFY(rig.dialogs.texts().isEmpty());
            rig.windows->acYT->trigger();
            QCOMPARE(rig.yt->lbTimeBase->text(), QStringLiteral("Takt (s) 1"));
            QCOMPARE(rig.yt->Export1->text(), QStringLiteral("Speichern (yt)"));
            QCOMPARE(rig.yt->Clear1->text(), QStringLiteral("Löschen"));
            QCOMPARE(WithoutMnemonics(rig.yt->Quit1->text()), QStringLiteral("Schließen"));
            rig.yt->sbYTStart->click();
            QCOMPARE(rig.yt->sbYTStart->text(), QStringLiteral("Stopp"));
            rig.yt->close();
            QVERIFY(rig.yt->isVisible());
            QVERIFY(rig.dialogs.texts().last().startsWith("yt-Logger l\u00e4uft noch!"));
            rig.yt->Clear1->trigger();
        }
        ResetLanguageTexts();
    }
};

DURADIR_TEST_MAIN(TestXYYTWiring)
#include "tst_xyyt_wiring.moc"

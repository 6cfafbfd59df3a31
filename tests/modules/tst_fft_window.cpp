// The FFT window as the program wires it: opened from the main menu, fed by
// the main window's captures of a pumped simulator; its layouts, units,
// Pause, Save and Clipboard, size rule and placement, and the readout of the
// largest peak with its harmonic distortion.

#include "acquisition/signalsimulator.h"
#include "analysis/Oversampling.h"
#include "chart/chartfile.h"
#include "chart/tchart.h"
#include "core/language.h"
#include "dialogrecorder.h"
#include "modules/fft_f.h"
#include "programrig.h"
#include "scope/main_f.h"
#include "shell/startup.h"
#include "core/uitext.h"
#include "testmain.h"
#include "ui/cursorreadout.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QMouseEvent>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

Q_DECLARE_METATYPE(TFFTUnit)
Q_DECLARE_METATYPE(TSimWave)

namespace {

// The program's windows on one simulator that the test pumps buffer by
// buffer; noise off unless asked for.
struct FFTRig : ProgramRig<> {
    Tfftt* fft = windows.Find<Tfftt>();

    explicit FFTRig(const std::function<void(TSimulatorSettings&)>& adjust = {})
        : ProgramRig(adjust)
    {
    }

    // Starts the scope (48000 Hz by default) and sizes the captures for the
    // timebase selected.
    void start(int ratePosition = 1) { QVERIFY(ProgramRig::start(ratePosition)); }

    // The main menu's "FFT", then the capture sizing its timebase asks for.
    void open()
    {
        main().acFFT->trigger();
        main().TimerParameterTimer();
    }

    float df() const { return FFTFrequencyStep(float(windows->Engine.asiohost->SampleRate()), 8192); }
};

// Index of the largest y value of a series.
int peakIndex(const TChartSeries& s)
{
    const auto& y = s.YValues();
    return int(std::max_element(y.begin(), y.end()) - y.begin());
}

// The harmonic distortion of x[0 .. m-1], m a whole number of periods of f0:
// each harmonic's amplitude from its own DFT term (no window, no leakage).
double distortionOverWholePeriods(const TFloatArray& x, std::size_t m, double f0, double rate)
{
    auto amplitude = [&](int h) {
        std::complex<double> sum;
        for (std::size_t n = 0; n < m; ++n)
            sum += double(x[n]) * std::polar(1.0, -2 * std::numbers::pi * h * f0 * double(n) / rate);
        return 2 * std::abs(sum) / double(m);
    };
    double p = 0;
    for (int h = 2; h <= 10; ++h)
        p += amplitude(h) * amplitude(h);
    return std::sqrt(p) / amplitude(1);
}

} // namespace

class TestFFTWindow : public QObject {
    Q_OBJECT
private slots:
    // English and the C locale whatever the machine's (the main window
    // loads the German texts on a German system).
    void initTestCase()
    {
        qputenv("LC_ALL", "C.UTF-8");
        QLocale::setDefault(QLocale::c());
    }
    void init() { ResetLanguageTexts(); }
    void cleanup() { ResetLanguageTexts(); }

    void createdHidden()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        QVERIFY(!f.isVisible());
        QVERIFY(rig.main().acFFT->isEnabled());
        QCOMPARE(rig.main().acFFT->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(f.windowTitle(), QStringLiteral("Module - FFT"));
        QCOMPARE(f.stYleft, QStringLiteral("CH1"));
        QCOMPARE(f.stYRight, QStringLiteral("CH2"));
        QVERIFY(f.sbFFTCh1Active->isChecked());
        QVERIFY(!f.sbFFTCh2Active->isChecked());
        QVERIFY(!f.sbFFTCH12InEinemChart->isChecked());
        QVERIFY(!f.sbPause->isChecked());
        QVERIFY(f.mV1->isChecked() && !f.dbu->isChecked() && !f.dBV->isChecked());
        QVERIFY(f.ChartFFT2->isHidden());
        QCOMPARE(f.mnFile->title(), QStringLiteral("File"));
        QCOMPARE(f.ExportClipboardFFT21->text(), QStringLiteral("FFT2 Clipboard "));
        QCOMPARE(f.mnUnit->title(), QStringLiteral("Unit"));
        for (TChart* c : {f.ChartFFT, f.ChartFFT2}) {
            const TChartAxis& x = c->BottomAxis();
            QVERIFY(x.Logarithmic() && x.WholeNumberLabels() && !x.AutomaticMinimum() && x.AutomaticMaximum());
            QCOMPARE(x.Minimum(), 10.0);
            QCOMPARE(x.Title(), QStringLiteral("Hz"));
            QVERIFY(!c->LeftAxis().AutomaticMinimum());
            QCOMPARE(c->LeftAxis().Minimum(), 0.0);
        }
        QCOMPARE(f.Series1->Count() + f.Series2->Count() + f.LineSeries1->Count(), 0);
    }

    // Opening while the scope shows only CH2: the timebase goes to its
    // longest first, the window takes the scope's titles and channels, lays
    // itself out, then shows at its stored place; CH2 is drawn in Series2.
    void openWithOnlyCh2Shown()
    {
        FFTRig rig;
        TFMAnalyzer& m = rig.main();
        Tfftt& f = *rig.fft;
        m.Timebase->tbTimeBase->setValue(3);
        m.Channels->cbX2Unit()->setCurrentIndex(1); // "mVac": the scope's CH2 title names it
        m.Channels->buX1On()->click();
        QVERIFY(!m.Channels->buX1On()->isChecked() && m.Channels->buX2On()->isChecked());
        m.State.tinidata.iFFTleft = 40;
        m.State.tinidata.iFFTtop = 50;
        m.State.tinidata.iFFTWidth = 520;
        m.State.tinidata.iFFTheigth = 330;

        QStringList order;
        const auto setTimebase = f.SetLongestTimebase;
        f.SetLongestTimebase = [&] {
            order << QStringLiteral("timebase, shown %1").arg(f.isVisible());
            setTimebase();
        };
        const auto readView = f.ReadMainView;
        f.ReadMainView = [&] {
            order << QStringLiteral("main view, timebase %1, shown %2")
                         .arg(m.Timebase->tbTimeBase->value())
                         .arg(f.isVisible());
            return readView();
        };
        rig.open();
        QCOMPARE(order, (QStringList{"timebase, shown 0", "main view, timebase 10, shown 0"}));
        QVERIFY(f.isVisible());
        QCOMPARE(m.Timebase->cbTimeBase->currentText(), QStringLiteral("10ms/div"));
        QVERIFY(rig.dialogs.notices.isEmpty()); // no timebase warning for the opening itself
        QCOMPARE(QRect(f.frameGeometry().topLeft(), f.size()),
                 QRect(40, 50, 520, 330)); // the frame at the stored place

        QVERIFY(!f.sbFFTCh1Active->isChecked());
        QVERIFY(f.sbFFTCh2Active->isChecked());
        QVERIFY(f.sbFFTCH12InEinemChart->isHidden());
        QVERIFY(f.ChartFFTSpansBothRows());
        QVERIFY(f.ChartFFT2->isHidden());
        QCOMPARE(m.AnalyserChart->RightAxis().Title(), QStringLiteral("CH2 (mVac)"));
        QCOMPARE(f.stYRight, QStringLiteral("CH2 (mVac) RMS"));
        QCOMPARE(f.stYleft, m.AnalyserChart->LeftAxis().Title() + " RMS");
        QCOMPARE(f.ChartFFT->LeftAxis().Title(), f.stYRight);

        rig.start();
        QVERIFY(rig.capture());
        QVERIFY(!f.Series1->Active());
        QCOMPARE(f.Series1->Count(), 0);
        QVERIFY(f.Series2->Active());
        QCOMPARE(f.Series2->Count(), 8192);
        QCOMPARE(f.LineSeries1->Count(), 0);
        QVERIFY(f.lbReadout[0]->isHidden());
        QVERIFY(!f.lbReadout[1]->isHidden());
        const QString text = f.lbReadout[1]->text();
        QVERIFY2(text.startsWith("CH2: 1000.0 Hz  ") && text.contains(" mVac  THD "), qPrintable(text));
    }

    // The main window warns of a timebase change while the window shows,
    // and only then.
    void timebaseWarningWhileShown()
    {
        FFTRig rig;
        TFMAnalyzer& m = rig.main();
        m.MainWindowActivated = true;
        rig.open();
        QVERIFY(rig.main().Engine.FFTVisible());
        QVERIFY(rig.dialogs.notices.isEmpty());
        m.Timebase->tbTimeBase->setValue(4);
        QTRY_COMPARE(rig.dialogs.texts(), QStringList{"The FFT needs the 10ms/div timebase for full resolution."});
        QCOMPARE(rig.dialogs.notices[0].type, TMsgDlgType::Warning);
        // Back to 10ms/div: nothing to say.
        m.Timebase->cbTimeBase->setCurrentIndex(10);
        QTest::qWait(20);
        QCOMPARE(rig.dialogs.notices.size(), 1);
        rig.fft->Quit1Click();
        QVERIFY(!rig.main().Engine.FFTVisible());
        m.Timebase->tbTimeBase->setValue(5);
        rig.open(); // back to 10ms/div while the window is still hidden
        QCOMPARE(m.Timebase->tbTimeBase->value(), 10);
        QCOMPARE(rig.dialogs.notices.size(), 1);
    }

    // One click on the bar beside the handle while the FFT window shows is
    // one step and one notice, even when the user reads the box for a while
    // (the event loop runs under it); so is a choice from the box.
    void timebaseClickGivesOneStepAndOneNotice()
    {
        struct TSlowReader : DialogRecorder {
            TMsgDlgBtn message(const Notice& notice) override
            {
                QTest::qWait(700);
                return DialogRecorder::message(notice);
            }
        };
        FFTRig rig;
        TFMAnalyzer& m = rig.main();
        m.MainWindowActivated = true;
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        rig.open();
        m.activateWindow();
        TSlowReader reader;
        QSlider* bar = m.Timebase->tbTimeBase;
        QCOMPARE(bar->value(), 10);
        // Left of the handle: one page (one step) down. A box that shows
        // while the button is down takes the release; the bar then never
        // learns that the click has ended.
        const QPointF at(4, 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(bar, &press);
        QTest::qWait(30);
        if (reader.notices.isEmpty()) {
            QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, {}, {});
            QApplication::sendEvent(bar, &release);
        }
        QTRY_COMPARE(reader.notices.size(), 1);
        QTest::qWait(800);
        QCOMPARE(bar->value(), 9);
        QCOMPARE(reader.notices.size(), 1);
        QCOMPARE(m.Timebase->cbTimeBase->currentText(), QStringLiteral("5ms/div"));
        QCOMPARE(reader.texts(), QStringList{"The FFT needs the 10ms/div timebase for full resolution."});

        m.Timebase->cbTimeBase->setCurrentIndex(3);
        QTRY_COMPARE(reader.notices.size(), 2);
        QTest::qWait(100);
        QCOMPARE(bar->value(), 3);
        QCOMPARE(reader.notices.size(), 2);
    }

    // "Live": the window's own transform size from the newest samples at
    // each tick, whatever the timebase; no longest timebase on opening and
    // no warning on a change; averaging and peak hold over what it draws.
    void liveSpectraAtTheWindowsSize()
    {
        FFTRig rig;
        TFMAnalyzer& m = rig.main();
        m.MainWindowActivated = true;
        m.SetRefresh(TRefreshMode::Live);
        m.Timebase->tbTimeBase->setValue(4);
        rig.start();
        rig.open();
        QCOMPARE(m.Timebase->tbTimeBase->value(), 4);
        QCOMPARE(rig.fft->SpectrumSizeWanted(), 16384);
        m.Timebase->tbTimeBase->setValue(7);
        QVERIFY(rig.dialogs.notices.isEmpty());
        const double rate = m.Engine.asiohost->SampleRate();
        for (int size : {16384, 65536, 4096}) {
            rig.fft->cbFFTSize->setCurrentIndex(rig.fft->cbFFTSize->findData(size));
            rig.sim->Pump(size / 1024 + 8);
            m.Engine.TimerLiveTimer();
            const TChartSeries& s = *rig.fft->Series1;
            QCOMPARE(int(s.Count()), size / 2);
            const double df = rate / size;
            QCOMPARE(s.XValues()[1], double(FFTFrequencyStep(float(rate), size / 2)));
            const int k = peakIndex(s);
            QVERIFY(std::fabs(k * df - 1000.0) <= df);
            QCOMPARE(rig.fft->lbFFTSize->text(), FFTSizeText(size / 2, FFTFrequencyStep(float(rate), size / 2)));
        }
        // A tick with nothing new draws nothing new; averaging of 4 and the
        // peak hold act on what is drawn: a steady tone stays put.
        rig.fft->cbAverage->setCurrentIndex(1);
        rig.fft->sbPeakHold->setChecked(true);
        for (int i = 0; i < 5; ++i) {
            rig.sim->Pump(2);
            m.Engine.TimerLiveTimer();
        }
        // 1 kHz lies a third of a bin off at 4096 points: the Hann window's
        // scalloping takes up to 1.4 dB off the 35.4 %Fs.
        const TChartSeries& s = *rig.fft->Series1;
        const double peak = s.YValues()[std::size_t(peakIndex(s))];
        QVERIFY2(peak > 30.0 && peak < 35.5, qPrintable(QString::number(peak)));
        rig.dialogs.clear();
    }

    // At each timebase that takes the long transform, and back: the
    // transform holds only samples of the capture (the largest power of two
    // of them), the window says its size, and the simulator's -6 dBFS sine
    // reads its RMS value (35.4 %Fs, as Urms) without distortion.
    void readingsAtEveryTimebase_data()
    {
        QTest::addColumn<int>("ratePosition");
        QTest::addColumn<QList<int>>("timebases");
        QTest::addColumn<QStringList>("sizes");
        QTest::newRow("48 kHz") << 1 << QList<int>{10, 9, 8, 10, 7, 9}
                                << QStringList{"FFT 16384 points, 2.93 Hz/bin", "FFT 8192 points, 5.86 Hz/bin",
                                               "FFT 4096 points, 11.7 Hz/bin",  "FFT 16384 points, 2.93 Hz/bin",
                                               "FFT 4096 points, 11.7 Hz/bin",  "FFT 8192 points, 5.86 Hz/bin"};
        QTest::newRow("44.1 kHz") << 0 << QList<int>{9, 8}
                                  << QStringList{"FFT 8192 points, 5.38 Hz/bin", "FFT 4096 points, 10.8 Hz/bin"};
    }
    void readingsAtEveryTimebase()
    {
        QFETCH(int, ratePosition);
        QFETCH(QList<int>, timebases);
        QFETCH(QStringList, sizes);
        FFTRig rig;
        Tfftt& f = *rig.fft;
        TFMAnalyzer& m = rig.main();
        m.Channels->buX2On()->click(); // only CH1
        rig.open();
        rig.start(ratePosition);
        for (qsizetype i = 0; i < timebases.size(); ++i) {
            m.Timebase->tbTimeBase->setValue(timebases[i]);
            m.TimerParameterTimer();
            QVERIFY(rig.capture());
            QVERIFY(rig.capture());
            QCOMPARE(f.lbFFTSize->text(), sizes[i]);
            const int points = sizes[i].section(u' ', 1, 1).toInt();
            QVERIFY(std::size_t(points) <= m.Engine.Capture.CaptureLength(m.Engine.asiohost->BufferSize()));
            QCOMPARE(f.Series1->Count(), points / 2);
            const QString text = f.lbReadout[0]->text();
            QVERIFY2(text.startsWith(QStringLiteral("CH1: 1000.0 Hz  35.4 %Fs  THD ")), qPrintable(text));
            const TSpectrumReading& r = f.Reading(0);
            QVERIFY2(r.hasThd && r.thd < 1e-4, qPrintable(text));
            // The status bar's Urms agrees.
            QVERIFY2(std::abs(m.State.ChannelReadout[0].siRMS - r.magnitude) < 0.05,
                     qPrintable(QString::number(m.State.ChannelReadout[0].siRMS)));
        }
    }

    // A hidden window takes no frames; the spectra go only to a sink that
    // asks for them.
    void spectraOnlyWhileShown()
    {
        struct Probe : TFrameSink {
            int frames = 0, withSpectra = 0;
            bool WantsFrames() const override { return true; }
            void TakeFrame(const TFrame& f) override
            {
                ++frames;
                withSpectra += f.Spectrum[0] != nullptr;
            }
        } probe;
        FFTRig rig;
        rig.main().AddFrameSink(&probe);
        rig.start();
        QVERIFY(rig.capture());
        QVERIFY(!rig.main().Engine.FFTVisible());
        QCOMPARE(rig.fft->Series1->Count(), 0);
        rig.open();
        QVERIFY(rig.capture());
        QCOMPARE(rig.fft->Series1->Count(), 8192);
        QCOMPARE(probe.frames, 2);
        QCOMPARE(probe.withSpectra, 0);
    }

    // Element k lies at k * df in every chart and layout; the values are the
    // frame processing's spectra, unconverted in mV.
    void elementsAtTheirFrequency_data()
    {
        QTest::addColumn<bool>("common");
        QTest::addColumn<int>("ratePosition");
        QTest::newRow("separate charts, 48 kHz") << false << 1;
        QTest::newRow("common chart, 48 kHz") << true << 1;
        QTest::newRow("separate charts, 44.1 kHz") << false << 0;
        QTest::newRow("common chart, 192 kHz") << true << 3;
    }
    void elementsAtTheirFrequency()
    {
        QFETCH(bool, common);
        QFETCH(int, ratePosition);
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.open();
        QVERIFY(f.sbFFTCh2Active->isChecked());
        if (common) {
            f.sbFFTCH12InEinemChart->click();
            QVERIFY(f.sbFFTCH12InEinemChart->isChecked());
        }
        QCOMPARE(f.ChartFFT2->isHidden(), common);
        QCOMPARE(f.ChartFFTSpansBothRows(), common);
        rig.start(ratePosition);
        QVERIFY(rig.capture());
        const TChartSeries& ch2 = common ? *f.Series2 : *f.LineSeries1;
        QCOMPARE((common ? f.LineSeries1 : f.Series2)->Count(), 0);
        const float df = rig.df();
        for (const TChartSeries* s : {static_cast<const TChartSeries*>(f.Series1), &ch2}) {
            QCOMPARE(s->Count(), 8192);
            for (int k : {0, 1, 341, 4096, 8191})
                QCOMPARE(s->XValue(k), double(k) * double(df));
        }
        QCOMPARE(ch2.XValues(), f.Series1->XValues());
        const TFloatArray& s1 = rig.main().Engine.Frames.Spectrum[0];
        const TFloatArray& s2 = rig.main().Engine.Frames.Spectrum[1];
        for (int k : {0, 341, 8191}) {
            QCOMPARE(f.Series1->YValue(k), double(s1[std::size_t(k)]));
            QCOMPARE(ch2.YValue(k), double(s2[std::size_t(k)]));
        }
    }

    void ch1OffWhileCommonDown()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.open();
        f.sbFFTCH12InEinemChart->click();
        rig.start();
        QVERIFY(rig.capture());
        QVERIFY(f.Series1->Active() && f.Series2->Active());
        const std::vector<double> ch1Before = f.Series1->YValues();

        f.sbFFTCh1Active->click();
        QVERIFY(!f.sbFFTCH12InEinemChart->isChecked());
        QVERIFY(f.sbFFTCH12InEinemChart->isHidden());
        QVERIFY(!f.Series1->Active());
        QVERIFY(f.Series2->Active());
        QVERIFY(f.ChartFFTSpansBothRows());
        QVERIFY(f.ChartFFT2->isHidden());
        QCOMPARE(f.ChartFFT->LeftAxis().Title(), f.stYRight);

        // CH2 (-12 dBFS) stays in Series2; CH1 keeps its old points.
        QVERIFY(rig.captureWith([](TFloatArray& a, TFloatArray&) { std::fill(a.begin(), a.end(), 0.0f); }));
        QCOMPARE(f.Series1->YValues(), ch1Before);
        QVERIFY(!f.Series1->Active());
        const int k = peakIndex(*f.Series2);
        QVERIFY(std::abs(f.Series2->XValue(k) - 1000.0) < rig.df());
        QCOMPARE(f.LineSeries1->Count(), 0);
    }

    // The 1 kHz tone peaks at 1 kHz in every unit; the values are the
    // spectrum converted; the readout finds it there too.
    void peakAtOneKilohertzInEveryUnit_data()
    {
        QTest::addColumn<TFFTUnit>("unit");
        QTest::addColumn<QString>("title"); // empty: the scope's CH1 title + " RMS"
        QTest::newRow("mV") << TFFTUnit::mV << QString();
        QTest::newRow("dBu") << TFFTUnit::dBu << QStringLiteral("CH1 dBu");
        QTest::newRow("dBV") << TFFTUnit::dBV << QStringLiteral("CH1 dBV");
    }
    void peakAtOneKilohertzInEveryUnit()
    {
        QFETCH(TFFTUnit, unit);
        QFETCH(QString, title);
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.main().Channels->buX2On()->click(); // only CH1
        rig.open();
        QAction* item = unit == TFFTUnit::dBu ? f.dbu : unit == TFFTUnit::dBV ? f.dBV : f.mV1;
        if (unit != TFFTUnit::mV)
            item->trigger();
        QCOMPARE(f.CheckedUnit(), unit);
        QCOMPARE(f.ChartFFT->LeftAxis().Title(), title.isEmpty() ? f.stYleft : title);
        rig.start();
        QVERIFY(rig.capture());
        const int k = peakIndex(*f.Series1);
        QVERIFY2(std::abs(f.Series1->XValue(k) - 1000.0) < rig.df(), qPrintable(QString::number(f.Series1->XValue(k))));
        const TFloatArray& s = rig.main().Engine.Frames.Spectrum[0];
        QCOMPARE(f.Series1->YValue(k), double(FFTDisplayValue(s[std::size_t(k)], unit)));
        QCOMPARE(f.Series1->YValue(100), double(FFTDisplayValue(s[100], unit)));
        const TAxisSpan y = f.ChartFFT->Model().DisplayRange(TAxisId::Left);
        if (unit == TFFTUnit::mV) {
            // The minimum stays fixed until a unit item changes it.
            QVERIFY(!f.ChartFFT->LeftAxis().AutomaticMinimum());
            QCOMPARE(y.Minimum, 0.0);
        } else {
            QCOMPARE(y.Minimum, -140.0);
            QCOMPARE(y.Maximum, 0.0);
        }
        const TSpectrumReading& r = f.Reading(0);
        QVERIFY2(std::abs(r.frequency - 1000.0) < 0.05, qPrintable(QString::number(r.frequency, 'g', 10)));
        const QString text = f.lbReadout[0]->text();
        QVERIFY2(text.startsWith("CH1: 1000.0 Hz  "), qPrintable(text));
        QVERIFY2(unit == TFFTUnit::mV ? text.contains(" %Fs  THD ") : text.contains(" " + FFTUnitName(unit) + "  THD "),
                 qPrintable(text));
    }

    // "Cursors" puts cursors on both charts; each chart's readout gives the
    // frequencies, the level of its channel at both and their difference
    // in dB, in the unit shown; saved pictures hold the lines.
    void cursorsOnBothCharts()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.open();
        f.dBV->trigger();
        f.Cursors1->trigger();
        QVERIFY(f.ChartFFT->CursorsVisible() && f.ChartFFT2->CursorsVisible());
        TChartCursors c = f.ChartFFT->Cursors();
        c.X = {1000.0, 3000.0};
        f.ChartFFT->SetCursors(c);
        f.ChartFFT2->SetCursors(c);
        rig.start();
        QVERIFY(rig.capture());
        f.lbCursors[0]->Refresh();
        f.lbCursors[1]->Refresh();
        const double v1 = *SeriesValueAt(*f.Series1, 1000.0);
        const double v3 = *SeriesValueAt(*f.Series1, 3000.0);
        const QString first = f.lbCursors[0]->text();
        QVERIFY2(first.startsWith(QStringLiteral("f1=1000 Hz   f2=3000 Hz   Δf=2000 Hz")), qPrintable(first));
        QVERIFY2(first.contains(QStringLiteral("CH1:  f1 %1 dBV").arg(v1, 0, 'f', 2))
                     && first.contains(QStringLiteral("ΔdB %1").arg(v3 - v1, 0, 'f', 2)),
                 qPrintable(first));
        QVERIFY2(f.lbCursors[1]->text().contains(QStringLiteral("CH2:  f1 ")), qPrintable(f.lbCursors[1]->text()));
        QVERIFY(!f.lbCursors[0]->isHidden() && !f.lbCursors[1]->isHidden());
        f.Cursors1->trigger();
        QVERIFY(f.lbCursors[0]->isHidden() && f.lbCursors[1]->isHidden());
    }

    // Choosing "mV" makes the value axis fully automatic; choosing "dBu"
    // twice leaves no unit checked, draws the values unconverted and keeps
    // the fixed -140 .. 0 axis.
    void unitItems()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.open();
        rig.start();
        f.dbu->trigger();
        f.dbu->trigger();
        QVERIFY(!f.mV1->isChecked() && !f.dbu->isChecked() && !f.dBV->isChecked());
        QCOMPARE(f.CheckedUnit(), TFFTUnit::None);
        QVERIFY(rig.capture());
        for (TChart* c : {f.ChartFFT, f.ChartFFT2}) {
            QVERIFY(!c->LeftAxis().AutomaticMinimum() && !c->LeftAxis().AutomaticMaximum());
            QCOMPARE(c->LeftAxis().Minimum(), -140.0);
            QCOMPARE(c->LeftAxis().Maximum(), 0.0);
        }
        QCOMPARE(f.Series1->YValue(341), double(rig.main().Engine.Frames.Spectrum[0][341]));
        QCOMPARE(f.ChartFFT->LeftAxis().Title(), f.stYleft);

        f.dBV->trigger();
        QVERIFY(f.dBV->isChecked() && !f.dbu->isChecked() && !f.mV1->isChecked());
        f.mV1->trigger();
        QVERIFY(f.mV1->isChecked() && !f.dBV->isChecked());
        for (TChart* c : {f.ChartFFT, f.ChartFFT2})
            QVERIFY(c->LeftAxis().Automatic());
    }

    // A silent channel has zero magnitudes: in dB they lie at the bottom of
    // the axis, the axis keeps its range and the chart still paints.
    void silenceInTheDbViews()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.open();
        f.dBV->trigger();
        rig.start();
        auto silence = [](TFloatArray& a, TFloatArray& b) {
            std::fill(a.begin(), a.end(), 0.0f);
            std::fill(b.begin(), b.end(), 0.0f);
        };
        QVERIFY(rig.captureWith(silence));
        for (const TChartSeries* s : {f.Series1, f.LineSeries1}) {
            QCOMPARE(s->Count(), 8192);
            // Every bin is no number in dB (minus infinity, drawn on the
            // bottom edge), and none counts as a finite value.
            for (double y : s->YValues())
                QCOMPARE(y, double(kFFTZeroMagnitudeDb));
            QCOMPARE(s->MinYValue(), 0.0);
            QCOMPARE(s->MaxYValue(), 0.0);
        }
        f.resize(800, 500);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        for (TChart* c : {f.ChartFFT, f.ChartFFT2}) {
            const TAxisSpan y = c->Model().DisplayRange(TAxisId::Left);
            QCOMPARE(y.Minimum, -140.0);
            QCOMPARE(y.Maximum, 0.0);
            QVERIFY(!c->RenderImage().isNull());
        }
        QCOMPARE(f.lbReadout[0]->text(), QStringLiteral("CH1: ---"));
        QCOMPARE(f.lbReadout[1]->text(), QStringLiteral("CH2: ---"));
        // Back in mV the same silence scales an automatic axis.
        f.mV1->trigger();
        QVERIFY(rig.captureWith(silence));
        const TAxisSpan y = f.ChartFFT->Model().DisplayRange(TAxisId::Left);
        QVERIFY(std::isfinite(y.Minimum) && std::isfinite(y.Maximum) && y.Minimum < y.Maximum);
        QVERIFY(!f.ChartFFT->RenderImage().isNull());
    }

    // Saving: ChartFFT into the chosen file, ChartFFT2 beside it with
    // "_2.qvf" while it shows; an existing second file stays as it is when
    // there is one chart.
    void save_data()
    {
        QTest::addColumn<bool>("ch2");
        QTest::addColumn<bool>("common");
        QTest::addColumn<bool>("secondFile");
        QTest::newRow("two charts: two files") << true << false << true;
        QTest::newRow("only CH1: one file") << false << false << false;
        QTest::newRow("common chart: one file") << true << true << false;
    }
    void save()
    {
        QFETCH(bool, ch2);
        QFETCH(bool, common);
        QFETCH(bool, secondFile);
        QTemporaryDir dir;
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.main().State.DialogFolder = dir.path();
        if (!ch2)
            rig.main().Channels->buX2On()->click();
        rig.open();
        if (common)
            f.sbFFTCH12InEinemChart->click();
        rig.start();
        QVERIFY(rig.capture());
        const QString first = dir.filePath("A.qvf"), second = dir.filePath("A_2.qvf");
        {
            QFile old(second);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("keep me");
        }
        rig.dialogs.fileAnswers << first;
        f.Export1->trigger();
        QCOMPARE(rig.dialogs.fileRequests.size(), 1);
        const FileDialogRequest& req = rig.dialogs.fileRequests[0];
        QCOMPARE(req.kind, FileDialogRequest::Save);
        QCOMPARE(req.caption, QStringLiteral("Save"));
        QCOMPARE(req.filter, QStringLiteral("FFT (*.qvf)"));
        QCOMPARE(req.defaultSuffix, QStringLiteral("qvf"));
        QCOMPARE(req.directory, dir.path());
        QVERIFY(rig.dialogs.notices.isEmpty());

        TChartModel loaded;
        LoadChartFile(loaded, first);
        QVERIFY(loaded.ContentEquals(f.ChartFFT->Model()));
        QCOMPARE(loaded.Series(0).Name(), QStringLiteral("Series1"));
        QCOMPARE(loaded.Series(1).Name(), QStringLiteral("Series2"));
        if (secondFile) {
            TChartModel loaded2;
            LoadChartFile(loaded2, second);
            QVERIFY(loaded2.ContentEquals(f.ChartFFT2->Model()));
            QCOMPARE(loaded2.Series(0).Count(), 8192);
        } else {
            QFile old(second);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("keep me"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // Cancel writes nothing; a file that cannot be written raises the chart
    // component's error and no second file is written.
    void saveCancelledOrFailing()
    {
        QTemporaryDir dir;
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.main().State.DialogFolder = dir.path();
        rig.open();
        QVERIFY(!f.ChartFFT2->isHidden());
        f.Export1Click(); // no answer: cancelled
        QCOMPARE(rig.dialogs.fileRequests.size(), 1);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        rig.dialogs.fileAnswers << dir.filePath("missing/B.qvf");
        QVERIFY_THROWS_EXCEPTION(EChartError, f.Export1Click());
        QVERIFY(!QFile::exists(dir.filePath("missing/B_2.qvf")));
        QCOMPARE(Tfftt::SecondChartFileName("/x/run.qvf"), QStringLiteral("/x/run_2.qvf"));
        QCOMPARE(Tfftt::SecondChartFileName("/x/run.1.qvf"), QStringLiteral("/x/run.1_2.qvf"));
        QCOMPARE(Tfftt::SecondChartFileName("/x.d/run"), QStringLiteral("/x.d/run_2.qvf"));
    }

    void clipboard()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.main().Channels->buX2On()->click();
        rig.open();
        rig.start();
        QVERIFY(rig.capture());
        QClipboard* cb = QGuiApplication::clipboard();

        cb->setText("before");
        f.ExportClipboardFFT21->trigger();
        QCOMPARE(rig.dialogs.texts(), QStringList{"No data to copy"});
        QCOMPARE(rig.dialogs.notices.last().type, TMsgDlgType::Information);
        QCOMPARE(cb->text(), QStringLiteral("before"));

        // A confirmation in a passing status bar, not a box to click away.
        const QSize chartSize = f.ChartFFT->size();
        f.ExportClipboard1->trigger();
        QCOMPARE(rig.dialogs.notices.size(), 1);
        QVERIFY(!f.statusBar()->isHidden());
        QCOMPARE(f.statusBar()->currentMessage(), QStringLiteral("CH1 FFT: Copied to clipboard"));
        QCOMPARE(cb->image().size(), chartSize);

        f.sbFFTCh2Active->click(); // both charts
        QVERIFY(!f.ChartFFT2->isHidden());
        cb->setText("before");
        const QSize chart2Size = f.ChartFFT2->size();
        f.ExportClipboardFFT21->trigger();
        QCOMPARE(f.statusBar()->currentMessage(), QStringLiteral("CH2 FFT: Copied to clipboard"));
        QCOMPARE(rig.dialogs.notices.size(), 1);
        f.statusBar()->clearMessage();
        QVERIFY(f.statusBar()->isHidden());
        QVERIFY(!cb->image().isNull());
        QCOMPARE(cb->image().size(), chart2Size);
    }

    // While "Pause" is down captures change neither the charts nor the
    // readout; the next capture after it draws again.
    void pause()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.open();
        rig.start();
        QVERIFY(rig.capture());
        const std::vector<double> ch1 = f.Series1->YValues(), ch2 = f.LineSeries1->YValues();
        const QString readout = f.lbReadout[0]->text();
        const double level = f.Reading(0).magnitude;
        f.sbPause->click();
        auto halve = [](TFloatArray& a, TFloatArray& b) {
            for (float& v : a)
                v *= 0.5f;
            for (float& v : b)
                v *= 0.5f;
        };
        QVERIFY(rig.captureWith(halve));
        QVERIFY(rig.captureWith(halve));
        QCOMPARE(f.Series1->YValues(), ch1);
        QCOMPARE(f.LineSeries1->YValues(), ch2);
        QCOMPARE(f.lbReadout[0]->text(), readout);
        f.sbPause->click();
        QVERIFY(rig.captureWith(halve));
        QVERIFY(f.Series1->YValues() != ch1);
        QVERIFY(f.lbReadout[0]->text() != readout);
        QVERIFY(std::abs(f.Reading(0).magnitude / level - 0.5) < 1e-3);
    }

    // Empty spectra clear the drawn channels' series and add nothing.
    void emptySpectra()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.main().Channels->buX2On()->click(); // only CH1
        rig.open();
        rig.start();
        QVERIFY(rig.capture());
        f.LineSeries1->AddXY(1, 1);
        const TFloatArray none;
        f.ZeigeFFT(none, none, 48000.0f, 0);
        QCOMPARE(f.Series1->Count(), 0);
        QCOMPARE(f.Series2->Count(), 0);
        QVERIFY(!f.Series2->Active());       // CH2 up: its target made inactive
        QCOMPARE(f.LineSeries1->Count(), 1); // not a target: untouched
        QCOMPARE(f.lbReadout[0]->text(), QStringLiteral("CH1: ---"));
    }

    // The size rule, and the placement kept on closing and restored on
    // opening; closing hides the window, never destroys it.
    void sizeAndPlacement()
    {
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.resize(300, 200);
        QCOMPARE(f.size(), QSize(400, 250));
        // The grid: the charts take 42.9 + 42.9 % of the width, the buttons
        // the rest; two equal rows.
        f.resize(1000, 600);
        QApplication::processEvents();
        QVERIFY(!f.ChartFFT2->isHidden());
        QVERIFY2(std::abs(f.ChartFFT->width() - 858) <= 1, qPrintable(QString::number(f.ChartFFT->width())));
        QCOMPARE(f.ChartFFT2->width(), f.ChartFFT->width());
        QVERIFY(std::abs(f.ChartFFT2->height() - f.ChartFFT->height()) <= 1);
        QCOMPARE(f.ChartFFT2->y(), f.ChartFFT->y() + f.ChartFFT->height());
        QVERIFY(f.sbPause->mapTo(&f, QPoint(0, 0)).x() >= f.ChartFFT->width());
        f.setGeometry(70, 80, 610, 420);
        f.Quit1Click();
        QVERIFY(!f.isVisible());
        QCOMPARE(rig.fft, &f);
        const TIniData& ini = rig.main().State.tinidata;
        QCOMPARE(QRect(ini.iFFTleft, ini.iFFTtop, ini.iFFTWidth, ini.iFFTheigth),
                 QRect(f.frameGeometry().topLeft(), QSize(610, 420)));
        f.setGeometry(0, 0, 500, 300);
        rig.open();
        QCOMPARE(f.geometry(), QRect(70, 80, 610, 420));
    }

    // The distortion of the simulator's waves against the figure from
    // whole periods of the very samples captured (the sampled waves carry
    // their aliases on the harmonics: 43.5 % for the square at 48 kHz,
    // 42.9 % at 192 kHz). The main-lobe sums hold each tone's power to
    // within 0.05 % (see the spectrum tests), so the figures agree to a few
    // hundredths of a percent of themselves (0.035 % seen); 0.2 % allows
    // for that and the 32-bit capture. The sine's -80 dBFS noise spreads
    // over 8192 bins; the 45 bins summed hold about -98 dB of the tone.
    void distortionOfSimulatorWaves_data()
    {
        QTest::addColumn<TSimWave>("wave");
        QTest::addColumn<int>("ratePosition");
        QTest::newRow("square, 48 kHz") << TSimWave::Square << 1;
        QTest::newRow("triangle, 48 kHz") << TSimWave::Triangle << 1;
        QTest::newRow("square, 192 kHz") << TSimWave::Square << 3;
        QTest::newRow("triangle, 96 kHz") << TSimWave::Triangle << 2;
        QTest::newRow("sine with noise, 48 kHz") << TSimWave::Sine << 1;
    }
    void distortionOfSimulatorWaves()
    {
        QFETCH(TSimWave, wave);
        QFETCH(int, ratePosition);
        FFTRig rig([wave](TSimulatorSettings& s) {
            s.Inputs[0].Wave = wave;
            if (wave == TSimWave::Sine)
                s.NoiseDb = -80.0;
        });
        Tfftt& f = *rig.fft;
        rig.main().Channels->buX2On()->click();
        rig.open();
        rig.start(ratePosition);
        TFloatArray raw;
        QVERIFY(rig.captureWith([&raw](TFloatArray& a, TFloatArray&) { raw = a; }));
        const double rate = rig.main().Engine.asiohost->SampleRate();
        const std::size_t period = std::size_t(rate / 1000.0);
        const std::size_t whole = 16384 / period * period;
        const TSpectrumReading& r = f.Reading(0);
        QVERIFY(r.hasThd);
        QCOMPARE(r.harmonics, 9);
        QVERIFY2(std::abs(r.frequency - 1000.0) < 0.05, qPrintable(QString::number(r.frequency, 'g', 10)));
        if (wave == TSimWave::Sine) {
            QVERIFY2(r.thd < 1e-4, qPrintable(QString::number(100 * r.thd) + " %"));
            return;
        }
        const double expected = distortionOverWholePeriods(raw, whole, 1000.0, rate);
        // Roughly the band-limited figures: 43 % and 12 %.
        QVERIFY(wave == TSimWave::Square ? expected > 0.42 && expected < 0.45 : expected > 0.11 && expected < 0.13);
        QVERIFY2(std::abs(r.thd / expected - 1) < 2e-3,
                 qPrintable(QStringLiteral("%1 % against %2 %").arg(100 * r.thd).arg(100 * expected)));
        QVERIFY2(f.lbReadout[0]->text().contains(QStringLiteral("THD %1 %").arg(100 * r.thd, 0, 'f', 1)),
                 qPrintable(f.lbReadout[0]->text()));
    }

    // After any sequence of changes the charts and the readout show what a
    // window made fresh at the same settings shows for the same spectra:
    // nothing stays behind from earlier spectra, units or layouts.
    void sameAsAFreshWindow_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("units") << "dBu dBV dBu mV";
        QTest::newRow("dBu twice") << "dBu dBu";
        QTest::newRow("pause between") << "pause draw pause";
        QTest::newRow("channels and common") << "ch2 common ch1 ch1";
        QTest::newRow("common and back") << "ch2 common draw common dBV";
        QTest::newRow("empty spectra before") << "empty ch2 empty";
        QTest::newRow("channel off while paused") << "ch2 pause ch1 draw pause ch1";
    }
    void sameAsAFreshWindow()
    {
        QFETCH(QString, steps);
        TProgramState state;
        auto spectraOf = [](double f0, double level, double second) {
            TFloatArray samples(16384), s;
            for (int i = 0; i < 16384; ++i) {
                const double t = 2 * std::numbers::pi * f0 * i / 48000.0;
                samples[std::size_t(i)] = float(level * (std::sin(t) + second * std::sin(2 * t)));
            }
            EstimateFrequency(samples, 16384, s, 48000.0);
            return s;
        };
        const TFloatArray other[2] = {spectraOf(440, 80, 0.1), spectraOf(3000, 5, 0.2)};
        const TFloatArray final[2] = {spectraOf(1000, 50, 0.01), spectraOf(1000, 25, 0.005)};
        const TFloatArray empty;

        Tfftt a(state);
        a.SetFFTCHarts(); // as the opening does
        a.show();
        a.ZeigeFFT(other[0], other[1], 48000.0f, 8192);
        for (const QString& step : steps.split(' ')) {
            if (step == "dBu")
                a.dbu->trigger();
            else if (step == "dBV")
                a.dBV->trigger();
            else if (step == "mV")
                a.mV1->trigger();
            else if (step == "pause")
                a.sbPause->click();
            else if (step == "ch1")
                a.sbFFTCh1Active->click();
            else if (step == "ch2")
                a.sbFFTCh2Active->click();
            else if (step == "common")
                a.sbFFTCH12InEinemChart->click();
            else if (step == "empty")
                a.ZeigeFFT(empty, empty, 48000.0f, 0);
            else
                a.ZeigeFFT(other[0], other[1], 44100.0f, 8192);
        }
        QVERIFY(!a.sbPause->isChecked());

        Tfftt b(state);
        b.show();
        b.sbFFTCh1Active->setChecked(a.sbFFTCh1Active->isChecked());
        b.sbFFTCh2Active->setChecked(a.sbFFTCh2Active->isChecked());
        b.sbFFTCH12InEinemChart->setChecked(a.sbFFTCH12InEinemChart->isChecked());
        if (a.CheckedUnit() == TFFTUnit::None)
            b.mV1->trigger();
        else if (a.CheckedUnit() != TFFTUnit::mV)
            (a.CheckedUnit() == TFFTUnit::dBu ? b.dbu : b.dBV)->trigger();
        b.SetFFTCHarts();
        QCOMPARE(b.CheckedUnit(), a.CheckedUnit());

        a.ZeigeFFT(final[0], final[1], 48000.0f, 8192);
        b.ZeigeFFT(final[0], final[1], 48000.0f, 8192);
        for (int ch = 0; ch < 2; ++ch) {
            QCOMPARE(a.lbReadout[std::size_t(ch)]->isVisible(), b.lbReadout[std::size_t(ch)]->isVisible());
            if (b.lbReadout[std::size_t(ch)]->isVisible())
                QCOMPARE(a.lbReadout[std::size_t(ch)]->text(), b.lbReadout[std::size_t(ch)]->text());
        }
        QCOMPARE(a.ChartFFT2->isHidden(), b.ChartFFT2->isHidden());
        QCOMPARE(a.ChartFFTSpansBothRows(), b.ChartFFTSpansBothRows());
        for (int i = 0; i < 3; ++i) {
            const TChartSeries& sa = *std::array{a.Series1, a.Series2, a.LineSeries1}[std::size_t(i)];
            const TChartSeries& sb = *std::array{b.Series1, b.Series2, b.LineSeries1}[std::size_t(i)];
            QCOMPARE(sa.Active(), sb.Active());
            if (sb.Active() && (i != 2 || !b.ChartFFT2->isHidden()))
                QCOMPARE(sa.YValues(), sb.YValues());
        }
        // (The value axes differ by design: "mV" chosen makes them fully
        // automatic, while a window that never had a unit chosen keeps its
        // minimum at 0.)
        QCOMPARE(a.ChartFFT->LeftAxis().Title(), b.ChartFFT->LeftAxis().Title());
        QCOMPARE(a.ChartFFT2->LeftAxis().Title(), b.ChartFFT2->LeftAxis().Title());
    }

    // With the German language file the tagged captions and the notices are
    // translated when the window opens.
    void german()
    {
        QVERIFY(LoadLanguageFile(QStringLiteral(DURADIR_PROGRAM_DIR "/qvS_DE.txt")));
        FFTRig rig;
        Tfftt& f = *rig.fft;
        rig.open();
        QCOMPARE(WithoutMnemonics(f.mnFile->title()), QStringLiteral("Datei"));
        QCOMPARE(f.Export1->text(), QStringLiteral("Speichern (FFT)"));
        QCOMPARE(f.ExportClipboard1->text(), QStringLiteral("FFT1 in Zwischenablage"));
        QCOMPARE(f.ExportClipboardFFT21->text(), QStringLiteral("FFT2 in Zwischenablage"));
        QCOMPARE(WithoutMnemonics(f.Quit1->text()), QString::fromUtf8("Schließen"));
        QCOMPARE(f.mnUnit->title(), QStringLiteral("Einheit"));
        QCOMPARE(f.sbFFTCH12InEinemChart->text(), QStringLiteral("Gemeinsam"));
        f.sbFFTCh2Active->click(); // one chart
        f.ExportClipboardFFT21Click();
        f.ExportClipboard1Click();
        QCOMPARE(rig.dialogs.texts(), QStringList{"Keine Daten zum Kopieren"});
        QCOMPARE(f.statusBar()->currentMessage(), QStringLiteral("CH1 FFT: In die Zwischenablage kopiert"));
    }
};

DURADIR_TEST_MAIN(TestFFTWindow)
#include "tst_fft_window.moc"

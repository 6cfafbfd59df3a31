// The settings file on the main window: what a start without a file shows,
// what a hand-edited file puts on the controls, the style steps that write
// and re-read it, a stored driver that is absent today, a failed write, and
// the program's end (from File > Close and from SIGTERM) writing the file.

#include "acquisition/generatortone.h"
#include "acquisition/signalsimulator.h"
#include "chart/tchart.h"
#include "core/uitext.h"
#include "dialogrecorder.h"
#include "enginerig.h"
#include "modules/fft_f.h"
#include "modules/generatorcontrols.h"
#include "modules/phase_f.h"
#include "modules/sine_f.h"
#include "modules/sweep_f.h"
#include "modules/yt_f.h"
#include "scope/main_f.h"
#include "shell/mainsettings.h"
#include "shell/profilefile.h"
#include "shell/programend.h"
#include "shell/startup.h"
#include "shell/styles.h"
#include "simulators.h"
#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>

namespace {

// Further drivers stand for devices: a simulator under another name, before
// the "Signal Simulator".
TDriverList Simulators(const QStringList& names = {})
{
    return NamedSimulators(names + QStringList{QStringLiteral("Signal Simulator")});
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

void WriteFile(const QString& name, const QByteArray& text)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

class TestMainSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString file_;

private slots:
    void init()
    {
        file_ = dir_.filePath(QStringLiteral("Duradir.INI"));
        QFile::remove(file_);
        SetSettingsFileName(file_);
    }
    void cleanup()
    {
        SetSettingsFileName(QString());
        QLocale::setDefault(QLocale::c());
    }

    // No file: every default on the window.
    void startWithoutFile()
    {
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(Simulators());
        TFMAnalyzer& w = *windows;
        QCOMPARE(w.size(), QSize(770, 500));
        QCOMPARE(w.pos(), QPoint(1, 1));
        QCOMPARE(w.Device->DriverCombo->currentText(), QStringLiteral("Signal Simulator"));
        QCOMPARE(w.Device->cbSampletate->currentText(), QStringLiteral("44100"));
        QCOMPARE(w.Timebase->cbTimeBase->currentText(), QStringLiteral("50us/div"));
        QCOMPARE(w.Timebase->tbTimeBase->value(), 3);
        QCOMPARE(w.Channels->cbX1Unit()->currentText(), QStringLiteral("%Fs"));
        QCOMPARE(w.Channels->cbX2Unit()->currentText(), QStringLiteral("%Fs"));
        QVERIFY(w.Channels->BBTriggerCH1()->isChecked());
        QVERIFY(!w.Trigger->sbTriggerPlus->isChecked());
        QVERIFY(!w.Trigger->sbTriggerMinus->isChecked());
        QCOMPARE(w.State.GeneratorFrequencyText, QStringLiteral("1000"));
        QCOMPARE(w.State.GeneratorLevel, -54);
        QCOMPARE(w.State.ChannelReadout[0].stKalmVWert, QStringLiteral("100"));
        QCOMPARE(w.State.ChannelReadout[1].siKalmVMaxY, 100.0f);
        // A file that names no refresh streams ("Live").
        QVERIFY(w.acRefreshLive->isChecked());
        QCOMPARE(w.Engine.Settings().Refresh, TRefreshMode::Live);
        QVERIFY(dialogs.notices.isEmpty());
        QVERIFY(!QFile::exists(file_)); // nothing written before the first activation
    }

    // A start without a file runs Autoset once, on the first capture with a
    // signal after the settings have settled; a start with one never does.
    void firstStartAutoset()
    {
        for (const bool withFile : {false, true}) {
            if (withFile)
                WriteFile(file_, "[Scope]\r\nTime=3\r\n");
            DialogRecorder dialogs;
            TDriverList drivers = Simulators();
            auto* sim = static_cast<TSignalSimulator*>(drivers.back().get());
            TProgramWindows windows = CreateProgramWindows(std::move(drivers));
            TFMAnalyzer& w = *windows;
            QCOMPARE(w.NoSettingsFile, !withFile);
            w.FormActivate();
            QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
            QCOMPARE(w.AutosetOnFirstSignal, !withFile);
            // PumpCapture drives the capture cycle: "Standard", not the
            // "Live" a file without a refresh starts in (both hand their
            // screens to the same ShowFrame).
            w.SetRefresh(TRefreshMode::Standard);
            w.Device->rzBtStartScope->click();
            QVERIFY(w.Engine.asiohost->Active());
            w.TimerParameterTimer();
            auto silence = [](TFloatArray& a, TFloatArray& b) {
                std::fill(a.begin(), a.end(), 0.0f);
                std::fill(b.begin(), b.end(), 0.0f);
            };
            QVERIFY(PumpCapture(*sim, w.Engine, silence));
            QCOMPARE(w.AutosetOnFirstSignal, !withFile); // silence: still waiting
            // ... without a note of an Autoset the user did not ask for.
            QVERIFY2(!w.statusBar()->currentMessage().startsWith(QStringLiteral("Autoset")),
                     qPrintable(w.statusBar()->currentMessage()));
            QCOMPARE(w.Timebase->cbTimeBase->currentText(), QStringLiteral("50us/div"));
            QVERIFY(PumpCapture(*sim, w.Engine));
            QVERIFY(!w.AutosetOnFirstSignal);
            // 1 kHz: two periods at "200us/div", CH1 the trigger, rising.
            QCOMPARE(w.Timebase->cbTimeBase->currentText(),
                     withFile ? QStringLiteral("50us/div") : QStringLiteral("200us/div"));
            QCOMPARE(w.Trigger->sbTriggerPlus->isChecked(), !withFile);
            w.Device->rzBtStartScope->click();
            QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join("; ")));
        }
    }

    // A file written by hand, in other letter case, is what the window shows.
    void handEditedFile()
    {
        WriteFile(file_, "[audio]\r\nasio driver=signal simulator\r\nSR=1\r\n"
                         "[Layout]\r\nLeft=40\r\nTop=30\r\nWidth=900\r\nheight=600\r\n"
                         "[Trigger]\r\nChannel=1\r\nPlus=1\r\nMinus=0\r\nLevel=-7\r\n"
                         "[Sine]\r\nf=440\r\ntr=-20\r\n"
                         "[Scope]\r\nTime=0x7\r\nUnit1=1\r\nUnit2=0\r\nlvx1=4\r\nlvx2=5\r\nlvx1offset=12\r\nlvx2offset="
                         "-4\r\nRefresh=1\r\n"
                         "Measurements=1\r\n"
                         "[Cal]\r\nCH1=250.5\r\nCH2=100\r\nCH1mV=177\r\nCH2mV=100\r\n"
                         "[xy]\r\nleft=70\r\ntop=80\r\n");
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(Simulators());
        TFMAnalyzer& w = *windows;
        QCOMPARE(w.size(), QSize(900, 600));
        QCOMPARE(w.Device->cbSampletate->currentText(), QStringLiteral("48000"));
        QCOMPARE(w.Timebase->cbTimeBase->currentText(), QStringLiteral("1ms/div"));
        QCOMPARE(w.Timebase->tbTimeBase->value(), 7);
        QCOMPARE(w.Channels->cbX1Unit()->currentText(), QStringLiteral("mVac"));
        QCOMPARE(w.Channels->CHannelbox->currentIndex(), 1);
        QVERIFY(w.Channels->BBTriggerCH2()->isChecked());
        QVERIFY(w.Trigger->sbTriggerPlus->isChecked());
        QCOMPARE(w.State.tinidata.iTriggerOffset, -7);
        QCOMPARE(w.State.GeneratorFrequencyText, QStringLiteral("440"));
        QCOMPARE(w.State.GeneratorLevel, -20);
        QCOMPARE(w.State.ChannelReadout[0].siKalmVMaxY, 250.5f);
        QCOMPARE(w.State.ChannelReadout[0].stKalmVWert, QStringLiteral("177"));
        QCOMPARE(w.State.tinidata.itrCH1Offset, 12);
        QCOMPARE(w.State.tinidata.ixyleft, 70);
        QVERIFY(w.acMeasurements->isChecked());
        QCOMPARE(w.Engine.Settings().Refresh, TRefreshMode::Fast);
        QVERIFY(w.acRefreshFast->isChecked());
        // The range rows take effect at the next reading (the style timer's).
        QCOMPARE(Tag(w.Channels->lvX1()), 4);
        QVERIFY(dialogs.notices.isEmpty());
    }

    // First activation writes the file; three "Style" clicks write 1, 2, 0;
    // after each re-read every combo box has its whole list again.
    void styleClicks()
    {
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(Simulators({QStringLiteral("Interface A")}));
        TFMAnalyzer& w = *windows;
        w.FormActivate();
        QVERIFY(QFile::exists(file_));
        QCOMPARE(TProfileFile(file_).ReadInteger(QStringLiteral("Layout"), QStringLiteral("Style"), -1), 0);
        QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
        const QStringList drivers = Items(w.Device->DriverCombo);
        const QStringList timebases = Items(w.Timebase->cbTimeBase);
        const QStringList inputs = Items(w.Channels->CHannelbox);
        QCOMPARE(drivers.size(), 2);
        for (int expected : {1, 2, 0}) {
            w.Style1->trigger();
            QCOMPARE(TProfileFile(file_).ReadInteger(QStringLiteral("Layout"), QStringLiteral("Style"), -1), expected);
            QCOMPARE(CurrentStyleName(), StyleNames().at(expected));
            QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
            QCOMPARE(Items(w.Device->DriverCombo), drivers);
            QCOMPARE(Items(w.Timebase->cbTimeBase), timebases);
            QCOMPARE(Items(w.Channels->CHannelbox), inputs);
            QCOMPARE(Items(w.Device->cbSampletate).size(), 4);
        }
        QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join("; ")));
    }

    // A style change, from "Style" or the Style menu, leaves every
    // measurement setting as it was; the menu marks the current style.
    void styleKeepsMeasurementSettings()
    {
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(Simulators());
        TFMAnalyzer& w = *windows;
        w.FormActivate();
        QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
        for (int ch : {0, 1}) {
            QListWidget* ranges = ch == 0 ? w.Channels->lvX1() : w.Channels->lvX2();
            ranges->setCurrentRow(3);
            emit ranges->itemClicked(ranges->currentItem());
        }
        w.Channels->trX2Offset()->setValue(w.Channels->trX2Offset()->maximum() / 5);
        auto measurement = [&w] {
            return QList<double>{w.AnalyserChart->LeftAxis().Minimum(),     w.AnalyserChart->LeftAxis().Maximum(),
                                 w.AnalyserChart->RightAxis().Minimum(),    w.AnalyserChart->RightAxis().Maximum(),
                                 double(w.Channels->trX1Offset()->value()), double(w.Channels->trX2Offset()->value()),
                                 double(w.Channels->lvX1()->currentRow()),  double(w.Channels->lvX2()->currentRow())};
        };
        const QList<double> before = measurement();
        QCOMPARE(before[1], 20.0); // the fourth range
        const QStringList names = StyleNames();
        QCOMPARE(windows.Styles->StyleActions.size(), 4);
        for (int step = 0; step < 4; ++step) {
            w.Style1->trigger();
            QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
            QCOMPARE(measurement(), before);
            const int current = int(names.indexOf(CurrentStyleName()));
            QVERIFY(windows.Styles->StyleActions[current]->isChecked());
        }
        windows.Styles->StyleActions[3]->trigger();
        QCOMPARE(CurrentStyleName(), QStringLiteral("Turquoise Gray"));
        QVERIFY(windows.Styles->StyleActions[3]->isChecked() && !windows.Styles->StyleActions[1]->isChecked());
        QCOMPARE(TProfileFile(file_).ReadInteger(QStringLiteral("Layout"), QStringLiteral("Style"), -1), 3);
        QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
        QCOMPARE(measurement(), before);
        w.Style1->trigger();
        QCOMPARE(CurrentStyleName(), QStringLiteral("Silver"));
        QVERIFY2(dialogs.notices.isEmpty(), qPrintable(dialogs.texts().join("; ")));
    }

    // A shown window is drawn before its first activation applies the
    // stored style and writes the file (both come after the first picture).
    void styleAfterFirstPicture()
    {
        struct FirstPaint : QObject {
            QString file;
            int paints = 0;
            bool fileAtFirstPaint = true;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && paints++ == 0)
                    fileAtFirstPaint = QFile::exists(file);
                return QObject::eventFilter(o, e);
            }
        };
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(Simulators());
        TFMAnalyzer& w = *windows;
        FirstPaint probe;
        probe.file = file_;
        w.installEventFilter(&probe);
        w.show();
        w.FormActivate(); // activated before anything was drawn
        QVERIFY(!QFile::exists(file_));
        QTRY_VERIFY(probe.paints > 0);
        QVERIFY(!probe.fileAtFirstPaint);
        QTRY_VERIFY(QFile::exists(file_));
        QCOMPARE(TProfileFile(file_).ReadInteger(QStringLiteral("Layout"), QStringLiteral("Style"), -1), 0);
        w.removeEventFilter(&probe);
    }

    // The restore gives a box that lost its list its list back, and leaves a
    // box filled anew meanwhile (the inputs, once the driver list came) as
    // it is.
    void restoreKeepsRefilledLists()
    {
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(Simulators());
        TFMAnalyzer& w = *windows;
        const QStringList timebases = Items(w.Timebase->cbTimeBase);
        w.Channels->CHannelbox->clear();
        windows.Styles->CacheComboLists();
        w.Channels->CHannelbox->addItems({QStringLiteral("In 1"), QStringLiteral("In 2")});
        w.Timebase->cbTimeBase->clear();
        windows.Styles->RestoreComboLists();
        QCOMPARE(Items(w.Channels->CHannelbox), (QStringList{"In 1", "In 2"}));
        QCOMPARE(Items(w.Timebase->cbTimeBase), timebases);
    }

    // A driver with one rate (a JACK server's) shows that rate before Start,
    // not the stored one.
    void oneRateDriverShowsItsRate()
    {
        WriteFile(file_, "[Audio]\nASIO Driver=JACK: system\nSR=0\n");
        TDriverList drivers;
        TSimulatorShape shape;
        shape.Threaded = false;
        shape.Name = QStringLiteral("JACK: system");
        shape.Rates = {96000.0};
        drivers.push_back(std::make_unique<TSignalSimulator>(shape));
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(std::move(drivers));
        QCOMPARE(windows->Device->DriverCombo->currentText(), QStringLiteral("JACK: system"));
        QCOMPARE(windows->Device->cbSampletate->currentText(), QStringLiteral("96000"));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // A style change while the scope runs leaves it running on its driver.
    void styleChangeWhileRunning()
    {
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(Simulators());
        TFMAnalyzer& w = *windows;
        w.FormActivate();
        w.Device->rzBtStartScope->click();
        QVERIFY(w.Engine.asiohost->Active());
        w.Style1->trigger();
        QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
        QVERIFY(w.Engine.asiohost->Active());
        QVERIFY(w.Device->rzBtStartScope->isChecked());
        w.Device->rzBtStartScope->click();
        QVERIFY(!w.Engine.asiohost->Active());
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The stored driver is not there today: it is written back, and selected
    // at the next start where it is; a driver the user chooses replaces it.
    void absentDriverIsKept()
    {
        WriteFile(file_, "[Audio]\nASIO Driver=JACK: system\n");
        {
            DialogRecorder dialogs;
            TProgramWindows windows = CreateProgramWindows(Simulators());
            QCOMPARE(windows->Device->DriverCombo->currentText(), QStringLiteral("Signal Simulator"));
            EndProgram(windows);
            QCOMPARE(TProfileFile(file_).ReadString(QStringLiteral("Audio"), QStringLiteral("ASIO Driver"), {}),
                     QStringLiteral("JACK: system"));
        }
        {
            DialogRecorder dialogs;
            TProgramWindows windows = CreateProgramWindows(Simulators({QStringLiteral("JACK: system")}));
            QCOMPARE(windows->Device->DriverCombo->currentText(), QStringLiteral("JACK: system"));
            QVERIFY(windows->Device->StoredDriverName.isEmpty());
        }
        {
            DialogRecorder dialogs;
            TProgramWindows windows = CreateProgramWindows(Simulators());
            TFMAnalyzer& w = *windows;
            w.Device->DriverCombo->setCurrentIndex(0);
            emit w.Device->DriverCombo->activated(0); // the user's choice
            EndProgram(windows);
            QCOMPARE(TProfileFile(file_).ReadString(QStringLiteral("Audio"), QStringLiteral("ASIO Driver"), {}),
                     QStringLiteral("Signal Simulator"));
        }
    }

    // The end stops the host first and writes every value; a failed write
    // shows no box (nobody may be there to answer it): it leaves the
    // previous file whole and a note for the next start.
    void endWritesSettings()
    {
        DialogRecorder dialogs;
        {
            TProgramWindows windows = CreateProgramWindows(Simulators());
            TFMAnalyzer& w = *windows;
            w.Device->rzBtStartScope->click();
            w.Timebase->tbTimeBase->setValue(9);
            w.State.ChannelReadout[1].stKalmVWert = QStringLiteral("354");
            w.acMeasurements->trigger();
            w.acRefreshStandard->trigger();
            EndProgram(windows);
            QVERIFY(!w.Engine.asiohost->Active());
        }
        const TProfileFile written(file_);
        QCOMPARE(written.Sections(),
                 (QStringList{"Audio", "Layout", "Trigger", "Sine", "Scope", "Cal", "FFT", "YT", "Viewer", "XY"}));
        QCOMPARE(written.ReadInteger("Scope", "Time", -1), 9);
        QCOMPARE(written.ReadInteger("Scope", "Refresh", -1), 0);
        QCOMPARE(written.ReadString("Cal", "CH2mV", {}), QStringLiteral("354"));
        QCOMPARE(written.ReadInteger("Scope", "Measurements", -1), 1);
        const QByteArray before = [this] {
            QFile f(file_);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        // A settings file whose folder is a regular file cannot be written.
        const QString blocked = dir_.filePath(QStringLiteral("Duradir.INI/Duradir.INI"));
        SetSettingsFileName(blocked);
        QTemporaryDir state;
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        {
            TProgramWindows windows = CreateProgramWindows(Simulators());
            dialogs.clear();
            EndProgram(windows);
        }
        QVERIFY(dialogs.notices.isEmpty());
        QCOMPARE(EndNoteFileName(), state.filePath(QStringLiteral("Duradir/last-end.txt")));
        QCOMPARE(TakeEndNote(), QStringLiteral("Unable to write to ") + blocked);
        QVERIFY(!QFile::exists(EndNoteFileName()));
        QCOMPARE(TakeEndNote(), QString());
        qputenv("XDG_STATE_HOME", savedState);
        QFile f(file_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A stored place off every screen (a monitor gone) moves onto the
    // nearest screen, for the main window and the windows beside it; a
    // place on a screen stays.
    // A start builds no module window; each is built by its menu item, once,
    // and opens. The windows' stored settings count from the start.
    void moduleWindowsBuiltWhenOpened()
    {
        QTemporaryDir config; // no yt journal left from a run
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        WriteFile(file_, "[Sine]\r\nf=0150\r\ntr=-20\r\n");
        DialogRecorder dialogs;
        {
            TProgramWindows windows = CreateProgramWindows(Simulators());
            TFMAnalyzer& w = *windows;
            auto built = [&windows] {
                return QList<bool>{windows.Built<TSine1>() != nullptr, windows.Built<Tfftt>() != nullptr,
                                   windows.Built<Tphase>() != nullptr, windows.Built<Tyt>() != nullptr,
                                   windows.Built<TSweepWindow>() != nullptr};
            };
            QCOMPARE(built(), (QList<bool>{false, false, false, false, false}));
            QCOMPARE(windows.Modules.size(), size_t(1)); // the viewer
            // The stored level is the tone's gain without the window.
            QCOMPARE(w.Engine.Capture.GeneratorGain.load(), GeneratorGainFor(-20));
            QCOMPARE(w.Engine.Generator.DisplayText(), QStringLiteral("0150"));
            QVERIFY(!w.Engine.Generator.ButtonDown());
            QAction* acSweep = w.findChild<QAction*>(QStringLiteral("acSweep"));
            QVERIFY(acSweep);
            const QList<QAction*> items{w.acGenerator, w.acFFT, w.acXY, w.acYT, acSweep};
            QList<bool> expected{false, false, false, false, false};
            for (int i = 0; i < items.size(); ++i) {
                items[i]->trigger();
                expected[i] = true;
                QCOMPARE(built(), expected);
                QVERIFY2(windows.Modules.back()->isVisible(), qPrintable(windows.Modules.back()->objectName()));
            }
            QCOMPARE(windows.Modules.size(), size_t(6));
            // Once built, the same window again.
            w.acFFT->trigger();
            QCOMPARE(windows.Modules.size(), size_t(6));
            TSine1* sine = windows.Find<TSine1>();
            QCOMPARE(sine->rzLEDFrequenz->Text(), QStringLiteral("0150"));
            QCOMPARE(sine->tbNoiseVol->value(), -20);
            EndProgram(windows);
        }
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    // The settings of windows never opened leave a start and an end as they
    // were; an out-of-range level is brought into range as the track bar
    // always did.
    void neverOpenedWindowsKeepTheirSettings()
    {
        QTemporaryDir config;
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        for (const int level : {-20, -6, -75}) {
            WriteFile(file_, QStringLiteral("[Sine]\r\nf=0150\r\ntr=%1\r\n[FFT]\r\nleft=31\r\ntop=32\r\n"
                                            "height=333\r\nwidth=644\r\n[YT]\r\nleft=41\r\ntop=42\r\n"
                                            "height=343\r\nwidth=654\r\n[XY]\r\nleft=51\r\ntop=52\r\n")
                                 .arg(level)
                                 .toUtf8());
            DialogRecorder dialogs;
            {
                TProgramWindows windows = CreateProgramWindows(Simulators());
                EndProgram(windows);
                QCOMPARE(windows.Modules.size(), size_t(1));
            }
            const TProfileFile written(file_);
            QCOMPARE(written.ReadString("Sine", "f", {}), QStringLiteral("0150"));
            QCOMPARE(written.ReadInteger("Sine", "tr", 1), std::max(level, -60));
            const QList<int> placements{written.ReadInteger("FFT", "left", 0),   written.ReadInteger("FFT", "top", 0),
                                        written.ReadInteger("FFT", "height", 0), written.ReadInteger("FFT", "width", 0),
                                        written.ReadInteger("YT", "left", 0),    written.ReadInteger("YT", "top", 0),
                                        written.ReadInteger("YT", "height", 0),  written.ReadInteger("YT", "width", 0),
                                        written.ReadInteger("XY", "left", 0),    written.ReadInteger("XY", "top", 0)};
            QCOMPARE(placements, (QList<int>{31, 32, 333, 644, 41, 42, 343, 654, 51, 52}));
        }
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    void placesOffEveryScreenComeBack()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        WriteFile(file_, QStringLiteral("[Layout]\nLeft=%1\nTop=%2\nWidth=760\nHeight=480\n"
                                        "[FFT]\nleft=%3\ntop=%4\nwidth=600\nheight=300\n"
                                        "[XY]\nleft=-30000\ntop=-30000\n")
                             .arg(screen.right() + 5000)
                             .arg(screen.top() + 40)
                             .arg(screen.left() + 10)
                             .arg(screen.bottom() + 9000)
                             .toUtf8());
        DialogRecorder dialogs;
        TProgramWindows windows = CreateProgramWindows(Simulators());
        TFMAnalyzer& w = *windows;
        const QRect main(w.pos(), w.size());
        QVERIFY2(screen.intersects(main), qPrintable(QStringLiteral("%1,%2").arg(main.x()).arg(main.y())));
        QCOMPARE(main.top(), screen.top() + 40); // moved across only
        w.acFFT->trigger();
        w.acXY->trigger();
        int open = 0;
        for (const auto& module : windows.Modules) {
            if (!module->isVisible())
                continue;
            ++open;
            // The stored left and top are the frame's.
            const QRect placed = module->frameGeometry();
            QVERIFY2(screen.contains(placed.topLeft()), qPrintable(module->objectName()));
            // The FFT window keeps its left edge, moved up only.
            if (module->objectName() == QStringLiteral("fftt"))
                QCOMPARE(placed.left(), screen.left() + 10);
        }
        QCOMPARE(open, 2);
    }

    // The real program, ended by SIGTERM, writes its settings in the user's
    // configuration folder. The driver named on the command line is the
    // stored one too: the end may come before the driver list (listed once
    // the window has been drawn), when the stored driver is kept.
    void signalWritesSettings()
    {
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath("Duradir"));
        const QString file = config.filePath("Duradir/Duradir.INI");
        const QByteArray stored = "[Audio]\nASIO Driver=Signal Simulator\n";
        WriteFile(file, stored);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DURADIR_PROGRAM_FILE), {"--driver", "Signal Simulator", "--start"});
        QVERIFY(p.waitForStarted());
        // Written once at the first activation (whole, longer than what was
        // stored); then the end writes it again.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > stored.size(), 10000);
        QFile::remove(file);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFile::exists(file));
        QCOMPARE(TProfileFile(file).ReadString("Audio", "ASIO Driver", {}), QStringLiteral("Signal Simulator"));
    }
};

DURADIR_TEST_MAIN(TestMainSettings)
#include "tst_mainsettings.moc"

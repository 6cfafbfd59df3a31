// The main window's interface setup and capture cycle with simulators pumped
// buffer by buffer: driver selection, sample-rate negotiation, start and
// stop, the buffer-size refusal, Ctrl+M, typing into the boxes, the trigger
// channel box, the driver panel, the driver list read anew, the capture
// hand-off and a device that goes away.

#include "acquisition/signalsimulator.h"
#include "ui/simulatorpanel.h"
#include "dialogrecorder.h"
#include "scope/main_f.h"
#include "testmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <memory>

namespace {

const QString RefusedA = QStringLiteral(
    "Audio interface not connected or  not suitable: Sample rate 44100Hz or higher not supported");
const QString RefusedB = QStringLiteral("Audio interface not suitable: Sample rate 44100Hz or higher not supported");

TSimulatorShape Sim(const QString& name = QStringLiteral("Signal Simulator"),
                    std::vector<double> rates = {44100.0, 48000.0, 96000.0, 192000.0},
                    QStringList inputs = {QStringLiteral("Sim In 1"), QStringLiteral("Sim In 2")})
{
    TSimulatorShape s;
    s.Name = name;
    s.Rates = std::move(rates);
    s.InputNames = std::move(inputs);
    s.Threaded = false;
    return s;
}

std::unique_ptr<TFMAnalyzer> Window(const std::vector<TSimulatorShape>& shapes, int bufferSize = 1024)
{
    TDriverList drivers;
    for (const TSimulatorShape& shape : shapes) {
        auto sim = std::make_unique<TSignalSimulator>(shape);
        TSimulatorSettings s = sim->Settings();
        s.BufferSize = bufferSize;
        s.NoiseDb = SimNoiseOff;
        if (s.Inputs.size() > 1)
            s.Inputs[1].LevelDb = -60.0;
        sim->SetSettings(s);
        drivers.push_back(std::move(sim));
    }
    return std::make_unique<TFMAnalyzer>(std::move(drivers));
}

TSignalSimulator* SimOf(TFMAnalyzer& w, int index = 0)
{
    return static_cast<TSignalSimulator*>(w.asiohost->Driver(index));
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

bool DriverControlsEnabled(const TFMAnalyzer& w)
{
    return w.Bt_CP->isEnabled() && w.DriverCombo->isEnabled() && w.cbSampletate->isEnabled();
}

bool Running(const TFMAnalyzer& w)
{
    return w.asiohost->Active() && w.rzBtStartScope->isChecked() && w.rzBtStartScope->text() == QLatin1String("Stop")
        && !w.DriverCombo->isEnabled();
}

bool Stopped(const TFMAnalyzer& w)
{
    return !w.asiohost->Active() && !w.rzBtStartScope->isChecked() && w.rzBtStartScope->text() == QLatin1String("Start")
        && DriverControlsEnabled(w);
}

// Lost its device while running: the button stays down ("Stop"), the driver
// controls stay locked, nothing streams, the next try is scheduled.
bool Waiting(const TFMAnalyzer& w)
{
    return w.WaitingForDevice() && !w.asiohost->Active() && !w.asiohost->DriverOpen() && w.rzBtStartScope->isChecked()
        && w.rzBtStartScope->text() == QLatin1String("Stop") && !w.DriverCombo->isEnabled()
        && w.TimerDeviceRetry->isActive();
}

QString RatesLine(const QString& rates)
{
    return QStringLiteral("\nSample rates the audio interface offers: ") + rates + QStringLiteral(" Hz");
}

} // namespace

class TestInterfaceSetup : public QObject {
    Q_OBJECT
private slots:
    // A window without drivers asks the program to end; not this one.
    void initTestCase() { TFMAnalyzer::ProgramEnd = nullptr; }

    void driverSelection()
    {
        DialogRecorder dialogs;
        // A single-input driver first: its selection at creation leaves
        // CH2's label as it was.
        auto w = Window({Sim(QStringLiteral("Mono Sim"), {44100.0}, {QStringLiteral("Mono")}), Sim()});
        QCOMPARE(Items(w->DriverCombo), QStringList({QStringLiteral("Mono Sim"), QStringLiteral("Signal Simulator")}));
        QCOMPARE(w->DriverCombo->currentText(), QStringLiteral("Mono Sim"));
        QCOMPARE(w->lbCH1AudioInterfaceEingang->text(), QStringLiteral("Mono"));
        QCOMPARE(w->lbCH2AudioInterfaceEingang->text(), QStringLiteral("??"));

        // Typed, in other letter case.
        w->SampleRatePending = false;
        w->DriverCombo->setEditText(QStringLiteral("signal SIMULATOR"));
        QCOMPARE(w->DriverCombo->currentText(), QStringLiteral("Signal Simulator"));
        QCOMPARE(w->asiohost->DriverIndex(), 1);
        QCOMPARE(Items(w->CHannelbox), QStringList({QStringLiteral("Sim In 1"), QStringLiteral("Sim In 2")}));
        QCOMPARE(w->CHannelbox->currentIndex(), 0);
        QCOMPARE(w->lbCH1AudioInterfaceEingang->text(), QStringLiteral("Sim In 1"));
        QCOMPARE(w->lbCH2AudioInterfaceEingang->text(), QStringLiteral("Sim In 2"));
        QCOMPARE(w->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH1"));
        QVERIFY(w->Bt_CP->isEnabled() && w->rzBtStartScope->isEnabled());
        QVERIFY(w->SampleRatePending);
        QVERIFY(!w->asiohost->DriverOpen());


        // Text that names no driver selects the first at once.
        w->DriverCombo->setEditText(QStringLiteral("x"));
        QCOMPARE(w->DriverCombo->currentText(), QStringLiteral("Mono Sim"));
        QCOMPARE(w->asiohost->DriverIndex(), 0);
        QCOMPARE(Items(w->CHannelbox), QStringList({QStringLiteral("Mono")}));
        QCOMPARE(w->lbCH2AudioInterfaceEingang->text(), QStringLiteral("Sim In 2"));
        QVERIFY(dialogs.notices.isEmpty());
    }

    void emptyDriverList()
    {
        DialogRecorder dialogs;
        TFMAnalyzer w{TDriverList{}};
        QVERIFY(Items(w.DriverCombo).isEmpty());
        dialogs.clear();
        w.DriverComboChange();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Select first an audio interface")});
        QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Warning);
        QCOMPARE(dialogs.notices[0].buttons, TMsgDlgButtons(mbOK));
        QVERIFY(!w.Bt_CP->isEnabled() && !w.rzBtStartScope->isEnabled());
    }

    void driverThatCannotBeLoaded()
    {
        auto w = Window({Sim()});
        SimOf(*w)->SimulateDeviceLoss();
        {
            const QSignalBlocker block(w->DriverCombo);
            w->DriverCombo->setEditText(QStringLiteral("Select an audio interface"));
        }
        try {
            w->DriverComboChange();
            QFAIL("no error");
        } catch (const TASIOError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("ASIO Driver Failed!\nThe simulated device is unplugged."));
        }
        QVERIFY(!w->Bt_CP->isEnabled() && !w->rzBtStartScope->isEnabled());
    }

    void negotiation_data()
    {
        QTest::addColumn<std::vector<double>>("rates");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<double>("driverRate");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("messages");
        const std::vector<double> all{44100.0, 48000.0, 96000.0, 192000.0};
        QTest::newRow("accepted") << all << "96000" << 96000.0 << "96000" << QStringList();
        QTest::newRow("44.1 and 48 kHz only: 96000 falls back quietly")
            << std::vector<double>{44100.0, 48000.0} << "96000" << 44100.0 << "44100" << QStringList();
        QTest::newRow("48 kHz only: back to the one rate it runs at")
            << std::vector<double>{48000.0} << "192000" << 48000.0 << "48000" << QStringList();
        QTest::newRow("48 and 96 kHz: two errors, the first naming the rates")
            << std::vector<double>{48000.0, 96000.0} << "192000" << 48000.0 << "44100"
            << QStringList{RefusedA + RatesLine("48000, 96000"), RefusedB};
        QTest::newRow("text that selects no entry") << all << "12345" << 44100.0 << "44100" << QStringList();
    }
    void negotiation()
    {
        QFETCH(std::vector<double>, rates);
        QFETCH(QString, choice);
        QFETCH(double, driverRate);
        QFETCH(QString, box);
        QFETCH(QStringList, messages);
        DialogRecorder dialogs;
        auto w = Window({Sim(QStringLiteral("Signal Simulator"), rates)});
        w->DriverComboChange();
        w->SampleRatePending = false;
        w->cbSampletate->setEditText(choice);
        QCOMPARE(dialogs.texts(), messages);
        for (const Notice& n : dialogs.notices)
            QCOMPARE(n.type, TMsgDlgType::Error);
        QCOMPARE(SimOf(*w)->SampleRate(), driverRate);
        QCOMPARE(w->cbSampletate->currentText(), box);
        QVERIFY(w->SampleRatePending);
        QVERIFY(w->rzBtStartScope->isEnabled());
        QVERIFY(!w->asiohost->DriverOpen());
    }

    // A driver that runs at one rate shows it when selected, and a default
    // start runs there; a start that cannot agree on a rate gives one box,
    // naming the rates the device offers, and leaves the scope stopped.
    void defaultStart_data()
    {
        QTest::addColumn<std::vector<double>>("rates");
        QTest::addColumn<QString>("box");
        QTest::addColumn<double>("running");  // 0: refused
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("every rate") << std::vector<double>{44100.0, 48000.0, 96000.0, 192000.0} << "44100" << 44100.0
                                    << QStringList();
        QTest::newRow("48 kHz only (a JACK server)") << std::vector<double>{48000.0} << "48000" << 48000.0 << QStringList();
        QTest::newRow("96 kHz only") << std::vector<double>{96000.0} << "96000" << 96000.0 << QStringList();
        QTest::newRow("48 and 96 kHz") << std::vector<double>{48000.0, 96000.0} << "44100" << 0.0
                                       << QStringList{RefusedA + RatesLine("48000, 96000")};
        QTest::newRow("88.2 kHz only, no rate of the box")
            << std::vector<double>{88200.0} << "44100" << 0.0 << QStringList{RefusedA + RatesLine("88200")};
    }
    void defaultStart()
    {
        QFETCH(std::vector<double>, rates);
        QFETCH(QString, box);
        QFETCH(double, running);
        QFETCH(QStringList, messages);
        DialogRecorder dialogs;
        auto w = Window({Sim(QStringLiteral("Signal Simulator"), rates)});
        QCOMPARE(w->cbSampletate->currentText(), box);
        w->rzBtStartScope->click();
        QCOMPARE(dialogs.texts(), messages);
        if (running > 0) {
            QVERIFY(Running(*w));
            QCOMPARE(w->asiohost->SampleRate(), running);
            QCOMPARE(w->FSine.SampleRate(), running);
        } else {
            QVERIFY(Stopped(*w));
            QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Error);
            QCOMPARE(w->cbSampletate->currentText(), QStringLiteral("44100"));
        }
    }

    void refuseShortBuffers()
    {
        DialogRecorder dialogs;
        auto w = Window({Sim()}, 512);
        w->DriverComboChange();
        w->rzBtStartScope->click();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("ASIO Buffer size low! Change to >=1024, Buffer=512")});
        QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Warning);
        QCOMPARE(dialogs.notices[0].buttons, TMsgDlgButtons(mbAbort));
        QVERIFY(Stopped(*w));
        QCOMPARE(w->lbASIOBufferSize->text(), QStringLiteral("ASIO Buffer: 512/256-8192"));
    }

    void startAndStop_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("caption");
        QTest::newRow("48 kHz") << "48000" << "Min sample rate 96kHz or higher recommended";
        QTest::newRow("96 kHz") << "96000" << "Duradir";
    }
    void startAndStop()
    {
        QFETCH(QString, rate);
        QFETCH(QString, caption);
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->DriverComboChange();
        w->cbSampletate->setEditText(rate);
        w->HeartbeatCounter = 42;
        w->ProgressBar1->setValue(42);
        w->rzBtStartScope->click();
        QVERIFY(Running(*w));
        QVERIFY(!w->Bt_CP->isEnabled() && !w->cbSampletate->isEnabled());
        QCOMPARE(w->HeartbeatCounter, 0);
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->asiohost->SampleRate(), rate.toDouble());
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->lbASIOBufferSize->text(), QStringLiteral("ASIO Buffer: 1024/256-8192"));
        QCOMPARE(w->CaptureState.load(), std::uint8_t(CaptureRearm));
        QVERIFY(!w->SampleRatePending);

        w->rzBtStartScope->click();
        QVERIFY(Stopped(*w));
        QVERIFY(!w->asiohost->DriverOpen());
        QCOMPARE(w->windowTitle(), caption); // the caption stays after a stop
        QVERIFY(dialogs.notices.isEmpty());
    }

    void ctrlM()
    {
        auto w = Window({Sim()});
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // While the button cannot be clicked, neither does Ctrl+M start.
        w->rzBtStartScope->setEnabled(false);
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(!w->asiohost->Active());
        w->rzBtStartScope->setEnabled(true);
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(Running(*w));
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(Stopped(*w));
    }

    // A finished capture reaches the tick through the wake-up and Timer1;
    // the tick colours the level indicators and re-arms. The sizing follows
    // the host once it runs.
    void captureHandOff()
    {
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->DriverComboChange();
        w->rzBtStartScope->click();
        QVERIFY(Running(*w));
        QCOMPARE(int(w->BuffersPerCapture), 0);
        QVERIFY(SimOf(*w)->Pump());
        QCOMPARE(w->CaptureState.load(), std::uint8_t(CaptureReady));
        QTRY_COMPARE(w->CaptureState.load(), std::uint8_t(CaptureRearm));
        QVERIFY(w->paLevelCH1->styleSheet().contains(QStringLiteral("#00ff00"))); // -6 dBFS
        QVERIFY(w->paLevelCH2->styleSheet().contains(QStringLiteral("#008000"))); // -60 dBFS

        // 5us/div (no timebase selected) at 44.1 kHz: 4 buffers, Hi-Res 16.
        QTRY_COMPARE(int(w->BuffersPerCapture), 4);
        QVERIFY(!w->TimerParameter->isActive());
        w->cbOversamplingMode->setChecked(true);
        w->TimerParameter->start();
        QTRY_COMPARE(int(w->BuffersPerCapture), 16);

        // A tick that finds the host stopped leaves the capture ready; the
        // next start re-arms it.
        w->BuffersPerCapture = 1;
        QVERIFY(SimOf(*w)->Pump());
        QCOMPARE(w->CaptureState.load(), std::uint8_t(CaptureReady));
        w->rzBtStartScope->click();
        QVERIFY(Stopped(*w));
        QTest::qWait(250);
        QCOMPARE(w->CaptureState.load(), std::uint8_t(CaptureReady));
        w->rzBtStartScope->click();
        QCOMPARE(w->CaptureState.load(), std::uint8_t(CaptureRearm));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The buffer size shrinks below 1024 while streaming: the sizing warns.
    void sizingWarning()
    {
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->DriverComboChange();
        w->rzBtStartScope->click();
        TSimulatorSettings s = SimOf(*w)->Settings();
        s.BufferSize = 512;
        SimOf(*w)->SetSettings(s);
        QVERIFY(w->asiohost->Active());
        QCOMPARE(w->asiohost->BufferSize(), 512);
        w->TimerParameter->start();
        QTRY_COMPARE(dialogs.texts(), QStringList{QStringLiteral(
                                          "ASIO Buffer size low! Change via ASIO control to min 1024 or higher. (Buffer=512)")});
        QCOMPARE(dialogs.notices[0].buttons, TMsgDlgButtons(mbOK));
        QCOMPARE(int(w->BuffersPerCapture), 8);
        // The handler bridges the old GeneratorBlock size.
        w->GeneratorOn = true;
        QVERIFY(SimOf(*w)->Pump(3));
    }

    void prepareCapture_data()
    {
        // A display without a whole number plays the frequency last set
        // (the settings' text); without one there either, 1000 Hz.
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<float>("frequency");
        QTest::newRow("whole number") << "440" << "1000" << 440.0f;
        QTest::newRow("leading zeros") << "0150" << "1000" << 150.0f;
        QTest::newRow("empty") << "" << "1000" << 1000.0f;
        QTest::newRow("empty, 440 set") << "" << "440" << 440.0f;
        QTest::newRow("no number") << "12a" << "250" << 250.0f;
        QTest::newRow("zero") << "0" << "0" << 1000.0f;
        QTest::newRow("too long") << "99999999999999" << "" << 1000.0f;
        QTest::newRow("neither a number") << "" << "abc" << 1000.0f;
    }
    void prepareCapture()
    {
        QFETCH(QString, display);
        QFETCH(QString, stored);
        QFETCH(float, frequency);
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        int levelRuns = 0;
        bool buttonDown = true;
        w->Generator.LevelChange = [&levelRuns] { ++levelRuns; };
        w->Generator.ButtonDown = [&buttonDown] { return buttonDown; };
        w->Generator.DisplayText = [&display] { return display; };
        w->State.GeneratorFrequencyText = stored;
        w->DriverComboChange();
        w->cbSampletate->setEditText(QStringLiteral("48000"));
        w->InputCapture[0].ArrInputSingleChannel.assign(10, 0.5f);
        w->rzBtStartScope->click();
        QVERIFY(Running(*w));
        QVERIFY(w->GeneratorOn.load());
        QCOMPARE(w->FSine.Frequency(), frequency);
        QCOMPARE(w->FSine.SampleRate(), 48000.0);
        QCOMPARE(w->FSine.BlockSize(), 1024);
        QCOMPARE(w->GeneratorBlock.size(), size_t(1));
        QCOMPARE(w->GeneratorBlock[0].size(), size_t(1024));
        QCOMPARE(w->InputCapture[0].ArrInputSingleChannel.size(), size_t(57600));
        QCOMPARE(w->InputCapture[1].ArrInputSingleChannel.size(), size_t(57600));
        QCOMPARE(w->InputCapture[0].ArrInputSingleChannel[9], 0.5f); // kept
        QCOMPARE(levelRuns, 1);
        QVERIFY(!w->SampleRatePending);

        // Without a change of driver or rate the level handler does not run;
        // the button's state is read at every start.
        w->rzBtStartScope->click();
        buttonDown = false;
        w->rzBtStartScope->click();
        QVERIFY(Running(*w));
        QCOMPARE(levelRuns, 1);
        QVERIFY(!w->GeneratorOn.load());
        QVERIFY(dialogs.notices.isEmpty());
    }

    void triggerChannelBox()
    {
        auto w = Window({Sim(QStringLiteral("Quad"), {44100.0},
                             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})});
        w->DriverComboChange();
        QCOMPARE(w->CHannelbox->count(), 4);
        w->CHannelbox->setCurrentIndex(1);
        QCOMPARE(w->fChannelNr, 1);
        QCOMPARE(w->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH2"));
        // A third input is not captured: the trigger stays on the second.
        w->CHannelbox->setCurrentIndex(3);
        QCOMPARE(w->fChannelNr, 1);
        QCOMPARE(w->CHannelbox->currentIndex(), 1);
        QCOMPARE(w->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH2"));
        w->CHannelbox->setCurrentIndex(0);
        QCOMPARE(w->fChannelNr, 0);
        QCOMPARE(w->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH1"));
        // Typed text naming no entry leaves the channel, at a start too.
        w->CHannelbox->setEditText(QStringLiteral("xyz"));
        QCOMPARE(w->fChannelNr, 0);
        w->CHannelbox->setCurrentIndex(1);
        w->CHannelbox->setEditText(QStringLiteral("xyz"));
        w->rzBtStartScope->click();
        QCOMPARE(w->fChannelNr, 1);
    }

    void driverPanel()
    {
        auto w = Window({Sim()});
        w->DriverComboChange();
        bool seen = false;
        QTimer::singleShot(0, [&seen] {
            if (auto* panel = qobject_cast<TSimulatorPanel*>(QApplication::activeModalWidget())) {
                seen = true;
                panel->edBufferSize->setValue(2048);
                panel->accept();
            }
        });
        w->Bt_CP->click();
        QVERIFY(seen);
        QVERIFY(!w->asiohost->DriverOpen());
        w->rzBtStartScope->click();
        QCOMPARE(w->lbASIOBufferSize->text(), QStringLiteral("ASIO Buffer: 2048/256-8192"));
        QCOMPARE(w->asiohost->BufferSize(), 2048);
    }

    // Typed text: the sample-rate box applies it on Enter or when it loses
    // focus, never per keystroke; the driver and trigger-channel boxes take
    // none.
    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter"); // else the focus moves on
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("box");
        QTest::newRow("48000, Enter") << "48000" << true << 48000.0 << "48000";
        QTest::newRow("96000, focus moves on") << "96000" << false << 96000.0 << "96000";
        QTest::newRow("192000, Enter") << "192000" << true << 192000.0 << "192000";
        QTest::newRow("12345, no entry: 44100") << "12345" << true << 44100.0 << "44100";
    }
    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(double, rate);
        QFETCH(QString, box);
        DialogRecorder dialogs;
        auto w = Window({Sim(QStringLiteral("Other")), Sim()});
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        SimOf(*w)->SetSampleRate(22050.0); // refused: stays 44100
        w->SampleRatePending = false;

        QLineEdit* edit = w->cbSampletate->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QString shown;
        for (const QChar c : typed) {
            QTest::keyClick(edit, c.toLatin1());
            shown += c;
            QCOMPARE(w->cbSampletate->currentText(), shown);
            QVERIFY(!w->SampleRatePending);
            QCOMPARE(SimOf(*w)->SampleRate(), 44100.0);
        }
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            w->rzBtStartScope->setFocus();
        QTRY_VERIFY(w->SampleRatePending);
        QCOMPARE(SimOf(*w)->SampleRate(), rate);
        QCOMPARE(w->cbSampletate->currentText(), box);
        // Leaving the box afterwards applies nothing again.
        w->SampleRatePending = false;
        w->DriverCombo->setFocus();
        QTRY_VERIFY(!w->cbSampletate->hasFocus());
        QVERIFY(!w->SampleRatePending);

        for (QComboBox* b : {w->DriverCombo, w->CHannelbox}) {
            const QString before = b->currentText();
            b->lineEdit()->setFocus();
            QTest::keyClicks(b->lineEdit(), QStringLiteral("xyz"));
            QCOMPARE(b->currentText(), before);
        }
        QCOMPARE(w->asiohost->DriverIndex(), 0);
        QCOMPARE(w->fChannelNr, 0);
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The driver box reads the list again as it opens, while the scope is
    // stopped: new drivers come, gone ones go, the selected one stays
    // selected (and listed), the simulator last.
    void driverListReadAgain_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a JACK server started later")
            << QStringList{"ALSA: a", "Signal Simulator"} << "Signal Simulator"
            << QStringList{"JACK: system", "ALSA: a", "Signal Simulator"}
            << QStringList{"JACK: system", "ALSA: a", "Signal Simulator"};
        QTest::newRow("another driver gone") << QStringList{"ALSA: a", "ALSA: b", "Signal Simulator"} << "ALSA: b"
                                             << QStringList{"ALSA: b", "Signal Simulator"}
                                             << QStringList{"ALSA: b", "Signal Simulator"};
        QTest::newRow("the selected driver gone")
            << QStringList{"JACK: system", "ALSA: a", "Signal Simulator"} << "JACK: system"
            << QStringList{"ALSA: a", "Signal Simulator"} << QStringList{"JACK: system", "ALSA: a", "Signal Simulator"};
        QTest::newRow("unchanged") << QStringList{"ALSA: a", "Signal Simulator"} << "ALSA: a"
                                   << QStringList{"ALSA: a", "Signal Simulator"}
                                   << QStringList{"ALSA: a", "Signal Simulator"};
    }
    void driverListReadAgain()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, selected);
        QFETCH(QStringList, source);
        QFETCH(QStringList, after);
        DialogRecorder dialogs;
        std::vector<TSimulatorShape> shapes;
        for (const QString& name : before)
            shapes.push_back(Sim(name));
        auto w = Window(shapes);
        w->DriverCombo->setEditText(selected);
        TAudioDriver* chosen = w->asiohost->Driver(w->asiohost->DriverIndex());
        QCOMPARE(chosen->Name(), selected);
        int reads = 0;
        w->asiohost->DriverSource = [&source, &reads] {
            ++reads;
            TDriverList list;
            for (const QString& name : source)
                list.push_back(std::make_unique<TSignalSimulator>(Sim(name)));
            return list;
        };
        w->SampleRatePending = false;

        // Not while the scope runs (the box is locked then).
        w->rzBtStartScope->click();
        QVERIFY(Running(*w));
        w->DriverCombo->showPopup();
        w->DriverCombo->hidePopup();
        QCOMPARE(reads, 0);
        w->rzBtStartScope->click();
        w->SampleRatePending = false;

        w->show();
        w->DriverCombo->showPopup();
        w->DriverCombo->hidePopup();
        QCOMPARE(reads, 1);
        QCOMPARE(Items(w->DriverCombo), after);
        QCOMPARE(w->DriverCombo->currentText(), selected);
        QCOMPARE(w->asiohost->DriverList(), after);
        QCOMPARE(w->asiohost->Driver(w->asiohost->DriverIndex()), chosen);
        QVERIFY(!w->SampleRatePending); // no new selection ran
        w->rzBtStartScope->click();
        QVERIFY(Running(*w));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The device goes away while streaming: no box; the status bar says so,
    // the trigger panel and readouts drop their figures, and the scope tries
    // again after 1 s, 2 s, 4 s ... up to 10 s until the device is back or
    // the user stops it. A loss right after starting again keeps trying.
    void deviceLost()
    {
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->rzBtStartScope->click();
        QVERIFY(Running(*w));
        QVERIFY(SimOf(*w)->Pump());
        QTRY_COMPARE(w->CaptureState.load(), std::uint8_t(CaptureRearm));
        QVERIFY(w->StatusText(4).startsWith(QStringLiteral("CH1 Urms")));

        SimOf(*w)->SimulateDeviceLoss();
        QTRY_VERIFY(Waiting(*w));
        QCOMPARE(w->StatusText(0), QStringLiteral("Device lost"));
        QCOMPARE(w->StatusText(4), QStringLiteral("The audio device was lost."));
        QCOMPARE(w->StatusPanel[4]->toolTip(), QStringLiteral("The simulated device is unplugged."));
        QCOMPARE(w->StatusText(5), QStringLiteral("The scope starts again when it returns."));
        for (QWidget* panel : {static_cast<QWidget*>(w->paTriggerOk), static_cast<QWidget*>(w->paLevelCH1)})
            QVERIFY(panel->styleSheet().contains(QStringLiteral("#c0c0c0")));

        // Tries while it stays away: the waits grow to 10 s.
        QCOMPARE(w->TimerDeviceRetry->interval(), 1000);
        for (int next : {2000, 4000, 8000, 10000, 10000}) {
            w->TimerDeviceRetryTimer();
            QVERIFY(Waiting(*w));
            QCOMPARE(w->TimerDeviceRetry->interval(), next);
        }
        SimOf(*w)->SimulateDeviceReturn();
        w->TimerDeviceRetryTimer();
        QVERIFY(Running(*w));
        QCOMPARE(w->StatusText(0), QStringLiteral("Ok"));
        QCOMPARE(w->StatusText(4), QStringLiteral("CH1"));
        QCOMPARE(w->StatusText(5), QStringLiteral("CH2"));
        QVERIFY(!w->TimerDeviceRetry->isActive());

        // Lost again right after: it keeps waiting and trying.
        SimOf(*w)->SimulateDeviceLoss();
        QTRY_VERIFY(Waiting(*w));
        QCOMPARE(w->TimerDeviceRetry->interval(), 10000);
        SimOf(*w)->SimulateDeviceReturn();
        w->TimerDeviceRetryTimer();
        QVERIFY(Running(*w));

        // Stopped by the user while waiting: it stays stopped.
        SimOf(*w)->SimulateDeviceLoss();
        QTRY_VERIFY(Waiting(*w));
        w->rzBtStartScope->click();
        QVERIFY(Stopped(*w));
        QVERIFY(!w->WaitingForDevice() && !w->TimerDeviceRetry->isActive());
        QCOMPARE(w->StatusText(5), QStringLiteral("The scope is stopped."));
        SimOf(*w)->SimulateDeviceReturn();
        w->TimerDeviceRetryTimer();
        QVERIFY(Stopped(*w));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The waits start again at 1 s after a user's start, and grow on from
    // each automatic start that is lost again soon; the retry timer itself
    // brings the scope back.
    void deviceFlapping()
    {
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->rzBtStartScope->click();
        for (int wait : {1000, 2000, 4000, 8000}) {
            SimOf(*w)->SimulateDeviceLoss();
            QTRY_VERIFY(Waiting(*w));
            QCOMPARE(w->TimerDeviceRetry->interval(), wait);
            SimOf(*w)->SimulateDeviceReturn();
            if (wait == 1000)
                QTRY_VERIFY_WITH_TIMEOUT(Running(*w), 3000); // by the timer
            else
                w->TimerDeviceRetryTimer();
            QVERIFY(Running(*w));
        }
        w->rzBtStartScope->click();
        w->rzBtStartScope->click();
        SimOf(*w)->SimulateDeviceLoss();
        QTRY_VERIFY(Waiting(*w));
        QCOMPARE(w->TimerDeviceRetry->interval(), 1000);
        QVERIFY(dialogs.notices.isEmpty());
    }

    void closeCommand()
    {
        auto w = Window({Sim()});
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->acClose->text(), QStringLiteral("Close"));
        w->acClose->trigger();
        QVERIFY(!w->isVisible());
    }
};

DURADIR_TEST_MAIN(TestInterfaceSetup)
#include "tst_interfacesetup.moc"

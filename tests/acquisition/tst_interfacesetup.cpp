// The main window's interface setup and capture cycle with simulators pumped
// buffer by buffer: driver selection, sample-rate negotiation, start and
// stop, the buffer-size refusal, Ctrl+M, typing into the boxes, the trigger
// channel box, the driver panel, the driver list read anew, the capture
// hand-off and a device that goes away.

#include "acquisition/signalsimulator.h"
#include "chart/tchart.h"
#include "dialogrecorder.h"
#include "scope/main_f.h"
#include "core/uitext.h"
#include "testmain.h"
#include "ui/simulatorpanel.h"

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

// Expected text of the first error box when no sample rate can be agreed. The 48-and-96 kHz rows
// add RatesLine to it, and the comparison is letter for letter, spaces included.
const QString RefusedA =
    QStringLiteral("Audio interface not connected or  not suitable: Sample rate 44100Hz or higher not supported");
// Second error box of the 48-and-96 kHz negotiation row. It has no line of rates; in that row it
// follows the RefusedA message.
const QString RefusedB = QStringLiteral("Audio interface not suitable: Sample rate 44100Hz or higher not supported");

// Builds a simulator shape: by default the name "Signal Simulator", four rates and two named
// inputs. Threaded is false, and the tests call Pump themselves to feed buffers.
TSimulatorShape Sim(const QString& name = QStringLiteral("Signal Simulator"),
                    std::vector<double> rates = {44100.0, 48000.0, 96000.0, 192000.0},
                    QStringList inputs = {QStringLiteral("Sim In 1"), QStringLiteral("Sim In 2")})
{
    // Fields are filled one by one, so a caller changes only the name, the rates or the inputs and
    // keeps the other defaults.
    TSimulatorShape s;
    s.Name = name;
    s.Rates = std::move(rates);
    s.InputNames = std::move(inputs);
    s.Threaded = false;
    return s;
}

// Makes a window whose host holds one simulator per shape, in the given order, so shape 0 becomes
// driver index 0. bufferSize defaults to 1024; refuseShortBuffers passes 512 to get the refusal.
std::unique_ptr<TFMAnalyzer> Window(const std::vector<TSimulatorShape>& shapes, int bufferSize = 1024)
{
    // The window takes the list by move below, so each driver is fully set up before the window
    // sees it.
    TDriverList drivers;
    for (const TSimulatorShape& shape : shapes) {
        auto sim = std::make_unique<TSignalSimulator>(shape);
        // Settings are read as a copy, changed and written back with SetSettings; changing the
        // copy alone would leave the simulator as it was.
        TSimulatorSettings s = sim->Settings();
        s.BufferSize = bufferSize;
        // With noise off the input levels are exact, so captureHandOff can check each level
        // indicator's colour.
        s.NoiseDb = SimNoiseOff;
        // A shape with one input (the "Mono" one) has no second input to quieten. For the others,
        // input 2 is set to -60 dB so CH2's indicator differs from CH1's.
        if (s.Inputs.size() > 1)
            s.Inputs[1].LevelDb = -60.0;
        sim->SetSettings(s);
        drivers.push_back(std::move(sim));
    }
    // The window now owns every driver; tests reach them through the host with SimOf.
    return std::make_unique<TFMAnalyzer>(std::move(drivers));
}

// A static_cast with no check. It holds only because every driver here, including those
// DriverSource makes in driverListReadAgain, is a TSignalSimulator. The index defaults to 0, the
// first driver in the list.
TSignalSimulator* SimOf(TFMAnalyzer& w, int index = 0)
{
    // The host hands out a plain pointer; the simulator stays owned by the host for the window's
    // lifetime.
    return static_cast<TSignalSimulator*>(w.Engine.asiohost->Driver(index));
}

// Collects a combo box's entries in display order. An empty box gives an empty list, which
// emptyDriverList checks.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// True only if Bt_CP, the driver box and the sample-rate box are all enabled. Stopped relies on
// it, and every click-driven start locks them.
bool DriverControlsEnabled(const TFMAnalyzer& w)
{
    return w.Device->Bt_CP->isEnabled() && w.Device->DriverCombo->isEnabled() && w.Device->cbSampletate->isEnabled();
}

// A running scope on all four counts: the host streams, the button is down and reads "Stop", and
// the driver box is locked.
bool Running(const TFMAnalyzer& w)
{
    // Checks the host and the button together. This catches a button that says Stop while the host
    // is idle, which is what Waiting describes.
    return w.Engine.asiohost->Active() && w.Device->rzBtStartScope->isChecked()
           && w.Device->rzBtStartScope->text() == QLatin1String("Stop") && !w.Device->DriverCombo->isEnabled();
}

// The opposite of Running on every count, with the driver controls free as well. A refused start
// (defaultStart, refuseShortBuffers, failedStart) must end here.
bool Stopped(const TFMAnalyzer& w)
{
    return !w.Engine.asiohost->Active() && !w.Device->rzBtStartScope->isChecked()
           && w.Device->rzBtStartScope->text() == QLatin1String("Start") && DriverControlsEnabled(w);
}

// Lost its device while running: the button stays down ("Stop"), the driver
// controls stay locked, nothing streams, the next try is scheduled.
bool Waiting(const TFMAnalyzer& w)
{
    // Tells waiting apart from stopped. The button is still down and the retry timer is armed, yet
    // the host is neither active nor open.
    return w.WaitingForDevice() && !w.Engine.asiohost->Active() && !w.Engine.asiohost->DriverOpen()
           && w.Device->rzBtStartScope->isChecked() && w.Device->rzBtStartScope->text() == QLatin1String("Stop")
           && !w.Device->DriverCombo->isEnabled() && w.Engine.TimerDeviceRetry->isActive();
}

// Second line of RefusedA. For example, RatesLine("48000, 96000") gives "\nSample rates the audio
// interface offers: 48000, 96000 Hz".
QString RatesLine(const QString& rates)
{
    // The rates text comes from the caller; the rows pass it already joined with ", ".
    return QStringLiteral("\nSample rates the audio interface offers: ") + rates + QStringLiteral(" Hz");
}

} // namespace

// Each slot builds its own window from simulators, so no state carries from one test to the next
// except what initTestCase sets.
class TestInterfaceSetup : public QObject {
    Q_OBJECT
private slots:
    // A window without drivers asks the program to end; not this one.
    void initTestCase() { TFMAnalyzer::ProgramEnd = nullptr; }

    // The first driver has a single input, so the window, which selects the first driver when
    // built, starts with CH2 unassigned.
    void driverSelection()
    {
        // Collects the notices the window raises; at the end of the slot none is expected.
        DialogRecorder dialogs;
        // A single-input driver first: CH2 has no input on it.
        auto w = Window({Sim(QStringLiteral("Mono Sim"), {44100.0}, {QStringLiteral("Mono")}), Sim()});
        // Entries keep the order of the shapes given to Window.
        QCOMPARE(Items(w->Device->DriverCombo),
                 QStringList({QStringLiteral("Mono Sim"), QStringLiteral("Signal Simulator")}));
        QCOMPARE(w->Device->DriverCombo->currentText(), QStringLiteral("Mono Sim"));
        QCOMPARE(w->Channels->lbCH1AudioInterfaceEingang()->currentText(), QStringLiteral("Mono"));
        // Index -1 means no input is selected, because "Mono Sim" offers only one input and CH1
        // has it.
        QCOMPARE(w->Channels->lbCH2AudioInterfaceEingang()->currentIndex(), -1); // shown as "??"
        QCOMPARE(w->Channels->lbCH2AudioInterfaceEingang()->placeholderText(), QStringLiteral("??"));

        // Typed, in other letter case.
        w->Engine.SampleRatePending = false;
        // The typed name differs from the entry only in letter case. It still selects "Signal
        // Simulator" at index 1, and SampleRatePending, cleared above, shows that a new selection
        // ran.
        w->Device->DriverCombo->setEditText(QStringLiteral("signal SIMULATOR"));
        QCOMPARE(w->Device->DriverCombo->currentText(), QStringLiteral("Signal Simulator"));
        QCOMPARE(w->Engine.asiohost->DriverIndex(), 1);
        // The trigger channel box names each channel with its input, taken from the newly chosen
        // driver.
        QCOMPARE(Items(w->Channels->CHannelbox),
                 QStringList({QStringLiteral("CH1 (Sim In 1)"), QStringLiteral("CH2 (Sim In 2)")}));
        QCOMPARE(Items(w->Channels->lbCH1AudioInterfaceEingang()),
                 QStringList({QStringLiteral("Sim In 1"), QStringLiteral("Sim In 2")}));
        QCOMPARE(w->Channels->CHannelbox->currentIndex(), 0);
        QCOMPARE(w->Channels->lbCH1AudioInterfaceEingang()->currentText(), QStringLiteral("Sim In 1"));
        QCOMPARE(w->Channels->lbCH2AudioInterfaceEingang()->currentText(), QStringLiteral("Sim In 2"));
        // The Hi-Res box's label follows the trigger channel, CH1 at index 0.
        QCOMPARE(w->Channels->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH1"));
        QVERIFY(w->Device->Bt_CP->isEnabled() && w->Device->rzBtStartScope->isEnabled());
        QVERIFY(w->Engine.SampleRatePending);
        // Selecting a driver sets it up but does not open it; that is left to a start.
        QVERIFY(!w->Engine.asiohost->DriverOpen());

        // Text that names no driver selects the first at once.
        w->Device->DriverCombo->setEditText(QStringLiteral("x"));
        // "x" matches no entry, so the box falls back to entry 0 at once.
        QCOMPARE(w->Device->DriverCombo->currentText(), QStringLiteral("Mono Sim"));
        QCOMPARE(w->Engine.asiohost->DriverIndex(), 0);
        // Back on the mono driver, the trigger channel box shrinks to the one channel that has an
        // input.
        QCOMPARE(Items(w->Channels->CHannelbox), QStringList({QStringLiteral("CH1 (Mono)")}));
        QCOMPARE(w->Channels->lbCH2AudioInterfaceEingang()->currentIndex(), -1); // shown as "??"
        QCOMPARE(w->Channels->lbCH2AudioInterfaceEingang()->placeholderText(), QStringLiteral("??"));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // A window built with no drivers: the driver box is empty, and a selection attempt must warn.
    void emptyDriverList()
    {
        DialogRecorder dialogs;
        // Built directly rather than through Window, with an empty list. initTestCase has cleared
        // ProgramEnd, so an empty list does not end the program.
        TFMAnalyzer w{TDriverList{}};
        QVERIFY(Items(w.Device->DriverCombo).isEmpty());
        // Anything recorded while the window was built is dropped, so only DriverComboChange's
        // notice is compared.
        dialogs.clear();
        w.DriverComboChange();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Select first an audio interface")});
        QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Warning);
        QCOMPARE(dialogs.notices[0].buttons, TMsgDlgButtons(mbOK));
        // With no driver, Bt_CP and the start button stay disabled.
        QVERIFY(!w.Device->Bt_CP->isEnabled() && !w.Device->rzBtStartScope->isEnabled());
    }

    // The selected driver fails while being set up, and the TASIOError carries the driver's reason
    // up to the caller.
    void driverThatCannotBeLoaded()
    {
        auto w = Window({Sim()});
        // The device is unplugged before any selection, so the set-up in DriverComboChange fails.
        SimOf(*w)->SimulateDeviceLoss();
        {
            // The blocker keeps setEditText from running the change handler. The handler then runs
            // only in the explicit call below, where the try block can catch its exception.
            const QSignalBlocker block(w->Device->DriverCombo);
            // This text names no driver; as driverSelection shows, such text selects the first
            // driver, here the unplugged one.
            w->Device->DriverCombo->setEditText(QStringLiteral("Select an audio interface"));
        }
        try {
            w->DriverComboChange();
            QFAIL("no error");
        } catch (const TASIOError& e) {
            // what() joins a fixed first line with the simulator's own reason, separated by a
            // newline.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Audio device failed!\nThe simulated device is unplugged."));
        }
        // The failed set-up leaves Bt_CP and the start button disabled.
        QVERIFY(!w->Device->Bt_CP->isEnabled() && !w->Device->rzBtStartScope->isEnabled());
    }

    // Each row gives the driver's rates, the text chosen in the sample-rate box, the rate the
    // driver ends up at, the box's text afterwards and the error boxes expected.
    void negotiation_data()
    {
        QTest::addColumn<std::vector<double>>("rates");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<double>("driverRate");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("messages");
        const std::vector<double> all{44100.0, 48000.0, 96000.0, 192000.0};
        // 96000 is offered, so the driver takes it and no box appears.
        QTest::newRow("accepted") << all << "96000" << 96000.0 << "96000" << QStringList();
        // 96000 is refused. The driver falls back to 44100 without a box, because it offers that
        // rate.
        QTest::newRow("44.1 and 48 kHz only: 96000 falls back quietly")
            << std::vector<double>{44100.0, 48000.0} << "96000" << 44100.0 << "44100" << QStringList();
        // The driver offers one rate only, so both the driver and the box go back to 48000 without
        // a box.
        QTest::newRow("48 kHz only: back to the one rate it runs at")
            << std::vector<double>{48000.0} << "192000" << 48000.0 << "48000" << QStringList();
        // Neither 192000 nor 44100 is offered. Two error boxes appear, the driver sits at 48000,
        // and the box still shows 44100.
        QTest::newRow("48 and 96 kHz: two errors, the first naming the rates")
            << std::vector<double>{48000.0, 96000.0} << "192000" << 48000.0 << "44100"
            << QStringList{RefusedA + RatesLine("48000, 96000"), RefusedB};
        // Text that matches no entry is treated as 44100; all rates are offered, so no box
        // appears.
        QTest::newRow("text that selects no entry") << all << "12345" << 44100.0 << "44100" << QStringList();
    }
    // Selects the driver, then types into the sample-rate box and checks what the driver and the
    // box end at.
    void negotiation()
    {
        QFETCH(std::vector<double>, rates);
        QFETCH(QString, choice);
        QFETCH(double, driverRate);
        QFETCH(QString, box);
        QFETCH(QStringList, messages);
        DialogRecorder dialogs;
        auto w = Window({Sim(QStringLiteral("Signal Simulator"), rates)});
        // The driver is selected explicitly, so the negotiation that follows runs on a set-up
        // driver.
        w->DriverComboChange();
        // Cleared so that the check further down proves the typed rate set the pending flag again.
        w->Engine.SampleRatePending = false;
        w->Device->cbSampletate->setEditText(choice);
        QCOMPARE(dialogs.texts(), messages);
        // Every box raised during negotiation must be an error, not a warning.
        for (const Notice& n : dialogs.notices)
            QCOMPARE(n.type, TMsgDlgType::Error);
        QCOMPARE(SimOf(*w)->SampleRate(), driverRate);
        QCOMPARE(w->Device->cbSampletate->currentText(), box);
        QVERIFY(w->Engine.SampleRatePending);
        QVERIFY(w->Device->rzBtStartScope->isEnabled());
        // Negotiation changes the driver's rate without opening the driver.
        QVERIFY(!w->Engine.asiohost->DriverOpen());
    }

    // A driver that runs at one rate shows it when selected, and a default
    // start runs there; a start that cannot agree on a rate gives one box,
    // naming the rates the device offers, and leaves the scope stopped.
    void defaultStart_data()
    {
        // Rows list the driver's rates, the box text shown after selection, the rate a start runs
        // at (0 when the start is refused) and the boxes expected.
        QTest::addColumn<std::vector<double>>("rates");
        QTest::addColumn<QString>("box");
        QTest::addColumn<double>("running"); // 0: refused
        QTest::addColumn<QStringList>("messages");
        // With every rate offered, the box shows 44100 and the start runs there without a box.
        QTest::newRow("every rate") << std::vector<double>{44100.0, 48000.0, 96000.0, 192000.0} << "44100" << 44100.0
                                    << QStringList();
        // A single offered rate is shown at once and used by a default start.
        QTest::newRow("48 kHz only (a JACK server)")
            << std::vector<double>{48000.0} << "48000" << 48000.0 << QStringList();
        QTest::newRow("96 kHz only") << std::vector<double>{96000.0} << "96000" << 96000.0 << QStringList();
        // Two rates and neither is 44100: the box keeps 44100, the start is refused, and one box
        // names both rates.
        QTest::newRow("48 and 96 kHz") << std::vector<double>{48000.0, 96000.0} << "44100" << 0.0
                                       << QStringList{RefusedA + RatesLine("48000, 96000")};
        // 88200 is the only rate and is not among the box's entries, so the start is refused even
        // though only one rate is offered.
        QTest::newRow("88.2 kHz only, no rate of the box")
            << std::vector<double>{88200.0} << "44100" << 0.0 << QStringList{RefusedA + RatesLine("88200")};
    }
    // No explicit DriverComboChange here: the window's own selection at construction decides the
    // shown rate.
    void defaultStart()
    {
        QFETCH(std::vector<double>, rates);
        QFETCH(QString, box);
        QFETCH(double, running);
        QFETCH(QStringList, messages);
        DialogRecorder dialogs;
        auto w = Window({Sim(QStringLiteral("Signal Simulator"), rates)});
        // The box already reflects the single-rate drivers before any start.
        QCOMPARE(w->Device->cbSampletate->currentText(), box);
        // The button is clicked as a user would, so the start runs through the button's handler.
        w->Device->rzBtStartScope->click();
        QCOMPARE(dialogs.texts(), messages);
        if (running > 0) {
            QVERIFY(Running(*w));
            QCOMPARE(w->Engine.asiohost->SampleRate(), running);
            // The sine generator is set to the host's rate, so the two must agree after a start.
            QCOMPARE(w->Engine.Capture.FSine.SampleRate(), running);
        } else {
            QVERIFY(Stopped(*w));
            // On a refused start the single box is an error, and the box text goes back to 44100.
            QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Error);
            QCOMPARE(w->Device->cbSampletate->currentText(), QStringLiteral("44100"));
        }
    }

    // A 512-sample buffer is refused at start with a warning, and the scope stays stopped.
    void refuseShortBuffers()
    {
        DialogRecorder dialogs;
        // The simulator is built with a buffer of 512, below the 1024 the message asks for.
        auto w = Window({Sim()}, 512);
        w->DriverComboChange();
        w->Device->rzBtStartScope->click();
        // The message names the current buffer as "Buffer=512", after a comma.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Buffer size too small! Set at least 1024 under \"Audio settings...\", Buffer=512")});
        QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Warning);
        // Here the only button is Abort; the warning raised while streaming (sizingWarning) has
        // OK.
        QCOMPARE(dialogs.notices[0].buttons, TMsgDlgButtons(mbAbort));
        QVERIFY(Stopped(*w));
        // The buffer label is updated even though the start was refused.
        QCOMPARE(w->Device->lbASIOBufferSize->text(), QStringLiteral("Buffer: 512/256-8192"));
    }

    // The window title depends on the rate: below 96 kHz it carries the advice text, at 96 kHz the
    // plain program name.
    void startAndStop_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("caption");
        QTest::newRow("48 kHz") << "48000"
                                << "Min sample rate 96kHz or higher recommended";
        QTest::newRow("96 kHz") << "96000"
                                << "Duradir";
    }
    // A clean start and stop at the chosen rate, checking every control and counter the start
    // resets.
    void startAndStop()
    {
        QFETCH(QString, rate);
        QFETCH(QString, caption);
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->DriverComboChange();
        w->Device->cbSampletate->setEditText(rate);
        // The heartbeat counter and progress bar are set to 42 so the checks after the click prove
        // a start resets both to 0.
        w->Engine.HeartbeatCounter = 42;
        w->Device->ProgressBar1->setValue(42);
        w->Device->rzBtStartScope->click();
        // Besides the Running checks, Bt_CP and the sample-rate box must also be locked while
        // streaming.
        QVERIFY(Running(*w));
        QVERIFY(!w->Device->Bt_CP->isEnabled() && !w->Device->cbSampletate->isEnabled());
        QCOMPARE(w->Engine.HeartbeatCounter, 0);
        QCOMPARE(w->Device->ProgressBar1->value(), 0);
        QCOMPARE(w->Engine.asiohost->SampleRate(), rate.toDouble());
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->Device->lbASIOBufferSize->text(), QStringLiteral("Buffer: 1024/256-8192"));
        // A start arms a new capture.
        QCOMPARE(w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureRearm));
        // A start applies the pending sample rate and clears the flag.
        QVERIFY(!w->Engine.SampleRatePending);

        // A second click on the same button stops the scope.
        w->Device->rzBtStartScope->click();
        QVERIFY(Stopped(*w));
        // A stop also closes the driver, not just the stream.
        QVERIFY(!w->Engine.asiohost->DriverOpen());
        QCOMPARE(w->windowTitle(), caption); // the caption stays after a stop
        QVERIFY(dialogs.notices.isEmpty());
    }

    // Ctrl+M behaves like the start button, toggles it, and does nothing while the button is
    // disabled.
    void ctrlM()
    {
        auto w = Window({Sim()});
        // The window is shown and made active so the key clicks go to it.
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // While the button cannot be clicked, neither does Ctrl+M start.
        w->Device->rzBtStartScope->setEnabled(false);
        // The button is disabled, so the shortcut must not start the host.
        QTest::keyClick(w.get(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(!w->Engine.asiohost->Active());
        w->Device->rzBtStartScope->setEnabled(true);
        // Once the button is enabled again, the first Ctrl+M starts the scope and the next stops
        // it.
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
        // No box is expected anywhere in the hand-off, the re-arming or the re-sizing.
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->DriverComboChange();
        w->Device->rzBtStartScope->click();
        QVERIFY(Running(*w));
        // Zero until the parameter timer has sized the capture for the running host.
        QCOMPARE(int(w->Engine.Capture.BuffersPerCapture), 0);
        // One pumped buffer finishes a capture on the spot, so the state is Ready before the event
        // loop runs.
        QVERIFY(SimOf(*w)->Pump());
        QCOMPARE(w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureReady));
        // The move back to Rearm happens only in the tick, which runs from the event loop; hence
        // QTRY.
        QTRY_COMPARE(w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureRearm));
        // Each indicator's colour follows its input level: CH1 at -6 dBFS and CH2 at -60 dBFS, set
        // in Window.
        QVERIFY(w->Device->paLevelCH1->styleSheet().contains(QStringLiteral("#00ff00"))); // -6 dBFS
        QVERIFY(w->Device->paLevelCH2->styleSheet().contains(QStringLiteral("#008000"))); // -60 dBFS

        // 5us/div (no timebase selected) at 44.1 kHz: 4 buffers, Hi-Res 16.
        QTRY_COMPARE(int(w->Engine.Capture.BuffersPerCapture), 4);
        // Once the sizing is done the parameter timer is no longer running, so it is restarted
        // after Hi-Res is checked.
        QVERIFY(!w->Engine.TimerParameter->isActive());
        w->Channels->cbOversamplingMode->setChecked(true);
        w->Engine.TimerParameter->start();
        // Turning Hi-Res on raises the buffers per capture from 4 to 16 at the same timebase and
        // rate.
        QTRY_COMPARE(int(w->Engine.Capture.BuffersPerCapture), 16);

        // A tick that finds the host stopped leaves the capture ready; the
        // next start re-arms it.
        w->Engine.Capture.BuffersPerCapture = 1;
        QVERIFY(SimOf(*w)->Pump());
        QCOMPARE(w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureReady));
        // The scope is stopped while the finished capture is still waiting for its tick.
        w->Device->rzBtStartScope->click();
        QVERIFY(Stopped(*w));
        // 250 ms lets any pending tick run. Because the host is stopped, the tick leaves the
        // capture in Ready.
        QTest::qWait(250);
        QCOMPARE(w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureReady));
        // The start itself re-arms the capture, with no tick needed.
        w->Device->rzBtStartScope->click();
        QCOMPARE(w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureRearm));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The buffer size shrinks below 1024 while streaming: the sizing warns.
    void sizingWarning()
    {
        // The one box expected is the sizing warning below.
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->DriverComboChange();
        w->Device->rzBtStartScope->click();
        // The buffer size is changed on the live simulator while it streams, and the host follows
        // it.
        TSimulatorSettings s = SimOf(*w)->Settings();
        s.BufferSize = 512;
        SimOf(*w)->SetSettings(s);
        QVERIFY(w->Engine.asiohost->Active());
        // The host reports the new size at once.
        QCOMPARE(w->Engine.asiohost->BufferSize(), 512);
        // The warning comes from the parameter timer's sizing pass, not from the change itself.
        w->Engine.TimerParameter->start();
        // Unlike the refusal at start, the buffer is named in parentheses, and the box has OK
        // (checked next).
        QTRY_COMPARE(dialogs.texts(),
                     QStringList{QStringLiteral(
                         "Buffer size too small! Set at least 1024 under \"Audio settings...\" (Buffer=512)")});
        QCOMPARE(dialogs.notices[0].buttons, TMsgDlgButtons(mbOK));
        // The capture length stays the same: 4 buffers of 1024 and 8 buffers of 512 are both 4096
        // samples.
        QCOMPARE(int(w->Engine.Capture.BuffersPerCapture), 8);
        // The handler bridges the old GeneratorBlock size.
        w->Engine.Capture.GeneratorOn = true;
        // Three buffers are pumped through that path, and Pump must report success.
        QVERIFY(SimOf(*w)->Pump(3));
    }

    void prepareCapture_data()
    {
        // A display without a whole number plays the frequency last set
        // (the settings' text); without one there either, 1000 Hz.
        QTest::addColumn<QString>("display");
        // The stored column is the frequency text kept in the window's state, used when the
        // display has no whole number.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<float>("frequency");
        // A plain whole number on the display wins over the stored text.
        QTest::newRow("whole number") << "440"
                                      << "1000" << 440.0f;
        // Leading zeros are accepted: "0150" plays at 150 Hz.
        QTest::newRow("leading zeros") << "0150"
                                       << "1000" << 150.0f;
        // An empty display falls back to the stored "1000".
        QTest::newRow("empty") << ""
                               << "1000" << 1000.0f;
        // The fallback is the stored text, not a fixed 1000: with "440" stored it plays 440 Hz.
        QTest::newRow("empty, 440 set") << ""
                                        << "440" << 440.0f;
        // "12a" is not a whole number, so the stored 250 is used.
        QTest::newRow("no number") << "12a"
                                   << "250" << 250.0f;
        // Zero counts as no frequency on either side, so 1000 Hz is used.
        QTest::newRow("zero") << "0"
                              << "0" << 1000.0f;
        // A number this long is not taken, and with nothing stored 1000 Hz is used.
        QTest::newRow("too long") << "99999999999999"
                                  << "" << 1000.0f;
        // Neither side holds a number, so 1000 Hz is used.
        QTest::newRow("neither a number") << ""
                                          << "abc" << 1000.0f;
    }
    // Checks how a start sets up the generator and the capture buffers at 48 kHz, and when the
    // level handler runs.
    void prepareCapture()
    {
        QFETCH(QString, display);
        QFETCH(QString, stored);
        QFETCH(float, frequency);
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        // The three generator hooks are replaced by lambdas: one counts runs of the level handler,
        // one reports the button state, and one supplies the display text.
        int levelRuns = 0;
        bool buttonDown = true;
        w->Engine.Generator.LevelChange = [&levelRuns] { ++levelRuns; };
        // The lambda reads buttonDown when the hook is called, so changing the flag later changes
        // what the next start sees.
        w->Engine.Generator.ButtonDown = [&buttonDown] { return buttonDown; };
        w->Engine.Generator.DisplayText = [&display] { return display; };
        // Set before the driver is selected, so the start reads this text as the fallback
        // frequency.
        w->State.GeneratorFrequencyText = stored;
        w->DriverComboChange();
        w->Device->cbSampletate->setEditText(QStringLiteral("48000"));
        // Ten samples of 0.5 are placed in CH1's capture so the check after the start shows that
        // resizing keeps existing samples.
        w->Engine.Capture.InputCapture[0].ArrInputSingleChannel.assign(10, 0.5f);
        w->Device->rzBtStartScope->click();
        QVERIFY(Running(*w));
        // The generator is switched on because ButtonDown reported true at the start.
        QVERIFY(w->Engine.Capture.GeneratorOn.load());
        QCOMPARE(w->Engine.Capture.FSine.Frequency(), frequency);
        QCOMPARE(w->Engine.Capture.FSine.SampleRate(), 48000.0);
        // The generator's block size equals the 1024-sample buffer, and there is one block of that
        // size.
        QCOMPARE(w->Engine.Capture.FSine.BlockSize(), 1024);
        QCOMPARE(w->Engine.Capture.GeneratorBlock.size(), size_t(1));
        QCOMPARE(w->Engine.Capture.GeneratorBlock[0].size(), size_t(1024));
        // Both channels' capture arrays are resized to the same length at start.
        QCOMPARE(w->Engine.Capture.InputCapture[0].ArrInputSingleChannel.size(), size_t(57600));
        QCOMPARE(w->Engine.Capture.InputCapture[1].ArrInputSingleChannel.size(), size_t(57600));
        QCOMPARE(w->Engine.Capture.InputCapture[0].ArrInputSingleChannel[9], 0.5f); // kept
        // The level handler runs once, because this start follows a change of driver and rate.
        QCOMPARE(levelRuns, 1);
        QVERIFY(!w->Engine.SampleRatePending);

        // Without a change of driver or rate the level handler does not run;
        // the button's state is read at every start.
        w->Device->rzBtStartScope->click();
        buttonDown = false;
        w->Device->rzBtStartScope->click();
        QVERIFY(Running(*w));
        // The same driver and rate, so the second start does not run the level handler again.
        QCOMPARE(levelRuns, 1);
        // The button state is read at every start: released now, so the generator is off.
        QVERIFY(!w->Engine.Capture.GeneratorOn.load());
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The trigger channel box on a four-input driver; typed text never changes the channel.
    void triggerChannelBox()
    {
        // The driver has four inputs, but only two channels are listed below.
        auto w = Window({Sim(QStringLiteral("Quad"), {44100.0},
                             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})});
        w->DriverComboChange();
        // One entry per channel, with its input.
        QCOMPARE(Items(w->Channels->CHannelbox), QStringList({QStringLiteral("CH1 (A)"), QStringLiteral("CH2 (B)")}));
        // Choosing an entry sets the trigger channel and relabels the Hi-Res box to match.
        w->Channels->CHannelbox->setCurrentIndex(1);
        QCOMPARE(w->Engine.Settings().Trigger.Channel, 1);
        QCOMPARE(w->Channels->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH2"));
        w->Channels->CHannelbox->setCurrentIndex(0);
        QCOMPARE(w->Engine.Settings().Trigger.Channel, 0);
        QCOMPARE(w->Channels->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH1"));
        // Typed text naming no entry leaves the channel, at a start too.
        w->Channels->CHannelbox->setEditText(QStringLiteral("xyz"));
        QCOMPARE(w->Engine.Settings().Trigger.Channel, 0);
        w->Channels->CHannelbox->setCurrentIndex(1);
        // The same text after index 1 is chosen; the start that follows still keeps channel 1.
        w->Channels->CHannelbox->setEditText(QStringLiteral("xyz"));
        w->Device->rzBtStartScope->click();
        QCOMPARE(w->Engine.Settings().Trigger.Channel, 1);
    }

    // Bt_CP opens the simulator's panel as a modal dialog. A buffer size set there takes effect at
    // the next start.
    void driverPanel()
    {
        auto w = Window({Sim()});
        w->DriverComboChange();
        bool seen = false;
        // A zero-time single shot fires from the modal dialog's own event loop, after the click
        // has opened the panel. That is why activeModalWidget finds it there.
        QTimer::singleShot(0, [&seen] {
            if (auto* panel = qobject_cast<TSimulatorPanel*>(QApplication::activeModalWidget())) {
                seen = true;
                panel->edBufferSize->setValue(2048);
                panel->accept();
            }
        });
        // This click blocks until the lambda accepts the panel.
        w->Device->Bt_CP->click();
        // The flag proves the panel was open and seen by the lambda.
        QVERIFY(seen);
        // The panel does not leave the driver open.
        QVERIFY(!w->Engine.asiohost->DriverOpen());
        // The start uses the 2048 set in the panel, in both the label and the host.
        w->Device->rzBtStartScope->click();
        QCOMPARE(w->Device->lbASIOBufferSize->text(), QStringLiteral("Buffer: 2048/256-8192"));
        QCOMPARE(w->Engine.asiohost->BufferSize(), 2048);
    }

    // Typed text: the sample-rate box applies it on Enter or when it loses
    // focus, never per keystroke; the driver and trigger-channel boxes take
    // none.
    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        // False means the focus moves to the start button instead of Enter being pressed.
        QTest::addColumn<bool>("enter"); // else the focus moves on
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("box");
        QTest::newRow("48000, Enter") << "48000" << true << 48000.0 << "48000";
        QTest::newRow("96000, focus moves on") << "96000" << false << 96000.0 << "96000";
        QTest::newRow("192000, Enter") << "192000" << true << 192000.0 << "192000";
        // 12345 matches no entry and applies as 44100.
        QTest::newRow("12345, no entry: 44100") << "12345" << true << 44100.0 << "44100";
    }
    // Types a rate key by key into the sample-rate box, then commits it by Enter or by moving the
    // focus.
    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(double, rate);
        QFETCH(QString, box);
        DialogRecorder dialogs;
        // "Other" is driver 0, the one selected at construction, and it is the one SimOf returns.
        auto w = Window({Sim(QStringLiteral("Other")), Sim()});
        // The window must be active for key clicks and focus changes to land.
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The rate is refused, so the driver stays at 44100, which the loop below checks after
        // each key.
        SimOf(*w)->SetSampleRate(22050.0); // refused: stays 44100
        // Cleared so the QTRY below proves the commit, not the set-up, set it.
        w->Engine.SampleRatePending = false;

        QLineEdit* edit = w->Device->cbSampletate->lineEdit();
        edit->setFocus();
        // Selecting all makes the first key replace the old text.
        edit->selectAll();
        QString shown;
        for (const QChar c : typed) {
            // The typed texts are ASCII digits, so toLatin1 gives the key to click.
            QTest::keyClick(edit, c.toLatin1());
            shown += c;
            // Each key changes only the text: nothing is pending and the driver's rate is
            // unchanged.
            QCOMPARE(w->Device->cbSampletate->currentText(), shown);
            QVERIFY(!w->Engine.SampleRatePending);
            QCOMPARE(SimOf(*w)->SampleRate(), 44100.0);
        }
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            w->Device->rzBtStartScope->setFocus();
        // Enter or the loss of focus applies the rate. QTRY allows the focus change to be handled
        // by the event loop.
        QTRY_VERIFY(w->Engine.SampleRatePending);
        QCOMPARE(SimOf(*w)->SampleRate(), rate);
        QCOMPARE(w->Device->cbSampletate->currentText(), box);
        // Leaving the box afterwards applies nothing again.
        w->Engine.SampleRatePending = false;
        w->Device->DriverCombo->setFocus();
        // Waits until the focus has really left the sample-rate box.
        QTRY_VERIFY(!w->Device->cbSampletate->hasFocus());
        QVERIFY(!w->Engine.SampleRatePending);

        // Typing into the driver box and the trigger-channel box leaves their text as it was.
        for (QComboBox* b : {w->Device->DriverCombo, w->Channels->CHannelbox}) {
            const QString before = b->currentText();
            b->lineEdit()->setFocus();
            QTest::keyClicks(b->lineEdit(), QStringLiteral("xyz"));
            QCOMPARE(b->currentText(), before);
        }
        // The typed text selected no other driver and no other trigger channel.
        QCOMPARE(w->Engine.asiohost->DriverIndex(), 0);
        QCOMPARE(w->Engine.Settings().Trigger.Channel, 0);
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The driver box reads the list again as it opens, while the scope is
    // stopped: new drivers come, gone ones go, the selected one stays
    // selected (and listed), the simulator last.
    void driverListReadAgain_data()
    {
        // Rows give the drivers the window starts with, the one selected, what a new read returns
        // and the list expected afterwards.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("after");
        // A driver that appears later is added in the order the source gives, with the simulator
        // still last.
        QTest::newRow("a JACK server started later") << QStringList{"ALSA: a", "Signal Simulator"} << "Signal Simulator"
                                                     << QStringList{"JACK: system", "ALSA: a", "Signal Simulator"}
                                                     << QStringList{"JACK: system", "ALSA: a", "Signal Simulator"};
        // A driver that is not selected and is gone from the source leaves the list.
        QTest::newRow("another driver gone")
            << QStringList{"ALSA: a", "ALSA: b", "Signal Simulator"} << "ALSA: b"
            << QStringList{"ALSA: b", "Signal Simulator"} << QStringList{"ALSA: b", "Signal Simulator"};
        // The selected driver is gone from the source but stays listed, in its old place.
        QTest::newRow("the selected driver gone")
            << QStringList{"JACK: system", "ALSA: a", "Signal Simulator"} << "JACK: system"
            << QStringList{"ALSA: a", "Signal Simulator"} << QStringList{"JACK: system", "ALSA: a", "Signal Simulator"};
        // The same list comes back, and nothing changes.
        QTest::newRow("unchanged") << QStringList{"ALSA: a", "Signal Simulator"} << "ALSA: a"
                                   << QStringList{"ALSA: a", "Signal Simulator"}
                                   << QStringList{"ALSA: a", "Signal Simulator"};
    }
    // Opening the driver box's popup reads the driver list again through DriverSource, but only
    // while stopped.
    void driverListReadAgain()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, selected);
        QFETCH(QStringList, source);
        QFETCH(QStringList, after);
        DialogRecorder dialogs;
        std::vector<TSimulatorShape> shapes;
        // One simulator per name; each must be a simulator because SimOf and the checks cast to
        // it.
        for (const QString& name : before)
            shapes.push_back(Sim(name));
        auto w = Window(shapes);
        // Selects the row's driver by its name.
        w->Device->DriverCombo->setEditText(selected);
        // The selected driver object is kept, so the check after the re-read can prove that it is
        // the same object and was not rebuilt from the source.
        TAudioDriver* chosen = w->Engine.asiohost->Driver(w->Engine.asiohost->DriverIndex());
        QCOMPARE(chosen->Name(), selected);
        int reads = 0;
        // Counts reads and returns new simulators named as in the row. The lambda holds references
        // to locals, which outlive the window.
        w->Engine.asiohost->DriverSource = [&source, &reads] {
            ++reads;
            TDriverList list;
            for (const QString& name : source)
                list.push_back(std::make_unique<TSignalSimulator>(Sim(name)));
            return list;
        };
        // Cleared so the check after the re-read can show that it ran no new selection.
        w->Engine.SampleRatePending = false;

        // Not while the scope runs (the box is locked then).
        w->Device->rzBtStartScope->click();
        QVERIFY(Running(*w));
        // The popup opens while the scope runs, and no read happens.
        w->Device->DriverCombo->showPopup();
        w->Device->DriverCombo->hidePopup();
        QCOMPARE(reads, 0);
        w->Device->rzBtStartScope->click();
        // Cleared again after the stop, so the flag checked later reflects only the popup.
        w->Engine.SampleRatePending = false;

        w->show();
        w->Device->DriverCombo->showPopup();
        w->Device->DriverCombo->hidePopup();
        // Exactly one read per popup while stopped.
        QCOMPARE(reads, 1);
        QCOMPARE(Items(w->Device->DriverCombo), after);
        QCOMPARE(w->Device->DriverCombo->currentText(), selected);
        QCOMPARE(w->Engine.asiohost->DriverList(), after);
        // The selected entry is the old object, not the new simulator of the same name.
        QCOMPARE(w->Engine.asiohost->Driver(w->Engine.asiohost->DriverIndex()), chosen);
        QVERIFY(!w->Engine.SampleRatePending); // no new selection ran
        // The kept driver still starts.
        w->Device->rzBtStartScope->click();
        QVERIFY(Running(*w));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The device goes away while streaming: no box; the status bar says so,
    // the trigger panel and readouts drop their figures, and the scope tries
    // again after 1 s, 2 s, 4 s ... up to 10 s until the device is back or
    // the user stops it. A loss right after starting again keeps trying.
    void deviceLost()
    {
        // No box is expected through the loss, the retries, the return or the user's stop.
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        // Started straight from construction, without an explicit driver selection.
        w->Device->rzBtStartScope->click();
        QVERIFY(Running(*w));
        // One capture is completed so the readouts hold figures before the loss.
        QVERIFY(SimOf(*w)->Pump());
        QTRY_COMPARE(w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureRearm));
        QVERIFY(w->StatusText(4).startsWith(QStringLiteral("CH1 Urms")));

        // The loss is noticed through the event loop, hence the QTRY that follows.
        SimOf(*w)->SimulateDeviceLoss();
        QTRY_VERIFY(Waiting(*w));
        QCOMPARE(w->StatusText(0), QStringLiteral("Device lost"));
        QCOMPARE(w->StatusText(4), QStringLiteral("The audio device was lost."));
        // The panel's tool tip carries the simulator's own reason.
        QCOMPARE(w->Status->StatusPanel[4]->toolTip(), QStringLiteral("The simulated device is unplugged."));
        QCOMPARE(w->StatusText(5), QStringLiteral("The scope starts again when it returns."));
        QVERIFY(w->AnalyserChart->Dimmed() && w->Status->Dimmed());
        // Both the trigger panel and CH1's level indicator turn grey.
        for (QWidget* panel :
             {static_cast<QWidget*>(w->Trigger->paTriggerOk), static_cast<QWidget*>(w->Device->paLevelCH1)})
            QVERIFY(panel->styleSheet().contains(QStringLiteral("#c0c0c0")));

        // Tries while it stays away: the waits grow to 10 s.
        QCOMPARE(w->Engine.TimerDeviceRetry->interval(), 1000);
        // Each failed try doubles the wait up to 10 s: 1000 → 2000 → 4000 → 8000 → 10000, and it
        // stays at 10000.
        for (int next : {2000, 4000, 8000, 10000, 10000}) {
            // The retry slot is called directly instead of waiting for the timer.
            w->TimerDeviceRetryTimer();
            QVERIFY(Waiting(*w));
            QCOMPARE(w->Engine.TimerDeviceRetry->interval(), next);
        }
        SimOf(*w)->SimulateDeviceReturn();
        // With the device back, one try restarts the scope and stops the retry timer.
        w->TimerDeviceRetryTimer();
        QVERIFY(Running(*w));
        QVERIFY(!w->AnalyserChart->Dimmed() && !w->Status->Dimmed());
        QCOMPARE(w->StatusText(0), QStringLiteral("Ok"));
        QCOMPARE(w->StatusText(4), QStringLiteral("CH1"));
        QCOMPARE(w->StatusText(5), QStringLiteral("CH2"));
        QVERIFY(!w->Engine.TimerDeviceRetry->isActive());

        // Lost again right after: it keeps waiting and trying.
        SimOf(*w)->SimulateDeviceLoss();
        // Lost again at once: the wait goes on from 10 s and does not drop to 1 s.
        QTRY_VERIFY(Waiting(*w));
        QCOMPARE(w->Engine.TimerDeviceRetry->interval(), 10000);
        SimOf(*w)->SimulateDeviceReturn();
        w->TimerDeviceRetryTimer();
        QVERIFY(Running(*w));

        // Stopped by the user while waiting: it stays stopped.
        SimOf(*w)->SimulateDeviceLoss();
        QTRY_VERIFY(Waiting(*w));
        // The user's click while waiting stops the scope and ends the retries.
        w->Device->rzBtStartScope->click();
        QVERIFY(Stopped(*w));
        QVERIFY(!w->WaitingForDevice() && !w->Engine.TimerDeviceRetry->isActive());
        QCOMPARE(w->StatusText(5), QStringLiteral("The scope is stopped."));
        SimOf(*w)->SimulateDeviceReturn();
        // A retry that runs after the stop does not start the scope.
        w->TimerDeviceRetryTimer();
        QVERIFY(Stopped(*w));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // A start on a device that cannot be opened: the box says why, the
    // driver controls are free at once, and the old trace and readouts turn
    // grey (no green "Ok", no old figures) until the scope runs again.
    void failedStart()
    {
        // No box is expected here: the TASIOError is caught by the test instead of being shown.
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        // A run with one finished capture, so there is a trace and there are readouts to grey out
        // later.
        w->Device->rzBtStartScope->click();
        QVERIFY(SimOf(*w)->Pump());
        QTRY_COMPARE(w->Engine.Capture.CaptureState.load(), std::uint8_t(CaptureRearm));
        QVERIFY(!w->AnalyserChart->Dimmed() && !w->Status->Dimmed());
        // Stopped before the device goes, so the failure happens on a fresh start.
        w->Device->rzBtStartScope->click();
        QVERIFY(Stopped(*w));

        SimOf(*w)->SimulateDeviceLoss();
        // The button is set down by hand and the click handler is called directly, so its
        // TASIOError reaches the try block.
        w->Device->rzBtStartScope->setChecked(true);
        try {
            w->rzBtStartScopeClick();
            QFAIL("no error");
        } catch (const TASIOError&) {
        }
        // Even after the failure, the scope reads Stopped with the driver controls free.
        QVERIFY(Stopped(*w));
        // The chart and status bar are dimmed after the failure.
        QVERIFY(w->AnalyserChart->Dimmed() && w->Status->Dimmed());
        QCOMPARE(w->StatusText(0), QStringLiteral("Device failed"));
        QCOMPARE(w->StatusText(4), QStringLiteral("The audio device failed."));
        QCOMPARE(w->Status->StatusPanel[4]->toolTip(), QStringLiteral("The simulated device is unplugged."));
        QVERIFY(w->Trigger->paTriggerOk->styleSheet().contains(QStringLiteral("#c0c0c0")));

        // With the device back, a normal click starts the scope and clears the grey.
        SimOf(*w)->SimulateDeviceReturn();
        w->Device->rzBtStartScope->click();
        QVERIFY(Running(*w));
        QVERIFY(!w->AnalyserChart->Dimmed() && !w->Status->Dimmed());
        QCOMPARE(w->StatusText(0), QStringLiteral("Ok"));
    }

    // The waits start again at 1 s after a user's start, and grow on from
    // each automatic start that is lost again soon; the retry timer itself
    // brings the scope back.
    void deviceFlapping()
    {
        // No box is expected anywhere in the flapping sequence.
        DialogRecorder dialogs;
        auto w = Window({Sim()});
        w->Device->rzBtStartScope->click();
        // Each automatic start that is lost again doubles the next wait, as the list of waits
        // shows.
        for (int wait : {1000, 2000, 4000, 8000}) {
            SimOf(*w)->SimulateDeviceLoss();
            QTRY_VERIFY(Waiting(*w));
            QCOMPARE(w->Engine.TimerDeviceRetry->interval(), wait);
            SimOf(*w)->SimulateDeviceReturn();
            // In the first round the real 1 s timer brings the scope back within the 3 s timeout;
            // later rounds call the slot so the test need not wait 2 s to 8 s.
            if (wait == 1000)
                QTRY_VERIFY_WITH_TIMEOUT(Running(*w), 3000); // by the timer
            else
                w->TimerDeviceRetryTimer();
            QVERIFY(Running(*w));
        }
        // The user's stop and start reset the wait, so the next loss waits 1 s again.
        w->Device->rzBtStartScope->click();
        w->Device->rzBtStartScope->click();
        SimOf(*w)->SimulateDeviceLoss();
        QTRY_VERIFY(Waiting(*w));
        QCOMPARE(w->Engine.TimerDeviceRetry->interval(), 1000);
        QVERIFY(dialogs.notices.isEmpty());
    }

    void closeCommand()
    {
        auto w = Window({Sim()});
        w->show();
        // The window must be exposed before the close action can hide it.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The action's text is compared through WithoutMnemonics.
        QCOMPARE(WithoutMnemonics(w->acClose->text()), QStringLiteral("Close"));
        // Triggering Close hides the window.
        w->acClose->trigger();
        QVERIFY(!w->isVisible());
    }
};

// Supplies the test program's main for this class.
DURADIR_TEST_MAIN(TestInterfaceSetup)
#include "tst_interfacesetup.moc"

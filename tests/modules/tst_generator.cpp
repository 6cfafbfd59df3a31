// The generator window as the start-up makes and wires it, beside a main
// window on a signal simulator that the test pumps buffer by buffer: opening
// with Ctrl+G, the frequency entry through real key events, the spin steps,
// the level, on/off and close, the capture preparation's reading of the
// window, and the tone through the simulator's loopback as the scope
// measures it.

#include "acquisition/signalsimulator.h"
#include "dialogrecorder.h"
#include "modules/generatorcontrols.h"
#include "modules/sine_f.h"
#include "modules/tonesettings.h"
#include "programrig.h"
#include "shell/mainsettings.h"
#include "shell/startup.h"
#include "testmain.h"
#include "tonefigures.h"
#include "ui/spinbuttons.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QWindow>

#include <cmath>

namespace {

const QColor White(255, 255, 255);
const QColor Lime(0, 255, 0);

// The program's windows on one simulator without thread, whose inputs carry
// nothing but what the program wrote to the outputs of the same number.
struct GeneratorRig : ProgramRig<> {
    TSine1* sine = windows.Find<TSine1>();

    GeneratorRig()
        : ProgramRig([](TSimulatorSettings& s) {
            for (TSimulatorInput& in : s.Inputs)
                in.Wave = TSimWave::Off;
        })
    {
    }

    void open() { main().acGenerator->trigger(); }

    // Keys written as text, sent to the generator window as a user types
    // them: digits of the main row, "P" before a digit for the keypad, "E"
    // Enter, "X" Esc, "B" Backspace, "D" Delete; "C" clicks the display.
    void type(const QString& script)
    {
        QWindow* window = sine->windowHandle();
        for (qsizetype i = 0; i < script.size(); ++i) {
            const QChar c = script[i];
            if (c.isDigit())
                QTest::keyClick(window, Qt::Key(Qt::Key_0 + c.digitValue()));
            else if (c == u'P')
                QTest::keyClick(window, Qt::Key(Qt::Key_0 + script[++i].digitValue()), Qt::KeypadModifier);
            else if (c == u'E')
                QTest::keyClick(window, Qt::Key_Return);
            else if (c == u'X')
                QTest::keyClick(window, Qt::Key_Escape);
            else if (c == u'B')
                QTest::keyClick(window, Qt::Key_Backspace);
            else if (c == u'D')
                QTest::keyClick(window, Qt::Key_Delete);
            else if (c == u'C')
                QTest::mouseClick(sine->rzLEDFrequenz, Qt::LeftButton);
        }
    }
};

} // namespace

class TestGenerator : public QObject {
    Q_OBJECT
private slots:
    // Every case starts from the program's defaults: a case that shows the
    // main window has its settings written after the first picture, with
    // what the case changed meanwhile.
    void init() { QFile::remove(CurrentSettingsFileName()); }

    // Made hidden at start-up; the stored level is on the track bar from the
    // start, so the first capture preparation (driver just selected: the
    // level handler runs) keeps it instead of the track bar's -6.
    void startUp()
    {
        GeneratorRig rig;
        QVERIFY(rig.sine);
        TSine1& s = *rig.sine;
        QVERIFY(!s.isVisible());
        QCOMPARE(s.windowTitle(), QStringLiteral("Generator"));
        QVERIFY(s.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!s.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!s.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(s.minimumSize(), s.maximumSize());
        QVERIFY(s.menuWidget() == nullptr);
        QCOMPARE(s.rzLEDFrequenz->Text(), QStringLiteral("1000"));
        QCOMPARE(s.rzLEDFrequenz->SegmentColor(), White);
        QVERIFY(!s.EntryMode());
        QCOMPARE(s.tbNoiseVol->minimum(), -60);
        QCOMPARE(s.tbNoiseVol->maximum(), 0);
        QCOMPARE(s.tbNoiseVol->tickInterval(), 5);
        QVERIFY(s.buSine->isCheckable() && !s.buSine->isChecked());
        QVERIFY(s.buSine->font().bold());
        QVERIFY(rig.main().acGenerator->isEnabled());

        QCOMPARE(s.tbNoiseVol->value(), -54);
        QCOMPARE(s.buSine->text(), QStringLiteral("OFF\nSine -54dB"));
        QCOMPARE(rig.main().Engine.Capture.GeneratorGain.load(), GeneratorGainFor(-54));
        QVERIFY(rig.main().Engine.SampleRatePending);
        QVERIFY(rig.start());
        QVERIFY(!rig.main().Engine.SampleRatePending);
        QCOMPARE(rig.main().State.GeneratorLevel, -54);
        QCOMPARE(rig.main().Engine.Capture.GeneratorGain.load(), GeneratorGainFor(-54));

        // Other stored values.
        rig.main().State.GeneratorFrequencyText = QStringLiteral("440");
        rig.main().State.GeneratorLevel = -20;
        s.TakeStoredSettings();
        QCOMPARE(s.rzLEDFrequenz->Text(), QStringLiteral("440"));
        QCOMPARE(s.tbNoiseVol->value(), -20);
        QCOMPARE(rig.main().Engine.Capture.GeneratorGain.load(), GeneratorGainFor(-20));
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // Ctrl+G on the main window: beside it, never over it (right of it at its
    // top, else left of it, else below), with the display and the track bar
    // from the program state; the button takes the focus. The position is
    // not kept: the next opening follows the main window again.
    void opensBesideMainWindow()
    {
        GeneratorRig rig;
        TFMAnalyzer& w = rig.main();
        TSine1& s = *rig.sine;
        const QRect screen = w.screen()->availableGeometry();
        w.setGeometry(screen.left() + 20, screen.top() + 40, 400, 300);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.State.GeneratorFrequencyText = QStringLiteral("0150");
        w.State.GeneratorLevel = -20;
        QTest::keyClick(w.windowHandle(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(s.isVisible());
        QRect frame = w.frameGeometry();
        QVERIFY(!s.frameGeometry().intersects(frame));
        QVERIFY(screen.contains(s.frameGeometry()));
        QCOMPARE(s.frameGeometry().topLeft(), TSine1::BesidePosition(frame, s.frameGeometry().size(), screen));
        QCOMPARE(s.rzLEDFrequenz->Text(), QStringLiteral("0150"));
        QCOMPARE(s.tbNoiseVol->value(), -20);
        QCOMPARE(s.buSine->text(), QStringLiteral("OFF\nSine -20dB"));
        QTRY_VERIFY(s.buSine->hasFocus());

        s.close();
        QVERIFY(!s.isVisible());
        QVERIFY(rig.windows.Modules.size() >= 1); // hidden, not destroyed
        // The main window elsewhere: the next opening follows it.
        w.move(screen.left(), screen.bottom() + 1 - frame.height());
        frame = w.frameGeometry();
        w.acGenerator->trigger();
        QVERIFY(s.isVisible());
        QVERIFY(!s.frameGeometry().intersects(frame));
        QVERIFY(screen.contains(s.frameGeometry()));
        QCOMPARE(s.frameGeometry().topLeft(), TSine1::BesidePosition(frame, s.frameGeometry().size(), screen));
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // Where the frame goes for a main window anywhere on a screen.
    void besidePosition_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("at");
        const QRect screen(0, 0, 1280, 800);
        QTest::newRow("room on the right") << QRect(100, 60, 800, 520) << QPoint(908, 60);
        QTest::newRow("room on the left only") << QRect(400, 60, 870, 520) << QPoint(162, 60);
        QTest::newRow("low main window: the top stays on the screen")
            << QRect(100, 700, 800, 520) << QPoint(908, 800 - 240);
        QTest::newRow("wide, room below") << QRect(0, 0, 1280, 500) << QPoint(1280 - 230, 508);
        QTest::newRow("wide and low, room above") << QRect(0, 300, 1280, 500) << QPoint(1280 - 230, 52);
        QTest::newRow("the whole screen: its right edge") << screen << QPoint(1280 - 230, 0);
    }
    void besidePosition()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, at);
        const QRect screen(0, 0, 1280, 800);
        const QPoint got = TSine1::BesidePosition(main, QSize(230, 240), screen);
        QCOMPARE(got, at);
        QVERIFY(screen.contains(QRect(got, QSize(230, 240))));
    }

    // On and off look different at a glance, in words and colour: grey
    // "OFF"; amber "ON" while the scope is stopped (the tone waits for it);
    // green "PLAYING" while it runs. The display shows its unit.
    void stateIsUnmistakable()
    {
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        auto face = [&] {
            // Inside the border, beside the caption.
            return s.buSine->grab().toImage().pixelColor(6, 6);
        };
        auto isGreen = [](const QColor& c) { return c.green() > 140 && c.red() < 60 && c.blue() < 60; };
        auto isGrey = [](const QColor& c) {
            return c.value() < 110 && std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12;
        };
        auto isAmber = [](const QColor& c) {
            return c.red() > 200 && c.green() > 120 && c.green() < 200 && c.blue() < 60;
        };
        const QColor off = face();
        QVERIFY2(isGrey(off), qPrintable(off.name()));
        QVERIFY(s.buSine->text().startsWith(QStringLiteral("OFF\n")));

        QTest::mouseClick(s.buSine, Qt::LeftButton);
        QVERIFY(!rig.main().Engine.asiohost->Active());
        QVERIFY2(isAmber(face()), qPrintable(face().name()));
        QCOMPARE(s.buSine->text(), QStringLiteral("ON: scope stopped\nSine -54dB"));

        QVERIFY(rig.start());
        QTRY_COMPARE(s.buSine->text(), QStringLiteral("PLAYING\nSine -54dB"));
        QVERIFY2(isGreen(face()), qPrintable(face().name()));
        s.tbNoiseVol->setValue(-10);
        QCOMPARE(s.buSine->text(), QStringLiteral("PLAYING\nSine -10dB"));

        rig.main().Device->rzBtStartScope->click(); // the scope stops
        QTRY_COMPARE(s.buSine->text(), QStringLiteral("ON: scope stopped\nSine -10dB"));
        QTest::mouseClick(s.buSine, Qt::LeftButton);
        QCOMPARE(s.buSine->text(), QStringLiteral("OFF\nSine -10dB"));
        QCOMPARE(face(), off);

        // "Hz" on the display's right, inside its black box.
        QLabel* unit = nullptr;
        for (QLabel* l : s.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Hz") && l->isVisible())
                unit = l;
        QVERIFY(unit);
        const QRect display(s.rzLEDFrequenz->mapTo(&s, QPoint(0, 0)), s.rzLEDFrequenz->size());
        const QRect hz(unit->mapTo(&s, QPoint(0, 0)), unit->size());
        QVERIFY(hz.left() >= display.right());
        QVERIFY(hz.top() >= display.top() - 4 && hz.bottom() <= display.bottom() + 4);
        const QImage picture = s.grab().toImage();
        QCOMPARE(picture.pixelColor(hz.center().x(), hz.top() + 1), QColor(Qt::black));
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // Typing through the window (keys reach it whichever control has the
    // focus) at 48000 Hz, from 1000 Hz.
    void entry_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<float>("played");
        QTest::addColumn<bool>("entryMode");
        QTest::newRow("above half the rate") << "C500000E"
                                             << "23000" << 23000.0f << false;
        QTest::newRow("half the rate") << "C24000E"
                                       << "23000" << 23000.0f << false;
        QTest::newRow("below 10") << "C5E"
                                  << "10" << 10.0f << false;
        QTest::newRow("empty") << "CE"
                               << "100" << 100.0f << false;
        QTest::newRow("leading zeros") << "C0150E"
                                       << "0150" << 150.0f << false;
        QTest::newRow("keypad, Backspace, Delete") << "C9D4P4P01BE"
                                                   << "440" << 440.0f << false;
        QTest::newRow("Esc") << "C12X"
                             << "12" << 1000.0f << false;
        QTest::newRow("left by a click") << "C12C"
                                         << "12" << 1000.0f << false;
        QTest::newRow("left before a digit") << "CC"
                                             << "" << 1000.0f << false;
        QTest::newRow("typing") << "C12"
                                << "12" << 1000.0f << true;
        QTest::newRow("keys outside entry mode") << "12BE"
                                                 << "1000" << 1000.0f << false;
    }
    void entry()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(float, played);
        QFETCH(bool, entryMode);
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        rig.main().Device->cbSampletate->setCurrentIndex(1);
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        rig.type(keys);
        QCOMPARE(s.rzLEDFrequenz->Text(), shown);
        QCOMPARE(s.EntryMode(), entryMode);
        QCOMPARE(s.rzLEDFrequenz->SegmentColor(), entryMode ? Lime : White);
        QCOMPARE(rig.main().Engine.Capture.FSine.Frequency(), played);
        // What the settings keep, and what the display shows when the window
        // opens again: the frequency last accepted.
        const QString kept = played == 1000.0f ? QStringLiteral("1000") : shown;
        QCOMPARE(rig.main().State.GeneratorFrequencyText, kept);
        s.close();
        rig.open();
        QCOMPARE(s.rzLEDFrequenz->Text(), kept);
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // Key preview: a shifted digit of the main row counts by its place (its
    // key code), whichever control has the focus; a key held down counts once.
    void keyPreview()
    {
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        rig.type(QStringLiteral("C"));
        s.tbNoiseVol->setFocus();
        auto release = [&](int key, Qt::KeyboardModifiers modifiers, quint32 scanCode, bool autoRepeat) {
            QKeyEvent e(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0, QString(), autoRepeat);
            QCoreApplication::sendEvent(s.windowHandle(), &e);
        };
        release(Qt::Key_Exclam, Qt::ShiftModifier, 10, false);     // Shift+1
        release(Qt::Key_ParenRight, Qt::ShiftModifier, 19, false); // Shift+0
        release(Qt::Key_5, Qt::NoModifier, 14, true);              // held down
        release(Qt::Key_5, Qt::NoModifier, 14, false);             // let go
        QCOMPARE(s.rzLEDFrequenz->Text(), QStringLiteral("105"));
        QCOMPARE(s.tbNoiseVol->value(), -54);
    }

    // A sample-rate box that holds no number: the error box, and the typed
    // text is taken as it is.
    void entryError()
    {
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        {
            const QSignalBlocker block(rig.main().Device->cbSampletate);
            rig.main().Device->cbSampletate->setEditText(QStringLiteral("48 kHz"));
        }
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        rig.type(QStringLiteral("C440E"));
        QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("Error frequency input. Only numeric values.")});
        QCOMPARE(rig.dialogs.notices[0].type, TMsgDlgType::Error);
        QCOMPARE(rig.dialogs.notices[0].buttons, TMsgDlgButtons(mbOK));
        QCOMPARE(s.rzLEDFrequenz->Text(), QStringLiteral("440"));
        QCOMPARE(rig.main().Engine.Capture.FSine.Frequency(), 440.0f);
        QVERIFY(!s.EntryMode());
    }

    // Spin steps at 48000 Hz from what the display shows; a display without
    // a number steps from the frequency last set.
    void spin_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("clicks"); // U up, D down
        QTest::addColumn<QString>("shown");
        QTest::addColumn<float>("played"); // 777: unchanged
        QTest::newRow("22000 up") << "22000"
                                  << "1000"
                                  << "U"
                                  << "23000" << 23000.0f;
        QTest::newRow("22000 up up") << "22000"
                                     << "1000"
                                     << "UU"
                                     << "23000" << 23000.0f;
        QTest::newRow("half the rate down") << "24000"
                                            << "1000"
                                            << "D"
                                            << "23000" << 23000.0f;
        QTest::newRow("10 down") << "10"
                                 << "1000"
                                 << "D"
                                 << "10" << 777.0f;
        QTest::newRow("1000 down") << "1000"
                                   << "1000"
                                   << "D"
                                   << "900" << 900.0f;
        QTest::newRow("1000 up") << "1000"
                                 << "1000"
                                 << "U"
                                 << "2000" << 2000.0f;
        QTest::newRow("100 down") << "100"
                                  << "1000"
                                  << "D"
                                  << "90" << 90.0f;
        QTest::newRow("100 up") << "100"
                                << "1000"
                                << "U"
                                << "200" << 200.0f;
        QTest::newRow("typed 1500 down") << "1500"
                                         << "1500"
                                         << "D"
                                         << "500" << 500.0f;
        QTest::newRow("typed 15 down") << "15"
                                       << "15"
                                       << "D"
                                       << "5" << 5.0f;
        QTest::newRow("0150 up") << "0150"
                                 << "0150"
                                 << "U"
                                 << "250" << 250.0f;
        QTest::newRow("empty display up") << ""
                                          << "440"
                                          << "U"
                                          << "540" << 540.0f;
        QTest::newRow("nothing to step from") << ""
                                              << "abc"
                                              << "UD"
                                              << "" << 777.0f;
    }
    void spin()
    {
        QFETCH(QString, display);
        QFETCH(QString, stored);
        QFETCH(QString, clicks);
        QFETCH(QString, shown);
        QFETCH(float, played);
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        rig.main().Device->cbSampletate->setCurrentIndex(1);
        rig.main().State.GeneratorFrequencyText = stored;
        rig.open();
        s.rzLEDFrequenz->SetText(display);
        rig.main().Engine.Capture.FSine.SetFrequency(777.0f);
        for (QChar c : clicks)
            QTest::mouseClick(c == u'U' ? s.RzSpinButtons1->UpButton() : s.RzSpinButtons1->DownButton(),
                              Qt::LeftButton);
        QCOMPARE(s.rzLEDFrequenz->Text(), shown);
        QCOMPARE(rig.main().Engine.Capture.FSine.Frequency(), played);
        QCOMPARE(rig.main().State.GeneratorFrequencyText, played == 777.0f ? stored : shown);
    }

    // A frequency kept from a faster rate that lies above half the rate the
    // scope starts at plays at the highest frequency below it that the spin
    // steps reach, as Enter would have made it at this rate; the display
    // and the settings show it. A frequency below stays as it is.
    void startLimitsTheFrequency_data()
    {
        QTest::addColumn<int>("ratePosition");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("played");
        QTest::newRow("30000 at 48 kHz") << 1 << "30000"
                                         << "23000";
        QTest::newRow("22050 at 44.1 kHz") << 0 << "22050"
                                           << "22000";
        QTest::newRow("20000 at 44.1 kHz") << 0 << "20000"
                                           << "20000";
        QTest::newRow("30000 at 96 kHz") << 2 << "30000"
                                         << "30000";
    }
    void startLimitsTheFrequency()
    {
        QFETCH(int, ratePosition);
        QFETCH(QString, stored);
        QFETCH(QString, played);
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        rig.main().State.GeneratorFrequencyText = stored;
        rig.open();
        s.buSine->click();
        QVERIFY(rig.start(ratePosition));
        QCOMPARE(rig.main().Engine.Capture.FSine.Frequency(), played.toFloat());
        QCOMPARE(s.rzLEDFrequenz->Text(), played);
        QCOMPARE(rig.main().State.GeneratorFrequencyText, played);
        QCOMPARE(AcceptFrequencyEntry(stored, rig.main().Device->cbSampletate->currentText()).text, played);
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // While the scope runs: the button switches the tone on every output;
    // the level takes effect from the next buffer, the frequency from the
    // next block; closing the window releases the button and silences every
    // output from the next buffer.
    void outputs()
    {
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        rig.open();
        QVERIFY(rig.start());
        const int n = rig.main().Engine.asiohost->BufferSize();
        auto silent = [&](int k) {
            const float* o = rig.sim->LastOutput(k);
            return std::all_of(o, o + n, [](float v) { return v == 0.0f; });
        };
        QVERIFY(rig.sim->Pump(1));
        QVERIFY(silent(0) && silent(1));

        s.tbNoiseVol->setValue(-60);
        QCOMPARE(s.buSine->text(), QStringLiteral("OFF\nSine -60dB"));
        QCOMPARE(rig.main().State.GeneratorLevel, -60);
        QVERIFY(std::fabs(rig.main().Engine.Capture.GeneratorGain.load() - 0.001f) < 1e-8f);
        QTest::mouseClick(s.buSine, Qt::LeftButton);
        QVERIFY(s.buSine->isChecked());
        QVERIFY(rig.main().Engine.Capture.GeneratorOn.load());
        QVERIFY(rig.sim->Pump(1));
        ToneFigures t = Measure(rig.sim->LastOutput(0), n, 48000.0);
        QVERIFY2(std::fabs(t.peak - 0.001) < 1e-5, qPrintable(QString::number(t.peak)));
        QVERIFY(std::equal(rig.sim->LastOutput(0), rig.sim->LastOutput(0) + n, rig.sim->LastOutput(1)));

        s.tbNoiseVol->setValue(-20);
        QTest::mouseClick(s.RzSpinButtons1->UpButton(), Qt::LeftButton); // 1000 -> 2000 Hz
        QVERIFY(rig.sim->Pump(1));
        t = Measure(rig.sim->LastOutput(0), n, 48000.0);
        QVERIFY2(std::fabs(t.peak - 0.1) < 1e-4, qPrintable(QString::number(t.peak)));
        QVERIFY2(std::fabs(t.frequency - 2000.0) < 2.0, qPrintable(QString::number(t.frequency)));
        QVERIFY(std::equal(rig.sim->LastOutput(0), rig.sim->LastOutput(0) + n, rig.sim->LastOutput(1)));

        s.close();
        QVERIFY(!s.buSine->isChecked());
        QVERIFY(!rig.main().Engine.Capture.GeneratorOn.load());
        QVERIFY(rig.sim->Pump(1));
        QVERIFY(silent(0) && silent(1));
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // The tone set in the window, captured through the loopback: the scope's
    // frequency and Urms of both channels (%Fs: 100 x gain / sqrt 2).
    void loopback_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("ratePosition");
        QTest::addColumn<double>("frequency");
        QTest::newRow("1 kHz, -6 dB, 48 kHz") << "C1000E" << -6 << 1 << 1000.0;
        QTest::newRow("2500 Hz, -20 dB, 48 kHz") << "C2500E" << -20 << 1 << 2500.0;
        QTest::newRow("150 Hz, -40 dB, 44.1 kHz") << "C0150E" << -40 << 0 << 150.0;
        QTest::newRow("12 kHz, -60 dB, 96 kHz") << "C12000E" << -60 << 2 << 12000.0;
    }
    void loopback()
    {
        QFETCH(QString, keys);
        QFETCH(int, level);
        QFETCH(int, ratePosition);
        QFETCH(double, frequency);
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        TFMAnalyzer& w = rig.main();
        w.Device->cbSampletate->setCurrentIndex(ratePosition);
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        rig.type(keys);
        s.tbNoiseVol->setValue(level);
        QTest::mouseClick(s.buSine, Qt::LeftButton);
        QVERIFY(rig.start(ratePosition));
        // The first capture begins with the buffer before the tone.
        QVERIFY(rig.capture());
        QVERIFY(rig.capture());
        const double urms = 100.0 * std::pow(10.0, level / 20.0) / std::sqrt(2.0);
        for (int ch = 0; ch < 2; ++ch) {
            const TmVCalData& r = w.State.ChannelReadout[size_t(ch)];
            qInfo("CH%d: f %.3f Hz, Urms %.5f %%Fs (set %.1f Hz, %.5f %%Fs)", ch + 1, r.sifr, r.siRMS, frequency, urms);
            QVERIFY2(std::fabs(r.sifr - frequency) <= 2.5e-3 * frequency, qPrintable(QString::number(r.sifr)));
            QVERIFY2(std::fabs(r.siRMS - urms) <= 5e-3 * urms, qPrintable(QString::number(r.siRMS)));
        }
        // A step while the scope runs shows in the next capture.
        QTest::mouseClick(s.RzSpinButtons1->UpButton(), Qt::LeftButton);
        const double stepped = s.rzLEDFrequenz->Text().toDouble();
        QVERIFY(stepped > frequency);
        QVERIFY(rig.capture());
        QVERIFY(rig.capture());
        QVERIFY2(std::fabs(w.State.ChannelReadout[0].sifr - stepped) <= 2.5e-3 * stepped,
                 qPrintable(QString::number(w.State.ChannelReadout[0].sifr)));
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // The largest frequency that can be set, at each rate of the box: below
    // half the rate, so the loopback reads the level set (at half the rate
    // every sample of the tone would lie at the same phase of it). Near
    // half the rate the samples beat at rate - 2 f (100 Hz at 44.1 kHz), so
    // Urms is read over the longest capture, "10ms/div".
    void highestTone_data()
    {
        QTest::addColumn<int>("ratePosition");
        QTest::addColumn<QString>("clicks"); // typed, or stepped up from 1000 Hz
        QTest::addColumn<double>("frequency");
        QTest::newRow("typed, 44.1 kHz") << 0 << "C999999E" << 22000.0;
        QTest::newRow("typed, 48 kHz") << 1 << "C999999E" << 23000.0;
        QTest::newRow("half the rate typed, 48 kHz") << 1 << "C24000E" << 23000.0;
        QTest::newRow("stepped, 48 kHz") << 1 << QString(30, u'U') << 23000.0;
        QTest::newRow("typed, 96 kHz") << 2 << "C999999E" << 47000.0;
        QTest::newRow("typed, 192 kHz") << 3 << "C999999E" << 95000.0;
    }
    void highestTone()
    {
        QFETCH(int, ratePosition);
        QFETCH(QString, clicks);
        QFETCH(double, frequency);
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        TFMAnalyzer& w = rig.main();
        w.Device->cbSampletate->setCurrentIndex(ratePosition);
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        if (clicks.startsWith(u'U')) {
            for (qsizetype i = 0; i < clicks.size(); ++i)
                QTest::mouseClick(s.RzSpinButtons1->UpButton(), Qt::LeftButton);
        } else {
            rig.type(clicks);
        }
        QCOMPARE(w.Engine.Capture.FSine.Frequency(), float(frequency));
        s.tbNoiseVol->setValue(-20);
        QTest::mouseClick(s.buSine, Qt::LeftButton);
        w.Timebase->tbTimeBase->setValue(10);
        QVERIFY(rig.start(ratePosition));
        QVERIFY(rig.capture());
        QVERIFY(rig.capture());
        const double urms = 100.0 * 0.1 / std::sqrt(2.0);
        const TmVCalData& r = w.State.ChannelReadout[0];
        QVERIFY2(std::fabs(r.siRMS - urms) <= 5e-3 * urms, qPrintable(QString::number(r.siRMS)));
        QVERIFY2(std::fabs(r.sifr - frequency) <= 1e-3 * frequency, qPrintable(QString::number(r.sifr)));
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // The capture preparation reads the window: the button at every start,
    // the display's whole number; a display left empty plays the frequency
    // last set and the scope starts all the same.
    void prepareCaptureReadsWindow()
    {
        GeneratorRig rig;
        TSine1& s = *rig.sine;
        TFMAnalyzer& w = rig.main();
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        rig.type(QStringLiteral("C440ECC"));
        QCOMPARE(s.rzLEDFrequenz->Text(), QString());
        QTest::mouseClick(s.buSine, Qt::LeftButton);
        w.Engine.Capture.FSine.SetFrequency(777.0f);
        QVERIFY(rig.start());
        QVERIFY(w.Engine.Capture.GeneratorOn.load());
        QCOMPARE(w.Engine.Capture.FSine.Frequency(), 440.0f);
        QVERIFY(rig.capture());
        QVERIFY(rig.capture());
        QVERIFY2(std::fabs(w.State.ChannelReadout[0].sifr - 440.0f) < 0.5f,
                 qPrintable(QString::number(w.State.ChannelReadout[0].sifr)));

        // Stopped, the button released: the next start plays nothing.
        w.Device->rzBtStartScope->click();
        QTest::mouseClick(s.buSine, Qt::LeftButton);
        QVERIFY(!s.buSine->isChecked());
        QVERIFY(rig.start());
        QVERIFY(!w.Engine.Capture.GeneratorOn.load());
        // The display holds a number again: it is what plays.
        s.rzLEDFrequenz->SetText(QStringLiteral("0150"));
        w.Device->rzBtStartScope->click();
        QVERIFY(rig.start());
        QCOMPARE(w.Engine.Capture.FSine.Frequency(), 150.0f);
        QVERIFY(rig.dialogs.notices.isEmpty());
    }
};

DURADIR_TEST_MAIN(TestGenerator)
#include "tst_generator.moc"

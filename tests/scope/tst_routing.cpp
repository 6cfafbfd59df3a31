// The choice of inputs for CH1 and CH2 and of outputs for the generator, on
// the four-input simulator pumped buffer by buffer: each input in either
// channel gives its own signal in the readings, a choice made while the
// scope runs, a choice the device does not have falling back (and the window
// saying so), the tone on the chosen outputs, the window's boxes and titles,
// and the choice kept per driver in the settings file.

#include "enginerig.h"
#include "scope/channelpanel.h"
#include "scope/main_f.h"
#include "shell/settingsfile.h"
#include "testmain.h"

#include "chart/tchart.h"

#include <QComboBox>
#include <QStatusBar>
#include <QTest>

#include <cmath>

namespace {

// What an input of the simulator reads in %Fs (the defaults, noise off).
struct TExpected {
    double Urms;
    double Frequency; // NaN: no frequency to check (noise)
};

TExpected ExpectedFor(int input)
{
    switch (input) {
    case 1: return {35.36, 1000.0};                                     // sine, -6 dBFS
    case 2: return {17.74, 1000.0};                                     // sine, -12 dBFS
    case 3: return {10.0, 100.0};                                       // square, -20 dBFS
    default: return {100.0 * 0.01 / std::sqrt(3.0), std::nan("")};     // uniform noise peaking at -40 dBFS
    }
}

void CheckReading(const TmVCalData& d, int input, const char* where)
{
    const TExpected e = ExpectedFor(input);
    const QString got = QStringLiteral("%1: input %2 read Urms=%3 f=%4").arg(where).arg(input).arg(d.siRMS).arg(d.sifr);
    QVERIFY2(std::fabs(d.siRMS - e.Urms) < 0.03 * e.Urms, qPrintable(got));
    if (std::isfinite(e.Frequency))
        QVERIFY2(std::fabs(d.sifr - e.Frequency) < 0.5, qPrintable(got));
}

TSimulatorShape TwoInputs(const QString& name)
{
    TSimulatorShape shape;
    shape.Name = name;
    shape.InputNames = QStringList{QStringLiteral("Sim In 1"), QStringLiteral("Sim In 2")};
    shape.OutputCount = 2;
    shape.Threaded = false;
    return shape;
}

double Peak(const float* samples, int count)
{
    double peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, double(std::fabs(samples[i])));
    return peak;
}

std::unique_ptr<TFMAnalyzer> Window(const TSimulatorShape& shape)
{
    TDriverList drivers;
    auto sim = std::make_unique<TSignalSimulator>(shape);
    TSimulatorSettings s = sim->Settings();
    s.NoiseDb = SimNoiseOff;
    sim->SetSettings(s);
    drivers.push_back(std::move(sim));
    return std::make_unique<TFMAnalyzer>(std::move(drivers));
}

} // namespace

class TestRouting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TFMAnalyzer::ProgramEnd = nullptr; }

    // Each of the four inputs chosen for CH1, then for CH2 (by name, and by
    // number): the channel reads that input's signal, the other channel its
    // own default input.
    void eachInputInEachChannel_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("choice");
        for (int ch = 0; ch < 2; ++ch)
            for (int in = 1; in <= 4; ++in)
                QTest::addRow("CH%d on input %d", ch + 1, in) << ch << in << QStringLiteral("Sim In %1").arg(in);
        QTest::newRow("CH1 on \"3\"") << 0 << 3 << QStringLiteral("3");
    }
    void eachInputInEachChannel()
    {
        QFETCH(int, channel);
        QFETCH(int, input);
        QFETCH(QString, choice);
        EngineRig rig;
        rig.set([&](TScopeSettings& s) {
            s.Timebase.Position = 7; // 1ms/div: 4096 samples, eight periods of 100 Hz
            s.Routing.Inputs[std::size_t(channel)] = choice;
        });
        QVERIFY(rig.start(48000.0));
        QVERIFY(rig.capture());
        CheckReading(rig.last().Readout[std::size_t(channel)], input, "chosen");
        const int other = 1 - channel;
        CheckReading(rig.last().Readout[std::size_t(other)], other + 1, "other");
        QVERIFY(rig.last().Connected[0] && rig.last().Connected[1]);
    }

    // A choice made while the scope runs counts from the next capture.
    void choiceWhileRunning()
    {
        EngineRig rig;
        rig.set([](TScopeSettings& s) { s.Timebase.Position = 7; });
        QVERIFY(rig.start(48000.0));
        QVERIFY(rig.capture());
        CheckReading(rig.last().Readout[0], 1, "before");
        rig.set([](TScopeSettings& s) { s.Routing.Inputs = {QStringLiteral("Sim In 3"), QStringLiteral("Sim In 1")}; });
        QVERIFY(rig.engine->Running());
        QVERIFY(rig.capture()); // the capture under way when the choice came
        QVERIFY(rig.capture());
        CheckReading(rig.last().Readout[0], 3, "CH1 after");
        CheckReading(rig.last().Readout[1], 1, "CH2 after");
    }

    // A chosen input the device does not have: both channels fall back to
    // inputs 1 and 2, when the driver is selected and at a start.
    void missingInputFallsBack()
    {
        EngineRig rig({}, TwoInputs(QStringLiteral("Signal Simulator")));
        std::vector<std::pair<bool, bool>> fellBack;
        QObject::connect(rig.engine.get(), &TScopeEngine::RoutingFellBack, rig.engine.get(),
                         [&fellBack](bool in, bool out) { fellBack.emplace_back(in, out); });
        rig.set([](TScopeSettings& s) { s.Routing.Inputs = {QStringLiteral("Sim In 2"), QStringLiteral("Sim In 4")}; });
        const TScopeEngine::TDriverInputs selected = rig.engine->SelectDriver(0);
        QVERIFY(selected.InputsFellBack && !selected.OutputsFellBack);
        QCOMPARE(rig.engine->Settings().Routing.Inputs, (std::array<QString, 2>{}));

        // Chosen again after the selection (a settings record from before):
        // the start falls back and says so.
        rig.set([](TScopeSettings& s) {
            s.Timebase.Position = 7;
            s.Routing.Inputs = {QStringLiteral("Sim In 5"), QStringLiteral("Sim In 1")};
            s.Routing.Outputs = {QStringLiteral("Out 3")};
        });
        QVERIFY(rig.start(48000.0));
        QCOMPARE(fellBack.size(), std::size_t(1));
        QCOMPARE(fellBack[0], std::make_pair(true, true));
        QVERIFY(rig.engine->Settings().Routing == TRouting());
        QVERIFY(rig.capture());
        CheckReading(rig.last().Readout[0], 1, "CH1");
        CheckReading(rig.last().Readout[1], 2, "CH2");
    }

    // The tone on the chosen output or pair, silence on the others; the
    // default is outputs 1 and 2.
    void generatorOutputs_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QList<int>>("toned");
        QTest::newRow("default") << QStringList{} << QList<int>{0, 1};
        QTest::newRow("output 3") << QStringList{"Out 3"} << QList<int>{2};
        QTest::newRow("outputs 4 and 2") << QStringList{"Out 4", "Out 2"} << QList<int>{1, 3};
        QTest::newRow("by number") << QStringList{"3", "4"} << QList<int>{2, 3};
        QTest::newRow("one not there") << QStringList{"Out 1", "Out 7"} << QList<int>{0, 1};
    }
    void generatorOutputs()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QList<int>, toned);
        EngineRig rig;
        rig.engine->Generator.ButtonDown = [] { return true; };
        rig.set([&](TScopeSettings& s) { s.Routing.Outputs = chosen; });
        QVERIFY(rig.start(48000.0));
        QVERIFY(rig.sim->Pump(2));
        const int frames = rig.sim->BufferSize();
        for (int k = 0; k < 4; ++k) {
            const double peak = Peak(rig.sim->LastOutput(k), frames);
            if (toned.contains(k))
                QVERIFY2(peak > 0.1, qPrintable(QStringLiteral("output %1: %2").arg(k + 1).arg(peak)));
            else
                QVERIFY2(peak == 0.0, qPrintable(QStringLiteral("output %1: %2").arg(k + 1).arg(peak)));
        }
    }

    // The window: the channel boxes list the device's inputs; a choice
    // reaches the engine, the trigger box, the axis title and the choice
    // kept for the driver.
    void windowChoice()
    {
        TSimulatorShape shape;
        shape.Threaded = false;
        auto w = Window(shape);
        w->DriverComboChange();
        QComboBox* ch1 = w->Channels->lbCH1AudioInterfaceEingang();
        QCOMPARE(ch1->count(), 4);
        QCOMPARE(ch1->currentText(), QStringLiteral("Sim In 1"));
        QCOMPARE(w->AnalyserChart->LeftAxis().Title(), QStringLiteral("CH1 (%Fs)"));

        ch1->setCurrentIndex(2);
        emit ch1->activated(2);
        QCOMPARE(w->Engine.Settings().Routing.Inputs[0], QStringLiteral("Sim In 3"));
        QCOMPARE(w->Channels->CHannelbox->itemText(0), QStringLiteral("CH1 (Sim In 3)"));
        QCOMPARE(w->AnalyserChart->LeftAxis().Title(), QStringLiteral("CH1 (Sim In 3) (%Fs)"));
        QCOMPARE(w->AnalyserChart->RightAxis().Title(), QStringLiteral("CH2 (%Fs)"));
        QCOMPARE(w->Channels->StoredRoutings.value(QStringLiteral("Signal Simulator")).Inputs[0],
                 QStringLiteral("Sim In 3"));
    }

    // A stored choice the device does not have at the next start: the boxes
    // show inputs 1 and 2, the status bar says so, and the choice kept is
    // the one in use (the defaults: no keys).
    void windowFallbackSaysSo()
    {
        auto w = Window(TwoInputs(QStringLiteral("Rack")));
        w->Channels->StoredRoutings[QStringLiteral("Rack")].Inputs = {QStringLiteral("Sim In 5"),
                                                                      QStringLiteral("Sim In 6")};
        w->DriverComboChange();
        QCOMPARE(w->Channels->lbCH1AudioInterfaceEingang()->currentText(), QStringLiteral("Sim In 1"));
        QCOMPARE(w->Channels->lbCH2AudioInterfaceEingang()->currentText(), QStringLiteral("Sim In 2"));
        QVERIFY2(w->statusBar()->currentMessage().contains(QStringLiteral("CH1 and CH2 show inputs 1 and 2")),
                 qPrintable(w->statusBar()->currentMessage()));
        QVERIFY(w->Channels->StoredRoutings.value(QStringLiteral("Rack")) == TRouting());
        QCOMPARE(w->Engine.Settings().Routing.Inputs,
                 (std::array<QString, 2>{QStringLiteral("Sim In 1"), QStringLiteral("Sim In 2")}));
    }

    // The settings file keeps the choice per driver name, in a section of
    // its own; a name with the file's own characters comes back whole.
    void settingsKeys()
    {
        TSettingsValues v;
        const QString odd = QStringLiteral("ALSA: Rack=8 [hw:1] 100%");
        v.Routings[odd] = TRouting{{QStringLiteral("In 5"), QStringLiteral("In 8")}, {QStringLiteral("Out 3")}};
        v.Routings[QStringLiteral("JACK: system")] =
            TRouting{{QStringLiteral("tone:out_5"), QString()}, {QStringLiteral("system:playback_3")}};
        TProfileFile profile = TProfileFile::FromBytes(QByteArray());
        SaveSettingsValues(v, profile);
        const QByteArray bytes = profile.ToBytes();
        QVERIFY2(bytes.contains("[Inputs]\n"), bytes.constData());
        QVERIFY2(bytes.contains("ALSA: Rack%3D8 %5Bhw:1%5D 100%25 CH1=In 5\n"), bytes.constData());
        QVERIFY2(bytes.contains("JACK: system Out1=system:playback_3\n"), bytes.constData());
        QVERIFY(!bytes.contains("JACK: system CH2"));

        const TSettingsValues back = LoadSettingsValues(TProfileFile::FromBytes(bytes));
        QCOMPARE(back.Routings.size(), 2);
        QVERIFY(back.Routings.value(odd) == v.Routings.value(odd));
        QVERIFY(back.Routings.value(QStringLiteral("JACK: system")) == v.Routings.value(QStringLiteral("JACK: system")));
        // Keys in other letter case, "Out2" alone.
        const TSettingsValues hand = LoadSettingsValues(
            TProfileFile::FromBytes("[inputs]\nrack ch2=In 4\nrack OUT2=Out 2\n"));
        QCOMPARE(hand.Routings.size(), 1);
        const TRouting r = hand.Routings.first();
        QCOMPARE(r.Inputs[1], QStringLiteral("In 4"));
        QCOMPARE(r.Outputs, QStringList{QStringLiteral("Out 2")});
    }
};

DURADIR_TEST_MAIN(TestRouting)
#include "tst_routing.moc"

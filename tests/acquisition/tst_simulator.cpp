// The signal simulator: its signals, loopback, noise, settings file, control
// panel and the loss of its "device"; and the host's handling of them.

#include "acquisition/asiohost.h"
#include "acquisition/rtaudiodriver.h"
#include "acquisition/signalsimulator.h"
#include "core/language.h"
#include "dialogrecorder.h"
#include "testmain.h"
#include "ui/simulatorpanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Records the buffers a driver hands over, and answers with a constant on
// every output.
struct Recorder : TDriverClient {
    std::vector<std::vector<float>> inputs;
    float answer = 0.0f;
    int resets = 0;
    // Keeps only the latest buffer: the input copies are cleared on each call, so after Pump(n)
    // they hold the last of the n buffers. Every output sample is filled with answer, which a
    // looped-back input sees on the next buffer.
    void DriverBuffer(const TASIOBufferSwitch& b) noexcept override
    {
        inputs.clear();
        for (int k = 0; k < b.InputCount; ++k)
            inputs.emplace_back(b.Inputs[k], b.Inputs[k] + b.Frames);
        for (int k = 0; k < b.OutputCount; ++k)
            std::fill(b.Outputs[k], b.Outputs[k] + b.Frames, answer);
    }
    // Counts the reset requests the driver makes, for example when the buffer size changes while
    // it is streaming.
    void DriverResetRequest() override { ++resets; }
};

// Unthreaded, the simulator delivers buffers only when the test calls Pump, so each buffer's
// contents can be checked in step.
TSimulatorShape Pumped(const QString& settingsPath = {})
{
    TSimulatorShape s;
    s.Threaded = false;
    s.SettingsPath = settingsPath;
    return s;
}

// Turns off the noise floor so that wave samples can be compared to within 1e-5.
TSimulatorSettings Quiet(TSimulatorSettings s)
{
    s.NoiseDb = SimNoiseOff;
    return s;
}

} // namespace

class TestSimulator : public QObject {
    Q_OBJECT
private slots:
    // Redirects the standard paths to test locations, so that a simulator with no settings path of
    // its own does not touch the user's files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void shapeAndDefaults()
    {
        TSignalSimulator sim(Pumped());
        QCOMPARE(sim.Name(), QStringLiteral("Signal Simulator"));
        QCOMPARE(sim.InputCount(), 4);
        QCOMPARE(sim.InputName(0), QStringLiteral("Sim In 1"));
        QCOMPARE(sim.InputName(3), QStringLiteral("Sim In 4"));
        QCOMPARE(sim.OutputCount(), 4);
        QCOMPARE(sim.BufferSize(), 1024);
        for (double r : {44100.0, 48000.0, 96000.0, 192000.0})
            QVERIFY(sim.CanSampleRate(r));
        for (double r : {22050.0, 88200.0, 0.0})
            QVERIFY(!sim.CanSampleRate(r));
        // A rate it refuses leaves the rate unchanged at 44100.
        QVERIFY(!sim.SetSampleRate(22050.0));
        QCOMPARE(sim.SampleRate(), 44100.0);

        // CH1 a 1 kHz sine at -6 dBFS, CH2 at -12 dBFS a quarter turn ahead.
        Recorder rec;
        sim.SetClient(&rec);
        QVERIFY(sim.SetSampleRate(48000.0));
        QVERIFY(sim.Open());
        QVERIFY(sim.Start());
        QVERIFY(sim.Pump());
        // a1 = 10^(-6/20) ≈ 0.501 and a2 = 10^(-12/20) ≈ 0.251, the peak amplitudes against full
        // scale 1.0.
        const double a1 = std::pow(10.0, -6.0 / 20.0), a2 = std::pow(10.0, -12.0 / 20.0);
        const double noise = 1e-4; // -80 dBFS
        // At 48 kHz a 1 kHz period is 48 samples. So n = 12 is a quarter turn, where sin is 1 and
        // cos is 0, and n = 24 is half a turn.
        for (int n : {0, 12, 24, 36, 100}) {
            const double ph = 2.0 * std::numbers::pi * 1000.0 * n / 48000.0;
            QVERIFY(std::fabs(rec.inputs[0][size_t(n)] - a1 * std::sin(ph)) <= noise + 1e-6);
            // CH2 is compared to a cosine because it runs a quarter turn (90 degrees) ahead of
            // CH1.
            QVERIFY(std::fabs(rec.inputs[1][size_t(n)] - a2 * std::cos(ph)) <= noise + 1e-6);
        }
        // Input 3 a 100 Hz square at -20 dBFS: high for the first half
        // period (240 samples), low for the second.
        const double a3 = std::pow(10.0, -20.0 / 20.0);
        // A 100 Hz period at 48 kHz is 480 samples, so samples 0 and 240, where the square
        // switches, are left out.
        for (int n : {1, 100, 239})
            QVERIFY(std::fabs(rec.inputs[2][size_t(n)] - a3) <= noise + 1e-6);
        for (int n : {241, 400, 479})
            QVERIFY(std::fabs(rec.inputs[2][size_t(n)] + a3) <= noise + 1e-6);
        // Input 4 noise peaking at -40 dBFS: uniform, so its RMS lies 4.8 dB
        // below the peak, and it changes from sample to sample.
        const double a4 = std::pow(10.0, -40.0 / 20.0);
        double peak = 0, power = 0;
        const std::vector<float>& in4 = rec.inputs[3];
        for (float v : in4) {
            peak = std::max(peak, double(std::fabs(v)));
            power += double(v) * v;
        }
        const double rms = std::sqrt(power / double(in4.size()));
        QVERIFY(peak <= a4 + noise + 1e-6 && peak > 0.9 * a4);
        // Uniform noise between -a and +a has an RMS of a/√3, and 20·log10(1/√3) ≈ -4.77 dB. The
        // check allows 0.5 dB either side.
        QVERIFY2(std::fabs(20.0 * std::log10(rms / a4) + 4.77) < 0.5, qPrintable(QString::number(rms)));
        // Two neighbouring samples differing shows the input is noise, not a constant at the peak.
        QVERIFY(in4[10] != in4[11]);
    }

    void waves_data()
    {
        QTest::addColumn<int>("wave");
        // Samples 3 + 6i of a 48-sample period fall at 22.5 + 45i degrees. For example sin(22.5°)
        // ≈ 0.382683. A triangle reaching 1 at sample 12 stands at 0.25 at sample 3.
        QTest::addColumn<std::vector<double>>("expected"); // at n = 3, 9, 15, ... 45 of a 48-sample period
        QTest::newRow("sine") << int(TSimWave::Sine) << std::vector<double>{0.382683,  0.923880,  0.923880,  0.382683,
                                                                            -0.382683, -0.923880, -0.923880, -0.382683};
        QTest::newRow("square") << int(TSimWave::Square) << std::vector<double>{1, 1, 1, 1, -1, -1, -1, -1};
        QTest::newRow("triangle") << int(TSimWave::Triangle)
                                  << std::vector<double>{0.25, 0.75, 0.75, 0.25, -0.25, -0.75, -0.75, -0.25};
        QTest::newRow("off") << int(TSimWave::Off) << std::vector<double>(8, 0.0);
    }
    void waves()
    {
        QFETCH(int, wave);
        QFETCH(std::vector<double>, expected);
        TSignalSimulator sim(Pumped());
        TSimulatorSettings s = Quiet(sim.Settings());
        // 1536 / 48 = 32 whole periods, so the second buffer starts at phase 0 too.
        s.BufferSize = 1536; // 32 periods: the second buffer starts at phase 0 again
        s.Inputs[0] = {TSimWave(wave), 1000.0, -6.0, 0.0, false};
        sim.SetSettings(s);
        Recorder rec;
        sim.SetClient(&rec);
        sim.SetSampleRate(48000.0); // 48 samples per period
        // Pump(2) runs two buffers, and the recorder keeps only the second. The check therefore
        // shows that the wave carries on from one buffer to the next.
        QVERIFY(sim.Open() && sim.Start() && sim.Pump(2));
        const double a = std::pow(10.0, -6.0 / 20.0);
        // Periods 0, 1 and 31 are the first, second and last of the buffer.
        for (int period : {0, 1, 31})
            for (int i = 0; i < 8; ++i) {
                const int n = period * 48 + 3 + i * 6;
                QVERIFY2(std::fabs(rec.inputs[0][size_t(n)] - a * expected[size_t(i)]) < 1e-5,
                         qPrintable(QStringLiteral("n=%1: %2").arg(n).arg(rec.inputs[0][size_t(n)])));
            }
    }

    // Output k of one buffer is added to input k of the next, when looped
    // back; the noise is the same in every run.
    void loopbackAndNoise()
    {
        TSignalSimulator sim(Pumped());
        TSimulatorSettings s = sim.Settings();
        s.Inputs[0].Wave = TSimWave::Off;
        s.Inputs[1].Wave = TSimWave::Off;
        // Input 1 plays nothing and does not loop back, so it should carry noise alone. Input 0
        // keeps its default loopback.
        s.Inputs[1].Loopback = false;
        sim.SetSettings(s);
        Recorder rec;
        sim.SetClient(&rec);
        QVERIFY(sim.Open() && sim.Start());
        // Set before the first pump, so the answer written during buffer 1 is added to input 0 of
        // buffer 2.
        rec.answer = 0.25f;
        QVERIFY(sim.Pump());
        // Copied because the second Pump clears the recorder's buffers.
        const std::vector<std::vector<float>> first = rec.inputs;
        QVERIFY(sim.Pump());
        double peak1 = 0.0;
        for (size_t i = 0; i < 1024; ++i) {
            QVERIFY(std::fabs(first[0][i]) <= 1e-4f); // noise only
            // Input 0 of the second buffer is the looped-back 0.25 plus noise, while input 1 stays
            // at noise level.
            QVERIFY(std::fabs(rec.inputs[0][i] - 0.25f) <= 1e-4f);
            QVERIFY(std::fabs(rec.inputs[1][i]) <= 1e-4f);
            peak1 = std::max(peak1, double(std::fabs(first[0][i])));
        }
        // Guards against the noise being silently off, which would also pass the bounds above.
        QVERIFY(peak1 > 1e-5); // there is noise

        TSignalSimulator again(Pumped());
        again.SetSettings(s);
        Recorder rec2;
        again.SetClient(&rec2);
        rec2.answer = 0.25f;
        QVERIFY(again.Open() && again.Start() && again.Pump());
        // A fresh simulator with the same settings gives the same first buffer on all inputs,
        // noise included, so the noise sequence repeats from run to run.
        QVERIFY(rec2.inputs == first);
    }

    // The first simulator lives in its own scope, so it is destroyed before the second one reads
    // the same file. SetSettings returns true once the file is written.
    void settingsSurviveRestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drivers.ini"));
        TSimulatorSettings s;
        {
            TSignalSimulator sim(Pumped(path));
            s = sim.Settings();
            s.BufferSize = 2048;
            s.NoiseDb = -100.0;
            s.Inputs[1] = {TSimWave::Triangle, 250.5, -20.0, -45.0, false};
            QVERIFY(sim.SetSettings(s));
        }
        TSignalSimulator again(Pumped(path));
        const TSimulatorSettings& t = again.Settings();
        QCOMPARE(t.BufferSize, 2048);
        QCOMPARE(t.NoiseDb, -100.0);
        QCOMPARE(int(t.Inputs[1].Wave), int(TSimWave::Triangle));
        QCOMPARE(t.Inputs[1].Frequency, 250.5);
        QCOMPARE(t.Inputs[1].LevelDb, -20.0);
        QCOMPARE(t.Inputs[1].PhaseDeg, -45.0);
        QCOMPARE(t.Inputs[1].Loopback, false);
        // Values that were not changed come back as their defaults.
        QCOMPARE(t.Inputs[0].Frequency, 1000.0);
        // A size read from the file at construction is in use at once, unlike a size changed later
        // (see bufferSizeChange).
        QCOMPARE(again.BufferSize(), 2048);
    }

    // The device under test in a loop-back: kept in the file, shown and
    // handed back by the panel (its OK keeps it), damaged values brought
    // into range.
    void deviceSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drivers.ini"));
        {
            TSignalSimulator sim(Pumped(path));
            TSimulatorSettings s = sim.Settings();
            // The fields in order are filter, corner, Q, 2nd and 3rd harmonic in percent, and
            // input, as the comparisons below confirm.
            s.Device = {TDeviceFilter::BandPass, 2500.0, 3.5, 0.5, 1.25, 0};
            QVERIFY(sim.SetSettings(s));
        }
        TSignalSimulator again(Pumped(path));
        const TSimulatedDeviceSettings& d = again.Settings().Device;
        QCOMPARE(int(d.Filter), int(TDeviceFilter::BandPass));
        QCOMPARE(d.CornerHz, 2500.0);
        QCOMPARE(d.Q, 3.5);
        QCOMPARE(d.Harmonic2Percent, 0.5);
        QCOMPARE(d.Harmonic3Percent, 1.25);
        QCOMPARE(d.Input, 0);
        // With no user input, Result() gives back exactly what the panel was filled with.
        TSimulatorPanel panel(again.Name(), again.Shape().InputNames, again.Settings());
        const TSimulatedDeviceSettings shown = panel.Result().Device;
        QCOMPARE(int(shown.Filter), int(TDeviceFilter::BandPass));
        QCOMPARE(shown.CornerHz, 2500.0);
        QCOMPARE(shown.Q, 3.5);
        QCOMPARE(shown.Harmonic3Percent, 1.25);
        QCOMPARE(shown.Input, 0);

        // The file is overwritten with an unknown filter name, a negative corner, a Q that is not
        // a number, a 3rd harmonic above the maximum and an input out of range. Each one is
        // brought back into range, as compared below.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[SignalSimulator]\nDevice\\Filter=notch\nDevice\\Corner=-3\nDevice\\Q=nan\n"
                "Device\\Harmonic3=250\nDevice\\Input=9\n");
        f.close();
        TSignalSimulator damaged(Pumped(path));
        const TSimulatedDeviceSettings& v = damaged.Settings().Device;
        QCOMPARE(int(v.Filter), int(TDeviceFilter::Off));
        QCOMPARE(v.CornerHz, DeviceCornerMinimum);
        QCOMPARE(v.Q, 1.0);
        QCOMPARE(v.Harmonic3Percent, DeviceHarmonicMaximum);
        QCOMPARE(v.Input, 1);
    }

    void damagedSettingsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drivers.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Every key is damaged in a different way, and a line of control bytes comes last. The
        // asserts show each value replaced independently: an out-of-range size by the default, an
        // unreadable noise by -80, an unknown wave by sine, NaN by 1000 Hz, and the level,
        // frequency and phase pinned to their limits (12 dB to 0, -5 Hz to the minimum, 1e9
        // degrees to 360).
        f.write("[SignalSimulator]\nBufferSize=99999\nNoise=loud\nInput1\\Wave=sawtooth\nInput1\\Frequency=nan\n"
                "Input1\\Level=12\nInput2\\Frequency=-5\nInput2\\Phase=1e9\n\x01\x02garbage\n");
        f.close();
        TSignalSimulator sim(Pumped(path));
        const TSimulatorSettings& s = sim.Settings();
        QCOMPARE(s.BufferSize, DriverBufferDefault);
        QCOMPARE(s.NoiseDb, -80.0);
        QCOMPARE(int(s.Inputs[0].Wave), int(TSimWave::Sine));
        QCOMPARE(s.Inputs[0].Frequency, 1000.0);
        QCOMPARE(s.Inputs[0].LevelDb, 0.0);
        QCOMPARE(s.Inputs[1].Frequency, SimFrequencyMinimum);
        QCOMPARE(s.Inputs[1].PhaseDeg, 360.0);
    }

    // A stored buffer size outside the sizes the panels offer (256 to 8192)
    // reads as the default 1024, for the simulator and the system drivers
    // alike: clamped to 256, every start would be refused as too short.
    void storedBufferSize_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("size");
        QTest::newRow("negative") << "-5" << 1024;
        QTest::newRow("zero") << "0" << 1024;
        QTest::newRow("just below") << "255" << 1024;
        QTest::newRow("smallest") << "256" << 256;
        QTest::newRow("short but allowed") << "512" << 512;
        QTest::newRow("largest") << "8192" << 8192;
        QTest::newRow("just above") << "8193" << 1024;
        QTest::newRow("no number") << "big" << 1024;
        QTest::newRow("none stored") << "" << 1024;
    }
    void storedBufferSize()
    {
        QFETCH(QString, stored);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drivers.ini"));
        // The same stored text goes under the simulator's key and under the system driver's key,
        // whose device name is percent-encoded. The "none stored" row writes nothing at all.
        const QString device = QStringLiteral("ALSA: Test Device");
        if (!stored.isEmpty()) {
            QSettings f(path, QSettings::IniFormat);
            f.setValue(QStringLiteral("SignalSimulator/BufferSize"), stored);
            f.setValue(QStringLiteral("Drivers/") + QString::fromLatin1(QUrl::toPercentEncoding(device))
                           + QStringLiteral("/BufferSize"),
                       stored);
        }
        TSignalSimulator sim(Pumped(path));
        QCOMPARE(sim.Settings().BufferSize, size);
        QVERIFY(sim.Open());
        QCOMPARE(sim.BufferSize(), size);
        const int alsa = 1; // RtAudio::LINUX_ALSA; nothing is opened
        // Reads the same file, so the simulator and the system driver are checked against one
        // stored value.
        TRtAudioDriver driver(alsa, "Test Device", device, path);
        QCOMPARE(driver.RequestedBufferSize(), size);
    }

    // Like a converter's, an input never delivers more than full scale,
    // whatever the level, the noise and the looped-back output add up to.
    void fullScale_data()
    {
        QTest::addColumn<int>("wave");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("noise");
        QTest::addColumn<float>("output");
        QTest::newRow("sine 0 dBFS, noise 0 dBFS") << int(TSimWave::Sine) << 0.0 << 0.0 << 0.0f;
        QTest::newRow("square 0 dBFS, noise -20 dBFS") << int(TSimWave::Square) << 0.0 << -20.0 << 0.0f;
        // For example, a -6 dBFS sine (≈0.501 peak) plus a looped-back 0.9 would peak near 1.4
        // without the limit.
        QTest::newRow("sine -6 dBFS, loopback 0.9") << int(TSimWave::Sine) << -6.0 << -80.0 << 0.9f;
        QTest::newRow("off, noise 0 dBFS, loopback -1") << int(TSimWave::Off) << 0.0 << 0.0 << -1.0f;
    }
    void fullScale()
    {
        QFETCH(int, wave);
        QFETCH(double, level);
        QFETCH(double, noise);
        QFETCH(float, output);
        TSignalSimulator sim(Pumped());
        TSimulatorSettings s = sim.Settings();
        s.NoiseDb = noise;
        for (TSimulatorInput& in : s.Inputs) {
            in.Wave = TSimWave(wave);
            in.LevelDb = level;
        }
        sim.SetSettings(s);
        Recorder rec;
        rec.answer = output;
        sim.SetClient(&rec);
        QVERIFY(sim.Open() && sim.Start());
        float peak = 0.0f;
        // Several buffers, so that outputs written in one buffer have come back on the later
        // inputs.
        for (int n = 0; n < 4; ++n) {
            QVERIFY(sim.Pump());
            for (const std::vector<float>& in : rec.inputs)
                for (float v : in)
                    peak = std::max(peak, std::fabs(v));
        }
        QVERIFY2(peak <= 1.0f, qPrintable(QString::number(double(peak), 'g', 9)));
        // Together with the check above, this shows the sum is limited at 1.0 rather than the
        // whole input being scaled down.
        QVERIFY(peak >= 0.99f); // full scale is reached, not scaled away
    }

    void unwritableSettingsFile()
    {
        QTemporaryDir dir;
        // A folder where the file should be: it cannot be written.
        const QString path = dir.filePath(QStringLiteral("drivers.ini"));
        // A directory at the file's path makes the write fail.
        QVERIFY(QDir().mkpath(path));
        TSignalSimulator sim(Pumped(path));
        TSimulatorSettings s = sim.Settings();
        s.BufferSize = 4096;
        // A failed write returns false, but the new settings still take effect in memory.
        QVERIFY(!sim.SetSettings(s));
        QCOMPARE(sim.Settings().BufferSize, 4096); // in use until the program ends
    }

    // The panel shows the settings and hands back what the user set; the
    // driver's ControlPanel keeps them.
    // Under the German texts no caption of the panel stays English, the
    // "Device under test" group's included.
    void germanPanel()
    {
        DialogRecorder dialogs;
        QVERIFY(LoadLanguageFile(QStringLiteral(DURADIR_SOURCE_LANGUAGE_FILE)));
        // The guard restores the texts even when a failed check leaves the function early, so
        // later tests see the default language.
        const auto reset = qScopeGuard([] { ResetLanguageTexts(); });
        QTemporaryDir dir;
        TSignalSimulator sim(Pumped(dir.filePath(QStringLiteral("drivers.ini"))));
        TSimulatorPanel panel(sim.Name(), sim.Shape().InputNames, sim.Settings());
        QStringList shown;
        for (const QLabel* l : panel.findChildren<QLabel*>())
            shown << l->text();
        for (const QGroupBox* g : panel.findChildren<QGroupBox*>())
            shown << g->title();
        for (int i = 0; i < panel.Device.cbFilter->count(); ++i)
            shown << panel.Device.cbFilter->itemText(i);
        // A panel where almost nothing was found would pass the English check vacuously; this
        // rules that out.
        QVERIFY(shown.size() > 15);
        for (const char* english :
             {"Device under test (in a loop-back)", "Off", "Low-pass (1st order)", "High-pass (1st order)",
              "Band-pass (2nd order)", "Between output and input:", "Filter:", "Corner / centre:", "Q (band-pass):",
              "2nd harmonic:", "3rd harmonic:", "Buffer size:", "Noise:", "Frequency:", "Level:"})
            QVERIFY2(!shown.contains(QString::fromLatin1(english)), english);
    }

    void controlPanel()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drivers.ini"));
        TSignalSimulator sim(Pumped(path));
        {
            // Scoped, so this panel is gone before ControlPanel opens its own modal one.
            TSimulatorPanel panel(sim.Name(), sim.Shape().InputNames, sim.Settings());
            QCOMPARE(panel.Inputs.size(), size_t(4));
            const TSimulatorSettings shown = panel.Result();
            QCOMPARE(shown.BufferSize, 1024);
            // Same defaults as shapeAndDefaults: input 2 at -12 dBFS and 90 degrees.
            QCOMPARE(shown.Inputs[1].LevelDb, -12.0);
            QCOMPARE(shown.Inputs[1].PhaseDeg, 90.0);
            QVERIFY(shown.Inputs[0].Loopback);
            // The arrows stay within 256 .. 8192.
            panel.edBufferSize->setValue(8192);
            panel.edBufferSize->stepUp();
            QCOMPARE(panel.edBufferSize->value(), 8192);
            panel.edBufferSize->setValue(256);
            panel.edBufferSize->stepDown();
            QCOMPARE(panel.edBufferSize->value(), 256);
        }
        bool seen = false;
        // A zero-delay timer fires inside the modal loop that ControlPanel runs. There
        // activeModalWidget() is the panel, and seen proves the timer found it.
        QTimer::singleShot(0, [&seen] {
            auto* panel = qobject_cast<TSimulatorPanel*>(QApplication::activeModalWidget());
            if (!panel)
                return;
            seen = true;
            panel->edBufferSize->setValue(512);
            // Index 1 of the wave list is the square, as the check after the dialog shows.
            panel->Inputs[0].cbWave->setCurrentIndex(1);
            panel->Inputs[0].edFrequency->setValue(440.0);
            panel->Inputs[1].cbLoopback->setChecked(false);
            panel->accept();
        });
        // Blocks until the timer accepts the panel, and then takes over its result.
        sim.ControlPanel(nullptr);
        QVERIFY(seen);
        QCOMPARE(sim.Settings().BufferSize, 512);
        QCOMPARE(int(sim.Settings().Inputs[0].Wave), int(TSimWave::Square));
        QCOMPARE(sim.Settings().Inputs[0].Frequency, 440.0);
        QVERIFY(!sim.Settings().Inputs[1].Loopback);
        // A new simulator on the same file sees 512, so accepting the panel also wrote the file.
        TSignalSimulator again(Pumped(path));
        QCOMPARE(again.Settings().BufferSize, 512);

        // Cancel changes nothing.
        QTimer::singleShot(0, [] {
            if (auto* panel = qobject_cast<TSimulatorPanel*>(QApplication::activeModalWidget())) {
                panel->edBufferSize->setValue(4096);
                panel->reject();
            }
        });
        sim.ControlPanel(nullptr);
        QCOMPARE(sim.Settings().BufferSize, 512);
    }

    // A size typed beyond the range is kept as typed and refused on OK with
    // the valid range; the panel stays open until the size is valid.
    void typedBufferSizeOutsideTheRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("taken"); // 0: refused
        QTest::newRow("100000") << "100000" << 0;
        QTest::newRow("8193") << "8193" << 0;
        QTest::newRow("255") << "255" << 0;
        QTest::newRow("8192") << "8192" << 8192;
        QTest::newRow("256") << "256" << 256;
    }
    void typedBufferSizeOutsideTheRange()
    {
        QFETCH(QString, typed);
        QFETCH(int, taken);
        DialogRecorder dialogs;
        TSignalSimulator sim(Pumped());
        TSimulatorPanel panel(sim.Name(), sim.Shape().InputNames, sim.Settings());
        panel.show();
        // The spin box's own line edit, so that keys go in as a user types them. After typing, the
        // text carries the " samples" suffix.
        QLineEdit* edit = panel.edBufferSize->findChild<QLineEdit*>();
        QVERIFY(edit);
        panel.edBufferSize->setFocus();
        // Selecting all first means the typed digits replace the current value instead of adding
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed + QStringLiteral(" samples"));
        // OK with the mouse: the box loses the focus first.
        auto* buttons = panel.findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        if (taken) {
            QVERIFY(dialogs.notices.isEmpty());
            QCOMPARE(panel.result(), int(QDialog::Accepted));
            QCOMPARE(panel.Result().BufferSize, taken);
            return;
        }
        // Exactly one notice, with the range and the number as typed.
        QCOMPARE(dialogs.notices.size(), 1);
        QCOMPARE(dialogs.notices[0].text,
                 QStringLiteral("The buffer size must lie between 256 and 8192 samples (%1 entered).").arg(typed));
        QVERIFY(panel.isVisible());
        QVERIFY(panel.result() != QDialog::Accepted);
        // The out-of-range text is not clamped or replaced, so the user can see what was refused.
        QCOMPARE(edit->text(), typed + QStringLiteral(" samples"));
    }

    // A new buffer size while streaming asks for a reset; while stopped it
    // waits for the next opening.
    void bufferSizeChange()
    {
        // Opened but not started. A size change now requests no reset and takes effect only at the
        // next Open. Once streaming, a change requests exactly one reset.
        TSignalSimulator sim(Pumped());
        Recorder rec;
        sim.SetClient(&rec);
        QVERIFY(sim.Open());
        TSimulatorSettings s = sim.Settings();
        s.BufferSize = 2048;
        sim.SetSettings(s);
        QCOMPARE(rec.resets, 0);
        QCOMPARE(sim.BufferSize(), 1024);
        QVERIFY(sim.Open());
        QCOMPARE(sim.BufferSize(), 2048);
        QVERIFY(sim.Start());
        s.BufferSize = 4096;
        sim.SetSettings(s);
        QCOMPARE(rec.resets, 1);
    }

    // Pump delivers nothing before streaming starts. A simulator whose shape keeps its default
    // threading also refuses Pump while streaming, and Close stops it.
    void pumpOnlyWithoutThread()
    {
        TSignalSimulator pumped(Pumped());
        QVERIFY(!pumped.Pump()); // not streaming
        TSimulatorShape threaded;
        TSignalSimulator sim(threaded);
        QVERIFY(sim.Open() && sim.Start());
        QVERIFY(!sim.Pump());
        sim.Close();
        QVERIFY(!sim.Running());
    }

    // The host: driver list, the error of a driver that cannot be opened,
    // -1000 with no driver loaded, the channel names, and a device that goes
    // away while streaming.
    void host()
    {
        TDriverList drivers;
        TSimulatorShape wide = Pumped();
        wide.Name = QStringLiteral("Wide");
        // The first name is longer than 32 characters, so the channel info comes back cut to 32.
        // Index 2 lies past the two names and gives an empty string.
        wide.InputNames = QStringList{QStringLiteral("An input with a name much longer than thirty-two characters"),
                                      QStringLiteral("B")};
        drivers.push_back(std::make_unique<TSignalSimulator>(wide));
        drivers.push_back(std::make_unique<TSignalSimulator>(Pumped()));
        auto* sim = static_cast<TSignalSimulator*>(drivers[1].get());
        TASIOHost host(std::move(drivers));
        QCOMPARE(host.DriverList(), QStringList({QStringLiteral("Wide"), QStringLiteral("Signal Simulator")}));
        // With no driver selected and opened, CanSampleRate answers -1000. Once opened it gives 0
        // for a rate the driver takes and 1 for one it refuses.
        QCOMPARE(host.CanSampleRate(44100.0), -1000);
        try {
            host.OpenDriver();
            QFAIL("opened with no driver selected");
        } catch (const TASIOError& e) {
            // The message is a fixed first line followed by the reason. LastError (see below)
            // holds only the reason.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Audio device failed!\nNo audio driver is selected."));
        }
        host.SetDriverIndex(0);
        host.OpenDriver();
        QCOMPARE(host.GetInputChannelInfo(0).size(), 32);
        QCOMPARE(host.GetInputChannelInfo(2), QString());
        QCOMPARE(host.CanSampleRate(48000.0), 0);
        QCOMPARE(host.CanSampleRate(22050.0), 1);
        // Changing the index closes the open driver, so the next query gets -1000 again until
        // OpenDriver.
        host.SetDriverIndex(1); // closes the first
        QCOMPARE(host.CanSampleRate(48000.0), -1000);

        int lost = 0;
        host.OnStreamLost = [&lost] { ++lost; };
        host.OpenDriver();
        host.SetActive(true);
        QVERIFY(host.Active());
        sim->SimulateDeviceLoss();
        // QTRY polls while running the event loop, since the loss may be reported after
        // SimulateDeviceLoss returns.
        QTRY_COMPARE(lost, 1);
        QVERIFY(!host.Active());
        QVERIFY(!host.DriverOpen());
        QVERIFY(!host.DriverAvailable());
        try {
            host.OpenDriver();
            QFAIL("a gone device opened");
        } catch (const TASIOError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Audio device failed!\nThe simulated device is unplugged."));
        }
        QCOMPARE(host.LastError(), QStringLiteral("The simulated device is unplugged."));
        // Once the device is back it is reported as available and opens and streams again.
        sim->SimulateDeviceReturn();
        QVERIFY(host.DriverAvailable());
        host.OpenDriver();
        host.SetActive(true);
        QVERIFY(host.Active());
    }
};

DURADIR_TEST_MAIN(TestSimulator)
#include "tst_simulator.moc"

#pragma once
// The built-in "Signal Simulator" driver: a test signal on each input, plus
// (loopback) what the program wrote to the output of the same number one
// buffer earlier, and a little deterministic noise; like a converter's, every
// sample it delivers stays within full scale. It runs on its own thread
// paced by an absolute clock (one buffer per buffer period, no drift), or,
// for tests, without a thread: Pump hands over buffers one by one.

#include "acquisition/audiodriver.h"
#include "acquisition/simulateddevice.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Noise: white noise whose peaks reach the level (frequency and phase do
// not count).
enum class TSimWave { Sine, Square, Triangle, Off, Noise };

struct TSimulatorInput {
    TSimWave Wave = TSimWave::Sine;
    double Frequency = 1000.0; // Hz
    double LevelDb = -6.0;     // peak level, dB below full scale
    double PhaseDeg = 0.0;     // phase at the start of the stream
    bool Loopback = true;      // add the output of the same number
};

struct TSimulatorSettings {
    int BufferSize = DriverBufferDefault;
    double NoiseDb = -80.0; // peak level of the noise; NoiseOff and below: none
    std::vector<TSimulatorInput> Inputs;
    // The device under test in one input's loop-back (simulateddevice.h).
    TSimulatedDeviceSettings Device;
};

// Limits of the settings (the panel offers the same).
inline constexpr double SimFrequencyMinimum = 1.0;
inline constexpr double SimFrequencyMaximum = 96000.0;
inline constexpr double SimLevelMinimum = -120.0;
inline constexpr double SimNoiseOff = -140.0;

// What the simulator is: its name, inputs, outputs and rates. The defaults
// are the program's simulator; tests make others.
struct TSimulatorShape {
    QString Name = QStringLiteral("Signal Simulator");
    QStringList InputNames{QStringLiteral("Sim In 1"), QStringLiteral("Sim In 2"), QStringLiteral("Sim In 3"),
                           QStringLiteral("Sim In 4")};
    int OutputCount = 4;
    std::vector<double> Rates{44100.0, 48000.0, 96000.0, 192000.0};
    bool Threaded = true;
    // Where the settings are kept (QSettings INI file, group "SignalSimulator");
    // empty: they are not kept.
    QString SettingsPath;
};

// The defaults for a number of inputs: input 1 a 1 kHz sine at -6 dBFS,
// input 2 the same frequency at -12 dBFS shifted by 90 degrees, input 3 a
// 100 Hz square at -20 dBFS, input 4 noise at -40 dBFS, further inputs off;
// loopback on; noise at -80 dBFS.
TSimulatorSettings DefaultSimulatorSettings(int inputCount);

// Brings every value into its range (a value that is no number takes the
// default; a buffer size outside the panel's sizes takes the default 1024);
// the input list gets the given length.
TSimulatorSettings ValidSimulatorSettings(TSimulatorSettings s, int inputCount);

class TSignalSimulator final : public TAudioDriver {
public:
    explicit TSignalSimulator(TSimulatorShape shape = {});
    ~TSignalSimulator() override;
    TSignalSimulator(const TSignalSimulator&) = delete;
    TSignalSimulator& operator=(const TSignalSimulator&) = delete;

    QString Name() const override { return shape_.Name; }
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    int InputCount() const override { return static_cast<int>(shape_.InputNames.size()); }
    int OutputCount() const override { return shape_.OutputCount; }
    QString InputName(int index) const override;
    int BufferSize() const override;
    int BufferMinimum() const override { return DriverBufferMinimum; }
    int BufferMaximum() const override { return DriverBufferMaximum; }
    bool CanSampleRate(double rate) const override;
    std::vector<double> SampleRates() const override { return shape_.Rates; }
    double SampleRate() const override { return rate_; }
    bool SetSampleRate(double rate) override;
    bool Start() override;
    void Stop() override;
    bool Running() const override { return running_; }
    bool StreamLost() override;
    bool Available() override { return !gone_.load(std::memory_order_acquire); }
    void ControlPanel(QWidget* parent) override;

    const TSimulatorShape& Shape() const { return shape_; }
    const TSimulatorSettings& Settings() const { return settings_; }
    // Takes the settings (brought into range) and keeps them in the settings
    // file. A new buffer size while streaming asks the host to open the
    // driver anew; the signals take effect at the next start. False when the
    // file could not be written.
    bool SetSettings(const TSimulatorSettings& settings);

    // Tests, without a thread: hands over count buffers at once. False when
    // not streaming or when the simulator runs its own thread.
    bool Pump(int count = 1);
    // What input k delivered and what the program wrote to output k in the
    // last buffer (nullptr outside the channels or while closed); BufferSize
    // samples each. Not while the simulator's own thread runs.
    const float* LastInput(int k) const;
    const float* LastOutput(int k) const;
    // The device goes away (streaming stops, opening fails) and comes back.
    void SimulateDeviceLoss() { gone_.store(true, std::memory_order_release); }
    void SimulateDeviceReturn() { gone_.store(false, std::memory_order_release); }

private:
    void LoadSettings();
    bool SaveSettings() const;
    void Produce() noexcept;
    void Run();
    void StopThread();

    TSimulatorShape shape_;
    TSimulatorSettings settings_;
    double rate_;
    bool open_ = false;
    bool running_ = false;
    std::atomic<bool> gone_{false};

    // The stream, made at Open and Start; touched by one thread at a time.
    int frames_ = 0;
    TSimulatorSettings stream_;
    std::vector<float> in_, out_;
    std::vector<const float*> inPtr_;
    std::vector<float*> outPtr_;
    std::vector<double> phase_;
    std::vector<std::uint32_t> noise_;
    TSimulatedDevice device_;
    std::vector<float> deviceOut_;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

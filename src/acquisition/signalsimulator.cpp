/*
 * Runs the simulated audio driver. Settings are brought into range, loaded from and saved to an
 * INI file, and copied into the stream at Start. Open sizes the channel buffers. Start seeds each
 * input's phase and noise state and, when threaded, launches Run, which calls Produce once per
 * buffer period against an absolute schedule. Produce fills every input from its wave, the noise
 * floor and the previous buffer's output of the same number (through the simulated device on one
 * input), then clears the outputs and hands both to the client; mutex_ and stop_ serve only the
 * pacing thread.
 */
#include "acquisition/signalsimulator.h"

#include "acquisition/driverpanels.h"
#include "core/notices.h"

#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// Index k is zero-based: input 0 keeps the struct defaults (1 kHz sine at -6 dB, loopback on), 1
// becomes a sine shifted by 90 degrees at -12 dB, 2 a 100 Hz square, 3 noise, and every later
// input is off.
TSimulatorInput DefaultInput(int k)
{
    TSimulatorInput in;
    if (k == 1) {
        in.LevelDb = -12.0;
        in.PhaseDeg = 90.0;
    } else if (k == 2) {
        in.Wave = TSimWave::Square;
        in.Frequency = 100.0;
        in.LevelDb = -20.0;
    } else if (k == 3) {
        in.Wave = TSimWave::Noise;
        in.LevelDb = -40.0;
    } else if (k > 3) {
        in.Wave = TSimWave::Off;
    }
    return in;
}

const char* WaveKey(TSimWave w)
{
    switch (w) {
    case TSimWave::Sine: return "sine";
    case TSimWave::Square: return "square";
    case TSimWave::Triangle: return "triangle";
    case TSimWave::Noise: return "noise";
    case TSimWave::Off: break;
    }
    return "off";
}

// Non-finite values are replaced before clamping, because std::clamp returns a NaN unchanged:
// every comparison with it is false.
double Finite(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

const char* const DeviceGone = "The simulated device is unplugged.";

// Peak amplitude of a level in dB below full scale.
double Amplitude(double db)
{
    // Example: -6 dB gives 10^(-0.3), about 0.501; 0 dB gives 1.
    return std::pow(10.0, db / 20.0);
}

} // namespace

TSimulatorSettings DefaultSimulatorSettings(int inputCount)
{
    TSimulatorSettings s;
    for (int k = 0; k < inputCount; ++k)
        s.Inputs.push_back(DefaultInput(k));
    return s;
}

TSimulatorSettings ValidSimulatorSettings(TSimulatorSettings s, int inputCount)
{
    const TSimulatorSettings d = DefaultSimulatorSettings(inputCount);
    s.BufferSize = AllowedBufferSize(s.BufferSize);
    // A NaN noise level takes the default of -80 dB; the result lies between SimNoiseOff and 0 dB.
    s.NoiseDb = std::clamp(Finite(s.NoiseDb, d.NoiseDb), SimNoiseOff, 0.0);
    // given counts the entries the caller supplied, so only entries added by the resize below get
    // the per-channel defaults; the caller's entries keep their values and are only clamped.
    const size_t given = s.Inputs.size();
    // A negative inputCount gives an empty list instead of a huge size_t.
    s.Inputs.resize(static_cast<size_t>(std::max(inputCount, 0)));
    for (int k = 0; k < inputCount; ++k) {
        TSimulatorInput& in = s.Inputs[static_cast<size_t>(k)];
        if (static_cast<size_t>(k) >= given)
            in = DefaultInput(k);
        // Fallbacks for non-numbers: 1000 Hz, -6 dB and 0 degrees, the struct defaults.
        in.Frequency = std::clamp(Finite(in.Frequency, 1000.0), SimFrequencyMinimum, SimFrequencyMaximum);
        in.LevelDb = std::clamp(Finite(in.LevelDb, -6.0), SimLevelMinimum, 0.0);
        in.PhaseDeg = std::clamp(Finite(in.PhaseDeg, 0.0), -360.0, 360.0);
    }
    // The device's input is pulled into the channels this driver has.
    s.Device = ValidDeviceSettings(s.Device, inputCount);
    return s;
}

// The first offered rate becomes the starting rate, or 44100 Hz when the shape offers none; the
// settings file then overrides the defaults.
TSignalSimulator::TSignalSimulator(TSimulatorShape shape)
    : shape_(std::move(shape))
    , settings_(DefaultSimulatorSettings(static_cast<int>(shape_.InputNames.size())))
    , rate_(shape_.Rates.empty() ? 44100.0 : shape_.Rates.front())
{
    // Open multiplies buffer sizes by OutputCount, so a negative count from a test shape must not
    // reach it.
    shape_.OutputCount = std::max(shape_.OutputCount, 0);
    LoadSettings();
}

TSignalSimulator::~TSignalSimulator()
{
    Close();
}

QString TSignalSimulator::InputName(int index) const
{
    return index >= 0 && index < shape_.InputNames.size() ? shape_.InputNames[index] : QString();
}

int TSignalSimulator::BufferSize() const
{
    // While open, the size Open took holds even if the settings have changed since.
    return open_ ? frames_ : settings_.BufferSize;
}

bool TSignalSimulator::CanSampleRate(double rate) const
{
    // Rates match within half a hertz, so 44099.9 is accepted as 44100; rate_ then keeps the value
    // as given.
    return std::any_of(shape_.Rates.begin(), shape_.Rates.end(),
                       [rate](double r) { return std::fabs(r - rate) < 0.5; });
}

bool TSignalSimulator::SetSampleRate(double rate)
{
    if (!CanSampleRate(rate))
        return false;
    // Run computes its buffer period from rate_ only when it starts, so a running thread is
    // restarted to pick up the new rate; without a thread Produce reads rate_ on every call.
    const bool restart = running_ && shape_.Threaded;
    if (restart)
        StopThread();
    rate_ = rate;
    if (restart) {
        stop_ = false;
        thread_ = std::thread(&TSignalSimulator::Run, this);
    }
    return true;
}

bool TSignalSimulator::Open()
{
    // Closing first stops any stream and drops the buffers, so Open always starts from a stopped
    // state.
    Close();
    error_.clear();
    if (gone_.load(std::memory_order_acquire)) {
        error_ = QString::fromLatin1(DeviceGone);
        return false;
    }
    // frames_ fixes the buffer size for the whole stream; a later SetSettings changes only
    // settings_.
    frames_ = settings_.BufferSize;
    const size_t n = static_cast<size_t>(frames_);
    // Each buffer holds its channels one after another, frames samples each: with 1024 frames,
    // channel 2 starts at sample 2048.
    in_.assign(n * static_cast<size_t>(InputCount()), 0.0f);
    out_.assign(n * static_cast<size_t>(OutputCount()), 0.0f);
    deviceOut_.assign(n, 0.0f);
    inPtr_.clear();
    outPtr_.clear();
    // The pointers are rebuilt after assign, which may have moved the storage; they give the
    // client one pointer per channel.
    for (int k = 0; k < InputCount(); ++k)
        inPtr_.push_back(in_.data() + n * static_cast<size_t>(k));
    for (int k = 0; k < OutputCount(); ++k)
        outPtr_.push_back(out_.data() + n * static_cast<size_t>(k));
    open_ = true;
    return true;
}

void TSignalSimulator::Close()
{
    Stop();
    open_ = false;
    frames_ = 0;
    in_.clear();
    out_.clear();
    inPtr_.clear();
    outPtr_.clear();
}

bool TSignalSimulator::Start()
{
    if (!open_ || gone_.load(std::memory_order_acquire)) {
        error_ = QString::fromLatin1(open_ ? DeviceGone : "The simulator is not open.");
        return false;
    }
    if (running_)
        return true;
    // A copy for the stream: SetSettings while streaming changes settings_ only, so the signals
    // change at the next Start.
    stream_ = settings_;
    phase_.assign(stream_.Inputs.size(), 0.0);
    noise_.assign(stream_.Inputs.size(), 0u);
    for (size_t k = 0; k < stream_.Inputs.size(); ++k) {
        // PhaseDeg lies in -360..360, so adding a full turn before fmod keeps the start phase in
        // [0, 2π): -90 degrees gives -π/2 + 2π = 3π/2, and 360 degrees gives 0.
        phase_[k] = std::fmod(stream_.Inputs[k].PhaseDeg / 360.0 * TwoPi + TwoPi, TwoPi);
        // Each channel gets its own seed, and the same seed at every Start, so the noise repeats
        // from stream to stream but differs between inputs.
        noise_[k] = 0x9E3779B9u * static_cast<std::uint32_t>(k + 1);
    }
    // Cleared so that the first buffer's loopback adds silence, not what the previous stream left.
    std::fill(out_.begin(), out_.end(), 0.0f);
    device_.SetSettings(stream_.Device);
    device_.Reset();
    running_ = true;
    if (shape_.Threaded) {
        stop_ = false;
        thread_ = std::thread(&TSignalSimulator::Run, this);
    }
    return true;
}

void TSignalSimulator::Stop()
{
    if (!running_)
        return;
    StopThread();
    running_ = false;
}

bool TSignalSimulator::StreamLost()
{
    // Loss is reported only for a running stream; when stopped, Open and Start report it instead.
    if (!running_ || !gone_.load(std::memory_order_acquire))
        return false;
    error_ = QString::fromLatin1(DeviceGone);
    return true;
}

void TSignalSimulator::StopThread()
{
    if (!thread_.joinable())
        return;
    {
        // stop_ is set under the mutex so the change cannot fall between Run's check of the
        // predicate and its wait, where the notification would be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Joined before returning, so Produce has finished before Close clears the buffers it writes.
    thread_.join();
}

void TSignalSimulator::Run()
{
    using Clock = std::chrono::steady_clock;
    // The period is fixed for this thread's life: 1024 frames at 48000 Hz give about 21.3 ms.
    const std::chrono::duration<double> period(static_cast<double>(frames_) / rate_);
    Clock::time_point start = Clock::now();
    std::uint64_t n = 0;
    // The lock is held while waiting and released around Produce, so StopThread can set stop_
    // while a buffer is being made.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // Deadlines from one start point: no drift however long it runs.
        const auto deadline = start + std::chrono::duration_cast<Clock::duration>(period * static_cast<double>(n + 1));
        // wait_until returns true only once stop_ is set; a timeout returns false, and a buffer is
        // produced.
        if (wake_.wait_until(lock, deadline, [this] { return stop_; }))
            break;
        lock.unlock();
        // While the device is gone, buffers are skipped but the schedule keeps advancing, so no
        // burst follows its return.
        if (!gone_.load(std::memory_order_acquire))
            Produce();
        lock.lock();
        ++n;
        // Far behind (the machine was suspended): start the clock anew
        // instead of delivering a burst of buffers.
        if (Clock::now() - deadline > period * 8.0) {
            start = Clock::now();
            n = 0;
        }
    }
}

bool TSignalSimulator::Pump(int count)
{
    // Only an unthreaded, running simulator is pumped, so Produce never runs on two threads at
    // once.
    if (!running_ || shape_.Threaded)
        return false;
    // A device loss ends the pumping early, yet the call still returns true.
    for (int i = 0; i < count && !gone_.load(std::memory_order_acquire); ++i)
        Produce();
    return true;
}

const float* TSignalSimulator::LastInput(int k) const
{
    if (!open_ || k < 0 || k >= InputCount())
        return nullptr;
    return in_.data() + static_cast<size_t>(frames_) * static_cast<size_t>(k);
}

const float* TSignalSimulator::LastOutput(int k) const
{
    if (!open_ || k < 0 || k >= OutputCount())
        return nullptr;
    return out_.data() + static_cast<size_t>(frames_) * static_cast<size_t>(k);
}

void TSignalSimulator::Produce() noexcept
{
    const int frames = frames_;
    const int nIn = InputCount();
    const int nOut = OutputCount();
    // Noise at exactly SimNoiseOff, the lower bound of the clamp, means none; anything above
    // becomes a peak amplitude.
    const double noiseAmp = stream_.NoiseDb > SimNoiseOff ? Amplitude(stream_.NoiseDb) : 0.0;
    for (int k = 0; k < nIn; ++k) {
        const TSimulatorInput& sig = stream_.Inputs[static_cast<size_t>(k)];
        float* dst = in_.data() + static_cast<size_t>(frames) * static_cast<size_t>(k);
        // Output k still holds what the client wrote in the previous call, because out_ is cleared
        // only after the inputs are made. An input without an output of its number gets no
        // loopback.
        const float* loop =
            (sig.Loopback && k < nOut) ? out_.data() + static_cast<size_t>(frames) * static_cast<size_t>(k) : nullptr;
        // Only the chosen input's loopback passes through the device, and only when the device
        // changes something; deviceOut_ then holds the result.
        if (loop && k == stream_.Device.Input && stream_.Device.Active()) {
            device_.Process(loop, deviceOut_.data(), frames, rate_);
            loop = deviceOut_.data();
        }
        // Off gives amplitude zero, leaving only the noise floor and the loopback on that input.
        const double amp = sig.Wave == TSimWave::Off ? 0.0 : Amplitude(sig.LevelDb);
        // Phase step per sample: 1000 Hz at 48000 Hz gives 2π/48, about 0.131 rad.
        const double step = TwoPi * sig.Frequency / rate_;
        // Phase and seed come from the per-channel state and are stored back after the loop, so
        // each buffer continues where the previous one ended.
        double ph = phase_[static_cast<size_t>(k)];
        std::uint32_t seed = noise_[static_cast<size_t>(k)];
        for (int i = 0; i < frames; ++i) {
            double v = 0.0;
            switch (sig.Wave) {
            case TSimWave::Sine: v = std::sin(ph); break;
            // The square is +1 for the first half turn and -1 for the second.
            case TSimWave::Square: v = ph < std::numbers::pi ? 1.0 : -1.0; break;
            case TSimWave::Triangle: {
                // In phase with the sine: 0 at phase 0, +1 at a quarter turn.
                const double t = std::fmod(ph / TwoPi + 0.25, 1.0);
                // t runs over [0, 1): at ph = 0, t = 0.25 and v = 0; at a quarter turn, t = 0.5
                // and v = 1; at three quarters, t = 0 and v = -1.
                v = 1.0 - 4.0 * std::fabs(t - 0.5);
                break;
            }
            case TSimWave::Noise:
                // A noise wave advances the seed here and once more below for the noise floor, so
                // the wave and the floor take different draws.
                seed = seed * 1664525u + 1013904223u;
                // seed >> 8 lies in [0, 2^24); divided by 2^23, less 1, it lies in [-1, 1).
                v = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
                break;
            case TSimWave::Off: break;
            }
            v *= amp;
            // The seed advances on every sample, even when noiseAmp is zero.
            seed = seed * 1664525u + 1013904223u;
            v += (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * noiseAmp;
            if (loop)
                v += loop[i];
            // An input cannot deliver more than full scale.
            dst[i] = static_cast<float>(std::clamp(v, -1.0, 1.0));
            ph += step;
            // fmod also handles a step larger than a full turn, which 96 kHz at a 44.1 kHz rate
            // gives.
            if (ph >= TwoPi)
                ph = std::fmod(ph, TwoPi);
        }
        phase_[static_cast<size_t>(k)] = ph;
        noise_[static_cast<size_t>(k)] = seed;
    }
    // The program writes every output; what it leaves stays silent.
    std::fill(out_.begin(), out_.end(), 0.0f);
    // Without a client the inputs are still made and the outputs stay silent, so the next loopback
    // adds nothing.
    if (client_) {
        TASIOBufferSwitch b;
        b.Inputs = inPtr_.data();
        b.InputCount = nIn;
        b.Outputs = outPtr_.data();
        b.OutputCount = nOut;
        b.Frames = frames;
        client_->DriverBuffer(b);
    }
}

bool TSignalSimulator::SetSettings(const TSimulatorSettings& settings)
{
    // Validated against the driver's own input count, so the list always matches the channels.
    settings_ = ValidSimulatorSettings(settings, InputCount());
    const bool saved = SaveSettings();
    // A new buffer size cannot apply to buffers already open, so the host is asked to reopen;
    // other changes wait in settings_ until the next Start copies them.
    if (running_ && frames_ != settings_.BufferSize && client_)
        client_->DriverResetRequest();
    return saved;
}

void TSignalSimulator::ControlPanel(QWidget* parent)
{
    TDriverPanels* panels = DriverPanels();
    if (!panels)
        return;
    const std::optional<TSimulatorSettings> chosen =
        panels->SimulatorPanel(shape_.Name, shape_.InputNames, settings_, parent);
    // No value means the panel was cancelled; the settings stay as they are.
    if (!chosen)
        return;
    if (!SetSettings(*chosen))
        MessageDlg(QStringLiteral("The simulator settings could not be saved to %1.").arg(shape_.SettingsPath),
                   TMsgDlgType::Warning, mbOK);
}

void TSignalSimulator::LoadSettings()
{
    if (shape_.SettingsPath.isEmpty())
        return;
    QSettings f(shape_.SettingsPath, QSettings::IniFormat);
    f.beginGroup(QStringLiteral("SignalSimulator"));
    // Starting from the current settings means a missing or unreadable key keeps its default.
    TSimulatorSettings s = settings_;
    bool ok = false;
    const int size = f.value(QStringLiteral("BufferSize")).toInt(&ok);
    if (ok)
        s.BufferSize = size;
    const double noise = f.value(QStringLiteral("Noise")).toDouble(&ok);
    if (ok)
        s.NoiseDb = noise;
    for (size_t k = 0; k < s.Inputs.size(); ++k) {
        TSimulatorInput& in = s.Inputs[k];
        f.beginGroup(QStringLiteral("Input%1").arg(k + 1));
        const QString wave = f.value(QStringLiteral("Wave")).toString();
        // An unknown or missing wave name leaves the wave unchanged.
        for (TSimWave w : {TSimWave::Sine, TSimWave::Square, TSimWave::Triangle, TSimWave::Off, TSimWave::Noise})
            if (wave == QLatin1String(WaveKey(w)))
                in.Wave = w;
        if (const double v = f.value(QStringLiteral("Frequency")).toDouble(&ok); ok)
            in.Frequency = v;
        if (const double v = f.value(QStringLiteral("Level")).toDouble(&ok); ok)
            in.LevelDb = v;
        if (const double v = f.value(QStringLiteral("Phase")).toDouble(&ok); ok)
            in.PhaseDeg = v;
        // Read only when present, because toBool on a missing key gives false and would switch
        // loopback off.
        if (f.contains(QStringLiteral("Loopback")))
            in.Loopback = f.value(QStringLiteral("Loopback")).toBool();
        f.endGroup();
    }
    f.beginGroup(QStringLiteral("Device"));
    TSimulatedDeviceSettings& dev = s.Device;
    if (f.contains(QStringLiteral("Filter")))
        dev.Filter = DeviceFilterFromKey(f.value(QStringLiteral("Filter")).toString().toLatin1().constData());
    if (const double v = f.value(QStringLiteral("Corner")).toDouble(&ok); ok)
        dev.CornerHz = v;
    if (const double v = f.value(QStringLiteral("Q")).toDouble(&ok); ok)
        dev.Q = v;
    if (const double v = f.value(QStringLiteral("Harmonic2")).toDouble(&ok); ok)
        dev.Harmonic2Percent = v;
    if (const double v = f.value(QStringLiteral("Harmonic3")).toDouble(&ok); ok)
        dev.Harmonic3Percent = v;
    // The file numbers inputs from 1, the settings from 0.
    if (const int v = f.value(QStringLiteral("Input")).toInt(&ok); ok)
        dev.Input = v - 1;
    f.endGroup();
    settings_ = ValidSimulatorSettings(s, InputCount());
}

bool TSignalSimulator::SaveSettings() const
{
    // Without a path nothing is kept, and that counts as success.
    if (shape_.SettingsPath.isEmpty())
        return true;
    QSettings f(shape_.SettingsPath, QSettings::IniFormat);
    f.beginGroup(QStringLiteral("SignalSimulator"));
    f.setValue(QStringLiteral("BufferSize"), settings_.BufferSize);
    f.setValue(QStringLiteral("Noise"), settings_.NoiseDb);
    for (size_t k = 0; k < settings_.Inputs.size(); ++k) {
        const TSimulatorInput& in = settings_.Inputs[k];
        f.beginGroup(QStringLiteral("Input%1").arg(k + 1));
        f.setValue(QStringLiteral("Wave"), QString::fromLatin1(WaveKey(in.Wave)));
        f.setValue(QStringLiteral("Frequency"), in.Frequency);
        f.setValue(QStringLiteral("Level"), in.LevelDb);
        f.setValue(QStringLiteral("Phase"), in.PhaseDeg);
        f.setValue(QStringLiteral("Loopback"), in.Loopback);
        f.endGroup();
    }
    f.beginGroup(QStringLiteral("Device"));
    f.setValue(QStringLiteral("Filter"), QString::fromLatin1(DeviceFilterKey(settings_.Device.Filter)));
    f.setValue(QStringLiteral("Corner"), settings_.Device.CornerHz);
    f.setValue(QStringLiteral("Q"), settings_.Device.Q);
    f.setValue(QStringLiteral("Harmonic2"), settings_.Device.Harmonic2Percent);
    f.setValue(QStringLiteral("Harmonic3"), settings_.Device.Harmonic3Percent);
    f.setValue(QStringLiteral("Input"), settings_.Device.Input + 1);
    f.endGroup();
    f.endGroup();
    // Synced before the status is read, so a failed write is reported now rather than later.
    f.sync();
    return f.status() == QSettings::NoError;
}

#include "scopeengine.h"

#include "analysis/Oversampling.h"
#include "core/localenum.h"
#include "core/rounding.h"
#include "core/uitext.h"
#include "scope/timebase.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The generator display read as a whole number of hertz, when it holds one.
std::optional<float> WholeFrequency(const QString& text)
{
    bool ok = false;
    const int f = text.trimmed().toInt(&ok, 10);
    if (!ok || f <= 0)
        return std::nullopt;
    return static_cast<float>(f);
}

} // namespace

int TScopeEngine::RatePosition(double rate)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(SampleRates[i] - rate) < 0.5)
            return i;
    return -1;
}

TScopeEngine::TScopeEngine(TDriverList drivers, TProgramState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
    setObjectName(QStringLiteral("ScopeEngine"));
    asiohost = std::make_unique<TASIOHost>(std::move(drivers));
    asiohost->OnBufferSwitch32 = [this](TASIOHost& sender, const TASIOBufferSwitch& buffers) {
        AsioHostBufferSwitch32(sender, buffers);
    };
    asiohost->OnStreamLost = [this] { AudioDeviceLost(); };
    asiohost->OnDriverListReady = [this] { emit DriverListReady(); };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(RefreshStandardMs);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TScopeEngine::Timer1Timer);
    wakeTimer1_ = std::make_unique<TCrossThreadWakeUp>([this] { Timer1->start(); });
    // Looks for a finished capture only when one is due.
    wakeTimer1_->SetListening(false);
    Capture.SetWakeUp(wakeTimer1_.get());

    TimerParameter = new QTimer(this);
    TimerParameter->setObjectName(QStringLiteral("TimerParameter"));
    TimerParameter->setInterval(250);
    connect(TimerParameter, &QTimer::timeout, this, &TScopeEngine::TimerParameterTimer);

    TimerDeviceRetry = new QTimer(this);
    TimerDeviceRetry->setObjectName(QStringLiteral("TimerDeviceRetry"));
    TimerDeviceRetry->setSingleShot(true);
    TimerDeviceRetry->setInterval(DeviceRetryFirstMs);
    connect(TimerDeviceRetry, &QTimer::timeout, this, &TScopeEngine::TimerDeviceRetryTimer);

    TimerLive = new QTimer(this);
    TimerLive->setObjectName(QStringLiteral("TimerLive"));
    TimerLive->setTimerType(Qt::PreciseTimer);
    TimerLive->setInterval(LiveIntervalMs);
    connect(TimerLive, &QTimer::timeout, this, &TScopeEngine::TimerLiveTimer);
}

TScopeEngine::~TScopeEngine()
{
    // The driver stops before anything it touches goes.
    asiohost->SetActive(false);
    asiohost->CloseDriver();
    Capture.SetWakeUp(nullptr);
}

// ---------------------------------------------------------------- settings

void TScopeEngine::SetSettings(const TScopeSettings& settings)
{
    // Choosing "Single" arms it; leaving it lets the captures run again.
    if (settings.Trigger.Mode != settings_.Trigger.Mode)
        singleHeld_ = false;
    const bool rerouted = !(settings.Routing == settings_.Routing);
    const bool hiResToggled = settings.Timebase.HiRes != settings_.Timebase.HiRes;
    const bool wasLive = LiveMode();
    settings_ = settings;
    settings_.Trigger.Channel = settings.Trigger.Channel == 1 ? 1 : 0;
    if (rerouted && asiohost->Active())
        ApplyRouting();
    // Hi-Res needs longer captures at the fast timebases: the next capture
    // is sized for it at once, not at the next change of the timebase.
    if (hiResToggled && asiohost->Active())
        TimerParameterTimer();
    Timer1->setInterval(CycleIntervalMs());
    ApplyRefreshMode(wasLive);
}

void TScopeEngine::HoldCaptureCycle(bool hold)
{
    const bool wasLive = LiveMode();
    cycleHeld_ = hold;
    Timer1->setInterval(CycleIntervalMs());
    ApplyRefreshMode(wasLive);
}

float TScopeEngine::ScreenSeconds() const
{
    return TimebaseFor(settings_.Timebase.Position).screenSeconds;
}

// ------------------------------------------------------------------ driver

TScopeEngine::TDriverInputs TScopeEngine::SelectDriver(int index)
{
    TDriverInputs d;
    asiohost->SetDriverIndex(index);
    asiohost->SetRouting(settings_.Routing);
    asiohost->OpenDriver();
    const int inputs = asiohost->InputChannelCount();
    for (int i = 0; i < inputs; ++i)
        d.Inputs << asiohost->GetInputChannelInfo(i);
    d.Sources = asiohost->InputSources();
    d.Sinks = asiohost->OutputSinks();
    const TRoutedChannels routed = asiohost->RoutedChannels();
    d.InputsFellBack = routed.InputsFellBack;
    d.OutputsFellBack = routed.OutputsFellBack;
    if (routed.InputsFellBack)
        settings_.Routing.Inputs = {};
    if (routed.OutputsFellBack)
        settings_.Routing.Outputs.clear();
    asiohost->SetRouting(settings_.Routing);
    const std::vector<double> rates = asiohost->SampleRates();
    if (rates.size() == 1)
        d.OnlyRate = rates.front();
    asiohost->CloseDriver();
    SampleRatePending = true;
    return d;
}

double TScopeEngine::SetSampleRate(bool& success)
{
    success = true;
    const int position = RatePosition(settings_.SampleRate);
    if (position >= 0 && asiohost->CanSampleRate(SampleRates[position]) == 0)
        return SampleRates[position];
    // The fall-back: 44100 Hz, or the one rate a driver runs at.
    int fallback = 0;
    if (asiohost->CanSampleRate(44100.0) != 0) {
        const std::vector<double> rates = asiohost->SampleRates();
        const int only = rates.size() == 1 ? RatePosition(rates.front()) : -1;
        if (only >= 0) {
            fallback = only;
        } else {
            QString offered = QStringLiteral("The audio interface reports no sample rate.");
            if (!rates.empty()) {
                QStringList list;
                for (double r : rates)
                    list << FormatLocaleInteger(std::llround(r));
                offered = QStringLiteral("Sample rates the audio interface offers: ") + list.join(QStringLiteral(", "))
                          + QStringLiteral(" Hz");
            }
            emit Notify({GetUIText(QStringLiteral("Audio interface not connected or  not suitable: Sample rate 44100Hz "
                                                  "or higher not supported"),
                                   141)
                             + QLatin1Char('\n') + offered,
                         TMsgDlgType::Error, mbOK});
            success = false;
        }
    }
    settings_.SampleRate = SampleRates[fallback];
    emit RateChosen(SampleRates[fallback]);
    return SampleRates[fallback];
}

void TScopeEngine::ApplySampleRate()
{
    asiohost->OpenDriver();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool success = false;
    const double rate = SetSampleRate(success);
    if (success)
        asiohost->SetSampleRate(rate);
    else
        emit Notify(
            {GetUIText(QStringLiteral("Audio interface not suitable: Sample rate 44100Hz or higher not supported"),
                       141),
             TMsgDlgType::Error, mbOK});
    asiohost->CloseDriver();
    SampleRatePending = true;
}

// ---------------------------------------------------------- start and stop

bool TScopeEngine::Start()
{
    HeartbeatCounter = 0;
    singleHeld_ = false;
    // Never prepare the capture under a running stream.
    asiohost->SetActive(false);
    // The driver opens with the channels the choice needs.
    asiohost->SetRouting(settings_.Routing);
    asiohost->OpenDriver();
    TakeRoutedChannels();
    if (!PrepareCapture()) {
        emit StartRefused();
        return false;
    }
    const int bufferSize = asiohost->BufferSize();
    if (bufferSize < MinimumBufferSize) {
        emit Notify(
            {GetUIText(QStringLiteral("Buffer size too small! Set at least 1024 under \"Audio settings...\""), 125)
                 + QStringLiteral(", Buffer=") + FormatLocaleInteger(bufferSize),
             TMsgDlgType::Warning, mbAbort});
        emit StartRefused();
        return false;
    }
    Capture.CaptureState.store(CaptureRearm, std::memory_order_release);
    PrepareLive(asiohost->SampleRate());
    emit Starting();
    asiohost->SetActive(true);
    wakeTimer1_->Expect(CaptureDueMs());
    if (LiveMode())
        TimerLive->start();
    emit Started();
    return true;
}

void TScopeEngine::TakeRoutedChannels()
{
    const TRoutedChannels routed = asiohost->RoutedChannels();
    Capture.SetRoutedChannels(routed);
    if (!routed.InputsFellBack && !routed.OutputsFellBack)
        return;
    if (routed.InputsFellBack)
        settings_.Routing.Inputs = {};
    if (routed.OutputsFellBack)
        settings_.Routing.Outputs.clear();
    asiohost->SetRouting(settings_.Routing);
    emit RoutingFellBack(routed.InputsFellBack, routed.OutputsFellBack);
}

void TScopeEngine::ApplyRouting()
{
    asiohost->SetRouting(settings_.Routing);
    if (!asiohost->Active())
        return;
    const TRoutedChannels routed = asiohost->RoutedChannels();
    const int streamed = asiohost->StreamedInputCount();
    if (routed.Inputs[0] >= streamed || routed.Inputs[1] >= streamed) {
        // The stream does not carry the input: opened anew with it.
        try {
            Start();
        } catch (const TASIOError& e) {
            Stop();
            emit Notify({QString::fromStdString(e.what()), TMsgDlgType::Error, mbOK});
            emit StartRefused();
        }
        return;
    }
    TakeRoutedChannels();
}

void TScopeEngine::Stop()
{
    asiohost->SetActive(false);
    liveWriting_.store(false, std::memory_order_relaxed);
    TimerLive->stop();
    wakeTimer1_->CancelExpect();
    asiohost->CloseDriver();
}

void TScopeEngine::EndDeviceWait()
{
    TimerDeviceRetry->stop();
    waitingForDevice_ = false;
    sinceAutoRestart_.invalidate();
}

void TScopeEngine::AudioDeviceLost()
{
    // The host has stopped and closed the driver already. The scope stays
    // "running" and waits for the device until it is stopped.
    const bool again = sinceAutoRestart_.isValid() && sinceAutoRestart_.elapsed() < DeviceFlappingMs;
    sinceAutoRestart_.invalidate();
    if (!again)
        retryDelayMs_ = DeviceRetryFirstMs;
    waitingForDevice_ = true;
    wakeTimer1_->CancelExpect();
    TimerLive->stop();
    emit DeviceLost(true);
    TimerDeviceRetry->start(retryDelayMs_);
}

void TScopeEngine::TimerDeviceRetryTimer()
{
    TimerDeviceRetry->stop();
    if (!waitingForDevice_ || asiohost->Active())
        return;
    retryDelayMs_ = std::min(2 * retryDelayMs_, DeviceRetryMaximumMs);
    if (asiohost->DriverAvailable()) {
        try {
            if (Start()) {
                waitingForDevice_ = false;
                sinceAutoRestart_.start();
                return;
            }
            // Back, but refused (its rate or buffer size); the notice has
            // said why. The scope stays stopped.
            EndDeviceWait();
            emit DeviceLost(false);
            return;
        } catch (const TASIOError&) {
            // Listed again but not ready yet (a server still starting).
            asiohost->CloseDriver();
        }
    }
    emit DeviceLost(true);
    TimerDeviceRetry->start(retryDelayMs_);
}

// ----------------------------------------------------------- capture cycle

void TScopeEngine::AsioHostBufferSwitch32(TASIOHost&, const TASIOBufferSwitch& buffers) noexcept
{
    Capture.BufferSwitch(buffers);
    if (liveWriting_.load(std::memory_order_relaxed)) {
        // The inputs chosen for CH1 and CH2, as the capture cycle reads them.
        auto routed = [&buffers, this](int ch) -> const float* {
            const int in = Capture.InputChannel[static_cast<std::size_t>(ch)].load(std::memory_order_relaxed);
            return in >= 0 && in < buffers.InputCount && buffers.Inputs ? buffers.Inputs[in] : nullptr;
        };
        Ring.Write(routed(0), routed(1), buffers.Frames);
    }
}

void TScopeEngine::Timer1Timer()
{
    Timer1->stop();
    // "Live" leaves the finished capture where it is: the cycle idles.
    if (!asiohost->Active() || LiveMode())
        return;
    // Only a ready capture belongs to this thread (a tick left over from an
    // earlier run finds the next capture still filling). The lease re-arms
    // the cycle however the processing ends.
    const TCaptureLease lease = Capture.TakeReadyCapture();
    if (!lease)
        return;
    // However the processing ends, the capture the lease starts is looked
    // for once it is due.
    const auto expectNext = qScopeGuard([this] { wakeTimer1_->Expect(CaptureDueMs()); });
    // "Single" has its screen: the captures pass unseen until it is armed
    // again, so every reading stays that of the screen kept.
    if (singleHeld_)
        return;
    ProcessCapture();
}

int TScopeEngine::CaptureDueMs() const
{
    // The capture starts with the next buffer and is due after its buffers;
    // a look that comes early looks again every few milliseconds.
    const double rate = asiohost->SampleRate();
    const int size = asiohost->BufferSize();
    if (!(rate > 0.0) || size <= 0)
        return 0;
    const int buffers = std::max(1, Capture.BuffersPerCapture.load(std::memory_order_relaxed));
    return static_cast<int>(std::min(1000.0 * buffers * size / rate, 60000.0));
}

void TScopeEngine::TimerParameterTimer()
{
    if (!asiohost->Active())
        return;
    TimerParameter->stop();
    const int bufferSize = asiohost->BufferSize();
    if (bufferSize < MinimumBufferSize)
        emit Notify(
            {GetUIText(QStringLiteral("Buffer size too small! Set at least 1024 under \"Audio settings...\""), 125)
                 + QStringLiteral(" (Buffer=") + FormatLocaleInteger(bufferSize) + QStringLiteral(")"),
             TMsgDlgType::Warning, mbOK});
    Capture.BuffersPerCapture.store(
        ComputeBuffersPerCapture(ScreenSeconds(), asiohost->SampleRate(), bufferSize, settings_.Timebase.HiRes),
        std::memory_order_relaxed);
    emit CaptureSized();
}

bool TScopeEngine::PrepareCapture()
{
    Capture.GeneratorOn.store(Generator.ButtonDown && Generator.ButtonDown(), std::memory_order_relaxed);
    const int bufferSize = asiohost->BufferSize();
    emit BufferSizeRead(bufferSize, asiohost->BufferMinimum(), asiohost->BufferMaximum());

    // One negotiation serves the vectors, the generator and the host: a
    // refused rate gives one notice.
    bool success = true;
    const double rate = SetSampleRate(success);
    Capture.SizeCaptureVectors(rate);

    TASIOGeneratorTone& tone = Capture.FSine;
    tone.SetSampleRate(rate);
    tone.SetFrequency(1000.0f);
    tone.ToneFlavor = tfSine;
    Capture.GeneratorBlock.assign(1, TFloatArray(static_cast<size_t>(std::max(bufferSize, 0)), 0.0f));
    tone.SetBlockSize(bufferSize);

    Capture.CaptureBufferIndex = 0;
    Capture.CaptureState.store(CaptureFilling, std::memory_order_release);

    // A display without a whole number (entry left before a digit was typed)
    // plays the frequency last set; should that be none either, the 1000 Hz
    // set above.
    std::optional<float> f = WholeFrequency(Generator.DisplayText ? Generator.DisplayText() : QString());
    if (!f)
        f = WholeFrequency(state_.GeneratorFrequencyText);
    if (f) {
        // A frequency kept from a faster rate plays as the generator's own
        // entry plays it at this rate: below half of it, on a spin step.
        const std::optional<int> highest = HighestToneFrequencyAt(std::llround(rate));
        const bool limited = highest && *f > float(*highest);
        if (limited)
            f = float(*highest);
        tone.SetFrequency(*f);
        if (limited && Generator.FrequencyLimited)
            Generator.FrequencyLimited(*highest);
    }

    if (SampleRatePending) {
        asiohost->SetSampleRate(rate);
        if (Generator.LevelChange)
            Generator.LevelChange();
        SampleRatePending = false;
    }
    emit CapturePrepared();
    TimerParameter->start();
    return success;
}

// --------------------------------------------------------- per capture loop

void TScopeEngine::AddFrameSink(TFrameSink* sink)
{
    if (sink)
        frameSinks_.push_back(sink);
}

bool TScopeEngine::FFTVisible() const
{
    for (const TFrameSink* sink : frameSinks_)
        if (sink->WantsFrames() && sink->WantsSpectra())
            return true;
    return false;
}

TFrameInput TScopeEngine::FrameInput() const
{
    TFrameInput in;
    in.length = Capture.CaptureLength(asiohost->BufferSize());
    in.sampleRate = asiohost->SampleRate();
    for (int ch = 0; ch < 2; ++ch) {
        in.unitFactor[ch] = state_.ChannelReadout[ch].siYChartfaktor;
        in.channelOn[ch] = settings_.Channels[ch].On;
        in.offset[ch] = settings_.Channels[ch].Offset;
        in.millivolts[ch] = settings_.Channels[ch].Millivolts;
    }
    in.hiRes = settings_.Timebase.HiRes;
    in.hiResEnabled = hiResOffered_;
    in.triggerChannel = settings_.Trigger.Channel;
    in.screenSeconds = ScreenSeconds();
    in.level = settings_.Trigger.Level;
    in.slope = settings_.Trigger.Slope;
    in.math = settings_.Math;
    in.mode = settings_.Trigger.Mode;
    in.preTriggerPercent = settings_.Trigger.PreTriggerPercent;
    in.hysteresisFs = settings_.Trigger.HysteresisFs;
    in.holdoffSeconds = double(settings_.Trigger.HoldoffMs) / 1000.0;
    in.measurements = MeasurementsWanted;
    in.spectra = false;
    for (const TFrameSink* sink : frameSinks_)
        in.spectra = in.spectra || (sink->WantsFrames() && sink->WantsSpectra());
    return in;
}

void TScopeEngine::ProcessCapture()
{
    TScopeFrame frame;
    frame.Input = FrameInput();
    TFloatArray* capture[2] = {&Capture.InputCapture[0].ArrInputSingleChannel,
                               &Capture.InputCapture[1].ArrInputSingleChannel};
    frame.Result = Frames.Process(frame.Input, {capture[0], capture[1]}, state_.ChannelReadout);
    HandOnFrame(frame, capture, false);
}

void TScopeEngine::HandOnFrame(TScopeFrame& frame, TFloatArray* const capture[2], bool liveSpectra)
{
    hiResOffered_ = frame.Result.hiResEnabled;
    if (++HeartbeatCounter > 100)
        HeartbeatCounter = 0;
    frame.Heartbeat = HeartbeatCounter;
    frame.Readout = state_.ChannelReadout;
    const bool singleShot =
        settings_.Trigger.Mode == TriggerMode::Single && frame.Result.tracesBuilt && frame.Result.traces.found;
    if (singleShot)
        singleHeld_ = true;
    if (asiohost->FollowRouting()) {
        settings_.Routing.Inputs = asiohost->Driver(asiohost->DriverIndex())->Routing().Inputs;
        emit RoutingFollowed();
    }
    for (int ch = 0; ch < 2; ++ch)
        frame.Connected[static_cast<size_t>(ch)] = asiohost->InputConnected(ch);
    emit FrameReady(frame);

    // Hand the frame on to whoever wants it; the spectra only to a sink
    // that asks for them, in "Live" those of the size it asks for when the
    // tick made them.
    TFrame plain;
    plain.SampleRate = float(frame.Input.sampleRate);
    plain.Capture[0] = capture[0];
    plain.Capture[1] = capture[1];
    plain.CaptureLength = frame.Result.length;
    TFrame withSpectra = plain;
    withSpectra.SpectrumSize = int(Frames.Spectrum[0].size());
    withSpectra.Spectrum[0] = &Frames.Spectrum[0];
    withSpectra.Spectrum[1] = &Frames.Spectrum[1];
    TFrame withLiveSpectra = plain;
    withLiveSpectra.SpectrumSize = int(LiveSpectrum[0].size());
    withLiveSpectra.Spectrum[0] = &LiveSpectrum[0];
    withLiveSpectra.Spectrum[1] = &LiveSpectrum[1];
    for (TFrameSink* sink : frameSinks_) {
        if (!sink->WantsFrames())
            continue;
        if (!sink->WantsSpectra())
            sink->TakeFrame(plain);
        else if (liveSpectra && 2 * withLiveSpectra.SpectrumSize == sink->SpectrumSizeWanted())
            sink->TakeFrame(withLiveSpectra);
        else
            sink->TakeFrame(withSpectra);
    }
    if (singleShot)
        emit SingleCaptured();
}

void TScopeEngine::ArmSingle()
{
    singleHeld_ = false;
}

// ------------------------------------------------------------------- Live

void TScopeEngine::PrepareLive(double rate)
{
    // The host is stopped: the ring and the vectors may change.
    liveWriting_.store(false, std::memory_order_relaxed);
    if (LiveMode()) {
        Ring.Allocate(std::size_t(std::max(0.0, std::ceil(LiveRingSeconds * rate))));
        for (int ch = 0; ch < 2; ++ch) {
            LiveCapture[std::size_t(ch)].assign(CaptureVectorLength(rate), 0.0f);
            liveSpare_[std::size_t(ch)].assign(CaptureVectorLength(rate), 0.0f);
        }
    }
    Ring.Reset();
    liveFrom_ = liveDrawnEnd_ = 0;
    liveWriting_.store(LiveMode(), std::memory_order_relaxed);
}

void TScopeEngine::ApplyRefreshMode(bool wasLive)
{
    const bool live = LiveMode();
    if (live == wasLive || !asiohost->Active())
        return;
    if (live) {
        // The writer has not touched the ring since it stopped writing, so
        // a ring too small for the rate may be made now.
        const double rate = asiohost->SampleRate();
        if (double(Ring.Capacity()) < LiveRingSeconds * rate)
            Ring.Allocate(std::size_t(std::ceil(LiveRingSeconds * rate)));
        for (int ch = 0; ch < 2; ++ch)
            for (TFloatArray* v : {&LiveCapture[std::size_t(ch)], &liveSpare_[std::size_t(ch)]})
                if (v->size() < CaptureVectorLength(rate))
                    v->assign(CaptureVectorLength(rate), 0.0f);
        liveWriting_.store(true, std::memory_order_relaxed);
        // The samples from here on are one unbroken stretch.
        liveFrom_ = liveDrawnEnd_ = Ring.Written();
        wakeTimer1_->CancelExpect();
        Timer1->stop();
        TimerLive->start();
    } else {
        liveWriting_.store(false, std::memory_order_relaxed);
        TimerLive->stop();
        // A capture the cycle finished while idle starts the next one.
        if (TCaptureLease lease = Capture.TakeReadyCapture())
            lease.Release();
        wakeTimer1_->Expect(CaptureDueMs());
    }
}

void TScopeEngine::TimerLiveTimer()
{
    if (!LiveMode() || !asiohost->Active()) {
        TimerLive->stop();
        return;
    }
    // "Single" keeps its screen until armed again.
    if (singleHeld_)
        return;
    const std::uint64_t end = Ring.Written();
    if (end == liveDrawnEnd_)
        return;
    // As many samples as a capture of "Standard" holds, so that the
    // readings come from the same number of samples.
    const std::size_t length =
        std::min({Capture.CaptureLength(asiohost->BufferSize()), LiveCapture[0].size(), liveSpare_[0].size()});
    if (length == 0 || end < liveFrom_ + length)
        return;
    // A read refused (the writer came round meanwhile) waits for the next
    // tick, which takes newer samples; the screen shown stays whole.
    if (!Ring.Read(end, length, liveSpare_[0].data(), liveSpare_[1].data()))
        return;
    std::swap(LiveCapture, liveSpare_);
    liveDrawnEnd_ = end;
    // The spectra of the size a sink chose, from the same newest samples.
    int spectrumSize = 0;
    for (const TFrameSink* sink : frameSinks_)
        if (sink->WantsFrames() && sink->WantsSpectra())
            spectrumSize = std::max(spectrumSize, sink->SpectrumSizeWanted());
    if (spectrumSize <= 0 || !MakeLiveSpectra(end, spectrumSize))
        for (TFloatArray& s : LiveSpectrum)
            s.clear();
    ProcessLiveScreen(length);
}

bool TScopeEngine::MakeLiveSpectra(std::uint64_t end, int size)
{
    if (size < int(MinimumFftSize) || (size & (size - 1)) != 0 || std::size_t(size) > Ring.Capacity()
        || end < liveFrom_ + std::uint64_t(size))
        return false;
    for (TFloatArray& b : liveBlock_)
        b.resize(std::size_t(size));
    if (!Ring.Read(end, std::size_t(size), liveBlock_[0].data(), liveBlock_[1].data()))
        return false;
    const double rate = double(RoundHalfEvenF(asiohost->SampleRate()));
    for (int ch = 0; ch < 2; ++ch) {
        // In display units, as the capture's spectra are.
        const float f = 100.0f * state_.ChannelReadout[std::size_t(ch)].siYChartfaktor;
        for (float& v : liveBlock_[std::size_t(ch)])
            v *= f;
        try {
            EstimateFrequency(liveBlock_[std::size_t(ch)], size, LiveSpectrum[std::size_t(ch)], rate);
        } catch (...) {
            return false;
        }
    }
    return true;
}

void TScopeEngine::ProcessLiveScreen(std::size_t length)
{
    TScopeFrame frame;
    frame.Input = FrameInput();
    frame.Input.length = length;
    frame.Input.latestScreen = true;
    // LiveCapture stays as it is until the next screen: the processing
    // works on it in place.
    frame.Input.captureStays = true;
    TFloatArray* capture[2] = {&LiveCapture[0], &LiveCapture[1]};
    frame.Result = Frames.Process(frame.Input, {capture[0], capture[1]}, state_.ChannelReadout);
    const bool liveSpectra = !LiveSpectrum[0].empty() && LiveSpectrum[0].size() == LiveSpectrum[1].size();
    HandOnFrame(frame, capture, liveSpectra);
}

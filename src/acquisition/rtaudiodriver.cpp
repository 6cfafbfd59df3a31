/*
 * Drives one RtAudio device behind TAudioDriver. Open finds the device by name, picks a sample
 * rate and opens a non-interleaved float stream through OpenStream. Start, Stop and Close run the
 * stream, and the static Callback hands each block's channel pointers to the client. Stream errors
 * arrive through CountStreamError, which has no driver context, so they go into process-wide state
 * that Start marks and StreamLost compares. ListRtAudioDrivers makes one driver per usable device,
 * and the buffer size chosen in ControlPanel is kept per driver in an INI file.
 */
#include "acquisition/rtaudiodriver.h"

#include "acquisition/driverpanels.h"
#include "acquisition/signalsimulator.h"
#include "core/fileaccess.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include "acquisition/rtaudiolibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// RtAudio reports stream errors through a function without a context. The
// program runs one stream at a time, so one count serves: each driver
// compares it with the value it saw last.
std::atomic<unsigned long> g_streamErrors{0};

// The text of the last stream error that was not a mere warning: the cause
// shown when the stream is lost. The report comes on the stream's thread; it
// is kept only when the user-interface thread is not reading it right then.
std::mutex g_lastErrorLock;
std::string g_lastError;

// Debug warnings are ignored, warnings are only counted, and errors also leave their text.
// try_to_lock keeps the stream's thread from waiting on the user-interface thread: while
// TakeLastStreamError holds the lock, the text is dropped and only the count remains.
void CountStreamError(RtAudioError::Type type, const std::string& text)
{
    if (type == RtAudioError::DEBUG_WARNING)
        return;
    g_streamErrors.fetch_add(1, std::memory_order_relaxed);
    if (type == RtAudioError::WARNING)
        return;
    std::unique_lock<std::mutex> lock(g_lastErrorLock, std::try_to_lock);
    if (lock.owns_lock())
        g_lastError = text;
}

// Returns the kept text and clears it, so each error is reported once. The result is empty when no
// text was kept.
QString TakeLastStreamError()
{
    const std::lock_guard<std::mutex> lock(g_lastErrorLock);
    QString text = QString::fromStdString(g_lastError).trimmed();
    g_lastError.clear();
    return text;
}

// More stream errors than this between two checks of the host (200 ms): the
// device is gone (an unplugged ALSA device fails every read at once), not an
// occasional overrun.
constexpr unsigned long LostErrorBurst = 50;

// The four Linux APIs have fixed labels. Any other API takes the module's display name, or
// "RtAudio" when no module is loaded.
QString ApiLabel(RtAudio::Api api)
{
    switch (api) {
    case RtAudio::UNIX_JACK: return QStringLiteral("JACK");
    case RtAudio::LINUX_PULSE: return QStringLiteral("PulseAudio");
    case RtAudio::LINUX_ALSA: return QStringLiteral("ALSA");
    case RtAudio::LINUX_OSS: return QStringLiteral("OSS");
    default: break;
    }
    const TRtAudioModule* module = RtAudioModule();
    return module ? QString::fromStdString(module->ApiDisplayName(api)) : QStringLiteral("RtAudio");
}

// Sort key for ListRtAudioDrivers: JACK, then PulseAudio, then ALSA, then every other API with the
// same key.
int ApiOrder(RtAudio::Api api)
{
    switch (api) {
    case RtAudio::UNIX_JACK: return 0;
    case RtAudio::LINUX_PULSE: return 1;
    case RtAudio::LINUX_ALSA: return 2;
    default: break;
    }
    return 3;
}

// The position of the device named name in rt's list (-1: not listed), and
// its description. Every look at a JACK device opens a client of the server
// (some 40 ms): each is looked at once.
int FindDevice(TRtAudio& rt, const std::string& name, RtAudio::DeviceInfo& info)
{
    // Fetches each device's description in turn until a name matches. info is left holding the
    // last description fetched, which is the match only when the result is not negative.
    const unsigned int count = rt.getDeviceCount();
    for (unsigned int i = 0; i < count; ++i) {
        info = rt.getDeviceInfo(i);
        if (info.name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Percent-encodes the driver name so its characters cannot split the key into QSettings groups:
// "ALSA: hw:0" becomes "Drivers/ALSA%3A%20hw%3A0/BufferSize".
QString SettingsKey(const QString& driverName)
{
    return QStringLiteral("Drivers/") + QString::fromLatin1(QUrl::toPercentEncoding(driverName))
           + QStringLiteral("/BufferSize");
}

} // namespace

void SilenceAudioLibraryMessages()
{
    // The lambda runs at most once per process. If the module cannot be loaded at that first call,
    // ALSA is never silenced by later calls.
    static std::once_flag once;
    std::call_once(once, [] {
        if (const TRtAudioModule* module = RtAudioModule())
            module->SilenceAlsa();
    });
}

TRtAudioDriver::TRtAudioDriver(int api, std::string device, QString name, QString settingsPath)
    : api_(api)
    , device_(std::move(device))
    , name_(std::move(name))
    , settingsPath_(std::move(settingsPath))
{
    SilenceAudioLibraryMessages();
    // Without a readable saved size, requested_ stays at DriverBufferDefault. A saved size passes
    // through AllowedBufferSize first.
    if (!settingsPath_.isEmpty()) {
        QSettings f(settingsPath_, QSettings::IniFormat);
        bool ok = false;
        const int size = f.value(SettingsKey(name_)).toInt(&ok);
        if (ok)
            requested_ = AllowedBufferSize(size);
    }
}

TRtAudioDriver::~TRtAudioDriver()
{
    Close();
}

bool TRtAudioDriver::IsJack() const
{
    return api_ == RtAudio::UNIX_JACK;
}

bool TRtAudioDriver::IsOpen() const
{
    return rt_ && rt_->isStreamOpen();
}

QString TRtAudioDriver::InputName(int index) const
{
    if (index < 0 || index >= InputCount())
        return {};
    return QStringLiteral("In %1").arg(index + 1);
}

int TRtAudioDriver::BufferMinimum() const
{
    // JACK's server sets the buffer size, so its minimum and maximum both equal the current size,
    // which is 0 while closed.
    return IsJack() ? frames_ : DriverBufferMinimum;
}
int TRtAudioDriver::BufferMaximum() const
{
    return IsJack() ? frames_ : DriverBufferMaximum;
}

bool TRtAudioDriver::Open()
{
    // Every opening starts from a closed driver and a cleared error, so a reopen gets a fresh
    // RtAudio object and a fresh device list.
    Close();
    error_.clear();
    try {
        std::string why;
        const TRtAudioModule* module = RtAudioModule(&why);
        if (!module) {
            error_ = QStringLiteral("The PulseAudio and ALSA drivers could not be loaded: ")
                     + QString::fromLocal8Bit(why.c_str());
            return false;
        }
        rt_ = module->Create(static_cast<RtAudio::Api>(api_));
        rt_->showWarnings(false);
        RtAudio::DeviceInfo info;
        // A device that is not listed produces an error naming the API and the device. rt_ is
        // dropped so the driver reads as closed.
        const int id = FindDevice(*rt_, device_, info);
        if (id < 0) {
            rt_.reset();
            error_ = QStringLiteral("%1 lists no device named \"%2\"")
                         .arg(ApiLabel(static_cast<RtAudio::Api>(api_)), QString::fromStdString(device_));
            if (IsJack())
                error_ += QStringLiteral(" (is the JACK server running?)");
            return false;
        }
        deviceId_ = static_cast<unsigned int>(id);
        inputs_ = info.inputChannels;
        outputs_ = info.outputChannels;
        rates_ = info.sampleRates;
        // Example: rate_ starts at 0.0, so the first opening of a device listing 44100 and 48000
        // with 48000 preferred takes 48000. A later opening keeps a rate already set as long as
        // the device still lists it.
        if (!CanSampleRate(rate_)) {
            if (std::find(rates_.begin(), rates_.end(), info.preferredSampleRate) != rates_.end())
                rate_ = info.preferredSampleRate;
            else if (!rates_.empty())
                rate_ = rates_.front();
        }
        // Either failed check leaves error_ set, which the next step handles like a failed
        // OpenStream.
        if (inputs_ == 0 && outputs_ == 0)
            error_ = QStringLiteral("The device has neither inputs nor outputs.");
        else if (rate_ <= 0.0)
            error_ = QStringLiteral("The device reports no sample rate.");
        // Any failure leaves rt_ null and both channel counts at 0, so IsOpen is false and
        // InputCount and OutputCount read 0.
        if (!error_.isEmpty() || !OpenStream()) {
            rt_.reset();
            inputs_ = outputs_ = 0;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error_ = QString::fromLocal8Bit(e.what()).trimmed();
        rt_.reset();
        inputs_ = outputs_ = 0;
        return false;
    }
}

bool TRtAudioDriver::OpenStream()
{
    // Only the inputs up to the highest chosen one are carried.
    const TRoutedChannels routed = RoutedChannels();
    // Example: an 8-input device with routed inputs {4,-1} gives needed = max(2, 5, 0) = 5, so
    // five inputs are streamed. A 1-input device streams 1 input whatever is chosen.
    int needed = std::min<int>(2, static_cast<int>(inputs_));
    for (int k : routed.Inputs)
        needed = std::max(needed, k + 1);
    streamedInputs_ = static_cast<unsigned int>(std::min<int>(needed, static_cast<int>(inputs_)));
    RtAudio::StreamParameters in;
    in.deviceId = deviceId_;
    in.nChannels = streamedInputs_;
    RtAudio::StreamParameters out;
    out.deviceId = deviceId_;
    out.nChannels = outputs_;
    RtAudio::StreamOptions options;
    // Non-interleaved buffers hold one contiguous run of frames per channel, which is the layout
    // Callback depends on.
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.streamName = "Duradir";
    // frames carries the requested size in and the size RtAudio granted out.
    unsigned int frames = static_cast<unsigned int>(requested_);
    try {
        // A null parameter for a direction with no channels opens an output-only or input-only
        // stream.
        rt_->openStream(outputs_ ? &out : nullptr, streamedInputs_ ? &in : nullptr, RTAUDIO_FLOAT32,
                        static_cast<unsigned int>(std::lround(rate_)), &frames, &TRtAudioDriver::Callback, this,
                        &options, &CountStreamError);
    } catch (const std::exception& e) {
        error_ = QString::fromLocal8Bit(e.what()).trimmed();
        return false;
    }
    if (!rt_->isStreamOpen() || frames == 0) {
        error_ = QStringLiteral("The stream did not open.");
        return false;
    }
    // The granted frame count and the stream's actual rate replace what was asked for. The pointer
    // vectors are sized here so Callback only fills them in.
    frames_ = static_cast<int>(frames);
    rate_ = rt_->getStreamSampleRate();
    inPtr_.assign(streamedInputs_, nullptr);
    outPtr_.assign(outputs_, nullptr);
    return true;
}

void TRtAudioDriver::Close()
{
    if (rt_) {
        // A stream that closed itself (the JACK server went away) is not
        // closed again; a running one is closed at once, without waiting for
        // the device to drain.
        if (rt_->isStreamOpen()) {
            try {
                rt_->closeStream();
            } catch (const std::exception&) {
            }
        }
        rt_.reset();
    }
    // These are reset even when rt_ was null, so BufferSize and StreamedInputCount read 0 for a
    // closed driver.
    frames_ = 0;
    streamedInputs_ = 0;
    inPtr_.clear();
    outPtr_.clear();
}

bool TRtAudioDriver::CanSampleRate(double rate) const
{
    // Rates match within half a hertz, so 48000.0 and 47999.7 both match a listed 48000.
    return std::any_of(rates_.begin(), rates_.end(), [rate](unsigned int r) { return std::fabs(r - rate) < 0.5; });
}

std::vector<double> TRtAudioDriver::SampleRates() const
{
    return {rates_.begin(), rates_.end()};
}

bool TRtAudioDriver::SetSampleRate(double rate)
{
    if (!CanSampleRate(rate))
        return false;
    // Asking for the current rate reopens nothing.
    if (std::fabs(rate - rate_) < 0.5)
        return true;
    // rate_ is stored before the open check, so a closed driver uses the new rate at its next Open
    // if the device still lists it.
    rate_ = rate;
    if (!IsOpen())
        return true;
    const bool wasRunning = Running();
    Stop();
    // The rate is fixed when a stream opens, so the stream is closed and reopened. A failed reopen
    // closes the driver altogether, and a stream that was running before is started again.
    try {
        rt_->closeStream();
    } catch (const std::exception&) {
    }
    if (!OpenStream()) {
        Close();
        return false;
    }
    return !wasRunning || Start();
}

bool TRtAudioDriver::Start()
{
    if (!IsOpen())
        return false;
    // The error mark and any kept error text are reset, so errors from before this start count
    // neither toward StreamLost nor as its cause.
    errorMark_ = g_streamErrors.load(std::memory_order_relaxed);
    TakeLastStreamError();
    error_.clear();
    try {
        rt_->startStream();
    } catch (const std::exception& e) {
        error_ = QString::fromLocal8Bit(e.what()).trimmed();
        return false;
    }
    // startStream can return without throwing while the stream still does not run. In that case,
    // the text kept by the error callback is used as the cause.
    if (!rt_->isStreamRunning()) {
        error_ = TakeLastStreamError();
        if (error_.isEmpty())
            error_ = QStringLiteral("The stream did not start.");
        return false;
    }
    return true;
}

void TRtAudioDriver::Stop()
{
    if (rt_ && rt_->isStreamRunning()) {
        try {
            rt_->stopStream();
        } catch (const std::exception&) {
        }
    }
}

bool TRtAudioDriver::Running() const
{
    return rt_ && rt_->isStreamRunning();
}

bool TRtAudioDriver::StreamLost()
{
    // The stream is lost when it stopped on its own, or when more than LostErrorBurst errors
    // arrived since the previous call; errorMark_ moves on every call. Example: mark 100 and count
    // 180 give 80 > 50, so the stream is lost. The unsigned difference stays correct if the
    // counter wraps.
    const bool stopped = !Running();
    const unsigned long errors = g_streamErrors.load(std::memory_order_relaxed);
    const bool burst = errors - errorMark_ > LostErrorBurst;
    errorMark_ = errors;
    if (!stopped && !burst)
        return false;
    error_ = TakeLastStreamError();
    if (error_.isEmpty())
        error_ = stopped && IsJack() ? QStringLiteral("The JACK server stopped or closed the connection.")
                 : stopped           ? QStringLiteral("The device stopped streaming.")
                                     : QStringLiteral("Every transfer with the device fails.");
    return true;
}

bool TRtAudioDriver::Available()
{
    // An open driver's device is present. Otherwise a temporary RtAudio object of the same API
    // looks the device up by name, and any failure reads as unavailable.
    if (IsOpen())
        return true;
    try {
        const TRtAudioModule* module = RtAudioModule();
        if (!module)
            return false;
        const std::unique_ptr<TRtAudio> rt = module->Create(static_cast<RtAudio::Api>(api_));
        rt->showWarnings(false);
        RtAudio::DeviceInfo info;
        return FindDevice(*rt, device_, info) >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

int TRtAudioDriver::Callback(void* output, void* input, unsigned int frames, double, unsigned int, void* self)
{
    // Runs on the stream's thread. In a 256-frame block, channel c starts 256·c floats in. A null
    // input or output block gives null pointers and a count of 0 for that direction.
    auto* d = static_cast<TRtAudioDriver*>(self);
    // Non-interleaved: channel c starts c buffers into the block.
    for (unsigned int c = 0; c < d->streamedInputs_; ++c)
        d->inPtr_[c] = input ? static_cast<const float*>(input) + static_cast<size_t>(c) * frames : nullptr;
    for (unsigned int c = 0; c < d->outputs_; ++c)
        d->outPtr_[c] = output ? static_cast<float*>(output) + static_cast<size_t>(c) * frames : nullptr;
    if (d->client_) {
        TASIOBufferSwitch b;
        b.Inputs = d->inPtr_.data();
        b.InputCount = input ? static_cast<int>(d->streamedInputs_) : 0;
        b.Outputs = d->outPtr_.data();
        b.OutputCount = output ? static_cast<int>(d->outputs_) : 0;
        b.Frames = static_cast<int>(frames);
        d->client_->DriverBuffer(b);
    }
    // Returning 0 tells RtAudio to keep the stream running.
    return 0;
}

void TRtAudioDriver::ControlPanel(QWidget* parent)
{
    TDriverPanels* panels = DriverPanels();
    if (!panels)
        return;
    // For JACK the panel only shows the size; the choice is neither applied nor saved. For other
    // APIs the new size goes into requested_ and the settings file, and takes effect at the next
    // Open.
    TBufferSizePanel shown;
    shown.DriverName = name_;
    shown.Requested = requested_;
    shown.ServerSets = IsJack();
    shown.Current = frames_;
    const std::optional<int> chosen = panels->BufferSizePanel(shown, parent);
    if (!chosen || shown.ServerSets)
        return;
    requested_ = AllowedBufferSize(*chosen);
    if (!settingsPath_.isEmpty()) {
        QSettings f(settingsPath_, QSettings::IniFormat);
        f.setValue(SettingsKey(name_), requested_);
    }
}

TDriverList ListRtAudioDrivers(const QString& settingsPath)
{
    TDriverList list;
    // Without the module there are no RtAudio drivers (said once); the
    // others are listed.
    std::string why;
    const TRtAudioModule* module = RtAudioModule(&why);
    // Without the module the list is empty, and the reason is printed to stderr once per process.
    if (!module) {
        static std::once_flag said;
        std::call_once(said, [&why] {
            std::fprintf(stderr, "Duradir: the PulseAudio and ALSA drivers are not available: %s\n", why.c_str());
        });
        return list;
    }
    SilenceAudioLibraryMessages();
    std::vector<RtAudio::Api> apis = module->CompiledApis();
    // stable_sort keeps the library's order among APIs that share a sort key.
    std::stable_sort(apis.begin(), apis.end(),
                     [](RtAudio::Api a, RtAudio::Api b) { return ApiOrder(a) < ApiOrder(b); });
    for (RtAudio::Api api : apis) {
        // JACK is reached through the program's own driver.
        if (api == RtAudio::RTAUDIO_DUMMY || api == RtAudio::UNIX_JACK)
            continue;
        try {
            const std::unique_ptr<TRtAudio> rt = module->Create(api);
            rt->showWarnings(false);
            const unsigned int count = rt->getDeviceCount();
            for (unsigned int i = 0; i < count; ++i) {
                const RtAudio::DeviceInfo info = rt->getDeviceInfo(i);
                // Devices that could not be probed, or that have no channels, are skipped. Each
                // remaining device becomes a driver named "<API label>: <device name>".
                if (!info.probed || (info.inputChannels == 0 && info.outputChannels == 0))
                    continue;
                const QString name = ApiLabel(api) + QStringLiteral(": ") + QString::fromStdString(info.name);
                list.push_back(std::make_unique<TRtAudioDriver>(api, info.name, name, settingsPath));
            }
        } catch (const std::exception&) {
            // An API that cannot list its devices offers none.
        }
    }
    return list;
}

#include "acquisition/jackdriver.h"

#include "acquisition/driverpanels.h"

#include "acquisition/jackapi.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

const char* const ClientName = "Duradir";
// Our ports' short names (as the program's JACK ports were always named).
const char* const InPortNames[] = {"inport 0", "inport 1"};
const char* const OutPortNames[] = {"outport 0", "outport 1"};
// The default wiring: the server's first two capture and playback ports.
const char* const DefaultSources[] = {"system:capture_1", "system:capture_2"};
const char* const DefaultSinks[] = {"system:playback_1", "system:playback_2"};

void Quiet(const char*) {}

QString OpenFailure(jack_status_t status)
{
    if (status & JackServerFailed)
        return QStringLiteral("No JACK server is running.");
    if (status & JackVersionError)
        return QStringLiteral("The JACK server speaks another protocol version.");
    if (status & JackShmFailure)
        return QStringLiteral("The JACK server's shared memory cannot be reached.");
    return QStringLiteral("The JACK server refused the client (status 0x%1).")
        .arg(static_cast<unsigned>(status), 0, 16);
}

QStringList TakeNames(const TJackApi& jack, const char** names)
{
    QStringList list;
    if (!names)
        return list;
    for (const char** n = names; *n; ++n)
        list << QString::fromUtf8(*n);
    jack.Free(names);
    return list;
}

} // namespace

void PrepareJackLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (const TJackApi* jack = JackApi()) {
            jack->SetErrorFunction(&Quiet);
            jack->SetInfoFunction(&Quiet);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    });
}

TJackDriver::TJackDriver(QString name, jack_client_t* client)
    : name_(std::move(name))
    , api_(JackApi())
    , jack_(client)
{
    PrepareJackLibrary();
    for (int i = 0; i < PortCount; ++i) {
        sources_[static_cast<size_t>(i)] = QString::fromLatin1(DefaultSources[i]);
        sinks_[static_cast<size_t>(i)] = QString::fromLatin1(DefaultSinks[i]);
    }
}

TJackDriver::~TJackDriver()
{
    Close();
    DropClient();
}

bool TJackDriver::EnsureClient()
{
    if (jack_ && notices_.Lost.load(std::memory_order_acquire))
        DropClient();
    if (!jack_) {
        if (!api_) {
            error_ = JackLibraryProblem();
            return false;
        }
        jack_status_t status{};
        jack_ = api_->ClientOpen(ClientName, JackNoStartServer, &status);
        if (!jack_) {
            error_ = OpenFailure(status);
            return false;
        }
    }
    return prepared_ || Prepare();
}

bool TJackDriver::Prepare()
{
    notices_.Reset();
    // Callbacks are set while the client is inactive, once per client.
    if (api_->SetProcessCallback(jack_, &JackProcess, this) != 0
        || api_->SetBufferSizeCallback(jack_, &JackBufferSizeNotice, &notices_) != 0) {
        error_ = QStringLiteral("The JACK client takes no process callback.");
        DropClient();
        return false;
    }
    if (!SetJackGraphNotices(*api_, jack_, notices_)) {
        error_ = QStringLiteral("The JACK client takes no notices of the server's ports and connections.");
        DropClient();
        return false;
    }
    api_->OnInfoShutdown(jack_, &JackShutdownNotice, &notices_);
    for (int i = 0; i < PortCount; ++i) {
        inPorts_[static_cast<size_t>(i)] =
            api_->PortRegister(jack_, InPortNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        outPorts_[static_cast<size_t>(i)] =
            api_->PortRegister(jack_, OutPortNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!inPorts_[static_cast<size_t>(i)] || !outPorts_[static_cast<size_t>(i)]) {
            error_ = QStringLiteral("The JACK server refused our ports.");
            DropClient();
            return false;
        }
    }
    prepared_ = true;
    return true;
}

void TJackDriver::DropClient()
{
    if (!jack_)
        return;
    // Deactivates as well (and joins libjack's process thread). On a server
    // that is gone every request fails at once.
    api_->ClientClose(jack_);
    jack_ = nullptr;
    prepared_ = false;
    running_ = false;
    inPorts_.fill(nullptr);
    outPorts_.fill(nullptr);
    notices_.Reset();
    ForgetGraphLooks();
}

void TJackDriver::ForgetGraphLooks()
{
    connectedLook_.fill({});
    followedValid_ = false;
}

bool TJackDriver::Open()
{
    error_.clear();
    if (open_)
        Close();
    if (!EnsureClient())
        return false;
    rate_ = static_cast<double>(api_->GetSampleRate(jack_));
    frames_ = static_cast<int>(api_->GetBufferSize(jack_));
    notices_.Frames.store(static_cast<std::uint32_t>(frames_), std::memory_order_release);
    if (rate_ <= 0.0 || frames_ <= 0) {
        error_ = QStringLiteral("The JACK server reports no sample rate or buffer size.");
        return false;
    }
    open_ = true;
    return true;
}

void TJackDriver::Close()
{
    Stop();
    open_ = false;
    frames_ = 0;
    // A client whose server went away is closed; the next Open makes a new
    // one. A live one stays, ports and all.
    if (notices_.Lost.load(std::memory_order_acquire))
        DropClient();
}

QString TJackDriver::InputName(int index) const
{
    if (index < 0 || index >= InputCount())
        return {};
    return QStringLiteral("In %1").arg(index + 1);
}

bool TJackDriver::CanSampleRate(double rate) const
{
    return rate_ > 0.0 && std::fabs(rate - rate_) < 0.5;
}

std::vector<double> TJackDriver::SampleRates() const
{
    if (rate_ <= 0.0)
        return {};
    return {rate_};
}

bool TJackDriver::SetSampleRate(double rate)
{
    // The server's rate is the only one.
    return CanSampleRate(rate);
}

bool TJackDriver::Start()
{
    if (!open_ || !jack_)
        return false;
    if (running_)
        return true;
    error_.clear();
    if (notices_.Lost.load(std::memory_order_acquire)) {
        StreamLost();
        return false;
    }
    if (api_->Activate(jack_) != 0) {
        error_ = QStringLiteral("The JACK server did not activate the client.");
        return false;
    }
    running_ = true;
    ForgetGraphLooks();
    // The ports come without connections. A port that is not there leaves
    // its input silent (or its output unheard); the stream runs all the
    // same.
    for (size_t i = 0; i < PortCount; ++i) {
        if (!sources_[i].isEmpty())
            Wire(inPorts_[i], true, sources_[i]);
        if (!sinks_[i].isEmpty())
            Wire(outPorts_[i], false, sinks_[i]);
    }
    return true;
}

void TJackDriver::Stop()
{
    if (!running_)
        return;
    running_ = false;
    // Returns once libjack's process thread has ended (cancelled, then
    // joined; the callback holds the cancellation off while it runs). A
    // server that is gone answers nothing: the request fails at once.
    if (jack_)
        api_->Deactivate(jack_);
}

bool TJackDriver::StreamLost()
{
    if (notices_.Lost.load(std::memory_order_acquire)) {
        const QString reason = QString::fromLocal8Bit(notices_.Reason).trimmed();
        error_ = QStringLiteral("The JACK server stopped or closed the connection");
        error_ += reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason;
        return true;
    }
    // The server's buffer size changed while streaming: the host opens the
    // driver anew at the new size (this driver included; nothing here is
    // touched after the call).
    const auto announced = static_cast<int>(notices_.Frames.load(std::memory_order_acquire));
    if (running_ && announced > 0 && announced != frames_ && client_)
        client_->DriverResetRequest();
    return false;
}

bool TJackDriver::Available()
{
    // While open: whether its client lives. Otherwise a look for the server
    // (no server is started by it), whose client this driver then keeps.
    if (open_)
        return !notices_.Lost.load(std::memory_order_acquire);
    error_.clear();
    return EnsureClient();
}

void JackRunBuffer(jack_nframes_t frames, void* driver) noexcept
{
    auto* d = static_cast<TJackDriver*>(driver);
    // The table was loaded before the client that calls us was opened.
    const TJackApi& jack = *d->api_;
    const float* inputs[TJackDriver::PortCount];
    float* outputs[TJackDriver::PortCount];
    const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
    // Every input first: an input wired from one of our own outputs is
    // filled from that output's buffer when it is asked for (with the last
    // buffer's samples, before they are cleared below).
    for (size_t i = 0; i < TJackDriver::PortCount; ++i)
        inputs[i] = static_cast<const float*>(jack.PortGetBuffer(d->inPorts_[i], frames));
    for (size_t i = 0; i < TJackDriver::PortCount; ++i) {
        outputs[i] = static_cast<float*>(jack.PortGetBuffer(d->outPorts_[i], frames));
        // What the handler does not write stays silent (JACK's buffers hold
        // whatever was in them).
        if (outputs[i])
            std::memset(outputs[i], 0, bytes);
    }
    if (TDriverClient* c = d->client_) {
        TASIOBufferSwitch b;
        b.Inputs = inputs;
        b.InputCount = TJackDriver::PortCount;
        b.Outputs = outputs;
        b.OutputCount = TJackDriver::PortCount;
        b.Frames = static_cast<int>(frames);
        c->DriverBuffer(b);
    }
}

// ---- Routing ---------------------------------------------------------------

QStringList TJackDriver::Ports(unsigned long flags) const
{
    if (!jack_)
        return {};
    return TakeNames(*api_, api_->GetPorts(jack_, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags));
}

QStringList TJackDriver::SourcePorts() const
{
    return Ports(JackPortIsOutput);
}
QStringList TJackDriver::SinkPorts() const
{
    return Ports(JackPortIsInput);
}

QString TJackDriver::InputPortName(int index) const
{
    if (index < 0 || index >= PortCount || !inPorts_[static_cast<size_t>(index)])
        return {};
    return QString::fromUtf8(api_->PortName(inPorts_[static_cast<size_t>(index)]));
}

QString TJackDriver::OutputPortName(int index) const
{
    if (index < 0 || index >= PortCount || !outPorts_[static_cast<size_t>(index)])
        return {};
    return QString::fromUtf8(api_->PortName(outPorts_[static_cast<size_t>(index)]));
}

bool TJackDriver::Wire(jack_port_t* port, bool input, const QString& other)
{
    if (!jack_ || !port)
        return false;
    const QByteArray name = other.toUtf8();
    const char* ours = api_->PortName(port);
    const int r = input ? api_->Connect(jack_, name.constData(), ours) : api_->Connect(jack_, ours, name.constData());
    return r == 0 || r == EEXIST;
}

void TJackDriver::Unwire(jack_port_t* port, bool input)
{
    // An input has one source: all of its connections go. An output keeps
    // what feeds our own inputs (their choice).
    if (input) {
        api_->PortDisconnect(jack_, port);
        return;
    }
    const char* ours = api_->PortName(port);
    for (const QString& other : Connections(port)) {
        bool ownInput = false;
        for (jack_port_t* in : inPorts_)
            ownInput = ownInput || other == QString::fromUtf8(api_->PortName(in));
        if (!ownInput)
            api_->Disconnect(jack_, ours, other.toUtf8().constData());
    }
}

bool TJackDriver::ConnectInput(int index, const QString& source)
{
    if (index < 0 || index >= PortCount)
        return false;
    sources_[static_cast<size_t>(index)] = source;
    ForgetGraphLooks();
    if (!running_)
        return true;
    jack_port_t* port = inPorts_[static_cast<size_t>(index)];
    Unwire(port, true);
    return source.isEmpty() || Wire(port, true, source);
}

bool TJackDriver::ConnectOutput(int index, const QString& sink)
{
    if (index < 0 || index >= PortCount)
        return false;
    const QString previous = std::exchange(sinks_[static_cast<size_t>(index)], sink);
    ForgetGraphLooks();
    if (!running_)
        return true;
    jack_port_t* port = outPorts_[static_cast<size_t>(index)];
    // The graph read may not show a connection made a moment ago (the
    // server takes it up at its next cycle): the last sink chosen goes by
    // name.
    if (!previous.isEmpty())
        api_->Disconnect(jack_, api_->PortName(port), previous.toUtf8().constData());
    Unwire(port, false);
    return sink.isEmpty() || Wire(port, false, sink);
}

QString TJackDriver::InputSource(int index) const
{
    return index >= 0 && index < PortCount ? sources_[static_cast<size_t>(index)] : QString();
}

QString TJackDriver::OutputSink(int index) const
{
    return index >= 0 && index < PortCount ? sinks_[static_cast<size_t>(index)] : QString();
}

void TJackDriver::SetRouting(const TRouting& routing)
{
    routing_ = routing;
    for (int i = 0; i < PortCount; ++i) {
        const QString& chosen = routing.Inputs[static_cast<size_t>(i)];
        const QString source = chosen.isEmpty() ? QString::fromLatin1(DefaultSources[i]) : chosen;
        if (source != sources_[static_cast<size_t>(i)] || (running_ && InputConnections(i).isEmpty()))
            ConnectInput(i, source);
    }
    for (int i = 0; i < PortCount; ++i) {
        QString sink = QString::fromLatin1(DefaultSinks[i]);
        if (!routing.Outputs.isEmpty())
            sink = i < routing.Outputs.size() ? routing.Outputs[i] : QString();
        if (sink != sinks_[static_cast<size_t>(i)])
            ConnectOutput(i, sink);
    }
}

TRoutedChannels TJackDriver::RoutedChannels() const
{
    // The choice is wired by name: whatever it is, it arrives on our ports.
    TRoutedChannels r;
    if (routing_.Outputs.size() == 1)
        r.Outputs[1] = -1;
    return r;
}

bool TJackDriver::InputConnected(int channel) const
{
    if (channel < 0 || channel >= PortCount || !jack_ || !running_ || !inPorts_[static_cast<size_t>(channel)])
        return false;
    // Asked at every screen: the graph is looked at again only when it
    // has changed.
    const std::uint32_t changes = notices_.GraphChanges.load(std::memory_order_acquire);
    TConnectedLook& look = connectedLook_[static_cast<size_t>(channel)];
    if (!look.Valid || look.AtChange != changes) {
        look.Connected = api_->PortConnected(inPorts_[static_cast<size_t>(channel)]) > 0;
        look.AtChange = changes;
        look.Valid = true;
    }
    return look.Connected;
}

bool TJackDriver::FollowRouting()
{
    if (!jack_ || !running_ || notices_.Lost.load(std::memory_order_acquire))
        return false;
    // Nothing to follow while the graph stays as it was when last looked
    // at (a look walks the server's whole port table). A change made
    // meanwhile, our own wiring below included, is looked at next time.
    const std::uint32_t changes = notices_.GraphChanges.load(std::memory_order_acquire);
    if (followedValid_ && followedAt_ == changes)
        return false;
    followedAt_ = changes;
    followedValid_ = true;
    bool changed = false;
    const QStringList sources = SourcePorts();
    for (int i = 0; i < PortCount; ++i) {
        const QString& chosen = sources_[static_cast<size_t>(i)];
        if (chosen.isEmpty())
            continue;
        const QStringList wired = InputConnections(i);
        if (wired.contains(chosen))
            continue;
        if (sources.contains(chosen)) {
            // Back (a program started again): wired anew.
            Wire(inPorts_[static_cast<size_t>(i)], true, chosen);
            changed = true;
        } else if (wired.size() == 1) {
            // The port we were wired to now has another name: it was
            // renamed; the choice follows it.
            sources_[static_cast<size_t>(i)] = wired.front();
            if (!routing_.Inputs[static_cast<size_t>(i)].isEmpty())
                routing_.Inputs[static_cast<size_t>(i)] = wired.front();
            changed = true;
        }
    }
    const QStringList sinks = SinkPorts();
    for (int i = 0; i < PortCount; ++i) {
        const QString& chosen = sinks_[static_cast<size_t>(i)];
        if (!chosen.isEmpty() && sinks.contains(chosen) && !OutputConnections(i).contains(chosen)) {
            Wire(outPorts_[static_cast<size_t>(i)], false, chosen);
            changed = true;
        }
    }
    return changed;
}

QStringList TJackDriver::Connections(jack_port_t* port) const
{
    if (!jack_ || !port || !running_)
        return {};
    return TakeNames(*api_, api_->PortGetAllConnections(jack_, port));
}

QStringList TJackDriver::InputConnections(int index) const
{
    return index >= 0 && index < PortCount ? Connections(inPorts_[static_cast<size_t>(index)]) : QStringList();
}

QStringList TJackDriver::OutputConnections(int index) const
{
    return index >= 0 && index < PortCount ? Connections(outPorts_[static_cast<size_t>(index)]) : QStringList();
}

// ---- Panel -----------------------------------------------------------------

void TJackDriver::ControlPanel(QWidget* parent)
{
    // The server sets the buffer size (and the rate): the panel only shows it.
    TDriverPanels* panels = DriverPanels();
    if (!panels)
        return;
    TBufferSizePanel shown;
    shown.DriverName = name_;
    shown.Requested = frames_;
    shown.ServerSets = true;
    shown.Current = frames_;
    panels->BufferSizePanel(shown, parent);
}

// ---- Listing ---------------------------------------------------------------

TDriverList ListJackDrivers()
{
    PrepareJackLibrary();
    TDriverList list;
    // Without libjack there is no JACK driver; the other drivers are listed
    // all the same.
    const TJackApi* jack = JackApi();
    if (!jack)
        return list;
    jack_status_t status{};
    // One look, never starting a server; the driver takes the client over.
    jack_client_t* client = jack->ClientOpen(ClientName, JackNoStartServer, &status);
    if (client)
        list.push_back(std::make_unique<TJackDriver>(QStringLiteral("JACK: system"), client));
    return list;
}

QString MissingJackDriverReason(const QString& driverName)
{
    if (!driverName.trimmed().startsWith(QLatin1String("JACK"), Qt::CaseInsensitive))
        return {};
    return JackLibraryProblem();
}

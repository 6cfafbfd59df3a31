#pragma once
// The JACK driver, straight on libjack: one client of the server per driver,
// kept from the first opening until the server goes away or the driver is
// destroyed, with two input and two output ports registered once with it.
// The ports are wired by name each time the stream starts (default: the
// server's "system:capture_1" and "_2" into our inputs, our outputs to
// "system:playback_1" and "_2"); another source or sink can be chosen per
// port. The server sets the sample rate and the buffer size.
//
// A server that goes away is learnt from libjack's shutdown notice (a flag,
// polled by the host); every stop and close on a lost client returns at once
// (libjack answers a request to a vanished server with an error; nothing of
// ours waits for an answer that can never come).

#include "acquisition/audiodriver.h"
#include "acquisition/jackprocess.h"

#include <QStringList>

#include <array>

class TJackDriver final : public TAudioDriver {
public:
    static constexpr int PortCount = 2;

    // name: the driver's name in the list ("JACK: system"). client: a client
    // already opened for this driver (the listing's), or nullptr: the first
    // Open opens one. The driver owns it either way.
    explicit TJackDriver(QString name = QStringLiteral("JACK: system"), jack_client_t* client = nullptr);
    ~TJackDriver() override;
    TJackDriver(const TJackDriver&) = delete;
    TJackDriver& operator=(const TJackDriver&) = delete;

    QString Name() const override { return name_; }
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    int InputCount() const override { return open_ ? PortCount : 0; }
    int OutputCount() const override { return open_ ? PortCount : 0; }
    QString InputName(int index) const override;
    int BufferSize() const override { return open_ ? frames_ : 0; }
    int BufferMinimum() const override { return BufferSize(); }
    int BufferMaximum() const override { return BufferSize(); }
    bool CanSampleRate(double rate) const override;
    std::vector<double> SampleRates() const override;
    double SampleRate() const override { return rate_; }
    bool SetSampleRate(double rate) override;
    bool Start() override;
    void Stop() override;
    bool Running() const override { return running_; }
    bool StreamLost() override;
    bool Available() override;
    void ControlPanel(QWidget* parent) override;

    // The scope's choice (routing.h): the sources are every output port of
    // the graph and the sinks every input port, by name; the chosen ones are
    // wired to our two inputs and outputs (empty names: the default wiring).
    // CH1 always arrives on our input 0, CH2 on input 1.
    QStringList InputSources() const override { return SourcePorts(); }
    QStringList OutputSinks() const override { return SinkPorts(); }
    void SetRouting(const TRouting& routing) override;
    TRoutedChannels RoutedChannels() const override;
    bool InputConnected(int channel) const override;
    // A source that was renamed is followed under its new name; one that
    // went away and came back (or a sink) is wired again.
    bool FollowRouting() override;

    // ---- Routing, by port name ("client:port") ----------------------------
    // The graph's audio ports that can feed our inputs (every output port,
    // ours included) and that our outputs can feed (every input port), in
    // the server's order. Empty while the driver has no client.
    QStringList SourcePorts() const;
    QStringList SinkPorts() const;
    // Our own ports' full names ("Duradir:inport 0"); empty without a client.
    QString InputPortName(int index) const;
    QString OutputPortName(int index) const;
    // The source wired into our input index at every start (empty: none),
    // and the sink our output index feeds. While streaming the wiring
    // changes at once: the input's other connections are dropped, and the
    // output's but those into our own inputs. False for no such index, or
    // (while streaming) when the server refuses the connection (no such
    // port); the choice is kept for the next start all the same.
    bool ConnectInput(int index, const QString& source);
    bool ConnectOutput(int index, const QString& sink);
    QString InputSource(int index) const;
    QString OutputSink(int index) const;
    // What our port is connected to in the graph right now (empty: nothing,
    // or not streaming).
    QStringList InputConnections(int index) const;
    QStringList OutputConnections(int index) const;

    // The driver has a client of the server (none yet, or it was lost and
    // closed).
    bool HasClient() const { return jack_ != nullptr; }

private:
    bool EnsureClient();
    bool Prepare();
    void DropClient();
    // The next InputConnected and FollowRouting look at the graph again.
    void ForgetGraphLooks();
    bool Wire(jack_port_t* port, bool input, const QString& other);
    void Unwire(jack_port_t* port, bool input);
    QStringList Connections(jack_port_t* port) const;
    QStringList Ports(unsigned long flags) const;
    friend void JackRunBuffer(jack_nframes_t frames, void* driver) noexcept;

    QString name_;
    // libjack's functions (jackapi.h); nullptr when it could not be loaded
    // (then the driver never has a client).
    const TJackApi* api_ = nullptr;
    jack_client_t* jack_ = nullptr;
    // Callbacks set and ports registered with jack_.
    bool prepared_ = false;
    std::array<jack_port_t*, PortCount> inPorts_{};
    std::array<jack_port_t*, PortCount> outPorts_{};
    std::array<QString, PortCount> sources_;
    std::array<QString, PortCount> sinks_;
    bool open_ = false;
    bool running_ = false;
    double rate_ = 0.0;
    int frames_ = 0;
    // Written by libjack's threads (jackprocess.cpp), read here.
    TJackNotices notices_;
    // What InputConnected and FollowRouting last learnt of the graph, and
    // at which of its changes (notices_.GraphChanges).
    struct TConnectedLook {
        bool Valid = false;
        bool Connected = false;
        std::uint32_t AtChange = 0;
    };
    mutable std::array<TConnectedLook, PortCount> connectedLook_{};
    bool followedValid_ = false;
    std::uint32_t followedAt_ = 0;
};

// Lists the JACK drivers with one client of the server, or none when no
// server runs (the server is never started by the look): "JACK: system",
// which takes that client over. Empty without a server, and without libjack
// (not installed, or lacking a function we call).
TDriverList ListJackDrivers();

// For a driver asked for by name that is not in the list: when the name is
// a JACK driver's ("JACK: ...") and libjack could not be loaded, that in
// words ("The JACK library could not be loaded: ..."); otherwise empty.
QString MissingJackDriverReason(const QString& driverName);

// Once, before libjack is used: keeps its own diagnostics (a server that is
// not running, a lost connection) off the program's error output (the
// drivers say what failed through LastError), and ignores SIGPIPE from then
// on: a write to a socket whose server has gone fails with an error instead
// of ending the program (libjack writes its requests without guarding
// against it). Safe to call again.
void PrepareJackLibrary();

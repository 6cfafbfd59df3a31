#pragma once
// One audio device as the host sees it: its inputs and outputs, opening it at
// its buffer size and sample rate, streaming, and its own settings panel.
// Implemented over RtAudio (one driver per device) and by the built-in
// signal simulator.

#include "acquisition/routing.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;

// The buffer sizes a driver's panel lets the user ask for.
inline constexpr int DriverBufferMinimum = 256;
inline constexpr int DriverBufferMaximum = 8192;
inline constexpr int DriverBufferDefault = 1024;

// A stored or asked-for buffer size outside the sizes a panel offers reads
// as the default (a damaged settings file must not leave every start
// refused).
inline constexpr int AllowedBufferSize(int size)
{
    return size >= DriverBufferMinimum && size <= DriverBufferMaximum ? size : DriverBufferDefault;
}

// What reaches the host once per driver buffer, on the driver's thread.
// Inputs[k] and Outputs[k] hold Frames 32-bit samples each (full scale
// +-1.0). Frames is the host's BufferSize unless the driver changed its size
// while streaming.
struct TASIOBufferSwitch {
    const float* const* Inputs = nullptr;
    int InputCount = 0;
    float* const* Outputs = nullptr;
    int OutputCount = 0;
    int Frames = 0;
};

// The receiver of a driver's buffers and requests (the host).
class TDriverClient {
public:
    virtual ~TDriverClient() = default;
    // Driver thread. Must not block, allocate or throw.
    virtual void DriverBuffer(const TASIOBufferSwitch& buffers) noexcept = 0;
    // User-interface thread: the driver's buffer size changed and it wants to
    // be opened anew (resuming the stream when it ran).
    virtual void DriverResetRequest() = 0;
};

class TAudioDriver {
public:
    virtual ~TAudioDriver() = default;

    virtual QString Name() const = 0;

    // Creates the buffers for every input and output at the driver's
    // preferred buffer size and its current sample rate. False when the
    // device cannot be opened; nothing stays open then.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual int InputCount() const = 0;
    virtual int OutputCount() const = 0;
    virtual QString InputName(int index) const = 0;

    // Valid while open.
    virtual int BufferSize() const = 0;
    virtual int BufferMinimum() const = 0;
    virtual int BufferMaximum() const = 0;

    virtual bool CanSampleRate(double rate) const = 0;
    // The rates the device offers (known once it has been opened; a JACK
    // device offers the server's rate only).
    virtual std::vector<double> SampleRates() const = 0;
    // The rate the driver runs at (kept between openings, like a device's
    // clock setting).
    virtual double SampleRate() const = 0;
    // Asks for a rate; false when the driver refuses it. While open the
    // buffers are made anew at the new rate.
    virtual bool SetSampleRate(double rate) = 0;

    // Streaming. Start is only valid while open; false when it fails.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;

    // Polled on the user-interface thread while streaming: true once the
    // device has gone away (server stopped, interface unplugged). The host
    // then calls Close, which must not wait for the device.
    virtual bool StreamLost() = 0;
    // Whether an Open would find the device now (used to start again once a
    // lost device is back). Never shows a message.
    virtual bool Available() = 0;

    // The driver's own settings dialog (modal).
    virtual void ControlPanel(QWidget* parent) = 0;

    // ---- Routing (routing.h)
    // What a scope channel can be fed from, by name, in the device's order
    // (by default every input's name), and the outputs the generator can play
    // on ("Out 1" ... by default).
    virtual QStringList InputSources() const
    {
        QStringList names;
        for (int i = 0; i < InputCount(); ++i)
            names << InputName(i);
        return names;
    }
    virtual QStringList OutputSinks() const { return NumberedNames(QStringLiteral("Out "), OutputCount()); }
    // Takes the choice; it counts from the next Open (a driver that wires
    // by name applies it at once while streaming).
    virtual void SetRouting(const TRouting& routing) { routing_ = routing; }
    const TRouting& Routing() const { return routing_; }
    // Where the chosen channels arrive in the buffers handed over (valid
    // while open).
    virtual TRoutedChannels RoutedChannels() const { return ResolveRouting(routing_, InputSources(), OutputSinks()); }
    // How many inputs the open stream delivers (a driver that opens only as
    // many as the highest chosen input needs: fewer than InputCount; a
    // choice beyond them needs a new opening).
    virtual int StreamedInputCount() const { return InputCount(); }
    // Whether the chosen source of a channel is connected right now (a
    // device that streams its inputs: always; JACK: the port is wired).
    // User-interface thread.
    virtual bool InputConnected(int channel) const { return channel == 0 || channel == 1; }
    // Polled on the user-interface thread while streaming: follows sources
    // that were renamed, went away or came back (JACK). True when the
    // routing (names or connections) changed.
    virtual bool FollowRouting() { return false; }

    void SetClient(TDriverClient* client) { client_ = client; }

    // Why the last Open or Start failed, or why the stream was lost, in the
    // words of the audio library where it gave any; empty when nothing
    // failed.
    QString LastError() const { return error_; }

protected:
    TDriverClient* client_ = nullptr;
    QString error_;
    TRouting routing_;
};

using TDriverList = std::vector<std::unique_ptr<TAudioDriver>>;

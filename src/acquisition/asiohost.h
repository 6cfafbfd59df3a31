#pragma once
// The audio host: the list of drivers, the selected driver's buffers, sample
// rate and streaming, and the buffer-switch event on the driver's thread.

#include "acquisition/audiodriver.h"
#include "acquisition/driverlisting.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QTimer;
class QWidget;

// The error a driver that cannot be loaded raises; its text is shown as it
// stands: "Audio device failed!" and, on a second line, the cause the audio
// library reported.
class TASIOError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TASIOHost : public QObject, private TDriverClient {
    Q_OBJECT
public:
    explicit TASIOHost(TDriverList drivers, QObject* parent = nullptr);
    ~TASIOHost() override;

    // Names of the drivers; a position in this list is a driver index.
    QStringList DriverList() const;

    int DriverIndex() const { return index_; }
    // Selects a driver (closing the one open); the current index does nothing.
    void SetDriverIndex(int index);

    // Opens the selected driver (closing it first when open, streaming again
    // when it was active). Raises TASIOError("Audio device failed!" + cause).
    void OpenDriver();
    void CloseDriver();
    bool DriverOpen() const;

    int InputChannelCount() const;
    int OutputChannelCount() const;
    // The input's name, at most 32 characters; empty for no such input.
    QString GetInputChannelInfo(int index) const;

    // The selected driver's sources and sinks by name (routing.h; empty
    // while none is open).
    QStringList InputSources() const;
    QStringList OutputSinks() const;
    // Hands the choice to the selected driver (it counts from the next
    // opening; JACK wires it at once while streaming).
    void SetRouting(const TRouting& routing);
    // Where the chosen channels arrive (the defaults while none is open).
    TRoutedChannels RoutedChannels() const;
    // The inputs the open stream delivers (0 while none is open).
    int StreamedInputCount() const;
    // The chosen source of a channel is connected (true without a driver
    // that wires by name).
    bool InputConnected(int channel) const;
    // Follows renamed, vanished and returning sources while streaming; true
    // when anything changed.
    bool FollowRouting();

    // Valid after OpenDriver; 0 while no driver is open.
    int BufferSize() const;
    int BufferMinimum() const;
    int BufferMaximum() const;

    // 0 when the driver accepts the rate, 1 when not, -1000 when no driver
    // is loaded.
    int CanSampleRate(double rate) const;
    // The rate in use (0 with no driver open); writing asks the driver.
    double SampleRate() const;
    void SetSampleRate(double rate);
    // The rates the open driver offers (empty while none is open).
    std::vector<double> SampleRates() const;

    bool Active() const { return active_; }
    // True starts streaming (raising TASIOError when the driver cannot),
    // false stops it.
    void SetActive(bool active);

    // The driver's own settings panel.
    void ControlPanel(QWidget* parent = nullptr);

    // Whether the selected driver's device can be opened now; no message.
    bool DriverAvailable() const;

    // The driver at a list position (nullptr outside the list).
    TAudioDriver* Driver(int index) const;

    // Why the selected driver last failed or lost its stream (empty: it did
    // not).
    QString LastError() const;

    // Where a fresh driver list comes from (the program's: every device of
    // the system, then the simulator). Unset: the list stays as created.
    std::function<TDriverList()> DriverSource;
    // Reads the driver list anew from DriverSource while the host is not
    // active. Drivers listed before keep their objects (and settings); new
    // ones come in the source's order; ones gone are dropped, except the
    // selected driver, which stays listed and selected (before the source's
    // last entry, the simulator). True when the names changed. While a
    // listing is under way: waits for it and takes its list instead.
    bool RefreshDriverList();

    // Takes the driver list from a listing under way, in place of the list
    // given at creation; until it has come the host lists no driver.
    void ListDriversFrom(std::unique_ptr<TDriverListing> listing);
    // A listing is under way: its list has not been taken yet.
    bool DriverListPending() const { return listing_ != nullptr; }
    // Starts the listing under way if it waits for a start (nothing
    // otherwise).
    void StartDriverListing();
    // Waits for the listing under way and takes its list (nothing when none
    // is under way).
    void WaitForDriverList();
    // The last listing failed (its source raised): no driver came from it.
    bool DriverListFailed() const { return listingFailed_; }
    // User-interface thread: the list of a listing has been taken, when it
    // came or by a wait.
    std::function<void()> OnDriverListReady;

    // The buffer-switch event: driver thread, once per buffer while active.
    // Set it while the host is not active.
    std::function<void(TASIOHost& sender, const TASIOBufferSwitch& buffers)> OnBufferSwitch32;

    // User-interface thread: the device went away while streaming. The host
    // has stopped and closed the driver already.
    std::function<void()> OnStreamLost;

private:
    void DriverBuffer(const TASIOBufferSwitch& buffers) noexcept override;
    void DriverResetRequest() override;
    TAudioDriver* Current() const;
    void CheckStream();
    void StreamLost();
    [[noreturn]] void Fail(const TAudioDriver* d) const;
    void TakeDriverList(TDriverList fresh);

    TDriverList drivers_;
    int index_ = -1;
    bool active_ = false;
    QTimer* watchdog_ = nullptr;
    bool listingFailed_ = false;
    // Last: its worker, which may post to this object, ends before the
    // object goes.
    std::unique_ptr<TDriverListing> listing_;
};

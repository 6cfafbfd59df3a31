/*
 * Keeps the list of audio drivers and forwards the host's calls to the selected one, tracked by
 * index_, while active_ records whether it streams. OpenDriver, SetActive and CloseDriver keep
 * active_ and the watchdog timer in step. The timer polls CheckStream every 200 ms while
 * streaming, and a lost device ends in StreamLost and OnStreamLost. A fresh list, from
 * DriverSource or from a background listing, is merged in by TakeDriverList, which keeps existing
 * driver objects by name and keeps the selection. Failures to open or start are thrown as
 * TASIOError carrying the driver's LastError.
 */
#include "acquisition/asiohost.h"

#include "core/uitext.h"

#include <QTimer>

#include <algorithm>

namespace {

const char* const DriverFailed = "Audio device failed!";

// How often a running stream is checked for a device that went away.
constexpr int WatchdogMs = 200;

} // namespace

TASIOHost::TASIOHost(TDriverList drivers, QObject* parent)
    : QObject(parent)
    , drivers_(std::move(drivers))
    , watchdog_(new QTimer(this))
{
    // Every driver reports its buffers and reset requests to this host; the destructor and
    // TakeDriverList clear the link before a driver leaves the host.
    for (auto& d : drivers_)
        d->SetClient(this);
    watchdog_->setInterval(WatchdogMs);
    connect(watchdog_, &QTimer::timeout, this, &TASIOHost::CheckStream);
}

TASIOHost::~TASIOHost()
{
    for (auto& d : drivers_) {
        d->Stop();
        d->Close();
        d->SetClient(nullptr);
    }
}

QStringList TASIOHost::DriverList() const
{
    QStringList names;
    for (const auto& d : drivers_)
        names << d->Name();
    return names;
}

TAudioDriver* TASIOHost::Driver(int index) const
{
    if (index < 0 || index >= static_cast<int>(drivers_.size()))
        return nullptr;
    return drivers_[static_cast<size_t>(index)].get();
}

TAudioDriver* TASIOHost::Current() const
{
    return Driver(index_);
}

void TASIOHost::SetDriverIndex(int index)
{
    // Reselecting the current index leaves an open or streaming driver alone; any other index
    // closes it first, and an index outside the list (say 7 with 3 drivers) selects nothing.
    if (index == index_)
        return;
    CloseDriver();
    index_ = Driver(index) ? index : -1;
}

void TASIOHost::Fail(const TAudioDriver* d) const
{
    std::string text = GetUIText(QString::fromLatin1(DriverFailed), 164).toStdString();
    const QString cause = d ? d->LastError() : QStringLiteral("No audio driver is selected.");
    // With an empty cause the message is the first line alone, with no trailing newline.
    if (!cause.isEmpty()) {
        text += '\n';
        text += cause.toStdString();
    }
    throw TASIOError(text);
}

QString TASIOHost::LastError() const
{
    const TAudioDriver* d = Current();
    return d ? d->LastError() : QString();
}

bool TASIOHost::RefreshDriverList()
{
    // A pending listing comes first: its arrival replaces the list, and the result compares the
    // names before and after the wait.
    if (listing_) {
        const QStringList before = DriverList();
        WaitForDriverList();
        return DriverList() != before;
    }
    // The list is never swapped under a streaming driver; a throwing source leaves the current
    // list and reports no change.
    if (!DriverSource || active_)
        return false;
    TDriverList fresh;
    try {
        fresh = DriverSource();
    } catch (...) {
        return false;
    }
    const QStringList before = DriverList();
    TakeDriverList(std::move(fresh));
    return DriverList() != before;
}

void TASIOHost::TakeDriverList(TDriverList fresh)
{
    TAudioDriver* selected = Current();
    TDriverList next;
    next.reserve(fresh.size() + 1);
    for (auto& f : fresh) {
        if (!f)
            continue;
        // Two devices may carry one name: each old driver is taken once.
        const auto old =
            std::find_if(drivers_.begin(), drivers_.end(), [&f](const auto& d) { return d && d->Name() == f->Name(); });
        // A name listed again keeps its old object and leaves that slot null, which the search
        // skips: with two fresh drivers named "A" and one old "A", the first reuses the old object
        // and the second is the fresh one.
        next.push_back(old != drivers_.end() ? std::move(*old) : std::move(f));
    }
    // A selected driver missing from the fresh list is moved back in at its old position, clamped
    // to the last slot: old index 4 in a fresh list of 3 goes in at 2, before the last entry.
    if (selected && std::none_of(next.begin(), next.end(), [selected](const auto& d) { return d.get() == selected; })) {
        const auto it =
            std::find_if(drivers_.begin(), drivers_.end(), [selected](const auto& d) { return d.get() == selected; });
        const size_t at = next.empty() ? 0 : std::min(static_cast<size_t>(index_), next.size() - 1);
        next.insert(next.begin() + static_cast<std::ptrdiff_t>(at), std::move(*it));
    }
    // Only old drivers not carried over are left here (carried ones were moved out and are null);
    // they are shut down and unlinked before the old vector destroys them.
    for (auto& d : drivers_) {
        if (d) {
            d->Stop();
            d->Close();
            d->SetClient(nullptr);
        }
    }
    drivers_ = std::move(next);
    // Positions are recomputed because entries moved; index_ stays -1 when nothing was selected.
    index_ = -1;
    for (size_t i = 0; i < drivers_.size(); ++i) {
        drivers_[i]->SetClient(this);
        if (drivers_[i].get() == selected)
            index_ = static_cast<int>(i);
    }
}

void TASIOHost::ListDriversFrom(std::unique_ptr<TDriverListing> listing)
{
    listing_ = std::move(listing);
    listingFailed_ = false;
    // The listing calls WaitForDriverList when its list arrives, so the list is taken on arrival
    // even when nobody waits.
    if (listing_)
        listing_->WhenReady(this, [this] { WaitForDriverList(); });
}

void TASIOHost::StartDriverListing()
{
    if (listing_)
        listing_->Start();
}

void TASIOHost::WaitForDriverList()
{
    if (!listing_)
        return;
    // No longer pending from here: a handler run by the list's arrival may
    // ask again.
    const std::unique_ptr<TDriverListing> listing = std::move(listing_);
    TDriverList fresh;
    try {
        // A throwing listing leaves fresh empty, so the merge drops every driver but the selected
        // one, and listingFailed_ records why.
        fresh = listing->Take();
    } catch (...) {
        listingFailed_ = true;
    }
    TakeDriverList(std::move(fresh));
    if (OnDriverListReady)
        OnDriverListReady();
}

void TASIOHost::OpenDriver()
{
    TAudioDriver* d = Current();
    // Fail throws, so nothing below runs without a driver.
    if (!d)
        Fail(nullptr);
    const bool wasActive = active_;
    if (d->IsOpen()) {
        if (active_)
            d->Stop();
        d->Close();
    }
    // A failing Open throws with the host already marked inactive; a successful reopen of a
    // streaming driver resumes through SetActive, which may throw in turn.
    active_ = false;
    watchdog_->stop();
    if (!d->Open())
        Fail(d);
    if (wasActive)
        SetActive(true);
}

void TASIOHost::CloseDriver()
{
    watchdog_->stop();
    if (TAudioDriver* d = Current()) {
        if (active_)
            d->Stop();
        d->Close();
    }
    active_ = false;
}

bool TASIOHost::DriverOpen() const
{
    const TAudioDriver* d = Current();
    return d && d->IsOpen();
}

int TASIOHost::InputChannelCount() const
{
    return DriverOpen() ? Current()->InputCount() : 0;
}
int TASIOHost::OutputChannelCount() const
{
    return DriverOpen() ? Current()->OutputCount() : 0;
}

QString TASIOHost::GetInputChannelInfo(int index) const
{
    if (index < 0 || index >= InputChannelCount())
        return {};
    // Longer names are cut: a 40-character name keeps its first 32.
    return Current()->InputName(index).left(32);
}

QStringList TASIOHost::InputSources() const
{
    return DriverOpen() ? Current()->InputSources() : QStringList();
}

QStringList TASIOHost::OutputSinks() const
{
    return DriverOpen() ? Current()->OutputSinks() : QStringList();
}

void TASIOHost::SetRouting(const TRouting& routing)
{
    if (TAudioDriver* d = Current())
        d->SetRouting(routing);
}

TRoutedChannels TASIOHost::RoutedChannels() const
{
    return DriverOpen() ? Current()->RoutedChannels() : TRoutedChannels();
}

int TASIOHost::StreamedInputCount() const
{
    return DriverOpen() ? Current()->StreamedInputCount() : 0;
}

bool TASIOHost::InputConnected(int channel) const
{
    const TAudioDriver* d = Current();
    return d && active_ ? d->InputConnected(channel) : true;
}

bool TASIOHost::FollowRouting()
{
    TAudioDriver* d = Current();
    return d && active_ && d->FollowRouting();
}

int TASIOHost::BufferSize() const
{
    return DriverOpen() ? Current()->BufferSize() : 0;
}
int TASIOHost::BufferMinimum() const
{
    return DriverOpen() ? Current()->BufferMinimum() : 0;
}
int TASIOHost::BufferMaximum() const
{
    return DriverOpen() ? Current()->BufferMaximum() : 0;
}

int TASIOHost::CanSampleRate(double rate) const
{
    if (!DriverOpen())
        return -1000;
    return Current()->CanSampleRate(rate) ? 0 : 1;
}

double TASIOHost::SampleRate() const
{
    return DriverOpen() ? Current()->SampleRate() : 0.0;
}

std::vector<double> TASIOHost::SampleRates() const
{
    return DriverOpen() ? Current()->SampleRates() : std::vector<double>{};
}

void TASIOHost::SetSampleRate(double rate)
{
    if (!DriverOpen())
        return;
    TAudioDriver* d = Current();
    // Asking for the rate in use does nothing, so an open driver does not rebuild its buffers.
    if (d->SampleRate() == rate)
        return;
    // A rate the driver refuses leaves the old one, as a driver does.
    d->SetSampleRate(rate);
    // A driver that stops running after the rate change is treated as a lost device: closed, with
    // OnStreamLost called.
    if (active_ && !d->Running())
        StreamLost();
}

void TASIOHost::SetActive(bool active)
{
    TAudioDriver* d = Current();
    if (active == active_)
        return;
    if (!active) {
        watchdog_->stop();
        active_ = false;
        if (d)
            d->Stop();
        return;
    }
    // A failed Start leaves active_ false and the watchdog stopped, and throws with the driver's
    // error.
    if (!d || !d->IsOpen() || !d->Start())
        Fail(d);
    active_ = true;
    watchdog_->start();
}

void TASIOHost::ControlPanel(QWidget* parent)
{
    if (TAudioDriver* d = Current())
        d->ControlPanel(parent);
}

bool TASIOHost::DriverAvailable() const
{
    TAudioDriver* d = Current();
    return d && d->Available();
}

void TASIOHost::DriverBuffer(const TASIOBufferSwitch& buffers) noexcept
{
    if (OnBufferSwitch32)
        OnBufferSwitch32(*this, buffers);
}

void TASIOHost::DriverResetRequest()
{
    TAudioDriver* d = Current();
    if (!d || !d->IsOpen())
        return;
    // Closing and opening again lets the driver take its new buffer size; streaming resumes only
    // if it ran before.
    const bool wasActive = active_;
    watchdog_->stop();
    active_ = false;
    d->Stop();
    d->Close();
    // On failure the driver is left closed; OnStreamLost fires only when a running stream was
    // interrupted.
    if (!d->Open() || (wasActive && !d->Start())) {
        d->Close();
        if (wasActive && OnStreamLost)
            OnStreamLost();
        return;
    }
    if (wasActive) {
        active_ = true;
        watchdog_->start();
    }
}

void TASIOHost::CheckStream()
{
    TAudioDriver* d = Current();
    if (!active_ || !d)
        return;
    // Reached from the watchdog only while active: SetActive and every closing path stop the
    // timer.
    if (d->StreamLost())
        StreamLost();
}

void TASIOHost::StreamLost()
{
    watchdog_->stop();
    active_ = false;
    // Closed without Stop: the device is gone, and a driver's Close must not wait for it.
    if (TAudioDriver* d = Current())
        d->Close();
    if (OnStreamLost)
        OnStreamLost();
}

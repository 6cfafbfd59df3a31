/*
 * Runs a driver-listing source once on a worker thread and hands its list, or the exception it
 * raised, to the owner. Run stores the result and sets ready_ under lock_, wakes any Take waiting
 * on ended_, then posts the WhenReady callback through Notify. Whichever of Run and WhenReady
 * comes second does the posting. The destructor joins the worker.
 */
#include "acquisition/driverlisting.h"

#include <QMetaObject>
#include <QObject>

TDriverListing::TDriverListing(TSource source, bool startNow)
    : source_(std::move(source))
{
    if (startNow)
        Start();
}

void TDriverListing::Start()
{
    if (worker_.joinable())
        return;
    // The lambda owns the source from here on and source_ is left empty, so a later Start finds
    // the thread joinable and does nothing.
    worker_ = std::thread([this, source = std::move(source_)] { Run(source); });
}

TDriverListing::~TDriverListing()
{
    if (worker_.joinable())
        worker_.join();
}

void TDriverListing::Run(const TSource& source)
{
    TDriverList list;
    std::exception_ptr error;
    try {
        if (source)
            list = source();
    } catch (...) {
        error = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(lock_);
    list_ = std::move(list);
    error_ = error;
    ready_ = true;
    ended_.notify_all();
    Notify(lock);
}

void TDriverListing::Notify(std::unique_lock<std::mutex>& lock)
{
    if (!done_)
        return;
    // done_ is moved out and cleared under the lock, so the callback is posted at most once. The
    // lock is released before posting.
    std::function<void()> done = std::move(done_);
    done_ = nullptr;
    QPointer<QObject> context = context_;
    lock.unlock();
    // The owner of context waits for this thread before it goes (the host
    // owns its listing), so context is alive while the call is posted.
    if (context)
        QMetaObject::invokeMethod(context.data(), std::move(done), Qt::QueuedConnection);
}

bool TDriverListing::Ready() const
{
    const std::lock_guard<std::mutex> lock(lock_);
    return ready_;
}

TDriverList TDriverListing::Take()
{
    Start();
    std::unique_lock<std::mutex> lock(lock_);
    ended_.wait(lock, [this] { return ready_; });
    // A second Take gets an empty list. taken_ is set before the rethrow, so a stored error is
    // raised to one caller only.
    if (taken_)
        return {};
    taken_ = true;
    if (error_)
        std::rethrow_exception(error_);
    return std::move(list_);
}

void TDriverListing::WhenReady(QObject* context, std::function<void()> done)
{
    std::unique_lock<std::mutex> lock(lock_);
    context_ = context;
    done_ = std::move(done);
    if (ready_)
        Notify(lock);
}

#pragma once
// A driver list made on a worker thread. Listing the system's devices takes
// from a few milliseconds to half a second (every probe of a JACK device
// opens a client of the server), and the windows need not wait for it: the
// start-up begins the listing once the main window has been drawn (the
// listing's work would only slow the drawing down on a busy machine) and the
// host takes the list once it is there.

#include "acquisition/audiodriver.h"

#include <QPointer>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class QObject;

class TDriverListing {
public:
    using TSource = std::function<TDriverList()>;

    // Starts source on a thread of its own at once, or, with startNow
    // false, at Start() or Take(), whichever comes first. Call it with the
    // application object made (the drivers may read settings files).
    explicit TDriverListing(TSource source, bool startNow = true);
    // Waits for the source to end.
    ~TDriverListing();
    TDriverListing(const TDriverListing&) = delete;
    TDriverListing& operator=(const TDriverListing&) = delete;

    // Starts a listing made with startNow false (nothing once started).
    // From the owner's thread.
    void Start();
    // The source has ended.
    bool Ready() const;
    // Waits for the source to end (started first if it was not) and hands
    // its list over (once; an empty list after). Raises what the source
    // raised.
    TDriverList Take();
    // Runs done on context's thread once the source has ended: queued from
    // the worker, or queued at once when it has ended already. Not run when
    // context is gone by then. One call only.
    void WhenReady(QObject* context, std::function<void()> done);

private:
    void Run(const TSource& source);
    void Notify(std::unique_lock<std::mutex>& lock);

    mutable std::mutex lock_;
    std::condition_variable ended_;
    bool ready_ = false;
    bool taken_ = false;
    TDriverList list_;
    std::exception_ptr error_;
    QPointer<QObject> context_;
    std::function<void()> done_;
    TSource source_; // until started
    std::thread worker_;
};

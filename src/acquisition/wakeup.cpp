/*
 * Turns a flag raised on any thread into a single callback on the thread that owns the object,
 * checked by two precise Qt timers. The repeating poll_ timer looks every PollMs while listening.
 * The single-shot due_ timer fires at the expected time, and Look re-arms it every PollMs until
 * the flag shows up. Poll clears the flag and stops due_ before it calls back, so several wake-ups
 * between two looks give one call.
 */
#include "acquisition/wakeup.h"

#include <QTimer>

#include <algorithm>

static_assert(std::atomic<bool>::is_always_lock_free, "the driver's thread must never wait for the flag");

TCrossThreadWakeUp::TCrossThreadWakeUp(std::function<void()> onWake, QObject* parent)
    : QObject(parent)
    , poll_(new QTimer(this))
    , due_(new QTimer(this))
    , onWake_(std::move(onWake))
{
    poll_->setTimerType(Qt::PreciseTimer);
    poll_->setInterval(PollMs);
    connect(poll_, &QTimer::timeout, this, &TCrossThreadWakeUp::Poll);
    poll_->start();
    due_->setTimerType(Qt::PreciseTimer);
    due_->setSingleShot(true);
    connect(due_, &QTimer::timeout, this, &TCrossThreadWakeUp::Look);
}

TCrossThreadWakeUp::~TCrossThreadWakeUp() = default;

void TCrossThreadWakeUp::WakeUp() noexcept
{
    pending_.store(true, std::memory_order_release);
}

void TCrossThreadWakeUp::SetListening(bool on)
{
    // Returning early when nothing changes keeps a running poll timer from being restarted and
    // shifted.
    if (on == poll_->isActive())
        return;
    if (on) {
        poll_->start();
        // One waiting since the last look comes at once.
        Poll();
    } else {
        poll_->stop();
    }
}

bool TCrossThreadWakeUp::Listening() const
{
    return poll_->isActive();
}

void TCrossThreadWakeUp::Expect(int ms)
{
    due_->start(std::max(ms, 0));
}

bool TCrossThreadWakeUp::Expecting() const
{
    return due_->isActive();
}

void TCrossThreadWakeUp::CancelExpect()
{
    due_->stop();
}

void TCrossThreadWakeUp::Look()
{
    if (pending_.load(std::memory_order_acquire))
        Poll();
    else
        due_->start(PollMs);
}

void TCrossThreadWakeUp::Poll()
{
    // exchange reads and clears in one step, so a WakeUp that lands after it raises the flag again
    // and is caught at the next look, not lost.
    if (!pending_.exchange(false, std::memory_order_acq_rel))
        return;
    due_->stop();
    if (onWake_)
        onWake_();
}

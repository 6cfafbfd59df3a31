#include "acquisition/wakeup.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

TCrossThreadWakeUp::TCrossThreadWakeUp(std::function<void()> onWake, QObject* parent)
    : QObject(parent)
    , onWake_(std::move(onWake))
{
    fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("Cannot create the wake-up channel of the audio thread");
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TCrossThreadWakeUp::Drain);
}

TCrossThreadWakeUp::~TCrossThreadWakeUp()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void TCrossThreadWakeUp::WakeUp() noexcept
{
    const std::uint64_t one = 1;
    // EAGAIN only when the counter is near overflow: a wake-up is pending
    // then anyway.
    ssize_t r;
    do {
        r = ::write(fd_, &one, sizeof one);
    } while (r < 0 && errno == EINTR);
}

void TCrossThreadWakeUp::Drain()
{
    std::uint64_t count = 0;
    ssize_t r;
    do {
        r = ::read(fd_, &count, sizeof count);
    } while (r < 0 && errno == EINTR);
    if (r == static_cast<ssize_t>(sizeof count) && onWake_)
        onWake_();
}

#pragma once
// A wake-up from any thread to the user-interface thread: WakeUp writes to a
// non-blocking eventfd (no allocation, no lock, safe on the driver's thread);
// a socket notifier on the thread that made the object then runs the
// callback once for any number of wake-ups that came in meanwhile.

#include "acquisition/capturecycle.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

class TCrossThreadWakeUp : public QObject, public TWakeUpTarget {
    Q_OBJECT
public:
    // Raises std::runtime_error when the system gives no eventfd.
    explicit TCrossThreadWakeUp(std::function<void()> onWake, QObject* parent = nullptr);
    ~TCrossThreadWakeUp() override;

    void WakeUp() noexcept override;

private:
    void Drain();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> onWake_;
};

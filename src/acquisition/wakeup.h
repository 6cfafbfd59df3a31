#pragma once
// A wake-up from any thread to the user-interface thread. WakeUp only raises
// a flag (no allocation, no lock, no system call: safe on the driver's
// thread); the thread that made the object looks at the flag and runs the
// callback once for any number of wake-ups that came in meanwhile.
//
// When it looks: every PollMs milliseconds while it listens (from its
// creation on), or, told when a wake-up is due (Expect), first then and every
// PollMs after until it has come.
//
// Why no eventfd or pipe: waking the sleeping user-interface thread from the
// driver's thread costs the driver's thread the scheduler's work of the
// wake-up, measured at 32 to 43 us (median) and up to 288 us per capture on
// a virtual machine (bench_callback_path), several times the rest of the
// handler. And why the
// scope does not simply look every 2 ms: each look is a timer interrupt,
// which may land on the processor the driver's thread runs on and delay it.

#include "acquisition/capturecycle.h"

#include <QObject>

#include <atomic>
#include <functional>

class QTimer;

class TCrossThreadWakeUp : public QObject, public TWakeUpTarget {
    Q_OBJECT
public:
    static constexpr int PollMs = 2;

    // Listens from the start.
    explicit TCrossThreadWakeUp(std::function<void()> onWake, QObject* parent = nullptr);
    ~TCrossThreadWakeUp() override;

    void WakeUp() noexcept override;

    // Whether it looks every PollMs. A wake-up that comes while it does not
    // look waits until it looks again.
    void SetListening(bool on);
    bool Listening() const;

    // One wake-up is due in about ms milliseconds: looks then, and every
    // PollMs after until it has come (then stops looking, unless it
    // listens). A later call replaces the time.
    void Expect(int ms);
    bool Expecting() const;
    // No wake-up is due any more (the stream stopped).
    void CancelExpect();

private:
    void Poll();
    void Look();

    std::atomic<bool> pending_{false};
    QTimer* poll_ = nullptr; // listening: every PollMs
    QTimer* due_ = nullptr;  // expecting: once, then every PollMs
    std::function<void()> onWake_;
};

#pragma once
// The streaming ring of the "Live" refresh: the driver's thread writes every
// buffer of the first two inputs behind the last; the user-interface thread
// copies the newest samples out whenever it draws. One writer, any number of
// readers that only read.
//
// The writer never waits for a reader and never allocates, locks or calls
// the system: it claims the slots it is about to overwrite (Claimed), writes
// them, then publishes them (Written). A reader copies a stretch of published
// samples and then looks at Claimed again: when the writer has come round to
// any slot of that stretch meanwhile, the copy is refused (the reader fell
// behind) and the reader asks again for newer samples. Every slot is read and
// written as a relaxed atomic, so a copy that races the writer is detected,
// never undefined.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class TSampleRing {
public:
    // The slots of each channel: at least this many samples (at 192 kHz
    // well over two seconds).
    static constexpr std::size_t MinimumCapacity = std::size_t(1) << 19;

    // Holds nothing until Allocate.
    TSampleRing();
    TSampleRing(const TSampleRing&) = delete;
    TSampleRing& operator=(const TSampleRing&) = delete;

    // User-interface thread, writer stopped: room for at least samples per
    // channel (a power of two, at least MinimumCapacity); empties the ring.
    void Allocate(std::size_t samples);
    // User-interface thread, writer stopped: empties the ring.
    void Reset() noexcept;
    std::size_t Capacity() const noexcept { return capacity_; }

    // Driver thread: appends frames samples of each channel (a null input
    // gives silence). Never blocks; the oldest samples go.
    void Write(const float* ch1, const float* ch2, int frames) noexcept;

    // Samples published since the last Reset (the end of the newest
    // stretch a reader may copy).
    std::uint64_t Written() const noexcept { return written_.load(std::memory_order_acquire); }

    // Copies the samples [end - count, end) of both channels. False, with
    // nothing promised about the copy, when part of that stretch was never
    // written or was overwritten before the copy was done.
    bool Read(std::uint64_t end, std::size_t count, float* ch1, float* ch2) const noexcept;

private:
    std::size_t capacity_ = 0;
    std::size_t mask_ = 0;
    std::unique_ptr<float[]> slots_[2];
    alignas(64) std::atomic<std::uint64_t> claimed_{0};
    alignas(64) std::atomic<std::uint64_t> written_{0};
};

/*
 * Keeps the most recent samples of two channels in power-of-two rings addressed by absolute sample
 * counts. One writer appends blocks with Write, and Read copies a window that ends at a given
 * count. Write raises claimed_ before touching slots and written_ after, and Read checks claimed_
 * before and after its copy, so a window overwritten during the copy is reported as failed. Slots
 * go through relaxed atomic_ref, so a concurrent read and write of one slot is not a data race.
 * Write does nothing until Allocate has run.
 */
#include "acquisition/samplering.h"

#include <algorithm>
#include <bit>

namespace {

void StoreRelaxed(float* slot, float value) noexcept
{
    std::atomic_ref<float>(*slot).store(value, std::memory_order_relaxed);
}

float LoadRelaxed(const float* slot) noexcept
{
    return std::atomic_ref<float>(*const_cast<float*>(slot)).load(std::memory_order_relaxed);
}

} // namespace

TSampleRing::TSampleRing() = default;

void TSampleRing::Allocate(std::size_t samples)
{
    // A power-of-two capacity lets position p live in slot p & mask_. Example: 3000 samples with a
    // smaller minimum give capacity 4096 and mask 4095.
    const std::size_t wanted = std::bit_ceil(std::max(samples, MinimumCapacity));
    if (wanted != capacity_) {
        for (auto& s : slots_)
            s = std::make_unique_for_overwrite<float[]>(wanted);
        capacity_ = wanted;
        mask_ = wanted - 1;
    }
    // The counts restart at 0 even when the rings are kept.
    Reset();
}

void TSampleRing::Reset() noexcept
{
    claimed_.store(0, std::memory_order_relaxed);
    written_.store(0, std::memory_order_release);
}

void TSampleRing::Write(const float* ch1, const float* ch2, int frames) noexcept
{
    if (frames <= 0 || capacity_ == 0)
        return;
    // A buffer longer than the ring keeps only its end.
    std::size_t n = std::size_t(frames);
    std::size_t skip = 0;
    // Example: 10000 frames into 4096 slots skip the first 5904, and written_ still advances by
    // 10000.
    if (n > capacity_) {
        skip = n - capacity_;
        n = capacity_;
    }
    const std::uint64_t start = written_.load(std::memory_order_relaxed) + skip;
    const std::uint64_t end = start + n;
    // Readers see the claim before any slot it covers changes.
    claimed_.store(end, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    const float* src[2] = {ch1, ch2};
    for (int ch = 0; ch < 2; ++ch) {
        float* slots = slots_[ch].get();
        const float* in = src[ch] ? src[ch] + skip : nullptr;
        for (std::size_t i = 0; i < n; ++i)
            StoreRelaxed(&slots[(start + i) & mask_], in ? in[i] : 0.0f);
    }
    written_.store(end, std::memory_order_release);
}

bool TSampleRing::Read(std::uint64_t end, std::size_t count, float* ch1, float* ch2) const noexcept
{
    // end is an absolute count, and the whole window must lie within what has already been
    // written.
    if (count > capacity_ || end < count || end > written_.load(std::memory_order_acquire))
        return false;
    // Example with capacity 4096: the window beginning at 1000 stays intact while claimed_ is at
    // most 5096.
    const std::uint64_t begin = end - count;
    // Already overwritten (or being overwritten) before the copy starts.
    if (claimed_.load(std::memory_order_acquire) > begin + capacity_)
        return false;
    float* dst[2] = {ch1, ch2};
    for (int ch = 0; ch < 2; ++ch) {
        if (!dst[ch])
            continue;
        const float* slots = slots_[ch].get();
        for (std::size_t i = 0; i < count; ++i)
            dst[ch][i] = LoadRelaxed(&slots[(begin + i) & mask_]);
    }
    // Whatever the writer claimed by now may have changed the slots read.
    std::atomic_thread_fence(std::memory_order_acquire);
    // A second check after the copy catches a writer that claimed the window's slots while they
    // were being read.
    return claimed_.load(std::memory_order_relaxed) <= begin + capacity_;
}

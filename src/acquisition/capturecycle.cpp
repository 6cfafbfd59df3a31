#include "acquisition/capturecycle.h"

#include "core/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Code that ran earlier on the same thread (other libraries' AVX routines)
// may leave the upper halves of the AVX registers in use; every SSE
// instruction then pays for it, and the tone loop was seen to take ten times
// as long. Clearing them first keeps the handler's cost its own.
__attribute__((target("avx"))) void ClearUpperVectorState() noexcept
{
    _mm256_zeroupper();
}

const bool HasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

} // namespace
#endif

TCaptureCycle::TCaptureCycle()
    : GeneratorGain(GeneratorGainFor(-6))
{
}

void TCaptureCycle::BufferSwitch(const TASIOBufferSwitch& b) noexcept
{
    const int frames = b.Frames;
    if (frames <= 0)
        return;
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx)
        ClearUpperVectorState();
#endif

    std::uint8_t state = CaptureState.load(std::memory_order_acquire);

    // 1. A re-armed capture starts with this buffer.
    if (state == CaptureRearm) {
        CaptureBufferIndex = 0;
        state = CaptureFilling;
        CaptureState.store(state, std::memory_order_release);
    }

    // 2. Copy the chosen inputs behind the buffers already copied. A missing
    // input gives silence; a buffer that does not fit is cut at the end of
    // the vector and ends the capture.
    if (state == CaptureFilling) {
        const std::size_t offset = static_cast<std::size_t>(frames) * CaptureBufferIndex;
        bool full = false;
        for (int ch = 0; ch < 2; ++ch) {
            TFloatArray& dst = InputCapture[static_cast<std::size_t>(ch)].ArrInputSingleChannel;
            const std::size_t room = offset < dst.size() ? dst.size() - offset : 0;
            const std::size_t n = std::min<std::size_t>(room, static_cast<std::size_t>(frames));
            if (n > 0) {
                const int in = InputChannel[static_cast<std::size_t>(ch)].load(std::memory_order_relaxed);
                const float* src = (in >= 0 && in < b.InputCount && b.Inputs) ? b.Inputs[in] : nullptr;
                if (src)
                    std::memcpy(dst.data() + offset, src, n * sizeof(float));
                else
                    std::memset(dst.data() + offset, 0, n * sizeof(float));
            }
            if (room <= static_cast<std::size_t>(frames))
                full = true;
        }
        const std::int32_t perCapture = BuffersPerCapture.load(std::memory_order_relaxed);
        if (!full && static_cast<std::int32_t>(CaptureBufferIndex) < perCapture - 1
            && CaptureBufferIndex < std::numeric_limits<std::uint16_t>::max()) {
            ++CaptureBufferIndex;
        } else {
            state = CaptureComplete;
            CaptureState.store(state, std::memory_order_release);
        }
    }

    // 3. The tone or silence on the first chosen output, the same on the
    // second, silence on every other. When the driver's buffers grew beyond
    // GeneratorBlock the tone is made in block-sized pieces, so it stays
    // continuous.
    if (b.OutputCount > 0 && b.Outputs) {
        const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
        int first = OutputChannel[0].load(std::memory_order_relaxed);
        int second = OutputChannel[1].load(std::memory_order_relaxed);
        auto usable = [&b](int k) { return k >= 0 && k < b.OutputCount && b.Outputs[k] ? k : -1; };
        first = usable(first);
        second = usable(second);
        if (first < 0)
            std::swap(first, second);
        if (second == first)
            second = -1;
        for (int k = 0; k < b.OutputCount; ++k)
            if (k != first && k != second && b.Outputs[k])
                std::memset(b.Outputs[k], 0, bytes);
        if (first >= 0) {
            float* out0 = b.Outputs[first];
            float* block = GeneratorBlock.empty() ? nullptr : GeneratorBlock.front().data();
            const int blockLen = GeneratorBlock.empty() ? 0
                                                        : static_cast<int>(std::min<std::size_t>(
                                                              GeneratorBlock.front().size(),
                                                              static_cast<std::size_t>(std::numeric_limits<int>::max())));
            if (GeneratorOn.load(std::memory_order_relaxed) && blockLen > 0) {
                const float gain = GeneratorGain.load(std::memory_order_relaxed);
                for (int done = 0; done < frames;) {
                    const int n = std::min(blockLen, frames - done);
                    FSine.Generate(block, n);
                    for (int i = 0; i < n; ++i)
                        out0[done + i] = block[i] * gain;
                    done += n;
                }
            } else {
                std::memset(out0, 0, bytes);
            }
            if (second >= 0)
                std::memcpy(b.Outputs[second], out0, bytes);
        }
    }

    // 4. Hand the finished capture to the user interface.
    if (state == CaptureComplete) {
        CaptureState.store(CaptureReady, std::memory_order_release);
        if (wakeUp_)
            wakeUp_->WakeUp();
    }
}

void TCaptureCycle::SetRoutedChannels(const TRoutedChannels& routed)
{
    for (std::size_t k = 0; k < 2; ++k) {
        InputChannel[k].store(routed.Inputs[k], std::memory_order_relaxed);
        OutputChannel[k].store(routed.Outputs[k], std::memory_order_relaxed);
    }
}

TCaptureLease& TCaptureLease::operator=(TCaptureLease&& other) noexcept
{
    if (this != &other) {
        Release();
        cycle_ = other.cycle_;
        other.cycle_ = nullptr;
    }
    return *this;
}

void TCaptureLease::Release() noexcept
{
    if (cycle_)
        cycle_->CaptureState.store(CaptureRearm, std::memory_order_release);
    cycle_ = nullptr;
}

TCaptureLease TCaptureCycle::TakeReadyCapture()
{
    if (CaptureState.load(std::memory_order_acquire) != CaptureReady)
        return TCaptureLease();
    return TCaptureLease(this);
}

void TCaptureCycle::SizeCaptureVectors(double sampleRate)
{
    const std::size_t n = CaptureVectorLength(sampleRate);
    for (TArrInput& in : InputCapture)
        in.ArrInputSingleChannel.resize(n, 0.0f);
}

std::size_t TCaptureCycle::CaptureLength(int bufferSize) const
{
    if (bufferSize <= 0)
        return 0;
    const std::int64_t perCapture = std::max<std::int32_t>(1, BuffersPerCapture.load(std::memory_order_relaxed));
    const std::size_t wanted = static_cast<std::size_t>(perCapture * bufferSize);
    const std::size_t room =
        std::min(InputCapture[0].ArrInputSingleChannel.size(), InputCapture[1].ArrInputSingleChannel.size());
    return std::min(wanted, room);
}

std::size_t CaptureVectorLength(double sampleRate)
{
    // Above 10 MHz is no audio rate; it would only ask for a huge vector.
    if (!(sampleRate > 0.0) || sampleRate > 1.0e7)
        return 0;
    return static_cast<std::size_t>(RoundHalfEven(sampleRate * 1.2));
}

std::int32_t ComputeBuffersPerCapture(float screenSeconds, double sampleRate, int bufferSize, bool hiRes)
{
    const std::int64_t size = std::max(bufferSize, 1);
    const double wanted = static_cast<double>(screenSeconds) * sampleRate / static_cast<double>(size) * 4.0;
    std::int64_t perCapture = 1;
    if (std::isfinite(wanted))
        perCapture =
            std::clamp<std::int64_t>(RoundHalfEven(std::min(wanted, double(std::numeric_limits<std::int32_t>::max()))),
                                     1, std::numeric_limits<std::int32_t>::max());
    const std::int64_t minimum = hiRes ? 16384 : 4096;
    if (perCapture * size <= minimum)
        perCapture = std::max<std::int64_t>(1, RoundHalfEven(static_cast<double>(minimum) / static_cast<double>(size)));
    return static_cast<std::int32_t>(perCapture);
}

float CaptureMaximum(const TFloatArray& v)
{
    return CaptureMaximum(v.data(), v.size());
}

float CaptureMaximum(const float* samples, std::size_t count)
{
    float m = -std::numeric_limits<float>::infinity();
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = samples[i];
        // A NaN compares false and never wins.
        if (x >= m) {
            m = x;
            any = true;
        }
    }
    return any ? m : std::numeric_limits<float>::quiet_NaN();
}

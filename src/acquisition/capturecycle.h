#pragma once
// The capture cycle: the buffer-switch handler copies consecutive driver
// buffers of the two chosen inputs into the capture vectors until a capture
// is complete, then wakes the user interface; the same handler writes the
// tone (or silence) to the chosen outputs and silence to every other.
//
// Who may touch the capture vectors is decided by CaptureState alone: the
// driver's thread writes them only while filling, the user-interface thread
// uses them only between a tick that finds CaptureReady and its store of
// CaptureRearm. The state is stored with release and loaded with acquire.

#include "acquisition/audiodriver.h"
#include "acquisition/generatortone.h"
#include "core/types.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

enum TCaptureState : std::uint8_t {
    CaptureFilling = 0,
    CaptureComplete = 1,
    CaptureReady = 2,
    CaptureRearm = 3,
};

struct TArrInput {
    TFloatArray ArrInputSingleChannel;
};

// Whom the handler wakes when a capture is ready. WakeUp runs on the driver's
// thread and must not block or allocate.
class TWakeUpTarget {
public:
    virtual ~TWakeUpTarget() = default;
    virtual void WakeUp() noexcept = 0;
};

class TCaptureCycle;

// A finished capture, taken by the user-interface thread. While a lease is
// held the capture vectors are the taker's; when it goes (whatever way the
// code that held it ends, an exception included) the cycle is re-armed and
// the next driver buffer starts a new capture. An empty lease owns nothing.
class TCaptureLease {
public:
    TCaptureLease() = default;
    explicit TCaptureLease(TCaptureCycle* cycle)
        : cycle_(cycle)
    {
    }
    TCaptureLease(TCaptureLease&& other) noexcept
        : cycle_(other.cycle_)
    {
        other.cycle_ = nullptr;
    }
    TCaptureLease& operator=(TCaptureLease&& other) noexcept;
    TCaptureLease(const TCaptureLease&) = delete;
    TCaptureLease& operator=(const TCaptureLease&) = delete;
    ~TCaptureLease() { Release(); }

    explicit operator bool() const { return cycle_ != nullptr; }
    // Re-arms the cycle now (once).
    void Release() noexcept;

private:
    TCaptureCycle* cycle_ = nullptr;
};

class TCaptureCycle {
public:
    TCaptureCycle();

    // CH1 first. Each vector is longer than a capture; a capture fills the
    // front, the rest keeps what earlier captures left.
    std::array<TArrInput, 2> InputCapture;

    std::atomic<std::uint8_t> CaptureState{CaptureFilling};
    // Buffers already copied into the current capture. Driver thread, and
    // the user-interface thread while the host is stopped.
    std::uint16_t CaptureBufferIndex = 0;
    // Driver buffers per capture: 0 until first computed, then at least 1.
    std::atomic<std::int32_t> BuffersPerCapture{0};

    // Where CH1 and CH2 are read in the driver's buffers (-1 or beyond them:
    // silence), and the one or two outputs the tone goes to (-1: none).
    // Written by the user-interface thread, read at each buffer.
    std::array<std::atomic<int>, 2> InputChannel{0, 1};
    std::array<std::atomic<int>, 2> OutputChannel{0, 1};
    void SetRoutedChannels(const TRoutedChannels& routed);

    // The tone: GeneratorBlock is filled by FSine and scaled by GeneratorGain.
    TSingleBlock GeneratorBlock;
    std::atomic<bool> GeneratorOn{false};
    std::atomic<float> GeneratorGain;
    TASIOGeneratorTone FSine;

    void SetWakeUp(TWakeUpTarget* target) { wakeUp_ = target; }

    // User-interface thread: the ready capture, or an empty lease when the
    // capture is still filling (a tick left over from an earlier run).
    TCaptureLease TakeReadyCapture();

    // The buffer-switch handler. Driver thread; allocates nothing, takes no
    // lock, never reads or writes outside its vectors.
    void BufferSwitch(const TASIOBufferSwitch& buffers) noexcept;

    // User-interface thread, host stopped: gives both capture vectors the
    // length for a rate (1.2 s of samples), keeping their samples.
    void SizeCaptureVectors(double sampleRate);

    // The number of samples a finished capture holds for a buffer size:
    // bufferSize x BuffersPerCapture (at least one buffer), never more than
    // the capture vectors hold.
    std::size_t CaptureLength(int bufferSize) const;

private:
    TWakeUpTarget* wakeUp_ = nullptr;
};

// Length of a capture vector for a sample rate: 1.2 s of samples, rounded
// halves to even; 0 for a rate that is not a positive finite number.
std::size_t CaptureVectorLength(double sampleRate);

// The capture sizing: four screens of samples, in whole buffers, rounded
// halves to even and at least 1; then raised to Round(4096 / bufferSize)
// (Hi-Res: 16384) when the capture would hold no more than that many samples.
// A buffer size below 1 counts as 1.
std::int32_t ComputeBuffersPerCapture(float screenSeconds, double sampleRate, int bufferSize, bool hiRes);

// The largest sample value of a vector (the signed maximum, NaN ignored);
// NaN when it holds no number.
float CaptureMaximum(const TFloatArray& v);
// The same over the first count samples.
float CaptureMaximum(const float* samples, std::size_t count);

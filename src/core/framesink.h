#pragma once
// What the scope hands on after each capture, and to whom. The scope engine
// keeps a list of sinks that the program's start-up registers; it knows the
// interface, never the windows behind it. Each sink is asked first whether it
// wants frames at all (a hidden window does not), so that no work is done
// for a sink that would throw it away.

#include "core/types.h"

#include <cstddef>

// One processed capture.
struct TFrame {
    // The magnitude spectra of CH1 and CH2 (SpectrumSize elements each; bin k
    // lies at k * SampleRate / (2 * SpectrumSize)). Null unless a sink asked
    // for spectra.
    const TFloatArray* Spectrum[2] = {nullptr, nullptr};
    int SpectrumSize = 0;
    // The driver's sample rate as a 32-bit value, not rounded.
    float SampleRate = 0;
    // The capture vectors of CH1 and CH2 in display units; only their first
    // CaptureLength samples belong to this capture.
    const TFloatArray* Capture[2] = {nullptr, nullptr};
    std::size_t CaptureLength = 0;
};

class TFrameSink {
public:
    virtual ~TFrameSink() = default;
    // Whether the sink takes this frame at all (its window is visible).
    virtual bool WantsFrames() const = 0;
    // Whether it needs the two spectra (the frame processing computes them
    // for display only when some sink wants them).
    virtual bool WantsSpectra() const { return false; }
    // The transform size the sink chose (a power of two), or 0 for the
    // capture's own. Streaming ("Live") takes the spectra from blocks of that
    // size of the newest samples; the capture cycle's spectra keep the
    // capture's size.
    virtual int SpectrumSizeWanted() const { return 0; }
    // Whether it needs the scaled capture vectors.
    virtual bool WantsCapture() const { return false; }
    // Called on the user-interface thread once per capture while WantsFrames.
    virtual void TakeFrame(const TFrame& frame) = 0;
};

#pragma once
// The scope's work on one finished capture, apart from any widget: scaling
// to display units, frequencies and spectra, the Hi-Res gate, the levels and
// the screen of trace points. The scope engine fills a TFrameInput from its
// settings record, calls Process, and hands the result on.
//
// Every reading comes from the samples of the capture it belongs to (its
// first `length` samples), never what an earlier, longer capture left in the
// capture vectors behind them.

#include "analysis/measurements.h"
#include "core/programstate.h"
#include "core/types.h"
#include "scope/tracebuilder.h"

#include <array>
#include <cstddef>
#include <span>

struct TFrameInput {
    std::size_t length = 0;              // samples of the current capture (L)
    double sampleRate = 0;               // the driver's rate
    float unitFactor[2] = {1, 1};        // siYChartfaktor of CH1, CH2
    bool millivolts[2] = {false, false}; // the unit is calibrated "mVac"
    bool channelOn[2] = {true, true};
    bool hiRes = false;        // the Hi-Res box is checked
    bool hiResEnabled = false; // the Hi-Res box is enabled now
    int triggerChannel = 0;    // 0 or 1
    float screenSeconds = 0;   // the timebase's 32-bit screen time
    float offset[2] = {0, 0};  // channel offsets in display units
    float level = 0;           // trigger level in display units
    TriggerSlope slope = TriggerSlope::Free;
    MathTrace math = MathTrace::None;
    TriggerMode mode = TriggerMode::Normal;
    int preTriggerPercent = 0; // the trigger point's place on the screen
    // The hysteresis in %Fs of the trigger channel's input (the same band in
    // every unit); below 0: from the noise on the capture.
    float hysteresisFs = 0;
    double holdoffSeconds = 0;
    // "Live": the screen of the latest trigger event (TraceInput).
    bool latestScreen = false;
    // The capture vectors stay as they are until the next Process (the
    // engine's own "Live" screen): the processing works on them in place,
    // without a copy (not in Hi-Res). Otherwise the driver may write into
    // them once the frame is handed on, and the processor keeps a copy.
    bool captureStays = false;
    // What the frame is asked to carry besides the readings and traces: the
    // table of measurements, and the spectra of the frequency estimate.
    bool measurements = true;
    bool spectra = true;
};

struct TFrameResult {
    // The signed largest raw sample of each channel's capture (full scale
    // 1.0), for the level lights; NaN for an empty capture.
    float levelPeak[2] = {0, 0};
    std::size_t length = 0;    // samples of the capture that were processed
    bool hiResEnabled = false; // the Hi-Res box's new enabled state
    int fftSize = 0;           // the transform's size (0: the capture was too short)
    // False when the Hi-Res path failed: the screen stays as it was.
    bool tracesBuilt = false;
    TraceResult traces;
    // The table of measurements of each channel, from this capture's samples
    // in display units (before any Hi-Res resampling); empty for a channel
    // that is off, or when the input asked for none.
    std::array<TMeasurements, 2> measurements;
};

class TFrameProcessor {
public:
    // The samples of the last capture in display units (CH1, CH2), valid
    // until the next Process: views of the capture vectors (captureStays),
    // else of the processor's copy, which holds the capture followed by two
    // zeros. In Hi-Res the trigger channel's are its resampled trace of 896
    // points.
    std::array<std::span<const float>, 2> ScopeSignal;
    // The magnitude spectra of the last capture, FFT size / 2 each (sine
    // RMS values in display units; empty after a capture too short for one).
    std::array<TFloatArray, 2> Spectrum;

    // Scales the first in.length samples of both capture vectors in place,
    // and updates siRMS, siPeak, siCrest and sifr of the readouts. A channel
    // that is off keeps its Urms and crest and reads peak 0; in Hi-Res only
    // the trigger channel's levels change.
    TFrameResult Process(const TFrameInput& in, std::array<TFloatArray*, 2> capture,
                         std::array<TmVCalData, 2>& readout);

private:
    // The copy of the capture (and the Hi-Res trace) where the capture may
    // change after Process.
    std::array<TFloatArray, 2> copy_;
};

// The smallest transform the frequency estimate takes.
inline constexpr std::size_t MinimumFftSize = 8;

// The FFT size for a capture of captureLength samples: the timebase's size
// (FftSizeFor), but never more samples than the capture holds, so that no
// silence behind the capture falls under the window: the largest power of two
// up to both. 0 for a capture shorter than MinimumFftSize.
int FftSizeForCapture(float screenSeconds, std::size_t captureLength);

// A frequency estimate as a reading: the estimate when it lies in
// 0 < f <= half the sample rate, NaN otherwise (a constant input, silence,
// a failed estimate).
float FrequencyReading(double estimate, double sampleRate);

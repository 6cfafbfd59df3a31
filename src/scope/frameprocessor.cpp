#include "frameprocessor.h"

#include "acquisition/capturecycle.h"
#include "analysis/Oversampling.h"
#include "core/rounding.h"
#include "scope/timebase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Hi-Res is offered from this frequency of the trigger channel on and
// withdrawn below the lower one; in between it stays as it was.
constexpr float HiResOn = 2000.0f;
constexpr float HiResOff = 1800.0f;

void MeasureInto(TmVCalData& r, const TFloatArray& v, int lastIndex)
{
    float rms = 0, peak = 0, crest = 0;
    MeasureLevels(v, lastIndex, rms, peak, crest);
    r.siRMS = rms;
    r.siPeak = peak;
    r.siCrest = crest;
}

} // namespace

int FftSizeForCapture(float screenSeconds, std::size_t captureLength)
{
    const std::size_t wanted = std::size_t(FftSizeFor(screenSeconds));
    if (captureLength < MinimumFftSize)
        return 0;
    return int(std::min(wanted, std::bit_floor(captureLength)));
}

float FrequencyReading(double estimate, double sampleRate)
{
    if (!(estimate > 0.0) || !(estimate <= sampleRate / 2.0))
        return std::numeric_limits<float>::quiet_NaN();
    return float(estimate);
}

TFrameResult TFrameProcessor::Process(const TFrameInput& in, std::array<TFloatArray*, 2> capture,
                                      std::array<TmVCalData, 2>& readout)
{
    TFrameResult r;
    const std::size_t L = std::min({in.length, capture[0]->size(), capture[1]->size()});
    r.length = L;

    // Level lights from the raw samples of this capture.
    for (int ch = 0; ch < 2; ++ch)
        r.levelPeak[ch] = CaptureMaximum(capture[ch]->data(), L);

    // Scale to display units in place.
    for (int ch = 0; ch < 2; ++ch) {
        const float f = 100.0f * in.unitFactor[ch];
        float* v = capture[ch]->data();
        for (std::size_t i = 0; i < L; ++i)
            v[i] *= f;
    }

    // What the measurements and the traces read: the capture itself when
    // it stays until the next capture, else a copy of it followed by two
    // zeros (where the level measurement ends); Hi-Res resamples the copy.
    // The transform reads the capture only.
    r.fftSize = FftSizeForCapture(in.screenSeconds, L);
    const bool inPlace = in.captureStays && !in.hiRes;
    std::array<const TFloatArray*, 2> work{};
    for (int ch = 0; ch < 2; ++ch) {
        if (inPlace) {
            work[ch] = capture[ch];
            ScopeSignal[ch] = std::span<const float>(capture[ch]->data(), L);
            continue;
        }
        TFloatArray& s = copy_[ch];
        s.resize(L + 2);
        std::copy_n(capture[ch]->data(), L, s.data());
        std::fill(s.begin() + std::ptrdiff_t(L), s.end(), 0.0f);
        work[ch] = &s;
        ScopeSignal[ch] = s;
    }

    // Frequencies and spectra, CH1 first. A failed estimate reads 1 Hz. A
    // capture too short for a transform has neither: no spectrum of an
    // earlier capture stays behind.
    const double wholeRate = double(RoundHalfEvenF(in.sampleRate));
    for (int ch = 0; ch < 2; ++ch) {
        if (r.fftSize == 0) {
            Spectrum[ch].clear();
            readout[ch].sifr = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        // Without a spectrum asked for, none of an earlier capture stays.
        if (!in.spectra)
            Spectrum[ch].clear();
        try {
            const double f = in.spectra ? EstimateFrequency(*work[ch], r.fftSize, Spectrum[ch], wholeRate)
                                        : EstimateFrequency(*work[ch], r.fftSize, wholeRate);
            readout[ch].sifr = FrequencyReading(f, in.sampleRate);
        } catch (...) {
            readout[ch].sifr = 1;
        }
    }

    // The table of measurements, from the capture itself, with the
    // frequency the status bar shows.
    for (int ch = 0; ch < 2; ++ch) {
        if (!in.channelOn[ch] || !in.measurements)
            continue;
        TChannelScale scale;
        scale.FullScale = 100.0 * double(in.unitFactor[ch]);
        scale.Millivolts = in.millivolts[ch];
        scale.Frequency = double(readout[ch].sifr);
        r.measurements[ch] = MeasureCapture(work[ch]->data(), L, in.sampleRate, scale);
    }

    // The Hi-Res gate, on the trigger channel; no frequency counts as below.
    const int t = in.triggerChannel == 1 ? 1 : 0;
    const float ft = readout[t].sifr;
    r.hiResEnabled = in.hiResEnabled;
    if (ft >= HiResOn)
        r.hiResEnabled = true;
    if (!(ft >= HiResOff))
        r.hiResEnabled = false;

    TraceInput trace;
    trace.traces[0] = work[0];
    trace.traces[1] = work[1];
    trace.hiRes = in.hiRes;
    trace.triggerChannel = t;
    trace.frequency = ft;
    trace.screenSeconds = in.screenSeconds;
    trace.sampleRate = in.sampleRate;
    trace.captureLength = std::int64_t(L);
    trace.offset[0] = in.offset[0];
    trace.offset[1] = in.offset[1];
    trace.level = in.level;
    trace.slope = in.slope;
    trace.channelOn[0] = in.channelOn[0];
    trace.channelOn[1] = in.channelOn[1];
    trace.math = in.math;
    trace.mode = in.mode;
    trace.preTriggerPercent = in.preTriggerPercent;
    trace.hysteresis = in.hysteresisFs < 0 ? -1.0f : in.hysteresisFs * in.unitFactor[t];
    trace.holdoffSeconds = in.holdoffSeconds;
    trace.latestScreen = in.latestScreen;

    if (in.hiRes) {
        // The other channel, when shown, reads its own capture as without
        // Hi-Res: its readings never stay those of an earlier capture (in
        // another unit, or of another input).
        const int other = 1 - t;
        if (in.channelOn[other]) {
            try {
                MeasureLevels(work[other]->data(), L, readout[other].siRMS, readout[other].siPeak,
                              readout[other].siCrest);
            } catch (...) {
                // Keep the previous readouts.
            }
        }
        // Seven periods of the trigger channel at 128 points each. Without a
        // frequency there is nothing to resample: the screen stays.
        try {
            if (!std::isfinite(ft))
                return r;
            // From the second sample on: the first stretch between samples
            // then has its neighbour on either side, where from the first
            // one the interpolation would take a zero before the capture and
            // overshoot (a sine starting near its crest read 5 % high).
            // The other channel, when drawn (itself or in the math trace),
            // on the same points in time, so that the traces line up.
            const bool otherDrawn = in.channelOn[other] || in.math != MathTrace::None;
            for (int ch : {t, other}) {
                if (ch != t && !otherDrawn)
                    continue;
                TFloatArray& v = copy_[ch];
                if (!v.empty())
                    v.erase(v.begin());
                Oversample(v, 7, 128, ft, in.sampleRate, v);
                ScopeSignal[ch] = v;
            }
            MeasureInto(readout[t], copy_[t], int(copy_[t].size()) - 1);
            r.traces = BuildScopeTraces(trace);
            r.tracesBuilt = true;
        } catch (...) {
            // The traces and the trigger channel's readouts stay as they were
            // (the views follow the copies wherever the failure left them).
            ScopeSignal[0] = copy_[0];
            ScopeSignal[1] = copy_[1];
        }
        return r;
    }

    // The level stretch ends at the capture's end at the latest (as before
    // two zeros behind it).
    for (int ch = 0; ch < 2; ++ch) {
        if (!in.channelOn[ch]) {
            readout[ch].siPeak = 0;
            continue;
        }
        try {
            MeasureLevels(work[ch]->data(), L, readout[ch].siRMS, readout[ch].siPeak, readout[ch].siCrest);
        } catch (...) {
            // Keep the previous readouts.
        }
    }
    r.traces = BuildScopeTraces(trace);
    r.tracesBuilt = true;
    return r;
}

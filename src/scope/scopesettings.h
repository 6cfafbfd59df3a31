#pragma once
// What the scope engine takes and what it hands back, as plain records. The
// main window's panels write the settings from their controls (each its own
// part); the engine keeps the last record it was given and reads it when a
// capture is sized, started and processed. A new control adds a field to the
// part of the panel that holds it, and the engine reads it where it acts.

#include "acquisition/routing.h"
#include "core/programstate.h"
#include "scope/frameprocessor.h"
#include "scope/tracebuilder.h"

#include <array>

enum class TRefreshMode { Standard, Fast, Live };

// The timebase strip (and the Hi-Res box, which stands in for it).
struct TTimebaseSettings {
    // A position in TimebaseItems ("5us/div" first); -1 (no entry selected)
    // counts as the first.
    int Position = 0;
    // Hi-Res: seven periods of the trigger channel resampled, in place of the
    // timebase.
    bool HiRes = false;
};

// The trigger column and the trigger channel.
struct TTriggerSettings {
    TriggerSlope Slope = TriggerSlope::Free;
    // The level in display units of the trigger channel (the level bar's
    // position p reads -p / 10).
    float Level = 0;
    // 0 = CH1, 1 = CH2, never anything else.
    int Channel = 0;
    TriggerMode Mode = TriggerMode::Normal;
    // The trigger point's place on the screen, in percent of its width.
    int PreTriggerPercent = 0;
    // The hysteresis in %Fs of the input; below 0: automatic (from the noise).
    float HysteresisFs = 0;
    // The holdoff in milliseconds.
    float HoldoffMs = 0;
};

// One channel column.
struct TChannelSettings {
    bool On = true; // the trace shows (and its levels are measured)
    // The trace's shift in display units (the offset bar's position p reads
    // -p / 10).
    float Offset = 0;
    // The unit box shows the calibrated "mVac" (dBu and dBV readings exist).
    bool Millivolts = false;
};

struct TScopeSettings {
    TTimebaseSettings Timebase;
    TTriggerSettings Trigger;
    std::array<TChannelSettings, 2> Channels; // CH1 first
    MathTrace Math = MathTrace::None;
    // The rate asked for, in Hz: a rate of the sample-rate box, or 0 for
    // none (text that names no entry). A start or a rate change falls back to
    // 44100 Hz, or to the one rate a device runs at, when the device refuses
    // it (and the record then holds the rate taken).
    double SampleRate = 44100.0;
    // The inputs of CH1 and CH2 and the generator's outputs, by name
    // (empty: the defaults).
    TRouting Routing;
    // "Refresh": the next capture starts 100 ms after one is shown
    // ("Standard") or 15 ms ("Fast"); "Live" streams into a ring and draws
    // the latest triggered screen at the display's pace.
    TRefreshMode Refresh = TRefreshMode::Standard;
};

// One processed capture, as the engine hands it on.
struct TScopeFrame {
    // What the processing was given (the settings and the capture's length
    // and rate).
    TFrameInput Input;
    // Level-light peaks, the Hi-Res gate and the trace points. The listener
    // that draws the traces may move the points out.
    TFrameResult Result;
    // The readings after this capture (the calibration record's figures).
    std::array<TmVCalData, 2> Readout;
    // Counts the captures since the start: 1 .. 100, then 0, 1, ...
    int Heartbeat = 0;
    // Whether each channel's chosen source is connected (JACK: a port that
    // went away is not; its channel then shows no readings).
    std::array<bool, 2> Connected{true, true};
};

#pragma once
// Autoset: from one capture, the settings that show it whole. Pure: the main
// window hands it the capture in display units and applies the decision to
// its controls.
//
// The rules: the stronger channel (by Urms against its full scale) sets the
// timebase, two to five periods of its frequency on screen (near three
// where two timebases qualify), and is the trigger, rising, at its mean. Each
// channel with a signal gets the smallest range that holds its trace and an
// offset that centres it; with two such channels CH1 takes the upper half of
// the chart and CH2 the lower one, so that they do not overlap (both centred
// when a trace does not fit in half the chart). A silent channel (peak to
// peak below -60 dBFS of its full scale) or one that is off stays as it is.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

struct TAutosetChannel {
    std::span<const float> Samples; // the capture in display units
    bool On = true;                 // shown
    float FullScale = 100;          // display units of a full-scale sample
    float Frequency = 0;            // the reading (NaN: none)
    std::vector<double> Ranges;     // the range list's entries, smallest first
};

struct TAutosetChannelResult {
    bool Set = false;  // false: silent or off, left as it is
    int RangeRow = -1; // the row of the range list
    float Offset = 0;  // display units, a whole tenth (the offset bar's step)
};

struct TAutosetResult {
    // No channel has a signal: nothing changes.
    bool Any = false;
    // The timebase box's position; none when the stronger channel has no
    // frequency.
    std::optional<int> Timebase;
    int TriggerChannel = 0;
    float TriggerLevel = 0; // display units, a whole tenth (the level bar's step)
    std::array<TAutosetChannelResult, 2> Channels;
};

// Peak to peak below this part of the full scale is silence (-60 dBFS).
inline constexpr float AutosetSilence = 0.002f;

TAutosetResult DecideAutoset(const std::array<TAutosetChannel, 2>& channels);

// The timebase position that shows two to five periods of f (near three);
// outside the table's reach its nearest end; none without a frequency.
std::optional<int> AutosetTimebase(float f);

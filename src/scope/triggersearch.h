#pragma once
// The trigger search: one pure function over a span of samples that every
// trigger mode uses (and that a streaming reader over a ring buffer can call
// on the span it copied). The span holds the trigger channel in display
// units.
//
// An event's index: rising, the last sample below the level before one at or
// above it; falling, the first sample below the level after one at or above
// it. With hysteresis H a rising event counts only once the signal was below
// level - H since the last event (falling: at or above level + H), so noise on
// a slow edge cannot fire it twice. After a counted event no other counts for
// Holdoff samples. Events before From count for hysteresis and holdoff, so the
// search gives the same events whatever stretch it is asked about.

#include <cstdint>
#include <span>

enum class TriggerSlope { Free, Rising, Falling };

struct TTriggerSearch {
    TriggerSlope Slope = TriggerSlope::Rising;
    float Level = 0;
    // The band the signal must leave before the next event (>= 0; 0 is none).
    float Hysteresis = 0;
    // Samples after a counted event in which no other counts.
    std::int64_t Holdoff = 0;
    // Samples the screen shows before the event (the pre-trigger position):
    // an event needs that many samples before it.
    std::int64_t PreTrigger = 0;
    // The events asked about: From <= index < To.
    std::int64_t From = 1;
    std::int64_t To = 0;
};

// The first counted event with From <= index < To (and index >= PreTrigger),
// or -1. A free-running slope gives the first index allowed.
std::int64_t FindTriggerEvent(std::span<const float> samples, const TTriggerSearch& search);

// Every counted event in the span (for tests and measurements).
int CountTriggerEvents(std::span<const float> samples, TTriggerSearch search);

// A hysteresis from the noise on the signal: five times the noise's standard
// deviation, estimated robustly from the first and second differences (a
// smooth signal adds little to them), and at most a quarter of the signal's
// peak-to-peak so that a clean fast signal still triggers. 0 for fewer than
// eight samples.
float AutoHysteresis(std::span<const float> samples);

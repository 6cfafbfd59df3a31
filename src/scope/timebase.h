#pragma once
// The timebase table of the scope: what one screen (ten divisions) spans.

#include <optional>

struct TimebaseEntry {
    float screenSeconds;  // time across the whole screen, as a 32-bit value
    double axisIncrement; // bottom-axis label and grid step, in the axis unit
};

// The entries of the timebase box, "5us/div" first.
inline constexpr int TimebaseCount = 11;
extern const char* const TimebaseItems[TimebaseCount];

// The entry for a timebase box index; an index outside the table (no
// selection) gives the fastest timebase.
TimebaseEntry TimebaseFor(int index);

// Screen times from this value on are labelled in milliseconds, faster ones
// in microseconds. The stored 32-bit value of "100us/div" lies just above
// 0.001, so that timebase is in milliseconds.
bool TimebaseInMilliseconds(float screenSeconds);

// The FFT size for a screen time: 16384 from "2ms/div" on, else 4096 (the
// stored 32-bit value of "1ms/div" lies just below 0.01).
int FftSizeFor(float screenSeconds);

// The "Auto" timebase: the track bar step that shows about two periods of a
// signal of frequency f, or nothing when f is outside 20 < f < 30000 Hz.
std::optional<int> AutoTimebaseStep(float f);

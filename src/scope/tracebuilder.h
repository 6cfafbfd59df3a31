#pragma once
// The trigger search and the screen of points the scope draws for one
// capture. Pure: the main window hands the result to its chart.

#include "core/types.h"
#include "scope/triggersearch.h"

#include <QString>
#include <cstdint>
#include <vector>

// "Auto": a capture without a trigger event is drawn free-running; "Normal":
// it leaves the screen as it was; "Single": as Normal, and the engine keeps
// the first triggered screen.
enum class TriggerMode { Auto, Normal, Single };
enum class MathTrace { None, Ch1MinusCh2, Ch2MinusCh1, Ch1PlusCh2 };

struct TraceInput {
    const TFloatArray* traces[2] = {nullptr, nullptr}; // CH1, CH2 in display units
    bool hiRes = false;
    int triggerChannel = 0;         // 0 or 1
    float frequency = 0;            // trigger channel's estimate (Hi-Res scale)
    float screenSeconds = 0;        // stored 32-bit screen time of the timebase
    double sampleRate = 0;          // the driver's rate
    std::int64_t captureLength = 0; // BufferSize x BuffersPerCapture
    float offset[2] = {0, 0};       // O1, O2 in display units (the traces' shift on screen)
    float level = 0;                // trigger level V in display units
    TriggerSlope slope = TriggerSlope::Free;
    bool channelOn[2] = {true, true};
    MathTrace math = MathTrace::None;
    TriggerMode mode = TriggerMode::Normal;
    // Where the trigger point lies on the screen, in percent of its width
    // (0: the left edge). Hi-Res keeps it at the left edge.
    int preTriggerPercent = 0;
    // The hysteresis band in display units of the trigger channel; below 0:
    // taken from the noise on the capture (AutoHysteresis).
    float hysteresis = 0;
    // No event counts within this time after the last (not in Hi-Res).
    double holdoffSeconds = 0;
    // "Live": the latest event with a whole screen after it rather than the
    // first in the capture's first half; without one "Auto" draws the
    // newest screen (not in Hi-Res).
    bool latestScreen = false;
};

// Points of one series, x and y apart (as the chart takes them).
struct TracePoints {
    std::vector<double> x, y;
    std::size_t size() const { return x.size(); }
    bool empty() const { return x.empty(); }
    void reserve(std::size_t n)
    {
        x.reserve(n);
        y.reserve(n);
    }
    void add(double px, double py)
    {
        x.push_back(px);
        y.push_back(py);
    }
};

struct TraceResult {
    std::int64_t c = 0;         // sample steps per screen
    double axisMaximum = 0;     // bottom axis maximum
    QString axisTitle;          // "ms" or "µs"
    float markerY = 0;          // trigger marker height (V + offset of the trigger channel)
    bool markerVisible = false; // a slope is selected
    bool found = false;         // a trigger event was found
    // "Auto" found no event: the screen was drawn free-running from the
    // capture's start.
    bool freeRun = false;
    std::int64_t triggerIndex = -1;
    // The samples shown before the trigger point (the pre-trigger position).
    std::int64_t preTrigger = 0;
    // The hysteresis the search used, in display units.
    float hysteresis = 0;
    // Filled only when found or freeRun (drawn() says so); a channel that is off, or no math trace, stays
    // empty. The values as measured: CH1 and CH2 are drawn shifted by their
    // offsets, which the chart applies (offset below).
    TracePoints ch1, ch2, math;
    float offset[2] = {0, 0}; // the display offsets of CH1 and CH2
    bool drawn() const { return found || freeRun; }
};

TraceResult BuildScopeTraces(const TraceInput& in);

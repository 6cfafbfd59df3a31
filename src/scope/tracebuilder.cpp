#include "tracebuilder.h"

#include "core/rounding.h"
#include "livescreen.h"
#include "timebase.h"

#include <algorithm>

namespace {
constexpr std::int64_t AutoHysteresisSpan = 16384;
} // namespace

TraceResult BuildScopeTraces(const TraceInput& in)
{
    TraceResult r;
    const int t = in.triggerChannel == 1 ? 1 : 0;
    const TFloatArray& s0 = *in.traces[0];
    const TFloatArray& s1 = *in.traces[1];
    const TFloatArray& st = t == 0 ? s0 : s1;

    // Horizontal scale.
    double factor = 1e6;
    if (in.hiRes) {
        r.c = std::int64_t(st.size() / 2);
        r.axisMaximum = (1.0 / double(in.frequency)) * 3.5 * 1e6;
        r.axisTitle = QStringLiteral("µs");
    } else {
        r.c = RoundHalfEven(double(in.screenSeconds) * in.sampleRate);
        if (TimebaseInMilliseconds(in.screenSeconds)) {
            factor = 1000;
            r.axisTitle = QStringLiteral("ms");
        } else {
            r.axisTitle = QStringLiteral("µs");
        }
        r.axisMaximum = double(in.screenSeconds) * factor;
    }

    r.markerY = in.level + in.offset[t];
    r.offset[0] = in.offset[0];
    r.offset[1] = in.offset[1];
    r.markerVisible = in.slope != TriggerSlope::Free;

    // The scan never reads past the end of a vector it uses: i + 1 stays valid.
    const bool math = in.math != MathTrace::None;
    std::int64_t last = in.captureLength - 2;
    last = std::min<std::int64_t>(last, std::int64_t(st.size()) - 2);
    if (in.channelOn[0] || math)
        last = std::min<std::int64_t>(last, std::int64_t(s0.size()) - 2);
    if (in.channelOn[1] || math)
        last = std::min<std::int64_t>(last, std::int64_t(s1.size()) - 2);

    const std::int64_t half = in.captureLength / 2;
    std::int64_t count = 0;
    // Hi-Res traces span 3.5 periods over c steps; the math trace follows the
    // channels there so that the three line up.
    const double hiResScale = in.hiRes ? 3.5e6 / (double(r.c) * double(in.frequency)) : 0;
    const auto points = std::size_t(std::max<std::int64_t>(0, std::min(r.c + 1, last)));

    // The event: searched in the first half of the capture, shifted by the
    // pre-trigger span so that the screen after it still has the samples.
    if (!in.hiRes) {
        const int percent = std::clamp(in.preTriggerPercent, 0, 100);
        r.preTrigger = RoundHalfEven(double(r.c) * percent / 100.0);
    }
    std::int64_t start = -1;
    if (last >= 1) {
        const std::span<const float> span(st.data(), std::size_t(last + 2));
        // The noise is estimated on the capture's start: 16384 samples hold
        // several periods of any audio signal and keep the cost small.
        r.hysteresis =
            in.hysteresis >= 0
                ? in.hysteresis
                : AutoHysteresis(std::span<const float>(
                    st.data(), std::size_t(std::min<std::int64_t>({in.captureLength, last + 2, AutoHysteresisSpan}))));
        TTriggerSearch search;
        search.Slope = in.slope;
        search.Level = in.level;
        search.Hysteresis = r.hysteresis;
        search.Holdoff = in.hiRes ? 0 : RoundHalfEven(std::max(0.0, in.holdoffSeconds) * in.sampleRate);
        search.PreTrigger = in.slope == TriggerSlope::Free ? 0 : r.preTrigger;
        search.From = 1;
        search.To = std::min(half + search.PreTrigger, last + 1);
        const bool latest = in.latestScreen && !in.hiRes;
        if (latest)
            search.To = last - r.c + search.PreTrigger + 1;
        const std::int64_t event =
            latest ? FindLatestTriggerEvent(span, search, r.c) : FindTriggerEvent(span, search);
        if (event >= 0) {
            r.found = true;
            r.triggerIndex = event;
            start = event - search.PreTrigger;
        } else if (in.mode == TriggerMode::Auto && half > 1) {
            // No event within the two screens searched: free-running (Live:
            // the newest screen).
            r.freeRun = true;
            start = latest ? std::max<std::int64_t>(1, last - r.c) : 1;
        }
    }
    if (start < 0)
        return r;
    if (in.channelOn[0])
        r.ch1.reserve(points);
    if (in.channelOn[1])
        r.ch2.reserve(points);
    if (math)
        r.math.reserve(points);
    for (std::int64_t i = start; i <= last; ++i) {
        const double x = in.hiRes ? double(count) * hiResScale : double(count) / in.sampleRate * factor;
        if (in.channelOn[0])
            r.ch1.add(x, double(s0[i]));
        if (in.channelOn[1])
            r.ch2.add(x, double(s1[i]));
        switch (in.math) {
        case MathTrace::Ch1MinusCh2: r.math.add(x, double(s0[i] - s1[i])); break;
        case MathTrace::Ch2MinusCh1: r.math.add(x, double(s1[i] - s0[i])); break;
        case MathTrace::Ch1PlusCh2: r.math.add(x, double(s0[i] + s1[i])); break;
        case MathTrace::None: break;
        }
        ++count;
        if (count > r.c)
            break;
    }
    return r;
}

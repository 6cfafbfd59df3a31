#include "tracebuilder.h"

#include "core/rounding.h"
#include "livescreen.h"
#include "timebase.h"

#include <algorithm>
#include <limits>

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
    // Hi-Res traces span 3.5 periods over c steps; the math trace follows the
    // channels there so that the three line up.
    const double hiResScale = in.hiRes ? 3.5e6 / (double(r.c) * double(in.frequency)) : 0;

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
        const std::int64_t event = latest ? FindLatestTriggerEvent(span, search, r.c) : FindTriggerEvent(span, search);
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
    // The screen: up to c + 1 samples from start, each series filled in a
    // loop of its own without branches, which the compiler vectorises (an
    // int counter: its conversion to double has vector instructions; no
    // capture holds more samples than it counts).
    const std::int64_t wanted = std::max<std::int64_t>(0, std::min(last - start + 1, r.c + 1));
    if (wanted > std::numeric_limits<int>::max() || !(in.channelOn[0] || in.channelOn[1] || math))
        return r;
    const int n = int(wanted);
    // The x values once, in the first series drawn; the others copy them.
    std::vector<double>& xs = in.channelOn[0] ? r.ch1.x : in.channelOn[1] ? r.ch2.x : r.math.x;
    xs.resize(std::size_t(n));
    if (in.hiRes) {
        for (int k = 0; k < n; ++k)
            xs[std::size_t(k)] = double(k) * hiResScale;
    } else {
        const double rate = in.sampleRate;
        for (int k = 0; k < n; ++k)
            xs[std::size_t(k)] = double(k) / rate * factor;
    }
    const float* a = s0.data() + start;
    const float* b = s1.data() + start;
    auto fill = [&](TracePoints& p, const float* samples) {
        if (&p.x != &xs)
            p.x.assign(xs.begin(), xs.end());
        p.y.assign(samples, samples + n);
    };
    if (in.channelOn[0])
        fill(r.ch1, a);
    if (in.channelOn[1])
        fill(r.ch2, b);
    if (math) {
        if (&r.math.x != &xs)
            r.math.x.assign(xs.begin(), xs.end());
        std::vector<double>& y = r.math.y;
        y.resize(std::size_t(n));
        switch (in.math) {
        case MathTrace::Ch1MinusCh2:
            for (int k = 0; k < n; ++k)
                y[std::size_t(k)] = double(a[k] - b[k]);
            break;
        case MathTrace::Ch2MinusCh1:
            for (int k = 0; k < n; ++k)
                y[std::size_t(k)] = double(b[k] - a[k]);
            break;
        case MathTrace::Ch1PlusCh2:
            for (int k = 0; k < n; ++k)
                y[std::size_t(k)] = double(a[k] + b[k]);
            break;
        case MathTrace::None: break;
        }
    }
    return r;
}

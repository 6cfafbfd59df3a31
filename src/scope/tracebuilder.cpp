#include "tracebuilder.h"

#include "core/rounding.h"
#include "timebase.h"

#include <algorithm>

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
    const float V = in.level;
    std::int64_t count = 0;
    // Hi-Res traces span 3.5 periods over c steps; the math trace follows the
    // channels there so that the three line up.
    const double hiResScale = in.hiRes ? 3.5e6 / (double(r.c) * double(in.frequency)) : 0;
    const auto points = std::size_t(std::max<std::int64_t>(0, std::min(r.c + 1, last)));
    if (in.channelOn[0])
        r.ch1.reserve(points);
    if (in.channelOn[1])
        r.ch2.reserve(points);
    if (math)
        r.math.reserve(points);
    for (std::int64_t i = 1; i <= last; ++i) {
        if (!r.found && i < half) {
            bool event = false;
            switch (in.slope) {
            case TriggerSlope::Rising: event = st[i] < V && st[i + 1] >= V; break;
            case TriggerSlope::Falling: event = st[i - 1] >= V && st[i] < V; break;
            case TriggerSlope::Free: event = true; break;
            }
            if (event) {
                r.found = true;
                r.triggerIndex = i;
                count = 0;
            }
        }
        if (!r.found) {
            if (i >= half)
                break; // only the first half of the capture is searched
            continue;
        }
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

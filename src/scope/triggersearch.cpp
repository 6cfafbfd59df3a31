#include "triggersearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::int64_t FindTriggerEvent(std::span<const float> s, const TTriggerSearch& p)
{
    const auto n = std::int64_t(s.size());
    const std::int64_t from = std::max<std::int64_t>({p.From, p.PreTrigger, 1});
    // A rising event reads the sample after it.
    const std::int64_t to = std::min(p.To, p.Slope == TriggerSlope::Falling ? n : n - 1);
    if (from >= to)
        return -1;
    if (p.Slope == TriggerSlope::Free)
        return from;
    const float V = p.Level;
    const float H = std::max(0.0f, p.Hysteresis);
    const float below = V - H; // rising: armed under this
    const float above = V + H; // falling: armed at or over this
    const std::int64_t holdoff = std::max<std::int64_t>(0, p.Holdoff);
    bool armed = false;
    std::int64_t nextAllowed = 0;
    for (std::int64_t i = 0; i < to; ++i) {
        bool event = false;
        if (p.Slope == TriggerSlope::Rising) {
            if (s[i] < below)
                armed = true;
            event = armed && i >= 1 && s[i] < V && s[i + 1] >= V;
        } else {
            event = armed && i >= 1 && s[i - 1] >= V && s[i] < V;
            if (!event && s[i] >= above)
                armed = true;
        }
        if (!event)
            continue;
        armed = false;
        if (i < nextAllowed)
            continue;
        if (i >= from)
            return i;
        nextAllowed = i + holdoff;
    }
    return -1;
}

int CountTriggerEvents(std::span<const float> samples, TTriggerSearch search)
{
    int count = 0;
    search.PreTrigger = 0;
    search.From = 1;
    search.To = std::int64_t(samples.size());
    if (search.Slope == TriggerSlope::Free)
        return 0;
    for (;;) {
        const std::int64_t i = FindTriggerEvent(samples, search);
        if (i < 0)
            return count;
        ++count;
        search.From = i + 1;
    }
}

namespace {

// The standard deviation of Gaussian noise from the median of |x|.
float RobustSigma(float* d, std::size_t count)
{
    if (count == 0)
        return 0;
    float* mid = d + count / 2;
    std::nth_element(d, mid, d + count);
    return 1.4826f * *mid;
}

} // namespace

float AutoHysteresis(std::span<const float> s)
{
    if (s.size() < 8)
        return 0;
    // The differences in vectors kept per thread (called at every screen, it
    // asks for no memory once the capture's size has been seen), written
    // through plain pointers.
    // The second kind lies a little more than the first's length behind it
    // (a whole number of pages apart, the processor would stall on their
    // stores).
    constexpr std::size_t Stagger = 48;
    thread_local std::vector<float> differences;
    if (differences.size() < 2 * s.size() + Stagger)
        differences.resize(2 * s.size() + Stagger);
    float* d1 = differences.data();
    float* d2 = d1 + s.size() + Stagger;
    std::size_t n1 = 0, n2 = 0;
    float lo = INFINITY, hi = -INFINITY;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!std::isfinite(s[i]))
            continue;
        lo = std::min(lo, s[i]);
        hi = std::max(hi, s[i]);
        if (i >= 1 && std::isfinite(s[i - 1]))
            d1[n1++] = std::fabs(s[i] - s[i - 1]);
        if (i >= 2 && std::isfinite(s[i - 1]) && std::isfinite(s[i - 2]))
            d2[n2++] = std::fabs(s[i] - 2 * s[i - 1] + s[i - 2]);
    }
    // White noise of deviation sigma gives first differences of sigma * sqrt(2)
    // and second ones of sigma * sqrt(6); the signal itself only adds.
    const float sigma = std::min(RobustSigma(d1, n1) / std::sqrt(2.0f), RobustSigma(d2, n2) / std::sqrt(6.0f));
    const float span = hi >= lo ? hi - lo : 0.0f;
    return std::clamp(5.0f * sigma, 0.0f, 0.25f * span);
}

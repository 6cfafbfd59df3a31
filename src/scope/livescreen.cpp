/*
 * Finds the latest trigger event using FindTriggerEvent, which gives the first event of a range.
 * It searches a window at the end of the range, doubling the window until some event turns up. A
 * bisection over the rest of the range then narrows that down to the last event. FirstIn shifts
 * absolute indices into a subspan that starts at base, so each search sees only its window and the
 * lead-in before it.
 */
#include "scope/livescreen.h"

#include <algorithm>

namespace {

// The first counted event in [from, to) over samples[base ..): absolute
// indices in and out.
std::int64_t FirstIn(std::span<const float> samples, TTriggerSearch search, std::int64_t base, std::int64_t from,
                     std::int64_t to)
{
    // Indices become relative to the subspan; PreTrigger is shifted by base too, clamped at 0 when
    // base lies beyond it.
    search.From = from - base;
    search.To = to - base;
    search.PreTrigger = std::max<std::int64_t>(0, search.PreTrigger - base);
    const std::int64_t e = FindTriggerEvent(samples.subspan(std::size_t(base)), search);
    return e < 0 ? -1 : e + base;
}

} // namespace

std::int64_t FindLatestTriggerEvent(std::span<const float> samples, const TTriggerSearch& search,
                                    std::int64_t screenSamples)
{
    const auto n = std::int64_t(samples.size());
    // The search never starts below index 1, nor before From or PreTrigger.
    const std::int64_t from = std::max<std::int64_t>({search.From, search.PreTrigger, 1});
    const std::int64_t to = std::min(search.To, n);
    if (from >= to)
        return -1;
    if (search.Slope == TriggerSlope::Free)
        return FindTriggerEvent(samples, TTriggerSearch{search.Slope, search.Level, search.Hysteresis,
                                                        search.Holdoff, search.PreTrigger, to - 1, to});
    // For example, screenSamples 10000 gives a first window of 4096 samples and a lead-in of 4096
    // plus the holdoff.
    const std::int64_t screen = std::clamp<std::int64_t>(screenSamples, 64, 4096);
    const std::int64_t leadIn = screen + std::max<std::int64_t>(0, search.Holdoff);
    for (std::int64_t width = screen;; width *= 2) {
        const std::int64_t windowFrom = std::max(from, to - width);
        const std::int64_t base = std::max<std::int64_t>(0, windowFrom - leadIn);
        std::int64_t best = FirstIn(samples, search, base, windowFrom, to);
        if (best >= 0) {
            // The latest in (best, to), halving what is left.
            std::int64_t hi = to;
            while (best + 1 < hi) {
                // Mid splits (best, hi). An event in [mid, hi) moves best forward. Otherwise an
                // event in (best, mid) moves best and shrinks hi to mid. If neither range holds
                // one, best is the latest event.
                const std::int64_t mid = best + 1 + (hi - best - 1) / 2;
                const std::int64_t later = FirstIn(samples, search, base, std::max(mid, best + 1), hi);
                if (later >= 0) {
                    best = later;
                    continue;
                }
                const std::int64_t between = FirstIn(samples, search, base, best + 1, mid);
                if (between < 0)
                    break;
                best = between;
                hi = mid;
            }
            return best;
        }
        // Once the window already reaches from and still holds no event, the whole range has none.
        if (windowFrom == from)
            return -1;
    }
}

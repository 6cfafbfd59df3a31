#pragma once
// The screen choice of the "Live" refresh: of the samples taken from the
// ring, the latest trigger event that still has a whole screen after it.
// Built on FindTriggerEvent (the one trigger search); only the stretches it
// is asked about are chosen here.

#include "scope/triggersearch.h"

#include <cstdint>
#include <span>

// The last counted event with From <= index < To (and index >= PreTrigger),
// or -1. A free-running slope gives To - 1.
//
// The events are looked for in a window at the end of [From, To), widened
// (doubled) until one is found or the window covers all of it. Each look
// gives FindTriggerEvent the window and a lead-in before it (a screen, at
// least the holdoff) so that the hysteresis is armed and the holdoff counts
// from an earlier event as it would over the whole span; an event that
// needs more history than that lead-in may be counted differently.
// screenSamples: the samples of one screen (the first window and the
// lead-in).
std::int64_t FindLatestTriggerEvent(std::span<const float> samples, const TTriggerSearch& search,
                                    std::int64_t screenSamples);

#include "timebase.h"

#include <cmath>

const char* const TimebaseItems[TimebaseCount] = {"5us/div",   "10us/div",  "20us/div",  "50us/div",
                                                  "100us/div", "200us/div", "500us/div", "1ms/div",
                                                  "2ms/div",   "5ms/div",   "10ms/div"};

TimebaseEntry TimebaseFor(int index)
{
    // The increments are in the axis unit: microseconds up to "50us/div",
    // milliseconds from "100us/div" on. "10us/div" to "50us/div" step a
    // hundredth of the screen.
    static const TimebaseEntry table[TimebaseCount] = {{0.00005f, 5}, {0.0001f, 1},  {0.0002f, 2},  {0.0005f, 5},
                                                       {0.001f, 0.1}, {0.002f, 0.2}, {0.005f, 0.5}, {0.01f, 1},
                                                       {0.02f, 2},    {0.05f, 5},    {0.1f, 10}};
    if (index < 0 || index >= TimebaseCount)
        return table[0];
    return table[index];
}

// The float widened to double and compared with the double nearest to the
// decimal gives the same answer as a comparison with the exact decimal for
// every value of the table.
bool TimebaseInMilliseconds(float screenSeconds)
{
    return double(screenSeconds) >= 0.001;
}

int FftSizeFor(float screenSeconds)
{
    return double(screenSeconds) >= 0.01 ? 16384 : 4096;
}

std::optional<int> AutoTimebaseStep(float f)
{
    if (!(f > 20.0f && f < 30000.0f))
        return std::nullopt;
    const double T = double(2.0f / f);
    // Thresholds from the slowest down; the last one that holds decides.
    static const struct {
        double below;
        int step;
    } tests[] = {{0.1, 9},    {0.05, 8},   {0.01, 7},    {0.002, 6},   {0.001, 5},   {0.0005, 4},
                 {0.0002, 4}, {0.0001, 3}, {0.00005, 3}, {0.00002, 2}, {0.00001, 2}, {0.000005, 1}};
    std::optional<int> step;
    for (const auto& t : tests)
        if (T < t.below)
            step = t.step;
    return step;
}

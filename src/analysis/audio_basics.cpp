/*
 * Picks a level indicator's colour from a peak's magnitude; each later threshold passed overrides
 * the colour chosen before it.
 */
#include "analysis/audio_basics.h"

#include <cmath>

std::uint32_t LevelColour(double Value)
{
    const double a = std::fabs(Value);
    std::uint32_t colour = LevelSilver;
    if (a > 0.0001)
        colour = LevelGreen;
    if (a > 0.04)
        colour = LevelLime;
    if (a > 0.82)
        colour = LevelYellow;
    if (a > 0.97)
        colour = LevelRed;
    return colour;
}

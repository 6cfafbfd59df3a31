#pragma once
// The level indicators of the two input channels: their colours (the
// painting is the user interface's, ui/levellight.h).

#include <cstdint>

// Indicator colours, 0xRRGGBB.
inline constexpr std::uint32_t LevelSilver = 0xC0C0C0; // below about -80 dBFS
inline constexpr std::uint32_t LevelGreen = 0x008000;  // signal present
inline constexpr std::uint32_t LevelLime = 0x00FF00;   // above about -28 dBFS
inline constexpr std::uint32_t LevelYellow = 0xFFFF00; // above about -1.7 dBFS
inline constexpr std::uint32_t LevelRed = 0xFF0000;    // above about -0.26 dBFS

// Colour of a level indicator for a peak value (full scale 1.0), by its
// magnitude with strict thresholds 0.0001, 0.04, 0.82 and 0.97. NaN is silver.
std::uint32_t LevelColour(double Value);

#pragma once
// Unit scale, range steps of the vertical axes and the calibration.

#include "core/programstate.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Sets the record's scale factor for a unit box index (1 = "mVac", anything
// else "%Fs") and returns the full-scale value in the display unit.
float ApplyUnitScale(TmVCalData& channel, int unitIndex);

// The six range entries (whole numbers) for a full-scale value, or nothing
// when the full scale is too large to be a valid calibration (> 100000).
std::optional<std::array<long long, 6>> RangeSteps(float fullScale);

// Millivolts of a full-scale sample from a sine of RMS voltage v (mV) whose
// peak reads peak %Fs.
float CalibratedFullScale(float peak, double v);

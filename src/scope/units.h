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

// The unit box's entries: "%Fs", "mVac", "dBFS". "dBFS" draws the trace in
// %Fs (linear) and gives the readouts in dB relative to full scale.
inline constexpr int UnitDbfs = 2;
// The unit the trace and its axis are in for a unit box entry.
QString TraceUnitText(int unitIndex, const QString& boxText);
// A level in %Fs as dBFS: a peak against full scale; an RMS value against
// the RMS of a full-scale sine (AES17), so a sine's Urms and Up read alike.
// NaN for no level (0, a negative value, the no-signal mark, NaN).
float LevelDbfs(float percentFs, bool rms);

// The largest full scale (mV) a calibration may give.
inline constexpr float MaximumCalibratedFullScale = 100000.0f;
// A calibration reads the peak of the signal fed in (in %Fs): below this it
// is taken as silence (-60 dBFS), at or above this as clipped.
inline constexpr float SilentCalibrationPeak = 0.1f;
inline constexpr float ClippedCalibrationPeak = 99.99f;

// The six range entries (whole numbers) for a full-scale value, or nothing
// when the full scale is too large to be a valid calibration
// (> MaximumCalibratedFullScale).
std::optional<std::array<long long, 6>> RangeSteps(float fullScale);

// Millivolts of a full-scale sample from a sine of RMS voltage v (mV) whose
// peak reads peak %Fs.
float CalibratedFullScale(float peak, double v);

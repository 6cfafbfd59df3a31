#pragma once
// Per-channel measurement and calibration records, unit scale and range
// steps of the vertical axes.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// One channel's latest readouts and its calibration.
struct TmVCalData {
    float siRMS = 0;          // Urms in display units; -11 when no signal was found
    float siCrest = 0;        // siPeak / siRMS (0 when siRMS <= 0)
    float siPeak = 0;         // peak magnitude in display units
    float siYChartfaktor = 0; // scale on top of x100: 1 for "%Fs", siKalmVMaxY/100 for "mVac"
    float siKalmVMaxY = 0;    // millivolts of a raw full-scale sample
    QString stKalmVWert;      // calibration voltage (mV RMS) as typed
    float sifr = 0;           // last frequency estimate in Hz
};

// Sets the record's scale factor for a unit box index (1 = "mVac", anything
// else "%Fs") and returns the full-scale value in the display unit.
float ApplyUnitScale(TmVCalData& channel, int unitIndex);

// The six range entries (whole numbers) for a full-scale value, or nothing
// when the full scale is too large to be a valid calibration (> 100000).
std::optional<std::array<long long, 6>> RangeSteps(float fullScale);

// Millivolts of a full-scale sample from a sine of RMS voltage v (mV) whose
// peak reads peak %Fs.
float CalibratedFullScale(float peak, double v);

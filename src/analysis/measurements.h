#pragma once
// The scope's table of measurements of one channel's capture: levels,
// frequency and timing, each a pure function of the samples given.
//
//   TChannelScale scale;               // how the samples are scaled
//   scale.FullScale = 100;             // "%Fs": a full-scale sample reads 100
//   TMeasurements m = MeasureCapture(samples, count, 48000.0, scale);
//   if (m.UrmsAcDc) ... *m.UrmsAcDc ...  // empty optional: the value does not exist
//
// Values are in the unit of the samples (the channel's display unit, "%Fs"
// or calibrated "mVac"), times in seconds, frequency in Hz, duty cycle in
// percent. A value that does not exist for the capture (no edge, no whole
// period, silence, a logarithm of zero) is an empty optional; a caller shows
// it as "---" (MeasurementText does).
//
// Definitions:
// - UrmsAcDc: root mean square of all samples; Mean: their mean; UrmsAc: root
//   mean square of the samples minus the mean. Sums are taken in double, the
//   results rounded to float as the status bar's Urms is.
// - Max, Min, PeakToPeak = Max - Min; Peak = the largest magnitude.
// - Crest = Peak / UrmsAcDc (as the status bar's crest factor).
// - Edges: the 10 %, 50 % and 90 % levels lie between Min and Max. A rising
//   edge goes from at or below the 10 % level to at or above the 90 % level;
//   its rise time runs from the last upward crossing of the 10 % level to the
//   crossing of the 90 % level, and its time is its 50 % crossing; falling
//   edges alike. Crossings are placed between samples by straight lines, so a
//   jump within one sample interval reads 0.8 sample periods. RiseTime and
//   FallTime are the means over every such edge of the capture.
// - A whole period lies between two rising (or two falling) edges. Frequency
//   and Period exist only when the capture holds one; Frequency is then the
//   spectral estimate (Input.Frequency when the caller has one from the same
//   capture, else EstimateFrequency over the largest power of two of samples,
//   up to 16384), Period its inverse. DutyCycle is the time at or above the
//   50 % level over whole periods (from the first to the last rising edge, or
//   the falling edges when there are fewer than two rising ones).
// - dB levels: dBFS relative to a full-scale sine (a sine whose peaks reach
//   full scale reads 0 dBFS: 20 log10(Urms * sqrt 2 / FullScale)); the peak
//   in dBFS is 20 log10(Peak / FullScale). dBu (0 dBu = 774.597 mV) and dBV
//   (0 dBV = 1000 mV) only when the channel is calibrated (the values are
//   millivolts).
// - Silence (every sample the same) has levels (Urms 0, Max = Min) but no
//   crest factor, no dB level of zero, no edge, no frequency.

#include <QString>

#include <cstddef>
#include <optional>

// How the channel's samples relate to the converter and to volts.
struct TChannelScale {
    // The value a full-scale sample has in the samples' unit (100 for "%Fs",
    // the calibration's millivolts of full scale for "mVac").
    double FullScale = 100.0;
    // The samples are calibrated millivolts ("mVac"): dBu and dBV exist.
    bool Millivolts = false;
    // A frequency estimate from the same capture, when the caller has one
    // (the status bar's; NaN: none was found). Empty: MeasureCapture
    // estimates it itself.
    std::optional<double> Frequency;
};

struct TMeasurements {
    std::optional<double> UrmsAc, UrmsAcDc, Mean;
    std::optional<double> PeakToPeak, Max, Min, Peak;
    std::optional<double> Crest;
    std::optional<double> Frequency, Period;  // Hz, s
    std::optional<double> DutyCycle;          // percent
    std::optional<double> RiseTime, FallTime; // s, 10 % to 90 %
    // dB levels of UrmsAc, UrmsAcDc and Peak.
    std::optional<double> UrmsAcDbfs, UrmsAcDcDbfs, PeakDbfs;
    std::optional<double> UrmsAcDbu, UrmsAcDcDbu, UrmsAcDbv, UrmsAcDcDbv;
    // Edges found (the timing values rest on these).
    int RisingEdges = 0, FallingEdges = 0;
};

// The measurements of samples[0 .. count-1] taken at sampleRate (Hz). An
// empty capture (count 0, no samples) or a rate that is not a positive finite
// number gives no timing values; count 0 gives no values at all. Non-finite
// samples make every value empty.
TMeasurements MeasureCapture(const float* samples, std::size_t count, double sampleRate, const TChannelScale& scale);

// 0 dBu in millivolts.
inline constexpr double DbuReferenceMillivolts = 774.5966692414834;

// A value as the table shows it: "---" when it does not exist, else the
// number with the given significant digits (fixed notation when that fits).
QString MeasurementText(const std::optional<double>& value, int digits = 4);
// A time in s, us or ms, a frequency in Hz or kHz.
QString MeasurementTimeText(const std::optional<double>& seconds);
QString MeasurementFrequencyText(const std::optional<double>& hertz);

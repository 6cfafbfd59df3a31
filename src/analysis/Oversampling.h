#pragma once
// Measurements on sample vectors: frequency estimate with its magnitude
// spectrum, RMS/peak/crest levels, cubic interpolation and resampling onto a
// fixed number of points per signal period. Pure functions of their
// arguments; no state between calls.

#include "core/types.h"

#include <cstddef>

// Rms value MeasureLevels reports for a vector without signal.
inline constexpr float NoSignalRms = -11.0f;

// The first bin the tone search looks at: bins 0 and 1 lie in the main lobe
// of DC (a Hann window's main lobe is two bins wide either side).
inline constexpr int ToneSearchFirstBin = 2;

// Estimates the frequency (Hz) of the strongest tone in Samples[0 .. Count-1].
// The samples are Hann-windowed (symmetric, Count-1 in the denominator) and
// transformed; Spectrum is set to Count/2 elements, element k the magnitude
// |X[k]| of frequency k * SampleRate / Count scaled to a sine's RMS value:
// the window's coherent gain (its sum (Count-1)/2) is divided out, so a sine
// of amplitude A whose frequency lies on bin k reads A / sqrt(2) there.
// The tone is the first strictly largest of bins ToneSearchFirstBin ..
// Count/2-2 (a NaN bin never wins); its frequency is the one at which the
// exact transform of a windowed sine (with a constant, where the bins reach
// DC's lobe) fits the complex bins around it best, so a clean sine reads
// true to about 1e-9 of a bin wherever it lies, from two periods in the
// samples on. NaN when no bin wins or the bins hold no tone (silence, a
// constant input).
// Count must be a power of two of at least 8 and Samples must hold Count
// elements, otherwise std::invalid_argument is thrown and Spectrum is left as
// it was. Count 0 returns 0 and leaves Spectrum as it was.
double EstimateFrequency(const TFloatArray& Samples, int Count, TFloatArray& Spectrum, double SampleRate);
// The same frequency without the spectrum, for a caller that has no use
// for it (the magnitudes of the bins far from the strongest are not worked
// out).
double EstimateFrequency(const TFloatArray& Samples, int Count, double SampleRate);

// Levels of the stretch of Samples[0 .. H] that holds signal: from the first
// non-zero sample up to the sample before the first following pair of exact
// zeros; without such a pair it ends at H-2 (the last two samples never
// count). Rms is the root mean square, Peak the largest magnitude and Crest
// Peak/Rms (0 when Rms is 0). No stretch: Rms = NoSignalRms, Peak = Crest = 0.
// H = -1 (empty vector): all three are 0.
// H outside -1 .. Samples.size()-1 throws std::invalid_argument and writes
// nothing.
void MeasureLevels(const TFloatArray& Samples, int H, float& Rms, float& Peak, float& Crest);

// The same for Count samples followed by two zeros (the vector form over such
// a copy with H = Count + 1), without the copy: the stretch ends at the last
// sample at the latest. More samples than an int indexes throw
// std::invalid_argument.
void MeasureLevels(const float* Samples, std::size_t Count, float& Rms, float& Peak, float& Crest);

// Value of Samples at the fractional index SampleRate * Time by a four-point
// cubic (Lagrange) through the samples k-1 .. k+2 around it. Positions outside
// the vector count as silence; no element outside the vector is read, whatever
// the position (negative, huge, infinite or NaN). At a whole index the sample
// itself is returned exactly.
double CubicInterpolate(const TFloatArray& Samples, double SampleRate, double Time);

// Replaces Dest by Periods * PointsPerPeriod values: Periods periods of
// Frequency, PointsPerPeriod points each, interpolated from Samples starting at
// its first sample (point i at time i / (PointsPerPeriod * Frequency)).
// Dest may be the same vector as Samples. Negative Periods or PointsPerPeriod
// throw std::invalid_argument and leave Dest as it was.
void Oversample(const TFloatArray& Samples, int Periods, int PointsPerPeriod, double Frequency, double SampleRate,
                TFloatArray& Dest);

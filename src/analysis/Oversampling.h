#pragma once
// Measurements on sample vectors: frequency estimate with its magnitude
// spectrum, RMS/peak/crest levels, cubic interpolation and resampling onto a
// fixed number of points per signal period. Pure functions of their
// arguments; no state between calls.

#include "core/types.h"

// Rms value MeasureLevels reports for a vector without signal.
inline constexpr float NoSignalRms = -11.0f;

// Estimates the frequency (Hz) of the strongest tone in Samples[0 .. Count-1].
// The samples are Hann-windowed (symmetric, Count-1 in the denominator) and
// transformed; Spectrum is set to Count/2 elements, element k the scaled
// magnitude |X[k]| * 4.2 / (Count * 1.41) of frequency k * SampleRate / Count.
// The strongest bin among 1 .. Count/2-2 (the first of equal maxima; a NaN bin
// never wins) is refined by a parabola through it and its two neighbours; the
// refinement is not clamped, so a flat top (e.g. silence) gives NaN.
// Count must be a power of two of at least 8 and Samples must hold Count
// elements, otherwise std::invalid_argument is thrown and Spectrum is left as
// it was. Count 0 returns 0 and leaves Spectrum as it was.
double EstimateFrequency(const TFloatArray& Samples, int Count, TFloatArray& Spectrum,
                         double SampleRate);

// Fractional index of the strongest bin of a magnitude spectrum: the first
// strictly largest of bins 1 .. size-2 (a NaN bin never wins), moved by the
// vertex of the parabola through it and its two neighbours. The move is not
// clamped; a zero curvature gives NaN, as does a spectrum in which no bin
// wins (all NaN). A spectrum of fewer than 3 bins throws
// std::invalid_argument.
double RefinedPeakBin(const TFloatArray& Spectrum);

// Levels of the stretch of Samples[0 .. H] that holds signal: from the first
// non-zero sample up to the sample before the first following pair of exact
// zeros; without such a pair it ends at H-2 (the last two samples never
// count). Rms is the root mean square, Peak the largest magnitude and Crest
// Peak/Rms (0 when Rms is 0). No stretch: Rms = NoSignalRms, Peak = Crest = 0.
// H = -1 (empty vector): all three are 0.
// H outside -1 .. Samples.size()-1 throws std::invalid_argument and writes
// nothing.
void MeasureLevels(const TFloatArray& Samples, int H, float& Rms, float& Peak, float& Crest);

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
void Oversample(const TFloatArray& Samples, int Periods, int PointsPerPeriod, double Frequency,
                double SampleRate, TFloatArray& Dest);

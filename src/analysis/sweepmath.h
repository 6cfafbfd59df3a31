#pragma once
// The numbers of a frequency-response and distortion sweep, apart from any
// device or window: the stepped logarithmic frequencies, the tone fit at an
// exact frequency over a whole number of its periods, gain and phase of one
// channel against another, THD and THD+N, the settle logic between two
// frequencies, and the -3 dB points of a finished sweep. The sweep window and
// the "sweep" command share them.

#include <cstddef>
#include <optional>
#include <vector>

#include <QString>

// The frequencies a sweep may span: from SweepLowestFrequency up to
// SweepHighestFraction of the sample rate.
inline constexpr double SweepLowestFrequency = 1.0;
inline constexpr double SweepHighestFraction = 0.45;
inline constexpr int SweepPointsPerDecadeMaximum = 1000;
// The level range: the generator's scale (whole dB).
inline constexpr int SweepLevelMinimum = -60;
inline constexpr int SweepLevelMaximum = 0;

// One sine component: x ~ Amplitude * sin(omega * n + Phase) + Offset, n
// counted from the first sample given. Amplitude is the peak value.
struct TToneFit {
    double Amplitude = 0;
    double Phase = 0; // radians
    double Offset = 0;
};

// The least-squares fit of a sine of the exact angular frequency omega
// (radians per sample) and a constant to count samples. Over a whole number
// of periods it is the single-bin DFT at that frequency; the fit also stays
// exact where the periods hold no whole number of samples.
TToneFit FitTone(const float* x, std::size_t count, double omega);

// The samples a measurement of frequency f takes from a capture of length
// samples: a whole number of periods (at least half as many as fit) whose
// length lies closest to a whole number of samples. 0 when not even one
// period fits.
std::size_t WholePeriodSpan(std::size_t length, double sampleRate, double frequency);

// Harmonic distortion of one channel at a known fundamental frequency, over
// the samples given (a whole number of its periods): THD from the 2nd up to
// the 10th harmonic below half the sample rate, THD+N from everything that is
// not the fundamental or the offset. Ratios to the fundamental (0.01 = 1 %);
// NaN without a fundamental.
struct TDistortion {
    double Fundamental = 0; // peak amplitude
    double Rms = 0;         // of the whole signal, offset removed
    double Thd = 0;
    double ThdN = 0;
    int Harmonics = 0; // how many harmonics lay below half the sample rate
};
TDistortion MeasureDistortion(const float* x, std::size_t count, double sampleRate, double frequency);

// Where the sweep takes its reference from.
enum class TSweepReference {
    Channel1,
    Channel2,
    Output, // the generator's own signal: its amplitude is known, its phase at the input is not
};

// One measured frequency.
struct TSweepPoint {
    double Frequency = 0;               // Hz, as the generator plays it
    double GainDb = 0;                  // measured / reference
    double PhaseDeg = 0;                // measured - reference, wrapped into (-180, 180]; NaN against "output"
    double PhaseUnwrapped = 0;          // the same, made continuous along the sweep (SweepPhasesUnwrapped)
    double ThdDb = 0, ThdPercent = 0;   // of the measured channel
    double ThdNDb = 0, ThdNPercent = 0; // of the measured channel
    double ReferenceLevel = 0;          // peak amplitudes, full scale 1.0
    double MeasuredLevel = 0;
};

// The point of one capture (full scale 1.0): reference and measured channel
// over the same whole periods of frequency. reference null: the reference is
// a sine of outputAmplitude (gain only; the phase reads NaN). Nothing when
// the capture holds less than one period or the reference is silent.
std::optional<TSweepPoint> AnalyseSweepCapture(const float* reference, const float* measured, std::size_t length,
                                               double sampleRate, double frequency, double outputAmplitude = 0);

// The points as CSV: a header line, then one line per point with every
// column (numbers in C locale, an empty field where a number is missing).
QString SweepCsv(const std::vector<TSweepPoint>& points);

// Wraps degrees into (-180, 180].
double WrapDegrees(double degrees);
// Makes PhaseUnwrapped of every point continuous, starting from the first
// point's wrapped phase (NaN phases are skipped).
void SweepPhasesUnwrapped(std::vector<TSweepPoint>& points);

// What a sweep runs: the frequencies, the level and the settle time.
struct TSweepPlan {
    double From = 20.0;
    double To = 20000.0;
    int PointsPerDecade = 12;
    int LevelDb = -6;         // on the generator's scale
    double SettleSeconds = 0; // 0: automatic (see TSweepStepper)
    TSweepReference Reference = TSweepReference::Channel1;
    int Measured = 1; // 0 = CH1, 1 = CH2
};

// Why a plan cannot run at a sample rate (empty: it can). Names the field.
QString SweepPlanError(const TSweepPlan& plan, double sampleRate);

// The stepped logarithmic frequencies: From * 10^(k / pointsPerDecade) up to
// To, and To itself as the last point when the steps do not land on it.
std::vector<double> SweepFrequencies(double from, double to, int pointsPerDecade);

// The periods a capture should hold at least, and its shortest length.
inline constexpr double SweepCapturePeriods = 8.0;
inline constexpr double SweepCaptureMinimumSeconds = 0.02;
// How long a capture should be at frequency f.
double SweepCaptureSeconds(double frequency);

// The settle logic: after a new frequency the captures that were under way
// or lie within the settle time are thrown away; the first one after them is
// measured. Automatic settling: at least one whole capture, SweepSettlePeriods
// periods and SweepSettleMinimumSeconds (the way through the buffers of a
// sound card and back), counted in captured samples.
inline constexpr double SweepSettlePeriods = 4.0;
inline constexpr double SweepSettleMinimumSeconds = 0.05;
class TSweepStepper {
public:
    TSweepStepper(std::vector<double> frequencies, double settleSeconds, double sampleRate);

    bool Done() const { return index_ >= frequencies_.size(); }
    std::size_t Index() const { return index_; }
    std::size_t Count() const { return frequencies_.size(); }
    double Frequency() const { return Done() ? 0.0 : frequencies_[index_]; }
    // A capture of length samples has come: true when it is to be measured,
    // false when it settles (it is counted and thrown away).
    bool TakeCapture(std::size_t length);
    // The next frequency.
    void Advance();
    // The seconds of signal to throw away at the current frequency.
    double SettleSeconds() const;

private:
    std::vector<double> frequencies_;
    double settle_;
    double rate_;
    std::size_t index_ = 0;
    std::size_t settled_ = 0; // samples thrown away at this frequency
    int captures_ = 0;
};

// The frequencies where the gain crosses levelDb (interpolated on the
// logarithmic frequency axis), in the order of the sweep.
std::vector<double> GainCrossings(const std::vector<TSweepPoint>& points, double levelDb);

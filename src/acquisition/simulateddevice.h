#pragma once
// A device under test for the signal simulator: what the program plays on an
// output can reach the input of the same number through it. It answers a
// tone as an analog filter does once settled (off, first-order low-pass or
// high-pass at a corner frequency, second-order band-pass of a Q) and adds a
// second and third harmonic of a given share of its output.
//
// It follows the tone it is fed (its frequency from each buffer, its phase
// and amplitude from each sample) and is meant for sines: a single tone at a
// time, as a sweep plays it. Silence gives silence.

#include <complex>

enum class TDeviceFilter { Off, LowPass, HighPass, BandPass };

struct TSimulatedDeviceSettings {
    TDeviceFilter Filter = TDeviceFilter::Off;
    double CornerHz = 1000.0; // the corner (low- and high-pass) or centre (band-pass)
    double Q = 1.0;           // band-pass only
    double Harmonic2Percent = 0.0;
    double Harmonic3Percent = 0.0;
    // The input (0 = CH1) whose loop-back passes through the device.
    int Input = 1;

    bool Active() const { return Filter != TDeviceFilter::Off || Harmonic2Percent > 0 || Harmonic3Percent > 0; }
};

// Limits of the settings.
inline constexpr double DeviceCornerMinimum = 1.0;
inline constexpr double DeviceCornerMaximum = 96000.0;
inline constexpr double DeviceQMinimum = 0.1;
inline constexpr double DeviceQMaximum = 100.0;
inline constexpr double DeviceHarmonicMaximum = 100.0;

// The settings brought into range (a value that is no number takes the
// default).
TSimulatedDeviceSettings ValidDeviceSettings(TSimulatedDeviceSettings s, int inputCount);

// The filter's answer at a frequency (gain and phase as a complex factor).
std::complex<double> DeviceResponse(const TSimulatedDeviceSettings& s, double frequency);

// The names the settings file keeps the filters under, and back (an unknown
// name: off).
const char* DeviceFilterKey(TDeviceFilter f);
TDeviceFilter DeviceFilterFromKey(const char* key);

class TSimulatedDevice {
public:
    void SetSettings(const TSimulatedDeviceSettings& s) { settings_ = s; }
    const TSimulatedDeviceSettings& Settings() const { return settings_; }
    // Forgets the tone it followed (a new stream).
    void Reset() { previous_ = 0.0; }
    // count samples of in through the device into out (which may be in).
    // Allocates nothing.
    void Process(const float* in, float* out, int count, double sampleRate) noexcept;

private:
    TSimulatedDeviceSettings settings_;
    double previous_ = 0.0; // the last sample of the previous buffer
};

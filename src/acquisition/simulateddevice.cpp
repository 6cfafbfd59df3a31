/*
 * Models the device under test in the simulator's loopback. ValidDeviceSettings brings the
 * settings into range, DeviceResponse gives the filter's complex gain at a frequency, and the key
 * functions map filters to and from the names in the settings file. Process estimates the tone's
 * frequency once per buffer, rebuilds each sample's phasor from it and the sample before,
 * multiplies it by that response and adds harmonics of the result. previous_ carries each buffer's
 * last sample into the next, so Reset belongs before a new stream.
 */
#include "acquisition/simulateddevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

double Finite(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

} // namespace

TSimulatedDeviceSettings ValidDeviceSettings(TSimulatedDeviceSettings s, int inputCount)
{
    const TSimulatedDeviceSettings d;
    switch (s.Filter) {
    case TDeviceFilter::Off:
    case TDeviceFilter::LowPass:
    case TDeviceFilter::HighPass:
    case TDeviceFilter::BandPass: break;
    // Values outside the enumerators, such as from a cast, become Off.
    default: s.Filter = TDeviceFilter::Off;
    }
    s.CornerHz = std::clamp(Finite(s.CornerHz, d.CornerHz), DeviceCornerMinimum, DeviceCornerMaximum);
    s.Q = std::clamp(Finite(s.Q, d.Q), DeviceQMinimum, DeviceQMaximum);
    s.Harmonic2Percent = std::clamp(Finite(s.Harmonic2Percent, 0.0), 0.0, DeviceHarmonicMaximum);
    s.Harmonic3Percent = std::clamp(Finite(s.Harmonic3Percent, 0.0), 0.0, DeviceHarmonicMaximum);
    // An input outside the channels takes the default, 1, pulled into range: with one input it
    // becomes 0, and with none it is also 0.
    if (s.Input < 0 || s.Input >= inputCount)
        s.Input = std::clamp(d.Input, 0, std::max(inputCount - 1, 0));
    return s;
}

std::complex<double> DeviceResponse(const TSimulatedDeviceSettings& s, double frequency)
{
    using C = std::complex<double>;
    // At the corner u = 1: low-pass gives 1/(1+j), magnitude 0.707 at -45 degrees, and band-pass
    // gives exactly 1.
    const double u = frequency / s.CornerHz; // frequency relative to the corner
    const C ju(0.0, u);
    switch (s.Filter) {
    case TDeviceFilter::LowPass: return 1.0 / (1.0 + ju);
    case TDeviceFilter::HighPass: return ju / (1.0 + ju);
    case TDeviceFilter::BandPass: return (ju / s.Q) / (C(1.0 - u * u, 0.0) + ju / s.Q);
    case TDeviceFilter::Off: break;
    }
    return 1.0;
}

const char* DeviceFilterKey(TDeviceFilter f)
{
    switch (f) {
    case TDeviceFilter::LowPass: return "lowpass";
    case TDeviceFilter::HighPass: return "highpass";
    case TDeviceFilter::BandPass: return "bandpass";
    case TDeviceFilter::Off: break;
    }
    return "off";
}

TDeviceFilter DeviceFilterFromKey(const char* key)
{
    for (TDeviceFilter f : {TDeviceFilter::LowPass, TDeviceFilter::HighPass, TDeviceFilter::BandPass})
        if (key && std::strcmp(key, DeviceFilterKey(f)) == 0)
            return f;
    return TDeviceFilter::Off;
}

void TSimulatedDevice::Process(const float* in, float* out, int count, double sampleRate) noexcept
{
    if (count <= 0)
        return;
    // The tone's frequency from the buffer: for a sine x[n-1] + x[n+1] =
    // 2 cos(w) x[n]; the least-squares cos(w) over every sample, taken as
    // 1 - cos(w) from second differences so that low frequencies keep their
    // digits.
    double energy = 0, curvature = 0;
    double before = previous_;
    // The last sample is left out because it has no successor; the first uses previous_ as its
    // predecessor. For a sine each term is 2(1 - cos w) x², so curvature / (2 energy) is 1 - cos
    // w.
    for (int n = 0; n + 1 < count; ++n) {
        const double x = in[n];
        energy += x * x;
        curvature += x * (2.0 * x - before - in[n + 1]);
        before = x;
    }
    // Read before out is written, since out may be in.
    const double last = in[count - 1];
    if (!(energy > 1e-24)) {
        // Silence (or one sample alone): nothing to follow.
        const double gain =
            settings_.Filter == TDeviceFilter::LowPass || settings_.Filter == TDeviceFilter::Off ? 1 : 0;
        for (int n = 0; n < count; ++n)
            out[n] = static_cast<float>(gain * in[n]);
        previous_ = last;
        return;
    }
    // The clamp keeps cos w within [-1, 1] when the signal is not a pure sine. Example: 1 kHz at
    // 48 kHz gives 1 - cos w of about 0.00856.
    const double oneMinusCos = std::clamp(curvature / (2.0 * energy), 0.0, 2.0);
    const double c = 1.0 - oneMinusCos;
    // sin w is taken as the root of (1 - c)(1 + c), which stays accurate when 1 - c is small.
    const double s = std::sqrt(oneMinusCos * (2.0 - oneMinusCos));
    const double omega = std::atan2(s, c);
    // Back to hertz: w = 0.1309 rad at 48 kHz gives 1000 Hz.
    const std::complex<double> h = DeviceResponse(settings_, omega * sampleRate / (2.0 * std::numbers::pi));
    const double k2 = settings_.Harmonic2Percent / 100.0;
    const double k3 = settings_.Harmonic3Percent / 100.0;
    before = previous_;
    for (int n = 0; n < count; ++n) {
        const double x = in[n];
        double y;
        // At frequency 0 or half the rate, sin w vanishes and the phase cannot be rebuilt, so the
        // sample is only scaled by the real part of the response.
        if (s > 1e-9) {
            // The tone as A e^(i theta): x = A sin(theta), and from the sample
            // before it A cos(theta).
            const std::complex<double> z((x * c - before) / s, x);
            const std::complex<double> w = h * z; // the filtered tone
            y = w.imag();
            const double b = std::abs(w);
            if ((k2 > 0 || k3 > 0) && b > 1e-12) {
                // Harmonics of the filtered tone: B sin(2 phi), B sin(3 phi).
                const std::complex<double> u = w / b;
                const std::complex<double> u2 = u * u;
                y += b * (k2 * u2.imag() + k3 * (u2 * u).imag());
            }
        } else {
            y = h.real() * x; // a constant
        }
        out[n] = static_cast<float>(y);
        // before takes the input sample, not the output, so the phasor follows the incoming tone;
        // reading x before writing out[n] keeps in-place use working.
        before = x;
    }
    previous_ = last;
}

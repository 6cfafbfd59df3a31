#pragma once
// The FFT window's arithmetic, apart from any widget: where each spectrum
// element lies on the frequency axis, the value-axis units, which charts and
// series show for a state of the window's buttons, and the readout of the
// largest peak with its harmonic distortion.
//
// The spectra are the frame processing's Hann-windowed magnitude spectra:
// element k of a spectrum of `size` elements lies at k * df with
// df = sample rate / (2 * size), in the channel's display unit, scaled so
// that a sine on a bin reads its RMS value (as Urms in the status bar).

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

// The unit item that is checked; None when no item is (choosing the checked
// item again clears it). None and mV draw the values unconverted.
enum class TFFTUnit { None, mV, dBu, dBV };

// The reference of 0 dBu in volts (as the program has always used it).
inline constexpr long double kdBuReference = 0.77459L;

// A zero magnitude in the dB views: its logarithm, minus infinity. The chart
// draws such a point on the bottom edge with the line unbroken, and leaves it
// out of the viewer's readouts and of CSV (no stand-in number becomes data).
inline constexpr float kFFTZeroMagnitudeDb = -std::numeric_limits<float>::infinity();

// The frequency step in single precision: sampleRate / (2 * size).
float FFTFrequencyStep(float sampleRate, std::int32_t size);

// One element as drawn: 20 log10(v / 1000) for dBV, 20 log10(v / 1000 /
// 0.77459) for dBu, taken in extended precision and stored as a 32-bit
// float; v itself for mV and None. A zero magnitude gives
// kFFTZeroMagnitudeDb in the dB units; NaN stays NaN.
float FFTDisplayValue(float v, TFFTUnit unit);

// The check marks of "mV", "dBu" and "dBV" after one of them was chosen: the
// chosen one inverts, the other two clear.
using TFFTUnitChecks = std::array<bool, 3>;
TFFTUnitChecks FFTUnitChecksAfterChoice(const TFFTUnitChecks& before, TFFTUnit chosen);
// The unit a set of check marks stands for (the first checked one).
TFFTUnit FFTUnitFromChecks(const TFFTUnitChecks& checks);
// The unit's name as the readout writes it ("dBu", "dBV"); empty for mV
// and None, which show the channel's own unit.
QString FFTUnitName(TFFTUnit unit);

// The window's buttons and unit as the chart layout reads them.
struct TFFTButtons {
    bool ch1 = true;     // "CH1" down
    bool ch2 = false;    // "CH2" down
    bool common = false; // "Common" down
    TFFTUnit unit = TFFTUnit::mV;
    QString stYleft = QStringLiteral("CH1");
    QString stYRight = QStringLiteral("CH2");
};

// What SetFFTCHarts does for a state; an empty optional leaves that thing as
// it is.
struct TFFTLayout {
    bool commonDown = false; // "Common" after the layout
    bool commonVisible = false;
    std::optional<bool> chartFFTBothRows; // ChartFFT spans both rows
    std::optional<bool> chartFFT2Visible;
    std::optional<bool> series1Active;
    std::optional<bool> series2Active;
    std::optional<bool> lineSeries1Active;
    std::optional<QString> chartFFTTitle; // value-axis titles
    std::optional<QString> chartFFT2Title;
};

TFFTLayout FFTLayoutFor(const TFFTButtons& buttons);

// The series CH2 is drawn in: Series2 of ChartFFT when "Common" is down or
// "CH1" is up, LineSeries1 of ChartFFT2 otherwise.
inline bool FFTCh2InFirstChart(bool ch1Down, bool commonDown)
{
    return commonDown || !ch1Down;
}

// The largest peak of a spectrum and the harmonic distortion of it.
struct TSpectrumReading {
    bool hasPeak = false;
    double frequency = 0; // Hz, between bins by the Hann window's shape
    double magnitude = 0; // the tone's level in the spectrum's scale (a
                          // sine's RMS value), whatever bin it falls between
    bool hasThd = false;
    double thd = 0;    // sqrt(power of harmonics 2 .. 10 / power of the peak)
    int harmonics = 0; // how many harmonics lie below half the rate
};

// The half-width, in bins, of the Hann window's main lobe: the power of a
// tone is summed over this many bins either side of its strongest bin.
inline constexpr int kHannLobeBins = 2;
// The peak must lie at least this many bins above DC for a distortion
// figure: its lobe then keeps clear of DC and of its harmonics' lobes.
inline constexpr int kThdMinimumPeakBin = 8;

// Reads spectrum[0 .. size-1] with bins df apart (df as the chart uses it).
// The peak is the first strictly largest of bins ToneSearchFirstBin (2) ..
// size-2, past the main lobe of DC (a NaN bin never wins); none when it is
// not above zero or size < 8. Its power and
// that of each harmonic h = 2 .. 10 with h * f below size * df (half the
// sample rate) is the sum of the squared bins over the main lobe around the
// strongest bin near h * f; the distortion needs the peak at
// kThdMinimumPeakBin or above and at least one harmonic.
TSpectrumReading ReadSpectrum(const float* spectrum, std::int32_t size, float df);

// The line that names the transform behind the spectra: "FFT 16384 points,
// 2.93 Hz/bin" for spectra of 8192 elements df apart (numbers in the user's
// locale); "FFT ---" for none.
QString FFTSizeText(std::int32_t size, float df);

// The readout line of one channel: "CH1: 1000.0 Hz  -28.58 dBV  THD 1.12 %
// (-39.0 dB)", the level in the unit shown (unitText for mV and None),
// numbers in the user's locale; "---" for what cannot be read.
QString FFTReadoutText(int channel, const TSpectrumReading& reading, TFFTUnit unit, const QString& unitText);

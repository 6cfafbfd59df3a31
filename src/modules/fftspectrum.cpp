#include "fftspectrum.h"

#include "analysis/Oversampling.h"
#include "core/localenum.h"

#include <algorithm>
#include <cmath>
#include <limits>

float FFTFrequencyStep(float sampleRate, std::int32_t size)
{
    // The quotient is taken wide and stored as a 32-bit float.
    return float(double(sampleRate) / (2.0 * double(size)));
}

float FFTDisplayValue(float v, TFFTUnit unit)
{
    long double ratio;
    switch (unit) {
    case TFFTUnit::dBV: ratio = (long double)v / 1000.0L; break;
    case TFFTUnit::dBu: ratio = (long double)v / 1000.0L / kdBuReference; break;
    case TFFTUnit::mV:
    case TFFTUnit::None:
    default: return v;
    }
    if (ratio == 0.0L)
        return kFFTZeroMagnitudeDb;
    return float(20.0L * std::log10(ratio));
}

TFFTUnitChecks FFTUnitChecksAfterChoice(const TFFTUnitChecks& before, TFFTUnit chosen)
{
    TFFTUnitChecks after = {false, false, false};
    const int i = chosen == TFFTUnit::mV ? 0 : chosen == TFFTUnit::dBu ? 1 : chosen == TFFTUnit::dBV ? 2 : -1;
    if (i >= 0)
        after[std::size_t(i)] = !before[std::size_t(i)];
    return after;
}

TFFTUnit FFTUnitFromChecks(const TFFTUnitChecks& checks)
{
    if (checks[0])
        return TFFTUnit::mV;
    if (checks[1])
        return TFFTUnit::dBu;
    if (checks[2])
        return TFFTUnit::dBV;
    return TFFTUnit::None;
}

QString FFTUnitName(TFFTUnit unit)
{
    switch (unit) {
    case TFFTUnit::dBu: return QStringLiteral("dBu");
    case TFFTUnit::dBV: return QStringLiteral("dBV");
    case TFFTUnit::mV:
    case TFFTUnit::None: break;
    }
    return {};
}

TFFTLayout FFTLayoutFor(const TFFTButtons& b)
{
    TFFTLayout l;
    // "Common" only makes sense, and only shows, with both channels drawn.
    l.commonDown = b.ch1 && b.ch2 && b.common;
    l.commonVisible = b.ch1 && b.ch2;

    // The mV title, replaced by the dB title of the checked dB unit.
    auto title = [&b](const QString& mV, const QString& dB) {
        if (b.unit == TFFTUnit::dBu)
            return QString(dB).replace(QStringLiteral("%U"), QStringLiteral("dBu"));
        if (b.unit == TFFTUnit::dBV)
            return QString(dB).replace(QStringLiteral("%U"), QStringLiteral("dBV"));
        return mV;
    };

    if (!b.ch1 && !b.ch2) {
        l.series1Active = false;
        l.series2Active = false;
        return l;
    }
    l.lineSeries1Active = true;
    if (b.ch1 && b.ch2 && !l.commonDown) {
        l.chartFFTBothRows = false;
        l.chartFFT2Visible = true;
        l.series1Active = true;
        l.series2Active = false;
        l.chartFFTTitle = title(b.stYleft, QStringLiteral("CH1 %U"));
        l.chartFFT2Title = title(b.stYRight, QStringLiteral("CH2 %U"));
        return l;
    }
    l.chartFFTBothRows = true;
    l.chartFFT2Visible = false;
    if (l.commonDown) {
        l.series1Active = true;
        l.series2Active = true;
        l.chartFFTTitle = title(b.stYleft + QStringLiteral(" / ") + b.stYRight, QStringLiteral("CH1 %U / CH2 %U"));
    } else if (b.ch1) {
        l.series1Active = true;
        l.series2Active = false;
        l.chartFFTTitle = title(b.stYleft, QStringLiteral("CH1 %U"));
    } else {
        l.series1Active = false;
        l.series2Active = true;
        l.chartFFTTitle = title(b.stYRight, QStringLiteral("CH2 %U"));
    }
    return l;
}

namespace {

// Sum of the squared bins first .. last, kept within the spectrum.
double lobePower(const float* s, std::int32_t size, std::int64_t first, std::int64_t last)
{
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, std::int64_t(size) - 1);
    double p = 0;
    for (std::int64_t j = first; j <= last; ++j)
        if (std::isfinite(s[j]))
            p += double(s[j]) * double(s[j]);
    return p;
}

// The main lobe of a Hann-windowed tone at its strongest bin k holds a power
// of this many times the square of its value on a bin (the window's
// noise-equivalent bandwidth in bins: 1.5 n / (n-1) for the symmetric window
// of n points), wherever between bins the tone lies.
double hannPowerBins(std::int32_t size)
{
    const double n = 2.0 * double(size);
    return 1.5 * n / (n - 1.0);
}

} // namespace

TSpectrumReading ReadSpectrum(const float* s, std::int32_t size, float df)
{
    TSpectrumReading r;
    if (!s || size < 8 || !(df > 0) || !std::isfinite(df))
        return r;

    // Bins 0 and 1 lie in the main lobe of DC: an offset is no tone.
    int k = 0;
    float best = -1.0f;
    for (int i = ToneSearchFirstBin; i <= size - 2; ++i)
        if (s[i] > best) {
            best = s[i];
            k = i;
        }
    if (!(best > 0.0f) || !std::isfinite(best))
        return r;

    // Where the tone lies between bins, from the ratio of the larger
    // neighbour to the peak: for the Hann window a tone d bins above bin k
    // gives a ratio a = (1 + d) / (2 - d), so d = (2a - 1) / (a + 1).
    const double y0 = std::isfinite(s[k - 1]) ? s[k - 1] : 0.0;
    const double y2 = std::isfinite(s[k + 1]) ? s[k + 1] : 0.0;
    const double y1 = best;
    double d;
    if (y2 > y0)
        d = std::clamp((2 * (y2 / y1) - 1) / (y2 / y1 + 1), 0.0, 0.5);
    else
        d = -std::clamp((2 * (y0 / y1) - 1) / (y0 / y1 + 1), 0.0, 0.5);
    const double peakBin = k + d;

    const double fundamental = lobePower(s, size, k - kHannLobeBins, k + kHannLobeBins);
    r.hasPeak = true;
    r.frequency = peakBin * double(df);
    r.magnitude = std::sqrt(fundamental / hannPowerBins(size));

    if (k < kThdMinimumPeakBin)
        return r;
    double harmonics = 0;
    for (int h = 2; h <= 10; ++h) {
        const double centre = h * peakBin;
        if (!(centre < double(size)))
            break;
        // The strongest bin next to where the harmonic should lie: the
        // estimate of the peak is off by a little, h times over.
        const std::int64_t c = std::int64_t(std::nearbyint(centre));
        std::int64_t at = c;
        for (std::int64_t j = c - 1; j <= c + 1; ++j)
            if (j >= 0 && j < size && std::isfinite(s[j]) && (!(at < size) || s[j] > s[at]))
                at = j;
        harmonics += lobePower(s, size, at - kHannLobeBins, at + kHannLobeBins);
        ++r.harmonics;
    }
    if (r.harmonics == 0)
        return r;
    r.hasThd = true;
    r.thd = std::sqrt(harmonics / fundamental);
    return r;
}

namespace {

// A number with about three significant digits (at least one decimal).
QString threeDigits(double v)
{
    const double a = std::fabs(v);
    const int decimals = a >= 100 ? 1 : a >= 10 ? 1 : a >= 1 ? 2 : a >= 0.1 ? 3 : 4;
    return FormatLocaleNumber(v, decimals);
}

} // namespace

QString FFTSizeText(std::int32_t size, float df)
{
    if (size <= 0 || !(df > 0) || !std::isfinite(df))
        return QStringLiteral("FFT ---");
    return QStringLiteral("FFT ") + FormatLocaleInteger(2 * std::int64_t(size)) + QStringLiteral(" points, ")
           + threeDigits(df) + QStringLiteral(" Hz/bin");
}

QString FFTReadoutText(int channel, const TSpectrumReading& r, TFFTUnit unit, const QString& unitText)
{
    const QString name = QStringLiteral("CH%1: ").arg(channel + 1);
    const QString none = QStringLiteral("---");
    if (!r.hasPeak || !std::isfinite(r.frequency) || !std::isfinite(r.magnitude))
        return name + none;

    QString text = name + FormatLocaleNumber(r.frequency, 1) + QStringLiteral(" Hz  ");
    const float level = FFTDisplayValue(float(r.magnitude), unit);
    if (unit == TFFTUnit::dBu || unit == TFFTUnit::dBV)
        text += FormatLocaleNumber(level, 2) + QLatin1Char(' ') + FFTUnitName(unit);
    else
        text += threeDigits(level) + (unitText.isEmpty() ? QString() : QLatin1Char(' ') + unitText);

    text += QStringLiteral("  THD ");
    if (!r.hasThd || !std::isfinite(r.thd))
        return text + none;
    if (r.thd <= 0)
        return text + FormatLocaleNumber(0, 4) + QStringLiteral(" %");
    return text + threeDigits(100.0 * r.thd) + QStringLiteral(" % (") + FormatLocaleNumber(20.0 * std::log10(r.thd), 1)
           + QStringLiteral(" dB)");
}

// The FFT window's arithmetic: units, the check marks of the unit items, the
// chart layout for every state of the buttons, and the peak and distortion
// readout against signals whose harmonics are known.

#include "analysis/Oversampling.h"
#include "modules/fftspectrum.h"
#include "testmain.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

Q_DECLARE_METATYPE(TFFTUnit)

namespace {

// The spectrum the frame processing hands over: N samples of a sum of
// harmonics (amplitudes[0] the fundamental at f0), Hann-windowed.
struct Spectrum {
    TFloatArray bins;
    float df = 0;
};

Spectrum spectrumOf(double f0, const std::vector<double>& amplitudes, double rate, int n = 16384, double phase = 0.3)
{
    TFloatArray samples(std::size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        double v = 0;
        for (std::size_t h = 0; h < amplitudes.size(); ++h)
            v += amplitudes[h] * std::sin(2 * std::numbers::pi * f0 * double(h + 1) * i / rate + phase * double(h + 1));
        samples[std::size_t(i)] = float(v);
    }
    Spectrum s;
    EstimateFrequency(samples, n, s.bins, rate);
    s.df = FFTFrequencyStep(float(rate), n / 2);
    return s;
}

// sqrt(sum of squared amplitudes of harmonics 2 .. 10 below half the rate) /
// fundamental.
double expectedThd(double f0, const std::vector<double>& amplitudes, double rate)
{
    double p = 0;
    for (std::size_t h = 1; h < amplitudes.size() && h < 10; ++h)
        if (f0 * double(h + 1) < rate / 2)
            p += amplitudes[h] * amplitudes[h];
    return std::sqrt(p) / amplitudes[0];
}

} // namespace

class TestFFTSpectrum : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void unitConversion_data()
    {
        QTest::addColumn<float>("v");
        QTest::addColumn<TFFTUnit>("unit");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("dBV of 1000 is 0") << 1000.0f << TFFTUnit::dBV << 0.0 << 0.0;
        QTest::newRow("dBu of 774.59 is 0") << 774.59f << TFFTUnit::dBu << 0.0 << 1e-5;
        QTest::newRow("dBu of 1000") << 1000.0f << TFFTUnit::dBu << 2.21860 << 1e-4;
        QTest::newRow("dBV of 1") << 1.0f << TFFTUnit::dBV << -60.0 << 1e-5;
        QTest::newRow("dBV of 0.1") << 0.1f << TFFTUnit::dBV << -80.0 << 1e-5;
        QTest::newRow("mV unconverted") << 37.25f << TFFTUnit::mV << 37.25 << 0.0;
        QTest::newRow("no unit unconverted") << 774.59f << TFFTUnit::None << double(774.59f) << 0.0;
        QTest::newRow("zero in dBV") << 0.0f << TFFTUnit::dBV << double(kFFTZeroMagnitudeDb) << 0.0;
        QTest::newRow("zero in dBu") << 0.0f << TFFTUnit::dBu << double(kFFTZeroMagnitudeDb) << 0.0;
        QTest::newRow("zero in mV") << 0.0f << TFFTUnit::mV << 0.0 << 0.0;
    }
    void unitConversion()
    {
        QFETCH(float, v);
        QFETCH(TFFTUnit, unit);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        const float got = FFTDisplayValue(v, unit);
        QVERIFY2(double(got) == expected || std::abs(double(got) - expected) <= tolerance,
                 qPrintable(QStringLiteral("%1 gives %2").arg(double(v)).arg(double(got), 0, 'g', 9)));
    }

    // The logarithm is taken wide, then stored as a 32-bit float; a zero
    // is minus infinity, below every non-zero magnitude; NaN stays a gap.
    void conversionPrecisionAndLimits()
    {
        QCOMPARE(FFTDisplayValue(1000.0f, TFFTUnit::dBu), float(20.0L * std::log10(1.0L / 0.77459L)));
        QCOMPARE(FFTDisplayValue(3.0f, TFFTUnit::dBV), float(20.0L * std::log10(3.0L / 1000.0L)));
        const float tiniest = std::numeric_limits<float>::denorm_min();
        for (TFFTUnit u : {TFFTUnit::dBu, TFFTUnit::dBV}) {
            QVERIFY(FFTDisplayValue(tiniest, u) > kFFTZeroMagnitudeDb);
            // A zero is no number in dB: minus infinity, never a stand-in.
            QCOMPARE(FFTDisplayValue(0.0f, u), -std::numeric_limits<float>::infinity());
            QVERIFY(std::isnan(FFTDisplayValue(std::numeric_limits<float>::quiet_NaN(), u)));
        }
    }

    void unitChecks_data()
    {
        QTest::addColumn<int>("before"); // bits: 1 mV, 2 dBu, 4 dBV
        QTest::addColumn<TFFTUnit>("chosen");
        QTest::addColumn<int>("after");
        QTest::addColumn<TFFTUnit>("unit");
        QTest::newRow("mV to dBu") << 1 << TFFTUnit::dBu << 2 << TFFTUnit::dBu;
        QTest::newRow("dBu twice leaves none") << 2 << TFFTUnit::dBu << 0 << TFFTUnit::None;
        QTest::newRow("dBu to dBV") << 2 << TFFTUnit::dBV << 4 << TFFTUnit::dBV;
        QTest::newRow("mV again leaves none") << 1 << TFFTUnit::mV << 0 << TFFTUnit::None;
        QTest::newRow("none to mV") << 0 << TFFTUnit::mV << 1 << TFFTUnit::mV;
        QTest::newRow("dBV to mV") << 4 << TFFTUnit::mV << 1 << TFFTUnit::mV;
    }
    void unitChecks()
    {
        QFETCH(int, before);
        QFETCH(TFFTUnit, chosen);
        QFETCH(int, after);
        QFETCH(TFFTUnit, unit);
        const TFFTUnitChecks b = {(before & 1) != 0, (before & 2) != 0, (before & 4) != 0};
        const TFFTUnitChecks a = FFTUnitChecksAfterChoice(b, chosen);
        QCOMPARE(a, (TFFTUnitChecks{(after & 1) != 0, (after & 2) != 0, (after & 4) != 0}));
        QCOMPARE(FFTUnitFromChecks(a), unit);
    }

    // Every row of the layout table, in each unit. Columns: "-" leaves the
    // thing as it is, "1"/"0" set it.
    void layoutTable_data()
    {
        QTest::addColumn<bool>("ch1");
        QTest::addColumn<bool>("ch2");
        QTest::addColumn<bool>("common");
        QTest::addColumn<TFFTUnit>("unit");
        QTest::addColumn<QString>("expected"); // commonDown commonVisible bothRows fft2 s1 s2 ls1
        QTest::addColumn<QString>("title1");
        QTest::addColumn<QString>("title2");
        const QString L = "CH1 (%Fs) RMS", R = "CH2 (mVac) RMS";
        QTest::newRow("both, separate, mV") << true << true << false << TFFTUnit::mV << "0101101" << L << R;
        QTest::newRow("both, separate, dBu") << true << true << false << TFFTUnit::dBu << "0101101"
                                             << "CH1 dBu"
                                             << "CH2 dBu";
        QTest::newRow("both, separate, dBV") << true << true << false << TFFTUnit::dBV << "0101101"
                                             << "CH1 dBV"
                                             << "CH2 dBV";
        QTest::newRow("both, separate, none") << true << true << false << TFFTUnit::None << "0101101" << L << R;
        QTest::newRow("only CH1, mV") << true << false << false << TFFTUnit::mV << "0010101" << L << "-";
        QTest::newRow("only CH1, dBV") << true << false << false << TFFTUnit::dBV << "0010101"
                                       << "CH1 dBV"
                                       << "-";
        QTest::newRow("only CH1, Common released") << true << false << true << TFFTUnit::mV << "0010101" << L << "-";
        QTest::newRow("only CH2, mV") << false << true << false << TFFTUnit::mV << "0010011" << R << "-";
        QTest::newRow("only CH2, dBu") << false << true << false << TFFTUnit::dBu << "0010011"
                                       << "CH2 dBu"
                                       << "-";
        QTest::newRow("only CH2, Common released") << false << true << true << TFFTUnit::mV << "0010011" << R << "-";
        QTest::newRow("Common, mV") << true << true << true << TFFTUnit::mV << "1110111" << L + " / " + R << "-";
        QTest::newRow("Common, dBu") << true << true << true << TFFTUnit::dBu << "1110111"
                                     << "CH1 dBu / CH2 dBu"
                                     << "-";
        QTest::newRow("Common, dBV") << true << true << true << TFFTUnit::dBV << "1110111"
                                     << "CH1 dBV / CH2 dBV"
                                     << "-";
        QTest::newRow("both up") << false << false << false << TFFTUnit::mV << "00--00-"
                                 << "-"
                                 << "-";
        QTest::newRow("both up, Common released") << false << false << true << TFFTUnit::dBV << "00--00-"
                                                  << "-"
                                                  << "-";
    }
    void layoutTable()
    {
        QFETCH(bool, ch1);
        QFETCH(bool, ch2);
        QFETCH(bool, common);
        QFETCH(TFFTUnit, unit);
        QFETCH(QString, expected);
        QFETCH(QString, title1);
        QFETCH(QString, title2);
        TFFTButtons b;
        b.ch1 = ch1;
        b.ch2 = ch2;
        b.common = common;
        b.unit = unit;
        b.stYleft = "CH1 (%Fs) RMS";
        b.stYRight = "CH2 (mVac) RMS";
        const TFFTLayout l = FFTLayoutFor(b);
        auto flag = [](std::optional<bool> v) { return !v ? QChar('-') : *v ? QChar('1') : QChar('0'); };
        QString got;
        got += l.commonDown ? '1' : '0';
        got += l.commonVisible ? '1' : '0';
        got += flag(l.chartFFTBothRows);
        got += flag(l.chartFFT2Visible);
        got += flag(l.series1Active);
        got += flag(l.series2Active);
        got += flag(l.lineSeries1Active);
        QCOMPARE(got, expected);
        QCOMPARE(l.chartFFTTitle.value_or("-"), title1);
        QCOMPARE(l.chartFFT2Title.value_or("-"), title2);
    }

    // Harmonics built into the signal: the distortion reads as the root sum
    // of their squares over the fundamental. The main-lobe sums (five bins)
    // hold the power of a tone to within 0.05 % wherever it lies between
    // bins, so the figure is good to 0.025 % of itself (0.02 % seen, half a
    // bin off); 0.1 % leaves room for the 32-bit spectrum. The level is good
    // to the same 0.03 %, the frequency to far better than a hundredth of a
    // bin (0.0001 seen).
    void thdOfKnownHarmonics_data()
    {
        QTest::addColumn<double>("f0");
        QTest::addColumn<double>("rate");
        QTest::addColumn<std::vector<double>>("amplitudes");
        QTest::addColumn<int>("harmonics");                     // how many of 2 .. 10 lie below half the rate
        const std::vector<double> twoThree{0.5, 0.005, 0.0025}; // 1 % second, 0.5 % third: 1.118 %
        QTest::newRow("1 kHz at 48 kHz") << 1000.0 << 48000.0 << twoThree << 9;
        QTest::newRow("997 Hz at 48 kHz") << 997.0 << 48000.0 << twoThree << 9;
        QTest::newRow("on a bin (1171.875 Hz)") << 1171.875 << 48000.0 << twoThree << 9;
        QTest::newRow("half a bin off") << 1173.33984375 << 48000.0 << twoThree << 9;
        QTest::newRow("1 kHz at 192 kHz") << 1000.0 << 192000.0 << twoThree << 9;
        QTest::newRow("1 kHz at 44.1 kHz") << 1000.0 << 44100.0 << twoThree << 9;
        QTest::newRow("seven harmonics") << 440.0 << 96000.0
                                         << std::vector<double>{1.0, 0.03, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005}
                                         << 9;
        QTest::newRow("7 kHz: harmonics 2, 3 below 24 kHz") << 7000.0 << 48000.0 << twoThree << 2;
        QTest::newRow("10 kHz: only the second") << 10000.0 << 48000.0 << std::vector<double>{0.5, 0.005} << 1;
        QTest::newRow("pure sine") << 1000.0 << 48000.0 << std::vector<double>{0.5} << 9;
        QTest::newRow("tenth harmonic counts")
            << 1000.0 << 48000.0 << std::vector<double>{0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0.01} << 9;
    }
    void thdOfKnownHarmonics()
    {
        QFETCH(double, f0);
        QFETCH(double, rate);
        QFETCH(std::vector<double>, amplitudes);
        QFETCH(int, harmonics);
        const Spectrum s = spectrumOf(f0, amplitudes, rate);
        const TSpectrumReading r = ReadSpectrum(s.bins.data(), std::int32_t(s.bins.size()), s.df);
        QVERIFY(r.hasPeak);
        QVERIFY(r.hasThd);
        QCOMPARE(r.harmonics, harmonics);
        const double expected = expectedThd(f0, amplitudes, rate);
        if (expected == 0)
            QVERIFY2(r.thd < 1e-6, qPrintable(QString::number(r.thd))); // below -120 dB
        else
            QVERIFY2(std::abs(r.thd / expected - 1) < 1e-3, qPrintable(QStringLiteral("THD %1 %, expected %2 %")
                                                                           .arg(100 * r.thd, 0, 'g', 6)
                                                                           .arg(100 * expected, 0, 'g', 6)));
        // The peak: at f0 to a hundredth of a bin, and at the tone's RMS
        // value wherever it lies.
        QVERIFY2(std::abs(r.frequency - f0) < 0.01 * s.df, qPrintable(QString::number(r.frequency, 'g', 10)));
        const double rms = amplitudes[0] / std::sqrt(2.0);
        QVERIFY2(std::abs(r.magnitude / rms - 1) < 1e-3, qPrintable(QString::number(r.magnitude / rms, 'g', 8)));
    }

    // What cannot be read stays unread: silence, too few bins, a fundamental
    // so low that its lobe meets DC or its harmonics, a tone above a quarter
    // of the rate (no harmonic below half of it).
    void unreadable()
    {
        const TFloatArray silence(8192, 0.0f);
        QVERIFY(!ReadSpectrum(silence.data(), 8192, 2.9f).hasPeak);
        QVERIFY(!ReadSpectrum(silence.data(), 0, 2.9f).hasPeak);
        QVERIFY(!ReadSpectrum(nullptr, 8192, 2.9f).hasPeak);
        TFloatArray nan(8192, std::numeric_limits<float>::quiet_NaN());
        QVERIFY(!ReadSpectrum(nan.data(), 8192, 2.9f).hasPeak);

        const Spectrum low = spectrumOf(15.0, {0.5, 0.005}, 48000.0); // bin 5
        const TSpectrumReading lr = ReadSpectrum(low.bins.data(), std::int32_t(low.bins.size()), low.df);
        QVERIFY(lr.hasPeak);
        QVERIFY(!lr.hasThd);
        const Spectrum high = spectrumOf(13000.0, {0.5}, 48000.0);
        const TSpectrumReading hr = ReadSpectrum(high.bins.data(), std::int32_t(high.bins.size()), high.df);
        QVERIFY(hr.hasPeak);
        QVERIFY(!hr.hasThd);
        QCOMPARE(hr.harmonics, 0);
    }

    // Lobes at either end of the spectrum are cut to it: huge sentinels
    // before and after the bins would take over the figures if any were
    // read.
    void lobesStayInsideTheSpectrum_data()
    {
        QTest::addColumn<double>("f0");
        QTest::addColumn<bool>("thd");
        QTest::newRow("second harmonic's lobe at the top") << 11998.0 << true; // 2 f0 in bin 8190 of 8192
        QTest::newRow("peak in bin 2") << 5.859375 << false;
        QTest::newRow("peak in the last bin but one") << 23994.0 << false;
    }
    void lobesStayInsideTheSpectrum()
    {
        QFETCH(double, f0);
        QFETCH(bool, thd);
        const Spectrum s = spectrumOf(f0, {0.5, 0.005}, 48000.0);
        constexpr int guard = 8;
        TFloatArray padded(s.bins.size() + 2 * guard, 1e30f);
        std::copy(s.bins.begin(), s.bins.end(), padded.begin() + guard);
        const TSpectrumReading r = ReadSpectrum(padded.data() + guard, std::int32_t(s.bins.size()), s.df);
        QVERIFY(r.hasPeak);
        QVERIFY(r.magnitude < 1);
        QVERIFY(std::abs(r.frequency - f0) < s.df);
        QCOMPARE(r.hasThd, thd);
        // A harmonic within two bins of half the rate keeps only the part
        // of its lobe below it (0.985 % of the 1 % read here).
        if (thd)
            QVERIFY2(std::abs(r.thd - 0.01) < 3e-4, qPrintable(QString::number(r.thd)));
    }

    // The level shown is a sine's RMS value, as Urms in the status bar: a
    // calibrated 707.1 mV RMS sine reads -3.01 dBV, a -6 dBFS sine 35.4 %Fs,
    // at every transform size the scope takes and wherever the tone lies
    // between bins.
    void levelIsTheSineRms_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("f0");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<TFFTUnit>("unit");
        QTest::addColumn<QString>("level");
        const double minus6dB = 100.0 * std::pow(10.0, -6.0 / 20.0);
        for (int n : {4096, 8192, 16384}) {
            for (double f0 : {1000.0, 1171.875, 1234.5}) {
                QTest::addRow("1000 mV peak in dBV, %g Hz, %d", f0, n)
                    << n << f0 << 1000.0 << TFFTUnit::dBV << "-3.01 dBV";
                QTest::addRow("1000 mV peak in dBu, %g Hz, %d", f0, n)
                    << n << f0 << 1000.0 << TFFTUnit::dBu << "-0.79 dBu";
                QTest::addRow("-6 dBFS in %%Fs, %g Hz, %d", f0, n) << n << f0 << minus6dB << TFFTUnit::mV << "35.4 %Fs";
            }
        }
    }
    void levelIsTheSineRms()
    {
        QFETCH(int, n);
        QFETCH(double, f0);
        QFETCH(double, amplitude);
        QFETCH(TFFTUnit, unit);
        QFETCH(QString, level);
        const Spectrum s = spectrumOf(f0, {amplitude}, 48000.0, n);
        const TSpectrumReading r = ReadSpectrum(s.bins.data(), std::int32_t(s.bins.size()), s.df);
        QVERIFY(r.hasPeak);
        QVERIFY2(std::abs(r.magnitude / (amplitude / std::sqrt(2.0)) - 1) < 5e-4,
                 qPrintable(QString::number(r.magnitude, 'g', 8)));
        const QString text = FFTReadoutText(0, r, unit, "%Fs");
        QVERIFY2(text.contains(QStringLiteral("  ") + level + QStringLiteral("  ")), qPrintable(text));
    }

    // An offset is no tone: the peak search starts past DC's main lobe, so
    // an offset larger than the tone leaves the peak on the tone, and the
    // tone's level and distortion as without the offset.
    void offsetIsNoPeak_data()
    {
        QTest::addColumn<double>("offset"); // times the tone's amplitude
        QTest::newRow("none") << 0.0;
        QTest::newRow("as large as the tone") << 1.0;
        QTest::newRow("ten times the tone") << 10.0;
        QTest::newRow("below zero") << -3.0;
    }
    void offsetIsNoPeak()
    {
        QFETCH(double, offset);
        const int n = 16384;
        TFloatArray samples(n);
        for (int i = 0; i < n; ++i)
            samples[std::size_t(i)] = float(0.5 * offset + 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0)
                                            + 0.005 * std::sin(2 * std::numbers::pi * 2000.0 * i / 48000.0));
        TFloatArray bins;
        EstimateFrequency(samples, n, bins, 48000.0);
        const float df = FFTFrequencyStep(48000.0f, n / 2);
        const TSpectrumReading r = ReadSpectrum(bins.data(), std::int32_t(bins.size()), df);
        QVERIFY(r.hasPeak);
        QVERIFY2(std::abs(r.frequency - 1000.0) < 0.01 * df, qPrintable(QString::number(r.frequency, 'g', 10)));
        QVERIFY2(std::abs(r.magnitude / (0.5 / std::sqrt(2.0)) - 1) < 1e-3,
                 qPrintable(QString::number(r.magnitude, 'g', 8)));
        QVERIFY(r.hasThd);
        QVERIFY2(std::abs(r.thd / 0.01 - 1) < 1e-3, qPrintable(QString::number(r.thd, 'g', 8)));
    }

    void sizeText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("size");
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("16384 at 48 kHz") << "C" << 8192 << 48000.0f << "FFT 16384 points, 2.93 Hz/bin";
        QTest::newRow("8192 at 48 kHz") << "C" << 4096 << 48000.0f << "FFT 8192 points, 5.86 Hz/bin";
        QTest::newRow("4096 at 192 kHz") << "C" << 2048 << 192000.0f << "FFT 4096 points, 46.9 Hz/bin";
        QTest::newRow("German") << "de_DE" << 8192 << 44100.0f << "FFT 16384 points, 2,69 Hz/bin";
        QTest::newRow("none") << "C" << 0 << 48000.0f << "FFT ---";
    }
    void sizeText()
    {
        QFETCH(QString, locale);
        QFETCH(int, size);
        QFETCH(float, rate);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(FFTSizeText(size, size > 0 ? FFTFrequencyStep(rate, size) : 0.0f), expected);
    }

    void readoutText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<TFFTUnit>("unit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dBV") << "C" << TFFTUnit::dBV << "CH1: 1000.0 Hz  -28.58 dBV  THD 1.12 % (-39.0 dB)";
        QTest::newRow("dBu") << "C" << TFFTUnit::dBu << "CH1: 1000.0 Hz  -26.37 dBu  THD 1.12 % (-39.0 dB)";
        QTest::newRow("mV shows the channel's unit")
            << "C" << TFFTUnit::mV << "CH1: 1000.0 Hz  37.2 %Fs  THD 1.12 % (-39.0 dB)";
        QTest::newRow("no unit") << "C" << TFFTUnit::None << "CH1: 1000.0 Hz  37.2 %Fs  THD 1.12 % (-39.0 dB)";
        QTest::newRow("German") << "de_DE" << TFFTUnit::dBV << "CH1: 1000,0 Hz  -28,58 dBV  THD 1,12 % (-39,0 dB)";
    }
    void readoutText()
    {
        QFETCH(QString, locale);
        QFETCH(TFFTUnit, unit);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        TSpectrumReading r;
        r.hasPeak = true;
        r.frequency = 1000.0;
        r.magnitude = 37.22;
        r.hasThd = true;
        r.thd = 0.01118;
        r.harmonics = 9;
        QCOMPARE(FFTReadoutText(0, r, unit, "%Fs"), expected);
    }

    void readoutTextOfWhatCannotBeRead()
    {
        QCOMPARE(FFTReadoutText(1, TSpectrumReading{}, TFFTUnit::dBV, "%Fs"), QStringLiteral("CH2: ---"));
        TSpectrumReading r;
        r.hasPeak = true;
        r.frequency = 15.0;
        r.magnitude = 1000.0;
        QCOMPARE(FFTReadoutText(0, r, TFFTUnit::dBV, "mVac"), QStringLiteral("CH1: 15.0 Hz  0.00 dBV  THD ---"));
        QCOMPARE(FFTReadoutText(0, r, TFFTUnit::mV, ""), QStringLiteral("CH1: 15.0 Hz  1000.0  THD ---"));
    }
};

DURADIR_TEST_MAIN(TestFFTSpectrum)
#include "tst_fft_spectrum.moc"

#include "analysis/Oversampling.h"
#include "analysis/audio_basics.h"
#include "analysis/simplefft.h"
#include "coretestmain.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kSentinel = 1.0e30f;

// A vector of the given values whose storage holds one more element, set to
// kSentinel, just past its end. A routine that writes past the end changes
// that slot; one that reads it gets a value that ruins its result.
template <typename T> std::vector<T> withSentinel(std::vector<T> values, T sentinel)
{
    std::vector<T> v;
    v.reserve(values.size() + 1);
    v = values;
    v.push_back(sentinel);
    v.pop_back();
    return v;
}

template <typename T> T pastEnd(const std::vector<T>& v)
{
    return v.data()[v.size()];
}

TFloatArray sine(double frequency, double sampleRate, int count, double phase = 0.0)
{
    TFloatArray s(count);
    for (int i = 0; i < count; ++i)
        s[i] = float(std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate + phase));
    return s;
}

// Straightforward DFT with the transform's sign convention, for comparison.
std::vector<std::complex<double>> naiveDft(const std::vector<TComplex>& x, double sign)
{
    const std::size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t j = 0; j < n; ++j)
            sum += std::complex<double>(x[j].Re, x[j].Im)
                   * std::polar(1.0, sign * 2.0 * std::numbers::pi * double((j * k) % n) / double(n));
        out[k] = sum;
    }
    return out;
}

} // namespace

class TestAnalysis : public QObject {
    Q_OBJECT
private slots:
    // ---- ComplexFFT ----------------------------------------------------

    void fftImpulse()
    {
        // x = delta[n-1]: with the positive exponent X[k] = exp(+2*pi*i*k/8).
        std::vector<TComplex> data = withSentinel<TComplex>(std::vector<TComplex>(8), {7.0, 7.0});
        data[1].Re = 1.0;
        ComplexFFT(data, false);
        const double h = std::sqrt(0.5);
        const double re[8] = {1, h, 0, -h, -1, -h, 0, h};
        const double im[8] = {0, h, 1, h, 0, -h, -1, -h};
        for (int k = 0; k < 8; ++k) {
            QVERIFY2(std::fabs(data[k].Re - re[k]) < 1e-15, qPrintable(QString::number(k)));
            QVERIFY2(std::fabs(data[k].Im - im[k]) < 1e-15, qPrintable(QString::number(k)));
        }
        QCOMPARE(pastEnd(data).Re, 7.0);
        QCOMPARE(pastEnd(data).Im, 7.0);
    }

    void fftAgainstDft_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("inverse");
        for (int n : {1, 2, 4, 16, 256, 1024}) {
            QTest::addRow("forward %d", n) << n << false;
            QTest::addRow("inverse %d", n) << n << true;
        }
    }
    void fftAgainstDft()
    {
        QFETCH(int, n);
        QFETCH(bool, inverse);
        std::vector<TComplex> input(n);
        for (int i = 0; i < n; ++i)
            input[i] = {std::sin(0.37 * i * i + 1.0), std::cos(1.3 * i) - 0.25};
        std::vector<TComplex> data = withSentinel<TComplex>(input, {kNaN, kNaN});
        ComplexFFT(data, inverse);
        QCOMPARE(int(data.size()), n);
        QVERIFY(std::isnan(pastEnd(data).Re) && std::isnan(pastEnd(data).Im));

        const auto expected = naiveDft(input, inverse ? -1.0 : 1.0);
        const double scale = inverse ? 1.0 / n : 1.0;
        for (int k = 0; k < n; ++k) {
            QVERIFY2(std::fabs(data[k].Re - expected[k].real() * scale) < 1e-9 * n, qPrintable(QString::number(k)));
            QVERIFY2(std::fabs(data[k].Im - expected[k].imag() * scale) < 1e-9 * n, qPrintable(QString::number(k)));
        }
    }

    void fftRoundTrip()
    {
        const int n = 16384;
        std::vector<TComplex> input(n);
        for (int i = 0; i < n; ++i)
            input[i] = {std::sin(0.001 * i * i), 0.5 - (i % 7) * 0.1};
        std::vector<TComplex> data = input;
        ComplexFFT(data, false);
        ComplexFFT(data, true);
        for (int i = 0; i < n; ++i) {
            QVERIFY(std::fabs(data[i].Re - input[i].Re) < 1e-12);
            QVERIFY(std::fabs(data[i].Im - input[i].Im) < 1e-12);
        }
    }

    void fftDegenerateLengths()
    {
        std::vector<TComplex> empty;
        ComplexFFT(empty, false);
        QVERIFY(empty.empty());

        // A length that is no power of two would send the butterflies past
        // the end of the vector: refused, data untouched.
        for (int n : {3, 6, 12, 1000}) {
            std::vector<TComplex> data(n, TComplex{1.5, -2.0});
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ComplexFFT(data, false));
            for (const TComplex& c : data)
                QVERIFY(c.Re == 1.5 && c.Im == -2.0);
        }
    }

    // ---- EstimateFrequency -------------------------------------------------

    void estimateTones_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("peakBin");
        QTest::addColumn<double>("peakValue");
        // Peak values from a direct DFT of the windowed tone (amplitude 1),
        // times 2 sqrt 2 / (count - 1): a tone on a bin reads its RMS value.
        // The estimate is the tone's own frequency: no bias from where it
        // lies between bins (a parabola through the magnitudes read 1000 Hz
        // as 999.39 and 440 Hz as 440.30 here).
        QTest::newRow("on bin 100") << 1171.875 << 48000.0 << 4096 << 100 << 0.7071067761;
        QTest::newRow("1000 Hz") << 1000.0 << 48000.0 << 4096 << 85 << 0.6578925065;
        QTest::newRow("440 Hz") << 440.0 << 48000.0 << 4096 << 38 << 0.6182651105;
        QTest::newRow("1000 Hz, 16384 at 44100") << 1000.0 << 44100.0 << 16384 << 372 << 0.6078240042;
    }
    void estimateTones()
    {
        QFETCH(double, frequency);
        QFETCH(double, sampleRate);
        QFETCH(int, count);
        QFETCH(int, peakBin);
        QFETCH(double, peakValue);

        // One sample more than Count, a sentinel that must not be read.
        TFloatArray samples = sine(frequency, sampleRate, count);
        samples.push_back(kSentinel);
        TFloatArray spectrum = withSentinel(TFloatArray(count / 2, 5.0f), kSentinel);

        const double f = EstimateFrequency(samples, count, spectrum, sampleRate);
        QCOMPARE(int(spectrum.size()), count / 2);
        QCOMPARE(pastEnd(spectrum), kSentinel);
        QVERIFY2(std::fabs(f - frequency) < 1e-6 * frequency, qPrintable(QString::number(f, 'g', 12)));
        QVERIFY(std::fabs(spectrum[peakBin] - peakValue) < 1e-6);
        for (int k = 1; k < count / 2 - 1; ++k)
            QVERIFY(spectrum[k] <= spectrum[peakBin]);
    }

    // A clean sine at any phase, at every transform size the scope takes
    // and every rate it offers: within 0.01 % from ten periods in the
    // samples on, within 0.1 % from two.
    void estimateCleanSines_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("sampleRate");
        for (int n : {4096, 8192, 16384})
            for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
                QTest::addRow("%d at %g", n, rate) << n << rate;
    }
    void estimateCleanSines()
    {
        QFETCH(int, count);
        QFETCH(double, sampleRate);
        TFloatArray spectrum;
        double worst[2] = {0, 0}; // below ten periods, from ten on
        // Periods in the samples from 2 to half the transform size, a few
        // per octave, each at several phases and places between bins.
        for (double periods = 2.0; periods < count / 2 - 4; periods *= 1.37) {
            for (int phase = 0; phase < 5; ++phase) {
                const double p = periods + 0.2 * phase;
                const double f = p * sampleRate / count;
                TFloatArray s(count);
                for (int i = 0; i < count; ++i)
                    s[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * f * i / sampleRate + 1.3 * phase));
                const double error = std::fabs(EstimateFrequency(s, count, spectrum, sampleRate) / f - 1);
                double& w = worst[p >= 10 ? 1 : 0];
                w = std::isnan(error) ? kInf : std::max(w, error);
            }
        }
        qInfo("largest error: %.2g below ten periods, %.2g from ten on", worst[0], worst[1]);
        QVERIFY2(worst[0] <= 1e-3, qPrintable(QString::number(worst[0])));
        QVERIFY2(worst[1] <= 1e-4, qPrintable(QString::number(worst[1])));
    }

    // The frequencies a user sets on a generator, as the status bar rounds
    // them, at the shortest timebases' 4096 samples.
    void estimateWholeFrequencies()
    {
        TFloatArray spectrum;
        for (double f : {20.0, 50.0, 440.0, 997.0, 1000.0, 1234.0, 10000.0, 20000.0}) {
            for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
                if (f * 4096 / rate < 2)
                    continue; // fewer than two periods in the samples
                const double e = EstimateFrequency(sine(f, rate, 4096, 0.3), 4096, spectrum, rate);
                QVERIFY2(std::nearbyint(e) == f,
                         qPrintable(QStringLiteral("%1 Hz at %2: %3").arg(f).arg(rate).arg(e, 0, 'g', 10)));
            }
        }
    }

    // An offset is no tone: bins 0 and 1, in the window's main lobe of DC,
    // are never the peak, and the offset does not pull the tone's estimate.
    void estimateBesideAnOffset_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("offset");
        QTest::newRow("1 kHz, offset its amplitude") << 1000.0 << 0.3;
        QTest::newRow("1 kHz, offset ten times it") << 1000.0 << 3.0;
        QTest::newRow("30 Hz (2.6 bins), offset seven times it") << 30.0 << 2.0;
        QTest::newRow("25 Hz (2.1 bins), offset its amplitude") << 25.0 << 0.3;
    }
    void estimateBesideAnOffset()
    {
        QFETCH(double, frequency);
        QFETCH(double, offset);
        TFloatArray s = sine(frequency, 48000.0, 4096, 0.3);
        for (float& v : s)
            v = 0.3f * v + float(offset);
        TFloatArray spectrum;
        const double f = EstimateFrequency(s, 4096, spectrum, 48000.0);
        QVERIFY2(std::fabs(f / frequency - 1) < 1e-4, qPrintable(QString::number(f, 'g', 10)));
    }

    // Harmonics and noise leave the fundamental's estimate close.
    void estimateTonesWithHarmonicsAndNoise()
    {
        TFloatArray s(4096);
        unsigned state = 12345;
        for (int i = 0; i < 4096; ++i) {
            state = state * 1664525u + 1013904223u;
            const double noise = (double(state >> 8) / double(1u << 24) - 0.5) * 2e-3;
            const double t = i / 48000.0;
            s[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * t)
                         + 0.05 * std::sin(2.0 * std::numbers::pi * 3000.0 * t + 1.0) + noise);
        }
        TFloatArray spectrum;
        const double f = EstimateFrequency(s, 4096, spectrum, 48000.0);
        QVERIFY2(std::fabs(f - 1000.0) < 0.01, qPrintable(QString::number(f, 'g', 10)));
    }

    void estimateSmallSpectrum()
    {
        // Every bin of a short arbitrary input, against a direct DFT; 100 Hz
        // per bin.
        const TFloatArray samples{0.5f, -0.25f, 1.0f,  0.75f, -1.0f, 0.125f, 0.3f, -0.6f,
                                  0.9f, 0.2f,   -0.4f, 0.05f, 0.8f,  -0.7f,  0.1f, 0.6f};
        const double expected[8] = {0.11252115093171018, 0.07969516631814917, 0.14395913803566224, 0.18943592446135252,
                                    0.12374953383464755, 0.47612184614362324, 0.38163507299811084, 0.22706808607223927};
        TFloatArray spectrum;
        const double f = EstimateFrequency(samples, 16, spectrum, 1600.0);
        QCOMPARE(int(spectrum.size()), 8);
        for (int k = 0; k < 8; ++k)
            QVERIFY2(std::fabs(spectrum[k] - expected[k]) < 1e-7, qPrintable(QString::number(k)));
        // No clean tone: the estimate lies within a bin of the strongest
        // bin, 5.
        QVERIFY2(f >= 400.0 && f <= 600.0, qPrintable(QString::number(f)));
    }

    void estimateEdgeSignals_data()
    {
        QTest::addColumn<TFloatArray>("samples");
        QTest::addColumn<double>("lowest"); // NaN: not a number expected
        QTest::addColumn<double>("highest");
        QTest::addColumn<double>("spectrumValue");
        QTest::addColumn<int>("spectrumBin");
        // Silence: no tone.
        QTest::newRow("silence") << TFloatArray(64, 0.0f) << kNaN << kNaN << 0.0 << 1;
        // A constant: all of it in DC's lobe, no tone beside it. A constant
        // 1 reads sqrt 2 at DC on the sine's RMS scale.
        QTest::newRow("dc") << TFloatArray(64, 1.0f) << kNaN << kNaN << 1.4142135623730954 << 0;
        // Tone at half the sample rate: the last bin is no candidate; the
        // estimate lies within a bin of the last candidate (30, 3000 Hz),
        // at most half the rate.
        TFloatArray nyquist(64);
        for (int i = 0; i < 64; ++i)
            nyquist[i] = (i % 2) ? -1.0f : 1.0f;
        QTest::newRow("nyquist") << nyquist << 2900.0 << 3200.0 << 0.7236961399154996 << 31;
        // One NaN sample makes every bin NaN: no bin wins.
        TFloatArray withNan(64, 0.5f);
        withNan[10] = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("nan sample") << withNan << kNaN << kNaN << kNaN << 5;
    }
    void estimateEdgeSignals()
    {
        QFETCH(TFloatArray, samples);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(double, spectrumValue);
        QFETCH(int, spectrumBin);
        TFloatArray spectrum = withSentinel(TFloatArray(), kSentinel);
        const double f = EstimateFrequency(samples, 64, spectrum, 6400.0);
        QCOMPARE(int(spectrum.size()), 32);
        if (std::isnan(lowest))
            QVERIFY2(std::isnan(f), qPrintable(QString::number(f)));
        else
            QVERIFY2(f >= lowest && f <= highest, qPrintable(QString::number(f, 'g', 12)));
        if (std::isnan(spectrumValue))
            QVERIFY(std::isnan(spectrum[spectrumBin]));
        else
            QVERIFY(std::fabs(spectrum[spectrumBin] - spectrumValue) < 1e-6);
        if (samples == TFloatArray(64, 0.0f))
            for (float v : spectrum)
                QCOMPARE(v, 0.0f);
    }

    // Without the spectrum the estimate is the same to the last bit: the
    // same bin wins where two bins are nearly or exactly equal, and a
    // sample that is not finite leads to what it leads to with it.
    void estimateWithoutSpectrumTheSame()
    {
        const int n = 1024;
        std::vector<std::pair<const char*, TFloatArray>> cases;
        auto tones = [n](double a1, double k1, double a2, double k2) {
            TFloatArray s(n);
            for (int i = 0; i < n; ++i)
                s[i] = float(a1 * std::sin(2 * M_PI * k1 * i / n) + a2 * std::sin(2 * M_PI * k2 * i / n + 0.3));
            return s;
        };
        cases.emplace_back("sine on a bin", tones(0.5, 37, 0, 0));
        cases.emplace_back("sine between bins", tones(0.5, 37.43, 0, 0));
        cases.emplace_back("two equal tones", tones(0.3, 20, 0.3, 90));
        // Two tones whose bins read the same in the spectrum (a float's
        // step apart or less): the lower bin wins, whichever is larger.
        int ties = 0;
        for (int step = -300; step <= 300; ++step) {
            TFloatArray s = tones(0.3, 20, 0.3 * (1 + step * 1e-8), 90);
            TFloatArray spectrum;
            EstimateFrequency(s, n, spectrum, 48000.0);
            if (spectrum[20] == spectrum[90]) {
                cases.emplace_back("two tones that read the same", s);
                ++ties;
            }
        }
        QVERIFY(ties > 0);
        cases.emplace_back("tones a ten-thousandth apart", tones(0.3, 20, 0.3 * (1 + 1e-4), 90));
        TFloatArray noise(n);
        std::mt19937 random(7);
        std::normal_distribution<float> gauss(0.0f, 0.2f);
        for (float& v : noise)
            v = gauss(random);
        cases.emplace_back("noise", noise);
        cases.emplace_back("silence", TFloatArray(n, 0.0f));
        cases.emplace_back("dc", TFloatArray(n, 0.7f));
        for (const float odd : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            TFloatArray s = tones(0.5, 37, 0, 0);
            s[100] = odd;
            cases.emplace_back(std::isnan(odd) ? "a NaN sample" : "an infinite sample", s);
        }
        TFloatArray huge = tones(3e38, 37, 0, 0);
        cases.emplace_back("near the float's largest", huge);
        for (const auto& [name, samples] : cases) {
            TFloatArray spectrum;
            const double with = EstimateFrequency(samples, n, spectrum, 48000.0);
            const double without = EstimateFrequency(samples, n, 48000.0);
            QVERIFY2(std::memcmp(&with, &without, sizeof with) == 0 || (std::isnan(with) && std::isnan(without)),
                     qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(QLatin1String(name))
                                    .arg(with, 0, 'g', 17)
                                    .arg(without, 0, 'g', 17)));
        }
    }

    void estimateSpectrumLength()
    {
        // The spectrum is resized whatever it held, and may be the input itself.
        for (int n : {8, 4096, 16384}) {
            for (int before : {0, n / 2 - 1, n / 2, 3 * n}) {
                TFloatArray spectrum(before, 9.0f);
                EstimateFrequency(sine(1000.0, 44100.0, n), n, spectrum, 44100.0);
                QCOMPARE(int(spectrum.size()), n / 2);
            }
        }
        TFloatArray same = sine(1171.875, 48000.0, 4096);
        const double f = EstimateFrequency(same, 4096, same, 48000.0);
        QCOMPARE(int(same.size()), 2048);
        QVERIFY(std::fabs(f - 1171.875) < 2e-4);
        QVERIFY(std::fabs(same[100] - 0.7071067769) < 1e-6);
    }

    void estimateRejects_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("available");
        QTest::newRow("negative") << -8 << 64;
        QTest::newRow("below 8") << 4 << 64;
        QTest::newRow("1") << 1 << 64;
        QTest::newRow("not a power of two") << 48 << 64;
        QTest::newRow("too few samples") << 64 << 63;
        QTest::newRow("too few samples, 4096") << 4096 << 4000;
    }
    void estimateRejects()
    {
        QFETCH(int, count);
        QFETCH(int, available);
        TFloatArray spectrum{1.0f, 2.0f, 3.0f};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 EstimateFrequency(TFloatArray(available, 0.5f), count, spectrum, 48000.0));
        QCOMPARE(spectrum, (TFloatArray{1.0f, 2.0f, 3.0f}));
    }

    void estimateZeroCount()
    {
        TFloatArray spectrum{1.0f, 2.0f};
        QCOMPARE(EstimateFrequency(TFloatArray(), 0, spectrum, 48000.0), 0.0);
        QCOMPARE(spectrum, (TFloatArray{1.0f, 2.0f}));
    }

    // ---- MeasureLevels ---------------------------------------------------------

    void measureLevels_data()
    {
        QTest::addColumn<TFloatArray>("samples");
        QTest::addColumn<float>("rms");
        QTest::addColumn<float>("peak");
        QTest::addColumn<float>("crest");
        QTest::newRow("empty") << TFloatArray{} << 0.0f << 0.0f << 0.0f;
        QTest::newRow("all zero") << TFloatArray(1000, 0.0f) << -11.0f << 0.0f << 0.0f;
        QTest::newRow("one element") << TFloatArray{0.5f} << -11.0f << 0.0f << 0.0f;
        QTest::newRow("only second to last") << TFloatArray{0, 0, 0, 0.7f, 0} << -11.0f << 0.0f << 0.0f;
        QTest::newRow("only last") << TFloatArray{0, 0, 0, 0, 0.7f} << -11.0f << 0.0f << 0.0f;
        // Indices 2..3: sqrt((9 + 16) / 2), peak 4; the 5 after the zero pair
        // is not part of the capture.
        QTest::newRow("zero pair ends") << TFloatArray{0, 0, 3, 4, 0, 0, 5} << float(std::sqrt(12.5)) << 4.0f
                                        << float(4.0 / std::sqrt(12.5));
        // No zero pair: the last two samples are left out, indices 0..1.
        QTest::newRow("no zero pair") << TFloatArray{1, 2, 3, 4} << float(std::sqrt(2.5)) << 2.0f
                                      << float(2.0 / std::sqrt(2.5));
        // A single zero inside the signal does not end it; magnitudes count.
        QTest::newRow("single zero inside") << TFloatArray{0, -3, 0, 4, 0, 0} << float(std::sqrt(25.0 / 3.0)) << 4.0f
                                            << float(4.0 / std::sqrt(25.0 / 3.0));
        QTest::newRow("negative peak") << TFloatArray{-2, 1, 0, 0} << float(std::sqrt(2.5)) << 2.0f
                                       << float(2.0 / std::sqrt(2.5));
        // Signal at 0, zero pair at 1..2: one sample.
        QTest::newRow("one sample stretch") << TFloatArray{-0.5f, 0, 0, 9} << 0.5f << 0.5f << 1.0f;
        // Signal from H-2 on: a stretch of that one sample.
        QTest::newRow("start at H-2") << TFloatArray{0, 0, 0.5f, 0.25f, 1} << 0.5f << 0.5f << 1.0f;
    }
    void measureLevels()
    {
        QFETCH(TFloatArray, samples);
        QFETCH(float, rms);
        QFETCH(float, peak);
        QFETCH(float, crest);
        const TFloatArray guarded = withSentinel(samples, kSentinel);
        float r = 99, p = 99, c = 99;
        MeasureLevels(guarded, int(guarded.size()) - 1, r, p, c);
        QVERIFY2(std::fabs(r - rms) < 1e-6f, qPrintable(QString::number(r)));
        QCOMPARE(p, peak);
        QVERIFY2(std::fabs(c - crest) < 1e-6f, qPrintable(QString::number(c)));
    }

    void measureLevelsSine()
    {
        // Full-scale 1 kHz at 48 kHz over 48 whole periods, then the zero tail
        // of a capture vector.
        TFloatArray samples = sine(1000.0, 48000.0, 48 * 48);
        samples[0] = 1e-9f; // the stretch starts at the first non-zero sample
        samples.resize(samples.size() + 500, 0.0f);
        float r, p, c;
        MeasureLevels(samples, int(samples.size()) - 1, r, p, c);
        QVERIFY(std::fabs(r - float(std::sqrt(0.5))) < 1e-5f);
        QVERIFY(std::fabs(p - 1.0f) < 1e-6f);
        QVERIFY(std::fabs(c - float(std::sqrt(2.0))) < 1e-4f);
    }

    void measureLevelsPartOfVector()
    {
        // H below the last index leaves the rest unread.
        const TFloatArray samples{3, 4, 5, 100, 100, 100};
        float r, p, c;
        MeasureLevels(samples, 2, r, p, c);
        QCOMPARE(r, 3.0f);
        QCOMPARE(p, 3.0f);
        QCOMPARE(c, 1.0f);
    }

    // The form over Count samples reads those alone and gives what the vector
    // form gives over a copy with two zeros behind them, to the bit.
    void measureLevelsCountedSamples()
    {
        std::vector<TFloatArray> cases = {{},
                                          {0.5f},
                                          {0, 0, 0},
                                          {0, 0, 0.7f},
                                          {0, 0, 3, 4, 0, 0, 5},
                                          {1, 2, 3, 4},
                                          {0, -3, 0, 4, 0, 0},
                                          {-0.5f, 0, 0, 9},
                                          {0, 0, 0.5f, 0.25f, 1},
                                          {3, 0}};
        TFloatArray noisy = sine(1000.0, 48000.0, 4000);
        noisy[1500] = noisy[1501] = 0.0f; // a pair of zeros inside
        cases.push_back(noisy);
        cases.push_back(sine(997.0, 48000.0, 4801));
        for (const TFloatArray& v : cases) {
            TFloatArray copy = v;
            copy.insert(copy.end(), {0.0f, 0.0f});
            float r0, p0, c0;
            MeasureLevels(copy, int(v.size()) + 1, r0, p0, c0);
            // Garbage behind the counted samples stays unread.
            const TFloatArray guarded = withSentinel(withSentinel(v, kSentinel), kSentinel);
            float r = 99, p = 99, c = 99;
            MeasureLevels(guarded.data(), v.size(), r, p, c);
            const QByteArray row = QByteArray::number(qulonglong(v.size())) + " samples";
            QVERIFY2(r == r0 && p == p0 && c == c0, row.constData());
        }
    }

    void measureLevelsRejectsBadIndex()
    {
        const TFloatArray samples{1, 2, 3};
        for (int h : {3, 100, -2}) {
            float r = 7, p = 7, c = 7;
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MeasureLevels(samples, h, r, p, c));
            QVERIFY(r == 7 && p == 7 && c == 7);
        }
    }

    // ---- CubicInterpolate ---------------------------------------------------

    void cubicInterpolate_data()
    {
        QTest::addColumn<TFloatArray>("samples");
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("expected");
        const TFloatArray ramp{1, 2, 3, 4, 5};
        // p(x) = x^3 - 4x^2 + 2x - 1 sampled at 0..7: a cubic is reproduced
        // exactly between the samples.
        TFloatArray cubic(8);
        auto p = [](double x) { return ((x - 4.0) * x + 2.0) * x - 1.0; };
        for (int i = 0; i < 8; ++i)
            cubic[i] = float(p(i));
        QTest::newRow("whole index") << TFloatArray{0.1f, 0.7f, -0.3f, 0.9f} << 1.0 << 2.0 << double(-0.3f);
        QTest::newRow("whole index by rate")
            << TFloatArray{0.1f, 0.7f, -0.3f, 0.9f} << 48000.0 << 1.0 / 48000.0 << double(0.7f);
        QTest::newRow("cubic 2.3") << cubic << 1.0 << 2.3 << p(2.3);
        QTest::newRow("cubic 4.75") << cubic << 1.0 << 4.75 << p(4.75);
        QTest::newRow("midpoint weights") << TFloatArray{1, 0, 0, 0} << 1.0 << 1.5 << -1.0 / 16;
        // Position -0.5: samples 0 and 1 with weights 9/16 and -1/16.
        QTest::newRow("-0.5") << ramp << 1.0 << -0.5 << 9.0 / 16 * 1 - 1.0 / 16 * 2;
        QTest::newRow("-1") << ramp << 1.0 << -1.0 << 0.0;
        QTest::newRow("-1.5") << ramp << 1.0 << -1.5 << -1.0 / 16 * 1;
        QTest::newRow("-3") << ramp << 1.0 << -3.0 << 0.0;
        // Near the end the missing samples count as zero.
        QTest::newRow("last") << ramp << 1.0 << 4.0 << 5.0;
        QTest::newRow("3.5") << ramp << 1.0 << 3.5 << -1.0 / 16 * 3 + 9.0 / 16 * 4 + 9.0 / 16 * 5;
        QTest::newRow("4.5") << ramp << 1.0 << 4.5 << -1.0 / 16 * 4 + 9.0 / 16 * 5;
        QTest::newRow("5.5") << ramp << 1.0 << 5.5 << -1.0 / 16 * 5;
        QTest::newRow("far") << ramp << 1.0 << 1e6 << 0.0;
        QTest::newRow("huge") << ramp << 1.0 << 1e300 << 0.0;
        QTest::newRow("huge negative") << ramp << 1.0 << -1e300 << 0.0;
        QTest::newRow("beyond 64 bits") << ramp << 48000.0 << 1e16 << 0.0;
        QTest::newRow("empty") << TFloatArray{} << 1.0 << 0.25 << 0.0;
        QTest::newRow("nan time") << ramp << 1.0 << kNaN << kNaN;
        QTest::newRow("infinite time") << ramp << 1.0 << kInf << kNaN;
        QTest::newRow("-infinite time") << ramp << 1.0 << -kInf << kNaN;
        QTest::newRow("nan rate") << ramp << kNaN << 1.0 << kNaN;
    }
    void cubicInterpolate()
    {
        QFETCH(TFloatArray, samples);
        QFETCH(double, sampleRate);
        QFETCH(double, time);
        QFETCH(double, expected);
        const TFloatArray guarded = withSentinel(samples, kSentinel);
        const double v = CubicInterpolate(guarded, sampleRate, time);
        if (std::isnan(expected))
            QVERIFY2(std::isnan(v), qPrintable(QString::number(v)));
        else
            QVERIFY2(std::fabs(v - expected) < 1e-12 * (1 + std::fabs(expected)),
                     qPrintable(QString::number(v, 'g', 17)));
    }

    void cubicWholeIndexExact()
    {
        // At a whole index the sample comes back bit for bit.
        const TFloatArray samples{0.1f, 1e-7f, -0.123456789f, 3.3e5f, 0.77f, -1.0f};
        for (int i = 0; i < int(samples.size()); ++i)
            QCOMPARE(CubicInterpolate(samples, 1.0, double(i)), double(samples[i]));
    }

    // ---- Oversample ----------------------------------------------------------

    void oversampleRamp()
    {
        // At 48 kHz and 2 kHz each of the 128 points per period is 0.1875
        // samples on; a ramp is reproduced exactly. 7 periods span 168
        // samples of the 200.
        TFloatArray ramp(200);
        for (int i = 0; i < 200; ++i)
            ramp[i] = float(i);
        TFloatArray dest = withSentinel(TFloatArray(896), kSentinel);
        Oversample(ramp, 7, 128, 2000.0, 48000.0, dest);
        QCOMPARE(int(dest.size()), 896);
        QCOMPARE(pastEnd(dest), kSentinel);
        // From position 1 on all four neighbours exist; below it the missing
        // sample -1 counts as silence: at 0.1875 the weights of samples 1 and
        // 2 are 0.2017822265625 and -0.0301513671875.
        QCOMPARE(dest[0], 0.0f);
        QCOMPARE(dest[1], 0.1414794921875f);
        for (int i = 6; i < 896; ++i)
            QVERIFY2(std::fabs(dest[i] - 0.1875f * i) < 1e-4f, qPrintable(QString::number(i)));
    }

    void oversampleLength_data()
    {
        QTest::addColumn<int>("inputLength");
        QTest::addColumn<int>("destBefore");
        QTest::addColumn<double>("frequency");
        QTest::newRow("empty input") << 0 << 0 << 2000.0;
        QTest::newRow("short input") << 10 << 5000 << 2000.0;
        QTest::newRow("long input") << 230400 << 896 << 2000.0;
        QTest::newRow("low frequency") << 100 << 3 << 1.0;
        QTest::newRow("zero frequency") << 100 << 0 << 0.0;
        QTest::newRow("nan frequency") << 100 << 0 << kNaN;
        QTest::newRow("infinite frequency") << 100 << 0 << kInf;
    }
    void oversampleLength()
    {
        QFETCH(int, inputLength);
        QFETCH(int, destBefore);
        QFETCH(double, frequency);
        TFloatArray samples = withSentinel(TFloatArray(inputLength, 0.25f), kSentinel);
        TFloatArray dest(destBefore, 3.0f);
        Oversample(samples, 7, 128, frequency, 48000.0, dest);
        QCOMPARE(int(dest.size()), 896);
        for (float v : dest)
            QVERIFY2(std::isnan(v) || std::fabs(v) <= 0.25f * 1.25f, qPrintable(QString::number(v)));
    }

    void oversampleShortInputFadesToZero()
    {
        // Past the end of the input the output is silence.
        TFloatArray samples = withSentinel(TFloatArray(10, 1.0f), kSentinel);
        TFloatArray dest;
        Oversample(samples, 7, 128, 2000.0, 48000.0, dest);
        QCOMPARE(dest[0], 1.0f);
        QCOMPARE(dest[32], 1.0f); // position 6
        QCOMPARE(dest[64], 0.0f); // position 12: 10 and 11 are silence
        QCOMPARE(dest[895], 0.0f);
    }

    void oversampleInPlace()
    {
        TFloatArray v(400);
        for (int i = 0; i < 400; ++i)
            v[i] = float(i);
        Oversample(v, 7, 128, 2000.0, 48000.0, v);
        QCOMPARE(int(v.size()), 896);
        QCOMPARE(v[16], 3.0f);
        QCOMPARE(v[895], 0.1875f * 895);
    }

    void oversampleSizes()
    {
        TFloatArray dest(5, 1.0f);
        Oversample(TFloatArray(50, 1.0f), 0, 128, 2000.0, 48000.0, dest);
        QVERIFY(dest.empty());
        Oversample(TFloatArray(50, 1.0f), 3, 5, 2000.0, 48000.0, dest);
        QCOMPARE(int(dest.size()), 15);
        for (auto [periods, points] : {std::pair{-1, 128}, std::pair{7, -1}}) {
            TFloatArray kept{1.0f, 2.0f};
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                     Oversample(TFloatArray(50, 1.0f), periods, points, 2000.0, 48000.0, kept));
            QCOMPARE(kept, (TFloatArray{1.0f, 2.0f}));
        }
    }

    // ---- Level colours -----------------------------------------------------------

    void levelColour_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<uint>("colour");
        QTest::newRow("0") << 0.0 << uint(0xC0C0C0);
        QTest::newRow("0.00009") << 0.00009 << uint(0xC0C0C0);
        QTest::newRow("0.0001 (strict)") << 0.0001 << uint(0xC0C0C0);
        QTest::newRow("0.00011") << 0.00011 << uint(0x008000);
        QTest::newRow("0.03") << 0.03 << uint(0x008000);
        QTest::newRow("0.04 (strict)") << 0.04 << uint(0x008000);
        QTest::newRow("0.0401") << 0.0401 << uint(0x00FF00);
        QTest::newRow("0.82 (strict)") << 0.82 << uint(0x00FF00);
        QTest::newRow("0.8201") << 0.8201 << uint(0xFFFF00);
        QTest::newRow("-0.9") << -0.9 << uint(0xFFFF00);
        QTest::newRow("0.9699") << 0.9699 << uint(0xFFFF00);
        QTest::newRow("0.97 (strict)") << 0.97 << uint(0xFFFF00);
        QTest::newRow("0.9701") << 0.9701 << uint(0xFF0000);
        QTest::newRow("-0.9701") << -0.9701 << uint(0xFF0000);
        QTest::newRow("1.5") << 1.5 << uint(0xFF0000);
        QTest::newRow("-0.03") << -0.03 << uint(0x008000);
        QTest::newRow("infinite") << -kInf << uint(0xFF0000);
        QTest::newRow("nan") << kNaN << uint(0xC0C0C0);
    }
    void levelColour()
    {
        QFETCH(double, value);
        QFETCH(uint, colour);
        QCOMPARE(uint(LevelColour(value)), colour);
    }
};

DURADIR_CORE_TEST_MAIN(TestAnalysis)
#include "tst_analysis.moc"

// The table of measurements against values worked out by hand, in "%Fs" and
// in calibrated millivolts.
#include "analysis/Oversampling.h"
#include "analysis/measurements.h"
#include "coretestmain.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr double Rate = 48000.0;
constexpr int PerPeriod = 48; // 1 kHz at 48 kHz
constexpr double Pi = std::numbers::pi;

using TOpt = std::optional<double>;
const TOpt None = std::nullopt;

// Hand-worked values of a case, in fractions of full scale (levels) and
// seconds, Hz and percent.
struct TExpected {
    TOpt urmsAc, urmsAcDc, mean, pp, max, min, crest, frequency, duty, rise, fall;
};

struct TCase {
    std::vector<double> raw; // fractions of full scale
    TExpected e;
};

} // namespace

Q_DECLARE_METATYPE(TExpected)
Q_DECLARE_METATYPE(std::vector<double>)

class TMeasurementsTest : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void decibels();
    void statusBarFormulas();
    void texts();
};

void TMeasurementsTest::table_data()
{
    QTest::addColumn<std::vector<double>>("raw");
    QTest::addColumn<TExpected>("e");
    QTest::addColumn<double>("fullScale"); // display value of a full-scale sample
    QTest::addColumn<bool>("millivolts");

    const std::size_t n = 4800; // 100 periods of 1 kHz
    auto gen = [](std::size_t count, const std::function<double(std::size_t)>& f) {
        std::vector<double> v(count);
        for (std::size_t i = 0; i < count; ++i)
            v[i] = f(i);
        return v;
    };
    const double sq2 = std::numbers::sqrt2;
    struct TNamed {
        const char* name;
        TCase c;
    };
    std::vector<TNamed> cases;

    // Sine 0.5 of full scale at 1 kHz: rise 10-90 % = 2 asin(0.8) / (2 pi f).
    const double sineRise = 2.0 * std::asin(0.8) / (2.0 * Pi * 1000.0);
    cases.push_back({"sine",
                     {gen(n, [](std::size_t i) { return 0.5 * std::sin(2 * Pi * double(i) / PerPeriod); }),
                      {0.5 / sq2, 0.5 / sq2, 0.0, 1.0, 0.5, -0.5, sq2, 1000.0, 50.0, sineRise, sineRise}}});

    // Square, high 12 of 48 samples (25 %), +-0.5: mean -0.25, AC+DC 0.5,
    // AC sqrt(0.25 - 0.0625); jumps within one sample read 0.8 sample periods.
    cases.push_back(
        {"square 25 %",
         {gen(n, [](std::size_t i) { return (i + 6) % PerPeriod < 12 ? 0.5 : -0.5; }),
          {std::sqrt(0.25 - 0.0625), 0.5, -0.25, 1.0, 0.5, -0.5, 1.0, 1000.0, 25.0, 0.8 / Rate, 0.8 / Rate}}});

    // Triangle +-0.5, peaks on samples: rise 80 % of half a period. Sampled
    // at M = 24 steps a half period, its mean square is A^2 (1 + 2/M^2) / 3
    // (A/sqrt 3 for the continuous wave).
    const double triRms = 0.5 * std::sqrt((1.0 + 2.0 / (24.0 * 24.0)) / 3.0);
    cases.push_back({"triangle",
                     {gen(n,
                          [](std::size_t i) {
                              const double p = double(i % PerPeriod) / PerPeriod; // 0 .. 1
                              return p < 0.5 ? -0.5 + 2.0 * p : 1.5 - 2.0 * p;
                          }),
                      {triRms, triRms, 0.0, 1.0, 0.5, -0.5, 0.5 / triRms, 1000.0, 50.0, 0.4e-3, 0.4e-3}}});

    // DC 0.2 plus a sine of 0.3: AC 0.3/sqrt 2, AC+DC sqrt(0.04 + 0.045).
    const double dcRms = std::sqrt(0.04 + 0.045);
    cases.push_back({"DC plus sine",
                     {gen(n, [](std::size_t i) { return 0.2 + 0.3 * std::sin(2 * Pi * double(i) / PerPeriod); }),
                      {0.3 / sq2, dcRms, 0.2, 0.6, 0.5, -0.1, 0.5 / dcRms, 1000.0, 50.0, sineRise, sineRise}}});

    // One step 0 -> 0.4 as a ramp over samples 1000 .. 1010 in 2000 samples:
    // the 10 % and 90 % levels fall on samples 1001 and 1009 (8 periods).
    // Sum 4 * 0.01 * (1 + .. + 9) + 990 * 0.4, squares 0.0016 * 285 + 990 * 0.16.
    const double stepMean = (0.04 * 45 + 990 * 0.4) / 2000.0;
    const double stepRms = std::sqrt((0.0016 * 285 + 990 * 0.16) / 2000.0);
    cases.push_back(
        {"single step",
         {gen(2000, [](std::size_t i) { return i <= 1000   ? 0.0
                                               : i >= 1010 ? 0.4
                                                           : 0.04 * double(i - 1000); }),
          {std::sqrt(stepRms * stepRms - stepMean * stepMean), stepRms, stepMean, 0.4, 0.4, 0.0, 0.4 / stepRms, None,
           None, 8.0 / Rate, None}}});

    // Silence: levels of zero, nothing else.
    cases.push_back(
        {"silence", {std::vector<double>(n, 0.0), {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, None, None, None, None, None}}});

    // A sine of 1.5 clipped at full scale: theta = asin(1/1.5);
    // mean square = (2/pi) (2.25 (theta/2 - sin(2 theta)/4) + (pi/2 - theta)).
    const double th = std::asin(1.0 / 1.5);
    const double clipRms = std::sqrt(2.0 / Pi * (2.25 * (th / 2 - std::sin(2 * th) / 4) + (Pi / 2 - th)));
    const double clipRise = 2.0 * std::asin(0.8 / 1.5) / (2.0 * Pi * 1000.0);
    cases.push_back(
        {"clipped sine",
         {gen(n, [](std::size_t i) { return std::clamp(1.5 * std::sin(2 * Pi * double(i) / PerPeriod), -1.0, 1.0); }),
          {clipRms, clipRms, 0.0, 2.0, 1.0, -1.0, 1.0 / clipRms, 1000.0, 50.0, clipRise, clipRise}}});

    for (const TNamed& c : cases) {
        QTest::addRow("%s, %%Fs", c.name) << c.c.raw << c.c.e << 100.0 << false;
        // Calibrated: a full-scale sample is 2000 mV.
        QTest::addRow("%s, mVac", c.name) << c.c.raw << c.c.e << 2000.0 << true;
    }
}

void TMeasurementsTest::table()
{
    QFETCH(std::vector<double>, raw);
    QFETCH(TExpected, e);
    QFETCH(double, fullScale);
    QFETCH(bool, millivolts);

    std::vector<float> samples(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        samples[i] = float(raw[i] * fullScale);
    TChannelScale scale;
    scale.FullScale = fullScale;
    scale.Millivolts = millivolts;
    const TMeasurements m = MeasureCapture(samples.data(), samples.size(), Rate, scale);

    // Levels scale with the unit; timing does not. Tolerance: relative, or
    // absolute near zero (float samples).
    auto check = [](const char* what, const TOpt& got, const TOpt& want, double unit, double relative) {
        if (!want) {
            QVERIFY2(!got, qPrintable(QStringLiteral("%1: expected ---, got %2").arg(what).arg(got.value_or(0))));
            return;
        }
        QVERIFY2(got, qPrintable(QStringLiteral("%1: expected %2, got ---").arg(what).arg(*want * unit)));
        const double w = *want * unit;
        const double tolerance = std::max(std::fabs(w) * relative, 1e-6 * unit);
        QVERIFY2(
            std::fabs(*got - w) <= tolerance,
            qPrintable(QStringLiteral("%1: expected %2, got %3").arg(what).arg(w, 0, 'g', 9).arg(*got, 0, 'g', 9)));
    };
    check("Urms AC", m.UrmsAc, e.urmsAc, fullScale, 1e-3);
    check("Urms AC+DC", m.UrmsAcDc, e.urmsAcDc, fullScale, 1e-3);
    check("mean", m.Mean, e.mean, fullScale, 1e-3);
    check("peak-to-peak", m.PeakToPeak, e.pp, fullScale, 1e-5);
    check("max", m.Max, e.max, fullScale, 1e-5);
    check("min", m.Min, e.min, fullScale, 1e-5);
    check("crest", m.Crest, e.crest, 1.0, 1e-3);
    check("frequency", m.Frequency, e.frequency, 1.0, 1e-5);
    check("period", m.Period, e.frequency ? TOpt(1.0 / *e.frequency) : None, 1.0, 1e-5);
    check("duty cycle", m.DutyCycle, e.duty, 1.0, 1e-3);
    check("rise time", m.RiseTime, e.rise, 1.0, 5e-3);
    check("fall time", m.FallTime, e.fall, 1.0, 5e-3);
    QCOMPARE(bool(m.UrmsAcDcDbu), millivolts && e.urmsAcDc.value_or(0) > 0);
}

void TMeasurementsTest::decibels()
{
    // A sine at half full scale: -6.02 dBFS. Calibrated to 2000 mV full scale
    // it is 707.1 mV RMS: -3.01 dBV, -0.79 dBu.
    std::vector<float> v(4800);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float(1000.0 * std::sin(2 * Pi * double(i) / PerPeriod));
    TChannelScale mv;
    mv.FullScale = 2000.0;
    mv.Millivolts = true;
    const TMeasurements m = MeasureCapture(v.data(), v.size(), Rate, mv);
    QVERIFY(m.UrmsAcDcDbfs && m.PeakDbfs && m.UrmsAcDbv && m.UrmsAcDcDbu);
    QVERIFY(std::fabs(*m.UrmsAcDcDbfs - 20 * std::log10(0.5)) < 1e-4);
    QVERIFY(std::fabs(*m.PeakDbfs - 20 * std::log10(0.5)) < 1e-4);
    QVERIFY(std::fabs(*m.UrmsAcDbv - -3.0103) < 1e-3);
    QVERIFY(std::fabs(*m.UrmsAcDcDbu - 20 * std::log10(707.1068 / 774.5967)) < 1e-3);

    // Uncalibrated: no dBu or dBV; silence: no dB level at all.
    TChannelScale fs;
    const TMeasurements u = MeasureCapture(v.data(), v.size(), Rate, fs);
    QVERIFY(u.UrmsAcDcDbfs && !u.UrmsAcDbu && !u.UrmsAcDcDbv);
    std::vector<float> zero(100, 0.0f);
    const TMeasurements s = MeasureCapture(zero.data(), zero.size(), Rate, mv);
    QVERIFY(!s.UrmsAcDcDbfs && !s.PeakDbfs && !s.UrmsAcDbu && !s.UrmsAcDcDbv);

    // No samples, or a sample that is no number: nothing.
    const TMeasurements empty = MeasureCapture(v.data(), 0, Rate, fs);
    QVERIFY(!empty.UrmsAcDc && !empty.Max && !empty.Frequency);
    v[10] = std::numeric_limits<float>::quiet_NaN();
    const TMeasurements bad = MeasureCapture(v.data(), v.size(), Rate, fs);
    QVERIFY(!bad.UrmsAcDc && !bad.Mean && !bad.Frequency && !bad.RiseTime);
}

void TMeasurementsTest::statusBarFormulas()
{
    // Where the table and the status bar show the same figure, they agree to
    // the last bit on the same samples: Urms, peak and crest factor; a
    // frequency given by the caller is taken as it is (NaN: none).
    std::vector<float> v(3000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float(35.0 * std::sin(2 * Pi * double(i) * 997.0 / Rate + 0.3) + 1.0);
    TFloatArray copy(v.begin(), v.end());
    copy.push_back(0.0f);
    copy.push_back(0.0f);
    float rms = 0, peak = 0, crest = 0;
    MeasureLevels(copy, int(v.size()) + 1, rms, peak, crest);
    TChannelScale scale;
    scale.Frequency = 997.25;
    const TMeasurements m = MeasureCapture(v.data(), v.size(), Rate, scale);
    QCOMPARE(float(*m.UrmsAcDc), rms);
    QCOMPARE(float(*m.Peak), peak);
    QCOMPARE(float(*m.Crest), crest);
    QCOMPARE(*m.Frequency, 997.25);
    scale.Frequency = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(!MeasureCapture(v.data(), v.size(), Rate, scale).Frequency);
}

void TMeasurementsTest::texts()
{
    QCOMPARE(MeasurementText(std::nullopt), QStringLiteral("---"));
    QCOMPARE(MeasurementText(35.35534), QStringLiteral("35.36"));
    QCOMPARE(MeasurementText(-0.25), QStringLiteral("-0.2500"));
    QCOMPARE(MeasurementText(12345.6), QStringLiteral("12346"));
    QCOMPARE(MeasurementText(0.0), QStringLiteral("0"));
    // Below the last of nine decimals: no sign, no row of zeros.
    QCOMPARE(MeasurementText(-3e-12), QStringLiteral("0"));
    QCOMPARE(MeasurementText(4e-10), QStringLiteral("0"));
    QCOMPARE(MeasurementText(6e-10), QStringLiteral("0.000000001"));
    QCOMPARE(MeasurementTimeText(2.9517e-4), QStringLiteral("295.2 us"));
    QCOMPARE(MeasurementTimeText(1e-3), QStringLiteral("1.000 ms"));
    QCOMPARE(MeasurementTimeText(0.99999996e-3), QStringLiteral("1.000 ms")); // not "1000 us"
    QCOMPARE(MeasurementFrequencyText(1000.0), QStringLiteral("1000.00 Hz"));
    QCOMPARE(MeasurementFrequencyText(999.9996), QStringLiteral("1000.00 Hz")); // not "1000.000"
    QCOMPARE(MeasurementText(9.99996), QStringLiteral("10.00"));
    QCOMPARE(MeasurementFrequencyText(std::nullopt), QStringLiteral("---"));
}

DURADIR_CORE_TEST_MAIN(TMeasurementsTest)
#include "tst_measurements.moc"

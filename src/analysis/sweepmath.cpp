/*
 * Turns raw sweep captures into measured points and runs the sweep's bookkeeping. FitTone solves a
 * least-squares sine-plus-constant fit, and WholePeriodSpan picks how many samples that fit and
 * MeasureDistortion should cover. AnalyseSweepCapture combines these into one TSweepPoint per kept
 * capture, and TSweepStepper decides which captures are kept. SweepPlanError checks a plan, and
 * SweepFrequencies lists its steps. Once every point is collected, SweepPhasesUnwrapped must run,
 * because AnalyseSweepCapture only copies the wrapped phase into PhaseUnwrapped; GainCrossings and
 * SweepCsv then read the finished list.
 */
#include "analysis/sweepmath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <QStringList>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int HighestHarmonic = 10;

// A zero, negative or NaN ratio gives minus infinity, which SweepCsv then writes as an empty
// field.
double Db(double ratio)
{
    return ratio > 0.0 ? 20.0 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

} // namespace

TToneFit FitTone(const float* x, std::size_t count, double omega)
{
    TToneFit fit;
    if (!x || count == 0)
        return fit;
    // Normal equations of x ~ a sin + b cos + c. The sines and cosines come
    // from a rotation started anew every block, so that no rounding builds
    // up over long captures.
    double ss = 0, cc = 0, sc = 0, s1 = 0, c1 = 0, xs = 0, xc = 0, x1 = 0;
    // Each block restarts the rotation from a freshly computed sin and cos, so rotation error
    // grows over at most 2048 steps.
    constexpr std::size_t Block = 2048;
    const double cw = std::cos(omega), sw = std::sin(omega);
    for (std::size_t start = 0; start < count; start += Block) {
        const std::size_t end = std::min(count, start + Block);
        double s = std::sin(omega * static_cast<double>(start));
        double c = std::cos(omega * static_cast<double>(start));
        for (std::size_t n = start; n < end; ++n) {
            const double v = x[n];
            ss += s * s;
            cc += c * c;
            sc += s * c;
            s1 += s;
            c1 += c;
            xs += v * s;
            xc += v * c;
            x1 += v;
            // Rotating by omega: sin(a+w) = sin a cos w + cos a sin w. The new sine is held in
            // next because the cosine update still needs the old s.
            const double next = s * cw + c * sw;
            c = c * cw - s * sw;
            s = next;
        }
    }
    const double n = static_cast<double>(count);
    // Solve [ss sc s1; sc cc c1; s1 c1 n] [a b c]' = [xs xc x1]' (Cramer).
    const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
    const double r[3] = {xs, xc, x1};
    auto det3 = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det3(m);
    double sol[3] = {0, 0, 0};
    // The determinant of these sums grows roughly with n cubed, so the threshold scales with it.
    // At omega 0 every s is 0, making ss, sc and s1 zero and d zero, which lands in the else
    // branch.
    if (std::fabs(d) > 1e-12 * n * n * n) {
        for (int k = 0; k < 3; ++k) {
            double mk[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    mk[i][j] = j == k ? r[i] : m[i][j];
            sol[k] = det3(mk) / d;
        }
    } else {
        // omega at 0 or half the rate: only the constant can be told.
        sol[2] = x1 / n;
        // At half the rate the sines vanish and the cosines alternate between +1 and -1, so cc is
        // about count and only the cosine term is fitted.
        if (cc > 0)
            sol[1] = (xc - sol[2] * c1) / cc;
    }
    // a sin + b cos equals A sin(wn + phi), with A = hypot(a, b) and phi = atan2(b, a).
    fit.Amplitude = std::hypot(sol[0], sol[1]);
    fit.Phase = std::atan2(sol[1], sol[0]);
    fit.Offset = sol[2];
    return fit;
}

std::size_t WholePeriodSpan(std::size_t length, double sampleRate, double frequency)
{
    if (!(sampleRate > 0) || !(frequency > 0) || !std::isfinite(frequency))
        return 0;
    // The period is counted in samples, usually fractional. For example, at 48000 Hz and 440 Hz it
    // is 109.09 samples, so a length of 4096 gives most = 37.
    const double period = sampleRate / frequency;
    const double most = std::floor(static_cast<double>(length) / period);
    if (most < 1)
        return 0;
    const long long kMax = static_cast<long long>(std::min(most, 1e9));
    const long long kMin = std::max<long long>(1, (kMax + 1) / 2);
    // Not every count of periods needs to be looked at: a few thousand
    // spread over the range find one close to whole samples.
    const long long step = std::max<long long>(1, (kMax - kMin) / 4000);
    long long best = kMax;
    double bestError = 1.0;
    // Continuing 48000 Hz and 440 Hz with length 4096: k runs 37 down to 19, and the error shrinks
    // to 0 at k = 33 (3600 samples). The later exact k = 22 is not better by 1e-9, so the larger
    // count wins.
    for (long long k = kMax; k >= kMin; k -= step) {
        const double samples = static_cast<double>(k) * period;
        const double error = std::fabs(samples - std::round(samples));
        if (error < bestError - 1e-9) {
            bestError = error;
            best = k;
        }
    }
    const auto span = static_cast<std::size_t>(std::llround(static_cast<double>(best) * period));
    // The rounded span is clamped to length, keeping it within the capture.
    return std::min(span, length);
}

TDistortion MeasureDistortion(const float* x, std::size_t count, double sampleRate, double frequency)
{
    TDistortion d;
    // NaN stays in Thd and ThdN whenever an early return leaves no fundamental.
    d.Thd = d.ThdN = NaN;
    if (!x || count == 0 || !(sampleRate > 0) || !(frequency > 0))
        return d;
    const double omega = 2.0 * Pi * frequency / sampleRate;
    const TToneFit fundamental = FitTone(x, count, omega);
    d.Fundamental = fundamental.Amplitude;
    // The signal's power and what is left of it without the fitted
    // fundamental, sample by sample (exact also where the span misses whole
    // periods by a fraction of a sample).
    // The harmonics are fitted to that rest: the fundamental, a hundred
    // times or more their size, would leak into their fits where the span
    // misses whole periods.
    std::vector<float> residual(count);
    double power = 0, rest = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const double v = x[n] - fundamental.Offset;
        // The offset is removed as well, so the residual holds only harmonics and noise.
        const double r = v - fundamental.Amplitude * std::sin(omega * static_cast<double>(n) + fundamental.Phase);
        residual[n] = static_cast<float>(r);
        power += v * v;
        rest += r * r;
    }
    power /= static_cast<double>(count);
    rest /= static_cast<double>(count);
    d.Rms = std::sqrt(power);
    // Rms is already set here, even for a signal with no fitted fundamental.
    if (!(d.Fundamental > 0))
        return d;
    double harmonics = 0;
    // Harmonics stop at the 10th or at the first one at or above half the rate. At 5 kHz and 48
    // kHz that means the 2nd to 4th, since the 5th at 25 kHz stops the loop, giving Harmonics 3.
    for (int h = 2; h <= HighestHarmonic && h * frequency < sampleRate / 2.0; ++h) {
        const double a = FitTone(residual.data(), count, omega * h).Amplitude;
        harmonics += a * a;
        ++d.Harmonics;
    }
    // A sine of peak A has power A^2/2, so ThdN compares the RMS of the rest with the
    // fundamental's RMS. Thd divides peak by peak, which gives the same ratio.
    const double fundamentalPower = d.Fundamental * d.Fundamental / 2.0;
    d.Thd = std::sqrt(harmonics) / d.Fundamental;
    d.ThdN = std::sqrt(rest / fundamentalPower);
    return d;
}

double WrapDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    // fmod keeps the sign of degrees, so w lies in (-360, 360). For example, -190 becomes 170, and
    // -180 becomes 180.
    double w = std::fmod(degrees, 360.0);
    if (w <= -180.0)
        w += 360.0;
    else if (w > 180.0)
        w -= 360.0;
    return w;
}

std::optional<TSweepPoint> AnalyseSweepCapture(const float* reference, const float* measured, std::size_t length,
                                               double sampleRate, double frequency, double outputAmplitude)
{
    if (!measured)
        return std::nullopt;
    // Both channels are measured over this one span, so their fitted phases share the same sample
    // origin.
    const std::size_t span = WholePeriodSpan(length, sampleRate, frequency);
    if (span == 0)
        return std::nullopt;
    const double omega = 2.0 * Pi * frequency / sampleRate;
    TSweepPoint p;
    p.Frequency = frequency;
    const TDistortion m = MeasureDistortion(measured, span, sampleRate, frequency);
    const TToneFit mFit = FitTone(measured, span, omega);
    double refAmplitude = outputAmplitude;
    double phase = NaN;
    // Without a reference channel, phase stays NaN and the gain is taken against outputAmplitude.
    // Its default of 0 makes the function return nothing.
    if (reference) {
        const TToneFit rFit = FitTone(reference, span, omega);
        refAmplitude = rFit.Amplitude;
        phase = WrapDegrees((mFit.Phase - rFit.Phase) * 180.0 / Pi);
    }
    if (!(refAmplitude > 0) || !std::isfinite(refAmplitude))
        return std::nullopt;
    p.ReferenceLevel = refAmplitude;
    p.MeasuredLevel = mFit.Amplitude;
    p.GainDb = Db(mFit.Amplitude / refAmplitude);
    // PhaseUnwrapped only mirrors PhaseDeg until SweepPhasesUnwrapped runs over the whole list.
    p.PhaseDeg = p.PhaseUnwrapped = phase;
    p.ThdPercent = 100.0 * m.Thd;
    p.ThdDb = Db(m.Thd);
    p.ThdNPercent = 100.0 * m.ThdN;
    p.ThdNDb = Db(m.ThdN);
    return p;
}

void SweepPhasesUnwrapped(std::vector<TSweepPoint>& points)
{
    double previous = NaN;
    double turns = 0;
    for (TSweepPoint& p : points) {
        if (!std::isfinite(p.PhaseDeg)) {
            p.PhaseUnwrapped = p.PhaseDeg;
            continue;
        }
        if (std::isfinite(previous)) {
            const double jump = p.PhaseDeg - previous;
            // For example, 170 followed by -175 jumps by -345, so a turn is added and the second
            // point reads 185. A NaN point does not reset previous, so unwrapping carries on
            // across it.
            if (jump > 180.0)
                turns -= 360.0;
            else if (jump < -180.0)
                turns += 360.0;
        }
        previous = p.PhaseDeg;
        p.PhaseUnwrapped = p.PhaseDeg + turns;
    }
}

QString SweepPlanError(const TSweepPlan& plan, double sampleRate)
{
    const double top = SweepHighestFraction * sampleRate;
    auto hz = [](double v) { return QString::number(v, 'g', 8) + QStringLiteral(" Hz"); };
    // The comparisons are negated so that NaN fields also fail.
    if (!(plan.From >= SweepLowestFrequency) || !(plan.From <= top))
        return QStringLiteral("The start frequency must lie from %1 to %2.").arg(hz(SweepLowestFrequency), hz(top));
    if (!(plan.To >= SweepLowestFrequency) || !(plan.To <= top))
        return QStringLiteral("The stop frequency must lie from %1 to %2.").arg(hz(SweepLowestFrequency), hz(top));
    if (!(plan.To > plan.From))
        return QStringLiteral("The stop frequency must lie above the start frequency.");
    if (plan.PointsPerDecade < 1 || plan.PointsPerDecade > SweepPointsPerDecadeMaximum)
        return QStringLiteral("The points per decade must lie from 1 to %1.").arg(SweepPointsPerDecadeMaximum);
    if (plan.LevelDb < SweepLevelMinimum || plan.LevelDb > SweepLevelMaximum)
        return QStringLiteral("The level must lie from %1 to %2 dB.").arg(SweepLevelMinimum).arg(SweepLevelMaximum);
    if (!(plan.SettleSeconds >= 0) || plan.SettleSeconds > 60)
        return QStringLiteral("The settle time must lie from 0 to 60 s.");
    // Measured is compared with the enum's index, with Channel1 as 0 and Channel2 as 1, unless the
    // reference is the output.
    if (plan.Measured < 0 || plan.Measured > 1
        || (plan.Reference != TSweepReference::Output && int(plan.Reference) == plan.Measured))
        return QStringLiteral("The measured channel must differ from the reference channel.");
    return {};
}

std::vector<double> SweepFrequencies(double from, double to, int pointsPerDecade)
{
    std::vector<double> f;
    if (!(from > 0) || !(to >= from) || pointsPerDecade < 1 || !std::isfinite(to))
        return f;
    for (int k = 0;; ++k) {
        const double v = from * std::pow(10.0, static_cast<double>(k) / pointsPerDecade);
        // The tolerance keeps the last step despite pow rounding. At 20 to 20000 Hz with 12 points
        // per decade, k = 36 lands on 20000 and is snapped to exactly to below.
        if (v > to * (1.0 + 1e-9))
            break;
        f.push_back(v);
    }
    // f is never empty here, because k = 0 yields from, which is not above to.
    if (f.back() < to * (1.0 - 1e-9))
        f.push_back(to);
    else
        f.back() = to;
    return f;
}

double SweepCaptureSeconds(double frequency)
{
    // For example, 100 Hz gives 8/100 = 0.08 s, while 1 kHz gives 0.008 s and is raised to 0.02 s.
    return frequency > 0 ? std::max(SweepCapturePeriods / frequency, SweepCaptureMinimumSeconds) : 0.0;
}

// A negative settle time is clamped to 0, which selects automatic settling.
TSweepStepper::TSweepStepper(std::vector<double> frequencies, double settleSeconds, double sampleRate)
    : frequencies_(std::move(frequencies))
    , settle_(std::max(0.0, settleSeconds))
    , rate_(sampleRate)
{
}

double TSweepStepper::SettleSeconds() const
{
    if (settle_ > 0)
        return settle_;
    const double f = Frequency();
    // For example, 20 Hz needs 4/20 = 0.2 s, while 1 kHz needs 0.004 s and is raised to 0.05 s.
    return f > 0 ? std::max(SweepSettlePeriods / f, SweepSettleMinimumSeconds) : 0.0;
}

bool TSweepStepper::TakeCapture(std::size_t length)
{
    if (Done())
        return false;
    // The first capture after a change may hold the old tone still (the way
    // through the device and its buffers): it never counts.
    const auto wanted = static_cast<std::size_t>(std::ceil(SettleSeconds() * rate_));
    // At 48000 Hz and 1 kHz, wanted is 2400. With captures of 4096, the first is thrown away
    // (captures_ 0, settled 4096), and the second and every later one return true until Advance.
    if (captures_ == 0 || settled_ < wanted) {
        ++captures_;
        settled_ += length;
        return false;
    }
    return true;
}

void TSweepStepper::Advance()
{
    if (!Done())
        ++index_;
    // The counters are reset even when the sweep is done, so settling starts fresh at each
    // frequency.
    settled_ = 0;
    captures_ = 0;
}

std::vector<double> GainCrossings(const std::vector<TSweepPoint>& points, double levelDb)
{
    std::vector<double> out;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const TSweepPoint& a = points[i - 1];
        const TSweepPoint& b = points[i];
        const double da = a.GainDb - levelDb, db = b.GainDb - levelDb;
        // A zero difference counts as above the level, so a point exactly at levelDb pairs only
        // with a lower neighbour.
        if (!std::isfinite(da) || !std::isfinite(db) || (da < 0) == (db < 0) || da == db)
            continue;
        // Interpolation is linear in dB and done on log frequency. For example, 1000 Hz at -2 dB
        // and 2000 Hz at -4 dB crossing -3 dB give t = 0.5 and sqrt(1000 * 2000) = 1414 Hz.
        const double t = da / (da - db);
        out.push_back(std::exp(std::log(a.Frequency) + t * (std::log(b.Frequency) - std::log(a.Frequency))));
    }
    return out;
}

QString SweepCsv(const std::vector<TSweepPoint>& points)
{
    QString out = QStringLiteral("frequency_hz,gain_db,phase_deg,phase_unwrapped_deg,thd_db,thd_percent,thdn_db,"
                                 "thdn_percent,reference_level_fs,measured_level_fs\n");
    // Numbers are written with ten significant digits, and non-finite values such as NaN phase or
    // minus-infinity dB become empty fields.
    auto number = [](double v) { return std::isfinite(v) ? QString::number(v, 'g', 10) : QString(); };
    for (const TSweepPoint& p : points) {
        // This field order must match the header's column order.
        const double fields[] = {p.Frequency,  p.GainDb, p.PhaseDeg,    p.PhaseUnwrapped, p.ThdDb,
                                 p.ThdPercent, p.ThdNDb, p.ThdNPercent, p.ReferenceLevel, p.MeasuredLevel};
        QStringList line;
        for (double v : fields)
            line << number(v);
        out += line.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

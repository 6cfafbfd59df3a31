#include "analysis/Oversampling.h"

#include "analysis/simplefft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using TCx = std::complex<double>;

// The transform of the symmetric Hann window of n points at the angle theta
// (radians per sample), sum of w[i] e^(i theta i): the window is symmetric,
// so it is e^(i theta (n-1)/2) times a real amplitude, which is
// 0.5 D(theta) + 0.25 D(theta + beta) + 0.25 D(theta - beta) with the
// Dirichlet kernel D(t) = sin(n t / 2) / sin(t / 2) and beta = 2 pi / (n-1).
class THannKernel {
public:
    explicit THannKernel(std::size_t n)
        : n_(static_cast<double>(n))
        , beta_(2.0 * std::numbers::pi / static_cast<double>(n - 1))
    {
    }
    double Amplitude(double theta) const
    {
        return 0.5 * dirichlet(theta) + 0.25 * dirichlet(theta + beta_) + 0.25 * dirichlet(theta - beta_);
    }
    TCx At(double theta) const { return std::polar(Amplitude(theta), theta * (n_ - 1.0) / 2.0); }

private:
    double dirichlet(double t) const
    {
        const double s = std::sin(t / 2.0);
        // At a whole turn both sines vanish: the ratio of their slopes.
        if (std::fabs(s) < 1e-9)
            return n_ * std::cos(n_ * t / 2.0) / std::cos(t / 2.0);
        return std::sin(n_ * t / 2.0) / s;
    }
    double n_;
    double beta_;
};

// A windowed real tone c + A cos(omega i + phi) gives the bins
// X[k] = c S(w_k) + a S(w_k + omega) + conj(a) S(w_k - omega), with
// a = A/2 e^(i phi), w_k = 2 pi k / n and S the window's transform (the
// forward transform's exponent is positive). For a given omega the model is
// linear in c, Re a and Im a; this is the least-squares fit of it to the
// bins lo .. hi.
struct TToneFit {
    bool ok = false;      // the fit has a unique solution
    double residual = 0;  // sum of |X[k] - model|^2
    double amplitude = 0; // |a|, half the tone's amplitude (times the window's sum)
};

TToneFit fitTone(const TCx* bins, int lo, int hi, std::size_t n, const THannKernel& kernel, double omega, bool withDc)
{
    const int unknowns = withDc ? 3 : 2;
    constexpr int MaxBins = 5;
    TCx columns[MaxBins][3];
    double normal[3][4] = {};
    const double binAngle = 2.0 * std::numbers::pi / static_cast<double>(n);
    for (int k = lo; k <= hi; ++k) {
        const double wk = binAngle * k;
        const TCx plus = kernel.At(wk + omega);
        const TCx minus = kernel.At(wk - omega);
        TCx* col = columns[k - lo];
        col[0] = plus + minus;                   // times Re a
        col[1] = TCx(0.0, 1.0) * (plus - minus); // times Im a
        col[2] = withDc ? kernel.At(wk) : TCx(); // times c
        for (int i = 0; i < unknowns; ++i) {
            for (int j = 0; j < unknowns; ++j)
                normal[i][j] += std::real(std::conj(col[i]) * col[j]);
            normal[i][unknowns] += std::real(std::conj(col[i]) * bins[k - lo]);
        }
    }
    // Gaussian elimination with partial pivoting.
    double scale = 0;
    for (int i = 0; i < unknowns; ++i)
        scale = std::max(scale, std::fabs(normal[i][i]));
    for (int i = 0; i < unknowns; ++i) {
        int pivot = i;
        for (int r = i + 1; r < unknowns; ++r)
            if (std::fabs(normal[r][i]) > std::fabs(normal[pivot][i]))
                pivot = r;
        if (!(std::fabs(normal[pivot][i]) > 1e-12 * scale))
            return {};
        for (int j = 0; j <= unknowns; ++j)
            std::swap(normal[i][j], normal[pivot][j]);
        for (int r = 0; r < unknowns; ++r) {
            if (r == i)
                continue;
            const double f = normal[r][i] / normal[i][i];
            for (int j = i; j <= unknowns; ++j)
                normal[r][j] -= f * normal[i][j];
        }
    }
    double x[3] = {};
    for (int i = 0; i < unknowns; ++i)
        x[i] = normal[i][unknowns] / normal[i][i];

    TToneFit fit;
    for (int k = lo; k <= hi; ++k) {
        TCx model;
        for (int i = 0; i < unknowns; ++i)
            model += x[i] * columns[k - lo][i];
        fit.residual += std::norm(bins[k - lo] - model);
    }
    fit.amplitude = std::hypot(x[0], x[1]);
    fit.ok = std::isfinite(fit.residual) && std::isfinite(fit.amplitude);
    return fit;
}

// The bin (fractional) of the tone whose strongest bin is `peak`, from the
// bins lo .. hi around it: the angle at which the fitted model leaves the
// least residual, found by Brent's minimisation within one bin either side of
// the peak. NaN when the bins hold no tone (silence, a constant input).
double fitToneBin(const TCx* bins, int lo, int hi, int peak, std::size_t n)
{
    const THannKernel kernel(n);
    // Bins 0 and 1 lie in the main lobe of DC: a constant joins the model
    // when the fit reaches them.
    const bool withDc = lo <= 1;
    const double binAngle = 2.0 * std::numbers::pi / static_cast<double>(n);
    auto residualAt = [&](double bin) {
        const TToneFit f = fitTone(bins, lo, hi, n, kernel, bin * binAngle, withDc);
        return f.ok ? f.residual : std::numeric_limits<double>::infinity();
    };

    // Brent's method (golden sections and parabolic steps) on [a, b].
    constexpr double Golden = 0.3819660112501051;
    constexpr double Tolerance = 1e-9; // bins
    double a = peak - 1.0;
    double b = peak + 1.0;
    double x = peak, w = peak, v = peak;
    double fx = residualAt(x), fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        const double m = 0.5 * (a + b);
        const double tol = 1e-12 * std::fabs(x) + Tolerance;
        if (std::fabs(x - m) <= 2.0 * tol - 0.5 * (b - a))
            break;
        bool golden = true;
        if (std::fabs(e) > tol) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            const double previous = e;
            e = d;
            if (std::fabs(p) < std::fabs(0.5 * q * previous) && p > q * (a - x) && p < q * (b - x)) {
                d = p / q;
                const double u = x + d;
                if (u - a < 2.0 * tol || b - u < 2.0 * tol)
                    d = x < m ? tol : -tol;
                golden = false;
            }
        }
        if (golden) {
            e = (x < m ? b : a) - x;
            d = Golden * e;
        }
        const double u = std::fabs(d) >= tol ? x + d : x + (d > 0 ? tol : -tol);
        const double fu = residualAt(u);
        if (fu <= fx) {
            if (u < x)
                b = x;
            else
                a = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }

    // A tone must stand out of what it was fitted to; a constant input or
    // silence leaves none.
    const TToneFit fit = fitTone(bins, lo, hi, n, kernel, x * binAngle, withDc);
    double largest = 0;
    for (int k = lo; k <= hi; ++k)
        largest = std::max(largest, std::abs(bins[k - lo]));
    if (!fit.ok || !(fit.amplitude * kernel.Amplitude(0.0) > 1e-6 * largest))
        return std::numeric_limits<double>::quiet_NaN();
    return x;
}

} // namespace

namespace {

// The transform and the tone of EstimateFrequency; Spectrum null: the
// spectrum is not wanted.
double EstimateFrequencyOf(const TFloatArray& Samples, int Count, TFloatArray* Spectrum, double SampleRate)
{
    if (Count == 0)
        return 0.0;
    if (Count < 8 || (Count & (Count - 1)) != 0)
        throw std::invalid_argument("EstimateFrequency: Count must be a power of two of at least 8");
    const std::size_t n = static_cast<std::size_t>(Count);
    if (Samples.size() < n)
        throw std::invalid_argument("EstimateFrequency: fewer samples than Count");

    // Symmetric Hann window, n-1 in the denominator, applied to the first n
    // samples. The second half mirrors the first, which makes the window
    // symmetric to the last bit and halves the cosines. The samples are read
    // before Spectrum is resized, so Spectrum may be the input vector.
    // The window and the work vector are kept per thread and made again only
    // when the size changes; the window's values are the same every time.
    thread_local std::vector<double> window;
    if (window.size() != n) {
        window.assign(n, 0.0);
        const double denominator = static_cast<double>(n - 1);
        for (std::size_t i = 0; i < n / 2; ++i) {
            window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / denominator);
            window[n - 1 - i] = window[i];
        }
    }
    thread_local std::vector<TComplex> work;
    work.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        work[i] = {static_cast<double>(Samples[i]) * window[i], 0.0};

    ComplexFFT(work, false);

    // The window's sum is (n-1)/2: a sine of amplitude A on a bin gives
    // |X| = A (n-1)/4 there, which this scale turns into its RMS value.
    const std::size_t half = n / 2;
    const double scale = 2.0 * std::numbers::sqrt2 / static_cast<double>(n - 1);
    auto magnitude = [&](std::size_t k) { return static_cast<float>(std::hypot(work[k].Re, work[k].Im) * scale); };
    const int last = static_cast<int>(half) - 2;

    // The strongest bin outside DC's main lobe; strict comparison, so the
    // lowest of equal maxima wins and a NaN never does.
    int peak = -1;
    float best = -1.0f;
    auto consider = [&](int k, float value) {
        if (value > best) {
            best = value;
            peak = k;
        }
    };
    if (Spectrum) {
        Spectrum->resize(half);
        for (std::size_t k = 0; k < half; ++k)
            (*Spectrum)[k] = magnitude(k);
        for (int k = ToneSearchFirstBin; k <= last; ++k)
            consider(k, (*Spectrum)[static_cast<std::size_t>(k)]);
    } else {
        // Without the spectrum: the squared magnitudes find the strongest
        // bin, and the magnitudes as the spectrum holds them decide among
        // the bins within a millionth of it. Every other bin lies more than
        // a float's step below it, so the same bin wins as above. Bins that
        // are not finite take the way above.
        double strongest = -1.0;
        bool finite = true;
        for (int k = ToneSearchFirstBin; k <= last; ++k) {
            const TComplex& c = work[static_cast<std::size_t>(k)];
            const double norm = c.Re * c.Re + c.Im * c.Im;
            finite = finite && std::isfinite(norm);
            strongest = std::max(strongest, norm);
        }
        for (int k = ToneSearchFirstBin; k <= last; ++k) {
            const TComplex& c = work[static_cast<std::size_t>(k)];
            if (!finite || c.Re * c.Re + c.Im * c.Im >= strongest * (1.0 - 1e-6))
                consider(k, magnitude(static_cast<std::size_t>(k)));
        }
    }
    if (peak < 0)
        return std::numeric_limits<double>::quiet_NaN();

    const int lo = std::max(peak - 2, 0);
    const int hi = std::min(peak + 2, static_cast<int>(half) - 1);
    TCx bins[5];
    for (int k = lo; k <= hi; ++k)
        bins[k - lo] = TCx(work[static_cast<std::size_t>(k)].Re, work[static_cast<std::size_t>(k)].Im);
    return fitToneBin(bins, lo, hi, peak, n) * SampleRate / static_cast<double>(n);
}

} // namespace

double EstimateFrequency(const TFloatArray& Samples, int Count, TFloatArray& Spectrum, double SampleRate)
{
    return EstimateFrequencyOf(Samples, Count, &Spectrum, SampleRate);
}

double EstimateFrequency(const TFloatArray& Samples, int Count, double SampleRate)
{
    return EstimateFrequencyOf(Samples, Count, nullptr, SampleRate);
}

namespace {

// The levels of Samples[start .. end]; none (start or end below 0): no
// signal.
void levelsOfStretch(const float* Samples, int start, int end, float& Rms, float& Peak, float& Crest)
{
    if (start < 0 || end < 0) {
        Rms = NoSignalRms;
        Peak = 0.0f;
        Crest = 0.0f;
        return;
    }

    float peak = 0.0f;
    double sum = 0.0;
    for (int i = start; i <= end; ++i) {
        const float magnitude = std::fabs(Samples[i]);
        if (magnitude > peak)
            peak = magnitude;
        const double v = Samples[i];
        sum += v * v;
    }
    const float rms = static_cast<float>(std::sqrt(sum / static_cast<double>(end - start + 1)));
    Rms = rms;
    Peak = peak;
    Crest = rms > 0.0f ? static_cast<float>(static_cast<double>(peak) / rms) : 0.0f;
}

} // namespace

void MeasureLevels(const TFloatArray& Samples, int H, float& Rms, float& Peak, float& Crest)
{
    if (H < -1 || static_cast<std::int64_t>(H) >= static_cast<std::int64_t>(Samples.size()))
        throw std::invalid_argument("MeasureLevels: H is not an index of the vector");
    if (H == -1) {
        Rms = 0.0f;
        Peak = 0.0f;
        Crest = 0.0f;
        return;
    }

    // The filled part of a capture ends at the first pair of exact zeros after
    // the signal starts; the element H itself is only looked at as the second
    // of such a pair.
    int start = -1;
    int end = -1;
    for (int i = 0; i < H; ++i) {
        if (start >= 0 && Samples[i] == 0.0f && Samples[i + 1] == 0.0f) {
            end = i;
            break;
        }
        if (start >= 0 && i == H - 1) {
            end = i;
            break;
        }
        if (start < 0 && Samples[i] != 0.0f)
            start = i;
    }
    end -= 1;

    levelsOfStretch(Samples.data(), start, end, Rms, Peak, Crest);
}

void MeasureLevels(const float* Samples, std::size_t Count, float& Rms, float& Peak, float& Crest)
{
    if (Count > static_cast<std::size_t>(std::numeric_limits<int>::max() - 2))
        throw std::invalid_argument("MeasureLevels: more samples than an index counts");
    // As the scan above with the two zeros behind the samples: the stretch
    // starts at the first sample that is not zero and ends before the first
    // pair of zeros after it, at the last sample at the latest.
    const int n = static_cast<int>(Count);
    int start = 0;
    while (start < n && Samples[start] == 0.0f)
        ++start;
    if (start == n)
        start = -1;
    int end = -1;
    if (start >= 0) {
        end = n;
        for (int i = start + 1; i + 1 < n; ++i)
            if (Samples[i] == 0.0f && Samples[i + 1] == 0.0f) {
                end = i;
                break;
            }
        if (end == n && n - 1 > start && Samples[n - 1] == 0.0f)
            end = n - 1; // a zero, then the first zero behind the samples
    }
    levelsOfStretch(Samples, start, end - 1, Rms, Peak, Crest);
}

double CubicInterpolate(const TFloatArray& Samples, double SampleRate, double Time)
{
    const double x = SampleRate * Time;
    const double k = std::floor(x);
    const double t = x - k;

    // Neighbour positions stay doubles until they are known to be inside the
    // vector, so a huge or non-finite position never becomes an index.
    const double size = static_cast<double>(Samples.size());
    auto at = [&](double position) -> double {
        if (position >= 0.0 && position < size)
            return Samples[static_cast<std::size_t>(position)];
        return 0.0;
    };
    const double vm1 = at(k - 1.0);
    const double v0 = at(k);
    const double v1 = at(k + 1.0);
    const double v2 = at(k + 2.0);

    return vm1 * t * (t - 1.0) * (t - 2.0) / -6.0 + v0 * (t + 1.0) * (t - 1.0) * (t - 2.0) / 2.0
           + v1 * (t + 1.0) * t * (t - 2.0) / -2.0 + v2 * (t + 1.0) * t * (t - 1.0) / 6.0;
}

void Oversample(const TFloatArray& Samples, int Periods, int PointsPerPeriod, double Frequency, double SampleRate,
                TFloatArray& Dest)
{
    if (Periods < 0 || PointsPerPeriod < 0)
        throw std::invalid_argument("Oversample: negative number of periods or points");
    const std::size_t count = static_cast<std::size_t>(Periods) * static_cast<std::size_t>(PointsPerPeriod);
    const double step = 1.0 / (static_cast<double>(PointsPerPeriod) * Frequency);

    auto fill = [&](TFloatArray& out) {
        out.clear();
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(CubicInterpolate(Samples, SampleRate, static_cast<double>(i) * step));
    };
    if (&Dest == &Samples) {
        TFloatArray result;
        fill(result);
        Dest = std::move(result);
    } else {
        fill(Dest);
    }
}

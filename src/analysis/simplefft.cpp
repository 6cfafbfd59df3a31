#include "analysis/simplefft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

void ComplexFFT(std::vector<TComplex>& Data, bool Inverse)
{
    const std::size_t n = Data.size();
    if (n == 0)
        return;
    // The butterflies below index up to i + span, which only stays inside the
    // vector when the length is a power of two.
    if ((n & (n - 1)) != 0)
        throw std::invalid_argument("ComplexFFT: the length must be a power of two");

    TComplex* d = Data.data();

    // Bit-reversal permutation.
    std::size_t j = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (i < j)
            std::swap(d[i], d[j]);
        std::size_t m = n / 2;
        while (m >= 1 && m <= j) {
            j -= m;
            m /= 2;
        }
        j += m;
    }

    // Butterfly stages; the twiddle factor advances by the trigonometric
    // recurrence w <- w * (1 + wpr + i*wpi), with wpr = cos(theta) - 1
    // written as -2 sin^2(theta/2) to keep its precision for small angles.
    // The factors of a stage are computed first, in the recurrence's order,
    // so that the butterflies can then run through memory block by block
    // instead of striding over the whole vector once per factor. They depend
    // only on the length and the direction, so each thread keeps those of
    // the last length it transformed (stage of span s at offset s - 1).
    struct TwiddleTable {
        std::size_t n = 0;
        bool inverse = false;
        std::vector<TComplex> factors;
    };
    thread_local TwiddleTable table;
    if (table.n != n || table.inverse != Inverse) {
        table.factors.resize(n - 1);
        for (std::size_t span = 1; span < n; span *= 2) {
            double theta = 2.0 * std::numbers::pi / static_cast<double>(2 * span);
            if (Inverse)
                theta = -theta;
            const double s = std::sin(theta / 2.0);
            const double wpr = -2.0 * s * s;
            const double wpi = std::sin(theta);
            double wr = 1.0;
            double wi = 0.0;
            TComplex* twiddle = table.factors.data() + (span - 1);
            for (std::size_t m = 0; m < span; ++m) {
                twiddle[m] = {wr, wi};
                const double oldWr = wr;
                wr = wr * wpr - wi * wpi + wr;
                wi = wi * wpr + oldWr * wpi + wi;
            }
        }
        table.n = n;
        table.inverse = Inverse;
    }
    for (std::size_t span = 1; span < n;) {
        const std::size_t step = 2 * span;
        const TComplex* twiddle = table.factors.data() + (span - 1);
        for (std::size_t block = 0; block < n; block += step) {
            TComplex* __restrict a = d + block;
            TComplex* __restrict b = a + span;
            for (std::size_t m = 0; m < span; ++m) {
                const double twr = twiddle[m].Re;
                const double twi = twiddle[m].Im;
                const double tr = twr * b[m].Re - twi * b[m].Im;
                const double ti = twr * b[m].Im + twi * b[m].Re;
                b[m].Re = a[m].Re - tr;
                b[m].Im = a[m].Im - ti;
                a[m].Re += tr;
                a[m].Im += ti;
            }
        }
        span = step;
    }

    if (Inverse) {
        const double scale = static_cast<double>(n);
        for (std::size_t i = 0; i < n; ++i) {
            d[i].Re /= scale;
            d[i].Im /= scale;
        }
    }
}

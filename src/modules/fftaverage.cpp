/*
 * Turns each incoming magnitude spectrum into the one to draw. Add squares the values and averages
 * the powers, either over a ring of the last 4 or 16 spectra or as a running exponential mean,
 * then takes the square root again. Peak hold then keeps each element's maximum of those results.
 * A new length or mode clears all state, while a peak-hold change clears only the peaks. The
 * returned reference is to out_ or peaks_ and is overwritten by the next Add.
 */
#include "modules/fftaverage.h"

#include <algorithm>
#include <cmath>

void TSpectrumAverager::SetMode(TSpectrumAveraging mode)
{
    mode_ = mode;
    // Without this, going from Sixteen to Four would leave 16 slots that are all averaged while
    // only four of them are refreshed.
    Reset();
}

void TSpectrumAverager::SetPeakHold(bool on)
{
    peakHold_ = on;
    peaks_.clear();
}

void TSpectrumAverager::Reset()
{
    history_.clear();
    next_ = 0;
    power_.clear();
    peaks_.clear();
    count_ = 0;
    length_ = 0;
}

const TFloatArray& TSpectrumAverager::Add(const TFloatArray& spectrum)
{
    const std::size_t n = spectrum.size();
    if (n != length_) {
        // Reset also zeroes length_, so the new length is stored after it. An empty spectrum on a
        // fresh averager matches length_ 0 and resets nothing.
        Reset();
        length_ = n;
    }
    out_.resize(n);
    switch (mode_) {
    case TSpectrumAveraging::Off:
        std::copy(spectrum.begin(), spectrum.end(), out_.begin());
        count_ = 1;
        break;
    case TSpectrumAveraging::Four:
    case TSpectrumAveraging::Sixteen: {
        const std::size_t depth = mode_ == TSpectrumAveraging::Four ? 4 : 16;
        // While the ring fills, each spectrum gets a new slot. Once it is full, next_ cycles: with
        // depth 4, the fifth spectrum overwrites slot 0.
        if (history_.size() < depth) {
            history_.emplace_back(n);
            next_ = history_.size() - 1;
        }
        TFloatArray& slot = history_[next_];
        for (std::size_t k = 0; k < n; ++k)
            slot[k] = spectrum[k] * spectrum[k];
        next_ = (next_ + 1) % depth;
        count_ = int(history_.size());
        for (std::size_t k = 0; k < n; ++k) {
            double sum = 0;
            for (const TFloatArray& h : history_)
                sum += double(h[k]);
            // Averaging powers: values 3 and 4 give sqrt((9 + 16) / 2) ≈ 3.54, not 3.5.
            out_[k] = float(std::sqrt(sum / double(history_.size())));
        }
        break;
    }
    case TSpectrumAveraging::Exponential:
        if (power_.size() != n) {
            // The first spectrum after a reset seeds the power directly, so the mean does not
            // climb up from zero.
            power_.assign(n, 0.0);
            for (std::size_t k = 0; k < n; ++k)
                power_[k] = double(spectrum[k]) * double(spectrum[k]);
            count_ = 1;
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                const double p = double(spectrum[k]) * double(spectrum[k]);
                // A NaN would stay for good: the element starts again.
                power_[k] = std::isfinite(power_[k]) ? power_[k] + ExponentialWeight * (p - power_[k]) : p;
            }
            ++count_;
        }
        for (std::size_t k = 0; k < n; ++k)
            out_[k] = float(std::sqrt(power_[k]));
        break;
    }
    if (!peakHold_)
        return out_;
    if (peaks_.size() != n) {
        // The first held result seeds the peaks; a non-finite peak is replaced by the next value.
        peaks_ = out_;
    } else {
        for (std::size_t k = 0; k < n; ++k)
            if (out_[k] > peaks_[k] || !std::isfinite(peaks_[k]))
                peaks_[k] = out_[k];
    }
    return peaks_;
}

#pragma once
// The FFT window's averaging and peak hold, apart from any widget. Each
// spectrum is a magnitude spectrum (sine RMS values); the averages are of the
// power (the squared magnitudes), so noise averages to its true level and a
// steady tone keeps its reading.

#include "core/types.h"

#include <array>
#include <cstddef>
#include <vector>

enum class TSpectrumAveraging {
    Off,         // each spectrum as it comes
    Four,        // the mean of the last 4
    Sixteen,     // the mean of the last 16
    Exponential, // each new spectrum weighs ExponentialWeight
};

// The transform sizes the window offers (Live takes its spectra at this
// size from the newest samples).
inline constexpr std::array<int, 5> FFTSizesOffered = {4096, 8192, 16384, 32768, 65536};
inline constexpr int FFTSizeDefault = 16384;

class TSpectrumAverager {
public:
    static constexpr double ExponentialWeight = 0.125;

    // A new mode or a new peak hold starts afresh.
    void SetMode(TSpectrumAveraging mode);
    TSpectrumAveraging Mode() const { return mode_; }
    void SetPeakHold(bool on);
    bool PeakHold() const { return peakHold_; }
    void Reset();

    // Takes one spectrum and gives the one to draw: the average (Off: the
    // spectrum itself), or under peak hold the largest value each element
    // of the averages reached since the hold began. A spectrum of another
    // length than the last starts afresh. An element that is NaN reads NaN
    // in a 4 or 16 average while that spectrum is among those averaged; the
    // exponential average starts that element afresh after it.
    const TFloatArray& Add(const TFloatArray& spectrum);
    // The spectra in the current average (at most 4 or 16; Off: 1).
    int Count() const { return count_; }

private:
    TSpectrumAveraging mode_ = TSpectrumAveraging::Off;
    bool peakHold_ = false;
    std::vector<TFloatArray> history_; // the last spectra, squared (Four, Sixteen)
    std::size_t next_ = 0;             // where the next one goes in history_
    std::vector<double> power_;        // Exponential: the running power
    TFloatArray out_;
    TFloatArray peaks_;
    int count_ = 0;
    std::size_t length_ = 0;
};

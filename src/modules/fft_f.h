#pragma once
// The FFT window: the magnitude spectra of both channels, one capture at a
// time, in one common chart or one chart per channel, in mV, dBu or dBV,
// with a readout of each drawn channel's largest peak and its harmonic
// distortion. The frame processing feeds it through its frame sink while it
// is visible; it does no spectral analysis of its own beyond the readout.
//
// Layout: a grid of three columns (42.9 %, 42.9 %, 14.2 % of the width) and
// two equal rows. ChartFFT spans the first two columns over both rows or the
// upper row only; ChartFFT2 takes the first two columns of the lower row.
// The third column holds "Common" above, "CH1" and "CH2" side by side with
// "Pause" under them below. The readout lines lie under the grid.

#include "core/framesink.h"
#include "core/types.h"
#include "modules/fftaverage.h"
#include "modules/fftspectrum.h"
#include "ui/modulewindow.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;
class TChart;
class TCursorReadoutLabel;
class TChartSeries;

// What the window takes over from the main window when it opens.
struct TFFTMainView {
    QString leftAxisTitle = QStringLiteral("CH1");  // the scope chart's left value-axis title
    QString rightAxisTitle = QStringLiteral("CH2"); // and its right one
    bool ch1On = true;                              // buX1On down
    bool ch2On = true;                              // buX2On down
};

class Tfftt : public TModuleWindow, public TFrameSink {
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 400;
    static constexpr int MinimumHeight = 250;

    explicit Tfftt(TProgramState& state, QWidget* parent = nullptr);
    ~Tfftt() override;

    // Value-axis titles of CH1 and CH2 in the mV view; the opening sets them
    // from the scope chart's titles.
    QString stYleft;
    QString stYRight;

    // Controls.
    TChart* ChartFFT = nullptr;
    TChart* ChartFFT2 = nullptr;
    TChartSeries* Series1 = nullptr;     // CH1, ChartFFT
    TChartSeries* Series2 = nullptr;     // CH2 in ChartFFT
    TChartSeries* LineSeries1 = nullptr; // CH2 in ChartFFT2
    QToolButton* sbFFTCh1Active = nullptr;
    QToolButton* sbFFTCh2Active = nullptr;
    QToolButton* sbFFTCH12InEinemChart = nullptr;
    QToolButton* sbPause = nullptr;
    // The transform size of the streamed spectra ("Live"), the averaging
    // (off, 4, 16, exponential) and the peak hold of what is drawn.
    QComboBox* cbFFTSize = nullptr;
    QComboBox* cbAverage = nullptr;
    QToolButton* sbPeakHold = nullptr;
    QMenu* mnFile = nullptr;
    QAction* Export1 = nullptr;
    QAction* ExportClipboard1 = nullptr;
    QAction* ExportClipboardFFT21 = nullptr;
    QAction* Quit1 = nullptr;
    QAction* Zoom1 = nullptr;
    QMenu* mnUnit = nullptr;
    QAction* mV1 = nullptr;
    QAction* dbu = nullptr;
    QAction* dBV = nullptr;
    // One readout line per channel, under the charts; shown while the
    // channel is drawn.
    std::array<QLabel*, 2> lbReadout = {nullptr, nullptr};
    // The transform the spectra drawn come from: its size and bin width
    // ("FFT 16384 points, 2.93 Hz/bin"); the size follows the capture.
    QLabel* lbFFTSize = nullptr;
    // "Cursors" (Ctrl+K): cursors on both charts, each with its readout
    // (frequency, level, df, the level difference in dB) under the readouts.
    QAction* Cursors1 = nullptr;
    std::array<TCursorReadoutLabel*, 2> lbCursors = {nullptr, nullptr};

    // How the opening acts on the main window: sets its timebase bar to the
    // longest timebase, and reads its chart titles and channel buttons.
    // Installed by the start-up's wiring.
    std::function<void()> SetLongestTimebase;
    std::function<TFFTMainView()> ReadMainView;
    // The display unit of a channel's values (the scope's unit box), for the
    // readout in the mV view. Installed by the wiring; none shows no unit.
    std::function<QString(int channel)> ChannelUnitText;

    // Draws one pair of spectra of ScopeSignalBufferSize elements each
    // (element k at k * siSamplerate / (2 * ScopeSignalBufferSize)).
    void ZeigeFFT(const TFloatArray& ch1, const TFloatArray& ch2, float siSamplerate,
                  std::int32_t ScopeSignalBufferSize);
    // Lays out charts, series and titles from the buttons and unit items.
    void SetFFTCHarts();
    // The main menu's "FFT": timebase, translation and style, titles and
    // channels from the main window, layout, placement, show.
    void acFFTExecute();

    // The unit whose item is checked.
    TFFTUnit CheckedUnit() const;
    // The readout of each channel from the last spectra drawn.
    const TSpectrumReading& Reading(int channel) const { return readings_[channel == 1 ? 1 : 0]; }
    // Whether ChartFFT spans both rows.
    bool ChartFFTSpansBothRows() const { return chartFFTBothRows_; }

    // Handlers.
    void Export1Click();
    void ExportClipboard1Click();
    void ExportClipboardFFT21Click();
    void Quit1Click();
    void Zoom1Click();
    void mV1Click();
    void dbuClick();
    void dBVClick();
    void sbFFTCh1ActiveClick();
    void sbFFTCh2ActiveClick();
    void sbFFTCH12InEinemChartClick();

    // The frame sink: frames while visible, with spectra.
    bool WantsFrames() const override;
    bool WantsSpectra() const override { return true; }
    int SpectrumSizeWanted() const override;
    void TakeFrame(const TFrame& frame) override;

    // The name of the separate CH2 chart's file beside a chosen file:
    // "A.qvf" gives "A_2.qvf".
    static QString SecondChartFileName(const QString& chosen);

private:
    void drawSpectra(const TFloatArray& ch1, const TFloatArray& ch2, float siSamplerate,
                     std::int32_t ScopeSignalBufferSize);
    void chooseUnit(TFFTUnit unit);
    void placeChartFFT(bool bothRows);
    void fillSeries(TChartSeries& series, const TFloatArray& values, std::int32_t size, float df, TFFTUnit unit);
    void showReadout(int channel, TFFTUnit unit);

    QGridLayout* grid_ = nullptr;
    bool chartFFTBothRows_ = true;
    // The marks of "mV", "dBu", "dBV": the items show them, the handlers
    // change them from here (a menu item inverts its own mark when chosen).
    TFFTUnitChecks unitChecks_ = {true, false, false};
    std::array<TSpectrumReading, 2> readings_;
    std::array<TSpectrumAverager, 2> averagers_;
};

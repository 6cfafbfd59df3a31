#pragma once
// The sweep window: a frequency-response and distortion measurement through
// the running scope. Start and stop frequency, points per decade, level,
// settle time, reference and measured channel on the right; three charts on
// a logarithmic frequency axis (gain in dB, phase in degrees, THD of the
// measured channel); a progress bar with the frequency playing and Cancel.
// Each point is drawn as soon as it is measured. "File" saves the gain as a
// chart file, every column as CSV, the charts as a picture, or copies them.

#include "modules/sweeprun.h"
#include "ui/modulewindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;
class TChart;
class TChartSeries;

class TSweepWindow : public TModuleWindow {
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 560;
    static constexpr int MinimumHeight = 420;

    TSweepWindow(TProgramState& state, TCaptureCycle& capture, QWidget* parent = nullptr);
    ~TSweepWindow() override;

    // The measurement; its hooks are the start-up's to set, and it takes
    // the scope's frames (a frame sink).
    TSweepRunner Runner;

    TChart* ChartGain = nullptr;
    TChart* ChartPhase = nullptr;
    TChart* ChartThd = nullptr;
    TChartSeries* GainSeries = nullptr;
    TChartSeries* PhaseSeries = nullptr;
    TChartSeries* ThdSeries = nullptr;
    TChartSeries* ThdNSeries = nullptr;

    QDoubleSpinBox* edFrom = nullptr;
    QDoubleSpinBox* edTo = nullptr;
    QSpinBox* edPointsPerDecade = nullptr;
    QSpinBox* edLevel = nullptr;
    QDoubleSpinBox* edSettle = nullptr; // 0 shows "Auto"
    QComboBox* cbReference = nullptr;   // CH1, CH2, Output
    QComboBox* cbMeasured = nullptr;    // CH1, CH2
    QCheckBox* chUnwrap = nullptr;
    QComboBox* cbThdUnit = nullptr; // %, dB
    QPushButton* buStart = nullptr;
    QPushButton* buCancel = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lbResult = nullptr;

    QMenu* mnFile = nullptr;
    QAction* SaveChart1 = nullptr;
    QAction* SaveCsv1 = nullptr;
    QAction* SaveBitmap1 = nullptr;
    QAction* Clipboard1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* Zoom1 = nullptr;

    // The plan the controls describe.
    TSweepPlan PlanFromControls() const;
    // The rate the scope runs at (for the stop frequency's range); the
    // start-up installs it.
    std::function<double()> ScopeRate;

    void buStartClick();
    void buCancelClick();
    void SaveChart1Click();
    void SaveCsv1Click();
    void SaveBitmap1Click();
    void Clipboard1Click();
    void Zoom1Click();
    void chUnwrapClick();
    void cbThdUnitChange();

    // The charts as one picture (what "Bitmap" and "Clipboard" take).
    QImage ChartsImage() const;

protected:
    void FormShow() override;

private:
    void Redraw();
    void AddPoint(const TSweepPoint& p);
    void ShowProgress(int index, int count, double frequency);
    void SweepEnded(bool completed);
    void SetRunning(bool running);
    QString SaveFileName(const QString& title, const QString& filter, const QString& extension);

    QWidget* charts_ = nullptr;
};

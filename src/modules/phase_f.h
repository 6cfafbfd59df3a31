#pragma once
// The XY window: CH2 against CH1, sample by sample, over a cross through the
// origin, both axes on the same symmetric range. Fed by the scope with each
// processed capture while it is visible.

#include "core/framesink.h"
#include "modules/xyrange.h"
#include "ui/modulewindow.h"

class QAction;
class QMenu;
class QToolButton;
class TChart;

class Tphase : public TModuleWindow, public TFrameSink {
    Q_OBJECT
public:
    // The window's fixed size.
    static constexpr int FixedWidth = 700;
    static constexpr int FixedHeight = 600;

    explicit Tphase(TProgramState& state, QWidget* parent = nullptr);

    // Series of ChartPhase in their order (the order of saved files).
    static constexpr int CrossXSeries = 0; // Series2, "Series_x"
    static constexpr int CrossYSeries = 1; // Series3, "Series_y"
    static constexpr int PointSeries = 2;  // Series1

    TChart* ChartPhase = nullptr;
    QToolButton* sbStop = nullptr; // "Pause"
    QMenu* File1 = nullptr;
    QAction* SaveXY1 = nullptr;
    QAction* ExportClipboard1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* Zoom1 = nullptr;

    // Draws one capture: ch1 and ch2 in the scope's units, iCount samples
    // per channel. Does nothing while "Pause" is down.
    void ZeigeDiagramm(const TFloatArray& ch1, const TFloatArray& ch2, int iCount);
    // The plot ZeigeDiagramm drew last.
    const TXYPlot& LastPlot() const { return plot_; }

    void SaveXY1Click();
    void ExportClipboard1Click();
    void Close1Click();
    void Zoom1Click();

    // Frame sink: the scaled capture vectors while the window is visible.
    bool WantsFrames() const override;
    bool WantsCapture() const override { return true; }
    void TakeFrame(const TFrame& frame) override;

private:
    TXYPlot plot_;
};

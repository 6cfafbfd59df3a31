/*
 * The XY window shows CH2 against CH1 in a fixed-size frame. It has a File menu for saving,
 * copying and closing, and a ZoomOut item on the menu bar. TakeFrame gets both scaled capture
 * vectors while the window is visible and hands them to ZeigeDiagramm. That call builds the point
 * set into plot_ with BuildXYPlot, puts it on the point series, sets both axes to the symmetric
 * range of ±plot_.limit, and redraws the two cross lines to span that range. While "Pause" is
 * down, frames are dropped and the chart and LastPlot keep the last capture.
 */
#include "phase_f.h"

#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/uitext.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <climits>

Tphase::Tphase(TProgramState& state, QWidget* parent)
    : TModuleWindow(state, QStringLiteral("phase"), parent)
{
    setWindowTitle(QStringLiteral("Module XY"));
    // A fixed border with only a close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(FixedWidth, FixedHeight);
    // Only the position is stored: the size is fixed, so the two other fields are null.
    SetPlacementFields({&State.tinidata.ixyleft, &State.tinidata.ixytop, nullptr, nullptr});

    QMenuBar* bar = menuBar();
    File1 = bar->addMenu(QStringLiteral("File"));
    SetTag(File1, 101);
    // Each item's tag equals the number its text is looked up under.
    SaveXY1 = File1->addAction(GetUIText(QStringLiteral("Save (XY)"), 300));
    SetTag(SaveXY1, 300);
    ExportClipboard1 = File1->addAction(GetUIText(QStringLiteral("Clipboard"), 104));
    SetTag(ExportClipboard1, 104);
    Close1 = File1->addAction(GetUIText(QStringLiteral("Close"), 105));
    SetTag(Close1, 105);
    Zoom1 = bar->addAction(QStringLiteral("ZoomOut"));
    connect(SaveXY1, &QAction::triggered, this, &Tphase::SaveXY1Click);
    connect(ExportClipboard1, &QAction::triggered, this, &Tphase::ExportClipboard1Click);
    connect(Close1, &QAction::triggered, this, &Tphase::Close1Click);
    connect(Zoom1, &QAction::triggered, this, &Tphase::Zoom1Click);

    // Three columns (42.9 %, 42.9 %, 14.2 %) and two equal rows: the chart
    // over the first two columns and both rows, "Pause" in the lower cell of
    // the third.
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    ChartPhase = CreateChart(TChartKind::ChartPhase, central);
    sbStop = new QToolButton(central);
    sbStop->setObjectName(QStringLiteral("sbStop"));
    sbStop->setText(QStringLiteral("Pause"));
    sbStop->setCheckable(true);
    sbStop->setChecked(false);
    sbStop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(ChartPhase, 0, 0, 2, 2);
    grid->addWidget(sbStop, 1, 2);
    grid->setColumnStretch(0, 429);
    grid->setColumnStretch(1, 429);
    grid->setColumnStretch(2, 142);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    setCentralWidget(central);
}

void Tphase::ZeigeDiagramm(const TFloatArray& ch1, const TFloatArray& ch2, int iCount)
{
    if (sbStop->isChecked())
        return;
    // plot_ is reused from call to call and keeps the result for LastPlot.
    BuildXYPlot(ch1, ch2, iCount, plot_);
    TChartModel& chart = ChartPhase->Model();
    chart.Series(PointSeries).AssignPoints(plot_.x, plot_.y);

    const double L = plot_.limit;
    TChartAxis& bottom = chart.BottomAxis();
    TChartAxis& left = chart.LeftAxis();
    // A zoom may have left an axis's minimum above the new maximum, which
    // the chart refuses: such a minimum comes down first.
    for (TChartAxis* a : {&bottom, &left})
        if (a->Minimum() > L)
            a->SetMinimum(-L);
    // This order always stays valid. For example, with a zoomed minimum of 2, a maximum of 3 and a
    // new L of 1, the minimum first goes to -1 in the loop, then the maximum goes to 1.
    bottom.SetMaximum(L);
    left.SetMaximum(L);
    bottom.SetMinimum(-L);
    left.SetMinimum(-L);

    TChartSeries& crossX = chart.Series(CrossXSeries);
    // Both cross lines are rebuilt each time, so they reach exactly to the new ±L.
    crossX.Clear();
    crossX.AddXY(-L, 0);
    crossX.AddXY(L, 0);
    TChartSeries& crossY = chart.Series(CrossYSeries);
    crossY.Clear();
    crossY.AddXY(0, -L);
    crossY.AddXY(0, L);
}

bool Tphase::WantsFrames() const
{
    return isVisible();
}

void Tphase::TakeFrame(const TFrame& frame)
{
    // A frame that lacks either channel is skipped, which leaves the chart as it was.
    if (!frame.Capture[0] || !frame.Capture[1])
        return;
    // ZeigeDiagramm counts in int, so a longer capture is capped at INT_MAX.
    const int count = frame.CaptureLength > std::size_t(INT_MAX) ? INT_MAX : int(frame.CaptureLength);
    ZeigeDiagramm(*frame.Capture[0], *frame.Capture[1], count);
}

void Tphase::SaveXY1Click()
{
    // The dialog offers only the XY file type (*.qvx) and uses qvx as its extension.
    SaveChart(ChartPhase, {QStringLiteral("Save"), QStringLiteral("XY|*.qvx"), QStringLiteral("qvx")});
}

void Tphase::ExportClipboard1Click()
{
    CopyChart(ChartPhase, GetUIText(QStringLiteral("Copied to clipboard"), 204));
}

void Tphase::Close1Click()
{
    close();
}

void Tphase::Zoom1Click()
{
    ZoomOutChart(ChartPhase);
}

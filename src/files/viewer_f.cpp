/*
 * The viewer window: menus, the chart with its cursor readout, hide and shift buttons for CH1 and
 * CH2, and three status panels. Each signal goes through RunGuarded to a handler.
 * OpenChartInViewer sets boScopeView, boXlogView, FileKind and stFileName. FormActivate reads them
 * on each activation and show to fill the panels and to show or hide the channel controls. The
 * shift and hide handlers find a channel's series through ViewerChannelSeries, which depends on
 * boScopeView, and the CSV export picks its layout from the same fields.
 */
#include "viewer_f.h"

#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/notices.h"
#include "core/uitext.h"
#include "ui/application.h"
#include "ui/cursorreadout.h"
#include "ui/spinbuttons.h"
#include "viewerlogic.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QAction* menuItem(QMenu* menu, const QString& text, int textId)
{
    // An id above 100 is looked up as translated text and set as the tag; an id of 100 or less
    // uses the text as given, with no tag. Every id used in this file is above 100.
    QAction* a = menu->addAction(textId > 100 ? GetUIText(text, textId) : text);
    if (textId > 100)
        SetTag(a, textId);
    return a;
}

QToolButton* hideButton(const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    // The buttons start checked. The click handler flips the series' own Active flag and does not
    // read the check state.
    b->setCheckable(true);
    b->setChecked(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setToolTip(TViewer1::tr("Show or hide the trace"));
    return b;
}

} // namespace

TViewer1::TViewer1(TProgramState& state, QWidget* parent)
    : TModuleWindow(state, QStringLiteral("Viewer1"), parent)
{
    setWindowTitle(QStringLiteral("Active Viewer"));
    SetPlacementFields({&State.tinidata.iViewerleft, &State.tinidata.iViewertop, &State.tinidata.iViewerWidth,
                        &State.tinidata.iViewerHeight});

    // Menu: File (Clipboard, Export as CSV, Close), ZoomOut.
    File1 = menuBar()->addMenu(GetUIText(QStringLiteral("File"), 101));
    SetTag(File1, 101);
    ExportClipboard1 = menuItem(File1, QStringLiteral("Clipboard"), 104);
    ExportCsv1 = menuItem(File1, QStringLiteral("Export as CSV"), 163);
    File1->addSeparator();
    Close1 = menuItem(File1, QStringLiteral("Close"), 105);
    ZoomOut1 = menuBar()->addAction(GetUIText(QStringLiteral("ZoomOut"), 154));
    SetTag(ZoomOut1, 154);
    Cursors1 = menuBar()->addAction(GetUIText(QStringLiteral("Cursors"), 664));
    SetTag(Cursors1, 664);
    Cursors1->setObjectName(QStringLiteral("Cursors1"));
    Cursors1->setCheckable(true);
    // Ctrl+K toggles the checkable action, and its toggled signal, connected below, shows or hides
    // the chart's cursors.
    Cursors1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));

    // The chart, and beside it the channel buttons.
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    // The chart with the cursors' readout under it.
    auto* chartColumn = new QVBoxLayout;
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(2);
    Chart1 = CreateChart(TChartKind::Chart1, central);
    chartColumn->addWidget(Chart1, 1);
    CursorReadout = new TCursorReadoutLabel(
        Chart1, [this] { return CursorOptions(); }, central);
    chartColumn->addWidget(CursorReadout);
    row->addLayout(chartColumn, 1);
    auto* column = new QWidget(central);
    column->setFixedWidth(56);
    auto* buttons = new QVBoxLayout(column);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(3);
    cbCH1Hide = hideButton(QStringLiteral("CH1"), column);
    cbCH1Hide->setObjectName(QStringLiteral("cbCH1Hide"));
    RzSBCH1UpDown = new TSpinButtons(Qt::Vertical, column);
    RzSBCH1UpDown->setObjectName(QStringLiteral("RzSBCH1UpDown"));
    cbCH2Hide = hideButton(QStringLiteral("CH2"), column);
    cbCH2Hide->setObjectName(QStringLiteral("cbCH2Hide"));
    RzSBCH2UpDown = new TSpinButtons(Qt::Vertical, column);
    RzSBCH2UpDown->setObjectName(QStringLiteral("RzSBCH2UpDown"));
    // CH1's spin widget keeps the default tag. shiftChannel treats tag 1 as CH2 and any other tag
    // as CH1.
    SetTag(RzSBCH2UpDown, 1); // selects CH2 in the shared handlers
    buttons->addWidget(cbCH1Hide);
    buttons->addWidget(RzSBCH1UpDown);
    buttons->addSpacing(12);
    buttons->addWidget(cbCH2Hide);
    buttons->addWidget(RzSBCH2UpDown);
    buttons->addStretch(1);
    row->addWidget(column);
    setCentralWidget(central);

    StatusBar1 = statusBar();
    StatusBar1->setSizeGripEnabled(true);
    const int widths[3] = {200, 200, 100};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setFixedWidth(widths[i]);
        StatusPanel[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanel[i]->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(StatusPanel[i]);
    }
    // Panel 2 shows the file; FormActivate fills it from the readout's panel3.
    StatusPanel[2]->setText(QStringLiteral("File"));

    // Handlers raise nothing past this point: an error goes to the default
    // error box.
    for (TSpinButtons* spin : {RzSBCH1UpDown, RzSBCH2UpDown}) {
        connect(spin, &TSpinButtons::UpClick, this,
                [this, spin] { RunGuarded([&] { RzSBCH1UpDownUpLeftClick(spin); }); });
        connect(spin, &TSpinButtons::DownClick, this,
                [this, spin] { RunGuarded([&] { RzSBCH1UpDownDownRightClick(spin); }); });
    }
    connect(cbCH1Hide, &QToolButton::clicked, this, [this] { RunGuarded([&] { cbCH1HideClick(); }); });
    connect(cbCH2Hide, &QToolButton::clicked, this, [this] { RunGuarded([&] { cbCH2HideClick(); }); });
    connect(ExportClipboard1, &QAction::triggered, this, [this] { RunGuarded([&] { ExportClipboard1Click(); }); });
    connect(ExportCsv1, &QAction::triggered, this, [this] { RunGuarded([&] { ExportCsv1Click(); }); });
    // Close and ZoomOut are not wrapped in RunGuarded, unlike the other handlers.
    connect(Close1, &QAction::triggered, this, [this] { Close1Click(); });
    connect(ZoomOut1, &QAction::triggered, this, [this] { ZoomOut1Click(); });
    // This is connected straight to the chart, with no handler of the window in between.
    connect(Cursors1, &QAction::toggled, Chart1, &TChart::SetCursorsVisible);

    resize(550, 300);
}

QString TViewer1::StatusText(int panel) const
{
    // A panel outside 0..2 gives an empty string.
    return panel >= 0 && panel < 3 ? StatusPanel[panel]->text() : QString();
}

TCursorReadoutOptions TViewer1::CursorOptions() const
{
    // A scope or yt chart has a time axis, an FFT chart a frequency axis, an
    // XY chart neither. The values are in the unit of their axis.
    TCursorReadoutOptions o;
    const TChartModel& m = Chart1->Model();
    const QString bottom = m.BottomAxis().Title().trimmed();
    const bool timeAxis = IsTimeAxisTitle(bottom);
    // The order sets the priority: the log view means frequency even on a time-titled axis, and
    // the scope view means time even when the title is not a time one. For example, a logger chart
    // whose bottom title is a time title gives Time, with SecondsPerAxisUnit scaling from that
    // title.
    if (boXlogView) {
        o.XKind = TCursorXKind::Frequency;
        // The left axis title decides whether the values read out as dB.
        o.ValuesInDb = m.LeftAxis().Title().contains(QStringLiteral("dB"));
    } else if (boScopeView || timeAxis) {
        o.XKind = TCursorXKind::Time;
        o.SecondsPerXUnit = SecondsPerAxisUnit(bottom);
    } else {
        o.XKind = TCursorXKind::Plain;
    }
    // The x name follows the kind chosen above: t for time, f for frequency, x otherwise.
    Chart1->SetCursorXName(o.XKind == TCursorXKind::Time        ? QStringLiteral("t")
                           : o.XKind == TCursorXKind::Frequency ? QStringLiteral("f")
                                                                : QStringLiteral("x"));
    const TViewerChannels c = ViewerChannelSeries(Chart1->SeriesCount(), boScopeView);
    if (c.ch1 >= 0)
        o.Channels.push_back({c.ch1, QStringLiteral("CH1"), AxisTitleUnit(m.LeftAxis().Title())});
    // CH2's unit comes from whichever vertical axis its series is drawn against; CH1 always uses
    // the left axis.
    if (c.ch2 >= 0)
        o.Channels.push_back({c.ch2, QStringLiteral("CH2"),
                              AxisTitleUnit(m.Series(c.ch2).VertAxis() == TVertAxis::Right ? m.RightAxis().Title()
                                                                                           : m.LeftAxis().Title())});
    return o;
}

int TViewer1::channelSeries(int channel) const
{
    const TViewerChannels c = ViewerChannelSeries(Chart1->SeriesCount(), boScopeView);
    // Channel 0 gives CH1's series and any other value CH2's. -1 means that channel has no series.
    return channel == 0 ? c.ch1 : c.ch2;
}

void TViewer1::FormActivate()
{
    const TViewerReadout r = ComputeViewerReadout(Chart1->Model(), boScopeView, boXlogView, stFileName);
    if (!r.hasSeries) {
        // A file without series: nothing to read or shift; the panels must
        // not keep the readouts of the file before.
        if (stFileName.isEmpty())
            return;
        for (QWidget* w : {static_cast<QWidget*>(cbCH1Hide), static_cast<QWidget*>(RzSBCH1UpDown),
                           static_cast<QWidget*>(cbCH2Hide), static_cast<QWidget*>(RzSBCH2UpDown)})
            w->setVisible(false);
        StatusPanel[0]->clear();
        StatusPanel[1]->clear();
        StatusPanel[2]->setText(r.panel3);
        // A step of zero makes any shift add nothing until a file with series is shown.
        ViewerShiftStep = 0.0f;
        return;
    }
    // The bottom axis is set to logarithmic or linear on each activation, so a previous FFT file
    // does not leave it logarithmic.
    Chart1->BottomAxis().SetLogarithmic(r.logarithmic);
    cbCH1Hide->setVisible(r.showCH1);
    ViewerShiftStep = r.shiftStep;
    StatusPanel[0]->setText(r.panel1);
    StatusPanel[2]->setText(r.panel3);
    // Without a CH2 series the panel is emptied rather than left with the
    // readout of another file.
    StatusPanel[1]->setText(r.panel2);
    cbCH2Hide->setVisible(r.showCH2);
    RzSBCH1UpDown->setVisible(r.showCH1);
    RzSBCH2UpDown->setVisible(r.showCH2);
}

void TViewer1::shiftChannel(QObject* sender, double direction)
{
    const int series = channelSeries(Tag(sender) == 1 ? 1 : 0);
    if (series < 0)
        return;
    // The step is signed by the button: with a step of 0.5, up passes +0.5 and down passes -0.5.
    ShiftViewerSeries(Chart1->Model(), series, direction * double(ViewerShiftStep));
    // The chart is redrawn after the model changes.
    Chart1->Invalidate();
}

void TViewer1::RzSBCH1UpDownUpLeftClick(QObject* sender)
{
    shiftChannel(sender, +1.0);
}

void TViewer1::RzSBCH1UpDownDownRightClick(QObject* sender)
{
    shiftChannel(sender, -1.0);
}

void TViewer1::toggleChannel(int channel)
{
    const int series = channelSeries(channel);
    if (series < 0)
        return;
    TChartSeries& s = Chart1->Series(series);
    // This flips the series' current state, so a series hidden elsewhere is shown again by one
    // click.
    s.SetActive(!s.Active());
    Chart1->Invalidate();
}

void TViewer1::cbCH1HideClick()
{
    toggleChannel(0);
}

void TViewer1::cbCH2HideClick()
{
    toggleChannel(1);
}

void TViewer1::ExportClipboard1Click()
{
    CopyChart(Chart1, GetUIText(QStringLiteral("Copied to clipboard"), 204));
}

QString TViewer1::ExportCsv1Click()
{
    TChartCsvRoles roles;
    // The scope view wins. XY applies only to a file opened as XY; FFT and Logger files use the
    // plain layout.
    roles.layout = boScopeView                      ? TChartCsvLayout::Scope
                   : FileKind == TChartFileKind::XY ? TChartCsvLayout::XY
                                                    : TChartCsvLayout::Plain;
    // The check runs before the dialog, so no file name is asked for when no series is shown.
    if (ChartCsvColumns(Chart1->Model(), roles).isEmpty()) {
        MessageDlg(QStringLiteral("No trace is shown: there is nothing to export."), TMsgDlgType::Information, mbOK);
        return {};
    }
    const FileDialogChoice choice =
        CsvDialog.Execute(this, FileDialogRequest::Save, QStringLiteral("CSV Export"),
                          QString::fromLatin1(kCsvExportFilter), QStringLiteral("csv"), State.DialogFolder);
    if (choice.fileName.isEmpty())
        return {};
    SaveChartCsvFile(Chart1->Model(), roles, choice.fileName);
    return choice.fileName;
}

void TViewer1::Close1Click()
{
    close();
}

void TViewer1::ZoomOut1Click()
{
    ZoomOutChart(Chart1);
}

bool TViewer1::event(QEvent* e)
{
    // FormActivate runs on each activation, before the base class handles the event.
    if (e->type() == QEvent::WindowActivate)
        RunGuarded([this] { FormActivate(); });
    return TModuleWindow::event(e);
}

void TViewer1::FormShow()
{
    // The window may be shown without becoming active (no window manager,
    // or another window keeps the focus): its readouts follow the file all
    // the same.
    FormActivate();
}

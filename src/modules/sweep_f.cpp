/*
 * Builds a sweep window of three stacked charts with log frequency axes (gain, phase, and THD with
 * THD+N) beside a form of sweep parameters, and drives a TSweepRunner. Start checks the form,
 * clears the series, fixes the x axes to the sweep range and then starts the runner. The runner's
 * PointMeasured, Progress and Finished signals feed AddPoint, ShowProgress and SweepEnded. Redraw
 * rebuilds every series from Runner.Points() when the phase or THD display choice changes. The
 * File menu saves the gain chart, a CSV of the points or an image of all charts, or copies that
 * image to the clipboard.
 */
#include "modules/sweep_f.h"

#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/localenum.h"
#include "core/notices.h"
#include "core/uitext.h"
#include "ui/formtranslation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// UI text by id, with the UTF-8 literal as its default.
QString Text(const char* text, int id)
{
    return GetUIText(QString::fromUtf8(text), id);
}

// Tags the object with id and returns it, so creation and tagging fit in one expression.
template <typename W> W* Tagged(W* w, int id)
{
    SetTag(w, id);
    return w;
}

// A chart of the sweep: the FFT chart's look and logarithmic frequency
// axis, one or two series.
TChart* SweepChart(const QString& name, const QString& title, const QString& leftTitle, QWidget* parent)
{
    // Each chart starts as an FFT chart with an automatic left axis; the bottom axis is fixed per
    // sweep in buStartClick.
    TChart* c = CreateChart(TChartKind::ChartFFT, parent);
    c->SetName(name);
    c->Model().SetTitle(title);
    c->LeftAxis().SetTitle(leftTitle);
    c->LeftAxis().SetAutomatic(true);
    c->BottomAxis().SetTitle(QStringLiteral("Hz"));
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return c;
}

// The THD in the unit chosen: percent or dB.
double ThdValue(double percent, double db, bool inDb)
{
    // Picks the dB or the percent figure of a point by the THD unit box.
    return inDb ? db : percent;
}

} // namespace

TSweepWindow::TSweepWindow(TProgramState& state, TCaptureCycle& capture, QWidget* parent)
    : TModuleWindow(state, QStringLiteral("Sweep"), parent)
    , Runner(capture, state)
{
    setWindowTitle(QStringLiteral("Module - Sweep"));

    QMenuBar* bar = menuBar();
    // Each menu item carries the same id as its text.
    mnFile = Tagged(bar->addMenu(Text("File", 101)), 101);
    SaveChart1 = Tagged(mnFile->addAction(Text("Save (Sweep)", 812)), 812);
    SaveCsv1 = Tagged(mnFile->addAction(Text("Save CSV", 813)), 813);
    SaveBitmap1 = Tagged(mnFile->addAction(Text("Export as BMP", 110)), 110);
    Clipboard1 = Tagged(mnFile->addAction(Text("Clipboard", 104)), 104);
    mnFile->addSeparator();
    Close1 = Tagged(mnFile->addAction(Text("Close", 105)), 105);
    // A bare action on the menu bar itself, not in a menu.
    Zoom1 = bar->addAction(QStringLiteral("ZoomOut"));

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 4, 2);
    row->setSpacing(4);

    charts_ = new QWidget(central);
    auto* chartColumn = new QVBoxLayout(charts_);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(0);
    ChartGain =
        SweepChart(QStringLiteral("ChartGain"), QStringLiteral("Duradir - Sweep"), Text("Gain (dB)", 815), charts_);
    ChartPhase = SweepChart(QStringLiteral("ChartPhase"), Text("Phase", 829), Text("Phase (°)", 816), charts_);
    ChartThd = SweepChart(QStringLiteral("ChartThd"), Text("THD (cyan), THD+N (green)", 830), QStringLiteral("THD (%)"),
                          charts_);
    // Stretches 3, 2, 2 give the gain chart three sevenths of the column's height.
    for (TChart* c : {ChartGain, ChartPhase, ChartThd})
        chartColumn->addWidget(c, c == ChartGain ? 3 : 2);
    // Gain and phase each use one series and switch their second one off; the THD chart uses both,
    // THD and THD+N.
    GainSeries = ChartGain->Model().FindSeries(QStringLiteral("Series1"));
    ChartGain->Model().FindSeries(QStringLiteral("Series2"))->SetActive(false);
    PhaseSeries = ChartPhase->Model().FindSeries(QStringLiteral("Series1"));
    ChartPhase->Model().FindSeries(QStringLiteral("Series2"))->SetActive(false);
    ThdSeries = ChartThd->Model().FindSeries(QStringLiteral("Series1"));
    ThdNSeries = ChartThd->Model().FindSeries(QStringLiteral("Series2"));
    GainSeries->SetTitle(QStringLiteral("Gain"));
    PhaseSeries->SetTitle(QStringLiteral("Phase"));
    ThdSeries->SetTitle(QStringLiteral("THD"));
    ThdNSeries->SetTitle(QStringLiteral("THD+N"));
    // Every series shows each measured point as a small circle.
    for (TChartSeries* s : {GainSeries, PhaseSeries, ThdSeries, ThdNSeries}) {
        s->SetPointerVisible(true);
        s->SetPointShape(TPointShape::Circle);
        s->SetPointSize(3, 3);
    }
    row->addWidget(charts_, 1);

    auto* side = new QWidget(central);
    side->setFixedWidth(236);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(2, 4, 2, 4);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    auto label = [&](const char* text, int id) {
        auto* l = new QLabel(Text(text, id), side);
        SetTag(l, id);
        return l;
    };
    edFrom = new QDoubleSpinBox(side);
    edFrom->setObjectName(QStringLiteral("edFrom"));
    edFrom->setRange(SweepLowestFrequency, 96000.0);
    edFrom->setDecimals(1);
    edFrom->setValue(20.0);
    form->addRow(label("Start (Hz)", 801), edFrom);
    edTo = new QDoubleSpinBox(side);
    edTo->setObjectName(QStringLiteral("edTo"));
    edTo->setRange(SweepLowestFrequency, 96000.0);
    edTo->setDecimals(1);
    edTo->setValue(20000.0);
    form->addRow(label("Stop (Hz)", 802), edTo);
    edPointsPerDecade = new QSpinBox(side);
    edPointsPerDecade->setObjectName(QStringLiteral("edPointsPerDecade"));
    edPointsPerDecade->setRange(1, SweepPointsPerDecadeMaximum);
    edPointsPerDecade->setValue(12);
    form->addRow(label("Points/decade", 803), edPointsPerDecade);
    edLevel = new QSpinBox(side);
    edLevel->setObjectName(QStringLiteral("edLevel"));
    edLevel->setRange(SweepLevelMinimum, SweepLevelMaximum);
    edLevel->setValue(-20);
    form->addRow(label("Level (dB)", 804), edLevel);
    edSettle = new QDoubleSpinBox(side);
    edSettle->setObjectName(QStringLiteral("edSettle"));
    edSettle->setRange(0.0, 60.0);
    edSettle->setDecimals(2);
    edSettle->setSingleStep(0.05);
    // The minimum, 0, is shown as "Auto"; PlanFromControls passes it on as 0.
    edSettle->setSpecialValueText(Text("Auto", 818));
    form->addRow(label("Settle (s)", 805), edSettle);
    cbReference = new QComboBox(side);
    cbReference->setObjectName(QStringLiteral("cbReference"));
    // Item order is the order of TSweepReference, since PlanFromControls casts the index. "Output"
    // is the third choice, and only the reference box has it.
    cbReference->addItems({QStringLiteral("CH1"), QStringLiteral("CH2"), Text("Output", 817)});
    form->addRow(label("Reference", 806), cbReference);
    cbMeasured = new QComboBox(side);
    cbMeasured->setObjectName(QStringLiteral("cbMeasured"));
    cbMeasured->addItems({QStringLiteral("CH1"), QStringLiteral("CH2")});
    // The measured channel starts at CH2 against the default CH1 reference, so the defaults pass
    // Start's check.
    cbMeasured->setCurrentIndex(1);
    form->addRow(label("Measured", 807), cbMeasured);
    cbThdUnit = new QComboBox(side);
    cbThdUnit->setObjectName(QStringLiteral("cbThdUnit"));
    // Index 1 is dB; AddPoint and Redraw test for it.
    cbThdUnit->addItems({QStringLiteral("%"), QStringLiteral("dB")});
    form->addRow(label("THD in", 809), cbThdUnit);
    sideColumn->addLayout(form);
    chUnwrap = Tagged(new QCheckBox(Text("Unwrap phase", 808), side), 808);
    chUnwrap->setObjectName(QStringLiteral("chUnwrap"));
    sideColumn->addWidget(chUnwrap);
    auto* buttons = new QHBoxLayout;
    buStart = Tagged(new QPushButton(Text("Start", 810), side), 810);
    buStart->setObjectName(QStringLiteral("buStart"));
    buCancel = Tagged(new QPushButton(Text("Cancel", 811), side), 811);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    // Cancel stays disabled until a sweep runs; SetRunning switches both buttons.
    buCancel->setEnabled(false);
    buttons->addWidget(buStart);
    buttons->addWidget(buCancel);
    sideColumn->addLayout(buttons);
    pbProgress = new QProgressBar(side);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // A 0..1 range with "---" until the first progress report.
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    pbProgress->setFormat(QStringLiteral("---"));
    pbProgress->setTextVisible(true);
    sideColumn->addWidget(pbProgress);
    lbResult = new QLabel(side);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setWordWrap(true);
    lbResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sideColumn->addWidget(lbResult);
    sideColumn->addStretch(1);
    row->addWidget(side);
    setCentralWidget(central);

    connect(buStart, &QPushButton::clicked, this, [this] { buStartClick(); });
    connect(buCancel, &QPushButton::clicked, this, [this] { buCancelClick(); });
    connect(SaveChart1, &QAction::triggered, this, [this] { SaveChart1Click(); });
    connect(SaveCsv1, &QAction::triggered, this, [this] { SaveCsv1Click(); });
    connect(SaveBitmap1, &QAction::triggered, this, [this] { SaveBitmap1Click(); });
    connect(Clipboard1, &QAction::triggered, this, [this] { Clipboard1Click(); });
    connect(Close1, &QAction::triggered, this, [this] { close(); });
    connect(Zoom1, &QAction::triggered, this, [this] { Zoom1Click(); });
    connect(chUnwrap, &QCheckBox::clicked, this, [this] { chUnwrapClick(); });
    connect(cbThdUnit, &QComboBox::activated, this, [this] { cbThdUnitChange(); });
    // The runner's signals are the only path by which results reach the charts and labels.
    connect(&Runner, &TSweepRunner::PointMeasured, this, [this](const TSweepPoint& p) { AddPoint(p); });
    connect(&Runner, &TSweepRunner::Progress, this,
            [this](int index, int count, double f) { ShowProgress(index, count, f); });
    connect(&Runner, &TSweepRunner::Finished, this, [this](bool completed) { SweepEnded(completed); });

    SetMinimumSizeRule(MinimumWidth, MinimumHeight);
    resize(820, 600);
}

TSweepWindow::~TSweepWindow() = default;

void TSweepWindow::FormShow()
{
    TranslateForm(this);
}

TSweepPlan TSweepWindow::PlanFromControls() const
{
    TSweepPlan p;
    p.From = edFrom->value();
    p.To = edTo->value();
    p.PointsPerDecade = edPointsPerDecade->value();
    p.LevelDb = edLevel->value();
    p.SettleSeconds = edSettle->value();
    // Converts the combo index to TSweepReference; Measured stays a plain channel index, 0 for CH1
    // and 1 for CH2.
    p.Reference = TSweepReference(cbReference->currentIndex());
    p.Measured = cbMeasured->currentIndex();
    return p;
}

void TSweepWindow::SetRunning(bool running)
{
    buStart->setEnabled(!running);
    buCancel->setEnabled(running);
    // The unwrap and THD unit controls stay enabled during a run, since they only change how
    // points are drawn.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edFrom, edTo, edPointsPerDecade, edLevel, edSettle, cbReference, cbMeasured})
        w->setEnabled(!running);
}

void TSweepWindow::buStartClick()
{
    const TSweepPlan plan = PlanFromControls();
    // Without a ScopeRate callback the rate is 0 and the sample-rate check is skipped.
    const double rate = ScopeRate ? ScopeRate() : 0.0;
    QString error;
    // The checks run in order and the first failure wins. The reference test compares the enum's
    // integer with the channel index, so CH1 against CH1 fails. Example of the last check: at
    // 48000 Hz the limit is 0.45 x 48000 = 21600 Hz, so a stop at 20000 Hz passes.
    if (!(plan.To > plan.From))
        error = Text("The stop frequency must lie above the start frequency.", 825);
    else if (plan.Reference != TSweepReference::Output && int(plan.Reference) == plan.Measured)
        error = Text("The measured channel must differ from the reference.", 827);
    else if (Runner.ScopeRunning && !Runner.ScopeRunning())
        error = Text("Start the scope first: the sweep measures through it.", 819);
    else if (rate > 0 && plan.To > SweepHighestFraction * rate)
        error = Text("The stop frequency may be at most 0.45 x the sample rate (%1 Hz).", 826)
                    .arg(FormatLocaleNumber(SweepHighestFraction * rate, 0));
    // Each series is cleared and each x axis is fixed to From..To, so points fill in without the
    // axis rescaling. If Runner.Start fails, it fills error and control falls through to the
    // message.
    if (error.isEmpty()) {
        GainSeries->Clear();
        PhaseSeries->Clear();
        ThdSeries->Clear();
        ThdNSeries->Clear();
        for (TChart* c : {ChartGain, ChartPhase, ChartThd}) {
            c->BottomAxis().SetAutomatic(false);
            c->BottomAxis().SetMinMax(plan.From, plan.To);
        }
        lbResult->clear();
        if (Runner.Start(plan, error)) {
            SetRunning(true);
            return;
        }
    }
    lbResult->setText(error);
    MessageDlg(error, TMsgDlgType::Warning, mbOK);
}

void TSweepWindow::buCancelClick()
{
    Runner.Cancel();
}

void TSweepWindow::ShowProgress(int index, int count, double frequency)
{
    // index is zero-based; the text shows index + 1 out of count. Frequencies below 100 Hz get one
    // decimal.
    pbProgress->setRange(0, count);
    pbProgress->setValue(index);
    pbProgress->setFormat(QStringLiteral("%1 Hz  (%2/%3)")
                              .arg(FormatLocaleNumber(frequency, frequency < 100 ? 1 : 0))
                              .arg(index + 1)
                              .arg(count));
}

void TSweepWindow::AddPoint(const TSweepPoint& p)
{
    const bool unwrap = chUnwrap->isChecked();
    const bool db = cbThdUnit->currentIndex() == 1;
    // A missing number leaves a gap: the series take finite values only.
    if (std::isfinite(p.GainDb))
        GainSeries->AddXY(p.Frequency, p.GainDb);
    // The unwrapped phase is read from the runner's last stored point, so this depends on the
    // runner storing p before it emits PointMeasured.
    const double phase = unwrap ? Runner.Points().back().PhaseUnwrapped : p.PhaseDeg;
    if (std::isfinite(phase))
        PhaseSeries->AddXY(p.Frequency, phase);
    const double thd = ThdValue(p.ThdPercent, p.ThdDb, db);
    const double thdn = ThdValue(p.ThdNPercent, p.ThdNDb, db);
    if (std::isfinite(thd))
        ThdSeries->AddXY(p.Frequency, thd);
    if (std::isfinite(thdn))
        ThdNSeries->AddXY(p.Frequency, thdn);
}

void TSweepWindow::Redraw()
{
    GainSeries->Clear();
    PhaseSeries->Clear();
    ThdSeries->Clear();
    ThdNSeries->Clear();
    // Only Redraw sets the THD axis title, so the title follows a unit change here.
    ChartThd->LeftAxis().SetTitle(cbThdUnit->currentIndex() == 1 ? QStringLiteral("THD (dB)")
                                                                 : QStringLiteral("THD (%)"));
    // Rebuilds from every stored point with the current unwrap and unit choices, matching what
    // AddPoint would have drawn.
    for (const TSweepPoint& p : Runner.Points()) {
        const bool unwrap = chUnwrap->isChecked();
        const bool db = cbThdUnit->currentIndex() == 1;
        if (std::isfinite(p.GainDb))
            GainSeries->AddXY(p.Frequency, p.GainDb);
        const double phase = unwrap ? p.PhaseUnwrapped : p.PhaseDeg;
        if (std::isfinite(phase))
            PhaseSeries->AddXY(p.Frequency, phase);
        if (const double v = ThdValue(p.ThdPercent, p.ThdDb, db); std::isfinite(v))
            ThdSeries->AddXY(p.Frequency, v);
        if (const double v = ThdValue(p.ThdNPercent, p.ThdNDb, db); std::isfinite(v))
            ThdNSeries->AddXY(p.Frequency, v);
    }
}

void TSweepWindow::chUnwrapClick()
{
    Redraw();
}

void TSweepWindow::cbThdUnitChange()
{
    Redraw();
}

void TSweepWindow::SweepEnded(bool completed)
{
    SetRunning(false);
    const std::vector<TSweepPoint>& points = Runner.Points();
    // The range is the planned frequency count, at least 1; the value is the number of points
    // measured, which is less than the count after a cancel.
    pbProgress->setRange(0, std::max<int>(1, int(Runner.Frequencies().size())));
    pbProgress->setValue(int(points.size()));
    QString text;
    if (!completed)
        text = Text("Sweep cancelled", 821) + QStringLiteral("\n");
    // The -3 dB points against the largest gain measured.
    double top = -INFINITY;
    for (const TSweepPoint& p : points)
        if (std::isfinite(p.GainDb))
            top = std::max(top, p.GainDb);
    // With no finite gain, only the cancel line, if any, is shown.
    if (std::isfinite(top)) {
        QStringList at;
        // Crossings below 100 Hz get two decimals, others one; no crossing shows "---".
        for (double f : GainCrossings(points, top - 10.0 * std::log10(2.0)))
            at << FormatLocaleNumber(f, f < 100 ? 2 : 1) + QStringLiteral(" Hz");
        text += QStringLiteral("%1 %2 dB\n%3 %4")
                    .arg(Text("Largest gain:", 828))
                    .arg(FormatLocaleNumber(top, 2))
                    .arg(Text("-3 dB at", 820), at.isEmpty() ? QStringLiteral("---") : at.join(QStringLiteral(", ")));
    }
    lbResult->setText(text);
}

QString TSweepWindow::SaveFileName(const QString& title, const QString& filter, const QString& extension)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Save;
    request.parent = this;
    request.caption = title;
    request.directory = State.DialogFolder;
    // The filter is given as name|pattern pairs and converted for Qt; the dialog opens in
    // State.DialogFolder and gives an empty name when cancelled.
    request.filter = QtFileFilter(filter);
    request.defaultSuffix = extension;
    return ExecuteFileDialog(request);
}

void TSweepWindow::SaveChart1Click()
{
    try {
        // Only the gain chart is saved. An exception from SaveChart is shown as an error instead
        // of leaving the handler.
        SaveChart(ChartGain, {QStringLiteral("Save"), QStringLiteral("FFT|*.qvf"), QStringLiteral("qvf")});
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::Error, mbOK);
    }
}

void TSweepWindow::SaveCsv1Click()
{
    const QString name = SaveFileName(QStringLiteral("Save"), QStringLiteral("CSV|*.csv"), QStringLiteral("csv"));
    if (name.isEmpty())
        return;
    // Written whole or not at all: an older file stays as it was.
    QSaveFile f(name);
    // The conditions short-circuit: there is no write if open fails and no commit if the write
    // fails.
    if (!f.open(QIODevice::WriteOnly) || f.write(SweepCsv(Runner.Points()).toUtf8()) < 0 || !f.commit())
        MessageDlg(Text("The file could not be written:", 824) + QStringLiteral(" ") + name + QStringLiteral("\n")
                       + f.errorString(),
                   TMsgDlgType::Error, mbOK);
}

QImage TSweepWindow::ChartsImage() const
{
    // Sized to the chart column. Each chart's geometry is relative to charts_, so the charts land
    // where they are shown, and gaps stay black.
    QImage image(charts_->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (const TChart* c : {ChartGain, ChartPhase, ChartThd})
        painter.drawImage(c->geometry().topLeft(), c->RenderImage());
    return image;
}

void TSweepWindow::SaveBitmap1Click()
{
    const QString name =
        SaveFileName(QStringLiteral("Save"), QStringLiteral("Bitmap|*.bmp|PNG|*.png"), QStringLiteral("bmp"));
    if (name.isEmpty())
        return;
    QSaveFile f(name);
    // Any name not ending in .png, in any case, is written as BMP.
    const QByteArray format = name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? "png" : "bmp";
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        QImageWriter writer(&f, format);
        ok = writer.write(ChartsImage());
    }
    // As with the CSV, the target file is replaced only when the image was written and the commit
    // succeeds.
    if (!ok || !f.commit())
        MessageDlg(Text("The file could not be written:", 824) + QStringLiteral(" ") + name + QStringLiteral("\n")
                       + f.errorString(),
                   TMsgDlgType::Error, mbOK);
}

void TSweepWindow::Clipboard1Click()
{
    // Copies the same composite of all three charts that SaveBitmap1Click writes.
    QApplication::clipboard()->setImage(ChartsImage());
    MessageDlg(QStringLiteral("Sweep: ") + Text("Copied to clipboard", 204), TMsgDlgType::Information, mbOK);
}

void TSweepWindow::Zoom1Click()
{
    // Zooms all three charts out together.
    for (TChart* c : {ChartGain, ChartPhase, ChartThd})
        ZoomOutChart(c);
}

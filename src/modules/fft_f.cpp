/*
 * Builds the FFT window's menus, grid, charts, toggle buttons, combo boxes and readout labels in
 * the constructor, and connects each control to its handler. Frames come in through TakeFrame,
 * which passes them to ZeigeFFT only when both spectra are present. ZeigeFFT drops frames while
 * Pause is down, runs each channel through its own averager and hands the result to drawSpectra,
 * which fills the series and the readout lines. Any button or unit change goes through
 * SetFFTCHarts, which works out the layout with FFTLayoutFor and applies only the fields that
 * layout sets. The unit marks live in unitChecks_ and are copied onto the three menu items.
 */
#include "fft_f.h"

#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/notices.h"
#include "core/uitext.h"
#include "ui/cursorreadout.h"
#include "ui/formtranslation.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A checkable, text-only button that starts pressed when down is true. Its Ignored horizontal
// policy lets the grid column, not the text, decide its width.
QToolButton* toggleButton(const QString& text, bool down, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(true);
    b->setChecked(down);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return b;
}

// Ids above 100 get translated text and a tag. The unit items pass 0, so they keep their literal
// text and get no tag.
QAction* menuItem(QMenu* menu, const QString& text, int textId)
{
    QAction* a = menu->addAction(textId > 100 ? GetUIText(text, textId) : text);
    if (textId > 100)
        SetTag(a, textId);
    return a;
}

// A cell of the grid whose own wishes do not count: the columns keep their
// shares of the width at any size.
QWidget* gridCell(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return w;
}

} // namespace

Tfftt::Tfftt(TProgramState& state, QWidget* parent)
    : TModuleWindow(state, QStringLiteral("fftt"), parent)
    , stYleft(QStringLiteral("CH1"))
    , stYRight(QStringLiteral("CH2"))
{
    setWindowTitle(QStringLiteral("Module - FFT"));
    SetPlacementFields(
        {&State.tinidata.iFFTleft, &State.tinidata.iFFTtop, &State.tinidata.iFFTWidth, &State.tinidata.iFFTheigth});

    // Menus.
    QMenuBar* bar = menuBar();
    mnFile = bar->addMenu(GetUIText(QStringLiteral("File"), 101));
    SetTag(mnFile, 101);
    Export1 = menuItem(mnFile, QStringLiteral("Save (FFT)"), 201);
    ExportClipboard1 = menuItem(mnFile, QStringLiteral("FFT1 Clipboard"), 202);
    ExportClipboardFFT21 = menuItem(mnFile, QStringLiteral("FFT2 Clipboard "), 203);
    mnFile->addSeparator();
    Quit1 = menuItem(mnFile, QStringLiteral("Close"), 105);
    Zoom1 = bar->addAction(QStringLiteral("ZoomOut"));
    Cursors1 = bar->addAction(GetUIText(QStringLiteral("Cursors"), 664));
    SetTag(Cursors1, 664);
    Cursors1->setObjectName(QStringLiteral("Cursors1"));
    Cursors1->setCheckable(true);
    Cursors1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    mnUnit = bar->addMenu(GetUIText(QStringLiteral("Unit"), 206));
    SetTag(mnUnit, 206);
    mV1 = menuItem(mnUnit, QStringLiteral("mV"), 0);
    dbu = menuItem(mnUnit, QStringLiteral("dBu"), 0);
    dBV = menuItem(mnUnit, QStringLiteral("dBV"), 0);
    for (QAction* a : {mV1, dbu, dBV})
        a->setCheckable(true);
    mV1->setChecked(true);

    // The grid and the readout under it.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 2);
    column->setSpacing(2);
    auto* gridHost = new QWidget(central);
    gridHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    grid_ = new QGridLayout(gridHost);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
    // Every cell has an Ignored size policy, so only these factors split the width: at the initial
    // 640 pixels that is about 274, 274 and 91 pixels.
    grid_->setColumnStretch(0, 429);
    grid_->setColumnStretch(1, 429);
    grid_->setColumnStretch(2, 142);
    grid_->setRowStretch(0, 1);
    grid_->setRowStretch(1, 1);

    ChartFFT = CreateChart(TChartKind::ChartFFT, gridHost);
    ChartFFT2 = CreateChart(TChartKind::ChartFFT2, gridHost);
    for (TChart* c : {ChartFFT, ChartFFT2})
        c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Series1 = ChartFFT->Model().FindSeries(QStringLiteral("Series1"));
    Series2 = ChartFFT->Model().FindSeries(QStringLiteral("Series2"));
    LineSeries1 = ChartFFT2->Model().FindSeries(QStringLiteral("LineSeries1"));
    // ChartFFT2 is placed in the lower row first, and placeChartFFT(true) then lays ChartFFT over
    // both rows, so both charts cover the lower cells until SetFFTCHarts hides or moves one.
    grid_->addWidget(ChartFFT2, 1, 0, 1, 2);
    placeChartFFT(true);

    QWidget* upper = gridCell(gridHost);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setSizeConstraint(QLayout::SetNoConstraint);
    upperLayout->setContentsMargins(4, 4, 4, 4);
    sbFFTCH12InEinemChart = toggleButton(GetUIText(QStringLiteral("Common"), 200), false, upper);
    SetTag(sbFFTCH12InEinemChart, 200);
    upperLayout->addWidget(sbFFTCH12InEinemChart);
    upperLayout->addStretch(1);

    QWidget* lower = gridCell(gridHost);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setSizeConstraint(QLayout::SetNoConstraint);
    lowerLayout->setContentsMargins(4, 4, 4, 4);
    lowerLayout->addStretch(1);
    auto* channels = new QHBoxLayout;
    channels->setSpacing(2);
    sbFFTCh1Active = toggleButton(QStringLiteral("CH1"), true, lower);
    sbFFTCh2Active = toggleButton(QStringLiteral("CH2"), false, lower);
    channels->addWidget(sbFFTCh1Active);
    channels->addWidget(sbFFTCh2Active);
    lowerLayout->addLayout(channels);
    sbPause = toggleButton(QStringLiteral("Pause"), false, lower);
    lowerLayout->addWidget(sbPause);
    cbFFTSize = new QComboBox(lower);
    cbFFTSize->setObjectName(QStringLiteral("cbFFTSize"));
    cbFFTSize->setToolTip(GetUIText(QStringLiteral("Transform size (Live)"), 750));
    for (int size : FFTSizesOffered)
        cbFFTSize->addItem(QString::number(size), size);
    // The default is selected by its item data, not by its position in the list of sizes offered.
    cbFFTSize->setCurrentIndex(cbFFTSize->findData(FFTSizeDefault));
    cbFFTSize->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lowerLayout->addWidget(cbFFTSize);
    cbAverage = new QComboBox(lower);
    cbAverage->setObjectName(QStringLiteral("cbAverage"));
    cbAverage->setToolTip(GetUIText(QStringLiteral("Averaging"), 751));
    // Each item carries the enum as an int; the currentIndexChanged handler converts it back for
    // the averagers.
    cbAverage->addItem(GetUIText(QStringLiteral("Avg. off"), 752), int(TSpectrumAveraging::Off));
    cbAverage->addItem(GetUIText(QStringLiteral("Avg. 4"), 753), int(TSpectrumAveraging::Four));
    cbAverage->addItem(GetUIText(QStringLiteral("Avg. 16"), 754), int(TSpectrumAveraging::Sixteen));
    cbAverage->addItem(GetUIText(QStringLiteral("Avg. exp."), 755), int(TSpectrumAveraging::Exponential));
    cbAverage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lowerLayout->addWidget(cbAverage);
    sbPeakHold = toggleButton(GetUIText(QStringLiteral("Peak hold"), 756), false, lower);
    SetTag(sbPeakHold, 756);
    lowerLayout->addWidget(sbPeakHold);
    grid_->addWidget(upper, 0, 2);
    grid_->addWidget(lower, 1, 2);
    column->addWidget(gridHost, 1);

    for (int ch = 0; ch < 2; ++ch) {
        auto* l = new QLabel(QStringLiteral("CH%1: ---").arg(ch + 1), central);
        l->setObjectName(QStringLiteral("lbReadoutCH%1").arg(ch + 1));
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        l->setContentsMargins(6, 0, 6, 0);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(l);
        lbReadout[std::size_t(ch)] = l;
    }
    // Hidden at start to match the CH2 button, which starts unpressed.
    lbReadout[1]->setVisible(false);
    // The cursors' readouts: the first chart's (CH1, and CH2 when common),
    // then the second's (CH2).
    auto cursorOptions = [this](TChart* chart) {
        TCursorReadoutOptions o;
        o.XKind = TCursorXKind::Frequency;
        const TFFTUnit unit = CheckedUnit();
        o.ValuesInDb = unit == TFFTUnit::dBu || unit == TFFTUnit::dBV;
        auto unitText = [this, unit](int ch) {
            if (unit == TFFTUnit::dBu)
                return QStringLiteral("dBu");
            if (unit == TFFTUnit::dBV)
                return QStringLiteral("dBV");
            return ChannelUnitText ? ChannelUnitText(ch) : QString();
        };
        const TChartModel& m = chart->Model();
        for (int i = 0; i < m.SeriesCount(); ++i) {
            const TChartSeries* s = &m.Series(i);
            if (s == Series1)
                o.Channels.push_back({i, QStringLiteral("CH1"), unitText(0)});
            else if (s == Series2 || s == LineSeries1)
                o.Channels.push_back({i, QStringLiteral("CH2"), unitText(1)});
        }
        return o;
    };
    for (int i = 0; i < 2; ++i) {
        TChart* chart = i == 0 ? ChartFFT : ChartFFT2;
        chart->SetCursorXName(QStringLiteral("f"));
        // The label receives a callback rather than fixed options, so it re-reads the chart's
        // series and the checked unit whenever it asks.
        auto* l = new TCursorReadoutLabel(
            chart, [chart, cursorOptions] { return cursorOptions(chart); }, central);
        l->setObjectName(QStringLiteral("lbCursorsFFT%1").arg(i + 1));
        l->setContentsMargins(6, 0, 6, 0);
        column->addWidget(l);
        lbCursors[std::size_t(i)] = l;
    }
    lbFFTSize = new QLabel(FFTSizeText(0, 0), central);
    lbFFTSize->setObjectName(QStringLiteral("lbFFTSize"));
    lbFFTSize->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lbFFTSize->setContentsMargins(6, 0, 6, 0);
    column->addWidget(lbFFTSize);
    setCentralWidget(central);

    connect(Export1, &QAction::triggered, this, [this] { Export1Click(); });
    connect(ExportClipboard1, &QAction::triggered, this, [this] { ExportClipboard1Click(); });
    connect(ExportClipboardFFT21, &QAction::triggered, this, [this] { ExportClipboardFFT21Click(); });
    connect(Quit1, &QAction::triggered, this, [this] { Quit1Click(); });
    connect(Zoom1, &QAction::triggered, this, [this] { Zoom1Click(); });
    // One toggle shows or hides the cursors on both charts together.
    connect(Cursors1, &QAction::toggled, this, [this](bool on) {
        ChartFFT->SetCursorsVisible(on);
        ChartFFT2->SetCursorsVisible(on);
    });
    connect(mV1, &QAction::triggered, this, [this] { mV1Click(); });
    connect(dbu, &QAction::triggered, this, [this] { dbuClick(); });
    connect(dBV, &QAction::triggered, this, [this] { dBVClick(); });
    connect(sbFFTCh1Active, &QToolButton::clicked, this, [this] { sbFFTCh1ActiveClick(); });
    connect(sbFFTCh2Active, &QToolButton::clicked, this, [this] { sbFFTCh2ActiveClick(); });
    connect(sbFFTCH12InEinemChart, &QToolButton::clicked, this, [this] { sbFFTCH12InEinemChartClick(); });
    // Both channels always share the same averaging mode and the same peak-hold state.
    connect(cbAverage, &QComboBox::currentIndexChanged, this, [this] {
        for (TSpectrumAverager& a : averagers_)
            a.SetMode(TSpectrumAveraging(cbAverage->currentData().toInt()));
    });
    connect(sbPeakHold, &QToolButton::toggled, this, [this](bool on) {
        for (TSpectrumAverager& a : averagers_)
            a.SetPeakHold(on);
    });

    SetMinimumSizeRule(MinimumWidth, MinimumHeight);
    resize(640, 440);
}

Tfftt::~Tfftt() = default;

// The chart is removed before being added again so it does not hold two grid positions. The flag
// kept here is what ChartFFTSpansBothRows returns.
void Tfftt::placeChartFFT(bool bothRows)
{
    grid_->removeWidget(ChartFFT);
    grid_->addWidget(ChartFFT, 0, 0, bothRows ? 2 : 1, 2);
    chartFFTBothRows_ = bothRows;
}

TFFTUnit Tfftt::CheckedUnit() const
{
    return FFTUnitFromChecks({mV1->isChecked(), dbu->isChecked(), dBV->isChecked()});
}

// ------------------------------------------------------------- drawing

void Tfftt::fillSeries(TChartSeries& series, const TFloatArray& values, std::int32_t size, float df, TFFTUnit unit)
{
    // The point count is the spectrum's length capped at size, and never below 0. For example,
    // 8192 values with size 4096 give 4096 points; a negative size gives none. Point k lies at k *
    // df.
    const int n = int(std::clamp<std::int64_t>(std::int64_t(values.size()), 0, std::max<std::int32_t>(size, 0)));
    series.Clear();
    series.Reserve(n);
    const double step = df;
    for (int k = 0; k < n; ++k)
        series.AddXY(double(k) * step, FFTDisplayValue(values[std::size_t(k)], unit));
}

void Tfftt::showReadout(int channel, TFFTUnit unit)
{
    const QString unitText = ChannelUnitText ? ChannelUnitText(channel) : QString();
    lbReadout[std::size_t(channel)]->setText(FFTReadoutText(channel, readings_[std::size_t(channel)], unit, unitText));
}

void Tfftt::ZeigeFFT(const TFloatArray& ch1, const TFloatArray& ch2, float siSamplerate,
                     std::int32_t ScopeSignalBufferSize)
{
    // A paused frame returns before averaging, so the averagers take in nothing while Pause is
    // down.
    if (sbPause->isChecked())
        return;
    // Averaged (and held) as chosen; each channel on its own.
    const TFloatArray& shown1 = averagers_[0].Add(ch1);
    const TFloatArray& shown2 = averagers_[1].Add(ch2);
    drawSpectra(shown1, shown2, siSamplerate, ScopeSignalBufferSize);
}

void Tfftt::drawSpectra(const TFloatArray& ch1, const TFloatArray& ch2, float siSamplerate,
                        std::int32_t ScopeSignalBufferSize)
{
    const float df = FFTFrequencyStep(siSamplerate, ScopeSignalBufferSize);
    const TFFTUnit unit = CheckedUnit();
    const bool ch1Down = sbFFTCh1Active->isChecked();
    const bool ch2Down = sbFFTCh2Active->isChecked();

    // An unpressed channel's series is only deactivated; its old points stay until the next fill
    // clears them.
    if (ch1Down)
        fillSeries(*Series1, ch1, ScopeSignalBufferSize, df, unit);
    else
        Series1->SetActive(false);

    // FFTCh2InFirstChart picks whether CH2 goes to Series2 in ChartFFT or to LineSeries1 in
    // ChartFFT2, based on CH1 and the Common button.
    TChartSeries& target = FFTCh2InFirstChart(ch1Down, sbFFTCH12InEinemChart->isChecked()) ? *Series2 : *LineSeries1;
    if (ch2Down)
        fillSeries(target, ch2, ScopeSignalBufferSize, df, unit);
    else
        target.SetActive(false);

    lbFFTSize->setText(FFTSizeText(ScopeSignalBufferSize, df));

    // The readout of each drawn channel, from the same spectra.
    const std::array<const TFloatArray*, 2> spectra = {&ch1, &ch2};
    const std::array<bool, 2> drawn = {ch1Down, ch2Down};
    // Readings use the same capped length as the drawing. A channel that is not drawn keeps its
    // last reading, which Reading still returns.
    for (int ch = 0; ch < 2; ++ch) {
        lbReadout[std::size_t(ch)]->setVisible(drawn[std::size_t(ch)]);
        if (!drawn[std::size_t(ch)])
            continue;
        const TFloatArray& s = *spectra[std::size_t(ch)];
        const auto n = std::int32_t(
            std::clamp<std::int64_t>(std::int64_t(s.size()), 0, std::max<std::int32_t>(ScopeSignalBufferSize, 0)));
        readings_[std::size_t(ch)] = ReadSpectrum(s.data(), n, df);
        showReadout(ch, unit);
    }
}

// Every field of the layout is optional, and only the fields that are set change a control. The
// Common button itself may be re-set or hidden by the result.
void Tfftt::SetFFTCHarts()
{
    TFFTButtons b;
    b.ch1 = sbFFTCh1Active->isChecked();
    b.ch2 = sbFFTCh2Active->isChecked();
    b.common = sbFFTCH12InEinemChart->isChecked();
    b.unit = CheckedUnit();
    b.stYleft = stYleft;
    b.stYRight = stYRight;
    const TFFTLayout l = FFTLayoutFor(b);

    sbFFTCH12InEinemChart->setChecked(l.commonDown);
    sbFFTCH12InEinemChart->setVisible(l.commonVisible);
    if (l.chartFFTBothRows)
        placeChartFFT(*l.chartFFTBothRows);
    if (l.chartFFT2Visible)
        ChartFFT2->setVisible(*l.chartFFT2Visible);
    if (l.series1Active)
        Series1->SetActive(*l.series1Active);
    if (l.series2Active)
        Series2->SetActive(*l.series2Active);
    if (l.lineSeries1Active)
        LineSeries1->SetActive(*l.lineSeries1Active);
    if (l.chartFFTTitle)
        ChartFFT->LeftAxis().SetTitle(*l.chartFFTTitle);
    if (l.chartFFT2Title)
        ChartFFT2->LeftAxis().SetTitle(*l.chartFFT2Title);
    // A channel's readout shows while the channel is drawn.
    lbReadout[0]->setVisible(b.ch1);
    lbReadout[1]->setVisible(b.ch2);
}

// ------------------------------------------------------------- opening

void Tfftt::acFFTExecute()
{
    // 1. The spectra need the longest timebase.
    if (SetLongestTimebase)
        SetLongestTimebase();
    // Lets the event loop handle pending events, including any the timebase change posted, before
    // the main view is read.
    QCoreApplication::processEvents();
    // 2. Look and language.
    TranslateForm(this);
    if (ApplyWindowStyle)
        ApplyWindowStyle(this);
    // 3., 4. Titles and channels as the scope shows them.
    const TFFTMainView view = ReadMainView ? ReadMainView() : TFFTMainView{};
    // The mV titles get " RMS" appended, so "CH1" becomes "CH1 RMS".
    stYleft = view.leftAxisTitle + QStringLiteral(" RMS");
    stYRight = view.rightAxisTitle + QStringLiteral(" RMS");
    sbFFTCh1Active->setChecked(view.ch1On);
    sbFFTCh2Active->setChecked(view.ch2On);
    // 5.
    SetFFTCHarts();
    // 6.
    RestorePlacement();
    show();
    raise();
    activateWindow();
}

// ------------------------------------------------------------- commands

QString Tfftt::SecondChartFileName(const QString& chosen)
{
    // completeBaseName drops only the last suffix, so "a.b.qvf" gives "a.b_2.qvf" in the same
    // folder.
    const QFileInfo fi(chosen);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral("_2.qvf"));
}

void Tfftt::Export1Click()
{
    // SaveChart returns an empty name when the user cancels, and then no second file is written.
    // The CH2 file's name comes from the name just chosen, via LastSaveName.
    const QString written =
        SaveChart(ChartFFT, {QStringLiteral("Save"), QStringLiteral("FFT|*.qvf"), QStringLiteral("qvf")});
    if (written.isEmpty())
        return;
    // The separate CH2 chart goes beside it while it shows.
    if (!ChartFFT2->isHidden())
        SaveChartFile(ChartFFT2->Model(), SecondChartFileName(LastSaveName()));
}

void Tfftt::ExportClipboard1Click()
{
    CopyChart(ChartFFT, QStringLiteral("CH1 FFT: ") + GetUIText(QStringLiteral("Copied to clipboard"), 204));
}

void Tfftt::ExportClipboardFFT21Click()
{
    // isHidden tests the chart's own hidden flag, which SetFFTCHarts sets, so the check works even
    // while the window itself is not visible.
    if (ChartFFT2->isHidden()) {
        MessageDlg(GetUIText(QStringLiteral("No data to copy"), 205), TMsgDlgType::Information, mbOK);
        return;
    }
    CopyChart(ChartFFT2, QStringLiteral("CH2 FFT: ") + GetUIText(QStringLiteral("Copied to clipboard"), 204));
}

void Tfftt::Quit1Click()
{
    close();
}

void Tfftt::Zoom1Click()
{
    ZoomOutChart(ChartFFT);
    ZoomOutChart(ChartFFT2);
}

// FFTUnitChecksAfterChoice computes the new marks, and all three items are set from them,
// overriding the mark Qt flips on the clicked item. dBu and dBV fix both left axes to -140..0,
// while mV returns them to automatic scaling. The layout is recomputed last.
void Tfftt::chooseUnit(TFFTUnit unit)
{
    unitChecks_ = FFTUnitChecksAfterChoice(unitChecks_, unit);
    mV1->setChecked(unitChecks_[0]);
    dbu->setChecked(unitChecks_[1]);
    dBV->setChecked(unitChecks_[2]);
    for (TChart* c : {ChartFFT, ChartFFT2}) {
        TChartAxis& axis = c->LeftAxis();
        if (unit == TFFTUnit::mV) {
            axis.SetAutomatic(true);
        } else {
            axis.SetAutomatic(false);
            axis.SetMinMax(-140, 0);
        }
    }
    SetFFTCHarts();
}

void Tfftt::mV1Click()
{
    chooseUnit(TFFTUnit::mV);
}

void Tfftt::dbuClick()
{
    chooseUnit(TFFTUnit::dBu);
}

void Tfftt::dBVClick()
{
    chooseUnit(TFFTUnit::dBV);
}

// The button handlers only redo the layout; new spectra appear with the next frame.
void Tfftt::sbFFTCh1ActiveClick()
{
    SetFFTCHarts();
}

void Tfftt::sbFFTCh2ActiveClick()
{
    SetFFTCHarts();
}

void Tfftt::sbFFTCH12InEinemChartClick()
{
    SetFFTCHarts();
}

// ------------------------------------------------------------- frames

bool Tfftt::WantsFrames() const
{
    // Hiding the window stops the frames, because the frame sink is only asked while the window is
    // visible.
    return isVisible();
}

int Tfftt::SpectrumSizeWanted() const
{
    // The size comes from the selected item's data. When no item is selected, toInt on the invalid
    // data gives 0.
    return cbFFTSize->currentData().toInt();
}

void Tfftt::TakeFrame(const TFrame& frame)
{
    // A frame lacking either channel's spectrum is skipped entirely, so the two channels always
    // come from the same frame.
    if (!frame.Spectrum[0] || !frame.Spectrum[1])
        return;
    ZeigeFFT(*frame.Spectrum[0], *frame.Spectrum[1], frame.SampleRate, frame.SpectrumSize);
}

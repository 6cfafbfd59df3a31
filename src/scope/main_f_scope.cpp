// The scope part of the main window: chart, timebase, trigger, channel
// columns, units and calibration, and the per-capture processing.

#include "main_f.h"

#include "analysis/Oversampling.h"
#include "analysis/audio_basics.h"
#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/localenum.h"
#include "core/notices.h"
#include "core/rounding.h"
#include "core/uitext.h"
#include "scope/timebase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QToolButton* speedButton(const QString& text, QWidget* parent, bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(checkable);
    b->setAutoRaise(false);
    return b;
}

// A vertical track bar whose minimum is at the top.
QSlider* verticalBar(QWidget* parent, int minimum, int maximum, int position)
{
    auto* s = new QSlider(Qt::Vertical, parent);
    s->setInvertedAppearance(true);
    s->setInvertedControls(true);
    s->setRange(minimum, maximum);
    s->setValue(position);
    s->setPageStep(10);
    return s;
}

// Numbers of the status line: fixed point in the user's locale; a value that
// is not a number shows as "---".
QString readoutNumber(float value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("---");
    return FormatLocaleNumber(double(value), decimals);
}

} // namespace

void TFMAnalyzer::CreateScopeControls()
{
    // The chart.
    AnalyserChart = CreateChart(TChartKind::AnalyserChart, this);

    // Timebase row.
    lbTime = new QLabel(QStringLiteral("Time"), this);
    SetTag(lbTime, 120);
    cbTimeBase = new QComboBox(this);
    cbTimeBase->setObjectName(QStringLiteral("cbTimeBase"));
    for (const char* item : TimebaseItems)
        cbTimeBase->addItem(QString::fromLatin1(item));
    cbTimeBase->setCurrentIndex(0);
    sbAutoXAchse = speedButton(QStringLiteral("Auto"), this);
    tbTimeBase = new QSlider(Qt::Horizontal, this);
    tbTimeBase->setObjectName(QStringLiteral("tbTimeBase"));
    tbTimeBase->setRange(0, TimebaseCount - 1);
    tbTimeBase->setPageStep(1);
    tbTimeBase->setTickPosition(QSlider::TicksBelow);
    tbTimeBase->setValue(0);

    // Trigger column.
    lbTrigger = new QLabel(QStringLiteral("Trigger"), this);
    tbTriggerLEvel = verticalBar(this, -100, 100, -10);
    tbTriggerLEvel->setObjectName(QStringLiteral("tbTriggerLEvel"));
    sbTriggerPlus = speedButton(QStringLiteral("+"), this, true);
    sbTriggerMinus = speedButton(QStringLiteral("-"), this, true);
    sbTriggerAutoSetLevel = speedButton(QStringLiteral("Auto"), this);
    paTriggerOk = new QLabel(this);
    paTriggerOk->setFrameShape(QFrame::Panel);
    paTriggerOk->setFrameShadow(QFrame::Sunken);
    paTriggerOk->setMinimumHeight(20);
    SetPanelColour(paTriggerOk, LevelRed);

    // Channel columns: on button, input name, offset bar, unit box, range
    // list, calibration field, "0" and "=", trigger button.
    auto makeChannel = [this](int ch, QLabel* input, QFrame*& pa, QToolButton*& on, QSlider*& offset,
                              QComboBox*& unit, QListWidget*& ranges, QLineEdit*& cal,
                              QToolButton*& zero, QToolButton*& calc, QToolButton*& trig) {
        pa = new QFrame(this);
        pa->setFrameShape(QFrame::StyledPanel);
        on = speedButton(QStringLiteral("CH%1").arg(ch + 1), pa, true);
        on->setChecked(true);
        offset = verticalBar(pa, -100, 100, ch == 0 ? -30 : 30);
        unit = new QComboBox(pa);
        unit->addItems({QStringLiteral("%Fs"), QStringLiteral("mVac")});
        unit->setCurrentIndex(0);
        ranges = new QListWidget(pa);
        ranges->setViewMode(QListView::ListMode);
        ranges->setSelectionMode(QAbstractItemView::SingleSelection);
        ranges->setFlow(QListView::TopToBottom);
        ranges->setWrapping(true);
        ranges->setFixedHeight(3 * ranges->fontMetrics().height() + 10);
        ranges->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ranges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        SetTag(ranges, 1);
        cal = new QLineEdit(pa);
        cal->setToolTip(QStringLiteral("Calibration voltage (mV RMS)"));
        zero = speedButton(QStringLiteral("0"), pa);
        calc = speedButton(QStringLiteral("="), pa);
        trig = speedButton(QStringLiteral("Trigger"), pa, true);
        for (QToolButton* b : {on, trig, zero, calc})
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

        auto* grid = new QGridLayout(pa);
        grid->setContentsMargins(2, 2, 2, 2);
        grid->setSpacing(2);
        grid->addWidget(offset, 0, 0, 8, 1, Qt::AlignHCenter);
        grid->addWidget(on, 0, 1);
        grid->addWidget(input, 1, 1);
        grid->addWidget(unit, 2, 1);
        grid->addWidget(ranges, 3, 1);
        grid->addWidget(cal, 4, 1);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(2);
        buttons->addWidget(zero);
        buttons->addWidget(calc);
        grid->addLayout(buttons, 5, 1);
        grid->addWidget(trig, 6, 1);
        grid->setRowStretch(7, 1);
    };
    makeChannel(0, lbCH1AudioInterfaceEingang, paCH1, buX1On, trX1Offset, cbX1Unit, lvX1, edKalYmVCH1,
                sbX1NullOffset, sbCalculatemVCH1, BBTriggerCH1);
    makeChannel(1, lbCH2AudioInterfaceEingang, paCH2, buX2On, trX2Offset, cbX2Unit, lvX2, edKalYmVCH2,
                sbX2NullOffset, sbCalculatemVCH2, BBTriggerCH2);

    // Math menu and zoom.
    mnMath = new QMenu(QStringLiteral("Math"), this);
    mnMath->setObjectName(QStringLiteral("Math1"));
    CH1MCH2 = mnMath->addAction(QStringLiteral("CH1-CH2"));
    CH2MCH1 = mnMath->addAction(QStringLiteral("CH2-CH1"));
    CH1PCH2 = mnMath->addAction(QStringLiteral("CH1+CH2"));
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        a->setCheckable(true);
    mnMath->addSeparator();
    Clear1 = mnMath->addAction(QStringLiteral("Reset"));
    SetTag(Clear1, 107);
    ZoomOut = new QAction(QStringLiteral("ZoomOut"), this);
    ZoomOut->setObjectName(QStringLiteral("ZoomOut"));
    ZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));

    // Status bar: "Ok", two empty panels, the hidden "Frequenz", CH1, CH2.
    const int widths[6] = {90, 60, 60, 0, 300, 300};
    const char* texts[6] = {"Ok", "", "", "Frequenz", "CH1", "CH2"};
    for (int i = 0; i < 6; ++i) {
        StatusPanel[i] = new QLabel(QString::fromLatin1(texts[i]), statusBar());
        StatusPanel[i]->setFixedWidth(widths[i]);
        StatusPanel[i]->setVisible(widths[i] > 0);
        statusBar()->addWidget(StatusPanel[i]);
    }
    SetTag(statusBar(), 124);

    // Centre: the chart above the timebase row.
    auto* centre = new QWidget;
    auto* centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(2);
    centreColumn->addWidget(AnalyserChart, 1);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(lbTime);
    timeRow->addWidget(cbTimeBase);
    timeRow->addWidget(sbAutoXAchse);
    timeRow->addWidget(tbTimeBase, 1);
    centreColumn->addLayout(timeRow);
    layScopeArea->insertWidget(0, centre, 1);

    // Trigger column right of the chart.
    auto* trigger = new QWidget;
    trigger->setFixedWidth(48);
    auto* triggerColumn = new QVBoxLayout(trigger);
    triggerColumn->setContentsMargins(0, 0, 0, 0);
    triggerColumn->setSpacing(2);
    triggerColumn->addWidget(lbTrigger, 0, Qt::AlignHCenter);
    triggerColumn->addWidget(tbTriggerLEvel, 1, Qt::AlignHCenter);
    auto* slopes = new QHBoxLayout;
    slopes->setSpacing(0);
    slopes->addWidget(sbTriggerPlus);
    slopes->addWidget(sbTriggerMinus);
    triggerColumn->addLayout(slopes);
    triggerColumn->addWidget(sbTriggerAutoSetLevel);
    triggerColumn->addWidget(paTriggerOk);
    for (QToolButton* b : {sbTriggerPlus, sbTriggerMinus})
        b->setFixedWidth(24);
    sbTriggerAutoSetLevel->setFixedWidth(48);
    layScopeArea->insertWidget(1, trigger);

    // The channel columns fill the right column above the Hi-Res box.
    if (QLayoutItem* first = layRightColumn->itemAt(0); first && first->spacerItem())
        delete layRightColumn->takeAt(0);
    auto* channels = new QHBoxLayout;
    channels->setSpacing(0);
    channels->addWidget(paCH1);
    channels->addWidget(paCH2);
    layRightColumn->insertLayout(0, channels, 1);

    // Handlers.
    connect(tbTimeBase, &QSlider::valueChanged, this, [this] { tbTimeBaseChange(); });
    connect(cbTimeBase, &QComboBox::currentIndexChanged, this, [this] { cbTimeBaseChange(); });
    connect(sbAutoXAchse, &QToolButton::clicked, this, [this] { sbAutoXAchseClick(); });
    connect(sbTriggerPlus, &QToolButton::clicked, this, [this] { sbTriggerPlusClick(sbTriggerPlus); });
    connect(sbTriggerMinus, &QToolButton::clicked, this, [this] { sbTriggerPlusClick(sbTriggerMinus); });
    connect(BBTriggerCH1, &QToolButton::clicked, this, [this] { BBTriggerCH1Click(); });
    connect(BBTriggerCH2, &QToolButton::clicked, this, [this] { BBTriggerCH2Click(); });
    connect(sbTriggerAutoSetLevel, &QToolButton::clicked, this, [this] { sbTriggerAutoSetLevelClick(); });
    connect(buX1On, &QToolButton::clicked, this, [this] { buX1OnClick(); });
    connect(buX2On, &QToolButton::clicked, this, [this] { buX2OnClick(); });
    connect(trX1Offset, &QSlider::valueChanged, this, [this] { trX1OffsetChange(); });
    connect(trX2Offset, &QSlider::valueChanged, this, [this] { trX2OffsetChange(); });
    connect(sbX1NullOffset, &QToolButton::clicked, this, [this] { sbX1NullOffsetClick(sbX1NullOffset); });
    connect(sbX2NullOffset, &QToolButton::clicked, this, [this] { sbX1NullOffsetClick(sbX2NullOffset); });
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        connect(a, &QAction::triggered, this, [this, a] { CH1PCH2Click(a); });
    connect(Clear1, &QAction::triggered, this, [this] { Clear1Click(); });
    connect(cbOversamplingMode, &QCheckBox::toggled, this, [this] { cbOversamplingModeClick(); });
    connect(ZoomOut, &QAction::triggered, this, [this] { ZoomOutExecute(); });
    connect(cbX1Unit, &QComboBox::currentIndexChanged, this, [this] { cbX1UnitChange(cbX1Unit); });
    connect(cbX2Unit, &QComboBox::currentIndexChanged, this, [this] { cbX1UnitChange(cbX2Unit); });
    connect(lvX1, &QListWidget::itemClicked, this, [this] { lvX1Click(lvX1); });
    connect(lvX2, &QListWidget::itemClicked, this, [this] { lvX1Click(lvX2); });
    connect(sbCalculatemVCH1, &QToolButton::clicked, this, [this] { sbCalculatemVCH1Click(sbCalculatemVCH1); });
    connect(sbCalculatemVCH2, &QToolButton::clicked, this, [this] { sbCalculatemVCH1Click(sbCalculatemVCH2); });
}

QString TFMAnalyzer::StatusText(int panel) const
{
    return StatusPanel[panel]->text();
}

// ---------------------------------------------------------------- timebase

float TFMAnalyzer::ScreenSeconds()
{
    const TimebaseEntry e = TimebaseFor(cbTimeBase->currentIndex());
    AnalyserChart->BottomAxis().SetIncrement(e.axisIncrement);
    return e.screenSeconds;
}

void TFMAnalyzer::tbTimeBaseChange()
{
    if (MainWindowActivated && FFTVisible())
        MessageDlg(GetUIText(QStringLiteral("FFT needs for proper work 10ms time base!"), 143),
                   TMsgDlgType::Warning, mbOK);
    cbTimeBase->setCurrentIndex(tbTimeBase->value());
    TimerParameter->start();
}

void TFMAnalyzer::cbTimeBaseChange()
{
    TimerParameter->start();
}

void TFMAnalyzer::sbAutoXAchseClick()
{
    const auto step = AutoTimebaseStep(ChannelReadout[0].sifr);
    if (!step)
        return;
    tbTimeBase->setValue(*step);
    trX1Offset->setValue(-trX1Offset->maximum() / 3);
    trX2Offset->setValue(trX2Offset->maximum() / 3);
}

// ----------------------------------------------------------------- trigger

void TFMAnalyzer::sbTriggerPlusClick(QObject* sender)
{
    // The two slope buttons form a group: at most one down, both may be up.
    if (sender == sbTriggerPlus && sbTriggerPlus->isChecked())
        sbTriggerMinus->setChecked(false);
    if (sender == sbTriggerMinus && sbTriggerMinus->isChecked())
        sbTriggerPlus->setChecked(false);

    const bool slope = sbTriggerPlus->isChecked() || sbTriggerMinus->isChecked();
    if (!slope) {
        BBTriggerCH1->setChecked(false);
        BBTriggerCH2->setChecked(false);
    } else if (!BBTriggerCH1->isChecked() && !BBTriggerCH2->isChecked()) {
        BBTriggerCH1->setChecked(true);
    }
}

void TFMAnalyzer::BBTriggerClick(int channel)
{
    {
        // The box's handler runs once, below.
        const QSignalBlocker block(CHannelbox);
        CHannelbox->setCurrentIndex(channel);
    }
    (channel == 0 ? BBTriggerCH2 : BBTriggerCH1)->setChecked(false);
    CHannelboxChange();
    AnalyserChart->Series(1).SetVertAxis(channel == 0 ? TVertAxis::Left : TVertAxis::Right);
    lvX1Click(channel == 0 ? lvX1 : lvX2);
    const bool trigger = BBTriggerCH1->isChecked() || BBTriggerCH2->isChecked();
    const bool slope = sbTriggerPlus->isChecked() || sbTriggerMinus->isChecked();
    if (!trigger) {
        sbTriggerPlus->setChecked(false);
        sbTriggerMinus->setChecked(false);
    } else if (!slope) {
        sbTriggerPlus->setChecked(true);
    }
}

void TFMAnalyzer::BBTriggerCH1Click() { BBTriggerClick(0); }
void TFMAnalyzer::BBTriggerCH2Click() { BBTriggerClick(1); }

void TFMAnalyzer::sbTriggerAutoSetLevelClick()
{
    int channel = -1;
    if (ChannelReadout[0].siRMS > 1)
        channel = 0;
    else if (ChannelReadout[1].siRMS > 1)
        channel = 1;
    if (channel < 0)
        return;
    tbTriggerLEvel->setValue(1);
    sbTriggerPlus->setChecked(true);
    sbTriggerMinus->setChecked(false);
    BBTriggerClick(channel);
}

// ---------------------------------------------------------------- channels

void TFMAnalyzer::buX1OnClick()
{
    if (SelectedMath() != MathTrace::None)
        return;
    AnalyserChart->LeftAxis().SetVisible(buX1On->isChecked());
}

void TFMAnalyzer::buX2OnClick()
{
    AnalyserChart->RightAxis().SetVisible(buX2On->isChecked());
}

void TFMAnalyzer::trX1OffsetChange() { tinidata.itrCH1Offset = trX1Offset->value(); }
void TFMAnalyzer::trX2OffsetChange() { tinidata.itrCH2Offset = trX2Offset->value(); }

void TFMAnalyzer::sbX1NullOffsetClick(QObject* sender)
{
    (sender == sbX1NullOffset ? trX1Offset : trX2Offset)->setValue(0);
}

void TFMAnalyzer::CH1PCH2Click(QObject* sender)
{
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        a->setChecked(a == sender);
}

void TFMAnalyzer::Clear1Click()
{
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        a->setChecked(false);
}

MathTrace TFMAnalyzer::SelectedMath() const
{
    if (CH1MCH2->isChecked())
        return MathTrace::Ch1MinusCh2;
    if (CH2MCH1->isChecked())
        return MathTrace::Ch2MinusCh1;
    if (CH1PCH2->isChecked())
        return MathTrace::Ch1PlusCh2;
    return MathTrace::None;
}

void TFMAnalyzer::cbOversamplingModeClick()
{
    if (cbOversamplingMode->isChecked()) {
        const bool ch1 = CHannelbox->currentIndex() == 0;
        buX1On->setChecked(ch1);
        buX2On->setChecked(!ch1);
    } else {
        buX1On->setChecked(true);
        buX2On->setChecked(true);
    }
    const bool timebase = !cbOversamplingMode->isChecked();
    cbTimeBase->setVisible(timebase);
    tbTimeBase->setVisible(timebase);
}

void TFMAnalyzer::ZoomOutExecute()
{
    AnalyserChart->UndoZoom();
}

// ------------------------------------------------------------------- units

float TFMAnalyzer::ApplyUnitScale(int UnitIndex, std::uint8_t Channel)
{
    return ::ApplyUnitScale(ChannelReadout[Channel == 0 ? 0 : 1], UnitIndex);
}

void TFMAnalyzer::FillRangeList(QListWidget* list, float FullScale)
{
    const auto steps = RangeSteps(FullScale);
    if (!steps) {
        MessageDlg(GetUIText(QStringLiteral("Calibration data CH1/CH2 invalid! Can not set y scale."), 136),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    list->clear();
    for (long long s : *steps)
        list->addItem(FormatLocaleInteger(s));
}

void TFMAnalyzer::cbX1UnitChange(QObject* sender)
{
    const bool ch1 = sender == cbX1Unit;
    QComboBox* unit = ch1 ? cbX1Unit : cbX2Unit;
    const float fullScale = ApplyUnitScale(unit->currentIndex(), ch1 ? 0 : 1);
    FillRangeList(ch1 ? lvX1 : lvX2, fullScale);
    (ch1 ? AnalyserChart->LeftAxis() : AnalyserChart->RightAxis())
        .SetTitle(QStringLiteral("CH%1 (%2)").arg(ch1 ? 1 : 2).arg(unit->currentText()));
    for (QListWidget* list : {lvX1, lvX2}) {
        if (Tag(list) >= 0 && Tag(list) < list->count())
            list->setCurrentRow(Tag(list));
        lvX1Click(list);
    }
}

void TFMAnalyzer::lvX1Click(QObject* sender)
{
    const bool ch1 = sender == lvX1;
    QListWidget* list = ch1 ? lvX1 : lvX2;
    QListWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    const auto v = ParseLocaleNumber(item->text());
    if (!v)
        return;
    TChartAxis& axis = ch1 ? AnalyserChart->LeftAxis() : AnalyserChart->RightAxis();
    axis.SetMinMax(-*v, *v);
    axis.SetIncrement(std::abs(*v) / 20);
    axis.SetTitle(QStringLiteral("CH%1 (%2)").arg(ch1 ? 1 : 2).arg((ch1 ? cbX1Unit : cbX2Unit)->currentText()));

    auto barRange = [](QSlider* bar, const TChartAxis& a) {
        bar->setMinimum(int(RoundHalfEven(a.Minimum())) * 10);
        bar->setMaximum(int(RoundHalfEven(a.Maximum())) * 10);
    };
    const TChartAxis& left = AnalyserChart->LeftAxis();
    const TChartAxis& right = AnalyserChart->RightAxis();
    barRange(tbTriggerLEvel, BBTriggerCH1->isChecked() ? left : right);
    barRange(trX1Offset, left);
    trX1Offset->setValue(-trX1Offset->maximum() / 3);
    barRange(trX2Offset, right);
    trX2Offset->setValue(trX2Offset->maximum() / 3);
    tbTriggerLEvel->setValue(tinidata.iTriggerOffset);
}

void TFMAnalyzer::sbCalculatemVCH1Click(QObject* sender)
{
    const bool ch1 = sender == sbCalculatemVCH1;
    const QString P = ch1 ? QStringLiteral("CH1: ") : QStringLiteral("CH2: ");
    TmVCalData& rec = ChannelReadout[ch1 ? 0 : 1];
    if ((ch1 ? cbX1Unit : cbX2Unit)->currentIndex() > 0) {
        MessageDlg(P + GetUIText(QStringLiteral("Select first unit \"Fs\" to calibrate!"), 137),
                   ch1 ? TMsgDlgType::Warning : TMsgDlgType::Error, mbOK);
        return;
    }
    QLineEdit* edit = ch1 ? edKalYmVCH1 : edKalYmVCH2;
    const auto V = ParseLocaleNumber(edit->text());
    if (!V) {
        MessageDlg(ch1 ? GetUIText(QStringLiteral("CH1: Voltage input format wrong!"), 138)
                       : QStringLiteral("CH2: Voltage format wrong!"),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    if (!(rec.siPeak > 0)) {
        MessageDlg(P + GetUIText(QStringLiteral("No measurement data to calibrate! Start first a scope view of the calibration signal"), 139),
                   TMsgDlgType::Warning, mbCancel);
        return;
    }
    rec.siKalmVMaxY = CalibratedFullScale(rec.siPeak, *V);
    rec.stKalmVWert = edit->text();
    MessageDlg(P + GetUIText(QStringLiteral("Calibration done"), 140), TMsgDlgType::Information, mbOK);
}

// ---------------------------------------------------------- per capture

void TFMAnalyzer::ProcessCapture()
{
    // Heartbeat: 1 .. 100, 0, 1 .. once per capture.
    if (++HeartbeatCounter > 100)
        HeartbeatCounter = 0;
    ProgressBar1->setValue(HeartbeatCounter);

    TFloatArray& ch1 = Capture.InputCapture[0].ArrInputSingleChannel;
    TFloatArray& ch2 = Capture.InputCapture[1].ArrInputSingleChannel;
    const double rate = asiohost->SampleRate();

    // Scale the capture to display units in place.
    const std::size_t L = Capture.CaptureLength(asiohost->BufferSize());
    const float f1 = 100.0f * ChannelReadout[0].siYChartfaktor;
    const float f2 = 100.0f * ChannelReadout[1].siYChartfaktor;
    for (std::size_t i = 0; i < L && i < ch1.size(); ++i)
        ch1[i] *= f1;
    for (std::size_t i = 0; i < L && i < ch2.size(); ++i)
        ch2[i] *= f2;

    // Working copies of the whole vectors.
    auto& S = Capture.ScopeSignal;
    S[0].assign(ch1.begin(), ch1.end());
    S[1].assign(ch2.begin(), ch2.end());
    S[1].resize(ch1.size(), 0.0f);

    // Frequencies and spectra.
    const int fftSize = FftSizeFor(ScreenSeconds());
    TFloatArray spectrum[2];
    for (int ch = 0; ch < 2; ++ch) {
        try {
            ChannelReadout[ch].sifr = float(EstimateFrequency(S[ch], fftSize, spectrum[ch], RoundHalfEvenF(rate)));
        } catch (...) {
            ChannelReadout[ch].sifr = 1;
        }
    }

    // Hi-Res becomes available from 2000 Hz and goes at 1800 Hz.
    const int t = fChannelNr == 1 ? 1 : 0;
    if (ChannelReadout[t].sifr >= 2000)
        cbOversamplingMode->setEnabled(true);
    if (ChannelReadout[t].sifr < 1800)
        cbOversamplingMode->setEnabled(false);

    // The FFT window takes spectrum[0] and spectrum[1] here once it exists.

    QToolButton* const on[2] = {buX1On, buX2On};
    auto measure = [this](int ch, const TFloatArray& v) {
        float rms = 0, peak = 0, crest = 0;
        MeasureLevels(v, int(v.size()) - 1, rms, peak, crest);
        ChannelReadout[ch].siRMS = rms;
        ChannelReadout[ch].siPeak = peak;
        ChannelReadout[ch].siCrest = crest;
    };
    if (cbOversamplingMode->isChecked()) {
        try {
            const TFloatArray source = S[t];
            TFloatArray resampled;
            Oversample(source, 7, 128, ChannelReadout[t].sifr, rate, resampled);
            S[t] = std::move(resampled);
            measure(t, S[t]);
            DrawScopeTraces(S, true, t, ChannelReadout[t].sifr);
        } catch (...) {
            // The traces and the trigger channel's readouts stay as they were.
        }
    } else {
        for (int ch = 0; ch < 2; ++ch) {
            if (on[ch]->isChecked()) {
                try {
                    measure(ch, S[ch]);
                } catch (...) {
                    // Keep the previous readouts.
                }
            } else {
                ChannelReadout[ch].siPeak = 0;
            }
        }
        DrawScopeTraces(S, false, t, ChannelReadout[t].sifr);
    }

    // Readouts in the status bar.
    QComboBox* unit[2] = {cbX1Unit, cbX2Unit};
    for (int ch = 0; ch < 2; ++ch) {
        const TmVCalData& r = ChannelReadout[ch];
        QString text;
        if (on[ch]->isChecked()) {
            text = QStringLiteral("CH%1 Urms(%2)=%3 Up=%4 f=%5Hz")
                       .arg(ch + 1)
                       .arg(unit[ch]->currentText(), readoutNumber(r.siRMS, 1),
                            readoutNumber(r.siPeak, 1), readoutNumber(r.sifr, 0));
        } else {
            text = ch == 0 ? GetUIText(QStringLiteral("CH1 off"), 130)
                           : GetUIText(QStringLiteral("CH2 off"), 131);
        }
        StatusPanel[4 + ch]->setText(text);
    }
}

void TFMAnalyzer::DrawScopeTraces(std::array<TFloatArray, 2>& Signals, bool HiRes, int TriggerChannel, float Frequency)
{
    TraceInput in;
    in.traces[0] = &Signals[0];
    in.traces[1] = &Signals[1];
    in.hiRes = HiRes;
    in.triggerChannel = TriggerChannel == 1 ? 1 : 0;
    in.frequency = Frequency;
    in.screenSeconds = ScreenSeconds();
    in.sampleRate = asiohost->SampleRate();
    in.captureLength = std::int64_t(asiohost->BufferSize()) * std::int64_t(Capture.BuffersPerCapture.load());
    in.offset[0] = -float(trX1Offset->value()) / 10.0f;
    in.offset[1] = -float(trX2Offset->value()) / 10.0f;
    in.level = -float(tbTriggerLEvel->value()) / 10.0f;
    in.slope = sbTriggerPlus->isChecked()    ? TriggerSlope::Rising
               : sbTriggerMinus->isChecked() ? TriggerSlope::Falling
                                             : TriggerSlope::Free;
    in.channelOn[0] = buX1On->isChecked();
    in.channelOn[1] = buX2On->isChecked();
    in.math = SelectedMath();
    TraceResult r = BuildScopeTraces(in);

    TChartModel& m = AnalyserChart->Model();
    TChartAxis& bottom = m.BottomAxis();
    // A frequency that is not a number leaves the axis as it was.
    if (std::isfinite(r.axisMaximum) && r.axisMaximum > bottom.Minimum())
        bottom.SetMaximum(r.axisMaximum);
    bottom.SetTitle(r.axisTitle);

    TChartSeries& marker = m.Series(1);
    marker.Clear();
    marker.AddXY(0, double(r.markerY));
    marker.AddXY(bottom.Maximum(), double(r.markerY));
    marker.SetActive(r.markerVisible);
    marker.SetSeriesColor(m.Series(in.triggerChannel == 0 ? 0 : 2).SeriesColor());

    if (r.found) {
        auto assign = [](TChartSeries& s, TracePoints& pts) {
            s.AssignPoints(std::move(pts.x), std::move(pts.y));
        };
        assign(m.Series(0), r.ch1);
        assign(m.Series(2), r.ch2);
        assign(m.Series(3), r.math);
    }
    StatusPanel[0]->setText(r.found ? QStringLiteral("Ok") : QStringLiteral("Signal/Trigger!"));
    SetPanelColour(paTriggerOk, r.found ? LevelLime : LevelRed);
    AnalyserChart->Invalidate();
}

// The scope part of the main window: chart, timebase, trigger, channel
// columns, units and calibration, and the per-capture processing.

#include "main_f.h"

#include "analysis/audio_basics.h"
#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/localenum.h"
#include "core/notices.h"
#include "core/rounding.h"
#include "core/uitext.h"
#include "scope/channelcolumn.h"
#include "scope/timebase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Numbers of the status line: fixed point in the user's locale; a value that
// is not a number shows as "---".
QString readoutNumber(float value, int decimals)
{
    // NaN and both infinities show as three dashes; any finite value, however large, is formatted
    // with the given number of decimals.
    if (!std::isfinite(value))
        return QStringLiteral("---");
    return FormatLocaleNumber(double(value), decimals);
}

// A status bar panel that shares the bar's width with its neighbours and
// shortens a text that does not fit with an ellipsis, never drawing over the
// next panel. text() stays the whole text.
class TStatusPanel : public QLabel {
public:
    TStatusPanel(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        // The Ignored horizontal policy lets the status bar shrink the panel below its text's
        // width, and paintEvent then elides the text; the 8-pixel minimum keeps a sliver visible.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(8);
    }

protected:
    // Draws the text itself rather than through QLabel's painting, so that it can be cut to the
    // contents width with a trailing ellipsis; the stored text is never changed.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setPen(palette().color(foregroundRole()));
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

} // namespace

// Builds the scope widgets, places them in layScopeArea and layRightColumn, and connects their
// handlers. It uses layouts, input labels and cbOversamplingMode that SetupAcquisition and
// BuildRightColumn create, so those must already exist.
void TFMAnalyzer::CreateScopeControls()
{
    // The chart.
    AnalyserChart = CreateChart(TChartKind::AnalyserChart, this);

    // Timebase row.
    lbTime = new QLabel(QStringLiteral("Time"), this);
    SetTag(lbTime, 120);
    cbTimeBase = new QComboBox(this);
    cbTimeBase->setObjectName(QStringLiteral("cbTimeBase"));
    // Box entries and slider positions share the indices 0 to TimebaseCount-1, so the two handlers
    // can copy one index straight into the other.
    for (const char* item : TimebaseItems)
        cbTimeBase->addItem(QString::fromLatin1(item));
    cbTimeBase->setCurrentIndex(0);
    sbAutoXAchse = ScopeSpeedButton(QStringLiteral("Auto"), this);
    tbTimeBase = new QSlider(Qt::Horizontal, this);
    tbTimeBase->setObjectName(QStringLiteral("tbTimeBase"));
    tbTimeBase->setRange(0, TimebaseCount - 1);
    tbTimeBase->setPageStep(1);
    tbTimeBase->setTickPosition(QSlider::TicksBelow);
    tbTimeBase->setValue(0);

    // Trigger column.
    lbTrigger = new QLabel(QStringLiteral("Trigger"), this);
    tbTriggerLEvel = ScopeVerticalBar(this, -100, 100, -10);
    tbTriggerLEvel->setObjectName(QStringLiteral("tbTriggerLEvel"));
    sbTriggerPlus = ScopeSpeedButton(QStringLiteral("+"), this, true);
    sbTriggerMinus = ScopeSpeedButton(QStringLiteral("-"), this, true);
    sbTriggerAutoSetLevel = ScopeSpeedButton(QStringLiteral("Auto"), this);
    paTriggerOk = new QLabel(this);
    paTriggerOk->setFrameShape(QFrame::Panel);
    paTriggerOk->setFrameShadow(QFrame::Sunken);
    paTriggerOk->setMinimumHeight(20);
    // Stays red until DrawScopeTraces finds a trigger and turns it lime.
    SetPanelColour(paTriggerOk, LevelRed);

    // The channel columns.
    QLabel* inputs[2] = {lbCH1AudioInterfaceEingang, lbCH2AudioInterfaceEingang};
    // Each column holds its own controls; the member pointers set below are aliases into them, so
    // both names reach the same widget.
    for (int ch = 0; ch < 2; ++ch)
        Columns[ch] = new TChannelColumn(ch, inputs[ch], this);
    const TChannelColumn& c1 = *Columns[0];
    const TChannelColumn& c2 = *Columns[1];
    paCH1 = Columns[0];
    paCH2 = Columns[1];
    buX1On = c1.On;
    buX2On = c2.On;
    trX1Offset = c1.Offset;
    trX2Offset = c2.Offset;
    cbX1Unit = c1.Unit;
    cbX2Unit = c2.Unit;
    lvX1 = c1.Ranges;
    lvX2 = c2.Ranges;
    edKalYmVCH1 = c1.Calibration;
    edKalYmVCH2 = c2.Calibration;
    sbX1NullOffset = c1.Zero;
    sbX2NullOffset = c2.Zero;
    sbCalculatemVCH1 = c1.Calculate;
    sbCalculatemVCH2 = c2.Calculate;
    BBTriggerCH1 = c1.Trigger;
    BBTriggerCH2 = c2.Trigger;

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
    // The panels share the bar's width in the proportions 90:300:300; the
    // two empty ones (nothing writes them) keep a sliver, so that the
    // readouts have the room.
    const int widths[6] = {90, 60, 60, 0, 300, 300};
    const int shares[6] = {90, 0, 0, 0, 300, 300};
    const char* texts[6] = {"Ok", "", "", "Frequenz", "CH1", "CH2"};
    for (int i = 0; i < 6; ++i) {
        StatusPanel[i] = new TStatusPanel(QString::fromLatin1(texts[i]), statusBar());
        // Panel 3 has width 0 and stays hidden, but it keeps its place. Indices 4 and 5 are the
        // CH1 and CH2 readouts that ShowFrame writes.
        StatusPanel[i]->setVisible(widths[i] > 0);
        // Panels with no share are pinned at 6 pixels, so the bar's spare width goes to the shared
        // panels in the ratio 90:300:300.
        if (shares[i] == 0)
            StatusPanel[i]->setFixedWidth(6);
        statusBar()->addWidget(StatusPanel[i], shares[i]);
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
    // Index 0 puts the chart area to the left of what layScopeArea already holds, which is the
    // right column added in SetupAcquisition.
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
    // Index 1 puts the trigger column between the chart area and the right column.
    layScopeArea->insertWidget(1, trigger);

    // The channel columns fill the right column above the Hi-Res box.
    if (QLayoutItem* first = layRightColumn->itemAt(0); first && first->spacerItem())
        delete layRightColumn->takeAt(0);
    // The leading stretch that BuildRightColumn adds was removed just above. The channel columns,
    // inserted at index 0 with stretch 1, take the height that stretch held.
    auto* channels = new QHBoxLayout;
    channels->setSpacing(0);
    channels->addWidget(paCH1);
    channels->addWidget(paCH2);
    layRightColumn->insertLayout(0, channels, 1);

    // Handlers.
    connect(tbTimeBase, &QSlider::valueChanged, this, [this] { tbTimeBaseChange(); });
    connect(cbTimeBase, &QComboBox::currentIndexChanged, this, [this] { cbTimeBaseChange(); });
    connect(sbAutoXAchse, &QToolButton::clicked, this, [this] { sbAutoXAchseClick(); });
    // Both slope buttons share one handler, which tells them apart by the sender passed here.
    connect(sbTriggerPlus, &QToolButton::clicked, this, [this] { sbTriggerPlusClick(sbTriggerPlus); });
    connect(sbTriggerMinus, &QToolButton::clicked, this, [this] { sbTriggerPlusClick(sbTriggerMinus); });
    connect(BBTriggerCH1, &QToolButton::clicked, this, [this] { BBTriggerCH1Click(); });
    connect(BBTriggerCH2, &QToolButton::clicked, this, [this] { BBTriggerCH2Click(); });
    connect(sbTriggerAutoSetLevel, &QToolButton::clicked, this, [this] { sbTriggerAutoSetLevelClick(); });
    connect(buX1On, &QToolButton::clicked, this, [this] { buX1OnClick(); });
    connect(buX2On, &QToolButton::clicked, this, [this] { buX2OnClick(); });
    connect(trX1Offset, &QSlider::valueChanged, this, [this] { trX1OffsetChange(); });
    connect(trX2Offset, &QSlider::valueChanged, this, [this] { trX2OffsetChange(); });
    // Each lambda captures its own action by value, so CH1PCH2Click gets the action that fired as
    // its sender.
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        connect(a, &QAction::triggered, this, [this, a] { CH1PCH2Click(a); });
    connect(Clear1, &QAction::triggered, this, [this] { Clear1Click(); });
    connect(cbOversamplingMode, &QCheckBox::toggled, this, [this] { cbOversamplingModeClick(); });
    connect(ZoomOut, &QAction::triggered, this, [this] { ZoomOutExecute(); });
    // The per-channel handlers take the column index, so one handler body serves both CH1 and CH2.
    for (int ch = 0; ch < 2; ++ch) {
        const TChannelColumn* c = Columns[ch];
        connect(c->Zero, &QToolButton::clicked, this, [this, ch] { sbX1NullOffsetClick(ch); });
        connect(c->Unit, &QComboBox::currentIndexChanged, this, [this, ch] { cbX1UnitChange(ch); });
        connect(c->Ranges, &QListWidget::itemClicked, this, [this, ch] { lvX1Click(ch); });
        connect(c->Calculate, &QToolButton::clicked, this, [this, ch] { sbCalculatemVCH1Click(ch); });
    }
}

QString TFMAnalyzer::StatusText(int panel) const
{
    // Returns the whole stored text, even when the panel shows it shortened.
    return StatusPanel[panel]->text();
}

// ---------------------------------------------------------------- timebase

float TFMAnalyzer::ScreenSeconds()
{
    // Besides returning the screen time in seconds, this sets the chart's bottom-axis step for the
    // chosen timebase. Every call, including the one per capture from FrameInputFromControls,
    // therefore keeps the axis in step with the box.
    const TimebaseEntry e = TimebaseFor(cbTimeBase->currentIndex());
    AnalyserChart->BottomAxis().SetIncrement(e.axisIncrement);
    return e.screenSeconds;
}

void TFMAnalyzer::tbTimeBaseChange()
{
    // The warning appears only after the main window has been activated and while some frame sink
    // wants spectra. The change goes ahead either way.
    if (MainWindowActivated && FFTVisible())
        MessageDlg(GetUIText(QStringLiteral("FFT needs for proper work 10ms time base!"), 143),
                   TMsgDlgType::Warning, mbOK);
    cbTimeBase->setCurrentIndex(tbTimeBase->value());
    // Restarting TimerParameter schedules TimerParameterTimer, which recomputes BuffersPerCapture
    // from the new screen time once the host is active.
    TimerParameter->start();
}

void TFMAnalyzer::cbTimeBaseChange()
{
    // The bar follows the box; its own handler then runs once.
    if (tbTimeBase->value() != cbTimeBase->currentIndex())
        tbTimeBase->setValue(cbTimeBase->currentIndex());
    TimerParameter->start();
}

void TFMAnalyzer::sbAutoXAchseClick()
{
    // The step comes from CH1's measured frequency. When AutoTimebaseStep gives none, the timebase
    // and the offsets stay as they are.
    const auto step = AutoTimebaseStep(ChannelReadout[0].sifr);
    if (!step)
        return;
    // Moving the slider cascades through tbTimeBaseChange to the box and to TimerParameter.
    tbTimeBase->setValue(*step);
    // Example: with an offset range of -5000..5000, integer division sets CH1 to -1666 and CH2 to
    // 1666. The traces move apart by a third of the range each way from the centre.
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

    // With no slope down, both channel trigger buttons go up and the trigger runs free. With a
    // slope down but no channel chosen, CH1 becomes the trigger channel.
    const bool slope = sbTriggerPlus->isChecked() || sbTriggerMinus->isChecked();
    if (!slope) {
        BBTriggerCH1->setChecked(false);
        BBTriggerCH2->setChecked(false);
    } else if (!BBTriggerCH1->isChecked() && !BBTriggerCH2->isChecked()) {
        BBTriggerCH1->setChecked(true);
    }
}

// Selects the trigger channel. It sets CHannelbox quietly and runs its handler once, releases the
// other channel's button, and moves the level marker to the channel's axis. It then redoes the
// ranges through lvX1Click and keeps the slope and channel buttons consistent.
void TFMAnalyzer::BBTriggerClick(int channel)
{
    {
        // The box's handler runs once, below.
        const QSignalBlocker block(CHannelbox);
        CHannelbox->setCurrentIndex(channel);
    }
    (channel == 0 ? BBTriggerCH2 : BBTriggerCH1)->setChecked(false);
    CHannelboxChange();
    // Series 1 is the level marker drawn by DrawScopeTraces; on the channel's own axis it matches
    // that channel's scale.
    AnalyserChart->Series(1).SetVertAxis(channel == 0 ? TVertAxis::Left : TVertAxis::Right);
    lvX1Click(channel);
    const bool trigger = BBTriggerCH1->isChecked() || BBTriggerCH2->isChecked();
    const bool slope = sbTriggerPlus->isChecked() || sbTriggerMinus->isChecked();
    // With no channel down the trigger runs free, so both slope buttons go up. A channel without a
    // slope gets the rising slope.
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
    // The first channel with an RMS reading above 1 is chosen, CH1 before CH2. If neither
    // qualifies, nothing changes.
    int channel = -1;
    if (ChannelReadout[0].siRMS > 1)
        channel = 0;
    else if (ChannelReadout[1].siRMS > 1)
        channel = 1;
    if (channel < 0)
        return;
    // The bar counts tenths with the sign inverted, so 1 gives a level of -0.1. When the channel
    // has a selected range, lvX1Click (reached through BBTriggerClick) replaces this with
    // tinidata.iTriggerOffset.
    tbTriggerLEvel->setValue(1);
    sbTriggerPlus->setChecked(true);
    sbTriggerMinus->setChecked(false);
    BBTriggerClick(channel);
}

// ---------------------------------------------------------------- channels

void TFMAnalyzer::buX1OnClick()
{
    // While a math trace is selected, the CH1 button leaves the left axis's visibility as it is.
    if (SelectedMath() != MathTrace::None)
        return;
    AnalyserChart->LeftAxis().SetVisible(buX1On->isChecked());
}

void TFMAnalyzer::buX2OnClick()
{
    AnalyserChart->RightAxis().SetVisible(buX2On->isChecked());
}

// The offset positions are kept in tinidata as they change, including changes made by code such as
// lvX1Click.
void TFMAnalyzer::trX1OffsetChange() { tinidata.itrCH1Offset = trX1Offset->value(); }
void TFMAnalyzer::trX2OffsetChange() { tinidata.itrCH2Offset = trX2Offset->value(); }

void TFMAnalyzer::sbX1NullOffsetClick(int channel)
{
    // Setting the value fires valueChanged, so the offset handler stores the zero too. Any channel
    // other than 1 means CH1.
    Columns[channel == 1 ? 1 : 0]->Offset->setValue(0);
}

void TFMAnalyzer::CH1PCH2Click(QObject* sender)
{
    // Works like a radio group. The triggered action always ends up checked, even if it was
    // clicked while already checked, because the loop checks whatever matches the sender.
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        a->setChecked(a == sender);
}

void TFMAnalyzer::Clear1Click()
{
    // With all three unchecked, SelectedMath returns None.
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        a->setChecked(false);
}

MathTrace TFMAnalyzer::SelectedMath() const
{
    // The checks run in menu order, so the first checked action wins; the menu handlers keep at
    // most one checked.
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
    // Hi-Res shows only the trigger channel: box entry 0 turns on CH1, any other entry CH2. With
    // Hi-Res off, both channels come back on. setChecked does not emit clicked, so the
    // axis-visibility handlers do not run here.
    if (cbOversamplingMode->isChecked()) {
        const bool ch1 = CHannelbox->currentIndex() == 0;
        buX1On->setChecked(ch1);
        buX2On->setChecked(!ch1);
    } else {
        buX1On->setChecked(true);
        buX2On->setChecked(true);
    }
    // Hi-Res hides the timebase box and slider; the Auto button stays visible.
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
    // Any channel other than 0 reads CH2's calibration record.
    return ::ApplyUnitScale(ChannelReadout[Channel == 0 ? 0 : 1], UnitIndex);
}

void TFMAnalyzer::FillRangeList(QListWidget* list, float FullScale)
{
    // When RangeSteps gives nothing, the user is told the calibration is invalid and the old list
    // stays as it was.
    const auto steps = RangeSteps(FullScale);
    if (!steps) {
        MessageDlg(GetUIText(QStringLiteral("Calibration data CH1/CH2 invalid! Can not set y scale."), 136),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    list->clear();
    // Entries are locale-formatted integers, which lvX1Click reads back with ParseLocaleNumber.
    for (long long s : *steps)
        list->addItem(FormatLocaleInteger(s));
}

void TFMAnalyzer::cbX1UnitChange(int channel)
{
    // A unit changes its own channel's scale, ranges and axis only.
    const int ch = channel == 1 ? 1 : 0;
    const TChannelColumn& c = *Columns[ch];
    const float fullScale = ApplyUnitScale(c.Unit->currentIndex(), std::uint8_t(ch));
    FillRangeList(c.Ranges, fullScale);
    (ch == 0 ? AnalyserChart->LeftAxis() : AnalyserChart->RightAxis())
        .SetTitle(QStringLiteral("CH%1 (%2)").arg(ch + 1).arg(c.Unit->currentText()));
    // The list's tag holds a row to reselect after refilling; a tag outside the new list is
    // ignored. lvX1Click then does nothing unless a row is selected.
    if (Tag(c.Ranges) >= 0 && Tag(c.Ranges) < c.Ranges->count())
        c.Ranges->setCurrentRow(Tag(c.Ranges));
    lvX1Click(ch);
}

// Applies the selected range ±v to the channel's axis and rescales the sliders tied to the axes.
// It returns without change when no row is selected or the row's text is not a number.
void TFMAnalyzer::lvX1Click(int channel)
{
    const int ch = channel == 1 ? 1 : 0;
    const TChannelColumn& c = *Columns[ch];
    QListWidgetItem* item = c.Ranges->currentItem();
    if (!item || !item->isSelected())
        return;
    const auto v = ParseLocaleNumber(item->text());
    if (!v)
        return;
    TChartAxis& axis = ch == 0 ? AnalyserChart->LeftAxis() : AnalyserChart->RightAxis();
    // Example: a selected "500" gives an axis from -500 to 500 with a step of 25, which is twenty
    // steps per half.
    axis.SetMinMax(-*v, *v);
    axis.SetIncrement(std::abs(*v) / 20);
    axis.SetTitle(QStringLiteral("CH%1 (%2)").arg(ch + 1).arg(c.Unit->currentText()));

    // Slider positions are tenths of axis units, so an axis of -500..500 gives a bar range of
    // -5000..5000; FrameInputFromControls divides by 10 again.
    auto barRange = [](QSlider* bar, const TChartAxis& a) {
        bar->setMinimum(int(RoundHalfEven(a.Minimum())) * 10);
        bar->setMaximum(int(RoundHalfEven(a.Maximum())) * 10);
    };
    const TChartAxis& left = AnalyserChart->LeftAxis();
    const TChartAxis& right = AnalyserChart->RightAxis();
    // The trigger bar follows the left axis while CH1's trigger button is down, and the right axis
    // otherwise.
    barRange(tbTriggerLEvel, BBTriggerCH1->isChecked() ? left : right);
    // Each bar gets its range before its value, so the value is not clamped to the old range. Each
    // setValue also fires the offset handler, which stores the value in tinidata.
    barRange(trX1Offset, left);
    trX1Offset->setValue(-trX1Offset->maximum() / 3);
    barRange(trX2Offset, right);
    trX2Offset->setValue(trX2Offset->maximum() / 3);
    // The trigger level goes back to the stored offset, which QSlider clamps to the new range.
    tbTriggerLEvel->setValue(tinidata.iTriggerOffset);
}

// Calibrates a channel from a known voltage. With the first unit selected and a measured peak,
// CalibratedFullScale turns the peak and the typed voltage into the channel's full scale.
void TFMAnalyzer::sbCalculatemVCH1Click(int channel)
{
    const int ch = channel == 1 ? 1 : 0;
    const TChannelColumn& c = *Columns[ch];
    const QString P = ch == 0 ? QStringLiteral("CH1: ") : QStringLiteral("CH2: ");
    TmVCalData& rec = ChannelReadout[ch];
    // Only unit index 0 can be calibrated; any other index stops here with a message.
    if (c.Unit->currentIndex() > 0) {
        MessageDlg(P + GetUIText(QStringLiteral("Select first unit \"Fs\" to calibrate!"), 137),
                   ch == 0 ? TMsgDlgType::Warning : TMsgDlgType::Error, mbOK);
        return;
    }
    const auto V = ParseLocaleNumber(c.Calibration->text());
    if (!V) {
        MessageDlg(ch == 0 ? GetUIText(QStringLiteral("CH1: Voltage input format wrong!"), 138)
                           : QStringLiteral("CH2: Voltage format wrong!"),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    // Written as a negated test, so a NaN peak is refused as well as zero or negative ones.
    if (!(rec.siPeak > 0)) {
        MessageDlg(P + GetUIText(QStringLiteral("No measurement data to calibrate! Start first a scope view of the calibration signal"), 139),
                   TMsgDlgType::Warning, mbCancel);
        return;
    }
    rec.siKalmVMaxY = CalibratedFullScale(rec.siPeak, *V);
    // The typed text is kept in the record next to the computed full scale.
    rec.stKalmVWert = c.Calibration->text();
    MessageDlg(P + GetUIText(QStringLiteral("Calibration done"), 140), TMsgDlgType::Information, mbOK);
}

// ---------------------------------------------------------- per capture

void TFMAnalyzer::AddFrameSink(TFrameSink* sink)
{
    // A null sink is ignored. The same sink added twice gets two frames per capture.
    if (sink)
        frameSinks_.push_back(sink);
}

bool TFMAnalyzer::FFTVisible() const
{
    // True as soon as one sink wants both frames and spectra; with no sinks it is false.
    for (const TFrameSink* sink : frameSinks_)
        if (sink->WantsFrames() && sink->WantsSpectra())
            return true;
    return false;
}

// Gathers every control setting that Frames.Process needs into one value, read afresh for each
// capture.
TFrameInput TFMAnalyzer::FrameInputFromControls()
{
    TFrameInput in;
    in.length = Capture.CaptureLength(asiohost->BufferSize());
    in.sampleRate = asiohost->SampleRate();
    for (int ch = 0; ch < 2; ++ch) {
        in.unitFactor[ch] = ChannelReadout[ch].siYChartfaktor;
        in.channelOn[ch] = Columns[ch]->On->isChecked();
    }
    in.hiRes = cbOversamplingMode->isChecked();
    in.hiResEnabled = cbOversamplingMode->isEnabled();
    // Any fChannelNr other than 1 triggers on CH1.
    in.triggerChannel = fChannelNr == 1 ? 1 : 0;
    in.screenSeconds = ScreenSeconds();
    // Positions are tenths with the sign inverted: a CH1 offset bar at -1666 gives an offset of
    // 166.6.
    in.offset[0] = -float(trX1Offset->value()) / 10.0f;
    in.offset[1] = -float(trX2Offset->value()) / 10.0f;
    in.level = -float(tbTriggerLEvel->value()) / 10.0f;
    // Rising takes precedence if both were down. With neither down, the trigger runs free.
    in.slope = sbTriggerPlus->isChecked()    ? TriggerSlope::Rising
               : sbTriggerMinus->isChecked() ? TriggerSlope::Falling
                                             : TriggerSlope::Free;
    in.math = SelectedMath();
    return in;
}

// Processes both captured channels into ChannelReadout and a result, shows the result, then hands
// the capture to the frame sinks.
void TFMAnalyzer::ProcessCapture()
{
    // The controls are read once, so the processing and the frames handed on use the same
    // settings.
    const TFrameInput in = FrameInputFromControls();
    TFrameResult r = Frames.Process(
        in, {&InputCapture[0].ArrInputSingleChannel, &InputCapture[1].ArrInputSingleChannel}, ChannelReadout);
    // The display is updated before any sink sees the frame.
    ShowFrame(r);

    // Hand the frame on to whoever wants it; the spectra only to a sink
    // that asks for them.
    TFrame frame;
    frame.SampleRate = float(in.sampleRate);
    frame.Capture[0] = &InputCapture[0].ArrInputSingleChannel;
    frame.Capture[1] = &InputCapture[1].ArrInputSingleChannel;
    frame.CaptureLength = r.length;
    // The copy shares the capture pointers and adds the spectrum size and pointers; frame itself
    // does not set the spectrum fields here.
    TFrame withSpectra = frame;
    withSpectra.SpectrumSize = int(Frames.Spectrum[0].size());
    withSpectra.Spectrum[0] = &Frames.Spectrum[0];
    withSpectra.Spectrum[1] = &Frames.Spectrum[1];
    for (TFrameSink* sink : frameSinks_)
        if (sink->WantsFrames())
            sink->TakeFrame(sink->WantsSpectra() ? withSpectra : frame);
}

void TFMAnalyzer::ShowFrame(TFrameResult& r)
{
    ShowLevel(paLevelCH1, r.levelPeak[0]);
    ShowLevel(paLevelCH2, r.levelPeak[1]);

    // Heartbeat: 1 .. 100, 0, 1 .. once per capture.
    if (++HeartbeatCounter > 100)
        HeartbeatCounter = 0;
    ProgressBar1->setValue(HeartbeatCounter);

    // The result decides whether Hi-Res can be switched, and FrameInputFromControls passes that
    // enabled state back in with the next capture.
    cbOversamplingMode->setEnabled(r.hiResEnabled);
    // Without built traces, the chart keeps its previous drawing and the trigger panel keeps its
    // colour.
    if (r.tracesBuilt)
        DrawScopeTraces(r.traces);

    // Readouts in the status bar.
    for (int ch = 0; ch < 2; ++ch) {
        const TmVCalData& d = ChannelReadout[ch];
        QString text;
        if (Columns[ch]->On->isChecked()) {
            // The first arg fills %1 with the channel number. The multi-argument arg then fills %2
            // to %5 with the unit, RMS and peak to one decimal, and the frequency to none.
            text = QStringLiteral("CH%1 Urms(%2)=%3 Up=%4 f=%5Hz")
                       .arg(ch + 1)
                       .arg(Columns[ch]->Unit->currentText(), readoutNumber(d.siRMS, 1),
                            readoutNumber(d.siPeak, 1), readoutNumber(d.sifr, 0));
        } else {
            text = ch == 0 ? GetUIText(QStringLiteral("CH1 off"), 130)
                           : GetUIText(QStringLiteral("CH2 off"), 131);
        }
        StatusPanel[4 + ch]->setText(text);
    }
}

void TFMAnalyzer::DrawScopeTraces(TraceResult& r)
{
    TChartModel& m = AnalyserChart->Model();
    TChartAxis& bottom = m.BottomAxis();
    // A frequency that is not a number leaves the axis as it was.
    if (std::isfinite(r.axisMaximum) && r.axisMaximum > bottom.Minimum())
        bottom.SetMaximum(r.axisMaximum);
    bottom.SetTitle(r.axisTitle);

    // The marker takes the trigger channel's colour: series 0 for CH1, series 2 for CH2.
    const int t = fChannelNr == 1 ? 1 : 0;
    TChartSeries& marker = m.Series(1);
    marker.Clear();
    marker.AddXY(0, double(r.markerY));
    // The marker is a horizontal line at the trigger level from time 0 to the axis end. It
    // therefore reads the bottom maximum only after that maximum has been set above.
    marker.AddXY(bottom.Maximum(), double(r.markerY));
    marker.SetActive(r.markerVisible);
    marker.SetSeriesColor(m.Series(t == 0 ? 0 : 2).SeriesColor());

    // Without a found trigger the old traces stay on the chart; only the status text and panel
    // colour change.
    if (r.found) {
        auto assign = [](TChartSeries& s, TracePoints& pts) { s.AssignPoints(std::move(pts.x), std::move(pts.y)); };
        // Series 0 carries CH1, series 2 CH2 and series 3 the math trace; series 1 is the trigger
        // marker.
        assign(m.Series(0), r.ch1);
        assign(m.Series(2), r.ch2);
        // The points stay as measured; the chart draws them shifted.
        m.Series(0).SetDisplayOffset(double(r.offset[0]));
        m.Series(2).SetDisplayOffset(double(r.offset[1]));
        assign(m.Series(3), r.math);
    }
    StatusPanel[0]->setText(r.found ? QStringLiteral("Ok") : QStringLiteral("Signal/Trigger!"));
    SetPanelColour(paTriggerOk, r.found ? LevelLime : LevelRed);
    // The redraw is requested only after all axes and series have been updated.
    AnalyserChart->Invalidate();
}

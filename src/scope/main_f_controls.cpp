// The main window's handlers of the timebase strip, the trigger column, the
// channel panel and the math menu: what a control changes on the chart and
// on the other panels, the units and ranges, and the calibration.

#include "main_f.h"

#include "analysis/Oversampling.h"
#include "chart/tchart.h"
#include "core/localenum.h"
#include "core/notices.h"
#include "core/rounding.h"
#include "core/uitext.h"
#include "scope/channelpanel.h"
#include "scope/timebase.h"
#include "scope/timebasestrip.h"
#include "scope/triggercolumn.h"
#include "scope/units.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <numbers>

// ---------------------------------------------------------------- timebase

float TFMAnalyzer::ScreenSeconds()
{
    // The axis step and the returned screen time come from the same table entry for the box's
    // index, so asking for the screen time also re-steps the time axis as a side effect.
    const TimebaseEntry e = TimebaseFor(Timebase->cbTimeBase->currentIndex());
    AnalyserChart->BottomAxis().SetIncrement(e.axisIncrement);
    return e.screenSeconds;
}

void TFMAnalyzer::tbTimeBaseChange()
{
    // The bar drives the box. When the box's handler then runs, cbTimeBaseChange finds the bar
    // already at that index and leaves it alone, so the two controls do not chase each other.
    Timebase->cbTimeBase->setCurrentIndex(Timebase->tbTimeBase->value());
    // The new timebase reaches the engine through its parameter timer (TimerParameterTimer), not
    // straight from this handler.
    Engine.TimerParameter->start();
    // The FFT's full resolution needs the slowest timebase: a step away
    // from it says so once, after the click ("Live" takes the spectra at the
    // FFT window's own size: no notice).
    if (MainWindowActivated && Engine.FFTVisible() && !Engine.LiveMode() &&
        Timebase->tbTimeBase->value() != TimebaseCount - 1)
        Timebase->NoticeAfterStep([] {
            // NoticeAfterStep holds the box back until after the click. The check above keeps it
            // away during start-up (MainWindowActivated false) and at the last table entry,
            // TimebaseCount - 1.
            MessageDlg(GetUIText(QStringLiteral("The FFT needs the 10ms/div timebase for full resolution."), 143),
                       TMsgDlgType::Warning, mbOK);
        });
}

void TFMAnalyzer::cbTimeBaseChange()
{
    // The bar follows the box; its own handler then runs once.
    QSlider* bar = Timebase->tbTimeBase;
    // Comparing first keeps a bar-driven change from setting the bar again. Only a change made in
    // the box moves the bar.
    if (bar->value() != Timebase->cbTimeBase->currentIndex())
        bar->setValue(Timebase->cbTimeBase->currentIndex());
    // A change made in the box reaches the engine by the same timer as a bar step.
    Engine.TimerParameter->start();
}

void TFMAnalyzer::sbAutoXAchseClick()
{
    // The step comes from CH1's measured frequency (sifr) alone. When there is no step, the
    // timebase and the offset bars stay where they were.
    const auto step = AutoTimebaseStep(State.ChannelReadout[0].sifr);
    if (!step)
        return;
    Timebase->tbTimeBase->setValue(*step);
    QSlider* ch1 = Channels->trX1Offset();
    QSlider* ch2 = Channels->trX2Offset();
    // This splits the traces by integer thirds of each bar's maximum, CH1 below and CH2 above. For
    // example, with a maximum of 5000 the bars go to -1666 and 1666.
    ch1->setValue(-ch1->maximum() / 3);
    ch2->setValue(ch2->maximum() / 3);
}

// ----------------------------------------------------------------- trigger

void TFMAnalyzer::sbTriggerPlusClick(QObject* sender)
{
    // The sender picks the button that stays down. A click that raises a button leaves the other
    // as it was, so both may end up up.
    QToolButton* plus = Trigger->sbTriggerPlus;
    QToolButton* minus = Trigger->sbTriggerMinus;
    // The two slope buttons form a group: at most one down, both may be up.
    if (sender == plus && plus->isChecked())
        minus->setChecked(false);
    if (sender == minus && minus->isChecked())
        plus->setChecked(false);

    // A slope and a trigger channel go together. With no slope, both channel buttons go up. With a
    // slope but no channel, CH1 is taken.
    const bool slope = plus->isChecked() || minus->isChecked();
    if (!slope) {
        Channels->BBTriggerCH1()->setChecked(false);
        Channels->BBTriggerCH2()->setChecked(false);
    } else if (!Channels->BBTriggerCH1()->isChecked() && !Channels->BBTriggerCH2()->isChecked()) {
        Channels->BBTriggerCH1()->setChecked(true);
    }
}

void TFMAnalyzer::BBTriggerClick(int channel)
{
    {
        // The box's handler runs once, below.
        const QSignalBlocker block(Channels->CHannelbox);
        // The box's signal is blocked so CHannelboxChange runs exactly once, explicitly, after the
        // other channel's button is raised.
        Channels->CHannelbox->setCurrentIndex(channel);
    }
    (channel == 0 ? Channels->BBTriggerCH2() : Channels->BBTriggerCH1())->setChecked(false);
    CHannelboxChange();
    // Series 1 moves onto the axis of the trigger channel: the left axis for CH1, the right axis
    // for CH2.
    AnalyserChart->Series(1).SetVertAxis(channel == 0 ? TVertAxis::Left : TVertAxis::Right);
    // Re-applying the channel's selected range re-spans the level and offset bars to the axes, and
    // puts the offset bars back to their thirds.
    lvX1Click(channel);
    // This mirrors sbTriggerPlusClick. If the clicked channel's button is up, the slopes are
    // cleared. If a channel is down with no slope, the slope becomes rising.
    const bool trigger = Channels->BBTriggerCH1()->isChecked() || Channels->BBTriggerCH2()->isChecked();
    const bool slope = Trigger->sbTriggerPlus->isChecked() || Trigger->sbTriggerMinus->isChecked();
    if (!trigger) {
        Trigger->sbTriggerPlus->setChecked(false);
        Trigger->sbTriggerMinus->setChecked(false);
    } else if (!slope) {
        Trigger->sbTriggerPlus->setChecked(true);
    }
}

void TFMAnalyzer::BBTriggerCH1Click()
{
    BBTriggerClick(0);
}
void TFMAnalyzer::BBTriggerCH2Click()
{
    BBTriggerClick(1);
}

void TFMAnalyzer::sbTriggerAutoSetLevelClick()
{
    // The first channel whose RMS reading is above 1 is taken, with CH1 first. When neither
    // qualifies, nothing changes.
    int channel = -1;
    if (State.ChannelReadout[0].siRMS > 1)
        channel = 0;
    else if (State.ChannelReadout[1].siRMS > 1)
        channel = 1;
    if (channel < 0)
        return;
    // The level and slope are set before BBTriggerClick, which may reset the level bar from
    // State.tinidata.iTriggerOffset through lvX1Click.
    Trigger->tbTriggerLEvel->setValue(1);
    Trigger->sbTriggerPlus->setChecked(true);
    Trigger->sbTriggerMinus->setChecked(false);
    BBTriggerClick(channel);
}

// ---------------------------------------------------------------- channels

void TFMAnalyzer::buX1OnClick()
{
    // While a math trace is selected, CH1's axis keeps its visibility. CH2's axis has no such
    // check.
    if (SelectedMath() != MathTrace::None)
        return;
    AnalyserChart->LeftAxis().SetVisible(Channels->buX1On()->isChecked());
}

void TFMAnalyzer::buX2OnClick()
{
    AnalyserChart->RightAxis().SetVisible(Channels->buX2On()->isChecked());
}

void TFMAnalyzer::trX1OffsetChange()
{
    // Each offset bar's position is kept in the settings record as soon as it moves.
    State.tinidata.itrCH1Offset = Channels->trX1Offset()->value();
}
void TFMAnalyzer::trX2OffsetChange()
{
    State.tinidata.itrCH2Offset = Channels->trX2Offset()->value();
}

void TFMAnalyzer::sbX1NullOffsetClick(int channel)
{
    // Any index other than 1 zeroes CH1's offset bar.
    Channels->Columns[channel == 1 ? 1 : 0]->Offset->setValue(0);
}

void TFMAnalyzer::CH1PCH2Click(QObject* sender)
{
    // The three math items act as a radio group: only the sender stays checked. A sender that is
    // none of them clears all three.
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
    // The order of the checks decides which trace wins if more than one item is checked.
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
    // Hi-Res shows only the trigger channel: CHannelbox index 0 means CH1. Turning Hi-Res off
    // shows both channels again, and the timebase strip is hidden only while Hi-Res is on.
    const bool hiRes = Channels->cbOversamplingMode->isChecked();
    if (hiRes) {
        const bool ch1 = Channels->CHannelbox->currentIndex() == 0;
        Channels->buX1On()->setChecked(ch1);
        Channels->buX2On()->setChecked(!ch1);
    } else {
        Channels->buX1On()->setChecked(true);
        Channels->buX2On()->setChecked(true);
    }
    Timebase->ShowTimebase(!hiRes);
}

void TFMAnalyzer::ZoomOutExecute()
{
    AnalyserChart->UndoZoom();
}

// ------------------------------------------------------------------- units

float TFMAnalyzer::ApplyUnitScale(int UnitIndex, std::uint8_t Channel)
{
    // Channel 0 reads CH1's record; every other value reads CH2's.
    return ::ApplyUnitScale(State.ChannelReadout[Channel == 0 ? 0 : 1], UnitIndex);
}

void TFMAnalyzer::FillRangeList(QListWidget* list, float FullScale)
{
    const auto steps = RangeSteps(FullScale);
    // When no range steps exist for this full scale, the error box shows and the list keeps its
    // old entries.
    if (!steps) {
        MessageDlg(GetUIText(QStringLiteral("Calibration data CH1/CH2 invalid! Can not set y scale."), 136),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    list->clear();
    // The entries are written as locale integers; lvX1Click and Autoset parse them back with
    // ParseLocaleNumber.
    for (long long s : *steps)
        list->addItem(FormatLocaleInteger(s));
}

void TFMAnalyzer::cbX1UnitChange(int channel)
{
    // A unit changes its own channel's scale, ranges and axis only.
    const int ch = channel == 1 ? 1 : 0;
    const TChannelColumn& c = *Channels->Columns[ch];
    const float fullScale = ApplyUnitScale(c.Unit->currentIndex(), std::uint8_t(ch));
    FillRangeList(c.Ranges, fullScale);
    (ch == 0 ? AnalyserChart->LeftAxis() : AnalyserChart->RightAxis())
        .SetTitle(Channels->AxisTitle(ch));
    // The row stored in the list's tag is restored only if it still exists. Otherwise no row is
    // current after the clear, and lvX1Click returns without changing the axis.
    if (Tag(c.Ranges) >= 0 && Tag(c.Ranges) < c.Ranges->count())
        c.Ranges->setCurrentRow(Tag(c.Ranges));
    lvX1Click(ch);
}

void TFMAnalyzer::lvX1Click(int channel)
{
    const int ch = channel == 1 ? 1 : 0;
    const TChannelColumn& c = *Channels->Columns[ch];
    QListWidgetItem* item = c.Ranges->currentItem();
    // Both a current item and a selected one are needed, which is why Autoset sets the row and
    // also selects its item.
    if (!item || !item->isSelected())
        return;
    const auto v = ParseLocaleNumber(item->text());
    if (!v)
        return;
    TChartAxis& axis = ch == 0 ? AnalyserChart->LeftAxis() : AnalyserChart->RightAxis();
    // The axis is symmetric about zero with twenty steps. For example, a range of 500 gives -500
    // .. 500 with an increment of 25.
    axis.SetMinMax(-*v, *v);
    axis.SetIncrement(std::abs(*v) / 20);
    axis.SetTitle(Channels->AxisTitle(ch));

    auto barRange = [](QSlider* bar, const TChartAxis& a) {
        // The bars work in tenths of an axis unit. An axis of ±500 gives a bar span of -5000 ..
        // 5000, and the offset bars then go to -1666 and 1666.
        bar->setMinimum(int(RoundHalfEven(a.Minimum())) * 10);
        bar->setMaximum(int(RoundHalfEven(a.Maximum())) * 10);
    };
    const TChartAxis& left = AnalyserChart->LeftAxis();
    const TChartAxis& right = AnalyserChart->RightAxis();
    QSlider* level = Trigger->tbTriggerLEvel;
    QSlider* ch1 = Channels->trX1Offset();
    QSlider* ch2 = Channels->trX2Offset();
    // The level bar follows CH1's axis only while CH1's trigger button is down; otherwise it
    // follows the right axis.
    barRange(level, Channels->BBTriggerCH1()->isChecked() ? left : right);
    barRange(ch1, left);
    ch1->setValue(-ch1->maximum() / 3);
    barRange(ch2, right);
    ch2->setValue(ch2->maximum() / 3);
    // The level comes back from the settings record after the span change, because resizing the
    // bar may have clamped it.
    level->setValue(State.tinidata.iTriggerOffset);
}

void TFMAnalyzer::sbCalculatemVCH1Click(int channel)
{
    const int ch = channel == 1 ? 1 : 0;
    const TChannelColumn& c = *Channels->Columns[ch];
    const QString P = ch == 0 ? QStringLiteral("CH1: ") : QStringLiteral("CH2: ");
    TmVCalData& rec = State.ChannelReadout[ch];
    // Calibration works only in the first unit (index 0). Any other unit shows the box and stops;
    // for CH1 the box is a warning, for CH2 an error.
    if (c.Unit->currentIndex() > 0) {
        MessageDlg(P + GetUIText(QStringLiteral("Select first unit \"Fs\" to calibrate!"), 137),
                   ch == 0 ? TMsgDlgType::Warning : TMsgDlgType::Error, mbOK);
        return;
    }
    const auto V = ParseLocaleNumber(c.Calibration->text());
    if (!V) {
        MessageDlg(P
                       + GetUIText(QStringLiteral("Voltage input format wrong! Enter the RMS voltage of the sine fed "
                                                  "in, in mV, as a number (for example %1)."),
                                   138)
                             .arg(FormatLocaleNumber(707.1, 1)),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    // A voltage that is no finite number above zero would turn the
    // channel's readings into nonsense (0: every reading silent; below 0:
    // the trace upside down; huge: no number at all).
    if (!std::isfinite(*V) || *V <= 0) {
        MessageDlg(P
                       + QStringLiteral("The calibration voltage must be a number above 0 mV: the RMS voltage of the "
                                        "sine fed in (e.g. 707.1)."),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    // A silent input (no signal found, or a peak below -60 dBFS) or a clipped
    // one (its peak at full scale) says nothing of the voltage fed in.
    if (!(rec.siPeak > 0) || rec.siRMS == NoSignalRms || rec.siPeak < SilentCalibrationPeak) {
        MessageDlg(
            P
                + GetUIText(QStringLiteral(
                                "No measurement data to calibrate! Start first a scope view of the calibration signal"),
                            139),
            TMsgDlgType::Warning, mbCancel);
        return;
    }
    if (rec.siPeak >= ClippedCalibrationPeak) {
        MessageDlg(P
                       + QStringLiteral("The calibration signal is clipped (its peak reaches full scale): lower its "
                                        "level and calibrate again."),
                   TMsgDlgType::Warning, mbOK);
        return;
    }
    // This is the same range-step test that FillRangeList applies. A full scale that would fail
    // there is refused here instead, with the most voltage this peak allows.
    const float fullScale = CalibratedFullScale(rec.siPeak, *V);
    if (!std::isfinite(fullScale) || !RangeSteps(fullScale)) {
        // The ceiling MaximumCalibratedFullScale is scaled by the measured peak over 100·√2,
        // giving the largest RMS voltage accepted for this signal.
        const double most = MaximumCalibratedFullScale * double(rec.siPeak) / (100.0 * std::numbers::sqrt2);
        MessageDlg(P
                       + QStringLiteral("The calibration voltage must lie above 0 and at most %1 mV for this signal "
                                        "(full scale at most %2 mV).")
                             .arg(FormatLocaleNumber(most, 1), FormatLocaleNumber(MaximumCalibratedFullScale, 0)),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    // The full scale and the voltage text as the user typed it are stored in the channel's record.
    // The range list and the axis are not refilled here.
    rec.siKalmVMaxY = fullScale;
    rec.stKalmVWert = c.Calibration->text();
    // No box to click away: the status bar says it, with the new full scale.
    ShowStatusMessage(P + GetUIText(QStringLiteral("Calibration done"), 140) + QStringLiteral(": ")
                          + GetUIText(QStringLiteral("full scale %1 mV"), 152)
                                .arg(FormatLocaleNumber(double(fullScale), 1)),
                      StatusMessageMs);
}

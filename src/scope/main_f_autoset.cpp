// Autoset on the main window: the capture shown handed to the pure decision
// (autoset.h), and the decision put onto the controls through their own
// handlers, so that the chart, the bars and the engine's settings follow as
// they do for a user's clicks.

#include "main_f.h"

#include "core/localenum.h"
#include "core/uitext.h"
#include "scope/autoset.h"
#include "scope/channelpanel.h"
#include "scope/timebasestrip.h"
#include "scope/triggercolumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

bool TFMAnalyzer::AutosetClick(bool quiet)
{
    std::array<TAutosetChannel, 2> in;
    for (int ch = 0; ch < 2; ++ch) {
        const TChannelColumn& c = *Channels->Columns[ch];
        const std::span<const float> samples = Engine.Frames.ScopeSignal[ch];
        // In Hi-Res the copies of the channels drawn are their resampled
        // traces (seven periods of the trigger channel).
        in[ch].Samples = std::span<const float>(samples.data(), std::min(shownCaptureLength_, samples.size()));
        in[ch].On = c.On->isChecked();
        in[ch].FullScale = 100.0f * State.ChannelReadout[ch].siYChartfaktor;
        in[ch].Frequency = State.ChannelReadout[ch].sifr;
        for (int row = 0; row < c.Ranges->count(); ++row)
            in[ch].Ranges.push_back(ParseLocaleNumber(c.Ranges->item(row)->text()).value_or(0.0));
    }
    const TAutosetResult a = DecideAutoset(in);
    if (!a.Any) {
        if (!quiet)
            statusBar()->showMessage(
                GetUIText(QStringLiteral("Autoset: no signal on CH1 or CH2, nothing changed."), 603), 5000);
        return false;
    }

    // The timebase (Hi-Res gives way to it).
    if (Channels->cbOversamplingMode->isChecked())
        Channels->cbOversamplingMode->setChecked(false);
    if (a.Timebase)
        Timebase->cbTimeBase->setCurrentIndex(*a.Timebase);

    // The trigger channel and a rising slope; its handler sets the channel's
    // range and moves the offset bars, which are set below.
    QSlider* offsets[2] = {Channels->trX1Offset(), Channels->trX2Offset()};
    const int kept[2] = {offsets[0]->value(), offsets[1]->value()};
    Trigger->sbTriggerPlus->setChecked(true);
    Trigger->sbTriggerMinus->setChecked(false);
    (a.TriggerChannel == 0 ? Channels->BBTriggerCH1() : Channels->BBTriggerCH2())->setChecked(true);
    BBTriggerClick(a.TriggerChannel);

    for (int ch = 0; ch < 2; ++ch) {
        const TAutosetChannelResult& r = a.Channels[ch];
        if (!r.Set)
            continue;
        QListWidget* ranges = Channels->Columns[ch]->Ranges;
        ranges->setCurrentRow(r.RangeRow);
        ranges->item(r.RangeRow)->setSelected(true);
        lvX1Click(ch);
    }
    // Offsets last (a range sets the bars' span and moves them); a channel
    // left alone gets its own back.
    for (int ch = 0; ch < 2; ++ch)
        offsets[ch]->setValue(a.Channels[ch].Set ? -int(std::lrint(a.Channels[ch].Offset * 10.0f)) : kept[ch]);
    Trigger->tbTriggerLEvel->setValue(-int(std::lrint(a.TriggerLevel * 10.0f)));
    SettingsChanged();

    for (int ch = 0; ch < 2; ++ch)
        if (!a.Channels[ch].Set && in[ch].On)
            statusBar()->showMessage(
                ch == 0 ? GetUIText(QStringLiteral("Autoset: CH1 has no signal and stays as it was."), 604)
                        : GetUIText(QStringLiteral("Autoset: CH2 has no signal and stays as it was."), 605),
                5000);
    return true;
}

#include "mainsettings.h"

#include "core/uitext.h"
#include "scope/channelcolumn.h"
#include "scope/main_f.h"
#include "shell/styles.h"
#include "ui/application.h"
#include "ui/screenplace.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

QString g_settingsFile;

// Selects a position without running the box's handler; a position the box
// does not have shows no selection.
void SelectQuietly(QComboBox* box, int position)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

// The driver box's entry for a stored name, without regard to letter case.
int DriverPosition(const QComboBox* box, const QString& name)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Row 7 and the trigger button it stands for, once the driver's inputs are
// listed.
void SelectTriggerChannel(TFMAnalyzer& w, const TSettingsValues& v)
{
    if (w.Channels->CHannelbox->count() == 0)
        return;
    const int channel = v.iTriggerChannel < 0 ? 0 : v.iTriggerChannel;
    SelectQuietly(w.Channels->CHannelbox, channel);
    (channel == 0 ? w.Channels->BBTriggerCH1() : w.Channels->BBTriggerCH2())->setChecked(true);
}

// Row 6: the stored driver selected, or the first one. After a wait for the
// driver list also rows 7 - 10, and the rate box as it was.
void SelectStoredDriver(TFMAnalyzer& w, const TSettingsValues& v, bool afterWait)
{
    const int rate = w.Device->cbSampletate->currentIndex();
    const QString rateText = w.Device->cbSampletate->currentText();
    const int position = DriverPosition(w.Device->DriverCombo, v.stAsioDriver);
    {
        const QSignalBlocker block(w.Device->DriverCombo);
        if (position >= 0)
            w.Device->DriverCombo->setCurrentIndex(position);
        else
            w.Device->DriverCombo->setEditText(v.stAsioDriver);
    }
    RunGuarded([&w] { w.DriverComboChange(); });
    const bool known =
        position >= 0 && w.Device->DriverCombo->currentIndex() == position && w.Device->rzBtStartScope->isEnabled();
    const QString defaultDriver = TSettingsValues().stAsioDriver;
    w.Device->StoredDriverName =
        known || v.stAsioDriver.compare(defaultDriver, Qt::CaseInsensitive) == 0 ? QString() : v.stAsioDriver;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!afterWait)
        return;
    SelectTriggerChannel(w, v);
    const QSignalBlocker block(w.Device->cbSampletate);
    w.Device->cbSampletate->setCurrentIndex(rate);
    w.Device->cbSampletate->setEditText(rateText);
    w.Device->ShowOnlyRate();
    // The scope reads what was set without the boxes' handlers.
    w.SettingsChanged();
}

} // namespace

void ApplySettings(TFMAnalyzer& w, const TSettingsValues& v, bool selectDriver)
{
    // 1 - 4: placement, through the window's own size rule; a place off
    // every screen moves onto the nearest one.
    w.Device->LoadedDriverName = v.stAsioDriver;
    const QSize size(std::max(v.iWidth, TFMAnalyzer::MinimumWidth), std::max(v.iHeight, TFMAnalyzer::MinimumHeight));
    w.move(PlaceOnScreens(QRect(QPoint(v.iLeft, v.iTop), size)).topLeft());
    w.resize(size);
    // 5
    w.State.tinidata.bStyleindex = v.bStyleindex;
    // 6: the driver. A stored driver that is not there today is kept for the
    // next start; the selection then falls back to the first driver. While
    // the driver list is still being made, the box shows the stored name and
    // the selection waits for the list: it then also does what the rows
    // after it would have done with the driver's inputs (7 - 10) and leaves
    // the rate box as it finds it (24).
    // The inputs and outputs chosen per driver, taken up by its selection.
    w.Channels->StoredRoutings = v.Routings;
    if (selectDriver) {
        const bool later = w.DriverListPending();
        if (later) {
            const QSignalBlocker block(w.Device->DriverCombo);
            w.Device->DriverCombo->setEditText(v.stAsioDriver);
        }
        w.WhenDriversListed([&w, v, later] { SelectStoredDriver(w, v, later); }, QStringLiteral("settings"));
    }
    // 7 - 10: the trigger.
    SelectTriggerChannel(w, v);
    w.Trigger->sbTriggerPlus->setChecked(v.iTriggerPlus != 0);
    w.Trigger->sbTriggerMinus->setChecked(v.iTriggerMinus != 0);
    w.State.tinidata.iTriggerOffset = v.iTriggerLevel;
    // 39 - 42: the trigger mode, position, hysteresis and holdoff.
    w.Trigger->SetMode(v.iTriggerMode);
    w.Trigger->SetPreTrigger(v.iTriggerPosition);
    w.Trigger->SetHysteresis(v.siTriggerHysteresis);
    w.Trigger->SetHoldoff(v.siTriggerHoldoff);
    // 11: the timebase; the bar shows the same entry.
    SelectQuietly(w.Timebase->cbTimeBase, v.iTime);
    {
        const QSignalBlocker block(w.Timebase->tbTimeBase);
        w.Timebase->tbTimeBase->setValue(std::max(0, w.Timebase->cbTimeBase->currentIndex()));
    }
    // 12 - 13: the units, each with its handler.
    SelectQuietly(w.Channels->cbX1Unit(), std::max(0, v.iUnit1));
    RunGuarded([&w] { w.cbX1UnitChange(0); });
    SelectQuietly(w.Channels->cbX2Unit(), std::max(0, v.iUnit2));
    RunGuarded([&w] { w.cbX1UnitChange(1); });
    // 14 - 15: the rows the next unit choice selects.
    SetTag(w.Channels->lvX1(), v.iLvX1);
    SetTag(w.Channels->lvX2(), v.iLvX2);
    // 18 - 19
    w.State.GeneratorFrequencyText = v.GeneratorFrequencyText;
    w.State.GeneratorLevel = v.GeneratorLevel;
    // 20 - 23
    w.State.ChannelReadout[0].siKalmVMaxY = v.siKalmVMaxYCH1;
    w.State.ChannelReadout[1].siKalmVMaxY = v.siKalmVMaxYCH2;
    w.State.ChannelReadout[0].stKalmVWert = v.stKalmVWertCH1;
    w.State.ChannelReadout[1].stKalmVWert = v.stKalmVWertCH2;
    // 24 (a running scope keeps its rate)
    if (selectDriver) {
        SelectQuietly(w.Device->cbSampletate, v.iSampleRate);
        // A driver with one rate (JACK) shows it, not the stored one.
        w.Device->ShowOnlyRate();
    }
    // 16 - 17 and 25 - 38 (the settings record; the offsets after the unit
    // handlers, which move the bars).
    StoreInIniData(v, w.State.tinidata);
    // 39: the table of measurements.
    w.acMeasurements->setChecked(v.iMeasurements != 0);
    // 44: the refresh ("Live" unless the file names another).
    w.SetRefresh(v.iRefresh == 0 ? TRefreshMode::Standard : v.iRefresh == 1 ? TRefreshMode::Fast : TRefreshMode::Live);
    // The scope reads what was set without the controls' handlers.
    w.SettingsChanged();
}

TSettingsValues CollectSettings(const TFMAnalyzer& w, const TSettingsValues& stored)
{
    TSettingsValues v = stored;
    // No driver list yet: the driver and the trigger channel stay as stored
    // (the driver as read at the start, whatever became of the file since).
    const bool listed = !w.DriverListPending();
    if (listed)
        v.stAsioDriver =
            w.Device->StoredDriverName.isEmpty() ? w.Device->DriverCombo->currentText() : w.Device->StoredDriverName;
    else if (!w.Device->LoadedDriverName.isEmpty())
        v.stAsioDriver = w.Device->LoadedDriverName;
    v.iSampleRate = w.Device->cbSampletate->currentIndex();
    v.iWidth = w.width();
    v.iHeight = w.height();
    v.iLeft = w.x();
    v.iTop = w.y();
    TakeFromIniData(w.State.tinidata, v);
    if (listed)
        v.iTriggerChannel = w.Channels->CHannelbox->currentIndex();
    v.iTriggerPlus = w.Trigger->sbTriggerPlus->isChecked() ? 1 : 0;
    v.iTriggerMinus = w.Trigger->sbTriggerMinus->isChecked() ? 1 : 0;
    v.iTriggerLevel = w.Trigger->tbTriggerLEvel->value();
    v.iTriggerMode = w.Trigger->Mode();
    v.iTriggerPosition = w.Trigger->PreTrigger();
    v.siTriggerHysteresis = w.Trigger->Hysteresis();
    v.siTriggerHoldoff = w.Trigger->Holdoff();
    v.GeneratorFrequencyText = w.State.GeneratorFrequencyText;
    v.GeneratorLevel = w.State.GeneratorLevel;
    v.iTime = w.Timebase->cbTimeBase->currentIndex();
    v.iUnit1 = w.Channels->cbX1Unit()->currentIndex();
    v.iUnit2 = w.Channels->cbX2Unit()->currentIndex();
    v.iRefresh = int(w.Refresh());
    // A list without a selected row keeps the stored value.
    v.iLvX1 = w.Channels->lvX1()->currentRow() >= 0 && w.Channels->lvX1()->currentItem()
                      && w.Channels->lvX1()->currentItem()->isSelected()
                  ? w.Channels->lvX1()->currentRow()
                  : -1;
    v.iLvX2 = w.Channels->lvX2()->currentRow() >= 0 && w.Channels->lvX2()->currentItem()
                      && w.Channels->lvX2()->currentItem()->isSelected()
                  ? w.Channels->lvX2()->currentRow()
                  : -1;
    v.iMeasurements = w.acMeasurements->isChecked() ? 1 : 0;
    v.siKalmVMaxYCH1 = w.State.ChannelReadout[0].siKalmVMaxY;
    v.siKalmVMaxYCH2 = w.State.ChannelReadout[1].siKalmVMaxY;
    v.stKalmVWertCH1 = w.State.ChannelReadout[0].stKalmVWert;
    v.stKalmVWertCH2 = w.State.ChannelReadout[1].stKalmVWert;
    v.Routings = w.Channels->StoredRoutings;
    return v;
}

void SetSettingsFileName(const QString& fileName)
{
    g_settingsFile = fileName;
}

QString CurrentSettingsFileName()
{
    return g_settingsFile.isEmpty() ? SettingsFileName() : g_settingsFile;
}

void LoadSettings(TFMAnalyzer& w)
{
    // Without a file, Autoset shows the first signal whole (once the re-read
    // after the first activation has passed).
    w.NoSettingsFile = !QFileInfo::exists(CurrentSettingsFileName());
    ApplySettings(w, LoadSettingsValues(CurrentSettingsFileName()));
}

void SaveSettings(TFMAnalyzer& w)
{
    const QString file = CurrentSettingsFileName();
    SaveSettingsValues(CollectSettings(w, LoadSettingsValues(file)), file);
}

// ------------------------------------------------------------------ styles

TStyleController::TStyleController(TFMAnalyzer& w)
    : QObject(&w)
    , w_(w)
{
    TimerStyleChange = new QTimer(this);
    TimerStyleChange->setObjectName(QStringLiteral("TimerStyleChange"));
    TimerStyleChange->setInterval(250);
    TimerStyleChange->setSingleShot(true);
    connect(TimerStyleChange, &QTimer::timeout, this, [this] { RunGuarded([this] { TimerStyleChangeTimer(); }); });

    auto* group = new QActionGroup(this);
    const QStringList names = StyleNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = w.mnStyle->addAction(StyleMenuCaption(i));
        a->setCheckable(true);
        group->addAction(a);
        StyleActions << a;
        connect(a, &QAction::triggered, this, [this, i] { RunGuarded([this, i] { ChooseStyle(i); }); });
    }
}

void TStyleController::MarkCurrentStyle()
{
    const int current = int(StyleNames().indexOf(CurrentStyleName()));
    for (int i = 0; i < StyleActions.size(); ++i)
        StyleActions[i]->setChecked(i == current);
}

void TStyleController::ChooseStyle(int index)
{
    if (index < 0 || index >= StyleNames().size())
        return;
    w_.State.tinidata.bStyleindex = std::uint8_t(index);
    StyleStep(false);
}

void TStyleController::CacheComboLists()
{
    FComboCache.emplace();
    for (QComboBox* box : w_.findChildren<QComboBox*>()) {
        // A driver list still being made fills the box meanwhile.
        if (box == w_.Device->DriverCombo && w_.DriverListPending())
            continue;
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        (*FComboCache)[box] = items;
    }
}

void TStyleController::RestoreComboLists()
{
    if (!FComboCache)
        return;
    for (const auto& [box, items] : *FComboCache) {
        QStringList now;
        for (int i = 0; i < box->count(); ++i)
            now << box->itemText(i);
        // Only a box that lost its list gets it back; one filled anew
        // meanwhile (the trigger channel's inputs once the driver list has
        // come) keeps what it holds now.
        if (now == items || !now.isEmpty() || items.isEmpty())
            continue;
        const QSignalBlocker block(box);
        const int position = box->currentIndex();
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(position < box->count() ? position : -1);
    }
    FComboCache.reset();
}

void TStyleController::StyleStep(bool advance)
{
    CacheComboLists();
    w_.State.tinidata.bStyleindex = SetStyleByIndex(w_.State.tinidata.bStyleindex, advance);
    MarkCurrentStyle();
    // The timer runs once: a second click within it does not restart it.
    if (!TimerStyleChange->isActive())
        TimerStyleChange->start();
    SaveSettings(w_);
}

void TStyleController::Style1Click()
{
    StyleStep(true);
}

void TStyleController::FirstActivation()
{
    rereadPending_ = true;
    StyleStep(false);
}

void TStyleController::TimerStyleChangeTimer()
{
    TimerStyleChange->stop();
    RestoreComboLists();
    if (!rereadPending_)
        return;
    rereadPending_ = false;
    // A running scope keeps running: the re-read leaves its driver alone.
    ApplySettings(w_, LoadSettingsValues(CurrentSettingsFileName()), !w_.Engine.asiohost->Active());
    if (AfterReread)
        AfterReread();
    w_.Channels->trX1Offset()->setValue(w_.State.tinidata.itrCH1Offset);
    w_.Channels->trX2Offset()->setValue(w_.State.tinidata.itrCH2Offset);
    if (w_.NoSettingsFile) {
        w_.NoSettingsFile = false;
        w_.AutosetOnFirstSignal = true;
    }
}

#include "mainsettings.h"

#include "ui/application.h"
#include "ui/screenplace.h"
#include "core/uitext.h"
#include "scope/channelcolumn.h"
#include "scope/main_f.h"
#include "shell/styles.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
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
    if (w.CHannelbox->count() == 0)
        return;
    const int channel = v.iTriggerChannel < 0 ? 0 : v.iTriggerChannel;
    SelectQuietly(w.CHannelbox, channel);
    (channel == 0 ? w.BBTriggerCH1 : w.BBTriggerCH2)->setChecked(true);
}

// Row 6: the stored driver selected, or the first one. After a wait for the
// driver list also rows 7 - 10, and the rate box as it was.
void SelectStoredDriver(TFMAnalyzer& w, const TSettingsValues& v, bool afterWait)
{
    const int rate = w.cbSampletate->currentIndex();
    const QString rateText = w.cbSampletate->currentText();
    const int position = DriverPosition(w.DriverCombo, v.stAsioDriver);
    {
        const QSignalBlocker block(w.DriverCombo);
        if (position >= 0)
            w.DriverCombo->setCurrentIndex(position);
        else
            w.DriverCombo->setEditText(v.stAsioDriver);
    }
    RunGuarded([&w] { w.DriverComboChange(); });
    const bool known = position >= 0 && w.DriverCombo->currentIndex() == position && w.rzBtStartScope->isEnabled();
    const QString defaultDriver = TSettingsValues().stAsioDriver;
    w.StoredDriverName = known || v.stAsioDriver.compare(defaultDriver, Qt::CaseInsensitive) == 0 ? QString() : v.stAsioDriver;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!afterWait)
        return;
    SelectTriggerChannel(w, v);
    const QSignalBlocker block(w.cbSampletate);
    w.cbSampletate->setCurrentIndex(rate);
    w.cbSampletate->setEditText(rateText);
}

} // namespace

void ApplySettings(TFMAnalyzer& w, const TSettingsValues& v, bool selectDriver)
{
    // 1 - 4: placement, through the window's own size rule; a place off
    // every screen moves onto the nearest one.
    const QSize size(std::max(v.iWidth, TFMAnalyzer::MinimumWidth), std::max(v.iHeight, TFMAnalyzer::MinimumHeight));
    w.move(PlaceOnScreens(QRect(QPoint(v.iLeft, v.iTop), size)).topLeft());
    w.resize(size);
    // 5
    w.tinidata.bStyleindex = v.bStyleindex;
    // 6: the driver. A stored driver that is not there today is kept for the
    // next start; the selection then falls back to the first driver. While
    // the driver list is still being made, the box shows the stored name and
    // the selection waits for the list: it then also does what the rows
    // after it would have done with the driver's inputs (7 - 10) and leaves
    // the rate box as it finds it (24).
    if (selectDriver) {
        const bool later = w.DriverListPending();
        if (later) {
            const QSignalBlocker block(w.DriverCombo);
            w.DriverCombo->setEditText(v.stAsioDriver);
        }
        w.WhenDriversListed([&w, v, later] { SelectStoredDriver(w, v, later); }, QStringLiteral("settings"));
    }
    // 7 - 10: the trigger.
    SelectTriggerChannel(w, v);
    w.sbTriggerPlus->setChecked(v.iTriggerPlus != 0);
    w.sbTriggerMinus->setChecked(v.iTriggerMinus != 0);
    w.tinidata.iTriggerOffset = v.iTriggerLevel;
    // 11: the timebase; the bar shows the same entry.
    SelectQuietly(w.cbTimeBase, v.iTime);
    {
        const QSignalBlocker block(w.tbTimeBase);
        w.tbTimeBase->setValue(std::max(0, w.cbTimeBase->currentIndex()));
    }
    // 12 - 13: the units, each with its handler.
    SelectQuietly(w.cbX1Unit, std::max(0, v.iUnit1));
    RunGuarded([&w] { w.cbX1UnitChange(0); });
    SelectQuietly(w.cbX2Unit, std::max(0, v.iUnit2));
    RunGuarded([&w] { w.cbX1UnitChange(1); });
    // 14 - 15: the rows the next unit choice selects.
    SetTag(w.lvX1, v.iLvX1);
    SetTag(w.lvX2, v.iLvX2);
    // 18 - 19
    w.State.GeneratorFrequencyText = v.GeneratorFrequencyText;
    w.State.GeneratorLevel = v.GeneratorLevel;
    // 20 - 23
    w.ChannelReadout[0].siKalmVMaxY = v.siKalmVMaxYCH1;
    w.ChannelReadout[1].siKalmVMaxY = v.siKalmVMaxYCH2;
    w.ChannelReadout[0].stKalmVWert = v.stKalmVWertCH1;
    w.ChannelReadout[1].stKalmVWert = v.stKalmVWertCH2;
    // 24 (a running scope keeps its rate)
    if (selectDriver)
        SelectQuietly(w.cbSampletate, v.iSampleRate);
    // 16 - 17 and 25 - 38 (the settings record; the offsets after the unit
    // handlers, which move the bars).
    StoreInIniData(v, w.tinidata);
}

TSettingsValues CollectSettings(const TFMAnalyzer& w, const TSettingsValues& stored)
{
    TSettingsValues v = stored;
    // No driver list yet: the driver and the trigger channel stay as stored.
    const bool listed = !w.DriverListPending();
    if (listed)
        v.stAsioDriver = w.StoredDriverName.isEmpty() ? w.DriverCombo->currentText() : w.StoredDriverName;
    v.iSampleRate = w.cbSampletate->currentIndex();
    v.iWidth = w.width();
    v.iHeight = w.height();
    v.iLeft = w.x();
    v.iTop = w.y();
    TakeFromIniData(w.tinidata, v);
    if (listed)
        v.iTriggerChannel = w.CHannelbox->currentIndex();
    v.iTriggerPlus = w.sbTriggerPlus->isChecked() ? 1 : 0;
    v.iTriggerMinus = w.sbTriggerMinus->isChecked() ? 1 : 0;
    v.iTriggerLevel = w.tbTriggerLEvel->value();
    v.GeneratorFrequencyText = w.State.GeneratorFrequencyText;
    v.GeneratorLevel = w.State.GeneratorLevel;
    v.iTime = w.cbTimeBase->currentIndex();
    v.iUnit1 = w.cbX1Unit->currentIndex();
    v.iUnit2 = w.cbX2Unit->currentIndex();
    // A list without a selected row keeps the stored value.
    v.iLvX1 = w.lvX1->currentRow() >= 0 && w.lvX1->currentItem() && w.lvX1->currentItem()->isSelected() ? w.lvX1->currentRow() : -1;
    v.iLvX2 = w.lvX2->currentRow() >= 0 && w.lvX2->currentItem() && w.lvX2->currentItem()->isSelected() ? w.lvX2->currentRow() : -1;
    v.siKalmVMaxYCH1 = w.ChannelReadout[0].siKalmVMaxY;
    v.siKalmVMaxYCH2 = w.ChannelReadout[1].siKalmVMaxY;
    v.stKalmVWertCH1 = w.ChannelReadout[0].stKalmVWert;
    v.stKalmVWertCH2 = w.ChannelReadout[1].stKalmVWert;
    return v;
}

void SetSettingsFileName(const QString& fileName) { g_settingsFile = fileName; }

QString CurrentSettingsFileName()
{
    return g_settingsFile.isEmpty() ? SettingsFileName() : g_settingsFile;
}

void LoadSettings(TFMAnalyzer& w)
{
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
}

void TStyleController::CacheComboLists()
{
    FComboCache.emplace();
    for (QComboBox* box : w_.findChildren<QComboBox*>()) {
        // A driver list still being made fills the box meanwhile.
        if (box == w_.DriverCombo && w_.DriverListPending())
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
    w_.tinidata.bStyleindex = SetStyleByIndex(w_.tinidata.bStyleindex, advance);
    // The timer runs once: a second click within it does not restart it.
    if (!TimerStyleChange->isActive())
        TimerStyleChange->start();
    SaveSettings(w_);
}

void TStyleController::Style1Click() { StyleStep(true); }

void TStyleController::FirstActivation() { StyleStep(false); }

void TStyleController::TimerStyleChangeTimer()
{
    TimerStyleChange->stop();
    RestoreComboLists();
    // A running scope keeps running: the re-read leaves its driver alone.
    ApplySettings(w_, LoadSettingsValues(CurrentSettingsFileName()), !w_.asiohost->Active());
    if (AfterReread)
        AfterReread();
    w_.trX1Offset->setValue(w_.tinidata.itrCH1Offset);
    w_.trX2Offset->setValue(w_.tinidata.itrCH2Offset);
}

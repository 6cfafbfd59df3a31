/*
 * Builds a fixed 60-pixel-wide column of trigger controls, maps stored trigger values onto its
 * boxes and back, and writes the chosen trigger into TScopeSettings. User edits of the level bar,
 * the slope buttons and the four boxes all feed the one SettingsChanged signal. The Set… methods
 * select entries under a QSignalBlocker, so loading stored values emits nothing. Each box's
 * entries line up by position with a static value table, so a box's current index is also the
 * index into PreTriggerPercents, HysteresisValues or HoldoffValues. The boxes are empty until
 * TranslateItems fills them, so that call must come before any entry is selected.
 */
#include "triggercolumn.h"

#include "core/uitext.h"
#include "scope/channelcolumn.h"
#include "scope/scopesettings.h"
#include "ui/levellight.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TTriggerColumn::TTriggerColumn(QWidget* parent)
    : QWidget(parent)
{
    lbTrigger = new QLabel(QStringLiteral("Trigger"), this);
    // The bar runs from -100 to 100, and WriteSettings divides by -10, so the stored level runs
    // from 10 at position -100 down to -10 at position 100.
    tbTriggerLEvel = ScopeVerticalBar(this, -100, 100, -10);
    tbTriggerLEvel->setObjectName(QStringLiteral("tbTriggerLEvel"));
    sbTriggerPlus = ScopeSpeedButton(QStringLiteral("+"), this, true);
    sbTriggerMinus = ScopeSpeedButton(QStringLiteral("-"), this, true);
    sbTriggerAutoSetLevel = ScopeSpeedButton(QStringLiteral("Auto"), this);
    paTriggerOk = new QLabel(this);
    paTriggerOk->setFrameShape(QFrame::Panel);
    paTriggerOk->setFrameShadow(QFrame::Sunken);
    paTriggerOk->setMinimumHeight(20);
    SetPanelColour(paTriggerOk, LevelRed);

    auto box = [this](const char* name, const QString& tip) {
        auto* b = new QComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setFixedWidth(60);
        return b;
    };
    // The tooltips start empty because TranslateItems sets them in the current language.
    cbTriggerMode = box("cbTriggerMode", QString());
    cbTriggerPosition = box("cbTriggerPosition", QString());
    cbTriggerHysteresis = box("cbTriggerHysteresis", QString());
    cbTriggerHoldoff = box("cbTriggerHoldoff", QString());
    sbTriggerArm = ScopeSpeedButton(QStringLiteral("Arm"), this);
    sbTriggerArm->setObjectName(QStringLiteral("sbTriggerArm"));
    SetTag(sbTriggerArm, 614);
    // On the still empty boxes, refill keeps index -1, so each box ends with no selection and the
    // lines below choose the defaults. All of this happens before the connects, so construction
    // emits no SettingsChanged.
    TranslateItems();
    cbTriggerMode->setCurrentIndex(int(TriggerMode::Normal));
    for (QComboBox* b : {cbTriggerPosition, cbTriggerHysteresis, cbTriggerHoldoff})
        b->setCurrentIndex(0);

    setFixedWidth(60);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(lbTrigger, 0, Qt::AlignHCenter);
    column->addWidget(tbTriggerLEvel, 1, Qt::AlignHCenter);
    auto* slopes = new QHBoxLayout;
    slopes->setSpacing(0);
    slopes->addWidget(sbTriggerPlus);
    slopes->addWidget(sbTriggerMinus);
    column->addLayout(slopes);
    column->addWidget(sbTriggerAutoSetLevel);
    column->addWidget(cbTriggerMode);
    column->addWidget(sbTriggerArm);
    column->addWidget(cbTriggerPosition);
    column->addWidget(cbTriggerHysteresis);
    column->addWidget(cbTriggerHoldoff);
    column->addWidget(paTriggerOk);
    for (QToolButton* b : {sbTriggerPlus, sbTriggerMinus})
        b->setFixedWidth(24);
    sbTriggerAutoSetLevel->setFixedWidth(60);
    sbTriggerArm->setFixedWidth(60);

    connect(tbTriggerLEvel, &QSlider::valueChanged, this, &TTriggerColumn::SettingsChanged);
    for (QToolButton* b : {sbTriggerPlus, sbTriggerMinus})
        connect(b, &QToolButton::toggled, this, &TTriggerColumn::SettingsChanged);
    for (QComboBox* b : {cbTriggerMode, cbTriggerPosition, cbTriggerHysteresis, cbTriggerHoldoff})
        connect(b, &QComboBox::currentIndexChanged, this, &TTriggerColumn::SettingsChanged);
    // The mode is switched to Single first, and that emits SettingsChanged because this box is not
    // blocked. ArmSingle comes only afterwards, so its receiver already sees Single.
    connect(sbTriggerArm, &QToolButton::clicked, this, [this] {
        if (cbTriggerMode->currentIndex() != int(TriggerMode::Single))
            cbTriggerMode->setCurrentIndex(int(TriggerMode::Single));
        emit ArmSingle();
    });
}

namespace {

// The entry nearest to a stored value.
template <class T, std::size_t N> int Nearest(const T (&values)[N], double v)
{
    // Ties keep the earlier entry because the comparison is strict. For example, 30 against {0,
    // 10, 50, 90} finds 10 and 50 both 20 away and returns index 1, "10 %".
    int best = 0;
    for (int i = 1; i < int(N); ++i)
        if (std::fabs(double(values[i]) - v) < std::fabs(double(values[best]) - v))
            best = i;
    return best;
}

void Select(QComboBox* box, int index)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
}

} // namespace

void TTriggerColumn::SetMode(int mode)
{
    // Only 0, 1 and 2 name entries; for example, a stored 5 selects Normal.
    Select(cbTriggerMode, mode >= 0 && mode <= 2 ? mode : int(TriggerMode::Normal));
}
void TTriggerColumn::SetPreTrigger(int percent)
{
    Select(cbTriggerPosition, Nearest(PreTriggerPercents, percent));
}
// For example, 0.7 picks 0.5 (index 2) and 0.2 picks Off, being 0.2 away against 0.3 from 0.5.
// Positive infinity is not finite, so it also lands on Off.
void TTriggerColumn::SetHysteresis(float percentFs)
{
    // Any negative value is "Auto"; a value that is no number is "Off".
    Select(cbTriggerHysteresis, percentFs < 0              ? 1
                                : std::isfinite(percentFs) ? Nearest(HysteresisValues, percentFs)
                                                           : 0);
}
void TTriggerColumn::SetHoldoff(float milliseconds)
{
    // A NaN or infinite holdoff selects the first entry, 0 ms.
    Select(cbTriggerHoldoff, std::isfinite(milliseconds) ? Nearest(HoldoffValues, milliseconds) : 0);
}
int TTriggerColumn::Mode() const
{
    // With no entry selected the index is -1, and max keeps it in range. The getters below use the
    // same guard to index their tables.
    return std::max(0, cbTriggerMode->currentIndex());
}
int TTriggerColumn::PreTrigger() const
{
    return PreTriggerPercents[std::max(0, cbTriggerPosition->currentIndex())];
}
float TTriggerColumn::Hysteresis() const
{
    return HysteresisValues[std::max(0, cbTriggerHysteresis->currentIndex())];
}
float TTriggerColumn::Holdoff() const
{
    return HoldoffValues[std::max(0, cbTriggerHoldoff->currentIndex())];
}

void TTriggerColumn::WriteSettings(TScopeSettings& settings) const
{
    // For example, bar position 25 stores the level -2.5.
    settings.Trigger.Level = -float(tbTriggerLEvel->value()) / 10.0f;
    // If both buttons are checked, "+" wins; if neither is, the trigger runs free.
    settings.Trigger.Slope = sbTriggerPlus->isChecked()    ? TriggerSlope::Rising
                             : sbTriggerMinus->isChecked() ? TriggerSlope::Falling
                                                           : TriggerSlope::Free;
    settings.Trigger.Mode = TriggerMode(Mode());
    settings.Trigger.PreTriggerPercent = PreTrigger();
    settings.Trigger.HysteresisFs = Hysteresis();
    settings.Trigger.HoldoffMs = Holdoff();
}

void TTriggerColumn::ShowFound(bool found, bool freeRun)
{
    // found outranks freeRun, so a found event shows lime even when freeRun is set.
    SetPanelColour(paTriggerOk, found ? LevelLime : freeRun ? LevelYellow : LevelRed);
}

void TTriggerColumn::ShowNoDevice()
{
    SetPanelColour(paTriggerOk, LevelSilver);
}

void TTriggerColumn::TranslateItems()
{
    // Keeps the selected position across clear and addItems, with signals blocked so a language
    // change emits no SettingsChanged. The position carries over only because the entry count
    // stays the same.
    auto refill = [](QComboBox* box, const QStringList& items, const QString& tip) {
        const QSignalBlocker block(box);
        const int position = box->currentIndex();
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(position);
        box->setToolTip(tip);
    };
    // The same text serves the mode box's first entry and the hysteresis entry -1.
    const QString autoText = QStringLiteral("Auto");
    refill(cbTriggerMode, {autoText, QStringLiteral("Normal"), GetUIText(QStringLiteral("Single"), 613)},
           GetUIText(QStringLiteral("Trigger mode"), 610));
    QStringList items;
    for (int p : PreTriggerPercents)
        items << QStringLiteral("%1 %").arg(p);
    refill(cbTriggerPosition, items, GetUIText(QStringLiteral("Trigger point on the screen"), 616));
    items.clear();
    for (float h : HysteresisValues)
        items << (h < 0    ? autoText
                  : h == 0 ? GetUIText(QStringLiteral("Off"), 618)
                           : QLocale().toString(double(h)) + QStringLiteral(" %"));
    refill(cbTriggerHysteresis, items, GetUIText(QStringLiteral("Hysteresis (%Fs)"), 617));
    items.clear();
    for (float h : HoldoffValues)
        items << QLocale().toString(double(h)) + QStringLiteral(" ms");
    refill(cbTriggerHoldoff, items, QStringLiteral("Holdoff"));
    sbTriggerArm->setToolTip(GetUIText(QStringLiteral("Single: wait for the next trigger event"), 615));
}

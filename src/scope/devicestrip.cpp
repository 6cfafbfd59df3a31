/*
 * Builds the bottom strip: two level lights, the driver box, the sample rate box, the buffer label
 * over the audio settings button, and the heartbeat bar over the start button. Its Show methods
 * let the main window put device state on these controls without setting off its own handlers.
 * WriteSettings reads the chosen rate back. Of these controls, only the rate box's text changes
 * are reported, through SettingsChanged. The heartbeat bar draws itself flat and is repainted only
 * when its fill moves by a pixel.
 */
#include "devicestrip.h"

#include "core/localenum.h"
#include "core/uitext.h"
#include "scope/dropdownbox.h"
#include "scope/scopeengine.h"
#include "scope/scopesettings.h"
#include "ui/levellight.h"

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The pixels of the heartbeat bar's groove that value fills.
int HeartbeatFill(const QProgressBar& bar, int value, int grooveWidth)
{
    // The span is at least 1, so a bar whose minimum equals its maximum does not divide by zero.
    // 64-bit arithmetic keeps the product of value and width from overflowing. Example: with a
    // range of 0 to 100 and a 98-pixel groove, value 50 fills 50 * 98 / 100 = 49 pixels.
    const qint64 span = std::max<qint64>(1, qint64(bar.maximum()) - bar.minimum());
    return int((qint64(value) - bar.minimum()) * grooveWidth / span);
}

// The heartbeat: a progress bar that draws itself flat, in the palette's
// colours, and whole (nothing behind it shows through). It moves a pixel or
// more at nearly every screen in "Live", where the style's rounded and
// shaded bar cost more than the rest of the strip's repaints together.
class THeartbeatBar : public QProgressBar {
public:
    THeartbeatBar()
    {
        // The paint event fills every pixel itself, so Qt does not need to clear the background
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, palette().color(QPalette::Mid));
        // The frame is one pixel on each side; ShowHeartbeat measures the groove as the width
        // minus 2 to match.
        const QRect groove = r.adjusted(1, 1, -1, -1);
        p.fillRect(groove, palette().color(QPalette::Base));
        const int filled = HeartbeatFill(*this, value(), groove.width());
        // A fill of zero pixels draws no highlight at all.
        if (filled > 0)
            p.fillRect(QRect(groove.topLeft(), QSize(filled, groove.height())), palette().color(QPalette::Highlight));
    }
};

// A label above a control, as one column of the strip.
QWidget* StripColumn(QWidget* top, QWidget* bottom)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    v->addWidget(top);
    v->addWidget(bottom);
    return w;
}

QLabel* TaggedLabel(const QString& text, int id)
{
    // The label's text and its tag share the same id.
    auto* label = new QLabel(GetUIText(text, id));
    SetTag(label, id);
    return label;
}

} // namespace

TDeviceStrip::TDeviceStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paBottomStrip"));
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);

    lbLevel = new QLabel(QStringLiteral(" Level"));
    auto* indicators = new QWidget;
    auto* pair = new QHBoxLayout(indicators);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(2);
    // Both lights are built in one loop; comparing the pointer to the member's address picks the
    // caption "1" or "2".
    for (QLabel** p : {&paLevelCH1, &paLevelCH2}) {
        *p = new QLabel(p == &paLevelCH1 ? QStringLiteral("1") : QStringLiteral("2"));
        (*p)->setAlignment(Qt::AlignCenter);
        (*p)->setFixedSize(22, 20);
        (*p)->setFrameShape(QFrame::Panel);
        (*p)->setFrameShadow(QFrame::Sunken);
        pair->addWidget(*p);
    }
    paLevelCH1->setObjectName(QStringLiteral("paLevelCH1"));
    paLevelCH2->setObjectName(QStringLiteral("paLevelCH2"));
    row->addWidget(StripColumn(lbLevel, indicators));

    Label2 = TaggedLabel(QStringLiteral("Audio interface"), 122);
    auto* drivers = new TDropDownBox;
    drivers->BeforePopup = [this] { emit DriverListOpening(); };
    DriverCombo = drivers;
    DriverCombo->setObjectName(QStringLiteral("DriverCombo"));
    DriverCombo->setMinimumWidth(200);
    row->addWidget(StripColumn(Label2, DriverCombo), 1);

    lb_channel = TaggedLabel(QStringLiteral("Sample rate"), 123);
    cbSampletate = EditableBox();
    cbSampletate->setObjectName(QStringLiteral("cbSampletate"));
    for (double rate : TScopeEngine::SampleRates)
        cbSampletate->addItem(QString::number(qint64(rate)));
    cbSampletate->setCurrentIndex(0);
    // The applied rate text starts as the first rate's text, and ShowRatePosition keeps it in step
    // afterwards.
    AppliedRateText = cbSampletate->currentText();
    cbSampletate->setMinimumWidth(90);
    row->addWidget(StripColumn(lb_channel, cbSampletate));

    lbASIOBufferSize = TaggedLabel(QStringLiteral("Buffer"), 121);
    lbASIOBufferSize->setObjectName(QStringLiteral("lbASIOBufferSize"));
    Bt_CP = new QPushButton(GetUIText(QStringLiteral("Audio settings..."), 124));
    Bt_CP->setObjectName(QStringLiteral("Bt_CP"));
    SetTag(Bt_CP, 124);
    // The button stays disabled until SetDriverControlsEnabled enables it together with the driver
    // box and the rate box.
    Bt_CP->setEnabled(false);
    row->addWidget(StripColumn(lbASIOBufferSize, Bt_CP));

    ProgressBar1 = new THeartbeatBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(8);
    rzBtStartScope = new QPushButton(StartText());
    rzBtStartScope->setObjectName(QStringLiteral("rzBtStartScope"));
    rzBtStartScope->setCheckable(true);
    QFont bold = rzBtStartScope->font();
    bold.setBold(true);
    rzBtStartScope->setFont(bold);
    rzBtStartScope->setToolTip(QStringLiteral("Shortcut Strg-M"));
    // The start button starts disabled; nothing in this file enables it.
    rzBtStartScope->setEnabled(false);
    rzBtStartScope->setMinimumWidth(90);
    row->addWidget(StripColumn(ProgressBar1, rzBtStartScope));

    // The action carries Ctrl+M, the shortcut the button's tooltip names; it is parented to the
    // strip but not connected to anything here.
    acStartScope = new QAction(GetUIText(QStringLiteral("Start/Stop"), 160), this);
    SetTag(acStartScope, 160);
    acStartScope->setObjectName(QStringLiteral("acStartScope"));
    acStartScope->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));

    // Only the rate box's text reports a change from this strip; choosing a driver or pressing a
    // button emits nothing from here.
    connect(cbSampletate, &QComboBox::currentTextChanged, this, &TDeviceStrip::SettingsChanged);
}

void TDeviceStrip::ShowOnlyRate()
{
    // A rate with no position in the table (RatePosition below 0) leaves the box as it is.
    const int position = TScopeEngine::RatePosition(DriverOnlyRate);
    if (position >= 0)
        ShowRatePosition(position);
}

QString StartText()
{
    return GetUIText(QStringLiteral("Start"), 161);
}

QString StopText()
{
    return GetUIText(QStringLiteral("Stop"), 162);
}

int TDeviceStrip::SelectedRatePosition() const
{
    // Matching the current text, not reading the index, means typed text that equals no entry
    // exactly, case included, gives -1.
    return cbSampletate->findText(cbSampletate->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

void TDeviceStrip::WriteSettings(TScopeSettings& settings) const
{
    const int position = SelectedRatePosition();
    // Only positions 0 to 3 map to a rate; -1 or any larger position gives 0.0.
    settings.SampleRate = position >= 0 && position < 4 ? TScopeEngine::SampleRates[position] : 0.0;
}

void TDeviceStrip::ShowRatePosition(int position)
{
    {
        // The blocker keeps the change of index and text from emitting SettingsChanged, so a rate
        // shown from the device is not taken for a user's choice.
        const QSignalBlocker block(cbSampletate);
        cbSampletate->setCurrentIndex(position);
        // The box is editable, so its edit text is set as well, replacing anything typed into it.
        cbSampletate->setEditText(cbSampletate->itemText(position));
    }
    // This is read after the blocker is released, so it holds exactly what the box now shows.
    AppliedRateText = cbSampletate->currentText();
}

void TDeviceStrip::SetDriverControlsEnabled(bool enabled)
{
    Bt_CP->setEnabled(enabled);
    DriverCombo->setEnabled(enabled);
    cbSampletate->setEnabled(enabled);
}

void TDeviceStrip::ShowBufferSize(int size, int minimum, int maximum)
{
    // Example: size 256, minimum 64 and maximum 2048 give "Buffer: 256/64-2048", each number in
    // the locale's format.
    lbASIOBufferSize->setText(GetUIText(QStringLiteral("Buffer"), 121) + QStringLiteral(": ") + FormatLocaleInteger(size) + QStringLiteral("/")
                              + FormatLocaleInteger(minimum) + QStringLiteral("-") + FormatLocaleInteger(maximum));
}

void TDeviceStrip::ShowLevels(float ch1, float ch2)
{
    ShowLevel(paLevelCH1, ch1);
    ShowLevel(paLevelCH2, ch2);
}

void TDeviceStrip::ShowHeartbeat(int value)
{
    QProgressBar* bar = ProgressBar1;
    const int before = bar->value();
    // An unchanged value returns at once, without touching the bar.
    if (before == value)
        return;
    // A progress bar repaints itself at once when its value moves a pixel:
    // at every few captures a picture of its own, handed to the window
    // system apart from the chart's. With its updates held the new value
    // is drawn with the window's next picture instead, and only when the
    // bar's fill changes by a pixel (a bar without children: the attribute
    // alone holds its updates).
    bar->setAttribute(Qt::WA_UpdatesDisabled, true);
    bar->setValue(value);
    bar->setAttribute(Qt::WA_UpdatesDisabled, false);
    // The groove is the bar's width less the one-pixel frame on either side, as paintEvent draws
    // it.
    const int groove = bar->width() - 2;
    // A change that does not move the fill by a whole pixel is not repainted. On a 98-pixel
    // groove, moving from 50 to 51 fills 49 pixels both times (51 * 98 / 100 = 49.98, truncated to
    // 49), so there is no update.
    if (HeartbeatFill(*bar, bar->value(), groove) != HeartbeatFill(*bar, before, groove))
        bar->update();
}

void TDeviceStrip::ShowNoDevice()
{
    // With no device, both lights show silver.
    SetPanelColour(paLevelCH1, LevelSilver);
    SetPanelColour(paLevelCH2, LevelSilver);
}

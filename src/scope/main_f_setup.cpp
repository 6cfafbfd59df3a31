// The main window's binding to the audio interface: the bottom strip (driver,
// sample rate, driver panel, start/stop, level indicators), the trigger
// channel box, and the capture cycle's handler and timers.

#include "main_f.h"

#include "ui/levellight.h"
#include "ui/application.h"
#include "core/localenum.h"
#include "core/notices.h"
#include "core/uitext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Positions of the sample-rate box.
constexpr double SampleRates[] = {44100.0, 48000.0, 96000.0, 192000.0};

// The scope refuses shorter driver buffers.
constexpr int MinimumBufferSize = 1024;

// A device lost again this soon after the scope started again by itself
// counts as the same trouble: the waits between tries go on growing.
constexpr qint64 FlappingMs = 5000;

// The position of a rate in the sample-rate box (-1: not there).
int RatePosition(double rate)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(SampleRates[i] - rate) < 0.5)
            return i;
    return -1;
}

// The entry whose text the box shows (an editable box may show text that is
// no entry: -1).
int SelectedPosition(const QComboBox* box)
{
    return box->findText(box->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

QComboBox* EditableBox()
{
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // No completion: it would replace the text while it is being typed.
    box->setCompleter(nullptr);
    return box;
}

// A box whose entry is chosen from its list and never typed: its text field
// only shows the choice (a click on it opens the list). BeforePopup runs each
// time the list is about to open.
class TDropDownBox final : public QComboBox {
public:
    TDropDownBox()
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setCompleter(nullptr);
        lineEdit()->setReadOnly(true);
        lineEdit()->installEventFilter(this);
    }

    std::function<void()> BeforePopup;

    void showPopup() override
    {
        if (BeforePopup)
            RunGuarded(BeforePopup);
        QComboBox::showPopup();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == lineEdit() && e->type() == QEvent::MouseButtonPress && isEnabled()) {
            showPopup();
            return true;
        }
        return QComboBox::eventFilter(watched, e);
    }
};

// A label above a control, as one column of the bottom strip.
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
    auto* label = new QLabel(GetUIText(text, id));
    SetTag(label, id);
    return label;
}

// The generator display read as a whole number of hertz, when it holds one.
std::optional<float> WholeFrequency(const QString& text)
{
    bool ok = false;
    const int f = text.trimmed().toInt(&ok, 10);
    if (!ok || f <= 0)
        return std::nullopt;
    return static_cast<float>(f);
}

} // namespace

void TFMAnalyzer::SetupAcquisition(TDriverList drivers)
{
    asiohost = std::make_unique<TASIOHost>(std::move(drivers));
    asiohost->OnBufferSwitch32 = [this](TASIOHost& sender, const TASIOBufferSwitch& buffers) {
        AsioHostBufferSwitch32(sender, buffers);
    };
    asiohost->OnStreamLost = [this] { AudioDeviceLost(); };
    asiohost->OnDriverListReady = [this] { DriverListArrived(); };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TFMAnalyzer::Timer1Timer);
    wakeTimer1_ = std::make_unique<TCrossThreadWakeUp>([this] { Timer1->start(); });
    // Looks for a finished capture only when one is due.
    wakeTimer1_->SetListening(false);
    Capture.SetWakeUp(wakeTimer1_.get());

    TimerParameter = new QTimer(this);
    TimerParameter->setObjectName(QStringLiteral("TimerParameter"));
    TimerParameter->setInterval(250);
    connect(TimerParameter, &QTimer::timeout, this, &TFMAnalyzer::TimerParameterTimer);

    TimerDeviceRetry = new QTimer(this);
    TimerDeviceRetry->setObjectName(QStringLiteral("TimerDeviceRetry"));
    TimerDeviceRetry->setSingleShot(true);
    TimerDeviceRetry->setInterval(DeviceRetryFirstMs);
    connect(TimerDeviceRetry, &QTimer::timeout, this, &TFMAnalyzer::TimerDeviceRetryTimer);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    paScopeArea = new QWidget;
    layScopeArea = new QHBoxLayout(paScopeArea);
    layScopeArea->setContentsMargins(2, 2, 2, 2);
    BuildRightColumn();
    layScopeArea->addWidget(paRightColumn, 0, Qt::AlignRight);
    column->addWidget(paScopeArea, 1);
    paBottomStrip = BuildBottomStrip();
    column->addWidget(paBottomStrip);
    setCentralWidget(central);

    acStartScope = new QAction(QStringLiteral("Start/Stop"), this);
    acStartScope->setObjectName(QStringLiteral("acStartScope"));
    acStartScope->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    addAction(acStartScope);
    connect(acStartScope, &QAction::triggered, this, &TFMAnalyzer::acStartScopeExecute);
    acClose = new QAction(GetUIText(QStringLiteral("Close"), 105), this);
    acClose->setObjectName(QStringLiteral("acClose"));
    SetTag(acClose, 105);
    connect(acClose, &QAction::triggered, this, &TFMAnalyzer::acCloseExecute);

    // The driver list is filled when the window is created (FormCreate).
    DriverCombo->setEditText(QStringLiteral("Select an audio driver"));
    connect(DriverCombo, &QComboBox::currentTextChanged, this, &TFMAnalyzer::DriverComboChange);
    // A rate chosen from the list or set by the program applies at once;
    // text being typed waits for Enter or for the box to lose focus.
    connect(cbSampletate, &QComboBox::currentTextChanged, this, [this] {
        if (!cbSampletate->lineEdit()->isModified())
            ApplySampleRateBox();
    });
    connect(cbSampletate->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplySampleRateBox(); });
    connect(CHannelbox, &QComboBox::currentTextChanged, this, &TFMAnalyzer::CHannelboxChange);
    connect(rzBtStartScope, &QPushButton::clicked, this, &TFMAnalyzer::rzBtStartScopeClick);
    connect(Bt_CP, &QPushButton::clicked, this, &TFMAnalyzer::Bt_CPClick);
}

QWidget* TFMAnalyzer::BuildBottomStrip()
{
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("paBottomStrip"));
    strip->setFixedHeight(50);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);

    lbLevel = new QLabel(QStringLiteral(" Level"));
    auto* indicators = new QWidget;
    auto* pair = new QHBoxLayout(indicators);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(2);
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
    drivers->BeforePopup = [this] { DriverComboDropDown(); };
    DriverCombo = drivers;
    DriverCombo->setObjectName(QStringLiteral("DriverCombo"));
    DriverCombo->setMinimumWidth(200);
    row->addWidget(StripColumn(Label2, DriverCombo), 1);

    lb_channel = TaggedLabel(QStringLiteral("Sample rate"), 123);
    cbSampletate = EditableBox();
    cbSampletate->setObjectName(QStringLiteral("cbSampletate"));
    cbSampletate->addItems({QStringLiteral("44100"), QStringLiteral("48000"), QStringLiteral("96000"),
                            QStringLiteral("192000")});
    cbSampletate->setCurrentIndex(0);
    appliedRateText_ = cbSampletate->currentText();
    cbSampletate->setMinimumWidth(90);
    row->addWidget(StripColumn(lb_channel, cbSampletate));

    lbASIOBufferSize = TaggedLabel(QStringLiteral("ASIO Buffer Size"), 121);
    lbASIOBufferSize->setObjectName(QStringLiteral("lbASIOBufferSize"));
    Bt_CP = new QPushButton(GetUIText(QStringLiteral("ASIO Control..."), 124));
    Bt_CP->setObjectName(QStringLiteral("Bt_CP"));
    SetTag(Bt_CP, 124);
    Bt_CP->setEnabled(false);
    row->addWidget(StripColumn(lbASIOBufferSize, Bt_CP));

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(8);
    rzBtStartScope = new QPushButton(QStringLiteral("Start"));
    rzBtStartScope->setObjectName(QStringLiteral("rzBtStartScope"));
    rzBtStartScope->setCheckable(true);
    QFont bold = rzBtStartScope->font();
    bold.setBold(true);
    rzBtStartScope->setFont(bold);
    rzBtStartScope->setToolTip(QStringLiteral("Shortcut Strg-M"));
    rzBtStartScope->setEnabled(false);
    rzBtStartScope->setMinimumWidth(90);
    row->addWidget(StripColumn(ProgressBar1, rzBtStartScope));
    return strip;
}

void TFMAnalyzer::BuildRightColumn()
{
    paRightColumn = new QWidget;
    paRightColumn->setObjectName(QStringLiteral("paRightColumn"));
    paRightColumn->setFixedWidth(186);
    layRightColumn = new QVBoxLayout(paRightColumn);
    layRightColumn->setContentsMargins(0, 0, 0, 0);
    layRightColumn->addStretch(1);

    auto* inputs = new QHBoxLayout;
    for (QLabel** p : {&lbCH1AudioInterfaceEingang, &lbCH2AudioInterfaceEingang}) {
        *p = new QLabel(QStringLiteral("??"));
        QFont small = (*p)->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        (*p)->setFont(small);
        inputs->addWidget(*p);
    }
    lbCH1AudioInterfaceEingang->setObjectName(QStringLiteral("lbCH1AudioInterfaceEingang"));
    lbCH2AudioInterfaceEingang->setObjectName(QStringLiteral("lbCH2AudioInterfaceEingang"));
    layRightColumn->addLayout(inputs);

    cbOversamplingMode = new QCheckBox(QStringLiteral("Hi-Res"));
    cbOversamplingMode->setObjectName(QStringLiteral("cbOversamplingMode"));
    layRightColumn->addWidget(cbOversamplingMode);
    CHannelbox = new TDropDownBox;
    CHannelbox->setObjectName(QStringLiteral("CHannelbox"));
    layRightColumn->addWidget(CHannelbox);
}

void TFMAnalyzer::SetDriverControlsEnabled(bool enabled)
{
    Bt_CP->setEnabled(enabled);
    DriverCombo->setEnabled(enabled);
    cbSampletate->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Interface setup

void TFMAnalyzer::DriverComboChange()
{
    // Nothing to choose from yet: the selection runs once the list is there.
    if (DriverListPending()) {
        WhenDriversListed([this] { DriverComboChange(); }, QStringLiteral("DriverComboChange"));
        return;
    }
    EndDeviceWait();
    Bt_CP->setEnabled(false);
    rzBtStartScope->setEnabled(false);

    const QString text = DriverCombo->currentText();
    int index = -1;
    for (int i = 0; i < DriverCombo->count() && index < 0; ++i)
        if (DriverCombo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0 && !asiohost->DriverList().isEmpty())
        index = 0;

    if (index >= 0) {
        {
            // The handler's own selection does not run it again.
            const QSignalBlocker block(DriverCombo);
            DriverCombo->setCurrentIndex(index);
            DriverCombo->setEditText(DriverCombo->itemText(index));
        }
        asiohost->SetDriverIndex(index);
        asiohost->OpenDriver();
        const int inputs = asiohost->InputChannelCount();
        {
            const QSignalBlocker block(CHannelbox);
            CHannelbox->clear();
            for (int i = 0; i < inputs; ++i)
                CHannelbox->addItem(asiohost->GetInputChannelInfo(i));
        }
        if (inputs >= 1)
            lbCH1AudioInterfaceEingang->setText(asiohost->GetInputChannelInfo(0));
        if (inputs >= 2)
            lbCH2AudioInterfaceEingang->setText(asiohost->GetInputChannelInfo(1));
        // A driver that runs at one rate only (JACK: the server's) shows it.
        const std::vector<double> rates = asiohost->SampleRates();
        if (rates.size() == 1 && RatePosition(rates.front()) >= 0)
            ShowRatePosition(RatePosition(rates.front()));
        asiohost->CloseDriver();
        Bt_CP->setEnabled(true);
        rzBtStartScope->setEnabled(true);
        {
            const QSignalBlocker block(CHannelbox);
            CHannelbox->setCurrentIndex(0);
        }
        CHannelboxChange();
        SampleRatePending = true;
    }
    if (!rzBtStartScope->isEnabled())
        MessageDlg(GetUIText(QStringLiteral("Select first an audio interface"), 134), TMsgDlgType::Warning, mbOK);
}

void TFMAnalyzer::DriverComboDropDown()
{
    // Devices come and go (a JACK server started later, an interface
    // plugged in): the list is read again while the scope is stopped. The
    // box is locked while it runs. The list still being made at start-up is
    // waited for (it is fresh, and the driver selection waiting for it runs).
    if (DriverListPending()) {
        WaitForDriverList();
        return;
    }
    if (rzBtStartScope->isChecked() || asiohost->Active() || !asiohost->RefreshDriverList())
        return;
    const QString text = DriverCombo->currentText();
    const QSignalBlocker block(DriverCombo);
    DriverCombo->clear();
    DriverCombo->addItems(asiohost->DriverList());
    DriverCombo->setCurrentIndex(asiohost->DriverIndex());
    if (asiohost->DriverIndex() < 0)
        DriverCombo->setEditText(text);
}

void TFMAnalyzer::ShowRatePosition(int position)
{
    {
        const QSignalBlocker block(cbSampletate);
        cbSampletate->setCurrentIndex(position);
        cbSampletate->setEditText(cbSampletate->itemText(position));
    }
    appliedRateText_ = cbSampletate->currentText();
}

QString TFMAnalyzer::OfferedRatesText() const
{
    const std::vector<double> rates = asiohost->SampleRates();
    if (rates.empty())
        return QStringLiteral("The audio interface reports no sample rate.");
    QStringList list;
    for (double r : rates)
        list << FormatLocaleInteger(std::llround(r));
    return QStringLiteral("Sample rates the audio interface offers: ") + list.join(QStringLiteral(", "))
        + QStringLiteral(" Hz");
}

double TFMAnalyzer::SetSampleRate(bool& success)
{
    success = true;
    const int position = SelectedPosition(cbSampletate);
    if (position >= 0 && position < 4 && asiohost->CanSampleRate(SampleRates[position]) == 0)
        return SampleRates[position];
    // The fall-back: 44100 Hz, or the one rate a driver runs at.
    int fallback = 0;
    if (asiohost->CanSampleRate(44100.0) != 0) {
        const std::vector<double> rates = asiohost->SampleRates();
        const int only = rates.size() == 1 ? RatePosition(rates.front()) : -1;
        if (only >= 0) {
            fallback = only;
        } else {
            MessageDlg(GetUIText(QStringLiteral("Audio interface not connected or  not suitable: Sample rate 44100Hz or "
                                                "higher not supported"),
                                 141)
                           + QLatin1Char('\n') + OfferedRatesText(),
                       TMsgDlgType::Error, mbOK);
            success = false;
            rzBtStartScope->setChecked(false);
        }
    }
    ShowRatePosition(fallback);
    return SampleRates[fallback];
}

void TFMAnalyzer::ApplySampleRateBox()
{
    cbSampletate->lineEdit()->setModified(false);
    if (cbSampletate->currentText() == appliedRateText_)
        return;
    // No driver to ask yet: the box keeps the rate, which the driver
    // selection leaves and the start negotiates.
    if (DriverListPending())
        return;
    if (rzBtStartScope->isChecked() || asiohost->Active()) {
        // Locked while the scope runs: what was typed does not count.
        const QSignalBlocker block(cbSampletate);
        cbSampletate->setEditText(appliedRateText_);
        return;
    }
    cbSampletateChange();
}

void TFMAnalyzer::cbSampletateChange()
{
    EndDeviceWait();
    rzBtStartScope->setEnabled(false);
    asiohost->OpenDriver();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool success = false;
    const double rate = SetSampleRate(success);
    if (success)
        asiohost->SetSampleRate(rate);
    else
        MessageDlg(GetUIText(QStringLiteral("Audio interface not suitable: Sample rate 44100Hz or higher not supported"),
                             141),
                   TMsgDlgType::Error, mbOK);
    asiohost->CloseDriver();
    appliedRateText_ = cbSampletate->currentText();
    SampleRatePending = true;
    rzBtStartScope->setEnabled(true);
}

int TFMAnalyzer::TriggerChannelFromBox() const
{
    // Only the first two inputs are captured: a later entry triggers on the
    // second; text that names no entry leaves the channel as it was.
    const int position = SelectedPosition(CHannelbox);
    if (position < 0)
        return fChannelNr;
    return position >= 1 ? 1 : 0;
}

void TFMAnalyzer::CHannelboxChange()
{
    if (SelectedPosition(CHannelbox) > 1) {
        const QSignalBlocker block(CHannelbox);
        CHannelbox->setCurrentIndex(1);
    }
    fChannelNr = TriggerChannelFromBox();
    cbOversamplingMode->setText(QStringLiteral("Hi-Res CH") + FormatLocaleInteger(fChannelNr + 1));
    cbOversamplingModeClick();
}

void TFMAnalyzer::StartStopScope(bool start)
{
    if (DriverCombo->currentText().isEmpty())
        return;
    // The user's start or stop ends a wait for a lost device.
    const bool wasWaiting = waitingForDevice_;
    EndDeviceWait();
    SetDriverControlsEnabled(!start);
    ProgressBar1->setValue(0);
    if (!start) {
        asiohost->SetActive(false);
        wakeTimer1_->CancelExpect();
        asiohost->CloseDriver();
        rzBtStartScope->setText(QStringLiteral("Start"));
        if (wasWaiting)
            ShowDeviceLost(false);
        return;
    }
    StartCapture();
}

bool TFMAnalyzer::StartCapture()
{
    HeartbeatCounter = 0;
    // Never prepare the capture under a running stream.
    asiohost->SetActive(false);
    asiohost->OpenDriver();
    if (!PrepareCapture()) {
        SetDriverControlsEnabled(true);
        return false;
    }
    const int bufferSize = asiohost->BufferSize();
    if (bufferSize < MinimumBufferSize) {
        MessageDlg(GetUIText(QStringLiteral("ASIO Buffer size low! Change to >=1024"), 125) + QStringLiteral(", Buffer=")
                       + FormatLocaleInteger(bufferSize),
                   TMsgDlgType::Warning, mbAbort);
        rzBtStartScope->setChecked(false);
        SetDriverControlsEnabled(true);
        return false;
    }
    CaptureState.store(CaptureRearm, std::memory_order_release);
    rzBtStartScope->setText(QStringLiteral("Stop"));
    asiohost->SetActive(true);
    wakeTimer1_->Expect(CaptureDueMs());
    ClearDeviceLost();
    setWindowTitle(asiohost->SampleRate() < 96000.0
                       ? GetUIText(QStringLiteral("Min sample rate 96kHz or higher recommended"), 145)
                       : QStringLiteral("Duradir"));
    return true;
}

void TFMAnalyzer::rzBtStartScopeClick() { StartStopScope(rzBtStartScope->isChecked()); }

void TFMAnalyzer::acStartScopeExecute()
{
    // Exactly a click: nothing while the button cannot be clicked.
    if (!rzBtStartScope->isEnabled())
        return;
    rzBtStartScope->setChecked(!rzBtStartScope->isChecked());
    StartStopScope(rzBtStartScope->isChecked());
}

void TFMAnalyzer::Bt_CPClick()
{
    EndDeviceWait();
    asiohost->OpenDriver();
    asiozeigecontrol();
    asiohost->CloseDriver();
}

void TFMAnalyzer::asiozeigecontrol() { asiohost->ControlPanel(this); }

void TFMAnalyzer::acCloseExecute() { close(); }

// ---------------------------------------------------------------------------
// A device that went away while streaming

void TFMAnalyzer::ShowScopeStopped()
{
    rzBtStartScope->setChecked(false);
    rzBtStartScope->setText(QStringLiteral("Start"));
    SetDriverControlsEnabled(true);
    ProgressBar1->setValue(0);
}

void TFMAnalyzer::EndDeviceWait()
{
    TimerDeviceRetry->stop();
    waitingForDevice_ = false;
    sinceAutoRestart_.invalidate();
}

void TFMAnalyzer::AudioDeviceLost()
{
    // The host has stopped and closed the driver already. The scope stays
    // "running" (button down, driver controls locked) and waits for the
    // device until the user stops it.
    const bool again = sinceAutoRestart_.isValid() && sinceAutoRestart_.elapsed() < FlappingMs;
    sinceAutoRestart_.invalidate();
    if (!again)
        retryDelayMs_ = DeviceRetryFirstMs;
    waitingForDevice_ = true;
    wakeTimer1_->CancelExpect();
    ProgressBar1->setValue(0);
    ShowDeviceLost(true);
    TimerDeviceRetry->start(retryDelayMs_);
}

void TFMAnalyzer::TimerDeviceRetryTimer()
{
    TimerDeviceRetry->stop();
    if (!waitingForDevice_ || asiohost->Active())
        return;
    retryDelayMs_ = std::min(2 * retryDelayMs_, DeviceRetryMaximumMs);
    if (asiohost->DriverAvailable()) {
        try {
            if (StartCapture()) {
                waitingForDevice_ = false;
                sinceAutoRestart_.start();
                return;
            }
            // Back, but refused (its rate or buffer size); the message box
            // has said why. The scope stays stopped.
            EndDeviceWait();
            ShowScopeStopped();
            ShowDeviceLost(false);
            return;
        } catch (const TASIOError&) {
            // Listed again but not ready yet (a server still starting).
            asiohost->CloseDriver();
        }
    }
    ShowDeviceLost(true);
    TimerDeviceRetry->start(retryDelayMs_);
}

void TFMAnalyzer::ShowDeviceLost(bool waiting)
{
    // No stale figures: the readouts and the trigger panel say what happened
    // until the scope runs again.
    deviceLostShown_ = true;
    StatusPanel[0]->setText(QStringLiteral("Device lost"));
    StatusPanel[4]->setText(QStringLiteral("The audio device was lost."));
    StatusPanel[4]->setToolTip(asiohost->LastError());
    StatusPanel[5]->setText(waiting ? QStringLiteral("The scope starts again when it returns.")
                                    : QStringLiteral("The scope is stopped."));
    SetPanelColour(paTriggerOk, LevelSilver);
    SetPanelColour(paLevelCH1, LevelSilver);
    SetPanelColour(paLevelCH2, LevelSilver);
}

void TFMAnalyzer::ClearDeviceLost()
{
    if (!deviceLostShown_)
        return;
    deviceLostShown_ = false;
    // As at a fresh start, until the first capture writes its readouts.
    StatusPanel[0]->setText(QStringLiteral("Ok"));
    StatusPanel[4]->setText(QStringLiteral("CH1"));
    StatusPanel[4]->setToolTip(QString());
    StatusPanel[5]->setText(QStringLiteral("CH2"));
}

// ---------------------------------------------------------------------------
// Capture cycle

void TFMAnalyzer::AsioHostBufferSwitch32(TASIOHost&, const TASIOBufferSwitch& buffers) noexcept
{
    Capture.BufferSwitch(buffers);
}

void TFMAnalyzer::Timer1Timer()
{
    Timer1->stop();
    if (!asiohost->Active())
        return;
    // Only a ready capture belongs to this thread (a tick left over from an
    // earlier run finds the next capture still filling). The lease re-arms
    // the cycle however the processing ends.
    const TCaptureLease lease = Capture.TakeReadyCapture();
    if (!lease)
        return;
    // However the processing ends, the capture the lease starts is looked
    // for once it is due.
    const auto expectNext = qScopeGuard([this] { wakeTimer1_->Expect(CaptureDueMs()); });
    ProcessCapture();
}

int TFMAnalyzer::CaptureDueMs() const
{
    // The capture starts with the next buffer and is due after its buffers;
    // a look that comes early looks again every few milliseconds.
    const double rate = asiohost->SampleRate();
    const int size = asiohost->BufferSize();
    if (!(rate > 0.0) || size <= 0)
        return 0;
    const int buffers = std::max(1, BuffersPerCapture.load(std::memory_order_relaxed));
    return static_cast<int>(std::min(1000.0 * buffers * size / rate, 60000.0));
}

void TFMAnalyzer::TimerParameterTimer()
{
    if (!asiohost->Active())
        return;
    TimerParameter->stop();
    const int bufferSize = asiohost->BufferSize();
    if (bufferSize < MinimumBufferSize)
        MessageDlg(GetUIText(QStringLiteral("ASIO Buffer size low! Change via ASIO control to min 1024 or higher."), 125)
                       + QStringLiteral(" (Buffer=") + FormatLocaleInteger(bufferSize) + QStringLiteral(")"),
                   TMsgDlgType::Warning, mbOK);
    BuffersPerCapture.store(ComputeBuffersPerCapture(ScreenSeconds(), asiohost->SampleRate(), bufferSize,
                                                     cbOversamplingMode->isChecked()),
                            std::memory_order_relaxed);
}

bool TFMAnalyzer::PrepareCapture()
{
    fChannelNr = TriggerChannelFromBox();
    GeneratorOn.store(Generator.ButtonDown && Generator.ButtonDown(), std::memory_order_relaxed);
    const int bufferSize = asiohost->BufferSize();
    lbASIOBufferSize->setText(QStringLiteral("ASIO Buffer: ") + FormatLocaleInteger(bufferSize) + QStringLiteral("/")
                              + FormatLocaleInteger(asiohost->BufferMinimum()) + QStringLiteral("-")
                              + FormatLocaleInteger(asiohost->BufferMaximum()));

    // One negotiation serves the vectors, the generator and the host: a
    // refused rate gives one message.
    bool success = true;
    const double rate = SetSampleRate(success);
    Capture.SizeCaptureVectors(rate);

    FSine.SetSampleRate(rate);
    FSine.SetFrequency(1000.0f);
    FSine.ToneFlavor = tfSine;
    GeneratorBlock.assign(1, TFloatArray(static_cast<size_t>(std::max(bufferSize, 0)), 0.0f));
    FSine.SetBlockSize(bufferSize);

    CaptureBufferIndex = 0;
    CaptureState.store(CaptureFilling, std::memory_order_release);

    // A display without a whole number (entry left before a digit was typed)
    // plays the frequency last set; should that be none either, the 1000 Hz
    // set above.
    std::optional<float> f = WholeFrequency(Generator.DisplayText ? Generator.DisplayText() : QString());
    if (!f)
        f = WholeFrequency(State.GeneratorFrequencyText);
    if (f)
        FSine.SetFrequency(*f);

    if (SampleRatePending) {
        asiohost->SetSampleRate(rate);
        if (Generator.LevelChange)
            Generator.LevelChange();
        SampleRatePending = false;
    }

    for (QComboBox* box : {DriverCombo, cbSampletate, CHannelbox})
        box->lineEdit()->deselect();
    TimerParameter->start();
    return success;
}

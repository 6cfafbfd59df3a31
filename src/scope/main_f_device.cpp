// The main window's device strip and trigger channel box: driver selection,
// the sample-rate box, start and stop, the driver's settings panel, and a
// device that went away, as the engine tells it.

#include "main_f.h"

#include "chart/tchart.h"
#include "core/localenum.h"
#include "core/notices.h"
#include "core/uitext.h"
#include "chart/tchart.h"
#include "scope/channelpanel.h"
#include "scope/devicestrip.h"
#include "scope/statusreadouts.h"
#include "scope/triggercolumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

// ---------------------------------------------------------------------------
// Interface setup

void TFMAnalyzer::DriverComboChange()
{
    // Nothing to choose from yet: the selection runs once the list is there.
    if (DriverListPending()) {
        WhenDriversListed([this] { DriverComboChange(); }, QStringLiteral("DriverComboChange"));
        return;
    }
    TDeviceStrip& d = *Device;
    Engine.EndDeviceWait();
    d.Bt_CP->setEnabled(false);
    d.rzBtStartScope->setEnabled(false);
    d.DriverOnlyRate = 0;

    const QString text = d.DriverCombo->currentText();
    int index = -1;
    for (int i = 0; i < d.DriverCombo->count() && index < 0; ++i)
        if (d.DriverCombo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0 && !Engine.asiohost->DriverList().isEmpty())
        index = 0;

    if (index >= 0) {
        {
            // The handler's own selection does not run it again.
            const QSignalBlocker block(d.DriverCombo);
            d.DriverCombo->setCurrentIndex(index);
            d.DriverCombo->setEditText(d.DriverCombo->itemText(index));
        }
        // The inputs chosen for this driver the last time it was used.
        const QString driverName = d.DriverCombo->itemText(index);
        {
            TScopeSettings s = Engine.Settings();
            s.Routing = Channels->StoredRoutings.value(driverName);
            Engine.SetSettings(s);
        }
        const TScopeEngine::TDriverInputs inputs = Engine.SelectDriver(index);
        Channels->DriverName = driverName;
        Channels->Outputs = inputs.Sinks;
        Channels->ChosenOutputs = Engine.Settings().Routing.Outputs;
        Channels->ListInputs(inputs.Sources, Engine.Settings().Routing);
        ShowChannelTitles();
        if (inputs.InputsFellBack || inputs.OutputsFellBack)
            ShowRoutingFellBack(inputs.InputsFellBack, inputs.OutputsFellBack);
        // A driver that runs at one rate only (JACK: the server's) shows it.
        d.DriverOnlyRate = inputs.OnlyRate;
        d.ShowOnlyRate();
        d.Bt_CP->setEnabled(true);
        d.rzBtStartScope->setEnabled(true);
        {
            const QSignalBlocker block(Channels->CHannelbox);
            Channels->CHannelbox->setCurrentIndex(0);
        }
        CHannelboxChange();
    }
    if (!d.rzBtStartScope->isEnabled())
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
    TASIOHost& host = *Engine.asiohost;
    QComboBox* box = Device->DriverCombo;
    if (Device->rzBtStartScope->isChecked() || host.Active() || !host.RefreshDriverList())
        return;
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(host.DriverList());
    box->setCurrentIndex(host.DriverIndex());
    if (host.DriverIndex() < 0)
        box->setEditText(text);
}

void TFMAnalyzer::ApplySampleRateBox()
{
    QComboBox* box = Device->cbSampletate;
    box->lineEdit()->setModified(false);
    if (box->currentText() == Device->AppliedRateText)
        return;
    // No driver to ask yet: the box keeps the rate, which the driver
    // selection leaves and the start negotiates.
    if (DriverListPending())
        return;
    if (Device->rzBtStartScope->isChecked() || Engine.asiohost->Active()) {
        // Locked while the scope runs: what was typed does not count.
        const QSignalBlocker block(box);
        box->setEditText(Device->AppliedRateText);
        return;
    }
    cbSampletateChange();
}

void TFMAnalyzer::cbSampletateChange()
{
    Engine.EndDeviceWait();
    Device->rzBtStartScope->setEnabled(false);
    SettingsChanged();
    Engine.ApplySampleRate();
    Device->AppliedRateText = Device->cbSampletate->currentText();
    Device->rzBtStartScope->setEnabled(true);
}

void TFMAnalyzer::CHannelboxChange()
{
    QComboBox* box = Channels->CHannelbox;
    if (box->findText(box->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive) > 1) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(1);
    }
    SettingsChanged();
    Channels->cbOversamplingMode->setText(QStringLiteral("Hi-Res CH")
                                          + FormatLocaleInteger(Engine.Settings().Trigger.Channel + 1));
    cbOversamplingModeClick();
}

void TFMAnalyzer::StartStopScope(bool start)
{
    TDeviceStrip& d = *Device;
    if (d.DriverCombo->currentText().isEmpty())
        return;
    // The user's start or stop ends a wait for a lost device.
    const bool wasWaiting = Engine.WaitingForDevice();
    Engine.EndDeviceWait();
    d.SetDriverControlsEnabled(!start);
    d.ProgressBar1->setValue(0);
    if (!start) {
        Engine.Stop();
        d.rzBtStartScope->setText(StartText());
        if (wasWaiting)
            ShowDeviceLost(false);
        return;
    }
    // The boxes as they read now (a box set without its handler included).
    SettingsChanged();
    try {
        Engine.Start();
    } catch (const TASIOError& e) {
        // The driver could not be opened or started: the controls are free
        // at once to choose another, and nothing old looks current.
        Engine.Stop();
        ShowScopeStopped();
        Status->ShowDeviceFailed(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 1));
        ShowNoDeviceData();
        throw;
    }
}

void TFMAnalyzer::rzBtStartScopeClick()
{
    StartStopScope(Device->rzBtStartScope->isChecked());
}

void TFMAnalyzer::acStartScopeExecute()
{
    // Exactly a click: nothing while the button cannot be clicked.
    QPushButton* button = Device->rzBtStartScope;
    if (!button->isEnabled())
        return;
    button->setChecked(!button->isChecked());
    StartStopScope(button->isChecked());
}

void TFMAnalyzer::Bt_CPClick()
{
    Engine.EndDeviceWait();
    Engine.asiohost->OpenDriver();
    asiozeigecontrol();
    Engine.asiohost->CloseDriver();
}

void TFMAnalyzer::asiozeigecontrol()
{
    Engine.asiohost->ControlPanel(this);
}

void TFMAnalyzer::acCloseExecute()
{
    close();
}

void TFMAnalyzer::DeselectBoxes()
{
    for (QComboBox* box : {Device->DriverCombo, Device->cbSampletate, Channels->CHannelbox})
        if (box->lineEdit())
            box->lineEdit()->deselect();
}

// ---------------------------------------------------------------------------
// What the engine tells of the device

void TFMAnalyzer::WireEngine()
{
    connect(&Engine, &TScopeEngine::DriverListReady, this, [this] { DriverListArrived(); });
    connect(&Engine, &TScopeEngine::Notify, this, [](const Notice& n) { MessageDlg(n.text, n.type, n.buttons); });
    connect(&Engine, &TScopeEngine::BufferSizeRead, Device, &TDeviceStrip::ShowBufferSize);
    connect(&Engine, &TScopeEngine::CapturePrepared, this, [this] { DeselectBoxes(); });
    connect(&Engine, &TScopeEngine::RateChosen, this,
            [this](double rate) { Device->ShowRatePosition(TScopeEngine::RatePosition(rate)); });
    connect(&Engine, &TScopeEngine::StartRefused, this, [this] {
        Device->rzBtStartScope->setChecked(false);
        Device->SetDriverControlsEnabled(true);
    });
    connect(&Engine, &TScopeEngine::Starting, this,
            [this] { Device->rzBtStartScope->setText(StopText()); });
    connect(&Engine, &TScopeEngine::Started, this, [this] {
        Status->ClearDeviceLost();
        AnalyserChart->SetDimmed(false);
        setWindowTitle(Engine.asiohost->SampleRate() < 96000.0
                           ? GetUIText(QStringLiteral("Min sample rate 96kHz or higher recommended"), 145)
                           : QStringLiteral("Duradir"));
    });
    connect(&Engine, &TScopeEngine::DeviceLost, this, [this](bool waiting) {
        if (waiting) {
            Device->ProgressBar1->setValue(0);
        } else {
            ShowScopeStopped();
        }
        ShowDeviceLost(waiting);
    });
    connect(&Engine, &TScopeEngine::CaptureSized, this, [this] { ScreenSeconds(); });
    connect(&Engine, &TScopeEngine::RoutingFellBack, this, &TFMAnalyzer::ShowRoutingFellBack);
    connect(&Engine, &TScopeEngine::RoutingFollowed, this, [this] {
        Channels->ShowRouting(Engine.Settings().Routing);
        ShowChannelTitles();
    });
    connect(&Engine, &TScopeEngine::FrameReady, this, &TFMAnalyzer::ShowFrame);
}

void TFMAnalyzer::ShowChannelTitles()
{
    if (!DriverListPending() && !Channels->DriverName.isEmpty())
        Channels->StoredRoutings[Channels->DriverName] = Channels->RoutingToKeep();
    AnalyserChart->LeftAxis().SetTitle(Channels->AxisTitle(0));
    AnalyserChart->RightAxis().SetTitle(Channels->AxisTitle(1));
    emit ChannelTitlesChanged();
}

void TFMAnalyzer::ShowRoutingFellBack(bool inputs, bool outputs)
{
    // The boxes show what is used now; the status bar says why.
    const TRouting& r = Engine.Settings().Routing;
    Channels->ChosenOutputs = r.Outputs;
    Channels->ShowRouting(r);
    QString text;
    if (inputs)
        text = GetUIText(QStringLiteral("The chosen inputs are not on this device: CH1 and CH2 show inputs 1 and 2."),
                         700);
    if (outputs)
        text += (text.isEmpty() ? QString() : QStringLiteral(" "))
                + GetUIText(QStringLiteral("The chosen outputs are not on this device: the generator plays on outputs 1 "
                                           "and 2."),
                            701);
    statusBar()->showMessage(text, RoutingNoteMs);
    ShowChannelTitles();
}

void TFMAnalyzer::ShowScopeStopped()
{
    Device->rzBtStartScope->setChecked(false);
    Device->rzBtStartScope->setText(StartText());
    Device->SetDriverControlsEnabled(true);
    Device->ProgressBar1->setValue(0);
}

void TFMAnalyzer::ShowDeviceLost(bool waiting)
{
    // No stale figures: the readouts and the trigger panel say what happened
    // until the scope runs again.
    Status->ShowDeviceLost(waiting, Engine.asiohost->LastError());
    ShowNoDeviceData();
}

void TFMAnalyzer::ShowNoDeviceData()
{
    AnalyserChart->SetDimmed(true);
    Trigger->ShowNoDevice();
    Device->ShowNoDevice();
}

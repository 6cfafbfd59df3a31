// The main window's life: the main menu, creation, first activation, the
// driver list, the size rule and the end.

#include "main_f.h"

#include "chart/tchart.h"
#include "core/language.h"
#include "core/notices.h"
#include "core/uitext.h"
#include "scope/channelpanel.h"
#include "scope/devicestrip.h"
#include "scope/timebasestrip.h"
#include "ui/application.h"
#include "ui/formtranslation.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSlider>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// Ends the program from its own message loop. Asked for at creation, the end
// would otherwise be taken by the nested loop of a message box shown before
// the program's loop runs (and then lost): while no loop runs or a modal box
// runs its own, it waits.
void EndOnceLoopRuns()
{
    if (QThread::currentThread()->loopLevel() == 0 || QApplication::activeModalWidget()) {
        QTimer::singleShot(20, qApp, &EndOnceLoopRuns);
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace

std::function<void()> TFMAnalyzer::ProgramEnd = [] {
    // Ends the program as soon as its message loop runs.
    QTimer::singleShot(0, qApp, &EndOnceLoopRuns);
};

namespace {

QAction* menuItem(QMenu* menu, const QString& text, int textId = 0, const QKeySequence& shortcut = {},
                  bool enabled = true)
{
    QAction* a = menu->addAction(textId > 100 ? GetUIText(text, textId) : text);
    if (textId > 100)
        SetTag(a, textId);
    a->setShortcut(shortcut);
    a->setEnabled(enabled);
    return a;
}

} // namespace

void TFMAnalyzer::BuildMainMenu()
{
    QMenuBar* bar = menuBar();
    SetTag(bar, 105); // a tag the language file never applies to a menu bar
    // Every caption carries its mnemonic (Alt+F opens "File"), no two of one
    // menu the same; the German texts carry their own.
    // Items whose windows do not exist yet stay disabled.
    mnFile = bar->addMenu(QStringLiteral("&File"));
    SetTag(mnFile, 101);
    acSave = menuItem(mnFile, QStringLiteral("&Save (Scope)"), 102, QKeySequence(Qt::CTRL | Qt::Key_S), false);
    acOpen = menuItem(mnFile, QStringLiteral("&Open"), 103, QKeySequence(Qt::CTRL | Qt::Key_O), false);
    acExport = menuItem(mnFile, QStringLiteral("Export as &BMP"), 110, {}, false);
    acClipboard = menuItem(mnFile, QStringLiteral("&Clipboard"), 104, {}, false);
    mnFile->addSeparator();
    acClose = new QAction(GetUIText(QStringLiteral("C&lose"), 105), this);
    acClose->setObjectName(QStringLiteral("acClose"));
    SetTag(acClose, 105);
    mnFile->addAction(acClose);

    acGenerator = bar->addAction(QStringLiteral("&Generator"));
    acGenerator->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    acGenerator->setEnabled(false);

    mnModules = bar->addMenu(QStringLiteral("&Modules"));
    SetTag(mnModules, 106);
    acYT = menuItem(mnModules, QStringLiteral("&yt - Logger"), 0, QKeySequence(Qt::CTRL | Qt::Key_Y), false);
    acXY = menuItem(mnModules, QStringLiteral("&XY"), 0, QKeySequence(Qt::CTRL | Qt::Key_X), false);
    acFFT = menuItem(mnModules, QStringLiteral("&FFT"), 0, QKeySequence(Qt::CTRL | Qt::Key_F), false);
    mnModules->addSeparator();
    acMeasurements = menuItem(mnModules, QStringLiteral("&Measurements"), 663, QKeySequence(Qt::CTRL | Qt::Key_T));
    acMeasurements->setObjectName(QStringLiteral("acMeasurements"));
    acMeasurements->setCheckable(true);
    acCursors = menuItem(mnModules, QStringLiteral("&Cursors"), 664, QKeySequence(Qt::CTRL | Qt::Key_K));
    acCursors->setObjectName(QStringLiteral("acCursors"));
    acCursors->setCheckable(true);

    // Math menu and zoom.
    mnMath = new QMenu(GetUIText(QStringLiteral("Ma&th"), 153), this);
    mnMath->setObjectName(QStringLiteral("Math1"));
    SetTag(mnMath, 153);
    CH1MCH2 = mnMath->addAction(QStringLiteral("CH&1-CH2"));
    CH2MCH1 = mnMath->addAction(QStringLiteral("CH&2-CH1"));
    CH1PCH2 = mnMath->addAction(QStringLiteral("CH1&+CH2"));
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        a->setCheckable(true);
    mnMath->addSeparator();
    Clear1 = mnMath->addAction(QStringLiteral("&Reset"));
    SetTag(Clear1, 107);
    ZoomOut = new QAction(GetUIText(QStringLiteral("&ZoomOut"), 154), this);
    ZoomOut->setObjectName(QStringLiteral("ZoomOut"));
    SetTag(ZoomOut, 154);
    ZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    bar->addMenu(mnMath);
    bar->addAction(ZoomOut);
    acAutoset = bar->addAction(QStringLiteral("&Autoset"));
    acAutoset->setObjectName(QStringLiteral("acAutoset"));
    acAutoset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

    // How soon after a capture the next one starts: "Standard" 100 ms, or
    // "Fast" 15 ms for a livelier screen at short timebases; "Live" streams
    // and draws the latest triggered screen at the display's pace.
    mnRefresh = bar->addMenu(GetUIText(QStringLiteral("&Refresh"), 155));
    mnRefresh->setObjectName(QStringLiteral("mnRefresh"));
    SetTag(mnRefresh, 155);
    acRefreshStandard = menuItem(mnRefresh, QStringLiteral("&Standard"), 156);
    acRefreshFast = menuItem(mnRefresh, QStringLiteral("&Fast"), 157);
    acRefreshLive = mnRefresh->addAction(QStringLiteral("&Live"));
    auto* refresh = new QActionGroup(this);
    for (QAction* a : {acRefreshStandard, acRefreshFast, acRefreshLive}) {
        a->setCheckable(true);
        refresh->addAction(a);
    }
    acRefreshStandard->setChecked(true);
    connect(acRefreshStandard, &QAction::triggered, this, [this] { SetRefresh(TRefreshMode::Standard); });
    connect(acRefreshFast, &QAction::triggered, this, [this] { SetRefresh(TRefreshMode::Fast); });
    connect(acRefreshLive, &QAction::triggered, this, [this] { SetRefresh(TRefreshMode::Live); });

    // "Style": "Next style" moves to the next style of the cycle; the
    // styles by name follow it.
    mnStyle = bar->addMenu(GetUIText(QStringLiteral("&Style"), 158));
    mnStyle->setObjectName(QStringLiteral("mnStyle"));
    SetTag(mnStyle, 158);
    Style1 = menuItem(mnStyle, QStringLiteral("&Next style"), 159);
    Style1->setObjectName(QStringLiteral("Style1"));
    Style1->setEnabled(false);
    mnStyle->addSeparator();

    mnHelp = bar->addMenu(QStringLiteral("&Help"));
    SetTag(mnHelp, 108);
    acHelp = menuItem(mnHelp, QStringLiteral("&Help"), 109, QKeySequence(Qt::Key_F1), false);
    acInfo = menuItem(mnHelp, QStringLiteral("&Info"), 0, {}, false);
}

void TFMAnalyzer::SetRefresh(TRefreshMode mode)
{
    (mode == TRefreshMode::Live   ? acRefreshLive
     : mode == TRefreshMode::Fast ? acRefreshFast
                                  : acRefreshStandard)
        ->setChecked(true);
    SettingsChanged();
}

TRefreshMode TFMAnalyzer::Refresh() const
{
    return Engine.Settings().Refresh;
}

void TFMAnalyzer::FormCreate(const TSettingsReader& loadSettings)
{
    // The language file, on a German system.
    if (LoadUserLanguage(ProgramFolder())) {
        LoadQtGermanTranslations();
        TranslateActions(actions());
        TranslateForm(this);
        Trigger->TranslateItems();
    }

    Engine.TimerParameter->start();

    // Units "%Fs" with their ranges; scale factors 1; trigger on CH1.
    for (QComboBox* unit : {Channels->cbX1Unit(), Channels->cbX2Unit()}) {
        const QSignalBlocker block(unit);
        unit->setCurrentIndex(0);
    }
    FillRangeList(Channels->lvX1(), 100);
    FillRangeList(Channels->lvX2(), 100);
    for (TmVCalData& r : State.ChannelReadout) {
        r.siYChartfaktor = 1.0f;
        // What the settings file gives when it holds no calibration.
        r.siKalmVMaxY = 100.0f;
        r.stKalmVWert = QStringLiteral("100");
    }
    TScopeSettings settings = Engine.Settings();
    settings.Trigger.Channel = 0;
    Engine.SetSettings(settings);

    // The driver list: filled now, or when the listing under way has ended.
    QComboBox* drivers = Device->DriverCombo;
    {
        const QSignalBlocker block(drivers);
        drivers->clear();
        drivers->setCurrentIndex(-1);
        drivers->setEditText(QStringLiteral("Select an audio interface"));
    }
    if (!Engine.asiohost->DriverListPending())
        DriverListArrived();

    // The settings: the start-up's reader, or, without one, the driver box's
    // default text, from which the driver selection picks the first driver
    // (both wait for the driver list).
    if (loadSettings)
        loadSettings(*this);
    else
        WhenDriversListed([this] { DriverComboChange(); });

    Timebase->tbTimeBase->setRange(0, Timebase->cbTimeBase->count() - 1);
    Timebase->tbTimeBase->setValue(Timebase->cbTimeBase->currentIndex());
    // What the settings set without the controls' handlers.
    SettingsChanged();
}

bool TFMAnalyzer::DriverListPending() const
{
    return !driverList_.Listed;
}

void TFMAnalyzer::WhenDriversListed(std::function<void()> step, const QString& key)
{
    if (driverList_.Listed) {
        RunGuarded(step);
        return;
    }
    if (!key.isEmpty()) {
        for (auto& waiting : driverList_.Steps) {
            if (waiting.first == key) {
                waiting.second = std::move(step);
                return;
            }
        }
    }
    driverList_.Steps.emplace_back(key, std::move(step));
}

void TFMAnalyzer::WaitForDriverList()
{
    Engine.asiohost->WaitForDriverList();
    if (!driverList_.Listed)
        RunListedSteps();
}

void TFMAnalyzer::DriverListArrived()
{
    // The box keeps the text it shows (the stored driver's name) for the
    // selection that follows.
    const QStringList drivers = Engine.asiohost->DriverList();
    {
        QComboBox* box = Device->DriverCombo;
        const QSignalBlocker block(box);
        const QString text = box->currentText();
        box->clear();
        box->addItems(drivers);
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
    if (drivers.isEmpty()) {
        // A source that failed ends the program without a message.
        if (!Engine.asiohost->DriverListFailed())
            MessageDlg(QStringLiteral("No ASIO driver detected! Install first the ASIO driver of your audio interface. "
                                      "Software are terminated!\n\n"
                                      "Kein ASIO-Treiber erkannt! Installieren Sie zunächst den ASIO-Treiber Ihres "
                                      "Audio-Interfaces. Die Software wird beendet!"),
                       TMsgDlgType::Error, mbOK);
        EndRequested = true;
        if (ProgramEnd)
            ProgramEnd();
    }
    // The steps that waited (the driver selection opens the driver, which
    // may take a few hundred milliseconds) come after the window's first
    // drawing when it is on screen, and after what is in line before them.
    if (!isVisible()) {
        RunListedSteps();
        return;
    }
    if (driverList_.Drawn)
        QTimer::singleShot(0, this, [this] {
            if (!driverList_.Listed)
                RunListedSteps();
        });
}

void TFMAnalyzer::RunListedSteps()
{
    driverList_.Listed = true;
    // In order; each may ask for more.
    while (!driverList_.Steps.empty()) {
        const std::function<void()> step = std::move(driverList_.Steps.front().second);
        driverList_.Steps.erase(driverList_.Steps.begin());
        RunGuarded(step);
    }
}

void TFMAnalyzer::FormActivate()
{
    if (MainWindowActivated)
        return;
    MainWindowActivated = true;
    if (OnFirstActivation)
        OnFirstActivation();
    CHannelboxChange();
    State.DialogFolder = DefaultDialogFolder();
    Channels->edKalYmVCH1()->setText(State.ChannelReadout[0].stKalmVWert);
    Channels->edKalYmVCH2()->setText(State.ChannelReadout[1].stKalmVWert);
}

QString TFMAnalyzer::DefaultDialogFolder()
{
    // The user's documents folder: where a Linux user keeps saved work (the
    // XDG public-share folder is meant for sharing over the network).
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Duradir"));
}

QString TFMAnalyzer::ProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

bool TFMAnalyzer::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::Paint && !driverList_.Drawn) {
        driverList_.Drawn = true;
        // A driver list that came before it: its steps once the picture is
        // complete.
        if (!driverList_.Listed && !Engine.asiohost->DriverListPending())
            QTimer::singleShot(0, this, [this] {
                if (!driverList_.Listed)
                    RunListedSteps();
            });
    }
    return handled;
}

void TFMAnalyzer::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Without a window manager the window may never be made active: the
    // first activation's steps run once it is on screen all the same.
    if (!MainWindowActivated)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TFMAnalyzer::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TFMAnalyzer::FormResize()
{
    // The size rule itself is the window's minimum size, so the window
    // never becomes smaller than 700 x 400.
    if (width() < MinimumWidth || height() < MinimumHeight)
        resize(std::max(width(), MinimumWidth), std::max(height(), MinimumHeight));
    update();
    DeselectBoxes();
}

void TFMAnalyzer::FormDestroy()
{
    // The driver stops before anything it touches goes.
    Engine.Stop();
}

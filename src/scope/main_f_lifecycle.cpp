// The main window's life: the main menu, creation, first activation, the
// size rule and the end.

#include "main_f.h"

#include "chart/tchart.h"
#include "ui/application.h"
#include "core/language.h"
#include "ui/formtranslation.h"
#include "core/notices.h"
#include "core/uitext.h"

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
    // Items whose windows do not exist yet stay disabled.
    mnFile = bar->addMenu(QStringLiteral("File"));
    SetTag(mnFile, 101);
    acSave = menuItem(mnFile, QStringLiteral("Save (Scope)"), 102, QKeySequence(Qt::CTRL | Qt::Key_S), false);
    acOpen = menuItem(mnFile, QStringLiteral("Open"), 103, QKeySequence(Qt::CTRL | Qt::Key_O), false);
    acExport = menuItem(mnFile, QStringLiteral("Export as BMP"), 110, {}, false);
    acClipboard = menuItem(mnFile, QStringLiteral("Clipboard"), 104, {}, false);
    mnFile->addSeparator();
    mnFile->addAction(acClose);

    acGenerator = bar->addAction(QStringLiteral("Generator"));
    acGenerator->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    acGenerator->setEnabled(false);

    mnModules = bar->addMenu(QStringLiteral("Modules"));
    SetTag(mnModules, 106);
    acYT = menuItem(mnModules, QStringLiteral("yt - Logger"), 0, QKeySequence(Qt::CTRL | Qt::Key_Y), false);
    acXY = menuItem(mnModules, QStringLiteral("XY"), 0, QKeySequence(Qt::CTRL | Qt::Key_X), false);
    acFFT = menuItem(mnModules, QStringLiteral("FFT"), 0, QKeySequence(Qt::CTRL | Qt::Key_F), false);

    bar->addMenu(mnMath);
    bar->addAction(ZoomOut);

    // How soon after a capture the next one starts: "Standard" 100 ms, or
    // "Fast" 15 ms for a livelier screen at short timebases.
    mnRefresh = bar->addMenu(QStringLiteral("Refresh"));
    mnRefresh->setObjectName(QStringLiteral("mnRefresh"));
    acRefreshStandard = mnRefresh->addAction(QStringLiteral("Standard"));
    acRefreshFast = mnRefresh->addAction(QStringLiteral("Fast"));
    auto* refresh = new QActionGroup(this);
    for (QAction* a : {acRefreshStandard, acRefreshFast}) {
        a->setCheckable(true);
        refresh->addAction(a);
    }
    acRefreshStandard->setChecked(true);
    connect(acRefreshStandard, &QAction::triggered, this, [this] { SetRefreshFast(false); });
    connect(acRefreshFast, &QAction::triggered, this, [this] { SetRefreshFast(true); });

    // "Style" is an item of the bar itself: each click moves to the next style.
    Style1 = bar->addAction(QStringLiteral("Style"));
    Style1->setObjectName(QStringLiteral("Style1"));
    Style1->setEnabled(false);

    mnHelp = bar->addMenu(QStringLiteral("Help"));
    SetTag(mnHelp, 108);
    acHelp = menuItem(mnHelp, QStringLiteral("Help"), 109, {}, false);
    acInfo = menuItem(mnHelp, QStringLiteral("Info"), 0, {}, false);
}

void TFMAnalyzer::SetRefreshFast(bool fast)
{
    Timer1->setInterval(fast ? RefreshFastMs : RefreshStandardMs);
    (fast ? acRefreshFast : acRefreshStandard)->setChecked(true);
}

bool TFMAnalyzer::RefreshFast() const
{
    return Timer1->interval() == RefreshFastMs;
}

void TFMAnalyzer::FormCreate()
{
    // The language file, on a German system.
    if (LoadUserLanguage(ProgramFolder())) {
        TranslateActions(actions());
        TranslateForm(this);
    }

    TimerParameter->start();

    // Units "%Fs" with their ranges; scale factors 1; trigger on CH1.
    for (QComboBox* unit : {cbX1Unit, cbX2Unit}) {
        const QSignalBlocker block(unit);
        unit->setCurrentIndex(0);
    }
    FillRangeList(lvX1, 100);
    FillRangeList(lvX2, 100);
    for (TmVCalData& r : ChannelReadout) {
        r.siYChartfaktor = 1.0f;
        // What the settings file gives when it holds no calibration.
        r.siKalmVMaxY = 100.0f;
        r.stKalmVWert = QStringLiteral("100");
    }
    fChannelNr = 0;

    // The driver list: filled now, or when the listing under way has ended.
    {
        const QSignalBlocker block(DriverCombo);
        DriverCombo->clear();
        DriverCombo->setCurrentIndex(-1);
        DriverCombo->setEditText(QStringLiteral("Select an audio interface"));
    }
    if (!asiohost->DriverListPending())
        DriverListArrived();

    // The settings: the start-up's reader, or, without one, the driver box's
    // default text, from which the driver selection picks the first driver
    // (both wait for the driver list).
    if (loadSettings_)
        loadSettings_(*this);
    else
        WhenDriversListed([this] { DriverComboChange(); });

    tbTimeBase->setRange(0, cbTimeBase->count() - 1);
    tbTimeBase->setValue(cbTimeBase->currentIndex());
}

bool TFMAnalyzer::DriverListPending() const
{
    return !driversListed_;
}

void TFMAnalyzer::WhenDriversListed(std::function<void()> step, const QString& key)
{
    if (driversListed_) {
        RunGuarded(step);
        return;
    }
    if (!key.isEmpty()) {
        for (auto& waiting : listedSteps_) {
            if (waiting.first == key) {
                waiting.second = std::move(step);
                return;
            }
        }
    }
    listedSteps_.emplace_back(key, std::move(step));
}

void TFMAnalyzer::WaitForDriverList()
{
    asiohost->WaitForDriverList();
    if (!driversListed_)
        RunListedSteps();
}

void TFMAnalyzer::DriverListArrived()
{
    // The box keeps the text it shows (the stored driver's name) for the
    // selection that follows.
    const QStringList drivers = asiohost->DriverList();
    {
        const QSignalBlocker block(DriverCombo);
        const QString text = DriverCombo->currentText();
        DriverCombo->clear();
        DriverCombo->addItems(drivers);
        DriverCombo->setCurrentIndex(-1);
        DriverCombo->setEditText(text);
    }
    if (drivers.isEmpty()) {
        // A source that failed ends the program without a message.
        if (!asiohost->DriverListFailed())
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
    if (drawn_)
        QTimer::singleShot(0, this, [this] {
            if (!driversListed_)
                RunListedSteps();
        });
}

void TFMAnalyzer::RunListedSteps()
{
    driversListed_ = true;
    // In order; each may ask for more.
    while (!listedSteps_.empty()) {
        const std::function<void()> step = std::move(listedSteps_.front().second);
        listedSteps_.erase(listedSteps_.begin());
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
    DialogFolder = DefaultDialogFolder();
    edKalYmVCH1->setText(ChannelReadout[0].stKalmVWert);
    edKalYmVCH2->setText(ChannelReadout[1].stKalmVWert);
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
    if (e->type() == QEvent::Paint && !drawn_) {
        drawn_ = true;
        // A driver list that came before it: its steps once the picture is
        // complete.
        if (!driversListed_ && !asiohost->DriverListPending())
            QTimer::singleShot(0, this, [this] {
                if (!driversListed_)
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
    for (QComboBox* box : {DriverCombo, cbSampletate, CHannelbox})
        if (box->lineEdit())
            box->lineEdit()->deselect();
}

void TFMAnalyzer::FormDestroy()
{
    // The driver stops before anything it touches goes.
    if (asiohost) {
        asiohost->SetActive(false);
        asiohost->CloseDriver();
    }
}

#include "startup.h"

#include "acquisition/driverlisting.h"
#include "acquisition/rtaudiodriver.h"
#include "acquisition/systemdrivers.h"
#include "core/fpu.h"
#include "core/uitext.h"
#include "filehandover.h"
#include "programend.h"
#include "scope/main_f.h"
#include "shell/about.h"
#include "shell/commandline.h"
#include "shell/help.h"
#include "shell/mainsettings.h"
#include "shell/styles.h"
#include "signalend.h"
#include "splash.h"
#include "ui/application.h"

#include <QAction>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

bool ParseStartupOptions(const QStringList& arguments, StartupOptions& options, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Duradir: two-channel oscilloscope and level meter"));
    // Our own help option: Qt's also offers --help-all, which needs an
    // application object.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print these options and end."));
    parser.addOption(help);
    const QCommandLineOption shot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a PNG picture of the main window to <file> once it is drawn, then end."),
        QStringLiteral("file"));
    const QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                                   QStringLiteral("Milliseconds to wait before the picture is taken (default 2000)."),
                                   QStringLiteral("ms"));
    const QCommandLineOption driver(
        QStringLiteral("driver"), QStringLiteral("Select the audio driver named <name> (as the driver box lists it)."),
        QStringLiteral("name"));
    const QCommandLineOption start(QStringLiteral("start"), QStringLiteral("Start the scope once the window is up."));
    const QCommandLineOption menus(QStringLiteral("print-menus"),
                                   QStringLiteral("Print the main menu's captions, one a line, in the interface's "
                                                  "language, and end (nothing is saved)."));
    parser.addOption(shot);
    parser.addOption(delay);
    parser.addOption(driver);
    parser.addOption(start);
    parser.addOption(menus);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A saved chart to open in the viewer."),
                                 QStringLiteral("[file]"));
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(help)) {
        options.help = true;
        options.helpText = parser.helpText();
        // The usage line names the program as it was called.
        const QString program = QFileInfo(arguments.value(0, QStringLiteral("duradir"))).fileName();
        options.helpText.replace(0, options.helpText.indexOf(QLatin1Char('\n')),
                                 QStringLiteral("Usage: ") + program + QStringLiteral(" [options] [file]"));
        options.helpText += CommandLineHelpSummary();
        return true;
    }
    if (!parsed) {
        error = parser.errorText();
        return false;
    }
    options.screenshotFile = parser.value(shot);
    options.driver = parser.value(driver);
    options.start = parser.isSet(start);
    options.printMenus = parser.isSet(menus);
    if (parser.isSet(delay)) {
        bool ok = false;
        const int ms = parser.value(delay).toInt(&ok);
        if (!ok || ms < 0 || ms > 600000) {
            error = QStringLiteral("--screenshot-delay takes a whole number of milliseconds from 0 to 600000");
            return false;
        }
        options.screenshotDelayMs = ms;
    }
    if (parser.positionalArguments().size() > 1) {
        error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().at(1);
        return false;
    }
    if (!parser.positionalArguments().isEmpty())
        options.chartFile = parser.positionalArguments().first();
    return true;
}

namespace {

// With DURADIR_FIRST_PAINT_PROBE set the program says when the splash window
// and the main window have been drawn for the first time and when the
// driver list has come and the stored driver is selected, and ends once it
// has said both of the last: the start-up benchmark times the launch up to
// these lines.
bool FirstPaintProbeWanted()
{
    return qEnvironmentVariableIsSet("DURADIR_FIRST_PAINT_PROBE");
}

class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(TFMAnalyzer& window)
        : QObject(&window)
    {
        window.installEventFilter(this);
        window.WhenDriversListed([this] { Say("driver selected", selected_); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !paintSeen_) {
            paintSeen_ = true;
            // The next event in line: the whole window has been drawn then.
            QMetaObject::invokeMethod(
                this, [this] { Say("first paint", painted_); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Say(const char* line, bool& said)
    {
        said = true;
        std::printf("%s\n", line);
        std::fflush(stdout);
        if (painted_ && selected_)
            TApplication::exit(0);
    }

    bool paintSeen_ = false;
    bool painted_ = false;
    bool selected_ = false;
};

void InstallFirstPaintProbe(TFMAnalyzer& window)
{
    if (FirstPaintProbeWanted())
        new FirstPaintProbe(window);
}

} // namespace

namespace {

// The device listing waits for the main window's first picture, this long
// at most after the window is shown.
constexpr int ListingAtTheLatestMs = 500;

// Holds work back until a window has been drawn for the first time: the
// first activation applies the stored style (every widget polished again)
// and writes the settings file, some tens of milliseconds that would
// otherwise come before the first picture. A window that is not shown, or
// was drawn already, runs the work at once. Of two on one window, the one
// made last runs its work first.
class TAfterFirstPicture : public QObject {
public:
    explicit TAfterFirstPicture(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
        window.installEventFilter(this);
    }

    void Run(std::function<void()> work)
    {
        if (drawn_ || !window_.isVisible()) {
            work();
            return;
        }
        waiting_.push_back(std::move(work));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !drawn_) {
            drawn_ = true;
            window_.removeEventFilter(this);
            // Once this picture is done.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::vector<std::function<void()>> work = std::move(waiting_);
                    waiting_.clear();
                    for (const auto& w : work)
                        w();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    bool drawn_ = false;
    std::vector<std::function<void()>> waiting_;
};

// The main window's own items that the start-up serves: the style steps,
// help, about, and the driver the user chooses.
void WireMainWindow(TProgramWindows& windows)
{
    TFMAnalyzer& w = *windows;
    auto* styles = new TStyleController(w);
    windows.Styles = styles;
    auto* afterFirstPicture = new TAfterFirstPicture(w);
    w.OnFirstActivation = [styles, afterFirstPicture] {
        afterFirstPicture->Run([styles] { RunGuarded([styles] { styles->FirstActivation(); }); });
    };
    QObject::connect(w.Style1, &QAction::triggered, styles, [styles] { styles->Style1Click(); });
    w.Style1->setEnabled(true);
    QObject::connect(w.acHelp, &QAction::triggered, &w, [] { OpenManual(); });
    w.acHelp->setEnabled(true);
    QObject::connect(w.acInfo, &QAction::triggered, &w, [] { ShowAbout(); });
    w.acInfo->setEnabled(true);
    SetControlStyle(w.Device->Bt_CP, QStringLiteral("Turquoise Gray"));
    // A driver the user chooses replaces one the settings named that is
    // not there today.
    QObject::connect(w.Device->DriverCombo, &QComboBox::activated, &w, [&w] { w.Device->StoredDriverName.clear(); });
}

} // namespace

namespace {

TProgramWindows MakeProgramWindows(const std::function<std::unique_ptr<TFMAnalyzer>()>& makeMain, QStringList* log)
{
    auto note = [log](const char* step) {
        if (log)
            log->append(QString::fromLatin1(step));
    };
    TTSplashScreenForm splash;
    splash.lbInfo->setText(QStringLiteral("Please wait..."));
    splash.ShowNow();
    if (FirstPaintProbeWanted()) {
        std::printf("splash paint\n");
        std::fflush(stdout);
    }
    note("splash shown");
    // A top-level main window has its own task-bar entry; the module
    // windows follow it, hidden.
    // The look every window starts in, without its style sheet; the stored
    // style follows, sheet and all, at the first activation (once the main
    // window has been drawn).
    ApplyStyleWithoutSheet(StyleNames().at(StyleSilver));
    TProgramWindows windows;
    windows.Main = makeMain();
    note("main window created");
    WireMainWindow(windows);
    WireModuleWindows(windows);
    note("module windows created");
    splash.close();
    note("splash closed");
    return windows;
}

void LoadMainSettings(TFMAnalyzer& w)
{
    LoadSettings(w);
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/%1/duradir.png").arg(size);
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

} // namespace

TProgramWindows CreateProgramWindows(TDriverList drivers, QStringList* log)
{
    return MakeProgramWindows(
        [&drivers] { return std::make_unique<TFMAnalyzer>(std::move(drivers), &LoadMainSettings); }, log);
}

TProgramWindows CreateProgramWindows(std::unique_ptr<TDriverListing> listing, QStringList* log)
{
    return MakeProgramWindows(
        [&listing] { return std::make_unique<TFMAnalyzer>(std::move(listing), &LoadMainSettings); }, log);
}

void EndProgram(TProgramWindows& windows)
{
    // The driver stops before the settings are written, so the next start
    // finds the scope stopped; every open window keeps its placement and
    // then closes with the main window.
    windows.StorePlacements();
    for (const auto& module : windows.Modules)
        module->hide();
    windows->FormDestroy();
    // No box at the end: nobody may be there to answer it.
    try {
        SaveSettings(*windows);
    } catch (const std::exception& error) {
        ReportUnsavedSettings(QString::fromLocal8Bit(error.what()));
    }
}

int RunDuradir(int argc, char** argv, const std::function<void(TProgramWindows&)>& whenShown)
{
    MaskFloatingPointExceptions();
    // No display name: the window system would append it to every caption,
    // and the main window's caption is exactly the text the program sets.
    TApplication::setApplicationName(QStringLiteral("Duradir"));

    // The options first: --help needs no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    StartupOptions options;
    QString error;
    const bool parsed = ParseStartupOptions(arguments, options, error);
    if (options.help) {
        std::fputs(qPrintable(options.helpText), stdout);
        return 0;
    }
    // A chart file for a program of this user that already runs goes to it,
    // before anything of a display is needed.
    if (parsed && HandOverToRunningProgram(options))
        return 0;

    TApplication app(argc, argv);
    // The desktop entry that stands for the program (the windows' application
    // id on Wayland), and the program's icon on every window; the pictures
    // are built into the program file.
    // The icon follows once the main window has been drawn.
    TApplication::setDesktopFileName(QStringLiteral(DURADIR_APP_ID));
    // What the first reading did not know may be Qt's own options
    // (-style, -platform), which the application object has taken out.
    if (!parsed && !ParseStartupOptions(TApplication::arguments(), options, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (!parsed && HandOverToRunningProgram(options))
        return 0;
    // Temporary files of settings writes that a kill cut short.
    RemoveStaleTempFiles(CurrentSettingsFileName());
    // The devices are listed once the main window has been drawn; the driver
    // list and the stored driver's selection follow when the listing has
    // ended. The drivers' own settings lie beside the settings file.
    const auto systemDrivers = [] { return CreateSystemDrivers(DriverSettingsFileName(CurrentSettingsFileName())); };
    TProgramWindows windows = CreateProgramWindows(std::make_unique<TDriverListing>(systemDrivers, /*startNow=*/false));
    TFMAnalyzer& window = *windows;
    if (options.printMenus) {
        // Shows which interface language is in effect without a display:
        // the captions as translated at start-up. The settings stay as they
        // are.
        for (const QAction* item : window.menuBar()->actions())
            if (!item->isSeparator())
                std::printf("%s\n", qPrintable(WithoutMnemonics(item->text())));
        std::fflush(stdout);
        return 0;
    }
    // Closing the main window ends the program, whatever else is open;
    // SIGTERM, SIGINT and SIGHUP end it the same way.
    EndWhenClosed(&window);
    EndOnSignals(&window);
    window.Engine.asiohost->DriverSource = systemDrivers;
    // Once the window has been drawn (before the first activation's style
    // step): the device listing, on its own thread, and the program's icon.
    // A window that is not drawn soon (shown minimized) has its devices
    // listed all the same.
    auto* afterFirstPicture = new TAfterFirstPicture(window);
    // Made last: it says when the picture is done before the work above runs.
    InstallFirstPaintProbe(window);
    window.show();
    afterFirstPicture->Run([&window] {
        window.Engine.asiohost->StartDriverListing();
        TApplication::setWindowIcon(ProgramIcon());
    });
    QTimer::singleShot(ListingAtTheLatestMs, &window, [&window] { window.Engine.asiohost->StartDriverListing(); });
    ShowEndNote(window, TakeEndNote());
    if (whenShown)
        whenShown(windows);

    // The options that name a driver or start the scope wait for the list
    // (and the stored driver's selection before them).
    bool unknownDriver = false;
    if (!options.driver.isEmpty()) {
        window.WhenDriversListed([&window, &options, &unknownDriver] {
            const int index = window.Device->DriverCombo->findText(options.driver, Qt::MatchFixedString);
            if (index < 0) {
                std::fprintf(stderr, "No audio driver named \"%s\". Drivers: %s\n", qPrintable(options.driver),
                             qPrintable(window.Engine.asiohost->DriverList().join(QStringLiteral(", "))));
                const QString reason = MissingDriverReason(options.driver);
                if (!reason.isEmpty())
                    std::fprintf(stderr, "%s\n", qPrintable(reason));
                unknownDriver = true;
                QTimer::singleShot(0, qApp, [] { TApplication::exit(2); });
                return;
            }
            window.Device->DriverCombo->setCurrentIndex(index);
            window.Device->StoredDriverName.clear();
        });
    }
    if (options.start) {
        window.WhenDriversListed([&window, &unknownDriver] {
            if (!unknownDriver && !window.Device->rzBtStartScope->isChecked())
                window.Device->rzBtStartScope->click();
        });
    }
    ServeChartFiles(windows, options.chartFile);

    if (!options.screenshotFile.isEmpty()) {
        QTimer::singleShot(options.screenshotDelayMs, &window, [&window, &options] {
            const QString path = QFileInfo(options.screenshotFile).absoluteFilePath();
            if (!window.grab().save(path, "PNG")) {
                std::fprintf(stderr, "Could not write the screenshot %s\n", qPrintable(path));
                TApplication::exit(1);
                return;
            }
            std::printf("Screenshot saved: %s\n", qPrintable(path));
            std::fflush(stdout);
            TApplication::exit(0);
        });
    }
    // An end asked for while a box ran before the loop: no loop.
    const int status = ProgramEndRequested() ? 0 : TApplication::exec();
    if (unknownDriver)
        return 2;
    // No driver to work with: the end was asked for when the list came.
    if (window.EndRequested)
        return 1;
    EndProgram(windows);
    return status;
}

// Start-up, the main window's creation, first activation, size rule and end,
// and the interface in German.

#include "acquisition/driverlisting.h"
#include "acquisition/signalsimulator.h"
#include "core/language.h"
#include "core/uitext.h"
#include "dialogrecorder.h"
#include "programrig.h"
#include "shell/help.h"
#include "shell/styles.h"
#include "scope/main_f.h"
#include "shell/mainsettings.h"
#include "shell/settingsfile.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "simulators.h"
#include "testmain.h"
#include "ui/formtranslation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

TDriverList oneSimulator()
{
    TSimulatorShape shape;
    shape.Threaded = false;
    TDriverList drivers;
    drivers.push_back(std::make_unique<TSignalSimulator>(shape));
    return drivers;
}

// A driver source as slow as the test wants: the listing waits until the
// test lets it go (at most 20 s, so that a failed test cannot hang).
class SlowSource {
public:
    ~SlowSource() { Release(); }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(lock_);
        open_ = true;
        opened_.notify_all();
    }
    TDriverListing::TSource Source(QStringList names)
    {
        return [this, names] {
            std::unique_lock<std::mutex> lock(lock_);
            opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
            return NamedSimulators(names);
        };
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

QStringList items(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

QAction* findMenuItem(QWidget* window, const QString& text)
{
    for (QAction* a : window->findChildren<QAction*>())
        if (WithoutMnemonics(a->text()) == text)
            return a;
    return nullptr;
}

} // namespace

class TestLifecycle : public QObject {
    Q_OBJECT
private slots:
    // The program's own end request, before the tests replace it.
    void initTestCase() { realProgramEnd = TFMAnalyzer::ProgramEnd; }

    void init()
    {
        ResetLanguageTexts();
        TFMAnalyzer::ProgramEnd = [this] { ++endRequests; };
        endRequests = 0;
    }
    void cleanup() { ResetLanguageTexts(); }

    void startupOrder()
    {
        DialogRecorder dialogs;
        QStringList log;
        auto w = CreateProgramWindows(oneSimulator(), &log);
        QCOMPARE(log, (QStringList{"splash shown", "main window created", "module windows created", "splash closed"}));
        // Created: the first driver selected, hidden until the loop shows it.
        QVERIFY(!w->isVisible());
        QCOMPARE(w->Device->DriverCombo->currentText(), QStringLiteral("Signal Simulator"));
        QVERIFY(w->Device->rzBtStartScope->isEnabled());
        QCOMPARE(w->windowTitle(), QStringLiteral("Duradir"));
        QCOMPARE(w->size(), QSize(770, 500));
        QCOMPARE(w->State.ChannelReadout[0].siYChartfaktor, 1.0f);
        QCOMPARE(w->Engine.Settings().Trigger.Channel, 0);
        QCOMPARE(w->Channels->lvX1()->count(), 6);
        QCOMPARE(w->Timebase->tbTimeBase->maximum(), 10);
        QCOMPARE(w->Timebase->tbTimeBase->value(), w->Timebase->cbTimeBase->currentIndex());
        QVERIFY(w->Engine.TimerParameter->isActive());
        QVERIFY(dialogs.notices.isEmpty());
        QCOMPARE(endRequests, 0);
    }

    // The devices are listed while the windows are made: the window is
    // shown before the listing ends, with the stored driver's name in the
    // driver box, nothing to start and the settings file left as it is.
    // Once the list has come the stored driver is selected (or, when it is
    // not there, the first one, the stored name kept for the next start),
    // with the stored trigger channel and rate, whether the list comes
    // before the first activation, while its style step waits to re-read the
    // file, or after.
    void listedAfterTheWindowIsShown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("releaseAt"); // 0 shown, 1 first activation, 2 after the re-read
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("kept");
        for (int at = 0; at < 3; ++at) {
            const QByteArray when = at == 0 ? "at once" : at == 1 ? "after the first activation" : "after the re-read";
            QTest::newRow("stored driver, " + when) << "sim b" << at << "Sim B"
                                                    << "";
            QTest::newRow("stored driver absent, " + when) << "JACK: gone" << at << "Sim A"
                                                           << "JACK: gone";
        }
    }
    void listedAfterTheWindowIsShown()
    {
        QFETCH(QString, stored);
        QFETCH(int, releaseAt);
        QFETCH(QString, selected);
        QFETCH(QString, kept);
        DialogRecorder dialogs;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Duradir.INI"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[Audio]\nASIO Driver=%1\nSR=2\n[Trigger]\nChannel=1\n").arg(stored).toUtf8());
        }
        SetSettingsFileName(file);
        const auto defaultFile = qScopeGuard([] { SetSettingsFileName(QString()); });
        const QStringList drivers{"Sim A", "Sim B", "Signal Simulator"};
        SlowSource slow;
        TProgramWindows windows = CreateProgramWindows(std::make_unique<TDriverListing>(slow.Source(drivers)));
        const auto release = qScopeGuard([&slow] { slow.Release(); });
        TFMAnalyzer& w = *windows;

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.DriverListPending());
        QCOMPARE(w.Device->DriverCombo->count(), 0);
        QCOMPARE(w.Device->DriverCombo->currentText(), stored);
        QVERIFY(!w.Device->rzBtStartScope->isEnabled());
        if (releaseAt >= 1) {
            QTRY_VERIFY(w.MainWindowActivated);
            // The first activation has written the file: the driver and
            // the trigger channel as stored, not the empty boxes.
            const TSettingsValues written = LoadSettingsValues(file);
            QCOMPARE(written.stAsioDriver, stored);
            QCOMPARE(written.iTriggerChannel, 1);
            QCOMPARE(written.iSampleRate, 2);
        }
        if (releaseAt == 2)
            QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
        QVERIFY(w.DriverListPending());
        slow.Release();

        QTRY_VERIFY(!w.DriverListPending());
        QTRY_VERIFY(w.MainWindowActivated);
        // Through the style step's re-read as well.
        QTRY_VERIFY(!windows.Styles->TimerStyleChange->isActive());
        QCOMPARE(items(w.Device->DriverCombo), drivers);
        QCOMPARE(w.Device->DriverCombo->currentText(), selected);
        QCOMPARE(w.Engine.asiohost->Driver(w.Engine.asiohost->DriverIndex())->Name(), selected);
        QVERIFY(w.Device->rzBtStartScope->isEnabled());
        QCOMPARE(w.Device->StoredDriverName, kept);
        QCOMPARE(w.Channels->CHannelbox->currentIndex(), 1);
        QVERIFY(w.Channels->BBTriggerCH2()->isChecked());
        QCOMPARE(w.Device->cbSampletate->currentText(), QStringLiteral("96000"));
        QVERIFY(dialogs.notices.isEmpty());

        EndProgram(windows);
        const TSettingsValues written = LoadSettingsValues(file);
        QCOMPARE(written.stAsioDriver, kept.isEmpty() ? selected : kept);
        QCOMPARE(written.iTriggerChannel, 1);
    }

    // A list that comes before the window is drawn (on a quick system)
    // fills the driver box, but the driver selection, which opens the
    // driver, waits until the window has been drawn.
    void selectionAfterTheFirstDrawing()
    {
        DialogRecorder dialogs;
        TFMAnalyzer w(std::make_unique<TDriverListing>([] {
                          return NamedSimulators({"Sim A", "Signal Simulator"});
                      }),
                      TFMAnalyzer::TSettingsReader());
        int paints = 0;
        bool selectedBeforePaint = false;
        struct PaintWatch : QObject {
            std::function<void()> onPaint;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && onPaint)
                    onPaint();
                return false;
            }
        } watch;
        watch.onPaint = [&] {
            if (paints++ == 0)
                selectedBeforePaint = w.Device->rzBtStartScope->isEnabled();
        };
        w.installEventFilter(&watch);
        w.show();
        w.Engine.asiohost->WaitForDriverList();
        QCOMPARE(items(w.Device->DriverCombo), (QStringList{"Sim A", "Signal Simulator"}));
        QVERIFY(w.DriverListPending());
        QVERIFY(!w.Device->rzBtStartScope->isEnabled());
        QTRY_VERIFY(!w.DriverListPending());
        QVERIFY(paints > 0);
        QVERIFY(!selectedBeforePaint);
        QCOMPARE(w.Device->DriverCombo->currentText(), QStringLiteral("Sim A"));
        QVERIFY(w.Device->rzBtStartScope->isEnabled());
        QVERIFY(dialogs.notices.isEmpty());
    }

    // The driver box opened before the list has come waits for it: it opens
    // on the whole list with the stored driver selected.
    void driverBoxWaitsForTheList()
    {
        DialogRecorder dialogs;
        SlowSource slow;
        TFMAnalyzer w(std::make_unique<TDriverListing>(slow.Source({"Sim A", "Signal Simulator"})),
                      [](TFMAnalyzer& window) {
                          TSettingsValues v;
                          v.stAsioDriver = QStringLiteral("Signal Simulator");
                          ApplySettings(window, v);
                      });
        w.show();
        QVERIFY(w.DriverListPending());
        std::thread later([&slow] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            slow.Release();
        });
        w.Device->DriverCombo->showPopup();
        later.join();
        QVERIFY(!w.DriverListPending());
        QCOMPARE(items(w.Device->DriverCombo), (QStringList{"Sim A", "Signal Simulator"}));
        QCOMPARE(w.Device->DriverCombo->currentText(), QStringLiteral("Signal Simulator"));
        QVERIFY(w.Device->rzBtStartScope->isEnabled());
        w.Device->DriverCombo->hidePopup();
        QVERIFY(dialogs.notices.isEmpty());
    }

    // A listing that brings no driver ends the program once it has come:
    // with the bilingual box when the system has none, without a message
    // when the listing itself failed.
    void listingWithoutDrivers_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("no driver") << false;
        QTest::newRow("listing failed") << true;
    }
    void listingWithoutDrivers()
    {
        QFETCH(bool, fails);
        DialogRecorder dialogs;
        TFMAnalyzer w(std::make_unique<TDriverListing>([fails]() -> TDriverList {
                          if (fails)
                              throw std::runtime_error("no sound system");
                          return {};
                      }),
                      TFMAnalyzer::TSettingsReader());
        QVERIFY(w.DriverListPending());
        QVERIFY(!w.EndRequested);
        QTRY_VERIFY(w.EndRequested);
        QCOMPARE(endRequests, 1);
        QVERIFY(!dialogs.notices.isEmpty());
        QCOMPARE(dialogs.notices[0].text.startsWith(QStringLiteral("No ASIO driver detected!")), !fails);
        QCOMPARE(dialogs.notices.last().text, QStringLiteral("Select first an audio interface"));
        QVERIFY(!w.Device->rzBtStartScope->isEnabled());
    }

    void splashWindow()
    {
        TTSplashScreenForm splash;
        splash.ShowNow();
        QCOMPARE(splash.size(), QSize(440, 316));
        QCOMPARE(splash.lbInfo->text(), QStringLiteral("Please wait..."));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        const QImage picture = splash.grab().toImage();
        QCOMPARE(picture.pixelColor(2, 2), QColor(Qt::black));
    }

    void noDriver()
    {
        DialogRecorder dialogs;
        TFMAnalyzer w{TDriverList{}};
        QVERIFY(w.EndRequested);
        QCOMPARE(endRequests, 1);
        QVERIFY(!dialogs.notices.isEmpty());
        QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Error);
        QCOMPARE(dialogs.notices[0].buttons, TMsgDlgButtons(mbOK));
        QVERIFY(dialogs.notices[0].text.startsWith("No ASIO driver detected! Install first the ASIO driver of your "
                                                   "audio interface. Software are terminated!\n\nKein ASIO-Treiber"));
        QVERIFY(dialogs.notices[0].text.endsWith("Die Software wird beendet!"));
        QVERIFY(!w.Device->rzBtStartScope->isEnabled());
    }

    void firstActivation()
    {
        DialogRecorder dialogs;
        TFMAnalyzer w(oneSimulator());
        w.State.ChannelReadout[0].stKalmVWert = "250";
        w.Channels->cbOversamplingMode->setText("x");
        QVERIFY(!w.MainWindowActivated);
        w.show();
        QTRY_VERIFY(w.MainWindowActivated);
        QCOMPARE(w.Channels->cbOversamplingMode->text(), QStringLiteral("Hi-Res CH1"));
        QCOMPARE(w.Channels->edKalYmVCH1()->text(), QStringLiteral("250"));
        QCOMPARE(w.Channels->edKalYmVCH2()->text(), QStringLiteral("100"));
        QCOMPARE(QDir(w.State.DialogFolder).dirName(), QStringLiteral("Duradir"));
        // Later activations change nothing.
        w.Channels->edKalYmVCH1()->setText("7");
        w.FormActivate();
        QCOMPARE(w.Channels->edKalYmVCH1()->text(), QStringLiteral("7"));
    }

    void sizeRule_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("got");
        QTest::newRow("small") << QSize(500, 300) << QSize(700, 400);
        QTest::newRow("narrow") << QSize(600, 600) << QSize(700, 600);
        QTest::newRow("low") << QSize(900, 200) << QSize(900, 400);
        QTest::newRow("large") << QSize(1000, 700) << QSize(1000, 700);
    }
    void sizeRule()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, got);
        TFMAnalyzer w(oneSimulator());
        w.show();
        w.resize(asked);
        QTRY_COMPARE(w.size(), got);
    }

    void endStopsTheScope()
    {
        DialogRecorder dialogs;
        auto w = std::make_unique<TFMAnalyzer>(oneSimulator());
        w->Device->rzBtStartScope->click();
        QVERIFY(w->Engine.asiohost->Active());
        TAudioDriver* driver = w->Engine.asiohost->Driver(0);
        QVERIFY(driver->Running());
        w->FormDestroy();
        QVERIFY(!w->Engine.asiohost->Active());
        QVERIFY(!driver->IsOpen());
        w.reset(); // and once more at destruction, harmlessly
    }

    void mainMenu()
    {
        TFMAnalyzer w(oneSimulator());
        QStringList titles;
        for (QAction* a : w.menuBar()->actions())
            titles << WithoutMnemonics(a->text());
        QCOMPARE(titles, (QStringList{"File", "Generator", "Modules", "Math", "ZoomOut", "Autoset", "Refresh", "Style",
                                      "Help"}));
        const struct {
            const char* text;
            QKeySequence key;
        } shortcuts[] = {
            {"Save (Scope)", QKeySequence(Qt::CTRL | Qt::Key_S)}, {"Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
            {"Generator", QKeySequence(Qt::CTRL | Qt::Key_G)},    {"yt - Logger", QKeySequence(Qt::CTRL | Qt::Key_Y)},
            {"XY", QKeySequence(Qt::CTRL | Qt::Key_X)},           {"FFT", QKeySequence(Qt::CTRL | Qt::Key_F)},
            {"ZoomOut", QKeySequence(Qt::CTRL | Qt::Key_Z)},      {"Autoset", QKeySequence(Qt::CTRL | Qt::Key_A)}};
        for (const auto& s : shortcuts) {
            QAction* a = findMenuItem(&w, QString::fromLatin1(s.text));
            QVERIFY2(a, s.text);
            QCOMPARE(a->shortcut(), s.key);
        }
        // Windows not built yet: their items are there but disabled.
        QVERIFY(!findMenuItem(&w, "FFT")->isEnabled());
        QVERIFY(findMenuItem(&w, "Close")->isEnabled());
        QVERIFY(findMenuItem(&w, "Reset")->isEnabled());
        QCOMPARE(w.Device->acStartScope->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    }

    // Every caption of the main menu and of its menus has a mnemonic, no two
    // of one menu the same, in English and in German (the language file's
    // own); Alt+F (Alt+D) opens "File", F1 the manual.
    void menuMnemonics_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<int>("fileKey");
        QTest::newRow("English") << false << int(Qt::Key_F);
        QTest::newRow("German") << true << int(Qt::Key_D);
    }
    void menuMnemonics()
    {
        QFETCH(bool, german);
        QFETCH(int, fileKey);
        if (german) {
            QProcessEnvironment env;
            env.insert("LANG", "de_DE.UTF-8");
            QVERIFY(LoadUserLanguage(QStringLiteral(DURADIR_PROGRAM_DIR), env));
        }
        ProgramRig<> rig;
        TFMAnalyzer& w = rig.main();
        if (german)
            TranslateForm(&w);
        auto check = [](const QString& menu, const QList<QAction*>& items) {
            QList<QKeySequence> used;
            for (const QAction* a : items) {
                if (a->isSeparator())
                    continue;
                const QString text = a->menu() ? a->menu()->title() : a->text();
                const QKeySequence key = QKeySequence::mnemonic(text);
                QVERIFY2(!key.isEmpty(), qPrintable(menu + ": " + text));
                QVERIFY2(!used.contains(key), qPrintable(menu + ": " + text));
                used << key;
            }
        };
        check("menu bar", w.menuBar()->actions());
        if (QTest::currentTestFailed())
            return;
        int menus = 0;
        for (const QAction* a : w.menuBar()->actions())
            if (a->menu()) {
                check(a->menu()->title(), a->menu()->actions());
                if (QTest::currentTestFailed())
                    return;
                ++menus;
            }
        QCOMPARE(menus, 6);
        QCOMPARE(WithoutMnemonics(w.mnFile->title()), german ? QStringLiteral("Datei") : QStringLiteral("File"));

        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key(fileKey), Qt::AltModifier);
        QTRY_VERIFY(w.mnFile->isVisible());
        w.mnFile->close();
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);

        int opened = 0;
        SetDocumentOpener([&opened](const QUrl&) {
            ++opened;
            return true;
        });
        const auto restore = qScopeGuard([] { SetDocumentOpener({}); });
        rig.dialogs.clear();
        QTest::keyClick(&w, Qt::Key_F1);
        // The manual opened, or (none beside this test program) the box
        // that says where it was looked for.
        QTRY_COMPARE(opened + int(rig.dialogs.notices.size()), 1);
        if (opened == 0)
            QVERIFY2(rig.dialogs.notices[0].text.contains("/manual/"), qPrintable(rig.dialogs.notices[0].text));
    }

    // "Audio settings..." is drawn in "Turquoise Gray" under every style.
    void audioSettingsButtonInTurquoiseGray()
    {
        ProgramRig<> rig;
        QPushButton* button = rig.main().Device->Bt_CP;
        const QPalette turquoise = StylePalette("Turquoise Gray");
        for (const QString& name : StyleNames()) {
            QVERIFY(ApplyStyle(name));
            button->ensurePolished();
            QCOMPARE(button->palette().color(QPalette::Button), turquoise.color(QPalette::Button));
            QCOMPARE(button->palette().color(QPalette::ButtonText), turquoise.color(QPalette::ButtonText));
        }
        QVERIFY(ApplyStyle("Silver"));
    }

    // Under a German locale the shipped file translates every tagged caption
    // of the main window; untagged ones and the status bar stay.
    void germanInterface()
    {
        DialogRecorder dialogs;
        QProcessEnvironment german;
        german.insert("LANG", "de_DE.UTF-8");
        QVERIFY(LoadUserLanguage(QStringLiteral(DURADIR_PROGRAM_DIR), german));
        TFMAnalyzer w(oneSimulator());
        TranslateForm(&w);
        QCOMPARE(WithoutMnemonics(w.mnFile->title()), QStringLiteral("Datei"));
        QCOMPARE(w.Device->Bt_CP->text(), LookupUIText(124));
        QVERIFY(w.Device->Bt_CP->text() != QStringLiteral("Audio settings..."));
        QVERIFY(WithoutMnemonics(w.Clear1->text()) != QStringLiteral("Reset"));
        QCOMPARE(WithoutMnemonics(w.mnMath->title()), QStringLiteral("Mathe"));
        QCOMPARE(WithoutMnemonics(w.ZoomOut->text()), QStringLiteral("Zoom zurück"));
        QCOMPARE(WithoutMnemonics(w.mnRefresh->title()), QStringLiteral("Aktualisierung"));
        QCOMPARE(WithoutMnemonics(w.acRefreshFast->text()), QStringLiteral("Schnell"));
        QCOMPARE(WithoutMnemonics(w.mnStyle->title()), QStringLiteral("Stil"));
        QCOMPARE(w.Device->lbASIOBufferSize->text(), QStringLiteral("Puffer"));
        QCOMPARE(w.Status->StatusPanel[0]->text(), QStringLiteral("Ok"));
        // Qt's own texts (file dialogs, standard buttons) in German too.
        QVERIFY(LoadQtGermanTranslations());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        QVERIFY(dialogs.notices.isEmpty());
    }

    // Without a driver the program ends once its message loop runs: the
    // real end request, with real message boxes that run their own loops
    // before the program's loop starts. (Runs the application's loop: last.)
    void endWithoutDriver()
    {
        TFMAnalyzer::ProgramEnd = realProgramEnd;
        QStringList boxes;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&boxes] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        closer.start(50);
        auto w = CreateProgramWindows(TDriverList{});
        QVERIFY(w->EndRequested);
        QCOMPARE(boxes.size(), 2); // no driver; select first an audio interface
        QVERIFY(boxes[0].startsWith(QStringLiteral("No ASIO driver detected!")));
        QCOMPARE(boxes[1], QStringLiteral("Select first an audio interface"));

        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(guard.isActive());
        QVERIFY(!w->isVisible());
    }

private:
    int endRequests = 0;
    std::function<void()> realProgramEnd;
};

DURADIR_TEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"

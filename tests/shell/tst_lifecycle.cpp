// Start-up, the main window's creation, first activation, size rule and end,
// and the interface in German.

#include "acquisition/signalsimulator.h"
#include "core/language.h"
#include "dialogrecorder.h"
#include "scope/main_f.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QProcessEnvironment>
#include <QTimer>
#include <QToolButton>

namespace {

TDriverList oneSimulator()
{
    TSimulatorShape shape;
    shape.Threaded = false;
    TDriverList drivers;
    drivers.push_back(std::make_unique<TSignalSimulator>(shape));
    return drivers;
}

QAction* findMenuItem(QWidget* window, const QString& text)
{
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == text)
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
        QCOMPARE(w->DriverCombo->currentText(), QStringLiteral("Signal Simulator"));
        QVERIFY(w->rzBtStartScope->isEnabled());
        QCOMPARE(w->windowTitle(), QStringLiteral("Duradir"));
        QCOMPARE(w->size(), QSize(770, 500));
        QCOMPARE(w->ChannelReadout[0].siYChartfaktor, 1.0f);
        QCOMPARE(w->fChannelNr, 0);
        QCOMPARE(w->lvX1->count(), 6);
        QCOMPARE(w->tbTimeBase->maximum(), 10);
        QCOMPARE(w->tbTimeBase->value(), w->cbTimeBase->currentIndex());
        QVERIFY(w->TimerParameter->isActive());
        QVERIFY(dialogs.notices.isEmpty());
        QCOMPARE(endRequests, 0);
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
        QVERIFY(!w.rzBtStartScope->isEnabled());
    }

    void firstActivation()
    {
        DialogRecorder dialogs;
        TFMAnalyzer w(oneSimulator());
        w.ChannelReadout[0].stKalmVWert = "250";
        w.cbOversamplingMode->setText("x");
        QVERIFY(!w.MainWindowActivated);
        w.show();
        QTRY_VERIFY(w.MainWindowActivated);
        QCOMPARE(w.cbOversamplingMode->text(), QStringLiteral("Hi-Res CH1"));
        QCOMPARE(w.edKalYmVCH1->text(), QStringLiteral("250"));
        QCOMPARE(w.edKalYmVCH2->text(), QStringLiteral("100"));
        QCOMPARE(QDir(w.DialogFolder).dirName(), QStringLiteral("Duradir"));
        // Later activations change nothing.
        w.edKalYmVCH1->setText("7");
        w.FormActivate();
        QCOMPARE(w.edKalYmVCH1->text(), QStringLiteral("7"));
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
        w->rzBtStartScope->click();
        QVERIFY(w->asiohost->Active());
        TAudioDriver* driver = w->asiohost->Driver(0);
        QVERIFY(driver->Running());
        w->FormDestroy();
        QVERIFY(!w->asiohost->Active());
        QVERIFY(!driver->IsOpen());
        w.reset(); // and once more at destruction, harmlessly
    }

    void mainMenu()
    {
        TFMAnalyzer w(oneSimulator());
        QStringList titles;
        for (QAction* a : w.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"File", "Generator", "Modules", "Math", "ZoomOut", "Refresh", "Style", "Help"}));
        const struct {
            const char* text;
            QKeySequence key;
        } shortcuts[] = {{"Save (Scope)", QKeySequence(Qt::CTRL | Qt::Key_S)},
                         {"Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
                         {"Generator", QKeySequence(Qt::CTRL | Qt::Key_G)},
                         {"yt - Logger", QKeySequence(Qt::CTRL | Qt::Key_Y)},
                         {"XY", QKeySequence(Qt::CTRL | Qt::Key_X)},
                         {"FFT", QKeySequence(Qt::CTRL | Qt::Key_F)},
                         {"ZoomOut", QKeySequence(Qt::CTRL | Qt::Key_Z)}};
        for (const auto& s : shortcuts) {
            QAction* a = findMenuItem(&w, QString::fromLatin1(s.text));
            QVERIFY2(a, s.text);
            QCOMPARE(a->shortcut(), s.key);
        }
        // Windows not built yet: their items are there but disabled.
        QVERIFY(!findMenuItem(&w, "FFT")->isEnabled());
        QVERIFY(findMenuItem(&w, "Close")->isEnabled());
        QVERIFY(findMenuItem(&w, "Reset")->isEnabled());
        QCOMPARE(w.acStartScope->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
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
        QCOMPARE(w.mnFile->title(), QStringLiteral("Datei"));
        QCOMPARE(w.Bt_CP->text(), LookupUIText(124));
        QVERIFY(w.Bt_CP->text() != QStringLiteral("ASIO Control..."));
        QVERIFY(w.Clear1->text() != QStringLiteral("Reset"));
        QCOMPARE(w.mnMath->title(), QStringLiteral("Math")); // no text id
        QCOMPARE(w.StatusPanel[0]->text(), QStringLiteral("Ok"));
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

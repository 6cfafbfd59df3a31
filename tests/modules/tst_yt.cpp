// The yt logger: ticks on the clock setting (the tests tick it themselves),
// readouts, modes and channels, titles, Clear, closing, Save, Clipboard,
// the CSV export and the journal, also across a kill.

#include "chart/tchart.h"
#include "dialogrecorder.h"
#include "modules/yt_f.h"
#include "testmain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <csignal>
#include <limits>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> xs(const TChartSeries& s)
{
    return s.XValues();
}

QByteArray readAll(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The wall clock the tests give the logger, and its text in the journal.
const QDateTime Wall(QDate(2024, 5, 1), QTime(14, 3, 22), Qt::OffsetFromUTC, 7200);
const QByteArray WallText = "2024-05-01T14:03:22+02:00";

// A journal line of the tests' clock: "5,Urms,35.4," gives
// "5,Urms,35.4,,2024-05-01T14:03:22+02:00\n".
QByteArray jl(const QByteArray& exportColumns)
{
    return exportColumns + "," + WallText + "\n";
}
const QByteArray JournalHeader = "seconds,mode,CH1,CH2,time\n";

// A logger (the journal test's child) that logs `ticks` ticks of CH1 35.4
// and CH2 17.8 at a 3 s clock into the journal at path, and is then killed
// while it waits for the next.
bool logAndKill(const QString& path, int ticks)
{
    QProcess child;
    child.setProgram(QStringLiteral(YT_JOURNAL_CHILD));
    child.setArguments({path, QString::number(ticks)});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start();
    if (!child.waitForStarted())
        return false;
    QByteArray out;
    while (!out.contains("waiting\n")) {
        if (!child.waitForReadyRead(20000))
            return false;
        out += child.readAllStandardOutput();
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    return child.waitForFinished(10000) && child.exitStatus() == QProcess::CrashExit;
}

// The lines of the child's log (without the wall clock) that any file in
// the folder holds, by file.
QMap<QString, int> childLinesByFile(const QString& folder)
{
    QMap<QString, int> found;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        int n = 0;
        for (const QByteArray& line : readAll(file).split('\n'))
            n += line.contains(",Urms,35.4,17.8");
        if (n > 0)
            found[QFileInfo(file).fileName()] = n;
    }
    return found;
}

} // namespace

class TestYT : public QObject {
    Q_OBJECT

    TProgramState state_;
    std::unique_ptr<Tyt> w_;
    std::unique_ptr<QTemporaryDir> dir_;

    TChartSeries& series(int ch) { return w_->ChartYT->Series(ch); }
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            w_->tiZeitbasisTimer();
    }
    void setReadouts(float rms1, float rms2, float f1 = 1000, float f2 = 1000)
    {
        state_.ChannelReadout[0].siRMS = rms1;
        state_.ChannelReadout[1].siRMS = rms2;
        state_.ChannelReadout[0].sifr = f1;
        state_.ChannelReadout[1].sifr = f2;
    }

private slots:
    void init()
    {
        state_ = TProgramState();
        dir_ = std::make_unique<QTemporaryDir>();
        w_ = std::make_unique<Tyt>(state_);
        w_->WallClock = [] { return Wall; };
        setReadouts(35.4f, 17.8f);
    }
    void cleanup()
    {
        w_.reset();
        dir_.reset();
    }

    void startsOut()
    {
        QCOMPARE(w_->windowTitle(), QStringLiteral("Module - yt"));
        const TChartModel& c = w_->ChartYT->Model();
        QCOMPARE(c.Title(), QStringLiteral("Duradir - yt"));
        QCOMPARE(c.BottomAxis().Title(), QStringLiteral("Sec"));
        QCOMPARE(c.LeftAxis().Title(), QStringLiteral("yt"));
        QVERIFY(c.BottomAxis().Automatic() && c.LeftAxis().Automatic());
        QCOMPARE(c.SeriesCount(), 2);
        for (int i : {0, 1}) {
            QCOMPARE(c.Series(i).Kind(), TSeriesKind::Line);
            QVERIFY(c.Series(i).PointerVisible());
            QCOMPARE(c.Series(i).PointShape(), TPointShape::Rectangle);
        }
        QCOMPARE(w_->trZeitBasis->minimum(), 1);
        QCOMPARE(w_->trZeitBasis->maximum(), 120);
        QCOMPARE(w_->trZeitBasis->value(), 1);
        QCOMPARE(w_->trZeitBasis->tickInterval(), 10);
        QVERIFY(!w_->tiZeitbasis->isActive());
        QCOMPARE(w_->tiZeitbasis->interval(), 1000);
        QVERIFY(w_->sbYTUrms->isChecked() && !w_->sbYtFreq->isChecked());
        QVERIFY(w_->sbytCh1Active->isChecked() && !w_->sbytCh2Active->isChecked());
        QVERIFY(!w_->sbYTStart->isChecked());
        QCOMPARE(w_->sbYTStart->text(), QStringLiteral("Start"));
        QStringList bar, file;
        for (QAction* a : w_->menuBar()->actions())
            bar << a->text();
        for (QAction* a : w_->File1->actions())
            file << a->text();
        QCOMPARE(bar, (QStringList{"File", "Clear", "ZoomOut"}));
        QCOMPARE(file, (QStringList{"Save (yt)", "Export as CSV", "Clipboard", "Quit"}));
    }

    // Clock 5, Urms, CH1 only: x = 5, 10, 15 with the readout; the clock
    // moved to 2 after 15: 17, 19, and the label shows the bare number.
    void clockSteps()
    {
        w_->trZeitBasis->setValue(5);
        QCOMPARE(w_->tiZeitbasis->interval(), 5000);
        QCOMPARE(w_->lbTimeBase->text(), QStringLiteral("5"));
        w_->sbYTStart->click();
        QVERIFY(w_->tiZeitbasis->isActive());
        QCOMPARE(w_->sbYTStart->text(), QStringLiteral("Stop"));
        tick();
        setReadouts(36, 1);
        tick(2);
        QCOMPARE(xs(series(0)), (std::vector<double>{5, 10, 15}));
        QCOMPARE(series(0).YValues(), (std::vector<double>{35.4f, 36, 36}));
        QCOMPARE(series(1).Count(), 0);
        QCOMPARE(state_.YtElapsedSeconds, 15);
        w_->trZeitBasis->setValue(2);
        QVERIFY(w_->tiZeitbasis->isActive());
        QCOMPARE(w_->tiZeitbasis->interval(), 2000);
        QCOMPARE(w_->lbTimeBase->text(), QStringLiteral("2"));
        tick(2);
        QCOMPARE(xs(series(0)), (std::vector<double>{5, 10, 15, 17, 19}));
    }

    // The clock's timer runs the tick (the tests call it themselves).
    void timerDrivesTheTick()
    {
        QVERIFY(!w_->tiZeitbasis->isSingleShot());
        // True only for a connection that was there (this window is made
        // anew for the next test).
        QVERIFY(QObject::disconnect(w_->tiZeitbasis, &QTimer::timeout, w_.get(), &Tyt::tiZeitbasisTimer));
    }

    // Stop after 10, Start: the next point at 10 + clock, however long the
    // pause; Start clears nothing.
    void stopAndStart()
    {
        w_->trZeitBasis->setValue(5);
        w_->sbYTStart->click();
        tick(2);
        w_->sbYTStart->click();
        QVERIFY(!w_->tiZeitbasis->isActive());
        QCOMPARE(w_->sbYTStart->text(), QStringLiteral("Start"));
        w_->sbYTStart->click();
        tick();
        QCOMPARE(xs(series(0)), (std::vector<double>{5, 10, 15}));
    }

    // "Freq" while logging: both curves cleared, time from 0 again, logging
    // goes on in whole hertz. "Urms" back the same way.
    void modeWhileLogging()
    {
        w_->sbytCh2Active->click();
        w_->trZeitBasis->setValue(3);
        w_->sbYTStart->click();
        tick(3);
        setReadouts(35, 17, 999.6f, 1000.4f);
        w_->sbYtFreq->click();
        QVERIFY(w_->sbYtFreq->isChecked() && !w_->sbYTUrms->isChecked());
        QCOMPARE(state_.YtElapsedSeconds, 0);
        QCOMPARE(series(0).Count(), 0);
        QCOMPARE(series(1).Count(), 0);
        QVERIFY(w_->tiZeitbasis->isActive());
        tick();
        QCOMPARE(xs(series(0)), std::vector<double>{3});
        QCOMPARE(series(0).YValues(), std::vector<double>{1000});
        QCOMPARE(series(1).YValues(), std::vector<double>{1000});
        w_->sbYTUrms->click();
        QCOMPARE(series(0).Count(), 0);
        tick();
        QCOMPARE(series(0).YValues(), std::vector<double>{35});
    }

    // Pressing the mode button that is already down keeps the log.
    void sameModeKeepsTheLog()
    {
        w_->sbYTStart->click();
        tick(4);
        w_->sbYTUrms->click();
        QVERIFY(w_->sbYTUrms->isChecked());
        QCOMPARE(series(0).Count(), 4);
        QCOMPARE(state_.YtElapsedSeconds, 4);
    }

    void frequencyRounding_data()
    {
        QTest::addColumn<float>("frequency");
        QTest::addColumn<double>("logged"); // NaN: no point
        QTest::newRow("999.5") << 999.5f << 1000.0;
        QTest::newRow("1000.5") << 1000.5f << 1000.0;
        QTest::newRow("1001.5") << 1001.5f << 1002.0;
        QTest::newRow("0.5") << 0.5f << 0.0;
        QTest::newRow("1000.49") << 1000.49f << 1000.0;
        QTest::newRow("no frequency") << std::numeric_limits<float>::quiet_NaN() << NaN;
    }
    void frequencyRounding()
    {
        QFETCH(float, frequency);
        QFETCH(double, logged);
        w_->sbYtFreq->click();
        w_->sbytCh2Active->click();
        setReadouts(1, 1, frequency, 50);
        w_->sbYTStart->click();
        tick();
        QCOMPARE(series(1).YValues(), std::vector<double>{50});
        if (std::isnan(logged)) {
            QCOMPARE(series(0).Count(), 0);
        } else {
            QCOMPARE(series(0).YValues(), std::vector<double>{logged});
        }
        QCOMPARE(state_.YtElapsedSeconds, 1);
    }

    // Both channels up: time goes on without points; a channel switched on
    // mid-run starts at the current time, one switched off keeps its points.
    void channels()
    {
        w_->sbYTStart->click();
        tick(2);
        w_->sbytCh1Active->click();
        tick(3);
        QCOMPARE(state_.YtElapsedSeconds, 5);
        QCOMPARE(xs(series(0)), (std::vector<double>{1, 2}));
        w_->sbytCh2Active->click();
        tick();
        QCOMPARE(xs(series(0)), (std::vector<double>{1, 2}));
        QCOMPARE(xs(series(1)), std::vector<double>{6});
        QCOMPARE(series(1).YValues(), std::vector<double>{17.8f});
    }

    void titles_data()
    {
        QTest::addColumn<bool>("freq");
        QTest::addColumn<bool>("ch1");
        QTest::addColumn<bool>("ch2");
        QTest::addColumn<QString>("title");
        QTest::newRow("Urms CH1") << false << true << false << "CH1 Urms %Fs";
        QTest::newRow("Urms CH2") << false << false << true << "CH2 Urms mVac";
        QTest::newRow("Urms both") << false << true << true << "CH1 Urms %Fs / CH2 Urms mVac";
        QTest::newRow("Urms none") << false << false << false << "";
        QTest::newRow("Freq CH1") << true << true << false << "Freq(Hz) CH1";
        QTest::newRow("Freq CH2") << true << false << true << "Freq(Hz) CH2";
        QTest::newRow("Freq both") << true << true << true << "Freq(Hz) CH1 / CH2";
        QTest::newRow("Freq none") << true << false << false << "Freq(Hz)";
    }
    // Composed by the handlers from the buttons and the scope's titles.
    void titles()
    {
        QFETCH(bool, freq);
        QFETCH(bool, ch1);
        QFETCH(bool, ch2);
        QFETCH(QString, title);
        w_->styCH1Text = "CH1 Urms %Fs";
        w_->styCH2Text = "CH2 Urms mVac";
        if (freq)
            w_->sbYtFreq->click();
        if (!ch1)
            w_->sbytCh1Active->click();
        if (ch2)
            w_->sbytCh2Active->click();
        w_->sbYTStart->click(); // composes it too
        QCOMPARE(w_->ChartYT->LeftAxis().Title(), title);
        QCOMPARE(YtAxisTitle(freq ? TYtMode::Freq : TYtMode::Urms, ch1, ch2, w_->styCH1Text, w_->styCH2Text), title);
    }

    // Showing: the label reads "Clock(s) " and the clock, the title is
    // empty until a button composes it; the log is not touched.
    void show()
    {
        w_->trZeitBasis->setValue(7);
        w_->sbYTStart->click();
        tick();
        w_->OpenWindow();
        QCOMPARE(w_->lbTimeBase->text(), QStringLiteral("Clock(s) 7"));
        QCOMPARE(w_->ChartYT->LeftAxis().Title(), QString());
        QCOMPARE(series(0).Count(), 1);
        QVERIFY(w_->tiZeitbasis->isActive());
    }

    // Closing while logging is refused with the message; after Clear (which
    // stops, empties and releases Start) it closes. Placement kept either way.
    void closing()
    {
        DialogRecorder dialogs;
        w_->OpenWindow();
        w_->setGeometry(40, 50, 420, 300);
        w_->sbYTStart->click();
        tick(3);
        w_->Quit1->trigger();
        QVERIFY(w_->isVisible());
        QCOMPARE(dialogs.texts(), QStringList{"yt logger still active! Press \"Stop\" to quit"});
        QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Information);
        // The frame's position (title bar included), the inside's size.
        QCOMPARE(state_.tinidata.iytleft, w_->frameGeometry().left());
        QCOMPARE(state_.tinidata.iytWidth, 420);
        QCOMPARE(series(0).Count(), 3);
        QVERIFY(w_->tiZeitbasis->isActive());
        w_->Clear1->trigger();
        QVERIFY(!w_->tiZeitbasis->isActive());
        QVERIFY(!w_->sbYTStart->isChecked());
        QCOMPARE(w_->sbYTStart->text(), QStringLiteral("Start"));
        QCOMPARE(series(0).Count(), 0);
        QCOMPARE(state_.YtElapsedSeconds, 0);
        w_->setGeometry(60, 70, 500, 320);
        w_->close();
        QVERIFY(!w_->isVisible());
        QCOMPARE(dialogs.notices.size(), 1);
        QCOMPARE(state_.tinidata.iytleft, w_->frameGeometry().left());
        QCOMPARE(state_.tinidata.iyttop, w_->frameGeometry().top());
        QCOMPARE(state_.tinidata.iytWidth, 500);
        QCOMPARE(state_.tinidata.iytheigth, 320);
        // Stopped (not cleared): closes and keeps the curves.
        w_->OpenWindow();
        QCOMPARE(w_->geometry(), QRect(60, 70, 500, 320));
        w_->sbYTStart->click();
        tick();
        w_->sbYTStart->click();
        w_->close();
        QVERIFY(!w_->isVisible());
        QCOMPARE(series(0).Count(), 1);
    }

    // The stored position is the frame's: a window stored at the screen's
    // top left opens with its title bar there, on the screen; closing keeps
    // the frame's position, so the next opening puts it back exactly.
    void placesItsFrame()
    {
        const QRect screen = w_->screen()->availableGeometry();
        state_.tinidata.iytleft = screen.left();
        state_.tinidata.iyttop = screen.top();
        state_.tinidata.iytWidth = 520;
        state_.tinidata.iytheigth = 360;
        w_->OpenWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        QVERIFY(w_->frameGeometry() != w_->geometry()); // the platform gives the window a frame
        QCOMPARE(w_->frameGeometry().topLeft(), screen.topLeft());
        QVERIFY(screen.contains(w_->frameGeometry().topLeft()));
        QCOMPARE(w_->size(), QSize(520, 360));
        w_->move(screen.left() + 30, screen.top() + 20);
        const QRect inside = w_->geometry();
        w_->close();
        QCOMPARE(QPoint(state_.tinidata.iytleft, state_.tinidata.iyttop), screen.topLeft() + QPoint(30, 20));
        w_->OpenWindow();
        QCOMPARE(w_->geometry(), inside);
    }

    void sizeRule()
    {
        w_->OpenWindow();
        w_->resize(300, 200);
        QTRY_COMPARE(w_->size(), QSize(400, 250));
    }

    void saveAndClipboard()
    {
        DialogRecorder dialogs;
        state_.DialogFolder = dir_->path();
        w_->sbytCh2Active->click();
        w_->sbYTStart->click();
        tick(3);
        dialogs.fileAnswers << dir_->filePath("log.qvy");
        w_->Export1->trigger();
        const FileDialogRequest& r = dialogs.fileRequests.at(0);
        QCOMPARE(r.caption, QStringLiteral("Save"));
        QCOMPARE(r.filter, QStringLiteral("Logger (*.qvy)"));
        QCOMPARE(r.defaultSuffix, QStringLiteral("qvy"));
        QCOMPARE(r.directory, dir_->path());
        TChartModel loaded;
        LoadChartFile(loaded, dir_->filePath("log.qvy"));
        QVERIFY(loaded.ContentEquals(w_->ChartYT->Model()));
        QCOMPARE(loaded.Series(1).Count(), 3);
        QVERIFY(w_->tiZeitbasis->isActive()); // logging goes on
        QGuiApplication::clipboard()->clear();
        w_->Charttoclipboard1->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), w_->ChartYT->size());
        QVERIFY(dialogs.notices.isEmpty()); // no message for the clipboard
    }

    // Export as CSV: the log the chart holds, one line per time, a field left
    // empty where a channel has no point.
    void exportCsv()
    {
        DialogRecorder dialogs;
        w_->trZeitBasis->setValue(2);
        w_->sbYTStart->click();
        tick();
        w_->sbytCh2Active->click();
        setReadouts(0.125f, -11);
        tick();
        w_->sbytCh1Active->click();
        setReadouts(1, 2.5f);
        tick();
        dialogs.fileAnswers << dir_->filePath("log.csv");
        w_->ExportCsv1->trigger();
        QCOMPARE(dialogs.fileRequests.at(0).filter, QStringLiteral("CSV (*.csv)"));
        QCOMPARE(dialogs.fileRequests.at(0).defaultSuffix, QStringLiteral("csv"));
        QCOMPARE(readAll(dir_->filePath("log.csv")),
                 QByteArray("seconds,mode,CH1,CH2\n2,Urms,35.4,\n4,Urms,0.125,-11\n6,Urms,,2.5\n"));
        // Cancel writes nothing; a folder that is not there is an error.
        w_->ExportCsv1->trigger();
        dialogs.fileAnswers << dir_->filePath("missing/log.csv");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, w_->ExportCsv1Click());
        QVERIFY(!QFile::exists(dir_->filePath("missing/log.csv")));
    }

    void csvFromSeries()
    {
        TChartModel c;
        TChartSeries& a = c.AddSeries(TSeriesKind::Line, "a");
        TChartSeries& b = c.AddSeries(TSeriesKind::Line, "b");
        for (double x : {3.0, 1.0, 2.0})
            a.AddXY(x, x * 10);
        b.AddXY(2, 1000);
        b.AddXY(2, 1001);   // a second point at the same time: a line of its own
        b.AddXY(0.1, 1e-7); // not a 32-bit value: all the digits of a double
        QCOMPARE(YtCsvFromSeries(TYtMode::Freq, a, b),
                 QByteArray("seconds,mode,CH1,CH2\n0.1,Freq,,1e-07\n1,Freq,10,\n2,Freq,20,1000\n2,Freq,,1001\n"
                            "3,Freq,30,\n"));
        QCOMPARE(YtCsvLine(86400, TYtMode::Urms, {NaN, std::numeric_limits<double>::infinity()}),
                 QByteArray("86400,Urms,,\n"));
    }

    // The journal: every tick as it comes, with the wall-clock time; Stop and
    // Start continue it; Clear, Urms/Freq and the first Start after them
    // begin a new one, the one before kept beside it.
    void journal()
    {
        const QString path = dir_->filePath("config/Duradir/yt-journal.csv");
        const QString previous = dir_->filePath("config/Duradir/yt-journal-previous.csv");
        QCOMPARE(TYtJournal::PreviousPath(path), previous);
        QFile::remove(path);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("seconds,mode,CH1,CH2\n1,Urms,5,\n"); // a run stopped before the program's start
        }
        w_->SetJournalPath(path);
        QVERIFY(w_->KeptJournal().isEmpty()); // it was stopped: nothing to tell
        w_->trZeitBasis->setValue(5);
        w_->sbYTStart->click();
        QCOMPARE(readAll(previous), QByteArray("seconds,mode,CH1,CH2\n1,Urms,5,\n"));
        QCOMPARE(readAll(path), JournalHeader);
        tick();
        QCOMPARE(readAll(path), JournalHeader + jl("5,Urms,35.4,"));
        w_->sbytCh1Active->click();
        tick(); // a tick without points is a line too
        w_->sbYTStart->click();
        w_->sbYTStart->click();
        w_->sbytCh1Active->click();
        tick();
        const QByteArray firstRun = JournalHeader + jl("5,Urms,35.4,") + jl("10,Urms,,") + jl("15,Urms,35.4,");
        QCOMPARE(readAll(path), firstRun);

        w_->sbYtFreq->click(); // while logging: a new journal at once
        QCOMPARE(readAll(previous), firstRun);
        tick();
        QCOMPARE(readAll(path), JournalHeader + jl("5,Freq,1000,"));

        w_->Clear1->trigger(); // the journal stays until the next Start
        QCOMPARE(readAll(path), JournalHeader + jl("5,Freq,1000,"));
        w_->sbYTStart->click();
        QCOMPARE(readAll(previous), JournalHeader + jl("5,Freq,1000,"));
        // The clock as it goes: each line has the time it was logged at.
        w_->WallClock = [] { return Wall.addSecs(3600 * 24 + 5); };
        tick();
        QCOMPARE(readAll(path), JournalHeader + "5,Freq,1000,,2024-05-02T14:03:27+02:00\n");
        w_->sbYTStart->click();

        w_->sbYTUrms->click(); // stopped: the new journal begins at Start
        QCOMPARE(readAll(path), JournalHeader + "5,Freq,1000,,2024-05-02T14:03:27+02:00\n");
        w_->WallClock = [] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC); };
        w_->sbYTStart->click();
        tick();
        QCOMPARE(readAll(path), JournalHeader + "5,Urms,35.4,,2024-01-02T03:04:05Z\n");
        QVERIFY(w_->Journal().ErrorString().isEmpty());
        // None of these runs ended without a stop: nothing kept by time.
        QVERIFY(TYtJournal::KeptJournals(path).isEmpty());
    }

    // A journal that cannot be written: said once, and logging goes on.
    void journalFailure()
    {
        DialogRecorder dialogs;
        const QString blocker = dir_->filePath("file");
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        w_->SetJournalPath(blocker + "/yt-journal.csv"); // a folder that is a file
        w_->sbYTStart->click();
        tick(3);
        QCOMPARE(series(0).Count(), 3);
        QCOMPARE(dialogs.notices.size(), 1);
        QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Warning);
        QVERIFY(dialogs.notices[0].text.contains("yt-journal.csv"));
        QVERIFY(!w_->Journal().IsOpen());
        // A new journal is told about again, and works once it can.
        QVERIFY(QFile::remove(blocker));
        w_->Clear1->trigger();
        w_->sbYTStart->click();
        tick();
        QCOMPARE(dialogs.notices.size(), 1);
        QCOMPARE(readAll(blocker + "/yt-journal.csv"), JournalHeader + jl("1,Urms,35.4,"));
    }

    // A logger killed while it logs leaves every tick it made in its
    // journal, whole, the last one too, each with the wall-clock time.
    void journalSurvivesKill()
    {
        const QString path = dir_->filePath("kill/yt-journal.csv");
        const int ticks = 200;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(logAndKill(path, ticks));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), ticks + 2); // the header, the ticks, nothing after the last newline
        QCOMPARE(lines.front() + "\n", JournalHeader);
        QVERIFY(lines.back().isEmpty());
        for (int i = 1; i <= ticks; ++i) {
            const QList<QByteArray> fields = lines[i].split(',');
            QCOMPARE(fields.size(), 5);
            QCOMPARE(fields.mid(0, 4).join(','), QByteArray::number(i * 3) + ",Urms,35.4,17.8");
            const QDateTime t = QDateTime::fromString(QString::fromLatin1(fields[4]), Qt::ISODate);
            QVERIFY2(t.isValid() && t >= before && t <= after, fields[4].constData());
        }
    }

    // A journal that ended without a stop outlives any number of new runs:
    // the next start keeps it under its time and says where, without waiting
    // for an answer; "Clear" and "Start" never replace it.
    void killedJournalIsKept()
    {
        const QString folder = dir_->filePath("config/Duradir");
        const QString path = folder + "/yt-journal.csv";
        QVERIFY(logAndKill(path, 4));
        QCOMPARE(childLinesByFile(folder), (QMap<QString, int>{{"yt-journal.csv", 4}}));
        const QDateTime lastLine = QFileInfo(path).lastModified();

        // The next start, and a user who starts, clears and starts again.
        w_->SetJournalPath(path);
        w_->sbYTStart->click();
        tick(2);
        w_->Clear1->trigger();
        w_->sbYTStart->click();
        tick();
        w_->Clear1->trigger();
        w_->sbYTStart->click();
        tick();
        w_->sbYTStart->click();
        const QMap<QString, int> found = childLinesByFile(folder);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first(), 4);

        const QString kept = TYtJournal::KeptPath(path, lastLine);
        QCOMPARE(w_->KeptJournal(), kept);
        QCOMPARE(found.firstKey(), QFileInfo(kept).fileName());
        QVERIFY(QFileInfo(kept).fileName().contains(lastLine.toString("yyyyMMdd-HHmmss")));
        QCOMPARE(TYtJournal::KeptJournals(path), QStringList{kept});
        QVERIFY(!QFile::exists(TYtJournal::RunningMarkerPath(path))); // this run was stopped

        // The notice: the file named, and nobody waits on it.
        QWidget parent;
        const QString text = w_->TellKeptJournal(&parent);
        QVERIFY(text.contains(QDir::toNativeSeparators(kept)));
        QMessageBox* box = parent.findChild<QMessageBox*>("KeptJournalNotice");
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(box->text(), text);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // A start after a stopped run tells of nothing.
        Tyt again(state_);
        again.SetJournalPath(path);
        QVERIFY(again.KeptJournal().isEmpty());
        QVERIFY(again.TellKeptJournal(&parent).isEmpty());
        QCOMPARE(parent.findChildren<QMessageBox*>().size(), 1);
    }

    // A journal without a point never pushes one with points out: a run of 6
    // points killed, one killed right after Start, then a third start: the
    // 6 points are still there. The same for stopped runs and the previous
    // journal.
    void emptyJournalKeepsNothingOut()
    {
        const QString folder = dir_->filePath("config/Duradir");
        const QString path = folder + "/yt-journal.csv";
        QVERIFY(logAndKill(path, 6));
        QVERIFY(logAndKill(path, 0)); // header only
        w_->SetJournalPath(path);
        w_->sbYTStart->click();
        QCOMPARE(childLinesByFile(folder).values(), QList<int>{6});
        QVERIFY(w_->KeptJournal().isEmpty()); // the empty one: nothing kept, nothing to tell
        QCOMPARE(TYtJournal::KeptJournals(path).size(), 1);

        // Stopped runs: 2 points, then a Start without a tick, then another.
        const QString previous = TYtJournal::PreviousPath(path);
        tick(2);
        w_->Clear1->trigger();
        w_->sbYTStart->click();
        w_->Clear1->trigger();
        QCOMPARE(readAll(previous), JournalHeader + jl("1,Urms,35.4,") + jl("2,Urms,35.4,"));
        w_->sbYTStart->click();
        w_->Clear1->trigger();
        w_->sbYTStart->click();
        QCOMPARE(readAll(previous), JournalHeader + jl("1,Urms,35.4,") + jl("2,Urms,35.4,"));
        QCOMPARE(childLinesByFile(folder).values(), QList<int>{6});
    }

    // The last ten journals that ended without a stop are kept, the newest by
    // the time of their last line; two of the same second are both kept.
    void keptJournalsLimit()
    {
        const QString path = dir_->filePath("yt-journal.csv");
        const QDateTime t0(QDate(2024, 3, 4), QTime(10, 0, 0));
        auto leaveUnfinished = [&](const QDateTime& last, const QByteArray& body) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(JournalHeader + body);
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(last, QFileDevice::FileModificationTime));
            f.close();
            QFile marker(TYtJournal::RunningMarkerPath(path));
            QVERIFY(marker.open(QIODevice::WriteOnly));
        };
        QStringList kept;
        for (int i = 0; i < 12; ++i) {
            // Out of order in time: the order of the names decides, not that of the runs.
            const QDateTime last = t0.addSecs(i == 5 ? -60 : i * 90);
            leaveUnfinished(last, QByteArray::number(i) + ",Freq,,50," + WallText + "\n");
            kept << TYtJournal::KeepUnfinished(path);
            QVERIFY(!QFile::exists(path));
            QVERIFY(!QFile::exists(TYtJournal::RunningMarkerPath(path)));
        }
        QCOMPARE(kept.first(), dir_->filePath("yt-journal-20240304-100000.csv"));
        QCOMPARE(kept[1], dir_->filePath("yt-journal-20240304-100130.csv"));
        kept.removeAt(5);   // the oldest
        kept.removeFirst(); // the next
        QCOMPARE(TYtJournal::KeptJournals(path), kept);
        QCOMPARE(QDir(dir_->path()).entryList({"yt-journal-*.csv"}).size(), 10);
        QCOMPARE(readAll(kept.back()), JournalHeader + "11,Freq,,50," + WallText + "\n");

        // Two in the same second.
        const QDateTime last = t0.addSecs(7200);
        leaveUnfinished(last, jl("3,Urms,1,"));
        const QString a = TYtJournal::KeepUnfinished(path);
        leaveUnfinished(last, jl("6,Urms,2,"));
        const QString b = TYtJournal::KeepUnfinished(path);
        QCOMPARE(a, dir_->filePath("yt-journal-20240304-120000.csv"));
        QCOMPARE(b, dir_->filePath("yt-journal-20240304-120000-2.csv"));
        QCOMPARE(TYtJournal::KeptJournals(path).mid(8), (QStringList{a, b}));
        QCOMPARE(readAll(b), JournalHeader + jl("6,Urms,2,"));
        // No marker: the journal was stopped, and stays for the next Start.
        QFile::remove(TYtJournal::RunningMarkerPath(path));
        leaveUnfinished(last, jl("9,Urms,3,"));
        QFile::remove(TYtJournal::RunningMarkerPath(path));
        QVERIFY(TYtJournal::KeepUnfinished(path).isEmpty());
        QVERIFY(QFile::exists(path));
    }
};

DURADIR_TEST_MAIN(TestYT)
#include "tst_yt.moc"

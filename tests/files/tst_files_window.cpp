// The main window's file commands and the viewer window, on the program's
// windows as the start-up makes them, with a simulator pumped buffer by
// buffer: round trips of every file kind through Save and Open, the kind
// taken from the dialog's filter, the viewer's controls, failures, pictures,
// the clipboard and the CSV export.

#include "acquisition/rtaudiodriver.h"
#include "acquisition/signalsimulator.h"
#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/uitext.h"
#include "dialogrecorder.h"
#include "files/chartcsv.h"
#include "files/chartfilekinds.h"
#include "files/filecommands.h"
#include "files/viewer_f.h"
#include "programrig.h"
#include "shell/filehandover.h"
#include "shell/mainsettings.h"
#include "shell/startup.h"
#include "testmain.h"
#include "ui/cursorreadout.h"
#include "ui/modulewindow.h"
#include "ui/spinbuttons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers file dialogs with a file and, where given, the filter entry the
// user picked.
class FileDialogs : public DialogRecorder {
public:
    // The entry chosen with the next file answer; an empty text keeps the
    // entry the dialog started on.
    QStringList filterAnswers;

    FileDialogChoice fileDialogChoice(const FileDialogRequest& request) override
    {
        FileDialogChoice c = DialogHandler::fileDialogChoice(request);
        const QString entry = filterAnswers.isEmpty() ? QString() : filterAnswers.takeFirst();
        if (!c.fileName.isEmpty() && !entry.isEmpty())
            c.selectedFilter = entry;
        return c;
    }

    int count(TMsgDlgType type) const
    {
        int n = 0;
        for (const Notice& notice : notices)
            n += notice.type == type;
        return n;
    }
};

QString openEntry(TChartFileKind kind)
{
    return FileDialogFilterEntries(QtFileFilter(QString::fromLatin1(kOpenFilter))).at(int(kind));
}

// A chart as its window makes it, with points in every series: a sine of
// the given amplitude around offset (the XY cross lines through the origin).
void fillChart(TChartModel& c, TChartKind kind, double amplitude = 80.0, double offset = 0.0)
{
    SetupChart(c, kind);
    for (int s = 0; s < c.SeriesCount(); ++s) {
        TChartSeries& series = c.Series(s);
        if (kind == TChartKind::ChartPhase && s < 2) {
            series.AddXY(s == 0 ? -100 : 0, s == 0 ? 0 : -100);
            series.AddXY(s == 0 ? 100 : 0, s == 0 ? 0 : 100);
            continue;
        }
        for (int i = 0; i < 200; ++i) {
            const double x = kind == TChartKind::ChartFFT ? 10.0 + 50.0 * i : 0.01 * i;
            series.AddXY(x, offset + amplitude * std::sin(0.1 * i + s) / (s + 1));
        }
    }
}

void writeChart(const TChartModel& c, const QString& name)
{
    QCOMPARE(SaveChartFile(c, name), name);
}

QByteArray readAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A copy of a chart's content.
void copyChart(const TChartModel& from, TChartModel& to)
{
    ReadChartData(to, WriteChartData(from), QStringLiteral("copy"));
}

void activate(QWidget* w)
{
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

struct FilesRig : ProgramRig<FileDialogs> {
    TViewer1* viewer = windows.Find<TViewer1>();
    TMainFileCommands* commands = windows->findChild<TMainFileCommands*>();

    FilesRig() { main().Device->DriverCombo->setCurrentIndex(0); }

    void start()
    {
        main().Timebase->tbTimeBase->setValue(7); // 1ms/div
        main().Trigger->sbTriggerPlus->click();   // the trigger line shows
        QVERIFY(ProgramRig::start(1));
    }

    // The Open command answered with a file and a filter entry.
    void open(const QString& name, TChartFileKind kind)
    {
        dialogs.fileAnswers << name;
        dialogs.filterAnswers << openEntry(kind);
        main().acOpen->trigger();
    }
    void save(const QString& name)
    {
        dialogs.fileAnswers << name;
        main().acSave->trigger();
    }
};

// A small tmpfs mounted on a folder for as long as it lives: a disk that
// fills up. Needs the right to mount (root in a container or CI).
class SmallDisk {
public:
    SmallDisk(const QString& folder, const char* size)
        : folder_(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = QByteArray("size=") + size;
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// The hand-over's wire format, written out here: a message is the magic,
// the name's byte length (32 bits, little-endian) and the name.
QByteArray handOverMessage(const QByteArray& name)
{
    QByteArray message("DurOpen1");
    const quint32 size = quint32(name.size());
    for (int i = 0; i < 4; ++i)
        message.append(char((size >> (8 * i)) & 0xff));
    return message + name;
}

// A blocking local socket connected to name, or -1.
int connectLocal(const QString& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(name).constData(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a peer has received without waiting, and whether the other end has
// closed.
struct LocalInbox {
    QByteArray bytes;
    bool closed = false;
    bool poll(int fd)
    {
        char buffer[64];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                bytes.append(buffer, qsizetype(n));
                continue;
            }
            closed = closed || n == 0;
            return closed;
        }
    }
};

// How a peer of the server ends its exchange.
enum class PeerEnd { ReadsAnswer, LeavesAtOnce, LeavesHalfway };

} // namespace

class TestFilesWindow : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // Every case starts from the program's defaults: a case that shows the
    // main window has its settings written after the first picture, with
    // what the case changed meanwhile.
    void init() { QFile::remove(CurrentSettingsFileName()); }

    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void windowsAndMenus()
    {
        FilesRig rig;
        QVERIFY(rig.viewer);
        QVERIFY(rig.commands);
        TFMAnalyzer& w = rig.main();
        for (QAction* a : {w.acSave, w.acOpen, w.acExport, w.acClipboard})
            QVERIFY(a->isEnabled());
        QCOMPARE(w.acSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(w.acOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QStringList file;
        for (QAction* a : w.mnFile->actions())
            file << WithoutMnemonics(a->text());
        QCOMPARE(file, (QStringList{"Save (Scope)", "Open", "Export as BMP", "Clipboard", "Export as CSV", QString(),
                                    "Close"}));

        TViewer1& v = *rig.viewer;
        QVERIFY(v.isHidden());
        QCOMPARE(v.windowTitle(), QStringLiteral("Active Viewer"));
        QCOMPARE(v.Chart1->SeriesCount(), 0);
        QCOMPARE(v.File1->title(), QStringLiteral("File"));
        QStringList items;
        for (QAction* a : v.File1->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"Clipboard", "Export as CSV", QString(), "Close"}));
        QCOMPARE(v.ZoomOut1->text(), QStringLiteral("ZoomOut"));
        QCOMPARE(v.StatusPanel[0]->width(), 200);
        QCOMPARE(v.StatusPanel[1]->width(), 200);
        QCOMPARE(v.StatusPanel[2]->width(), 100);
        QCOMPARE(v.StatusText(2), QStringLiteral("File"));
        QVERIFY(v.cbCH1Hide->isChecked() && v.cbCH2Hide->isChecked());
        QCOMPARE(Tag(v.RzSBCH2UpDown), 1);
        QCOMPARE(v.ViewerShiftStep, 0.0f);
    }

    // Every kind saved and opened comes back bit for bit; the scope file
    // keeps its trigger line hidden and the scope's own shows again.
    void roundTrip_data()
    {
        QTest::addColumn<int>("fileKind");
        QTest::newRow("scope") << int(TChartFileKind::Scope);
        QTest::newRow("logger") << int(TChartFileKind::Logger);
        QTest::newRow("FFT") << int(TChartFileKind::FFT);
        QTest::newRow("XY") << int(TChartFileKind::XY);
    }
    void roundTrip()
    {
        QFETCH(int, fileKind);
        const auto kind = TChartFileKind(fileKind);
        FilesRig rig;
        TChartModel expected;
        const QString name =
            path(QStringLiteral("round%1.%2").arg(fileKind).arg(QStringList{"qvs", "qvy", "qvf", "qvx"}[fileKind]));
        if (kind == TChartFileKind::Scope) {
            rig.start();
            rig.main().Channels->lvX1()->setCurrentRow(5); // CH1 on +-100 %Fs
            rig.main().lvX1Click(0);
            rig.main().Channels->trX1Offset()->setValue(-200); // CH1 up by -value/10 %Fs
            QVERIFY(rig.capture());
            QVERIFY(rig.capture());
            TChartModel& scope = rig.main().AnalyserChart->Model();
            QVERIFY(scope.Series(0).Count() > 100);
            QVERIFY(scope.Series(1).Active());
            copyChart(scope, expected);
            expected.Series(1).SetActive(false);
            rig.save(name);
            QVERIFY(rig.dialogs.notices.isEmpty());
            QVERIFY(scope.Series(1).Active());
            QVERIFY(QFile::exists(name));
            // The file holds the trace as measured, its offset on screen
            // beside it.
            TChartModel file;
            LoadChartFile(file, name);
            const TChartSeries& ch1 = file.Series(0);
            const double offset = -rig.main().Channels->trX1Offset()->value() / 10.0;
            QVERIFY(offset >= 10.0);
            QVERIFY2(std::abs((ch1.MaxYValue() + ch1.MinYValue()) / 2) < 1.0,
                     qPrintable(QString::number(ch1.MaxYValue())));
            QCOMPARE(ch1.DisplayOffset(), offset);
            QVERIFY(!file.Series(1).Active());
            QCOMPARE(file.Series(2).VertAxis(), TVertAxis::Right);
        } else {
            const TChartKind chart = kind == TChartFileKind::Logger ? TChartKind::ChartYT
                                     : kind == TChartFileKind::FFT  ? TChartKind::ChartFFT
                                                                    : TChartKind::ChartPhase;
            fillChart(expected, chart);
            writeChart(expected, name);
        }

        rig.open(name, kind);
        QVERIFY(rig.dialogs.notices.isEmpty());
        TViewer1& v = *rig.viewer;
        QVERIFY(v.isVisible());
        QCOMPARE(v.stFileName, name);
        QCOMPARE(v.boScopeView, kind == TChartFileKind::Scope);
        QCOMPARE(v.boXlogView, kind == TChartFileKind::FFT);
        QCOMPARE(v.Chart1->objectName(), QStringLiteral("Chart1"));
        QCOMPARE(v.Chart1->Model().Name(), QStringLiteral("Chart1"));
        QVERIFY(v.Chart1->Model().ContentEquals(expected));
        QCOMPARE(v.StatusText(2), QFileInfo(name).fileName());
        if (kind == TChartFileKind::Scope) {
            QStringList names;
            for (int i = 0; i < v.Chart1->SeriesCount(); ++i)
                names << v.Chart1->Series(i).Name();
            QCOMPARE(names, (QStringList{"Series1", "Series2", "Series3", "Series4"}));
            QVERIFY(!v.Chart1->Series(1).Active());
        }
    }

    // The scope shows its trigger line again with the next drawing after a
    // failed save, and no file is left behind.
    void failedSave()
    {
        FilesRig rig;
        rig.start();
        QVERIFY(rig.capture());
        QFile plain(path(QStringLiteral("plainfile")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString bad = path(QStringLiteral("plainfile/run.qvs"));
        rig.save(bad);
        QCOMPARE(rig.dialogs.notices.size(), 1);
        QCOMPARE(rig.dialogs.notices[0].type, TMsgDlgType::Error);
        QVERIFY(rig.dialogs.notices[0].text.contains(QStringLiteral("run.qvs")));
        QVERIFY(!QFile::exists(bad));
        TChartModel& scope = rig.main().AnalyserChart->Model();
        QVERIFY(!scope.Series(1).Active());
        QVERIFY(rig.capture());
        QVERIFY(scope.Series(1).Active());
        QCOMPARE(rig.dialogs.notices.size(), 1);
    }

    // The dialogs: titles, filters, extensions, folder, the name last chosen
    // (Save and Export share one dialog) with the extension of the type, the
    // kind chosen last, Cancel, and a question before a file is replaced.
    void dialogs()
    {
        FilesRig rig;
        rig.main().State.DialogFolder = dir_.path();
        FileDialogs& d = rig.dialogs;
        rig.start();
        QVERIFY(rig.capture());

        rig.main().acSave->trigger(); // cancelled
        QCOMPARE(d.fileRequests.size(), 1);
        FileDialogRequest r = d.fileRequests.last();
        QCOMPARE(r.kind, FileDialogRequest::Save);
        QCOMPARE(r.caption, QStringLiteral("Save"));
        QCOMPARE(r.filter, QStringLiteral("Duradir (*.qvs)"));
        QCOMPARE(r.defaultSuffix, QStringLiteral("qvs"));
        QCOMPARE(r.directory, dir_.path());
        QVERIFY(r.fileName.isEmpty());
        QVERIFY(r.confirmOverwrite);
        QVERIFY(d.notices.isEmpty());

        // Saved as "run1": run1.qvs, without a question (nothing to replace).
        const QString chart = path(QStringLiteral("run1.qvs"));
        rig.save(path(QStringLiteral("run1")));
        QVERIFY(d.notices.isEmpty());
        TChartModel loaded;
        LoadChartFile(loaded, chart);
        const QByteArray saved = readAll(chart);

        // Export as BMP proposes run1.bmp, never the chart's own name; taking
        // the proposal writes a bitmap beside the chart.
        rig.main().acExport->trigger(); // cancelled
        r = d.fileRequests.last();
        QCOMPARE(r.caption, QStringLiteral("BMP Export"));
        QCOMPARE(r.filter, QStringLiteral("BMP (*.bmp);;PNG (*.png)"));
        QCOMPARE(r.defaultSuffix, QStringLiteral("bmp"));
        QCOMPARE(r.fileName, path(QStringLiteral("run1.bmp")));
        d.fileAnswers << r.fileName;
        rig.main().acExport->trigger();
        QVERIFY(d.notices.isEmpty());
        QCOMPARE(QImageReader(path(QStringLiteral("run1.bmp"))).format(), QByteArray("bmp"));
        QCOMPARE(readAll(chart), saved);
        // The chart's name typed over the proposal: a bitmap never takes it.
        d.fileAnswers << chart;
        rig.main().acExport->trigger();
        QCOMPARE(readAll(chart), saved);
        QCOMPARE(QImageReader(chart + QStringLiteral(".bmp")).format(), QByteArray("bmp"));

        // Saving over a file asks first; "Cancel" shows the dialog again (on
        // the same name), and cancelling that keeps the file.
        d.clear();
        d.messageAnswers << mbCancel;
        rig.save(chart);
        QCOMPARE(d.notices.size(), 1);
        QCOMPARE(d.notices[0].type, TMsgDlgType::Warning);
        QCOMPARE(d.notices[0].buttons, TMsgDlgButtons(mbOK | mbCancel));
        QVERIFY(d.notices[0].text.contains(QStringLiteral("run1.qvs\" already exists")));
        QCOMPARE(d.fileRequests.size(), 2);
        QCOMPARE(d.fileRequests[1].fileName, chart);
        QCOMPARE(readAll(chart), saved);
        // "OK" replaces it.
        QVERIFY(rig.capture());
        d.clear();
        rig.save(chart);
        QCOMPARE(d.notices.size(), 1);
        QVERIFY(readAll(chart) != saved);
        LoadChartFile(loaded, chart);

        rig.main().acOpen->trigger(); // cancelled
        r = d.fileRequests.last();
        QCOMPARE(r.kind, FileDialogRequest::Open);
        QCOMPARE(r.caption, QStringLiteral("Open"));
        QCOMPARE(r.filter,
                 QStringLiteral("Scope (qvs) (*.qvs);;Logger (qvy) (*.qvy);;FFT (qvf) (*.qvf);;XY (qvx) (*.qvx)"));
        QVERIFY(r.defaultSuffix.isEmpty());
        QCOMPARE(r.directory, dir_.path());
        QVERIFY(r.selectedFilter.isEmpty()); // the first kind at first use
        QVERIFY(rig.viewer->isHidden());

        d.clear();
        rig.open(chart, TChartFileKind::FFT);
        rig.main().acOpen->trigger();
        r = d.fileRequests.last();
        QCOMPARE(r.selectedFilter, openEntry(TChartFileKind::FFT));
        QCOMPARE(r.fileName, chart);
        QCOMPARE(rig.commands->LastOpenKind(), TChartFileKind::FFT);
        QVERIFY(d.notices.isEmpty());

        // The CSV export proposes its own extension too, and asks as well.
        const QString csv = path(QStringLiteral("run1.csv"));
        writeBytes(csv, "older");
        d.messageAnswers << mbCancel;
        rig.main().findChild<QAction*>(QStringLiteral("acExportCsv"))->trigger();
        QCOMPARE(d.fileRequests.last().fileName, QString()); // its own dialog: nothing chosen in it yet
        d.fileAnswers << path(QStringLiteral("run1"));
        rig.main().findChild<QAction*>(QStringLiteral("acExportCsv"))->trigger();
        QCOMPARE(d.notices.size(), 1);
        QCOMPARE(readAll(csv), QByteArray("older"));
    }

    // The viewer's mode comes from the filter entry chosen, not from the
    // file's extension; its controls act on the series of that mode.
    void kindFromFilter_data()
    {
        QTest::addColumn<int>("chart");
        QTest::addColumn<int>("openAs");
        QTest::addColumn<bool>("emptyCH1");
        QTest::addColumn<int>("ch2Series");
        QTest::addColumn<bool>("logarithmic");
        QTest::newRow("scope as Scope") << int(TChartKind::AnalyserChart) << int(TChartFileKind::Scope) << false << 2
                                        << false;
        QTest::newRow("scope as Logger") << int(TChartKind::AnalyserChart) << int(TChartFileKind::Logger) << false << 1
                                         << false;
        QTest::newRow("logger as XY: plain")
            << int(TChartKind::ChartYT) << int(TChartFileKind::XY) << false << 1 << false;
        QTest::newRow("logger as Scope: no CH2")
            << int(TChartKind::ChartYT) << int(TChartFileKind::Scope) << false << -1 << false;
        QTest::newRow("logger as FFT: logarithmic")
            << int(TChartKind::ChartYT) << int(TChartFileKind::FFT) << false << 1 << true;
        QTest::newRow("FFT as FFT") << int(TChartKind::ChartFFT) << int(TChartFileKind::FFT) << false << 1 << true;
        QTest::newRow("FFT as Scope: no CH2")
            << int(TChartKind::ChartFFT) << int(TChartFileKind::Scope) << false << -1 << false;
        QTest::newRow("XY: the cross lines")
            << int(TChartKind::ChartPhase) << int(TChartFileKind::XY) << false << 1 << false;
        QTest::newRow("scope, CH1 without points")
            << int(TChartKind::AnalyserChart) << int(TChartFileKind::Scope) << true << 2 << false;
    }
    void kindFromFilter()
    {
        QFETCH(int, chart);
        QFETCH(int, openAs);
        QFETCH(bool, emptyCH1);
        QFETCH(int, ch2Series);
        QFETCH(bool, logarithmic);
        FilesRig rig;
        TChartModel saved;
        fillChart(saved, TChartKind(chart));
        if (emptyCH1)
            saved.Series(0).Clear();
        if (TChartKind(chart) == TChartKind::AnalyserChart)
            saved.Series(1).SetActive(false);
        // Always the same extension: only the filter decides.
        const QString name = path(QStringLiteral("kind.qvs"));
        writeChart(saved, name);
        rig.open(name, TChartFileKind(openAs));
        QVERIFY(rig.dialogs.notices.isEmpty());
        TViewer1& v = *rig.viewer;
        QVERIFY(v.isVisible());
        QCOMPARE(v.Chart1->BottomAxis().Logarithmic(), logarithmic);

        // Controls show for a channel that has a series with points.
        QCOMPARE(v.cbCH1Hide->isVisible(), !emptyCH1);
        QCOMPARE(v.RzSBCH1UpDown->isVisible(), !emptyCH1);
        QCOMPARE(v.cbCH2Hide->isVisible(), ch2Series >= 0);
        QCOMPARE(v.RzSBCH2UpDown->isVisible(), ch2Series >= 0);
        QCOMPARE(v.StatusText(1).isEmpty(), ch2Series < 0);
        if (ch2Series >= 0) {
            const double ch2Amplitude =
                std::max(std::abs(saved.Series(ch2Series).MaxYValue()), std::abs(saved.Series(ch2Series).MinYValue()));
            QVERIFY(v.StatusText(1).startsWith(QStringLiteral("CH2 Ymin=")));
            if (emptyCH1)
                QCOMPARE(v.ViewerShiftStep, float(ch2Amplitude / 50));
        }

        // Each arrow and hide button acts on its channel's series only.
        TChartModel before;
        copyChart(v.Chart1->Model(), before);
        const double step = v.ViewerShiftStep;
        QVERIFY(step > 0);
        v.RzSBCH1UpDown->UpButton()->click();
        v.RzSBCH2UpDown->DownButton()->click();
        v.RzSBCH2UpDown->DownButton()->click();
        v.cbCH2Hide->click();
        for (int s = 0; s < v.Chart1->SeriesCount(); ++s) {
            // The trace moves on screen; its values stay as measured.
            const TChartSeries& now = v.Chart1->Series(s);
            const TChartSeries& was = before.Series(s);
            QCOMPARE(now.XValues(), was.XValues());
            QCOMPARE(now.YValues(), was.YValues());
            QCOMPARE(now.DisplayOffset(), s == 0 ? step : s == ch2Series ? -2 * step : 0.0);
            QCOMPARE(now.Active(), s == ch2Series ? !was.Active() : was.Active());
        }
        v.cbCH2Hide->click();
        if (ch2Series >= 0)
            QCOMPARE(v.Chart1->Series(ch2Series).Active(), before.Series(ch2Series).Active());
        // A scope file's trigger line is never touched.
        if (TChartFileKind(openAs) == TChartFileKind::Scope && TChartKind(chart) == TChartKind::AnalyserChart)
            QVERIFY(!v.Chart1->Series(1).Active());
        QVERIFY(rig.dialogs.notices.isEmpty());
    }

    // Traces at +-100 give a step of 2; fifty presses move a trace by its
    // amplitude on screen; the readouts and the step stay those of the
    // values measured, read afresh each time the viewer becomes active.
    void shiftStepAndActivation()
    {
        FilesRig rig;
        TChartModel saved;
        SetupChart(saved, TChartKind::AnalyserChart);
        for (int i = 0; i <= 100; ++i) {
            saved.Series(0).AddXY(i, -100.0 + 2.0 * i);
            saved.Series(2).AddXY(i, 50.0 - i);
        }
        const QString name = path(QStringLiteral("step.qvs"));
        writeChart(saved, name);
        rig.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main()));
        rig.open(name, TChartFileKind::Scope);
        TViewer1& v = *rig.viewer;
        QCOMPARE(v.ViewerShiftStep, 2.0f);
        QCOMPARE(v.StatusText(0), QStringLiteral("CH1 Ymin=-100.0 Ymax=100.0"));
        QCOMPARE(v.StatusText(1), QStringLiteral("CH2 Ymin=-50.0 Ymax=50.0"));
        for (int i = 0; i < 50; ++i)
            v.RzSBCH1UpDown->UpButton()->click();
        QCOMPARE(v.Chart1->Series(0).DisplayOffset(), 100.0);
        QCOMPARE(v.Chart1->Model().DisplayRange(TAxisId::Left).Maximum, 100.0); // the axis stays manual
        activate(&rig.main());
        activate(&v);
        QCOMPARE(v.ViewerShiftStep, 2.0f);
        QCOMPARE(v.StatusText(0), QStringLiteral("CH1 Ymin=-100.0 Ymax=100.0"));

        // In the user's locale.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        v.Chart1->Series(2).AddXY(101, 12345.6);
        v.Chart1->Series(0).AddXY(101, 1234.56);
        activate(&rig.main());
        activate(&v);
        QCOMPARE(v.StatusText(0), QStringLiteral("CH1 Ymin=-100,0 Ymax=1235,0"));
        QCOMPARE(v.StatusText(1), QStringLiteral("CH2 Ymin=-50,0 Ymax=1,235E+04"));
    }

    // "Cursors" in the viewer: each channel's value at both time cursors,
    // as measured (a trace moved on screen reads the same), in its axis'
    // unit.
    void viewerCursors()
    {
        FilesRig rig;
        TChartModel saved;
        SetupChart(saved, TChartKind::AnalyserChart);
        for (int i = 0; i <= 100; ++i) {
            saved.Series(0).AddXY(i, -100.0 + 2.0 * i);
            saved.Series(2).AddXY(i, 50.0 - i);
        }
        saved.LeftAxis().SetTitle(QStringLiteral("CH1 (mVac)"));
        saved.BottomAxis().SetTitle(QStringLiteral("ms"));
        const QString name = path(QStringLiteral("cursors.qvs"));
        writeChart(saved, name);
        rig.open(name, TChartFileKind::Scope);
        TViewer1& v = *rig.viewer;
        v.Cursors1->trigger();
        QVERIFY(v.Chart1->CursorsVisible());
        TChartCursors c = v.Chart1->Cursors();
        c.X = {25, 75};
        v.Chart1->SetCursors(c);
        v.RzSBCH1UpDown->UpButton()->click();
        v.CursorReadout->Refresh();
        const QString text = v.CursorReadout->text();
        QVERIFY2(text.contains(QStringLiteral("t1=25.00 ms   t2=75.00 ms   Δt=50.00 ms   1/Δt=20.00 Hz"))
                     && text.contains(QStringLiteral("CH1:  t1 -50.00 mVac   t2 50.00 mVac   ΔV 100.0 mVac"))
                     && text.contains(QStringLiteral("CH2:  t1 25.00")) && text.contains(QStringLiteral("ΔV -50.00")),
                 qPrintable(text));
        QVERIFY(!v.CursorReadout->isHidden());
    }

    // Files the chart component cannot read: the error once, no viewer; an
    // open viewer stays as it was.
    void openFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        TChartModel c;
        fillChart(c, TChartKind::AnalyserChart);
        const QByteArray good = WriteChartData(c);
        QByteArray damaged = good;
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("foreign") << QByteArray("[Audio]\r\nASIO Driver=Signal Simulator\r\n");
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("damaged") << damaged;
        QTest::newRow("header only") << good.left(kChartFileHeaderSize);
    }
    void openFailures()
    {
        QFETCH(QByteArray, bytes);
        FilesRig rig;
        const QString bad = path(QStringLiteral("bad.qvs"));
        writeBytes(bad, bytes);
        rig.open(bad, TChartFileKind::Scope);
        QCOMPARE(rig.dialogs.notices.size(), 1);
        QCOMPARE(rig.dialogs.notices[0].type, TMsgDlgType::Error);
        QVERIFY(rig.viewer->isHidden());
        QCOMPARE(rig.viewer->Chart1->SeriesCount(), 0);
        QVERIFY(rig.viewer->stFileName.isEmpty());

        // With a file open.
        TChartModel yt;
        fillChart(yt, TChartKind::ChartYT);
        const QString good = path(QStringLiteral("good.qvy"));
        writeChart(yt, good);
        rig.open(good, TChartFileKind::Logger);
        QVERIFY(rig.viewer->isVisible());
        const QStringList panels{rig.viewer->StatusText(0), rig.viewer->StatusText(1), rig.viewer->StatusText(2)};
        rig.dialogs.clear();
        rig.open(bad, TChartFileKind::FFT);
        QCOMPARE(rig.dialogs.notices.size(), 1);
        QCOMPARE(rig.dialogs.notices[0].type, TMsgDlgType::Error);
        TViewer1& v = *rig.viewer;
        QVERIFY(v.isVisible());
        QVERIFY(v.Chart1->Model().ContentEquals(yt));
        QCOMPARE(v.stFileName, good);
        QVERIFY(!v.boXlogView);
        QCOMPARE((QStringList{v.StatusText(0), v.StatusText(1), v.StatusText(2)}), panels);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("BMP") << QString() << "scope.bmp" << QByteArray("bmp");
        QTest::newRow("PNG") << "PNG (*.png)"
                             << "scope.png" << QByteArray("png");
        QTest::newRow("PNG chosen, no extension") << "PNG (*.png)"
                                                  << "scope-png" << QByteArray("png");
        QTest::newRow(".png typed, BMP chosen") << QString() << "typed.png" << QByteArray("png");
        QTest::newRow(".bmp typed, PNG chosen") << "PNG (*.png)"
                                                << "typed.bmp" << QByteArray("bmp");
    }
    void pictures()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        FilesRig rig;
        rig.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main()));
        rig.start();
        QVERIFY(rig.capture());
        const QString name = path(file);
        rig.dialogs.fileAnswers << name;
        rig.dialogs.filterAnswers << entry;
        rig.main().acExport->trigger();
        QVERIFY(rig.dialogs.notices.isEmpty());
        QImageReader reader(QFileInfo(name).suffix().isEmpty() ? name + QLatin1Char('.') + QString::fromLatin1(format)
                                                               : name);
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QCOMPARE(image.size(), rig.main().AnalyserChart->size());
        QVERIFY(rig.main().AnalyserChart->width() > 300);
        // A failed export leaves nothing behind and says why.
        const QString bad = path(QStringLiteral("bad.qvs/") + file);
        writeBytes(path(QStringLiteral("bad.qvs")), "x");
        rig.dialogs.fileAnswers << bad;
        rig.dialogs.filterAnswers << entry;
        rig.main().acExport->trigger();
        QCOMPARE(rig.dialogs.count(TMsgDlgType::Error), 1);
        QVERIFY(!QFile::exists(bad));
    }

    void clipboard()
    {
        FilesRig rig;
        rig.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main()));
        rig.main().acClipboard->trigger();
        // Said in the status bar, not in a box.
        QVERIFY(rig.dialogs.notices.isEmpty());
        QCOMPARE(rig.main().statusBar()->currentMessage(), QStringLiteral("Copied to clipboard"));
        QCOMPARE(QGuiApplication::clipboard()->image().size(), rig.main().AnalyserChart->size());

        TChartModel yt;
        fillChart(yt, TChartKind::ChartYT);
        const QString name = path(QStringLiteral("clip.qvy"));
        writeChart(yt, name);
        rig.open(name, TChartFileKind::Logger);
        QGuiApplication::clipboard()->clear();
        rig.dialogs.clear();
        rig.viewer->ExportClipboard1->trigger();
        QVERIFY(rig.dialogs.notices.isEmpty());
        QCOMPARE(rig.viewer->statusBar()->currentMessage(), QStringLiteral("Copied to clipboard"));
        QCOMPARE(QGuiApplication::clipboard()->image().size(), rig.viewer->Chart1->size());
    }

    void csvExport_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        QTest::newRow("point locale") << "C"
                                      << ",";
        QTest::newRow("comma locale") << "de_DE"
                                      << ";";
    }
    void csvExport()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        QLocale::setDefault(QLocale(locale));
        const QLocale loc;
        FilesRig rig;
        // Nothing drawn yet: nothing to export, and no dialog.
        rig.main().findChild<QAction*>(QStringLiteral("acExportCsv"))->trigger();
        QCOMPARE(rig.dialogs.count(TMsgDlgType::Information), 1);
        QVERIFY(rig.dialogs.fileRequests.isEmpty());

        rig.start();
        rig.main().CH1MCH2->trigger();
        rig.main().Channels->trX1Offset()->setValue(-333); // CH1 drawn 33.3 %Fs up
        QVERIFY(rig.capture());
        const QString name = path(QStringLiteral("scope-%1.csv").arg(locale));
        rig.dialogs.fileAnswers << name;
        rig.main().findChild<QAction*>(QStringLiteral("acExportCsv"))->trigger();
        QCOMPARE(rig.dialogs.fileRequests.last().filter, QStringLiteral("CSV (*.csv)"));
        QCOMPARE(rig.dialogs.fileRequests.last().defaultSuffix, QStringLiteral("csv"));
        QCOMPARE(rig.dialogs.notices.size(), 1);

        const TChartModel& scope = rig.main().AnalyserChart->Model();
        QStringList lines = QString::fromUtf8(readAll(name)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), scope.Series(0).Count() + 1);
        const QString unit = scope.BottomAxis().Title();
        QCOMPARE(lines.takeFirst().split(separator),
                 (QStringList{"time_" + unit, "CH1_%Fs", "CH2_%Fs", "CH1-CH2_%Fs"}));
        for (int i = 0; i < lines.size(); i += 97) {
            const QStringList cells = lines[i].split(separator);
            QCOMPARE(cells.size(), 4);
            QCOMPARE(loc.toDouble(cells[0]), scope.Series(0).XValue(i));
            QCOMPARE(loc.toDouble(cells[1]), scope.Series(0).YValue(i));
            QCOMPARE(loc.toDouble(cells[2]), scope.Series(2).YValue(i));
            QCOMPARE(loc.toDouble(cells[3]), scope.Series(3).YValue(i));
        }
        // CH1 as measured: the simulator's sine around 0, not around the
        // offset it is drawn at; the math trace is CH1 - CH2 of the same.
        double sum = 0;
        for (const QString& line : lines) {
            const QStringList cells = line.split(separator);
            sum += loc.toDouble(cells[1]);
            QVERIFY(std::abs(loc.toDouble(cells[1]) - loc.toDouble(cells[2]) - loc.toDouble(cells[3])) < 1e-4);
        }
        QVERIFY2(std::abs(sum / lines.size()) < 1.0, qPrintable(QString::number(sum / lines.size())));

        // The viewer exports what it shows: CH2 hidden, CH1 shifted.
        const QString saved = path(QStringLiteral("csv-%1.qvs").arg(locale));
        rig.save(saved);
        rig.open(saved, TChartFileKind::Scope);
        TViewer1& v = *rig.viewer;
        v.cbCH2Hide->click();
        v.RzSBCH1UpDown->UpButton()->click();
        const QString viewerCsv = path(QStringLiteral("viewer-%1.csv").arg(locale));
        rig.dialogs.fileAnswers << viewerCsv;
        v.ExportCsv1->trigger();
        QCOMPARE(rig.dialogs.notices.size(), 1);
        lines = QString::fromUtf8(readAll(viewerCsv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst().split(separator), (QStringList{"time_" + unit, "CH1_%Fs", "Math_%Fs"}));
        // Measured values, whatever the trace was moved by.
        QCOMPARE(loc.toDouble(lines[5].split(separator)[1]), scope.Series(0).YValue(5));
        QVERIFY(v.StatusText(0).startsWith(QStringLiteral("CH1 Ymin=-50")));
    }

    // A full disk: every export is written whole or not at all, the older
    // file stays, and the error says why.
    void exportsOnAFullDisk_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("entry");
        QTest::newRow("CSV") << "scope.csv" << QString();
        QTest::newRow("PNG") << "scope.png"
                             << "PNG (*.png)";
        QTest::newRow("BMP") << "scope.bmp" << QString();
    }
    void exportsOnAFullDisk()
    {
        QFETCH(QString, file);
        QFETCH(QString, entry);
        const QString folder = path(QStringLiteral("small-disk-") + file);
        SmallDisk disk(folder, "64k");
        if (!disk.mounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        FilesRig rig;
        rig.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main()));
        rig.start();
        // A short screen: a CSV small enough to sit in a write buffer, whose
        // failure shows only when the buffer goes to the disk.
        rig.main().Timebase->tbTimeBase->setValue(2);
        QVERIFY(rig.capture());
        const QString name = folder + QLatin1Char('/') + file;
        writeBytes(name, "older");
        {
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {}
        }
        rig.dialogs.messageAnswers << mbOK; // replace it
        rig.dialogs.fileAnswers << name;
        rig.dialogs.filterAnswers << entry;
        if (file.endsWith(QLatin1String(".csv")))
            rig.main().findChild<QAction*>(QStringLiteral("acExportCsv"))->trigger();
        else
            rig.main().acExport->trigger();
        QCOMPARE(rig.dialogs.count(TMsgDlgType::Error), 1);
        QString text;
        for (const Notice& n : rig.dialogs.notices)
            if (n.type == TMsgDlgType::Error)
                text = n.text;
        QVERIFY2(text.contains(QStringLiteral("No space left on device")) && text.contains(name), qPrintable(text));
        QCOMPARE(readAll(name), QByteArray("older"));
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll(QStringLiteral("filler"));
        QCOMPARE(left, QStringList{file});
    }

    // The real file dialog: a name with a double quote in it is saved under
    // that very name (Qt's dialog reads a quote as the start of a list of
    // names and would save under another name or nothing at all).
    void quoteInTheRealDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("inside") << "we\"ird";
        QTest::newRow("at the end") << "end\"";
        QTest::newRow("quoted") << "\"quoted\"";
    }
    void quoteInTheRealDialog()
    {
        QFETCH(QString, typed);
        QVERIFY(!CurrentDialogHandler());
        FileDialogRequest request;
        request.kind = FileDialogRequest::Save;
        request.directory = dir_.path();
        request.filter = QStringLiteral("CSV (*.csv)");
        request.defaultSuffix = QStringLiteral("csv");
        bool answered = false;
        QTimer::singleShot(100, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
            answered = true;
        });
        // A dialog that swallowed the name would stay open.
        QTimer::singleShot(3000, this, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        const FileDialogChoice choice = ExecuteFileDialogChoice(request);
        QVERIFY(answered);
        QCOMPARE(choice.fileName, path(typed + QStringLiteral(".csv")));
        TChartModel c;
        fillChart(c, TChartKind::ChartYT);
        SaveChartCsvFile(c, TChartCsvRoles{}, choice.fileName);
        QVERIFY(QFileInfo(path(typed + QStringLiteral(".csv"))).isFile());
    }

    // The real dialog proposes the name with the extension of the type it
    // starts on and changes it when the type changes.
    void realDialogFollowsTheType()
    {
        QVERIFY(!CurrentDialogHandler());
        FileDialogRequest request;
        request.kind = FileDialogRequest::Save;
        request.directory = dir_.path();
        request.fileName = path(QStringLiteral("run1.qvs"));
        request.filter = QtFileFilter(QString::fromLatin1(kPictureExportFilter));
        request.defaultSuffix = QStringLiteral("bmp");
        QStringList seen;
        QTimer::singleShot(100, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(edit && types);
            seen << edit->text();
            // As a click on "PNG" does.
            types->setCurrentIndex(1);
            emit types->activated(1);
            emit types->textActivated(types->itemText(1));
            seen << edit->text();
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTimer::singleShot(3000, this, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        const FileDialogChoice choice = ExecuteFileDialogChoice(request);
        QCOMPARE(seen, (QStringList{"run1.bmp", "run1.png"}));
        QCOMPARE(choice.fileName, path(QStringLiteral("run1.png")));
        QCOMPARE(choice.selectedFilter, QStringLiteral("PNG (*.png)"));
    }

    // A named pipe in the drivers' settings file's place: the driver list
    // still comes, at once, with the simulator on its defaults.
    void driverSettingsPipe()
    {
        const QString pipe = path(QStringLiteral("drivers.ini"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        std::atomic<bool> done{false};
        TDriverList drivers;
        std::thread lister([&] {
            drivers = CreateSystemDrivers(pipe);
            done.store(true);
        });
        QElapsedTimer clock;
        clock.start();
        while (!done.load() && clock.elapsed() < 20000)
            QThread::msleep(20);
        const bool waited = !done.load();
        while (!done.load()) {
            // A writer comes and goes until the lister lets go of the pipe.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            QThread::msleep(20);
        }
        lister.join();
        QVERIFY2(!waited, "the listing waited on the pipe");
        QVERIFY(!drivers.empty());
        QCOMPARE(drivers.back()->Name(), QStringLiteral("Signal Simulator"));
    }

    // A second start with a chart file hands the file to the running
    // program, which opens it in its viewer; the second start ends at once.
    void secondStartHandsTheFileOver()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString socketName = FileHandOverSocketName();
        QCOMPARE(QFileInfo(socketName).path(), runtime.path());

        FilesRig rig;
        // A socket left behind by a program that ended without removing it.
        {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, QFile::encodeName(socketName).constData(), sizeof address.sun_path - 1);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        QCOMPARE(HandChartFileOver(path(QStringLiteral("x.qvs")), socketName), THandOver::NoProgram);
        ServeChartFiles(rig.windows, QString());
        auto* server = rig.main().findChild<TFileHandOverServer*>();
        QVERIFY(server && server->IsListening());

        // A peer that sends something else is dropped; the server goes on.
        QLocalSocket stranger;
        stranger.connectToServer(socketName);
        QVERIFY(stranger.waitForConnected(1000));
        stranger.write(QByteArray("GET / HTTP/1.0\r\n\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, 5000);

        TChartModel yt;
        fillChart(yt, TChartKind::ChartYT);
        const QString name = path(QStringLiteral("handed over"));
        writeBytes(name, WriteChartData(yt));
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("second-config")));
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(dir_.path());
        second.start(QStringLiteral(DURADIR_PROGRAM), {QStringLiteral("handed over")});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
        }
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY(rig.viewer->isVisible());
        QCOMPARE(rig.viewer->stFileName, name);
        QCOMPARE(rig.viewer->FileKind, TChartFileKind::Logger); // by its content
        QVERIFY(rig.viewer->Chart1->Model().ContentEquals(yt));
        QVERIFY(rig.dialogs.notices.isEmpty());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("second-config/Duradir/Duradir.INI"))));

        // A second program does not take over the socket of the first.
        TFileHandOverServer other(socketName, [](const QString&) {});
        QString why;
        QVERIFY(!other.Listen(&why));
        QVERIFY2(why.contains(QStringLiteral("another program")), qPrintable(why));
        QVERIFY(server->IsListening());

        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }

    // The running program's end of the hand-over, fed by a peer that sends
    // the message in pieces (cut where the row says), behind a peer that
    // sends nothing, or that leaves early: a whole message is opened once
    // and whole, never a part of one; the server never waits on a peer and
    // goes on serving.
    void handOverServerPieces_data()
    {
        QTest::addColumn<QList<int>>("cuts");
        QTest::addColumn<bool>("silentPeerFirst");
        QTest::addColumn<PeerEnd>("end");
        QTest::addColumn<bool>("opened");
        QList<int> everyByte;
        for (int i = 1; i < 12 + 20; ++i)
            everyByte << i;
        QTest::newRow("one piece") << QList<int>{} << false << PeerEnd::ReadsAnswer << true;
        QTest::newRow("cut in the name") << QList<int>{15} << false << PeerEnd::ReadsAnswer << true;
        QTest::newRow("cut in the magic and the length") << QList<int>{3, 10} << false << PeerEnd::ReadsAnswer << true;
        QTest::newRow("byte by byte") << everyByte << false << PeerEnd::ReadsAnswer << true;
        QTest::newRow("behind a peer that sends nothing")
            << QList<int>{} << true << PeerEnd::ReadsAnswer << true;
        QTest::newRow("peer gone before the answer") << QList<int>{} << false << PeerEnd::LeavesAtOnce << true;
        QTest::newRow("peer gone halfway") << QList<int>{15} << false << PeerEnd::LeavesHalfway << false;
    }

    void handOverServerPieces()
    {
        QFETCH(QList<int>, cuts);
        QFETCH(bool, silentPeerFirst);
        QFETCH(PeerEnd, end);
        QFETCH(bool, opened);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QString socketName = runtime.filePath(QStringLiteral("hand.socket"));
        QStringList openedFiles;
        TFileHandOverServer server(socketName, [&openedFiles](const QString& f) { openedFiles << f; });
        server.PeerTimeoutMs = 400;
        QVERIFY(server.Listen());

        const QString fileName = path(QStringLiteral("in pieces ä.qvs"));
        const QByteArray message = handOverMessage(fileName.toUtf8());
        QVERIFY(message.size() > 12 + 20);
        int silent = -1;
        if (silentPeerFirst) {
            silent = connectLocal(socketName);
            QVERIFY(silent >= 0);
            QTest::qWait(20);
        }
        const int peer = connectLocal(socketName);
        QVERIFY(peer >= 0);
        QList<int> ends = cuts;
        ends << int(message.size());
        const int pieces = end == PeerEnd::LeavesHalfway ? 1 : int(ends.size());
        int from = 0;
        for (int i = 0; i < pieces; ++i) {
            QCOMPARE(::send(peer, message.constData() + from, size_t(ends[i] - from), MSG_NOSIGNAL),
                     ssize_t(ends[i] - from));
            from = ends[i];
            if (i + 1 < ends.size()) {
                QTest::qWait(ends.size() > 4 ? 2 : 40);
                QVERIFY2(openedFiles.isEmpty(), "opened before the whole message came");
            }
        }
        if (end != PeerEnd::ReadsAnswer)
            ::close(peer);
        const QStringList expected = opened ? QStringList{fileName} : QStringList{};
        if (end == PeerEnd::ReadsAnswer) {
            LocalInbox answer;
            QTRY_VERIFY_WITH_TIMEOUT(answer.poll(peer), 3000);
            QCOMPARE(answer.bytes, QByteArray("K"));
            ::close(peer);
        }
        QTest::qWait(60);
        QTRY_COMPARE(openedFiles, expected);
        QTest::qWait(60);
        QCOMPARE(openedFiles, expected); // once

        // The silent peer is let go once its time is up.
        if (silent >= 0) {
            LocalInbox nothing;
            QTRY_VERIFY_WITH_TIMEOUT(nothing.poll(silent), 3000);
            QVERIFY(nothing.bytes.isEmpty());
            ::close(silent);
        }

        // The server goes on: the program's own client hands the next file
        // over (from a thread: this one runs the server).
        std::atomic<int> outcome{-1};
        QString why;
        std::thread client([&] {
            outcome.store(int(HandChartFileOver(path(QStringLiteral("next.qvs")), socketName, &why, 3000)));
        });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.load() >= 0, 6000);
        client.join();
        QCOMPARE(THandOver(outcome.load()), THandOver::Delivered);
        QTRY_COMPARE(openedFiles.size(), expected.size() + 1);
        QCOMPARE(openedFiles.last(), path(QStringLiteral("next.qvs")));
    }

    // The new start's end of the hand-over against programs that do not
    // answer as they should: it never hangs, and says what went wrong.
    void handOverClientOutcomes_data()
    {
        QTest::addColumn<QByteArray>("peer"); // what the listening end does
        QTest::addColumn<THandOver>("outcome");
        QTest::addColumn<QString>("why");
        QTest::newRow("nothing at the name") << QByteArray() << THandOver::NoProgram << QString();
        QTest::newRow("takes the message, never answers")
            << QByteArray("silent") << THandOver::Failed << QStringLiteral("does not answer");
        QTest::newRow("never takes the connection")
            << QByteArray("backlog") << THandOver::Failed << QStringLiteral("does not answer");
        QTest::newRow("takes the message and closes")
            << QByteArray("close") << THandOver::Failed << QStringLiteral("does not answer");
        QTest::newRow("answers something else")
            << QByteArray("N") << THandOver::Failed << QStringLiteral("refused the file");
        QTest::newRow("a name longer than a socket address")
            << QByteArray("long name") << THandOver::Failed << QStringLiteral("longer than a local socket's address");
    }

    void handOverClientOutcomes()
    {
        QFETCH(QByteArray, peer);
        QFETCH(THandOver, outcome);
        QFETCH(QString, why);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QString socketName = runtime.filePath(QStringLiteral("hand.socket"));
        if (peer == "long name")
            socketName = runtime.filePath(QString(120, QLatin1Char('s')));

        int listener = -1;
        if (peer != "" && peer != "long name") {
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, QFile::encodeName(socketName).constData(), sizeof address.sun_path - 1);
            QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            QCOMPARE(::listen(listener, 4), 0);
        }
        std::atomic<bool> clientDone{false};
        std::thread program;
        if (listener >= 0 && peer != "backlog") {
            program = std::thread([&] {
                pollfd waiting{listener, POLLIN, 0};
                if (::poll(&waiting, 1, 5000) != 1)
                    return;
                const int fd = ::accept(listener, nullptr, nullptr);
                QByteArray got;
                char buffer[256];
                while (got.size() < 12 + 10) { // the magic, the length and more of the name
                    pollfd in{fd, POLLIN, 0};
                    if (::poll(&in, 1, 5000) != 1)
                        break;
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        break;
                    got.append(buffer, qsizetype(n));
                }
                if (peer == "N")
                    ::send(fd, "N", 1, MSG_NOSIGNAL);
                if (peer != "close")
                    while (!clientDone.load())
                        QThread::msleep(5);
                ::close(fd);
            });
        }
        QString told;
        QElapsedTimer clock;
        clock.start();
        const THandOver got = HandChartFileOver(path(QStringLiteral("x.qvs")), socketName, &told, 300);
        const qint64 took = clock.elapsed();
        clientDone.store(true);
        if (program.joinable())
            program.join();
        if (listener >= 0)
            ::close(listener);
        QCOMPARE(got, outcome);
        QVERIFY2(told.contains(why), qPrintable(told));
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));

        if (peer == "long name") {
            // The running program's end refuses the name as well, and makes
            // no socket under a name cut short.
            TFileHandOverServer server(socketName, [](const QString&) {});
            QString serverWhy;
            QVERIFY(!server.Listen(&serverWhy));
            QVERIFY2(serverWhy.contains(why), qPrintable(serverWhy));
            QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     QStringList());
        }
    }

    // The listening socket is reachable by its user alone from the moment
    // it has its name, and it goes with its server, never with another
    // server that found the name taken.
    void handOverSocketFile()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::Permissions(0x7777))); // open to all, as /tmp
        const QString socketName = runtime.filePath(QStringLiteral("hand.socket"));
        const QByteArray file = QFile::encodeName(socketName);
        auto server = std::make_unique<TFileHandOverServer>(socketName, [](const QString&) {});
        QVERIFY(server->Listen());
        struct stat st {};
        QCOMPARE(::lstat(file.constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QCOMPARE(st.st_uid, ::getuid());
        const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(runtime.path()).entryList(everything), QStringList{QStringLiteral("hand.socket")});
        {
            TFileHandOverServer other(socketName, [](const QString&) {});
            QVERIFY(!other.Listen());
        }
        struct stat after {};
        QCOMPARE(::lstat(file.constData(), &after), 0);
        QCOMPARE(after.st_ino, st.st_ino);
        server.reset();
        QVERIFY(QDir(runtime.path()).entryList(everything).isEmpty());
    }

    void placement()
    {
        FilesRig rig;
        TIniData& ini = rig.main().State.tinidata;
        ini.iViewerleft = 40;
        ini.iViewertop = 50;
        ini.iViewerWidth = 610;
        ini.iViewerHeight = 320;
        TChartModel yt;
        fillChart(yt, TChartKind::ChartYT);
        const QString name = path(QStringLiteral("place.qvy"));
        writeChart(yt, name);
        rig.open(name, TChartFileKind::Logger);
        TViewer1& v = *rig.viewer;
        // The stored position is the frame's (title bar included).
        QCOMPARE(QRect(v.frameGeometry().topLeft(), v.size()), QRect(40, 50, 610, 320));
        v.move(70, 80);
        v.resize(640, 330);
        // Open again: an open viewer stays where it is.
        rig.open(name, TChartFileKind::Logger);
        QCOMPARE(QRect(v.frameGeometry().topLeft(), v.size()), QRect(70, 80, 640, 330));
        v.Close1->trigger();
        QVERIFY(v.isHidden());
        QCOMPARE((QList<int>{ini.iViewerleft, ini.iViewertop, ini.iViewerWidth, ini.iViewerHeight}),
                 (QList<int>{70, 80, 640, 330}));
        rig.open(name, TChartFileKind::Logger);
        v.move(90, 95);
        v.resize(600, 310);
        rig.windows.StorePlacements(); // at the program's end
        QCOMPARE((QList<int>{ini.iViewerleft, ini.iViewertop, ini.iViewerWidth, ini.iViewerHeight}),
                 (QList<int>{90, 95, 600, 310}));
    }

    // duradir FILE: the kind from the extension.
    void commandLine()
    {
        StartupOptions options;
        QString error;
        QVERIFY(ParseStartupOptions({"duradir", "--start", "/data/run.qvs"}, options, error));
        QCOMPARE(options.chartFile, QStringLiteral("/data/run.qvs"));
        QVERIFY(options.start);
        QVERIFY(!ParseStartupOptions({"duradir", "a.qvs", "b.qvs"}, options, error));
        QVERIFY(error.contains(QStringLiteral("b.qvs")));

        FilesRig rig;
        const QString bad = path(QStringLiteral("cmd-bad.qvs"));
        writeBytes(bad, "no chart");
        QVERIFY(!OpenChartFileFromCommandLine(rig.windows, bad));
        QCOMPARE(rig.dialogs.count(TMsgDlgType::Error), 1);
        QVERIFY(rig.viewer->isHidden());
        QVERIFY(!OpenChartFileFromCommandLine(rig.windows, path(QStringLiteral("missing.qvs"))));
        QCOMPARE(rig.dialogs.count(TMsgDlgType::Error), 2);

        // Our extensions decide; other names are shown as what they hold.
        struct Case {
            TChartKind chart;
            const char* file;
            bool scope, xlog;
        } cases[] = {
            {TChartKind::ChartFFT, "cmd.qvf", false, true}, {TChartKind::ChartFFT, "cmd.qvs", true, false},
            {TChartKind::ChartFFT, "cmd.dat", false, true}, {TChartKind::AnalyserChart, "cmd-scope", true, false},
            {TChartKind::ChartYT, "cmd-yt", false, false},
        };
        for (const Case& c : cases) {
            TChartModel chart;
            fillChart(chart, c.chart);
            const QString name = path(QString::fromLatin1(c.file));
            writeBytes(name, WriteChartData(chart));
            QVERIFY(OpenChartFileFromCommandLine(rig.windows, name));
            QVERIFY(rig.viewer->isVisible());
            QCOMPARE(rig.viewer->boXlogView, c.xlog);
            QCOMPARE(rig.viewer->boScopeView, c.scope);
            QCOMPARE(rig.viewer->Chart1->BottomAxis().Logarithmic(), c.xlog);
        }
        QCOMPARE(rig.dialogs.count(TMsgDlgType::Error), 2);

        // A named pipe in a chart file's place: refused at once, with why.
        const QString pipe = path(QStringLiteral("cmd-pipe.qvs"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        std::atomic<bool> returned{false};
        std::thread unblock([pipe, &returned] {
            // Should the open wait for a writer, one comes and goes after 3 s.
            for (int i = 0; i < 150 && !returned.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (returned.load())
                return;
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        const bool opened = OpenChartFileFromCommandLine(rig.windows, pipe);
        const qint64 took = clock.elapsed();
        returned.store(true);
        unblock.join();
        QVERIFY(!opened);
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        QCOMPARE(rig.dialogs.count(TMsgDlgType::Error), 3);
        QVERIFY2(rig.dialogs.notices.last().text.contains(QStringLiteral("named pipe")),
                 qPrintable(rig.dialogs.notices.last().text));
    }
};

DURADIR_TEST_MAIN(TestFilesWindow)
#include "tst_files_window.moc"

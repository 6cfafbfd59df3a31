// The main window's file commands and the viewer window, on the program's
// windows as the start-up makes them, with a simulator pumped buffer by
// buffer: round trips of every file kind through Save and Open, the kind
// taken from the dialog's filter, the viewer's controls, failures, pictures,
// the clipboard and the CSV export.

#include "acquisition/signalsimulator.h"
#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/uitext.h"
#include "dialogrecorder.h"
#include "files/chartfilekinds.h"
#include "files/filecommands.h"
#include "ui/spinbuttons.h"
#include "files/viewer_f.h"
#include "shell/startup.h"
#include "programrig.h"
#include "testmain.h"

#include <QAction>
#include <QListWidget>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>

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
        main().Trigger->sbTriggerPlus->click();  // the trigger line shows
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

} // namespace

class TestFilesWindow : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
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
            file << a->text();
        QCOMPARE(file, (QStringList{"Save (Scope)", "Open", "Export as BMP", "Clipboard", "Export as CSV", QString(), "Close"}));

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
        const QString name = path(QStringLiteral("round%1.%2").arg(fileKind).arg(QStringList{"qvs", "qvy", "qvf", "qvx"}[fileKind]));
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
            // The file holds the trace as shown: with its offset.
            TChartModel file;
            LoadChartFile(file, name);
            const TChartSeries& ch1 = file.Series(0);
            const double offset = -rig.main().Channels->trX1Offset()->value() / 10.0;
            QVERIFY(offset >= 10.0);
            QVERIFY(std::abs((ch1.MaxYValue() + ch1.MinYValue()) / 2 - offset) < 1.0);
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
    // (Save and Export share one dialog), the kind chosen last, Cancel, and
    // no question before a file is replaced.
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
        QVERIFY(!r.confirmOverwrite);
        QVERIFY(d.notices.isEmpty());

        const QString name = path(QStringLiteral("replace.qvs"));
        writeBytes(name, "an older file");
        rig.save(name);
        rig.save(name); // again, over the file it just wrote
        QVERIFY(d.notices.isEmpty());
        QCOMPARE(d.fileRequests.last().fileName, name);
        TChartModel loaded;
        LoadChartFile(loaded, name);

        rig.main().acExport->trigger(); // cancelled
        r = d.fileRequests.last();
        QCOMPARE(r.caption, QStringLiteral("BMP Export"));
        QCOMPARE(r.filter, QStringLiteral("BMP (*.bmp);;PNG (*.png)"));
        QCOMPARE(r.defaultSuffix, QStringLiteral("bmp"));
        QCOMPARE(r.fileName, name); // the shared save dialog's last name

        rig.main().acOpen->trigger(); // cancelled
        r = d.fileRequests.last();
        QCOMPARE(r.kind, FileDialogRequest::Open);
        QCOMPARE(r.caption, QStringLiteral("Open"));
        QCOMPARE(r.filter, QStringLiteral("Scope (qvs) (*.qvs);;Logger (qvy) (*.qvy);;FFT (qvf) (*.qvf);;XY (qvx) (*.qvx)"));
        QVERIFY(r.defaultSuffix.isEmpty());
        QCOMPARE(r.directory, dir_.path());
        QVERIFY(r.selectedFilter.isEmpty()); // the first kind at first use
        QVERIFY(rig.viewer->isHidden());

        rig.open(name, TChartFileKind::FFT);
        rig.main().acOpen->trigger();
        r = d.fileRequests.last();
        QCOMPARE(r.selectedFilter, openEntry(TChartFileKind::FFT));
        QCOMPARE(r.fileName, name);
        QCOMPARE(rig.commands->LastOpenKind(), TChartFileKind::FFT);
        QVERIFY(d.notices.isEmpty());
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
        QTest::newRow("scope as Scope") << int(TChartKind::AnalyserChart) << int(TChartFileKind::Scope) << false << 2 << false;
        QTest::newRow("scope as Logger") << int(TChartKind::AnalyserChart) << int(TChartFileKind::Logger) << false << 1 << false;
        QTest::newRow("logger as XY: plain") << int(TChartKind::ChartYT) << int(TChartFileKind::XY) << false << 1 << false;
        QTest::newRow("logger as Scope: no CH2") << int(TChartKind::ChartYT) << int(TChartFileKind::Scope) << false << -1 << false;
        QTest::newRow("logger as FFT: logarithmic") << int(TChartKind::ChartYT) << int(TChartFileKind::FFT) << false << 1 << true;
        QTest::newRow("FFT as FFT") << int(TChartKind::ChartFFT) << int(TChartFileKind::FFT) << false << 1 << true;
        QTest::newRow("FFT as Scope: no CH2") << int(TChartKind::ChartFFT) << int(TChartFileKind::Scope) << false << -1 << false;
        QTest::newRow("XY: the cross lines") << int(TChartKind::ChartPhase) << int(TChartFileKind::XY) << false << 1 << false;
        QTest::newRow("scope, CH1 without points") << int(TChartKind::AnalyserChart) << int(TChartFileKind::Scope) << true << 2 << false;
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
            const double ch2Amplitude = std::max(std::abs(saved.Series(ch2Series).MaxYValue()),
                                                 std::abs(saved.Series(ch2Series).MinYValue()));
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
            const TChartSeries& now = v.Chart1->Series(s);
            const TChartSeries& was = before.Series(s);
            QCOMPARE(now.Count(), was.Count());
            for (int i = 0; i < now.Count(); ++i) {
                const double y = was.YValue(i);
                const double expected = s == 0 ? y + step : s == ch2Series ? (y - step) - step : y;
                QCOMPARE(now.XValue(i), was.XValue(i));
                QVERIFY(now.YValue(i) == expected);
            }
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
    // amplitude; the step follows the shifted data the next time the viewer
    // becomes active.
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
        QCOMPARE(v.Chart1->Series(0).MinYValue(), 0.0);
        QCOMPARE(v.Chart1->Series(0).MaxYValue(), 200.0);
        QCOMPARE(v.ViewerShiftStep, 2.0f); // until the window becomes active again
        activate(&rig.main());
        activate(&v);
        QCOMPARE(v.ViewerShiftStep, 4.0f);
        QCOMPARE(v.StatusText(0), QStringLiteral("CH1 Ymin=0.0 Ymax=200.0"));

        // In the user's locale.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        v.Chart1->Series(2).AddXY(101, 12345.6);
        v.Chart1->Series(0).AddXY(101, 1234.56);
        activate(&rig.main());
        activate(&v);
        QCOMPARE(v.StatusText(0), QStringLiteral("CH1 Ymin=0,0 Ymax=1235,0"));
        QCOMPARE(v.StatusText(1), QStringLiteral("CH2 Ymin=-50,0 Ymax=1,235E+04"));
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
        QTest::newRow("PNG") << "PNG (*.png)" << "scope.png" << QByteArray("png");
        QTest::newRow("PNG filter decides") << "PNG (*.png)" << "scope-png.bmp" << QByteArray("png");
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
        QImageReader reader(name);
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
        QCOMPARE(rig.dialogs.notices.size(), 1);
        QCOMPARE(rig.dialogs.notices[0].type, TMsgDlgType::Information);
        QCOMPARE(rig.dialogs.notices[0].text, QStringLiteral("Copied to clipboard"));
        QCOMPARE(QGuiApplication::clipboard()->image().size(), rig.main().AnalyserChart->size());

        TChartModel yt;
        fillChart(yt, TChartKind::ChartYT);
        const QString name = path(QStringLiteral("clip.qvy"));
        writeChart(yt, name);
        rig.open(name, TChartFileKind::Logger);
        QGuiApplication::clipboard()->clear();
        rig.dialogs.clear();
        rig.viewer->ExportClipboard1->trigger();
        QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral("Copied to clipboard")});
        QCOMPARE(QGuiApplication::clipboard()->image().size(), rig.viewer->Chart1->size());
    }

    void csvExport_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        QTest::newRow("point locale") << "C" << ",";
        QTest::newRow("comma locale") << "de_DE" << ";";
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

        // The viewer exports what it shows: CH2 hidden, CH1 shifted.
        const QString saved = path(QStringLiteral("csv.qvs"));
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
        QCOMPARE(loc.toDouble(lines[5].split(separator)[1]), scope.Series(0).YValue(5) + double(v.ViewerShiftStep));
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

        TChartModel fft;
        fillChart(fft, TChartKind::ChartFFT);
        for (const QString& file : {QStringLiteral("cmd.qvf"), QStringLiteral("cmd.qvs"), QStringLiteral("cmd.dat")}) {
            const QString name = path(file);
            writeChart(fft, name);
            QVERIFY(OpenChartFileFromCommandLine(rig.windows, name));
            QVERIFY(rig.viewer->isVisible());
            QCOMPARE(rig.viewer->boXlogView, file.endsWith(QLatin1String(".qvf")));
            QCOMPARE(rig.viewer->boScopeView, file.endsWith(QLatin1String(".qvs")));
            QCOMPARE(rig.viewer->Chart1->BottomAxis().Logarithmic(), file.endsWith(QLatin1String(".qvf")));
        }
        QCOMPARE(rig.dialogs.count(TMsgDlgType::Error), 2);
    }
};

DURADIR_TEST_MAIN(TestFilesWindow)
#include "tst_files_window.moc"

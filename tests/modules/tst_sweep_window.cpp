// The sweep window in the program: opened by Modules > Sweep (Ctrl+B), a
// sweep through the simulator's low-pass drawn point by point, the -3 dB
// point read out, the saved CSV and chart file, a refusal while the scope
// is stopped, and Cancel.

#include "acquisition/signalsimulator.h"
#include "chart/chartfile.h"
#include "chart/chartmodel.h"
#include "chart/tchart.h"
#include "dialogrecorder.h"
#include "modules/sweep_f.h"
#include "programrig.h"
#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cmath>

namespace {

struct SweepWindowRig : ProgramRig<> {
    TSweepWindow* sweep = windows.Find<TSweepWindow>();

    SweepWindowRig()
        : ProgramRig([](TSimulatorSettings& s) {
            for (TSimulatorInput& in : s.Inputs)
                in.Wave = TSimWave::Off;
            s.Device.Filter = TDeviceFilter::LowPass;
            s.Device.CornerHz = 1000.0;
        })
    {
    }

    QAction* menuItem()
    {
        for (QAction* a : windows->mnModules->actions())
            if (a->objectName() == QLatin1String("acSweep"))
                return a;
        return nullptr;
    }

    // Pumps captures until the sweep has ended.
    bool runToEnd()
    {
        for (int i = 0; i < 2000 && sweep->Runner.Running(); ++i)
            if (!capture())
                return false;
        return !sweep->Runner.Running();
    }
};

} // namespace

class TestSweepWindow : public QObject {
    Q_OBJECT
private slots:
    void menuAndSweep()
    {
        SweepWindowRig rig;
        QVERIFY(rig.sweep);
        QAction* item = rig.menuItem();
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
        item->trigger();
        QVERIFY(rig.sweep->isVisible());

        // Stopped: the window says why and nothing plays.
        rig.sweep->buStart->click();
        QVERIFY(!rig.sweep->Runner.Running());
        QVERIFY(rig.dialogs.texts().join(QString()).contains(QStringLiteral("Start the scope")));

        QVERIFY(rig.start());
        rig.sweep->edFrom->setValue(100.0);
        rig.sweep->edTo->setValue(10000.0);
        rig.sweep->edPointsPerDecade->setValue(6);
        rig.sweep->buStart->click();
        QVERIFY(rig.sweep->Runner.Running());
        QVERIFY(!rig.sweep->buStart->isEnabled());
        QVERIFY(rig.sweep->buCancel->isEnabled());
        // Drawn as measured: one point after the first frequency.
        for (int i = 0; i < 50 && rig.sweep->Runner.Points().empty(); ++i)
            QVERIFY(rig.capture());
        QCOMPARE(rig.sweep->GainSeries->Count(), 1);
        QVERIFY(rig.sweep->pbProgress->format().startsWith(QStringLiteral("147 Hz")));
        QVERIFY(rig.runToEnd());
        QCOMPARE(rig.sweep->GainSeries->Count(), 13);
        QCOMPARE(rig.sweep->PhaseSeries->Count(), 13);
        QCOMPARE(rig.sweep->ThdSeries->Count(), 13);
        QVERIFY(rig.sweep->buStart->isEnabled());
        // The low-pass's corner, read between the points around it.
        QVERIFY2(rig.sweep->lbResult->text().contains(QRegularExpression(QStringLiteral("(99\\d|100\\d)\\.\\d Hz"))),
                 qPrintable(rig.sweep->lbResult->text()));
        // Unwrapped and wrapped phases of a low-pass agree (no turn).
        const double last = rig.sweep->PhaseSeries->YValue(12);
        QVERIFY(std::fabs(last + 84.3) < 0.5);
        rig.sweep->chUnwrap->click();
        QCOMPARE(rig.sweep->PhaseSeries->Count(), 13);

        // CSV with every column, and the gain as a chart file.
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("lp.csv"));
        rig.dialogs.fileAnswers << csv;
        rig.sweep->SaveCsv1->trigger();
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 15); // header, 13 points, the last newline
        QCOMPARE(lines[1].split(',').size(), 10);
        const QString chart = dir.filePath(QStringLiteral("lp.qvf"));
        rig.dialogs.fileAnswers << chart;
        rig.sweep->SaveChart1->trigger();
        TChartModel loaded;
        LoadChartFile(loaded, chart);
        const TChartSeries* gain = loaded.FindSeries(QStringLiteral("Series1"));
        QVERIFY(gain);
        QCOMPARE(gain->Count(), 13);
        QVERIFY(std::fabs(gain->YValue(6) + 3.0103) < 0.05); // 1 kHz
    }

    void cancel()
    {
        SweepWindowRig rig;
        rig.menuItem()->trigger();
        QVERIFY(rig.start());
        rig.sweep->buStart->click();
        QVERIFY(rig.sweep->Runner.Running());
        for (int i = 0; i < 10; ++i)
            QVERIFY(rig.capture());
        rig.sweep->buCancel->click();
        QVERIFY(!rig.sweep->Runner.Running());
        QVERIFY(rig.sweep->buStart->isEnabled());
        QVERIFY(rig.sweep->lbResult->text().startsWith(QStringLiteral("Sweep cancelled")));
        QVERIFY(!rig.main().Engine.Capture.GeneratorOn.load());
    }
};

DURADIR_TEST_MAIN(TestSweepWindow)
#include "tst_sweep_window.moc"

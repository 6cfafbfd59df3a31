// The viewer's readouts, shift step and channel mapping without a window;
// the CSV text of a chart, parsed back under a point and a comma locale.

#include "chart/chartfactory.h"
#include "files/chartcsv.h"
#include "files/chartfilekinds.h"
#include "files/viewerlogic.h"
#include "testmain.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// A series with the given y values at x = 0, 1, 2, ...
void fill(TChartSeries& s, const std::vector<double>& ys, double x0 = 0.0, double dx = 1.0)
{
    s.Clear();
    for (std::size_t i = 0; i < ys.size(); ++i)
        s.AddXY(x0 + dx * double(i), ys[i]);
}

// The scope chart with CH1, the trigger line, CH2 and the math trace.
void scopeChart(TChartModel& c, const std::vector<double>& ch1, const std::vector<double>& ch2,
                const std::vector<double>& math)
{
    SetupChart(c, TChartKind::AnalyserChart);
    c.BottomAxis().SetTitle(QStringLiteral("ms"));
    fill(c.Series(0), ch1, 0.0, 0.125);
    fill(c.Series(1), {55.0, 55.0}, 0.0, 10.0);
    fill(c.Series(2), ch2, 0.0, 0.125);
    fill(c.Series(3), math, 0.0, 0.125);
}

struct ParsedCsv {
    QStringList header;
    QList<QStringList> rows;
};

ParsedCsv parseCsv(const QString& text, QChar sep)
{
    ParsedCsv p;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return p;
    p.header = lines.takeFirst().split(sep);
    for (const QString& l : lines)
        p.rows << l.split(sep);
    return p;
}

} // namespace

class TestFilesLogic : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void readoutNumber_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct Row {
            const char* name;
            double value;
            const char* point;
            const char* comma;
        } rows[] = {
            {"123.456", 123.456, "123.5", "123,5"},
            {"1234.56", 1234.56, "1235.0", "1235,0"},
            {"12345.6", 12345.6, "1.235E+04", "1,235E+04"},
            {"-12345.6", -12345.6, "-1.235E+04", "-1,235E+04"},
            {"12.3456 one decimal", 12.3456, "12.3", "12,3"},
            {"999.96 stays fixed", 999.96, "1000.0", "1000,0"},
            {"9999.6 rounds to 10000", 9999.6, "1.000E+04", "1,000E+04"},
            {"-100", -100.0, "-100.0", "-100,0"},
            {"-0.04 no negative zero", -0.04, "0.0", "0,0"},
            {"0", 0.0, "0.0", "0,0"},
            {"NaN", nan, "---", "---"},
        };
        for (const Row& r : rows) {
            QTest::newRow(qPrintable(QStringLiteral("C %1").arg(QLatin1String(r.name))))
                << "C" << r.value << QString::fromLatin1(r.point);
            QTest::newRow(qPrintable(QStringLiteral("de_DE %1").arg(QLatin1String(r.name))))
                << "de_DE" << r.value << QString::fromLatin1(r.comma);
        }
    }
    void readoutNumber()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(ViewerReadoutNumber(value), expected);
    }

    void channelMapping_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<bool>("scopeView");
        QTest::addColumn<int>("ch1");
        QTest::addColumn<int>("ch2");
        QTest::newRow("none") << 0 << false << -1 << -1;
        QTest::newRow("one") << 1 << false << 0 << -1;
        QTest::newRow("two plain") << 2 << false << 0 << 1;
        QTest::newRow("two scope: no CH2") << 2 << true << 0 << -1;
        QTest::newRow("three scope") << 3 << true << 0 << 2;
        QTest::newRow("four scope") << 4 << true << 0 << 2;
        QTest::newRow("three plain (XY)") << 3 << false << 0 << 1;
    }
    void channelMapping()
    {
        QFETCH(int, series);
        QFETCH(bool, scopeView);
        const TViewerChannels c = ViewerChannelSeries(series, scopeView);
        QTEST(c.ch1, "ch1");
        QTEST(c.ch2, "ch2");
    }

    void kindOfFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("scopeView");
        QTest::addColumn<bool>("xlogView");
        QTest::newRow("qvs") << "/a/run.qvs" << int(TChartFileKind::Scope) << true << false;
        QTest::newRow("QVS upper case") << "RUN.QVS" << int(TChartFileKind::Scope) << true << false;
        QTest::newRow("qvf") << "run.qvf" << int(TChartFileKind::FFT) << false << true;
        QTest::newRow("_2.qvf") << "run_2.qvf" << int(TChartFileKind::FFT) << false << true;
        QTest::newRow("qvy") << "run.qvy" << int(TChartFileKind::Logger) << false << false;
        QTest::newRow("qvx") << "run.qvx" << int(TChartFileKind::XY) << false << false;
        QTest::newRow("other") << "run.tee" << int(TChartFileKind::XY) << false << false;
        QTest::newRow("none") << "run" << int(TChartFileKind::XY) << false << false;
    }
    void kindOfFileName()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(int(ChartFileKindOfName(name)), kind);
        const TViewerMode m = ViewerModeForKind(ChartFileKindOfName(name));
        QTEST(m.boScopeView, "scopeView");
        QTEST(m.boXlogView, "xlogView");
    }

    // Which controls show, the step and the panels, per chart.
    void readout()
    {
        TChartModel c;
        scopeChart(c, {-100, 0, 100}, {-50, 25}, {});
        TViewerReadout r = ComputeViewerReadout(c, true, false, QStringLiteral("/data/run one.qvs"));
        QVERIFY(r.hasSeries);
        QCOMPARE(r.channels.ch1, 0);
        QCOMPARE(r.channels.ch2, 2);
        QVERIFY(r.showCH1);
        QVERIFY(r.showCH2);
        QCOMPARE(r.shiftStep, 2.0f); // +-100 / 50
        QCOMPARE(r.panel1, QStringLiteral("CH1 Ymin=-100.0 Ymax=100.0"));
        QCOMPARE(r.panel2, QStringLiteral("CH2 Ymin=-50.0 Ymax=25.0"));
        QCOMPARE(r.panel3, QStringLiteral("run one.qvs"));

        // CH1 without points: its controls hide, the step comes from CH2.
        c.Series(0).Clear();
        r = ComputeViewerReadout(c, true, true, QStringLiteral("x.qvs"));
        QVERIFY(!r.showCH1);
        QVERIFY(r.showCH2);
        QVERIFY(r.logarithmic);
        QCOMPARE(r.shiftStep, 1.0f);
        QCOMPARE(r.panel1, QStringLiteral("CH1 Ymin=0.0 Ymax=0.0"));

        // Negative amplitude larger than the positive one.
        fill(c.Series(0), {-400, 10});
        r = ComputeViewerReadout(c, true, false, QString());
        QCOMPARE(r.shiftStep, 8.0f);

        // A logger chart read as a scope file: no third series, no CH2.
        TChartModel yt;
        SetupChart(yt, TChartKind::ChartYT);
        fill(yt.Series(0), {1, 2});
        fill(yt.Series(1), {300, -5});
        r = ComputeViewerReadout(yt, true, false, QString());
        QCOMPARE(r.channels.ch2, -1);
        QVERIFY(!r.showCH2);
        QVERIFY(r.panel2.isEmpty());
        QCOMPARE(r.shiftStep, 0.04f);
        r = ComputeViewerReadout(yt, false, false, QString());
        QCOMPARE(r.channels.ch2, 1);
        QCOMPARE(r.shiftStep, 6.0f);

        TChartModel empty;
        r = ComputeViewerReadout(empty, false, false, QStringLiteral("/x/none.qvx"));
        QVERIFY(!r.hasSeries);
        QVERIFY(!r.showCH1 && !r.showCH2);
        QCOMPARE(r.panel3, QStringLiteral("none.qvx"));
    }

    void shiftMovesTheStoredPoints()
    {
        TChartModel c;
        scopeChart(c, {-100, 0, 100}, {-100, 100}, {5});
        const float step = ComputeViewerReadout(c, true, false, QString()).shiftStep;
        QCOMPARE(step, 2.0f);
        for (int i = 0; i < 50; ++i)
            ShiftViewerSeries(c, 2, double(step));
        QCOMPARE(c.Series(2).YValues(), (std::vector<double>{0, 200}));
        QCOMPARE(c.Series(2).XValues(), (std::vector<double>{0, 0.125}));
        QCOMPARE(c.Series(0).YValues(), (std::vector<double>{-100, 0, 100}));
        QCOMPARE(c.Series(1).YValues(), (std::vector<double>{55, 55}));
        // The step follows the shifted values.
        QCOMPARE(ComputeViewerReadout(c, true, false, QString()).shiftStep, 4.0f);
        // No such series: nothing happens.
        ShiftViewerSeries(c, 7, 1.0);
        ShiftViewerSeries(c, -1, 1.0);
        QCOMPARE(c.Series(3).YValues(), (std::vector<double>{5}));
    }

    void csvRoundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        QTest::newRow("point locale") << "C" << ",";
        QTest::newRow("comma locale") << "de_DE" << ";";
    }
    void csvRoundTrip()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        const QLocale loc(locale);
        const QChar sep = separator.at(0);
        QCOMPARE(ChartCsvSeparator(loc), sep);

        TChartModel c;
        const std::vector<double> ch1{12.5, -1.0 / 3.0, 1e-7, 123456.789, -987.654321e-250};
        const std::vector<double> ch2{99.75, 2.0 / 3.0, -42.0};
        scopeChart(c, ch1, ch2, {1, 2, 3, 4});
        c.Series(3).SetActive(false); // not shown: not exported
        c.RightAxis().SetTitle(QStringLiteral("mVac"));

        TChartCsvRoles roles;
        roles.scopeLayout = true;
        roles.mathLabel = QStringLiteral("CH1-CH2");
        ParsedCsv p = parseCsv(ChartCsvText(c, roles, loc), sep);
        QCOMPARE(p.header, (QStringList{"time_ms", "CH1_%Fs", "CH2_mVac"}));
        QCOMPARE(p.rows.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const QStringList& row = p.rows[i];
            QCOMPARE(row.size(), 3);
            bool ok = false;
            QCOMPARE(loc.toDouble(row[0], &ok), c.Series(0).XValue(i));
            QVERIFY(ok);
            const double y1 = loc.toDouble(row[1], &ok);
            QVERIFY(ok);
            QVERIFY(y1 == ch1[std::size_t(i)]); // bit for bit
            if (i < 3)
                QCOMPARE(loc.toDouble(row[2]), ch2[std::size_t(i)]);
            else
                QCOMPARE(row[2], QString()); // CH2 is shorter: empty cells
        }

        // With the math trace shown it is named after the math selection.
        c.Series(3).SetActive(true);
        p = parseCsv(ChartCsvText(c, roles, loc), sep);
        QCOMPARE(p.header, (QStringList{"time_ms", "CH1_%Fs", "CH2_mVac", "CH1-CH2_%Fs"}));
        QCOMPARE(p.rows[3], (QStringList{loc.toString(0.375), QStringLiteral("123456.789").replace(QStringLiteral("."), loc.decimalPoint()), QString(), QStringLiteral("4")}));
    }

    // Series with x values of their own (an XY chart) get x columns of
    // their own; a value that is no number is an empty cell.
    void csvSeparateXColumns()
    {
        TChartModel c;
        SetupChart(c, TChartKind::ChartPhase);
        fill(c.Series(0), {0, 0}, -100, 200);     // horizontal cross line
        c.Series(1).AddXY(0, -100);                 // vertical cross line
        c.Series(1).AddXY(0, 100);
        c.Series(2).AddXY(10.5, -20.25);            // the points
        c.Series(2).AddXY(11, std::numeric_limits<double>::quiet_NaN());
        c.Series(2).AddXY(12, 7);
        const QString text = ChartCsvText(c, TChartCsvRoles{}, QLocale::c());
        QCOMPARE(text, QStringLiteral("Series_x_CH1,Series_x_CH2,Series_y_CH1,Series_y_CH2,Series1_CH1,Series1_CH2\n"
                                      "-100,0,0,-100,10.5,-20.25\n"
                                      "100,0,0,100,11,\n"
                                      ",,,,12,7\n"));
    }

    void csvNamesAndQuoting()
    {
        TChartModel c;
        SetupChart(c, TChartKind::ChartFFT);
        fill(c.Series(0), {1, 2});
        fill(c.Series(1), {3, 4});
        c.LeftAxis().SetTitle(QStringLiteral("dB,u"));
        QCOMPARE(ChartCsvText(c, TChartCsvRoles{}, QLocale::c()).section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("frequency_Hz,\"CH1_dB,u\",\"CH2_dB,u\""));
        // Nothing shown: the header alone.
        c.Series(0).SetActive(false);
        c.Series(1).Clear();
        QVERIFY(ChartCsvColumns(c, TChartCsvRoles{}).isEmpty());
        QCOMPARE(ChartCsvText(c, TChartCsvRoles{}, QLocale::c()), QStringLiteral("frequency_Hz\n"));
    }

    void csvFileWrite()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TChartModel c;
        scopeChart(c, {1.5, 2.5}, {3}, {});
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QString name = dir.filePath(QStringLiteral("trace.csv"));
        SaveChartCsvFile(c, TChartCsvRoles{true, QStringLiteral("Math")}, name);
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("time_ms;CH1_%Fs;CH2_%Fs\n0;1,5;3\n0,125;2,5;\n"));

        // A folder that cannot be: an error, and no file.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString bad = dir.filePath(QStringLiteral("plain/trace.csv"));
        QVERIFY_THROWS_EXCEPTION(EChartError, SaveChartCsvFile(c, TChartCsvRoles{}, bad));
        QVERIFY(!QFile::exists(bad));
    }
};

DURADIR_TEST_MAIN(TestFilesLogic)
#include "tst_files_logic.moc"

// The viewer's readouts, shift step and channel mapping without a window;
// the CSV text of a chart, parsed back under a point and a comma locale.

#include "chart/chartfactory.h"
#include "core/notices.h"
#include "files/chartcsv.h"
#include "files/chartfilekinds.h"
#include "files/viewerlogic.h"
#include "testmain.h"
#include "ui/modulewindow.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// A series with the given y values at x = 0, 1, 2, ...
void fill(TChartSeries& s, const std::vector<double>& ys, double x0 = 0.0, double dx = 1.0)
{
    // Cleared first, so a refilled series has exactly ys.size() points and none left from an
    // earlier fill.
    s.Clear();
    // x is computed as x0 + dx * i rather than summed, so no error builds up: x0 = 0, dx = 0.125
    // gives 0, 0.125, 0.25.
    for (std::size_t i = 0; i < ys.size(); ++i)
        s.AddXY(x0 + dx * double(i), ys[i]);
}

// The scope chart with CH1, the trigger line, CH2 and the math trace.
void scopeChart(TChartModel& c, const std::vector<double>& ch1, const std::vector<double>& ch2,
                const std::vector<double>& math)
{
    // Series 1 becomes a flat line at 55 from x = 0 to 10. The three traces share the 0.125 x
    // step, so their points line up row by row in the CSV.
    SetupChart(c, TChartKind::AnalyserChart);
    c.BottomAxis().SetTitle(QStringLiteral("ms"));
    fill(c.Series(0), ch1, 0.0, 0.125);
    fill(c.Series(1), {55.0, 55.0}, 0.0, 10.0);
    fill(c.Series(2), ch2, 0.0, 0.125);
    fill(c.Series(3), math, 0.0, 0.125);
}

// Header cells and each data row's cells, split on the separator with no quote handling.
struct ParsedCsv {
    QStringList header;
    QList<QStringList> rows;
};

ParsedCsv parseCsv(const QString& text, QChar sep)
{
    ParsedCsv p;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A trailing newline leaves one empty last element, which is dropped so that it is not read as
    // a row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Empty text gives an empty header and no rows.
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

    // Each value is checked under C and de_DE. 1234.56 shows as 1235.0. 9999.6 rounds to 10000,
    // five digits, and is shown as 1.000E+04. 999.96 rounds to 1000.0 and stays fixed. NaN shows
    // "---".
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
            // The locale prefix keeps the two rows of each value distinct, as row names must be.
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

    // ch1 and ch2 are series indices, or -1 for none. In scope view CH2 is series 2, with series 1
    // being the trigger line, so two series give no CH2; otherwise CH2 is series 1.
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
        // QTEST compares against the named column of the current row.
        QTEST(c.ch1, "ch1");
        QTEST(c.ch2, "ch2");
    }

    // Matching ignores case. qvs gives scope view and qvf gives boXlogView. qvy, qvx, an unknown
    // extension and none give neither, and the last three all count as XY.
    void kindOfFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("scopeView");
        QTest::addColumn<bool>("xlogView");
        QTest::newRow("qvs") << "/a/run.qvs" << int(TChartFileKind::Scope) << true << false;
        QTest::newRow("QVS upper case") << "RUN.QVS" << int(TChartFileKind::Scope) << true << false;
        QTest::newRow("qvf") << "run.qvf" << int(TChartFileKind::FFT) << false << true;
        // A _2 before .qvf does not change the kind.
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

    // A chart file without one of the program's extensions is shown as what
    // its content is (each window's chart keeps its title); an extension of
    // ours decides over the content.
    void kindOfContent_data()
    {
        QTest::addColumn<int>("chart");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("scope, no extension") << int(TChartKind::AnalyserChart) << "run" << int(TChartFileKind::Scope);
        QTest::newRow("FFT, no extension") << int(TChartKind::ChartFFT) << "run" << int(TChartFileKind::FFT);
        QTest::newRow("separate CH2 FFT, .dat") << int(TChartKind::ChartFFT2) << "run.dat" << int(TChartFileKind::FFT);
        QTest::newRow("logger, .tee") << int(TChartKind::ChartYT) << "run.tee" << int(TChartFileKind::Logger);
        QTest::newRow("XY, no extension") << int(TChartKind::ChartPhase) << "run" << int(TChartFileKind::XY);
        // Chart1 matches none of the other kinds and falls back to XY.
        QTest::newRow("another chart: plain") << int(TChartKind::Chart1) << "run" << int(TChartFileKind::XY);
        QTest::newRow("the extension decides") << int(TChartKind::ChartFFT) << "run.qvs" << int(TChartFileKind::Scope);
    }
    void kindOfContent()
    {
        QFETCH(int, chart);
        QFETCH(QString, name);
        QFETCH(int, kind);
        TChartModel c;
        SetupChart(c, TChartKind(chart));
        QCOMPARE(int(ChartFileKindOfFile(name, c)), kind);
    }

    // The names a save dialog proposes and writes: the extension of the type
    // chosen, one of the dialog's own extensions kept as typed.
    void saveDialogNames_data()
    {
        // proposed swaps the name's last extension for the chosen entry's. written keeps a typed
        // extension that is one of the filter's own, in any case, and otherwise appends the
        // entry's: /d/run1.qvs with BMP is proposed as /d/run1.bmp and written as /d/run1.qvs.bmp.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("written");
        const QString bmp = QStringLiteral("BMP (*.bmp)"), png = QStringLiteral("PNG (*.png)");
        QTest::newRow("a chart's name for BMP") << "/d/run1.qvs" << bmp << "/d/run1.bmp"
                                                << "/d/run1.qvs.bmp";
        QTest::newRow("no extension") << "/d/run1" << png << "/d/run1.png"
                                      << "/d/run1.png";
        QTest::newRow("PNG typed, BMP chosen") << "/d/x.png" << bmp << "/d/x.bmp"
                                               << "/d/x.png";
        QTest::newRow("upper case kept") << "/d/X.BMP" << png << "/d/X.png"
                                         << "/d/X.BMP";
        // Only a dot in the last path component marks an extension, so v1.2 is left alone.
        QTest::newRow("dot in a folder only") << "/d/v1.2/run" << bmp << "/d/v1.2/run.bmp"
                                              << "/d/v1.2/run.bmp";
        // A leading dot is not taken as an extension, so .bmp is appended in both names.
        QTest::newRow("a hidden name") << "/d/.run" << bmp << "/d/.run.bmp"
                                       << "/d/.run.bmp";
        QTest::newRow("a quote in the name") << "/d/a\"b.qvs" << bmp << "/d/a\"b.bmp"
                                             << "/d/a\"b.qvs.bmp";
        // An empty name stays empty in both.
        QTest::newRow("empty") << "" << bmp << ""
                               << "";
    }
    void saveDialogNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        QFETCH(QString, proposed);
        QFETCH(QString, written);
        // The picture export filter converted by QtFileFilter decides which typed extensions count
        // as the dialog's own.
        const QString filter = QtFileFilter(QString::fromLatin1(kPictureExportFilter));
        QCOMPARE(SaveNameProposal(name, entry), proposed);
        QCOMPARE(SaveNameForEntry(name, filter, entry), written);
    }

    // Which controls show, the step and the panels, per chart.
    void readout()
    {
        TChartModel c;
        scopeChart(c, {-100, 0, 100}, {-50, 25}, {});
        // The call is scope view on, logarithmic off; panel3 shows the file name without its
        // folder.
        TViewerReadout r = ComputeViewerReadout(c, true, false, QStringLiteral("/data/run one.qvs"));
        QVERIFY(r.hasSeries);
        QCOMPARE(r.channels.ch1, 0);
        QCOMPARE(r.channels.ch2, 2);
        QVERIFY(r.showCH1);
        QVERIFY(r.showCH2);
        // The step is the largest absolute y of the shown channels divided by 50.
        QCOMPARE(r.shiftStep, 2.0f); // +-100 / 50
        // Ymin and Ymax are written with one decimal, like the readout numbers.
        QCOMPARE(r.panel1, QStringLiteral("CH1 Ymin=-100.0 Ymax=100.0"));
        QCOMPARE(r.panel2, QStringLiteral("CH2 Ymin=-50.0 Ymax=25.0"));
        QCOMPARE(r.panel3, QStringLiteral("run one.qvs"));

        // CH1 without points: its controls hide, the step comes from CH2.
        c.Series(0).Clear();
        r = ComputeViewerReadout(c, true, true, QStringLiteral("x.qvs"));
        QVERIFY(!r.showCH1);
        QVERIFY(r.showCH2);
        QVERIFY(r.logarithmic);
        // With CH1 empty the largest magnitude is CH2's 50, and 50 / 50 = 1.
        QCOMPARE(r.shiftStep, 1.0f);
        QCOMPARE(r.panel1, QStringLiteral("CH1 Ymin=--- Ymax=---")); // no value, no number

        // Negative amplitude larger than the positive one.
        fill(c.Series(0), {-400, 10});
        r = ComputeViewerReadout(c, true, false, QString());
        // |-400| beats CH2's 50: 400 / 50 = 8.
        QCOMPARE(r.shiftStep, 8.0f);

        // A logger chart read as a scope file: no third series, no CH2.
        TChartModel yt;
        SetupChart(yt, TChartKind::ChartYT);
        fill(yt.Series(0), {1, 2});
        fill(yt.Series(1), {300, -5});
        // In scope view a ChartYT chart has no series 2, so CH2 is absent and series 1's 300 is
        // ignored: 2 / 50 = 0.04.
        r = ComputeViewerReadout(yt, true, false, QString());
        QCOMPARE(r.channels.ch2, -1);
        QVERIFY(!r.showCH2);
        QVERIFY(r.panel2.isEmpty());
        QCOMPARE(r.shiftStep, 0.04f);
        // Plain view maps CH2 to series 1: 300 / 50 = 6.
        r = ComputeViewerReadout(yt, false, false, QString());
        QCOMPARE(r.channels.ch2, 1);
        QCOMPARE(r.shiftStep, 6.0f);

        // The values measured: a display offset is no part of them.
        c.Series(0).SetDisplayOffset(333.0);
        r = ComputeViewerReadout(c, true, false, QString());
        // The stored -400 and 10 are shown, not values moved by 333.
        QCOMPARE(r.panel1, QStringLiteral("CH1 Ymin=-400.0 Ymax=10.0"));
        QCOMPARE(r.shiftStep, 8.0f);

        // A spectrum's silent bins (minus infinity dB) are no level: left out,
        // and "---" where no bin has one.
        TChartModel fft;
        SetupChart(fft, TChartKind::ChartFFT);
        const double silent = kChartNoLevel;
        fill(fft.Series(0), {silent, -60.5, silent, -20.25});
        fill(fft.Series(1), {silent, silent});
        r = ComputeViewerReadout(fft, false, true, QString());
        // -20.25 is an exact binary half and goes to the even neighbour, -20.2.
        QCOMPARE(r.panel1, QStringLiteral("CH1 Ymin=-60.5 Ymax=-20.2"));
        QCOMPARE(r.panel2, QStringLiteral("CH2 Ymin=--- Ymax=---"));
        // Only real levels count for the step: 60.5 / 50, with the silent bins ignored.
        QCOMPARE(r.shiftStep, float(60.5 / 50));

        TChartModel empty;
        // A default TChartModel has no series, yet panel3 still names the file.
        r = ComputeViewerReadout(empty, false, false, QStringLiteral("/x/none.qvx"));
        QVERIFY(!r.hasSeries);
        QVERIFY(!r.showCH1 && !r.showCH2);
        QCOMPARE(r.panel3, QStringLiteral("none.qvx"));
    }

    // A shift moves the trace on screen: the display offset changes, the
    // values (and so the readouts, the step and an export) stay measured.
    void shiftMovesTheTraceNotTheValues()
    {
        TChartModel c;
        scopeChart(c, {-100, 0, 100}, {-100, 100}, {5});
        const float step = ComputeViewerReadout(c, true, false, QString()).shiftStep;
        QCOMPARE(step, 2.0f);
        // Fifty shifts of 2 add 100 to CH2's display offset.
        for (int i = 0; i < 50; ++i)
            ShiftViewerSeries(c, 2, double(step));
        QCOMPARE(c.Series(2).DisplayOffset(), 100.0);
        QCOMPARE(c.Series(2).YValues(), (std::vector<double>{-100, 100}));
        // The x values are untouched too.
        QCOMPARE(c.Series(2).XValues(), (std::vector<double>{0, 0.125}));
        QCOMPARE(c.Series(0).DisplayOffset(), 0.0);
        // CH1 and the trigger line (series 1) stay where they were.
        QCOMPARE(c.Series(1).YValues(), (std::vector<double>{55, 55}));
        const TViewerReadout r = ComputeViewerReadout(c, true, false, QString());
        QCOMPARE(r.shiftStep, 2.0f);
        QCOMPARE(r.panel2, QStringLiteral("CH2 Ymin=-100.0 Ymax=100.0"));
        // Drawn where it was moved to: the automatic axis follows the trace.
        c.RightAxis().SetAutomatic(true);
        // CH2 spans -100..100 and is drawn 100 higher, so the automatic right axis runs from 0 to
        // 200.
        QCOMPARE(c.DisplayRange(TAxisId::Right).Maximum, 200.0);
        QCOMPARE(c.DisplayRange(TAxisId::Right).Minimum, 0.0);
        // No such series: nothing happens.
        ShiftViewerSeries(c, 7, 1.0);
        ShiftViewerSeries(c, -1, 1.0);
        QCOMPARE(c.Series(3).DisplayOffset(), 0.0);
    }

    // A point locale separates with a comma and a comma locale with a semicolon, so the decimal
    // mark never clashes with the separator.
    void csvRoundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        QTest::newRow("point locale") << "C"
                                      << ",";
        QTest::newRow("comma locale") << "de_DE"
                                      << ";";
    }
    void csvRoundTrip()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        const QLocale loc(locale);
        const QChar sep = separator.at(0);
        QCOMPARE(ChartCsvSeparator(loc), sep);

        TChartModel c;
        // Thirds need every digit, and 1e-7 and -987.654321e-250 need extreme exponents; each must
        // read back exactly.
        const std::vector<double> ch1{12.5, -1.0 / 3.0, 1e-7, 123456.789, -987.654321e-250};
        const std::vector<double> ch2{99.75, 2.0 / 3.0, -42.0};
        scopeChart(c, ch1, ch2, {1, 2, 3, 4});
        c.Series(3).SetActive(false); // not shown: not exported
        // This title gives CH2's column the name CH2_mVac below.
        c.RightAxis().SetTitle(QStringLiteral("CH2 (mVac)"));
        // Offsets on screen are no part of the values.
        c.Series(0).SetDisplayOffset(33.3);
        c.Series(2).SetDisplayOffset(-12.5);

        TChartCsvRoles roles;
        roles.layout = TChartCsvLayout::Scope;
        roles.mathLabel = QStringLiteral("CH1-CH2");
        // Exported and parsed back with the same locale and separator.
        ParsedCsv p = parseCsv(ChartCsvText(c, roles, loc), sep);
        QCOMPARE(p.header, (QStringList{"time_ms", "CH1_%Fs", "CH2_mVac"}));
        // Five rows, one for each point of CH1, the longest shown series.
        QCOMPARE(p.rows.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const QStringList& row = p.rows[i];
            QCOMPARE(row.size(), 3);
            bool ok = false;
            // The time column carries CH1's x values, read back under the same locale.
            QCOMPARE(loc.toDouble(row[0], &ok), c.Series(0).XValue(i));
            QVERIFY(ok);
            const double y1 = loc.toDouble(row[1], &ok);
            QVERIFY(ok);
            // QCOMPARE on doubles tolerates tiny differences; == demands the exact value.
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
        // Row 3: time 3 * 0.125 = 0.375, CH1 with the locale's decimal mark and no grouping, an
        // empty CH2 cell, and the math value 4 written without decimals.
        QCOMPARE(p.rows[3], (QStringList{loc.toString(0.375),
                                         QStringLiteral("123456.789").replace(QStringLiteral("."), loc.decimalPoint()),
                                         QString(), QStringLiteral("4")}));
    }

    // An XY chart: the points with their own x column, named after the
    // channels of the axes; the cross lines are the chart's axes, no data. A
    // value that is no number is an empty cell.
    void csvXYChart()
    {
        TChartModel c;
        SetupChart(c, TChartKind::ChartPhase);
        // x0 = -100 and dx = 200 give the points (-100, 0) and (100, 0).
        fill(c.Series(0), {0, 0}, -100, 200); // horizontal cross line
        c.Series(1).AddXY(0, -100);           // vertical cross line
        c.Series(1).AddXY(0, 100);
        c.Series(2).AddXY(10.5, -20.25); // the points
        c.Series(2).AddXY(11, std::numeric_limits<double>::quiet_NaN());
        c.Series(2).AddXY(12, 7);
        // The XY layout; the label Math plays no part in the expected header.
        const TChartCsvRoles xy{TChartCsvLayout::XY, QStringLiteral("Math")};
        // Only series 2 is exported, its x in the CH1 column and its y in the CH2 column.
        QCOMPARE(ChartCsvText(c, xy, QLocale::c()), QStringLiteral("CH1,CH2\n"
                                                                   "10.5,-20.25\n"
                                                                   "11,\n"
                                                                   "12,7\n"));
        // Axes that name their units give them.
        c.BottomAxis().SetTitle(QStringLiteral("CH1 (mVac)"));
        c.LeftAxis().SetTitle(QStringLiteral("CH2 (%Fs)"));
        // Each column takes the unit in parentheses from its axis title.
        QCOMPARE(ChartCsvText(c, xy, QLocale::c()).section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("CH1_mVac,CH2_%Fs"));
    }

    // Every chart's columns name the channel and the unit its axis title
    // gives it, whatever the title's form.
    void csvHeaders_data()
    {
        // The unit is read from the left axis title in several forms: in parentheses, after the
        // channel, before the channels as in Freq(Hz), alone for both channels, or missing. A
        // single channel's unit also serves CH2, as the dBu row shows.
        QTest::addColumn<int>("chart");
        QTest::addColumn<QString>("leftTitle");
        QTest::addColumn<QStringList>("header");
        const int fft = int(TChartKind::ChartFFT), yt = int(TChartKind::ChartYT);
        QTest::newRow("FFT in mV") << fft << "CH1 (%Fs) RMS" << QStringList{"frequency_Hz", "CH1_%Fs", "CH2_%Fs"};
        QTest::newRow("FFT common") << fft << "CH1 (%Fs) RMS / CH2 (mVac) RMS"
                                    << QStringList{"frequency_Hz", "CH1_%Fs", "CH2_mVac"};
        QTest::newRow("FFT in dBV") << fft << "CH1 dBV / CH2 dBV" << QStringList{"frequency_Hz", "CH1_dBV", "CH2_dBV"};
        QTest::newRow("FFT in dBu, one channel")
            << fft << "CH1 dBu" << QStringList{"frequency_Hz", "CH1_dBu", "CH2_dBu"};
        QTest::newRow("FFT's separate CH2 chart")
            << int(TChartKind::ChartFFT2) << "CH2 (mVac) RMS" << QStringList{"frequency_Hz", "CH2_mVac"};
        QTest::newRow("yt Urms") << yt << "CH1 (%Fs) / CH2 (mVac)" << QStringList{"time_Sec", "CH1_%Fs", "CH2_mVac"};
        QTest::newRow("yt Freq") << yt << "Freq(Hz) CH1 / CH2" << QStringList{"time_Sec", "CH1_Hz", "CH2_Hz"};
        QTest::newRow("yt before its first log") << yt << "yt" << QStringList{"time_Sec", "CH1", "CH2"};
        QTest::newRow("a unit alone") << yt << "%Fs" << QStringList{"time_Sec", "CH1_%Fs", "CH2_%Fs"};
        QTest::newRow("a separator in the unit")
            << yt << "CH1 (dB,u) / CH2 (dB,u)" << QStringList{"time_Sec", "\"CH1_dB", "u\"", "\"CH2_dB", "u\""};
    }
    void csvHeaders()
    {
        QFETCH(int, chart);
        QFETCH(QString, leftTitle);
        QFETCH(QStringList, header);
        TChartModel c;
        SetupChart(c, TChartKind(chart));
        // Every series gets two points, so each of them is shown and gets its column.
        for (int i = 0; i < c.SeriesCount(); ++i)
            fill(c.Series(i), {1, 2});
        c.LeftAxis().SetTitle(leftTitle);
        // With default roles the first column follows the chart kind: frequency_Hz for spectra,
        // time_Sec for the logger.
        QCOMPARE(
            ChartCsvText(c, TChartCsvRoles{}, QLocale::c()).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(',')),
            header);
    }

    // What was measured goes out, nothing else: a silent bin (minus infinity
    // dB) is an empty cell, never a stand-in number; nothing shown gives the
    // header alone.
    void csvSilentBinsAndNothingShown()
    {
        TChartModel c;
        SetupChart(c, TChartKind::ChartFFT);
        c.LeftAxis().SetTitle(QStringLiteral("CH1 dBV / CH2 dBV"));
        const double silent = kChartNoLevel;
        // An x step of 2.5 gives rows at 0 and 2.5.
        fill(c.Series(0), {silent, -42.5}, 0, 2.5);
        fill(c.Series(1), {-80, silent}, 0, 2.5);
        // Each kChartNoLevel cell is empty, while -80 and -42.5 are written as they are.
        QCOMPARE(ChartCsvText(c, TChartCsvRoles{}, QLocale::c()),
                 QStringLiteral("frequency_Hz,CH1_dBV,CH2_dBV\n0,,-80\n2.5,-42.5,\n"));
        c.Series(0).SetActive(false);
        c.Series(1).Clear();
        // CH1 inactive and CH2 empty leave no column, yet the text still carries the x column's
        // header.
        QVERIFY(ChartCsvColumns(c, TChartCsvRoles{}).isEmpty());
        QCOMPARE(ChartCsvText(c, TChartCsvRoles{}, QLocale::c()), QStringLiteral("frequency_Hz\n"));
    }

    void csvFileWrite()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TChartModel c;
        scopeChart(c, {1.5, 2.5}, {3}, {});
        // SaveChartCsvFile uses the default locale, so the file has semicolons and decimal commas;
        // the empty math trace gives no column.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QString name = dir.filePath(QStringLiteral("trace.csv"));
        SaveChartCsvFile(c, TChartCsvRoles{TChartCsvLayout::Scope, QStringLiteral("Math")}, name);
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // CH2 has one point, so the second row ends with an empty cell.
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("time_ms;CH1_%Fs;CH2_%Fs\n0;1,5;3\n0,125;2,5;\n"));

        // A folder that cannot be: an error, and no file.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        // A regular file named plain means plain/trace.csv cannot be created.
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString bad = dir.filePath(QStringLiteral("plain/trace.csv"));
        // The failure is reported as an EChartError exception.
        QVERIFY_THROWS_EXCEPTION(EChartError, SaveChartCsvFile(c, TChartCsvRoles{}, bad));
        QVERIFY(!QFile::exists(bad));
    }
};

// TestFilesLogic is declared in this .cpp with Q_OBJECT, so its moc output is included below.
DURADIR_TEST_MAIN(TestFilesLogic)
#include "tst_files_logic.moc"

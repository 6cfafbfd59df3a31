// The program's commands, run as a user runs them: without a display (no
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), with a settings folder of
// the test's own. measure's readings as the status bar prints them, a sweep
// through the simulator's device under test, a tone, bad options (exit 2,
// the option named) and a driver that is not there (exit 3).

#include "coretestmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Outcome of one run of the program: status stays -1 when the run timed out or ended abnormally,
// and out and err stay empty after a timeout.
struct Run {
    int status = -1;
    QByteArray out, err;
};

// Each test builds its own Program, so every run in that test shares one fresh settings folder and
// nothing leaks between tests; QTemporaryDir removes the folder when the Program goes out of
// scope.
class Program {
public:
    QTemporaryDir home;
    // Set from DURADIR_PROGRAM_FILE at build time; audioModuleBesideTheProgram points it at a copy
    // in another folder.
    QString file = QStringLiteral(DURADIR_PROGRAM_FILE);

    // Starts the program with the given arguments and blocks until it ends or timeoutMs passes (20
    // s by default), then returns the exit status and both output streams in full.
    Run operator()(const QStringList& arguments, int timeoutMs = 20000) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // Pointing the config home at home is how the program finds the settings written by the
        // tests, and it keeps the user's own settings out of every run.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        p.setProcessEnvironment(env);
        p.start(file, arguments);
        Run r;
        // On timeout the process is killed and waited for again so it is reaped, and r goes back
        // with status -1, which fails any test that expects 0, 2 or 3 instead of leaving it
        // hanging.
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // A crash reports -1 whatever exitCode holds, so a status of 0, 2 or 3 can only come from
        // a normal exit.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // The simulator's settings in the drivers' file beside the settings.
    void Simulator(const std::function<void(QSettings&)>& write) const
    {
        // The keys written by the callback land in the SignalSimulator group of
        // home/Duradir/drivers.ini; call this before running the program, since the program only
        // sees what is on disk.
        QSettings f(home.path() + QStringLiteral("/Duradir/drivers.ini"), QSettings::IniFormat);
        f.beginGroup(QStringLiteral("SignalSimulator"));
        write(f);
        f.endGroup();
        // Flushes to the file now, before the test starts the program that reads it.
        f.sync();
    }
};

// Formats with a fixed number of decimals, rounding as the status bar's text does. For example,
// 35.43 with 1 decimal gives "35.4". The tests compare these strings rather than using a
// tolerance.
QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // The simulator's default readings in valid JSON; rounded as the status
    // bar rounds them they read what it shows ("CH1 Urms(%Fs)=35.4 Up=50.1
    // f=1000Hz", CH2 17.8 and 25.1).
    void measureJson()
    {
        Program run;
        const Run r =
            run({QStringLiteral("measure"), QStringLiteral("--driver"), QStringLiteral("Signal Simulator"),
                 QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--format"), QStringLiteral("json")});
        QVERIFY2(r.status == 0, r.err.constData());
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonObject root = doc.object();
        QCOMPARE(root.value(QStringLiteral("driver")).toString(), QStringLiteral("Signal Simulator"));
        // Two seconds of running must yield at least five captures, so the means are averaged over
        // several captures.
        QVERIFY(root.value(QStringLiteral("captures")).toInt() >= 5);
        const QJsonArray channels = root.value(QStringLiteral("channels")).toArray();
        QCOMPARE(channels.size(), 2);
        auto mean = [&](int ch, const char* q) {
            return channels[ch].toObject().value(QLatin1String(q)).toObject().value(QStringLiteral("mean")).toDouble();
        };
        QCOMPARE(channels[0].toObject().value(QStringLiteral("unit")).toString(), QStringLiteral("%Fs"));
        // 35.36 %Fs in theory; a capture of broken periods reads a little
        // more, and the status bar 35.4 or 35.5 (as tst_scopeengine allows).
        QVERIFY2(QRegularExpression(QStringLiteral("^35\\.[45]$")).match(Fixed(mean(0, "urms"), 1)).hasMatch(),
                 qPrintable(QString::number(mean(0, "urms"))));
        // A peak of 50.1 %Fs against an rms of about 35.4 gives 50.1 / 35.4 ≈ 1.415, matching the
        // crest check below.
        QCOMPARE(Fixed(mean(0, "peak"), 1), QStringLiteral("50.1"));
        QCOMPARE(Fixed(mean(0, "frequency"), 0), QStringLiteral("1000"));
        QCOMPARE(Fixed(mean(1, "urms"), 1), QStringLiteral("17.8"));
        QCOMPARE(Fixed(mean(1, "peak"), 1), QStringLiteral("25.1"));
        // A sine's crest factor is √2 ≈ 1.4142; a tolerance of 0.01 leaves room for the broken
        // periods.
        QVERIFY(std::fabs(mean(0, "crest") - std::sqrt(2.0)) < 0.01);
        QVERIFY(mean(0, "thd_percent") < 0.01);
        const QJsonObject urms = channels[0].toObject().value(QStringLiteral("urms")).toObject();
        // The urms object also carries per-capture statistics: a spread under 0.1 shows the
        // captures agree, and min must not exceed max.
        QVERIFY(urms.value(QStringLiteral("spread")).toDouble() < 0.1);
        QVERIFY(urms.value(QStringLiteral("min")).toDouble() <= urms.value(QStringLiteral("max")).toDouble());
    }

    // --inputs picks the simulator's third and fourth inputs: the 100 Hz
    // square at -20 dBFS (peak 10 %Fs, crest factor 1) on CH1.
    void measureChosenInputs()
    {
        Program run;
        // There is no --format here, yet the output is parsed as JSON, so this run relies on JSON
        // being measure's default format.
        const Run r = run({QStringLiteral("measure"), QStringLiteral("--driver"), QStringLiteral("Signal Simulator"),
                           QStringLiteral("--inputs"), QStringLiteral("3,4"), QStringLiteral("--seconds"),
                           QStringLiteral("0.5")});
        QVERIFY2(r.status == 0, r.err.constData());
        const QJsonArray channels =
            QJsonDocument::fromJson(r.out).object().value(QStringLiteral("channels")).toArray();
        QCOMPARE(channels.size(), 2);
        auto mean = [&](int ch, const char* q) {
            return channels[ch].toObject().value(QLatin1String(q)).toObject().value(QStringLiteral("mean")).toDouble();
        };
        QCOMPARE(Fixed(mean(0, "frequency"), 0), QStringLiteral("100"));
        // -20 dBFS is 10^(-20/20) = 0.1 of full scale, so the peak reads 10.0 %Fs.
        QCOMPARE(Fixed(mean(0, "peak"), 1), QStringLiteral("10.0"));
        // A square's rms equals its peak, so its crest factor is 1; 0.02 allows for edges that
        // fall between samples.
        QVERIFY2(std::fabs(mean(0, "crest") - 1.0) < 0.02, qPrintable(QString::number(mean(0, "crest"))));
        // The channel's input name must mention the chosen input number 3.
        QVERIFY(channels[0].toObject().value(QStringLiteral("input")).toString().contains(QLatin1Char('3')));
        // The table of measurements: a square of 50 % duty, 20 %Fs from
        // peak to peak, over whole periods of 10 ms.
        auto table = [&](int ch, const char* q) {
            // Reads channels[ch].measurements.<q>, an object holding at least mean and unit.
            return channels[ch]
                .toObject()
                .value(QStringLiteral("measurements"))
                .toObject()
                .value(QLatin1String(q))
                .toObject();
        };
        QCOMPARE(Fixed(table(0, "duty_cycle").value(QStringLiteral("mean")).toDouble(), 0), QStringLiteral("50"));
        QCOMPARE(Fixed(table(0, "peak_to_peak").value(QStringLiteral("mean")).toDouble(), 1), QStringLiteral("20.0"));
        // The period is reported in seconds (checked by the unit below): 0.01 s × 1000 = 10 ms,
        // which formats as "10.00".
        QCOMPARE(Fixed(table(0, "period").value(QStringLiteral("mean")).toDouble() * 1000.0, 2),
                 QStringLiteral("10.00"));
        QCOMPARE(table(0, "period").value(QStringLiteral("unit")).toString(), QStringLiteral("s"));
    }

    // The settings file's driver, units and calibration: CH1 in mVac with
    // 200 mV at full scale reads twice the %Fs figure; --unit %Fs reads %Fs.
    // At "1ms/div", 48 kHz, a capture holds 85.3 periods: the status bar
    // reads 35.4 or 35.5 (tst_scopeengine), and so do the means.
    void settingsFileCalibration()
    {
        Program run;
        // No --driver is passed below, so the driver, scope settings and CH1 calibration all come
        // from this file, written with CRLF line ends.
        QDir().mkpath(run.home.path() + QStringLiteral("/Duradir"));
        QFile ini(run.home.path() + QStringLiteral("/Duradir/Duradir.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Audio]\r\nASIO Driver=Signal Simulator\r\nSR=1\r\n[Scope]\r\nTime=7\r\nUnit1=1\r\n"
                  "[Cal]\r\nCH1=200\r\n");
        ini.close();
        // Finds the CSV line that starts "CHn,urms," and splits it; field 2 is the unit and field
        // 3 the value. With no such line it returns an empty list, whose value() gives empty
        // strings, so the checks fail.
        auto urms = [](const Run& r, int ch) {
            const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
            for (const QString& line : lines)
                if (line.startsWith(QStringLiteral("CH%1,urms,").arg(ch)))
                    return line.split(QLatin1Char(','));
            return QStringList();
        };
        const Run calibrated = run({QStringLiteral("measure"), QStringLiteral("--seconds"), QStringLiteral("0.5"),
                                    QStringLiteral("--format"), QStringLiteral("csv")});
        QVERIFY2(calibrated.status == 0, calibrated.err.constData());
        QStringList ch1 = urms(calibrated, 1);
        QCOMPARE(ch1.value(2), QStringLiteral("mVac"));
        const QRegularExpression reading(QStringLiteral("^35\\.[45]$"));
        // 200 mV at full scale makes 1 %Fs worth 2 mV. For example, 35.36 %Fs reads 70.72 mVac,
        // and half of that rounds to "35.4".
        QVERIFY2(reading.match(Fixed(ch1.value(3).toDouble() / 2.0, 1)).hasMatch(), qPrintable(ch1.join(',')));
        // Only CH1 is given a unit and a calibration, so CH2 stays in %Fs.
        QCOMPARE(urms(calibrated, 2).value(2), QStringLiteral("%Fs"));
        const Run plain =
            run({QStringLiteral("measure"), QStringLiteral("--seconds"), QStringLiteral("0.5"),
                 QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--unit"), QStringLiteral("%Fs")});
        QVERIFY2(plain.status == 0, plain.err.constData());
        ch1 = urms(plain, 1);
        QCOMPARE(ch1.value(2), QStringLiteral("%Fs"));
        QVERIFY2(reading.match(Fixed(ch1.value(3).toDouble(), 1)).hasMatch(), qPrintable(ch1.join(',')));
    }

    // A sweep through a first-order low-pass at 1 kHz in CSV: every column,
    // -3.01 dB and -45 degrees at the corner.
    void sweepCsv()
    {
        Program run;
        // Both simulator inputs are switched off and the device under test becomes a first-order
        // low-pass with its corner at 1000 Hz, so the sweep measures only that device.
        run.Simulator([](QSettings& f) {
            f.setValue(QStringLiteral("Input1/Wave"), QStringLiteral("off"));
            f.setValue(QStringLiteral("Input2/Wave"), QStringLiteral("off"));
            f.setValue(QStringLiteral("Device/Filter"), QStringLiteral("lowpass"));
            f.setValue(QStringLiteral("Device/Corner"), 1000.0);
        });
        // From 100 Hz to 10 kHz at one point per decade gives 100, 1000 and 10000 Hz: three rows
        // plus the header, the four lines checked below. 10 kHz stays under 0.45 × 48000 = 21600
        // Hz.
        const Run r = run({QStringLiteral("sweep"), QStringLiteral("--driver"), QStringLiteral("Signal Simulator"),
                           QStringLiteral("--rate"), QStringLiteral("48000"), QStringLiteral("--from"),
                           QStringLiteral("100"), QStringLiteral("--to"), QStringLiteral("10000"),
                           QStringLiteral("--points-per-decade"), QStringLiteral("1"), QStringLiteral("--level"),
                           QStringLiteral("-10"), QStringLiteral("--format"), QStringLiteral("csv")});
        QVERIFY2(r.status == 0, r.err.constData());
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith(QStringLiteral("frequency_hz,gain_db,phase_deg,phase_unwrapped_deg,thd_db,")));
        const QStringList corner = lines[2].split(QLatin1Char(','));
        QCOMPARE(corner.size(), 10);
        // The second data row is the corner frequency itself.
        QCOMPARE(corner[0].toDouble(), 1000.0);
        // At the corner the gain is 20·log10(1/√2) = -3.0103 dB and the phase is -45 degrees.
        QVERIFY2(std::fabs(corner[1].toDouble() + 3.0103) < 0.05, qPrintable(lines[2]));
        QVERIFY2(std::fabs(corner[2].toDouble() + 45.0) < 0.5, qPrintable(lines[2]));
        // At 10 kHz, ten times the corner, the gain is -10·log10(1 + 10²) ≈ -20.04 dB, within 0.1
        // of -20.
        QVERIFY(std::fabs(lines[3].split(QLatin1Char(','))[1].toDouble() + 20.0) < 0.1);
    }

    // Plays a 440 Hz tone at -12 dBFS for 0.3 s through the simulator; its report goes to stderr,
    // which must name the frequency, and stdout is not checked.
    void generate()
    {
        Program run;
        const Run r = run({QStringLiteral("generate"), QStringLiteral("--driver"), QStringLiteral("Signal Simulator"),
                           QStringLiteral("--frequency"), QStringLiteral("440"), QStringLiteral("--level"),
                           QStringLiteral("-12"), QStringLiteral("--seconds"), QStringLiteral("0.3")});
        QVERIFY2(r.status == 0, r.err.constData());
        QVERIFY(r.err.contains("440 Hz"));
    }

    // A bad option: exit 2 and one line that names it.
    void badOptions_data()
    {
        // Each row gives the arguments and the text that the single error line must contain; for
        // an unknown option it is the bare name "bogus".
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown") << QStringList{QStringLiteral("measure"), QStringLiteral("--bogus")}
                                 << QStringLiteral("bogus");
        QTest::newRow("seconds") << QStringList{QStringLiteral("measure"), QStringLiteral("--seconds"),
                                                QStringLiteral("-1")}
                                 << QStringLiteral("--seconds");
        QTest::newRow("format") << QStringList{QStringLiteral("measure"), QStringLiteral("--format"),
                                               QStringLiteral("xml")}
                                << QStringLiteral("--format");
        QTest::newRow("timebase") << QStringList{QStringLiteral("measure"), QStringLiteral("--timebase"),
                                                 QStringLiteral("3ms/div")}
                                  << QStringLiteral("--timebase");
        QTest::newRow("driver") << QStringList{QStringLiteral("measure"), QStringLiteral("--driver"),
                                               QStringLiteral("No Such Card")}
                                << QStringLiteral("--driver");
        QTest::newRow("inputs unknown") << QStringList{QStringLiteral("measure"), QStringLiteral("--driver"),
                                                       QStringLiteral("Signal Simulator"), QStringLiteral("--inputs"),
                                                       QStringLiteral("9,1")}
                                        << QStringLiteral("--inputs");
        // --inputs takes a pair, as "3,4" does in measureChosenInputs; a single input is rejected.
        QTest::newRow("inputs one") << QStringList{QStringLiteral("measure"), QStringLiteral("--inputs"),
                                                   QStringLiteral("3")}
                                    << QStringLiteral("--inputs");
        QTest::newRow("rate") << QStringList{QStringLiteral("sweep"), QStringLiteral("--rate"), QStringLiteral("12345")}
                              << QStringLiteral("--rate");
        // Points per decade must be a whole number, so 2.5 is rejected.
        QTest::newRow("points") << QStringList{QStringLiteral("sweep"), QStringLiteral("--points-per-decade"),
                                               QStringLiteral("2.5")}
                                << QStringLiteral("--points-per-decade");
        QTest::newRow("to below from") << QStringList{
            QStringLiteral("sweep"), QStringLiteral("--from"), QStringLiteral("500"), QStringLiteral("--to"),
            QStringLiteral("400")} << QStringLiteral("--to");
        // 0.45 × 44100 = 19845 Hz, so a top frequency of 20000 Hz is over the limit.
        QTest::newRow("to above 0.45 fs")
            << QStringList{QStringLiteral("sweep"),  QStringLiteral("--driver"), QStringLiteral("Signal Simulator"),
                           QStringLiteral("--rate"), QStringLiteral("44100"),    QStringLiteral("--to"),
                           QStringLiteral("20000")}
            << QStringLiteral("--to");
        QTest::newRow("level") << QStringList{QStringLiteral("generate"), QStringLiteral("--level"),
                                              QStringLiteral("6")}
                               << QStringLiteral("--level");
        // A stray word after the command is an error that names the word itself.
        QTest::newRow("stray argument") << QStringList{QStringLiteral("generate"), QStringLiteral("loud")}
                                        << QStringLiteral("loud");
    }
    void badOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        Program run;
        const Run r = run(arguments);
        // Status 2 is for option errors, set apart from 3 for a missing device.
        QCOMPARE(r.status, 2);
        const QString err = QString::fromUtf8(r.err);
        // Exactly one newline means the error is a single line ending in a newline.
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY2(err.contains(named), qPrintable(err));
        // Nothing reaches stdout, so a bad option is rejected before any output is written.
        QVERIFY(r.out.isEmpty());
    }

    // The settings file's driver is not there: exit 3 with the cause.
    void missingDevice()
    {
        Program run;
        QDir().mkpath(run.home.path() + QStringLiteral("/Duradir"));
        QFile ini(run.home.path() + QStringLiteral("/Duradir/Duradir.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The settings file names a driver that is not available, and the command line gives no
        // --driver to override it.
        ini.write("[Audio]\r\nASIO Driver=Unplugged Card\r\n");
        ini.close();
        const Run r = run({QStringLiteral("measure"), QStringLiteral("--seconds"), QStringLiteral("0.2")});
        // Exit 3 marks a device that cannot be opened, as opposed to 2 for a bad option.
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains("Unplugged Card"), r.err.constData());
    }

    // The RtAudio drivers come from duradir-audio.so beside the program. A
    // program file without it still measures through the other drivers and
    // says why PulseAudio and ALSA are missing; beside it, nothing is said.
    void audioModuleBesideTheProgram()
    {
        const QStringList measure{QStringLiteral("measure"), QStringLiteral("--driver"),
                                  QStringLiteral("Signal Simulator"), QStringLiteral("--seconds"),
                                  QStringLiteral("0.3")};
        const QByteArray note("the PulseAudio and ALSA drivers are not available");
        Program run;
        // The first run uses the program where it was built, where the module sits beside it, and
        // must print no note.
        const Run beside = run(measure);
        QVERIFY2(beside.status == 0, beside.err.constData());
        QVERIFY2(!beside.err.contains(note), beside.err.constData());

        QTemporaryDir alone;
        // The copied program sits alone in a temporary folder, so duradir-audio.so is not beside
        // it.
        QVERIFY(QFile::copy(run.file, alone.filePath(QStringLiteral("duradir"))));
        run.file = alone.filePath(QStringLiteral("duradir"));
        const Run without = run(measure);
        QVERIFY2(without.status == 0, without.err.constData());
        // The note must give the reason and name the missing module file.
        QVERIFY2(without.err.contains(note), without.err.constData());
        QVERIFY2(without.err.contains("duradir-audio.so"), without.err.constData());
        // The simulator does not come from the module, so the measurement still succeeds and its
        // output names the driver.
        QVERIFY(without.out.contains("Signal Simulator"));
    }

    // --help lists the commands; each command lists its options.
    void help()
    {
        Program run;
        const Run top = run({QStringLiteral("--help")});
        QCOMPARE(top.status, 0);
        // The top-level help must list every command along with some of its options and the
        // accepted output formats.
        for (const char* c : {"measure", "sweep --from", "generate --frequency", "--format json|csv"})
            QVERIFY2(top.out.contains(c), c);
        const Run sweep = run({QStringLiteral("sweep"), QStringLiteral("--help")});
        QCOMPARE(sweep.status, 0);
        // Each command's own help must list its options.
        for (const char* o : {"--from", "--to", "--points-per-decade", "--level", "--reference", "--format"})
            QVERIFY2(sweep.out.contains(o), o);
    }
};

DURADIR_CORE_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"

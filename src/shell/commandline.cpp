/*
 * Runs the program without a window for the commands measure, sweep and generate. RunCommandLine
 * creates a QCoreApplication, routes SIGINT and SIGTERM to a flag, drops the command name from the
 * arguments and dispatches. Each command parses its options with TCommandParser and builds a
 * TCommandScope from the settings file and the options. It then starts the device, runs the event
 * loop until a polling QTimer or an engine signal ends it, stops the engine and prints JSON or CSV
 * to stdout. Option errors are thrown as TBadOption and device errors as TDeviceFailure;
 * RunCommandLine turns these into exit statuses, writing one line to stderr.
 */
#include "shell/commandline.h"

#include "acquisition/routing.h"
#include "acquisition/systemdrivers.h"
#include "analysis/sweepmath.h"
#include "core/fpu.h"
#include "modules/sweeprun.h"
#include "scope/scopeengine.h"
#include "scope/timebase.h"
#include "scope/units.h"
#include "shell/mainsettings.h"
#include "shell/settingsfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The first argument must match one of these exactly, case included.
const char* const Commands[] = {"measure", "sweep", "generate"};

// How long the device may give no capture before the command gives up.
constexpr int CaptureTimeoutMs = 5000;

// This is atomic because the signal handler writes it while the event loop's timers read it every
// 10 or 20 ms.
std::atomic<bool> g_interrupted{false};

// The handler only sets the flag; each command's timer notices it and ends the loop itself.
extern "C" void OnInterrupt(int)
{
    g_interrupted.store(true);
}

// The flush makes progress lines written with "\r" on stderr appear at once.
void Say(FILE* to, const QString& text)
{
    std::fputs(qPrintable(text), to);
    std::fflush(to);
}

// A bad option: one line naming it.
struct TBadOption {
    QString Text;
};

struct TCommonOptions {
    QString Driver;
    std::optional<double> Rate;
    bool Json = false;
    std::optional<int> Unit; // 0 "%Fs", 1 "mVac"
    // The inputs of CH1 and CH2, by number or name (--inputs A,B).
    std::optional<std::array<QString, 2>> Inputs;
};

// With a value name the option takes a value; without one it is a plain flag.
QCommandLineOption Option(const char* name, const char* help, const char* value = nullptr)
{
    return value ? QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value))
                 : QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help));
}

// Rejects text that is not a number, NaN, infinity, and values outside the closed range.
double NumberOption(const QCommandLineParser& p, const QString& name, double lowest, double highest)
{
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < lowest || v > highest)
        throw TBadOption{QStringLiteral("--%1: '%2' is not a number from %3 to %4")
                             .arg(name, p.value(name), QString::number(lowest), QString::number(highest))};
    return v;
}

// Text such as "3.5" fails toInt and is rejected like an out-of-range number.
int WholeOption(const QCommandLineParser& p, const QString& name, int lowest, int highest)
{
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < lowest || v > highest)
        throw TBadOption{QStringLiteral("--%1: '%2' is not a whole number from %3 to %4")
                             .arg(name, p.value(name))
                             .arg(lowest)
                             .arg(highest)};
    return v;
}

// The place of an option's value among its choices (any case).
int ChoiceOption(const QCommandLineParser& p, const QString& name, const QStringList& choices)
{
    // For example, "MVAC" against {"%Fs", "mVac"} returns 1. A miss names two choices as "neither
    // a nor b" and more as "none of a, b, c".
    const QString v = p.value(name);
    for (int i = 0; i < choices.size(); ++i)
        if (v.compare(choices[i], Qt::CaseInsensitive) == 0)
            return i;
    const QString expected = choices.size() == 2 ? QStringLiteral("neither %1 nor %2").arg(choices[0], choices[1])
                                                 : QStringLiteral("none of ") + choices.join(QStringLiteral(", "));
    throw TBadOption{QStringLiteral("--%1: '%2' is %3").arg(name, v, expected)};
}

// The parser of a command: its own options and the common ones.
class TCommandParser {
public:
    TCommandParser(const QString& command, const QString& description)
        : command_(command)
    {
        parser_.setApplicationDescription(description);
        // Help is registered by hand as -h and --help. The driver, rate and unit options are
        // common to every command.
        parser_.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                             QStringLiteral("Print these options and end.")));
        parser_.addOption(Option("driver", "The audio driver named <name> (default: the settings file's).", "name"));
        parser_.addOption(Option("rate", "The sample rate in Hz (default: the settings file's).", "hz"));
        parser_.addOption(Option("unit",
                                 "The unit of both channels: %Fs or mVac (default: the settings file's units and "
                                 "calibration).",
                                 "unit"));
    }
    void Add(const QCommandLineOption& o) { parser_.addOption(o); }
    void AddFormat()
    {
        parser_.addOption(Option("format", "The output: json or csv (default json).", "format"));
        // Parse reads --format only for commands that called this.
        hasFormat_ = true;
    }

    void AddInputs()
    {
        parser_.addOption(Option("inputs",
                                 "The device's inputs of CH1 and CH2, by number or name, as A,B (default: the "
                                 "settings file's choice for the driver, else inputs 1 and 2).",
                                 "a,b"));
        // Parse reads --inputs only for commands that called this.
        hasInputs_ = true;
    }

    // False when --help was asked for (the help printed).
    bool Parse(const QStringList& arguments, TCommonOptions& common)
    {
        // Qt's parse fails on unknown options or missing values, and its message is kept on one
        // line.
        if (!parser_.parse(arguments)) {
            QString text = parser_.errorText();
            throw TBadOption{text.replace(QLatin1Char('\n'), QLatin1Char(' '))};
        }
        if (parser_.isSet(QStringLiteral("help"))) {
            QString help = parser_.helpText();
            // Qt's first help line is the usage line naming the program; it is replaced so it
            // names the command instead.
            help.replace(0, help.indexOf(QLatin1Char('\n')),
                         QStringLiteral("Usage: duradir ") + command_ + QStringLiteral(" [options]"));
            Say(stdout, help);
            return false;
        }
        if (!parser_.positionalArguments().isEmpty())
            throw TBadOption{QStringLiteral("Unexpected argument: ") + parser_.positionalArguments().first()};
        common.Driver = parser_.value(QStringLiteral("driver"));
        if (parser_.isSet(QStringLiteral("rate")))
            common.Rate = NumberOption(parser_, QStringLiteral("rate"), 1000.0, 1.0e6);
        // The 1000 to 1e6 range alone would let through 50000, so the rate must also be one the
        // engine lists.
        if (common.Rate && TScopeEngine::RatePosition(*common.Rate) < 0)
            throw TBadOption{QStringLiteral("--rate: %1 Hz is none of 44100, 48000, 96000, 192000").arg(*common.Rate)};
        if (parser_.isSet(QStringLiteral("unit")))
            common.Unit = ChoiceOption(parser_, QStringLiteral("unit"), {"%Fs", "mVac"});
        if (hasInputs_ && parser_.isSet(QStringLiteral("inputs"))) {
            // "A,,B" splits into three parts and fails; whitespace around each name is trimmed.
            const QStringList parts = parser_.value(QStringLiteral("inputs")).split(QLatin1Char(','));
            if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
                throw TBadOption{QStringLiteral("--inputs: '%1' is not two inputs as A,B")
                                     .arg(parser_.value(QStringLiteral("inputs")))};
            common.Inputs = std::array<QString, 2>{parts[0].trimmed(), parts[1].trimmed()};
        }
        // JSON is the default; --format csv is the only way to turn it off.
        common.Json = true;
        if (hasFormat_ && parser_.isSet(QStringLiteral("format"))) {
            const QString f = parser_.value(QStringLiteral("format"));
            if (f == QLatin1String("csv"))
                common.Json = false;
            else if (f != QLatin1String("json"))
                throw TBadOption{QStringLiteral("--format: '%1' is neither json nor csv").arg(f)};
        }
        return true;
    }
    const QCommandLineParser& Parser() const { return parser_; }

private:
    QString command_;
    QCommandLineParser parser_;
    bool hasFormat_ = false;
    bool hasInputs_ = false;
};

// A device failure: exit 3 with its cause.
struct TDeviceFailure {
    QString Text;
};

// The scope engine on the settings file's driver, rate, timebase and
// calibration, with the options over them.
class TCommandScope {
public:
    TProgramState State;
    std::unique_ptr<TScopeEngine> Engine;
    QString DriverName;
    QStringList Notices;

    TCommandScope(const TCommonOptions& options, std::optional<int> timebase)
    {
        const QString settingsFile = CurrentSettingsFileName();
        const TSettingsValues stored = LoadSettingsValues(settingsFile);
        // The calibration is copied in before ApplyUnitScale, because a mVac scale reads
        // siKalmVMaxY.
        State.ChannelReadout[0].siKalmVMaxY = stored.siKalmVMaxYCH1;
        State.ChannelReadout[1].siKalmVMaxY = stored.siKalmVMaxYCH2;
        State.ChannelReadout[0].stKalmVWert = stored.stKalmVWertCH1;
        State.ChannelReadout[1].stKalmVWert = stored.stKalmVWertCH2;
        // A --unit applies to both channels; without it each channel keeps its stored unit.
        ApplyUnitScale(State.ChannelReadout[0], options.Unit.value_or(stored.iUnit1));
        ApplyUnitScale(State.ChannelReadout[1], options.Unit.value_or(stored.iUnit2));
        units_[0] = options.Unit.value_or(stored.iUnit1) == 1 ? QStringLiteral("mVac") : QStringLiteral("%Fs");
        units_[1] = options.Unit.value_or(stored.iUnit2) == 1 ? QStringLiteral("mVac") : QStringLiteral("%Fs");

        // Each driver is compared case-insensitively and without a break, so the last of several
        // equal matches wins.
        TDriverList drivers = CreateSystemDrivers(DriverSettingsFileName(settingsFile));
        QStringList names;
        for (const auto& d : drivers)
            names << d->Name();
        const QString wanted = options.Driver.isEmpty() ? stored.stAsioDriver : options.Driver;
        int index = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(wanted, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0) {
            const QString list = names.join(QStringLiteral(", "));
            QString reason = MissingDriverReason(wanted);
            if (!reason.isEmpty())
                reason.prepend(QStringLiteral(". "));
            // A driver named with --driver that is missing is a bad option (exit
            // CommandBadOption). A missing driver from the settings file is a device failure.
            if (!options.Driver.isEmpty())
                throw TBadOption{
                    QStringLiteral("--driver: no audio driver named \"%1\" (drivers: %2)%3").arg(wanted, list, reason)};
            throw TDeviceFailure{QStringLiteral("The settings file's audio driver \"%1\" is not there (drivers: %2); "
                                                "name one with --driver%3.")
                                     .arg(wanted, list, reason)};
        }
        // The engine takes the drivers, while names keeps their names for matching and messages.
        Engine = std::make_unique<TScopeEngine>(std::move(drivers), State);
        // Notices are collected from here on, so Start can report them when the device refuses.
        QObject::connect(Engine.get(), &TScopeEngine::Notify, Engine.get(),
                         [this](const Notice& n) { Notices << n.text.simplified(); });
        TScopeSettings s;
        // A stored rate index outside 0 to 3 falls back to 44100 Hz.
        s.SampleRate = options.Rate.value_or(stored.iSampleRate >= 0 && stored.iSampleRate < 4
                                                 ? TScopeEngine::SampleRates[stored.iSampleRate]
                                                 : 44100.0);
        s.Timebase.Position = timebase.value_or(std::clamp(stored.iTime, 0, TimebaseCount - 1));
        s.Refresh = TRefreshMode::Fast;
        // Routings are stored per driver name; an unknown name gives an empty routing.
        s.Routing = stored.Routings.value(names[index]);
        if (options.Inputs) {
            // Named inputs must be the device's: no silent fall-back here.
            const QStringList sources = Engine->asiohost->Driver(index)->InputSources();
            for (const QString& input : *options.Inputs)
                if (RoutePosition(sources, input) < 0)
                    throw TBadOption{QStringLiteral("--inputs: \"%1\" is no input of %2 (inputs: %3)")
                                         .arg(input, names[index], sources.join(QStringLiteral(", ")))};
            s.Routing.Inputs = *options.Inputs;
        }
        Engine->SetSettings(s);
        try {
            Engine->SelectDriver(index);
        } catch (const TASIOError& e) {
            throw TDeviceFailure{QString::fromLocal8Bit(e.what()).simplified()};
        }
        DriverName = names[index];
    }

    QString Unit(int ch) const { return units_[ch]; }

    // Starts streaming with the captures sized; raises TDeviceFailure.
    void Start()
    {
        bool started = false;
        try {
            // Start can fail by throwing or by returning false; both become TDeviceFailure.
            started = Engine->Start();
        } catch (const TASIOError& e) {
            throw TDeviceFailure{QString::fromLocal8Bit(e.what()).simplified()};
        }
        if (!started)
            throw TDeviceFailure{Notices.isEmpty() ? QStringLiteral("The device refused to start.")
                                                   : Notices.join(QLatin1Char(' '))};
        Engine->TimerParameterTimer();
        // The rate is read back from the device after starting, and the output reports it.
        rate_ = Engine->asiohost->SampleRate();
        // The names of the inputs CH1 and CH2 read (the first two unless
        // chosen).
        const QStringList sources = Engine->asiohost->InputSources();
        for (int ch = 0; ch < 2; ++ch) {
            const QString& chosen = Engine->Settings().Routing.Inputs[std::size_t(ch)];
            // An empty choice means input ch itself. A name not found falls back to printing the
            // chosen text as given.
            const int at = chosen.isEmpty() ? ch : RoutePosition(sources, chosen);
            inputs_[ch] = at >= 0 && at < sources.size() ? sources[at] : chosen;
        }
        // Connected only once streaming runs. It stores the cause and ends the loop with
        // CommandDeviceFailed, which RunLoop turns into a thrown failure.
        QObject::connect(Engine.get(), &TScopeEngine::DeviceLost, Engine.get(), [this](bool) {
            lost_ = Engine->asiohost->LastError();
            if (lost_.isEmpty())
                lost_ = QStringLiteral("The audio device was lost.");
            QCoreApplication::exit(CommandDeviceFailed);
        });
    }
    QString LostCause() const { return lost_; }
    // The rate and the input names the device ran with.
    double Rate() const { return rate_; }
    QString Input(int ch) const { return inputs_[ch]; }

private:
    QString units_[2];
    QString inputs_[2];
    double rate_ = 0;
    QString lost_;
};

// Runs the event loop until the command ends it; a device lost is a failure.
int RunLoop(TCommandScope& scope)
{
    // Only the DeviceLost handler in Start ends the loop with CommandDeviceFailed; the commands'
    // own exits use other statuses.
    const int status = QCoreApplication::exec();
    if (status == CommandDeviceFailed)
        throw TDeviceFailure{scope.LostCause()};
    return status;
}

// Mean, spread (standard deviation) and range of a reading over captures.
struct TStatistic {
    double Sum = 0, SumSquares = 0;
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();
    int Count = 0;
    // Non-finite values are skipped and not counted. For example, adding 1, 2 and 3 gives mean 2
    // and spread sqrt((14 - 12) / 2) = 1.
    void Add(double v)
    {
        if (!std::isfinite(v))
            return;
        Sum += v;
        SumSquares += v * v;
        Min = std::min(Min, v);
        Max = std::max(Max, v);
        ++Count;
    }
    double Mean() const { return Count ? Sum / Count : std::nan(""); }
    double Spread() const
    {
        // One value has spread 0 and none has NaN; the max with 0 keeps rounding from making the
        // variance negative.
        if (Count < 2)
            return Count ? 0.0 : std::nan("");
        const double m = Mean();
        return std::sqrt(std::max(0.0, (SumSquares - Count * m * m) / (Count - 1)));
    }
};

QJsonValue JsonNumber(double v)
{
    // JSON has no NaN or infinity, so those values become null.
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

QString CsvNumber(double v)
{
    // Non-finite values leave the CSV field empty; finite ones keep 10 significant digits.
    return std::isfinite(v) ? QString::number(v, 'g', 10) : QString();
}

// ------------------------------------------------------------------ measure

// The rows of the scope's table of measurements that measure prints, with
// their unit: "" the channel's unit, else the unit's text.
struct TTableQuantity {
    const char* Name;
    const char* Unit;
    // This pointer-to-member picks one optional reading from TMeasurements; an empty optional
    // means it was not measured and adds nothing.
    std::optional<double> TMeasurements::*Field;
};
const TTableQuantity TableQuantities[] = {
    {"urms_ac", "", &TMeasurements::UrmsAc},
    {"urms_acdc", "", &TMeasurements::UrmsAcDc},
    {"mean", "", &TMeasurements::Mean},
    {"peak_to_peak", "", &TMeasurements::PeakToPeak},
    {"max", "", &TMeasurements::Max},
    {"min", "", &TMeasurements::Min},
    {"period", "s", &TMeasurements::Period},
    {"duty_cycle", "%", &TMeasurements::DutyCycle},
    {"rise_time", "s", &TMeasurements::RiseTime},
    {"fall_time", "s", &TMeasurements::FallTime},
    {"urms_acdc_dbfs", "dBFS", &TMeasurements::UrmsAcDcDbfs},
    {"peak_dbfs", "dBFS", &TMeasurements::PeakDbfs},
    {"urms_acdc_dbu", "dBu", &TMeasurements::UrmsAcDcDbu},
    {"urms_acdc_dbv", "dBV", &TMeasurements::UrmsAcDcDbv},
};
// This count sizes Table, so row i of TableQuantities always has its statistic at Table[i].
constexpr std::size_t TableQuantityCount = std::size(TableQuantities);

struct TChannelStatistics {
    TStatistic Urms, Peak, Crest, Frequency, Thd;
    std::array<TStatistic, TableQuantityCount> Table;
};

QJsonObject StatisticJson(const TStatistic& q)
{
    QJsonObject v;
    v[QStringLiteral("mean")] = JsonNumber(q.Mean());
    v[QStringLiteral("spread")] = JsonNumber(q.Spread());
    // With no values, min and max stay at ±infinity, so they are reported as null.
    v[QStringLiteral("min")] = JsonNumber(q.Count ? q.Min : std::nan(""));
    v[QStringLiteral("max")] = JsonNumber(q.Count ? q.Max : std::nan(""));
    v[QStringLiteral("count")] = q.Count;
    return v;
}

QString StatisticCsv(int ch, const QString& name, const QString& unit, const TStatistic& q)
{
    // .arg(ch + 1) fills %1, the six strings fill %2 to %7, and the count fills %8.
    return QStringLiteral("CH%1,%2,%3,%4,%5,%6,%7,%8\n")
        .arg(ch + 1)
        .arg(name, unit, CsvNumber(q.Mean()), CsvNumber(q.Spread()), CsvNumber(q.Count ? q.Min : std::nan("")),
             CsvNumber(q.Count ? q.Max : std::nan("")))
        .arg(q.Count);
}

int Measure(const QStringList& arguments)
{
    TCommandParser p(QStringLiteral("measure"),
                     QStringLiteral("Reads per channel Urms, peak, crest factor, frequency and THD, as the scope's "
                                    "status bar shows them, and the scope's table of measurements, averaged over the "
                                    "captures of some seconds."));
    p.Add(Option("timebase", "The timebase, as the timebase box names it (e.g. 1ms/div; default: the settings file's).",
                 "timebase"));
    p.Add(Option("seconds", "How long to measure (default 1).", "s"));
    p.AddFormat();
    p.AddInputs();
    TCommonOptions common;
    if (!p.Parse(arguments, common))
        return CommandOk;
    const QCommandLineParser& parser = p.Parser();
    std::optional<int> timebase;
    if (parser.isSet(QStringLiteral("timebase"))) {
        const QString t = parser.value(QStringLiteral("timebase"));
        // The name matches either in full or without its last four characters, for example
        // "1ms/div" or "1ms".
        for (int i = 0; i < TimebaseCount; ++i)
            if (t.compare(QLatin1String(TimebaseItems[i]), Qt::CaseInsensitive) == 0
                || t.compare(QString::fromLatin1(TimebaseItems[i]).chopped(4), Qt::CaseInsensitive) == 0)
                timebase = i;
        if (!timebase)
            throw TBadOption{QStringLiteral("--timebase: '%1' is none of 5us/div ... 10ms/div").arg(t)};
    }
    const double seconds =
        parser.isSet(QStringLiteral("seconds")) ? NumberOption(parser, QStringLiteral("seconds"), 0.05, 86400.0) : 1.0;

    TCommandScope scope(common, timebase);
    std::array<TChannelStatistics, 2> stats;
    int captures = 0;
    // Connected before Start so that no frame is missed. captures counts frames, and the timer
    // below reads it.
    QObject::connect(scope.Engine.get(), &TScopeEngine::FrameReady, scope.Engine.get(), [&](TScopeFrame& frame) {
        ++captures;
        for (int ch = 0; ch < 2; ++ch) {
            const TmVCalData& r = frame.Readout[ch];
            TChannelStatistics& s = stats[ch];
            const TMeasurements& table = frame.Result.measurements[std::size_t(ch)];
            // The table's readings are gathered even when the channel has no signal; only the
            // status-bar readings below skip such frames.
            for (std::size_t i = 0; i < TableQuantityCount; ++i)
                if (const std::optional<double>& v = table.*TableQuantities[i].Field)
                    s.Table[i].Add(*v);
            // Urms -11: no signal on the channel.
            if (r.siRMS == -11.0f)
                continue;
            s.Urms.Add(r.siRMS);
            s.Peak.Add(r.siPeak);
            s.Crest.Add(r.siCrest);
            s.Frequency.Add(r.sifr);
            // THD is taken only when a positive finite frequency was found. It uses the engine's
            // raw capture, limited to the frame's length, over the span WholePeriodSpan returns,
            // and is skipped when that span is 0.
            if (std::isfinite(r.sifr) && r.sifr > 0) {
                const TFloatArray& v = scope.Engine->Capture.InputCapture[ch].ArrInputSingleChannel;
                const std::size_t length = std::min(frame.Result.length, v.size());
                const double rate = frame.Input.sampleRate;
                const std::size_t span = WholePeriodSpan(length, rate, r.sifr);
                if (span > 0)
                    s.Thd.Add(100.0 * MeasureDistortion(v.data(), span, rate, r.sifr).Thd);
            }
        }
    });
    scope.Start();
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        // The timer polls every 10 ms. When time runs out or an interrupt arrives, the exit is OK
        // only if at least one capture came; with no capture after CaptureTimeoutMs the loop also
        // ends with 1.
        if (g_interrupted.load() || clock.elapsed() >= qint64(seconds * 1000.0))
            QCoreApplication::exit(captures > 0 ? CommandOk : 1);
        else if (captures == 0 && clock.elapsed() > CaptureTimeoutMs)
            QCoreApplication::exit(1);
    });
    tick.start(10);
    // An interrupted run that has captures still prints its averages.
    if (RunLoop(scope) != CommandOk || captures == 0)
        throw TDeviceFailure{QStringLiteral("No capture came from the device.")};
    scope.Engine->Stop();

    const char* const names[] = {"urms", "peak", "crest", "frequency", "thd_percent"};
    // The order is urms, peak, crest, frequency and thd_percent, matching names and unitOf's index
    // q.
    auto quantities = [](const TChannelStatistics& s) {
        return std::array<const TStatistic*, 5>{&s.Urms, &s.Peak, &s.Crest, &s.Frequency, &s.Thd};
    };
    auto unitOf = [&](int q, int ch) {
        // Urms and peak take the channel's unit, crest has none, frequency is in Hz and THD in %.
        return q <= 1 ? scope.Unit(ch) : q == 3 ? QStringLiteral("Hz") : q == 4 ? QStringLiteral("%") : QString();
    };
    auto tableUnit = [&](std::size_t i, int ch) {
        // An empty Unit in the table stands for the channel's own unit.
        return *TableQuantities[i].Unit ? QString::fromLatin1(TableQuantities[i].Unit) : scope.Unit(ch);
    };
    // The status bar's readings, then the scope's table of measurements
    // ("measurements" per channel in JSON, further rows in CSV).
    if (common.Json) {
        QJsonObject root;
        root[QStringLiteral("driver")] = scope.DriverName;
        root[QStringLiteral("sampleRate")] = scope.Rate();
        root[QStringLiteral("timebase")] =
            QString::fromLatin1(TimebaseItems[scope.Engine->Settings().Timebase.Position]);
        root[QStringLiteral("seconds")] = seconds;
        root[QStringLiteral("captures")] = captures;
        QJsonArray channels;
        for (int ch = 0; ch < 2; ++ch) {
            QJsonObject c;
            c[QStringLiteral("channel")] = QStringLiteral("CH%1").arg(ch + 1);
            c[QStringLiteral("input")] = scope.Input(ch);
            c[QStringLiteral("unit")] = scope.Unit(ch);
            const auto q = quantities(stats[ch]);
            for (int i = 0; i < 5; ++i)
                c[QString::fromLatin1(names[i])] = StatisticJson(*q[i]);
            QJsonObject table;
            for (std::size_t i = 0; i < TableQuantityCount; ++i) {
                QJsonObject v = StatisticJson(stats[ch].Table[i]);
                v[QStringLiteral("unit")] = tableUnit(i, ch);
                table[QString::fromLatin1(TableQuantities[i].Name)] = v;
            }
            c[QStringLiteral("measurements")] = table;
            channels.append(c);
        }
        root[QStringLiteral("channels")] = channels;
        Say(stdout, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    } else {
        // These columns match the fields StatisticCsv writes for each row.
        QString out = QStringLiteral("channel,quantity,unit,mean,spread,min,max,count\n");
        for (int ch = 0; ch < 2; ++ch) {
            const auto q = quantities(stats[ch]);
            for (int i = 0; i < 5; ++i)
                out += StatisticCsv(ch, QString::fromLatin1(names[i]), unitOf(i, ch), *q[i]);
            for (std::size_t i = 0; i < TableQuantityCount; ++i)
                out += StatisticCsv(ch, QString::fromLatin1(TableQuantities[i].Name), tableUnit(i, ch),
                                    stats[ch].Table[i]);
        }
        Say(stdout, out);
    }
    return CommandOk;
}

// -------------------------------------------------------------------- sweep

int Sweep(const QStringList& arguments)
{
    TCommandParser p(QStringLiteral("sweep"),
                     QStringLiteral("Plays a stepped logarithmic sine and prints per frequency gain, phase, THD and "
                                    "THD+N of the measured channel against the reference."));
    p.Add(Option("from", "Start frequency in Hz (default 20).", "hz"));
    p.Add(Option("to", "Stop frequency in Hz (default 20000, at most 0.45 x the sample rate).", "hz"));
    p.Add(Option("points-per-decade", "Frequencies per decade (default 12).", "n"));
    p.Add(Option("level", "The tone's level in dB on the generator's scale, -60 to 0 (default -20).", "db"));
    p.Add(Option("settle", "Seconds thrown away after each new frequency (default: automatic).", "s"));
    p.Add(Option("reference", "The reference: ch1 (the device's input), ch2 or output (default ch1).", "ref"));
    p.Add(Option("measured", "The measured channel: ch1 or ch2 (default ch2).", "ch"));
    p.AddFormat();
    p.AddInputs();
    TCommonOptions common;
    if (!p.Parse(arguments, common))
        return CommandOk;
    const QCommandLineParser& parser = p.Parser();
    TSweepPlan plan;
    // Measured is a zero-based channel, so 1 is CH2.
    plan.LevelDb = -20;
    plan.Reference = TSweepReference::Channel1;
    plan.Measured = 1;
    if (parser.isSet(QStringLiteral("from")))
        plan.From = NumberOption(parser, QStringLiteral("from"), SweepLowestFrequency, 1.0e6);
    if (parser.isSet(QStringLiteral("to")))
        plan.To = NumberOption(parser, QStringLiteral("to"), SweepLowestFrequency, 1.0e6);
    if (parser.isSet(QStringLiteral("points-per-decade")))
        plan.PointsPerDecade = WholeOption(parser, QStringLiteral("points-per-decade"), 1, SweepPointsPerDecadeMaximum);
    if (parser.isSet(QStringLiteral("level")))
        plan.LevelDb = WholeOption(parser, QStringLiteral("level"), SweepLevelMinimum, SweepLevelMaximum);
    if (parser.isSet(QStringLiteral("settle")))
        plan.SettleSeconds = NumberOption(parser, QStringLiteral("settle"), 0.0, 60.0);
    if (parser.isSet(QStringLiteral("reference"))) {
        constexpr std::array references{TSweepReference::Channel1, TSweepReference::Channel2, TSweepReference::Output};
        plan.Reference =
            references[std::size_t(ChoiceOption(parser, QStringLiteral("reference"), {"ch1", "ch2", "output"}))];
    }
    if (parser.isSet(QStringLiteral("measured")))
        plan.Measured = ChoiceOption(parser, QStringLiteral("measured"), {"ch1", "ch2"});
    // Unset ends keep TSweepPlan's defaults, and both ends are compared after the options are
    // read.
    if (plan.To <= plan.From)
        throw TBadOption{QStringLiteral("--to: %1 Hz lies not above --from %2 Hz").arg(plan.To).arg(plan.From)};
    if (plan.Reference != TSweepReference::Output && int(plan.Reference) == plan.Measured)
        throw TBadOption{QStringLiteral("--measured: the same channel as --reference")};

    TCommandScope scope(common, std::nullopt);
    TSweepRunner runner(scope.Engine->Capture, scope.State);
    TScopeEngine* e = scope.Engine.get();
    // The lambdas hold the raw engine pointer, which stays valid because scope outlives the
    // runner's loop below.
    runner.ScopeRunning = [e] { return e->Running(); };
    runner.SampleRate = [e] { return e->asiohost->SampleRate(); };
    runner.BufferSize = [e] { return e->asiohost->BufferSize(); };
    runner.HoldCaptureCycle = [e](bool hold) { e->HoldCaptureCycle(hold); };
    // The runner is added as a frame sink before Start, so it sees every frame.
    scope.Engine->AddFrameSink(&runner);
    scope.Start();
    // The range against the rate the device really runs at.
    if (plan.To > SweepHighestFraction * scope.Rate())
        throw TBadOption{QStringLiteral("--to: %1 Hz lies above 0.45 x the sample rate (%2 Hz)")
                             .arg(plan.To)
                             .arg(SweepHighestFraction * scope.Rate())};
    // The limits against the sample rate can be checked only after Start, once the device's actual
    // rate is known.
    if (plan.From > SweepHighestFraction * scope.Rate())
        throw TBadOption{QStringLiteral("--from: %1 Hz lies above 0.45 x the sample rate").arg(plan.From)};
    QString error;
    if (!runner.Start(plan, error))
        throw TDeviceFailure{error};
    QElapsedTimer sinceCapture;
    sinceCapture.start();
    // Each measured point restarts the watchdog clock, so a long sweep does not time out while it
    // keeps producing points.
    QObject::connect(&runner, &TSweepRunner::PointMeasured, &runner, [&] { sinceCapture.start(); });
    QObject::connect(&runner, &TSweepRunner::Progress, &runner, [&](int index, int count, double f) {
        // The "\r" rewrites one progress line on stderr, and the "\n" after the loop ends it.
        Say(stderr, QStringLiteral("\r%1/%2  %3 Hz   ").arg(index + 1).arg(count).arg(f, 0, 'f', 1));
    });
    QObject::connect(&runner, &TSweepRunner::Finished, &runner,
                     [](bool completed) { QCoreApplication::exit(completed ? CommandOk : 1); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        // An interrupt asks the runner to cancel instead of ending the loop, so the points
        // measured so far are still printed. Nine seconds (CaptureTimeoutMs + 4000) without a
        // point ends with status 4.
        if (g_interrupted.load())
            runner.Cancel();
        else if (sinceCapture.elapsed() > CaptureTimeoutMs + 4000)
            QCoreApplication::exit(4);
    });
    tick.start(20);
    const int status = RunLoop(scope);
    Say(stderr, QStringLiteral("\n"));
    if (status == 4)
        throw TDeviceFailure{
            QStringLiteral("No capture came from the device for %1 s.").arg(CaptureTimeoutMs / 1000 + 4)};
    scope.Engine->Stop();
    if (common.Json) {
        QJsonObject root;
        root[QStringLiteral("driver")] = scope.DriverName;
        root[QStringLiteral("sampleRate")] = scope.Rate();
        root[QStringLiteral("level")] = plan.LevelDb;
        const char* const refs[] = {"CH1", "CH2", "output"};
        // int(plan.Reference) indexes refs in the order ch1, ch2, output.
        root[QStringLiteral("reference")] = QString::fromLatin1(refs[int(plan.Reference)]);
        root[QStringLiteral("measured")] = QStringLiteral("CH%1").arg(plan.Measured + 1);
        root[QStringLiteral("completed")] = status == CommandOk;
        QJsonArray rows;
        for (const TSweepPoint& pt : runner.Points()) {
            QJsonObject r;
            r[QStringLiteral("frequency_hz")] = pt.Frequency;
            r[QStringLiteral("gain_db")] = JsonNumber(pt.GainDb);
            r[QStringLiteral("phase_deg")] = JsonNumber(pt.PhaseDeg);
            r[QStringLiteral("phase_unwrapped_deg")] = JsonNumber(pt.PhaseUnwrapped);
            r[QStringLiteral("thd_db")] = JsonNumber(pt.ThdDb);
            r[QStringLiteral("thd_percent")] = JsonNumber(pt.ThdPercent);
            r[QStringLiteral("thdn_db")] = JsonNumber(pt.ThdNDb);
            r[QStringLiteral("thdn_percent")] = JsonNumber(pt.ThdNPercent);
            r[QStringLiteral("reference_level_fs")] = JsonNumber(pt.ReferenceLevel);
            r[QStringLiteral("measured_level_fs")] = JsonNumber(pt.MeasuredLevel);
            rows.append(r);
        }
        root[QStringLiteral("points")] = rows;
        Say(stdout, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    } else {
        Say(stdout, SweepCsv(runner.Points()));
    }
    // Interrupted: what was measured is printed, and the status says it is
    // not all.
    return status == CommandOk ? CommandOk : 130;
}

// ----------------------------------------------------------------- generate

int Generate(const QStringList& arguments)
{
    TCommandParser p(QStringLiteral("generate"), QStringLiteral("Plays a sine on every output of the device."));
    p.Add(Option("frequency", "The frequency in Hz (default: the settings file's generator frequency).", "hz"));
    p.Add(Option("level", "The level in dB on the generator's scale, -60 to 0 (default: the settings file's).", "db"));
    p.Add(Option("seconds", "How long to play (default: until interrupted).", "s"));
    TCommonOptions common;
    if (!p.Parse(arguments, common))
        return CommandOk;
    const QCommandLineParser& parser = p.Parser();
    const TSettingsValues stored = LoadSettingsValues(CurrentSettingsFileName());
    // Text that is not a number reads as 0 and is then replaced by 1000 Hz.
    double frequency = stored.GeneratorFrequencyText.toDouble();
    if (parser.isSet(QStringLiteral("frequency")))
        frequency = NumberOption(parser, QStringLiteral("frequency"), 1.0, 96000.0);
    if (!(frequency >= 1.0))
        frequency = 1000.0;
    // A stored level outside the option's range is clamped into it.
    int level = std::clamp(stored.GeneratorLevel, SweepLevelMinimum, SweepLevelMaximum);
    if (parser.isSet(QStringLiteral("level")))
        level = WholeOption(parser, QStringLiteral("level"), SweepLevelMinimum, SweepLevelMaximum);
    const double seconds = parser.isSet(QStringLiteral("seconds"))
                               ? NumberOption(parser, QStringLiteral("seconds"), 0.01, 1.0e7)
                               : std::numeric_limits<double>::infinity();

    TCommandScope scope(common, std::nullopt);
    scope.Engine->Generator.ButtonDown = [] { return true; };
    scope.Start();
    // The 96000 Hz option limit is wider than many rates allow, so half the actual rate is checked
    // after Start.
    if (frequency >= scope.Rate() / 2.0)
        throw TBadOption{QStringLiteral("--frequency: %1 Hz lies at or above half the sample rate").arg(frequency)};
    TCaptureCycle& c = scope.Engine->Capture;
    c.FSine.SetFrequency(float(frequency));
    c.GeneratorGain.store(GeneratorGainFor(level));
    // The generator is switched on only after its frequency and gain are set.
    c.GeneratorOn.store(true);
    Say(stderr, QStringLiteral("Playing %1 Hz at %2 dB on %3\n").arg(frequency).arg(level).arg(scope.DriverName));
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        if (g_interrupted.load() || clock.elapsed() >= seconds * 1000.0)
            QCoreApplication::exit(CommandOk);
    });
    tick.start(10);
    // The status is not needed, but RunLoop still throws if the device was lost.
    RunLoop(scope);
    scope.Engine->Stop();
    return CommandOk;
}

} // namespace

bool IsCommandLineCommand(int argc, char** argv)
{
    // Without a first argument there is no command.
    if (argc < 2 || !argv[1])
        return false;
    for (const char* c : Commands)
        if (std::strcmp(argv[1], c) == 0)
            return true;
    return false;
}

QString CommandLineHelpSummary()
{
    return QStringLiteral(
        "\nCommands (no window, no display needed; \"duradir COMMAND --help\" lists each one's options):\n"
        "  measure [--driver NAME] [--rate R] [--timebase T] [--seconds S] [--format json|csv]\n"
        "      Urms, peak, crest factor, frequency and THD per channel, averaged over S seconds.\n"
        "  sweep --from F1 --to F2 --points-per-decade N --level L [--format json|csv]\n"
        "      Gain, phase, THD and THD+N against frequency.\n"
        "  generate --frequency F --level L [--seconds S]\n"
        "      Plays a tone.\n"
        "Exit status: 0 success, 2 a bad option, 3 the device failed.\n");
}

int RunCommandLine(int argc, char** argv)
{
    MaskFloatingPointExceptions();
    QCoreApplication::setApplicationName(QStringLiteral("Duradir"));
    // A QCoreApplication needs no display, unlike the window program.
    QCoreApplication app(argc, argv);
    // The handlers are installed after the application exists, since only its event loop's timers
    // act on the flag.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    // The parser reads the command's options as if the command were the
    // program.
    arguments.removeAt(1);
    try {
        if (command == QLatin1String("measure"))
            return Measure(arguments);
        if (command == QLatin1String("sweep"))
            return Sweep(arguments);
        // Any name other than measure or sweep runs generate.
        return Generate(arguments);
    } catch (const TBadOption& bad) {
        // Each error is written to stderr as one line naming the command.
        Say(stderr, QStringLiteral("duradir %1: %2\n").arg(command, bad.Text));
        return CommandBadOption;
    } catch (const TDeviceFailure& failure) {
        Say(stderr, QStringLiteral("duradir %1: device failure: %2\n").arg(command, failure.Text));
        return CommandDeviceFailed;
    }
}

#pragma once
// The yt logger's work apart from any widget: one logging tick from the
// readout records, the value axis's title, and the log as CSV text, both
// the journal that is written tick by tick while logging runs (so a crash
// or a power cut loses nothing already logged) and the export of what the
// chart holds.
//
// CSV: a header line "seconds,mode,CH1,CH2", then one line per tick:
// elapsed seconds, "Urms" or "Freq", the CH1 and CH2 values; a channel
// without a point at that tick leaves its field empty. Numbers are written
// with a decimal point, in the fewest digits that read back to the same
// value. The journal adds a fifth column, "time": the wall-clock time of the
// tick (ISO 8601, local time with its offset from UTC), so that a journal
// found after a crash tells when each value was logged.

#include "core/programstate.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <limits>

class TChartSeries;

enum class TYtMode : std::uint8_t { Urms, Freq };

inline constexpr int YtClockMinimum = 1; // seconds
inline constexpr int YtClockMaximum = 120;

// The value a channel's readout gives in a mode: Urms as it stands, the
// frequency rounded to whole hertz, halves to even. NaN when there is none
// to plot (the readout is not a finite number: no frequency was found).
double YtReading(TYtMode mode, const TmVCalData& readout);

struct TYtTick {
    int x = 0;
    // NaN where the channel adds no point (off, or no reading).
    std::array<double, 2> value = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    bool HasPoint(int channel) const { return value[std::size_t(channel)] == value[std::size_t(channel)]; }
};

// One logging tick: the elapsed time goes on by the clock setting (not by
// the time that really passed) and is the x of the tick's points; each
// channel that is on adds its reading.
TYtTick YtTick(int& elapsedSeconds, int clockSeconds, TYtMode mode, std::array<bool, 2> channelOn,
               const std::array<TmVCalData, 2>& readout);

// The value axis's title: "Freq(Hz)" followed by " CH1", " CH2" or
// " CH1 / CH2" as the channels are on; in the Urms mode the channels' own
// titles, joined by " / " when both are on, empty with neither.
QString YtAxisTitle(TYtMode mode, bool ch1On, bool ch2On, const QString& ch1Title, const QString& ch2Title);

const char* YtModeName(TYtMode mode);
QByteArray YtCsvHeader();
QByteArray YtCsvLine(double seconds, TYtMode mode, const std::array<double, 2>& values);
// The journal's header and lines: the export's columns and the wall-clock
// time in its own offset ("2024-05-01T14:03:22+02:00"; "Z" at UTC).
QByteArray YtJournalHeader();
QByteArray YtJournalLine(double seconds, TYtMode mode, const std::array<double, 2>& values, const QDateTime& wallClock);
QByteArray YtWallClockText(const QDateTime& wallClock);
// The whole log the two series hold, one line per time that either has a
// point at, in the order of time.
QByteArray YtCsvFromSeries(TYtMode mode, const TChartSeries& ch1, const TChartSeries& ch2);
// Writes text to fileName in full or not at all (an older file stays as it
// was on failure). Raises std::runtime_error naming the file and the cause.
void WriteTextFile(const QString& fileName, const QByteArray& text);

// The journal: the log's CSV lines appended to a file as they come, each
// written, flushed and synced to the disk before the tick ends. A journal
// starts afresh at the first Resume after the program's start or after
// StartAfresh; otherwise Resume continues the journal as it stands. A
// failure never stops the logging: the calls return false and the failure
// is noticed once per journal.
//
// What becomes of the journal before: while a journal is open for logging a
// marker file (RunningMarkerPath) lies beside it, removed when the user
// stops (Pause, StartAfresh). A journal whose marker is still there ended
// without that stop (a crash, a kill, a power cut, the program ended while
// it logged): it is kept under a name with the time of its last line
// (KeptPath), the newest KeptLimit of them. A journal that was stopped is
// kept under PreviousPath until the next one replaces it. A journal without
// a single point is never kept: it would push out one with points.
class TYtJournal {
public:
    // Duradir/yt-journal.csv in the user's configuration folder
    // ($XDG_CONFIG_HOME, by default ~/.config).
    static QString DefaultPath();
    // Where a stopped journal is kept: yt-journal-previous.csv beside it.
    static QString PreviousPath(const QString& path);
    // The marker of a journal being logged: yt-journal.running beside it.
    static QString RunningMarkerPath(const QString& path);
    // Where a journal that ended without a stop is kept:
    // yt-journal-20240501-140322.csv beside it (the time in local time; a
    // second journal of the same second gets "-2" and so on).
    static QString KeptPath(const QString& path, const QDateTime& lastLine, int counter = 1);
    static constexpr int KeptLimit = 10;
    // The kept journals beside path, oldest first.
    static QStringList KeptJournals(const QString& path);
    // Whether a journal file holds at least one point (a line with a value).
    static bool HasPoints(const QString& fileName);
    // At the program's start: a journal at path that ended without a stop
    // is kept (when it holds a point) and the older kept ones beyond the
    // limit removed. Returns the file it was kept as, or an empty text.
    static QString KeepUnfinished(const QString& path);

    TYtJournal() = default;
    TYtJournal(const TYtJournal&) = delete;
    TYtJournal& operator=(const TYtJournal&) = delete;

    // Empty: no journal is written. Closes an open journal.
    void SetPath(const QString& path);
    const QString& Path() const { return path_; }

    // The next Resume starts a new journal.
    void StartAfresh();
    // Logging starts: begins a new journal when one is due, else opens the
    // current one for appending.
    bool Resume();
    // Logging stops: closes the file (everything is on the disk already).
    void Pause();
    // Appends one line (opening the journal when it is not open).
    bool Append(const QByteArray& line);

    bool IsOpen() const { return file_.isOpen(); }
    // The last failure's text.
    const QString& ErrorString() const { return error_; }
    // True once after a failure of the current journal: when the user should
    // be told (not again at every tick).
    bool TakeFailureNotice();

private:
    bool begin();
    bool open();
    bool fail(const QString& text);
    void clearRunning();

    QString path_;
    QFile file_;
    bool freshDue_ = true;
    bool marked_ = false; // this journal's running marker is on the disk
    bool failed_ = false;
    bool noticed_ = false;
    QString error_;
};

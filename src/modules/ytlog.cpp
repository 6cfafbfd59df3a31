#include "ytlog.h"

#include "chart/chartmodel.h"
#include "core/fileaccess.h"
#include "core/rounding.h"
#include "core/uitext.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

double YtReading(TYtMode mode, const TmVCalData& readout)
{
    const double v = mode == TYtMode::Urms ? double(readout.siRMS) : RoundHalfEvenF(double(readout.sifr));
    return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

TYtTick YtTick(int& elapsedSeconds, int clockSeconds, TYtMode mode, std::array<bool, 2> channelOn,
               const std::array<TmVCalData, 2>& readout)
{
    elapsedSeconds += clockSeconds;
    TYtTick tick;
    tick.x = elapsedSeconds;
    for (std::size_t ch = 0; ch < 2; ++ch)
        if (channelOn[ch])
            tick.value[ch] = YtReading(mode, readout[ch]);
    return tick;
}

QString YtAxisTitle(TYtMode mode, bool ch1On, bool ch2On, const QString& ch1Title, const QString& ch2Title)
{
    QString title;
    if (mode == TYtMode::Freq) {
        // "Freq(Hz) CH1 / CH2" with both: one blank on each side of the bar.
        title = QStringLiteral("Freq(Hz)");
        if (ch1On)
            title += QStringLiteral(" CH1");
        if (ch1On && ch2On)
            title += QStringLiteral(" /");
        if (ch2On)
            title += QStringLiteral(" CH2");
        return title;
    }
    if (ch1On)
        title += ch1Title;
    if (ch1On && ch2On)
        title += QStringLiteral(" / ");
    if (ch2On)
        title += ch2Title;
    return title;
}

const char* YtModeName(TYtMode mode)
{
    return mode == TYtMode::Freq ? "Freq" : "Urms";
}

namespace {

// The fewest digits that read back to the same value: as a 32-bit float
// where the value is one (every logged reading is), else as a double.
void appendNumber(QByteArray& out, double v)
{
    char text[40];
    std::to_chars_result r;
    const float f = float(v);
    if (double(f) == v)
        r = std::to_chars(text, text + sizeof text, f);
    else
        r = std::to_chars(text, text + sizeof text, v);
    out.append(text, int(r.ptr - text));
}

} // namespace

QByteArray YtCsvHeader()
{
    return QByteArrayLiteral("seconds,mode,CH1,CH2\n");
}

QByteArray YtCsvLine(double seconds, TYtMode mode, const std::array<double, 2>& values)
{
    QByteArray line;
    line.reserve(48);
    appendNumber(line, seconds);
    line.append(',');
    line.append(YtModeName(mode));
    for (const double v : values) {
        line.append(',');
        if (std::isfinite(v))
            appendNumber(line, v);
    }
    line.append('\n');
    return line;
}

QByteArray YtJournalHeader()
{
    return QByteArrayLiteral("seconds,mode,CH1,CH2,time\n");
}

QByteArray YtWallClockText(const QDateTime& wallClock)
{
    // The time as the clock gave it (local time), its offset from UTC
    // written out: a reader sees the clock the user saw and can still place
    // it in UTC.
    return wallClock.toOffsetFromUtc(wallClock.offsetFromUtc()).toString(Qt::ISODate).toLatin1();
}

QByteArray YtJournalLine(double seconds, TYtMode mode, const std::array<double, 2>& values, const QDateTime& wallClock)
{
    QByteArray line = YtCsvLine(seconds, mode, values);
    line.chop(1);
    line.append(',');
    line.append(YtWallClockText(wallClock));
    line.append('\n');
    return line;
}

QByteArray YtCsvFromSeries(TYtMode mode, const TChartSeries& ch1, const TChartSeries& ch2)
{
    struct Entry {
        double x;
        int channel;
        double y;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(ch1.Count()) + std::size_t(ch2.Count()));
    const TChartSeries* series[2] = {&ch1, &ch2};
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < series[ch]->Count(); ++i)
            entries.push_back({series[ch]->XValue(i), ch, series[ch]->YValue(i)});
    // Points of both series in the order of time (a stable sort keeps a
    // series' own order at equal times); times that cannot be placed last.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const bool aOk = std::isfinite(a.x), bOk = std::isfinite(b.x);
        if (aOk != bOk)
            return aOk;
        return aOk && a.x < b.x;
    });
    QByteArray text = YtCsvHeader();
    text.reserve(text.size() + qsizetype(entries.size()) * 24);
    std::size_t i = 0;
    while (i < entries.size()) {
        std::array<double, 2> values = {std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::quiet_NaN()};
        const double x = entries[i].x;
        // One line per time and channel pair: a second point of the same
        // channel at the same time starts a line of its own.
        while (i < entries.size() && (entries[i].x == x || (std::isnan(x) && std::isnan(entries[i].x)))
               && std::isnan(values[std::size_t(entries[i].channel)])) {
            values[std::size_t(entries[i].channel)] = entries[i].y;
            ++i;
        }
        text += YtCsvLine(x, mode, values);
    }
    return text;
}

void WriteTextFile(const QString& fileName, const QByteArray& text)
{
    const QString why = WriteWholeFile(fileName, text);
    if (!why.isEmpty())
        throw std::runtime_error(
            GetUIText(QStringLiteral("Cannot write %1: %2"), 410).arg(QDir::toNativeSeparators(fileName), why).toStdString());
}

QString TYtJournal::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Duradir/yt-journal.csv");
}

QString TYtJournal::PreviousPath(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-previous")
                               + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
}

QString TYtJournal::RunningMarkerPath(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".running"));
}

QString TYtJournal::KeptPath(const QString& path, const QDateTime& lastLine, int counter)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString name =
        info.completeBaseName() + QLatin1Char('-') + lastLine.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (counter > 1)
        name += QLatin1Char('-') + QString::number(counter);
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return info.dir().filePath(name);
}

QStringList TYtJournal::KeptJournals(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QRegularExpression pattern(
        QStringLiteral("^%1-(\\d{8}-\\d{6})(?:-(\\d+))?%2$")
            .arg(QRegularExpression::escape(info.completeBaseName()),
                 suffix.isEmpty() ? QString() : QRegularExpression::escape(QLatin1Char('.') + suffix)));
    struct Entry {
        QString time;
        long long counter;
        QString name;
    };
    std::vector<Entry> entries;
    const QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch())
            entries.push_back({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toLongLong(), name});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time < b.time : a.counter < b.counter;
    });
    QStringList files;
    for (const Entry& e : entries)
        files << info.dir().filePath(e.name);
    return files;
}

bool TYtJournal::HasPoints(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.readLine(); // the header
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // seconds,mode,CH1,CH2[,time]: a value in either channel's field.
        const QList<QByteArray> fields = line.trimmed().split(',');
        if ((fields.size() > 2 && !fields[2].isEmpty()) || (fields.size() > 3 && !fields[3].isEmpty()))
            return true;
    }
    return false;
}

QString TYtJournal::KeepUnfinished(const QString& path)
{
    const QString marker = RunningMarkerPath(path);
    if (path.isEmpty() || !QFileInfo::exists(marker))
        return {};
    QString kept;
    const QFileInfo info(path);
    if (info.exists() && HasPoints(path)) {
        const QDateTime last = info.lastModified();
        int counter = 1;
        QString name = KeptPath(path, last, counter);
        while (QFileInfo::exists(name))
            name = KeptPath(path, last, ++counter);
        // Left where it is (marker and all) when it cannot be moved: the
        // next start tries again, and nothing is lost meanwhile.
        if (!QFile::rename(path, name))
            return {};
        kept = name;
        QStringList all = KeptJournals(path);
        while (all.size() > KeptLimit)
            QFile::remove(all.takeFirst());
    }
    // A journal without a point holds nothing to keep; the next one replaces it.
    QFile::remove(marker);
    return kept;
}

void TYtJournal::SetPath(const QString& path)
{
    file_.close();
    clearRunning();
    path_ = path;
}

void TYtJournal::StartAfresh()
{
    file_.close();
    clearRunning();
    freshDue_ = true;
    // A new journal: its failures are told about anew.
    failed_ = false;
    noticed_ = false;
    error_.clear();
}

bool TYtJournal::Resume()
{
    if (path_.isEmpty())
        return true;
    if (freshDue_)
        return begin();
    return file_.isOpen() || open();
}

void TYtJournal::Pause()
{
    file_.close();
    clearRunning();
}

bool TYtJournal::Append(const QByteArray& line)
{
    if (path_.isEmpty())
        return true;
    if (!file_.isOpen() && !(freshDue_ ? begin() : open()))
        return false;
    const qint64 end = file_.size();
    if (file_.write(line) != line.size() || !file_.flush()) {
        // No half line for the next one to follow.
        const QString error = file_.errorString();
        file_.resize(end);
        return fail(error);
    }
    // On the disk, not only in the system's cache: a power cut keeps it too.
    if (::fdatasync(file_.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool TYtJournal::TakeFailureNotice()
{
    if (!failed_ || noticed_)
        return false;
    noticed_ = true;
    return true;
}

bool TYtJournal::begin()
{
    file_.close();
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(info.absolutePath())));
    // The journal before: one that ended without a stop is kept under its
    // time (the program's start does this already; this catches a path set
    // without it); a stopped one with points as the previous journal; one
    // without a point is simply replaced.
    KeepUnfinished(path_);
    if (info.exists() && HasPoints(path_)) {
        const QString previous = PreviousPath(path_);
        QFile::remove(previous);
        if (!QFile::rename(path_, previous))
            return fail(QStringLiteral("cannot keep the journal before as %1").arg(QDir::toNativeSeparators(previous)));
    } else if (QFileInfo::exists(path_) && !QFile::remove(path_)) {
        return fail(QStringLiteral("cannot replace the journal before"));
    }
    // From here on the old journal is safe: a failure below is retried by
    // reopening, never by moving the new journal aside.
    freshDue_ = false;
    return open();
}

bool TYtJournal::open()
{
    file_.setFileName(path_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(file_.errorString());
    // The marker first, on the disk with its folder entry: a journal that a
    // power cut ends must be found as unfinished.
    if (!marked_) {
        const QString marker = RunningMarkerPath(path_);
        QFile mark(marker);
        if (!mark.open(QIODevice::WriteOnly))
            return fail(
                QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(marker), mark.errorString()));
        mark.close();
        const int folder =
            ::open(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        marked_ = true;
    }
    if (file_.size() == 0) {
        const QByteArray header = YtJournalHeader();
        if (file_.write(header) != header.size() || !file_.flush())
            return fail(file_.errorString());
    }
    return true;
}

void TYtJournal::clearRunning()
{
    if (marked_)
        QFile::remove(RunningMarkerPath(path_));
    marked_ = false;
}

bool TYtJournal::fail(const QString& text)
{
    file_.close();
    error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), text);
    failed_ = true;
    return false;
}

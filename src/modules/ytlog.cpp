#include "ytlog.h"

#include "chart/chartmodel.h"
#include "core/fileaccess.h"
#include "core/rounding.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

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

QString YtAxisTitle(TYtMode mode, bool ch1On, bool ch2On, const QString& ch1Title,
                    const QString& ch2Title)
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
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), why).toStdString());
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

void TYtJournal::SetPath(const QString& path)
{
    file_.close();
    path_ = path;
}

void TYtJournal::StartAfresh()
{
    file_.close();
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
        return fail(QStringLiteral("cannot create the folder %1")
                        .arg(QDir::toNativeSeparators(info.absolutePath())));
    // The journal before is kept, once: after a crash the first new Start
    // must not wipe out the log it holds.
    if (info.exists() && info.size() > 0) {
        const QString previous = PreviousPath(path_);
        QFile::remove(previous);
        if (!QFile::rename(path_, previous))
            return fail(QStringLiteral("cannot keep the journal before as %1")
                            .arg(QDir::toNativeSeparators(previous)));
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
    if (file_.size() == 0) {
        const QByteArray header = YtCsvHeader();
        if (file_.write(header) != header.size() || !file_.flush())
            return fail(file_.errorString());
    }
    return true;
}

bool TYtJournal::fail(const QString& text)
{
    file_.close();
    error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), text);
    failed_ = true;
    return false;
}

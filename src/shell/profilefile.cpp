/*
 * Reads and writes the profile file as a list of lines, each keeping its text as read together
 * with its kind, name and value. The constructor and FromBytes hand the bytes to Parse, which
 * fills lines_ and notes the line ending and byte-order mark. The lookups walk that list without
 * regard to letter case. The writes change or insert lines in memory, ToBytes joins the lines'
 * texts again, and UpdateFile writes the whole file only when readable_ permits.
 * RemoveStaleTempFiles clears the temporary files that cut-short writes left beside the file.
 */
#include "profilefile.h"

#include "core/fileaccess.h"
#include "core/language.h"
#include "core/localenum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A value is one line: line breaks become blanks.
QString oneLine(QString value)
{
    for (QChar& c : value)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return value;
}

// Blanks around names and values; the profile format knows spaces and tabs.
QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && (s[begin] == u' ' || s[begin] == u'\t'))
        ++begin;
    while (end > begin && (s[end - 1] == u' ' || s[end - 1] == u'\t'))
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

EProfileWriteError::EProfileWriteError(const QString& fileName)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(fileName).toStdString())
    , fileName_(fileName)
{
}

// ---------------------------------------------------------------------------
// Values

std::optional<int> ParseProfileInteger(const QString& text)
{
    const QStringView t = trimBlanks(text);
    if (t.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    // Hexadecimal needs at least one digit after "0x", so "0x" alone falls to the decimal branch
    // and fails at 'x'; "0x1F" gives 1*16+15 = 31.
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        for (qsizetype i = 2; i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + digit;
            // The limit is INT_MAX for hex as well, so "0xFFFFFFFF" gives no value rather than -1;
            // checking after each digit keeps value far inside qint64.
            if (value > std::numeric_limits<int>::max())
                return std::nullopt;
        }
        return int(value);
    }
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == u'+' || t[0] == u'-') {
        negative = t[0] == u'-';
        i = 1;
    }
    if (i == t.size())
        return std::nullopt;
    // A negative number may reach 2147483648, so "-2147483648" parses to INT_MIN while
    // "2147483648" fails; a lone sign was already rejected above.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > limit)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

QString FormatProfileFloat(double value)
{
    // Fifteen significant digits with the trailing zeros dropped is the
    // shortest form of up to 15 digits: a value that 15 digits or fewer give
    // back exactly rounds to those digits followed by zeros.
    QLocale locale;
    // Without group separators the text is one plain number; 12345.5 is written "12345.5" and not
    // split by the locale's thousands mark.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

std::optional<double> ParseProfileFloat(const QString& text)
{
    return ParseLocaleNumber(text);
}

QString DecodeProfileText(const QByteArray& bytes, bool* byteOrderMark)
{
    QByteArrayView view(bytes);
    const bool bom = view.startsWith("\xEF\xBB\xBF");
    if (byteOrderMark)
        *byteOrderMark = bom;
    if (bom)
        view = view.sliced(3);
    // A stateless decoder takes the whole view in one call, so any invalid sequence sets hasError
    // and the bytes after the mark are decoded as Windows-1252 instead; byteOrderMark still
    // reports the mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return DecodeWindows1252(view.toByteArray());
}

// ---------------------------------------------------------------------------
// The file

TProfileFile::TProfileFile(const QString& fileName)
    : fileName_(fileName)
{
    const QFileInfo info(fileName);
    // A missing file keeps readable_ true, so UpdateFile may create it.
    if (!info.exists())
        return;
    // Whatever cannot be read is never written over.
    readable_ = false;
    if (!info.isFile())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Reading one byte past the limit tells a file that exceeds it from one of exactly
    // MaxFileBytes, without reading the rest.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileBytes)
        return;
    Parse(bytes);
    readable_ = true;
}

TProfileFile TProfileFile::FromBytes(const QByteArray& bytes, const QString& fileName)
{
    TProfileFile profile;
    profile.fileName_ = fileName;
    profile.Parse(bytes);
    return profile;
}

void TProfileFile::Parse(const QByteArray& bytes)
{
    lines_.clear();
    const QString text = DecodeProfileText(bytes, &byteOrderMark_);
    // Only the first break decides: a CR just before the first LF gives CR LF, while a file with
    // no LF, or with lone CRs, is written with LF.
    lineEnd_ = QStringLiteral("\n");
    const qsizetype firstBreak = text.indexOf(u'\n');
    if (firstBreak > 0 && text[firstBreak - 1] == u'\r')
        lineEnd_ = QStringLiteral("\r\n");

    const qsizetype n = text.size();
    qsizetype start = 0;
    auto addLine = [this, &text](qsizetype from, qsizetype to) {
        Line line;
        line.text = text.mid(from, to - from);
        const QStringView trimmed = trimBlanks(line.text);
        // The name runs to the first ']' or, without one, to the line's end: "[ Main ] x" gives
        // "Main".
        if (trimmed.startsWith(u'[')) {
            qsizetype close = trimmed.indexOf(u']');
            if (close < 0)
                close = trimmed.size();
            line.kind = Line::Section;
            line.name = trimBlanks(trimmed.mid(1, close - 1)).toString();
        } else if (const qsizetype eq = trimmed.indexOf(u'='); eq > 0 && !trimmed.startsWith(u';')) {
            const QStringView key = trimBlanks(trimmed.left(eq));
            if (!key.isEmpty()) {
                line.kind = Line::Entry;
                line.name = key.toString();
                line.value = trimBlanks(trimmed.mid(eq + 1)).toString();
            }
        }
        lines_.append(std::move(line));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        addLine(start, i);
        // CR LF is one break, a lone CR or LF each ends a line: "a\r\n\nb" gives "a", "", "b".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A final break adds no empty line; ToBytes then ends every line, the last included, with
    // lineEnd_.
    if (start < n)
        addLine(start, n);
}

qsizetype TProfileFile::FindSection(const QString& section) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && sameName(lines_[i].name, section))
            return i;
    return -1;
}

// The section runs up to the next header or to the end of the list, so entries under a repeated
// header are never found through the first.
qsizetype TProfileFile::SectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section)
        ++i;
    return i;
}

qsizetype TProfileFile::FindEntry(const QString& section, const QString& key) const
{
    const qsizetype header = FindSection(section);
    if (header < 0)
        return -1;
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (lines_[i].kind == Line::Entry && sameName(lines_[i].name, key))
            return i;
    return -1;
}

bool TProfileFile::SectionExists(const QString& section) const
{
    return FindSection(section) >= 0;
}

bool TProfileFile::ValueExists(const QString& section, const QString& key) const
{
    return FindEntry(section, key) >= 0;
}

QStringList TProfileFile::Sections() const
{
    QStringList names;
    for (const Line& line : lines_)
        if (line.kind == Line::Section && FindSection(line.name) == &line - lines_.data())
            names.append(line.name);
    return names;
}

QStringList TProfileFile::Keys(const QString& section) const
{
    QStringList keys;
    const qsizetype header = FindSection(section);
    if (header < 0)
        return keys;
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = lines_[i];
        if (line.kind != Line::Entry)
            continue;
        // The first spelling of a key counts; later ones equal without regard to case are dropped.
        const bool repeated =
            std::any_of(keys.cbegin(), keys.cend(), [&line](const QString& k) { return sameName(k, line.name); });
        if (!repeated)
            keys.append(line.name);
    }
    return keys;
}

QString TProfileFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const qsizetype i = FindEntry(section, key);
    if (i < 0)
        return defaultValue;
    const QString& value = lines_[i].value;
    if (value.size() <= ReadStringLimit)
        return value;
    // Never cut a character in half.
    qsizetype keep = ReadStringLimit;
    // A high surrogate at index 2046 would lose its low half at the cut, so 2046 characters are
    // kept instead of 2047.
    if (value[keep - 1].isHighSurrogate())
        --keep;
    return value.left(keep);
}

int TProfileFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const qsizetype i = FindEntry(section, key);
    if (i < 0)
        return defaultValue;
    return ParseProfileInteger(lines_[i].value).value_or(defaultValue);
}

double TProfileFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    const qsizetype i = FindEntry(section, key);
    if (i < 0)
        return defaultValue;
    return ParseProfileFloat(lines_[i].value).value_or(defaultValue);
}

void TProfileFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString v = oneLine(value);
    const qsizetype entry = FindEntry(section, key);
    if (entry >= 0) {
        Line& line = lines_[entry];
        // The text is rebuilt as the file's own spelling of the key, '=' and the value, so blanks
        // that stood around '=' are lost; value holds the trimmed form that a re-read would give.
        line.value = trimBlanks(v).toString();
        line.text = line.name + u'=' + v;
        return;
    }
    Line line;
    line.kind = Line::Entry;
    line.name = key;
    line.value = trimBlanks(v).toString();
    line.text = key + u'=' + v;

    const qsizetype header = FindSection(section);
    // A missing section is appended with its entry at the end of the file.
    if (header < 0) {
        Line head;
        head.kind = Line::Section;
        head.name = section;
        head.text = u'[' + section + u']';
        lines_.append(std::move(head));
        lines_.append(std::move(line));
        return;
    }
    // After the last line of the section that is not blank.
    qsizetype at = SectionEnd(header);
    // Trailing blank lines stay below the new entry: for "[A]", "x=1", "", "[B]" the end is 3 and
    // the entry goes in at 2. A trailing comment is not blank, so the entry comes after it.
    while (at > header + 1 && trimBlanks(lines_[at - 1].text).isEmpty())
        --at;
    lines_.insert(at, std::move(line));
}

void TProfileFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TProfileFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, FormatProfileFloat(value));
}

QByteArray TProfileFile::ToBytes() const
{
    QString text;
    for (const Line& line : lines_) {
        text += line.text;
        text += lineEnd_;
    }
    QByteArray bytes = text.toUtf8();
    if (byteOrderMark_)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void TProfileFile::UpdateFile() const
{
    const QFileInfo info(fileName_);
    // A file that could not be read, or a folder, device or pipe in the
    // file's place, is never written over.
    if (!readable_ || fileName_.isEmpty() || (info.exists() && !info.isFile()))
        throw EProfileWriteError(fileName_);
    // Missing folders are made first; failing to make them raises the same error as a failed
    // write.
    if (!QDir().mkpath(info.absolutePath()))
        throw EProfileWriteError(fileName_);

    // Whole or not at all: the write path every file of the program takes.
    if (!WriteWholeFile(fileName_, ToBytes()).isEmpty())
        throw EProfileWriteError(fileName_);
}

int RemoveStaleTempFiles(const QString& fileName)
{
    const QFileInfo target(fileName);
    const QDir folder = target.absoluteDir();
    if (target.fileName().isEmpty() || !folder.exists())
        return 0;
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QRegularExpression::escape(target.fileName())
                                                                         + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    int removed = 0;
    const QStringList names =
        folder.entryList({target.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // Never through a link, never a device or pipe, only our own.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st = {};
        const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        // A write in progress holds the lock.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

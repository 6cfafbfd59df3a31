/*
 * Loads a line-based table of user-interface texts and looks up numbered texts in it. The messages
 * locale in the environment decides whether the German table is loaded. The file's bytes are
 * decoded as Windows-1252, split into lines, sorted without regard to letter case and rid of
 * duplicates that differ only in case. The result is kept in one global list, which LookupUIText
 * searches by binary search for an "id_" prefix. Qt's own German translations are installed
 * separately, once per process.
 */
#include "language.h"

#include "notices.h"
#include "programfiles.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QTranslator>
#include <algorithm>
#include <exception>
#include <memory>

namespace {

// Null until a language file has loaded; LanguageTexts hands out this pointer, so a reset or
// reload deletes the list callers were given.
std::unique_ptr<const QStringList> g_languageTexts;

// Sorting, de-duplication and lower_bound must all use this same case-free order, or the binary
// search misses lines.
bool lessIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

bool equalIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Windows-1252 characters of the bytes 0x80 to 0x9F.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

const QStringList* LanguageTexts()
{
    return g_languageTexts.get();
}

void ResetLanguageTexts()
{
    g_languageTexts.reset();
}

QString MessagesLocaleName(const QProcessEnvironment& environment)
{
    // The first non-empty of LC_ALL, LC_MESSAGES and LANG wins, as in POSIX; none set gives an
    // empty name.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment.value(QLatin1String(name));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool IsGermanLocaleName(const QString& localeName)
{
    // language[_territory][.codeset][@modifier]; "de-DE" is taken as well.
    qsizetype end = 0;
    // end stops at the first non-letter. "de_AT.UTF-8" gives end 2 with '_' allowed next, so it
    // matches. "deu" fails the comparison, "de1" is refused at the separator test, and an empty
    // name gives false.
    while (end < localeName.size() && localeName[end].isLetter())
        ++end;
    if (end < localeName.size() && !QStringView(u"_.@-").contains(localeName[end]))
        return false;
    return QStringView(localeName).left(end).compare(u"de", Qt::CaseInsensitive) == 0;
}

bool IsGermanUser(const QProcessEnvironment& environment)
{
    return IsGermanLocaleName(MessagesLocaleName(environment));
}

bool IsGermanUser()
{
    return IsGermanUser(QProcessEnvironment::systemEnvironment());
}

QString DecodeWindows1252(const QByteArray& bytes)
{
    // One character per byte, so the string is sized once and filled in place; bytes outside 0x80
    // to 0x9F keep their own code point.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QStringList ReadLanguageTexts(const QByteArray& fileBytes)
{
    const QString text = DecodeWindows1252(fileBytes);
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    // Each of CR, LF and CRLF ends a line. "a\r\nb\rc" gives "a", "b", "c". A last line without an
    // end is kept, and an empty line between two ends stays as an empty string.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));

    // A stable sort keeps lines equal apart from letter case in file order,
    // so the earliest one survives.
    std::stable_sort(lines.begin(), lines.end(), lessIgnoringCase);
    lines.erase(std::unique(lines.begin(), lines.end(), equalIgnoringCase), lines.end());
    return lines;
}

bool LoadLanguageFile(const QString& fileName)
{
    // Any earlier table is dropped first, so every failing path below leaves no texts loaded.
    g_languageTexts.reset();
    const QFileInfo info(fileName);
    if (!info.exists()) {
        MessageDlg(QStringLiteral("DE Sprachdatei nicht gefunden: ") + fileName, TMsgDlgType::None, mbOK);
        return false;
    }
    // A folder, pipe or device in the file's place is a read error; so is a
    // file far beyond any language file's size.
    if (!info.isFile())
        return false;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // Reading one byte beyond the limit tells an oversized file from one exactly at the limit
        // without reading it whole.
        const QByteArray bytes = file.read(MaxLanguageFileBytes + 1);
        if (file.error() != QFileDevice::NoError || bytes.size() > MaxLanguageFileBytes)
            return false;
        g_languageTexts = std::make_unique<const QStringList>(ReadLanguageTexts(bytes));
    } catch (const std::exception&) {
        g_languageTexts.reset();
        return false;
    }
    return true;
}

bool LoadUserLanguage(const QString& programFolder, const QProcessEnvironment& environment)
{
    if (!IsGermanUser(environment))
        return false;
    return LoadLanguageFile(ProgramFile(programFolder, QLatin1String(LanguageFileName)));
}

bool LoadQtGermanTranslations()
{
    // Set only after a successful load; the translator is a child of the application object, which
    // deletes it. A failed load leaves it null, so a later call tries again.
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    if (!QCoreApplication::instance())
        return false;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
    return true;
}

bool LoadUserLanguage(const QString& programFolder)
{
    return LoadUserLanguage(programFolder, QProcessEnvironment::systemEnvironment());
}

QString LookupUIText(const QStringList& texts, int id)
{
    // Ids of 100 and below get a fixed error text instead of a lookup.
    if (id <= 100)
        return QStringLiteral("Fehler Text Id");
    const QString digits = QString::number(id);
    // The underscore ends the key, so id 12 never matches a line of id 123: "12_" is not a prefix
    // of "123_".
    const QString key = digits + u'_';
    // Digits and the underscore have no letter case, so the lines that start
    // with the key lie together in the sorted list, the first of them at the
    // lower bound of the key.
    const auto it = std::lower_bound(texts.begin(), texts.end(), key, lessIgnoringCase);
    // Example: id 205 and a line "205_Start" give "Start"; an id without a line gives its own
    // digits.
    if (it != texts.end() && it->startsWith(key))
        return it->mid(key.size());
    return digits;
}

QString LookupUIText(int id)
{
    // With no file loaded, every lookup searches an empty list and returns the digits.
    static const QStringList none;
    const QStringList* texts = LanguageTexts();
    return LookupUIText(texts ? *texts : none, id);
}

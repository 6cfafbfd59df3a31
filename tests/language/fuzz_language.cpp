// libFuzzer target: any bytes as a language file. Besides never crashing,
// the reader must give a list sorted without regard to case and free of case
// duplicates, and the lookup must find what a plain scan of that list finds.

#include "core/language.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

// The first line of the sorted list that starts with "<id>_", by plain scan.
QString scanLookup(const QStringList& texts, int id)
{
    const QString key = QString::number(id) + u'_';
    for (const QString& line : texts)
        if (line.startsWith(key))
            return line.mid(key.size());
    return QString::number(id);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(MaxLanguageFileBytes))
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList texts = ReadLanguageTexts(bytes);

    for (qsizetype i = 1; i < texts.size(); ++i)
        check(QString::compare(texts[i - 1], texts[i], Qt::CaseInsensitive) < 0);

    check(LookupUIText(texts, 100) == QStringLiteral("Fehler Text Id"));
    for (int id : {101, 105, 203, 402, 500, 2147483647})
        check(LookupUIText(texts, id) == scanLookup(texts, id));

    // Every id the input names is found as the scan finds it.
    for (qsizetype i = 0; i < texts.size() && i < 64; ++i) {
        const QString& line = texts[i];
        const qsizetype underscore = line.indexOf(u'_');
        bool ok = false;
        const int id = underscore > 0 ? line.left(underscore).toInt(&ok) : 0;
        if (ok && id > 100)
            check(LookupUIText(texts, id) == scanLookup(texts, id));
    }
    return 0;
}

#include "uitext.h"

#include "language.h"

QString GetUIText(const QString& defaultText, int id)
{
    // With a language file in effect its text wins, unless the id has no
    // entry (or the entry is just the id's digits): then the English stands.
    if (const QStringList* texts = LanguageTexts()) {
        QString text = LookupUIText(*texts, id);
        if (text != QString::number(id))
            return text;
    }
    return defaultText;
}

#include <QObject>
#include <QVariant>

void SetTag(QObject* object, int textId)
{
    object->setProperty("tag", textId);
}

int Tag(const QObject* object)
{
    return object->property("tag").toInt();
}

QString WithoutMnemonics(const QString& caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&')
            plain += caption[i];
        else if (i + 1 < caption.size() && caption[i + 1] == u'&')
            plain += caption[++i];
    }
    return plain;
}

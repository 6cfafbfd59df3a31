#include "uitext.h"

QString GetUIText(const QString& defaultText, int /*id*/)
{
    // No language file is read yet: the English text stands.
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

#include "uitext.h"

QString GetUIText(const QString& defaultText, int /*id*/)
{
    // No language file is read yet: the English text stands.
    return defaultText;
}

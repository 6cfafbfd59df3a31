#pragma once
// Every user-visible text passes through GetUIText: it returns the default
// (English) text unless a language file is in effect, in which case it
// returns the translation stored for the text id.

#include <QString>

QString GetUIText(const QString& defaultText, int id);

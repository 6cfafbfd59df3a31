#pragma once
// Every user-visible text passes through GetUIText: it returns the default
// (English) text unless a language file is in effect, in which case it
// returns the translation stored for the text id.

#include <QString>

QString GetUIText(const QString& defaultText, int id);

// A menu caption as plain text: its mnemonic marks dropped ("&File" gives
// "File", "Save && quit" gives "Save & quit"). For captions that also serve
// where no mnemonic applies (a dialog's title, a printed list).
QString WithoutMnemonics(const QString& caption);

class QObject;

// Controls, menu items and actions that have a text id carry it as their tag
// (a dynamic property), so that a language file can translate them by id.
void SetTag(QObject* object, int textId);
// The text id a control carries, 0 when none.
int Tag(const QObject* object);

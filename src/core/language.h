#pragma once
// The interface language file.
//
// The interface is written in English. On a German system the program reads
// "qvS_DE.txt" once at start-up, from its own folder or, for an installed
// program, from ../share/duradir (programfiles.h) and translates through it:
// every message passes through GetUIText (uitext.h), and TranslateForm
// (ui/formtranslation.h) sets the captions of a window's tagged controls.
// There is no switching at run time.
//
// File format: 8-bit Windows-1252 text, one entry per line, lines ending with
// CR LF, LF or CR. An entry is the text id in decimal digits, an underscore
// and the translated text: everything after the first underscore, blanks and
// further underscores included ("201_FFT_speichern" gives "FFT_speichern").
// A byte-order mark is not recognised (it becomes part of the first line);
// lines of any other shape are kept but never match an id.
//
// This file holds the texts; the walk over a window's controls is the user
// interface's (ui/formtranslation.h).

#include <QString>
#include <QStringList>

class QByteArray;
class QProcessEnvironment;

// The language file's name; it lies in the program's folder or in
// ../share/duradir seen from there (ProgramFile, programfiles.h).
inline constexpr const char* LanguageFileName = "qvS_DE.txt";

// Largest file taken for a language file. The shipped file has about 1.5 KB;
// a larger file counts as a read error rather than filling the memory.
inline constexpr qint64 MaxLanguageFileBytes = 1024 * 1024;

// The program-wide list of the language file's lines, sorted without regard
// to letter case (of two lines equal apart from letter case only the earlier
// one in the file is kept); null when no language file is in effect.
const QStringList* LanguageTexts();

// Test support: drop the list, so that no language file is in effect.
void ResetLanguageTexts();

// The locale name that decides the language of messages, as Linux programs
// read it: the first non-empty one of LC_ALL, LC_MESSAGES and LANG.
QString MessagesLocaleName(const QProcessEnvironment& environment);
// True when the primary language of a locale name ("de_DE.UTF-8", "de_AT",
// "de@euro", "de") is German.
bool IsGermanLocaleName(const QString& localeName);
// True when the user's language is German: of the given environment, or of
// the process's own.
bool IsGermanUser(const QProcessEnvironment& environment);
bool IsGermanUser();

// Windows-1252 to text. Bytes 0x80-0x9F take the code page's characters
// (the five it leaves undefined stand for the C1 controls of the same value),
// the rest are Latin-1.
QString DecodeWindows1252(const QByteArray& bytes);

// A language file's contents as the sorted list of its lines (see
// LanguageTexts). A final line break does not start another line.
QStringList ReadLanguageTexts(const QByteArray& fileBytes);

// Loads the file into LanguageTexts; true on success. A missing file shows
// "DE Sprachdatei nicht gefunden: <file name>" in a plain message box. Any
// other failure (a folder or device in its place, an unreadable or over-large
// file) shows nothing. Every failure leaves no LanguageTexts in effect.
bool LoadLanguageFile(const QString& fileName);

// The start-up step: when the user's language is German, loads
// LanguageFileName from programFolder, or from ../share/duradir seen from it
// when the program's folder holds none (a missing file's message names the
// one in the program's folder). True when a language file is now in
// effect; then translate the main window's action list (TranslateActions)
// and the main window (TranslateForm). Nothing is read, and nothing shown,
// for any other language.
bool LoadUserLanguage(const QString& programFolder, const QProcessEnvironment& environment);
// The same for the process's own environment.
bool LoadUserLanguage(const QString& programFolder);

// Qt's own German texts (the file dialogs' buttons and labels, the standard
// buttons of message boxes): qtbase_de.qm from Qt's translations folder,
// installed on the application once. False when the file is missing (the
// package qt6-translations-l10n is not installed); Qt's texts then stay
// English. The start-up calls it when a language file is in effect.
bool LoadQtGermanTranslations();

// The translation of one id in a sorted list of lines: "Fehler Text Id" for
// an id of 100 or less; the text after the first underscore of the first
// line that starts with the id's digits and an underscore; the id's digits
// when no line does.
QString LookupUIText(const QStringList& texts, int id);
// The same in LanguageTexts (an empty list when no file is in effect).
QString LookupUIText(int id);

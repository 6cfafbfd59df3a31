#pragma once
// The user manual: one HTML file per language, shipped with the program and
// opened with the desktop's default handler for the file (QDesktopServices).
//
// Where the manuals lie: in the folder "manual" beside the program file (the
// build tree, a portable install), else in ../share/duradir/manual seen from
// the program's folder (an installed program, as the install rules put it);
// see programfiles.h.

#include <QString>
#include <QUrl>

#include <functional>

class QProcessEnvironment;

inline constexpr const char* ManualFileEnglish = "Duradir-Manual-en.html";
inline constexpr const char* ManualFileGerman = "Duradir-Handbuch-de.html";

// The manual's file for a program in programFolder: the German one when
// german is true, else the English one. When neither place holds the file,
// the name it would have beside the program.
QString ManualFileName(const QString& programFolder, bool german);

// How a document address is opened. The default hands it to the desktop's
// handler; tests put in one that keeps the address. It returns false when
// nothing could open the address.
using TDocumentOpener = std::function<bool(const QUrl&)>;
// Installs an opener; an empty one returns to the desktop's handler.
void SetDocumentOpener(TDocumentOpener opener);

// The Help command (F1): opens the manual in the user's language (German
// when IsGermanUser of the environment, else English), whether or not the
// language file is present. A manual that is not there, or that nothing
// could open, is reported in an error box (core/notices.h) that names its
// path; then the opener is not asked (missing file) or has failed.
void OpenManual(const QString& programFolder, const QProcessEnvironment& environment);
// The same for the running program and the process's environment.
void OpenManual();

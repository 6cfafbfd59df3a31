#pragma once
// Where the program's own files lie: the German language file and the
// manuals.
//
// Two places are searched, in this order:
//   1. the program's folder (the build tree, a portable copy of the program
//      with its files beside it);
//   2. ../share/duradir seen from the program's folder (an installed
//      program: <prefix>/bin/duradir with its files in
//      <prefix>/share/duradir, as the install rules put them).

#include <QString>
#include <QStringList>

// The folders searched for a program in programFolder, in order.
QStringList ProgramFileFolders(const QString& programFolder);

// The file relativeName ("qvS_DE.txt", "manual/Duradir-Manual-en.html") in
// the first of those folders where something of that name exists. When none
// holds it, the name it would have in the program's folder, so that a
// message about a missing file names the first place looked at.
QString ProgramFile(const QString& programFolder, const QString& relativeName);

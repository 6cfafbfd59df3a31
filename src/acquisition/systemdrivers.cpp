#include "acquisition/systemdrivers.h"

#include "acquisition/jackdriver.h"
#include "acquisition/rtaudiodriver.h"
#include "acquisition/signalsimulator.h"

#include "core/fileaccess.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdio>

TDriverList CreateSystemDrivers(const QString& givenSettingsPath)
{
    // A pipe or folder in the settings file's place would hold the listing
    // for ever (or take writes meant for a file): the drivers then keep
    // their settings for this run only.
    QString settingsPath = givenSettingsPath;
    const QString problem = settingsPath.isEmpty() ? QString() : RegularFileProblem(settingsPath);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "Duradir: the drivers' settings file %s is not read or written: %s\n",
                     qPrintable(QDir::toNativeSeparators(settingsPath)), qPrintable(problem));
        settingsPath.clear();
    }
    TDriverList list = ListJackDrivers();
    for (auto& d : ListRtAudioDrivers(settingsPath))
        list.push_back(std::move(d));
    TSimulatorShape shape;
    shape.SettingsPath = settingsPath;
    list.push_back(std::make_unique<TSignalSimulator>(shape));
    return list;
}

QString DefaultDriverSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Duradir/drivers.ini");
}

QString MissingDriverReason(const QString& name)
{
    return MissingJackDriverReason(name);
}

#include "acquisition/systemdrivers.h"

#include "acquisition/jackdriver.h"
#include "acquisition/rtaudiodriver.h"
#include "acquisition/signalsimulator.h"

#include <QStandardPaths>

TDriverList CreateSystemDrivers(const QString& settingsPath)
{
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

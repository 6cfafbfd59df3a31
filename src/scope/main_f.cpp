#include "main_f.h"

#include "acquisition/rtaudiodriver.h"
#include "scope/timebase.h"

TFMAnalyzer::TFMAnalyzer(QWidget* parent)
    : TFMAnalyzer(CreateSystemDrivers(DefaultDriverSettingsPath()), parent)
{
}

TFMAnalyzer::TFMAnalyzer(TDriverList drivers, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FMAnalyzer"));
    setWindowTitle(QStringLiteral("Duradir"));
    resize(770, 500);
    SetupAcquisition(std::move(drivers));
}

TFMAnalyzer::~TFMAnalyzer()
{
    // The driver's thread must be gone before the capture vectors are.
    if (asiohost)
        asiohost->CloseDriver();
}

float TFMAnalyzer::ScreenSeconds()
{
    // No timebase control yet: no entry selected.
    return TimebaseFor(-1).screenSeconds;
}

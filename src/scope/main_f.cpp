#include "main_f.h"

#include "acquisition/rtaudiodriver.h"
#include "scope/timebase.h"

#include <QComboBox>
#include <QSlider>

TFMAnalyzer::TFMAnalyzer(QWidget* parent)
    : TFMAnalyzer(CreateSystemDrivers(DefaultDriverSettingsPath()), parent)
{
}

TFMAnalyzer::TFMAnalyzer(TDriverList drivers, QWidget* parent)
    : TFMAnalyzer(std::move(drivers), TSettingsReader(), parent)
{
}

TFMAnalyzer::TFMAnalyzer(TDriverList drivers, TSettingsReader loadSettings, QWidget* parent)
    : QMainWindow(parent)
    , loadSettings_(std::move(loadSettings))
{
    setObjectName(QStringLiteral("FMAnalyzer"));
    setWindowTitle(QStringLiteral("Duradir"));
    resize(770, 500);
    SetupAcquisition(std::move(drivers));
    CreateScopeControls();
    BuildMainMenu();
    setMinimumSize(MinimumWidth, MinimumHeight);
    FormCreate();
}

TFMAnalyzer::~TFMAnalyzer()
{
    FormDestroy();
}

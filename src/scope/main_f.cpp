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
    InitWindow(std::move(drivers), nullptr);
}

TFMAnalyzer::TFMAnalyzer(std::unique_ptr<TDriverListing> listing, TSettingsReader loadSettings, QWidget* parent)
    : QMainWindow(parent)
    , loadSettings_(std::move(loadSettings))
{
    InitWindow({}, std::move(listing));
}

void TFMAnalyzer::InitWindow(TDriverList drivers, std::unique_ptr<TDriverListing> listing)
{
    setObjectName(QStringLiteral("FMAnalyzer"));
    setWindowTitle(QStringLiteral("Duradir"));
    resize(770, 500);
    SetupAcquisition(std::move(drivers));
    if (listing)
        asiohost->ListDriversFrom(std::move(listing));
    CreateScopeControls();
    BuildMainMenu();
    setMinimumSize(MinimumWidth, MinimumHeight);
    FormCreate();
}

TFMAnalyzer::~TFMAnalyzer()
{
    FormDestroy();
}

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
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FMAnalyzer"));
    setWindowTitle(QStringLiteral("Duradir"));
    resize(770, 500);
    SetupAcquisition(std::move(drivers));
    CreateScopeControls();

    // Units "%Fs" with their ranges, scale factors 1, trigger on CH1.
    for (TmVCalData& r : ChannelReadout) {
        r.siYChartfaktor = 1.0f;
        r.siKalmVMaxY = 100.0f;
        r.stKalmVWert = QStringLiteral("100");
    }
    FillRangeList(lvX1, 100);
    FillRangeList(lvX2, 100);
    fChannelNr = 0;
    tbTimeBase->setRange(0, cbTimeBase->count() - 1);
    tbTimeBase->setValue(cbTimeBase->currentIndex());
}

TFMAnalyzer::~TFMAnalyzer()
{
    // The driver's thread must be gone before the capture vectors are.
    if (asiohost)
        asiohost->CloseDriver();
}


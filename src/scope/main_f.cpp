// The main window's construction: the chart and the panels in their places,
// the panels wired to the window's handlers and to the engine's settings,
// and the engine's signals to what shows them.

#include "main_f.h"

#include "acquisition/rtaudiodriver.h"
#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/uitext.h"
#include "scope/channelpanel.h"
#include "scope/devicestrip.h"
#include "scope/dropdownbox.h"
#include "scope/measurementtable.h"
#include "scope/statusreadouts.h"
#include "scope/timebasestrip.h"
#include "scope/triggercolumn.h"
#include "ui/cursorreadout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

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
    , Engine(std::move(drivers), State, this)
{
    InitWindow(nullptr, loadSettings);
}

TFMAnalyzer::TFMAnalyzer(std::unique_ptr<TDriverListing> listing, TSettingsReader loadSettings, QWidget* parent)
    : QMainWindow(parent)
    , Engine({}, State, this)
{
    InitWindow(std::move(listing), loadSettings);
}

TFMAnalyzer::~TFMAnalyzer()
{
    FormDestroy();
}

void TFMAnalyzer::InitWindow(std::unique_ptr<TDriverListing> listing, const TSettingsReader& loadSettings)
{
    setObjectName(QStringLiteral("FMAnalyzer"));
    setWindowTitle(QStringLiteral("Duradir"));
    resize(770, 500);
    BuildPanels();
    BuildMainMenu();
    WirePanels();
    WireEngine();
    if (listing)
        Engine.asiohost->ListDriversFrom(std::move(listing));
    setMinimumSize(MinimumWidth, MinimumHeight);
    FormCreate(loadSettings);
}

void TFMAnalyzer::BuildPanels()
{
    // The central widget holds the scope area above the device strip. The
    // scope area's row: the chart above the timebase strip, the trigger
    // column, the channel panel (186 pixels). The panels join the window in
    // the order their controls take the focus from the start: the channel
    // panel, the device strip, the timebase strip, the trigger column.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scopeArea = new QWidget;
    scopeArea->setObjectName(QStringLiteral("paScopeArea"));
    auto* row = new QHBoxLayout(scopeArea);
    row->setContentsMargins(2, 2, 2, 2);
    Channels = new TChannelPanel;
    row->addWidget(Channels, 0, Qt::AlignRight);
    column->addWidget(scopeArea, 1);
    Device = new TDeviceStrip;
    column->addWidget(Device);
    setCentralWidget(central);
    addAction(Device->acStartScope);

    auto* centre = new QWidget;
    auto* centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(2);
    AnalyserChart = CreateChart(TChartKind::AnalyserChart, centre);
    centreColumn->addWidget(AnalyserChart, 1);
    CursorReadout = new TCursorReadoutLabel(AnalyserChart, [this] {
        // The bottom axis' unit, each shown channel in its own unit.
        TCursorReadoutOptions o;
        o.SecondsPerXUnit = SecondsPerAxisUnit(AnalyserChart->BottomAxis().Title());
        o.Channels = {{0, QStringLiteral("CH1"), Channels->Columns[0]->Unit->currentText()},
                      {2, QStringLiteral("CH2"), Channels->Columns[1]->Unit->currentText()},
                      {3, QStringLiteral("Math"), Channels->Columns[0]->Unit->currentText()}};
        return o;
    });
    centreColumn->addWidget(CursorReadout);
    // The measurement table is made when it is first shown, under the
    // cursors' readout.
    Timebase = new TTimebaseStrip;
    centreColumn->addWidget(Timebase);
    row->insertWidget(0, centre, 1);
    Trigger = new TTriggerColumn;
    row->insertWidget(1, Trigger);

    Status = new TStatusReadouts(statusBar());
}

void TFMAnalyzer::WirePanels()
{
    // The device strip and the trigger channel's box. The driver list is
    // filled when the window is created (FormCreate).
    TDeviceStrip& d = *Device;
    d.DriverCombo->setEditText(QStringLiteral("Select an audio driver"));
    connect(d.DriverCombo, &QComboBox::currentTextChanged, this, &TFMAnalyzer::DriverComboChange);
    connect(&d, &TDeviceStrip::DriverListOpening, this, &TFMAnalyzer::DriverComboDropDown);
    // A rate chosen from the list or set by the program applies at once;
    // text being typed waits for Enter or for the box to lose focus.
    connect(d.cbSampletate, &QComboBox::currentTextChanged, this, [this] {
        if (!Device->cbSampletate->lineEdit()->isModified())
            ApplySampleRateBox();
    });
    connect(d.cbSampletate->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplySampleRateBox(); });
    connect(Channels->CHannelbox, &QComboBox::currentTextChanged, this, &TFMAnalyzer::CHannelboxChange);
    connect(d.rzBtStartScope, &QPushButton::clicked, this, &TFMAnalyzer::rzBtStartScopeClick);
    connect(d.Bt_CP, &QPushButton::clicked, this, &TFMAnalyzer::Bt_CPClick);
    connect(d.acStartScope, &QAction::triggered, this, &TFMAnalyzer::acStartScopeExecute);
    connect(acClose, &QAction::triggered, this, &TFMAnalyzer::acCloseExecute);

    // Timebase, trigger, channels, math and zoom.
    const TTimebaseStrip& t = *Timebase;
    connect(t.tbTimeBase, &QSlider::valueChanged, this, [this] { tbTimeBaseChange(); });
    connect(t.cbTimeBase, &QComboBox::currentIndexChanged, this, [this] { cbTimeBaseChange(); });
    connect(t.sbAutoXAchse, &QToolButton::clicked, this, [this] { sbAutoXAchseClick(); });
    const TTriggerColumn& g = *Trigger;
    connect(g.sbTriggerPlus, &QToolButton::clicked, this, [this] { sbTriggerPlusClick(Trigger->sbTriggerPlus); });
    connect(g.sbTriggerMinus, &QToolButton::clicked, this, [this] { sbTriggerPlusClick(Trigger->sbTriggerMinus); });
    connect(g.sbTriggerAutoSetLevel, &QToolButton::clicked, this, [this] { sbTriggerAutoSetLevelClick(); });
    connect(t.sbAutoset, &QToolButton::clicked, this, [this] { AutosetClick(); });
    connect(acAutoset, &QAction::triggered, this, [this] { AutosetClick(); });
    connect(Trigger, &TTriggerColumn::ArmSingle, this, [this] {
        Engine.ArmSingle();
        Status->StatusPanel[0]->setText(GetUIText(QStringLiteral("Armed"), 602));
    });
    connect(&Engine, &TScopeEngine::SingleCaptured, this,
            [this] { Status->StatusPanel[0]->setText(GetUIText(QStringLiteral("Stop (Single)"), 601)); });
    const TChannelPanel& c = *Channels;
    connect(c.BBTriggerCH1(), &QToolButton::clicked, this, [this] { BBTriggerCH1Click(); });
    connect(c.BBTriggerCH2(), &QToolButton::clicked, this, [this] { BBTriggerCH2Click(); });
    connect(c.buX1On(), &QToolButton::clicked, this, [this] { buX1OnClick(); });
    connect(c.buX2On(), &QToolButton::clicked, this, [this] { buX2OnClick(); });
    connect(c.trX1Offset(), &QSlider::valueChanged, this, [this] { trX1OffsetChange(); });
    connect(c.trX2Offset(), &QSlider::valueChanged, this, [this] { trX2OffsetChange(); });
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        connect(a, &QAction::triggered, this, [this, a] { CH1PCH2Click(a); });
    connect(Clear1, &QAction::triggered, this, [this] { Clear1Click(); });
    connect(c.cbOversamplingMode, &QCheckBox::toggled, this, [this] { cbOversamplingModeClick(); });
    connect(ZoomOut, &QAction::triggered, this, [this] { ZoomOutExecute(); });
    connect(acMeasurements, &QAction::toggled, this, [this](bool on) {
        if (on && !Measurements) {
            auto* column = static_cast<QBoxLayout*>(CursorReadout->parentWidget()->layout());
            Measurements = new TMeasurementTable;
            column->insertWidget(column->indexOf(CursorReadout) + 1, Measurements);
        }
        if (Measurements)
            Measurements->setVisible(on);
    });
    // The table's values are worked out only while it is shown.
    connect(acMeasurements, &QAction::toggled, this, [this](bool on) { Engine.MeasurementsWanted = on; });
    Engine.MeasurementsWanted = acMeasurements->isChecked();
    connect(acCursors, &QAction::toggled, AnalyserChart, &TChart::SetCursorsVisible);
    for (int ch = 0; ch < 2; ++ch) {
        const TChannelColumn* column = c.Columns[ch];
        connect(column->Zero, &QToolButton::clicked, this, [this, ch] { sbX1NullOffsetClick(ch); });
        connect(column->Unit, &QComboBox::currentIndexChanged, this, [this, ch] { cbX1UnitChange(ch); });
        connect(column->Ranges, &QListWidget::itemClicked, this, [this, ch] { lvX1Click(ch); });
        connect(column->Calculate, &QToolButton::clicked, this, [this, ch] { sbCalculatemVCH1Click(ch); });
    }

    // Every change of a panel reaches the engine's settings.
    connect(Timebase, &TTimebaseStrip::SettingsChanged, this, &TFMAnalyzer::SettingsChanged);
    connect(Trigger, &TTriggerColumn::SettingsChanged, this, &TFMAnalyzer::SettingsChanged);
    connect(Channels, &TChannelPanel::SettingsChanged, this, &TFMAnalyzer::SettingsChanged);
    connect(Channels, &TChannelPanel::InputChosen, this, &TFMAnalyzer::ShowChannelTitles);
    connect(Device, &TDeviceStrip::SettingsChanged, this, &TFMAnalyzer::SettingsChanged);
    for (QAction* a : {CH1MCH2, CH2MCH1, CH1PCH2})
        connect(a, &QAction::toggled, this, &TFMAnalyzer::SettingsChanged);

    // The tab order: the Hi-Res and trigger channel boxes, the device strip,
    // the channel columns, the timebase strip, the trigger column.
    std::vector<QWidget*> order{c.cbOversamplingMode, c.CHannelbox, d.DriverCombo,
                                d.cbSampletate,       d.Bt_CP,      d.rzBtStartScope};
    for (const TChannelColumn* column : c.Columns)
        order.insert(order.end(), {column->On, column->Offset, column->Unit, column->Ranges, column->Calibration,
                                   column->Zero, column->Calculate, column->Trigger});
    order.insert(order.end(), {t.cbTimeBase, t.sbAutoXAchse, t.sbAutoset, t.tbTimeBase, g.tbTriggerLEvel,
                               g.sbTriggerPlus, g.sbTriggerMinus, g.sbTriggerAutoSetLevel, g.cbTriggerMode,
                               g.sbTriggerArm, g.cbTriggerPosition, g.cbTriggerHysteresis, g.cbTriggerHoldoff});
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TFMAnalyzer::SettingsChanged()
{
    TScopeSettings s = Engine.Settings();
    Timebase->WriteSettings(s);
    Trigger->WriteSettings(s);
    Channels->WriteSettings(s);
    Device->WriteSettings(s);
    s.Math = SelectedMath();
    s.Refresh = acRefreshLive->isChecked() ? TRefreshMode::Live
                : acRefreshFast->isChecked() ? TRefreshMode::Fast
                                             : TRefreshMode::Standard;
    Engine.SetSettings(s);
}

// Every reading of the main window after a sequence of changes equals the
// reading of a fresh start set directly to the settings the sequence ends
// with: the status bar, the table of measurements, the level lights, the
// axes and the traces. The simulators' signals hold a whole number of
// periods per driver buffer, so every buffer begins at the same phase and
// a capture does not depend on when it was taken: the readings must agree
// to the last digit shown.
//
// A row is a sequence of steps separated by ','; a step is one or more
// actions separated by blanks, done at once; after each step the pending
// capture sizing runs (as its timer would) and one capture is taken:
//   tb=N        timebase bar position (0 "5us/div" .. 10 "10ms/div")
//   u1=N, u2=N  unit of CH1/CH2 (0 %Fs, 1 mVac, 2 dBFS)
//   r1=N, r2=N  range row of CH1/CH2, clicked
//   on1=B, on2=B  the CH1/CH2 button down (1) or up (0)
//   hr=B        Hi-Res
//   trig=N      the trigger button of CH1 (1) or CH2 (2)
//   in1=N, in2=N  the input box of CH1/CH2
//   drv=N       the driver (0 the simulator, 1 a second one of another
//               shape); the scope is stopped for it and started again
//   sr=N        the sample-rate box's position, likewise
//   ref=S|F|L   "Refresh": Standard, Fast, Live
//   stop, start

#include "chart/tchart.h"
#include "dialogrecorder.h"
#include "enginerig.h"
#include "modules/tonesettings.h"
#include "scope/channelcolumn.h"
#include "scope/main_f.h"
#include "scope/measurementtable.h"
#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <cmath>

namespace {

constexpr int BufferSize = 1024;

// The rate of a position of the rate box.
double RateAt(int position)
{
    return TScopeEngine::SampleRates[std::clamp(position, 0, 3)];
}

// A frequency of k periods per driver buffer.
double PerBuffer(int k, double rate)
{
    return k * rate / BufferSize;
}

// The program's simulator (four inputs) and a second one of two inputs,
// their signals set for the rate the row ends at.
TDriverList Simulators(double rate, std::array<TSignalSimulator*, 2>& sims)
{
    TDriverList drivers;
    drivers.push_back(PumpedSimulator([rate](TSimulatorSettings& s) {
        // 3 kHz at 48 kHz (Hi-Res is offered), -6 and -12 dBFS, 90 degrees
        // apart; a 94 Hz square at -20 dBFS; a 1031 Hz triangle at -3 dBFS.
        s.Inputs[0].Frequency = s.Inputs[1].Frequency = PerBuffer(64, rate);
        s.Inputs[2].Frequency = PerBuffer(2, rate);
        s.Inputs[3] = {TSimWave::Triangle, PerBuffer(22, rate), -3.0, 0.0, true};
    }));
    TSimulatorShape other;
    other.Name = QStringLiteral("Second Simulator");
    other.InputNames = {QStringLiteral("B In 1"), QStringLiteral("B In 2")};
    other.OutputCount = 2;
    drivers.push_back(PumpedSimulator(
        [rate](TSimulatorSettings& s) {
            s.Inputs[0] = {TSimWave::Sine, PerBuffer(48, rate), -10.0, 30.0, true};
            s.Inputs[1] = {TSimWave::Square, PerBuffer(22, rate), -8.0, 0.0, true};
        },
        other));
    for (int i = 0; i < 2; ++i)
        sims[std::size_t(i)] = static_cast<TSignalSimulator*>(drivers[std::size_t(i)].get());
    return drivers;
}

// The settings a window shows, as text (the row's expected end).
struct TShown {
    int driver, rate, timebase, unit[2], range[2], on[2], hiRes, input[2], trigger, offset[2], level;
    QString refresh, slope;
    QString Text() const
    {
        return QStringLiteral("drv=%1 sr=%2 tb=%3 u=%4,%5 r=%6,%7 on=%8,%9 hr=%10 in=%11,%12 trig=%13%15 ref=%14")
            .arg(driver)
            .arg(rate)
            .arg(timebase)
            .arg(unit[0])
            .arg(unit[1])
            .arg(range[0])
            .arg(range[1])
            .arg(on[0])
            .arg(on[1])
            .arg(hiRes)
            .arg(input[0])
            .arg(input[1])
            .arg(trigger)
            .arg(refresh)
            .arg(slope);
    }
};

struct TSequenceRig {
    DialogRecorder dialogs;
    std::array<TSignalSimulator*, 2> sims{};
    std::unique_ptr<TFMAnalyzer> w;

    explicit TSequenceRig(double rate)
    {
        w = std::make_unique<TFMAnalyzer>(Simulators(rate, sims));
        w->Device->DriverCombo->setCurrentIndex(0);
        w->SetRefresh(TRefreshMode::Standard);
        // Calibrated: 200 mV (CH1) and 500 mV (CH2) full scale.
        w->State.ChannelReadout[0].siKalmVMaxY = 200;
        w->State.ChannelReadout[1].siKalmVMaxY = 500;
        w->resize(1000, 700);
        w->show();
        w->acMeasurements->trigger();
    }

    bool running() const { return w->Engine.asiohost->Active(); }
    TSignalSimulator& sim() { return *sims[std::size_t(std::max(0, w->Engine.asiohost->DriverIndex()))]; }

    bool start()
    {
        w->Device->rzBtStartScope->click();
        return running();
    }
    void stop()
    {
        if (w->Device->rzBtStartScope->isChecked())
            w->Device->rzBtStartScope->click();
    }
    // What the timers due after a change would run before the next capture.
    void settle()
    {
        if (w->Engine.TimerParameter->isActive())
            w->TimerParameterTimer();
    }
    // One capture processed (in "Live" one tick over a whole capture's
    // length of new samples).
    bool capture()
    {
        TFMAnalyzer& m = *w;
        if (m.Refresh() == TRefreshMode::Live) {
            const int before = m.Engine.HeartbeatCounter;
            const std::size_t length = m.Engine.Capture.CaptureLength(m.Engine.asiohost->BufferSize());
            sim().Pump(int(length / BufferSize) + 1);
            m.Engine.TimerLiveTimer();
            return m.Engine.HeartbeatCounter != before;
        }
        return PumpCapture(sim(), m.Engine);
    }

    // Does one action; false with a message when it could not be done.
    QString act(const QString& action)
    {
        TFMAnalyzer& m = *w;
        const QString key = action.section('=', 0, 0);
        const QString value = action.section('=', 1);
        const int n = value.toInt();
        auto column = [&m](QChar c) -> TChannelColumn& { return *m.Channels->Columns[c == '2' ? 1 : 0]; };
        if (key == "tb") {
            m.Timebase->tbTimeBase->setValue(n);
        } else if (key == "u1" || key == "u2") {
            column(key[1]).Unit->setCurrentIndex(n);
        } else if (key == "r1" || key == "r2") {
            QListWidget* list = column(key[1]).Ranges;
            if (n >= list->count())
                return "no range row " + value;
            list->setCurrentRow(n);
            emit list->itemClicked(list->item(n));
        } else if (key == "on1" || key == "on2") {
            QToolButton* on = column(key[2]).On;
            if (on->isChecked() != (n != 0))
                on->click();
        } else if (key == "hr") {
            QCheckBox* box = m.Channels->cbOversamplingMode;
            if (n != 0 && !box->isEnabled())
                return QStringLiteral("Hi-Res not offered");
            box->setChecked(n != 0);
        } else if (key == "slope") {
            QToolButton* button = value == "-" ? m.Trigger->sbTriggerMinus : m.Trigger->sbTriggerPlus;
            if (!button->isChecked())
                button->click();
        } else if (key == "trig") {
            (n == 2 ? m.Channels->BBTriggerCH2() : m.Channels->BBTriggerCH1())->click();
        } else if (key == "in1" || key == "in2") {
            QComboBox* box = column(key[2]).InputName;
            if (n >= box->count())
                return "no input " + value;
            box->setCurrentIndex(n);
            emit box->activated(n);
        } else if (key == "drv" || key == "sr") {
            const bool wasRunning = running();
            stop();
            (key == "drv" ? m.Device->DriverCombo : m.Device->cbSampletate)->setCurrentIndex(n);
            if (wasRunning && !start())
                return QStringLiteral("no start");
        } else if (key == "ref") {
            (value == "L" ? m.acRefreshLive : value == "F" ? m.acRefreshFast : m.acRefreshStandard)->trigger();
        } else if (key == "stop") {
            stop();
        } else if (key == "start") {
            if (!start())
                return QStringLiteral("no start");
        } else {
            return "unknown action " + action;
        }
        return {};
    }

    // Where the readings of a shown channel do not match the signal of the
    // input its box shows (peak and frequency, to a part in a hundred).
    QStringList mismatches() const
    {
        const TFMAnalyzer& m = *w;
        QStringList r;
        const TSimulatorSettings& sim =
            sims[std::size_t(std::max(0, m.Device->DriverCombo->currentIndex()))]->Settings();
        for (int ch = 0; ch < 2; ++ch) {
            const TChannelColumn& c = *m.Channels->Columns[ch];
            if (!c.On->isChecked())
                continue;
            const TSimulatorInput& in = sim.Inputs[std::size_t(c.InputName->currentIndex())];
            const QString text = m.StatusText(4 + ch);
            const QRegularExpressionMatch found = QRegularExpression(R"(Up=(-?[\d.]+) CF=\S+ f=(\d+)Hz$)").match(text);
            if (!found.hasMatch()) {
                r << text;
                continue;
            }
            const double peak = std::pow(10.0, in.LevelDb / 20.0);
            const double fullScale = c.Unit->currentIndex() == 1 ? m.State.ChannelReadout[ch].siKalmVMaxY : 100.0;
            const double up = found.captured(1).toDouble();
            const bool upOk = c.Unit->currentIndex() == 2 ? std::abs(up - in.LevelDb) < 0.15
                                                          : std::abs(up - fullScale * peak) < 0.01 * fullScale * peak;
            const bool fOk = std::abs(found.captured(2).toDouble() - in.Frequency) < 0.01 * in.Frequency;
            if (!upOk || !fOk)
                r << QStringLiteral("%1 (input %2: peak %3 dBFS, %4 Hz)")
                         .arg(text)
                         .arg(c.InputName->currentIndex() + 1)
                         .arg(in.LevelDb)
                         .arg(in.Frequency);
            // The trace holds as many periods as the signal has in the time
            // the axis spans (rising crossings of the middle between its
            // extremes, one either way).
            TChartModel& chart = m.AnalyserChart->Model();
            const TChartSeries& trace = chart.Series(ch == 0 ? 0 : 2);
            const TChartAxis& time = chart.BottomAxis();
            const double seconds = time.Maximum() * (time.Title() == "ms" ? 1e-3 : 1e-6);
            const double middle = (trace.MinYValue() + trace.MaxYValue()) / 2;
            int crossings = 0;
            for (int i = 1; i < trace.Count(); ++i)
                crossings +=
                    trace.XValue(i) <= time.Maximum() && trace.YValue(i - 1) < middle && trace.YValue(i) >= middle;
            if (std::abs(crossings - seconds * in.Frequency) > 1.5)
                r << QStringLiteral("CH%1 trace: %2 periods in %3 s of a %4 Hz signal")
                         .arg(ch + 1)
                         .arg(crossings)
                         .arg(seconds)
                         .arg(in.Frequency);
        }
        return r;
    }

    TShown shown() const
    {
        const TFMAnalyzer& m = *w;
        TShown s{};
        s.driver = m.Device->DriverCombo->currentIndex();
        s.rate = m.Device->cbSampletate->currentIndex();
        s.timebase = m.Timebase->tbTimeBase->value();
        for (int ch = 0; ch < 2; ++ch) {
            const TChannelColumn& c = *m.Channels->Columns[ch];
            s.unit[ch] = c.Unit->currentIndex();
            s.range[ch] = c.Ranges->currentRow();
            s.on[ch] = c.On->isChecked();
            s.input[ch] = c.InputName->currentIndex();
            s.offset[ch] = c.Offset->value();
        }
        s.hiRes = m.Channels->cbOversamplingMode->isChecked();
        s.trigger = m.Channels->CHannelbox->currentIndex() + 1;
        s.slope = m.Trigger->sbTriggerPlus->isChecked() ? "+" : m.Trigger->sbTriggerMinus->isChecked() ? "-" : "";
        s.level = m.Trigger->tbTriggerLEvel->value();
        s.refresh = m.Refresh() == TRefreshMode::Live ? "L" : m.Refresh() == TRefreshMode::Fast ? "F" : "S";
        return s;
    }

    // Everything the window reads out, one "name=value" a line.
    QStringList readings() const
    {
        TFMAnalyzer& m = *w;
        QStringList r;
        // The samples a reading is measured over (the table's figures come
        // from the whole capture).
        r << QStringLiteral("samples=%1").arg(m.Engine.Capture.CaptureLength(m.Engine.asiohost->BufferSize()));
        for (int panel : {0, 4, 5})
            r << QStringLiteral("status%1=%2").arg(panel).arg(m.StatusText(panel));
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < m.Measurements->columnCount(); ++col)
                r << QStringLiteral("table%1.%2=%3")
                         .arg(row)
                         .arg(col)
                         .arg(m.Measurements->CellText(row, TMeasurementTable::TColumn(col)));
        r << "light1=" + m.Device->paLevelCH1->styleSheet() << "light2=" + m.Device->paLevelCH2->styleSheet();
        TChartModel& chart = m.AnalyserChart->Model();
        auto axis = [&r](const char* name, const TChartAxis& a) {
            r << QStringLiteral("%1=%2..%3 step %4 '%5' %6")
                     .arg(name)
                     .arg(a.Minimum())
                     .arg(a.Maximum())
                     .arg(a.Increment())
                     .arg(a.Title())
                     .arg(a.Visible() ? "shown" : "hidden");
        };
        axis("left", chart.LeftAxis());
        axis("right", chart.RightAxis());
        axis("bottom", chart.BottomAxis());
        for (int s : {0, 2, 3}) {
            const TChartSeries& series = chart.Series(s);
            r << QStringLiteral("series%1=%2 points from %6, %3..%4 offset %5")
                     .arg(s)
                     .arg(series.Count())
                     .arg(series.Count() ? series.MinYValue() : 0, 0, 'f', 2)
                     .arg(series.Count() ? series.MaxYValue() : 0, 0, 'f', 2)
                     .arg(series.DisplayOffset())
                     .arg(series.Count() ? series.YValue(0) : 0, 0, 'f', 2);
        }
        return r;
    }
};

} // namespace

class TestSequences : public QObject {
    Q_OBJECT
private slots:
    void readingsEqualFreshStart_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("shown");
        // The settings each sequence ends with, as the window shows them.
        QTest::newRow("timebase down and up") << "tb=10,tb=0,tb=7"
                                              << "drv=0 sr=1 tb=7 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("units round") << "u1=1 u2=2,u1=2,u2=0 u1=0,tb=9"
                                     << "drv=0 sr=1 tb=9 u=0,0 r=1,1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("mVac and ranges") << "u1=1,r1=2,u2=1 r2=4,tb=4"
                                         << "drv=0 sr=1 tb=4 u=1,1 r=2,4 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("dBFS after a range") << "r1=3,u1=2,tb=2"
                                            << "drv=0 sr=1 tb=2 u=2,0 r=1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("channels off and on") << "on1=0,on2=0,tb=8,on1=1"
                                             << "drv=0 sr=1 tb=8 u=0,0 r=-1,-1 on=1,0 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res on at 5us") << "tb=0,hr=1"
                                          << "drv=0 sr=1 tb=0 u=0,0 r=-1,-1 on=1,0 hr=1 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res on at 10ms") << "tb=10,hr=1"
                                           << "drv=0 sr=1 tb=10 u=0,0 r=-1,-1 on=1,0 hr=1 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res on then off at 5us") << "tb=0,hr=1,hr=0"
                                                   << "drv=0 sr=1 tb=0 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res off after a timebase step")
            << "tb=0,hr=1,tb=1,hr=0"
            << "drv=0 sr=1 tb=1 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res, then rate and timebase")
            << "hr=1,sr=2,tb=3"
            << "drv=0 sr=2 tb=3 u=0,0 r=-1,-1 on=1,0 hr=1 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res on CH2, CH1 back on") << "trig=2,hr=1,on1=1"
                                                    << "drv=0 sr=1 tb=0 u=0,0 r=-1,-1 on=1,1 hr=1 in=0,1 trig=2+ ref=S";
        QTest::newRow("rate up and down") << "sr=3,tb=6,sr=0"
                                          << "drv=0 sr=0 tb=6 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("inputs swapped and routed") << "in1=2,in2=3,tb=9,in1=1 in2=0"
                                                   << "drv=0 sr=1 tb=9 u=0,0 r=-1,-1 on=1,1 hr=0 in=1,0 trig=1 ref=S";
        QTest::newRow("input 4 then a unit") << "in2=3,u2=1,r2=1"
                                             << "drv=0 sr=1 tb=0 u=0,1 r=-1,1 on=1,1 hr=0 in=0,3 trig=1 ref=S";
        QTest::newRow("other driver") << "tb=8,drv=1"
                                      << "drv=1 sr=1 tb=8 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("other driver and back, routed")
            << "in1=3,drv=1,in1=1,drv=0"
            << "drv=0 sr=1 tb=0 u=0,0 r=-1,-1 on=1,1 hr=0 in=3,1 trig=1 ref=S";
        QTest::newRow("Fast then Standard") << "ref=F,tb=3,ref=S"
                                            << "drv=0 sr=1 tb=3 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Live after changes") << "tb=10,u1=1,ref=L,tb=5"
                                            << "drv=0 sr=1 tb=5 u=1,0 r=1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=L";
        QTest::newRow("Live then Standard") << "ref=L,tb=9,u2=2,ref=S"
                                            << "drv=0 sr=1 tb=9 u=0,2 r=-1,1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Live, Hi-Res") << "ref=L,tb=1,hr=1"
                                      << "drv=0 sr=1 tb=1 u=0,0 r=-1,-1 on=1,0 hr=1 in=0,1 trig=1 ref=L";
        QTest::newRow("Live: rate, driver, routing") << "ref=L,sr=2,tb=8,drv=1,in1=1 in2=0,u1=2"
                                                     << "drv=1 sr=2 tb=8 u=2,0 r=1,-1 on=1,1 hr=0 in=1,0 trig=1 ref=L";
        QTest::newRow("Live: channel off, stop, Fast, start")
            << "ref=L,on2=0,tb=10,stop,ref=F,start,tb=6"
            << "drv=0 sr=1 tb=6 u=0,0 r=-1,-1 on=1,0 hr=0 in=0,1 trig=1 ref=F";
        QTest::newRow("rate down with Hi-Res off, units, ranges")
            << "sr=3,tb=0,hr=1,u1=1,r1=4,hr=0,sr=0,u2=2 r2=3"
            << "drv=0 sr=0 tb=0 u=1,2 r=4,3 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res, other channel on, its unit")
            << "hr=1,on2=1,u2=1"
            << "drv=0 sr=1 tb=0 u=0,1 r=-1,1 on=1,1 hr=1 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res, other channel on, its input")
            << "hr=1,on2=1,in2=2"
            << "drv=0 sr=1 tb=0 u=0,0 r=-1,-1 on=1,1 hr=1 in=0,2 trig=1 ref=S";
        QTest::newRow("Hi-Res, trigger moved to CH2")
            << "hr=1,trig=2"
            << "drv=0 sr=1 tb=0 u=0,0 r=-1,-1 on=0,1 hr=1 in=0,1 trig=2+ ref=S";
        QTest::newRow("Hi-Res, trigger channel's unit")
            << "hr=1,u1=2,tb=4"
            << "drv=0 sr=1 tb=4 u=2,0 r=1,-1 on=1,0 hr=1 in=0,1 trig=1 ref=S";
        QTest::newRow("unit changed while off") << "on1=0,u1=1,on1=1"
                                                << "drv=0 sr=1 tb=0 u=1,0 r=1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("input changed while off") << "on2=0,in2=3,on2=1"
                                                 << "drv=0 sr=1 tb=0 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,3 trig=1 ref=S";
        QTest::newRow("input 4 on the first driver, then the second")
            << "in1=3,drv=1"
            << "drv=1 sr=1 tb=0 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Live: Hi-Res, other channel's unit")
            << "ref=L,hr=1,on2=1,u2=2"
            << "drv=0 sr=1 tb=0 u=0,2 r=-1,1 on=1,1 hr=1 in=0,1 trig=1 ref=L";
        QTest::newRow("Live while stopped, rate up") << "stop,ref=L,sr=3,start,tb=9"
                                                     << "drv=0 sr=3 tb=9 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=L";
        QTest::newRow("Hi-Res in Live, then Standard, off")
            << "ref=L,hr=1,u1=1,ref=S,hr=0"
            << "drv=0 sr=1 tb=0 u=1,0 r=1,-1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Hi-Res on CH2 of the second driver")
            << "drv=1,in1=1 in2=0,trig=2,hr=1,tb=5,on1=1"
            << "drv=1 sr=1 tb=5 u=0,0 r=-1,-1 on=1,1 hr=1 in=1,0 trig=2+ ref=S";
        QTest::newRow("driver and rate with a stop between")
            << "stop,drv=1,sr=2,start,u2=1,stop,drv=0,start"
            << "drv=0 sr=2 tb=0 u=0,1 r=-1,1 on=1,1 hr=0 in=0,1 trig=1 ref=S";
        QTest::newRow("Live: inputs chosen while running")
            << "ref=L,in2=2,tb=7,in1=3"
            << "drv=0 sr=1 tb=7 u=0,0 r=-1,-1 on=1,1 hr=0 in=3,2 trig=1 ref=L";
        QTest::newRow("triggered, timebase and unit")
            << "slope=+,tb=10,u1=1,tb=6"
            << "drv=0 sr=1 tb=6 u=1,0 r=1,-1 on=1,1 hr=0 in=0,1 trig=1+ ref=S";
        QTest::newRow("triggered on CH2, falling, Live")
            << "trig=2,slope=-,ref=L,tb=5,in2=3"
            << "drv=0 sr=1 tb=5 u=0,0 r=-1,-1 on=1,1 hr=0 in=0,3 trig=2- ref=L";
        QTest::newRow("triggered, Hi-Res, other channel on")
            << "slope=+,hr=1,on2=1,tb=2"
            << "drv=0 sr=1 tb=2 u=0,0 r=-1,-1 on=1,1 hr=1 in=0,1 trig=1+ ref=S";
        QTest::newRow("stopped, changed, started") << "stop,tb=9 u1=1 in2=2,start"
                                                   << "drv=0 sr=1 tb=9 u=1,0 r=1,-1 on=1,1 hr=0 in=0,2 trig=1 ref=S";
    }
    void readingsEqualFreshStart()
    {
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        // The rate the row ends at sets the signals of both runs.
        int finalRate = 1;
        for (const QString& action : steps.split(QRegularExpression("[, ]"), Qt::SkipEmptyParts))
            if (action.startsWith("sr="))
                finalRate = action.mid(3).toInt();
        const double rate = RateAt(finalRate);

        TSequenceRig changed(rate);
        changed.w->Device->cbSampletate->setCurrentIndex(1);
        QVERIFY(changed.start());
        changed.settle();
        QVERIFY(changed.capture());
        for (const QString& step : steps.split(',')) {
            for (const QString& action : step.split(' ', Qt::SkipEmptyParts)) {
                const QString error = changed.act(action);
                QVERIFY2(error.isEmpty(), qPrintable(action + ": " + error));
            }
            changed.settle();
            if (changed.running())
                QVERIFY2(changed.capture(), qPrintable(step));
        }
        // Two more captures: whatever was under way at the last step is
        // done.
        QVERIFY(changed.capture());
        QVERIFY(changed.capture());
        const TShown end = changed.shown();
        QCOMPARE(end.Text(), shown);
        const QStringList after = changed.readings();
        // The readings are those of the signal on the inputs shown.
        const QStringList wrong = changed.mismatches();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));

        // A fresh start set directly to the same settings: what the settings
        // file keeps before the start, the rest after the first capture.
        TSequenceRig fresh(rate);
        TFMAnalyzer& w = *fresh.w;
        QVERIFY(fresh.act(QStringLiteral("drv=%1").arg(end.driver)).isEmpty());
        w.Device->cbSampletate->setCurrentIndex(end.rate);
        QVERIFY(fresh.act("ref=" + end.refresh).isEmpty());
        for (int ch = 0; ch < 2; ++ch) {
            const QString c = QString::number(ch + 1);
            QVERIFY(fresh.act(QStringLiteral("in%1=%2").arg(c).arg(end.input[ch])).isEmpty());
            QVERIFY(fresh.act(QStringLiteral("u%1=%2").arg(c).arg(end.unit[ch])).isEmpty());
            if (end.range[ch] >= 0)
                QVERIFY(fresh.act(QStringLiteral("r%1=%2").arg(c).arg(end.range[ch])).isEmpty());
        }
        w.Timebase->tbTimeBase->setValue(end.timebase);
        if (end.trigger == 2)
            QVERIFY(fresh.act("trig=2").isEmpty());
        if (!end.slope.isEmpty())
            QVERIFY(fresh.act("slope=" + end.slope).isEmpty());
        QVERIFY(fresh.start());
        fresh.settle();
        QVERIFY(fresh.capture());
        if (end.hiRes)
            QVERIFY(fresh.act("hr=1").isEmpty());
        for (int ch = 0; ch < 2; ++ch) {
            w.Channels->Columns[ch]->Offset->setValue(end.offset[ch]);
            QVERIFY(fresh.act(QStringLiteral("on%1=%2").arg(ch + 1).arg(end.on[ch])).isEmpty());
        }
        w.Trigger->tbTriggerLEvel->setValue(end.level);
        // The captures sized for the settings as they now are.
        w.TimerParameterTimer();
        QVERIFY(fresh.capture());
        QVERIFY(fresh.capture());
        QCOMPARE(fresh.shown().Text(), shown);
        const QStringList expected = fresh.readings();

        QStringList differences;
        for (int i = 0; i < std::min(after.size(), expected.size()); ++i)
            if (after[i] != expected[i])
                differences << "after:    " + after[i] << "expected: " + expected[i];
        QVERIFY2(differences.isEmpty(), qPrintable("\n" + differences.join('\n')));
        QCOMPARE(after.size(), expected.size());
    }

    // The generator's frequency kept from a faster rate plays, after a
    // change to a slower rate, as the generator's own entry would play it
    // there: at the highest frequency below half the rate that its spin
    // steps reach. CH1 hears the tone alone (its input's own signal off,
    // the loop-back on).
    void generatorToneBelowHalfTheRate_data()
    {
        QTest::addColumn<QString>("rates"); // rate box positions, one start each
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reading");
        QTest::newRow("30 kHz, 192 kHz then 48 kHz") << "3,1"
                                                     << "30000"
                                                     << "f=23000Hz";
        QTest::newRow("22050 Hz at 44.1 kHz") << "2,0"
                                              << "22050"
                                              << "f=22000Hz";
        QTest::newRow("23999 Hz at 48 kHz") << "1"
                                            << "23999"
                                            << "f=23000Hz";
        QTest::newRow("20 kHz stays at 44.1 kHz") << "3,0"
                                                  << "20000"
                                                  << "f=20000Hz";
    }
    void generatorToneBelowHalfTheRate()
    {
        QFETCH(QString, rates);
        QFETCH(QString, stored);
        QFETCH(QString, reading);
        auto toneOnly = [](TSequenceRig& rig, const QString& text) {
            TFMAnalyzer& w = *rig.w;
            TSimulatorSettings s = rig.sims[0]->Settings();
            s.Inputs[0].Wave = TSimWave::Off;
            rig.sims[0]->SetSettings(s);
            w.State.GeneratorFrequencyText = text;
            w.Engine.Generator.ButtonDown = [] { return true; };
            w.Engine.Generator.DisplayText = [&w] { return w.State.GeneratorFrequencyText; };
            w.Timebase->tbTimeBase->setValue(7);
        };
        auto frequency = [](TSequenceRig& rig) {
            rig.settle();
            if (!rig.capture() || !rig.capture())
                return QStringLiteral("no capture");
            return rig.w->StatusText(4).section(' ', -1);
        };
        TSequenceRig changed(RateAt(1));
        toneOnly(changed, stored);
        QString last;
        for (const QString& position : rates.split(',')) {
            changed.stop();
            changed.w->Device->cbSampletate->setCurrentIndex(position.toInt());
            QVERIFY(changed.start());
            last = frequency(changed);
        }
        QCOMPARE(last, reading);
        QCOMPARE(changed.w->Engine.Capture.FSine.Frequency(), reading.mid(2, reading.size() - 4).toFloat());

        // A fresh start at the last rate with the frequency typed there.
        const int rate = rates.section(',', -1).toInt();
        TSequenceRig fresh(RateAt(1));
        toneOnly(fresh, stored);
        fresh.w->Device->cbSampletate->setCurrentIndex(rate);
        fresh.w->State.GeneratorFrequencyText =
            AcceptFrequencyEntry(stored, fresh.w->Device->cbSampletate->currentText()).text;
        QVERIFY(fresh.start());
        QCOMPARE(frequency(fresh), last);
    }
};

DURADIR_TEST_MAIN(TestSequences)
#include "tst_sequences.moc"

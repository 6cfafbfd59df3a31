// What the engine hands the main window after each capture, shown: the
// level lights, the heartbeat, the Hi-Res box, the traces and the trigger
// marker on the chart, the trigger panel and the readouts.

#include "main_f.h"

#include "chart/tchart.h"
#include "core/localenum.h"
#include "core/uitext.h"
#include "scope/channelpanel.h"
#include "scope/devicestrip.h"
#include "scope/measurementtable.h"
#include "scope/statusreadouts.h"
#include "scope/triggercolumn.h"
#include "scope/units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

#include <cmath>

namespace {

// Numbers of the status line: fixed point in the user's locale; a value that
// is not a number shows as "---".
QString readoutNumber(float value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("---");
    return FormatLocaleNumber(double(value), decimals);
}

} // namespace

QString TFMAnalyzer::StatusText(int panel) const
{
    return Status->Text(panel);
}

void TFMAnalyzer::ShowStatusMessage(const QString& text, int ms)
{
    statusBar()->showMessage(text, ms);
}

void TFMAnalyzer::ShowFrame(TScopeFrame& frame)
{
    // The time axis' step for the timebase the capture was taken at.
    ScreenSeconds();
    TFrameResult& r = frame.Result;
    Device->ShowLevels(r.levelPeak[0], r.levelPeak[1]);
    // Heartbeat: 1 .. 100, 0, 1 .. once per capture.
    Device->ShowHeartbeat(frame.Heartbeat);

    Channels->cbOversamplingMode->setEnabled(r.hiResEnabled);
    if (r.tracesBuilt)
        DrawScopeTraces(r.traces, frame.Input.triggerChannel);
    shownCaptureLength_ = r.length;

    // Readouts in the status bar.
    for (int ch = 0; ch < 2; ++ch) {
        const TmVCalData& d = frame.Readout[ch];
        const TChannelColumn& c = *Channels->Columns[ch];
        QString text;
        if (c.On->isChecked() && !frame.Connected[std::size_t(ch)]) {
            // A source that went away: no figures of a silent port.
            text = QStringLiteral("CH%1 ").arg(ch + 1) + GetUIText(QStringLiteral("not connected"), 702);
        } else if (c.On->isChecked()) {
            // "dBFS": the levels in dB, the trace as it is; the crest factor
            // (peak over RMS) stays a ratio, and a silent channel has none.
            const bool dB = c.Unit->currentIndex() == UnitDbfs;
            const float rms = dB ? LevelDbfs(d.siRMS, true) : d.siRMS; // no signal (-11): "---"
            const float peak = dB ? LevelDbfs(d.siPeak, false) : d.siPeak;
            const float crest = d.siCrest > 0 ? d.siCrest : NAN;
            text = QStringLiteral("CH%1 Urms(%2)=%3 Up=%4 CF=%5 f=%6Hz")
                       .arg(ch + 1)
                       .arg(c.Unit->currentText(), readoutNumber(rms, 1), readoutNumber(peak, 1),
                            readoutNumber(crest, 2), readoutNumber(d.sifr, 0));
        } else {
            text = ch == 0 ? GetUIText(QStringLiteral("CH1 off"), 130) : GetUIText(QStringLiteral("CH2 off"), 131);
        }
        Status->ShowReadout(ch, text);
    }
    // The table's levels in the trace's unit ("dBFS" has its own columns).
    if (Measurements && Measurements->isVisible())
        for (int ch = 0; ch < 2; ++ch) {
            const QComboBox* unit = Channels->Columns[ch]->Unit;
            Measurements->ShowChannel(ch, r.measurements[ch], TraceUnitText(unit->currentIndex(), unit->currentText()),
                                      Channels->Columns[ch]->On->isChecked());
        }

    // A first start without a settings file shows the signal whole.
    if (AutosetOnFirstSignal && AutosetClick(true))
        AutosetOnFirstSignal = false;
}

void TFMAnalyzer::DrawScopeTraces(TraceResult& r, int triggerChannel)
{
    TChartModel& m = AnalyserChart->Model();
    TChartAxis& bottom = m.BottomAxis();
    // A frequency that is not a number leaves the axis as it was.
    if (std::isfinite(r.axisMaximum) && r.axisMaximum > bottom.Minimum())
        bottom.SetMaximum(r.axisMaximum);
    bottom.SetTitle(r.axisTitle);

    TChartSeries& marker = m.Series(1);
    marker.Clear();
    marker.AddXY(0, double(r.markerY));
    marker.AddXY(bottom.Maximum(), double(r.markerY));
    marker.SetActive(r.markerVisible);
    marker.SetSeriesColor(m.Series(triggerChannel == 1 ? 2 : 0).SeriesColor());

    if (r.drawn()) {
        auto assign = [](TChartSeries& s, TracePoints& pts) { s.AssignPoints(std::move(pts.x), std::move(pts.y)); };
        assign(m.Series(0), r.ch1);
        assign(m.Series(2), r.ch2);
        // The points stay as measured; the chart draws them shifted.
        m.Series(0).SetDisplayOffset(double(r.offset[0]));
        m.Series(2).SetDisplayOffset(double(r.offset[1]));
        assign(m.Series(3), r.math);
    }
    Status->ShowFound(r.found, r.freeRun);
    Trigger->ShowFound(r.found, r.freeRun);
    AnalyserChart->Invalidate();
}

#pragma once
// A sweep through the running scope: it plays each frequency on the
// generator's tone (the capture cycle's), takes the scope's captures as a
// frame sink, throws away those that settle, measures one per frequency
// (sweepmath.h) and hands each point on as soon as it is measured. The tone
// as it was comes back when the sweep ends. No widget: the sweep window and
// the "sweep" command both run one.

#include "acquisition/capturecycle.h"
#include "analysis/sweepmath.h"
#include "core/framesink.h"
#include "core/programstate.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class TSweepRunner : public QObject, public TFrameSink {
    Q_OBJECT
public:
    TSweepRunner(TCaptureCycle& capture, TProgramState& state, QObject* parent = nullptr);
    ~TSweepRunner() override;

    // The scope as the sweep needs it: whether it streams, its rate and its
    // driver's buffer size.
    std::function<bool()> ScopeRunning;
    std::function<double()> SampleRate;
    std::function<int()> BufferSize;
    // Asks the scope for captures of the capture cycle (true) for the time
    // of a sweep, and lets it go back to its refresh (false); optional.
    std::function<void(bool)> HoldCaptureCycle;

    // Starts a sweep on the running scope. False with the reason (the scope
    // is stopped, a value of the plan is out of range).
    bool Start(const TSweepPlan& plan, QString& error);
    // Ends a sweep under way; the points so far stay. A sweep also ends so
    // (not completed) when the scope stops or loses its device: it looks
    // every WatchIntervalMs.
    static constexpr int WatchIntervalMs = 250;
    void Cancel();
    bool Running() const { return stepper_ != nullptr; }
    const TSweepPlan& Plan() const { return plan_; }
    // Every point measured so far, their unwrapped phases made continuous.
    const std::vector<TSweepPoint>& Points() const { return points_; }
    // The frequencies of the sweep under way (or the last one).
    const std::vector<double>& Frequencies() const { return frequencies_; }

    bool WantsFrames() const override { return Running(); }
    bool WantsCapture() const override { return true; }
    void TakeFrame(const TFrame& frame) override;

signals:
    // A new frequency plays (index of count).
    void Progress(int index, int count, double frequency);
    void PointMeasured(const TSweepPoint& point);
    // The sweep has ended: every frequency measured (completed) or cancelled.
    void Finished(bool completed);

private:
    void PlayCurrent();
    void SizeCaptures();
    void End(bool completed);

    TCaptureCycle& capture_;
    TProgramState& state_;
    TSweepPlan plan_;
    std::vector<double> frequencies_;
    std::unique_ptr<TSweepStepper> stepper_;
    std::vector<TSweepPoint> points_;
    std::vector<float> reference_, measured_;
    // The tone as it was before the sweep.
    bool toneOn_ = false;
    float toneGain_ = 0;
    float toneFrequency_ = 0;
    std::int32_t buffersPerCapture_ = 0;
    double rate_ = 0;
    QTimer watch_;
};

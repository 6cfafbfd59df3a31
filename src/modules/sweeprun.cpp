/*
 * Runs a frequency sweep on the capture cycle's generator tone and measures one point per
 * frequency from the scope's captures. Start checks the scope and the plan, saves the tone's on
 * state, gain, frequency and buffers per capture, sets the sweep level and plays the first
 * frequency. TakeFrame then gives each capture to the stepper, analyses the ones it accepts into
 * points and moves on to the next frequency. End is reached on completion, on Cancel, on
 * destruction or when the watch timer finds the scope stopped; it puts the saved tone and capture
 * length back, releases the capture cycle and emits Finished.
 */
#include "modules/sweeprun.h"

#include <algorithm>
#include <cmath>

TSweepRunner::TSweepRunner(TCaptureCycle& capture, TProgramState& state, QObject* parent)
    : QObject(parent)
    , capture_(capture)
    , state_(state)
{
    watch_.setInterval(WatchIntervalMs);
    // The watch ends the sweep, not completed, once ScopeRunning reports false; with no
    // ScopeRunning hook set it never ends a sweep.
    connect(&watch_, &QTimer::timeout, this, [this] {
        if (Running() && ScopeRunning && !ScopeRunning())
            End(false);
    });
}

TSweepRunner::~TSweepRunner()
{
    // Ending here restores the tone and emits Finished(false) before the runner goes away.
    if (Running())
        End(false);
}

bool TSweepRunner::Start(const TSweepPlan& plan, QString& error)
{
    if (Running()) {
        error = QStringLiteral("A sweep is under way.");
        return false;
    }
    // An unset ScopeRunning hook counts as a stopped scope.
    if (!ScopeRunning || !ScopeRunning()) {
        error = QStringLiteral("Start the scope first: the sweep measures through it.");
        return false;
    }
    // Without a SampleRate hook the rate is 0, and SweepPlanError judges the plan with it.
    const double rate = SampleRate ? SampleRate() : 0.0;
    error = SweepPlanError(plan, rate);
    if (!error.isEmpty())
        return false;
    plan_ = plan;
    rate_ = rate;
    // The generator plays 32-bit frequencies: the sweep measures at the
    // frequencies it really plays.
    frequencies_.clear();
    // Each frequency goes through float, the type PlayCurrent hands to FSine, so the stepper, the
    // analysis and the reported points all use the frequency that really plays.
    for (double f : SweepFrequencies(plan.From, plan.To, plan.PointsPerDecade))
        frequencies_.push_back(double(float(f)));
    points_.clear();
    // Running() turns true here, so WantsFrames and TakeFrame start taking frames from this point
    // on.
    stepper_ = std::make_unique<TSweepStepper>(frequencies_, plan.SettleSeconds, rate);
    // These four values are what End writes back.
    toneOn_ = capture_.GeneratorOn.load(std::memory_order_relaxed);
    toneGain_ = capture_.GeneratorGain.load(std::memory_order_relaxed);
    toneFrequency_ = capture_.FSine.Frequency();
    buffersPerCapture_ = capture_.BuffersPerCapture.load(std::memory_order_relaxed);
    capture_.GeneratorGain.store(GeneratorGainFor(plan.LevelDb), std::memory_order_relaxed);
    if (HoldCaptureCycle)
        HoldCaptureCycle(true);
    PlayCurrent();
    // The tone is switched on only after the first frequency, the level and the capture length are
    // set.
    capture_.GeneratorOn.store(true, std::memory_order_relaxed);
    watch_.start();
    return true;
}

void TSweepRunner::Cancel()
{
    if (Running())
        End(false);
}

void TSweepRunner::End(bool completed)
{
    watch_.stop();
    // Resetting the stepper first makes Running() false before the restore and before Finished is
    // emitted.
    stepper_.reset();
    capture_.FSine.SetFrequency(toneFrequency_);
    capture_.GeneratorGain.store(toneGain_, std::memory_order_relaxed);
    capture_.GeneratorOn.store(toneOn_, std::memory_order_relaxed);
    // A saved count of 0 or less is not written back.
    if (buffersPerCapture_ > 0)
        capture_.BuffersPerCapture.store(buffersPerCapture_, std::memory_order_relaxed);
    if (HoldCaptureCycle)
        HoldCaptureCycle(false);
    emit Finished(completed);
}

void TSweepRunner::PlayCurrent()
{
    const double f = stepper_->Frequency();
    capture_.FSine.SetFrequency(float(f));
    SizeCaptures();
    emit Progress(int(stepper_->Index()), int(stepper_->Count()), f);
}

void TSweepRunner::SizeCaptures()
{
    const double f = stepper_->Frequency();
    // Captures long enough for the frequency, in whole driver buffers and
    // no longer than the capture vectors hold.
    const int size = BufferSize ? BufferSize() : 0;
    if (size > 0) {
        // Example: if SweepCaptureSeconds gave 0.1 s at 48000 Hz with 1024-sample buffers, 4800 /
        // 1024 = 4.69 rounds up to 5 buffers; with 16384 samples of room the most is 16, so 5 is
        // stored.
        const double wanted = std::ceil(SweepCaptureSeconds(f) * rate_ / size);
        const std::size_t room = std::min(capture_.InputCapture[0].ArrInputSingleChannel.size(),
                                          capture_.InputCapture[1].ArrInputSingleChannel.size());
        const double most = std::max<double>(1.0, std::floor(double(room) / size));
        capture_.BuffersPerCapture.store(std::int32_t(std::clamp(wanted, 1.0, most)), std::memory_order_relaxed);
    }
}

void TSweepRunner::TakeFrame(const TFrame& frame)
{
    // A frame without both channels is skipped and does not count toward settling.
    if (!Running() || !frame.Capture[0] || !frame.Capture[1])
        return;
    // The shortest of the stated length and both vectors, so no read runs past either channel.
    const std::size_t length = std::min({frame.CaptureLength, frame.Capture[0]->size(), frame.Capture[1]->size()});
    // False while the stepper still discards settling captures.
    if (!stepper_->TakeCapture(length))
        return;
    const double f = stepper_->Frequency();
    // Not one period in the capture (the scope sized its captures anew in
    // between, for its timebase): the next capture, sized again.
    if (WholePeriodSpan(length, rate_, f) == 0) {
        SizeCaptures();
        return;
    }
    // Back to full scale 1.0 from the display units of each channel.
    auto raw = [&](int ch, std::vector<float>& out) {
        // A zero display factor would divide by zero, so that channel reads as all zeros instead.
        const float scale = 100.0f * state_.ChannelReadout[ch].siYChartfaktor;
        const float* in = frame.Capture[ch]->data();
        out.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            out[i] = scale != 0.0f ? in[i] / scale : 0.0f;
    };
    raw(plan_.Measured, measured_);
    const float* reference = nullptr;
    // With the Output reference no reference samples are passed; the analysis gets the generator
    // gain for the plan's level as the known level.
    if (plan_.Reference != TSweepReference::Output) {
        raw(int(plan_.Reference), reference_);
        reference = reference_.data();
    }
    std::optional<TSweepPoint> p =
        AnalyseSweepCapture(reference, measured_.data(), length, rate_, f, double(GeneratorGainFor(plan_.LevelDb)));
    TSweepPoint point;
    if (p) {
        point = *p;
    } else {
        // A silent reference: the point is there, without numbers.
        const double nan = std::nan("");
        point.GainDb = point.PhaseDeg = point.PhaseUnwrapped = nan;
        point.ThdDb = point.ThdPercent = point.ThdNDb = point.ThdNPercent = nan;
        point.Frequency = f;
    }
    points_.push_back(point);
    // The unwrapping is redone over all points each time, so the newest point's unwrapped phase
    // carries on from the ones before it.
    SweepPhasesUnwrapped(points_);
    emit PointMeasured(points_.back());
    stepper_->Advance();
    // The last point ends the sweep as completed; otherwise the next frequency plays.
    if (stepper_->Done()) {
        End(true);
        return;
    }
    PlayCurrent();
}

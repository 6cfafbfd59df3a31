#pragma once
// The scope without its window: the audio host, the capture cycle and its
// wake-up, the capture timers, start and stop, a device that goes away and the
// tries to start again, and the per-capture loop (frame processor, then the
// frame sinks). It reads a plain settings record (scopesettings.h) and tells
// what happens through its signals; it owns no widget. The main window owns
// one and shows what it emits; tests drive it with a simulator pumped buffer
// by buffer.
//
// Threads: the buffer-switch handler runs on the driver's thread and touches
// the capture cycle only (capturecycle.h states the hand-over); everything
// else, signals included, runs on the thread that made the engine.

#include "acquisition/asiohost.h"
#include "acquisition/capturecycle.h"
#include "acquisition/samplering.h"
#include "acquisition/wakeup.h"
#include "core/framesink.h"
#include "core/notices.h"
#include "core/programstate.h"
#include "scope/frameprocessor.h"
#include "scope/scopesettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

class TScopeEngine : public QObject {
    Q_OBJECT
public:
    // The scope refuses shorter driver buffers.
    static constexpr int MinimumBufferSize = 1024;
    // The pause between a shown capture and the next: Timer1's interval.
    static constexpr int RefreshStandardMs = 100;
    static constexpr int RefreshFastMs = 15;
    // The rates of the sample-rate box.
    static constexpr double SampleRates[4] = {44100.0, 48000.0, 96000.0, 192000.0};
    // The position of a rate among SampleRates (-1: not there).
    static int RatePosition(double rate);

    // state: the program-wide values the engine reads and writes (the
    // readouts and calibration of both channels, the generator's last
    // frequency). It must outlive the engine.
    TScopeEngine(TDriverList drivers, TProgramState& state, QObject* parent = nullptr);
    // Stops the stream and closes the driver.
    ~TScopeEngine() override;

    // ---- Settings
    void SetSettings(const TScopeSettings& settings);
    const TScopeSettings& Settings() const { return settings_; }
    // The timebase's screen time (its stored 32-bit value).
    float ScreenSeconds() const;

    // ---- The audio host, the capture cycle and the processing
    std::unique_ptr<TASIOHost> asiohost;
    TCaptureCycle Capture;
    TFrameProcessor Frames;

    // The generator window as the capture preparation reads it; the start-up
    // installs the window's own. Without it the tone is off, the display
    // shows "1000" and no level handler runs.
    struct TGeneratorHooks {
        std::function<bool()> ButtonDown = [] { return false; };                      // buSine is down
        std::function<QString()> DisplayText = [] { return QStringLiteral("1000"); }; // rzLEDFrequenz's text
        std::function<void()> LevelChange;                                            // tbNoiseVolChange
        // The frequency read was above what the rate lets the tone play and
        // plays at the highest one below half the rate: the display and the
        // settings take it, as after the generator's own entry.
        std::function<void(int hz)> FrequencyLimited;
    };
    TGeneratorHooks Generator;

    // The driver or the sample rate changed; PrepareCapture applies the rate.
    bool SampleRatePending = false;
    // The heartbeat: ProcessCapture counts 1 .. 100, 0, 1 ...; each start
    // sets it to 0.
    int HeartbeatCounter = 0;

    QTimer* Timer1 = nullptr;         // one-shot, armed by the capture cycle's wake-up
    QTimer* TimerParameter = nullptr; // 250 ms, capture sizing
    // One-shot: the next try to start again on a lost device.
    QTimer* TimerDeviceRetry = nullptr;
    // The waits between those tries: DeviceRetryFirstMs, then twice the last
    // up to DeviceRetryMaximumMs. They go on growing when the device is lost
    // again within DeviceFlappingMs of a start the engine made by itself.
    int DeviceRetryFirstMs = 1000;
    int DeviceRetryMaximumMs = 10000;
    int DeviceFlappingMs = 5000;

    // ---- The driver
    struct TDriverInputs {
        QStringList Inputs;  // the input names
        QStringList Sources; // what a channel can be fed from (JACK: every output port of the graph)
        QStringList Sinks;   // what the generator can play on
        double OnlyRate = 0; // the one rate a driver runs at (JACK: the server's); 0 for several
        // The settings' choice is not on the device: it fell back to the
        // defaults (the settings hold them now).
        bool InputsFellBack = false;
        bool OutputsFellBack = false;
    };
    // Selects and opens a driver, reads its inputs and rates, checks the
    // settings' choice of inputs and outputs against it and closes it again;
    // the next start applies the rate. Raises TASIOError when the
    // driver cannot be opened.
    TDriverInputs SelectDriver(int index);
    // The rate to run at, the driver open: the settings' rate when the driver
    // takes it, else 44100 Hz or the one rate the driver runs at (RateChosen
    // tells, and the settings then hold it). Neither: a notice naming the
    // rates offered, success false and 44100.
    double SetSampleRate(bool& success);
    // A new rate while stopped: the driver opened, the rate negotiated and
    // set, the driver closed. A refused rate gives a second notice.
    void ApplySampleRate();

    // The choice of the settings in effect: where the capture handler reads
    // CH1 and CH2 and writes the tone. While streaming a choice the stream
    // does not carry opens the driver anew.
    void ApplyRouting();

    // ---- Start and stop
    // Opens the driver, prepares the capture and streams. False (and
    // StartRefused) when no rate was agreed or the buffers are too short.
    // Raises TASIOError when the driver cannot be opened or started.
    bool Start();
    // Stops the stream and closes the driver.
    void Stop();
    bool Running() const { return asiohost->Active(); }
    // The device went away while streaming and the engine tries to start
    // again; ended by EndDeviceWait (every start and stop of the user).
    bool WaitingForDevice() const { return waitingForDevice_; }
    void EndDeviceWait();

    // ---- The capture cycle
    void AsioHostBufferSwitch32(TASIOHost& sender, const TASIOBufferSwitch& buffers) noexcept;
    // A capture is due: takes it when ready and processes it.
    void Timer1Timer();
    // Sizes the captures for the timebase (while streaming).
    void TimerParameterTimer();
    bool PrepareCapture();
    // The next try on a lost device.
    void TimerDeviceRetryTimer();
    // Milliseconds until a capture started now is complete.
    int CaptureDueMs() const;

    // ---- "Single"
    // The trigger mode "Single" has kept its triggered screen: the captures
    // after it are not processed until ArmSingle (or another mode).
    bool SingleHeld() const { return singleHeld_; }
    void ArmSingle();

    // ---- The per-capture loop
    // Processes the capture the lease holds: FrameReady, then each frame
    // sink that wants frames (the spectra only to one that asks for them).
    void ProcessCapture();
    // What the processing reads for the current capture.
    TFrameInput FrameInput() const;
    // Whether the frames carry the table of measurements (TFrameResult);
    // the main window asks for them while its table is shown.
    bool MeasurementsWanted = true;
    // Whom each processed capture is handed to. Not owned.
    void AddFrameSink(TFrameSink* sink);
    // Whether a frame sink wants spectra (the FFT window is open).
    bool FFTVisible() const;

    // ---- "Live": the streaming path
    // The driver's thread appends every buffer of both inputs to the ring
    // while the refresh is "Live"; TimerLive (the display's pace) takes the
    // newest capture-length of samples, and ProcessLiveScreen draws the
    // latest triggered screen in them. The capture cycle idles meanwhile
    // (it only plays the tone).
    static constexpr int LiveIntervalMs = 16;
    // Seconds of each input the ring holds at least.
    static constexpr double LiveRingSeconds = 2.5;
    TSampleRing Ring;
    QTimer* TimerLive = nullptr;
    bool LiveMode() const { return settings_.Refresh == TRefreshMode::Live && !cycleHeld_; }
    // While held (a sweep under way) the capture cycle runs in "Fast"
    // whatever the refresh: each of its captures starts after the previous
    // one was taken, so no capture holds samples from before a change of
    // the tone, as a streamed screen may.
    void HoldCaptureCycle(bool hold);
    // A tick: the newest samples processed when the ring has new ones.
    void TimerLiveTimer();
    // Processes the samples in LiveCapture as ProcessCapture does the
    // capture cycle's, choosing the latest triggered screen.
    void ProcessLiveScreen(std::size_t length);
    // The samples of the last Live screen (CH1, CH2), as long as the capture
    // vectors.
    std::array<TFloatArray, 2> LiveCapture;
    // The spectra of the last Live tick for a sink that chose its transform
    // size (CH1, CH2; size / 2 bins each, sine RMS values in display units),
    // from the newest samples of the ring; empty when none was made.
    std::array<TFloatArray, 2> LiveSpectrum;
    // Makes LiveSpectrum from the newest size samples that end at end (the
    // ring's count); false when the ring does not hold them.
    bool MakeLiveSpectra(std::uint64_t end, int size);

signals:
    // The driver list of a listing under way has come.
    void DriverListReady();
    // A message for the user (the window shows it in a box; a start or a
    // sizing waits for it).
    void Notify(const Notice& notice);
    // A start has the driver open and its buffer size read.
    void BufferSizeRead(int size, int minimum, int maximum);
    // A start has prepared the capture (rate, vectors, tone).
    void CapturePrepared();
    // The rate negotiation took another rate than asked for.
    void RateChosen(double rate);
    // A start was refused (no rate agreed, buffers too short): nothing
    // streams.
    void StartRefused();
    // A start is about to stream, then streams.
    void Starting();
    void Started();
    // The device went away: the engine waits for it and tries again
    // (waiting), or it came back but refused to start (the scope is stopped).
    void DeviceLost(bool waiting);
    // A chosen input or output is not on the device: the choice fell back
    // to the defaults (the settings hold them now).
    void RoutingFellBack(bool inputs, bool outputs);
    // The driver followed a renamed source: the settings' choice holds the
    // new name.
    void RoutingFollowed();
    // The captures were sized for the timebase.
    void CaptureSized();
    // A capture was processed; the sinks take it next.
    void FrameReady(TScopeFrame& frame);
    // "Single" took its screen (after the frame's FrameReady and sinks).
    void SingleCaptured();

private:
    void AudioDeviceLost();
    // Hands the driver's channels to the capture handler; a choice the
    // device does not have falls back.
    void TakeRoutedChannels();
    // "Live": the ring and its vectors sized for a start (host stopped).
    void PrepareLive(double rate);
    // The ring written, and TimerLive running, exactly while streaming in
    // "Live"; a change away from it lets the capture cycle run again.
    void ApplyRefreshMode(bool wasLive);
    // The end of processing a capture or a Live screen: the heartbeat, the
    // Single hold, the routing followed, the frame emitted and handed to the
    // sinks (liveSpectra: LiveSpectrum holds this tick's spectra).
    void HandOnFrame(TScopeFrame& frame, TFloatArray* const capture[2], bool liveSpectra);
    bool cycleHeld_ = false;
    int CycleIntervalMs() const
    {
        return settings_.Refresh == TRefreshMode::Fast || cycleHeld_ ? RefreshFastMs : RefreshStandardMs;
    }
    // Set while the driver's thread writes the ring.
    std::atomic<bool> liveWriting_{false};
    // The ring's first sample of this stretch of "Live" and the end of the
    // samples last drawn.
    std::uint64_t liveFrom_ = 0;
    std::uint64_t liveDrawnEnd_ = 0;
    // The block the live spectra are made from.
    std::array<TFloatArray, 2> liveBlock_;
    // What the next Live screen is read into, swapped with LiveCapture once
    // the read succeeded: a read the writer overtook leaves the screen shown
    // (which the frame processor's views keep) as it was.
    std::array<TFloatArray, 2> liveSpare_;

    TProgramState& state_;
    TScopeSettings settings_;
    std::unique_ptr<TCrossThreadWakeUp> wakeTimer1_;
    std::vector<TFrameSink*> frameSinks_;
    // The Hi-Res gate of the last capture (offered from the start).
    bool hiResOffered_ = true;
    bool waitingForDevice_ = false;
    bool singleHeld_ = false;
    int retryDelayMs_ = 1000;
    // Runs from the last start the engine made by itself.
    QElapsedTimer sinceAutoRestart_;
};

#pragma once
// A driver for one RtAudio device (PulseAudio, ALSA; JACK has a driver of
// its own, jackdriver.h): its inputs up to the highest one chosen for the
// scope and all its outputs, as non-interleaved 32-bit floats, at the buffer
// size its panel sets.

#include "acquisition/audiodriver.h"
// The program's driver list (CreateSystemDrivers) was made here once.
#include "acquisition/systemdrivers.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class TRtAudio;

class TRtAudioDriver final : public TAudioDriver {
public:
    // api: an RtAudio::Api value; device: the device's name within that API;
    // settingsPath: where the panel's buffer size is kept (empty: not kept).
    TRtAudioDriver(int api, std::string device, QString name, QString settingsPath);
    ~TRtAudioDriver() override;
    TRtAudioDriver(const TRtAudioDriver&) = delete;
    TRtAudioDriver& operator=(const TRtAudioDriver&) = delete;

    QString Name() const override { return name_; }
    bool Open() override;
    void Close() override;
    bool IsOpen() const override;
    int InputCount() const override { return static_cast<int>(inputs_); }
    int OutputCount() const override { return static_cast<int>(outputs_); }
    QString InputName(int index) const override;
    int BufferSize() const override { return frames_; }
    int BufferMinimum() const override;
    int BufferMaximum() const override;
    bool CanSampleRate(double rate) const override;
    std::vector<double> SampleRates() const override;
    double SampleRate() const override { return rate_; }
    bool SetSampleRate(double rate) override;
    bool Start() override;
    void Stop() override;
    bool Running() const override;
    bool StreamLost() override;
    bool Available() override;
    void ControlPanel(QWidget* parent) override;

    int StreamedInputCount() const override { return static_cast<int>(streamedInputs_); }

    bool IsJack() const;
    // The buffer size asked for at the next opening.
    int RequestedBufferSize() const { return requested_; }

private:
    static int Callback(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                        void* self);
    bool OpenStream();

    int api_;
    std::string device_;
    QString name_;
    QString settingsPath_;
    int requested_ = DriverBufferDefault;

    std::unique_ptr<TRtAudio> rt_;
    unsigned int deviceId_ = 0;
    unsigned int inputs_ = 0;
    unsigned int outputs_ = 0;
    // The inputs the stream delivers: as many as the highest chosen one
    // needs (at least the first two the device has).
    unsigned int streamedInputs_ = 0;
    std::vector<unsigned int> rates_;
    double rate_ = 0.0;
    int frames_ = 0;
    unsigned long errorMark_ = 0;
    // The callback's channel pointers, made at opening.
    std::vector<const float*> inPtr_;
    std::vector<float*> outPtr_;
};

// Every device of the RtAudio APIs compiled into the library but JACK's,
// named like "ALSA: hw:..." (PulseAudio first, then ALSA, the rest).
// settingsPath is where the drivers keep their panel settings.
TDriverList ListRtAudioDrivers(const QString& settingsPath);

// Keeps the sound libraries' own diagnostics (ALSA's probe messages about
// cards that are not there) off the program's error output; what a driver
// needs to tell comes through LastError. Called by the drivers themselves;
// safe to call again.
void SilenceAudioLibraryMessages();

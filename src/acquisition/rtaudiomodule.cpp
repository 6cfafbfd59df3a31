// The module that carries RtAudio (duradir-audio.so): RtAudio's objects
// behind TRtAudio, and ALSA's error handler. Built into the module alone and
// into the tests, never into the program file (rtaudiolibrary.h).

#include "acquisition/rtaudiolibrary.h"

#include <alsa/asoundlib.h>

namespace {

// Forwards each TRtAudio call to one RtAudio object of the API given at construction. RtAudio's
// exceptions pass through unchanged, as TRtAudio's callers expect.
class TRtAudioObject final : public TRtAudio {
public:
    explicit TRtAudioObject(RtAudio::Api api)
        : rt_(api)
    {
    }

    void showWarnings(bool show) override { rt_.showWarnings(show); }
    unsigned int getDeviceCount() override { return rt_.getDeviceCount(); }
    RtAudio::DeviceInfo getDeviceInfo(unsigned int device) override { return rt_.getDeviceInfo(device); }
    void openStream(RtAudio::StreamParameters* output, RtAudio::StreamParameters* input, RtAudioFormat format,
                    unsigned int sampleRate, unsigned int* frames, RtAudioCallback callback, void* user,
                    RtAudio::StreamOptions* options, RtAudioErrorCallback errorCallback) override
    {
        rt_.openStream(output, input, format, sampleRate, frames, callback, user, options, errorCallback);
    }
    bool isStreamOpen() override { return rt_.isStreamOpen(); }
    void closeStream() override { rt_.closeStream(); }
    void startStream() override { rt_.startStream(); }
    void stopStream() override { rt_.stopStream(); }
    bool isStreamRunning() override { return rt_.isStreamRunning(); }
    unsigned int getStreamSampleRate() override { return rt_.getStreamSampleRate(); }

private:
    RtAudio rt_;
};

// Receives ALSA's error reports and prints nothing.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The single module table, in TRtAudioModule's field order: version, compiled APIs, display names,
// object factory and ALSA silencing. It has static storage, so the pointer the entry point returns
// stays valid while the module is loaded.
const TRtAudioModule Module{
    RtAudioModuleVersion,
    [] {
        std::vector<RtAudio::Api> apis;
        RtAudio::getCompiledApi(apis);
        return apis;
    },
    [](RtAudio::Api api) { return RtAudio::getApiDisplayName(api); },
    [](RtAudio::Api api) -> std::unique_ptr<TRtAudio> { return std::make_unique<TRtAudioObject>(api); },
    [] { snd_lib_error_set_handler(&QuietAlsa); },
};

} // namespace

// C linkage and default visibility let dlsym find this by the plain name "DuradirRtAudioModule".
// Where the module's code is linked in, the same definition satisfies the weak declaration.
extern "C" __attribute__((visibility("default"))) const TRtAudioModule* DuradirRtAudioModule()
{
    return &Module;
}

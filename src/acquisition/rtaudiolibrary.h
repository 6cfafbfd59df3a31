#pragma once
// RtAudio (PulseAudio and ALSA), loaded when its drivers are first listed or
// opened instead of with the program: RtAudio brings PulseAudio, its sound
// file codecs and ALSA, some 25 libraries that would otherwise load before
// the first window. The calls go through TRtAudio, an object of one RtAudio
// API, made by the loaded module (duradir-audio.so, rtaudiomodule.cpp).
//
// RtAudio's own types (RtAudio::Api, DeviceInfo, StreamParameters, the
// callbacks) are used as they are: RtAudio.h defines them without code of
// the library.

#include <RtAudio.h>

#include <memory>
#include <string>
#include <vector>

// One RtAudio object of one API; the calls throw RtAudio's errors
// (std::exception) as RtAudio's do.
class TRtAudio {
public:
    virtual ~TRtAudio() = default;
    virtual void showWarnings(bool show) = 0;
    virtual unsigned int getDeviceCount() = 0;
    virtual RtAudio::DeviceInfo getDeviceInfo(unsigned int device) = 0;
    virtual void openStream(RtAudio::StreamParameters* output, RtAudio::StreamParameters* input,
                            RtAudioFormat format, unsigned int sampleRate, unsigned int* frames,
                            RtAudioCallback callback, void* user, RtAudio::StreamOptions* options,
                            RtAudioErrorCallback errorCallback) = 0;
    virtual bool isStreamOpen() = 0;
    virtual void closeStream() = 0;
    virtual void startStream() = 0;
    virtual void stopStream() = 0;
    virtual bool isStreamRunning() = 0;
    virtual unsigned int getStreamSampleRate() = 0;
};

// What the module offers. Version: RtAudioModuleVersion, checked at loading
// (a module of another build of the program is not taken).
struct TRtAudioModule {
    int Version;
    std::vector<RtAudio::Api> (*CompiledApis)();
    std::string (*ApiDisplayName)(RtAudio::Api api);
    // Throws RtAudio's error when the API cannot be opened.
    std::unique_ptr<TRtAudio> (*Create)(RtAudio::Api api);
    // ALSA's messages of failed probes, which it prints to stderr, silenced.
    void (*SilenceAlsa)();
};

inline constexpr int RtAudioModuleVersion = 1;

// The module's entry point, by this name.
extern "C" const TRtAudioModule* DuradirRtAudioModule();

// The module's file name; it lies in the program's folder (the build tree)
// or in ../lib/duradir seen from there (an installed program).
inline constexpr const char* RtAudioModuleFileName = "duradir-audio.so";

// The module, loaded at the first call (thread-safe); nullptr when it
// cannot be loaded, with the reason in *why. A program that has the module's
// code linked in (the tests) takes that.
const TRtAudioModule* RtAudioModule(std::string* why = nullptr);

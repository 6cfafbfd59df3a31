#pragma once
// What libjack's threads call: the process callback of a driver's client
// and its notices (server gone, new buffer size). Kept in a file of its own,
// built without C++ exceptions: libjack ends its threads by asynchronous
// cancellation (pthread_cancel, then join), which unwinds the thread's stack
// wherever it stands; no frame of ours that it may cross carries a
// "terminate" clause (a noexcept function would turn the unwinding into
// std::terminate).

#include <jack/types.h>

#include <atomic>
#include <cstdint>

struct TJackApi;

// The notices of one client, set on libjack's threads.
struct TJackNotices {
    // The server went away (the client is of no use from then on).
    std::atomic<bool> Lost{false};
    // Taken by the first teller of the loss (libjack may tell it twice).
    std::atomic<bool> Told{false};
    // libjack's words for it; written before Lost is set.
    char Reason[256] = {};
    // The server's buffer size as last announced (0: none yet).
    std::atomic<std::uint32_t> Frames{0};
    // Counts the graph's changes (ports and clients that come, go or are
    // renamed, connections made or broken): what was learnt of the graph at
    // one count holds until the next.
    std::atomic<std::uint32_t> GraphChanges{0};

    void Reset()
    {
        Lost.store(false);
        Told.store(false);
        Reason[0] = '\0';
        Frames.store(0);
        GraphChanges.fetch_add(1);
    }
};

// The process callback: arg is the driver (TJackDriver). Holds off the
// thread's cancellation while the buffer is handled (the handler is
// noexcept); a cancellation that came meanwhile is acted on as the callback
// returns into libjack.
int JackProcess(jack_nframes_t frames, void* arg);
// The shutdown notice (jack_on_info_shutdown): arg is the TJackNotices.
void JackShutdownNotice(jack_status_t code, const char* reason, void* arg);
// The buffer-size notice: arg is the TJackNotices.
int JackBufferSizeNotice(jack_nframes_t frames, void* arg);
// The graph's notices (ports, clients, connections, renames): arg is the
// TJackNotices. False when the client takes one of them not.
bool SetJackGraphNotices(const TJackApi& jack, jack_client_t* client, TJackNotices& notices);

// The buffer's work, in the driver (jackdriver.cpp).
void JackRunBuffer(jack_nframes_t frames, void* driver) noexcept;

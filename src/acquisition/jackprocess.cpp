#include "acquisition/jackprocess.h"

#include "acquisition/jackapi.h"

#include <pthread.h>

#include <cstring>

// Built with -fno-exceptions (see CMakeLists.txt): these frames carry no
// handler of their own, and the unwinding of a cancellation passes them.

int JackProcess(jack_nframes_t frames, void* arg)
{
    int state = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    JackRunBuffer(frames, arg);
    // A cancellation asked for meanwhile is acted on here, outside the
    // handler (no system call: the state lives in the thread's descriptor).
    pthread_setcancelstate(state, nullptr);
    return 0;
}

void JackShutdownNotice(jack_status_t, const char* reason, void* arg)
{
    auto* notices = static_cast<TJackNotices*>(arg);
    // Once per client; libjack may tell it from two threads.
    if (notices->Told.exchange(true, std::memory_order_acq_rel))
        return;
    if (reason) {
        std::strncpy(notices->Reason, reason, sizeof notices->Reason - 1);
        notices->Reason[sizeof notices->Reason - 1] = '\0';
    }
    notices->Lost.store(true, std::memory_order_release);
}

int JackBufferSizeNotice(jack_nframes_t frames, void* arg)
{
    static_cast<TJackNotices*>(arg)->Frames.store(frames, std::memory_order_release);
    return 0;
}

namespace {

void CountGraphChange(void* arg)
{
    static_cast<TJackNotices*>(arg)->GraphChanges.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace

bool SetJackGraphNotices(const TJackApi& jack, jack_client_t* client, TJackNotices& notices)
{
    return jack.SetPortRegistrationCallback(
               client, [](jack_port_id_t, int, void* arg) { CountGraphChange(arg); }, &notices)
               == 0
           && jack.SetClientRegistrationCallback(
                  client, [](const char*, int, void* arg) { CountGraphChange(arg); }, &notices)
                  == 0
           && jack.SetPortConnectCallback(
                  client, [](jack_port_id_t, jack_port_id_t, int, void* arg) { CountGraphChange(arg); }, &notices)
                  == 0
           && jack.SetPortRenameCallback(
                  client, [](jack_port_id_t, const char*, const char*, void* arg) { CountGraphChange(arg); }, &notices)
                  == 0;
}

/*
 * Turns SIGTERM, SIGINT and SIGHUP into a program end on the user-interface thread through a
 * self-pipe. The handler only writes one byte to the pipe. A socket notifier on the read end,
 * parented to the main window, drains the pipe and requests the end.
 */
#include "signalend.h"

#include "programend.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Read end at [0], write end at [1]; both are -1 until the pipe is created.
int g_pipe[2] = {-1, -1};

extern "C" void onEndSignal(int)
{
    // Only async-signal-safe calls here.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

bool g_handlersArmed = false;

bool installHandlers()
{
    if (g_handlersArmed)
        return true;
    // The pipe is made once and kept even if a sigaction call fails, so a later call only retries
    // the handlers. O_NONBLOCK stops the handler's write from blocking on a full pipe.
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a second signal takes its default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    bool ok = true;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ok = sigaction(signal, &action, nullptr) == 0 && ok;
    g_handlersArmed = ok;
    return ok;
}

} // namespace

bool EndOnSignals(QWidget* mainWindow)
{
    if (!mainWindow || !installHandlers())
        return false;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [notifier] {
        char bytes[16];
        // Reads until the non-blocking pipe is empty, so several signals end in one request.
        while (read(g_pipe[0], bytes, sizeof bytes) > 0) {}
        notifier->setEnabled(false);
        // Not through the window's close: nothing may refuse this end.
        RequestProgramEnd();
    });
    return true;
}

#pragma once
// Errors that a handler raised and did not catch end in the default error
// box (core/notices.h), and the program goes on. The application object
// (ui/application.h) does this for every event; these are for the rest.

#include <exception>
#include <utility>

// Shows the text of the exception currently being handled in the default
// error box. Call only from inside a catch block.
void ReportCurrentException() noexcept;

// Runs fn; an exception it raises is shown in the default error box instead
// of travelling on. For code that is not reached through an event (direct
// calls at start-up, for example) and for slots that must never let an
// exception pass into Qt.
template <typename Fn> void RunGuarded(Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        ReportCurrentException();
    }
}
